/*
 * Moves a shape along a displacement until something stops it, and reports how far it got and what
 * it hit. The work is done in the constructors of the two result classes, and each pass keeps its
 * state in a Pass. The environment sweep comes first and shortens the allowed distance, then the
 * bodies are tested over that shortened distance, so the nearest obstacle wins. The general query
 * repeats this, turning the leftover distance along the surface it hit. The vehicle query makes
 * one pass and relies on the environment cache its caller supplies.
 */
#include "kelto/independent/physics/kelto_physics_movementquery.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/physics/kelto_physics.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_ccd.h"
#include "kelto/independent/physics/kelto_physics_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_spherechain.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
// Compared with a squared length, so it stands for a displacement of 0.001.
const float s_fShortDisplacementSquared = 1e-6f;
// Gap left before an obstacle, so that the next sweep does not start in contact with it.
const float s_fBackOff = 0.005f;
// Bounds the sliding in a corner, where each pass may be turned back by another surface.
const u32 s_uMaxPasses = 10;
// About the cosine of 45 degrees, compared with the height component of a unit normal.
const float s_fSteep = 0.7071f;
const u16 s_usSlideDownFlag = 0x10;

Kelto_AVector3 FaceNormal(const Kelto_Physics_Triangle& xTriangle)
{
    Kelto_AVector3 n = xTriangle.GetNormal();
    // Made unit length because the slide step takes dot products with the hit normal and steepness
    // is read straight from its y.
    n.NormaliseReturningMagnitude();
    return n;
}

Kelto_Physics_Triangle FaceTriangle(u32 uFaceID)
{
    return Kelto_Physics_Triangle(Kelto_Physics_Environment::GetFaceVertex(uFaceID, 0),
                                  Kelto_Physics_Environment::GetFaceVertex(uFaceID, 1),
                                  Kelto_Physics_Environment::GetFaceVertex(uFaceID, 2));
}

// What one pass of a query is and what limited it.
struct Pass
{
    const Kelto_Physics_MovementQuery* pxQuery;
    Kelto_OBB xBox;      // the shape placed at the pass's start
    Kelto_AVector3 d;    // unit direction
    Kelto_AVector3 D;    // the pass's whole displacement
    // Starts as the full length of the pass and is only ever shortened.
    float l;             // allowed distance
    bool bOneSided;
    s32 iFace;           // the environment face that limits the pass, -1 none
    // Set when a triangle of a body is met at the very start; it ends the search and the query.
    bool bBlocked;
    // Points into the result, so a hit from an earlier pass remains there when a later pass meets
    // nothing.
    Kelto_AVector3* pxNormal;
    s32* piHitHandle;    // null: the vehicle form, which keeps no handle
    u32 uSurfaceFlags;
};

// The sphere kinds are swept as a chain of spheres built from the box; any other kind is swept as
// the box itself.
bool IsSphereKind(s32 iKind) { return iKind == 1 || iKind == 2; }

