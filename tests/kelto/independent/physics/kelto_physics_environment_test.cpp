/*
 * Checks how the stored form of the collision environment is read, how rays and overlap tests
 * answer against it, and how a cache gathers faces, edges and corners from it. The environment is
 * shared static state: a scene is written to bytes, loaded and then queried through static calls,
 * so a later load replaces the scene before it. Faces are named by ID, which is twice the
 * polygon's index, plus one for the second triangle of a quad. Two tests damage or build the bytes
 * by hand to find what the loader refuses.
 */
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_textureanimation_frames.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"

namespace
{
using KeltoPhysicsEnvironment = KeltoPhysicsTest;

// Three 20 m squares stacked over the origin: at y 0 and 5 facing up, at y 8 facing down.
std::vector<Kelto_Vector_3> StackVertices()
{
    // The corners run in the order that makes a square face up: at y = 0 the first two sides from
    // corner 0 give (0, 0, 20) x (20, 0, 20) = (0, 400, 0). A square that faces down names the
    // same corners in reverse.
    std::vector<Kelto_Vector_3> ax;
    for (float y : {0.0f, 5.0f, 8.0f})
    {
        ax.push_back(Kelto_Vector_3(-10.0f, y, -10.0f));
        ax.push_back(Kelto_Vector_3(-10.0f, y, 10.0f));
        ax.push_back(Kelto_Vector_3(10.0f, y, 10.0f));
        ax.push_back(Kelto_Vector_3(10.0f, y, -10.0f));
    }
    return ax;
}

std::vector<Kelto_TestEnvironmentPolygon> StackPolygons(u16 usFloorFlags = 0)
{
    // Each square has its own material hash, so the hash in a ray's result tells which one was
    // met. Only the bottom square takes the caller's flags.
    return {Kelto_TestQuad(0, 1, 2, 3, usFloorFlags, 100), Kelto_TestQuad(4, 5, 6, 7, 0, 200),
            Kelto_TestQuad(11, 10, 9, 8, 0, 300)};
}

bool LoadStack(u16 usFloorFlags = 0)
{
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = StackPolygons(usFloorFlags);
    return Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, StackVertices()));
}

Kelto_LOS_InputData Ray(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, float fRange = 1.0e30f)
{
    // The braces zero the fields not set below, so back faces are passed through unless a test
    // sets m_bDoubleSidedPolys. A test-for mask with every bit set demands no particular flag:
    // squares with no flags still stop the ray.
    Kelto_LOS_InputData x{};
    x.m_xStart = xStart;
    x.m_xDirection = xDirection;
    x.m_fInitialMaximumRange = fRange;
    x.m_uPolyFlagsToIgnore = 8;
    x.m_uPolyFlagsToTestFor = 0xFFFFFFFFu;
    return x;
}

Kelto_LOS_Result NoHit()
{
    // RayQuery reads the distance in the result as its range, so a result must be set back to this
    // before each new query. Otherwise the previous hit would cut the next ray short.
    Kelto_LOS_Result x{};
    x.m_fDistanceToIntersection = KELTO_LOS_MAX_DISTANCE;
    return x;
}

std::vector<u32> Faces(const Kelto_Physics_EnvironmentCache& xCache)
{
    // The list's own order is kept, and the cache tests compare it as well as the IDs.
    std::vector<u32> au;
    for (const Kelto_Physics_EnvironmentCache_Face* p = xCache.GetFirst(); p; p = p->m_pxNext)
        au.push_back(p->m_uFaceID);
    return au;
}

std::set<std::pair<u32, u32>> Edges(const Kelto_Physics_EnvironmentCache& xCache)
{
    // A set takes the list order out of the comparison, so the tests state only which vertex pairs
    // must be there. A pair is compared as stored, with A before B.
    std::set<std::pair<u32, u32>> ax;
    for (const Kelto_Physics_EnvironmentCache_Edge* p = xCache.GetFirstEdge(); p; p = p->m_pxNext)
        ax.insert({p->m_uVertexA, p->m_uVertexB});
    return ax;
}

std::set<u32> Corners(const Kelto_Physics_EnvironmentCache& xCache)
{
    std::set<u32> au;
    for (const Kelto_Physics_EnvironmentCache_Corner* p = xCache.GetFirstCorner(); p; p = p->m_pxNext)
        au.insert(p->m_uVertexID);
    return au;
}

