/*
 * Decides on the server whether a player's request may fire the trigger, and passes the result on
 * to the clients. HandleMessage puts a request through a chain of checks: message budget, active
 * state, ownership of the named actor, and the actor's place in the world. One that passes sets
 * m_uTriggeringEntity and calls OnTrigger, which raises FLAG_TRIGGERED and sends to the client
 * copies. The operator can be read as a property until OnUntrigger clears it. The facing and
 * prompt settings are not judged here; they are loaded, saved and handed to the clients.
 */
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_interactiontrigger.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"

namespace
{
const u32 PROPERTY_TRIGGERING_OBJECT = 0xD136BC23;
Kelto_ReportLimiter s_xRefusedActor;
Kelto_ReportLimiter s_xRefusedFarAway;
} // namespace

Kelto_HashedList<Talmor_ServerEntity_InteractionTrigger>& Talmor_ServerEntity_InteractionTrigger::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_InteractionTrigger> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_InteractionTrigger* Talmor_ServerEntity_InteractionTrigger::FindByGUID(u32 uGuid)
{
    return uGuid == KELTO_GUID_UNREGISTERED ? nullptr : GetList().FindEntity(uGuid);
}

Kelto_Entity_Server* Talmor_ServerEntity_InteractionTrigger::Create(u32 uGuid)
{
    Talmor_ServerEntity_InteractionTrigger* pxTrigger =
        KELTO_NEW Talmor_ServerEntity_InteractionTrigger(TALMOR_ENTITYCLASS_INTERACTION_TRIGGER, uGuid);
    if (pxTrigger)
        pxTrigger->SetFlags(pxTrigger->GetFlags() | FLAG_CLIENT_SIDE);
    return pxTrigger;
}

