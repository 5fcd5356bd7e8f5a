/*
 * Finds what ragdoll parts touch and turns it into contacts. Each part is tested against cached
 * environment faces, edges and corners, which feed its own contact clusters; a separate island
 * pass tests parts against other ragdolls and against the rigid bodies in the ragdoll's overlap
 * list, feeding the solver directly. Polygonal bodies are searched through their mesh hierarchy in
 * the mesh's frame, and the candidates are then tested in world space; other bodies get a single
 * convex test. Environment and rigid body hits compete for one report slot per ragdoll, which
 * holds the strongest impact until it is sent.
 */
#include <cmath>

#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_ccd.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_placement.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_maths.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"
#include "kelto/independent/physics/kelto_physics_solver.h"
#include "kelto/independent/physics/kelto_physics_system.h"

using namespace Kelto_Physics_RagdollMaths;

namespace
{
const float s_fCacheMargin = 0.1f;
// Taking one node off and pushing its four children adds three entries per level, so a hierarchy
// of inner nodes holds at most 1 + 3k entries after k levels: 42 levels need 127 and still fit.
const u32 s_uMeshStackSize = 128;

Kelto_ReportLimiter s_xMeshDepthLimiter;
Kelto_ReportLimiter s_xNoDefinitionLimiter;

// Whether p, on or near the triangle's plane (unit normal n), lies within its three edges.
bool IsInsideTriangle(const Kelto_Physics_Triangle& t, const Kelto_AVector3& n, const Kelto_AVector3& p)
{
    // The winding must match n: with n reversed, inner points would fail. A point exactly on an
    // edge gives 0 and counts as inside. Height above the plane does not matter, since moving p
    // along n changes the cross product only at right angles to n.
    for (int i = 0; i < 3; ++i)
    {
        const Kelto_AVector3& a = t[i];
        const Kelto_AVector3& b = t[(i + 1) % 3];
        if (((b - a) ^ (p - a)).Dot(n) < 0.0f)
            return false;
    }
    return true;
}

// The nearest points of segments [p0, p1] and [q0, q1].
void ClosestPointsOfSegments(const Kelto_AVector3& p0, const Kelto_AVector3& p1, const Kelto_AVector3& q0,
                             const Kelto_AVector3& q1, Kelto_AVector3& xOnP, Kelto_AVector3& xOnQ)
{
    const Kelto_AVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const float a = d1.Dot(d1), e = d2.Dot(d2), f = d2.Dot(r);
    float s = 0.0f, t = 0.0f;
    // Lengths are squared here, so this catches segments shorter than about 1e-6. A sphere arrives
    // as a segment whose two ends are the same point, and the divisions below must not see its
    // zero length.
    if (a <= 1e-12f && e <= 1e-12f)
    {
        xOnP = p0;
        xOnQ = q0;
        return;
    }
    auto Clamp01 = [](float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); };
    // P is a point: s stays 0 and t is that point's projection on Q, held to Q's ends.
    if (a <= 1e-12f)
    {
        t = Clamp01(f / e);
    }
    else
    {
        const float c = d1.Dot(r);
        if (e <= 1e-12f)
        {
            s = Clamp01(-c / a);
        }
        else
        {
            const float b = d1.Dot(d2);
            const float fDenominator = a * e - b * b;
            // Nearly parallel segments have no single nearest pair, so s = 0 is taken and t
            // follows from it.
            s = fDenominator > 1e-12f ? Clamp01((b * f - c * e) / fDenominator) : 0.0f;
            t = (b * s + f) / e;
            // The best t lies beyond an end of Q, so t is held there and s is solved again for
            // that end. With P from (0,0,0) to (2,0,0) and Q from (3,1,0) to (3,2,0), s is clamped
            // from 1.5 to 1 and t comes out as -1; t becomes 0, s stays 1, and the points are
            // (2,0,0) and (3,1,0).
            if (t < 0.0f)
            {
                t = 0.0f;
                s = Clamp01(-c / a);
            }
            else if (t > 1.0f)
            {
                t = 1.0f;
                s = Clamp01((b - c) / a);
            }
        }
    }
    xOnP = p0 + d1 * s;
    xOnQ = q0 + d2 * t;
}

