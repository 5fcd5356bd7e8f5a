#ifndef TALMOR_LEVELDATA_WRITER_H
#define TALMOR_LEVELDATA_WRITER_H

// Writes level data in the forms the server reads: the level-metadata file (".mdat": a
// blueprint chunk with each level's metadata blueprint, a text chunk with the display
// names and one enciphered "dlcl" asset chunk per level) and the level files (the level's
// environment with its static floor and start positions, its static messages and its
// entities, written with the engine's own writers). Used by the build's level-data
// generator, the tests and the fuzz target's seeds.

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_entity.h"
#include "kelto/independent/chunksystem/kelto_chunk_environment.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_staticmessages.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/fmvcontroller/kelto_fmvcontroller.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/entity/locations/orientednode/kelto_servernode_orientednode.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/particlegenerator/kelto_entity_pfx_effect_data.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_entityparameters.h"
#include "kelto/independent/entity/locations/orientednode/liftnode/kelto_servernode_liftnode.h"
#include "kelto/independent/entity/locations/spline/liftspline/kelto_servernode_liftspline.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_startpoint.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_teleportdestination.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/locations/coverpoint/talmor_servernode_coverpointnode.h"
#include "project/talmor/game/independent/entity/locations/gs2/talmor_servernode_gs2attractor.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_setvariable.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_rangecheck.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_loop.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_continuous.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_priority.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_probability.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_reference.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/locations/spawncontroller/talmor_servernode_spawncontroller.h"
#include "project/talmor/game/independent/entity/locations/spawnpoint/talmor_servernode_spawnpoint.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/lift/talmor_serverentity_lift.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_serverentity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/vehicle/talmor_tank_animationhandler.h"
#include "kelto/independent/entity/dynamiclight/kelto_serverentity_dynamiclight.h"
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_fadestate.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "tools/leveldata/talmor_leveldata_geometry.h"

