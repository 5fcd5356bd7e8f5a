#ifndef KELTO_ROTATEDBOUNDINGBOX_H
#define KELTO_ROTATEDBOUNDINGBOX_H

// A level volume that may be turned: an axis-aligned box plus a rotation about
// the box's own centre. An orientation whose w is exactly 1 means "not turned"
// and takes the cheap axis-aligned paths.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"

// Oriented box for the separating-axis test: centre, unit axes as rows, half extents.
struct Kelto_OrientedBoxData
{
    Kelto_Vector_3 m_xCentre;
    Kelto_Vector_3 m_axAxes[3];
    float m_afHalfExtents[3];
};

class Kelto_RotatedBoundingBox
{
public:
    Kelto_Bounding_Box m_xBox;
    Kelto_Quat m_xOrientation;

    bool IsRotated() const { return m_xOrientation.w != 1.0f; }

    bool ContainsPoint(const Kelto_Vector_3& p) const
    {
        if (!IsRotated())
            return m_xBox.Contains(p);
        return m_xBox.Contains(ToBoxFrame(p));
    }

    float GetDistanceSquaredToPoint(const Kelto_Vector_3& p) const
    {
        if (!IsRotated())
            return m_xBox.GetDistanceSquaredToPoint(p);
        return m_xBox.GetDistanceSquaredToPoint(ToBoxFrame(p));
    }

    void GetVectorToPoint(const Kelto_Vector_3& p, Kelto_Vector_3& xOut) const;

    // Touching boxes intersect.
    bool Intersects(const Kelto_Bounding_Box& xOther) const;

private:
    Kelto_Vector_3 ToBoxFrame(const Kelto_Vector_3& p) const
    {
        const Kelto_Vector_3 c = m_xBox.GetCentre();
        const Kelto_Quat xInverse(-m_xOrientation.x, -m_xOrientation.y, -m_xOrientation.z, m_xOrientation.w);
        return xInverse.RotateVector(p - c) + c;
    }
};
// Level data carry the box and the quaternion back to back.
static_assert(sizeof(Kelto_RotatedBoundingBox) == 40, "rotated box is a 40-byte record");

namespace Kelto_Maths
{
// Axis-aligned box centred at the origin with half extents a against an
// oriented box; touching counts as intersecting.
bool AlignedBoxIntersectsOrientedBox(const Kelto_Vector_3& a, const Kelto_OrientedBoxData& xBox);
} // namespace Kelto_Maths

#endif