// The rigid body's reference point, computed without writing it: a static mesh may be tested by several solves.
Kelto_AVector3 ReferencePoint(const Kelto_Physics_RigidBodyInstance* pxBody)
{
    // Takes the centre offset, turned into world space, off the body's position, which gives the
    // world position of the mesh's local origin. The definition must not be null; the caller
    // checks that first.
    const Kelto_AVector3 c = pxBody->GetDefinition()->m_xCentreOffset;
    return pxBody->m_xPosition - TimesRows(c, pxBody->m_xOrientation);
}

// What one part against one mesh body needs on the way down to the triangles. It borrows its
// pointers and lives for a single traversal.
struct MeshQuery
{
    Kelto_Physics_Ragdoll_CollisionObject* m_pxObject;
    Kelto_Physics_Ragdoll* m_pxRagdoll;
    const Kelto_CollisionMesh* m_pxMesh;
    // Origin and transform take a mesh vertex to world space. They are worked out once per body,
    // so that the triangles of one traversal share the same placement.
    Kelto_AVector3 m_xOrigin;
    Kelto_AMatrix3x3 m_xTransform;
    Kelto_Physics_RigidBodyInstance* m_pxBody;
    Kelto_Physics_Solver* m_pxSolver;
};

// Wake rules, contact, touch flag, report and rest frame of one hit between a part and a rigid body.
void AddObjectHit(Kelto_Physics_Ragdoll_CollisionObject* o, Kelto_Physics_Ragdoll* g,
                  Kelto_Physics_RigidBodyInstance* b, const Kelto_AVector3& c, const Kelto_AVector3& n, float t,
                  Kelto_Physics_Solver* pxSolver)
{
    // Only a moving ragdoll wakes a sleeping body, and only a body neither asleep nor at rest
    // wakes a sleeping ragdoll. A settled pile therefore stays asleep although its contacts are
    // found again in each solve.
    if (b->IsAsleep() && g->IsMoving())
        b->Wake();
    if (g->IsAsleep() && !b->HasFlag(KELTO_RB_AT_REST) && !b->IsAsleep())
        g->WakeUp();
    // The contact point is passed as an offset from each body's own position. The test yields a
    // separation, so its sign is turned: -0.02 goes in as a depth of 0.02.
    Kelto_Physics_Solver::AddRagdollObjectContact(pxSolver, o, c - o->GetPosition(), b, c - b->m_xPosition, n, -t);
    g->MarkTouchedObject();
    if (g->m_uFlags & Kelto_Physics_Ragdoll::FLAG_REPORT_OBJECT_IMPACTS)
        g->GetCollisionReport().RecordObjectHit(o->m_xBody.m_xLinearVelocity, c, n, b->GetOwnerGuid(), b->GetHandle());
    // The ragdoll joins the body's rest frame only when the normal counts as one it can rest on,
    // so brushing the side of such a body does not attach it.
    if (b->HasFlag(KELTO_RB_OWNS_REST_FRAME) && Kelto_Physics_Ragdoll::IsRestingNormal(n))
        g->AttachToRestFrame(b->GetOwnRestFrame());
}

void TestMeshTriangle(const MeshQuery& q, const Kelto_Physics_Triangle& xLocal)
{
    Kelto_Physics_Triangle xTriangle;
    Kelto_Bounding_Box xBox;
    for (int i = 0; i < 3; ++i)
    {
        xTriangle[i] = TimesRows(xLocal[i], q.m_xTransform) + q.m_xOrigin;
        xBox.Enclose(ToVector3(xTriangle[i]));
    }
    // A leaf of the hierarchy can hold several polygons, so many candidates lie clear of the part.
    // This box test drops them before the costlier convex test.
    if (!xBox.Intersects(q.m_pxObject->GetSweptBounds()))
        return;
    Kelto_AVector3 n;
    float t = 0.0f;
    if (!Kelto_Physics_CCD_MPR_TestRagdollPartTriangle(*q.m_pxObject, xTriangle, n, t))
        return;
    // The winding of the face decides the side: a normal found pointing to its back is reversed,
    // so the contact acts towards the front. Only the sign matters here, so the face normal's
    // length does not.
    if (n.Dot(xTriangle.GetNormal()) < 0.0f)
        n = -n;
    // Must follow the reversal above, as the support point depends on the direction of n.
    const Kelto_AVector3 c = q.m_pxObject->GetSupportPoint(n);
    AddObjectHit(q.m_pxObject, q.m_pxRagdoll, q.m_pxBody, c, n, t, q.m_pxSolver);
}

