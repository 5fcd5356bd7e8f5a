/*
 * Pins down how the interpolators turn elapsed time into a value: time becomes progress, a curve
 * eases that progress into a weight, and the weight blends start and target. Curves are checked
 * alone first, then through floats, vectors, matrices, directions, Euler angles, integers and
 * colours. Directions and angles derive their duration from a speed, so those tests check the
 * duration before or instead of the blended value. Exact comparisons are used where the numbers
 * have exact binary forms, tolerances elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/core/maths/kelto_interpolator.h"
#include "kelto_maths_test_support.h"
#include "support/kelto_test_clock.h"

namespace
{
// Supplies the blend that the template leaves to its subclass, so the timing can be tested with
// plain numbers.
class FloatInterpolator : public Kelto_InterpolatorT<float>
{
public:
    explicit FloatInterpolator(float f) : Kelto_InterpolatorT<float>(f) {}
    void GetInterpolatedValue(float& fOut) override { fOut = Lerp(m_xStart, m_xTarget, GetProgress()); }
};

TEST(KeltoInterpolator, CurvesAtTheirSamplePoints)
{
    // Indexed by curve type. At 0.5 the ease-in square gives 0.25, its mirror 1 - 0.5 * 0.5 gives
    // 0.75, and the smooth curve is symmetric about 0.5.
    const float afHalf[4] = {0.5f, 0.25f, 0.75f, 0.5f};
    for (u32 k = 0; k < 4; ++k)
    {
        EXPECT_EQ(Kelto_Interpolator::ApplyCurve(0.0f, k), 0.0f);
        EXPECT_EQ(Kelto_Interpolator::ApplyCurve(1.0f, k), 1.0f);
        EXPECT_EQ(Kelto_Interpolator::ApplyCurve(0.5f, k), afHalf[k]);
        for (float t : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f})
        {
            const float fBack = Kelto_Interpolator::ApplyInverseCurve(Kelto_Interpolator::ApplyCurve(t, k), k);
            EXPECT_NEAR(fBack, t, 0.0001f) << "type " << k << " t " << t;
        }
    }
    Kelto_MathsAssertWatch xWatch;
    // Type 4 is one past the curves tested above: both directions hand the input back unchanged
    // and report it.
    EXPECT_EQ(Kelto_Interpolator::ApplyCurve(0.3f, 4), 0.3f);
    EXPECT_EQ(Kelto_Interpolator::ApplyInverseCurve(0.3f, 4), 0.3f);
    EXPECT_TRUE(xWatch.Reported("Unknown curve type"));
}

TEST(KeltoInterpolator, UpdatesThroughTheDurationThenHoldsTheTarget)
{
    FloatInterpolator x(0.0f);
    x.StartInterpolation(8.0f, 2.0f);
    float fOut = -1.0f;
    // Steps of 0.5 s over a 2 s duration add a quarter each, so the second value is 8 * 0.5 = 4.
    const float afProgress[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (float fProgress : afProgress)
    {
        x.Update(fOut, 0.5f);
        EXPECT_EQ(x.GetProgress(), fProgress);
        EXPECT_EQ(fOut, 8.0f * fProgress);
    }
    // A step past the end must not overshoot: the target holds, the duration reads 0 and progress
    // stays 1.
    x.Update(fOut, 0.5f);
    EXPECT_EQ(fOut, 8.0f);
    EXPECT_EQ(x.GetDuration(), 0.0f);
    EXPECT_EQ(x.GetProgress(), 1.0f);

    x.StartInterpolation(3.0f, 0.0f);
    EXPECT_EQ(x.GetCurrent(), 3.0f);
    // Halfway between the old value 8 and the new target 3 is 5.5.
    x.SetProgress(fOut, 0.5f);
    EXPECT_EQ(fOut, 5.5f); // the start stayed the value before the instant jump
    x.StartInterpolation(1.0f, 5.0f, 1.0f);
    EXPECT_EQ(x.GetStart(), 1.0f);
    x.SetProgress(fOut, 0.25f);
    EXPECT_EQ(fOut, 2.0f);
    // The curve can change on a running interpolation: progress 0.5 now weighs 0.25, giving 1 + 4
    // * 0.25 = 2.
    x.m_uCurveType = Kelto_Interpolator::CURVE_EASE_IN;
    x.SetProgress(fOut, 0.5f);
    EXPECT_EQ(fOut, 2.0f);
}

TEST(KeltoInterpolator, UpdateStepsByTheFrameTimeOrTheGameFrameTime)
{
    Kelto_TestClock xClock;
    Kelto_Timers::SetGameTimeScale(0.5f);
    FloatInterpolator x(0.0f);
    x.StartInterpolation(10.0f, 1.0f);
    float fOut = -1.0f;
    xClock.StepFrames(1, 0.1f);
    // The bool argument picks a different overload from the float step used above. True adds the
    // frame time, 0.1; false adds the scaled game time, 0.1 * 0.5 = 0.05.
    x.Update(fOut, true);
    EXPECT_NEAR(x.GetElapsed(), 0.1f, 1e-6f);
    EXPECT_NEAR(fOut, 1.0f, 1e-5f);
    x.Update(fOut, false);
    EXPECT_NEAR(x.GetElapsed(), 0.15f, 1e-6f);
    EXPECT_NEAR(fOut, 1.5f, 1e-5f);
    // A long frame still steps by the clamped frame time (0.2 s at most).
    xClock.StepFrames(1, 3.0f);
    x.Update(fOut, true);
    EXPECT_NEAR(x.GetElapsed(), 0.35f, 1e-6f);
}

TEST(KeltoInterpolator, CurvedLerpEasesTheWeight)
{
    struct Case
    {
        u32 uCurve;
        float t;
        // The smooth entry is 3 * 0.25^2 - 2 * 0.25^3 = 0.15625; its t is not 0.5 because there
        // smooth and linear agree.
        float fWeight;
    } axCases[] = {{Kelto_Interpolator::CURVE_LINEAR, 0.5f, 0.5f},
                   {Kelto_Interpolator::CURVE_EASE_IN, 0.5f, 0.25f},
                   {Kelto_Interpolator::CURVE_EASE_OUT, 0.5f, 0.75f},
                   {Kelto_Interpolator::CURVE_SMOOTH, 0.25f, 0.15625f},
                   {Kelto_Interpolator::CURVE_EASE_IN, 1.0f, 1.0f}};
    const Kelto_Vector_3 a(1.0f, -2.0f, 4.0f);
    const Kelto_Vector_3 b(5.0f, 2.0f, -4.0f);
    for (const Case& rxCase : axCases)
    {
        float f = 0.0f;
        Kelto_Interpolator::CurvedLerp(f, 2.0f, 6.0f, rxCase.t, rxCase.uCurve);
        EXPECT_FLOAT_EQ(f, 2.0f + 4.0f * rxCase.fWeight) << rxCase.uCurve;
        Kelto_Vector_3 v;
        Kelto_Interpolator::CurvedLerp(v, a, b, rxCase.t, rxCase.uCurve);
        EXPECT_NEAR(v.x, 1.0f + 4.0f * rxCase.fWeight, 1e-5f) << rxCase.uCurve;
        EXPECT_NEAR(v.z, 4.0f - 8.0f * rxCase.fWeight, 1e-5f) << rxCase.uCurve;
    }
    // Matrices turn: a quarter turn about z eased in at 0.5 is a turn of pi/8.
    auto TurnZ = [](float fAngle) {
        const float c = std::cos(fAngle);
        const float s = std::sin(fAngle);
        return Kelto_Matrix_3x3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
    };
    Kelto_Matrix_3x3 xOut;
    // Blending the entries one by one would give a first row of (0.75, 0.25, 0), which is no
    // rotation; the expected row is about (0.924, 0.383, 0).
    Kelto_Interpolator::CurvedLerp(xOut, TurnZ(0.0f), TurnZ(0.5f * Kelto_Interpolator::s_fPi), 0.5f,
                                   Kelto_Interpolator::CURVE_EASE_IN);
    EXPECT_TRUE(xOut.ApproxEquals(TurnZ(0.125f * Kelto_Interpolator::s_fPi), 1e-5f));
}

TEST(KeltoInterpolator, DirectionTurnsAlongTheShortestArc)
{
    Kelto_DirectionInterpolator x(Kelto_Vector_3(1, 0, 0));
    // A quarter turn at pi/2 radians per second takes one second, so 0.5 s lands on 45 degrees
    // with unit length kept.
    x.RotateAtAngularVelocity(Kelto_Vector_3(0, 1, 0), Kelto_Interpolator::s_fPi / 2.0f);
    EXPECT_NEAR(x.GetDuration(), 1.0f, 1e-6f);
    Kelto_Vector_3 xOut;
    x.Update(xOut, 0.5f);
    EXPECT_NEAR(xOut.x, 0.70710677f, 1e-5f);
    EXPECT_NEAR(xOut.y, 0.70710677f, 1e-5f);
    EXPECT_NEAR(xOut.z, 0.0f, 1e-6f);
    x.Update(xOut, 0.6f);
    EXPECT_EQ(xOut, Kelto_Vector_3(0, 1, 0));

    Kelto_MathsAssertWatch xWatch;
    x.RotateAtAngularVelocity(Kelto_Vector_3(0, 0, 1), 0.0f);
    EXPECT_TRUE(xWatch.Reported("Need an angular velocity in order to rotate"));
    // With no velocity there is no usable duration, so even a tiny step arrives at the target.
    x.Update(xOut, 0.01f);
    EXPECT_EQ(xOut, Kelto_Vector_3(0, 0, 1));

    // Parallel unit vectors whose dot product rounds past 1 still give an angle.
    const Kelto_Vector_3 v(0.6f, 0.8f, 0.0f);
    // The arc cosine of a value above 1 is NaN, which would fail this comparison.
    EXPECT_EQ(Kelto_Interpolator::AngleBetween(v, v), 0.0f);
    EXPECT_NEAR(Kelto_Interpolator::AngleBetween(v, -v), Kelto_Interpolator::s_fPi, 1e-6f);

    // In range: the velocity grows with the angle.
    Kelto_DirectionInterpolator y(Kelto_Vector_3(1, 0, 0));
    // Velocity runs from 1 at angle 0 to 3 at angle pi, so a quarter turn gets 2.
    y.RotateAtAngularVelocityInRange(Kelto_Vector_3(0, 1, 0), 0.0f, 1.0f, Kelto_Interpolator::s_fPi, 3.0f);
    EXPECT_NEAR(y.GetDuration(), (Kelto_Interpolator::s_fPi / 2.0f) / 2.0f, 1e-5f);
}

TEST(KeltoInterpolator, EulerLerpTakesTheShortWayRound)
{
    // From 3 to -3 the short way crosses pi and measures 2 * pi - 6, about 0.2832; a quarter of
    // that is 0.0708.
    const Kelto_Euler_3 a(0.0f, 3.0f, 1.0f), b(1.0f, -3.0f, 2.0f);
    const Kelto_Euler_3 r = Kelto_Interpolator::Lerp(a, b, 0.25f);
    EXPECT_NEAR(r.y, 3.0708f, 1e-4f);
    EXPECT_EQ(r.x, 0.25f);
    EXPECT_EQ(r.z, 1.25f);
    const Kelto_Euler_3 r2 = Kelto_Interpolator::Lerp(a, b, 0.75f);
    // 3 + 0.75 * 0.2832 = 3.2124, which wraps to about -3.0708.
    EXPECT_NEAR(r2.y, -3.0708f - 0.0f + (3.2832f - 3.0708f) * 0.0f + 0.0f, 0.1f); // wrapped past pi
    EXPECT_LT(r2.y, -3.0f);

    Kelto_EulerInterpolator x(Kelto_Euler_3(0, 3.0f, 0));
    x.StartAtSpeed(Kelto_Euler_3(0, -3.0f, 0), 1.0f);
    EXPECT_NEAR(x.GetDuration(), 2.0f * Kelto_Interpolator::s_fPi - 6.0f, 1e-4f);
    // Zero speed jumps straight to the target instead of dividing by it.
    x.StartAtSpeed(Kelto_Euler_3(0, 1.0f, 0), 0.0f);
    EXPECT_EQ(x.GetCurrent().y, 1.0f);

    // The wrapped range includes -pi and excludes pi.
    EXPECT_EQ(Kelto_Interpolator::WrapAngle(Kelto_Interpolator::s_fPi), -Kelto_Interpolator::s_fPi);
    // The blend is 3.5, and the integer result drops the fraction.
    EXPECT_EQ(Kelto_Interpolator::Lerp(2, 5, 0.5f), 3);
    const Kelto_RGBA c = Kelto_Interpolator::Lerp(Kelto_RGBA(0, 0, 0, 0), Kelto_RGBA(1, 2, 3, 4), 0.5f);
    EXPECT_EQ(c.b, 1.5f);
    EXPECT_EQ(c.a, 2.0f);
}
} // namespace
