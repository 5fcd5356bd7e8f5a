/*
 * Checks two triangle iterators, one walking the polygons of a collision mesh and one the faces of
 * an oriented box. Both are driven the same way: Reset, then GetTriangle to read the current
 * triangle and Next to step on, until GetTriangle returns false. Stepping beyond the end raises an
 * assertion, which a capture object picks up so that the message can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/physics/kelto_physics_collisionmesh.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_collisionmesh.h"

TEST(KeltoPhysicsCollisionMeshIterator, QuadsSplitIntoTwoTrianglesInOrder)
{
    Kelto_TestMeshData xData;
    // Taking x from the index makes every vertex distinct, so a wrong index in a triangle cannot
    // compare equal by chance.
    for (int i = 0; i < 7; ++i)
        xData.axVertices.push_back(Kelto_Vector_3(static_cast<float>(i), static_cast<float>(i * i % 5), static_cast<float>(i % 2)));
    xData.AddQuad(0, 1, 2, 3);
    xData.AddTriangle(4, 5, 6);
    // One flag word per polygon, not per triangle: both halves of the quad must report 0x5.
    xData.auFlags = {0x5, 0x8};
    Kelto_CollisionMesh xMesh;
    // Version 13 keeps the stored order.
    Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 13));
    ASSERT_EQ(xMesh.GetNumberOfPolys(), 2u);

    Kelto_Physics_CollisionMeshIterator it(&xMesh);
    it.Reset();
    const int aaiExpected[3][3] = {{0, 1, 2}, {2, 3, 0}, {4, 5, 6}};
    const u16 auFlags[3] = {0x5, 0x5, 0x8};
    for (int t = 0; t < 3; ++t)
    {
        Kelto_AVector3 ax[3];
        ASSERT_TRUE(it.GetTriangle(ax));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Kelto_Vector_3(ax[k]), xData.axVertices[aaiExpected[t][k]]) << t << "," << k;
        EXPECT_EQ(it.GetFlags(), auFlags[t]);
        it.Next();
    }
    Kelto_AVector3 ax[3];
    EXPECT_FALSE(it.GetTriangle(ax));
    EXPECT_EQ(it.GetFlags(), 0);
    // Stays in scope to the end of the test, so it also catches the message from the null mesh
    // below.
    Kelto_TestAssertCapture xCapture;
    it.Next();
    EXPECT_TRUE(xCapture.Has("Code bug: past end of col mesh"));
    it.Reset();
    EXPECT_TRUE(it.GetTriangle(ax));

    Kelto_CollisionMesh xEmpty;
    Kelto_Physics_CollisionMeshIterator xEmptyIt(&xEmpty);
    EXPECT_FALSE(xEmptyIt.GetTriangle(ax));
    Kelto_Physics_CollisionMeshIterator xNull(nullptr);
    EXPECT_TRUE(xCapture.Has("Code bug: collision mesh ptr invalid"));
    EXPECT_FALSE(xNull.GetTriangle(ax));
}

TEST(KeltoPhysicsBoxTriangleIterator, TwelveOutwardTrianglesThenTheEnd)
{
    const float c = std::cos(0.4f), s = std::sin(0.4f);
    // Half extents 1, 2, 3 about the centre (5, -1, 2), turned 0.4 radians about y, so no result
    // can rely on axis alignment in x or z.
    const Kelto_OBB xBox(Kelto_AVector3(1, 2, 3), Kelto_AVector3(5, -1, 2), Kelto_AMatrix3x3(c, 0, s, 0, 1, 0, -s, 0, c));
    Kelto_Physics_BoxTriangleIterator it(&xBox);
    Kelto_AVector3 ax[3];
    {
        // Before the first Reset the iterator already counts as past its end.
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(it.GetTriangle(ax));
        EXPECT_TRUE(xCapture.Has("Code bug: Past end of collision bounding-box."));
    }
    it.Reset();
    float fArea = 0.0f;
    for (int t = 0; t < 12; ++t)
    {
        ASSERT_TRUE(it.GetTriangle(ax));
        // The cross product points along the winding's normal, and half its length is the
        // triangle's area.
        const Kelto_AVector3 n = (ax[1] - ax[0]) ^ (ax[2] - ax[0]);
        const Kelto_AVector3 xCentroid = (ax[0] + ax[1] + ax[2]) * (1.0f / 3.0f);
        EXPECT_GT(n.Dot(xCentroid - xBox.GetCentre()), 0.0f) << t;
        fArea += n.Magnitude() * 0.5f;
        it.Next();
    }
    // The twelve triangles cover the surface exactly once.
    EXPECT_NEAR(fArea, 2.0f * (2 * 4 + 4 * 6 + 2 * 6), 1e-3f);
    EXPECT_FALSE(it.GetTriangle(ax));
    Kelto_TestAssertCapture xCapture;
    it.Next();
    EXPECT_TRUE(xCapture.Has("Code bug: Past end of collision bounding-box."));
    EXPECT_FALSE(it.GetTriangle(ax));
}