void TestMeshPolygon(const MeshQuery& q, u32 uPolygon)
{
    Kelto_Vector_3 axCorners[4];
    const u32 uCount = q.m_pxMesh->GetPolygonVertices(axCorners, uPolygon);
    if (uCount < 3)
        return;
    // A quad is split along the diagonal from corner 0 to corner 2, into 0-1-2 and 2-3-0. Both
    // halves keep the polygon's winding, which the normal's orientation relies on, and each may
    // add a contact of its own.
    TestMeshTriangle(q, Kelto_Physics_Triangle(ToAVector3(axCorners[0]), ToAVector3(axCorners[1]),
                                               ToAVector3(axCorners[2])));
    if (uCount == 4)
        TestMeshTriangle(q, Kelto_Physics_Triangle(ToAVector3(axCorners[2]), ToAVector3(axCorners[3]),
                                                   ToAVector3(axCorners[0])));
}

// Polygon candidates of the mesh through its four-wide hierarchy, with a fixed stack: a hierarchy deeper than the
// stack holds is reported once and its deeper nodes are left out.
void Traverse(const MeshQuery& q, const Kelto_StaticBVH& xBVH, const Kelto_Bounding_Box& xBox)
{
    const u32 uNodes = xBVH.GetNumberOfNodes();
    if (!uNodes || !xBVH.GetNodes())
        return;
    Kelto_StaticBVH_SplatBox xSplat;
    // The box is already in the mesh's frame. It is spread out once here so that each node can
    // test its four children against it together.
    Kelto_StaticBVH::SplatQueryBox(xSplat, xBox);
    u32 auNodeStack[s_uMeshStackSize];
    u32 uDepth = 0;
    auNodeStack[uDepth++] = 0;
    const u32 uPolygons = q.m_pxMesh->GetNumberOfPolys();
    while (uDepth)
    {
        const u32 uNode = auNodeStack[--uDepth];
        // An index outside the node array is passed over rather than read.
        if (uNode >= uNodes)
            continue;
        const Kelto_StaticBVH_Node& xNode = xBVH.GetNodes()[uNode];
        const u32 uMask = Kelto_StaticBVH::OverlapChildren(xNode, xSplat);
        for (int j = 0; j < 4; ++j)
        {
            if (!(uMask & (1u << j)))
                continue;
            // A child with items is a leaf and its index is the first polygon: index 12 with 3
            // items tests polygons 12, 13 and 14, cut off at the mesh's polygon count. Without
            // items the index names a node if the child is an inner one; otherwise the slot is
            // skipped.
            const u32 uItems = xNode.GetChildItemCount(j);
            if (uItems)
            {
                const u32 uFirst = xNode.GetChildIndex(j);
                for (u32 p = uFirst; p < uFirst + uItems && p < uPolygons; ++p)
                    TestMeshPolygon(q, p);
            }
            else if (xNode.IsChildInner(j))
            {
                if (uDepth >= s_uMeshStackSize)
                {
                    KELTO_LIMITED_ASSERTF(s_xMeshDepthLimiter,
                                          "Collision mesh hierarchy deeper than %u nodes: deeper nodes skipped",
                                          s_uMeshStackSize);
                    // Only this child's subtree is left out; the node's remaining children are
                    // still looked at, and leaves among them are tested.
                    continue;
                }
                auNodeStack[uDepth++] = xNode.GetChildIndex(j);
            }
        }
    }
}
} // namespace

bool Kelto_Physics_CCD_MPR_TestRagdollPartTriangle(const Kelto_Physics_RagdollPart& xPart,
                                                   const Kelto_Physics_Triangle& xTriangle, Kelto_AVector3& xNormal,
                                                   float& fSeparation)
{
    // The test starts from -xNormal, which must lie inside triangle minus part: the centroid less the centre.
    xNormal = xPart.GetPosition() - xTriangle.GetCentroid();
    // A part centred exactly on the centroid gives no direction to start from, so a small fixed
    // one stands in.
    if (xNormal.MagnitudeSquared() == 0.0f)
        xNormal = Kelto_AVector3(-0.01f, 0.0f, 0.0f);
    // xNormal goes in as the starting direction and comes back as the result, hence the last
    // argument true. The calls that pass false hand over an xNormal that has not been set.
    return Kelto_Physics_CCD_MPR_Test(Kelto_Physics_CCDShape(&xPart), Kelto_Physics_CCDShape(&xTriangle), xNormal,
                                      fSeparation, true);
}

