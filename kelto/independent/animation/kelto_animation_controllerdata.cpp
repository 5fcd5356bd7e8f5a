/*
 * Holds an animation's controllers in two hash stores and turns the tree they form into bones,
 * root motion and event flags. A new controller gets a checked hash ID, enters its store, learns
 * its owner and is then hung under a parent group; it goes when its parent removes it, and leaves
 * its store from its own destructor. Update moves the change count, and the pose steps compare
 * their versions with it to see whether they are due. A separate store version follows controllers
 * coming and going, which also makes root motion due again within one change.
 */
#include "kelto/independent/animation/kelto_animation_controllerdata.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/animation/kelto_animation_profile.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_generatedanimation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

#include <atomic>

namespace
{
// One count for every tree, so that a tree made where another was destroyed never shows the
// version its predecessor had.
std::atomic<u64> s_uNextStoreVersion{1};
} // namespace

// The change count starts at 1 and the step versions at 0, so each step is due on its first call.
// In the same way the found-group version (0) differs from the group store version (1), so the
// first main-thread lookup clears the sets before reading them.
Kelto_Animation_ControllerData::Kelto_Animation_ControllerData()
    : m_pxRootControllerGroup(nullptr),
      m_xControllerGroupContainer(4),
      m_xControllerAnimationContainer(4),
      m_uCombinedFlags(0),
      m_uChangeCount(1),
      m_uRootBoneVersion(0),
      m_uBoneDataVersion(0),
      m_uRootMotionVersion(0),
      m_uRootMotionStoreVersion(0),
      m_uCombinedFlagsVersion(0),
      m_uPartBoneDataVersion(0),
      m_iPartLastBone(-1),
      m_uStoreVersion(s_uNextStoreVersion.fetch_add(1, std::memory_order_relaxed)),
      m_uRootDeltasStoreVersion(0),
      m_uGroupStoreVersion(1),
      m_uFoundGroupVersion(0),
      m_axFoundGroups{}
{
}

// Takes a fresh number from the shared count instead of adding one to its own, which could land on
// a number another tree holds. Relaxed order is enough: only the uniqueness of the number matters,
// and no other data is published with it.
void Kelto_Animation_ControllerData::StoresChanged()
{
    m_uStoreVersion = s_uNextStoreVersion.fetch_add(1, std::memory_order_relaxed);
}

// Moves both versions: the group one empties the kept lookups in FindControllerGroup, the store
// one tells outside callers to look again. Adding or removing an animation controller calls
// StoresChanged alone, so the kept groups survive it.
void Kelto_Animation_ControllerData::GroupStoreChanged()
{
    ++m_uGroupStoreVersion;
    StoresChanged();
}

// The stores themselves hold the same controllers, but moving their version drops the blends
// callers kept and makes the next UpdateRootMotion gather again, even within the same change.
void Kelto_Animation_ControllerData::LinksChanged()
{
    StoresChanged();
}

Kelto_Animation_ControllerData::~Kelto_Animation_ControllerData()
{
    // The root goes here, in the body, while both stores are still alive: the destructors of the
    // controllers below it call back to take themselves out. Anything left afterwards was not
    // destroyed with the tree, which the two asserts report.
    DestroyRootControllerGroup();
    KELTO_ASSERT(m_xControllerGroupContainer.IsEmpty(), "Failed to destroy all animation groups!");
    KELTO_ASSERT(m_xControllerAnimationContainer.IsEmpty(), "Failed to destory all animation controllers!");
}

void Kelto_Animation_ControllerData::DestroyRootControllerGroup()
{
    // The member is cleared before the delete, so a call that comes back from a controller's
    // destructor finds no root instead of one that is half destroyed.
    Kelto_AnimationController_Group* pxRoot = m_pxRootControllerGroup;
    m_pxRootControllerGroup = nullptr;
    delete pxRoot;
}

bool Kelto_Animation_ControllerData::IsRootActive() const
{
    return m_pxRootControllerGroup && m_pxRootControllerGroup->IsEnabled();
}

