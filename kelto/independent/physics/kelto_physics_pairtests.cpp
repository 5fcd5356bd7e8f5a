// The three pair tests of a pairing: box against box, collision mesh against
// any body, and the convex test for everything else. Each is continuous: a
// body that moved further than a fraction of its size is swept and moved back
// to the moment of first contact before the contacts are found.

#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_ccd.h"
#include "kelto/independent/physics/kelto_physics_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_pairing.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"

namespace
{
const u32 uNumberOfSeparatingAxes = 15;
const u32 s_uMaxPoints = Kelto_Physics_ContactSet::MAX_CONTACTS;
// A box's support feature is a face only while the face is within about 0.8 degrees of the normal; a crate
// resting a degree or two askew on another would touch it at one corner, and a pile of them sinks into itself
// under its own weight. Faces that face each other to within this cosine (about 25 degrees) are clipped
// against each other instead.
const float s_fTiltedFaceCosine = 0.9f;
const float s_fSupportFaceCosine = 0.9999f;

Kelto_AVector3 Row(const Kelto_AMatrix3x3& m, unsigned i)
{
    return Kelto_AVector3(m.GetElement(i, 0), m.GetElement(i, 1), m.GetElement(i, 2));
}

Kelto_AVector3 Displacement(const Kelto_Physics_RigidBodyInstance* pxInstance)
{
    return pxInstance->m_xPosition - pxInstance->m_xPreviousPosition;
}

float SmallestSize(const Kelto_Physics_RigidBodyInstance* pxInstance)
{
    return pxInstance->GetDefinition() ? pxInstance->GetDefinition()->GetSmallestHalfExtent() : 0.0f;
}

float LargestSize(const Kelto_Physics_RigidBodyInstance* pxInstance)
{
    return pxInstance->GetDefinition() ? pxInstance->GetDefinition()->GetLargestHalfExtent() : 0.0f;
}

// A body keeps its axes as the rows of its orientation, a box as the columns of its own.
Kelto_OBB BoxOf(const Kelto_Physics_RigidBodyInstance* pxInstance)
{
    Kelto_AMatrix3x3 xAxes = pxInstance->m_xOrientation;
    xAxes.Transpose();
    return Kelto_OBB(pxInstance->GetHalfExtents(), pxInstance->m_xPosition, xAxes);
}

// Moving a body is only done to bodies of the island being solved.
bool MayMove(const Kelto_Physics_RigidBodyInstance* pxInstance)
{
    return pxInstance->IsDynamic();
}

void MoveBack(Kelto_Physics_RigidBodyInstance* pxInstance, const Kelto_AVector3& xDisplacement, float fFraction)
{
    if (MayMove(pxInstance) && !pxInstance->IsActor())
        pxInstance->m_xPosition -= xDisplacement * fFraction;
}

// The mesh's triangles in world space: corners · R + the reference point.
class WorldTriangles
{
public:
    WorldTriangles(const Kelto_Physics_RigidBodyInstance* pxMesh, const Kelto_AVector3& xOrigin)
        : m_xIterator(pxMesh->GetDefinition()->m_pxCollisionMesh), m_xOrientation(pxMesh->m_xOrientation),
          m_xOrigin(xOrigin)
    {
        m_xIterator.Reset();
    }
    bool Next(Kelto_Physics_Triangle& xTriangle)
    {
        Kelto_AVector3 axCorners[3];
        if (!m_xIterator.GetTriangle(axCorners))
            return false;
        m_xIterator.Next();
        for (int i = 0; i < 3; ++i)
            xTriangle[i] = Row(m_xOrientation, 0) * axCorners[i].x + Row(m_xOrientation, 1) * axCorners[i].y +
                           Row(m_xOrientation, 2) * axCorners[i].z + m_xOrigin;
        return true;
    }

private:
    Kelto_Physics_CollisionMeshIterator m_xIterator;
    Kelto_AMatrix3x3 m_xOrientation;
    Kelto_AVector3 m_xOrigin;
};

// The reference point of a body without writing it: a static mesh body may be tested by several solves at once.
Kelto_AVector3 ReferencePoint(Kelto_Physics_RigidBodyInstance* pxInstance)
{
    if (MayMove(pxInstance))
    {
        pxInstance->UpdateOrigin();
        return pxInstance->GetOrigin();
    }
    const Kelto_AVector3 c = pxInstance->GetDefinition()->m_xCentreOffset;
    const Kelto_AMatrix3x3& m = pxInstance->m_xOrientation;
    return pxInstance->m_xPosition - (Row(m, 0) * c.x + Row(m, 1) * c.y + Row(m, 2) * c.z);
}

// Contact points between the other body O and one triangle of the mesh; n points from the triangle to O.
u32 TriangleContactPoints(const Kelto_Physics_RigidBodyInstance* pxOther, const Kelto_Physics_Triangle& xTriangle,
                          const Kelto_AVector3& n, float fDepth, Kelto_AVector3* axOnMesh, Kelto_AVector3* axOnOther)
{
    if (pxOther->GetCollisionProxy() == COLLISION_PROXY_BOX || pxOther->GetCollisionProxy() == COLLISION_PROXY_POLYGONAL)
        return Kelto_Physics_CCD_GetBoxTriangleContactPoints(axOnOther, axOnMesh, BoxOf(pxOther), xTriangle, n);
    const Kelto_Physics_CCDShape xShape(pxOther, pxOther->m_xPosition, pxOther->m_xPosition);
    const u32 uCount = Kelto_Physics_CCD_GetShapeTriangleContactPoint(axOnOther, xShape, xTriangle, n);
    for (u32 i = 0; i < uCount; ++i)
        axOnMesh[i] = axOnOther[i] + n * (fDepth > 0.0f ? fDepth : 0.0f);
    return uCount;
}

// The face of a box that lies furthest against n, however far it is tilted: the face across the axis closest to
// n, its corners in the support feature's order. Returns |cos| of the angle between that axis and n.
float SupportFace(const Kelto_OBB& xBox, const Kelto_AVector3& n, Kelto_AVector3* axFace)
{
    const Kelto_AVector3* axAxes = xBox.GetOrientation().m_axColumns;
    const Kelto_AVector3& h = xBox.GetHalfExtents();
    const float s[3] = {-n.Dot(axAxes[0]), -n.Dot(axAxes[1]), -n.Dot(axAxes[2])};
    const Kelto_AVector3 a[3] = {axAxes[0] * h.x, axAxes[1] * h.y, axAxes[2] * h.z};
    static const int s_aiFaceSpan[3][2] = {{1, 2}, {0, 2}, {1, 0}};
    int i = 0;
    if (Kelto_Maths::Abs(s[1]) > Kelto_Maths::Abs(s[i]))
        i = 1;
    if (Kelto_Maths::Abs(s[2]) > Kelto_Maths::Abs(s[i]))
        i = 2;
    const Kelto_AVector3 q = xBox.GetCentre() + a[i] * (s[i] < 0.0f ? -1.0f : 1.0f);
    const Kelto_AVector3& u = a[s_aiFaceSpan[i][0]];
    const Kelto_AVector3& v = a[s_aiFaceSpan[i][1]];
    axFace[0] = q + u + v;
    axFace[1] = q + u - v;
    axFace[2] = q - u - v;
    axFace[3] = q - u + v;
    return Kelto_Maths::Abs(s[i]);
}

Kelto_AVector3 OntoPlane(const Kelto_AVector3* axFace, const Kelto_AVector3& p)
{
    Kelto_AVector3 f = (axFace[1] - axFace[0]) ^ (axFace[2] - axFace[0]);
    f.NormaliseReturningMagnitude();
    return p - f * (p - axFace[0]).Dot(f);
}

// Two overlapping boxes whose facing faces are tilted against each other: the less aligned (incident) face
// clipped by the better aligned (reference) face, keeping the points that lie inside the other box, paired
// with their projections onto the reference face. 0 when the faces are aligned closely enough for the
// support features (which then meet face to face), too far apart to count as facing, or nothing is left.
u32 TiltedFaceContactPoints(const Kelto_OBB& xA, const Kelto_OBB& xB, const Kelto_AVector3& n,
                            Kelto_AVector3* axOnA, Kelto_AVector3* axOnB)
{
    Kelto_AVector3 axFaceA[4];
    Kelto_AVector3 axFaceB[4];
    const float fCosineA = SupportFace(xA, n, axFaceA);
    const float fCosineB = SupportFace(xB, -n, axFaceB);
    if ((fCosineA > s_fSupportFaceCosine && fCosineB > s_fSupportFaceCosine) || fCosineA < s_fTiltedFaceCosine ||
        fCosineB < s_fTiltedFaceCosine)
        return 0;
    const bool bReferenceA = fCosineA >= fCosineB;
    const Kelto_AVector3* axReference = bReferenceA ? axFaceA : axFaceB;
    Kelto_AVector3 axClipped[8];
    const u32 uClipped = Kelto_Physics_CCD_ClipPolygonByPolygon(axReference, 4, bReferenceA ? axFaceB : axFaceA, 4,
                                                                axClipped);
    u32 uCount = 0;
    for (u32 i = 0; i < uClipped && uCount < s_uMaxPoints; ++i)
    {
        const Kelto_AVector3 xOnReference = OntoPlane(axReference, axClipped[i]);
        const Kelto_AVector3& pA = bReferenceA ? xOnReference : axClipped[i];
        const Kelto_AVector3& pB = bReferenceA ? axClipped[i] : xOnReference;
        // n points from B to A: a point of B beyond A's face along n lies inside A.
        if ((pB - pA).Dot(n) < 0.0f)
            continue;
        axOnA[uCount] = pA;
        axOnB[uCount] = pB;
        ++uCount;
    }
    return uCount;
}
} // namespace

