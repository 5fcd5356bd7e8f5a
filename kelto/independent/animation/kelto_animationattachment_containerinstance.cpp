/*
 * Hangs a live container instance on an animation, at a marker or at a bone, and keeps it in step
 * with the parent's movement. Both attachment classes hand the work to a holder, which creates,
 * moves, draws, line-tests and destroys one client instance reached through a container interface.
 * Rebuild is the centre: new input state, unhiding and linking lead to it, and it makes or
 * re-initialises the instance from the stored hash and state. The hidden and detached flags keep
 * the instance torn down until both are clear. External-movement registrations must be undone
 * while the instance still exists.
 */
#include "kelto/independent/animation/kelto_animationattachment_containerinstance.h"

#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Render turns away a call carrying this bit unless RENDER_FLAG_SECONDARY_ALLOWED is set too:
// 0x2000000 alone is refused, 0x3000000 goes through. RenderSecondary refuses the bit in either
// case.
const u32 RENDER_FLAG_SECONDARY_PASS = 0x2000000u;
const u32 RENDER_FLAG_SECONDARY_ALLOWED = 0x1000000u;
// Serves two different measures. UpdateTransform compares it with a squared distance, so a
// position counts as unchanged below 0.001 units, while SameOrientation compares it directly with
// the difference of two matrix elements.
const f32 MOVE_EPSILON = 1.0e-6f;

bool SameOrientation(const Kelto_Matrix_3x3& a, const Kelto_Matrix_3x3& b)
{
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 3; ++c)
            if (Kelto_Maths::Abs(a.m_axRows[r][c] - b.m_axRows[r][c]) >= MOVE_EPSILON)
                return false;
    return true;
}

// No rotation matrix is all zeros, so the first real orientation given to UpdateTransform differs
// from this start value and gets through even when the attachment sits at the origin.
const Kelto_Matrix_3x3 ZERO_MATRIX(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
} // namespace

// ---------------------------------------------------------------------------------------------
// Holder

Kelto_AnimationAttachment_ContainerInstanceHolder::Kelto_AnimationAttachment_ContainerInstanceHolder(
    u32 uContainerHash, const Kelto_Container_InputState& xInputState, u32 uOwnerGuid)
    : m_pxInterface(nullptr), m_pxClientInstance(nullptr), m_uContainerHash(uContainerHash), m_xInputState(xInputState),
      m_uOwnerGuid(uOwnerGuid), m_uFlags(0), m_xLastPosition(0.0f, 0.0f, 0.0f), m_xLastOrientation(ZERO_MATRIX),
      m_iNumExternalMovement(0)
{
}

// Copies only the recipe: hash, input state and owner. The instance, interface, flags and last
// transform start afresh, so two holders never share an instance, and the owner of the copy has to
// call Rebuild to get one.
Kelto_AnimationAttachment_ContainerInstanceHolder::Kelto_AnimationAttachment_ContainerInstanceHolder(
    const Kelto_AnimationAttachment_ContainerInstanceHolder& xSource)
    : Kelto_AnimationAttachment_ContainerInstanceHolder(xSource.m_uContainerHash, xSource.m_xInputState,
                                                        xSource.m_uOwnerGuid)
{
}

// Frees the interface but not the client instance. The owning attachment must have called
// DestroyInstance first, which also brings the external-movement count back to zero.
Kelto_AnimationAttachment_ContainerInstanceHolder::~Kelto_AnimationAttachment_ContainerInstanceHolder()
{
    delete m_pxInterface;
    m_pxInterface = nullptr;
    KELTO_ASSERTF(m_iNumExternalMovement == 0, "Failed to unregister meshes for external movement! (num = %d)",
                  (int)m_iNumExternalMovement);
}

