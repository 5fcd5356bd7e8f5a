#ifndef KELTO_ITERATOR_HASHTABLE_H
#define KELTO_ITERATOR_HASHTABLE_H

// Iterator over a hash table: bucket 0 upwards, and within a bucket the most
// recently inserted entry first. Done when it has no node.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class TTable>
class Kelto_Iterator_HashTable
{
public:
    typedef typename TTable::Node Node;
    typedef typename TTable::KeyType KeyType;
    typedef typename TTable::ValueType ValueType;

    Kelto_Iterator_HashTable(const TTable* pxTable, u32 uBucket, Node* pxNode)
        : m_pxTable(pxTable), m_uBucket(uBucket), m_pxNode(pxNode)
    {
    }

    // From a position that may have no node: moves on to the next entry, so
    // the position (bucket count, no node) gives bucket index bucket count + 1.
    static Kelto_Iterator_HashTable FromPosition(const TTable* pxTable, u32 uBucket, Node* pxNode)
    {
        Kelto_Iterator_HashTable xIterator(pxTable, uBucket, pxNode);
        if (pxNode == nullptr)
            xIterator.SkipEmptyBuckets();
        return xIterator;
    }

    bool IsValid() const { return m_pxNode != nullptr; }
    bool IsIterating() const { return IsValid(); }
    bool IsDone() const { return !IsValid(); }
    ValueType* GetData() const { return m_pxNode ? &m_pxNode->m_xPair.m_tValue : nullptr; }
    const KeyType* GetKey() const { return m_pxNode ? &m_pxNode->m_xPair.m_tKey : nullptr; }
    u32 GetBucket() const { return m_uBucket; }

    void Next()
    {
        if (m_pxNode == nullptr)
            return;
        m_pxNode = m_pxNode->m_pxNext;
        if (m_pxNode == nullptr)
            SkipEmptyBuckets();
    }

    Kelto_Iterator_HashTable& operator++()
    {
        Next();
        return *this;
    }

    Kelto_Iterator_HashTable operator++(int)
    {
        Kelto_Iterator_HashTable xPrevious(*this);
        ++*this;
        return xPrevious;
    }

    bool operator==(const Kelto_Iterator_HashTable& xOther) const
    {
        if (m_pxTable != xOther.m_pxTable)
        {
            KELTO_ASSERT(false, "Comparing two iterators of different containers");
            return false;
        }
        return m_pxNode == xOther.m_pxNode;
    }
    bool operator!=(const Kelto_Iterator_HashTable& xOther) const { return !(*this == xOther); }

private:
    void SkipEmptyBuckets()
    {
        while (m_pxNode == nullptr)
        {
            ++m_uBucket;
            if (m_uBucket >= m_pxTable->GetBucketCount())
                break;
            m_pxNode = m_pxTable->GetBucketHead(m_uBucket);
        }
    }

    const TTable* m_pxTable;
    u32 m_uBucket;
    Node* m_pxNode;
};

#endif
