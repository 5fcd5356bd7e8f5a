#ifndef KELTO_PHYSICS_ENVIRONMENT_H
#define KELTO_PHYSICS_ENVIRONMENT_H

// The level's fixed collision geometry: triangles and quads over one vertex
// array, a byte per polygon naming its edges and corners that collide on
// their own, and a four-wide BVH over the polygons. Loaded once per level and
// only read afterwards, so queries may run from the physics tasks at once.
//
// Polygon p has faces 2p (V0, V1, V2) and, for a quad only, 2p + 1 (V2, V3, V0).

#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Chunk_Stream;
class Kelto_Physics_EnvironmentCache;
class Kelto_StaticBVH;

// 16 bytes, the same in memory and in the stored chunk (little-endian).
struct Kelto_Physics_EnvironmentPolygon
{
    // Low 16 bits of the four 20-bit vertex indices.
    u16 m_ausVertexLow[4];
    // Bits 4k to 4k + 3: the high bits of vertex index k.
    u16 m_usVertexHigh;
    u16 m_usFlags;
    u32 m_uMaterialHash;

    u32 GetVertexIndex(u32 k) const { return m_ausVertexLow[k] | (((m_usVertexHigh >> (4 * k)) & 0xFu) << 16); }
    bool IsQuad() const;
};
static_assert(sizeof(Kelto_Physics_EnvironmentPolygon) == 16, "an environment polygon is a 16-byte stored record");

// One hit of RayQueryAll: t along the ray's direction and the face hit.
struct Kelto_Physics_EnvironmentRayHit
{
    float m_fDistance;
    u32 m_uFaceID;
};

// The caller's storage, kept sorted by distance, nearest first.
struct Kelto_Physics_EnvironmentRayHits
{
    Kelto_Physics_EnvironmentRayHit* m_pxHits;
    u32 m_uCount;
    u32 m_uCapacity;

    // Goes before hits of equal distance; when full it replaces the farthest if nearer.
    void Insert(float fDistance, u32 uFaceID);
};

class Kelto_Physics_Environment
{
public:
    // The fourth vertex index of a triangle.
    static constexpr u32 TRIANGLE_MARKER = 0xFFFFFu;
    // Polygon flag: ray queries accept its back face and turn the normal towards the ray.
    static constexpr u16 POLYGON_FLAG_TWO_SIDED = 0x0001;
    // Pending nodes of one traversal; trees that could need more are refused when read.
    static constexpr u32 TRAVERSAL_STACK_SIZE = 130;

    static void Initialise();
    static void Shutdown();
    static void Reset();

    // Replaces the environment with the stored one. False, leaving it empty,
    // for a record that does not fit the bytes left, an index that names no
    // vertex, a triangle with feature bits 3 or 7, or a damaged or too deep tree.
    static bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

    static u32 GetNumberOfPolygons() { return s_uTotalNumberOfPolys; }
    static u32 GetNumberOfVertices() { return s_uTotalNumberOfVertices; }
    // Null after the report for an index outside the environment.
    static const Kelto_Physics_EnvironmentPolygon* GetPolygon(u32 uPolyIndex);
    static u8 GetFeatures(u32 uPolyIndex);
    static const Kelto_StaticBVH& GetBVH();

    // An index outside the environment is reported and answers the origin (or no flags).
    static const Kelto_AVector3& GetVertex(u32 uVertexID);
    static const Kelto_AVector3& GetFaceVertex(u32 uFaceID, u32 uCorner);
    static u16 GetFaceFlags(u32 uFaceID);
    static u16 GetMaterialFlags(u32 uMaterialHash);

    static void GatherIntoCache(Kelto_Physics_EnvironmentCache& xCache);

    static bool FaceIntersectsBox(u32 uFaceID, const Kelto_Bounding_Box& xBox);
    // The box is xLocalBounds placed at xPosition with xOrientation (rows are its axes).
    static bool FaceIntersectsOrientedBox(u32 uFaceID, const Kelto_Bounding_Box& xLocalBounds,
                                          const Kelto_AVector3& xPosition, const Kelto_AMatrix3x3& xOrientation);
    // Touching counts as overlapping.
    static bool TriangleIntersectsBox(const Kelto_AVector3& xA, const Kelto_AVector3& xB, const Kelto_AVector3& xC,
                                      const Kelto_Bounding_Box& xBox);
    static bool SegmentIntersectsBox(const Kelto_AVector3& xA, const Kelto_AVector3& xB, const Kelto_Bounding_Box& xBox);

    // Nearest polygon nearer than the result's distance on entry.
    static bool RayQuery(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& xResult);
    // Every polygon hit nearer than the input's range, one face each, into the caller's array.
    static void RayQueryAll(const Kelto_LOS_InputData& xInput, Kelto_Physics_EnvironmentRayHits& xHits);

private:
    static u32 s_uTotalNumberOfPolys;
    static u32 s_uTotalNumberOfVertices;
    static Kelto_Physics_EnvironmentPolygon* s_pxPolygons;
    static u8* s_pucFeatures;
    static Kelto_AVector3* s_pxVertices;
};

#endif