// Brings the instance into line with the stored hash and input state. It does not look at the
// hidden or detached flags, so callers test those first. An instance with the right hash is kept
// and re-initialised; an off state leaves none.
void Kelto_AnimationAttachment_ContainerInstanceHolder::Rebuild(Kelto_AnimationAttachment& rxAttachment)
{
    // Done first, while the interface still reaches the parts that were registered. Initialising
    // may follow on the same instance, and RegisterExternalMovement then starts again from a count
    // of zero.
    UnregisterExternalMovement();
    const bool bOff = Kelto_ContainerInstance_Operations::IsOff(m_xInputState);
    if (m_pxClientInstance && (m_pxClientInstance->GetContainerHash() != m_uContainerHash || bOff))
        DestroyInstance(true, rxAttachment);
    if (!m_pxClientInstance && !bOff)
    {
        if (!m_pxInterface)
            m_pxInterface = new Kelto_ContainerInterface_ClientInstance();
        if (m_pxInterface)
            m_pxClientInstance = Kelto_Container_System::CreateClientInstance(m_uContainerHash, m_pxInterface, nullptr);
        else
            KELTO_ASSERT(false, "We don't have an \"Kelto_ContainerInterface_ClientInstance\" for this attachement.");
        // The held tree's root answers to the root's unique ID, as every other tree's root does: the
        // timers, ticks and external movement its parts register find it by that ID.
        if (m_pxClientInstance && m_pxClientInstance->GetUniqueID() == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
            m_pxClientInstance->SetUniqueID(uKELTO_CONTAINER_UNIQUE_ID_ROOT);
    }
    // Also runs with a null instance, so the interface never keeps pointing at one that is gone.
    // It has to precede RegisterExternalMovement, which lists the parts through the interface.
    if (m_pxInterface)
        Kelto_ContainerInstance_Operations::SetInstanceOfInterface(*m_pxInterface, m_pxClientInstance);
    if (m_pxClientInstance)
    {
        // The input state reaches the instance as a state change.
        Kelto_ClientContainerInstance::SetStateTransition(true);
        m_pxClientInstance->SetInputState(m_xInputState);
        m_pxClientInstance->Activate();
        // The switch is static and therefore not tied to this instance. It is turned off before
        // Initialise, so only the input state and the activation run as a state change.
        Kelto_ClientContainerInstance::SetStateTransition(false);
        Kelto_ClientContainerInstance_CreationRecord xRecord;
        xRecord.m_uOwnerGuid = m_uOwnerGuid;
        m_pxClientInstance->Initialise(nullptr, xRecord);
        // Both flags are recomputed on each rebuild, since a new state can change the counters. A
        // counter of 2 sets its flag, and a counter of 0 clears a flag left by the previous state.
        m_uFlags = xRecord.m_auCounters[0] > 0 ? (m_uFlags | FLAG_SECONDARY_RENDER) : (m_uFlags & ~FLAG_SECONDARY_RENDER);
        m_uFlags = xRecord.m_auCounters[3] > 0 ? (m_uFlags | FLAG_LINE_TESTED) : (m_uFlags & ~FLAG_LINE_TESTED);
        RegisterExternalMovement();
    }
    else
        m_uFlags &= ~(FLAG_SECONDARY_RENDER | FLAG_LINE_TESTED);
    // The attachment keeps its own copy of this setting, so it is refreshed here whether or not an
    // instance exists.
    rxAttachment.SetLineOfSightTested((m_uFlags & FLAG_LINE_TESTED) != 0);
    // Having no instance is legitimate in two cases, an unset hash or an off state. Anything else
    // means that creation failed.
    KELTO_ASSERTF(m_pxClientInstance || m_uContainerHash == KELTO_HASH_ID_UNSET || bOff,
                  "Failed to create container instance (0x%08x)", m_uContainerHash);
    // A new instance knows nothing of an earlier SetPhysicsDisabled call, so the event is sent
    // again. Without an instance the call just sets the flag back, ready for a later rebuild.
    if (m_uFlags & FLAG_PHYSICS_DISABLED)
    {
        // Cleared first so that the new instance receives the event.
        m_uFlags &= ~FLAG_PHYSICS_DISABLED;
        SetPhysicsDisabled(true);
    }
}

// Can be called with no instance, in which case it only clears the attachment's line-of-sight
// setting. FLAG_LINE_TESTED stays as it was until the next Rebuild. The interface object is kept
// for reuse.
void Kelto_AnimationAttachment_ContainerInstanceHolder::DestroyInstance(bool bStateChange,
                                                                        Kelto_AnimationAttachment& rxAttachment)
{
    rxAttachment.SetLineOfSightTested(false);
    if (!m_pxClientInstance)
        return;
    // Must come before the destruction, because the visitor walks the live instance's parts.
    UnregisterExternalMovement();
    // The static switch is raised just for the destruction and lowered straight after. The
    // attachments' destructors pass false and leave it untouched.
    if (bStateChange)
        Kelto_ClientContainerInstance::SetStateTransition(true);
    Kelto_Container_System::DestroyClientInstance(m_pxClientInstance);
    if (bStateChange)
        Kelto_ClientContainerInstance::SetStateTransition(false);
    m_pxClientInstance = nullptr;
    if (m_pxInterface)
        Kelto_ContainerInstance_Operations::SetInstanceOfInterface(*m_pxInterface, nullptr);
}

// Places a fresh instance directly. UpdateTransform cannot be relied on for this: if the
// attachment has not moved, the remembered transform still matches and it returns before touching
// the new instance.
void Kelto_AnimationAttachment_ContainerInstanceHolder::GiveWorldTransform(Kelto_AnimationAttachment& rxAttachment)
{
    // An attachment not yet linked has no world transform to give.
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (m_pxClientInstance && rxAttachment.HasParentAnimation() &&
        rxAttachment.GetWorldTransform(&xPosition, &xOrientation))
        m_pxClientInstance->SetWorldTransform(xPosition, xOrientation);
}

void Kelto_AnimationAttachment_ContainerInstanceHolder::SetInputState(const Kelto_Container_InputState& xInputState,
                                                                      Kelto_AnimationAttachment& rxAttachment)
{
    if (xInputState == m_xInputState)
        return;
    // Stored before the flags are tested, so a state set while hidden or detached is not lost: the
    // Rebuild that follows once both flags are clear uses it.
    m_xInputState = xInputState;
    if (m_uFlags & (FLAG_HIDDEN | FLAG_DETACHED))
    {
        DestroyInstance(true, rxAttachment);
        return;
    }
    Rebuild(rxAttachment);
    GiveWorldTransform(rxAttachment);
}

// Both flags are tested together, so unhiding a detached attachment still leaves it without an
// instance. Unhiding when an instance already exists changes nothing beyond the flag.
void Kelto_AnimationAttachment_ContainerInstanceHolder::SetHidden(bool bHidden, Kelto_AnimationAttachment& rxAttachment)
{
    m_uFlags = bHidden ? (m_uFlags | FLAG_HIDDEN) : (m_uFlags & ~FLAG_HIDDEN);
    if (m_uFlags & (FLAG_HIDDEN | FLAG_DETACHED))
        DestroyInstance(true, rxAttachment);
    else if (!m_pxClientInstance)
        Rebuild(rxAttachment);
}

// Follows the same two-flag rule as SetHidden. On attaching, the world transform is given even to
// an instance that already existed, because the parent may be new.
void Kelto_AnimationAttachment_ContainerInstanceHolder::SetDetached(bool bDetached,
                                                                    Kelto_AnimationAttachment& rxAttachment)
{
    m_uFlags = bDetached ? (m_uFlags | FLAG_DETACHED) : (m_uFlags & ~FLAG_DETACHED);
    if (m_uFlags & (FLAG_HIDDEN | FLAG_DETACHED))
    {
        DestroyInstance(true, rxAttachment);
        return;
    }
    if (!m_pxClientInstance)
        Rebuild(rxAttachment);
    GiveWorldTransform(rxAttachment);
}

// The event goes out only on a change and only to an existing instance. The flag is recorded
// regardless, which lets Rebuild pass the setting on later.
void Kelto_AnimationAttachment_ContainerInstanceHolder::SetPhysicsDisabled(bool bDisabled)
{
    const bool bCurrent = (m_uFlags & FLAG_PHYSICS_DISABLED) != 0;
    if (bDisabled != bCurrent && m_pxClientInstance)
    {
        Kelto_ContainerInstanceEvent_PhysicsDisable xEvent(bDisabled);
        Kelto_ContainerInstance_Operations::SendEvent(*m_pxClientInstance, xEvent);
    }
    m_uFlags = bDisabled ? (m_uFlags | FLAG_PHYSICS_DISABLED) : (m_uFlags & ~FLAG_PHYSICS_DISABLED);
}

// Compares with the last accepted transform rather than the last one offered, so slow drift adds
// up. With a fixed orientation and steps of 0.0004, the squared distances are 1.6e-7, 6.4e-7 and
// 1.44e-6: two calls are skipped and the third moves the instance.
void Kelto_AnimationAttachment_ContainerInstanceHolder::UpdateTransform(const Kelto_Vector_3& xPosition,
                                                                        const Kelto_Matrix_3x3& xOrientation)
{
    if ((xPosition - m_xLastPosition).MagnitudeSquared() < MOVE_EPSILON && SameOrientation(xOrientation, m_xLastOrientation))
        return;
    if (m_pxClientInstance)
        m_pxClientInstance->MoveAndUpdate(xPosition, xOrientation, true);
    // Remembered even when there is no instance to move.
    m_xLastPosition = xPosition;
    m_xLastOrientation = xOrientation;
}

void Kelto_AnimationAttachment_ContainerInstanceHolder::Render(const Kelto_Vector_3& xPosition,
                                                               const Kelto_Matrix_3x3& xOrientation, u32 uRenderFlags)
{
    if ((uRenderFlags & RENDER_FLAG_SECONDARY_PASS) && !(uRenderFlags & RENDER_FLAG_SECONDARY_ALLOWED))
        return;
    if (!m_pxClientInstance)
        return;
    // Only the first mask, and only bit 1 of it.
    Kelto_ContainerInstanceFilter xFilter;
    xFilter.m_uEvents = 2;
    xFilter.m_bEventsValid = true;
    // Tested before the transform is applied, so an instance that fails the filter is neither
    // moved nor drawn by this call.
    if (!Kelto_ContainerInstanceOperation::TestFilter(m_pxClientInstance->GetInstanceFilter(), xFilter))
        return;
    // Moves the instance to the caller's transform before drawing; it costs little when
    // UpdateTransform has already been given the same one.
    UpdateTransform(xPosition, xOrientation);
    m_pxClientInstance->Render(uRenderFlags, xFilter);
}

// Draws the instance where it was last placed, as no transform is passed in. With
// bRequireSecondary set, it also needs the flag that Rebuild takes from the first counter.
void Kelto_AnimationAttachment_ContainerInstanceHolder::RenderSecondary(u32 uValue, bool bRequireSecondary,
                                                                        u32 uRenderFlags)
{
    if ((uRenderFlags & RENDER_FLAG_SECONDARY_PASS) || !m_pxClientInstance ||
        (bRequireSecondary && !(m_uFlags & FLAG_SECONDARY_RENDER)))
        return;
    m_pxClientInstance->RenderSecondary(uValue, bRequireSecondary, uRenderFlags);
}

// The flag checks come before the geometry test. The hidden and detached bits have to be checked
// here because FLAG_LINE_TESTED can outlive the instance.
bool Kelto_AnimationAttachment_ContainerInstanceHolder::LineTest(const Kelto_LOS_InputData& xQuery,
                                                                 Kelto_LOS_Result& rxResult)
{
    if ((m_uFlags & (FLAG_HIDDEN | FLAG_DETACHED)) || !(m_uFlags & FLAG_LINE_TESTED))
        return false;
    if (xQuery.m_uEntityToIgnore == m_uOwnerGuid)
        return false;
    if (!m_pxInterface || !m_pxInterface->LineTest(xQuery, rxResult))
        return false;
    // A hit is reported against the owning entity with part -1, replacing whatever the interface's
    // test wrote in these two fields.
    rxResult.m_uEntityHit = m_uOwnerGuid;
    rxResult.m_iPartID = -1;
    return true;
}

// The instance takes radius first and centre second, the reverse of this signature. With no
// instance the result is false and both outputs are left untouched.
bool Kelto_AnimationAttachment_ContainerInstanceHolder::GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    return m_pxClientInstance && m_pxClientInstance->GetBoundingSphere(rfRadius, rxCentre);
}

