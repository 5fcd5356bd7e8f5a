// The aligned 4-vector suite's fixtures and checks: the aligned 4-vector and
// the aligned 4x4 matrix. Included at namespace scope after kelto_unittest.h
// and the maths headers, by the program and by GoogleTests that run the same
// checks against a broken variant. The tests are declared in the order in
// which kelto_unittest_maths_vector4.cpp registers them.

// ---- Fixtures ----

// Each is a constant, so it holds its value before any test of the program runs.
[[maybe_unused]] static const float KELTO_DEG_TO_RAD = Kelto_Maths::Pi / 180.0f;

[[maybe_unused]] static const Kelto_AVector4 xVec1234(1.0f, 2.0f, 3.0f, 4.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec4567(4.0f, 5.0f, 6.0f, 7.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec78910(7.0f, 8.0f, 9.0f, 10.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec2468(2.0f, 4.0f, 6.0f, 8.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec1000(1.0f, 0.0f, 0.0f, 0.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec0100(0.0f, 1.0f, 0.0f, 0.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec0010(0.0f, 0.0f, 1.0f, 0.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec0001(0.0f, 0.0f, 0.0f, 1.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec2000(2.0f, 0.0f, 0.0f, 0.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec0200(0.0f, 2.0f, 0.0f, 0.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec0020(0.0f, 0.0f, 2.0f, 0.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec0002(0.0f, 0.0f, 0.0f, 2.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec1111(1.0f, 1.0f, 1.0f, 1.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec2222(2.0f, 2.0f, 2.0f, 2.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec3333(3.0f, 3.0f, 3.0f, 3.0f);
[[maybe_unused]] static const Kelto_AVector4 xVec4444(4.0f, 4.0f, 4.0f, 4.0f);
[[maybe_unused]] static const Kelto_AVector4 xVecMinus1111(-1.0f, -1.0f, -1.0f, -1.0f);
[[maybe_unused]] static const Kelto_AVector4 xVecMinus1234(-1.0f, -2.0f, -3.0f, -4.0f);

// Degrees to radians in single precision.
[[maybe_unused]] static inline float Kelto_UnitTestDegToRad(float fDegrees) { return fDegrees * KELTO_DEG_TO_RAD; }

// ---- Aligned 4-vector: load and store, arithmetic ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_LoadAndStore, "Kelto_AVector4: LoadAndStore");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_PlusEquals, "Kelto_AVector4: PlusEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_MinusEquals, "Kelto_AVector4: MinusEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_TimesEquals, "Kelto_AVector4: TimesEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_DivideEquals, "Kelto_AVector4: DivideEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_UnaryMinus, "Kelto_AVector4: UnaryMinus");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Addition, "Kelto_AVector4: Addition");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Subtraction, "Kelto_AVector4: Subtraction");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_ScalarMultiplication, "Kelto_AVector4: ScalarMultiplication");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_ScalarDivision, "Kelto_AVector4: ScalarDivision");

inline void Kelto_UnitTest_AVector4_LoadAndStore::Run()
{
    // Seven floats exactly: the unaligned accesses at element 3 end at the buffer's end.
    static const float s_afValues[7] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    float* pfFloats = static_cast<float*>(Kelto_Mem_Allocate(sizeof(s_afValues), 16, __FILE__, __LINE__, 0));
    memcpy(pfFloats, s_afValues, sizeof(s_afValues));
    Kelto_AVector4 xVectorFromFloats;

    xVectorFromFloats.ZeroW0();
    xVectorFromFloats.LoadAligned(pfFloats);
    KELTO_CHECK(xVec1234 == xVectorFromFloats);

    xVectorFromFloats.ZeroW0();
    xVectorFromFloats.LoadUnaligned(&pfFloats[3]);
    KELTO_CHECK(xVec4567 == xVectorFromFloats);

    memset(pfFloats, 0, sizeof(s_afValues));
    xVec4567.StoreAligned(pfFloats);
    xVec1234.StoreUnaligned(&pfFloats[3]);
    KELTO_CHECK(pfFloats[0] == 4.0f);
    KELTO_CHECK(pfFloats[1] == 5.0f);
    KELTO_CHECK(pfFloats[2] == 6.0f);
    KELTO_CHECK(pfFloats[3] == 1.0f);
    KELTO_CHECK(pfFloats[4] == 2.0f);
    KELTO_CHECK(pfFloats[5] == 3.0f);
    KELTO_CHECK(pfFloats[6] == 4.0f);
    Kelto_Mem_Deallocate(pfFloats, __FILE__, __LINE__);

    Kelto_Half axHalves[8];
    xVec4567.StoreHalves(&axHalves[0]);
    xVec1234.StoreHalves(&axHalves[4]);
    KELTO_CHECK(axHalves[0] == 4.0f);
    KELTO_CHECK(axHalves[1] == 5.0f);
    KELTO_CHECK(axHalves[2] == 6.0f);
    KELTO_CHECK(axHalves[3] == 7.0f);
    KELTO_CHECK(axHalves[4] == 1.0f);
    KELTO_CHECK(axHalves[5] == 2.0f);
    KELTO_CHECK(axHalves[6] == 3.0f);
    KELTO_CHECK(axHalves[7] == 4.0f);
}

inline void Kelto_UnitTest_AVector4_PlusEquals::Run()
{
    Kelto_AVector4 xVector;
    xVector.ZeroW0();
    xVector += xVec1000;
    KELTO_CHECK(xVector == xVec1000);
    xVector += xVec0100;
    xVector += xVec0010;
    xVector += xVec0001;
    KELTO_CHECK(xVector == xVec1111);
    xVector = xVec1234;
    xVector += xVecMinus1234;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W0);
}

inline void Kelto_UnitTest_AVector4_MinusEquals::Run()
{
    Kelto_AVector4 xVector;
    xVector.ZeroW0();
    xVector -= xVec1000;
    xVector -= xVec0100;
    xVector -= xVec0010;
    xVector -= xVec0001;
    KELTO_CHECK(xVector == xVecMinus1111);
    xVector = xVec1234;
    xVector -= xVec1234;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W0);
}

inline void Kelto_UnitTest_AVector4_TimesEquals::Run()
{
    Kelto_AVector4 xVector(xVec1234);
    xVector *= 2.0f;
    KELTO_CHECK(xVector == xVec2468);
    xVector = xVec1234;
    xVector *= -1.0f;
    KELTO_CHECK(xVector == xVecMinus1234);
    xVector = xVec1234;
    xVector *= 0.0f;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W0);
}

inline void Kelto_UnitTest_AVector4_DivideEquals::Run()
{
    Kelto_AVector4 xVector(xVec2468);
    xVector /= 2.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec1234, 1.0e-3f));
    xVector = xVec1234;
    xVector /= -1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals( xVecMinus1234, 1.0e-3f ));
    xVector = xVec1234;
    xVector /= 1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals( xVec1234, 1.0e-3f ));
}

inline void Kelto_UnitTest_AVector4_UnaryMinus::Run() { KELTO_CHECK(-xVec1234 == xVecMinus1234); }

inline void Kelto_UnitTest_AVector4_Addition::Run()
{
    Kelto_AVector4 xVector;
    xVector = xVec1234 + xVec1234;
    KELTO_CHECK(xVector == xVec2468);
    xVector = xVec1234 + xVecMinus1234;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W0);
    xVector = xVec1234 + Kelto_Maths::ZeroAVector4W0;
    KELTO_CHECK(xVector == xVec1234);
    xVector = xVec1000 + xVec0100 + xVec0010 + xVec0001;
    KELTO_CHECK(xVector == xVec1111);
}

inline void Kelto_UnitTest_AVector4_Subtraction::Run()
{
    Kelto_AVector4 xVector;
    xVector = Kelto_Maths::ZeroAVector4W0 - xVec1000 - xVec0100 - xVec0010 - xVec0001;
    KELTO_CHECK(xVector == xVecMinus1111);
    xVector = xVec1234 - xVec1234;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W0);
    xVector = xVec1234 - xVecMinus1234;
    KELTO_CHECK(xVector == xVec2468);
}

inline void Kelto_UnitTest_AVector4_ScalarMultiplication::Run()
{
    Kelto_AVector4 xVector;
    xVector = xVec1234 * 2.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec2468, 1.0e-3f));
    xVector = xVec1234 * -1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVecMinus1234, 1.0e-3f));
    xVector = xVec1234 * 0.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(Kelto_Maths::ZeroAVector4W0));
    xVector = 2.0f * xVec1234;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec2468));
    xVector = -1.0f * xVec1234;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVecMinus1234));
    xVector = 0.0f * xVec1234;
    KELTO_CHECK(xVector.ApproximatelyEquals(Kelto_Maths::ZeroAVector4W0));
}

inline void Kelto_UnitTest_AVector4_ScalarDivision::Run()
{
    Kelto_AVector4 xVector;
    xVector = xVec2468 / 2.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec1234));
    xVector = xVec1234 / -1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVecMinus1234));
    xVector = xVec1234 / 1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec1234));
}

// ---- Aligned 4-vector: products and normalisation ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_ScalarProduct, "Kelto_AVector4: ScalarProduct");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_CrossProduct, "Kelto_AVector4: CrossProduct");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_ApproximateEquality, "Kelto_AVector4: ApproximateEquality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Inequality, "Kelto_AVector4: Inequality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_ComponentwiseProduct, "Kelto_AVector4: ComponentwiseProduct");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Normalise, "Kelto_AVector4: Normalise");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_NormaliseReturningMagnitude,
                       "Kelto_AVector4: NormaliseReturningMagnitude");

