#ifndef KELTO_COLLECTION_HASHTABLE_H
#define KELTO_COLLECTION_HASHTABLE_H

// Map with a fixed power-of-two number of buckets, each a singly linked chain
// of (key, value) nodes; keys are unique. The bucket index is the hash masked
// with the bucket count - 1. The table never rehashes: its owner chooses the
// bucket count at construction or through Initialise.

#include <new>
#include <type_traits>

#include "kelto/independent/collections/kelto_collection.h"
#include "kelto/independent/collections/kelto_iterator_const.h"
#include "kelto/independent/collections/kelto_iterator_hashtable.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

// The key itself (32-bit keys that are already well spread; pointers by address).
struct Kelto_Collection_IdentityKey
{
    template <class K>
    u32 operator()(const K& xKey, u32) const
    {
        if constexpr (std::is_pointer_v<K>)
            return static_cast<u32>(reinterpret_cast<std::uintptr_t>(xKey));
        else
            return static_cast<u32>(xKey);
    }
};

// The absolute value of the key read as a signed 32-bit integer.
struct Kelto_Collection_AbsoluteKey
{
    template <class K>
    u32 operator()(const K& xKey, u32) const
    {
        const s32 iKey = static_cast<s32>(xKey);
        return iKey < 0 ? 0u - static_cast<u32>(iKey) : static_cast<u32>(iKey);
    }
};

template <class K, class V>
struct Kelto_CollectionPair_HashTable
{
    Kelto_CollectionPair_HashTable(const K& tKey, const V& tValue) : m_tKey(tKey), m_tValue(tValue) {}
    K m_tKey;
    V m_tValue;
};

template <class K, class V>
struct Kelto_CollectionNode_HashTable
{
    Kelto_CollectionNode_HashTable(const K& tKey, const V& tValue) : m_pxNext(nullptr), m_xPair(tKey, tValue) {}
    Kelto_CollectionNode_HashTable* m_pxNext;
    Kelto_CollectionPair_HashTable<K, V> m_xPair;
};

template <class K, class V, class H = Kelto_Collection_IdentityKey>
class Kelto_Collection_HashTable : public Kelto_Collection_MemoryPolicy
{
public:
    typedef K KeyType;
    typedef V ValueType;
    typedef Kelto_CollectionNode_HashTable<K, V> Node;
    typedef Kelto_Iterator_HashTable<Kelto_Collection_HashTable<K, V, H>> Iterator;
    typedef Kelto_Iterator_Const<Iterator> ConstIterator;

    // No buckets: inserts fail until Initialise or an assignment gives some.
    Kelto_Collection_HashTable()
        : Kelto_Collection_MemoryPolicy(nullptr), m_ppxBuckets(nullptr), m_uBucketCount(0), m_uHashParameter(0),
          m_uEntryCount(0)
    {
    }

    Kelto_Collection_HashTable(u32 uBucketCount, Kelto_CollectionAllocator* pxAllocator = nullptr)
        : Kelto_Collection_MemoryPolicy(pxAllocator), m_ppxBuckets(nullptr), m_uBucketCount(0), m_uHashParameter(0),
          m_uEntryCount(0)
    {
        Initialise(uBucketCount);
    }

    Kelto_Collection_HashTable(const Kelto_Collection_HashTable& xOther)
        : Kelto_Collection_MemoryPolicy(xOther), m_ppxBuckets(nullptr), m_uBucketCount(0), m_uHashParameter(0),
          m_uEntryCount(0)
    {
        *this = xOther;
    }

    // Chains are cloned in order into the same buckets, without hashing again.
    Kelto_Collection_HashTable& operator=(const Kelto_Collection_HashTable& xOther)
    {
        if (this == &xOther)
            return *this;
        Clear();
        if (m_uBucketCount != xOther.m_uBucketCount || (m_ppxBuckets == nullptr && xOther.m_ppxBuckets != nullptr))
        {
            FreeBuckets();
            m_uBucketCount = xOther.m_uBucketCount;
            m_uHashParameter = xOther.m_uHashParameter;
            if (xOther.m_ppxBuckets != nullptr)
                AllocateBuckets();
        }
        if (m_ppxBuckets == nullptr || xOther.m_ppxBuckets == nullptr)
            return *this;
        for (u32 uBucket = 0; uBucket < m_uBucketCount; ++uBucket)
        {
            Node** ppxLink = &m_ppxBuckets[uBucket];
            for (const Node* pxSource = xOther.m_ppxBuckets[uBucket]; pxSource != nullptr; pxSource = pxSource->m_pxNext)
            {
                Node* pxNew = AllocateNode(pxSource->m_xPair.m_tKey, pxSource->m_xPair.m_tValue);
                if (pxNew == nullptr)
                    return *this;
                *ppxLink = pxNew;
                ppxLink = &pxNew->m_pxNext;
            }
        }
        return *this;
    }