bool Kelto_AnimationAttachment_ContainerInstanceHolder::GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    return m_pxClientInstance && m_pxClientInstance->GetCoarseBoundingSphere(rfRadius, rxCentre);
}

// Passed straight on and not stored, so a call made without an instance has no effect.
void Kelto_AnimationAttachment_ContainerInstanceHolder::SetInstanceFlags(bool bFirst, bool bSecond)
{
    if (m_pxClientInstance)
        m_pxClientInstance->SetInstanceFlags(bFirst, bSecond);
}

// The visitor is handed the address of the count, and its last argument selects registering or
// unregistering. Rebuild calls this after Initialise, with the previous registrations already
// undone.
void Kelto_AnimationAttachment_ContainerInstanceHolder::RegisterExternalMovement()
{
    if (!m_pxClientInstance || !m_pxInterface)
        return;
    Kelto_ContainerInstanceVisitor_ExternalMovement xVisitor(*m_pxInterface, &m_iNumExternalMovement, true);
    for (u32 u = 0; u < m_pxInterface->GetNumPartInstances(); ++u)
        xVisitor.Visit(*m_pxInterface->GetPartInstance(u));
}

void Kelto_AnimationAttachment_ContainerInstanceHolder::UnregisterExternalMovement()
{
    if (m_iNumExternalMovement != 0 && m_pxClientInstance && m_pxInterface)
    {
        Kelto_ContainerInstanceVisitor_ExternalMovement xVisitor(*m_pxInterface, &m_iNumExternalMovement, false);
        for (u32 u = 0; u < m_pxInterface->GetNumPartInstances(); ++u)
            xVisitor.Visit(*m_pxInterface->GetPartInstance(u));
    }
    // Checked even when the loop was skipped, so a count left over with no instance to walk is
    // caught too.
    KELTO_ASSERTF(m_iNumExternalMovement == 0, "Failed to unregister meshes for external movement! (num = %d)",
                  (int)m_iNumExternalMovement);
}

