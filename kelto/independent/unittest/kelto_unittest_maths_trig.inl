// The trigonometry suite's fixtures and checks: angle conversions, the
// single-precision trigonometric functions and their inverses, the combined
// sine-cosine and the square roots. Included at namespace scope after
// kelto_unittest.h and kelto_maths.h, by the program and by GoogleTests that
// run the same checks against a broken variant. The tests are declared in the
// order in which kelto_unittest_maths_trig.cpp registers them.

// ---- Fixtures ----

// The eight angles of the sine and cosine tables, in degrees; 0 is passed
// directly, every other angle through DegToRad.
[[maybe_unused]] static const float s_afTrigAngles[8] = {0.0f, 45.0f, 90.0f, 135.0f, 180.0f, 225.0f, 360.0f, -90.0f};
[[maybe_unused]] static const float s_afTrigSines[8] = {0.0f, 0.707106f, 1.0f, 0.707106f, 0.0f, -0.707106f, 0.0f, -1.0f};
[[maybe_unused]] static const float s_afTrigCosines[8] = {1.0f, 0.707106f, 0.0f, -0.707106f, -1.0f, -0.707106f, 1.0f, -0.0f};
// The tangent table's angles and their tangents (10 and 20 degrees: the floats nearest).
[[maybe_unused]] static const float s_afTanAngles[5] = {0.0f, 45.0f, -45.0f, 10.0f, 20.0f};
[[maybe_unused]] static const float s_afTangents[5] = {0.0f, 1.0f, -1.0f, 0.176326975f, 0.36397022f};

[[maybe_unused]] static const float s_fTrigTolerance6 = 1e-6f;
[[maybe_unused]] static const float s_fTrigTolerance5 = 1e-5f;
[[maybe_unused]] static const float s_fTrigTolerance3 = 1e-3f;

[[maybe_unused]] static inline float Kelto_UnitTestTrigAngle(int i)
{
    return i == 0 ? 0.0f : Kelto_Maths::DegToRad(s_afTrigAngles[i]);
}

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_DegToRad, "Trig: DegToRad");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_RadToDeg, "Trig: RadToDeg");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_Sine, "Trig: Sine");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_ArcSine, "Trig: ArcSine");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_Cos, "Trig: Cos");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_ArcCos, "Trig: ArcCos");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_Tan, "Trig: Tan");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_ArcTan, "Trig: ArcTan");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_SinCos, "Trig: SinCos");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_SinCos2, "Trig: SinCos2");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_SquareRoot, "Trig: SquareRoot");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Trig_InvSquareRoot, "Trig: InvSquareRoot");

// ---- Conversions and single functions ----

