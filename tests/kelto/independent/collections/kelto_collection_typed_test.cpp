// One suite over every container: push, insert, erase, find, forward and
// backward walks, and the refusal at the capacity limit. Node-based containers
// get their limit from a pool of four node blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/collections/kelto_collection_ringbuffer.h"
#include "kelto/independent/collections/kelto_collection_sortedvector.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto_collection_testsupport.h"

namespace
{
// Used both as the capacity of the array-based containers and as the number of blocks in the
// pools, so the capacity test can treat every case alike.
constexpr u32 kLimit = 4;

// The values from the iterator to the end, and from before the end iterator
// back to the start.
template <class TIterator>
std::vector<int> WalkForward(TIterator it)
{
    std::vector<int> x;
    for (; it.IsValid(); ++it)
        x.push_back(*it.GetData());
    return x;
}

template <class TIterator>
std::vector<int> WalkBackward(TIterator it)
{
    std::vector<int> x;
    // End is not on an element, so the walk steps back before its first read. It relies on the
    // iterator turning invalid when it steps back from the first element.
    for (--it; it.IsValid(); --it)
        x.push_back(*it.GetData());
    return x;
}

// The case structs give each container the same small interface, which is all that the tests below
// use. kKeepsInsertionOrder tells the fixture whether a walk must follow the order of the pushes.
struct VectorCase
{
    static constexpr bool kKeepsInsertionOrder = true;
    Kelto_Collection_Vector<int> c{kLimit, nullptr};

    bool Add(int i) { return c.PushBack(i); }
    bool AddFront(int i) { return c.Insert(0, i) != nullptr; }
    bool Erase(int i)
    {
        u32 u = 0;
        // FindIndex fills u when it finds the value; the && keeps Erase from running with the
        // untouched 0 and removing the first element.
        return c.FindIndex(i, u) && c.Erase(u);
    }
    bool Find(int i)
    {
        u32 u = 0;
        return c.FindIndex(i, u);
    }
    u32 Size() const { return c.GetSize(); }
    std::vector<int> Forward() { return WalkForward(c.GetBegin()); }
    std::vector<int> Backward() { return WalkBackward(c.GetEnd()); }
};

struct SortedVectorCase
{
    static constexpr bool kKeepsInsertionOrder = false;
    Kelto_Collection_SortedVector<int> c{kLimit, nullptr};

    bool Add(int i) { return c.Insert(i); }
    // A sorted vector has no front to push to. The value decides the place, so this is the same
    // insert as Add.
    bool AddFront(int i) { return c.Insert(i); }
    bool Erase(int i)
    {
        auto it = c.Find(i);
        // A miss gives an invalid iterator, which is caught before it reaches Erase.
        return it.IsValid() && c.Erase(it);
    }
    bool Find(int i) { return c.Contains(i); }
    u32 Size() const { return c.GetSize(); }
    std::vector<int> Forward() { return WalkForward(c.GetBegin()); }
    std::vector<int> Backward() { return WalkBackward(c.GetEnd()); }
};

struct RingBufferCase
{
    static constexpr bool kKeepsInsertionOrder = true;
    Kelto_Collection_RingBuffer<int> c{kLimit, nullptr};