// ---------------------------------------------------------------------------------------------
// At a marker

Kelto_AnimationAttachment_ContainerInstance::Kelto_AnimationAttachment_ContainerInstance(
    u32 uContainerHash, const Kelto_Container_InputState& xInputState, u32 uOwnerGuid)
    : Kelto_AnimationAttachment(), m_xHolder(uContainerHash, xInputState, uOwnerGuid)
{
    SetLineOfSightTested(false);
    m_xHolder.Rebuild(*this);
}

Kelto_AnimationAttachment_ContainerInstance::Kelto_AnimationAttachment_ContainerInstance(
    const Kelto_AnimationAttachment_ContainerInstance& xSource)
    : Kelto_AnimationAttachment(xSource), m_xHolder(xSource.m_xHolder)
{
    SetLineOfSightTested(false);
    m_xHolder.Rebuild(*this);
}

Kelto_AnimationAttachment_ContainerInstance::~Kelto_AnimationAttachment_ContainerInstance()
{
    // Has to happen here: the holder's own destructor does not destroy the instance, and it
    // asserts that no external movement is still registered.
    m_xHolder.DestroyInstance(false, *this);
}

bool Kelto_AnimationAttachment_ContainerInstance::LinkToAnimation(Kelto_Animation* pxParentAnimation, u32 uMarkerHash,
                                                                  bool bDeleteWithParent)
{
    // A failed link with delete-with-parent has destroyed this attachment.
    if (!Kelto_AnimationAttachment::LinkToAnimation(pxParentAnimation, uMarkerHash, bDeleteWithParent))
        return false;
    // Runs after the base link so that the parent is known when the holder asks for the world
    // transform. It also recreates an instance that Unlink destroyed.
    m_xHolder.SetDetached(false, *this);
    return true;
}

