// The aligned 3-vector suite's fixtures and checks: the aligned 3-vector, the
// aligned 3x3 matrix, the quaternion's aligned forms and the compressed
// 3-vector. Included at namespace scope after kelto_unittest.h and the maths
// headers, by the program and by GoogleTests that run the same checks against
// a broken variant. The tests are declared in the order in which
// kelto_unittest_maths_vector3.cpp registers them.

// ---- Fixtures ----

// Each is a constant, so it holds its value before any test of the program runs.
[[maybe_unused]] static const float fHalfPi = Kelto_Maths::Pi * 0.5f;

[[maybe_unused]] static const Kelto_AVector3 xVec123(1.0f, 2.0f, 3.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec456(4.0f, 5.0f, 6.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec789(7.0f, 8.0f, 9.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec246(2.0f, 4.0f, 6.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec100(1.0f, 0.0f, 0.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec010(0.0f, 1.0f, 0.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec001(0.0f, 0.0f, 1.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec200(2.0f, 0.0f, 0.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec020(0.0f, 2.0f, 0.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec002(0.0f, 0.0f, 2.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec111(1.0f, 1.0f, 1.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec222(2.0f, 2.0f, 2.0f);
[[maybe_unused]] static const Kelto_AVector3 xVec333(3.0f, 3.0f, 3.0f);
[[maybe_unused]] static const Kelto_AVector3 xVecMinus111(-1.0f, -1.0f, -1.0f);
[[maybe_unused]] static const Kelto_AVector3 xVecMinus123(-1.0f, -2.0f, -3.0f);

// Rows (1, 2, 3), (4, 5, 6), (7, 8, 9) and the same backwards.
[[maybe_unused]] static const Kelto_AMatrix3x3 xMatrix1to9(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
[[maybe_unused]] static const Kelto_AMatrix3x3 xMatrix9to1(9.0f, 8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f);

// ---- Aligned 3-vector: construction, load and store, arithmetic ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Constructors, "Kelto_AVector3: Constructors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Assignment, "Kelto_AVector3: Assignment");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_LoadAndStore, "Kelto_AVector3: LoadAndStore");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_PlusEquals, "Kelto_AVector3: PlusEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_MinusEquals, "Kelto_AVector3: MinusEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_TimesEquals, "Kelto_AVector3: TimesEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_DivideEquals, "Kelto_AVector3: DivideEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_UnaryMinus, "Kelto_AVector3: UnaryMinus");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Addition, "Kelto_AVector3: Addition");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Subtraction, "Kelto_AVector3: Subtraction");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_ScalarMultiplication, "Kelto_AVector3: ScalarMultiplication");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_ScalarDivision, "Kelto_AVector3: ScalarDivision");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_DotProduct, "Kelto_AVector3: DotProduct");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_CrossProduct, "Kelto_AVector3: CrossProduct");

inline void Kelto_UnitTest_AVector3_Constructors::Run()
{
    Kelto_AVector3 xVectorFromOtherVec(xVec123);
    KELTO_CHECK(xVec123 == xVectorFromOtherVec);
    Kelto_AVector3 xVectorFrom3Floats(1.0f, 2.0f, 3.0f);
    KELTO_CHECK(xVec123 == xVectorFrom3Floats);
    Kelto_AVector3 xVectorFromVec3(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    KELTO_CHECK(xVec123 == xVectorFromVec3);
}

inline void Kelto_UnitTest_AVector3_Assignment::Run()
{
    const Kelto_Vector_3 xVec3(1.0f, 2.0f, 3.0f);
    Kelto_AVector3 xVectorFromOtherVec(0.0f, 0.0f, 0.0f);
    xVectorFromOtherVec = xVec3;
    KELTO_CHECK(xVec123 == xVectorFromOtherVec);

    const Kelto_AVector3 xAlignedVec(1.0f, 2.0f, 3.0f);
    Kelto_AVector3 xVectorFromVec4(0.0f, 0.0f, 0.0f);
    xVectorFromVec4 = xAlignedVec;
    KELTO_CHECK(xVec123 == xVectorFromVec4);
}

inline void Kelto_UnitTest_AVector3_LoadAndStore::Run()
{
    // Six floats exactly: the unaligned accesses at element 3 end at the buffer's end.
    static const float s_afValues[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    float* pfFloats = static_cast<float*>(Kelto_Mem_Allocate(sizeof(s_afValues), 16, __FILE__, __LINE__, 0));
    memcpy(pfFloats, s_afValues, sizeof(s_afValues));
    Kelto_AVector3 xVectorFromFloats;

    xVectorFromFloats.Zero();
    xVectorFromFloats.LoadAligned(pfFloats);
    KELTO_CHECK(xVec123 == xVectorFromFloats);

    xVectorFromFloats.Zero();
    xVectorFromFloats.LoadUnaligned(&pfFloats[3]);
    KELTO_CHECK(xVec456 == xVectorFromFloats);

    memset(pfFloats, 0, sizeof(s_afValues));
    xVec456.StoreAligned(pfFloats);
    xVec123.StoreUnaligned(&pfFloats[3]);
    KELTO_CHECK(pfFloats[0] == 4.0f);
    KELTO_CHECK(pfFloats[1] == 5.0f);
    KELTO_CHECK(pfFloats[2] == 6.0f);
    KELTO_CHECK(pfFloats[3] == 1.0f);
    KELTO_CHECK(pfFloats[4] == 2.0f);
    KELTO_CHECK(pfFloats[5] == 3.0f);
    Kelto_Mem_Deallocate(pfFloats, __FILE__, __LINE__);

    Kelto_Half axHalves[6];
    xVec456.StoreHalves(&axHalves[0]);
    xVec123.StoreHalves(&axHalves[3]);
    KELTO_CHECK(axHalves[0] == 4.0f);
    KELTO_CHECK(axHalves[1] == 5.0f);
    KELTO_CHECK(axHalves[2] == 6.0f);
    KELTO_CHECK(axHalves[3] == 1.0f);
    KELTO_CHECK(axHalves[4] == 2.0f);
    KELTO_CHECK(axHalves[5] == 3.0f);
}

inline void Kelto_UnitTest_AVector3_PlusEquals::Run()
{
    Kelto_AVector3 xVector;
    xVector.Zero();
    xVector += xVec100;
    KELTO_CHECK(xVector == xVec100);
    xVector += xVec010;
    xVector += xVec001;
    KELTO_CHECK(xVector == xVec111);
    xVector = xVec123;
    xVector += xVecMinus123;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector3);
}

inline void Kelto_UnitTest_AVector3_MinusEquals::Run()
{
    Kelto_AVector3 xVector;
    xVector.Zero();
    xVector -= xVec100;
    xVector -= xVec010;
    xVector -= xVec001;
    KELTO_CHECK(xVector == xVecMinus111);
    xVector = xVec123;
    xVector -= xVec123;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector3);
}

inline void Kelto_UnitTest_AVector3_TimesEquals::Run()
{
    Kelto_AVector3 xVector(xVec123);
    xVector *= 2.0f;
    KELTO_CHECK(xVector == xVec246);
    xVector = xVec123;
    xVector *= -1.0f;
    KELTO_CHECK(xVector == xVecMinus123);
    xVector = xVec123;
    xVector *= 0.0f;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector3);
}

inline void Kelto_UnitTest_AVector3_DivideEquals::Run()
{
    Kelto_AVector3 xVector(xVec246);
    xVector /= 2.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec123));
    xVector = xVec123;
    xVector /= -1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals( xVecMinus123 ));
    xVector = xVec123;
    xVector /= 1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals( xVec123 ));
}

inline void Kelto_UnitTest_AVector3_UnaryMinus::Run() { KELTO_CHECK(-xVec123 == xVecMinus123); }

inline void Kelto_UnitTest_AVector3_Addition::Run()
{
    Kelto_AVector3 xVector;
    xVector = xVec123 + xVec123;
    KELTO_CHECK(xVector == xVec246);
    xVector = xVec123 + xVecMinus123;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector3);
    xVector = xVec123 + Kelto_Maths::ZeroAVector3;
    KELTO_CHECK(xVector == xVec123);
    xVector = xVec100 + xVec010 + xVec001;
    KELTO_CHECK(xVector == xVec111);
}

inline void Kelto_UnitTest_AVector3_Subtraction::Run()
{
    Kelto_AVector3 xVector;
    xVector = Kelto_Maths::ZeroAVector3 - xVec100 - xVec010 - xVec001;
    KELTO_CHECK(xVector == xVecMinus111);
    xVector = xVec123 - xVec123;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector3);
    xVector = xVec123 - xVecMinus123;
    KELTO_CHECK(xVector == xVec246);
}

inline void Kelto_UnitTest_AVector3_ScalarMultiplication::Run()
{
    Kelto_AVector3 xVector;
    xVector = xVec123 * 2.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec246));
    xVector = xVec123 * -1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVecMinus123));
    xVector = xVec123 * 0.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(Kelto_Maths::ZeroAVector3));
}

