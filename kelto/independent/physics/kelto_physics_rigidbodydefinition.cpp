/*
 * Builds the convex hulls that rigid bodies collide with, and the definition that pairs a box hull
 * with its half extents, centre offset and collision mesh. A factory creates an empty hull, has
 * Allocate make the arrays, then fills them from constant index tables. Triangle normals must be
 * in place before FillEdges runs, because edge normals are blended from them. Hulls are returned
 * to the caller, who owns them, and a definition deletes the hull it built.
 */
#include "kelto/independent/physics/kelto_physics_rigidbodydefinition.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"

namespace
{
// About 1 / sqrt(3), the component of a unit vector that points equally along three axes.
const float s_fCornerNormal = 0.57735056f;

// Indices follow the corner numbering of FillBoxTables, and corners are ordered so that (b - a) ^
// (c - a) points out of the box. Changing the numbering means changing the four box tables
// together.
const u16 s_ausBoxTriangles[12][3] = {
    {0, 1, 2}, {1, 3, 2}, {1, 5, 3}, {5, 7, 3}, {4, 6, 7}, {7, 5, 4},
    {0, 2, 6}, {6, 4, 0}, {2, 3, 7}, {7, 6, 2}, {0, 5, 1}, {0, 4, 5},
};
const float s_aafBoxTriangleNormals[12][3] = {
    {-1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 1},  {1, 0, 0}, {1, 0, 0},
    {0, 0, -1}, {0, 0, -1}, {0, 1, 0}, {0, 1, 0}, {0, -1, 0}, {0, -1, 0},
};
// Real box edges only; the diagonals that split the faces into triangles are left out.
const u16 s_ausBoxEdges[12][2] = {
    {0, 1}, {1, 3}, {2, 3}, {0, 2}, {0, 4}, {4, 6}, {2, 6}, {6, 7}, {4, 5}, {5, 7}, {1, 5}, {3, 7},
};
// The two triangles that meet at the edge in the same row of s_ausBoxEdges. Row 0, edge 0-1, names
// triangles 0 and 10, whose normals -x and -y blend to about (-0.707, -0.707, 0).
const u16 s_ausBoxEdgeTriangles[12][2] = {
    {0, 10}, {1, 2}, {1, 8}, {0, 6}, {7, 11}, {4, 7}, {6, 9}, {4, 9}, {5, 11}, {3, 5}, {2, 10}, {3, 8},
};

// Unit shape: vertex 0 is the lower tip, 1 to 3 form an equilateral ring at y = 0 and 4 is the
// upper tip.
const float s_aafBipyramidVertices[5][3] = {
    {0.0f, -1.0f, 0.0f}, {-0.866025f, 0.0f, -0.5f}, {0.0f, 0.0f, 1.0f}, {0.866025f, 0.0f, -0.5f}, {0.0f, 1.0f, 0.0f},
};
const u16 s_ausBipyramidTriangles[6][3] = {
    {0, 1, 3}, {0, 3, 2}, {0, 2, 1}, {1, 4, 3}, {3, 4, 2}, {2, 4, 1},
};
const u16 s_ausBipyramidEdges[9][2] = {
    {0, 1}, {0, 2}, {0, 3}, {1, 3}, {3, 2}, {2, 1}, {4, 1}, {4, 2}, {4, 3},
};
// Rows pair with s_ausBipyramidEdges, as in the box tables.
const u16 s_ausBipyramidEdgeTriangles[9][2] = {
    {0, 2}, {1, 2}, {0, 1}, {0, 3}, {1, 4}, {2, 5}, {3, 5}, {4, 5}, {3, 4},
};

Kelto_AVector3 Normalised(const Kelto_AVector3& v)
{
    Kelto_AVector3 x = v;
    x.NormaliseReturningMagnitude();
    return x;
}

// Needs m_uNumEdges and the triangle normals already set, and tables with at least that many rows.
// The normalised sum of the two face normals points outward midway between them.
void FillEdges(Kelto_Physics_RigidBodyHull& xHull, const u16 (*pausEdges)[2], const u16 (*pausTriangles)[2])
{
    for (u32 i = 0; i < xHull.m_uNumEdges; ++i)
    {
        Kelto_Physics_RigidBodyHull_Edge& xEdge = xHull.m_pxEdges[i];
        xEdge.m_usVertexA = pausEdges[i][0];
        xEdge.m_usVertexB = pausEdges[i][1];
        xEdge.m_xNormal =
            Normalised(xHull.m_pxTriangleNormals[pausTriangles[i][0]] + xHull.m_pxTriangleNormals[pausTriangles[i][1]]);
    }
}
} // namespace

