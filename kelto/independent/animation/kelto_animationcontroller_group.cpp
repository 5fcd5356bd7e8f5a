/*
 * Composes the poses, root deltas and bounds of a chain of child controllers into one pose and
 * passes the result up to a parent group. Children are linked through blends: a child's GetBlend
 * leads to the next child and its GetTween is the blend leading in from the previous one, so the
 * first child has no tween and counts at full weight. Update runs first in a frame; it clears the
 * pose's marks, destroys finished children and records which children matter to root deltas.
 * ApplyBones and ApplyDeltas then rely on those records. A group either owns its pose or writes
 * straight into its parent's, and the latter kind must not pass its result up again.
 */
#include "kelto/independent/animation/kelto_animationcontroller_group.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"

// Until the first Update nothing is known about the children, so the starting values are the
// cautious ones: STORE_ROOT_DELTAS is set, so the group is not skipped, and a root child count
// above ROOT_CHILD_SLOTS marks the short list as unusable, which makes ApplyDeltas walk the whole
// chain.
Kelto_AnimationController_Group::Kelto_AnimationController_Group(u32 uHashID, u32 uFlags, u32 uPriority,
                                                                 Kelto_AnimationController_Group* pxParentGroup)
    : Kelto_AnimationController(uHashID, uFlags, uPriority),
      m_apxRootChildren{},
      m_apWalked{},
      m_uWalkedCount(0),
      m_uRootChildCount(ROOT_CHILD_SLOTS + 1),
      m_uStoreWord(STORE_ROOT_DELTAS),
      m_pxPose(nullptr),
      m_pxFirstChild(nullptr),
      m_pxLastChild(nullptr),
      m_uLastUpdateFrame(0)
{
    if (uFlags & KACG_FLAG_INHERIT_PARENT_TWEEN_STORE)
    {
        KELTO_ASSERT(pxParentGroup,
                     "No parent group specified for group with KACG_FLAG_INHERIT_PARENT_TWEEN_STORE set");
        // The parent's pose pointer is taken once and not refreshed, so the parent has to outlive
        // this group's use of it. STORE_OWNS_POSE stays unset here, which keeps Disable and
        // ApplyDeltas from clearing a pose that siblings also write to.
        m_pxPose = pxParentGroup ? pxParentGroup->GetPose() : nullptr;
        return;
    }
    m_pxPose = &m_xOwnPose;
    SetStoreBit(STORE_OWNS_POSE, true);
}

Kelto_AnimationController_Group::~Kelto_AnimationController_Group()
{
    // The group leaves its owner's stores before its children go, so that a lookup by hash does
    // not lead to a group being torn down.
    if (Kelto_Animation* pxOwner = GetOwner())
        pxOwner->GetControllerData().RemoveControllerGroup(GetHashID(), this);
    DestroyAllChildren();
    // There is nothing to delete: the pointer refers either to the m_xOwnPose member or to the
    // parent's pose.
    m_pxPose = nullptr;
}

void Kelto_AnimationController_Group::DestroyChild(Kelto_AnimationController* pxChild)
{
    // The stores take a group before an animation controller of the same hash: go through
    // them only when that finds this very child.
    if (Kelto_Animation* pxOwner = GetOwner())
    {
        const Kelto_Animation_ControllerData& xData = pxOwner->GetControllerData();
        const u32 uHash = pxChild->GetHashID();
        Kelto_AnimationController* pxStored = xData.FindControllerGroup(uHash);
        if (!pxStored)
            pxStored = xData.FindControllerAnimation(uHash);
        // DestroyController is given only a hash. If a group and an animation child both had hash
        // X, the lookup would yield the group, which is not the animation child, and the child
        // would go through RemoveChild below instead of the group being destroyed in its place.
        if (pxStored == pxChild && pxOwner->DestroyController(uHash))
            return;
    }
    // A group outside any animation's stores (or a child its stores do not know).
    RemoveChild(pxChild);
}

