/*
 * Pins down the doubly linked list from outside: its sentinels, its iterators, where its nodes
 * come from and when its values are destroyed. Forward and Backward turn a list into a plain
 * vector along the two link directions, so one comparison checks order and links together. Tests
 * with pools build the pool first, then the allocator over it, then the list in an inner block.
 * The list is thus gone before the pool's count is read, and a node not given back shows as a
 * count above zero.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto_collection_testsupport.h"

namespace
{
typedef Kelto_Collection_LinkedList<int> List;

std::vector<int> Forward(const List& x)
{
    std::vector<int> xOut;
    for (auto it = x.Begin(); it.IsValid(); ++it)
        xOut.push_back(*it.GetData());
    return xOut;
}

// Starts at the node before the back sentinel and follows the previous links until it meets a
// sentinel. An empty list gives an empty vector, since the first node looked at is then the front
// sentinel.
std::vector<int> Backward(const List& x)
{
    std::vector<int> xOut;
    for (auto* pxNode = x.GetBackSentinel()->GetPrevious(); !pxNode->IsSentinel(); pxNode = pxNode->GetPrevious())
        xOut.push_back(*pxNode->GetData());
    return xOut;
}

// The pool hands out blocks of one size, so that size has to be the list's own node type, links
// included, and not sizeof(int).
const u32 kNodeSize = static_cast<u32>(sizeof(List::ElementNode));
} // namespace

TEST(CollectionLinkedList, NewListAndSentinels)
{
    List x;
    EXPECT_TRUE(x.IsEmpty());
    EXPECT_EQ(x.GetSize(), 0u);
    EXPECT_EQ(x.GetFront(), nullptr);
    EXPECT_EQ(x.GetBack(), nullptr);
    EXPECT_EQ(x.Begin(), x.End());
    EXPECT_TRUE(x.Begin().IsDone());
    // On its outer side each sentinel links to itself, so a walk that steps too far stays on the
    // sentinel instead of reaching a null pointer.
    EXPECT_EQ(x.GetFrontSentinel()->GetPrevious(), x.GetFrontSentinel());
    EXPECT_EQ(x.GetBackSentinel()->GetNext(), x.GetBackSentinel());
    EXPECT_FALSE(x.PopFront());
    EXPECT_FALSE(x.PopBack());
    x.Clear();
    EXPECT_EQ(x.Begin(), x.End());
}

TEST(CollectionLinkedList, PushesAtBothEndsAndWalksBothWays)
{
    List x;
    x.PushFront(1);
    x.PushBack(2);
    x.PushFront(3);
    EXPECT_EQ(Forward(x), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(Backward(x), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(*x.GetFront(), 3);
    EXPECT_EQ(*x.GetBack(), 2);
    auto it = x.End();
    // Stepping on from End stays at End.
    ++it;
    EXPECT_EQ(it, x.End());
    auto itNew = x.PushBackIterator(4);
    EXPECT_EQ(*itNew.GetData(), 4);
}

TEST(CollectionLinkedList, EraseRemoveAndInsert)
{
    List x;
    for (int i : {1, 2, 1, 3})
        x.PushBack(i);
    EXPECT_TRUE(x.Remove(1)); // the one nearer the front
    EXPECT_EQ(Forward(x), (std::vector<int>{2, 1, 3}));
    EXPECT_FALSE(x.Remove(9));

    auto it = x.FindIterator(1);
    EXPECT_TRUE(x.Erase(it));
    // Erase moves the iterator to the element after the erased one: in 2, 1, 3 erasing the 1
    // leaves it on the 3.
    EXPECT_EQ(*it.GetData(), 3);
    EXPECT_TRUE(x.Erase(it)); // the last: the iterator ends at End
    EXPECT_EQ(it, x.End());
    EXPECT_FALSE(x.Erase(it));
    EXPECT_EQ(Forward(x), (std::vector<int>{2}));

    auto itBefore = x.Begin();
    EXPECT_TRUE(x.Insert(itBefore, 7));
    // Insert places the value in front of the iterator's element and moves the iterator onto the
    // new one.
    EXPECT_EQ(*itBefore.GetData(), 7);
    EXPECT_EQ(Forward(x), (std::vector<int>{7, 2}));

    // A default-built iterator belongs to no node. Insert refuses it, the list keeps its two
    // elements, and the iterator compares equal to Begin afterwards.
    List::Iterator xNoNode;
    EXPECT_FALSE(x.Insert(xNoNode, 8));
    EXPECT_EQ(xNoNode, x.Begin());
    EXPECT_EQ(x.GetSize(), 2u);
}

TEST(CollectionLinkedList, PoolLimitsTheNodes)
{
    FixedPoolDouble xPool(kNodeSize, 20);
    PoolAllocator xAllocator(&xPool);
    {
        List x(&xAllocator);
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(x.PushBack(i));
        EXPECT_FALSE(x.PushBack(20));
        EXPECT_FALSE(x.PushFront(20));
        EXPECT_EQ(x.GetSize(), 20u);
        // On failure PushBackIterator gives Begin, not End, so with a non-empty list the returned
        // iterator alone does not tell a caller that the push failed.
        EXPECT_EQ(x.PushBackIterator(21), x.Begin());
    }
    EXPECT_EQ(xPool.GetNumAllocated(), 0u);
}

TEST(CollectionLinkedList, CopiesHaveNodesOfTheirOwn)
{
    List x;
    for (int i : {1, 2, 3})
        x.PushBack(i);
    List xCopy(x);
    EXPECT_EQ(Forward(xCopy), Forward(x));
    EXPECT_NE(xCopy.Begin().GetNode(), x.Begin().GetNode());
    // Self-assignment, by way of a reference. A list that cleared itself before copying would end
    // up empty here.
    const auto& rxSame = xCopy;
    xCopy = rxSame;
    EXPECT_EQ(Forward(xCopy), (std::vector<int>{1, 2, 3}));
}

TEST(CollectionLinkedList, AssignmentReturnsOldNodesToItsOwnPool)
{
    FixedPoolDouble xPoolA(kNodeSize, 4);
    FixedPoolDouble xPoolB(kNodeSize, 4);
    PoolAllocator xA(&xPoolA);
    PoolAllocator xB(&xPoolB);
    {
        List xSource(&xA);
        xSource.PushBack(1);
        List xTarget(&xB);
        xTarget.PushBack(7);
        xTarget.PushBack(8);
        // The target keeps its own allocator. Its two old nodes go back to pool B and one new node
        // is taken from there, so B falls from 2 to 1 while A stays at the source's single node.
        xTarget = xSource;
        EXPECT_EQ(Forward(xTarget), (std::vector<int>{1}));
        EXPECT_EQ(xTarget.GetAllocator(), &xB);
        EXPECT_EQ(xPoolA.GetNumAllocated(), 1u);
        EXPECT_EQ(xPoolB.GetNumAllocated(), 1u);
    }
    EXPECT_EQ(xPoolA.GetNumAllocated(), 0u);
    EXPECT_EQ(xPoolB.GetNumAllocated(), 0u);
}

TEST(CollectionLinkedList, ValuesWithDestructorsAreReleased)
{
    // The counter is static and shared by the tests in this program, so it starts from zero here.
    Counted::s_iLive = 0;
    FixedPoolDouble xPool(static_cast<u32>(sizeof(Kelto_Collection_LinkedList<Counted>::ElementNode)), 4);
    PoolAllocator xAllocator(&xPool);
    {
        Kelto_Collection_LinkedList<Counted> xPooled(&xAllocator);
        Kelto_Collection_LinkedList<Counted> xHeap;
        for (int i = 0; i < 3; ++i)
        {
            xPooled.PushBack(Counted(i));
            xHeap.PushFront(Counted(i));
        }
        xPooled.PopFront();
        xHeap.Remove(Counted(1));
        // Six values went in, three per list; one pop and one removal leave 2 + 2 = 4. The
        // temporaries passed to PushBack, PushFront and Remove died at the end of their statements
        // and no longer count.
        EXPECT_EQ(Counted::s_iLive, 4);
    }
    EXPECT_EQ(Counted::s_iLive, 0);

    Kelto_Collection_LinkedList<std::string> xStrings;
    xStrings.PushBack(std::string(100, 'x'));
    EXPECT_EQ(xStrings.GetFront()->size(), 100u);
}
