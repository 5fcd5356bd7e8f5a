/*
 * Builds, copies, updates and tears down an animated object that holds a set of skins, a tree of
 * controllers under one root group, and a linked list of attachments that may carry further
 * animations. Skins fill slots, slot 0 first, and a skin change re-resolves attachment markers and
 * rebuilds the merged boxes. A frame stamp limits unforced updates to one per frame; each update
 * advances the controllers, then the modifiers, then the attachments, which receive the same step.
 * Searches and detaching descend through carried animations. Construction must clear the members,
 * create the root group and set skin 0 before Initialise() runs its first forced update.
 */
#include "kelto/independent/animation/kelto_animation.h"

#include "kelto/independent/animation/kelto_animation_bonedatamodifier.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animation_profile.h"
#include "kelto/independent/animation/kelto_animation_ragdollview.h"
#include "kelto/independent/core/kelto_project.h"
#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Stands for "not yet done" in the frame stamps. It differs from any ordinary frame number, so the
// next unforced Update() or sound pass goes ahead.
const u32 NO_FRAME = 0xFFFFFFFFu;
} // namespace

// Gives the raw members a defined value before anything else runs. SetSkin() reads the slots and
// the skin count and deletes the merged boxes, and InvalidateCachedData() walks the attachment
// list, so all of these must be null or zero first.
void Kelto_Animation::ConstructMembers()
{
    m_pxIKSolver = nullptr;
    m_uLastIKCount = 0;
    m_bIKEnabled = true;
    m_uSkinCount = 0;
    for (u32 u = 0; u < KELTO_ANIMATION_SKIN_COUNT; ++u)
        m_apxSkins[u] = nullptr;
    m_pxMergedSectionBoxes = nullptr;
    for (u32 u = 0; u < 4; ++u)
        m_auLOSExclusions[u] = 0;
    m_uLastUpdateFrame = NO_FRAME;
    m_uLastSoundFrame = NO_FRAME;
    m_uLastRenderFrame = NO_FRAME;
    m_uTransformChangeCount = 0;
    m_uEntityGuid = KELTO_ANIMATION_NO_ENTITY;
    // The owner sets the colour; until then the tint is white.
    m_xTint = Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
    m_fTextureAnimationTime = 0.0f;
    m_fTextureAnimationRate = 1.0f;
    m_uTextureAnimationSequence = 0;
    m_xPosition = Kelto_Maths::ZeroVector3;
    m_xOrientation.SetIdentity();
    m_xOrientationQuat = Kelto_Maths::IdentityQuat;
    m_bOrientationQuatStale = false;
    m_uRenderFlags = 0;
    m_pxParent = nullptr;
    m_pxFirstAttachment = nullptr;
    m_iNumSkinElements = 0;
    m_puSkinElements = nullptr;
    m_iNumBoneWeights = 0;
    m_pfBoneWeights = nullptr;
    m_bBoneWeightsSet = false;
    m_pxSoundMarkers = nullptr;
    m_pxRagdollView = nullptr;
    m_bHasLightingSample = false;
}

void Kelto_Animation::CreateRootGroup()
{
    // A failed allocation leaves the root null, which every step reads as inactive.
    Kelto_AnimationController_Group* pxRoot = KELTO_NEW Kelto_AnimationController_Group(
        KELTO_ANIMATION_ROOT_GROUP_HASH, ROOT_GROUP_FLAGS, ROOT_GROUP_PRIORITY, nullptr);
    // The group needs its owner before it is handed over; the null case still reaches
    // SetRootControllerGroup() below, so the controller data holds a defined value either way.
    if (pxRoot)
        pxRoot->SetOwner(this);
    m_xControllerData.SetRootControllerGroup(pxRoot);
}

// The order matters: the members are cleared before SetSkin() reads them, and both the root group
// and skin 0 are in place before Initialise(), which asserts the skin and runs the first update.
Kelto_Animation::Kelto_Animation(u32 uSkinHashID)
{
    ConstructMembers();
    InvalidateCachedData();
    CreateRootGroup();
    SetSkin(uSkinHashID, 0);
    Initialise();
}

// Initialise() comes before CopyFrom() because it resets position, orientation, alpha and render
// flags, and would wipe the copied values if it ran later. The copy starts with no parent and no
// entity, since CopyFrom() transfers neither.
Kelto_Animation::Kelto_Animation(const Kelto_Animation& xSource)
{
    ConstructMembers();
    InvalidateCachedData();
    CreateRootGroup();
    // Ascending order is required: SetSkin() refuses a higher slot while slot 0 is empty. With the
    // skins already matched here, CopyFrom() is called with bTakeSkins false and finds nothing to
    // change in the slots.
    for (u32 u = 0; u < KELTO_ANIMATION_SKIN_COUNT; ++u)
        SetSkin(xSource.GetSkinHashID(u), u);
    Initialise();
    CopyFrom(xSource, false, false, true);
}

