#ifndef TALMOR_LEVELDATA_MOVEMENT_H
#define TALMOR_LEVELDATA_MOVEMENT_H

// The walking level: movers whose trees walk them to points along a small waypoint graph of
// their own, far from the players' start points.
// - The walker, an active physics object with a brain (a soldier walks only as far as its
//   animations carry it), runs a Serial of a Move To the end of an L of waypoints and a Send
//   Messages whose entry event the level binds to a message every client machine gets.
// - The blocked soldier (on the level's soldiers' skin, with the rifle) runs a Serial until
//   success of a Move To the far end of a row of four waypoints and the same kind of Send
//   Messages: an active waypoint blocker holds both directions of the row's middle link, the only
//   way to its far half, so the Move To finds no route and the second child (the failure branch)
//   runs.
// - Two more movers walk threat courses (Talmor_LevelData_MovementNavigation) under a Modify Path
//   Find naming a threat, one with the game's search that keeps out of lines of fire (2001), one
//   with the plain route search (10), and raise the walker's event when they arrive.
// Waypoints are 4 to 5 m apart with a radius of 2 m, standing on the floor. Included by the level
// writer once its actor, tree and navigation helpers exist.

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "project/talmor/game/independent/ai/talmor_navigation_types.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_moveto.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_movement.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_sendmessages.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_priority.h"
#include "tools/leveldata/talmor_leveldata_navigation_materials.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_MOVEMENT_WALKER_GUID = 8250;
static const u32 TALMOR_LEVELDATA_MOVEMENT_BLOCKED_GUID = 8251;
static const u32 TALMOR_LEVELDATA_MOVEMENT_BLOCKER_GUID = 8260;
// Of the action-tree objects' blueprint type.
static const u32 TALMOR_LEVELDATA_MOVEMENT_WALKER_BLUEPRINT = 0x51A78801u;
static const u32 TALMOR_LEVELDATA_MOVEMENT_BLOCKED_BLUEPRINT = 0x51A78802u;
static const u32 TALMOR_LEVELDATA_MOVEMENT_WALKER_TREE = 0x51A78811u;
static const u32 TALMOR_LEVELDATA_MOVEMENT_BLOCKED_TREE = 0x51A78812u;
// The trees' events, and the level's blocks they send (after the level's first block: the
// walking level carries no level logic).
static const u32 TALMOR_LEVELDATA_MOVEMENT_ARRIVED_EVENT = 0x51A78820u;
static const u32 TALMOR_LEVELDATA_MOVEMENT_FAILED_EVENT = 0x51A78821u;
static const u16 TALMOR_LEVELDATA_MOVEMENT_ARRIVED_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_MOVEMENT_FAILED_BLOCK = 2;

static const f32 TALMOR_LEVELDATA_MOVEMENT_WAYPOINT_RADIUS = 2.0f;
// The walker's L: along x, then along z.
static const Kelto_Vector_3 TALMOR_LEVELDATA_MOVEMENT_WALK[5] = {
    Kelto_Vector_3(20.0f, 0.0f, -20.0f), Kelto_Vector_3(25.0f, 0.0f, -20.0f), Kelto_Vector_3(30.0f, 0.0f, -20.0f),
    Kelto_Vector_3(30.0f, 0.0f, -15.0f), Kelto_Vector_3(30.0f, 0.0f, -10.0f)};
// The blocked soldier's row; the blocker holds the link between the middle two. The far end
// keeps an open link, so it stays a waypoint a soldier's search accepts.
static const Kelto_Vector_3 TALMOR_LEVELDATA_MOVEMENT_ROW[4] = {
    Kelto_Vector_3(20.0f, 0.0f, -40.0f), Kelto_Vector_3(25.0f, 0.0f, -40.0f), Kelto_Vector_3(30.0f, 0.0f, -40.0f),
    Kelto_Vector_3(35.0f, 0.0f, -40.0f)};

// The level's blocks beyond its first: the walker's arrival and the blocked soldier's failure,
// each the logic message to every client machine (sent from the soldier whose event fired it).
std::vector<std::pair<u16, u32>> Talmor_LevelData_MovementMessageBlocks();

// The level's graph: waypoints and the links between them, each joined both ways. A
// waypoint's links are stored in the order they were made.
struct Talmor_LevelData_MovementGraph
{
    std::vector<Kelto_Vector_3> axPoints;
    std::vector<std::vector<u16>> aausLinks;

