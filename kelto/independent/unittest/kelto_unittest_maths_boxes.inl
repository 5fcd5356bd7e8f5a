// The maths suite's axis-aligned box checks. Included at namespace scope after
// kelto_unittest.h and the maths headers, by the program and by GoogleTests
// that run the same checks against a broken variant. Declared in the order in
// which kelto_unittest_maths.cpp registers them.

// ---- Axis-aligned boxes ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Assignment, "Bounding_Box: Assignment");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Operators, "Bounding_Box: Operators");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Zero, "Bounding_Box: Zero");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Grow, "Bounding_Box: Grow");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Displace, "Bounding_Box: Displace");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Volume, "Bounding_Box: Volume");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Surface, "Bounding_Box: Surface");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Centre, "Bounding_Box: Centre");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Extent, "Bounding_Box: Extent");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Radius, "Bounding_Box: Radius");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_IntersectSphere, "Bounding_Box: IntersectSphere");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_IntersectBox, "Bounding_Box: IntersectBox");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_IntersectDisplacedBox, "Bounding_Box: IntersectDisplacedBox");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Intersection, "Bounding_Box: Intersection");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_Contains, "Bounding_Box: Contains");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_MinDistance, "Bounding_Box: MinDistance");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Box_FromOBB, "Bounding_Box: FromOBB");

// The box of a point grown on every side.
inline Kelto_Bounding_Box Kelto_UnitTestGrownBox(const Kelto_Vector_3& xPoint, float fGrow)
{
    Kelto_Bounding_Box xBox;
    xBox.SetToPoint(xPoint);
    xBox.Grow(fGrow);
    return xBox;
}

// The smallest box around two points.
inline Kelto_Bounding_Box Kelto_UnitTestBoxAround(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB)
{
    Kelto_Bounding_Box xBox;
    xBox.SetEmpty();
    xBox.Enclose(xA);
    xBox.Enclose(xB);
    return xBox;
}

inline void Kelto_UnitTest_Bounding_Box_Assignment::Run()
{
    Kelto_Bounding_Box xBox1 = Kelto_UnitTestBoxAround(Kelto_Vector_3(2.0f, 5.0f, 3.0f), Kelto_Vector_3(1.0f, 10.0f, 1.0f));
    KELTO_CHECK(xBox1.MinX == 1.0f && xBox1.MaxX == 2.0f && xBox1.MinY == 5.0f && xBox1.MaxY == 10.0f && xBox1.MinZ == 1.0f && xBox1.MaxZ == 3.0f);

    Kelto_Bounding_Box xBox2;
    xBox2.SetEmpty();
    xBox2.SetToPoint(Kelto_Vector_3(2.5f, 7.5f, 2.0f));
    KELTO_CHECK(xBox2.MinX == 2.5f && xBox2.MaxX == 2.5f && xBox2.MinY == 7.5f && xBox2.MaxY == 7.5f && xBox2.MinZ == 2.0f && xBox2.MaxZ == 2.0f);

    Kelto_Bounding_Box xBox3;
    xBox3.SetEmpty();
    xBox3.Enclose(xBox1);
    KELTO_CHECK(xBox3.MinX == 1.0f && xBox3.MaxX == 2.0f && xBox3.MinY == 5.0f && xBox3.MaxY == 10.0f && xBox3.MinZ == 1.0f && xBox3.MaxZ == 3.0f);

    xBox2.Enclose(xBox1);
    KELTO_CHECK(xBox2.MinX == 1.0f && xBox2.MaxX == 2.5f && xBox2.MinY == 5.0f && xBox2.MaxY == 10.0f && xBox2.MinZ == 1.0f && xBox2.MaxZ == 3.0f);
}

inline void Kelto_UnitTest_Bounding_Box_Operators::Run()
{
    const Kelto_Bounding_Box xBox1 = Kelto_UnitTestGrownBox(Kelto_Vector_3(8.0f, 11.0f, 9.0f), 4.0f);
    const Kelto_Bounding_Box xBox2 = Kelto_UnitTestBoxAround(Kelto_Vector_3(4.0f, 7.0f, 5.0f), Kelto_Vector_3(12.0f, 15.0f, 13.0f));
    const Kelto_Bounding_Box xBox3 = Kelto_UnitTestGrownBox(Kelto_Vector_3(7.0f, 9.5f, 9.5f), 2.0f);
    KELTO_CHECK(xBox1 == xBox2);
    KELTO_CHECK(xBox2 == xBox1);
    KELTO_CHECK(xBox1 != xBox3);
    KELTO_CHECK(xBox3 != xBox1);

    Kelto_Bounding_Box xBox4 = Kelto_UnitTestGrownBox(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 2.0f);
    xBox4 *= 2.0f;
    const Kelto_Bounding_Box xBox5 = Kelto_UnitTestGrownBox(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 4.0f);
    KELTO_CHECK(xBox4==xBox5);
}