// Breaks links to other objects before freeing what this animation owns. The parent is told first,
// then the attachments go, and the modifiers are notified before their lists are cleared, because
// the lists are the only way used here to reach them.
Kelto_Animation::~Kelto_Animation()
{
    if (m_pxParent)
    {
        // The carrying attachment must not destroy this animation a second time.
        Kelto_Animation* pxParent = m_pxParent;
        m_pxParent = nullptr;
        pxParent->ForgetCarriedChild(this);
    }
    DestroyAttachments();
    delete[] m_puSkinElements;
    m_puSkinElements = nullptr;
    delete[] m_pfBoneWeights;
    m_pfBoneWeights = nullptr;
    StopAllSoundMarkers();
    // The sample is handed back only if one is held. The render service may be absent, and the
    // flag is dropped in that case too.
    if (m_bHasLightingSample)
    {
        if (Kelto_Animation_RenderService* pxRender = Kelto_Animation_Services::GetRender())
            pxRender->ReleaseLightingSample(*this);
        m_bHasLightingSample = false;
    }
    delete m_pxRagdollView;
    m_pxRagdollView = nullptr;
    // Modifiers outlive their animation: they must forget it, bone-data list first.
    ForEachModifier(m_xBoneDataModifiers, [](Kelto_Animation_BoneDataModifier* pxModifier) {
        pxModifier->OnAnimationDestroyed();
    });
    ForEachModifier(m_xUpdateModifiers, [](Kelto_Animation_BoneDataModifier* pxModifier) {
        pxModifier->OnAnimationDestroyed();
    });
    m_xBoneDataModifiers.Clear();
    m_xUpdateModifiers.Clear();
    m_xControllerData.DestroyRootControllerGroup();
    delete[] m_pxMergedSectionBoxes;
    m_pxMergedSectionBoxes = nullptr;
}

// Returns the animation to its starting state and primes its derived data once. Skins, root group
// and attachments are kept; skin 0 must already be set. It clears m_pxParent without telling the
// parent, so it is meant for an animation that nothing carries.
void Kelto_Animation::Initialise()
{
    KELTO_ASSERT(m_apxSkins[0], "Kelto_Animation::Initialise() called with no skin.");
    m_uLastUpdateFrame = NO_FRAME;
    m_xControllerData.SetChangeCount(1);
    InvalidateCachedData();
    m_uEntityGuid = KELTO_ANIMATION_NO_ENTITY;
    // Only the alpha is reset; red, green and blue keep whatever the owner set.
    m_xTint.a = 1.0f;
    m_pxIKSolver = nullptr;
    m_uLastIKCount = 0;
    m_bIKEnabled = true;
    m_pxParent = nullptr;
    m_xPosition = Kelto_Maths::ZeroVector3;
    m_xOrientation.SetIdentity();
    m_xOrientationQuat = Kelto_Maths::IdentityQuat;
    m_bOrientationQuatStale = false;
    m_uRenderFlags = 0;
    // The game's defaults; without them (none, or no memory) every element reads as on.
    u8* puSkinElements = nullptr;
    const s32 iNumSkinElements = Kelto_Project_SkinElements::Create(&puSkinElements);
    // Passes ownership of the array on, and frees the one held before. A null array is stored with
    // a count of 0.
    SetSkinElements(puSkinElements, iNumSkinElements);
    delete[] m_pfBoneWeights;
    m_pfBoneWeights = nullptr;
    m_iNumBoneWeights = 0;
    m_bBoneWeightsSet = false;
    // Records of an earlier life of this animation must not leak from the pool.
    StopAllSoundMarkers();
    m_xControllerData.SetCombinedFlags(0);
    // A zero step evaluates the controllers without moving the texture time. The steps after it
    // run from bone data to model-space transforms, root motion and bounding spheres.
    Update(0.0f, true);
    m_xControllerData.RefreshBoneData(*this, 0);
    m_xModelSpaceTransforms.Update(*this);
    m_xControllerData.UpdateRootMotion(*this);
    m_xBoundsData.UpdateBoundingSpheres(*this);
    // The forced update above stamped the current frame. Putting NO_FRAME back lets the first
    // ordinary Update() run even in this same frame, and invalidating again keeps the primed
    // results from being taken as current.
    m_uLastUpdateFrame = NO_FRAME;
    InvalidateCachedData();
}

// Marks derived data as out of date without freeing it. The attachments are included because their
// transforms depend on the animation that carries them.
void Kelto_Animation::InvalidateCachedData()
{
    m_xControllerData.InvalidateVersions();
    m_xBoundsData.InvalidateVersions();
    m_xModelSpaceTransforms.Invalidate();
    m_uTransformChangeCount = 0;
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
        pxAttachment->InvalidateTransform();
}

