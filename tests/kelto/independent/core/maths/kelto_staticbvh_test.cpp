/*
 * Builds trees with up to four children per node over seeded random boxes and checks that box and
 * ray walks agree with a plain scan of the same boxes. A tree goes from the creator into a byte
 * image and back through the chunk reader, so built and loaded trees face the same queries.
 * Answers are compared as original item indices, because a build may reorder its items. Further
 * tests pin down the child words and node layout of small trees, the older stored version, and the
 * refusal of damaged input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto_maths_test_support.h"
#include "kelto_tree_test_support.h"

namespace
{
// Items that remember their original index through any reordering.
class TestItems : public Kelto_StaticBVH_ItemSource
{
public:
    explicit TestItems(const std::vector<Kelto_Bounding_Box>& axBoxes) : m_axBoxes(axBoxes)
    {
        // Starts as the identity mapping, so hits need no special case when the creator never
        // reorders.
        for (size_t i = 0; i < axBoxes.size(); ++i)
            m_aiOriginal.push_back(static_cast<int>(i));
    }
    u32 GetNumberOfItems() const override { return static_cast<u32>(m_axBoxes.size()); }
    void GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& xOut) const override { xOut = m_axBoxes[uIndex]; }
    // Entry k of the new order is the old index of the item that moves to place k. With {2, 0, 1},
    // boxes A, B, C become C, A, B and m_aiOriginal becomes {2, 0, 1}.
    void ReorderItems(const u32* puNewOrder) override
    {
        ++m_iReorders;
        // Filled apart from the members, since writing in place would overwrite entries that a
        // later k still has to read.
        std::vector<Kelto_Bounding_Box> axBoxes;
        std::vector<int> aiOriginal;
        for (size_t k = 0; k < m_axBoxes.size(); ++k)
        {
            m_auLastOrder.push_back(puNewOrder[k]);
            axBoxes.push_back(m_axBoxes[puNewOrder[k]]);
            // Maps through the present mapping, not the raw index, so original indices survive
            // more than one reordering.
            aiOriginal.push_back(m_aiOriginal[puNewOrder[k]]);
        }
        m_axBoxes = axBoxes;
        m_aiOriginal = aiOriginal;
    }

    std::vector<Kelto_Bounding_Box> m_axBoxes;
    std::vector<int> m_aiOriginal;
    std::vector<u32> m_auLastOrder;
    int m_iReorders = 0;
};

// The owners' walk: an explicit stack, item children report their runs.
template <class TMask>
std::vector<int> WalkStaticBvh(const Kelto_StaticBVH& xBVH, const TestItems& xItems, TMask pfnMask)
{
    std::vector<int> aiHits;
    // Node 0 is the root and is pushed without a test, so a tree with no nodes has to leave here.
    if (xBVH.GetNumberOfNodes() == 0)
        return aiHits;
    std::vector<u32> auStack = {0};
    while (!auStack.empty())
    {
        const Kelto_StaticBVH_Node& xNode = *xBVH.GetNode(auStack.back());
        auStack.pop_back();
        const u32 uMask = pfnMask(xNode);
        for (int j = 0; j < 4; ++j)
        {
            // Bit j of the mask stands for child j: a mask of 6 visits children 1 and 2.
            if (!(uMask & (1u << j)))
                continue;
            // A non-zero item count marks an item child, whose index is the first item of a run.
            // With a count of zero the index is a node link, and index 0 then means an empty
            // child, because the root is nobody's child.
            if (xNode.GetChildItemCount(j))
            {
                for (u32 u = 0; u < xNode.GetChildItemCount(j); ++u)
                    aiHits.push_back(xItems.m_aiOriginal[xNode.GetChildIndex(j) + u]);
            }
            else
            {
                EXPECT_NE(xNode.GetChildIndex(j), 0u) << "an empty child overlapped";
                auStack.push_back(xNode.GetChildIndex(j));
            }
        }
    }
    // The stack visits children out of item order. Sorting puts the hits in the ascending order of
    // the scan, which the comparisons and the duplicate check need.
    return Sorted(aiHits);
}

// Keeps the walk's hits that the scan also found. aiExact must be ascending for the binary search.
// A walk of {1, 2, 5, 7} against a scan of {2, 7} gives {2, 7} and passes; a walk that missed 7
// would give {2} and fail.
std::vector<int> Filter(const std::vector<int>& aiItems, const std::vector<Kelto_Bounding_Box>& axBoxes, const std::vector<int>& aiExact)
{
    std::vector<int> aiKept;
    for (int i : aiItems)
        if (std::binary_search(aiExact.begin(), aiExact.end(), i))
            aiKept.push_back(i);
    (void)axBoxes;
    return aiKept;
}

// With one item per child the walk is exact; an item child of several items
// reports them all and the owner's own test sorts them out, so then the walk
// must report a superset that holds every item a scan finds.
void ExpectWalkMatches(const std::vector<int>& aiWalk, const std::vector<int>& aiScan,
                       const std::vector<Kelto_Bounding_Box>& axOriginal, bool bExact, const char* szWhat, int q)
{
    // The walk is sorted, so an item reported twice shows up as equal neighbours. This has to look
    // at the unfiltered list, since the filter would hide a repeated item that the scan did not
    // find.
    EXPECT_EQ(std::adjacent_find(aiWalk.begin(), aiWalk.end()), aiWalk.end()) << szWhat << " " << q;
    if (bExact)
        EXPECT_EQ(aiWalk, aiScan) << szWhat << " " << q;
    else
        EXPECT_EQ(Filter(aiWalk, axOriginal, aiScan), aiScan) << szWhat << " " << q;
}

// Runs 60 rounds of one box query and one ray query. axOriginal must be in the order the boxes had
// before the build, because the walk translates its hits back to those indices.
void CheckAgainstBruteForceStaticbvh(const Kelto_StaticBVH& xBVH, const TestItems& xItems,
                            const std::vector<Kelto_Bounding_Box>& axOriginal, int iSeed, bool bExact)
{
    TreeTestRandom xRandom(iSeed * 101 + 3);
    for (int q = 0; q < 60; ++q)
    {
        // Query corners reach beyond the 100 units used for the trees' boxes, so some queries lie
        // at the edge or miss. Every tenth may be up to 400 wide and cover much of the tree.
        const Kelto_Bounding_Box xQuery = xRandom.Box(120.0f, q % 10 == 0 ? 400.0f : 40.0f);
        Kelto_StaticBVH_SplatBox xSplat;
        Kelto_StaticBVH::SplatQueryBox(xSplat, xQuery);
        ExpectWalkMatches(
            WalkStaticBvh(xBVH, xItems, [&](const Kelto_StaticBVH_Node& n) { return Kelto_StaticBVH::OverlapChildren(n, xSplat); }),
            BruteForceBoxQuery(axOriginal, xQuery), axOriginal, bExact, "box query", q);

        const Kelto_Vector_3 o(xRandom.Float(-150, 150), xRandom.Float(-150, 150), xRandom.Float(-150, 150));
        const Kelto_Vector_3 d = xRandom.Direction();
        // Every third ray is unlimited in practice; the others have a range that can end before,
        // inside or behind a box.
        const float fRange = q % 3 == 0 ? 1.0e30f : xRandom.Float(0.0f, 300.0f);
        Kelto_StaticBVH_SplatRay xRay;
        // The ray is prepared once and reused for each node of the walk, while the range is handed
        // over anew with each node test.
        Kelto_StaticBVH::SplatRay(xRay, o, d);
        ExpectWalkMatches(WalkStaticBvh(xBVH, xItems,
                               [&](const Kelto_StaticBVH_Node& n) {
                                   return Kelto_StaticBVH::RayOverlapChildren(n, xRay, fRange);
                               }),
                          BruteForceRayQuery(axOriginal, o, d, fRange), axOriginal, bExact, "ray query", q);
    }
}

// Version 2 stored form: version, node count, first item node, the nodes.
std::vector<u8> StoredForm(u32 uVersion, const std::vector<Kelto_StaticBVH_Node>& axNodes, u32 uFirstItemNode)
{
    Kelto_Chunk_Memory_Stream xOut(64, true);
    xOut << static_cast<unsigned int>(uVersion) << static_cast<unsigned int>(axNodes.size());
    // Earlier forms have no such field, so uFirstItemNode is ignored for them and the nodes follow
    // the count directly.
    if (uVersion >= 2)
        xOut << static_cast<unsigned int>(uFirstItemNode);
    if (!axNodes.empty())
        xOut.Write(static_cast<u32>(axNodes.size() * sizeof(Kelto_StaticBVH_Node)), axNodes.data());
    // Copies the bytes out, because the stream that holds the buffer ends with this function.
    return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
}

// Returns a copy, so a test can damage the nodes and leave the tree itself intact.
std::vector<Kelto_StaticBVH_Node> Nodes(const Kelto_StaticBVH& xBVH)
{
    return std::vector<Kelto_StaticBVH_Node>(xBVH.GetNodes(), xBVH.GetNodes() + xBVH.GetNumberOfNodes());
}

TEST(KeltoStaticBVH, CreatedTreesAnswerLikeABruteForceScanAndRoundTrip)
{
    for (int iSeed = 1; iSeed <= 4; ++iSeed)
    {
        // Covers less than one full node, exactly one full node, the first size that needs a
        // second node, and deeper trees.
        for (int iCount : {1, 3, 4, 5, 12, 77, 1000})
        {
            for (bool bReorder : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "seed " << iSeed << " count " << iCount << " reorder " << bReorder);
                // Seeded anew for both layouts, so the plain and the reordered build get identical
                // boxes.
                TreeTestRandom xRandom(iSeed);
                const std::vector<Kelto_Bounding_Box> axBoxes = xRandom.Boxes(iCount, 100.0f, 20.0f);
                TestItems xItems(axBoxes);
                Kelto_StaticBVH xBVH;
                Kelto_StaticBVH_Creator xCreator;
                Kelto_MathsAssertWatch xWatch;
                xCreator.Create(xBVH, xItems, bReorder);
                EXPECT_FALSE(xWatch.ReportedAny()) << xWatch.Text();
                // The creator must call back exactly once when asked to reorder, even for a single
                // item, and otherwise not at all.
                EXPECT_EQ(xItems.m_iReorders, bReorder ? 1 : 0);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(xBVH.GetNodes()) % 128, 0u);
                // Without reordering each child holds one item and the walk must equal the scan.
                // Reordering may put several items under one child, so only a superset is asked
                // for.
                CheckAgainstBruteForceStaticbvh(xBVH, xItems, axBoxes, iSeed, !bReorder);

                const std::vector<u8> aucStored = StoredForm(2, Nodes(xBVH), xBVH.GetFirstItemNode());
                Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucStored.size()), static_cast<const void*>(aucStored.data()));
                Kelto_StaticBVH xRead;
                ASSERT_TRUE(xRead.ReadFromChunkStream(xIn, static_cast<u32>(iCount)));
                EXPECT_EQ(xRead.GetFirstItemNode(), xBVH.GetFirstItemNode());
                // Loading does not touch the items, so the loaded tree is walked with the same
                // xItems and its mapping.
                CheckAgainstBruteForceStaticbvh(xRead, xItems, axBoxes, iSeed, !bReorder);
            }
        }
    }
}

// Every size, in both layouts, stays within the node estimate and passes the
// checks a loaded tree must pass.
TEST(KeltoStaticBVH, CreatedTreesOfEverySizePassTheLoadChecks)
{
    std::vector<int> aiCounts;
    for (int i = 1; i <= 70; ++i)
        aiCounts.push_back(i);
    // 256, 1024 and 4096 are powers of four, where a tree with four children per node is just
    // full; one item fewer or more tests both sides of that step.
    for (int i : {255, 256, 257, 1023, 1024, 1025, 4095, 4096, 4097, 10000})
        aiCounts.push_back(i);
    for (int iCount : aiCounts)
    {
        for (bool bReorder : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "count " << iCount << " reorder " << bReorder);
            TreeTestRandom xRandom(iCount);
            TestItems xItems(xRandom.Boxes(iCount, 100.0f, 5.0f));
            Kelto_StaticBVH xBVH;
            Kelto_MathsAssertWatch xWatch;
            Kelto_StaticBVH_Creator().Create(xBVH, xItems, bReorder);
            EXPECT_FALSE(xWatch.ReportedAny()) << xWatch.Text();
            const std::vector<u8> aucStored = StoredForm(2, Nodes(xBVH), xBVH.GetFirstItemNode());
            Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucStored.size()), static_cast<const void*>(aucStored.data()));
            Kelto_StaticBVH xRead;
            EXPECT_TRUE(xRead.ReadFromChunkStream(xIn, static_cast<u32>(iCount)));
            // One past the highest item index in the tree, so it equals the count when the last
            // item is present.
            EXPECT_EQ(xRead.GetItemIndexEnd(), static_cast<u32>(iCount));
            // Every item is reachable exactly once from the root.
            Kelto_StaticBVH_SplatBox xAll;
            // Bounds are given as minimum and maximum per axis. This box holds all the generated
            // boxes, so the walk must enter every child that is not empty.
            Kelto_StaticBVH::SplatQueryBox(xAll, Kelto_Bounding_Box(-1e9f, 1e9f, -1e9f, 1e9f, -1e9f, 1e9f));
            const std::vector<int> aiAll =
                WalkStaticBvh(xBVH, xItems, [&](const Kelto_StaticBVH_Node& n) { return Kelto_StaticBVH::OverlapChildren(n, xAll); });
            // Stops the test on a wrong size, because the loop below indexes up to iCount. With
            // the right size and a sorted list, finding i at place i proves that no item is lost
            // or doubled.
            ASSERT_EQ(aiAll.size(), static_cast<size_t>(iCount));
            for (int i = 0; i < iCount; ++i)
                EXPECT_EQ(aiAll[i], i);
        }
    }
}

TEST(KeltoStaticBVH, ThreeItemsMakeOneNodeWithAnEmptyChild)
{
    TestItems xItems({Kelto_Bounding_Box(0, 1, 0, 1, 0, 1), Kelto_Bounding_Box(2, 3, 0, 1, 0, 1),
                      Kelto_Bounding_Box(4, 5, 0, 1, 0, 1)});
    Kelto_StaticBVH xBVH;
    Kelto_StaticBVH_Creator().Create(xBVH, xItems, false);
    ASSERT_EQ(xBVH.GetNumberOfNodes(), 1u);
    const Kelto_StaticBVH_Node& xNode = *xBVH.GetNode(0);
    // A child word carries the index above the low eight bits and the item count within them, so
    // child 2 is 0x201: one item, starting at item 2.
    for (u32 j = 0; j < 3; ++j)
        EXPECT_EQ(xNode.m_auChildren[j], (j << 8) | 1u);
    EXPECT_EQ(xNode.m_auChildren[3], 0u);
    Kelto_StaticBVH_SplatBox xSplat;
    Kelto_StaticBVH::SplatQueryBox(xSplat, Kelto_Bounding_Box(-1e30f, 1e30f, -1e30f, 1e30f, -1e30f, 1e30f));
    // 7 is binary 0111: the empty fourth child stays out even for a query this large, which is
    // what lets a walk follow set bits without testing for empty children.
    EXPECT_EQ(Kelto_StaticBVH::OverlapChildren(xNode, xSplat), 7u);
    // Touching a face counts.
    Kelto_StaticBVH::SplatQueryBox(xSplat, Kelto_Bounding_Box(3, 4, 1, 2, 1, 2));
    // The query starts at x = 3, where item 1 ends, and stops at x = 4, where item 2 begins. Item
    // 0 ends at x = 1 and is missed, which leaves bits 1 and 2, or 6.
    EXPECT_EQ(Kelto_StaticBVH::OverlapChildren(xNode, xSplat), 6u);
    Kelto_StaticBVH_SplatRay xRay;
    Kelto_StaticBVH::SplatRay(xRay, Kelto_Vector_3(-10, 0.5f, 0.5f), Kelto_Vector_3(1, 0, 0));
    EXPECT_EQ(Kelto_StaticBVH::RayOverlapChildren(xNode, xRay, 1e30f), 7u);
    // From x = -10 the ray enters the boxes at distances 10, 12 and 14, so a range of 11 reaches
    // only the first.
    EXPECT_EQ(Kelto_StaticBVH::RayOverlapChildren(xNode, xRay, 11.0f), 1u);
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(xBVH.GetNode(1), nullptr);
        EXPECT_TRUE(xWatch.Reported("Code bug: invalid index"));
    }
}

TEST(KeltoStaticBVH, ReorderingTwelveItemsGroupsThem)
{
    std::vector<Kelto_Bounding_Box> axBoxes;
    for (int i = 0; i < 12; ++i)
        axBoxes.push_back(Kelto_Bounding_Box(i * 2.0f, i * 2.0f + 1, 0, 1, 0, 1));
    TestItems xItems(axBoxes);
    Kelto_StaticBVH xBVH;
    Kelto_StaticBVH_Creator().Create(xBVH, xItems, true);
    // Twelve items need three nodes here: two inner children with four single items each, and two
    // item children with runs of two, 4 + 4 + 2 + 2 in all.
    const Kelto_StaticBVH_Node& xRoot = *xBVH.GetNode(0);
    EXPECT_TRUE(xRoot.IsChildInner(0));
    EXPECT_TRUE(xRoot.IsChildInner(1));
    EXPECT_EQ(xRoot.GetChildIndex(0), 1u);
    EXPECT_EQ(xRoot.GetChildIndex(1), 2u);
    EXPECT_EQ(xRoot.GetChildItemCount(2), 2u);
    EXPECT_EQ(xRoot.GetChildItemCount(3), 2u);
    for (u32 n : {1u, 2u})
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(xBVH.GetNode(n)->GetChildItemCount(j), 1u);
    // Slot 0's items come first in the new order, then slot 1's, 2's and 3's.
    EXPECT_EQ(xBVH.GetNode(1)->GetChildIndex(0), 0u);
    EXPECT_EQ(xBVH.GetNode(2)->GetChildIndex(0), 4u);
    EXPECT_EQ(xRoot.GetChildIndex(2), 8u);
    EXPECT_EQ(xRoot.GetChildIndex(3), 10u);
    // The root has item children of its own, so the first node with items is node 0.
    EXPECT_EQ(xBVH.GetFirstItemNode(), 0u);
}

TEST(KeltoStaticBVH, VersionOneIndicesAreImplicit)
{
    std::vector<Kelto_StaticBVH_Node> axNodes(5);
    // Gives all children the same box and a zero word. The root keeps its zero words, so the links
    // 1 to 4 expected below can only come from the load.
    for (Kelto_StaticBVH_Node& n : axNodes)
        for (int j = 0; j < 4; ++j)
            n.SetChild(j, Kelto_Bounding_Box(0, 1, 0, 1, 0, 1), 0);
    // Numbers the items straight through the four lower nodes: node 3, child 1 gets 4 * 2 + 1 = 9,
    // and the last child of node 4 gets 15.
    for (u32 i = 1; i < 5; ++i)
        for (u32 j = 0; j < 4; ++j)
            axNodes[i].m_auChildren[j] = ((4 * (i - 1) + j) << 8) | 1u;
    const std::vector<u8> aucStored = StoredForm(1, axNodes, 0);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucStored.size()), static_cast<const void*>(aucStored.data()));
    Kelto_StaticBVH xBVH;
    ASSERT_TRUE(xBVH.ReadFromChunkStream(xIn, 16));
    // This form does not store the value, so the load has to work it out: node 0 has only links
    // and node 1 is the first with items.
    EXPECT_EQ(xBVH.GetFirstItemNode(), 1u);
    for (u32 j = 0; j < 4; ++j)
        EXPECT_EQ(xBVH.GetNode(0)->GetChildIndex(static_cast<int>(j)), j + 1);
    EXPECT_EQ(xBVH.GetNode(3)->m_auChildren[1], (9u << 8) | 1u);
    EXPECT_EQ(xBVH.GetItemIndexEnd(), 16u);
}

TEST(KeltoStaticBVH, DamagedChunksAreRefused)
{
    TreeTestRandom xRandom(8);
    TestItems xItems(xRandom.Boxes(60, 100.0f, 10.0f));
    Kelto_StaticBVH xBuilt;
    Kelto_StaticBVH_Creator().Create(xBuilt, xItems, false);
    const std::vector<Kelto_StaticBVH_Node> axNodes = Nodes(xBuilt);
    // The damage functions below write to nodes 0, 1 and 2 without a check of their own.
    ASSERT_GT(axNodes.size(), 3u);

    struct Case
    {
        const char* szName;
        u32 uVersion;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*pfnDamage)(std::vector<Kelto_StaticBVH_Node>&);
        u32 uFirstItemNode;
        // Shortens only the length given to the stream; the stored node count still promises all
        // the nodes.
        u32 uDropBytes;
        u32 uItems;
    };
    // A word with a zero low byte is a node link: 1u << 8 leads to node 1, and 0xFFFFFFu << 8 is
    // the largest index a word can hold. (59u << 8) | 2u claims items 59 and 60, where 59 is the
    // last of 60.
    const Case axCases[] = {
        {"version too new", 3, [](std::vector<Kelto_StaticBVH_Node>&) {}, 0, 0, 60},
        {"version too old", 0, [](std::vector<Kelto_StaticBVH_Node>&) {}, 0, 0, 60},
        {"link back to the root", 2, [](std::vector<Kelto_StaticBVH_Node>& n) { n[2].m_auChildren[0] = 1u << 8; }, 0, 0, 60},
        {"link past the nodes", 2, [](std::vector<Kelto_StaticBVH_Node>& n) { n[0].m_auChildren[0] = 0xFFFFFFu << 8; }, 0, 0, 60},
        {"two parents", 2,
         [](std::vector<Kelto_StaticBVH_Node>& n) {
             n[0].m_auChildren[0] = 1u << 8;
             n[0].m_auChildren[1] = 1u << 8;
         },
         0, 0, 60},
        {"items past the count", 2, [](std::vector<Kelto_StaticBVH_Node>& n) { n[1].m_auChildren[0] = (59u << 8) | 2u; }, 0, 0, 60},
        {"first item node past the nodes", 2, [](std::vector<Kelto_StaticBVH_Node>&) {}, 1000, 0, 60},
        {"nodes cut short", 2, [](std::vector<Kelto_StaticBVH_Node>&) {}, 0, 64, 60},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<Kelto_StaticBVH_Node> axDamaged = axNodes;
        c.pfnDamage(axDamaged);
        const std::vector<u8> aucStored = StoredForm(c.uVersion, axDamaged, c.uFirstItemNode);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucStored.size()) - c.uDropBytes,
                                      static_cast<const void*>(aucStored.data()));
        // Made anew for each case, so a report from one case cannot satisfy the next.
        Kelto_MathsAssertWatch xWatch;
        Kelto_StaticBVH xBVH;
        EXPECT_FALSE(xBVH.ReadFromChunkStream(xIn, c.uItems));
        // A refused load must leave an empty tree, with neither a node count nor a node pointer
        // left over.
        EXPECT_EQ(xBVH.GetNumberOfNodes(), 0u);
        EXPECT_EQ(xBVH.GetNodes(), nullptr);
        EXPECT_TRUE(xWatch.ReportedAny());
    }
    // A count beyond any level's tree is refused before anything is allocated.
    Kelto_Chunk_Memory_Stream xOut(64, true);
    // Only a header, with no node bytes behind the huge count.
    xOut << 2u << 0x7FFFFFFFu << 0u;
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    Kelto_MathsAssertWatch xWatch;
    Kelto_StaticBVH xBVH;
    EXPECT_FALSE(xBVH.ReadFromChunkStream(xIn));
}
} // namespace
