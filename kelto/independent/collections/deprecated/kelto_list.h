/*
 * AddToList and AddToListSorted link nodes from NewNode into a chain with a head, a tail and a
 * count; RemoveNode and RemoveHead take them out again through ReleaseNode. The iterators hold one
 * node pointer and follow the links directly, so they see changes made ahead of them. Where there
 * is no item to give, T() is answered, which is null for pointers. The memory hooks are shared by
 * all lists of the same T and must be set as a matching pair while no such list holds nodes.
 */
#ifndef KELTO_LIST_H
#define KELTO_LIST_H

// Older doubly linked list of pointer-sized values with a counter. Nodes are
// allocated apart from the items; the list never deletes what its items point
// to. No protection against removal while walked: use the iterator's
// RemoveCurrent for that.

#include <new>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T> class Kelto_List;

// There is no constructor; NewNode assigns all three fields, which is what lets a node be laid
// over raw memory from the allocator hook.
template <class T> struct Kelto_List_Node
{
    T m_xItem;
    Kelto_List_Node* m_pxPrev;
    Kelto_List_Node* m_pxNext;
};

template <class T> class Kelto_List
{
public:
    typedef Kelto_List_Node<T> Node;
    // Class-wide node memory hooks of this instantiation; both empty at start.
    typedef void* (*NodeAllocator)();
    typedef void (*NodeReleaser)(void* pxNode);

    Kelto_List() : m_pxHead(nullptr), m_pxTail(nullptr), m_uCount(0) {}
    ~Kelto_List() { RemoveAll(); }

    Kelto_List(const Kelto_List&) = delete;
    Kelto_List& operator=(const Kelto_List&) = delete;

    void AddToList(T xItem, bool bAtHead);
    void AddToListSorted(T xItem, int (*pfnCompare)(T xA, T xB));
    void RemoveFromList(T xItem);
    void RemoveNode(Node* pxNode);
    T RemoveHead();
    void RemoveAll();

    // A stored null looks the same as an empty list here; GetCount() tells the two apart.
    T GetHeadItem() const { return m_pxHead ? m_pxHead->m_xItem : T(); }
    u32 GetCount() const { return m_uCount; }
    Node* GetHead() const { return m_pxHead; }
    Node* GetTail() const { return m_pxTail; }

    static void SetNodeAllocator(NodeAllocator pfn) { s_pfnAllocator = pfn; }
    static void SetNodeReleaser(NodeReleaser pfn) { s_pfnReleaser = pfn; }

private:
    static Node* NewNode(T xItem);
    static void ReleaseNode(Node* pxNode);

    Node* m_pxHead;
    Node* m_pxTail;
    u32 m_uCount;

    static inline NodeAllocator s_pfnAllocator = nullptr;
    static inline NodeReleaser s_pfnReleaser = nullptr;
};

// Head-to-tail walk shared by the forward iterators; LIST and NODE carry the
// const-ness of the walk.
template <class T, class LIST, class NODE> class Kelto_List_ForwardWalk
{
public:
    bool Done() const { return m_pxCurrent == nullptr; }
    T GetCurrent() const { return m_pxCurrent ? m_pxCurrent->m_xItem : T(); }
    // At the end this stays put, unlike Kelto_List_ReverseIt, whose Next() starts over from the
    // tail.
    void Next()
    {
        if (m_pxCurrent)
            m_pxCurrent = m_pxCurrent->m_pxNext;
    }

protected:
    // The head is read once, at construction, so an item later added at the head is not visited by
    // this walk.
    explicit Kelto_List_ForwardWalk(LIST* pxList) : m_pxList(pxList), m_pxCurrent(nullptr)
    {
        KELTO_ASSERT(pxList, "");
        if (m_pxList)
            m_pxCurrent = m_pxList->GetHead();
    }

    LIST* m_pxList;
    NODE* m_pxCurrent;
};

