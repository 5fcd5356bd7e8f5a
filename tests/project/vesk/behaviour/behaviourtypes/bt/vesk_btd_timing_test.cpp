/*
 * Runs three time-based decorators, Timer, Timer Filter and Stopwatch, over scripted children and
 * checks the state and the texts they show. The helpers create a params node, set its fields and
 * then build the behaviour; the tests start it with Activate, move it with Tick and end it with
 * Stop. Actions() scripts the children and counts their starts and interrupts. Timer and Stopwatch
 * take their time from the step given to Tick, while the Timer Filter's gate follows the game
 * clock moved by AdvanceGameTime. The last test feeds hand-built blocks of the stored versions to
 * the readers.
 */
#include "kelto/independent/core/kelto_timers.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_stopwatch.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_timer.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_timerfilter.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_stopwatch.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_timer.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_timerfilter.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
// Counted in updates, not seconds. No test here ticks a child that often, so a child with this
// setting does not finish by itself.
const int iTIMING_ENDLESS = 1000;
const Kelto_Any_BlackboardVar xTIMING_VARIABLE(0x0B0B0001u, 0x0B0B0002u);

class TimingTest : public BTFixture
{
protected:
    // Takes the duration as a Kelto_Any_Type and not as a float, so that a test can pass a value
    // of the wrong kind, such as the Int 3.
    Vesk_Behaviour_BTD_Timer* Timer(const Kelto_Any_Type& xDuration, u32 uChild = A1)
    {
        Vesk_BehaviourParams* pxNode = Node(801, {Node(uChild)});
        static_cast<Vesk_BehaviourParams_BTD_Timer*>(pxNode)->m_xDuration =
            Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xDuration);
        return static_cast<Vesk_Behaviour_BTD_Timer*>(Build(pxNode));
    }
    // Leaves the duration and the restart on success at their defaults, 1.0 s and true, so a child
    // that succeeds closes the gate whatever the two arguments are.
    Vesk_Behaviour_BTD_TimerFilter* Filter(bool bOnFailure, bool bOnStop)
    {
        Vesk_BehaviourParams* pxNode = Node(808, {Node(A1)});
        Vesk_BehaviourParams_BTD_TimerFilter* pxParams = static_cast<Vesk_BehaviourParams_BTD_TimerFilter*>(pxNode);
        pxParams->m_bRestartOnFailure = bOnFailure;
        pxParams->m_bRestartOnStop = bOnStop;
        return static_cast<Vesk_Behaviour_BTD_TimerFilter*>(Build(pxNode));
    }
    Vesk_Behaviour_BTD_Stopwatch* Stopwatch(bool bResetOnStart, bool bResetOnStop)
    {
        Vesk_BehaviourParams* pxNode = Node(813, {Node(A1)});
        Vesk_BehaviourParams_BTD_Stopwatch* pxParams = static_cast<Vesk_BehaviourParams_BTD_Stopwatch*>(pxNode);
        pxParams->m_xVariable = xTIMING_VARIABLE;
        pxParams->m_bResetOnStart = bResetOnStart;
        pxParams->m_bResetOnStop = bResetOnStop;
        return static_cast<Vesk_Behaviour_BTD_Stopwatch*>(Build(pxNode));
    }
    f32 WatchVariable()
    {
        // No expectation compares with -1, so a read that stores nothing does not pass. The []
        // below adds an entry for a missing key, so this does not suit a check for absence.
        f32 f = -1.0f;
        m_pxBrain->m_xVariables[BTTestBrain::Key(xTIMING_VARIABLE)].GetValue(f);
        return f;
    }
};

