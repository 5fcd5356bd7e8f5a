// Wheel ground following on a fixture animation: the camera cut-off, the neighbours' average, the
// smoothing limits, the body's movement, the probe frames and the bone checks.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kelto/independent/animation/kelto_animation_controllerdata.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicle_ikupdate.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicleanimation_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

using namespace talmor_vehicleanimation_test;

namespace
{
// Drives the wheel updater on a six-bone animation and compares target offsets, applied offsets
// and pose entries with figures worked out by hand. The fixture keeps a copy of the untouched
// pose, and each simulated frame steps the clock, restores that copy and then runs the update over
// bones 0 to 5. A test builds its updater first, then either runs whole frames or sets a wheel's
// offsets directly and calls a single stage. The updater holds a raw pointer to the animation, and
// the timers are global, so teardown order and the time scale matter to the tests.
class VehicleIKTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_pxAnimation.reset(new Kelto_Animation(VehicleTestSkin("vik_track", 6)));
        Pose();
        // One step with the scale at 1 gives a game frame time above zero, which tests that read
        // it before running a frame depend on.
        m_xClock.StepFrames(1, 0.02f);
    }
    void TearDown() override
    {
        // The updater goes first because it was built on a raw pointer to the animation.
        m_pxUpdate.reset();
        m_pxAnimation.reset();
    }
    // The pose as the controllers lay it before the modifiers run, each frame.
    void Pose()
    {
        m_pxAnimation->GetControllerData().RefreshBoneData(*m_pxAnimation, 0);
        m_axPosed.clear();
        // Copies are taken by value, so later writes to the pose leave them as they were.
        if (Kelto_Hierarchy_Tween* pxPose = m_pxAnimation->GetPose())
            for (u32 u = 0; u < pxPose->GetNumberOfBones(); ++u)
                m_axPosed.push_back(pxPose->GetBone(u));
    }
    // Applying a wheel adds its offset to the position found in the pose. Without this restore,
    // the offsets of successive frames would pile up.
    void Repose()
    {
        Kelto_Hierarchy_Tween* pxPose = m_pxAnimation->GetPose();
        for (u32 u = 0; pxPose && u < m_axPosed.size(); ++u)
            pxPose->GetBone(u) = m_axPosed[u];
    }
    // Builds a new updater without a vehicle and destroys the previous one, so references to an
    // earlier updater or its wheels are dead after a second call.
    Talmor_Vehicle_IKUpdate& Update(std::initializer_list<s32> aiBones)
    {
        m_pxUpdate.reset(new Talmor_Vehicle_IKUpdate(nullptr, m_pxAnimation.get()));
        for (s32 i : aiBones)
            m_pxUpdate->AddWheel(i);
        m_pxUpdate->SetOffset(-0.08f);
        return *m_pxUpdate;
    }
    // The clock moves first so that the update sees this frame's time and number, and the pose is
    // restored before the modifier writes to it.
    void Frame(f32 fSeconds = 0.02f)
    {
        m_xClock.StepFrames(1, fSeconds);
        Repose();
        m_pxUpdate->UpdateBoneData(0, 5);
    }

    Kelto_TestClock m_xClock;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    std::unique_ptr<Talmor_Vehicle_IKUpdate> m_pxUpdate;
    std::vector<Kelto_Hierarchy_Tween_Bone> m_axPosed;
};

TEST_F(VehicleIKTest, BeyondTheCutOffOrWithoutACameraTargetsGoToTheOffsetAndEaseThere)
{
    for (const bool bCamera : {false, true})
    {
        SCOPED_TRACE(bCamera);
        std::unique_ptr<CameraDouble> pxCamera;
        if (bCamera)
        {
            pxCamera.reset(new CameraDouble);
            // 30 x 53 / 1 radian: beyond sqrt(1590) m.
            pxCamera->m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 40.0f);
        }
        Talmor_Vehicle_IKUpdate& rx = Update({1, 2});
        f32 afLast[2] = {0.0f, 0.0f};
        // At 0.02 s a fall of 2.5 a second allows 0.05 a frame, so -0.08 takes at least two
        // frames. Six frames also give both wheels their turn to probe, which is why the targets
        // are checked only after the loop.
        for (int i = 0; i < 6; ++i)
        {
            Frame();
            const f32 G = Kelto_Timers::GetGameFrameTime();
            for (u32 u = 0; u < 2; ++u)
            {
                const Talmor_Vehicle_IKWheel* pxWheel = rx.GetWheel(u);
                const f32 fStep = afLast[u] - pxWheel->GetAppliedOffset();
                EXPECT_LE(fStep, 2.5f * G + 1e-6f) << "falling at most 2.5 a second";
                EXPECT_GE(fStep, -1e-6f);
                afLast[u] = pxWheel->GetAppliedOffset();
            }
        }
        for (u32 u = 0; u < 2; ++u)
            EXPECT_NEAR(rx.GetWheel(u)->GetTargetOffset(), -0.08f, 1e-6f);
    }
}

