#ifndef TALMOR_LEVELDATA_BLOCKEDROUTES_H
#define TALMOR_LEVELDATA_BLOCKEDROUTES_H

// The blocked and threatened routes level: german AI soldiers on the animated soldiers' skin
// (TestLevel14's skin, animations and state data), so that only their walk carries them.
// - The blocked soldier's tree is a Serial until success of a Move To the far end of its row of
//   four waypoints and a Send Messages whose entry event the level binds to a message every client
//   machine gets. The soldier and a waypoint blocker volume over both ways of the row's middle
//   link (the only way to its far half) start inactive; an action trigger, when a player names
//   its action, sends one block that activates the blocker and then the soldier. Its Move To
//   therefore starts on a graph already closed there, finds no route, and the failure branch runs.
// - Two soldiers walk threat courses of the same shape, side by side, under a Modify Path Find
//   whose settings name a threat at the course's middle waypoint: one with the game's search that
//   keeps out of lines of fire (2001), one with the plain route search (10). Each raises its
//   arrival event, bound to the same kind of message, when it stands at its goal.
// Courses and the row run along +z, the way the soldiers stand facing, and turn by at most 70
// degrees, so that a soldier steers along them without a turn on the spot.

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <vector>

#include "tools/leveldata/talmor_leveldata_movement.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"

static const u32 TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_GUID = 8650;
static const u32 TALMOR_LEVELDATA_BLOCKEDROUTES_BLOCKER_GUID = 8660;
static const u32 TALMOR_LEVELDATA_BLOCKEDROUTES_TRIGGER_GUID = 8661;
static const u32 TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_GUIDS[2] = {8652, 8653};
static const u32 TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_BLUEPRINT = 0x51A79301u;
static const u32 TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_BLUEPRINTS[2] = {0x51A79302u, 0x51A79303u};
static const u32 TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_TREE = 0x51A79311u;
static const u32 TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_TREES[2] = {0x51A79312u, 0x51A79313u};
static const u32 TALMOR_LEVELDATA_BLOCKEDROUTES_FAILED_EVENT = 0x51A79320u;
static const u32 TALMOR_LEVELDATA_BLOCKEDROUTES_ARRIVED_EVENT = 0x51A79321u;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_BLOCKEDROUTES_FAILED_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_BLOCKEDROUTES_ARRIVED_BLOCK = 2;
static const u16 TALMOR_LEVELDATA_BLOCKEDROUTES_CLOSE_BLOCK = 3;
// The action a player names to set the trigger off.
static const u32 TALMOR_LEVELDATA_BLOCKEDROUTES_CLOSE_ACTION = 0x51A79330u;
static const s32 TALMOR_LEVELDATA_BLOCKEDROUTES_SEARCH_KINDS[2] = {2001, 10};

// The blocked soldier's row, far from the players' starts.
static const Kelto_Vector_3 TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[4] = {
    Kelto_Vector_3(20.0f, 0.0f, -40.0f), Kelto_Vector_3(20.0f, 0.0f, -36.0f), Kelto_Vector_3(20.0f, 0.0f, -32.0f),
    Kelto_Vector_3(20.0f, 0.0f, -28.0f)};

// A threat course, from its origin: straight along +z past three waypoints (the middle one the
// threat's) whose line-of-fire records clear 100 m in every sector of both sets, an exposure
// radius of 10 m, to the goal 20 m on; or round a detour whose records clear nothing and whose
// waypoints stand more than 10 m from the threat.
enum : u32
{
    TALMOR_LEVELDATA_BLOCKEDROUTES_START = 0,
    TALMOR_LEVELDATA_BLOCKEDROUTES_EXPOSED = 1,
    TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT = 2,
    TALMOR_LEVELDATA_BLOCKEDROUTES_GOAL = 4,
    TALMOR_LEVELDATA_BLOCKEDROUTES_DETOUR = 5,
    TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS = 8,
};
static const Kelto_Vector_3 TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE[TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS] = {
    Kelto_Vector_3(0.0f, 0.0f, 0.0f),   Kelto_Vector_3(0.0f, 0.0f, 5.0f),  Kelto_Vector_3(0.0f, 0.0f, 10.0f),
    Kelto_Vector_3(0.0f, 0.0f, 15.0f),  Kelto_Vector_3(0.0f, 0.0f, 20.0f), Kelto_Vector_3(-8.0f, 0.0f, 3.0f),
    Kelto_Vector_3(-11.0f, 0.0f, 10.0f), Kelto_Vector_3(-8.0f, 0.0f, 17.0f)};
