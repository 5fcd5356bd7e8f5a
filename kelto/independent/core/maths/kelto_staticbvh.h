#ifndef KELTO_STATICBVH_H
#define KELTO_STATICBVH_H

// Four-wide bounding-volume hierarchy over a static set of items. Each node
// keeps its four child boxes side by side (structure of arrays) so that one
// 4-lane comparison tests a query against all four children. Owners supply the
// items and walk the nodes with their own explicit stacks:
//
//   push node 0; pop; mask = OverlapChildren(node, splat);
//   for each set bit j: items child -> report GetChildIndex .. + GetChildItemCount - 1,
//                       inner child -> push GetChildIndex.

#include <emmintrin.h>

#include "kelto/independent/core/maths/kelto_bounding_box.h"

class Kelto_Chunk_Stream;

// 128 bytes, the same in memory and in the chunk stream (little-endian).
struct alignas(16) Kelto_StaticBVH_Node
{
    float m_afMinX[4];
    float m_afMinY[4];
    float m_afMinZ[4];
    float m_afMaxX[4];
    float m_afMaxY[4];
    float m_afMaxZ[4];
    // Low 8 bits: items in the child (0 for an inner or empty child). High 24
    // bits: first item, child node index, or 0 for an empty child.
    u32 m_auChildren[4];
    u32 m_auZero[4];

    u32 GetChildItemCount(int j) const { return m_auChildren[j] & 0xFFu; }
    u32 GetChildIndex(int j) const { return m_auChildren[j] >> 8; }
    bool IsChildInner(int j) const { return GetChildItemCount(j) == 0 && GetChildIndex(j) != 0; }

    void SetChild(int j, const Kelto_Bounding_Box& xBox, u32 uWord);
    void SetChildEmpty(int j);
    void GetChildBox(int j, Kelto_Bounding_Box& xOut) const
    {
        xOut = Kelto_Bounding_Box(m_afMinX[j], m_afMaxX[j], m_afMinY[j], m_afMaxY[j], m_afMinZ[j], m_afMaxZ[j]);
    }
};
static_assert(sizeof(Kelto_StaticBVH_Node) == 128, "static BVH node is a 128-byte stored record");

// The query box's MinX, MinY, MinZ, MaxX, MaxY, MaxZ, each in four lanes.
struct alignas(16) Kelto_StaticBVH_SplatBox
{
    float m_afLanes[6][4];
};

// A ray prepared for the 4-lane slab test: origin and inverse direction per
// axis in four lanes (an axis the ray does not move along has inverse 0).
struct alignas(16) Kelto_StaticBVH_SplatRay
{
    float m_afOrigin[3][4];
    float m_afInverse[3][4];
    float m_afParallel[3][4];
};

// What the creator needs of the owner's items.
class Kelto_StaticBVH_ItemSource
{
public:
    virtual ~Kelto_StaticBVH_ItemSource() {}
    virtual u32 GetNumberOfItems() const = 0;
    virtual void GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& xOut) const = 0;
    // Entry k of the new order is the old index of the item that moves to position k.
    virtual void ReorderItems(const u32* /*puNewOrder*/) {}
};

class Kelto_StaticBVH
{
public:
    // Refused when reading: 128 MB of nodes is far beyond any level's tree.
    static const u32 MAX_NODES = 0x00100000u;

    Kelto_StaticBVH();
    ~Kelto_StaticBVH();
    Kelto_StaticBVH(const Kelto_StaticBVH&) = delete;
    Kelto_StaticBVH& operator=(const Kelto_StaticBVH&) = delete;

    void Clear();

    // False on a version above 2, an implausible count, a short stream or a
    // damaged node array (a link that does not point forward inside the array,
    // a node with two parents); the tree is then empty. With an item count,
    // item children naming items at or beyond it are refused too.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uNumberOfItems);

