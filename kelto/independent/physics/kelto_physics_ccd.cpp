/*
 * Finds contacts between pairs of convex shapes, both at rest and swept over a step. Any two
 * shapes that can give a support point go through portal refinement on their Minkowski difference,
 * while boxes, triangles and spheres also have direct tests, by separating axes or closest points.
 * In the pair tests on boxes, triangles and general shapes a contact normal points from the second
 * shape towards the first, and a support point for a direction d is the one lying least far along
 * d. Once a normal is known, the contact point functions take the facing feature of each shape, a
 * corner, an edge or a face, and clip or project one onto the other.
 */
#include "kelto/independent/physics/kelto_physics_ccd.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>

#include "kelto/independent/physics/kelto_physics_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"

namespace
{
const u32 s_uMaxDiscoveryIterations = 30;
const u32 s_uMaxRefinementIterations = 20;
// Compared with squared lengths. The cross product of two unit axes falls below it when they are
// within about 1.8 degrees of parallel, where its direction is mostly rounding error.
const float s_fShortAxis = 0.001f;

Kelto_AVector3 Normalised(Kelto_AVector3 v)
{
    v.NormaliseReturningMagnitude();
    return v;
}

// Support of a Minkowski difference: the point furthest along n.
class MinkowskiSupport
{
public:
    virtual ~MinkowskiSupport() {}
    virtual Kelto_AVector3 Get(const Kelto_AVector3& n) const = 0;
};

// B - A at the end positions.
class DifferenceSupport : public MinkowskiSupport
{
public:
    DifferenceSupport(const Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB) : m_xA(xA), m_xB(xB) {}
    Kelto_AVector3 Get(const Kelto_AVector3& n) const override
    {
        // The supports used give the point least far along their argument, so -n takes B's
        // furthest point along n and n takes A's least: their difference is the furthest point of
        // B - A along n.
        return m_xB.GetSupportPoint(-n, false) - m_xA.GetSupportPoint(n, false);
    }

private:
    const Kelto_Physics_CCDShape& m_xA;
    const Kelto_Physics_CCDShape& m_xB;
};

// (B at its end swept by m) - (A at its end).
class SweptDifferenceSupport : public MinkowskiSupport
{
public:
    SweptDifferenceSupport(const Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB,
                           const Kelto_AVector3& m)
        : m_xA(xA), m_xB(xB), m_xMotion(m)
    {
    }
    Kelto_AVector3 Get(const Kelto_AVector3& n) const override
    {
        // With m the motion of A relative to B, the sweep runs from the end placement back to the
        // start. If A moves by 3 along x and B rests, B pushed on by 3 lies to A's end as it lay
        // to A's start.
        return m_xB.GetSweptSupportPoint(-n, m_xMotion) - m_xA.GetSupportPoint(n, false);
    }

private:
    const Kelto_Physics_CCDShape& m_xA;
    const Kelto_Physics_CCDShape& m_xB;
    Kelto_AVector3 m_xMotion;
};

struct MPRAnswer
{
    // The shapes overlap when the origin lies inside the difference. A separation below zero is
    // then the depth: a support plane 0.2 beyond the origin gives -0.2. The misses found before
    // refinement leave it at 0.
    bool m_bOverlap;
    Kelto_AVector3 m_xNormal;
    float m_fSeparation;
    // The last support point taken (v1 on the early answer, v4 after refinement).
    Kelto_AVector3 m_xLastSupport;
    // False when discovery ran out of iterations: the normal is then not set.
    bool m_bAnswered;
};

// Portal refinement: v0 must be a point inside the difference other than the origin, and the ray
// from it through the origin is followed outwards. Discovery looks for three support points whose
// triangle the ray passes through; refinement then pushes that triangle out to the surface. A
// support point that does not get past the origin along n proves the shapes apart, with n as the
// separating direction.
MPRAnswer RunMPR(const MinkowskiSupport& xSupport, const Kelto_AVector3& v0, bool bSwept)
{
    MPRAnswer xAnswer;
    xAnswer.m_bOverlap = false;
    xAnswer.m_fSeparation = 0.0f;
    xAnswer.m_bAnswered = true;
    Kelto_AVector3 n = Normalised(-v0);
    Kelto_AVector3 v1 = xSupport.Get(n);
    xAnswer.m_xLastSupport = v1;
    xAnswer.m_xNormal = n;
    if (v1.Dot(n) <= 0.0f)
        return xAnswer;

    n = v1 ^ v0;
    // v0, v1 and the origin are in line. As v1 lies past the origin, the origin is between two
    // points of the difference and so inside it; a cross product of zero could not give the next
    // direction either.
    if (n.MagnitudeSquared() == 0.0f)
    {
        xAnswer.m_bOverlap = true;
        xAnswer.m_xNormal = Normalised(v1 - v0);
        xAnswer.m_fSeparation = -v1.Dot(xAnswer.m_xNormal);
        return xAnswer;
    }
    n = Normalised(n);
    Kelto_AVector3 v2 = xSupport.Get(n);
    xAnswer.m_xNormal = n;
    if (v2.Dot(n) <= 0.0f)
        return xAnswer;
    n = Normalised((v1 - v0) ^ (v2 - v0));
    // The plane through v0, v1 and v2 has to face the origin, so that the next support point is
    // sought on the origin's side. The two corners are exchanged along with the sign so that their
    // winding still matches n, which the side tests below rely on.
    if (n.Dot(v0) > 0.0f)
    {
        const Kelto_AVector3 t = v1;
        v1 = v2;
        v2 = t;
        n = -n;
    }

    Kelto_AVector3 v3;
    for (u32 uIteration = 1;; ++uIteration)
    {
        // After 30 support points without a portal the search is given up. Callers then return
        // false and leave their outputs as they were.
        if (uIteration > s_uMaxDiscoveryIterations)
        {
            if (bSwept)
                KELTO_ASSERT(false, "Swept_MPR_Test: Too many iterations!");
            xAnswer.m_bAnswered = false;
            return xAnswer;
        }
        v3 = xSupport.Get(n);
        if (v3.Dot(n) <= 0.0f)
        {
            xAnswer.m_xNormal = n;
            return xAnswer;
        }
        // The origin lies outside the plane through v0, v1 and v3, so v3 takes the place of v2 and
        // the search turns to that side. The next test does the same for the side of v2; when both
        // pass, the ray goes through the triangle and discovery is over.
        if ((v1 ^ v3).Dot(v0) < 0.0f)
        {
            v2 = v3;
            n = Normalised((v1 - v0) ^ (v3 - v0));
            continue;
        }
        if ((v3 ^ v2).Dot(v0) < 0.0f)
        {
            v1 = v3;
            n = Normalised((v3 - v0) ^ (v2 - v0));
            continue;
        }
        break;
    }

    bool bHit = false;
    for (u32 uIteration = 1;; ++uIteration)
    {
        n = (v2 - v1) ^ (v3 - v1);
        if (n.MagnitudeSquared() == 0.0f)
        {
            KELTO_ASSERT(false, "Code bug: degenerate MPR portal");
            xAnswer.m_bOverlap = false;
            return xAnswer;
        }
        n = Normalised(n);
        // The origin is on the inner side of the portal, all of which belongs to the difference,
        // so overlap is certain. Later rounds just better the normal and the depth, so the flag is
        // not taken back.
        if (n.Dot(v1) >= 0.0f)
            bHit = true;
        const Kelto_AVector3 v4 = xSupport.Get(n);
        xAnswer.m_fSeparation = -v4.Dot(n);
        xAnswer.m_xLastSupport = v4;
        xAnswer.m_xNormal = n;
        xAnswer.m_bOverlap = bHit;
        // Three ends: the surface lies no more than a millionth beyond the portal, the origin is
        // on or past the support plane, or the 20th round is reached, which answers with the best
        // normal so far.
        if ((v4 - v3).Dot(n) <= 1.0e-6f || -v4.Dot(n) >= 0.0f || uIteration == s_uMaxRefinementIterations)
            return xAnswer;
        // v4 splits the portal into three triangles. The signs against the plane through v0, the
        // origin and v4 tell which of them the ray still passes through, and v4 replaces the
        // corner that this triangle does not use.
        const Kelto_AVector3 t = v0 ^ v4;
        if (t.Dot(v1) < 0.0f)
        {
            if (t.Dot(v2) < 0.0f)
                v1 = v4;
            else
                v3 = v4;
        }
        else
        {
            if (t.Dot(v3) < 0.0f)
                v2 = v4;
            else
                v1 = v4;
        }
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Shapes

void Kelto_Physics_CCD_GetCapsuleAxis(const Kelto_AVector3& h, u32& uAxis, float& fLength, float& fRadius)
{
    // The longest half extent becomes the axis, and ties go to z, then y, then x. Half extents
    // (0.3, 0.9, 0.4) give axis 1, length 0.9 and radius 0.4, the larger of the other two. The
    // length counts the round cap.
    if (h.z >= h.x && h.z >= h.y)
        uAxis = 2;
    else if (h.y >= h.x)
        uAxis = 1;
    else
        uAxis = 0;
    const float af[3] = {h.x, h.y, h.z};
    fLength = af[uAxis];
    fRadius = Kelto_Maths::Max(af[(uAxis + 1) % 3], af[(uAxis + 2) % 3]);
}

// Gives the part of the triangle least far along d, which should be of unit length: three points
// when the face is square to d, two for an edge that is, else one corner. The array needs room for
// three.
u32 Kelto_Physics_Triangle::GetSupportFeature(const Kelto_AVector3& d, Kelto_AVector3* axPoints) const
{
    const Kelto_AVector3 n = Normalised(GetNormal());
    // Either side of the face will do, hence the absolute value. The limit allows a tilt of about
    // 0.8 degrees.
    if (Kelto_Maths::Abs(n.Dot(d)) > 0.9999f)
    {
        axPoints[0] = m_axVertices[0];
        axPoints[1] = m_axVertices[1];
        axPoints[2] = m_axVertices[2];
        return 3;
    }
    static const int s_aaiEdges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    for (const auto& aiEdge : s_aaiEdges)
    {
        const Kelto_AVector3& s = m_axVertices[aiEdge[0]];
        const Kelto_AVector3& e = m_axVertices[aiEdge[1]];
        // The limit is a distance along d and not an angle, so a long edge has to be closer to
        // square than a short one.
        if (Kelto_Maths::Abs((e - s).Dot(d)) < 0.0026f)
        {
            axPoints[0] = s;
            axPoints[1] = e;
            return 2;
        }
    }
    int iBest = 0;
    for (int i = 1; i < 3; ++i)
        if (m_axVertices[i].Dot(d) < m_axVertices[iBest].Dot(d))
            iBest = i;
    axPoints[0] = m_axVertices[iBest];
    return 1;
}

// The base that the other constructors build on. With no source set, GetSupportPoint answers with
// the zero vector, which is also what a null body, triangle or ragdoll part leads to.
Kelto_Physics_CCDShape::Kelto_Physics_CCDShape()
    : m_xStart(Kelto_Maths::ZeroAVector3), m_xEnd(Kelto_Maths::ZeroAVector3), m_pxBody(nullptr), m_pxTriangle(nullptr),
      m_pxRagdollPart(nullptr), m_pxQueryShape(nullptr), m_iQueryKind(QUERY_BOX)
{
}

Kelto_Physics_CCDShape::Kelto_Physics_CCDShape(const Kelto_Physics_RigidBodyInstance* pxBody)
    : Kelto_Physics_CCDShape()
{
    m_pxBody = pxBody;
    if (pxBody)
    {
        // The current position is the end of the step and the previous one its start, so the sweep
        // covers the motion already made.
        m_xEnd = pxBody->m_xPosition;
        m_xStart = pxBody->m_xPreviousPosition;
    }
}

Kelto_Physics_CCDShape::Kelto_Physics_CCDShape(const Kelto_Physics_RigidBodyInstance* pxBody,
                                               const Kelto_AVector3& xStart, const Kelto_AVector3& xEnd)
    : Kelto_Physics_CCDShape()
{
    m_pxBody = pxBody;
    m_xStart = xStart;
    m_xEnd = xEnd;
}

Kelto_Physics_CCDShape::Kelto_Physics_CCDShape(const Kelto_Physics_Triangle* pxTriangle) : Kelto_Physics_CCDShape()
{
    m_pxTriangle = pxTriangle;
    // Start and end are the same, so a triangle adds nothing to the relative motion.
    if (pxTriangle)
        m_xStart = m_xEnd = pxTriangle->GetCentroid();
}

Kelto_Physics_CCDShape::Kelto_Physics_CCDShape(const Kelto_Physics_RagdollPart* pxPart) : Kelto_Physics_CCDShape()
{
    m_pxRagdollPart = pxPart;
    if (pxPart)
    {
        m_xEnd = pxPart->GetPosition();
        m_xStart = pxPart->GetPreviousPosition();
    }
}

Kelto_Physics_CCDShape::Kelto_Physics_CCDShape(const Kelto_OBB* pxQueryShape, s32 iQueryKind,
                                               const Kelto_AVector3& xStart, const Kelto_AVector3& xEnd)
    : Kelto_Physics_CCDShape()
{
    m_pxQueryShape = pxQueryShape;
    m_iQueryKind = iQueryKind;
    m_xStart = xStart;
    m_xEnd = xEnd;
}

// The point of the shape least far along d. The sphere and the capsule step by d times the radius,
// so d must be of unit length for them; the box uses just the signs.
Kelto_AVector3 Kelto_Physics_CCD_GetProxySupport(s32 iKind, const Kelto_AVector3& h, const Kelto_AMatrix3x3& xAxes,
                                                 const Kelto_AVector3& c, const Kelto_AVector3& d)
{
    if (iKind == Kelto_Physics_CCDShape::QUERY_SPHERE)
        return c - d * Kelto_Maths::Max(h.x, Kelto_Maths::Max(h.y, h.z));
    if (iKind == Kelto_Physics_CCDShape::QUERY_CAPSULE)
    {
        u32 uAxis;
        float fLength, fRadius;
        Kelto_Physics_CCD_GetCapsuleAxis(h, uAxis, fLength, fRadius);
        // The half length of the inner segment, without the cap: length 0.9 and radius 0.4 leave
        // 0.5 on either side of the centre. The end chosen is the one lying against d.
        const Kelto_AVector3 s = xAxes.m_axColumns[uAxis] * (fLength - fRadius);
        const Kelto_AVector3 p = c - d * fRadius;
        return s.Dot(d) < 0.0f ? p + s : p - s;
    }
    const float af[3] = {h.x, h.y, h.z};
    Kelto_AVector3 p = c;
    // Each axis adds its half extent on the side away from d: with d along the first axis and a
    // half extent of 2, the corner lies at -2 on that axis.
    for (int i = 0; i < 3; ++i)
        p += xAxes.m_axColumns[i] * (Kelto_Maths::Sign(-d.Dot(xAxes.m_axColumns[i])) * af[i]);
    return p;
}

// The first source set decides, in the order triangle, query shape, body, ragdoll part. A triangle
// takes no notice of bAtStart, as it does not move.
Kelto_AVector3 Kelto_Physics_CCDShape::GetSupportPoint(const Kelto_AVector3& d, bool bAtStart) const
{
    const Kelto_AVector3& c = bAtStart ? m_xStart : m_xEnd;
    if (m_pxTriangle)
    {
        // Strict comparisons from the last corner: ties go to the later one.
        const Kelto_Physics_Triangle& t = *m_pxTriangle;
        int iBest = 2;
        for (int i = 1; i >= 0; --i)
            if (t[i].Dot(d) < t[iBest].Dot(d))
                iBest = i;
        return t[iBest];
    }
    if (m_pxQueryShape)
        return Kelto_Physics_CCD_GetProxySupport(m_iQueryKind, m_pxQueryShape->GetHalfExtents(),
                                                 m_pxQueryShape->GetOrientation(), c, d);
    if (m_pxBody)
        return GetBodySupportPoint(d, c, bAtStart);
    // The part gives its support at its present position, so the point is taken relative to that
    // and set down at the start or the end.
    if (m_pxRagdollPart)
        return m_pxRagdollPart->GetSupportPoint(d) - m_pxRagdollPart->GetPosition() + c;
    return Kelto_Maths::ZeroAVector3;
}

Kelto_AVector3 Kelto_Physics_CCDShape::GetBodySupportPoint(const Kelto_AVector3& d, const Kelto_AVector3& c,
                                                           bool bAtStart) const
{
    const Kelto_Physics_RigidBodyDefinition* pxDefinition = m_pxBody->GetDefinition();
    if (!pxDefinition)
        return c;
    // Transposed so that the columns are the body's axes in world space, which is how the proxy
    // support reads them.
    Kelto_AMatrix3x3 xAxes = m_pxBody->m_xOrientation;
    xAxes.Transpose();
    const s32 iProxy = m_pxBody->GetCollisionProxy();
    if (iProxy != COLLISION_PROXY_POLYGONAL)
    {
        const s32 iKind = iProxy == COLLISION_PROXY_SPHERE ? QUERY_SPHERE
                                                            : (iProxy == COLLISION_PROXY_SPHERES ? QUERY_CAPSULE : QUERY_BOX);
        return Kelto_Physics_CCD_GetProxySupport(iKind, m_pxBody->GetHalfExtents(), xAxes, c, d);
    }
    if (!pxDefinition->m_pxCollisionMesh)
    {
        KELTO_ASSERTF(false,
                      "Physics object set to use POLYGONAL proxy but has no collision mesh. Associated Entity guid is: %d",
                      static_cast<int>(m_pxBody->GetOwnerGuid()));
        return c;
    }
    // The mesh vertex deepest along d, in world space at the body's pose (moved back to the start when asked).
    float fBest = 1e30f;
    Kelto_AVector3 xBest = Kelto_Maths::ZeroAVector3;
    Kelto_Physics_CollisionMeshIterator xIterator(pxDefinition->m_pxCollisionMesh);
    for (Kelto_AVector3 axCorners[3]; xIterator.GetTriangle(axCorners); xIterator.Next())
    {
        for (const Kelto_AVector3& v : axCorners)
        {
            // Looks at each corner of each mesh triangle, so the cost grows with the mesh. The
            // origin is added after the search, since an offset common to all vertices does not
            // change which is the least.
            const Kelto_AVector3 w = m_pxBody->ToWorld(v);
            if (w.Dot(d) < fBest)
            {
                fBest = w.Dot(d);
                xBest = w;
            }
        }
    }
    const Kelto_AVector3 xPlaced = xBest + m_pxBody->GetOrigin();
    // Moves the point back by the step's translation alone: the orientation used is the present
    // one for both ends.
    return bAtStart ? xPlaced + (m_pxBody->m_xPreviousPosition - m_pxBody->m_xPosition) : xPlaced;
}

Kelto_AVector3 Kelto_Physics_CCDShape::GetLongAxis() const
{
    return m_pxBody ? m_pxBody->GetLongestAxis() : Kelto_Maths::ZeroAVector3;
}

// The start point for portal refinement: the difference of the centres, drawn in towards the
// origin along a long axis. With an axis of length 10 along x, a difference of (12, 1, 0) becomes
// (2.5, 1, 0), and (6, 1, 0) becomes (0, 1, 0). For long thin shapes this starts the ray close to
// where they meet rather than from far off centres.
Kelto_AVector3 Kelto_Physics_CCD_GetInteriorPoint(const Kelto_AVector3& xCentreA, const Kelto_AVector3& xCentreB,
                                                  const Kelto_AVector3& xLongAxisA,
                                                  const Kelto_AVector3& xLongAxisB)
{
    Kelto_AVector3 v = xCentreB - xCentreA;
    const Kelto_AVector3* pxAxis = nullptr;
    // B's axis is taken before A's, and one no longer than 2 is passed over. Shapes that are not
    // bodies have a zero axis and so do not count here.
    if (xLongAxisB.Magnitude() > 2.0f)
        pxAxis = &xLongAxisB;
    else if (xLongAxisA.Magnitude() > 2.0f)
        pxAxis = &xLongAxisA;
    if (pxAxis)
    {
        const float e = pxAxis->Magnitude();
        const Kelto_AVector3 a = *pxAxis * (1.0f / e);
        // The slide stops at 95 percent of the axis, so the point does not come to lie on the very
        // end of the shape.
        v = v - a * Kelto_Maths::ClampToRange(v.Dot(a), -0.95f * e, 0.95f * e);
    }
    // With centres that coincide there would be no direction from the point to the origin, so a
    // small step along x stands in for it.
    if (v.MagnitudeSquared() == 0.0f)
        v = Kelto_AVector3(0.01f, 0.0f, 0.0f);
    return v;
}

Kelto_AVector3 Kelto_Physics_CCD_GetInteriorPoint(const Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB,
                                                  bool bAtStart)
{
    return Kelto_Physics_CCD_GetInteriorPoint(bAtStart ? xA.GetStart() : xA.GetEnd(),
                                              bAtStart ? xB.GetStart() : xB.GetEnd(), xA.GetLongAxis(),
                                              xB.GetLongAxis());
}

// ---------------------------------------------------------------------------
// Minkowski portal refinement

bool Kelto_Physics_CCD_MPR_Test(const Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB,
                                Kelto_AVector3& xNormal, float& fSeparation, bool bUseGivenNormal)
{
    // With bUseGivenNormal the normal is an input too: its negative serves as the inner point, so
    // the first direction tried is the normal itself.
    const Kelto_AVector3 v0 = bUseGivenNormal ? -xNormal : Kelto_Physics_CCD_GetInteriorPoint(xA, xB, false);
    const MPRAnswer xAnswer = RunMPR(DifferenceSupport(xA, xB), v0, false);
    if (!xAnswer.m_bAnswered)
        return false;
    xNormal = xAnswer.m_xNormal;
    fSeparation = xAnswer.m_fSeparation;
    return xAnswer.m_bOverlap;
}

// Tells whether the shapes meet during the step, and what part of the relative motion has to be
// undone, counted back from the end, to part them. The depth and the fraction are written on a hit
// alone, but the normal also changes on a miss unless the search gave up.
bool Swept_MPR_Test(const Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB, Kelto_AVector3& xNormal,
                    float& fBackOutFraction, float& fDepth)
{
    const Kelto_AVector3 m = (xA.GetEnd() - xA.GetStart()) - (xB.GetEnd() - xB.GetStart());
    const float L = m.Magnitude();
    float fHigh = 1.0f;
    float fLow = 0.0f;
    if (L > 0.0f)
    {
        const Kelto_AVector3 u = m * (1.0f / L);
        // Along the motion, fLow is the part of the step at which A's front reaches B and fHigh
        // the part at which A's rear leaves it. With A from -1 to 1, B from 4 to 6 and a motion of
        // 6, fLow is 3 / 6 = 0.5 and fHigh is 7 / 6.
        fHigh = (xB.GetSupportPoint(-u, true) - xA.GetSupportPoint(u, true)).Dot(u) / L;
        fLow = (xB.GetSupportPoint(u, true) - xA.GetSupportPoint(-u, true)).Dot(u) / L;
        // A does not get to B along its own line of motion within the step, which spares the
        // portal search.
        if (fLow > fHigh || fLow >= 1.0f)
        {
            xNormal = u;
            return false;
        }
    }
    const MPRAnswer xAnswer =
        RunMPR(SweptDifferenceSupport(xA, xB, m), Kelto_Physics_CCD_GetInteriorPoint(xA, xB, true), true);
    if (!xAnswer.m_bAnswered)
        return false;
    xNormal = xAnswer.m_xNormal;
    if (!xAnswer.m_bOverlap)
        return false;
    fDepth = xAnswer.m_xLastSupport.Dot(xAnswer.m_xNormal);
    // The normal points towards A, so closing motion runs against it. The floor keeps the division
    // below from meeting a zero or a negative speed.
    const float fClosing = Kelto_Maths::Max(-m.Dot(xAnswer.m_xNormal), 1.0e-8f);
    // The depth at the end over the closing motion: a depth of 0.3 with 1.5 closed over the step
    // gives 0.2. It is then held between 1 - fHigh and 1 - fLow, as the shapes cannot touch
    // outside that stretch of the motion.
    float f = fDepth / fClosing;
    f = Kelto_Maths::Max(f, 1.0f - fHigh);
    f = Kelto_Maths::Min(f, 1.0f - fLow);
    fBackOutFraction = Kelto_Maths::ClampToRange(f, 0.0f, 1.0f);
    return true;
}

bool Kelto_Physics_CCD_SweptOverlap(const Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB,
                                    Kelto_AVector3& xNormal)
{
    const Kelto_AVector3 m = (xA.GetEnd() - xA.GetStart()) - (xB.GetEnd() - xB.GetStart());
    const MPRAnswer xAnswer =
        RunMPR(SweptDifferenceSupport(xA, xB, m), Kelto_Physics_CCD_GetInteriorPoint(xA, xB, true), true);
    if (!xAnswer.m_bAnswered)
        return false;
    xNormal = xAnswer.m_xNormal;
    return xAnswer.m_bOverlap;
}

// Finds the time of impact by shortening A's sweep. A's end is changed on the way, so the shape
// cannot be shared with other users meanwhile; the end is put back before a hit is returned.
bool Kelto_Physics_CCD_BisectTimeOfImpact(Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB,
                                          Kelto_AVector3& xNormal, float& fBackOutFraction)
{
    Kelto_AVector3 xContactNormal;
    if (!Kelto_Physics_CCD_SweptOverlap(xA, xB, xContactNormal))
        return false;
    const Kelto_AVector3 xEnd = xA.GetEnd();
    const Kelto_AVector3 xMotion = xEnd - xA.GetStart();
    float fLow = 0.0f;
    float fHigh = 1.0f;
    // Seven halvings narrow the time to 1/128 of the step. With first contact at 0.3 the tries run
    // 0.5, 0.25, 0.375, 0.3125, 0.28125, 0.296875 and 0.3046875, which leaves fLow at 0.296875.
    for (int i = 0; i < 7; ++i)
    {
        const float fMid = (fLow + fHigh) * 0.5f;
        xA.SetEnd(xA.GetStart() + xMotion * fMid);
        Kelto_AVector3 n;
        if (Kelto_Physics_CCD_SweptOverlap(xA, xB, n))
        {
            fHigh = fMid;
            xContactNormal = n;
        }
        else
        {
            fLow = fMid;
        }
    }
    xA.SetEnd(xEnd);
    xNormal = xContactNormal;
    // Counted from fLow, the last end found clear, so the body is backed out to just before the
    // contact: 0.703125 in the case above. If no try is clear, fLow stays 0 and the whole motion
    // is undone.
    fBackOutFraction = 1.0f - fLow;
    return true;
}

// ---------------------------------------------------------------------------
// Separating axes

namespace
{
// The triangle's extent along a as a middle and a half width: corners at 1, 2 and 5 give c = 3 and
// r = 2.
void TriangleInterval(const Kelto_Physics_Triangle& t, const Kelto_AVector3& a, float& c, float& r)
{
    const float d0 = t[0].Dot(a), d1 = t[1].Dot(a), d2 = t[2].Dot(a);
    const float fMin = Kelto_Maths::Min(d0, Kelto_Maths::Min(d1, d2));
    const float fMax = Kelto_Maths::Max(d0, Kelto_Maths::Max(d1, d2));
    c = (fMin + fMax) * 0.5f;
    r = fMax - c;
}

// The 13 box-triangle axes: row_i x e_j (i outer), the box rows, the triangle normal.
void GetBoxTriangleAxes(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& t, Kelto_AVector3* axAxes)
{
    const Kelto_AVector3 e[3] = {t[1] - t[0], t[2] - t[1], t[0] - t[2]};
    const Kelto_AVector3* axRows = xBox.GetOrientation().m_axColumns;
    // The order of the axes is relied on elsewhere: a cached axis is an index into it, and index
    // 12 is read as the triangle's normal. The axes are not normalised here, and a cross product
    // may come out near zero, so users skip the short ones.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axAxes[i * 3 + j] = axRows[i] ^ e[j];
    for (int i = 0; i < 3; ++i)
        axAxes[9 + i] = axRows[i];
    axAxes[12] = t.GetNormal();
}

// Oriented from the triangle towards the box and normalised; lo and hi bound box - triangle.
void BoxTriangleInterval(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& t, const Kelto_AVector3& d,
                         Kelto_AVector3& a, float& lo, float& hi)
{
    if (a.Dot(d) > 0.0f)
        a = -a;
    a = Normalised(a);
    float cA, rA, cT, rT;
    xBox.GetCentreAndHalfExtentAlongAxis(a, cA, rA);
    TriangleInterval(t, a, cT, rT);
    // The box from 4 to 6 and the triangle from 1.5 to 2.5 give lo = 1.5 and hi = 4.5. They are
    // apart when lo is above zero or hi below it.
    lo = cA - cT - rA - rT;
    hi = cA - cT + rA + rT;
}

// Sweep rules shared by the swept tests: false when the intervals stay apart all step.
bool SweepAxis(float lo, float hi, float v, float& fFirst, float& fLast, bool& bBest)
{
    bBest = false;
    if (lo + Kelto_Maths::Min(0.0f, v) > 0.0f || hi + Kelto_Maths::Max(0.0f, v) < 0.0f)
        return false;
    // An axis with next to no motion along it cannot bound the times; having passed the test
    // above, it just counts as overlapping. Otherwise lo = 2, hi = 6 and v = -4 give contact from
    // 0.5 to 1.5.
    if (Kelto_Maths::Abs(v) > 1.0e-7f)
    {
        const float t0 = Kelto_Maths::Min(-hi / v, -lo / v);
        const float t1 = Kelto_Maths::Max(-hi / v, -lo / v);
        // The shapes touch once they overlap on all axes, so the latest entry is the time of
        // contact and its axis the normal. On a tie the axis met first keeps its place.
        if (t0 > fFirst)
        {
            fFirst = t0;
            bBest = true;
        }
        fLast = Kelto_Maths::Min(fLast, t1);
    }
    return true;
}

// What BoxTriangleInterval and the axis's speed give for each of the 13 axes, and which are short.
struct SweptAxisIntervals
{
    // As BoxTriangleInterval leaves it: oriented from the triangle towards the box and normalised.
    Kelto_AVector3 GetAxis(u32 k) const { return Kelto_AVector3(m_afX[k], m_afY[k], m_afZ[k]); }

    // Room for 13 axes rounded up to whole groups of four.
    alignas(16) float m_afX[16];
    alignas(16) float m_afY[16];
    alignas(16) float m_afZ[16];
    alignas(16) float m_afLo[16];
    alignas(16) float m_afHi[16];
    alignas(16) float m_afSpeed[16];
    bool m_abShort[16];
};

// BoxTriangleInterval for four axes in the lanes at once: each lane takes the same operations in the same
// order as the one-axis code, so it gives the same bits, and a sweep reads whichever it reaches.
void BoxTriangleIntervals(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& t, const Kelto_AVector3& d,
                          const Kelto_AVector3& xMotion, const Kelto_AVector3* axAxes, SweptAxisIntervals& rxOut)
{
    const __m128 xZero = _mm_setzero_ps();
    const __m128 xNoSign = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    auto Dot = [](__m128 ax, __m128 ay, __m128 az, const Kelto_AVector3& b) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, _mm_set1_ps(b.x)), _mm_mul_ps(ay, _mm_set1_ps(b.y))),
                          _mm_mul_ps(az, _mm_set1_ps(b.z)));
    };
    auto Choose = [](__m128 xMask, __m128 xIf, __m128 xElse) {
        return _mm_or_ps(_mm_and_ps(xMask, xIf), _mm_andnot_ps(xMask, xElse));
    };
    const Kelto_AVector3* axColumns = xBox.GetOrientation().m_axColumns;
    const Kelto_AVector3& h = xBox.GetHalfExtents();
    for (u32 u = 0; u < 16; u += 4)
    {
        // The 13th axis fills the last group, whose lanes past it are never read.
        __m128 x = axAxes[Kelto_Maths::Min(u, 12u)].Load();
        __m128 y = axAxes[Kelto_Maths::Min(u + 1, 12u)].Load();
        __m128 z = axAxes[Kelto_Maths::Min(u + 2, 12u)].Load();
        __m128 w = axAxes[Kelto_Maths::Min(u + 3, 12u)].Load();
        _MM_TRANSPOSE4_PS(x, y, z, w);
        const __m128 xLengthSquared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
        // Measured before the axes are normalised, since afterwards a short one would look like
        // any other.
        const int iShort = _mm_movemask_ps(_mm_cmplt_ps(xLengthSquared, _mm_set1_ps(s_fShortAxis)));
        // Towards the box: -a is worked out as 0 - a, as the vector's negation does.
        const __m128 xAway = _mm_cmpgt_ps(Dot(x, y, z, d), xZero);
        x = Choose(xAway, _mm_sub_ps(xZero, x), x);
        y = Choose(xAway, _mm_sub_ps(xZero, y), y);
        z = Choose(xAway, _mm_sub_ps(xZero, z), z);
        const __m128 xLength =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        // A length of zero, or one that is not a number, leaves the axis undivided.
        const __m128 xScaled = _mm_and_ps(_mm_cmpneq_ps(xLength, xZero), _mm_cmpeq_ps(xLength, xLength));
        x = Choose(xScaled, _mm_div_ps(x, xLength), x);
        y = Choose(xScaled, _mm_div_ps(y, xLength), y);
        z = Choose(xScaled, _mm_div_ps(z, xLength), z);
        const __m128 rA = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_and_ps(Dot(x, y, z, axColumns[0]), xNoSign), _mm_set1_ps(h.x)),
                       _mm_mul_ps(_mm_and_ps(Dot(x, y, z, axColumns[1]), xNoSign), _mm_set1_ps(h.y))),
            _mm_mul_ps(_mm_and_ps(Dot(x, y, z, axColumns[2]), xNoSign), _mm_set1_ps(h.z)));
        const __m128 cA = Dot(x, y, z, xBox.GetCentre());
        const __m128 d0 = Dot(x, y, z, t[0]);
        const __m128 d1 = Dot(x, y, z, t[1]);
        const __m128 d2 = Dot(x, y, z, t[2]);
        const __m128 xMin = _mm_min_ps(d0, _mm_min_ps(d1, d2));
        const __m128 xMax = _mm_max_ps(d0, _mm_max_ps(d1, d2));
        const __m128 cT = _mm_mul_ps(_mm_add_ps(xMin, xMax), _mm_set1_ps(0.5f));
        const __m128 rT = _mm_sub_ps(xMax, cT);
        const __m128 xGap = _mm_sub_ps(cA, cT);
        _mm_store_ps(rxOut.m_afX + u, x);
        _mm_store_ps(rxOut.m_afY + u, y);
        _mm_store_ps(rxOut.m_afZ + u, z);
        _mm_store_ps(rxOut.m_afLo + u, _mm_sub_ps(_mm_sub_ps(xGap, rA), rT));
        _mm_store_ps(rxOut.m_afHi + u, _mm_add_ps(_mm_add_ps(xGap, rA), rT));
        _mm_store_ps(rxOut.m_afSpeed + u, Dot(x, y, z, xMotion));
        for (u32 i = 0; i < 4; ++i)
            rxOut.m_abShort[u + i] = (iShort >> i) & 1;
    }
}
} // namespace