inline void Kelto_UnitTest_AVector4_ScalarProduct::Run()
{
    Kelto_AVector4 xVector(xVec4567);
    xVector.Normalise();
    KELTO_CHECK_CLOSE(0.0f, xVec0001.Dot3(xVec1000), 0.0f);
    KELTO_CHECK_CLOSE(0.0f, xVec0010.Dot3(xVec1000), 0.0f);
    KELTO_CHECK_CLOSE(0.0f, xVec0100.Dot3(xVec1000), 0.0f);
    KELTO_CHECK_CLOSE(0.0f, xVec1000.Dot3(xVec0100), 0.0f);
    KELTO_CHECK_CLOSE(1.0f, xVec1000.Dot3(xVec1000), 0.0f);
    KELTO_CHECK_CLOSE(0.611f, xVector.Dot3(xVector), 1.0e-3f);
    KELTO_CHECK_CLOSE(6.0f, xVec1234.Dot3(xVec1111), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec1234.Dot3(xVec1000), 1.0e-3f);
    KELTO_CHECK_CLOSE(2.0f, xVec1234.Dot3(xVec0100), 1.0e-3f);
    KELTO_CHECK_CLOSE(3.0f, xVec1234.Dot3(xVec0010), 1.0e-3f);
    KELTO_CHECK_CLOSE(0.0f, xVec1234.Dot3(xVec0001), 1.0e-3f);
    KELTO_CHECK_CLOSE(0.0f, xVec0001.Dot4(xVec1000), 0.0f);
    KELTO_CHECK_CLOSE(0.0f, xVec0010.Dot4(xVec1000), 0.0f);
    KELTO_CHECK_CLOSE(0.0f, xVec0100.Dot4(xVec1000), 0.0f);
    KELTO_CHECK_CLOSE(0.0f, xVec1000.Dot4(xVec0100), 0.0f);
    KELTO_CHECK_CLOSE(1.0f, xVec1000.Dot4(xVec1000), 0.0f);
    KELTO_CHECK_CLOSE(1.0f, xVector.Dot4(xVector), 1.0e-3f);
    KELTO_CHECK_CLOSE(10.0f, xVec1234.Dot4(xVec1111), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec1234.Dot4(xVec1000), 1.0e-3f);
    KELTO_CHECK_CLOSE(2.0f, xVec1234.Dot4(xVec0100), 1.0e-3f);
    KELTO_CHECK_CLOSE(3.0f, xVec1234.Dot4(xVec0010), 1.0e-3f);
    KELTO_CHECK_CLOSE(4.0f, xVec1234.Dot4(xVec0001), 1.0e-3f);
}

inline void Kelto_UnitTest_AVector4_CrossProduct::Run()
{
    KELTO_CHECK(xVec1000.ApproximatelyEquals(xVec0100 ^ xVec0010));
    KELTO_CHECK(xVec0100.ApproximatelyEquals(xVec0010 ^ xVec1000));
    KELTO_CHECK(xVec0010.ApproximatelyEquals(xVec1000 ^ xVec0100));
    KELTO_CHECK((xVec1234 ^ xVec4567) == -(xVec4567 ^ xVec1234));
}

inline void Kelto_UnitTest_AVector4_ApproximateEquality::Run()
{
    const Kelto_AVector4 xVec1(0.1f, 0.2f, 0.3f, 0.4f);
    const Kelto_AVector4 xVec2(0.1001f, 0.2001f, 0.30001f, 0.40001f);
    const Kelto_AVector4 xVec3(1.001f, 0.2001f, 0.30001f, 0.40001f);
    KELTO_CHECK(xVec1.ApproximatelyEquals(xVec2));
    KELTO_CHECK(!xVec1.ApproximatelyEquals(xVec3));
}

inline void Kelto_UnitTest_AVector4_Inequality::Run()
{
    KELTO_CHECK(!(xVec1000 != xVec1000));
    KELTO_CHECK(!(xVec0100 != xVec0100));
    KELTO_CHECK(!(xVec0010 != xVec0010));
    KELTO_CHECK(!(xVec0001 != xVec0001));
    KELTO_CHECK(xVec0010 != xVec1234);
    KELTO_CHECK(!(xVecMinus1234 != xVecMinus1234));
    KELTO_CHECK(xVec1234 != xVecMinus1234);
}

inline void Kelto_UnitTest_AVector4_ComponentwiseProduct::Run()
{
    KELTO_CHECK((xVec1000.ComponentwiseProduct( xVec1000 )) == xVec1000);
    KELTO_CHECK((xVec0100.ComponentwiseProduct( xVec0100 )) == xVec0100);
    KELTO_CHECK((xVec0010.ComponentwiseProduct( xVec0010 )) == xVec0010);
    KELTO_CHECK((xVec0001.ComponentwiseProduct( xVec0001 )) == xVec0001);
    KELTO_CHECK((xVec1234.ComponentwiseProduct( xVec0001 )) == Kelto_AVector4(0.0f, 0.0f, 0.0f, 4.0f));
    KELTO_CHECK((xVec1234.ComponentwiseProduct( xVec0010 )) == Kelto_AVector4(0.0f, 0.0f, 3.0f, 0.0f));
    KELTO_CHECK((xVec1234.ComponentwiseProduct( xVec0100 )) == Kelto_AVector4(0.0f, 2.0f, 0.0f, 0.0f));
    KELTO_CHECK((xVec1234.ComponentwiseProduct( xVec1000 )) == Kelto_AVector4(1.0f, 0.0f, 0.0f, 0.0f));
    KELTO_CHECK((xVec1234.ComponentwiseProduct( xVec1234 )) == Kelto_AVector4(1.0f, 4.0f, 9.0f, 16.0f));
}

inline void Kelto_UnitTest_AVector4_Normalise::Run()
{
    Kelto_AVector4 xVector(xVec0001);
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0001));
    xVector = xVec0010;
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0010));
    xVector = xVec0100;
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0100));
    xVector = xVec1000;
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec1000));

    Kelto_AVector4 xVector2;
    xVector = xVec0001;
    xVector2 = xVector;
    xVector2.Normalise();
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec0001));
    xVector = xVec0010;
    xVector2 = xVector;
    xVector2.Normalise();
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec0010));
    xVector = xVec0100;
    xVector2 = xVector;
    xVector2.Normalise();
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec0100));
    xVector = xVec1000;
    xVector2 = xVector;
    xVector2.Normalise();
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec1000));

    xVector = Kelto_AVector4(2.0f, 0.0f, 0.0f, 0.0f);
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec1000));
    xVector = Kelto_AVector4(0.0f, 2.0f, 0.0f, 0.0f);
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0100));
    xVector = Kelto_AVector4(0.0f, 0.0f, 2.0f, 0.0f);
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0010));
    xVector = Kelto_AVector4(0.0f, 0.0f, 0.0f, 2.0f);
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0001));

    xVector = xVec4567;
    xVector.Normalise();
    KELTO_CHECK_CLOSE(1.0f, xVector.Magnitude(), 1.0e-3f);
}

inline void Kelto_UnitTest_AVector4_NormaliseReturningMagnitude::Run()
{
    Kelto_AVector4 xVector;
    Kelto_AVector4 xVector2;
    float fMagnitude;

    // Unit vectors in place, then through a copy.
    xVector = xVec0001;
    fMagnitude = xVector.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(1.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0001));
    xVector = xVec0010;
    fMagnitude = xVector.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(1.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0010));
    xVector = xVec0100;
    fMagnitude = xVector.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(1.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0100));
    xVector = xVec1000;
    fMagnitude = xVector.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(1.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec1000));

    xVector = xVec0001;
    xVector2 = xVector;
    fMagnitude = xVector2.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(1.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec0001));
    xVector = xVec0010;
    xVector2 = xVector;
    fMagnitude = xVector2.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(1.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec0010));
    xVector = xVec0100;
    xVector2 = xVector;
    fMagnitude = xVector2.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(1.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec0100));
    xVector = xVec1000;
    xVector2 = xVector;
    fMagnitude = xVector2.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(1.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec1000));

    // Length 2 along each axis, in place, then through a copy.
    xVector = Kelto_AVector4(2.0f, 0.0f, 0.0f, 0.0f);
    fMagnitude = xVector.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(2.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec1000));
    xVector = Kelto_AVector4(0.0f, 2.0f, 0.0f, 0.0f);
    fMagnitude = xVector.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(2.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0100));
    xVector = Kelto_AVector4(0.0f, 0.0f, 2.0f, 0.0f);
    fMagnitude = xVector.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(2.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0010));
    xVector = Kelto_AVector4(0.0f, 0.0f, 0.0f, 2.0f);
    fMagnitude = xVector.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(2.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec0001));

    xVector = Kelto_AVector4(2.0f, 0.0f, 0.0f, 0.0f);
    xVector2 = xVector;
    fMagnitude = xVector2.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(2.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec1000));
    xVector = Kelto_AVector4(0.0f, 2.0f, 0.0f, 0.0f);
    xVector2 = xVector;
    fMagnitude = xVector2.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(2.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec0100));
    xVector = Kelto_AVector4(0.0f, 0.0f, 2.0f, 0.0f);
    xVector2 = xVector;
    fMagnitude = xVector2.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(2.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec0010));
    xVector = Kelto_AVector4(0.0f, 0.0f, 0.0f, 2.0f);
    xVector2 = xVector;
    fMagnitude = xVector2.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(2.0f, fMagnitude, 1.0e-3f);
    KELTO_CHECK(xVector2.ApproximatelyEquals(xVec0001));

    // A general vector.
    xVector = xVec4567;
    fMagnitude = xVector.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(126.0f), fMagnitude, 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVector.Magnitude(), 1.0e-3f);
    xVector = xVec4567;
    xVector2 = xVector;
    fMagnitude = xVector2.NormaliseReturningMagnitude();
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(126.0f), fMagnitude, 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVector2.Magnitude(), 1.0e-3f);

    // The zero vector stays zero: no lane becomes a non-number.
    xVector.ZeroW0();
    const Kelto_AVector4 xVecZero(xVector);
    xVector2 = xVector;
    fMagnitude = xVector2.NormaliseReturningMagnitude();
    KELTO_CHECK(fMagnitude == 0.0f);
    KELTO_CHECK(xVector2 == xVecZero);
    KELTO_CHECK((xVector2 + xVec1234) == xVec1234);
    fMagnitude = xVector.NormaliseReturningMagnitude();
    KELTO_CHECK(fMagnitude == 0.0f);
    KELTO_CHECK(xVector == xVecZero);
    KELTO_CHECK((xVector + xVec1234) == xVec1234);
}