// Makes this animation match the source in state, controllers, skin elements, bone weights and, on
// request, attachments. Copying onto itself does nothing. Skins are replaced only if bTakeSkins is
// set; otherwise differing skins are kept and merely asserted to have equal bone counts. The
// unnamed third parameter has no effect.
void Kelto_Animation::CopyFrom(const Kelto_Animation& xSource, bool bTakeSkins, bool, bool bCopyAttachments)
{
    if (&xSource == this)
        return;
    // Emptying the list first means SetSkin() below has no old attachment markers to resolve, and
    // the cloned list can later take over the head pointer.
    DetachAllAttachments(false);
    for (u32 u = 0; u < KELTO_ANIMATION_SKIN_COUNT; ++u)
    {
        if (m_apxSkins[u] == xSource.m_apxSkins[u])
            continue;
        if (bTakeSkins)
            SetSkin(xSource.GetSkinHashID(u), u);
        else
            KELTO_ASSERT(m_apxSkins[u] == nullptr || xSource.m_apxSkins[u] == nullptr ||
                             m_apxSkins[u]->GetNumberOfBones() == xSource.m_apxSkins[u]->GetNumberOfBones(),
                         "m_apxSkins[i] == NULL || pxSrcAnim->m_apxSkins[i] == NULL || m_apxSkins[i]->NumberOfBones "
                         "== pxSrcAnim->m_apxSkins[i]->NumberOfBones");
    }
    // The frame stamp comes along with the state: if the source was already updated this frame, an
    // unforced Update() on the copy does not advance it a second time.
    m_uLastUpdateFrame = xSource.m_uLastUpdateFrame;
    m_xTint = xSource.m_xTint;
    m_fTextureAnimationTime = xSource.m_fTextureAnimationTime;
    m_fTextureAnimationRate = xSource.m_fTextureAnimationRate;
    m_uTextureAnimationSequence = xSource.m_uTextureAnimationSequence;
    m_xPosition = xSource.m_xPosition;
    m_xOrientation = xSource.m_xOrientation;
    m_xOrientationQuat = xSource.m_xOrientationQuat;
    m_bOrientationQuatStale = xSource.m_bOrientationQuatStale;
    m_uRenderFlags = xSource.m_uRenderFlags;
    m_xControllerData.CopyStateFrom(xSource.m_xControllerData);
    m_uTransformChangeCount = xSource.m_uTransformChangeCount;
    m_xBoundsData = xSource.m_xBoundsData;
    m_xModelSpaceTransforms = xSource.m_xModelSpaceTransforms;

    // The old tree goes before the new one is installed. If the source has no root, or the new
    // root cannot be allocated, the rest of the copy still proceeds.
    m_xControllerData.DestroyRootControllerGroup();
    const Kelto_AnimationController_Group* pxSourceRoot = xSource.GetRootControllerGroup();
    if (pxSourceRoot)
    {
        // The root is not in a store: it is made here and its children clone into it.
        Kelto_AnimationController_Group* pxRoot = KELTO_NEW Kelto_AnimationController_Group(
            pxSourceRoot->GetHashID(), pxSourceRoot->GetFlags(), pxSourceRoot->GetPriority(), nullptr);
        if (pxRoot)
        {
            pxRoot->SetOwner(this);
            pxRoot->SetName(pxSourceRoot->GetName());
            // Copies the pose contents, not the pointer, so the two roots keep separate poses.
            // Either pose may be null, and then the new root's pose is left as created.
            if (pxSourceRoot->GetPose() && pxRoot->GetPose())
                *pxRoot->GetPose() = *pxSourceRoot->GetPose();
            m_xControllerData.SetRootControllerGroup(pxRoot);
            // Siblings are chained through their blends, so the walk goes from child to blend to
            // next controller and ends at a child that has no blend. The new root must be
            // installed before this loop, because the children clone into this animation through
            // it.
            for (const Kelto_AnimationController* pxChild = pxSourceRoot->GetFirstChild(); pxChild;
                 pxChild = pxChild->GetBlend() ? pxChild->GetBlend()->GetNextController() : nullptr)
                pxChild->CloneInto(*this);
        }
    }
    // The clone is made for this animation as its carrier. The loop then visits the whole new
    // chain and ties the attachments' lifetime to this animation.
    if (bCopyAttachments && xSource.m_pxFirstAttachment)
    {
        m_pxFirstAttachment = xSource.m_pxFirstAttachment->Clone(this);
        for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
             pxAttachment = pxAttachment->GetNext())
        {
            pxAttachment->SetDeleteWithParent(true);
            // A copy that shares its source's effect or light must not release it under the source.
            if (!pxAttachment->SharesHeldObjectWhenCloned())
                pxAttachment->SetOwnsObject(true);
        }
    }

    // The count goes with the array: a copy never reads past the states it holds.
    delete[] m_puSkinElements;
    m_puSkinElements = nullptr;
    m_iNumSkinElements = 0;
    if (xSource.m_puSkinElements && xSource.m_iNumSkinElements > 0)
    {
        m_puSkinElements = KELTO_NEW u8[static_cast<u32>(xSource.m_iNumSkinElements)];
        if (m_puSkinElements)
        {
            // The count is set only once the memory exists. If the allocation fails it stays 0
            // with a null array, and IsSkinElementEnabled() then reports elements as on. Stored
            // values are normalised to 1 or 0.
            m_iNumSkinElements = xSource.m_iNumSkinElements;
            for (s32 i = 0; i < m_iNumSkinElements; ++i)
                m_puSkinElements[i] = xSource.IsSkinElementEnabled(i) ? 1 : 0;
        }
    }

    delete[] m_pfBoneWeights;
    m_pfBoneWeights = nullptr;
    m_bBoneWeightsSet = xSource.m_bBoneWeightsSet;
    m_iNumBoneWeights = 0;
    if (xSource.m_pfBoneWeights && xSource.m_iNumBoneWeights > 0)
    {
        m_pfBoneWeights = KELTO_NEW f32[static_cast<u32>(xSource.m_iNumBoneWeights)];
        if (m_pfBoneWeights)
        {
            m_iNumBoneWeights = xSource.m_iNumBoneWeights;
            for (s32 i = 0; i < m_iNumBoneWeights; ++i)
                m_pfBoneWeights[i] = xSource.m_pfBoneWeights[i];
        }
    }
    for (u32 u = 0; u < 4; ++u)
        m_auLOSExclusions[u] = xSource.m_auLOSExclusions[u];
}

