/*
 * Checks the actor's focus history from the bottom up: the ring of stored distances alone, then
 * the smoothing formula, then a whole actor that reads the ring and smooths its low and high focus
 * towards it. Time comes from Frame, which moves the timers that decide when a sample is due and
 * how far one smoothing step goes, so the Frame calls ahead of the checks are part of the set-up.
 */
#include <gtest/gtest.h>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_focushistory.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Talmor_ClientEntity_Actor Actor;

class FocusHistoryTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        // The network fixture goes up first and comes down last, with the blueprint system reset
        // inside it at both ends, so one test's blueprints do not reach the next.
        NetworkFixture::SetUp();
        Kelto_Blueprint_System::Reset();
    }
    void TearDown() override
    {
        Kelto_Blueprint_System::Reset();
        NetworkFixture::TearDown();
    }
};

TEST_F(FocusHistoryTest, ALengthOfZeroAndASlowRateAreReportedAndReplaced)
{
    Talmor_FocusHistory xHistory;
    Kelto_TestAssertCapture xAsserts;
    // The length of 0 is raised to 1 and the rate of 0.2 to 0.33, each with its own report. The
    // interval is the reciprocal of the rate in use, not of the one asked for, which would give 5
    // seconds.
    xHistory.Initialise(0, 100.0f, 0.2f);
    EXPECT_TRUE(xAsserts.Has("Focus history set to 0, should be at least 1 (setting to 1 now)"));
    EXPECT_TRUE(xAsserts.Has("sample rate of 0.33"));
    EXPECT_EQ(xHistory.GetNumSamples(), 1u);
    EXPECT_NEAR(xHistory.GetSampleInterval(), 1.0f / 0.33f, 1e-4f) << "about 3.03 seconds apart";

    // A fresh ring of four reads its fill both ways; an empty one reads 1e30 and -1.
    xAsserts.Clear();
    // The capture was emptied just before, so the count of 0 covers this second Initialise alone.
    xHistory.Initialise(4, 100.0f, 10.0f);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    EXPECT_EQ(xHistory.GetMinimum(), 100.0f);
    EXPECT_EQ(xHistory.GetMaximum(), 100.0f);
    EXPECT_NEAR(xHistory.GetSampleInterval(), 0.1f, 1e-6f);
    Talmor_FocusHistory xEmpty;
    EXPECT_EQ(xEmpty.GetMinimum(), 1e30f);
    EXPECT_EQ(xEmpty.GetMaximum(), -1.0f);
    // Without Initialise there is no element to write, so the sample is dropped.
    xEmpty.AddSample(5.0f);
    EXPECT_EQ(xEmpty.GetNumSamples(), 0u);
}

TEST_F(FocusHistoryTest, SamplesWithinTheToleranceAreNotStoredAndTheWriteIndexWraps)
{
    Talmor_FocusHistory xHistory;
    xHistory.Initialise(2, 100.0f, 10.0f);
    Frame(5.0);
    // Closer than 0.5 to a stored sample: nothing stored, the sample time stays, the next frame is still due.
    xHistory.AddSample(100.3f);
    EXPECT_EQ(xHistory.GetSample(0), 100.0f);
    EXPECT_EQ(xHistory.GetSample(1), 100.0f);
    EXPECT_EQ(xHistory.GetLastSampleTime(), 0.0f);
    EXPECT_TRUE(xHistory.IsSampleDue());

    struct Step
    {
        f32 fDistance;
        u32 uElement;
    };
    // With two elements, 20 goes to element 0, 40 to element 1, and 60 wraps round to overwrite
    // the 20; hence the minimum of 40 afterwards. The steps lie far more than 0.5 apart, so the
    // tolerance drops none of them.
    const Step axSteps[] = {{20.0f, 0}, {40.0f, 1}, {60.0f, 0}};
    for (const Step& xStep : axSteps)
    {
        SCOPED_TRACE(xStep.fDistance);
        xHistory.AddSample(xStep.fDistance);
        EXPECT_EQ(xHistory.GetSample(xStep.uElement), xStep.fDistance);
        EXPECT_EQ(xHistory.GetLastSampleTime(), Kelto_Timers::GetSyncedTime());
    }
    EXPECT_EQ(xHistory.GetMinimum(), 40.0f);
    EXPECT_EQ(xHistory.GetMaximum(), 60.0f);
    // Just stored: the next sample waits for the interval.
    EXPECT_FALSE(xHistory.IsSampleDue());
    Frame(0.15);
    EXPECT_TRUE(xHistory.IsSampleDue());

    // The source alternates between the ray cast and the trajectory.
    EXPECT_TRUE(xHistory.IsRayCastTurn());
    xHistory.ToggleSource();
    EXPECT_FALSE(xHistory.IsRayCastTurn());
}