// Copying bytes avoids writing through a misaligned pointer: the tree's child references in the
// damage test start at byte 198, which is no multiple of four. The caller must leave room for the
// whole value after uAt.
void PutU32(std::vector<u8>& auc, size_t uAt, u32 u) { std::memcpy(&auc[uAt], &u, 4); }
void PutU16(std::vector<u8>& auc, size_t uAt, u16 u) { std::memcpy(&auc[uAt], &u, 2); }
} // namespace

TEST_F(KeltoPhysicsEnvironment, ReadsTheStoredFormAndAnswersRays)
{
    ASSERT_TRUE(LoadStack());
    EXPECT_EQ(Kelto_Physics_Environment::GetNumberOfPolygons(), 3u);
    EXPECT_EQ(Kelto_Physics_Environment::GetNumberOfVertices(), 12u);

    Kelto_LOS_Result xResult = NoHit();
    // Going down from y = 20 the ray first meets the back of the square at y = 8 and passes
    // through. It stops at y = 5 after 15 m, on material 200.
    ASSERT_TRUE(Kelto_Physics_Environment::RayQuery(Ray(Kelto_Vector_3(1.0f, 20.0f, 2.0f), Kelto_Vector_3(0.0f, -1.0f, 0.0f)), xResult));
    EXPECT_FLOAT_EQ(xResult.m_fDistanceToIntersection, 15.0f);
    EXPECT_EQ(xResult.m_uMaterialHash, 200u);
    EXPECT_EQ(xResult.m_xNormal, Kelto_Vector_3(0.0f, 1.0f, 0.0f));

    // The result's distance on entry is the range.
    xResult = NoHit();
    xResult.m_fDistanceToIntersection = 14.0f;
    EXPECT_FALSE(Kelto_Physics_Environment::RayQuery(Ray(Kelto_Vector_3(1.0f, 20.0f, 2.0f), Kelto_Vector_3(0.0f, -1.0f, 0.0f)), xResult));
    // The square is 15 m away and the range 14, so this is a miss, and a miss leaves the distance
    // as it came in.
    EXPECT_FLOAT_EQ(xResult.m_fDistanceToIntersection, 14.0f);
}

TEST_F(KeltoPhysicsEnvironment, OneSidedPolygonsLetRaysThroughFromBehind)
{
    ASSERT_TRUE(LoadStack());
    const Kelto_Vector_3 xBelow(1.0f, -5.0f, 2.0f);
    const Kelto_Vector_3 xUp(0.0f, 1.0f, 0.0f);
    Kelto_LOS_Result xResult = NoHit();
    // From y = -5 the squares at 0 and 5 show their backs. The first front face is the one at y =
    // 8, after 13 m.
    ASSERT_TRUE(Kelto_Physics_Environment::RayQuery(Ray(xBelow, xUp), xResult));
    EXPECT_FLOAT_EQ(xResult.m_fDistanceToIntersection, 13.0f);
    EXPECT_EQ(xResult.m_uMaterialHash, 300u);

    Kelto_LOS_InputData xBackFaces = Ray(xBelow, xUp);
    // This lets back faces stop the ray for one query, whatever flags the polygons have.
    xBackFaces.m_bDoubleSidedPolys = 1;
    xResult = NoHit();
    ASSERT_TRUE(Kelto_Physics_Environment::RayQuery(xBackFaces, xResult));
    EXPECT_FLOAT_EQ(xResult.m_fDistanceToIntersection, 5.0f);
    // Not two-sided: the normal is the polygon's own.
    EXPECT_EQ(xResult.m_xNormal, Kelto_Vector_3(0.0f, 1.0f, 0.0f));

    // A two-sided polygon stops the ray and turns its normal to face it.
    ASSERT_TRUE(LoadStack(Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED));
    xResult = NoHit();
    ASSERT_TRUE(Kelto_Physics_Environment::RayQuery(Ray(xBelow, xUp), xResult));
    EXPECT_FLOAT_EQ(xResult.m_fDistanceToIntersection, 5.0f);
    EXPECT_EQ(xResult.m_xNormal, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(xResult.m_uSurfaceFlags, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED);

    // Ignored and required flags.
    Kelto_LOS_InputData xIgnore = Ray(xBelow, xUp);
    // This takes the place of the mask Ray sets. The bottom square is now skipped, the middle one
    // still shows its back, and the ray again runs 13 m.
    xIgnore.m_uPolyFlagsToIgnore = Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED;
    xResult = NoHit();
    ASSERT_TRUE(Kelto_Physics_Environment::RayQuery(xIgnore, xResult));
    EXPECT_FLOAT_EQ(xResult.m_fDistanceToIntersection, 13.0f);
    Kelto_LOS_InputData xRequire = Ray(Kelto_Vector_3(1.0f, 20.0f, 2.0f), Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    // The upper two squares lack the flag, so the ray going down from y = 20 ends at the bottom
    // one after 20 m.
    xRequire.m_uPolyFlagsToTestFor = Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED;
    xResult = NoHit();
    ASSERT_TRUE(Kelto_Physics_Environment::RayQuery(xRequire, xResult));
    EXPECT_FLOAT_EQ(xResult.m_fDistanceToIntersection, 20.0f);
}

TEST_F(KeltoPhysicsEnvironment, ABackFaceOfAQuadsFirstTriangleEndsThatPolygon)
{
    // A folded quad: its first triangle faces up, its second faces down towards the ray.
    std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f),
                                              Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 1.0f, 1.0f)};
    // The first triangle lies flat at y = 0 and faces up. The second, (V2, V3, V0), lies in the
    // plane y = z with the normal (0, -1, 1).
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 1, 2, 3)};
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    // At x = 0.6, z = 0.2 the ray crosses both triangles: the first from behind at y = 0, then the
    // front of the second at y = 0.2. It still misses, because the first back face ends the test
    // of the whole quad.
    const Kelto_LOS_InputData xRay = Ray(Kelto_Vector_3(0.6f, -5.0f, 0.2f), Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Kelto_LOS_Result xResult = NoHit();
    EXPECT_FALSE(Kelto_Physics_Environment::RayQuery(xRay, xResult));

    // From above it meets the second triangle's back first, then the first triangle's front.
    xResult = NoHit();
    EXPECT_TRUE(Kelto_Physics_Environment::RayQuery(Ray(Kelto_Vector_3(0.6f, 5.0f, 0.2f), Kelto_Vector_3(0.0f, -1.0f, 0.0f)), xResult));
    // The second triangle is crossed after 4.8 m, but from behind, so the hit is the first
    // triangle's front after 5 m.
    EXPECT_FLOAT_EQ(xResult.m_fDistanceToIntersection, 5.0f);
}

