/*
 * Looks values up by key with binary search instead of hashing or a tree. The multimap wraps each
 * key and value in an entry and hands it to the sorted vector, which compares the bare key with
 * the stored entries to find the place. The map holds a multimap, puts a Contains test before each
 * insertion and forwards the other calls. All storage sits in the vector at the bottom, so both
 * classes hand out that vector's iterators. Capacity has to come from a constructor or SetCapacity
 * before the first insertion, because a vector of capacity zero counts as full.
 */
#ifndef KELTO_COLLECTION_MAP_H
#define KELTO_COLLECTION_MAP_H

// Key-value collections over one sorted vector of entries ordered by key. The
// multimap keeps repeated keys (a new entry goes in front of those with the
// same key, so Find gives the newest); the map refuses a key already present.
// Neither allocates after its capacity is set.

#include "kelto/independent/collections/kelto_collection.h"
#include "kelto/independent/collections/kelto_collection_sortedvector.h"

template <class TKey, class TValue>
struct Kelto_Collection_MapEntry
{
    // Must not be changed through an iterator while the entry is stored: the binary search relies
    // on the key order.
    TKey m_tKey;
    TValue m_tValue;

    Kelto_Collection_MapEntry() : m_tKey(), m_tValue() {}
    Kelto_Collection_MapEntry(const TKey& tKey, const TValue& tValue) : m_tKey(tKey), m_tValue(tValue) {}
};

// Orders entries by key, and entries against bare keys either way round.
template <class TKey, class TValue>
struct Kelto_Collection_MapEntryLess
{
    typedef Kelto_Collection_MapEntry<TKey, TValue> Entry;
    bool operator()(const Entry& a, const Entry& b) const { return a.m_tKey < b.m_tKey; }
    // LowerBound_Sorted calls this form to find the first entry not below the key; Find_Sorted
    // then calls the reverse form to check that the entry is not above it. Equality thus needs
    // only operator < on TKey.
    bool operator()(const Entry& a, const TKey& b) const { return a.m_tKey < b; }
    bool operator()(const TKey& a, const Entry& b) const { return a < b.m_tKey; }
};

template <class TKey, class TValue>
class Kelto_Collection_MultiMap : public Kelto_Collection_MemoryPolicy
{
public:
    typedef Kelto_Collection_MapEntry<TKey, TValue> Entry;
    typedef Kelto_Collection_SortedVector<Entry, Kelto_Collection_MapEntryLess<TKey, TValue>> EntryVector;
    typedef typename EntryVector::Iterator Iterator;
    typedef typename EntryVector::ConstIterator ConstIterator;

    // The base gets no allocator because this class allocates nothing itself; the entry vector
    // receives the real one.
    explicit Kelto_Collection_MultiMap(Kelto_CollectionAllocator* pxAllocator = nullptr)
        : Kelto_Collection_MemoryPolicy(nullptr), m_xEntries(pxAllocator)
    {
    }
    Kelto_Collection_MultiMap(u32 uCapacity, Kelto_CollectionAllocator* pxAllocator)
        : Kelto_Collection_MemoryPolicy(nullptr), m_xEntries(uCapacity, pxAllocator)
    {
    }

    // With keys 3, 5, 5, 8, inserting another 5 lands at index 1, in front of both older ones, and
    // the later entries move up one place.
    bool Insert(const TKey& tKey, const TValue& tValue) { return InsertEntry(Entry(tKey, tValue)); }
    bool InsertEntry(const Entry& xEntry) { return m_xEntries.Insert(xEntry.m_tKey, xEntry); }

    // An iterator on the new entry, or one that is not valid when the entries are full.
    Iterator InsertIterator(const TKey& tKey, const TValue& tValue)
    {
        return m_xEntries.InsertIterator(tKey, Entry(tKey, tValue));
    }

    // The first (newest) entry with the key, or GetEnd.
    Iterator Find(const TKey& tKey) { return m_xEntries.Find(tKey); }
    Iterator FindIterator(const TKey& tKey) { return Find(tKey); }
    bool Contains(const TKey& tKey) { return Find(tKey).IsValid(); }
    // Refuses an iterator that belongs to another collection. Erasing the last entry leaves the
    // caller's iterator at the end.
    bool Erase(Iterator& xIterator) { return m_xEntries.Erase(xIterator); }
    void Clear() { m_xEntries.Clear(); }
    // Only grows: a count at or below the present capacity returns true and changes nothing.
    // Growing moves the entries, so value pointers taken earlier go stale.
    bool SetCapacity(u32 uCount) { return m_xEntries.Reserve(uCount); }