// Tests the three axes of each box and their nine cross products. One axis with a gap settles it
// as a miss; otherwise the axis of least overlap gives the depth and the normal. The outputs are
// written on a hit alone, and boxes that just touch are a hit of depth 0.
bool Kelto_Physics_CCD_BoxBoxPenetration(const Kelto_OBB& xA, const Kelto_OBB& xB, float& fDepth,
                                         Kelto_AVector3& xNormal)
{
    Kelto_AVector3 axAxes[15];
    const Kelto_AVector3* axRowsA = xA.GetOrientation().m_axColumns;
    const Kelto_AVector3* axRowsB = xB.GetOrientation().m_axColumns;
    for (int i = 0; i < 3; ++i)
    {
        axAxes[i] = axRowsA[i];
        axAxes[3 + i] = axRowsB[i];
        for (int j = 0; j < 3; ++j)
            axAxes[6 + i * 3 + j] = axRowsA[i] ^ axRowsB[j];
    }
    float fBest = Kelto_Maths::LargeFloat;
    bool bFound = false;
    Kelto_AVector3 xBest;
    for (Kelto_AVector3 a : axAxes)
    {
        if (a.MagnitudeSquared() < s_fShortAxis)
            continue;
        a = Normalised(a);
        float cA, rA, cB, rB;
        xA.GetCentreAndHalfExtentAlongAxis(a, cA, rA);
        xB.GetCentreAndHalfExtentAlongAxis(a, cB, rB);
        // The shorter way out of the two along the axis: A from -1 to 1 and B from 0.5 to 2.5 give
        // the lesser of 0.5 and 3.5.
        const float fOverlap = Kelto_Maths::Min((cA + rA) - (cB - rB), (cB + rB) - (cA - rA));
        if (fOverlap < 0.0f)
            return false;
        // The strict comparison leaves a tie with the earlier axis, so the boxes' own faces are
        // preferred to the edge pairs that follow them.
        if (fOverlap < fBest)
        {
            fBest = fOverlap;
            xBest = a;
            bFound = true;
        }
    }
    if (!bFound)
        return false;
    // The overlap is the same for either sign of the axis, so the sign is settled here: from B
    // towards A.
    if (xBest.Dot(xB.GetCentre() - xA.GetCentre()) > 0.0f)
        xBest = -xBest;
    fDepth = fBest;
    xNormal = xBest;
    return true;
}