void Kelto_Animation_ControllerData::InvalidateVersions()
{
    // The change count stays as it is; a version of 0 reads as due as long as that count is not 0.
    // The last part bone of -1 is below any bone RefreshBoneDataThrough accepts for a part pose,
    // so no earlier part can answer for it.
    m_uRootBoneVersion = 0;
    m_uBoneDataVersion = 0;
    m_uRootMotionVersion = 0;
    m_uCombinedFlagsVersion = 0;
    m_uPartBoneDataVersion = 0;
    m_iPartLastBone = -1;
}

void Kelto_Animation_ControllerData::CopyStateFrom(const Kelto_Animation_ControllerData& xOther)
{
    // The count and the versions travel together, since a version means something only beside the
    // count it was taken from. The stores, their versions and the kept groups remain this tree's
    // own.
    m_uChangeCount = xOther.m_uChangeCount;
    m_uRootBoneVersion = xOther.m_uRootBoneVersion;
    m_uBoneDataVersion = xOther.m_uBoneDataVersion;
    m_uRootMotionVersion = xOther.m_uRootMotionVersion;
    m_uCombinedFlagsVersion = xOther.m_uCombinedFlagsVersion;
    m_uPartBoneDataVersion = xOther.m_uPartBoneDataVersion;
    m_iPartLastBone = xOther.m_iPartLastBone;
    m_uCombinedFlags = xOther.m_uCombinedFlags;
}

// Takes over pxBlend whatever the outcome: it is passed on to the parent with the new group, or
// deleted here on a refusal or when there is no parent to take it. The caller must not use it
// after the call.
Kelto_AnimationController_Group* Kelto_Animation_ControllerData::CreateControllerGroup(
    u32 uHashID, u32 uFlags, u32 uPriority, Kelto_AnimationBlend* pxBlend,
    Kelto_AnimationController_Group* pxParentGroup, Kelto_Animation& rxAnimation)
{
    if (uFlags & KAC_FLAG_MAKE_UNIQUE_HASH_ID)
    {
        // Steps up to the first free ID, passing over 0, which means no ID. Asked for 7 while 7
        // and 8 are taken, it gives 9. Only the group store is searched, so a group and an
        // animation controller may share an ID.
        while (uHashID == 0 || m_xControllerGroupContainer.Contains(uHashID))
            ++uHashID;
    }
    else if (uHashID == 0)
    {
        KELTO_ASSERT(false, "Must specify a valid hash-ID when creating animation-controller groups.");
        delete pxBlend;
        return nullptr;
    }
    if (!pxParentGroup)
        pxParentGroup = m_pxRootControllerGroup;
    if (!(uFlags & KAC_FLAG_MAKE_UNIQUE_HASH_ID) && m_xControllerGroupContainer.Contains(uHashID))
    {
        KELTO_ASSERT(false, "Cannot create a new group - we already have one with the specified hash-ID.");
        delete pxBlend;
        return nullptr;
    }
    Kelto_AnimationController_Group* pxGroup =
        KELTO_NEW Kelto_AnimationController_Group(uHashID, uFlags, uPriority, pxParentGroup);
    if (!pxGroup || !m_xControllerGroupContainer.Insert(uHashID, pxGroup))
    {
        KELTO_ASSERT(false, "Failed to add new group to store.");
        delete pxGroup;
        delete pxBlend;
        return nullptr;
    }
    // Must follow the insert: an earlier search for this hash may have kept a null answer, which
    // would hide the new group until the group store version moved.
    GroupStoreChanged();
    pxGroup->SetOwner(&rxAnimation);
    if (pxParentGroup)
        pxParentGroup->AddChild(pxGroup, pxBlend);
    else
        delete pxBlend;
    return pxGroup;
}

