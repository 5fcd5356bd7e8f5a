#ifndef KELTO_COLLECTION_SORTEDVECTOR_H
#define KELTO_COLLECTION_SORTEDVECTOR_H

// Elements kept ascending inside one vector: binary-search insertion (a new
// element goes in front of those equal to it) and binary-search lookup, with
// no allocation after construction. Duplicates are not refused; callers that
// want a set test Contains first.

#include "kelto/independent/collections/kelto_collection.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_collectionhelper_algorithms.h"

template <class T, class C = Kelto_CollectionHelper_Algorithms::Less>
class Kelto_Collection_SortedVector : public Kelto_Collection_MemoryPolicy
{
public:
    typedef T ValueType;
    typedef Kelto_Collection_Vector<T> VectorType;
    typedef typename VectorType::Iterator Iterator;
    typedef typename VectorType::ConstIterator ConstIterator;

    explicit Kelto_Collection_SortedVector(Kelto_CollectionAllocator* pxAllocator = nullptr)
        : Kelto_Collection_MemoryPolicy(nullptr), m_xElements(pxAllocator)
    {
    }
    Kelto_Collection_SortedVector(u32 uCapacity, Kelto_CollectionAllocator* pxAllocator)
        : Kelto_Collection_MemoryPolicy(nullptr), m_xElements(uCapacity, pxAllocator)
    {
    }
    Kelto_Collection_SortedVector(const Kelto_Collection_SortedVector&) = default;
    Kelto_Collection_SortedVector& operator=(const Kelto_Collection_SortedVector& xOther)
    {
        if (this != &xOther)
        {
            Kelto_Collection_MemoryPolicy::operator=(xOther);
            m_xElements = xOther.m_xElements;
        }
        return *this;
    }

    bool Insert(const T& tValue) { return Insert(tValue, tValue); }

    template <class K>
    bool Insert(const K& xKey, const T& tValue)
    {
        Iterator xPosition =
            Kelto_CollectionHelper_Algorithms::LowerBound_Sorted(GetBegin(), GetEnd(), xKey, C());
        return m_xElements.InsertAt(xPosition, tValue);
    }

    // An iterator on the new element; not valid when the vector is full.
    template <class K>
    Iterator InsertIterator(const K& xKey, const T& tValue)
    {
        Iterator xPosition =
            Kelto_CollectionHelper_Algorithms::LowerBound_Sorted(GetBegin(), GetEnd(), xKey, C());
        if (!m_xElements.InsertAt(xPosition, tValue))
            return GetEnd();
        return xPosition;
    }
    Iterator InsertIterator(const T& tValue) { return InsertIterator(tValue, tValue); }

    template <class K>
    Iterator Find(const K& xKey)
    {
        return Kelto_CollectionHelper_Algorithms::Find_Sorted(GetBegin(), GetEnd(), xKey, C());
    }

    // The first element equal to the value under the ordering, or GetEnd.
    Iterator FindIterator(const T& tValue) { return Find(tValue); }

    template <class K>
    bool Contains(const K& xKey)
    {
        return Find(xKey).IsValid();
    }

    bool Erase(Iterator& xIterator) { return m_xElements.Erase(xIterator); }
    void Clear() { m_xElements.Clear(); }
    bool Reserve(u32 uCount) { return m_xElements.Reserve(uCount); }
    bool SetCapacity(u32 uCount) { return m_xElements.Reserve(uCount); }

    // Null when empty. Read-only: a changed element could break the order.
    const T* GetFront() const { return IsEmpty() ? nullptr : &m_xElements[0]; }
    const T* GetBack() const { return IsEmpty() ? nullptr : &m_xElements[GetSize() - 1]; }

    Iterator GetBegin() { return Iterator(m_xElements, static_cast<const T*>(m_xElements.GetArray())); }
    Iterator GetEnd()
    {
        const T* ptData = m_xElements.GetArray();
        return Iterator(m_xElements, ptData ? ptData + m_xElements.GetSize() : nullptr);
    }

    const T& operator[](u32 uIndex) const { return m_xElements[uIndex]; }

    u32 GetSize() const { return m_xElements.GetSize(); }
    u32 GetCapacity() const { return m_xElements.GetCapacity(); }
    bool IsEmpty() const { return m_xElements.IsEmpty(); }
    bool IsFull() const { return m_xElements.IsFull(); }
    bool IsIndexValid(u32 uIndex) const { return m_xElements.IsIndexValid(uIndex); }

    const VectorType& GetVector() const { return m_xElements; }

private:
    VectorType m_xElements;
};

#endif