// Forward walk that can remove the node it stands on.
template <class T> class Kelto_List_It : public Kelto_List_ForwardWalk<T, Kelto_List<T>, Kelto_List_Node<T>>
{
public:
    explicit Kelto_List_It(Kelto_List<T>* pxList) : Kelto_List_ForwardWalk<T, Kelto_List<T>, Kelto_List_Node<T>>(pxList) {}
    // Moves on first, so the walk goes on after the node is released.
    void RemoveCurrent()
    {
        if (!this->m_pxCurrent)
            return;
        // In A, B, C with the walk on B, the current node becomes C and then B is unlinked. A loop
        // must not call Next() after a removal, or C would be skipped.
        Kelto_List_Node<T>* pxOld = this->m_pxCurrent;
        this->m_pxCurrent = this->m_pxCurrent->m_pxNext;
        this->m_pxList->RemoveNode(pxOld);
    }
};

// The const types give read access to the list and its nodes, and there is no RemoveCurrent.
// GetCurrent still returns a copy of T, so an object that a pointer item leads to is as changeable
// as T itself allows.
template <class T>
class Kelto_List_ConstIt : public Kelto_List_ForwardWalk<T, const Kelto_List<T>, const Kelto_List_Node<T>>
{
public:
    explicit Kelto_List_ConstIt(const Kelto_List<T>* pxList)
        : Kelto_List_ForwardWalk<T, const Kelto_List<T>, const Kelto_List_Node<T>>(pxList)
    {
    }
};

// Walks from the tail to the head.
template <class T> class Kelto_List_ReverseIt
{
public:
    explicit Kelto_List_ReverseIt(const Kelto_List<T>* pxList) : m_pxList(pxList), m_pxCurrent(nullptr)
    {
        KELTO_ASSERT(pxList, "");
        if (m_pxList)
            m_pxCurrent = m_pxList->GetTail();
    }
    bool Done() const { return m_pxCurrent == nullptr; }
    T GetCurrent() const { return m_pxCurrent ? m_pxCurrent->m_xItem : T(); }
    // With no current node this goes back to the tail, so calling it once more after Done() turns
    // true begins a second walk.
    void Next()
    {
        if (m_pxCurrent)
            m_pxCurrent = m_pxCurrent->m_pxPrev;
        else if (m_pxList)
            m_pxCurrent = m_pxList->GetTail();
    }

private:
    const Kelto_List<T>* m_pxList;
    const Kelto_List_Node<T>* m_pxCurrent;
};

// ---------------------------------------------------------------------------

template <class T> typename Kelto_List<T>::Node* Kelto_List<T>::NewNode(T xItem)
{
    Node* pxNode = s_pfnAllocator ? static_cast<Node*>(s_pfnAllocator()) : KELTO_NEW Node;
    // Memory from the hook has had no constructor run on it, so T must be a plain value that can
    // simply be assigned, such as a pointer.
    pxNode->m_xItem = xItem;
    pxNode->m_pxPrev = nullptr;
    pxNode->m_pxNext = nullptr;
    return pxNode;
}

template <class T> void Kelto_List<T>::ReleaseNode(Node* pxNode)
{
    // No destructor runs on the hook path, which suits items that need no cleanup of their own.
    if (s_pfnReleaser)
        s_pfnReleaser(pxNode);
    else
        delete pxNode;
}

template <class T> void Kelto_List<T>::AddToList(T xItem, bool bAtHead)
{
    Node* pxNode = NewNode(xItem);
    if (bAtHead)
    {
        pxNode->m_pxNext = m_pxHead;
        // In an empty list there is no old head to link back, and the new node is the tail as
        // well.
        if (m_pxHead)
            m_pxHead->m_pxPrev = pxNode;
        else
            m_pxTail = pxNode;
        m_pxHead = pxNode;
    }
    else
    {
        pxNode->m_pxPrev = m_pxTail;
        if (m_pxTail)
            m_pxTail->m_pxNext = pxNode;
        else
            m_pxHead = pxNode;
        m_pxTail = pxNode;
    }
    ++m_uCount;
}