// ---------------------------------------------------------------------------
// The report

void Kelto_Physics_Ragdoll_CollisionReport::RecordEnvironmentHit(const Kelto_AVector3& xVelocity,
                                                                 const Kelto_AVector3& xPoint,
                                                                 const Kelto_AVector3& xNormal, u32 uPolygon)
{
    // The speed into the surface: velocity (0,-3,0) on normal (0,1,0) gives 3, and a part moving
    // away gives a negative value.
    const float fImpact = -xVelocity.Dot(xNormal);
    // Only a stronger hit replaces the stored one, so the first of two equal hits stays. Written
    // as a negation, the test also turns away an impact that is not a number.
    if (!(fImpact > m_fImpact))
        return;
    m_xVelocity = xVelocity;
    m_xPoint = xPoint;
    m_xNormal = xNormal;
    m_uPolygon = uPolygon;
    // Guid 0 is what tells Send that the strongest hit was on the environment.
    m_uOtherGuid = 0;
    m_iOtherHandle = -1;
    m_fImpact = fImpact;
}

void Kelto_Physics_Ragdoll_CollisionReport::RecordObjectHit(const Kelto_AVector3& xVelocity,
                                                            const Kelto_AVector3& xPoint,
                                                            const Kelto_AVector3& xNormal, u32 uGuid, s32 iHandle)
{
    const float fImpact = -xVelocity.Dot(xNormal);
    // The same slot and the same measure as for the environment, so the two kinds of hit displace
    // each other and a single one is sent.
    if (!(fImpact > m_fImpact))
        return;
    m_xVelocity = xVelocity;
    m_xPoint = xPoint;
    m_xNormal = xNormal;
    m_uPolygon = 0;
    m_uOtherGuid = uGuid;
    m_iOtherHandle = iHandle;
    m_fImpact = fImpact;
}

void Kelto_Physics_Ragdoll_CollisionReport::Send(u32 uOwnerGuid)
{
    // Nothing has hit since the last send, so the stored fields are stale and must not go out.
    if (!(m_fImpact > 0.0f))
        return;
    // Velocities are stored per step and reported per second: with a step of 0.02 s, 0.1 becomes
    // 5.
    const Kelto_AVector3 xVelocity = m_xVelocity * (1.0f / Kelto_Physics_System::GetFixedTimeStep());
    if (m_uOtherGuid != 0)
        Kelto_Physics_CollisionFXReport::AddTwoBodyReport(m_xPoint, xVelocity, uOwnerGuid, -1, m_uOtherGuid,
                                                          m_iOtherHandle, m_xNormal);
    else
        Kelto_Physics_CollisionFXReport::AddEnvironmentReport(m_xPoint, xVelocity, m_xNormal, uOwnerGuid,
                                                              m_iOtherHandle, m_uPolygon);
    // Clearing the impact is enough to empty the slot, as the next recorded hit writes the other
    // fields anew.
    m_fImpact = 0.0f;
}

// ---------------------------------------------------------------------------
// Environment contacts (update task)

