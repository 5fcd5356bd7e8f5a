/*
 * Checks how AND, OR and NOT combine the answers of their children, and how they start, run on and
 * finish as nodes of a tree. The leaves are scripted: a test sets a child's answer or start in the
 * fixture's tables, builds the tree from params, then calls Test, Activate or Tick. Counters in
 * the same tables show which children were reached. The last test reads older params blocks and
 * checks the interval that results.
 */
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_and.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_not.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_or.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
class LogicTest : public BTFixture
{
protected:
    // Goes through Test, not DoTest, so that intervals and cached answers take part. The cast is
    // valid for condition nodes only, not for actions.
    static bool TestOf(Vesk_Behaviour* pxCondition)
    {
        return static_cast<Vesk_Behaviour_BTC_Base*>(pxCondition)->Test(VESK_TEST_REASON_EVALUATE);
    }
};

// Actions are passed over: AND of two actions is true, OR of them is false. Without children the
// answer is false, even for AND. NOT goes by its first child, so [A1, C2] gives false although C2
// alone would give true.
TEST_F(LogicTest, TestsCombineTheirChildrenAndStopAtTheFirstThatDecides)
{
    Conditions()[C1].bResult = true;
    Conditions()[C2].bResult = false;
    struct Case
    {
        const char* szName;
        u32 uType;
        std::vector<u32> auChildren;
        bool bExpected;
        int iCountedTests; // DoTest runs of C3, the counting child
    } axCases[] = {
        {"AND without children", 908, {}, false, 0},
        {"OR without children", 909, {}, false, 0},
        {"NOT without children", 915, {}, false, 0},
        {"AND of actions", 908, {A1, A2}, true, 0},
        {"OR of actions", 909, {A1, A2}, false, 0},
        {"NOT of [action, false condition]", 915, {A1, C2}, false, 0},
        {"AND stops at a false child", 908, {C2, C3}, false, 0},
        {"AND tests on while true", 908, {C1, C3}, true, 1},
        {"OR stops at a true child", 909, {C1, C3}, true, 0},
        {"OR tests on while false", 909, {C2, C3}, true, 1},
        {"NOT of false", 915, {C2}, true, 0},
        {"True", 916, {}, true, 0},
        {"False", 917, {}, false, 0},
    };
    for (const Case& xCase : axCases)
    {
        // Puts C3's count back to 0 and its answer to the default, true; with {C2, C3} under OR
        // only C3 can give the true.
        Conditions()[C3] = ConditionScript();
        std::vector<Vesk_BehaviourParams*> apxChildren;
        for (u32 uChild : xCase.auChildren)
            apxChildren.push_back(Node(uChild));
        Vesk_Behaviour* pxLogic = Build(Node(xCase.uType, apxChildren));
        EXPECT_EQ(TestOf(pxLogic), xCase.bExpected) << xCase.szName;
        // Read before Activate, which tests the node again and could raise the count.
        EXPECT_EQ(Conditions()[C3].iTests, xCase.iCountedTests) << xCase.szName;
        // Started, each finishes at once with its test as its result.
        ASSERT_TRUE(pxLogic->Activate()) << xCase.szName;
        EXPECT_TRUE(pxLogic->IsFinished()) << xCase.szName;
        EXPECT_EQ(pxLogic->HasFailed(), !xCase.bExpected) << xCase.szName;
    }
}