// ---------------------------------------------------------------------------
// Box against box

bool Kelto_Physics_Pairing::CollideBoxes(Kelto_Physics_Pairing* pxPairing)
{
    Kelto_Physics_RigidBodyInstance* pxA = pxPairing->m_pxInstanceA;
    Kelto_Physics_RigidBodyInstance* pxB = pxPairing->m_pxInstanceB;
    const Kelto_AVector3 xDisplacementA = Displacement(pxA);
    const Kelto_AVector3 xDisplacementB = Displacement(pxB);
    const Kelto_AVector3 d = xDisplacementB - xDisplacementA;
    const Kelto_AVector3 c = pxB->m_xPreviousPosition - pxA->m_xPreviousPosition;

    Kelto_AVector3 axAxes[uNumberOfSeparatingAxes];
    for (unsigned i = 0; i < 3; ++i)
    {
        for (unsigned j = 0; j < 3; ++j)
            axAxes[i * 3 + j] = Row(pxA->m_xOrientation, i) ^ Row(pxB->m_xOrientation, j);
        axAxes[9 + i] = Row(pxA->m_xOrientation, i);
        axAxes[12 + i] = Row(pxB->m_xOrientation, i);
    }

    float tFirst = 0.0f;
    float tLast = 1.0f;
    u32 uBestAxis = uNumberOfSeparatingAxes;
    float afOverlap[uNumberOfSeparatingAxes];
    bool abExamined[uNumberOfSeparatingAxes];
    for (u32 k = 0; k < uNumberOfSeparatingAxes; ++k)
    {
        Kelto_AVector3& u = axAxes[k];
        abExamined[k] = u.MagnitudeSquared() >= 0.001f;
        if (!abExamined[k])
            continue;
        if (u.Dot(c) > 0.0f)
            u = -u;
        u.NormaliseReturningMagnitude();
        float pA, rA, pB, rB;
        pxA->GetProjection(u, pA, rA);
        pxB->GetProjection(u, pB, rB);
        const float s = d.Dot(u);
        const float lo = pA - pB - rA - rB;
        const float hi = pA - pB + rA + rB;
        if (lo > Kelto_Maths::Max(0.0f, -s) || Kelto_Maths::Min(0.0f, -s) > hi)
            return false;
        float t0 = 0.0f;
        float t1 = 1.0f;
        if (Kelto_Maths::Abs(s) > 0.00001f)
        {
            t0 = (hi + s) / s;
            t1 = (lo + s) / s;
        }
        const float fEntry = Kelto_Maths::Min(t0, t1);
        const float fExit = Kelto_Maths::Max(t0, t1);
        if (fEntry > tFirst)
        {
            tFirst = fEntry;
            uBestAxis = k;
        }
        tLast = Kelto_Maths::Min(tLast, fExit);
        if (tFirst > tLast)
            return false;
        afOverlap[k] = Kelto_Maths::Min(hi, -lo);
    }

    float fBestOverlap = 1e30f;
    if (tFirst <= 0.0f)
    {
        for (u32 k = 0; k < uNumberOfSeparatingAxes; ++k)
        {
            if (!abExamined[k])
                continue;
            if (!(afOverlap[k] > 0.0f))
                return false;
            if (afOverlap[k] < fBestOverlap)
            {
                fBestOverlap = afOverlap[k];
                uBestAxis = k;
            }
        }
    }
    KELTO_ASSERT(uBestAxis < uNumberOfSeparatingAxes, "Invalid axis");
    if (uBestAxis >= uNumberOfSeparatingAxes)
        return false;

    const Kelto_AVector3 n = axAxes[uBestAxis];
    Kelto_AVector3 axOnA[s_uMaxPoints];
    Kelto_AVector3 axOnB[s_uMaxPoints];
    // A swept contact keeps the support features: its boxes are apart at the moment of contact.
    u32 uCount = 0;
    if (tFirst <= 0.0f)
        uCount = TiltedFaceContactPoints(BoxOf(pxA), BoxOf(pxB), n, axOnA, axOnB);
    if (!uCount)
        uCount = Kelto_Physics_CCD_GetBoxContactPoints(axOnA, axOnB, BoxOf(pxA), BoxOf(pxB), n);
    if (!uCount)
        return false;
    const float fDepth = tFirst > 0.0f ? 0.0f : fBestOverlap;
    AddContacts(pxPairing, pxA, pxB, axOnA, axOnB, uCount, n, fDepth);
    if (UsesContactSolver(pxPairing))
    {
        if (tFirst >= 1.0f)
            return false;
        if (tFirst > 0.0f)
        {
            MoveBack(pxA, xDisplacementA, 1.0f - tFirst);
            MoveBack(pxB, xDisplacementB, 1.0f - tFirst);
        }
    }
    ApplyContactRules(pxPairing, n);
    return true;
}