    // Null (after the report) for an index outside the tree.
    const Kelto_StaticBVH_Node* GetNode(u32 uNode) const;
    const Kelto_StaticBVH_Node* GetNodes() const { return m_pxNodes; }
    u32 GetNumberOfNodes() const { return m_uNumberOfNodes; }
    u32 GetFirstItemNode() const { return m_uFirstItemNode; }
    // One past the highest item any item child names (checked at read time).
    u32 GetItemIndexEnd() const { return m_uItemIndexEnd; }

    static void SplatQueryBox(Kelto_StaticBVH_SplatBox& xOut, const Kelto_Bounding_Box& xBox)
    {
        const float af[6] = {xBox.MinX, xBox.MinY, xBox.MinZ, xBox.MaxX, xBox.MaxY, xBox.MaxZ};
        for (int i = 0; i < 6; ++i)
            _mm_store_ps(xOut.m_afLanes[i], _mm_set1_ps(af[i]));
    }

    // Bit j set when child j's box meets the query box on all three axes
    // (touching counts). An empty child never meets anything.
    static u32 OverlapChildren(const Kelto_StaticBVH_Node& xNode, const Kelto_StaticBVH_SplatBox& xBox)
    {
        const __m128 xLoX = _mm_max_ps(_mm_load_ps(xNode.m_afMinX), _mm_load_ps(xBox.m_afLanes[0]));
        const __m128 xLoY = _mm_max_ps(_mm_load_ps(xNode.m_afMinY), _mm_load_ps(xBox.m_afLanes[1]));
        const __m128 xLoZ = _mm_max_ps(_mm_load_ps(xNode.m_afMinZ), _mm_load_ps(xBox.m_afLanes[2]));
        const __m128 xHiX = _mm_min_ps(_mm_load_ps(xNode.m_afMaxX), _mm_load_ps(xBox.m_afLanes[3]));
        const __m128 xHiY = _mm_min_ps(_mm_load_ps(xNode.m_afMaxY), _mm_load_ps(xBox.m_afLanes[4]));
        const __m128 xHiZ = _mm_min_ps(_mm_load_ps(xNode.m_afMaxZ), _mm_load_ps(xBox.m_afLanes[5]));
        const __m128 xIn = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(xLoX, xHiX), _mm_cmple_ps(xLoY, xHiY)),
                                      _mm_cmple_ps(xLoZ, xHiZ));
        return static_cast<u32>(_mm_movemask_ps(xIn));
    }

    static void SplatRay(Kelto_StaticBVH_SplatRay& xOut, const Kelto_Vector_3& xOrigin,
                         const Kelto_Vector_3& xDirection);

    // The ray-versus-four-boxes form of OverlapChildren: bit j set when the
    // ray meets child j's box between 0 and fMaxDistance (touching counts).
    static u32 RayOverlapChildren(const Kelto_StaticBVH_Node& xNode, const Kelto_StaticBVH_SplatRay& xRay,
                                  float fMaxDistance)
    {
        __m128 xNear = _mm_setzero_ps();
        __m128 xFar = _mm_set1_ps(fMaxDistance);
        const __m128 xAll = _mm_castsi128_ps(_mm_set1_epi32(-1));
        __m128 xInside = xAll;
        const float* apfMin[3] = {xNode.m_afMinX, xNode.m_afMinY, xNode.m_afMinZ};
        const float* apfMax[3] = {xNode.m_afMaxX, xNode.m_afMaxY, xNode.m_afMaxZ};
        for (int k = 0; k < 3; ++k)
        {
            const __m128 xMin = _mm_load_ps(apfMin[k]);
            const __m128 xMax = _mm_load_ps(apfMax[k]);
            const __m128 xO = _mm_load_ps(xRay.m_afOrigin[k]);
            const __m128 xInv = _mm_load_ps(xRay.m_afInverse[k]);
            const __m128 xT1 = _mm_mul_ps(_mm_sub_ps(xMin, xO), xInv);
            const __m128 xT2 = _mm_mul_ps(_mm_sub_ps(xMax, xO), xInv);
            const __m128 xParallel = _mm_load_ps(xRay.m_afParallel[k]);
            // A parallel axis contributes no distances; the origin must lie in the slab.
            const __m128 xInSlab = _mm_and_ps(_mm_cmple_ps(xMin, xO), _mm_cmple_ps(xO, xMax));
            // An empty child (min above max) never meets the ray.
            xInside = _mm_and_ps(xInside, _mm_cmple_ps(xMin, xMax));
            xInside = _mm_and_ps(xInside, _mm_or_ps(_mm_andnot_ps(xParallel, xAll), xInSlab));
            const __m128 xLo = _mm_min_ps(xT1, xT2);
            const __m128 xHi = _mm_max_ps(xT1, xT2);
            xNear = _mm_or_ps(_mm_and_ps(xParallel, xNear), _mm_andnot_ps(xParallel, _mm_max_ps(xNear, xLo)));
            xFar = _mm_or_ps(_mm_and_ps(xParallel, xFar), _mm_andnot_ps(xParallel, _mm_min_ps(xFar, xHi)));
        }
        const __m128 xHit = _mm_and_ps(xInside, _mm_cmple_ps(xNear, xFar));
        return static_cast<u32>(_mm_movemask_ps(xHit));
    }

