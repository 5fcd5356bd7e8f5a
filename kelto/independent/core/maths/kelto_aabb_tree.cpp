/*
 * Builds, loads and queries a binary box tree whose nodes give child boxes as bytes relative to
 * the parent's decoded box, so a box is known only by decoding down from the root. Build and the
 * two readers fill the root box and node array, then hand over to PrepareNodes, which checks the
 * links, sizes the traversal stack and sets the object count last. While that count is zero the
 * tree counts as empty. A single object needs no nodes: the root box is its box. The walks share
 * the one stack owned by the tree, so a callback must not start another walk on the same tree.
 */
#include "kelto/independent/core/maths/kelto_aabb_tree.h"

#include <cstddef>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

// Load reads the node array from the file as raw bytes, so these offsets have to match the stored
// record exactly.
static_assert(offsetof(Kelto_AABB_Tree_Node, m_uChildA) == 6 && offsetof(Kelto_AABB_Tree_Node, m_uChildB) == 8 &&
                  offsetof(Kelto_AABB_Tree_Node, m_ucFlags) == 10,
              "AABB tree node layout is a stored format");

namespace
{
// Six floats MinX, MaxX, MinY, MaxY, MinZ, MaxZ: the chunk stream's box form.
void ReadBoxFloats(Kelto_Chunk_Stream& xStream, Kelto_Bounding_Box& xBox)
{
    xStream >> xBox.MinX >> xBox.MaxX >> xBox.MinY >> xBox.MaxY >> xBox.MinZ >> xBox.MaxZ;
}

enum : u8
{
    ENTRY_OBJECT = 0,
    ENTRY_NODE = 1,
    // A node whose box lies inside the query box: everything below it is reported untested.
    ENTRY_NODE_ALL = 2,
};

// Access by axis number lets the quantiser treat the three axes in one loop; 0 is X, 1 is Y and
// anything else Z.
float& BoxMin(Kelto_Bounding_Box& b, int k) { return k == 0 ? b.MinX : (k == 1 ? b.MinY : b.MinZ); }
float& BoxMax(Kelto_Bounding_Box& b, int k) { return k == 0 ? b.MaxX : (k == 1 ? b.MaxY : b.MaxZ); }
float BoxMin(const Kelto_Bounding_Box& b, int k) { return k == 0 ? b.MinX : (k == 1 ? b.MinY : b.MinZ); }
float BoxMax(const Kelto_Bounding_Box& b, int k) { return k == 0 ? b.MaxX : (k == 1 ? b.MaxY : b.MaxZ); }

// Cuts the fraction off, so a stored inset is not larger than the exact one and the decoded face
// errs outwards: 76.8 becomes 76.
u8 QuantiseToByte(float fValue)
{
    // Written as a negated test so that a NaN also ends here and gives 0, the loosest inset.
    if (!(fValue > 0.0f))
        return 0;
    if (fValue >= 255.0f)
        return 255;
    return static_cast<u8>(static_cast<int>(fValue));
}
} // namespace

// One pending step of a walk. m_uIndex is an object number for ENTRY_OBJECT and a node number
// otherwise. Each walk fills only what it reads later: m_fEntry belongs to the ray query, and the
// box query sets m_xBox only for nodes whose children it still has to test.
struct Kelto_AABB_Tree::StackEntry
{
    u32 m_uIndex;
    u8 m_ucKind;
    float m_fEntry;
    Kelto_Bounding_Box m_xBox;
};

// ---------------------------------------------------------------------------
// Node stream form

bool Kelto_AABB_Tree_Node::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Eleven bytes carry data. The twelfth byte of the memory form is padding, which the stream
    // holds only where alignment calls for it.
    u8 aucBytes[11];
    if (xStream.Read(sizeof aucBytes, aucBytes) != sizeof aucBytes)
        return false;
    std::memcpy(m_aucQuantised, aucBytes, 6);
    // The low byte comes first whatever the byte order of the machine: 0x34, 0x12 gives 0x1234.
    m_uChildA = static_cast<u16>(aucBytes[6] | (aucBytes[7] << 8));
    m_uChildB = static_cast<u16>(aucBytes[8] | (aucBytes[9] << 8));
    m_ucFlags = aucBytes[10];
    m_ucPadding = 0;
    // The stream is kept at even positions. A node starting at 100 ends at 111 and one pad byte
    // brings it to 112; a node starting at 101 ends at 112 and has none.
    if (xStream.GetPosition() & 1u)
    {
        u8 ucPad = 0;
        if (xStream.Read(1, &ucPad) != 1)
            return false;
    }
    return true;
}