// ---------------------------------------------------------------------------
// Collision mesh against any body

bool Kelto_Physics_Pairing::CollideMesh(Kelto_Physics_Pairing* pxPairing, Kelto_Physics_RigidBodyInstance* pxMesh,
                                        Kelto_Physics_RigidBodyInstance* pxOther)
{
    const Kelto_AVector3 dM = Displacement(pxMesh);
    const Kelto_AVector3 dO = Displacement(pxOther);
    const Kelto_AVector3 p = dM - dO;
    const bool bSolver = UsesContactSolver(pxPairing);
    Kelto_AVector3 axOnMesh[s_uMaxPoints];
    Kelto_AVector3 axOnOther[s_uMaxPoints];

    bool bSweptHit = false;
    if (p.Magnitude() > 0.9f * Kelto_Maths::Min(SmallestSize(pxMesh), SmallestSize(pxOther)))
    {
        float fBestFraction = 0.0f;
        Kelto_AVector3 xBestNormal(0.0f, 0.0f, 0.0f);
        Kelto_Physics_Triangle xBestTriangle;
        // O's motion relative to the mesh, ending where O is now.
        const Kelto_Physics_CCDShape xOther(pxOther, pxOther->m_xPosition - (dO - dM), pxOther->m_xPosition);
        WorldTriangles xTriangles(pxMesh, ReferencePoint(pxMesh));
        Kelto_Physics_Triangle xTriangle;
        while (xTriangles.Next(xTriangle))
        {
            const Kelto_AVector3 f = xTriangle.GetNormal();
            if (!(p.Dot(f) > 0.001f))
                continue;
            Kelto_AVector3 xNormal;
            float fFraction = 0.0f;
            float fDepth = 0.0f;
            if (!Swept_MPR_Test(xOther, Kelto_Physics_CCDShape(&xTriangle), xNormal, fFraction, fDepth))
                continue;
            if (fFraction > 0.0f && fFraction > fBestFraction)
            {
                fBestFraction = fFraction;
                xBestNormal = -f;
                xBestTriangle = xTriangle;
                bSweptHit = true;
            }
        }
        if (bSweptHit)
        {
            xBestNormal.NormaliseReturningMagnitude();
            float fDepth = 0.0f;
            if (bSolver)
            {
                MoveBack(pxMesh, dM, fBestFraction);
                MoveBack(pxOther, dO, fBestFraction);
                // The triangle moved back with the mesh.
                const Kelto_AVector3 xMeshShift =
                    (MayMove(pxMesh) && !pxMesh->IsActor()) ? dM * -fBestFraction : Kelto_AVector3(0.0f, 0.0f, 0.0f);
                for (int i = 0; i < 3; ++i)
                    xBestTriangle[i] += xMeshShift;
                fDepth = 0.001f;
            }
            const u32 uCount =
                TriangleContactPoints(pxOther, xBestTriangle, -xBestNormal, fDepth, axOnMesh, axOnOther);
            AddContacts(pxPairing, pxMesh, pxOther, axOnMesh, axOnOther, uCount, xBestNormal, fDepth);
        }
    }

    // Discrete phase at the (possibly moved back) positions.
    const Kelto_AVector3 xOrigin = ReferencePoint(pxMesh);
    const int iKind = pxOther->GetCollisionProxy();
    const Kelto_OBB xOtherBox = BoxOf(pxOther);
    const Kelto_Physics_CCDShape xOtherShape(pxOther, pxOther->m_xPosition, pxOther->m_xPosition);
    float fBestDepth = 0.0f;
    Kelto_AVector3 xBestNormal(0.0f, 0.0f, 0.0f);
    WorldTriangles xTriangles(pxMesh, xOrigin);
    Kelto_Physics_Triangle xTriangle;
    while (xTriangles.Next(xTriangle))
    {
        bool bHit = false;
        float fDepth = 0.0f;
        Kelto_AVector3 xNormal; // from the triangle towards O
        if (iKind == COLLISION_PROXY_SPHERE)
        {
            Kelto_AVector3 xClosest;
            bHit = Kelto_Physics_CCD_SphereTrianglePenetration(xTriangle, pxOther->m_xPosition, LargestSize(pxOther),
                                                               fDepth, xNormal, xClosest);
        }
        else if (iKind == COLLISION_PROXY_SPHERES)
        {
            float fSeparation = 0.0f;
            bHit = Kelto_Physics_CCD_MPR_Test(xOtherShape, Kelto_Physics_CCDShape(&xTriangle), xNormal, fSeparation,
                                              false);
            fDepth = -fSeparation;
        }
        else
        {
            bHit = Kelto_Physics_CCD_BoxTrianglePenetration(xOtherBox, xTriangle, fDepth, xNormal);
        }
        if (!bHit)
            continue;
        // From O towards the mesh, as every contact of this pairing is written.
        const Kelto_AVector3 xToMesh = -xNormal;
        if (fDepth > fBestDepth)
        {
            fBestDepth = fDepth;
            xBestNormal = xToMesh;
        }
        const u32 uCount = TriangleContactPoints(pxOther, xTriangle, xNormal, fDepth, axOnMesh, axOnOther);
        AddContacts(pxPairing, pxMesh, pxOther, axOnMesh, axOnOther, uCount, xToMesh, fDepth);
    }
    if (!bSweptHit && !(fBestDepth > 0.0f))
        return false;

    if (bSolver)
    {
        const float fPush = (fBestDepth + 0.001f) * pxPairing->m_fPairMass;
        if (pxMesh->IsActor() && MayMove(pxMesh))
        {
            const Kelto_AVector3 xMove =
                xBestNormal * Kelto_Maths::Min(pxMesh->GetInverseMass(true) * fPush, 0.5f * SmallestSize(pxMesh));
            pxMesh->m_xPosition += xMove;
            pxMesh->m_xOrigin += xMove;
        }
        if (pxOther->IsActor() && MayMove(pxOther))
            pxOther->m_xPosition -=
                xBestNormal * Kelto_Maths::Min(pxOther->GetInverseMass(true) * fPush, 0.5f * SmallestSize(pxOther));
    }
    ApplyContactRules(pxPairing, pxMesh == pxPairing->m_pxInstanceB ? -xBestNormal : xBestNormal);
    return true;
}

