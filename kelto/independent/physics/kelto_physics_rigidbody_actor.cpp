// The actor move: once per frame an actor body sweeps its shape along the
// wanted displacement, stops at the first obstacle, decides ground and
// climbing from what it met, slides along it and tries again.

#include <atomic>

#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_ccd.h"
#include "kelto/independent/physics/kelto_physics_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_spherechain.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
const u32 s_uMaxAttempts = 10;
const u32 s_uMaxHits = 8;
// Gap left before an obstacle, in world units, so that the next sweep along the deflected
// direction does not begin in contact.
const float s_fBackOff = 0.005f;
// The least slide, as a share of the move, that a deflection keeping its speed goes on with.
const float s_fLeastKeptSlide = 0.1f;
// Minus the cosine of 45 degrees. A unit normal whose dot with the gravity direction is below this
// belongs to a surface less than 45 degrees from level: a flat floor gives -1, a wall 0, a ceiling
// 1.
const float s_fGroundDot = -0.70710677f;
// About 10 degrees instead of 45: an edge's normal must point almost straight against gravity
// before the edge counts as ground.
const float s_fEdgeGroundDot = -0.9848f;
const float s_fStuckPushLimit = 0.003f;
const float s_fStandingStillSquared = 0.00000032f;
const u16 s_usClimbableFlag = 0x10;

struct Hit
{
    bool m_bEdge;
    u16 m_usSurfaceFlags;
    u32 m_uPolygonId;
    Kelto_AVector3 m_xNormal;
};

const u32 s_uNoPolygon = 0xFFFFFFFFu;

Kelto_AVector3 Across(const Kelto_AVector3& v, const Kelto_AVector3& g) { return v - g * v.Dot(g); }

Kelto_OBB BodyBox(const Kelto_Physics_RigidBodyInstance& xBody)
{
    Kelto_AMatrix3x3 xAxes = xBody.m_xOrientation;
    xAxes.Transpose();
    return Kelto_OBB(xBody.GetHalfExtents(), xBody.m_xPosition, xAxes);
}

// Each body's mask must accept the other's category, and neither may name the other as its
// no-collision partner. The broadphase flag is read from b alone, so swapping the arguments can
// change the answer.
bool MayCollide(const Kelto_Physics_RigidBodyInstance& a, const Kelto_Physics_RigidBodyInstance& b)
{
    return (a.m_uCollideWithMask & b.m_uCollisionCategory) && (b.m_uCollideWithMask & a.m_uCollisionCategory) &&
           a.m_iNoCollisionHandle != b.GetHandle() && b.m_iNoCollisionHandle != a.GetHandle() &&
           !b.HasFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_C);
}
} // namespace

// Uses the same displacement formula as MoveActor, so the bounds allow for the full length of the
// coming move. With velocity 6, two steps of 1/60, scale 1 and no acceleration the growth is 6 *
// 2/60 = 0.2.
void Kelto_Physics_RigidBodyInstance::GrowBoundsForActorMove()
{
    const float n = Kelto_Physics_System::GetStepsThisFrame();
    const float fStep = Kelto_Physics_System::GetFixedTimeStep();
    const float s = Kelto_Physics_System::GetTimeScale();
    const float m = ((m_xStepAcceleration * n + m_xActorVelocity * (n * fStep)) * s).Magnitude();
    UpdateBounds(false);
    m_xBounds.Grow(m);
}

