/*
 * Runs a list of chains over one pose. Update advances the fades, initialises the chains from the
 * pose, lowers the root bone when targets lie below the end effectors, and then solves each active
 * chain and writes it back. The chains form a linked list through their own next pointers, with an
 * optional index from key to chain beside it. Chains marked as owned by the solver are deleted
 * with it; the others are only unlinked and cleared.
 */
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"

#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

#include <cfloat>
#include <vector>

namespace
{
bool s_bIKEnable = true;
float s_fIKRootBoneOffsetSmoothing = 0.2f;
} // namespace

Kelto_Animation_IK_Solver::Kelto_Animation_IK_Solver()
    : m_pxFirstChain(nullptr), m_eRootBoneLerpState(ROOT_BONE_IN), m_xRootBoneOffset(0.0f, 0.0f, 0.0f), m_fWeight(1.0f),
      m_fRootBoneShiftOverride(NO_OVERRIDE), m_fRootBoneLerpValue(1.0f), m_fRootBoneLerpDuration(0.0f),
      m_fMaxRootBoneShift(1.0f), m_fBlend(1.0f), m_fBlendTarget(1.0f), m_fBlendRate(0.0f)
{
}

void Kelto_Animation_IK_Solver::StartBlend(f32 fTarget, f32 fTime)
{
    m_fBlendTarget = fTarget;
    // The rate covers a full span of 1 in fTime, so a shorter span finishes sooner: with fTime 2,
    // going from 0.5 to 0 takes one second.
    if (fTime > 0.0f)
        m_fBlendRate = 1.0f / fTime;
    else
    {
        m_fBlend = fTarget;
        m_fBlendRate = 0.0f;
    }
}

void Kelto_Animation_IK_Solver::UpdateBlend()
{
    if (m_fBlend == m_fBlendTarget)
        return;
    const f32 fStep = Kelto_Animation_IK_Clock::GetGameFrameTime() * m_fBlendRate;
    // Landing exactly on the target stops overshoot and lets the equality test above end the
    // blend.
    if (m_fBlend < m_fBlendTarget)
        m_fBlend = m_fBlend + fStep >= m_fBlendTarget ? m_fBlendTarget : m_fBlend + fStep;
    else
        m_fBlend = m_fBlend - fStep <= m_fBlendTarget ? m_fBlendTarget : m_fBlend - fStep;
}

Kelto_Animation_IK_Solver::~Kelto_Animation_IK_Solver()
{
    RemoveAllChains();
    m_xChainIndex.RemoveAll();
}

void Kelto_Animation_IK_Solver::RegisterConsoleItems()
{
    Kelto_CommandConsole::AddVar_Bool(u"Animation.IK.Enable", &s_bIKEnable);
    Kelto_CommandConsole::AddVar_Float(u"Animation.IK.RootBoneOffsetSmoothing", &s_fIKRootBoneOffsetSmoothing, 0.0f,
                                       FLT_MAX);
}

// Returns null for an unknown hash; otherwise the caller owns the new solver.
Kelto_Animation_IK_Solver* Kelto_Animation_IK_Solver::CreateFromTemplate(u32 uTemplateHash,
                                                                          Kelto_Animation* pxAnimation)
{
    Kelto_Animation_IK_Template* pxTemplate = Kelto_Animation_IK_TemplateSystem::FindTemplate(uTemplateHash);
    if (!pxTemplate)
        return nullptr;
    Kelto_Animation_IK_Solver* pxSolver = new Kelto_Animation_IK_Solver();
    pxTemplate->CreateChains(*pxSolver, pxAnimation);
    return pxSolver;
}

u32 Kelto_Animation_IK_Solver::GetChainCount() const
{
    u32 uCount = 0;
    for (const Kelto_Animation_IK_Chain* pxChain = m_pxFirstChain; pxChain; pxChain = pxChain->GetNextChain())
        ++uCount;
    return uCount;
}

// Appends, so chains are solved in the order they were added. A chain has a single next pointer
// and can therefore sit in only one solver's list at a time.
void Kelto_Animation_IK_Solver::AddChain(Kelto_Animation_IK_Chain* pxChain, s32 iKey)
{
    if (!pxChain)
        return;
    Kelto_Animation_IK_Chain* pxLast = nullptr;
    for (Kelto_Animation_IK_Chain* pxItr = m_pxFirstChain; pxItr; pxItr = pxItr->GetNextChain())
    {
        if (pxItr == pxChain)
        {
            KELTO_ASSERT(false, "Chain already added");
            return;
        }
        pxLast = pxItr;
    }
    pxChain->SetNextChain(nullptr);
    if (pxLast)
        pxLast->SetNextChain(pxChain);
    else
        m_pxFirstChain = pxChain;
    // Key 0 means no key. If the key is taken, the earlier chain keeps it and the new one is still
    // solved but cannot be found by key.
    if (iKey != 0 && !m_xChainIndex.Find(iKey, false))
        m_xChainIndex.Add(iKey, pxChain);
}

