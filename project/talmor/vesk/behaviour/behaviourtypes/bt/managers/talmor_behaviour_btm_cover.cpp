/*
 * Runs the use of a cover point as a state machine, each phase backed by a sub-tree built from the
 * parameters and found again by its tree key. RequestPhase changes the phase but starts nothing;
 * StartCurrentPhase starts the sub-tree, and OnPhaseFinished picks what follows. A sub-tree that
 * cannot be interrupted yet keeps its phase, with the wanted one held in m_iPendingPhase until it
 * lets go. PHASE_INVALID is the resting state, and the manager finishes once StartCurrentPhase or
 * Update meets it.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/managers/talmor_behaviour_btm_cover.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/managers/talmor_behaviourparams_btm_cover.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTM_COVER, Talmor_Behaviour_BTM_Cover)

namespace
{
const u32 uCOVER_POINT_CLASS = 56;

const Talmor_BehaviourParams_BTM_Cover* CoverParamsOf(const Vesk_BehaviourParams* pxParams)
{
    return pxParams && pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTM_COVER)
               ? static_cast<const Talmor_BehaviourParams_BTM_Cover*>(pxParams)
               : nullptr;
}

// A key of 0 means the phase has no tree, which is also the answer for PHASE_INVALID.
u32 PhaseTreeKey(const Talmor_BehaviourParams_BTM_Cover& xParams, s32 iPhase)
{
    switch (iPhase)
    {
    case Talmor_Behaviour_BTM_Cover::PHASE_ENTERING_COVER: return xParams.m_uEnteringCoverTree;
    case Talmor_Behaviour_BTM_Cover::PHASE_IN_COVER: return xParams.m_uInCoverTree;
    case Talmor_Behaviour_BTM_Cover::PHASE_EMERGING_FROM_COVER: return xParams.m_uEmergingFromCoverTree;
    case Talmor_Behaviour_BTM_Cover::PHASE_AT_EMERGE_POINT: return xParams.m_uAtEmergePointTree;
    case Talmor_Behaviour_BTM_Cover::PHASE_RETURNING_TO_COVER: return xParams.m_uReturningToCoverTree;
    case Talmor_Behaviour_BTM_Cover::PHASE_EXITING_COVER: return xParams.m_uExitingCoverTree;
    default: return 0;
    }
}

// The phase trees being built right now, outermost first. A phase tree that holds a Cover
// node naming that tree again would otherwise be built inside itself without end.
const u32 uMAX_NESTED_BUILDS = 16;
// A stack shared by all Cover nodes, without a lock, so trees have to be built one at a time. If
// tree A names B and B names A, building A holds A and then B; the inner request for A is found in
// the stack and skipped.
u32 s_auBuilding[uMAX_NESTED_BUILDS];
u32 s_uNumBuilding = 0;

bool IsBeingBuilt(u32 uKey)
{
    for (u32 u = 0; u < s_uNumBuilding; ++u)
        if (s_auBuilding[u] == uKey)
            return true;
    return false;
}
} // namespace

Talmor_Behaviour_BTM_Cover::Talmor_Behaviour_BTM_Cover(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTM_Base(TALMOR_BT_TYPE_BTM_COVER, pxBrain), m_iPhase(PHASE_INVALID),
      m_iPendingPhase(PHASE_NONE), m_xCoverPoint(KELTO_GUID_UNREGISTERED, uCOVER_POINT_CLASS)
{
}

bool Talmor_Behaviour_BTM_Cover::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTM_COVER || Vesk_Behaviour_BTM_Base::IsBaseOrDerivativeOf(uType);
}

const char* Talmor_Behaviour_BTM_Cover::GetPhaseName(s32 iPhase)
{
    switch (iPhase)
    {
    case PHASE_INVALID: return "Invalid";
    case PHASE_ENTERING_COVER: return "Entering Cover";
    case PHASE_IN_COVER: return "In Cover";
    case PHASE_EMERGING_FROM_COVER: return "Emerging From Cover";
    case PHASE_AT_EMERGE_POINT: return "At Emerge Point";
    case PHASE_RETURNING_TO_COVER: return "Returning To Cover";
    case PHASE_EXITING_COVER: return "Exiting Cover";
    default: return "";
    }
}

Vesk_Behaviour* Talmor_Behaviour_BTM_Cover::GetPhaseChild(s32 iPhase) const
{
    const Talmor_BehaviourParams_BTM_Cover* pxParams = CoverParamsOf(GetParams());
    if (!pxParams)
        return nullptr;
    const u32 uKey = PhaseTreeKey(*pxParams, iPhase);
    if (uKey == 0)
        return nullptr;
    // Children are matched by key, not by position, since a tree that was not found or failed to
    // build leaves no child in its place.
    for (Vesk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
        if (pxChild->GetTreeKey() == uKey)
            return pxChild;
    return nullptr;
}

void Talmor_Behaviour_BTM_Cover::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTM_Base::HandleParams(pxParams);
    if (CoverParamsOf(pxParams))
        BuildChildren();
}

void Talmor_Behaviour_BTM_Cover::OnRefresh()
{
    if (!GetFirstChild())
        BuildChildren();
}

void Talmor_Behaviour_BTM_Cover::BuildChildren()
{
    const Talmor_BehaviourParams_BTM_Cover* pxParams = CoverParamsOf(GetParams());
    Vesk_Brain* pxBrain = GetBrain();
    if (!pxParams || !pxBrain)
        return;
    const u32 auKeys[] = {pxParams->m_uEnteringCoverTree,     pxParams->m_uExitingCoverTree,
                          pxParams->m_uInCoverTree,           pxParams->m_uEmergingFromCoverTree,
                          pxParams->m_uReturningToCoverTree,  pxParams->m_uAtEmergePointTree};
    for (u32 uKey : auKeys)
    {
        const Vesk_BehaviourTree* pxTree = Vesk_BehaviourTree_System::FindTree(uKey);
        if (!pxTree)
            continue;
        // The depth test also guards the array: the push below writes at s_uNumBuilding, which
        // must stay under 16.
        if (IsBeingBuilt(uKey) || s_uNumBuilding >= uMAX_NESTED_BUILDS)
        {
            // Data of the level: every soldier running the tree would report it again.
            static Kelto_ReportLimiter s_xNested;
            KELTO_LIMITED_ASSERTF(s_xNested,
                                  "Talmor_Behaviour_BTM_Cover::SetParams - tree 0x%08X is built inside itself, "
                                  "its phase is left without a sub-tree",
                                  uKey);
            continue;
        }
        s_auBuilding[s_uNumBuilding++] = uKey;
        bool bOk = true;
        Vesk_Behaviour* pxSubtree = pxBrain->BuildBehaviourTree(pxTree->GetRootNode(), uKey, bOk);
        --s_uNumBuilding;
        // A sub-tree that came back with bOk cleared does not become a child, so it has to be
        // destroyed here.
        if (pxSubtree && bOk)
            AddChild(pxSubtree);
        else if (pxSubtree)
            pxBrain->DestroyBehaviour(pxSubtree);
    }
}

int Talmor_Behaviour_BTM_Cover::GetStartOutcome()
{
    const int iOutcome = Vesk_Behaviour_BTM_Base::GetStartOutcome();
    if (iOutcome != VESK_EVAL_PASS)
        return iOutcome;
    // The entering sub-tree is the first to run, so its outcome decides once the base class
    // passes.
    Vesk_Behaviour* pxEntering = GetPhaseChild(PHASE_ENTERING_COVER);
    return pxEntering ? pxEntering->GetStartOutcome() : VESK_EVAL_PASS;
}

bool Talmor_Behaviour_BTM_Cover::Activate()
{
    if (!Vesk_Behaviour_BTM_Base::Activate())
        return false;
    if (!GetFirstChild() || !CoverParamsOf(GetParams()))
        return false;
    Kelto_Any_Object xCoverPoint;
    if (!CoverParamsOf(GetParams())->m_xCoverPoint.GetValueAs(this, xCoverPoint))
        return false;
    m_xCoverPoint = xCoverPoint;
    m_iPhase = PHASE_ENTERING_COVER;
    m_iPendingPhase = PHASE_NONE;
    Vesk_Behaviour* pxEntering = GetPhaseChild(PHASE_ENTERING_COVER);
    return pxEntering && pxEntering->Activate();
}

// Ends with either the new phase set, or the old one kept and the new one pending; callers tell
// these apart by m_iPendingPhase. A request for the current phase is ignored, except for the exit,
// which is stopped so that it can be started again. A later request made while waiting replaces
// the earlier one.
void Talmor_Behaviour_BTM_Cover::RequestPhase(s32 iPhase)
{
    if (iPhase == m_iPhase && iPhase != PHASE_EXITING_COVER)
        return;
    if (Vesk_Behaviour* pxChild = GetPhaseChild(m_iPhase))
    {
        if (!pxChild->IsFinished() && !pxChild->IsInterruptible())
        {
            pxChild->RequestInterrupt();
            m_iPendingPhase = iPhase;
            return;
        }
        pxChild->Stop();
    }
    m_iPhase = iPhase;
    m_iPendingPhase = PHASE_NONE;
}

void Talmor_Behaviour_BTM_Cover::OnPhaseFinished(bool bFailed)
{
    // A waiting request goes before the phase's own result. An in-cover phase that ends while
    // PHASE_EXITING_COVER is pending goes to the exit, not on to emerging.
    if (m_iPendingPhase != PHASE_NONE)
    {
        RequestPhase(m_iPendingPhase);
        return;
    }
    if (bFailed)
    {
        // A failure in the phases between entering and exiting still goes through the exit phase.
        // The failed flag set below is not cleared by it, so the manager ends as failed even if
        // the exit succeeds.
        switch (m_iPhase)
        {
        case PHASE_INVALID: KELTO_ASSERT(false, "State 'invalid' finished in error? Really?!"); return;
        case PHASE_ENTERING_COVER:
        case PHASE_EXITING_COVER: RequestPhase(PHASE_INVALID); break;
        default: RequestPhase(PHASE_EXITING_COVER); break;
        }
        SetFailed(true);
        return;
    }
    switch (m_iPhase)
    {
    case PHASE_INVALID: KELTO_ASSERT(false, "'Invalid' state finished?\n"); return;
    case PHASE_ENTERING_COVER: RequestPhase(PHASE_IN_COVER); return;
    // Without an emerging sub-tree the soldier leaves cover after one stay. With one, the phases
    // go round through emerging, the emerge point and returning, back to in cover.
    case PHASE_IN_COVER:
        RequestPhase(GetPhaseChild(PHASE_EMERGING_FROM_COVER) ? PHASE_EMERGING_FROM_COVER : PHASE_EXITING_COVER);
        return;
    case PHASE_EMERGING_FROM_COVER: RequestPhase(PHASE_AT_EMERGE_POINT); return;
    case PHASE_AT_EMERGE_POINT: RequestPhase(PHASE_RETURNING_TO_COVER); return;
    case PHASE_RETURNING_TO_COVER: RequestPhase(PHASE_IN_COVER); return;
    default: RequestPhase(PHASE_INVALID); return;
    }
}

void Talmor_Behaviour_BTM_Cover::StartCurrentPhase()
{
    // Phases that have no sub-tree, or that end as they start, are passed through in one call.
    // With only an entering tree that ends at once, the loop goes through entering, in cover and
    // exiting to PHASE_INVALID, limit permitting, and finishes. The limit is needed because the
    // phases from in cover to returning form a ring, which could otherwise turn without end.
    for (u32 uStarts = 0; m_iPhase != PHASE_INVALID; ++uStarts)
    {
        // A phase left unstarted here is started by the next update.
        if (uStarts == uMAX_PHASE_STARTS)
            return;
        Vesk_Behaviour* pxChild = GetPhaseChild(m_iPhase);
        if (!pxChild)
        {
            OnPhaseFinished(false);
            continue;
        }
        const bool bStarted = pxChild->Activate();
        if (bStarted && !pxChild->IsFinished())
            return;
        OnPhaseFinished(!bStarted || pxChild->HasFailed());
        // A sub-tree that will not let go leaves the change pending for a later update.
        if (m_iPendingPhase != PHASE_NONE)
            return;
    }
    SetFinished(true);
}

void Talmor_Behaviour_BTM_Cover::DoUpdate(f32 fSeconds)
{
    // The phases' sub-trees are updated by the manager alone, one at a time.
    if (IsActive())
        Update(fSeconds);
}

void Talmor_Behaviour_BTM_Cover::Update(f32 fSeconds)
{
    if (m_iPhase == PHASE_INVALID)
    {
        SetFinished(true);
        return;
    }
    Vesk_Behaviour* pxChild = GetPhaseChild(m_iPhase);
    if (!pxChild)
    {
        OnPhaseFinished(false);
        StartCurrentPhase();
        return;
    }
    // A phase the last start or update did not get to (one cycle each at most).
    if (!pxChild->IsActive() && m_iPendingPhase == PHASE_NONE)
    {
        StartCurrentPhase();
        return;
    }
    pxChild->DoUpdate(fSeconds);
    // A pending change is carried out as soon as the sub-tree can be interrupted, without waiting
    // for its end. RequestPhase may still put it off, so the next phase is started only when
    // nothing is pending.
    if (pxChild->IsFinished() || (m_iPendingPhase != PHASE_NONE && pxChild->IsInterruptible()))
    {
        OnPhaseFinished(pxChild->HasFailed());
        if (m_iPendingPhase == PHASE_NONE)
            StartCurrentPhase();
    }
}

// A grenade skips the exit phase and heads straight for PHASE_INVALID; otherwise an exit already
// under way is left to run. The range test relies on the phases from entering to returning lying
// next to each other in the enum.
void Talmor_Behaviour_BTM_Cover::OnInterruptRequest()
{
    const Vesk_Project_Brain* pxBrain = dynamic_cast<const Vesk_Project_Brain*>(GetBrain());
    if (pxBrain && pxBrain->IsReactingToGrenade())
        RequestPhase(PHASE_INVALID);
    else if (m_iPhase >= PHASE_ENTERING_COVER && m_iPhase <= PHASE_RETURNING_TO_COVER)
        RequestPhase(PHASE_EXITING_COVER);
    else
        return;
    if (m_iPendingPhase == PHASE_NONE)
        StartCurrentPhase();
}

void Talmor_Behaviour_BTM_Cover::Pause()
{
    if (!IsActive() || IsPaused())
        return;
    Vesk_Behaviour* pxChild = GetPhaseChild(m_iPhase);
    // A running sub-tree is not held for later: it is stopped and the manager finishes, with the
    // failed flag left as it was.
    if (pxChild && pxChild->IsActive() && !pxChild->IsPaused())
    {
        pxChild->Stop();
        m_iPhase = PHASE_INVALID;
        m_iPendingPhase = PHASE_NONE;
        SetFinished(true);
    }
    Vesk_Behaviour_BTM_Base::Pause();
}

bool Talmor_Behaviour_BTM_Cover::GetDebugText(Kelto_String& rsText)
{
    rsText = "M: ";
    rsText += GetName();
    rsText += ": ";
    rsText += GetPhaseName(m_iPhase);
    return true;
}

bool Talmor_Behaviour_BTM_Cover::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTM_Cover") ||
        !Vesk_Behaviour_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    s32 iPhase = PHASE_INVALID;
    s32 iPending = PHASE_NONE;
    xStream >> iPhase >> iPending;
    // Checked in locals first, so an unknown value leaves both members alone. PHASE_NONE is the
    // top value and is accepted for the pending phase only. The phases are saved as numbers, so
    // reordering the enum would change what existing saves mean.
    if (iPhase < PHASE_INVALID || iPhase > PHASE_EXITING_COVER || iPending < PHASE_INVALID || iPending > PHASE_NONE)
    {
        KELTO_ASSERTF(false, "Talmor_Behaviour_BTM_Cover::ReadFromChunkStream - phase %d or pending phase %d unknown",
                      static_cast<int>(iPhase), static_cast<int>(iPending));
        return false;
    }
    m_iPhase = iPhase;
    m_iPendingPhase = iPending;
    return true;
}

void Talmor_Behaviour_BTM_Cover::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTM_Base::WriteToChunkStream(xStream);
    xStream << m_iPhase << m_iPendingPhase;
}
