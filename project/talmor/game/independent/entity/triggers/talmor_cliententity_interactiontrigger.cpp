/*
 * Carries one interaction from the offer of a prompt to the report to the server. CanInteract
 * tests position, state and facing and puts up the prompt; a request then sets
 * m_bInteractionRequested, which ShouldTrigger reports until OnTrigger spends it. A prone player
 * makes this a two-pass affair: the first OnTrigger starts the change of stance and leaves the
 * request standing, and a later one, after the actor's wait flag has dropped, sends the message.
 * FLAG_TRIGGERED in the entity's flag word marks the finished state, and OnUntrigger takes it off
 * again.
 */
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_interactiontrigger.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_interactiontrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_localplayer.h"

namespace
{
const f32 fDEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;
const u32 uPROMPT_KIND = 0;
} // namespace

Kelto_HashedList<Talmor_ClientEntity_InteractionTrigger>& Talmor_ClientEntity_InteractionTrigger::GetList()
{
    static Kelto_HashedList<Talmor_ClientEntity_InteractionTrigger> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ClientEntity_InteractionTrigger* Talmor_ClientEntity_InteractionTrigger::FindByGUID(u32 uGuid)
{
    return uGuid == KELTO_GUID_UNREGISTERED ? nullptr : GetList().FindEntity(uGuid);
}

Kelto_Entity_Client* Talmor_ClientEntity_InteractionTrigger::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    // Anything but a create message is refused with nullptr, so the caller has to cope with
    // getting no entity. The sender's GUID becomes the trigger's own, and the new trigger then
    // handles the same message itself.
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_ASSERT(false, "can only create from create message");
        return nullptr;
    }
    Talmor_ClientEntity_InteractionTrigger* pxTrigger =
        KELTO_NEW Talmor_ClientEntity_InteractionTrigger(TALMOR_ENTITYCLASS_INTERACTION_TRIGGER, pxMessage->GetFromGuid());
    if (pxTrigger)
        pxTrigger->HandleMessage(pxMessage);
    return pxTrigger;
}

Talmor_ClientEntity_InteractionTrigger::Talmor_ClientEntity_InteractionTrigger(u16 usClassification, u32 uGuid)
    : Kelto_Entity(usClassification, uGuid), Kelto_ClientEntity_VolumeTrigger(usClassification, uGuid, true),
      m_bInteractionRequested(false), m_bWaitingForActor(false), m_bRequireFacing(false), m_fFacingAngle(0.0f),
      m_xFacingDirection(0.0f, 0.0f, 0.0f), m_uPromptTextPage(0), m_uPromptTextID(0)
{
    // Subclasses run this constructor too, so a search trigger is found in this list as well as in
    // its own.
    GetList().AddToList(this, true);
}

Talmor_ClientEntity_InteractionTrigger::~Talmor_ClientEntity_InteractionTrigger() { GetList().RemoveFromList(this); }

bool Talmor_ClientEntity_InteractionTrigger::ReadCreateData(Kelto_Chunk_Stream& xStream)
{
    // The order of reads mirrors WriteClientCreateData of the server's interaction trigger: base
    // data, facing flag, angle, direction, text page, text ID. The data carries no version, so a
    // field added on one side has to be added at the same place on the other.
    if (!Kelto_ClientEntity_VolumeTrigger::ReadCreateData(xStream))
        return false;
    f32 fDegrees = 0.0f;
    xStream >> m_bRequireFacing >> fDegrees;
    xStream >> m_xFacingDirection.x >> m_xFacingDirection.y >> m_xFacingDirection.z;
    xStream >> m_uPromptTextPage >> m_uPromptTextID;
    // The stream holds degrees while std::cos takes radians, so the angle is converted once here:
    // 60 degrees is kept as about 1.047.
    m_fFacingAngle = fDegrees * fDEGREES_TO_RADIANS;
    return true;
}

bool Talmor_ClientEntity_InteractionTrigger::IsConditionMet()
{
    // xPosition is tested only after GetActorPosition has reported success; the order of the three
    // conditions keeps an unset position out of ContainsPoint.
    Kelto_Vector_3 xPosition;
    const Talmor_Trigger_LocalPlayer& rxPlayer = Talmor_Trigger_LocalPlayer::Get();
    return rxPlayer.GetActorGuid() != KELTO_GUID_UNREGISTERED && rxPlayer.GetActorPosition(xPosition) &&
           ContainsPoint(xPosition);
}

bool Talmor_ClientEntity_InteractionTrigger::FacingHolds() const
{
    if (!m_bRequireFacing)
        return true;
    const Talmor_Trigger_LocalPlayer& rxPlayer = Talmor_Trigger_LocalPlayer::Get();
    Kelto_Vector_3 xAim;
    // With facing required, a missing actor or aim counts as not facing. Without the requirement
    // the method has already returned true, whether there is an actor or not.
    if (rxPlayer.GetActorGuid() == KELTO_GUID_UNREGISTERED || !rxPlayer.GetActorAimDirection(xAim))
        return false;
    // Judged on the horizontal plane: looking up or down does not turn the player away.
    xAim.y = 0.0f;
    const f32 fLength = std::sqrt(xAim.x * xAim.x + xAim.z * xAim.z);
    // Looking straight up or down leaves no horizontal length, and this return avoids a division
    // by zero. Written as a negated comparison, it also turns away a NaN.
    if (!(fLength > 0.0f))
        return false;
    // Only the aim is divided by its length. The stored direction is used as it came, so it should
    // be a horizontal unit vector: one of length 0.8 caps the result at 0.8 and narrows the
    // accepted cone.
    const f32 fDot = (xAim.x * m_xFacingDirection.x + xAim.z * m_xFacingDirection.z) / fLength;
    // The angle is measured to either side of the direction. At 60 degrees the limit is 0.5: an
    // aim 45 degrees off gives about 0.71 and passes, one 75 degrees off gives about 0.26 and
    // fails.
    return fDot > std::cos(m_fFacingAngle);
}

