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

#include <xmmintrin.h>
#include <emmintrin.h>

#include <cstdint>
#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"

class Kelto_Physics_RigidBodyInstance;

class Kelto_Physics_BodyTree
{
public:
    static constexpr float s_fMargin = 0.1f;
    static constexpr s32 s_iNoLeaf = -1;

    Kelto_Physics_BodyTree();
    Kelto_Physics_BodyTree(const Kelto_Physics_BodyTree&) = delete;
    Kelto_Physics_BodyTree& operator=(const Kelto_Physics_BodyTree&) = delete;

    // Every leaf goes; leaf numbers handed out before mean nothing afterwards.
    void Clear();
    // The new leaf's number.
    s32 Insert(Kelto_Physics_RigidBodyInstance* pxBody, const Kelto_Bounding_Box& xBounds);
    void Remove(s32 iLeaf);
    // True when the bounds left the leaf's box and the body was placed anew (its leaf number stays).
    bool Move(s32 iLeaf, const Kelto_Bounding_Box& xBounds);
    // Placing leaves one by one builds a worse tree than splitting them all at once: after as many
    // leaves came, went or were placed anew as a quarter of those held, the inner nodes are built
    // again by splitting the leaves at the middle of their widest spread. Leaf numbers stay.
    void RebuildWhenWorn();
    void Rebuild();
    // Whether the number names a leaf of this body now; a number kept across a Clear names none.
    bool HoldsLeaf(s32 iLeaf, const Kelto_Physics_RigidBodyInstance* pxBody) const;

    u32 GetNumLeaves() const { return m_uNumLeaves; }
    const Kelto_Bounding_Box& GetLeafBox(s32 iLeaf) const { return m_axNodes[static_cast<u32>(iLeaf)].m_xBox; }
    // Levels below the root (a lone leaf: 0; empty: -1).
    s32 GetHeight() const { return m_iRoot == s_iNoLeaf ? -1 : m_axNodes[static_cast<u32>(m_iRoot)].m_iHeight; }
    // Links, heights and unions hold, every leaf is reached once and every other node is free; for tests.
    bool IsSound() const;

    // fnVisit(pxBody) for every leaf whose box meets the box (touching counts), each once, in no given order.
    template <typename Visit>
    void Query(const Kelto_Bounding_Box& xBox, Visit fnVisit) const;

private:
    struct Node
    {
        Kelto_Bounding_Box m_xBox;
        s32 m_iParent; // the next free node while free
        s32 m_iChild1; // s_iNoLeaf for a leaf
        s32 m_iChild2;
        s32 m_iHeight; // 0 for a leaf, -1 while free
        bool IsLeaf() const { return m_iChild1 == s_iNoLeaf; }
    };
    // An inner node's two children as a query reads them, in one cache line: both boxes (min x,
    // max x, min y, max y, min z, max z), and for each its body (a leaf: the pointer with bit 0
    // set; bodies are aligned) or its node number shifted up by one.
    struct alignas(64) Children
    {
        float m_afBoxes[2][6];
        u64 m_auChildren[2];
    };
    static_assert(sizeof(Children) == 64, "one cache line");
    static u64 LeafWord(const Kelto_Physics_RigidBodyInstance* pxBody)
    {
        return static_cast<u64>(reinterpret_cast<uintptr_t>(pxBody)) | 1u;
    }
    static u64 InnerWord(s32 iNode) { return static_cast<u64>(static_cast<u32>(iNode)) << 1; }

    s32 AllocateNode();
    void FreeNode(s32 iNode);
    void InsertLeaf(s32 iLeaf);
    void RemoveLeaf(s32 iLeaf);
    // Heights and unions from the node up to the root, balancing on the way.
    void RefitUpwards(s32 iNode);
    // An inner node's height, union and children record from its two children.
    void SetFromChildren(s32 iNode);
    s32 Balance(s32 iNode);
    s32 CheckSubtree(s32 iNode, s32 iParent, u32& ruLeaves) const;
    s32 BuildRange(s32* piLeaves, u32 uCount, s32 iParent);

