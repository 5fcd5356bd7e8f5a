/*
 * Builds, stores and queries a box tree in which an inner node is six signed bytes that cut its
 * parent's box down to two child boxes. The builder sorts leaf objects into a shape fixed by their
 * count, and fills the run-time tree's codes and the table from leaf numbers to objects. The
 * run-time tree can then be streamed, optionally decoded in full, and walked from the root by box
 * or ray. Build checks and queries share DecodeChildBoxes, so a containment proved while building
 * also holds while querying. Builds and queries both work in file statics, so neither may be
 * nested.
 */
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"

#include <xmmintrin.h>

#include <cstdlib>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"

namespace
{
// Six floats MinX, MaxX, MinY, MaxY, MinZ, MaxZ: the chunk stream's box form.
void ReadBoxFloats(Kelto_Chunk_Stream& xStream, Kelto_Bounding_Box& xBox)
{
    xStream >> xBox.MinX >> xBox.MaxX >> xBox.MinY >> xBox.MaxY >> xBox.MinZ >> xBox.MaxZ;
}

// Must keep the field order of ReadBoxFloats, or a written tree reads back with its faces swapped.
void WriteBoxFloats(Kelto_Chunk_Stream& xStream, const Kelto_Bounding_Box& xBox)
{
    xStream << xBox.MinX << xBox.MaxX << xBox.MinY << xBox.MaxY << xBox.MinZ << xBox.MaxZ;
}
} // namespace

// ---------------------------------------------------------------------------
// Run-time tree

Kelto_LBAABB_RunTimeTree::Kelto_LBAABB_RunTimeTree()
    : m_uNumberOfNodes(0), m_xRootBox(), m_pacDoubleNodes(nullptr), m_pxDecodedNodes(nullptr)
{
}

Kelto_LBAABB_RunTimeTree::~Kelto_LBAABB_RunTimeTree()
{
    Clear();
}

// Leaves count, codes and decoded boxes agreeing with each other, and the null pointers make a
// second call or the destructor harmless. The root box is not touched.
void Kelto_LBAABB_RunTimeTree::Clear()
{
    delete[] m_pacDoubleNodes;
    m_pacDoubleNodes = nullptr;
    KELTO_MEM_DEALLOCATE(m_pxDecodedNodes);
    m_pxDecodedNodes = nullptr;
    m_uNumberOfNodes = 0;
}

void Kelto_LBAABB_RunTimeTree::DecodeAllBoxes()
{
    // Old boxes go first, so every early return below leaves null and queries fall back to
    // decoding the codes.
    KELTO_MEM_DEALLOCATE(m_pxDecodedNodes);
    m_pxDecodedNodes = nullptr;
    if (m_uNumberOfNodes == 0 || m_uNumberOfNodes > MAX_DECODED_NODES || !m_pacDoubleNodes)
        return;
    // At most 65536 nodes of 64 bytes, which is 4 MB. The alignment is required by the aligned SSE
    // loads in WalkDecodedBox.
    DecodedNode* pxNodes = static_cast<DecodedNode*>(
        KELTO_MEM_ALLOCATE(sizeof(DecodedNode) * static_cast<size_t>(m_uNumberOfNodes), alignof(DecodedNode)));
    if (!pxNodes)
        return;
    // A parent comes before its children: node j > 0 is child (j - 1) % 2 of
    // node (j - 1) / 2.
    for (u32 j = 0; j < m_uNumberOfNodes; ++j)
    {
        // Node 5, for example, is child 0 of node 2, and node 6 is child 1 of node 2. Ascending
        // order guarantees that the parent's entry is already filled.
        const Kelto_Bounding_Box xParent = j == 0 ? m_xRootBox : DecodedChildBox(pxNodes[(j - 1) / 2], (j - 1) % 2);
        // DecodeChildBoxes shrinks in place, so both children have to start as the parent's box.
        Kelto_Bounding_Box axChild[2] = {xParent, xParent};
        Kelto_LBAABB_Tree::DecodeChildBoxes(GetNodeCodes(j), axChild[0], axChild[1]);
        DecodedNode& xNode = pxNodes[j];
        for (int k = 0; k < 2; ++k)
        {
            const Kelto_Bounding_Box& b = axChild[k];
            const float afMin[4] = {b.MinX, b.MinY, b.MinZ, 0.0f};
            const float afMax[4] = {b.MaxX, b.MaxY, b.MaxZ, 0.0f};
            std::memcpy(xNode.m_aafMin[k], afMin, sizeof(afMin));
            std::memcpy(xNode.m_aafMax[k], afMax, sizeof(afMax));
        }
    }
    // Set only once all nodes are filled, because a non-null pointer is what switches queries to
    // the decoded boxes.
    m_pxDecodedNodes = pxNodes;
}

