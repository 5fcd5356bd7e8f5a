// The step, comparison and conversion forms that every collection's iterators
// share: postfix steps hand back the position before the step, read-only
// iterators made from plain ones walk the same way, backward steps from the
// end land on the last element, and guarded iterators of the deferred forms
// hold exactly one iteration each while they live.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/collections/kelto_collection_map.h"
#include "kelto/independent/collections/kelto_collection_sortedvector.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_collectionhelper_iteration_deferredop.h"
#include "kelto/independent/core/kelto_string.h"

namespace
{
const char* const aszWords[] = {"Zero", "One", "Two"};

// Each collection kind holding the three words, and how its entries read back.
struct Filled
{
    Kelto_Collection_LinkedList<Kelto_String> xList;
    Kelto_Collection_Vector<Kelto_String> xVector{3, nullptr};
    Kelto_Collection_SortedVector<Kelto_String> xSorted{3, nullptr};
    Kelto_Collection_MultiMap<u32, Kelto_String> xMultiMap{3, nullptr};
    Kelto_Collection_Map<u32, Kelto_String> xMap{3, nullptr};
    Kelto_Collection_BinaryTree<u32, Kelto_String> xTree;
    Kelto_Collection_HashTable<u32, Kelto_String> xTable{8};
    Kelto_Collection_LinkedList_DeferredOp<Kelto_String> xDeferredList;
    Kelto_Collection_Vector_DeferredOp<Kelto_String> xDeferredVector{3, nullptr};
    Kelto_Collection_BinaryTree_DeferredOp<u32, Kelto_String> xDeferredTree;

