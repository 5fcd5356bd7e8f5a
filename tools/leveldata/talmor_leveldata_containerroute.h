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
inline std::vector<std::pair<u16, u32>> Talmor_LevelData_ContainerRouteMessageBlocks()
{
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES}};
}

// The trigger's block: the container's activation first.
inline std::vector<std::array<std::pair<u16, u32>, 2>> Talmor_LevelData_ContainerRoutePairedBlocks()
{
    return {{{{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CROUTE_CONTAINER_GUID},
              {(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CROUTE_SOLDIER_GUID}}}};
}

inline Talmor_LevelData_MovementGraph Talmor_LevelData_ContainerRouteWaypoints()
{
    Talmor_LevelData_MovementGraph xGraph;
    xGraph.AddChain(TALMOR_LEVELDATA_BLOCKEDROUTES_ROW, 4);
    return xGraph;
}

inline void Talmor_LevelData_WriteContainerRouteLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    Talmor_LevelData_Navigation xNavigation = Talmor_LevelData_ContainerRouteWaypoints().Build();
    // The newest version keeps the ids written here, and the waypoint tree the barrier is found in.
    xNavigation.uVersion = Kelto_Chunk_Navigation::NEWEST_VERSION;
    xNavigation.uLookupEntries = 0;
    xNavigation.axLineOfFireRecords.assign(xNavigation.axWaypoints.size(), Kelto_AI_LOFData::Record{});
    Talmor_LevelData_WriteNavigationChunk(rxStream, xNavigation);
    Talmor_LevelData_WriteWaypointingSettingsChunk(rxStream, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);

    // The barrier's skin, its box centred on the bone.
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_CROUTE_BARRIER_SKIN, 14, 1, 0);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_CROUTE_BARRIER_SKIN);
    rxStream << 1u << -1.0f << 1.0f << -1.0f << 1.0f << -0.5f << 0.5f << 1u;
    rxStream.EndChunk();

    // The collection: the barrier, on in its one state.
    Kelto_Chunk_Memory_Stream xCollection(256, true);
    xCollection << (s32)4 << 0u << 1u << 1u << TALMOR_LEVELDATA_CROUTE_MESH << 1u << 0u << 1u << 0u;
    xCollection << (s32)1 << 1u << 1u;
    xCollection << (s32)2 << TALMOR_LEVELDATA_CROUTE_STATE << 1u;
    xCollection << TALMOR_LEVELDATA_CROUTE_MESH << Kelto_ContainerState::GetOnStateHash() << 0u;
    xCollection << 0u;
    xCollection << (s32)1 << TALMOR_LEVELDATA_CROUTE_ROOT << 0u;
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Collection,
                                         Talmor_LevelData_ContainerPartBytes(xCollection));
    // A static body (the skin's box) that blocks the graph's links itself.
    Kelto_Container_Mesh xMesh;
    xMesh.m_uSkinHash = Kelto_GetHashID(TALMOR_LEVELDATA_CROUTE_BARRIER_SKIN);
    xMesh.m_uMeshFlags |=
        Kelto_Container_Mesh::MESHFLAG_BLOCKS_WAYPOINTS | Kelto_Container_Mesh::MESHFLAG_FINDS_BLOCKED_WAYPOINTS;
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CROUTE_MESH);

    // The container entity, record version 11, inactive (its template active), between the row's
    // second and third waypoints: no events, the one state, an empty link-block list, no tree
    // data, no brain.
    const Kelto_Vector_3 xPosition = (TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[1] + TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[2]) * 0.5f;
    Kelto_Chunk_Memory_Stream s(256, true);
    s << 11u;
    s << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
    s << TALMOR_LEVELDATA_CROUTE_ROOT << xPosition << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    s << 1u << TALMOR_LEVELDATA_CROUTE_STATE;
    s << 1u << 0u;
    s << (s32)0;
    s << 0u;
    s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << xPosition;
    s << false << false << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CROUTE_CONTAINER_GUID, KeltoEntityClass_Container,
                                     Talmor_LevelData_ContainerPartBytes(s));

    // The soldier's kind: the skin as its body, the default rifle (whose states the level carries) and
    // its tree, which fails at once without a route.
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 1);
    rxStream << TALMOR_LEVELDATA_CROUTE_SOLDIER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_CROUTE_SOLDIER_BLUEPRINT << (u32)0
             << (s32)3;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uSkin;
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_CROUTE_SOLDIER_TREE;
    rxStream << (u32)0;
    rxStream.EndChunk();
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_CROUTE_SOLDIER_TREE,
        Talmor_LevelData_MovementSerial(EXECUTE_UNTIL_SUCCESS,
                                        {Talmor_LevelData_MovementMoveTo(TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[3]),
                                         Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_CROUTE_FAILED_EVENT)}),
        [] {});
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_CROUTE_SOLDIER_GUID, TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[0],
                                          TALMOR_LEVELDATA_CROUTE_SOLDIER_BLUEPRINT, TALMOR_LEVELDATA_CROUTE_FAILED_EVENT,
                                          TALMOR_LEVELDATA_CROUTE_FAILED_BLOCK, false);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_CROUTE_TRIGGER_GUID, TALMOR_LEVELDATA_CROUTE_CLOSE_BLOCK,
                                        TALMOR_LEVELDATA_CROUTE_ACTION);
}

#endif
