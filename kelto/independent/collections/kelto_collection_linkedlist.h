#ifndef KELTO_COLLECTION_LINKEDLIST_H
#define KELTO_COLLECTION_LINKEDLIST_H

// Doubly linked list of copied values between two sentinels that live inside
// the list object. One allocation per element holds the links and the value,
// so a list can run on a pool of node-sized blocks. The sentinels' outer links
// point at themselves: stepping past either end stays on that sentinel.

#include <new>

#include "kelto/independent/collections/kelto_collection.h"
#include "kelto/independent/collections/kelto_iterator_const.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T>
class Kelto_CollectionNode_LinkedList
{
public:
    Kelto_CollectionNode_LinkedList() : m_ptData(nullptr), m_pxPrevious(nullptr), m_pxNext(nullptr) {}

    bool IsSentinel() const { return m_ptData == nullptr; }
    T* GetData() const { return m_ptData; }
    Kelto_CollectionNode_LinkedList* GetPrevious() const { return m_pxPrevious; }
    Kelto_CollectionNode_LinkedList* GetNext() const { return m_pxNext; }

    T* m_ptData;
    Kelto_CollectionNode_LinkedList* m_pxPrevious;
    Kelto_CollectionNode_LinkedList* m_pxNext;
};

template <class T>
class Kelto_Collection_LinkedList;

template <class T>
class Kelto_Iterator_LinkedListData
{
public:
    typedef Kelto_CollectionNode_LinkedList<T> Node;

    Kelto_Iterator_LinkedListData() : m_pxList(nullptr), m_pxNode(nullptr) {}
    Kelto_Iterator_LinkedListData(const Kelto_Collection_LinkedList<T>* pxList, Node* pxNode)
        : m_pxList(pxList), m_pxNode(pxNode)
    {
    }

    bool IsValid() const { return m_pxNode != nullptr && !m_pxNode->IsSentinel(); }
    bool IsIterating() const { return IsValid(); }
    bool IsDone() const { return !IsValid(); }
    bool IsInvalid() const { return !IsValid(); }
    T* GetData() const { return m_pxNode ? m_pxNode->GetData() : nullptr; }
    Node* GetNode() const { return m_pxNode; }

    // Past either end the iterator stays on that end's sentinel.
    void Next()
    {
        if (m_pxNode != nullptr)
            m_pxNode = m_pxNode->GetNext();
    }
    void Previous()
    {
        if (m_pxNode != nullptr)
            m_pxNode = m_pxNode->GetPrevious();
    }
    Kelto_Iterator_LinkedListData& operator++()
    {
        Next();
        return *this;
    }
    Kelto_Iterator_LinkedListData operator++(int)
    {
        Kelto_Iterator_LinkedListData xBefore(*this);
        Next();
        return xBefore;
    }
    Kelto_Iterator_LinkedListData& operator--()
    {
        Previous();
        return *this;
    }
    Kelto_Iterator_LinkedListData operator--(int)
    {
        Kelto_Iterator_LinkedListData xBefore(*this);
        Previous();
        return xBefore;
    }

    bool operator==(const Kelto_Iterator_LinkedListData& xOther) const
    {
        return m_pxList == xOther.m_pxList && m_pxNode == xOther.m_pxNode;
    }
    bool operator!=(const Kelto_Iterator_LinkedListData& xOther) const { return !(*this == xOther); }

private:
    const Kelto_Collection_LinkedList<T>* m_pxList;
    Node* m_pxNode;
};

template <class T>
class Kelto_Collection_LinkedList : public Kelto_Collection_MemoryPolicy
{
public:
    typedef T ValueType;
    typedef Kelto_CollectionNode_LinkedList<T> Node;
    typedef Kelto_Iterator_LinkedListData<T> Iterator;
    typedef Kelto_Iterator_Const<Iterator> ConstIterator;

    // An element node: the links, then the value inline.
    struct ElementNode : public Node
    {
        explicit ElementNode(const T& tValue) : m_tValue(tValue) { this->m_ptData = &m_tValue; }
        T m_tValue;
    };

    explicit Kelto_Collection_LinkedList(Kelto_CollectionAllocator* pxAllocator = nullptr)
        : Kelto_Collection_MemoryPolicy(pxAllocator), m_uCount(0)
    {
        InitialiseSentinels();
    }

    Kelto_Collection_LinkedList(const Kelto_Collection_LinkedList& xOther)
        : Kelto_Collection_MemoryPolicy(xOther), m_uCount(0)
    {
        InitialiseSentinels();
        AppendAll(xOther);
    }

    // The old nodes go back through this list's own allocator, which it keeps.
    Kelto_Collection_LinkedList& operator=(const Kelto_Collection_LinkedList& xOther)
    {
        if (this != &xOther)
        {
            Clear();
            AppendAll(xOther);
        }
        return *this;
    }

    ~Kelto_Collection_LinkedList() { Clear(); }

    bool IsEmpty() const { return m_uCount == 0; }
    u32 GetSize() const { return m_uCount; }

    T* GetFront() const { return m_xFrontSentinel.GetNext()->GetData(); }
    T* GetBack() const { return m_xBackSentinel.GetPrevious()->GetData(); }

    Iterator Begin() const { return Iterator(this, m_xFrontSentinel.GetNext()); }
    Iterator End() const { return Iterator(this, const_cast<Node*>(&m_xBackSentinel)); }
    Iterator GetBegin() const { return Begin(); }
    Iterator GetEnd() const { return End(); }

    Node* GetFrontSentinel() { return &m_xFrontSentinel; }
    Node* GetBackSentinel() { return &m_xBackSentinel; }
    const Node* GetFrontSentinel() const { return &m_xFrontSentinel; }
    const Node* GetBackSentinel() const { return &m_xBackSentinel; }