// The motion is A's relative to B. fTime is read as well as written: a hit counts if it is earlier
// than the time passed in, so one variable can be carried through many boxes to find the first.
bool Kelto_Physics_CCD_SweptBoxBox(const Kelto_OBB& xA, const Kelto_OBB& xB, const Kelto_AVector3& xMotion,
                                   float& fTime, Kelto_AVector3& xNormal, bool bIgnoreInitialOverlap)
{
    Kelto_AVector3 axAxes[15];
    const Kelto_AVector3* axRowsA = xA.GetOrientation().m_axColumns;
    const Kelto_AVector3* axRowsB = xB.GetOrientation().m_axColumns;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            axAxes[i * 3 + j] = axRowsA[i] ^ axRowsB[j];
        axAxes[9 + i] = axRowsA[i];
        axAxes[12 + i] = axRowsB[i];
    }
    const Kelto_AVector3 d = xB.GetCentre() - xA.GetCentre();
    // Just below zero, so that boxes touching exactly at the start still register an entry, while
    // those well inside each other on all axes register none.
    float fFirst = -0.0001f;
    float fLast = 1.0f;
    bool bHaveBest = false;
    Kelto_AVector3 xBest;
    for (Kelto_AVector3 a : axAxes)
    {
        if (a.MagnitudeSquared() < s_fShortAxis)
            continue;
        if (a.Dot(d) > 0.0f)
            a = -a;
        a = Normalised(a);
        float cA, rA, cB, rB;
        xA.GetCentreAndHalfExtentAlongAxis(a, cA, rA);
        xB.GetCentreAndHalfExtentAlongAxis(a, cB, rB);
        bool bBest;
        if (!SweepAxis(cA - cB - rA - rB, cA - cB + rA + rB, xMotion.Dot(a), fFirst, fLast, bBest))
            return false;
        if (bBest)
        {
            bHaveBest = true;
            xBest = a;
        }
        // The boxes have left each other on one axis before they meet on another, say out at 0.4
        // and in at 0.7, so they are at no time in contact.
        if (fLast < fFirst)
            return false;
    }
    if (bHaveBest)
    {
        if (!(fTime > fFirst))
            return false;
        fTime = fFirst;
        xNormal = xBest;
        return true;
    }
    if (bIgnoreInitialOverlap)
        return false;
    // The boxes overlap from the start, so there is no axis of entry and the normal is set against
    // the motion.
    fTime = 0.0f;
    xNormal = Normalised(-xMotion);
    return true;
}

