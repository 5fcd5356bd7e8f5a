#ifndef KELTO_OCCLUSIONMESH_H
#define KELTO_OCCLUSIONMESH_H

// A level's occluder mesh: coarse triangles and quads standing for large opaque
// geometry, drawn into the occlusion map from the camera each frame.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/visibility/kelto_occlusionmap.h"

class Kelto_Chunk_Stream;

enum Kelto_OcclusionClipFlag : u8
{
    KELTO_OCCLUSION_CLIP_NEAR = 1,
    KELTO_OCCLUSION_CLIP_LEFT = 2,
    KELTO_OCCLUSION_CLIP_RIGHT = 4,
    KELTO_OCCLUSION_CLIP_TOP = 8,
    KELTO_OCCLUSION_CLIP_BOTTOM = 16,
};

class Kelto_OcclusionMesh
{
public:
    // Closes a group of four that holds a triangle.
    static constexpr u16 TRIANGLE_END = 65535;

    Kelto_OcclusionMesh();
    ~Kelto_OcclusionMesh();
    Kelto_OcclusionMesh(const Kelto_OcclusionMesh&) = delete;
    Kelto_OcclusionMesh& operator=(const Kelto_OcclusionMesh&) = delete;

    // False (reported, mesh left empty) when the counts or indices do not fit together
    // or the stream ran out.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    void Clear();

    void ProjectVertices(const Kelto_OcclusionMap& xMap);
    void Render(Kelto_OcclusionMap& rxMap);

    u32 GetVertexCount() const { return m_uVertexCount; }
    u32 GetIndexCount() const { return m_uIndexCount; }
    const Kelto_Vector_3* GetVertices() const { return m_pxVertices; }
    const u16* GetIndices() const { return m_puIndices; }
    const u8* GetClipFlags() const { return m_puClipFlags; }
    const Kelto_OcclusionVertex* GetProjected() const { return m_pxProjected; }

private:
    void RenderTriangle(Kelto_OcclusionMap& rxMap, u16 uA, u16 uB, u16 uC);

    u32 m_uVertexCount;
    u32 m_uIndexCount;
    Kelto_Vector_3* m_pxVertices;
    u16* m_puIndices;
    Kelto_Vector_3* m_pxCameraSpace;
    Kelto_OcclusionVertex* m_pxProjected;
    u8* m_puClipFlags;
};

#endif
