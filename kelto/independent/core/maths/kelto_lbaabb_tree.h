#ifndef KELTO_LBAABB_TREE_H
#define KELTO_LBAABB_TREE_H

// Leaf-balanced box tree: a complete binary tree whose shape follows from the
// leaf count alone. Inner node j has children 2j + 1 and 2j + 2; a child
// number c >= count is leaf c - count. Six signed bytes per inner node shrink
// the parent's box into the two child boxes; no links are stored.

#include "kelto/independent/core/maths/kelto_bounding_box.h"

class Kelto_Chunk_Stream;

class Kelto_LBAABB_RunTimeTree
{
public:
    // Larger counts are refused when reading: 16M inner nodes (96 MB of codes)
    // is far beyond any level's tree.
    static const u32 MAX_NODES = 0x01000000u;

    Kelto_LBAABB_RunTimeTree();
    ~Kelto_LBAABB_RunTimeTree();
    Kelto_LBAABB_RunTimeTree(const Kelto_LBAABB_RunTimeTree&) = delete;
    Kelto_LBAABB_RunTimeTree& operator=(const Kelto_LBAABB_RunTimeTree&) = delete;

    // False (and an empty tree) when the count is implausible or the stream
    // ends inside the tree.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    // The root box is written translated by xOffset.
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_Vector_3& xOffset) const;

    u32 GetNumberOfNodes() const { return m_uNumberOfNodes; }
    u32 GetNumberOfDoubleNodes() const { return (m_uNumberOfNodes + 1) / 2; }
    const Kelto_Bounding_Box& GetRootBox() const { return m_xRootBox; }
    // The six codes of inner node j.
    const s8* GetNodeCodes(u32 j) const { return m_pacDoubleNodes + static_cast<u64>(j) * 6; }

    void Clear();

    // Decodes every node's child boxes once and keeps them (64 bytes an inner
    // node), so that queries read boxes instead of decoding them node by node:
    // for trees queried many times a frame. The boxes are the ones a query
    // would decode, and a box query tests both children of a node with the
    // same comparisons at once, so the answers and the leaf order do not
    // change. Trees above MAX_DECODED_NODES, or when memory is short, keep
    // decoding as they go.
    static const u32 MAX_DECODED_NODES = 0x10000u;
    void DecodeAllBoxes();
    bool HasDecodedBoxes() const { return m_pxDecodedNodes != nullptr; }

    // Called with a leaf number; the answer is not used.
    typedef bool (*LeafCallback)(u32 uLeaf);
    static const u32 NUMBER_OF_QUERY_CONTEXTS = 1;
    // Deep enough for MAX_NODES: the walk holds at most one entry per level plus one.
    static const u32 QUERY_STACK_ENTRIES = 32;
    static const u32 QUERY_LEAF_BUFFER_SIZE = 1024;

    // Every leaf whose decoded box meets xBox (touching counts). Leaves are
    // collected and handed to the callback in batches, newest first. The walk
    // keeps its stack and leaf buffer in statics: a query started while one is
    // running (from a callback) is reported and does nothing.
    void QueryBox(const Kelto_Bounding_Box& xBox, LeafCallback pfnCallback, u32 uContext = 0) const;
    // Every leaf whose decoded box the segment from xStart along xDirection over
    // fLength meets. Direction components below 1e-6 count as 0; a direction
    // whose y is exactly 1 is tested as a vertical segment.
    void QueryRay(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, float fLength,
                  LeafCallback pfnCallback, u32 uContext = 0) const;

