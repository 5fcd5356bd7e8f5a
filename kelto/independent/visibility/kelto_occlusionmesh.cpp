/*
 * Loads a level's occluder mesh from a chunk, keeps it as u16 index groups of four and draws it
 * into an occlusion map. Reading checks counts and indices before the mesh takes them over, so
 * drawing can index its arrays without further tests. Each Render projects all vertices into
 * scratch arrays, draws triangles from those, cutting the ones that cross the near plane, and last
 * has the map build its coarser levels. The scratch arrays mean nothing until ProjectVertices has
 * run, and then hold for that camera only.
 */
#include "kelto/independent/visibility/kelto_occlusionmesh.h"

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
bool ReadBytes(Kelto_Chunk_Stream& rxStream, u32 uBytes, void* pDestination)
{
    return rxStream.Read(uBytes, pDestination) == uBytes;
}

// Whether the chunk can still hold that many bytes, before anything is allocated for them.
bool CanHold(const Kelto_Chunk_Stream& rxStream, u64 uBytes)
{
    return uBytes <= rxStream.GetBytesLeft();
}
} // namespace

Kelto_OcclusionMesh::Kelto_OcclusionMesh()
    : m_uVertexCount(0), m_uIndexCount(0), m_pxVertices(nullptr), m_puIndices(nullptr), m_pxCameraSpace(nullptr),
      m_pxProjected(nullptr), m_puClipFlags(nullptr)
{
}

Kelto_OcclusionMesh::~Kelto_OcclusionMesh() { Clear(); }

// Also runs from the destructor and at the head of every read. Nulling the pointers means a second
// call deletes only nulls, and zeroed counts make Render return at once.
void Kelto_OcclusionMesh::Clear()
{
    delete[] m_pxVertices;
    delete[] m_puIndices;
    delete[] m_pxCameraSpace;
    delete[] m_pxProjected;
    delete[] m_puClipFlags;
    m_pxVertices = nullptr;
    m_puIndices = nullptr;
    m_pxCameraSpace = nullptr;
    m_pxProjected = nullptr;
    m_puClipFlags = nullptr;
    m_uVertexCount = 0;
    m_uIndexCount = 0;
}

bool Kelto_OcclusionMesh::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion)
{
    // The old mesh goes first, so a refused chunk leaves an empty mesh and not the previous one.
    Clear();
    u32 uVertexCount = 0, uIndexCount = 0;
    if (!ReadBytes(rxStream, 4, &uVertexCount) || !ReadBytes(rxStream, 4, &uIndexCount))
    {
        KELTO_ASSERT(false, "Occlusion mesh: the chunk ends inside its counts");
        return false;
    }
    // Version 0 stores triangles as u32 triples; any other version stores u16 groups of four, the
    // form kept in memory.
    const bool bOldTriangles = uVersion == 0;
    if (bOldTriangles ? (uIndexCount % 3) != 0 : (uIndexCount % 4) != 0)
    {
        KELTO_ASSERTF(false, "Occlusion mesh: index count %u does not fit version %u", uIndexCount, uVersion);
        return false;
    }
    // Summed in 64 bits: 400,000,000 vertices take 4,800,000,000 bytes, which would wrap to
    // 505,032,704 in 32 bits and could slip past the check.
    const u64 uIndexBytes = static_cast<u64>(uIndexCount) * (bOldTriangles ? 4u : 2u);
    if (!CanHold(rxStream, static_cast<u64>(uVertexCount) * 12u + uIndexBytes))
    {
        KELTO_ASSERTF(false, "Occlusion mesh: %u vertices and %u indices do not fit in the chunk", uVertexCount,
                      uIndexCount);
        return false;
    }

    std::vector<f32> afVertices(static_cast<std::size_t>(uVertexCount) * 3);
    if (uVertexCount && !ReadBytes(rxStream, uVertexCount * 12u, afVertices.data()))
    {
        KELTO_ASSERT(false, "Occlusion mesh: the chunk ends inside its vertices");
        return false;
    }
    std::vector<u16> auIndices;
    if (uIndexCount)
    {
        if (bOldTriangles)
        {
            std::vector<u32> auTriangles(uIndexCount);
            if (!ReadBytes(rxStream, uIndexCount * 4u, auTriangles.data()))
            {
                KELTO_ASSERT(false, "Occlusion mesh: the chunk ends inside its triangles");
                return false;
            }
            auIndices.reserve(static_cast<std::size_t>(uIndexCount) / 3 * 4);
            for (u32 i = 0; i < uIndexCount; i += 3)
            {
                for (u32 j = 0; j < 3; ++j)
                {
                    // 65535 is refused even when that vertex exists, since in memory it closes a
                    // group; larger values would not fit in a u16.
                    if (auTriangles[i + j] >= uVertexCount || auTriangles[i + j] >= TRIANGLE_END)
                    {
                        KELTO_ASSERTF(false, "Occlusion mesh: index %u is beyond its %u vertices", auTriangles[i + j],
                                      uVertexCount);
                        return false;
                    }
                    auIndices.push_back(static_cast<u16>(auTriangles[i + j]));
                }
                auIndices.push_back(TRIANGLE_END);
            }
        }
        else
        {
            auIndices.resize(uIndexCount);
            if (!ReadBytes(rxStream, uIndexCount * 2u, auIndices.data()))
            {
                KELTO_ASSERT(false, "Occlusion mesh: the chunk ends inside its indices");
                return false;
            }
            for (u32 i = 0; i < uIndexCount; ++i)
            {
                // Only the fourth index of a group may close it as a triangle.
                const bool bTerminator = (i & 3) == 3 && auIndices[i] == TRIANGLE_END;
                // A fourth index of 65535 is taken as the end mark whatever the vertex count, so a
                // quad cannot have vertex 65535 as its last corner. In the first three places the
                // same value must be a real vertex.
                if (!bTerminator && auIndices[i] >= uVertexCount)
                {
                    KELTO_ASSERTF(false, "Occlusion mesh: index %u is beyond its %u vertices", auIndices[i],
                                  uVertexCount);
                    return false;
                }
            }
        }
    }

    // Members are filled only from here on: each failure above returns with the mesh still empty.
    // The index count is the converted one (6 indices of version 0 become 8), so it is a multiple
    // of four for every version.
    m_uVertexCount = uVertexCount;
    m_uIndexCount = static_cast<u32>(auIndices.size());
    if (m_uVertexCount)
    {
        m_pxVertices = new Kelto_Vector_3[m_uVertexCount];
        m_pxCameraSpace = new Kelto_Vector_3[m_uVertexCount];
        m_pxProjected = new Kelto_OcclusionVertex[m_uVertexCount]();
        m_puClipFlags = new u8[m_uVertexCount]();
        for (u32 i = 0; i < m_uVertexCount; ++i)
            m_pxVertices[i] = Kelto_Vector_3(afVertices[3 * i], afVertices[3 * i + 1], afVertices[3 * i + 2]);
    }
    if (m_uIndexCount)
    {
        m_puIndices = new u16[m_uIndexCount];
        for (u32 i = 0; i < m_uIndexCount; ++i)
            m_puIndices[i] = auIndices[i];
    }
    return true;
}

