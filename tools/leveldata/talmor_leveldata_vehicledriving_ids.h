#ifndef TALMOR_LEVELDATA_VEHICLEDRIVING_IDS_H
#define TALMOR_LEVELDATA_VEHICLEDRIVING_IDS_H

// The GUIDs, hashes and blocks of the vehicle-driving level (tools/leveldata/talmor_leveldata_vehicledriving.h),
// which the level's static messages name before its entities are written.

#include "kelto/independent/core/maths/kelto_vector.h"

static const u32 TALMOR_LEVELDATA_DRIVING_TRUCK_GUID = 8700;
static const u32 TALMOR_LEVELDATA_DRIVING_NUM_NODES = 4;
static const u32 TALMOR_LEVELDATA_DRIVING_NODE_GUIDS[TALMOR_LEVELDATA_DRIVING_NUM_NODES] = {8701, 8702, 8703, 8704};
// Spline n joins node n to node n + 1.
static const u32 TALMOR_LEVELDATA_DRIVING_SPLINE_GUIDS[TALMOR_LEVELDATA_DRIVING_NUM_NODES - 1] = {8705, 8706, 8707};
// The node the level's trigger tells the truck to stop at: the third, which leads on to the fourth.
static const u32 TALMOR_LEVELDATA_DRIVING_STOP_NODE_GUID = 8703;
static const u32 TALMOR_LEVELDATA_DRIVING_STOP_TRIGGER_GUID = 8708;
static const u32 TALMOR_LEVELDATA_DRIVING_TANK_GUID = 8710;
static const u32 TALMOR_LEVELDATA_DRIVING_SHOOTAT_GUID = 8711;
static const u32 TALMOR_LEVELDATA_DRIVING_FIRE_TRIGGER_GUID = 8712;
static const u32 TALMOR_LEVELDATA_DRIVING_BLUEPRINT_TYPE = 0x51A79400u;
static const u32 TALMOR_LEVELDATA_DRIVING_TRUCK_BLUEPRINT = 0x51A79401u;
static const u32 TALMOR_LEVELDATA_DRIVING_TANK_BLUEPRINT = 0x51A79402u;
// The tank's guns (of the weapon blueprint type).
static const u32 TALMOR_LEVELDATA_DRIVING_TANK_GUN_BLUEPRINT = 0x51A79403u;
static const u32 TALMOR_LEVELDATA_DRIVING_TRUCK_TREE = 0x51A79410u;
static const u32 TALMOR_LEVELDATA_DRIVING_TANK_TREE = 0x51A79411u;
static const u32 TALMOR_LEVELDATA_DRIVING_STOP_ACTION = 0x51A79420u;
// The triggers' blocks, right after block 0 (the level has no level logic).
static const u16 TALMOR_LEVELDATA_DRIVING_STOP_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_DRIVING_FIRE_BLOCK = 2;
static const u32 TALMOR_LEVELDATA_DRIVING_FIRE_ACTION = 0x51A79421u;
// The tank's fire comes from the level's own clock: a repeating timer, stopped at the start, gives
// the order every TALMOR_LEVELDATA_DRIVING_FIRE_PERIOD seconds once a one-shot timer has started it,
// TALMOR_LEVELDATA_DRIVING_ARM_SECONDS into the level.
static const u32 TALMOR_LEVELDATA_DRIVING_FIRE_TIMER_GUID = 8714;
static const u32 TALMOR_LEVELDATA_DRIVING_ARM_TIMER_GUID = 8715;
static const f32 TALMOR_LEVELDATA_DRIVING_FIRE_PERIOD = 3.0f;
static const f32 TALMOR_LEVELDATA_DRIVING_ARM_SECONDS = 25.0f;
// The block that starts the fire timer.
static const u16 TALMOR_LEVELDATA_DRIVING_ARM_BLOCK = 3;
// A trigger on the action a player's machine names for its objectives button that would start the
// fire timer at once: logic a client may not set off, which the server refuses from every client.
static const u32 TALMOR_LEVELDATA_DRIVING_PLAYER_FIRE_TRIGGER_GUID = 8713;
static const u32 TALMOR_LEVELDATA_DRIVING_PLAYER_FIRE_ACTION = 0xA0F8C73Du;
// A fire order behind logic that sends from outputs of its own: the action's trigger counts a
// counted trigger up, whose output at 1 triggers a splitter, whose one output gives the order.
static const u32 TALMOR_LEVELDATA_DRIVING_COUNTED_GUID = 8716;
static const u32 TALMOR_LEVELDATA_DRIVING_SPLITTER_GUID = 8717;
static const u32 TALMOR_LEVELDATA_DRIVING_CHAIN_TRIGGER_GUID = 8718;
static const u32 TALMOR_LEVELDATA_DRIVING_CHAIN_ACTION = 0x51A79422u;
static const u16 TALMOR_LEVELDATA_DRIVING_COUNT_BLOCK = 4;
static const u16 TALMOR_LEVELDATA_DRIVING_SPLIT_BLOCK = 5;
// The level's objective, active and ready, which an honest player's action completes through logic
// of the same kinds: the action's trigger counts a second counted trigger up, whose output at 1
// triggers a second splitter, whose one output completes the objective.
static const u32 TALMOR_LEVELDATA_DRIVING_OBJECTIVE_GUID = 8719;
static const u32 TALMOR_LEVELDATA_DRIVING_OBJECTIVE_COUNTED_GUID = 8720;
static const u32 TALMOR_LEVELDATA_DRIVING_OBJECTIVE_SPLITTER_GUID = 8721;
static const u32 TALMOR_LEVELDATA_DRIVING_OBJECTIVE_TRIGGER_GUID = 8722;
static const u32 TALMOR_LEVELDATA_DRIVING_OBJECTIVE_ACTION = 0x51A79423u;
static const u16 TALMOR_LEVELDATA_DRIVING_OBJECTIVE_COUNT_BLOCK = 6;
static const u16 TALMOR_LEVELDATA_DRIVING_OBJECTIVE_SPLIT_BLOCK = 7;
static const u16 TALMOR_LEVELDATA_DRIVING_OBJECTIVE_COMPLETE_BLOCK = 8;
// The chain runs along x, 40 m a link; the truck stands 5 m to the side of the first node.
static const Kelto_Vector_3 TALMOR_LEVELDATA_DRIVING_NODE_POSITIONS[TALMOR_LEVELDATA_DRIVING_NUM_NODES] = {
    Kelto_Vector_3(-60.0f, 0.0f, 60.0f), Kelto_Vector_3(-20.0f, 0.0f, 60.0f), Kelto_Vector_3(20.0f, 0.0f, 60.0f),
    Kelto_Vector_3(60.0f, 0.0f, 60.0f)};
static const Kelto_Vector_3 TALMOR_LEVELDATA_DRIVING_TRUCK_POSITION(-60.0f, 0.0f, 55.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_DRIVING_TANK_POSITION(20.0f, 0.0f, 20.0f);
// The truck's top speed on the chain: slow enough that the clients see it on the first link, and
// that the stop order comes well before it reaches the third node.
static const f32 TALMOR_LEVELDATA_DRIVING_TRUCK_MAX_SPEED = 2.0f;


#endif