// Creates the view on first request and returns the same one afterwards. This animation owns it
// and deletes it in the destructor, so callers must not. A failed allocation returns null and is
// tried again at the next call.
Kelto_Physics_RagdollAnimation* Kelto_Animation::GetRagdollAnimation()
{
    if (!m_pxRagdollView)
        m_pxRagdollView = KELTO_NEW Kelto_Animation_RagdollView(*this);
    return m_pxRagdollView;
}

// Returns 0 for a slot without a skin. SetSkin() treats 0 as "clear this slot", so the result can
// be passed straight to it when slots are copied.
u32 Kelto_Animation::GetSkinHashID(u32 uSkinIndex) const
{
    const Kelto_Hierarchy* pxSkin = GetSkin(uSkinIndex);
    return pxSkin ? pxSkin->GetHashID() : 0;
}

// Fills, replaces or clears one slot. Hash 0 clears it; a non-zero hash that is not found asserts
// and clears it as well. A bad slot number, a higher slot without skin 0, or a higher skin with a
// different bone count leaves everything as it was.
void Kelto_Animation::SetSkin(u32 uSkinHashID, u32 uSkinIndex)
{
    if (uSkinIndex >= KELTO_ANIMATION_SKIN_COUNT)
    {
        KELTO_ASSERT(uSkinIndex < KELTO_ANIMATION_SKIN_COUNT, "Invalid skin slot");
        return;
    }
    // Slot 0 sets the bone count that the others must match, and the checks below dereference it
    // for a higher slot, so it must be present.
    if (uSkinIndex != 0 && !m_apxSkins[0])
    {
        KELTO_ASSERT(false, "You must set skin 0 on an animation before setting any others");
        return;
    }
    Kelto_Hierarchy* pxNewSkin = uSkinHashID ? Kelto_Animation_System::FindSkin(uSkinHashID) : nullptr;
    KELTO_ASSERT(uSkinIndex == 0 || !pxNewSkin || m_apxSkins[0]->GetNumberOfBones() == pxNewSkin->GetNumberOfBones(),
                 "All Skins on animation must contain the same number of bones");
    // The assertion reports the mismatch and this test enforces it. Per-bone data such as the
    // merged boxes uses one bone index across all slots, which only works if the counts agree.
    if (uSkinIndex != 0 && pxNewSkin && m_apxSkins[0]->GetNumberOfBones() != pxNewSkin->GetNumberOfBones())
        return;
    if (pxNewSkin)
    {
        Kelto_Hierarchy* pxOldSkin = m_apxSkins[uSkinIndex];
        m_apxSkins[uSkinIndex] = pxNewSkin;
        // The count tracks occupied slots, so replacing a skin leaves it alone: only empty to
        // filled adds one, and only filled to empty takes one away.
        if (!pxOldSkin)
            ++m_uSkinCount;
        // Runs after the new skin is in its slot, because the search reads the slots; the old skin
        // is passed separately, as it is the only place where the stored marker index still makes
        // sense.
        if (pxOldSkin)
            ResolveAttachmentMarkers(uSkinIndex, *pxOldSkin);
        // A replaced main skin is re-evaluated at once with a zero step, so no time passes. A
        // first skin needs no update here: the constructors call Initialise() afterwards, which
        // does it.
        if (pxOldSkin && uSkinIndex == 0)
            Update(0.0f, true);
    }
    else
    {
        if (m_apxSkins[uSkinIndex])
            --m_uSkinCount;
        m_apxSkins[uSkinIndex] = nullptr;
        KELTO_ASSERTF(uSkinHashID == 0, "Skin '%s' (0x%08x) not found", "unknown", uSkinHashID);
    }
    // Reached on replacing and on clearing alike, so neither the marker data nor the merged boxes
    // describe a skin that has left its slot.
    m_xMarkerPointData.Clear();
    RebuildMergedSectionBoxes();
}

// Looks through the markers of the filled slots first, then recursively through the animations
// carried by attachments. The comparison with this keeps an attachment that reports its own
// carrier from causing endless recursion.
bool Kelto_Animation::HasMarker(u32 uMarkerHashID) const
{
    for (const Kelto_Hierarchy* pxSkin : m_apxSkins)
    {
        if (!pxSkin)
            continue;
        for (const Kelto_Hierarchy_MarkerPoint& xMarker : pxSkin->GetSkeleton().m_axMarkerPoints)
            if (xMarker.m_uNameHash == uMarkerHashID)
                return true;
    }
    for (const Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        const Kelto_Animation* pxCarried = const_cast<Kelto_AnimationAttachment*>(pxAttachment)->GetAnimation();
        if (pxCarried && pxCarried != this && pxCarried->HasMarker(uMarkerHashID))
            return true;
    }
    return false;
}

