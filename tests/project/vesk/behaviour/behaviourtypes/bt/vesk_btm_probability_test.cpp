#include <cmath>

#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_probability.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_probability.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"

using namespace vesk_bt_test;

namespace
{
// The global generator's state is the script of the draws: a test sets it and counts the
// values taken since.
struct ProbabilityGeneratorState
{
    int iLow = 0;
    int iHigh = 0;
    static ProbabilityGeneratorState Now()
    {
        ProbabilityGeneratorState x;
        Kelto_Random::GetState(x.iLow, x.iHigh);
        return x;
    }
    void Restore() const { Kelto_Random::SetState(iLow, iHigh); }
    Kelto_RandomGenerator Copy() const
    {
        Kelto_RandomGenerator xCopy;
        xCopy.SetState(iLow, iHigh);
        return xCopy;
    }
    // Values drawn from this state to the generator's present one (-1 beyond 100).
    int DrawsUntilNow() const
    {
        Kelto_RandomGenerator xCopy = Copy();
        const ProbabilityGeneratorState xNow = Now();
        for (int i = 0; i <= 100; ++i)
        {
            int iLow = 0, iHigh = 0;
            xCopy.GetState(iLow, iHigh);
            if (iLow == xNow.iLow && iHigh == xNow.iHigh)
                return i;
            xCopy.GetRawValue();
        }
        return -1;
    }
};

// The first state along one seeded stream whose draws in [0, fTotal] satisfy the test, given the
// draw's index.
template <class F>
ProbabilityGeneratorState ProbabilitySeedWhere(f32 fTotal, int iDraws, F fnAccept)
{
    Kelto_RandomGenerator xStream(12345);
    for (int iStep = 0; iStep < 2000000; ++iStep, xStream.GetRawValue())
    {
        Kelto_RandomGenerator xGenerator = xStream;
        bool bAll = true;
        for (int i = 0; i < iDraws && bAll; ++i)
            bAll = fnAccept(i, xGenerator.GetFloat(0.0f, fTotal));
        if (bAll)
        {
            ProbabilityGeneratorState x;
            xStream.GetState(x.iLow, x.iHigh);
            return x;
        }
    }
    ADD_FAILURE() << "no state gives the draws";
    return ProbabilityGeneratorState();
}

class ProbabilityTest : public BTFixture
{
protected:
    void SetUp() override
    {
        BTFixture::SetUp();
        m_xSaved = ProbabilityGeneratorState::Now();
    }
    void TearDown() override
    {
        m_xSaved.Restore();
        BTFixture::TearDown();
    }
    // Children are numbered 2, 3, ... in the tree; a weight of kind none leaves the child without one.
    Vesk_Behaviour_BTM_Probability* Probability(s32 iPolicy, const std::vector<u32>& auChildren,
                                                const std::vector<Kelto_Any_Type>& axWeights)
    {
        std::vector<Vesk_BehaviourParams*> apxChildren;
        for (u32 uChild : auChildren)
            apxChildren.push_back(Node(uChild));
        Vesk_BehaviourParams* pxParams = Manager(702, iPolicy, apxChildren);
        Vesk_BehaviourParams_BTM_Probability* pxProbability = static_cast<Vesk_BehaviourParams_BTM_Probability*>(pxParams);
        for (u32 u = 0; u < axWeights.size(); ++u)
            pxProbability->AddWeight(2 + u, Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, axWeights[u]));
        return static_cast<Vesk_Behaviour_BTM_Probability*>(Build(pxParams));
    }
    ProbabilityGeneratorState m_xSaved;
};

TEST_F(ProbabilityTest, OneChildIsTakenWithoutADrawAlsoAfterItRan)
{
    Actions()[A1].iUpdates = 1;
    Vesk_Behaviour_BTM_Probability* pxManager = Probability(EXECUTE_CONTINUOUSLY, {A1}, {Kelto_Any_Type(1.0f)});
    const ProbabilityGeneratorState xBefore = ProbabilityGeneratorState::Now();
    ASSERT_TRUE(pxManager->Activate());
    EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 0));
    Tick(pxManager);
    Tick(pxManager);
    EXPECT_EQ(Actions()[A1].iStarts, 3);
    EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 0));
    EXPECT_EQ(xBefore.DrawsUntilNow(), 0);
}

TEST_F(ProbabilityTest, WeightsOneAndZeroDrawTheFirstAgainAndAgain)
{
    Actions()[A1].iUpdates = 1;
    Actions()[A2].iUpdates = 1;
    Vesk_Behaviour_BTM_Probability* pxManager =
        Probability(EXECUTE_CONTINUOUSLY, {A1, A2}, {Kelto_Any_Type(1.0f), Kelto_Any_Type(0.0f)});
    ProbabilityGeneratorState xStep = ProbabilityGeneratorState::Now();
    ASSERT_TRUE(pxManager->Activate());
    // No previous child: the first draw settles it.
    EXPECT_EQ(xStep.DrawsUntilNow(), 1);
    for (int i = 0; i < 5; ++i)
    {
        xStep = ProbabilityGeneratorState::Now();
        Tick(pxManager);
        // Eleven draws try to move away from the child that ran, all choose it again.
        EXPECT_EQ(xStep.DrawsUntilNow(), 11) << i;
        EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 0)) << i;
    }
    EXPECT_EQ(Actions()[A1].iStarts, 6);
    EXPECT_EQ(Actions()[A2].iStarts, 0);
}