TEST_F(TimingTest, TimerEndsItsChildWhenTheTimeIsUpOrWhenTheChildLetsGo)
{
    // Interruptible and endless: a success at the first update at which 2 s have passed.
    Actions()[A1].iUpdates = iTIMING_ENDLESS;
    Vesk_Behaviour_BTD_Timer* pxTimer = Timer(Kelto_Any_Type(2.0f));
    ASSERT_TRUE(pxTimer->Activate());
    // Three steps make 1.5 s. The fourth, below, reaches 2.0 s exactly, and reaching the duration
    // is enough.
    for (int i = 0; i < 3; ++i)
        Tick(pxTimer, 0.5f);
    EXPECT_FALSE(pxTimer->IsFinished());
    Tick(pxTimer, 0.5f);
    EXPECT_TRUE(pxTimer->IsFinished());
    EXPECT_FALSE(pxTimer->HasFailed());
    EXPECT_TRUE(Child(pxTimer, 0)->IsActive()) << "the parent stops the child with the Timer";
    EXPECT_EQ(Actions()[A1].iInterrupts, 0);

    // Not interruptible: asked once, and the Timer ends with the child's result.
    Actions().clear();
    Actions()[A2].iUpdates = 8;
    Actions()[A2].bInterruptible = false;
    Actions()[A2].aiRuns = {RUN_FAILS};
    Vesk_Behaviour_BTD_Timer* pxWaiting = Timer(Kelto_Any_Type(1.0f), A2);
    ASSERT_TRUE(pxWaiting->Activate());
    // The time of 1.0 s is up at update 2, but the child needs 8 updates. Updates 3 to 7 come
    // after the request, so the single interrupt counted below shows that the request is not
    // repeated while the Timer waits.
    for (int i = 0; i < 7; ++i)
        Tick(pxWaiting, 0.5f);
    EXPECT_FALSE(pxWaiting->IsFinished());
    EXPECT_EQ(Actions()[A2].iInterrupts, 1);
    EXPECT_TRUE(pxWaiting->IsInterruptRequested());
    Kelto_String sText;
    ASSERT_TRUE(pxWaiting->GetDebugText(sText));
    EXPECT_STREQ(sText.GetString(), "D: Timer: waiting for child to allow termination");
    // The eighth update is the child's last. Its failure becomes the Timer's result in that same
    // update, although the time was up long before.
    Tick(pxWaiting, 0.5f);
    EXPECT_TRUE(pxWaiting->IsFinished());
    EXPECT_TRUE(pxWaiting->HasFailed());

    // A child failing early ends it failed at the next update.
    Actions().clear();
    Actions()[A1].iUpdates = 1;
    Actions()[A1].aiRuns = {RUN_FAILS};
    Vesk_Behaviour_BTD_Timer* pxEarly = Timer(Kelto_Any_Type(5.0f));
    ASSERT_TRUE(pxEarly->Activate());
    ASSERT_TRUE(pxEarly->GetDebugText(sText));
    EXPECT_STREQ(sText.GetString(), "D: Timer: at most 5.00 remaining");
    Tick(pxEarly);
    EXPECT_TRUE(pxEarly->IsFinished());
    EXPECT_TRUE(pxEarly->HasFailed());
}