// Kind 0 sweeps the box over every face of the cache; false when the box overlaps one at the start.
bool SweepBoxAgainstCache(Pass& xPass, const Kelto_Physics_EnvironmentCache& xCache, float r)
{
    // A fraction of the whole displacement, where 1 means that nothing was met.
    float fBest = 1.0f;
    for (const Kelto_Physics_EnvironmentCache_Face* pxEntry = xCache.GetFirst(); pxEntry; pxEntry = pxEntry->m_pxNext)
    {
        const Kelto_Physics_Triangle xTriangle = FaceTriangle(pxEntry->m_uFaceID);
        Kelto_AVector3 n;
        bool bEdge = false;
        // The entry remembers the axis that separated this face last, for the next sweep to start at.
        u32& uAxis = const_cast<Kelto_Physics_EnvironmentCache_Face*>(pxEntry)->m_uReserved;
        const float fValue =
            Kelto_Physics_CCD_SweptBoxTriangle(xPass.xBox, xTriangle, xPass.D, uAxis, xPass.bOneSided, n, bEdge);
        // A value this far below zero reports an overlap at the start. The face's own normal is
        // given then, and the caller must stop without moving.
        if (fValue < -0.1f)
        {
            *xPass.pxNormal = FaceNormal(xTriangle);
            xPass.iFace = static_cast<s32>(pxEntry->m_uFaceID);
            xPass.uSurfaceFlags = Kelto_Physics_Environment::GetFaceFlags(pxEntry->m_uFaceID);
            return false;
        }
        // Strictly less, so among faces met at the same fraction the first in the cache is kept.
        if (fValue < fBest)
        {
            fBest = fValue;
            xPass.iFace = static_cast<s32>(pxEntry->m_uFaceID);
            *xPass.pxNormal = n;
        }
        if (fBest == 0.0f)
            break;
    }
    // With r = 2 and fBest = 0.5 the pass may go 0.995. A contact nearer than the gap would come
    // out negative and becomes 0.
    if (fBest < 1.0f)
        xPass.l = Kelto_Maths::Max(fBest * r - s_fBackOff, 0.0f);
    return true;
}

void SweepSpheresAgainstCache(Pass& xPass, Kelto_Physics_EnvironmentCache& xCache, float r)
{
    Kelto_Physics_SphereChain xSpheres;
    xSpheres.BuildFromBox(xPass.xBox, xPass.pxQuery->GetKind() == 2);
    Kelto_AVector3 xPoint;
    u32 uFace = 0;
    bool bEdge = false;
    // The result is a distance, not a fraction, so it goes into l without scaling. No hit shows as
    // a distance not below r.
    const float fDistance = xSpheres.SweepAgainstEnvironment(
        xPass.d, r, Kelto_Physics_EnvironmentCacheFeatures(xCache), xPoint, uFace, bEdge);
    if (fDistance < r)
    {
        xPass.l = fDistance;
        xPass.iFace = static_cast<s32>(uFace);
        *xPass.pxNormal = FaceNormal(FaceTriangle(uFace));
    }
}

// The fraction of the pass at which the shape meets a body's piece; 2 for none.
float SweepShapeAgainst(const Pass& xPass, const Kelto_Physics_CCDShape& xOther, Kelto_AVector3& xNormal)
{
    const Kelto_AVector3 xStart = xPass.xBox.GetCentre();
    // The motion ends at the distance still allowed, not at the full one, so the fraction returned
    // is a fraction of l.
    const Kelto_Physics_CCDShape xShape(&xPass.xBox, xPass.pxQuery->GetKind(), xStart, xStart + xPass.d * xPass.l);
    float fBackOut = 0.0f;
    float fDepth = 0.0f;
    // 2 lies above every limit the callers test against, so a miss needs no flag of its own.
    if (!Swept_MPR_Test(xShape, xOther, xNormal, fBackOut, fDepth))
        return 2.0f;
    // The test tells how much of the motion must be undone: a back-out of 0.25 means contact at
    // 0.75.
    return 1.0f - fBackOut;
}

void NoteObstacle(Pass& xPass, const Kelto_Physics_RigidBodyInstance& xBody, const Kelto_AVector3& xNormal,
                  u32 uSurfaceFlags)
{
    // A body now limits the pass. A face index left here would make the query replace these
    // surface flags with those of the face.
    xPass.iFace = -1;
    *xPass.pxNormal = xNormal;
    xPass.uSurfaceFlags = uSurfaceFlags;
    if (xPass.piHitHandle)
        *xPass.piHitHandle = xBody.GetHandle();
}

