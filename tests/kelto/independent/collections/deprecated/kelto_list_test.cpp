/*
 * Tests two doubly linked list templates: Kelto_List, walked by iterators and sorted by a
 * comparison function, and Kelto_LinkList, which also hands out its nodes and takes hooks for node
 * memory. Items and Values read a list from both ends and compare the two readings with the stored
 * count, so a content check also checks the links. The node hooks are static and outlive a list,
 * so a test that sets them must set them back to nullptr after its list is gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/core_assertwatch.h"

namespace
{
typedef Kelto_List<intptr_t> IList;

std::vector<intptr_t> Items(IList& xList)
{
    std::vector<intptr_t> x;
    for (Kelto_List_It<intptr_t> xIt(&xList); !xIt.Done(); xIt.Next())
        x.push_back(xIt.GetCurrent());
    // The links must agree in both directions.
    std::vector<intptr_t> xBack;
    // Inserting at the front undoes the reversed order, so an intact list gives two equal vectors.
    for (Kelto_List_ReverseIt<intptr_t> xIt(&xList); !xIt.Done(); xIt.Next())
        xBack.insert(xBack.begin(), xIt.GetCurrent());
    EXPECT_EQ(x, xBack);
    EXPECT_EQ(x.size(), xList.GetCount());
    return x;
}

// Compares instead of subtracting, so no pair of values can overflow. Only the sign carries the
// order.
int Ascending(intptr_t a, intptr_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Does for Kelto_LinkList what Items does for Kelto_List, but walks back through the nodes' own
// GetPrev links from the tail.
template <class T> std::vector<T> Values(Kelto_LinkList<T>& xList)
{
    std::vector<T> x;
    for (Kelto_LinkList_It<T> xIt(&xList); !xIt.Done(); xIt.Next())
        x.push_back(xIt.GetCurrent());
    std::vector<T> xBack;
    for (auto* p = xList.GetTail(); p; p = p->GetPrev())
        xBack.insert(xBack.begin(), p->GetValue());
    EXPECT_EQ(x, xBack);
    EXPECT_EQ(x.size(), xList.GetCount());
    return x;
}
} // namespace

TEST(DeprecatedList, AddRemoveAndSortedInsertion)
{
    IList xList;
    // An empty list answers 0, which a stored 0 would answer too; only the count tells the two
    // apart.
    EXPECT_EQ(xList.RemoveHead(), 0);
    EXPECT_EQ(xList.GetCount(), 0u);

    xList.AddToListSorted(5, Ascending);
    EXPECT_EQ(xList.GetHead(), xList.GetTail());
    // Starting from 5, the list becomes 3 5, then 3 5 5, then 1 3 5 5.
    for (intptr_t i : {3, 5, 1})
        xList.AddToListSorted(i, Ascending);
    EXPECT_EQ(Items(xList), (std::vector<intptr_t>{1, 3, 5, 5}));
    // Equal items: the newest comes first.
    EXPECT_EQ(xList.GetHead()->m_pxNext->m_pxNext, xList.GetTail()->m_pxPrev);
    // 9 follows every item and becomes the new tail, while 4 has to be linked between 3 and the
    // first 5.
    xList.AddToListSorted(9, Ascending);
    xList.AddToListSorted(4, Ascending);
    EXPECT_EQ(Items(xList), (std::vector<intptr_t>{1, 3, 4, 5, 5, 9}));

    // The flag picks the end: true adds at the head, false at the tail.
    xList.AddToList(0, true);
    xList.AddToList(10, false);
    // Two items equal 5, and one call takes out just one of them.
    xList.RemoveFromList(5);
    EXPECT_EQ(Items(xList), (std::vector<intptr_t>{0, 1, 3, 4, 5, 9, 10}));
    {
        Core_AssertWatch xWatch;
        xList.RemoveFromList(77);
        EXPECT_TRUE(xWatch.Saw("Kelto_List<T>::RemoveFromList - Node not found"));
    }
    // This 0 is the stored item, so the count falls from 7 to 6. The removal of nullptr below must
    // not change it again.
    EXPECT_EQ(xList.RemoveHead(), 0);
    EXPECT_EQ(xList.GetHeadItem(), 1);
    xList.RemoveNode(nullptr);
    EXPECT_EQ(xList.GetCount(), 6u);

    // Taking out the only node has to clear both ends, not just the head.
    IList xOne;
    xOne.AddToList(4, false);
    EXPECT_EQ(xOne.RemoveHead(), 4);
    EXPECT_EQ(xOne.GetHead(), nullptr);
    EXPECT_EQ(xOne.GetTail(), nullptr);
}

TEST(DeprecatedList, RemoveCurrentWhileWalking)
{
    IList xList;
    for (intptr_t i = 0; i < 6; ++i)
        xList.AddToList(i, false);
    // The loop header has no step because RemoveCurrent already moves on to the following node.
    // Calling Next after it would skip an item.
    for (Kelto_List_It<intptr_t> xIt(&xList); !xIt.Done();)
    {
        if (xIt.GetCurrent() % 2 == 1)
            xIt.RemoveCurrent();
        else
            xIt.Next();
    }
    EXPECT_EQ(Items(xList), (std::vector<intptr_t>{0, 2, 4}));
    // Removing the last node ends the walk and moves the tail back.
    Kelto_List_It<intptr_t> xIt(&xList);
    // Two steps lead from 0 over 2 to 4, the tail.
    xIt.Next();
    xIt.Next();
    xIt.RemoveCurrent();
    EXPECT_TRUE(xIt.Done());
    EXPECT_EQ(xList.GetTail()->m_xItem, 2);
    EXPECT_EQ(Items(xList), (std::vector<intptr_t>{0, 2}));
}

namespace
{
int g_iHookAllocs = 0;
int g_iHookFrees = 0;
// The hook is told no size, so it has to know the node type itself. It fits lists of std::string
// only.
void* HookAlloc()
{
    ++g_iHookAllocs;
    return std::malloc(sizeof(Kelto_LinkList_Node<std::string>));
}
void HookFree(void* p)
{
    ++g_iHookFrees;
    std::free(p);
}
} // namespace

TEST(DeprecatedLinkList, InsertFindRemoveAndCopy)
{
    Kelto_LinkList<u32> xList;
    auto* pxB = xList.AddTail(2);
    xList.InsertBefore(pxB, 1); // before the head: new head
    xList.InsertAfter(pxB, 3);  // after the tail: new tail
    // Without a node to refer to, InsertAfter adds at the tail and InsertBefore at the head.
    xList.InsertAfter(nullptr, 4);
    xList.InsertBefore(nullptr, 0);
    xList.AddTail(2);
    EXPECT_EQ(Values(xList), (std::vector<u32>{0, 1, 2, 3, 4, 2}));
    // 2 is stored twice by now, and the search from the head meets pxB first.
    EXPECT_EQ(xList.Find(2), pxB);
    EXPECT_TRUE(xList.Remove(2)); // only the one nearer the head
    EXPECT_EQ(Values(xList), (std::vector<u32>{0, 1, 3, 4, 2}));
    EXPECT_FALSE(xList.Remove(9));
    EXPECT_FALSE(xList.RemoveNode(nullptr));

    Kelto_LinkList<u32> xCopy(xList);
    EXPECT_EQ(Values(xCopy), Values(xList));
    // rxSame is xCopy itself. An assignment that emptied its target before reading the source
    // would lose the values here.
    const auto& rxSame = xCopy;
    xCopy = rxSame;
    EXPECT_EQ(Values(xCopy), Values(xList));
    Kelto_LinkList<u32> xOther;
    // The 42 must be gone afterwards: assignment replaces the contents and does not append.
    xOther.AddHead(42);
    xOther = xList;
    EXPECT_EQ(Values(xOther), (std::vector<u32>{0, 1, 3, 4, 2}));

    Kelto_LinkList_It<u32> xIt(&xList, xList.GetTail());
    EXPECT_EQ(xIt.GetCurrent(), 2u);
    xIt.Next();
    EXPECT_TRUE(xIt.Done());
    // Reset goes to the head, not back to the tail node the iterator was started on.
    xIt.Reset();
    EXPECT_EQ(xIt.GetCurrent(), 0u);
}

TEST(DeprecatedLinkList, NodeHooksCarryValuesWithDestructors)
{
    // Both hooks are set before the first node exists and taken back after the last is gone, so
    // each node is released by the partner of the function that supplied it.
    Kelto_LinkList<std::string>::SetNodeAllocator(HookAlloc);
    Kelto_LinkList<std::string>::SetNodeReleaser(HookFree);
    {
        Kelto_LinkList<std::string> xList;
        xList.AddTail(std::string(100, 'a')); // heap text: a missing destructor leaks
        xList.AddHead("b");
        xList.Remove("b");
        EXPECT_EQ(Values(xList), std::vector<std::string>{std::string(100, 'a')});
    }
    // One release comes from Remove, the other from the list's destructor at the end of the block
    // above.
    EXPECT_EQ(g_iHookAllocs, 2);
    EXPECT_EQ(g_iHookFrees, 2);
    Kelto_LinkList<std::string>::SetNodeAllocator(nullptr);
    Kelto_LinkList<std::string>::SetNodeReleaser(nullptr);
}

namespace
{
// iKey decides the order, and iTag tells entries with equal keys apart.
struct Keyed
{
    int iKey;
    int iTag;
    bool operator==(const Keyed& x) const { return iKey == x.iKey && iTag == x.iTag; }
};
int CompareKeys(const Keyed* pxA, const Keyed* pxB)
{
    return pxA->iKey < pxB->iKey ? -1 : (pxA->iKey > pxB->iKey ? 1 : 0);
}
} // namespace

// Sorted insertion puts a value before the first one it does not follow, so
// equal keys come out newest first; the ends can be removed one by one.
namespace
{
// Hands out memory for the first g_iRefusingHookRoom nodes, then none.
int g_iRefusingHookRoom = 0;
// With room for 2 the calls see 2, 1, 0, so the third is refused. The counter keeps falling below
// zero, so later calls are refused too.
void* RefusingHookAlloc()
{
    return g_iRefusingHookRoom-- > 0 ? std::malloc(sizeof(Kelto_LinkList_Node<std::string>)) : nullptr;
}
} // namespace

TEST(DeprecatedLinkList, ANodeThatCannotBeHadLeavesTheListAsItWas)
{
    Kelto_LinkList<std::string>::SetNodeAllocator(RefusingHookAlloc);
    Kelto_LinkList<std::string>::SetNodeReleaser(std::free);
    {
        // Just enough for "a" and "b"; the four insertions of "c" then all run out of memory.
        g_iRefusingHookRoom = 2;
        Kelto_LinkList<std::string> xList;
        auto* pxA = xList.AddTail("a");
        auto* pxB = xList.AddTail("b");
        ASSERT_NE(pxA, nullptr);
        ASSERT_NE(pxB, nullptr);
        EXPECT_EQ(xList.AddHead("c"), nullptr);
        EXPECT_EQ(xList.AddTail("c"), nullptr);
        EXPECT_EQ(xList.InsertAfter(pxA, "c"), nullptr);
        EXPECT_EQ(xList.InsertBefore(pxB, "c"), nullptr);
        EXPECT_EQ(xList.GetCount(), 2u);
        EXPECT_EQ(xList.GetHead(), pxA);
        EXPECT_EQ(xList.GetTail(), pxB);
        EXPECT_EQ(pxA->GetNext(), pxB);
        EXPECT_EQ(pxB->GetPrev(), pxA);
    }
    Kelto_LinkList<std::string>::SetNodeAllocator(nullptr);
    Kelto_LinkList<std::string>::SetNodeReleaser(nullptr);
}

TEST(DeprecatedLinkList, SortedInsertionAndRemovalAtTheEnds)
{
    Kelto_LinkList<Keyed> xList;
    const Keyed axIn[] = {{5, 0}, {1, 1}, {5, 2}, {9, 3}, {1, 4}, {7, 5}};
    for (const Keyed& x : axIn)
        xList.InsertSorted(x, CompareKeys);
    std::vector<int> aiTags;
    for (Kelto_LinkList_Node<Keyed>* pxNode = xList.GetHead(); pxNode; pxNode = pxNode->GetNext())
        aiTags.push_back(pxNode->GetValue().iTag);
    // Tag 2 goes before 0 and tag 4 before 1 because their keys are equal; key 7 (tag 5) lands
    // between the fives and 9.
    EXPECT_EQ(aiTags, (std::vector<int>{4, 1, 2, 0, 5, 3}));
    EXPECT_EQ(xList.GetTail()->GetPrev()->GetValue().iTag, 5);

    xList.RemoveHead();
    xList.RemoveTail();
    EXPECT_EQ(xList.GetCount(), 4u);
    EXPECT_EQ(xList.GetHead()->GetValue().iTag, 1);
    EXPECT_EQ(xList.GetTail()->GetValue().iTag, 5);
    // The remaining tags 1, 2, 0, 5 go from the tail, and the last removal must clear the head as
    // well.
    for (int i = 0; i < 4; ++i)
        xList.RemoveTail();
    EXPECT_EQ(xList.GetCount(), 0u);
    EXPECT_EQ(xList.GetHead(), nullptr);
    EXPECT_EQ(xList.GetTail(), nullptr);
    // Nothing happens on an empty list.
    xList.RemoveHead();
    xList.RemoveTail();
    EXPECT_EQ(xList.GetCount(), 0u);
}