// Keep-running holds the node active as long as its test is true. The first update finds both
// children true; C2 then changes, and the second one ends the AND.
TEST_F(LogicTest, AKeepRunningANDFinishesFailedAtTheFirstUpdateAChildTurnsFalse)
{
    Conditions()[C1].bResult = true;
    Conditions()[C2].bResult = true;
    Vesk_BehaviourParams* pxParams = Node(908, {Node(C1), Node(C2)});
    static_cast<Vesk_BehaviourParams_BTC_Base*>(pxParams)->SetKeepRunning(true);
    Vesk_Behaviour* pxAnd = Build(pxParams);
    ASSERT_TRUE(pxAnd->Activate());
    EXPECT_FALSE(pxAnd->IsFinished());
    EXPECT_TRUE(pxAnd->GetFirstChild()->IsActive()) << "the children are started after the test";
    Tick(pxAnd);
    EXPECT_FALSE(pxAnd->IsFinished());
    Conditions()[C2].bResult = false;
    Tick(pxAnd);
    EXPECT_TRUE(pxAnd->IsFinished());
    EXPECT_TRUE(pxAnd->HasFailed());
    for (Vesk_Behaviour* pxChild = pxAnd->GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
        EXPECT_FALSE(pxChild->IsFinished()) << "the children themselves never finish";
}

// Counted from the first test, the calls come at 0, 1.0, 1.5 and 2.2 seconds. With an interval of
// 2 the cached answer serves the middle two, so four calls on the AND test C1 only twice.
TEST_F(LogicTest, AChildWithAnIntervalAnswersFromItsCacheUnderAnANDThatTestsEveryCall)
{
    Vesk_BehaviourParams_BTC_Base* pxChild = new Vesk_BehaviourParams_BTC_Base(900, C1);
    pxChild->SetTestInterval(Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(2.0f)));
    Vesk_Behaviour* pxAnd = Build(Node(908, {pxChild}));
    Conditions()[C1].bResult = true;
    EXPECT_TRUE(TestOf(pxAnd));
    Conditions()[C1].bResult = false;
    AdvanceGameTime(1.0);
    EXPECT_TRUE(TestOf(pxAnd)) << "the child's cached answer";
    AdvanceGameTime(0.5);
    EXPECT_TRUE(TestOf(pxAnd));
    AdvanceGameTime(0.7);
    EXPECT_FALSE(TestOf(pxAnd));
    EXPECT_EQ(Conditions()[C1].iTests, 2);
}

// A child that refuses and one that fails at once both make Activate return false, and the child
// behind is never started.
TEST_F(LogicTest, AChildThatRefusesOrFailsInItsStartFailsTheStart)
{
    Actions()[A1].bRefuseStart = true;
    Vesk_Behaviour* pxRefused = Build(Node(908, {Node(A1), Node(A2)}));
    EXPECT_FALSE(pxRefused->Activate());
    EXPECT_EQ(Actions()[A2].iStarts, 0);

    Actions()[A3].aiRuns = {RUN_FAILS};
    Vesk_Behaviour* pxFailing = Build(Node(908, {Node(A3), Node(A4)}));
    EXPECT_FALSE(pxFailing->Activate());
    EXPECT_TRUE(pxFailing->HasFailed());
    EXPECT_EQ(Actions()[A4].iStarts, 0);
}

TEST_F(LogicTest, OlderANDORNOTParametersEndWithTheIntervalMinusOne)
{
    for (u32 uType : {908u, 909u, 915u})
        for (u32 uVersion : {0u, 1u})
        {
            Kelto_TestBytes xBlock;
            // Own version, the condition base's version 2 with keep-running and a constant 2.5.
            xBlock.U32(uVersion).U32(2).U32(0).U32(3).U32(4).String("").U8(0).U8(1);
            xBlock.U32(7).S32(3).U32(1).S32(3).F32(2.5f).U32(3).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
            Vesk_BehaviourParams* pxParams = Vesk_BehaviourParams::Create(uType, uType);
            Kelto_Chunk_Memory_Stream xIn(xBlock.Size(), static_cast<const void*>(xBlock.Get().data()));
            ASSERT_TRUE(pxParams->ReadFromChunkStream(xIn));
            EXPECT_EQ(xIn.GetPosition(), xBlock.Size());
            f32 fInterval = 0.0f;
            EXPECT_TRUE(static_cast<Vesk_BehaviourParams_BTC_Base*>(pxParams)->GetTestInterval().GetValueAny().GetValue(
                fInterval));
            // The block holds 2.5 either way. Version 0 is given -1 in its place, so only version
            // 1 keeps the written interval.
            EXPECT_EQ(fInterval, uVersion == 0 ? -1.0f : 2.5f) << uType << " v" << uVersion;
            delete pxParams;
        }
    // A freshly made AND re-tests on every call.
    Vesk_BehaviourParams_BTC_AND xFresh(908, 908);
    f32 fInterval = 0.0f;
    EXPECT_TRUE(xFresh.GetTestInterval().GetValueAny().GetValue(fInterval));
    EXPECT_EQ(fInterval, -1.0f);
}
} // namespace