inline void Kelto_UnitTest_Trig_DegToRad::Run()
{
    KELTO_CHECK_CLOSE(Kelto_Maths::Pi, 3.14159274f, s_fTrigTolerance6);
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::DegToRad(0.0f), 0.0f);
    KELTO_CHECK_CLOSE(Kelto_Maths::Pi / 2.0f, Kelto_Maths::DegToRad(90.0f), s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(Kelto_Maths::Pi, Kelto_Maths::DegToRad(180.0f), s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(Kelto_Maths::Pi * 2.0f, Kelto_Maths::DegToRad(360.0f), s_fTrigTolerance5);
}

inline void Kelto_UnitTest_Trig_RadToDeg::Run()
{
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::RadToDeg(0.0f), 0.0f);
    KELTO_CHECK_CLOSE(90.0f, Kelto_Maths::RadToDeg(Kelto_Maths::Pi / 2.0f), s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(180.0f, Kelto_Maths::RadToDeg(Kelto_Maths::Pi), 2.0f * s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(360.0f, Kelto_Maths::RadToDeg(Kelto_Maths::Pi * 2.0f), 4.0f * s_fTrigTolerance5);
}

inline void Kelto_UnitTest_Trig_Sine::Run()
{
    for (int i = 0; i < 8; ++i)
        KELTO_CHECK_CLOSE(s_afTrigSines[i], Kelto_Maths::Sin(Kelto_UnitTestTrigAngle(i)), s_fTrigTolerance5);
    for (int i = 0; i < 100; ++i)
    {
        const float a = Kelto_Random::GetFloatInRange(0.0f, Kelto_Maths::Pi * 2.0f);
        KELTO_CHECK_CLOSE(Kelto_Maths::Sin(a), -Kelto_Maths::Sin(-1.0f * a), s_fTrigTolerance5);
        KELTO_CHECK_CLOSE(Kelto_Maths::Sin(a), Kelto_Maths::Cos(a - Kelto_Maths::Pi * 0.5f), s_fTrigTolerance5);
    }
}

inline void Kelto_UnitTest_Trig_ArcSine::Run()
{
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::ASin(0.0f), s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(45.0f), Kelto_Maths::ASin(0.707106f), s_fTrigTolerance3);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(90.0f), Kelto_Maths::ASin(1.0f), s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(45.0f), Kelto_Maths::ASin(s_afTrigSines[3]), s_fTrigTolerance3);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(0.0f), Kelto_Maths::ASin(s_afTrigSines[4]), s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(-45.0f), Kelto_Maths::ASin(-0.707106f), s_fTrigTolerance3);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(0.0f), Kelto_Maths::ASin(s_afTrigSines[6]), s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(-90.0f), Kelto_Maths::ASin(-1.0f), s_fTrigTolerance5);
}

inline void Kelto_UnitTest_Trig_Cos::Run()
{
    for (int i = 0; i < 8; ++i)
        KELTO_CHECK_CLOSE(s_afTrigCosines[i], Kelto_Maths::Cos(Kelto_UnitTestTrigAngle(i)), s_fTrigTolerance5);
    for (int i = 0; i < 100; ++i)
    {
        const float a = Kelto_Random::GetFloatInRange(0.0f, Kelto_Maths::Pi * 2.0f);
        KELTO_CHECK_CLOSE(Kelto_Maths::Cos(a), Kelto_Maths::Cos(-1.0f * a), s_fTrigTolerance5);
        KELTO_CHECK_CLOSE(Kelto_Maths::Cos(a), Kelto_Maths::Sin(Kelto_Maths::Pi * 0.5f + a), s_fTrigTolerance5);
    }
}

inline void Kelto_UnitTest_Trig_ArcCos::Run()
{
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::ACos(1.0f), s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(45.0f), Kelto_Maths::ACos(0.707106f), s_fTrigTolerance3);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(90.0f), Kelto_Maths::ACos(0.0f), s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(135.0f), Kelto_Maths::ACos(-0.707106f), s_fTrigTolerance3);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(180.0f), Kelto_Maths::ACos(-1.0f), s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(135.0f), Kelto_Maths::ACos(s_afTrigCosines[5]), s_fTrigTolerance3);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(0.0f), Kelto_Maths::ACos(s_afTrigCosines[6]), s_fTrigTolerance5);
    KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(90.0f), Kelto_Maths::ACos(s_afTrigCosines[7]), s_fTrigTolerance5);
}

inline void Kelto_UnitTest_Trig_Tan::Run()
{
    for (int i = 0; i < 5; ++i)
        KELTO_CHECK_CLOSE(s_afTangents[i], Kelto_Maths::Tan(Kelto_Maths::DegToRad(s_afTanAngles[i])), s_fTrigTolerance5);
    // Near pi/2 and 3pi/2 the tangents are huge: only an exactly odd Tan passes there.
    for (int i = 0; i < 100; ++i)
    {
        const float a = Kelto_Random::GetFloatInRange(0.0f, Kelto_Maths::Pi * 2.0f);
        KELTO_CHECK_CLOSE(Kelto_Maths::Tan(a), -Kelto_Maths::Tan(-1.0f * a), s_fTrigTolerance5);
    }
}