// Works on the list the last Update recorded, as pairs of child and following blend, the blend
// being null for the last child. The recorded addresses are only prefetched and not read through,
// so one whose child has gone since does not fault.
inline void Kelto_AnimationController_Group::PrefetchChildren() const
{
    // A controller spans up to three lines (its state and timers lie past the first), a blend one.
    for (u32 u = 0; u < m_uWalkedCount; u += 2)
    {
        const char* pcChild = static_cast<const char*>(m_apWalked[u]);
        __builtin_prefetch(pcChild);
        __builtin_prefetch(pcChild + 64);
        __builtin_prefetch(pcChild + 128);
        if (m_apWalked[u + 1])
            __builtin_prefetch(m_apWalked[u + 1]);
    }
}

// The group takes over pxBlend whatever the outcome: it is linked in or deleted, so the caller
// must not use it after a refusal or when the group was empty. A refused child is not deleted and
// stays with the caller. A null pxBlend means replacement: the present children are destroyed and
// the new one stands alone.
bool Kelto_AnimationController_Group::AddChild(Kelto_AnimationController* pxChild, Kelto_AnimationBlend* pxBlend)
{
    if (!pxChild)
    {
        delete pxBlend;
        return false;
    }
    const u32 m_uNumChildControllers = GetChildCount();
    KELTO_ASSERT(m_uNumChildControllers <= MAX_CHILDREN, "Sanity check: Too many child controllers in this group");
    if (pxChild->GetBlend())
    {
        KELTO_ASSERT(false, "Controller cannot be added to this group because its already linked to something else.");
        delete pxBlend;
        return false;
    }
    pxChild->SetParentHashID(GetHashID());
    if (pxBlend)
    {
        if (!m_pxFirstChild)
        {
            delete pxBlend;
            m_pxFirstChild = pxChild;
            m_pxLastChild = pxChild;
        }
        else
        {
            // The chain runs from high priority to low, and the search starts at the tail. With
            // priorities 5, 3, 1 and a new child of 3, it steps over the 1 and stops at the
            // existing 3, giving 5, 3, new 3, 1. Equals therefore keep their order of arrival, the
            // newest blending over the older.
            Kelto_AnimationController* pxAfter = m_pxLastChild;
            while (pxAfter && pxAfter->GetPriority() < pxChild->GetPriority())
                pxAfter = pxAfter->GetTween() ? pxAfter->GetTween()->GetPreviousController() : nullptr;
            if (pxAfter)
            {
                // The blend that led out of pxAfter keeps its next controller and now starts from
                // the new child, so the following child keeps its own weight. It has to be fetched
                // before SetBlend replaces it.
                Kelto_AnimationBlend* pxFollowing = pxAfter->GetBlend();
                pxBlend->SetPreviousController(pxAfter);
                pxBlend->SetNextController(pxChild);
                pxAfter->SetBlend(pxBlend);
                pxChild->SetTween(pxBlend);
                pxChild->SetBlend(pxFollowing);
                if (pxFollowing)
                    pxFollowing->SetPreviousController(pxChild);
                else
                    m_pxLastChild = pxChild;
            }
            else
            {
                // The new child comes first, where no tween leads in: the old first child
                // follows it at full weight.
                delete pxBlend;
                Kelto_AnimationBlend* pxFull = KELTO_NEW Kelto_AnimationBlend(1.0f);
                if (!pxFull)
                    return false;
                pxFull->SetPreviousController(pxChild);
                pxFull->SetNextController(m_pxFirstChild);
                pxChild->SetBlend(pxFull);
                m_pxFirstChild->SetTween(pxFull);
                m_pxFirstChild = pxChild;
            }
        }
    }
    else
    {
        // Children are destroyed one at a time through the owner's stores where possible. If a
        // pass leaves the count unchanged, the loop would never end, so it breaks off and
        // DestroyAllChildren clears what remains.
        while (m_pxFirstChild)
        {
            Kelto_AnimationController* pxFirst = m_pxFirstChild;
            const u32 uBefore = GetChildCount();
            DestroyChild(pxFirst);
            if (GetChildCount() == uBefore)
                break;
        }
        if (m_pxFirstChild)
            DestroyAllChildren();
        m_pxFirstChild = pxChild;
        m_pxLastChild = pxChild;
    }
    SetChildCount(GetChildCount() + 1);
    return true;
}

