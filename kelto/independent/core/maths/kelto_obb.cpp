/*
 * Answers geometric queries on oriented boxes: enclosing bounds, overlap with another box or a
 * cylinder, the contact feature facing a direction, and the closest point on a triangle. Box
 * against box projects both shapes on candidate separating axes, while box against cylinder
 * searches their difference shape for the origin using support points alone. The box queries are
 * const and keep their working state in locals.
 */
#include "kelto/independent/core/maths/kelto_obb.h"

#include "kelto/independent/core/maths/kelto_cylinder.h"

void Kelto_OBB::GetBounds(Kelto_Bounding_Box& xOut) const
{
    const Kelto_AVector3& a0 = m_xOrientation.m_axColumns[0];
    const Kelto_AVector3& a1 = m_xOrientation.m_axColumns[1];
    const Kelto_AVector3& a2 = m_xOrientation.m_axColumns[2];
    const float hx = m_xHalfExtents.x;
    const float hy = m_xHalfExtents.y;
    const float hz = m_xHalfExtents.z;
    // Each world axis sums the absolute reach of the three scaled box axes. A box of half extents
    // 1 turned 45 degrees about Z reaches 0.707 + 0.707 = 1.414 in x and y, and still 1 in z.
    const float e0 = Kelto_Maths::Abs(a0.x * hx) + Kelto_Maths::Abs(a1.x * hy) + Kelto_Maths::Abs(a2.x * hz);
    const float e1 = Kelto_Maths::Abs(a0.y * hx) + Kelto_Maths::Abs(a1.y * hy) + Kelto_Maths::Abs(a2.y * hz);
    const float e2 = Kelto_Maths::Abs(a0.z * hx) + Kelto_Maths::Abs(a1.z * hy) + Kelto_Maths::Abs(a2.z * hz);
    xOut = Kelto_Bounding_Box(m_xCentre.x - e0, m_xCentre.x + e0, m_xCentre.y - e1, m_xCentre.y + e1,
                              m_xCentre.z - e2, m_xCentre.z + e2);
}

