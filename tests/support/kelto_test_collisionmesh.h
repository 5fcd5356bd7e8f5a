/*
 * Turns a plain description of a mesh into the byte layout that Kelto_CollisionMesh reads, and
 * separately fakes the feature lists that collision tests walk. A test fills Kelto_TestMeshData,
 * Kelto_TestWriteCollisionMesh streams it in stored order with a tree for version 12 or 13, and
 * Kelto_TestLoadCollisionMesh feeds the bytes to a mesh. The description may be damaged on
 * purpose, with false counts or indices of vertices that do not exist, and the writer still
 * produces data. Kelto_TestEnvironmentCache shares nothing with that path.
 */
#ifndef KELTO_TEST_COLLISIONMESH_H
#define KELTO_TEST_COLLISIONMESH_H

// Collision-mesh data written through the project's chunk writer, for every
// stored version, and a mesh loaded from it; plus an environment cache double
// that hands the collision tests fixed faces, edges and corners.

#include <array>
#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_environmentfeatures.h"

// Flags, materials and responses are optional arrays: an empty one is stored as a presence flag of
// 0 with no elements. The writer does not compare their lengths with the polygon count, so a
// well-formed mesh needs one element per polygon.
struct Kelto_TestMeshData
{
    std::vector<Kelto_Vector_3> axVertices;
    // Four vertex indices per polygon; 0xFFFF in the last place marks a triangle.
    std::vector<std::array<u16, 4>> aaPolygons;
    std::vector<u16> auFlags;
    std::vector<s16> aiMaterials;
    std::vector<u32> auResponses;
    u16 uFlags = 0;
    s16 iMaterial = -1;
    u32 uResponse = 0;
    // Counts written in place of the real ones when set.
    u32 uStoredVertexCount = 0xFFFFFFFFu;
    // All ones means unset here and for the vertex count, so that is the one value that cannot be
    // stored as a false count.
    u32 uStoredPolygonCount = 0xFFFFFFFFu;

    void AddTriangle(u16 a, u16 b, u16 c) { aaPolygons.push_back({a, b, c, 0xFFFF}); }
    void AddQuad(u16 a, u16 b, u16 c, u16 d) { aaPolygons.push_back({a, b, c, d}); }
};

// The items of a stored tree in their own order (no reordering).
class Kelto_TestMeshItems : public Kelto_StaticBVH_ItemSource
{
public:
    // Keeps a reference, so the mesh data must outlive this object.
    explicit Kelto_TestMeshItems(const Kelto_TestMeshData& x) : m_x(x) {}
    u32 GetNumberOfItems() const override { return static_cast<u32>(m_x.aaPolygons.size()); }
    void GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& xOut) const override
    {
        // Damaged fixtures name vertices that do not exist; their trees ignore them.
        const auto& a = m_x.aaPolygons[uIndex];
        xOut = Kelto_Bounding_Box();
        // The range check also drops the 0xFFFF of a triangle, as long as the mesh has at most
        // 65535 vertices. With 4 vertices, {0, 1, 2, 0xFFFF} encloses three corners. A polygon
        // with no valid index keeps the default box.
        for (int k = 0; k < 4; ++k)
            if (a[k] < m_x.axVertices.size())
                xOut.Enclose(m_x.axVertices[a[k]]);
    }

private:
    const Kelto_TestMeshData& m_x;
};

// Nodes are copied as raw memory at 128 bytes each, so 3 nodes add 384 bytes after the three
// header values. With a count of 0 the pointer is not used and may be null.
inline void Kelto_TestWriteBVH(Kelto_Chunk_Stream& xStream, const Kelto_StaticBVH_Node* pxNodes, u32 uCount,
                               u32 uFirstLeaf)
{
    xStream << 2u << uCount << uFirstLeaf;
    if (uCount)
        xStream.Write(uCount * 128u, pxNodes);
}

// A version-13 tree that the writer stores in place of the built one.
struct Kelto_TestStoredBVH
{
    std::vector<Kelto_StaticBVH_Node> axNodes;
    u32 uFirstLeaf = 0;
};

