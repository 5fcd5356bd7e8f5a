// The rigid body's contacts with the static environment: what its cached
// polygons, edges and corners touch, gathered into its contact clusters, and
// the pushes that move it out of them.

#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_ccd.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_spherechain.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
const float s_fGroundDot = -0.70710677f;
const float s_fFacingVertexDot = -0.1f;
// A push covers about half the depth, so one pass does not clear an overlap. For an actor against
// one cluster, a depth of 0.1 shrinks to 0.0499, then 0.02485, and is just gone after nine, if the
// depth falls by the push.
const u32 s_uPenetrationPasses = 9;
// Added before halving, so that the shrinking depth passes zero instead of approaching it without
// end.
const float s_fPenetrationSlop = 0.0002f;
const float s_fCrateStopDepth = 0.05f;
const float s_fFarContactPoint = 3.0f;

struct Face
{
    u32 m_uID;
    Kelto_AVector3 m_axCorner[3];
    Kelto_AVector3 m_xNormal;
};

Face ReadFace(const Kelto_Physics_EnvironmentCache_Face& xEntry)
{
    Face xFace;
    xFace.m_uID = xEntry.m_uFaceID;
    for (u32 k = 0; k < 3; ++k)
        xFace.m_axCorner[k] = Kelto_Physics_Environment::GetFaceVertex(xEntry.m_uFaceID, k);
    xFace.m_xNormal = (xFace.m_axCorner[1] - xFace.m_axCorner[0]) ^ (xFace.m_axCorner[2] - xFace.m_axCorner[0]);
    xFace.m_xNormal.NormaliseReturningMagnitude();
    return xFace;
}

// With a unit direction t is a distance, and it may come back negative for a hit behind the
// origin, so callers check its sign as well as the side.
bool RayHitsFace(const Kelto_AVector3& xOrigin, const Kelto_AVector3& xDirection, const Face& xFace, bool& bFront,
                 float& t)
{
    return Kelto_Physics_Placement::RayIntersectsTriangle(xOrigin, xDirection, xFace.m_axCorner[0],
                                                          xFace.m_axCorner[1], xFace.m_axCorner[2], bFront, t);
}
} // namespace

void Kelto_Physics_RigidBodyInstance::NoteContactNormal(const Kelto_AVector3& xNormal)
{
    if (xNormal.Dot(GetGravityDirection()) < s_fGroundDot)
        SetFlag(KELTO_RB_GROUND_CONTACT | KELTO_RB_ON_GROUND, true);
    SetFlag(KELTO_RB_TOUCHED_ANYTHING, true);
}

void Kelto_Physics_RigidBodyInstance::AddEnvironmentContact(const Kelto_AVector3& xPoint, const Kelto_AVector3& xNormal,
                                                            float fDepth)
{
    if (!HasFlag2(KELTO_RB2_COLLIDE_WITH_ENVIRONMENT))
        return;
    NoteContactNormal(xNormal);
    Kelto_Physics_ContactCluster::AddToList(m_xContactClusters, m_xPosition, xPoint, xNormal, fDepth);
}

// Fills the clusters from the environment cache and adds to what is there, so MoveActor clears the
// list first. The bounds are updated before anything else, even without a definition.
void Kelto_Physics_RigidBodyInstance::DetectEnvironmentContacts()
{
    UpdateBounds(true);
    if (!m_pxDefinition)
        return;
    switch (m_iCollisionProxy)
    {
    case COLLISION_PROXY_BOX:
    case COLLISION_PROXY_POLYGONAL:
        // The three detectors read the world vertices, so these are refreshed first. Together they
        // cover a body corner in a polygon, an environment corner in the body, and two crossing
        // edges.
        RefreshWorldVertices();
        DetectVertexEnvironmentContacts();
        DetectEnvironmentVertexContacts();
        DetectEdgeEnvironmentContacts();
        break;
    case COLLISION_PROXY_SPHERE:
    case COLLISION_PROXY_SPHERES:
        DetectSphereEnvironmentContacts();
        break;
    default:
        break;
    }
}

