/*
 * Turns collision meshes, a static polygon world and one fixed ragdoll into byte blocks for the
 * level data. Each writer streams its fields into a memory stream and returns the bytes written,
 * so the order of the stream operations is the record's layout. The mesh and environment writers
 * present their polygons as items to a bounding-tree builder and store the tree after the
 * geometry. A mesh keeps its polygon order, while an environment's polygons are rearranged in the
 * caller's vector to suit the tree. Box faces are appended to the same two vectors the environment
 * writer takes, so boxes are added before it is called.
 */
#include "tools/leveldata/talmor_leveldata_geometry.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/physics/kelto_physics_environment.h"

namespace
{
// Copies up to the stream's position, not its capacity, so unused room in the buffer never reaches
// the record.
std::vector<u8> Bytes(const Kelto_Chunk_Memory_Stream& rxStream)
{
    return std::vector<u8>(rxStream.GetBuffer(), rxStream.GetBuffer() + rxStream.GetPosition());
}

// The mesh's polygons as tree items, in their own order (a stored mesh keeps its polygon order).
class MeshItems : public Kelto_StaticBVH_ItemSource
{
public:
    // Keeps a reference, not a copy: the mesh must outlive this object and stay unchanged while a
    // tree is built from it.
    explicit MeshItems(const Talmor_LevelData_CollisionMesh& rxMesh) : m_rxMesh(rxMesh) {}
    u32 GetNumberOfItems() const override { return static_cast<u32>(m_rxMesh.aaPolygons.size()); }
    void GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& rxOut) const override
    {
        const std::array<u16, 4>& raPolygon = m_rxMesh.aaPolygons[uIndex];
        // Enclose only grows a box, so whatever the caller's box held before is dropped first.
        rxOut = Kelto_Bounding_Box();
        // A triangle's fourth index names no vertex.
        for (u16 uVertex : raPolygon)
            if (uVertex < m_rxMesh.axVertices.size())
                rxOut.Enclose(m_rxMesh.axVertices[uVertex]);
    }

private:
    const Talmor_LevelData_CollisionMesh& m_rxMesh;
};

// The environment's polygons as tree items. Unlike the mesh's items these can be rearranged, which
// changes the caller's vector itself.
class EnvironmentItems : public Kelto_StaticBVH_ItemSource
{
public:
    EnvironmentItems(std::vector<Talmor_LevelData_EnvironmentPolygon>& raxPolygons, const std::vector<Kelto_Vector_3>& raxVertices)
        : m_raxPolygons(raxPolygons), m_raxVertices(raxVertices)
    {
    }
    u32 GetNumberOfItems() const override { return static_cast<u32>(m_raxPolygons.size()); }
    void GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& rxOut) const override
    {
        rxOut = Kelto_Bounding_Box();
        for (u32 uVertex : m_raxPolygons[uIndex].auVertex)
            if (uVertex < m_raxVertices.size())
                rxOut.Enclose(m_raxVertices[uVertex]);
    }
    // Entry i of the new order names the old place of the polygon that moves to i: an order of 2,
    // 0, 1 puts old polygon 2 first. The copy is needed because filling the vector in place would
    // overwrite polygons still to be moved.
    void ReorderItems(const u32* puNewOrder) override
    {
        const std::vector<Talmor_LevelData_EnvironmentPolygon> axOld = m_raxPolygons;
        for (size_t i = 0; i < m_raxPolygons.size(); ++i)
            m_raxPolygons[i] = axOld[puNewOrder[i]];
    }

private:
    std::vector<Talmor_LevelData_EnvironmentPolygon>& m_raxPolygons;
    const std::vector<Kelto_Vector_3>& m_raxVertices;
};

// The nodes go out as raw memory, so a change to the layout of Kelto_StaticBVH_Node changes the
// record too. A tree without nodes is its three leading values alone.
void WriteBVH(Kelto_Chunk_Stream& rxStream, const Kelto_StaticBVH& rxBVH)
{
    rxStream << 2u << rxBVH.GetNumberOfNodes() << rxBVH.GetFirstItemNode();
    if (rxBVH.GetNumberOfNodes())
        rxStream.Write(rxBVH.GetNumberOfNodes() * static_cast<u32>(sizeof(Kelto_StaticBVH_Node)), rxBVH.GetNodes());
}
} // namespace