inline void Kelto_UnitTest_Bounding_Box_Zero::Run()
{
    Kelto_Bounding_Box xBox1;
    xBox1.SetToPoint(Kelto_Vector_3(2.0f, 5.0f, 3.0f));
    xBox1.SetZero();
    KELTO_CHECK(xBox1.MinX == 0.0f && xBox1.MaxX == 0.0f && xBox1.MinY == 0.0f && xBox1.MaxY == 0.0f && xBox1.MinZ == 0.0f && xBox1.MaxZ == 0.0f);

    Kelto_Bounding_Box xBox2 = Kelto_UnitTestBoxAround(Kelto_Vector_3(4.0f, 7.0f, 5.0f), Kelto_Vector_3(10.0f, 15.0f, 15.0f));
    xBox2.SetZero();
    KELTO_CHECK(xBox2.MinX == 0.0f && xBox2.MaxX == 0.0f && xBox2.MinY == 0.0f && xBox2.MaxY == 0.0f && xBox2.MinZ == 0.0f && xBox2.MaxZ == 0.0f);

    Kelto_Bounding_Box xBox3;
    xBox3.SetZero();
    KELTO_CHECK(xBox3.MinX == 0.0f && xBox3.MaxX == 0.0f && xBox3.MinY == 0.0f && xBox3.MaxY == 0.0f && xBox3.MinZ == 0.0f && xBox3.MaxZ == 0.0f);
}

inline void Kelto_UnitTest_Bounding_Box_Grow::Run()
{
    Kelto_Bounding_Box xBox1;
    xBox1.SetToPoint(Kelto_Vector_3(2.0f, 5.0f, 0.0f));
    xBox1.Grow(2.0f);
    KELTO_CHECK(xBox1.MinX == 0.0f && xBox1.MaxX == 4.0f && xBox1.MinY == 3.0f && xBox1.MaxY == 7.0f && xBox1.MinZ == -2.0f && xBox1.MaxZ == 2.0f);
    xBox1.Grow(3.0f);
    KELTO_CHECK(xBox1.MinX == -3.0f && xBox1.MaxX == 7.0f && xBox1.MinY == 0.0f && xBox1.MaxY == 10.0f && xBox1.MinZ == -5.0f && xBox1.MaxZ == 5.0f);
}

inline void Kelto_UnitTest_Bounding_Box_Displace::Run()
{
    Kelto_Bounding_Box xBox1 = Kelto_UnitTestGrownBox(Kelto_Vector_3(2.0f, 5.0f, 0.0f), 2.0f);
    const Kelto_Vector_3 xDisplacement(1.0f, 2.0f, 1.0f);
    xBox1 += xDisplacement;
    KELTO_CHECK(xBox1.MinX == 1.0f && xBox1.MaxX == 5.0f && xBox1.MinY == 5.0f && xBox1.MaxY == 9.0f && xBox1.MinZ == -1.0f && xBox1.MaxZ == 3.0f);
    xBox1 += xDisplacement;
    KELTO_CHECK(xBox1.MinX == 2.0f && xBox1.MaxX == 6.0f && xBox1.MinY == 7.0f && xBox1.MaxY == 11.0f && xBox1.MinZ == 0.0f && xBox1.MaxZ == 4.0f);
}

inline void Kelto_UnitTest_Bounding_Box_Volume::Run()
{
    Kelto_Bounding_Box xBoxA = Kelto_UnitTestGrownBox(Kelto_Vector_3(2.0f, 5.0f, 0.0f), 2.0f);
    KELTO_CHECK_CLOSE(64.0f, xBoxA.GetVolume(), 2.0e-5f);
    xBoxA.Grow(2.0f);
    KELTO_CHECK_CLOSE(512.0f, xBoxA.GetVolume(), 2.0e-5f);
    const Kelto_Bounding_Box xBoxB = Kelto_UnitTestBoxAround(Kelto_Vector_3(4.0f, 7.0f, 5.0f), Kelto_Vector_3(10.0f, 15.0f, 15.0f));
    KELTO_CHECK_CLOSE(480.0f, xBoxB.GetVolume(), 2.0e-5f);
}

inline void Kelto_UnitTest_Bounding_Box_Surface::Run()
{
    Kelto_Bounding_Box xBoxA = Kelto_UnitTestGrownBox(Kelto_Vector_3(2.0f, 5.0f, 0.0f), 2.0f);
    KELTO_CHECK_CLOSE(96.0f, xBoxA.GetSurfaceArea(), 2.0e-5f);
    xBoxA.Grow(2.0f);
    KELTO_CHECK_CLOSE(384.0f, xBoxA.GetSurfaceArea(), 2.0e-5f);
    const Kelto_Bounding_Box xBoxB = Kelto_UnitTestBoxAround(Kelto_Vector_3(4.0f, 7.0f, 5.0f), Kelto_Vector_3(10.0f, 15.0f, 15.0f));
    KELTO_CHECK_CLOSE(376.0f, xBoxB.GetSurfaceArea(), 2.0e-5f);
}

inline void Kelto_UnitTest_Bounding_Box_Centre::Run()
{
    const Kelto_Vector_3 xPoint(2.0f, 5.0f, 0.0f);
    Kelto_Bounding_Box xBoxA = Kelto_UnitTestGrownBox(xPoint, 2.0f);
    KELTO_CHECK_EQUAL(xPoint, xBoxA.GetCentre());
    xBoxA.Grow(3.0f);
    KELTO_CHECK_EQUAL(xPoint, xBoxA.GetCentre());
    const Kelto_Bounding_Box xBoxB = Kelto_UnitTestBoxAround(Kelto_Vector_3(4.0f, 7.0f, 5.0f), Kelto_Vector_3(10.0f, 15.0f, 15.0f));
    KELTO_CHECK_EQUAL(Kelto_Vector_3(7.0f, 11.0f, 10.0f), xBoxB.GetCentre());
}