// Unlinks and deletes the child together with one blend. The pointer is first looked for in the
// chain, so a controller of another group gives false and is left untouched.
bool Kelto_AnimationController_Group::RemoveChild(Kelto_AnimationController* pxChild)
{
    Kelto_AnimationController* pxFound = m_pxFirstChild;
    while (pxFound && pxFound != pxChild)
        pxFound = pxFound->GetBlend() ? pxFound->GetBlend()->GetNextController() : nullptr;
    if (!pxFound)
        return false;
    SetChildCount(GetChildCount() - 1);
    Kelto_AnimationBlend* pxBlend = pxChild->GetBlend();
    Kelto_AnimationBlend* pxTween = pxChild->GetTween();
    if (pxChild != m_pxFirstChild)
    {
        // The blend leading in goes with the child, and the one leading out is handed to the
        // previous child. Removing B from A -b1- B -b2- C deletes b1 and leaves A -b2- C, with C
        // at its old weight.
        pxTween->OnDetach();
        Kelto_AnimationController* pxPrevious = pxTween->GetPreviousController();
        pxPrevious->SetBlend(pxBlend);
        if (pxBlend)
            pxBlend->SetPreviousController(pxPrevious);
        else
            m_pxLastChild = pxPrevious;
        // Both sides drop their links before the deletes, so neither the child nor its tween still
        // refers to a neighbour that stays in the chain.
        pxChild->SetBlend(nullptr);
        pxChild->SetTween(nullptr);
        pxTween->SetPreviousController(nullptr);
        pxTween->SetNextController(nullptr);
        delete pxTween;
        delete pxChild;
        return true;
    }
    // The first child has no tween, so here the blend leading out is the one to go. The second
    // child becomes first with its tween cleared, and from then on counts at weight 1.
    Kelto_AnimationController* pxSecond = pxBlend ? pxBlend->GetNextController() : nullptr;
    pxChild->SetBlend(nullptr);
    if (pxSecond)
    {
        pxSecond->SetTween(nullptr);
        pxBlend->SetNextController(nullptr);
        pxBlend->SetPreviousController(nullptr);
        delete pxBlend;
        m_pxFirstChild = pxSecond;
    }
    else
    {
        m_pxFirstChild = nullptr;
        m_pxLastChild = nullptr;
    }
    delete pxChild;
    return true;
}

void Kelto_AnimationController_Group::RemoveChildrenIf(ChildPredicate pfnPredicate, void* pUser)
{
    Kelto_AnimationController* pxChild = m_pxFirstChild;
    while (pxChild)
    {
        // Taken before the predicate and the removal, since RemoveChild deletes the child and may
        // delete its blend. The predicate itself must not remove the next child, as the walk goes
        // on from this pointer.
        Kelto_AnimationController* pxNext = pxChild->GetBlend() ? pxChild->GetBlend()->GetNextController() : nullptr;
        if (pfnPredicate(pxChild, pUser))
            RemoveChild(pxChild);
        pxChild = pxNext;
    }
}

// The group is made empty before the delete, so anything that looks at it during the teardown
// finds no children. Only the head is deleted here, with its links still in place, whereas
// RemoveChild clears them first.
bool Kelto_AnimationController_Group::DestroyAllChildren()
{
    Kelto_AnimationController* pxFirst = m_pxFirstChild;
    m_pxFirstChild = nullptr;
    m_pxLastChild = nullptr;
    SetChildCount(0);
    SetStoreBit(STORE_KEEPS_SIBLINGS, false);
    delete pxFirst;
    return true;
}

bool Kelto_AnimationController_Group::SetBlendWeights(const f32* pfWeights, u32 uCount)
{
    const u32 uChildren = GetChildCount();
    // There is one blend between each pair of neighbours, so three children take two weights, and
    // a group with one child or none takes zero.
    if (uCount != (uChildren > 0 ? uChildren - 1 : 0))
    {
        KELTO_ASSERT(false, "Mismatch between blend-weight counts for this group.");
        return false;
    }
    u32 u = 0;
    for (Kelto_AnimationController* pxChild = m_pxFirstChild; pxChild && pxChild->GetBlend() && u < uCount; ++u)
    {
        pxChild->GetBlend()->SetWeight(pfWeights[u]);
        pxChild = pxChild->GetBlend()->GetNextController();
    }
    return true;
}