    Iterator FindIterator(const T& tValue) const
    {
        Node* pxNode = FindNode(tValue);
        return pxNode ? Iterator(this, pxNode) : End();
    }

    Node* FindNode(const T& tValue) const
    {
        for (Node* pxNode = m_xFrontSentinel.GetNext(); !pxNode->IsSentinel(); pxNode = pxNode->GetNext())
        {
            if (*pxNode->GetData() == tValue)
                return pxNode;
        }
        return nullptr;
    }

    bool Contains(const T& tValue) const { return FindIterator(tValue).IsValid(); }

    bool PushBack(const T& tValue)
    {
        return InsertBetween(m_xBackSentinel.GetPrevious(), &m_xBackSentinel, tValue) != nullptr;
    }

    bool PushFront(const T& tValue)
    {
        return InsertBetween(&m_xFrontSentinel, m_xFrontSentinel.GetNext(), tValue) != nullptr;
    }

    // The new node's iterator, or Begin when nothing was added.
    Iterator PushBackIterator(const T& tValue)
    {
        Node* pxNode = InsertBetween(m_xBackSentinel.GetPrevious(), &m_xBackSentinel, tValue);
        return pxNode ? Iterator(this, pxNode) : Begin();
    }

    Node* InsertBefore(const Iterator& xIterator, const T& tValue)
    {
        Node* pxNode = xIterator.GetNode();
        if (pxNode == nullptr)
            return nullptr;
        return InsertBetween(pxNode->GetPrevious(), pxNode, tValue);
    }

    bool Insert(Iterator& xIterator, const T& tValue)
    {
        Node* pxNew = InsertBefore(xIterator, tValue);
        xIterator = pxNew ? Iterator(this, pxNew) : Begin();
        return pxNew != nullptr;
    }

    bool RemoveNode(Node* pxNode)
    {
        if (pxNode == nullptr || pxNode->IsSentinel())
            return false;
        pxNode->m_pxPrevious->m_pxNext = pxNode->m_pxNext;
        pxNode->m_pxNext->m_pxPrevious = pxNode->m_pxPrevious;
        DeallocateNode(pxNode);
        --m_uCount;
        return true;
    }

    bool Remove(const T& tValue) { return RemoveNode(FindNode(tValue)); }

    bool Erase(Iterator& xIterator)
    {
        Node* pxNode = xIterator.GetNode();
        ++xIterator;
        return RemoveNode(pxNode);
    }

    bool PopFront() { return RemoveNode(m_xFrontSentinel.GetNext()); }
    bool PopBack() { return RemoveNode(m_xBackSentinel.GetPrevious()); }

    void Clear()
    {
        Node* pxNode = m_xFrontSentinel.GetNext();
        while (pxNode != nullptr && !pxNode->IsSentinel())
        {
            Node* pxNext = pxNode->GetNext();
            DeallocateNode(pxNode);
            pxNode = pxNext;
        }
        m_uCount = 0;
        InitialiseSentinels();
    }

private:
    Node* InsertBetween(Node* pxPreviousNode, Node* pxNextNode, const T& tValue)
    {
        if (pxPreviousNode == pxNextNode)
        {
            // A node cannot go between a node and itself.
            KELTO_ASSERT(pxPreviousNode != pxNextNode, "Previous and Next node pointers should be different");
            return nullptr;
        }
        Node* pxNew = AllocateNode(tValue);
        if (pxNew == nullptr)
            return nullptr;
        pxNew->m_pxPrevious = pxPreviousNode;
        pxNew->m_pxNext = pxNextNode;
        pxPreviousNode->m_pxNext = pxNew;
        pxNextNode->m_pxPrevious = pxNew;
        ++m_uCount;
        return pxNew;
    }

    Node* AllocateNode(const T& tValue)
    {
        void* pvBlock = AllocateNodeBytes(static_cast<u32>(sizeof(ElementNode)), __FILE__, __LINE__);
        if (pvBlock == nullptr)
            return nullptr;
        return ::new (pvBlock) ElementNode(tValue);
    }

    void DeallocateNode(Node* pxNode)
    {
        if (pxNode == nullptr)
            return;
        if (pxNode->IsSentinel())
        {
            KELTO_ASSERT(!pxNode->IsSentinel(), "Should not attempt to deallocate sentinel nodes");
            return;
        }
        ElementNode* pxElement = static_cast<ElementNode*>(pxNode);
        pxElement->~ElementNode();
        FreeNodeBytes(pxElement);
    }

    void InitialiseSentinels()
    {
        KELTO_ASSERT(IsEmpty(), "Calling this function on a list that isn't empty will cause memory leaks as "
                                "allocated nodes will be lost");
        m_xBackSentinel.m_pxNext = &m_xBackSentinel;
        m_xFrontSentinel.m_pxPrevious = &m_xFrontSentinel;
        m_xBackSentinel.m_pxPrevious = &m_xFrontSentinel;
        m_xFrontSentinel.m_pxNext = &m_xBackSentinel;
        KELTO_ASSERT(GetFrontSentinel()->GetPrevious() == GetFrontSentinel(),
                     "Front sentinel's previous pointer should reference self");
        KELTO_ASSERT(GetBackSentinel()->GetNext() == GetBackSentinel(),
                     "Back sentinel's next pointer should reference self");
    }

    void AppendAll(const Kelto_Collection_LinkedList& xOther)
    {
        for (const Node* pxNode = xOther.m_xFrontSentinel.GetNext(); !pxNode->IsSentinel(); pxNode = pxNode->GetNext())
        {
            if (!PushBack(*pxNode->GetData()))
                break;
        }
    }

    Node m_xBackSentinel;
    Node m_xFrontSentinel;
    u32 m_uCount;
};

#endif