// Returns the time of contact from 0 up to but not including 1, 2.0 for a miss, or -1.0 when the
// two overlap from the start and no axis gives a normal. The motion is the box's relative to the
// triangle. With bCullBackFaces, a box that moves along the face or out through its front is a
// miss.
float Kelto_Physics_CCD_SweptBoxTriangle(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& xTriangle,
                                         const Kelto_AVector3& xMotion, u32& uCachedAxis, bool bCullBackFaces,
                                         Kelto_AVector3& xNormal, bool& bEdgeContact)
{
    if (bCullBackFaces && xTriangle.GetNormal().Dot(xMotion) >= 0.0f)
        return 2.0f;
    Kelto_AVector3 axAxes[13];
    GetBoxTriangleAxes(xBox, xTriangle, axAxes);
    const Kelto_AVector3 d = xTriangle.GetCentroid() - xBox.GetCentre();
    float fFirst = -0.0001f;
    float fLast = 1.0f;
    bool bHaveBest = false;
    Kelto_AVector3 xBest;
    // The walk begins at the axis that last separated the pair, as it is likely to do so again and
    // end the walk at once. The remainder keeps whatever number the caller holds within the 13
    // axes.
    const u32 uStart = uCachedAxis % 13;
    // Most faces met are not apart from the box on any axis (the floor under it, say), so every axis is
    // worked out at once, four at a time, and then walked in the same order as one by one.
    SweptAxisIntervals xIntervals;
    BoxTriangleIntervals(xBox, xTriangle, d, xMotion, axAxes, xIntervals);
    for (u32 i = 0; i < 13; ++i)
    {
        const u32 k = (uStart + i) % 13;
        if (xIntervals.m_abShort[k])
            continue;
        bool bBest;
        // Besides an axis with a gap all step, two further cases are misses: entry on one axis
        // after exit on another, and an exit no later than the start. The axis at which it showed
        // is kept for the next call.
        if (!SweepAxis(xIntervals.m_afLo[k], xIntervals.m_afHi[k], xIntervals.m_afSpeed[k], fFirst, fLast, bBest) ||
            fFirst > fLast || fLast <= 0.0f)
        {
            uCachedAxis = k;
            return 2.0f;
        }
        if (bBest)
        {
            bHaveBest = true;
            xBest = xIntervals.GetAxis(k);
        }
    }
    if (!bHaveBest)
        return -1.0f;
    xNormal = Normalised(xBest);
    // fFirst can be no more than 1 here, so this turns away a touch at the very end of the step.
    if (fFirst >= 1.0f)
        return 2.0f;
    // An entry in the small allowance before the start is given as time 0. bEdgeContact is written
    // for the later times alone.
    if (fFirst < 0.0f)
        return 0.0f;
    // The triangle normal as the loop oriented and normalised it (a short one was left as it was).
    bEdgeContact = Normalised(xIntervals.m_abShort[12] ? axAxes[12] : xIntervals.GetAxis(12)).Dot(xNormal) < 0.999f;
    return fFirst;
}

