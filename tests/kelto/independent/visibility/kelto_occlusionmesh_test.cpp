/*
 * Feeds occlusion meshes as chunk bodies through ReadFromChunkStream, then checks what was kept
 * and what Render or ProjectVertices makes of it. Both body versions end up as groups of four u16
 * indices: a triangle, then a fourth corner or TRIANGLE_END. A map gets its camera from Begin
 * before a mesh projects or draws into it. Its values are inverse depths, so nearer surfaces hold
 * larger numbers and 0 means nothing drawn. Expected pixels follow from the 256 x 144 map and
 * default camera: column 128 + 128 · x / z, row 72 + 72 · y / z.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/visibility/kelto_occlusionmesh.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/visibility/occlusion_test_support.h"

namespace
{
// The version goes both into the chunk and to the reader. The result starts false, so a body whose
// callback never runs counts as refused.
bool ReadMesh(Kelto_OcclusionMesh& rxMesh, const Kelto_TestBytes& xBody, u32 uVersion)
{
    bool bRead = false;
    Kelto_TestReadChunk(xBody.AsChunk(KELTO_CHUNK_ID('O', 'C', 'M', 'H'), uVersion, 0),
                        [&](Kelto_Chunk_Stream& rxStream, u32*) { bRead = rxMesh.ReadFromChunkStream(rxStream, uVersion); });
    return bRead;
}

// The nearest depth drawn at level 0, as an inverse; 0 for a map with nothing drawn.
f32 MaxValue(const Kelto_OcclusionMap& xMap)
{
    f32 f = 0.0f;
    for (s32 i = 0; i < xMap.GetWidth() * xMap.GetHeight(); ++i)
        f = std::max(f, xMap.GetLevel(0)[i]);
    return f;
}

// A unit square 2 ahead: columns 128 to 192, rows 72 to 108; v0 v1 v2 is its lower left half.
const std::vector<OcclusionVertexSpec> SQUARE = {{0, 0, 2}, {0, 1, 2}, {1, 1, 2}, {1, 0, 2}};

TEST(OcclusionMesh, AQuadGroupDrawsBothHalvesAndATriangleGroupOne)
{
    struct Case
    {
        u16 uFourth;
        bool bUpperRight;
    };
    for (const Case& x : {Case{3, true}, Case{Kelto_OcclusionMesh::TRIANGLE_END, false}})
    {
        Kelto_OcclusionMesh xMesh;
        ASSERT_TRUE(ReadMesh(xMesh, OcclusionMeshBody(SQUARE, {0, 1, 2, x.uFourth}), 1));
        Kelto_OcclusionMap xMap(256, 144);
        xMap.Begin(Kelto_OcclusionCameraSnapshot());
        xMesh.Render(xMap);
        // The diagonal runs from (128, 72) to (192, 108). At column 140 it is at row 78.75, so row
        // 100 is in the lower left half; at column 180 it is at row 101.25, so row 80 is in the
        // upper right.
        EXPECT_FLOAT_EQ(xMap.GetValue(0, 140, 100), 0.5f);
        EXPECT_EQ(xMap.GetValue(0, 180, 80), x.bUpperRight ? 0.5f : 0.0f);
        // Takes the least of columns 140 and 141, rows 100 and 101 of level 0, which lie in the
        // lower left half and so are drawn in both cases.
        EXPECT_FLOAT_EQ(xMap.GetValue(1, 70, 50), 0.5f) << "levels built after the groups";
        EXPECT_EQ(xMap.GetValue(0, 100, 100), 0.0f);
    }
}

TEST(OcclusionMesh, VersionZeroTrianglesBecomeGroupsEndingInTheTerminator)
{
    Kelto_TestBytes xBody;
    xBody.U32(4).U32(6);
    for (const OcclusionVertexSpec& v : SQUARE)
        xBody.F32(v.x).F32(v.y).F32(v.z);
    for (u32 u : {0u, 1u, 2u, 2u, 3u, 0u})
        xBody.U32(u);
    Kelto_OcclusionMesh xMesh;
    ASSERT_TRUE(ReadMesh(xMesh, xBody, 0));
    // Two triangles of three indices grow to two groups of four.
    ASSERT_EQ(xMesh.GetIndexCount(), 8u);
    const u16 auExpected[8] = {0, 1, 2, 65535, 2, 3, 0, 65535};
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(xMesh.GetIndices()[i], auExpected[i]) << i;

    // Written back in the version-1 form, it reads the same.
    const std::vector<u8> auWritten = Kelto_TestWrite([&](Kelto_Chunk_Stream& rx) { xMesh.WriteToChunkStream(rx); });
    Kelto_TestBytes xAgain;
    xAgain.Bytes(auWritten);
    Kelto_OcclusionMesh xCopy;
    ASSERT_TRUE(ReadMesh(xCopy, xAgain, 1));
    EXPECT_EQ(xCopy.GetVertexCount(), 4u);
    ASSERT_EQ(xCopy.GetIndexCount(), 8u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(xCopy.GetIndices()[i], auExpected[i]) << i;
    EXPECT_EQ(xCopy.GetVertices()[2].x, 1.0f);
}

TEST(OcclusionMesh, CountsAndIndicesThatDoNotFitAreRefusedAndNothingKept)
{
    struct Case
    {
        const char* szName;
        Kelto_TestBytes xBody;
        u32 uVersion;
    };
    Kelto_TestBytes xShort = OcclusionMeshBody(SQUARE, {0, 1, 2, 3});
    std::vector<u8> auShort = xShort.Get();
    // Two bytes are the size of one u16 index, so the counts promise more than the body holds.
    auShort.resize(auShort.size() - 2);
    Kelto_TestBytes xTruncated;
    xTruncated.Bytes(auShort);
    Kelto_TestBytes xOldFour;
    xOldFour.U32(4).U32(4);
    for (const OcclusionVertexSpec& v : SQUARE)
        xOldFour.F32(v.x).F32(v.y).F32(v.z);
    xOldFour.U32(0).U32(1).U32(2).U32(3);
    Kelto_TestBytes xOldBeyond;
    xOldBeyond.U32(4).U32(3);
    for (const OcclusionVertexSpec& v : SQUARE)
        xOldBeyond.F32(v.x).F32(v.y).F32(v.z);
    xOldBeyond.U32(0).U32(1).U32(4);
    Kelto_TestBytes xHuge;
    // At 12 bytes a vertex this count needs 0x300000000 bytes, which a 32-bit size would wrap to
    // 0; the body ends right after the counts.
    xHuge.U32(0x40000000u).U32(0);
    const Case axCases[] = {
        {"six indices", OcclusionMeshBody(SQUARE, {0, 1, 2, 3, 0, 1}), 1},
        {"index beyond", OcclusionMeshBody(SQUARE, {0, 1, 4, 3}), 1},
        {"terminator first", OcclusionMeshBody(SQUARE, {65535, 1, 2, 3}), 1},
        {"indices without vertices", OcclusionMeshBody({}, {0, 0, 0, 65535}), 1},
        {"stream ends", xTruncated, 1},
        {"v0 four indices", xOldFour, 0},
        {"v0 index beyond", xOldBeyond, 0},
        {"vertex count beyond the chunk", xHuge, 1},
    };
    for (const Case& x : axCases)
    {
        Kelto_TestAssertCapture xReports;
        Kelto_OcclusionMesh xMesh;
        EXPECT_FALSE(ReadMesh(xMesh, x.xBody, x.uVersion)) << x.szName;
        EXPECT_EQ(xMesh.GetVertexCount(), 0u) << x.szName;
        EXPECT_EQ(xMesh.GetIndexCount(), 0u) << x.szName;
        EXPECT_GE(xReports.Count(), 1u) << x.szName;
    }
}

TEST(OcclusionMesh, ClipFlagsMarkTheNearPlaneAndTheSides)
{
    Kelto_OcclusionMesh xMesh;
    // Behind the plane; left; right and below; above; on the map.
    ASSERT_TRUE(ReadMesh(xMesh, OcclusionMeshBody({{-5, -5, 0.1f}, {-2, 0, 1}, {2, 2, 1}, {0, -2, 1}, {0, 0, 1}}, {}), 1));
    Kelto_OcclusionMap xMap(256, 144);
    xMap.Begin(Kelto_OcclusionCameraSnapshot());
    xMesh.ProjectVertices(xMap);
    // Bits: 1 near plane, 2 left, 4 right, 8 above, 16 below. The first vertex is also far to the
    // left and above, yet carries the near-plane bit alone. The third lands at column 384, row
    // 216, and so carries two.
    const u8 auExpected[5] = {1, 2, 4 | 16, 8, 0};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(xMesh.GetClipFlags()[i], auExpected[i]) << i;
    EXPECT_EQ(xMesh.GetProjected()[4].m_iX, 128);
    EXPECT_EQ(xMesh.GetProjected()[4].m_iY, 72);
    EXPECT_FLOAT_EQ(xMesh.GetProjected()[4].m_fInvZ, 1.0f);
    // With no index the map is never drawn: every box stays visible.
    xMesh.Render(xMap);
    EXPECT_TRUE(xMap.IsEmpty());
    EXPECT_TRUE(xMap.IsBoxVisible(Kelto_Bounding_Box(-1, 1, -1, 1, 5, 6), true));
}

TEST(OcclusionMesh, ATriangleAllAboveTheMapIsSkippedBeforeRasterising)
{
    Kelto_OcclusionMesh xMesh;
    ASSERT_TRUE(ReadMesh(xMesh, OcclusionMeshBody({{0, -3, 1}, {0, -2, 1}, {1, -2, 1}}, {0, 1, 2, 65535}), 1));
    Kelto_OcclusionMap xMap(256, 144);
    xMap.Begin(Kelto_OcclusionCameraSnapshot());
    xMesh.Render(xMap);
    EXPECT_TRUE(xMap.IsEmpty()) << "skipped, so it never reached the rasteriser";
}

TEST(OcclusionMesh, AVertexBehindTheNearPlaneIsClippedToDepthOneOverThreeTenths)
{
    // Two in front, one behind; both windings, so that one of them faces the camera.
    Kelto_OcclusionMesh xMesh;
    ASSERT_TRUE(ReadMesh(xMesh, OcclusionMeshBody({{-0.5f, 0.1f, 1}, {0.5f, 0.1f, 1}, {0, 0.1f, -1}},
                                                  {0, 1, 2, 65535, 0, 2, 1, 65535}),
                         1));
    Kelto_OcclusionMap xMap(256, 144);
    xMap.Begin(Kelto_OcclusionCameraSnapshot());
    {
        // Cutting at 0.3 ahead keeps the two front vertices and adds one on each edge to the
        // third: four vertices, two triangles.
        Kelto_TestAssertCapture xReports;
        xMesh.Render(xMap);
        EXPECT_EQ(xReports.Count(), 0u) << "the clipper made 3 or 4 vertices";
    }
    EXPECT_FALSE(xMap.IsEmpty());
    EXPECT_NEAR(MaxValue(xMap), 1.0f / 0.3f, 1e-3f);
    // The clipped quad reaches from the plane (row 72 + 0.1 · 72 / 0.3 = 96) back to the
    // far edge at row 79: both of its triangles drew.
    EXPECT_GT(xMap.GetValue(0, 128, 80), 1.0f);
    // Inverse depth rises from 1 at row 79 to 3.33 at row 96, which gives about 1.14 at row 80 and
    // 3.20 at row 95.
    EXPECT_GT(xMap.GetValue(0, 128, 95), 3.0f);
}
} // namespace