void Talmor_ClientEntity_InteractionTrigger::ShowPrompt(u32 uControl) const
{
    Talmor_Trigger_LocalPlayer& rxPlayer = Talmor_Trigger_LocalPlayer::Get();
    if (HasPromptText() && rxPlayer.IsPromptEnabled(uControl))
        rxPlayer.AddPrompt(Talmor_Trigger_LocalPlayer::uPROMPT_INTERACT, uPROMPT_KIND, m_uPromptTextPage,
                           m_uPromptTextID, KELTO_GUID_UNREGISTERED);
}

bool Talmor_ClientEntity_InteractionTrigger::CanInteract()
{
    if (!IsConditionMet() && !(GetFlags() & FLAG_INVERTED))
        return false;
    if (IsTriggered())
        return false;
    if (!FacingHolds())
        return false;
    // The prompt comes last because it is a visible side effect: a trigger refused by one of the
    // tests above must not offer itself.
    ShowPrompt(Talmor_Trigger_LocalPlayer::uCONTROL_INTERACT);
    return true;
}

bool Talmor_ClientEntity_InteractionTrigger::ShouldTrigger()
{
    // During the change of stance the actor's wait flag decides, not the request, which is still
    // set and would fire at once. If the actor has gone meanwhile, the plain request counts again.
    if (m_bWaitingForActor && Talmor_Trigger_LocalPlayer::Get().GetActorGuid() != KELTO_GUID_UNREGISTERED)
        return !Talmor_Trigger_LocalPlayer::Get().GetActorInteractionWait();
    return m_bInteractionRequested;
}

bool Talmor_ClientEntity_InteractionTrigger::ShouldUntrigger()
{
    // A normal trigger lets go when the player is outside, an inverted one when the player is
    // inside.
    const bool bInverted = (GetFlags() & FLAG_INVERTED) != 0;
    return IsTriggered() && IsConditionMet() == bInverted;
}

void Talmor_ClientEntity_InteractionTrigger::SendToServer(u16 usMessageID, const u32* puGuid)
{
    // The payload is four bytes for a GUID or nothing at all; the server tells the two apart by
    // the data size.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usMessageID, puGuid ? 4 : 0, 0);
    if (!pxMessage)
        return;
    if (puGuid)
        pxMessage->WriteU32(0, *puGuid);
    pxMessage->SetToGuid(GetGuid());
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Talmor_ClientEntity_InteractionTrigger::OnTrigger()
{
    Talmor_Trigger_LocalPlayer& rxPlayer = Talmor_Trigger_LocalPlayer::Get();
    if (rxPlayer.GetPlayerGuid() == KELTO_GUID_UNREGISTERED)
    {
        // A dedicated server has no player of its own to operate the trigger with: nothing is wrong.
        if (!Kelto_Network::IsDedicatedServer())
            KELTO_ASSERTF(false, "The interaction trigger '%u' has triggered but the local player instance cannot be "
                                  "found.",
                                  GetGuid());
    }
    else if (!IsTriggered())
    {
        SetFlags(GetFlags() | FLAG_TRIGGERED);
        m_bWaitingForActor = false;
        // Remembered now because the request flag is cleared before the test that decides whether
        // to send.
        const bool bOperatedHere = m_bInteractionRequested;
        if (bOperatedHere && rxPlayer.GetActorGuid() != KELTO_GUID_UNREGISTERED && rxPlayer.IsActorProne())
        {
            rxPlayer.ChangeActorStanceToCrouching();
            rxPlayer.SetActorInteractionWait(true);
            m_bWaitingForActor = true;
        }
        // Taking the flag off again lets ShouldTrigger and OnTrigger run a second time once the
        // actor is up. The request stays set, so that the second pass still counts as operated
        // here.
        if (m_bWaitingForActor)
            SetFlags(GetFlags() & ~u32(FLAG_TRIGGERED));
        else
        {
            m_bInteractionRequested = false;
            // Only the machine whose player operated the trigger names an operator: a machine that merely
            // hears the server's trigger must not overwrite the operator with its own actor.
            if (bOperatedHere)
            {
                const u32 uActor = rxPlayer.GetActorGuid();
                SendToServer(KELTO_MSG_TRIGGER, &uActor);
            }
        }
    }
    rxPlayer.RemovePrompt(Talmor_Trigger_LocalPlayer::uPROMPT_INTERACT, GetGuid());
}

void Talmor_ClientEntity_InteractionTrigger::OnUntrigger()
{
    // Without this guard a trigger that had not fired would send the server an untrigger.
    if (!IsTriggered())
        return;
    SetFlags(GetFlags() & ~u32(FLAG_TRIGGERED));
    SendToServer(KELTO_MSG_UNTRIGGER, nullptr);
}