// The field order and the padding rule must stay the same as in ReadFromChunkStream, or the nodes
// that follow are read shifted by a byte. The pad depends on the stream position, not on
// m_ucPadding.
void Kelto_AABB_Tree_Node::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    for (int i = 0; i < 6; ++i)
        xStream << static_cast<unsigned char>(m_aucQuantised[i]);
    xStream << static_cast<unsigned short>(m_uChildA);
    xStream << static_cast<unsigned short>(m_uChildB);
    xStream << static_cast<unsigned char>(m_ucFlags);
    if (xStream.GetPosition() & 1u)
        xStream << static_cast<unsigned char>(0);
}

// ---------------------------------------------------------------------------
// Lifetime

Kelto_AABB_Tree::Kelto_AABB_Tree()
    : m_pxNodes(nullptr), m_pfnBoxCallback(nullptr), m_pxQueryBox(nullptr), m_pfMaxDistance(nullptr),
      m_pxRayOrigin(nullptr), m_pxRayDirection(nullptr), m_xInverseDirection(0.0f, 0.0f, 0.0f),
      m_pfnRayCallback(nullptr), m_pfnLeafBoxCallback(nullptr), m_pxVisitor(nullptr), m_uNumberOfObjects(0),
      m_pxStack(nullptr), m_uStackCapacity(0)
{
}

Kelto_AABB_Tree::~Kelto_AABB_Tree()
{
    DeleteNodes();
}

// Brings the tree back to the empty state and may be called repeatedly. The root box keeps its old
// value, which no query looks at while the count is zero.
void Kelto_AABB_Tree::DeleteNodes()
{
    delete[] m_pxNodes;
    m_pxNodes = nullptr;
    delete[] m_pxStack;
    m_pxStack = nullptr;
    m_uStackCapacity = 0;
    m_uNumberOfObjects = 0;
}

// Needs m_pxNodes filled for uNumberOfObjects - 1 nodes, or null for a single object. On refusal
// the count stays zero but the node array is left for the caller to free.
bool Kelto_AABB_Tree::PrepareNodes(u32 uNumberOfObjects)
{
    delete[] m_pxStack;
    m_pxStack = nullptr;
    m_uStackCapacity = 0;
    m_uNumberOfObjects = 0;
    if (uNumberOfObjects == 0 || uNumberOfObjects > MAX_OBJECTS)
        return false;
    // A binary tree with N leaves has N - 1 inner nodes.
    const u32 uNumberOfNodes = uNumberOfObjects - 1;
    u32 uMaxDepth = 1;
    if (uNumberOfNodes > 0)
    {
        if (!m_pxNodes)
            return false;
        // Depth of each reachable node (0: not reached). Links must point
        // forward and every node may have only one parent, so each walk ends
        // and visits each node once.
        u32* puDepth = KELTO_NEW u32[uNumberOfNodes];
        std::memset(puDepth, 0, sizeof(u32) * static_cast<u64>(uNumberOfNodes));
        puDepth[0] = 1;
        bool bValid = true;
        // One ascending pass is enough: a link leads to a higher number, so a node's depth is
        // settled by its parent before the loop reaches it. Nodes that nothing links to are
        // skipped.
        for (u32 i = 0; i < uNumberOfNodes && bValid; ++i)
        {
            if (puDepth[i] == 0)
                continue;
            const Kelto_AABB_Tree_Node& xNode = m_pxNodes[i];
            const u32 auChild[2] = {xNode.m_uChildA, xNode.m_uChildB};
            const bool abObject[2] = {xNode.IsChildAObject(), xNode.IsChildBObject()};
            for (int c = 0; c < 2; ++c)
            {
                if (abObject[c])
                {
                    if (auChild[c] >= uNumberOfObjects)
                    {
                        KELTO_ASSERTF(false, "Damaged AABB tree: node %u names object %u of %u", i, auChild[c],
                                      uNumberOfObjects);
                        bValid = false;
                    }
                }
                else if (auChild[c] <= i || auChild[c] >= uNumberOfNodes || puDepth[auChild[c]] != 0)
                {
                    KELTO_ASSERTF(false, "Damaged AABB tree: node %u links to node %u of %u", i, auChild[c],
                                  uNumberOfNodes);
                    bValid = false;
                }
                else
                {
                    // With three objects and node 0 linking to node 1, the depths are 1 and 2, and
                    // the stack gets room for 4 entries.
                    puDepth[auChild[c]] = puDepth[i] + 1;
                    if (puDepth[i] + 1 > uMaxDepth)
                        uMaxDepth = puDepth[i] + 1;
                }
            }
        }
        delete[] puDepth;
        if (!bValid)
            return false;
    }
    // Each level leaves at most one pending sibling behind, and the deepest
    // node pushes two children.
    m_uStackCapacity = uMaxDepth + 2;
    m_pxStack = KELTO_NEW StackEntry[m_uStackCapacity];
    // Set last, because a count above zero is what lets the queries use the nodes and the stack.
    m_uNumberOfObjects = uNumberOfObjects;
    return true;
}