void Kelto_Physics_Ragdoll_CollisionObject::CollideWithEnvironment(Kelto_Physics_Ragdoll& xRagdoll)
{
    if ((m_uFlags & (FLAG_NO_ENVIRONMENT_COLLISIONS | FLAG_NO_COLLISIONS)) ||
        (xRagdoll.m_uFlags & Kelto_Physics_Ragdoll::FLAG_NO_ENVIRONMENT_COLLISIONS))
        return;
    // The lists read below come from this cache, so it has to be brought up to the swept bounds
    // first. A part with collisions off returns before this and leaves its cache as it was.
    m_xEnvironmentCache.Update(m_xSweptBounds, s_fCacheMargin);
    // Without a cached face the edges and corners are not looked at either.
    if (!m_xEnvironmentCache.GetFirst())
        return;
    const bool bReport = (xRagdoll.m_uFlags & Kelto_Physics_Ragdoll::FLAG_REPORT_ENVIRONMENT_IMPACTS) != 0;
    const float r = GetRadius();
    // Row 2 of the orientation is the part's long axis in world space. A sphere gets a zero
    // offset, so both ends fall on its centre, and uEnds = 1 keeps it from adding the same face
    // contact twice.
    const Kelto_AVector3 s = IsSphere() ? Kelto_AVector3(0.0f, 0.0f, 0.0f) : Row(m_xBody.m_xOrientation, 2) * GetSegmentHalfLength();
    const Kelto_AVector3 axEnds[2] = {m_xBody.m_xPosition + s, m_xBody.m_xPosition - s};
    const u32 uEnds = IsSphere() ? 1 : 2;
    // Stores the contact in the part's clusters and, if asked for, offers it to the report.
    // Clusters take every hit; the report keeps only the strongest.
    auto Add = [&](const Kelto_AVector3& xPoint, const Kelto_AVector3& n, float fDepth, u32 uPolygon) {
        Kelto_Physics_ContactCluster::AddToList(m_xContactClusters, m_xBody.m_xPosition, xPoint, n, fDepth);
        if (bReport)
            xRagdoll.GetCollisionReport().RecordEnvironmentHit(m_xBody.m_xLinearVelocity, xPoint, n, uPolygon);
    };

    // Faces: the part's ends pressed into the face's plane within its corners. The face's own normal holds, so a
    // part lying across the inner edge of two faces of one plane feels that plane and nothing else.
    for (const Kelto_Physics_EnvironmentCache_Face* pxFace = m_xEnvironmentCache.GetFirst(); pxFace;
         pxFace = pxFace->m_pxNext)
    {
        const Kelto_Physics_Triangle xTriangle(Kelto_Physics_Environment::GetFaceVertex(pxFace->m_uFaceID, 0),
                                               Kelto_Physics_Environment::GetFaceVertex(pxFace->m_uFaceID, 1),
                                               Kelto_Physics_Environment::GetFaceVertex(pxFace->m_uFaceID, 2));
        Kelto_AVector3 n = xTriangle.GetNormal();
        // A face without area has no normal to push along.
        if (!(n.NormaliseReturningMagnitude() > 0.0f))
            continue;
        // Both ends are tested, so a part lying flat on a face gets a contact at each end.
        for (u32 e = 0; e < uEnds; ++e)
        {
            const Kelto_AVector3 q = axEnds[e] - n * r;
            // q is the lowest point of the round end, and the depth is how far it lies below the
            // plane. With r = 0.2 and the end's centre 0.15 above the face, the depth is 0.05. The
            // limit of r + 0.1 below lets the centre sink up to 0.1 behind the plane before the
            // face lets go.
            const float fDepth = (xTriangle[0] - q).Dot(n);
            // Only from the front, and not from behind a face the part has passed through.
            if (fDepth <= 0.0f || fDepth > r + 0.1f || !IsInsideTriangle(xTriangle, n, q))
                continue;
            Add(q, n, fDepth, pxFace->m_uFaceID);
        }
    }
    // Edges and corners that collide on their own: the nearest point of the part's segment.
    for (const Kelto_Physics_EnvironmentCache_Edge* pxEdge = m_xEnvironmentCache.GetFirstEdge(); pxEdge;
         pxEdge = pxEdge->m_pxNext)
    {
        const Kelto_AVector3& a = Kelto_Physics_Environment::GetVertex(pxEdge->m_uVertexA);
        const Kelto_AVector3& b = Kelto_Physics_Environment::GetVertex(pxEdge->m_uVertexB);
        Kelto_AVector3 xOnPart, xOnEdge;
        // For a sphere uEnds - 1 is 0, so both arguments are the same point and the segment has no
        // length.
        ClosestPointsOfSegments(axEnds[0], axEnds[uEnds - 1], a, b, xOnPart, xOnEdge);
        Kelto_AVector3 n = xOnPart - xOnEdge;
        const float fDistance = n.NormaliseReturningMagnitude();
        // A segment that meets the edge itself gives no usable direction and adds nothing.
        // Otherwise the contact sits on the part's surface facing the edge: distance 0.15 with r =
        // 0.2 gives depth 0.05. No face is involved, so polygon 0 is passed.
        if (fDistance > 1e-6f && fDistance < r)
            Add(xOnPart - n * r, n, r - fDistance, 0);
    }
    for (const Kelto_Physics_EnvironmentCache_Corner* pxCorner = m_xEnvironmentCache.GetFirstCorner(); pxCorner;
         pxCorner = pxCorner->m_pxNext)
    {
        const Kelto_AVector3& v = Kelto_Physics_Environment::GetVertex(pxCorner->m_uVertexID);
        // As for edges, with a single point in place of the second segment.
        const Kelto_AVector3 xOnPart = Kelto_Physics_Placement::ClosestPointOnSegment(v, axEnds[0], axEnds[uEnds - 1]);
        Kelto_AVector3 n = xOnPart - v;
        const float fDistance = n.NormaliseReturningMagnitude();
        if (fDistance > 1e-6f && fDistance < r)
            Add(xOnPart - n * r, n, r - fDistance, 0);
    }
}