bool Kelto_OBB::Intersects(const Kelto_OBB& xOther) const
{
    // Three face normals of each box, then nine edge cross products at 6 + i * 3 + j, so the last
    // slot is 6 + 6 + 2 = 14.
    Kelto_AVector3 axAxes[15];
    for (int i = 0; i < 3; ++i)
    {
        axAxes[i] = m_xOrientation.m_axColumns[i];
        axAxes[3 + i] = xOther.m_xOrientation.m_axColumns[i];
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axAxes[6 + i * 3 + j] = m_xOrientation.m_axColumns[i] ^ xOther.m_xOrientation.m_axColumns[j];

    for (const Kelto_AVector3& xAxis : axAxes)
    {
        // Nearly parallel edges give a short cross product that says nothing.
        if (xAxis.MagnitudeSquared() < 0.01f)
            continue;
        float fMin, fMax, fOtherMin, fOtherMax;
        // The axis need not be unit length, because both projections are scaled by the same
        // factor.
        GetExtentsAlongAxis(xAxis, fMin, fMax);
        xOther.GetExtentsAlongAxis(xAxis, fOtherMin, fOtherMax);
        if (fOtherMin > fMax || fMin > fOtherMax)
            return false;
    }
    return true;
}

namespace
{
struct BoxShape
{
    Kelto_AVector3 xCentre;
    // Already scaled by the half extents, so Support only has to choose signs.
    Kelto_AVector3 axHalfAxes[3];

    // The corner furthest along -v.
    Kelto_AVector3 Support(const Kelto_AVector3& v) const
    {
        Kelto_AVector3 xPoint = xCentre;
        for (const Kelto_AVector3& xHalfAxis : axHalfAxes)
        {
            if (v.Dot(xHalfAxis) >= 0.0f)
                xPoint = xPoint - xHalfAxis;
            else
                xPoint = xPoint + xHalfAxis;
        }
        return xPoint;
    }
};

// Support of the difference shape (cylinder minus box) in direction n.
Kelto_AVector3 DifferenceSupport(const Kelto_Cylinder& xCap, const BoxShape& xBox, const Kelto_AVector3& n)
{
    // Box.Support(n) returns the corner furthest along -n, which is the one to subtract to get
    // furthest along n. The cylinder takes -n because its support call follows the same reversed
    // convention.
    return xCap.GetSupportPoint(-n) - xBox.Support(n);
}

// Portal discovery always ends for convex shapes in exact arithmetic; the cap
// keeps a degenerate float case from hanging the physics step.
const int kMaxDiscoveryPasses = 100;
// The last pass only tests for a hit, so at most 19 new support points are fetched.
const int kMaxRefinementPasses = 20;
} // namespace

// Minkowski portal refinement: the shapes overlap when their difference contains the origin.
// Starting from an interior point q0, it finds a triangle q1, q2, q3 that the ray from q0 through
// the origin crosses, then pushes that triangle outwards until the origin is behind it or proven
// out of reach.
bool Kelto_OBB::IntersectsCapsule(const Kelto_AVector3& xStart, const Kelto_AVector3& xDirection, float fRadius,
                                  float fLength) const
{
    const Kelto_Cylinder xCap(xStart, xDirection, fRadius, fLength);

    Kelto_Matrix_3x3 xOrientation;
    m_xOrientation.ToMatrix_3x3(xOrientation);
    BoxShape xBox;
    xBox.xCentre = m_xCentre;
    xBox.axHalfAxes[0] = Kelto_AVector3(xOrientation.GetColumn0() * m_xHalfExtents.x);
    xBox.axHalfAxes[1] = Kelto_AVector3(xOrientation.GetColumn1() * m_xHalfExtents.y);
    xBox.axHalfAxes[2] = Kelto_AVector3(xOrientation.GetColumn2() * m_xHalfExtents.z);

    Kelto_AVector3 q0 = xCap.GetCentre() - xBox.xCentre;
    // Coinciding centres would leave the ray without a direction, so q0 is nudged off the origin.
    if (q0.MagnitudeSquared() < 1.0e-5f)
        q0 = Kelto_AVector3(0.01f, 0.0f, 0.0f);

    Kelto_AVector3 n = -q0;
    Kelto_AVector3 q1 = DifferenceSupport(xCap, xBox, n);
    // The furthest point towards the origin does not pass it, so a plane separates the shapes. The
    // same test ends the later stages.
    if (q1.Dot(n) <= 0.0f)
        return false;

    n = q1 ^ q0;
    if (n.MagnitudeSquared() < 1.0e-5f)
        return true; // the origin lies on the segment q0-q1

    Kelto_AVector3 q2 = DifferenceSupport(xCap, xBox, n);
    if (q2.Dot(n) <= 0.0f)
        return false;

    n = (q1 - q0) ^ (q2 - q0);
    // The normal has to face the origin. Swapping q1 and q2 along with negating n keeps the
    // winding that the side tests below depend on.
    if (n.Dot(q0) > 0.0f)
    {
        const Kelto_AVector3 t = q1;
        q1 = q2;
        q2 = t;
        n = -n;
    }

    Kelto_AVector3 q3;
    int iPass = 0;
    for (;;)
    {
        if (++iPass > kMaxDiscoveryPasses)
            return false;
        q3 = DifferenceSupport(xCap, xBox, n);
        if (q3.Dot(n) <= 0.0f)
            return false;
        // The ray passes outside the plane through q0, q1 and q3, so q2 is on the wrong side and
        // q3 takes its place. The next test does the same for q1.
        if ((q1 ^ q3).Dot(q0) < 0.0f)
        {
            q2 = q3;
            n = (q1 - q0) ^ (q3 - q0);
            continue;
        }
        if ((q3 ^ q2).Dot(q0) < 0.0f)
        {
            q1 = q3;
            n = (q3 - q0) ^ (q2 - q0);
            continue;
        }
        break;
    }

    for (int iRefine = 1;; ++iRefine)
    {
        n = (q2 - q1) ^ (q3 - q1);
        if (n.Dot(q1) >= 0.0f)
            return true; // the origin lies inside the portal
        if (iRefine == kMaxRefinementPasses)
            return false;
        const Kelto_AVector3 q4 = DifferenceSupport(xCap, xBox, n);
        // A support point within 0.01 of q3 counts as no further progress, and the origin is still
        // outside the portal at this stage.
        if ((q4 - q3).MagnitudeSquared() <= 1.0e-4f || q4.Dot(n) <= 0.0f)
            return false;
        // The planes through q0, q4 and each old corner cut the portal into three. The signs pick
        // the part the ray crosses, and q4 replaces the one corner that part does not use.
        const Kelto_AVector3 t = q0 ^ q4;
        if (t.Dot(q1) < 0.0f)
        {
            if (t.Dot(q2) < 0.0f)
                q1 = q4;
            else
                q3 = q4;
        }
        else
        {
            if (t.Dot(q3) < 0.0f)
                q2 = q4;
            else
                q1 = q4;
        }
    }
}

bool Kelto_Maths::OBBIntersectsCylinder(const Kelto_OBB& xBox, const Kelto_Vector_3& xTop, const Kelto_Vector_3& xAxis,
                                        float fRadius, float fHeight)
{
    return xBox.IntersectsCapsule(Kelto_AVector3(xTop), Kelto_AVector3(xAxis), fRadius, fHeight);
}

// The thresholds compare cosines, so n must be unit length.
int Kelto_OBB::GetSupportFeature(const Kelto_AVector3& n, Kelto_AVector3* axPoints) const
{
    const Kelto_AVector3 xNeg = -n;
    const Kelto_AVector3* axAxes = m_xOrientation.m_axColumns;
    const float s[3] = {xNeg.Dot(axAxes[0]), xNeg.Dot(axAxes[1]), xNeg.Dot(axAxes[2])};
    const Kelto_AVector3 a[3] = {axAxes[0] * m_xHalfExtents.x, axAxes[1] * m_xHalfExtents.y,
                                 axAxes[2] * m_xHalfExtents.z};
    // For each face axis i, the two axes spanning the face, in output order.
    static const int s_aiFaceSpan[3][2] = {{1, 2}, {0, 2}, {1, 0}};
    // Faces have to be tried before edges: when n lines up with one axis the other two cosines are
    // near 0 and would pass the edge test.
    for (int i = 0; i < 3; ++i)
    {
        if (Kelto_Maths::Abs(s[i]) > 0.9999f)
        {
            const Kelto_AVector3 q = m_xCentre + a[i] * Kelto_Maths::Sign(s[i]);
            const Kelto_AVector3& u = a[s_aiFaceSpan[i][0]];
            const Kelto_AVector3& v = a[s_aiFaceSpan[i][1]];
            // The points run around the rim. With half extents (1, 2, 3), no rotation and n = (0,
            // -1, 0), they are the centre plus (1, 2, 3), (1, 2, -3), (-1, 2, -3) and (-1, 2, 3).
            axPoints[0] = q + u + v;
            axPoints[1] = q + u - v;
            axPoints[2] = q - u - v;
            axPoints[3] = q - u + v;
            return 4;
        }
    }
    static const int s_aiEdgeOthers[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int i = 0; i < 3; ++i)
    {
        // The edge runs along axis i, nearly perpendicular to n. For a unit n, two cosines this
        // small would put the third above 0.9999, so the face loop would already have returned.
        if (Kelto_Maths::Abs(s[i]) < 0.0026f)
        {
            const int j = s_aiEdgeOthers[i][0];
            const int k = s_aiEdgeOthers[i][1];
            const Kelto_AVector3 m = m_xCentre + a[j] * Kelto_Maths::Sign(s[j]) + a[k] * Kelto_Maths::Sign(s[k]);
            axPoints[0] = m + a[i];
            axPoints[1] = m - a[i];
            return 2;
        }
    }
    axPoints[0] = m_xCentre + a[0] * Kelto_Maths::Sign(s[0]) + a[1] * Kelto_Maths::Sign(s[1]) +
                  a[2] * Kelto_Maths::Sign(s[2]);
    return 1;
}

namespace
{
// Voronoi-region search (Ericson), shared by the plain and aligned vectors.
template <typename V>
void ClosestPointOnTriangleT(const V& p, const V& a, const V& b, const V& c, V& xOut)
{
    const V ab = b - a;
    const V ac = c - a;
    const V ap = p - a;
    const float d1 = ab.Dot(ap);
    const float d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        xOut = a;
        return;
    }
    const V bp = p - b;
    const float d3 = ab.Dot(bp);
    const float d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        xOut = b;
        return;
    }
    // vc, vb and va are the unnormalised barycentric weights of c, b and a; one that is zero or
    // negative puts p on or beyond the opposite edge.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        // d1 - d3 equals the squared length of ab, so the quotient is the fraction along the edge.
        // The other two edges divide by their own squared lengths in the same way.
        xOut = a + ab * (d1 / (d1 - d3));
        return;
    }
    const V cp = p - c;
    const float d5 = ab.Dot(cp);
    const float d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        xOut = c;
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        xOut = a + ac * (d2 / (d2 - d6));
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        xOut = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return;
    }
    // Only the interior is left. With a = (0, 0, 0), b = (4, 0, 0), c = (0, 4, 0) and p = (1, 1,
    // 5), va = 128 and vb = vc = 64, so k = 1/256 and the result is (1, 1, 0).
    const float k = 1.0f / (va + vb + vc);
    xOut = a + ab * (vb * k) + ac * (vc * k);
}
} // namespace

void Kelto_Maths::ClosestPointOnTriangle(const Kelto_Vector_3& p, const Kelto_Vector_3& a, const Kelto_Vector_3& b,
                                         const Kelto_Vector_3& c, Kelto_Vector_3& xOut)
{
    ClosestPointOnTriangleT(p, a, b, c, xOut);
}

// Shares the template with the plain version, so a change there affects both.
void Kelto_Maths::ClosestPointOnTriangleAligned(const Kelto_AVector3& p, const Kelto_AVector3& a,
                                                const Kelto_AVector3& b, const Kelto_AVector3& c,
                                                Kelto_AVector3& xOut)
{
    ClosestPointOnTriangleT(p, a, b, c, xOut);
}