// Unlinks the chain without deleting or clearing it; the caller keeps it.
void Kelto_Animation_IK_Solver::RemoveChain(Kelto_Animation_IK_Chain* pxChain)
{
    if (!pxChain)
        return;
    const Kelto_Animation_IK_Chain& xChainToRemove = *pxChain;
    KELTO_ASSERT(!xChainToRemove.IsOwnedBySolver(),
                 "Not expecting IK chains created by templates to be removed in this way");
    bool bFound = false;
    Kelto_Animation_IK_Chain* pxPrevious = nullptr;
    for (Kelto_Animation_IK_Chain* pxItr = m_pxFirstChain; pxItr; pxItr = pxItr->GetNextChain())
    {
        if (pxItr == pxChain)
        {
            if (pxPrevious)
                pxPrevious->SetNextChain(pxChain->GetNextChain());
            else
                m_pxFirstChain = pxChain->GetNextChain();
            pxChain->SetNextChain(nullptr);
            bFound = true;
            break;
        }
        pxPrevious = pxItr;
    }
    if (!bFound)
    {
        const Kelto_Animation_IK_Chain* pxChain = nullptr;
        KELTO_ASSERT(pxChain, "Chain not found in list");
    }
    // The keys are gathered first because removing entries during the visit would change the index
    // being walked. One chain may be stored under several keys.
    std::vector<s32> aiKeys;
    m_xChainIndex.VisitInOrderConst([&](s32 iKey, Kelto_Animation_IK_Chain* pxIndexed) {
        if (pxIndexed == pxChain)
            aiKeys.push_back(iKey);
        return true;
    });
    for (s32 iKey : aiKeys)
        m_xChainIndex.Remove(iKey);
}

void Kelto_Animation_IK_Solver::RemoveChainByKey(s32 iKey)
{
    if (Kelto_Animation_IK_Chain* pxChain = GetChain(iKey))
        RemoveChain(pxChain);
}

Kelto_Animation_IK_Chain* Kelto_Animation_IK_Solver::GetChain(s32 iKey) const
{
    Kelto_Animation_IK_Chain* const* ppxChain = m_xChainIndex.Find(iKey, true);
    return ppxChain ? *ppxChain : nullptr;
}

// Returns false only when no chain has the key; the flag is kept on the chain itself.
bool Kelto_Animation_IK_Solver::SetChainEnabled(s32 iKey, bool bEnabled)
{
    Kelto_Animation_IK_Chain* pxChain = GetChain(iKey);
    if (!pxChain)
        return false;
    pxChain->SetDisabled(!bEnabled);
    return true;
}

bool Kelto_Animation_IK_Solver::IsChainActive(s32 iKey) const
{
    Kelto_Animation_IK_Chain* pxChain = GetChain(iKey);
    return pxChain && pxChain->IsActive();
}

// Also runs from the destructor, so a chain the solver does not own must still be alive then or
// have been removed before.
void Kelto_Animation_IK_Solver::RemoveAllChains()
{
    for (Kelto_Animation_IK_Chain* pxChain = m_pxFirstChain; pxChain;)
    {
        // Read before the chain is unlinked or deleted, as either would lose the rest of the list.
        Kelto_Animation_IK_Chain* pxNext = pxChain->GetNextChain();
        pxChain->SetNextChain(nullptr);
        if (pxChain->IsOwnedBySolver())
            delete pxChain;
        else
            pxChain->Clear();
        pxChain = pxNext;
    }
    m_pxFirstChain = nullptr;
    m_xChainIndex.RemoveAll();
}

// Leaves the weight, the blend and the root bone fade as they are.
void Kelto_Animation_IK_Solver::Reset()
{
    m_xRootBoneOffset = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    RemoveAllChains();
}

void Kelto_Animation_IK_Solver::StartRootBoneLerpIn(f32 fDuration)
{
    // The fade value is not restarted, so reversing halfway continues from where it stands.
    m_fRootBoneLerpDuration = fDuration;
    if (m_eRootBoneLerpState != ROOT_BONE_IN)
        m_eRootBoneLerpState = ROOT_BONE_LERP_IN;
}

void Kelto_Animation_IK_Solver::StartRootBoneLerpOut(f32 fDuration)
{
    m_fRootBoneLerpDuration = fDuration;
    if (m_eRootBoneLerpState != ROOT_BONE_OUT)
        m_eRootBoneLerpState = ROOT_BONE_LERP_OUT;
}

void Kelto_Animation_IK_Solver::UpdateRootBoneLerp()
{
    const f32 dt = Kelto_Animation_IK_Clock::GetGameFrameTime();
    if (m_eRootBoneLerpState == ROOT_BONE_LERP_IN)
    {
        // A duration of 0.5 with a frame time of 0.1 adds 0.2 per update; a duration of zero or
        // less finishes at once.
        if (m_fRootBoneLerpDuration > 0.0f)
            m_fRootBoneLerpValue += dt / m_fRootBoneLerpDuration;
        if (!(m_fRootBoneLerpDuration > 0.0f) || m_fRootBoneLerpValue > 1.0f)
        {
            m_eRootBoneLerpState = ROOT_BONE_IN;
            m_fRootBoneLerpValue = 1.0f;
        }
    }
    else if (m_eRootBoneLerpState == ROOT_BONE_LERP_OUT)
    {
        if (m_fRootBoneLerpDuration > 0.0f)
            m_fRootBoneLerpValue -= dt / m_fRootBoneLerpDuration;
        if (!(m_fRootBoneLerpDuration > 0.0f) || m_fRootBoneLerpValue < 0.0f)
        {
            m_eRootBoneLerpState = ROOT_BONE_OUT;
            m_fRootBoneLerpValue = 0.0f;
        }
    }
}

