// Box trees read from arbitrary bytes; the first byte chooses the kind:
// 0: a compact box tree (object count, then the owner's record), queried by box and by ray
//    and its leaf boxes listed; every object reported must be one of the tree's;
// 1: a leaf-balanced tree, every inner node's boxes decoded, written back (must read back
//    the same);
// 2: a static bounding-volume hierarchy (with and without an item count), walked from its
//    root by box overlap; every child link and item must lie inside what was read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/maths/kelto_aabb_tree.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"

namespace
{

// The tree's callbacks are plain functions without a context argument, so the object count and the
// running total reach them through these globals. UseAABBTree sets both before its first query.
u32 g_uObjects = 0;
u32 g_uReported = 0;

bool OnObject(int iObject)
{
    // The sign is tested before the cast; valid indices run from 0 to the count less one.
    if (iObject < 0 || (u32)iObject >= g_uObjects)
        __builtin_trap();
    // The total runs across all queries of one input, and from the 100000th report on the answer
    // is false, which bounds the work a hostile tree can cause.
    return ++g_uReported < 100000;
}

bool OnLeafBox(const Kelto_Bounding_Box*)
{
    return ++g_uReported < 100000;
}

void UseAABBTree(const uint8_t* pucData, size_t uSize)
{
    Kelto_AABB_Tree xTree;
    bool bRead = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) {
        // The count comes from the input, so the reader also meets counts that do not agree with
        // the nodes after it.
        u32 uCount = 0;
        s >> uCount;
        bRead = xTree.ReadFromChunkStream(s, uCount);
    });
    if (!bRead)
        return;
    g_uObjects = xTree.GetNumberOfObjects();
    g_uReported = 0;
    const Kelto_Bounding_Box& xRoot = xTree.GetRootBox();
    xTree.QueryBox(xRoot, &OnObject);
    xTree.QueryBox(Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f), &OnObject);
    // Both rays run along an axis, so two direction components are zero, the case in which a slab
    // test would divide by zero. The range is set anew for the second, shorter ray.
    float fRange = 1.0e6f;
    xTree.QueryRay(Kelto_Vector_3(-1000.0f, 0.5f, 0.25f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), fRange, &OnObject);
    fRange = 50.0f;
    xTree.QueryRay(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, -1.0f, 0.0f), fRange, &OnObject);
    xTree.EnumerateLeafBoxes(&OnLeafBox);
}

void UseLBAABBTree(const uint8_t* pucData, size_t uSize)
{
    Kelto_LBAABB_RunTimeTree xTree;
    bool bRead = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bRead = xTree.ReadFromChunkStream(s); });
    if (!bRead)
        return;
    for (u32 j = 0; j < xTree.GetNumberOfNodes() && j < 4096; ++j)
    {
        // Each node is decoded from the root box and not from its real parent's, so the results
        // are not true bounds; the point is to run every node's codes through the decoder.
        Kelto_Bounding_Box xLeft = xTree.GetRootBox();
        Kelto_Bounding_Box xRight = xTree.GetRootBox();
        Kelto_LBAABB_Tree::DecodeChildBoxes(xTree.GetNodeCodes(j), xLeft, xRight);
    }
    const Kelto_Vector_3 xNoOffset(0.0f, 0.0f, 0.0f);
    const std::vector<u8> aucWritten =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xTree.WriteToChunkStream(s, xNoOffset); });
    Kelto_LBAABB_RunTimeTree xReread;
    // The comparison starts from the tree's own output and not from the input, which may carry
    // bytes that the reader ignores.
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return xReread.ReadFromChunkStream(s); },
        [&](Kelto_Chunk_Stream& s) { xReread.WriteToChunkStream(s, xNoOffset); });
}

