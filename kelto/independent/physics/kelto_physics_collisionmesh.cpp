/*
 * Two cursors hand out a shape's triangles one at a time: GetTriangle reads the current one and
 * Next moves on, until GetTriangle returns false. The mesh cursor reads from the mesh at each
 * call, while the box cursor works out its corners in Reset and needs that call before its first
 * use. Calling Next at the end asserts and leaves the position unchanged.
 */
#include "kelto/independent/physics/kelto_physics_collisionmesh.h"

#include "kelto/independent/mesh/kelto_collisionmesh.h"

Kelto_Physics_CollisionMeshIterator::Kelto_Physics_CollisionMeshIterator(const Kelto_CollisionMesh* pxCollisionMesh)
    : m_uPolygon(0), m_bSecondHalf(false), m_pxCollisionMesh(pxCollisionMesh)
{
    KELTO_ASSERT(pxCollisionMesh, "Code bug: collision mesh ptr invalid");
}

u32 Kelto_Physics_CollisionMeshIterator::GetNumberOfPolys() const
{
    // A null mesh counts as empty, so the callers' range checks stop them before they use the
    // pointer.
    return m_pxCollisionMesh ? m_pxCollisionMesh->GetNumberOfPolys() : 0;
}

void Kelto_Physics_CollisionMeshIterator::Next()
{
    if (m_uPolygon >= GetNumberOfPolys())
    {
        KELTO_ASSERT(false, "Code bug: past end of col mesh");
        return;
    }
    // A quad takes two steps. For a quad followed by a triangle the positions are 0 first half, 0
    // second half, 1, and then 2, which is the end.
    if (!m_bSecondHalf && m_pxCollisionMesh->GetPolygonArray()[m_uPolygon].IsQuad())
    {
        m_bSecondHalf = true;
        return;
    }
    m_bSecondHalf = false;
    ++m_uPolygon;
}

bool Kelto_Physics_CollisionMeshIterator::GetTriangle(Kelto_AVector3* axCorners) const
{
    if (m_uPolygon >= GetNumberOfPolys())
        return false;
    const Kelto_CollisionMesh_Polygon& xPoly = m_pxCollisionMesh->GetPolygonArray()[m_uPolygon];
    const Kelto_Vector_3* pxVertices = m_pxCollisionMesh->GetVertices();
    static const int s_aaiHalves[2][3] = {{0, 1, 2}, {2, 3, 0}};
    if (m_bSecondHalf && !xPoly.IsQuad())
    {
        KELTO_ASSERT(xPoly.IsQuad(), "Code bug: poly isn't a quad");
        return false;
    }
    for (int k = 0; k < 3; ++k)
        axCorners[k] = pxVertices[xPoly.m_auIndices[s_aaiHalves[m_bSecondHalf ? 1 : 0][k]]];
    return true;
}

u16 Kelto_Physics_CollisionMeshIterator::GetFlags() const
{
    if (m_uPolygon >= GetNumberOfPolys())
        return 0;
    return m_pxCollisionMesh->GetPolygonFlags(m_uPolygon);
}

// ---------------------------------------------------------------------------

namespace
{
// Two triangles per face, in the order -Z, +Z, -X, +X, -Y, +Y of the box axes. The winding carries
// the outward side: with half extents of 1, {0, 5, 1} has the edges (2, 2, 0) and (2, 0, 0), whose
// cross product (0, 0, -4) points along -Z.
const u8 s_aaucBoxTriangles[12][3] = {
    {0, 5, 1}, {0, 4, 5}, {3, 2, 6}, {3, 6, 7}, {3, 4, 0}, {3, 7, 4},
    {2, 1, 5}, {2, 5, 6}, {3, 1, 2}, {3, 0, 1}, {7, 6, 5}, {7, 5, 4},
};
} // namespace

void Kelto_Physics_BoxTriangleIterator::Reset()
{
    const Kelto_AVector3& c = m_pxBox->GetCentre();
    const Kelto_AVector3* axAxes = m_pxBox->GetOrientation().m_axColumns;
    const Kelto_AVector3& h = m_pxBox->GetHalfExtents();
    const Kelto_AVector3 X = axAxes[0] * h.x;
    const Kelto_AVector3 Y = axAxes[1] * h.y;
    const Kelto_AVector3 Z = axAxes[2] * h.z;
    // The corners are a snapshot, so a box that moves needs another Reset. 0 to 3 go round the -Y
    // face, and 4 to 7 sit opposite them in the same order.
    m_axCorners[0] = c - X - Y - Z;
    m_axCorners[1] = c + X - Y - Z;
    m_axCorners[2] = c + X - Y + Z;
    m_axCorners[3] = c - X - Y + Z;
    m_axCorners[4] = c - X + Y - Z;
    m_axCorners[5] = c + X + Y - Z;
    m_axCorners[6] = c + X + Y + Z;
    m_axCorners[7] = c - X + Y + Z;
    m_iTriangle = 0;
}

void Kelto_Physics_BoxTriangleIterator::Next()
{
    if (m_iTriangle >= 0 && m_iTriangle < 12)
    {
        ++m_iTriangle;
        return;
    }
    KELTO_ASSERT(false, "Code bug: Past end of collision bounding-box.");
}

bool Kelto_Physics_BoxTriangleIterator::GetTriangle(Kelto_AVector3* axCorners) const
{
    // 12 is the regular end; the -1 held before Reset asserts below.
    if (m_iTriangle == 12)
        return false;
    if (m_iTriangle < 0 || m_iTriangle > 12)
    {
        KELTO_ASSERT(false, "Code bug: Past end of collision bounding-box.");
        return false;
    }
    for (int k = 0; k < 3; ++k)
        axCorners[k] = m_axCorners[s_aaucBoxTriangles[m_iTriangle][k]];
    return true;
}