void Kelto_AnimationAttachment_ContainerInstance::Unlink()
{
    // Comes before the base call, which may destroy this attachment when delete-with-parent is
    // set; Relink clears that setting for the same reason.
    m_xHolder.SetDetached(true, *this);
    Kelto_AnimationAttachment::Unlink();
}

// Moves the attachment to another parent or marker without telling the holder, so an existing
// instance survives with its state, where Unlink followed by LinkToAnimation would destroy and
// rebuild it.
bool Kelto_AnimationAttachment_ContainerInstance::Relink(Kelto_Animation* pxParentAnimation, u32 uMarkerHash,
                                                         bool bDeleteWithParent)
{
    if (m_pxParentAnimation)
    {
        // The base's own unlink, which never destroys while moving.
        const bool bDelete = IsDeleteWithParent();
        SetDeleteWithParent(false);
        Kelto_AnimationAttachment::Unlink();
        SetDeleteWithParent(bDelete);
    }
    return Kelto_AnimationAttachment::LinkToAnimation(pxParentAnimation, uMarkerHash, bDeleteWithParent);
}

Kelto_AnimationAttachment* Kelto_AnimationAttachment_ContainerInstance::Clone(Kelto_Animation* pxNewParent)
{
    // The copy constructor has already given the clone a holder and instance of its own, built
    // from the same hash, state and owner.
    Kelto_AnimationAttachment_ContainerInstance* pxClone = new Kelto_AnimationAttachment_ContainerInstance(*this);
    FinishClone(*pxClone, pxNewParent);
    return pxClone;
}