    std::vector<Node> m_axNodes;
    std::vector<Children> m_axChildren; // by node number, as the nodes
    std::vector<Kelto_Physics_RigidBodyInstance*> m_apxBodies; // by node number; null for all but leaves
    s32 m_iRoot;
    s32 m_iFree;
    u32 m_uNumLeaves;
    u32 m_uChangesSinceBuild;
};

template <typename Visit>
void Kelto_Physics_BodyTree::Query(const Kelto_Bounding_Box& xBox, Visit fnVisit) const
{
    if (m_iRoot == s_iNoLeaf)
        return;
    // A node's box (min x, max x, min y, max y | min z, max z) with the maxima negated meets the
    // query when every lane is at most the query's (max x, -min x, max y, -min y | max z, -min z):
    // two compares and no branch per node. A bound that is not a number fails its compare.
    const __m128 xFlip = _mm_castsi128_ps(_mm_setr_epi32(0, static_cast<s32>(0x80000000u), 0, static_cast<s32>(0x80000000u)));
    const __m128 xQueryXY = _mm_xor_ps(_mm_setr_ps(xBox.MaxX, xBox.MinX, xBox.MaxY, xBox.MinY), xFlip);
    const __m128 xQueryZ = _mm_xor_ps(_mm_setr_ps(xBox.MaxZ, xBox.MinZ, 0.0f, 0.0f), xFlip);
    const Node* pxNodes = m_axNodes.data();
    const Children* pxChildren = m_axChildren.data();
    auto Meets = [&](const float* pfBox) {
        const __m128 xXY = _mm_xor_ps(_mm_loadu_ps(pfBox), xFlip);
        const __m128 xZ = _mm_xor_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pfBox + 4))), xFlip);
        return _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(xXY, xQueryXY), _mm_cmple_ps(xZ, xQueryZ))) == 0xF;
    };
    const Node& xRoot = pxNodes[m_iRoot];
    if (!Meets(&xRoot.m_xBox.MinX))
        return;
    if (xRoot.IsLeaf())
    {
        fnVisit(m_apxBodies[static_cast<u32>(m_iRoot)]);
        return;
    }
    // Only inner nodes that meet the query are visited, and a node's children are tested from its
    // own record; the walk goes on into the first child that meets it and keeps the second for later.
    // A balanced tree of 2^31 leaves is less than 64 deep; the spill only guards the limit.
    s32 aiStack[64];
    std::vector<s32> aiSpill;
    u32 uDepth = 0;
    s32 iNode = m_iRoot;
    for (;;)
    {
        const Children& xChildren = pxChildren[iNode];
        s32 iNext = s_iNoLeaf;
        for (u32 i = 0; i < 2; ++i)
        {
            if (!Meets(xChildren.m_afBoxes[i]))
                continue;
            const u64 uChild = xChildren.m_auChildren[i];
            if (uChild & 1u)
            {
                fnVisit(reinterpret_cast<Kelto_Physics_RigidBodyInstance*>(static_cast<uintptr_t>(uChild & ~u64(1))));
                continue;
            }
            const s32 iChild = static_cast<s32>(uChild >> 1);
            if (iNext == s_iNoLeaf)
            {
                iNext = iChild;
                continue;
            }
            // Taken later: its record is fetched meanwhile.
            _mm_prefetch(reinterpret_cast<const char*>(&pxChildren[iChild]), _MM_HINT_T0);
            if (uDepth < 64)
                aiStack[uDepth++] = iChild;
            else
                aiSpill.push_back(iChild);
        }
        if (iNext == s_iNoLeaf)
        {
            if (!aiSpill.empty())
            {
                iNext = aiSpill.back();
                aiSpill.pop_back();
            }
            else if (uDepth)
                iNext = aiStack[--uDepth];
            else
                return;
        }
        iNode = iNext;
    }
}

#endif