TEST_F(KeltoPhysicsEnvironment, RayQueryAllKeepsTheNearestHitsItHasRoomFor)
{
    Kelto_Physics_EnvironmentRayHit axStorage[2];
    // The list writes into the caller's array, with a count of 0 and room for 2.
    Kelto_Physics_EnvironmentRayHits xHits{axStorage, 0, 2};
    xHits.Insert(0.5f, 1);
    xHits.Insert(0.2f, 2);
    xHits.Insert(0.3f, 3);
    // The third insert finds the list full, goes in between 0.2 and 0.5, and pushes 0.5 off the
    // end.
    ASSERT_EQ(xHits.m_uCount, 2u);
    EXPECT_FLOAT_EQ(axStorage[0].m_fDistance, 0.2f);
    EXPECT_FLOAT_EQ(axStorage[1].m_fDistance, 0.3f);
    xHits.Insert(0.6f, 4);
    // At 0.6 the new hit is farther than all those kept, so the full list stays as it is.
    EXPECT_EQ(axStorage[1].m_uFaceID, 3u);
    // Equal distances: the newer goes first.
    xHits.Insert(0.2f, 5);
    EXPECT_EQ(axStorage[0].m_uFaceID, 5u);
    EXPECT_EQ(axStorage[1].m_uFaceID, 2u);

    ASSERT_TRUE(LoadStack(Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED));
    // Setting the count to zero empties the list for the query; the old entries stay in the array
    // until they are overwritten.
    xHits.m_uCount = 0;
    // The ray crosses the three squares after 5, 10 and 13 m, and the last finds no room. With x =
    // 1 and z = 2 it stays off the diagonal between a square's two triangles, so each square gives
    // one hit.
    Kelto_LOS_InputData xRay = Ray(Kelto_Vector_3(1.0f, -5.0f, 2.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f), 100.0f);
    xRay.m_bDoubleSidedPolys = 1;
    Kelto_Physics_Environment::RayQueryAll(xRay, xHits);
    ASSERT_EQ(xHits.m_uCount, 2u);
    EXPECT_FLOAT_EQ(axStorage[0].m_fDistance, 5.0f);
    EXPECT_FLOAT_EQ(axStorage[1].m_fDistance, 10.0f);
    // Hits at or beyond the range are left out.
    xHits.m_uCount = 0;
    xRay.m_fInitialMaximumRange = 10.0f;
    Kelto_Physics_Environment::RayQueryAll(xRay, xHits);
    EXPECT_EQ(xHits.m_uCount, 1u);
}