// Takes each child's share of the final result and turns it into the weights of the chain, where
// every blend covers part of all that came before it. The shares must add up to 1, within 0.0001.
// One child alone has no blend to set.
bool Kelto_AnimationController_Group::SetChildWeights(const f32* pfWeights, u32 uCount)
{
    const u32 uChildren = GetChildCount();
    if (uCount != uChildren)
    {
        KELTO_ASSERT(false, "Mismatch between blend-weight counts for this group.");
        return false;
    }
    if (uChildren <= 1)
        return true;
    f32 fTotal = 0.0f;
    for (u32 u = 0; u < uCount; ++u)
        fTotal += pfWeights[u];
    KELTO_ASSERT(Kelto_Maths::Abs(fTotal - 1.0f) < 0.0001f, "Specified weights do not add up to 1.0f.");
    // Working from the last child, each weight is the share divided by what is still unassigned.
    // Shares 0.5, 0.3, 0.2 give the third child 0.2 / 1 = 0.2 and the second 0.3 / 0.8 = 0.375;
    // the first has no tween and is left with 0.625 * 0.8 = 0.5. Once nothing remains the weight
    // is 0, which avoids a division by zero.
    f32 fRemaining = 1.0f;
    u32 uIndex = uCount;
    for (Kelto_AnimationController* pxChild = m_pxLastChild; pxChild && pxChild->GetTween() && uIndex > 0;
         pxChild = pxChild->GetTween()->GetPreviousController())
    {
        --uIndex;
        const f32 fShare = pfWeights[uIndex];
        pxChild->GetTween()->SetWeight(fRemaining > 0.0f ? fShare / fRemaining : 0.0f);
        fRemaining -= fShare;
    }
    return true;
}

// This and the two getters below read what ApplyDeltas last gathered in the pose, and return false
// for a group without one.
bool Kelto_AnimationController_Group::GetRootVelocity(Kelto_Vector_3* pxPosition) const
{
    return m_pxPose && m_pxPose->GetRootDeltaPosition(pxPosition);
}

bool Kelto_AnimationController_Group::GetRootAngularVelocity(Kelto_Vector_3* pxAxis, f32* pfAngle) const
{
    return m_pxPose && m_pxPose->GetRootDeltaRotation(pxAxis, pfAngle);
}

bool Kelto_AnimationController_Group::GetRootTransform(Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation) const
{
    return m_pxPose && m_pxPose->GetRootDeltaTransform(pxPosition, pxRotation);
}

void Kelto_AnimationController_Group::Disable()
{
    Kelto_AnimationController::Disable();
    // A borrowed pose is left alone, because the parent and its other children still use it.
    if (!(GetFlags() & KACG_FLAG_KEEP_POSE_WHEN_DISABLED) && OwnsPose() && m_pxPose)
        m_pxPose->Shutdown();
}

// Disabled children and those blended at zero weight contribute too, since neither is checked
// here.
u32 Kelto_AnimationController_Group::GetEventFlags() const
{
    u32 uFlags = 0;
    for (const Kelto_AnimationController* pxChild = m_pxFirstChild; pxChild;
         pxChild = pxChild->GetBlend() ? pxChild->GetBlend()->GetNextController() : nullptr)
        uFlags |= pxChild->GetEventFlags();
    return uFlags;
}

