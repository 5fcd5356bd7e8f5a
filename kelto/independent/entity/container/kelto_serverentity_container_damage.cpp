// The server container entity's damage, health and forces.

#include <cmath>
#include <vector>

#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"

namespace
{
// Applies damage and forces to a container entity and carries the results through its health, its
// state, its clients and its events. A force message is turned into a centre and parameters, then
// the nearest part of each live collection in range is damaged before the physics bodies are
// pushed. Hits go through ApplyDamage, which finds the health by way of the part's owning
// collection and may hand a share to a child, so calling itself again. The cached answer of
// HasLiveHealth lives in m_uFlags and stays until CONTAINER_FLAG_LIVE_HEALTH_VALID is cleared, so
// code that kills, revives or switches parts has to clear that flag.
const u32 uLINEAR_FORCE_BYTES = 28;
// Starting value for a search over squared distances, so it has to stay above any squared distance
// a container can really produce.
const f32 fNO_DISTANCE = 1e30f;

// An input counts as off when it is zero or holds the off state's hash. With no inputs at all the
// answer is true, so ApplyRadialForce then leaves the entity alone.
bool AllInputsOff(const Kelto_Container_InputState& xInputs)
{
    for (u32 u = 0; u < xInputs.GetCount(); ++u)
        if (xInputs.GetInput(u) != 0 && xInputs.GetInput(u) != Kelto_ContainerState::uOFF_STATE_HASH)
            return false;
    return true;
}

// Only collects pointers during the walk; callers change the instances afterwards, when the tree
// is no longer being traversed.
class HealthVisitor : public Kelto_ContainerInstanceVisitor
{
public:
    explicit HealthVisitor(bool bCollections) : m_bCollections(bCollections) {}
    void GetFilter(Kelto_ContainerTraversalMask& rxFilter) const override
    {
        // Reset first, so that no setting left in the caller's mask narrows or widens the walk.
        rxFilter = Kelto_ContainerTraversalMask();
        rxFilter.m_uKinds = Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Health) |
                            (m_bCollections ? Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Collection) : 0u);
        rxFilter.m_bKindsValid = true;
    }
    void Visit(Kelto_ServerContainerInstance& rxInstance) override
    {
        // The classification is what makes the unchecked casts below valid.
        if (rxInstance.GetClassification() == KeltoContainerClass_Health)
            m_apxHealth.push_back(static_cast<Kelto_ServerContainerInstance_Health*>(&rxInstance));
        else if (m_bCollections && rxInstance.GetClassification() == KeltoContainerClass_Collection)
            m_apxCollections.push_back(static_cast<Kelto_ServerContainerInstance_Collection*>(&rxInstance));
    }
    std::vector<Kelto_ServerContainerInstance_Health*> m_apxHealth;
    std::vector<Kelto_ServerContainerInstance_Collection*> m_apxCollections;

private:
    bool m_bCollections;
};
} // namespace

