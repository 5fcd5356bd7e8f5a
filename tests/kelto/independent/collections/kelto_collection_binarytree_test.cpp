#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/core/core_assertwatch.h"

namespace
{
typedef Kelto_Collection_BinaryTree<u32, u32> BTree;

std::vector<u32> KeysCollectionBinarytree(const BTree& xTree)
{
    std::vector<u32> x;
    for (BTree::Iterator xIt = xTree.Begin(); xIt.IsValid(); xIt.Next())
    {
        x.push_back(xIt.GetKey());
        EXPECT_EQ(xIt.GetValue(), xIt.GetKey() + 1000);
    }
    return x;
}

// Checks the stored heights and balances against the real shape; answers the height.
int CheckShape(const BTree::Node* pxNode)
{
    if (!pxNode)
        return -1;
    const int iLower = CheckShape(pxNode->m_pxLower) + 1;
    const int iHigher = CheckShape(pxNode->m_pxHigher) + 1;
    EXPECT_EQ(pxNode->m_uHeight, std::max(iLower, iHigher));
    EXPECT_EQ(pxNode->m_iBalance, iHigher - iLower);
    return std::max(iLower, iHigher);
}

int Log2CeilCollectionBinarytree(u32 n)
{
    int l = 0;
    while ((1u << l) < n)
        ++l;
    return l;
}

std::vector<u32> OrderCollectionBinarytree(const std::string& sKind, u32 n, u32 uSeed = 99)
{
    std::vector<u32> x(n);
    for (u32 u = 0; u < n; ++u)
        x[u] = u + 1;
    if (sKind == "descending")
        std::reverse(x.begin(), x.end());
    else if (sKind == "random")
        std::shuffle(x.begin(), x.end(), std::mt19937(uSeed));
    return x;
}
} // namespace

