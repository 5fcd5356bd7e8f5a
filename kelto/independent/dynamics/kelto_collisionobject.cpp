/*
 * Answers ray queries against a box held in the object's own frame and writes that box out as
 * triangles. Both ray tests go through PassesSphere first, which drops ignored objects and rays
 * that cannot beat the hit already in the result; RayTest then turns the ray into the box's frame,
 * while SphereRayTest settles for the sphere. One result can thus be passed from object to object
 * and end up with the nearest hit. The radius is derived from the box, so code that changes the
 * box has to recalculate it.
 */
#include "kelto/independent/dynamics/kelto_collisionobject.h"

#include <cstring>

namespace
{
// Bit 2 of a corner index selects maximum X, bit 1 maximum Y and bit 0 maximum Z. Each pair of
// rows is one face, wound so that (p1 - p0) ^ (p2 - p0) points outwards: in {0, 4, 5} the edges
// run along +X and +X+Z, and their cross product is -Y, out of the minimum-Y face.
const u8 s_aaucBoxTriangles[12][3] = {
    {0, 4, 5}, {1, 0, 5}, {4, 6, 7}, {5, 4, 7}, {0, 2, 6}, {4, 0, 6},
    {3, 7, 6}, {2, 3, 6}, {0, 1, 3}, {2, 0, 3}, {1, 5, 7}, {3, 1, 7},
};

const float s_fFlatAxisWidening = 0.001f;

// transpose(m)·v: from the world frame into the object's.
Kelto_Vector_3 TransposeMultiply(const Kelto_Matrix_3x3& m, const Kelto_Vector_3& v)
{
    // The transpose undoes v * m only for a pure rotation; a scaled matrix would also spoil the
    // distances, which are compared with world-space ones.
    return Kelto_Vector_3(m.e11 * v.x + m.e21 * v.y + m.e31 * v.z, m.e12 * v.x + m.e22 * v.y + m.e32 * v.z,
                          m.e13 * v.x + m.e23 * v.y + m.e33 * v.z);
}

// Fills the fields that both ray tests share. Section and part are -1 because a plain box has
// neither; m_bStartedInside is left to the caller.
void RecordHit(Kelto_LOS_Result& xResult, float fDistance, u16 uFlags, const void* pOwner,
               const Kelto_Vector_3& xNormal)
{
    xResult.m_fDistanceToIntersection = fDistance;
    xResult.m_iSectionIndex = -1;
    xResult.m_iPartID = -1;
    xResult.m_uSurfaceFlags = uFlags;
    xResult.m_pxMaterial = pOwner;
    xResult.m_xNormal = xNormal;
}
} // namespace

Kelto_CollisionObject::Kelto_CollisionObject()
    : m_xBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), m_fBoundingRadius(0.0f), m_uCollisionFlags(0), m_iMaterialIndex(-1),
      m_pOwnerValue(nullptr)
{
}

Kelto_CollisionObject::~Kelto_CollisionObject() {}

void Kelto_CollisionObject::SetBoxAndRadius(const Kelto_Bounding_Box& xBox)
{
    m_xBox = xBox;
    if (m_xBox.MinX == m_xBox.MaxX)
        m_xBox.MaxX += s_fFlatAxisWidening;
    if (m_xBox.MinY == m_xBox.MaxY)
        m_xBox.MaxY += s_fFlatAxisWidening;
    if (m_xBox.MinZ == m_xBox.MaxZ)
        m_xBox.MaxZ += s_fFlatAxisWidening;
    // Comes after the widening, so that the radius fits the box actually stored.
    RecalculateRadius();
}

void Kelto_CollisionObject::RecalculateRadius()
{
    // Half the box's diagonal, which no rotation changes: a box of 2 by 4 by 4 has half extents
    // (1, 2, 2) and a radius of 3.
    m_fBoundingRadius = (m_xBox.GetMax() - m_xBox.GetCentre()).Magnitude();
}

int Kelto_CollisionObject::GetTriangles(int iMaxTriangles, u8** ppCursor, const Kelto_Vector_3* pPosition,
                                        const Kelto_Matrix_3x3* pOrientation) const
{
    if (iMaxTriangles < 1 || !ppCursor || !*ppCursor)
        return 0;
    Kelto_Vector_3 axCorners[8];
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k)
            for (int l = 0; l < 2; ++l)
            {
                Kelto_Vector_3 c(j ? m_xBox.MaxX : m_xBox.MinX, k ? m_xBox.MaxY : m_xBox.MinY,
                                 l ? m_xBox.MaxZ : m_xBox.MinZ);
                // Rotation comes before translation because the box turns about the object's
                // origin, which need not be its centre.
                if (pOrientation)
                    c = c * *pOrientation;
                if (pPosition)
                    c += *pPosition;
                axCorners[4 * j + 2 * k + l] = c;
            }
    int iWritten = 0;
    for (; iWritten < 12 && iWritten < iMaxTriangles; ++iWritten)
    {
        const Kelto_Vector_3& p0 = axCorners[s_aaucBoxTriangles[iWritten][0]];
        const Kelto_Vector_3& p1 = axCorners[s_aaucBoxTriangles[iWritten][1]];
        const Kelto_Vector_3& p2 = axCorners[s_aaucBoxTriangles[iWritten][2]];
        // Taken from the corners after they were placed, so the normal needs no rotation of its
        // own.
        Kelto_Vector_3 n = (p1 - p0) ^ (p2 - p0);
        n.Normalise();
        const float afTriangle[12] = {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, n.x, n.y, n.z};
        static_assert(sizeof afTriangle == TRIANGLE_BYTES, "a triangle is 12 floats");
        // Copying bytes puts no alignment demand on the cursor. The buffer needs 48 bytes per
        // triangle, 576 for the whole box.
        std::memcpy(*ppCursor, afTriangle, TRIANGLE_BYTES);
        *ppCursor += TRIANGLE_BYTES;
    }
    return iWritten;
}

