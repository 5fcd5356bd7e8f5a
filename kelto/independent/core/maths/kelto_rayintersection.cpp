/*
 * Answers ray queries against spheres, boxes, triangles, segments and capped cylinders, plus the
 * nearest point on a segment. Both box tests go through the same helpers: FindCandidatePlanes
 * rejects rays that move away, one plane is picked, and FinishBoxHit checks the other two axes and
 * fills the outputs. The triangle and segment queries put two vector types through one template
 * each. Misses return early, so on a miss the outputs of the box, sphere, triangle and cylinder
 * tests keep whatever the caller had in them.
 */
#include "kelto/independent/core/maths/kelto_rayintersection.h"

#include "kelto/pc/core/kelto_pc_vectormaths.h"

namespace
{
// Smallest direction component that counts as movement towards a box. It also keeps the division
// in FindCandidatePlanes away from zero.
const float s_fBoxEpsilon = 1.0e-30f;
// Compared with the unscaled determinant, so it depends on triangle size and direction length: a
// unit ray square on to a right triangle with legs of 0.0003 gives 9e-8 and counts as parallel.
const float s_fTriangleEpsilon = 1.0e-7f;

// Steps 5 and 6 shared by both box tests: the other axes must hit the chosen
// plane inside the box. An axis the ray does not move along keeps the
// origin's coordinate (never inf·0).
bool FinishBoxHit(const Kelto_Vector_3& o, const Kelto_Vector_3& d, const Kelto_Vector_3& xMin,
                  const Kelto_Vector_3& xMax, const float* pfLambda, float* pfPlane, int k, bool bInside,
                  float* pfDistance, Kelto_Vector_3* pxHit, bool* pbStartedInside, Kelto_Vector_3* pxNormal)
{
    for (int i = 0; i < 3; ++i)
    {
        // An axis whose plane is reached at the same distance keeps its exact plane coordinate.
        // Recomputing it could round to just outside the box and lose a hit on an edge or corner.
        if (i == k || pfLambda[i] == pfLambda[k])
            continue;
        pfPlane[i] = d[i] != 0.0f ? o[i] + pfLambda[k] * d[i] : o[i];
        if (pfPlane[i] < xMin[i] || pfPlane[i] > xMax[i])
            return false;
    }
    if (pxHit)
        *pxHit = Kelto_Vector_3(pfPlane[0], pfPlane[1], pfPlane[2]);
    if (pfDistance)
        *pfDistance = pfLambda[k];
    if (pbStartedInside)
        *pbStartedInside = bInside;
    if (pxNormal)
    {
        // The sign opposes the travel along axis k. Entering by the min face while moving up gives
        // -1, the outward normal; leaving by the max face also gives -1, which there points
        // inwards.
        pxNormal->Zero();
        (*pxNormal)[k] = d[k] > 0.0f ? -1.0f : 1.0f;
    }
    return true;
}

// Step 2 of both box tests: candidate planes of the axes the origin is outside.
// False when the ray cannot reach the box.
bool FindCandidatePlanes(const Kelto_Vector_3& o, const Kelto_Vector_3& d, const Kelto_Vector_3& xMin,
                         const Kelto_Vector_3& xMax, float* pfLambda, float* pfPlane, bool& bInside)
{
    bInside = true;
    for (int i = 0; i < 3; ++i)
    {
        // -1 marks an axis without a candidate plane. Real candidates lie ahead of the origin, so
        // LargestLambda prefers them, and the origin's coordinate stands in as the plane value.
        pfLambda[i] = -1.0f;
        pfPlane[i] = o[i];
        if (o[i] < xMin[i])
        {
            bInside = false;
            // Below the min face only upward movement can reach the box. Past this check the
            // numerator and divisor of the lambda share a sign; the max side mirrors it.
            if (d[i] <= s_fBoxEpsilon)
                return false;
            pfPlane[i] = xMin[i];
        }
        else if (o[i] > xMax[i])
        {
            bInside = false;
            if (d[i] >= -s_fBoxEpsilon)
                return false;
            pfPlane[i] = xMax[i];
        }
        else
        {
            // The comparisons above are strict, so an origin exactly on a face counts as within
            // that axis.
            continue;
        }
        pfLambda[i] = (pfPlane[i] - o[i]) / d[i];
    }
    return true;
}

int LargestLambda(const float* pfLambda)
{
    int k = 0;
    if (pfLambda[1] > pfLambda[k])
        k = 1;
    if (pfLambda[2] > pfLambda[k])
        k = 2;
    return k;
}

// Möller-Trumbore test: u and v are the hit's barycentric weights for p1 and p2, and points on the
// edges count as hits. With p0 (0, 0, 0), p1 (1, 0, 0), p2 (0, 1, 0), origin (0.25, 0.25, 1) and
// direction (0, 0, -1), the determinant is 1, u and v are 0.25 and the distance is 1, front
// facing. bFrontFacing is set only on a hit.
template <class TVector>
float RayTri(const TVector& o, const TVector& d, const TVector& p0, const TVector& p1, const TVector& p2,
             bool& bFrontFacing)
{
    const TVector e1 = p1 - p0;
    const TVector e2 = p2 - p0;
    const TVector pv = d ^ e2;
    // Equals the negated dot product of d and e1 x e2, so it is positive when the ray runs against
    // the triangle's normal. Its sign later decides bFrontFacing.
    const float fDet = e1.Dot(pv);
    if (fDet > -s_fTriangleEpsilon && fDet < s_fTriangleEpsilon)
        return KELTO_LOS_MAX_DISTANCE;
    const float fInv = 1.0f / fDet;
    const TVector tv = o - p0;
    const float u = tv.Dot(pv) * fInv;
    if (u < 0.0f || u > 1.0f)
        return KELTO_LOS_MAX_DISTANCE;
    const TVector qv = tv ^ e1;
    const float v = d.Dot(qv) * fInv;
    if (v < 0.0f || u + v > 1.0f)
        return KELTO_LOS_MAX_DISTANCE;
    bFrontFacing = fInv >= 0.0f;
    return e2.Dot(qv) * fInv;
}
} // namespace