inline void Kelto_UnitTest_Bounding_Box_Extent::Run()
{
    const Kelto_Bounding_Box xBoxA = Kelto_UnitTestGrownBox(Kelto_Vector_3(2.0f, 5.0f, 0.0f), 2.0f);
    KELTO_CHECK_EQUAL(Kelto_Vector_3(4.0f, 4.0f, 4.0f), xBoxA.GetSize());
    const Kelto_Bounding_Box xBoxB = Kelto_UnitTestBoxAround(Kelto_Vector_3(4.0f, 7.0f, 5.0f), Kelto_Vector_3(10.0f, 15.0f, 15.0f));
    KELTO_CHECK_EQUAL(Kelto_Vector_3(6.0f, 8.0f, 10.0f), xBoxB.GetSize());
}

inline void Kelto_UnitTest_Bounding_Box_Radius::Run()
{
    Kelto_Bounding_Box xBoxA = Kelto_UnitTestGrownBox(Kelto_Vector_3(2.0f, 5.0f, 0.0f), 2.0f);
    KELTO_CHECK_CLOSE(static_cast<float>(sqrt(static_cast<double>(48.0f))) * 0.5f, xBoxA.GetRadius(), 2.0e-5f);
    xBoxA.Grow(2.0f);
    KELTO_CHECK_CLOSE(static_cast<float>(sqrt(static_cast<double>(192.0f))) * 0.5f, xBoxA.GetRadius(), 2.0e-5f);
}

inline void Kelto_UnitTest_Bounding_Box_IntersectSphere::Run()
{
    // The sphere's centre lies 4 beyond the box's maximum on every axis.
    const Kelto_Vector_3 xCenS(8.0f, 11.0f, 9.0f);
    const Kelto_Bounding_Box xBox1 = Kelto_UnitTestGrownBox(Kelto_Vector_3(2.0f, 5.0f, 3.0f), 2.0f);
    const bool bTest = xBox1.IntersectsSphere(xCenS, 150.1f);
    KELTO_CHECK(bTest);
    KELTO_CHECK(xBox1.IntersectsSphere(xCenS,4.1f));
    KELTO_CHECK(!xBox1.IntersectsSphere(xCenS,3.9f));
    KELTO_CHECK(xBox1.IntersectsSphere(xCenS,4.0f));
    KELTO_CHECK(xBox1.IntersectsSphere(xCenS,5.5f));
}

inline void Kelto_UnitTest_Bounding_Box_IntersectBox::Run()
{
    const Kelto_Bounding_Box xBox1 = Kelto_UnitTestGrownBox(Kelto_Vector_3(8.0f, 11.0f, 9.0f), 4.0f);
    const Kelto_Bounding_Box xBox2 = Kelto_UnitTestGrownBox(Kelto_Vector_3(2.0f, 5.0f, 3.0f), 2.5f);
    const Kelto_Bounding_Box xBox3 = Kelto_UnitTestGrownBox(Kelto_Vector_3(12.0f, -15.0f, 13.0f), 1.5f);
    Kelto_Bounding_Box xBox4 = Kelto_UnitTestBoxAround(Kelto_Vector_3(12.0f, 15.0f, 13.0f), Kelto_Vector_3(16.0f, 18.0f, 35.0f));
    const bool bTest = xBox1.Intersects(xBox2);
    KELTO_CHECK(bTest);
    KELTO_CHECK(!xBox1.Intersects(xBox3));
    KELTO_CHECK(!xBox2.Intersects(xBox3));
    // Touching on all three axes.
    KELTO_CHECK(xBox1.Intersects(xBox4));
    xBox4 += Kelto_Vector_3(0.1f, 0.0f, 0.0f);
    KELTO_CHECK(!xBox1.Intersects(xBox4));
}

inline void Kelto_UnitTest_Bounding_Box_IntersectDisplacedBox::Run()
{
    const Kelto_Bounding_Box xBox1 = Kelto_UnitTestGrownBox(Kelto_Vector_3(8.0f, 11.0f, 9.0f), 4.0f);
    const Kelto_Bounding_Box xBox2 = Kelto_UnitTestGrownBox(Kelto_Vector_3(-2.0f, -5.0f, -3.0f), 2.5f);
    const Kelto_Bounding_Box xBox3 = Kelto_UnitTestBoxAround(Kelto_Vector_3(2.0f, 3.0f, 5.0f), Kelto_Vector_3(6.0f, 8.0f, 7.0f));
    const bool bTest = xBox1.Intersects(xBox2, Kelto_Vector_3(4.0f, 10.0f, 6.0f));
    KELTO_CHECK(bTest);
    KELTO_CHECK(!xBox1.Intersects(xBox2, Kelto_Vector_3(-20.0f, -20.0f, -20.0f ) ));
    KELTO_CHECK(xBox1.Intersects(xBox2, Kelto_Vector_3( 3.5f, 9.5f, 6.0f ) ));
    KELTO_CHECK(xBox1.Intersects(xBox3, Kelto_Vector_3( 0.0f, 0.0f, 0.0f ) ));
    KELTO_CHECK(!xBox2.Intersects(xBox3, Kelto_Vector_3( 0.0f, 0.0f, 0.0f ) ));
}

inline void Kelto_UnitTest_Bounding_Box_Intersection::Run()
{
    const Kelto_Bounding_Box xBox1 = Kelto_UnitTestGrownBox(Kelto_Vector_3(8.0f, 11.0f, 3.0f), 4.0f);
    const Kelto_Bounding_Box xBox2 = Kelto_UnitTestGrownBox(Kelto_Vector_3(2.0f, 5.0f, 9.0f), 2.5f);
    Kelto_Bounding_Box xBox3;
    xBox3.SetZero();
    xBox3 = xBox1.GetIntersection(xBox2);
    KELTO_CHECK(xBox3.MinX == 4.0f && xBox3.MaxX == 4.5f && xBox3.MinY == 7.0f && xBox3.MaxY == 7.5f && xBox3.MinZ == 6.5f && xBox3.MaxZ == 7.0f);
    KELTO_CHECK(xBox1.MinX == 4.0f && xBox1.MaxX == 12.0f && xBox1.MinY == 7.0f && xBox1.MaxY == 15.0f && xBox1.MinZ == -1.0f && xBox1.MaxZ == 7.0f);
    KELTO_CHECK(xBox2.MinX == -0.5f && xBox2.MaxX == 4.5f && xBox2.MinY == 2.5f && xBox2.MaxY == 7.5f && xBox2.MinZ == 6.5f && xBox2.MaxZ == 11.5f);
}