// The GUIDs of the level's entities.
static const u32 TALMOR_LEVELDATA_CONTROLLER_GUID = 2001;
// A waypoint blocker of the damaged level naming waypoint 60000, which no graph has.
static const u32 TALMOR_LEVELDATA_STALE_BLOCKER_GUID = 2050;
static const u16 TALMOR_LEVELDATA_STALE_BLOCKER_WAYPOINT = 60000;
// The floor graph's clearance.
static const f32 TALMOR_LEVELDATA_WAYPOINTING_DISTANCE = 0.5f;
static const u32 TALMOR_LEVELDATA_SPEAKER_GUID = 2002;
static const u32 TALMOR_LEVELDATA_LATE_SPEAKER_GUID = 2003;
// Made after the level's fonts beyond the six font slots.
static const u32 TALMOR_LEVELDATA_AFTER_FONTS_GUID = 11200;
// The entity after the off-step full-screen-effect template.
static const u32 TALMOR_LEVELDATA_AFTER_FSFX_GUID = 12100;
// The material-slots level: the entity after its materials, the number of material records
// (one more than the table's slots) and its floor's material number (its file has two).
static const u32 TALMOR_LEVELDATA_MATERIAL_SLOTS_GUID = 9600;
static const s32 TALMOR_LEVELDATA_MATERIAL_SLOTS_RECORDS = 1501;
static const s16 TALMOR_LEVELDATA_BEYOND_MATERIAL = 5;
// The level-logic entities and the action hashes their triggers answer to.
static const u32 TALMOR_LEVELDATA_ONCE_TRIGGER_GUID = 3001;
static const u32 TALMOR_LEVELDATA_COUNTING_TRIGGER_GUID = 3002;
static const u32 TALMOR_LEVELDATA_COUNTED_TRIGGER_GUID = 3003;
static const u32 TALMOR_LEVELDATA_OLD_TRIGGER_GUID = 3004;
// The default level's places: two start points, a teleport destination and a lift spline
// between two lift nodes; the damaged level's lift node of a version no reader knows.
static const u32 TALMOR_LEVELDATA_START_POINT_GUIDS[2] = {4101, 4102};
static const u32 TALMOR_LEVELDATA_TELEPORT_DESTINATION_GUID = 4103;
static const u32 TALMOR_LEVELDATA_LIFT_NODE_GUIDS[2] = {4104, 4105};
static const u32 TALMOR_LEVELDATA_LIFT_SPLINE_GUID = 4106;
static const u32 TALMOR_LEVELDATA_NEWER_LIFT_NODE_GUID = 4107;
static const u32 TALMOR_LEVELDATA_COUNTDOWN_TIMER_GUID = 3011;
static const u32 TALMOR_LEVELDATA_COUNTDOWN_VAR_GUID = 3012;
static const u32 TALMOR_LEVELDATA_FLAG_VAR_GUID = 3013;
static const u32 TALMOR_LEVELDATA_FLAG_TRIGGER_GUID = 3014;
// Two state triggers active at start: one without conditions (sends block 6), one for single
// player only (block 7).
static const u32 TALMOR_LEVELDATA_STATE_TRIGGER_GUIDS[2] = {5860, 5861};
static const u16 TALMOR_LEVELDATA_STATE_TRIGGER_BLOCKS[2] = {6, 7};
static const u32 TALMOR_LEVELDATA_ONCE_ACTION = 0x51A70001u;
// The location nodes.
static const u32 TALMOR_LEVELDATA_COVERPOINT_GUID = 3101;
static const u32 TALMOR_LEVELDATA_SNIPERPOINT_GUID = 3102;
static const u32 TALMOR_LEVELDATA_ANCHORPOINT_GUID = 3103;
static const u32 TALMOR_LEVELDATA_OLD_ANCHORPOINT_GUID = 3104;
static const u32 TALMOR_LEVELDATA_COUNTING_ACTION = 0x51A70002u;
static const u32 TALMOR_LEVELDATA_FLAG_ACTION = 0x51A70004u;
// The level's console variables: a float counting the 10 s timer down and a flag an action sets.
static const char* const TALMOR_LEVELDATA_COUNTDOWN_VAR = "Level.Countdown";
static const char* const TALMOR_LEVELDATA_FLAG_VAR = "Level.Flag";
static const f32 TALMOR_LEVELDATA_COUNTDOWN_SECONDS = 10.0f;
// The location nodes of the damaged level: a node and an oriented node, and a node and a
// cover point exported by a newer build than this one reads.
static const u32 TALMOR_LEVELDATA_NODE_GUID = 4001;
// The game scene of the location-node level, and the damaged level's game-scene records.
static const u32 TALMOR_LEVELDATA_GS2_NODE_GUID = 5300;
static const u32 TALMOR_LEVELDATA_GS2_ATTRACTOR_GUID = 5301;
static const u32 TALMOR_LEVELDATA_GS2_SPLINE_GUID = 5302;
static const u32 TALMOR_LEVELDATA_NEWER_GS2_NODE_GUID = 5303;
static const u32 TALMOR_LEVELDATA_NEWER_GAME_GS2_NODE_GUID = 5304;
static const u32 TALMOR_LEVELDATA_ORIENTED_NODE_GUID = 4002;
static const u32 TALMOR_LEVELDATA_NEWER_NODE_GUID = 4003;
static const u32 TALMOR_LEVELDATA_NEWER_COVERPOINT_GUID = 4004;
// A flow-graph block with one input, "Door", and the action trigger that switches it on.
static const u32 TALMOR_LEVELDATA_FLOWGRAPH_BLOCK_GUID = 3005;
static const u32 TALMOR_LEVELDATA_DOOR_TRIGGER_GUID = 3006;
static const u32 TALMOR_LEVELDATA_DOOR_ACTION = 0x51A70003u;
// Messages for a group of targets: an action trigger sends a trigger to a proxy trigger
// that stands for two counted triggers; a second action deactivates a template whose member
// is a counted trigger.
static const u32 TALMOR_LEVELDATA_PROXY_ACTION_TRIGGER_GUID = 5400;
static const u32 TALMOR_LEVELDATA_PROXY_TRIGGER_GUID = 5401;
static const u32 TALMOR_LEVELDATA_PROXY_TARGET_GUIDS[2] = {5402, 5403};
static const u32 TALMOR_LEVELDATA_TEMPLATE_GUID = 5404;
static const u32 TALMOR_LEVELDATA_TEMPLATE_MEMBER_GUID = 5405;
static const u32 TALMOR_LEVELDATA_TEMPLATE_ACTION_TRIGGER_GUID = 5406;
static const u32 TALMOR_LEVELDATA_PROXY_ACTION = 0x51A70009u;
static const u32 TALMOR_LEVELDATA_TEMPLATE_ACTION = 0x51A7000Au;
// Their static message blocks.
static const u16 TALMOR_LEVELDATA_PROXY_BLOCK = 9;
static const u16 TALMOR_LEVELDATA_TEMPLATE_BLOCK = 10;
// Two objectives numbered 2 and 1 (the second counting to 5), placed inactive, and a marker
// the first names; a one-shot action trigger activates both (blocks 25 and 26), and an action
// trigger that stays active sends block 24, which counts the second objective up.
static const u32 TALMOR_LEVELDATA_OBJECTIVE_GUIDS[2] = {6100, 6101};
static const u32 TALMOR_LEVELDATA_OBJECTIVE_MARKER_GUID = 6102;
static const u32 TALMOR_LEVELDATA_OBJECTIVE_TRIGGER_GUID = 6103;
static const u32 TALMOR_LEVELDATA_OBJECTIVE_ACTIVATE_TRIGGER_GUID = 6104;
static const u32 TALMOR_LEVELDATA_OBJECTIVE_ACTION = 0x51A70080u;
static const u32 TALMOR_LEVELDATA_OBJECTIVE_ACTIVATE_ACTION = 0x51A70081u;
static const u16 TALMOR_LEVELDATA_OBJECTIVE_BLOCK = 24;
static const u16 TALMOR_LEVELDATA_OBJECTIVE_ACTIVATE_BLOCKS[2] = {25, 26};
static const u32 TALMOR_LEVELDATA_OBJECTIVE_TARGET = 5;
// A player volume trigger around the first slot's start position: a player's actor placed
// there on spawning sets it off, and its triggered event sends the logic message to every
// client machine (block 27).
static const u32 TALMOR_LEVELDATA_START_VOLUME_TRIGGER_GUID = 6290;
static const u16 TALMOR_LEVELDATA_START_VOLUME_BLOCK = 27;
static const Kelto_Vector_3 TALMOR_LEVELDATA_FIRST_SLOT_START(-2.0f, 0.0f, 0.0f);
// The physical objects, their actions and the static-message blocks they use (after the level
// logic's and the proxy's and template's): 11 activates the tagged object, 12 is its activation
// block (it tags itself), 13 activates the crate, 14 is a message the game has no static-message
// class for and 15 is the crate's activation block: it adds nothing to its health, which wakes
// its body as any damage does.
static const u32 TALMOR_LEVELDATA_TAGGED_OBJECT_GUID = 5501;
static const u32 TALMOR_LEVELDATA_TAG_TRIGGER_GUID = 5502;
static const u32 TALMOR_LEVELDATA_CRATE_GUID = 5510;
static const u32 TALMOR_LEVELDATA_CRATE_TRIGGER_GUID = 5511;
static const u32 TALMOR_LEVELDATA_TAG_ACTION = 0x51A70055u;
static const u32 TALMOR_LEVELDATA_CRATE_ACTION = 0x51A70056u;
static const u16 TALMOR_LEVELDATA_ACTIVATE_TAGGED_BLOCK = 11;
static const u16 TALMOR_LEVELDATA_AUTO_TAG_BLOCK = 12;
static const u16 TALMOR_LEVELDATA_ACTIVATE_CRATE_BLOCK = 13;
static const u16 TALMOR_LEVELDATA_WAKE_CRATE_BLOCK = 15;
static const Kelto_Vector_3 TALMOR_LEVELDATA_CRATE_POSITION(0.0f, -2.0f, 10.0f);
// A second crate, active from the start, resting on the floor about 1 m from the point under
// the level's origin where damage tests set off their blasts.
static const u32 TALMOR_LEVELDATA_BLAST_CRATE_GUID = 7100;
static const Kelto_Vector_3 TALMOR_LEVELDATA_BLAST_CRATE_POSITION(0.0f, -0.5f, 1.0f);
// The spawners: a co-op controller keeping three drones in play at two spawn points, six in
// all, which tells the server of the incoming wave (block 41) once the sixth is out; an action
// that has it destroy what it spawned (block 40), and a lone spawn point that one action has
// spawn a drone (block 42). The blocks follow those of the other level logic, with room kept.
static const u32 TALMOR_LEVELDATA_SPAWN_CONTROLLER_GUID = 6200;
static const u32 TALMOR_LEVELDATA_SPAWN_POINT_GUIDS[2] = {6201, 6202};
static const u32 TALMOR_LEVELDATA_LONE_SPAWN_POINT_GUID = 6203;
static const u32 TALMOR_LEVELDATA_DESTROY_SPAWNED_TRIGGER_GUID = 6204;
static const u32 TALMOR_LEVELDATA_LONE_SPAWN_TRIGGER_GUID = 6205;
static const u32 TALMOR_LEVELDATA_DESTROY_SPAWNED_ACTION = 0x51A700C0u;
static const u32 TALMOR_LEVELDATA_LONE_SPAWN_ACTION = 0x51A700C1u;
static const u16 TALMOR_LEVELDATA_DESTROY_SPAWNED_BLOCK = 40;
static const u16 TALMOR_LEVELDATA_WAVE_BLOCK = 41;
static const u16 TALMOR_LEVELDATA_LONE_SPAWN_BLOCK = 42;
// A lift riding a 4 m lift spline between two lift nodes in 6 s, standing still at the first
// node until an action's trigger sends it KELTO_MSG_LIFT_START (block 36); it announces its
// start with a sound and its stop with none (hash 0).
static const u32 TALMOR_LEVELDATA_LIFT_ROUTE_NODE_GUIDS[2] = {6900, 6901};
static const u32 TALMOR_LEVELDATA_LIFT_ROUTE_SPLINE_GUID = 6902;
static const u32 TALMOR_LEVELDATA_LIFT_GUID = 6903;
static const u32 TALMOR_LEVELDATA_LIFT_START_TRIGGER_GUID = 6904;
static const u32 TALMOR_LEVELDATA_LIFT_START_ACTION = 0x51A70130u;
static const u32 TALMOR_LEVELDATA_LIFT_START_SOUND = 0x51A70131u;
static const u16 TALMOR_LEVELDATA_LIFT_START_BLOCK = 36;
static const Kelto_Vector_3 TALMOR_LEVELDATA_LIFT_ROUTE_START(30.0f, 0.0f, 30.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_LIFT_ROUTE_END(30.0f, 0.0f, 34.0f);
static const f32 TALMOR_LEVELDATA_LIFT_RIDE_SECONDS = 6.0f;
// An active sunlight and the action trigger whose block (28) fades it to another colour over a
// second.
static const u32 TALMOR_LEVELDATA_SUNLIGHT_GUID = 7150;
static const u32 TALMOR_LEVELDATA_SUNLIGHT_TRIGGER_GUID = 7151;
static const u32 TALMOR_LEVELDATA_SUNLIGHT_FADE_ACTION = 0x51A70150u;
static const u16 TALMOR_LEVELDATA_SUNLIGHT_FADE_BLOCK = 28;
static const Kelto_Vector_3 TALMOR_LEVELDATA_SPAWN_POINT_POSITIONS[2] = {Kelto_Vector_3(-3.0f, 0.0f, 8.0f),
                                                                        Kelto_Vector_3(3.0f, 0.0f, 8.0f)};
static const Kelto_Vector_3 TALMOR_LEVELDATA_LONE_SPAWN_POINT_POSITION(0.0f, 0.0f, 14.0f);
// Projectiles and pickups: a grenade blueprint (type 0x2D6282F8) that explodes without harm
// after its fuse and whose dud rests as the grenade pickup, and that pickup (type 0xDD8C4577,
// an inventory item), one of which lies in the level with physical objects.
static const u32 TALMOR_LEVELDATA_PROJECTILE_BLUEPRINT_TYPE = 0x2D6282F8u;
static const u32 TALMOR_LEVELDATA_GRENADE_BLUEPRINT = 0x51A76500u;
static const f32 TALMOR_LEVELDATA_GRENADE_MOST = 3.0f;
// A demolition charge (of the same type): an item a loadout may hold but that is never thrown,
// whose blast (2000 within 3 m, none beyond 8 m) is what a player's claim of a blast that
// destroys the level's tank comes from.
static const u32 TALMOR_LEVELDATA_CHARGE_BLUEPRINT = 0x51A76503u;
static const f32 TALMOR_LEVELDATA_CHARGE_DAMAGE = 2000.0f;
static const f32 TALMOR_LEVELDATA_CHARGE_FULL_RADIUS = 3.0f;
static const f32 TALMOR_LEVELDATA_CHARGE_NONE_RADIUS = 8.0f;
static const u32 TALMOR_LEVELDATA_PICKUP_BLUEPRINT_TYPE = 0xDD8C4577u;
static const u32 TALMOR_LEVELDATA_GRENADE_PICKUP_BLUEPRINT = 0x51A76501u;
static const u32 TALMOR_LEVELDATA_PICKUP_GUID = 6500;
// The grenade pickup's mesh, which the level with physical objects (where grenades are thrown
// and one pickup lies) loads.
static const char* const TALMOR_LEVELDATA_GRENADE_PICKUP_SKIN = "GrenadePickup";
// The thrown grenade's skin, with a 10 cm box as its body (the projectile flies with its skin's box).
static const char* const TALMOR_LEVELDATA_GRENADE_SKIN = "Grenade";
// The marker of the hand that holds a grenade until it is thrown: a held grenade links to its
// thrower's skin there, so every thrower's skin carries it.
static const char* const TALMOR_LEVELDATA_GRENADE_HOLD_MARKER = "GrenadeHand";
// The pickup of "TestLevel82", shown by a container (tools/leveldata/talmor_leveldata_containerpickup.h).
static const u32 TALMOR_LEVELDATA_CONTAINER_PICKUP_BLUEPRINT = 0x51A7B2B0u;
static const u32 TALMOR_LEVELDATA_CONTAINER_PICKUP_MESH = 0x51A7B2B1u;
static const Kelto_Vector_3 TALMOR_LEVELDATA_PICKUP_POSITION(2.0f, 0.0f, 4.0f);
// A trap that only a shot sets off (type 2, health 10, reward value 25), floating 5 m above the
// origin, away from the players, with a harmless explosion.
static const u32 TALMOR_LEVELDATA_TRAP_BLUEPRINT = 0x51A70128u;
// The trap a player carries as an item and lays.
static const u32 TALMOR_LEVELDATA_CARRIED_TRAP_BLUEPRINT = 0x51A70129u;
static const u32 TALMOR_LEVELDATA_TRAP_GUID = 6850;
// A german tank of 1000 health whose main gun and machine gun are the loadout's rifle, standing
// away from the other entities. It stands on a skin of its own, whose animations turn the turret,
// raise the gun and traverse and raise the machine gun, and whose two markers carry the tracks:
// each a part of the track's skin, which the road-wheel animation turns.
static const u32 TALMOR_LEVELDATA_TANK_GUID = 7450;
static const Kelto_Vector_3 TALMOR_LEVELDATA_TANK_POSITION(40.0f, 0.0f, 40.0f);
static const u32 TALMOR_LEVELDATA_VEHICLE_BLUEPRINT_TYPE = 0x14638F2Cu;
static const u32 TALMOR_LEVELDATA_TANK_BLUEPRINT = 0x51A77450u;
static const u32 TALMOR_LEVELDATA_TANK_TRACK_BLUEPRINTS[Talmor_Tank_AnimationHandler::uNUM_TRACKS] = {0x51A77451u,
                                                                                                   0x51A77452u};
static const char* const TALMOR_LEVELDATA_TANK_SKIN = "TestTank";
static const char* const TALMOR_LEVELDATA_TANK_TRACK_MARKERS[Talmor_Tank_AnimationHandler::uNUM_TRACKS] = {
    "TestTank_Track0", "TestTank_Track1"};
static const Kelto_Vector_3 TALMOR_LEVELDATA_TANK_TRACK_OFFSETS[Talmor_Tank_AnimationHandler::uNUM_TRACKS] = {
    Kelto_Vector_3(-1.5f, -0.5f, 0.0f), Kelto_Vector_3(1.5f, -0.5f, 0.0f)};
// The turret, the gun's elevation, the machine gun's traverse and its elevation.
static const char* const TALMOR_LEVELDATA_TANK_ANIMS[4] = {"TestTank_Turret", "TestTank_GunElevation",
                                                           "TestTank_MGTraverse", "TestTank_MGElevation"};
// The tank's body parts, a section box about each of its skin's two bones, which its animations pose
// half a metre and a metre above the floor: the hull, 3 m wide and 5 m long, from the floor to 1 m up;
// the turret on it, up to 1.5 m. Bullets meet the tank bone by bone on them, and blasts bound it by them.
static const Kelto_Vector_3 TALMOR_LEVELDATA_TANK_HULL_HALF(1.5f, 0.5f, 2.5f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_TANK_TURRET_HALF(1.0f, 0.5f, 1.25f);
static const char* const TALMOR_LEVELDATA_TANK_TRACK_SKIN = "TestTankTrack";
static const char* const TALMOR_LEVELDATA_TANK_ROAD_WHEEL_ANIM = "TestTankTrack_Roll";

// The tank's skin with its track markers, its body parts' boxes and its four animations, and the tracks'
// skin with its roll.
void Talmor_LevelData_WriteTankModels(Kelto_Chunk_Stream& rxStream);
static const Kelto_Vector_3 TALMOR_LEVELDATA_TRAP_POSITION(0.0f, -5.0f, 0.0f);
static const s32 TALMOR_LEVELDATA_TRAP_REWARD = 25;
// The spawned drone: a blueprint whose "Classification" is the physical object class.
static const u32 TALMOR_LEVELDATA_SPAWNABLE_BLUEPRINT_TYPE = 0x5A7D0001u;
static const u32 TALMOR_LEVELDATA_DRONE_BLUEPRINT = 0x5A7D0002u;
static const u32 TALMOR_LEVELDATA_CLASSIFICATION_PARAM = 0x16CA33E6u; // "Classification"

// Teleports and attractors: an action triggers the teleporter (block 20) to its two
// destinations, another activates the attractor controller of three attractors (block 21).
static const u32 TALMOR_LEVELDATA_TELEPORT_DESTINATION_GUIDS[2] = {5900, 5901};
static const u32 TALMOR_LEVELDATA_TELEPORTER_GUID = 5902;
static const u32 TALMOR_LEVELDATA_TELEPORT_TRIGGER_GUID = 5903;
static const u32 TALMOR_LEVELDATA_ATTRACTOR_CONTROLLER_GUID = 5904;
static const u32 TALMOR_LEVELDATA_ATTRACTOR_TRIGGER_GUID = 5905;
static const u32 TALMOR_LEVELDATA_TELEPORT_ACTION = 0x51A70070u;
static const u32 TALMOR_LEVELDATA_ATTRACTOR_ACTION = 0x51A70071u;
static const u16 TALMOR_LEVELDATA_TELEPORT_BLOCK = 20;
// A conveyor belt, active, carrying a crate that rests on it along x; an action stops the belt
// (block 18, a deactivation).
static const u32 TALMOR_LEVELDATA_BELT_CRATE_GUID = 6600;
static const u32 TALMOR_LEVELDATA_CONVEYOR_GUID = 6601;
static const u32 TALMOR_LEVELDATA_CONVEYOR_STOP_TRIGGER_GUID = 6602;
static const u32 TALMOR_LEVELDATA_CONVEYOR_STOP_ACTION = 0x51A70100u;
static const u16 TALMOR_LEVELDATA_CONVEYOR_STOP_BLOCK = 18;
static const Kelto_Vector_3 TALMOR_LEVELDATA_CONVEYOR_POSITION(0.0f, 0.0f, 20.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_CONVEYOR_VELOCITY(0.5f, 0.0f, 0.0f);
static const u16 TALMOR_LEVELDATA_ATTRACTOR_BLOCK = 21;
static const u32 TALMOR_LEVELDATA_ATTRACTOR_IDS[3] = {31, 32, 33};
// Sound: one action activates a streaming background sound controller (block 22), another a
// sound controller (block 23); both are placed inactive.
static const u32 TALMOR_LEVELDATA_BACKGROUND_SOUND_CONTROLLER_GUID = 6650;
static const u32 TALMOR_LEVELDATA_BACKGROUND_SOUND_TRIGGER_GUID = 6651;
static const u32 TALMOR_LEVELDATA_SOUND_CONTROLLER_GUID = 6652;
static const u32 TALMOR_LEVELDATA_SOUND_TRIGGER_GUID = 6653;
static const u32 TALMOR_LEVELDATA_BACKGROUND_SOUND_ACTION = 0x51A70108u;
static const u32 TALMOR_LEVELDATA_SOUND_ACTION = 0x51A70109u;
static const u16 TALMOR_LEVELDATA_BACKGROUND_SOUND_BLOCK = 22;
static const u16 TALMOR_LEVELDATA_SOUND_BLOCK = 23;
static const u32 TALMOR_LEVELDATA_BACKGROUND_SOUND_ID = 0x5B;
// A movie trigger that plays its movie on every client machine when the level starts.
static const u32 TALMOR_LEVELDATA_FMV_TRIGGER_GUID = 7000;
static const char* const TALMOR_LEVELDATA_FMV_NAME = "movies\\levelstart.bik";
static const u32 TALMOR_LEVELDATA_SOUND_PHONON_GUID = 6654;
// Effects: an effect volume with no effects and a particle effect, both placed inactive with
// their client halves; one action activates both (block 38), another deactivates the volume
// (block 39).
static const u32 TALMOR_LEVELDATA_EFFECT_VOLUME_GUID = 6950;
static const u32 TALMOR_LEVELDATA_PFX_EFFECT_GUID = 6951;
static const u32 TALMOR_LEVELDATA_EFFECTS_ON_TRIGGER_GUID = 6952;
static const u32 TALMOR_LEVELDATA_EFFECT_VOLUME_OFF_TRIGGER_GUID = 6953;
static const u32 TALMOR_LEVELDATA_EFFECTS_ON_ACTION = 0x51A70138u;
static const u32 TALMOR_LEVELDATA_EFFECT_VOLUME_OFF_ACTION = 0x51A70139u;
static const u16 TALMOR_LEVELDATA_EFFECTS_ON_BLOCK = 38;
static const u16 TALMOR_LEVELDATA_EFFECT_VOLUME_OFF_BLOCK = 39;
static const u32 TALMOR_LEVELDATA_PFX_TEMPLATE = 0x51A76950u;
static const Kelto_Vector_3 TALMOR_LEVELDATA_PFX_POSITION(1.0f, 0.5f, 6.0f);
// What the level logic sends every client machine.
static const u16 TALMOR_LEVELDATA_LOGIC_MESSAGE = 0x8001; // TALMOR_MSGID_SAVECHECKPOINT

// The blueprint type of the level-metadata blueprints, the page of the display names.
static const u32 TALMOR_LEVELDATA_BLUEPRINT_TYPE = 0x4C564D44u;
static const u32 TALMOR_LEVELDATA_TEXT_PAGE = 0x4C564E4Du;

std::vector<u8> Talmor_LevelData_Bytes(const Kelto_Chunk_Memory_Stream& rxStream);

// A float's bits, as a blueprint parameter of the float kind stores its value.
u32 Talmor_LevelData_FloatBits(f32 f);

// The bytes the function given writes into a stream of their own: an entity's or a record's body.
std::vector<u8> Talmor_LevelData_BodyOf(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite);

// A "dlcl" chunk: u16 checksum, u32 size, the payload enciphered under the default key.
// The payload is padded with zeros to whole cipher blocks.
void Talmor_LevelData_WriteAssetChunk(Kelto_Chunk_Stream& rxStream, u32 uID, u32 uTextPage, u32 uBlueprintType,
                                      u32 uBlueprintHash, bool bDefault, s32 iAssetVersion = 2);

// A string in the blueprint parameter layout: length, text, zeros to a multiple of 4 of the body.
void Talmor_LevelData_WriteBlueprintString(Kelto_Chunk_Stream& rxStream, const std::string& sText);

// The damage types every level shares: the root type and its family (a grenade is an
// explosion). The damage pipeline multiplies by them and the message compression numbers them.
// A bullet may fell an AI soldier that it would kill, where the level gives its soldiers a place
// to lie (their lying posture): rounds that name "Bullet" leave it lying hurt for its squad.
// A shell's rounds burst where they strike: a gun whose rounds name it claims its own blast
// there (its weapon's projectile values) in place of a hit.
static const u32 TALMOR_LEVELDATA_DAMAGETYPE_BLUEPRINT_TYPE = 0x9643CB29u;
static const u32 TALMOR_LEVELDATA_DAMAGETYPE_ROOT = 0x002E06D1u;
static const u32 TALMOR_LEVELDATA_DAMAGETYPE_CAN_INCAPACITATE = 0xC6546D48u; // "CanIncapacitate"
// The ranged weapon's shot reads this flag of its rounds' type as a burst where they strike; the
// server's damage and the client's actor read the same key as a kill that earns no reward, and as
// a silent kill.
static const u32 TALMOR_LEVELDATA_DAMAGETYPE_EXPLOSIVE = 0xE2AF55FBu;
static const char* const TALMOR_LEVELDATA_DAMAGETYPE_BULLET = "Bullet";
static const char* const TALMOR_LEVELDATA_DAMAGETYPE_SHELL = "Shell";
struct Talmor_LevelData_DamageType
{
    const char* szName;
    const char* szParent;
    bool bCanIncapacitate = false;
    bool bExplosive = false;
};
std::vector<Talmor_LevelData_DamageType> Talmor_LevelData_DamageTypes();

// The start-point blueprints: the player slot each of the default level's start points is meant for.
static const u32 TALMOR_LEVELDATA_STARTPOINT_BLUEPRINT_TYPE = 0xA328FE6Eu; // "StartPoint"
static const u32 TALMOR_LEVELDATA_STARTPOINT_PLAYER_PARAM = 0xC53E9AE1u;   // "Player"
static const char* const TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[2] = {"FirstPlayerStart", "SecondPlayerStart"};

// Loadouts: a loadout blueprint (type 0x1410F8A8) whose rifle slot holds the rifle with 90 rounds,
// and that rifle (weapon type 0x9372777F) with a magazine of 30. A player who confirms the
// loadout and names the rifle starts with it.
static const u32 TALMOR_LEVELDATA_LOADOUT_BLUEPRINT_TYPE = 0x1410F8A8u;
static const u32 TALMOR_LEVELDATA_LOADOUT_BLUEPRINT = 0x51A76750u;
static const u32 TALMOR_LEVELDATA_WEAPON_BLUEPRINT_TYPE = 0x9372777Fu;
static const u32 TALMOR_LEVELDATA_RIFLE_BLUEPRINT = 0x51A76751u;
static const s32 TALMOR_LEVELDATA_RIFLE_AMMO = 90;
// The rifle's rounds: an ammunition type (of the item blueprint type) of which a store holds 120.
static const u32 TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT = 0x51A76752u;
static const f32 TALMOR_LEVELDATA_RIFLE_ROUNDS_MAX = 120.0f;

// The two parameters of a soldier's kind that stand it on the level's soldiers' skin with the
// loadout, by whose rifle's states it is animated (Talmor_LevelData_WriteSquadSoldierAnimations
// writes what they name).
static const s32 TALMOR_LEVELDATA_SQUAD_SOLDIER_PARAMETERS = 2;
void Talmor_LevelData_WriteSquadSoldierParameters(Kelto_Chunk_Stream& rxStream);

// The hit reaction the soldiers' states name, a type of a "BLUE" chunk: no body zone plays one.
void Talmor_LevelData_WriteSquadSoldierHitReaction(Kelto_Chunk_Stream& rxStream);

// The difficulty settings: a difficulty names its weapon, tactical and AI settings by these types' hashes.
static const u32 TALMOR_LEVELDATA_DIFFICULTY_BLUEPRINT_TYPE = 0x6D0BF7BBu;
static const u32 TALMOR_LEVELDATA_WEAPON_DIFFICULTY_TYPE = 0x7699AF20u;
static const u32 TALMOR_LEVELDATA_TACTICAL_DIFFICULTY_TYPE = 0x2F4D2B67u;
static const u32 TALMOR_LEVELDATA_AI_DIFFICULTY_TYPE = 0xE3B31B2Cu;
// Whether bullets blow with the wind, in the weapon settings.
static const u32 TALMOR_LEVELDATA_WEAPON_DIFFICULTY_WIND_KEY = 0x8837EEB1u;
// The damage responses: each a multiplier per damage type.
static const u32 TALMOR_LEVELDATA_DAMAGE_RESPONSE_BLUEPRINT_TYPE = 0x81D8F709u;

// The players' rifle, a blueprint of the weapon type.
// A ranged weapon's critical range: within it a head shot kills, beyond it a round that meets a body's bone
// glances off; below 0, any range.
static const u32 TALMOR_LEVELDATA_CRITICAL_RANGE_KEY = 0x475035BFu;
void Talmor_LevelData_WriteRifleBlueprint(Kelto_Chunk_Stream& rxStream);

// The loadout and weapon blueprint types of the "BLUE" chunk: two of its types.
void Talmor_LevelData_WriteLoadoutBlueprints(Kelto_Chunk_Stream& rxStream);

// A "BLUE" chunk of the level's own blueprint (type 0x85253153, named by the level) naming the
// players' loadout as both players' default: a player who confirms no choice starts with its rifle.
void Talmor_LevelData_WriteLevelDefaultLoadout(Kelto_Chunk_Stream& rxStream, const std::string& sMission);

// The vehicle blueprint type of the "BLUE" chunk: the tank's blueprint (destructible, 1000 health,
// german, the rifle as both guns) and the truck's.
void Talmor_LevelData_WriteVehicleBlueprints(Kelto_Chunk_Stream& rxStream);

// The fall types of the "BLUE" chunk (type "Player"): the fall parent and its five fall types,
// from a short drop that costs a tenth of the health to one of 16 m that costs all of it. Each
// child names its fall type, the damage percentage and the height from which it counts. Beside
// them the incapacitated actor's aiming restriction.
static const u32 TALMOR_LEVELDATA_PLAYER_BLUEPRINT_TYPE = 0xC53E9AE1u; // "Player"
static const u32 TALMOR_LEVELDATA_FALL_PARENT = 0x996C0DCCu;
static const u32 TALMOR_LEVELDATA_INCAPACITATED_AIM_BLUEPRINT = 0x786E82C3u;
void Talmor_LevelData_WriteFallBlueprints(Kelto_Chunk_Stream& rxStream);

// A "BLUE" chunk (body version 3, blueprint records of version 10) holding one metadata
// blueprint per level, named by the hash of its mission name, the damage types and the
// start-point blueprints.
// The grenade's blueprint record: skin, hold marker, a 2-second fuse, its pickup, and as an item a
// thrown projectile (item type 5) of which a player holds at most three; a level that throws over
// a shorter or longer range than the data's default gives its own throw speed (metres a second).
// A level whose soldiers get away from a grenade gives it a sound event that plays while it flies
// (the AI hears it) and asks the AI to react to it, and may hold down how fast it rolls on once it
// has landed (metres a second; 0 keeps the data's default).
struct Talmor_LevelData_GrenadeSound
{
    u32 uLoopSound = 0;
    f32 fFuse = 2.0f;
    f32 fRollSpeed = 0.0f;
};

// A level whose grenades hurt gives the blast its damage type, its damage, the radius within which
// it deals all of it and the one at which it has fallen to nothing (no damage: a harmless blast).
struct Talmor_LevelData_GrenadeBlast
{
    u32 uDamageType = 0;
    f32 fDamage = 0.0f;
    f32 fFullRadius = 0.0f;
    f32 fNoneRadius = 0.0f;
};

void Talmor_LevelData_WriteGrenadeBlueprint(Kelto_Chunk_Stream& rxStream, f32 fThrowSpeed = 0.0f,
                                            const Talmor_LevelData_GrenadeSound& rxSound = {},
                                            const Talmor_LevelData_GrenadeBlast& rxBlast = {});

// The two trap blueprints of the projectile type (a replacement of that type keeps them: the level
// list's blueprints are read once, and a level's trap looks its blueprint up there).
void Talmor_LevelData_WriteTrapBlueprints(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteMagic(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteEnd(Kelto_Chunk_Stream& rxStream);

// The level's floor: a square of 200 by 200 at height 0, its corners in the order both the
// collision mesh and the physics environment store.
std::vector<Kelto_Vector_3> Talmor_LevelData_FloorCorners();

// An "EMOD" chunk (version 7) naming the environment, with one module whose collision mesh
// is the floor (of the file's material number iFloorMaterial, -1 for none).
void Talmor_LevelData_WriteEnvironmentChunk(Kelto_Chunk_Stream& rxStream, const std::string& sEnvironment,
                                            u32 uVersion = KELTO_CHUNK_ENVIRONMENT_MODULELIST_VERSION,
                                            s16 iFloorMaterial = -1);

// A "PHEN" chunk (version 8): the floor as the static geometry bodies collide with. Its corners
// are wound so that it faces up (y points down): bodies come to rest on it instead of passing
// through it from behind. The boxes given (a level's walls) stand in it after the floor, each
// face facing out.
void Talmor_LevelData_WritePhysicsEnvironmentChunk(Kelto_Chunk_Stream& rxStream,
                                                   u32 uVersion = KELTO_CHUNK_PHYSICSENVIRONMENT_VERSION,
                                                   const std::vector<Kelto_Bounding_Box>& axBoxes = {});

// An "STPS" chunk (version 3): a start position facing along z, standing on the floor.
void Talmor_LevelData_WriteStartPositionChunk(Kelto_Chunk_Stream& rxStream, u32 uIndex, const Kelto_Vector_3& xPosition,
                                              u32 uVersion = 3);

// A static-message block: one message with its stored payload words (after the payload's
// version, 0) and its in-memory size, and a second message without payload sent after it (ID 0:
// none).
struct Talmor_LevelData_MessageBlock
{
    u16 usID;
    u32 uTo;
    u16 usDataSize = 0;
    std::vector<u32> auStored = {};
    u16 usAlsoID = 0;
    u32 uAlsoTo = 0;
};

// An "SMSG" chunk (version 11) of the blocks given, block 0 first.
void Talmor_LevelData_WriteStaticMessageBlocks(Kelto_Chunk_Stream& rxStream,
                                               const std::vector<Talmor_LevelData_MessageBlock>& axBlocks,
                                               u32 uVersion = KELTO_CHUNK_STATICMESSAGES_VERSION);

// Blocks nothing refers to, up to the block number given, so that the next block added has it.
void Talmor_LevelData_PadBlocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks, u16 usNextBlock);

// An "ENTI" chunk of an entity whose body is given whole: server-only unless it has a client half.
void Talmor_LevelData_WriteEntityBody(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usClassification,
                                      const std::vector<u8>& aucBody, bool bClientHalf = false);

// The activatable part (version 4, active) with its server-entity part, event 2 (triggered)
// bound to the block given (none: no events), and the trigger part of that version.
void Talmor_LevelData_WriteTriggerParts(Kelto_Chunk_Stream& rxStream, s32 iTriggedBlock, s32 iTriggerVersion = 6);

// An action trigger (current trigger parts) that sends the block given when the action is
// named, then deactivates when it is one-shot, or stays for the next time it is named.
void Talmor_LevelData_WriteActionTrigger(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usBlock, u32 uAction,
                                         bool bOneShot);

// A one-shot action trigger.
void Talmor_LevelData_WriteActionTrigger(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usBlock, u32 uAction);

// Gives a server entity the server-entity part the exporter writes for an entity placed
// inactive (its template active, freezable) whose activation event sends the block given.
void Talmor_LevelData_PlaceInactive(Kelto_Entity_Server& rxEntity, u16 usBlock);

// Placed active, with no events.
void Talmor_LevelData_PlaceActive(Kelto_Entity_Server& rxEntity);

// A plain physical object (class 2) placed inactive with some health, whose activation event
// sends the block given.
class Talmor_LevelData_ActivatedObject : public Talmor_ServerEntity_PhysicalObject
{
public:
    Talmor_LevelData_ActivatedObject(u32 uGuid, u16 usBlock)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, false),
          Talmor_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, false)
    {
        SetMaxHealth(10.0f);
        SetHealth(10.0f);
        Talmor_LevelData_PlaceInactive(*this, usBlock);
    }
    bool IsWrittenToEntityChunk() override { return true; }
};

// A dynamic crate (class 7) placed inactive at a place, with some health, whose activation
// event sends the block given.
class Talmor_LevelData_Crate : public Talmor_ServerEntity_PhysicsObject
{
public:
    Talmor_LevelData_Crate(u32 uGuid, const Kelto_Vector_3& xPosition, u16 usBlock)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicsObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicsObject, uGuid, false),
          Talmor_ServerEntity_PhysicsObject(KeltoEntityClass_PhysicsObject, uGuid, false)
    {
        SetMaxHealth(100.0f);
        SetHealth(100.0f);
        SetPosition(xPosition);
        Talmor_LevelData_PlaceInactive(*this, usBlock);
    }
    bool IsWrittenToEntityChunk() override { return true; }
    // Written without a body, the block would give the crate the bounce of a rubber ball: a
    // crate does not bounce. The restitution follows the block's version, type, proxy and gravity.
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) override
    {
        Kelto_Chunk_Memory_Stream xBody(256, true);
        Talmor_ServerEntity_PhysicsObject::WriteToChunkStream(xBody);
        std::vector<u8> aucBody = Talmor_LevelData_Bytes(xBody);
        const f32 fRestitution = 0.0f;
        std::memcpy(aucBody.data() + 20, &fRestitution, 4);
        rxStream.Write((u32)aucBody.size(), aucBody.data());
    }
};