bool Kelto_LBAABB_RunTimeTree::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Clear();
    u32 uCount = 0;
    const u32 uStart = xStream.GetPosition();
    xStream >> uCount;
    ReadBoxFloats(xStream, m_xRootBox);
    // Four bytes of count and six floats make 28. A smaller advance means that the stream ran out,
    // so neither value can be used.
    if (xStream.GetPosition() - uStart != 28)
    {
        KELTO_ASSERT(false, "Damaged LBAABB tree: the chunk ends inside the tree");
        return false;
    }
    if (uCount > MAX_NODES)
    {
        KELTO_ASSERTF(false, "Damaged LBAABB tree: %u nodes", uCount);
        return false;
    }
    // No inner nodes is a valid tree: it has a single leaf, whose box is the root box.
    if (uCount == 0)
        return true;
    // Codes are stored in pairs of nodes, so an odd count is rounded up: 5 nodes take 3 pairs, or
    // 36 bytes, of which 30 carry codes. The MAX_NODES check above keeps the + 1 from wrapping.
    const u64 uBytes = static_cast<u64>((uCount + 1) / 2) * 12;
    // A damaged count must not size the node array beyond what the chunk holds.
    if (uBytes > xStream.GetBytesLeft())
    {
        KELTO_ASSERT(false, "Damaged LBAABB tree: the chunk ends inside the tree");
        return false;
    }
    m_pacDoubleNodes = KELTO_NEW s8[uBytes];
    if (xStream.Read(static_cast<u32>(uBytes), m_pacDoubleNodes) != uBytes)
    {
        KELTO_ASSERT(false, "Damaged LBAABB tree: the chunk ends inside the tree");
        Clear();
        return false;
    }
    // The count is set last, so a failed read leaves it at 0 and no walk follows codes that never
    // arrived.
    m_uNumberOfNodes = uCount;
    return true;
}

void Kelto_LBAABB_RunTimeTree::WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_Vector_3& xOffset) const
{
    xStream << static_cast<unsigned int>(m_uNumberOfNodes);
    Kelto_Bounding_Box xBox = m_xRootBox;
    // Moving the root box moves the whole tree: the codes are fractions of the parent's extent and
    // hold no positions. The copy keeps this tree where it is.
    xBox += xOffset;
    WriteBoxFloats(xStream, xBox);
    if (m_uNumberOfNodes > 0)
        xStream.Write(static_cast<u32>(static_cast<u64>(GetNumberOfDoubleNodes()) * 12), m_pacDoubleNodes);
}

// ---------------------------------------------------------------------------
// Queries

namespace
{
// An inner node waiting to be walked. Its box has to travel with it, because the codes can only be
// decoded from the box of the node they belong to.
struct QueryEntry
{
    u32 m_uNode;
    Kelto_Bounding_Box m_xBox;
    u32 m_uUnused;
};

struct QueryContext
{
    QueryEntry m_axStack[Kelto_LBAABB_RunTimeTree::QUERY_STACK_ENTRIES];
    // The walk over decoded boxes keeps node numbers only.
    u32 m_auNodeStack[Kelto_LBAABB_RunTimeTree::QUERY_STACK_ENTRIES];
    u32 m_auLeaves[Kelto_LBAABB_RunTimeTree::QUERY_LEAF_BUFFER_SIZE];
    // True while a walk is using the stacks and the leaf buffer. Static storage starts it as
    // false.
    bool m_bBusy;
};

// Shared by all trees, so a callback that queries a different tree on the same context is refused
// too.
QueryContext s_axQueryContexts[Kelto_LBAABB_RunTimeTree::NUMBER_OF_QUERY_CONTEXTS];

// Hands out leaves from the end: recorded 0, 2, 1 arrive as 1, 2, 0. It finishes with the number
// at 0, so the buffer can be filled again. Callbacks run while the context is still busy.
void FlushLeaves(QueryContext& xContext, u32& uNumberOfLeaves, Kelto_LBAABB_RunTimeTree::LeafCallback pfnCallback)
{
    while (uNumberOfLeaves > 0)
        pfnCallback(xContext.m_auLeaves[--uNumberOfLeaves]);
}
} // namespace

