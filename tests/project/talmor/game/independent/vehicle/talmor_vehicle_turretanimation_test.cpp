// The turret's turn toward its replicated time (with the run to an end on a change of direction)
// and the weapons' elevation and traverse toward their aim, on controllers of a fixture animation.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "project/talmor/game/independent/vehicle/talmor_interpolatedvalue.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicle_turretanimation.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicleanimation_test_support.h"
#include "support/kelto_test_clock.h"

using namespace talmor_vehicleanimation_test;

namespace
{
// Steps turret and weapon controllers by hand and checks their parametric times, which run from 0
// to 1, against worked figures. The fixture supplies an animation and a one-second clip, and each
// test adds held controllers at a chosen start time. The turret carries state from call to call,
// namely its current direction and the mirror flag on its controller, so the order of updates
// matters. The weapon helpers are static: an aim is turned into local space, mapped to a time, and
// the controller is moved toward that time by a limited step. The last test covers the timed blend
// of a single float, which needs no fixture.
class TurretAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pxAnimation.reset(new Kelto_Animation(VehicleTestSkin("vtt_body", 3)));
        m_uAnim = VehicleTestAnim("vtt_turn", 1.0f);
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_xClock.StepFrames(2);
    }
    void TearDown() override
    {
        m_pxAnimation.reset();
        // The scale is global and one test leaves it at 0, so it is put back for whatever runs
        // next.
        Kelto_Timers::SetGameTimeScale(1.0f);
    }
    Kelto_AnimationController_Animation* Held(f32 fTime)
    {
        return Talmor_Vehicle_AnimationHandler::AddHeldController(m_pxAnimation.get(), m_uAnim, fTime);
    }
    static bool Mirrored(const Kelto_AnimationController_Animation& rx) { return (rx.GetFlags() & 0x40000) != 0; }

    Kelto_TestClock m_xClock;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    u32 m_uAnim = 0;
};

TEST_F(TurretAnimationTest, TheFirstFrameAdoptsTheDirectionWithoutMoving)
{
    Talmor_Vehicle_TurretTurn xTurret(0.05f);
    // Without a controller the call fails and adopts no direction, so the update further down
    // still counts as the first. The second argument is true for left and false for right.
    EXPECT_FALSE(xTurret.Update(0.9f, true)) << "no controller";
    xTurret.m_pxController = Held(0.3f);
    ASSERT_NE(xTurret.m_pxController, nullptr);
    EXPECT_TRUE(xTurret.Update(0.9f, false));
    EXPECT_EQ(xTurret.m_iCurrentDirection, Talmor_Vehicle_TurretTurn::DIRECTION_RIGHT);
    EXPECT_NEAR(xTurret.m_pxController->GetParametricTimer(), 0.3f, 1e-6f);
}

TEST_F(TurretAnimationTest, AChangeOfDirectionRunsToAnEndBeforeTheMirrorSwitches)
{
    Talmor_Vehicle_TurretTurn xTurret(0.05f);
    xTurret.m_pxController = Held(0.5f);
    Kelto_AnimationController_Animation& rx = *xTurret.m_pxController;
    xTurret.Update(0.9f, true);
    ASSERT_EQ(xTurret.m_iCurrentDirection, Talmor_Vehicle_TurretTurn::DIRECTION_LEFT);
    // Now to the right, at 0.5 with target 0.9: 0.9 + 0.5 >= 1, so out toward 1, unmirrored.
    f32 fLast = rx.GetParametricTimer();
    // Going from 0.5 to 1 in steps of 0.05 takes about ten updates. The cap of 40 ends the loop if
    // the direction never changes.
    int iFrames = 0;
    while (xTurret.m_iCurrentDirection != Talmor_Vehicle_TurretTurn::DIRECTION_RIGHT && iFrames < 40)
    {
        const f32 fBefore = rx.GetParametricTimer();
        xTurret.Update(0.9f, false);
        ++iFrames;
        // This holds even after the update that switches the direction: the mirror flag follows in
        // a later one, so the pose does not flip before the end is reached.
        EXPECT_FALSE(Mirrored(rx));
        EXPECT_GE(rx.GetParametricTimer(), fLast);
        EXPECT_LE(rx.GetParametricTimer() - fBefore, 0.05f + 1e-6f);
        fLast = rx.GetParametricTimer();
        if (xTurret.m_iCurrentDirection == Talmor_Vehicle_TurretTurn::DIRECTION_RIGHT)
        {
            EXPECT_GE(fBefore, 1.0f - 0.05f - 1e-5f) << "switched within one step of the end";
        }
    }
    ASSERT_EQ(xTurret.m_iCurrentDirection, Talmor_Vehicle_TurretTurn::DIRECTION_RIGHT);
    EXPECT_GE(iFrames, 9);
    // Then mirrored, following the target down to 0.9.
    for (int i = 0; i < 10; ++i)
        xTurret.Update(0.9f, false);
    EXPECT_TRUE(Mirrored(rx));
    EXPECT_NEAR(rx.GetParametricTimer(), 0.9f, 1e-5f);
    // Back to the left from the right: the mirror stays until an end.
    xTurret.Update(0.2f, true);
    EXPECT_TRUE(Mirrored(rx));
}

