/*
 * Sweeps a small box through hand-built scenes and checks where it ends, which normal, body handle
 * and surface flags come back, and what gets reported. Load supplies environment polygons and
 * StaticBox supplies bodies; either must be done before the query, which runs when a result object
 * is constructed from it. A single-pass query ends at its first hit, while the others spend the
 * remaining distance sliding. Many expected numbers share one pattern: the box's half extent of
 * 0.25 plus a gap of 0.005 kept before the surface, so a wall at x = 1 stops a head-on move at
 * 0.745.
 */
#include <array>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_collisionmesh.h"
#include "support/kelto_test_physicsenvironment.h"

namespace
{
// Up is -y (gravity points along +y). Vertices 0-3: the floor at y = 0;
// 4-7: a wall at x = 1 facing -x; 8-11: a 60-degree slope through the
// origin; 12-15: a wall at z = 2 facing -z.
std::vector<Kelto_Vector_3> SceneVerticesPhysicsMovementquery()
{
    // Each row is one surface, and the quads below pick their corners by index, so rows can't be
    // reordered without changing those too. The slope climbs towards -x: 3.4641 up over 2 across
    // is the tangent of 60 degrees.
    return {{-10.0f, 0.0f, -10.0f}, {-10.0f, 0.0f, 10.0f},  {10.0f, 0.0f, 10.0f},    {10.0f, 0.0f, -10.0f},
            {1.0f, -5.0f, -10.0f},  {1.0f, 5.0f, -10.0f},   {1.0f, 5.0f, 10.0f},     {1.0f, -5.0f, 10.0f},
            {0.0f, 0.0f, -10.0f},   {0.0f, 0.0f, 10.0f},    {-2.0f, -3.4641f, 10.0f}, {-2.0f, -3.4641f, -10.0f},
            {-10.0f, -5.0f, 2.0f},  {10.0f, -5.0f, 2.0f},   {10.0f, 5.0f, 2.0f},     {-10.0f, 5.0f, 2.0f}};
}

// The corner order decides the facing: the cross product of the first two edges points to the side
// the box comes from. For 0, 3, 2 that is (20, 0, 0) x (0, 0, 20) = (0, -400, 0), which is up.
const Kelto_TestEnvironmentPolygon s_xQueryFloor = Kelto_TestQuad(0, 3, 2, 1);
const Kelto_TestEnvironmentPolygon s_xWall = Kelto_TestQuad(4, 7, 6, 5, 0x0020);
const Kelto_TestEnvironmentPolygon s_xSlope = Kelto_TestQuad(8, 9, 10, 11);
// Same corners as s_xSlope, so a difference between the two in a test comes from the 0x10 flag
// alone.
const Kelto_TestEnvironmentPolygon s_xSlideDownSlope = Kelto_TestQuad(8, 9, 10, 11, 0x0010);
const Kelto_TestEnvironmentPolygon s_xFarWall = Kelto_TestQuad(12, 15, 14, 13);

const Kelto_AVector3 s_xQueryZero(0.0f, 0.0f, 0.0f);

class KeltoPhysicsMovementQuery : public KeltoPhysicsSceneTest
{
protected:
    void Load(std::vector<Kelto_TestEnvironmentPolygon> axPolys)
    {
        // ASSERT_TRUE leaves the function it stands in with a bare return, so this helper has to
        // return void.
        ASSERT_TRUE(LoadScene(axPolys, SceneVerticesPhysicsMovementquery()));
    }
    // A box of half extent 0.25 that tests the environment and the static bodies.
    static Kelto_Physics_MovementQuery Query(const Kelto_AVector3& xStart, const Kelto_AVector3& xDisplacement,
                                             bool bSinglePass = false, s32 iKind = 0)
    {
        // Both masks start with all bits set, and tests that need narrower ones change the query
        // through its setters before running it.
        return Kelto_Physics_MovementQuery(xStart, xDisplacement, Kelto_OBB(0.25f), iKind, KeltoPolygonFlag_NoCollisions,
                                           bSinglePass, true, false, false, true, false, 0xFFFFFFFFu, 0xFFFFFFFFu);
    }
    Kelto_Physics_RigidBodyInstance* StaticBox(const Kelto_AVector3& xCentre)
    {
        Kelto_Physics_RigidBodyInstance* pxBody =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
        // As with any body here, the definition is filled in before SetDefinition, and the body is
        // placed afterwards.
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&m_xPillar);
        pxBody->SetDefinition();
        pxBody->TeleportPosition(xCentre);
        return pxBody;
    }
    // Thin in x and 4 m long in y and z, so a box moving along x from near the origin meets a flat
    // face 0.5 before the pillar's centre.
    Kelto_CollisionObject_Box m_xPillar{-0.5f, 0.5f, -2.0f, 2.0f, -2.0f, 2.0f};
};
} // namespace

