/*
 * Writes small collision meshes to chunk files, loads them back and checks what the mesh then
 * answers about polygons, attributes, rays and triangles for the dynamics. Loading may reorder
 * polygons to suit the bounding tree, so the attribute tests find a polygon by its corners or its
 * response and not by its place in the file. Damaged input is expected to leave an empty mesh that
 * can still be queried. Asserts are captured, so a test can check both that a report was made and
 * that none was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "kelto/independent/core/kelto_material_system.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_textureanimation_frames.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_collisionmesh.h"
#include "support/kelto_test_los.h"

namespace
{
// uIgnore is a mask of surface flags: a polygon that shares a bit with it does not stop the ray.
Kelto_LOS_InputData Ray(const Kelto_Vector_3& o, const Kelto_Vector_3& d, u32 uIgnore = 0)
{
    return Kelto_TestRay(o, d, uIgnore);
}

// Tests take a fresh result for each ray, so the distance of an earlier hit cannot influence the
// next one.
Kelto_LOS_Result Result()
{
    return Kelto_TestRayResult();
}

Kelto_Matrix_3x3 Identity()
{
    Kelto_Matrix_3x3 m;
    m.SetIdentity();
    return m;
}

// A row of unit squares along x at z = 0, alternately quads and pairs of
// triangles, each polygon with its own flags, material and response.
Kelto_TestMeshData Strip(int iSquares)
{
    Kelto_TestMeshData x;
    // A strip of n squares has n + 1 columns of two vertices. The even index is the corner at y =
    // 0 and the odd one above it is at y = 1.
    for (int i = 0; i <= iSquares; ++i)
    {
        x.axVertices.push_back(Kelto_Vector_3(static_cast<float>(i), 0, 0));
        x.axVertices.push_back(Kelto_Vector_3(static_cast<float>(i), 1, 0));
    }
    for (int i = 0; i < iSquares; ++i)
    {
        // Corners run anticlockwise seen from +z, so the polygons face +z. Square 1 gets a = 2, b
        // = 4, c = 5 and d = 3.
        const u16 a = static_cast<u16>(2 * i), b = static_cast<u16>(2 * i + 2), c = static_cast<u16>(2 * i + 3),
                  d = static_cast<u16>(2 * i + 1);
        if (i % 2 == 0)
            x.AddQuad(a, b, c, d);
        else
        {
            // The two triangles share the diagonal from a to c. An even square adds one polygon
            // and an odd square two, so Strip(2) has 3 polygons and Strip(7) has 10.
            x.AddTriangle(a, b, c);
            x.AddTriangle(c, d, a);
        }
    }
    for (std::size_t u = 0; u < x.aaPolygons.size(); ++u)
    {
        x.auFlags.push_back(static_cast<u16>(0x10 + u));
        // Covers the three kinds of stored number: polygon 0 has no material (-1), polygon 1 has
        // 1000, which is not converted, and the others have file numbers from 22 upwards.
        x.aiMaterials.push_back(static_cast<s16>(u == 0 ? -1 : (u == 1 ? 1000 : 20 + u)));
        x.auResponses.push_back(static_cast<u32>(0xABC00 + u));
    }
    return x;
}

// The polygon's corner set identifies it whatever order the reader left.
std::vector<u16> Corners(const Kelto_CollisionMesh_Polygon& p)
{
    return {p.m_auIndices[0], p.m_auIndices[1], p.m_auIndices[2], p.m_auIndices[3]};
}
} // namespace

TEST(KeltoCollisionMesh, UnsupportedVersionsAreRefusedAndHandedBack)
{
    const struct
    {
        u32 uVersion;
        // Versions 9 and 14 lie just outside the range of 10 to 13 that the other tests load.
        const char* szReport;
    } axCases[] = {{9, "This chunk version (9) is no longer supported outside tools"},
                   {14, "Unknown chunk version (14), max version recognised is 13"}};
    for (const auto& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_CollisionMesh xMesh;
        // Starts at 0, so the check below shows that the load handed the version back even though
        // it refused the mesh.
        u32 uVersion = 0;
        Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(Strip(2), c.uVersion), &uVersion);
        EXPECT_EQ(uVersion, c.uVersion);
        EXPECT_TRUE(xCapture.Has(c.szReport)) << xCapture.Text();
        EXPECT_EQ(xMesh.GetNumberOfPolys(), 0u);
        EXPECT_EQ(xMesh.GetNumberOfVertices(), 0u);
        EXPECT_EQ(xMesh.GetBVH().GetNumberOfNodes(), 0u);
    }
}

TEST(KeltoCollisionMesh, EverySupportedVersionKeepsEachPolygonsAttributes)
{
    const Kelto_TestMeshData xData = Strip(7);
    // Maps the corners of each polygon to its place in the file, which is how its attributes are
    // found again after the load has moved it.
    std::map<std::vector<u16>, std::size_t> xOriginal;
    for (std::size_t u = 0; u < xData.aaPolygons.size(); ++u)
    {
        const auto& a = xData.aaPolygons[u];
        xOriginal[{a[0], a[1], a[2], a[3]}] = u;
    }
    // The file's material numbers below 1000 convert to the materials its "MTRL" made.
    Kelto_Material_System::Initialise();
    // The conversion array has to reach the largest file number in use. Strip(7) has 10 polygons,
    // so its numbers end at 29.
    Kelto_Material_System::SetConversionArraySize(64);
    for (s16 iMaterial : xData.aiMaterials)
        if (iMaterial >= 0 && iMaterial < 1000)
            Kelto_Material_System::CreateMaterialForOriginalIndex(iMaterial);
    // The expected material: numbers from 0 to 999 go through the conversion, while -1 and 1000
    // stay as stored.
    auto Converted = [](s16 iStored) {
        return iStored >= 0 && iStored < 1000 ? static_cast<s16>(Kelto_Material_System::ConvertOriginalIndex(iStored))
                                              : iStored;
    };
    for (u32 uVersion = 10; uVersion <= 13; ++uVersion)
    {
        SCOPED_TRACE(uVersion);
        Kelto_TestAssertCapture xCapture;
        Kelto_CollisionMesh xMesh;
        Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, uVersion));
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        ASSERT_EQ(xMesh.GetNumberOfPolys(), xData.aaPolygons.size());
        ASSERT_EQ(xMesh.GetNumberOfVertices(), xData.axVertices.size());
        EXPECT_GT(xMesh.GetBVH().GetNumberOfNodes(), 0u);
        for (u32 p = 0; p < xMesh.GetNumberOfPolys(); ++p)
        {
            const auto it = xOriginal.find(Corners(xMesh.GetPolygonArray()[p]));
            ASSERT_NE(it, xOriginal.end());
            const std::size_t u = it->second;
            EXPECT_EQ(xMesh.GetPolygonFlags(p), xData.auFlags[u]);
            EXPECT_EQ(xMesh.GetPolygonMaterial(p), Converted(xData.aiMaterials[u]));
            // A converted material must differ from its file number, otherwise a load that skipped
            // the conversion could pass the check above. For the numbers that stay as stored the
            // comparison is with -2, which none of them equals.
            EXPECT_NE(xMesh.GetPolygonMaterial(p), xData.aiMaterials[u] < 1000 && xData.aiMaterials[u] >= 0
                                                       ? xData.aiMaterials[u]
                                                       : -2);
            EXPECT_EQ(xMesh.GetPolygonMaterialResponse(p), xData.auResponses[u]);
        }
        // The flat box got its thickness.
        EXPECT_FLOAT_EQ(xMesh.GetBoundingBox().MaxZ, 0.001f);
    }
    Kelto_Material_System::Shutdown();
}

TEST(KeltoCollisionMesh, OverallValuesStandInForMissingArraysAndSettersDropArrays)
{
    Kelto_TestMeshData xData = Strip(2);
    // Without the array each polygon has to answer with the mesh's overall flags, 0x42.
    xData.auFlags.clear();
    xData.uFlags = 0x42;
    xData.uResponse = 0x777;
    Kelto_CollisionMesh xMesh;
    Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 11));
    for (u32 p = 0; p < xMesh.GetNumberOfPolys(); ++p)
        EXPECT_EQ(xMesh.GetPolygonFlags(p), 0x42);
    EXPECT_TRUE(xMesh.HasMaterialArray());
    // One material for the whole mesh replaces the array, so polygon 1 answers 5 whatever the file
    // gave it.
    xMesh.SetMaterial(5);
    xMesh.SetMaterialResponse(0x999);
    EXPECT_FALSE(xMesh.HasMaterialArray());
    EXPECT_EQ(xMesh.GetPolygonMaterial(1), 5);
    EXPECT_EQ(xMesh.GetPolygonMaterialResponse(1), 0x999u);

    Kelto_TestAssertCapture xCapture;
    // An index outside the mesh answers 0 and is reported. The "max 3" in the text is the number
    // of polygons, so the last valid index is 2.
    EXPECT_EQ(xMesh.GetPolygonFlags(99), 0);
    EXPECT_TRUE(xCapture.Has("Invalid polygon-index 99 (max 3)"));
}

TEST(KeltoCollisionMesh, DamagedMeshesAreRefusedAndLeftEmpty)
{
    // Each case changes one thing in a mesh that is otherwise sound, so the refusal can only come
    // from that change.
    struct Case
    {
        const char* szName;
        void (*pfDamage)(Kelto_TestMeshData&);
    };
    // Strip(3) has 8 vertices, so index 8 is the first one outside. 0x40000000 is 2^30, and
    // multiplied by any element size divisible by four it wraps to 0 in 32 bits, so a byte count
    // worked out that way would look small. A tree's child word keeps a polygon index in its upper
    // 24 bits: 0x00FFFFF0 lies just below that range's end and 0x01000000 is 2^24 itself.
    const Case axCases[] = {
        {"vertex index at the count", [](Kelto_TestMeshData& x) { x.aaPolygons[1][2] = static_cast<u16>(x.axVertices.size()); }},
        {"0xFFFF in the third slot", [](Kelto_TestMeshData& x) { x.aaPolygons[0][2] = 0xFFFF; }},
        {"vertex count past the bytes", [](Kelto_TestMeshData& x) { x.uStoredVertexCount = 0x40000000u; }},
        {"polygon count past the bytes", [](Kelto_TestMeshData& x) { x.uStoredPolygonCount = 0x00FFFFF0u; }},
        {"polygon count of 2^24", [](Kelto_TestMeshData& x) { x.uStoredPolygonCount = 0x01000000u; }},
    };
    for (u32 uVersion = 10; uVersion <= 13; ++uVersion)
    {
        for (const Case& c : axCases)
        {
            SCOPED_TRACE(testing::Message() << c.szName << " v" << uVersion);
            // Built anew for each case, so damage from one case does not reach the next.
            Kelto_TestMeshData xData = Strip(3);
            c.pfDamage(xData);
            Kelto_TestAssertCapture xCapture;
            Kelto_CollisionMesh xMesh;
            Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, uVersion));
            EXPECT_TRUE(xCapture.Has("Damaged collision mesh refused"));
            EXPECT_EQ(xMesh.GetNumberOfPolys(), 0u);
            EXPECT_EQ(xMesh.GetNumberOfVertices(), 0u);
            EXPECT_EQ(xMesh.GetBVH().GetNumberOfNodes(), 0u);
            EXPECT_EQ(xMesh.GetBoundingRadius(), 0.0f);
            Kelto_LOS_Result xResult = Result();
            // A refused mesh must still take a ray and answer with a miss.
            EXPECT_FALSE(xMesh.RayTest(Kelto_Vector_3(0.5f, 0.5f, 5), Identity(),
                                       Ray(Kelto_Vector_3(0.5f, 0.5f, 5), Kelto_Vector_3(0, 0, -1)), xResult));
        }
    }
}

TEST(KeltoCollisionMesh, StoredTreesThatReadOutsideOrLoopAreRefused)
{
    const Kelto_TestMeshData xData = Strip(2); // 3 polygons
    const Kelto_Bounding_Box xAll(0, 3, 0, 1, -1, 1);
    // Describes one child slot to fill: which node, which slot and the raw child word. The word is
    // an index shifted left by 8 with a polygon count in the low byte, and a count of 0 makes it a
    // link to another node.
    struct Link
    {
        u32 uNode;
        int iSlot;
        u32 uWord;
    };
    struct Case
    {
        const char* szName;
        u32 uNodes;
        std::vector<Link> axLinks;
    };
    // The leaf word (2 << 8) | 2 names polygons 2 and 3, but the mesh has only 0 to 2. The second
    // case links to node 5 in a tree of one node. The third runs 0, 1, 2 and back to 1, so a walk
    // would never end. In the fourth, nodes 1 and 2 both link to node 3, which is no loop but is
    // refused too.
    const Case axCases[] = {
        {"leaf range past the polygons", 1, {{0, 0, (2u << 8) | 2u}}},
        {"child index past the node count", 1, {{0, 0, 5u << 8}}},
        {"link back to an earlier node", 3, {{0, 0, 1u << 8}, {1, 0, 2u << 8}, {2, 0, 1u << 8}}},
        {"node with two parents", 4, {{0, 0, 1u << 8}, {0, 1, 2u << 8}, {1, 0, 3u << 8}, {2, 0, 3u << 8}}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestStoredBVH xStored;
        xStored.axNodes.resize(c.uNodes);
        for (Kelto_StaticBVH_Node& x : xStored.axNodes)
        {
            // All four slots are made empty first, so only the slots named by the case's links
            // carry anything.
            for (int j = 0; j < 4; ++j)
                x.SetChildEmpty(j);
            std::memset(x.m_auZero, 0, sizeof x.m_auZero);
        }
        for (const Link& l : c.axLinks)
            xStored.axNodes[l.uNode].SetChild(l.iSlot, xAll, l.uWord);
        Kelto_TestAssertCapture xCapture;
        Kelto_CollisionMesh xMesh;
        Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 13, &xStored));
        EXPECT_TRUE(xCapture.Has("Damaged static BVH")) << xCapture.Text();
        // A bad tree costs the mesh its polygons as well; it is not kept with a rebuilt tree.
        EXPECT_EQ(xMesh.GetNumberOfPolys(), 0u);
        EXPECT_EQ(xMesh.GetBVH().GetNumberOfNodes(), 0u);
    }
}

TEST(KeltoCollisionMesh, AStoredTreeDeeperThanTheRayStackIsRefused)
{
    const Kelto_TestMeshData xData = Strip(2);
    const Kelto_Bounding_Box xAll(0, 3, 0, 1, -1, 1);
    // Going down one level replaces a node on the stack by up to four children, a growth of 3, and
    // the root needs one entry. A depth of 42 therefore needs 127 entries and a depth of 43 needs
    // 130.
    for (u32 uDepth : {42u, 43u})
    {
        SCOPED_TRACE(uDepth);
        // A chain: each node's slot 0 links to the next node, slot 1 holds polygon 0.
        Kelto_TestStoredBVH xStored;
        xStored.axNodes.resize(uDepth);
        for (u32 i = 0; i < uDepth; ++i)
        {
            Kelto_StaticBVH_Node& x = xStored.axNodes[i];
            for (int j = 0; j < 4; ++j)
                x.SetChildEmpty(j);
            std::memset(x.m_auZero, 0, sizeof x.m_auZero);
            // The last node gets no link, which ends the chain.
            if (i + 1 < uDepth)
                x.SetChild(0, xAll, (i + 1) << 8);
            // The low byte is the count, so this leaf covers three polygons from index 0, the
            // whole mesh. Each node of the chain repeats the same leaf.
            x.SetChild(1, xAll, (0u << 8) | 3u);
        }
        xStored.uFirstLeaf = 0;
        Kelto_TestAssertCapture xCapture;
        Kelto_CollisionMesh xMesh;
        Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 13, &xStored));
        // The expectation is worked out from the mesh's own constant, so it moves along if the
        // stack size changes.
        const bool bFits = 3 * uDepth + 1 <= Kelto_CollisionMesh::RAY_STACK_SIZE;
        EXPECT_EQ(xMesh.GetNumberOfPolys(), bFits ? 3u : 0u);
        EXPECT_EQ(xCapture.Has("too deep for the ray walk"), !bFits);
        if (bFits)
        {
            Kelto_LOS_Result xResult = Result();
            // The ray starts 2 above polygon 0 and points straight down, so an accepted deep tree
            // must give a distance of 2.
            EXPECT_TRUE(xMesh.RayTest(Kelto_Vector_3(0, 0, 0), Identity(),
                                      Ray(Kelto_Vector_3(0.25f, 0.5f, 2), Kelto_Vector_3(0, 0, -1)), xResult));
            EXPECT_FLOAT_EQ(xResult.m_fDistanceToIntersection, 2.0f);
        }
    }
}

TEST(KeltoCollisionMesh, QuadRaysReportTheFirstHalfsNormal)
{
    // A folded quad: the first half lies in z = 0, the second rises towards corner 3.
    Kelto_TestMeshData xData;
    xData.axVertices = {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(1, 1, 0),
                        Kelto_Vector_3(0, 1, 0.5f)};
    xData.AddQuad(0, 1, 2, 3);
    xData.uFlags = 0x30;
    Kelto_CollisionMesh xMesh;
    Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 10));
    const Kelto_Vector_3 xPosition(10, 0, 0);
    // The quad is split along the diagonal from corner 0 to corner 2. The point (0.8, 0.2) is in
    // the flat first half and (0.2, 0.8) in the tilted second half, yet both must report the
    // normal (0, 0, 1).
    for (const Kelto_Vector_3& xLocal : {Kelto_Vector_3(0.8f, 0.2f, 0), Kelto_Vector_3(0.2f, 0.8f, 0)})
    {
        Kelto_LOS_Result xResult = Result();
        // The mesh stands at x = 10, so the ray is moved by the same amount. A test that left out
        // the mesh position would miss.
        const Kelto_Vector_3 xStart = xPosition + xLocal + Kelto_Vector_3(0, 0, 3);
        ASSERT_TRUE(xMesh.RayTest(xPosition, Identity(), Ray(xStart, Kelto_Vector_3(0, 0, -1)), xResult));
        EXPECT_NEAR(xResult.m_xNormal.z, 1.0f, 1e-6f);
        EXPECT_EQ(xResult.m_uSurfaceFlags, 0x30);
        EXPECT_EQ(xResult.m_iSectionIndex, -1);
        EXPECT_EQ(xResult.m_iPartID, -1);
    }
    Kelto_LOS_Result xResult = Result();
    // The polygon's flags are 0x30 and the ray ignores 0x10. One shared bit is enough to let the
    // ray through.
    EXPECT_FALSE(xMesh.RayTest(xPosition, Identity(),
                               Ray(xPosition + Kelto_Vector_3(0.5f, 0.5f, 3), Kelto_Vector_3(0, 0, -1), 0x10), xResult));
}

TEST(KeltoCollisionMesh, RaysInARotatedFrameComeBackInTheWorld)
{
    Kelto_CollisionMesh xMesh;
    Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(Strip(6), 11));
    // A quarter turn about x; the expectations go through the same rotation.
    const Kelto_Matrix_3x3 m(1, 0, 0, 0, 0, -1, 0, 1, 0);
    const Kelto_Vector_3 xPosition(0, 0, 5);
    const Kelto_Vector_3 xWorldNormal = Kelto_Vector_3(0, 0, 1) * m;
    const Kelto_Vector_3 xWorldPoint = Kelto_Vector_3(3.5f, 0.5f, 0) * m + xPosition;
    Kelto_LOS_Result xResult = Result();
    // The ray starts 4 units off the surface along the turned normal and looks back at it. The
    // distance must be 4 whichever way the matrix turns the mesh, and the normal must come back in
    // world space.
    ASSERT_TRUE(xMesh.RayTest(xPosition, m, Ray(xWorldPoint + xWorldNormal * 4.0f, -xWorldNormal), xResult));
    EXPECT_NEAR(xResult.m_fDistanceToIntersection, 4.0f, 1e-5f);
    EXPECT_NEAR((xResult.m_xNormal - xWorldNormal).Magnitude(), 0.0f, 1e-5f);
}

// A quad goes to the dynamics as two triangles, and the maximum counts triangles. Three therefore
// ends in the middle of the second quad.
TEST(KeltoCollisionMesh, PolygonsForTheDynamicsStopAtTheMaximumAndSkipFlag4)
{
    Kelto_TestMeshData xData;
    xData.axVertices = {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(1, 1, 0),
                        Kelto_Vector_3(0, 1, 0), Kelto_Vector_3(0, 0, 1), Kelto_Vector_3(1, 0, 1),
                        Kelto_Vector_3(1, 1, 1), Kelto_Vector_3(0, 1, 1)};
    xData.AddQuad(0, 1, 2, 3);
    xData.AddQuad(4, 5, 6, 7);
    xData.auFlags = {0, 0};
    Kelto_CollisionMesh xMesh;
    Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 10));

    // A triangle takes 12 floats, or 48 bytes, so there is room for 8. The fill value -99 shows
    // later whether anything was written past the last triangle asked for.
    std::vector<float> af(12 * 8, -99.0f);
    u8* pCursor = reinterpret_cast<u8*>(af.data());
    const Kelto_Vector_3 xPosition(0, 0, 10);
    ASSERT_EQ(xMesh.GetPolygons(3, &pCursor, &xPosition, nullptr), 3);
    // The cursor is moved past what was written, here 3 triangles of 48 bytes.
    EXPECT_EQ(pCursor, reinterpret_cast<u8*>(af.data()) + 3 * 48);
    // Both halves of the first quad, then the first half of the second, placed at the position.
    const float afExpected[3][9] = {{0, 0, 10, 1, 0, 10, 1, 1, 10},
                                    {1, 1, 10, 0, 1, 10, 0, 0, 10},
                                    {0, 0, 11, 1, 0, 11, 1, 1, 11}};
    for (int t = 0; t < 3; ++t)
    {
        for (int k = 0; k < 9; ++k)
            EXPECT_FLOAT_EQ(af[t * 12 + k], afExpected[t][k]) << t << "," << k;
        // These triangles face +z, and the last of their twelve floats is 1.
        EXPECT_FLOAT_EQ(af[t * 12 + 11], 1.0f);
    }
    // Float 36 is the first one after the third triangle and must still hold the fill value.
    EXPECT_EQ(af[3 * 12], -99.0f);

    // Flag 0x4 keeps the first quad from the dynamics, not from rays.
    xData.auFlags = {Kelto_CollisionMesh::FLAG_NO_DYNAMICS, 0};
    Kelto_CollisionMesh xFlagged;
    Kelto_TestLoadCollisionMesh(xFlagged, Kelto_TestWriteCollisionMesh(xData, 10));
    // The first call moved the cursor, so it is set back to the start of the buffer.
    pCursor = reinterpret_cast<u8*>(af.data());
    // There is room for 8 triangles but only the second quad may go, which gives 2. No position is
    // passed, so the corners stay in mesh space, and the first z of 1 shows that they come from
    // the upper quad.
    EXPECT_EQ(xFlagged.GetPolygons(8, &pCursor, nullptr, nullptr), 2);
    EXPECT_FLOAT_EQ(af[2], 1.0f);
    Kelto_LOS_Result xResult = Result();
    // From z = -1 upwards the flagged quad at z = 0 is met after 1 unit. With 0x4 in the ignore
    // mask the same ray passes it and stops at the quad at z = 1, after 2 units.
    EXPECT_TRUE(xFlagged.RayTest(Kelto_Vector_3(0, 0, 0), Identity(),
                                 Ray(Kelto_Vector_3(0.5f, 0.5f, -1), Kelto_Vector_3(0, 0, 1)), xResult));
    EXPECT_FLOAT_EQ(xResult.m_fDistanceToIntersection, 1.0f);
    xResult = Result();
    EXPECT_TRUE(xFlagged.RayTest(Kelto_Vector_3(0, 0, 0), Identity(),
                                 Ray(Kelto_Vector_3(0.5f, 0.5f, -1), Kelto_Vector_3(0, 0, 1), 0x4), xResult));
    EXPECT_FLOAT_EQ(xResult.m_fDistanceToIntersection, 2.0f);

    // A maximum of 0 and a missing cursor both give 0 triangles.
    EXPECT_EQ(xMesh.GetPolygons(0, &pCursor, nullptr, nullptr), 0);
    EXPECT_EQ(xMesh.GetPolygons(3, nullptr, nullptr, nullptr), 0);
}

TEST(KeltoCollisionMesh, LargeMeshesForTheDynamicsAreReported)
{
    Kelto_CollisionMesh xMesh;
    // 67 quads and 67 pairs of triangles make 201 polygons.
    Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(Strip(134), 10));
    ASSERT_EQ(xMesh.GetNumberOfPolys(), 201u);
    std::vector<float> af(12 * 4);
    u8* pCursor = reinterpret_cast<u8*>(af.data());
    Kelto_TestAssertCapture xCapture;
    const Kelto_Vector_3 xPosition(1, 2, 3);
    // Only 4 triangles are asked for, which is also all the buffer holds. The warning therefore
    // depends on the size of the mesh and not on the number of triangles written.
    EXPECT_EQ(xMesh.GetPolygons(4, &pCursor, &xPosition, nullptr), 4);
    EXPECT_TRUE(xCapture.Has("ARTIST WARNING: Collision mesh of object at (X: 1.000000 Y: 2.000000 Z: 3.000000)"))
        << xCapture.Text();
}

// ---------------------------------------------------------------------------
// The BVH

TEST(KeltoCollisionMeshBVH, SmallMeshesGetOneNodeInTheirOwnOrder)
{
    // A node has four child slots, so up to four polygons fit in the root with one in each slot.
    for (u16 n = 0; n <= 4; ++n)
    {
        SCOPED_TRACE(n);
        // Triangles placed so that a sorting build would reverse them.
        Kelto_TestMeshData xData;
        for (u16 p = 0; p < n; ++p)
        {
            const float x = static_cast<float>(10 - 2 * p);
            xData.axVertices.push_back(Kelto_Vector_3(x, 0, 0));
            xData.axVertices.push_back(Kelto_Vector_3(x + 1, 0, 0));
            xData.axVertices.push_back(Kelto_Vector_3(x, 1, 0));
            xData.AddTriangle(static_cast<u16>(3 * p), static_cast<u16>(3 * p + 1), static_cast<u16>(3 * p + 2));
        }
        Kelto_CollisionMesh xMesh;
        Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 10));
        ASSERT_EQ(xMesh.GetNumberOfPolys(), n);
        if (n == 0)
        {
            // A mesh without polygons gets no node at all, and a ray against it must miss instead
            // of reading a root that is not there.
            EXPECT_EQ(xMesh.GetBVH().GetNumberOfNodes(), 0u);
            EXPECT_EQ(xMesh.GetBoundingRadius(), 0.0f);
            Kelto_LOS_Result xResult = Result();
            EXPECT_FALSE(xMesh.RayTest(Kelto_Vector_3(0, 0, 0), Identity(),
                                       Ray(Kelto_Vector_3(0, 0, 1), Kelto_Vector_3(0, 0, -1)), xResult));
            continue;
        }
        ASSERT_EQ(xMesh.GetBVH().GetNumberOfNodes(), 1u);
        const Kelto_StaticBVH_Node& xRoot = xMesh.GetBVH().GetNodes()[0];
        // Slot j holds polygon j alone, as index j with a count of 1. For n = 3 the words are
        // 0x001, 0x101, 0x201 and 0 for the empty slot.
        for (u32 j = 0; j < 4; ++j)
            EXPECT_EQ(xRoot.m_auChildren[j], j < n ? ((j << 8) | 1u) : 0u);
        // Each triangle has three vertices of its own, so a first index of 3 * p shows that
        // polygon p kept its place.
        for (u16 p = 0; p < n; ++p)
            EXPECT_EQ(xMesh.GetPolygonArray()[p].m_auIndices[0], 3 * p);
    }
}

TEST(KeltoCollisionMeshBVH, FivePolygonsFillTheRootTwoOneOneOne)
{
    Kelto_TestMeshData xData = Strip(3); // 1 + 2 + 1 = 4 polygons
    xData.axVertices.push_back(Kelto_Vector_3(5, 5, 5));
    xData.AddTriangle(0, 1, static_cast<u16>(xData.axVertices.size() - 1));
    ASSERT_EQ(xData.aaPolygons.size(), 5u);
    // Strip gave attributes to its own four polygons, so the added fifth needs an entry in each
    // array too.
    xData.auFlags.push_back(0x99);
    xData.aiMaterials.push_back(77);
    xData.auResponses.push_back(0x12345);
    Kelto_CollisionMesh xMesh;
    Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 10));
    ASSERT_EQ(xMesh.GetBVH().GetNumberOfNodes(), 1u);
    const Kelto_StaticBVH_Node& xRoot = xMesh.GetBVH().GetNodes()[0];
    u32 uNext = 0;
    // Five polygons over four slots leave one extra, and the first slot takes it. The slots must
    // follow each other without a gap, so they start at 0, 2, 3 and 5 - 1 = 4.
    const u32 auCounts[4] = {2, 1, 1, 1};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ(xRoot.GetChildItemCount(j), auCounts[j]);
        EXPECT_EQ(xRoot.GetChildIndex(j), uNext);
        uNext += auCounts[j];
    }
    // The odd polygon still carries its own attributes wherever it went.
    for (u32 p = 0; p < 5; ++p)
    {
        if (xMesh.GetPolygonArray()[p].m_auIndices[2] == 10)
        {
            EXPECT_EQ(xMesh.GetPolygonFlags(p), 0x99);
            EXPECT_EQ(xMesh.GetPolygonMaterial(p), 77);
            EXPECT_EQ(xMesh.GetPolygonMaterialResponse(p), 0x12345u);
        }
    }
}

TEST(KeltoCollisionMeshBVH, RaysThroughTheTreeEqualBruteForceOnRandomMeshes)
{
    for (u32 uSeed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(uSeed);
        // A fixed seed makes a failing mesh and its rays come back on the next run of the same
        // build.
        std::mt19937 xRandom(uSeed);
        std::uniform_real_distribution<float> xCoordinate(-10.0f, 10.0f);
        std::uniform_real_distribution<float> xOffset(-1.0f, 1.0f);
        Kelto_TestMeshData xData;
        // This gives 350, 650 and 950 polygons. Each takes four vertices, so the largest mesh has
        // 3800, well within a 16-bit index.
        const u32 uPolygons = 50 + uSeed * 300;
        for (u32 p = 0; p < uPolygons; ++p)
        {
            const Kelto_Vector_3 c(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom));
            const u16 uBase = static_cast<u16>(xData.axVertices.size());
            for (int k = 0; k < 4; ++k)
                xData.axVertices.push_back(c + Kelto_Vector_3(xOffset(xRandom), xOffset(xRandom), xOffset(xRandom)));
            // Every third polygon is a quad. Its corners are random, so it is usually folded,
            // which puts both halves to the test.
            if (p % 3 == 0)
                xData.AddQuad(uBase, static_cast<u16>(uBase + 1), static_cast<u16>(uBase + 2), static_cast<u16>(uBase + 3));
            else
                xData.AddTriangle(uBase, static_cast<u16>(uBase + 1), static_cast<u16>(uBase + 2));
        }
        for (u32 uVersion : {10u, 13u})
        {
            Kelto_CollisionMesh xMesh;
            Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, uVersion));
            ASSERT_EQ(xMesh.GetNumberOfPolys(), uPolygons);
            int iHits = 0;
            for (int r = 0; r < 300; ++r)
            {
                const Kelto_Vector_3 o(xCoordinate(xRandom), xCoordinate(xRandom), xCoordinate(xRandom));
                Kelto_Vector_3 d(xOffset(xRandom), xOffset(xRandom), xOffset(xRandom));
                // With a unit direction, distances along the ray are in the same units as the
                // mesh.
                d.Normalise();
                // Testing every polygon without the tree brings this down to the nearest hit. If
                // it is still the maximum, nothing was hit.
                float fBrute = KELTO_LOS_MAX_DISTANCE;
                for (u32 p = 0; p < uPolygons; ++p)
                    xMesh.RayTestPolygon(p, o, d, 0, fBrute);
                Kelto_LOS_Result xResult = Result();
                const bool bHit = xMesh.RayTest(Kelto_Vector_3(0, 0, 0), Identity(), Ray(o, d), xResult);
                ASSERT_EQ(bHit, fBrute < KELTO_LOS_MAX_DISTANCE) << r;
                if (bHit)
                {
                    ++iHits;
                    // Compared exactly and not within a tolerance: the tree may only save polygon
                    // tests, never change the distance they give.
                    EXPECT_EQ(xResult.m_fDistanceToIntersection, fBrute) << r;
                }
            }
            // Guards against a mesh or rays so sparse that comparing misses with misses would pass
            // the test.
            EXPECT_GT(iHits, 10);
        }
    }
}

namespace
{
// One animation whose frame sets the bits that give polygon flags 0x28.
class MeshAnimationDouble : public Kelto_TextureAnimation_Frames
{
public:
    bool GetFrameTextures(u32, const Kelto_TextureAnimation_OwnerState*, s32[2]) override { return false; }
    // Only one hash is answered with true. The masks are filled in for the others as well, so a
    // caller has to go by the result.
    bool GetFrameFlagMasks(u32 uHash, const Kelto_TextureAnimation_OwnerState*, u32& ruSet, u32& ruClear) override
    {
        ruSet = 0x400000;
        ruClear = 0;
        return uHash == 0x51A79DE5u;
    }
    const Kelto_TextureAnimation_SurfaceOverride* GetSurfaceOverride(const Kelto_TextureAnimation_OwnerState*) override
    {
        return nullptr;
    }
};
} // namespace

TEST(KeltoCollisionMesh, PolygonsOfAnAnimatedMaterialGetItsFlagsAndUnknownNumbersNoMaterial)
{
    // Only a pointer to this object is installed, so it has to live until Install(nullptr) at the
    // end of the test.
    MeshAnimationDouble xAnimation;
    Kelto_TextureAnimation_Frames::Install(&xAnimation);
    Kelto_MaterialResponse_System::Initialise();
    Kelto_Material_System::Initialise();
    Kelto_MaterialResponse* pxExisting = nullptr;
    // Ties the response 0x51A79DE6 to the animation hash that the double answers to. The mesh uses
    // this response for two of its polygons.
    Kelto_MaterialResponse_System::CreateMaterialResponse(0x51A79DE6u, &pxExisting)->m_uTextureAnimationHash = 0x51A79DE5u;
    Kelto_MaterialResponse_System::NotifyResponseChanged(nullptr);
    Kelto_MaterialResponse_System::Update();

    // This file has two materials; its polygon numbered 2 names none of them.
    Kelto_Material_System::SetConversionArraySize(2);
    Kelto_Material_System::CreateMaterialForOriginalIndex(0);
    Kelto_Material_System::CreateMaterialForOriginalIndex(1);
    Kelto_TestMeshData xData = Strip(2);
    xData.auFlags = {0x01, 0x01, 0x01};
    xData.aiMaterials = {0, 1, 2};
    xData.auResponses = {0x51A79DE6u, 0x51A79DE7u, 0x51A79DE6u};
    Kelto_TestAssertCapture xCapture;
    Kelto_CollisionMesh xMesh;
    Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 13));
    EXPECT_TRUE(xCapture.Has("Invalid original index"));
    ASSERT_EQ(xMesh.GetNumberOfPolys(), 3u);
    u32 uAnimated = 0;
    for (u32 p = 0; p < 3; ++p)
    {
        // The response travels with its polygon, so it tells which ones are animated whatever
        // order the load left them in.
        const bool bAnimated = xMesh.GetPolygonMaterialResponse(p) == 0x51A79DE6u;
        uAnimated += bAnimated ? 1 : 0;
        // The animation's bits are added to the stored flag: 0x01 with 0x28 gives 0x29. The
        // polygon with the other response keeps 0x01.
        EXPECT_EQ(xMesh.GetPolygonFlags(p), bAnimated ? 0x29 : 0x01) << p;
        const s16 iMaterial = xMesh.GetPolygonMaterial(p);
        // The two created materials are numbered 1000 and 1001, and the unknown number 2 ends up
        // as -1.
        EXPECT_TRUE(iMaterial == -1 || iMaterial == 1000 || iMaterial == 1001) << iMaterial;
    }
    // Makes sure both animated polygons were really met, so the flag check in the loop did not
    // only see the plain one.
    EXPECT_EQ(uAnimated, 2u);
    Kelto_Material_System::Shutdown();
    Kelto_MaterialResponse_System::Shutdown();
    Kelto_TextureAnimation_Frames::Install(nullptr);
}