template <class TMeets, class TChildren>
void Kelto_LBAABB_RunTimeTree::Walk(const TMeets& xMeets, const TChildren& xChildren, LeafCallback pfnCallback,
                                    u32 uContext, bool bBufferLeaves) const
{
    if (uContext >= NUMBER_OF_QUERY_CONTEXTS)
    {
        KELTO_ASSERTF(false, "LBAABB tree query context %u out of range", uContext);
        return;
    }
    QueryContext& xContext = s_axQueryContexts[uContext];
    if (xContext.m_bBusy)
    {
        KELTO_ASSERT(false, "LBAABB tree query started inside another one; tree queries are not re-entrant");
        return;
    }
    // From here on every way out has to clear the flag, or all later queries on this context are
    // refused.
    xContext.m_bBusy = true;
    const u32 uCount = m_uNumberOfNodes;
    // A single-leaf tree has no codes to decode, so the root box is tested as the box of leaf 0.
    if (uCount == 0)
    {
        if (xMeets(m_xRootBox))
            pfnCallback(0);
        xContext.m_bBusy = false;
        return;
    }
    // Children lie inside their parent: a root that misses has nothing below it that meets.
    if (!xMeets(m_xRootBox))
    {
        xContext.m_bBusy = false;
        return;
    }
    u32 uLeaves = 0;
    u32 uTop = 0;
    auto Record = [&](u32 uLeaf) {
        // Unbuffered leaves reach the callback at once, in walk order and in the middle of the
        // walk.
        if (!bBufferLeaves)
        {
            pfnCallback(uLeaf);
            return;
        }
        // Flushing before the write keeps the index inside the buffer. A result of more than 1024
        // leaves therefore arrives in several batches, each reversed on its own.
        if (uLeaves == QUERY_LEAF_BUFFER_SIZE)
            FlushLeaves(xContext, uLeaves, pfnCallback);
        xContext.m_auLeaves[uLeaves++] = uLeaf;
    };
    // Depth first, the second child handled (pushed or recorded) before the
    // first; the first child is walked next without a trip through the stack.
    u32 uNode = 0;
    Kelto_Bounding_Box xBox = m_xRootBox;
    for (;;)
    {
        Kelto_Bounding_Box axChild[2] = {xBox, xBox};
        bool abMeets[2];
        xChildren(uNode, axChild, abMeets);
        // Widened so that the doubling cannot wrap.
        const u64 uSecond = 2 * static_cast<u64>(uNode) + 2;
        if (abMeets[1])
        {
            // Child numbers from the count upwards are leaves. With 4 inner nodes, node 1 has
            // children 3 and 4: 3 is an inner node and 4 is leaf 0.
            if (uSecond >= uCount)
                Record(static_cast<u32>(uSecond - uCount));
            else if (uTop < QUERY_STACK_ENTRIES)
                xContext.m_axStack[uTop++] = QueryEntry{static_cast<u32>(uSecond), axChild[1], 0};
            else
                KELTO_ASSERT(false, "LBAABB tree query stack overflow");
        }
        const u64 uFirst = uSecond - 1;
        if (abMeets[0])
        {
            if (uFirst < uCount)
            {
                // Going straight on with the first child means that only second children ever use
                // the stack, which bounds it to about one entry per level.
                uNode = static_cast<u32>(uFirst);
                xBox = axChild[0];
                continue;
            }
            Record(static_cast<u32>(uFirst - uCount));
        }
        // Reached when the first child missed or was a leaf. The walk resumes at the latest second
        // child put aside, and an empty stack means the tree is done.
        if (uTop == 0)
            break;
        --uTop;
        uNode = xContext.m_axStack[uTop].m_uNode;
        xBox = xContext.m_axStack[uTop].m_xBox;
    }
    FlushLeaves(xContext, uLeaves, pfnCallback);
    xContext.m_bBusy = false;
}

template <class TMeets>
void Kelto_LBAABB_RunTimeTree::WalkTesting(const TMeets& xMeets, LeafCallback pfnCallback, u32 uContext,
                                           bool bBufferLeaves) const
{
    const DecodedNode* pxDecoded = m_pxDecodedNodes;
    Walk(xMeets,
         [this, &xMeets, pxDecoded](u32 uNode, Kelto_Bounding_Box* axChild, bool* abMeets) {
             // Decoded boxes replace the parent copies in axChild outright. Otherwise those copies
             // are what the codes shrink.
             if (pxDecoded)
             {
                 axChild[0] = DecodedChildBox(pxDecoded[uNode], 0);
                 axChild[1] = DecodedChildBox(pxDecoded[uNode], 1);
             }
             else
                 Kelto_LBAABB_Tree::DecodeChildBoxes(GetNodeCodes(uNode), axChild[0], axChild[1]);
             abMeets[0] = xMeets(axChild[0]);
             abMeets[1] = xMeets(axChild[1]);
         },
         pfnCallback, uContext, bBufferLeaves);
}

