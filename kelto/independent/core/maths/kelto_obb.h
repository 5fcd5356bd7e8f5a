#ifndef KELTO_OBB_H
#define KELTO_OBB_H

// Oriented box: half extents along its own axes, a world centre, and an
// orientation whose columns are the box's unit axes in world space. Also the
// closest point on a triangle, used with it by physics and AI.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class alignas(16) Kelto_OBB
{
public:
    Kelto_OBB() = default;
    explicit Kelto_OBB(float fHalfExtent)
        : m_xHalfExtents(fHalfExtent, fHalfExtent, fHalfExtent), m_xCentre(0.0f, 0.0f, 0.0f),
          m_xOrientation(Kelto_Maths::IdentityAMatrix3x3)
    {
    }
    explicit Kelto_OBB(const Kelto_Bounding_Box& xBox)
        : m_xHalfExtents(xBox.GetSize() * 0.5f), m_xCentre(xBox.GetCentre()),
          m_xOrientation(Kelto_Maths::IdentityAMatrix3x3)
    {
    }
    Kelto_OBB(const Kelto_Bounding_Box& xBox, const Kelto_AVector3& xOffset) : Kelto_OBB(xBox)
    {
        m_xCentre += xOffset;
    }
    Kelto_OBB(const Kelto_Bounding_Box& xBox, const Kelto_AMatrix3x3& m)
        : m_xHalfExtents(xBox.GetSize() * 0.5f), m_xCentre(Kelto_AVector3(xBox.GetCentre()) * m), m_xOrientation(m)
    {
    }
    Kelto_OBB(const Kelto_Bounding_Box& xBox, const Kelto_AVector3& xTranslation, const Kelto_AMatrix3x3& m)
        : Kelto_OBB(xBox, m)
    {
        m_xCentre += xTranslation;
    }
    Kelto_OBB(const Kelto_AVector3& xHalfExtents, const Kelto_AVector3& xCentre, const Kelto_AMatrix3x3& m)
        : m_xHalfExtents(xHalfExtents), m_xCentre(xCentre), m_xOrientation(m)
    {
    }

    float GetHalfExtentX() const { return m_xHalfExtents.x; }
    float GetHalfExtentY() const { return m_xHalfExtents.y; }
    float GetHalfExtentZ() const { return m_xHalfExtents.z; }
    const Kelto_AVector3& GetHalfExtents() const { return m_xHalfExtents; }
    const Kelto_AVector3& GetCentre() const { return m_xCentre; }
    const Kelto_AMatrix3x3& GetOrientation() const { return m_xOrientation; }

    float GetMinHalfExtent() const
    {
        return Kelto_Maths::Min(m_xHalfExtents.x, Kelto_Maths::Min(m_xHalfExtents.y, m_xHalfExtents.z));
    }
    float GetMaxHalfExtent() const
    {
        return Kelto_Maths::Max(m_xHalfExtents.x, Kelto_Maths::Max(m_xHalfExtents.y, m_xHalfExtents.z));
    }
    // Lane by lane, in the box's frame axes as if unrotated.
    Kelto_AVector3 GetMinCorner() const { return m_xCentre - m_xHalfExtents; }
    Kelto_AVector3 GetMaxCorner() const { return m_xCentre + m_xHalfExtents; }

    // The local axis of the largest half extent, scaled by it, in world space;
    // fSecondary is the larger of the other two. Ties go to the later axis.
    void GetPrimaryAxis(Kelto_AVector3& xAxis, float& fSecondary) const
    {
        const float afHalf[3] = {m_xHalfExtents.x, m_xHalfExtents.y, m_xHalfExtents.z};
        int iPrimary = afHalf[1] < afHalf[0] ? 0 : 1;
        if (!(afHalf[2] < afHalf[iPrimary]))
            iPrimary = 2;
        const int iOther1 = (iPrimary + 1) % 3;
        const int iOther2 = (iPrimary + 2) % 3;
        fSecondary = Kelto_Maths::Max(afHalf[iOther1], afHalf[iOther2]);
        xAxis = m_xOrientation.m_axColumns[iPrimary] * afHalf[iPrimary];
    }

    void SetHalfExtents(const Kelto_AVector3& xHalfExtents) { m_xHalfExtents = xHalfExtents; }
    void SetCentre(const Kelto_AVector3& xCentre) { m_xCentre = xCentre; }
    void SetOrientation(const Kelto_AMatrix3x3& m) { m_xOrientation = m; }
    void SetHalfExtentsFromBox(const Kelto_Bounding_Box& xBox)
    {
        m_xHalfExtents = Kelto_AVector3((xBox.MaxX - xBox.MinX) * 0.5f, (xBox.MaxY - xBox.MinY) * 0.5f,
                                        (xBox.MaxZ - xBox.MinZ) * 0.5f);
    }

    // The enclosing axis-aligned box.
    void GetBounds(Kelto_Bounding_Box& xOut) const;

    // Projection on an axis (scaled by its length when it is not unit).
    void GetCentreAndHalfExtentAlongAxis(const Kelto_AVector3& xAxis, float& fCentre, float& fHalfExtent) const
    {
        fHalfExtent = Kelto_Maths::Abs(xAxis.Dot(m_xOrientation.m_axColumns[0])) * m_xHalfExtents.x +
                      Kelto_Maths::Abs(xAxis.Dot(m_xOrientation.m_axColumns[1])) * m_xHalfExtents.y +
                      Kelto_Maths::Abs(xAxis.Dot(m_xOrientation.m_axColumns[2])) * m_xHalfExtents.z;
        fCentre = m_xCentre.Dot(xAxis);
    }

    void GetExtentsAlongAxis(const Kelto_AVector3& xAxis, float& fMin, float& fMax) const
    {
        float fCentre;
        float fHalfExtent;
        GetCentreAndHalfExtentAlongAxis(xAxis, fCentre, fHalfExtent);
        fMin = fCentre - fHalfExtent;
        fMax = fCentre + fHalfExtent;
    }

    // Separating axes; touching boxes intersect.
    bool Intersects(const Kelto_OBB& xOther) const;

    // The round body of the given radius around the segment from xStart
    // running fLength along the unit xDirection. The support mapping rounds
    // the sides only, so the ends are flat (a cylinder, which is what the
    // cylinder volume asks it for).
    bool IntersectsCapsule(const Kelto_AVector3& xStart, const Kelto_AVector3& xDirection, float fRadius,
                           float fLength) const;

    // The face (4 points), edge (2) or vertex (1) furthest along -n; axPoints
    // must hold four vectors.
    int GetSupportFeature(const Kelto_AVector3& n, Kelto_AVector3* axPoints) const;

private:
    Kelto_AVector3 m_xHalfExtents;
    Kelto_AVector3 m_xCentre;
    Kelto_AMatrix3x3 m_xOrientation;
};

namespace Kelto_Maths
{
// The flat-ended cylinder hanging from xTop along the unit xAxis over fHeight;
// touching counts as overlap.
bool OBBIntersectsCylinder(const Kelto_OBB& xBox, const Kelto_Vector_3& xTop, const Kelto_Vector_3& xAxis, float fRadius,
                           float fHeight);

void ClosestPointOnTriangle(const Kelto_Vector_3& p, const Kelto_Vector_3& a, const Kelto_Vector_3& b,
                            const Kelto_Vector_3& c, Kelto_Vector_3& xOut);
void ClosestPointOnTriangleAligned(const Kelto_AVector3& p, const Kelto_AVector3& a, const Kelto_AVector3& b,
                                   const Kelto_AVector3& c, Kelto_AVector3& xOut);
} // namespace Kelto_Maths

#endif