TEST_F(KeltoPhysicsMovementQuery, ShortOrStartingInsideMovesNothing)
{
    Load({s_xQueryFloor});
    struct Case
    {
        const char* szName;
        Kelto_AVector3 xStart;
        Kelto_AVector3 xDisplacement;
        Kelto_AVector3 xNormal;
    };
    // The first move is 0.0005 * 1.414 = 0.0007 long, below the limit, and reports no normal. In
    // the second the box spans y from -0.35 to 0.15 and so already crosses the floor; the floor's
    // normal is reported although nothing moves.
    const Case axCases[] = {
        {"under 0.001", Kelto_AVector3(0.0f, -2.0f, 0.0f), Kelto_AVector3(0.0005f, 0.0f, 0.0005f), s_xQueryZero},
        {"box through the floor at the start", Kelto_AVector3(0.0f, -0.1f, 0.0f), Kelto_AVector3(3.0f, 0.0f, 0.0f),
         Kelto_AVector3(0.0f, -1.0f, 0.0f)},
    };
    for (const Case& c : axCases)
    {
        const Kelto_Physics_MovementQueryResult xResult(Query(c.xStart, c.xDisplacement));
        // Compared exactly: the start must come back untouched, without the 0.005 gap being taken
        // off.
        EXPECT_EQ(xResult.m_xEndPosition, c.xStart) << c.szName;
        EXPECT_EQ(xResult.m_xMovement, s_xQueryZero) << c.szName;
        EXPECT_VEC_NEAR(xResult.m_xHitNormal, c.xNormal, 1e-5f);
        EXPECT_EQ(xResult.m_iHitHandle, -1) << c.szName;
    }
}

TEST_F(KeltoPhysicsMovementQuery, BlankIgnoreFlagsAreReportedAndRenderOnlyPolygonsStillSkipped)
{
    Load({Kelto_TestQuad(4, 7, 6, 5, KeltoPolygonFlag_NoCollisions)});
    struct Case
    {
        const char* szName;
        bool bAllowRenderMesh;
        float fEndX;
    };
    // Both cases have a wall whose only flag is the one normally ignored. Ignored, the box covers
    // its full 3 m; allowed, it stops at 1 - 0.25 - 0.005 = 0.745.
    const Case axCases[] = {{"render-only wall ignored", false, 3.0f}, {"render mesh allowed", true, 0.745f}};
    for (const Case& c : axCases)
    {
        Kelto_Physics_MovementQuery xQuery = Query(s_xQueryZero, Kelto_AVector3(3.0f, 0.0f, 0.0f), true);
        xQuery.SetFlagsToIgnore(0);
        xQuery.SetAllowCollisionsWithRenderMesh(c.bAllowRenderMesh ? 3u : 2u); // the lowest bit counts
        Kelto_TestAssertCapture xCapture;
        const Kelto_Physics_MovementQueryResult xResult(xQuery);
        EXPECT_TRUE(xCapture.Has("Code bug: flags to ignore is blank")) << c.szName;
        // The blank flags are reported in both cases, but the render mesh complaint belongs only
        // to the case that did not allow it.
        EXPECT_EQ(xCapture.Has("Code bug: testing against render mesh."), !c.bAllowRenderMesh) << c.szName;
        EXPECT_NEAR(xResult.m_xEndPosition.x, c.fEndX, 1e-4f) << c.szName;
    }
}