    bool Add(int i) { return c.PushBack(i); }
    bool AddFront(int i) { return c.PushFront(i); }
    bool Erase(int i)
    {
        // A ring buffer only loses its ends.
        if (c.GetFront() && *c.GetFront() == i)
            return c.PopFront();
        // GetFront and GetBack give null on an empty buffer, so the pointer is tested before it is
        // read.
        if (c.GetBack() && *c.GetBack() == i)
            return c.PopBack();
        return false;
    }
    bool Find(int i)
    {
        for (auto it = c.GetBegin(); it.IsValid(); ++it)
            if (*it.GetData() == i)
                return true;
        return false;
    }
    u32 Size() const { return c.GetSize(); }
    std::vector<int> Forward() { return WalkForward(c.GetBegin()); }
    std::vector<int> Backward()
    {
        std::vector<int> x;
        // Compares before it decrements: size 3 visits 2, 1, 0, and size 0 never enters the loop,
        // although u is unsigned and would wrap.
        for (u32 u = c.GetSize(); u-- > 0;)
            x.push_back(c[u]);
        return x;
    }
};

struct LinkedListCase
{
    static constexpr bool kKeepsInsertionOrder = true;
    // The order of these three members matters. They are built from top to bottom and destroyed in
    // reverse, so the list gives back its nodes while the allocator and the pool still exist.
    FixedPoolDouble pool{static_cast<u32>(sizeof(Kelto_Collection_LinkedList<int>::ElementNode)), kLimit};
    PoolAllocator allocator{&pool};
    Kelto_Collection_LinkedList<int> c{&allocator};

    bool Add(int i) { return c.PushBack(i); }
    bool AddFront(int i) { return c.PushFront(i); }
    bool Erase(int i)
    {
        auto it = c.FindIterator(i);
        // No check for a miss is needed here, as Erase itself returns false for an iterator that
        // is on no element.
        return c.Erase(it);
    }
    bool Find(int i) { return c.Contains(i); }
    u32 Size() const { return c.GetSize(); }
    std::vector<int> Forward() { return WalkForward(c.Begin()); }
    std::vector<int> Backward()
    {
        std::vector<int> x;
        for (auto* n = c.GetBackSentinel()->GetPrevious(); !n->IsSentinel(); n = n->GetPrevious())
            x.push_back(*n->GetData());
        return x;
    }
};

struct HashTableCase
{
    static constexpr bool kKeepsInsertionOrder = false;
    // The pool limits the number of nodes to kLimit. The eight buckets set no limit of their own,
    // as entries can share one.
    FixedPoolDouble pool{static_cast<u32>(sizeof(Kelto_Collection_HashTable<int, int>::Node)), kLimit};
    PoolAllocator allocator{&pool};
    // Pools refuse arrays, so the bucket array comes from the heap and the
    // pool is set as the allocator while the table is still empty.
    Kelto_Collection_HashTable<int, int> c{8};
    HashTableCase() { c.SetAllocator(&allocator); }
    ~HashTableCase()
    {
        // Has to come before the allocator changes: the nodes came from the pool and must go back
        // there, not to the heap.
        c.Clear();
        c.SetAllocator(nullptr); // the heap bucket array goes back to the heap
    }

    bool Add(int i) { return c.Insert(i, i * 10); }
    bool AddFront(int i) { return Add(i); }
    bool Erase(int i) { return c.Remove(i); }
    // The stored value is ten times the key, so a lookup that landed on another key's node would
    // be noticed.
    bool Find(int i) { return c.Find(i) != nullptr && *c.Find(i) == i * 10; }
    u32 Size() const { return c.GetSize(); }
    std::vector<int> Forward()
    {
        std::vector<int> x;
        for (auto it = c.Begin(); it.IsValid(); ++it)
            x.push_back(*it.GetKey());
        return x;
    }
    // The table is walked forward only, so this result is the forward walk reversed.
    std::vector<int> Backward()
    {
        std::vector<int> x = Forward();
        std::reverse(x.begin(), x.end());
        return x;
    }
};
} // namespace

template <class TCase>
class CollectionTypedTest : public ::testing::Test
{
protected:
    TCase m_xCase;

    // Gives the order a walk should have: that of the pushes, or ascending for containers that do
    // not keep it.
    std::vector<int> Expected(std::vector<int> xPushed) const
    {
        if (!TCase::kKeepsInsertionOrder)
            std::sort(xPushed.begin(), xPushed.end());
        return xPushed;
    }
    std::vector<int> ForwardInExpectedOrder()
    {
        // A hash table's walk order depends on its buckets, so both sides are sorted before
        // comparing. The sorted vector's walk is sorted here too, which leaves the checking of its
        // real order to its own tests.
        std::vector<int> x = m_xCase.Forward();
        if (!TCase::kKeepsInsertionOrder)
            std::sort(x.begin(), x.end());
        return x;
    }
};