    Filled()
    {
        for (u32 u = 0; u < 3; ++u)
        {
            const Kelto_String xWord(aszWords[u]);
            xList.PushBack(xWord);
            xVector.PushBack(xWord);
            xSorted.Insert(xWord);
            xMultiMap.Insert(u, xWord);
            xMap.Insert(u, xWord);
            xTree.Insert(u, xWord);
            xTable.Insert(u, xWord);
            xDeferredList.PushBack(xWord);
            xDeferredVector.PushBack(xWord);
            xDeferredTree.Insert(u, xWord);
        }
    }
};

template <class TIterator> std::string TextAt(const TIterator& xIt)
{
    if (!xIt.IsIterating())
        return "<none>";
    const auto* pxData = xIt.GetData();
    if constexpr (requires { pxData->m_tValue; })
        return pxData->m_tValue.GetString();
    else
        return pxData->GetString();
}

// The texts of a whole walk with one step form, starting from GetBegin.
template <class TIterator, class TCollection, class FStep> std::vector<std::string> Walk(TCollection& x, FStep&& fStep)
{
    std::vector<std::string> asTexts;
    for (TIterator xIt(x.GetBegin()); xIt.IsIterating() && asTexts.size() < 10; fStep(xIt))
        asTexts.push_back(TextAt(xIt));
    return asTexts;
}

// Forward walks of both iterator types agree with each other for every step
// form; postfix ++ hands back the position before its step, prefix ++ the
// iterator itself; the walk ends equal to GetEnd.
template <class TCollection> void CheckForward(TCollection& x, const char* szKind)
{
    typedef typename TCollection::Iterator Iterator;
    typedef typename TCollection::ConstIterator ConstIterator;
    SCOPED_TRACE(szKind);
    const std::vector<std::string> asPrefix = Walk<Iterator>(x, [](Iterator& it) { ++it; });
    ASSERT_EQ(asPrefix.size(), 3u);
    EXPECT_EQ(Walk<Iterator>(x, [](Iterator& it) { it++; }), asPrefix);
    EXPECT_EQ(Walk<Iterator>(x, [](Iterator& it) { it.Next(); }), asPrefix);
    EXPECT_EQ(Walk<ConstIterator>(x, [](ConstIterator& it) { ++it; }), asPrefix);
    EXPECT_EQ(Walk<ConstIterator>(x, [](ConstIterator& it) { it++; }), asPrefix);
    EXPECT_EQ(Walk<ConstIterator>(x, [](ConstIterator& it) { it.Next(); }), asPrefix);

    Iterator xIt = x.GetBegin();
    const Iterator xBefore = xIt++;
    EXPECT_EQ(TextAt(xBefore), asPrefix[0]);
    EXPECT_EQ(TextAt(xIt), asPrefix[1]);
    EXPECT_EQ(&++xIt, &xIt);
    EXPECT_EQ(TextAt(xIt), asPrefix[2]);
    ++xIt;
    EXPECT_TRUE(xIt.IsDone());
    EXPECT_TRUE(xIt == x.GetEnd());
    EXPECT_FALSE(xIt != x.GetEnd());

    ConstIterator xConst(x.GetBegin());
    const ConstIterator xConstBefore = xConst++;
    EXPECT_TRUE(xConstBefore == ConstIterator(x.GetBegin()));
    EXPECT_EQ(TextAt(xConst), asPrefix[1]);
}

// Backward steps: one from the end lands on the last element, each form steps
// by one, and a step back from the first element stops iterating.
template <class TCollection> void CheckBackward(TCollection& x, const char* szKind)
{
    typedef typename TCollection::Iterator Iterator;
    typedef typename TCollection::ConstIterator ConstIterator;
    SCOPED_TRACE(szKind);
    std::vector<std::string> asForward = Walk<Iterator>(x, [](Iterator& it) { ++it; });
    const std::vector<std::string> asBackward(asForward.rbegin(), asForward.rend());

    auto WalkBack = [&](auto xIt, auto&& fStep) {
        std::vector<std::string> asTexts;
        EXPECT_FALSE(xIt.IsIterating());
        for (fStep(xIt); xIt.IsIterating() && asTexts.size() < 10; fStep(xIt))
            asTexts.push_back(TextAt(xIt));
        return asTexts;
    };
    EXPECT_EQ(WalkBack(x.GetEnd(), [](Iterator& it) { --it; }), asBackward);
    EXPECT_EQ(WalkBack(x.GetEnd(), [](Iterator& it) { it--; }), asBackward);
    EXPECT_EQ(WalkBack(x.GetEnd(), [](Iterator& it) { it.Previous(); }), asBackward);
    EXPECT_EQ(WalkBack(ConstIterator(x.GetEnd()), [](ConstIterator& it) { --it; }), asBackward);
    EXPECT_EQ(WalkBack(ConstIterator(x.GetEnd()), [](ConstIterator& it) { it--; }), asBackward);
    EXPECT_EQ(WalkBack(ConstIterator(x.GetEnd()), [](ConstIterator& it) { it.Previous(); }), asBackward);

    Iterator xIt = x.GetEnd();
    const Iterator xBefore = xIt--;
    EXPECT_TRUE(xBefore == x.GetEnd());
    EXPECT_EQ(TextAt(xIt), asBackward[0]);
    EXPECT_EQ(&--xIt, &xIt);
}

// Random-access arithmetic of both iterator types: distances and offsets.
template <class TCollection> void CheckRandomAccess(TCollection& x, const char* szKind)
{
    typedef typename TCollection::ConstIterator ConstIterator;
    SCOPED_TRACE(szKind);
    const ConstIterator xBegin(x.GetBegin());
    const ConstIterator xEnd(x.GetEnd());
    EXPECT_EQ(xEnd - xBegin, 3);
    EXPECT_EQ(xBegin - xEnd, -3);
    for (s32 i = 0; i < 3; ++i)
    {
        EXPECT_TRUE((xBegin + i) == (xEnd - (3 - i)));
        ConstIterator xIt(xEnd);
        xIt -= 3 - i;
        EXPECT_EQ(xIt - xBegin, i);
        EXPECT_TRUE(xIt.IsIterating());
    }
}
} // namespace