// The stream order below is the format itself, so a change to it must match what the mesh reader
// expects. pxStoredBVH matters only for version 13, and a version other than 12 or 13 gets no
// tree.
inline std::vector<u8> Kelto_TestWriteCollisionMesh(const Kelto_TestMeshData& x, u32 uVersion,
                                                    const Kelto_TestStoredBVH* pxStoredBVH = nullptr)
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    // Only the header number is replaced. With uStoredVertexCount = 100 and 4 vertices, the header
    // says 100 and 4 vertices follow.
    const u32 uVertices = x.uStoredVertexCount != 0xFFFFFFFFu ? x.uStoredVertexCount : static_cast<u32>(x.axVertices.size());
    const u32 uPolygons = x.uStoredPolygonCount != 0xFFFFFFFFu ? x.uStoredPolygonCount : static_cast<u32>(x.aaPolygons.size());
    Kelto_Bounding_Box xBox;
    for (const Kelto_Vector_3& v : x.axVertices)
        xBox.Enclose(v);
    // Without vertices nothing was enclosed, so the box is set to zero rather than stored in its
    // default state.
    if (x.axVertices.empty())
        xBox.SetZero();
    // The casts give the presence flags the same u32 type as the counts; the mesh-wide flags and
    // material stay 16 bits wide.
    xStream << uVersion << uVertices << uPolygons << static_cast<u32>(!x.auFlags.empty())
            << static_cast<u32>(!x.aiMaterials.empty()) << static_cast<u32>(!x.auResponses.empty()) << x.uFlags
            << x.iMaterial << x.uResponse << xBox << xBox.GetRadius();
    for (const Kelto_Vector_3& v : x.axVertices)
        xStream << v;
    for (const auto& a : x.aaPolygons)
        xStream << a[0] << a[1] << a[2] << a[3];
    for (u16 u : x.auFlags)
        xStream << u;
    for (s16 i : x.aiMaterials)
        xStream << i;
    for (u32 u : x.auResponses)
        xStream << u;
    // Tools flags, present and skipped.
    xStream << 7u << 1u;
    // One word per real polygon, even when the header holds a false count.
    for (std::size_t u = 0; u < x.aaPolygons.size(); ++u)
        xStream << 0xDEADBEEFu;
    if (uVersion == 12)
    {
        std::vector<Kelto_Bounding_Box> axBoxes;
        std::vector<Kelto_Vector_3> axCentres;
        Kelto_TestMeshItems xItems(x);
        // Boxes and centres are filled in step, so the same index in both refers to the same
        // polygon.
        for (u32 u = 0; u < xItems.GetNumberOfItems(); ++u)
        {
            Kelto_Bounding_Box b;
            xItems.GetItemBoundingBox(u, b);
            axBoxes.push_back(b);
            axCentres.push_back(b.GetCentre());
        }
        Kelto_LBAABB_Tree xTree(static_cast<u32>(axBoxes.size()), axBoxes.data(), axCentres.data());
        xTree.GetRunTimeTree()->WriteToChunkStream(xStream, Kelto_Vector_3(0, 0, 0));
    }
    if (uVersion == 13)
    {
        // A supplied tree is written unchecked, which lets a test store nodes that do not fit the
        // mesh.
        if (pxStoredBVH)
        {
            Kelto_TestWriteBVH(xStream, pxStoredBVH->axNodes.data(), static_cast<u32>(pxStoredBVH->axNodes.size()),
                               pxStoredBVH->uFirstLeaf);
        }
        else
        {
            Kelto_TestMeshItems xItems(x);
            Kelto_StaticBVH xBVH;
            Kelto_StaticBVH_Creator xCreator;
            xCreator.Create(xBVH, xItems, false);
            Kelto_TestWriteBVH(xStream, xBVH.GetNodes(), xBVH.GetNumberOfNodes(), xBVH.GetFirstItemNode());
        }
    }
    // Copies up to the write position only, since a growable buffer can be larger than what was
    // written.
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

inline void Kelto_TestLoadCollisionMesh(Kelto_CollisionMesh& xMesh, const std::vector<u8>& auBytes,
                                        u32* puVersion = nullptr)
{
    // The cast names the constructor that reads existing bytes, as opposed to the size-and-bool
    // one used for writing.
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auBytes.size()), static_cast<const void*>(auBytes.data()));
    xMesh.ReadFromChunkStream(xStream, true, puVersion);
}