// Splits the wanted displacement into a unit direction D and a remaining length L, and spends L
// over the attempts. Each attempt finds the nearest environment hit, looks for bodies within that
// distance only, advances, then bends D along the chosen surface. The results are the position,
// the linear velocity measured from the real travel, the actor velocity and the ground flags.
void Kelto_Physics_RigidBodyInstance::MoveActor()
{
    if (!m_pxDefinition)
        return;
    const float n = Kelto_Physics_System::GetStepsThisFrame();
    const float fStep = Kelto_Physics_System::GetFixedTimeStep();
    const float s = Kelto_Physics_System::GetTimeScale();
    const float fInverseSteps = n > 0.0f ? 1.0f / n : 0.0f;
    const Kelto_AVector3 g = GetGravityDirection();
    const bool bBoxKind = m_iCollisionProxy == COLLISION_PROXY_BOX || m_iCollisionProxy == COLLISION_PROXY_POLYGONAL;

    // Preparation.
    ClearFrameContactFlags();
    if (!HasFlag(KELTO_RB_VEHICLE_MOVEMENT))
    {
        m_xAngularVelocity.Zero();
        ApplyRotationMode();
        UpdateWorldInertia();
    }
    if (!HasFlag(KELTO_RB_FIXED_ROTATION) && m_iCollisionProxy == COLLISION_PROXY_BOX)
    {
        // The contact detection computes the current vertices itself, after the bounds set the origin.
        ComputeWorldVertices(m_pxPreviousWorldVertices);
        // DetectEnvironmentContacts adds to the list without clearing it, so clusters from an
        // earlier detection must go first or ResolvePenetration would push along them again.
        Kelto_Physics_ContactCluster::ClearList(m_xContactClusters);
        DetectEnvironmentContacts();
        ResolvePenetration();
    }
    Kelto_AVector3 D = m_xStepAcceleration * n + m_xActorVelocity * (n * fStep);
    UpdateOrigin();
    ComputeWorldVertices(m_pxPreviousWorldVertices);
    // Taken before the rest frame motion, so whatever that adds to the position counts in the
    // final linear velocity.
    m_xPreviousPosition = m_xPosition;
    ApplyRestFrameMotion();
    // Displacement per step, here of the wanted move: 0.2 over two steps is 0.1. It decides
    // bDescending, and it is what remains if the move is too short to sweep.
    m_xLinearVelocity = D * fInverseSteps;
    // The thresholds shrink with the time scale, so slow motion does not turn small but real moves
    // into none.
    const float e1 = 0.00001f * s;
    const float e2 = 0.0001f * s;
    const float e3 = 0.00001f * s;
    D = D * s;
    float L = D.Magnitude();
    // With a time scale of zero both L and e1 are 0 and the first test fails; the second then
    // keeps the code below from dividing by zero.
    if (L < e1 || L == 0.0f)
        return;
    D = D * (1.0f / L);
    bool bSlid = false;
    const bool bDescending = m_xLinearVelocity.Dot(g) > 0.003f;
    const Kelto_AVector3 h = GetHalfExtents();
    const Kelto_AMatrix3x3& R = m_xOrientation;
    // World half extents of the turned box: each sums the half extents weighted by absolute matrix
    // elements. Turned 45 degrees between x and z, with h.x 0.3 and h.z 0.5, e.x is 0.707 * 0.3 +
    // 0.707 * 0.5, about 0.57.
    Kelto_AVector3 e;
    e.x = Kelto_Maths::Abs(R.GetElement(0, 0)) * h.x + Kelto_Maths::Abs(R.GetElement(1, 0)) * h.y +
          Kelto_Maths::Abs(R.GetElement(2, 0)) * h.z;
    e.y = Kelto_Maths::Abs(R.GetElement(0, 1)) * h.x + Kelto_Maths::Abs(R.GetElement(1, 1)) * h.y +
          Kelto_Maths::Abs(R.GetElement(2, 1)) * h.z;
    e.z = Kelto_Maths::Abs(R.GetElement(0, 2)) * h.x + Kelto_Maths::Abs(R.GetElement(1, 2)) * h.y +
          Kelto_Maths::Abs(R.GetElement(2, 2)) * h.z;

    Hit axHits[s_uMaxHits];
    u32 uAttempts = 0;
    while (L > 0.0f)
    {
        // A body wedged between surfaces could go back and forth without using up L. It is left
        // where it got to, at rest and grounded, and the completion below still runs.
        if (++uAttempts > s_uMaxAttempts)
        {
            m_xActorVelocity.Zero();
            SetFlag(KELTO_RB_ON_GROUND, true);
            break;
        }
        u32 uHits = 0;
        Kelto_Physics_RigidBodyInstance* pxObstacle = nullptr;
        float E = 0.0f;
        const Kelto_AVector3 xMove = D * L;

        // The environment.
        if (bBoxKind)
        {
            const Kelto_Vector_3 c(m_xPosition);
            Kelto_Bounding_Box xBox(c.x - e.x, c.x + e.x, c.y - e.y, c.y + e.y, c.z - e.z, c.z + e.z);
            xBox.Enclose(Kelto_Vector_3(m_xPosition + xMove));
            xBox = Kelto_Bounding_Box(Kelto_Maths::Min(xBox.MinX, c.x + xMove.x - e.x),
                                      Kelto_Maths::Max(xBox.MaxX, c.x + xMove.x + e.x),
                                      Kelto_Maths::Min(xBox.MinY, c.y + xMove.y - e.y),
                                      Kelto_Maths::Max(xBox.MaxY, c.y + xMove.y + e.y),
                                      Kelto_Maths::Min(xBox.MinZ, c.z + xMove.z - e.z),
                                      Kelto_Maths::Max(xBox.MaxZ, c.z + xMove.z + e.z));
            m_xBounds = xBox;
            Kelto_Physics_Broadphase_NoteBodiesMoved();
            m_xEnvironmentCache.Update(m_xBounds, 0.1f);
            float K = 1.0f;
            const Kelto_OBB xShape = BodyBox(*this);
            for (const Kelto_Physics_EnvironmentCache_Face* pxEntry = m_xEnvironmentCache.GetFirst(); pxEntry;
                 pxEntry = pxEntry->m_pxNext)
            {
                const u32 uFace = pxEntry->m_uFaceID;
                const Kelto_Physics_Triangle xTriangle(Kelto_Physics_Environment::GetFaceVertex(uFace, 0),
                                                       Kelto_Physics_Environment::GetFaceVertex(uFace, 1),
                                                       Kelto_Physics_Environment::GetFaceVertex(uFace, 2));
                Kelto_AVector3 xNormal;
                bool bEdge = false;
                // The sweep receives this field of the cache entry by reference, which needs the
                // const_cast because the list is handed out as const. What it stores there can be
                // read by later sweeps of the same entry.
                u32& uAxis = const_cast<Kelto_Physics_EnvironmentCache_Face*>(pxEntry)->m_uReserved;
                const float t =
                    Kelto_Physics_CCD_SweptBoxTriangle(xShape, xTriangle, xMove, uAxis, true, xNormal, bEdge);
                if (t < -0.1f)
                {
                    // Stuck in the polygon: out by a little along it, and no move this frame.
                    m_xActorVelocity.Zero();
                    SetFlag(KELTO_RB_ON_GROUND | KELTO_RB_TOUCHED_ANYTHING, true);
                    ReleaseRestFrame();
                    float fDepth = 0.0f;
                    Kelto_AVector3 xOut;
                    // A depth of 0.0004 is pushed out by 0.001 and one of 0.002 by 0.002; at 0.003
                    // or more the body is not moved.
                    if (Kelto_Physics_CCD_BoxTrianglePenetration(xShape, xTriangle, fDepth, xOut) &&
                        fDepth < s_fStuckPushLimit)
                        m_xPosition += xOut * Kelto_Maths::Max(0.001f, fDepth);
                    // This return skips the completion, so the bounds and the velocity are brought
                    // up to date here. Progress from earlier attempts stays in the position.
                    UpdateBounds(false);
                    m_xLinearVelocity = (m_xPosition - m_xPreviousPosition) * fInverseSteps;
                    return;
                }
                // A face the box does not reach (most of them) neither adds a hit nor needs its flags.
                if (uHits && Kelto_Maths::Abs(t - K) < 0.0001f)
                {
                    // Ties are tested before nearer hits, so a face a hair closer joins the list
                    // instead of replacing it. With K 0.5, a t of 0.49995 is added and K drops to
                    // 0.49995; a t of 0.4 starts a new list.
                    if (uHits < s_uMaxHits)
                        axHits[uHits++] = Hit{bEdge, Kelto_Physics_Environment::GetFaceFlags(uFace), uFace, xNormal};
                    K = Kelto_Maths::Min(t, K);
                }
                else if (t < K)
                {
                    K = t;
                    axHits[0] = Hit{bEdge, Kelto_Physics_Environment::GetFaceFlags(uFace), uFace, xNormal};
                    uHits = 1;
                }
            }
            // With K 0.5 and L 0.2 the body may go 0.1 - 0.005 = 0.095. Nearer than the back-off
            // it stays put rather than moving backwards.
            E = K < 1.0f ? Kelto_Maths::Max(K * L - s_fBackOff, 0.0f) : L;
        }
        else
        {
            Kelto_Physics_CCDCollision xCollision;
            u32 uCollisions = 0;
            E = SweepSphereSet(D, L, xCollision, uCollisions);
            if (uCollisions)
            {
                const u32 uFace = xCollision.m_uFaceID;
                Kelto_AVector3 xNormal = (Kelto_Physics_Environment::GetFaceVertex(uFace, 1) -
                                          Kelto_Physics_Environment::GetFaceVertex(uFace, 0)) ^
                                         (Kelto_Physics_Environment::GetFaceVertex(uFace, 2) -
                                          Kelto_Physics_Environment::GetFaceVertex(uFace, 0));
                xNormal.NormaliseReturningMagnitude();
                axHits[0] = Hit{xCollision.m_bEdge, xCollision.m_uFaceFlags, uFace, xNormal};
                uHits = 1;
            }
        }

        // The bodies.
        if (E > 0.0f)
        {
            Kelto_Physics_BroadphaseResults xBodies;
            const bool bTestBodies = HasFlag(KELTO_RB_ACTOR_MOVE_TESTS_BODIES) &&
                                     !HasFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_C);
            xBodies.QueryForProxy(m_xBounds, !HasFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_B), bTestBodies, bTestBodies);
            // A fraction of D * E, the part the environment left, not of xMove. A body hit is
            // therefore the nearer one and takes over the hit list.
            float M = 1.0f;
            const Kelto_OBB xShape = BodyBox(*this);
            const Kelto_Physics_CCDShape xSwept(&xShape,
                                                m_iCollisionProxy == COLLISION_PROXY_SPHERE
                                                    ? Kelto_Physics_CCDShape::QUERY_SPHERE
                                                    : (m_iCollisionProxy == COLLISION_PROXY_SPHERES
                                                           ? Kelto_Physics_CCDShape::QUERY_CAPSULE
                                                           : Kelto_Physics_CCDShape::QUERY_BOX),
                                                m_xPosition, m_xPosition + D * E);
            for (const Kelto_Physics_BroadphaseResultNode* pxNode = xBodies.GetFirst(); pxNode && M >= 0.0f;
                 pxNode = pxNode->GetNext())
            {
                Kelto_Physics_RigidBodyInstance* pxOther = pxNode->GetObject();
                if (pxOther == this || !MayCollide(*this, *pxOther) || !pxOther->GetDefinition())
                    continue;
                if (pxOther->GetCollisionProxy() != COLLISION_PROXY_POLYGONAL)
                {
                    Kelto_AVector3 xNormal;
                    bool bHit = false;
                    if (m_iCollisionProxy == COLLISION_PROXY_BOX && pxOther->GetCollisionProxy() == COLLISION_PROXY_BOX)
                    {
                        float fTime = M;
                        // M changes only for accepted hits, so a contact whose normal points along
                        // the motion, one the body is already leaving, cannot hold it back.
                        bHit = Kelto_Physics_CCD_SweptBoxBox(xShape, BodyBox(*pxOther), D * E, fTime, xNormal, false) &&
                               xNormal.Dot(D) <= 0.0f;
                        if (bHit)
                            M = fTime;
                    }
                    else
                    {
                        float fBackOut = 0.0f;
                        float fDepth = 0.0f;
                        const Kelto_Physics_CCDShape xAtRest(pxOther, pxOther->m_xPosition, pxOther->m_xPosition);
                        if (Swept_MPR_Test(xSwept, xAtRest, xNormal, fBackOut, fDepth) && xNormal.Dot(D) <= 0.0f)
                        {
                            // The test reports how much of the sweep must be undone: 0.25 makes
                            // the hit fraction 0.75. A value of 1 or more means the shapes overlap
                            // from the start, so the body may not advance at all.
                            if (fBackOut >= 1.0f)
                            {
                                M = 0.0f;
                                bHit = true;
                            }
                            else if (1.0f - fBackOut < M)
                            {
                                M = 1.0f - fBackOut;
                                bHit = true;
                            }
                        }
                    }
                    if (bHit)
                    {
                        xNormal.NormaliseReturningMagnitude();
                        axHits[0] = Hit{false, pxOther->m_usSurfaceFlags, s_uNoPolygon, xNormal};
                        uHits = 1;
                        pxObstacle = pxOther;
                    }
                    continue;
                }
                const Kelto_Physics_RigidBodyDefinition& xDefinition = *pxOther->GetDefinition();
                if (!xDefinition.m_pxCollisionMesh)
                {
                    KELTO_ASSERTF(false, "Polygonal Proxy object has no collision mesh - associated Guid is %d",
                                  static_cast<int>(pxOther->GetOwnerGuid()));
                    continue;
                }
                Kelto_Physics_CollisionMeshIterator xIterator(xDefinition.m_pxCollisionMesh);
                for (Kelto_AVector3 axLocal[3]; xIterator.GetTriangle(axLocal); xIterator.Next())
                {
                    const Kelto_Physics_Triangle xTriangle(pxOther->ToWorld(axLocal[0]) + pxOther->GetOrigin(),
                                                           pxOther->ToWorld(axLocal[1]) + pxOther->GetOrigin(),
                                                           pxOther->ToWorld(axLocal[2]) + pxOther->GetOrigin());
                    Kelto_AVector3 xNormal;
                    bool bEdge = false;
                    float f = 2.0f;
                    if (!bBoxKind)
                    {
                        float fBackOut = 0.0f;
                        float fDepth = 0.0f;
                        if (Swept_MPR_Test(xSwept, Kelto_Physics_CCDShape(&xTriangle), xNormal, fBackOut, fDepth) &&
                            xNormal.Dot(D) < -0.0001f)
                            f = 1.0f - fBackOut;
                    }
                    else
                    {
                        u32 uAxis = 0;
                        f = Kelto_Physics_CCD_SweptBoxTriangle(xShape, xTriangle, D * E, uAxis, true, xNormal, bEdge);
                    }
                    if (f < 0.0f)
                    {
                        // An overlap at the start. The value also ends the loop over bodies, and E
                        // becomes 0, so the body is held for this attempt without a report to the
                        // obstacle.
                        M = -1.0f;
                        break;
                    }
                    // Neighbouring triangles can be reached at the same fraction; of those, the
                    // normal most opposed to the motion is kept, so the result does not hang on
                    // the order of the triangles in the mesh.
                    const bool bTieWins = f == M && pxObstacle && uHits && xNormal.Dot(D) < axHits[0].m_xNormal.Dot(D);
                    if (f < M || bTieWins)
                    {
                        M = f;
                        axHits[0] = Hit{bEdge, static_cast<u16>(pxOther->m_usSurfaceFlags | xIterator.GetFlags()),
                                        s_uNoPolygon, xNormal};
                        uHits = 1;
                        pxObstacle = pxOther;
                    }
                }
            }
            if (M < 0.0f)
            {
                E = 0.0f;
            }
            else if (M < 1.0f)
            {
                E = Kelto_Maths::Max(M * E - s_fBackOff, 0.0f);
                KELTO_ASSERT(pxObstacle, "Code bug: null pointer");
                if (pxObstacle)
                {
                    // The obstacle may belong to another island: only atomic changes and locked lists touch it.
                    if (pxObstacle->IsAsleep() && !pxObstacle->IsStatic())
                    {
                        std::atomic_ref<float>(pxObstacle->m_fRestTime).store(0.0f, std::memory_order_relaxed);
                        pxObstacle->SetFlag(KELTO_RB_ASLEEP, false);
                    }
                    AddObjectCollisionReport(*pxObstacle);
                    pxObstacle->AddObjectCollisionReport(*this);
                    Kelto_Physics_RestFrame* pxFrame = pxObstacle->GetOwnRestFrame();
                    if (pxFrame && !HasFlag(KELTO_RB_OWNS_REST_FRAME) && uHits &&
                        axHits[0].m_xNormal.Dot(g) < s_fGroundDot)
                        AttachToRestFrame(pxFrame);
                }
            }
        }

        if (E > 0.0f)
        {
            m_xPosition += D * E;
            // The back-off stays in L: after 0.095 of 0.2 there is 0.105 left to spend on the
            // slide.
            L -= E;
        }
        if (L < e2)
            break;
        SetFlag(KELTO_RB_TOUCHED_ANYTHING, true);
        if (!uHits)
            break;
        for (u32 i = 0; i < uHits; ++i)
        {
            if (axHits[i].m_uPolygonId == s_uNoPolygon)
                continue;
            AddEnvironmentCollisionReport(axHits[i].m_uPolygonId, axHits[i].m_xNormal, m_xPosition);
            // Touching the environment ends any ride. A body hit has replaced the environment
            // hits, so a frame attached just above is not dropped again.
            ReleaseRestFrame();
        }
        u32 uChosen = 0;
        for (u32 i = 1; i < uHits; ++i)
        {
            const Hit& xNew = axHits[i];
            const Hit& xHeld = axHits[uChosen];
            // Faces win over edges, and within a kind the normal most opposed to the motion wins:
            // a face at -0.3 beats an edge at -0.9, while a face at -0.9 beats both.
            if ((!xNew.m_bEdge && xHeld.m_bEdge) ||
                (xNew.m_bEdge == xHeld.m_bEdge && xNew.m_xNormal.Dot(D) < xHeld.m_xNormal.Dot(D)))
                uChosen = i;
        }
        const Hit& xChosen = axHits[uChosen];
        const Kelto_AVector3 N = xChosen.m_xNormal;
        float c = N.Dot(g);

        // Bodies that shed actors push them off sideways.
        if (pxObstacle && pxObstacle->HasFlag(KELTO_RB_ACTORS_SLIDE_OFF) && c < s_fGroundDot)
        {
            // A mover with sideways intent keeps its own direction; otherwise it is sent away from
            // the obstacle's centre. Setting c to 0 makes the top count as a wall, so the slope
            // test below does not take it for a floor.
            const Kelto_AVector3 xWanted = Across(m_xStepAcceleration, g);
            if (xWanted.MagnitudeSquared() >= 0.000625f)
            {
                D = xWanted;
                D.NormaliseReturningMagnitude();
                c = 0.0f;
                bSlid = true;
            }
            else
            {
                Kelto_AVector3 p = Across(m_xPosition - pxObstacle->m_xPosition, g);
                if (p.Magnitude() > 0.0f)
                {
                    p.NormaliseReturningMagnitude();
                    D = p;
                    c = 0.0f;
                    bSlid = true;
                }
            }
            if (bSlid)
            {
                const float fAlong = m_xActorVelocity.Dot(g);
                if (Kelto_Maths::Abs(fAlong) > 10.0f)
                    m_xActorVelocity = Across(m_xActorVelocity, g) + g * (fAlong > 0.0f ? 10.0f : -10.0f);
            }
        }

        // What may be climbed.
        auto Climbable = [this](u16 usFlags) {
            // Two rules: with a surface mask one masked bit is enough to forbid climbing, without
            // it the climbable bit must be present.
            return HasFlag(KELTO_RB_USE_SURFACE_MASK) ? (usFlags & m_usSurfaceMask) == 0
                                                      : (usFlags & s_usClimbableFlag) != 0;
        };
        bool bClimbable = HasFlag(KELTO_RB_USE_SURFACE_MASK);
        if (!xChosen.m_bEdge)
        {
            bClimbable = Climbable(xChosen.m_usSurfaceFlags);
        }
        else if (m_iCollisionProxy != COLLISION_PROXY_BOX || uHits > 1)
        {
            // Faces win the choice, so all hits are edges here. Only bits shared by all of them
            // remain: 0x10 with 0x00 gives 0, which is not climbable without a mask and not
            // forbidden with one.
            u16 usEdgeFlags = 0xFFFF;
            for (u32 i = 0; i < uHits; ++i)
            {
                if (axHits[i].m_bEdge)
                    usEdgeFlags = static_cast<u16>(usEdgeFlags & axHits[i].m_usSurfaceFlags);
            }
            bClimbable = Climbable(usEdgeFlags);
        }

        if (bClimbable || c < (xChosen.m_bEdge ? s_fEdgeGroundDot : s_fGroundDot))
        {
            SetFlag(KELTO_RB_GROUND_CONTACT | KELTO_RB_ON_GROUND, true);
            m_xActorVelocity.Zero();
        }
        // Grounded with no wish to move sideways, the body stops here; deflecting the rest of the
        // move would let it creep down the slope.
        if (HasFlag(KELTO_RB_GROUND_CONTACT) && Across(m_xStepAcceleration, g).MagnitudeSquared() < s_fStandingStillSquared)
            break;
        if (bClimbable && c > s_fGroundDot && c < -s_fGroundDot)
        {
            // Steep climbable surfaces turn the move upwards: against a sideways part of 1, the
            // factor 30 makes the unit direction about 0.999 against gravity. The deflection below
            // then bends it along the surface.
            D = Across(D, g) + g * -30.0f;
            D.NormaliseReturningMagnitude();
        }

        // Deflection along what was met.
        const float q = -D.Dot(N);
        const bool bKeepSpeed = HasFlag(KELTO_RB_KEEP_SPEED_WHEN_DEFLECTED) ||
                                (bClimbable && HasFlag2(KELTO_RB2_KEEP_SPEED_ON_STEEP_SURFACES));
        if (q > 0.0f)
        {
            // One percent more than needed to cancel the inward part, so the slide leads slightly
            // off the surface: q 0.6 is pushed by 0.606. The actor velocity loses exactly its part
            // along N.
            const Kelto_AVector3 p = N * (q * 1.01f);
            m_xActorVelocity = m_xActorVelocity - N * m_xActorVelocity.Dot(N);
            const float fFall = m_xActorVelocity.Dot(g);
            if (bDescending && !HasFlag(KELTO_RB_ON_GROUND) && fFall >= 0.0f && fFall < 0.001f)
            {
                SetFlag(KELTO_RB_ON_GROUND, true);
                m_xActorVelocity.Zero();
            }
            // A move kept at full length would carry a nearly head-on hit's small remainder, mostly the push
            // off the surface, the whole way: back from a wall, or up off the floor.
            if (bKeepSpeed && (D + N * q).Magnitude() < s_fLeastKeptSlide)
                break;
            D += p;
            if (HasFlag(KELTO_RB_STEEP_SLOPE_CORRECTION) && c > s_fGroundDot && c < 0.0f && !bClimbable &&
                D.Dot(g) < 0.0f)
            {
                // No climbing slopes steeper than 45 degrees by sliding up them.
                D = D - p;
                // The slope is treated as an upright wall: its normal loses the part along
                // gravity, so the sideways motion into the slope goes and the rest runs along it.
                Kelto_AVector3 xAcross = N - g * c;
                if (xAcross.Magnitude() <= 0.01f)
                    break;
                xAcross.NormaliseReturningMagnitude();
                if (bKeepSpeed && (D - xAcross * D.Dot(xAcross)).Magnitude() < s_fLeastKeptSlide)
                    break;
                D = D - xAcross * (D.Dot(xAcross) * 1.01f);
            }
        }
        // D was a unit vector, so r is the share of the move that survives. Meeting a wall at 45
        // degrees leaves about 0.707, and an L of 0.105 shrinks to about 0.074; with kept speed L
        // stays whole.
        const float r = D.NormaliseReturningMagnitude();
        if (r < e3)
            break;
        if (!bKeepSpeed)
            L *= r;
    }

    // Completion.
    m_xLinearVelocity = (m_xPosition - m_xPreviousPosition) * fInverseSteps;
    if (s != 0.0f)
        m_xLinearVelocity = m_xLinearVelocity * (1.0f / s);
    if (bSlid)
    {
        // Sliding off a body must not leave the actor standing on it, whatever an earlier attempt
        // set.
        SetFlag(KELTO_RB_ON_GROUND | KELTO_RB_GROUND_CONTACT, false);
    }
    else if (HasFlag(KELTO_RB_TOUCHED_ANYTHING) && bDescending && !HasFlag(KELTO_RB_ON_GROUND))
    {
        const float fFall = m_xLinearVelocity.Dot(g);
        // Catches rest without a ground normal, as between two steep slopes: the body wanted to
        // fall, touched something and hardly sank.
        if (fFall >= 0.0f && fFall < 0.001f)
        {
            SetFlag(KELTO_RB_ON_GROUND, true);
            m_xActorVelocity.Zero();
        }
    }
    if (HasFlag(KELTO_RB_VEHICLE_MOVEMENT))
        FollowGround();
    else
        UpdateBounds(false);
}
