// The maths suite's checks. Included at namespace scope after kelto_unittest.h
// and the maths headers, by the program and by GoogleTests that run the same
// checks against a broken variant. The tests are declared in the order in
// which kelto_unittest_maths.cpp registers them.

// ---- Segments and rays ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Segment_NearestPointOnLineSegment, "Segment: NearestPointOnLineSegment");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Segment_GetMinDistSqdBetweenLineSegmentAndRay,
                       "Segment: GetMinDistSqdBetweenLineSegmentAndRay");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Segment_RayIntersects, "Segment: RayIntersects");

inline void Kelto_UnitTest_Segment_NearestPointOnLineSegment::Run()
{
    const Kelto_Vector_3 xStart(0.0f, 2.0f, 0.0f);
    const Kelto_Vector_3 xEnd(2.0f, 0.0f, 0.0f);
    const Kelto_Vector_3 xPoint(0.0f, 0.0f, 0.0f);
    const Kelto_Vector_3 xTarget(1.0f, 1.0f, 0.0f);
    Kelto_Vector_3 xNearest;
    Kelto_Maths::NearestPointOnLineSegment(xStart, xEnd, xPoint, xNearest);
    KELTO_CHECK(xNearest.ApproximatelyEquals(xTarget));

    const Kelto_AVector3 xAStart(xStart);
    const Kelto_AVector3 xAEnd(xEnd);
    const Kelto_AVector3 xAPoint(xPoint);
    const Kelto_AVector3 xATarget(xTarget);
    Kelto_AVector3 xANearest;
    Kelto_Maths::NearestPointOnLineSegment(xAStart, xAEnd, xAPoint, xANearest);
    KELTO_CHECK(xANearest.ApproximatelyEquals(xATarget));
}

inline void Kelto_UnitTest_Segment_GetMinDistSqdBetweenLineSegmentAndRay::Run()
{
    // A ray along z from the origin and a parallel segment one unit away.
    const Kelto_Vector_3 xRayOrigin(0.0f, 0.0f, 0.0f);
    const Kelto_Vector_3 xRayDirection(0.0f, 0.0f, 1.0f);
    const Kelto_Vector_3 xSegmentStart(0.0f, 1.0f, 0.0f);
    const Kelto_Vector_3 xSegmentVector(0.0f, 0.0f, 1.0f);
    KELTO_CHECK_CLOSE(1.0f,
                      Kelto_Maths::GetMinDistSqdBetweenLineSegmentAndRay(xRayOrigin, xRayDirection, xSegmentStart,
                                                                         xSegmentVector),
                      1.0e-6f);
}

