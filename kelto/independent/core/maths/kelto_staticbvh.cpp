#include "kelto/independent/core/maths/kelto_staticbvh.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"

static_assert(offsetof(Kelto_StaticBVH_Node, m_afMinY) == 16 && offsetof(Kelto_StaticBVH_Node, m_afMaxX) == 48 &&
                  offsetof(Kelto_StaticBVH_Node, m_auChildren) == 96 && offsetof(Kelto_StaticBVH_Node, m_auZero) == 112,
              "static BVH node layout is a stored format");

namespace
{
const u32 s_uNodeAlignment = 128;
const u32 s_uMaxItemsPerChild = 3;

Kelto_StaticBVH_Node* AllocateNodes(u32 uCount)
{
    const u64 uBytes = static_cast<u64>(uCount) * sizeof(Kelto_StaticBVH_Node);
    return static_cast<Kelto_StaticBVH_Node*>(KELTO_MEM_ALLOCATE(static_cast<std::size_t>(uBytes), s_uNodeAlignment));
}

void ClearNode(Kelto_StaticBVH_Node& xNode)
{
    for (int j = 0; j < 4; ++j)
        xNode.SetChildEmpty(j);
    for (int j = 0; j < 4; ++j)
        xNode.m_auZero[j] = 0;
}
} // namespace

void Kelto_StaticBVH_Node::SetChild(int j, const Kelto_Bounding_Box& xBox, u32 uWord)
{
    m_afMinX[j] = xBox.MinX;
    m_afMinY[j] = xBox.MinY;
    m_afMinZ[j] = xBox.MinZ;
    m_afMaxX[j] = xBox.MaxX;
    m_afMaxY[j] = xBox.MaxY;
    m_afMaxZ[j] = xBox.MaxZ;
    m_auChildren[j] = uWord;
}

void Kelto_StaticBVH_Node::SetChildEmpty(int j)
{
    SetChild(j, Kelto_Bounding_Box(), 0);
}

// ---------------------------------------------------------------------------
// The tree

Kelto_StaticBVH::Kelto_StaticBVH() : m_pxNodes(nullptr), m_uNumberOfNodes(0), m_uFirstItemNode(0), m_uItemIndexEnd(0) {}

Kelto_StaticBVH::~Kelto_StaticBVH()
{
    Clear();
}

void Kelto_StaticBVH::Clear()
{
    if (m_pxNodes)
        KELTO_MEM_DEALLOCATE(m_pxNodes);
    m_pxNodes = nullptr;
    m_uNumberOfNodes = 0;
    m_uFirstItemNode = 0;
    m_uItemIndexEnd = 0;
}

const Kelto_StaticBVH_Node* Kelto_StaticBVH::GetNode(u32 uNode) const
{
    KELTO_ASSERT(uNode < m_uNumberOfNodes, "Code bug: invalid index");
    if (uNode >= m_uNumberOfNodes)
        return nullptr;
    return &m_pxNodes[uNode];
}

void Kelto_StaticBVH::SplatRay(Kelto_StaticBVH_SplatRay& xOut, const Kelto_Vector_3& xOrigin,
                               const Kelto_Vector_3& xDirection)
{
    for (int k = 0; k < 3; ++k)
    {
        const bool bParallel = Kelto_Maths::Abs(xDirection[k]) < 1.0e-6f;
        const float fInverse = bParallel ? 0.0f : 1.0f / xDirection[k];
        u32 uMask = bParallel ? 0xFFFFFFFFu : 0u;
        float fMask;
        std::memcpy(&fMask, &uMask, sizeof fMask);
        for (int j = 0; j < 4; ++j)
        {
            xOut.m_afOrigin[k][j] = xOrigin[k];
            xOut.m_afInverse[k][j] = fInverse;
            xOut.m_afParallel[k][j] = fMask;
        }
    }
}

void Kelto_StaticBVH::ApplyImplicitIndices()
{
    for (u32 i = 0; i < m_uNumberOfNodes; ++i)
    {
        for (u32 s = 0; s < 4; ++s)
        {
            u32& uWord = m_pxNodes[i].m_auChildren[s];
            if ((uWord & 0xFFu) != 0)
                continue;
            const u64 uChild = static_cast<u64>(i) * 4 + s + 1;
            uWord = uChild < m_uNumberOfNodes ? static_cast<u32>(uChild) << 8 : 0;
        }
    }
}