// Writes groups of four whatever version was read, and no version word: the data must be read back
// with a uVersion other than 0.
void Kelto_OcclusionMesh::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream.Write(4, &m_uVertexCount);
    rxStream.Write(4, &m_uIndexCount);
    for (u32 i = 0; i < m_uVertexCount; ++i)
    {
        const f32 af[3] = {m_pxVertices[i].x, m_pxVertices[i].y, m_pxVertices[i].z};
        rxStream.Write(12, af);
    }
    if (m_uIndexCount)
        rxStream.Write(m_uIndexCount * 2u, m_puIndices);
}

// With a half width of 128, a horizontal scale of 1 and a camera-space point at x 1, z 2, fW is
// 0.5 and the pixel column is 1 × 128 × 0.5 + 128 = 192.
void Kelto_OcclusionMesh::ProjectVertices(const Kelto_OcclusionMap& xMap)
{
    const Kelto_OcclusionCameraSnapshot& xCamera = xMap.GetCamera();
    const f32 fSX = xCamera.m_fHorizontalScale * xMap.GetHalfWidth();
    const f32 fSY = xCamera.m_fVerticalScale * xMap.GetHalfHeight();
    for (u32 i = 0; i < m_uVertexCount; ++i)
    {
        const Kelto_Vector_3 c = xMap.ToCameraSpace(m_pxVertices[i]);
        m_pxCameraSpace[i] = c;
        u8 uFlags = KELTO_OCCLUSION_CLIP_NEAR;
        // Points before the near plane or behind the camera get NEAR alone, as dividing by a tiny
        // or negative z gives no usable pixel. Their m_pxProjected entry keeps its old content and
        // must not be read.
        if (c.z >= Kelto_OcclusionMap::NEAR_PLANE)
        {
            const f32 fW = 1.0f / c.z;
            Kelto_OcclusionVertex& rxV = m_pxProjected[i];
            rxV.m_iX = Kelto_OcclusionMap::ToPixel(c.x * fSX * fW + xMap.GetHalfWidth());
            rxV.m_iY = Kelto_OcclusionMap::ToPixel(c.y * fSY * fW + xMap.GetHalfHeight());
            rxV.m_fX = static_cast<f32>(rxV.m_iX);
            rxV.m_fY = static_cast<f32>(rxV.m_iY);
            rxV.m_fInvZ = fW;
            uFlags = 0;
            if (rxV.m_iX < 0)
                uFlags |= KELTO_OCCLUSION_CLIP_LEFT;
            else if (rxV.m_iX > xMap.GetWidth())
                uFlags |= KELTO_OCCLUSION_CLIP_RIGHT;
            if (rxV.m_iY < 0)
                uFlags |= KELTO_OCCLUSION_CLIP_TOP;
            else if (rxV.m_iY > xMap.GetHeight())
                uFlags |= KELTO_OCCLUSION_CLIP_BOTTOM;
        }
        m_puClipFlags[i] = uFlags;
    }
}