TEST_F(ProbabilityTest, EqualWeightsMoveOnFromThePreviousChildUnlessElevenDrawsChooseIt)
{
    Vesk_Behaviour_BTM_Probability* pxManager =
        Probability(EXECUTE_ONE, {A1, A2}, {Kelto_Any_Type(1.0f), Kelto_Any_Type(1.0f)});
    Vesk_Behaviour* pxA = Child(pxManager, 0);
    Vesk_Behaviour* pxB = Child(pxManager, 1);
    struct Case
    {
        const char* szName;
        ProbabilityGeneratorState xState;
        int iDraws;
        Vesk_Behaviour* pxExpected;
    } axCases[] = {
        // A draw above 1.0 reaches B.
        {"B on the first draw", ProbabilitySeedWhere(2.0f, 1, [](int, f32 f) { return f > 1.0f; }), 1, pxB},
        {"B on the third draw",
         ProbabilitySeedWhere(2.0f, 3, [](int i, f32 f) { return i < 2 ? f <= 1.0f : f > 1.0f; }), 3, pxB},
        {"A eleven times", ProbabilitySeedWhere(2.0f, 11, [](int, f32 f) { return f <= 1.0f; }), 11, pxA},
    };
    for (const Case& xCase : axCases)
    {
        xCase.xState.Restore();
        EXPECT_EQ(pxManager->PickChild(pxA), xCase.pxExpected) << xCase.szName;
        EXPECT_EQ(xCase.xState.DrawsUntilNow(), xCase.iDraws) << xCase.szName;
    }

    // Run by the manager: after A ran under "until success" (A failed), B runs next.
    Actions()[A1].aiRuns = {RUN_FAILS};
    Actions()[A1].iUpdates = 1;
    Actions()[A2].iUpdates = 1;
    Vesk_Behaviour_BTM_Probability* pxRun =
        Probability(EXECUTE_UNTIL_SUCCESS, {A1, A2}, {Kelto_Any_Type(1.0f), Kelto_Any_Type(1.0f)});
    ProbabilitySeedWhere(2.0f, 2, [](int i, f32 f) { return i == 0 ? f <= 1.0f : f > 1.0f; }).Restore();
    ASSERT_TRUE(pxRun->Activate());
    EXPECT_EQ(pxRun->GetActiveChild(), Child(pxRun, 0));
    Tick(pxRun);
    EXPECT_EQ(pxRun->GetActiveChild(), Child(pxRun, 1));
    Tick(pxRun);
    EXPECT_TRUE(pxRun->IsFinished());
    EXPECT_FALSE(pxRun->HasFailed());
    EXPECT_EQ(pxRun->GetFinishedChildren().GetSize(), 2u);
}

TEST_F(ProbabilityTest, AnyWeightThatIsNoFloatMakesTheListUniform)
{
    // With the draw above 1.0 of a total of 2 the second child is reached; weights {1, 0} never reach it.
    const ProbabilityGeneratorState xHigh = ProbabilitySeedWhere(2.0f, 1, [](int, f32 f) { return f > 1.0f; });
    struct Case
    {
        const char* szName;
        std::vector<Kelto_Any_Type> axWeights;
        u32 uExpected;
    } axCases[] = {
        {"floats {1, 0}", {Kelto_Any_Type(1.0f), Kelto_Any_Type(0.0f)}, 0},
        {"an Int weight", {Kelto_Any_Type(1.0f), Kelto_Any_Type(static_cast<s32>(0))}, 1},
        {"a child without a weight", {Kelto_Any_Type(1.0f)}, 1},
    };
    for (const Case& xCase : axCases)
    {
        Vesk_Behaviour_BTM_Probability* pxManager = Probability(EXECUTE_ONE, {A1, A2}, xCase.axWeights);
        xHigh.Restore();
        EXPECT_EQ(pxManager->PickChild(nullptr), Child(pxManager, xCase.uExpected)) << xCase.szName;
    }

    // A blackboard weight that does not resolve counts as none.
    Vesk_Behaviour_BTM_Probability* pxManager = Probability(EXECUTE_ONE, {A1, A2}, {Kelto_Any_Type(1.0f)});
    Vesk_BehaviourParams_BTM_Probability* pxParams = const_cast<Vesk_BehaviourParams_BTM_Probability*>(
        static_cast<const Vesk_BehaviourParams_BTM_Probability*>(pxManager->GetParams()));
    ASSERT_TRUE(pxParams->AddWeight(3, Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(Kelto_Any_BlackboardVar()))));
    xHigh.Restore();
    EXPECT_EQ(pxManager->PickChild(nullptr), Child(pxManager, 1));
    // A second weight for the same child keeps the first.
    EXPECT_FALSE(pxParams->AddWeight(3, Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.0f))));
}