// Needs m_pxDecodedNodes to be non-null, which QueryBox checks before calling.
void Kelto_LBAABB_RunTimeTree::WalkDecodedBox(const Kelto_Bounding_Box& xBox, LeafCallback pfnCallback,
                                              u32 uContext) const
{
    if (uContext >= NUMBER_OF_QUERY_CONTEXTS)
    {
        KELTO_ASSERTF(false, "LBAABB tree query context %u out of range", uContext);
        return;
    }
    QueryContext& xContext = s_axQueryContexts[uContext];
    if (xContext.m_bBusy)
    {
        KELTO_ASSERT(false, "LBAABB tree query started inside another one; tree queries are not re-entrant");
        return;
    }
    // Decoded boxes exist only for trees with inner nodes.
    if (!m_xRootBox.Intersects(xBox))
        return;
    xContext.m_bBusy = true;
    const u32 uCount = m_uNumberOfNodes;
    // A child box meets the query when query min <= child max and child min <=
    // query max on x, y and z: Intersects' comparisons, ordered as it orders
    // them (a NaN meets nothing), lane by lane.
    const __m128 xQueryMin = _mm_setr_ps(xBox.MinX, xBox.MinY, xBox.MinZ, 0.0f);
    // The fourth lane is only padding, and the masks below drop its result.
    const __m128 xQueryMax = _mm_setr_ps(xBox.MaxX, xBox.MaxY, xBox.MaxZ, 0.0f);
    u32 uLeaves = 0;
    u32 uTop = 0;
    auto Record = [&](u32 uLeaf) {
        if (uLeaves == QUERY_LEAF_BUFFER_SIZE)
            FlushLeaves(xContext, uLeaves, pfnCallback);
        xContext.m_auLeaves[uLeaves++] = uLeaf;
    };
    u32 uNode = 0;
    for (;;)
    {
        const DecodedNode& xNode = m_pxDecodedNodes[uNode];
        const __m128 xMeets0 = _mm_and_ps(_mm_cmple_ps(xQueryMin, _mm_load_ps(xNode.m_aafMax[0])),
                                          _mm_cmple_ps(_mm_load_ps(xNode.m_aafMin[0]), xQueryMax));
        const __m128 xMeets1 = _mm_and_ps(_mm_cmple_ps(xQueryMin, _mm_load_ps(xNode.m_aafMax[1])),
                                          _mm_cmple_ps(_mm_load_ps(xNode.m_aafMin[1]), xQueryMax));
        // 32 bits are enough here: decoded trees have at most 65536 nodes, so the largest child
        // number is 131072.
        const u32 uSecond = 2 * uNode + 2;
        // Bits 0 to 2 are x, y and z, and all three must overlap. A mask of 1011 gives 3 after the
        // & 7: the boxes are apart on z, so the child is skipped.
        if ((_mm_movemask_ps(xMeets1) & 7) == 7)
        {
            if (uSecond >= uCount)
                Record(uSecond - uCount);
            else if (uTop < QUERY_STACK_ENTRIES)
                xContext.m_auNodeStack[uTop++] = uSecond;
            else
                KELTO_ASSERT(false, "LBAABB tree query stack overflow");
        }
        const u32 uFirst = uSecond - 1;
        if ((_mm_movemask_ps(xMeets0) & 7) == 7)
        {
            if (uFirst < uCount)
            {
                uNode = uFirst;
                continue;
            }
            Record(uFirst - uCount);
        }
        if (uTop == 0)
            break;
        // A node number is enough to resume, since its child boxes are read from the decoded
        // array.
        uNode = xContext.m_auNodeStack[--uTop];
    }
    FlushLeaves(xContext, uLeaves, pfnCallback);
    xContext.m_bBusy = false;
}

void Kelto_LBAABB_RunTimeTree::QueryBox(const Kelto_Bounding_Box& xBox, LeafCallback pfnCallback, u32 uContext) const
{
    if (m_pxDecodedNodes)
    {
        WalkDecodedBox(xBox, pfnCallback, uContext);
        return;
    }
    // Buffered like the decoded walk, so the callback sees the same order whichever path is taken.
    WalkTesting([&xBox](const Kelto_Bounding_Box& b) { return b.Intersects(xBox); }, pfnCallback, uContext, true);
}

void Kelto_LBAABB_RunTimeTree::QueryRay(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, float fLength,
                                        LeafCallback pfnCallback, u32 uContext) const
{
    // The x and z components are not read on this path. The test becomes a point in a rectangle on
    // x and z, and an interval overlap on y. From y = 2 over length 10, a box spanning 5 to 6 is
    // met and one spanning 13 to 14 is not.
    if (xDirection.y == 1.0f)
    {
        const float fTop = xStart.y + fLength;
        WalkTesting(
            [&](const Kelto_Bounding_Box& b) {
                return b.MinX <= xStart.x && xStart.x <= b.MaxX && b.MinZ <= xStart.z && xStart.z <= b.MaxZ &&
                       b.MaxY >= xStart.y && b.MinY <= fTop;
            },
            pfnCallback, uContext, false);
        return;
    }
    Kelto_Vector_3 xInverse;
    // An inverse of 0 stands for a component too small to divide by, which avoids infinities and
    // huge factors.
    for (int k = 0; k < 3; ++k)
        xInverse[k] = Kelto_Maths::Abs(xDirection[k]) < 1.0e-6f ? 0.0f : 1.0f / xDirection[k];
    WalkTesting(
        [&](const Kelto_Bounding_Box& b) {
            // A fresh copy for each box, so nothing the test does to it can carry over to the next
            // box.
            float fDistance = fLength;
            return b.IntersectsRay(xStart, xInverse, fDistance);
        },
        pfnCallback, uContext, false);
}

// ---------------------------------------------------------------------------
// Builder