    u16 Add(const Kelto_Vector_3& xPoint)
    {
        axPoints.push_back(xPoint);
        aausLinks.emplace_back();
        return (u16)(axPoints.size() - 1);
    }
    void Link(u16 usA, u16 usB)
    {
        aausLinks[usA].push_back(usB);
        aausLinks[usB].push_back(usA);
    }
    // Waypoints joined one after the other; the id of the first.
    u16 AddChain(const Kelto_Vector_3* pxPoints, u32 uCount)
    {
        const u16 usFirst = (u16)axPoints.size();
        for (u32 u = 0; u < uCount; ++u)
        {
            Add(pxPoints[u]);
            if (u > 0)
                Link((u16)(usFirst + u - 1), (u16)(usFirst + u));
        }
        return usFirst;
    }
    // The index of the link from one waypoint to another among the first one's links.
    u16 LinkIndex(u16 usFrom, u16 usTo) const
    {
        for (size_t u = 0; u < aausLinks[usFrom].size(); ++u)
            if (aausLinks[usFrom][u] == usTo)
                return (u16)u;
        return 0xFFFF;
    }
    Talmor_LevelData_Navigation Build() const
    {
        Talmor_LevelData_Navigation x;
        for (size_t u = 0; u < axPoints.size(); ++u)
        {
            Talmor_LevelData_Waypoint xWaypoint;
            xWaypoint.xPosition = axPoints[u];
            xWaypoint.fRadius = TALMOR_LEVELDATA_MOVEMENT_WAYPOINT_RADIUS;
            xWaypoint.ucNormalIndex = 252;
            xWaypoint.ucConnections = (u8)aausLinks[u].size();
            for (u16 usTarget : aausLinks[u])
            {
                Talmor_LevelData_Connection xConnection;
                xConnection.usTarget = usTarget;
                xConnection.fLength = (axPoints[usTarget] - axPoints[u]).Magnitude();
                x.axConnections.push_back(xConnection);
            }
            x.axWaypoints.push_back(xWaypoint);
        }
        return x;
    }
    // The graph as the newest chunk version stores it, which keeps the ids written here (the
    // blockers and the records that name waypoints go by them): no game-scene node on any
    // waypoint, and a line-of-fire record for each waypoint that clears nothing.
    Talmor_LevelData_Navigation BuildNewest() const
    {
        Talmor_LevelData_Navigation x = Build();
        x.uVersion = Kelto_Chunk_Navigation::NEWEST_VERSION;
        x.uLookupEntries = 0;
        x.axLineOfFireRecords.assign(x.axWaypoints.size(), Kelto_AI_LOFData::Record{});
        return x;
    }
};

// The threat courses, one for each search kind, side by side: from a start to a goal 20 m
// along x, either straight past three waypoints (the middle one the threat's) whose line-of-fire
// records clear 100 m in every sector of both sets, an exposure radius of 10 m, or round a
// detour 8 m off whose records clear nothing.
enum : u32
{
    TALMOR_LEVELDATA_THREAT_START = 0,
    TALMOR_LEVELDATA_THREAT_EXPOSED = 1,
    TALMOR_LEVELDATA_THREAT_AT = 2,
    TALMOR_LEVELDATA_THREAT_GOAL = 4,
    TALMOR_LEVELDATA_THREAT_DETOUR = 5,
    TALMOR_LEVELDATA_THREAT_POINTS = 12,
};
static const u8 TALMOR_LEVELDATA_THREAT_EXPOSURE_VALUE = 100;
// x from the course's start, z from its line.
static const Kelto_Vector_3 TALMOR_LEVELDATA_THREAT_COURSE[TALMOR_LEVELDATA_THREAT_POINTS] = {
    Kelto_Vector_3(0.0f, 0.0f, 0.0f),   Kelto_Vector_3(5.0f, 0.0f, 0.0f),   Kelto_Vector_3(10.0f, 0.0f, 0.0f),
    Kelto_Vector_3(15.0f, 0.0f, 0.0f),  Kelto_Vector_3(20.0f, 0.0f, 0.0f),  Kelto_Vector_3(0.0f, 0.0f, -4.0f),
    Kelto_Vector_3(0.0f, 0.0f, -8.0f),  Kelto_Vector_3(5.0f, 0.0f, -8.0f),  Kelto_Vector_3(10.0f, 0.0f, -8.0f),
    Kelto_Vector_3(15.0f, 0.0f, -8.0f), Kelto_Vector_3(20.0f, 0.0f, -8.0f), Kelto_Vector_3(20.0f, 0.0f, -4.0f)};