TEST(BinaryTree, AscendingSevenAndTheSingleRotationRule)
{
    BTree xTree;
    EXPECT_TRUE(xTree.IsEmpty());
    EXPECT_FALSE(xTree.Begin().IsValid());
    for (u32 u = 1; u <= 7; ++u)
        ASSERT_NE(xTree.Insert(u, u + 1000), nullptr);
    EXPECT_EQ(xTree.GetHeight(), 2);
    EXPECT_EQ(xTree.GetRoot()->m_xKey, 4u);
    EXPECT_EQ(KeysCollectionBinarytree(xTree), (std::vector<u32>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(xTree.Insert(3, 0), nullptr);
    EXPECT_EQ(xTree.GetSize(), 7u);

    // A lower child leaning the other way by one gets a single rotation.
    BTree xZigZag;
    for (u32 u : {3u, 1u, 2u})
        xZigZag.Insert(u, u + 1000);
    EXPECT_EQ(xZigZag.GetRoot()->m_xKey, 1u);
    EXPECT_EQ(KeysCollectionBinarytree(xZigZag), (std::vector<u32>{1, 2, 3}));
    CheckShape(xZigZag.GetRoot());
}

TEST(BinaryTree, HeightBoundAfterAscendingDescendingAndRandomInserts)
{
    for (const char* szKind : {"ascending", "descending", "random"})
    {
        for (u32 n : {31u, 500u, 5000u})
        {
            SCOPED_TRACE(std::string(szKind) + " " + std::to_string(n));
            BTree xTree;
            for (u32 u : OrderCollectionBinarytree(szKind, n))
                ASSERT_NE(xTree.Insert(u, u + 1000), nullptr);
            EXPECT_EQ(CheckShape(xTree.GetRoot()), xTree.GetHeight());
            // Heights count edges here, depths count nodes in the template
            // tree: the same bound of 2 log2(n) + 1 levels.
            EXPECT_LE(xTree.GetHeight() + 1, 2 * Log2CeilCollectionBinarytree(n) + 1);
            std::vector<u32> xKeys = KeysCollectionBinarytree(xTree);
            ASSERT_EQ(xKeys.size(), n);
            EXPECT_TRUE(std::is_sorted(xKeys.begin(), xKeys.end()));

            // Remove two thirds in another random order.
            u32 uLeft = n;
            for (u32 u : OrderCollectionBinarytree("random", n, 7))
            {
                if (u % 3 == 0)
                    continue;
                ASSERT_TRUE(xTree.Remove(u));
                --uLeft;
            }
            EXPECT_FALSE(xTree.Remove(1));
            EXPECT_EQ(xTree.GetSize(), static_cast<u32>(uLeft));
            EXPECT_EQ(CheckShape(xTree.GetRoot()), xTree.GetHeight());
            EXPECT_LE(xTree.GetHeight() + 1, 2 * Log2CeilCollectionBinarytree(uLeft) + 1);
            xKeys = KeysCollectionBinarytree(xTree);
            ASSERT_EQ(xKeys.size(), uLeft);
            for (u32 u = 0; u < uLeft; ++u)
                EXPECT_EQ(xKeys[u], 3 * (u + 1));
        }
    }
}

TEST(BinaryTree, FindEraseAndTwoChildRemoval)
{
    BTree xTree;
    for (u32 u : {50u, 30u, 70u, 20u, 40u, 60u, 80u, 65u})
        xTree.Insert(u, u + 1000);
    EXPECT_FALSE(xTree.Find(55).IsValid());
    BTree::Iterator xInvalid = xTree.Find(55);
    EXPECT_FALSE(xTree.Erase(xInvalid));

    // 70 has two children: its place goes to the smallest key above it.
    BTree::Iterator xIt = xTree.Find(60);
    ASSERT_TRUE(xIt.IsValid());
    EXPECT_EQ(xIt.GetValue(), 1060u);
    xIt.Next();
    EXPECT_EQ(xIt.GetKey(), 65u);
    ASSERT_TRUE(xTree.Remove(70));
    EXPECT_EQ(KeysCollectionBinarytree(xTree), (std::vector<u32>{20, 30, 40, 50, 60, 65, 80}));
    CheckShape(xTree.GetRoot());

    // Erasing while walking: every key whose value is even... i.e. all of them.
    for (BTree::Iterator xWalk = xTree.Find(40); xWalk.IsValid();)
    {
        const u32 uKey = xWalk.GetKey();
        ASSERT_TRUE(xTree.Erase(xWalk));
        if (xWalk.IsValid())
        {
            EXPECT_GT(xWalk.GetKey(), uKey);
        }
    }
    EXPECT_EQ(KeysCollectionBinarytree(xTree), (std::vector<u32>{20, 30}));

    BTree::Iterator xAt = xTree.InsertIt(25, 1025);
    ASSERT_TRUE(xAt.IsValid());
    EXPECT_EQ(xAt.GetKey(), 25u);
    xAt.Next();
    EXPECT_EQ(xAt.GetKey(), 30u);
    EXPECT_FALSE(xTree.InsertIt(25, 0).IsValid());

    // Erase from Begin empties a larger tree too.
    for (u32 u = 100; u < 400; ++u)
        xTree.Insert(u, u + 1000);
    for (BTree::Iterator xAll = xTree.Begin(); xAll.IsValid();)
        xTree.Erase(xAll);
    EXPECT_TRUE(xTree.IsEmpty());
}

TEST(BinaryTree, AutobalanceSwitchAndDeepUnbalancedTree)
{
    BTree xTree;
    xTree.SetAutobalance(false);
    for (u32 u = 40; u >= 1; --u) // a 40-level chain down the lower side
        xTree.Insert(u, u + 1000);
    {
        Core_AssertWatch xWatch;
        xTree.SetAutobalance(true);
        EXPECT_TRUE(xWatch.Saw("Cannot set a template-tree to autobalance if it already contains unbalanced data."));
    }
    EXPECT_FALSE(xTree.GetAutobalance());
    {
        // Deeper than the iterator's stack: reported, and the walk ends
        // rather than skipping keys.
        Core_AssertWatch xWatch;
        u32 uCount = 0;
        for (BTree::Iterator xIt = xTree.Begin(); xIt.IsValid(); xIt.Next())
            ++uCount;
        EXPECT_EQ(uCount, 0u);
        EXPECT_FALSE(xWatch.Quiet());
    }
    xTree.Clear();
    EXPECT_TRUE(xTree.IsEmpty());
    {
        // Ascending keys make the chain down the higher side: the walk gives
        // the keys in order while its stack lasts, then reports and ends
        // without writing past the stack.
        for (u32 u = 1; u <= 40; ++u)
            xTree.Insert(u, u + 1000);
        Core_AssertWatch xWatch;
        u32 uExpected = 1;
        for (BTree::Iterator xIt = xTree.Begin(); xIt.IsValid(); xIt.Next())
            EXPECT_EQ(xIt.GetKey(), uExpected++);
        EXPECT_GT(uExpected, 1u);
        EXPECT_LE(uExpected, 33u);
        EXPECT_TRUE(xWatch.Saw("Binary-tree is too deep for its iterator's stack."));
        xTree.Clear();
    }
    xTree.SetAutobalance(true);
    EXPECT_TRUE(xTree.GetAutobalance());
    xTree.Clear();
    EXPECT_TRUE(xTree.GetAutobalance());
}

TEST(BinaryTree, ValuesWithDestructorsAndCustomOrder)
{
    struct Greater
    {
        bool operator()(u16 a, u16 b) const { return a > b; }
    };
    Kelto_Collection_BinaryTree<u16, std::string, Greater> xTree;
    for (u16 u = 0; u < 20; ++u)
        xTree.Insert(u, std::string(40, static_cast<char>('a' + u)));
    std::vector<u16> xKeys;
    for (auto xIt = xTree.Begin(); xIt.IsValid(); xIt.Next())
        xKeys.push_back(xIt.GetKey());
    EXPECT_EQ(xKeys.front(), 19);
    EXPECT_EQ(xKeys.back(), 0);
    EXPECT_EQ(xTree.Find(3).GetValue(), std::string(40, 'd'));
    xTree.Remove(3);
    EXPECT_FALSE(xTree.Find(3).IsValid());
}

namespace
{
// Hands out at most a fixed number of node-sized blocks.
class LimitedAllocator : public Kelto_CollectionAllocator
{
public:
    explicit LimitedAllocator(int iLimit) : m_iLimit(iLimit) {}
    void* Allocate(u32 uSize) override
    {
        if (m_iLive >= m_iLimit)
            return nullptr;
        ++m_iLive;
        m_uLastSize = uSize;
        return ::operator new(uSize);
    }
    void Deallocate(void* pv) override
    {
        --m_iLive;
        ::operator delete(pv);
    }
    void* AllocateArray(u32, u32) override { return nullptr; }
    void DeallocateArray(void*) override {}
    int m_iLimit;
    int m_iLive = 0;
    u32 m_uLastSize = 0;
};
} // namespace

TEST(BinaryTree, NodesComeFromTheAllocator)
{
    LimitedAllocator xAllocator(3);
    {
        Kelto_Collection_BinaryTree<u32, std::string> xTree(&xAllocator);
        for (u32 u = 0; u < 3; ++u)
            ASSERT_NE(xTree.Insert(u, std::string(30, 'x')), nullptr);
        EXPECT_EQ(xAllocator.m_uLastSize, sizeof(Kelto_CollectionNode_BinaryTree<u32, std::string>));
        // An exhausted allocator refuses the insertion and leaves the tree as it was.
        EXPECT_EQ(xTree.Insert(9, "y"), nullptr);
        EXPECT_EQ(xTree.GetSize(), 3u);
        // A duplicate gives its node back.
        EXPECT_TRUE(xTree.Remove(1));
        EXPECT_EQ(xTree.Insert(2, "dup"), nullptr);
        EXPECT_EQ(xAllocator.m_iLive, 2);
    }
    EXPECT_EQ(xAllocator.m_iLive, 0);
}

// A copy holds the source's entries in key order; assignment first empties the
// target, and a copy of an unbalanced chain is built balanced.
TEST(BinaryTree, CopyAndAssignmentTakeTheEntriesInKeyOrder)
{
    BTree xSource;
    xSource.SetAutobalance(false);
    for (u32 u = 1; u <= 7; ++u)
        xSource.Insert(u, u * 10);
    ASSERT_EQ(xSource.GetRoot()->m_xKey, 1u);

    const BTree xCopy(xSource);
    BTree xAssigned;
    xAssigned.Insert(99, 1);
    xAssigned = xSource;
    for (const BTree* pxTree : {&xCopy, static_cast<const BTree*>(&xAssigned)})
    {
        std::vector<u32> auKeys;
        for (BTree::Iterator xIt = pxTree->GetBegin(); xIt.IsIterating(); ++xIt)
            auKeys.push_back(xIt.GetKey() * 1000 + *xIt.GetData());
        EXPECT_EQ(auKeys, (std::vector<u32>{1010, 2020, 3030, 4040, 5050, 6060, 7070}));
    }
    EXPECT_EQ(xCopy.GetHeight(), 2);
    EXPECT_TRUE(xCopy.GetAutobalance());
}
