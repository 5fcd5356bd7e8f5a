/*
 * Runs a Serial behaviour through scripted child actions and checks when it finishes, with which
 * result, and what it writes to and reads from chunk streams. A test fills the Actions() table for
 * A1 to A3, builds the tree with Serial(), then calls Activate and, where children need more time,
 * Tick. The script has to be in place before Activate, since children may start and even finish
 * inside that call. The stream tests either read back what was just written or feed blocks built
 * word by word, which pin the stored layout of each version.
 */
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_priority.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_priority.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
class SerialTest : public BTFixture
{
protected:
    // Parameters come first and the behaviour is built from them: one node per entry, in the order
    // given, which is the order the Serial tries them in. The downcast is unchecked, so Manager
    // has to yield parameters of a Serial.
    Vesk_Behaviour_BTM_Serial* Serial(s32 iPolicy, const std::vector<u32>& auChildren)
    {
        std::vector<Vesk_BehaviourParams*> apxChildren;
        for (u32 uChild : auChildren)
            apxChildren.push_back(Node(uChild));
        return static_cast<Vesk_Behaviour_BTM_Serial*>(Build(Manager(701, iPolicy, apxChildren)));
    }
};

TEST_F(SerialTest, EachPolicyFinishesOnItsOwnRule)
{
    const int S = RUN_SUCCEEDS, F = RUN_FAILS;
    struct Case
    {
        const char* szName;
        // 1 stops at the first failure, 2 at the first success, and 3 runs every child and fails
        // if one of them did. For [S, F, S] under 1, the start starts child 0, update 1 finishes
        // it and starts child 1, and update 2 sees child 1 fail, so child 2 has no start.
        s32 iPolicy;
        std::vector<int> aiResults;
        // Updates after the start until the Serial finishes (-1: it has not after 10), its result, and
        // how often each child started.
        int iUpdatesToFinish;
        bool bFailed;
        std::vector<int> aiStarts;
    } axCases[] = {
        {"until failure [S, F, S]", 1, {S, F, S}, 2, true, {1, 1, 0}},
        {"until failure [S, S]", 1, {S, S}, 2, false, {1, 1}},
        {"until success [F, S]", 2, {F, S}, 2, false, {1, 1}},
        {"until success [F, F]", 2, {F, F}, 2, true, {1, 1}},
        {"until success [S, F]", 2, {S, F}, 1, false, {1, 0}},
        {"all [S, F, S]", 3, {S, F, S}, 3, true, {1, 1, 1}},
        {"all [S, S]", 3, {S, S}, 2, false, {1, 1}},
    };
    for (const Case& xCase : axCases)
    {
        // The cases share the keys from A1 upwards, so start counts of the previous case would add
        // to this one without the clear.
        Actions().clear();
        std::vector<u32> auChildren;
        for (u32 u = 0; u < xCase.aiResults.size(); ++u)
        {
            auChildren.push_back(A1 + u);
            Actions()[A1 + u].aiRuns = {xCase.aiResults[u]};
            // One update per child keeps the children from finishing inside Activate, so the
            // number of updates shows how many children ran.
            Actions()[A1 + u].iUpdates = 1;
        }
        Vesk_Behaviour_BTM_Serial* pxSerial = Serial(xCase.iPolicy, auChildren);
        ASSERT_TRUE(pxSerial->Activate());
        int iUpdates = 0;
        while (!pxSerial->IsFinished() && iUpdates < 10)
        {
            Tick(pxSerial);
            ++iUpdates;
        }
        EXPECT_EQ(iUpdates, xCase.iUpdatesToFinish) << xCase.szName;
        EXPECT_EQ(pxSerial->HasFailed(), xCase.bFailed) << xCase.szName;
        for (u32 u = 0; u < xCase.aiStarts.size(); ++u)
            EXPECT_EQ(Actions()[A1 + u].iStarts, xCase.aiStarts[u]) << xCase.szName << " child " << u;
        EXPECT_EQ(pxSerial->GetActiveChild(), nullptr);
    }

    // Without children it succeeds at start.
    Vesk_Behaviour_BTM_Serial* pxEmpty = Serial(1, {});
    ASSERT_TRUE(pxEmpty->Activate());
    EXPECT_TRUE(pxEmpty->IsFinished());
    EXPECT_FALSE(pxEmpty->HasFailed());
}