private:
    friend class Kelto_StaticBVH_Creator;

    bool ReadNodes(Kelto_Chunk_Stream& xStream, u32 uNumberOfItems);
    // Links point forward inside the array and no node has two parents.
    bool CheckNodes(u32 uNumberOfItems);
    void ApplyImplicitIndices();

    Kelto_StaticBVH_Node* m_pxNodes;
    u32 m_uNumberOfNodes;
    u32 m_uFirstItemNode;
    u32 m_uItemIndexEnd;
};

class Kelto_StaticBVH_Creator
{
public:
    Kelto_StaticBVH_Creator();
    ~Kelto_StaticBVH_Creator();
    Kelto_StaticBVH_Creator(const Kelto_StaticBVH_Creator&) = delete;
    Kelto_StaticBVH_Creator& operator=(const Kelto_StaticBVH_Creator&) = delete;

    // Without reordering every item child holds one item; with reordering up
    // to three consecutive items, and the source is told the new order.
    void Create(Kelto_StaticBVH& xBVH, Kelto_StaticBVH_ItemSource& xSource, bool bReorderItems);

    struct ConstructionNode
    {
        Kelto_Bounding_Box m_xBox;
        u32 m_uNumberOfLeavesToLeft;
        u32 m_uNumberOfLeavesToRight;
        s32 m_iItem;
        s32 m_uQuadNode;
        bool IsLeaf() const { return m_iItem >= 0; }
        u32 GetNumberOfLeaves() const { return m_uNumberOfLeavesToLeft + m_uNumberOfLeavesToRight; }
    };

    struct Leaf
    {
        Kelto_Bounding_Box m_xBox;
        Kelto_Vector_3 m_xCentre;
        u32 m_uIndex;
    };

private:
    void SplitNode(u32 uNode, u32 uFirstLeaf, u32 uLastLeaf);
    void DirectLayout();
    void GroupedLayout(u32 uConstructionNode, u32 uOutputNode);
    void AppendItems(u32 uConstructionNode);
    u32 LeafWord(const ConstructionNode& xNode) const;

    Leaf* m_pxLeaves;
    u32 m_uNumberOfLeaves;
    ConstructionNode* m_pxConstructionNodes;
    u32 m_uNumberOfConstructionNodes;
    Kelto_StaticBVH_Node* m_pxOutputNodes;
    u32 m_uEstimatedNumberOfNodes;
    u32 m_uUsedNodes;
    u32* m_puNewOrder;
    u32 m_uNewOrderIndex;
};

#endif