// Returns the closest fraction C over the bodies; sets the obstacle it came from.
float TestPolygonalBody(Pass& xPass, const Kelto_Physics_RigidBodyInstance& xBody, float C,
                        const Kelto_Physics_RigidBodyInstance*& pxObstacle)
{
    const Kelto_Physics_RigidBodyDefinition& xDefinition = *xBody.GetDefinition();
    if (!xDefinition.m_pxCollisionMesh)
    {
        KELTO_ASSERTF(false, "Polygonal Proxy\tobject has no collision\tmesh - associated Guid is %d",
                      static_cast<int>(xBody.GetOwnerGuid()));
        // A body without a mesh is passed over, and the best fraction so far stands.
        return C;
    }
    Kelto_Physics_CollisionMeshIterator xIterator(xDefinition.m_pxCollisionMesh);
    for (Kelto_AVector3 axLocal[3]; xIterator.GetTriangle(axLocal); xIterator.Next())
    {
        // The mesh is kept in the body's frame, so each triangle is placed in the world before the
        // sweep.
        const Kelto_Physics_Triangle xTriangle(xBody.ToWorld(axLocal[0]) + xBody.GetOrigin(),
                                               xBody.ToWorld(axLocal[1]) + xBody.GetOrigin(),
                                               xBody.ToWorld(axLocal[2]) + xBody.GetOrigin());
        Kelto_AVector3 n;
        float P;
        if (IsSphereKind(xPass.pxQuery->GetKind()))
        {
            P = SweepShapeAgainst(xPass, Kelto_Physics_CCDShape(&xTriangle), n);
            // In a one-sided query a triangle counts only if its normal opposes the motion. The
            // negated form also drops a normal that is not a number.
            if (P <= 1.0f && xPass.bOneSided && !(n.Dot(xPass.d) < -0.0001f))
                P = 2.0f;
        }
        else
        {
            // Body triangles have no cache entry to remember a separating axis, so each sweep
            // starts from axis 0.
            u32 uAxis = 0;
            bool bEdge = false;
            P = Kelto_Physics_CCD_SweptBoxTriangle(xPass.xBox, xTriangle, xPass.d * xPass.l, uAxis, xPass.bOneSided,
                                                   n, bEdge);
        }
        // Contact at the start stops the whole query here, unlike in TestBody, which lets it slide
        // on. The -1 tells TestBodies to allow no distance.
        if (P <= 0.0f)
        {
            pxObstacle = &xBody;
            xPass.bBlocked = true;
            NoteObstacle(xPass, xBody, FaceNormal(xTriangle), xIterator.GetFlags());
            return -1.0f;
        }
        // Of two triangles met at the same moment, the one facing the motion more squarely gives
        // the normal: a dot product of -0.9 beats -0.4. Without an obstacle so far the stored
        // normal is not from a body, so it must not be compared.
        const bool bTieWins = P == C && pxObstacle && n.Dot(xPass.D) < xPass.pxNormal->Dot(xPass.D);
        if (P < C || bTieWins)
        {
            C = P;
            pxObstacle = &xBody;
            NoteObstacle(xPass, xBody, n, xIterator.GetFlags());
        }
    }
    return C;
}

float TestBody(Pass& xPass, const Kelto_Physics_RigidBodyInstance& xBody, float C,
               const Kelto_Physics_RigidBodyInstance*& pxObstacle)
{
    Kelto_AVector3 n;
    bool bCounts = false;
    if (IsSphereKind(xPass.pxQuery->GetKind()))
    {
        // The body stands still while the query looks at it.
        const float P =
            SweepShapeAgainst(xPass, Kelto_Physics_CCDShape(&xBody, xBody.m_xPosition, xBody.m_xPosition), n);
        // In a one-sided query a normal that points along the motion means the shape is leaving
        // the body, so the contact is ignored.
        if (P <= 1.0f && !(xPass.bOneSided && n.Dot(xPass.d) > 0.0f))
        {
            // A back-out of the whole motion: touching at the start.
            if (P <= 0.0f)
            {
                // Zero, not negative: the pass moves nowhere, but the query may still turn along
                // the normal and go on.
                C = 0.0f;
                bCounts = true;
            }
            else if (P < C)
            {
                C = P;
                bCounts = true;
            }
        }
    }
    else
    {
        Kelto_AMatrix3x3 xAxes = xBody.m_xOrientation;
        // The body keeps its axes as rows and the box wants them as columns.
        xAxes.Transpose();
        const Kelto_OBB xBodyBox(xBody.GetHalfExtents(), xBody.m_xPosition, xAxes);
        // Goes in as the best fraction so far and comes back as the new one; C takes it over
        // without a further comparison.
        float fTime = C;
        if (Kelto_Physics_CCD_SweptBoxBox(xPass.xBox, xBodyBox, xPass.d * xPass.l, fTime, n, false) &&
            !(xPass.bOneSided && n.Dot(xPass.d) > 0.0f))
        {
            C = fTime;
            bCounts = true;
        }
    }
    if (bCounts)
    {
        n.NormaliseReturningMagnitude();
        pxObstacle = &xBody;
        // Bodies tested as a whole have no faces to take surface flags from, so they report 0.
        NoteObstacle(xPass, xBody, n, 0);
    }
    return C;
}