TEST_F(SerialTest, ChildrenThatFinishAtOnceAreTriedInTheSameStepButNeverTwice)
{
    // All finish in their starts: the start runs all three and the Serial finishes there.
    Actions()[A1].aiRuns = {RUN_SUCCEEDS};
    Actions()[A2].aiRuns = {RUN_SUCCEEDS};
    Actions()[A3].aiRuns = {RUN_SUCCEEDS};
    Vesk_Behaviour_BTM_Serial* pxAtOnce = Serial(1, {A1, A2, A3});
    ASSERT_TRUE(pxAtOnce->Activate());
    EXPECT_TRUE(pxAtOnce->IsFinished());
    EXPECT_EQ(Actions()[A3].iStarts, 1);
    // The record keeps children that finished during the start as well, not just those finished by
    // an update.
    EXPECT_EQ(pxAtOnce->GetFinishedChildren().GetCount(), 3u);

    // Continuously: it never finishes; an update tries the children after the last that ran, once each.
    Actions().clear();
    Actions()[A1].iUpdates = 1;
    Vesk_Behaviour_BTM_Serial* pxLoop = Serial(4, {A1, A2});
    ASSERT_TRUE(pxLoop->Activate());
    EXPECT_EQ(pxLoop->GetActiveChild(), Child(pxLoop, 0));
    // Activate starts A1. Update 1 finishes A1 and runs A2 through, update 2 starts A1 again,
    // update 3 finishes it and runs A2, and updates 4 and 5 repeat that. This gives three starts
    // for each child and three updates seen by A1.
    for (int i = 0; i < 5; ++i)
        Tick(pxLoop);
    EXPECT_FALSE(pxLoop->IsFinished());
    // A1 finishing lets A2 run and finish at once in the same update; A1, where the pass began, waits
    // for the next update.
    EXPECT_EQ(Actions()[A1].iStarts, 3);
    EXPECT_EQ(Actions()[A2].iStarts, 3);
    EXPECT_EQ(Actions()[A1].iUpdatesSeen, 3) << "a child gets the updates only while it runs";
    EXPECT_EQ(Actions()[A2].iUpdatesSeen, 0);

    // Every child finishes at once under continuously: one pass per update, no child twice.
    Actions().clear();
    Vesk_Behaviour_BTM_Serial* pxSpin = Serial(4, {A1, A2, A3});
    ASSERT_TRUE(pxSpin->Activate());
    EXPECT_EQ(Actions()[A1].iStarts + Actions()[A2].iStarts + Actions()[A3].iStarts, 3);
    // The start was already a full pass of three starts, and this update adds one more pass,
    // making six. Without the limit of one pass, children that finish at once would keep the
    // update from returning.
    Tick(pxSpin);
    EXPECT_EQ(Actions()[A1].iStarts + Actions()[A2].iStarts + Actions()[A3].iStarts, 6);
    EXPECT_EQ(Actions()[A1].iStarts, 2);

    // A child that refuses its start counts as finished (here as a success: it never failed).
    Actions().clear();
    Actions()[A1].bRefuseStart = true;
    Actions()[A2].iUpdates = 1;
    // Policy 1 makes the difference visible: had the refusal counted as a failure, the Serial
    // would have stopped at A1 instead of moving on to A2.
    Vesk_Behaviour_BTM_Serial* pxRefused = Serial(1, {A1, A2});
    ASSERT_TRUE(pxRefused->Activate());
    EXPECT_EQ(pxRefused->GetActiveChild(), Child(pxRefused, 1));
}

TEST_F(SerialTest, ABadPolicyFinishesItWithAReport)
{
    Actions()[A1].aiRuns = {RUN_FAILS};
    Vesk_Behaviour_BTM_Serial* pxSerial = Serial(7, {A1, A2});
    // The capture has to exist before Activate, because A1 finishes in its start and the policy is
    // already consulted there.
    Kelto_TestAssertCapture xReports;
    ASSERT_TRUE(pxSerial->Activate());
    EXPECT_TRUE(xReports.Has("Vesk_Behaviour_BTM_Serial::PerFrameUpdate - bad execution policy (7)"));
    EXPECT_TRUE(pxSerial->IsFinished());
    EXPECT_TRUE(pxSerial->HasFailed());
    EXPECT_EQ(Actions()[A2].iStarts, 0);
}

