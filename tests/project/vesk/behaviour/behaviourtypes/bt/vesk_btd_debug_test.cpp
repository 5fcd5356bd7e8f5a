#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_debug.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_debug.h"
#include "project/vesk/core/vesk_brain.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"

using namespace vesk_bt_test;

namespace
{
class DebugDecoratorsTest : public BTFixture
{
protected:
    Vesk_Behaviour_BTD_Dbg_Breakpoint* Breakpoint(std::vector<bool> abOn, u32 uChild)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTD_Dbg_Breakpoint*>(Node(815, {Node(uChild)}));
        for (u32 u = 0; u < 4; ++u)
            pxParams->m_abBreakOn[u] = abOn[u];
        return static_cast<Vesk_Behaviour_BTD_Dbg_Breakpoint*>(Build(pxParams));
    }
    void Resume() { vesk_test::Post(*m_pxBrain, KELTO_MSG_VESK_SET_PAUSED, {0, 0, 0, 0, 0, 0, 0, 0}); }
    bool HasBreakText()
    {
        for (u32 u = 0; u < m_pxBrain->GetNumDebugTexts(); ++u)
            if (m_pxBrain->GetDebugText(u).m_sText == "Hit breakpoint")
                return true;
        return false;
    }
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
    EXPECT_FALSE(pxBreak->IsFinished());
    Resume();
    EXPECT_FALSE(m_pxBrain->IsPaused());
    Tick(pxBreak);
    EXPECT_TRUE(pxBreak->IsFinished());
    EXPECT_FALSE(pxBreak->HasFailed());

    // A restart begins with nothing pending.
    pxBreak->Stop();
    ClearTexts();
    m_pxBrain->SetBreakpointsDisabled(true);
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
        Actions()[A2].iUpdates = 0;
        Vesk_Behaviour_BTD_Dbg_Breakpoint* pxOff = Breakpoint({true, true, true, true}, A2);
        EXPECT_TRUE(pxOff->Start());
        EXPECT_TRUE(pxOff->IsFinished());
        EXPECT_EQ(pxOff->HasFailed(), iRun == RUN_FAILS);
        pxOff->Stop();
        EXPECT_FALSE(m_pxBrain->IsPaused());
        EXPECT_FALSE(HasBreakText());
    }
}

TEST_F(DebugDecoratorsTest, OutputToActorHandsItsTextsToTheBrainAtTheirMoments)
{
    auto* pxParams = static_cast<Vesk_BehaviourParams_BTD_Dbg_OutputToActor*>(Node(814, {Node(A1)}));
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
    EXPECT_EQ(m_pxBrain->GetNumDebugTexts(), 1u);
}
} // namespace
