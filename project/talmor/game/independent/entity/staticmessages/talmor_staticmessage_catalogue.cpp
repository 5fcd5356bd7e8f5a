// The game's static message descriptors: the game's own ids and its wider
// spawn record in place of the engine's.

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/entity/staticmessages/kelto_staticmessage_catalogue.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/staticmessages/talmor_staticmessage_payloads.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// Builds the descriptor that ties one message id to its payload type, and hands it to the engine's
// catalogue.
template <class TPayload>
void Add(int iID)
{
    // The payload type is fixed here at compile time. From then on the catalogue handles every
    // message kind through the common base class.
    Kelto_StaticMessage_ClassBase* pxClass = KELTO_NEW Kelto_StaticMessage_DataClass<TPayload>(iID);
    // A descriptor that Insert refuses still belongs to this function, so it is freed here. After
    // a successful insert the catalogue holds the pointer and it must not be deleted.
    if (pxClass && !Kelto_StaticMessage_Catalogue::Insert(pxClass))
        delete pxClass;
}
} // namespace

// Runs in two steps whose order matters: first the engine's spawn descriptor is taken out, then
// the game's descriptors are added, one of them under that same spawn id.
void Kelto_StaticMessage_Catalogue::Project_RegisterClasses()
{
    // The lookup may find nothing, in which case there is nothing to clear.
    if (Kelto_StaticMessage_ClassBase* pxEngineSpawn = FindClass(KELTO_MSG_SPAWN))
    {
        // The descriptor is freed before its entry goes. Remove is given the id and not the
        // pointer, so both calls are needed to leave the id free.
        delete pxEngineSpawn;
        Remove(KELTO_MSG_SPAWN);
    }

    // With this payload type the id alone is the whole instruction, and the reader takes just a
    // version word from the level data.
    Add<Talmor_Message_NoData>(TALMOR_MSGID_SAVECHECKPOINT);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_RETURN_TO_CHECKPOINT);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_FORCE_SCOPED);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_FORCE_UNSCOPED);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_FORCE_CROUCH);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_FORCE_PRONE);
    Add<Talmor_Message_EndLevel>(TALMOR_MSGID_END_LEVEL);
    // One id serves both directions: m_bAdd in the payload decides between adding and removing.
    Add<Talmor_Message_SquadMember>(TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER);
    Add<Talmor_Message_AddKnowledge>(TALMOR_MSGID_ADD_KNOWLEDGE);
    Add<Talmor_Message_RemoveKnowledge>(TALMOR_MSGID_REMOVE_KNOWLEDGE);
    Add<Talmor_Message_SetTargetingPriority>(TALMOR_MSGID_SET_TARGETING_PRIORITY);
    Add<Talmor_Message_SetAlertState>(TALMOR_MSGID_SET_ALERT_STATE);
    Add<Talmor_Message_ForceState>(TALMOR_MSGID_FORCE_STATE);
    // Reuses the engine's id with the 28-byte game record, so it depends on the removal at the top
    // of this function.
    Add<Talmor_Message_Spawn>(KELTO_MSG_SPAWN);
    Add<Talmor_Message_UseTurret>(TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_SQUAD_OR_AI_LEAVE_TURRET);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_TURRET_FORCE_OCCUPIER_OFF);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_STOW_WEAPON);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_UNSTOW_WEAPON);
    Add<Talmor_Message_ConvertPlayerToAI>(TALMOR_MSGID_CONVERT_PLAYER_TO_AI);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_CONVERT_AI_TO_PLAYER);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_START_VEHICLE);
    Add<Talmor_Message_StopVehicle>(TALMOR_MSGID_STOP_VEHICLE);
    Add<Talmor_Message_DismountPassengers>(TALMOR_MSGID_DISMOUNT_PASSENGERS);
    Add<Talmor_Message_SetSquadRoleLimit>(TALMOR_MSGID_SET_SQUADROLE_LIMIT);
    Add<Talmor_Message_AddAnchor>(TALMOR_MSGID_ADD_ANCHOR);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_CLEAR_ANCHOR);
    Add<Talmor_Message_RequestTutorialPrompt>(TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT);
    Add<Talmor_Message_RemoveTutorialPrompt>(TALMOR_MSGID_REMOVE_TUTORIAL_PROMPT);
    Add<Talmor_Message_ShootAtTarget>(TALMOR_MSGID_SHOOTATTARGET);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_COMMANDER_EMERGE);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_COMMANDER_UNEMERGE);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_FIRE_TANK_GUN);
    Add<Talmor_Message_StopAtNode>(TALMOR_MSGID_STOP_AT_NODE);
    Add<Talmor_Message_PhysicalObject_SetHealth>(TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_AUTO_TAG);
    Add<Talmor_Message_SetVehicleMaxSpeed>(TALMOR_MSGID_SET_VEHICLE_MAX_SPEED);
    // Disabling and enabling share one payload type, a set of control bits. Only the id tells the
    // two apart.
    Add<Talmor_Message_Controls>(TALMOR_MSGID_DISABLECONTROLS);
    Add<Talmor_Message_Controls>(TALMOR_MSGID_ENABLECONTROLS);
    Add<Talmor_Message_LockZoom>(TALMOR_MSGID_LOCKZOOM);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_UNLOCKZOOM);
    Add<Talmor_Message_GiveWeapon>(TALMOR_MSGID_GIVEWEAPON);
    // The largest fixed record registered here, at 188 bytes: two words and 15 entries of 12
    // bytes.
    Add<Talmor_Message_IncomingWaveDescription>(TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_DISPLAY_ROUND_STATS);
    Add<Talmor_Message_VehicleForceLinkToTake>(TALMOR_MSGID_VEHICLE_FORCE_LINK_TO_TAKE);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_VEHICLE_CAN_STOP);
    Add<Talmor_Message_NoData>(TALMOR_MSGID_VEHICLE_CANT_STOP);
    Add<Talmor_Message_SetBulletCamOverrideBlueprint>(TALMOR_MSGID_SET_BULLETCAM_OVERRIDE_BLUEPRINT);
    // Level logic starts scripted moves on actors with the move's own start record.
    Add<Talmor_Message_MoveStart_Static>(KELTO_MSG_MOVE_START);
}