void TestBodies(Pass& xPass, const Kelto_Bounding_Box& xSearchBox)
{
    const Kelto_Physics_MovementQuery& xQuery = *xPass.pxQuery;
    Kelto_Physics_BroadphaseResults xBodies;
    xBodies.Query(xSearchBox, xQuery.GetTestObjectGrid1(), xQuery.GetTestObjectGrid2(), xQuery.GetTestActors(),
                  xQuery.GetTestDynamicBodies());
    // Fractions of xPass.l, which stays fixed during the loop; changing it between bodies would
    // make their fractions incomparable.
    float C = 1.0f;
    const Kelto_Physics_RigidBodyInstance* pxObstacle = nullptr;
    for (const Kelto_Physics_BroadphaseResultNode* pxNode = xBodies.GetFirst(); pxNode && !xPass.bBlocked;
         pxNode = pxNode->GetNext())
    {
        const Kelto_Physics_RigidBodyInstance& xBody = *pxNode->GetObject();
        // Both sides must agree: each one's mask has to contain the other's category.
        if (!(xQuery.GetCollideWithMask() & xBody.m_uCollisionCategory) ||
            !(xQuery.GetCollisionCategory() & xBody.m_uCollideWithMask))
            continue;
        if (xBody.GetHandle() == xQuery.GetIgnoreHandle())
            continue;
        // The definition is checked here because TestPolygonalBody dereferences it without asking.
        if (xBody.GetHandle() == xQuery.GetSecondIgnoreHandle() || !xBody.GetDefinition())
            continue;
        if (xBody.GetCollisionProxy() == COLLISION_PROXY_POLYGONAL)
            C = TestPolygonalBody(xPass, xBody, C, pxObstacle);
        else
            C = TestBody(xPass, xBody, C, pxObstacle);
    }
    if (C < 0.0f)
    {
        xPass.l = 0.0f;
    }
    else if (C < 1.0f)
    {
        KELTO_ASSERT(pxObstacle, "Code bug:\tnull pointer");
        // C scales the distance the environment already shortened: with l = 0.8 and C = 0.5 the
        // pass may go 0.395.
        xPass.l = Kelto_Maths::Max(C * xPass.l - s_fBackOff, 0.0f);
    }
}

bool TestsBodies(const Kelto_Physics_MovementQuery& xQuery)
{
    return xQuery.GetTestObjectGrid1() || xQuery.GetTestObjectGrid2() || xQuery.GetTestActors() ||
           xQuery.GetTestDynamicBodies();
}

Kelto_OBB PlacedShape(const Kelto_OBB& xShape, const Kelto_AVector3& xCentre)
{
    Kelto_OBB xBox = xShape;
    // Replaces the centre, so callers add the shape's own offset to the position they pass.
    xBox.SetCentre(xCentre);
    return xBox;
}

float LargestHalfExtent(const Kelto_OBB& xShape)
{
    const Kelto_AVector3& h = xShape.GetHalfExtents();
    return Kelto_Maths::Max(h.x, Kelto_Maths::Max(h.y, h.z));
}
} // namespace

