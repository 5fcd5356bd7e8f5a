/*
 * Stands in for a body or box with a row of one to four equal spheres and finds how far that row
 * can move before it meets a triangle of the environment. One of the Build methods must fill the
 * centres, count and radius first; Translate can then shift the row, and the sweeps read it
 * without changing it. The two public-facing sweeps hand their work to Sweep and differ in how
 * they pass on the hit. Distances along a sweep are multiples of xMotion, so they are lengths only
 * when xMotion has length one.
 */
#include "kelto/independent/physics/kelto_physics_spherechain.h"

#include "kelto/independent/physics/kelto_physics_ccd.h"
#include "kelto/independent/physics/kelto_physics_placement.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"

float Kelto_Physics_SphereChain::GetLargestHalfExtent(const Kelto_OBB& xBox)
{
    const Kelto_AVector3& h = xBox.GetHalfExtents();
    return Kelto_Maths::Max(h.x, Kelto_Maths::Max(h.y, h.z));
}

float Kelto_Physics_SphereChain::GetSmallestHalfExtent(const Kelto_OBB& xBox)
{
    const Kelto_AVector3& h = xBox.GetHalfExtents();
    return Kelto_Maths::Min(h.x, Kelto_Maths::Min(h.y, h.z));
}

// Returns direction and reach in one vector: the box column of the capsule's axis scaled by
// fLength. BuildCapsule takes the two apart again.
void Kelto_Physics_SphereChain::GetCapsuleAxisAndRadius(const Kelto_OBB& xBox, Kelto_AVector3& xAxis, float& fRadius)
{
    u32 uAxis;
    float fLength;
    Kelto_Physics_CCD_GetCapsuleAxis(xBox.GetHalfExtents(), uAxis, fLength, fRadius);
    xAxis = xBox.GetOrientation().m_axColumns[uAxis] * fLength;
}

// The length L of xAxis is the reach from the centre to the tip, rounded end included, so the
// outer spheres sit at L - fRadius. With L = 3 and radius 1 the ratio 3 gives 4 spheres, at 2,
// 0.67, -0.67 and -2 along the axis.
void Kelto_Physics_SphereChain::BuildCapsule(const Kelto_AVector3& xCentre, const Kelto_AVector3& xAxis, float fRadius)
{
    const float L = xAxis.Magnitude();
    m_fRadius = fRadius;
    // A zero radius gives ratio 0, which the clamp turns into two spheres, instead of a division
    // by zero.
    const float fRatio = fRadius > 0.0f ? L / fRadius : 0.0f;
    // Long enough for any real shape; the clamp below keeps 2 to 4.
    const int iNumber = static_cast<int>(Kelto_Maths::Min(fRatio, 8.0f)) + 1;
    // The lower limit of 2 also keeps the division by m_uNumber - 1 below valid.
    m_uNumber = static_cast<u32>(Kelto_Maths::ClampToRange(iNumber, 2, 4));
    // An axis without length has no direction; the zero vector then puts all centres on xCentre.
    const Kelto_AVector3 a = L > 0.0f ? xAxis * (1.0f / L) : Kelto_Maths::ZeroAVector3;
    m_axCentres[0] = xCentre + a * (L - fRadius);
    const Kelto_AVector3 xStep = a * (2.0f * (L - fRadius) / static_cast<float>(m_uNumber - 1));
    for (u32 i = 1; i < m_uNumber; ++i)
        m_axCentres[i] = m_axCentres[i - 1] - xStep;
}

void Kelto_Physics_SphereChain::BuildFromBox(const Kelto_OBB& xBox, bool bCapsule)
{
    if (!bCapsule)
    {
        m_uNumber = 1;
        // The sphere reaches the farthest face but not the corners: half extents 1, 2, 3 give
        // radius 3, while a corner is about 3.74 from the centre.
        m_fRadius = GetLargestHalfExtent(xBox);
        m_axCentres[0] = xBox.GetCentre();
        return;
    }
    Kelto_AVector3 xAxis;
    float fRadius;
    GetCapsuleAxisAndRadius(xBox, xAxis, fRadius);
    BuildCapsule(xBox.GetCentre(), xAxis, fRadius);
}

// Takes the shape from the body's collision proxy. Without a definition the chain is still usable,
// as a single point at the body's position.
void Kelto_Physics_SphereChain::BuildFromBody(const Kelto_Physics_RigidBodyInstance& xBody)
{
    const Kelto_Physics_RigidBodyDefinition* pxDefinition = xBody.GetDefinition();
    m_uNumber = 1;
    m_axCentres[0] = xBody.m_xPosition;
    m_fRadius = 0.0f;
    if (!pxDefinition)
        return;
    switch (xBody.GetCollisionProxy())
    {
    case COLLISION_PROXY_SPHERE:
        m_fRadius = pxDefinition->GetLargestHalfExtent();
        break;
    case COLLISION_PROXY_SPHERES:
    {
        u32 uAxis;
        float fLength;
        float fRadius;
        Kelto_Physics_CCD_GetCapsuleAxis(xBody.GetHalfExtents(), uAxis, fLength, fRadius);
        // The unit vector of the chosen local axis. Turned to world space and scaled by fLength,
        // it plays the part that the box column plays in GetCapsuleAxisAndRadius.
        const Kelto_AVector3 xLocal(uAxis == 0 ? 1.0f : 0.0f, uAxis == 1 ? 1.0f : 0.0f, uAxis == 2 ? 1.0f : 0.0f);
        BuildCapsule(xBody.m_xPosition, xBody.ToWorld(xLocal) * fLength, fRadius);
        break;
    }
    default:
        // Other proxies get a small core sphere inside the box: half extents 0.2, 0.5 and 1 give
        // radius 0.1. The sweep then stops the body when this core reaches a face, not when its
        // surface does.
        m_fRadius = 0.5f * pxDefinition->GetSmallestHalfExtent();
        break;
    }
}

