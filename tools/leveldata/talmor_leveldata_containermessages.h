#ifndef TALMOR_LEVELDATA_CONTAINERMESSAGES_H
#define TALMOR_LEVELDATA_CONTAINERMESSAGES_H

// The container-messages level ("TestLevel40"): a collection with the states "closed" and "open"
// (every child on in both), a health part of 100 and a mesh; a container entity of it, closed,
// whose event table binds static messages to its events 0 (activated) and 55 (health falls to 40
// percent); and an action trigger, left active, whose block sends the container
// KELTO_MSG_CONTAINER_CHANGE_STATE with "open". The event messages start camera shakes on every
// client machine, each naming a hash of its own, so the clients show which event fired.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_CMSG_ROOT = 0x51A7B000u;
static const u32 TALMOR_LEVELDATA_CMSG_HEALTH = 0x51A7B001u;
static const u32 TALMOR_LEVELDATA_CMSG_MESH = 0x51A7B002u;
// "closed" and "open".
static const u32 TALMOR_LEVELDATA_CMSG_CLOSED = 0x51A7B008u;
static const u32 TALMOR_LEVELDATA_CMSG_OPEN = 0x51A7B009u;
static const u32 TALMOR_LEVELDATA_CMSG_OPEN_ACTION = 0x51A7B00Au;
static const u32 TALMOR_LEVELDATA_CMSG_ACTIVATED_MARK = 0x51A7B00Eu;
static const u32 TALMOR_LEVELDATA_CMSG_HEALTH_MARK = 0x51A7B00Fu;
static const u32 TALMOR_LEVELDATA_CMSG_CONTAINER_GUID = 11000;
static const u32 TALMOR_LEVELDATA_CMSG_TRIGGER_GUID = 11001;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_CMSG_OPEN_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_CMSG_ACTIVATED_BLOCK = 2;
static const u16 TALMOR_LEVELDATA_CMSG_HEALTH_BLOCK = 3;

Kelto_Vector_3 Talmor_LevelData_ContainerMessagesPosition();

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_ContainerMessageBlocks();

void Talmor_LevelData_WriteContainerMessagesLevel(Kelto_Chunk_Stream& rxStream);

#endif
