/*
 * Turns plain polygons and vertices into the byte layout that the physics environment reads, and
 * hands such bytes to its reader. The writer first wraps the polygon list as an item source, so
 * that the tree builder can ask for boxes and reorder the list in place. Only then does it write
 * counts, polygon records, features, vertices and tree, in that order. The sequence and width of
 * the writes are the format, so a change here has to match the reader.
 */
#ifndef KELTO_TEST_PHYSICSENVIRONMENT_H
#define KELTO_TEST_PHYSICSENVIRONMENT_H

// Writes the stored form of a physics environment (the data after the chunk
// header) from plain polygons and vertices, with a BVH from the project's
// builder, and loads such bytes. Shared by the tests, the benchmark and the
// fuzz target's seeds.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/physics/kelto_physics_environment.h"

struct Kelto_TestEnvironmentPolygon
{
    // A fourth index of Kelto_Physics_Environment::TRIANGLE_MARKER makes a triangle.
    u32 auVertex[4];
    u16 usFlags;
    u32 uMaterial;
    u8 ucFeatures;
};

// Holds references to both vectors, so they must outlive it, and a reorder changes the caller's
// own polygon list.
class Kelto_TestEnvironmentItems : public Kelto_StaticBVH_ItemSource
{
public:
    Kelto_TestEnvironmentItems(std::vector<Kelto_TestEnvironmentPolygon>& axPolys, const std::vector<Kelto_Vector_3>& axVertices)
        : m_axPolys(axPolys), m_axVertices(axVertices)
    {
    }
    u32 GetNumberOfItems() const override { return static_cast<u32>(m_axPolys.size()); }
    void GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& xOut) const override
    {
        xOut = Kelto_Bounding_Box();
        const Kelto_TestEnvironmentPolygon& p = m_axPolys[uIndex];
        for (u32 k = 0; k < 4; ++k)
        {
            // Leaves out any index with no vertex behind it, which covers a triangle's marker as
            // long as that is not below the vertex count. A polygon with no usable index keeps the
            // default box.
            if (p.auVertex[k] < m_axVertices.size())
                xOut.Enclose(m_axVertices[p.auVertex[k]]);
        }
    }
    void ReorderItems(const u32* puNewOrder) override
    {
        // The copy is needed because slots are overwritten while others are still to be read.
        // Entry i names the old slot that moves to i: order {2, 0, 1} turns A, B, C into C, A, B.
        std::vector<Kelto_TestEnvironmentPolygon> axOld = m_axPolys;
        for (size_t i = 0; i < m_axPolys.size(); ++i)
            m_axPolys[i] = axOld[puNewOrder[i]];
    }

private:
    std::vector<Kelto_TestEnvironmentPolygon>& m_axPolys;
    const std::vector<Kelto_Vector_3>& m_axVertices;
};

// The polygons may be reordered to the tree's order (bReorder); the vector is updated.
inline std::vector<u8> Kelto_TestEnvironment_Write(std::vector<Kelto_TestEnvironmentPolygon>& axPolys,
                                                   const std::vector<Kelto_Vector_3>& axVertices, bool bReorder = true)
{
    Kelto_StaticBVH xBVH;
    if (!axPolys.empty())
    {
        Kelto_TestEnvironmentItems xItems(axPolys, axVertices);
        Kelto_StaticBVH_Creator xCreator;
        // Has to run before any polygon is written, since the records and features below must
        // follow the order the tree was built for.
        xCreator.Create(xBVH, xItems, bReorder);
    }
    Kelto_Chunk_Memory_Stream xOut(256, true);
    xOut << static_cast<unsigned int>(axPolys.size()) << static_cast<unsigned int>(axVertices.size());
    for (const Kelto_TestEnvironmentPolygon& p : axPolys)
    {
        // Collects bits 16 to 19 of the four indices, one nibble per corner. Index 0x12345 in
        // corner 1 is written as 0x2345 and adds 0x0010 here; bits above 19 are dropped.
        u16 usHigh = 0;
        for (u32 k = 0; k < 4; ++k)
        {
            xOut << static_cast<unsigned short>(p.auVertex[k] & 0xFFFFu);
            usHigh = static_cast<u16>(usHigh | (((p.auVertex[k] >> 16) & 0xFu) << (4 * k)));
        }
        xOut << static_cast<unsigned short>(usHigh) << static_cast<unsigned short>(p.usFlags)
             << static_cast<unsigned int>(p.uMaterial);
    }
    for (const Kelto_TestEnvironmentPolygon& p : axPolys)
        xOut << static_cast<unsigned char>(p.ucFeatures);
    for (const Kelto_Vector_3& v : axVertices)
        xOut << v.x << v.y << v.z;
    xOut << 2u << xBVH.GetNumberOfNodes() << xBVH.GetFirstItemNode();
    // Nodes are written as their raw memory image, so the layout of the node struct is part of the
    // stored bytes.
    if (xBVH.GetNumberOfNodes())
        xOut.Write(xBVH.GetNumberOfNodes() * static_cast<u32>(sizeof(Kelto_StaticBVH_Node)), xBVH.GetNodes());
    // Copies only up to the write position, leaving out unused buffer space.
    return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
}

inline bool Kelto_TestEnvironment_Load(const std::vector<u8>& aucBytes)
{
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBytes.size()), static_cast<const void*>(aucBytes.data()));
    return Kelto_Physics_Environment::ReadFromChunkStream(xIn);
}

inline Kelto_TestEnvironmentPolygon Kelto_TestTriangle(u32 a, u32 b, u32 c, u16 usFlags = 0, u32 uMaterial = 0,
                                                       u8 ucFeatures = 0)
{
    return Kelto_TestEnvironmentPolygon{{a, b, c, Kelto_Physics_Environment::TRIANGLE_MARKER}, usFlags, uMaterial, ucFeatures};
}

// Indices are not checked, so a test can store one that is out of range; passing the triangle
// marker as d gives a triangle.
inline Kelto_TestEnvironmentPolygon Kelto_TestQuad(u32 a, u32 b, u32 c, u32 d, u16 usFlags = 0, u32 uMaterial = 0,
                                                   u8 ucFeatures = 0)
{
    return Kelto_TestEnvironmentPolygon{{a, b, c, d}, usFlags, uMaterial, ucFeatures};
}

#endif