static const Kelto_Vector_3 TALMOR_LEVELDATA_THREAT_ORIGINS[2] = {Kelto_Vector_3(50.0f, 0.0f, -20.0f),
                                                                 Kelto_Vector_3(50.0f, 0.0f, -50.0f)};
static const s32 TALMOR_LEVELDATA_THREAT_SEARCH_KINDS[2] = {2001, 10};
static const u32 TALMOR_LEVELDATA_THREAT_MOVER_GUIDS[2] = {8252, 8253};
static const u32 TALMOR_LEVELDATA_THREAT_BLUEPRINTS[2] = {0x51A78803u, 0x51A78804u};
static const u32 TALMOR_LEVELDATA_THREAT_TREES[2] = {0x51A78813u, 0x51A78814u};

Kelto_Vector_3 Talmor_LevelData_ThreatPoint(u32 uCourse, u32 uPoint);

static const u16 TALMOR_LEVELDATA_MOVEMENT_ROW_FIRST_WAYPOINT = 5;

Talmor_LevelData_MovementGraph Talmor_LevelData_MovementWaypoints();

Talmor_LevelData_Navigation Talmor_LevelData_MovementNavigation();

void Talmor_LevelData_WriteMovementBlueprints(Kelto_Chunk_Stream& rxStream);

Vesk_BehaviourParams* Talmor_LevelData_MovementMoveTo(const Kelto_Vector_3& xTarget);

// A Send Messages raising the event on entry over a True that keeps running, so that the tree
// stays on its last branch.
Vesk_BehaviourParams* Talmor_LevelData_MovementEvent(u32 uEvent);

Vesk_BehaviourParams* Talmor_LevelData_MovementSerial(s32 iMode, std::initializer_list<Vesk_BehaviourParams*> apxChildren);

// A soldier kind's blueprint record: on the animated soldiers' skin, its brain running the tree
// given, carrying the players' loadout.
void Talmor_LevelData_WriteWalkerKind(Kelto_Chunk_Stream& rxStream, u32 uBlueprint, u32 uTree);

// A "BLUE" chunk of the actor type (the players' kind kept) with such a kind for each blueprint
// and tree given.
void Talmor_LevelData_WriteWalkerKinds(Kelto_Chunk_Stream& rxStream, const std::vector<std::pair<u32, u32>>& axKinds);

// A soldier's tree that walks to the target and raises the event once there (run until a
// failure: EXECUTE_UNTIL_FAILURE) or when the walk fails (until a success: EXECUTE_UNTIL_SUCCESS).
void Talmor_LevelData_WriteWalkTree(Kelto_Chunk_Stream& rxStream, u32 uTree, s32 iMode, const Kelto_Vector_3& xTarget,
                                    u32 uEvent);

// A threat course's tree: the walk to its goal, raising the event there, under a Modify Path Find
// of the search kind given whose settings name the threat's place.
void Talmor_LevelData_WriteThreatCourseTree(Kelto_Chunk_Stream& rxStream, u32 uTree, const Kelto_Vector_3& xThreat,
                                            const Kelto_Vector_3& xGoal, u32 uEvent, s32 iSearchKind);

void Talmor_LevelData_WriteMovementTrees(Kelto_Chunk_Stream& rxStream);

// The physics object's centre stands this far above the floor.
static const f32 TALMOR_LEVELDATA_MOVEMENT_CRATE_HEIGHT = 0.5f;

// A mover whose one trigger event sends a level block.
void Talmor_LevelData_SetMovementEvent(Kelto_ServerEntity_PhysicalObject& rxMover, u32 uEvent, u16 usBlock);

void Talmor_LevelData_WriteMovementCrate(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xOnFloor,
                                         u32 uBlueprint, u32 uEvent, u16 usBlock);

// A german soldier with its brain, whose one trigger event sends a level block; one that starts
// inactive waits for the level to activate it before its brain runs.
void Talmor_LevelData_WriteMovementSoldier(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                           u32 uBlueprint, u32 uEvent, u16 usBlock, bool bActive = true);

void Talmor_LevelData_WriteMovementLevel(Kelto_Chunk_Stream& rxStream);

#endif