TEST_F(KeltoPhysicsEnvironment, FaceCornersAndOverlapTests)
{
    std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(4, 0, 0), Kelto_Vector_3(4, 0, 4),
                                              Kelto_Vector_3(0, 0, 4)};
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 1, 2, 3), Kelto_TestTriangle(0, 1, 2)};
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices, false)));
    // Face 1 is (V2, V3, V0).
    EXPECT_EQ(Kelto_Physics_Environment::GetFaceVertex(1, 0), Kelto_AVector3(4, 0, 4));
    EXPECT_EQ(Kelto_Physics_Environment::GetFaceVertex(1, 1), Kelto_AVector3(0, 0, 4));
    EXPECT_EQ(Kelto_Physics_Environment::GetFaceVertex(1, 2), Kelto_AVector3(0, 0, 0));
    // The second polygon has three corners, so it has a face 2 but no face 3.
    EXPECT_FALSE(Kelto_Physics_Environment::GetPolygon(1)->IsQuad());

    Kelto_TestAssertCapture xCapture;
    // The scene has vertices 0 to 3, so 4 is the first index past the end. It is reported and
    // answered with the origin instead of a read outside the array.
    EXPECT_EQ(Kelto_Physics_Environment::GetVertex(4), Kelto_AVector3(0, 0, 0));
    EXPECT_TRUE(xCapture.Has("Code bug: invalid vertex"));
    // Face 6 would belong to polygon 3, and only polygons 0 and 1 exist.
    EXPECT_EQ(Kelto_Physics_Environment::GetFaceFlags(6), 0);
    EXPECT_TRUE(xCapture.Has("Code bug: invalid index"));

    // Touching counts; a gap does not.
    const Kelto_AVector3 a(0, 1, 0), b(1, 1, 0), c(0, 1, 1);
    // The triangle lies in the plane y = 1. The first box reaches exactly that height and the
    // second ends 0.001 below it.
    EXPECT_TRUE(Kelto_Physics_Environment::TriangleIntersectsBox(a, b, c, Kelto_Bounding_Box(0, 1, 0, 1, 0, 1)));
    EXPECT_FALSE(Kelto_Physics_Environment::TriangleIntersectsBox(a, b, c, Kelto_Bounding_Box(0, 1, 0, 0.999f, 0, 1)));
    // A large triangle crossing a small box with no corner inside.
    EXPECT_TRUE(Kelto_Physics_Environment::TriangleIntersectsBox(Kelto_AVector3(-10, -1, -10), Kelto_AVector3(10, 1, -10),
                                                                 Kelto_AVector3(0, 0, 10), Kelto_Bounding_Box(-0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f)));
    EXPECT_TRUE(Kelto_Physics_Environment::SegmentIntersectsBox(Kelto_AVector3(-1, 0.5f, 0.5f), Kelto_AVector3(2, 0.5f, 0.5f),
                                                                Kelto_Bounding_Box(0, 1, 0, 1, 0, 1)));
    // Along this segment x + z is always -0.5, while it is never below 0 in the box. The extents
    // of the two overlap on every axis, so comparing extents alone would wrongly report a hit.
    EXPECT_FALSE(Kelto_Physics_Environment::SegmentIntersectsBox(Kelto_AVector3(-1.5f, 0.5f, 1), Kelto_AVector3(1, 0.5f, -1.5f),
                                                                 Kelto_Bounding_Box(0, 1, 0, 1, 0, 1)));

    // A cube turned 45 degrees about z reaches 1.414 m below its centre.
    const float r = 0.70710677f;
    const Kelto_AMatrix3x3 xTurned(r, r, 0, -r, r, 0, 0, 0, 1);
    const Kelto_Bounding_Box xUnit(-1, 1, -1, 1, -1, 1);
    // At height 1.5 the cube's lowest edge is at 1.5 - 1.414 = 0.086, above the face at y = 0. At
    // 1.3 it is at -0.114 and cuts the face, although the unturned cube would reach down only to
    // 0.3.
    EXPECT_FALSE(Kelto_Physics_Environment::FaceIntersectsOrientedBox(0, xUnit, Kelto_AVector3(2, 1.5f, 2), xTurned));
    EXPECT_TRUE(Kelto_Physics_Environment::FaceIntersectsOrientedBox(0, xUnit, Kelto_AVector3(2, 1.3f, 2), xTurned));
}