inline void Kelto_UnitTest_AVector3_ScalarDivision::Run()
{
    Kelto_AVector3 xVector;
    xVector = xVec246 / 2.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec123));
    xVector = xVec123 / -1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVecMinus123));
    xVector = xVec123 / 1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec123));
}

inline void Kelto_UnitTest_AVector3_DotProduct::Run()
{
    KELTO_CHECK_CLOSE(0.0f, xVec001.Dot(xVec100), 0.0f);
    KELTO_CHECK_CLOSE(0.0f, xVec010.Dot(xVec100), 0.0f);
    KELTO_CHECK_CLOSE(0.0f, xVec100.Dot(xVec010), 0.0f);
    KELTO_CHECK_CLOSE(1.0f, xVec100.Dot(xVec100), 0.0f);
    Kelto_AVector3 xVector(xVec456);
    xVector.Normalise();
    KELTO_CHECK_CLOSE(1.0f, xVector.Dot(xVector), 1.0e-6f);
    KELTO_CHECK_CLOSE(6.0f, xVec123.Dot(xVec111), 1.0e-6f);
    KELTO_CHECK_CLOSE(1.0f, xVec123.Dot(xVec100), 1.0e-6f);
    KELTO_CHECK_CLOSE(2.0f, xVec123.Dot(xVec010), 1.0e-6f);
    KELTO_CHECK_CLOSE(3.0f, xVec123.Dot(xVec001), 1.0e-6f);
}

inline void Kelto_UnitTest_AVector3_CrossProduct::Run()
{
    KELTO_CHECK(xVec100.ApproximatelyEquals(xVec010 ^ xVec001));
    KELTO_CHECK(xVec010.ApproximatelyEquals(xVec001 ^ xVec100));
    KELTO_CHECK(xVec001.ApproximatelyEquals(xVec100 ^ xVec010));
    KELTO_CHECK((xVec123 ^ xVec456) == -(xVec456 ^ xVec123));
}

