#ifndef TALMOR_LEVELDATA_ROOTMOTION_H
#define TALMOR_LEVELDATA_ROOTMOTION_H

// The root-motion walking level: german AI soldiers on the animated soldiers' skin (its standing
// and walking animations and state data), each with a brain whose tree walks it along a row of
// waypoints of its own, so that only its walk animation's root track can carry it there.
// - The walker's tree is a Serial of a Move To the far end of its row, straight ahead of where it
//   stands facing +z, and a Send Messages whose entry event the level binds to a message every
//   client machine gets.
// - The blocked soldier's tree is a Serial until success of a Move To the far end of its row and
//   the same kind of Send Messages: an active waypoint blocker holds both directions of the row's
//   middle link, the only way there, so the Move To finds no route and the failure branch runs.

#include "tools/leveldata/talmor_leveldata_movement.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"

static const u32 TALMOR_LEVELDATA_ROOTMOTION_WALKER_GUID = 8950;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_GUID = 8951;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_BLOCKER_GUID = 8960;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_WALKER_BLUEPRINT = 0x51A79801u;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_BLUEPRINT = 0x51A79802u;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_WALKER_TREE = 0x51A79811u;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_TREE = 0x51A79812u;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_ARRIVED_EVENT = 0x51A79820u;
static const u32 TALMOR_LEVELDATA_ROOTMOTION_FAILED_EVENT = 0x51A79821u;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_ROOTMOTION_ARRIVED_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_ROOTMOTION_FAILED_BLOCK = 2;
// The walker's row along +z, and the blocked soldier's beside it, far from the players' starts.
static const Kelto_Vector_3 TALMOR_LEVELDATA_ROOTMOTION_WALK[3] = {
    Kelto_Vector_3(20.0f, 0.0f, -20.0f), Kelto_Vector_3(20.0f, 0.0f, -16.0f), Kelto_Vector_3(20.0f, 0.0f, -12.0f)};
static const Kelto_Vector_3 TALMOR_LEVELDATA_ROOTMOTION_ROW[4] = {
    Kelto_Vector_3(30.0f, 0.0f, -20.0f), Kelto_Vector_3(30.0f, 0.0f, -16.0f), Kelto_Vector_3(30.0f, 0.0f, -12.0f),
    Kelto_Vector_3(30.0f, 0.0f, -8.0f)};
static const u16 TALMOR_LEVELDATA_ROOTMOTION_ROW_FIRST_WAYPOINT = 3;

inline std::vector<std::pair<u16, u32>> Talmor_LevelData_RootMotionMessageBlocks()
{
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES},
            {TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES}};
}

inline Talmor_LevelData_MovementGraph Talmor_LevelData_RootMotionWaypoints()
{
    Talmor_LevelData_MovementGraph xGraph;
    xGraph.AddChain(TALMOR_LEVELDATA_ROOTMOTION_WALK, 3);
    xGraph.AddChain(TALMOR_LEVELDATA_ROOTMOTION_ROW, 4);
    return xGraph;
}

inline Talmor_LevelData_Navigation Talmor_LevelData_RootMotionNavigation()
{
    Talmor_LevelData_Navigation x = Talmor_LevelData_RootMotionWaypoints().Build();
    // The newest version keeps the ids written here, which the blocker names.
    x.uVersion = Kelto_Chunk_Navigation::NEWEST_VERSION;
    x.uLookupEntries = 0;
    x.axLineOfFireRecords.assign(x.axWaypoints.size(), Kelto_AI_LOFData::Record{});
    return x;
}

// A "BLUE" chunk of the soldiers' kinds: each names the skin as its body, its tree and the
// default loadout (the rifle), by whose states the soldier is animated.
inline void Talmor_LevelData_WriteRootMotionBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 2);
    for (const std::pair<u32, u32>& xEntry :
         {std::make_pair(TALMOR_LEVELDATA_ROOTMOTION_WALKER_BLUEPRINT, TALMOR_LEVELDATA_ROOTMOTION_WALKER_TREE),
          std::make_pair(TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_BLUEPRINT, TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_TREE)})
    {
        rxStream << xEntry.first << (u32)10 << xEntry.first << (u32)0 << (s32)3;
        rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uSkin;
        rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << xEntry.second;
        rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WriteRootMotionLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteNavigationChunk(rxStream, Talmor_LevelData_RootMotionNavigation());
    Talmor_LevelData_WriteWaypointingSettingsChunk(rxStream, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
    const u16 usSecond = TALMOR_LEVELDATA_ROOTMOTION_ROW_FIRST_WAYPOINT + 1;
    const u16 usThird = usSecond + 1;
    const Talmor_LevelData_MovementGraph xGraph = Talmor_LevelData_RootMotionWaypoints();
    Talmor_LevelData_WriteWaypointBlocker(rxStream, TALMOR_LEVELDATA_ROOTMOTION_BLOCKER_GUID,
                                          {{usSecond, xGraph.LinkIndex(usSecond, usThird)},
                                           {usThird, xGraph.LinkIndex(usThird, usSecond)}});
    Talmor_LevelData_WriteRootMotionBlueprints(rxStream);
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_ROOTMOTION_WALKER_TREE,
        Talmor_LevelData_MovementSerial(EXECUTE_UNTIL_FAILURE,
                                        {Talmor_LevelData_MovementMoveTo(TALMOR_LEVELDATA_ROOTMOTION_WALK[2]),
                                         Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_ROOTMOTION_ARRIVED_EVENT)}),
        [] {});
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_TREE,
        Talmor_LevelData_MovementSerial(EXECUTE_UNTIL_SUCCESS,
                                        {Talmor_LevelData_MovementMoveTo(TALMOR_LEVELDATA_ROOTMOTION_ROW[3]),
                                         Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_ROOTMOTION_FAILED_EVENT)}),
        [] {});
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_ROOTMOTION_WALKER_GUID, TALMOR_LEVELDATA_ROOTMOTION_WALK[0],
                                          TALMOR_LEVELDATA_ROOTMOTION_WALKER_BLUEPRINT,
                                          TALMOR_LEVELDATA_ROOTMOTION_ARRIVED_EVENT, TALMOR_LEVELDATA_ROOTMOTION_ARRIVED_BLOCK);
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_GUID, TALMOR_LEVELDATA_ROOTMOTION_ROW[0],
                                          TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_BLUEPRINT,
                                          TALMOR_LEVELDATA_ROOTMOTION_FAILED_EVENT, TALMOR_LEVELDATA_ROOTMOTION_FAILED_BLOCK);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
