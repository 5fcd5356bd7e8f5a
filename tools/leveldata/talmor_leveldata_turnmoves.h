#ifndef TALMOR_LEVELDATA_TURNMOVES_H
#define TALMOR_LEVELDATA_TURNMOVES_H

// The turning soldier's level: a german AI soldier on the animated soldiers' skin who carries the
// default loadout's rifle. The rifle's anim state data names, in every cell, six turn animations
// of a generated 1 s turn (45, 90 and 180 degrees each way) beside the standing and walking
// animations. Its tree tells every client machine once that it runs, then keeps running.
// Two action triggers send the soldier KELTO_MSG_MOVE_START static messages whose payloads are
// whole 64-byte AI turn records: the first with a NaN angle, the second with +pi/2.
// A second soldier of the same kind stands beside it; two more triggers send it 108-byte records
// of the AI cover entry without animation, over 1 s, to a point 3 m ahead facing back: the first
// with a NaN x, the second whole.
// A third soldier, facing +z, runs a tree of a Move To a point 8 m behind it along a row of
// waypoints of the level's own, then a Send Messages telling every client machine it arrived:
// the movement behaviour turns it on the spot by the AI turn move before it walks. The turns
// open their break window (tag 0x8000) at 0.8 of their length, so that the turn ends.
// A fourth soldier of the first's kind gets, by a fifth trigger, an AI cover entry record that
// plays an unlooped 1 s animation of the level's own and takes its tracks' duration from it, to
// a point 3 m ahead facing back: its end starts the chained cover hold, whose announced start
// every client hears.

#include <cmath>
#include <limits>

#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "tools/leveldata/talmor_leveldata_movement.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_TURN_SOLDIER_GUID = 8600;
static const u32 TALMOR_LEVELDATA_TURN_NAN_TRIGGER_GUID = 8610;
static const u32 TALMOR_LEVELDATA_TURN_QUARTER_TRIGGER_GUID = 8611;
static const u32 TALMOR_LEVELDATA_TURN_COVER_SOLDIER_GUID = 8602;
static const u32 TALMOR_LEVELDATA_TURN_NAN_COVER_TRIGGER_GUID = 8612;
static const u32 TALMOR_LEVELDATA_TURN_COVER_TRIGGER_GUID = 8613;
static const u32 TALMOR_LEVELDATA_TURN_WALKER_GUID = 8603;
static const u32 TALMOR_LEVELDATA_TURN_SOLDIER_BLUEPRINT = 0x51A79101u;
static const u32 TALMOR_LEVELDATA_TURN_WALKER_BLUEPRINT = 0x51A79102u;
static const u32 TALMOR_LEVELDATA_TURN_WALKER_TREE = 0x51A79112u;
static const u32 TALMOR_LEVELDATA_TURN_ARRIVED_EVENT = 0x51A79121u;
static const u32 TALMOR_LEVELDATA_TURN_SOLDIER_TREE = 0x51A79111u;
static const u32 TALMOR_LEVELDATA_TURN_READY_EVENT = 0x51A79120u;
static const u32 TALMOR_LEVELDATA_TURN_NAN_ACTION = 0x51A79130u;
static const u32 TALMOR_LEVELDATA_TURN_QUARTER_ACTION = 0x51A79131u;
static const u32 TALMOR_LEVELDATA_TURN_NAN_COVER_ACTION = 0x51A79132u;
static const u32 TALMOR_LEVELDATA_TURN_COVER_ACTION = 0x51A79133u;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_TURN_READY_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_TURN_NAN_BLOCK = 2;
static const u16 TALMOR_LEVELDATA_TURN_QUARTER_BLOCK = 3;
static const u16 TALMOR_LEVELDATA_TURN_NAN_COVER_BLOCK = 4;
static const u16 TALMOR_LEVELDATA_TURN_COVER_BLOCK = 5;
static const u16 TALMOR_LEVELDATA_TURN_ARRIVED_BLOCK = 6;
// Facing +z, away from the players' starts.
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_SOLDIER_POSITION(12.0f, 0.0f, -12.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_COVER_SOLDIER_POSITION(16.0f, 0.0f, -12.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_COVER_TARGET(16.0f, 0.0f, -9.0f);
static const f32 TALMOR_LEVELDATA_TURN_COVER_DURATION = 1.0f;
// The walker's row, from where it stands to the point behind it.
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_WALK[3] = {
    Kelto_Vector_3(24.0f, 0.0f, -12.0f), Kelto_Vector_3(24.0f, 0.0f, -16.0f), Kelto_Vector_3(24.0f, 0.0f, -20.0f)};
static const f32 TALMOR_LEVELDATA_TURN_BREAK_WINDOW = 0.8f;
// The turn animations of the rifle's cells, by the slots the turn picks: -45, +45, -90, +90,
// -180 and +180 degrees.
static const char* const TALMOR_LEVELDATA_TURN_ANIMATIONS[6] = {
    "TurnSoldier_TurnLeft45", "TurnSoldier_TurnRight45", "TurnSoldier_TurnLeft90",
    "TurnSoldier_TurnRight90", "TurnSoldier_TurnLeft180", "TurnSoldier_TurnRight180"};
static const f32 TALMOR_LEVELDATA_TURN_LENGTH = 1.0f;
static const u32 TALMOR_LEVELDATA_TURN_ANIMATED_SOLDIER_GUID = 9200;
static const u32 TALMOR_LEVELDATA_TURN_ANIMATED_TRIGGER_GUID = 9210;
static const u32 TALMOR_LEVELDATA_TURN_ANIMATED_ACTION = 0x51A79C30u;
static const u16 TALMOR_LEVELDATA_TURN_ANIMATED_BLOCK = 7;
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_ANIMATED_POSITION(8.0f, 0.0f, -12.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_ANIMATED_TARGET(8.0f, 0.0f, -9.0f);
static const char* const TALMOR_LEVELDATA_TURN_ENTRY_ANIMATION = "TurnSoldier_CoverEntry";
static const f32 TALMOR_LEVELDATA_TURN_ENTRY_LENGTH = 1.0f;

// A 64-byte AI turn record, as the stored words of a static message: the move's identifier, no
// flags, zero vectors and keys, the signed angle at byte 60.
std::vector<u32> Talmor_LevelData_TurnRecordWords(f32 fAngle);

// A 108-byte AI cover entry record as stored words: the given target facing -z in absolute
// modes. Without an animation the track duration is given; with one it is the animation's, which
// plays once in the actor's movement-states group, tweened in over 0.2 s and left at its end (an
// animation of that group must be: the chained move takes over from its last pose).
std::vector<u32> Talmor_LevelData_CoverRecordWords(const Kelto_Vector_3& xTarget, u32 uAnimHash = 0);

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_TurnMessageBlocks();

Talmor_LevelData_Navigation Talmor_LevelData_TurnNavigation();

// A "BLUE" chunk of the soldier's kind: the skin as its body, its tree and the default loadout.
void Talmor_LevelData_WriteTurnBlueprints(Kelto_Chunk_Stream& rxStream);

// The rifle's state animations: standing at speed 0 and walking at every other speed, each cell
// with the six turns.
void Talmor_LevelData_WriteTurnStates(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteTurnLevel(Kelto_Chunk_Stream& rxStream);

#endif