// Returns the sum of what the children report, where 0 tells the caller that nothing was composed.
// A group called without a parent finishes the pose itself; any other merges its bones into the
// parent's pose at fWeight.
u32 Kelto_AnimationController_Group::ApplyBones(const Kelto_Hierarchy& xSkin, u32 uFirstBone, u32 uLastBone,
                                                u32 uFillLastBone, f32 fWeight, bool bAdditive,
                                                Kelto_AnimationController_Group* pxParentGroup)
{
    // A group that should share its parent's pose but has none composes nothing.
    if (!m_pxPose)
        return 0;
    PrefetchChildren();
    m_pxPose->Initialise(static_cast<u32>(xSkin.GetNumberOfBones()));
    u32 uSum = 0;
    f32 fChildWeight = 1.0f;
    bool bChildAdditive = false;
    for (Kelto_AnimationController* pxChild = m_pxFirstChild; pxChild;)
    {
        Kelto_AnimationBlend* pxBlend = pxChild->GetBlend();
        if (pxChild->IsEnabled() && fChildWeight > 0.0f)
            uSum += pxChild->ApplyBones(xSkin, uFirstBone, uLastBone, uFillLastBone, fChildWeight,
                                        bChildAdditive || IsAdditiveStore(), this);
        if (!pxBlend)
            break;
        // Read even when the child was skipped: the weight belongs to the next child, and a
        // disabled child must not break the chain.
        fChildWeight = pxBlend->GetEffectiveWeight();
        bChildAdditive = pxBlend->IsAdditive();
        pxChild = pxBlend->GetNextController();
    }
    if (!pxParentGroup)
    {
        // The count is unsigned, so without this check an empty pose would turn the last index
        // into a huge number. With 50 bones, a fill limit of 80 is cut to 49 and one of 20 stays
        // 20.
        if (m_pxPose->GetNumberOfBones() > 0)
        {
            const u32 uLast = uFillLastBone < m_pxPose->GetNumberOfBones() ? uFillLastBone
                                                                          : m_pxPose->GetNumberOfBones() - 1;
            if (uFirstBone <= uLast)
                m_pxPose->FillFromRestPose(xSkin, uFirstBone, uLast);
        }
        m_pxPose->SetValid(true);
        m_pxPose->SetPositionDataInWorldspace(false);
        return uSum;
    }
    // With an inherited store the children have already written into the parent's pose, and
    // merging it here would apply the same bones twice.
    if (uSum == 0 || (GetFlags() & KACG_FLAG_INHERIT_PARENT_TWEEN_STORE))
        return uSum;
    Kelto_Hierarchy_Tween* pxParentPose = pxParentGroup->GetPose();
    if (!pxParentPose)
        return uSum;
    // The first child of a group has no tween, so it is not treated as additive here even when
    // bAdditive is set.
    const bool bMode = bAdditive && GetTween();
    const u32 uBones = m_pxPose->GetNumberOfBones();
    for (u32 uBone = uFirstBone; uBone <= uLastBone && uBone < uBones; ++uBone)
    {
        if (!m_pxPose->IsBoneWritten(uBone))
            continue;
        // A bone holding a full value is blended. One holding only a delta is added on top, unless
        // this group is additive and the parent's bone is delta-only as well, in which case the
        // two deltas are blended with each other.
        if (!m_pxPose->IsBoneDeltaOnly(uBone) || (bMode && pxParentPose->IsBoneDeltaOnly(uBone)))
            pxParentPose->BlendBone(uBone, m_pxPose->GetBone(uBone), m_pxPose->IsBoneDeltaOnly(uBone), fWeight);
        else
            pxParentPose->AddBone(uBone, m_pxPose->GetBone(uBone), fWeight);
    }
    if (m_pxPose->IsBlendError())
        pxParentPose->SetBlendError(true);
    return uSum;
}

// Weights play no part: an enabled child at weight 0 still widens the box.
u32 Kelto_AnimationController_Group::EncloseBounds(Kelto_Bounding_Box& rxBox)
{
    PrefetchChildren();
    u32 uSum = 0;
    for (Kelto_AnimationController* pxChild = m_pxFirstChild; pxChild;
         pxChild = pxChild->GetBlend() ? pxChild->GetBlend()->GetNextController() : nullptr)
        if (pxChild->IsEnabled())
            uSum += pxChild->EncloseBounds(rxBox);
    return uSum;
}

