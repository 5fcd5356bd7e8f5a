/*
 * Exercises the debug decorators of a behaviour tree against a live brain: a breakpoint that
 * pauses it, and output nodes that carry texts. Tests build a parameter tree with Node, turn it
 * into behaviours with Build, then drive them by hand through Start, Tick and Stop. Scripted child
 * actions decide how many updates a run takes and how it ends. The brain is the shared state: its
 * paused flag, its breakpoints-disabled switch and its debug texts are what the checks read, so a
 * test resumes it and clears its texts before looking for a fresh effect.
 */
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_debug.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_loop.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_debug.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_loop.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_debug.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_debug.h"
#include "project/vesk/core/vesk_brain.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace vesk_bt_test;

namespace
{
class DebugDecoratorsTest : public BTFixture
{
protected:
    // abOn needs at least four entries, since the copy loop indexes it without a size check. Entry
    // 0 breaks on start and entry 3 on failure, as the tests below show.
    Vesk_Behaviour_BTD_Dbg_Breakpoint* Breakpoint(std::vector<bool> abOn, u32 uChild)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTD_Dbg_Breakpoint*>(Node(815, {Node(uChild)}));
        for (u32 u = 0; u < 4; ++u)
            pxParams->m_abBreakOn[u] = abOn[u];
        return static_cast<Vesk_Behaviour_BTD_Dbg_Breakpoint*>(Build(pxParams));
    }
    void Resume() { vesk_test::Post(*m_pxBrain, KELTO_MSG_VESK_SET_PAUSED, {0, 0, 0, 0, 0, 0, 0, 0}); }
    // Matches the whole text exactly, so other debug texts held by the brain don't count as a hit.
    bool HasBreakText()
    {
        for (u32 u = 0; u < m_pxBrain->GetNumDebugTexts(); ++u)
            if (m_pxBrain->GetDebugText(u).m_sText == "Hit breakpoint")
                return true;
        return false;
    }
    // Ages the texts far past their time instead of removing them directly, so that a later
    // HasBreakText reports a new hit and not an old one.
    void ClearTexts() { m_pxBrain->AgeDebugTexts(1000.0f); }
};

TEST_F(DebugDecoratorsTest, BreakOnStartPausesAndHoldsTheResultUntilTheUpdateAfterTheResume)
{
    vesk_test::Post(*m_pxBrain, KELTO_MSG_ACTIVATE);
    ASSERT_TRUE(m_pxBrain->IsActive());
    Vesk_Behaviour_BTD_Dbg_Breakpoint* pxBreak = Breakpoint({true, false, false, false}, A1);
    EXPECT_TRUE(pxBreak->Start());
    EXPECT_TRUE(m_pxBrain->IsPaused());
    EXPECT_TRUE(HasBreakText());
    // The child has already ended inside Start, but the break holds that result back while the
    // brain is paused.
    EXPECT_FALSE(pxBreak->IsFinished());
    Resume();
    EXPECT_FALSE(m_pxBrain->IsPaused());
    // Resuming alone doesn't release the held result; it takes this update.
    Tick(pxBreak);
    EXPECT_TRUE(pxBreak->IsFinished());
    EXPECT_FALSE(pxBreak->HasFailed());

    // A restart begins with nothing pending.
    pxBreak->Stop();
    ClearTexts();
    m_pxBrain->SetBreakpointsDisabled(true);
    // With three updates to go the child can't end inside Start, so a pending flag seen after it
    // could only be left from the first run.
    Actions()[A1].iUpdates = 3;
    EXPECT_TRUE(pxBreak->Start());
    EXPECT_FALSE(pxBreak->IsFinishPending());
    EXPECT_FALSE(pxBreak->IsFailPending());
    EXPECT_FALSE(m_pxBrain->IsPaused());
}