private:
    friend class Kelto_LBAABB_Tree;

    // xMeets tests a box; xChildren (node number, child boxes set to the
    // parent's, meets) decodes a node's two child boxes from their parent's and
    // says which of them meet the query.
    template <class TMeets, class TChildren>
    void Walk(const TMeets& xMeets, const TChildren& xChildren, LeafCallback pfnCallback, u32 uContext,
              bool bBufferLeaves) const;
    // The walk with both child boxes decoded and tested by xMeets.
    template <class TMeets>
    void WalkTesting(const TMeets& xMeets, LeafCallback pfnCallback, u32 uContext, bool bBufferLeaves) const;
    // QueryBox's walk over the decoded boxes: the same walk as Walk's, with no
    // box carried on the stack since every node's child boxes are at hand.
    void WalkDecodedBox(const Kelto_Bounding_Box& xBox, LeafCallback pfnCallback, u32 uContext) const;

    // Inner node j's two child boxes, minima and maxima as (x, y, z, 0): one
    // cache line a node, laid out for testing both children at once.
    struct alignas(64) DecodedNode
    {
        float m_aafMin[2][4];
        float m_aafMax[2][4];
    };
    static Kelto_Bounding_Box DecodedChildBox(const DecodedNode& xNode, int iChild)
    {
        return Kelto_Bounding_Box(xNode.m_aafMin[iChild][0], xNode.m_aafMax[iChild][0], xNode.m_aafMin[iChild][1],
                                  xNode.m_aafMax[iChild][1], xNode.m_aafMin[iChild][2], xNode.m_aafMax[iChild][2]);
    }

    u32 m_uNumberOfNodes;
    Kelto_Bounding_Box m_xRootBox;
    s8* m_pacDoubleNodes;
    // Inner node j's decoded child boxes at j, or null.
    DecodedNode* m_pxDecodedNodes;
};

// The builder: makes the run-time tree and the leaf table (leaf number to object).
class Kelto_LBAABB_Tree
{
public:
    Kelto_LBAABB_Tree(u32 uNumberOfLeaves, const Kelto_Bounding_Box* pxBoxes, const Kelto_Vector_3* pxCentres);
    ~Kelto_LBAABB_Tree();
    Kelto_LBAABB_Tree(const Kelto_LBAABB_Tree&) = delete;
    Kelto_LBAABB_Tree& operator=(const Kelto_LBAABB_Tree&) = delete;

    // Both boxes enter as copies of the parent box. Bytes 0-2 shrink the left
    // box on x, y, z and bytes 3-5 the right: a code c >= 0 raises the min by
    // c steps, c < 0 lowers the max by |c| steps, a step being 1/127 of the
    // parent's extent.
    static void DecodeChildBoxes(const s8* pacCodes, Kelto_Bounding_Box& xLeft, Kelto_Bounding_Box& xRight)
    {
        DecodeAxis(pacCodes[0], pacCodes[3], xLeft.MinX, xLeft.MaxX, xRight.MinX, xRight.MaxX);
        DecodeAxis(pacCodes[1], pacCodes[4], xLeft.MinY, xLeft.MaxY, xRight.MinY, xRight.MaxY);
        DecodeAxis(pacCodes[2], pacCodes[5], xLeft.MinZ, xLeft.MaxZ, xRight.MinZ, xRight.MaxZ);
    }

    Kelto_LBAABB_RunTimeTree* GetRunTimeTree() const { return m_pxRunTimeTree; }
    // Frees the run-time tree (the builder no longer owns one afterwards).
    void DeleteRunTimeTree();
    const u32* GetLeafTable() const { return m_puLeafTable; }
    u32 GetNumberOfLeaves() const { return m_uNumberOfLeaves; }

private:
    struct BuildNode
    {
        u32 m_uLeft;
        u32 m_uRight;
        u32 m_uNumberOfLeavesToLeft;
        u32 m_uNumberOfLeavesToRight;
        bool m_bLeftIsLeaf;
        bool m_bRightIsLeaf;
    };

    static void DecodeAxis(s8 cLeft, s8 cRight, float& fLMin, float& fLMax, float& fRMin, float& fRMax)
    {
        // Both children start from the same parent extent.
        const float fStep = (fLMax - fLMin) / 127.0f;
        if (cLeft >= 0)
            fLMin += static_cast<float>(cLeft) * fStep;
        else
            fLMax += static_cast<float>(cLeft) * fStep;
        if (cRight >= 0)
            fRMin += static_cast<float>(cRight) * fStep;
        else
            fRMax += static_cast<float>(cRight) * fStep;
    }

    void BuildNodeRange(u32 uNode, u32 uStartLeaf, u32 uEndLeaf, const Kelto_Bounding_Box& xParentBox);

    BuildNode* m_pxBuildNodes;
    u32 m_uNumberOfNodes;
    Kelto_Bounding_Box m_xRootBox;
    Kelto_LBAABB_RunTimeTree* m_pxRunTimeTree;
    u32* m_puLeafTable;
    u32 m_uNumberOfLeaves;
};

#endif