// The counterpart of ApplyBones for root motion. It may leave out subtrees that Update found to
// give no root delta. A group without a parent keeps the result in its own pose.
u32 Kelto_AnimationController_Group::ApplyDeltas(const Kelto_Hierarchy& xSkin, f32 fWeight, bool bAdditive,
                                                 bool bSpherical, Kelto_AnimationController_Group* pxParentGroup)
{
    if (!m_pxPose)
        return 0;
    // Nothing below gives a root delta: the walk need not visit it, and nothing is passed up either way.
    const bool bSkips = pxParentGroup ? (pxParentGroup->m_uStoreWord & STORE_SKIP_NO_ROOT_DELTAS) != 0
                                      : (m_uStoreWord & STORE_SKIP_NO_ROOT_DELTAS) != 0;
    if (bSkips && !(m_uStoreWord & STORE_ROOT_DELTAS))
        return 0;
    PrefetchChildren();
    // This must come before the children are visited, because child groups read the bit from their
    // parent. The topmost group's setting thereby reaches the whole tree.
    SetStoreBit(STORE_SKIP_NO_ROOT_DELTAS, bSkips);
    m_pxPose->Initialise(static_cast<u32>(xSkin.GetNumberOfBones()));
    // Gathered again before the next update (the tree changed since): start from none, not from the last gathering.
    if (OwnsPose())
    {
        if (m_uStoreWord & STORE_DELTAS_GATHERED)
            m_pxPose->ClearDeltaMarks();
        SetStoreBit(STORE_DELTAS_GATHERED, true);
    }
    u32 uSum = 0;
    // Only the children that may give a root delta, each at the weight of the blend before it, as the chain would.
    if (bSkips && m_uRootChildCount <= ROOT_CHILD_SLOTS)
    {
        for (u32 u = 0; u < m_uRootChildCount; ++u)
        {
            Kelto_AnimationController* pxChild = m_apxRootChildren[u];
            const Kelto_AnimationBlend* pxTween = pxChild == m_pxFirstChild ? nullptr : pxChild->GetTween();
            // This fWeight is the child's own and hides the parameter inside the loop; the
            // parameter is needed again for PassDeltasTo below.
            const f32 fWeight = pxTween ? pxTween->GetEffectiveWeight() : 1.0f;
            if (pxChild->IsEnabled() && fWeight > 0.0f)
                uSum += pxChild->ApplyDeltas(xSkin, fWeight, (pxTween && pxTween->IsAdditive()) || IsAdditiveStore(),
                                             pxTween && pxTween->IsSpherical(), this);
        }
    }
    f32 fChildWeight = 1.0f;
    bool bChildAdditive = false;
    bool bChildSpherical = false;
    // Starts at null when the short list was used, so no child is counted twice.
    for (Kelto_AnimationController* pxChild = bSkips && m_uRootChildCount <= ROOT_CHILD_SLOTS ? nullptr : m_pxFirstChild;
         pxChild;)
    {
        Kelto_AnimationBlend* pxBlend = pxChild->GetBlend();
        if (pxChild->IsEnabled() && fChildWeight > 0.0f)
            uSum += pxChild->ApplyDeltas(xSkin, fChildWeight, bChildAdditive || IsAdditiveStore(), bChildSpherical,
                                         this);
        if (!pxBlend)
            break;
        fChildWeight = pxBlend->GetEffectiveWeight();
        bChildAdditive = pxBlend->IsAdditive();
        bChildSpherical = pxBlend->IsSpherical();
        pxChild = pxBlend->GetNextController();
    }
    if (!pxParentGroup || uSum == 0 || (GetFlags() & KACG_FLAG_INHERIT_PARENT_TWEEN_STORE))
        return uSum;
    Kelto_Hierarchy_Tween* pxParentPose = pxParentGroup->GetPose();
    if (!pxParentPose)
        return uSum;
    // A pose without bones counts as delta-only, which also keeps bone 0 from being asked for when
    // it does not exist. The choice between blending and adding follows the same rule as for bones
    // in ApplyBones, decided once from the root bone.
    const bool bRootDeltaOnly = m_pxPose->GetNumberOfBones() == 0 || m_pxPose->IsBoneDeltaOnly(0);
    const bool bParentRootDeltaOnly = pxParentPose->GetNumberOfBones() == 0 || pxParentPose->IsBoneDeltaOnly(0);
    const bool bBlend = !bRootDeltaOnly || (bAdditive && GetTween() && bParentRootDeltaOnly);
    m_pxPose->PassDeltasTo(*pxParentPose, fWeight, bBlend, bSpherical);
    if (m_pxPose->IsBlendError())
        pxParentPose->SetBlendError(true);
    return uSum;
}