// Keeps attachments on the same named marker after a skin change, since a marker's index may
// differ between skins. The old index is turned into a name hash, and that hash is looked up in
// the current skins. For example, a marker at index 3 of the old skin that sits at index 5 of the
// new one moves the attachment from 3 to 5.
void Kelto_Animation::ResolveAttachmentMarkers(u32 uSkinIndex, const Kelto_Hierarchy& xOldSkin)
{
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        const s32 iSlot = pxAttachment->GetSkinIndex();
        // Skips attachments without a marker, those in slots below the changed one, and those
        // whose slot number is out of range. Lower slots are unaffected by the change.
        if (pxAttachment->GetMarkerIndex() < 0 || iSlot < static_cast<s32>(uSkinIndex) ||
            iSlot >= static_cast<s32>(KELTO_ANIMATION_SKIN_COUNT))
            continue;
        // The changed slot already holds the new skin, so its old index must be read from
        // xOldSkin; other slots still hold the skin their index refers to.
        const Kelto_Hierarchy* pxMarkerSkin = iSlot == static_cast<s32>(uSkinIndex) ? &xOldSkin : m_apxSkins[iSlot];
        const std::vector<Kelto_Hierarchy_MarkerPoint>* paxMarkers =
            pxMarkerSkin ? &pxMarkerSkin->GetSkeleton().m_axMarkerPoints : nullptr;
        const std::size_t uIndex = static_cast<std::size_t>(pxAttachment->GetMarkerIndex());
        const u32 uHash = paxMarkers && uIndex < paxMarkers->size() ? (*paxMarkers)[uIndex].m_uNameHash : 0;
        s32 iNewMarkerIndex = -1;
        // The search starts at the changed slot and moves upwards, so an attachment may end up in
        // a different slot from before. The first skin with the marker wins, and index and slot
        // are then written together.
        for (u32 u = uSkinIndex; u < KELTO_ANIMATION_SKIN_COUNT; ++u)
        {
            if (m_apxSkins[u] && FindMarkerPointIndex(*m_apxSkins[u], uHash, iNewMarkerIndex))
            {
                pxAttachment->SetMarkerIndex(iNewMarkerIndex);
                pxAttachment->SetSkinIndex(static_cast<s32>(u));
                break;
            }
            // Resets the result after a miss, so the assertion below sees -1 exactly when no slot
            // had the marker.
            iNewMarkerIndex = -1;
        }
        KELTO_ASSERTF(iNewMarkerIndex != -1,
                      "ERROR in SetSkin: New skin ('%s') doesn't have a marker point with hash ID '%x'.\n\n"
                      "Attachment ID '%d''s marker point is no longer valid.",
                      m_apxSkins[uSkinIndex] ? m_apxSkins[uSkinIndex]->GetName().GetString() : "", uHash,
                      (int)pxAttachment->GetID());
    }
}

// Hangs a child animation on a named marker. False means that nothing was attached.
bool Kelto_Animation::AttachAnimation(Kelto_Animation* pxChildAnimation, u32 uMarkerHash, bool bOwnsChild, s32 iID)
{
    KELTO_ASSERT(uMarkerHash != KELTO_HASH_ID_UNSET, "uMarkerHash != KELTO_HASH_ID_UNSET");
    KELTO_ASSERT(pxChildAnimation, "pxChildAnimation");
    if (!pxChildAnimation)
        return false;
    Kelto_AnimationAttachment_Animation* pxAttachment =
        KELTO_NEW Kelto_AnimationAttachment_Animation(pxChildAnimation, bOwnsChild);
    if (!pxAttachment)
        return false;
    pxAttachment->SetID(iID);
    // A failed link destroys the attachment (never the child, which the caller keeps then).
    return pxAttachment->LinkToAnimation(this, uMarkerHash, true);
}

bool Kelto_Animation::AttachAnimationToBone(Kelto_Animation* pxChildAnimation, const Kelto_Vector_3& xOffsetPosition,
                                            const Kelto_Quat& xOffsetRotation, s32 iBoneIndex, bool bOwnsChild, s32 iID)
{
    KELTO_ASSERT(pxChildAnimation, "Null Child Animation");
    if (!pxChildAnimation)
        return false;
    Kelto_AnimationAttachment_BoneRelativeAnimation* pxAttachment =
        KELTO_NEW Kelto_AnimationAttachment_BoneRelativeAnimation(pxChildAnimation, bOwnsChild, false);
    if (!pxAttachment)
        return false;
    // The ID is set before linking, so it is already in place when the attachment joins the list.
    pxAttachment->SetID(iID);
    if (pxAttachment->LinkToBone(this, xOffsetPosition, xOffsetRotation, iBoneIndex, true))
        return true;
    // This link leaves a failed attachment to the caller, unlike the marker link in
    // AttachAnimation(), so it is deleted here.
    delete pxAttachment;
    return false;
}

// Searches depth first: an attachment's own child is compared, then that child's attachments,
// before the next one in the list. It returns true at the first match, wherever in the tree it
// was.
bool Kelto_Animation::DetachChildAnimation(Kelto_Animation* pxChildAnimation)
{
    if (!pxChildAnimation)
    {
        KELTO_ASSERT(pxChildAnimation, "pxChildAnimation");
        return false;
    }
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        Kelto_Animation* pxCarried = pxAttachment->GetAnimation();
        if (!pxCarried)
            continue;
        if (pxCarried == pxChildAnimation)
        {
            // The loop must end right after the unlink, as the attachment's next pointer can no
            // longer be relied on.
            pxAttachment->Unlink();
            return true;
        }
        if (pxCarried != this && pxCarried->DetachChildAnimation(pxChildAnimation))
            return true;
    }
    return false;
}

// Called from the child's destructor. The attachment is first made to forget the child, then
// unlinked, so the unlink does not act on an object that is being destroyed.
void Kelto_Animation::ForgetCarriedChild(Kelto_Animation* pxChildAnimation)
{
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        if (pxAttachment->GetAnimation() != pxChildAnimation)
            continue;
        if (auto* pxMarkerKind = dynamic_cast<Kelto_AnimationAttachment_Animation*>(pxAttachment))
            pxMarkerKind->ForgetChild();
        else if (auto* pxBoneKind = dynamic_cast<Kelto_AnimationAttachment_BoneRelativeAnimation*>(pxAttachment))
            pxBoneKind->ForgetChild();
        pxAttachment->Unlink();
        return;
    }
    // Reached when no attachment in this list carries the child; the search then continues in the
    // animations carried further down.
    DetachChildAnimation(pxChildAnimation);
}