TEST_F(KeltoPhysicsEnvironment, DamagedStoredFormsAreRefusedAndLeaveNothing)
{
    std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(4, 0, 0), Kelto_Vector_3(0, 0, 4),
                                              Kelto_Vector_3(4, 0, 4)};
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestTriangle(0, 1, 2), Kelto_TestQuad(1, 3, 2, 0)};
    const std::vector<u8> aucValid = Kelto_TestEnvironment_Write(axPolys, axVertices, false);
    // The stored form begins with the two counts, 4 bytes each. After them come 16 bytes for each
    // polygon, one feature byte for each polygon, 12 bytes for each vertex, and the tree.
    const size_t uRecords = 8;
    const size_t uFeatures = uRecords + 2 * 16;
    const size_t uTree = uFeatures + 2 + 4 * 12;
    // The tree has a 12-byte header. A node starts with 96 bytes of child boxes, four children
    // with six floats each, and its four child references follow.
    const size_t uNode0Children = uTree + 12 + 96;
    struct Case
    {
        const char* szName;
        void (*pfnDamage)(std::vector<u8>&);
    };
    // Each case breaks one rule in a copy of the valid bytes. The first asks for 0x10000000
    // polygons: at 16 bytes each that is exactly 2 to the power of 32, which would come out as 0
    // in 32-bit arithmetic. The index 4 is one past the last of the four vertices.
    const Case axCases[] = {
        {"polygon count past the bytes", [](std::vector<u8>& a) { PutU32(a, 0, 0x10000000u); }},
        {"vertex count past the bytes", [](std::vector<u8>& a) { PutU32(a, 4, 0x01000000u); }},
        {"vertex index past the count", [](std::vector<u8>& a) { PutU16(a, uRecords + 2, 4); }},
        {"high bits past the count", [](std::vector<u8>& a) { PutU16(a, uRecords + 8, 0xF010); }},
        {"triangle marker first", [](std::vector<u8>& a) { PutU16(a, uRecords, 0xFFFF); PutU16(a, uRecords + 8, 0xF00F); }},
        {"triangle with edge bit 3", [](std::vector<u8>& a) { a[uFeatures] = 0x08; }},
        {"triangle with corner bit 7", [](std::vector<u8>& a) { a[uFeatures] = 0x80; }},
        {"tree names polygon 2", [](std::vector<u8>& a) {
             // The low byte of a child reference is the number of polygons in a leaf and the bits
             // above it are the first polygon's index. Only references with a count are changed,
             // and they then name polygon 2 where just 0 and 1 exist.
             for (size_t j = 0; j < 4; ++j)
                 if (a[uNode0Children + 4 * j] != 0)
                     PutU32(a, uNode0Children + 4 * j, (2u << 8) | 1u);
         }},
        {"cut short", [](std::vector<u8>& a) { a.pop_back(); }},
        {"cut inside the vertices", [](std::vector<u8>& a) { a.resize(uFeatures + 10); }},
    };
    for (const Case& c : axCases)
    {
        std::vector<u8> auc = aucValid;
        c.pfnDamage(auc);
        // A valid scene is loaded first, so the zero counts below show that a refused load also
        // clears what was there before. The capture starts after it and counts only the damaged
        // load's messages.
        ASSERT_TRUE(Kelto_TestEnvironment_Load(aucValid)) << c.szName;
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Kelto_TestEnvironment_Load(auc)) << c.szName;
        EXPECT_GT(xCapture.Count(), 0u) << c.szName;
        EXPECT_EQ(Kelto_Physics_Environment::GetNumberOfPolygons(), 0u) << c.szName;
        EXPECT_EQ(Kelto_Physics_Environment::GetNumberOfVertices(), 0u) << c.szName;
        Kelto_LOS_Result xResult = NoHit();
        EXPECT_FALSE(Kelto_Physics_Environment::RayQuery(Ray(Kelto_Vector_3(1, 5, 1), Kelto_Vector_3(0, -1, 0)), xResult));
    }
    // Quads may use every feature bit.
    std::vector<u8> aucQuadFeatures = aucValid;
    // Bits 0 to 3 mark edges and bits 4 to 7 corners. A quad has four of each, while a triangle
    // has no use for bits 3 and 7.
    aucQuadFeatures[uFeatures + 1] = 0xFF;
    EXPECT_TRUE(Kelto_TestEnvironment_Load(aucQuadFeatures));
}