bool Kelto_CollisionObject::PassesSphere(const Kelto_Vector_3& xCentre, const Kelto_LOS_InputData& xInput,
                                         const Kelto_LOS_Result& xResult, float& fDistance) const
{
    if (m_uCollisionFlags & xInput.m_uPolyFlagsToIgnore)
        return false;
    if (!Kelto_Maths::RayIntersectsSphere(xInput.m_xStart, xInput.m_xDirection, xCentre, m_fBoundingRadius,
                                          &fDistance, false))
        return false;
    // Strict, so at equal distances the earlier hit stays.
    return fDistance < xResult.m_fDistanceToIntersection;
}

bool Kelto_CollisionObject::RayTest(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                    const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& xResult) const
{
    float fDistance = 0.0f;
    if (!PassesSphere(xPosition + m_xBox.GetCentre() * xOrientation, xInput, xResult, fDistance))
        return false;
    const Kelto_Vector_3 xOrigin = TransposeMultiply(xOrientation, xInput.m_xStart - xPosition);
    const Kelto_Vector_3 xDirection = TransposeMultiply(xOrientation, xInput.m_xDirection);
    bool bInside = false;
    Kelto_Vector_3 xNormal(0.0f, 0.0f, 0.0f);
    if (!Kelto_Maths::RayIntersectsBoundingBox(xOrigin, xDirection, m_xBox, &fDistance, nullptr, &bInside, &xNormal))
        return false;
    // Passing the sphere is not enough: with a hit at 10 already recorded, a ray may enter the
    // sphere at 9 but the box only at 11.
    if (!(fDistance < xResult.m_fDistanceToIntersection))
        return false;
    RecordHit(xResult, fDistance, m_uCollisionFlags, m_pOwnerValue, xNormal * xOrientation);
    xResult.m_bStartedInside = bInside;
    return true;
}

bool Kelto_CollisionObject::SphereRayTest(const Kelto_Vector_3& xPosition, const Kelto_LOS_InputData& xInput,
                                          Kelto_LOS_Result& xResult) const
{
    const Kelto_Vector_3 xCentre = xPosition + m_xBox.GetCentre();
    float fDistance = 0.0f;
    if (!PassesSphere(xCentre, xInput, xResult, fDistance))
        return false;
    Kelto_Vector_3 xNormal = xInput.m_xStart + xInput.m_xDirection * fDistance - xCentre;
    xNormal.Normalise();
    RecordHit(xResult, fDistance, m_uCollisionFlags, m_pOwnerValue, xNormal);
    return true;
}

// ---------------------------------------------------------------------------

Kelto_CollisionObject_Box::Kelto_CollisionObject_Box(float fMinX, float fMaxX, float fMinY, float fMaxY, float fMinZ,
                                                     float fMaxZ)
{
    SetBoxAndRadius(Kelto_Bounding_Box(fMinX, fMaxX, fMinY, fMaxY, fMinZ, fMaxZ));
}

Kelto_CollisionObject_Box::Kelto_CollisionObject_Box(const Kelto_Bounding_Box& xBox)
{
    SetBoxAndRadius(xBox);
}

Kelto_CollisionObject_Panel::Kelto_CollisionObject_Panel(float fWidth, float fHeight)
{
    SetBoxAndRadius(Kelto_Bounding_Box(0.0f, fWidth, 0.0f, fHeight, -0.025f, 0.025f));
}

void Kelto_CollisionObject_Panel::SetSize(float fWidth, float fHeight)
{
    if (m_xBox.MaxX == fWidth && m_xBox.MaxY == fHeight)
        return;
    // The minima stay where they are, so moving the maxima resizes the panel. The radius must
    // follow, or PassesSphere would turn away rays that hit an enlarged panel.
    m_xBox.MaxX = fWidth;
    m_xBox.MaxY = fHeight;
    RecalculateRadius();
}

void Kelto_CollisionObject_Panel::SetHeight(float fHeight)
{
    KELTO_ASSERT(fHeight>=0.0f, "Negative height");
    if (m_xBox.MaxY == fHeight)
        return;
    m_xBox.MaxY = fHeight;
    RecalculateRadius();
}