// Faces are tested from the sphere centres straight against the normal, which finds hits inside
// the triangle; the edge loop catches a sphere that touches beside it. Edge contacts make no
// collision report.
void Kelto_Physics_RigidBodyInstance::DetectSphereEnvironmentContacts()
{
    if (!m_pxDefinition)
        return;
    Kelto_Physics_SphereChain xSpheres;
    xSpheres.BuildFromBody(*this);
    const float r = xSpheres.GetRadius();
    const bool bChain = xSpheres.GetNumber() > 1;
    // The long axis and its half extent, for a chain whose end spheres leave the box's ends uncovered.
    Kelto_AVector3 a(0.0f, 0.0f, 0.0f);
    float l = 0.0f;
    if (bChain)
    {
        u32 uAxis;
        float fRadius;
        Kelto_Physics_CCD_GetCapsuleAxis(GetHalfExtents(), uAxis, l, fRadius);
        a = ToWorld(Kelto_AVector3(uAxis == 0 ? 1.0f : 0.0f, uAxis == 1 ? 1.0f : 0.0f, uAxis == 2 ? 1.0f : 0.0f));
    }

    for (const Kelto_Physics_EnvironmentCache_Face* pxEntry = m_xEnvironmentCache.GetFirst(); pxEntry;
         pxEntry = pxEntry->m_pxNext)
    {
        const Face xFace = ReadFace(*pxEntry);
        const Kelto_AVector3& n = xFace.m_xNormal;
        bool bFront;
        float t;
        for (u32 i = 0; i < xSpheres.GetNumber(); ++i)
        {
            const Kelto_AVector3& c = xSpheres.GetCentre(i);
            // The centre must lie in front of the face and nearer than r: with r 0.5 and t 0.45
            // the depth is 0.05.
            if (RayHitsFace(c, -n, xFace, bFront, t) && bFront && t >= 0.0f && r - t > 0.0f)
            {
                const Kelto_AVector3 p = c - n * t;
                AddEnvironmentCollisionReport(xFace.m_uID, n, p);
                AddEnvironmentContact(p, n, r - t);
            }
        }
        // The line through the body's centre is used both ways. A face ahead is met from its front
        // at positive t, one behind from its back at negative t. With l 1, t 0.9 and t -0.9 both
        // give depth 0.1, pushing along the axis rather than the face normal.
        if (bChain && RayHitsFace(m_xPosition, a, xFace, bFront, t))
        {
            const Kelto_AVector3 p = m_xPosition + a * t;
            if (bFront && t >= 0.0f && l - t > 0.0f)
            {
                AddEnvironmentCollisionReport(xFace.m_uID, -a, p);
                AddEnvironmentContact(p, -a, l - t);
            }
            else if (!bFront && t < 0.0f && l + t > 0.0f)
            {
                AddEnvironmentCollisionReport(xFace.m_uID, a, p);
                AddEnvironmentContact(p, a, l + t);
            }
        }
    }

    for (const Kelto_Physics_EnvironmentCache_Edge* pxEdge = m_xEnvironmentCache.GetFirstEdge(); pxEdge;
         pxEdge = pxEdge->m_pxNext)
    {
        const Kelto_AVector3& p = Kelto_Physics_Environment::GetVertex(pxEdge->m_uVertexA);
        const Kelto_AVector3& q = Kelto_Physics_Environment::GetVertex(pxEdge->m_uVertexB);
        for (u32 i = 0; i < xSpheres.GetNumber(); ++i)
        {
            const Kelto_AVector3& c = xSpheres.GetCentre(i);
            const Kelto_AVector3 xClosest = Kelto_Physics_Placement::ClosestPointOnSegment(c, p, q);
            Kelto_AVector3 xAway = c - xClosest;
            const float fDistanceSquared = xAway.MagnitudeSquared();
            // A centre exactly on the edge gives no direction to push and is left out. With r 0.5
            // and a distance of 0.3 the depth is 0.2.
            if (fDistanceSquared > 0.0f && fDistanceSquared < r * r)
            {
                const float fDistance = xAway.NormaliseReturningMagnitude();
                AddEnvironmentContact(xClosest, xAway, r - fDistance);
            }
        }
    }
}

