/*
 * Inserts copy the value into a node made by NewNode, and removals unlink a node and hand it to
 * ReleaseNode. Each change keeps three things in step: the links, the two end pointers and the
 * count. A null previous link marks the head and a null next link marks the tail. The memory hooks
 * are static and so shared by all lists of the same T; they must be set as a matching pair while
 * no such list holds nodes, because a node has to be released the way it was obtained.
 */
#ifndef KELTO_LINKLIST_H
#define KELTO_LINKLIST_H

// Older doubly linked list that stores each value by copy inside its node.
// No protection against removal while walked.

#include <new>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T> class Kelto_LinkList;
// Reaches the links of nodes and lists; defined only by tests that must build broken lists.
template <class T> struct Kelto_LinkList_Access;

// Callers can step to the neighbours and change the value in place, but the private constructor
// and links leave creation and relinking to the list.
template <class T> class Kelto_LinkList_Node
{
public:
    Kelto_LinkList_Node* GetNext() const { return m_pxNext; }
    Kelto_LinkList_Node* GetPrev() const { return m_pxPrev; }
    T& GetValue() { return m_xValue; }
    const T& GetValue() const { return m_xValue; }

private:
    friend class Kelto_LinkList<T>;
    friend struct Kelto_LinkList_Access<T>;
    // Both links start null, so the insert functions set just the ones that have a neighbour.
    explicit Kelto_LinkList_Node(const T& xValue) : m_pxNext(nullptr), m_pxPrev(nullptr), m_xValue(xValue) {}

    Kelto_LinkList_Node* m_pxNext;
    Kelto_LinkList_Node* m_pxPrev;
    T m_xValue;
};

template <class T> class Kelto_LinkList
{
public:
    typedef Kelto_LinkList_Node<T> Node;
    // Class-wide node memory hooks of this instantiation; both empty at start.
    typedef void* (*NodeAllocator)();
    typedef void (*NodeReleaser)(void* pxNode);

    Kelto_LinkList() : m_pxHead(nullptr), m_pxTail(nullptr), m_uCount(0) {}
    // The default constructor runs first because AddTail reads the tail and the count. Once it has
    // finished the object counts as constructed, so if copying a value throws, the destructor
    // still frees the nodes added so far.
    Kelto_LinkList(const Kelto_LinkList& xOther) : Kelto_LinkList() { AppendAll(xOther); }
    Kelto_LinkList& operator=(const Kelto_LinkList& xOther)
    {
        // Without this test a self-assignment would empty the list and then copy from the emptied
        // list.
        if (this != &xOther)
        {
            RemoveAll();
            AppendAll(xOther);
        }
        return *this;
    }
    ~Kelto_LinkList() { RemoveAll(); }

    Node* AddHead(const T& xValue);
    Node* AddTail(const T& xValue);
    Node* InsertAfter(Node* pxNode, const T& xValue);
    Node* InsertBefore(Node* pxNode, const T& xValue);
    // Before the first node whose value pfnCompare (value, node's value) does
    // not place after it (so equal values go before existing ones); else at the tail.
    void InsertSorted(const T& xValue, int (*pfnCompare)(const T*, const T*));
    Node* Find(const T& xValue) const;
    // Takes out the first equal value only. Find answers null for a missing value, which
    // RemoveNode turns into false.
    bool Remove(const T& xValue) { return RemoveNode(Find(xValue)); }
    bool RemoveNode(Node* pxNode);
    // On an empty list the head is null and RemoveNode does nothing.
    void RemoveHead() { RemoveNode(m_pxHead); }
    void RemoveTail() { RemoveNode(m_pxTail); }
    void RemoveAll();

    u32 GetCount() const { return m_uCount; }
    Node* GetHead() const { return m_pxHead; }
    Node* GetTail() const { return m_pxTail; }

    static void SetNodeAllocator(NodeAllocator pfn) { s_pfnAllocator = pfn; }
    static void SetNodeReleaser(NodeReleaser pfn) { s_pfnReleaser = pfn; }

private:
    friend struct Kelto_LinkList_Access<T>;
    void AppendAll(const Kelto_LinkList& xOther)
    {
        for (Node* pxNode = xOther.m_pxHead; pxNode; pxNode = pxNode->m_pxNext)
            AddTail(pxNode->m_xValue);
    }
    // Null when no memory could be had: the list is then left as it was.
    static Node* NewNode(const T& xValue);
    static void ReleaseNode(Node* pxNode);

    Node* m_pxHead;
    Node* m_pxTail;
    u32 m_uCount;

    static inline NodeAllocator s_pfnAllocator = nullptr;
    static inline NodeReleaser s_pfnReleaser = nullptr;
};

