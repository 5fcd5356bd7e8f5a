// The maths suite's checks. Included at namespace scope after kelto_unittest.h
// and the maths headers, by the program and by GoogleTests that run the same
// checks against a broken variant. The tests are declared in the order in
// which kelto_unittest_maths.cpp registers them.

// ---- Integer two-vector ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_IntVector2_ArrayAccessors, "IntVector2: ArrayAccessors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_IntVector2_Scaling, "IntVector2: Scaling");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_IntVector2_Addition, "IntVector2: Addition");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_IntVector2_PlusEquals, "IntVector2: PlusEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_IntVector2_Subtraction, "IntVector2: Subtraction");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_IntVector2_MinusEquals, "IntVector2: MinusEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_IntVector2_Times, "IntVector2: Times");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_IntVector2_TimesEquals, "IntVector2: TimesEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_IntVector2_DivideEquals, "IntVector2: DivideEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_IntVector2_Equality, "IntVector2: Equality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_IntVector2_Inequality, "IntVector2: Inequality");

inline void Kelto_UnitTest_IntVector2_ArrayAccessors::Run()
{
    IntVector2 xTemp(0, 1);
    KELTO_CHECK_EQUAL(1, xTemp[1]);
    KELTO_CHECK_EQUAL(0, xTemp[0]);
}

inline void Kelto_UnitTest_IntVector2_Scaling::Run()
{
    KELTO_CHECK_EQUAL(IntVector2(1, 2), IntVector2(1, 2) * 1);
    KELTO_CHECK_EQUAL(IntVector2(-2, -4), IntVector2(1, 2) * -2);
    KELTO_CHECK_EQUAL(IntVector2(6, -33), IntVector2(2, -11) * 3);
}

inline void Kelto_UnitTest_IntVector2_Addition::Run()
{
    KELTO_CHECK_EQUAL(IntVector2(2, 4), IntVector2(1, 2) + IntVector2(1, 2));
    KELTO_CHECK_EQUAL(IntVector2(5, 16), IntVector2(3, 5) + IntVector2(2, 11));
    KELTO_CHECK_EQUAL(Kelto_Maths::ZeroIntVector2, IntVector2(-2, -4) + IntVector2(2, 4));
}

inline void Kelto_UnitTest_IntVector2_PlusEquals::Run()
{
    IntVector2 xTemp(2, 4);
    xTemp += IntVector2(1, 2);
    KELTO_CHECK_EQUAL(IntVector2(3, 6), xTemp);
}

inline void Kelto_UnitTest_IntVector2_Subtraction::Run()
{
    KELTO_CHECK_EQUAL(IntVector2(1, 2), IntVector2(2, 4) - IntVector2(1, 2));
    KELTO_CHECK_EQUAL(IntVector2(1, -6), IntVector2(3, 5) - IntVector2(2, 11));
    KELTO_CHECK_EQUAL(Kelto_Maths::ZeroIntVector2, IntVector2(2, 4) - IntVector2(2, 4));
}

inline void Kelto_UnitTest_IntVector2_MinusEquals::Run()
{
    IntVector2 xTemp(-2, 4);
    xTemp -= IntVector2(1, 2);
    KELTO_CHECK_EQUAL(IntVector2(-3, 2), xTemp);
}

inline void Kelto_UnitTest_IntVector2_Times::Run()
{
    const IntVector2 xTemp(1, 1);
    const IntVector2 xTemp2(2, 2);
    KELTO_CHECK_EQUAL(xTemp2, xTemp * 2);
}

inline void Kelto_UnitTest_IntVector2_TimesEquals::Run()
{
    IntVector2 xTemp(-2, 4);
    xTemp *= 3;
    KELTO_CHECK_EQUAL(IntVector2(-6, 12), xTemp);
}

inline void Kelto_UnitTest_IntVector2_DivideEquals::Run()
{
    IntVector2 xTemp(-6, 12);
    xTemp /= 3;
    KELTO_CHECK_EQUAL(IntVector2(-2, 4), xTemp);
}

inline void Kelto_UnitTest_IntVector2_Equality::Run()
{
    const IntVector2 xTemp(-6, 12);
    const IntVector2 xTemp2(-6, 12);
    KELTO_CHECK(xTemp == xTemp2);
}

inline void Kelto_UnitTest_IntVector2_Inequality::Run()
{
    const IntVector2 xTemp(-6, 12);
    const IntVector2 xTemp2(3, 12);
    KELTO_CHECK(xTemp != xTemp2);
}

// ---- Floating-point environment ----

// Observes the SIMD unit's rounding mode as the start-up left it; sets nothing.
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_FloatingPointEnvironment_RoundingMode, "FloatingPointEnvironment: RoundingMode");

