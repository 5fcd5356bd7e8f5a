/*
 * Turns near and far distances and two half-angle tangents into corners, boxes, spheres, view
 * angles and a projection matrix. Everything is worked out in a local space with the apex at the
 * origin and the axis along +z. GetCorner is the base of the corner arrays, the boxes and the
 * nearest-corner search; the posed overloads rotate the local result and then add the position.
 * Nothing is cached, so changed fields take effect on the next call.
 */
#include "kelto/independent/rendering/kelto_frustum.h"

#include <cmath>

#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

Kelto_Frustum::Kelto_Frustum(float fNear, float fFar, float fTanH, float fTanV)
    : m_fNear(fNear), m_fFar(fFar), m_fTanH(fTanH), m_fTanV(fTanV)
{
}

// Half the size over the distance gives each tangent: width 4 at distance 2 gives 1. fDistance
// must not be zero.
Kelto_Frustum::Kelto_Frustum(float fNear, float fFar, float fDistance, float fWidth, float fHeight)
    : m_fNear(fNear), m_fFar(fFar), m_fTanH(fWidth * 0.5f / fDistance), m_fTanV(fHeight * 0.5f / fDistance)
{
}

// Needs fSphereDistance greater than fRadius, or the asin and the division by the plane distance
// break down. With radius 3 at distance 5 the plane lies at 3.2 and is 4.8 wide, so both tangents
// are 0.75.
Kelto_Frustum Kelto_Frustum::FromSphere(float fNear, float fFar, float fSphereDistance, float fRadius)
{
    // The view plane through the circle where the cone touches the sphere.
    const float fDistance = fSphereDistance - fRadius * fRadius / fSphereDistance;
    const float fSize = 2.0f * fRadius * std::cos(std::asin(fRadius / fSphereDistance));
    return Kelto_Frustum(fNear, fFar, fDistance, fSize, fSize);
}

Kelto_Vector_3 Kelto_Frustum::GetCorner(u32 uIndex) const
{
    // Index 5 has bits 4 and 1 set: far plane, negative x, positive y. Within a plane the order is
    // not a walk round the rectangle, as 1 and 2 are diagonal.
    const float fZ = (uIndex & 4) ? m_fFar : m_fNear;
    const float fX = fZ * m_fTanH, fY = fZ * m_fTanV;
    return Kelto_Vector_3((uIndex & 1) ? -fX : fX, (uIndex & 2) ? -fY : fY, fZ);
}

void Kelto_Frustum::GetCorners(Kelto_Vector_3 axCorners[8]) const
{
    for (u32 u = 0; u < 8; ++u)
        axCorners[u] = GetCorner(u);
}

void Kelto_Frustum::GetCorners(Kelto_Vector_3 axCorners[8], const Kelto_Matrix_3x3& xRotation,
                               const Kelto_Vector_3& xPosition) const
{
    for (u32 u = 0; u < 8; ++u)
        axCorners[u] = xRotation * GetCorner(u) + xPosition;
}

void Kelto_Frustum::GetCorners(Kelto_Vector_3 axCorners[8], const Kelto_Quat& xRotation,
                               const Kelto_Vector_3& xPosition) const
{
    for (u32 u = 0; u < 8; ++u)
        axCorners[u] = xRotation.RotateVector(GetCorner(u)) + xPosition;
}

namespace
{
Kelto_Bounding_Box BoxOf(const Kelto_Vector_3 axCorners[8])
{
    // Seeded with a real corner so that the origin is not drawn into the box.
    Kelto_Bounding_Box xBox(axCorners[0]);
    for (u32 u = 1; u < 8; ++u)
        xBox.Enclose(axCorners[u]);
    return xBox;
}
} // namespace

Kelto_Bounding_Box Kelto_Frustum::GetBoundingBox(const Kelto_Matrix_3x3& xRotation,
                                                 const Kelto_Vector_3& xPosition) const
{
    Kelto_Vector_3 axCorners[8];
    GetCorners(axCorners, xRotation, xPosition);
    return BoxOf(axCorners);
}

