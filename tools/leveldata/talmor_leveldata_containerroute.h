#ifndef TALMOR_LEVELDATA_CONTAINERROUTE_H
#define TALMOR_LEVELDATA_CONTAINERROUTE_H

// The container-blocked route level ("TestLevel87"): TestLevel16's row of four waypoints and its
// blocked soldier (on TestLevel14's skin, whose tree is a Serial until success of a Move To the
// far end of the row and a Send Messages whose entry event the level binds to a message every
// client machine gets), with a container entity (GUID 13350) in place of the waypoint blocker
// volume: its collection holds one mesh, a barrier of a one-bone skin whose box stands across the
// row's middle link (the only way to its far half) and nowhere near the other links, and that
// blocks waypoints and finds the links it blocks. The container's record lists no link: the
// server works the blocked links out from the barrier's body when it switches on. The container
// and the soldier start inactive; an action trigger (GUID 13351), when a player names its action,
// sends one block that activates the container and then the soldier. The soldier's Move To
// therefore starts on a graph the container has closed, finds no route, and the failure branch
// runs.

#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "tools/leveldata/talmor_leveldata_animationchunks.h"
#include "tools/leveldata/talmor_leveldata_blockedroutes.h"
#include "tools/leveldata/talmor_leveldata_containerparts.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_CROUTE_ROOT = 0x51A7B340u;
static const u32 TALMOR_LEVELDATA_CROUTE_MESH = 0x51A7B341u;
static const u32 TALMOR_LEVELDATA_CROUTE_STATE = 0x51A7B343u;
static const u32 TALMOR_LEVELDATA_CROUTE_SOLDIER_BLUEPRINT = 0x51A7B344u;
static const u32 TALMOR_LEVELDATA_CROUTE_SOLDIER_TREE = 0x51A7B345u;
static const u32 TALMOR_LEVELDATA_CROUTE_FAILED_EVENT = 0x51A7B346u;
static const u32 TALMOR_LEVELDATA_CROUTE_ACTION = 0x51A7B347u;
static const u32 TALMOR_LEVELDATA_CROUTE_SOLDIER_GUID = 13352;
static const u32 TALMOR_LEVELDATA_CROUTE_CONTAINER_GUID = 13350;
static const u32 TALMOR_LEVELDATA_CROUTE_TRIGGER_GUID = 13351;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_CROUTE_FAILED_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_CROUTE_CLOSE_BLOCK = 2;
// The barrier's skin: one bone whose box is 2 m wide across the row, 2 m high and 1 m along it.
static const char* const TALMOR_LEVELDATA_CROUTE_BARRIER_SKIN = "TestLevel87_Barrier";

// The soldier's failure: the logic message to every client machine (sent from the soldier).
std::vector<std::pair<u16, u32>> Talmor_LevelData_ContainerRouteMessageBlocks();

// The trigger's block: the container's activation first.
std::vector<std::array<std::pair<u16, u32>, 2>> Talmor_LevelData_ContainerRoutePairedBlocks();

Talmor_LevelData_MovementGraph Talmor_LevelData_ContainerRouteWaypoints();

void Talmor_LevelData_WriteContainerRouteLevel(Kelto_Chunk_Stream& rxStream);

#endif