TEST_F(KeltoPhysicsMovementQuery, WallHitHalfwayStopsShortThenSlidesAlongIt)
{
    Load({s_xWall});
    const Kelto_AVector3 xDisplacement(1.5f, 0.0f, 1.5f);
    const float fLength = xDisplacement.Magnitude();
    // The box's face meets the wall at x = 0.75: half the move, less 0.005 along it.
    const float fFirst = (0.5f * fLength - 0.005f) * 0.70710677f;
    {
        // The gap is taken along the move and not along the wall's normal. The move is 2.1213
        // long, so the box travels 1.0607 - 0.005 = 1.0557, which is 0.7465 on each of x and z.
        const Kelto_Physics_MovementQueryResult xResult(Query(s_xQueryZero, xDisplacement, true));
        EXPECT_VEC_NEAR(xResult.m_xEndPosition, Kelto_AVector3(fFirst, 0.0f, fFirst), 1e-4f);
        EXPECT_VEC_NEAR(xResult.m_xHitNormal, Kelto_AVector3(-1.0f, 0.0f, 0.0f), 1e-5f);
        EXPECT_EQ(xResult.m_uSurfaceFlags, 0x0020u);
    }
    const Kelto_Physics_MovementQueryResult xResult(Query(s_xQueryZero, xDisplacement));
    // The rest of the distance is spent along the wall: the slid direction is
    // d + n (-d · n) 1.01, normalised, which leaves the wall by a hair.
    const float fRest = fLength - (0.5f * fLength - 0.005f);
    // The extra 1% turns the direction slightly away from the wall: x becomes 0.7071 - 0.7142 =
    // -0.0071. With a factor of exactly 1 the slide would run parallel to it. The 1.0657 left over
    // takes the box to about (0.736, 0, 1.812).
    Kelto_AVector3 xSlide(0.70710677f - 0.70710677f * 1.01f, 0.0f, 0.70710677f);
    xSlide.NormaliseReturningMagnitude();
    EXPECT_VEC_NEAR(xResult.m_xEndPosition, Kelto_AVector3(fFirst, 0.0f, fFirst) + xSlide * fRest, 1e-4f);
    // Environment polygons have no body handle, so a hit on the wall leaves this at -1.
    EXPECT_EQ(xResult.m_iHitHandle, -1);
    // Nothing limited the slide, the last pass: no surface, whatever the wall's flags were.
    EXPECT_EQ(xResult.m_uSurfaceFlags, 0u);
}

TEST_F(KeltoPhysicsMovementQuery, VerticalMovesLandWithoutSlidingOnGroundAndSlideDownSurfaces)
{
    struct Case
    {
        const char* szName;
        Kelto_TestEnvironmentPolygon xSurface;
        Kelto_AVector3 xStart;
        bool bSlides;
        float fEndY; // 0: not checked
    };
    // Every case drops 4 m straight down. The floor stops the box at -0.25 - 0.005 = -0.255. The
    // slope lies at y = -2.6 below the start, and the box slides on it unless the polygon carries
    // 0x10.
    const Case axCases[] = {
        {"floor", s_xQueryFloor, Kelto_AVector3(0.0f, -2.0f, 0.0f), false, -0.255f},
        {"steep slope", s_xSlope, Kelto_AVector3(-1.5f, -5.0f, 0.0f), true, 0.0f},
        {"steep slope flagged 0x10", s_xSlideDownSlope, Kelto_AVector3(-1.5f, -5.0f, 0.0f), false, 0.0f},
    };
    for (const Case& c : axCases)
    {
        Load({c.xSurface});
        const Kelto_Physics_MovementQueryResult xResult(Query(c.xStart, Kelto_AVector3(0.0f, 4.0f, 0.0f)));
        EXPECT_NE(xResult.m_xHitNormal, s_xQueryZero) << c.szName;
        // The move has no x part, so an end x that differs at all from the start can only come
        // from sliding.
        EXPECT_EQ(xResult.m_xEndPosition.x != c.xStart.x, c.bSlides) << c.szName;
        if (!c.bSlides)
        {
            EXPECT_LT(xResult.m_xMovement.Magnitude(), 4.0f) << c.szName;
        }
        if (c.fEndY != 0.0f)
        {
            EXPECT_NEAR(xResult.m_xEndPosition.y, c.fEndY, 1e-4f) << c.szName;
        }
    }
}