TEST_F(KeltoPhysicsEnvironment, TreesDeeperThanTheTraversalStackAreRefused)
{
    std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(4, 0, 0), Kelto_Vector_3(0, 0, 4)};
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestTriangle(0, 1, 2)};
    std::vector<u8> aucPrefix = Kelto_TestEnvironment_Write(axPolys, axVertices, false);
    // Cuts off the tree that was written and keeps what comes before it: 8 bytes of counts, 17 for
    // the record and feature byte of the one triangle, and 36 for three vertices.
    aucPrefix.resize(8 + 17 + 36);
    // A chain of nodes, each with one inner child and the last holding the triangle.
    auto Chain = [&](u32 uDepth) {
        std::vector<Kelto_StaticBVH_Node> axNodes(uDepth);
        for (u32 i = 0; i < uDepth; ++i)
        {
            Kelto_StaticBVH_Node& n = axNodes[i];
            for (int j = 0; j < 4; ++j)
                n.SetChildEmpty(j);
            // A child reference with a zero low byte leads to the node whose index is in the bits
            // above it, so node i leads to i + 1. The last node's 1u is a leaf with one polygon,
            // starting at index 0.
            n.SetChild(0, Kelto_Bounding_Box(0, 4, -1, 1, 0, 4), i + 1 < uDepth ? (i + 1) << 8 : 1u);
        }
        std::vector<u8> auc = aucPrefix;
        Kelto_Chunk_Memory_Stream xOut(64, true);
        // This is the tree's 12-byte header, with the node count in the middle; the nodes follow
        // it directly.
        xOut << 2u << uDepth << 0u;
        xOut.Write(uDepth * static_cast<u32>(sizeof(Kelto_StaticBVH_Node)), axNodes.data());
        auc.insert(auc.end(), xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
        return auc;
    };
    // A depth of 44 is the most the loader accepts. The ray then has to go through all 44 nodes to
    // find the triangle, which shows that the limit still leaves room for the walk.
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Chain(44)));
    Kelto_LOS_Result xResult = NoHit();
    EXPECT_TRUE(Kelto_Physics_Environment::RayQuery(Ray(Kelto_Vector_3(1, -5, 1), Kelto_Vector_3(0, 1, 0)), xResult));
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(Kelto_TestEnvironment_Load(Chain(45)));
    EXPECT_TRUE(xCapture.Has("the tree is 45 nodes deep"));
}

// ---------------------------------------------------------------------------
// Gathering into caches

namespace
{
// A triangle V0 (0,0,0), V1 (4,0,0), V2 (0,0,4) with every edge and corner a feature,
// a quad far away, and a render-only triangle and a class-32 triangle over the first.
bool LoadGatherScene()
{
    std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(0, 0, 0),     Kelto_Vector_3(4, 0, 0),
                                              Kelto_Vector_3(0, 0, 4),     Kelto_Vector_3(50, 0, 50),
                                              Kelto_Vector_3(54, 0, 50),   Kelto_Vector_3(54, 0, 54),
                                              Kelto_Vector_3(50, 0, 54),   Kelto_Vector_3(0, 0.1f, 0),
                                              Kelto_Vector_3(4, 0.1f, 0),  Kelto_Vector_3(0, 0.1f, 4)};
    // The IDs expected below follow from this order: the featured triangle is face 0, the quad
    // faces 2 and 3, the render-only triangle face 4 and the class-32 triangle face 6. The feature
    // byte 0x77 marks three edges and three corners, and 0xFF four of each.
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {
        Kelto_TestTriangle(0, 1, 2, 0, 7, 0x77),
        Kelto_TestQuad(3, 4, 5, 6, 0, 7, 0xFF),
        Kelto_TestTriangle(7, 8, 9, KeltoPolygonFlag_NoCollisions, 8),
        Kelto_TestTriangle(9, 8, 7, 32, 9),
    };
    return Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices, false));
}

using KeltoPhysicsEnvironmentCache = KeltoPhysicsTest;
} // namespace