Talmor_ServerEntity_InteractionTrigger::Talmor_ServerEntity_InteractionTrigger(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_VolumeTrigger(usClassification, uGuid), m_bRequireFacing(false), m_fFacingAngle(0.0f),
      m_xFacingDirection(0.0f, 0.0f, 0.0f), m_uPromptTextPage(0), m_uPromptTextID(0),
      m_uTriggeringEntity(KELTO_GUID_UNREGISTERED)
{
    // Runs for subclasses as well, so this list holds every trigger built on this class.
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_InteractionTrigger::~Talmor_ServerEntity_InteractionTrigger() { GetList().RemoveFromList(this); }

// ---------------------------------------------------------------------------
// Requests from the players' machines

bool Talmor_ServerEntity_InteractionTrigger::ReadNamedGuid(const Kelto_Message& rxMessage, u32& ruGuid)
{
    // The size is checked before the read, so a message without a payload returns false and leaves
    // the caller's value alone. The client's search trigger reads its searcher with the same
    // method.
    return rxMessage.GetDataSize() >= 4 && rxMessage.ReadU32(0, ruGuid);
}

bool Talmor_ServerEntity_InteractionTrigger::AcceptsNamedActor(const Kelto_Message& rxMessage, u32 uActorGuid)
{
    // A message that did not come in from another machine has no sender to check against and is
    // accepted.
    if (!rxMessage.IsReceived())
        return true;
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    // The actor must exist, be controlled by a player and belong to the sending machine. Existence
    // is tested first because the next test uses the pointer.
    if (pxActor && pxActor->IsPlayerControlled() && Talmor_ClientMessages::IsOwnPlayerOrActorGuid(rxMessage, uActorGuid))
        return true;
    KELTO_LIMITED_NOTEF(s_xRefusedActor, "Trigger %u: machine %d named actor %u, which is not its own player's actor",
                        rxMessage.GetToGuid(), (int)rxMessage.GetSourceMachine(), uActorGuid);
    return false;
}

bool Talmor_ServerEntity_InteractionTrigger::IsWithinReach(u32 uActorGuid)
{
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    // Checked again here because IsOperatedFromSender relies on this method for named operators
    // without looking at the actor itself.
    if (!pxActor || !pxActor->IsPlayerControlled())
        return false;
    // The operator's machine saw its own actor inside; the server's copy follows it by the way
    // of its reports, so it gets the room every claim about a moving body gets.
    f32 fRoom = Talmor_HitClaimBounds::HitPointRoom(uActorGuid);
    // A sphere takes the place of a point to allow for the lag. With a room of 0.5, an actor the
    // server holds 0.3 outside the volume still counts as there, while one 0.8 outside does not.
    return GetVolumeGroup().IntersectsSphere(pxActor->GetPosition(), fRoom);
}

bool Talmor_ServerEntity_InteractionTrigger::IsOperatedFromSender(const Kelto_Message& rxMessage, u32 uOperator)
{
    if (!rxMessage.IsReceived())
        return true;
    // A named operator is judged by distance alone. Its ownership has to be settled beforehand by
    // AcceptsNamedActor, which HandleMessage calls first.
    if (uOperator != KELTO_GUID_UNREGISTERED)
        return IsWithinReach(uOperator);
    // A request naming no operator stands for whichever of the machine's own actors is there.
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> xIt(&Talmor_ServerEntity_Actor::GetList(), true);
         !xIt.IsFinished(); xIt.Next())
    {
        const Talmor_ServerEntity_Actor* pxActor = xIt.GetCurrent();
        // Ownership is tested before reach, so another player standing in the volume cannot make
        // the request good.
        if (pxActor && pxActor->IsPlayerControlled() &&
            Talmor_ClientMessages::IsOwnPlayerOrActorGuid(rxMessage, pxActor->GetGuid()) &&
            IsWithinReach(pxActor->GetGuid()))
            return true;
    }
    return false;
}

bool Talmor_ServerEntity_InteractionTrigger::TakesMessageFromClient(const Kelto_Message& rxMessage)
{
    // Clients may send these two messages and no others to this class; a subclass with messages of
    // its own has to extend the list.
    switch (rxMessage.GetID())
    {
    case KELTO_MSG_TRIGGER:
    case KELTO_MSG_UNTRIGGER: return true;
    default: return false;
    }
}

bool Talmor_ServerEntity_InteractionTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    // A client's trigger or untrigger reaches level logic and every machine: within its budget.
    if (pxMessage && pxMessage->IsReceived() && !Talmor_ClientMessages::AllowRelay(*pxMessage))
        return true;
    // An untrigger or any other message goes to the base class, but a received one has passed the
    // budget first. The null test matters on this path too, since the budget check lets a null
    // pointer through.
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_TRIGGER || IsDestroyed())
        return Kelto_ServerEntity_VolumeTrigger::HandleMessage(pxMessage);
    // True means the message is dealt with: requests to an inactive trigger, like the refused ones
    // below, are dropped and not passed to the base class.
    if (!IsActive())
        return true;
    // Starts as unregistered so that a request without a payload can be told from one that names
    // an operator.
    u32 uOperator = KELTO_GUID_UNREGISTERED;
    if (ReadNamedGuid(*pxMessage, uOperator))
    {
        // The operator feeds level logic: a machine may only name its own player's actor.
        if (!AcceptsNamedActor(*pxMessage, uOperator))
            return true;
    }
    // Only a player whose body the server holds at the trigger operates it.
    if (!IsOperatedFromSender(*pxMessage, uOperator))
    {
        KELTO_LIMITED_NOTEF(s_xRefusedFarAway, "Trigger %u: machine %d operated it with no actor of its own there",
                            GetGuid(), (int)pxMessage->GetSourceMachine());
        return true;
    }
    // Stored before OnTrigger, so that anything it sets off can already ask who the operator is. A
    // request without a name leaves the stored value as it was.
    if (uOperator != KELTO_GUID_UNREGISTERED)
        m_uTriggeringEntity = uOperator;
    OnTrigger();
    return true;
}

// ---------------------------------------------------------------------------
// Triggering