void Kelto_OcclusionMesh::Render(Kelto_OcclusionMap& rxMap)
{
    if (!m_uVertexCount || !m_uIndexCount)
        return;
    ProjectVertices(rxMap);
    for (u32 i = 0; i + 3 < m_uIndexCount; i += 4)
    {
        const u16* puGroup = m_puIndices + i;
        RenderTriangle(rxMap, puGroup[0], puGroup[1], puGroup[2]);
        // A quad 0 1 2 3 is drawn as 0 1 2 and 2 3 0, which share a diagonal and run the same way
        // round.
        if (puGroup[3] != TRIANGLE_END)
            RenderTriangle(rxMap, puGroup[2], puGroup[3], puGroup[0]);
    }
    rxMap.BuildLevels();
}

void Kelto_OcclusionMesh::RenderTriangle(Kelto_OcclusionMap& rxMap, u16 uA, u16 uB, u16 uC)
{
    const u16 auCorner[3] = {uA, uB, uC};
    // A common bit means all three corners lie beyond the same map edge, or all fail the near
    // plane. A corner with NEAR has no side bits, so a triangle with corners on both sides of that
    // plane goes on to be cut.
    if (m_puClipFlags[uA] & m_puClipFlags[uB] & m_puClipFlags[uC])
        return;
    const bool abBehind[3] = {(m_puClipFlags[uA] & KELTO_OCCLUSION_CLIP_NEAR) != 0,
                              (m_puClipFlags[uB] & KELTO_OCCLUSION_CLIP_NEAR) != 0,
                              (m_puClipFlags[uC] & KELTO_OCCLUSION_CLIP_NEAR) != 0};
    if (!abBehind[0] && !abBehind[1] && !abBehind[2])
    {
        rxMap.RasteriseTriangle(m_pxProjected[uA], m_pxProjected[uB], m_pxProjected[uC]);
        return;
    }

    const Kelto_OcclusionCameraSnapshot& xCamera = rxMap.GetCamera();
    const f32 fNearW = 1.0f / Kelto_OcclusionMap::NEAR_PLANE;
    const f32 fSX = xCamera.m_fHorizontalScale * rxMap.GetHalfWidth() * fNearW;
    const f32 fSY = xCamera.m_fVerticalScale * rxMap.GetHalfHeight() * fNearW;
    Kelto_OcclusionVertex axOut[4];
    u32 uNumberOfVerts = 0;
    // Walks the edges, keeping corners in front and adding a point where an edge crosses the
    // plane. With only A behind the result is cut AB, B, C, cut CA; with only A in front it is A,
    // cut AB, cut CA. The order round the triangle is kept.
    for (u32 e = 0; e < 3; ++e)
    {
        const u32 uStart = e, uEnd = (e + 1) % 3;
        if (abBehind[uStart] && abBehind[uEnd])
            continue;
        if (!abBehind[uStart] && uNumberOfVerts < 4)
            axOut[uNumberOfVerts++] = m_pxProjected[auCorner[uStart]];
        if (abBehind[uStart] != abBehind[uEnd] && uNumberOfVerts < 4)
        {
            const Kelto_Vector_3& a = m_pxCameraSpace[auCorner[uStart]];
            const Kelto_Vector_3& b = m_pxCameraSpace[auCorner[uEnd]];
            // The ends lie on different sides of the plane, so the divisor is not zero. From z 0.1
            // to z 1.1, t is 0.2 / 1.0 = 0.2.
            const f32 t = (Kelto_OcclusionMap::NEAR_PLANE - a.z) / (b.z - a.z);
            const f32 fX = a.x + (b.x - a.x) * t;
            const f32 fY = a.y + (b.y - a.y) * t;
            // z equals the near plane here, so the division by it is already in fSX and fSY and
            // the inverse depth is a constant.
            Kelto_OcclusionVertex& rxV = axOut[uNumberOfVerts++];
            rxV.m_iX = Kelto_OcclusionMap::ToPixel(fX * fSX + rxMap.GetHalfWidth());
            rxV.m_iY = Kelto_OcclusionMap::ToPixel(fY * fSY + rxMap.GetHalfHeight());
            rxV.m_fX = static_cast<f32>(rxV.m_iX);
            rxV.m_fY = static_cast<f32>(rxV.m_iY);
            rxV.m_fInvZ = fNearW;
        }
    }
    KELTO_ASSERT(uNumberOfVerts==3 || uNumberOfVerts ==4, "Code bug in clipper");
    if (uNumberOfVerts < 3)
        return;
    rxMap.RasteriseTriangle(axOut[0], axOut[1], axOut[2]);
    if (uNumberOfVerts == 4)
        rxMap.RasteriseTriangle(axOut[0], axOut[2], axOut[3]);
}
