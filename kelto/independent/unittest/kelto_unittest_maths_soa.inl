// The structure-of-arrays suite's fixtures and checks. Included at namespace
// scope after kelto_unittest.h and the structure-of-arrays header, by the
// program and by GoogleTests that run the same checks against a broken
// variant. The tests are declared in the order in which
// kelto_unittest_maths_soa.cpp registers them. Every value is a small whole
// number, so every result and comparison is exact.

// ---- Four-float fixtures: a name spells lanes 0 to 3 ----

[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat1234(1.0f, 2.0f, 3.0f, 4.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat1234B(1.0f, 2.0f, 3.0f, 4.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat0234(0.0f, 2.0f, 3.0f, 4.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat1034(1.0f, 0.0f, 3.0f, 4.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat1204(1.0f, 2.0f, 0.0f, 4.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat1230(1.0f, 2.0f, 3.0f, 0.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat0000(0.0f, 0.0f, 0.0f, 0.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat1000(1.0f, 0.0f, 0.0f, 0.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat0100(0.0f, 1.0f, 0.0f, 0.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat0010(0.0f, 0.0f, 1.0f, 0.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat0001(0.0f, 0.0f, 0.0f, 1.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat1111(1.0f, 1.0f, 1.0f, 1.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat0111(0.0f, 1.0f, 1.0f, 1.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat1011(1.0f, 0.0f, 1.0f, 1.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat1101(1.0f, 1.0f, 0.0f, 1.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat1110(1.0f, 1.0f, 1.0f, 0.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat2468(2.0f, 4.0f, 6.0f, 8.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat2222(2.0f, 2.0f, 2.0f, 2.0f);
[[maybe_unused]] static const Kelto_SoA_Float xSoaFloat3333(3.0f, 3.0f, 3.0f, 3.0f);

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SoA_Float_Equality, "Kelto_SoA_Float: Equality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SoA_Float_Inequality, "Kelto_SoA_Float: Inequality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SoA_Float_Constructors, "Kelto_SoA_Float: Constructors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SoA_Float_Multiply, "Kelto_SoA_Float: Multiply");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SoA_Float_Addition, "Kelto_SoA_Float: Addition");

// ---- Vector fixtures: a name gives lanes 0 to 3, each as its x, y and z digits ----

[[maybe_unused]] static const Kelto_SoA_Vector_3 xVec_100_100_100_100(xSoaFloat1111, xSoaFloat0000, xSoaFloat0000);
[[maybe_unused]] static const Kelto_SoA_Vector_3 xVec_010_010_010_010(xSoaFloat0000, xSoaFloat1111, xSoaFloat0000);
[[maybe_unused]] static const Kelto_SoA_Vector_3 xVec_001_001_001_001(xSoaFloat0000, xSoaFloat0000, xSoaFloat1111);
[[maybe_unused]] static const Kelto_SoA_Vector_3 xVec_100_010_001_000(xSoaFloat1000, xSoaFloat0100, xSoaFloat0010);
[[maybe_unused]] static const Kelto_SoA_Vector_3 xVec_123_123_123_123(xSoaFloat1111, xSoaFloat2222, xSoaFloat3333);
[[maybe_unused]] static const Kelto_SoA_Vector_3 xVec_111_111_111_111(xSoaFloat1111, xSoaFloat1111, xSoaFloat1111);
[[maybe_unused]] static const Kelto_SoA_Vector_3 xVec_111_000_000_000(xSoaFloat1000, xSoaFloat1000, xSoaFloat1000);
[[maybe_unused]] static const Kelto_SoA_Vector_3 xVec_000_111_000_000(xSoaFloat0100, xSoaFloat0100, xSoaFloat0100);
[[maybe_unused]] static const Kelto_SoA_Vector_3 xVec_000_000_111_000(xSoaFloat0010, xSoaFloat0010, xSoaFloat0010);
[[maybe_unused]] static const Kelto_SoA_Vector_3 xVec_000_000_000_111(xSoaFloat0001, xSoaFloat0001, xSoaFloat0001);

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SoA_Vector_3_Get, "Kelto_SoA_Vector_3: Get");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SoA_Vector_3_DotProduct, "Kelto_SoA_Vector_3: DotProduct");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SoA_Vector_3_ApplyMatrix, "Kelto_SoA_Vector_3: ApplyMatrix");

// ---- Four floats ----

inline void Kelto_UnitTest_SoA_Float_Equality::Run()
{
    KELTO_CHECK(xSoaFloat1234 == xSoaFloat1234);
    KELTO_CHECK(xSoaFloat1234 == xSoaFloat1234B);
    KELTO_CHECK(xSoaFloat0000 == xSoaFloat0000);
    KELTO_CHECK(xSoaFloat1111 == xSoaFloat1111);
    KELTO_CHECK(!(xSoaFloat0234 == xSoaFloat1234));
    KELTO_CHECK(!(xSoaFloat1034 == xSoaFloat1234));
    KELTO_CHECK(!(xSoaFloat1204 == xSoaFloat1234));
    KELTO_CHECK(!(xSoaFloat1230 == xSoaFloat1234));
    KELTO_CHECK(!(xSoaFloat0000 == xSoaFloat1234));
    KELTO_CHECK(!(xSoaFloat0000 == xSoaFloat0234));
    KELTO_CHECK(!(xSoaFloat0000 == xSoaFloat1034));
    KELTO_CHECK(!(xSoaFloat0000 == xSoaFloat1204));
    KELTO_CHECK(!(xSoaFloat0000 == xSoaFloat1230));
    KELTO_CHECK(!(xSoaFloat0000 == xSoaFloat1111));
}

inline void Kelto_UnitTest_SoA_Float_Inequality::Run()
{
    KELTO_CHECK(!(xSoaFloat1234 != xSoaFloat1234));
    KELTO_CHECK(!(xSoaFloat1234 != xSoaFloat1234B));
    KELTO_CHECK(!(xSoaFloat0000 != xSoaFloat0000));
    KELTO_CHECK(!(xSoaFloat1111 != xSoaFloat1111));
    KELTO_CHECK((xSoaFloat0234 != xSoaFloat1234));
    KELTO_CHECK((xSoaFloat1034 != xSoaFloat1234));
    KELTO_CHECK((xSoaFloat1204 != xSoaFloat1234));
    KELTO_CHECK((xSoaFloat1230 != xSoaFloat1234));
    KELTO_CHECK((xSoaFloat0000 != xSoaFloat1234));
    KELTO_CHECK((xSoaFloat0000 != xSoaFloat0234));
    KELTO_CHECK((xSoaFloat0000 != xSoaFloat1034));
    KELTO_CHECK((xSoaFloat0000 != xSoaFloat1204));
    KELTO_CHECK((xSoaFloat0000 != xSoaFloat1230));
    KELTO_CHECK((xSoaFloat0000 != xSoaFloat1111));
}

inline void Kelto_UnitTest_SoA_Float_Constructors::Run()
{
    KELTO_CHECK(Kelto_SoA_Float(0.0f) == xSoaFloat0000);
    KELTO_CHECK(Kelto_SoA_Float(1.0f) == xSoaFloat1111);
}

inline void Kelto_UnitTest_SoA_Float_Multiply::Run()
{
    KELTO_CHECK(xSoaFloat0000 == (xSoaFloat0000 * xSoaFloat1234));
    KELTO_CHECK(xSoaFloat1111 == (xSoaFloat1111 * xSoaFloat1111));
    KELTO_CHECK(xSoaFloat1234 == (xSoaFloat1111 * xSoaFloat1234));
    KELTO_CHECK(xSoaFloat1234 == (xSoaFloat1234 * xSoaFloat1111));
    KELTO_CHECK(xSoaFloat0234 == (xSoaFloat1234 * xSoaFloat0111));
    KELTO_CHECK(xSoaFloat1034 == (xSoaFloat1234 * xSoaFloat1011));
    KELTO_CHECK(xSoaFloat1204 == (xSoaFloat1234 * xSoaFloat1101));
    KELTO_CHECK(xSoaFloat1230 == (xSoaFloat1234 * xSoaFloat1110));
}

inline void Kelto_UnitTest_SoA_Float_Addition::Run()
{
    KELTO_CHECK(xSoaFloat0000 == (xSoaFloat0000 + xSoaFloat0000));
    KELTO_CHECK(xSoaFloat1111 == (xSoaFloat1111 + xSoaFloat0000));
    KELTO_CHECK(xSoaFloat1111 == (xSoaFloat0000 + xSoaFloat1111));
    KELTO_CHECK(xSoaFloat1234 == (xSoaFloat0000 + xSoaFloat1234));
    KELTO_CHECK(xSoaFloat1234 == (xSoaFloat1234 + xSoaFloat0000));
    KELTO_CHECK(xSoaFloat2468 == (xSoaFloat1234 + xSoaFloat1234));
}

// ---- Four 3-vectors ----

inline void Kelto_UnitTest_SoA_Vector_3_Get::Run()
{
    const Kelto_SoA_Float xSoaFloat1471(1.0f, 4.0f, 7.0f, 1.0f);
    const Kelto_SoA_Float xSoaFloat2582(2.0f, 5.0f, 8.0f, 2.0f);
    const Kelto_SoA_Float xSoaFloat3693(3.0f, 6.0f, 9.0f, 3.0f);
    const Kelto_SoA_Vector_3 xVec_123_456_789_123(xSoaFloat1471, xSoaFloat2582, xSoaFloat3693);
    KELTO_CHECK(xSoaFloat1471 == xVec_123_456_789_123.GetXXXX());
    KELTO_CHECK(xSoaFloat2582 == xVec_123_456_789_123.GetYYYY());
    KELTO_CHECK(xSoaFloat3693 == xVec_123_456_789_123.GetZZZZ());
}

inline void Kelto_UnitTest_SoA_Vector_3_DotProduct::Run()
{
    KELTO_CHECK(xSoaFloat0000 == xVec_001_001_001_001 * xVec_100_100_100_100);
    KELTO_CHECK(xSoaFloat0000 == xVec_010_010_010_010 * xVec_100_100_100_100);
    KELTO_CHECK(xSoaFloat0000 == xVec_100_100_100_100 * xVec_010_010_010_010);
    KELTO_CHECK(xSoaFloat1111 == xVec_100_100_100_100 * xVec_100_100_100_100);
    KELTO_CHECK(xSoaFloat1111 == xVec_010_010_010_010 * xVec_010_010_010_010);
    KELTO_CHECK(xSoaFloat1111 == xVec_001_001_001_001 * xVec_001_001_001_001);
    KELTO_CHECK(Kelto_SoA_Float(14.0f) == xVec_123_123_123_123 * xVec_123_123_123_123);
    KELTO_CHECK(Kelto_SoA_Float(1.0f, 2.0f, 3.0f, 0.0f) == xVec_123_123_123_123 * xVec_100_010_001_000);
}

inline void Kelto_UnitTest_SoA_Vector_3_ApplyMatrix::Run()
{
    // Rows (1, 2, 3), (4, 5, 6), (7, 8, 9): (1, 1, 1) becomes (6, 15, 24).
    const Kelto_AMatrix3x3 xMatrix(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);

    Kelto_SoA_Vector_3 xVec(xVec_111_111_111_111.ApplyMatrix(xMatrix));
    KELTO_CHECK(Kelto_SoA_Float(6.0f, 6.0f, 6.0f, 6.0f) == xVec.GetXXXX());
    KELTO_CHECK(Kelto_SoA_Float(15.0f, 15.0f, 15.0f, 15.0f) == xVec.GetYYYY());
    KELTO_CHECK(Kelto_SoA_Float(24.0f, 24.0f, 24.0f, 24.0f) == xVec.GetZZZZ());

    xVec = xVec_111_000_000_000.ApplyMatrix(xMatrix);
    KELTO_CHECK(Kelto_SoA_Float( 6.0f, 0.0f, 0.0f, 0.0f) == xVec.GetXXXX());
    KELTO_CHECK(Kelto_SoA_Float(15.0f, 0.0f, 0.0f, 0.0f) == xVec.GetYYYY());
    KELTO_CHECK(Kelto_SoA_Float(24.0f, 0.0f, 0.0f, 0.0f) == xVec.GetZZZZ());

    xVec = xVec_000_111_000_000.ApplyMatrix(xMatrix);
    KELTO_CHECK(Kelto_SoA_Float(0.0f, 6.0f, 0.0f, 0.0f) == xVec.GetXXXX());
    KELTO_CHECK(Kelto_SoA_Float(0.0f, 15.0f, 0.0f, 0.0f) == xVec.GetYYYY());
    KELTO_CHECK(Kelto_SoA_Float(0.0f, 24.0f, 0.0f, 0.0f) == xVec.GetZZZZ());

    xVec = xVec_000_000_111_000.ApplyMatrix(xMatrix);
    KELTO_CHECK(Kelto_SoA_Float(0.0f, 0.0f, 6.0f, 0.0f) == xVec.GetXXXX());
    KELTO_CHECK(Kelto_SoA_Float(0.0f, 0.0f, 15.0f, 0.0f) == xVec.GetYYYY());
    KELTO_CHECK(Kelto_SoA_Float(0.0f, 0.0f, 24.0f, 0.0f) == xVec.GetZZZZ());

    xVec = xVec_000_000_000_111.ApplyMatrix(xMatrix);
    KELTO_CHECK(Kelto_SoA_Float(0.0f, 0.0f, 0.0f, 6.0f) == xVec.GetXXXX());
    KELTO_CHECK(Kelto_SoA_Float(0.0f, 0.0f, 0.0f, 15.0f) == xVec.GetYYYY());
    KELTO_CHECK(Kelto_SoA_Float(0.0f, 0.0f, 0.0f, 24.0f) == xVec.GetZZZZ());
}