namespace
{
// One build at a time, on the main thread: qsort's comparison reads these.
const Kelto_Vector_3* s_pxCentres = nullptr;
// Borrowed from the constructor's caller and set only for the duration of a build.
const Kelto_Bounding_Box* s_pxBoxes = nullptr;
int s_iSortAxis = 0;
// One scratch ordering per axis, shared by all levels of the recursion.
u32* s_apuSorted[3] = {nullptr, nullptr, nullptr};
// The current order of the objects. Each node owns a contiguous slice of it, and its children
// split that slice.
u32* s_puIndexList = nullptr;

// The sorted elements are object indices, compared by their centres on s_iSortAxis. Equal centres
// compare as 0 and qsort promises no order for them, so the tree may differ between C libraries.
int CompareCentres(const void* pA, const void* pB)
{
    const float fA = s_pxCentres[*static_cast<const u32*>(pA)][s_iSortAxis];
    const float fB = s_pxCentres[*static_cast<const u32*>(pB)][s_iSortAxis];
    if (fA > fB)
        return 1;
    if (fA < fB)
        return -1;
    return 0;
}

float BoxMin(const Kelto_Bounding_Box& b, int k) { return k == 0 ? b.MinX : (k == 1 ? b.MinY : b.MinZ); }
float BoxMax(const Kelto_Bounding_Box& b, int k) { return k == 0 ? b.MaxX : (k == 1 ? b.MaxY : b.MaxZ); }

// Only one face per axis can move, so the one with more to gain is coded. For a parent of 0 to 100
// and a child of 60 to 90, the min could move by 0.6 and the max by 0.1. The code is 0.6 * 127 =
// 76.2, cut to 76, which decodes to a min of about 59.84 and leaves the max at 100. A child of 10
// to 40 gives -76 and a max of about 40.16.
s8 EncodeAxis(const Kelto_Bounding_Box& P, const Kelto_Bounding_Box& C, int k)
{
    float fExtent = BoxMax(P, k) - BoxMin(P, k);
    // On an almost flat axis the huge extent drives the code to 0, so the child keeps the parent's
    // faces and nothing is divided by zero.
    if (fExtent < 0.001f)
        fExtent = 1.0e30f;
    const float fShrinkMax = (BoxMax(P, k) - BoxMax(C, k)) / fExtent;
    const float fShrinkMin = (BoxMin(C, k) - BoxMin(P, k)) / fExtent;
    const float fValue = fShrinkMax > fShrinkMin ? -fShrinkMax : fShrinkMin;
    float fCode = fValue * 127.0f;
    // Written as a negation so that a NaN also lands on -126 and never reaches the integer cast.
    if (!(fCode > -126.0f))
        fCode = -126.0f;
    if (fCode > 126.0f)
        fCode = 126.0f;
    // The cast cuts towards zero, which means less shrinking and so a box that errs on the large
    // side.
    return static_cast<s8>(static_cast<int>(fCode));
}

void Encode(const Kelto_Bounding_Box& P, const Kelto_Bounding_Box& L, const Kelto_Bounding_Box& R, s8* pacCodes)
{
    for (int k = 0; k < 3; ++k)
    {
        pacCodes[k] = EncodeAxis(P, L, k);
        pacCodes[k + 3] = EncodeAxis(P, R, k);
    }
}

// Runs the same arithmetic as a query, rounding included, so the builder checks the very boxes
// that queries will see.
void Decode(const Kelto_Bounding_Box& P, const s8* pacCodes, Kelto_Bounding_Box& xLeft, Kelto_Bounding_Box& xRight)
{
    xLeft = P;
    xRight = P;
    Kelto_LBAABB_Tree::DecodeChildBoxes(pacCodes, xLeft, xRight);
}

// One step back towards containment on each face that misses.
void CorrectCodes(const Kelto_Bounding_Box& xEstimated, const Kelto_Bounding_Box& xExact, s8* pacCodes)
{
    // A min that is too high takes a positive code down, such as 76 to 75. A max that is too low
    // takes a negative one up, such as -76 to -75. One branch per axis is enough because a code
    // moves only one face.
    for (int k = 0; k < 3; ++k)
    {
        if (BoxMin(xEstimated, k) > BoxMin(xExact, k))
            pacCodes[k] = static_cast<s8>(pacCodes[k] - 1);
        else if (BoxMax(xExact, k) > BoxMax(xEstimated, k))
            pacCodes[k] = static_cast<s8>(pacCodes[k] + 1);
    }
}

// Further from zero means a tighter box. At the ends of the s8 range the input comes back
// unchanged, which the caller takes as no step left.
s8 StepAway(s8 c)
{
    int i = c + Kelto_Maths::Sign<int>(c);
    if (i < -128)
        i = -128;
    if (i > 127)
        i = 127;
    return static_cast<s8>(i);
}
} // namespace