inline void Kelto_UnitTest_Bounding_Box_Contains::Run()
{
    const Kelto_Bounding_Box xBox1 = Kelto_UnitTestGrownBox(Kelto_Vector_3(8.0f, 11.0f, 9.0f), 4.0f);
    const Kelto_Bounding_Box xBox2 = Kelto_UnitTestGrownBox(Kelto_Vector_3(7.0f, 9.5f, 9.5f), 2.0f);
    const Kelto_Vector_3 xVec3(2.0f, 1.5f, 3.2f);
    const Kelto_Vector_3 xVec4(4.0f, 6.0f, 9.0f);
    const Kelto_Vector_3 xVec5(10.0f, 12.0f, 11.0f);
    const Kelto_Vector_3 xVec6(-3.0f, 0.0f, 8.0f);
    KELTO_CHECK(xBox1.Contains(xBox2));
    KELTO_CHECK(!xBox2.Contains(xBox1));
    KELTO_CHECK(!xBox1.Contains(xVec3));
    KELTO_CHECK(!xBox1.Contains(xVec4));
    KELTO_CHECK(xBox1.Contains(xVec5));
    KELTO_CHECK(!xBox1.Contains(xVec6));
}

inline void Kelto_UnitTest_Bounding_Box_MinDistance::Run()
{
    const Kelto_Bounding_Box xBox1 = Kelto_UnitTestGrownBox(Kelto_Vector_3(3.0f, 1.0f, 4.0f), 4.0f);
    KELTO_CHECK_CLOSE(0.0f, xBox1.GetDistanceSquaredToPoint(Kelto_Vector_3(2.0f, 1.5f, 3.2f)), 2.0e-5f);
    KELTO_CHECK_CLOSE(2.0f, xBox1.GetDistanceSquaredToPoint(Kelto_Vector_3(4.0f, 6.0f, 9.0f)), 2.0e-5f);
    KELTO_CHECK_CLOSE(67.0f, xBox1.GetDistanceSquaredToPoint(Kelto_Vector_3(10.0f, 12.0f, 11.0f)), 2.0e-5f);
    KELTO_CHECK_CLOSE(4.0f, xBox1.GetDistanceSquaredToPoint(Kelto_Vector_3(-3.0f, 0.0f, 8.0f)), 2.0e-5f);
    const Kelto_Bounding_Box xBoxC = Kelto_UnitTestGrownBox(Kelto_Vector_3(2.0f, 1.5f, 3.2f), 1.0f);
    const Kelto_Bounding_Box xBoxD = Kelto_UnitTestGrownBox(Kelto_Vector_3(10.0f, 12.0f, 11.0f), 1.0f);
    KELTO_CHECK_CLOSE(0.0f, xBox1.GetDistanceSquaredToBox(xBoxC), 2.0e-5f);
    KELTO_CHECK_CLOSE(44.0f, xBox1.GetDistanceSquaredToBox(xBoxD), 2.0e-5f);
}

inline void Kelto_UnitTest_Bounding_Box_FromOBB::Run()
{
    Kelto_Bounding_Box xLocal = Kelto_UnitTestGrownBox(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 2.0f);
    xLocal.MaxX = 4.0f;
    xLocal.MinX = -4.0f;
    // A quarter turn about z.
    const Kelto_Matrix_3x3 xOrientation(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Bounding_Box xAABB;
    xAABB.Transform(xLocal, xOrientation, false);
    Kelto_Bounding_Box xTarget = Kelto_UnitTestGrownBox(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 2.0f);
    xTarget.MaxY = 4.0f;
    xTarget.MinY = -4.0f;
    KELTO_CHECK(xTarget == xAABB);
}

// ---- 2-D boxes and the Hermite segment ----
// The 2-D box's constructor takes (MinX, MaxX, MinY, MaxY), the order of its
// members and of its stored form.

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Rectangle_Shrink, "Bounding_Rectangle: Shrink");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Rectangle_Grow, "Bounding_Rectangle: Grow");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Bounding_Rectangle_Operators, "Bounding_Rectangle: Operators");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Hermite_Spline_Get, "Hermite_Spline: Get");

inline void Kelto_UnitTest_Bounding_Rectangle_Shrink::Run()
{
    Kelto_Bounding_Box_2D xBox1(3.0f, 9.0f, 9.0f, 15.0f);
    xBox1.Shrink(2.0f);
    KELTO_CHECK(xBox1.MinX == 5.0f && xBox1.MaxX == 7.0f && xBox1.MinY == 11.0f && xBox1.MaxY == 13.0f);
    // Half the remaining size: both sides meet.
    xBox1.Shrink(1.0f);
    KELTO_CHECK(xBox1.MinX == 6.0f && xBox1.MaxX == 6.0f && xBox1.MinY == 12.0f && xBox1.MaxY == 12.0f);
}