void WalkBVH(const Kelto_StaticBVH& xTree, u32 uItems)
{
    if (xTree.GetNumberOfNodes() == 0)
        return;
    Kelto_StaticBVH_SplatBox xBox;
    // Large enough to overlap practically any box, so that the walk reaches as much of the tree as
    // it can.
    Kelto_StaticBVH::SplatQueryBox(xBox, Kelto_Bounding_Box(-1.0e30f, 1.0e30f, -1.0e30f, 1.0e30f, -1.0e30f, 1.0e30f));
    std::vector<u32> auStack = {0};
    u32 uVisits = 0;
    // Links are checked for range only, so nodes may point back at each other; the visit limit
    // ends such a walk.
    while (!auStack.empty() && ++uVisits < 100000)
    {
        const Kelto_StaticBVH_Node* pxNode = xTree.GetNode(auStack.back());
        auStack.pop_back();
        if (!pxNode)
            __builtin_trap();
        // One bit per child: a mask of 5 means children 0 and 2.
        const u32 uHits = Kelto_StaticBVH::OverlapChildren(*pxNode, xBox);
        for (int j = 0; j < 4; ++j)
        {
            if (!(uHits & (1u << j)))
                continue;
            if (pxNode->IsChildInner(j))
            {
                if (pxNode->GetChildIndex(j) >= xTree.GetNumberOfNodes())
                    __builtin_trap();
                auStack.push_back(pxNode->GetChildIndex(j));
            }
            else if (pxNode->GetChildItemCount(j))
            {
                // The end is exclusive. With 64 items, a leaf starting at 60 with 4 items ends at
                // 64 and passes; with 5 it traps. An item count of 0 means none was given, and
                // only the tree's own end applies.
                const u32 uEnd = pxNode->GetChildIndex(j) + pxNode->GetChildItemCount(j);
                if (uEnd > xTree.GetItemIndexEnd() || (uItems && uEnd > uItems))
                    __builtin_trap();
            }
        }
    }
}

void UseBVH(const uint8_t* pucData, size_t uSize)
{
    // The same bytes are read twice, each time into a fresh tree: 0 takes the overload without an
    // item count, 64 the one with it.
    for (u32 uItems : {0u, 64u})
    {
        Kelto_StaticBVH xTree;
        bool bRead = false;
        kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) {
            bRead = uItems ? xTree.ReadFromChunkStream(s, uItems) : xTree.ReadFromChunkStream(s);
        });
        // A refused read must leave the tree empty, not half filled.
        if (bRead)
            WalkBVH(xTree, uItems);
        else if (xTree.GetNumberOfNodes() != 0)
            __builtin_trap();
    }
}

std::vector<u8> WithKind(u8 ucKind, const std::vector<u8>& auc)
{
    std::vector<u8> aucOut = {ucKind};
    aucOut.insert(aucOut.end(), auc.begin(), auc.end());
    return aucOut;
}

// Neighbouring boxes overlap by 0.5 in x and grow in z: box 2 spans x 2 to 3.5 and z -2 to 0.5.
// The centres are left unwritten.
bool Fill(int iNumObjs, Kelto_Bounding_Box* pxBoxes, Kelto_Vector_3*)
{
    for (int i = 0; i < iNumObjs; ++i)
        pxBoxes[i] = Kelto_Bounding_Box((float)i, (float)i + 1.5f, 0.0f, 1.0f, (float)-i, 0.5f);
    return false;
}

void WriteSeeds()
{
    if (Kelto_AABB_Tree* pxTree = Kelto_AABB_Tree::Build(6, &Fill))
    {
        const std::vector<u8> auc = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
            const Kelto_Bounding_Box& x = pxTree->GetRootBox();
            // Written by hand in the order UseAABBTree reads: the count first, then the record
            // with the root box as min and max pairs and the nodes.
            s << pxTree->GetNumberOfObjects() << x.MinX << x.MaxX << x.MinY << x.MaxY << x.MinZ << x.MaxZ;
            for (u32 u = 0; u < pxTree->GetNumberOfNodes(); ++u)
                pxTree->GetNodes()[u].WriteToChunkStream(s);
        });
        kelto_fuzz::WriteSeed("aabb", WithKind(0, auc));
        delete pxTree;
    }
    Kelto_Bounding_Box axBoxes[5];
    Kelto_Vector_3 axCentres[5];
    for (int i = 0; i < 5; ++i)
    {
        // Box 0 has no depth in z, which gives the builder a flat box. The centres are the
        // midpoints: box 3 has (3.5, 1, 1.5).
        axBoxes[i] = Kelto_Bounding_Box((float)i, (float)i + 1.0f, 0.0f, 2.0f, 0.0f, (float)i);
        axCentres[i] = Kelto_Vector_3((float)i + 0.5f, 1.0f, (float)i * 0.5f);
    }
    Kelto_LBAABB_Tree xBuilder(5, axBoxes, axCentres);
    const Kelto_Vector_3 xNoOffset(0.0f, 0.0f, 0.0f);
    kelto_fuzz::WriteSeed("lbaabb", WithKind(1, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                         xBuilder.GetRunTimeTree()->WriteToChunkStream(s, xNoOffset);
                                     })));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // The modulo gives every first byte a kind, and the seeds' 0 and 1 stand for themselves. A
    // one-byte input still runs, with an empty body.
    switch (pucData[0] % 3)
    {
    case 0: UseAABBTree(pucData + 1, uSize - 1); break;
    case 1: UseLBAABBTree(pucData + 1, uSize - 1); break;
    default: UseBVH(pucData + 1, uSize - 1); break;
    }
    return 0;
}