// Takes the head off again and again instead of walking the list, because detaching changes the
// links. bDelete is passed on to each attachment.
void Kelto_Animation::DetachAllAttachments(bool bDelete)
{
    while (m_pxFirstAttachment)
    {
        Kelto_AnimationAttachment* pxHead = m_pxFirstAttachment;
        pxHead->Detach(bDelete);
        // An unlink that failed must not keep the loop going.
        if (m_pxFirstAttachment == pxHead)
            break;
    }
}

void Kelto_Animation::DestroyAttachments()
{
    while (m_pxFirstAttachment)
    {
        Kelto_AnimationAttachment* pxHead = m_pxFirstAttachment;
        // The held object is released while the attachment is still linked; the unlink then
        // advances the list head.
        pxHead->ReleaseObject();
        pxHead->Unlink();
        if (m_pxFirstAttachment == pxHead)
            break;
    }
}

// Returns the first match in depth-first order, or null. IDs are not checked for being unique: if
// the first attachment carries a child with ID 7 and the second attachment here is also 7, the one
// inside the child is returned.
Kelto_AnimationAttachment* Kelto_Animation::FindAttachmentByID(s32 iID) const
{
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        if (pxAttachment->GetID() == iID)
            return pxAttachment;
        const Kelto_Animation* pxCarried = pxAttachment->GetAnimation();
        if (pxCarried && pxCarried != this)
            if (Kelto_AnimationAttachment* pxFound = pxCarried->FindAttachmentByID(iID))
                return pxFound;
    }
    return nullptr;
}

Kelto_AnimationAttachment* Kelto_Animation::FindAttachmentByMarkerIndex(s32 iMarkerIndex) const
{
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        if (pxAttachment->GetMarkerIndex() == iMarkerIndex)
            return pxAttachment;
        const Kelto_Animation* pxCarried = pxAttachment->GetAnimation();
        if (pxCarried && pxCarried != this)
            if (Kelto_AnimationAttachment* pxFound = pxCarried->FindAttachmentByMarkerIndex(iMarkerIndex))
                return pxFound;
    }
    return nullptr;
}

void Kelto_Animation::SetAttachmentsHidden(bool bHidden)
{
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
        pxAttachment->SetHidden(bHidden);
}

// Turns a given transform into an offset from the bone and attaches with that. If the conversion
// fails, no attachment is created and the child stays with the caller.
bool Kelto_Animation::AttachAnimationToBoneAtTransform(Kelto_Animation* pxChildAnimation, const Kelto_Vector_3& xPosition,
                                                       const Kelto_Quat& xRotation, s32 iBoneIndex, bool bOwnsChild,
                                                       s32 iID)
{
    KELTO_ASSERT(pxChildAnimation, "Null Child Animation");
    if (!pxChildAnimation)
        return false;
    Kelto_Vector_3 xOffsetPosition;
    Kelto_Quat xOffsetRotation;
    if (!GetTransformRelativeToBone(xPosition, xRotation, iBoneIndex, xOffsetPosition, xOffsetRotation))
        return false;
    return AttachAnimationToBone(pxChildAnimation, xOffsetPosition, xOffsetRotation, iBoneIndex, bOwnsChild, iID);
}

// Builds one box per bone that encloses that bone's valid section boxes from all skins. With valid
// x ranges of -1 to 1 and 0 to 3 for the same bone, the result is -1 to 3. Fewer than two skins,
// no bones or no memory leave the pointer null.
void Kelto_Animation::RebuildMergedSectionBoxes()
{
    delete[] m_pxMergedSectionBoxes;
    m_pxMergedSectionBoxes = nullptr;
    if (m_uSkinCount < 2 || !m_apxSkins[0])
        return;
    const s32 iBones = m_apxSkins[0]->GetNumberOfBones();
    if (iBones <= 0)
        return;
    m_pxMergedSectionBoxes = KELTO_NEW Kelto_Bounding_Box[static_cast<u32>(iBones)];
    if (!m_pxMergedSectionBoxes)
        return;
    for (s32 j = 0; j < iBones; ++j)
    {
        Kelto_Bounding_Box& rxBox = m_pxMergedSectionBoxes[j];
        // Starting empty matters: a bone without a valid section in any skin keeps an empty box.
        rxBox.SetEmpty();
        for (u32 u = 0; u < KELTO_ANIMATION_SKIN_COUNT; ++u)
        {
            const Kelto_Hierarchy* pxSkin = m_apxSkins[u];
            // A skin may have no section boxes or fewer than it has bones, so the size is checked
            // before the index is used.
            if (!pxSkin || !pxSkin->m_bHasSectionBoundingBoxes ||
                static_cast<std::size_t>(j) >= pxSkin->m_axSectionBoundingBoxes.size())
                continue;
            const Kelto_Hierarchy_SectionBoundingBox& xSection = pxSkin->m_axSectionBoundingBoxes[j];
            if (xSection.m_uFlags & Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID)
                rxBox.Enclose(xSection.m_xBB);
        }
    }
}