// For KAC_MESSAGE_OVERRIDDEN the parameter names the child that overrides, and only the children
// before it are told: with A, B, C and C as parameter, A and B get the message. They get it with a
// null parameter, so a nested group passes it to all its children, or to none if it has
// KACG_FLAG_STOP_OVERRIDE_MESSAGES.
bool Kelto_AnimationController_Group::HandleMessage(u32 uMessage, void* pParameter)
{
    if ((GetFlags() & KACG_FLAG_STOP_OVERRIDE_MESSAGES) && !pParameter &&
        (uMessage == KAC_MESSAGE_FINISH_WHEN_FLAGGED || uMessage == KAC_MESSAGE_OVERRIDDEN))
        return false;
    bool bResult = false;
    for (Kelto_AnimationController* pxChild = m_pxFirstChild; pxChild;)
    {
        Kelto_AnimationController* pxNext = pxChild->GetBlend() ? pxChild->GetBlend()->GetNextController() : nullptr;
        if (uMessage == KAC_MESSAGE_OVERRIDDEN)
        {
            if (pxChild == pParameter)
                break;
            bResult |= pxChild->HandleMessage(uMessage, nullptr);
        }
        else
        {
            bResult |= pxChild->HandleMessage(uMessage, pParameter);
        }
        pxChild = pxNext;
    }
    return bResult;
}

// Runs at most once per frame unless forced, so a second call in the same frame does not advance
// time twice. The results for ApplyDeltas are collected in locals and stored after the walk.
void Kelto_AnimationController_Group::Update(f32 fTimeStep, bool bForce)
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (!bForce && uFrame == m_uLastUpdateFrame)
        return;
    m_uLastUpdateFrame = uFrame;
    PrefetchChildren();
    if (m_pxPose)
        m_pxPose->ResetMarks();
    SetStoreBit(STORE_DELTAS_GATHERED, false);
    bool bAllKeep = true;
    bool bRootDeltas = false;
    u32 uRootChildren = 0;
    u32 uWalked = 0;
    for (Kelto_AnimationController* pxChild = m_pxFirstChild; pxChild;)
    {
        // Fetched first, because the child may be destroyed at the end of this pass.
        Kelto_AnimationController* pxNext = pxChild->GetBlend() ? pxChild->GetBlend()->GetNextController() : nullptr;
        // Two entries per child keep the count even, as PrefetchChildren steps in pairs. Children
        // beyond PREFETCH_SLOTS are simply not prefetched.
        if (uWalked < 2 * PREFETCH_SLOTS)
        {
            m_apWalked[uWalked++] = pxChild;
            m_apWalked[uWalked++] = pxChild->GetBlend();
        }
        pxChild->Update(fTimeStep, bForce);
        bAllKeep = bAllKeep && pxChild->KeepsOverriddenSiblings();
        // Whatever its weight or state: a weight or an enabling changes without an update.
        const bool bGives = pxChild->MayGiveRootDeltas();
        bRootDeltas = bRootDeltas || bGives;
        if (Kelto_AnimationBlend* pxBlend = pxChild->GetBlend())
            pxBlend->Update(fTimeStep, pxChild);
        // A destroyed child stays out of the short list, though its answer remains in bRootDeltas
        // until the next update; that costs at most a needless visit. If it was the first child,
        // the next one has become first, which is why m_pxFirstChild is read afresh below.
        if (pxChild->IsReadyForDestruction())
            DestroyChild(pxChild);
        // A later child is weighed by its tween, the blend before it; one without cannot be reached but by the chain.
        else if (bGives)
        {
            if (uRootChildren < ROOT_CHILD_SLOTS && (pxChild == m_pxFirstChild || pxChild->GetTween()))
                m_apxRootChildren[uRootChildren++] = pxChild;
            else
                uRootChildren = ROOT_CHILD_SLOTS + 1;
        }
        pxChild = pxNext;
    }
    m_uRootChildCount = uRootChildren;
    m_uWalkedCount = uWalked;
    SetStoreBit(STORE_KEEPS_SIBLINGS, bAllKeep);
    SetStoreBit(STORE_ROOT_DELTAS, bRootDeltas);
}

// True when every written bone is delta-only: 12 written and 12 delta-only pass, 12 and 11 do not.
// A pose with no written bones also gives true, as 0 equals 0.
bool Kelto_AnimationController_Group::IsDelta() const
{
    // Without a pose there is nothing, and nothing additive, to pass up.
    return m_pxPose && m_pxPose->GetNumberOfWrittenBones() == m_pxPose->GetNumberOfDeltaOnlyBones();
}

