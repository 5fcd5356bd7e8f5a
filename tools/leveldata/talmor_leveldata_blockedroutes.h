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
#include "tools/leveldata/talmor_leveldata_writer.h"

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

Kelto_Vector_3 Talmor_LevelData_BlockedRoutesCoursePoint(u32 uCourse, u32 uPoint);

// The level's blocks beyond its first: the blocked soldier's failure and a threat soldier's
// arrival, each the logic message to every client machine (sent from the soldier whose event
// fired it).
std::vector<std::pair<u16, u32>> Talmor_LevelData_BlockedRoutesMessageBlocks();

// Its blocks of two messages, after those: the trigger's block, the blocker's activation first.
std::vector<std::array<std::pair<u16, u32>, 2>> Talmor_LevelData_BlockedRoutesPairedBlocks();

Talmor_LevelData_MovementGraph Talmor_LevelData_BlockedRoutesWaypoints();

Talmor_LevelData_Navigation Talmor_LevelData_BlockedRoutesNavigation();

// A "BLUE" chunk of the soldiers' kinds: each names the skin as its body, its tree and the
// default loadout (the rifle), by whose states the soldier is animated.
void Talmor_LevelData_WriteBlockedRoutesBlueprints(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteBlockedRoutesTrees(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteBlockedRoutesLevel(Kelto_Chunk_Stream& rxStream);

#endif