// Both ignore handles start at -1; TestBodies skips a body only when its handle equals one of
// them.
Kelto_Physics_MovementQuery::Kelto_Physics_MovementQuery(const Kelto_AVector3& xStart,
                                                         const Kelto_AVector3& xDisplacement, const Kelto_OBB& xShape,
                                                         s32 iKind, u16 usFlagsToIgnore, bool bSinglePass,
                                                         bool bTestObjectGrid1, bool bTestObjectGrid2, bool bTestActors,
                                                         bool bTestEnvironment, bool bTestDynamicBodies,
                                                         u32 uCollisionCategory, u32 uCollideWithMask)
    : m_xStart(xStart), m_xDisplacement(xDisplacement), m_xShape(xShape), m_iKind(iKind), m_iIgnoreHandle(-1),
      m_iSecondIgnoreHandle(-1), m_usFlagsToIgnore(usFlagsToIgnore), m_usOptions(0),
      m_uCollisionCategory(uCollisionCategory), m_uCollideWithMask(uCollideWithMask)
{
    SetSinglePass(bSinglePass);
    SetTestObjectGrid1(bTestObjectGrid1);
    SetTestObjectGrid2(bTestObjectGrid2);
    SetTestActors(bTestActors);
    SetTestEnvironment(bTestEnvironment);
    SetTestDynamicBodies(bTestDynamicBodies);
}

// Fixed to a single pass against the environment and the first object grid. The cache is held by
// pointer, so it must outlive the query.
Kelto_Physics_VehicleMovementQuery::Kelto_Physics_VehicleMovementQuery(
    const Kelto_AVector3& xStart, const Kelto_AVector3& xDisplacement, const Kelto_OBB& xShape, s32 iKind,
    Kelto_Physics_EnvironmentCache* pxCache, u32 uCollisionCategory, u32 uCollideWithMask)
    : Kelto_Physics_MovementQuery(xStart, xDisplacement, xShape, iKind, KeltoPolygonFlag_NoCollisions, true, true,
                                  false, false, true, false, uCollisionCategory, uCollideWithMask),
      m_pxEnvironmentCache(pxCache)
{
}

void Kelto_Physics_VehicleMovementQuery::RotateShapeAbout(Kelto_AMatrix3x3& xOrientation,
                                                          const Kelto_Euler_3& xRotation, const Kelto_AVector3& xPivot)
{
    Kelto_Matrix_3x3 xTurn;
    xRotation.ToMatrix(xTurn);
    const Kelto_AMatrix3x3 xNew = Kelto_Physics::Multiply(Kelto_AMatrix3x3(xTurn), xOrientation);
    // The caller's matrix holds the body's axes as rows; the box keeps them as columns.
    Kelto_AMatrix3x3 xColumns = xNew;
    xColumns.Transpose();
    Kelto_OBB xShape = GetShape();
    xShape.SetOrientation(xColumns);
    // The pivot, given in the box's frame, stays where it was.
    xShape.SetCentre(Kelto_Physics::RowTimes(xPivot, xOrientation) - Kelto_Physics::RowTimes(xPivot, xNew));
    // The new centre makes up for the pivot's shift and replaces any earlier offset. If a turn
    // takes the pivot from (0, 0, 2) to (2, 0, 0), the centre becomes (-2, 0, 2), and adding the
    // turned pivot gives (0, 0, 2) again.
    SetShape(xShape);
    // Written last, because the new centre is worked out from the old orientation as well.
    xOrientation = xNew;
}