// ---- Aligned 4-vector: rounding, magnitude and lane access ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Floor, "Kelto_AVector4: Floor");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Ceiling, "Kelto_AVector4: Ceiling");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Magnitude, "Kelto_AVector4: Magnitude");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_MagnitudeSquared, "Kelto_AVector4: MagnitudeSquared");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_GetXYZW, "Kelto_AVector4: GetXYZW");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_SetXYZW, "Kelto_AVector4: SetXYZW");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_GetElement, "Kelto_AVector4: GetElement");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_SetElement, "Kelto_AVector4: SetElement");

inline void Kelto_UnitTest_AVector4_Floor::Run()
{
    Kelto_AVector4 xFloats(-5.8f, 1.0f, 2.3f, 32.58f);
    const Kelto_AVector4 xInts(-6.0f, 1.0f, 2.0f, 32.0f);
    xFloats.Floor();
    KELTO_CHECK(xFloats.ApproximatelyEquals( xInts ));
}

inline void Kelto_UnitTest_AVector4_Ceiling::Run()
{
    Kelto_AVector4 xFloats(-5.8f, 1.0f, 2.3f, 32.58f);
    const Kelto_AVector4 xInts(-5.0f, 1.0f, 3.0f, 33.0f);
    xFloats.Ceiling();
    KELTO_CHECK(xFloats.ApproximatelyEquals( xInts ));
}

inline void Kelto_UnitTest_AVector4_Magnitude::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec0001.Magnitude(), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec0010.Magnitude(), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec0100.Magnitude(), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec1000.Magnitude(), 1.0e-3f);
    KELTO_CHECK_CLOSE(2.0f, xVec1111.Magnitude(), 1.0e-3f);
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(120.0f), xVec2468.Magnitude(), 1.0e-3f);
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(30.0f), xVec1234.Magnitude(), 1.0e-3f);
}

inline void Kelto_UnitTest_AVector4_MagnitudeSquared::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec0001.MagnitudeSquared(), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec0010.MagnitudeSquared(), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec0100.MagnitudeSquared(), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec1000.MagnitudeSquared(), 1.0e-3f);
    KELTO_CHECK_CLOSE(4.0f, xVec1111.MagnitudeSquared(), 1.0e-3f);
    KELTO_CHECK_CLOSE(120.0f, xVec2468.MagnitudeSquared(), 1.0e-3f);
    KELTO_CHECK_CLOSE(30.0f, xVec1234.MagnitudeSquared(), 1.0e-3f);
}

inline void Kelto_UnitTest_AVector4_GetXYZW::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec1234.GetX(), 0.0f);
    KELTO_CHECK_CLOSE(2.0f, xVec1234.GetY(), 0.0f);
    KELTO_CHECK_CLOSE(3.0f, xVec1234.GetZ(), 0.0f);
    KELTO_CHECK_CLOSE(4.0f, xVec1234.GetW(), 0.0f);
    KELTO_CHECK_CLOSE(4.0f, xVec4567.GetX(), 0.0f);
    KELTO_CHECK_CLOSE(5.0f, xVec4567.GetY(), 0.0f);
    KELTO_CHECK_CLOSE(6.0f, xVec4567.GetZ(), 0.0f);
    KELTO_CHECK_CLOSE(7.0f, xVec4567.GetW(), 0.0f);
}

inline void Kelto_UnitTest_AVector4_SetXYZW::Run()
{
    Kelto_AVector4 xVec4;
    xVec4.ZeroW0();
    xVec4.SetX(1.0f);
    KELTO_CHECK(xVec4 == xVec1000);
    xVec4.ZeroW0();
    xVec4.SetY(1.0f);
    KELTO_CHECK(xVec4 == xVec0100);
    xVec4.ZeroW0();
    xVec4.SetZ(1.0f);
    KELTO_CHECK(xVec4 == xVec0010);
    xVec4.ZeroW0();
    xVec4.SetW(1.0f);
    KELTO_CHECK(xVec4 == xVec0001);
    xVec4.ZeroW0();
    xVec4.SetX(4.0f);
    xVec4.SetY(5.0f);
    xVec4.SetZ(6.0f);
    xVec4.SetW(7.0f);
    KELTO_CHECK(xVec4 == xVec4567);
}

inline void Kelto_UnitTest_AVector4_GetElement::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec1234.GetElement(0), 0.0f);
    KELTO_CHECK_CLOSE(2.0f, xVec1234.GetElement(1), 0.0f);
    KELTO_CHECK_CLOSE(3.0f, xVec1234.GetElement(2), 0.0f);
    KELTO_CHECK_CLOSE(4.0f, xVec1234.GetElement(3), 0.0f);
    KELTO_CHECK_CLOSE(4.0f, xVec4567.GetElement(0), 0.0f);
    KELTO_CHECK_CLOSE(5.0f, xVec4567.GetElement(1), 0.0f);
    KELTO_CHECK_CLOSE(6.0f, xVec4567.GetElement(2), 0.0f);
    KELTO_CHECK_CLOSE(7.0f, xVec4567.GetElement(3), 0.0f);
}

inline void Kelto_UnitTest_AVector4_SetElement::Run()
{
    Kelto_AVector4 xVec4;
    xVec4.ZeroW0();
    xVec4.SetElement(0, 1.0f);
    KELTO_CHECK(xVec4 == xVec1000);
    xVec4.ZeroW0();
    xVec4.SetElement(1, 1.0f);
    KELTO_CHECK(xVec4 == xVec0100);
    xVec4.ZeroW0();
    xVec4.SetElement(2, 1.0f);
    KELTO_CHECK(xVec4 == xVec0010);
    xVec4.ZeroW0();
    xVec4.SetElement(3, 1.0f);
    KELTO_CHECK(xVec4 == xVec0001);
    xVec4.ZeroW0();
    xVec4.SetElement(0, 4.0f);
    xVec4.SetElement(1, 5.0f);
    xVec4.SetElement(2, 6.0f);
    xVec4.SetElement(3, 7.0f);
    KELTO_CHECK(xVec4 == xVec4567);
}

// ---- Aligned 4-vector: selection, zeroing, minimum and maximum, construction and equality ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Select, "Kelto_AVector4: Select");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_ZeroW0, "Kelto_AVector4: ZeroW0");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_ZeroW1, "Kelto_AVector4: ZeroW1");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Min, "Kelto_AVector4: Min");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Max, "Kelto_AVector4: Max");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Constructors, "Kelto_AVector4: Constructors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Assignment, "Kelto_AVector4: Assignment");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector4_Equality, "Kelto_AVector4: Equality");