// ---------------------------------------------------------------------------
// Queries

bool Kelto_AABB_Tree::ReportObject(int iObject)
{
    // A set visitor wins over the callback, so both box queries have to leave m_pxVisitor in the
    // right state.
    return m_pxVisitor ? m_pxVisitor->VisitObject(iObject) : m_pfnBoxCallback(iObject);
}

// Walks depth first with the tree's stack. Children are tested before they are pushed, so a popped
// entry needs no test of its own; the root is pushed untested, as its children are checked anyway.
bool Kelto_AABB_Tree::RunBoxQuery()
{
    if (m_uNumberOfObjects == 0)
        return true;
    const Kelto_Bounding_Box& xQuery = *m_pxQueryBox;
    if (!m_pxNodes)
    {
        if (xQuery.Intersects(m_xRootBox))
            return ReportObject(0);
        return true;
    }
    u32 uTop = 0;
    m_pxStack[uTop].m_uIndex = 0;
    m_pxStack[uTop].m_ucKind = ENTRY_NODE;
    m_pxStack[uTop].m_xBox = m_xRootBox;
    ++uTop;
    while (uTop > 0)
    {
        const StackEntry xEntry = m_pxStack[--uTop];
        if (xEntry.m_ucKind == ENTRY_OBJECT)
        {
            if (!ReportObject(static_cast<int>(xEntry.m_uIndex)))
                return false;
            continue;
        }
        const Kelto_AABB_Tree_Node& xNode = m_pxNodes[xEntry.m_uIndex];
        Kelto_Bounding_Box axChild[2];
        // Below a node that lies wholly inside the query no box is needed, which saves the
        // decoding for that entire subtree.
        if (xEntry.m_ucKind == ENTRY_NODE)
            xNode.DecodeChildBoxes(xEntry.m_xBox, axChild[0], axChild[1]);
        const u32 auChild[2] = {xNode.m_uChildA, xNode.m_uChildB};
        const bool abObject[2] = {xNode.IsChildAObject(), xNode.IsChildBObject()};
        // B first, so that A's whole subtree is handled before B.
        for (int c = 1; c >= 0; --c)
        {
            // The slot is filled in place but claimed only by the increment at the end of the
            // loop. A child that misses leaves it unclaimed, and the next push overwrites it.
            StackEntry& xPush = m_pxStack[uTop];
            xPush.m_uIndex = auChild[c];
            if (xEntry.m_ucKind == ENTRY_NODE_ALL)
            {
                // Decoding only moves faces inwards from the parent's, so the children of a
                // contained box are contained too and inherit the kind without a test.
                xPush.m_ucKind = abObject[c] ? ENTRY_OBJECT : ENTRY_NODE_ALL;
            }
            else
            {
                if (!xQuery.Intersects(axChild[c]))
                    continue;
                if (abObject[c])
                    xPush.m_ucKind = ENTRY_OBJECT;
                else if (xQuery.Contains(axChild[c]))
                    xPush.m_ucKind = ENTRY_NODE_ALL;
                else
                {
                    xPush.m_ucKind = ENTRY_NODE;
                    xPush.m_xBox = axChild[c];
                }
            }
            ++uTop;
        }
    }
    return true;
}

// Only the address of xBox is kept; it is read during this call. The visitor is cleared so that
// ReportObject goes to the callback.
bool Kelto_AABB_Tree::QueryBox(const Kelto_Bounding_Box& xBox, ObjectCallback pfnCallback)
{
    m_pxQueryBox = &xBox;
    m_pfnBoxCallback = pfnCallback;
    m_pxVisitor = nullptr;
    return RunBoxQuery();
}

bool Kelto_AABB_Tree::QueryBoxVisitor(const Kelto_Bounding_Box& xBox, Visitor& xVisitor)
{
    m_pxQueryBox = &xBox;
    m_pxVisitor = &xVisitor;
    const bool bResult = RunBoxQuery();
    // The visitor belongs to the caller and may be gone after this call, so its address is not
    // kept.
    m_pxVisitor = nullptr;
    return bResult;
}

