// The game's entity class registration list. It runs before the engine's, so
// the game's classes take their IDs first.

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "project/talmor/game/independent/entity/affectors/talmor_cliententity_affector_wind.h"
#include "project/talmor/game/independent/entity/affectors/talmor_serverentity_affector_wind.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_cliententity_cameravolume.h"
#include "project/talmor/game/independent/entity/cameravolume/talmor_serverentity_cameravolume.h"
#include "project/talmor/game/independent/entity/ghostimage/talmor_cliententity_ghostimage.h"
#include "project/talmor/game/independent/entity/ghostimage/talmor_serverentity_ghostimage.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_cliententity_ammomarker.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_serverentity_ammomarker.h"
#include "project/talmor/game/independent/entity/objective/talmor_cliententity_objectivemarker.h"
#include "project/talmor/game/independent/entity/objective/talmor_serverentity_objectivemarker.h"
#include "project/talmor/game/independent/entity/locations/coverpoint/talmor_servernode_coverpointnode.h"
#include "project/talmor/game/independent/entity/locations/gs2/talmor_servernode_gs2attractor.h"
#include "project/talmor/game/independent/entity/locations/guardzone/talmor_servernode_guardzone.h"
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/locations/soundmasker/talmor_serverentity_soundmasker.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/game/independent/entity/locations/talmor_servernode_orientednode.h"
#include "project/talmor/game/independent/entity/locations/spawncontroller/talmor_servernode_spawncontroller.h"
#include "project/talmor/game/independent/entity/locations/spawnpoint/talmor_servernode_spawnpoint.h"
#include "project/talmor/game/independent/entity/markupvolume/talmor_serverentity_markupvolume.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_cliententity_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/lift/talmor_cliententity_lift.h"
#include "project/talmor/game/independent/entity/physicalobject/lift/talmor_serverentity_lift.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_cliententity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_cliententity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_serverentity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_msg_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_clientvehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_servervehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_clientvehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_servervehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_clientvehicle_truck.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_cliententity_trap.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_clientvehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_airlock.h"
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_searchtrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_volumetrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_airlock.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_multidamagevolume.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_searchtrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_statetrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_volumetrigger.h"
#include "project/talmor/game/independent/entity/viewpoint/talmor_viewpoint.h"
#include "project/talmor/game/independent/network/talmor_player.h"

