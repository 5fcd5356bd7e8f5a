/*
 * Runs the parallel and the continuous manager over scripted actions and conditions and checks
 * when children start, stop and finish. Each test sets the scripts through Actions() or
 * Conditions(), builds and activates a manager, then advances it with Tick and reads back counters
 * and child states. Scripts may change between ticks, which is how a child becomes runnable or
 * interruptible midway. The parallel tests vary the execution policy, while the continuous ones
 * turn on the evaluation period and on switching between children. The scripts are shared by a
 * whole test, so they are cleared before a new scenario uses the same actions.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_continuous.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_continuous.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_parallel.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"

using namespace vesk_bt_test;

namespace
{
// Long enough that a test never sees the action end by itself.
const int iPARALLEL_ENDLESS = 1000;

// Builds the manager under test from a list of node IDs, in the order in which the children are to
// be placed.
class ParallelTest : public BTFixture
{
protected:
    // The policy is passed on to the params, since most of what the parallel manager does at a
    // child's finish depends on it.
    Vesk_Behaviour_BTM_Parallel* Parallel(s32 iPolicy, const std::vector<u32>& auChildren)
    {
        std::vector<Vesk_BehaviourParams*> apxChildren;
        for (u32 uChild : auChildren)
            apxChildren.push_back(Node(uChild));
        return static_cast<Vesk_Behaviour_BTM_Parallel*>(Build(Manager(703, iPolicy, apxChildren)));
    }
    // No policy is given here: the continuous manager runs with its defaults, including the period
    // of 0.25 that one test checks.
    Vesk_Behaviour_BTM_Continuous* Continuous(const std::vector<u32>& auChildren)
    {
        std::vector<Vesk_BehaviourParams*> apxChildren;
        for (u32 uChild : auChildren)
            apxChildren.push_back(Node(uChild));
        return static_cast<Vesk_Behaviour_BTM_Continuous*>(Build(Node(704, apxChildren)));
    }
};

// Under EXECUTE_ONE the first finish decides the result, but the manager cannot finish itself
// while a running sibling refuses to be interrupted.
TEST_F(ParallelTest, UnderOneItFinishesAtTheFirstChildsFinishOnceNothingObjects)
{
    struct Case
    {
        const char* szName;
        bool bSiblingInterruptible;
        // What lets the wound-down Parallel finish: the sibling becoming interruptible, or finishing.
        bool bSiblingFinishes;
        // A1 fails in update 2. An interruptible sibling lets the manager finish in that same
        // update; otherwise it waits until update 4, when A2 has either been released after update
        // 3 or has ended by itself.
        int iUpdatesToFinish;
        // A sibling that can be stopped at once is never asked. One that cannot is asked exactly
        // once, although the manager waits for it over several updates.
        int iInterruptsOfSibling;
    } axCases[] = {
        {"interruptible sibling", true, false, 2, 0},
        {"sibling becomes interruptible", false, false, 4, 1},
        {"sibling finishes", false, true, 4, 1},
    };
    for (const Case& xCase : axCases)
    {
        Actions().clear();
        Actions()[A1].aiRuns = {RUN_FAILS};
        Actions()[A1].iUpdates = 2;
        Actions()[A2].iUpdates = xCase.bSiblingFinishes ? 4 : iPARALLEL_ENDLESS;
        Actions()[A2].bInterruptible = xCase.bSiblingInterruptible;
        Vesk_Behaviour_BTM_Parallel* pxParallel = Parallel(EXECUTE_ONE, {A1, A2});
        ASSERT_TRUE(pxParallel->Activate());
        EXPECT_TRUE(Child(pxParallel, 0)->IsActive() && Child(pxParallel, 1)->IsActive()) << xCase.szName;
        int iUpdates = 0;
        // The limit of 10 ends the loop if the manager never finishes, and the count check below
        // then fails instead of the test hanging.
        while (!pxParallel->IsFinished() && iUpdates < 10)
        {
            Tick(pxParallel);
            ++iUpdates;
            // The sibling lets go after the third update.
            if (iUpdates == 3 && !xCase.bSiblingFinishes)
                Actions()[A2].bInterruptible = true;
        }
        EXPECT_EQ(iUpdates, xCase.iUpdatesToFinish) << xCase.szName;
        EXPECT_TRUE(pxParallel->HasFailed()) << xCase.szName << ": failed as the first child to finish";
        EXPECT_EQ(Actions()[A2].iInterrupts, xCase.iInterruptsOfSibling) << xCase.szName;
        // The stopping state is entered only when the manager has to wait, and it is still set
        // after the finish.
        EXPECT_EQ(pxParallel->IsStopping(), !xCase.bSiblingInterruptible) << xCase.szName;
        // A result that came while winding down is not recorded.
        EXPECT_EQ(pxParallel->GetFinishedChildren().GetSize(), 1u) << xCase.szName;
    }
}

// A1 succeeds in update 1 and A2 fails in update 3. Under EXECUTE_ALL the manager therefore ends
// in the third tick, and one failed child is enough to make it fail.
TEST_F(ParallelTest, AllWaitsForEveryChildAndContinuouslyRestartsAFinishedChildAtOnce)
{
    Actions()[A1].iUpdates = 1;
    Actions()[A2].aiRuns = {RUN_FAILS};
    Actions()[A2].iUpdates = 3;
    Vesk_Behaviour_BTM_Parallel* pxAll = Parallel(EXECUTE_ALL, {A1, A2});
    ASSERT_TRUE(pxAll->Activate());
    Tick(pxAll);
    EXPECT_FALSE(pxAll->IsFinished());
    EXPECT_FALSE(Child(pxAll, 0)->IsActive()) << "a finished child is stopped";
    Tick(pxAll);
    Tick(pxAll);
    EXPECT_TRUE(pxAll->IsFinished());
    EXPECT_TRUE(pxAll->HasFailed());
    EXPECT_EQ(Actions()[A1].iStarts, 1);

    Actions().clear();
    Actions()[A1].iUpdates = 1;
    Actions()[A2].iUpdates = iPARALLEL_ENDLESS;
    Vesk_Behaviour_BTM_Parallel* pxLoop = Parallel(EXECUTE_CONTINUOUSLY, {A1, A2});
    ASSERT_TRUE(pxLoop->Activate());
    for (int i = 0; i < 4; ++i)
    {
        Tick(pxLoop);
        EXPECT_TRUE(Child(pxLoop, 0)->IsActive()) << i;
    }
    // One start from Activate and one restart in each of the four ticks. A1 lasts one update, so
    // being active after every tick means it restarted within that tick.
    EXPECT_EQ(Actions()[A1].iStarts, 5);
    EXPECT_EQ(Actions()[A2].iStarts, 1);
    EXPECT_FALSE(pxLoop->IsFinished());
}

// A1 has no script here and is already done when its start returns. Under EXECUTE_ONE this settles
// the result inside Activate, before the later children get their turn.
TEST_F(ParallelTest, AFirstChildThatFinishesInItsStartLeavesTheOthersUnstarted)
{
    Actions()[A2].iUpdates = 1;
    Vesk_Behaviour_BTM_Parallel* pxParallel = Parallel(EXECUTE_ONE, {A1, A2, A3});
    ASSERT_TRUE(pxParallel->Activate());
    EXPECT_TRUE(pxParallel->IsFinished());
    EXPECT_FALSE(pxParallel->HasFailed());
    EXPECT_EQ(Actions()[A2].iStarts, 0);
    EXPECT_EQ(Actions()[A3].iStarts, 0);

    // Until failure goes on past successes and winds down when the record is full.
    Actions().clear();
    // A1 succeeds at its start and A2 in the second update. With both children recorded and no
    // failure among them, the manager finishes as succeeded.
    Actions()[A2].iUpdates = 2;
    Vesk_Behaviour_BTM_Parallel* pxUntil = Parallel(EXECUTE_UNTIL_FAILURE, {A1, A2});
    ASSERT_TRUE(pxUntil->Activate());
    EXPECT_FALSE(pxUntil->IsFinished());
    Tick(pxUntil);
    Tick(pxUntil);
    EXPECT_TRUE(pxUntil->IsFinished());
    EXPECT_FALSE(pxUntil->HasFailed());

    // An interrupt request from above winds it down as well.
    Actions().clear();
    Actions()[A1].iUpdates = iPARALLEL_ENDLESS;
    Actions()[A1].bInterruptible = false;
    Vesk_Behaviour_BTM_Parallel* pxAsked = Parallel(EXECUTE_ALL, {A1});
    ASSERT_TRUE(pxAsked->Activate());
    // The request reaches the child at once, without waiting for a tick. The manager then finishes
    // only in the first update after the child has become interruptible.
    pxAsked->RequestInterrupt();
    EXPECT_EQ(Actions()[A1].iInterrupts, 1);
    Tick(pxAsked);
    EXPECT_FALSE(pxAsked->IsFinished());
    Actions()[A1].bInterruptible = true;
    Tick(pxAsked);
    EXPECT_TRUE(pxAsked->IsFinished());
}

// The manager runs the first child that can run and looks again for an earlier one when the period
// has passed. An outcome of pass or fail keeps A1 and A2 from being chosen, so A3 runs first.
TEST_F(ParallelTest, ContinuousAFirstChildBecomingRunnableTakesOverAtTheNextDueEvaluation)
{
    struct Case
    {
        const char* szName;
        bool bThirdInterruptible;
    } axCases[] = {{"third interruptible", true}, {"third not interruptible", false}};
    for (const Case& xCase : axCases)
    {
        Actions().clear();
        Actions()[A1].iOutcome = VESK_EVAL_PASS;
        Actions()[A1].iUpdates = iPARALLEL_ENDLESS;
        Actions()[A2].iOutcome = VESK_EVAL_FAIL;
        Actions()[A3].iUpdates = iPARALLEL_ENDLESS;
        Actions()[A3].bInterruptible = xCase.bThirdInterruptible;
        Vesk_Behaviour_BTM_Continuous* pxManager = Continuous({A1, A2, A3});
        EXPECT_FLOAT_EQ(pxManager->GetPeriod(), 0.25f);
        ASSERT_TRUE(pxManager->Activate());
        EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 2)) << xCase.szName;
        // From here on A1 can run, but two ticks stay below the period of 0.25 and only the third
        // one reaches it.
        Actions()[A1].iOutcome = -1;
        Tick(pxManager);
        Tick(pxManager);
        EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 2)) << xCase.szName << ": not due before 0.25 s";
        Tick(pxManager);
        if (!xCase.bThirdInterruptible)
        {
            // Asked to wind down; the switch waits for it.
            EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 2)) << xCase.szName;
            EXPECT_EQ(Actions()[A3].iInterrupts, 1) << xCase.szName;
            EXPECT_NE(pxManager->GetFlags() & Vesk_Behaviour_BTM_Continuous::FLAG_SWITCH_PENDING, 0u);
            // The pending switch stays open over a further update while A3 still refuses, and A3
            // keeps running meanwhile.
            Tick(pxManager);
            EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 2)) << xCase.szName;
            Actions()[A3].bInterruptible = true;
            Tick(pxManager);
        }
        EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 0)) << xCase.szName;
        EXPECT_FALSE(Child(pxManager, 2)->IsActive()) << xCase.szName;
        // A1 starts only when the switch really happens, not already when it was found to be
        // runnable.
        EXPECT_EQ(Actions()[A1].iStarts, 1) << xCase.szName;
        EXPECT_EQ(pxManager->GetFinishedChildren().GetCount(), 0u) << xCase.szName << ": a switch is no finish";
        EXPECT_FALSE(pxManager->IsFinished()) << xCase.szName;
    }
}

TEST_F(ParallelTest, ContinuousReevaluatesAtOnceWhenItsChildFinishesAndOnEveryUpdateWhileNothingRuns)
{
    // The finished child is the first runnable one again and restarts within the same update.
    Actions()[A1].iUpdates = 1;
    Vesk_Behaviour_BTM_Continuous* pxManager = Continuous({A1});
    ASSERT_TRUE(pxManager->Activate());
    // A step of 0.01 is far below the period, so the second start can only be caused by the
    // child's finish and not by the timer.
    Tick(pxManager, 0.01f);
    EXPECT_EQ(Actions()[A1].iStarts, 2);
    EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 0));
    EXPECT_EQ(pxManager->GetFinishedChildren().GetCount(), 1u);
    EXPECT_NE(pxManager->GetFlags() & Vesk_Behaviour_BTM_Continuous::FLAG_ANY_CHILD_SUCCEEDED, 0u);
    EXPECT_FALSE(pxManager->IsFinished());

    // A condition never runs an action: nothing runs, and every update asks again.
    Conditions()[C1].bResult = true;
    Vesk_Behaviour_BTM_Continuous* pxIdle = Continuous({C1});
    ASSERT_TRUE(pxIdle->Activate());
    EXPECT_TRUE(pxIdle->IsActive());
    EXPECT_FALSE(pxIdle->IsFinished());
    EXPECT_EQ(pxIdle->GetActiveChild(), nullptr);
    // Activation tests the condition too, so the count is taken here as a base. Three ticks add up
    // to 0.03, still below the period, yet each one must add a test.
    const int iTestsAtStart = Conditions()[C1].iTests;
    for (int i = 0; i < 3; ++i)
        Tick(pxIdle, 0.01f);
    EXPECT_EQ(Conditions()[C1].iTests, iTestsAtStart + 3);
    EXPECT_TRUE(pxIdle->IsInterruptible());

    // Without children it finishes at start.
    Vesk_Behaviour_BTM_Continuous* pxEmpty = Continuous({});
    ASSERT_TRUE(pxEmpty->Activate());
    EXPECT_TRUE(pxEmpty->IsFinished());
}

// An interrupt request has to end even this manager, which otherwise goes on without finishing. It
// is only as interruptible as its running child, so it passes the request on and waits.
TEST_F(ParallelTest, ContinuousFinishesOnAnInterruptRequestOnceItsChildLetsGo)
{
    Actions()[A1].iUpdates = iPARALLEL_ENDLESS;
    Actions()[A1].bInterruptible = false;
    Vesk_Behaviour_BTM_Continuous* pxManager = Continuous({A1});
    ASSERT_TRUE(pxManager->Activate());
    EXPECT_FALSE(pxManager->IsInterruptible());
    pxManager->RequestInterrupt();
    EXPECT_EQ(Actions()[A1].iInterrupts, 1);
    Tick(pxManager);
    EXPECT_FALSE(pxManager->IsFinished());
    Actions()[A1].bInterruptible = true;
    Tick(pxManager);
    EXPECT_TRUE(pxManager->IsFinished());
    EXPECT_FALSE(pxManager->HasFailed());
    EXPECT_FALSE(Child(pxManager, 0)->IsActive());
    EXPECT_EQ(pxManager->GetActiveChild(), nullptr);
    // The finish also clears the request, so it is not left in the flags once it has been served.
    EXPECT_EQ(pxManager->GetFlags() & Vesk_Behaviour_BTM_Continuous::FLAG_INTERRUPT_REQUESTED, 0u);
}
} // namespace