inline void Kelto_UnitTest_Segment_RayIntersects::Run()
{
    Kelto_Vector_3 xAlpha(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xBeta(0.0f, 0.0f, 1.0f);
    const Kelto_Vector_3 xCentre(1.0f, 1.0f, 1.0f);
    KELTO_CHECK(Kelto_Maths::RayIntersectsSphere( xAlpha, xBeta, xCentre, 1.5f ));
    KELTO_CHECK(! Kelto_Maths::RayIntersectsSphere( xAlpha, xBeta, xCentre, 0.8f ));

    // The triangle (xCentre, xSecondPoint, xThirdPoint) lies in z = 1 and holds (0, 0, 1).
    const Kelto_Vector_3 xSecondPoint(-1.0f, 1.0f, 1.0f);
    const Kelto_Vector_3 xThirdPoint(0.0f, -1.0f, 1.0f);
    const Kelto_Vector_3 xFourthPoint(0.0f, 2.0f, 1.0f);
    bool b = false;
    KELTO_CHECK_CLOSE(1.0f, Kelto_Maths::RayIntersectsTri(xAlpha, xBeta, xCentre, xSecondPoint, xThirdPoint, b),
                      1.0e-6f);
    KELTO_CHECK(!b);
    KELTO_CHECK_CLOSE(1.0f, Kelto_Maths::RayIntersectsTri(xAlpha, xBeta, xCentre, xThirdPoint, xSecondPoint, b),
                      1.0e-6f);
    KELTO_CHECK(b);
    KELTO_CHECK(KELTO_LOS_MAX_DISTANCE == Kelto_Maths::RayIntersectsTri( xAlpha, xBeta, xCentre, xSecondPoint, xFourthPoint, b ));
    const Kelto_Vector_3 xSecondBeta(0.0f, 1.0f, 0.0f);
    KELTO_CHECK(KELTO_LOS_MAX_DISTANCE == Kelto_Maths::RayIntersectsTri( xAlpha, xSecondBeta, xCentre, xSecondPoint, xThirdPoint, b ));

    const Kelto_AVector3 xAAlpha(xAlpha);
    const Kelto_AVector3 xABeta(xBeta);
    const Kelto_AVector3 xACentre(xCentre);
    const Kelto_AVector3 xASecondPoint(xSecondPoint);
    const Kelto_AVector3 xAThirdPoint(xThirdPoint);
    const Kelto_AVector3 xAFourthPoint(xFourthPoint);
    const Kelto_AVector3 xASecondBeta(xSecondBeta);
    KELTO_CHECK_CLOSE(1.0f,
                      Kelto_Maths::RayIntersectsTri(xAAlpha, xABeta, xACentre, xASecondPoint, xAThirdPoint, b),
                      1.0e-6f);
    KELTO_CHECK(!b);
    KELTO_CHECK_CLOSE(1.0f,
                      Kelto_Maths::RayIntersectsTri(xAAlpha, xABeta, xACentre, xAThirdPoint, xASecondPoint, b),
                      1.0e-6f);
    KELTO_CHECK(b);
    KELTO_CHECK(KELTO_LOS_MAX_DISTANCE == Kelto_Maths::RayIntersectsTri( xAAlpha, xABeta, xACentre, xASecondPoint, xAFourthPoint, b ));
    KELTO_CHECK(KELTO_LOS_MAX_DISTANCE == Kelto_Maths::RayIntersectsTri( xAAlpha, xASecondBeta, xACentre, xASecondPoint, xAThirdPoint, b ));

    Kelto_Bounding_Box xBB;
    xBB.MaxX = 1.0f;
    xBB.MinX = -1.0f;
    xBB.MaxY = 1.0f;
    xBB.MinY = -1.0f;
    xBB.MinZ = 1.0f;
    xBB.MaxZ = 2.0f;
    float fDistance = 0.0f;
    Kelto_Vector_3 xHitPosition;
    Kelto_Vector_3 xNormal;
    KELTO_CHECK(Kelto_Maths::RayIntersectsBoundingBox( xAlpha, xBeta, xBB, &fDistance, &xHitPosition, &b, &xNormal ));
    KELTO_CHECK_CLOSE(1.0f, fDistance, 1.0e-6f);
    KELTO_CHECK(!b);
    KELTO_CHECK_EQUAL(xBeta, xHitPosition);
    KELTO_CHECK_EQUAL(-xBeta, xNormal);
    Kelto_Vector_3 xAlphaTwo(0.0f, 0.0f, 1.5f);
    KELTO_CHECK(Kelto_Maths::RayIntersectsBoundingBox( xAlphaTwo, xBeta, xBB, &fDistance, &xHitPosition, &b, &xNormal ));
    KELTO_CHECK(b);
    KELTO_CHECK(! Kelto_Maths::RayIntersectsBoundingBox( xAlpha, xSecondBeta, xBB, &fDistance, &xHitPosition, &b, &xNormal ));

    // Rays from inside the cube [-1, 1]³: the exit of each is the entry of the
    // reversed ray cast back from outside.
    xBB.MinZ = -1.0f;
    xBB.MaxZ = 1.0f;
    float fDistance2 = 0.0f;
    Kelto_Vector_3 xHitPosition2;
    Kelto_Vector_3 xNormal2;
    for (int i = 0; i < 100; ++i)
    {
        xAlpha.x = Kelto_Random::GetFloatInRange(-1.0f, 1.0f);
        xAlpha.y = Kelto_Random::GetFloatInRange(-1.0f, 1.0f);
        xAlpha.z = Kelto_Random::GetFloatInRange(-1.0f, 1.0f);
        if (i > 90)
        {
            // The last passes start on a face.
            const int r = Kelto_Random::GetInt(0, 5);
            xAlpha.SetElement(r / 2, (r & 1) ? 1.0f : -1.0f);
        }
        xBeta.SetRandomUnit();
        KELTO_CHECK(Kelto_Maths::RayIntersectsBoundingBox_AllowInside(xAlpha, xBeta, xBB, &fDistance, &xHitPosition, &b, &xNormal));
        KELTO_CHECK(b);

        // A ray that grazes the face it starts on has no well-defined exit.
        bool bGrazing = false;
        for (int j = 0; j < 3 && !bGrazing; ++j)
        {
            if (Kelto_Maths::Abs(xAlpha.GetElement(j)) > 0.99f)
            {
                Kelto_Vector_3 xAxis(0.0f, 0.0f, 0.0f);
                xAxis.SetElement(j, 1.0f);
                bGrazing = Kelto_Maths::Abs(xAxis.Dot(xBeta)) < 0.001f;
            }
        }
        if (bGrazing)
            continue;
        // Leaving through an edge or a corner: the reversed ray may name another face.
        int iOnFaces = 0;
        for (int j = 0; j < 3; ++j)
            if (Kelto_Maths::Abs(xHitPosition.GetElement(j)) > 0.99999f)
                ++iOnFaces;
        if (iOnFaces >= 2)
            continue;

        xAlphaTwo = xAlpha + xBeta * 4.0f;
        KELTO_CHECK(Kelto_Maths::RayIntersectsBoundingBox(xAlphaTwo, -xBeta, xBB, &fDistance2, &xHitPosition2, &b, &xNormal2));
        KELTO_CHECK(!b);
        KELTO_CHECK_CLOSE(fDistance, 4.0f - fDistance2, 1.0e-4f);
        KELTO_CHECK_CLOSE(xHitPosition, xHitPosition2, 1.0e-6f);
        KELTO_CHECK_CLOSE(xNormal, -xNormal2, 1.0e-6f);
    }
}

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

// ---- Two-component vectors ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector2_RandomVec2, "Kelto_Vector_2: RandomVec2");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector2_Constructors, "Kelto_Vector_2: Constructors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector2_BinaryOperators, "Kelto_Vector_2: BinaryOperators");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector2_DotProduct, "Kelto_Vector_2: DotProduct");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector2_Magnitude, "Kelto_Vector_2: Magnitude");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector2_Zero, "Kelto_Vector_2: Zero");

// Whether no bin of a random sample holds far fewer points than the mean:
// reports at most one failure. A crowded bin is not reported.
#define KELTO_UNITTEST_CHECK_POPULATION(afCounts, iBins)                                             \
    do                                                                                               \
    {                                                                                                \
        float fTotal = 0.0f;                                                                         \
        for (int iBin = 0; iBin < (iBins); ++iBin)                                                   \
            fTotal += (afCounts)[iBin];                                                              \
        const float fMean = fTotal / static_cast<float>(iBins);                                      \
        const float fSpread = Kelto_Maths::Sqrt(fMean);                                              \
        for (int iBin = 0; iBin < (iBins); ++iBin)                                                   \
        {                                                                                            \
            if ((fMean - (afCounts)[iBin]) / fSpread > 5.0f)                                         \
            {                                                                                        \
                this->ReportComparisonFailure(                                                       \
                    __FILE__, __LINE__, Kelto_String("app. equal array element pop."),               \
                    Kelto_String(" not the case here: one or more array elements out of bounds"));   \
                break;                                                                               \
            }                                                                                        \
        }                                                                                            \
    } while (0)

inline void Kelto_UnitTest_Vector2_RandomVec2::Run()
{
    const int iSamples = 100;
    float fSum = 0.0f;
    Kelto_Vector_2 xSample;
    float afQuadrants[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < iSamples; ++i)
    {
        xSample.SetRandomInUnitDisc();
        fSum += xSample.Magnitude();
        int iQuadrant = 0;
        if (xSample.x > 0.0f && xSample.y < 0.0f)
            iQuadrant = 1;
        else if (xSample.x < 0.0f && xSample.y > 0.0f)
            iQuadrant = 2;
        else if (xSample.x < 0.0f && xSample.y < 0.0f)
            iQuadrant = 3;
        afQuadrants[iQuadrant] += 1.0f;
    }
    const float fOneOverRoot2 = 1.0f / Kelto_Maths::Pow(2.0f, 0.5f);
    const float fAverage = fSum / static_cast<float>(iSamples);
    KELTO_CHECK_CLOSE(fAverage, fOneOverRoot2, 0.75f);
    KELTO_UNITTEST_CHECK_POPULATION(afQuadrants, 4);
}

inline void Kelto_UnitTest_Vector2_Constructors::Run()
{
    const Kelto_Vector_2 xVector1(2.0f, 1.0f);
    const Kelto_Vector_2 xVector2(xVector1);
    KELTO_CHECK(xVector1 == xVector2);
}

inline void Kelto_UnitTest_Vector2_BinaryOperators::Run()
{
    Kelto_Vector_2 xVector1(2.0f, 2.0f);
    KELTO_CHECK(xVec56 == xVector1 + xVec34);
    xVector1.x = 4.0f;
    xVector1.y = 6.0f;
    KELTO_CHECK(xVec34 == xVector1 - xVec12);
    xVector1.x = 1.5f;
    xVector1.y = 2.0f;
    KELTO_CHECK(xVec34 == xVector1 * 2.0f);
    Kelto_Vector_2 xVector2(4.0f, 4.0f);
    xVector2 += xVec12;
    KELTO_CHECK(xVec56 == xVector2);
    xVector2.x = 4.0f;
    xVector2 -= xVec12;
    KELTO_CHECK(xVec34 == xVector2);
    xVector2 /= 2.0f;
    KELTO_CHECK(Kelto_Vector_2(1.5f,2.0f)==xVector2);
    KELTO_CHECK(xVec34 != xVec12);
}

inline void Kelto_UnitTest_Vector2_DotProduct::Run() { KELTO_CHECK_CLOSE(11.0f, xVec12.Dot(xVec34), 1.0e-6f); }

inline void Kelto_UnitTest_Vector2_Magnitude::Run()
{
    KELTO_CHECK_CLOSE(5.0f, xVec34.Magnitude(), 1.0e-6f);
    KELTO_CHECK_CLOSE(5.0f, xVec12.MagnitudeSquared(), 1.0e-6f);
    Kelto_Vector_2 xVector(2.0f, 0.0f);
    xVector.Normalise();
    KELTO_CHECK_CLOSE(1.0f, xVector.Magnitude(), 1.0e-6f);
}

inline void Kelto_UnitTest_Vector2_Zero::Run()
{
    Kelto_Vector_2 xVector1(xVec56);
    xVector1.Zero();
    const Kelto_Vector_2 xZeroVector(0.0f, 0.0f);
    KELTO_CHECK(xVector1 == xZeroVector);
}

// ---- Three-component vectors ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_Constructors, "Kelto_Vector_3: Constructors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_Assignment, "Kelto_Vector_3: Assignment");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_PlusEquals, "Kelto_Vector_3: PlusEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_MinusEquals, "Kelto_Vector_3: MinusEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_TimesEquals, "Kelto_Vector_3: TimesEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_DivideEquals, "Kelto_Vector_3: DivideEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_UnaryMinus, "Kelto_Vector_3: UnaryMinus");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_Addition, "Kelto_Vector_3: Addition");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_Subtraction, "Kelto_Vector_3: Subtraction");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_ScalarMultiplication, "Kelto_Vector_3: ScalarMultiplication");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_ScalarDivision, "Kelto_Vector_3: ScalarDivision");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_DotProduct, "Kelto_Vector_3: DotProduct");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_CrossProduct, "Kelto_Vector_3: CrossProduct");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_Equality, "Kelto_Vector_3: Equality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_ApproximateEquality, "Kelto_Vector_3: ApproximateEquality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_Inequality, "Kelto_Vector_3: Inequality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_VectorMultiply, "Kelto_Vector_3: VectorMultiply");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_Normalise, "Kelto_Vector_3: Normalise");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_Magnitude, "Kelto_Vector_3: Magnitude");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_MagnitudeSquared, "Kelto_Vector_3: MagnitudeSquared");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_Lerp, "Kelto_Vector_3: Lerp");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_Zero, "Kelto_Vector_3: Zero");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_GetXYZ, "Kelto_Vector_3: GetXYZ");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_SetXYZ, "Kelto_Vector_3: SetXYZ");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_GetElement, "Kelto_Vector_3: GetElement");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_SetElement, "Kelto_Vector_3: SetElement");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Vector3_RandomVec3, "Kelto_Vector_3: RandomVec3");

inline void Kelto_UnitTest_Vector3_Constructors::Run()
{
    const float afFloats[3] = {1.0f, 2.0f, 3.0f};
    const Kelto_Vector_3 xVectorFromFloats(afFloats);
    KELTO_CHECK(xVec123 == xVectorFromFloats);
    const Kelto_Vector_3 xVectorFromOtherVec(xVec123);
    KELTO_CHECK(xVec123 == xVectorFromOtherVec);
    const Kelto_Vector_3 xVectorFrom3Floats(1.0f, 2.0f, 3.0f);
    KELTO_CHECK(xVec123 == xVectorFrom3Floats);
}

inline void Kelto_UnitTest_Vector3_Assignment::Run()
{
    {
        const Kelto_AVector3 xAligned(1.0f, 2.0f, 3.0f);
        Kelto_Vector_3 xVectorFromOtherVec(0.0f, 0.0f, 0.0f);
        xVectorFromOtherVec = xAligned;
        KELTO_CHECK(xVec123 == xVectorFromOtherVec);
    }
    {
        const Kelto_AVector3 xAligned(1.0f, 2.0f, 3.0f);
        Kelto_Vector_3 xVectorFromVec4(0.0f, 0.0f, 0.0f);
        xVectorFromVec4 = xAligned;
        KELTO_CHECK(xVec123 == xVectorFromVec4);
    }
}

inline void Kelto_UnitTest_Vector3_PlusEquals::Run()
{
    Kelto_Vector_3 xVector;
    xVector.Zero();
    xVector += xVec100;
    KELTO_CHECK(xVector == xVec100);
    xVector += xVec010;
    xVector += xVec001;
    KELTO_CHECK(xVector == xVec111);
    xVector = xVec123;
    xVector += xVecMinus123;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroVector3);
}

inline void Kelto_UnitTest_Vector3_MinusEquals::Run()
{
    Kelto_Vector_3 xVector;
    xVector.Zero();
    xVector -= xVec100;
    xVector -= xVec010;
    xVector -= xVec001;
    KELTO_CHECK(xVector == xVecMinus111);
    xVector = xVec123;
    xVector -= xVec123;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroVector3);
}

