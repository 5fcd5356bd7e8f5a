#ifndef TALMOR_LEVELDATA_CONTAINEREVENTS_H
#define TALMOR_LEVELDATA_CONTAINEREVENTS_H

// The container-events level ("TestLevel48"): a collection with the states "whole" and "broken"
// (every child on in both), a health part and a mesh, whose one event sends the entity's static
// messages of its event 7 once the collection turns "broken"; a container entity of it, whole,
// whose event 7 starts a camera shake on every client machine (the mark, a shake blueprint of the
// level, shows the clients that it fired); and an action trigger, left active, whose block sends the container
// KELTO_MSG_CONTAINER_CHANGE_STATE with "broken".

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerevent.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "tools/leveldata/talmor_leveldata_camerashakes.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_CEVT_ROOT = 0x51A7B080u;
static const u32 TALMOR_LEVELDATA_CEVT_HEALTH = 0x51A7B081u;
static const u32 TALMOR_LEVELDATA_CEVT_MESH = 0x51A7B082u;
// "whole" and "broken".
static const u32 TALMOR_LEVELDATA_CEVT_WHOLE = 0x51A7B083u;
static const u32 TALMOR_LEVELDATA_CEVT_BROKEN = 0x51A7B084u;
static const u32 TALMOR_LEVELDATA_CEVT_BREAK_ACTION = 0x51A7B085u;
static const u32 TALMOR_LEVELDATA_CEVT_RELAY_MARK = 0x51A7B086u;
static const u32 TALMOR_LEVELDATA_CEVT_CONTAINER_GUID = 11400;
static const u32 TALMOR_LEVELDATA_CEVT_TRIGGER_GUID = 11401;
static const u16 TALMOR_LEVELDATA_CEVT_EVENT_ID = 7;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_CEVT_BREAK_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_CEVT_RELAY_BLOCK = 2;

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_ContainerEventBlocks();

void Talmor_LevelData_WriteContainerEventLevel(Kelto_Chunk_Stream& rxStream);

#endif
