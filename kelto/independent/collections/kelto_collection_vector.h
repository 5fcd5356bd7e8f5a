#ifndef KELTO_COLLECTION_VECTOR_H
#define KELTO_COLLECTION_VECTOR_H

// Dynamic array with an explicit capacity: only Reserve allocates, and a full
// vector refuses new elements. Elements are copy-constructed into their slot
// and destroyed when they leave; shifts move raw bytes, so an element type must
// survive a bytewise move.

#include <new>

#include "kelto/independent/collections/kelto_collection.h"
#include "kelto/independent/collections/kelto_collectionhelper_algorithms.h"
#include "kelto/independent/collections/kelto_iterator_const.h"
#include "kelto/independent/collections/kelto_iterator_randomaccessdata.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T>
class Kelto_Collection_Vector : public Kelto_Collection_MemoryPolicy
{
public:
    typedef T ValueType;
    typedef Kelto_Iterator_RandomAccessData<Kelto_Collection_Vector<T>> Iterator;
    typedef Kelto_Iterator_Const<Iterator> ConstIterator;

    explicit Kelto_Collection_Vector(Kelto_CollectionAllocator* pxAllocator = nullptr)
        : Kelto_Collection_MemoryPolicy(pxAllocator), m_uCapacity(0), m_uSize(0), m_ptData(nullptr)
    {
    }

    Kelto_Collection_Vector(u32 uCapacity, Kelto_CollectionAllocator* pxAllocator)
        : Kelto_Collection_MemoryPolicy(pxAllocator), m_uCapacity(0), m_uSize(0), m_ptData(nullptr)
    {
        Reserve(uCapacity);
    }

    Kelto_Collection_Vector(const Kelto_Collection_Vector& xOther)
        : Kelto_Collection_MemoryPolicy(xOther), m_uCapacity(0), m_uSize(0), m_ptData(nullptr)
    {
        CopyElementsFrom(xOther);
    }

    // The allocator stays as it was: the old storage goes back where it came from.
    Kelto_Collection_Vector& operator=(const Kelto_Collection_Vector& xOther)
    {
        if (this != &xOther)
        {
            Clear();
            CopyElementsFrom(xOther);
        }
        return *this;
    }

    ~Kelto_Collection_Vector() { Destroy(); }

    void Destroy()
    {
        Clear();
        FreeArray(m_ptData);
        m_uCapacity = 0;
    }

    void Clear()
    {
        for (u32 u = 0; u < m_uSize; ++u)
            m_ptData[u].~T();
        m_uSize = 0;
    }

    bool Reserve(u32 uCount)
    {
        if (uCount <= m_uCapacity)
            return true;
        T* ptNew = static_cast<T*>(AllocateArrayBytes(static_cast<u32>(sizeof(T)), uCount, __FILE__, __LINE__));
        if (ptNew == nullptr)
            return false;
        for (u32 u = 0; u < m_uSize; ++u)
        {
            ::new (static_cast<void*>(ptNew + u)) T(m_ptData[u]);
            m_ptData[u].~T();
        }
        FreeArray(m_ptData);
        m_ptData = ptNew;
        m_uCapacity = uCount;
        return true;
    }

    bool PushBack(const T& tValue)
    {
        if (m_uSize == m_uCapacity)
        {
            KELTO_ASSERT(false, "Array size has reached capacity");
            return false;
        }
        ::new (static_cast<void*>(m_ptData + m_uSize)) T(tValue);
        ++m_uSize;
        return true;
    }

    // Later elements move up one place.
    bool PushFront(const T& tValue) { return Insert(0, tValue) != nullptr; }

    // Removes the first element, from the front, equal to the value.
    bool Remove(const T& tValue)
    {
        for (u32 uIndex = 0; uIndex < m_uSize; ++uIndex)
        {
            if (m_ptData[uIndex] == tValue)
                return Erase(uIndex);
        }
        return false;
    }

    // The new element, or null when full or the index is past the end.
    T* Insert(u32 uIndex, const T& tValue)
    {
        if (m_uSize == m_uCapacity)
        {
            KELTO_ASSERT(false, "Array size has reached capacity");
            return nullptr;
        }
        if (uIndex > m_uSize)
        {
            KELTO_ASSERT(false, "Unexpected index for insertion.");
            return nullptr;
        }
        if (uIndex < m_uSize &&
            !Kelto_CollectionHelper_Algorithms::ShiftElements(m_ptData, m_uCapacity, uIndex, m_uSize, 1))
            return nullptr;
        ++m_uSize;
        ::new (static_cast<void*>(m_ptData + uIndex)) T(tValue);
        return m_ptData + uIndex;
    }