TEST_F(KeltoPhysicsEnvironmentCache, GathersFacesEdgesInTheBoxAndEveryCorner)
{
    ASSERT_TRUE(LoadGatherScene());
    Kelto_Physics_EnvironmentCache xCache;
    // Over the first edge only, away from every corner.
    xCache.Update(Kelto_Bounding_Box(1, 2, -0.5f, 0.5f, -0.5f, 0.5f), 0.0f);
    // Face 4 also lies in the box but is left out, since a new cache ignores polygons with the
    // no-collision flag. The class-32 triangle gives a face but no edge or corner.
    EXPECT_EQ(Faces(xCache), (std::vector<u32>{6, 0}));
    EXPECT_EQ(Edges(xCache), (std::set<std::pair<u32, u32>>{{0, 1}}));
    // Corners are not tested against the box: V1 at (4, 0, 0) is well outside it and comes in with
    // its face.
    EXPECT_EQ(Corners(xCache), (std::set<u32>{0, 1, 2}));

    // Inside the triangle: no edge, still every corner.
    xCache.Clear();
    // The top at 0.05 keeps the box below the two triangles at y = 0.1, so only face 0 is left.
    xCache.Update(Kelto_Bounding_Box(0.5f, 1, -0.5f, 0.05f, 0.5f, 1), 0.0f);
    EXPECT_EQ(Faces(xCache), (std::vector<u32>{0}));
    EXPECT_TRUE(Edges(xCache).empty());
    EXPECT_EQ(Corners(xCache), (std::set<u32>{0, 1, 2}));

    // Both faces of the quad; ignore masks, required material and faces only.
    xCache.Update(Kelto_Bounding_Box(49, 55, -1, 1, 49, 55), 0.0f);
    EXPECT_EQ(Faces(xCache), (std::vector<u32>{3, 2}));
    // The quad gives its four outer edges. The diagonal shared by its two faces is not one of
    // them.
    EXPECT_EQ(Edges(xCache).size(), 4u);
    // The new mask replaces the default one, so the render-only face 4 now comes in and the
    // class-32 face 6 drops out.
    xCache.SetIgnoreFlags(32);
    xCache.SetFacesOnly(true);
    xCache.Clear();
    xCache.Update(Kelto_Bounding_Box(0.5f, 1, -0.5f, 0.5f, 0.5f, 1), 0.0f);
    EXPECT_EQ(Faces(xCache), (std::vector<u32>{4, 0}));
    EXPECT_TRUE(Corners(xCache).empty());
    xCache.SetRequiredMaterial(8);
    // The next update uses the same box, so without Clear the cache would keep the faces it has
    // and the new material would have no effect. Clear empties the lists but leaves the settings
    // alone.
    xCache.Clear();
    xCache.Update(Kelto_Bounding_Box(0.5f, 1, -0.5f, 0.5f, 0.5f, 1), 0.0f);
    EXPECT_EQ(Faces(xCache), (std::vector<u32>{4}));

    // Unlike Clear, Reset also puts the ignore mask, the faces-only switch and the required
    // material back to their defaults.
    xCache.Reset();
    EXPECT_EQ(xCache.GetIgnoreFlags(), KeltoPolygonFlag_NoCollisions);
    EXPECT_FALSE(xCache.IsFacesOnly());
    EXPECT_EQ(xCache.GetRequiredMaterial(), 0u);
}

TEST_F(KeltoPhysicsEnvironmentCache, RefreshesOnlyWhenTheBoxLeavesTheCachedBox)
{
    ASSERT_TRUE(LoadGatherScene());
    Kelto_Physics_EnvironmentCache xCache;
    const Kelto_Bounding_Box xBox(0.5f, 1, -0.5f, 0.5f, 0.5f, 1);
    xCache.Update(xBox, 0.1f);
    // The margin widens the cached box on each side: 0.5 - 0.1 = 0.4 here, and 1.1 for the largest
    // x.
    EXPECT_FLOAT_EQ(xCache.GetBoundingBox().MinX, 0.4f);
    ASSERT_EQ(Faces(xCache), (std::vector<u32>{6, 0}));

    // With the environment gone, an update inside the cached box keeps what was gathered.
    Kelto_Physics_Environment::Reset();
    xCache.Update(xBox, 0.1f);
    EXPECT_EQ(Faces(xCache).size(), 2u);
    // The largest x of 1.2 is beyond the cached 1.1, so the cache gathers anew and finds an empty
    // environment.
    xCache.Update(Kelto_Bounding_Box(0.5f, 1.2f, -0.5f, 0.5f, 0.5f, 1), 0.0f);
    EXPECT_TRUE(Faces(xCache).empty());

    // After Clear any box gathers.
    ASSERT_TRUE(LoadGatherScene());
    xCache.Clear();
    // Clear leaves a box whose minimum is above its maximum. No box fits inside it, so the next
    // update has to gather.
    EXPECT_GT(xCache.GetBoundingBox().MinX, xCache.GetBoundingBox().MaxX);
    xCache.Update(Kelto_Bounding_Box(0.5f, 1, -0.5f, 0.05f, 0.5f, 1), 0.0f);
    EXPECT_EQ(Faces(xCache).size(), 1u);
}