// Depth and normal of a box in a triangle, by the axis of least overlap. The normal points from
// the triangle towards the box.
bool Kelto_Physics_CCD_BoxTrianglePenetration(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& xTriangle,
                                              float& fDepth, Kelto_AVector3& xNormal)
{
    Kelto_AVector3 axAxes[13];
    GetBoxTriangleAxes(xBox, xTriangle, axAxes);
    const Kelto_AVector3 d = xTriangle.GetCentroid() - xBox.GetCentre();
    float afOverlap[13];
    bool abUsed[13];
    for (u32 k = 0; k < 13; ++k)
    {
        // The flag is needed in the second loop too, as a skipped axis has no overlap written for
        // it.
        abUsed[k] = axAxes[k].MagnitudeSquared() >= s_fShortAxis;
        if (!abUsed[k])
            continue;
        float lo, hi;
        BoxTriangleInterval(xBox, xTriangle, d, axAxes[k], lo, hi);
        if (lo > 0.0f || hi < 0.0f)
            return false;
        // With lo = -0.2 and hi = 1.8 the box has to move 0.2 along the axis to come free.
        afOverlap[k] = Kelto_Maths::Min(hi, -lo);
    }
    const u32 uNumberOfSeparatingAxes = 13;
    u32 uBestAxis = uNumberOfSeparatingAxes;
    float fBest = Kelto_Maths::LargeFloat;
    for (u32 k = 0; k < 13; ++k)
    {
        if (abUsed[k] && afOverlap[k] >= 0.0f && afOverlap[k] < fBest)
        {
            fBest = afOverlap[k];
            uBestAxis = k;
        }
    }
    KELTO_ASSERT(uBestAxis < uNumberOfSeparatingAxes, "Invalid axis");
    if (uBestAxis >= uNumberOfSeparatingAxes)
        return false;
    fDepth = fBest;
    xNormal = axAxes[uBestAxis];
    // One-sided: when the way out leads against the triangle's own normal, the answer is false
    // although the depth and the normal have been written.
    return xNormal.Dot(xTriangle.GetNormal()) >= 0.0f;
}

