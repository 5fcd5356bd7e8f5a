/*
 * Drives loop nodes and the two decorators that force a result through small trees, and checks
 * when they finish, whether they failed and how often their child was started or interrupted. A
 * loop is made by filling a params object and passing it to the fixture's Build. Its child is an
 * action whose runs are dictated by the Actions() table, which also gathers the counts checked
 * afterwards. So a test sets the action's entry before it activates the node, moves time on by
 * hand with Tick, then reads node and table. One test also saves a half-run loop and examines the
 * copy read back.
 */
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_loop.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_loop.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"

using namespace vesk_bt_test;

namespace
{
class LoopTest : public BTFixture
{
protected:
    // iType 0 bounds the loop by iCount runs, 1 by fTime. iExit 0 ends it at a failed run, 1 at a
    // successful one, 2 at neither. Callers pass -1 for a bound they do not use, and type 0 with
    // count -1 has no end of its own.
    Vesk_Behaviour_BTD_Loop* Loop(s32 iType, s32 iExit, s32 iCount, f32 fTime, u32 uChild)
    {
        Vesk_BehaviourParams_BTD_Loop* pxParams = static_cast<Vesk_BehaviourParams_BTD_Loop*>(Node(802, {Node(uChild)}));
        pxParams->m_iLoopType = iType;
        pxParams->m_iExitCondition = iExit;
        pxParams->m_iLoopCount = iCount;
        pxParams->m_fLoopTime = fTime;
        return static_cast<Vesk_Behaviour_BTD_Loop*>(Build(pxParams));
    }
    // Scheduled updates until the node finishes; -1 when it has not after 20.
    static int UpdatesUntilFinished(Vesk_Behaviour* pxNode)
    {
        // The check comes before the tick, so 0 means the node was already finished when it was
        // passed in.
        for (int i = 0; i < 20; ++i)
        {
            if (pxNode->IsFinished())
                return i;
            Tick(pxNode);
        }
        return pxNode->IsFinished() ? 20 : -1;
    }
};

TEST_F(LoopTest, CountsAndExitConditionsDecideWhenAndHowItEnds)
{
    const int S = RUN_SUCCEEDS, F = RUN_FAILS;
    struct Case
    {
        const char* szName;
        s32 iExit;
        s32 iCount;
        // Results of successive runs; a single entry serves all of them, as the endless row needs.
        std::vector<int> aiRuns;
        int iUpdates; // after the start, -1: never finishes
        // With no exit condition one failed run is enough: [F, S] with count 2 ends failed
        // although its last run succeeded. With exit on success the same list ends as a success.
        bool bFailed;
        // The numbers fit a loop that starts its second run inside Activate when the first ends
        // there. Count 3 has two starts at Activate and a third at update 1, and update 2 only
        // counts that run and ends. The endless row gives 2 + 20 = 22.
        int iStarts;
    } axCases[] = {
        {"count 3 over at-once successes", 2, 3, {S}, 2, false, 3},
        {"count 3, exit on success over [F, S]", 1, 3, {F, S}, 1, false, 2},
        {"count 2, no exit condition over [F, S]", 2, 2, {F, S}, 1, true, 2},
        {"exit on failure over an at-once failure", 0, 3, {F}, 0, true, 1},
        {"defaults: no count, no exit", 2, -1, {S}, -1, false, 22},
    };
    for (const Case& xCase : axCases)
    {
        // Drops the previous row's start count and results, without which iStarts would add up
        // over the rows.
        Actions().clear();
        Actions()[A1].aiRuns = xCase.aiRuns;
        Vesk_Behaviour_BTD_Loop* pxLoop = Loop(0, xCase.iExit, xCase.iCount, -1.0f, A1);
        ASSERT_TRUE(pxLoop->Activate()) << xCase.szName;
        EXPECT_EQ(UpdatesUntilFinished(pxLoop), xCase.iUpdates) << xCase.szName;
        EXPECT_EQ(pxLoop->HasFailed(), xCase.bFailed) << xCase.szName;
        EXPECT_EQ(Actions()[A1].iStarts, xCase.iStarts) << xCase.szName;
    }
}

TEST_F(LoopTest, ATimedLoopOverAChildThatCannotBeInterruptedAsksOnceAndEndsWithTheChild)
{
    Actions()[A1].iUpdates = 30;
    Actions()[A1].bInterruptible = false;
    Vesk_Behaviour_BTD_Loop* pxLoop = Loop(1, 2, -1, 2.0f, A1);
    ASSERT_TRUE(pxLoop->Activate());
    // 25 ticks of 0.1 make about 2.5, past the limit of 2.0 but five updates short of the child's
    // 30.
    for (int i = 0; i < 25; ++i)
        Tick(pxLoop, 0.1f);
    EXPECT_EQ(Actions()[A1].iInterrupts, 1);
    EXPECT_TRUE(pxLoop->IsInterruptRequested());
    EXPECT_FALSE(pxLoop->IsFinished()) << "the child's run goes on";
    for (int i = 0; i < 5; ++i)
        Tick(pxLoop, 0.1f);
    EXPECT_TRUE(pxLoop->IsFinished());
    EXPECT_FALSE(pxLoop->HasFailed());
    EXPECT_EQ(Actions()[A1].iStarts, 1) << "not started again";
    EXPECT_EQ(Actions()[A1].iInterrupts, 1);

    // An interruptible child: the time limit ends the loop and the child keeps running.
    Actions()[A2].iUpdates = 30;
    Vesk_Behaviour_BTD_Loop* pxTimed = Loop(1, 2, -1, 1.0f, A2);
    ASSERT_TRUE(pxTimed->Activate());
    // Ten updates for a limit of 1.0 rest on Tick's default time step; another default would
    // change this number.
    EXPECT_EQ(UpdatesUntilFinished(pxTimed), 10);
    EXPECT_TRUE(pxTimed->GetFirstChild()->IsActive());
    EXPECT_EQ(Actions()[A2].iInterrupts, 0);

    // No time limit: "Forever".
    Vesk_Behaviour_BTD_Loop* pxForever = Loop(1, 2, -1, 0.0f, A3);
    Kelto_String sLine;
    ASSERT_TRUE(pxForever->GetDebugText(sLine));
    EXPECT_STREQ(sLine.GetString(), "D: Loop: Forever");
}

TEST_F(LoopTest, AParentsInterruptEndsItAfterTheChildsRun)
{
    Actions()[A1].iUpdates = 3;
    Vesk_Behaviour_BTD_Loop* pxLoop = Loop(0, 2, -1, -1.0f, A1);
    ASSERT_TRUE(pxLoop->Activate());
    Tick(pxLoop);
    pxLoop->RequestInterrupt();
    // The request reaches the child within the call, before another tick.
    EXPECT_EQ(Actions()[A1].iInterrupts, 1);
    Tick(pxLoop);
    EXPECT_FALSE(pxLoop->IsFinished());
    // The third update ends the child's run. With neither count nor exit condition, it is the
    // pending request that stops a second run from starting.
    Tick(pxLoop);
    EXPECT_TRUE(pxLoop->IsFinished());
    EXPECT_EQ(Actions()[A1].iStarts, 1);

    Kelto_String sLine;
    Vesk_Behaviour_BTD_Loop* pxCounted = Loop(0, 0, 3, -1.0f, A2);
    ASSERT_TRUE(pxCounted->GetDebugText(sLine));
    EXPECT_STREQ(sLine.GetString(), "D: Loop: 3 Times- Exit On Failure");
}

TEST_F(LoopTest, ASavedLoopGoesOnWithItsCount)
{
    Actions()[A1].iUpdates = 1;
    Vesk_Behaviour_BTD_Loop* pxLoop = Loop(0, 1, 5, -1.0f, A1);
    Actions()[A1].aiRuns = {RUN_FAILS};
    ASSERT_TRUE(pxLoop->Activate());
    // Each tick completes one failing run. Exit on success lets the loop go on, so it is saved
    // with 2 of its 5 iterations done.
    Tick(pxLoop);
    Tick(pxLoop);
    pxLoop->RequestInterrupt();
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxLoop->WriteTreeToChunkStream(xOut);
    // Sized by the bytes written, not by the 64 the output stream was made with.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    bool bOk = true;
    Vesk_Behaviour* pxRead = Vesk_Behaviour::ReadTreeFromChunkStream(m_pxBrain, xIn, bOk);
    ASSERT_TRUE(bOk && pxRead);
    // This tree did not come from Build, so it is added to the fixture's roots by hand, after the
    // assertion has ruled out null.
    m_apxRoots.push_back(pxRead);
    Vesk_Behaviour_BTD_Loop* pxCopy = static_cast<Vesk_Behaviour_BTD_Loop*>(pxRead);
    EXPECT_EQ(pxCopy->GetIterations(), 2);
    EXPECT_TRUE(pxCopy->HasAnyIterationFailed());
    EXPECT_TRUE(pxCopy->IsInterruptRequested());
    Kelto_String sLine;
    // The text shows the runs still to go: 5 - 2 = 3.
    ASSERT_TRUE(pxCopy->GetDebugText(sLine));
    EXPECT_STREQ(sLine.GetString(), "D: Loop: 3 Times- Exit On Success");
}

TEST_F(LoopTest, AlwaysFailAndAlwaysSucceedForceTheirChildsResult)
{
    struct Case
    {
        const char* szName;
        u32 uType;
        int iChild; // 0 none, else the child's updates per run
        bool bFinishedAtStart;
        bool bFailed; // once finished
    } axCases[] = {
        {"Always Fail without a child", 803, -1, true, true},
        {"Always Succeed without a child", 804, -1, true, false},
        {"Always Fail over an at-once success", 803, 0, true, true},
        {"Always Succeed over an at-once success", 804, 0, true, false},
        {"Always Fail over a running child", 803, 2, false, true},
        {"Always Succeed over a running child", 804, 2, false, false},
    };
    for (const Case& xCase : axCases)
    {
        Actions().clear();
        Actions()[A1].iUpdates = xCase.iChild;
        // The child gets the opposite of the forced result, so a node that merely passed its
        // child's result on would be caught.
        Actions()[A1].aiRuns = {xCase.uType == 804 ? RUN_FAILS : RUN_SUCCEEDS};
        // A negative iChild builds the node with no child at all; 0 lets the child end within its
        // start.
        Vesk_Behaviour* pxNode = Build(xCase.iChild < 0 ? Node(xCase.uType) : Node(xCase.uType, {Node(A1)}));
        ASSERT_TRUE(pxNode->Activate()) << xCase.szName;
        EXPECT_EQ(pxNode->IsFinished(), xCase.bFinishedAtStart) << xCase.szName;
        if (!xCase.bFinishedAtStart)
        {
            // The forced failure shows only once the node has finished, so even type 803 has not
            // failed while its child runs.
            EXPECT_FALSE(pxNode->HasFailed()) << xCase.szName;
            Tick(pxNode);
            EXPECT_FALSE(pxNode->IsFinished()) << xCase.szName;
            Tick(pxNode);
            EXPECT_TRUE(pxNode->IsFinished()) << xCase.szName;
        }
        EXPECT_EQ(pxNode->HasFailed(), xCase.bFailed) << xCase.szName;
    }

    // A refused child start: Always Fail fails, Always Succeed succeeds, both refuse in turn.
    Actions()[A2].bRefuseStart = true;
    Vesk_Behaviour* pxFail = Build(Node(803, {Node(A2)}));
    // Activate's answer and the node's result are separate: both types answer false here, yet each
    // is finished with its own forced result.
    EXPECT_FALSE(pxFail->Activate());
    EXPECT_TRUE(pxFail->IsFinished() && pxFail->HasFailed());
    Vesk_Behaviour* pxSucceed = Build(Node(804, {Node(A2)}));
    EXPECT_FALSE(pxSucceed->Activate());
    EXPECT_TRUE(pxSucceed->IsFinished());
    EXPECT_FALSE(pxSucceed->HasFailed());
}
} // namespace