Kelto_Bounding_Box Kelto_Frustum::GetBoundingBox(const Kelto_Quat& xRotation, const Kelto_Vector_3& xPosition) const
{
    Kelto_Vector_3 axCorners[8];
    GetCorners(axCorners, xRotation, xPosition);
    return BoxOf(axCorners);
}

void Kelto_Frustum::GetBoundingSphere(Kelto_Vector_3& rxCentre, float& rfRadius) const
{
    const float fDepth = m_fFar - m_fNear;
    const float fNX = m_fNear * m_fTanH, fNY = m_fNear * m_fTanV;
    const float fFX = m_fFar * m_fTanH, fFY = m_fFar * m_fTanV;
    // Equidistant from the near and far corners when that point lies before the far plane.
    float fZ = m_fNear + (fDepth * fDepth + fFX * fFX + fFY * fFY - fNX * fNX - fNY * fNY) / (2.0f * fDepth);
    // A wide frustum puts the equidistant point past the far plane: near 1, far 3 and tangents of
    // 1 give 6, clamped to 3 with radius about 4.24. The negated test also catches a NaN, such as
    // 0/0 from zero depth.
    if (!(fZ < m_fFar))
        fZ = m_fFar;
    rxCentre = Kelto_Vector_3(0.0f, 0.0f, fZ);
    const float fDZ = m_fFar - fZ;
    rfRadius = std::sqrt(fFX * fFX + fFY * fFY + fDZ * fDZ);
}

void Kelto_Frustum::GetBoundingSphere(Kelto_Vector_3& rxCentre, float& rfRadius, const Kelto_Matrix_3x3& xRotation,
                                      const Kelto_Vector_3& xPosition) const
{
    Kelto_Vector_3 xLocal;
    GetBoundingSphere(xLocal, rfRadius);
    // Only the centre moves; the radius stays right as long as xRotation does not scale.
    rxCentre = xRotation * xLocal + xPosition;
}

void Kelto_Frustum::GetBoundingSphere(Kelto_Vector_3& rxCentre, float& rfRadius, const Kelto_Quat& xRotation,
                                      const Kelto_Vector_3& xPosition) const
{
    Kelto_Vector_3 xLocal;
    GetBoundingSphere(xLocal, rfRadius);
    rxCentre = xRotation.RotateVector(xLocal) + xPosition;
}

// xPoint must be in the frustum's local space, since no rotation or position is applied.
u32 Kelto_Frustum::GetNearestCorner(const Kelto_Vector_3& xPoint) const
{
    u32 uNearest = 0;
    float fNearest = 0.0f;
    for (u32 u = 0; u < 8; ++u)
    {
        const Kelto_Vector_3 xD = GetCorner(u) - xPoint;
        const float fSquared = xD.x * xD.x + xD.y * xD.y + xD.z * xD.z;
        // Squared distances order the corners just as well without a root. The first corner is
        // taken unconditionally, so the initial zero is never compared.
        if (u == 0 || fSquared < fNearest)
        {
            uNearest = u;
            fNearest = fSquared;
        }
    }
    return uNearest;
}

float Kelto_Frustum::GetHorizontalAngle() const
{
    return 2.0f * std::atan(m_fTanH);
}

float Kelto_Frustum::GetVerticalAngle() const
{
    return 2.0f * std::atan(m_fTanV);
}

float Kelto_Frustum::GetHorizontalAngleDegrees() const
{
    return GetHorizontalAngle() * Kelto_RenderGlobals::g_fDegreesPerRadian;
}

float Kelto_Frustum::GetVerticalAngleDegrees() const
{
    return GetVerticalAngle() * Kelto_RenderGlobals::g_fDegreesPerRadian;
}

void Kelto_Frustum::GetProjectionMatrix(Kelto_AMatrix4x4& rxOut) const
{
    // The horizontal extent goes in through the aspect ratio, the quotient of the tangents and not
    // of the angles, so m_fTanV must not be zero.
    rxOut.SetPerspectiveProjection(GetVerticalAngle(), GetAspectRatio(), m_fNear, m_fFar);
}