// The version picks the tree at the end: 12 stores the older box tree, 13 the static one, and
// another value stores none. Polygon indices are 16 bits wide and a triangle needs a fourth index
// that names no vertex, so a mesh with triangles must have fewer than 65,536 vertices.
std::vector<u8> Talmor_LevelData_WriteCollisionMesh(const Talmor_LevelData_CollisionMesh& rxMesh, u32 uVersion)
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    Kelto_Bounding_Box xBox;
    for (const Kelto_Vector_3& rxVertex : rxMesh.axVertices)
        xBox.Enclose(rxVertex);
    // With no vertices nothing has been enclosed, so the box is set to zero before it and its
    // radius are written.
    if (rxMesh.axVertices.empty())
        xBox.SetZero();
    // No per-polygon flags, materials or responses: the mesh's own hold for every polygon.
    xStream << uVersion << static_cast<u32>(rxMesh.axVertices.size()) << static_cast<u32>(rxMesh.aaPolygons.size()) << 0u
            << 0u << 0u << rxMesh.uFlags << rxMesh.iMaterial << rxMesh.uResponse << xBox << xBox.GetRadius();
    for (const Kelto_Vector_3& rxVertex : rxMesh.axVertices)
        xStream << rxVertex;
    for (const std::array<u16, 4>& raPolygon : rxMesh.aaPolygons)
        xStream << raPolygon[0] << raPolygon[1] << raPolygon[2] << raPolygon[3];
    // The tools' flags: present, and skipped by the reader.
    xStream << 7u << 1u;
    for (std::size_t u = 0; u < rxMesh.aaPolygons.size(); ++u)
        xStream << 0xDEADBEEFu;
    MeshItems xItems(rxMesh);
    if (uVersion == 12)
    {
        // Boxes and centres run parallel, entry u of each belonging to polygon u, because the tree
        // is built from the two arrays by index.
        std::vector<Kelto_Bounding_Box> axBoxes;
        std::vector<Kelto_Vector_3> axCentres;
        for (u32 u = 0; u < xItems.GetNumberOfItems(); ++u)
        {
            Kelto_Bounding_Box xItemBox;
            xItems.GetItemBoundingBox(u, xItemBox);
            axBoxes.push_back(xItemBox);
            axCentres.push_back(xItemBox.GetCentre());
        }
        Kelto_LBAABB_Tree xTree(static_cast<u32>(axBoxes.size()), axBoxes.data(), axCentres.data());
        xTree.GetRunTimeTree()->WriteToChunkStream(xStream, Kelto_Vector_3(0, 0, 0));
    }
    if (uVersion == 13)
    {
        Kelto_StaticBVH xBVH;
        Kelto_StaticBVH_Creator xCreator;
        // Passes false where the environment passes true: MeshItems has no ReorderItems of its
        // own, and the polygons were already written above in their present order.
        xCreator.Create(xBVH, xItems, false);
        WriteBVH(xStream, xBVH);
    }
    return Bytes(xStream);
}

// Appends eight vertices and six four-sided polygons. Indices count from the vertices already
// present, so several boxes can share the vectors. Only the indices are filled in; a caller
// wanting other flags, material or features sets them on the polygons afterwards.
void Talmor_LevelData_AddBoxFaces(const Kelto_Bounding_Box& rxBox, std::vector<Talmor_LevelData_EnvironmentPolygon>& raxPolygons,
                                  std::vector<Kelto_Vector_3>& raxVertices)
{
    // Corner k has axis a's greatest value where bit a of k is set.
    const u32 uFirst = static_cast<u32>(raxVertices.size());
    for (u32 k = 0; k < 8; ++k)
        raxVertices.push_back(Kelto_Vector_3((k & 1) ? rxBox.MaxX : rxBox.MinX, (k & 2) ? rxBox.MaxY : rxBox.MinY,
                                             (k & 4) ? rxBox.MaxZ : rxBox.MinZ));
    for (u32 a = 0; a < 3; ++a)
    {
        // Round the face across the next two axes in turn (b, then c = a + 2): that order faces it
        // along +a, its reverse along -a.
        const u32 b = (a + 1) % 3;
        const u32 c = (a + 2) % 3;
        // For a = 0 the round is 0, 2, 6, 4. Side 1 adds 1, giving corners 1, 3, 7, 5 at the
        // greatest x; side 0 reads it backwards as 4, 6, 2, 0 at the least x.
        const u32 auRound[4] = {0, 1u << b, (1u << b) | (1u << c), 1u << c};
        for (u32 uSide = 0; uSide < 2; ++uSide)
        {
            Talmor_LevelData_EnvironmentPolygon xFace = {};
            for (u32 i = 0; i < 4; ++i)
                xFace.auVertex[i] = uFirst + (uSide << a) + auRound[uSide ? i : 3 - i];
            raxPolygons.push_back(xFace);
        }
    }
}