// Finds hull vertices behind a face's plane and accepts one only if a ray shows that it came
// through the triangle itself, either by this step's travel or as seen from the body's centre. It
// needs the vertices stored before the step as well as the current ones.
void Kelto_Physics_RigidBodyInstance::DetectVertexEnvironmentContacts()
{
    const u32 uVertices = GetNumHullVertices();
    const Kelto_AVector3* pxWorldVertices = WorldVertices();
    if (!uVertices || !pxWorldVertices || !m_pxPreviousWorldVertices)
        return;
    for (const Kelto_Physics_EnvironmentCache_Face* pxEntry = m_xEnvironmentCache.GetFirst(); pxEntry;
         pxEntry = pxEntry->m_pxNext)
    {
        const Face xFace = ReadFace(*pxEntry);
        if (!Kelto_Physics_Environment::TriangleIntersectsBox(xFace.m_axCorner[0], xFace.m_axCorner[1],
                                                              xFace.m_axCorner[2], m_xBounds))
            continue;
        const Kelto_AVector3& n = xFace.m_xNormal;
        for (u32 i = 0; i < uVertices; ++i)
        {
            // A vertex takes part only if its normal points against the face; one on the body's
            // far side would otherwise count as deep penetration when the whole hull dips below
            // the plane.
            if (ToWorld(GetHullVertexNormal(i)).Dot(n) >= s_fFacingVertexDot)
                continue;
            const Kelto_AVector3& x = pxWorldVertices[i];
            // Positive behind the plane: over a floor at height 0, a vertex at -0.02 has depth
            // 0.02.
            const float fDepth = -(x - xFace.m_axCorner[0]).Dot(n);
            if (fDepth < 0.0f)
                continue;
            bool bFront;
            float t;
            // A vertex that crossed the polygon during the step: the ray starts twice its travel behind it.
            Kelto_AVector3 m = x - m_pxPreviousWorldVertices[i];
            const float h = m.NormaliseReturningMagnitude();
            // A vertex that has not moved has no direction, and the && then skips the ray, leaving
            // it to the test from the centre. bFront and t are read only after the ray has hit.
            bool bHit = h != 0.0f && RayHitsFace(m_pxPreviousWorldVertices[i] - m * h, m, xFace, bFront, t) &&
                        bFront && t >= 0.0f && t <= 2.0f * h;
            if (!bHit)
            {
                // Otherwise it must be reached through the polygon's front from the centre.
                Kelto_AVector3 m2 = x - m_xPosition;
                const float h2 = m2.NormaliseReturningMagnitude();
                bHit = h2 != 0.0f && RayHitsFace(m_xPosition, m2, xFace, bFront, t) && bFront && t >= 0.0f &&
                       t <= h2;
            }
            if (bHit)
            {
                AddEnvironmentCollisionReport(xFace.m_uID, n, x);
                AddEnvironmentContact(x, n, fDepth);
            }
        }
    }
}

// Treats the hull as convex: a corner is inside when it lies behind every face plane, and the
// nearest plane gives the shortest way out.
void Kelto_Physics_RigidBodyInstance::DetectEnvironmentVertexContacts()
{
    const u32 uTriangles = GetNumHullTriangles();
    if (!uTriangles || !WorldVertices())
        return;
    for (const Kelto_Physics_EnvironmentCache_Corner* pxCorner = m_xEnvironmentCache.GetFirstCorner(); pxCorner;
         pxCorner = pxCorner->m_pxNext)
    {
        const Kelto_AVector3& v = Kelto_Physics_Environment::GetVertex(pxCorner->m_uVertexID);
        if (!m_xBounds.Contains(Kelto_Vector_3(v)))
            continue;
        float fSmallest = 0.0f;
        Kelto_AVector3 xNormal(0.0f, 0.0f, 0.0f);
        bool bInside = true;
        for (u32 f = 0; f < uTriangles && bInside; ++f)
        {
            const Kelto_AVector3 nf = GetHullFaceNormal(f);
            const float fDistance = (GetHullFaceCorner(f, 0) - v).Dot(nf);
            if (fDistance < 0.0f)
                bInside = false;
            else if (f == 0 || fDistance < fSmallest)
            {
                fSmallest = fDistance;
                // Contact normals point from the environment into the body, so the face's outward
                // normal is turned round. A corner 0.1 above the underside and 0.4 from a side
                // gives depth 0.1 and an upward push.
                xNormal = -nf;
            }
        }
        if (bInside)
            AddEnvironmentContact(v, xNormal, fSmallest);
    }
}