TEST_F(KeltoPhysicsMovementQuery, BodiesAreSkippedByIgnoreHandlesAndMasks)
{
    Kelto_Physics_RigidBodyInstance* pxPillar = StaticBox(Kelto_AVector3(2.0f, 0.0f, 0.0f));
    Kelto_Physics_RigidBodyInstance* pxOther = StaticBox(Kelto_AVector3(-20.0f, 0.0f, 0.0f));
    pxPillar->m_uCollisionCategory = 0x2;
    pxPillar->m_uCollideWithMask = 0x4;
    struct Case
    {
        const char* szName;
        s32 iIgnore;
        s32 iSecondIgnore;
        u32 uCategory;
        u32 uCollideWith;
        bool bHit;
    };
    const s32 h = pxPillar->GetHandle();
    // A hit needs both tests to pass: the query's category must be in the pillar's mask (0x4 &
    // 0x4) and the pillar's category in the query's mask (0x2 & 0x2). The last two cases break one
    // each: 0x2 & 0x1 and 0x8 & 0x4 are both 0. The first case also ignores another body, which
    // must not hide the pillar.
    const Case axCases[] = {
        {"masks match both ways", pxOther->GetHandle(), -1, 0x4, 0x2, true},
        {"ignore handle", h, -1, 0x4, 0x2, false},
        {"second ignore handle", -1, h, 0x4, 0x2, false},
        {"its category not wanted", -1, -1, 0x4, 0x1, false},
        {"it does not collide with ours", -1, -1, 0x8, 0x2, false},
    };
    for (const Case& c : axCases)
    {
        // Single pass, so a hit leaves the box at the pillar's face instead of sliding on.
        Kelto_Physics_MovementQuery xQuery = Query(s_xQueryZero, Kelto_AVector3(3.0f, 0.0f, 0.0f), true);
        xQuery.SetIgnoreHandle(c.iIgnore);
        xQuery.SetSecondIgnoreHandle(c.iSecondIgnore);
        xQuery.SetCollisionCategory(c.uCategory);
        xQuery.SetCollideWithMask(c.uCollideWith);
        const Kelto_Physics_MovementQueryResult xResult(xQuery);
        EXPECT_EQ(xResult.m_iHitHandle, c.bHit ? h : -1) << c.szName;
        // The pillar's face is at x = 1.5: the box stops at 1.245.
        EXPECT_NEAR(xResult.m_xEndPosition.x, c.bHit ? 1.245f : 3.0f, 1e-4f) << c.szName;
        if (c.bHit)
            EXPECT_VEC_NEAR(xResult.m_xHitNormal, Kelto_AVector3(-1.0f, 0.0f, 0.0f), 1e-5f);
    }
}