// Returns 0 for a refusal, which cannot be mistaken for an ID because 0 is never given out.
// Nothing is reserved: the ID is known to be free only until another controller is stored, so the
// controller should be built and added straight away.
u32 Kelto_Animation_ControllerData::ChooseControllerAnimationHashID(u32 uHashID, u32 uFlags) const
{
    if (uFlags & KAC_FLAG_MAKE_UNIQUE_HASH_ID)
    {
        while (uHashID == 0 || m_xControllerAnimationContainer.Contains(uHashID))
            ++uHashID;
        return uHashID;
    }
    if (uHashID == 0)
    {
        KELTO_ASSERT(false, "Must specify a valid hash-ID when creating animation-controller animations.");
        return 0;
    }
    if (m_xControllerAnimationContainer.Contains(uHashID))
    {
        KELTO_ASSERTF(false, "Cannot create a new animation - we already have one with the specified hash-ID (0x%x).",
                      uHashID);
        return 0;
    }
    return uHashID;
}

bool Kelto_Animation_ControllerData::AddControllerAnimation(Kelto_AnimationController* pxController,
                                                            Kelto_AnimationBlend* pxBlend,
                                                            Kelto_AnimationController_Group* pxParentGroup,
                                                            Kelto_Animation& rxAnimation)
{
    // Owns both pointers from here on. On failure the controller and its blend are deleted before
    // returning, so the creating methods just return null and must not touch either again.
    if (!pxController || !m_xControllerAnimationContainer.Insert(pxController->GetHashID(), pxController))
    {
        KELTO_ASSERT(false, "Failed to add new animation to store.");
        delete pxController;
        delete pxBlend;
        return false;
    }
    StoresChanged();
    pxController->SetOwner(&rxAnimation);
    // No group given means the root. With no root either, the controller stays in the store
    // without a parent and its blend is deleted, as nothing would hold it.
    if (!pxParentGroup)
        pxParentGroup = m_pxRootControllerGroup;
    if (pxParentGroup)
        pxParentGroup->AddChild(pxController, pxBlend);
    else
        delete pxBlend;
    return true;
}

Kelto_AnimationController* Kelto_Animation_ControllerData::CreateControllerAnimation(
    u32 uHashID, u32 uFlags, u32 uPriority, u32 uAnimHashID, Kelto_AnimationBlend* pxBlend,
    Kelto_AnimationController_Group* pxParentGroup, Kelto_Animation& rxAnimation)
{
    const u32 uChosen = ChooseControllerAnimationHashID(uHashID, uFlags);
    if (!uChosen)
    {
        delete pxBlend;
        return nullptr;
    }
    Kelto_AnimationController_Animation* pxController =
        new Kelto_AnimationController_Animation(uChosen, uFlags, uPriority, uAnimHashID);
    if (!AddControllerAnimation(pxController, pxBlend, pxParentGroup, rxAnimation))
        return nullptr;
    pxController->SetSkinRemap(rxAnimation.GetSkin(0));
    return pxController;
}

Kelto_AnimationController* Kelto_Animation_ControllerData::CreateControllerAnimationAutoID(
    u32 uFlags, u32 uPriority, u32 uAnimHashID, Kelto_AnimationBlend* pxBlend,
    Kelto_AnimationController_Group* pxParentGroup, Kelto_Animation& rxAnimation)
{
    // The animation's hash is only the starting point for the search for a free ID. Playing
    // animation 0x100 twice gives controllers 0x100 and 0x101 when both are free, so the ID of the
    // returned controller has to be read from it and not assumed.
    return CreateControllerAnimation(GetAutoIDForAnimation(uAnimHashID), uFlags | KAC_FLAG_MAKE_UNIQUE_HASH_ID,
                                     uPriority, uAnimHashID, pxBlend, pxParentGroup, rxAnimation);
}

