#ifndef KELTO_COLLISIONMESH_H
#define KELTO_COLLISIONMESH_H

// The polygonal collision shape of a skin, a skin section or an environment
// module: triangles and quads with per-polygon flags and materials, bounded by
// the base's box and sphere and indexed by a four-wide BVH. Meshes come from
// level data, so the reader refuses anything that would index outside the
// arrays it read (the mesh then stays empty). A mesh is immutable after
// loading, apart from the two material setters.

#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"

class Kelto_Chunk_Stream;

struct Kelto_CollisionMesh_Polygon
{
    // The fourth index is 0xFFFF for a triangle. A quad (P0, P1, P2, P3) is
    // the two triangles (P0, P1, P2) and (P2, P3, P0).
    u16 m_auIndices[4];

    bool IsQuad() const { return m_auIndices[3] != 0xFFFFu; }
};
static_assert(sizeof(Kelto_CollisionMesh_Polygon) == 8, "a polygon is an 8-byte stored record");

class Kelto_CollisionMesh : public Kelto_CollisionObject
{
public:
    static const u32 OLDEST_VERSION = 10;
    static const u32 NEWEST_VERSION = 13;
    // Child words of the BVH carry 24-bit polygon indices.
    static const u32 MAX_POLYGONS = 0x01000000u - 1;
    // Polygons with this flag are never handed to the dynamics.
    static const u16 FLAG_NO_DYNAMICS = 0x4;
    // Node indices the ray walk keeps at once; trees that could need more are refused.
    static const u32 RAY_STACK_SIZE = 128;

    Kelto_CollisionMesh();
    // Reads a mesh from uSize bytes of chunk data, remapping materials.
    Kelto_CollisionMesh(const void* pData, u32 uSize);
    ~Kelto_CollisionMesh() override;
    Kelto_CollisionMesh(const Kelto_CollisionMesh&) = delete;
    Kelto_CollisionMesh& operator=(const Kelto_CollisionMesh&) = delete;

    // Any refusal (unsupported version, a count larger than the bytes left,
    // a vertex index outside the mesh, a damaged stored tree) leaves the mesh
    // empty. The version read is handed back in every case.
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, bool bRemapMaterials, u32* puVersion);

    u32 GetNumberOfVertices() const { return m_uNumberOfVertices; }
    const Kelto_Vector_3* GetVertices() const { return m_pxVertices; }
    u32 GetNumberOfPolys() const { return m_uNumberOfPolys; }
    const Kelto_CollisionMesh_Polygon* GetPolygonArray() const { return m_pxPolygons; }
    const Kelto_StaticBVH& GetBVH() const { return m_xBVH; }
    u32 GetMaterialResponse() const { return m_uMaterialResponse; }
    bool HasFlagsArray() const { return m_puFlags != nullptr; }
    bool HasMaterialArray() const { return m_piMaterials != nullptr; }
    bool HasMaterialResponseArray() const { return m_puMaterialResponses != nullptr; }

    // Every per-polygon accessor reports an index at or above the polygon
    // count and then answers as for an empty polygon.
    u32 GetPolygonVertexCount(u32 uPolyIndex) const;
    bool IsQuad(u32 uPolyIndex) const;
    u32 GetPolygonVertices(Kelto_Vector_3* axOut, u32 uPolyIndex) const;
    void GetPolygonNormal(u32 uPolyIndex, Kelto_Vector_3& xOut) const;
    u16 GetPolygonFlags(u32 uPolyIndex) const;
    u32 GetPolygonMaterialResponse(u32 uPolyIndex) const;
    s16 GetPolygonMaterial(u32 uPolyIndex) const;

    void SetMaterial(s16 iMaterial);
    void SetMaterialResponse(u32 uMaterialResponse);

    // Ray in the mesh's own frame; uDistance carries the limit in and the hit out.
    bool RayTestPolygon(u32 uPolyIndex, const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                        u32 uFlagsToIgnore, float& fDistance) const;
    bool RayTest(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                 const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& xResult) const override;

    // Triangles for the dynamics: three corners and a normal each, placed by
    // the orientation (when given) and the position.
    int GetPolygons(int iMaxTriangles, u8** ppCursor, const Kelto_Vector_3* pPosition,
                    const Kelto_Matrix_3x3* pOrientation) const;
    int GetTriangles(int iMaxTriangles, u8** ppCursor, const Kelto_Vector_3* pPosition,
                     const Kelto_Matrix_3x3* pOrientation) const override
    {
        return GetPolygons(iMaxTriangles, ppCursor, pPosition, pOrientation);
    }
    Kelto_CollisionMesh* GetCollisionMesh() override { return this; }

    // What the ray walk carries from node to node.
    struct RayState
    {
        Kelto_Vector_3 m_xOrigin;
        Kelto_Vector_3 m_xDirection;
        u32 m_uFlagsToIgnore;
        float* m_pfBestDistance;
        bool m_bHit;
        u32 m_uHitPolygon;
    };
    void TraverseRay(const Kelto_StaticBVH& xBVH, RayState& xState) const;

private:
    friend class Kelto_CollisionMesh_CreationFunctor;

    void FreeArrays();
    bool ReadArrays(Kelto_Chunk_Stream& xStream, u32 uVersion, u32 uHasFlags, u32 uHasMaterials,
                    u32 uHasMaterialResponses, bool bRemapMaterials);
    bool CheckPolygonIndices() const;
    void BuildBVH();
    bool IsPolygonIndexValid(u32 uPolyIndex) const;

    u32 m_uMaterialResponse;
    u32 m_uNumberOfVertices;
    Kelto_Vector_3* m_pxVertices;
    u32 m_uNumberOfPolys;
    Kelto_CollisionMesh_Polygon* m_pxPolygons;
    u16* m_puFlags;
    Kelto_StaticBVH m_xBVH;
    u32* m_puMaterialResponses;
    s16* m_piMaterials;
};

// The BVH builder's view of one mesh: per-polygon copies taken at
// construction, boxes for the split, and the write-back of the new order.
class Kelto_CollisionMesh_CreationFunctor : public Kelto_StaticBVH_ItemSource
{
public:
    explicit Kelto_CollisionMesh_CreationFunctor(Kelto_CollisionMesh& xMesh);
    ~Kelto_CollisionMesh_CreationFunctor() override;
    Kelto_CollisionMesh_CreationFunctor(const Kelto_CollisionMesh_CreationFunctor&) = delete;
    Kelto_CollisionMesh_CreationFunctor& operator=(const Kelto_CollisionMesh_CreationFunctor&) = delete;

    u32 GetCount() const { return m_uCount; }
    void GetBounds(u32 uItem, Kelto_Bounding_Box& xOut) const;
    // Entry k of the new order is the index before reordering of the polygon that moves to k.
    void Reorder(const u32* puNewOrder);

    u32 GetNumberOfItems() const override { return GetCount(); }
    void GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& xOut) const override { GetBounds(uIndex, xOut); }
    void ReorderItems(const u32* puNewOrder) override { Reorder(puNewOrder); }

private:
    Kelto_CollisionMesh* m_pxMesh;
    u32 m_uCount;
    Kelto_CollisionMesh_Polygon* m_pxPolygons;
    u16* m_puFlags;
    u32* m_puMaterialResponses;
    s16* m_piMaterials;
    Kelto_Bounding_Box* m_pxBoxes;
};

#endif