// The direction must be unit length, since b serves as a distance along the ray and b * b is
// subtracted from a squared length. With the origin at zero, direction (1, 0, 0), centre (10, 3,
// 0) and radius 5: b is 10, q is 109, m2 is 9, h is 4 and the entry distance is 6.
bool Kelto_Maths::RayIntersectsSphere(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                      const Kelto_Vector_3& xCentre, float fRadius, float* pfDistance,
                                      bool bReturnExitWhenInside)
{
    const Kelto_Vector_3 s = xCentre - xOrigin;
    const float b = s.Dot(xDirection);
    const float q = s.Dot(s);
    const float r2 = fRadius * fRadius;
    // A centre behind the origin rules out a hit only when the origin is outside; from inside, the
    // ray still has an exit.
    if (b < 0.0f && q > r2)
        return false;
    // Squared distance from the centre to the ray's line, by Pythagoras. The test after it also
    // keeps the square root's argument from going negative.
    const float m2 = q - b * b;
    if (m2 > r2)
        return false;
    if (!pfDistance)
        return true;
    const float h = Sqrt(r2 - m2);
    if (q > r2)
        *pfDistance = b - h;
    else
        *pfDistance = bReturnExitWhenInside ? b + h : 0.0f;
    return true;
}

bool Kelto_Maths::RayIntersectsBoundingBox(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                           const Kelto_Bounding_Box& xBox, float* pfDistance, Kelto_Vector_3* pxHit,
                                           bool* pbStartedInside, Kelto_Vector_3* pxNormal)
{
    const Kelto_Vector_3 xMin = xBox.GetMin();
    const Kelto_Vector_3 xMax = xBox.GetMax();
    float afLambda[3];
    float afPlane[3];
    bool bInside;
    if (!FindCandidatePlanes(xOrigin, xDirection, xMin, xMax, afLambda, afPlane, bInside))
        return false;
    // Must come before the plane choice: with the origin inside, all three lambdas are still -1
    // and there is no entry plane to pick.
    if (bInside)
    {
        if (pxHit)
            *pxHit = xOrigin;
        if (pfDistance)
            *pfDistance = 0.0f;
        if (pbStartedInside)
            *pbStartedInside = true;
        if (pxNormal)
            *pxNormal = -xDirection;
        return true;
    }
    const int iPlane = LargestLambda(afLambda);
    float* xLambda = afLambda;
    KELTO_ASSERT(xLambda[iPlane] > 0.0f, "Impossible value");
    return FinishBoxHit(xOrigin, xDirection, xMin, xMax, afLambda, afPlane, iPlane, false, pfDistance, pxHit,
                        pbStartedInside, pxNormal);
}