// The null pointers let the destructor run on a hull that was never allocated or only partly
// allocated.
Kelto_Physics_RigidBodyHull::Kelto_Physics_RigidBodyHull()
    : m_uNumVertices(0), m_pxVertices(nullptr), m_pxVertexNormals(nullptr), m_uNumEdges(0), m_pxEdges(nullptr),
      m_uNumTriangles(0), m_pxTriangleNormals(nullptr), m_pusTriangleIndices(nullptr)
{
}

Kelto_Physics_RigidBodyHull::~Kelto_Physics_RigidBodyHull()
{
    delete[] m_pxVertices;
    delete[] m_pxVertexNormals;
    delete[] m_pxEdges;
    delete[] m_pxTriangleNormals;
    delete[] m_pusTriangleIndices;
}

// Call it once on a fresh hull, since it overwrites the pointers without freeing. On failure the
// counts stay zero and any arrays already made are left for the destructor.
bool Kelto_Physics_RigidBodyHull::Allocate(u32 uVertices, u32 uEdges, u32 uTriangles)
{
    m_pxVertices = KELTO_NEW Kelto_AVector3[uVertices];
    m_pxVertexNormals = KELTO_NEW Kelto_AVector3[uVertices];
    m_pxEdges = KELTO_NEW Kelto_Physics_RigidBodyHull_Edge[uEdges];
    m_pxTriangleNormals = KELTO_NEW Kelto_AVector3[uTriangles];
    m_pusTriangleIndices = KELTO_NEW u16[uTriangles * 3];
    if (!m_pxVertices || !m_pxVertexNormals || !m_pxEdges || !m_pxTriangleNormals || !m_pusTriangleIndices)
        return false;
    m_uNumVertices = uVertices;
    m_uNumEdges = uEdges;
    m_uNumTriangles = uTriangles;
    return true;
}

// The result has no arrays and zero counts; the caller owns it.
Kelto_Physics_RigidBodyHull* Kelto_Physics_RigidBodyHull::CreateEmptyHull()
{
    return KELTO_NEW Kelto_Physics_RigidBodyHull;
}

// Expects arrays for 8 vertices, 12 edges and 12 triangles.
void Kelto_Physics_RigidBodyHull::FillBoxTables(const Kelto_Bounding_Box& xBox)
{
    for (u32 i = 0; i < 8; ++i)
    {
        // The index bits choose the corner: 4 for x, 2 for y, 1 for z. Index 5 is therefore (MaxX,
        // MinY, MaxZ).
        const bool a = (i & 4) != 0;
        const bool b = (i & 2) != 0;
        const bool c = (i & 1) != 0;
        m_pxVertices[i] = Kelto_AVector3(a ? xBox.MaxX : xBox.MinX, b ? xBox.MaxY : xBox.MinY, c ? xBox.MaxZ : xBox.MinZ);
        m_pxVertexNormals[i] = Kelto_AVector3(a ? s_fCornerNormal : -s_fCornerNormal, b ? s_fCornerNormal : -s_fCornerNormal,
                                              c ? s_fCornerNormal : -s_fCornerNormal);
    }
    for (u32 t = 0; t < 12; ++t)
    {
        for (u32 k = 0; k < 3; ++k)
            m_pusTriangleIndices[t * 3 + k] = s_ausBoxTriangles[t][k];
        m_pxTriangleNormals[t] =
            Kelto_AVector3(s_aafBoxTriangleNormals[t][0], s_aafBoxTriangleNormals[t][1], s_aafBoxTriangleNormals[t][2]);
    }
    FillEdges(*this, s_ausBoxEdges, s_ausBoxEdgeTriangles);
}

// Returns null if the hull or one of its arrays cannot be allocated.
Kelto_Physics_RigidBodyHull* Kelto_Physics_RigidBodyHull::CreateBoxHull(const Kelto_Bounding_Box& xBox)
{
    Kelto_Physics_RigidBodyHull* pxHull = KELTO_NEW Kelto_Physics_RigidBodyHull;
    if (!pxHull)
        return nullptr;
    if (!pxHull->Allocate(8, 12, 12))
    {
        delete pxHull;
        return nullptr;
    }
    pxHull->FillBoxTables(xBox);
    return pxHull;
}