// ---- Aligned 3-vector: comparison, normalisation, element access ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Equality, "Kelto_AVector3: Equality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_ApproximateEquality, "Kelto_AVector3: ApproximateEquality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Inequality, "Kelto_AVector3: Inequality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Comparisons, "Kelto_AVector3: Comparisons");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_VectorTimesEquals, "Kelto_AVector3: VectorTimesEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Normalise, "Kelto_AVector3: Normalise");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_NormaliseReturningMagnitude,
                       "Kelto_AVector3: NormaliseReturningMagnitude");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Floor, "Kelto_AVector3: Floor");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Ceiling, "Kelto_AVector3: Ceiling");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Magnitude, "Kelto_AVector3: Magnitude");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_MagnitudeSquared, "Kelto_AVector3: MagnitudeSquared");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Zero, "Kelto_AVector3: Zero");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_GetXYZ, "Kelto_AVector3: GetXYZ");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_SetXYZ, "Kelto_AVector3: SetXYZ");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_GetElement, "Kelto_AVector3: GetElement");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_SetElement, "Kelto_AVector3: SetElement");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AVector3_Select, "Kelto_AVector3: Select");

inline void Kelto_UnitTest_AVector3_Equality::Run()
{
    KELTO_CHECK(xVec100 == xVec100);
    KELTO_CHECK(xVec010 == xVec010);
    KELTO_CHECK(xVec001 == xVec001);
    KELTO_CHECK(!(xVec001 == xVec123));
    KELTO_CHECK(xVecMinus123 == xVecMinus123);
    KELTO_CHECK(!(xVec123 == xVecMinus123));
}

inline void Kelto_UnitTest_AVector3_ApproximateEquality::Run()
{
    const Kelto_AVector3 xVec1(0.1f, 0.2f, 0.3f);
    const Kelto_AVector3 xVec2(0.1001f, 0.2001f, 0.30001f);
    const Kelto_AVector3 xVec3(1.001f, 0.2001f, 0.30001f);
    KELTO_CHECK(xVec1.ApproximatelyEquals(xVec2));
    KELTO_CHECK(!xVec1.ApproximatelyEquals(xVec3));
}

inline void Kelto_UnitTest_AVector3_Inequality::Run()
{
    KELTO_CHECK(!(xVec100 != xVec100));
    KELTO_CHECK(!(xVec010 != xVec010));
    KELTO_CHECK(!(xVec001 != xVec001));
    KELTO_CHECK(xVec001 != xVec123);
    KELTO_CHECK(!(xVecMinus123 != xVecMinus123));
    KELTO_CHECK(xVec123 != xVecMinus123);
}

inline void Kelto_UnitTest_AVector3_Comparisons::Run()
{
    KELTO_CHECK((xVec100 <= xVec100));
    KELTO_CHECK((xVec010 <= xVec010));
    KELTO_CHECK((xVec001 <= xVec001));
    KELTO_CHECK((xVec123 <= xVec123));
    KELTO_CHECK((xVec100 >= xVec100));
    KELTO_CHECK((xVec010 >= xVec010));
    KELTO_CHECK((xVec001 >= xVec001));
    KELTO_CHECK((xVec123 >= xVec123));
    KELTO_CHECK((xVec001 < xVec123));
    KELTO_CHECK((xVec123 < xVec456));
    KELTO_CHECK((xVec111 <= xVec123));
    KELTO_CHECK(!(xVec111 < xVec123));
    KELTO_CHECK((xVecMinus123 < xVec123));
    KELTO_CHECK((xVecMinus123 <= xVec123));
    KELTO_CHECK(!(xVec123 < xVec001));
    KELTO_CHECK(!(xVec456 < xVec123));
    KELTO_CHECK(!(xVec123 <= xVec111));
    KELTO_CHECK(!(xVec123 < xVec111));
    KELTO_CHECK(!(xVec123 < xVecMinus123));
    KELTO_CHECK(!(xVec123 <= xVecMinus123));
    KELTO_CHECK(!(xVec001 > xVec123));
    KELTO_CHECK(!(xVec123 > xVec456));
    KELTO_CHECK(!(xVec111 >= xVec123));
    KELTO_CHECK(!(xVec111 > xVec123));
    KELTO_CHECK(!(xVecMinus123 > xVec123));
    KELTO_CHECK(!(xVecMinus123 >= xVec123));
    KELTO_CHECK((xVec123 >= xVec001));
    KELTO_CHECK((xVec456 > xVec123));
    KELTO_CHECK((xVec123 >= xVec111));
    KELTO_CHECK((xVec123 > xVecMinus123));
    KELTO_CHECK((xVec123 >= xVecMinus123));
}

inline void Kelto_UnitTest_AVector3_VectorTimesEquals::Run()
{
    Kelto_AVector3 xTemp;
    xTemp = xVec100;
    xTemp *= xVec100;
    KELTO_CHECK(xTemp == xVec100);
    xTemp = xVec010;
    xTemp *= xVec010;
    KELTO_CHECK(xTemp == xVec010);
    xTemp = xVec001;
    xTemp *= xVec001;
    KELTO_CHECK(xTemp == xVec001);
    xTemp = xVec123;
    xTemp *= xVec001;
    KELTO_CHECK(Kelto_AVector3(0.0f, 0.0f, 3.0f) == xTemp);
    xTemp = xVec123;
    xTemp *= xVec010;
    KELTO_CHECK(Kelto_AVector3(0.0f, 2.0f, 0.0f) == xTemp);
    xTemp = xVec123;
    xTemp *= xVec100;
    KELTO_CHECK(Kelto_AVector3(1.0f, 0.0f, 0.0f) == xTemp);
}

inline void Kelto_UnitTest_AVector3_Normalise::Run()
{
    Kelto_AVector3 xVector(xVec001);
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec001));
    xVector = xVec010;
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec010));
    xVector = xVec100;
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec100));
    xVector = Kelto_AVector3(2.0f, 0.0f, 0.0f);
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec100));
    xVector = Kelto_AVector3(0.0f, 2.0f, 0.0f);
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec010));
    xVector = Kelto_AVector3(0.0f, 0.0f, 2.0f);
    xVector.Normalise();
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec001));
    xVector = xVec456;
    xVector.Normalise();
    KELTO_CHECK_CLOSE(1.0f, xVector.Magnitude(), 0.001f);
    xVector = Kelto_AVector3(1.0f, 2.0f, 3.0f);
    xVector.Normalise();
    KELTO_CHECK_CLOSE(1.0f, xVector.MagnitudeSquared(), 1.0e-6f);
}

