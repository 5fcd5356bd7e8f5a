/*
 * Checks point and box queries on a bounding box that carries a rotation. The expected results
 * rely on the box turning about its own centre, not about the origin, and on touching counting as
 * contact.
 */
#include <gtest/gtest.h>

#include "kelto/independent/core/maths/kelto_rotatedboundingbox.h"

namespace
{
Kelto_Quat AxisAngleRotatedboundingbox(float fAngle, const Kelto_Vector_3& xAxis)
{
    Kelto_Quat q;
    q.FromAxisAngle(fAngle, xAxis);
    return q;
}

TEST(KeltoRotatedBoundingBox, PointTests)
{
    // Turned by 45 degrees, the box reaches sqrt(2) = 1.414 from its centre along z, so a point
    // 1.3 away is inside. The point (1.9, 1, 1.9) lies 0.9 * 1.414 = 1.27 along a face normal,
    // past the half size 1.
    Kelto_RotatedBoundingBox x{Kelto_Bounding_Box(0, 2, 0, 2, 0, 2), AxisAngleRotatedboundingbox(Kelto_Maths::Pi / 4, Kelto_Vector_3(0, 1, 0))};
    EXPECT_TRUE(x.ContainsPoint(Kelto_Vector_3(1, 1, 2.3f)));
    EXPECT_FALSE(x.ContainsPoint(Kelto_Vector_3(1.9f, 1, 1.9f)));
    EXPECT_GT(x.GetDistanceSquaredToPoint(Kelto_Vector_3(1.9f, 1, 1.9f)), 0.0f);
    Kelto_Vector_3 v;
    x.GetVectorToPoint(Kelto_Vector_3(1, 1, 1), v);
    EXPECT_EQ(v, Kelto_Vector_3(0, 0, 0));

    // w exactly 1 is "not turned", whatever x, y and z say; a face point is inside.
    Kelto_RotatedBoundingBox xFlat{Kelto_Bounding_Box(0, 2, 0, 2, 0, 2), Kelto_Quat(0.5f, 0.5f, 0.5f, 1.0f)};
    EXPECT_TRUE(xFlat.ContainsPoint(Kelto_Vector_3(2, 1, 1)));
    EXPECT_TRUE(xFlat.ContainsPoint(Kelto_Vector_3(1.9f, 1, 1.9f)));
    EXPECT_EQ(xFlat.GetDistanceSquaredToPoint(Kelto_Vector_3(3, 1, 1)), 1.0f);
}

TEST(KeltoRotatedBoundingBox, BoxIntersection)
{
    const Kelto_Bounding_Box xUnit(-1, 1, -1, 1, -1, 1);
    struct Case
    {
        float fCentreX;
        bool bIntersects;
    };
    // The turned box reaches 1.414 towards the unit box: 2.3 - 1.414 = 0.886 overlaps its face at
    // 1, while 2.5 - 1.414 = 1.086 does not.
    for (const Case& c : {Case{2.3f, true}, Case{2.5f, false}})
    {
        Kelto_RotatedBoundingBox x{Kelto_Bounding_Box(c.fCentreX - 1, c.fCentreX + 1, -1, 1, -1, 1),
                                   AxisAngleRotatedboundingbox(Kelto_Maths::Pi / 4, Kelto_Vector_3(0, 0, 1))};
        EXPECT_EQ(x.Intersects(xUnit), c.bIntersects) << c.fCentreX;
    }
    // Touching faces intersect, turned or not.
    Kelto_RotatedBoundingBox xTouch{Kelto_Bounding_Box(1, 3, -1, 1, -1, 1), Kelto_Maths::IdentityQuat};
    EXPECT_TRUE(xTouch.Intersects(xUnit));
    Kelto_RotatedBoundingBox xHalfTurn{Kelto_Bounding_Box(1, 3, -1, 1, -1, 1), AxisAngleRotatedboundingbox(Kelto_Maths::Pi, Kelto_Vector_3(0, 1, 0))};
    EXPECT_TRUE(xHalfTurn.Intersects(xUnit));
    // A turn about X leaves the x extent alone, so the gap of 0.01 remains.
    Kelto_RotatedBoundingBox xApart{Kelto_Bounding_Box(1.01f, 3, -1, 1, -1, 1), AxisAngleRotatedboundingbox(0.3f, Kelto_Vector_3(1, 0, 0))};
    EXPECT_FALSE(xApart.Intersects(xUnit));
}
} // namespace