bool Kelto_StaticBVH::CheckNodes(u32 uNumberOfItems)
{
    m_uItemIndexEnd = 0;
    if (m_uNumberOfNodes == 0)
        return true;
    if (m_uFirstItemNode >= m_uNumberOfNodes)
    {
        KELTO_ASSERTF(false, "Damaged static BVH: first item node %u of %u", m_uFirstItemNode, m_uNumberOfNodes);
        return false;
    }
    // One bit per node: already somebody's child.
    const u32 uWords = (m_uNumberOfNodes + 31) / 32;
    u32* puHasParent = KELTO_NEW u32[uWords];
    std::memset(puHasParent, 0, sizeof(u32) * static_cast<u64>(uWords));
    bool bValid = true;
    for (u32 i = 0; i < m_uNumberOfNodes && bValid; ++i)
    {
        for (int j = 0; j < 4 && bValid; ++j)
        {
            const Kelto_StaticBVH_Node& xNode = m_pxNodes[i];
            const u32 uCount = xNode.GetChildItemCount(j);
            const u32 uIndex = xNode.GetChildIndex(j);
            if (uCount > 0)
            {
                const u64 uEnd = static_cast<u64>(uIndex) + uCount;
                if (uEnd > uNumberOfItems)
                {
                    KELTO_ASSERTF(false, "Damaged static BVH: node %u names items %u to %u of %u", i, uIndex,
                                  static_cast<u32>(uEnd - 1), uNumberOfItems);
                    bValid = false;
                }
                else if (uEnd > m_uItemIndexEnd)
                {
                    m_uItemIndexEnd = static_cast<u32>(uEnd);
                }
            }
            else if (uIndex != 0)
            {
                if (uIndex <= i || uIndex >= m_uNumberOfNodes || ((puHasParent[uIndex / 32] >> (uIndex % 32)) & 1u))
                {
                    KELTO_ASSERTF(false, "Damaged static BVH: node %u links to node %u of %u", i, uIndex,
                                  m_uNumberOfNodes);
                    bValid = false;
                }
                else
                {
                    puHasParent[uIndex / 32] |= 1u << (uIndex % 32);
                }
            }
        }
    }
    delete[] puHasParent;
    return bValid;
}

bool Kelto_StaticBVH::ReadNodes(Kelto_Chunk_Stream& xStream, u32 uNumberOfItems)
{
    Clear();
    Kelto_Chunk_VersionedReader<1> xReader(xStream);
    if (!xReader.ReadVersion(2, 0xFFFFFFFFu))
        return false;
    u32 uNumberOfNodes = 0;
    u32 uFirstItemNode = 0;
    const u32 uStart = xStream.GetPosition();
    xReader.ReadU32IfVersion(1, uNumberOfNodes);
    const bool bHasFirst = xReader.ReadU32IfVersion(2, uFirstItemNode);
    if (xStream.GetPosition() - uStart != (bHasFirst ? 8u : 4u))
    {
        KELTO_ASSERT(false, "Damaged static BVH: the chunk ends inside the tree");
        return false;
    }
    if (uNumberOfNodes == 0)
        return true;
    if (uNumberOfNodes > MAX_NODES)
    {
        KELTO_ASSERTF(false, "Damaged static BVH: %u nodes", uNumberOfNodes);
        return false;
    }
    const u32 uBytes = uNumberOfNodes * static_cast<u32>(sizeof(Kelto_StaticBVH_Node));
    Kelto_StaticBVH_Node* pxNodes = AllocateNodes(uNumberOfNodes);
    if (!pxNodes)
    {
        xStream.Skip(uBytes);
        return false;
    }
    if (xStream.Read(uBytes, pxNodes) != uBytes)
    {
        KELTO_MEM_DEALLOCATE(pxNodes);
        KELTO_ASSERT(false, "Damaged static BVH: the chunk ends inside the tree");
        return false;
    }
    m_pxNodes = pxNodes;
    m_uNumberOfNodes = uNumberOfNodes;
    m_uFirstItemNode = uFirstItemNode;
    if (xReader.GetVersion() < 2)
    {
        ApplyImplicitIndices();
        m_uFirstItemNode = (uNumberOfNodes - 1) / 4;
    }
    if (!CheckNodes(uNumberOfItems))
    {
        Clear();
        return false;
    }
    return true;
}

