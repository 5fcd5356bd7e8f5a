/*
 * Provides the behaviour shared by entities: active and frozen state, deletion, blueprint lookup,
 * messages and properties. An entity has its own state and a template state, which combine into an
 * effective state, and the activation hooks run when that result changes. Messages and property
 * writes go through the same setters, so they follow the same rules. Deletion is in steps: mark
 * and queue, shut down, then destroy.
 */
#include "kelto/independent/entity/kelto_entity.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
const u32 PROPERTY_KIND_ARGUMENT = 3;
const u32 ACCESS_READ_ONLY = 1;
const u32 ACCESS_READ_WRITE = 3;
} // namespace

// Both states start active, but nothing has been applied yet. The first SetActive or SetFrozen
// that is let through therefore applies the state in full, even if the value does not change.
Kelto_Entity::Kelto_Entity(u16 usClassification, u32 uGuid)
    : m_uFlags(FLAG_FREEZABLE), m_ucState(KELTO_ENTITY_STATE_ACTIVE), m_ucTemplateState(KELTO_ENTITY_STATE_ACTIVE),
      m_usClassification(usClassification), m_uGuid(uGuid), m_uBlueprintHashID(KELTO_HASH_ID_UNSET),
      m_uBlueprintTypeHashID(KELTO_HASH_ID_UNSET)
{
    KELTO_ASSERT(usClassification != KeltoEntityClass_NotSet, "Kelto_Entity::Kelto_Entity - classification not set");
}

// PreDestructionShutdown must have run before this. The entity also takes itself out of the
// deletion queue, which would otherwise keep a dangling pointer if it was deleted by another
// route.
Kelto_Entity::~Kelto_Entity()
{
    KELTO_ASSERTF(HasBeenShutdown(), "Kelto_Entity::~Kelto_Entity - entity %u has not been shutdown before destruction",
                  m_uGuid);
    Kelto_Entity_System::RemoveFromDeletionQueue(this);
}

void Kelto_Entity::MarkForDestruction()
{
    // A second request is ignored, so the entity is queued once however many destruct messages
    // arrive.
    if (m_uFlags & FLAG_MARKED_FOR_DESTRUCTION)
        return;
    m_uFlags |= FLAG_MARKED_FOR_DESTRUCTION;
    Kelto_Entity_System::QueueForDeletion(this);
}

// Sets the flag that the destructor checks; it must run exactly once per entity.
void Kelto_Entity::PreDestructionShutdown()
{
    KELTO_ASSERTF(!HasBeenShutdown(), "Kelto_Entity::PreDestructionShutdown - entity %u is being shutdown twice", m_uGuid);
    m_uFlags |= FLAG_HAS_BEEN_SHUTDOWN;
}

// Affects later freeze requests only. Clearing it does not unfreeze an entity that is already
// frozen.
void Kelto_Entity::SetFreezable(bool bFreezable)
{
    m_uFlags = bFreezable ? (m_uFlags | FLAG_FREEZABLE) : (m_uFlags & ~u32(FLAG_FREEZABLE));
}

// Active needs both states to be active, while frozen needs just one of them. An entity that is
// active itself under an active but frozen template comes out as active and frozen, which the code
// below treats as not running.
Kelto_Entity_StateFlags Kelto_Entity::GetEffectiveState() const
{
    Kelto_Entity_StateFlags ucState = m_ucState;
    if (!(m_ucTemplateState & KELTO_ENTITY_STATE_ACTIVE))
        ucState &= (Kelto_Entity_StateFlags)~KELTO_ENTITY_STATE_ACTIVE;
    if (m_ucTemplateState & KELTO_ENTITY_STATE_FROZEN)
        ucState |= KELTO_ENTITY_STATE_FROZEN;
    return ucState;
}

