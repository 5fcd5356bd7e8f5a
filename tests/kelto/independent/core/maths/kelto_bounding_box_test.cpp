/*
 * Checks box enclosure, overlap, resizing, distances, rotation and ray hits on small boxes whose
 * results can be worked out by hand. Most cases use the shared unit box or a local one, and
 * ExpectBox compares all six limits exactly. Where a method reports bad input, a watch object is
 * created just before the call to catch the message.
 */
#include <gtest/gtest.h>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto_maths_test_support.h"

namespace
{
// Arguments run minimum, maximum for each axis, the same order as the box constructor. Equality is
// exact, so no tolerance hides a small drift.
void ExpectBox(const Kelto_Bounding_Box& b, float x0, float x1, float y0, float y1, float z0, float z1)
{
    EXPECT_EQ(b.MinX, x0);
    EXPECT_EQ(b.MaxX, x1);
    EXPECT_EQ(b.MinY, y0);
    EXPECT_EQ(b.MaxY, y1);
    EXPECT_EQ(b.MinZ, z0);
    EXPECT_EQ(b.MaxZ, z1);
}

const Kelto_Bounding_Box kUnit(0, 1, 0, 1, 0, 1);

TEST(KeltoBoundingBox, EmptyBoxEnclosesPointsAndBoxes)
{
    Kelto_Bounding_Box b;
    // Each minimum lies above its maximum, so no point or ordinary box can be inside, and the
    // first enclosed point replaces both limits without a special case.
    ExpectBox(b, 1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f);
    EXPECT_FALSE(b.Contains(Kelto_Vector_3(0, 0, 0)));
    EXPECT_FALSE(b.Intersects(kUnit));
    b.Enclose(Kelto_Vector_3(1, 2, 3));
    ExpectBox(b, 1, 1, 2, 2, 3, 3);
    b.Enclose(Kelto_Vector_3(-1, 5, 3));
    ExpectBox(b, -1, 1, 2, 5, 3, 3);
    b.Enclose(kUnit);
    ExpectBox(b, -1, 1, 0, 5, 0, 3);
    Kelto_Bounding_Box e;
    e.Enclose(Kelto_Bounding_Box()); // empty into empty stays empty
    ExpectBox(e, 1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f);
    ExpectBox(Kelto_Bounding_Box(Kelto_Vector_3(4, 5, 6)), 4, 4, 5, 5, 6, 6);
}

TEST(KeltoBoundingBox, ContainsAndIntersectsIncludeTouchingFaces)
{
    struct Case
    {
        Kelto_Bounding_Box xOther;
        bool bIntersects;
    };
    const Case aCases[] = {
        {{1, 2, 0, 1, 0, 1}, true},          // shares the +X face
        {{1, 2, 1, 2, 1, 2}, true},          // shares only the corner (1, 1, 1)
        {{1.0001f, 2, 0, 1, 0, 1}, false},   // gap on x
        {{0.2f, 0.8f, 0.2f, 0.8f, 0.2f, 0.8f}, true}, // inside
        {{-5, 5, -5, 5, -5, 5}, true},       // around
        {{0, 1, 0, 1, -2, -0.5f}, false},    // gap on z only
    };
    for (const Case& c : aCases)
    {
        // Tested both ways round, because the answer must not depend on which box is asked.
        EXPECT_EQ(kUnit.Intersects(c.xOther), c.bIntersects) << c.xOther.MinX;
        EXPECT_EQ(c.xOther.Intersects(kUnit), c.bIntersects) << c.xOther.MinX;
    }
    EXPECT_TRUE(kUnit.Contains(Kelto_Vector_3(1, 1, 1)));
    EXPECT_TRUE(kUnit.Contains(Kelto_Vector_3(0, 0.5f, 0)));
    // 1.0000001f is stored as the next float above 1, so the face itself is inside and the
    // smallest step beyond is not.
    EXPECT_FALSE(kUnit.Contains(Kelto_Vector_3(1.0000001f, 0.5f, 0.5f)));
}

TEST(KeltoBoundingBox, SphereTestUsesTheSurroundingCube)
{
    // The nearest corner is 0.9 * sqrt(3), about 1.56, away, but the cube around the sphere starts
    // at 0.9 and overlaps. The test can say yes to a miss.
    EXPECT_TRUE(kUnit.IntersectsSphere(Kelto_Vector_3(1.9f, 1.9f, 1.9f), 1.0f)); // misses (1,1,1) in truth
    EXPECT_TRUE(kUnit.IntersectsSphere(Kelto_Vector_3(2, 0.5f, 0.5f), 1.0f));    // touching
    EXPECT_FALSE(kUnit.IntersectsSphere(Kelto_Vector_3(2.1f, 0.5f, 0.5f), 1.0f));
}

TEST(KeltoBoundingBox, GrowAndShrinkWithCollapseAndReports)
{
    Kelto_Bounding_Box b(0, 1, 0, 10, -2, 2);
    // On x, 0 + 2 and 1 - 2 would cross over, so the range becomes a single value. On z the two
    // limits just meet at 0. Each later step starts from the box left here.
    b.Shrink(2.0f);
    ExpectBox(b, 1, 1, 2, 8, 0, 0); // x collapses onto the old maximum
    {
        Kelto_MathsAssertWatch xWatch;
        b.Grow(1.0f);
        EXPECT_FALSE(xWatch.ReportedAny());
    }
    ExpectBox(b, 0, 2, 1, 9, -1, 1);
    {
        Kelto_MathsAssertWatch xWatch;
        // Reported, yet it acts as a shrink by 1, so x 0 to 2 collapses to 1.
        b.Grow(-1.0f);
        EXPECT_TRUE(xWatch.Reported("Kelto_Bounding_Box::Grow - must grow by a +ve amount."));
    }
    ExpectBox(b, 1, 1, 2, 8, 0, 0); // applied regardless
    {
        Kelto_MathsAssertWatch xWatch;
        // The mirror case: growing by 1 undoes the previous step.
        b.Shrink(-1.0f);
        EXPECT_TRUE(xWatch.Reported("Kelto_Bounding_Box::Shrink - must shrink by a +ve amount."));
    }
    ExpectBox(b, 0, 2, 1, 9, -1, 1);
}

TEST(KeltoBoundingBox, Measures)
{
    const Kelto_Bounding_Box b(0, 2, -1, 1, 4, 8);
    EXPECT_EQ(b.GetCentre(), Kelto_Vector_3(1, 0, 6));
    EXPECT_EQ(b.GetSize(), Kelto_Vector_3(2, 2, 4));
    // Half the diagonal: sqrt(4 + 4 + 16) / 2.
    EXPECT_FLOAT_EQ(b.GetRadius(), 0.5f * std::sqrt(24.0f));
    EXPECT_EQ(b.GetDistanceSquaredToPoint(Kelto_Vector_3(1, 0, 5)), 0.0f);
    EXPECT_EQ(b.GetDistanceSquaredToPoint(Kelto_Vector_3(5, 0, 5)), 9.0f);
    // Only the overshoot counts on each axis: 1 below x 0, 2 above y 1 and 1 above z 8.
    EXPECT_EQ(b.GetDistanceSquaredToPoint(Kelto_Vector_3(-1, 3, 9)), 1.0f + 4.0f + 1.0f);
    Kelto_Vector_3 v;
    // The result runs from the point to the nearest place on the box, here from (-1, 3, 6) to (0,
    // 1, 6).
    b.GetVectorToPoint(Kelto_Vector_3(-1, 3, 6), v);
    EXPECT_EQ(v, Kelto_Vector_3(1, -2, 0));
    EXPECT_EQ(b.GetDistanceSquaredToBox(Kelto_Bounding_Box(3, 4, -1, 1, 9, 10)), 1.0f + 1.0f);
    // Gaps of 2 on x and 1 on y. The z ranges overlap and add nothing.
    EXPECT_EQ(b.GetDistanceSquaredToBox(Kelto_Bounding_Box(-3, -2, 2, 3, 5, 6)), 4.0f + 1.0f);
    EXPECT_EQ(b.GetDistanceSquaredToBox(Kelto_Bounding_Box(2, 3, 1, 2, 8, 9)), 0.0f); // touching
    Kelto_Bounding_Box t = b;
    t += Kelto_Vector_3(1, 1, 1);
    ExpectBox(t, 1, 3, 0, 2, 5, 9);
}

TEST(KeltoBoundingBox, TransformRotatesAboutOriginIntoItself)
{
    // Quarter turn about Z: x -> y, y -> -x.
    const Kelto_Matrix_3x3 m(0, -1, 0, 1, 0, 0, 0, 0, 1);
    Kelto_Bounding_Box b(1, 3, 0, 1, 0, 2);
    // Source and target are the same box, so no limit may be overwritten while it is still needed.
    // The new x range is the old y range negated, -1 to 0.
    b.Transform(b, m, false);
    ExpectBox(b, -1, 0, 1, 3, 0, 2);
    Kelto_Bounding_Box c(1, 3, 0, 1, 0, 2);
    // The half sizes (1, 0.5, 1) turn into (0.5, 1, 1) around the unmoved centre (2, 0.5, 1),
    // giving x 1.5 to 2.5 and y -0.5 to 1.5.
    c.Transform(c, m, true); // centre added unrotated
    ExpectBox(c, 1.5f, 2.5f, -0.5f, 1.5f, 0, 2);
}

TEST(KeltoBoundingBox, RaySlabTest)
{
    struct Case
    {
        Kelto_Vector_3 o, d;
        float fLength;
        bool bHit;
        // Compared only when bHit is true.
        float fDistance;
    };
    const Case aCases[] = {
        {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, 10, true, 0},     // from inside
        {{-2, 0.5f, 0.5f}, {1, 0, 0}, 10, true, 2},       // enters the -X face
        {{-2, 0.5f, 0.5f}, {1, 0, 0}, 1.5f, false, 0},    // too short
        {{-2, 2, 0.5f}, {1, 0, 0}, 1000, false, 0},       // parallel outside the y slab
        {{-1, -1, 0.5f}, {1, 1, 0}, 10, true, 1},         // through the edge
        {{0.5f, 3, 0.5f}, {0, -2, 0}, 10, true, 1},       // direction not unit: t in its units
    };
    for (const Case& c : aCases)
    {
        // The ray test takes the inverse direction. An axis the ray does not move along gets 0,
        // not infinity, which marks it as parallel.
        const Kelto_Vector_3 k(c.d.x != 0 ? 1.0f / c.d.x : 0.0f, c.d.y != 0 ? 1.0f / c.d.y : 0.0f,
                               c.d.z != 0 ? 1.0f / c.d.z : 0.0f);
        // Goes in as the ray's length and, on a hit, comes back as the distance to the entry
        // point.
        float fDistance = c.fLength;
        EXPECT_EQ(kUnit.IntersectsRay(c.o, k, fDistance), c.bHit) << c.o.x << "," << c.o.y;
        if (c.bHit)
        {
            EXPECT_FLOAT_EQ(fDistance, c.fDistance);
        }
    }
}

TEST(KeltoRect, SizesAreAbsolute)
{
    // Corners are given as x, y, x, y with the second x smaller: |4 - 10| = 6, so the width stays
    // positive.
    const Kelto_Rect r(10, 20, 4, 30);
    EXPECT_EQ(r.GetWidth(), 6.0f);
    EXPECT_EQ(r.GetHeight(), 10.0f);
    const Kelto_Bounding_Box_2D b(1, 2, 3, 4);
    EXPECT_EQ(b.MaxY, 4.0f);
}
} // namespace