inline void Kelto_UnitTest_Trig_ArcTan::Run()
{
    for (int i = 0; i < 5; ++i)
        KELTO_CHECK_CLOSE(Kelto_Maths::DegToRad(s_afTanAngles[i]), Kelto_Maths::ATan2(s_afTangents[i], 1.0f),
                          s_fTrigTolerance5);
}

// ---- Combined sine-cosine and square roots ----

inline void Kelto_UnitTest_Trig_SinCos::Run()
{
    float fSin;
    float fCos;
    for (int i = 0; i < 8; ++i)
    {
        Kelto_Maths::SinCos(Kelto_UnitTestTrigAngle(i), &fSin, &fCos);
        KELTO_CHECK_CLOSE(s_afTrigSines[i], fSin, s_fTrigTolerance5);
        KELTO_CHECK_CLOSE(s_afTrigCosines[i], fCos, s_fTrigTolerance5);
    }
}

inline void Kelto_UnitTest_Trig_SinCos2::Run()
{
    float S0;
    float C0;
    float S1;
    float C1;
    // Each pair twice: as given, then with the angles and the pointer pairs swapped,
    // so each angle's results land in its own two variables both times.
    for (int k = 0; k < 4; ++k)
    {
        const float fFirst = Kelto_UnitTestTrigAngle(2 * k);
        const float fSecond = Kelto_UnitTestTrigAngle(2 * k + 1);
        for (int iSwapped = 0; iSwapped < 2; ++iSwapped)
        {
            if (iSwapped)
                Kelto_Maths::SinCos2(fSecond, fFirst, &S1, &C1, &S0, &C0);
            else
                Kelto_Maths::SinCos2(fFirst, fSecond, &S0, &C0, &S1, &C1);
            KELTO_CHECK_CLOSE(s_afTrigSines[2 * k], S0, s_fTrigTolerance5);
            KELTO_CHECK_CLOSE(s_afTrigCosines[2 * k], C0, s_fTrigTolerance5);
            KELTO_CHECK_CLOSE(s_afTrigSines[2 * k + 1], S1, s_fTrigTolerance5);
            KELTO_CHECK_CLOSE(s_afTrigCosines[2 * k + 1], C1, s_fTrigTolerance5);
        }
    }
}

inline void Kelto_UnitTest_Trig_SquareRoot::Run()
{
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::Sqrt(0.0f), 0.0f);
    KELTO_CHECK_CLOSE(1.0f, Kelto_Maths::Sqrt(1.0f), 0.0f);
    KELTO_CHECK_CLOSE(2.0f, Kelto_Maths::Sqrt(4.0f), s_fTrigTolerance6);
    KELTO_CHECK_CLOSE(3.0f, Kelto_Maths::Sqrt(9.0f), s_fTrigTolerance6);
    KELTO_CHECK_CLOSE(154.365f, Kelto_Maths::Sqrt(23828.5546875f), s_fTrigTolerance5);
    for (int i = 0; i < 100; ++i)
    {
        const float x = Kelto_Random::GetFloatInRange(0.0f, 999.9f);
        const float fSquare = x * x;
        KELTO_CHECK_CLOSE(x, Kelto_Maths::Sqrt(fSquare), s_fTrigTolerance3);
    }
}

inline void Kelto_UnitTest_Trig_InvSquareRoot::Run()
{
    KELTO_CHECK_CLOSE(1.0f, Kelto_Maths::InvSqrt(1.0f), 0.0f);
    KELTO_CHECK_CLOSE(0.5f, Kelto_Maths::InvSqrt(4.0f), s_fTrigTolerance6);
    KELTO_CHECK_CLOSE(1.0f / 3.0f, Kelto_Maths::InvSqrt(9.0f), s_fTrigTolerance5);
    for (int i = 0; i < 100; ++i)
    {
        const float x = Kelto_Random::GetFloatInRange(0.1f, 999.9f);
        const float fExpected = static_cast<float>(1.0 / static_cast<double>(Kelto_Maths::Sqrt(x)));
        KELTO_CHECK_CLOSE(fExpected, Kelto_Maths::InvSqrt(x), s_fTrigTolerance3);
    }
}