inline void Kelto_UnitTest_Vector3_TimesEquals::Run()
{
    Kelto_Vector_3 xVector(xVec123);
    xVector *= 2.0f;
    KELTO_CHECK(xVector == xVec246);
    xVector = xVec123;
    xVector *= -1.0f;
    KELTO_CHECK(xVector == xVecMinus123);
    xVector = xVec123;
    xVector *= 0.0f;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroVector3);
}

inline void Kelto_UnitTest_Vector3_DivideEquals::Run()
{
    Kelto_Vector_3 xVector(xVec246);
    xVector /= 2.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec123));
    xVector = xVec123;
    xVector /= -1.0f;
    KELTO_CHECK(xVector == xVecMinus123);
    xVector = xVec123;
    xVector /= 1.0f;
    KELTO_CHECK(xVector == xVec123);
}

inline void Kelto_UnitTest_Vector3_UnaryMinus::Run() { KELTO_CHECK(-xVec123 == xVecMinus123); }

inline void Kelto_UnitTest_Vector3_Addition::Run()
{
    Kelto_Vector_3 xVector;
    xVector = xVec123 + xVec123;
    KELTO_CHECK(xVector == xVec246);
    xVector = xVec123 + xVecMinus123;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroVector3);
    xVector = xVec123 + Kelto_Maths::ZeroVector3;
    KELTO_CHECK(xVector == xVec123);
    xVector = (xVec100 + xVec010) + xVec001;
    KELTO_CHECK(xVector == xVec111);
}

inline void Kelto_UnitTest_Vector3_Subtraction::Run()
{
    Kelto_Vector_3 xVector;
    xVector = ((Kelto_Maths::ZeroVector3 - xVec100) - xVec010) - xVec001;
    KELTO_CHECK(xVector == xVecMinus111);
    xVector = xVec123 - xVec123;
    KELTO_CHECK(xVector == Kelto_Maths::ZeroVector3);
    xVector = xVec123 - xVecMinus123;
    KELTO_CHECK(xVector == xVec246);
}

inline void Kelto_UnitTest_Vector3_ScalarMultiplication::Run()
{
    Kelto_Vector_3 xVector;
    xVector = xVec123 * 2.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec246));
    xVector = xVec123 * -1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVecMinus123));
    xVector = xVec123 * 0.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(Kelto_Maths::ZeroVector3));
}

inline void Kelto_UnitTest_Vector3_ScalarDivision::Run()
{
    Kelto_Vector_3 xVector;
    xVector = xVec246 / 2.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec123));
    xVector = xVec123 / -1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVecMinus123));
    xVector = xVec123 / 1.0f;
    KELTO_CHECK(xVector.ApproximatelyEquals(xVec123));
}

inline void Kelto_UnitTest_Vector3_DotProduct::Run()
{
    KELTO_CHECK_CLOSE(0.0f, xVec001.Dot(xVec100), 0.0f);
    KELTO_CHECK_CLOSE(0.0f, xVec010.Dot(xVec100), 0.0f);
    KELTO_CHECK_CLOSE(0.0f, xVec100.Dot(xVec010), 0.0f);
    KELTO_CHECK_CLOSE(1.0f, xVec100.Dot(xVec100), 0.0f);
    Kelto_Vector_3 xVector(xVec456);
    xVector.Normalise();
    KELTO_CHECK_CLOSE(1.0f, xVector.Dot(xVector), 1.0e-6f);
    KELTO_CHECK_CLOSE(6.0f, xVec123.Dot(xVec111), 1.0e-6f);
    KELTO_CHECK_CLOSE(1.0f, xVec123.Dot(xVec100), 1.0e-6f);
    KELTO_CHECK_CLOSE(2.0f, xVec123.Dot(xVec010), 1.0e-6f);
    KELTO_CHECK_CLOSE(3.0f, xVec123.Dot(xVec001), 1.0e-6f);
}

inline void Kelto_UnitTest_Vector3_CrossProduct::Run()
{
    KELTO_CHECK(xVec100.ApproximatelyEquals(xVec010 ^ xVec001));
    KELTO_CHECK(xVec010.ApproximatelyEquals(xVec001 ^ xVec100));
    KELTO_CHECK(xVec001.ApproximatelyEquals(xVec100 ^ xVec010));
    KELTO_CHECK((xVec123 ^ xVec456) == -(xVec456 ^ xVec123));
}

inline void Kelto_UnitTest_Vector3_Equality::Run()
{
    KELTO_CHECK(xVec100 == xVec100);
    KELTO_CHECK(xVec010 == xVec010);
    KELTO_CHECK(xVec001 == xVec001);
    KELTO_CHECK(!(xVec001 == xVec123));
    KELTO_CHECK(xVecMinus123 == xVecMinus123);
    KELTO_CHECK(!(xVec123 == xVecMinus123));
}

inline void Kelto_UnitTest_Vector3_ApproximateEquality::Run()
{
    const Kelto_Vector_3 xVec1(0.1f, 0.2f, 0.3f);
    const Kelto_Vector_3 xVec2(0.1001f, 0.2001f, 0.30001f);
    const Kelto_Vector_3 xVec3(1.001f, 0.2001f, 0.30001f);
    KELTO_CHECK(xVec1.ApproximatelyEquals(xVec2));
    KELTO_CHECK(!xVec1.ApproximatelyEquals(xVec3));
}

inline void Kelto_UnitTest_Vector3_Inequality::Run()
{
    KELTO_CHECK(!(xVec100 != xVec100));
    KELTO_CHECK(!(xVec010 != xVec010));
    KELTO_CHECK(!(xVec001 != xVec001));
    KELTO_CHECK(xVec001 != xVec123);
    KELTO_CHECK(!(xVecMinus123 != xVecMinus123));
    KELTO_CHECK(xVec123 != xVecMinus123);
}

inline void Kelto_UnitTest_Vector3_VectorMultiply::Run()
{
    KELTO_CHECK((xVec100.Vector_Multiply( xVec100 )) == xVec100);
    KELTO_CHECK((xVec010.Vector_Multiply( xVec010 )) == xVec010);
    KELTO_CHECK((xVec001.Vector_Multiply( xVec001 )) == xVec001);
    KELTO_CHECK((xVec123.Vector_Multiply( xVec001 )) == Kelto_Vector_3(0.0f, 0.0f, 3.0f));
    KELTO_CHECK((xVec123.Vector_Multiply( xVec010 )) == Kelto_Vector_3(0.0f, 2.0f, 0.0f));
    KELTO_CHECK((xVec123.Vector_Multiply( xVec100 )) == Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    KELTO_CHECK((xVec123.Vector_Multiply( xVec123 )) == Kelto_Vector_3(1.0f, 4.0f, 9.0f));
}

inline void Kelto_UnitTest_Vector3_Normalise::Run()
{
    Kelto_Vector_3 xVector(xVec001);
    KELTO_CHECK_CLOSE(1.0f, xVector.Normalise(), 1.0e-4f);
    KELTO_CHECK(xVector == xVec001);
    xVector = xVec010;
    KELTO_CHECK_CLOSE(1.0f, xVector.Normalise(), 1.0e-4f);
    KELTO_CHECK(xVector == xVec010);
    xVector = xVec100;
    KELTO_CHECK_CLOSE(1.0f, xVector.Normalise(), 1.0e-4f);
    KELTO_CHECK(xVector == xVec100);
    xVector = Kelto_Vector_3(2.0f, 0.0f, 0.0f);
    KELTO_CHECK_CLOSE(2.0f, xVector.Normalise(), 1.0e-4f);
    KELTO_CHECK(xVector == xVec100);
    xVector = Kelto_Vector_3(0.0f, 2.0f, 0.0f);
    KELTO_CHECK_CLOSE(2.0f, xVector.Normalise(), 1.0e-4f);
    KELTO_CHECK(xVector == xVec010);
    xVector = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
    KELTO_CHECK_CLOSE(2.0f, xVector.Normalise(), 1.0e-4f);
    KELTO_CHECK(xVector == xVec001);
    xVector = xVec456;
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(77.0f), xVector.Normalise(), 1.0e-4f);
    KELTO_CHECK_CLOSE(1.0f, xVector.Magnitude(), 1.0e-3f);
}

inline void Kelto_UnitTest_Vector3_Magnitude::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec001.Magnitude(), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec010.Magnitude(), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec100.Magnitude(), 1.0e-3f);
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(3.0f), xVec111.Magnitude(), 1.0e-3f);
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(56.0f), xVec246.Magnitude(), 1.0e-3f);
    KELTO_CHECK_CLOSE(Kelto_Maths::Sqrt(14.0f), xVec123.Magnitude(), 1.0e-3f);
}

inline void Kelto_UnitTest_Vector3_MagnitudeSquared::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec001.MagnitudeSquared(), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec010.MagnitudeSquared(), 1.0e-3f);
    KELTO_CHECK_CLOSE(1.0f, xVec100.MagnitudeSquared(), 1.0e-3f);
    KELTO_CHECK_CLOSE(3.0f, xVec111.MagnitudeSquared(), 1.0e-3f);
    KELTO_CHECK_CLOSE(56.0f, xVec246.MagnitudeSquared(), 1.0e-3f);
    KELTO_CHECK_CLOSE(14.0f, xVec123.MagnitudeSquared(), 1.0e-3f);
}