// ---------------------------------------------------------------------------
// Convex shapes

bool Kelto_Physics_Pairing::TestConvexSweep(const Kelto_Physics_RigidBodyInstance* pxA,
                                            const Kelto_Physics_RigidBodyInstance* pxB, Kelto_AVector3& xNormal,
                                            float& fFraction, float& fDepth)
{
    return Swept_MPR_Test(Kelto_Physics_CCDShape(pxA), Kelto_Physics_CCDShape(pxB), xNormal, fFraction, fDepth);
}

bool Kelto_Physics_Pairing::TestConvexOverlap(const Kelto_Physics_RigidBodyInstance* pxA,
                                              const Kelto_Physics_RigidBodyInstance* pxB, Kelto_AVector3& xNormal,
                                              float& fDepth)
{
    return Kelto_Physics_CCD_MPR_Test(Kelto_Physics_CCDShape(pxA), Kelto_Physics_CCDShape(pxB), xNormal, fDepth, false);
}

bool Kelto_Physics_Pairing::CollideConvex(Kelto_Physics_Pairing* pxPairing)
{
    Kelto_Physics_RigidBodyInstance* pxA = pxPairing->m_pxInstanceA;
    Kelto_Physics_RigidBodyInstance* pxB = pxPairing->m_pxInstanceB;
    const Kelto_AVector3 dA = Displacement(pxA);
    const Kelto_AVector3 dB = Displacement(pxB);
    const Kelto_AVector3 p = dB - dA;
    const bool bSolver = UsesContactSolver(pxPairing);
    Kelto_AVector3 n(0.0f, 1.0f, 0.0f);
    float fDepth = 0.0f;
    bool bSweptHit = false;
    if (p.Magnitude() > 0.9f * Kelto_Maths::Min(SmallestSize(pxA), SmallestSize(pxB)))
    {
        float fFraction = 0.0f;
        float fSweepDepth = 0.0f;
        if (!TestConvexSweep(pxA, pxB, n, fFraction, fSweepDepth))
            return false;
        bSweptHit = true;
        if (bSolver && p.Dot(n) > -0.00001f)
        {
            MoveBack(pxA, dA, fFraction);
            MoveBack(pxB, dB, fFraction);
        }
    }

    Kelto_AVector3 xOverlapNormal;
    float fSeparation = 0.0f;
    const bool bOverlap = TestConvexOverlap(pxA, pxB, xOverlapNormal, fSeparation);
    if (bOverlap)
    {
        n = xOverlapNormal;
        fDepth = -fSeparation;
        if (bSolver)
        {
            const float fPush = (0.001f + fDepth) * pxPairing->m_fPairMass;
            if (pxA->IsActor() && MayMove(pxA))
                pxA->m_xPosition += n * Kelto_Maths::Min(pxA->GetInverseMass(true) * fPush, 0.9f * SmallestSize(pxA));
            if (pxB->IsActor() && MayMove(pxB))
                pxB->m_xPosition -= n * Kelto_Maths::Min(pxB->GetInverseMass(true) * fPush, 0.9f * SmallestSize(pxB));
        }
    }
    if (!bSweptHit && !bOverlap)
        return false;

    Kelto_AVector3 axOnA[s_uMaxPoints];
    Kelto_AVector3 axOnB[s_uMaxPoints];
    u32 uCount = Kelto_Physics_CCD_GetBoxContactPoints(axOnA, axOnB, BoxOf(pxA), BoxOf(pxB), n);
    if (!uCount)
    {
        axOnA[0] = Kelto_Physics_CCDShape(pxA, pxA->m_xPosition, pxA->m_xPosition).GetSupportPoint(n, false);
        axOnB[0] = Kelto_Physics_CCDShape(pxB, pxB->m_xPosition, pxB->m_xPosition).GetSupportPoint(-n, false);
        uCount = 1;
    }
    AddContacts(pxPairing, pxA, pxB, axOnA, axOnB, uCount, n, fDepth);
    ApplyContactRules(pxPairing, n);
    return true;
}