template <class T> class Kelto_LinkList_It
{
public:
    // A null start node starts at the head.
    explicit Kelto_LinkList_It(Kelto_LinkList<T>* pxList, Kelto_LinkList_Node<T>* pxStart = nullptr)
        : m_pxList(pxList), m_pxCurrent(pxStart)
    {
        KELTO_ASSERT(pxList, "");
        if (!m_pxCurrent && m_pxList)
            m_pxCurrent = m_pxList->GetHead();
    }
    bool Done() const { return m_pxCurrent == nullptr; }
    // Only while !Done(): there is no value to refer to otherwise.
    T& GetCurrent() const { return m_pxCurrent->GetValue(); }
    Kelto_LinkList_Node<T>* GetCurrentNode() const { return m_pxCurrent; }
    // Without a current node, moves to the head.
    void Next()
    {
        // Stepping past the last node gives null, and one more step starts again at the head. A
        // loop must therefore test Done() before each further Next().
        if (m_pxCurrent)
            m_pxCurrent = m_pxCurrent->GetNext();
        else if (m_pxList)
            m_pxCurrent = m_pxList->GetHead();
    }
    void Reset()
    {
        // Dropping the current node makes Next() take its other branch, which reads the head as it
        // is now rather than the start node given at construction.
        m_pxCurrent = nullptr;
        Next();
    }

private:
    Kelto_LinkList<T>* m_pxList;
    Kelto_LinkList_Node<T>* m_pxCurrent;
};

// ---------------------------------------------------------------------------

template <class T> typename Kelto_LinkList<T>::Node* Kelto_LinkList<T>::NewNode(const T& xValue)
{
    // The hook supplies raw memory of at least the size of a Node, and the node is then
    // constructed in place so that the copy constructor of T runs.
    if (s_pfnAllocator)
    {
        void* pMemory = s_pfnAllocator();
        return pMemory ? new (pMemory) Node(xValue) : nullptr;
    }
    return KELTO_NEW Node(xValue);
}

template <class T> void Kelto_LinkList<T>::ReleaseNode(Node* pxNode)
{
    if (s_pfnReleaser)
    {
        // The releaser receives bare memory, so the destructor has to be run by hand, and before
        // the memory is given up. Otherwise a T that holds resources of its own would never let go
        // of them.
        pxNode->~Node();
        s_pfnReleaser(pxNode);
    }
    else
        delete pxNode;
}

template <class T> typename Kelto_LinkList<T>::Node* Kelto_LinkList<T>::AddHead(const T& xValue)
{
    Node* pxNode = NewNode(xValue);
    if (!pxNode)
        return nullptr;
    ++m_uCount;
    pxNode->m_pxNext = m_pxHead;
    if (m_pxHead)
        m_pxHead->m_pxPrev = pxNode;
    m_pxHead = pxNode;
    // A null tail means the list was empty, so the single node becomes both ends.
    if (!m_pxTail)
        m_pxTail = m_pxHead;
    return pxNode;
}

template <class T> typename Kelto_LinkList<T>::Node* Kelto_LinkList<T>::AddTail(const T& xValue)
{
    Node* pxNode = NewNode(xValue);
    if (!pxNode)
        return nullptr;
    ++m_uCount;
    pxNode->m_pxPrev = m_pxTail;
    if (m_pxTail)
        m_pxTail->m_pxNext = pxNode;
    m_pxTail = pxNode;
    if (!m_pxHead)
        m_pxHead = m_pxTail;
    return pxNode;
}

