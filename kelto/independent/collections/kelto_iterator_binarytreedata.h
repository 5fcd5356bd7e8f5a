/*
 * Each node on the path from the root to the current position has a stack entry whose state tells
 * how much of that node is already done. SetToBegin and SetToNode build the path, and Next resumes
 * from the top entry until another node is ready to be reported. The iterator is at its end when
 * the current entry is null. Entries hold plain node pointers, so the path is good only while
 * those nodes stay alive and linked as they were when it was built.
 */
#ifndef KELTO_ITERATOR_BINARYTREEDATA_H
#define KELTO_ITERATOR_BINARYTREEDATA_H

// In-order walk over a Kelto_Collection_BinaryTree with an explicit stack of
// 32 entries: no parent pointers and no allocation.

#include <utility>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class K, class V> struct Kelto_CollectionNode_BinaryTree
{
    // A new node starts as a leaf, for which balance and height are both 0.
    Kelto_CollectionNode_BinaryTree(const K& xKey, const V& xValue)
        : m_xKey(xKey), m_xValue(xValue), m_pxLower(nullptr), m_pxHigher(nullptr), m_iBalance(0), m_uHeight(0)
    {
    }
    K m_xKey;
    V m_xValue;
    Kelto_CollectionNode_BinaryTree* m_pxLower;
    Kelto_CollectionNode_BinaryTree* m_pxHigher;
    s16 m_iBalance; // height of the higher subtree minus height of the lower subtree
    u16 m_uHeight;  // 0 for a node without children
};

template <class K> struct Kelto_Collection_BinaryTree_Less
{
    bool operator()(const K& xA, const K& xB) const { return xA < xB; }
};

template <class K, class V, class TLess> class Kelto_Collection_BinaryTree;

template <class K, class V, class TLess = Kelto_Collection_BinaryTree_Less<K>> class Kelto_Iterator_BinaryTreeData
{
public:
    typedef Kelto_CollectionNode_BinaryTree<K, V> Node;
    typedef Kelto_Collection_BinaryTree<K, V, TLess> Tree;
    // The limit counts nodes on one path: 32 fit, and pushing a 33rd fails.
    static const s32 STACK_SIZE = 32;

    // Next takes an entry through these in ascending order. SetToBegin and SetToNode may put an
    // entry straight into a later state.
    enum State
    {
        STATE_NOTHING_DONE = 0,
        STATE_GONE_LOWER = 1,
        STATE_VISITED = 2,
        STATE_GONE_HIGHER = 3,
    };

    struct StackEntry
    {
        Node* m_pxNode = nullptr;
        s32 m_iState = STATE_NOTHING_DONE;
    };

    // An invalid iterator.
    explicit Kelto_Iterator_BinaryTreeData(const Tree* pxTree = nullptr)
        : m_pxTree(pxTree), m_iStackDepth(0), m_pxCurrent(nullptr)
    {
    }
    // The assignment sets tree, depth and current entry without reading their old values, so it
    // can run on the still unset members here. A memberwise copy would leave m_pxCurrent pointing
    // into the other iterator's stack.
    Kelto_Iterator_BinaryTreeData(const Kelto_Iterator_BinaryTreeData& xOther) { *this = xOther; }
    Kelto_Iterator_BinaryTreeData& operator=(const Kelto_Iterator_BinaryTreeData& xOther)
    {
        if (this == &xOther)
            return *this;
        m_pxTree = xOther.m_pxTree;
        m_iStackDepth = xOther.m_iStackDepth;
        // Entries above the depth are not copied, as Push overwrites both fields of an entry
        // before it is used.
        for (s32 i = 0; i < m_iStackDepth; ++i)
            m_axStack[i] = xOther.m_axStack[i];
        // The current entry points into the iterator's own stack.
        m_pxCurrent = xOther.m_pxCurrent ? &m_axStack[m_iStackDepth - 1] : nullptr;
        return *this;
    }

    bool IsValid() const { return m_pxCurrent != nullptr; }
    bool IsIterating() const { return m_pxCurrent != nullptr; }
    bool IsDone() const { return m_pxCurrent == nullptr; }
    void Next();
    Kelto_Iterator_BinaryTreeData& operator++()
    {
        Next();
        return *this;
    }
    // The copy takes the whole live part of the stack with it, so the prefix form does less work.
    Kelto_Iterator_BinaryTreeData operator++(int)
    {
        Kelto_Iterator_BinaryTreeData xBefore(*this);
        Next();
        return xBefore;
    }
    // Key and value only while IsValid().
    const K& GetKey() const { return m_pxCurrent->m_pxNode->m_xKey; }
    V& GetValue() const { return m_pxCurrent->m_pxNode->m_xValue; }
    // The value's address, null at the end.
    V* GetData() const { return m_pxCurrent ? &m_pxCurrent->m_pxNode->m_xValue : nullptr; }
    Node* GetNode() const { return m_pxCurrent ? m_pxCurrent->m_pxNode : nullptr; }

    // Iterators of one tree are equal at the same node, or when both are at the end.
    bool operator==(const Kelto_Iterator_BinaryTreeData& xOther) const
    {
        // The entry states are not compared. A walk that was ended by a full stack also equals the
        // end, since it has no node either.
        return m_pxTree == xOther.m_pxTree && GetNode() == xOther.GetNode();
    }
    bool operator!=(const Kelto_Iterator_BinaryTreeData& xOther) const { return !(*this == xOther); }

    // Used by the tree: position at the smallest key, or at a given node.
    void SetToBegin(Node* pxRoot);
    // xLess must be the order the tree was built with, and pxTarget must not be null when there is
    // a root, as its key is read at each level.
    void SetToNode(Node* pxRoot, Node* pxTarget, const TLess& xLess);

private:
    bool Push(Node* pxNode);
    void Pop();
    // Keeps m_pxTree, so an ended iterator still equals the other ended ones of its tree.
    void Invalidate()
    {
        m_iStackDepth = 0;
        m_pxCurrent = nullptr;
    }

    const Tree* m_pxTree;
    s32 m_iStackDepth;
    // Either null or the address of m_axStack[m_iStackDepth - 1].
    StackEntry* m_pxCurrent;
    StackEntry m_axStack[STACK_SIZE];
};