// The yes or no of the test above, without its one-sidedness. When no axis is long enough to test,
// nothing has been shown, and the answer is false.
bool Kelto_Physics_CCD_BoxTriangleOverlap(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& xTriangle)
{
    Kelto_AVector3 axAxes[13];
    GetBoxTriangleAxes(xBox, xTriangle, axAxes);
    const Kelto_AVector3 d = xTriangle.GetCentroid() - xBox.GetCentre();
    bool bAnyAxis = false;
    for (Kelto_AVector3& a : axAxes)
    {
        if (a.MagnitudeSquared() < s_fShortAxis)
            continue;
        bAnyAxis = true;
        float lo, hi;
        BoxTriangleInterval(xBox, xTriangle, d, a, lo, hi);
        if (lo > 0.0f || hi < 0.0f)
            return false;
    }
    return bAnyAxis;
}

// Works in the box's own space, where the nearest point is the centre clamped to the half extents.
// The normal points from the sphere towards the box: a centre at x = 1.3 by a box of half extent 1
// with radius 0.5 gives depth 0.2 and a normal along -x.
bool Kelto_Physics_CCD_SphereBoxPenetration(const Kelto_OBB& xBox, const Kelto_AVector3& xCentre, float fRadius,
                                            float& fDepth, Kelto_AVector3& xNormal)
{
    const Kelto_AMatrix3x3& m = xBox.GetOrientation();
    const Kelto_AVector3 xLocal = m.TransposeMultiply(xCentre - xBox.GetCentre());
    const Kelto_AVector3& h = xBox.GetHalfExtents();
    const Kelto_AVector3 xClamped(Kelto_Maths::ClampToRange(xLocal.x, -h.x, h.x),
                                  Kelto_Maths::ClampToRange(xLocal.y, -h.y, h.y),
                                  Kelto_Maths::ClampToRange(xLocal.z, -h.z, h.z));
    Kelto_AVector3 g = xClamped - xLocal;
    const float fDistanceSquared = g.MagnitudeSquared();
    if (fDistanceSquared > fRadius * fRadius)
        return false;
    Kelto_AVector3 xLocalNormal;
    if (fDistanceSquared > 0.0f)
    {
        const float fDistance = g.NormaliseReturningMagnitude();
        xLocalNormal = g;
        fDepth = fRadius - fDistance;
    }
    else
    {
        // With the centre inside there is no nearest point to take a direction from, so the sphere
        // leaves by the nearest face. At x = 0.9 with half extent 1 and radius 0.5 the gap is 0.1
        // and the depth 0.6.
        const float afGap[3] = {h.x - Kelto_Maths::Abs(xLocal.x), h.y - Kelto_Maths::Abs(xLocal.y),
                                h.z - Kelto_Maths::Abs(xLocal.z)};
        const float afCoordinate[3] = {xLocal.x, xLocal.y, xLocal.z};
        // Ties go to z, then y, then x.
        int iAxis = 2;
        for (int i = 1; i >= 0; --i)
            if (afGap[i] < afGap[iAxis])
                iAxis = i;
        fDepth = afGap[iAxis] + fRadius;
        float af[3] = {0.0f, 0.0f, 0.0f};
        // Points inwards from that face, so that the normal does not turn round as the centre
        // passes through the surface.
        af[iAxis] = -Kelto_Maths::Sign(afCoordinate[iAxis]);
        xLocalNormal = Kelto_AVector3(af[0], af[1], af[2]);
    }
    // Takes the normal back from the box's space to the world.
    xNormal = xLocalNormal * m;
    return true;
}

// Here the normal points from the triangle towards the sphere's centre. The outputs are written on
// a hit alone, and a sphere that just touches is a hit.
bool Kelto_Physics_CCD_SphereTrianglePenetration(const Kelto_Physics_Triangle& xTriangle,
                                                 const Kelto_AVector3& xCentre, float fRadius, float& fDepth,
                                                 Kelto_AVector3& xNormal, Kelto_AVector3& xClosestPoint)
{
    Kelto_AVector3 xClosest;
    Kelto_Maths::ClosestPointOnTriangleAligned(xCentre, xTriangle[0], xTriangle[1], xTriangle[2], xClosest);
    Kelto_AVector3 g = xCentre - xClosest;
    if (g.MagnitudeSquared() > fRadius * fRadius)
        return false;
    // A centre behind the face is no contact, however near it is.
    if (g.Dot(xTriangle.GetNormal()) < 0.0f)
        return false;
    xClosestPoint = xClosest;
    const float fDistance = g.NormaliseReturningMagnitude();
    xNormal = g;
    fDepth = fRadius - fDistance;
    return true;
}

// ---------------------------------------------------------------------------
// Contact points