    // Inserts at the iterator's index and re-points it at the new element.
    bool InsertAt(Iterator& xIterator, const T& tValue)
    {
        T* ptNew = Insert(xIterator.GetIndex(), tValue);
        xIterator = Iterator(*this, static_cast<const T*>(ptNew));
        return xIterator.IsValid();
    }

    bool Erase(u32 uIndex)
    {
        if (m_ptData == nullptr)
            return false;
        if (uIndex >= m_uSize)
        {
            KELTO_ASSERT(false, "Invalid range specified");
            return false;
        }
        m_ptData[uIndex].~T();
        Kelto_CollectionHelper_Algorithms::ShiftElements(m_ptData, m_uCapacity, uIndex + 1, m_uSize, -1);
        --m_uSize;
        return true;
    }

    // An iterator at the last element is left past the end.
    bool Erase(Iterator& xIterator)
    {
        if (m_ptData == nullptr || xIterator.GetCollection() != this)
            return false;
        const u32 uIndex = xIterator.GetIndex();
        if (uIndex >= m_uSize)
            return false;
        if (uIndex + 1 == m_uSize)
            xIterator = Iterator(*this, false);
        return Erase(uIndex);
    }

    // Appends uCount copies; an iterator at the first one, or the end.
    Iterator Assign(u32 uCount, const T& tValue)
    {
        if (uCount == 0)
            return GetEnd();
        if (static_cast<u64>(m_uSize) + uCount > m_uCapacity)
        {
            KELTO_ASSERT(false, "Number of elements requested in Assign exceeds capacity of collection.");
            return GetEnd();
        }
        const u32 uFirst = m_uSize;
        Insert(uFirst, tValue);
        for (u32 u = 1; u < uCount; ++u)
            PushBack(tValue);
        Iterator xResult(*this, true);
        xResult += static_cast<s32>(uFirst);
        return xResult;
    }

    T& operator[](u32 uIndex)
    {
        if (!IsIndexValid(uIndex))
        {
            KELTO_ASSERT(IsIndexValid(uIndex), "Index out of range");
            return Fallback();
        }
        return m_ptData[uIndex];
    }

    const T& operator[](u32 uIndex) const
    {
        if (!IsIndexValid(uIndex))
        {
            KELTO_ASSERT(IsIndexValid(uIndex), "Index out of range");
            return Fallback();
        }
        return m_ptData[uIndex];
    }

    bool IsIndexValid(u32 uIndex) const { return uIndex < m_uSize; }

    bool FindIndex(const T& tValue, u32& uIndex) const
    {
        for (u32 u = 0; u < m_uSize; ++u)
        {
            if (m_ptData[u] == tValue)
            {
                uIndex = u;
                return true;
            }
        }
        return false;
    }

    // The first element equal to the value, from index 0; GetEnd when none is.
    Iterator FindIterator(const T& tValue)
    {
        u32 uIndex = 0;
        if (!FindIndex(tValue, uIndex))
            return GetEnd();
        Iterator xResult(*this, true);
        xResult += static_cast<s32>(uIndex);
        return xResult;
    }

    // Null when the vector is empty.
    T* GetFront() { return m_uSize ? m_ptData : nullptr; }
    T* GetBack() { return m_uSize ? m_ptData + (m_uSize - 1) : nullptr; }

    u32 GetSize() const { return m_uSize; }
    u32 GetCapacity() const { return m_uCapacity; }
    bool IsEmpty() const { return m_uSize == 0; }
    bool IsFull() const { return m_uSize == m_uCapacity; }

    Iterator GetBegin() { return Iterator(*this, true); }
    Iterator GetEnd() { return Iterator(*this, false); }
    Iterator GetIterator(const T* ptElement) { return Iterator(*this, ptElement); }

    T* GetArray() { return m_ptData; }
    const T* GetArray() const { return m_ptData; }

private:
    void CopyElementsFrom(const Kelto_Collection_Vector& xOther)
    {
        Reserve(xOther.m_uCapacity);
        for (u32 u = 0; u < xOther.m_uSize; ++u)
            PushBack(xOther.m_ptData[u]);
    }

    // What a refused index gets: scratch storage, never an element.
    static T& Fallback()
    {
        alignas(T) static unsigned char s_aucScratch[sizeof(T)] = {};
        return *reinterpret_cast<T*>(s_aucScratch);
    }

    u32 m_uCapacity;
    u32 m_uSize;
    T* m_ptData;
};

#endif
