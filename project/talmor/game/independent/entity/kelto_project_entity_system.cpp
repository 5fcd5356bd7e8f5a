// The game's answers to the entity system's questions.

#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

bool Kelto_Entity_System::Project_AcceptClientMessage(const Kelto_Message*) { return true; }

bool Kelto_Entity_System::Project_IsMessageIgnorableWithoutClientEntity(const Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_ACTIVATE:
    case KELTO_MSG_DEACTIVATE:
    case KELTO_MSG_CHANGE_ANIMATION:
    case KELTO_MSG_TEXTUREANIMATION:
    case KELTO_MSG_COLLISIONSON:
    case KELTO_MSG_COLLISIONSOFF:
    case KELTO_MSG_LINK_TO_PARENT:
    case KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS:
    case KELTO_MSG_UNLINK_FROM_PARENT:
    case KELTO_MSGID_TELEPORT:
    case KELTO_MSG_MOVE_START:
    case KELTO_MSG_MOVE_ABORT:
    case KELTO_MSG_PLAYSOUNDEVENT:
    case TALMOR_MSGID_LAUNCH_PROJECTILE:
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM:
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY_COMPRESSED:
        return true;
    case KELTO_MSG_TRIGGER_REWARD_EVENT:
        // A player's reward is relayed to the machines holding a copy of its player info; a
        // machine whose copy is not made yet (a player joining a running match is first
        // written to it with its next update) has no player here to reward.
        return true;
    case KELTO_MSG_PLAY_DIALOGUE_EVENT:
        // Dialogue for a client actor is played by the actor itself.
        return Talmor_ClientEntity_Actor::FindByGUID(pxMessage->GetToGuid()) == nullptr;
    default:
        return false;
    }
}

bool Kelto_Entity_System::Project_RegisterUpdateMessage(u16 usMessageID, u16 usClassification)
{
    // The generic projectile has no server class record: its update description is registered here.
    if (usMessageID == KELTO_MSG_CLIENTUPDATE && usClassification == TALMOR_ENTITYCLASS_GENERICPROJECTILE)
        return Talmor_GenericProjectileClientUpdate::RegisterNetMsg(usMessageID, usClassification);
    return false;
}

// Every entity's replicated state is sent in full once a second.
f32 Kelto_Entity_System::Project_GetUpdateHeartbeatInterval(u16, u16) { return 1.0f; }
