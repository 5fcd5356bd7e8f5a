/*
 * Restarts the first child as it finishes, until an exit condition, a count or a time limit ends
 * the loop. Activate resets the progress and starts the child; Update adds up time and watches the
 * child; both hand a finished run to EndOfRun, which chooses between ending and restarting.
 * m_bAnyIterationFailed gathers failures over the runs and gives the loop's result when the count
 * is reached.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_loop.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_printf.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_loop.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_LOOP, Vesk_Behaviour_BTD_Loop, Vesk_BehaviourParams_BTD_Loop)

Vesk_Behaviour_BTD_Loop::Vesk_Behaviour_BTD_Loop(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTD_Base(uType, pxBrain),
      m_iLoopType(0),
      m_iExitCondition(0),
      m_iLoopCount(0),
      m_fLoopTime(0.0f),
      m_bInterruptRequested(false),
      m_bAnyIterationFailed(false),
      m_iIterations(0),
      m_fElapsedTime(0.0f)
{
}

bool Vesk_Behaviour_BTD_Loop::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_LOOP || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTD_Loop::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTD_Base::HandleParams(pxParams);
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_LOOP))
        return;
    const Vesk_BehaviourParams_BTD_Loop* pxLoop = static_cast<const Vesk_BehaviourParams_BTD_Loop*>(pxParams);
    // Just the settings change here; progress is reset in Activate, so params handled in mid-run
    // meet the count already reached.
    m_iLoopType = pxLoop->m_iLoopType;
    m_iExitCondition = pxLoop->m_iExitCondition;
    m_iLoopCount = pxLoop->m_iLoopCount;
    m_fLoopTime = pxLoop->m_fLoopTime;
}

void Vesk_Behaviour_BTD_Loop::EndOfRun(bool bInUpdate)
{
    // Both callers have checked that there is a child, so it is used here without a test.
    Vesk_Behaviour* pxChild = GetFirstChild();
    const bool bFailed = pxChild->HasFailed();
    if (m_iExitCondition == EXIT_ON_FAILURE && bFailed)
    {
        SetFailed(true);
        SetFinished(true);
    }
    else if (m_iExitCondition == EXIT_ON_SUCCESS && !bFailed)
    {
        SetFinished(true);
    }
    // Counted even when the exit condition ended the loop: the count's result then stands.
    if (m_iLoopType == LOOP_COUNT && m_iLoopCount > 0)
    {
        // With a count of 3, runs one and two lead to a restart and the third, 3 >= 3, finishes.
        // With exit on success and runs that fail, fail and succeed, the exit finishes the loop
        // and the count then marks it failed.
        ++m_iIterations;
        if (m_iIterations >= m_iLoopCount)
        {
            SetFailed(m_bAnyIterationFailed);
            SetFinished(true);
        }
    }
    // An interrupt requested at the time limit takes effect here: the child's end finishes the
    // loop instead of leading to a restart.
    if (bInUpdate && m_bInterruptRequested)
        SetFinished(true);
    if (IsFinished())
        return;
    pxChild->Stop();
    // Whatever the restart answers: a child that finishes at once is seen at the next update.
    pxChild->Activate();
    m_bAnyIterationFailed |= pxChild->HasFailed();
}

bool Vesk_Behaviour_BTD_Loop::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    m_bInterruptRequested = false;
    m_bAnyIterationFailed = false;
    m_iIterations = 0;
    m_fElapsedTime = 0.0f;
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        SetFinished(true);
        return true;
    }
    if (!pxChild->Activate())
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    m_bAnyIterationFailed |= pxChild->HasFailed();
    // Judged right away, with at most one restart in this call, so a child that finishes instantly
    // cannot keep the loop spinning inside Activate.
    if (pxChild->IsFinished())
        EndOfRun(false);
    return true;
}

void Vesk_Behaviour_BTD_Loop::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        SetFinished(true);
        return;
    }
    // Taken before the time check, which may stop the child; EndOfRun is still called for the run
    // that ended.
    const bool bDone = pxChild->IsFinished();
    m_bAnyIterationFailed |= pxChild->HasFailed();
    if (m_iLoopType == LOOP_TIME)
    {
        m_fElapsedTime += fSeconds;
        // A limit of 0 or less never expires. With a limit of 1.0 and updates of 0.25, it is
        // reached at the fourth.
        if (m_fLoopTime > 0.0f && m_fElapsedTime >= m_fLoopTime)
        {
            if (bDone)
            {
                pxChild->Stop();
                SetFinished(true);
            }
            else if (pxChild->IsInterruptible())
            {
                // The child runs on until the loop's parent stops the loop.
                SetFinished(true);
            }
            else if (!m_bInterruptRequested)
            {
                // Requested once; the loop then stays unfinished until the child ends or becomes
                // interruptible.
                pxChild->RequestInterrupt();
                m_bInterruptRequested = true;
            }
            SetFailed(m_bAnyIterationFailed);
        }
    }
    if (bDone)
        EndOfRun(true);
}

// ---------------------------------------------------------------------------

bool Vesk_Behaviour_BTD_Loop::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_Loop", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Settings and progress are both stored, so a loaded loop carries on from its count and
    // elapsed time.
    xStream >> m_iLoopType;
    xStream >> m_iExitCondition;
    xStream >> m_iLoopCount;
    xStream >> m_fLoopTime;
    xStream >> m_bAnyIterationFailed;
    xStream >> m_iIterations;
    xStream >> m_fElapsedTime;
    // Version 0 chunks end without this flag, which then keeps its current value.
    if (uVersion >= 1)
        xStream >> m_bInterruptRequested;
    return true;
}

void Vesk_Behaviour_BTD_Loop::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_iLoopType;
    xStream << m_iExitCondition;
    xStream << m_iLoopCount;
    xStream << m_fLoopTime;
    xStream << m_bAnyIterationFailed;
    xStream << m_iIterations;
    xStream << m_fElapsedTime;
    xStream << m_bInterruptRequested;
}

bool Vesk_Behaviour_BTD_Loop::GetDebugText(Kelto_String& rsText)
{
    rsText = "D: ";
    rsText += GetName();
    rsText += ": ";
    char acNumber[64];
    if (m_iLoopType == LOOP_COUNT)
    {
        if (m_iLoopCount > 0)
        {
            // Shows the runs left: a count of 3 with 1 done gives "2 Times".
            Kelto_PrintfToBfr(acNumber, "%d", sizeof(acNumber), true, m_iLoopCount - m_iIterations);
            rsText += acNumber;
            rsText += " Times";
        }
        else
        {
            rsText += "Forever";
        }
    }
    else if (m_iLoopType == LOOP_TIME)
    {
        if (m_fLoopTime <= 0.0f)
        {
            rsText += "Forever";
        }
        else
        {
            // Shows the time elapsed, not the time left.
            Kelto_PrintfToBfr(acNumber, "%.6f", sizeof(acNumber), true, static_cast<double>(m_fElapsedTime));
            rsText += "For ";
            rsText += acNumber;
            rsText += " Seconds";
        }
    }
    if (m_iExitCondition == EXIT_ON_FAILURE)
        rsText += "- Exit On Failure";
    else if (m_iExitCondition == EXIT_ON_SUCCESS)
        rsText += "- Exit On Success";
    return true;
}