namespace
{
const u32 s_uMaxClippedPoints = 8;
const u32 s_uMaxClippee = 16;

Kelto_AVector3 ClosestPointOnSegment(const Kelto_AVector3& s0, const Kelto_AVector3& s1, const Kelto_AVector3& p)
{
    const Kelto_AVector3 d = s1 - s0;
    const float fLengthSquared = d.MagnitudeSquared();
    // Written as a negation so that a length that is not a number is caught along with a segment
    // of no length.
    if (!(fLengthSquared > 0.0f))
        return s0;
    return s0 + d * Kelto_Maths::ClampToRange(d.Dot(p - s0) / fLengthSquared, 0.0f, 1.0f);
}

// The plane comes from the first three corners, so these must not lie in a line. The result may
// fall outside the face's edges.
Kelto_AVector3 ProjectOntoFace(const Kelto_AVector3* axFace, const Kelto_AVector3& p)
{
    const Kelto_AVector3 n = Normalised((axFace[1] - axFace[0]) ^ (axFace[2] - axFace[0]));
    return p - n * (p - axFace[0]).Dot(n);
}

// Distance is signed: above zero on the polygon's inner side, provided q is of unit length for
// true distances.
struct SidePlane
{
    Kelto_AVector3 q;
    float h;
    float Distance(const Kelto_AVector3& x) const { return x.Dot(q) + h; }
};

// The planes through the polygon's edges, facing its inside; false for a clipper with a zero normal.
bool GetSidePlanes(const Kelto_AVector3* axPolygon, u32 uNumber, SidePlane* axPlanes, bool bPolygonClip)
{
    Kelto_AVector3 n = (axPolygon[1] - axPolygon[0]) ^ (axPolygon[2] - axPolygon[0]);
    if (n.NormaliseReturningMagnitude() == 0.0f)
    {
        KELTO_ASSERT(false, "Clipper poly is degenerate");
        return false;
    }
    Kelto_AVector3 xCentre = Kelto_Maths::ZeroAVector3;
    for (u32 i = 0; i < uNumber; ++i)
        xCentre += axPolygon[i];
    xCentre = xCentre * (1.0f / static_cast<float>(uNumber));
    for (u32 i = 0; i < uNumber; ++i)
    {
        // Plane i passes through the corner before i and corner i; for the first, that is the
        // closing edge from the last corner.
        const Kelto_AVector3& xPrev = axPolygon[i == 0 ? uNumber - 1 : i - 1];
        Kelto_AVector3 q = (axPolygon[i] - xPrev) ^ n;
        const float fMagnitude = q.NormaliseReturningMagnitude();
        if (bPolygonClip)
        {
            const float fPlaneNormalMagnitude = fMagnitude;
            KELTO_ASSERT(fPlaneNormalMagnitude != 0, "edge parallel to normal!");
        }
        else
        {
            KELTO_ASSERT(fMagnitude != 0, "edge parallel to normal!");
        }
        float h = -xPrev.Dot(q);
        // The mean of the corners lies inside a convex polygon, so the plane is turned to give it
        // a positive distance. The polygon's winding therefore makes no difference.
        if (xCentre.Dot(q) + h < 0.0f)
        {
            q = -q;
            h = -h;
        }
        axPlanes[i].q = q;
        axPlanes[i].h = h;
    }
    return true;
}

// xFrom is the inner end and fDistance its distance from the plane. With 3 inside and 1 outside
// the step is 3 / 4 of the way; the floor and the clamp keep the point on the segment when the two
// ends are almost level.
Kelto_AVector3 Crossing(const Kelto_AVector3& xFrom, const Kelto_AVector3& xTo, float fDistance,
                        const Kelto_AVector3& q)
{
    const float f = fDistance / Kelto_Maths::Max((xFrom - xTo).Dot(q), 1.0e-8f);
    return xFrom - (xFrom - xTo) * Kelto_Maths::ClampToRange(f, 0.0f, 1.0f);
}

// Cuts the segment in place by one plane after another and returns 2, or 0 when nothing is left.
// The ends may already have been moved when 0 is returned, so the caller passes copies.
u32 ClipSegmentByPolygon(const Kelto_AVector3* axClipper, u32 uNumberClipper, Kelto_AVector3& s0,
                         Kelto_AVector3& s1)
{
    if (uNumberClipper < 3)
    {
        KELTO_ASSERT(false, "Too few verts in clipper poly");
        return 0;
    }
    SidePlane axPlanes[4];
    if (uNumberClipper > 4 || !GetSidePlanes(axClipper, uNumberClipper, axPlanes, false))
        return 0;
    for (u32 i = 0; i < uNumberClipper; ++i)
    {
        const float d0 = axPlanes[i].Distance(s0);
        const float d1 = axPlanes[i].Distance(s1);
        if (d0 < 0.0f && d1 < 0.0f)
            return 0;
        if (d0 < 0.0f)
            s0 = Crossing(s1, s0, d1, axPlanes[i].q);
        else if (d1 < 0.0f)
            s1 = Crossing(s0, s1, d0, axPlanes[i].q);
    }
    return 2;
}

// The edge clipped by the face, and those two points projected onto the face's plane.
u32 EdgeAgainstFace(const Kelto_AVector3* axEdge, const Kelto_AVector3* axFace, u32 uNumberFace,
                    Kelto_AVector3* axOnEdge, Kelto_AVector3* axOnFace)
{
    Kelto_AVector3 s0 = axEdge[0];
    Kelto_AVector3 s1 = axEdge[1];
    if (ClipSegmentByPolygon(axFace, uNumberFace, s0, s1) == 0)
        return 0;
    axOnEdge[0] = s0;
    axOnEdge[1] = s1;
    axOnFace[0] = ProjectOntoFace(axFace, s0);
    axOnFace[1] = ProjectOntoFace(axFace, s1);
    return 2;
}
} // namespace

// Cuts the clippee by the side planes of the clipper in turn, each round reading one buffer and
// writing the other. The clipper has 3 or 4 corners and the clippee 3 to 16; more than 8 corners
// after any round gives 0, so the output needs room for 8.
u32 Kelto_Physics_CCD_ClipPolygonByPolygon(const Kelto_AVector3* axClipper, u32 uNumberClipper,
                                           const Kelto_AVector3* axClippee, u32 uNumberClippee,
                                           Kelto_AVector3* axOut)
{
    if (uNumberClipper < 3)
    {
        KELTO_ASSERT(false, "Too few verts in clipper poly");
        return 0;
    }
    if (uNumberClippee < 3)
    {
        KELTO_ASSERT(false, "Too few verts in clippee poly");
        return 0;
    }
    if (uNumberClipper > 4 || uNumberClippee > s_uMaxClippee)
        return 0;
    SidePlane axPlanes[4];
    if (!GetSidePlanes(axClipper, uNumberClipper, axPlanes, true))
        return 0;
    // Convex clipping adds at most one point per plane.
    Kelto_AVector3 axBuffers[2][s_uMaxClippee + 4];
    u32 uNumber = uNumberClippee;
    for (u32 i = 0; i < uNumber; ++i)
        axBuffers[0][i] = axClippee[i];
    int iIn = 0;
    for (u32 p = 0; p < uNumberClipper; ++p)
    {
        const SidePlane& xPlane = axPlanes[p];
        const Kelto_AVector3* axIn = axBuffers[iIn];
        Kelto_AVector3* axNext = axBuffers[1 - iIn];
        float afDistance[s_uMaxClippee + 4];
        bool bAnyInside = false;
        for (u32 i = 0; i < uNumber; ++i)
        {
            afDistance[i] = xPlane.Distance(axIn[i]);
            // A corner exactly on the plane counts as inside, so polygons with a shared edge line
            // keep it.
            bAnyInside = bAnyInside || !(afDistance[i] < 0.0f);
        }
        if (!bAnyInside)
            return 0;
        u32 uOut = 0;
        // A corner adds two points at most, the crossing and itself, hence the room asked for.
        // Going out adds just the crossing, coming in the crossing before the corner, which keeps
        // the points in order round the polygon.
        for (u32 i = 0; i < uNumber && uOut + 2 <= s_uMaxClippee + 4; ++i)
        {
            const u32 uPrev = i == 0 ? uNumber - 1 : i - 1;
            const bool bPrevInside = !(afDistance[uPrev] < 0.0f);
            const bool bInside = !(afDistance[i] < 0.0f);
            if (!bInside)
            {
                if (bPrevInside)
                    axNext[uOut++] = Crossing(axIn[uPrev], axIn[i], afDistance[uPrev], xPlane.q);
                continue;
            }
            if (!bPrevInside)
                axNext[uOut++] = Crossing(axIn[i], axIn[uPrev], afDistance[i], xPlane.q);
            axNext[uOut++] = axIn[i];
        }
        if (uOut == 0 || uOut > s_uMaxClippedPoints)
            return 0;
        uNumber = uOut;
        iIn = 1 - iIn;
    }
    for (u32 i = 0; i < uNumber; ++i)
        axOut[i] = axBuffers[iIn][i];
    return uNumber;
}