// IsFinished and HasFailed tell the outcome here, not the answer of the start: with the Int
// duration Activate returns false, although the Timer is finished and has not failed.
TEST_F(TimingTest, TimerWithoutTimeOrWithoutAFloatDurationFinishesInItsStart)
{
    struct Case
    {
        const char* szName;
        Kelto_Any_Type xDuration;
        bool bStartAnswer;
    } axCases[] = {
        {"duration 0", Kelto_Any_Type(0.0f), true},
        {"duration -1", Kelto_Any_Type(-1.0f), true},
        {"an Int duration", Kelto_Any_Type(static_cast<s32>(3)), false},
    };
    for (const Case& xCase : axCases)
    {
        Actions().clear();
        Actions()[A1].iUpdates = iTIMING_ENDLESS;
        Vesk_Behaviour_BTD_Timer* pxTimer = Timer(xCase.xDuration);
        EXPECT_EQ(pxTimer->Activate(), xCase.bStartAnswer) << xCase.szName;
        EXPECT_TRUE(pxTimer->IsFinished()) << xCase.szName;
        EXPECT_FALSE(pxTimer->HasFailed()) << xCase.szName;
        EXPECT_TRUE(Child(pxTimer, 0)->IsActive()) << xCase.szName << ": the child keeps running";
    }
    // A child that refuses fails the Timer; one that finishes in its start gives its result.
    Actions().clear();
    Actions()[A1].bRefuseStart = true;
    Vesk_Behaviour_BTD_Timer* pxRefused = Timer(Kelto_Any_Type(1.0f));
    EXPECT_FALSE(pxRefused->Activate());
    EXPECT_TRUE(pxRefused->IsFinished() && pxRefused->HasFailed());
    // A2 keeps the default iUpdates, with which a child finishes within its start, so its failure
    // reaches the Timer before any Tick.
    Actions()[A2].aiRuns = {RUN_FAILS};
    Vesk_Behaviour_BTD_Timer* pxAtOnce = Timer(Kelto_Any_Type(1.0f), A2);
    EXPECT_TRUE(pxAtOnce->Activate());
    EXPECT_TRUE(pxAtOnce->IsFinished() && pxAtOnce->HasFailed());
}

// The gate is a point in game time: GetStartOutcome tells whether it has passed, and Activate acts
// on it. A start at a closed gate returns true and finishes as a success without the child, while
// GetStartOutcome answers VESK_EVAL_FAIL for the same state.
TEST_F(TimingTest, TimerFilterClosesItsGateForTheDurationAfterTheChildRan)
{
    // Defaults: the child runs and succeeds; for 1.0 s the gate is closed.
    Actions()[A1].iUpdates = 1;
    Vesk_Behaviour_BTD_TimerFilter* pxFilter = Filter(false, false);
    EXPECT_EQ(pxFilter->GetStartOutcome(), VESK_EVAL_RUN);
    ASSERT_TRUE(pxFilter->Activate());
    Tick(pxFilter);
    EXPECT_TRUE(pxFilter->IsFinished());
    EXPECT_FALSE(pxFilter->HasFailed());
    pxFilter->Stop();
    AdvanceGameTime(0.9);
    EXPECT_EQ(pxFilter->GetStartOutcome(), VESK_EVAL_FAIL);
    ASSERT_TRUE(pxFilter->Activate());
    EXPECT_TRUE(pxFilter->IsFinished());
    EXPECT_FALSE(pxFilter->HasFailed());
    EXPECT_EQ(Actions()[A1].iStarts, 1) << "the closed gate starts nothing";
    Kelto_String sText;
    ASSERT_TRUE(pxFilter->GetDebugText(sText));
    EXPECT_STREQ(sText.GetString(), "D: Timer Filter: Filter Duration - 1.00, Time Left - 0.10");
    pxFilter->Stop();
    // 0.9 + 0.2 = 1.1 s since the child ran, so the gate is open. Had the start at the closed gate
    // set it anew, it would stay closed until 1.9 s.
    AdvanceGameTime(0.2);
    EXPECT_EQ(pxFilter->GetStartOutcome(), VESK_EVAL_RUN);
    ASSERT_TRUE(pxFilter->Activate());
    EXPECT_EQ(Actions()[A1].iStarts, 2);

    // A failing child: the gate stays open by default, closes with restart on failure.
    for (bool bOnFailure : {false, true})
    {
        Actions().clear();
        Actions()[A1].aiRuns = {RUN_FAILS};
        // A new filter in each pass brings no gate time along, and no game time is advanced before
        // the check, so bOnFailure alone decides the answer.
        Vesk_Behaviour_BTD_TimerFilter* pxFailing = Filter(bOnFailure, false);
        ASSERT_TRUE(pxFailing->Activate());
        EXPECT_TRUE(pxFailing->IsFinished() && pxFailing->HasFailed());
        pxFailing->Stop();
        EXPECT_EQ(pxFailing->GetStartOutcome(), bOnFailure ? VESK_EVAL_FAIL : VESK_EVAL_RUN) << bOnFailure;
    }

    // Stopped while the child runs: closed only with restart on stop.
    for (bool bOnStop : {false, true})
    {
        Actions().clear();
        Actions()[A1].iUpdates = iTIMING_ENDLESS;
        Vesk_Behaviour_BTD_TimerFilter* pxStopped = Filter(false, bOnStop);
        ASSERT_TRUE(pxStopped->Activate());
        pxStopped->Stop();
        EXPECT_EQ(pxStopped->GetStartOutcome(), bOnStop ? VESK_EVAL_FAIL : VESK_EVAL_RUN) << bOnStop;
    }
}

