#ifndef KELTO_HASHTABLE_H
#define KELTO_HASHTABLE_H

// Older hash table of object pointers: a power-of-two number of rows of
// doubly linked nodes {object, previous, next}. The table never owns its
// objects. Several equal objects may be held; lookups find the newest.
//
// TTraits supplies the key of an object and the equality of two objects:
//   static u32 GetHash(const T&);  static bool IsEqual(const T&, const T&);
// The default uses T::GetHashTableKey() and compares keys.

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T> struct Kelto_HashTable_Node
{
    T* m_pxObject;
    Kelto_HashTable_Node* m_pxPrev;
    Kelto_HashTable_Node* m_pxNext;
};

template <class T> struct Kelto_HashTable_DefaultTraits
{
    static u32 GetHash(const T& x) { return x.GetHashTableKey(); }
    static bool IsEqual(const T& xA, const T& xB) { return xA.GetHashTableKey() == xB.GetHashTableKey(); }
};

template <class T, class TTraits> class Kelto_HashTable_Iterator;

template <class T, class TTraits = Kelto_HashTable_DefaultTraits<T>> class Kelto_HashTable
{
public:
    typedef Kelto_HashTable_Node<T> Node;
    // Class-wide node memory hooks of this instantiation; both empty at start.
    typedef void* (*NodeAllocator)();
    typedef void (*NodeReleaser)(void* pxNode);

    // ppxRowStorage, when given, holds uNumRows row heads and stays the caller's.
    explicit Kelto_HashTable(u32 uNumRows, Node** ppxRowStorage = nullptr);
    ~Kelto_HashTable();

    Kelto_HashTable(const Kelto_HashTable&) = delete;
    Kelto_HashTable& operator=(const Kelto_HashTable&) = delete;

    bool Add(T* pxObject);
    // The newest object whose key is uKey, or null.
    T* Find(u32 uKey) const;
    // The newest object equal to the key object, or null.
    T* Find(const T& xKey) const;
    // Unlinks the newest object equal to the key object and answers it.
    T* FindAndRemove(const T& xKey);
    // Unlinks the newest object whose key is uKey.
    bool Remove(u32 uKey);
    void RemoveAll();
    void Clear() { RemoveAll(); }

    u32 GetNumEntries() const { return m_uNumEntries; }
    u32 GetNumRows() const { return m_uNumRows; }
    u32 GetRow(u32 uKey) const { return uKey & (m_uNumRows - 1); }

    static void SetNodeAllocator(NodeAllocator pfn) { s_pfnAllocator = pfn; }
    static void SetNodeReleaser(NodeReleaser pfn) { s_pfnReleaser = pfn; }

private:
    friend class Kelto_HashTable_Iterator<T, TTraits>;

    void Unlink(u32 uRow, Node* pxNode);

    Node** m_ppxRows;
    u32 m_uNumRows;
    u32 m_uNumEntries;
    bool m_bOwnsRows;

    static inline NodeAllocator s_pfnAllocator = nullptr;
    static inline NodeReleaser s_pfnReleaser = nullptr;
};

// Visits the rows from 0, each from its head.
template <class T, class TTraits = Kelto_HashTable_DefaultTraits<T>> class Kelto_HashTable_Iterator
{
public:
    typedef Kelto_HashTable_Node<T> Node;

    explicit Kelto_HashTable_Iterator(Kelto_HashTable<T, TTraits>* pxTable);

    bool IsDone() const { return m_pxCurrent == nullptr; }
    T* GetCurrent() const { return m_pxCurrent ? m_pxCurrent->m_pxObject : nullptr; }
    void Next();
    // Moves on first, then unlinks the node it left.
    void RemoveCurrent();

private:
    void FirstFromRow(u32 uRow);

    Kelto_HashTable<T, TTraits>* m_pxTable;
    u32 m_uRow;
    Node* m_pxCurrent;
};

// ---------------------------------------------------------------------------

template <class T, class TTraits>
Kelto_HashTable<T, TTraits>::Kelto_HashTable(u32 uNumRows, Node** ppxRowStorage)
    : m_ppxRows(ppxRowStorage), m_uNumRows(uNumRows), m_uNumEntries(0), m_bOwnsRows(ppxRowStorage == nullptr)
{
    const bool bPowerOfTwo = uNumRows != 0 && (uNumRows & (uNumRows - 1)) == 0;
    KELTO_ASSERT(bPowerOfTwo, "Table size is not power of two!");
    if (!bPowerOfTwo)
    {
        // The largest power of two below: still fits caller storage.
        m_uNumRows = 1;
        while (m_uNumRows * 2 != 0 && m_uNumRows * 2 <= uNumRows)
            m_uNumRows *= 2;
    }
    if (m_bOwnsRows)
        m_ppxRows = KELTO_NEW Node*[m_uNumRows];
    for (u32 u = 0; u < m_uNumRows; ++u)
        m_ppxRows[u] = nullptr;
}

template <class T, class TTraits> Kelto_HashTable<T, TTraits>::~Kelto_HashTable()
{
    RemoveAll();
    if (m_bOwnsRows)
        delete[] m_ppxRows;
    m_ppxRows = nullptr;
}