bool Kelto_StaticBVH::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Item indices are 24-bit; the owner checks GetItemIndexEnd against its own count.
    return ReadNodes(xStream, 0x01000000u + 0xFFu);
}

bool Kelto_StaticBVH::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uNumberOfItems)
{
    return ReadNodes(xStream, uNumberOfItems);
}

// ---------------------------------------------------------------------------
// Construction

namespace
{
template <int k>
int CompareLeafCentres(const void* pA, const void* pB)
{
    const float fA = static_cast<const Kelto_StaticBVH_Creator::Leaf*>(pA)->m_xCentre[k];
    const float fB = static_cast<const Kelto_StaticBVH_Creator::Leaf*>(pB)->m_xCentre[k];
    if (fA > fB)
        return 1;
    if (fA < fB)
        return -1;
    return 0;
}
} // namespace

Kelto_StaticBVH_Creator::Kelto_StaticBVH_Creator()
    : m_pxLeaves(nullptr), m_uNumberOfLeaves(0), m_pxConstructionNodes(nullptr), m_uNumberOfConstructionNodes(0),
      m_pxOutputNodes(nullptr), m_uEstimatedNumberOfNodes(0), m_uUsedNodes(0), m_puNewOrder(nullptr),
      m_uNewOrderIndex(0)
{
}

Kelto_StaticBVH_Creator::~Kelto_StaticBVH_Creator()
{
    delete[] m_pxLeaves;
    delete[] m_pxConstructionNodes;
    if (m_pxOutputNodes)
        KELTO_MEM_DEALLOCATE(m_pxOutputNodes);
    delete[] m_puNewOrder;
}

void Kelto_StaticBVH_Creator::SplitNode(u32 uNode, u32 uFirstLeaf, u32 uLastLeaf)
{
    ConstructionNode& xNode = m_pxConstructionNodes[uNode];
    const u32 uNumberOfLeaves = uLastLeaf - uFirstLeaf + 1;
    const u32 uRequiredLeavesToLeft = xNode.m_uNumberOfLeavesToLeft;
    KELTO_ASSERT(uRequiredLeavesToLeft + xNode.m_uNumberOfLeavesToRight == uNumberOfLeaves,
                 "Code bug: Leaves mismatch");
    if (uNumberOfLeaves == 1)
    {
        xNode.m_iItem = static_cast<s32>(m_pxLeaves[uFirstLeaf].m_uIndex);
        xNode.m_xBox = m_pxLeaves[uFirstLeaf].m_xBox;
        return;
    }
    typedef int (*Compare)(const void*, const void*);
    static const Compare s_apfnCompare[3] = {CompareLeafCentres<0>, CompareLeafCentres<1>, CompareLeafCentres<2>};
    Leaf* pxRange = m_pxLeaves + uFirstLeaf;
    float fBestCost = Kelto_Maths::LargeFloat;
    int iBestAxis = 0;
    for (int k = 0; k < 3; ++k)
    {
        std::qsort(pxRange, uNumberOfLeaves, sizeof(Leaf), s_apfnCompare[k]);
        Kelto_Bounding_Box xLeft, xRight;
        for (u32 u = 0; u < uNumberOfLeaves; ++u)
        {
            if (u < uRequiredLeavesToLeft)
                xLeft.Enclose(pxRange[u].m_xBox);
            else
                xRight.Enclose(pxRange[u].m_xBox);
        }
        const float fL = xLeft.GetSurfaceArea();
        const float fR = xRight.GetSurfaceArea();
        const float fCost = fL * fL + fR * fR;
        if (fCost < fBestCost)
        {
            fBestCost = fCost;
            iBestAxis = k;
        }
    }
    if (iBestAxis != 2)
        std::qsort(pxRange, uNumberOfLeaves, sizeof(Leaf), s_apfnCompare[iBestAxis]);
    const u64 uLeft = static_cast<u64>(uNode) * 2 + 1;
    const u64 uRight = uLeft + 1;
    if (uLeft >= m_uNumberOfConstructionNodes || uRight >= m_uNumberOfConstructionNodes)
    {
        KELTO_ASSERT(false, "Code bug: failed to detect leaf node");
        return;
    }
    SplitNode(static_cast<u32>(uLeft), uFirstLeaf, uFirstLeaf + uRequiredLeavesToLeft - 1);
    SplitNode(static_cast<u32>(uRight), uFirstLeaf + uRequiredLeavesToLeft, uLastLeaf);
}

