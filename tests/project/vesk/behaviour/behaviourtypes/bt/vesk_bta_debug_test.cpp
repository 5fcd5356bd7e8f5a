/*
 * Runs the debug action nodes against the fixture's brain and reads the results back from that
 * brain. Each test fills a parameter block, builds a node from it, calls Start and then steps
 * frames by hand. The on-screen text and the pause both live in the brain, which all nodes of a
 * test share, so old texts are aged away before a fresh count is taken. A node's own remaining
 * time is followed through frames and through a save and restore.
 */
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_debug.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_debug.h"
#include "project/vesk/core/vesk_brain.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
class DebugActionsTest : public BTFixture
{
protected:
    // The parameters are set before Build because the node is made from them. The node is returned
    // unstarted, and the casts are unchecked, so the number must match the class.
    Vesk_Behaviour_BTA_Dbg_OutputToActor* Output(f32 fDuration, const char* szText = "look")
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTA_Dbg_OutputToActor*>(Node(119));
        pxParams->m_fDuration = fDuration;
        pxParams->m_xText = szText;
        return static_cast<Vesk_Behaviour_BTA_Dbg_OutputToActor*>(Build(pxParams));
    }
    static void FrameOf(Vesk_Behaviour* pxNode, f32 fSeconds) { pxNode->DoPerFrameUpdate(fSeconds); }
};

TEST_F(DebugActionsTest, OutputToActorRunsForItsDurationAndPasses)
{
    struct Case
    {
        f32 fDuration;
        bool bFinishedAtStart;
        int iFramesToFinish; // -1: never
    } axCases[] = {{0.0f, true, 0}, {0.05f, true, 0}, {0.1f, false, 2}, {-1.0f, false, -1}};
    for (const Case& xCase : axCases)
    {
        // Ages out the text of the previous case, so the entry counted below comes from this
        // Start.
        m_pxBrain->AgeDebugTexts(1000.0f);
        Vesk_Behaviour_BTA_Dbg_OutputToActor* pxOut = Output(xCase.fDuration);
        EXPECT_EQ(pxOut->GetStartOutcome(), 1);
        ASSERT_TRUE(pxOut->Start()) << xCase.fDuration;
        EXPECT_EQ(pxOut->IsFinished(), xCase.bFinishedAtStart) << xCase.fDuration;
        ASSERT_EQ(m_pxBrain->GetNumDebugTexts(), 1u) << xCase.fDuration;
        EXPECT_FLOAT_EQ(m_pxBrain->GetDebugText(0).m_fTimeLeft, xCase.fDuration) << "handed as it is";
        if (xCase.bFinishedAtStart)
            continue;
        // Ten frames of 0.05 cap the wait at half a second. A duration of 0.1 ends on the second
        // frame, while -1 is still running at the cap and is reported as -1.
        int iFrames = 0;
        for (; iFrames < 10 && !pxOut->IsFinished(); ++iFrames)
            FrameOf(pxOut, 0.05f);
        EXPECT_EQ(pxOut->IsFinished() ? iFrames : -1, xCase.iFramesToFinish) << xCase.fDuration;
        EXPECT_FALSE(pxOut->HasFailed());
    }
}

TEST_F(DebugActionsTest, OneTextRefreshesOneEntryAndARestoredNodeShowsItsRemainingTime)
{
    // Two nodes with the same text share one entry, and the later Start replaces its time: 2.0
    // becomes 3.0.
    Output(2.0f, "same")->Start();
    Output(3.0f, "same")->Start();
    ASSERT_EQ(m_pxBrain->GetNumDebugTexts(), 1u);
    EXPECT_FLOAT_EQ(m_pxBrain->GetDebugText(0).m_fTimeLeft, 3.0f);

    m_pxBrain->AgeDebugTexts(1000.0f);
    Vesk_Behaviour_BTA_Dbg_OutputToActor* pxOut = Output(1.0f, "kept");
    ASSERT_TRUE(pxOut->Start());
    FrameOf(pxOut, 0.25f);
    std::vector<u8> auc = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxOut->WriteToChunkStream(x); });
    // Removes the first node's text, so the entry checked at the end has to come from the restored
    // node.
    m_pxBrain->AgeDebugTexts(1000.0f);
    Vesk_Behaviour_BTA_Dbg_OutputToActor* pxRestored = Output(1.0f, "kept");
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    ASSERT_TRUE(pxRestored->ReadFromChunkStream(xIn));
    EXPECT_FLOAT_EQ(pxRestored->GetTimeLeft(), 0.75f);
    // The restored node is never started. Its refresh shows the text with the saved 1.0 - 0.25 =
    // 0.75 seconds, not the full duration in its parameters.
    pxRestored->DoRefresh();
    ASSERT_EQ(m_pxBrain->GetNumDebugTexts(), 1u);
    EXPECT_FLOAT_EQ(m_pxBrain->GetDebugText(0).m_fTimeLeft, 0.75f);
}

TEST_F(DebugActionsTest, BreakpointPausesUntilTheFirstFrameAfterTheResumeUnlessBreakpointsAreOff)
{
    vesk_test::Post(*m_pxBrain, KELTO_MSG_ACTIVATE);
    ASSERT_TRUE(m_pxBrain->IsActive());
    m_pxBrain->SetBreakpointsDisabled(true);
    Vesk_Behaviour* pxOff = Build(Node(120));
    EXPECT_EQ(pxOff->GetStartOutcome(), 1);
    ASSERT_TRUE(pxOff->Start());
    EXPECT_TRUE(pxOff->IsFinished());
    EXPECT_FALSE(m_pxBrain->IsPaused());
    EXPECT_EQ(m_pxBrain->GetNumDebugTexts(), 0u);

    m_pxBrain->SetBreakpointsDisabled(false);
    Vesk_Behaviour* pxOn = Build(Node(120));
    ASSERT_TRUE(pxOn->Start());
    EXPECT_FALSE(pxOn->IsFinished());
    EXPECT_TRUE(m_pxBrain->IsPaused());
    ASSERT_EQ(m_pxBrain->GetNumDebugTexts(), 1u);
    EXPECT_TRUE(m_pxBrain->GetDebugText(0).m_sText == "Hit breakpoint");
    // The all-zero payload clears the pause. The node is then given one frame, in which it is
    // expected to notice the resume and finish.
    vesk_test::Post(*m_pxBrain, KELTO_MSG_VESK_SET_PAUSED, {0, 0, 0, 0, 0, 0, 0, 0});
    FrameOf(pxOn, 0.1f);
    EXPECT_TRUE(pxOn->IsFinished());
    EXPECT_FALSE(pxOn->HasFailed());

    // Output To Log: finished at start with any text, the empty one included.
    auto* pxLogParams = static_cast<Vesk_BehaviourParams_BTA_Dbg_OutputToLog*>(Node(116));
    pxLogParams->m_xText = "note";
    auto* pxLog = static_cast<Vesk_Behaviour_BTA_Dbg_OutputToLog*>(Build(pxLogParams));
    EXPECT_EQ(pxLog->GetStartOutcome(), 1);
    ASSERT_TRUE(pxLog->Start());
    EXPECT_TRUE(pxLog->IsFinished());
    EXPECT_TRUE(pxLog->GetText() == "note");
    Vesk_Behaviour* pxEmpty = Build(Node(116));
    ASSERT_TRUE(pxEmpty->Start());
    EXPECT_TRUE(pxEmpty->IsFinished());
    EXPECT_FALSE(pxEmpty->HasFailed());
}
} // namespace