// Returns null when there is no instance, for example while hidden, detached or off. Otherwise the
// visitor searches the instance and holds the result.
Kelto_Animation* Kelto_AnimationAttachment_ContainerInstance::GetAnimation()
{
    Kelto_ClientContainerInstance* pxInstance = m_xHolder.GetClientInstance();
    if (!pxInstance)
        return nullptr;
    Kelto_ContainerInstanceVisitor_FindAnimation xVisitor;
    Kelto_ContainerInstance_Operations::Visit(*pxInstance, xVisitor);
    return xVisitor.m_pxResult;
}

bool Kelto_AnimationAttachment_ContainerInstance::UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones,
                                                                  const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    if (!UpdateMarkerTransform(pxBones, pxSkin, bWorldSpace))
        return false;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    // If no world transform is available the instance stays where it was, yet the update still
    // reports success, because the marker part worked.
    if (GetWorldTransform(&xPosition, &xOrientation))
        m_xHolder.UpdateTransform(xPosition, xOrientation);
    return true;
}

// Server only: elsewhere it asserts and returns. An impulse that arrives while there is no
// instance is dropped, unlike the physics setting, which the holder remembers.
void Kelto_AnimationAttachment_ContainerInstance::ApplyLinearImpulseFromMsg(const Kelto_Vector_3& xImpulse,
                                                                            const Kelto_Vector_3& xPoint, f32 fValue,
                                                                            u32 uMessage, u32 uIndex)
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Only server can call ApplyLinearImpulseFromMsg!");
        return;
    }
    Kelto_ClientContainerInstance* pxInstance = m_xHolder.GetClientInstance();
    if (!pxInstance)
        return;
    Kelto_ContainerInstanceEvent_LinearImpulse xEvent(xImpulse, xPoint, fValue, uMessage, uIndex);
    Kelto_ContainerInstance_Operations::SendEvent(*pxInstance, xEvent);
}