// Ties class IDs to names and factory functions. A server record takes a creator and, for a class
// that replicates through client updates, a function that describes the update's fields. A client
// record takes three creators told apart only by position: from a client update, from a create
// message, from level data. The ghost image fills the first, the ammunition marker the second, the
// camera volume the third. A null closes that route, so a creator in the wrong place would be
// handed the wrong kind of source. Both halves of a class are registered under the same ID.
void Kelto_EntityClass_Registry::Project_RegisterClasses()
{
    // Spawn controllers and spawn points have no update description, and this list gives them no
    // client record: they work on the server.
    RegisterServerClass(KeltoEntityClass_SpawnController, "KeltoEntityClass_SpawnController",
                        &Talmor_ServerNode_SpawnController::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_SpawnPoint, "KeltoEntityClass_SpawnPoint", &Talmor_ServerNode_SpawnPoint::Create,
                        nullptr);
    // The last argument describes the fields of the client update for this ID. The client half is
    // registered further down and is made from the create message, not from this update.
    RegisterServerClass(KeltoEntityClass_PhysicsObject, "KeltoEntityClass_PhysicsObject",
                        &Talmor_ServerEntity_PhysicsObject::Create,
                        &Talmor_Msg_PhysicsObject_ClientUpdate::RegisterUpdateMessage);
    // Unlike the physics object above, the plain physical object gets neither an update
    // description nor a client record in this list.
    RegisterServerClass(KeltoEntityClass_PhysicalObject, "KeltoEntityClass_PhysicalObject",
                        &Talmor_ServerEntity_PhysicalObject::Create, nullptr);
    // The creator has another name here but fills the same place as the other classes' Create.
    RegisterServerClass(KeltoEntityClass_PickupObject, "KeltoEntityClass_PickupObject",
                        &Talmor_ServerEntity_Pickup::CreateFromGUID, &Talmor_PickupClientUpdate::RegisterNetMsg);
    // The game's objective marker carries the HUD icon beside the engine's record.
    RegisterServerClass(KeltoEntityClass_ObjectiveMarker, "KeltoEntityClass_ObjectiveMarker",
                        &Talmor_ServerEntity_ObjectiveMarker::Create, nullptr);
    // Made from the create message. The server record describes no update, so a marker's client
    // copy cannot be started by one.
    RegisterClientClass(KeltoEntityClass_ObjectiveMarker, "KeltoEntityClass_ObjectiveMarker", nullptr,
                        &Talmor_ClientEntity_ObjectiveMarker::CreateFromCreateMessage, nullptr);
    // The game's camera volumes carry its camera record; their client copies come from level data.
    RegisterServerClass(KeltoEntityClass_CameraVolume, "KeltoEntityClass_CameraVolume",
                        &Talmor_ServerEntity_CameraVolume::Create, nullptr);
    // Only the level data place is filled: no message creates a camera volume on a client.
    RegisterClientClass(KeltoEntityClass_CameraVolume, "KeltoEntityClass_CameraVolume", nullptr, nullptr,
                        &Talmor_ClientEntity_CameraVolume::Create);
    // Lifts replicate the engine's physical-object record; their client copy comes from the first update.
    RegisterServerClass(KeltoEntityClass_Lift, "KeltoEntityClass_Lift", &Talmor_ServerEntity_Lift::Create,
                        &Kelto_ServerEntity_PhysicalObject::RegisterClientUpdateNetMsg);
    // Depends on the update description in the server record above, since the update is the one
    // thing that can make a lift's client copy.
    RegisterClientClass(KeltoEntityClass_Lift, "KeltoEntityClass_Lift", &Talmor_ClientEntity_Lift::CreateFromUpdateMessage,
                        nullptr, nullptr);
    // A generic projectile's first client update creates its mirror; it has no server class record.
    RegisterClientClass(TALMOR_ENTITYCLASS_GENERICPROJECTILE, "TALMOR_ENTITYCLASS_GENERICPROJECTILE",
                        &Talmor_ClientProjectile_GenericProjectile::Create, nullptr, nullptr);
    // In the create message place, although the function is simply called Create. The update
    // described in the server record serves a pickup that already exists on the client and cannot
    // make one.
    RegisterClientClass(KeltoEntityClass_PickupObject, "KeltoEntityClass_PickupObject", nullptr,
                        &Talmor_ClientEntity_Pickup::Create, nullptr);
    // Partner of the physics object's server record near the top: the create message makes the
    // copy, and the update registered there is for copies already made.
    RegisterClientClass(KeltoEntityClass_PhysicsObject, "KeltoEntityClass_PhysicsObject", nullptr,
                        &Talmor_ClientEntity_PhysicsObject::CreateFromCreateMessage, nullptr);
    // A level's PLAYER entity becomes an actor too, classified ACTOR.
    RegisterServerClass(TALMOR_ENTITYCLASS_ACTOR, "Actor", &Talmor_ServerEntity_Actor::Create,
                        &Talmor_Msg_Actor_ClientUpdate::RegisterUpdateMessage);
    // Same creator and same update fields as ACTOR, registered again because an update description
    // belongs to a message ID and a classification together. Without this line the PLAYER ID would
    // have no server creator.
    RegisterServerClass(TALMOR_ENTITYCLASS_PLAYER, "Player", &Talmor_ServerEntity_Actor::Create,
                        &Talmor_Msg_Actor_ClientUpdate::RegisterUpdateMessage);
    // The one client creator for actors. A level's PLAYER entity is classified ACTOR on the
    // server, so its client copy comes through here too and not through the PLAYER client record
    // below, which has no creators.
    RegisterClientClass(TALMOR_ENTITYCLASS_ACTOR, "TALMOR_ENTITYCLASS_ACTOR", nullptr,
                        &Talmor_ClientEntity_Actor::CreateFromCreateMessage, nullptr);
    // The wheeled vehicles: their brains are made with them, their client halves come from the create message.
    RegisterServerClass(TALMOR_ENTITYCLASS_TRUCK, "TALMOR_ENTITYCLASS_TRUCK", &Talmor_ServerVehicle_Truck::Create,
                        &Talmor_Msg_Truck_ClientUpdate::Register);
    // An update for a truck cannot make the client half; the create message has to do it first.
    RegisterClientClass(TALMOR_ENTITYCLASS_TRUCK, "TALMOR_ENTITYCLASS_TRUCK", nullptr, &Talmor_ClientVehicle_Truck::Create,
                        nullptr);
    // Each wheeled vehicle has its own update message type and registers it under its own ID,
    // where the two actor IDs share one.
    RegisterServerClass(TALMOR_ENTITYCLASS_PASSENGERCAR, "TALMOR_ENTITYCLASS_PASSENGERCAR",
                        &Talmor_ServerVehicle_PassengerCar::Create, &Talmor_Msg_PassengerCar_ClientUpdate::Register);
    RegisterClientClass(TALMOR_ENTITYCLASS_PASSENGERCAR, "TALMOR_ENTITYCLASS_PASSENGERCAR", nullptr,
                        &Talmor_ClientVehicle_PassengerCar::Create, nullptr);
    // The armoured car follows the truck and passenger car: creator and update description here,
    // client half from the create message in the next call.
    RegisterServerClass(TALMOR_ENTITYCLASS_ARMOUREDCAR, "TALMOR_ENTITYCLASS_ARMOUREDCAR",
                        &Talmor_ServerVehicle_ArmouredCar::Create, &Talmor_Msg_ArmouredCar_ClientUpdate::Register);
    RegisterClientClass(TALMOR_ENTITYCLASS_ARMOUREDCAR, "TALMOR_ENTITYCLASS_ARMOUREDCAR", nullptr,
                        &Talmor_ClientVehicle_ArmouredCar::Create, nullptr);
    // The description covers the regular player info updates; the client's copy is started by the
    // create message in the next record.
    RegisterServerClass(TALMOR_ENTITYCLASS_PLAYERINFO, "PlayerInfo", &Talmor_ServerEntity_PlayerInfo::CreateFromGuid,
                        &Talmor_Msg_PlayerInfo_ClientUpdate::RegisterFields);
    // Until this has run on a machine, that machine has no copy of the player.
    // Project_IsMessageIgnorableWithoutClientEntity allows for this by letting a reward event for
    // such a player be dropped.
    RegisterClientClass(TALMOR_ENTITYCLASS_PLAYERINFO, "PlayerInfo", nullptr,
                        &Talmor_ClientEntity_PlayerInfo::CreateFromCreateMessage, nullptr);
    // The game's location nodes; the engine's oriented node, cover point and guard zone stay for
    // engine-only nodes.
    RegisterServerClass(TALMOR_ENTITYCLASS_ORIENTEDNODE, "OrientedNode", &Talmor_ServerNode_OrientedNode::Create, nullptr);
    // The nodes from OrientedNode to ShootAt are server records alone: no update description and
    // no client record in this list. A node that has to be seen by clients would need both a
    // client record and a way to reach it.
    RegisterServerClass(TALMOR_ENTITYCLASS_GUARDZONE, "GuardZone", &Talmor_ServerNode_GuardZone::Create, nullptr);
    // Has its own game ID, so it can stand beside the engine's cover point instead of replacing
    // it.
    RegisterServerClass(TALMOR_ENTITYCLASS_COVERPOINTNODE, "CoverpointNode", &Talmor_ServerNode_CoverpointNode::Create,
                        nullptr);
    RegisterServerClass(TALMOR_ENTITYCLASS_SNIPERPOINT, "SniperPoint", &Talmor_ServerNode_SniperPoint::Create, nullptr);
    RegisterServerClass(TALMOR_ENTITYCLASS_ANCHORPOINT, "AnchorPoint", &Talmor_ServerNode_AnchorPoint::Create, nullptr);
    // An entity class and not a node class by its type name, but registered just like the nodes
    // around it.
    RegisterServerClass(TALMOR_ENTITYCLASS_TACTICALNODE, "TacticalNode", &Talmor_ServerEntity_TacticalNode::Create,
                        nullptr);
    RegisterServerClass(TALMOR_ENTITYCLASS_SHOOTAT, "ShootAt", &Talmor_ServerEntity_ShootAt::Create, nullptr);
    // Viewpoints for the spectator camera, read on both sides from level data; sound maskers and
    // markup volumes live on the server alone.
    RegisterServerClass(TALMOR_ENTITYCLASS_VIEWPOINT, "ViewPoint", &Talmor_ServerEntity_ViewPoint::Create, nullptr);
    // As with the camera volume, the level data place is the only one filled, so each machine
    // makes its own copy while loading and no create message is needed.
    RegisterClientClass(TALMOR_ENTITYCLASS_VIEWPOINT, "ViewPoint", nullptr, nullptr, &Talmor_ClientEntity_ViewPoint::Create);
    // Squads have no client record in this list and no update description, so nothing registered
    // here gives a client a copy of one.
    RegisterServerClass(TALMOR_ENTITYCLASS_SQUAD_INFANTRY, "Squad_Infantry", &Talmor_ServerEntity_Squad_Infantry::Create,
                        nullptr);
    RegisterServerClass(TALMOR_ENTITYCLASS_SOUNDMASKER, "SoundMasker", &Talmor_ServerEntity_SoundMasker::Create, nullptr);
    RegisterServerClass(TALMOR_ENTITYCLASS_MARKUPVOLUME, "MarkupVolume", &Talmor_ServerEntity_MarkupVolume::Create,
                        nullptr);
    // Every game-scene node and attractor of a level is a game object.
    RegisterServerClass(KeltoEntityClass_GS2Node, "KeltoEntityClass_GS2Node", &Talmor_ServerNode_GS2Node::Create, nullptr);
    // The ID is the engine's and the creator the game's, as for the node above. This differs from
    // the location nodes, which have game IDs so that both kinds can be used.
    RegisterServerClass(KeltoEntityClass_GS2Attractor, "KeltoEntityClass_GS2Attractor",
                        &Talmor_ServerNode_GS2Attractor::Create, nullptr);
    // The level's triggers and damage areas.
    RegisterServerClass(KeltoEntityClass_VolumeTrigger, "KeltoEntityClass_VolumeTrigger",
                        &Talmor_ServerEntity_VolumeTrigger::Create, nullptr);
    // Damage volumes and state triggers have no client record here, unlike the volume, interaction
    // and search triggers and the airlock.
    RegisterServerClass(KeltoEntityClass_MultiDamageVolume, "KeltoEntityClass_MultiDamageVolume",
                        &Talmor_ServerEntity_MultiDamageVolume::Create, nullptr);
    RegisterServerClass(TALMOR_ENTITYCLASS_STATE_TRIGGER, "StateTrigger", &Talmor_ServerEntity_StateTrigger::Create,
                        nullptr);
    // Has a client half, registered below under the same ID. A change of ID must be made in both
    // calls, or the create message would name a class the client cannot make.
    RegisterServerClass(TALMOR_ENTITYCLASS_INTERACTION_TRIGGER, "InteractionTrigger",
                        &Talmor_ServerEntity_InteractionTrigger::Create, nullptr);
    RegisterServerClass(TALMOR_ENTITYCLASS_SEARCH_TRIGGER, "SearchTrigger", &Talmor_ServerEntity_SearchTrigger::Create,
                        nullptr);
    // No update description, like the other triggers: the client half starts from the create
    // message.
    RegisterServerClass(TALMOR_ENTITYCLASS_AIRLOCK, "Airlock", &Talmor_ServerEntity_Airlock::Create, nullptr);
    // The client halves of the four triggers that have one. All are made from the create message,
    // and none from level data, so a client has no such trigger until the server has sent it.
    RegisterClientClass(KeltoEntityClass_VolumeTrigger, "KeltoEntityClass_VolumeTrigger", nullptr,
                        &Talmor_ClientEntity_VolumeTrigger::CreateFromCreateMessage, nullptr);
    RegisterClientClass(TALMOR_ENTITYCLASS_INTERACTION_TRIGGER, "InteractionTrigger", nullptr,
                        &Talmor_ClientEntity_InteractionTrigger::CreateFromCreateMessage, nullptr);
    RegisterClientClass(TALMOR_ENTITYCLASS_SEARCH_TRIGGER, "SearchTrigger", nullptr,
                        &Talmor_ClientEntity_SearchTrigger::CreateFromCreateMessage, nullptr);
    // Needs the airlock's server record above: its create message carries the ID that leads here.
    RegisterClientClass(TALMOR_ENTITYCLASS_AIRLOCK, "Airlock", nullptr, &Talmor_ClientEntity_Airlock::CreateFromCreateMessage,
                        nullptr);
    // The game core makes the local player itself: no message or chunk creates one.
    RegisterClientClass(TALMOR_ENTITYCLASS_PLAYER, "Player", nullptr, nullptr, nullptr);
    // Players' traps and trip mines, placed from the inventory or from level data.
    RegisterServerClass(TALMOR_ENTITYCLASS_TRAP, "Trap", &Talmor_ServerEntity_Trap::Create, nullptr);
    // Trip mines have an ID and a pair of creators of their own, so they are told apart from traps
    // by class and not by a setting.
    RegisterServerClass(TALMOR_ENTITYCLASS_TRIPMINE, "TripMine", &Talmor_ServerEntity_TripMine::Create, nullptr);
    // With no update description for either kind, the create message is what brings a trap or trip
    // mine into being on a client.
    RegisterClientClass(TALMOR_ENTITYCLASS_TRAP, "Trap", nullptr, &Talmor_ClientEntity_Trap::Create, nullptr);
    RegisterClientClass(TALMOR_ENTITYCLASS_TRIPMINE, "TripMine", nullptr, &Talmor_ClientEntity_TripMine::Create, nullptr);
    // Level turrets; their clients are made from the create message.
    RegisterServerClass(TALMOR_ENTITYCLASS_TURRET, "Turret", &Talmor_ServerEntity_Turret::Create, nullptr);
    // Same pattern as the traps: create message only, and no update described for the turret's ID.
    RegisterClientClass(TALMOR_ENTITYCLASS_TURRET, "Turret", nullptr, &Talmor_ClientEntity_Turret::Create, nullptr);
    // Level tanks: their client copies come from the create message.
    RegisterServerClass(TALMOR_ENTITYCLASS_TANK, "Tank", &Talmor_ServerVehicle_Tank::Create,
                        &Talmor_Msg_Tank_ClientUpdate::Register);
    // Like the wheeled vehicles, the update registered above is for a tank the client already has.
    RegisterClientClass(TALMOR_ENTITYCLASS_TANK, "Tank", nullptr, &Talmor_ClientVehicle_Tank::Create, nullptr);
    // The level's wind, the players' ghost images (a client's copy comes from the first update) and the
    // HUD's ammunition markers.
    RegisterServerClass(TALMOR_ENTITYCLASS_GHOSTIMAGE, "GhostImage", &Talmor_ServerEntity_GhostImage::Create,
                        &Talmor_Msg_GhostImage_ClientUpdate::RegisterFields);
    // Has to be the update place: the ghost's HasClientCreateMessage returns false, so no create
    // message ever comes. When a ghost is first shown, SetVisible sends an update, and a client
    // without a copy builds one from it.
    RegisterClientClass(TALMOR_ENTITYCLASS_GHOSTIMAGE, "GhostImage", &Talmor_ClientEntity_GhostImage::CreateFromClientUpdate,
                        nullptr, nullptr);
    // Wind uses both routes. The update described here carries its state, while the client's copy
    // is made from the create message in the next call.
    RegisterServerClass(TALMOR_ENTITYCLASS_AFFECTOR_WIND, "Affector_Wind", &Talmor_ServerEntity_Affector_Wind::Create,
                        &Talmor_Msg_Wind_ClientUpdate::RegisterFields);
    RegisterClientClass(TALMOR_ENTITYCLASS_AFFECTOR_WIND, "Affector_Wind", nullptr,
                        &Talmor_ClientEntity_Affector_Wind::CreateFromCreateMessage, nullptr);
    // No update description, because a marker sends nothing after its create message.
    RegisterServerClass(TALMOR_ENTITYCLASS_AMMOMARKER, "AmmoMarker", &Talmor_ServerEntity_AmmoMarker::Create, nullptr);
    // SendCreateMessage puts the server marker's classification, 32799, into the message. This
    // record must use the same ID for that message to reach CreateFromCreateMessage, which then
    // reads the position.
    RegisterClientClass(TALMOR_ENTITYCLASS_AMMOMARKER, "AmmoMarker", nullptr,
                        &Talmor_ClientEntity_AmmoMarker::CreateFromCreateMessage, nullptr);
}
