// The last three tests of the maths suite: the half float, the wrapped Euler
// interpolation and the interpolation curves with their inverses. Included at
// namespace scope after kelto_unittest.h and the maths headers, by the
// program and by GoogleTests that run the same checks against a broken
// variant. Registered last in kelto_unittest_maths.cpp, so they run first.

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_HalfToFloat, "Kelto_Maths: HalfToFloat");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_WrappedEulerLerp, "Kelto_Maths: WrappedEulerLerp");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_Curves, "Kelto_Maths: Curves");

inline void Kelto_UnitTest_Maths_HalfToFloat::Run()
{
    const Kelto_Half h1(1.0f);
    KELTO_CHECK(((float)h1) == 1.0f);

    // The subnormal half 0x0200 is exactly 2^-15, and 2^-15 comes back to it.
    Kelto_Half h2;
    h2.SetBits(0x0200);
    const float f2 = 0.000030517578125f;
    KELTO_CHECK(((float)h2) == f2);

    const Kelto_Half h3(f2);
    KELTO_CHECK(h3 == h2);
}

inline void Kelto_UnitTest_Maths_WrappedEulerLerp::Run()
{
    Kelto_EulerInterpolator xInterpolator(Kelto_Euler_3(0.0f, 0.0f, 0.0f));
    Kelto_Euler_3 r;

    xInterpolator.StartInterpolation(Kelto_Euler_3(Kelto_Maths::HalfPi, Kelto_Maths::HalfPi, Kelto_Maths::HalfPi),
                                     1.0f);
    xInterpolator.Update(r, 0.5f);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(45.0f), r.x, 2e-5f);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(45.0f), r.y, 2e-5f);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(45.0f), r.z, 2e-5f);

    // From -150 to 90 degrees the short way is down through -180: halfway is
    // -210, which wraps to 150. x moves straight.
    xInterpolator.StartInterpolation(Kelto_Euler_3(Kelto_Maths::DegToRad(30.0f), Kelto_Maths::DegToRad(-150.0f), 0.0f),
                                     Kelto_Euler_3(Kelto_Maths::HalfPi, Kelto_Maths::DegToRad(90.0f), 0.0f), 1.0f);
    xInterpolator.Update(r, 0.5f);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(60.0f), r.x, 2e-5f);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(150.0f), r.y, 2e-5f);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(0.0f), r.z, 2e-5f);
}

inline void Kelto_UnitTest_Maths_Curves::Run()
{
    // Drawn first, as it always has been: the draw advances the global generator.
    const float r = Kelto_Random::GetFloatInRange(0.0f, 1.0f);
    static const float s_afValues[] = {0.0f, 0.2f, 0.5f, 0.8f, 1.0f};
    static const float s_afSmoothValues[] = {0.0f, 0.2f, 0.3f, 0.5f, 0.7f, 0.8f, 1.0f};
    for (u32 uCurve = Kelto_Interpolator::CURVE_LINEAR; uCurve <= Kelto_Interpolator::CURVE_SMOOTH; ++uCurve)
    {
        const bool bSmooth = uCurve == Kelto_Interpolator::CURVE_SMOOTH;
        const float* pfValues = bSmooth ? s_afSmoothValues : s_afValues;
        const int iCount = bSmooth ? 7 : 5;
        for (int i = 0; i < iCount; ++i)
        {
            const float x = pfValues[i];
            KELTO_CHECK_CLOSE(
                x, Kelto_Interpolator::ApplyInverseCurve(Kelto_Interpolator::ApplyCurve(x, uCurve), uCurve), 0.0001f);
        }
        // Just below 1 the ease-out curve rounds to 1 or next to it in single
        // precision, and its inverse cannot come back within the tolerance.
        if (uCurve != Kelto_Interpolator::CURVE_EASE_OUT || r < 0.999f)
            KELTO_CHECK_CLOSE(
                r, Kelto_Interpolator::ApplyInverseCurve(Kelto_Interpolator::ApplyCurve(r, uCurve), uCurve), 0.0001f);
    }
}