void Talmor_ServerEntity_InteractionTrigger::SendToClientEntities(u16 usMessageID, const u32* puGuid)
{
    // Space for a GUID is reserved only if one is given. The trigger and untrigger calls below
    // give none, so the clients are not told the operator by these messages.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usMessageID, puGuid ? 4 : 0, 0);
    if (!pxMessage)
        return;
    if (puGuid)
        pxMessage->WriteU32(0, *puGuid);
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Talmor_ServerEntity_InteractionTrigger::OnTrigger()
{
    // A request that arrives while the trigger is already on ends here, so the base class runs and
    // the clients are told once per activation.
    if (IsTriggered())
        return;
    Kelto_ServerEntity_Trigger::OnTrigger();
    SetFlags(GetFlags() | FLAG_TRIGGERED);
    SendToClientEntities(KELTO_MSG_TRIGGER);
}

void Talmor_ServerEntity_InteractionTrigger::OnUntrigger()
{
    if (!IsTriggered())
        return;
    // The base call comes before the operator is cleared, so the GUID can still be read while it
    // runs.
    Kelto_ServerEntity_VolumeTrigger::OnUntrigger();
    SetFlags(GetFlags() & ~u32(FLAG_TRIGGERED));
    m_uTriggeringEntity = KELTO_GUID_UNREGISTERED;
    SendToClientEntities(KELTO_MSG_UNTRIGGER);
}

bool Talmor_ServerEntity_InteractionTrigger::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                         const Kelto_Any_Type& xArgument)
{
    // This one property is answered here; other IDs go on to the base class. With nobody operating
    // the trigger, the object returned carries the unregistered GUID.
    if (uPropertyID == PROPERTY_TRIGGERING_OBJECT)
    {
        rxOut = Kelto_Any_Type(Kelto_Any_Object(GetTriggeringEntity(), KeltoEntityClass_PhysicalObject));
        return true;
    }
    return Kelto_ServerEntity_VolumeTrigger::GetProperty(uPropertyID, rxOut, xArgument);
}

// ---------------------------------------------------------------------------
// Chunks and creation data

void Talmor_ServerEntity_InteractionTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // A newer chunk is reported and read with the newest layout known here, which also keeps the
    // version tests below within known values.
    if (uVersion > uTALMOR_INTERACTION_TRIGGER_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "%s", "Unexpected version for Talmor interaction trigger");
        uVersion = uTALMOR_INTERACTION_TRIGGER_CHUNK_VERSION;
    }
    Kelto_ServerEntity_VolumeTrigger::ReadFromChunkStream(xStream);
    xStream >> m_bRequireFacing >> m_fFacingAngle;
    xStream >> m_xFacingDirection.x >> m_xFacingDirection.y >> m_xFacingDirection.z;
    // Version 0 has no prompt text, so page and ID keep their values, 0 from construction, which
    // the client takes as having no prompt.
    if (uVersion >= 1)
        xStream >> m_uPromptTextPage >> m_uPromptTextID;
    // Version 1 alone carries this extra word. It has to be read even when its value changes
    // nothing, or the next reader of the stream would start four bytes too early. A value above
    // uLAST_OLD_PROMPT discards the text that was just read.
    if (uVersion == 1)
    {
        u32 uOldPrompt = 0;
        xStream >> uOldPrompt;
        if (uOldPrompt > uLAST_OLD_PROMPT)
        {
            m_uPromptTextPage = 0;
            m_uPromptTextID = 0;
        }
    }
}

void Talmor_ServerEntity_InteractionTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Chunks are written in the current layout whatever version was loaded, so a version 1 chunk
    // loses its extra word on saving, while its effect on the text is kept.
    xStream << uTALMOR_INTERACTION_TRIGGER_CHUNK_VERSION;
    Kelto_ServerEntity_VolumeTrigger::WriteToChunkStream(xStream);
    xStream << m_bRequireFacing << m_fFacingAngle;
    xStream << m_xFacingDirection.x << m_xFacingDirection.y << m_xFacingDirection.z;
    xStream << m_uPromptTextPage << m_uPromptTextID;
}

void Talmor_ServerEntity_InteractionTrigger::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_VolumeTrigger::WriteClientCreateData(xStream);
    // The client reads these fields in the same order and without a version. The angle is sent as
    // stored; the client takes it as degrees and does the conversion itself.
    xStream << m_bRequireFacing << m_fFacingAngle;
    xStream << m_xFacingDirection.x << m_xFacingDirection.y << m_xFacingDirection.z;
    xStream << m_uPromptTextPage << m_uPromptTextID;
}