bool Kelto_Maths::RayIntersectsBoundingBox_AllowInside(const Kelto_Vector_3& xOrigin,
                                                       const Kelto_Vector_3& xDirection,
                                                       const Kelto_Bounding_Box& xBox, float* pfDistance,
                                                       Kelto_Vector_3* pxHit, bool* pbStartedInside,
                                                       Kelto_Vector_3* pxNormal)
{
    const Kelto_Vector_3 xMinCorner = xBox.GetMin();
    const Kelto_Vector_3 xMaxCorner = xBox.GetMax();
    const Kelto_Vector_3& xRayOrigin = xOrigin;
    const Kelto_Vector_3& xRayDirection = xDirection;
    float xLambda[3];
    float afPlane[3];
    bool bInside;
    if (!FindCandidatePlanes(xOrigin, xDirection, xMinCorner, xMaxCorner, xLambda, afPlane, bInside))
        return false;
    int iPlane;
    if (bInside)
    {
        // Replaces the -1 markers with the distance to the face the ray is heading for on each
        // axis.
        for (int i = 0; i < 3; ++i)
        {
            if (xDirection[i] > 0.0f)
            {
                afPlane[i] = xMaxCorner[i];
                xLambda[i] = (xMaxCorner[i] - xOrigin[i]) / xDirection[i];
            }
            else if (xDirection[i] < 0.0f)
            {
                afPlane[i] = xMinCorner[i];
                xLambda[i] = (xMinCorner[i] - xOrigin[i]) / xDirection[i];
            }
            else
            {
                // Keeps an axis without movement from winning the search for the smallest. If the
                // direction is all zero, the result is a hit at the origin with distance
                // LargeFloat.
                xLambda[i] = LargeFloat;
            }
        }
        // The first plane crossed is where the ray leaves, so here the smallest wins. In the unit
        // box from (0.5, 0.5, 0.5) along (1, 0.25, 0) the lambdas are 0.5, 2 and LargeFloat, and
        // the exit is (1, 0.625, 0.5).
        iPlane = 0;
        if (xLambda[1] < xLambda[iPlane])
            iPlane = 1;
        if (xLambda[2] < xLambda[iPlane])
            iPlane = 2;
    }
    else
    {
        iPlane = LargestLambda(xLambda);
    }
    // A zero lambda is legal only for an origin lying on a face with the ray heading out through
    // it.
    KELTO_ASSERT((xLambda[iPlane] > 0.0f) ||
                          ((xLambda[iPlane] == 0.0f) && bInside &&
                           (((xRayOrigin[iPlane] == xMinCorner[iPlane]) && (xRayDirection[iPlane] < 0.0f)) ||
                            ((xRayOrigin[iPlane] == xMaxCorner[iPlane]) && (xRayDirection[iPlane] > 0.0f)))),
                      "Impossible value");
    return FinishBoxHit(xOrigin, xDirection, xMinCorner, xMaxCorner, xLambda, afPlane, iPlane, bInside, pfDistance,
                        pxHit, pbStartedInside, pxNormal);
}

float Kelto_Maths::RayIntersectsTri(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                    const Kelto_Vector_3& xP0, const Kelto_Vector_3& xP1, const Kelto_Vector_3& xP2,
                                    bool& bFrontFacing)
{
    return RayTri(xOrigin, xDirection, xP0, xP1, xP2, bFrontFacing);
}