// Faces, convex edges and corners handed out in the order they were added.
class Kelto_TestEnvironmentCache : public Kelto_Physics_EnvironmentFeatures
{
public:
    struct Face
    {
        Kelto_AVector3 axCorners[3];
        u16 uFlags;
    };

    // The position in the list becomes the face ID: the third face added has ID 2.
    void AddFace(const Kelto_AVector3& a, const Kelto_AVector3& b, const Kelto_AVector3& c, u16 uFlags = 0)
    {
        m_axFaces.push_back({{a, b, c}, uFlags});
    }
    void AddEdge(const Kelto_AVector3& a, const Kelto_AVector3& b) { m_axEdges.push_back({a, b}); }
    void AddVertex(const Kelto_AVector3& a) { m_axVertices.push_back(a); }

    // Records its arguments and leaves the lists alone. Faces whose flags are in uFlagsToIgnore
    // are still handed out, so a test must add just the features it wants seen.
    void Update(const Kelto_Bounding_Box& xBox, float fMargin, u16 uFlagsToIgnore, u32 uOptions) override
    {
        m_xLastBox = xBox;
        m_fLastMargin = fMargin;
        m_uLastFlagsToIgnore = uFlagsToIgnore;
        m_uLastOptions = uOptions;
        ++m_uUpdates;
    }

    const void* GetFirst() const override { return Entry(m_axFaces, 0); }
    // p must be a handle obtained from the same list. With two faces a walk yields handles 1 and
    // 2, then null. Edges and vertices work the same way.
    const void* GetNextFace(const void* p) const override { return Entry(m_axFaces, Index(p) + 1); }
    u32 GetFaceID(const void* p) const override { return static_cast<u32>(Index(p)); }
    // The caller's array needs room for three corners, and the ID is not range-checked.
    void GetFaceVertices(u32 uFaceID, Kelto_AVector3* axCorners) const override
    {
        for (int k = 0; k < 3; ++k)
            axCorners[k] = m_axFaces[uFaceID].axCorners[k];
    }
    u16 GetFaceFlags(u32 uFaceID) const override { return m_axFaces[uFaceID].uFlags; }

    const void* GetFirstEdge() const override { return Entry(m_axEdges, 0); }
    const void* GetNextEdge(const void* p) const override { return Entry(m_axEdges, Index(p) + 1); }
    void GetEdge(const void* p, Kelto_AVector3& a, Kelto_AVector3& b) const override
    {
        a = m_axEdges[Index(p)][0];
        b = m_axEdges[Index(p)][1];
    }

    const void* GetFirstVertex() const override { return Entry(m_axVertices, 0); }
    const void* GetNextVertex(const void* p) const override { return Entry(m_axVertices, Index(p) + 1); }
    Kelto_AVector3 GetVertex(const void* p) const override { return m_axVertices[Index(p)]; }

    // These hold the latest Update call only; until the first one they keep the values given here.
    Kelto_Bounding_Box m_xLastBox;
    float m_fLastMargin = -1.0f;
    u16 m_uLastFlagsToIgnore = 0;
    u32 m_uLastOptions = 0;
    u32 m_uUpdates = 0;

private:
    // Entries are 1-based indices disguised as pointers; null ends a list.
    template <class T>
    static const void* Entry(const std::vector<T>& a, std::size_t u)
    {
        // The added 1 keeps index 0 from looking like the null that ends a list. Handles must
        // never be dereferenced, but they stay valid when a vector grows, because they hold no
        // address.
        return u < a.size() ? reinterpret_cast<const void*>(u + 1) : nullptr;
    }
    // Undoes Entry, so handle 1 is index 0. A null handle would wrap round to the largest size_t,
    // hence callers must stop at null.
    static std::size_t Index(const void* p) { return reinterpret_cast<std::size_t>(p) - 1; }

    std::vector<Face> m_axFaces;
    std::vector<std::array<Kelto_AVector3, 2>> m_axEdges;
    std::vector<Kelto_AVector3> m_axVertices;
};

#endif