// Returns true only when the health value really changed. The order matters: the health is
// altered, the collection changes state, clients are told, a share may go to a child, and the
// threshold events come last.
bool Kelto_ServerEntity_Container::ApplyDamage(Kelto_ContainerDamageResult& rxResult, const Kelto_ContainerDamage& xDamage,
                                               u32 uUniqueID, bool bTellClients, Kelto_ContainerInstanceVisitor* pxPre,
                                               Kelto_ContainerInstanceVisitor* pxChange, Kelto_ContainerInstanceVisitor* pxPost)
{
    // Cleared before the checks, so an early return leaves no numbers from a former call in the
    // caller's result.
    rxResult = Kelto_ContainerDamageResult();
    if (xDamage.m_fAmount == 0.0f)
        return false;
    if (!m_pxServerInstance)
    {
        KELTO_ASSERTF(false, "No server instance for container entity %u. Can't apply damage.", GetGuid());
        return false;
    }
    if (uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
    {
        KELTO_ASSERT(false, "Invalid unique ID.");
        return false;
    }
    // The ID may name any part; the health that suffers is the one of the collection owning that
    // part.
    Kelto_ServerContainerInstance_Collection* pxCollection =
        Kelto_ServerContainerInstance::FindOwningCollection(m_pxServerInstance, uUniqueID);
    if (!pxCollection)
    {
        KELTO_ASSERTF(false, "Couldn't find relevant collection (id = 0x%02x) for entity %u. Can't apply damage.", uUniqueID,
                      GetGuid());
        return false;
    }
    Kelto_ServerContainerInstance_Health* pxHealth = pxCollection->GetHealthInstance(true);
    if (!pxHealth)
        return false;
    // A part that has no mesh passes this test. One whose mesh is off or refuses damage stops the
    // hit before anything has been changed.
    if (Kelto_ServerContainerInstance_Mesh* pxMesh = Kelto_ServerContainerInstance::FindMesh(m_pxServerInstance, uUniqueID))
        if (pxMesh->IsOff() || pxMesh->RefusesDamage())
            return false;

    // Set before the health is compared, so a caller can tell a refused hit (false here) from one
    // that was accepted but left the health as it was. The function returns false for both.
    rxResult.m_bApplied = true;
    rxResult.m_fHealthBefore = pxHealth->GetHealth();
    rxResult.m_fPercentageBefore = pxHealth->GetHealthPercentage();
    pxHealth->SubtractHealth(xDamage.m_fAmount);
    rxResult.m_fHealthAfter = pxHealth->GetHealth();
    rxResult.m_fPercentageAfter = pxHealth->GetHealthPercentage();
    if (rxResult.m_fHealthAfter == rxResult.m_fHealthBefore)
        return false;
    rxResult.m_bHealthChanged = true;

    // Judged on the percentages before and after, so a hit that stays within one health state
    // skips the costly switch and just lowers the number.
    if (pxCollection->HasHealthStateChange(rxResult.m_fPercentageBefore, rxResult.m_fPercentageAfter))
    {
        // The pre-change calls must run while the old state still stands, before the override is
        // stored and the input state set.
        OnPreStateChange();
        pxCollection->PreStateChange(pxPre);
        // Marked as just overridden, the merge that follows keeps every override the collection has.
        const Kelto_Container_InputState xInputs = pxCollection->GetInputState();
        pxCollection->StoreInputOverride(xInputs, pxCollection->GetInputOverrideMask() | uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED);
        // The inputs handed in are the ones just read. What differs on this pass is the health,
        // which was already lowered above.
        pxCollection->SetInputState(xInputs, pxChange);
        rxResult.m_bStateChanged = true;
        // A new state may switch parts on or off, so HasLiveHealth has to walk the tree again.
        m_uFlags &= ~CONTAINER_FLAG_LIVE_HEALTH_VALID;
        Kelto_ServerContainerInstance::MarkPendingEvents(m_xInstanceContext, pxCollection, true, false);
    }
    else if (rxResult.m_fHealthBefore > 0.0f && rxResult.m_fHealthAfter <= 0.0f)
        m_uFlags &= ~CONTAINER_FLAG_LIVE_HEALTH_VALID;

    if (bTellClients)
    {
        // Bytes 0 to 3 hold the health instance's own ID, which need not be uUniqueID, and bytes 4
        // to 7 the new health as a float. Being the resulting value and not the amount lost, it
        // doesn't depend on what health the receiver had before.
        u8 aucData[uCHANGE_HEALTH_BYTES];
        Kelto_Endian_StoreLE32(aucData, pxHealth->GetUniqueID());
        Kelto_Endian_StoreLEF32(aucData + 4, rxResult.m_fHealthAfter);
        // Sent before any damage is passed on, so the message for this collection goes out ahead
        // of those for its children. The last argument is true just for a health of exactly zero.
        SendToClients(KELTO_MSG_CONTAINER_CHANGE_HEALTH, aucData, sizeof(aucData), rxResult.m_fHealthAfter == 0.0f);
    }

    if (rxResult.m_bStateChanged)
    {
        const Kelto_Container_Health* pxDefinition = dynamic_cast<const Kelto_Container_Health*>(pxHealth->GetDefinition());
        // A missing definition gives 1, which the test below treats as nothing to pass on.
        const f32 fPassThrough = pxDefinition ? pxDefinition->m_fDamagePassThrough : 1.0f;
        pxCollection->PostStateChange(pxPost);
        OnPostStateChange();
        // With 40 damage and a factor of 0.25, 10 goes on to a child. A factor of 0, or of 1 and
        // above, passes nothing.
        if (fPassThrough < 1.0f && xDamage.m_fAmount * fPassThrough > 0.0f)
        {
            Kelto_ContainerDamage xPassed;
            xPassed.m_fAmount = xDamage.m_fAmount * fPassThrough;
            xPassed.m_xPosition = xDamage.m_xPosition;
            // Called after the post-change step, so the search for a child sees the collection in
            // its new state.
            PassDamageOn(*pxCollection, xPassed, bTellClients, pxPre, pxChange, pxPost);
        }
        if (!pxCollection->IsOff())
        {
            Kelto_ServerEntity_Container_ClientSide* pxClientSide = Kelto_ServerEntity_Container_ClientSide::Get();
            if (pxClientSide && pxClientSide->WakeDynamicPhysics(GetGuid(), pxCollection->GetUniqueID()))
                m_uFlags |= CONTAINER_FLAG_PHYSICS_MOVING;
            else
                m_uFlags &= ~CONTAINER_FLAG_PHYSICS_MOVING;
        }
    }
    // Sent last, so receivers find the new state in place. Damage passed to a child has by then
    // sent its own threshold events.
    FireHealthThresholds(rxResult.m_fPercentageBefore, rxResult.m_fPercentageAfter);
    return true;
}

bool Kelto_ServerEntity_Container::PassDamageOn(Kelto_ServerContainerInstance_Collection& rxCollection,
                                                const Kelto_ContainerDamage& xDamage, bool bTellClients,
                                                Kelto_ContainerInstanceVisitor* pxPre,
                                                Kelto_ContainerInstanceVisitor* pxChange,
                                                Kelto_ContainerInstanceVisitor* pxPost)
{
    Kelto_ServerEntity_Container_ClientSide* pxClientSide = Kelto_ServerEntity_Container_ClientSide::Get();
    // The spheres come from the client side, so without it no child can be chosen and the share is
    // dropped.
    if (!pxClientSide)
        return false;
    f32 fBest = fNO_DISTANCE;
    u32 uBest = uKELTO_CONTAINER_UNIQUE_ID_INVALID;
    for (u32 u = 0; u < rxCollection.GetNumChildren(); ++u)
    {
        const Kelto_ServerContainerInstance* pxChild = rxCollection.GetChildInstance(u);
        if (!pxChild)
            continue;
        f32 fRadius = 0.0f;
        Kelto_Vector_3 xCentre(0.0f, 0.0f, 0.0f);
        if (!pxClientSide->GetPartBoundingSphere(GetGuid(), pxChild->GetUniqueID(), fRadius, xCentre))
            continue;
        const f32 fDistanceSq = (xCentre - xDamage.m_xPosition).MagnitudeSquared();
        // Both sides are squared, which saves the root: with radius 2 a centre 1.5 away gives 2.25
        // against 4 and is kept. A point exactly on the sphere counts as inside.
        if (fDistanceSq > fRadius * fRadius)
            continue;
        // Strictly less, so of two equally near children the earlier one wins.
        if (fDistanceSq < fBest)
        {
            fBest = fDistanceSq;
            uBest = pxChild->GetUniqueID();
        }
    }
    if (uBest == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
        return false;
    // A result of its own, so that the outer caller's numbers go on describing the collection that
    // was first hit.
    Kelto_ContainerDamageResult xResult;
    return ApplyDamage(xResult, xDamage, uBest, bTellClients, pxPre, pxChange, pxPost);
}

// The event ID itself carries the threshold: its offset from EVENT_HEALTH_THRESHOLD_FIRST is the
// percentage at which it fires.
void Kelto_ServerEntity_Container::FireHealthThresholds(f32 fPercentageBefore, f32 fPercentageAfter)
{
    const Kelto_EntityEventEntry* pxEvents = GetEvents();
    for (s32 i = 0; i < GetNumEvents(); ++i)
    {
        const u16 usID = pxEvents[i].m_usEventID;
        if (usID < EVENT_HEALTH_THRESHOLD_FIRST || usID > EVENT_HEALTH_THRESHOLD_LAST || !pxEvents[i].m_xBlock.GetBlock())
            continue;
        const f32 fThreshold = (f32)(usID - EVENT_HEALTH_THRESHOLD_FIRST);
        // Fires on the way down only, and once per crossing. A fall from 80 to 50 sends the event
        // for 50 but not the one for 80; a further fall from 50 to 30 doesn't send 50 again. One
        // large hit can send several, in the order of the event list.
        if (fPercentageBefore > fThreshold && fThreshold >= fPercentageAfter)
            pxEvents[i].m_xBlock.Send(GetGuid(), 0.0f);
    }
}

// Returns true whether or not the damage landed; a caller that needs to know has to call
// ApplyDamage and read its result.
bool Kelto_ServerEntity_Container::ApplyDamageAtPosition(u32 uUniqueID, f32 fAmount, const Kelto_Vector_3& xPosition,
                                                         bool bTellClients)
{
    // Zero, negative and NaN amounts all fail this test and do nothing.
    if (fAmount > 0.0f)
    {
        Kelto_ContainerDamageResult xResult;
        Kelto_ContainerDamage xDamage;
        xDamage.m_fAmount = fAmount;
        xDamage.m_xPosition = xPosition;
        ApplyDamage(xResult, xDamage, uUniqueID, bTellClients);
    }
    return true;
}

// Brings the server back to its initial health and inputs, then tells the clients if a message was
// given. With a null message only the server side is restored.
void Kelto_ServerEntity_Container::RestoreHealth(Kelto_Message* pxMessage)
{
    if (!m_pxServerInstance)
    {
        KELTO_ASSERTF(false, "No server instance for container entity %u. Can't restore health.", GetGuid());
        return;
    }
    HealthVisitor xParts(true);
    Kelto_ServerContainerInstance::VisitTree(m_pxServerInstance, xParts);
    bool bChanged = false;
    // The target is the initial health, which may differ from the maximum.
    for (Kelto_ServerContainerInstance_Health* pxHealth : xParts.m_apxHealth)
        if (pxHealth->GetHealth() != pxHealth->GetInitialHealth())
        {
            pxHealth->SetHealth(pxHealth->GetInitialHealth());
            bChanged = true;
        }
    // An override would keep a collection in its damaged state, so the mask is cleared before the
    // entity's own inputs are set again from the root.
    for (Kelto_ServerContainerInstance_Collection* pxCollection : xParts.m_apxCollections)
        if (pxCollection->GetInputOverrideMask() != 0)
        {
            pxCollection->StoreInputOverride(pxCollection->GetInputState(), 0);
            bChanged = true;
        }
    // If no health and no override differed, the state is left alone and the message isn't passed
    // on either.
    if (!bChanged)
        return;
    if (m_uFlags & CONTAINER_FLAG_HAS_HEALTH_PARTS)
        m_uFlags &= ~CONTAINER_FLAG_LIVE_HEALTH_VALID;
    // The counts are zeroed before the state is set again, so entries gathered for the damaged
    // state are dropped.
    m_uNumPhysicsParam = 0;
    m_pxServerInstance->ClearPhysicsParam();
    m_uNumOverrideStatesToSend = 0;
    OnPreStateChange();
    m_pxServerInstance->PreStateChange(nullptr);
    m_pxServerInstance->SetInputState(m_xInputState, nullptr);
    if (pxMessage)
    {
        // A new message is built with the same ID and payload. Its delivery guarantee isn't among
        // the arguments and has to be copied by hand. If the allocation fails, the server's
        // restore still goes on.
        Kelto_Message* pxCopy = Kelto_Network::AllocateMessage(pxMessage->GetID(), pxMessage->GetDataSize(),
                                                               GetClassification(), pxMessage->GetConstData());
        if (pxCopy)
        {
            pxCopy->SetGuaranteedDelivery(pxMessage->IsUsingGuaranteedDelivery());
            SendMessage(pxCopy, KELTO_GUID_MY_CLIENT_ENTITIES);
        }
    }
    ScanPhysics(true);
    m_pxServerInstance->PostStateChange(nullptr);
    OnPostStateChange();
    WakeDynamicPhysics();
}

// Two flags form the cache: one says the answer is valid, the other holds the answer. The tree is
// walked only while the first is clear.
bool Kelto_ServerEntity_Container::HasLiveHealth()
{
    if (!(m_uFlags & CONTAINER_FLAG_LIVE_HEALTH_VALID))
    {
        // Marked valid before the walk, so a missing server instance is cached as false too, until
        // the flag is cleared again.
        m_uFlags |= CONTAINER_FLAG_LIVE_HEALTH_VALID;
        m_uFlags &= ~CONTAINER_FLAG_HAS_LIVE_HEALTH;
        if (!m_pxServerInstance)
            KELTO_ASSERT(false, "Null server instance");
        else
        {
            HealthVisitor xParts(false);
            Kelto_ServerContainerInstance::VisitTree(m_pxServerInstance, xParts);
            for (const Kelto_ServerContainerInstance_Health* pxHealth : xParts.m_apxHealth)
                if (!pxHealth->IsOff() && pxHealth->GetHealthPercentage() > 0.0f)
                    m_uFlags |= CONTAINER_FLAG_HAS_LIVE_HEALTH;
        }
    }
    return (m_uFlags & CONTAINER_FLAG_HAS_LIVE_HEALTH) != 0;
}

// A missing instance or the invalid ID gives null quietly, while an ID with no owning collection
// is reported. Null can also mean that the collection simply has no health, so callers must check
// the result.
Kelto_ServerContainerInstance_Health* Kelto_ServerEntity_Container::FindHealthFor(u32 uUniqueID, const char*) const
{
    if (!m_pxServerInstance || uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
        return nullptr;
    Kelto_ServerContainerInstance_Collection* pxCollection =
        Kelto_ServerContainerInstance::FindOwningCollection(m_pxServerInstance, uUniqueID);
    if (!pxCollection)
    {
        KELTO_ASSERTF(false, "Couldn't find relevant collection (id = 0x%02x) for entity %u.", uUniqueID, GetGuid());
        return nullptr;
    }
    return pxCollection->GetHealthInstance(false);
}

// Asks more than ApplyDamage does: besides the mesh test, the health itself must be on and above
// zero.
bool Kelto_ServerEntity_Container::IsDamageable(u32 uUniqueID)
{
    Kelto_ServerContainerInstance_Health* pxHealth = FindHealthFor(uUniqueID, "IsDamageable");
    if (!pxHealth)
        return false;
    // The server instance can't be null here, since FindHealthFor would have returned null.
    if (Kelto_ServerContainerInstance_Mesh* pxMesh = Kelto_ServerContainerInstance::FindMesh(m_pxServerInstance, uUniqueID))
        if (pxMesh->IsOff() || pxMesh->RefusesDamage())
            return false;
    return !pxHealth->IsOff() && pxHealth->GetHealthPercentage() > 0.0f;
}

f32 Kelto_ServerEntity_Container::GetHealth(u32 uUniqueID)
{
    const Kelto_ServerContainerInstance_Health* pxHealth = FindHealthFor(uUniqueID, "GetHealth");
    return pxHealth ? pxHealth->GetHealth() : 0.0f;
}

f32 Kelto_ServerEntity_Container::GetMaxHealth(u32 uUniqueID)
{
    const Kelto_ServerContainerInstance_Health* pxHealth = FindHealthFor(uUniqueID, "GetMaxHealth");
    return pxHealth ? pxHealth->GetMaxHealth() : 0.0f;
}

// A part without health reads as 100 percent, though GetHealth and GetMaxHealth both give 0 for
// it. Dividing those two is therefore no substitute for this call.
f32 Kelto_ServerEntity_Container::GetHealthPercentage(u32 uUniqueID)
{
    const Kelto_ServerContainerInstance_Health* pxHealth = FindHealthFor(uUniqueID, "GetHealthPercentage");
    return pxHealth ? pxHealth->GetHealthPercentage() : 100.0f;
}

// Works in two stages: damage to at most one part per collection, then an impulse on the bodies. A
// handle of -1 means all bodies; any other value limits both stages to that one.
bool Kelto_ServerEntity_Container::ApplyRadialForce(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xFirst,
                                                    const Kelto_Vector_3& xSecond, const Kelto_ApplyForceData& xParams,
                                                    u32, s32 iPhysicsHandle)
{
    if (!IsActive())
        return false;
    // Reported as handled, though nothing is damaged or moved.
    if (AllInputsOff(m_xInputState))
        return true;
    Kelto_ServerEntity_Container_ClientSide* pxClientSide = Kelto_ServerEntity_Container_ClientSide::Get();
    std::vector<Kelto_ServerEntity_Container_ClientSide::PhysicsEntry> axBodies;
    if (!pxClientSide || !pxClientSide->GetPhysicsEntries(GetGuid(), axBodies))
        return false;
    // One entry per collection, holding its nearest part so far.
    struct Entry
    {
        f32 m_fDistance;
        u32 m_uUniqueID;
        u32 m_uCollectionID;
    };
    std::vector<Entry> axList;
    // Damage is left out when the force carries none or nothing has live health; the impulse
    // further down still happens.
    if (xParams.m_fDamageNear > 0.0f && HasLiveHealth())
    {
        std::vector<Kelto_ServerEntity_Container_ClientSide::ForcePart> axParts;
        if (!pxClientSide->GetForceParts(GetGuid(), axParts))
            return false;
        for (const Kelto_ServerEntity_Container_ClientSide::ForcePart& xPart : axParts)
        {
            if (!xPart.m_pxPhysics)
                continue;
            if (iPhysicsHandle != -1 && xPart.m_pxPhysics->GetHandle() != iPhysicsHandle)
                continue;
            const Kelto_Container_Mesh* pxMesh = dynamic_cast<const Kelto_Container_Mesh*>(xPart.m_pxDefinition);
            if (pxMesh && (pxMesh->m_uMeshFlags & Kelto_Container_Mesh::MESHFLAG_REFUSES_DAMAGE))
                continue;
            const f32 fDistance = (xPart.m_pxPhysics->GetPosition() - xCentre).Magnitude();
            // Measured to the near side of the part's sphere. With a far distance of 10 and a
            // radius of 2, a part 11 away is kept (9) and one 13 away is skipped (11).
            if (xParams.m_fFarDistance < fDistance - xPart.m_fRadius)
                continue;
            // Parts of one collection share its health. Without this merge a collection of three
            // meshes would be hurt three times by one force.
            bool bSameCollection = false;
            for (Entry& xEntry : axList)
                if (xEntry.m_uCollectionID == xPart.m_uCollectionID)
                {
                    bSameCollection = true;
                    if (fDistance < xEntry.m_fDistance)
                    {
                        xEntry.m_fDistance = fDistance;
                        xEntry.m_uUniqueID = xPart.m_uUniqueID;
                    }
                }
            if (bSameCollection || !xPart.m_bCollectionHealthLive)
                continue;
            // Tested after the merge, so when the list is full, nearer parts of collections
            // already in it are still taken up.
            if (axList.size() >= uMAX_NUM_HEALTH_PER_CONTAINER)
            {
                KELTO_ASSERT(false, "Too many health containers in entity. Increase uMAX_NUM_HEALTH_PER_CONTAINER!");
                continue;
            }
            axList.push_back({fDistance, xPart.m_uUniqueID, xPart.m_uCollectionID});
        }
    }
    bool bFailed = false;
    // Runs only once the list is complete, because damage can change which parts exist. The
    // distance used is the one to the centre and so may exceed the far distance; an amount of zero
    // or less is ignored by ApplyDamageAtPosition.
    for (const Entry& xEntry : axList)
        if (!ApplyDamageAtPosition(xEntry.m_uUniqueID, xParams.GetDamageAtDistance(xEntry.m_fDistance), xCentre, true))
            bFailed = true;
    if (bFailed)
        return false;
    // Damage already dealt stands, even though the call reports false for want of bodies.
    if (axBodies.empty())
        return false;
    return pxClientSide->ApplyRadialImpulse(GetGuid(), xCentre, xFirst, xSecond, xParams, iPhysicsHandle);
}

// Decodes the message into a source position, a direction and force parameters and hands them to
// ApplyRadialForce, whose answer it returns.
bool Kelto_ServerEntity_Container::ApplyLinearForce(Kelto_Message* pxMessage)
{
    if (!IsActive() || !pxMessage || !pxMessage->GetConstData() || pxMessage->GetDataSize() == 0)
        return false;
    // Seven fields of four bytes: three offsets at 0, 4 and 8, the source GUID at 12, the forces
    // hash at 16, yaw at 20 and pitch at 24. A longer message is accepted and its tail ignored.
    if (pxMessage->GetDataSize() < uLINEAR_FORCE_BYTES)
    {
        KELTO_LIMITED_ASSERTF(GetPayloadReportLimiter(), "Container entity %u: message %u carries %u bytes of its %u",
                              GetGuid(), (unsigned)pxMessage->GetID(), pxMessage->GetDataSize(), uLINEAR_FORCE_BYTES);
        return false;
    }
    f32 afOffset[3] = {0.0f, 0.0f, 0.0f};
    for (u32 u = 0; u < 3; ++u)
        pxMessage->ReadF32(4 * u, afOffset[u]);
    u32 uSourceGuid = 0;
    u32 uForcesHash = 0;
    f32 fYaw = 0.0f;
    f32 fPitch = 0.0f;
    pxMessage->ReadU32(12, uSourceGuid);
    pxMessage->ReadU32(16, uForcesHash);
    pxMessage->ReadF32(20, fYaw);
    pxMessage->ReadF32(24, fPitch);
    Kelto_Vector_3 xDirection(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xSource(0.0f, 0.0f, 0.0f);
    // With no source object the angles decide. Yaw 0 and pitch 0 give (0, 0, 1), and a positive
    // pitch points towards negative Y. The vector has length 1, so the source lies one unit behind
    // the entity's base position.
    if (uSourceGuid == KELTO_GUID_UNREGISTERED)
    {
        xDirection = Kelto_Vector_3(std::sin(fYaw) * std::cos(fPitch), -std::sin(fPitch), std::cos(fYaw) * std::cos(fPitch));
        xSource = m_xBasePosition - xDirection;
    }
    else if (!Kelto_Entity_System::FindForceSourcePosition(uSourceGuid, xSource))
    {
        KELTO_ASSERTF(false, "Can't find Source pos object in Apply Linear Impulse message! (Guid %d). Set it in Message Editor.",
                      (int)uSourceGuid);
        if (!Kelto_Entity_System::FindForceSourcePosition(pxMessage->GetFromGuid(), xSource))
        {
            KELTO_ASSERTF(false, "Can't even find the sender of Apply Linear Impulse message! (Guid %d). Message ignored.",
                          (int)pxMessage->GetFromGuid());
            return false;
        }
    }
    Kelto_ApplyForceData xParams;
    if (!xParams.ReadFromBlueprint(uForcesHash))
    {
        KELTO_ASSERTF(false,
                      "Failed to find blueprint data for apply force message sent from container entity guid '%d' "
                      "(container '0x%d')",
                      (int)GetGuid(), (int)m_uContainerHash);
        return false;
    }
    // The handle -1 lets the force reach all of the entity's bodies.
    return ApplyRadialForce(xSource, xDirection, Kelto_Vector_3(afOffset[0], afOffset[1], afOffset[2]), xParams,
                            pxMessage->GetFromGuid(), -1);
}