TEST_F(VehicleIKTest, NeighboursAverageHalvedAndOwnLargerOffsetsWin)
{
    Talmor_Vehicle_IKUpdate& rx = Update({1, 2, 3});
    Talmor_Vehicle_IKWheel& a = *rx.GetWheel(0);
    Talmor_Vehicle_IKWheel& b = *rx.GetWheel(1);
    Talmor_Vehicle_IKWheel& c = *rx.GetWheel(2);
    const f32 G = Kelto_Timers::GetGameFrameTime();
    ASSERT_GT(G, 0.0f);
    // The first argument is the target and the second the applied offset. The neighbours' average
    // is (0.2 + 0.2) / 2 = 0.2, which beats b's own target of 0.
    a.SetOffsets(0.2f, 0.0f);
    b.SetOffsets(0.0f, 0.0f);
    c.SetOffsets(0.2f, 0.0f);
    b.Smooth(&a, &c);
    EXPECT_NEAR(b.GetAppliedOffset(), 1.0f * G, 1e-6f) << "toward 0.2, by at most 1.0 x G";
    // The first wheel of a list: one neighbour at 0.2, halved all the same.
    Talmor_Vehicle_IKWheel& d = *rx.GetWheel(0);
    // The goal is (0 + 0.2) / 2 = 0.1. Starting at 0.099 leaves 0.001 to go, less than one frame's
    // limit, so a single call arrives and shows the goal itself.
    d.SetOffsets(0.0f, 0.099f);
    d.Smooth(nullptr, &c);
    EXPECT_NEAR(d.GetAppliedOffset(), 0.1f, 1e-6f);
    // A single wheel: its neighbours count 0, so its own target is the goal.
    Talmor_Vehicle_IKUpdate& rxSingle = Update({1});
    Talmor_Vehicle_IKWheel& e = *rxSingle.GetWheel(0);
    // The start is again within one step of the goal, so the limit on falling does not hide it.
    e.SetOffsets(-0.3f, -0.3f + 0.001f);
    e.Smooth(nullptr, nullptr);
    EXPECT_NEAR(e.GetAppliedOffset(), -0.3f, 1e-6f);
}

TEST_F(VehicleIKTest, PausedTheOffsetsHold)
{
    Talmor_Vehicle_IKUpdate& rx = Update({1, 2});
    rx.GetWheel(0)->SetOffsets(0.3f, 0.0f);
    Kelto_Timers::SetGameTimeScale(0.0f);
    for (int i = 0; i < 4; ++i)
        Frame();
    // Restored before the assertions, since a failed ASSERT leaves the test at once. The frame
    // time checked next still belongs to the last paused step; changing the scale does not
    // recompute it.
    Kelto_Timers::SetGameTimeScale(1.0f);
    ASSERT_EQ(Kelto_Timers::GetGameFrameTime(), 0.0f);
    EXPECT_EQ(rx.GetWheel(0)->GetAppliedOffset(), 0.0f);
    EXPECT_EQ(rx.GetWheel(1)->GetAppliedOffset(), 0.0f);
}

TEST_F(VehicleIKTest, ABodyDropRaisesBothOffsetsWithinTheTravel)
{
    Talmor_Vehicle_IKUpdate& rx = Update({1});
    rx.SetUpTravel(0.5f);
    rx.SetDownTravel(0.5f);
    Talmor_Vehicle_IKWheel& w = *rx.GetWheel(0);
    // The first update has no earlier height to compare with and only records one. Passing false
    // leaves out the ground probe, so later changes come from the body's movement alone.
    w.Update(false);
    const f32 fHeight = w.GetLastHeight();
    ASSERT_NE(fHeight, Talmor_Vehicle_IKWheel::fNO_HEIGHT);
    struct Drop
    {
        f32 fDy;
        f32 fTarget;
        f32 fApplied;
    };
    w.SetOffsets(0.1f, 0.05f);
    // Each row starts from the result of the one before. A drop of 0.2 gives 0.1 + 0.2 = 0.3 and
    // 0.05 + 0.2 = 0.25; a drop of 0.3 would give 0.6 and 0.55, both cut to 0.5; a rise of 0.9
    // gives 0.5 - 0.9 = -0.4. The applied offset takes the whole movement at once, without
    // smoothing.
    const Drop axDrops[] = {{-0.2f, 0.3f, 0.25f}, {-0.3f, 0.5f, 0.5f}, {0.9f, -0.4f, -0.4f}};
    f32 fY = 0.0f;
    for (const Drop& x : axDrops)
    {
        fY += x.fDy;
        m_pxAnimation->SetPositionAndOrientation(Kelto_Vector_3(0.0f, fY, 0.0f), Kelto_Maths::IdentityMatrix3x3);
        w.Update(false);
        EXPECT_NEAR(w.GetTargetOffset(), x.fTarget, 1e-5f) << x.fDy;
        EXPECT_NEAR(w.GetAppliedOffset(), x.fApplied, 1e-5f) << x.fDy;
        EXPECT_NEAR(w.GetLastHeight(), fHeight + fY, 1e-5f);
    }
}