bool Kelto_AABB_Tree::QueryRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, float& fRange,
                               ObjectCallback pfnCallback)
{
    m_pxRayOrigin = &xOrigin;
    m_pxRayDirection = &xDirection;
    m_pfMaxDistance = &fRange;
    m_pfnRayCallback = pfnCallback;
    // A direction component below 1e-6 in size gets 0 in place of a huge or infinite reciprocal; a
    // component of 0.5 gives 2.
    for (int k = 0; k < 3; ++k)
        m_xInverseDirection[k] = Kelto_Maths::Abs(xDirection[k]) < 1.0e-6f ? 0.0f : 1.0f / xDirection[k];

    if (m_uNumberOfObjects == 0)
        return false;
    if (!m_pxNodes)
    {
        // The test gets a copy, so the caller's range is not changed by it.
        float fEntry = fRange;
        if (m_xRootBox.IntersectsRay(xOrigin, m_xInverseDirection, fEntry))
            return pfnCallback(0);
        return false;
    }
    u32 uTop = 0;
    m_pxStack[uTop].m_uIndex = 0;
    m_pxStack[uTop].m_ucKind = ENTRY_NODE;
    // Zero lets the root pass the range check below for any range that is not negative.
    m_pxStack[uTop].m_fEntry = 0.0f;
    m_pxStack[uTop].m_xBox = m_xRootBox;
    ++uTop;
    while (uTop > 0)
    {
        const StackEntry xEntry = m_pxStack[--uTop];
        // The nearer sibling may have shortened the range since this one was tested.
        if (xEntry.m_fEntry > fRange)
            continue;
        if (xEntry.m_ucKind == ENTRY_OBJECT)
        {
            if (!pfnCallback(static_cast<int>(xEntry.m_uIndex)))
                return false;
            continue;
        }
        const Kelto_AABB_Tree_Node& xNode = m_pxNodes[xEntry.m_uIndex];
        Kelto_Bounding_Box axChild[2];
        xNode.DecodeChildBoxes(xEntry.m_xBox, axChild[0], axChild[1]);
        // Both distances start from the range as it stands now, including what earlier callbacks
        // took off it. After a hit the value serves as the distance at which the ray enters the
        // box.
        float afEntry[2] = {fRange, fRange};
        const bool bHitA = axChild[0].IntersectsRay(xOrigin, m_xInverseDirection, afEntry[0]);
        const bool bHitB = axChild[1].IntersectsRay(xOrigin, m_xInverseDirection, afEntry[1]);
        const bool abHit[2] = {bHitA, bHitB};
        const u32 auChild[2] = {xNode.m_uChildA, xNode.m_uChildB};
        const bool abObject[2] = {xNode.IsChildAObject(), xNode.IsChildBObject()};
        // A goes first only when both hit and B's entry is strictly further;
        // the one to visit first is pushed last.
        const bool bAFirst = bHitA && bHitB && afEntry[1] > afEntry[0];
        // The stack hands back the last push first. With A at 3 and B at 7 the order is B, then A,
        // so A is popped first. On equal distances B is visited first.
        const int aiOrder[2] = {bAFirst ? 1 : 0, bAFirst ? 0 : 1};
        for (int n = 0; n < 2; ++n)
        {
            const int c = aiOrder[n];
            if (!abHit[c])
                continue;
            StackEntry& xPush = m_pxStack[uTop++];
            xPush.m_uIndex = auChild[c];
            xPush.m_fEntry = afEntry[c];
            xPush.m_ucKind = abObject[c] ? ENTRY_OBJECT : ENTRY_NODE;
            xPush.m_xBox = axChild[c];
        }
    }
    return true;
}

// Reports the decoded boxes, which can be slightly larger than those given to Build, in the order
// of a walk that finishes A's side before B's. The callback gets no object number.
void Kelto_AABB_Tree::EnumerateLeafBoxes(LeafBoxCallback pfnCallback)
{
    m_pfnLeafBoxCallback = pfnCallback;
    if (m_uNumberOfObjects == 0)
        return;
    if (!m_pxNodes)
    {
        pfnCallback(&m_xRootBox);
        return;
    }
    u32 uTop = 0;
    m_pxStack[uTop].m_uIndex = 0;
    m_pxStack[uTop].m_ucKind = ENTRY_NODE;
    m_pxStack[uTop].m_xBox = m_xRootBox;
    ++uTop;
    while (uTop > 0)
    {
        const StackEntry xEntry = m_pxStack[--uTop];
        if (xEntry.m_ucKind == ENTRY_OBJECT)
        {
            // The pointer leads to this turn's local copy of the entry, so the callback must copy
            // the box if it wants to keep it.
            if (!pfnCallback(&xEntry.m_xBox))
                return;
            continue;
        }
        const Kelto_AABB_Tree_Node& xNode = m_pxNodes[xEntry.m_uIndex];
        Kelto_Bounding_Box axChild[2];
        xNode.DecodeChildBoxes(xEntry.m_xBox, axChild[0], axChild[1]);
        const u32 auChild[2] = {xNode.m_uChildA, xNode.m_uChildB};
        const bool abObject[2] = {xNode.IsChildAObject(), xNode.IsChildBObject()};
        for (int c = 1; c >= 0; --c)
        {
            StackEntry& xPush = m_pxStack[uTop++];
            xPush.m_uIndex = auChild[c];
            xPush.m_ucKind = abObject[c] ? ENTRY_OBJECT : ENTRY_NODE;
            xPush.m_xBox = axChild[c];
        }
    }
}

// ---------------------------------------------------------------------------
// Loading