// A grenade pickup lying in the level.
class Talmor_LevelData_Pickup : public Talmor_ServerEntity_Pickup
{
public:
    Talmor_LevelData_Pickup(u32 uGuid, const Kelto_Vector_3& xPosition)
        : Kelto_Entity_Server(KeltoEntityClass_PickupObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PickupObject, uGuid, false),
          Talmor_ServerEntity_Pickup(KeltoEntityClass_PickupObject, uGuid, false)
    {
        SetBlueprintHash(TALMOR_LEVELDATA_GRENADE_PICKUP_BLUEPRINT);
        SetMaxHealth(1.0f);
        SetHealth(1.0f);
        SetPosition(xPosition);
        SetSpawnTransform(xPosition, Kelto_Maths::IdentityMatrix3x3);
    }
    // A placed pickup carries its description in the level, as its blueprint gave it when it
    // was placed (a level's entities do not apply their blueprints as they load): one grenade,
    // an inventory item (type 3), no gold index, no creation time, no extra hashes.
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) override
    {
        rxStream << Talmor_ServerEntity_Pickup::uCHUNK_VERSION;
        Kelto_ServerEntity_PickupObject::WriteToChunkStream(rxStream);
        Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(rxStream);
        rxStream << 0u << TALMOR_LEVELDATA_GRENADE_BLUEPRINT << 0u << (s32)Talmor_ServerEntity_Pickup::TYPE_ITEM
                 << (s32)0 << (s32)0 << 1u << (s32)-1 << 0.0f << 0u << 0u;
    }
};