    TValue* GetFront() { return IsEmpty() ? nullptr : &GetBegin().GetData()->m_tValue; }
    // The empty test comes first because GetSize() - 1 would wrap at zero. Among entries sharing
    // the largest key this is the oldest one.
    TValue* GetBack() { return IsEmpty() ? nullptr : &(GetBegin() + static_cast<s32>(GetSize() - 1)).GetData()->m_tValue; }

    Iterator GetBegin() { return m_xEntries.GetBegin(); }
    Iterator GetEnd() { return m_xEntries.GetEnd(); }
    u32 GetSize() const { return m_xEntries.GetSize(); }
    u32 GetCapacity() const { return m_xEntries.GetCapacity(); }
    bool IsEmpty() const { return m_xEntries.IsEmpty(); }
    bool IsFull() const { return m_xEntries.IsFull(); }

private:
    EntryVector m_xEntries;
};

template <class TKey, class TValue>
class Kelto_Collection_Map : public Kelto_Collection_MemoryPolicy
{
public:
    typedef Kelto_Collection_MultiMap<TKey, TValue> MultiMapType;
    typedef typename MultiMapType::Entry Entry;
    typedef typename MultiMapType::Iterator Iterator;
    typedef typename MultiMapType::ConstIterator ConstIterator;

    explicit Kelto_Collection_Map(Kelto_CollectionAllocator* pxAllocator = nullptr)
        : Kelto_Collection_MemoryPolicy(nullptr), m_xMultiMap(pxAllocator)
    {
    }
    Kelto_Collection_Map(u32 uCapacity, Kelto_CollectionAllocator* pxAllocator)
        : Kelto_Collection_MemoryPolicy(nullptr), m_xMultiMap(uCapacity, pxAllocator)
    {
    }

    // False, with nothing changed, when the key is already present.
    bool Insert(const TKey& tKey, const TValue& tValue)
    {
        // False can also mean full. A present key keeps its old value; to replace it, write
        // through Find.
        return !m_xMultiMap.Contains(tKey) && m_xMultiMap.Insert(tKey, tValue);
    }
    bool InsertEntry(const Entry& xEntry)
    {
        return !m_xMultiMap.Contains(xEntry.m_tKey) && m_xMultiMap.InsertEntry(xEntry);
    }
    Iterator InsertIterator(const TKey& tKey, const TValue& tValue)
    {
        // A present key and a full map both give an iterator that is not valid, so a caller that
        // must tell them apart tests Contains first.
        if (m_xMultiMap.Contains(tKey))
            return m_xMultiMap.GetEnd();
        return m_xMultiMap.InsertIterator(tKey, tValue);
    }

    Iterator Find(const TKey& tKey) { return m_xMultiMap.Find(tKey); }
    Iterator FindIterator(const TKey& tKey) { return Find(tKey); }
    bool Contains(const TKey& tKey) { return m_xMultiMap.Contains(tKey); }
    bool Erase(Iterator& xIterator) { return m_xMultiMap.Erase(xIterator); }
    void Clear() { m_xMultiMap.Clear(); }
    bool SetCapacity(u32 uCount) { return m_xMultiMap.SetCapacity(uCount); }
    TValue* GetFront() { return m_xMultiMap.GetFront(); }
    TValue* GetBack() { return m_xMultiMap.GetBack(); }
    Iterator GetBegin() { return m_xMultiMap.GetBegin(); }
    Iterator GetEnd() { return m_xMultiMap.GetEnd(); }
    u32 GetSize() const { return m_xMultiMap.GetSize(); }
    u32 GetCapacity() const { return m_xMultiMap.GetCapacity(); }
    bool IsEmpty() const { return m_xMultiMap.IsEmpty(); }
    bool IsFull() const { return m_xMultiMap.IsFull(); }

private:
    MultiMapType m_xMultiMap;
};

#endif