Kelto_Physics_MovementQueryResult::Kelto_Physics_MovementQueryResult(const Kelto_Physics_MovementQuery& xQuery)
    : m_xMovement(0.0f, 0.0f, 0.0f), m_xEndPosition(xQuery.GetStart()), m_xHitNormal(0.0f, 0.0f, 0.0f),
      m_iHitHandle(-1), m_uSurfaceFlags(0)
{
    if (Kelto_Physics_System::IsRenderMovementQueries())
        Kelto_DebugPrintf("Physics.RenderMovementQueries: Primitive rendering is not enabled.\n");
    Kelto_AVector3 d = xQuery.GetDisplacement();
    // Stays 0 for a displacement too short to have a dependable direction; the loop is then
    // skipped and the result remains at the start.
    float r = 0.0f;
    if (d.MagnitudeSquared() >= s_fShortDisplacementSquared)
        r = d.NormaliseReturningMagnitude();

    u16 f = xQuery.GetFlagsToIgnore();
    KELTO_ASSERT(f != 0, "Code bug: flags to ignore is blank, which means all render and collision mesh is being "
                         "tested.");
    if (!xQuery.GetAllowCollisionsWithRenderMesh())
    {
        KELTO_ASSERT((f & KeltoPolygonFlag_NoCollisions),
                     "Code bug: testing against render mesh. If this is intentional you must explicitly call "
                     "SetAllowCollisionsWithRenderMesh(). Note testing against render mesh is extremely slow and so "
                     "should not be done lightly.");
        // Added whatever the caller passed, so the render mesh stays out even if the assert lets
        // the run continue.
        f = static_cast<u16>(f | KeltoPolygonFlag_NoCollisions);
    }
    bool o = xQuery.IsOneSided();
    Kelto_Physics_EnvironmentCache xCache;
    xCache.SetIgnoreFlags(f);
    const bool bTestEnvironment = xQuery.GetTestEnvironment();
    const bool bTestBodies = TestsBodies(xQuery);
    const float fGrowth = LargestHalfExtent(xQuery.GetShape());

    // r is the distance still to go; each pass spends part of it, and the leftover goes to the
    // next direction.
    for (u32 uPass = 0; r > 0.0f && uPass < s_uMaxPasses; ++uPass)
    {
        Pass xPass;
        xPass.pxQuery = &xQuery;
        xPass.d = d;
        xPass.D = d * r;
        xPass.l = r;
        xPass.bOneSided = o;
        xPass.iFace = -1;
        xPass.bBlocked = false;
        xPass.pxNormal = &m_xHitNormal;
        xPass.piHitHandle = &m_iHitHandle;
        xPass.uSurfaceFlags = 0;
        // The end position is that of the object, while the sweep needs the centre of the shape,
        // which may be offset from it.
        const Kelto_AVector3 c = m_xEndPosition + xQuery.GetShape().GetCentre();
        xPass.xBox = PlacedShape(xQuery.GetShape(), c);
        Kelto_Bounding_Box xPassBox{Kelto_Vector_3(c)};
        xPassBox.Enclose(Kelto_Vector_3(c + xPass.D));
        xPassBox.Grow(fGrowth);

        if (bTestEnvironment)
        {
            xCache.Update(xPassBox, 0.0f);
            if (IsSphereKind(xQuery.GetKind()))
            {
                SweepSpheresAgainstCache(xPass, xCache, r);
            }
            else if (!SweepBoxAgainstCache(xPass, xCache, r))
            {
                // An overlap ends the query at the position reached so far, keeping the movement
                // of earlier passes.
                m_uSurfaceFlags = xPass.uSurfaceFlags;
                return;
            }
        }
        // With no distance left the bodies could not shorten it further, so the broadphase query
        // is saved.
        if (bTestBodies && xPass.l > 0.0f)
            TestBodies(xPass, xPassBox);
        m_uSurfaceFlags = xPass.uSurfaceFlags;
        if (xPass.bBlocked)
            return;
        if (xPass.l > 0.0f)
        {
            m_xEndPosition += d * xPass.l;
            m_xMovement += d * xPass.l;
            r -= xPass.l;
        }
        // Still set only if the environment limited the pass, as NoteObstacle clears it for a
        // body.
        if (xPass.iFace != -1)
            m_uSurfaceFlags = Kelto_Physics_Environment::GetFaceFlags(static_cast<u32>(xPass.iFace));
        // A pass that met nothing used up r and leaves here, so the sliding below always has a hit
        // to work with.
        if (xQuery.IsSinglePass() || r < 0.0001f)
            return;
        // The shape now rests against a surface, and later passes must be able to leave it without
        // being held by faces they move away from.
        o = true;

        const float y = m_xHitNormal.y;
        const bool bSlideDown = (m_uSurfaceFlags & s_usSlideDownFlag) != 0;
        const Kelto_AVector3& xAsked = xQuery.GetDisplacement();
        // A purely vertical move that meets a ceiling or a slide-down face ends here instead of
        // being turned sideways.
        if ((y < -s_fSteep || bSlideDown) && xAsked.x == 0.0f && xAsked.z == 0.0f)
            return;
        if (y > -s_fSteep && y < s_fSteep && bSlideDown)
        {
            // Outweighs the other components of a unit direction: (1, 0, 0) becomes about (0.03,
            // -1, 0), nearly straight down.
            d.y = -30.0f;
            d.NormaliseReturningMagnitude();
        }
        const float s = (-d).Dot(m_xHitNormal);
        // Takes out the part of the direction that runs into the surface, and 1% more to lead
        // slightly away. With d = (0.6, -0.8, 0) and the normal (0, 1, 0), s is 0.8 and d becomes
        // (0.6, 0.008, 0).
        if (s > 0.0f)
            d += m_xHitNormal * (s * 1.01f);
        // A head-on hit leaves almost nothing to slide along: (0, -1, 0) against a level floor
        // gives a length of 0.01, so the query stops. Otherwise d is unit length again and r is
        // spent on it in full.
        if (d.NormaliseReturningMagnitude() < 0.1f)
            return;
    }
}