// Catches edges that cross while no vertex of either lies inside the other. An environment edge
// counts when it pierces the triangle between a hull edge and the body's centre, that is, when it
// passes inside that hull edge.
void Kelto_Physics_RigidBodyInstance::DetectEdgeEnvironmentContacts()
{
    const u32 uEdges = GetNumHullEdges();
    const Kelto_AVector3* pxWorldVertices = WorldVertices();
    if (!uEdges || !pxWorldVertices)
        return;
    int iEnvironmentEdge = 0;
    for (const Kelto_Physics_EnvironmentCache_Edge* pxEdge = m_xEnvironmentCache.GetFirstEdge(); pxEdge;
         pxEdge = pxEdge->m_pxNext, ++iEnvironmentEdge)
    {
        const Kelto_AVector3& p = Kelto_Physics_Environment::GetVertex(pxEdge->m_uVertexA);
        const Kelto_AVector3& q = Kelto_Physics_Environment::GetVertex(pxEdge->m_uVertexB);
        if (!Kelto_Physics_Environment::SegmentIntersectsBox(p, q, m_xBounds))
            continue;
        const Kelto_AVector3 u = q - p;
        const float fLength = u.Magnitude();
        // A zero-length edge has no direction: dividing by it would put NaN into the contact and the body.
        KELTO_ASSERT(fLength != 0.0f, "invalid vector passed to Normalise");
        if (fLength == 0.0f)
            continue;
        const Kelto_AVector3 xDirection = u * (1.0f / fLength);
        for (u32 e = 0; e < uEdges; ++e)
        {
            const Kelto_Physics_RigidBodyHull_Edge& xHullEdge = GetHullEdge(e);
            const Kelto_AVector3& a = pxWorldVertices[xHullEdge.m_usVertexA];
            const Kelto_AVector3& b = pxWorldVertices[xHullEdge.m_usVertexB];
            bool bFront;
            float t;
            if (!Kelto_Physics_Placement::RayIntersectsTriangle(p, xDirection, a, b, m_xPosition, bFront, t) ||
                t < 0.0f || t > fLength)
                continue;
            float s = -1.0f;
            float s2 = -1.0f;
            if (!Kelto_Physics_Placement::ClosestPointsOnSegments(a, b, p, q, s, s2) && s == -1.0f && s2 == -1.0f)
                continue; // parallel
            KELTO_ASSERTF(s >= 0.0f && s <= 1.0f, "object edge: %d", static_cast<int>(e));
            KELTO_ASSERTF(s2 >= 0.0f && s2 <= 1.0f, "env edge: %d", iEnvironmentEdge);
            const Kelto_AVector3 xOnBody = a + (b - a) * s;
            const Kelto_AVector3 xOnEnvironment = p + u * s2;
            Kelto_AVector3 n = u ^ (b - a);
            if (n.NormaliseReturningMagnitude() == 0.0f)
                continue;
            // The cross product's sign depends on the direction of the edges. The hull edge's
            // normal points outwards, so n is turned against it and pushes the body away from the
            // environment edge; the depth along n is then positive just while they overlap.
            if (n.Dot(ToWorld(xHullEdge.m_xNormal)) > 0.0f)
                n = -n;
            const float fDepth = (xOnEnvironment - xOnBody).Dot(n);
            if (fDepth > 0.0f)
                AddEnvironmentContact(xOnBody, n, fDepth);
        }
    }
}

