/*
 * Builds trees of bounding boxes over random input and checks their shape, byte-coded child boxes,
 * chunk reading and writing, and queries. A builder yields a run-time tree plus a leaf table that
 * maps leaf numbers to object numbers. Expected answers come from test-side walks that decode
 * boxes from the root down, and from brute-force scans over the decoded leaf boxes. The early
 * checks compare object numbers, while the query tests mostly compare leaf numbers. Query
 * callbacks append to one shared list, which has to be cleared before a query whose result is
 * read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto_maths_test_support.h"
#include "kelto_tree_test_support.h"

namespace
{
// Pairs an object number, already looked up in the leaf table, with the decoded box of its leaf.
// That box may be larger than the object's own box, because the codes have limited precision.
struct LeafBox
{
    u32 m_uObject;
    Kelto_Bounding_Box m_xBox;
};

// The walk the volume code does: decode each node's children from its box;
// child numbers at or past the inner count are leaves. Pruned by pfnKeep.
template <class TKeep>
void WalkLbaabbTree(const Kelto_LBAABB_RunTimeTree& xTree, const u32* puLeafTable, TKeep pfnKeep, std::vector<LeafBox>& axOut)
{
    // This counts inner nodes; a tree with n of them has n + 1 leaves.
    const u32 uCount = xTree.GetNumberOfNodes();
    // A single leaf has no inner node and so no codes to read: the root box is the leaf's box and
    // entry 0 of the table is its object.
    if (uCount == 0)
    {
        if (pfnKeep(xTree.GetRootBox()))
            axOut.push_back({puLeafTable[0], xTree.GetRootBox()});
        return;
    }
    struct Entry
    {
        u32 uNode;
        Kelto_Bounding_Box xBox;
    };
    // A node stores only codes relative to its parent's box, so the decoded box has to travel on
    // the stack with the node number.
    std::vector<Entry> axStack = {{0, xTree.GetRootBox()}};
    while (!axStack.empty())
    {
        const Entry e = axStack.back();
        axStack.pop_back();
        // Both children start as copies of the parent's box because decoding moves faces of the
        // boxes it is given.
        Kelto_Bounding_Box axChild[2] = {e.xBox, e.xBox};
        Kelto_LBAABB_Tree::DecodeChildBoxes(xTree.GetNodeCodes(e.uNode), axChild[0], axChild[1]);
        for (u32 c = 0; c < 2; ++c)
        {
            // Children are found by number, not by pointer. With 4 inner nodes, node 1 has
            // children 3 and 4: child 3 is an inner node, child 4 is leaf 4 - 4 = 0. Node 3 has
            // children 7 and 8, leaves 3 and 4.
            const u32 uChild = 2 * e.uNode + 1 + c;
            // Dropping a child drops its whole subtree. No hit is lost, since decoding only moves
            // faces inwards and a descendant's box stays within this one.
            if (!pfnKeep(axChild[c]))
                continue;
            if (uChild >= uCount)
                axOut.push_back({puLeafTable[uChild - uCount], axChild[c]});
            else
                axStack.push_back({uChild, axChild[c]});
        }
    }
}

// Sorting takes the walk order out of the comparison with a brute-force scan, and puts duplicates
// side by side for the uniqueness check in CheckTree.
std::vector<int> Objects(const std::vector<LeafBox>& axLeaves)
{
    std::vector<int> ai;
    for (const LeafBox& x : axLeaves)
        ai.push_back(static_cast<int>(x.m_uObject));
    return Sorted(ai);
}

std::vector<Kelto_Vector_3> Centres(const std::vector<Kelto_Bounding_Box>& axBoxes)
{
    std::vector<Kelto_Vector_3> ax;
    for (const Kelto_Bounding_Box& b : axBoxes)
        ax.push_back(b.GetCentre());
    return ax;
}

// Checks a tree in two passes. An unpruned walk collects the decoded box of each object, then
// pruned walks must find the same objects as a linear scan over those decoded boxes. The scan
// can't use the original boxes: the decoded ones may be larger and so meet queries the originals
// miss.
void CheckTree(const Kelto_LBAABB_RunTimeTree& xTree, const u32* puLeafTable, const std::vector<Kelto_Bounding_Box>& axBoxes,
               int iSeed)
{
    std::vector<LeafBox> axAll;
    WalkLbaabbTree(xTree, puLeafTable, [](const Kelto_Bounding_Box&) { return true; }, axAll);
    // The fatal checks here and on the object number come before the indexing that relies on them.
    ASSERT_EQ(axAll.size(), axBoxes.size());
    std::vector<Kelto_Bounding_Box> axDecoded(axBoxes.size());
    for (const LeafBox& x : axAll)
    {
        ASSERT_LT(x.m_uObject, axBoxes.size());
        // Decoded boxes may grow but must not cut into the object, or a query could miss it.
        EXPECT_TRUE((x.m_xBox).Contains(axBoxes[x.m_uObject])) << "object " << x.m_uObject;
        axDecoded[x.m_uObject] = x.m_xBox;
    }
    // Every object is one leaf.
    std::vector<int> aiAll = Objects(axAll);
    // With the leaf count and the number range already checked, having no duplicates proves that
    // the leaves are a permutation of the objects.
    EXPECT_EQ(std::unique(aiAll.begin(), aiAll.end()), aiAll.end());

    // Queries draw from a different seed than the boxes: seed 1 gives 1 * 31 + 7 = 38.
    TreeTestRandom xRandom(iSeed * 31 + 7);
    for (int q = 0; q < 60; ++q)
    {
        const Kelto_Bounding_Box xQuery = xRandom.Box(120.0f, 40.0f);
        std::vector<LeafBox> axHits;
        WalkLbaabbTree(xTree, puLeafTable, [&](const Kelto_Bounding_Box& b) { return b.Intersects(xQuery); }, axHits);
        EXPECT_EQ(Objects(axHits), BruteForceBoxQuery(axDecoded, xQuery)) << "box query " << q;

        const Kelto_Vector_3 o(xRandom.Float(-150, 150), xRandom.Float(-150, 150), xRandom.Float(-150, 150));
        const Kelto_Vector_3 d = xRandom.Direction();
        const Kelto_Vector_3 xInv = InverseDirection(d);
        const float fRange = xRandom.Float(0.0f, 300.0f);
        axHits.clear();
        WalkLbaabbTree(xTree, puLeafTable,
             [&](const Kelto_Bounding_Box& b) {
                 // Each box is tested against a fresh copy of the range, so nothing done to t in
                 // one test can shorten the ray for the next.
                 float t = fRange;
                 return b.IntersectsRay(o, xInv, t);
             },
             axHits);
        EXPECT_EQ(Objects(axHits), BruteForceRayQuery(axDecoded, o, d, fRange)) << "ray query " << q;
    }
}

// Writes 24 bytes in the order the box constructor takes its arguments, matching the root box that
// follows the count in a chunk.
void WriteBoxLbaabbTree(Kelto_Chunk_Stream& xStream, const Kelto_Bounding_Box& b)
{
    xStream << b.MinX << b.MaxX << b.MinY << b.MaxY << b.MinZ << b.MaxZ;
}

TEST(KeltoLBAABBTree, BuiltTreesAnswerLikeABruteForceScanAndRoundTrip)
{
    for (int iSeed = 1; iSeed <= 5; ++iSeed)
    {
        // The counts cover a tree with no inner node, one with a single inner node, and larger odd
        // and even leaf counts.
        for (int iCount : {1, 2, 5, 33, 400})
        {
            SCOPED_TRACE(testing::Message() << "seed " << iSeed << " count " << iCount);
            TreeTestRandom xRandom(iSeed);
            const std::vector<Kelto_Bounding_Box> axBoxes = xRandom.Boxes(iCount, 100.0f, 20.0f);
            const std::vector<Kelto_Vector_3> axCentres = Centres(axBoxes);
            Kelto_MathsAssertWatch xWatch;
            Kelto_LBAABB_Tree xBuilder(static_cast<u32>(iCount), axBoxes.data(), axCentres.data());
            EXPECT_FALSE(xWatch.ReportedAny()) << xWatch.Text();
            const Kelto_LBAABB_RunTimeTree& xTree = *xBuilder.GetRunTimeTree();
            EXPECT_EQ(xTree.GetNumberOfNodes(), static_cast<u32>(iCount - 1));
            CheckTree(xTree, xBuilder.GetLeafTable(), axBoxes, iSeed);

            Kelto_Chunk_Memory_Stream xOut(64, true);
            xTree.WriteToChunkStream(xOut, Kelto_Vector_3(0, 0, 0));
            // The chunk is a 4-byte count, a 24-byte root box and 12 bytes per double node, which
            // holds the six codes of two nodes. Five leaves make two double nodes, so 4 + 24 + 24
            // = 52 bytes.
            EXPECT_EQ(xOut.GetPosition(), 4u + 24u + 12u * xTree.GetNumberOfDoubleNodes());
            Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
            Kelto_LBAABB_RunTimeTree xRead;
            ASSERT_TRUE(xRead.ReadFromChunkStream(xIn));
            // The leaf table is not part of the chunk, so the tree read back is checked against
            // the builder's table.
            CheckTree(xRead, xBuilder.GetLeafTable(), axBoxes, iSeed);
        }
    }
}

TEST(KeltoLBAABBTree, ShapeFollowsTheLeafCount)
{
    const std::vector<Kelto_Bounding_Box> axOne = {Kelto_Bounding_Box(0, 1, 2, 3, 4, 5)};
    const std::vector<Kelto_Vector_3> axOneCentre = Centres(axOne);
    Kelto_LBAABB_Tree xOne(1, axOne.data(), axOneCentre.data());
    EXPECT_EQ(xOne.GetRunTimeTree()->GetNumberOfNodes(), 0u);
    EXPECT_EQ(xOne.GetRunTimeTree()->GetNumberOfDoubleNodes(), 0u);
    Kelto_Chunk_Memory_Stream xOut(64, true);
    // The offset is added to the root box on writing: MaxY is 3 + 20 = 23 and MaxZ is 5 + 30 = 35.
    // The chunk is just count and box, 28 bytes.
    xOne.GetRunTimeTree()->WriteToChunkStream(xOut, Kelto_Vector_3(10, 20, 30));
    ASSERT_EQ(xOut.GetPosition(), 28u);
    Kelto_Chunk_Memory_Stream xIn(28, static_cast<const void*>(xOut.GetBuffer()));
    Kelto_LBAABB_RunTimeTree xRead;
    ASSERT_TRUE(xRead.ReadFromChunkStream(xIn));
    EXPECT_EQ(xRead.GetNumberOfNodes(), 0u);
    const Kelto_Bounding_Box& r = xRead.GetRootBox();
    EXPECT_EQ(r.MinX, 10.0f);
    EXPECT_EQ(r.MaxY, 23.0f);
    EXPECT_EQ(r.MaxZ, 35.0f);

    TreeTestRandom xRandom(4);
    const std::vector<Kelto_Bounding_Box> axFive = xRandom.Boxes(5, 10.0f, 2.0f);
    const std::vector<Kelto_Vector_3> axFiveCentres = Centres(axFive);
    Kelto_LBAABB_Tree xFive(5, axFive.data(), axFiveCentres.data());
    EXPECT_EQ(xFive.GetRunTimeTree()->GetNumberOfNodes(), 4u);
    // Four inner nodes pair up into two double nodes.
    EXPECT_EQ(xFive.GetRunTimeTree()->GetNumberOfDoubleNodes(), 2u);
    // The table's order depends on how the builder splits the boxes, so the test sorts it and
    // requires each object once.
    std::vector<u32> auLeaves(xFive.GetLeafTable(), xFive.GetLeafTable() + 5);
    std::sort(auLeaves.begin(), auLeaves.end());
    EXPECT_EQ(auLeaves, std::vector<u32>({0, 1, 2, 3, 4}));

    Kelto_MathsAssertWatch xWatch;
    // Zero leaves give no run-time tree at all, so a caller that may pass an empty set has to test
    // the pointer for null.
    Kelto_LBAABB_Tree xNone(0, nullptr, nullptr);
    EXPECT_EQ(xNone.GetRunTimeTree(), nullptr);
    EXPECT_TRUE(xWatch.Reported("Trying to make a tree with zero leaves"));
}

TEST(KeltoLBAABBTree, CodesShrinkOneFacePerAxis)
{
    // The extents 127, 254 and 127 make one code step exactly 1, 2 and 1 units on x, y and z, so
    // exact comparison works.
    const Kelto_Bounding_Box P(0, 127, 0, 254, -127, 0);
    struct Case
    {
        // The first three codes move the left child's MinX, MaxY and MinZ; the last three move the
        // right child's MaxX, MinY and MaxZ. Positive codes raise a minimum, negative codes lower
        // a maximum, and the other three faces stay with the parent.
        s8 ac[6];
        Kelto_Bounding_Box xLeft;
        Kelto_Bounding_Box xRight;
    };
    // In the last case the left child gets MinX 0 + 10, MaxY 254 - 20 * 2 = 214 and MinZ -127 + 5
    // = -122. The right child gets MaxX 127 - 1, MinY 0 + 3 * 2 = 6 and MaxZ 0 - 127, which is
    // flat on z. A code of 127 moves a face right across the box.
    const Case axCases[] = {
        {{0, 0, 0, 0, 0, 0}, P, P},
        {{127, 0, 0, -127, 0, 0}, Kelto_Bounding_Box(127, 127, 0, 254, -127, 0), Kelto_Bounding_Box(0, 0, 0, 254, -127, 0)},
        {{10, -20, 5, -1, 3, -127},
         Kelto_Bounding_Box(10, 127, 0, 214, -122, 0),
         Kelto_Bounding_Box(0, 126, 6, 254, -127, -127)},
    };
    for (const Case& c : axCases)
    {
        Kelto_Bounding_Box xL = P, xR = P;
        Kelto_LBAABB_Tree::DecodeChildBoxes(c.ac, xL, xR);
        EXPECT_TRUE(xL.MinX == c.xLeft.MinX && xL.MaxX == c.xLeft.MaxX && xL.MinY == c.xLeft.MinY &&
                    xL.MaxY == c.xLeft.MaxY && xL.MinZ == c.xLeft.MinZ && xL.MaxZ == c.xLeft.MaxZ);
        EXPECT_TRUE(xR.MinX == c.xRight.MinX && xR.MaxX == c.xRight.MaxX && xR.MinY == c.xRight.MinY &&
                    xR.MaxY == c.xRight.MaxY && xR.MinZ == c.xRight.MinZ && xR.MaxZ == c.xRight.MaxZ);
    }
}

TEST(KeltoLBAABBTree, StepIsTheExtentDividedBy127)
{
    // Trees built elsewhere decode with a true division; multiplying by a
    // rounded 1/127 differs by one ulp for some extents.
    u32 uExtentsWhereTheFormsDiffer = 0;
    for (u32 u = 1; u <= 2000; ++u)
    {
        const float fExtent = static_cast<float>(u) * 0.37f;
        const Kelto_Bounding_Box P(1.0f, 1.0f + fExtent, 0, 1, 0, 1);
        // The step is taken from the stored faces, not from fExtent, because adding 1 to the
        // extent may already have rounded it.
        const float fStep = (P.MaxX - P.MinX) / 127.0f;
        if (fStep != (P.MaxX - P.MinX) * (1.0f / 127.0f))
            ++uExtentsWhereTheFormsDiffer;
        const s8 ac[6] = {3, 0, 0, -5, 0, 0};
        Kelto_Bounding_Box xL = P, xR = P;
        Kelto_LBAABB_Tree::DecodeChildBoxes(ac, xL, xR);
        // The comparison is exact on purpose: a tolerance would hide the one-ulp difference this
        // test is about.
        ASSERT_EQ(xL.MinX, P.MinX + 3.0f * fStep) << fExtent;
        ASSERT_EQ(xR.MaxX, P.MaxX + -5.0f * fStep) << fExtent;
    }
    // Guards the test itself: if the two forms agreed for all 2000 extents, the loop could not
    // tell them apart.
    EXPECT_GT(uExtentsWhereTheFormsDiffer, 0u);
}

TEST(KeltoLBAABBTree, DamagedChunksAreRefused)
{
    // Describes a chunk by the count it claims and the bytes the reader is really given.
    struct Case
    {
        const char* szName;
        u32 uCount;
        u32 uCodeBytes;
        u32 uHeaderBytes;
    };
    // Five leaves need two double nodes, 24 code bytes, and the first case supplies 23. A count of
    // 0xFFFFFFFF becomes 0 in 32 bits when one is added, so a size worked out from it could look
    // small enough to pass. The last case ends after the count and four of the six box values.
    const Case axCases[] = {
        {"codes cut short", 5, 24 - 1, 28},
        {"count far beyond the data", 0x7FFFFFFF, 24, 28},
        {"count that would wrap", 0xFFFFFFFF, 24, 28},
        {"box cut short", 3, 0, 20},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_Chunk_Memory_Stream xOut(64, true);
        xOut << static_cast<unsigned int>(c.uCount);
        WriteBoxLbaabbTree(xOut, Kelto_Bounding_Box(0, 1, 0, 1, 0, 1));
        for (u32 u = 0; u < c.uCodeBytes; ++u)
            xOut << static_cast<signed char>(0);
        // The full box is always written; the size handed to the reading stream is what cuts the
        // chunk short.
        const u32 uSize = c.uHeaderBytes + c.uCodeBytes;
        Kelto_Chunk_Memory_Stream xIn(uSize, static_cast<const void*>(xOut.GetBuffer()));
        Kelto_MathsAssertWatch xWatch;
        Kelto_LBAABB_RunTimeTree xTree;
        EXPECT_FALSE(xTree.ReadFromChunkStream(xIn));
        // A refused read must leave an empty tree, not one that claims nodes it has no codes for.
        EXPECT_EQ(xTree.GetNumberOfNodes(), 0u);
        EXPECT_TRUE(xWatch.ReportedAny());
    }
}
} // namespace

namespace
{
// The callbacks are plain functions that receive nothing but a leaf number, so their results have
// to go through this shared list. Entries stay until a test clears them.
std::vector<u32> s_auQueryLeaves;
bool RecordLeaf(u32 uLeaf)
{
    s_auQueryLeaves.push_back(uLeaf);
    return true;
}

// Has to be set before NestedQuery is used as a callback, which has no other way to reach the
// tree.
const Kelto_LBAABB_RunTimeTree* s_pxNestedTree = nullptr;
bool NestedQuery(u32 uLeaf)
{
    s_auQueryLeaves.push_back(uLeaf);
    // The root box meets all leaves, so a nested query that did run would add visibly to the list.
    s_pxNestedTree->QueryBox(s_pxNestedTree->GetRootBox(), &RecordLeaf);
    return true;
}

// Leaf numbers (not objects) in the order the walk records them: the second
// child before the first, the first child's subtree walked first.
std::vector<u32> RecordingOrder(const Kelto_LBAABB_RunTimeTree& xTree, const Kelto_Bounding_Box& xQuery)
{
    // Needs a tree of at least two leaves: unlike LeafBoxes, this walk has no branch for a tree
    // without inner nodes.
    const u32 uCount = xTree.GetNumberOfNodes();
    std::vector<u32> au;
    std::vector<std::pair<u32, Kelto_Bounding_Box>> axStack = {{0, xTree.GetRootBox()}};
    while (!axStack.empty())
    {
        const auto e = axStack.back();
        axStack.pop_back();
        Kelto_Bounding_Box axChild[2] = {e.second, e.second};
        Kelto_LBAABB_Tree::DecodeChildBoxes(xTree.GetNodeCodes(e.first), axChild[0], axChild[1]);
        // Counting down records a second-child leaf before its sibling. It also pushes the second
        // inner child first, so the first child is on top of the stack and its subtree is walked
        // next.
        for (int c = 1; c >= 0; --c)
        {
            if (!axChild[c].Intersects(xQuery))
                continue;
            const u32 uChild = 2 * e.first + 1 + c;
            if (uChild < uCount)
                axStack.push_back({uChild, axChild[c]});
            else
                au.push_back(uChild - uCount);
        }
    }
    return au;
}

// Each leaf's decoded box, by leaf number.
std::vector<Kelto_Bounding_Box> LeafBoxes(const Kelto_LBAABB_RunTimeTree& xTree)
{
    const u32 uCount = xTree.GetNumberOfNodes();
    // Leaves outnumber inner nodes by one, and each slot is filled by the walk below.
    std::vector<Kelto_Bounding_Box> axBoxes(uCount + 1);
    if (uCount == 0)
    {
        axBoxes[0] = xTree.GetRootBox();
        return axBoxes;
    }
    std::vector<std::pair<u32, Kelto_Bounding_Box>> axStack = {{0, xTree.GetRootBox()}};
    while (!axStack.empty())
    {
        const auto e = axStack.back();
        axStack.pop_back();
        Kelto_Bounding_Box axChild[2] = {e.second, e.second};
        Kelto_LBAABB_Tree::DecodeChildBoxes(xTree.GetNodeCodes(e.first), axChild[0], axChild[1]);
        for (u32 c = 0; c < 2; ++c)
        {
            const u32 uChild = 2 * e.first + 1 + c;
            if (uChild < uCount)
                axStack.push_back({uChild, axChild[c]});
            else
                axBoxes[uChild - uCount] = axChild[c];
        }
    }
    return axBoxes;
}

// Brings recorded leaf numbers to the sorted int form that the brute-force scans return.
std::vector<int> AsSortedInts(const std::vector<u32>& au)
{
    return Sorted(std::vector<int>(au.begin(), au.end()));
}
} // namespace

TEST(KeltoLBAABBTree, BoxAndRayQueriesAnswerLikeABruteForceScan)
{
    for (int iCount : {1, 2, 7, 300})
    {
        SCOPED_TRACE(testing::Message() << "count " << iCount);
        TreeTestRandom xRandom(iCount);
        const std::vector<Kelto_Bounding_Box> axBoxes = xRandom.Boxes(iCount, 100.0f, 20.0f);
        const std::vector<Kelto_Vector_3> axCentres = Centres(axBoxes);
        Kelto_LBAABB_Tree xBuilder(static_cast<u32>(iCount), axBoxes.data(), axCentres.data());
        const Kelto_LBAABB_RunTimeTree& xTree = *xBuilder.GetRunTimeTree();
        // These boxes are indexed by leaf number, so the scans return leaf numbers too and no leaf
        // table is needed.
        const std::vector<Kelto_Bounding_Box> axLeafBoxes = LeafBoxes(xTree);
        for (int q = 0; q < 80; ++q)
        {
            const Kelto_Bounding_Box xQuery = xRandom.Box(120.0f, 40.0f);
            s_auQueryLeaves.clear();
            xTree.QueryBox(xQuery, &RecordLeaf);
            EXPECT_EQ(AsSortedInts(s_auQueryLeaves), BruteForceBoxQuery(axLeafBoxes, xQuery)) << "box " << q;

            const Kelto_Vector_3 o(xRandom.Float(-150, 150), xRandom.Float(-150, 150), xRandom.Float(-150, 150));
            const Kelto_Vector_3 d = xRandom.Direction();
            const float fLength = xRandom.Float(0.0f, 300.0f);
            s_auQueryLeaves.clear();
            xTree.QueryRay(o, d, fLength, &RecordLeaf);
            // A random direction that comes out exactly straight up is left to the vertical check
            // below.
            if (d.y != 1.0f)
            {
                EXPECT_EQ(AsSortedInts(s_auQueryLeaves), BruteForceRayQuery(axLeafBoxes, o, d, fLength)) << "ray " << q;
            }

            // Straight up: x and z inside, the y ranges overlapping.
            s_auQueryLeaves.clear();
            xTree.QueryRay(o, Kelto_Vector_3(0, 1, 0), fLength, &RecordLeaf);
            std::vector<int> aiUp;
            for (size_t i = 0; i < axLeafBoxes.size(); ++i)
            {
                const Kelto_Bounding_Box& b = axLeafBoxes[i];
                // All bounds are inclusive. With o.y = 10 and a length of 5, a box whose MinY is
                // 15 is hit and one starting at 15.5 is not. The loop index rises, so the list is
                // already sorted.
                if (b.MinX <= o.x && o.x <= b.MaxX && b.MinZ <= o.z && o.z <= b.MaxZ && b.MaxY >= o.y &&
                    b.MinY <= o.y + fLength)
                    aiUp.push_back(static_cast<int>(i));
            }
            EXPECT_EQ(AsSortedInts(s_auQueryLeaves), aiUp) << "vertical " << q;
        }
        // A point on the corner of a leaf box: touching counts.
        s_auQueryLeaves.clear();
        // A box made from a single point has no size, so it meets leaf 0 just at its maximum
        // corner.
        xTree.QueryBox(Kelto_Bounding_Box(axLeafBoxes[0].GetMax()), &RecordLeaf);
        EXPECT_NE(std::find(s_auQueryLeaves.begin(), s_auQueryLeaves.end(), 0u), s_auQueryLeaves.end());
    }
}

TEST(KeltoLBAABBTree, BoxQueryHandsLeavesOverInBatchesNewestFirst)
{
    // 2500 leaves all hit: two full batches of 1024 and a last one of 452.
    TreeTestRandom xRandom(77);
    const std::vector<Kelto_Bounding_Box> axBoxes = xRandom.Boxes(2500, 50.0f, 10.0f);
    const std::vector<Kelto_Vector_3> axCentres = Centres(axBoxes);
    Kelto_LBAABB_Tree xBuilder(2500, axBoxes.data(), axCentres.data());
    const Kelto_LBAABB_RunTimeTree& xTree = *xBuilder.GetRunTimeTree();
    // Reaches far beyond the generated boxes, so no subtree is pruned and the recording order
    // covers all 2500 leaves.
    const Kelto_Bounding_Box xAll(-1000, 1000, -1000, 1000, -1000, 1000);
    const std::vector<u32> auRecorded = RecordingOrder(xTree, xAll);
    ASSERT_EQ(auRecorded.size(), 2500u);
    std::vector<u32> auExpected;
    for (size_t uStart = 0; uStart < auRecorded.size(); uStart += Kelto_LBAABB_RunTimeTree::QUERY_LEAF_BUFFER_SIZE)
    {
        const size_t uEnd = std::min(auRecorded.size(), uStart + Kelto_LBAABB_RunTimeTree::QUERY_LEAF_BUFFER_SIZE);
        // Reverses one batch at a time. For the first batch the reverse iterators start 2500 -
        // 1024 = 1476 from the end, so they yield entries 1023 down to 0. The last batch yields
        // 2499 down to 2048.
        auExpected.insert(auExpected.end(), auRecorded.rbegin() + (auRecorded.size() - uEnd),
                          auRecorded.rbegin() + (auRecorded.size() - uStart));
    }
    s_auQueryLeaves.clear();
    xTree.QueryBox(xAll, &RecordLeaf);
    // Left unsorted, because the order of delivery is what is being tested.
    EXPECT_EQ(s_auQueryLeaves, auExpected);
}

TEST(KeltoLBAABBTree, AQueryStartedFromACallbackIsRefused)
{
    TreeTestRandom xRandom(3);
    const std::vector<Kelto_Bounding_Box> axBoxes = xRandom.Boxes(10, 10.0f, 5.0f);
    const std::vector<Kelto_Vector_3> axCentres = Centres(axBoxes);
    Kelto_LBAABB_Tree xBuilder(10, axBoxes.data(), axCentres.data());
    s_pxNestedTree = xBuilder.GetRunTimeTree();
    Kelto_MathsAssertWatch xWatch;
    s_auQueryLeaves.clear();
    // If the nested queries ran, each of the 10 leaves would add 10 more, 110 in total.
    s_pxNestedTree->QueryBox(s_pxNestedTree->GetRootBox(), &NestedQuery);
    // Only the outer query's leaves: each nested one was refused.
    EXPECT_EQ(s_auQueryLeaves.size(), 10u);
    EXPECT_TRUE(xWatch.Reported("tree queries are not re-entrant"));
    // The next query runs normally.
    s_auQueryLeaves.clear();
    s_pxNestedTree->QueryBox(s_pxNestedTree->GetRootBox(), &RecordLeaf);
    // Ten leaves again show that the refusals did not leave the tree marked as busy.
    EXPECT_EQ(s_auQueryLeaves.size(), 10u);
}

// Boxes decoded once give every query the same leaves in the same order as
// boxes decoded during the walk (points, boxes, a query touching a leaf's
// corner, a NaN query that meets nothing, rays); clearing the tree drops them.
TEST(KeltoLBAABBTree, DecodedBoxesAnswerExactlyAsDecodingDuringTheWalk)
{
    for (int iCount : {1, 2, 7, 300})
    {
        SCOPED_TRACE(testing::Message() << "count " << iCount);
        TreeTestRandom xRandom(iCount + 11);
        const std::vector<Kelto_Bounding_Box> axBoxes = xRandom.Boxes(iCount, 100.0f, 20.0f);
        const std::vector<Kelto_Vector_3> axCentres = Centres(axBoxes);
        Kelto_LBAABB_Tree xBuilder(static_cast<u32>(iCount), axBoxes.data(), axCentres.data());
        Kelto_LBAABB_RunTimeTree& xTree = *xBuilder.GetRunTimeTree();
        // Appends five result lists per round: a box, a random point, a point on a leaf's corner,
        // a box touching a corner, and a ray. The later checks index the lists by this order, so
        // adding or moving a query here changes those indices.
        auto RunQueries = [&xTree, &axBoxes](std::vector<std::vector<u32>>& raauOut) {
            // Reseeding on each call makes both runs ask identical questions, which the comparison
            // of their results depends on.
            TreeTestRandom xQueries(5);
            auto QueryBox = [&](const Kelto_Bounding_Box& xQuery) {
                s_auQueryLeaves.clear();
                xTree.QueryBox(xQuery, &RecordLeaf);
                raauOut.push_back(s_auQueryLeaves);
            };
            for (int q = 0; q < 80; ++q)
            {
                QueryBox(xQueries.Box(120.0f, 40.0f));
                QueryBox(Kelto_Bounding_Box(
                    Kelto_Vector_3(xQueries.Float(-110, 110), xQueries.Float(-110, 110), xQueries.Float(-110, 110))));
                // The index wraps when there are fewer boxes than rounds: with 7 boxes, round 9
                // uses box 2.
                const Kelto_Bounding_Box& xLeaf = axBoxes[static_cast<size_t>(q) % axBoxes.size()];
                QueryBox(Kelto_Bounding_Box(Kelto_Vector_3(xLeaf.MaxX, xLeaf.MinY, xLeaf.MaxZ)));
                // Starts at the box's maximum corner and extends away from it, so the two share a
                // single point.
                QueryBox(Kelto_Bounding_Box(xLeaf.MaxX, xLeaf.MaxX + 1.0f, xLeaf.MaxY, xLeaf.MaxY + 1.0f,
                                            xLeaf.MaxZ, xLeaf.MaxZ + 1.0f));
                const Kelto_Vector_3 o(xQueries.Float(-150, 150), xQueries.Float(-150, 150), xQueries.Float(-150, 150));
                const Kelto_Vector_3 d = xQueries.Direction();
                s_auQueryLeaves.clear();
                xTree.QueryRay(o, d, xQueries.Float(0.0f, 300.0f), &RecordLeaf);
                raauOut.push_back(s_auQueryLeaves);
            }
        };
        std::vector<std::vector<u32>> aauWalkDecoded, aauDecodedOnce;
        EXPECT_FALSE(xTree.HasDecodedBoxes());
        RunQueries(aauWalkDecoded);
        xTree.DecodeAllBoxes();
        // A single leaf has no inner node to decode.
        EXPECT_EQ(iCount > 1, xTree.HasDecodedBoxes());
        RunQueries(aauDecodedOnce);
        // Lists are compared unsorted, so the order of the leaves has to match as well as the set.
        EXPECT_EQ(aauWalkDecoded, aauDecodedOnce);
        // Touching counts: a point on a leaf box's corner, and a box touching
        // it there, find that leaf.
        for (size_t q = 0; q < 80; ++q)
            for (size_t uQuery : {5 * q + 2, 5 * q + 3})
            {
                // Queries report leaf numbers, but the corner came from an object's box, so the
                // leaves are mapped back to objects first. For round 9, lists 47 and 48 must
                // contain object 2 when there are 7 boxes.
                std::vector<u32> auObjects;
                for (u32 uLeaf : aauDecodedOnce[uQuery])
                    auObjects.push_back(xBuilder.GetLeafTable()[uLeaf]);
                EXPECT_NE(std::find(auObjects.begin(), auObjects.end(), q % axBoxes.size()), auObjects.end());
            }
        s_auQueryLeaves.clear();
        const float fNaN = std::numeric_limits<float>::quiet_NaN();
        // Comparisons with NaN are false, so an overlap test that requires its comparisons to hold
        // rejects this box, while one that looks for a gap would accept it. The other bounds are
        // wide enough to meet all leaves.
        xTree.QueryBox(Kelto_Bounding_Box(-1e6f, 1e6f, fNaN, 1e6f, -1e6f, 1e6f), &RecordLeaf);
        EXPECT_TRUE(s_auQueryLeaves.empty());
        // Decoded boxes belong to the tree's current contents and must not outlive them.
        xTree.Clear();
        EXPECT_FALSE(xTree.HasDecodedBoxes());
    }
}
