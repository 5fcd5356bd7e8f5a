/*
 * Verifies that changes requested during an iteration wait in a queue and take effect, in the
 * order requested, when the outermost iteration ends. An iteration is opened either by
 * BeginIteration, which needs a matching EndIteration, or by an iterator of the wrapper, which
 * holds it open for as long as it lives. The inner scopes in the tests are therefore essential:
 * their closing brace ends the iteration and applies the queue. Lists, vectors and keyed trees go
 * through the same scheme, and GetCollection gives a view of the current contents without the
 * pending changes.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_collectionhelper_iteration_deferredop.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;

namespace
{
typedef Kelto_Collection_LinkedList<Kelto_String> TextList;
typedef Kelto_Collection_Sequence_DeferredOp<TextList> DeferredList;

// Walks the plain collection, not the wrapper, so that looking at the contents does not open an
// iteration of its own.
std::vector<std::string> ListingDeferredOp(const DeferredList& xList)
{
    std::vector<std::string> xOut;
    for (auto it = xList.GetCollection().GetBegin(); it.IsValid(); ++it)
        xOut.push_back(it.GetData()->GetString());
    return xOut;
}

void FillCollectionhelperIterationDeferredop(DeferredList& xList, std::initializer_list<const char*> xTexts)
{
    for (const char* pc : xTexts)
        ASSERT_TRUE(xList.PushBack(Kelto_String(pc)));
}
} // namespace

// Iterations are counted: after three begins, the first two ends return true but change nothing,
// and the third applies both pushes.
TEST(DeferredOp, NestedIterationsApplyTheQueueOnlyAtTheOutermostEnd)
{
    DeferredList xList;
    FillCollectionhelperIterationDeferredop(xList, {"One", "Two"});
    auto& xHelper = xList.GetHelper();
    for (int i = 0; i < 3; ++i)
        xHelper.BeginIteration();
    // During an iteration, true means that the request was queued, not that the element is in the
    // list.
    EXPECT_TRUE(xList.PushBack("Three"));
    EXPECT_TRUE(xList.PushFront("Zero"));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(xHelper.EndIteration());
        EXPECT_EQ(ListingDeferredOp(xList), (std::vector<std::string>{"One", "Two"}));
    }
    EXPECT_TRUE(xHelper.EndIteration());
    EXPECT_EQ(ListingDeferredOp(xList), (std::vector<std::string>{"Zero", "One", "Two", "Three"}));
    EXPECT_EQ(xHelper.GetNumQueued(), 0u);
}

TEST(DeferredOp, PushThenClearInsideAnIterationApplyInOrder)
{
    DeferredList xList;
    FillCollectionhelperIterationDeferredop(xList, {"One", "Two"});
    {
        // Not read afterwards, but its lifetime keeps the iteration open until the end of this
        // scope.
        auto it = xList.GetBegin();
        EXPECT_TRUE(xList.PushBack("Ten"));
        // The queue holds the push and then the clear, so "Ten" is added and wiped with the rest.
        // In the opposite order it would survive.
        xList.Clear();
        EXPECT_EQ(ListingDeferredOp(xList), (std::vector<std::string>{"One", "Two"}));
    }
    EXPECT_TRUE(xList.IsEmpty());
}

TEST(DeferredOp, RemovalThroughIteratorsWaitsForTheLastOne)
{
    DeferredList xList;
    FillCollectionhelperIterationDeferredop(xList, {"One", "Two", "Three"});
    {
        auto it = xList.GetBegin();
        ++it;
        // The element stays in the list until the iteration ends, so the iterator remains on "Two"
        // and can still be read.
        EXPECT_TRUE(xList.Remove(it));
        EXPECT_STREQ(it.GetData()->GetString(), "Two"); // not moved
        EXPECT_EQ(xList.GetSize(), 3u);
        {
            auto xCopy = it; // a second iteration: its end applies nothing
        }
        EXPECT_EQ(xList.GetSize(), 3u);
        // A walk that removes the element it stands on.
        for (auto xWalk = xList.GetBegin(); xWalk.IsValid(); ++xWalk)
        {
            // The engine's text comparison ignores case, so this matches "Three".
            if (*xWalk.GetData() == "three")
            {
                EXPECT_TRUE(xList.Remove(xWalk));
            }
        }
        EXPECT_EQ(xList.GetSize(), 3u);

        auto xEnd = xList.GetBegin();
        while (xEnd.IsValid())
            ++xEnd;
        // A removal at the end position has no element to name and is refused at once, which
        // leaves the two earlier removals in the queue.
        EXPECT_FALSE(xList.Remove(xEnd));
        EXPECT_EQ(xList.GetHelper().GetNumQueued(), 2u);
    }
    EXPECT_EQ(ListingDeferredOp(xList), (std::vector<std::string>{"One"}));
}

// A failing push stays queued and is retried ahead of later operations; a
// removal that finds nothing is dropped, so it can never take an element
// added after it was requested.
TEST(DeferredOp, FailedPushIsRetriedButAFailedRemovalIsDropped)
{
    // Refuses a push once m_uLimit elements are present, so the test can make queued pushes fail
    // and later succeed by raising the limit.
    struct Bounded
    {
        typedef int ValueType;
        typedef Kelto_Collection_LinkedList<int>::Iterator Iterator;
        Kelto_Collection_LinkedList<int> m_xList;
        u32 m_uLimit = 1;
        bool PushBack(int i) { return m_xList.GetSize() < m_uLimit && m_xList.PushBack(i); }
        bool PushFront(int i) { return m_xList.GetSize() < m_uLimit && m_xList.PushFront(i); }
        bool Remove(int i) { return m_xList.Remove(i); }
        bool Erase(Iterator& it) { return m_xList.Erase(it); }
        void Clear() { m_xList.Clear(); }
        Iterator GetBegin() const { return m_xList.GetBegin(); }
        u32 GetSize() const { return m_xList.GetSize(); }
        bool IsEmpty() const { return m_xList.IsEmpty(); }
    };
    Kelto_Collection_Sequence_DeferredOp<Bounded> xList;
    auto& xHelper = xList.GetHelper();
    // Gives direct access to the limit and the list, past the queue.
    auto& xPlain = const_cast<Bounded&>(xList.GetCollection());

    xHelper.BeginIteration();
    xList.PushBack(1);
    xList.PushBack(2);   // fails: full
    xHelper.DeferRemove(7); // finds nothing
    xHelper.EndIteration();
    EXPECT_EQ(xPlain.GetSize(), 1u);
    EXPECT_EQ(xHelper.GetNumQueued(), 1u); // only the push is left

    xPlain.m_uLimit = 3;
    // The list is now 1, 7 with a limit of 3. The retried push of 2 goes first and takes the last
    // place, so 3 has to wait; the 7 stays because the earlier removal is no longer queued.
    xPlain.m_xList.PushBack(7); // a 7 arriving after the removal was asked for
    xHelper.BeginIteration();
    xList.PushBack(3);
    xHelper.EndIteration();
    std::vector<int> xValues;
    for (auto it = xPlain.GetBegin(); it.IsValid(); ++it)
        xValues.push_back(*it.GetData());
    EXPECT_EQ(xValues, (std::vector<int>{1, 7, 2}));
    EXPECT_EQ(xHelper.GetNumQueued(), 1u); // 3 waits for room
    xPlain.m_uLimit = 4;
    // An iteration without any new request is enough to retry what is left in the queue; with the
    // limit at 4, the 3 now fits.
    xHelper.BeginIteration();
    xHelper.EndIteration();
    EXPECT_EQ(xPlain.GetSize(), 4u);
}

// An end without a begin returns false, is reported and must not upset the count: no iteration is
// in progress afterwards.
TEST(DeferredOp, MismatchedEndAndDestructionMidIterationAssert)
{
    ReportCapture xReports;
    {
        DeferredList xList;
        EXPECT_FALSE(xList.GetHelper().EndIteration());
        EXPECT_THAT(xReports.Take(), HasSubstr("Mismatch between called to BeginIteration() and EndIteration()."));
        EXPECT_FALSE(xList.GetHelper().IsIterationInProgress());

        // This iteration is left open on purpose, so the scope's end destroys the list with a push
        // still queued. The capture sits outside the scope to receive the report from that
        // destruction.
        xList.GetHelper().BeginIteration();
        xList.PushBack("queued and never applied");
    }
    EXPECT_THAT(xReports.Take(), HasSubstr("Iterations are still in progress when destroying collection."));
}

TEST(DeferredOp, KeyedOperationsOnATree)
{
    // A plain map with insert, remove and clear calls is enough for the helper to work on. The
    // variable is declared before the helper and so outlives it, which matters because the helper
    // is given its address.
    struct Tree
    {
        std::map<u32, std::string> m_xMap;
        bool Insert(u32 k, const std::string& s) { return m_xMap.emplace(k, s).second; }
        bool Remove(u32 k) { return m_xMap.erase(k) != 0; }
        void Clear() { m_xMap.clear(); }
    } xTree;
    Kelto_CollectionHelper_Iteration_DeferredOp<Tree> xHelper;
    xHelper.SetCollection(&xTree);
    xTree.Insert(1, "one");
    xHelper.BeginIteration();
    EXPECT_TRUE(xHelper.DeferInsert(2u, std::string("two")));
    EXPECT_TRUE(xHelper.DeferRemoveKey(1u));
    EXPECT_EQ(xTree.m_xMap.size(), 1u);
    xHelper.EndIteration();
    EXPECT_EQ(xTree.m_xMap, (std::map<u32, std::string>{{2, "two"}}));
    xHelper.BeginIteration();
    EXPECT_TRUE(xHelper.DeferClear());
    xHelper.EndIteration();
    EXPECT_TRUE(xTree.m_xMap.empty());
}

// The vector form: front pushes, removal by value without regard to case, and
// the same waiting for the last iterator.
TEST(DeferredOp, VectorOfTexts)
{
    typedef Kelto_Collection_Vector<Kelto_String> TextVector;
    Kelto_Collection_Sequence_DeferredOp<TextVector> xVector;
    // Pushes do not grow a vector, so the room is reserved first, directly on the plain vector.
    const_cast<TextVector&>(xVector.GetCollection()).Reserve(8);
    auto Texts = [&xVector]() {
        std::vector<std::string> xOut;
        const TextVector& xPlain = xVector.GetCollection();
        for (u32 u = 0; u < xPlain.GetSize(); ++u)
            xOut.push_back(xPlain[u].GetString());
        return xOut;
    };
    // With no iterator alive, these pushes take effect immediately.
    EXPECT_TRUE(xVector.PushBack("Two"));
    EXPECT_TRUE(xVector.PushFront("One"));
    EXPECT_TRUE(xVector.PushBack("Three"));
    {
        auto it = xVector.GetBegin();
        ++it;
        EXPECT_TRUE(xVector.Remove(it));
        EXPECT_TRUE(xVector.PushFront("Zero"));
        EXPECT_EQ(Texts(), (std::vector<std::string>{"One", "Two", "Three"}));
    }
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Zero", "One", "Three"}));
    // Removal by value on the plain vector acts at once; "THREE" finds "Three", and a text that is
    // absent gives false.
    EXPECT_TRUE(const_cast<TextVector&>(xVector.GetCollection()).Remove(Kelto_String("THREE")));
    EXPECT_FALSE(const_cast<TextVector&>(xVector.GetCollection()).Remove(Kelto_String("Four")));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Zero", "One"}));
}

TEST(DeferredOp, BinaryTreeOfTexts)
{
    typedef Kelto_Collection_BinaryTree<u32, Kelto_String> Tree;
    Kelto_Collection_Keyed_DeferredOp<Tree, u32, Kelto_String> xTree;
    // Lists the keys in ascending order, whatever the order of insertion: 2, 1, 3 reads back as 1,
    // 2, 3.
    auto Keys = [&xTree]() {
        std::vector<u32> xOut;
        for (auto it = xTree.GetCollection().Begin(); it.IsValid(); it.Next())
            xOut.push_back(it.GetKey());
        return xOut;
    };
    for (u32 u : {2u, 1u, 3u})
        EXPECT_TRUE(xTree.Insert(u, "text"));
    // Outside an iteration the insert runs directly, so a key that is already present is refused
    // in the return value.
    EXPECT_FALSE(xTree.Insert(2, "again"));
    {
        auto it = xTree.GetBegin();
        // Steps the underlying tree iterator from key 1 to key 2, which makes 2 the key removed
        // when the scope ends.
        it.GetPlain().Next();
        EXPECT_TRUE(xTree.Remove(it));
        EXPECT_TRUE(xTree.Insert(7, "seven"));
        EXPECT_EQ(Keys(), (std::vector<u32>{1, 2, 3}));
    }
    EXPECT_EQ(Keys(), (std::vector<u32>{1, 3, 7}));
    {
        // Holds the clear back: all three keys are still there until this iterator goes out of
        // scope.
        auto it = xTree.GetBegin();
        xTree.Clear();
        EXPECT_EQ(Keys().size(), 3u);
    }
    EXPECT_TRUE(Keys().empty());
}