// The one path for changes to either state. The reference has to be m_ucState or
// m_ucTemplateState, because the effective state is worked out from those members before and after
// the write.
void Kelto_Entity::ChangeState(Kelto_Entity_StateFlags& rucState, u8 ucBit, bool bSet, bool bMayApplyFirst)
{
    // Freezing an entity that is not freezable is ignored, but unfreezing always goes through.
    if (bSet && ucBit == KELTO_ENTITY_STATE_FROZEN && !IsFreezable())
        return;
    const Kelto_Entity_StateFlags ucBefore = GetEffectiveState();
    rucState = bSet ? (Kelto_Entity_StateFlags)(rucState | ucBit) : (Kelto_Entity_StateFlags)(rucState & ~ucBit);
    const Kelto_Entity_StateFlags ucAfter = GetEffectiveState();
    if (IsStateApplied())
    {
        // A change can be hidden by the other state: freezing an entity whose template is already
        // frozen alters the stored bit but not the result, so no hook runs.
        if (ucBefore != ucAfter)
            OnActiveStateChanged(ucBefore, ucAfter);
    }
    else if (bMayApplyFirst)
    {
        // First application: the state is applied whether or not it changed, and without
        // OnActivated or OnDeactivated, since this is a starting state and not a transition.
        ApplyActiveState(ucAfter);
        SetStateApplied();
    }
}

void Kelto_Entity::SetActive(bool bActive) { ChangeState(m_ucState, KELTO_ENTITY_STATE_ACTIVE, bActive, true); }
void Kelto_Entity::SetFrozen(bool bFrozen) { ChangeState(m_ucState, KELTO_ENTITY_STATE_FROZEN, bFrozen, true); }
// Template changes pass false: before the entity's own state has been applied they are stored and
// take effect with that first application.
void Kelto_Entity::SetTemplateActive(bool bActive)
{
    ChangeState(m_ucTemplateState, KELTO_ENTITY_STATE_ACTIVE, bActive, false);
}
void Kelto_Entity::SetTemplateFrozen(bool bFrozen)
{
    ChangeState(m_ucTemplateState, KELTO_ENTITY_STATE_FROZEN, bFrozen, false);
}

// Stores the state without running any hook and marks it as not applied, so the next SetActive or
// SetFrozen applies it in full.
void Kelto_Entity::SetActiveValue(Kelto_Entity_StateFlags ucState)
{
    m_ucState = ucState;
    m_uFlags &= ~u32(FLAG_STATE_APPLIED);
}

void Kelto_Entity::ApplyActiveState(Kelto_Entity_StateFlags ucState)
{
    // Compares the whole value, not the active bit, so an entity that is active and frozen is
    // deactivated.
    if (ucState == KELTO_ENTITY_STATE_ACTIVE)
        Activate();
    else
        Deactivate();
}

// Acts when the entity starts or stops being exactly active. Going from active and frozen to
// inactive and frozen calls nothing, as it was not running in either.
void Kelto_Entity::OnActiveStateChanged(Kelto_Entity_StateFlags ucOld, Kelto_Entity_StateFlags ucNew)
{
    if (ucOld != KELTO_ENTITY_STATE_ACTIVE && ucNew == KELTO_ENTITY_STATE_ACTIVE)
    {
        // The two branches mirror each other: OnActivated runs after Activate and OnDeactivated
        // before Deactivate, so both hooks see an entity that is running.
        Activate();
        OnActivated();
    }
    else if (ucOld == KELTO_ENTITY_STATE_ACTIVE && ucNew != KELTO_ENTITY_STATE_ACTIVE)
    {
        OnDeactivated();
        Deactivate();
    }
}

// Null is normal when either ID is unset. IDs that are set but match no blueprint are reported and
// also give null, so callers must check.
Kelto_Blueprint* Kelto_Entity::GetBlueprint() const
{
    if (m_uBlueprintHashID == KELTO_HASH_ID_UNSET || m_uBlueprintTypeHashID == KELTO_HASH_ID_UNSET)
        return nullptr;
    Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(m_uBlueprintTypeHashID, m_uBlueprintHashID);
    KELTO_ASSERTF(m_uBlueprintHashID == KELTO_HASH_ID_UNSET || m_uBlueprintTypeHashID == KELTO_HASH_ID_UNSET || pxBlueprint,
                  "Kelto_Entity::GetBlueprint - Entity %d couldn't find blueprint 0x%0X in type 0x%0X", (int)m_uGuid,
                  m_uBlueprintHashID, m_uBlueprintTypeHashID);
    return pxBlueprint;
}