Kelto_Physics_VehicleMovementQueryResult::Kelto_Physics_VehicleMovementQueryResult(
    const Kelto_Physics_VehicleMovementQuery& xQuery)
    : m_fDistanceMoved(0.0f), m_xEndPosition(xQuery.GetStart()), m_xHitNormal(0.0f, 0.0f, 0.0f)
{
    if (Kelto_Physics_System::IsRenderVehicleQueries())
        Kelto_DebugPrintf("Physics.RenderVehicleQueries: Primitive rendering is not enabled.\n");
    Kelto_AVector3 d = xQuery.GetDisplacement();
    // Too short to sweep: the result keeps the start position, no distance and a zero normal.
    if (d.MagnitudeSquared() < s_fShortDisplacementSquared)
        return;
    const float r = d.NormaliseReturningMagnitude();

    Pass xPass;
    xPass.pxQuery = &xQuery;
    xPass.d = d;
    xPass.D = d * r;
    xPass.l = r;
    xPass.bOneSided = xQuery.IsOneSided();
    xPass.iFace = -1;
    xPass.bBlocked = false;
    xPass.pxNormal = &m_xHitNormal;
    xPass.piHitHandle = nullptr;
    xPass.uSurfaceFlags = 0;
    xPass.xBox = PlacedShape(xQuery.GetShape(), xQuery.GetStart() + xQuery.GetShape().GetCentre());

    Kelto_Physics_EnvironmentCache* pxCache = xQuery.GetEnvironmentCache();
    // The cache is used as the caller last filled it and is not updated here, so it must already
    // cover the motion. Without a cache nothing is tested and the full displacement is granted.
    if (xQuery.GetTestEnvironment() && pxCache)
    {
        if (IsSphereKind(xQuery.GetKind()))
            SweepSpheresAgainstCache(xPass, *pxCache, r);
        else if (!SweepBoxAgainstCache(xPass, *pxCache, r))
            return;
    }
    // Bodies are looked for in the cache's box instead of one built around this motion.
    if (TestsBodies(xQuery) && xPass.l > 0.0f && pxCache)
        TestBodies(xPass, pxCache->GetBoundingBox());
    if (xPass.bBlocked)
        return;
    // Reached with l at 0 as well, which leaves the end position at the start.
    m_xEndPosition += d * xPass.l;
    m_fDistanceMoved = xPass.l;
}