inline void Kelto_UnitTest_AVector4_Select::Run()
{
    // Every selection takes xVec4567 where the relation holds, xVec78910 where not.
    Kelto_AVector4 xVector;
    xVector.SelectEqual(xVec1234, xVec1234, xVec4567, xVec78910);
    KELTO_CHECK(xVec4567 == xVector);
    xVector.SelectEqual(xVec1234, xVec1111, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 8.0f, 9.0f, 10.f) == xVector);
    xVector.SelectEqual(xVec1234, xVec2222, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(7.0f, 5.0f, 9.0f, 10.f) == xVector);
    xVector.SelectEqual(xVec1234, xVec3333, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(7.0f, 8.0f, 6.0f, 10.f) == xVector);
    xVector.SelectEqual(xVec1234, xVec4444, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(7.0f, 8.0f, 9.0f, 7.f) == xVector);

    xVector.SelectNotEqual(xVec1234, xVec1234, xVec4567, xVec78910);
    KELTO_CHECK(xVec78910 == xVector);
    xVector.SelectNotEqual(xVec1234, xVec1111, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(7.0f, 5.0f, 6.0f, 7.0f) == xVector);
    xVector.SelectNotEqual(xVec1234, xVec2222, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 8.0f, 6.0f, 7.0f) == xVector);
    xVector.SelectNotEqual(xVec1234, xVec3333, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 5.0f, 9.0f, 7.0f) == xVector);
    xVector.SelectNotEqual(xVec1234, xVec4444, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 5.0f, 6.0f,10.0f) == xVector);

    xVector.SelectLess(xVec1234, xVec1234, xVec4567, xVec78910);
    KELTO_CHECK(xVec78910 == xVector);
    xVector.SelectLess(xVec4567, xVec1234, xVec4567, xVec78910);
    KELTO_CHECK(xVec78910 == xVector);
    xVector.SelectLess(xVec1234, xVec4567, xVec4567, xVec78910);
    KELTO_CHECK(xVec4567 == xVector);
    xVector.SelectLess(xVec0001, xVec1111, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 5.0f, 6.0f, 10.0f) == xVector);
    xVector.SelectLess(xVec0010, xVec1111, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 5.0f, 9.0f, 7.0f) == xVector);
    xVector.SelectLess(xVec0100, xVec1111, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 8.0f, 6.0f, 7.0f) == xVector);
    xVector.SelectLess(xVec1000, xVec1111, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(7.0f, 5.0f, 6.0f, 7.0f) == xVector);

    xVector.SelectLessEqual(xVec1234, xVec1234, xVec4567, xVec78910);
    KELTO_CHECK(xVec4567 == xVector);
    xVector.SelectLessEqual(xVec4567, xVec1234, xVec4567, xVec78910);
    KELTO_CHECK(xVec78910 == xVector);
    xVector.SelectLessEqual(xVec1234, xVec4567, xVec4567, xVec78910);
    KELTO_CHECK(xVec4567 == xVector);
    xVector.SelectLessEqual(xVec0002, xVec1111, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 5.0f, 6.0f, 10.0f) == xVector);
    xVector.SelectLessEqual(xVec0020, xVec1111, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 5.0f, 9.0f, 7.0f) == xVector);
    xVector.SelectLessEqual(xVec0200, xVec1111, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 8.0f, 6.0f, 7.0f) == xVector);
    xVector.SelectLessEqual(xVec2000, xVec1111, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(7.0f, 5.0f, 6.0f, 7.0f) == xVector);

    xVector.SelectGreater(xVec1234, xVec1234, xVec4567, xVec78910);
    KELTO_CHECK(xVec78910 == xVector);
    xVector.SelectGreater(xVec1234, xVec4567, xVec4567, xVec78910);
    KELTO_CHECK(xVec78910 == xVector);
    xVector.SelectGreater(xVec4567, xVec1234, xVec4567, xVec78910);
    KELTO_CHECK(xVec4567 == xVector);
    xVector.SelectGreater(xVec1111, xVec0001, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 5.0f, 6.0f, 10.0f) == xVector);
    xVector.SelectGreater(xVec1111, xVec0010, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 5.0f, 9.0f, 7.0f) == xVector);
    xVector.SelectGreater(xVec1111, xVec0100, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 8.0f, 6.0f, 7.0f) == xVector);
    xVector.SelectGreater(xVec1111, xVec1000, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(7.0f, 5.0f, 6.0f, 7.0f) == xVector);

    xVector.SelectGreaterEqual(xVec1234, xVec1234, xVec4567, xVec78910);
    KELTO_CHECK(xVec4567 == xVector);
    xVector.SelectGreaterEqual(xVec1234, xVec4567, xVec4567, xVec78910);
    KELTO_CHECK(xVec78910 == xVector);
    xVector.SelectGreaterEqual(xVec4567, xVec1234, xVec4567, xVec78910);
    KELTO_CHECK(xVec4567 == xVector);
    xVector.SelectGreaterEqual(xVec1111, xVec0002, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 5.0f, 6.0f, 10.0f) == xVector);
    xVector.SelectGreaterEqual(xVec1111, xVec0020, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 5.0f, 9.0f, 7.0f) == xVector);
    xVector.SelectGreaterEqual(xVec1111, xVec0200, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(4.0f, 8.0f, 6.0f, 7.0f) == xVector);
    xVector.SelectGreaterEqual(xVec1111, xVec2000, xVec4567, xVec78910);
    KELTO_CHECK(Kelto_AVector4(7.0f, 5.0f, 6.0f, 7.0f) == xVector);
}

inline void Kelto_UnitTest_AVector4_ZeroW0::Run()
{
    // Sources with w = 1, 0 and 7.
    Kelto_AVector4 xVector(xVec0001);
    xVector.ZeroW0();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W0);
    xVector = xVec0010;
    xVector.ZeroW0();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W0);
    xVector = xVec0100;
    xVector.ZeroW0();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W0);
    xVector = xVec1000;
    xVector.ZeroW0();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W0);
    xVector = xVec4567;
    xVector.ZeroW0();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W0);
}

inline void Kelto_UnitTest_AVector4_ZeroW1::Run()
{
    Kelto_AVector4 xVector(xVec0001);
    xVector.ZeroW1();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W1);
    xVector = xVec0010;
    xVector.ZeroW1();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W1);
    xVector = xVec0100;
    xVector.ZeroW1();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W1);
    xVector = xVec1000;
    xVector.ZeroW1();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W1);
    xVector = xVec4567;
    xVector.ZeroW1();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector4W1);
}

inline void Kelto_UnitTest_AVector4_Min::Run()
{
    Kelto_AVector4 xVector;
    xVector.Min(xVec1234, xVec4567);
    KELTO_CHECK(xVec1234 == xVector);
    xVector.Min(xVec0002, xVec1234);
    KELTO_CHECK(Kelto_AVector4(0.0f, 0.0f, 0.0f, 2.0f) == xVector);
}

inline void Kelto_UnitTest_AVector4_Max::Run()
{
    Kelto_AVector4 xVector;
    xVector.Max(xVec1234, xVec4567);
    KELTO_CHECK(xVec4567 == xVector);
    xVector.Max(xVec2000, xVec1234);
    KELTO_CHECK(Kelto_AVector4(2.0f, 2.0f, 3.0f, 4.0f) == xVector);
}

inline void Kelto_UnitTest_AVector4_Constructors::Run()
{
    const Kelto_AVector4 xVectorFrom4Floats(1.0f, 2.0f, 3.0f, 4.0f);
    KELTO_CHECK(xVec1234 == xVectorFrom4Floats);
    const Kelto_AVector4 xVectorFromOtherVec(xVec1234);
    KELTO_CHECK(xVec1234 == xVectorFromOtherVec);
    const Kelto_Vector_3 xVec3(1.0f, 2.0f, 3.0f);
    const Kelto_AVector4 xVectorFromVec3(xVec3, 4.0f);
    KELTO_CHECK(xVec1234 == xVectorFromVec3);
    // Its fourth lane is 0; w comes from the argument.
    const Kelto_AVector3 xAVec3(1.0f, 2.0f, 3.0f);
    const Kelto_AVector4 xVectorFromAVec3(xAVec3, 4.0f);
    KELTO_CHECK(xVec1234 == xVectorFromAVec3);
}

inline void Kelto_UnitTest_AVector4_Assignment::Run()
{
    const Kelto_AVector4 xSource(1.0f, 2.0f, 3.0f, 4.0f);
    Kelto_AVector4 xVectorFromVec4(0.0f, 0.0f, 0.0f, 0.0f);
    xVectorFromVec4 = xSource;
    KELTO_CHECK(xVec1234 == xVectorFromVec4);
}

inline void Kelto_UnitTest_AVector4_Equality::Run()
{
    KELTO_CHECK(xVec1000 == xVec1000);
    KELTO_CHECK(xVec0100 == xVec0100);
    KELTO_CHECK(xVec0010 == xVec0010);
    KELTO_CHECK(xVec0001 == xVec0001);
    KELTO_CHECK(!(xVec0010 == xVec1234));
    KELTO_CHECK(xVecMinus1234 == xVecMinus1234);
    KELTO_CHECK(!(xVec1234 == xVecMinus1234));
}

// ---- Matrix fixtures ----

// Rows (1, 2, 3, 4) to (13, 14, 15, 16), their negation, their transpose;
// rows (4, 5, 6, 7) to (16, 17, 18, 19) and their transpose.
[[maybe_unused]] static const Kelto_AMatrix4x4 xMat1To16(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f,
                                                        11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f);
[[maybe_unused]] static const Kelto_AMatrix4x4 xMatMinus1To16(-1.0f, -2.0f, -3.0f, -4.0f, -5.0f, -6.0f, -7.0f, -8.0f,
                                                             -9.0f, -10.0f, -11.0f, -12.0f, -13.0f, -14.0f, -15.0f,
                                                             -16.0f);
[[maybe_unused]] static const Kelto_AMatrix4x4 xMat1To16T(1.0f, 5.0f, 9.0f, 13.0f, 2.0f, 6.0f, 10.0f, 14.0f, 3.0f, 7.0f,
                                                         11.0f, 15.0f, 4.0f, 8.0f, 12.0f, 16.0f);
[[maybe_unused]] static const Kelto_AMatrix4x4 xMat4To19(4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f,
                                                        14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 19.0f);
[[maybe_unused]] static const Kelto_AMatrix4x4 xMat4To19T(4.0f, 8.0f, 12.0f, 16.0f, 5.0f, 9.0f, 13.0f, 17.0f, 6.0f,
                                                         10.0f, 14.0f, 18.0f, 7.0f, 11.0f, 15.0f, 19.0f);