static const Kelto_Vector_3 TALMOR_LEVELDATA_BLOCKEDROUTES_ORIGINS[2] = {Kelto_Vector_3(40.0f, 0.0f, -40.0f),
                                                                        Kelto_Vector_3(60.0f, 0.0f, -40.0f)};
static const u16 TALMOR_LEVELDATA_BLOCKEDROUTES_FIRST_COURSE_WAYPOINT = 4;

inline Kelto_Vector_3 Talmor_LevelData_BlockedRoutesCoursePoint(u32 uCourse, u32 uPoint)
{
    return TALMOR_LEVELDATA_BLOCKEDROUTES_ORIGINS[uCourse] + TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE[uPoint];
}

// The level's blocks beyond its first: the blocked soldier's failure and a threat soldier's
// arrival, each the logic message to every client machine (sent from the soldier whose event
// fired it).
inline std::vector<std::pair<u16, u32>> Talmor_LevelData_BlockedRoutesMessageBlocks()
{
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES},
            {TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES}};
}

// Its blocks of two messages, after those: the trigger's block, the blocker's activation first.
inline std::vector<std::array<std::pair<u16, u32>, 2>> Talmor_LevelData_BlockedRoutesPairedBlocks()
{
    return {{{{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_BLOCKEDROUTES_BLOCKER_GUID},
              {(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_GUID}}}};
}

inline Talmor_LevelData_MovementGraph Talmor_LevelData_BlockedRoutesWaypoints()
{
    Talmor_LevelData_MovementGraph xGraph;
    xGraph.AddChain(TALMOR_LEVELDATA_BLOCKEDROUTES_ROW, 4);
    for (u32 uCourse = 0; uCourse < 2; ++uCourse)
    {
        Kelto_Vector_3 axCourse[TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS];
        for (u32 u = 0; u < TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS; ++u)
            axCourse[u] = Talmor_LevelData_BlockedRoutesCoursePoint(uCourse, u);
        // The straight way, then the detour from the start round to the goal.
        const u16 usStart = xGraph.AddChain(axCourse, TALMOR_LEVELDATA_BLOCKEDROUTES_DETOUR);
        const u16 usDetour = xGraph.AddChain(axCourse + TALMOR_LEVELDATA_BLOCKEDROUTES_DETOUR,
                                             TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS - TALMOR_LEVELDATA_BLOCKEDROUTES_DETOUR);
        xGraph.Link(usStart, usDetour);
        xGraph.Link((u16)(usStart + TALMOR_LEVELDATA_BLOCKEDROUTES_GOAL),
                    (u16)(usStart + TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS - 1));
    }
    return xGraph;
}

inline Talmor_LevelData_Navigation Talmor_LevelData_BlockedRoutesNavigation()
{
    Talmor_LevelData_Navigation x = Talmor_LevelData_BlockedRoutesWaypoints().Build();
    // The newest version keeps the ids written here, which the blocker and the records name.
    x.uVersion = Kelto_Chunk_Navigation::NEWEST_VERSION;
    x.uLookupEntries = 0;
    x.axLineOfFireRecords.assign(x.axWaypoints.size(), Kelto_AI_LOFData::Record{});
    for (u32 uCourse = 0; uCourse < 2; ++uCourse)
        for (u32 u = TALMOR_LEVELDATA_BLOCKEDROUTES_EXPOSED; u < TALMOR_LEVELDATA_BLOCKEDROUTES_GOAL; ++u)
        {
            Kelto_AI_LOFData::Record& rxRecord =
                x.axLineOfFireRecords[TALMOR_LEVELDATA_BLOCKEDROUTES_FIRST_COURSE_WAYPOINT +
                                      uCourse * TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS + u];
            std::fill(std::begin(rxRecord.m_aucFirstSet), std::end(rxRecord.m_aucFirstSet), TALMOR_LEVELDATA_THREAT_EXPOSURE_VALUE);
            std::fill(std::begin(rxRecord.m_aucSecondSet), std::end(rxRecord.m_aucSecondSet), TALMOR_LEVELDATA_THREAT_EXPOSURE_VALUE);
        }
    return x;
}

// A "BLUE" chunk of the soldiers' kinds: each names the skin as its body, its tree and the
// default loadout (the rifle), by whose states the soldier is animated.
inline void Talmor_LevelData_WriteBlockedRoutesBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 3);
    for (const std::pair<u32, u32>& xEntry :
         {std::make_pair(TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_BLUEPRINT, TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_TREE),
          std::make_pair(TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_BLUEPRINTS[0], TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_TREES[0]),
          std::make_pair(TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_BLUEPRINTS[1], TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_TREES[1])})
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