// A further container joins the suite through a case struct with the same members and an entry in
// this list.
typedef ::testing::Types<VectorCase, SortedVectorCase, RingBufferCase, LinkedListCase, HashTableCase> CollectionCases;
TYPED_TEST_SUITE(CollectionTypedTest, CollectionCases);

TYPED_TEST(CollectionTypedTest, PushThenWalkBothWays)
{
    // The fixture is a base class that depends on the type parameter, so its members are not found
    // without this->.
    auto& c = this->m_xCase;
    EXPECT_EQ(c.Size(), 0u);
    EXPECT_TRUE(c.Forward().empty());
    EXPECT_TRUE(c.Backward().empty());
    ASSERT_TRUE(c.Add(30));
    ASSERT_TRUE(c.Add(10));
    ASSERT_TRUE(c.Add(20));
    EXPECT_EQ(c.Size(), 3u);
    EXPECT_EQ(this->ForwardInExpectedOrder(), this->Expected({30, 10, 20}));
    std::vector<int> xBackward = c.Backward();
    std::reverse(xBackward.begin(), xBackward.end());
    // Compares with the walk as it came, unsorted, since both directions must visit the same
    // sequence in every container.
    EXPECT_EQ(xBackward, c.Forward());
}

TYPED_TEST(CollectionTypedTest, InsertAtFrontAndFind)
{
    auto& c = this->m_xCase;
    ASSERT_TRUE(c.Add(2));
    // Pushing 2, then 1 at the front, then 3 at the back gives 1, 2, 3 where insertion order is
    // kept.
    ASSERT_TRUE(c.AddFront(1));
    ASSERT_TRUE(c.Add(3));
    EXPECT_EQ(this->ForwardInExpectedOrder(), this->Expected({1, 2, 3}));
    EXPECT_TRUE(c.Find(1));
    EXPECT_TRUE(c.Find(3));
    EXPECT_FALSE(c.Find(4));
}

TYPED_TEST(CollectionTypedTest, EraseRemovesOnlyThatElement)
{
    auto& c = this->m_xCase;
    for (int i : {1, 2, 3})
        ASSERT_TRUE(c.Add(i));
    // 3 is the last element and 1, erased further down, is the first. The ring buffer can give up
    // only its ends, so erasing the 2 in the middle would fail there.
    EXPECT_TRUE(c.Erase(3));
    EXPECT_FALSE(c.Find(3));
    EXPECT_FALSE(c.Erase(3));
    EXPECT_EQ(c.Size(), 2u);
    EXPECT_EQ(this->ForwardInExpectedOrder(), this->Expected({1, 2}));
    EXPECT_TRUE(c.Erase(1));
    EXPECT_EQ(this->ForwardInExpectedOrder(), this->Expected({2}));
}

TYPED_TEST(CollectionTypedTest, CapacityLimitIsRefusedWithoutChange)
{
    auto& c = this->m_xCase;
    // Adds 0 to 3 in ascending order, which makes 3 the back element that every case, the ring
    // buffer included, can erase later.
    for (int i = 0; i < static_cast<int>(kLimit); ++i)
        ASSERT_TRUE(c.Add(i)) << i;
    EXPECT_FALSE(c.Add(99));
    // Both ends are tried, since a container may refuse at one and still take or overwrite at the
    // other.
    EXPECT_FALSE(c.AddFront(98));
    EXPECT_EQ(c.Size(), kLimit);
    EXPECT_FALSE(c.Find(99));
    EXPECT_EQ(this->ForwardInExpectedOrder(), this->Expected({0, 1, 2, 3}));
    // Room made by an erase is usable again.
    EXPECT_TRUE(c.Erase(3));
    // The node-based cases succeed here only if the erase returned its block to the pool, which
    // had none left.
    EXPECT_TRUE(c.Add(7));
    EXPECT_TRUE(c.Find(7));
}