// Parents are found in the target animation by hash, so a group must exist there before its
// children are cloned. That is why the children come last, in chain order.
Kelto_AnimationController* Kelto_AnimationController_Group::CloneInto(Kelto_Animation& rxAnimation) const
{
    Kelto_AnimationController_Group* pxParent = GetParentHashID() == KELTO_ANIMATION_ROOT_GROUP_HASH
                                                    ? rxAnimation.GetRootControllerGroup()
                                                    : rxAnimation.GetControllerGroup(GetParentHashID());
    Kelto_AnimationBlend* pxTween = GetTween() ? GetTween()->Clone() : nullptr;
    Kelto_AnimationController_Group* pxClone =
        rxAnimation.CreateControllerGroup(GetHashID(), GetFlags(), GetPriority(), pxTween, pxParent);
    if (!pxClone)
        return nullptr;
    // A clone that shares its parent's pose is left out, since copying would overwrite what the
    // parent holds.
    if (m_pxPose && pxClone->m_pxPose && pxClone->OwnsPose())
        *pxClone->m_pxPose = *m_pxPose;
    pxClone->SetName(GetName());
    // A source already updated this frame gives a clone that also waits for the next frame, unless
    // its update is forced.
    pxClone->m_uLastUpdateFrame = m_uLastUpdateFrame;
    for (const Kelto_AnimationController* pxChild = m_pxFirstChild; pxChild;
         pxChild = pxChild->GetBlend() ? pxChild->GetBlend()->GetNextController() : nullptr)
        pxChild->CloneInto(rxAnimation);
    return pxClone;
}

void Kelto_AnimationController_Group::DebugPrint(u32& ruLine, u32& ruIndent, f32& rfWeight,
                                                 const Kelto_AnimationController_Group*, const char* szLogFile) const
{
    const char* szDelta = IsDelta() ? "true" : "false";
    Kelto_StringBuffer<256> xFull;
    Kelto_StringBuffer<256> xShort;
    if (GetName())
    {
        xFull.AppendFormat("Group: Pri = %d, Flags = %08X, Delta = %s, Group = 0x%08x \"%s\"", (int)GetPriority(),
                           GetFlags(), szDelta, GetHashID(), GetName());
        xShort.AppendFormat("Group: \"%s\"", GetName());
    }
    else
    {
        xFull.AppendFormat("Group: Pri = %d, Flags = %08X, Delta = %s, Group = 0x%08x", (int)GetPriority(), GetFlags(),
                           szDelta, GetHashID());
        xShort.AppendFormat("Group: 0x%08x", GetHashID());
    }
    PrintLine(ruLine, ruIndent, 0xffbbbbbbu, szLogFile, xFull.GetString(), xShort.GetString());
    const u32 uIndent = ruIndent;
    ruIndent += 2;
    const f32 fIncoming = rfWeight;
    f32 fWeight = fIncoming;
    for (const Kelto_AnimationController* pxChild = m_pxFirstChild; pxChild;)
    {
        const Kelto_AnimationBlend* pxBlend = pxChild->GetBlend();
        f32 fShare = fWeight;
        // Under these conditions the child is shown with what the following blend leaves it: an
        // effective weight of 0.25 gives 0.75, before the incoming weight is applied.
        if (pxBlend && pxBlend->GetKindWord(this)[0] == 'B' && pxBlend->GetNextController() &&
            !(pxBlend->GetNextController()->GetFlags() & 0x40000u))
            fShare = 1.0f - pxBlend->GetEffectiveWeight();
        fShare *= fIncoming;
        pxChild->DebugPrint(ruLine, ruIndent, fShare, this, szLogFile);
        if (!pxBlend)
            break;
        fWeight *= fIncoming;
        pxBlend->DebugPrint(ruLine, ruIndent, fWeight, this, szLogFile);
        pxChild = pxBlend->GetNextController();
    }
    // Weight and indent are references shared with the caller, so both are put back for the
    // siblings printed after this group.
    rfWeight = fIncoming;
    ruIndent = uIndent;
}