// ---------------------------------------------------------------------------------------------
// At a bone

Kelto_AnimationAttachment_BoneContainerInstance::Kelto_AnimationAttachment_BoneContainerInstance(
    u32 uContainerHash, const Kelto_Container_InputState& xInputState, u32 uOwnerGuid)
    : Kelto_AnimationAttachment_BoneRelative(), m_xHolder(uContainerHash, xInputState, uOwnerGuid)
{
    SetLineOfSightTested(false);
    // The holder calls back only for the line-of-sight setting at this stage, which needs just the
    // finished base part of this object.
    m_xHolder.Rebuild(*this);
}

Kelto_AnimationAttachment_BoneContainerInstance::Kelto_AnimationAttachment_BoneContainerInstance(
    const Kelto_AnimationAttachment_BoneContainerInstance& xSource)
    : Kelto_AnimationAttachment_BoneRelative(xSource), m_xHolder(xSource.m_xHolder)
{
    SetLineOfSightTested(false);
    m_xHolder.Rebuild(*this);
}

Kelto_AnimationAttachment_BoneContainerInstance::~Kelto_AnimationAttachment_BoneContainerInstance()
{
    m_xHolder.DestroyInstance(false, *this);
}

bool Kelto_AnimationAttachment_BoneContainerInstance::LinkToAnimation(Kelto_Animation* pxParentAnimation,
                                                                      u32 uMarkerHash, bool bDeleteWithParent)
{
    // A false result must lead straight out, as the failed link may have destroyed this attachment
    // along with its holder.
    if (!Kelto_AnimationAttachment::LinkToAnimation(pxParentAnimation, uMarkerHash, bDeleteWithParent))
        return false;
    m_xHolder.SetDetached(false, *this);
    return true;
}

// Second way in, by bone index and offset instead of a marker. It ends in the same SetDetached
// call, so either link restores the instance and places it.
bool Kelto_AnimationAttachment_BoneContainerInstance::LinkToBone(Kelto_Animation* pxParentAnimation,
                                                                 const Kelto_Vector_3& xBoneOffsetPosition,
                                                                 const Kelto_Quat& xBoneOffsetRotation, s32 iBoneIndex,
                                                                 bool bDeleteWithParent)
{
    if (!Kelto_AnimationAttachment_BoneRelative::LinkToBone(pxParentAnimation, xBoneOffsetPosition, xBoneOffsetRotation,
                                                            iBoneIndex, bDeleteWithParent))
        return false;
    m_xHolder.SetDetached(false, *this);
    return true;
}

void Kelto_AnimationAttachment_BoneContainerInstance::Unlink()
{
    // The instance goes while the attachment is still linked and certain to exist, as in the
    // marker version.
    m_xHolder.SetDetached(true, *this);
    Kelto_AnimationAttachment::Unlink();
}

Kelto_AnimationAttachment* Kelto_AnimationAttachment_BoneContainerInstance::Clone(Kelto_Animation* pxNewParent)
{
    Kelto_AnimationAttachment_BoneContainerInstance* pxClone = new Kelto_AnimationAttachment_BoneContainerInstance(*this);
    FinishClone(*pxClone, pxNewParent);
    return pxClone;
}

bool Kelto_AnimationAttachment_BoneContainerInstance::UpdateTransform(
    const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    // The bone-relative base works out the transform first; the holder then receives the resulting
    // world transform and ignores it if the change is too small.
    if (!Kelto_AnimationAttachment_BoneRelative::UpdateTransform(pxBones, pxSkin, bWorldSpace))
        return false;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (GetWorldTransform(&xPosition, &xOrientation))
        m_xHolder.UpdateTransform(xPosition, xOrientation);
    return true;
}
