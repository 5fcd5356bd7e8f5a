#ifndef KELTO_PHYSICS_BODYTREE_H
#define KELTO_PHYSICS_BODYTREE_H

// A bounding-volume tree over bodies, for the box queries asked between physics steps.
// Each leaf holds a body and a box grown by a margin round the bounds it was placed
// with, so a body that moves a little keeps its leaf and one that leaves the box is
// taken out and placed anew. An inner node holds the union of its two children; the
// tree is kept balanced by rotations, so its depth stays near log2 of the leaf count
// whatever order bodies come and go in. A leaf's box only ever encloses the bounds it
// was given: a query visits every body whose bounds may meet the box, and the caller
// tests the bounds themselves. Main thread only.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"

class Kelto_Physics_RigidBodyInstance;

class Kelto_Physics_BodyTree
{
public:
    static constexpr float s_fMargin = 0.25f;
    static constexpr s32 s_iNoLeaf = -1;

    Kelto_Physics_BodyTree();
    Kelto_Physics_BodyTree(const Kelto_Physics_BodyTree&) = delete;
    Kelto_Physics_BodyTree& operator=(const Kelto_Physics_BodyTree&) = delete;

    // Every leaf goes; leaf numbers handed out before mean nothing afterwards.
    void Clear();
    // The new leaf's number. The key goes to the queries with the body.
    s32 Insert(Kelto_Physics_RigidBodyInstance* pxBody, const Kelto_Bounding_Box& xBounds, u64 uKey);
    void Remove(s32 iLeaf);
    // True when the bounds left the leaf's box and the body was placed anew (its leaf number stays).
    bool Move(s32 iLeaf, const Kelto_Bounding_Box& xBounds);
    // Whether the number names a leaf of this body now; a number kept across a Clear names none.
    bool HoldsLeaf(s32 iLeaf, const Kelto_Physics_RigidBodyInstance* pxBody) const;

    u32 GetNumLeaves() const { return m_uNumLeaves; }
    const Kelto_Bounding_Box& GetLeafBox(s32 iLeaf) const { return m_axNodes[static_cast<u32>(iLeaf)].m_xBox; }
    // Levels below the root (a lone leaf: 0; empty: -1).
    s32 GetHeight() const { return m_iRoot == s_iNoLeaf ? -1 : m_axNodes[static_cast<u32>(m_iRoot)].m_iHeight; }
    // Links, heights and unions hold, every leaf is reached once and every other node is free; for tests.
    bool IsSound() const;

    // fnVisit(pxBody, uKey) for every leaf whose box meets the box (touching counts), each once, in no given order.
    template <typename Visit>
    void Query(const Kelto_Bounding_Box& xBox, Visit fnVisit) const;

private:
    struct Node
    {
        Kelto_Bounding_Box m_xBox;
        Kelto_Physics_RigidBodyInstance* m_pxBody; // leaves only
        u64 m_uKey;                               // leaves only
        s32 m_iParent;                            // the next free node while free
        s32 m_iChild1;                            // s_iNoLeaf for a leaf
        s32 m_iChild2;
        s32 m_iHeight; // 0 for a leaf, -1 while free
        bool IsLeaf() const { return m_iChild1 == s_iNoLeaf; }
    };

    s32 AllocateNode();
    void FreeNode(s32 iNode);
    void InsertLeaf(s32 iLeaf);
    void RemoveLeaf(s32 iLeaf);
    // Heights and unions from the node up to the root, balancing on the way.
    void RefitUpwards(s32 iNode);
    s32 Balance(s32 iNode);
    s32 CheckSubtree(s32 iNode, s32 iParent, u32& ruLeaves) const;

    std::vector<Node> m_axNodes;
    s32 m_iRoot;
    s32 m_iFree;
    u32 m_uNumLeaves;
};

template <typename Visit>
void Kelto_Physics_BodyTree::Query(const Kelto_Bounding_Box& xBox, Visit fnVisit) const
{
    if (m_iRoot == s_iNoLeaf)
        return;
    // A balanced tree of 2^31 leaves is less than 64 deep; the spill only guards the limit.
    s32 aiStack[64];
    std::vector<s32> aiSpill;
    u32 uDepth = 0;
    aiStack[uDepth++] = m_iRoot;
    const Node* pxNodes = m_axNodes.data();
    while (uDepth || !aiSpill.empty())
    {
        s32 iNode;
        if (!aiSpill.empty())
        {
            iNode = aiSpill.back();
            aiSpill.pop_back();
        }
        else
            iNode = aiStack[--uDepth];
        const Node& xNode = pxNodes[iNode];
        if (!xNode.m_xBox.Intersects(xBox))
            continue;
        if (xNode.IsLeaf())
        {
            fnVisit(xNode.m_pxBody, xNode.m_uKey);
            continue;
        }
        for (s32 iChild : {xNode.m_iChild1, xNode.m_iChild2})
        {
            if (uDepth < 64)
                aiStack[uDepth++] = iChild;
            else
                aiSpill.push_back(iChild);
        }
    }
}

#endif