template <class T, class TTraits> bool Kelto_HashTable<T, TTraits>::Add(T* pxObject)
{
    KELTO_ASSERT(pxObject, "Null pointer added");
    if (!pxObject)
        return false;
    Node* pxNode = s_pfnAllocator ? static_cast<Node*>(s_pfnAllocator()) : KELTO_NEW Node;
    if (!pxNode)
        return false;
    Node*& rpxHead = m_ppxRows[GetRow(TTraits::GetHash(*pxObject))];
    pxNode->m_pxObject = pxObject;
    pxNode->m_pxPrev = nullptr;
    pxNode->m_pxNext = rpxHead;
    if (rpxHead)
        rpxHead->m_pxPrev = pxNode;
    rpxHead = pxNode;
    ++m_uNumEntries;
    return true;
}

template <class T, class TTraits> T* Kelto_HashTable<T, TTraits>::Find(u32 uKey) const
{
    for (Node* pxNode = m_ppxRows[GetRow(uKey)]; pxNode; pxNode = pxNode->m_pxNext)
        if (TTraits::GetHash(*pxNode->m_pxObject) == uKey)
            return pxNode->m_pxObject;
    return nullptr;
}

template <class T, class TTraits> T* Kelto_HashTable<T, TTraits>::Find(const T& xKey) const
{
    for (Node* pxNode = m_ppxRows[GetRow(TTraits::GetHash(xKey))]; pxNode; pxNode = pxNode->m_pxNext)
        if (TTraits::IsEqual(*pxNode->m_pxObject, xKey))
            return pxNode->m_pxObject;
    return nullptr;
}

template <class T, class TTraits> void Kelto_HashTable<T, TTraits>::Unlink(u32 uRow, Node* pxNode)
{
    if (pxNode->m_pxPrev)
        pxNode->m_pxPrev->m_pxNext = pxNode->m_pxNext;
    else
    {
        const bool bHeadConsistent = (m_ppxRows[uRow] == pxNode);
        KELTO_ASSERT(bHeadConsistent, "Error: Inconsistent head node pointer.");
        if (!bHeadConsistent)
            return;
        m_ppxRows[uRow] = pxNode->m_pxNext;
    }
    if (pxNode->m_pxNext)
        pxNode->m_pxNext->m_pxPrev = pxNode->m_pxPrev;
    if (s_pfnReleaser)
        s_pfnReleaser(pxNode);
    else
        delete pxNode;
    --m_uNumEntries;
}

template <class T, class TTraits> T* Kelto_HashTable<T, TTraits>::FindAndRemove(const T& xKey)
{
    const u32 uRow = GetRow(TTraits::GetHash(xKey));
    for (Node* pxNode = m_ppxRows[uRow]; pxNode; pxNode = pxNode->m_pxNext)
    {
        if (TTraits::IsEqual(*pxNode->m_pxObject, xKey))
        {
            T* pxObject = pxNode->m_pxObject;
            Unlink(uRow, pxNode);
            return pxObject;
        }
    }
    return nullptr;
}

template <class T, class TTraits> bool Kelto_HashTable<T, TTraits>::Remove(u32 uKey)
{
    const u32 uRow = GetRow(uKey);
    for (Node* pxNode = m_ppxRows[uRow]; pxNode; pxNode = pxNode->m_pxNext)
    {
        if (TTraits::GetHash(*pxNode->m_pxObject) == uKey)
        {
            Unlink(uRow, pxNode);
            return true;
        }
    }
    return false;
}

template <class T, class TTraits> void Kelto_HashTable<T, TTraits>::RemoveAll()
{
    for (u32 u = 0; u < m_uNumRows; ++u)
    {
        while (m_ppxRows[u])
            Unlink(u, m_ppxRows[u]);
    }
    KELTO_ASSERT(m_uNumEntries == 0, "Unexpected number of entries");
    m_uNumEntries = 0;
}

// ---------------------------------------------------------------------------

template <class T, class TTraits>
Kelto_HashTable_Iterator<T, TTraits>::Kelto_HashTable_Iterator(Kelto_HashTable<T, TTraits>* pxTable)
    : m_pxTable(pxTable), m_uRow(0), m_pxCurrent(nullptr)
{
    KELTO_ASSERT(pxTable, "Null table pointer");
    if (m_pxTable)
        FirstFromRow(0);
}

template <class T, class TTraits> void Kelto_HashTable_Iterator<T, TTraits>::FirstFromRow(u32 uRow)
{
    m_pxCurrent = nullptr;
    for (m_uRow = uRow; m_uRow < m_pxTable->m_uNumRows; ++m_uRow)
        if ((m_pxCurrent = m_pxTable->m_ppxRows[m_uRow]) != nullptr)
            return;
}

template <class T, class TTraits> void Kelto_HashTable_Iterator<T, TTraits>::Next()
{
    if (!m_pxCurrent)
        return;
    if (m_pxCurrent->m_pxNext)
        m_pxCurrent = m_pxCurrent->m_pxNext;
    else
        FirstFromRow(m_uRow + 1);
}

template <class T, class TTraits> void Kelto_HashTable_Iterator<T, TTraits>::RemoveCurrent()
{
    if (!m_pxCurrent)
        return;
    Node* pxOld = m_pxCurrent;
    const u32 uOldRow = m_uRow;
    Next();
    m_pxTable->Unlink(uOldRow, pxOld);
}

#endif