// The box is centred on x and z but hangs below y = 0: extents 1, 2, 3 span x -1..1, y -4..0 and z
// -3..3.
Kelto_Physics_RigidBodyHull* Kelto_Physics_RigidBodyHull::CreateBoxHullFromExtents(float fA, float fB, float fC)
{
    return CreateBoxHull(Kelto_Bounding_Box(-fA, fA, -2.0f * fB, 0.0f, -fC, fC));
}

// fA scales the ring and fB the height of both tips: 2 and 3 put vertex 2 at (0, 0, 2) and vertex
// 4 at (0, 3, 0). Both must be positive for the face normals to point outward.
Kelto_Physics_RigidBodyHull* Kelto_Physics_RigidBodyHull::CreateBipyramidHull(float fA, float fB)
{
    Kelto_Physics_RigidBodyHull* pxHull = KELTO_NEW Kelto_Physics_RigidBodyHull;
    if (!pxHull)
        return nullptr;
    if (!pxHull->Allocate(5, 9, 6))
    {
        delete pxHull;
        return nullptr;
    }
    for (u32 i = 0; i < 5; ++i)
    {
        pxHull->m_pxVertices[i] = Kelto_AVector3(s_aafBipyramidVertices[i][0] * fA, s_aafBipyramidVertices[i][1] * fB,
                                                 s_aafBipyramidVertices[i][2] * fA);
        pxHull->m_pxVertexNormals[i] = Normalised(pxHull->m_pxVertices[i]);
    }
    for (u32 t = 0; t < 6; ++t)
    {
        const Kelto_AVector3& a = pxHull->m_pxVertices[s_ausBipyramidTriangles[t][0]];
        const Kelto_AVector3& b = pxHull->m_pxVertices[s_ausBipyramidTriangles[t][1]];
        const Kelto_AVector3& c = pxHull->m_pxVertices[s_ausBipyramidTriangles[t][2]];
        for (u32 k = 0; k < 3; ++k)
            pxHull->m_pusTriangleIndices[t * 3 + k] = s_ausBipyramidTriangles[t][k];
        // Computed after scaling, since unequal fA and fB change the slope of the faces.
        pxHull->m_pxTriangleNormals[t] = Normalised((b - a) ^ (c - a));
    }
    FillEdges(*pxHull, s_ausBipyramidEdges, s_ausBipyramidEdgeTriangles);
    return pxHull;
}

// pxCollision must not be null. The hull pointer stays null if its allocation fails, while the
// extents are still set.
Kelto_Physics_RigidBodyDefinition::Kelto_Physics_RigidBodyDefinition(Kelto_CollisionObject* pxCollision)
    : m_pxHull(nullptr), m_fHalfExtentX(0.0f), m_fHalfExtentY(0.0f), m_fHalfExtentZ(0.0f),
      m_xCentreOffset(0.0f, 0.0f, 0.0f), m_pxCollisionMesh(nullptr)
{
    const Kelto_Bounding_Box& xBox = pxCollision->GetBoundingBox();
    m_pxHull = Kelto_Physics_RigidBodyHull::CreateBoxHull(xBox);
    SetExtentsFromBox(xBox);
    m_pxCollisionMesh = pxCollision->GetCollisionMesh();
}

// The collision mesh is not deleted here; the definition only refers to it.
Kelto_Physics_RigidBodyDefinition::~Kelto_Physics_RigidBodyDefinition() { delete m_pxHull; }

// Leaves the hull as it is. A box from x = -1 to 3 gives a half extent of 2 and a centre offset of
// 1.
void Kelto_Physics_RigidBodyDefinition::SetExtentsFromBox(const Kelto_Bounding_Box& xBox)
{
    m_fHalfExtentX = (xBox.MaxX - xBox.MinX) * 0.5f;
    m_fHalfExtentY = (xBox.MaxY - xBox.MinY) * 0.5f;
    m_fHalfExtentZ = (xBox.MaxZ - xBox.MinZ) * 0.5f;
    m_xCentreOffset = xBox.GetCentre();
}

float Kelto_Physics_RigidBodyDefinition::GetSmallestHalfExtent() const
{
    return Kelto_Maths::Min(m_fHalfExtentX, Kelto_Maths::Min(m_fHalfExtentY, m_fHalfExtentZ));
}

// Half the longest side, not the distance to a corner: extents 1, 2, 3 give 3, while the corner
// lies about 3.74 away.
float Kelto_Physics_RigidBodyDefinition::GetLargestHalfExtent() const
{
    return Kelto_Maths::Max(m_fHalfExtentX, Kelto_Maths::Max(m_fHalfExtentY, m_fHalfExtentZ));
}