inline void Kelto_UnitTest_FloatingPointEnvironment_RoundingMode::Run()
{
    KELTO_CHECK_EQUAL(0, Kelto_Maths::FloatToInt_Chop(0.5f));
    KELTO_CHECK_EQUAL(0, Kelto_Maths::FloatToInt_Chop(0.999f));
    KELTO_CHECK_EQUAL(0, Kelto_Maths::FloatToInt_Near(0.499f));
    KELTO_CHECK_EQUAL(1, Kelto_Maths::FloatToInt_Near(0.501f));
    KELTO_CHECK_EQUAL(1, Kelto_Maths::FloatToInt_Chop(1.5f));
    KELTO_CHECK_EQUAL(1, Kelto_Maths::FloatToInt_Chop(1.999f));
    KELTO_CHECK_EQUAL(1, Kelto_Maths::FloatToInt_Near(1.499f));
    KELTO_CHECK_EQUAL(2, Kelto_Maths::FloatToInt_Near(1.501f));
    KELTO_CHECK_EQUAL(0, Kelto_Maths::FloatToInt_Chop(-0.5f));
    KELTO_CHECK_EQUAL(0, Kelto_Maths::FloatToInt_Chop(-0.999f));
    KELTO_CHECK_EQUAL(0, Kelto_Maths::FloatToInt_Near(-0.499f));
    KELTO_CHECK_EQUAL(-1, Kelto_Maths::FloatToInt_Near(-0.501f));
    KELTO_CHECK_EQUAL(-1, Kelto_Maths::FloatToInt_Chop(-1.5f));
    KELTO_CHECK_EQUAL(-1, Kelto_Maths::FloatToInt_Chop(-1.999f));
    KELTO_CHECK_EQUAL(-1, Kelto_Maths::FloatToInt_Near(-1.499f));
    KELTO_CHECK_EQUAL(-2, Kelto_Maths::FloatToInt_Near(-1.501f));
}

// ---- Scalar functions ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_Abs, "Kelto_Maths: Abs");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_Sign, "Kelto_Maths: Sign");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_MinAndMax, "Kelto_Maths: MinAndMax");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_Power, "Kelto_Maths: Power");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_ClampToRange, "Kelto_Maths: ClampToRange");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_SmoothStep, "Kelto_Maths: SmoothStep");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_Sort, "Kelto_Maths: Sort");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_FtoD, "Kelto_Maths: FtoD");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_Floor, "Kelto_Maths: Floor");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_Ceil, "Kelto_Maths: Ceil");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_Round, "Kelto_Maths: Round");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_FloatMod, "Kelto_Maths: FloatMod");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_Lerp, "Kelto_Maths: Lerp");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_NaN, "Kelto_Maths: NaN");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_IsPowerOf2, "Kelto_Maths: IsPowerOf2");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_IntegerPower, "Kelto_Maths: IntegerPower");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_FloorLog2, "Kelto_Maths: FloorLog2");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_CeilLog2, "Kelto_Maths: CeilLog2");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_FloorPow2, "Kelto_Maths: FloorPow2");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Maths_CeilPow2, "Kelto_Maths: CeilPow2");

