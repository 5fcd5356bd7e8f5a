/*
 * Intersects a ray with a triangle and supplies two matrix helpers that treat vectors as rows. The
 * functions keep no state, and the intersection test solves for the hit point's weights along two
 * triangle edges, leaving as soon as one is out of range.
 */
#include "kelto/independent/physics/kelto_physics.h"

namespace
{
const float RAY_TRIANGLE_EPSILON = 0.00001f;
}

bool Kelto_Physics::RayIntersectsTri(const Kelto_AVector3& xOrigin, const Kelto_AVector3& xDirection,
                                     const Kelto_AVector3& xA, const Kelto_AVector3& xB, const Kelto_AVector3& xC,
                                     bool& bFacingTowards, float& fDistance)
{
    const Kelto_AVector3 xEdge1 = xB - xA;
    const Kelto_AVector3 xEdge2 = xC - xA;
    const Kelto_AVector3 xP = xDirection ^ xEdge2;
    const float fDet = xEdge1.Dot(xP);
    // The determinant nears zero as the ray becomes parallel to the plane or the triangle loses
    // its area; dividing by it would blow up.
    if (fDet > -RAY_TRIANGLE_EPSILON && fDet < RAY_TRIANGLE_EPSILON)
        return false;
    const float fInverse = 1.0f / fDet;

    const Kelto_AVector3 xT = xOrigin - xA;
    const float fU = xT.Dot(xP) * fInverse;
    if (fU < 0.0f || fU > 1.0f)
        return false;

    const Kelto_AVector3 xQ = xT ^ xEdge1;
    const float fV = xDirection.Dot(xQ) * fInverse;
    // With fU already at least 0, the bound on the sum also keeps fV at or below 1. Weights 0.7
    // and 0.5 each fit but sum to 1.2, beyond the edge from B to C.
    if (fV < 0.0f || fU + fV > 1.0f)
        return false;

    fDistance = xEdge2.Dot(xQ) * fInverse;
    // The determinant is positive when the direction runs against (B - A) x (C - A), and its
    // inverse keeps that sign.
    bFacingTowards = !(fInverse < 0.0f);
    return true;
}

Kelto_AMatrix3x3 Kelto_Physics::Multiply(const Kelto_AMatrix3x3& a, const Kelto_AMatrix3x3& b)
{
    // In the row convention the left factor acts first: RowTimes(p, Multiply(a, b)) equals
    // RowTimes(RowTimes(p, a), b), apart from rounding.
    float af[9];
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            af[i * 3 + j] = a.GetElement(i, 0) * b.GetElement(0, j) + a.GetElement(i, 1) * b.GetElement(1, j) +
                            a.GetElement(i, 2) * b.GetElement(2, j);
    return Kelto_AMatrix3x3(af[0], af[1], af[2], af[3], af[4], af[5], af[6], af[7], af[8]);
}

Kelto_AVector3 Kelto_Physics::RowTimes(const Kelto_AVector3& p, const Kelto_AMatrix3x3& m)
{
    return Kelto_AVector3(m.GetElement(0, 0), m.GetElement(0, 1), m.GetElement(0, 2)) * p.x +
           Kelto_AVector3(m.GetElement(1, 0), m.GetElement(1, 1), m.GetElement(1, 2)) * p.y +
           Kelto_AVector3(m.GetElement(2, 0), m.GetElement(2, 1), m.GetElement(2, 2)) * p.z;
}