float Kelto_Maths::RayIntersectsTri(const Kelto_AVector3& xOrigin, const Kelto_AVector3& xDirection,
                                    const Kelto_AVector3& xP0, const Kelto_AVector3& xP1, const Kelto_AVector3& xP2,
                                    bool& bFrontFacing)
{
    return RayTri(xOrigin, xDirection, xP0, xP1, xP2, bFrontFacing);
}

// Minimises the length of w0 + s·S - r·D, solving for s and r as fractions and dividing only after
// the clamps. D must be unit length because c, its squared length, is fixed at 1.
void Kelto_Maths::ClosestPointsRaySegment(const Kelto_Vector_3& P, const Kelto_Vector_3& D, const Kelto_Vector_3& Q,
                                          const Kelto_Vector_3& S, Kelto_Vector_3& xDifference,
                                          Kelto_Vector_3* pxOnSegment, Kelto_Vector_3* pxOnRay)
{
    const Kelto_Vector_3 w0 = Q - P;
    const float a = S.Dot(S);
    const float b = S.Dot(D);
    const float c = 1.0f;
    const float e = S.Dot(w0);
    const float f = D.Dot(w0);
    const float fDen = a * c - b * b;
    float sN, sD, rN, rD;
    // The denominator is near zero for a parallel pair or a very short segment. The segment's
    // start is then taken, and r is its projection on the ray.
    if (Abs(fDen) < 1.0e-6f)
    {
        sN = 0.0f;
        sD = 1.0f;
        rN = f;
        rD = 1.0f;
    }
    else
    {
        sD = rD = fDen;
        sN = b * f - c * e;
        rN = a * f - b * e;
        // Once s is clamped to an end, r has to be solved again for that end: f for the start, f +
        // b for the far end.
        if (sN < 0.0f)
        {
            sN = 0.0f;
            rN = f;
            rD = 1.0f;
        }
        else if (sN > fDen)
        {
            sN = fDen;
            rN = f + b;
            rD = 1.0f;
        }
    }
    float r, s;
    // rD is positive here, so the sign of rN is the sign of r. A negative r clamps to the ray's
    // origin, and s becomes that point's projection on the segment. With P at zero, D (1, 0, 0), Q
    // (-1, 1, 0) and S (3, 0, 0), e is -3 and a is 9, giving s = 1/3 and the point (0, 1, 0).
    if (rN < 0.0f)
    {
        r = 0.0f;
        if (-e < 0.0f)
            s = 0.0f;
        else if (-e > a)
            s = 1.0f;
        else
            s = a > 0.0f ? -e / a : 0.0f; // a point segment has only s = 0
    }
    else
    {
        r = rN / rD;
        s = sN / sD;
    }
    xDifference = w0 + S * s - D * r;
    if (pxOnSegment)
        *pxOnSegment = Q + S * s;
    if (pxOnRay)
        *pxOnRay = P + D * r;
}

float Kelto_Maths::DistanceSquaredRaySegment(const Kelto_Vector_3& xRayOrigin, const Kelto_Vector_3& xRayDirection,
                                             const Kelto_Vector_3& xSegmentStart, const Kelto_Vector_3& xSegment)
{
    Kelto_Vector_3 xDifference;
    ClosestPointsRaySegment(xRayOrigin, xRayDirection, xSegmentStart, xSegment, xDifference, nullptr, nullptr);
    return xDifference.MagnitudeSquared();
}

namespace
{
template <class V> void NearestPointOnSegment(const V& xStart, const V& xEnd, const V& xPoint, V& xNearest)
{
    const V d = xEnd - xStart;
    const float fLengthSquared = d.Dot(d);
    float t = 0.0f;
    // Without this guard a zero-length segment would divide zero by zero.
    if (fLengthSquared > 0.0f)
        t = Kelto_Maths::ClampToRange((xPoint - xStart).Dot(d) / fLengthSquared, 0.0f, 1.0f);
    xNearest = xStart + d * t;
}
} // namespace