TEST_F(KeltoPhysicsMovementQuery, TrianglesOfOneBodyHitTogetherReportTheOneFacingTheMoveMore)
{
    // An inside corner of one static mesh body: a wall at x = 1 facing -x and
    // a floor at y = 0 facing up (-y), sharing the edge along z. The box moves
    // (1.5, 0.75, 0) from 0.75 before the wall and 0.375 above the floor: both
    // are met at exactly half the move. The wall opposes the move more.
    const Kelto_TestMeshData xBase = [] {
        Kelto_TestMeshData x;
        x.axVertices = {{1.0f, 0.0f, -4.0f}, {1.0f, 0.0f, 4.0f}, {1.0f, -4.0f, 0.0f}, {-3.0f, 0.0f, 0.0f}};
        return x;
    }();
    const std::array<u16, 4> xWall = {0, 1, 2, 0xFFFF};
    const std::array<u16, 4> xFloor = {0, 3, 1, 0xFFFF};
    const Kelto_AVector3 xWallNormal(-1.0f, 0.0f, 0.0f);
    const Kelto_AVector3 xFloorNormal(0.0f, -1.0f, 0.0f);
    // Encloses the whole mesh and also the query's start, so the expected face normals have to
    // come from the triangles and not from this box.
    Kelto_CollisionObject_Box xBounds(-4.0f, 4.0f, -4.0f, 4.0f, -4.0f, 4.0f);
    // These numbers, like the 0.25 half extent, are exact in binary floating point, so the two hit
    // fractions can tie to the last bit. The move's direction is (0.894, 0.447, 0), which gives
    // -0.894 against the wall's normal and -0.447 against the floor's.
    const Kelto_AVector3 xStart(0.0f, -0.625f, 0.0f);
    const Kelto_AVector3 xDisplacement(1.5f, 0.75f, 0.0f);

    struct Case
    {
        const char* szName;
        std::vector<std::array<u16, 4>> aaPolygons;
        Kelto_AVector3 xNormal;
    };
    // The two faces are tried alone to get their own end positions, then together in both orders,
    // so that a result depending on polygon order would show. The checks after the loop index the
    // ends in this order.
    const Case axCases[] = {
        {"wall alone", {xWall}, xWallNormal},
        {"floor alone", {xFloor}, xFloorNormal},
        {"wall first", {xWall, xFloor}, xWallNormal},
        {"floor first", {xFloor, xWall}, xWallNormal},
    };
    std::vector<Kelto_AVector3> axEnds;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestMeshData xData = xBase;
        xData.aaPolygons = c.aaPolygons;
        Kelto_CollisionMesh xMesh;
        Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 13));
        Kelto_Physics_RigidBodyInstance* pxBody =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xBounds);
        // The mesh and the polygonal proxy kind are both set before SetDefinition, so the body is
        // set up as a mesh from the start.
        pxBody->m_pxDefinition->m_pxCollisionMesh = &xMesh;
        pxBody->SetCollisionProxyKind(COLLISION_PROXY_POLYGONAL);
        pxBody->SetDefinition();
        pxBody->TeleportPosition(s_xQueryZero);

        const Kelto_Physics_MovementQueryResult xResult(Query(xStart, xDisplacement, true));
        EXPECT_EQ(xResult.m_iHitHandle, pxBody->GetHandle());
        EXPECT_VEC_NEAR(xResult.m_xHitNormal, c.xNormal, 1e-6f);
        axEnds.push_back(xResult.m_xEndPosition);

        // The mesh is a local of this loop turn, so the definition lets go of it before the body
        // is destroyed. Destroying the body also keeps it out of the next case's sweep.
        pxBody->m_pxDefinition->m_pxCollisionMesh = nullptr;
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    }
    // Alone, each face stops the box at the same place: the fractions are
    // bit-identical, so only the rule can have chosen between them.
    EXPECT_EQ(axEnds[0], axEnds[1]);
    EXPECT_EQ(axEnds[2], axEnds[0]);
    EXPECT_EQ(axEnds[3], axEnds[0]);
    // Contact would be at x = 1 - 0.25 = 0.75, so the box has stopped short of the wall.
    EXPECT_LT(axEnds[0].x, 0.75f);
}

TEST_F(KeltoPhysicsMovementQuery, HitHandleOfAnEarlierPassOutlivesALaterEnvironmentHit)
{
    // The pillar covers x from 1 to 2 and z from -2 to 2. The box meets it near x = 0.75, slides
    // along z, and has enough distance left to reach the far wall, where contact is at z = 2 -
    // 0.25 = 1.75.
    Load({s_xFarWall});
    Kelto_Physics_RigidBodyInstance* pxPillar = StaticBox(Kelto_AVector3(1.5f, 0.0f, 0.0f));
    for (s32 iKind : {0, 1})
    {
        const Kelto_Physics_MovementQueryResult xResult(
            Query(s_xQueryZero, Kelto_AVector3(2.0f, 0.0f, 2.0f), false, iKind));
        // The result mixes passes: the handle is still the pillar's from the first hit, while the
        // normal is that of the wall hit later.
        EXPECT_EQ(xResult.m_iHitHandle, pxPillar->GetHandle()) << iKind;
        EXPECT_VEC_NEAR(xResult.m_xHitNormal, Kelto_AVector3(0.0f, 0.0f, -1.0f), 1e-4f);
        EXPECT_LT(xResult.m_xEndPosition.z, 1.75f) << iKind;
        EXPECT_LT(xResult.m_xEndPosition.x, 0.75f) << iKind;
    }
}