inline void Kelto_UnitTest_Vector3_Lerp::Run()
{
    Kelto_Vector_3 xStartPoint(0.0f, 0.0f, 0.0f);
    const Kelto_Vector_3 xEndPoint(2.0f, 2.0f, 2.0f);
    const Kelto_Vector_3 xTarget(1.0f, 1.0f, 1.0f);
    xStartPoint.Lerp(xEndPoint, 0.5f);
    KELTO_CHECK(xTarget == xStartPoint);
    xStartPoint.Lerp(xTarget - xTarget, xEndPoint, 0.5f);
    KELTO_CHECK(xTarget == xStartPoint);
}

inline void Kelto_UnitTest_Vector3_Zero::Run()
{
    Kelto_Vector_3 xVector(xVec001);
    xVector.Zero();
    KELTO_CHECK(xVector == Kelto_Maths::ZeroVector3);
    const Kelto_Vector_3 axValues[3] = {xVec010, xVec100, xVec456};
    for (const Kelto_Vector_3& xValue : axValues)
    {
        xVector = xValue;
        xVector.Zero();
        KELTO_CHECK(xVector == Kelto_Maths::ZeroVector3);
    }
}

inline void Kelto_UnitTest_Vector3_GetXYZ::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec123.GetX(), 0.0f);
    KELTO_CHECK_CLOSE(2.0f, xVec123.GetY(), 0.0f);
    KELTO_CHECK_CLOSE(3.0f, xVec123.GetZ(), 0.0f);
    KELTO_CHECK_CLOSE(4.0f, xVec456.GetX(), 0.0f);
    KELTO_CHECK_CLOSE(5.0f, xVec456.GetY(), 0.0f);
    KELTO_CHECK_CLOSE(6.0f, xVec456.GetZ(), 0.0f);
}

inline void Kelto_UnitTest_Vector3_SetXYZ::Run()
{
    Kelto_Vector_3 xVec;
    xVec.Zero().SetX(1.0f);
    KELTO_CHECK(xVec == xVec100);
    xVec.Zero().SetY(1.0f);
    KELTO_CHECK(xVec == xVec010);
    xVec.Zero().SetZ(1.0f);
    KELTO_CHECK(xVec == xVec001);
    xVec.Zero().SetX(4.0f).SetY(5.0f).SetZ(6.0f);
    KELTO_CHECK(xVec == xVec456);
}

inline void Kelto_UnitTest_Vector3_GetElement::Run()
{
    KELTO_CHECK_CLOSE(1.0f, xVec123.GetElement(0), 0.0f);
    KELTO_CHECK_CLOSE(2.0f, xVec123.GetElement(1), 0.0f);
    KELTO_CHECK_CLOSE(3.0f, xVec123.GetElement(2), 0.0f);
    KELTO_CHECK_CLOSE(4.0f, xVec456.GetElement(0), 0.0f);
    KELTO_CHECK_CLOSE(5.0f, xVec456.GetElement(1), 0.0f);
    KELTO_CHECK_CLOSE(6.0f, xVec456.GetElement(2), 0.0f);
}

inline void Kelto_UnitTest_Vector3_SetElement::Run()
{
    Kelto_Vector_3 xVec;
    xVec.Zero();
    xVec.SetElement(0, 1.0f);
    KELTO_CHECK(xVec == xVec100);
    xVec.Zero();
    xVec.SetElement(1, 1.0f);
    KELTO_CHECK(xVec == xVec010);
    xVec.Zero();
    xVec.SetElement(2, 1.0f);
    KELTO_CHECK(xVec == xVec001);
    xVec.Zero();
    xVec.SetElement(0, 4.0f);
    xVec.SetElement(1, 5.0f);
    xVec.SetElement(2, 6.0f);
    KELTO_CHECK(xVec == xVec456);
}

inline void Kelto_UnitTest_Vector3_RandomVec3::Run()
{
    const int iDraws = 100;
    float fSum = 0.0f;
    Kelto_Vector_3 xPoint;
    float afOctants[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < iDraws; ++i)
    {
        xPoint.SetRandomInUnitBall();
        fSum += xPoint.Magnitude();
        const float fX = xPoint[0];
        const float fY = xPoint[1];
        const float fZ = xPoint[2];
        int iOctant = 0;
        if (fX > 0.0f && fY > 0.0f && fZ < 0.0f)
            iOctant = 1;
        else if (fX > 0.0f && fY < 0.0f && fZ > 0.0f)
            iOctant = 2;
        else if (fX > 0.0f && fY < 0.0f && fZ < 0.0f)
            iOctant = 3;
        else if (fX < 0.0f && fY > 0.0f && fZ > 0.0f)
            iOctant = 4;
        else if (fX < 0.0f && fY < 0.0f && fZ > 0.0f)
            iOctant = 5;
        else if (fX < 0.0f && fY > 0.0f && fZ < 0.0f)
            iOctant = 6;
        else if (fX < 0.0f && fY < 0.0f && fZ < 0.0f)
            iOctant = 7;
        afOctants[iOctant] += 1.0f;
    }
    const float fMeanLength = fSum / static_cast<float>(iDraws);
    KELTO_CHECK_CLOSE(fMeanLength, 1.0f / Kelto_Maths::Pow(2.0f, 0.33333334f), 0.75f);
    KELTO_UNITTEST_CHECK_POPULATION(afOctants, 8);
}

// ---- 3x3 matrices ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_Constructors, "Kelto_Matrix_3x3: Constructors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_Assignment, "Kelto_Matrix_3x3: Assignment");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_ArrayOperators, "Kelto_Matrix_3x3: ArrayOperators");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_Transpose, "Kelto_Matrix_3x3: Transpose");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_ApplyMatrixToVector, "Kelto_Matrix_3x3: ApplyMatrixToVector");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_ApplyTransposeToVector, "Kelto_Matrix_3x3: ApplyTransposeToVector");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_Identity, "Kelto_Matrix_3x3: Identity");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_OriFromDirection, "Kelto_Matrix_3x3: OriFromDirection");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_OriFromNormal, "Kelto_Matrix_3x3: OriFromNormal");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_MatrixMultiply, "Kelto_Matrix_3x3: MatrixMultiply");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_Scaling, "Kelto_Matrix_3x3: Scaling");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_Zero, "Kelto_Matrix_3x3: Zero");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_Equality, "Kelto_Matrix_3x3: Equality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_Inquality, "Kelto_Matrix_3x3: Inquality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Matrix3x3_ApproxEquals, "Kelto_Matrix_3x3: ApproxEquals");

[[maybe_unused]] static constexpr Kelto_Matrix_3x3 xMatrix1to9(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);