// Works from the box alone and from the cache as it stands, without refreshing bounds or vertices.
// All points of one face share the depth and normal of its penetration test, and a face gives at
// most one collision report.
void Kelto_Physics_RigidBodyInstance::DetectBoxEnvironmentContacts()
{
    if (!m_pxDefinition)
        return;
    Kelto_AMatrix3x3 xAxes = m_xOrientation;
    xAxes.Transpose();
    const Kelto_OBB xBox(GetHalfExtents(), m_xPosition, xAxes);
    for (const Kelto_Physics_EnvironmentCache_Face* pxEntry = m_xEnvironmentCache.GetFirst(); pxEntry;
         pxEntry = pxEntry->m_pxNext)
    {
        const Face xFace = ReadFace(*pxEntry);
        const Kelto_Physics_Triangle xTriangle(xFace.m_axCorner[0], xFace.m_axCorner[1], xFace.m_axCorner[2]);
        float fDepth;
        Kelto_AVector3 n;
        if (!Kelto_Physics_CCD_BoxTrianglePenetration(xBox, xTriangle, fDepth, n))
            continue;
        Kelto_AVector3 axOnBox[KELTO_PHYSICS_MAX_CONTACT_POINTS];
        Kelto_AVector3 axOnTriangle[KELTO_PHYSICS_MAX_CONTACT_POINTS];
        u32 uPoints = Kelto_Physics_CCD_GetBoxTriangleContactPoints(axOnBox, axOnTriangle, xBox, xTriangle, n);
        for (u32 i = 0; i < uPoints; ++i)
        {
            if ((axOnBox[i] - m_xPosition).Magnitude() < s_fFarContactPoint)
                continue;
            KELTO_ASSERT(false, "Code bug: force point far from object");
            uPoints = Kelto_Physics_CCD_GetBoxTriangleContactPoints(axOnBox, axOnTriangle, xBox, xTriangle, n);
            break;
        }
        for (u32 i = 0; i < uPoints; ++i)
            AddEnvironmentContact(axOnBox[i], n, fDepth);
        if (uPoints)
            AddEnvironmentCollisionReport(xFace.m_uID, n, axOnBox[0]);
    }
}

// Visits the clusters in turn and measures each depth at the current position, so a push made for
// one cluster already counts for the next. Actors go on until no depth is left or the passes run
// out; other bodies stop once the deepest found in a pass is below 0.05.
void Kelto_Physics_RigidBodyInstance::ResolvePenetration()
{
    const bool bActor = IsActor();
    for (u32 uPass = 0; uPass < s_uPenetrationPasses; ++uPass)
    {
        float fLargest = 0.0f;
        bool bFound = false;
        for (const Kelto_Physics_ContactCluster* pxCluster = m_xContactClusters.m_pxFirst; pxCluster;
             pxCluster = pxCluster->m_pxNext)
        {
            const float fDepth = Kelto_Physics_ContactCluster::GetDepth(*pxCluster, m_xPosition);
            if (fDepth <= 0.0f)
                continue;
            PushOut(pxCluster->m_xNormal * ((fDepth + s_fPenetrationSlop) * 0.5f), pxCluster->m_axContacts,
                    pxCluster->m_uNumberOfContacts);
            bFound = true;
            fLargest = Kelto_Maths::Max(fLargest, fDepth);
        }
        if (!bFound || (!bActor && fLargest < s_fCrateStopDepth))
            return;
    }
}

// Actors only move. Other bodies take half the push as movement and add a turn about the contacts'
// centroid.
void Kelto_Physics_RigidBodyInstance::PushOut(const Kelto_AVector3& xPush, const Kelto_AVector3* pxPoints, u32 uCount)
{
    if (IsActor())
    {
        m_xPosition += xPush;
        return;
    }
    m_xPosition += xPush * 0.5f;
    if (!uCount)
        return;
    Kelto_AVector3 xCentroid(0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < uCount; ++i)
        xCentroid += pxPoints[i];
    xCentroid = xCentroid * (1.0f / static_cast<float>(uCount));
    // Measured from the position after the move above; the push acts at this arm, so contacts away
    // from the centre turn the body.
    const Kelto_AVector3 r = xCentroid - m_xPosition;
    const float fInverseMass = GetInverseMass(true);
    // The mass cancels the one inside the inverse inertia, so the turn depends on the body's shape
    // and size, not its weight. An inverse mass of zero gives a mass of zero here and no turn.
    const float fMass = fInverseMass > 0.0f ? 1.0f / fInverseMass : 0.0f;
    // The world inverse inertia is symmetric, so the row and column products agree.
    const Kelto_AVector3 xTheta = ((r ^ (xPush * 0.1f)) * fMass) * m_xInverseInertiaWorld;
    RotateBy(xTheta);
    ApplyRotationMode();
    // The next cluster's push reads the world inverse inertia, which must match the orientation
    // just changed.
    UpdateWorldInertia();
}