TEST_F(KeltoPhysicsEnvironmentCache, OversizedAndInvalidBoxesAreReportedAndIgnored)
{
    ASSERT_TRUE(LoadGatherScene());
    Kelto_Physics_EnvironmentCache xCache;
    // From -100 to 157 is 257 m, the longest side this test sees accepted; one centimetre more is
    // refused below.
    const Kelto_Bounding_Box xExact(-100, 157, -1, 1, -1, 1);
    xCache.Update(xExact, 0.0f);
    EXPECT_FLOAT_EQ(xCache.GetBoundingBox().MaxX, 157.0f);
    EXPECT_EQ(Faces(xCache).size(), 2u);

    Kelto_TestAssertCapture xCapture;
    xCache.Update(Kelto_Bounding_Box(-100.01f, 157, -1, 1, -1, 1), 0.0f);
    EXPECT_TRUE(xCapture.Has("Kelto_Physics_EnvironmentCache::Update: Very large AABB being used (max length 257.01 metres)."));
    EXPECT_FLOAT_EQ(xCache.GetBoundingBox().MinX, -100.0f);
    // The refused update changes nothing: both the old box and the faces gathered for it stay.
    EXPECT_EQ(Faces(xCache).size(), 2u);

    xCapture.Clear();
    // Ordinary comparisons with NaN are false, so a plain test for a length above the limit would
    // let this box through. It must be refused like one that is too large.
    xCache.Update(Kelto_Bounding_Box(0, std::nanf(""), 0, 1, 0, 1), 0.0f);
    EXPECT_TRUE(xCapture.Has("Very large AABB being used"));
    EXPECT_FLOAT_EQ(xCache.GetBoundingBox().MaxX, 157.0f);
}

namespace
{
// The frame of one animation sets the bit that gives polygon flag 0x04.
class EnvironmentAnimationDouble : public Kelto_TextureAnimation_Frames
{
public:
    bool GetFrameTextures(u32, const Kelto_TextureAnimation_OwnerState*, s32[2]) override { return false; }
    bool GetFrameFlagMasks(u32 uHash, const Kelto_TextureAnimation_OwnerState*, u32& ruSet, u32& ruClear) override
    {
        // The masks are filled in for any hash, but the return value is true for one hash only, so
        // other materials have no animated flags.
        ruSet = 0x200000;
        ruClear = 0;
        return uHash == 0x51A79DE8u;
    }
    const Kelto_TextureAnimation_SurfaceOverride* GetSurfaceOverride(const Kelto_TextureAnimation_OwnerState*) override
    {
        return nullptr;
    }
};
} // namespace

TEST_F(KeltoPhysicsEnvironment, FacesOfAnAnimatedMaterialCarryItsPolygonFlags)
{
    EnvironmentAnimationDouble xAnimation;
    Kelto_TextureAnimation_Frames::Install(&xAnimation);
    Kelto_MaterialResponse_System::Initialise();
    Kelto_MaterialResponse* pxExisting = nullptr;
    // Ties the animation to material 200, the middle square of the stack. Materials 100 and 300
    // keep the flags stored with their polygons.
    Kelto_MaterialResponse_System::CreateMaterialResponse(200, &pxExisting)->m_uTextureAnimationHash = 0x51A79DE8u;
    Kelto_MaterialResponse_System::NotifyResponseChanged(nullptr);
    Kelto_MaterialResponse_System::Update();
    ASSERT_TRUE(LoadStack(0x10));
    u32 uAnimatedFace = 0;
    // The squares are recognised by their material hash, so the test does not depend on the order
    // in which the polygons were stored. Both faces of a quad must give the same flags.
    for (u32 uPoly = 0; uPoly < 3; ++uPoly)
    {
        const u32 uMaterial = Kelto_Physics_Environment::GetPolygon(uPoly)->m_uMaterialHash;
        const u16 uExpected = uMaterial == 200 ? 0x04 : (uMaterial == 100 ? 0x10 : 0);
        EXPECT_EQ(Kelto_Physics_Environment::GetFaceFlags(uPoly * 2), uExpected) << uMaterial;
        EXPECT_EQ(Kelto_Physics_Environment::GetFaceFlags(uPoly * 2 + 1), uExpected) << uMaterial;
        if (uMaterial == 200)
            uAnimatedFace = uPoly * 2;
    }
    Kelto_MaterialResponse_System::Shutdown();
    // The installed pointer refers to a local object, so it has to be taken out before the test
    // returns.
    Kelto_TextureAnimation_Frames::Install(nullptr);
    // The scene was not loaded again, yet the flag is gone: GetFaceFlags adds the animated flags
    // when it is asked, and the load does not write them into the polygon.
    EXPECT_EQ(Kelto_Physics_Environment::GetFaceFlags(uAnimatedFace), 0);
}