inline void Kelto_UnitTest_Matrix3x3_Constructors::Run()
{
    const Kelto_Matrix_3x3 xMatrix(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
    KELTO_CHECK(1.0f == xMatrix.e11);
    KELTO_CHECK(2.0f == xMatrix.e12);
    KELTO_CHECK(3.0f == xMatrix.e13);
    KELTO_CHECK(4.0f == xMatrix.e21);
    KELTO_CHECK(5.0f == xMatrix.e22);
    KELTO_CHECK(6.0f == xMatrix.e23);
    KELTO_CHECK(7.0f == xMatrix.e31);
    KELTO_CHECK(8.0f == xMatrix.e32);
    KELTO_CHECK(9.0f == xMatrix.e33);
    const Kelto_Matrix_3x3 xMatFromOtherMat(xMatrix);
    KELTO_CHECK(xMatrix == xMatFromOtherMat);
}

inline void Kelto_UnitTest_Matrix3x3_Assignment::Run()
{
    const Kelto_Matrix_3x3 xMatrix = xMatrix1to9;
    KELTO_CHECK(xMatrix1to9 == xMatrix);
}

inline void Kelto_UnitTest_Matrix3x3_ArrayOperators::Run()
{
    const Kelto_Matrix_3x3 xMatrix(xMatrix1to9);
    KELTO_CHECK(xVec123 == xMatrix[0]);
    KELTO_CHECK(xVec456 == xMatrix[1]);
    KELTO_CHECK(xVec789 == xMatrix[2]);
}

inline void Kelto_UnitTest_Matrix3x3_Transpose::Run()
{
    Kelto_Matrix_3x3 xMatrix(xMatrix1to9);
    xMatrix.Transpose();
    KELTO_CHECK(Kelto_Matrix_3x3(1.0f, 4.0f, 7.0f, 2.0f, 5.0f, 8.0f, 3.0f, 6.0f, 9.0f) == xMatrix);
    xMatrix.Transpose();
    KELTO_CHECK(Kelto_Matrix_3x3(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f) == xMatrix);

    // (A·B)ᵀ = Bᵀ·Aᵀ bit for bit: both sum the same three products in the same order.
    float afValues[18] = {};
    for (float& fValue : afValues)
        fValue = Kelto_Random::GetFloatInRange(-10.0f, 10.0f);
    Kelto_Matrix_3x3 xA(afValues[0], afValues[1], afValues[2], afValues[3], afValues[4], afValues[5], afValues[6],
                        afValues[7], afValues[8]);
    Kelto_Matrix_3x3 xB(afValues[9], afValues[10], afValues[11], afValues[12], afValues[13], afValues[14],
                        afValues[15], afValues[16], afValues[17]);
    Kelto_Matrix_3x3 xC1(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xC2(xC1);
    xC1 = xA * xB;
    xA.Transpose();
    xB.Transpose();
    xC2 = xB * xA;
    xC2.Transpose();
    KELTO_CHECK(xC1 == xC2);
}

inline void Kelto_UnitTest_Matrix3x3_ApplyMatrixToVector::Run()
{
    const Kelto_Matrix_3x3 xMatrix(xMatrix1to9);
    const Kelto_Vector_3 xVec = xVec111 * xMatrix;
    KELTO_CHECK(xVec.ApproximatelyEquals(Kelto_Vector_3(6.0f, 15.0f, 24.0f)));
}

inline void Kelto_UnitTest_Matrix3x3_ApplyTransposeToVector::Run()
{
    const Kelto_Matrix_3x3 xMatrix(xMatrix1to9);
    const Kelto_Vector_3 xVec = xMatrix * xVec111;
    KELTO_CHECK(xVec.ApproximatelyEquals(Kelto_Vector_3(12.0f, 15.0f, 18.0f)));
}

inline void Kelto_UnitTest_Matrix3x3_Identity::Run()
{
    const Kelto_Matrix_3x3 xMatrix(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Matrix_3x3 xMatrix2;
    xMatrix2.SetIdentity();
    KELTO_CHECK(Kelto_Maths::IdentityMatrix3x3 == xMatrix);
    KELTO_CHECK(Kelto_Maths::IdentityMatrix3x3 == xMatrix2);
}

// The columns of an orientation are a right-handed orthonormal basis.
#define KELTO_UNITTEST_CHECK_RIGHT_HANDED(xM)                                                        \
    do                                                                                               \
    {                                                                                                \
        const Kelto_Vector_3 xC1 = (xM).GetColumn0();                                                \
        const Kelto_Vector_3 xC2 = (xM).GetColumn1();                                                \
        const Kelto_Vector_3 xC3 = (xM).GetColumn2();                                                \
        KELTO_CHECK_CLOSE(xC1 ^ xC2, xC3, 2.0e-5f);                                                  \
        KELTO_CHECK_CLOSE(xC2 ^ xC3, xC1, 2.0e-5f);                                                  \
        KELTO_CHECK_CLOSE(xC3 ^ xC1, xC2, 2.0e-5f);                                                  \
    } while (0)

inline void Kelto_UnitTest_Matrix3x3_OriFromDirection::Run()
{
    const Kelto_Matrix_3x3 xMatrix1(-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    Kelto_Matrix_3x3 xResultMatrix;
    Kelto_Vector_3 xDirection(0.0f, 1.0f, 0.0f);
    Kelto_Matrix_3x3::FromDirection(xResultMatrix, xDirection);
    KELTO_CHECK(xMatrix1 == xResultMatrix);
    KELTO_UNITTEST_CHECK_RIGHT_HANDED(xResultMatrix);

    xDirection = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xDirection.Normalise();
    Kelto_Matrix_3x3::FromDirection(xResultMatrix, xDirection);
    KELTO_CHECK_CLOSE(Kelto_Vector_3(0.0f, 0.0f, 1.0f) * xResultMatrix, xDirection, 2.0e-5f);
    KELTO_UNITTEST_CHECK_RIGHT_HANDED(xResultMatrix);
}

inline void Kelto_UnitTest_Matrix3x3_OriFromNormal::Run()
{
    const Kelto_Vector_3 axNormals[3] = {Kelto_Vector_3(1.0f, 2.0f, 3.0f), Kelto_Vector_3(3.0f, 2.0f, 1.0f),
                                         Kelto_Vector_3(1.0f, 2.0f, -3.0f)};
    for (Kelto_Vector_3 xNormal : axNormals)
    {
        xNormal.Normalise();
        Kelto_Matrix_3x3 xMatrix;
        Kelto_Maths::OrientationFromNormal(xMatrix, xNormal);
        KELTO_CHECK_CLOSE(Kelto_Vector_3(0.0f, -1.0f, 0.0f) * xMatrix, xNormal, 2.0e-5f);
        KELTO_UNITTEST_CHECK_RIGHT_HANDED(xMatrix);
    }
}

inline void Kelto_UnitTest_Matrix3x3_MatrixMultiply::Run()
{
    const Kelto_Matrix_3x3 xMatrix3 = xMatrix1to9 * xMatrix1to9;
    KELTO_CHECK(Kelto_Vector_3(30.0f, 36.0f, 42.0f).ApproximatelyEquals(xMatrix3[0]));
    KELTO_CHECK(Kelto_Vector_3(66.0f, 81.0f, 96.0f).ApproximatelyEquals(xMatrix3[1]));
    KELTO_CHECK(Kelto_Vector_3(102.0f, 126.0f, 150.0f).ApproximatelyEquals(xMatrix3[2]));
}

inline void Kelto_UnitTest_Matrix3x3_Scaling::Run()
{
    const Kelto_Matrix_3x3 xMatrix = xMatrix1to9 * 2.0f;
    KELTO_CHECK(Kelto_Vector_3(2.0f, 4.0f, 6.0f).ApproximatelyEquals(xMatrix[0]));
    KELTO_CHECK(Kelto_Vector_3(8.0f, 10.0f, 12.0f).ApproximatelyEquals(xMatrix[1]));
    KELTO_CHECK(Kelto_Vector_3(14.0f, 16.0f, 18.0f).ApproximatelyEquals(xMatrix[2]));
}

inline void Kelto_UnitTest_Matrix3x3_Zero::Run()
{
    Kelto_Matrix_3x3 xMatrix(xMatrix1to9);
    xMatrix.Zero();
    for (unsigned i = 0; i < 9; ++i)
        KELTO_CHECK_EQUAL(0.0f, xMatrix[static_cast<int>(i / 3)][static_cast<int>(i % 3)]);
}

// M(1..9), then M(1..9) with element k (row-major, 1 to 9) zeroed, then M(1..9) again.
#define KELTO_UNITTEST_MATRICES_WITH_ONE_ELEMENT_CHANGED()                                           \
    const Kelto_Matrix_3x3 xMatrix0(xMatrix1to9);                                                    \
    const Kelto_Matrix_3x3 xMatrix1(0.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_Matrix_3x3 xMatrix2(1.0f, 0.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_Matrix_3x3 xMatrix3(1.0f, 2.0f, 0.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_Matrix_3x3 xMatrix4(1.0f, 2.0f, 3.0f, 0.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_Matrix_3x3 xMatrix5(1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 6.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_Matrix_3x3 xMatrix6(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f, 7.0f, 8.0f, 9.0f);           \
    const Kelto_Matrix_3x3 xMatrix7(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0.0f, 8.0f, 9.0f);           \
    const Kelto_Matrix_3x3 xMatrix8(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 0.0f, 9.0f);           \
    const Kelto_Matrix_3x3 xMatrix9(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 0.0f);           \
    const Kelto_Matrix_3x3 xMatrix10(xMatrix1to9)

inline void Kelto_UnitTest_Matrix3x3_Equality::Run()
{
    KELTO_UNITTEST_MATRICES_WITH_ONE_ELEMENT_CHANGED();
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

inline void Kelto_UnitTest_Matrix3x3_Inquality::Run()
{
    KELTO_UNITTEST_MATRICES_WITH_ONE_ELEMENT_CHANGED();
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

inline void Kelto_UnitTest_Matrix3x3_ApproxEquals::Run()
{
    Kelto_Matrix_3x3 xMatrix0;
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    xMatrix0.SetIdentity();
    xMatrix0.e11 += 1.0e-6f;
    KELTO_CHECK(xMatrix0.ApproximatelyEquals( xIdentity ));
}

// ---- Euler angles ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Euler3_ToAndFromMatrix, "Kelto_Euler_3: ToAndFromMatrix");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Euler3_Orthogonal, "Kelto_Euler_3: Orthogonal");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Euler3_Rotate, "Kelto_Euler_3: Rotate");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Euler3_MultiRotate, "Kelto_Euler_3: MultiRotate");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Euler3_BinaryOperators, "Kelto_Euler_3: BinaryOperators");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Euler3_ArrayOperators, "Kelto_Euler_3: ArrayOperators");

// Each pair of angles equal within 0.001 or a whole turn apart; no other
// equivalence of two triples is recognised.
[[maybe_unused]] static bool EulersRepresentsSameRotation(const Kelto_Euler_3& xA, const Kelto_Euler_3& xB)
{
    const float fTolerance = 0.001f;
    const float afA[3] = {xA.x, xA.y, xA.z};
    const float afB[3] = {xB.x, xB.y, xB.z};
    for (int i = 0; i < 3; ++i)
    {
        float fDifference = Kelto_Maths::Abs(afA[i] - afB[i]);
        if (fDifference > Kelto_Maths::TwoPi - fTolerance)
            fDifference = Kelto_Maths::Abs(fDifference - Kelto_Maths::TwoPi);
        if (fDifference > fTolerance)
            return false;
    }
    return true;
}

// (Ry·Rx)·Rz of three angles, from their sines and cosines.
[[maybe_unused]] static Kelto_Matrix_3x3 Kelto_UnitTestAxisRotations(float fX, float fY, float fZ)
{
    float sx, cx, sy, cy, sz, cz;
    Kelto_Maths::SinCos(fX, sx, cx);
    Kelto_Maths::SinCos(fY, sy, cy);
    Kelto_Maths::SinCos(fZ, sz, cz);
    const Kelto_Matrix_3x3 xRz(cz, -sz, 0.0f, sz, cz, 0.0f, 0.0f, 0.0f, 1.0f);
    const Kelto_Matrix_3x3 xRy(cy, 0.0f, sy, 0.0f, 1.0f, 0.0f, -sy, 0.0f, cy);
    const Kelto_Matrix_3x3 xRx(1.0f, 0.0f, 0.0f, 0.0f, cx, -sx, 0.0f, sx, cx);
    return (xRy * xRx) * xRz;
}

inline void Kelto_UnitTest_Euler3_ToAndFromMatrix::Run()
{
    const Kelto_Euler_3 xEulerSource1(0.0f, 0.0f, 1.0f);
    const Kelto_Euler_3 xEulerSource2(1.0f, 0.0f, 0.0f);
    const Kelto_Euler_3 xEulerSource3(0.0f, 1.0f, 0.0f);
    const Kelto_Euler_3 xEulerSource4(1.2f, 3.0f, -2.0f);
    Kelto_Matrix_3x3 xMatrix1, xMatrix2, xMatrix3, xMatrix4;
    Kelto_Euler_3 xEulerDest1, xEulerDest2, xEulerDest3, xEulerDest4;
    xEulerSource1.ToMatrix(xMatrix1);
    xEulerSource2.ToMatrix(xMatrix2);
    xEulerSource3.ToMatrix(xMatrix3);
    xEulerSource4.ToMatrix(xMatrix4);
    xEulerDest1.FromMatrix(xMatrix1);
    xEulerDest2.FromMatrix(xMatrix2);
    xEulerDest3.FromMatrix(xMatrix3);
    xEulerDest4.FromMatrix(xMatrix4);
    KELTO_CHECK(EulersRepresentsSameRotation(xEulerSource1, xEulerDest1));
    KELTO_CHECK(EulersRepresentsSameRotation(xEulerSource2, xEulerDest2));
    KELTO_CHECK(EulersRepresentsSameRotation(xEulerSource3, xEulerDest3));
    KELTO_CHECK(EulersRepresentsSameRotation(xEulerSource4, xEulerDest4));
}

inline void Kelto_UnitTest_Euler3_Orthogonal::Run()
{
    const Kelto_Euler_3 xEuler(Kelto_Maths::Pi / 2.44f, Kelto_Maths::Pi / 6.2f, Kelto_Maths::Pi / 3.9f);
    Kelto_Matrix_3x3 xMat1;
    xEuler.ToMatrix(xMat1);
    Kelto_Matrix_3x3 xTransposed(xMat1);
    xTransposed.Transpose();
    const Kelto_Matrix_3x3 result = xTransposed * xMat1;
    xMat1.SetIdentity();
    KELTO_CHECK(result.ApproximatelyEquals(xMat1));
}

inline void Kelto_UnitTest_Euler3_Rotate::Run()
{
    const float fX = Kelto_Maths::Pi / 2.44f;
    const float fY = Kelto_Maths::Pi / 6.2f;
    const float fZ = Kelto_Maths::Pi / 3.9f;
    Kelto_Matrix_3x3 xMat1;
    Kelto_Euler_3(fX, fY, fZ).ToMatrix(xMat1);
    const Kelto_Matrix_3x3 xProd = Kelto_UnitTestAxisRotations(fX, fY, fZ);
    KELTO_CHECK(xProd.ApproximatelyEquals(xMat1));
}

inline void Kelto_UnitTest_Euler3_MultiRotate::Run()
{
    for (int i = 0; i < 100; ++i)
    {
        const float fX = Kelto_Random::GetFloatInRange(Kelto_Maths::Pi * -2.0f, Kelto_Maths::Pi * 2.0f);
        const float fY = Kelto_Random::GetFloatInRange(Kelto_Maths::Pi * -2.0f, Kelto_Maths::Pi * 2.0f);
        const float fZ = Kelto_Random::GetFloatInRange(Kelto_Maths::Pi * -2.0f, Kelto_Maths::Pi * 2.0f);
        Kelto_Matrix_3x3 xMat1;
        Kelto_Euler_3(fX, fY, fZ).ToMatrix(xMat1);
        const Kelto_Matrix_3x3 xProd = Kelto_UnitTestAxisRotations(fX, fY, fZ);
        KELTO_CHECK(xProd.ApproximatelyEquals(xMat1));
    }
}

inline void Kelto_UnitTest_Euler3_BinaryOperators::Run()
{
    Kelto_Euler_3 xE1(0.0f, 0.0f, 0.0f);
    Kelto_Euler_3 xE2(1.0f, 1.0f, 1.0f);
    xE1 += xE2;
    KELTO_CHECK(EulersRepresentsSameRotation(xE2, xE1));
    const Kelto_Euler_3 xE3(0.0f, 0.0f, 0.0f);
    xE1 -= xE2;
    KELTO_CHECK(EulersRepresentsSameRotation(xE3, xE1));
    const Kelto_Euler_3 xE4(2.0f, 2.0f, 2.0f);
    xE2 *= 2.0f;
    KELTO_CHECK(EulersRepresentsSameRotation(xE4, xE2));
    xE2 *= 2.0f;
    xE2 /= 2.0f;
    KELTO_CHECK(EulersRepresentsSameRotation(xE4, xE2));
    xE2 /= 2.0f;
    KELTO_CHECK(EulersRepresentsSameRotation(xE4, xE2 + xE2));
    KELTO_CHECK(EulersRepresentsSameRotation(xE2, xE4 - xE2));
    KELTO_CHECK(EulersRepresentsSameRotation(xE4, xE2 * 2 ));
    KELTO_CHECK(EulersRepresentsSameRotation(xE2, xE4 / 2 ));
}

inline void Kelto_UnitTest_Euler3_ArrayOperators::Run()
{
    Kelto_Euler_3 xE(1.0f, 0.0f, 2.0f);
    KELTO_CHECK_EQUAL(1.0f, xE[0]);
    KELTO_CHECK_EQUAL(2.0f, xE[2]);
    KELTO_CHECK_EQUAL(0.0f, xE[1]);
    xE[1] = 3.0f;
    KELTO_CHECK_EQUAL(3.0f, xE[1]);
}

// ---- Quaternions ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Constructors, "Kelto_Quat: Constructors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Identity, "Kelto_Quat: Identity");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Invert, "Kelto_Quat: Invert");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Scaling, "Kelto_Quat: Scaling");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_RotateVector, "Kelto_Quat: RotateVector");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Multiply, "Kelto_Quat: Multiply");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Negate, "Kelto_Quat: Negate");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Add, "Kelto_Quat: Add");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_ApproxEquals, "Kelto_Quat: ApproxEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Equality, "Kelto_Quat: Equality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Inequality, "Kelto_Quat: Inequality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Magnitude, "Kelto_Quat: Magnitude");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_ToAndFromMatrix, "Kelto_Quat: ToAndFromMatrix");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_ToAndFromEuler, "Kelto_Quat: ToAndFromEuler");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_FromRotation, "Kelto_Quat: FromRotation");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_ToRotation, "Kelto_Quat: ToRotation");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_RotationFromAToB, "Kelto_Quat: RotationFromAToB");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Normalise, "Kelto_Quat: Normalise");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Dot, "Kelto_Quat: Dot");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Slerp, "Kelto_Quat: Slerp");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_NLerp, "Kelto_Quat: NLerp");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_Pak, "Kelto_Quat: Pak");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quat_FastPak, "Kelto_Quat: FastPak");

inline void Kelto_UnitTest_Quat_Constructors::Run()
{
    const Kelto_Quat xTempIdentity(0.0f, 0.0f, 0.0f, 1.0f);
    KELTO_CHECK(Kelto_Maths::IdentityQuat == xTempIdentity);
    const Kelto_Quat xTempFromEuler(Kelto_Euler_3(0.0f, 0.0f, 0.0f));
    KELTO_CHECK(Kelto_Maths::IdentityQuat.ApproximatelyEquals(xTempFromEuler));
    const Kelto_Quat xTempFromMatrix(Kelto_Maths::IdentityMatrix3x3);
    KELTO_CHECK(Kelto_Maths::IdentityQuat == xTempFromMatrix);
}

inline void Kelto_UnitTest_Quat_Identity::Run()
{
    Kelto_Quat xTemp;
    xTemp.SetIdentity();
    KELTO_CHECK(Kelto_Maths::IdentityQuat == xTemp);
}

inline void Kelto_UnitTest_Quat_Invert::Run()
{
    Kelto_Quat xTemp(1.0f, -2.0f, 3.0f, -0.5f);
    xTemp.Invert();
    KELTO_CHECK(Kelto_Quat(-1.0f, 2.0f, -3.0f, -0.5f) == xTemp);
}

inline void Kelto_UnitTest_Quat_Scaling::Run()
{
    Kelto_Quat xTemp(1.0f, -2.0f, 3.0f, -0.5f);
    xTemp = xTemp * 2.0f;
    KELTO_CHECK(Kelto_Quat(2.0f, -4.0f, 6.0f, -1.0f) == xTemp);
}

inline void Kelto_UnitTest_Quat_RotateVector::Run()
{
    Kelto_Vector_3 xTemp = Kelto_Maths::IdentityQuat.RotateVector(xVec123);
    KELTO_CHECK(xVec123 == xTemp);
    xTemp = Kelto_Maths::IdentityQuat.RotateVector(xVecMinus123);
    KELTO_CHECK(xVecMinus123 == xTemp);

    Kelto_Quat xQuat;
    xQuat.FromEuler(Kelto_Euler_3(0.0f, Kelto_Maths::HalfPi, 0.0f));
    xTemp = xQuat.RotateVector(xVec010);
    KELTO_CHECK(xVec010.ApproximatelyEquals(xTemp));
    xTemp = xQuat.RotateVector(xVec001);
    KELTO_CHECK(xVec100.ApproximatelyEquals(xTemp));

    xQuat.FromEuler(Kelto_Euler_3(-Kelto_Maths::HalfPi, 0.0f, 0.0f));
    xTemp = xQuat.RotateVector(xVec100);
    KELTO_CHECK(xVec100.ApproximatelyEquals(xTemp));
    xTemp = xQuat.RotateVector(xVec001);
    KELTO_CHECK(xVec010.ApproximatelyEquals(xTemp));
    Kelto_Matrix_3x3 xMatrix;
    Kelto_Euler_3(-Kelto_Maths::HalfPi, 0.0f, 0.0f).ToMatrix(xMatrix);
    xTemp = xVec001 * xMatrix;
    KELTO_CHECK(xVec010.ApproximatelyEquals(xTemp));

    xQuat.FromEuler(Kelto_Euler_3(0.0f, 0.0f, Kelto_Maths::HalfPi));
    xTemp = xQuat.RotateVector(xVec001);
    KELTO_CHECK(xVec001.ApproximatelyEquals(xTemp));
    xTemp = xQuat.RotateVector(xVec100);
    KELTO_CHECK(xVec010.ApproximatelyEquals(xTemp));
}

inline void Kelto_UnitTest_Quat_Multiply::Run()
{
    KELTO_CHECK(Kelto_Maths::IdentityQuat * Kelto_Maths::IdentityQuat == Kelto_Maths::IdentityQuat);
    Kelto_Quat xTemp1, xTemp2, xTemp3;
    xTemp1.FromAxisAngle(Kelto_Maths::HalfPi, xVec001);
    xTemp2.FromAxisAngle(Kelto_Maths::Pi, xVec001);
    xTemp3.FromAxisAngle(-Kelto_Maths::HalfPi, xVec001);
    KELTO_CHECK(xTemp2.ApproximatelyEquals(xTemp1 * xTemp1));
    KELTO_CHECK(Kelto_Maths::IdentityQuat.ApproximatelyEquals(xTemp1 * xTemp3));
    KELTO_CHECK(xTemp1.ApproximatelyEquals(Kelto_Maths::IdentityQuat * xTemp1));
    KELTO_CHECK(xTemp1.ApproximatelyEquals(xTemp1 * Kelto_Maths::IdentityQuat));
}

inline void Kelto_UnitTest_Quat_Negate::Run()
{
    Kelto_Quat xTemp(1.0f, -2.0f, 3.0f, -4.0f);
    xTemp = -xTemp;
    KELTO_CHECK(Kelto_Quat(-1.0f, 2.0f, -3.0f, 4.0f) == xTemp);
}

inline void Kelto_UnitTest_Quat_Add::Run()
{
    const Kelto_Quat xTemp1(1.0f, 2.0f, 3.0f, 0.5f);
    const Kelto_Quat xTemp2(-1.0f, -2.0f, -3.0f, -0.5f);
    const Kelto_Quat xTemp3(2.0f, 4.0f, 6.0f, 1.0f);
    const Kelto_Quat xTemp4(0.0f, 0.0f, 0.0f, 0.0f);
    KELTO_CHECK(xTemp3 == xTemp1 + xTemp1);
    KELTO_CHECK(xTemp4 == xTemp1 + xTemp2);
}

inline void Kelto_UnitTest_Quat_ApproxEquals::Run()
{
    Kelto_Quat xTemp1(1.0f, 2.0f, 3.0f, 0.5f);
    Kelto_Quat xTemp2(-1.0f, -2.0f, -3.0f, -0.5f);
    Kelto_Quat xTemp3(2.0f, 3.0f, 5.0f, 0.8f);
    xTemp1.Normalise();
    xTemp2.Normalise();
    xTemp3.Normalise();
    KELTO_CHECK(xTemp1.ApproximatelyEquals(xTemp2));
    KELTO_CHECK(!xTemp1.ApproximatelyEquals(xTemp3));
    KELTO_CHECK(!xTemp2.ApproximatelyEquals(xTemp3));
    KELTO_CHECK(xTemp1.ApproximatelyEquals(xTemp1));
    KELTO_CHECK(xTemp2.ApproximatelyEquals(xTemp2));
    KELTO_CHECK(!Kelto_Maths::IdentityQuat.ApproximatelyEquals(xTemp1));
    KELTO_CHECK(!Kelto_Maths::IdentityQuat.ApproximatelyEquals(xTemp2));
    KELTO_CHECK(!Kelto_Maths::IdentityQuat.ApproximatelyEquals(xTemp3));
}

inline void Kelto_UnitTest_Quat_Equality::Run()
{
    const Kelto_Quat xTemp1(1.0f, 2.0f, 3.0f, 0.5f);
    const Kelto_Quat xTemp2(-1.0f, -2.0f, -3.0f, -0.5f);
    const Kelto_Quat xTemp3(2.0f, 4.0f, 6.0f, 1.0f);
    KELTO_CHECK(xTemp1 == xTemp1);
    KELTO_CHECK(xTemp2 == xTemp2);
    KELTO_CHECK(xTemp3 == xTemp3);
    KELTO_CHECK(!(xTemp1 == xTemp2));
    KELTO_CHECK(!(xTemp1 == xTemp3));
    KELTO_CHECK(!(xTemp2 == xTemp3));
    KELTO_CHECK(xTemp1 == xTemp1);
    KELTO_CHECK(xTemp2 == xTemp2);
    KELTO_CHECK(!(Kelto_Maths::IdentityQuat == xTemp1));
    KELTO_CHECK(!(Kelto_Maths::IdentityQuat == xTemp2));
    KELTO_CHECK(!(Kelto_Maths::IdentityQuat == xTemp3));
}

inline void Kelto_UnitTest_Quat_Inequality::Run()
{
    const Kelto_Quat xTemp1(1.0f, 2.0f, 3.0f, 0.5f);
    const Kelto_Quat xTemp2(-1.0f, 2.0f, 3.0f, 0.5f);
    KELTO_CHECK(xTemp1 != xTemp2);
}

inline void Kelto_UnitTest_Quat_Magnitude::Run()
{
    const Kelto_Quat xTemp1(4.0f, 2.0f, 3.0f, 1.0f);
    KELTO_CHECK(xTemp1.MagnitudeSquared() == 30.0f);
    KELTO_CHECK(Kelto_Maths::IdentityQuat.MagnitudeSquared() == 1.0f);
}

// The four rotations of the conversion tests, normalised.
#define KELTO_UNITTEST_FOUR_TEST_ROTATIONS()                                                         \
    Kelto_Quat xQuat1(1.0f, 2.0f, 3.0f, 0.0f);                                                       \
    Kelto_Quat xQuat2(2.0f, 3.0f, 5.0f, -1.0f);                                                      \
    Kelto_Quat xQuat3(3.0f, 2.0f, 3.0f, 1.0f);                                                       \
    Kelto_Quat xQuat4(1.0f, -2.0f, 4.0f, -0.2f);                                                     \
    xQuat1.Normalise();                                                                              \
    xQuat2.Normalise();                                                                              \
    xQuat3.Normalise();                                                                              \
    xQuat4.Normalise();                                                                              \
    Kelto_Quat xTempQuat1, xTempQuat2, xTempQuat3, xTempQuat4

#define KELTO_UNITTEST_CHECK_FOUR_ROUND_TRIPS()                                                      \
    do                                                                                               \
    {                                                                                                \
        KELTO_CHECK(xTempQuat1.ApproximatelyEquals(xQuat1));                                         \
        KELTO_CHECK(xTempQuat2.ApproximatelyEquals(xQuat2));                                         \
        KELTO_CHECK(xTempQuat3.ApproximatelyEquals(xQuat3));                                         \
        KELTO_CHECK(xTempQuat4.ApproximatelyEquals(xQuat4));                                         \
    } while (0)

inline void Kelto_UnitTest_Quat_ToAndFromMatrix::Run()
{
    KELTO_UNITTEST_FOUR_TEST_ROTATIONS();
    {
        Kelto_Matrix_3x3 xMatrix1, xMatrix2, xMatrix3, xMatrix4;
        xQuat1.ToMatrix(xMatrix1);
        xQuat2.ToMatrix(xMatrix2);
        xQuat3.ToMatrix(xMatrix3);
        xQuat4.ToMatrix(xMatrix4);
        xTempQuat1.FromMatrix(xMatrix1);
        xTempQuat2.FromMatrix(xMatrix2);
        xTempQuat3.FromMatrix(xMatrix3);
        xTempQuat4.FromMatrix(xMatrix4);
        KELTO_UNITTEST_CHECK_FOUR_ROUND_TRIPS();
    }
    {
        Kelto_AMatrix3x3 xMatrix1, xMatrix2, xMatrix3, xMatrix4;
        xQuat1.ToMatrix(xMatrix1);
        xQuat2.ToMatrix(xMatrix2);
        xQuat3.ToMatrix(xMatrix3);
        xQuat4.ToMatrix(xMatrix4);
        xTempQuat1.FromMatrix(xMatrix1);
        xTempQuat2.FromMatrix(xMatrix2);
        xTempQuat3.FromMatrix(xMatrix3);
        xTempQuat4.FromMatrix(xMatrix4);
        KELTO_UNITTEST_CHECK_FOUR_ROUND_TRIPS();
    }
}

inline void Kelto_UnitTest_Quat_ToAndFromEuler::Run()
{
    KELTO_UNITTEST_FOUR_TEST_ROTATIONS();
    Kelto_Euler_3 xEuler1, xEuler2, xEuler3, xEuler4;
    xQuat1.ToEuler(xEuler1);
    xQuat2.ToEuler(xEuler2);
    xQuat3.ToEuler(xEuler3);
    xQuat4.ToEuler(xEuler4);
    xTempQuat1.FromEuler(xEuler1);
    xTempQuat2.FromEuler(xEuler2);
    xTempQuat3.FromEuler(xEuler3);
    xTempQuat4.FromEuler(xEuler4);
    KELTO_UNITTEST_CHECK_FOUR_ROUND_TRIPS();
}

inline void Kelto_UnitTest_Quat_FromRotation::Run()
{
    Kelto_Quat xQuat;
    Kelto_Vector_3 xAxisA(xVec111);
    Kelto_Vector_3 xAxisB(xVec123);
    xAxisA.Normalise();
    xAxisB.Normalise();
    xQuat.FromAxisAngle(0.0f, xAxisA);
    KELTO_CHECK(xQuat.ApproximatelyEquals(Kelto_Maths::IdentityQuat));
    xQuat.FromAxisAngle(Kelto_Maths::HalfPi, xAxisB);
    const float r = Kelto_Maths::Sqrt(0.5f);
    const float k = 1.0f / Kelto_Maths::Sqrt(14.0f);
    const Kelto_Quat xQuat2(1.0f * r * k, 2.0f * r * k, 3.0f * r * k, r);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat2));
}

inline void Kelto_UnitTest_Quat_ToRotation::Run()
{
    Kelto_Vector_3 xInputAxis(xVec123);
    xInputAxis.Normalise();
    Kelto_Quat xQuat;
    Kelto_Vector_3 xOutputAxis;
    for (float fAngle = 0.0f; Kelto_Maths::Pi > fAngle; fAngle += Kelto_Maths::Pi / 360.0f)
    {
        xQuat.FromAxisAngle(fAngle, xInputAxis);
        const float fReturned = xQuat.ToRotation(xOutputAxis);
        // A rotation by nothing has no axis to compare.
        if (fAngle != 0.0f)
            KELTO_CHECK_CLOSE(xInputAxis, xOutputAxis, 2.0e-5f);
        KELTO_CHECK_CLOSE(fAngle, fReturned, 0.002f);
    }
    xQuat.FromAxisAngle(Kelto_Maths::Pi, xVec001);
    const float fReturned = xQuat.ToRotation(xOutputAxis);
    KELTO_CHECK_CLOSE(xVec001, xOutputAxis, 2.0e-5f);
    KELTO_CHECK_CLOSE(Kelto_Maths::Pi, Kelto_Maths::Abs(fReturned), 2.0e-5f);
}

inline void Kelto_UnitTest_Quat_RotationFromAToB::Run()
{
    Kelto_Quat xQuat;
    Kelto_Quat xQuat2;
    xQuat.RotationFromAToB(xVec001, xVec100);
    const Kelto_Vector_3 xAxis = xVec001 ^ xVec100;
    xQuat2.FromAxisAngle(Kelto_Maths::HalfPi, xAxis);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat2));

    xQuat.RotationFromAToB(xVec001, -xVec001);
    Kelto_Vector_3 xUnusedAxis;
    KELTO_CHECK_CLOSE(Kelto_Maths::Pi, xQuat.ToRotation(xUnusedAxis), 2.0e-5f);

    Kelto_Vector_3 xVec1(1.0f, 2.0f, 3.0f);
    Kelto_Vector_3 xVec2(4.0f, 5.0f, 6.0f);
    xVec1.Normalise();
    xVec2.Normalise();
    xQuat.RotationFromAToB(xVec1, xVec2);
    const Kelto_Vector_3 xVecOut = xQuat.RotateVector(xVec1);
    KELTO_CHECK(xVecOut.ApproximatelyEquals(xVec2));
}

inline void Kelto_UnitTest_Quat_Normalise::Run()
{
    Kelto_Quat xQuat(4.0f, 2.0f, 3.0f, 1.0f);
    xQuat.Normalise();
    KELTO_CHECK_CLOSE(1.0f, xQuat.MagnitudeSquared(), 2.0e-5f);
    xQuat = Kelto_Maths::IdentityQuat;
    xQuat.Normalise();
    KELTO_CHECK(Kelto_Maths::IdentityQuat.ApproximatelyEquals(xQuat));
}

inline void Kelto_UnitTest_Quat_Dot::Run()
{
    const Kelto_Quat xQuat1(1.0f, 2.0f, 3.0f, 0.0f);
    const Kelto_Quat xQuat2(2.0f, 3.0f, 5.0f, -1.0f);
    const Kelto_Quat xQuat3(1.0f, 2.0f, 3.0f, 1.0f);
    KELTO_CHECK(xQuat1.Dot(xQuat2) == (2.0f + 6.0f + 15.0f));
    KELTO_CHECK(xQuat2.Dot(xQuat3) == (2.0f + 6.0f + 15.0f - 1.0f));
}

// Two rotations and the quarter turn about z half-way between 0.9 and 1.1 of it.
#define KELTO_UNITTEST_INTERPOLATION_ROTATIONS()                                                     \
    Kelto_Quat xQuat1(2.0f, 3.0f, 5.0f, -1.0f);                                                      \
    Kelto_Quat xQuat2(1.0f, 2.0f, 3.0f, 1.0f);                                                       \
    xQuat1.Normalise();                                                                              \
    xQuat2.Normalise();                                                                              \
    Kelto_Quat xQuat;                                                                                \
    Kelto_Quat xQuat3, xQuat4, xQuat5;                                                               \
    xQuat3.FromAxisAngle(Kelto_Maths::HalfPi, xVec001);                                              \
    xQuat4.FromAxisAngle(Kelto_Maths::HalfPi * 0.9f, xVec001);                                       \
    xQuat5.FromAxisAngle(Kelto_Maths::HalfPi * 1.1f, xVec001);                                       \
    xQuat3.Normalise();                                                                              \
    xQuat4.Normalise();                                                                              \
    xQuat5.Normalise()

inline void Kelto_UnitTest_Quat_Slerp::Run()
{
    KELTO_UNITTEST_INTERPOLATION_ROTATIONS();
    xQuat.Slerp(xQuat1, xQuat2, 0.0f);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat1));
    xQuat.Slerp(xQuat1, xQuat2, 1.0f);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat2));
    xQuat.Slerp(xQuat4, xQuat5, 0.5f);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat3));
    xQuat.Slerp(-xQuat4, xQuat5, 0.5f);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat3));
}