// Advances the animation by a time step. The controllers, texture time and update modifiers run at
// most once per frame unless forced; the attachments are passed the call each time.
void Kelto_Animation::Update(f32 fTimeStep, bool bForce)
{
    Kelto_Animation_ProfileScope xProfile(KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_TIMERS,
                                          "Entity Render - Update Timers");
    // Exactly -1 means "use this frame's game time". It is replaced before anything uses it, so
    // the attachments receive the real step as well.
    if (fTimeStep == -1.0f)
        fTimeStep = Kelto_Timers::GetGameFrameTime();
    KELTO_ASSERT(fTimeStep >= 0.0f, "fTime>=0");
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (bForce || uFrame != m_uLastUpdateFrame)
    {
        const Kelto_AnimationController_Group* pxRoot = GetRootControllerGroup();
        KELTO_ASSERTF(!pxRoot || !pxRoot->GetPose() || !pxRoot->GetPose()->IsBlendError(),
                      "Entity %d has blend errors. Please try reproducing this in Tools for a full error log.",
                      (int)m_uEntityGuid);
        m_uLastUpdateFrame = uFrame;
        // The rate scales the step: a rate of 2 with a step of 0.5 adds 1. A zero step, as used by
        // Initialise() and SetSkin(), changes nothing.
        m_fTextureAnimationTime += m_fTextureAnimationRate * fTimeStep;
        m_xControllerData.Update(*this, fTimeStep, bForce);
        ForEachModifier(m_xUpdateModifiers,
                        [fTimeStep](Kelto_Animation_BoneDataModifier* pxModifier) { pxModifier->Update(fTimeStep); });
    }
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;)
    {
        // The next pointer is read beforehand because a finished attachment is detached and
        // deleted within this pass.
        Kelto_AnimationAttachment* pxNext = pxAttachment->GetNext();
        pxAttachment->Update(fTimeStep, bForce);
        if (pxAttachment->IsFinished())
            pxAttachment->Detach(true);
        pxAttachment = pxNext;
    }
}

// The update is forced, so it advances time on every call, while the sound pass is limited to one
// per frame by its own stamp. The stamp is taken even with bPlaySounds false, so a later call in
// that frame plays nothing.
void Kelto_Animation::UpdateAndPlaySounds(f32 fTimeStep, bool bPlaySounds)
{
    Update(fTimeStep, true);
    Kelto_Animation_ProfileScope xProfile(KELTO_CPU_PROFILE__ENTITY_RENDER_PLAY_SOUNDS,
                                          "Entity Render - Play Sounds For Last Frame");
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (uFrame == m_uLastSoundFrame)
        return;
    // Stamped first: the pass reaches carried animations, which must not run it a second time this frame.
    m_uLastSoundFrame = uFrame;
    if (bPlaySounds)
        PlaySoundsForLastFrame();
}

Kelto_AnimationController* Kelto_Animation::GetControllerAnimation(u32 uHashID) const
{
    return m_xControllerData.FindControllerAnimation(uHashID);
}

Kelto_AnimationController_Group* Kelto_Animation::CreateControllerGroup(u32 uHashID, u32 uFlags, u32 uPriority,
                                                                        Kelto_AnimationBlend* pxTween,
                                                                        Kelto_AnimationController_Group* pxParentGroup)
{
    return m_xControllerData.CreateControllerGroup(uHashID, uFlags, uPriority, pxTween, pxParentGroup, *this);
}

Kelto_AnimationController* Kelto_Animation::CreateControllerAnimation(u32 uHashID, u32 uFlags, u32 uPriority,
                                                                      u32 uAnimHashID, Kelto_AnimationBlend* pxTween,
                                                                      Kelto_AnimationController_Group* pxParentGroup)
{
    return m_xControllerData.CreateControllerAnimation(uHashID, uFlags, uPriority, uAnimHashID, pxTween,
                                                       pxParentGroup, *this);
}

bool Kelto_Animation::DestroyController(u32 uHashID)
{
    return m_xControllerData.DestroyController(uHashID);
}

Kelto_Hierarchy_Tween* Kelto_Animation::GetPose() const
{
    const Kelto_AnimationController_Group* pxRoot = GetRootControllerGroup();
    return pxRoot ? pxRoot->GetPose() : nullptr;
}

// Works as a cache: the flags are recomputed only when their version differs from the controllers'
// change count, so callers get current flags without a tree walk on each call.
u32 Kelto_Animation::GetCombinedControllerFlags()
{
    if (m_xControllerData.GetCombinedFlagsVersion() != m_xControllerData.GetChangeCount())
        m_xControllerData.UpdateCombinedFlags(*this);
    return m_xControllerData.GetCombinedFlags();
}

// Ignores a change only if both position and orientation are close to the stored ones. The stored
// values stay untouched in that case, so a run of tiny moves is measured from the last accepted
// transform and is taken once it adds up to enough.
void Kelto_Animation::SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (xPosition.IsWithinDistanceSquared(m_xPosition, 1.0e-6f) && xOrientation.ApproxEquals(m_xOrientation, 1.0e-6f))
        return;
    // The raised count tells dependants that the transform moved. The quaternion is only marked
    // stale here, not recomputed.
    ++m_uTransformChangeCount;
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    m_bOrientationQuatStale = true;
}