Kelto_AABB_Tree* Kelto_AABB_Tree::Load(u32 uSchemaVersion, s32 iFileHandle, int iNumObjs)
{
    // Schemas 0 and 1 are read with the same layout.
    if (uSchemaVersion >= 2)
    {
        KELTO_ASSERT(false, "Trying to load an AABB tree using a schema that is too new. You probably need a new build.");
        return nullptr;
    }
    const int iNodeCount = iNumObjs;
    if (!iNodeCount)
    {
        KELTO_ASSERT(iNodeCount, "Trying to create a tree with no nodes!");
        return nullptr;
    }
    // The sign is tested before the cast, since a negative count would turn into a large unsigned
    // one. With at most 65536 objects the highest index, 65535, still fits the 16-bit links.
    if (iNumObjs < 0 || static_cast<u32>(iNumObjs) > MAX_OBJECTS)
    {
        KELTO_ASSERTF(false, "Damaged AABB tree: %d objects", iNumObjs);
        return nullptr;
    }
    Kelto_AABB_Tree* tree = KELTO_NEW Kelto_AABB_Tree;
    if (!tree)
    {
        KELTO_ASSERT(tree, "Could not create new AABB tree!");
        return nullptr;
    }
    float afBox[6];
    // The object count is not part of this data; it comes from the caller and decides how many
    // nodes are read after the box.
    bool bRead = Kelto_FileAccess::ReadData(iFileHandle, afBox, sizeof afBox, false);
    if (bRead)
    {
        tree->m_xRootBox = Kelto_Bounding_Box(afBox[0], afBox[1], afBox[2], afBox[3], afBox[4], afBox[5]);
        const u32 uNumberOfNodes = static_cast<u32>(iNumObjs) - 1;
        if (uNumberOfNodes > 0)
        {
            tree->m_pxNodes = KELTO_NEW Kelto_AABB_Tree_Node[uNumberOfNodes];
            // The largest tree has 65535 nodes of 12 bytes, 786420 bytes, so the cast to s32 below
            // loses nothing.
            const u64 uBytes = static_cast<u64>(uNumberOfNodes) * sizeof(Kelto_AABB_Tree_Node);
            bRead = Kelto_FileAccess::ReadData(iFileHandle, tree->m_pxNodes, static_cast<s32>(uBytes), false);
        }
    }
    // The links are checked only after a complete read. Deleting the tree also frees nodes already
    // allocated.
    if (!bRead || !tree->PrepareNodes(static_cast<u32>(iNumObjs)))
    {
        delete tree;
        return nullptr;
    }
    return tree;
}