TEST(CollectionIterators, EveryKindStepsForwardAlikeWithBothIteratorTypes)
{
    Filled x;
    CheckForward(x.xList, "list");
    CheckForward(x.xVector, "vector");
    CheckForward(x.xSorted, "sorted vector");
    CheckForward(x.xMultiMap, "multimap");
    CheckForward(x.xMap, "map");
    CheckForward(x.xTree, "tree");
    CheckForward(x.xTable, "hash table");
    CheckForward(x.xDeferredList, "deferred list");
    CheckForward(x.xDeferredVector, "deferred vector");
    CheckForward(x.xDeferredTree, "deferred tree");
}

TEST(CollectionIterators, BidirectionalKindsStepBackFromTheEnd)
{
    Filled x;
    CheckBackward(x.xList, "list");
    CheckBackward(x.xVector, "vector");
    CheckBackward(x.xSorted, "sorted vector");
    CheckBackward(x.xMultiMap, "multimap");
    CheckBackward(x.xMap, "map");
    CheckBackward(x.xDeferredList, "deferred list");
    CheckBackward(x.xDeferredVector, "deferred vector");
    CheckRandomAccess(x.xVector, "vector");
    CheckRandomAccess(x.xSorted, "sorted vector");
    CheckRandomAccess(x.xMap, "map");
    CheckRandomAccess(x.xDeferredVector, "deferred vector");
}

// Index 0 stepped back wraps to the largest index, which is never an element.
TEST(CollectionIterators, RandomAccessIndexWrapsBelowZero)
{
    Filled x;
    auto xIt = x.xVector.GetBegin();
    xIt.Previous();
    EXPECT_EQ(xIt.GetIndex(), 4294967295u);
    EXPECT_FALSE(xIt.IsIterating());
    EXPECT_TRUE(xIt.IsDone());
}

// A one-node tree: begin is on the node, one step reaches the end (no current
// entry), equal to GetEnd; begin of an empty tree is the end too.
TEST(CollectionIterators, TreeOfOneNodeStepsToItsEnd)
{
    Kelto_Collection_BinaryTree<u32, Kelto_String> xTree;
    EXPECT_TRUE(xTree.GetBegin() == xTree.GetEnd());
    xTree.Insert(5, "Five");
    auto xIt = xTree.GetBegin();
    ASSERT_TRUE(xIt.IsIterating());
    EXPECT_EQ(xIt.GetKey(), 5u);
    EXPECT_TRUE(xIt != xTree.GetEnd());
    ++xIt;
    EXPECT_TRUE(xIt.IsDone());
    EXPECT_EQ(xIt.GetNode(), nullptr);
    EXPECT_TRUE(xIt == xTree.GetEnd());
}

// Every live guarded iterator, temporaries and conversions included, is one
// iteration in progress; the count is back where it was once they are gone.
TEST(CollectionIterators, GuardedIteratorsCountAsIterations)
{
    Kelto_Collection_Vector_DeferredOp<Kelto_String> xVector(4, nullptr);
    for (const char* sz : aszWords)
        xVector.PushBack(sz);
    typedef decltype(xVector)::ConstIterator ConstIterator;
    auto& xHelper = xVector.GetHelper();
    {
        auto xIt = xVector.GetBegin();
        const ConstIterator xConst(xIt);
        const auto xPlus = xIt + 1;
        const auto xPost = xIt++;
        EXPECT_EQ(xPlus - xVector.GetBegin(), 1);
        EXPECT_TRUE(xPost == xVector.GetBegin());
        EXPECT_TRUE(xConst == ConstIterator(xPost));
        EXPECT_TRUE(xVector.PushBack("Three"));
        EXPECT_EQ(xVector.GetSize(), 3u);
    }
    EXPECT_FALSE(xHelper.IsIterationInProgress());
    EXPECT_EQ(xVector.GetSize(), 4u);
    // The helper's own count: exactly the live guarded iterators.
    {
        auto xA = xVector.GetBegin();
        {
            const ConstIterator xB(xA);
            xHelper.EndIteration();
            EXPECT_TRUE(xHelper.IsIterationInProgress());
            xHelper.EndIteration();
            EXPECT_FALSE(xHelper.IsIterationInProgress());
            xHelper.BeginIteration();
            xHelper.BeginIteration();
        }
    }
    EXPECT_FALSE(xHelper.IsIterationInProgress());
}