u32 Kelto_StaticBVH_Creator::LeafWord(const ConstructionNode& xNode) const
{
    const u32 uChild = static_cast<u32>(xNode.m_iItem);
    KELTO_ASSERT(uChild < m_uNumberOfLeaves, "Code bug");
    return (uChild << 8) | 1u;
}

void Kelto_StaticBVH_Creator::DirectLayout()
{
    ConstructionNode* pxNodes = m_pxConstructionNodes;
    const u32 uM = m_uNumberOfConstructionNodes;
    u32 uNumberOfQuadNodes = 0;
    for (u32 a = uM; a-- > 0;)
    {
        ConstructionNode& xNode = pxNodes[a];
        if (xNode.IsLeaf() || xNode.GetNumberOfLeaves() <= 2)
            continue;
        const bool bLeftQuad = pxNodes[2 * a + 1].m_uQuadNode >= 0;
        const bool bRightQuad = pxNodes[2 * a + 2].m_uQuadNode >= 0;
        if (a == 0 || !bLeftQuad || !bRightQuad)
            xNode.m_uQuadNode = static_cast<s32>(uNumberOfQuadNodes++);
    }
    KELTO_ASSERT(m_uEstimatedNumberOfNodes >= uNumberOfQuadNodes, "Code bug");
    for (u32 a = 0; a < uM; ++a)
    {
        if (pxNodes[a].m_uQuadNode >= 0)
            pxNodes[a].m_uQuadNode = static_cast<s32>(uNumberOfQuadNodes) - pxNodes[a].m_uQuadNode - 1;
    }

    u32 uWritten = 0;
    for (u32 a = 0; a < uM; ++a)
    {
        if (pxNodes[a].m_uQuadNode < 0)
            continue;
        if (uWritten >= m_uEstimatedNumberOfNodes)
        {
            ++uWritten;
            continue;
        }
        Kelto_StaticBVH_Node& xOut = m_pxOutputNodes[uWritten++];
        ClearNode(xOut);
        for (int iSide = 0; iSide < 2; ++iSide)
        {
            const int iSlot = iSide * 2;
            const ConstructionNode& xChild = pxNodes[2 * a + 1 + iSide];
            if (xChild.m_uQuadNode >= 0)
            {
                xOut.SetChild(iSlot, xChild.m_xBox, static_cast<u32>(xChild.m_uQuadNode) << 8);
            }
            else if (xChild.IsLeaf())
            {
                xOut.SetChild(iSlot, xChild.m_xBox, LeafWord(xChild));
            }
            else
            {
                const u32 uChildIndex = 2 * a + 1 + iSide;
                const ConstructionNode& xFirst = pxNodes[2 * uChildIndex + 1];
                const ConstructionNode& xSecond = pxNodes[2 * uChildIndex + 2];
                if (xFirst.IsLeaf())
                {
                    if (iSide == 0)
                    {
                        const ConstructionNode& xLeftRightNode = xSecond;
                        KELTO_ASSERT(xLeftRightNode.IsLeaf(), "Code bug: expect this to be a leaf");
                    }
                    else
                    {
                        const ConstructionNode& xRightRightNode = xSecond;
                        KELTO_ASSERT(xRightRightNode.IsLeaf(), "Code bug: expect this to be a leaf");
                    }
                    xOut.SetChild(iSlot, xFirst.m_xBox, LeafWord(xFirst));
                    if (xSecond.IsLeaf())
                        xOut.SetChild(iSlot + 1, xSecond.m_xBox, LeafWord(xSecond));
                }
                else
                {
                    if (iSide == 0)
                    {
                        const ConstructionNode& xLeftLeftNode = xFirst;
                        const ConstructionNode& xLeftRightNode = xSecond;
                        KELTO_ASSERT(xLeftLeftNode.m_uQuadNode, "Code bug: expect quad node");
                        KELTO_ASSERT(xLeftRightNode.m_uQuadNode, "Code bug: expect quad node");
                    }
                    else
                    {
                        const ConstructionNode& xRightLeftNode = xFirst;
                        const ConstructionNode& xRightRightNode = xSecond;
                        KELTO_ASSERT(xRightLeftNode.m_uQuadNode, "Code bug: expect quad node");
                        KELTO_ASSERT(xRightRightNode.m_uQuadNode, "Code bug: expect quad node");
                    }
                    // Only real node numbers (never the root, never "none") become links.
                    if (xFirst.m_uQuadNode > 0)
                        xOut.SetChild(iSlot, xFirst.m_xBox, static_cast<u32>(xFirst.m_uQuadNode) << 8);
                    if (xSecond.m_uQuadNode > 0)
                        xOut.SetChild(iSlot + 1, xSecond.m_xBox, static_cast<u32>(xSecond.m_uQuadNode) << 8);
                }
            }
        }
        for (int j = 0; j < 4; ++j)
        {
            const u32 uChild = xOut.GetChildIndex(j);
            if (xOut.GetChildItemCount(j) == 0)
                KELTO_ASSERT(uChild < uNumberOfQuadNodes, "Code bug");
            else
                KELTO_ASSERT(uChild < m_uNumberOfLeaves, "Code bug");
        }
    }
    const u32 m_uNumberOfNodes = uWritten;
    KELTO_ASSERT(m_uNumberOfNodes == uNumberOfQuadNodes, "Code bug");
    m_uUsedNodes = uWritten < m_uEstimatedNumberOfNodes ? uWritten : m_uEstimatedNumberOfNodes;
}