// The shot-only trap floating above the origin.
class Talmor_LevelData_Trap : public Talmor_ServerEntity_Trap
{
public:
    Talmor_LevelData_Trap(u32 uGuid, const Kelto_Vector_3& xPosition)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_TRAP, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_TRAP, uGuid, false),
          Talmor_ServerEntity_Trap(TALMOR_ENTITYCLASS_TRAP, uGuid, KELTO_GUID_UNREGISTERED, false)
    {
        SetBlueprintTypeHash(uBLUEPRINT_TYPE);
        SetBlueprintHash(TALMOR_LEVELDATA_TRAP_BLUEPRINT);
        // The level keeps what its blueprint gives, as an editor writes it.
        SetMaxHealth(10.0f);
        SetHealth(10.0f);
        SetDestructible(true);
        SetPosition(xPosition);
        m_iTrapType = TYPE_SHOT_ONLY;
        m_bUseTriggerBox = true;
        m_xTriggerBox = Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    }
    bool IsWrittenToEntityChunk() override { return true; }
};

// The tank, active, with the health and the allegiance its blueprint gives: the record carries the
// allegiance, and a level's loading applies no blueprint to it.
class Talmor_LevelData_Tank : public Talmor_ServerVehicle_Tank
{
public:
    explicit Talmor_LevelData_Tank(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_TANK, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_TANK, uGuid, false),
          Talmor_ServerVehicle_Tank(TALMOR_ENTITYCLASS_TANK, uGuid, false)
    {
        SetBlueprintTypeHash(TALMOR_LEVELDATA_VEHICLE_BLUEPRINT_TYPE);
        SetBlueprintHash(TALMOR_LEVELDATA_TANK_BLUEPRINT);
        SetMaxHealth(1000.0f);
        SetHealth(1000.0f);
        SetDestructible(true);
        SetAllegiance(Kelto_GetHashID("german"));
        SetPosition(TALMOR_LEVELDATA_TANK_POSITION);
    }
};