TEST_F(FocusHistoryTest, TheSmoothingFactorIsClampedSoLongFramesCannotDiverge)
{
    struct Case
    {
        f32 fValue, fTarget, fFrame, fSmoothing, fExpected;
    };
    // Expected is fValue + (fTarget - fValue) * min(fFrame / fSmoothing, 1): 0.1 / 0.2 gives 0.5
    // and so 5. A smoothing time of 0 leaves nothing to divide by, and the target itself is
    // expected.
    const Case axCases[] = {
        {0.0f, 10.0f, 0.1f, 0.2f, 5.0f},  // half way
        {0.0f, 10.0f, 0.2f, 0.2f, 10.0f}, // exactly there
        {0.0f, 10.0f, 1.0f, 0.2f, 10.0f}, // five times b: clamped, not 50
        {0.0f, 10.0f, 0.6f, 0.2f, 10.0f}, // over twice b would have overshot beyond where it started
        {4.0f, 10.0f, 0.0f, 0.2f, 4.0f},  // a paused frame changes nothing
        {0.0f, 10.0f, 0.1f, 0.0f, 10.0f}, // no smoothing time
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << "dt " << x.fFrame << " b " << x.fSmoothing);
        EXPECT_NEAR(Talmor_FocusHistory::Smooth(x.fValue, x.fTarget, x.fFrame, x.fSmoothing), x.fExpected, 1e-5f);
    }
}

class InputDouble : public Talmor_ClientActor_FrameServices
{
public:
    bool HasInputHandler() override { return true; }
    u32 GetAimingMode() override { return m_uAimingMode; }
    u32 m_uAimingMode = 0;
};

TEST_F(FocusHistoryTest, TheActorSmoothsTheRingAndTheLocalPlayerKeepsItOnlyWhileScoped)
{
    Kelto_Physics_System::Initialise();
    Actor::ClearFallTypes();
    // The constructor is given just a class ID, so the new actor's GUID has to be set beforehand.
    Kelto_Entity_System::SetPendingCreationGuid(30701);
    Actor* pxActor = new Actor(Actor::CLASS_ID);
    // A single element of 10 makes minimum and maximum equal, so low and high focus share one
    // target.
    pxActor->GetFocusHistory().Initialise(1, 10.0f, 10.0f);

    // dt 0.1 with the default smoothing time 0.2: 0 goes half way to 10.
    Kelto_Timers::SetGameTimeScale(1.0f);
    Frame(0.1);
    ASSERT_NEAR(Kelto_Timers::GetGameFrameTime(), 0.1f, 1e-5f);
    pxActor->UpdateFocus();
    EXPECT_NEAR(pxActor->GetFocusLow(), 5.0f, 1e-5f);
    EXPECT_NEAR(pxActor->GetFocusHigh(), 5.0f, 1e-5f);

    InputDouble xInput;
    pxActor->SetFrameServices(&xInput);
    pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    struct Case
    {
        u32 uAimingMode;
        bool bBinoculars;
        bool bKept;
    };
    // Each row starts from 0 with the frame time still at 0.1, so a kept focus moves off 0 while a
    // discarded one reads exactly 0.
    const Case axCases[] = {{0, false, false}, {3, false, true}, {4, true, true}, {2, false, false}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uAimingMode);
        pxActor->SetFocus(0.0f, 0.0f);
        xInput.m_uAimingMode = x.uAimingMode;
        pxActor->SetUsingBinoculars(x.bBinoculars);
        pxActor->UpdateFocus();
        EXPECT_EQ(pxActor->GetFocusLow() != 0.0f, x.bKept);
        EXPECT_EQ(pxActor->GetFocusHigh() != 0.0f, x.bKept);
    }
    // The actor was given a pointer to xInput, so it is deleted while that is still in scope;
    // physics, started before the actor, stops after it.
    pxActor->PreDestructionShutdown();
    delete pxActor;
    Kelto_Physics_System::Shutdown();
}
} // namespace