TEST_F(SerialTest, ASaveWhileTheSecondChildRunsRestoresRecordFlagsAndRunningChild)
{
    // A1 fails at once and policy 3 goes on regardless, so the save happens with A1 on record, the
    // failed flag set and A2 running with updates still to come.
    Actions()[A1].aiRuns = {RUN_FAILS};
    Actions()[A2].iUpdates = 3;
    Vesk_Behaviour_BTM_Serial* pxSerial = Serial(3, {A1, A2, A3});
    ASSERT_TRUE(pxSerial->Activate());
    ASSERT_EQ(pxSerial->GetActiveChild(), Child(pxSerial, 1));
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxSerial->WriteTreeToChunkStream(xOut);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    bool bOk = true;
    Vesk_Behaviour* pxRead = Vesk_Behaviour::ReadTreeFromChunkStream(m_pxBrain, xIn, bOk);
    ASSERT_TRUE(bOk);
    ASSERT_NE(pxRead, nullptr);
    m_apxRoots.push_back(pxRead);
    // xIn was given exactly the bytes written, so equal positions mean the read consumed the whole
    // tree and nothing beyond it.
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    Vesk_Behaviour_BTM_Serial* pxCopy = static_cast<Vesk_Behaviour_BTM_Serial*>(pxRead);
    EXPECT_EQ(pxCopy->GetExecutionMode(), EXECUTE_ALL);
    EXPECT_EQ(pxCopy->GetActiveChild(), Child(pxCopy, 1));
    ASSERT_EQ(pxCopy->GetFinishedChildren().GetCount(), 1u);
    // The record is stored as child indices and resolved against the copy's own children. A
    // pointer into the original tree would fail here.
    EXPECT_EQ(pxCopy->GetFinishedChildren().GetHead()->GetValue(), Child(pxCopy, 0));
    EXPECT_TRUE(pxCopy->HasAnyChildFailed());
    EXPECT_FALSE(pxCopy->HasAnyChildSucceeded());

    // Indices beyond the children are skipped: the manager block, one recorded index 9 and a running index 5.
    Kelto_TestBytes xBlock;
    // The words run from the version to the policy, here 3. Then come the record's count and
    // indices, one byte each for failed, succeeded and "a child is running", and the running
    // index, which is present because that last byte is 1.
    xBlock.U32(1).U32(0).U32(2).U32(3).U32(Vesk_Behaviour::STATE_ACTIVE).U32(1).U32(0).S32(3);
    xBlock.U32(1).U32(9).U8(0).U8(1).U8(1).U32(5);
    Vesk_Behaviour_BTM_Serial* pxSkipping = Serial(1, {A1, A2});
    Kelto_Chunk_Memory_Stream xSkip(xBlock.Size(), static_cast<const void*>(xBlock.Get().data()));
    EXPECT_TRUE(pxSkipping->ReadFromChunkStream(xSkip));
    EXPECT_EQ(xSkip.GetPosition(), xBlock.Size());
    EXPECT_EQ(pxSkipping->GetFinishedChildren().GetCount(), 0u);
    EXPECT_EQ(pxSkipping->GetActiveChild(), nullptr);
    EXPECT_TRUE(pxSkipping->HasAnyChildSucceeded());

    // Version 0 has no succeeded flag.
    Kelto_TestBytes xOld;
    xOld.U32(0).U32(0).U32(2).U32(3).U32(Vesk_Behaviour::STATE_ACTIVE).U32(1).U32(0).S32(2);
    // Two flag bytes stand here instead of three. The marker behind them catches a reader that
    // expects the succeeded flag: it would take a marker byte for a flag and then read the marker
    // shifted.
    xOld.U32(2).U32(1).U32(0).U8(1).U8(0).U32(0xABCD1234);
    Kelto_Chunk_Memory_Stream xOldIn(xOld.Size(), static_cast<const void*>(xOld.Get().data()));
    EXPECT_TRUE(pxSkipping->ReadFromChunkStream(xOldIn));
    u32 uMarker = 0;
    xOldIn >> uMarker;
    EXPECT_EQ(uMarker, 0xABCD1234u);
    EXPECT_EQ(pxSkipping->GetExecutionMode(), 2);
    ASSERT_EQ(pxSkipping->GetFinishedChildren().GetCount(), 2u);
    // Stored order is kept: the block lists index 1 before index 0, so child 1 is at the head.
    EXPECT_EQ(pxSkipping->GetFinishedChildren().GetHead()->GetValue(), Child(pxSkipping, 1));
    EXPECT_TRUE(pxSkipping->HasAnyChildFailed());
}