inline void Kelto_UnitTest_AVector3_NormaliseReturningMagnitude::Run()
{
    // Each row: the vector, the magnitude the call returns, the unit vector it leaves.
    const struct
    {
        Kelto_AVector3 xBefore;
        float fMagnitude;
        Kelto_AVector3 xAfter;
    } axRows[] = {
        {xVec001, 1.0f, xVec001},
        {xVec010, 1.0f, xVec010},
        {xVec100, 1.0f, xVec100},
        {Kelto_AVector3(2.0f, 0.0f, 0.0f), 2.0f, xVec100},
        {Kelto_AVector3(0.0f, 2.0f, 0.0f), 2.0f, xVec010},
        {Kelto_AVector3(0.0f, 0.0f, 2.0f), 2.0f, xVec001},
    };
    Kelto_AVector3 xVector(xVec001);
    for (const auto& xRow : axRows)
    {
        xVector = xRow.xBefore;
        KELTO_CHECK_CLOSE(xRow.fMagnitude, xVector.NormaliseReturningMagnitude(), 0.001f);
        KELTO_CHECK(xVector.ApproximatelyEquals(xRow.xAfter));
    }
    xVector = xVec456;
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(77.0f), xVector.NormaliseReturningMagnitude(), 0.001f);
    KELTO_CHECK_CLOSE(1.0f, xVector.Magnitude(), 0.001f);

    // A zero vector is left as it is, not divided by its zero length.
    xVector.Zero();
    const Kelto_AVector3 xVecZero(xVector);
    KELTO_CHECK(xVector.NormaliseReturningMagnitude() == 0.0f);
    KELTO_CHECK(xVector == xVecZero);
    KELTO_CHECK((xVector + xVec123) == xVec123);
}

inline void Kelto_UnitTest_AVector3_Floor::Run()
{
    Kelto_AVector3 xFloats(-5.8f, 1.0f, 2.3f);
    const Kelto_AVector3 xInts(-6.0f, 1.0f, 2.0f);
    xFloats.Floor();
    KELTO_CHECK(xFloats.ApproximatelyEquals( xInts ));
}

inline void Kelto_UnitTest_AVector3_Ceiling::Run()
{
    Kelto_AVector3 xFloats(-5.8f, 1.0f, 2.3f);
    const Kelto_AVector3 xInts(-5.0f, 1.0f, 3.0f);
    xFloats.Ceiling();
    KELTO_CHECK(xFloats.ApproximatelyEquals( xInts ));
}

inline void Kelto_UnitTest_AVector3_Magnitude::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec001.Magnitude(), 0.001f);
    KELTO_CHECK_CLOSE(1.0f, xVec010.Magnitude(), 0.001f);
    KELTO_CHECK_CLOSE(1.0f, xVec100.Magnitude(), 0.001f);
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(3.0f), xVec111.Magnitude(), 0.001f);
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(56.0f), xVec246.Magnitude(), 0.001f);
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(14.0f), xVec123.Magnitude(), 0.001f);
}

inline void Kelto_UnitTest_AVector3_MagnitudeSquared::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec001.MagnitudeSquared(), 0.001f);
    KELTO_CHECK_CLOSE(1.0f, xVec010.MagnitudeSquared(), 0.001f);
    KELTO_CHECK_CLOSE(1.0f, xVec100.MagnitudeSquared(), 0.001f);
    KELTO_CHECK_CLOSE(3.0f, xVec111.MagnitudeSquared(), 0.001f);
    KELTO_CHECK_CLOSE(56.0f, xVec246.MagnitudeSquared(), 0.001f);
    KELTO_CHECK_CLOSE(14.0f, xVec123.MagnitudeSquared(), 0.001f);
}

inline void Kelto_UnitTest_AVector3_Zero::Run()
{
    Kelto_AVector3 xVector(xVec001);
    xVector.Zero();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector3);
    xVector = xVec010;
    xVector.Zero();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector3);
    xVector = xVec100;
    xVector.Zero();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector3);
    xVector = xVec456;
    xVector.Zero();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroAVector3);
}

inline void Kelto_UnitTest_AVector3_GetXYZ::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec123.GetX(), 0.0f);
    KELTO_CHECK_CLOSE(2.0f, xVec123.GetY(), 0.0f);
    KELTO_CHECK_CLOSE(3.0f, xVec123.GetZ(), 0.0f);
    KELTO_CHECK_CLOSE(4.0f, xVec456.GetX(), 0.0f);
    KELTO_CHECK_CLOSE(5.0f, xVec456.GetY(), 0.0f);
    KELTO_CHECK_CLOSE(6.0f, xVec456.GetZ(), 0.0f);
}

inline void Kelto_UnitTest_AVector3_SetXYZ::Run()
{
    Kelto_AVector3 xVec4;
    xVec4.Zero();
    xVec4.SetX(1.0f);
    KELTO_CHECK(xVec4 == xVec100);
    xVec4.Zero();
    xVec4.SetY(1.0f);
    KELTO_CHECK(xVec4 == xVec010);
    xVec4.Zero();
    xVec4.SetZ(1.0f);
    KELTO_CHECK(xVec4 == xVec001);
    xVec4.Zero();
    xVec4.SetX(4.0f);
    xVec4.SetY(5.0f);
    xVec4.SetZ(6.0f);
    KELTO_CHECK(xVec4 == xVec456);
}