TEST_F(KeltoPhysicsMovementQuery, VehicleFormSweepsOnceThroughTheBodysCache)
{
    Load({s_xQueryFloor});
    Kelto_Physics_EnvironmentCache xCache;
    // The cache has to be filled before the query, over a region that holds the whole sweep; here
    // the box goes from y = -1 towards y = 1, well within 3 m.
    xCache.Update(Kelto_Bounding_Box(-3.0f, 3.0f, -3.0f, 3.0f, -3.0f, 3.0f), 0.0f);
    // Down onto the floor from 1 m up: the box stops 0.005 short of it.
    Kelto_Physics_VehicleMovementQuery xQuery(Kelto_AVector3(0.0f, -1.0f, 0.0f), Kelto_AVector3(0.0f, 2.0f, 0.0f),
                                              Kelto_OBB(0.25f), 0, &xCache, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The vehicle constructor takes no arguments for these choices, so they are checked as what it
    // sets by itself.
    EXPECT_TRUE(xQuery.IsSinglePass() && xQuery.GetTestEnvironment() && xQuery.GetTestObjectGrid1());
    EXPECT_EQ(xQuery.GetFlagsToIgnore(), KeltoPolygonFlag_NoCollisions);
    const Kelto_Physics_VehicleMovementQueryResult xResult(xQuery);
    // 1 m down to the floor, less 0.25 and 0.005, is 0.745; from y = -1 that ends at -0.255.
    EXPECT_NEAR(xResult.m_fDistanceMoved, 0.745f, 1e-4f);
    EXPECT_NEAR(xResult.m_xEndPosition.y, -0.255f, 1e-4f);
    EXPECT_VEC_NEAR(xResult.m_xHitNormal, Kelto_AVector3(0.0f, -1.0f, 0.0f), 1e-5f);

    // Turned a quarter about y around its corner (0.25, 0, 0.25): that corner keeps its place.
    Kelto_AMatrix3x3 xOrientation;
    xOrientation.SetIdentity();
    const Kelto_AVector3 xPivot(0.25f, 0.0f, 0.25f);
    xQuery.RotateShapeAbout(xOrientation, Kelto_Euler_3(0.0f, 1.5707964f, 0.0f), xPivot);
    // The pivot is turned by the shape's new orientation and then shifted by its new centre. A
    // turn alone would send the corner elsewhere, so the centre has to move to bring it back.
    EXPECT_VEC_NEAR(xPivot * xQuery.GetShape().GetOrientation() + xQuery.GetShape().GetCentre(), xPivot, 1e-5f);
    // The caller's matrix is changed as well, not just the query's shape.
    EXPECT_NE(xOrientation.GetElement(0, 0), 1.0f);
}

TEST_F(KeltoPhysicsMovementQuery, DebugSwitchesSayThatNothingCanBeDrawn)
{
    Load({s_xQueryFloor});
    Kelto_Physics_EnvironmentCache xCache;
    const Kelto_AVector3 xStart(0.0f, -2.0f, 0.0f);
    const Kelto_AVector3 xDown(0.0f, 4.0f, 0.0f);
    Kelto_TestAssertCapture xCapture;
    // The switches are static and so outlast a query: they must be on while both results are
    // constructed, and are turned off again before the checks.
    Kelto_Physics_System::SetRenderMovementQueries(true);
    Kelto_Physics_System::SetRenderVehicleQueries(true);
    const Kelto_Physics_MovementQueryResult xResult(Query(xStart, xDown));
    const Kelto_Physics_VehicleMovementQueryResult xVehicle(Kelto_Physics_VehicleMovementQuery(
        xStart, xDown, Kelto_OBB(0.25f), 0, &xCache, 0xFFFFFFFFu, 0xFFFFFFFFu));
    Kelto_Physics_System::SetRenderMovementQueries(false);
    Kelto_Physics_System::SetRenderVehicleQueries(false);
    EXPECT_TRUE(xCapture.Has("Physics.RenderMovementQueries: Primitive rendering is not enabled.\n"));
    EXPECT_TRUE(xCapture.Has("Physics.RenderVehicleQueries: Primitive rendering is not enabled.\n"));
    // Drawing changes nothing.
    EXPECT_NEAR(xResult.m_xEndPosition.y, -0.255f, 1e-4f);
}

TEST_F(KeltoPhysicsMovementQuery, PassBoxLongerThanTheGridsAllowFindsNoBodies)
{
    // The pillar's face at x = 99.5 lies squarely in the 300 m path, so the missing hit comes from
    // the length of the pass box and not from a clear way.
    Kelto_Physics_RigidBodyInstance* pxPillar = StaticBox(Kelto_AVector3(100.0f, 0.0f, 0.0f));
    Kelto_TestAssertCapture xCapture;
    const Kelto_Physics_MovementQueryResult xResult(Query(s_xQueryZero, Kelto_AVector3(300.0f, 0.0f, 0.0f), true));
    EXPECT_TRUE(xCapture.Has("Very large AABB being used"));
    EXPECT_EQ(xResult.m_iHitHandle, -1);
    EXPECT_NE(pxPillar, nullptr);
}