void Kelto_Entity::ApplyOwnBlueprint()
{
    if (Kelto_Blueprint* pxBlueprint = GetBlueprint())
        ApplyBlueprint(pxBlueprint);
}

// Expects a message that is not null; HandleMessage checks that first. Activate and freeze
// messages change the entity's own state, not the template's. An unknown ID is reported and
// returns false.
bool Kelto_Entity::HandleBaseMessage(Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_DESTRUCT:
        MarkForDestruction();
        return true;
    case KELTO_MSG_ACTIVATE:
        SetActive(true);
        return true;
    case KELTO_MSG_DEACTIVATE:
        SetActive(false);
        return true;
    case KELTO_MSG_FREEZE:
        SetFrozen(true);
        return true;
    case KELTO_MSG_UNFREEZE:
        SetFrozen(false);
        return true;
    default:
        break;
    }
    KELTO_ASSERTF(false, "Unhandled message (To: %s From: %s ID:%s)", Kelto_Network::GetGuidName(pxMessage->GetToGuid()),
                  Kelto_Network::GetGuidName(pxMessage->GetFromGuid()), Kelto_Network::GetMsgIDName(pxMessage->GetID()));
    return false;
}

bool Kelto_Entity::HandleMessage(Kelto_Message* pxMessage)
{
    KELTO_ASSERT(pxMessage, "pxMessage");
    if (!pxMessage)
        return false;
    return HandleBaseMessage(pxMessage);
}

// Fills in the addressing and hands the message to the network. False means there was no message;
// true does not confirm delivery.
bool Kelto_Entity::SendMessage(Kelto_Message* pxMessage, u32 uToGuid)
{
    KELTO_ASSERT(m_uGuid != KELTO_GUID_UNREGISTERED, "Unregistered entity!");
    if (!pxMessage)
        return false;
    // An unregistered target means the entity itself.
    if (uToGuid == KELTO_GUID_UNREGISTERED)
        uToGuid = m_uGuid;
    // A classification set when the message was allocated is kept; 0 counts as unset. The sender,
    // by contrast, is always overwritten.
    if (pxMessage->GetEntityClassification() == 0)
        pxMessage->SetEntityClassification(m_usClassification);
    pxMessage->SetToGuid(uToGuid);
    pxMessage->SetFromGuid(m_uGuid);
    Kelto_Network::SendMessage(pxMessage, true, true);
    return true;
}

bool Kelto_Entity::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    switch (uPropertyID)
    {
    case PROPERTY_GUID:
        rxOut = Kelto_Any_Type(Kelto_Any_Guid(m_uGuid));
        return true;
    case PROPERTY_CLASSIFICATION:
        rxOut = Kelto_Any_Type((s32)m_usClassification);
        return true;
    case PROPERTY_BLUEPRINT:
    {
        Kelto_Any_Blueprint xBlueprint;
        xBlueprint.m_uTypeHashID = m_uBlueprintTypeHashID;
        xBlueprint.m_uBlueprintHashID = m_uBlueprintHashID;
        rxOut = Kelto_Any_Type(xBlueprint);
        return true;
    }
    case PROPERTY_BLUEPRINT_PARAMETER_VALUE:
    {
        Kelto_Any_BlueprintParam xParam;
        // This property needs an argument that names the parameter; without one there is nothing
        // to look up.
        if (!xArgument.GetValue(xParam) || !xParam.IsSet())
            return false;
        Kelto_Value xValue;
        bool bFound = false;
        // The entity's own blueprint comes first when it is of the type asked for, so its value
        // wins over that of the blueprint named in the argument. The named one is the fallback,
        // used when the type differs or the parameter is not found.
        if (xParam.m_uTypeHashID == m_uBlueprintTypeHashID)
            if (Kelto_Blueprint* pxOwn = GetBlueprint())
                bFound = pxOwn->GetParameterValue(xParam.m_uParamHashID, xValue);
        if (!bFound)
            if (Kelto_Blueprint* pxNamed =
                    Kelto_Blueprint_System::GetBlueprint(xParam.m_uTypeHashID, xParam.m_uBlueprintHashID))
                bFound = pxNamed->GetParameterValue(xParam.m_uParamHashID, xValue);
        // False also when the value was found but cannot be converted.
        return bFound && xValue.ConvertToAnyType(rxOut);
    }
    case PROPERTY_IS_ACTIVE:
        rxOut = Kelto_Any_Type(IsActive());
        return true;
    case PROPERTY_IS_FROZEN:
        rxOut = Kelto_Any_Type(IsFrozen());
        return true;
    default:
        return false;
    }
}