void Kelto_StaticBVH_Creator::AppendItems(u32 uConstructionNode)
{
    const ConstructionNode& xNode = m_pxConstructionNodes[uConstructionNode];
    if (xNode.IsLeaf())
    {
        KELTO_ASSERT(m_uNewOrderIndex < m_uNumberOfLeaves, "Code bug: leaf reordering error");
        if (m_uNewOrderIndex < m_uNumberOfLeaves)
            m_puNewOrder[m_uNewOrderIndex++] = static_cast<u32>(xNode.m_iItem);
        return;
    }
    AppendItems(2 * uConstructionNode + 1);
    AppendItems(2 * uConstructionNode + 2);
}

void Kelto_StaticBVH_Creator::GroupedLayout(u32 uConstructionNode, u32 uOutputNode)
{
    KELTO_ASSERT(uOutputNode < m_uEstimatedNumberOfNodes, "Code bug: node estimate wrong");
    if (uOutputNode >= m_uEstimatedNumberOfNodes)
        return;
    if (uOutputNode + 1 > m_uUsedNodes)
        m_uUsedNodes = uOutputNode + 1;
    Kelto_StaticBVH_Node& xOut = m_pxOutputNodes[uOutputNode];
    ClearNode(xOut);
    for (u32 s = 0; s < 4; ++s)
    {
        const u32 g = 4 * uConstructionNode + 3 + s;
        if (g >= m_uNumberOfConstructionNodes)
            continue;
        const ConstructionNode& xGrandChild = m_pxConstructionNodes[g];
        if (xGrandChild.GetNumberOfLeaves() > s_uMaxItemsPerChild)
        {
            xOut.SetChild(static_cast<int>(s), xGrandChild.m_xBox, 0);
            GroupedLayout(g, 4 * uOutputNode + s + 1);
        }
        else
        {
            xOut.SetChild(static_cast<int>(s), xGrandChild.m_xBox,
                          (m_uNewOrderIndex << 8) | xGrandChild.GetNumberOfLeaves());
            AppendItems(g);
        }
    }
}

