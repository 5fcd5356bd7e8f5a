/*
 * Checks ray queries against spheres, triangles, boxes and capped cylinders, the closest points of
 * a ray and a segment, and a few box measures. Most tests run hand-computed cases, with attention
 * to starts inside the shape, grazing rays, zero-length directions and optional outputs. One box
 * test uses random rays instead and checks two queries against each other. Distances are multiples
 * of the direction vector, so they equal lengths only when that vector has unit length.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "kelto_maths_test_support.h"
#include "kelto_tree_test_support.h"

namespace
{
typedef Kelto_Vector_3 Vec3;

// Catches both infinity and NaN, the usual results of dividing by a zero or tiny direction
// component.
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A tolerance of 0 demands equal components, though 0 and -0 still match.
void ExpectNear(const Vec3& a, const Vec3& b, float fTolerance)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

TEST(KeltoRayIntersection, SphereCases)
{
    struct Case
    {
        Vec3 o, d, c;
        float r;
        // Selects which crossing is reported when the start is inside: false gives distance 0,
        // true gives the way out.
        bool bExit;
        bool bHit;
        float t;
    };
    // In the first case the ray passes closest to the centre at t = 1, at a squared distance of 1
    // + 1 = 2. Half the chord is sqrt(1.5 * 1.5 - 2) = 0.5, so the entry is at 1 - 0.5 = 0.5. With
    // radius 0.8 the square is 0.64, less than 2, and the ray misses.
    const Case axCases[] = {
        {Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 1, 1), 1.5f, false, true, 1.0f - std::sqrt(0.25f)},
        {Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 1, 1), 0.8f, false, false, 0},
        {Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 5), 1.0f, false, true, 4.0f},
        {Vec3(0, 0, 0), Vec3(0, 0, -1), Vec3(0, 0, 5), 1.0f, false, false, 0}, // behind
        {Vec3(0, 0, 5), Vec3(0, 0, 1), Vec3(0, 0, 5), 1.0f, false, true, 0.0f}, // inside, entry
        {Vec3(0, 0, 5), Vec3(0, 0, 1), Vec3(0, 0, 5), 1.0f, true, true, 1.0f},  // inside, exit
        {Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 5), 1.0f, false, true, 5.0f}, // grazing
        {Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 5), 1.0f, false, false, 0},  // zero-length from outside
        {Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 0, 5), 1.0f, true, true, 1.0f},  // zero-length from inside: b + h
    };
    for (const Case& c : axCases)
    {
        float t = -7.0f;
        EXPECT_EQ(Kelto_Maths::RayIntersectsSphere(c.o, c.d, c.c, c.r, &t, c.bExit), c.bHit);
        if (c.bHit)
        {
            EXPECT_NEAR(t, c.t, 1e-5f);
        }
        // The distance output is optional, and leaving it out must not change the answer.
        EXPECT_EQ(Kelto_Maths::RayIntersectsSphere(c.o, c.d, c.c, c.r, nullptr, c.bExit), c.bHit);
    }
}

TEST(KeltoRayIntersection, TriangleCases)
{
    const Vec3 o(0, 0, 0);
    // The triangle lies in the plane z = 1. In the order p0, p1, p2 its normal (p1 - p0) x (p2 -
    // p0) is (0, 0, 4), pointing along the ray, so the ray meets the back. Swapping two corners
    // turns the normal round and makes it a front hit at the same distance.
    const Vec3 p0(1, 1, 1), p1(-1, 1, 1), p2(0, -1, 1);
    bool bFront = true;
    EXPECT_EQ(Kelto_Maths::RayIntersectsTri(o, Vec3(0, 0, 1), p0, p1, p2, bFront), 1.0f);
    EXPECT_FALSE(bFront);
    EXPECT_EQ(Kelto_Maths::RayIntersectsTri(o, Vec3(0, 0, 1), p0, p2, p1, bFront), 1.0f);
    EXPECT_TRUE(bFront);
    // The moved corner leaves the triangle wholly at y >= 1, so the ray at y = 0 passes below it.
    // A miss is reported as the maximum distance, not as a negative number, because a negative
    // result is a plane crossing behind the origin.
    EXPECT_EQ(Kelto_Maths::RayIntersectsTri(o, Vec3(0, 0, 1), p0, p1, Vec3(0, 2, 1), bFront), KELTO_LOS_MAX_DISTANCE);
    // Parallel to the plane, zero-length and degenerate triangles miss.
    EXPECT_EQ(Kelto_Maths::RayIntersectsTri(o, Vec3(0, 1, 0), p0, p1, p2, bFront), KELTO_LOS_MAX_DISTANCE);
    EXPECT_EQ(Kelto_Maths::RayIntersectsTri(o, Vec3(0, 0, 0), p0, p1, p2, bFront), KELTO_LOS_MAX_DISTANCE);
    // Two equal corners give a zero area and no usable normal.
    EXPECT_EQ(Kelto_Maths::RayIntersectsTri(o, Vec3(0, 0, 1), p0, p0, p2, bFront), KELTO_LOS_MAX_DISTANCE);
    // Behind the origin: negative.
    EXPECT_EQ(Kelto_Maths::RayIntersectsTri(o, Vec3(0, 0, -1), p0, p1, p2, bFront), -1.0f);
    // Through a corner counts (grazing).
    EXPECT_EQ(Kelto_Maths::RayIntersectsTri(Vec3(1, 1, 0), Vec3(0, 0, 1), p0, p1, p2, bFront), 1.0f);
    // The aligned form agrees.
    bool bFrontA = false;
    EXPECT_EQ(Kelto_Maths::RayIntersectsTri(Kelto_AVector3(o), Kelto_AVector3(Vec3(0, 0, 1)), Kelto_AVector3(p0),
                                            Kelto_AVector3(p2), Kelto_AVector3(p1), bFrontA),
              1.0f);
    EXPECT_TRUE(bFrontA);
}

TEST(KeltoRayIntersection, BoxCases)
{
    // The arguments are min and max per axis in turn, so this box spans z from 1 to 2.
    const Kelto_Bounding_Box b(-1, 1, -1, 1, 1, 2);
    float t = 0;
    Vec3 p, n;
    bool bInside = true;
    EXPECT_TRUE(Kelto_Maths::RayIntersectsBoundingBox(Vec3(0, 0, 0), Vec3(0, 0, 1), b, &t, &p, &bInside, &n));
    EXPECT_EQ(t, 1.0f);
    EXPECT_EQ(p, Vec3(0, 0, 1));
    EXPECT_FALSE(bInside);
    EXPECT_EQ(n, Vec3(0, 0, -1));
    EXPECT_TRUE(Kelto_Maths::RayIntersectsBoundingBox(Vec3(0, 0, 1.5f), Vec3(0, 0, 1), b, &t, &p, &bInside, &n));
    EXPECT_TRUE(bInside);
    EXPECT_EQ(t, 0.0f);
    // With no face crossed on the way in, the normal still points against the ray.
    EXPECT_EQ(n, Vec3(0, 0, -1));
    EXPECT_FALSE(Kelto_Maths::RayIntersectsBoundingBox(Vec3(0, 0, 0), Vec3(0, 1, 0), b, &t, &p, &bInside, &n));
    // Null outputs are allowed.
    EXPECT_TRUE(Kelto_Maths::RayIntersectsBoundingBox(Vec3(0, 0, 0), Vec3(0, 0, 1), b, nullptr, nullptr, nullptr, nullptr));

    // On a face moving outwards counts as inside for both tests (plain: distance 0).
    EXPECT_TRUE(Kelto_Maths::RayIntersectsBoundingBox(Vec3(0, 0, 2), Vec3(0, 0, 1), b, &t, &p, &bInside, &n));
    EXPECT_TRUE(bInside);
    EXPECT_EQ(t, 0.0f);
    {
        // The watch shows that a start on the face, with the exit at distance 0, raises no
        // assertion.
        Kelto_MathsAssertWatch xWatch;
        EXPECT_TRUE(Kelto_Maths::RayIntersectsBoundingBox_AllowInside(Vec3(0, 0, 2), Vec3(0, 0, 1), b, &t, &p, &bInside, &n));
        EXPECT_TRUE(bInside);
        EXPECT_EQ(t, 0.0f);
        EXPECT_FALSE(xWatch.ReportedAny());
    }
    // Parallel to a face but inside its slab, grazing an edge, and zero-length.
    EXPECT_TRUE(Kelto_Maths::RayIntersectsBoundingBox(Vec3(1, 0, 0), Vec3(0, 0, 1), b, &t, &p, &bInside, &n));
    EXPECT_EQ(t, 1.0f);
    // A ray parallel to the x faces never changes its x, so being 0.001 outside that slab is
    // enough to miss.
    EXPECT_FALSE(Kelto_Maths::RayIntersectsBoundingBox(Vec3(1.001f, 0, 0), Vec3(0, 0, 1), b, &t, &p, &bInside, &n));
    EXPECT_FALSE(Kelto_Maths::RayIntersectsBoundingBox(Vec3(0, 0, 0), Vec3(0, 0, 0), b, &t, &p, &bInside, &n));
    EXPECT_FALSE(Kelto_Maths::RayIntersectsBoundingBox_AllowInside(Vec3(0, 0, 0), Vec3(0, 0, 0), b, &t, &p, &bInside, &n));
    // A zero-length direction has no exit to find, yet a start inside still counts as a hit and
    // the outputs must stay finite.
    EXPECT_TRUE(Kelto_Maths::RayIntersectsBoundingBox_AllowInside(Vec3(0, 0, 1.5f), Vec3(0, 0, 0), b, &t, &p, &bInside, &n));
    EXPECT_TRUE(Finite(p));
    EXPECT_TRUE(Finite(n));
    // A tiny direction component never turns into inf·0.
    EXPECT_TRUE(Kelto_Maths::RayIntersectsBoundingBox(Vec3(0, 0, -1e30f), Vec3(0, 0, 1e-29f), Kelto_Bounding_Box(-1, 1, -1, 1, 1e29f, 2e29f),
                                                      &t, &p, &bInside, &n));
    EXPECT_TRUE(Finite(p));
}

// From inside along any direction the exit point; the plain test from outside
// along the reverse direction finds the same point at the complementary distance.
TEST(KeltoRayIntersection, AllowInsideExitMatchesEntryFromOutside)
{
    const Kelto_Bounding_Box b(-1, 1, -1, 1, -1, 1);
    TreeTestRandom xRandom(17);
    for (int i = 0; i < 500; ++i)
    {
        const Vec3 o(xRandom.Float(-0.99f, 0.99f), xRandom.Float(-0.99f, 0.99f), xRandom.Float(-0.99f, 0.99f));
        const Vec3 d = xRandom.Direction();
        float t = 0;
        Vec3 p, n;
        bool bInside = false;
        ASSERT_TRUE(Kelto_Maths::RayIntersectsBoundingBox_AllowInside(o, d, b, &t, &p, &bInside, &n));
        EXPECT_TRUE(bInside);
        ExpectNear(o + d * t, p, 1e-5f);
        float t2 = 0;
        Vec3 p2, n2;
        bool bInside2 = true;
        // For unit d, stepping 4 along it clears the box: the start is at most about 1.71 from the
        // centre, so the new origin is at least 2.29 away, beyond the corners at 1.73. The exit at
        // t then lies 4 - t back along the reversed ray; for t = 1.5 that is 2.5.
        ASSERT_TRUE(Kelto_Maths::RayIntersectsBoundingBox(o + d * 4.0f, -d, b, &t2, &p2, &bInside2, &n2));
        EXPECT_FALSE(bInside2);
        EXPECT_NEAR(t2, 4.0f - t, 1e-5f);
        ExpectNear(p2, p, 1e-5f);
        // Unless the exit is on an edge, the normals are opposite.
        const int iAxes = (std::fabs(std::fabs(p.x) - 1) < 1e-4f) + (std::fabs(std::fabs(p.y) - 1) < 1e-4f) +
                          (std::fabs(std::fabs(p.z) - 1) < 1e-4f);
        // On an edge or corner two or more faces share the point, and the two queries may each
        // name a different one.
        if (iAxes == 1)
            ExpectNear(n2, -n, 0.0f);
    }
}

TEST(KeltoRayIntersection, CappedCylinderCases)
{
    // B is the centre of the base and A that of the top, giving a cylinder of height 2 about the y
    // axis; the calls pass radius 1.
    const Vec3 B(0, 0, 0), A(0, 2, 0);
    struct Case
    {
        const char* szName;
        Vec3 o, d;
        bool bHit;
        float t;
        // -1 is the base, 1 the top and 0 the side; a start inside also reports 0.
        int iFace;
    };
    // The slanted cases show the height limit. Both rays reach x = -1 at t = 4 / 0.8 = 5. With
    // slope 0.1 the height there is 1 + 0.5 = 1.5, on the side; with 0.6 it is 1 + 3 = 4, above
    // the top.
    const Case axCases[] = {
        {"from below into the base", Vec3(0, -3, 0), Vec3(0, 1, 0), true, 3.0f, -1},
        {"from above into the top", Vec3(0.5f, 5, 0), Vec3(0, -1, 0), true, 3.0f, 1},
        {"from the side", Vec3(-5, 1, 0), Vec3(1, 0, 0), true, 4.0f, 0},
        {"beside, parallel to the axis", Vec3(2, -3, 0), Vec3(0, 1, 0), false, 0, 0},
        {"below, moving away", Vec3(0, -3, 0), Vec3(0, -1, 0), false, 0, 0},
        {"inside", Vec3(0.2f, 1, 0.2f), Vec3(1, 0, 0), true, 0.0f, 0},
        {"inside, zero-length", Vec3(0.2f, 1, 0.2f), Vec3(0, 0, 0), true, 0.0f, 0},
        {"below, zero-length", Vec3(0, -3, 0), Vec3(0, 0, 0), false, 0, 0},
        {"above, zero-length", Vec3(0, 3, 0), Vec3(0, 0, 0), false, 0, 0},
        {"grazing the side", Vec3(-5, 1, 1), Vec3(1, 0, 0), true, 5.0f, 0},
        {"passing beside", Vec3(-5, 1, 1.5f), Vec3(1, 0, 0), false, 0, 0},
        {"side, above the top", Vec3(-5, 3, 0), Vec3(1, 0, 0), false, 0, 0},
        {"slanted into the side", Vec3(-5, 1, 0), Vec3(0.8f, 0.1f, 0), true, 5.0f, 0},
        {"slanted over the top", Vec3(-5, 1, 0), Vec3(0.8f, 0.6f, 0), false, 0, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        float t = -9.0f;
        int iFace = 99;
        const bool bHit = Kelto_Maths::RayIntersectsCappedCylinder(c.o, c.d, B, A, 1.0f, t, iFace);
        EXPECT_EQ(bHit, c.bHit);
        // Distance and face carry no expectation on a miss.
        if (!bHit)
            continue;
        EXPECT_EQ(iFace, c.iFace);
        EXPECT_NEAR(t, c.t, 1e-4f);
    }
}

TEST(KeltoRayIntersection, ClosestPointsRaySegment)
{
    // The segment is passed as a start point and a vector to its end, not as two end points: (2,
    // 1, -1) with (0, 0, 2) ends at (2, 1, 1).
    Vec3 w, onSeg, onRay;
    // Crossing lines one unit apart.
    Kelto_Maths::ClosestPointsRaySegment(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 1, -1), Vec3(0, 0, 2), w, &onSeg, &onRay);
    ExpectNear(onRay, Vec3(2, 0, 0), 1e-6f);
    ExpectNear(onSeg, Vec3(2, 1, 0), 1e-6f);
    // w runs from the ray point to the segment point: (2, 1, 0) - (2, 0, 0).
    ExpectNear(w, Vec3(0, 1, 0), 1e-6f);
    EXPECT_NEAR(Kelto_Maths::DistanceSquaredRaySegment(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 1, -1), Vec3(0, 0, 2)), 1.0f, 1e-6f);
    // Segment behind the ray start: the ray point stays at its origin.
    Kelto_Maths::ClosestPointsRaySegment(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(-3, 1, -1), Vec3(0, 0, 2), w, &onSeg, &onRay);
    ExpectNear(onRay, Vec3(0, 0, 0), 1e-6f);
    // Parallel segment and a point segment give finite answers.
    Kelto_Maths::ClosestPointsRaySegment(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(2, 0, 0), w, nullptr, nullptr);
    EXPECT_TRUE(Finite(w));
    EXPECT_NEAR(w.y, 1.0f, 1e-6f);
    Kelto_Maths::ClosestPointsRaySegment(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(-2, 1, 0), Vec3(0, 0, 0), w, &onSeg, &onRay);
    EXPECT_TRUE(Finite(w));
    // A segment of zero length can only answer with its start, here without rounding.
    ExpectNear(onSeg, Vec3(-2, 1, 0), 0.0f);
}

TEST(KeltoRayIntersection, BoxMeasures)
{
    const Kelto_Bounding_Box b(0, 1, 0, 2, 0, 3);
    EXPECT_EQ(b.GetVolume(), 6.0f);
    // Twice the sum of the face areas: 2 * (1 * 2 + 1 * 3 + 2 * 3) = 22.
    EXPECT_EQ(b.GetSurfaceArea(), 22.0f);
    EXPECT_TRUE(b.Contains(b));
    // Shared faces count as contained, and so does a box with no depth in z.
    EXPECT_TRUE(b.Contains(Kelto_Bounding_Box(0, 1, 1, 2, 0, 0)));
    EXPECT_FALSE(b.Contains(Kelto_Bounding_Box(0, 1.01f, 1, 2, 0, 0)));
    EXPECT_FALSE(b.Contains(Kelto_Bounding_Box(-0.01f, 1, 1, 2, 0, 0)));
    EXPECT_FALSE(Kelto_Bounding_Box(0, 1, 1, 2, 0, 0).Contains(b));

    Kelto_Vector_3 v(1, 2, 3);
    // Adding the index makes a mixed-up component show: 1 * 10 + 0, 2 * 10 + 1, 3 * 10 + 2.
    for (int i = 0; i < 3; ++i)
        v.SetElement(i, v.GetElement(i) * 10.0f + static_cast<float>(i));
    EXPECT_EQ(v, Kelto_Vector_3(10, 21, 32));
}
} // namespace
