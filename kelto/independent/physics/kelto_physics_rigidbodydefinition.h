#ifndef KELTO_PHYSICS_RIGIDBODYDEFINITION_H
#define KELTO_PHYSICS_RIGIDBODYDEFINITION_H

// A rigid body's shape: half extents and centre of mass from the bounding box
// of the entity's collision object, a convex hull built from that box, and the
// object's collision mesh. Made by the physics object whenever its collision
// object is set; never read from data.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_CollisionObject;
class Kelto_CollisionMesh;

enum
{
    COLLISION_PROXY_BOX = 0,
    COLLISION_PROXY_SPHERE = 1,
    COLLISION_PROXY_SPHERES = 2,
    COLLISION_PROXY_POLYGONAL = 3,
};

struct Kelto_Physics_RigidBodyHull_Edge
{
    // The normalised sum of the normals of the edge's two triangles.
    Kelto_AVector3 m_xNormal;
    u16 m_usVertexA;
    u16 m_usVertexB;
};

class Kelto_Physics_RigidBodyHull
{
public:
    Kelto_Physics_RigidBodyHull();
    ~Kelto_Physics_RigidBodyHull();
    Kelto_Physics_RigidBodyHull(const Kelto_Physics_RigidBodyHull&) = delete;
    Kelto_Physics_RigidBodyHull& operator=(const Kelto_Physics_RigidBodyHull&) = delete;

    static Kelto_Physics_RigidBodyHull* CreateEmptyHull();
    // Vertex 4a + 2b + c takes the maximum of x, y, z where a, b, c are 1.
    static Kelto_Physics_RigidBodyHull* CreateBoxHull(const Kelto_Bounding_Box& xBox);
    // The same tables with x = ±a, y = -2b or 0, z = ±c.
    static Kelto_Physics_RigidBodyHull* CreateBoxHullFromExtents(float fA, float fB, float fC);
    static Kelto_Physics_RigidBodyHull* CreateBipyramidHull(float fA, float fB);

    u32 m_uNumVertices;
    Kelto_AVector3* m_pxVertices;
    Kelto_AVector3* m_pxVertexNormals;
    u32 m_uNumEdges;
    Kelto_Physics_RigidBodyHull_Edge* m_pxEdges;
    u32 m_uNumTriangles;
    Kelto_AVector3* m_pxTriangleNormals;
    u16* m_pusTriangleIndices;

private:
    // False (and the hull left empty) when the arrays could not be had.
    bool Allocate(u32 uVertices, u32 uEdges, u32 uTriangles);
    void FillBoxTables(const Kelto_Bounding_Box& xBox);
};

class Kelto_Physics_RigidBodyDefinition
{
public:
    explicit Kelto_Physics_RigidBodyDefinition(Kelto_CollisionObject* pxCollision);
    ~Kelto_Physics_RigidBodyDefinition();
    Kelto_Physics_RigidBodyDefinition(const Kelto_Physics_RigidBodyDefinition&) = delete;
    Kelto_Physics_RigidBodyDefinition& operator=(const Kelto_Physics_RigidBodyDefinition&) = delete;

    void SetExtentsFromBox(const Kelto_Bounding_Box& xBox);

    float GetSmallestHalfExtent() const;
    float GetLargestHalfExtent() const;

    Kelto_Physics_RigidBodyHull* m_pxHull;
    float m_fHalfExtentX;
    float m_fHalfExtentY;
    float m_fHalfExtentZ;
    Kelto_AVector3 m_xCentreOffset;
    Kelto_CollisionMesh* m_pxCollisionMesh;
};

#endif