TEST_F(TurretAnimationTest, PausedTheTurretHoldsWhileTheWeaponsStillMove)
{
    Talmor_Vehicle_TurretTurn xTurret(0.05f);
    xTurret.m_pxController = Held(0.4f);
    // Adopts the direction first; otherwise the next update would hold still for that reason and
    // prove nothing about the pause.
    xTurret.Update(0.9f, true);
    Kelto_AnimationController_Animation* pxGun = Held(0.5f);
    Kelto_Timers::SetGameTimeScale(0.0f);
    for (int i = 0; i < 5; ++i)
    {
        xTurret.Update(0.9f, true);
        // The weapon's limit is per call and ignores the time scale: five calls of 0.01 take it
        // from 0.5 to 0.55.
        Talmor_Vehicle_Elevation::Apply(*pxGun, 1.0f, 0.01f);
    }
    EXPECT_NEAR(xTurret.m_pxController->GetParametricTimer(), 0.4f, 1e-6f);
    EXPECT_NEAR(pxGun->GetParametricTimer(), 0.55f, 1e-5f);
}

TEST_F(TurretAnimationTest, ElevationMapsTheCentreToTheMiddleAndPinsBeyondTheRange)
{
    const f32 c = 0.1f, r = 0.3f;
    struct Case
    {
        f32 fPitch;
        f32 fTime;
    };
    // pitch p gives (-p - c) / 2r + 0.5: aim at -c is the centre.
    const Case axCases[] = {{-c, 0.5f}, {-c - r, 1.0f}, {-c + r, 0.0f}, {-c - 2.0f * r, 1.0f}, {1.0f, 0.0f}};
    for (const Case& x : axCases)
    {
        const Kelto_Vector_3 xAim(0.0f, std::sin(x.fPitch), std::cos(x.fPitch));
        // Scaling the aim by 3 shows that only its direction counts. The identity matrix keeps
        // local and world axes the same.
        const Kelto_Vector_3 xLocal = Talmor_Vehicle_Elevation::LocalAim(xAim * 3.0f, Kelto_Maths::IdentityMatrix3x3);
        EXPECT_NEAR(Talmor_Vehicle_Elevation::VerticalTime(xLocal, c, r), x.fTime, 1e-5f) << x.fPitch;
    }
    // Traverse: straight ahead is the middle, a quarter of the range to the right is below it.
    EXPECT_NEAR(Talmor_Vehicle_Elevation::HorizontalTime(Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.5f), 0.5f, 1e-6f);
    // An angle of 0.25 over a full range of 2 x 0.5 moves the time by 0.25, from 0.5 down to 0.25.
    EXPECT_NEAR(Talmor_Vehicle_Elevation::HorizontalTime(Kelto_Vector_3(std::sin(0.25f), 0.0f, std::cos(0.25f)), 0.5f),
                0.25f, 1e-5f);
    // A blueprint without a half range gives 0: the middle, never a NaN time.
    for (f32 fRange : {0.0f, -1.0f})
    {
        EXPECT_EQ(Talmor_Vehicle_Elevation::VerticalTime(Kelto_Vector_3(0.0f, 0.5f, 0.8f), c, fRange), 0.5f);
        EXPECT_EQ(Talmor_Vehicle_Elevation::HorizontalTime(Kelto_Vector_3(0.5f, 0.0f, 0.8f), fRange), 0.5f);
    }
}

TEST_F(TurretAnimationTest, ThreeTenthsOfTravelTakeThirtyOrThreeHundredFrames)
{
    for (const f32 fLimit : {0.01f, 0.001f})
    {
        Kelto_AnimationController_Animation* px = Held(0.2f);
        int iFrames = 0;
        while (std::fabs(px->GetParametricTimer() - 0.5f) > 1e-4f && iFrames < 1000)
        {
            Talmor_Vehicle_Elevation::Apply(*px, 0.5f, fLimit);
            ++iFrames;
        }
        // The distance is 0.3, so the limits give 30 and 300 calls. One call either way is allowed
        // for rounding in the repeated sums.
        EXPECT_NEAR(iFrames, (int)std::lround(0.3f / fLimit), 1) << fLimit;
        EXPECT_NEAR(px->GetParametricTimer(), 0.5f, 1e-4f);
    }
}

TEST(InterpolatedFloat, BlendsOverItsDurationAndReachesATargetAtOnceWithoutOne)
{
    Talmor_InterpolatedFloat x(0.0f);
    x.SetTarget(0.7f);
    EXPECT_FLOAT_EQ(x.Update(0.1f), 0.7f) << "no duration: the target";
    // A blend without a duration takes effect at once, before any update.
    x.BlendTo(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(x.GetCurrent(), 0.0f);
    x.BlendTo(1.0f, 2.0f);
    // Progress is elapsed time over duration: 0.5 / 2 = 0.25, then 1.5 / 2 = 0.75. The third
    // update brings the total to 2.5, past the end, so the value stops at the target and the
    // duration is cleared to 0.
    EXPECT_NEAR(x.Update(0.5f), 0.25f, 1e-6f);
    EXPECT_NEAR(x.Update(1.0f), 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ(x.Update(1.0f), 1.0f) << "past the end";
    EXPECT_FLOAT_EQ(x.GetDuration(), 0.0f);
}
} // namespace