TEST_F(ProbabilityTest, DrawsThatChooseNothingFallBackToAnIntegerDraw)
{
    // A weight that is not a number matches no draw: eleven draws, then one integer draw picks the child.
    // (The generator reports the total that is not a number.)
    Kelto_TestAssertCapture xReports;
    Vesk_Behaviour_BTM_Probability* pxManager = Probability(
        EXECUTE_ONE, {A1, A2, A3}, {Kelto_Any_Type(std::nanf("")), Kelto_Any_Type(1.0f), Kelto_Any_Type(1.0f)});
    for (int iSeed = 1; iSeed <= 3; ++iSeed)
    {
        Kelto_Random::Seed(iSeed);
        const ProbabilityGeneratorState xBefore = ProbabilityGeneratorState::Now();
        Kelto_RandomGenerator xScript = xBefore.Copy();
        for (int i = 0; i < 11; ++i)
            xScript.GetRawValue();
        const int iExpected = xScript.GetInt(0, 2);
        EXPECT_EQ(pxManager->PickChild(nullptr), Child(pxManager, static_cast<u32>(iExpected))) << iSeed;
        EXPECT_EQ(xBefore.DrawsUntilNow(), 12) << iSeed;
    }
}

TEST_F(ProbabilityTest, EachPolicyFinishesOnItsOwnRule)
{
    // Until failure over children that never fail keeps drawing and never finishes.
    Actions()[A1].iUpdates = 1;
    Actions()[A2].iUpdates = 1;
    Vesk_Behaviour_BTM_Probability* pxUntilFailure =
        Probability(EXECUTE_UNTIL_FAILURE, {A1, A2}, {Kelto_Any_Type(1.0f), Kelto_Any_Type(1.0f)});
    ASSERT_TRUE(pxUntilFailure->Activate());
    for (int i = 0; i < 20; ++i)
        Tick(pxUntilFailure);
    EXPECT_FALSE(pxUntilFailure->IsFinished());
    EXPECT_EQ(Actions()[A1].iStarts + Actions()[A2].iStarts, 21);
    EXPECT_EQ(pxUntilFailure->GetFinishedChildren().GetSize(), 2u) << "every child recorded, still running";

    // One: the first child's result.
    Actions().clear();
    Actions()[A1].aiRuns = {RUN_FAILS};
    Actions()[A2].aiRuns = {RUN_FAILS};
    Vesk_Behaviour_BTM_Probability* pxOne =
        Probability(EXECUTE_ONE, {A1, A2}, {Kelto_Any_Type(1.0f), Kelto_Any_Type(1.0f)});
    ASSERT_TRUE(pxOne->Activate());
    EXPECT_TRUE(pxOne->IsFinished());
    EXPECT_TRUE(pxOne->HasFailed());
    EXPECT_EQ(Actions()[A1].iStarts + Actions()[A2].iStarts, 1);

    // All: every child once, in the start when they finish at once; failed as any.
    Actions().clear();
    Actions()[A2].aiRuns = {RUN_FAILS};
    Vesk_Behaviour_BTM_Probability* pxAll =
        Probability(EXECUTE_ALL, {A1, A2}, {Kelto_Any_Type(1.0f), Kelto_Any_Type(1.0f)});
    Kelto_Random::Seed(5);
    ASSERT_TRUE(pxAll->Activate());
    for (int i = 0; i < 10 && !pxAll->IsFinished(); ++i)
        Tick(pxAll);
    EXPECT_TRUE(pxAll->IsFinished());
    EXPECT_TRUE(pxAll->HasFailed());
    EXPECT_EQ(pxAll->GetFinishedChildren().GetSize(), 2u);

    // A bad policy reports and finishes, failed as any child.
    Actions().clear();
    Actions()[A1].aiRuns = {RUN_FAILS};
    Vesk_Behaviour_BTM_Probability* pxBad = Probability(9, {A1}, {});
    Kelto_TestAssertCapture xReports;
    ASSERT_TRUE(pxBad->Activate());
    EXPECT_TRUE(xReports.Has("Vesk_Behaviour_BTM_Probability::OnActiveChildFinished - bad execution policy (9)"));
    EXPECT_TRUE(pxBad->IsFinished());
    EXPECT_TRUE(pxBad->HasFailed());

    // No children: finished, not failed, at start.
    Vesk_Behaviour_BTM_Probability* pxEmpty = Probability(EXECUTE_ONE, {}, {});
    ASSERT_TRUE(pxEmpty->Activate());
    EXPECT_TRUE(pxEmpty->IsFinished());
    EXPECT_FALSE(pxEmpty->HasFailed());
    EXPECT_EQ(pxEmpty->PickChild(nullptr), nullptr);
}
} // namespace