void Kelto_Animation::SetAlpha(f32 fAlpha, bool bRecurse)
{
    m_xTint.a = fAlpha;
    if (!bRecurse)
        return;
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
        pxAttachment->SetAlpha(fAlpha, bRecurse);
}

// The record is allocated on first use and reused afterwards. Setting values also switches the
// tint on, even if it was disabled before.
void Kelto_Animation::SetTextureAnimTint(f32 fFirst, f32 fSecond, const Kelto_RGBA& xColour)
{
    if (!m_pxTextureAnimTint)
        m_pxTextureAnimTint = std::make_unique<TextureAnimTint>();
    m_pxTextureAnimTint->fFirst = fFirst;
    m_pxTextureAnimTint->fSecond = fSecond;
    m_pxTextureAnimTint->xColour = xColour;
    m_pxTextureAnimTint->bEnabled = true;
}

// Switching off keeps the stored values, so switching on again restores them. Without an earlier
// SetTextureAnimTint() there is no record and the call does nothing.
void Kelto_Animation::EnableTextureAnimTint(bool bEnabled)
{
    if (m_pxTextureAnimTint)
        m_pxTextureAnimTint->bEnabled = bEnabled;
}

void Kelto_Animation::SetTintColour(f32 fRed, f32 fGreen, f32 fBlue, bool bRecurse)
{
    m_xTint.r = fRed;
    m_xTint.g = fGreen;
    m_xTint.b = fBlue;
    if (!bRecurse)
        return;
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
        pxAttachment->SetTintColour(fRed, fGreen, fBlue, bRecurse);
}

// Anything unknown counts as enabled: no array, or, after an assertion, an index out of range.
bool Kelto_Animation::IsSkinElementEnabled(s32 iIndex) const
{
    if (!m_puSkinElements)
        return true;
    if (iIndex >= 0 && iIndex < m_iNumSkinElements)
        return m_puSkinElements[iIndex] != 0;
    KELTO_ASSERT(false, "Skin element out of range!");
    return true;
}

// Without an array there is nowhere to record a change, so the call is dropped and elements go on
// reading as enabled.
void Kelto_Animation::SetSkinElementEnabled(s32 iIndex, bool bOn)
{
    if (!m_puSkinElements)
        return;
    if (iIndex >= 0 && iIndex < m_iNumSkinElements)
    {
        m_puSkinElements[iIndex] = bOn ? 1 : 0;
        return;
    }
    KELTO_ASSERT(false, "Skin element out of range!");
}

// Takes ownership of puElements, which must come from new[] and must not be the array already
// held, since that one is freed first. Null removes the array and forces the count to 0 whatever
// iCount says.
void Kelto_Animation::SetSkinElements(u8* puElements, s32 iCount)
{
    delete[] m_puSkinElements;
    m_puSkinElements = puElements;
    m_iNumSkinElements = puElements ? iCount : 0;
}

// Stores one weight, clamped to the range 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0. An invalid
// bone index is ignored.
void Kelto_Animation::SetBoneWeight(s32 iBone, f32 fWeight)
{
    // The array is sized on demand to skin 0. If the bone count has changed, say from 40 to 52,
    // the 40 old weights are discarded and 52 zeros take their place. After a failed allocation
    // the count is 0, so the next call tries again.
    if (m_apxSkins[0] && m_apxSkins[0]->GetNumberOfBones() != m_iNumBoneWeights)
    {
        delete[] m_pfBoneWeights;
        m_pfBoneWeights = nullptr;
        m_iNumBoneWeights = 0;
        const s32 iCount = m_apxSkins[0]->GetNumberOfBones();
        if (iCount > 0)
        {
            m_pfBoneWeights = KELTO_NEW f32[static_cast<u32>(iCount)];
            if (m_pfBoneWeights)
            {
                m_iNumBoneWeights = iCount;
                for (s32 i = 0; i < iCount; ++i)
                    m_pfBoneWeights[i] = 0.0f;
            }
        }
    }
    if (iBone < 0 || iBone >= m_iNumBoneWeights || !m_pfBoneWeights)
        return;
    m_pfBoneWeights[iBone] = fWeight < 0.0f ? 0.0f : (fWeight > 1.0f ? 1.0f : fWeight);
    m_bBoneWeightsSet = true;
}

f32 Kelto_Animation::GetBoneWeight(s32 iBone) const
{
    return (m_pfBoneWeights && iBone >= 0 && iBone < m_iNumBoneWeights) ? m_pfBoneWeights[iBone] : 0.0f;
}

// Keeps the array for reuse and only zeroes it. The count is 0 whenever the array is null, so the
// loop never touches a null pointer.
void Kelto_Animation::ClearBoneWeights()
{
    for (s32 i = 0; i < m_iNumBoneWeights; ++i)
        m_pfBoneWeights[i] = 0.0f;
    m_bBoneWeightsSet = false;
}

// Stores one flag per bone in four 32-bit words, which is why bones from 128 up are ignored. Bone
// 70 uses word 70 / 32 = 2 and bit 70 % 32 = 6, so the mask is 0x40; the other bits of the word
// are preserved.
void Kelto_Animation::SetBoneExcludedFromLOS(u32 uBone, bool bExcluded)
{
    if (uBone >= 128)
        return;
    const u32 uBit = 1u << (uBone % 32);
    m_auLOSExclusions[uBone / 32] = bExcluded ? (m_auLOSExclusions[uBone / 32] | uBit)
                                              : (m_auLOSExclusions[uBone / 32] & ~uBit);
}