inline void Kelto_UnitTest_Bounding_Rectangle_Grow::Run()
{
    Kelto_Bounding_Box_2D xBox1(2.0f, 3.0f, 5.0f, 6.0f);
    xBox1.Grow(2.0f);
    KELTO_CHECK(xBox1.MinX == 0.0f && xBox1.MaxX == 5.0f && xBox1.MinY == 3.0f && xBox1.MaxY == 8.0f);
    xBox1.Grow(3.0f);
    KELTO_CHECK(xBox1.MinX == -3.0f && xBox1.MaxX == 8.0f && xBox1.MinY == 0.0f && xBox1.MaxY == 11.0f);
}

inline void Kelto_UnitTest_Bounding_Rectangle_Operators::Run()
{
    Kelto_Bounding_Box_2D xBox1(2.0f, 3.0f, 5.0f, 6.0f);
    xBox1 *= 10.0f;
    KELTO_CHECK(xBox1.MinX == 20.0f && xBox1.MaxX == 30.0f && xBox1.MinY == 50.0f && xBox1.MaxY == 60.0f);
    const Kelto_Bounding_Box_2D xBox2 = xBox1 * 0.5f;
    KELTO_CHECK(xBox2.MinX == 10.0f && xBox2.MaxX == 15.0f && xBox2.MinY == 25.0f && xBox2.MaxY == 30.0f);
    const Kelto_Bounding_Box_2D xBox3(10.0f, 15.0f, 25.0f, 30.0f);
    KELTO_CHECK(xBox2 == xBox3);
    KELTO_CHECK(xBox1 != xBox3);
}

inline void Kelto_UnitTest_Hermite_Spline_Get::Run()
{
    const Kelto_Vector_3 xPos0(0.0f, 0.0f, 0.0f);
    const Kelto_Vector_3 xPos1(1.0f, 1.0f, 1.0f);
    const Kelto_Vector_3 xVel0(0.0f, 1.0f, 0.0f);
    const Kelto_Vector_3 xVel1(0.0f, 1.0f, 0.0f);
    Kelto_Hermite_Spline xSpline;
    xSpline.Set(xPos0, xPos1, xVel0, xVel1);
    Kelto_Vector_3 xOut0, xOut1, xOut2, xOut3, xOut4, xOut5;
    xSpline.GetPosition(0.0f, xOut0);
    xSpline.GetPosition(1.0f, xOut2);
    xSpline.GetPosition(0.5f, xOut4);
    xSpline.GetVelocity(0.0f, xOut1);
    xSpline.GetVelocity(1.0f, xOut3);
    xSpline.GetVelocity(0.5f, xOut5);
    const Kelto_Vector_3 xTargetPos(0.5f, 0.5f, 0.5f);
    const Kelto_Vector_3 xTargetVel(1.5f, 1.0f, 1.5f);
    KELTO_CHECK(xOut0 == xPos0);
    KELTO_CHECK(xOut2 == xPos1);
    KELTO_CHECK(xOut4 == xTargetPos);
    KELTO_CHECK(xOut1 == xVel0);
    KELTO_CHECK(xOut3 == xVel1);
    KELTO_CHECK(xOut5 == xTargetVel);
}

// ---- Spherical harmonics ----
// A set declared without a value starts at zero, so the sets these tests only
// partly write are still whole when copied, compared and summed.

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_3_Zero, "SphericalHarmonics_3: Zero");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_3_Equality, "SphericalHarmonics_3: Equality");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_3_AddSampleForDirection,
                       "SphericalHarmonics_3: AddSampleForDirection");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_3_ZerothOrder, "SphericalHarmonics_3: ZerothOrder");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_3_EvaluateInDirection,
                       "SphericalHarmonics_3: EvaluateInDirection");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_3_Integrate, "SphericalHarmonics_3: Integrate");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_3_Scale, "SphericalHarmonics_3: Scale");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_3_PlusEquals, "SphericalHarmonics_3: PlusEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_3_TimesEquals, "SphericalHarmonics_3: TimesEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_2_Set, "SphericalHarmonics_2: Set");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_2_ScaledAdd, "SphericalHarmonics_2: ScaledAdd");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_2_Scale, "SphericalHarmonics_2: Scale");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_2_Zero, "SphericalHarmonics_2: Zero");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_2_PlusEquals, "SphericalHarmonics_2: PlusEquals");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_2_AddSampleForDirection,
                       "SphericalHarmonics_2: AddSampleForDirection");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_2_RotateToModelSpace,
                       "SphericalHarmonics_2: RotateToModelSpace");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_2_GetBrighestDirection,
                       "SphericalHarmonics_2: GetBrighestDirection");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SphericalHarmonics_2_Colourise, "SphericalHarmonics_2: Colourise");

inline void Kelto_UnitTest_SphericalHarmonics_3_Zero::Run()
{
    Kelto_SphericalHarmonics_3 xSH;
    xSH[0] = 1.0f;
    KELTO_CHECK(!xSH.IsZero());
    xSH.Zero();
    KELTO_CHECK(xSH.IsZero());
}

inline void Kelto_UnitTest_SphericalHarmonics_3_Equality::Run()
{
    Kelto_SphericalHarmonics_3 xSH;
    xSH[0] = 1.0f;
    const Kelto_SphericalHarmonics_3 xSH2(xSH);
    KELTO_CHECK(xSH == xSH2);
}

inline void Kelto_UnitTest_SphericalHarmonics_3_AddSampleForDirection::Run()
{
    Kelto_SphericalHarmonics_3 xSH;
    xSH.Zero();
    xSH.AddSampleForDirection(1.0f, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    const float afExpected[9] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f};
    for (int i = 0; i < 9; ++i)
        KELTO_CHECK_EQUAL(afExpected[i], xSH[i]);
}