TEST_F(VehicleIKTest, NeighbouringWheelsProbeOnAlternateFrames)
{
    CameraDouble xCamera;
    Talmor_Vehicle_IKUpdate& rx = Update({1, 2});
    // Without a vehicle to probe from, a probe answers 0 (then the offset); a wheel that does not
    // probe keeps its target. Neighbours probe on alternate frames.
    for (int i = 0; i < 4; ++i)
    {
        // Set again on every pass, because a probe replaces the target and the next pass must
        // start from 0.4 to tell a kept target from a probed one.
        rx.GetWheel(0)->SetOffsets(0.4f, 0.0f);
        rx.GetWheel(1)->SetOffsets(0.4f, 0.0f);
        Frame();
        const bool bEven = (Kelto_Timers::GetFrameNumber() & 1u) == 0;
        EXPECT_NEAR(rx.GetWheel(0)->GetTargetOffset(), bEven ? -0.08f : 0.4f, 1e-5f) << i;
        EXPECT_NEAR(rx.GetWheel(1)->GetTargetOffset(), bEven ? 0.4f : -0.08f, 1e-5f) << i;
    }
}

TEST_F(VehicleIKTest, ABoneTheSkinLacksIsRefusedAndUpdatesOutsideTheirRangeAreSkipped)
{
    // The limiter is shared between updaters, so reports from earlier tests could otherwise keep
    // this one from being raised.
    Talmor_Vehicle_IKUpdate::GetBoneReportLimiter().Reset();
    Kelto_TestAssertCapture xAsserts;
    // The skin's bones run from 0 to 5, so 6 is the first index past the end. Only bone 2 is
    // accepted, and the lowest and highest bone come from accepted wheels alone.
    Talmor_Vehicle_IKUpdate& rx = Update({2, 6, 200, -1});
    EXPECT_EQ(rx.GetNumParts(), 1u);
    EXPECT_EQ(rx.GetLowestBone(), 2);
    EXPECT_EQ(rx.GetHighestBone(), 2);
    EXPECT_TRUE(xAsserts.Has("wheel bone 6 is not a bone of its skin"));
    // An update of bones 3 to 5 leaves the wheel of bone 2 alone.
    rx.GetWheel(0)->SetOffsets(0.4f, 0.0f);
    // The clock is stepped directly because Frame() would update bones 0 to 5 and so include the
    // wheel.
    m_xClock.StepFrames(1, 0.02f);
    rx.UpdateBoneData(3, 5);
    EXPECT_EQ(rx.GetWheel(0)->GetTargetOffset(), 0.4f);
    EXPECT_EQ(rx.GetWheel(0)->GetLastHeight(), Talmor_Vehicle_IKWheel::fNO_HEIGHT);
    // Applying writes the raised position into the wheel's own pose entry, bone 0 untouched.
    Kelto_Hierarchy_Tween* pxPose = m_pxAnimation->GetPose();
    ASSERT_NE(pxPose, nullptr);
    const Kelto_Vector_3 xBone0 = pxPose->GetBone(0).m_xPosition;
    const Kelto_Vector_3 xBefore = pxPose->GetBone(2).m_xPosition;
    rx.GetWheel(0)->SetOffsets(0.4f, 0.25f);
    rx.GetWheel(0)->Apply(0, 5);
    EXPECT_NEAR(pxPose->GetBone(2).m_xPosition.y, xBefore.y + 0.25f, 1e-5f);
    EXPECT_NEAR(pxPose->GetBone(0).m_xPosition.y, xBone0.y, 1e-6f);
}

TEST_F(VehicleIKTest, WithoutAVehicleTheProbeAnswersZeroAndResultsKeepToTheTravel)
{
    // A modifier without a vehicle has no up axis to probe along: it answers 0, as beyond the cut-off.
    CameraDouble xCamera;
    Talmor_Vehicle_IKModifier xModifier(nullptr, m_pxAnimation.get());
    xModifier.SetUpTravel(0.3f);
    // Starts away from 0 so that the check proves the probe wrote its answer.
    f32 fOffset = 1.0f;
    EXPECT_TRUE(xModifier.ProbeGround(Kelto_Vector_3(0.0f, 0.0f, 0.0f), fOffset));
    EXPECT_EQ(fOffset, 0.0f);
    EXPECT_EQ(xModifier.ClampToTravel(0.9f), 0.3f);
    // Only the upward travel was set, so the lower limit is the default of 0.5.
    EXPECT_EQ(xModifier.ClampToTravel(-0.9f), -0.5f);
}
} // namespace