// The gate has to survive as time left and not as a point on the game clock. Saved 0.6 s into its
// 1.0 s, it has 0.4 s left; the 10 s that pass before the load would have opened it if the old
// point in time still counted.
TEST_F(TimingTest, TimerFilterKeepsTheTimeItsGateHasLeftOverASave)
{
    Vesk_Behaviour_BTD_TimerFilter* pxFilter = Filter(false, false);
    ASSERT_TRUE(pxFilter->Activate());
    ASSERT_TRUE(pxFilter->IsFinished());
    AdvanceGameTime(0.6);
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxFilter->WriteToChunkStream(xOut);
    AdvanceGameTime(10.0);
    Vesk_Behaviour_BTD_TimerFilter* pxLoaded = Filter(false, false);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    ASSERT_TRUE(pxLoaded->ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_NEAR(pxLoaded->GetNextAllowedTime() - Kelto_Timers::GetGameTime(), 0.4f, 1e-3f);
    EXPECT_EQ(pxLoaded->GetStartOutcome(), VESK_EVAL_FAIL);
    AdvanceGameTime(0.3);
    EXPECT_EQ(pxLoaded->GetStartOutcome(), VESK_EVAL_FAIL);
    AdvanceGameTime(0.2);
    EXPECT_EQ(pxLoaded->GetStartOutcome(), VESK_EVAL_RUN);

    // Its version is checked after the base block.
    Kelto_TestBytes xNewer;
    xNewer.U32(1).U32(0).U32(2).U32(3).U32(0).U32(1).U32(0).F32(1.0f);
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xNewerIn(xNewer.Size(), static_cast<const void*>(xNewer.Get().data()));
    EXPECT_FALSE(pxLoaded->ReadFromChunkStream(xNewerIn));
    EXPECT_TRUE(xReports.Has("Vesk_Behaviour_BTD_TimerFilter::ReadFromChunkStream - unhandled chunk version (1)"));
    // 28 is seven values of four bytes: the version and the six of the base block. The float
    // behind them is not read, so the refusal comes before it.
    EXPECT_EQ(xNewerIn.GetPosition(), 28u);
}

TEST_F(TimingTest, StopwatchCountsTheChildsRunIntoItsVariable)
{
    m_pxBrain->m_xVariables[BTTestBrain::Key(xTIMING_VARIABLE)] = Kelto_Any_Type(7.0f);
    Actions()[A1].iUpdates = 3;
    Vesk_Behaviour_BTD_Stopwatch* pxWatch = Stopwatch(true, true);
    ASSERT_TRUE(pxWatch->Activate());
    EXPECT_FLOAT_EQ(WatchVariable(), 0.0f);
    for (int i = 0; i < 3; ++i)
        Tick(pxWatch, 0.25f);
    EXPECT_TRUE(pxWatch->IsFinished());
    EXPECT_FALSE(pxWatch->HasFailed());
    EXPECT_FLOAT_EQ(WatchVariable(), 0.75f);
    Kelto_String sText;
    ASSERT_TRUE(pxWatch->GetDebugText(sText));
    EXPECT_STREQ(sText.GetString(), "D: Stopwatch: 0.75");
    // Still counting while active, finished or not; the stop resets it.
    Tick(pxWatch, 0.25f);
    // The fourth step takes 0.75 to 1.0 although the child finished at the third, so what counts
    // is how long the decorator is active.
    EXPECT_FLOAT_EQ(WatchVariable(), 1.0f);
    pxWatch->Stop();
    EXPECT_FLOAT_EQ(WatchVariable(), 0.0f);

    // Without reset on stop the last time stays; without reset on start it counts on.
    Vesk_Behaviour_BTD_Stopwatch* pxOn = Stopwatch(false, false);
    m_pxBrain->m_xVariables[BTTestBrain::Key(xTIMING_VARIABLE)] = Kelto_Any_Type(2.0f);
    ASSERT_TRUE(pxOn->Activate());
    Tick(pxOn, 0.5f);
    pxOn->Stop();
    EXPECT_FLOAT_EQ(WatchVariable(), 2.5f);

    // A variable that disappears while it runs fails it at the next update.
    Actions()[A1].iUpdates = iTIMING_ENDLESS;
    // The same behaviour starts again, now over a child that does not finish, so the failure below
    // has to come from the variable that was removed.
    ASSERT_TRUE(pxOn->Activate());
    m_pxBrain->m_xVariables.clear();
    Tick(pxOn, 0.5f);
    EXPECT_TRUE(pxOn->IsFinished() && pxOn->HasFailed());
}

// The variable is checked before the child is started. A refused start leaves the Stopwatch
// unfinished, in contrast to the Timer, which is finished and failed when its child refuses.
TEST_F(TimingTest, StopwatchWithoutAFloatVariableToCountInStartsNothing)
{
    struct Case
    {
        const char* szName;
        bool bResetOnStart;
        bool bVariable;
        Kelto_Any_Type xValue;
    } axCases[] = {
        {"an Int variable, no reset", false, true, Kelto_Any_Type(static_cast<s32>(4))},
        {"an Int variable, reset", true, true, Kelto_Any_Type(static_cast<s32>(4))},
        {"no scope has the variable", true, false, Kelto_Any_Type(0.0f)},
    };
    for (const Case& xCase : axCases)
    {
        Actions().clear();
        // Without this, the Int variable of the case before would still be there in the case that
        // needs it to be absent.
        m_pxBrain->m_xVariables.clear();
        if (xCase.bVariable)
            m_pxBrain->m_xVariables[BTTestBrain::Key(xTIMING_VARIABLE)] = xCase.xValue;
        Vesk_Behaviour_BTD_Stopwatch* pxWatch = Stopwatch(xCase.bResetOnStart, false);
        EXPECT_FALSE(pxWatch->Activate()) << xCase.szName;
        EXPECT_FALSE(pxWatch->IsFinished()) << xCase.szName;
        EXPECT_EQ(Actions()[A1].iStarts, 0) << xCase.szName;
    }
}

TEST_F(TimingTest, TimingBlocksOfEveryVersion)
{
    // The decorator base block: its version, the tree-node block (node 1, key 0).
    auto xBase = [](Kelto_TestBytes& rx) -> Kelto_TestBytes& { return rx.U32(0).U32(2).U32(3).U32(0).U32(1).U32(0); };
    auto xParamsBase = [](Kelto_TestBytes& rx) -> Kelto_TestBytes& { return rx.U32(0).U32(0).U32(3).U32(8).String("").U8(0); };
    const u32 uMarker = 0xABCD1234u;
    // True only if the read succeeds and the next four bytes are the marker, so a reader that
    // takes a byte too many or too few is caught. The bytes come by value, so adding the marker
    // leaves the caller's block alone.
    auto xReadTo = [&](auto& rxReader, Kelto_TestBytes xBytes) {
        xBytes.U32(uMarker);
        Kelto_Chunk_Memory_Stream xIn(xBytes.Size(), static_cast<const void*>(xBytes.Get().data()));
        if (!rxReader.ReadFromChunkStream(xIn))
            return false;
        u32 u = 0;
        xIn >> u;
        return u == uMarker;
    };

    Vesk_Behaviour_BTD_Timer* pxTimer = Timer(Kelto_Any_Type(1.0f));
    struct TimerCase
    {
        u32 uVersion;
        // The length of the filler that takes the place of the old data in versions 0 and 1; the
        // reader has to step over exactly this many bytes.
        u32 uBytes;
        f32 fRemaining;
        bool bInterrupt;
    } axTimer[] = {{0, 8, 0.0f, false}, {1, 17, 0.0f, false}, {2, 0, 1.5f, false}, {3, 0, 2.5f, true}};
    for (const TimerCase& xCase : axTimer)
    {
        Kelto_TestBytes xBlock;
        xBase(xBlock.U32(xCase.uVersion));
        for (u32 u = 0; u < xCase.uBytes; ++u)
            xBlock.U8(0x5A);
        if (xCase.uVersion >= 2)
            xBlock.F32(xCase.fRemaining);
        if (xCase.uVersion >= 3)
            xBlock.U8(1);
        EXPECT_TRUE(xReadTo(*pxTimer, xBlock)) << xCase.uVersion;
        if (xCase.uVersion >= 2)
        {
            EXPECT_FLOAT_EQ(pxTimer->GetTimeRemaining(), xCase.fRemaining);
        }
        // The filler is 0x5A and not 0, so a filler byte mistaken for the interrupt flag would
        // show as true.
        EXPECT_EQ(pxTimer->IsInterruptRequested(), xCase.bInterrupt) << xCase.uVersion;
    }

    Vesk_Behaviour_BTD_Stopwatch* pxWatch = Stopwatch(true, false);
    for (u32 uVersion : {0u, 1u})
    {
        Kelto_TestBytes xBlock;
        // Version 0 has a float behind the key, which has to be read past. The key 5, 6 differs
        // from the one in the params, so the getter shows the loaded one.
        xBase(xBlock.U32(uVersion)).U32(5).U32(6);
        if (uVersion == 0)
            xBlock.F32(9.0f);
        EXPECT_TRUE(xReadTo(*pxWatch, xBlock)) << uVersion;
        EXPECT_EQ(pxWatch->GetVariableKey(), Kelto_Any_BlackboardVar(5, 6));
    }

    // Params: the Timer's old floats become constants.
    for (u32 uVersion : {0u, 1u, 2u})
    {
        Vesk_BehaviourParams_BTD_Timer xParams(801, 801);
        Kelto_TestBytes xBlock;
        xParamsBase(xBlock.U32(uVersion));
        // Version 1 has two more values in front of the duration. The 8.0 differs from 3.5, so
        // taking the wrong float would be noticed.
        if (uVersion == 1)
            xBlock.S32(7).F32(8.0f);
        if (uVersion < 2)
            xBlock.F32(3.5f);
        else
        {
            Kelto_Chunk_Memory_Stream xMeta(64, true);
            Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(3.5f)).WriteToChunkStream(xMeta);
            xBlock.Raw(xMeta.GetBuffer(), xMeta.GetPosition());
        }
        EXPECT_TRUE(xReadTo(xParams, xBlock)) << uVersion;
        f32 fDuration = 0.0f;
        EXPECT_EQ(xParams.m_xDuration.GetSource(), VESK_METAVALUE_SOURCE_CONSTANT);
        EXPECT_TRUE(xParams.m_xDuration.GetValueAny().GetValue(fDuration));
        EXPECT_FLOAT_EQ(fDuration, 3.5f) << uVersion;
    }
    // The Timer Filter's: version 0 keeps the defaults.
    for (u32 uVersion : {0u, 1u, 2u})
    {
        Vesk_BehaviourParams_BTD_TimerFilter xParams(808, 808);
        Kelto_TestBytes xBlock;
        xParamsBase(xBlock.U32(uVersion));
        // The flags are written as the opposite of their defaults: success as 0 where the default
        // is true, failure and stop as 1 where it is false. A flag that the version lacks
        // therefore shows its default.
        if (uVersion >= 1)
            xBlock.F32(4.0f).U8(0).U8(1);
        if (uVersion >= 2)
            xBlock.U8(1);
        EXPECT_TRUE(xReadTo(xParams, xBlock)) << uVersion;
        EXPECT_FLOAT_EQ(xParams.m_fFilterDuration, uVersion >= 1 ? 4.0f : 1.0f);
        EXPECT_EQ(xParams.m_bRestartOnSuccess, uVersion == 0);
        EXPECT_EQ(xParams.m_bRestartOnFailure, uVersion >= 1);
        EXPECT_EQ(xParams.m_bRestartOnStop, uVersion >= 2);
    }
    // The Stopwatch's: the reset flags came one version each.
    for (u32 uVersion : {0u, 1u, 2u})
    {
        Vesk_BehaviourParams_BTD_Stopwatch xParams(813, 813);
        Kelto_TestBytes xBlock;
        xParamsBase(xBlock.U32(uVersion)).U32(5).U32(6);
        if (uVersion >= 1)
            xBlock.U8(0);
        if (uVersion >= 2)
            xBlock.U8(1);
        EXPECT_TRUE(xReadTo(xParams, xBlock)) << uVersion;
        EXPECT_EQ(xParams.m_xVariable, Kelto_Any_BlackboardVar(5, 6));
        EXPECT_EQ(xParams.m_bResetOnStart, uVersion == 0);
        EXPECT_EQ(xParams.m_bResetOnStop, uVersion >= 2);
    }

    // Versions past the newest are refused by name.
    struct Newer
    {
        std::function<bool()> fnRead;
        const char* szReport;
    };
    Vesk_BehaviourParams_BTD_Timer xTimerParams(801, 801);
    Vesk_BehaviourParams_BTD_TimerFilter xFilterParams(808, 808);
    Vesk_BehaviourParams_BTD_Stopwatch xWatchParams(813, 813);
    // These blocks hold just a version and the marker, so the refusal must not need the base
    // block. The Timer Filter behaviour is not listed, because it reads its base block first; the
    // save test above covers it.
    const Newer axNewer[] = {
        {[&] { return xReadTo(*pxTimer, Kelto_TestBytes().U32(4)); }, "Vesk_Behaviour_BTD_Timer::ReadFromChunkStream - unhandled chunk version (4)"},
        {[&] { return xReadTo(*pxWatch, Kelto_TestBytes().U32(2)); }, "Vesk_Behaviour_BTD_Stopwatch::ReadFromChunkStream - unhandled chunk version (2)"},
        {[&] { return xReadTo(xTimerParams, Kelto_TestBytes().U32(3)); }, "Vesk_BehaviourParams_BTD_Timer::ReadFromChunkStream - unhandled chunk version (3)"},
        {[&] { return xReadTo(xFilterParams, Kelto_TestBytes().U32(3)); }, "Vesk_BehaviourParams_BTD_TimerFilter::ReadFromChunkStream - unhandled chunk version (3)"},
        {[&] { return xReadTo(xWatchParams, Kelto_TestBytes().U32(3)); }, "Vesk_BehaviourParams_BTD_Stopwatch::ReadFromChunkStream - unhandled chunk version (3)"},
    };
    for (const Newer& xNewer : axNewer)
    {
        // One capture per pass, so a report from an earlier reader cannot satisfy the check for a
        // later one.
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(xNewer.fnRead()) << xNewer.szReport;
        EXPECT_TRUE(xReports.Has(xNewer.szReport)) << xNewer.szReport;
    }
}
} // namespace