// The old contents go first, so a failed read leaves an empty tree and not the previous one.
bool Kelto_AABB_Tree::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uNumberOfObjects)
{
    DeleteNodes();
    if (uNumberOfObjects == 0 || uNumberOfObjects > MAX_OBJECTS)
    {
        KELTO_ASSERTF(false, "Damaged AABB tree: %u objects", uNumberOfObjects);
        return false;
    }
    const u32 uBoxStart = xStream.GetPosition();
    ReadBoxFloats(xStream, m_xRootBox);
    // The box reader returns no result, so the distance moved shows whether all six floats of 4
    // bytes were there.
    bool bRead = xStream.GetPosition() - uBoxStart == 24;
    const u32 uNumberOfNodes = uNumberOfObjects - 1;
    if (bRead && uNumberOfNodes > 0)
    {
        m_pxNodes = KELTO_NEW Kelto_AABB_Tree_Node[uNumberOfNodes];
        for (u32 i = 0; i < uNumberOfNodes && bRead; ++i)
            bRead = m_pxNodes[i].ReadFromChunkStream(xStream);
    }
    if (!bRead)
        KELTO_ASSERT(false, "Damaged AABB tree: the chunk ends inside the tree");
    if (!bRead || !PrepareNodes(uNumberOfObjects))
    {
        // PrepareNodes leaves the node array in place when it refuses, and a short read leaves it
        // partly filled; both are freed here.
        DeleteNodes();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Building

namespace
{
// A run of objects, m_uFirst up to but not including m_uEnd in the index array, that still needs a
// node. It carries two boxes: the exact one steers the split, while the decoded one is what a
// query will have in hand at this node and is therefore the base for quantising.
struct BuildWork
{
    u32 m_uFirst;
    u32 m_uEnd;
    Kelto_Bounding_Box m_xExact;
    Kelto_Bounding_Box m_xDecoded;
    // The parent's node and which of its links receives this node's number.
    u32 m_uParent;
    bool m_bIsChildB;
};

// E is the parent's exact box and P its decoded one. On each face one child keeps the parent's
// face and the other gets a byte, its inset in 128ths of P's extent; the face bit is set when that
// other child is the left one.
void QuantiseNode(Kelto_AABB_Tree_Node& xNode, const Kelto_Bounding_Box& E, const Kelto_Bounding_Box& P,
                  const Kelto_Bounding_Box& xLeft, const Kelto_Bounding_Box& xRight)
{
    // Clears face bits from earlier use, since the loop only sets them.
    xNode.m_ucFlags &= Kelto_AABB_Tree_Node::FLAG_CHILD_A_IS_OBJECT | Kelto_AABB_Tree_Node::FLAG_CHILD_B_IS_OBJECT;
    for (int k = 0; k < 3; ++k)
    {
        float fExtent = BoxMax(P, k) - BoxMin(P, k);
        // A flat axis would divide by zero. The huge extent brings the byte to about 0, and since
        // the decoding step is then 0 too, the byte has no effect on the face.
        if (fExtent <= 0.0f)
            fExtent = 1.0e10f;
        float fQ;
        // The left child reaches the parent's face, so the byte goes to the right one. With P from
        // 0 to 10 and the right child starting at 5, the byte is 64 and decodes to 5 again.
        if (BoxMin(xLeft, k) == BoxMin(E, k))
            fQ = (BoxMin(xRight, k) - BoxMin(P, k)) * 128.0f / fExtent;
        else
        {
            xNode.m_ucFlags |= static_cast<u8>(1u << k);
            fQ = (BoxMin(xLeft, k) - BoxMin(P, k)) * 128.0f / fExtent;
        }
        xNode.m_aucQuantised[k] = QuantiseToByte(fQ);
        // The upper insets are measured downwards from P's maximum. A left child ending at 4 in a
        // box ending at 10 gives 76.8, stored as 76, which decodes to 4.0625, just outside the
        // exact face.
        if (BoxMax(xLeft, k) == BoxMax(E, k))
            fQ = (BoxMax(P, k) - BoxMax(xRight, k)) * 128.0f / fExtent;
        else
        {
            xNode.m_ucFlags |= static_cast<u8>(1u << (k + 3));
            fQ = (BoxMax(P, k) - BoxMax(xLeft, k)) * 128.0f / fExtent;
        }
        xNode.m_aucQuantised[k + 3] = QuantiseToByte(fQ);
    }
    // Rounding in the decode can leave a face a hair inside the exact box;
    // step such a face outwards until the decoded box holds its objects.
    for (int iPass = 0; iPass < 256; ++iPass)
    {
        Kelto_Bounding_Box xA, xB;
        xNode.DecodeChildBoxes(P, xA, xB);
        bool bChanged = false;
        for (int k = 0; k < 3; ++k)
        {
            // Picks the child that received the byte. The other child's face is P's own and cannot
            // be moved here.
            const bool bMinOnA = (xNode.m_ucFlags & (1u << k)) != 0;
            const bool bMaxOnA = (xNode.m_ucFlags & (1u << (k + 3))) != 0;
            const float fMinDecoded = BoxMin(bMinOnA ? xA : xB, k);
            const float fMinExact = BoxMin(bMinOnA ? xLeft : xRight, k);
            // At 0 the face already lies on the parent's, and a further step would wrap the byte
            // to 255.
            if (fMinDecoded > fMinExact && xNode.m_aucQuantised[k] > 0)
            {
                --xNode.m_aucQuantised[k];
                bChanged = true;
            }
            const float fMaxDecoded = BoxMax(bMaxOnA ? xA : xB, k);
            const float fMaxExact = BoxMax(bMaxOnA ? xLeft : xRight, k);
            if (fMaxDecoded < fMaxExact && xNode.m_aucQuantised[k + 3] > 0)
            {
                --xNode.m_aucQuantised[k + 3];
                bChanged = true;
            }
        }
        // A byte can go down 255 times at most, so 256 passes leave room for the final one that
        // changes nothing.
        if (!bChanged)
            break;
    }
}
} // namespace

// Splits the objects top down at box centres and writes the nodes in depth-first order. The boxes
// and centres are working copies, freed before returning; the tree belongs to the caller.
Kelto_AABB_Tree* Kelto_AABB_Tree::Build(int iNumObjs, FillCallback pfnFill)
{
    KELTO_ASSERT(iNumObjs > 0 && iNumObjs < 65536, "invalid number of objects");
    if (iNumObjs <= 0 || iNumObjs >= 65536)
        return nullptr;
    const u32 uNumObjs = static_cast<u32>(iNumObjs);
    Kelto_AABB_Tree* pxTree = KELTO_NEW Kelto_AABB_Tree;
    if (uNumObjs > 1)
        pxTree->m_pxNodes = KELTO_NEW Kelto_AABB_Tree_Node[uNumObjs - 1];
    Kelto_Bounding_Box* pxBoxes = KELTO_NEW Kelto_Bounding_Box[uNumObjs];
    Kelto_Vector_3* pxCentres = KELTO_NEW Kelto_Vector_3[uNumObjs];
    // The callback has to fill the boxes in either case; on false the centres are taken from them.
    if (!pfnFill(iNumObjs, pxBoxes, pxCentres))
    {
        for (u32 u = 0; u < uNumObjs; ++u)
            pxCentres[u] = pxBoxes[u].GetCentre();
    }

    if (uNumObjs == 1)
    {
        pxTree->m_xRootBox = pxBoxes[0];
    }
    else
    {
        Kelto_Bounding_Box xRoot;
        for (u32 u = 0; u < uNumObjs; ++u)
            xRoot.Enclose(pxBoxes[u]);
        pxTree->m_xRootBox = xRoot;

        // The objects themselves stay put and only this index array is reordered, so each subtree
        // is one contiguous run of it. pucSides holds one bit per axis for each object, which lets
        // the three candidate splits be judged before one is chosen.
        u32* puIndices = KELTO_NEW u32[uNumObjs];
        u32* puScratch = KELTO_NEW u32[uNumObjs];
        u8* pucSides = KELTO_NEW u8[uNumObjs];
        for (u32 u = 0; u < uNumObjs; ++u)
            puIndices[u] = u;
        // Pending right-hand subtrees; a left subtree is always split at once,
        // so the list never holds more than one entry per level.
        BuildWork* pxWork = KELTO_NEW BuildWork[uNumObjs];
        u32 uWork = 0;
        u32 uNodeCounter = 0;
        // The root has no parent, so its parent fields are placeholders that bRoot keeps from
        // being used.
        pxWork[uWork++] = BuildWork{0, uNumObjs, xRoot, xRoot, 0, false};
        bool bRoot = true;
        while (uWork > 0)
        {
            const BuildWork xJob = pxWork[--uWork];
            u32 uNode = 0;
            if (!bRoot)
            {
                // A node is numbered when its job is taken up, after its parent's, so links point
                // forward as PrepareNodes demands. The parent could not know the number when it
                // queued the job, so its link is filled in here.
                uNode = ++uNodeCounter;
                Kelto_AABB_Tree_Node& xParent = pxTree->m_pxNodes[xJob.m_uParent];
                if (xJob.m_bIsChildB)
                    xParent.m_uChildB = static_cast<u16>(uNode);
                else
                    xParent.m_uChildA = static_cast<u16>(uNode);
            }
            bRoot = false;
            const u32 uFirst = xJob.m_uFirst;
            const u32 uEnd = xJob.m_uEnd;
            // Refers to the local copy of the job and not to the work list, whose slot is reused
            // by the pushes further down.
            const Kelto_Bounding_Box& xParentBB = xJob.m_xExact;

            Kelto_Bounding_Box leftBB[3];
            Kelto_Bounding_Box rightBB[3];
            u32 auLeft[3] = {0, 0, 0};
            float afCost[3];
            const Kelto_Vector_3 xSplit = xParentBB.GetCentre();
            // Removes the bits left by the split one level up.
            for (u32 u = uFirst; u < uEnd; ++u)
                pucSides[puIndices[u]] = 0;
            for (int axis = 0; axis < 3; ++axis)
            {
                for (u32 u = uFirst; u < uEnd; ++u)
                {
                    const u32 uObject = puIndices[u];
                    // A centre exactly on the split plane goes left.
                    if (pxCentres[uObject][axis] > xSplit[axis])
                    {
                        pucSides[uObject] |= static_cast<u8>(1u << axis);
                        rightBB[axis].Enclose(pxBoxes[uObject]);
                    }
                    else
                    {
                        ++auLeft[axis];
                        leftBB[axis].Enclose(pxBoxes[uObject]);
                    }
                }
                const u64 uL = auLeft[axis];
                const u64 uR = (uEnd - uFirst) - auLeft[axis];
                // The squares favour even splits: four objects cost 800 when split 2 and 2, 1000
                // for 1 and 3, and 1600 when all stay on one side. The volumes of the two boxes
                // come on top.
                float fCost = static_cast<float>(uL * uL + uR * uR) * 100.0f;
                if (uL)
                    fCost += leftBB[axis].GetVolume();
                if (uR)
                    fCost += rightBB[axis].GetVolume();
                afCost[axis] = fCost;
            }
            // On equal cost the later axis wins, so Z is taken when all three are equal.
            const int iCandidate = afCost[1] <= afCost[0] ? 1 : 0;
            int axis = afCost[2] <= afCost[iCandidate] ? 2 : iCandidate;

            u32 uLeft = auLeft[axis];
            if (uLeft > 0 && uLeft < uEnd - uFirst)
            {
                // Left objects fill the run from the front and right ones from the back, which
                // reverses the right part: 5, 6, 7, 8 with 6 and 8 on the right becomes 5, 7, 8,
                // 6.
                u32 uL = uFirst;
                u32 uR = uEnd;
                for (u32 u = uFirst; u < uEnd; ++u)
                {
                    const u32 uObject = puIndices[u];
                    if (pucSides[uObject] & (1u << axis))
                        puScratch[--uR] = uObject;
                    else
                        puScratch[uL++] = uObject;
                }
                for (u32 u = uFirst; u < uEnd; ++u)
                    puIndices[u] = puScratch[u];
            }
            else
            {
                // Every centre on one side: peel off the first object.
                uLeft = 1;
                // Both parts are non-empty this way, so the build ends even if all centres
                // coincide; the tree then goes one level deeper per object. The boxes gathered for
                // the failed split no longer fit and are made anew.
                leftBB[axis] = pxBoxes[puIndices[uFirst]];
                rightBB[axis] = Kelto_Bounding_Box();
                for (u32 u = uFirst + 1; u < uEnd; ++u)
                    rightBB[axis].Enclose(pxBoxes[puIndices[u]]);
            }

            KELTO_ASSERT(leftBB[axis].MaxX <= xParentBB.MaxX + 0.00001f, "child box outside its parent");
            KELTO_ASSERT(leftBB[axis].MinX >= xParentBB.MinX - 0.00001f, "child box outside its parent");
            KELTO_ASSERT(leftBB[axis].MaxY <= xParentBB.MaxY + 0.00001f, "child box outside its parent");
            KELTO_ASSERT(leftBB[axis].MinY >= xParentBB.MinY - 0.00001f, "child box outside its parent");
            KELTO_ASSERT(leftBB[axis].MaxZ <= xParentBB.MaxZ + 0.00001f, "child box outside its parent");
            KELTO_ASSERT(leftBB[axis].MinZ >= xParentBB.MinZ - 0.00001f, "child box outside its parent");
            KELTO_ASSERT(rightBB[axis].MaxX <= xParentBB.MaxX + 0.00001f, "child box outside its parent");
            KELTO_ASSERT(rightBB[axis].MinX >= xParentBB.MinX - 0.00001f, "child box outside its parent");
            KELTO_ASSERT(rightBB[axis].MaxY <= xParentBB.MaxY + 0.00001f, "child box outside its parent");
            KELTO_ASSERT(rightBB[axis].MinY >= xParentBB.MinY - 0.00001f, "child box outside its parent");
            KELTO_ASSERT(rightBB[axis].MaxZ <= xParentBB.MaxZ + 0.00001f, "child box outside its parent");
            KELTO_ASSERT(rightBB[axis].MinZ >= xParentBB.MinZ - 0.00001f, "child box outside its parent");

            Kelto_AABB_Tree_Node& xNode = pxTree->m_pxNodes[uNode];
            // QuantiseNode keeps the two object bits it finds, so a new node must start with them
            // clear.
            xNode.m_ucFlags = 0;
            xNode.m_ucPadding = 0;
            xNode.m_uChildA = 0;
            xNode.m_uChildB = 0;
            QuantiseNode(xNode, xParentBB, xJob.m_xDecoded, leftBB[axis], rightBB[axis]);
            Kelto_Bounding_Box xDA, xDB;
            // Decoding the node just written gives the children the very boxes a query will
            // compute, so rounding does not add up from level to level.
            xNode.DecodeChildBoxes(xJob.m_xDecoded, xDA, xDB);

            const u32 uRight = (uEnd - uFirst) - uLeft;
            if (uRight == 1)
            {
                // A single object gets no node of its own; the link holds its number, and the flag
                // tells it from a node number. The right part ends the run, so its only object is
                // the last index.
                xNode.m_ucFlags |= Kelto_AABB_Tree_Node::FLAG_CHILD_B_IS_OBJECT;
                xNode.m_uChildB = static_cast<u16>(puIndices[uEnd - 1]);
            }
            else
            {
                pxWork[uWork++] = BuildWork{uFirst + uLeft, uEnd, rightBB[axis], xDB, uNode, true};
            }
            if (uLeft == 1)
            {
                xNode.m_ucFlags |= Kelto_AABB_Tree_Node::FLAG_CHILD_A_IS_OBJECT;
                xNode.m_uChildA = static_cast<u16>(puIndices[uFirst]);
            }
            else
            {
                // Pushed after the right part and so taken next, which keeps the left subtree's
                // nodes directly behind their parent.
                pxWork[uWork++] = BuildWork{uFirst, uFirst + uLeft, leftBB[axis], xDA, uNode, false};
            }
        }
        delete[] pxWork;
        delete[] pucSides;
        delete[] puScratch;
        delete[] puIndices;
    }
    delete[] pxCentres;
    delete[] pxBoxes;
    // A built tree goes through the same link check as a loaded one and gets its traversal stack
    // here.
    if (!pxTree->PrepareNodes(uNumObjs))
    {
        delete pxTree;
        return nullptr;
    }
    return pxTree;
}