inline void Kelto_UnitTest_AVector3_GetElement::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec123.GetElement(0), 0.0f);
    KELTO_CHECK_CLOSE(2.0f, xVec123.GetElement(1), 0.0f);
    KELTO_CHECK_CLOSE(3.0f, xVec123.GetElement(2), 0.0f);
    KELTO_CHECK_CLOSE(4.0f, xVec456.GetElement(0), 0.0f);
    KELTO_CHECK_CLOSE(5.0f, xVec456.GetElement(1), 0.0f);
    KELTO_CHECK_CLOSE(6.0f, xVec456.GetElement(2), 0.0f);
}

inline void Kelto_UnitTest_AVector3_SetElement::Run()
{
    Kelto_AVector3 xVec4;
    xVec4.Zero();
    xVec4.SetElement(0, 1.0f);
    KELTO_CHECK(xVec4 == xVec100);
    xVec4.Zero();
    xVec4.SetElement(1, 1.0f);
    KELTO_CHECK(xVec4 == xVec010);
    xVec4.Zero();
    xVec4.SetElement(2, 1.0f);
    KELTO_CHECK(xVec4 == xVec001);
    xVec4.Zero();
    xVec4.SetElement(0, 4.0f);
    xVec4.SetElement(1, 5.0f);
    xVec4.SetElement(2, 6.0f);
    KELTO_CHECK(xVec4 == xVec456);
}

inline void Kelto_UnitTest_AVector3_Select::Run()
{
    // t is (4, 5, 6) and f (7, 8, 9): a lane of the result shows whether the
    // relation held there.
    Kelto_AVector3 xTemp;
    xTemp.SelectEqual(xVec123, xVec123, xVec456, xVec789);
    KELTO_CHECK(xVec456 == xTemp);
    xTemp.SelectEqual(xVec123, xVec111, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(4.0f, 8.0f, 9.0f) == xTemp);
    xTemp.SelectEqual(xVec123, xVec222, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(7.0f, 5.0f, 9.0f) == xTemp);
    xTemp.SelectEqual(xVec123, xVec333, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(7.0f, 8.0f, 6.0f) == xTemp);

    xTemp.SelectNotEqual(xVec123, xVec123, xVec456, xVec789);
    KELTO_CHECK(xVec789 == xTemp);
    xTemp.SelectNotEqual(xVec123, xVec111, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(7.0f, 5.0f, 6.0f) == xTemp);
    xTemp.SelectNotEqual(xVec123, xVec222, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(4.0f, 8.0f, 6.0f) == xTemp);
    xTemp.SelectNotEqual(xVec123, xVec333, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(4.0f, 5.0f, 9.0f) == xTemp);

    xTemp.SelectLess(xVec123, xVec123, xVec456, xVec789);
    KELTO_CHECK(xVec789 == xTemp);
    xTemp.SelectLess(xVec456, xVec123, xVec456, xVec789);
    KELTO_CHECK(xVec789 == xTemp);
    xTemp.SelectLess(xVec123, xVec456, xVec456, xVec789);
    KELTO_CHECK(xVec456 == xTemp);
    xTemp.SelectLess(xVec001, xVec111, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(4.0f, 5.0f, 9.0f) == xTemp);
    xTemp.SelectLess(xVec010, xVec111, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(4.0f, 8.0f, 6.0f) == xTemp);
    xTemp.SelectLess(xVec100, xVec111, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(7.0f, 5.0f, 6.0f) == xTemp);

    xTemp.SelectLessEqual(xVec123, xVec123, xVec456, xVec789);
    KELTO_CHECK(xVec456 == xTemp);
    xTemp.SelectLessEqual(xVec456, xVec123, xVec456, xVec789);
    KELTO_CHECK(xVec789 == xTemp);
    xTemp.SelectLessEqual(xVec123, xVec456, xVec456, xVec789);
    KELTO_CHECK(xVec456 == xTemp);
    xTemp.SelectLessEqual(xVec002, xVec111, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(4.0f, 5.0f, 9.0f) == xTemp);
    xTemp.SelectLessEqual(xVec020, xVec111, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(4.0f, 8.0f, 6.0f) == xTemp);
    xTemp.SelectLessEqual(xVec200, xVec111, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(7.0f, 5.0f, 6.0f) == xTemp);

    xTemp.SelectGreater(xVec123, xVec123, xVec456, xVec789);
    KELTO_CHECK(xVec789 == xTemp);
    xTemp.SelectGreater(xVec123, xVec456, xVec456, xVec789);
    KELTO_CHECK(xVec789 == xTemp);
    xTemp.SelectGreater(xVec456, xVec123, xVec456, xVec789);
    KELTO_CHECK(xVec456 == xTemp);
    xTemp.SelectGreater(xVec111, xVec001, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(4.0f, 5.0f, 9.0f) == xTemp);
    xTemp.SelectGreater(xVec111, xVec010, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(4.0f, 8.0f, 6.0f) == xTemp);
    xTemp.SelectGreater(xVec111, xVec100, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(7.0f, 5.0f, 6.0f) == xTemp);

    xTemp.SelectGreaterEqual(xVec123, xVec123, xVec456, xVec789);
    KELTO_CHECK(xVec456 == xTemp);
    xTemp.SelectGreaterEqual(xVec123, xVec456, xVec456, xVec789);
    KELTO_CHECK(xVec789 == xTemp);
    xTemp.SelectGreaterEqual(xVec456, xVec123, xVec456, xVec789);
    KELTO_CHECK(xVec456 == xTemp);
    xTemp.SelectGreaterEqual(xVec111, xVec002, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(4.0f, 5.0f, 9.0f) == xTemp);
    xTemp.SelectGreaterEqual(xVec111, xVec020, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(4.0f, 8.0f, 6.0f) == xTemp);
    xTemp.SelectGreaterEqual(xVec111, xVec200, xVec456, xVec789);
    KELTO_CHECK(Kelto_AVector3(7.0f, 5.0f, 6.0f) == xTemp);
}