TEST_F(SerialTest, ARecordedCountTheDataOrTheChildrenCannotHoldIsRefused)
{
    Vesk_Behaviour_BTM_Serial* pxSerial = Serial(1, {A1, A2});
    struct Case
    {
        const char* szName;
        u32 uCount;
        // A count of 1000000 is followed by just two indices and three flag bytes, so the data
        // cannot hold it. In the second case all three indices are there, but the Serial has two
        // children.
        u32 uIndicesGiven;
    } axCases[] = {{"more than the bytes", 1000000, 2}, {"more than the children", 3, 3}};
    for (const Case& xCase : axCases)
    {
        Kelto_TestBytes xBlock;
        xBlock.U32(1).U32(0).U32(2).U32(3).U32(0).U32(1).U32(0).S32(1).U32(xCase.uCount);
        for (u32 u = 0; u < xCase.uIndicesGiven; ++u)
            xBlock.U32(0);
        xBlock.U8(0).U8(0).U8(0);
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(xBlock.Size(), static_cast<const void*>(xBlock.Get().data()));
        EXPECT_FALSE(pxSerial->ReadFromChunkStream(xIn)) << xCase.szName;
        EXPECT_TRUE(xReports.Has("Vesk_Behaviour_BTM_Serial::ReadFromChunkStream - ")) << xCase.szName;
    }
}

TEST_F(SerialTest, ParametersFromDataRunOnlyThePoliciesASerialKnows)
{
    struct Case
    {
        s32 iStored;
        s32 iRead;
        const char* szReport;
    } axCases[] = {
        {0, 1, "Changed Serial manager 'Serial' to use EXECUTE_UNTIL_FAILURE execution scheme."},
        {4, 3,
         "Changed Serial manager 'Serial' to use EXECUTE_ALL execution scheme.\nYou will need to insert a looping "
         "decorator above this now."},
        {2, 2, nullptr},
    };
    for (const Case& xCase : axCases)
    {
        Vesk_BehaviourParams_BTM_Serial xWritten(701, 701);
        // The setter takes 0 and 4 as they are, so both reach the stream, and it is the read that
        // replaces them. The Serial behaviour itself does run policy 4 when built with it
        // directly.
        xWritten.SetExecutionMode(xCase.iStored);
        Kelto_Chunk_Memory_Stream xOut(64, true);
        xWritten.WriteToChunkStream(xOut);
        // Created after the write, so the reports it holds come from the reading side alone.
        Kelto_TestAssertCapture xReports;
        Vesk_BehaviourParams_BTM_Serial xRead(701, 701);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        ASSERT_TRUE(xRead.ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
        EXPECT_EQ(xRead.GetExecutionMode(), xCase.iRead);
        if (xCase.szReport)
            EXPECT_TRUE(xReports.Has(xCase.szReport)) << xCase.iStored;
        else
            EXPECT_TRUE(xReports.Reports().empty());
    }
    // The Serial's version 0 block.
    Kelto_TestBytes xV0;
    // The node ID read is the 8 stored here, not the 701 given to the constructor. The policy is
    // the last word of the block, and the marker shows that the read stops right behind it.
    xV0.U32(0).U32(0).U32(0).U32(3).U32(8).String("").U8(0).S32(3).U32(0xABCD1234);
    Vesk_BehaviourParams_BTM_Serial xParams(701, 701);
    Kelto_Chunk_Memory_Stream xIn(xV0.Size(), static_cast<const void*>(xV0.Get().data()));
    ASSERT_TRUE(xParams.ReadFromChunkStream(xIn));
    u32 uMarker = 0;
    xIn >> uMarker;
    EXPECT_EQ(uMarker, 0xABCD1234u);
    EXPECT_EQ(xParams.GetNodeID(), 8u);
    EXPECT_EQ(xParams.GetExecutionMode(), EXECUTE_ALL);
}
} // namespace
