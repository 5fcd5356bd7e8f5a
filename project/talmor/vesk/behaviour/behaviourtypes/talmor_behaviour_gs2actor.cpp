/*
 * Lets a game message cut a game-scene behaviour short. HandleMessage picks out one message ID and
 * passes the rest to the base class, while ExitOnDamage looks up the template now playing and
 * either finishes the behaviour or marks the owner for a damage reaction.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_gs2actor.h"

#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"

TALMOR_BT_REGISTER_BEHAVIOUR(TALMOR_BT_TYPE_GS2_ACTOR, TALMOR_BT_BRAIN_ACTOR, Vesk_Project_Brain, Talmor_Behaviour_GS2Actor)

Talmor_Behaviour_GS2Actor::Talmor_Behaviour_GS2Actor(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_GS2Actor(TALMOR_BT_TYPE_GS2_ACTOR, pxBrain), m_pxProjectBrain(pxBrain)
{
}

bool Talmor_Behaviour_GS2Actor::HandleMessage(const Kelto_Message* pxMessage)
{
    // Null is tested before GetID is called, and a null message goes to the base class like any
    // foreign one.
    if (!pxMessage || pxMessage->GetID() != TALMOR_MSGID_EXIT_GS2_ON_DAMAGE)
        return Vesk_Behaviour_GS2Actor::HandleMessage(pxMessage);
    ExitOnDamage();
    return true;
}

void Talmor_Behaviour_GS2Actor::ExitOnDamage()
{
    const Vesk_Gamescene_AnimTemplate* pxTemplate =
        Vesk_Gamescene_AnimTemplate_System::GetTemplate(m_pxProjectBrain->GetAnimSequence().m_uAnimTemplateSequenceID);
    // Without a template the state stays as it is, yet HandleMessage still reports the message as
    // handled.
    if (!pxTemplate)
        return;
    if (pxTemplate->GetExitEntry() || pxTemplate->GetNumEntries() == 0)
    {
        SetState(FINISHED, uNO_GUID);
        return;
    }
    // A template without a way out plays on; the damage it cannot be left for is shown instead.
    if (Talmor_ServerEntity_Actor* pxOwner = m_pxProjectBrain->GetServerActor())
        pxOwner->ForceNextDamageReaction();
}
