/*
 * Runs one child at a time and keeps reconsidering which. Activate starts the first child that
 * forecasts a run; Update then passes time to it, deals with a requested interrupt, a waiting
 * switch or a finish, and calls Reevaluate when a new choice is due. Children that end by
 * themselves go through OnActiveChildFinished, which decides by the policy whether the manager
 * ends too. A null m_pxActiveChild means that nothing is running and the next update looks for a
 * child.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_continuous.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_continuous.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTM_CONTINUOUS, Vesk_Behaviour_BTM_Continuous, Vesk_BehaviourParams_BTM_Continuous)

Vesk_Behaviour_BTM_Continuous::Vesk_Behaviour_BTM_Continuous(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTM_Base(uType, pxBrain), m_fPeriod(0.0f), m_fTimeSinceEvaluation(0.0f), m_uFlags(0),
      m_pxActiveChild(nullptr)
{
}

Vesk_Behaviour_BTM_Continuous::~Vesk_Behaviour_BTM_Continuous() {}

bool Vesk_Behaviour_BTM_Continuous::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTM_CONTINUOUS || Vesk_Behaviour_BTM_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTM_Continuous::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTM_Base::HandleParams(pxParams);
    if (pxParams && pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTM_CONTINUOUS))
        m_fPeriod = static_cast<const Vesk_BehaviourParams_BTM_Continuous*>(pxParams)->GetPeriod();
}

// No child is updated from here: Update passes the seconds on to the running one.
void Vesk_Behaviour_BTM_Continuous::DoUpdate(f32 fSeconds)
{
    if (IsActive())
        Update(fSeconds);
}

void Vesk_Behaviour_BTM_Continuous::StartChild(Vesk_Behaviour* pxChild)
{
    // Set before the start, because OnActiveChildFinished works on this pointer and returns at
    // once when it is null. After this call the pointer may be null again.
    m_pxActiveChild = pxChild;
    if (!pxChild->Activate() || pxChild->IsFinished())
        OnActiveChildFinished();
}

bool Vesk_Behaviour_BTM_Continuous::Activate()
{
    if (!Vesk_Behaviour_BTM_Base::Activate())
        return false;
    // Results of an earlier run must not count in this one: an old failure flag would end an
    // until-failure run at its first finished child, even a successful one.
    m_fTimeSinceEvaluation = 0.0f;
    m_xFinishedChildren.RemoveAll();
    m_uFlags &= ~FLAGS_ALL;
    m_pxActiveChild = nullptr;
    if (!GetFirstChild())
    {
        SetFinished(true);
        return true;
    }
    // With nothing runnable it stays active and looks again at every update.
    for (Vesk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        // A child that forecasts anything but a run is passed over and not recorded as finished.
        if (pxChild->GetStartOutcome() == VESK_EVAL_RUN)
        {
            StartChild(pxChild);
            break;
        }
    }
    return true;
}

void Vesk_Behaviour_BTM_Continuous::Update(f32 fSeconds)
{
    m_fTimeSinceEvaluation += fSeconds;
    const bool bDue = m_fTimeSinceEvaluation >= m_fPeriod;
    // The excess is dropped, not carried over: with a period of 1.0 and updates of 0.4 the check
    // falls due at 1.2, then again three updates later. A period of zero makes it due at every
    // update.
    if (bDue)
        m_fTimeSinceEvaluation = 0.0f;
    bool bReevaluate = bDue;
    if (m_pxActiveChild)
    {
        Vesk_Behaviour* pxChild = m_pxActiveChild;
        // The child gets its update before the flags are tested, so one that was asked to wind
        // down can become interruptible and be stopped in the same update.
        pxChild->DoUpdate(fSeconds);
        // An interrupt of the manager itself goes before a waiting switch. The child is stopped
        // without recording a result, and the manager finishes without applying the policy.
        if ((m_uFlags & FLAG_INTERRUPT_REQUESTED) && pxChild->IsInterruptible())
        {
            pxChild->Stop();
            m_pxActiveChild = nullptr;
            m_uFlags &= ~FLAG_INTERRUPT_REQUESTED;
            SetFinished(true);
        }
        else if ((m_uFlags & FLAG_SWITCH_PENDING) && pxChild->IsInterruptible())
        {
            pxChild->Stop();
            m_pxActiveChild = nullptr;
            // With no running child left, the new choice covers all children, so the one just
            // stopped can be picked again if the earlier child is no longer runnable.
            m_uFlags &= ~FLAG_SWITCH_PENDING;
            bReevaluate = true;
        }
        else if (pxChild->IsFinished())
        {
            OnActiveChildFinished();
            // Unless the policy has ended the manager, the next child is sought in this same
            // update, without waiting for the period.
            if (!IsFinished())
                bReevaluate = true;
        }
    }
    else
    {
        bReevaluate = true;
    }
    Vesk_Behaviour_BTM_Base::Update(fSeconds);
    // Checked after the base update, so that no new child is started on a manager that has
    // finished.
    if (IsFinished() || !bReevaluate)
        return;
    Reevaluate();
}

// Child order is the priority. With the third of four children running only the first two are
// asked; with none running the search goes through all of them until one would run.
void Vesk_Behaviour_BTM_Continuous::Reevaluate()
{
    for (Vesk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        // Nothing before the running child is runnable: it keeps running.
        if (pxChild == m_pxActiveChild)
            return;
        if (pxChild->GetStartOutcome() != VESK_EVAL_RUN)
            continue;
        if (m_pxActiveChild && !m_pxActiveChild->IsFinished() && !m_pxActiveChild->IsInterruptible())
        {
            // The switch waits until the running child can be interrupted; the choice is made again then.
            m_pxActiveChild->RequestInterrupt();
            m_uFlags |= FLAG_SWITCH_PENDING;
            return;
        }
        // A child that is overtaken is stopped directly, so it adds neither a result nor an entry
        // to the finished list. This has to come before StartChild, which overwrites the pointer.
        if (m_pxActiveChild)
            m_pxActiveChild->Stop();
        StartChild(pxChild);
        return;
    }
}

void Vesk_Behaviour_BTM_Continuous::OnActiveChildFinished()
{
    Vesk_Behaviour* pxChild = m_pxActiveChild;
    if (!pxChild)
        return;
    // The result is read before Stop, and the flags add up over the whole activation.
    m_uFlags |= pxChild->HasFailed() ? FLAG_ANY_CHILD_FAILED : FLAG_ANY_CHILD_SUCCEEDED;
    // Each child is listed once however often it runs, so the execute-all test counts different
    // children and a saved count stays within what ReadChildIndexCount accepts.
    if (!m_xFinishedChildren.Find(pxChild))
        m_xFinishedChildren.AddTail(pxChild);
    pxChild->Stop();
    m_pxActiveChild = nullptr;
    const bool bAnyFailed = (m_uFlags & FLAG_ANY_CHILD_FAILED) != 0;
    switch (m_iExecutionMode)
    {
    // Ends at the first finished child, so the flag holds just that child's result.
    case EXECUTE_ONE:
        SetFailed(bAnyFailed);
        SetFinished(true);
        break;
    // A success leaves the manager active, and the next choice may fall on the same child again.
    case EXECUTE_UNTIL_FAILURE:
        if (bAnyFailed)
        {
            SetFailed(true);
            SetFinished(true);
        }
        break;
    case EXECUTE_UNTIL_SUCCESS:
        if (m_uFlags & FLAG_ANY_CHILD_SUCCEEDED)
        {
            // One success outweighs failures recorded earlier in the run.
            SetFailed(false);
            SetFinished(true);
        }
        break;
    case EXECUTE_ALL:
        // Waits until every child has finished at least once, and a single failure then decides:
        // fail, success, success ends as failed.
        if (m_xFinishedChildren.GetCount() >= CountChildren(true))
        {
            SetFailed(bAnyFailed);
            SetFinished(true);
        }
        break;
    case EXECUTE_CONTINUOUSLY:
        break;
    default:
        KELTO_ASSERTF(false, "Vesk_Behaviour_BTM_Continuous::OnActiveChildFinished - bad execution policy (%d)",
                      m_iExecutionMode);
        SetFailed(bAnyFailed);
        SetFinished(true);
        break;
    }
}

// ---------------------------------------------------------------------------
// Saved state: children by their index among the direct children.

bool Vesk_Behaviour_BTM_Continuous::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTM_Continuous", uVersion) ||
        !Vesk_Behaviour_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_fPeriod;
    xStream >> m_fTimeSinceEvaluation;
    u32 uNumRecorded = 0;
    if (!ReadChildIndexCount(xStream, "Vesk_Behaviour_BTM_Continuous", uNumRecorded))
        return false;
    m_xFinishedChildren.RemoveAll();
    for (u32 u = 0; u < uNumRecorded; ++u)
    {
        u32 uIndex = 0;
        xStream >> uIndex;
        // The children must already be in place, as the index is looked up among them. An index
        // without a child, or one listed twice, is dropped.
        Vesk_Behaviour* pxChild = ChildAt(uIndex);
        if (pxChild && !m_xFinishedChildren.Find(pxChild))
            m_xFinishedChildren.AddTail(pxChild);
    }
    if (uVersion >= 3)
    {
        u32 uFlags = 0;
        xStream >> uFlags;
        m_uFlags = uFlags & FLAGS_ALL;
    }
    else
    {
        // The flags were saved one bool each, more of them in each version.
        m_uFlags = 0;
        // Version 0 has one bool, version 1 two and version 2 three, in the bit order of the
        // flags, so those bits cannot be renumbered. In version 2, false, true, true gives 2 + 4 =
        // 6.
        for (u32 uBit = 0; uBit <= uVersion; ++uBit)
        {
            bool bSet = false;
            xStream >> bSet;
            if (bSet)
                m_uFlags |= 1u << uBit;
        }
    }
    bool bHasActiveChild = false;
    xStream >> bHasActiveChild;
    m_pxActiveChild = nullptr;
    if (bHasActiveChild)
    {
        u32 uIndex = 0;
        xStream >> uIndex;
        // An index that finds no child leaves nothing running, and the next update chooses afresh.
        m_pxActiveChild = ChildAt(uIndex);
    }
    return true;
}

void Vesk_Behaviour_BTM_Continuous::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTM_Base::WriteToChunkStream(xStream);
    xStream << m_fPeriod;
    xStream << m_fTimeSinceEvaluation;
    xStream << m_xFinishedChildren.GetCount();
    for (Kelto_LinkList_Node<Vesk_Behaviour*>* pxNode = m_xFinishedChildren.GetHead(); pxNode; pxNode = pxNode->GetNext())
        xStream << IndexOf(pxNode->GetValue());
    xStream << (m_uFlags & FLAGS_ALL);
    // Tells the reader whether an index follows; without a running child none is written.
    xStream << (m_pxActiveChild != nullptr);
    if (m_pxActiveChild)
        xStream << IndexOf(m_pxActiveChild);
}