TEST_F(DebugDecoratorsTest, BreakOnFailureWaitsForTheStopAndDisabledBreakpointsPassThrough)
{
    vesk_test::Post(*m_pxBrain, KELTO_MSG_ACTIVATE);
    Actions()[A1].iUpdates = 1;
    Actions()[A1].aiRuns = {RUN_FAILS};
    Vesk_Behaviour_BTD_Dbg_Breakpoint* pxBreak = Breakpoint({false, false, false, true}, A1);
    ASSERT_TRUE(pxBreak->Start());
    Tick(pxBreak);
    EXPECT_TRUE(pxBreak->IsFinished());
    EXPECT_TRUE(pxBreak->HasFailed());
    // The failure is already visible here, yet the break on failure fires in Stop. Checking both
    // sides of Stop pins down that moment.
    EXPECT_FALSE(m_pxBrain->IsPaused());
    EXPECT_FALSE(HasBreakText());
    pxBreak->Stop();
    EXPECT_TRUE(m_pxBrain->IsPaused());
    EXPECT_TRUE(HasBreakText());
    Resume();
    ClearTexts();

    // Every flag, breakpoints off: the child's run and nothing else.
    m_pxBrain->SetBreakpointsDisabled(true);
    for (int iRun : {RUN_SUCCEEDS, RUN_FAILS})
    {
        Actions()[A2].aiRuns = {iRun};
        // Zero updates makes the child end inside Start, so the result is expected without a Tick.
        Actions()[A2].iUpdates = 0;
        Vesk_Behaviour_BTD_Dbg_Breakpoint* pxOff = Breakpoint({true, true, true, true}, A2);
        EXPECT_TRUE(pxOff->Start());
        EXPECT_TRUE(pxOff->IsFinished());
        EXPECT_EQ(pxOff->HasFailed(), iRun == RUN_FAILS);
        pxOff->Stop();
        // Checked after Stop because a break on failure would pause there, not earlier.
        EXPECT_FALSE(m_pxBrain->IsPaused());
        EXPECT_FALSE(HasBreakText());
    }
}

TEST_F(DebugDecoratorsTest, OutputToActorHandsItsTextsToTheBrainAtTheirMoments)
{
    auto* pxParams = static_cast<Vesk_BehaviourParams_BTD_Dbg_OutputToActor*>(Node(814, {Node(A1)}));
    // Slot 1 is the text for the stop. The other slots are left unset, which is why the count
    // stays at zero through Start and Tick.
    pxParams->m_axText[1] = "stopped";
    Actions()[A1].iUpdates = 1;
    auto* pxOut = static_cast<Vesk_Behaviour_BTD_Dbg_OutputToActor*>(Build(pxParams));
    ASSERT_TRUE(pxOut->Start());
    Tick(pxOut);
    EXPECT_TRUE(pxOut->IsFinished());
    EXPECT_EQ(m_pxBrain->GetNumDebugTexts(), 0u);
    pxOut->Stop();
    ASSERT_EQ(m_pxBrain->GetNumDebugTexts(), 1u);
    const Vesk_Brain::DebugText& rxText = m_pxBrain->GetDebugText(0);
    EXPECT_TRUE(rxText.m_sText == "stopped");
    EXPECT_FLOAT_EQ(rxText.m_fTimeLeft, 0.0f);
    // The range is kept squared: 100 becomes 10000.
    EXPECT_FLOAT_EQ(rxText.m_fRangeSquared, 100.0f * 100.0f);
    EXPECT_TRUE(pxParams->IsDebugNode());

    // Output To Log: its child's result, no output.
    Actions()[A2].aiRuns = {RUN_FAILS};
    Actions()[A2].iUpdates = 1;
    Vesk_Behaviour* pxLog = Build(Node(807, {Node(A2)}));
    ASSERT_TRUE(pxLog->Start());
    Tick(pxLog);
    EXPECT_TRUE(pxLog->IsFinished());
    EXPECT_TRUE(pxLog->HasFailed());
    pxLog->Stop();
    // Still the one text from the first half of the test, so the log node added none to the brain.
    EXPECT_EQ(m_pxBrain->GetNumDebugTexts(), 1u);
}
TEST_F(DebugDecoratorsTest, ALoopsRestartLeavesNothingOfTheLastRunPending)
{
    vesk_test::Post(*m_pxBrain, KELTO_MSG_ACTIVATE);
    // The first run fails at once under a break on start; the second takes two updates.
    Actions()[A1].aiRuns = {RUN_FAILS, RUN_SUCCEEDS};
    auto* pxBreakParams = static_cast<Vesk_BehaviourParams_BTD_Dbg_Breakpoint*>(Node(815, {Node(A1)}));
    pxBreakParams->m_abBreakOn[0] = true;
    auto* pxLoopParams = static_cast<Vesk_BehaviourParams_BTD_Loop*>(Node(VESK_BT_TYPE_BTD_LOOP, {pxBreakParams}));
    pxLoopParams->m_iLoopType = Vesk_Behaviour_BTD_Loop::LOOP_COUNT;
    pxLoopParams->m_iExitCondition = 2;
    // Two rounds match the two scripted results, a failure and then a success.
    pxLoopParams->m_iLoopCount = 2;
    Vesk_Behaviour* pxLoop = Build(pxLoopParams);
    ASSERT_TRUE(pxLoop->Start());
    auto* pxBreak = static_cast<Vesk_Behaviour_BTD_Dbg_Breakpoint*>(Child(pxLoop, 0));
    EXPECT_TRUE(m_pxBrain->IsPaused());
    // The child failed within Start, so both flags are waiting for an update: finished, and
    // finished as failed.
    EXPECT_TRUE(pxBreak->IsFinishPending());
    EXPECT_TRUE(pxBreak->IsFailPending());
    Resume();
    // Without this the second start would hit the same breakpoint and pause the brain again.
    m_pxBrain->SetBreakpointsDisabled(true);
    // The first run is already over, so the new length applies to the second run.
    Actions()[A1].iUpdates = 2;

    // The update after the resume ends the first run failed; the loop starts the second.
    for (int i = 0; i < 3 && Actions()[A1].iStarts < 2; ++i)
        Tick(pxLoop);
    // The checks below are about the second run, so the test stops here if three ticks didn't
    // reach it.
    ASSERT_EQ(Actions()[A1].iStarts, 2);
    EXPECT_FALSE(pxBreak->IsFinishPending()) << "the restart clears what the last run left";
    EXPECT_FALSE(pxBreak->IsFailPending());
    EXPECT_FALSE(pxBreak->IsFinished());
    // One of the two updates is used up here. A leftover finish flag would end the run now, and a
    // leftover fail flag would mark it failed.
    Tick(pxLoop);
    EXPECT_FALSE(pxBreak->IsFinished()) << "the second run's child is still running, so nothing stale ends it";
    EXPECT_FALSE(pxBreak->HasFailed());
    for (int i = 0; i < 3 && !pxLoop->IsFinished(); ++i)
        Tick(pxLoop);
    EXPECT_TRUE(pxLoop->IsFinished());
    EXPECT_TRUE(pxBreak->IsFinished());
    EXPECT_FALSE(pxBreak->HasFailed()) << "the second run succeeded";
}