Kelto_AnimationController* Kelto_Animation_ControllerData::CreateStoredPoseController(
    u32 uHashID, u32 uFlags, u32 uPriority, Kelto_AnimationBlend* pxBlend, Kelto_Animation& rxAnimation,
    Kelto_Vector_3* pxRootPosition, Kelto_Quat* pxRootOrientation, Kelto_Animation_RootTransformSource* pxSource,
    Kelto_AnimationController_Group* pxParentGroup)
{
    const u32 uChosen = ChooseControllerAnimationHashID(uHashID, uFlags);
    Kelto_Hierarchy_Tween* pxPose = rxAnimation.GetPose();
    if (!uChosen || !pxPose)
    {
        delete pxBlend;
        return nullptr;
    }
    Kelto_AnimationController_GeneratedAnimation* pxController =
        new Kelto_AnimationController_GeneratedAnimation(uChosen, uFlags, uPriority);
    // The root transform goes to locals first, so the caller's position and orientation are
    // written only once the controller is stored. When null is returned they keep their old
    // values.
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    pxController->BuildFromPose(*pxPose, rxAnimation, xPosition, xOrientation, pxSource, "Stored Pose");
    if (!AddControllerAnimation(pxController, pxBlend, pxParentGroup, rxAnimation))
        return nullptr;
    if (pxRootPosition)
        *pxRootPosition = xPosition;
    if (pxRootOrientation)
        *pxRootOrientation = xOrientation;
    return pxController;
}

void Kelto_Animation_ControllerData::RemoveControllerAnimation(u32 uHashID, const Kelto_AnimationController* pxController)
{
    Kelto_AnimationController** ppxFound = m_xControllerAnimationContainer.Find(uHashID);
    if (ppxFound && *ppxFound == pxController)
    {
        m_xControllerAnimationContainer.Remove(uHashID);
        StoresChanged();
    }
}

void Kelto_Animation_ControllerData::RemoveControllerGroup(u32 uHashID, const Kelto_AnimationController_Group* pxGroup)
{
    // The stored pointer must be this very group, not just the same hash, so that a group which
    // does not hold the entry cannot drop another one's. RemoveControllerAnimation checks the
    // same.
    Kelto_AnimationController_Group** ppxFound = m_xControllerGroupContainer.Find(uHashID);
    if (ppxFound && *ppxFound == pxGroup)
    {
        m_xControllerGroupContainer.Remove(uHashID);
        GroupStoreChanged();
    }
}

Kelto_AnimationController* Kelto_Animation_ControllerData::FindControllerAnimation(u32 uHashID) const
{
    Kelto_AnimationController** ppxFound = m_xControllerAnimationContainer.Find(uHashID);
    return ppxFound ? *ppxFound : nullptr;
}

Kelto_AnimationController_Group* Kelto_Animation_ControllerData::FindControllerGroup(u32 uHashID) const
{
    // Other threads search the store: the slots are the main thread's.
    if (!Kelto_Core::IsMainThread())
    {
        Kelto_AnimationController_Group** ppxFound = m_xControllerGroupContainer.Find(uHashID);
        return ppxFound ? *ppxFound : nullptr;
    }
    // Only a group joining or leaving changes what a hash finds, so a kept answer is the store's.
    if (m_uFoundGroupVersion != m_uGroupStoreVersion)
    {
        // Resetting the counts is enough: the search below stops at m_uCount, so old hashes and
        // pointers are never read, even where a group has since been destroyed.
        for (FoundGroupSet& rxSet : m_axFoundGroups)
        {
            rxSet.m_uCount = 0;
            rxSet.m_uNextWay = 0;
        }
        m_uFoundGroupVersion = m_uGroupStoreVersion;
    }
    // Hashes 21 and 29 both fall in set 5 (remainder 5 by 8) and share its four ways.
    FoundGroupSet& rxSet = m_axFoundGroups[uHashID % FOUND_GROUP_SETS];
    for (u32 u = 0; u < rxSet.m_uCount; ++u)
        if (rxSet.m_auHash[u] == uHashID)
            return rxSet.m_apxGroup[u];
    // A miss is kept as null too, so asking repeatedly for an absent group does not search the
    // store each time. Once four ways are filled, the fifth hash replaces way 0, the sixth way 1,
    // and after way 3 the turn comes back to 0.
    Kelto_AnimationController_Group** ppxFound = m_xControllerGroupContainer.Find(uHashID);
    u32 uWay = rxSet.m_uCount;
    if (uWay < FOUND_GROUP_WAYS)
        ++rxSet.m_uCount;
    else
    {
        uWay = rxSet.m_uNextWay;
        rxSet.m_uNextWay = (uWay + 1) % FOUND_GROUP_WAYS;
    }
    rxSet.m_auHash[uWay] = uHashID;
    rxSet.m_apxGroup[uWay] = ppxFound ? *ppxFound : nullptr;
    return rxSet.m_apxGroup[uWay];
}