// ---- Aligned 3x3 matrix ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_Constructors, "Kelto_AMatrix3x3: Constructors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_FromToMat3, "Kelto_AMatrix3x3: FromToMat3");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_Assignment, "Kelto_AMatrix3x3: Assignment");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_GetColumns, "Kelto_AMatrix3x3: GetColumns");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_Transpose, "Kelto_AMatrix3x3: Transpose");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_ApplyMatrixToVector, "Kelto_AMatrix3x3: ApplyMatrixToVector");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_ApplyTransposeToVector, "Kelto_AMatrix3x3: ApplyTransposeToVector");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_Identity, "Kelto_AMatrix3x3: Identity");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_MatrixMultiply, "Kelto_AMatrix3x3: MatrixMultiply");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_Scaling, "Kelto_AMatrix3x3: Scaling");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_Zero, "Kelto_AMatrix3x3: Zero");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_Equality, "Kelto_AMatrix3x3: Equality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_AMatrix3x3_Inquality, "Kelto_AMatrix3x3: Inquality");

inline void Kelto_UnitTest_AMatrix3x3_Constructors::Run()
{
    Kelto_AMatrix3x3 xMatrix(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
    KELTO_CHECK(1.0f == xMatrix.GetElement(0,0));
    KELTO_CHECK(2.0f == xMatrix.GetElement(0,1));
    KELTO_CHECK(3.0f == xMatrix.GetElement(0,2));
    KELTO_CHECK(4.0f == xMatrix.GetElement(1,0));
    KELTO_CHECK(5.0f == xMatrix.GetElement(1,1));
    KELTO_CHECK(6.0f == xMatrix.GetElement(1,2));
    KELTO_CHECK(7.0f == xMatrix.GetElement(2,0));
    KELTO_CHECK(8.0f == xMatrix.GetElement(2,1));
    KELTO_CHECK(9.0f == xMatrix.GetElement(2,2));

    Kelto_AMatrix3x3 xMatrixFromColumns(xVec123, xVec456, xVec789);
    KELTO_CHECK(xVec123 == xMatrixFromColumns.GetColumn0());
    KELTO_CHECK(xVec456 == xMatrixFromColumns.GetColumn1());
    KELTO_CHECK(xVec789 == xMatrixFromColumns.GetColumn2());

    Kelto_AMatrix3x3 xMatrixFromOtherMatrix(xMatrix);
    KELTO_CHECK(xMatrix == xMatrixFromOtherMatrix);
}

inline void Kelto_UnitTest_AMatrix3x3_FromToMat3::Run()
{
    const Kelto_Matrix_3x3 xMat3(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
    Kelto_Matrix_3x3 xMat3Temp;
    Kelto_AMatrix3x3 xMat4Temp;
    xMatrix1to9.ToMatrix_3x3(xMat3Temp);
    KELTO_CHECK(xMat3Temp == xMat3);
    xMat4Temp.FromMat3(xMat3);
    KELTO_CHECK(xMat4Temp == xMatrix1to9);
}

inline void Kelto_UnitTest_AMatrix3x3_Assignment::Run()
{
    Kelto_AMatrix3x3 xMatrix;
    xMatrix = xMatrix1to9;
    KELTO_CHECK(xMatrix1to9 == xMatrix);
}

inline void Kelto_UnitTest_AMatrix3x3_GetColumns::Run()
{
    KELTO_CHECK(Kelto_AVector3(1.0f, 4.0f, 7.0f) == xMatrix1to9.GetColumn0());
    KELTO_CHECK(Kelto_AVector3(2.0f, 5.0f, 8.0f) == xMatrix1to9.GetColumn1());
    KELTO_CHECK(Kelto_AVector3(3.0f, 6.0f, 9.0f) == xMatrix1to9.GetColumn2());
}

inline void Kelto_UnitTest_AMatrix3x3_Transpose::Run()
{
    Kelto_AMatrix3x3 xMatrix(xMatrix1to9);
    xMatrix.Transpose();
    KELTO_CHECK(Kelto_AMatrix3x3(1.0f, 4.0f, 7.0f, 2.0f, 5.0f, 8.0f, 3.0f, 6.0f, 9.0f) == xMatrix);
}

inline void Kelto_UnitTest_AMatrix3x3_ApplyMatrixToVector::Run()
{
    // The row sums: the matrix applied to a column vector.
    const Kelto_AVector3 xVec = xVec111 * xMatrix1to9;
    KELTO_CHECK(xVec.ApproximatelyEquals(Kelto_AVector3(6.0f, 15.0f, 24.0f)));
}

inline void Kelto_UnitTest_AMatrix3x3_ApplyTransposeToVector::Run()
{
    // The column sums.
    const Kelto_AVector3 xVec = xMatrix1to9.TransposeMultiply(xVec111);
    KELTO_CHECK(xVec.ApproximatelyEquals(Kelto_AVector3(12.0f, 15.0f, 18.0f)));
}

inline void Kelto_UnitTest_AMatrix3x3_Identity::Run()
{
    const Kelto_AMatrix3x3 xMatrix(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_AMatrix3x3 xMatrix2;
    xMatrix2.SetIdentity();
    KELTO_CHECK(Kelto_Maths::IdentityAMatrix3x3 == xMatrix);
    KELTO_CHECK(Kelto_Maths::IdentityAMatrix3x3 == xMatrix2);
}

inline void Kelto_UnitTest_AMatrix3x3_MatrixMultiply::Run()
{
    // Each column of the left operand goes through the right one; the other
    // order gives (30, 84, 138), (24, 69, 114), (18, 54, 90).
    const Kelto_AMatrix3x3 xMatrix = xMatrix1to9 * xMatrix9to1;
    KELTO_CHECK(Kelto_AVector3(90.0f, 54.0f, 18.0f).ApproximatelyEquals(xMatrix.GetColumn0()));
    KELTO_CHECK(Kelto_AVector3(114.0f, 69.0f, 24.0f).ApproximatelyEquals(xMatrix.GetColumn1()));
    KELTO_CHECK(Kelto_AVector3(138.0f, 84.0f, 30.0f).ApproximatelyEquals(xMatrix.GetColumn2()));
}

inline void Kelto_UnitTest_AMatrix3x3_Scaling::Run()
{
    Kelto_AMatrix3x3 xMatrix(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
    const Kelto_AVector3 xVec1(2.0f, 8.0f, 14.0f);
    const Kelto_AVector3 xVec2(4.0f, 10.0f, 16.0f);
    const Kelto_AVector3 xVec3(6.0f, 12.0f, 18.0f);
    xMatrix = xMatrix * 2.0f;
    KELTO_CHECK(xVec1.ApproximatelyEquals(xMatrix.GetColumn0()));
    KELTO_CHECK(xVec2.ApproximatelyEquals(xMatrix.GetColumn1()));
    KELTO_CHECK(xVec3.ApproximatelyEquals(xMatrix.GetColumn2()));
}

inline void Kelto_UnitTest_AMatrix3x3_Zero::Run()
{
    Kelto_AMatrix3x3 xMatrix(xMatrix1to9);
    xMatrix.Zero();
    for (unsigned i = 0; i < 9; ++i)
        KELTO_CHECK_EQUAL(0.0f, xMatrix.GetElement(i / 3, i % 3));
}

// xMatrix0 is 1 to 9, xMatrixN (N from 1 to 9) the same with its N-th element
// 0, and xMatrix10 a second 1 to 9: each stored element differs once.
#define KELTO_UNITTEST_AMATRIX3X3_ELEVEN_MATRICES                                                    \
    const Kelto_AMatrix3x3 xMatrix0(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_AMatrix3x3 xMatrix1(0.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_AMatrix3x3 xMatrix2(1.0f, 0.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_AMatrix3x3 xMatrix3(1.0f, 2.0f, 0.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_AMatrix3x3 xMatrix4(1.0f, 2.0f, 3.0f, 0.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_AMatrix3x3 xMatrix5(1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 6.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_AMatrix3x3 xMatrix6(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_AMatrix3x3 xMatrix7(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0.0f, 8.0f, 9.0f);           \
    const Kelto_AMatrix3x3 xMatrix8(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 0.0f, 9.0f);           \
    const Kelto_AMatrix3x3 xMatrix9(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 0.0f);           \
    const Kelto_AMatrix3x3 xMatrix10(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f)

inline void Kelto_UnitTest_AMatrix3x3_Equality::Run()
{
    KELTO_UNITTEST_AMATRIX3X3_ELEVEN_MATRICES;
    KELTO_CHECK(xMatrix0 == xMatrix0);
    KELTO_CHECK(xMatrix0 == xMatrix10);
    KELTO_CHECK(!(xMatrix0 == xMatrix1));
    KELTO_CHECK(!(xMatrix0 == xMatrix2));
    KELTO_CHECK(!(xMatrix0 == xMatrix3));
    KELTO_CHECK(!(xMatrix0 == xMatrix4));
    KELTO_CHECK(!(xMatrix0 == xMatrix5));
    KELTO_CHECK(!(xMatrix0 == xMatrix6));
    KELTO_CHECK(!(xMatrix0 == xMatrix7));
    KELTO_CHECK(!(xMatrix0 == xMatrix8));
    KELTO_CHECK(!(xMatrix0 == xMatrix9));
}

inline void Kelto_UnitTest_AMatrix3x3_Inquality::Run()
{
    KELTO_UNITTEST_AMATRIX3X3_ELEVEN_MATRICES;
    KELTO_CHECK(!(xMatrix0 != xMatrix0));
    KELTO_CHECK(!(xMatrix0 != xMatrix10));
    KELTO_CHECK((xMatrix0 != xMatrix1));
    KELTO_CHECK((xMatrix0 != xMatrix2));
    KELTO_CHECK((xMatrix0 != xMatrix3));
    KELTO_CHECK((xMatrix0 != xMatrix4));
    KELTO_CHECK((xMatrix0 != xMatrix5));
    KELTO_CHECK((xMatrix0 != xMatrix6));
    KELTO_CHECK((xMatrix0 != xMatrix7));
    KELTO_CHECK((xMatrix0 != xMatrix8));
    KELTO_CHECK((xMatrix0 != xMatrix9));
}

#undef KELTO_UNITTEST_AMATRIX3X3_ELEVEN_MATRICES

// ---- Quaternion on aligned vectors; compressed 3-vector ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_RotateVectorAligned, "Kelto_Quat: RotateVectorAligned");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_FromRotationAligned, "Kelto_Quat: FromRotationAligned");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_CompressedVector3_CompressionAndExtraction,
                       "Kelto_CompressedVector3: CompressionAndExtraction");

inline void Kelto_UnitTest_Quat_RotateVectorAligned::Run()
{
    Kelto_AVector3 xTemp;
    Kelto_Quat xQuat;
    Kelto_Matrix_3x3 xMatrix;

    // The identity turns nothing, in every lane.
    xTemp = Kelto_Maths::IdentityQuat.RotateVectorAligned(xVec123);
    KELTO_CHECK(xVec123 == xTemp);
    xTemp = Kelto_Maths::IdentityQuat.RotateVectorAligned(xVecMinus123);
    KELTO_CHECK(xVecMinus123 == xTemp);

    // A quarter turn about y takes z to x.
    xQuat.FromEuler(Kelto_Euler_3(0.0f, fHalfPi, 0.0f));
    xTemp = xQuat.RotateVectorAligned(xVec010);
    KELTO_CHECK(xVec010.ApproximatelyEquals(xTemp));
    xTemp = xQuat.RotateVectorAligned(xVec001);
    KELTO_CHECK(xVec100.ApproximatelyEquals(xTemp));

    // A quarter turn back about x takes z to y, by the quaternion and by the matrix.
    xQuat.FromEuler(Kelto_Euler_3(-fHalfPi, 0.0f, 0.0f));
    xTemp = xQuat.RotateVectorAligned(xVec100);
    KELTO_CHECK(xVec100.ApproximatelyEquals(xTemp));
    xTemp = xQuat.RotateVectorAligned(xVec001);
    KELTO_CHECK(xVec010.ApproximatelyEquals(xTemp));
    Kelto_Euler_3(-fHalfPi, 0.0f, 0.0f).ToMatrix(xMatrix);
    xTemp = xVec001 * xMatrix;
    KELTO_CHECK(xVec010.ApproximatelyEquals(xTemp));

    // A quarter turn about z takes x to y.
    xQuat.FromEuler(Kelto_Euler_3(0.0f, 0.0f, fHalfPi));
    xTemp = xQuat.RotateVectorAligned(xVec001);
    KELTO_CHECK(xVec001.ApproximatelyEquals(xTemp));
    xTemp = xQuat.RotateVectorAligned(xVec100);
    KELTO_CHECK(xVec010.ApproximatelyEquals(xTemp));
}

inline void Kelto_UnitTest_Quat_FromRotationAligned::Run()
{
    Kelto_Quat xQuat;
    Kelto_AVector3 xAxis111(xVec111);
    xAxis111.Normalise();
    Kelto_AVector3 xAxis123(xVec123);
    xAxis123.Normalise();

    xQuat.FromRotationAligned(0.0f, xAxis111);
    KELTO_CHECK(xQuat.ApproximatelyEquals(Kelto_Maths::IdentityQuat));

    // A quarter turn about (1, 2, 3) / sqrt(14): (sin(pi/4) axis, cos(pi/4)).
    xQuat.FromRotationAligned(fHalfPi, xAxis123);
    const float s = Kelto_Maths::Sqrt(0.5f);
    const float k = 1.0f / Kelto_Maths::Sqrt(14.0f);
    const Kelto_Quat xQuat2(1.0f * s * k, 2.0f * s * k, 3.0f * s * k, s);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat2));
}

inline void Kelto_UnitTest_CompressedVector3_CompressionAndExtraction::Run()
{
    float fX;
    float fY;
    float fZ;

    // 0.5 * 255 = 127.5 goes to the even 128; the low byte is unused.
    const Kelto_CompressedVector3<Kelto_CompressedVector3Layout_Unsigned888> xUnsigned888(0.125f, 0.25f, 0.5f);
    KELTO_CHECK_EQUAL(Kelto_UnitTestHex{0x80402000u}, Kelto_UnitTestHex{xUnsigned888.GetPackedValue()});
    xUnsigned888.Extract(fX, fY, fZ);
    KELTO_CHECK_CLOSE(0.125f, fX, 0.004f);
    KELTO_CHECK_CLOSE(0.25f, fY, 0.004f);
    KELTO_CHECK_CLOSE(0.5f, fZ, 0.004f);

    // -0.5 * 1023 = -511.5 goes to the even -512; 1 is the 10-bit field's largest value.
    const Kelto_CompressedVector3<Kelto_CompressedVector3Layout_Signed111110> xSigned111110(0.0f, -0.5f, 1.0f);
    KELTO_CHECK_EQUAL(Kelto_UnitTestHex{0x7FF00000u}, Kelto_UnitTestHex{xSigned111110.GetPackedValue()});
    xSigned111110.Extract(fX, fY, fZ);
    KELTO_CHECK_CLOSE(0.0f, fX, 0.001f);
    KELTO_CHECK_CLOSE(-0.5f, fY, 0.001f);
    KELTO_CHECK_CLOSE(1.0f, fZ, 0.002f);

    // -0.123 * 63 = -7.749 goes to the nearest, -8, in the top seven bits.
    const Kelto_CompressedVector3<Kelto_CompressedVector3Layout_Signed71114> xSigned71114(-0.123f, 0.345f, 0.567f);
    KELTO_CHECK_EQUAL(Kelto_UnitTestHex{0xF0585224u}, Kelto_UnitTestHex{xSigned71114.GetPackedValue()});
    xSigned71114.Extract(fX, fY, fZ);
    KELTO_CHECK_CLOSE(-0.123f, fX, 0.016f);
    KELTO_CHECK_CLOSE(0.345f, fY, 0.001f);
    KELTO_CHECK_CLOSE(0.567f, fZ, 0.00012f);

    // Divided by the range 32 first; the top byte is unused.
    const Kelto_CompressedVector3<Kelto_CompressedVector3Layout_Signed888Range32> xSigned888(-10.5f, 3.3f, 16.8f);
    KELTO_CHECK_EQUAL(Kelto_UnitTestHex{0x00430DD6u}, Kelto_UnitTestHex{xSigned888.GetPackedValue()});
    xSigned888.Extract(fX, fY, fZ);
    KELTO_CHECK_CLOSE(-10.5f, fX, 0.128f);
    KELTO_CHECK_CLOSE(3.3f, fY, 0.128f);
    KELTO_CHECK_CLOSE(16.8f, fZ, 0.128f);
}