void Kelto_Physics_SphereChain::Translate(const Kelto_AVector3& xOffset)
{
    for (u32 i = 0; i < m_uNumber; ++i)
        m_axCentres[i] += xOffset;
}

// Tries each sphere against each face that the motion does not leave, and keeps the earliest
// contact. fResult shrinks with each hit and is handed to the next test as its limit. xCollision
// is written on a hit only, so bHit has to be read first.
float Kelto_Physics_SphereChain::Sweep(const Kelto_AVector3& xMotion, float fMaximum,
                                       const Kelto_Physics_EnvironmentFeatures& xCache,
                                       Kelto_Physics_CCDCollision& xCollision, bool& bHit) const
{
    float fResult = fMaximum;
    bHit = false;
    for (const void* pEntry = xCache.GetFirst(); pEntry; pEntry = xCache.GetNextFace(pEntry))
    {
        const u32 uFace = xCache.GetFaceID(pEntry);
        Kelto_AVector3 v[3];
        xCache.GetFaceVertices(uFace, v);
        // The normal follows from the order of the vertices, so that order decides which side of
        // the face is its front.
        Kelto_AVector3 n = (v[1] - v[0]) ^ (v[2] - v[0]);
        n.NormaliseReturningMagnitude();
        // The motion leaves the face's front side.
        if ((-n).Dot(xMotion) < -0.0001f)
            continue;
        for (u32 i = 0; i < m_uNumber; ++i)
        {
            bool bFront = false;
            bool bEdge = false;
            float t = 0.0f;
            Kelto_AVector3 xContactNormal;
            if (!Kelto_Physics_Placement::SweptSphereIntersectsTriangle(m_axCentres[i], xMotion, m_fRadius, v[0], v[1],
                                                                        v[2], n, &xCache, fResult, bFront, t, bEdge,
                                                                        xContactNormal))
                continue;
            if (t > -0.0001f && bFront)
            {
                // A contact up to 0.0001 behind the start counts as one at the start, so the
                // result cannot be negative.
                t = Kelto_Maths::Max(0.0f, t);
                if (t <= fResult)
                {
                    fResult = t;
                    // From the sphere's centre at the moment of contact, one radius back against
                    // the contact normal.
                    xCollision.m_xPoint = m_axCentres[i] + xMotion * t - xContactNormal * m_fRadius;
                    xCollision.m_uFaceID = uFace;
                    xCollision.m_uFaceFlags = xCache.GetFaceFlags(uFace);
                    xCollision.m_bEdge = bEdge;
                    bHit = true;
                }
            }
            else if (t > -m_fRadius)
            {
                // Overlapping the face already: no motion is free.
                xCollision.m_xPoint = n;
                xCollision.m_uFaceID = uFace;
                xCollision.m_uFaceFlags = xCache.GetFaceFlags(uFace);
                xCollision.m_bEdge = false;
                bHit = true;
                // Leaves at once, whatever other faces would give, since no result can be lower
                // than zero.
                return 0.0f;
            }
        }
    }
    // Stops a shortened motion just before the contact: a hit at 0.8 returns 0.795, one at 0.003
    // returns 0. A hit exactly at fMaximum is returned unshortened, so bHit and not the result
    // tells whether something was met.
    if (fResult != fMaximum)
        fResult = Kelto_Maths::Max(fResult - 0.005f, 0.0f);
    return fResult;
}

float Kelto_Physics_SphereChain::SweepAgainstEnvironment(const Kelto_AVector3& xMotion, float fMaximum,
                                                         const Kelto_Physics_EnvironmentFeatures& xCache,
                                                         Kelto_AVector3& xHitPoint, u32& uFaceID, bool& bEdge) const
{
    Kelto_Physics_CCDCollision xCollision;
    bool bHit = false;
    const float fResult = Sweep(xMotion, fMaximum, xCache, xCollision, bHit);
    // Without a hit the three outputs keep the caller's values, so they should be set before the
    // call.
    if (bHit)
    {
        xHitPoint = xCollision.m_xPoint;
        uFaceID = xCollision.m_uFaceID;
        bEdge = xCollision.m_bEdge;
    }
    return fResult;
}

float Kelto_Physics_SphereChain::SweepAgainstEnvironmentForBody(const Kelto_AVector3& xMotion, float fMaximum,
                                                                const Kelto_Physics_EnvironmentFeatures& xCache,
                                                                Kelto_Physics_CCDCollision& xCollision,
                                                                u32& uNumberOfCollisions) const
{
    // The count is written on a hit only, and the sweep yields one collision at most, so the
    // caller has to start it at zero.
    KELTO_ASSERT(uNumberOfCollisions == 0, "Expected collision number to be zero initially");
    bool bHit = false;
    const float fResult = Sweep(xMotion, fMaximum, xCache, xCollision, bHit);
    if (bHit)
        uNumberOfCollisions = 1;
    return fResult;
}