inline void Kelto_UnitTest_Maths_Abs::Run()
{
    KELTO_CHECK_EQUAL(0.0f, Kelto_Maths::Abs(0.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Abs(1.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Abs(-1.0f));
    KELTO_CHECK_EQUAL(985.452f, Kelto_Maths::Abs(985.452f));
    KELTO_CHECK_EQUAL(985.452f, Kelto_Maths::Abs(-985.452f));
    KELTO_CHECK_EQUAL(0, Kelto_Maths::Abs(0));
    KELTO_CHECK_EQUAL(1, Kelto_Maths::Abs(1));
    KELTO_CHECK_EQUAL(1, Kelto_Maths::Abs(-1));
    KELTO_CHECK_EQUAL(985, Kelto_Maths::Abs(985));
    KELTO_CHECK_EQUAL(985, Kelto_Maths::Abs(-985));
}

inline void Kelto_UnitTest_Maths_Sign::Run()
{
    KELTO_CHECK_EQUAL(0.0f, Kelto_Maths::Sign(0.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Sign(1.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Sign(2.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Sign(999.9f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Sign(1.2435344f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Sign(1e30f));
    KELTO_CHECK_EQUAL(-1.0f, Kelto_Maths::Sign(-1.0f));
    KELTO_CHECK_EQUAL(-1.0f, Kelto_Maths::Sign(-2.0f));
    KELTO_CHECK_EQUAL(-1.0f, Kelto_Maths::Sign(-999.9f));
    KELTO_CHECK_EQUAL(-1.0f, Kelto_Maths::Sign(-1.2435344f));
    KELTO_CHECK_EQUAL(-1.0f, Kelto_Maths::Sign(-1e30f));
    KELTO_CHECK_EQUAL(0, Kelto_Maths::Sign(0));
    KELTO_CHECK_EQUAL(1, Kelto_Maths::Sign(1));
    KELTO_CHECK_EQUAL(1, Kelto_Maths::Sign(2));
    KELTO_CHECK_EQUAL(1, Kelto_Maths::Sign(999));
    KELTO_CHECK_EQUAL(1, Kelto_Maths::Sign(2147483647));
    KELTO_CHECK_EQUAL(-1, Kelto_Maths::Sign(-1));
    KELTO_CHECK_EQUAL(-1, Kelto_Maths::Sign(-2));
    KELTO_CHECK_EQUAL(-1, Kelto_Maths::Sign(-999));
    KELTO_CHECK_EQUAL(-1, Kelto_Maths::Sign(-2147483647));
}

inline void Kelto_UnitTest_Maths_MinAndMax::Run()
{
    // first, second, smaller, larger
    struct FloatPair
    {
        float fFirst;
        float fSecond;
        float fMin;
        float fMax;
    };
    static const FloatPair axFloatPairs[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},         {1.0f, 1.0f, 1.0f, 1.0f},
        {-1.0f, -1.0f, -1.0f, -1.0f},     {0.0f, 1.0f, 0.0f, 1.0f},
        {1.0f, 0.0f, 0.0f, 1.0f},         {0.0f, 0.001f, 0.0f, 0.001f},
        {0.001f, 0.0f, 0.0f, 0.001f},     {1.0f, 0.001f, 0.001f, 1.0f},
        {0.001f, 1.0f, 0.001f, 1.0f},     {999.8f, 999.9f, 999.8f, 999.9f},
        {0.0f, -1.0f, -1.0f, 0.0f},       {-1.0f, 0.0f, -1.0f, 0.0f},
        {0.0f, -0.001f, -0.001f, 0.0f},   {-0.001f, 0.0f, -0.001f, 0.0f},
        {-1.0f, -0.001f, -1.0f, -0.001f}, {-0.001f, -1.0f, -1.0f, -0.001f},
        {-999.8f, -999.9f, -999.9f, -999.8f},
    };
    struct IntPair
    {
        int iFirst;
        int iSecond;
        int iMin;
        int iMax;
    };
    static const IntPair axIntPairs[] = {
        {0, 1, 0, 1},     {1, 0, 0, 1},       {0, 0, 0, 0},   {1, 1, 1, 1},
        {1, 2, 1, 2},     {2, 1, 1, 2},       {998, 999, 998, 999},
        {0, -1, -1, 0},   {-1, 0, -1, 0},     {-2, -1, -2, -1},
        {-1, -2, -2, -1}, {-998, -999, -999, -998},
    };

    for (const FloatPair& xPair : axFloatPairs)
    {
        const float fFirst = xPair.fFirst;
        const float fSecond = xPair.fSecond;
        KELTO_CHECK_EQUAL(xPair.fMin, Kelto_Maths::Min(fFirst, fSecond));
    }
    for (const FloatPair& xPair : axFloatPairs)
    {
        const float fFirst = xPair.fFirst;
        const float fSecond = xPair.fSecond;
        KELTO_CHECK_EQUAL(xPair.fMax, Kelto_Maths::Max(fFirst, fSecond));
    }
    for (const IntPair& xPair : axIntPairs)
    {
        const int iFirst = xPair.iFirst;
        const int iSecond = xPair.iSecond;
        KELTO_CHECK_EQUAL(xPair.iMin, Kelto_Maths::Min(iFirst, iSecond));
    }
    for (const IntPair& xPair : axIntPairs)
    {
        const int iFirst = xPair.iFirst;
        const int iSecond = xPair.iSecond;
        KELTO_CHECK_EQUAL(xPair.iMax, Kelto_Maths::Max(iFirst, iSecond));
    }
}

inline void Kelto_UnitTest_Maths_Power::Run()
{
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Power(0.0f, 0.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Power(1.0f, 0.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Power(1.0f, 1.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Power(1.0f, 2.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Power(2.0f, 0.0f));
    KELTO_CHECK_EQUAL(2.0f, Kelto_Maths::Power(2.0f, 1.0f));
    KELTO_CHECK_EQUAL(4.0f, Kelto_Maths::Power(2.0f, 2.0f));
    KELTO_CHECK_EQUAL(8.0f, Kelto_Maths::Power(2.0f, 3.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::Power(3.0f, 0.0f));
    KELTO_CHECK_EQUAL(3.0f, Kelto_Maths::Power(3.0f, 1.0f));
    KELTO_CHECK_CLOSE(9.0f, Kelto_Maths::Power(3.0f, 2.0f), 2e-5f);
    KELTO_CHECK_CLOSE(27.0f, Kelto_Maths::Power(3.0f, 3.0f), 2e-5f);
    KELTO_CHECK_CLOSE(2.0f, Kelto_Maths::Power(4.0f, 0.5f), 1e-6f);
    KELTO_CHECK_CLOSE(2.0f, Kelto_Maths::Power(8.0f, 0.33333334f), 1e-6f);
    KELTO_CHECK_CLOSE(2.0f, Kelto_Maths::Power(16.0f, 0.25f), 1e-6f);
    KELTO_CHECK_CLOSE(3.0f, Kelto_Maths::Power(9.0f, 0.5f), 1e-6f);
    KELTO_CHECK_CLOSE(3.0f, Kelto_Maths::Power(27.0f, 0.33333334f), 1e-6f);
    KELTO_CHECK_CLOSE(3.0f, Kelto_Maths::Power(81.0f, 0.25f), 1e-6f);
    KELTO_CHECK_CLOSE(1.626707f, Kelto_Maths::Power(1.5f, 1.2f), 1e-6f);
    KELTO_CHECK_CLOSE(1.764118f, Kelto_Maths::Power(1.5f, 1.4f), 1e-6f);
    KELTO_CHECK_CLOSE(1.913136f, Kelto_Maths::Power(1.5f, 1.6f), 1e-6f);
    KELTO_CHECK_CLOSE(2.074742f, Kelto_Maths::Power(1.5f, 1.8f), 1e-6f);
}

inline void Kelto_UnitTest_Maths_ClampToRange::Run()
{
    KELTO_CHECK_EQUAL(3, Kelto_Maths::ClampToRange<int>(1, 3, 5));
    KELTO_CHECK_EQUAL(20, Kelto_Maths::ClampToRange<int>(192, 12, 20));
    KELTO_CHECK_EQUAL(7, Kelto_Maths::ClampToRange<int>(7, 1, 10));
    KELTO_CHECK_EQUAL(12.0f, Kelto_Maths::ClampToRange<float>(2.0f, 12.0f, 15.0f));
    KELTO_CHECK_EQUAL(12.0f, Kelto_Maths::ClampToRange<float>(22.0f, 2.0f, 12.0f));
    KELTO_CHECK_EQUAL(12.0f, Kelto_Maths::ClampToRange<float>(12.0f, 2.0f, 15.0f));
}

inline void Kelto_UnitTest_Maths_SmoothStep::Run()
{
    KELTO_CHECK_EQUAL(0.0f, Kelto_Maths::SmoothStep<float>(1.0f, 2.0f, 3.0f));
    KELTO_CHECK_EQUAL(0.0f, Kelto_Maths::SmoothStep<float>(2.0f, 2.0f, 3.0f));
    KELTO_CHECK(Kelto_Maths::SmoothStep<float>(2.1f, 2.0f, 3.0f) > Kelto_Maths::SmoothStep<float>(2.0f, 2.0f, 3.0f));
    KELTO_CHECK(Kelto_Maths::SmoothStep<float>(2.2f, 2.0f, 3.0f) > Kelto_Maths::SmoothStep<float>(2.1f, 2.0f, 3.0f));
    KELTO_CHECK(Kelto_Maths::SmoothStep<float>(2.3f, 2.0f, 3.0f) > Kelto_Maths::SmoothStep<float>(2.2f, 2.0f, 3.0f));
    KELTO_CHECK(Kelto_Maths::SmoothStep<float>(2.4f, 2.0f, 3.0f) > Kelto_Maths::SmoothStep<float>(2.3f, 2.0f, 3.0f));
    KELTO_CHECK(Kelto_Maths::SmoothStep<float>(2.5f, 2.0f, 3.0f) > Kelto_Maths::SmoothStep<float>(2.4f, 2.0f, 3.0f));
    KELTO_CHECK(Kelto_Maths::SmoothStep<float>(2.6f, 2.0f, 3.0f) > Kelto_Maths::SmoothStep<float>(2.5f, 2.0f, 3.0f));
    KELTO_CHECK(Kelto_Maths::SmoothStep<float>(2.7f, 2.0f, 3.0f) > Kelto_Maths::SmoothStep<float>(2.6f, 2.0f, 3.0f));
    KELTO_CHECK(Kelto_Maths::SmoothStep<float>(2.8f, 2.0f, 3.0f) > Kelto_Maths::SmoothStep<float>(2.7f, 2.0f, 3.0f));
    KELTO_CHECK(Kelto_Maths::SmoothStep<float>(2.9f, 2.0f, 3.0f) > Kelto_Maths::SmoothStep<float>(2.8f, 2.0f, 3.0f));
    KELTO_CHECK(Kelto_Maths::SmoothStep<float>(3.0f, 2.0f, 3.0f) > Kelto_Maths::SmoothStep<float>(2.9f, 2.0f, 3.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::SmoothStep<float>(3.0f, 2.0f, 3.0f));
    KELTO_CHECK_EQUAL(1.0f, Kelto_Maths::SmoothStep<float>(4.0f, 2.0f, 3.0f));
}

// The sorted variable is the expected side of each check.
inline void Kelto_UnitTest_Maths_Sort::Run()
{
    int iA = 10;
    int iB = -3;
    Kelto_Maths::Sort(iA, iB);
    KELTO_CHECK_EQUAL(iA, -3);
    KELTO_CHECK_EQUAL(iB, 10);

    iA = 5;
    iB = 5;
    Kelto_Maths::Sort(iA, iB);
    KELTO_CHECK_EQUAL(iA, 5);
    KELTO_CHECK_EQUAL(iB, 5);

    float fA = 0.0f;
    float fB = 1.0f;
    Kelto_Maths::Sort(fA, fB);
    KELTO_CHECK_CLOSE(fA, 0.0f, 1e-6f);
    KELTO_CHECK_CLOSE(fB, 1.0f, 1e-6f);

    fA = 100.0f;
    fB = 50.0f;
    Kelto_Maths::Sort(fA, fB);
    KELTO_CHECK_CLOSE(fA, 50.0f, 1e-6f);
    KELTO_CHECK_CLOSE(fB, 100.0f, 1e-6f);
}

inline void Kelto_UnitTest_Maths_FtoD::Run()
{
    char szTestBfr[32];
    Kelto_PrintfToBfr(szTestBfr, "%6.4f", 32, true, Kelto_Maths::FtoD(1.1875f));
    KELTO_CHECK(!strcmp(szTestBfr, "1.1875"));
    Kelto_PrintfToBfr(szTestBfr, "%3.1f", 32, true, Kelto_Maths::FtoD(0.0f));
    KELTO_CHECK(!strcmp(szTestBfr, "0.0"));
    Kelto_PrintfToBfr(szTestBfr, "%9.6f", 32, true, Kelto_Maths::FtoD(-8.046875f));
    KELTO_CHECK(!strcmp(szTestBfr, "-8.046875"));
}

inline void Kelto_UnitTest_Maths_Floor::Run()
{
    KELTO_CHECK(0.0f == Kelto_Maths::Floor( 0.0f ));
    KELTO_CHECK(0.0f == Kelto_Maths::Floor( 0.1f ));
    KELTO_CHECK(1.0f == Kelto_Maths::Floor( 1.0f ));
    KELTO_CHECK(2.0f == Kelto_Maths::Floor( 2.1f ));
    KELTO_CHECK(3.0f == Kelto_Maths::Floor( 3.9f ));
    KELTO_CHECK(-1.0f == Kelto_Maths::Floor( -0.1f ));
    KELTO_CHECK(-1.0f == Kelto_Maths::Floor( -1.0f ));
    KELTO_CHECK(-2.0f == Kelto_Maths::Floor( -1.8f ));
}

inline void Kelto_UnitTest_Maths_Ceil::Run()
{
    KELTO_CHECK(0.0f == Kelto_Maths::Ceil( 0.0f ));
    KELTO_CHECK(1.0f == Kelto_Maths::Ceil( 0.1f ));
    KELTO_CHECK(1.0f == Kelto_Maths::Ceil( 1.0f ));
    KELTO_CHECK(2.0f == Kelto_Maths::Ceil( 1.1f ));
    KELTO_CHECK(3.0f == Kelto_Maths::Ceil( 2.9f ));
    KELTO_CHECK(0.0f == Kelto_Maths::Ceil( -0.1f ));
    KELTO_CHECK(-1.0f == Kelto_Maths::Ceil( -1.0f ));
    KELTO_CHECK(-2.0f == Kelto_Maths::Ceil( -2.8f ));
}

inline void Kelto_UnitTest_Maths_Round::Run()
{
    KELTO_CHECK(0.0f == Kelto_Maths::Round( 0.0f ));
    KELTO_CHECK(1.0f == Kelto_Maths::Round( 0.5f ));
    KELTO_CHECK(1.0f == Kelto_Maths::Round( 1.1f ));
    KELTO_CHECK(1.0f == Kelto_Maths::Round( 1.0f ));
    KELTO_CHECK(2.0f == Kelto_Maths::Round( 2.1f ));
    KELTO_CHECK(3.0f == Kelto_Maths::Round( 2.5f ));
    KELTO_CHECK(3.0f == Kelto_Maths::Round( 2.9f ));
    KELTO_CHECK(0.0f == Kelto_Maths::Round( -0.1f ));
    KELTO_CHECK(0.0f == Kelto_Maths::Round( -0.5f ));
    KELTO_CHECK(-1.0f == Kelto_Maths::Round( -0.51f ));
    KELTO_CHECK(-2.0f == Kelto_Maths::Round( -2.49f ));
}

inline void Kelto_UnitTest_Maths_FloatMod::Run()
{
    KELTO_CHECK_CLOSE(0.3f, Kelto_Maths::FloatMod(4.3f, 1.0f), 1e-6f);
    KELTO_CHECK_CLOSE(0.1f, Kelto_Maths::FloatMod(5.5f, 0.2f), 1e-6f);
}

inline void Kelto_UnitTest_Maths_Lerp::Run()
{
    KELTO_CHECK_CLOSE(1.0f, Kelto_Maths::Lerp(0.0f, 2.0f, 0.5f), 1e-6f);
    KELTO_CHECK_CLOSE(0.8f, Kelto_Maths::Lerp(0.0f, 1.0f, 0.8f), 1e-6f);
}

inline void Kelto_UnitTest_Maths_NaN::Run()
{
    KELTO_CHECK(Kelto_Maths::IsNaN( std::numeric_limits<float>::quiet_NaN() ));
    KELTO_CHECK(!Kelto_Maths::IsNaN( std::numeric_limits<float>::infinity() ));
    KELTO_CHECK(!Kelto_Maths::IsNaN( 0.0f ));
}

inline void Kelto_UnitTest_Maths_IsPowerOf2::Run()
{
    KELTO_CHECK(Kelto_Maths::IsPowerOf2(1u << 0));
    KELTO_CHECK(Kelto_Maths::IsPowerOf2(1u << 31));
    KELTO_CHECK(!Kelto_Maths::IsPowerOf2(7));
    KELTO_CHECK(!Kelto_Maths::IsPowerOf2(38127613));
}

inline void Kelto_UnitTest_Maths_IntegerPower::Run()
{
    KELTO_CHECK(Kelto_Maths::Power( 1u , 0u ) == 1u);
    KELTO_CHECK(Kelto_Maths::Power( 1u , 1u ) == 1u);
    KELTO_CHECK(Kelto_Maths::Power( 1u , 10u ) == 1u);
    KELTO_CHECK(Kelto_Maths::Power( 2u , 0u ) == 1u);
    KELTO_CHECK(Kelto_Maths::Power( 2u , 1u ) == 2u);
    KELTO_CHECK(Kelto_Maths::Power( 2u , 2u ) == 4u);
    KELTO_CHECK(Kelto_Maths::Power( 2u , 8u ) == 256u);
    KELTO_CHECK(Kelto_Maths::Power( 2u , 31u ) == 2147483648u);
    KELTO_CHECK(Kelto_Maths::Power( 7u , 10u ) == 282475249u);
    KELTO_CHECK(Kelto_Maths::Power( 5u , 9u ) == 1953125u);
    KELTO_CHECK(Kelto_Maths::Power( 46u, 2u ) == 2116u);
}

inline void Kelto_UnitTest_Maths_FloorLog2::Run()
{
    KELTO_CHECK_EQUAL(5, Kelto_Maths::GetFloorLog2(50));
    KELTO_CHECK_EQUAL(10, Kelto_Maths::GetFloorLog2(1024));
}

inline void Kelto_UnitTest_Maths_CeilLog2::Run()
{
    KELTO_CHECK_EQUAL(6, Kelto_Maths::GetCeilLog2(50));
}

inline void Kelto_UnitTest_Maths_FloorPow2::Run()
{
    KELTO_CHECK_EQUAL(8, Kelto_Maths::GetFloorPow2(10));
    KELTO_CHECK_EQUAL(1024, Kelto_Maths::GetFloorPow2(2000));
}

inline void Kelto_UnitTest_Maths_CeilPow2::Run()
{
    KELTO_CHECK_EQUAL(16, Kelto_Maths::GetCeilPow2(10));
    KELTO_CHECK_EQUAL(256, Kelto_Maths::GetCeilPow2(129));
}

// ---- Random numbers and angle ranges ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Random_Floats, "Kelto_Random: Floats");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AngleToRange_RadiansToZeroCentredRange,
                       "AngleToRange: RadiansToZeroCentredRange");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AngleToRange_RadiansToZeroMinimumRange,
                       "AngleToRange: RadiansToZeroMinimumRange");

// Checks nothing: it always passes.
inline void Kelto_UnitTest_Random_Floats::Run() {}

// Every sum below is taken in float, left to right, from the same locals.
inline void Kelto_UnitTest_AngleToRange_RadiansToZeroCentredRange::Run()
{
    const float fTolerance = 0.001f;
    const float fSmall = 0.1f;
    const float fPi = Kelto_Maths::Pi;
    const float fPiMinusSmall = fPi - fSmall;
    const float fPiPlusSmall = fPi + fSmall;

    KELTO_CHECK_CLOSE(-fSmall, Kelto_Maths::RadiansToZeroCentredRange(-fSmall), fTolerance);
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::RadiansToZeroCentredRange(0.0f), fTolerance);
    KELTO_CHECK_CLOSE(fSmall, Kelto_Maths::RadiansToZeroCentredRange(fSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPiMinusSmall, Kelto_Maths::RadiansToZeroCentredRange(fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(-fPi, Kelto_Maths::RadiansToZeroCentredRange(fPi), fTolerance);
    KELTO_CHECK_CLOSE(-fPiMinusSmall, Kelto_Maths::RadiansToZeroCentredRange(fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(-fSmall, Kelto_Maths::RadiansToZeroCentredRange(fPi + fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::RadiansToZeroCentredRange(fPi + fPi), fTolerance);
    KELTO_CHECK_CLOSE(fSmall, Kelto_Maths::RadiansToZeroCentredRange(fPi + fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPiMinusSmall, Kelto_Maths::RadiansToZeroCentredRange(fPi + fPi + fPiMinusSmall), fTolerance);

    // Three half turns land just below pi or at -pi, as the float sum rounds.
    const float fPiTest = Kelto_Maths::RadiansToZeroCentredRange(fPi + fPi + fPi);
    KELTO_CHECK(fPiTest >= -fPi && fPiTest < fPi);
    if (fPiTest < 0.0f)
        KELTO_CHECK_CLOSE(-fPi, fPiTest, fTolerance);
    else
        KELTO_CHECK_CLOSE(fPi, fPiTest, fTolerance);

    KELTO_CHECK_CLOSE(-fPiMinusSmall, Kelto_Maths::RadiansToZeroCentredRange(fPi + fPi + fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(-fSmall, Kelto_Maths::RadiansToZeroCentredRange(fPi + fPi + fPi + fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::RadiansToZeroCentredRange(fPi + fPi + fPi + fPi), fTolerance);
    KELTO_CHECK_CLOSE(fSmall, Kelto_Maths::RadiansToZeroCentredRange(fPi + fPi + fPi + fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(-fPiMinusSmall, Kelto_Maths::RadiansToZeroCentredRange(-fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(-fPi, Kelto_Maths::RadiansToZeroCentredRange(-fPi), fTolerance);
    KELTO_CHECK_CLOSE(fPiMinusSmall, Kelto_Maths::RadiansToZeroCentredRange(-fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fSmall, Kelto_Maths::RadiansToZeroCentredRange(-fPi - fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::RadiansToZeroCentredRange(-fPi - fPi), fTolerance);
    KELTO_CHECK_CLOSE(-fSmall, Kelto_Maths::RadiansToZeroCentredRange(-fPi - fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(-fPiMinusSmall, Kelto_Maths::RadiansToZeroCentredRange(-fPi - fPi - fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(-fPi, Kelto_Maths::RadiansToZeroCentredRange(-fPi - fPi - fPi), fTolerance);
    KELTO_CHECK_CLOSE(fPiMinusSmall, Kelto_Maths::RadiansToZeroCentredRange(-fPi - fPi - fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fSmall, Kelto_Maths::RadiansToZeroCentredRange(-fPi - fPi - fPi - fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::RadiansToZeroCentredRange(-fPi - fPi - fPi - fPi), fTolerance);
    KELTO_CHECK_CLOSE(-fSmall, Kelto_Maths::RadiansToZeroCentredRange(-fPi - fPi - fPi - fPiPlusSmall), fTolerance);
}

inline void Kelto_UnitTest_AngleToRange_RadiansToZeroMinimumRange::Run()
{
    const float fTolerance = 0.001f;
    const float fSmall = 0.1f;
    const float fPi = Kelto_Maths::Pi;
    const float fPiMinusSmall = fPi - fSmall;
    const float fPiPlusSmall = fPi + fSmall;
    const float fTwoPiMinusSmall = fPi + fPiMinusSmall;

    KELTO_CHECK_CLOSE(fTwoPiMinusSmall, Kelto_Maths::RadiansToZeroMinimumRange(-fSmall), fTolerance);
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::RadiansToZeroMinimumRange(0.0f), fTolerance);
    KELTO_CHECK_CLOSE(fSmall, Kelto_Maths::RadiansToZeroMinimumRange(fSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPiMinusSmall, Kelto_Maths::RadiansToZeroMinimumRange(fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPi, Kelto_Maths::RadiansToZeroMinimumRange(fPi), fTolerance);
    KELTO_CHECK_CLOSE(fPiPlusSmall, Kelto_Maths::RadiansToZeroMinimumRange(fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPi + fPiMinusSmall, Kelto_Maths::RadiansToZeroMinimumRange(fPi + fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::RadiansToZeroMinimumRange(fPi + fPi), fTolerance);
    KELTO_CHECK_CLOSE(fSmall, Kelto_Maths::RadiansToZeroMinimumRange(fPi + fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPiMinusSmall, Kelto_Maths::RadiansToZeroMinimumRange(fPi + fPi + fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPi, Kelto_Maths::RadiansToZeroMinimumRange(fPi + fPi + fPi), fTolerance);
    KELTO_CHECK_CLOSE(fPiPlusSmall, Kelto_Maths::RadiansToZeroMinimumRange(fPi + fPi + fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPi + fPiMinusSmall, Kelto_Maths::RadiansToZeroMinimumRange(fPi + fPi + fPi + fPiMinusSmall),
                      fTolerance);
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::RadiansToZeroMinimumRange(fPi + fPi + fPi + fPi), fTolerance);
    KELTO_CHECK_CLOSE(fSmall, Kelto_Maths::RadiansToZeroMinimumRange(fPi + fPi + fPi + fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPiPlusSmall, Kelto_Maths::RadiansToZeroMinimumRange(-fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPi, Kelto_Maths::RadiansToZeroMinimumRange(-fPi), fTolerance);
    KELTO_CHECK_CLOSE(fPiMinusSmall, Kelto_Maths::RadiansToZeroMinimumRange(-fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fSmall, Kelto_Maths::RadiansToZeroMinimumRange(-fPi - fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::RadiansToZeroMinimumRange(-fPi - fPi), fTolerance);
    KELTO_CHECK_CLOSE(fPi + fPiMinusSmall, Kelto_Maths::RadiansToZeroMinimumRange(-fPi - fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPiPlusSmall, Kelto_Maths::RadiansToZeroMinimumRange(-fPi - fPi - fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fPi, Kelto_Maths::RadiansToZeroMinimumRange(-fPi - fPi - fPi), fTolerance);
    KELTO_CHECK_CLOSE(fPiMinusSmall, Kelto_Maths::RadiansToZeroMinimumRange(-fPi - fPi - fPiPlusSmall), fTolerance);
    KELTO_CHECK_CLOSE(fSmall, Kelto_Maths::RadiansToZeroMinimumRange(-fPi - fPi - fPi - fPiMinusSmall), fTolerance);
    KELTO_CHECK_CLOSE(0.0f, Kelto_Maths::RadiansToZeroMinimumRange(-fPi - fPi - fPi - fPi), fTolerance);
    KELTO_CHECK_CLOSE(fPi + fPiMinusSmall, Kelto_Maths::RadiansToZeroMinimumRange(-fPi - fPi - fPi - fPiPlusSmall),
                      fTolerance);
}

// ---- Fixtures of the vector groups ----

// The two-component vectors come just before the tests of Kelto_Vector_2, the
// three-component ones just before those of Kelto_Vector_3. Each is a
// constant, so it holds its value before any test of the program runs.
[[maybe_unused]] static constexpr Kelto_Vector_2 xVec12(1.0f, 2.0f);
[[maybe_unused]] static constexpr Kelto_Vector_2 xVec34(3.0f, 4.0f);
[[maybe_unused]] static constexpr Kelto_Vector_2 xVec56(5.0f, 6.0f);

[[maybe_unused]] static constexpr Kelto_Vector_3 xVec123(1.0f, 2.0f, 3.0f);
[[maybe_unused]] static constexpr Kelto_Vector_3 xVec456(4.0f, 5.0f, 6.0f);
[[maybe_unused]] static constexpr Kelto_Vector_3 xVec789(7.0f, 8.0f, 9.0f);
[[maybe_unused]] static constexpr Kelto_Vector_3 xVec246(2.0f, 4.0f, 6.0f);
[[maybe_unused]] static constexpr Kelto_Vector_3 xVec100(1.0f, 0.0f, 0.0f);
[[maybe_unused]] static constexpr Kelto_Vector_3 xVec010(0.0f, 1.0f, 0.0f);
[[maybe_unused]] static constexpr Kelto_Vector_3 xVec001(0.0f, 0.0f, 1.0f);
[[maybe_unused]] static constexpr Kelto_Vector_3 xVec00Minus1(0.0f, 0.0f, -1.0f);
[[maybe_unused]] static constexpr Kelto_Vector_3 xVec111(1.0f, 1.0f, 1.0f);
[[maybe_unused]] static constexpr Kelto_Vector_3 xVecMinus111(-1.0f, -1.0f, -1.0f);
[[maybe_unused]] static constexpr Kelto_Vector_3 xVecMinus123(-1.0f, -2.0f, -3.0f);

// ---- Complex numbers ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Complex_Constructors, "Kelto_Complex: Constructors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Complex_Add, "Kelto_Complex: Add");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Complex_AddEquals, "Kelto_Complex: AddEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Complex_Subtract, "Kelto_Complex: Subtract");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Complex_SubtractEquals, "Kelto_Complex: SubtractEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Complex_Multiply, "Kelto_Complex: Multiply");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Complex_MultiplyEquals, "Kelto_Complex: MultiplyEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Complex_Conjugate, "Kelto_Complex: Conjugate");

inline void Kelto_UnitTest_Complex_Constructors::Run()
{
    Kelto_Complex xC1;
    xC1.SetR(3.2f);
    xC1.SetI(4.1f);
    KELTO_CHECK(xC1.GetR() == 3.2f && xC1.GetI() == 4.1f);

    Kelto_Complex xC2(2.0f, 5.0f);
    KELTO_CHECK(xC2.GetR() == 2.0f && xC2.GetI() == 5.0f);

    Kelto_Complex xC3(xC2);
    KELTO_CHECK(xC3.GetR() == 2.0f && xC3.GetI() == 5.0f);

    Kelto_Complex xC4 = xC2;
    KELTO_CHECK(xC4.GetR() == 2.0f && xC4.GetI() == 5.0f);
}

inline void Kelto_UnitTest_Complex_Add::Run()
{
    Kelto_Complex xC1(1.0f, 3.0f);
    Kelto_Complex xC2(2.0f, 4.0f);
    Kelto_Complex xC3;
    xC3 = xC1 + xC2;
    KELTO_CHECK(xC3.GetR() == 3.0f && xC3.GetI() == 7.0f);
}

inline void Kelto_UnitTest_Complex_AddEquals::Run()
{
    Kelto_Complex xC1(1.0f, 3.0f);
    Kelto_Complex xC2(2.0f, 4.0f);
    xC2 += xC1;
    KELTO_CHECK(xC2.GetR() == 3.0f && xC2.GetI() == 7.0f);
}

inline void Kelto_UnitTest_Complex_Subtract::Run()
{
    Kelto_Complex xC1(1.0f, 3.0f);
    Kelto_Complex xC2(2.0f, 4.0f);
    Kelto_Complex xC3;
    xC3 = xC1 - xC2;
    KELTO_CHECK(xC3.GetR() == -1.0f && xC3.GetI() == -1.0f);
}

inline void Kelto_UnitTest_Complex_SubtractEquals::Run()
{
    Kelto_Complex xC1(1.0f, 3.0f);
    Kelto_Complex xC2(2.0f, 4.0f);
    xC2 -= xC1;
    KELTO_CHECK(xC2.GetR() == 1.0f && xC2.GetI() == 1.0f);
}

inline void Kelto_UnitTest_Complex_Multiply::Run()
{
    Kelto_Complex xC1(1.0f, 3.0f);
    Kelto_Complex xC2(2.0f, 4.0f);
    Kelto_Complex xC3;
    xC3 = xC1 * xC2;
    KELTO_CHECK(xC3.GetR() == -10.0f && xC3.GetI() == 10.0f);
}

inline void Kelto_UnitTest_Complex_MultiplyEquals::Run()
{
    Kelto_Complex xC1(1.0f, 3.0f);
    Kelto_Complex xC2(2.0f, 4.0f);
    xC2 *= xC1;
    KELTO_CHECK(xC2.GetR() == -10.0f && xC2.GetI() == 10.0f);
}

inline void Kelto_UnitTest_Complex_Conjugate::Run()
{
    Kelto_Complex xC1(1.0f, 3.0f);
    xC1.Conjugate();
    KELTO_CHECK(xC1.GetR() == 1.0f && xC1.GetI() == -3.0f);

    Kelto_Complex xC2(-5.3f, -4.2f);
    Kelto_Complex xC3 = xC2.GetConjugate();
    KELTO_CHECK(xC2.GetR() == -5.3f && xC2.GetI() == -4.2f);
    KELTO_CHECK(xC3.GetR() == -5.3f && xC3.GetI() == 4.2f);
}