Kelto_LBAABB_Tree::Kelto_LBAABB_Tree(u32 uNumberOfLeaves, const Kelto_Bounding_Box* pxBoxes,
                                     const Kelto_Vector_3* pxCentres)
    : m_pxBuildNodes(nullptr), m_uNumberOfNodes(0), m_xRootBox(), m_pxRunTimeTree(nullptr), m_puLeafTable(nullptr),
      m_uNumberOfLeaves(uNumberOfLeaves)
{
    // Both the run-time tree and the leaf table stay null in this case.
    if (uNumberOfLeaves == 0)
    {
        KELTO_ASSERT(false, "Trying to make a tree with zero leaves");
        return;
    }
    m_puLeafTable = KELTO_NEW u32[uNumberOfLeaves];
    if (uNumberOfLeaves == 1)
    {
        m_pxRunTimeTree = KELTO_NEW Kelto_LBAABB_RunTimeTree;
        m_pxRunTimeTree->m_xRootBox = pxBoxes[0];
        m_xRootBox = pxBoxes[0];
        m_puLeafTable[0] = 0;
        return;
    }

    const u32 uCount = uNumberOfLeaves - 1;
    m_uNumberOfNodes = uCount;
    m_pxBuildNodes = KELTO_NEW BuildNode[uCount];
    // The shape depends on the count alone. With 5 leaves there are 4 inner nodes, and node 1 has
    // inner node 3 on its left and a leaf on its right.
    for (u32 j = 0; j < uCount; ++j)
    {
        m_pxBuildNodes[j].m_bLeftIsLeaf = static_cast<u64>(2) * j + 1 >= uCount;
        m_pxBuildNodes[j].m_bRightIsLeaf = static_cast<u64>(2) * j + 2 >= uCount;
        m_pxBuildNodes[j].m_uLeft = 0;
        m_pxBuildNodes[j].m_uRight = 0;
    }
    // Runs backwards because children have higher numbers than their parent and must be counted
    // first. For 5 leaves, nodes 3 and 2 get 1 and 1, node 1 gets 2 and 1, and the root gets 3 and
    // 2.
    for (u32 j = uCount; j-- > 0;)
    {
        BuildNode& xNode = m_pxBuildNodes[j];
        if (xNode.m_bLeftIsLeaf)
            xNode.m_uNumberOfLeavesToLeft = 1;
        else
        {
            const BuildNode& xChild = m_pxBuildNodes[2 * j + 1];
            xNode.m_uNumberOfLeavesToLeft = xChild.m_uNumberOfLeavesToLeft + xChild.m_uNumberOfLeavesToRight;
        }
        if (xNode.m_bRightIsLeaf)
            xNode.m_uNumberOfLeavesToRight = 1;
        else
        {
            const BuildNode& xChild = m_pxBuildNodes[2 * j + 2];
            xNode.m_uNumberOfLeavesToRight = xChild.m_uNumberOfLeavesToLeft + xChild.m_uNumberOfLeavesToRight;
        }
    }

    for (u32 u = 0; u < uNumberOfLeaves; ++u)
        m_xRootBox.Enclose(pxBoxes[u]);
    m_pxRunTimeTree = KELTO_NEW Kelto_LBAABB_RunTimeTree;
    // The count and the code array must be in place before BuildNodeRange, which writes each
    // node's codes straight into them.
    m_pxRunTimeTree->m_uNumberOfNodes = uCount;
    m_pxRunTimeTree->m_xRootBox = m_xRootBox;
    KELTO_ASSERT(m_pxRunTimeTree->GetNumberOfDoubleNodes() != 0, "Should have already exitted this function");
    const u64 uCodeBytes = static_cast<u64>(m_pxRunTimeTree->GetNumberOfDoubleNodes()) * 12;
    m_pxRunTimeTree->m_pacDoubleNodes = KELTO_NEW s8[uCodeBytes];
    // With an odd node count the last six bytes belong to no node. Zeroing them keeps the written
    // stream repeatable.
    std::memset(m_pxRunTimeTree->m_pacDoubleNodes, 0, uCodeBytes);

    s_pxCentres = pxCentres;
    s_pxBoxes = pxBoxes;
    s_puIndexList = KELTO_NEW u32[uNumberOfLeaves];
    for (int k = 0; k < 3; ++k)
        s_apuSorted[k] = KELTO_NEW u32[uNumberOfLeaves];
    for (u32 u = 0; u < uNumberOfLeaves; ++u)
        s_puIndexList[u] = u;

    // The range is inclusive at both ends. The root box is exact, while all boxes below it are
    // decoded ones.
    BuildNodeRange(0, 0, uNumberOfLeaves - 1, m_xRootBox);

    for (int k = 0; k < 3; ++k)
    {
        delete[] s_apuSorted[k];
        s_apuSorted[k] = nullptr;
    }
    delete[] s_puIndexList;
    s_puIndexList = nullptr;
    s_pxCentres = nullptr;
    s_pxBoxes = nullptr;

    // Turns child numbers into leaf numbers, as a walk does: with 4 inner nodes, the right child
    // of node 1 is number 4 and fills slot 0. A query's callback gets that slot number, and the
    // table gives the object.
    for (u32 j = 0; j < uCount; ++j)
    {
        const BuildNode& xNode = m_pxBuildNodes[j];
        if (xNode.m_bLeftIsLeaf)
            m_puLeafTable[2 * static_cast<u64>(j) + 1 - uCount] = xNode.m_uLeft;
        if (xNode.m_bRightIsLeaf)
            m_puLeafTable[2 * static_cast<u64>(j) + 2 - uCount] = xNode.m_uRight;
    }
    delete[] m_pxBuildNodes;
    m_pxBuildNodes = nullptr;
}