inline void Talmor_LevelData_WriteBlockedRoutesTrees(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_TREE,
        Talmor_LevelData_MovementSerial(EXECUTE_UNTIL_SUCCESS,
                                        {Talmor_LevelData_MovementMoveTo(TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[3]),
                                         Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_BLOCKEDROUTES_FAILED_EVENT)}),
        [] {});
    // Each course's walk under a Modify Path Find of its kind, whose settings name the threat at
    // the course's middle waypoint.
    for (u32 uCourse = 0; uCourse < 2; ++uCourse)
    {
        auto* pxThreat = new Talmor_Navigation::ThreatParams();
        pxThreat->m_xThreatPosition =
            Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT,
                           Kelto_Any_Type(Talmor_LevelData_BlockedRoutesCoursePoint(uCourse, TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT)));
        auto* pxModifier = static_cast<Vesk_BehaviourParams_BTD_ModifyPathFind*>(Talmor_LevelData_TreeNode(
            VESK_BT_TYPE_BTD_MODIFY_PATH_FIND,
            {Talmor_LevelData_MovementSerial(
                EXECUTE_UNTIL_FAILURE,
                {Talmor_LevelData_MovementMoveTo(Talmor_LevelData_BlockedRoutesCoursePoint(uCourse, TALMOR_LEVELDATA_BLOCKEDROUTES_GOAL)),
                 Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_BLOCKEDROUTES_ARRIVED_EVENT)})}));
        pxModifier->m_iSearchFunctorType = TALMOR_LEVELDATA_BLOCKEDROUTES_SEARCH_KINDS[uCourse];
        pxModifier->m_iTestParamsType = (s32)Talmor_Navigation::FUNCTOR_PARAMS_THREAT;
        pxModifier->SetTestParams(pxThreat);
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_TREES[uCourse], pxModifier, [] {});
    }
}

inline void Talmor_LevelData_WriteBlockedRoutesLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteNavigationChunk(rxStream, Talmor_LevelData_BlockedRoutesNavigation());
    Talmor_LevelData_WriteWaypointingSettingsChunk(rxStream, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
    const Talmor_LevelData_MovementGraph xGraph = Talmor_LevelData_BlockedRoutesWaypoints();
    const u16 usSecond = 1, usThird = 2;
    Talmor_LevelData_WriteWaypointBlocker(rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_BLOCKER_GUID,
                                          {{usSecond, xGraph.LinkIndex(usSecond, usThird)},
                                           {usThird, xGraph.LinkIndex(usThird, usSecond)}},
                                          false);
    Talmor_LevelData_WriteBlockedRoutesBlueprints(rxStream);
    Talmor_LevelData_WriteBlockedRoutesTrees(rxStream);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_GUID, TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[0],
                                          TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_BLUEPRINT,
                                          TALMOR_LEVELDATA_BLOCKEDROUTES_FAILED_EVENT, TALMOR_LEVELDATA_BLOCKEDROUTES_FAILED_BLOCK,
                                          false);
    for (u32 uCourse = 0; uCourse < 2; ++uCourse)
        Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_GUIDS[uCourse],
                                              Talmor_LevelData_BlockedRoutesCoursePoint(uCourse, TALMOR_LEVELDATA_BLOCKEDROUTES_START),
                                              TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_BLUEPRINTS[uCourse],
                                              TALMOR_LEVELDATA_BLOCKEDROUTES_ARRIVED_EVENT,
                                              TALMOR_LEVELDATA_BLOCKEDROUTES_ARRIVED_BLOCK);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_BLOCKEDROUTES_CLOSE_BLOCK, TALMOR_LEVELDATA_BLOCKEDROUTES_CLOSE_ACTION);
}

#endif