// ---------------------------------------------------------------------------
// Island contacts (island solve)

bool Kelto_Physics_Ragdoll::IsIgnoredPair(const Kelto_Physics_Ragdoll* pxRagdoll,
                                          const Kelto_Physics_Ragdoll_CollisionObject* pxOther,
                                          const Kelto_Physics_Ragdoll* pxOtherRagdoll)
{
    // Looks only at the second part's collision switch; the caller has already checked the first.
    // Parts of one ragdoll are not paired with each other here.
    return pxOther->HasCollisionsOff() || pxRagdoll == pxOtherRagdoll;
}

void Kelto_Physics_Ragdoll::CollideIsland(Kelto_Physics_IslandRagdollNode* pxNode, Kelto_Physics_Solver* pxSolver)
{
    for (Kelto_Physics_IslandRagdollNode* n = pxNode; n; n = n->m_pxNext)
    {
        Kelto_Physics_Ragdoll* g = n->m_pxRagdoll;
        KELTO_ASSERT(g, "Invalid ragdoll list node passed as argument");
        if (!g)
            continue;
        // A ragdoll without parts has nothing to collide: reported, then passed over.
        KELTO_ASSERT(g->GetNumCollisionObjects() > 0, "Invalid collision object index passed as argument");
        if (!g->GetNumCollisionObjects())
            continue;
        for (u32 i = 0; i < g->GetNumCollisionObjects(); ++i)
        {
            Kelto_Physics_Ragdoll_CollisionObject* o = &g->m_pxObjects[i];
            if (o->HasCollisionsOff())
                continue;
            if (!(g->m_uFlags & FLAG_NO_RAGDOLL_COLLISIONS))
            {
                // Every later part of every later ragdoll of the island: each pair is tested once.
                for (Kelto_Physics_IslandRagdollNode* m = n; m; m = m->m_pxNext)
                {
                    Kelto_Physics_Ragdoll* h = m->m_pxRagdoll;
                    // The inner walk starts at the ragdoll's own node, which is dropped here. For
                    // A, B and C in the list this leaves A-B, A-C and B-C.
                    if (!h || h == g)
                        continue;
                    for (u32 k = 0; k < h->GetNumCollisionObjects(); ++k)
                    {
                        Kelto_Physics_Ragdoll_CollisionObject* p = &h->m_pxObjects[k];
                        if (IsIgnoredPair(g, p, h))
                            continue;
                        Kelto_AVector3 xNormal;
                        float t = 0.0f;
                        if (!Kelto_Physics_CCD_MPR_Test(Kelto_Physics_CCDShape(o), Kelto_Physics_CCDShape(p), xNormal,
                                                        t, false))
                            continue;
                        const Kelto_AVector3 c = o->GetSupportPoint(xNormal);
                        // A hit between ragdolls yields a contact and the wake rules only: the
                        // touch mark, impact report and rest frame belong to rigid body hits.
                        Kelto_Physics_Solver::AddRagdollRagdollContact(pxSolver, o, c - o->GetPosition(), p,
                                                                       c - p->GetPosition(), xNormal, -t);
                        // A sleeping ragdoll is woken only by one that moves, so two that lie
                        // still on each other stay asleep.
                        if (h->IsAsleep() && g->IsMoving())
                            h->WakeUp();
                        if (g->IsAsleep() && h->IsMoving())
                            g->WakeUp();
                    }
                }
            }
            // Outside the flag test above: a ragdoll that ignores other ragdolls still collides
            // with objects.
            CollideWithDynamicObjects(o, g, pxSolver);
        }
    }
}