inline void Kelto_UnitTest_Quat_NLerp::Run()
{
    KELTO_UNITTEST_INTERPOLATION_ROTATIONS();
    Kelto_Quat xQuat6;
    xQuat6.FromAxisAngle(Kelto_Maths::HalfPi, xVec00Minus1);
    xQuat6.Normalise();
    xQuat.NLerp(xQuat1, xQuat2, 0.0f);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat1));
    xQuat.NLerp(xQuat1, xQuat2, 1.0f);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat2));
    xQuat.NLerp(xQuat4, xQuat5, 0.5f);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat3));
    xQuat.NLerp(-xQuat4, xQuat5, 0.5f);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat3));
    xQuat.NLerp(xQuat3, xQuat6, 0.0f);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat3));
    xQuat.NLerp(xQuat3, xQuat6, 1.0f);
    KELTO_CHECK(xQuat.ApproximatelyEquals(xQuat6));
}

inline void Kelto_UnitTest_Quat_Pak::Run()
{
    Kelto_Quat xQ1(1.5f, 0.2f, 0.4f, 0.2f);
    Kelto_Quat xQC(xQ1);
    xQC.Normalise();
    xQ1.Normalise();
    const Kelto_CompressedQuat xPacked(xQ1);
    KELTO_CHECK(xQ1.ApproximatelyEquals(xQC));
    xPacked.Unpak(xQC);
    KELTO_CHECK(xQ1.ApproximatelyEquals(xQC,0.1e-2f));
    const Kelto_Vector_3 xVec(2.4f, 2.2f, 7.7f);
    const Kelto_Vector_3 xRot1 = xQ1.RotateVector(xVec);
    const Kelto_Vector_3 xRot2 = xQC.RotateVector(xVec);
    KELTO_CHECK(xRot1.ApproximatelyEquals(xRot2,0.01f));
}

inline void Kelto_UnitTest_Quat_FastPak::Run()
{
    Kelto_Quat xQ1(1.5f, 0.2f, 0.4f, 0.2f);
    Kelto_Quat xQC(xQ1);
    xQC.Normalise();
    xQ1.Normalise();
    const Kelto_CompressedQuatFast xPacked(xQ1);
    KELTO_CHECK(xQ1.ApproximatelyEquals(xQC));
    xQC.Unpak(xPacked.GetBits());
    KELTO_CHECK(xQ1.ApproximatelyEquals(xQC));
    const Kelto_Vector_3 xVec(2.4f, 2.2f, 7.7f);
    const Kelto_Vector_3 xRot1 = xQ1.RotateVector(xVec);
    const Kelto_Vector_3 xRot2 = xQC.RotateVector(xVec);
    KELTO_CHECK(xRot1.ApproximatelyEquals(xRot2,0.01f));
}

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