// Accepts the properties that EnumerateProperties lists as read-write. The GUID, classification
// and blueprint parameter fall through to false.
bool Kelto_Entity::SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue)
{
    switch (uPropertyID)
    {
    case PROPERTY_BLUEPRINT:
    {
        Kelto_Any_Blueprint xBlueprint;
        if (!xValue.GetValue(xBlueprint))
            return false;
        // Stores the IDs only. The new blueprint's values are not applied until ApplyOwnBlueprint
        // is called.
        m_uBlueprintTypeHashID = xBlueprint.m_uTypeHashID;
        m_uBlueprintHashID = xBlueprint.m_uBlueprintHashID;
        return true;
    }
    case PROPERTY_IS_ACTIVE:
    case PROPERTY_IS_FROZEN:
    {
        bool b = false;
        // A value of the wrong type is refused before any state changes.
        if (!xValue.GetValue(b))
            return false;
        if (uPropertyID == PROPERTY_IS_ACTIVE)
            SetActive(b);
        else
            SetFrozen(b);
        return true;
    }
    default:
        return false;
    }
}

// Lists the properties with their current values. Keep the IDs and access in step with GetProperty
// and SetProperty when adding one.
void Kelto_Entity::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_Any_Blueprint xBlueprint;
    xBlueprint.m_uTypeHashID = m_uBlueprintTypeHashID;
    xBlueprint.m_uBlueprintHashID = m_uBlueprintHashID;
    rxSink.AddProperty(PROPERTY_GUID, Kelto_Any_Type(Kelto_Any_Guid(m_uGuid)), PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY,
                       "Guid", "The unique ID for this object.");
    rxSink.AddProperty(PROPERTY_CLASSIFICATION, Kelto_Any_Type((s32)m_usClassification), PROPERTY_KIND_ARGUMENT,
                       ACCESS_READ_ONLY, "Classification", "The type of this object.");
    rxSink.AddProperty(PROPERTY_BLUEPRINT, Kelto_Any_Type(xBlueprint), PROPERTY_KIND_ARGUMENT, ACCESS_READ_WRITE,
                       "Blueprint", "The blueprint this object has been set to use.");
    // Listed with an empty parameter, because its value depends on an argument that is not
    // available here.
    rxSink.AddProperty(PROPERTY_BLUEPRINT_PARAMETER_VALUE, Kelto_Any_Type(Kelto_Any_BlueprintParam()),
                       PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY, "Blueprint Parameter Value",
                       "The value of a blueprint parameter for this entity.");
    rxSink.AddProperty(PROPERTY_IS_ACTIVE, Kelto_Any_Type(IsActive()), PROPERTY_KIND_ARGUMENT, ACCESS_READ_WRITE,
                       "Is Active", "Whether this object is active or not.");
    rxSink.AddProperty(PROPERTY_IS_FROZEN, Kelto_Any_Type(IsFrozen()), PROPERTY_KIND_ARGUMENT, ACCESS_READ_WRITE,
                       "Is Frozen", "Whether this object is frozen or not.");
}

void Kelto_Entity::DoRenderDebugInfo()
{
    {
        // The inner scope ends the client iterator before the walk over the server list begins.
        Kelto_Classified_List_It<Kelto_Entity_Client> xIt(Kelto_Entity_Client::GetEntityList(), true);
        for (; !xIt.Done(); xIt.Next())
            xIt.GetCurrent()->RenderDebugInfo();
    }
    Kelto_Classified_List_It<Kelto_Entity_Server> xIt(Kelto_Entity_Server::GetEntityList(), true);
    for (; !xIt.Done(); xIt.Next())
        xIt.GetCurrent()->RenderDebugInfo();
}
