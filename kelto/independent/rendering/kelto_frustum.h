#ifndef KELTO_FRUSTUM_H
#define KELTO_FRUSTUM_H

// A view frustum along +z: near and far distances and the tangents of half the horizontal
// and half the vertical view angle. The primitive renderer's frustum command and deferred
// shading build their corners, bounds and projection from it.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_AMatrix4x4;

class Kelto_Frustum
{
public:
    Kelto_Frustum() = default;
    Kelto_Frustum(float fNear, float fFar, float fTanH, float fTanV);
    // From a view plane at fDistance of the given width and height.
    Kelto_Frustum(float fNear, float fFar, float fDistance, float fWidth, float fHeight);
    // The symmetric frustum tangent to a sphere of radius fRadius at distance fSphereDistance.
    static Kelto_Frustum FromSphere(float fNear, float fFar, float fSphereDistance, float fRadius);

    // Corners 0-3 on the near plane, 4-7 on the far; x negative when bit 0 of the index is
    // set, y when bit 1 is.
    Kelto_Vector_3 GetCorner(u32 uIndex) const;
    void GetCorners(Kelto_Vector_3 axCorners[8]) const;
    void GetCorners(Kelto_Vector_3 axCorners[8], const Kelto_Matrix_3x3& xRotation,
                    const Kelto_Vector_3& xPosition) const;
    void GetCorners(Kelto_Vector_3 axCorners[8], const Kelto_Quat& xRotation, const Kelto_Vector_3& xPosition) const;
    Kelto_Bounding_Box GetBoundingBox(const Kelto_Matrix_3x3& xRotation, const Kelto_Vector_3& xPosition) const;
    Kelto_Bounding_Box GetBoundingBox(const Kelto_Quat& xRotation, const Kelto_Vector_3& xPosition) const;

    // The sphere round the frustum: its centre on the axis, its radius out to the far corners.
    void GetBoundingSphere(Kelto_Vector_3& rxCentre, float& rfRadius) const;
    void GetBoundingSphere(Kelto_Vector_3& rxCentre, float& rfRadius, const Kelto_Matrix_3x3& xRotation,
                           const Kelto_Vector_3& xPosition) const;
    void GetBoundingSphere(Kelto_Vector_3& rxCentre, float& rfRadius, const Kelto_Quat& xRotation,
                           const Kelto_Vector_3& xPosition) const;

    // The index of the local corner nearest the point; the lower index wins a tie.
    u32 GetNearestCorner(const Kelto_Vector_3& xPoint) const;

    float GetHorizontalAngle() const;
    float GetVerticalAngle() const;
    float GetHorizontalAngleDegrees() const;
    float GetVerticalAngleDegrees() const;
    float GetAspectRatio() const { return m_fTanH / m_fTanV; }
    void GetProjectionMatrix(Kelto_AMatrix4x4& rxOut) const;

    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    float m_fTanH = 0.0f;
    float m_fTanV = 0.0f;
};

#endif