bool Kelto_Animation_ControllerData::DestroyController(u32 uHashID)
{
    // Groups are tried first, so when a group and an animation controller share an ID it is the
    // group that goes.
    Kelto_AnimationController* pxController = FindControllerGroup(uHashID);
    if (!pxController)
        pxController = FindControllerAnimation(uHashID);
    if (!pxController)
    {
        KELTO_ASSERTF(false, "Cannot find specified controller (0x%08x) to be destroyed.", uHashID);
        return false;
    }
    // The removal is left to the parent, which holds the child link. When the parent's hash finds
    // no group, the root is taken as the parent.
    Kelto_AnimationController_Group* pxParent = FindControllerGroup(pxController->GetParentHashID());
    if (!pxParent)
        pxParent = m_pxRootControllerGroup;
    if (!pxParent)
    {
        KELTO_ASSERT(false, "Cannot find parent group-controller to remove controller from.");
        return false;
    }
    if (!pxParent->RemoveChild(pxController))
    {
        KELTO_ASSERT(false, "Failed to destroy child controller.");
        return false;
    }
    return true;
}

bool Kelto_Animation_ControllerData::RenameControllerAnimation(u32 uOldHashID, u32 uNewHashID)
{
    Kelto_AnimationController* pxController = FindControllerAnimation(uOldHashID);
    if (!pxController || uNewHashID == 0 || m_xControllerAnimationContainer.Contains(uNewHashID))
        return false;
    // The version moves before the stores are touched; if the rename then fails, callers only look
    // their hashes up once more.
    StoresChanged();
    // The new entry goes in before the old one comes out, so a failure at either step leaves the
    // controller findable under its old ID. Its own hash is changed last, once the store agrees
    // with it. Renaming to the current ID is refused above, because that ID is already in the
    // store.
    if (!m_xControllerAnimationContainer.Insert(uNewHashID, pxController))
        return false;
    if (!m_xControllerAnimationContainer.Remove(uOldHashID))
    {
        m_xControllerAnimationContainer.Remove(uNewHashID);
        return false;
    }
    pxController->SetHashID(uNewHashID);
    return true;
}