inline void Kelto_UnitTest_SphericalHarmonics_3_ZerothOrder::Run()
{
    Kelto_SphericalHarmonics_3 xSH;
    xSH[0] = 15.0f;
    KELTO_CHECK_EQUAL(15.0f, xSH.GetZerothOrder());
}

inline void Kelto_UnitTest_SphericalHarmonics_3_EvaluateInDirection::Run()
{
    Kelto_Vector_3 xSample(1.0f, 1.0f, 1.0f);
    xSample.Normalise();
    Kelto_SphericalHarmonics_3 xSH;
    xSH.Zero();
    xSH.AddSampleForDirection(1.0f, xSample);
    KELTO_CHECK_CLOSE(1.57735f, xSH.EvaluateInDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f)), 1.0e-6f);
}

inline void Kelto_UnitTest_SphericalHarmonics_3_Integrate::Run()
{
    Kelto_Vector_3 xA(2.0f, 0.0f, 1.0f);
    xA.Normalise();
    Kelto_Vector_3 xB(0.0f, 1.0f, 1.0f);
    xB.Normalise();
    Kelto_SphericalHarmonics_3 xSH;
    xSH.Zero();
    xSH.AddSampleForDirection(1.0f, xA);
    Kelto_SphericalHarmonics_3 xSH2;
    xSH2.Zero();
    xSH2.AddSampleForDirection(1.0f, xB);
    KELTO_CHECK_CLOSE(0.716228f, xSH.Integrate(xSH2), 1.0e-6f);
}

inline void Kelto_UnitTest_SphericalHarmonics_3_Scale::Run()
{
    Kelto_SphericalHarmonics_3 xSH;
    xSH[0] = 1.0f;
    xSH[1] = 2.0f;
    xSH /= 2.0f;
    KELTO_CHECK_CLOSE(0.5f, xSH[0], 1.0e-6f);
    KELTO_CHECK_CLOSE(1.0f, xSH[1], 1.0e-6f);
    xSH *= 2.0f;
    KELTO_CHECK_CLOSE(1.0f, xSH[0], 1.0e-6f);
    KELTO_CHECK_CLOSE(2.0f, xSH[1], 1.0e-6f);
}

inline void Kelto_UnitTest_SphericalHarmonics_3_PlusEquals::Run()
{
    Kelto_SphericalHarmonics_3 xSH;
    Kelto_SphericalHarmonics_3 xSH2;
    xSH[0] = 2.0f;
    xSH2[0] = 3.0f;
    xSH += xSH2;
    KELTO_CHECK_EQUAL(5.0f, xSH[0]);
}

inline void Kelto_UnitTest_SphericalHarmonics_3_TimesEquals::Run()
{
    Kelto_SphericalHarmonics_3 xSH;
    Kelto_SphericalHarmonics_3 xSH2;
    xSH[0] = 2.0f;
    xSH2[0] = 3.0f;
    xSH *= xSH2;
    KELTO_CHECK_EQUAL(6.0f, xSH[0]);
}

// Three order-3 sets with constant terms 4, 2 and 3.
struct Kelto_UnitTestOrder3Inputs
{
    Kelto_SphericalHarmonics_3 xA, xB, xC;
    Kelto_UnitTestOrder3Inputs()
    {
        xA[0] = 4.0f;
        xB[0] = 2.0f;
        xC[0] = 3.0f;
    }
};

inline void Kelto_UnitTest_SphericalHarmonics_2_Set::Run()
{
    const Kelto_UnitTestOrder3Inputs xIn;
    Kelto_SphericalHarmonics_2 xSH;
    xSH.Set(xIn.xA, xIn.xB, xIn.xC);
    KELTO_CHECK_EQUAL(4.0f, xSH[0]);
    KELTO_CHECK_EQUAL(2.0f, xSH[4]);
    KELTO_CHECK_EQUAL(3.0f, xSH[8]);
}

inline void Kelto_UnitTest_SphericalHarmonics_2_ScaledAdd::Run()
{
    const Kelto_UnitTestOrder3Inputs xIn;
    Kelto_SphericalHarmonics_2 xSH;
    xSH.Set(xIn.xA, xIn.xB, xIn.xC);
    Kelto_SphericalHarmonics_2 xSH2;
    xSH2.Set(xIn.xA, xIn.xB, xIn.xC);
    xSH.ScaledAdd(xSH2, 2.0f);
    KELTO_CHECK_EQUAL(12.0f, xSH[0]);
}

inline void Kelto_UnitTest_SphericalHarmonics_2_Scale::Run()
{
    const Kelto_UnitTestOrder3Inputs xIn;
    Kelto_SphericalHarmonics_2 xSH;
    xSH.Set(xIn.xA, xIn.xB, xIn.xC);
    xSH.Scale(3.0f);
    KELTO_CHECK_EQUAL(12.0f, xSH[0]);
}

inline void Kelto_UnitTest_SphericalHarmonics_2_Zero::Run()
{
    const Kelto_UnitTestOrder3Inputs xIn;
    Kelto_SphericalHarmonics_2 xSH;
    xSH.Set(xIn.xA, xIn.xB, xIn.xC);
    xSH.Zero();
    KELTO_CHECK_EQUAL(0.0f, xSH[0]);
}

