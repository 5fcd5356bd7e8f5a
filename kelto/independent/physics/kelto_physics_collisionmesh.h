#ifndef KELTO_PHYSICS_COLLISIONMESH_H
#define KELTO_PHYSICS_COLLISIONMESH_H

// Collision meshes and oriented boxes walked triangle by triangle. A quad
// (P0, P1, P2, P3) is the two triangles (P0, P1, P2) and (P2, P3, P0), as in
// the static environment.

#include "kelto/independent/core/maths/kelto_obb.h"

class Kelto_CollisionMesh;

class Kelto_Physics_CollisionMeshIterator
{
public:
    explicit Kelto_Physics_CollisionMeshIterator(const Kelto_CollisionMesh* pxCollisionMesh);

    void Reset()
    {
        m_uPolygon = 0;
        m_bSecondHalf = false;
    }
    void Next();
    // False past the last polygon.
    bool GetTriangle(Kelto_AVector3* axCorners) const;
    // 0 past the end.
    u16 GetFlags() const;

private:
    u32 GetNumberOfPolys() const;

    u32 m_uPolygon;
    bool m_bSecondHalf;
    const Kelto_CollisionMesh* m_pxCollisionMesh;
};

// The twelve outward-facing triangles of an oriented box.
class Kelto_Physics_BoxTriangleIterator
{
public:
    explicit Kelto_Physics_BoxTriangleIterator(const Kelto_OBB* pxBox) : m_iTriangle(-1), m_pxBox(pxBox) {}

    void Reset();
    void Next();
    bool GetTriangle(Kelto_AVector3* axCorners) const;

private:
    s32 m_iTriangle;
    const Kelto_OBB* m_pxBox;
    Kelto_AVector3 m_axCorners[8];
};

#endif