// Features are told apart by their size: 1 is a corner, 2 an edge, 3 or 4 a face. Point i on A
// belongs with point i on B, and the return is the number of such pairs. Two faces can give up to
// 8, so both outputs need that much room.
u32 Kelto_Physics_CCD_GetFeatureContactPoints(Kelto_AVector3* axOnA, Kelto_AVector3* axOnB,
                                              const Kelto_AVector3* axFeatureA, u32 uNumberA,
                                              const Kelto_AVector3* axFeatureB, u32 uNumberB)
{
    const bool bFaceA = uNumberA == 3 || uNumberA == 4;
    const bool bFaceB = uNumberB == 3 || uNumberB == 4;
    if (uNumberA == 1 && uNumberB == 1)
    {
        axOnA[0] = axFeatureA[0];
        axOnB[0] = axFeatureB[0];
        return 1;
    }
    if (uNumberA == 1 && uNumberB == 2)
    {
        axOnA[0] = axFeatureA[0];
        axOnB[0] = ClosestPointOnSegment(axFeatureB[0], axFeatureB[1], axFeatureA[0]);
        return 1;
    }
    if (uNumberA == 1 && bFaceB)
    {
        axOnA[0] = axFeatureA[0];
        axOnB[0] = ProjectOntoFace(axFeatureB, axFeatureA[0]);
        return 1;
    }
    if (uNumberA == 2 && uNumberB == 1)
    {
        axOnA[0] = ClosestPointOnSegment(axFeatureA[0], axFeatureA[1], axFeatureB[0]);
        axOnB[0] = axFeatureB[0];
        return 1;
    }
    if (uNumberA == 2 && uNumberB == 2)
    {
        const Kelto_AVector3& a0 = axFeatureA[0];
        const Kelto_AVector3 dA = axFeatureA[1] - a0;
        const Kelto_AVector3 dB = axFeatureB[1] - axFeatureB[0];
        // w is square to B's edge and lies in the plane of the two directions, so t is where A's
        // line passes closest to B's line.
        const Kelto_AVector3 w = (dA ^ dB) ^ dB;
        float t = (axFeatureB[0] - a0).Dot(w) / dA.Dot(w);
        // Parallel edges make w zero and t zero over zero, which is not a number. The contact is
        // then taken at A's first corner.
        if (t != t)
            t = 0.0f;
        t = Kelto_Maths::ClampToRange(t, 0.0f, 1.0f);
        axOnA[0] = a0 + dA * t;
        axOnB[0] = ClosestPointOnSegment(axFeatureB[0], axFeatureB[1], axOnA[0]);
        return 1;
    }
    if (uNumberA == 2 && bFaceB)
        return EdgeAgainstFace(axFeatureA, axFeatureB, uNumberB, axOnA, axOnB);
    if (bFaceA && uNumberB == 1)
    {
        axOnA[0] = ProjectOntoFace(axFeatureA, axFeatureB[0]);
        axOnB[0] = axFeatureB[0];
        return 1;
    }
    // The helper writes the edge's points first, so the outputs are exchanged along with the
    // features.
    if (bFaceA && uNumberB == 2)
        return EdgeAgainstFace(axFeatureB, axFeatureA, uNumberA, axOnB, axOnA);
    if (bFaceA && bFaceB)
    {
        const u32 uNumber = Kelto_Physics_CCD_ClipPolygonByPolygon(axFeatureA, uNumberA, axFeatureB, uNumberB, axOnB);
        // Two points or fewer enclose no area and are not taken as a face contact.
        if (uNumber <= 2)
            return 0;
        for (u32 i = 0; i < uNumber; ++i)
            axOnA[i] = ProjectOntoFace(axFeatureA, axOnB[i]);
        return uNumber;
    }
    KELTO_ASSERT(false, "Unhandled number of support points");
    return 0;
}

// n points from B towards A. A's feature least far along n is the one that faces B, and for B the
// same call with -n gives the one that faces A.
u32 Kelto_Physics_CCD_GetBoxContactPoints(Kelto_AVector3* axOnA, Kelto_AVector3* axOnB, const Kelto_OBB& xA,
                                          const Kelto_OBB& xB, const Kelto_AVector3& n)
{
    Kelto_AVector3 axFeatureA[4];
    Kelto_AVector3 axFeatureB[4];
    const u32 uNumberA = static_cast<u32>(xA.GetSupportFeature(n, axFeatureA));
    const u32 uNumberB = static_cast<u32>(xB.GetSupportFeature(-n, axFeatureB));
    return Kelto_Physics_CCD_GetFeatureContactPoints(axOnA, axOnB, axFeatureA, uNumberA, axFeatureB, uNumberB);
}

u32 Kelto_Physics_CCD_GetBoxTriangleContactPoints(Kelto_AVector3* axOnBox, Kelto_AVector3* axOnTriangle,
                                                  const Kelto_OBB& xBox, const Kelto_Physics_Triangle& xTriangle,
                                                  const Kelto_AVector3& n)
{
    Kelto_AVector3 axFeatureA[4];
    Kelto_AVector3 axFeatureB[4];
    const u32 uNumberA = static_cast<u32>(xBox.GetSupportFeature(n, axFeatureA));
    const u32 uNumberB = xTriangle.GetSupportFeature(-n, axFeatureB);
    return Kelto_Physics_CCD_GetFeatureContactPoints(axOnBox, axOnTriangle, axFeatureA, uNumberA, axFeatureB,
                                                     uNumberB);
}

u32 Kelto_Physics_CCD_GetBodyContactPoints(Kelto_AVector3* axOnA, Kelto_AVector3* axOnB,
                                           const Kelto_Physics_RigidBodyInstance& xA,
                                           const Kelto_Physics_RigidBodyInstance& xB, const Kelto_AVector3& n)
{
    Kelto_AVector3 axFeatureA[4];
    Kelto_AVector3 axFeatureB[4];
    const u32 uNumberA = xA.GetSupportFeature(n, axFeatureA);
    const u32 uNumberB = xB.GetSupportFeature(-n, axFeatureB);
    return Kelto_Physics_CCD_GetFeatureContactPoints(axOnA, axOnB, axFeatureA, uNumberA, axFeatureB, uNumberB);
}

u32 Kelto_Physics_CCD_GetBodyTriangleContactPoints(Kelto_AVector3* axOnBody, Kelto_AVector3* axOnTriangle,
                                                   const Kelto_Physics_RigidBodyInstance& xBody,
                                                   const Kelto_Physics_Triangle& xTriangle, const Kelto_AVector3& n)
{
    Kelto_AVector3 axFeatureA[4];
    Kelto_AVector3 axFeatureB[4];
    const u32 uNumberA = xBody.GetSupportFeature(n, axFeatureA);
    const u32 uNumberB = xTriangle.GetSupportFeature(-n, axFeatureB);
    return Kelto_Physics_CCD_GetFeatureContactPoints(axOnBody, axOnTriangle, axFeatureA, uNumberA, axFeatureB,
                                                     uNumberB);
}

// For callers that need just the body's points: the triangle's go into a local array and are
// dropped.
u32 Kelto_Physics_CCD_GetBodyTriangleContactPointsOnBody(Kelto_AVector3* axOnBody,
                                                         const Kelto_Physics_RigidBodyInstance& xBody,
                                                         const Kelto_Physics_Triangle& xTriangle,
                                                         const Kelto_AVector3& n)
{
    Kelto_AVector3 axFeatureA[4];
    Kelto_AVector3 axFeatureB[4];
    Kelto_AVector3 axOnTriangle[KELTO_PHYSICS_MAX_CONTACT_POINTS];
    const u32 uNumberA = xBody.GetSupportFeature(n, axFeatureA);
    const u32 uNumberB = xTriangle.GetSupportFeature(-n, axFeatureB);
    const u32 uCount = Kelto_Physics_CCD_GetFeatureContactPoints(axOnBody, axOnTriangle, axFeatureA, uNumberA,
                                                                 axFeatureB, uNumberB);
    // Between two faces the points on the body were made by projection onto its face, so their
    // distance from that plane should be no more than rounding error.
    if (uNumberA >= 3 && uNumberB >= 3)
    {
        const Kelto_AVector3 xFaceNormal =
            Normalised((axFeatureA[1] - axFeatureA[0]) ^ (axFeatureA[2] - axFeatureA[0]));
        for (u32 u = 0; u < uCount; ++u)
        {
            const float f = (axOnBody[u] - axFeatureA[0]).Dot(xFaceNormal);
            KELTO_ASSERT(Kelto_Maths::Abs(f) < 0.01f, "Code bug: projection error");
        }
    }
    return uCount;
}

// Gives one point, the shape's support at its end position. The triangle is not looked at.
u32 Kelto_Physics_CCD_GetShapeTriangleContactPoint(Kelto_AVector3* axPoint, const Kelto_Physics_CCDShape& xShape,
                                                   const Kelto_Physics_Triangle& /*xTriangle*/,
                                                   const Kelto_AVector3& n)
{
    axPoint[0] = xShape.GetSupportPoint(n, false);
    return 1;
}
