/*
 * Wraps a single child instance and decides where that child sits: at a marker on a mesh, on the
 * parent collection's physics object, or at the wrapper's own transform, with the definition's
 * offset added on top. The constructor creates the child, UpdateState drops the marker binding and
 * may create the child again, and Initialise binds it anew or drops it. Transform calls then go
 * through ComputeAttachTransform, so the child gets the resolved place while the wrapper keeps the
 * transform it was given. Most queries are passed to the child and answer false, null or zero
 * without one. The traversal mask must be rebuilt whenever the child or its mask changes.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_attachment.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"

namespace
{
// Horizontal shift that DebugDisplay gives the child's lines.
const f32 fINDENT = 40.0f;

// Turns the out-parameter form into a return value, so that a result can initialise a const
// matrix.
Kelto_Matrix_3x3 ToMatrix(const Kelto_Quat& xQuat)
{
    Kelto_Matrix_3x3 xMatrix;
    xQuat.ToMatrix(xMatrix);
    return xMatrix;
}
} // namespace

// The pointers are cleared before the body runs, and the mask comes last because it merges the
// mask of the child just created. An index of -1 goes with having no marker mesh.
Kelto_ClientContainerInstance_Attachment::Kelto_ClientContainerInstance_Attachment(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent), m_pxAttachedInstance(nullptr),
      m_pxParentMeshForMarker(nullptr), m_iMarkerIndex(-1), m_pxMarkerBinding(nullptr)
{
    CreateAttached();
    UpdateAttachmentTraversalMask();
}

// The binding refers to this object, so it is unlinked and deleted before the child goes.
Kelto_ClientContainerInstance_Attachment::~Kelto_ClientContainerInstance_Attachment()
{
    ReleaseMarkerBinding();
    DropAttached();
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Attachment::Create(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_Attachment(pxDefinition, pxInterface, pxParent);
}

// Gives null for a null pointer, for another classification, and for an object of the right
// classification but another class.
Kelto_ClientContainerInstance_Attachment* Kelto_ClientContainerInstance_Attachment::Cast(Kelto_ClientContainerInstance* pxInstance)
{
    // The game may register its own kinds for the classification; only this class answers.
    return pxInstance && pxInstance->GetClassification() == KeltoContainerClass_Attachment ? dynamic_cast<Kelto_ClientContainerInstance_Attachment*>(pxInstance)
                                                                                 : nullptr;
}

// The cast is unchecked: the definition handed to Create must really be a
// Kelto_Container_Attachment.
const Kelto_Container_Attachment& Kelto_ClientContainerInstance_Attachment::GetAttachmentDefinition() const
{
    return *static_cast<const Kelto_Container_Attachment*>(GetDefinition());
}

// Overwrites the pointer without destroying what it held, so call it only when there is no child.
// The result can be null, and the other methods test for that. The child starts with this wrapper
// as its parent; Initialise later gives it the wrapper's parent instead.
void Kelto_ClientContainerInstance_Attachment::CreateAttached()
{
    m_pxAttachedInstance =
        Kelto_Container_System::CreateClientInstance(GetAttachmentDefinition().m_uAttachedPartHash, GetInterface(), this);
}

void Kelto_ClientContainerInstance_Attachment::DropAttached()
{
    // The member is cleared before the destruction, so code that reaches this wrapper meanwhile
    // finds no child instead of a dying one.
    Kelto_ClientContainerInstance* pxAttached = m_pxAttachedInstance;
    m_pxAttachedInstance = nullptr;
    if (pxAttached)
    {
        // A child dropped before Initialise gave it an ID borrows the wrapper's, so it is never
        // destroyed under the invalid one.
        if (pxAttached->GetUniqueID() == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
            pxAttached->SetUniqueID(GetUniqueID());
        Kelto_Container_System::DestroyClientInstance(pxAttached);
    }
    // Takes the dropped child's bits out of the mask.
    UpdateAttachmentTraversalMask();
}

// Can be called repeatedly: each part is skipped when already cleared. The binding is owned and
// deleted here, while the mesh is only referred to and is just forgotten.
void Kelto_ClientContainerInstance_Attachment::ReleaseMarkerBinding()
{
    if (m_pxMarkerBinding)
    {
        m_pxMarkerBinding->Unlink();
        delete m_pxMarkerBinding;
        m_pxMarkerBinding = nullptr;
    }
    if (m_pxParentMeshForMarker)
    {
        m_pxParentMeshForMarker = nullptr;
        m_iMarkerIndex = -1;
    }
}

// Combines the wrapper's own classification and feature bits with the child's mask, so that a walk
// looking for something inside the child isn't turned away at the wrapper. The mask is built from
// scratch each time, which is how bits of a former child disappear.
void Kelto_ClientContainerInstance_Attachment::UpdateAttachmentTraversalMask()
{
    Kelto_ContainerTraversalMask xMask = Kelto_ContainerTraversalMask::ForClassification(KeltoContainerClass_Attachment);
    xMask.SetFeatureBits(2);
    if (m_pxAttachedInstance)
        xMask.Add(m_pxAttachedInstance->GetTraversalMask());
    SetTraversalMask(xMask);
}

// Hangs this attachment on a marker of the given mesh. The index is kept for reading the marker's
// transform later, while the link itself is made with the definition's marker hash.
bool Kelto_ClientContainerInstance_Attachment::BindToMarker(Kelto_ClientContainerInstance* pxMesh, s32 iMarkerIndex)
{
    // A null mesh or one without an animation is refused before anything is released, so an
    // existing binding survives this failure. It doesn't survive a failed link further down, which
    // leaves the attachment unbound.
    Kelto_Animation* pxAnimation = pxMesh ? pxMesh->GetAnimation() : nullptr;
    if (!pxAnimation)
        return false;
    ReleaseMarkerBinding();
    m_pxMarkerBinding = new Kelto_AnimationAttachment_ContainerInstance_Internal(this);
    m_pxParentMeshForMarker = pxMesh;
    m_iMarkerIndex = iMarkerIndex;
    if (!m_pxMarkerBinding->LinkToAnimation(pxAnimation, GetAttachmentDefinition().m_uMarkerHash, false))
    {
        ReleaseMarkerBinding();
        return false;
    }
    return true;
}

bool Kelto_ClientContainerInstance_Attachment::UpdateState(const Kelto_Container_InputState& xInputs)
{
    // Initialise asserts that no marker mesh is set, so the binding goes first. It goes even when
    // nothing changes, and the marker is followed again only after another BindToMarker.
    ReleaseMarkerBinding();
    bool bChanged = false;
    // Initialise drops the child of a marker attachment when the marker isn't found. Creating it
    // again here gives it another try, for instance after the parent has changed its mesh.
    // Attachments with a zero marker hash aren't dropped there and aren't retried here.
    if (!m_pxAttachedInstance && !IsForcedOff() && GetAttachmentDefinition().m_uMarkerHash != 0)
    {
        CreateAttached();
        bChanged = m_pxAttachedInstance != nullptr;
    }
    // A child created just above is updated as well, so it takes on the current inputs at once.
    // Its creation already counts as a change, whatever this call returns.
    if (m_pxAttachedInstance)
    {
        if (m_pxAttachedInstance->UpdateState(xInputs))
            bChanged = true;
    }
    // Comes before OnStateChanged, so that whatever reacts to the change sees the new mask.
    UpdateAttachmentTraversalMask();
    if (bChanged)
        OnStateChanged();
    return bChanged;
}

// Settles how the child is held before initialising it: bound to a marker, tied to the physics
// object, or free. A marker hash together with a null parent matches neither bound case, so that
// child stays and is treated as free.
void Kelto_ClientContainerInstance_Attachment::Initialise(Kelto_ClientContainerInstance* pxParent,
                                                          Kelto_ContainerInitialiseContext& rxContext)
{
    Kelto_ClientContainerInstance::Initialise(pxParent, rxContext);
    // These two flags are only ever added further down, copied from the child, so the values of an
    // earlier Initialise have to be cleared first.
    ClearFlag(KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS | KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SOURCE);
    KELTO_ASSERT(m_pxParentMeshForMarker == 0, "Parent mesh should have been cleared before calling Initialise.");
    const Kelto_Container_Attachment& xDefinition = GetAttachmentDefinition();
    bool bBound = false;
    if (m_pxAttachedInstance)
    {
        if (xDefinition.m_uMarkerHash != 0 && pxParent)
        {
            // The parent searches for a mesh with the marker. A missing marker is tolerated
            // silently if the child is off; either way the child is then dropped, since it has
            // nowhere to hang.
            const bool bOk = pxParent->AttachToMarker(this);
            KELTO_ASSERTF(bOk || m_pxAttachedInstance->IsOff(),
                          "Couldn't find container attachment marker point (0x%08x) for entity %u, attachment 0x%08X.",
                          xDefinition.m_uMarkerHash, GetOwnerGUID(), GetContainerHash());
            if (bOk)
            {
                SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL);
                m_pxAttachedInstance->SetExternallyControlled();
                bBound = true;
            }
            else
                DropAttached();
        }
        else if (xDefinition.m_uMarkerHash == 0 && xDefinition.ShouldAttachToPhysicsObject())
        {
            // With no marker to look up, following the physics object needs no binding:
            // ComputeAttachTransform asks the collection for the transform on each call.
            SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL);
            m_pxAttachedInstance->SetExternallyControlled();
            bBound = true;
        }
    }
    if (m_pxAttachedInstance)
    {
        // The attached instance answers for the attachment: same ID, the collection as parent.
        m_pxAttachedInstance->SetUniqueID(GetUniqueID());
        m_pxAttachedInstance->Initialise(pxParent, rxContext);
        // A free child may bring its own physics or drive the transform, so the wrapper shows
        // those flags on its behalf. A bound child is placed from outside and passes nothing up,
        // and neither does a collection.
        if (!bBound && m_pxAttachedInstance->GetClassification() != KeltoContainerClass_Collection)
        {
            const u32 uCopied = KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS | KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SOURCE;
            SetFlag(m_pxAttachedInstance->GetFlags() & uCopied);
        }
    }
    // Done after the child's Initialise, so that the mask it ends up with is the one merged.
    UpdateAttachmentTraversalMask();
    SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_INITIALISED);
}

// Resolves the child's place from the wrapper's transform. The outputs are filled in either way:
// on false they hold the inputs unchanged, without the definition's offset, which is why callers
// can ignore the result.
bool Kelto_ClientContainerInstance_Attachment::ComputeAttachTransform(const Kelto_Vector_3& xPosition,
                                                                      const Kelto_Matrix_3x3& xOrientation,
                                                                      Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    const Kelto_Container_Attachment& xDefinition = GetAttachmentDefinition();
    const bool bFollowsBody = xDefinition.ShouldAttachToPhysicsObject();
    // Readings go into these copies, so a failed one that has written half a result can't spoil
    // the fallback. With neither a marker mesh nor a physics object to follow, the copies are used
    // as they are.
    Kelto_Vector_3 xSourcePosition = xPosition;
    Kelto_Matrix_3x3 xSourceOrientation = xOrientation;
    if (m_pxParentMeshForMarker || bFollowsBody)
    {
        bool bRead = false;
        if (bFollowsBody)
        {
            Kelto_ClientContainerInstance_Collection* pxCollection = Kelto_ClientContainerInstance_Collection::Cast(GetParent());
            KELTO_ASSERT(pxCollection, "Null parent pointer");
            Kelto_Quat xQuat(0.0f, 0.0f, 0.0f, 1.0f);
            const bool bUseBody = (xDefinition.m_uAttachmentFlags & Kelto_Container_Attachment::FLAG_PHYSICS_TRANSFORM_SWITCH) != 0;
            // A parent that isn't a collection, or one that can't supply a transform, leaves bRead
            // false and leads to the fallback.
            if (pxCollection && pxCollection->GetPhysicsAttachTransform(bUseBody, xSourcePosition, xQuat))
            {
                xSourceOrientation = ToMatrix(xQuat);
                bRead = true;
            }
        }
        else
        {
            Kelto_Animation* pxAnimation = m_pxParentMeshForMarker->GetAnimation();
            KELTO_ASSERT(pxAnimation, "Null animation pointer");
            bRead = pxAnimation &&
                    pxAnimation->GetMarkerPointTransformByIndex(m_iMarkerIndex, 0, &xSourcePosition, &xSourceOrientation, true);
        }
        if (!bRead)
        {
            // Only a child that is switched on is worth reporting; for one that is off, a missing
            // source is accepted quietly.
            if (m_pxAttachedInstance && !m_pxAttachedInstance->IsOff())
            {
                if (m_pxParentMeshForMarker)
                    KELTO_ASSERTF(false, "Failed to get marker (0x%08X) location for GUID %d, unique-ID %d (container 0x%08X)",
                                  xDefinition.m_uMarkerHash, (int)GetOwnerGUID(), (int)GetUniqueID(), GetContainerHash());
                else
                    KELTO_ASSERTF(false,
                                  "Failed to find shared dynamic physics object for GUID %d, unique-ID %d (container 0x%08X)",
                                  (int)GetOwnerGUID(), (int)GetUniqueID(), GetContainerHash());
            }
            rxPosition = xPosition;
            rxOrientation = xOrientation;
            return false;
        }
    }
    rxPosition = xSourcePosition;
    rxOrientation = xSourceOrientation;
    // The offset is relative to whichever source was chosen, so it is applied last.
    if (HasDefinitionTransform())
        ApplyDefinitionTransform(rxPosition, rxOrientation);
    return true;
}

bool Kelto_ClientContainerInstance_Attachment::HasDefinitionTransform() const
{
    return (GetAttachmentDefinition().m_uAttachmentFlags & Kelto_Container_Attachment::FLAG_HAS_OFFSET) != 0;
}

void Kelto_ClientContainerInstance_Attachment::ApplyDefinitionTransform(Kelto_Vector_3& rxPosition,
                                                                        Kelto_Matrix_3x3& rxOrientation) const
{
    const Kelto_Container_Attachment& xDefinition = GetAttachmentDefinition();
    // The offset is turned by the source orientation, so this must run before that orientation is
    // replaced below. From (10,0,0), an offset of (1,0,0) gives (11,0,0) if the source is
    // unrotated, and (10,1,0) if it turns x into y. The absolute flag changes only the resulting
    // orientation; the offset is still turned by the source.
    rxPosition = rxPosition + xDefinition.m_xOffset * rxOrientation;
    const Kelto_Matrix_3x3 xOffset = ToMatrix(xDefinition.m_xOrientation);
    if (xDefinition.m_uAttachmentFlags & Kelto_Container_Attachment::FLAG_ABSOLUTE_ORIENTATION)
        rxOrientation = xOffset;
    else
        rxOrientation = rxOrientation * xOffset;
}

// Places the child directly, with no marker lookup or offset, so the caller must pass the final
// transform. The wrapper's own transform and its FLAG_TRANSFORM_GIVEN stay as they were.
void Kelto_ClientContainerInstance_Attachment::SetChildWorldTransform(const Kelto_Vector_3& xPosition,
                                                                      const Kelto_Matrix_3x3& xOrientation)
{
    if (m_pxAttachedInstance)
        m_pxAttachedInstance->SetTransform(xPosition, xOrientation, false);
}

// Draws the child even when it is bound to a marker, where Render returns early. There is no view
// or filter test either, so those decisions rest with the caller.
void Kelto_ClientContainerInstance_Attachment::RenderChild(u32 uRenderFlags)
{
    if (m_pxAttachedInstance)
        m_pxAttachedInstance->Render(uRenderFlags, Kelto_ContainerTraversalMask());
}

// Skips the visit when the child is missing or has no animation.
void Kelto_ClientContainerInstance_Attachment::VisitChild(Kelto_AnimationVisitor& rxVisitor, bool bFlag, u32 uRenderFlags)
{
    if (Kelto_Animation* pxAnimation = m_pxAttachedInstance ? m_pxAttachedInstance->GetAnimation() : nullptr)
        rxVisitor.VisitAnimation(*pxAnimation, bFlag, uRenderFlags);
}

void Kelto_ClientContainerInstance_Attachment::RenderInto(Kelto_ContainerRenderer& rxRenderer, bool bSceneFlag, s32 iValue)
{
    // A bound attachment is drawn by the mesh's animation.
    if (m_pxParentMeshForMarker || !m_pxAttachedInstance)
        return;
    m_pxAttachedInstance->RenderInto(rxRenderer, bSceneFlag, iValue);
}

bool Kelto_ClientContainerInstance_Attachment::GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    // The swapped arguments select the child's radius-first overload.
    return m_pxAttachedInstance && m_pxAttachedInstance->GetBoundingSphere(rfRadius, rxCentre);
}

bool Kelto_ClientContainerInstance_Attachment::GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    // The coarse sphere is the child's visual one.
    return m_pxAttachedInstance && m_pxAttachedInstance->GetVisualBoundingSphere(rfRadius, rxCentre);
}

// The child gets the resolved transform, but the wrapper stores the one passed in. With an offset
// of 1, an input of 10 puts the child at 11 and the wrapper at 10; feeding the wrapper's stored
// value back gives 11 again, where storing 11 would let the offset build up.
void Kelto_ClientContainerInstance_Attachment::UpdateTransform(const Kelto_Vector_3& xPosition,
                                                               const Kelto_Matrix_3x3& xOrientation)
{
    Kelto_Vector_3 xAttachPosition;
    Kelto_Matrix_3x3 xAttachOrientation;
    ComputeAttachTransform(xPosition, xOrientation, xAttachPosition, xAttachOrientation);
    if (m_pxAttachedInstance)
        m_pxAttachedInstance->UpdateTransform(xAttachPosition, xAttachOrientation);
    Kelto_ClientContainerInstance::UpdateTransform(xPosition, xOrientation);
    SetFlag(FLAG_TRANSFORM_GIVEN);
}

void Kelto_ClientContainerInstance_Attachment::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    Kelto_Vector_3 xAttachPosition;
    Kelto_Matrix_3x3 xAttachOrientation;
    ComputeAttachTransform(xPosition, xOrientation, xAttachPosition, xAttachOrientation);
    if (m_pxAttachedInstance)
        m_pxAttachedInstance->Teleport(xAttachPosition, xAttachOrientation);
    // Besides storing the wrapper's transform and notifying the parent, this resolves the place
    // again and sets it on the child, after the child has already been teleported there.
    SetTransform(xPosition, xOrientation, true);
}

void Kelto_ClientContainerInstance_Attachment::SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                            bool bNotifyParent)
{
    Kelto_Vector_3 xAttachPosition;
    Kelto_Matrix_3x3 xAttachOrientation;
    ComputeAttachTransform(xPosition, xOrientation, xAttachPosition, xAttachOrientation);
    // The child is told not to notify, so the caller's choice is applied once, by the base call
    // below.
    if (m_pxAttachedInstance)
        m_pxAttachedInstance->SetTransform(xAttachPosition, xAttachOrientation, false);
    Kelto_ClientContainerInstance::SetTransform(xPosition, xOrientation, bNotifyParent);
    SetFlag(FLAG_TRANSFORM_GIVEN);
}

// Returns the wrapper's own transform, not the child's resolved one. Until UpdateTransform or
// SetTransform has run, it returns false and leaves the outputs untouched.
bool Kelto_ClientContainerInstance_Attachment::GetTransformIfSet(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) const
{
    if (!GetFlag(FLAG_TRANSFORM_GIVEN))
        return false;
    rxPosition = GetPosition();
    rxOrientation = GetOrientation();
    return true;
}

// An attachment that follows the physics object has no mesh of its own, so it answers with the
// shared one the caller supplies. Others give the bound mesh, or null while unbound.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Attachment::GetMarkerMesh(Kelto_ClientContainerInstance* pxSharedMesh) const
{
    return GetAttachmentDefinition().ShouldAttachToPhysicsObject() ? pxSharedMesh : m_pxParentMeshForMarker;
}

void Kelto_ClientContainerInstance_Attachment::Render(u32 uFlags, const Kelto_ContainerTraversalMask& xFilter)
{
    // A bound attachment is drawn by the animation of the mesh it hangs on.
    if (m_pxParentMeshForMarker || !m_pxAttachedInstance)
        return;
    // The filter is tested on the child's mask, because the wrapper's also carries its own bits
    // and could pass when the child alone wouldn't.
    if (IsInView() && m_pxAttachedInstance->GetTraversalMask().Passes(xFilter))
        m_pxAttachedInstance->Render(uFlags, xFilter);
}

void Kelto_ClientContainerInstance_Attachment::RenderShadow(bool bSkipA, bool bSkipB)
{
    if (m_pxParentMeshForMarker || !m_pxAttachedInstance)
        return;
    // Asks for the same feature bits that the wrapper sets in its own mask, but tests them on the
    // child. IsInView isn't consulted, as something out of view can still cast a shadow into it.
    Kelto_ContainerTraversalMask xShadowFilter;
    xShadowFilter.SetFeatureBits(2);
    if (m_pxAttachedInstance->GetTraversalMask().Passes(xShadowFilter))
        m_pxAttachedInstance->RenderShadow(bSkipA, bSkipB);
}

bool Kelto_ClientContainerInstance_Attachment::GetBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre)
{
    return m_pxAttachedInstance && m_pxAttachedInstance->GetBoundingSphere(rfRadius, rxCentre);
}

bool Kelto_ClientContainerInstance_Attachment::GetVisualBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre)
{
    return m_pxAttachedInstance && m_pxAttachedInstance->GetVisualBoundingSphere(rfRadius, rxCentre);
}

// As with the spheres, false means the output hasn't been written when there is no child.
bool Kelto_ClientContainerInstance_Attachment::GetBoundingBox(Kelto_Bounding_Box& rxBox)
{
    return m_pxAttachedInstance && m_pxAttachedInstance->GetBoundingBox(rxBox);
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Attachment::FindMarkerMesh(u32 uMarkerHash)
{
    return m_pxAttachedInstance ? m_pxAttachedInstance->FindMarkerMesh(uMarkerHash) : nullptr;
}

// Nested attachments are followed down through the child's own answer. An empty wrapper gives
// null, not itself.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Attachment::GetLeafInstance()
{
    return m_pxAttachedInstance ? m_pxAttachedInstance->GetLeafInstance() : nullptr;
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Attachment::FindByPhysicsHandle(s32 iHandle)
{
    return m_pxAttachedInstance ? m_pxAttachedInstance->FindByPhysicsHandle(iHandle) : nullptr;
}

// An empty wrapper has nothing to register, so it answers false.
bool Kelto_ClientContainerInstance_Attachment::IsRegistrableChild() const
{
    return m_pxAttachedInstance && m_pxAttachedInstance->IsRegistrableChild();
}

void Kelto_ClientContainerInstance_Attachment::RefreshBounds()
{
    if (m_pxAttachedInstance)
        m_pxAttachedInstance->RefreshBounds();
}

bool Kelto_ClientContainerInstance_Attachment::HasBounds() const
{
    return m_pxAttachedInstance && m_pxAttachedInstance->HasBounds();
}

// Lets another attachment hang on a marker inside this one's child. It refuses itself, since it
// would otherwise follow the very child it places. It also refuses when it has a marker hash of
// its own, so a child meant for a marker doesn't serve as a mount for others.
bool Kelto_ClientContainerInstance_Attachment::AttachToMarker(Kelto_ClientContainerInstance_Attachment* pxAttachment)
{
    if (pxAttachment == this || !m_pxAttachedInstance || GetAttachmentDefinition().m_uMarkerHash != 0)
        return false;
    return m_pxAttachedInstance->AttachToMarker(pxAttachment);
}

void Kelto_ClientContainerInstance_Attachment::SetExternallyControlled()
{
    SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL);
    if (m_pxAttachedInstance)
        m_pxAttachedInstance->SetExternallyControlled();
}

// The ID is passed on unchanged, because Initialise gives the child the wrapper's own unique ID
// and so both count from the same base.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Attachment::FindByRelativeUniqueID(u32 uRelativeID)
{
    return m_pxAttachedInstance ? m_pxAttachedInstance->FindByRelativeUniqueID(uRelativeID) : nullptr;
}

// The wrapper is checked first, so it hides a child with the same hash.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Attachment::FindByDefinitionHash(u32 uHash)
{
    if (GetContainerHash() == uHash)
        return this;
    return m_pxAttachedInstance ? m_pxAttachedInstance->FindByDefinitionHash(uHash) : nullptr;
}

// The wrapper is visited without testing the filter, which only decides whether the child is
// entered; a caller that wants the wrapper filtered must test it beforehand. The stop flag is read
// after that visit, so the visitor can end the walk right here.
void Kelto_ClientContainerInstance_Attachment::Visit(Kelto_ClientContainerInstanceVisitor& rxVisitor,
                                                     const Kelto_ContainerTraversalMask& xFilter)
{
    rxVisitor.Visit(*this);
    if (!rxVisitor.m_uStop && m_pxAttachedInstance &&
        Kelto_ContainerInstanceOperation::TestFilter(m_pxAttachedInstance->GetTraversalMask(), xFilter))
        m_pxAttachedInstance->Visit(rxVisitor, xFilter);
}

// The base handles the wrapper's own switch first, then the child follows; OnSwitchedOn keeps the
// same order.
void Kelto_ClientContainerInstance_Attachment::OnSwitchedOff()
{
    Kelto_ClientContainerInstance::OnSwitchedOff();
    if (m_pxAttachedInstance)
        m_pxAttachedInstance->SwitchOff();
}

void Kelto_ClientContainerInstance_Attachment::OnSwitchedOn()
{
    Kelto_ClientContainerInstance::OnSwitchedOn();
    if (m_pxAttachedInstance)
        m_pxAttachedInstance->SwitchOn();
}

s32 Kelto_ClientContainerInstance_Attachment::WakeDynamicPhysics()
{
    return m_pxAttachedInstance ? m_pxAttachedInstance->WakeDynamicPhysics() : 0;
}

void Kelto_ClientContainerInstance_Attachment::DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "Attachment");
    if (!m_pxAttachedInstance)
        return;
    // Read once, so that the shift and its undoing always agree.
    const bool bIndent = Kelto_Container_System::GetRenderStates();
    if (bIndent)
        rxPosition.x += fINDENT;
    m_pxAttachedInstance->DebugDisplay(uColour, rxPosition);
    // Takes back only the x shift: an x of 100 becomes 140 for the child and 100 again afterwards.
    // Any change the child made to y is kept for whatever is displayed next.
    if (bIndent)
        rxPosition.x -= fINDENT;
}