// The new item goes before the first item it does not exceed, so among equal
// items the newest comes first.
template <class T> void Kelto_List<T>::AddToListSorted(T xItem, int (*pfnCompare)(T xA, T xB))
{
    ++m_uCount;
    Node* pxNode = NewNode(xItem);
    if (!m_pxHead)
    {
        m_pxHead = m_pxTail = pxNode;
        return;
    }
    Node* pxCur = m_pxHead;
    // The head is handled apart so that the loop below can start from a node known to belong
    // before the new item.
    if (pfnCompare(xItem, pxCur->m_xItem) <= 0)
    {
        pxNode->m_pxNext = pxCur;
        pxCur->m_pxPrev = pxNode;
        m_pxHead = pxNode;
        return;
    }
    // The new item exceeds pxCur's item throughout, and the loop stops at the last such node.
    // Adding 4 to 2, 4, 7 stops at 2, because comparing 4 with the old 4 gives 0, and the new node
    // goes between them.
    while (pxCur->m_pxNext && pfnCompare(xItem, pxCur->m_pxNext->m_xItem) > 0)
        pxCur = pxCur->m_pxNext;
    pxNode->m_pxPrev = pxCur;
    pxNode->m_pxNext = pxCur->m_pxNext;
    // The old follower gets its back link while pxCur->m_pxNext still points to it.
    if (pxCur->m_pxNext)
        pxCur->m_pxNext->m_pxPrev = pxNode;
    else
        m_pxTail = pxNode;
    pxCur->m_pxNext = pxNode;
}

template <class T> void Kelto_List<T>::RemoveFromList(T xItem)
{
    Node* pxNode = m_pxHead;
    // Removes the match nearest the head. For pointer items == compares addresses, not the objects
    // behind them.
    while (pxNode && !(pxNode->m_xItem == xItem))
        pxNode = pxNode->m_pxNext;
    const bool bFound = (pxNode != nullptr);
    // A missing item is reported as an error by the caller, and the list stays unchanged.
    KELTO_ASSERT(bFound, "Kelto_List<T>::RemoveFromList - Node not found");
    if (bFound)
        RemoveNode(pxNode);
}

template <class T> void Kelto_List<T>::RemoveNode(Node* pxNode)
{
    if (!pxNode)
        return;
    // Each missing neighbour means that end of the list moves instead. Removing a sole node sets
    // both ends to null.
    if (pxNode->m_pxNext)
        pxNode->m_pxNext->m_pxPrev = pxNode->m_pxPrev;
    else
        m_pxTail = pxNode->m_pxPrev;
    if (pxNode->m_pxPrev)
        pxNode->m_pxPrev->m_pxNext = pxNode->m_pxNext;
    else
        m_pxHead = pxNode->m_pxNext;
    ReleaseNode(pxNode);
    --m_uCount;
}

template <class T> T Kelto_List<T>::RemoveHead()
{
    if (!m_pxHead)
        return T();
    Node* pxOld = m_pxHead;
    // The item is copied out before the node that holds it is released.
    T xItem = pxOld->m_xItem;
    m_pxHead = pxOld->m_pxNext;
    // The new head must lose its link to the released node; if there is none, the tail has to be
    // cleared too.
    if (m_pxHead)
        m_pxHead->m_pxPrev = nullptr;
    else
        m_pxTail = nullptr;
    ReleaseNode(pxOld);
    --m_uCount;
    return xItem;
}

template <class T> void Kelto_List<T>::RemoveAll()
{
    Node* pxNode = m_pxHead;
    while (pxNode)
    {
        // The link is saved because the node cannot be read once released.
        Node* pxNext = pxNode->m_pxNext;
        ReleaseNode(pxNode);
        pxNode = pxNext;
    }
    m_pxHead = m_pxTail = nullptr;
    m_uCount = 0;
}

#endif