inline void Kelto_UnitTest_SphericalHarmonics_2_PlusEquals::Run()
{
    const Kelto_UnitTestOrder3Inputs xIn;
    Kelto_SphericalHarmonics_2 xSH;
    xSH.Set(xIn.xA, xIn.xB, xIn.xC);
    Kelto_SphericalHarmonics_2 xSH2;
    xSH2.Set(xIn.xB, xIn.xC, xIn.xA);
    xSH += xSH2;
    KELTO_CHECK_EQUAL(6.0f, xSH[0]);
}

inline void Kelto_UnitTest_SphericalHarmonics_2_AddSampleForDirection::Run()
{
    Kelto_SphericalHarmonics_2 xSH;
    xSH.Zero();
    xSH.AddSampleForDirection(0.25f, 0.5f, 1.0f, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    KELTO_CHECK_EQUAL(0.25f, xSH[0]);
    KELTO_CHECK_EQUAL(0.0f, xSH[1]);
    KELTO_CHECK_EQUAL(0.0f, xSH[2]);
    KELTO_CHECK_EQUAL(0.25f, xSH[3]);
    KELTO_CHECK_EQUAL(0.5f, xSH[4]);
    KELTO_CHECK_EQUAL(1.0f, xSH[8]);
}

inline void Kelto_UnitTest_SphericalHarmonics_2_RotateToModelSpace::Run()
{
    const Kelto_Matrix_3x3 xMatrix(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_SphericalHarmonics_2 xSH;
    xSH.Zero();
    xSH[0] = 1.0f;
    xSH[1] = 1.0f;
    xSH[2] = 0.3f;
    xSH.RotateToModelSpace(xMatrix);
    KELTO_CHECK_CLOSE(-0.3f, xSH[1], 1.0e-6f);
}

inline void Kelto_UnitTest_SphericalHarmonics_2_GetBrighestDirection::Run()
{
    Kelto_Vector_3 xSample(1.0f, 1.0f, 0.0f);
    xSample.Normalise();
    Kelto_SphericalHarmonics_2 xSH;
    xSH.Zero();
    xSH.AddSampleForDirection(0.2f, 0.2f, 0.2f, xSample);
    Kelto_Vector_3 xDirection;
    xSH.GetBrighestDirection(xDirection);
    const Kelto_Vector_3 xTarget(0.707107f, 0.707107f, 0.0f);
    KELTO_CHECK(xTarget.ApproximatelyEquals(xDirection));
}

inline void Kelto_UnitTest_SphericalHarmonics_2_Colourise::Run()
{
    Kelto_Vector_3 xSample(1.0f, 1.0f, 0.0f);
    xSample.Normalise();
    Kelto_SphericalHarmonics_2 xSH;
    xSH.Zero();
    xSH.AddSampleForDirection(0.2f, 0.2f, 0.2f, xSample);
    Kelto_Vector_3 xDirection;
    xSH.GetBrighestDirection(xDirection);
    xSH.Colourise(1.0f, 0.5f, 0.5f, 0.8f);
    KELTO_CHECK_CLOSE(0.2f, xSH[0], 1.0e-6f);
    KELTO_CHECK_CLOSE(0.12f, xSH[4], 1.0e-6f);
    KELTO_CHECK_CLOSE(0.12f, xSH[8], 1.0e-6f);
}

// ---- Oriented boxes ----

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_OBB_Constructors, "OBB: Constructors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_OBB_BasicAccessors, "OBB: BasicAccessors");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_OBB_GetCentreAndHalfExtentAlongAxis, "OBB: GetCentreAndHalfExtentAlongAxis");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_OBB_GetExtentsAlongAxis, "OBB: GetExtentsAlongAxis");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_OBB_GetPrimaryAxis, "OBB: GetPrimaryAxis");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_OBB_Intersects, "OBB: Intersects");

// x and z from -1 to 1, y from -2 to 2.
inline Kelto_Bounding_Box Kelto_UnitTestStandardBox()
{
    Kelto_Bounding_Box xBox = Kelto_UnitTestGrownBox(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f);
    xBox.MaxY = 2.0f;
    xBox.MinY = -2.0f;
    return xBox;
}

// Local x along world -y, local y along world x.
inline Kelto_AMatrix3x3 Kelto_UnitTestQuarterTurn()
{
    return Kelto_AMatrix3x3(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Half extents and centre (1, 2, 3), local x and y swapped: world x -1..3,
// y 1..3, z 0..6.
inline Kelto_OBB Kelto_UnitTestSwappedObb()
{
    Kelto_OBB xObb(1.0f);
    xObb.SetHalfExtents(Kelto_AVector3(1.0f, 2.0f, 3.0f));
    xObb.SetCentre(Kelto_AVector3(1.0f, 2.0f, 3.0f));
    xObb.SetOrientation(Kelto_AMatrix3x3(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    return xObb;
}

inline void Kelto_UnitTest_OBB_Constructors::Run()
{
    const Kelto_AVector3 xA(2.0f, 1.0f, 1.0f);
    const Kelto_AVector3 xZero(0.0f, 0.0f, 0.0f);
    const Kelto_AMatrix3x3 xQuarter = Kelto_UnitTestQuarterTurn();
    const Kelto_Bounding_Box xStandard = Kelto_UnitTestStandardBox();
    const Kelto_OBB xObb1(xA, xZero, xQuarter);
    const Kelto_OBB xObb2(xStandard);
    const Kelto_OBB xObb3(1.0f);
    const Kelto_OBB xObb4(xStandard, xA);
    const Kelto_OBB xObb5(xStandard, xQuarter);
    const Kelto_OBB xObb6(xStandard, xA, xQuarter);

    Kelto_Bounding_Box xRes1;
    Kelto_Bounding_Box xRes2;
    xObb1.GetBounds(xRes1);
    xObb2.GetBounds(xRes2);
    KELTO_CHECK(xRes1==xRes2);

    xRes1.MinZ = -1.0f;
    xRes1.MinY = -1.0f;
    xRes1.MinX = -1.0f;
    xRes1.MaxZ = 1.0f;
    xRes1.MaxY = 1.0f;
    xRes1.MaxX = 1.0f;
    xObb3.GetBounds(xRes2);
    KELTO_CHECK(xRes1==xRes2);

    xRes1 = Kelto_Bounding_Box(1.0f, 3.0f, -1.0f, 3.0f, 0.0f, 2.0f);
    xObb4.GetBounds(xRes2);
    KELTO_CHECK(xRes1==xRes2);

    xRes1 = Kelto_Bounding_Box(-2.0f, 2.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    xObb5.GetBounds(xRes2);
    KELTO_CHECK(xRes1==xRes2);

    xRes1 = Kelto_Bounding_Box(0.0f, 4.0f, 0.0f, 2.0f, 0.0f, 2.0f);
    xObb6.GetBounds(xRes2);
    KELTO_CHECK(xRes1==xRes2);
}

inline void Kelto_UnitTest_OBB_BasicAccessors::Run()
{
    Kelto_OBB xObb(1.0f);
    const Kelto_Bounding_Box xBox = Kelto_UnitTestGrownBox(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f);
    Kelto_AVector3 xTarget(1.0f, 1.0f, 1.0f);
    xObb.SetHalfExtents(Kelto_AVector3(1.0f, 1.0f, 1.0f));
    Kelto_AVector3 xHalfExtents = xObb.GetHalfExtents();
    KELTO_CHECK(xTarget == xHalfExtents);
    xObb.SetHalfExtentsFromBox(xBox);
    xHalfExtents = xObb.GetHalfExtents();
    KELTO_CHECK(xTarget == xHalfExtents);

    const Kelto_AMatrix3x3 xOri(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    xObb.SetOrientation(xOri);
    KELTO_CHECK(xOri == xObb.GetOrientation());

    xObb.SetHalfExtents(Kelto_AVector3(4.0f, 3.0f, 2.0f));
    KELTO_CHECK_EQUAL(2.0f, xObb.GetMinHalfExtent());
    KELTO_CHECK_EQUAL(4.0f, xObb.GetMaxHalfExtent());

    // The corners leave the orientation out.
    xObb.SetCentre(Kelto_AVector3(4.0f, 3.0f, 2.0f));
    Kelto_AVector3 xRes = xObb.GetMinCorner();
    const Kelto_AVector3 xAOrigin(0.0f, 0.0f, 0.0f);
    KELTO_CHECK(xAOrigin == xRes);
    xTarget = Kelto_AVector3(8.0f, 6.0f, 4.0f);
    xRes = xObb.GetMaxCorner();
    KELTO_CHECK(xTarget == xRes);
}

inline void Kelto_UnitTest_OBB_GetCentreAndHalfExtentAlongAxis::Run()
{
    Kelto_OBB xObb(1.0f);
    xObb.SetHalfExtents(Kelto_AVector3(1.0f, 2.0f, 3.0f));
    xObb.SetCentre(Kelto_AVector3(1.0f, 2.0f, 3.0f));
    Kelto_AVector3 xAxis(1.0f, 1.0f, 0.0f);
    xAxis.Normalise();
    float fCentre = 0.0f;
    float fHalfExtent = 0.0f;
    xObb.GetCentreAndHalfExtentAlongAxis(xAxis, fCentre, fHalfExtent);
    KELTO_CHECK_CLOSE(2.12132f, fCentre, 1.0e-6f);
    KELTO_CHECK_CLOSE(2.12132f, fHalfExtent, 1.0e-6f);
}

inline void Kelto_UnitTest_OBB_GetExtentsAlongAxis::Run()
{
    Kelto_OBB xObb(1.0f);
    xObb.SetHalfExtents(Kelto_AVector3(1.0f, 2.0f, 3.0f));
    xObb.SetCentre(Kelto_AVector3(1.0f, 2.0f, 3.0f));
    Kelto_AVector3 xAxis(1.0f, 1.0f, 0.0f);
    xAxis.Normalise();
    float fMin = 0.0f;
    float fMax = 0.0f;
    xObb.GetExtentsAlongAxis(xAxis, fMin, fMax);
    KELTO_CHECK_CLOSE(0.0f, fMin, 1.0e-6f);
    KELTO_CHECK_CLOSE(4.24264f, fMax, 1.0e-6f);
}

inline void Kelto_UnitTest_OBB_GetPrimaryAxis::Run()
{
    const Kelto_OBB xObb = Kelto_UnitTestSwappedObb();
    Kelto_AVector3 xAxis;
    float fSecondary = 0.0f;
    xObb.GetPrimaryAxis(xAxis, fSecondary);
    const Kelto_AVector3 xTarget(0.0f, 0.0f, 3.0f);
    KELTO_CHECK(xTarget == xAxis);
    KELTO_CHECK_EQUAL(2.0f, fSecondary);
}

inline void Kelto_UnitTest_OBB_Intersects::Run()
{
    const Kelto_OBB xObb = Kelto_UnitTestSwappedObb();
    const Kelto_OBB xSecondObb(1.0f);
    const Kelto_OBB xThirdObb(0.9f);
    // Touching along y = 1.
    KELTO_CHECK(xObb.Intersects( xSecondObb ));
    KELTO_CHECK(! xObb.Intersects( xThirdObb ));
}