// A spline's curve record of a straight line from a to b: the two real points, each mirrored for
// the guide point beyond it.
std::vector<u8> Talmor_LevelData_StraightCurve(const Kelto_Vector_3& a, const Kelto_Vector_3& b);

// Holds the entities' classified lists up while a level's entities are made and written, and takes
// them down again unless they were up before (a test's lists stay as the test has them).
class Talmor_LevelData_EntityLists
{
public:
    Talmor_LevelData_EntityLists() : m_bWereUp(Kelto_ClassifiedList_System::IsInitialised())
    {
        if (!m_bWereUp)
            Kelto_ClassifiedList_System::Initialise();
    }
    ~Talmor_LevelData_EntityLists()
    {
        if (!m_bWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    Talmor_LevelData_EntityLists(const Talmor_LevelData_EntityLists&) = delete;
    Talmor_LevelData_EntityLists& operator=(const Talmor_LevelData_EntityLists&) = delete;

private:
    bool m_bWereUp;
};

template <class TEntity> void Talmor_LevelData_WriteEntity(Kelto_Chunk_Stream& rxStream, TEntity* pxEntity)
{
    Kelto_Chunk_Entity::WriteToChunkStream(pxEntity, rxStream);
    pxEntity->PreDestructionShutdown();
    delete pxEntity;
}

// The thrown grenade's skin: one bone, no vertices, and a 10 cm box as its body and as its bone's
// section box, which a shot's sight line tests while a soldier holds the grenade.
void Talmor_LevelData_WriteGrenadeSkin(Kelto_Chunk_Stream& rxStream);

// An entity as the level exporter places it: every placed entity is written, whatever the
// class says about saving it.
template <class TEntity> class Talmor_LevelData_Placed : public TEntity
{
public:
    explicit Talmor_LevelData_Placed(u32 uGuid) : TEntity(uGuid) {}
    bool IsWrittenToEntityChunk() override { return true; }
};

// One "ENTI" chunk of a placed entity of the class, written by the entity itself once the
// function given has set it up.
template <class TEntity, class TSetUp = void (*)(TEntity&)>
void Talmor_LevelData_WriteEntityChunk(Kelto_Chunk_Stream& rxStream, u32 uGuid, TSetUp fnSetUp = [](TEntity&) {})
{
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_Placed<TEntity>* pxEntity = new Talmor_LevelData_Placed<TEntity>(uGuid);
    fnSetUp(*pxEntity);
    Kelto_Chunk_Entity::WriteToChunkStream(pxEntity, rxStream);
    pxEntity->PreDestructionShutdown();
    delete pxEntity;
}

// A cover point that gives low cover.
class Talmor_LevelData_LowCoverpoint : public Talmor_ServerNode_CoverpointNode
{
public:
    explicit Talmor_LevelData_LowCoverpoint(u32 uGuid) : Talmor_ServerNode_CoverpointNode(uGuid)
    {
        m_uCoverFlags |= COVER_FLAG_LOW_COVER;
    }
};

// A placed game-scene entity of the class, written by itself: the game's classes hold their
// node as a virtual base, which the placed class constructs.
template <class TEntity> class Talmor_LevelData_PlacedGS2 : public TEntity
{
public:
    explicit Talmor_LevelData_PlacedGS2(u32 uGuid, u16 usClassification)
        : Kelto_ServerNode_GS2Node(uGuid, usClassification), TEntity(uGuid, usClassification)
    {
    }
    bool IsWrittenToEntityChunk() override { return true; }
    // A behaviour tree of its own, carried in its chunk.
    void OwnTree()
    {
        Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree();
        pxTree->SetKey(Vesk_BehaviourTree_System::GenerateUniqueKey("level data tree"));
        Vesk_BehaviourParams* pxRoot = new Vesk_BehaviourParams(VESK_BEHAVIOUR_TYPE_GS2_NODE);
        pxRoot->AddChild(new Vesk_BehaviourParams(VESK_BEHAVIOUR_TYPE_MOVEMENT));
        pxTree->AdoptNodes(pxRoot);
        Vesk_BehaviourTree_System::AddTree(pxTree);
        this->m_uBehaviourTreeKey = pxTree->GetKey();
        this->m_uGS2NodeFlags |= Kelto_ServerNode_GS2Node::GS2_FLAG_OWNS_TREE;
    }
};

template <class TEntity>
void Talmor_LevelData_WriteGS2Chunk(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usClassification, bool bOwnTree)
{
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_PlacedGS2<TEntity>* pxEntity = new Talmor_LevelData_PlacedGS2<TEntity>(uGuid, usClassification);
    pxEntity->SetPosition(Kelto_Vector_3(0.0f, 0.0f, uGuid == TALMOR_LEVELDATA_GS2_NODE_GUID ? 8.0f : 12.0f));
    if (bOwnTree)
        pxEntity->OwnTree();
    Kelto_Chunk_Entity::WriteToChunkStream(pxEntity, rxStream);
    pxEntity->PreDestructionShutdown();
    delete pxEntity;
}

class Talmor_LevelData_GS2Spline : public Kelto_ServerNode_GS2Spline
{
public:
    explicit Talmor_LevelData_GS2Spline(u32 uGuid) : Kelto_ServerNode_GS2Spline(uGuid)
    {
        m_uStartNodeGuid = TALMOR_LEVELDATA_GS2_NODE_GUID;
        m_uEndNodeGuid = TALMOR_LEVELDATA_GS2_ATTRACTOR_GUID;
        m_fTraverseTime = 4.0f;
    }
};

// The body an entity of the class writes for itself, as placed.
template <class TEntity> std::vector<u8> Talmor_LevelData_OwnBody(u32 uGuid)
{
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_Placed<TEntity>* pxEntity = new Talmor_LevelData_Placed<TEntity>(uGuid);
    Kelto_Chunk_Memory_Stream xBody(64, true);
    pxEntity->WriteToChunkStream(xBody);
    pxEntity->PreDestructionShutdown();
    delete pxEntity;
    return Talmor_LevelData_Bytes(xBody);
}

// Gives a server entity the server-entity part of an active entity whose events send the blocks given.
void Talmor_LevelData_BindEvents(Kelto_Entity_Server& rxEntity,
                                const std::vector<std::pair<u16, u16>>& axEventBlocks);

// The entities of the level's nested files.
static const u32 TALMOR_LEVELDATA_COMPANION_NODE_GUID = 6550;
static const u32 TALMOR_LEVELDATA_NESTED_NODE_GUID = 6551;

// A resource-file chunk naming a data file to load at once (flag bit 0: localised).
void Talmor_LevelData_WriteDataFileReference(Kelto_Chunk_Stream& rxStream, const std::string& sName,
                                             u32 uFlags = 0);

// An attractor chunk in the version's layout: a table of three links, two compiled attractors
// (the second with links 1 and 2) and, from version 4, one relative attractor moving with the
// FMV controller; an empty bounds tree.
void Talmor_LevelData_WriteAttractorChunk(Kelto_Chunk_Stream& rxStream, u32 uVersion);

// The lift's spline: a straight 4 m curve from the first lift node to the second, ridden in
// the override time at an even pace.
class Talmor_LevelData_LiftRouteSpline : public Kelto_ServerNode_LiftSpline
{
public:
    explicit Talmor_LevelData_LiftRouteSpline(u32 uGuid) : Kelto_ServerNode_LiftSpline(uGuid)
    {
        m_uStartNodeGuid = TALMOR_LEVELDATA_LIFT_ROUTE_NODE_GUIDS[0];
        m_uEndNodeGuid = TALMOR_LEVELDATA_LIFT_ROUTE_NODE_GUIDS[1];
        m_uLiftSplineFlags = LIFT_SPLINE_FLAG_STRETCHED;
        m_fOverrideTime = TALMOR_LEVELDATA_LIFT_RIDE_SECONDS;
        SetPosition(TALMOR_LEVELDATA_LIFT_ROUTE_START);
        // A straight curve.
        const Kelto_Vector_3& a = TALMOR_LEVELDATA_LIFT_ROUTE_START;
        const Kelto_Vector_3& b = TALMOR_LEVELDATA_LIFT_ROUTE_END;
        const std::vector<u8> aucCurve = Talmor_LevelData_StraightCurve(a, b);
        Kelto_Chunk_Memory_Stream xRead((u32)aucCurve.size(), aucCurve.data());
        Kelto_OrientedSpline::ReadFromChunkStream(xRead);
    }
    void SetNodes(u32 uStart, u32 uEnd)
    {
        m_uStartNodeGuid = uStart;
        m_uEndNodeGuid = uEnd;
    }
};

// The lift, active and standing at the start of its spline.
class Talmor_LevelData_Lift : public Talmor_ServerEntity_Lift
{
public:
    explicit Talmor_LevelData_Lift(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_Lift, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_Lift, uGuid, false),
          Kelto_ServerEntity_Lift(KeltoEntityClass_Lift, uGuid, false),
          Talmor_ServerEntity_Lift(KeltoEntityClass_Lift, uGuid, true)
    {
        SetRoute(TALMOR_LEVELDATA_LIFT_ROUTE_SPLINE_GUID, 0.0f);
        SetSounds(TALMOR_LEVELDATA_LIFT_START_SOUND, 0);
        SetMaxHealth(100.0f);
        SetHealth(100.0f);
        SetPosition(TALMOR_LEVELDATA_LIFT_ROUTE_START);
        Talmor_LevelData_PlaceActive(*this);
    }
    bool IsWrittenToEntityChunk() override { return true; }
};

Vesk_BehaviourParams* Talmor_LevelData_TreeNode(u32 uType, std::initializer_list<Vesk_BehaviourParams*> apxChildren);

Vesk_BehaviourParams* Talmor_LevelData_ManagerKeepRunning();

// One tree in a chunk of its own; the tree takes the nodes and numbers them. Called before the
// chunk is written, the hook sees the numbered nodes.
template <class F>
inline void Talmor_LevelData_WriteManagerTree(Kelto_Chunk_Stream& rxStream, u32 uKey, Vesk_BehaviourParams* pxRoot,
                                              F fnNumbered)
{
    Vesk_BehaviourTree xTree;
    xTree.SetKey(uKey);
    xTree.AdoptNodes(pxRoot);
    fnNumbered();
    rxStream.BeginChunk(KELTO_CHUNK_ID('V', 'K', 'B', 'T'), 0, 0);
    rxStream << (s32)1;
    xTree.WriteToChunkStream(rxStream);
    rxStream.EndChunk();
}

// An active waypoint blocker (class 77) holding the connections given (waypoint, link index).
void Talmor_LevelData_WriteWaypointBlocker(Kelto_Chunk_Stream& rxStream, u32 uGuid,
                                           const std::vector<std::pair<u16, u16>>& axConnections, bool bActive = true);

// The collision proxies: a "BLUE" chunk of one type (0x5BCDCA76) holding "Base" and, derived from it,
// the standing, crouching and lying boxes of the players' actors, the standing and crouching boxes of
// the AI's, in the actor's frame (up is -y, the feet at 0), the vehicles' box and the turrets'.
static const u32 TALMOR_LEVELDATA_FALLING_ACTOR_GUID = 7410;
static const Kelto_Vector_3 TALMOR_LEVELDATA_FALLING_ACTOR_POSITION(-6.0f, -1.0f, 6.0f);
void Talmor_LevelData_WriteActorCollisionProxies(Kelto_Chunk_Stream& rxStream);

// The skin the level's soldiers stand on (as many bones as the animated soldiers') with its hit
// boxes, the animated soldiers' animations and their rifle's states, which name the soldiers' hit
// reaction: a soldier's kind names the skin and the loadout, and the level carries the reaction.
void Talmor_LevelData_WriteSquadSoldierAnimations(Kelto_Chunk_Stream& rxStream);

// A "BLUE" chunk of the blood a hit actor bleeds (Quarry's blood splats) and the soldiers' hit reaction.
void Talmor_LevelData_WriteBloodAndHitReaction(Kelto_Chunk_Stream& rxStream);

// A "BLUE" chunk of the start-point blueprints (both slots' and the "base" one every player falls
// back on) naming the players' actors' kind given, as the default level's do.
void Talmor_LevelData_WritePlayersStartBlueprints(Kelto_Chunk_Stream& rxStream, u32 uActorBlueprint);

// A "BLUE" chunk of the start-point blueprints every level offers: each slot's, naming no players' kind.
void Talmor_LevelData_WritePlainStartBlueprints(Kelto_Chunk_Stream& rxStream);

#endif