void Kelto_Maths::NearestPointOnLineSegment(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xEnd,
                                            const Kelto_Vector_3& xPoint, Kelto_Vector_3& xNearest)
{
    NearestPointOnSegment(xStart, xEnd, xPoint, xNearest);
}

void Kelto_Maths::NearestPointOnLineSegment(const Kelto_AVector3& xStart, const Kelto_AVector3& xEnd,
                                            const Kelto_AVector3& xPoint, Kelto_AVector3& xNearest)
{
    NearestPointOnSegment(xStart, xEnd, xPoint, xNearest);
}

// Tries the cap facing the origin first, then the side as an infinite cylinder cut to the height,
// then an origin inside. Below, a is positive when the origin is under the base, and b is negative
// when it is above the top.
bool Kelto_Maths::RayIntersectsCappedCylinder(const Kelto_Vector_3& O, const Kelto_Vector_3& D,
                                              const Kelto_Vector_3& B, const Kelto_Vector_3& A, float fRadius,
                                              float& fDistance, int& iHitFace)
{
    Kelto_Vector_3 xAxis = A;
    const float h = xAxis.Normalise();
    const float r2 = fRadius * fRadius;
    const float dq = D.Dot(xAxis);
    const Kelto_Vector_3 w = B - O;
    const float a = w.Dot(xAxis);

    // A ray that does not move along the axis never reaches a cap plane.
    if (a > 0.0f)
    {
        if (dq < 0.0f)
            return false;
        if (dq != 0.0f)
        {
            const float tc = a / dq;
            // A cap plane crossed outside the radius is not yet a miss: the ray may still slant in
            // through the side, so control falls through.
            if ((O + D * tc - B).MagnitudeSquared() <= r2)
            {
                fDistance = tc;
                iHitFace = -1;
                return true;
            }
        }
    }
    const Kelto_Vector_3 T = B + A;
    const float b = (T - O).Dot(xAxis);
    if (b < 0.0f)
    {
        if (dq > 0.0f)
            return false;
        if (dq != 0.0f)
        {
            const float tc = b / dq;
            if ((O + D * tc - T).MagnitudeSquared() <= r2)
            {
                fDistance = tc;
                iHitFace = 1;
                return true;
            }
        }
    }
    // n is perpendicular to both ray and axis, so w.Dot(n) is the distance between their two
    // lines. ln is zero when the ray runs parallel to the axis or has no length.
    Kelto_Vector_3 n = D ^ xAxis;
    const float ln = n.Normalise();
    if (ln != 0.0f)
    {
        const float d = w.Dot(n);
        if (d * d > r2)
            return false;
        // e is the ray parameter of closest approach to the axis and g half the chord, so entry is
        // e - g and exit e + g. From (-5, 0, 1) along (1, 0, 0), with the base at zero, axis (0,
        // 0, 2) and radius 1, e is 5, g is 1 and the entry is 4 at height 1.
        const float e = (w ^ xAxis).Dot(n) / ln;
        const float g = Abs(Sqrt(r2 - d * d) / D.Dot(n ^ xAxis));
        const float fEntry = e - g;
        if (fEntry >= 0.0f)
        {
            const float hh = (O + D * fEntry - B).Dot(xAxis);
            // Entry beyond either end is final, as a way in through a cap would have returned
            // above.
            if (hh < 0.0f || hh > h)
                return false;
            fDistance = fEntry;
            iHitFace = 0;
            return true;
        }
        // The entry lies behind the origin. It is a miss if the exit does too, or if the origin is
        // beyond a cap whose test has already failed.
        if (e + g < 0.0f || a > 0.0f || b < 0.0f)
            return false;
    }
    else
    {
        // Compares the origin's distance from the axis with the radius.
        if ((xAxis * a - w).MagnitudeSquared() > r2)
            return false;
        // Only an origin between the caps is inside; a zero-length ray below
        // or above the cylinder reaches nothing.
        if (a > 0.0f || b < 0.0f)
            return false;
    }
    fDistance = 0.0f;
    iHitFace = 0;
    return true;
}