// Reorders the caller's polygons, so polygon indices taken before the call no longer hold; vertex
// indices do. The tree must be built before anything is written, as its items are the polygons in
// their new order.
std::vector<u8> Talmor_LevelData_WritePhysicsEnvironment(std::vector<Talmor_LevelData_EnvironmentPolygon>& raxPolygons,
                                                         const std::vector<Kelto_Vector_3>& raxVertices)
{
    Kelto_StaticBVH xBVH;
    if (!raxPolygons.empty())
    {
        EnvironmentItems xItems(raxPolygons, raxVertices);
        Kelto_StaticBVH_Creator xCreator;
        xCreator.Create(xBVH, xItems, true);
    }
    Kelto_Chunk_Memory_Stream xOut(256, true);
    xOut << static_cast<u32>(raxPolygons.size()) << static_cast<u32>(raxVertices.size());
    for (const Talmor_LevelData_EnvironmentPolygon& rxPolygon : raxPolygons)
    {
        // Each index's low 16 bits, then their high four bits packed together.
        u16 usHigh = 0;
        // Index 0x12345 in place k = 2 is written as 0x2345 and adds 0x100 to the packed word.
        // Twenty bits of each index are kept, so indices must stay below 0x100000.
        for (u32 k = 0; k < 4; ++k)
        {
            xOut << static_cast<u16>(rxPolygon.auVertex[k] & 0xFFFFu);
            usHigh = static_cast<u16>(usHigh | (((rxPolygon.auVertex[k] >> 16) & 0xFu) << (4 * k)));
        }
        xOut << usHigh << rxPolygon.usFlags << rxPolygon.uMaterial;
    }
    // The features follow as a table of their own after the last polygon record, in the same order
    // as those records.
    for (const Talmor_LevelData_EnvironmentPolygon& rxPolygon : raxPolygons)
        xOut << rxPolygon.ucFeatures;
    for (const Kelto_Vector_3& rxVertex : raxVertices)
        xOut << rxVertex.x << rxVertex.y << rxVertex.z;
    xOut << 2u << xBVH.GetNumberOfNodes() << xBVH.GetFirstItemNode();
    if (xBVH.GetNumberOfNodes())
        xOut.Write(xBVH.GetNumberOfNodes() * static_cast<u32>(sizeof(Kelto_StaticBVH_Node)), xBVH.GetNodes());
    return Bytes(xOut);
}

// Writes three tables, each led by its count: bones, their collision objects, and the joints
// between neighbours.
std::vector<u8> Talmor_LevelData_WriteRagdollBody()
{
    constexpr u32 BONES = 3;
    constexpr f32 SPACING = 0.3f;
    constexpr f32 RADIUS = 0.08f;
    // A capsule (the shape kind the body's objects take).
    constexpr s32 CAPSULE = 1;
    constexpr f32 SWING1 = 0.5f;
    constexpr f32 SWING2 = 0.3f;
    constexpr f32 TWIST = 0.3f;
    // Rows: the object's axes in the bone's axes (x = x, y = -z, z = y), and its inverse.
    constexpr f32 afObjectInBone[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    constexpr f32 afBoneInObject[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    constexpr f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Half the spacing, 0.15, serves as the capsule's third size, the offset between bone and
    // object, and the joint anchors, so these change together with SPACING.
    const f32 h = SPACING * 0.5f;
    Kelto_Chunk_Memory_Stream xOut(256, true);
    auto Matrix = [&xOut](const f32(&afMatrix)[9]) {
        for (f32 f : afMatrix)
            xOut << f;
    };
    // An empty string: its length alone.
    auto NoName = [&xOut]() { xOut << 0u; };
    xOut << BONES;
    for (u32 i = 0; i < BONES; ++i)
    {
        Matrix(afBoneInObject);
        xOut << 0.0f << -h << 0.0f;
        xOut << i << 0u;
        NoName();
    }
    xOut << BONES;
    for (u32 i = 0; i < BONES; ++i)
    {
        Matrix(afObjectInBone);
        xOut << 0.0f << 0.0f << h;
        xOut << RADIUS << RADIUS << h;
        xOut << i << CAPSULE << 1.0f << 0.008f;
        NoName();
    }
    // A chain has one joint fewer than bones: here two, joining 0 to 1 and 1 to 2.
    xOut << BONES - 1;
    for (u32 i = 0; i + 1 < BONES; ++i)
    {
        Matrix(afIdentity);
        Matrix(afIdentity);
        // The joint sits at +h on the first object's z axis and at -h on the second's, so
        // neighbouring capsules' centres lie 0.3 apart, the full spacing.
        xOut << 0.0f << 0.0f << h;
        xOut << 0.0f << 0.0f << -h;
        xOut << i << i + 1 << 0u;
        Matrix(afIdentity);
        Matrix(afIdentity);
        // The leading value is a single byte, so the three limits after it are not aligned to four
        // bytes; twist comes before the two swings.
        xOut << static_cast<u8>(1) << TWIST << SWING1 << SWING2;
        NoName();
    }
    NoName();
    NoName();
    return Bytes(xOut);
}