// Visits in bucket order, which says nothing of tree order or priority, and stops altogether when
// the visitor returns false. The next node is read from the visited one after the call, so a
// visitor must not destroy the controller it is given.
void Kelto_Animation_ControllerData::ForEachControllerAnimation(ControllerVisitor pfnVisit, void* pUser) const
{
    for (u32 uBucket = 0; uBucket < m_xControllerAnimationContainer.GetBucketCount(); ++uBucket)
        for (auto* pxNode = m_xControllerAnimationContainer.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
            if (!pfnVisit(pxNode->m_xPair.m_tKey, pxNode->m_xPair.m_tValue, pUser))
                return;
}

void Kelto_Animation_ControllerData::ForEachControllerGroup(GroupVisitor pfnVisit, void* pUser) const
{
    for (u32 uBucket = 0; uBucket < m_xControllerGroupContainer.GetBucketCount(); ++uBucket)
        for (auto* pxNode = m_xControllerGroupContainer.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
            if (!pfnVisit(pxNode->m_xPair.m_tKey, pxNode->m_xPair.m_tValue, pUser))
                return;
}

void Kelto_Animation_ControllerData::Update(Kelto_Animation&, f32 fTimeStep, bool bForce)
{
    // An inactive tree does not count a change, so poses already built for the current count stay
    // valid.
    if (!IsRootActive())
        return;
    // The groups' findings hold for the stores they were made in; an update that did not run, or
    // in which a controller joined or left, leaves the walk to visit every subtree.
    const u64 uBefore = m_uStoreVersion;
    const u32 uFrameBefore = m_pxRootControllerGroup->GetLastUpdateFrame();
    m_pxRootControllerGroup->Update(fTimeStep, bForce);
    const bool bRan = bForce || m_pxRootControllerGroup->GetLastUpdateFrame() != uFrameBefore;
    // With store version 40 before and after the update, 40 is recorded and UpdateRootMotion may
    // skip subtrees. If a controller left midway the version has moved on, and 0, which no store
    // version ever is, turns the skipping off.
    if (bRan)
        m_uRootDeltasStoreVersion = m_uStoreVersion == uBefore ? m_uStoreVersion : 0;
    ++m_uChangeCount;
}

void Kelto_Animation_ControllerData::UpdateRootBoneData(Kelto_Animation& rxAnimation)
{
    if (m_uRootBoneVersion == m_uChangeCount)
        return;
    if (IsRootActive() && rxAnimation.GetSkin(0))
        m_pxRootControllerGroup->ApplyBones(*rxAnimation.GetSkin(0), 0, 0, 0, 1.0f, false, nullptr);
    // Marked done even when the root is inactive or there is no skin, so the step is not tried
    // again before the next change.
    m_uRootBoneVersion = m_uChangeCount;
}

void Kelto_Animation_ControllerData::RefreshBoneData(Kelto_Animation& rxAnimation, u32 uLODMode)
{
    const Kelto_Hierarchy* pxSkin = rxAnimation.GetSkin(0);
    if (!pxSkin)
        return;
    const s32 iBones = pxSkin->GetNumberOfBones();
    // Root and body both due: one walk of the tree poses them, as each bone is posed on its own.
    // (The far level of detail may pose no body bone, so it keeps the root's own walk.)
    const bool bTogether = m_uRootBoneVersion != m_uChangeCount && m_uBoneDataVersion != m_uChangeCount &&
                           iBones > 1 && uLODMode != 2;
    if (!bTogether)
        UpdateRootBoneData(rxAnimation);
    if (m_uBoneDataVersion == m_uChangeCount)
        return;
    // Starts at bone 1, as the root has its own version. A skin with a single bone asks for bones
    // 1 to 0, which PoseBones turns down at once; the version below is still set, so the change
    // counts as handled.
    PoseBones(rxAnimation, 1, iBones > 0 ? static_cast<u32>(iBones - 1) : 0, uLODMode, bTogether);
    rxAnimation.UpdateAttachmentTransforms();
    m_uBoneDataVersion = m_uChangeCount;
}

bool Kelto_Animation_ControllerData::RefreshBoneDataThrough(Kelto_Animation& rxAnimation, s32 iLastBone)
{
    const Kelto_Hierarchy* pxSkin = rxAnimation.GetSkin(0);
    if (!pxSkin)
        return false;
    const s32 iSkinBones = pxSkin->GetNumberOfBones();
    const bool bIK =
        rxAnimation.GetIKSolver() && rxAnimation.IsIKEnabled() && rxAnimation.GetIKSolver()->MayChangePose();
    // These cases need the whole pose, or have it already. On a skin of 60 bones, bones 0 to 58
    // can be answered by a part pose, while bone 59 or a negative index builds everything.
    if (m_uBoneDataVersion == m_uChangeCount || bIK || iLastBone < 0 || iLastBone >= iSkinBones - 1 ||
        iLastBone >= static_cast<s32>(Kelto_Hierarchy_Tween::MAX_BONES) - 1)
    {
        RefreshBoneData(rxAnimation, 0);
        return false;
    }
    // A root still due is posed in the same walk as the bones below it.
    const bool bRootDue = m_uRootBoneVersion != m_uChangeCount;
    // A part pose answers for any bone at or before its last: one built through bone 20 serves
    // bone 12. Asking for bone 25 then walks again from bone 1 through 25.
    if (!bRootDue && m_uPartBoneDataVersion == m_uChangeCount && m_iPartLastBone >= iLastBone)
        return true;
    if (iLastBone >= 1 || bRootDue)
    {
        Kelto_Animation_ProfileScope xProfile(KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_BONE_DATA,
                                              "Entity Render - Update Bone Data");
        const u32 uLast = static_cast<u32>(iLastBone);
        if (IsRootActive())
            m_pxRootControllerGroup->ApplyBones(*pxSkin, bRootDue ? 0 : 1, uLast, uLast, 1.0f, false, nullptr);
        m_uRootBoneVersion = m_uChangeCount;
        if (iLastBone >= 1)
            rxAnimation.CallBoneDataModifiers(1, uLast);
    }
    // The whole-body version is left alone on purpose of a later RefreshBoneData, which still
    // finds the body due and poses it in full. Bone 0 with a current root comes here without any
    // walk.
    m_uPartBoneDataVersion = m_uChangeCount;
    m_iPartLastBone = iLastBone;
    return true;
}

bool Kelto_Animation_ControllerData::UpdateBoneData(Kelto_Animation& rxAnimation, u32 uFirstBone, u32 uLastBone,
                                                    u32 uLODMode)
{
    return PoseBones(rxAnimation, uFirstBone, uLastBone, uLODMode, false);
}

bool Kelto_Animation_ControllerData::PoseBones(Kelto_Animation& rxAnimation, u32 uFirstBone, u32 uLastBone,
                                               u32 uLODMode, bool bWithRoot)
{
    if (uLastBone < uFirstBone)
        return false;
    const Kelto_Hierarchy* pxSkin = rxAnimation.GetSkin(0);
    KELTO_ASSERT(pxSkin, "UpdateBoneData() failed - NULL Skin pointer");
    if (!pxSkin)
        return false;
    // The version does not record which bones were posed. Once a range is done, a call for other
    // bones in the same change returns false, so the bones wanted should be asked for together.
    if (m_uBoneDataVersion == m_uChangeCount)
        return false;
    // The pose and its workspaces hold 128 bones: a last bone past the skin (or past that)
    // is brought back rather than posed out of bounds.
    const s32 iSkinBones = pxSkin->GetNumberOfBones();
    u32 uLimit = iSkinBones > 0 ? static_cast<u32>(iSkinBones - 1) : 0;
    if (uLimit > Kelto_Hierarchy_Tween::MAX_BONES - 1)
        uLimit = Kelto_Hierarchy_Tween::MAX_BONES - 1;
    KELTO_ASSERTF(uLastBone <= uLimit, "static_cast<int>(uLastBone) < pxAnim->m_apxSkins[0]->NumberOfBones (%u, %d)",
                  uLastBone, iSkinBones);
    if (uLastBone > uLimit)
        uLastBone = uLimit;
    // Checked again because bringing back the last bone can empty the range: 70 to 80 on a skin of
    // 60 bones has become 70 to 59.
    if (uFirstBone > uLastBone)
        return false;

    u32 uChosenLast = uLastBone;
    if (uLODMode == 0)
    {
        // The screen size would come from the vertical field of view of a local player's camera; the
        // dedicated server has no local player and its camera is nobody's view, so every animation is
        // near and keeps its requested last bone.
        uChosenLast = uLastBone;
    }
    else if (uLODMode == 2)
    {
        // A highest bone of 12 poses up to 12, whatever last bone was asked for. A negative one
        // gives 0, so a walk that starts at bone 1 is skipped, yet the versions are set as for a
        // full pose.
        const s32 iLODLast = pxSkin->m_axBoneLODs[2].m_iHighestBone;
        uChosenLast = iLODLast < 0 ? 0u : static_cast<u32>(iLODLast);
        if (uChosenLast > uLimit)
            uChosenLast = uLimit;
    }

    {
        Kelto_Animation_ProfileScope xProfile(KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_BONE_DATA,
                                              "Entity Render - Update Bone Data");
        if (IsRootActive() && uFirstBone <= uChosenLast)
            m_pxRootControllerGroup->ApplyBones(*pxSkin, bWithRoot ? 0 : uFirstBone, uChosenLast, uLastBone, 1.0f,
                                                false, nullptr);
        // Both versions are set before the modifiers run, so a modifier that asks for this
        // animation's bones reads the pose just built and does not start another walk.
        if (bWithRoot)
            m_uRootBoneVersion = m_uChangeCount;
        m_uBoneDataVersion = m_uChangeCount;
        rxAnimation.CallBoneDataModifiers(uFirstBone, uChosenLast);
    }

    {
        Kelto_Animation_ProfileScope xProfile(KELTO_CPU_PROFILE__ENTITY_RENDER_IK, "Entity Render - IK");
        Kelto_Animation_IK_Solver* pxSolver = rxAnimation.GetIKSolver();
        Kelto_Hierarchy_Tween* pxPose = rxAnimation.GetPose();
        // The solver runs only on a request reaching the skin's last bone, such as bone 59 of 60,
        // and at most once a change. The count is noted before it starts, so a call back into this
        // step does not run it again.
        if (pxSolver && pxPose && rxAnimation.IsIKEnabled() && uLODMode != 2 &&
            uLastBone == static_cast<u32>(iSkinBones - 1) && rxAnimation.GetLastIKCount() != m_uChangeCount)
        {
            rxAnimation.SetLastIKCount(m_uChangeCount);
            pxSolver->Update(rxAnimation, *pxPose);
        }
    }
    return true;
}

void Kelto_Animation_ControllerData::UpdateRootMotion(Kelto_Animation& rxAnimation)
{
    // Once a change: every query of the frame (motion, turn, delta transform) reads this one gathering.
    if (m_uRootMotionVersion == m_uChangeCount && m_uRootMotionStoreVersion == m_uStoreVersion)
        return;
    // Set before the early returns, so an inactive root or a missing skin is not looked at again
    // until the tree or its stores change.
    m_uRootMotionVersion = m_uChangeCount;
    m_uRootMotionStoreVersion = m_uStoreVersion;
    if (!IsRootActive())
        return;
    const Kelto_Hierarchy* pxSkin = rxAnimation.GetSkin(0);
    KELTO_ASSERT(pxSkin, "UpdateBoundingBox() failed - NULL Skin pointer");
    if (!pxSkin)
        return;
    // The root bone is brought up to date before the deltas are gathered; this costs nothing when
    // it was already posed for this change.
    UpdateRootBoneData(rxAnimation);
    m_pxRootControllerGroup->SetSkipsSubtreesWithoutRootDeltas(m_uRootDeltasStoreVersion == m_uStoreVersion);
    m_pxRootControllerGroup->ApplyDeltas(*pxSkin, 1.0f, false, false, nullptr);
}

void Kelto_Animation_ControllerData::UpdateCombinedFlags(Kelto_Animation&)
{
    // Works the flags out on every call, without looking at the version itself; callers can
    // compare it with the change count to avoid that. It walks the store instead of the tree,
    // which is enough since the order of an OR does not matter: enabled controllers with 0x1 and
    // 0x4 give 0x5. An inactive root gives 0.
    u32 uFlags = 0;
    if (IsRootActive())
    {
        for (u32 uBucket = 0; uBucket < m_xControllerAnimationContainer.GetBucketCount(); ++uBucket)
            for (auto* pxNode = m_xControllerAnimationContainer.GetBucketHead(uBucket); pxNode;
                 pxNode = pxNode->m_pxNext)
                if (pxNode->m_xPair.m_tValue->IsEnabled())
                    uFlags |= pxNode->m_xPair.m_tValue->GetEventFlags();
    }
    m_uCombinedFlags = uFlags;
    m_uCombinedFlagsVersion = m_uChangeCount;
}