void Kelto_StaticBVH_Creator::Create(Kelto_StaticBVH& xBVH, Kelto_StaticBVH_ItemSource& xSource, bool bReorderItems)
{
    xBVH.Clear();
    const u32 uN = xSource.GetNumberOfItems();
    if (uN == 0)
        return;
    if (uN <= 4)
    {
        xBVH.m_pxNodes = AllocateNodes(1);
        xBVH.m_uNumberOfNodes = 1;
        Kelto_StaticBVH_Node& xNode = xBVH.m_pxNodes[0];
        ClearNode(xNode);
        for (u32 j = 0; j < uN; ++j)
        {
            Kelto_Bounding_Box xBox;
            xSource.GetItemBoundingBox(j, xBox);
            xNode.SetChild(static_cast<int>(j), xBox, (j << 8) | 1u);
        }
        if (bReorderItems)
        {
            const u32 auIdentity[4] = {0, 1, 2, 3};
            xSource.ReorderItems(auIdentity);
        }
        xBVH.m_uItemIndexEnd = uN;
        return;
    }
    // Item indices travel in 24 bits.
    KELTO_ASSERT(uN < 0x01000000u, "Too many items for a static BVH");
    if (uN >= 0x01000000u)
        return;

    m_uNumberOfLeaves = uN;
    m_pxLeaves = KELTO_NEW Leaf[uN];
    for (u32 u = 0; u < uN; ++u)
    {
        xSource.GetItemBoundingBox(u, m_pxLeaves[u].m_xBox);
        m_pxLeaves[u].m_xCentre = m_pxLeaves[u].m_xBox.GetCentre();
        m_pxLeaves[u].m_uIndex = u;
    }
    m_uNumberOfConstructionNodes = 2 * uN - 1;
    m_pxConstructionNodes = KELTO_NEW ConstructionNode[m_uNumberOfConstructionNodes];

    u64 uPower = 4;
    while (uPower < uN)
        uPower *= 4;
    m_uEstimatedNumberOfNodes = static_cast<u32>((uPower - 1) / 3);
    m_pxOutputNodes = AllocateNodes(m_uEstimatedNumberOfNodes);
    for (u32 u = 0; u < m_uEstimatedNumberOfNodes; ++u)
        ClearNode(m_pxOutputNodes[u]);

    for (u32 a = m_uNumberOfConstructionNodes; a-- > 0;)
    {
        ConstructionNode& xNode = m_pxConstructionNodes[a];
        xNode.m_iItem = -1;
        xNode.m_uQuadNode = -1;
        const u64 uLeft = static_cast<u64>(a) * 2 + 1;
        if (uLeft < m_uNumberOfConstructionNodes)
        {
            const u32 uLeftIndex = static_cast<u32>(uLeft);
            KELTO_ASSERT(uLeftIndex + 1 < m_uNumberOfConstructionNodes, "Code bug: balancing error");
            xNode.m_uNumberOfLeavesToLeft = m_pxConstructionNodes[uLeftIndex].GetNumberOfLeaves();
            xNode.m_uNumberOfLeavesToRight = m_pxConstructionNodes[uLeftIndex + 1].GetNumberOfLeaves();
        }
        else
        {
            xNode.m_uNumberOfLeavesToLeft = 1;
            xNode.m_uNumberOfLeavesToRight = 0;
        }
    }
    SplitNode(0, 0, uN - 1);
    for (u32 a = m_uNumberOfConstructionNodes; a-- > 0;)
    {
        ConstructionNode& xNode = m_pxConstructionNodes[a];
        const u64 uLeft = static_cast<u64>(a) * 2 + 1;
        if (uLeft + 1 < m_uNumberOfConstructionNodes)
        {
            xNode.m_xBox = m_pxConstructionNodes[uLeft].m_xBox;
            xNode.m_xBox.Enclose(m_pxConstructionNodes[uLeft + 1].m_xBox);
        }
    }

    m_uUsedNodes = 0;
    if (bReorderItems)
    {
        m_puNewOrder = KELTO_NEW u32[uN];
        m_uNewOrderIndex = 0;
        GroupedLayout(0, 0);
    }
    else
    {
        DirectLayout();
    }

    xBVH.m_pxNodes = AllocateNodes(m_uUsedNodes);
    std::memcpy(static_cast<void*>(xBVH.m_pxNodes), m_pxOutputNodes,
                static_cast<u64>(m_uUsedNodes) * sizeof(Kelto_StaticBVH_Node));
    xBVH.m_uNumberOfNodes = m_uUsedNodes;
    xBVH.m_uFirstItemNode = 0;
    for (u32 i = 0; i < m_uUsedNodes; ++i)
    {
        const Kelto_StaticBVH_Node& xNode = xBVH.m_pxNodes[i];
        if (xNode.GetChildItemCount(0) || xNode.GetChildItemCount(1) || xNode.GetChildItemCount(2) ||
            xNode.GetChildItemCount(3))
        {
            xBVH.m_uFirstItemNode = i;
            break;
        }
    }
    xBVH.m_uItemIndexEnd = uN;
    if (bReorderItems)
    {
        xBVH.ApplyImplicitIndices();
        xSource.ReorderItems(m_puNewOrder);
    }

    delete[] m_pxLeaves;
    m_pxLeaves = nullptr;
    delete[] m_pxConstructionNodes;
    m_pxConstructionNodes = nullptr;
    KELTO_MEM_DEALLOCATE(m_pxOutputNodes);
    m_pxOutputNodes = nullptr;
    delete[] m_puNewOrder;
    m_puNewOrder = nullptr;
}
