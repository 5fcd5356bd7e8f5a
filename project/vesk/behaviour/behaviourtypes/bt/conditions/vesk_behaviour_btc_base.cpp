/*
 * Turns a yes-or-no test into the failed and finished states of a tree node. GetStartOutcome,
 * Activate and Update ask Test, which either runs the derived class's DoTest or hands back the
 * kept result, so an evaluation and the start that follows it can share one real test. A condition
 * whose parent is also a condition skips the test in Activate and Update. The kept result and its
 * time are saved with the node, so they survive a load.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

Vesk_Behaviour_BTC_Base::Vesk_Behaviour_BTC_Base(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BT_Base(uType, pxBrain), m_fLastTestTime(fNEVER_TESTED), m_bKeepRunning(false), m_bLastResult(false)
{
}

bool Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_CATEGORY_CONDITION || Vesk_Behaviour_BT_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTC_Base::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BT_Base::HandleParams(pxParams);
    // Parameters of another kind leave the flag as it was.
    if (pxParams && pxParams->IsBaseOrDerivativeOf(VESK_BT_CATEGORY_CONDITION))
        m_bKeepRunning = static_cast<const Vesk_BehaviourParams_BTC_Base*>(pxParams)->GetKeepRunning();
}

int Vesk_Behaviour_BTC_Base::GetStartOutcome()
{
    const int iOutcome = Vesk_Behaviour_BT_Base::GetStartOutcome();
    // Any outcome but a pass goes back unchanged, and no test is run or cached.
    if (iOutcome != VESK_EVAL_PASS)
        return iOutcome;
    return Test(VESK_TEST_REASON_EVALUATE) ? VESK_EVAL_PASS : VESK_EVAL_FAIL;
}

bool Vesk_Behaviour_BTC_Base::IsUnderCondition() const
{
    return GetParent() && GetParent()->IsBaseOrDerivativeOf(VESK_BT_CATEGORY_CONDITION);
}

f32 Vesk_Behaviour_BTC_Base::GetTestInterval()
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_CATEGORY_CONDITION))
        return Vesk_BehaviourParams_BTC_Base::fALWAYS_TEST;
    Kelto_Any_Type xValue;
    f32 fInterval = 0.0f;
    if (static_cast<const Vesk_BehaviourParams_BTC_Base*>(pxParams)->GetTestInterval().GetValue(this, xValue,
                                                                                                  Kelto_Any_Type()) &&
        xValue.GetValue(fInterval))
        return fInterval;
    return Vesk_BehaviourParams_BTC_Base::fALWAYS_TEST;
}

bool Vesk_Behaviour_BTC_Base::Test(s32 iReason)
{
    const f32 fInterval = GetTestInterval();
    const f32 fNow = Kelto_Timers::GetGameTime();
    // The comparison is strict: with an interval of 0.5 and a last test at 10.0, time 10.5 still
    // gets the kept result and 10.75 a real test. An interval of -1 is below even a difference of
    // 0, so repeated calls at one time all test. fNEVER_TESTED makes the first difference huge,
    // which forces the first test.
    if (fInterval < fNow - m_fLastTestTime)
    {
        m_bLastResult = DoTest(iReason);
        m_fLastTestTime = fNow;
    }
    return m_bLastResult;
}

bool Vesk_Behaviour_BTC_Base::Activate()
{
    if (!Vesk_Behaviour_BT_Base::Activate())
        return false;
    // The start is accepted here without touching the failed or finished state.
    if (IsUnderCondition())
        return true;
    const bool bPassed = Test(VESK_TEST_REASON_START);
    SetFailed(!bPassed);
    // A pass with m_bKeepRunning leaves the node running, a pass without it finishes the node
    // unfailed, and a failed test both fails and finishes it. The return value stays true in all
    // three cases.
    SetFinished(!(m_bKeepRunning && bPassed));
    return true;
}

void Vesk_Behaviour_BTC_Base::Update(f32 fSeconds)
{
    Vesk_Behaviour_BT_Base::Update(fSeconds);
    if (IsUnderCondition())
        return;
    const bool bPassed = Test(VESK_TEST_REASON_UPDATE);
    SetFailed(!bPassed);
    // A pass keeps the node running here whatever m_bKeepRunning holds.
    SetFinished(!bPassed);
}

bool Vesk_Behaviour_BTC_Base::StartChildren()
{
    for (Vesk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        if (!pxChild->Activate())
            return false;
        if (pxChild->HasFailed())
        {
            // Unlike a child that refuses to start, a failed child also marks this node as failed.
            SetFailed(true);
            return false;
        }
        if (pxChild->IsFinished())
        {
            // Siblings after the first finished child are not started, but the start still counts
            // as successful.
            SetFinished(true);
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Saved state

bool Vesk_Behaviour_BTC_Base::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_Base", uVersion) ||
        !Vesk_Behaviour_BT_Base::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_bKeepRunning;
    xStream >> m_bLastResult;
    // Versions 0 and 1 hold one extra value between the result and the time. It has to be read
    // past, or m_fLastTestTime would be filled from the wrong bytes.
    if (uVersion == 0)
    {
        f32 fDropped = 0.0f;
        xStream >> fDropped;
    }
    else if (uVersion == 1)
    {
        Vesk_MetaValue xDropped;
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
    }
    xStream >> m_fLastTestTime;
    return true;
}

void Vesk_Behaviour_BTC_Base::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BT_Base::WriteToChunkStream(xStream);
    // The order must match ReadFromChunkStream; a change to it needs a new version and a branch
    // there.
    xStream << m_bKeepRunning;
    xStream << m_bLastResult;
    xStream << m_fLastTestTime;
}

bool Vesk_Behaviour_BTC_Base::GetDebugText(Kelto_String& rsText)
{
    rsText = "C(";
    rsText += m_bLastResult ? "T" : "F";
    rsText += "): ";
    rsText += GetName();
    return true;
}