    ~Kelto_Collection_HashTable() { Destroy(); }

    void Initialise(u32 uBucketCount)
    {
        if ((uBucketCount & (uBucketCount - 1)) != 0)
        {
            KELTO_ASSERTF(false, "Number of buckets in a hash-table MUST be a power-of-2 (currently %d).",
                          static_cast<int>(uBucketCount));
            return;
        }
        Destroy();
        m_uBucketCount = uBucketCount;
        m_uHashParameter = uBucketCount; // a power of two already
        AllocateBuckets();
    }

    bool Insert(const K& tKey, const V& tValue)
    {
        if (m_ppxBuckets == nullptr)
        {
            KELTO_ASSERT(false, "Cannot insert - hash-table has not been initialised.");
            return false;
        }
        const u32 uBucket = GetBucketIndex(tKey);
        if (uBucket >= m_uBucketCount)
        {
            KELTO_ASSERTF(false, "Unexpected bucket found (%d) from hashing the key.", static_cast<int>(uBucket));
            return false;
        }
        for (Node* pxNode = m_ppxBuckets[uBucket]; pxNode != nullptr; pxNode = pxNode->m_pxNext)
        {
            if (pxNode->m_xPair.m_tKey == tKey)
                return false;
        }
        Node* pxNew = AllocateNode(tKey, tValue);
        if (pxNew == nullptr)
            return false;
        pxNew->m_pxNext = m_ppxBuckets[uBucket];
        m_ppxBuckets[uBucket] = pxNew;
        return true;
    }

    // An iterator on the new entry; the end iterator when nothing was inserted.
    Iterator InsertIterator(const K& tKey, const V& tValue)
    {
        if (!Insert(tKey, tValue))
            return Iterator(this, 0, nullptr);
        const u32 uBucket = GetBucketIndex(tKey);
        return Iterator(this, uBucket, m_ppxBuckets[uBucket]);
    }

    V* Find(const K& tKey) const
    {
        Node* pxNode = FindNode(tKey);
        return pxNode ? &pxNode->m_xPair.m_tValue : nullptr;
    }

    Iterator FindIterator(const K& tKey) const
    {
        const u32 uBucket = GetBucketIndex(tKey);
        if (m_ppxBuckets != nullptr && uBucket < m_uBucketCount)
        {
            for (Node* pxNode = m_ppxBuckets[uBucket]; pxNode != nullptr; pxNode = pxNode->m_pxNext)
            {
                if (pxNode->m_xPair.m_tKey == tKey)
                    return Iterator(this, uBucket, pxNode);
            }
        }
        return Iterator(this, 0, nullptr);
    }

    bool Contains(const K& tKey) const { return Find(tKey) != nullptr; }

    bool Remove(const K& tKey)
    {
        const u32 uBucket = GetBucketIndex(tKey);
        if (uBucket >= m_uBucketCount)
        {
            KELTO_ASSERT(false, "Unexpected bucket found from hashing the key.");
            return false;
        }
        if (m_ppxBuckets == nullptr)
            return false;
        for (Node** ppxLink = &m_ppxBuckets[uBucket]; *ppxLink != nullptr; ppxLink = &(*ppxLink)->m_pxNext)
        {
            Node* pxNode = *ppxLink;
            if (pxNode->m_xPair.m_tKey == tKey)
            {
                *ppxLink = pxNode->m_pxNext;
                DeallocateNode(pxNode);
                return true;
            }
        }
        return false;
    }

    // Leaves the iterator on the entry that followed the erased one.
    bool Erase(Iterator& xIterator)
    {
        if (!xIterator.IsValid())
            return false;
        const K tKey = *xIterator.GetKey();
        ++xIterator;
        return Remove(tKey);
    }