template <class T>
typename Kelto_LinkList<T>::Node* Kelto_LinkList<T>::InsertAfter(Node* pxNode, const T& xValue)
{
    // A null position stands for the end of the list, while InsertBefore takes it as the front.
    if (!pxNode)
        return AddTail(xValue);
    Node* pxNew = NewNode(xValue);
    if (!pxNew)
        return nullptr;
    ++m_uCount;
    pxNew->m_pxPrev = pxNode;
    pxNew->m_pxNext = pxNode->m_pxNext;
    // The old follower is reached through pxNode->m_pxNext, so its back link is redirected before
    // that pointer is overwritten. Inserting B after A in A, C sets C's previous link to B first,
    // then A's next link to B.
    if (pxNode->m_pxNext)
        pxNode->m_pxNext->m_pxPrev = pxNew;
    pxNode->m_pxNext = pxNew;
    if (!pxNew->m_pxNext)
        m_pxTail = pxNew;
    return pxNew;
}

template <class T>
typename Kelto_LinkList<T>::Node* Kelto_LinkList<T>::InsertBefore(Node* pxNode, const T& xValue)
{
    if (!pxNode)
        return AddHead(xValue);
    Node* pxNew = NewNode(xValue);
    if (!pxNew)
        return nullptr;
    ++m_uCount;
    pxNew->m_pxNext = pxNode;
    pxNew->m_pxPrev = pxNode->m_pxPrev;
    if (pxNode->m_pxPrev)
        pxNode->m_pxPrev->m_pxNext = pxNew;
    pxNode->m_pxPrev = pxNew;
    // With nothing before it, the new node has displaced the old head.
    if (!pxNew->m_pxPrev)
        m_pxHead = pxNew;
    return pxNew;
}

template <class T> void Kelto_LinkList<T>::InsertSorted(const T& xValue, int (*pfnCompare)(const T*, const T*))
{
    for (Node* pxNode = m_pxHead; pxNode; pxNode = pxNode->m_pxNext)
    {
        // The list must already be ordered by this same comparison. Inserting 3 into 1, 3, 5
        // passes 1, gets 0 at the old 3 and links the new node in front of it.
        if (pfnCompare(&xValue, &pxNode->m_xValue) <= 0)
        {
            InsertBefore(pxNode, xValue);
            return;
        }
    }
    AddTail(xValue);
}

template <class T> typename Kelto_LinkList<T>::Node* Kelto_LinkList<T>::Find(const T& xValue) const
{
    // A linear search from the head with the == of T, so the match nearest the head wins.
    for (Node* pxNode = m_pxHead; pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xValue == xValue)
            return pxNode;
    return nullptr;
}

// The node must belong to this list, because it is this list's ends and count that are adjusted.
template <class T> bool Kelto_LinkList<T>::RemoveNode(Node* pxNode)
{
    if (!pxNode)
        return false;
    --m_uCount;
    // A node without a follower is the tail, so the tail moves back to its predecessor. For a sole
    // node both branches store null and the list ends up empty.
    if (pxNode->m_pxNext)
        pxNode->m_pxNext->m_pxPrev = pxNode->m_pxPrev;
    else
        m_pxTail = pxNode->m_pxPrev;
    if (pxNode->m_pxPrev)
        pxNode->m_pxPrev->m_pxNext = pxNode->m_pxNext;
    else
        m_pxHead = pxNode->m_pxNext;
    ReleaseNode(pxNode);
    return true;
}

template <class T> void Kelto_LinkList<T>::RemoveAll()
{
    Node* pxNode = m_pxHead;
    while (pxNode)
    {
        // The next link is read first because the node is gone after ReleaseNode.
        Node* pxNext = pxNode->m_pxNext;
        ReleaseNode(pxNode);
        pxNode = pxNext;
    }
    m_pxHead = m_pxTail = nullptr;
    m_uCount = 0;
}

#endif