void Kelto_Physics_Ragdoll::CollideWithDynamicObjects(Kelto_Physics_Ragdoll_CollisionObject* o,
                                                      Kelto_Physics_Ragdoll* g, Kelto_Physics_Solver* pxSolver)
{
    // The overlap list belongs to the whole ragdoll, so each of its parts walks the same
    // candidates.
    if (o->HasCollisionsOff() || !g->m_xOverlapList.GetFirst())
        return;
    for (Kelto_Physics_BroadphaseResultNode* pxNode = g->m_xOverlapList.GetFirst(); pxNode; pxNode = pxNode->GetNext())
    {
        Kelto_Physics_RigidBodyInstance* b = pxNode->GetObject();
        if (!b || g->IsFilteredOut(b))
            continue;
        const Kelto_Physics_RigidBodyDefinition* pxDefinition = b->GetDefinition();
        // Must come before the proxy branch, since both the mesh lookup and ReferencePoint read
        // the definition.
        if (!pxDefinition)
        {
            KELTO_LIMITED_ASSERTF(s_xNoDefinitionLimiter,
                                  "Found physics object for entity %d which wasn't initialised in project code - "
                                  "skipping",
                                  static_cast<int>(b->GetOwnerGuid()));
            continue;
        }
        if (b->GetCollisionProxy() == COLLISION_PROXY_POLYGONAL)
        {
            if (!pxDefinition->m_pxCollisionMesh)
                continue;
            MeshQuery q;
            q.m_pxObject = o;
            q.m_pxRagdoll = g;
            q.m_pxMesh = pxDefinition->m_pxCollisionMesh;
            q.m_xOrigin = ReferencePoint(b);
            q.m_xTransform = b->m_xOrientation;
            q.m_pxBody = b;
            q.m_pxSolver = pxSolver;
            // The part's bounds are taken into the mesh's frame, so the hierarchy is searched as
            // stored and only candidate triangles are transformed. Each triangle hit adds its own
            // contact, whereas the convex path below adds at most one per part and body.
            Traverse(q, q.m_pxMesh->GetBVH(), o->GetBoundsInFrame(q.m_xOrigin, q.m_xTransform));
            continue;
        }
        Kelto_AVector3 xNormal;
        float t = 0.0f;
        if (!Kelto_Physics_CCD_MPR_Test(Kelto_Physics_CCDShape(o), Kelto_Physics_CCDShape(b), xNormal, t, false))
            continue;
        AddObjectHit(o, g, b, o->GetSupportPoint(xNormal), xNormal, t, pxSolver);
    }
}

bool Kelto_Physics_Ragdoll::SetupConeTwistConstraint(Kelto_Physics_Solver_ConeTwistConstraint& xRow,
                                                     const Kelto_Physics_Ragdoll_Description::Joint& xJoint,
                                                     Kelto_Physics_Solver_Body* pxSolverBodies) const
{
    // One index selects both the solver body and the part, so pxSolverBodies must start at this
    // ragdoll's first body, in the order of its parts. A joint that is invalid or points past the
    // solver bodies returns false with xRow untouched, and the caller must not use that row.
    if (!xJoint.IsValid() || xJoint.m_uIndexA >= m_uNumSolverBodies || xJoint.m_uIndexB >= m_uNumSolverBodies)
        return false;
    Kelto_Physics_Solver_Body* pxA = &pxSolverBodies[xJoint.m_uIndexA];
    Kelto_Physics_Solver_Body* pxB = &pxSolverBodies[xJoint.m_uIndexB];
    Kelto_Physics_SetupConeTwistRows(xRow, pxA, m_pxObjects[xJoint.m_uIndexA].m_xBody, xJoint.m_xAnchorA,
                                     xJoint.m_xLimitFrameA, pxB, m_pxObjects[xJoint.m_uIndexB].m_xBody,
                                     xJoint.m_xAnchorB, xJoint.m_xLimitFrameB, 0.001f, xJoint.m_fSwingLimit1,
                                     xJoint.m_fSwingLimit2, xJoint.m_fTwistLimit);
    return true;
}
