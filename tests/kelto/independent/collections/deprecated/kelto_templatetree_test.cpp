/*
 * Tests an ordered key/value tree: balance, iteration, traversal, parent lookup and node memory.
 * Many tests store ten times the key as the value, so a value that ends up under the wrong key
 * shows. While an iterator exists or Traverse runs, the tree refuses additions and puts removals
 * off until the outermost of them ends. The memory tests compare the byte count of the memory
 * manager before and after, so nothing else may allocate from it between the two readings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/core_assertwatch.h"

// Lets a test build a tree that does not rebalance.
struct Kelto_TemplateTree_TestAccess
{
    // Call this on an empty tree: nodes added earlier have already been placed by the balancing
    // insertion.
    template <class TREE> static void SetAutobalance(TREE& xTree, bool bAutobalance)
    {
        xTree.m_bAutobalance = bAutobalance;
    }
};

namespace
{
typedef Kelto_TemplateTree<u32, u32> Tree;
typedef Kelto_TemplateTree_It<u32, u32> TreeIt;

// Fits only trees whose values are ten times their keys. The iterator lives in the loop alone, so
// the tree can be changed again when this returns.
std::vector<u32> Keys(Tree& xTree)
{
    std::vector<u32> x;
    for (TreeIt xIt(&xTree); !xIt.Done(); xIt.Next())
    {
        x.push_back(xIt.GetCurrentKey());
        EXPECT_EQ(*xIt.GetCurrent(), xIt.GetCurrentKey() * 10);
    }
    return x;
}

// Counts up to the first power of two that is not below n: 1000 gives 10, since 512 is too small
// and 1024 is enough. 1 gives 0.
u32 Log2Ceil(u32 n)
{
    u32 l = 0;
    while ((1u << l) < n)
        ++l;
    return l;
}

// The tree must not be empty: GetKeys answers nullptr then and there is no last index. The caller
// owns the array and has to delete it.
u32 RootKey(const Tree& xTree)
{
    u32* pxKeys = xTree.GetKeys(); // children before parent: the root comes last
    const u32 uRoot = pxKeys[xTree.GetNumberOfNodes() - 1];
    delete[] pxKeys;
    return uRoot;
}

// Gives the keys 1 to n. The seed is fixed, so two calls with the same arguments give the same
// order, and a failing run can be repeated.
std::vector<u32> Order(const char* szKind, u32 n)
{
    std::vector<u32> x(n);
    for (u32 u = 0; u < n; ++u)
        x[u] = u + 1;
    if (std::string(szKind) == "descending")
        std::reverse(x.begin(), x.end());
    else if (std::string(szKind) == "random")
        std::shuffle(x.begin(), x.end(), std::mt19937(1234));
    return x;
}
} // namespace

TEST(TemplateTree, AscendingSevenGivesRootFourDepthThree)
{
    Tree xTree;
    for (u32 u = 1; u <= 7; ++u)
        ASSERT_NE(xTree.Add(u, u * 10), nullptr);
    // Seven keys fill three levels exactly, with 4 above 2 and 6. Without rebalancing, ascending
    // keys would make a chain seven deep.
    EXPECT_EQ(xTree.GetDepth(), 3u);
    EXPECT_EQ(RootKey(xTree), 4u);
    EXPECT_EQ(Keys(xTree), (std::vector<u32>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(xTree.Add(4, 0), nullptr); // duplicate
    EXPECT_EQ(xTree.GetNumberOfNodes(), 7);
    Core_AssertWatch xWatch;
    xTree.RemoveAll();
    EXPECT_TRUE(xWatch.Quiet());
    EXPECT_EQ(xTree.GetNumberOfNodes(), 0);
    EXPECT_EQ(xTree.GetKeys(), nullptr);
}

TEST(TemplateTree, StaysBalancedForEveryInsertOrderAndRemoval)
{
    for (const char* szKind : {"ascending", "descending", "random"})
    {
        for (u32 n : {15u, 100u, 1000u, 4096u})
        {
            SCOPED_TRACE(std::string(szKind) + " " + std::to_string(n));
            Tree xTree;
            for (u32 u : Order(szKind, n))
                ASSERT_NE(xTree.Add(u, u * 10), nullptr);
            // For 1000 keys this allows 2 * 10 + 1 = 21 levels.
            EXPECT_LE(xTree.GetDepth(), 2 * Log2Ceil(n) + 1);
            std::vector<u32> xKeys = Keys(xTree);
            ASSERT_EQ(xKeys.size(), n);
            EXPECT_TRUE(std::is_sorted(xKeys.begin(), xKeys.end()));
            for (u32 u = 1; u <= n; ++u)
                ASSERT_NE(xTree.Find(u, false), nullptr);

            // Remove every other key (in the same kind of order).
            u32 uRemoved = 0;
            for (u32 u : Order(szKind, n))
            {
                if (u % 2 == 0)
                {
                    ASSERT_TRUE(xTree.Remove(u));
                    ++uRemoved;
                }
            }
            // Outside an iteration, removing a key that is absent answers false.
            EXPECT_FALSE(xTree.Remove(2));
            const u32 uLeft = n - uRemoved;
            EXPECT_EQ(xTree.GetNumberOfNodes(), static_cast<s32>(uLeft));
            // The bound is taken from the smaller count, so removals have to keep the tree
            // balanced too.
            EXPECT_LE(xTree.GetDepth(), 2 * Log2Ceil(uLeft) + 1);
            xKeys = Keys(xTree);
            ASSERT_EQ(xKeys.size(), uLeft);
            // Only the odd keys are left, so index 0 holds 1, index 1 holds 3 and so on.
            for (u32 u = 0; u < uLeft; ++u)
                EXPECT_EQ(xKeys[u], 2 * u + 1);
            Core_AssertWatch xWatch;
            xTree.RemoveAll();
            EXPECT_TRUE(xWatch.Quiet()) << xWatch.Text();
        }
    }
}

TEST(TemplateTree, RemovalDuringIterationIsDeferred)
{
    // uAt is the key at which the walk stops to ask for the removals in xRemove.
    struct Case
    {
        const char* szName;
        u32 uAt;
        std::vector<u32> xRemove;
    } axCases[] = {
        {"current", 3, {3}},
        {"earlier", 5, {1, 2}},
        {"later", 2, {6, 7}},
        {"absent and twice", 4, {9, 4, 4}},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        Tree xTree;
        for (u32 u = 1; u <= 7; ++u)
            xTree.Add(u, u * 10);
        std::vector<u32> xSeen;
        {
            // The removals are carried out by the time this iterator is gone, so the checks on the
            // remaining keys have to come after the block.
            TreeIt xIt(&xTree);
            for (; !xIt.Done(); xIt.Next())
            {
                xSeen.push_back(xIt.GetCurrentKey());
                if (xIt.GetCurrentKey() != xCase.uAt)
                    continue;
                EXPECT_FALSE(xTree.CanModify());
                // During an iteration Remove only notes the key. It answers true even for 9, which
                // is not in the tree, and for 4 the second time.
                for (u32 u : xCase.xRemove)
                    EXPECT_TRUE(xTree.Remove(u));
                EXPECT_EQ(xTree.GetNumberOfNodes(), 7);
                Core_AssertWatch xWatch;
                // Additions are not put off like removals: they are refused with an assertion and
                // are lost.
                EXPECT_EQ(xTree.Add(100, 0), nullptr);
                EXPECT_TRUE(xWatch.Saw("Cannot add a binary-tree node during iteration."));
            }
        }
        // The snapshot still visits every node.
        EXPECT_EQ(xSeen, (std::vector<u32>{1, 2, 3, 4, 5, 6, 7}));
        std::vector<u32> xExpect;
        // 9 was never in the tree and the second 4 finds nothing, so neither changes what is
        // expected.
        for (u32 u = 1; u <= 7; ++u)
            if (std::find(xCase.xRemove.begin(), xCase.xRemove.end(), u) == xCase.xRemove.end())
                xExpect.push_back(u);
        EXPECT_EQ(Keys(xTree), xExpect);
        EXPECT_TRUE(xTree.CanModify());
    }
}

TEST(TemplateTree, NestedIterationsAndManyDeferredRemovals)
{
    Tree xTree;
    for (u32 u = 1; u <= 50; ++u)
        xTree.Add(u, u * 10);
    {
        TreeIt xOuter(&xTree);
        {
            TreeIt xInner(&xTree);
            // More removals than the tree had nodes at the first deferral: the
            // pending list has to grow.
            for (u32 u = 1; u <= 50; ++u)
                xTree.Remove(u);
            // The second round brings the pending list to 100 entries for 50 nodes, each key
            // twice.
            for (u32 u = 1; u <= 50; ++u)
                xTree.Remove(u);
        }
        // The end of the inner iteration must not carry out the removals while the outer one still
        // walks the nodes.
        EXPECT_EQ(xTree.GetNumberOfNodes(), 50);
        u32 uCount = 0;
        for (; !xOuter.Done(); xOuter.Next())
            ++uCount;
        EXPECT_EQ(uCount, 50u);
    }
    EXPECT_EQ(xTree.GetNumberOfNodes(), 0);

    Core_AssertWatch xWatch;
    // An end without a beginning is reported and must not upset the count of open iterations, or
    // the tree would stay locked.
    xTree.EndIteration();
    EXPECT_TRUE(xWatch.Saw("Mismatch between call to \"BeginIteration()\" and \"EndIteration\"."));
    EXPECT_TRUE(xTree.CanModify());
}

namespace
{
// This form of visitor gets only a key and a value, so it reaches the tree through this pointer.
// It has to be set before the traversal starts.
Tree* g_pxTraversed = nullptr;
std::vector<u32> g_xVisited;

// Removes the odd keys, including the node being visited, and tries an addition at each node,
// which must fail.
void VisitRemovingCurrent(u32 uKey, u32* puValue)
{
    g_xVisited.push_back(uKey);
    EXPECT_EQ(*puValue, uKey * 10);
    if (uKey % 2)
    {
        EXPECT_TRUE(g_pxTraversed->Remove(uKey));
    }
    EXPECT_EQ(g_pxTraversed->Add(1000 + uKey, 0), nullptr);
}

// Answering false ends the traversal, and 4 itself is still recorded. pData has to point to a
// vector of keys.
bool VisitUntilFour(u32 uKey, u32*, void* pData)
{
    static_cast<std::vector<u32>*>(pData)->push_back(uKey);
    return uKey != 4;
}

bool VisitConstRemoving(u32 uKey, u32, void*)
{
    g_pxTraversed->Remove(uKey);
    return true;
}
} // namespace

TEST(TemplateTree, TraversalDefersRemovalsAndRefusesAdditions)
{
    Tree xTree;
    for (u32 u = 1; u <= 7; ++u)
        xTree.Add(u, u * 10);
    g_pxTraversed = &xTree;
    g_xVisited.clear();
    {
        Core_AssertWatch xWatch;
        xTree.Traverse(VisitRemovingCurrent);
        EXPECT_TRUE(xWatch.Saw("Cannot add a binary-tree node during a traversal."));
    }
    // Children before parents.
    EXPECT_EQ(g_xVisited, (std::vector<u32>{1, 3, 2, 5, 7, 6, 4}));
    // The odd keys went when the traversal ended, not during it: 2 was still visited after its
    // children 1 and 3.
    EXPECT_EQ(Keys(xTree), (std::vector<u32>{2, 4, 6}));

    std::vector<u32> xStopped;
    xTree.Traverse(VisitUntilFour, &xStopped);
    // 4 is still the root and therefore comes last.
    EXPECT_EQ(xStopped, (std::vector<u32>{2, 6, 4}));
    xStopped.clear();
    xTree.Add(1, 10);
    xTree.Traverse(VisitUntilFour, &xStopped);
    EXPECT_EQ(xStopped.back(), 4u);

    // A traversal inside an iteration leaves the removals to the iteration's end.
    {
        TreeIt xIt(&xTree);
        xTree.Traverse(VisitRemovingCurrent);
        // The visitor asked for the removal of 1, but the iterator is still open, so all four
        // nodes remain.
        EXPECT_EQ(xTree.GetNumberOfNodes(), 4);
    }
    EXPECT_EQ(Keys(xTree), (std::vector<u32>{2, 4, 6}));

    Core_AssertWatch xWatch;
    // A const traversal reports each removal but keeps it pending. 2, 4 and 6 therefore survive
    // until an ordinary traversal ends.
    xTree.TraverseConst(VisitConstRemoving, nullptr);
    EXPECT_TRUE(xWatch.Saw("Cannot delete during const traversal!"));
    EXPECT_EQ(xTree.GetNumberOfNodes(), 3);
    xTree.Traverse(VisitUntilFour, &xStopped); // next traversal end performs them
    EXPECT_EQ(xTree.GetNumberOfNodes(), 0);
    g_pxTraversed = nullptr;
}

TEST(TemplateTree, ParentLookupFindOrAddAndReplaceKey)
{
    Tree xParent, xChild;
    xParent.Add(5, 50);
    xChild.Add(1, 10);
    // From here on a lookup with true as its second argument goes on to the parent when the child
    // lacks the key; with false it stays in the child.
    xChild.SetParent(&xParent);
    ASSERT_NE(xChild.Find(5, true), nullptr);
    EXPECT_EQ(*xChild.Find(5, true), 50u);
    EXPECT_EQ(xChild.Find(5, false), nullptr);

    bool bFound = false;
    EXPECT_EQ(*xChild.FindOrAdd(1, &bFound, false), 10u);
    EXPECT_TRUE(bFound);
    // The key is missing, so a new entry with the value 0 is made and the flag turns false.
    u32* puNew = xChild.FindOrAdd(2, &bFound, false);
    ASSERT_NE(puNew, nullptr);
    EXPECT_FALSE(bFound);
    EXPECT_EQ(*puNew, 0u);

    EXPECT_FALSE(xChild.ReplaceKey(1, 5)); // new key exists in the parent
    EXPECT_FALSE(xChild.ReplaceKey(9, 3)); // old key absent
    // The value moves along with the key: 10 is found under 3 afterwards, and the node count stays
    // at 2.
    EXPECT_TRUE(xChild.ReplaceKey(1, 3));
    EXPECT_EQ(*xChild.Find(3, false), 10u);
    EXPECT_EQ(xChild.Find(1, false), nullptr);
    EXPECT_EQ(xChild.GetNumberOfNodes(), 2);
    {
        // The iterator need not be advanced; its existence alone blocks the replacement.
        Kelto_TemplateTree_It<u32, u32> xIt(&xChild);
        Core_AssertWatch xWatch;
        EXPECT_FALSE(xChild.ReplaceKey(3, 4));
        EXPECT_TRUE(xWatch.Saw("Cannot replace a binary-tree node during iteration."));
    }

    // Values with destructors and built from one argument.
    Kelto_TemplateTree<u32, std::string> xNames;
    ASSERT_NE(xNames.Emplace(1, "one"), nullptr);
    ASSERT_NE(xNames.Add(2, std::string(64, 'x')), nullptr);
    EXPECT_EQ(*xNames.Find(1, false), "one");
    xNames.Remove(2);
}

// Nodes live in chunks the tree owns: a value is destroyed when its node goes
// (not when its chunk does), nodes freed by removals are reused, and a tree
// emptied by removals, by RemoveAll or by its destructor holds no memory.
TEST(TemplateTree, ChunkedNodesDestroyValuesReuseNodesAndReturnAllMemory)
{
    // The use count shows how many copies are alive: this one plus one for each node that holds
    // the value.
    std::shared_ptr<int> pxShared = std::make_shared<int>(7);
    const std::size_t uBytesBefore = Kelto_MemoryManagement_GetCurrentBytes();
    {
        Kelto_TemplateTree<u32, std::shared_ptr<int>> xTree;
        for (u32 u = 1; u <= 100; ++u)
            ASSERT_NE(nullptr, xTree.Add(u, pxShared));
        EXPECT_EQ(101, pxShared.use_count());
        const std::size_t uBytesFull = Kelto_MemoryManagement_GetCurrentBytes();
        for (u32 u = 1; u <= 100; u += 2)
            EXPECT_TRUE(xTree.Remove(u));
        // 1 + 50: the values of the removed nodes are destroyed at once, although their chunks
        // stay.
        EXPECT_EQ(51, pxShared.use_count());
        // Refilled into the freed nodes: no new chunk.
        for (u32 u = 1; u <= 100; u += 2)
            ASSERT_NE(nullptr, xTree.Add(u + 1000, pxShared));
        EXPECT_EQ(uBytesFull, Kelto_MemoryManagement_GetCurrentBytes());
        // A duplicate key gives its node back and keeps no copy of the value.
        EXPECT_EQ(nullptr, xTree.Add(2, pxShared));
        EXPECT_EQ(101, pxShared.use_count());
        // Takes out the new keys and the even ones in turn. With the last node the chunks have to
        // go too, while the tree itself lives on.
        for (u32 u = 1; u <= 100; u += 2)
        {
            EXPECT_TRUE(xTree.Remove(u + 1000));
            EXPECT_TRUE(xTree.Remove(u + 1));
        }
        EXPECT_EQ(0, xTree.GetNumberOfNodes());
        EXPECT_EQ(1, pxShared.use_count());
        EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());

        for (u32 u = 0; u < 20; ++u)
            xTree.Add(u, pxShared);
        xTree.RemoveAll();
        EXPECT_EQ(1, pxShared.use_count());
        EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());
        // Filled once more and left full, so that the destructor has to release the values and the
        // chunks.
        for (u32 u = 0; u < 20; ++u)
            xTree.Add(u, pxShared);
        EXPECT_TRUE(xTree.Find(19, false));
    }
    EXPECT_EQ(1, pxShared.use_count());
    EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());
}

TEST(TemplateTree, ReadOnlyWalkVisitsInOrderAndStops)
{
    Tree xTree;
    for (u32 u : {5u, 1u, 9u, 3u, 7u})
        xTree.Add(u, u * 10);
    std::vector<u32> xSeen;
    // The visitor answers false at 7, after recording it, so 9 is never reached.
    static_cast<const Tree&>(xTree).VisitInOrderConst([&](u32 uKey, u32 uValue) {
        EXPECT_EQ(uKey * 10, uValue);
        xSeen.push_back(uKey);
        return uKey < 7;
    });
    EXPECT_EQ((std::vector<u32>{1, 3, 5, 7}), xSeen);
    // It leaves the tree open to changes.
    EXPECT_TRUE(xTree.CanModify());
}

// A tree of small nodes keeps its first two in the tree object itself: it
// allocates nothing until a third, the values there are destroyed like any
// other, and they serve again once the chunks have been given back.
TEST(TemplateTree, FirstTwoNodesLiveInTheTreeItself)
{
    // It cannot be copied, so its values have to be built in place by Emplace. Each destructor
    // call counts once in the caller's variable, which must outlive the tree.
    struct Counted
    {
        explicit Counted(s32* piDestroyed) : m_piDestroyed(piDestroyed) {}
        Counted(const Counted&) = delete;
        ~Counted() { ++*m_piDestroyed; }
        s32* m_piDestroyed;
    };
    s32 iDestroyed = 0;
    const std::size_t uBytesBefore = Kelto_MemoryManagement_GetCurrentBytes();
    {
        Kelto_TemplateTree<u32, Counted> xTree;
        ASSERT_NE(nullptr, xTree.Emplace(1, &iDestroyed));
        ASSERT_NE(nullptr, xTree.Emplace(2, &iDestroyed));
        EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());
        ASSERT_NE(nullptr, xTree.Emplace(3, &iDestroyed));
        EXPECT_LT(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());
        for (u32 u = 1; u <= 3; ++u)
            EXPECT_NE(nullptr, xTree.Find(u, false)) << u;

        // 1 was among the first two nodes and 3 was added after them, so this removes one of each
        // kind.
        EXPECT_TRUE(xTree.Remove(1));
        EXPECT_TRUE(xTree.Remove(3));
        EXPECT_EQ(2, iDestroyed);
        EXPECT_TRUE(xTree.Remove(2));
        EXPECT_EQ(3, iDestroyed);
        EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());

        for (u32 u = 10; u > 0; --u)
            ASSERT_NE(nullptr, xTree.Emplace(u, &iDestroyed));
        {
            std::vector<u32> xSeen;
            // push_back returns nothing, so the comma supplies the true that keeps the walk going.
            xTree.VisitInOrder([&](u32 uKey, const Counted&) { return xSeen.push_back(uKey), true; });
            EXPECT_EQ(Order("ascending", 10), xSeen);
        }
        xTree.RemoveAll();
        // Three from the first round and ten from this one.
        EXPECT_EQ(13, iDestroyed);
        EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());

        ASSERT_NE(nullptr, xTree.Emplace(5, &iDestroyed));
        ASSERT_NE(nullptr, xTree.Emplace(6, &iDestroyed));
        EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());
        EXPECT_EQ(13, iDestroyed);
    }
    // The last two were still in the tree and are destroyed along with it.
    EXPECT_EQ(15, iDestroyed);
    EXPECT_EQ(uBytesBefore, Kelto_MemoryManagement_GetCurrentBytes());
}

// The in-order walks keep their way back on a stack of their own; a tree
// deeper than that stack (here one that does not rebalance, built from
// descending keys into a chain of lower children) still walks in order, and
// stops where the visitor says, inside or beyond the stack's reach.
TEST(TemplateTree, InOrderWalkOfATreeDeeperThanItsStack)
{
    Tree xTree;
    Kelto_TemplateTree_TestAccess::SetAutobalance(xTree, false);
    // Each key is smaller than all before it, so the chain is 200 nodes deep with 1 at the bottom,
    // where the walk starts.
    for (u32 u : Order("descending", 200))
        ASSERT_NE(nullptr, xTree.Add(u, u * 10));
    // 0 is not a key, so that round visits the whole tree.
    for (u32 uStop : {0u, 100u, 170u})
    {
        std::vector<u32> xSeen, xSeenConst;
        auto fnVisit = [&](std::vector<u32>& rx, u32 uKey, u32 uValue) {
            EXPECT_EQ(uKey * 10, uValue);
            rx.push_back(uKey);
            return uKey != uStop;
        };
        xTree.VisitInOrder([&](u32 uKey, u32 uValue) { return fnVisit(xSeen, uKey, uValue); });
        static_cast<const Tree&>(xTree).VisitInOrderConst(
            [&](u32 uKey, u32 uValue) { return fnVisit(xSeenConst, uKey, uValue); });
        const std::vector<u32> xAll = Order("ascending", 200);
        // Key k stands at index k - 1, so taking uStop entries includes the key the visitor
        // stopped at: for 100, the keys 1 to 100.
        const std::vector<u32> xExpected(xAll.begin(), uStop ? xAll.begin() + uStop : xAll.end());
        EXPECT_EQ(xExpected, xSeen) << uStop;
        EXPECT_EQ(xExpected, xSeenConst) << uStop;
    }
    // Walks that were cut short must leave the tree open to changes as well.
    EXPECT_TRUE(xTree.CanModify());
}