// ---- Aligned 4x4 matrix: construction, element access and products ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Constructors, "Kelto_AMatrix4x4: Constructors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_UnaryMinus, "Kelto_AMatrix4x4: UnaryMinus");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_GetElement, "Kelto_AMatrix4x4: GetElement");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_SetElement, "Kelto_AMatrix4x4: SetElement");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Assignment, "Kelto_AMatrix4x4: Assignment");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_GetColumns, "Kelto_AMatrix4x4: GetColumns");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Transpose, "Kelto_AMatrix4x4: Transpose");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_ApplyMatrixToVector, "Kelto_AMatrix4x4: ApplyMatrixToVector");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_ApplyMatrixToVectorArray,
                       "Kelto_AMatrix4x4: ApplyMatrixToVectorArray");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Identity, "Kelto_AMatrix4x4: Identity");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_MatrixMultiply, "Kelto_AMatrix4x4: MatrixMultiply");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_ApplyMatrixToMatrixArray,
                       "Kelto_AMatrix4x4: ApplyMatrixToMatrixArray");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Scaling, "Kelto_AMatrix4x4: Scaling");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Zero, "Kelto_AMatrix4x4: Zero");

inline void Kelto_UnitTest_AMatrix4x4_Constructors::Run()
{
    KELTO_CHECK(1.0f == xMat1To16.GetElement(0,0));
    KELTO_CHECK(2.0f == xMat1To16.GetElement(0,1));
    KELTO_CHECK(3.0f == xMat1To16.GetElement(0,2));
    KELTO_CHECK(4.0f == xMat1To16.GetElement(0,3));
    KELTO_CHECK(5.0f == xMat1To16.GetElement(1,0));
    KELTO_CHECK(6.0f == xMat1To16.GetElement(1,1));
    KELTO_CHECK(7.0f == xMat1To16.GetElement(1,2));
    KELTO_CHECK(8.0f == xMat1To16.GetElement(1,3));
    KELTO_CHECK(9.0f == xMat1To16.GetElement(2,0));
    KELTO_CHECK(10.0f == xMat1To16.GetElement(2,1));
    KELTO_CHECK(11.0f == xMat1To16.GetElement(2,2));
    KELTO_CHECK(12.0f == xMat1To16.GetElement(2,3));
    KELTO_CHECK(13.0f == xMat1To16.GetElement(3,0));
    KELTO_CHECK(14.0f == xMat1To16.GetElement(3,1));
    KELTO_CHECK(15.0f == xMat1To16.GetElement(3,2));
    KELTO_CHECK(16.0f == xMat1To16.GetElement(3,3));

    Kelto_AMatrix4x4 xMatrixFromColumns;
    xMatrixFromColumns.SetColumns(xVec1111, xVec1234, xVec4567, xVec78910);
    Kelto_AVector4 xVector = xMatrixFromColumns.GetColumn(0);
    KELTO_CHECK(xVec1111 == xVector);
    xVector = xMatrixFromColumns.GetColumn0();
    KELTO_CHECK(xVec1111 == xVector);
    xVector = xMatrixFromColumns.GetColumn(1);
    KELTO_CHECK(xVec1234 == xVector);
    xVector = xMatrixFromColumns.GetColumn1();
    KELTO_CHECK(xVec1234 == xVector);
    xVector = xMatrixFromColumns.GetColumn(2);
    KELTO_CHECK(xVec4567 == xVector);
    xVector = xMatrixFromColumns.GetColumn2();
    KELTO_CHECK(xVec4567 == xVector);
    xVector = xMatrixFromColumns.GetColumn(3);
    KELTO_CHECK(xVec78910 == xVector);
    xVector = xMatrixFromColumns.GetColumn3();
    KELTO_CHECK(xVec78910 == xVector);

    Kelto_AMatrix4x4 xMatrixFromRows;
    xMatrixFromRows.SetRows(xVec1111, xVec1234, xVec4567, xVec78910);
    xVector = xMatrixFromRows.GetRow(0);
    KELTO_CHECK(xVec1111 == xVector);
    xVector = xMatrixFromRows.GetRow0();
    KELTO_CHECK(xVec1111 == xVector);
    xVector = xMatrixFromRows.GetRow(1);
    KELTO_CHECK(xVec1234 == xVector);
    xVector = xMatrixFromRows.GetRow1();
    KELTO_CHECK(xVec1234 == xVector);
    xVector = xMatrixFromRows.GetRow(2);
    KELTO_CHECK(xVec4567 == xVector);
    xVector = xMatrixFromRows.GetRow2();
    KELTO_CHECK(xVec4567 == xVector);
    xVector = xMatrixFromRows.GetRow(3);
    KELTO_CHECK(xVec78910 == xVector);
    xVector = xMatrixFromRows.GetRow3();
    KELTO_CHECK(xVec78910 == xVector);

    const Kelto_AMatrix4x4 xMatrixFromOtherMatrix(xMat1To16);
    KELTO_CHECK(xMat1To16 == xMatrixFromOtherMatrix);

    // A rotation about x with the translation in column 3.
    const float fAngle = Kelto_UnitTestDegToRad(45.0f);
    Kelto_Quat xQuat;
    xQuat.FromAxisAngle(fAngle, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    const Kelto_AMatrix4x4 xMat(xQuat, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    const float fCos = Kelto_Maths::Cos(fAngle);
    const float fSin = Kelto_Maths::Sin(fAngle);
    KELTO_CHECK(xMat.ApproximatelyEquals(Kelto_AMatrix4x4(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, fCos, -fSin, 2.0f, 0.0f, fSin, fCos, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f)));

    // From a quaternion or from its 3x3 rotation: the same matrix.
    Kelto_Quat xQuat2;
    xQuat2.FromAxisAngle(Kelto_UnitTestDegToRad(15.0f), Kelto_Vector_3(0.577350259f, 0.577350259f, 0.577350259f));
    Kelto_Matrix_3x3 xRotation;
    xQuat2.ToMatrix(xRotation);
    const Kelto_AMatrix4x4 xMat1(xQuat2, Kelto_Vector_3(5.0f, 6.0f, 7.0f));
    const Kelto_AMatrix4x4 xMat2(xRotation, Kelto_Vector_3(5.0f, 6.0f, 7.0f));
    KELTO_CHECK(xMat1.ApproximatelyEquals(xMat2));
}

inline void Kelto_UnitTest_AMatrix4x4_UnaryMinus::Run() { KELTO_CHECK(-xMat1To16 == xMatMinus1To16); }

inline void Kelto_UnitTest_AMatrix4x4_GetElement::Run()
{
    const Kelto_AMatrix4x4 xMatrix(xMat1To16);
    KELTO_CHECK(xMatrix.GetElement(0, 0) == 1.0f);
    KELTO_CHECK(xMatrix.GetElement(2, 3) == 12.0f);
    KELTO_CHECK(xMatrix.GetElement(3, 3) == 16.0f);
}

inline void Kelto_UnitTest_AMatrix4x4_SetElement::Run()
{
    Kelto_AMatrix4x4 xMatrix(xMat1To16);
    xMatrix.SetElement(0, 0, -1.0f);
    KELTO_CHECK(xMatrix == Kelto_AMatrix4x4(-1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f));
    xMatrix.SetElement(2, 3, -1.0f);
    KELTO_CHECK(xMatrix == Kelto_AMatrix4x4(-1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, -1.0f, 13.0f, 14.0f, 15.0f, 16.0f));
    xMatrix.SetElement(3, 3, -1.0f);
    KELTO_CHECK(xMatrix == Kelto_AMatrix4x4(-1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, -1.0f, 13.0f, 14.0f, 15.0f, -1.0f));
}

inline void Kelto_UnitTest_AMatrix4x4_Assignment::Run()
{
    const Kelto_AMatrix4x4 xMatrix1to16(xMat1To16);
    const Kelto_AMatrix4x4 xMatrix = xMatrix1to16;
    KELTO_CHECK(xMatrix1to16 == xMatrix);
}

inline void Kelto_UnitTest_AMatrix4x4_GetColumns::Run()
{
    const Kelto_AMatrix4x4 xMatrix(xMat1To16);
    Kelto_AVector4 xVector = xMatrix.GetColumn(0);
    KELTO_CHECK(Kelto_AVector4(1.0f, 5.0f, 9.0f, 13.0f) == xVector);
    xVector = xMatrix.GetColumn0();
    KELTO_CHECK(Kelto_AVector4(1.0f, 5.0f, 9.0f, 13.0f) == xVector);
    xVector = xMatrix.GetColumn(1);
    KELTO_CHECK(Kelto_AVector4(2.0f, 6.0f, 10.0f, 14.0f) == xVector);
    xVector = xMatrix.GetColumn1();
    KELTO_CHECK(Kelto_AVector4(2.0f, 6.0f, 10.0f, 14.0f) == xVector);
    xVector = xMatrix.GetColumn(2);
    KELTO_CHECK(Kelto_AVector4(3.0f, 7.0f, 11.0f, 15.0f) == xVector);
    xVector = xMatrix.GetColumn2();
    KELTO_CHECK(Kelto_AVector4(3.0f, 7.0f, 11.0f, 15.0f) == xVector);
    xVector = xMatrix.GetColumn(3);
    KELTO_CHECK(Kelto_AVector4(4.0f, 8.0f, 12.0f, 16.0f) == xVector);
    xVector = xMatrix.GetColumn3();
    KELTO_CHECK(Kelto_AVector4(4.0f, 8.0f, 12.0f, 16.0f) == xVector);
}

inline void Kelto_UnitTest_AMatrix4x4_Transpose::Run()
{
    Kelto_AMatrix4x4 xMatrix(xMat1To16);
    Kelto_AMatrix4x4 xMatT;
    xMatrix.GetTranspose(xMatT);
    KELTO_CHECK(Kelto_AMatrix4x4(1.0f, 5.0f, 9.0f, 13.0f, 2.0f, 6.0f, 10.0f, 14.0f, 3.0f, 7.0f, 11.0f, 15.0f, 4.0f, 8.0f, 12.0f, 16.0f) == xMatT);
    xMatrix.Transpose();
    KELTO_CHECK(Kelto_AMatrix4x4(1.0f, 5.0f, 9.0f, 13.0f, 2.0f, 6.0f, 10.0f, 14.0f, 3.0f, 7.0f, 11.0f, 15.0f, 4.0f, 8.0f, 12.0f, 16.0f) == xMatrix);
}

inline void Kelto_UnitTest_AMatrix4x4_ApplyMatrixToVector::Run()
{
    // The row sums: the matrix acts on the vector as on a column.
    const Kelto_AMatrix4x4 xMatrix(xMat1To16);
    const Kelto_AVector4 xVec = xVec1111 * xMatrix;
    KELTO_CHECK(xVec.ApproximatelyEquals(Kelto_AVector4(10.0f, 26.0f, 42.0f, 58.0f)));
}

inline void Kelto_UnitTest_AMatrix4x4_ApplyMatrixToVectorArray::Run()
{
    Kelto_AVector4 axIn[4];
    Kelto_AVector4 xVecOut[4];
    const Kelto_AMatrix4x4 xMatrix(xMat1To16);
    axIn[0] = xVec1111;
    axIn[1] = xVec2222;
    axIn[2] = xVec3333;
    axIn[3] = xVec4444;
    xMatrix.ApplyMatrixToVectorArray(axIn, 4, xVecOut);
    for (int i = 1; i <= 4; ++i)
    {
        KELTO_CHECK(xVecOut[i-1].ApproximatelyEquals(Kelto_AVector4(i*10.0f, i*26.0f, i*42.0f, i*58.0f)));
    }
}

inline void Kelto_UnitTest_AMatrix4x4_Identity::Run()
{
    const Kelto_AMatrix4x4 xMatrix(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                   0.0f, 1.0f);
    Kelto_AMatrix4x4 xMatrix2;
    xMatrix2.SetIdentity();
    KELTO_CHECK(Kelto_Maths::IdentityAMatrix4x4 == xMatrix);
    KELTO_CHECK(Kelto_Maths::IdentityAMatrix4x4 == xMatrix2);
}

inline void Kelto_UnitTest_AMatrix4x4_MatrixMultiply::Run()
{
    // Every way of forming the square of the 1..16 matrix, output aliasing an operand included.
    const Kelto_AMatrix4x4 xA(xMat1To16);
    const Kelto_AMatrix4x4 xB(xMat1To16);
    for (int iPass = 0; iPass < 6; ++iPass)
    {
        Kelto_AMatrix4x4 xResult;
        switch (iPass)
        {
        case 0:
            xResult = xA * xB;
            break;
        case 1:
            xResult = xB * xA;
            break;
        case 2:
            xB.Multiply(xA, xResult);
            break;
        case 3:
            xA.Multiply(xB, xResult);
            break;
        case 4:
            xResult = xB;
            xResult.Multiply(xA, xResult);
            break;
        default:
            xResult = xB;
            xA.Multiply(xResult, xResult);
            break;
        }
        Kelto_AVector4 xVector = xResult.GetColumn0();
        KELTO_CHECK(Kelto_AVector4( 90.0f, 202.0f, 314.0f, 426.0f).ApproximatelyEquals( xVector ));
        xVector = xResult.GetColumn1();
        KELTO_CHECK(Kelto_AVector4(100.0f, 228.0f, 356.0f, 484.0f).ApproximatelyEquals( xVector ));
        xVector = xResult.GetColumn2();
        KELTO_CHECK(Kelto_AVector4(110.0f, 254.0f, 398.0f, 542.0f).ApproximatelyEquals( xVector ));
        xVector = xResult.GetColumn3();
        KELTO_CHECK(Kelto_AVector4(120.0f, 280.0f, 440.0f, 600.0f).ApproximatelyEquals( xVector ));
    }
}

inline void Kelto_UnitTest_AMatrix4x4_ApplyMatrixToMatrixArray::Run()
{
    Kelto_AMatrix4x4 axIn[4];
    Kelto_AMatrix4x4 axOut[4];
    const Kelto_AMatrix4x4 xMatrix(xMat1To16);
    for (int k = 0; k < 4; ++k)
    {
        const float f = static_cast<float>(k + 1);
        axIn[k] = Kelto_AMatrix4x4(f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f);
    }
    xMatrix.ApplyMatrixToMatrixArray(axIn, 4, axOut);
    // Each column of output i - 1 is i times the row sums: the matrix multiplies from the left.
    for (int i = 1; i <= 4; ++i)
    {
        for (unsigned j = 0; j < 4; ++j)
        {
            const Kelto_AVector4 xVector = axOut[i - 1].GetColumn(j);
            KELTO_CHECK(xVector.ApproximatelyEquals(Kelto_AVector4(i*10.0f, i*26.0f, i*42.0f, i*58.0f)));
        }
    }
}

inline void Kelto_UnitTest_AMatrix4x4_Scaling::Run()
{
    const Kelto_AMatrix4x4 xMatrix(xMat1To16);
    const Kelto_AMatrix4x4 xScaled = xMatrix * 2.0f;
    Kelto_AVector4 xVector = xScaled.GetColumn0();
    KELTO_CHECK(Kelto_AVector4(2.0f, 10.0f, 18.0f, 26.0f).ApproximatelyEquals( xVector ));
    xVector = xScaled.GetColumn1();
    KELTO_CHECK(Kelto_AVector4(4.0f, 12.0f, 20.0f, 28.0f).ApproximatelyEquals( xVector ));
    xVector = xScaled.GetColumn2();
    KELTO_CHECK(Kelto_AVector4(6.0f, 14.0f, 22.0f, 30.0f).ApproximatelyEquals( xVector ));
    xVector = xScaled.GetColumn3();
    KELTO_CHECK(Kelto_AVector4(8.0f, 16.0f, 24.0f, 32.0f).ApproximatelyEquals( xVector ));

    Kelto_AMatrix4x4 xInPlace(xMat1To16);
    xInPlace *= 2.0f;
    xVector = xInPlace.GetColumn0();
    KELTO_CHECK(Kelto_AVector4(2.0f, 10.0f, 18.0f, 26.0f).ApproximatelyEquals( xVector ));
    xVector = xInPlace.GetColumn1();
    KELTO_CHECK(Kelto_AVector4(4.0f, 12.0f, 20.0f, 28.0f).ApproximatelyEquals( xVector ));
    xVector = xInPlace.GetColumn2();
    KELTO_CHECK(Kelto_AVector4(6.0f, 14.0f, 22.0f, 30.0f).ApproximatelyEquals( xVector ));
    xVector = xInPlace.GetColumn3();
    KELTO_CHECK(Kelto_AVector4(8.0f, 16.0f, 24.0f, 32.0f).ApproximatelyEquals( xVector ));
}

inline void Kelto_UnitTest_AMatrix4x4_Zero::Run()
{
    Kelto_AMatrix4x4 xMatrix(xMat1To16);
    xMatrix.Zero();
    for (unsigned i = 0; i < 16; ++i)
    {
        KELTO_CHECK_EQUAL(0.0f, xMatrix.GetElement(i / 4, i % 4));
    }
}

// ---- Aligned 4x4 matrix: comparison, inversion, transforms, load and store, projections ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Equality, "Kelto_AMatrix4x4: Equality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Inquality, "Kelto_AMatrix4x4: Inquality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Determinant, "Kelto_AMatrix4x4: Determinant");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Inverse, "Kelto_AMatrix4x4: Inverse");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_InvertOrthogonal, "Kelto_AMatrix4x4: InvertOrthogonal");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_IdentityTransform, "Kelto_AMatrix4x4: IdentityTransform");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Translation, "Kelto_AMatrix4x4: Translation");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Rotation, "Kelto_AMatrix4x4: Rotation");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_MultiplySequence, "Kelto_AMatrix4x4: MultiplySequence");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_FromAndToMatrix, "Kelto_AMatrix4x4: FromAndToMatrix");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_LoadAndStore, "Kelto_AMatrix4x4: LoadAndStore");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix4x4_Projection, "Kelto_AMatrix4x4: Projection");

// The 1..16 matrix (iZeroed 0) or it with argument iZeroed - 1 replaced by 0.
inline Kelto_AMatrix4x4 Kelto_UnitTestMatrix1To16Without(int iZeroed)
{
    float af[16];
    for (int i = 0; i < 16; ++i)
        af[i] = (i == iZeroed - 1) ? 0.0f : static_cast<float>(i + 1);
    return Kelto_AMatrix4x4(af[0], af[1], af[2], af[3], af[4], af[5], af[6], af[7], af[8], af[9], af[10], af[11],
                            af[12], af[13], af[14], af[15]);
}

#define KELTO_UNITTEST_MATRICES_DIFFERING_IN_ONE_ELEMENT                                             \
    const Kelto_AMatrix4x4 xMatrix0 = Kelto_UnitTestMatrix1To16Without(0);                           \
    const Kelto_AMatrix4x4 xMatrix1 = Kelto_UnitTestMatrix1To16Without(1);                           \
    const Kelto_AMatrix4x4 xMatrix2 = Kelto_UnitTestMatrix1To16Without(2);                           \
    const Kelto_AMatrix4x4 xMatrix3 = Kelto_UnitTestMatrix1To16Without(3);                           \
    const Kelto_AMatrix4x4 xMatrix4 = Kelto_UnitTestMatrix1To16Without(4);                           \
    const Kelto_AMatrix4x4 xMatrix5 = Kelto_UnitTestMatrix1To16Without(5);                           \
    const Kelto_AMatrix4x4 xMatrix6 = Kelto_UnitTestMatrix1To16Without(6);                           \
    const Kelto_AMatrix4x4 xMatrix7 = Kelto_UnitTestMatrix1To16Without(7);                           \
    const Kelto_AMatrix4x4 xMatrix8 = Kelto_UnitTestMatrix1To16Without(8);                           \
    const Kelto_AMatrix4x4 xMatrix9 = Kelto_UnitTestMatrix1To16Without(9);                           \
    const Kelto_AMatrix4x4 xMatrix10 = Kelto_UnitTestMatrix1To16Without(10);                         \
    const Kelto_AMatrix4x4 xMatrix11 = Kelto_UnitTestMatrix1To16Without(11);                         \
    const Kelto_AMatrix4x4 xMatrix12 = Kelto_UnitTestMatrix1To16Without(12);                         \
    const Kelto_AMatrix4x4 xMatrix13 = Kelto_UnitTestMatrix1To16Without(13);                         \
    const Kelto_AMatrix4x4 xMatrix14 = Kelto_UnitTestMatrix1To16Without(14);                         \
    const Kelto_AMatrix4x4 xMatrix15 = Kelto_UnitTestMatrix1To16Without(15);                         \
    const Kelto_AMatrix4x4 xMatrix16 = Kelto_UnitTestMatrix1To16Without(16);                         \
    const Kelto_AMatrix4x4 xMatrix17 = Kelto_UnitTestMatrix1To16Without(0)

inline void Kelto_UnitTest_AMatrix4x4_Equality::Run()
{
    KELTO_UNITTEST_MATRICES_DIFFERING_IN_ONE_ELEMENT;
    KELTO_CHECK(xMatrix0 == xMatrix0);
    KELTO_CHECK(xMatrix0 == xMatrix17);
    KELTO_CHECK(!(xMatrix0 == xMatrix1));
    KELTO_CHECK(!(xMatrix0 == xMatrix2));
    KELTO_CHECK(!(xMatrix0 == xMatrix3));
    KELTO_CHECK(!(xMatrix0 == xMatrix4));
    KELTO_CHECK(!(xMatrix0 == xMatrix5));
    KELTO_CHECK(!(xMatrix0 == xMatrix6));
    KELTO_CHECK(!(xMatrix0 == xMatrix7));
    KELTO_CHECK(!(xMatrix0 == xMatrix8));
    KELTO_CHECK(!(xMatrix0 == xMatrix9));
    KELTO_CHECK(!(xMatrix0 == xMatrix10));
    KELTO_CHECK(!(xMatrix0 == xMatrix11));
    KELTO_CHECK(!(xMatrix0 == xMatrix12));
    KELTO_CHECK(!(xMatrix0 == xMatrix13));
    KELTO_CHECK(!(xMatrix0 == xMatrix14));
    KELTO_CHECK(!(xMatrix0 == xMatrix15));
    KELTO_CHECK(!(xMatrix0 == xMatrix16));
}

inline void Kelto_UnitTest_AMatrix4x4_Inquality::Run()
{
    KELTO_UNITTEST_MATRICES_DIFFERING_IN_ONE_ELEMENT;
    KELTO_CHECK(!(xMatrix0 != xMatrix0));
    KELTO_CHECK(!(xMatrix0 != xMatrix17));
    KELTO_CHECK((xMatrix0 != xMatrix1));
    KELTO_CHECK((xMatrix0 != xMatrix2));
    KELTO_CHECK((xMatrix0 != xMatrix3));
    KELTO_CHECK((xMatrix0 != xMatrix4));
    KELTO_CHECK((xMatrix0 != xMatrix5));
    KELTO_CHECK((xMatrix0 != xMatrix6));
    KELTO_CHECK((xMatrix0 != xMatrix7));
    KELTO_CHECK((xMatrix0 != xMatrix8));
    KELTO_CHECK((xMatrix0 != xMatrix9));
    KELTO_CHECK((xMatrix0 != xMatrix10));
    KELTO_CHECK((xMatrix0 != xMatrix11));
    KELTO_CHECK((xMatrix0 != xMatrix12));
    KELTO_CHECK((xMatrix0 != xMatrix13));
    KELTO_CHECK((xMatrix0 != xMatrix14));
    KELTO_CHECK((xMatrix0 != xMatrix15));
    KELTO_CHECK((xMatrix0 != xMatrix16));
}

#undef KELTO_UNITTEST_MATRICES_DIFFERING_IN_ONE_ELEMENT

inline void Kelto_UnitTest_AMatrix4x4_Determinant::Run()
{
    KELTO_CHECK_CLOSE(0.0f, xMat1To16.Determinant(), 0.0001f);
    const Kelto_AMatrix4x4 xTranslation(1.0f, 0.0f, 0.0f, 4.0f, 0.0f, 1.0f, 0.0f, 3.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f,
                                        0.0f, 0.0f, 1.0f);
    KELTO_CHECK_CLOSE(1.0f, xTranslation.Determinant(), 0.0001f);
}

inline void Kelto_UnitTest_AMatrix4x4_Inverse::Run()
{
    // A translation's inverse is exact: every cofactor is whole and the determinant 1.
    Kelto_AMatrix4x4 xMatrix2(1.0f, 0.0f, 0.0f, 4.0f, 0.0f, 1.0f, 0.0f, 3.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f,
                              1.0f);
    Kelto_AMatrix4x4 xInverse;
    xMatrix2.Inverse(xInverse);
    Kelto_AMatrix4x4 xExpectedInverse(1.0f, 0.0f, 0.0f, -4.0f, 0.0f, 1.0f, 0.0f, -3.0f, 0.0f, 0.0f, 1.0f, -2.0f, 0.0f,
                                      0.0f, 0.0f, 1.0f);
    KELTO_CHECK(xInverse == xExpectedInverse);

    // Determinant 364; the expected elements to three decimals.
    xMatrix2 = Kelto_AMatrix4x4(7.0f, 0.0f, 3.0f, 4.0f, 0.0f, 1.0f, 0.0f, 3.0f, 4.0f, 2.0f, -2.0f, 2.0f, 0.0f, 5.0f, 0.0f,
                                1.0f);
    xMatrix2.Inverse(xInverse);
    xExpectedInverse = Kelto_AMatrix4x4(0.077f, -0.176f, 0.115f, -0.011f, 0.0f, -0.071f, 0.0f, 0.214f, 0.154f, -0.066f,
                                        -0.269f, 0.121f, 0.0f, 0.357f, 0.0f, -0.071f);
    KELTO_CHECK(xInverse.ApproximatelyEquals(xExpectedInverse, 0.001f));
    KELTO_CHECK((xInverse * xMatrix2).ApproximatelyEquals(Kelto_Maths::IdentityAMatrix4x4));
}

inline void Kelto_UnitTest_AMatrix4x4_InvertOrthogonal::Run()
{
    const float fAngle = Kelto_UnitTestDegToRad(45.0f);
    const float fCos = Kelto_Maths::Cos(fAngle);
    const float fSin = Kelto_Maths::Sin(fAngle);
    const Kelto_AVector4 xInVec(0.1f, 0.2f, 0.3f, 1.0f);
    // A rotation about x with translation (1, 2, 3).
    const Kelto_AMatrix4x4 xMat(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, fCos, fSin, 2.0f, 0.0f, -fSin, fCos, 3.0f, 0.0f, 0.0f,
                                0.0f, 1.0f);

    Kelto_AMatrix4x4 xInverseMat;
    xMat.InvertOrthogonal(xInverseMat);
    Kelto_AVector4 xOutVec = (xInVec * xMat) * xInverseMat;
    KELTO_CHECK(xOutVec.ApproximatelyEquals(xInVec));
    const Kelto_AMatrix4x4 xExpectedInverseMat(1.0f, 0.0f, 0.0f, -1.0f, 0.0f, fCos, -fSin, -(fCos * 2 - fSin * 3), 0.0f,
                                               fSin, fCos, -(fSin * 2 + fCos * 3), 0.0f, 0.0f, 0.0f, 1.0f);
    KELTO_CHECK(xInverseMat.ApproximatelyEquals(xExpectedInverseMat));
    Kelto_AMatrix4x4 xExpectedIdentityMat = xMat * xInverseMat;
    KELTO_CHECK(xExpectedIdentityMat.ApproximatelyEquals(Kelto_Maths::IdentityAMatrix4x4));

    // A rotation about z with translation (4, 5, 6), inverted in place.
    const Kelto_AMatrix4x4 xMat2(fCos, fSin, 0.0f, 4.0f, -fSin, fCos, 0.0f, 5.0f, 0.0f, 0.0f, 1.0f, 6.0f, 0.0f, 0.0f,
                                 0.0f, 1.0f);
    Kelto_AMatrix4x4 xInverseMat2(xMat2);
    xInverseMat2.InvertOrthogonal();
    xOutVec = xInVec * (xMat * xMat2) * (xInverseMat2 * xInverseMat);
    KELTO_CHECK(xOutVec.ApproximatelyEquals(xInVec));
    const Kelto_AMatrix4x4 xExpectedInverseMat2(fCos, -fSin, 0.0f, -(fCos * 4 - fSin * 5), fSin, fCos, 0.0f,
                                                -(fSin * 4 + fCos * 5), 0.0f, 0.0f, 1.0f, -6.0f, 0.0f, 0.0f, 0.0f,
                                                1.0f);
    KELTO_CHECK((xInverseMat * xInverseMat2).ApproximatelyEquals(xExpectedInverseMat * xExpectedInverseMat2));
    xExpectedIdentityMat = (xMat * xMat2) * (xInverseMat2 * xInverseMat);
    KELTO_CHECK(xExpectedIdentityMat.ApproximatelyEquals(Kelto_Maths::IdentityAMatrix4x4));
}

inline void Kelto_UnitTest_AMatrix4x4_IdentityTransform::Run()
{
    Kelto_AVector4 xVec;
    xVec = xVec1234 * Kelto_Maths::IdentityAMatrix4x4;
    KELTO_CHECK(xVec == xVec1234);
}

inline void Kelto_UnitTest_AMatrix4x4_Translation::Run()
{
    Kelto_AMatrix4x4 xMatrix;
    Kelto_AVector3 xVec3;
    Kelto_AVector4 xVec4;
    xMatrix.SetIdentity();
    xMatrix.SetTranslation(Kelto_AVector3(1.0f, 1.0f, 1.0f));
    xVec4 = xVec1111 * xMatrix;
    KELTO_CHECK(Kelto_AVector4(2.0f, 2.0f, 2.0f, 1.0f) == xVec4);
    xVec3 = xMatrix.GetTranslation();
    KELTO_CHECK(xVec3 == Kelto_AVector3(1.0f, 1.0f, 1.0f));

    xMatrix.SetIdentity();
    xMatrix.SetTranslation(Kelto_AVector4(1.0f, 1.0f, 1.0f, 1.0f));
    xVec4 = xVec1111 * xMatrix;
    KELTO_CHECK(Kelto_AVector4(2.0f, 2.0f, 2.0f, 1.0f) == xVec4);
    xVec4 = xMatrix.GetTranslation4();
    KELTO_CHECK(xVec4 == Kelto_AVector4(1.0f, 1.0f, 1.0f, 1.0f));
}

inline void Kelto_UnitTest_AMatrix4x4_Rotation::Run()
{
    // A half turn about z.
    Kelto_Matrix_3x3 xRotMat3;
    xRotMat3.SetIdentity();
    xRotMat3.e22 = -1.0f;
    xRotMat3.e11 = -1.0f;
    Kelto_AMatrix4x4 xRotMat;
    xRotMat.SetIdentity();
    xRotMat.FromMatrix(xRotMat3);
    KELTO_CHECK(Kelto_AVector4(0, -1, 0, 1).ApproximatelyEquals(Kelto_AVector4(0, 1, 0, 1) * xRotMat));
}

inline void Kelto_UnitTest_AMatrix4x4_MultiplySequence::Run()
{
    // Moved by (0, 1, 0) first, then turned half about z.
    Kelto_AMatrix4x4 xTransMat;
    xTransMat.SetIdentity();
    xTransMat.SetTranslation(Kelto_AVector3(0.0f, 1.0f, 0.0f));
    Kelto_AMatrix4x4 xRotMat;
    xRotMat.SetIdentity();
    xRotMat.FromMatrix(Kelto_Matrix_3x3(-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    Kelto_AVector4 xVec(Kelto_Maths::ZeroAVector4W1);
    xVec = xVec * (xTransMat * xRotMat);
    KELTO_CHECK(Kelto_AVector4(0, -1, 0, 1).ApproximatelyEquals(xVec, 1.0e-3f));
}

inline void Kelto_UnitTest_AMatrix4x4_FromAndToMatrix::Run()
{
    Kelto_AMatrix4x4 xAMat4(xMat1To16);
    Kelto_Matrix_3x3 xMat3;
    xAMat4.ToMatrix(xMat3);
    KELTO_CHECK(xMat3 == Kelto_Matrix_3x3(1.0f, 2.0f, 3.0f, 5.0f, 6.0f, 7.0f, 9.0f, 10.0f, 11.0f));
    // Column 3 and row 3 become the identity's.
    xAMat4.FromMatrix(xMat3);
    KELTO_CHECK(xAMat4 == Kelto_AMatrix4x4(1.0f, 2.0f, 3.0f, 0.0f, 5.0f, 6.0f, 7.0f, 0.0f, 9.0f, 10.0f, 11.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));
}

inline void Kelto_UnitTest_AMatrix4x4_LoadAndStore::Run()
{
    // Nineteen floats exactly: the unaligned accesses at float 3 end at the buffer's end.
    static const float s_afValues[19] = {1.0f,  2.0f,  3.0f,  4.0f,  5.0f,  6.0f,  7.0f,  8.0f,  9.0f, 10.0f,
                                         11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 19.0f};
    float* pfFloats = static_cast<float*>(Kelto_Mem_Allocate(sizeof(s_afValues), 16, __FILE__, __LINE__, 0));
    Kelto_AMatrix4x4 xMatrixFromFloats;

    // Row order.
    memcpy(pfFloats, s_afValues, sizeof(s_afValues));
    xMatrixFromFloats.Zero();
    xMatrixFromFloats.LoadAligned(pfFloats);
    KELTO_CHECK(xMat1To16 == xMatrixFromFloats);
    xMatrixFromFloats.Zero();
    xMatrixFromFloats.LoadUnaligned(pfFloats + 3);
    KELTO_CHECK(xMat4To19 == xMatrixFromFloats);

    // Two phases end in the same buffer: 4, 5, 6, then 1 to 16.
    for (int iPhase = 0; iPhase < 2; ++iPhase)
    {
        memset(pfFloats, 0, sizeof(s_afValues));
        if (iPhase == 0)
        {
            xMat4To19.StoreAligned(pfFloats);
            xMat1To16.StoreUnaligned(pfFloats + 3);
        }
        else
        {
            xMat4To19T.StoreAlignedTransposed(pfFloats);
            xMat1To16T.StoreUnalignedTransposed(pfFloats + 3);
        }
        KELTO_CHECK(pfFloats[0] == 4.0f);
        KELTO_CHECK(pfFloats[1] == 5.0f);
        KELTO_CHECK(pfFloats[2] == 6.0f);
        KELTO_CHECK(pfFloats[3] == 1.0f);
        KELTO_CHECK(pfFloats[4] == 2.0f);
        KELTO_CHECK(pfFloats[5] == 3.0f);
        KELTO_CHECK(pfFloats[6] == 4.0f);
        KELTO_CHECK(pfFloats[7] == 5.0f);
        KELTO_CHECK(pfFloats[8] == 6.0f);
        KELTO_CHECK(pfFloats[9] == 7.0f);
        KELTO_CHECK(pfFloats[10] == 8.0f);
        KELTO_CHECK(pfFloats[11] == 9.0f);
        KELTO_CHECK(pfFloats[12] == 10.0f);
        KELTO_CHECK(pfFloats[13] == 11.0f);
        KELTO_CHECK(pfFloats[14] == 12.0f);
        KELTO_CHECK(pfFloats[15] == 13.0f);

        if (iPhase == 0)
        {
            // Column order.
            memcpy(pfFloats, s_afValues, sizeof(s_afValues));
            xMatrixFromFloats.Zero();
            xMatrixFromFloats.LoadAlignedTransposed(pfFloats);
            KELTO_CHECK(xMat1To16T == xMatrixFromFloats);
            xMatrixFromFloats.Zero();
            xMatrixFromFloats.LoadUnalignedTransposed(pfFloats + 3);
            KELTO_CHECK(xMat4To19T == xMatrixFromFloats);
        }
    }

    // Stored in one order and loaded in the other: the transpose.
    xMat1To16.StoreAligned(pfFloats);
    xMatrixFromFloats.LoadAlignedTransposed(pfFloats);
    KELTO_CHECK(xMatrixFromFloats == xMat1To16T);
    xMat4To19.StoreUnaligned(pfFloats + 3);
    xMatrixFromFloats.LoadUnalignedTransposed(pfFloats + 3);
    KELTO_CHECK(xMatrixFromFloats == xMat4To19T);

    Kelto_Mem_Deallocate(pfFloats, __FILE__, __LINE__);
}

inline void Kelto_UnitTest_AMatrix4x4_Projection::Run()
{
    const float fFov = Kelto_UnitTestDegToRad(75.0f);
    const float fAspectRatio = 1.3333334f;
    const float fWidth = 1024.0f;
    const float fHeight = 768.0f;
    const float fNear = 1.0f;
    const float fFar = 1000.0f;
    Kelto_AMatrix4x4 xTestMatrix;

    xTestMatrix.SetPerspectiveProjection(fFov, fAspectRatio, fNear, fFar);
    const Kelto_AMatrix4x4 xPerspMatrix(0.9774f, 0.0f, 0.0f, 0.0f, 0.0f, -1.3032f, 0.0f, 0.0f, 0.0f, 0.0f, 1.001f,
                                        -1.001f, 0.0f, 0.0f, 1.0f, 0.0f);
    KELTO_CHECK(xTestMatrix.ApproximatelyEquals(xPerspMatrix, 0.0001f));

    xTestMatrix.SetOrthographicProjection(fWidth, fHeight, fNear, fFar);
    const Kelto_AMatrix4x4 xOrthoMatrix(0.002f, 0.0f, 0.0f, 0.0f, 0.0f, -0.0026f, 0.0f, 0.0f, 0.0f, 0.0f, 0.001f,
                                        -0.001f, 0.0f, 0.0f, 0.0f, 1.0f);
    KELTO_CHECK(xTestMatrix.ApproximatelyEquals(xOrthoMatrix, 0.0001f));
}