// ---------------------------------------------------------------------------

template <class K, class V, class TLess> bool Kelto_Iterator_BinaryTreeData<K, V, TLess>::Push(Node* pxNode)
{
    if (m_iStackDepth >= STACK_SIZE)
    {
        // Only a tree filled without autobalance can be this deep; a walk that
        // skipped a subtree would be wrong, so the walk ends here.
        KELTO_ASSERT(false, "Binary-tree is too deep for its iterator's stack.");
        Invalidate();
        return false;
    }
    StackEntry& rxEntry = m_axStack[m_iStackDepth++];
    rxEntry.m_pxNode = pxNode;
    rxEntry.m_iState = STATE_NOTHING_DONE;
    m_pxCurrent = &rxEntry;
    return true;
}

template <class K, class V, class TLess> void Kelto_Iterator_BinaryTreeData<K, V, TLess>::Pop()
{
    // Needs at least one entry; Next calls this only while there is a current one.
    --m_iStackDepth;
    m_pxCurrent = m_iStackDepth > 0 ? &m_axStack[m_iStackDepth - 1] : nullptr;
}

template <class K, class V, class TLess> void Kelto_Iterator_BinaryTreeData<K, V, TLess>::SetToBegin(Node* pxRoot)
{
    Invalidate();
    if (!pxRoot || !Push(pxRoot))
        return;
    while (m_pxCurrent->m_pxNode->m_pxLower)
    {
        // Set before Push, because Push makes the child's entry the current one. When the walk
        // comes back to this entry, the state says that the lower side is finished and the node
        // itself is due.
        m_pxCurrent->m_iState = STATE_GONE_LOWER;
        // A failed Push has already cleared m_pxCurrent, so the loop condition must not be
        // evaluated again.
        if (!Push(m_pxCurrent->m_pxNode->m_pxLower))
            return;
    }
    m_pxCurrent->m_iState = STATE_VISITED;
}

template <class K, class V, class TLess> void Kelto_Iterator_BinaryTreeData<K, V, TLess>::Next()
{
    // Runs until a node becomes visited or the stack is empty; at the end it does nothing. With
    // root 2 and children 1 and 3, a step from 1 finds no higher child, pops 1 and reports 2. The
    // next step pushes 3, finds no lower child and reports 3. One more step pops both and ends the
    // walk.
    while (m_pxCurrent)
    {
        switch (m_pxCurrent->m_iState)
        {
        case STATE_GONE_HIGHER:
            Pop();
            break;
        case STATE_VISITED:
            m_pxCurrent->m_iState = STATE_GONE_HIGHER;
            if (m_pxCurrent->m_pxNode->m_pxHigher)
                Push(m_pxCurrent->m_pxNode->m_pxHigher);
            break;
        case STATE_GONE_LOWER:
            m_pxCurrent->m_iState = STATE_VISITED;
            return;
        default:
            m_pxCurrent->m_iState = STATE_GONE_LOWER;
            if (m_pxCurrent->m_pxNode->m_pxLower)
                Push(m_pxCurrent->m_pxNode->m_pxLower);
            break;
        }
    }
}

template <class K, class V, class TLess>
void Kelto_Iterator_BinaryTreeData<K, V, TLess>::SetToNode(Node* pxRoot, Node* pxTarget, const TLess& xLess)
{
    Invalidate();
    for (Node* pxNode = pxRoot; pxNode;)
    {
        if (!Push(pxNode))
            return;
        // The states written on the way down are those a walk from the start would have left. An
        // ancestor passed on its lower side is still to be reported, one passed on its higher side
        // is only to be popped. With root 2 and children 1 and 3, target 3 leaves 2 as gone
        // higher, so Next ends the walk; target 1 leaves 2 as gone lower, so Next reports 2.
        if (xLess(pxTarget->m_xKey, pxNode->m_xKey))
        {
            m_pxCurrent->m_iState = STATE_GONE_LOWER;
            pxNode = pxNode->m_pxLower;
        }
        else if (xLess(pxNode->m_xKey, pxTarget->m_xKey))
        {
            m_pxCurrent->m_iState = STATE_GONE_HIGHER;
            pxNode = pxNode->m_pxHigher;
        }
        else
        {
            // Neither key is less, so the keys are equivalent. Another node with that key means
            // the target is not the one linked into this tree.
            if (pxNode != pxTarget)
            {
                KELTO_ASSERT(false, "Found our expected key, but this is not the expected node!");
                Invalidate();
                return;
            }
            m_pxCurrent->m_iState = STATE_VISITED;
            return;
        }
    }
    KELTO_ASSERT(false, "Unexpectedly reached the end of the tree - couldn't find specified node.");
    Invalidate();
}

#endif
