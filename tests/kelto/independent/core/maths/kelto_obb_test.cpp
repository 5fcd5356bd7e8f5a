/*
 * Checks oriented boxes and the closest point on a triangle against geometry that can be worked
 * out by hand. Rotation and Box build the inputs, and Box places the centre directly in world
 * space, unlike the constructor from a bounding box, which turns and moves the box's own centre.
 * The overlap tests sit just either side of contact, so a wrong axis, sign or extent flips a
 * result. Most tables carry a description that is printed when a row fails.
 */
#include <gtest/gtest.h>

#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_quat.h"

namespace
{
// Normalises the axis first, so callers can pass any nonzero direction, then builds the matrix by
// way of a quaternion.
Kelto_AMatrix3x3 Rotation(float fAngle, float x, float y, float z)
{
    Kelto_Vector_3 xAxis(x, y, z);
    xAxis.Normalise();
    Kelto_Quat q;
    q.FromAxisAngle(fAngle, xAxis);
    Kelto_AMatrix3x3 m;
    q.ToMatrix(m);
    return m;
}

Kelto_OBB Box(float hx, float hy, float hz, Kelto_AVector3 c, const Kelto_AMatrix3x3& m)
{
    return Kelto_OBB(Kelto_AVector3(hx, hy, hz), c, m);
}

void ExpectAVecNear(const Kelto_AVector3& a, const Kelto_AVector3& b, float fTol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}

// A reference and not a copy: binding it reads nothing, so it does not depend on the order in
// which globals in different source files are initialised.
const Kelto_AMatrix3x3& kIdentity = Kelto_Maths::IdentityAMatrix3x3;

TEST(KeltoOBB, ConstructionFromBoxesAndBounds)
{
    // The arguments are a minimum and maximum for each axis in turn, so the half extents are (1,
    // 2, 1).
    const Kelto_Bounding_Box xBox(1, 3, 0, 4, -1, 1);
    const Kelto_OBB a(xBox);
    EXPECT_EQ(a.GetHalfExtentX(), 1.0f);
    EXPECT_EQ(a.GetHalfExtentY(), 2.0f);
    EXPECT_EQ(a.GetCentre(), Kelto_AVector3(2, 2, 0));
    EXPECT_EQ(a.GetHalfExtents().w, 0.0f);

    // Quarter turn about Z carries the centre along and swaps the x/y extents of the bounds.
    const Kelto_AMatrix3x3 m = Rotation(1.5707964f, 0, 0, 1);
    const Kelto_OBB b(xBox, Kelto_AVector3(10, 0, 0), m);
    // The box's centre (2, 2, 0) turns to (-2, 2, 0) and is then moved by 10 along x.
    ExpectAVecNear(b.GetCentre(), Kelto_AVector3(8, 2, 0));
    Kelto_Bounding_Box xBounds;
    b.GetBounds(xBounds);
    EXPECT_NEAR(xBounds.MinX, 6.0f, 1e-5f);
    EXPECT_NEAR(xBounds.MaxX, 10.0f, 1e-5f);
    EXPECT_NEAR(xBounds.MinY, 1.0f, 1e-5f);
    EXPECT_NEAR(xBounds.MaxY, 3.0f, 1e-5f);

    Kelto_OBB c(0.5f);
    c.SetHalfExtentsFromBox(xBox);
    EXPECT_EQ(c.GetHalfExtentZ(), 1.0f);

    float fCentre, fHalf;
    // The axis is not normalised. Along the unit axis the centre is 8 and the half extent 2; the
    // length of 2 doubles both. Intervals can be compared only if they come from the same axis
    // vector.
    b.GetCentreAndHalfExtentAlongAxis(Kelto_AVector3(2, 0, 0), fCentre, fHalf); // scaled by the axis length
    EXPECT_NEAR(fCentre, 16.0f, 1e-5f);
    EXPECT_NEAR(fHalf, 4.0f, 1e-5f);
}

TEST(KeltoOBB, SeparatingAxesTable)
{
    const Kelto_AMatrix3x3 r45z = Rotation(0.7853982f, 0, 0, 1);
    const Kelto_AMatrix3x3 r45x = Rotation(0.7853982f, 1, 0, 0);
    struct Case
    {
        Kelto_OBB a, b;
        bool bIntersects;
        const char* szWhat;
    };
    // Touching counts as overlap. The turned box along x touches at 0.5 + 0.707 = 1.207, between
    // 1.2 and 1.22. Each bar reaches 0.707 along y, so they touch at 1.414, between 1.3 and 1.5.
    const Case aCases[] = {
        {Kelto_OBB(0.5f), Box(0.5f, 0.5f, 0.5f, {1.0f, 0, 0}, kIdentity), true, "touching faces"},
        {Kelto_OBB(0.5f), Box(0.5f, 0.5f, 0.5f, {1.01f, 0, 0}, kIdentity), false, "gap on x"},
        {Kelto_OBB(0.5f), Box(0.5f, 0.5f, 0.5f, {0.3f, 0.2f, -0.1f}, kIdentity), true, "overlap"},
        // The corner of a 45-degree box reaches 0.5*sqrt(2) = 0.707 along x.
        {Kelto_OBB(0.5f), Box(0.5f, 0.5f, 0.5f, {1.2f, 0, 0}, r45z), true, "rotated corner in"},
        {Kelto_OBB(0.5f), Box(0.5f, 0.5f, 0.5f, {1.22f, 0, 0}, r45z), false, "rotated corner out"},
        // Two bars with diamond sections crossing at right angles: only the
        // cross product of their long axes (world y) separates them.
        {Box(0.5f, 0.5f, 2.0f, {0, 0, 0}, r45z), Box(2.0f, 0.5f, 0.5f, {0.0f, 1.3f, 0.0f}, r45x), true,
         "crossing bars, edges overlap"},
        {Box(0.5f, 0.5f, 2.0f, {0, 0, 0}, r45z), Box(2.0f, 0.5f, 0.5f, {0.0f, 1.5f, 0.0f}, r45x), false,
         "crossing bars, edge-edge gap"},
    };
    for (const Case& c : aCases)
    {
        EXPECT_EQ(c.a.Intersects(c.b), c.bIntersects) << c.szWhat;
        // Swapping the boxes swaps whose axes are tried first and reverses the offset, which must
        // not change the answer.
        EXPECT_EQ(c.b.Intersects(c.a), c.bIntersects) << c.szWhat;
    }
}

TEST(KeltoOBB, CapsuleOverlapBySupportMapping)
{
    const Kelto_OBB xUnit(0.5f);
    const Kelto_OBB xTurned = Box(1.0f, 0.25f, 0.5f, {2.0f, 1.0f, 0.0f}, Rotation(0.6f, 0.2f, 1.0f, 0.3f));
    struct Case
    {
        const Kelto_OBB* pxBox;
        Kelto_AVector3 xStart, xDir;
        // The axis runs from xStart along the unit vector xDir for fLength, so the first row
        // covers x from -3 to 3.
        float fRadius, fLength;
        bool bHit;
        const char* szWhat;
    };
    // The unit box ends at 0.5 on each axis. A line at y = 0.7 with radius 0.1 comes down to 0.6
    // and misses, while one at 0.55 comes down to 0.45 and hits. For the flat end at x = 0.55, a
    // rounded cap of radius 0.2 would reach back to 0.35 and wrongly hit.
    const Case aCases[] = {
        {&xUnit, {-3, 0, 0}, {1, 0, 0}, 0.1f, 6.0f, true, "segment through the box"},
        {&xUnit, {-3, 0.7f, 0}, {1, 0, 0}, 0.1f, 6.0f, false, "passes above"},
        {&xUnit, {-3, 0.55f, 0}, {1, 0, 0}, 0.1f, 6.0f, true, "radius reaches the top face"},
        // The support mapping rounds the sides only: the ends are flat, as the
        // cylinder volume that uses this test needs.
        {&xUnit, {0.55f, 0, 0}, {1, 0, 0}, 0.2f, 2.0f, false, "flat end just beyond the +x face"},
        {&xUnit, {0.45f, 0, 0}, {1, 0, 0}, 0.2f, 2.0f, true, "flat end just inside the +x face"},
        {&xUnit, {-0.5f, 0.65f, 0}, {1, 0, 0}, 0.2f, 1.0f, true, "side within the radius of the top face"},
        {&xUnit, {0, 0, 0}, {0, 1, 0}, 0.1f, 0.2f, true, "capsule inside the box"},
        {&xUnit, {-2, -2, -2}, {0.57735026f, 0.57735026f, 0.57735026f}, 0.05f, 10.0f, true, "diagonal through"},
        {&xUnit, {-2, -2, 0.9f}, {0.70710677f, 0.70710677f, 0.0f}, 0.3f, 10.0f, false, "diagonal beside"},
        {&xTurned, {2.0f, 1.0f, -5.0f}, {0, 0, 1}, 0.1f, 10.0f, true, "through a turned box"},
        {&xTurned, {-2.0f, 1.0f, -5.0f}, {0, 0, 1}, 0.1f, 10.0f, false, "beside a turned box"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.pxBox->IntersectsCapsule(c.xStart, c.xDir, c.fRadius, c.fLength), c.bHit) << c.szWhat;
}

TEST(KeltoOBB, SupportFeatureFaceEdgeVertex)
{
    const Kelto_OBB b = Box(1.0f, 2.0f, 3.0f, {10, 0, 0}, kIdentity);
    // Room for the largest feature, a face. The return value says how many corners to use, so the
    // counts are checked with ASSERT before the corners are read.
    Kelto_AVector3 ax[4];
    // n along -axis 0: the +x face, in the documented winding.
    ASSERT_EQ(b.GetSupportFeature(Kelto_AVector3(-1, 0, 0), ax), 4);
    // The feature is the one farthest against the given vector, so -x selects the face at 10 + 1 =
    // 11.
    ExpectAVecNear(ax[0], {11, 2, 3});
    ExpectAVecNear(ax[1], {11, 2, -3});
    ExpectAVecNear(ax[2], {11, -2, -3});
    ExpectAVecNear(ax[3], {11, -2, 3});
    ASSERT_EQ(b.GetSupportFeature(Kelto_AVector3(0, 0, 1), ax), 4); // the -z face, spanned by y then x
    ExpectAVecNear(ax[0], {11, 2, -3});
    ExpectAVecNear(ax[2], {9, -2, -3});
    // Perpendicular to axis 2 (an edge along z).
    ASSERT_EQ(b.GetSupportFeature(Kelto_AVector3(0.70710677f, -0.70710677f, 0), ax), 2);
    // The vector has no z part, so both ends of the z edge are equally far. Its x and y signs are
    // opposed, giving x = 10 - 1 = 9 and y = 2.
    ExpectAVecNear(ax[0], {9, 2, 3});
    ExpectAVecNear(ax[1], {9, 2, -3});
    // General direction: one vertex.
    ASSERT_EQ(b.GetSupportFeature(Kelto_AVector3(0.5f, 0.5f, -0.70710677f), ax), 1);
    // Each coordinate takes the side opposite to the sign of the vector's component: low x, low y
    // and high z.
    ExpectAVecNear(ax[0], {9, -2, 3});
}

TEST(KeltoOBB, ClosestPointOnTriangleRegions)
{
    // A right triangle in the plane z = 0, so the height of a point drops out and each region can
    // be read off in x and y.
    const Kelto_Vector_3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case
    {
        Kelto_Vector_3 p, xExpected;
    };
    // One row for each region: the interior, three vertices and three edges. In the last row (3,
    // 3) is nearest to the line x + y = 4 at (2, 2).
    const Case aCases[] = {
        {{1, 1, 5}, {1, 1, 0}},     // above the interior: the projection
        {{-1, -1, 2}, {0, 0, 0}},   // vertex a
        {{6, -1, 0}, {4, 0, 0}},    // beyond b, away from a and c
        {{-1, 6, 1}, {0, 4, 0}},    // vertex c
        {{2, -3, 0}, {2, 0, 0}},    // edge ab
        {{-2, 1, 0}, {0, 1, 0}},    // edge ac
        {{3, 3, -1}, {2, 2, 0}},    // edge bc
    };
    for (const Case& k : aCases)
    {
        Kelto_Vector_3 xOut;
        Kelto_Maths::ClosestPointOnTriangle(k.p, a, b, c, xOut);
        EXPECT_NEAR(xOut.x, k.xExpected.x, 1e-5f);
        EXPECT_NEAR(xOut.y, k.xExpected.y, 1e-5f);
        EXPECT_NEAR(xOut.z, k.xExpected.z, 1e-5f);
        Kelto_AVector3 xAligned;
        Kelto_Maths::ClosestPointOnTriangleAligned(k.p, a, b, c, xAligned);
        // The aligned form must agree exactly with the plain one, so a change to the arithmetic of
        // either has to be made in both.
        EXPECT_EQ(Kelto_Vector_3(xAligned), xOut);
    }
}
} // namespace