TEST_F(DebugDecoratorsTest, OutputToLogNodesReportParametersOfAnotherKindAndKeepTheirTexts)
{
    auto* pxTimer = Node(VESK_BT_TYPE_BTD_TIMER);
    auto* pxLogParams = static_cast<Vesk_BehaviourParams_BTD_Dbg_OutputToLog*>(Node(807));
    pxLogParams->m_axText[0] = "entered";
    auto* pxActionParams = static_cast<Vesk_BehaviourParams_BTA_Dbg_OutputToLog*>(Node(116));
    pxActionParams->m_xText = "said";

    // The nodes are constructed in local buffers, without Build, so the test can hand each one
    // parameters of its own choice. alignas is needed because a plain byte array needn't suit the
    // class.
    alignas(Vesk_Behaviour_BTD_Dbg_OutputToLog) unsigned char aucDecorator[sizeof(Vesk_Behaviour_BTD_Dbg_OutputToLog)];
    alignas(Vesk_Behaviour_BTA_Dbg_OutputToLog) unsigned char aucAction[sizeof(Vesk_Behaviour_BTA_Dbg_OutputToLog)];
    auto* pxDecorator = ::new (aucDecorator) Vesk_Behaviour_BTD_Dbg_OutputToLog(807, m_pxBrain);
    auto* pxAction = ::new (aucAction) Vesk_Behaviour_BTA_Dbg_OutputToLog(116, m_pxBrain);
    {
        // Each capture has its own scope, so reports from the matching parameters and from the
        // mismatched ones are counted apart.
        Kelto_TestAssertCapture xReports;
        pxDecorator->HandleParams(pxLogParams);
        pxAction->HandleParams(pxActionParams);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    EXPECT_TRUE(pxDecorator->GetText(0) == "entered");
    EXPECT_TRUE(pxAction->GetText() == "said");
    {
        Kelto_TestAssertCapture xReports;
        // Timer parameters are the wrong kind for both nodes. Each must report it and return
        // before reading a text, which would overwrite the one set above.
        pxDecorator->HandleParams(pxTimer);
        pxAction->HandleParams(pxTimer);
        EXPECT_TRUE(xReports.Has("Vesk_Behaviour_BTD_Dbg_OutputToLog::HandleParams - bad params type"));
        EXPECT_TRUE(xReports.Has("Vesk_Behaviour_BTA_Dbg_OutputToLog::HandleParams - bad params type"));
    }
    EXPECT_TRUE(pxDecorator->GetText(0) == "entered") << "nothing read from parameters of another kind";
    EXPECT_TRUE(pxAction->GetText() == "said");
    // Placement new has no matching delete, so the destructors are called by hand while the
    // buffers are still in scope.
    pxDecorator->~Vesk_Behaviour_BTD_Dbg_OutputToLog();
    pxAction->~Vesk_Behaviour_BTA_Dbg_OutputToLog();
    // These parameters didn't go through Build, so the test deletes them itself.
    delete pxTimer;
    delete pxLogParams;
    delete pxActionParams;
}
} // namespace