    void Clear()
    {
        // Tables of many buckets are cleared at every level's end, most of them empty.
        if (m_ppxBuckets == nullptr || m_uEntryCount == 0)
            return;
        for (u32 uBucket = 0; uBucket < m_uBucketCount; ++uBucket)
        {
            Node* pxNode = m_ppxBuckets[uBucket];
            while (pxNode != nullptr)
            {
                Node* pxNext = pxNode->m_pxNext;
                DeallocateNode(pxNode);
                pxNode = pxNext;
            }
            m_ppxBuckets[uBucket] = nullptr;
        }
        m_uEntryCount = 0;
    }

    void Destroy()
    {
        Clear();
        FreeBuckets();
    }

    bool IsEmpty() const { return m_uEntryCount == 0; }
    u32 GetSize() const { return m_uEntryCount; }
    u32 GetBucketCount() const { return m_uBucketCount; }
    bool IsInitialised() const { return m_ppxBuckets != nullptr; }

    Iterator Begin() const
    {
        if (m_uEntryCount == 0 || m_ppxBuckets == nullptr)
            return Iterator(this, 0, nullptr);
        u32 uBucket = 0;
        Node* pxNode = m_ppxBuckets[0];
        while (pxNode == nullptr)
        {
            ++uBucket;
            if (uBucket >= m_uBucketCount)
                break;
            pxNode = m_ppxBuckets[uBucket];
        }
        return Iterator(this, uBucket, pxNode);
    }
    Iterator End() const { return Iterator(this, m_uBucketCount, nullptr); }
    Iterator GetBegin() const { return Begin(); }
    // Made from the position (bucket count, no node); equal to End and to a
    // walk stepped past the last entry, as only nodes are compared.
    Iterator GetEnd() const { return Iterator::FromPosition(this, m_uBucketCount, nullptr); }

    u32 GetBucketIndex(const K& tKey) const { return H()(tKey, m_uHashParameter) & (m_uBucketCount - 1); }
    Node* GetBucketHead(u32 uBucket) const
    {
        return (m_ppxBuckets != nullptr && uBucket < m_uBucketCount) ? m_ppxBuckets[uBucket] : nullptr;
    }

private:
    Node* FindNode(const K& tKey) const
    {
        if (m_ppxBuckets == nullptr)
            return nullptr;
        const u32 uBucket = GetBucketIndex(tKey);
        if (uBucket >= m_uBucketCount)
            return nullptr;
        for (Node* pxNode = m_ppxBuckets[uBucket]; pxNode != nullptr; pxNode = pxNode->m_pxNext)
        {
            if (pxNode->m_xPair.m_tKey == tKey)
                return pxNode;
        }
        return nullptr;
    }

    void AllocateBuckets()
    {
        FreeBuckets();
        m_ppxBuckets = static_cast<Node**>(
            AllocateArrayBytes(static_cast<u32>(sizeof(Node*)), m_uBucketCount, __FILE__, __LINE__));
        if (m_ppxBuckets == nullptr)
            return;
        for (u32 uBucket = 0; uBucket < m_uBucketCount; ++uBucket)
            m_ppxBuckets[uBucket] = nullptr;
    }

    // Callers release the nodes first.
    void FreeBuckets()
    {
        if (m_ppxBuckets == nullptr)
            return;
        FreeArray(m_ppxBuckets);
        m_uEntryCount = 0;
    }

    Node* AllocateNode(const K& tKey, const V& tValue)
    {
        void* pvBlock = AllocateNodeBytes(static_cast<u32>(sizeof(Node)), __FILE__, __LINE__);
        if (pvBlock == nullptr)
            return nullptr;
        Node* pxNode = ::new (pvBlock) Node(tKey, tValue);
        ++m_uEntryCount;
        return pxNode;
    }

    void DeallocateNode(Node* pxNode)
    {
        if (pxNode == nullptr)
            return;
        pxNode->~Node();
        FreeNodeBytes(pxNode);
        --m_uEntryCount;
    }

    Node** m_ppxBuckets;
    u32 m_uBucketCount;
    u32 m_uHashParameter;
    u32 m_uEntryCount;
};

#endif