// The builder still owns the run-time tree here unless DeleteRunTimeTree was called, so a pointer
// from GetRunTimeTree does not outlive it.
Kelto_LBAABB_Tree::~Kelto_LBAABB_Tree()
{
    delete[] m_pxBuildNodes;
    delete[] m_puLeafTable;
    DeleteRunTimeTree();
}

void Kelto_LBAABB_Tree::DeleteRunTimeTree()
{
    delete m_pxRunTimeTree;
    m_pxRunTimeTree = nullptr;
}

// Splits the slice uStartLeaf to uEndLeaf between the node's two children, writes the node's codes
// and recurses. xParentBox has to be the box a query would decode for this node, not the exact
// one, since the codes are relative to it.
void Kelto_LBAABB_Tree::BuildNodeRange(u32 uNode, u32 uStartLeaf, u32 uEndLeaf, const Kelto_Bounding_Box& xParentBox)
{
    BuildNode& xNode = m_pxBuildNodes[uNode];
    const u32 uNumberOfLeaves = uEndLeaf - uStartLeaf + 1;
    const u32 uRequiredLeavesToLeft = xNode.m_uNumberOfLeavesToLeft;
    KELTO_ASSERT(uRequiredLeavesToLeft + xNode.m_uNumberOfLeavesToRight == uNumberOfLeaves, "Leaves mismatch");

    Kelto_Bounding_Box xLeftBB[3];
    Kelto_Bounding_Box xRightBB[3];
    float afCost[3];
    s8 acCodes[6];
    Kelto_Bounding_Box xRTEstimatedLeftBB, xRTEstimatedRightBB;
    for (int k = 0; k < 3; ++k)
    {
        u32* puSorted = s_apuSorted[k];
        std::memcpy(puSorted + uStartLeaf, s_puIndexList + uStartLeaf, sizeof(u32) * uNumberOfLeaves);
        s_iSortAxis = k;
        std::qsort(puSorted + uStartLeaf, uNumberOfLeaves, sizeof(u32), CompareCentres);
        // The shape fixes how many leaves go left, so the axis is the only thing to choose.
        for (u32 u = 0; u < uNumberOfLeaves; ++u)
        {
            if (u < uRequiredLeavesToLeft)
                xLeftBB[k].Enclose(s_pxBoxes[puSorted[uStartLeaf + u]]);
            else
                xRightBB[k].Enclose(s_pxBoxes[puSorted[uStartLeaf + u]]);
        }
        Encode(xParentBox, xLeftBB[k], xRightBB[k], acCodes);
        Decode(xParentBox, acCodes, xRTEstimatedLeftBB, xRTEstimatedRightBB);
        const float fL = xRTEstimatedLeftBB.GetSurfaceArea();
        const float fR = xRTEstimatedRightBB.GetSurfaceArea();
        // Squaring favours even splits: areas 6 and 6 cost 72, while 2 and 10 cost 104 for the
        // same sum. Decoded boxes are measured because those are what queries test.
        afCost[k] = fL * fL + fR * fR;
    }
    // Ties go to the later axis, so three equal costs select z.
    const int iCandidate = afCost[1] <= afCost[0] ? 1 : 0;
    const int uBestAxis = afCost[2] <= afCost[iCandidate] ? 2 : iCandidate;
    // Has to happen before the recursion, which overwrites the scratch orderings of this slice.
    std::memcpy(s_puIndexList + uStartLeaf, s_apuSorted[uBestAxis] + uStartLeaf, sizeof(u32) * uNumberOfLeaves);

    // The loop left the codes of the last axis in acCodes, so the chosen axis is encoded again.
    Encode(xParentBox, xLeftBB[uBestAxis], xRightBB[uBestAxis], acCodes);
    Decode(xParentBox, acCodes, xRTEstimatedLeftBB, xRTEstimatedRightBB);
    // Rounding can leave a decoded face just inside the exact box, and queries would then miss
    // leaves near that face.
    if (!xRTEstimatedLeftBB.Contains(xLeftBB[uBestAxis]) ||
        !xRTEstimatedRightBB.Contains(xRightBB[uBestAxis]))
    {
        CorrectCodes(xRTEstimatedLeftBB, xLeftBB[uBestAxis], acCodes);
        CorrectCodes(xRTEstimatedRightBB, xRightBB[uBestAxis], acCodes + 3);
        Decode(xParentBox, acCodes, xRTEstimatedLeftBB, xRTEstimatedRightBB);
    }

    const int iMaxIterations = 16;
    // Tightens the codes one step at a time for as long as the decoded boxes still contain the
    // exact ones. The two children are accepted separately, because a code affects only its own
    // child's box.
    for (int j = 0; j < iMaxIterations; ++j)
    {
        bool bChanged = false;
        for (int k = 0; k < 3; ++k)
        {
            s8 acTry[6];
            std::memcpy(acTry, acCodes, sizeof acTry);
            acTry[k] = StepAway(acCodes[k]);
            acTry[k + 3] = StepAway(acCodes[k + 3]);
            Kelto_Bounding_Box xTryLeft, xTryRight;
            Decode(xParentBox, acTry, xTryLeft, xTryRight);
            // The inequality matters: a code that can no longer move decodes to the same box,
            // passes Contains and would count as a change in every pass.
            if (acTry[k] != acCodes[k] && xTryLeft.Contains(xLeftBB[uBestAxis]))
            {
                acCodes[k] = acTry[k];
                bChanged = true;
            }
            if (acTry[k + 3] != acCodes[k + 3] && xTryRight.Contains(xRightBB[uBestAxis]))
            {
                acCodes[k + 3] = acTry[k + 3];
                bChanged = true;
            }
        }
        if (!bChanged)
            break;
        KELTO_ASSERT(j < iMaxIterations - 1,
                     "Original estimate far too conservative. May be caused by geometry very far away from the origin.");
    }

    // The last trial may have been rejected, so the boxes are decoded again from the final codes.
    // They become the parent boxes of the recursion.
    Decode(xParentBox, acCodes, xRTEstimatedLeftBB, xRTEstimatedRightBB);
    const Kelto_Bounding_Box* xLeftExact = &xLeftBB[uBestAxis];
    const Kelto_Bounding_Box* xRightExact = &xRightBB[uBestAxis];
    KELTO_ASSERTF(xRTEstimatedLeftBB.Contains(*xLeftExact),
                  "Error calculating LBAABB tree.\n (%f %f) (%f %f) (%f %f)\n (%f %f) (%f %f) (%f %f)",
                  xRTEstimatedLeftBB.MinX, xRTEstimatedLeftBB.MaxX, xRTEstimatedLeftBB.MinY, xRTEstimatedLeftBB.MaxY,
                  xRTEstimatedLeftBB.MinZ, xRTEstimatedLeftBB.MaxZ, xLeftExact->MinX, xLeftExact->MaxX,
                  xLeftExact->MinY, xLeftExact->MaxY, xLeftExact->MinZ, xLeftExact->MaxZ);
    KELTO_ASSERTF(xRTEstimatedRightBB.Contains(*xRightExact),
                  "Error calculating LBAABB tree.\n (%f %f) (%f %f) (%f %f)\n (%f %f) (%f %f) (%f %f)",
                  xRTEstimatedRightBB.MinX, xRTEstimatedRightBB.MaxX, xRTEstimatedRightBB.MinY,
                  xRTEstimatedRightBB.MaxY, xRTEstimatedRightBB.MinZ, xRTEstimatedRightBB.MaxZ, xRightExact->MinX,
                  xRightExact->MaxX, xRightExact->MinY, xRightExact->MaxY, xRightExact->MinZ, xRightExact->MaxZ);
    // Bytes 0 to 2 belong to the left child and 3 to 5 to the right, at the offset GetNodeCodes
    // reads from.
    std::memcpy(m_pxRunTimeTree->m_pacDoubleNodes + static_cast<u64>(uNode) * 6, acCodes, 6);

    if (xNode.m_bLeftIsLeaf)
    {
        KELTO_ASSERT(uRequiredLeavesToLeft == 1, "more than one leaf left");
        // The slice is down to one entry, and its object index is kept for the constructor to copy
        // into the leaf table.
        xNode.m_uLeft = s_puIndexList[uStartLeaf];
    }
    else
    {
        xNode.m_uLeft = 2 * uNode + 1;
        // The left child takes the first part of the slice and the right child the rest. For 5
        // leaves the root hands 0 to 2 to node 1 and 3 to 4 to node 2.
        BuildNodeRange(2 * uNode + 1, uStartLeaf, uStartLeaf + uRequiredLeavesToLeft - 1, xRTEstimatedLeftBB);
    }
    if (xNode.m_bRightIsLeaf)
    {
        KELTO_ASSERT(uStartLeaf + uRequiredLeavesToLeft == uEndLeaf, "more than one leaf left");
        xNode.m_uRight = s_puIndexList[uEndLeaf];
    }
    else
    {
        xNode.m_uRight = 2 * uNode + 2;
        BuildNodeRange(2 * uNode + 2, uStartLeaf + uRequiredLeavesToLeft, uEndLeaf, xRTEstimatedRightBB);
    }
}