bool Kelto_Animation_IK_Solver::MayChangePose() const
{
    // A leftover root offset counts even with no chains, because Update still has to ease it back
    // to zero.
    return m_pxFirstChain || m_fRootBoneShiftOverride != NO_OVERRIDE || m_xRootBoneOffset.MagnitudeSquared() > 1.0e-10f;
}

void Kelto_Animation_IK_Solver::Update(Kelto_Animation& rxAnimation, Kelto_Hierarchy_Tween& rxPose)
{
    // Both fades advance before the early return; otherwise a blend starting from weight 0 could
    // never rise.
    UpdateRootBoneLerp();
    UpdateBlend();
    const f32 fWeight = m_fWeight * m_fBlend;
    if (!(fWeight > 0.0f) || !s_bIKEnable)
    {
        // Dropping the offset stops a stale shift from reappearing when the weight returns.
        m_xRootBoneOffset = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }
    for (Kelto_Animation_IK_Chain* pxChain = m_pxFirstChain; pxChain; pxChain = pxChain->GetNextChain())
        pxChain->Initialise(rxAnimation, rxPose);

    // Stays hugely negative when no chain asks for a shift, which later becomes a goal of zero.
    f32 s = -1.0e30f;
    if (m_fRootBoneShiftOverride != NO_OVERRIDE)
    {
        s = m_fRootBoneShiftOverride;
        KELTO_ASSERT(m_eRootBoneLerpState != ROOT_BONE_LERP_OUT && m_eRootBoneLerpState != ROOT_BONE_OUT,
                     "Root bone shift is enabled but root bone movement is disabled!");
    }
    else
    {
        for (Kelto_Animation_IK_Chain* pxChain = m_pxFirstChain; pxChain; pxChain = pxChain->GetNextChain())
        {
            Kelto_Vector_3 xTarget;
            if (!pxChain->UpdateTarget(&xTarget, nullptr, true))
                pxChain->LerpOut(false);
            else if (pxChain->IsActive() && pxChain->GetRootBoneShift())
                s = Kelto_Maths::Max(s, xTarget.y - pxChain->GetLastLinkPosition().y);
        }
    }

    // A remaining offset enters this block even without a new demand, so that it fades out instead
    // of snapping.
    if (m_xRootBoneOffset.MagnitudeSquared() > 1.0e-10f || (0.01f < s && s < 2.0f * m_fMaxRootBoneShift))
    {
        // Demands past the maximum fold back instead of being clamped. With a maximum of 1, 0.8
        // stays 0.8, 1.3 becomes 0.7 and 2 becomes 0, so an unreachable target does not hold the
        // body down.
        if (s > m_fMaxRootBoneShift)
            s = 2.0f * m_fMaxRootBoneShift - s;
        s = Kelto_Maths::Max(s, 0.0f);
        const Kelto_Vector_3 xGoal = Kelto_Vector_3(0.0f, 1.0f, 0.0f) * (s * fWeight * m_fRootBoneLerpValue);
        f32 t = Kelto_Animation_IK_Clock::GetGameTimeScale() * s_fIKRootBoneOffsetSmoothing;
        // At time scale 1 and the default smoothing, a goal of 0.5 gives offsets of 0.1, then
        // 0.18. Above 1 the step would overshoot the goal.
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        m_xRootBoneOffset = m_xRootBoneOffset * (1.0f - t) + xGoal * t;
        if (rxPose.GetNumberOfBones() > 0)
            rxPose.GetBone(0).m_xPosition += m_xRootBoneOffset;
        // What hangs on the skeleton follows the moved root bone.
        rxAnimation.UpdateAttachmentTransforms();
        // The pose took the offset in its own frame; the chains need it turned by the animation's
        // orientation.
        const Kelto_Vector_3 o = rxAnimation.GetOrientationQuat().RotateVector(m_xRootBoneOffset);
        for (Kelto_Animation_IK_Chain* pxChain = m_pxFirstChain; pxChain; pxChain = pxChain->GetNextChain())
        {
            pxChain->LerpIn(false);
            pxChain->Offset(o, Kelto_Maths::IdentityQuat, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        }
    }

    for (Kelto_Animation_IK_Chain* pxChain = m_pxFirstChain; pxChain; pxChain = pxChain->GetNextChain())
    {
        // Targets are updated again after the root shift, because the links have moved. A chain
        // without one fades out and is not solved in this pass.
        if (!pxChain->UpdateTarget(nullptr, nullptr, false))
            pxChain->LerpOut(false);
        else if (pxChain->IsActive())
        {
            pxChain->Solve();
            pxChain->ApplyToPose(rxAnimation, rxPose, fWeight);
        }
    }
}
