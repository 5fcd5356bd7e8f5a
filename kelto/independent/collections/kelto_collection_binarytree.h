/*
 * Keeps key/value pairs in linked nodes, smaller keys on the lower side and larger ones on the
 * higher side. Insert and Remove descend recursively through references to the links themselves,
 * change the tree at the bottom, and on the way back up refresh heights and rotate where one side
 * has grown too tall. The public calls create or destroy nodes and keep the count; the private
 * recursive ones only relink. Rotations move nodes without copying or freeing them, so a node's
 * address holds until its key is removed, while the path an iterator has recorded may not.
 */
#ifndef KELTO_COLLECTION_BINARYTREE_H
#define KELTO_COLLECTION_BINARYTREE_H

// Ordered map with unique keys, kept in a binary search tree that rebalances
// by node heights while autobalance is on (the default). Not safe against
// changes while it is walked, except through Erase.

#include <new>

#include "kelto/independent/collections/kelto_collection.h"
#include "kelto/independent/collections/kelto_iterator_binarytreedata.h"
#include "kelto/independent/collections/kelto_iterator_const.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

// The tree owns its nodes, whose memory comes from the inherited policy. TLess must be a strict
// ordering: two keys count as the same when neither is less than the other.
template <class K, class V, class TLess = Kelto_Collection_BinaryTree_Less<K>>
class Kelto_Collection_BinaryTree : public Kelto_Collection_MemoryPolicy
{
public:
    typedef Kelto_CollectionNode_BinaryTree<K, V> Node;
    typedef Kelto_Iterator_BinaryTreeData<K, V, TLess> Iterator;
    typedef Kelto_Iterator_Const<Iterator> ConstIterator;

    explicit Kelto_Collection_BinaryTree(Kelto_CollectionAllocator* pxAllocator = nullptr)
        : Kelto_Collection_MemoryPolicy(pxAllocator), m_pxRoot(nullptr), m_uNumNodes(0), m_bAutobalance(true)
    {
    }
    // Runs before the base class is destroyed, so the nodes can still be returned through its
    // allocator pointer.
    ~Kelto_Collection_BinaryTree() { Clear(); }

    // The copy takes the allocator and the entries, with autobalance on.
    Kelto_Collection_BinaryTree(const Kelto_Collection_BinaryTree& xOther)
        : Kelto_Collection_MemoryPolicy(xOther), m_pxRoot(nullptr), m_uNumNodes(0), m_bAutobalance(true)
    {
        *this = xOther;
    }
    // Inserts the other tree's entries in ascending key order into this one,
    // emptied first; the allocator and autobalance setting stay this tree's.
    Kelto_Collection_BinaryTree& operator=(const Kelto_Collection_BinaryTree& xOther)
    {
        // Without this check Clear would destroy the entries about to be copied.
        if (this == &xOther)
            return *this;
        Clear();
        for (Iterator xIt = xOther.Begin(); xIt.IsValid(); xIt.Next())
        {
            // Stopping at the first failure leaves this tree with just the smallest keys; a caller
            // can tell by comparing sizes.
            if (!Insert(xIt.GetKey(), xIt.GetValue()))
                break;
        }
        return *this;
    }

    // Null when the key is present (the tree is unchanged) or no node memory.
    Node* Insert(const K& xKey, const V& xValue);
    // The same, answering an iterator at the new node (invalid on failure).
    Iterator InsertIt(const K& xKey, const V& xValue);
    Iterator Find(const K& xKey) const;
    bool Remove(const K& xKey);
    // Removes the iterator's node and moves the iterator to the next key.
    bool Erase(Iterator& rxIt);
    void Clear();
    void SetAutobalance(bool bAutobalance);
    bool GetAutobalance() const { return m_bAutobalance; }

    bool IsEmpty() const { return m_uNumNodes == 0; }
    u32 GetSize() const { return m_uNumNodes; }
    Iterator Begin() const
    {
        Iterator xIt(this);
        xIt.SetToBegin(m_pxRoot);
        return xIt;
    }
    Iterator GetBegin() const { return Begin(); }
    Iterator GetEnd() const { return Iterator(this); }
    Iterator FindIterator(const K& xKey) const { return Find(xKey); }
    // 0 for a single node, -1 for an empty tree.
    s32 GetHeight() const { return m_pxRoot ? m_pxRoot->m_uHeight : -1; }
    const Node* GetRoot() const { return m_pxRoot; }

private:
    int Compare(const K& xKey, const Node* pxNode) const
    {
        if (m_xLess(xKey, pxNode->m_xKey))
            return -1;
        if (m_xLess(pxNode->m_xKey, xKey))
            return 1;
        return 0;
    }
    Node* CreateNode(const K& xKey, const V& xValue);
    void DestroyNode(Node* pxNode);
    void DestroySubtree(Node* pxNode);
    Node* InsertNode(Node*& rpxLink, Node* pxNew);
    Node* RemoveNode(Node*& rpxLink, const K& xKey, int iDirection);
    static void Recompute(Node* pxNode);
    static void Rebalance(Node*& rpxLink);
    static void RotateWithHigher(Node*& rpxLink);
    static void RotateWithLower(Node*& rpxLink);
    static void DoubleRotateWithHigher(Node*& rpxLink);
    static void DoubleRotateWithLower(Node*& rpxLink);

    // Passed by reference as the topmost link, so a rotation or removal at the root needs no
    // special case.
    Node* m_pxRoot;
    u32 m_uNumNodes;
    bool m_bAutobalance;
    TLess m_xLess;
};

// ---------------------------------------------------------------------------

template <class K, class V, class TLess>
typename Kelto_Collection_BinaryTree<K, V, TLess>::Node* Kelto_Collection_BinaryTree<K, V, TLess>::CreateNode(
    const K& xKey, const V& xValue)
{
    void* pvMemory = AllocateNodeBytes(static_cast<u32>(sizeof(Node)), __FILE__, __LINE__);
    return pvMemory ? ::new (pvMemory) Node(xKey, xValue) : nullptr;
}

template <class K, class V, class TLess> void Kelto_Collection_BinaryTree<K, V, TLess>::DestroyNode(Node* pxNode)
{
    // Undoes CreateNode in reverse: the placement-built object is ended first, then its raw memory
    // goes back to the policy.
    pxNode->~Node();
    FreeNodeBytes(pxNode);
}

template <class K, class V, class TLess> void Kelto_Collection_BinaryTree<K, V, TLess>::DestroySubtree(Node* pxNode)
{
    if (!pxNode)
        return;
    // Children go first because their links are read from this node; the recursion is as deep as
    // the subtree.
    DestroySubtree(pxNode->m_pxLower);
    DestroySubtree(pxNode->m_pxHigher);
    DestroyNode(pxNode);
}

template <class K, class V, class TLess>
typename Kelto_Collection_BinaryTree<K, V, TLess>::Node* Kelto_Collection_BinaryTree<K, V, TLess>::Insert(
    const K& xKey, const V& xValue)
{
    // The node is built before the search, so a duplicate key costs an allocation that is undone
    // below. InsertNode answers null on success and the node already holding the key on a
    // duplicate.
    Node* pxNew = CreateNode(xKey, xValue);
    if (!pxNew)
        return nullptr;
    if (InsertNode(m_pxRoot, pxNew))
    {
        DestroyNode(pxNew);
        return nullptr;
    }
    ++m_uNumNodes;
    return pxNew;
}

template <class K, class V, class TLess>
typename Kelto_Collection_BinaryTree<K, V, TLess>::Iterator Kelto_Collection_BinaryTree<K, V, TLess>::InsertIt(
    const K& xKey, const V& xValue)
{
    Iterator xIt(this);
    // The iterator is positioned from the root once Insert has finished, since rotations may have
    // moved the new node.
    if (Node* pxNode = Insert(xKey, xValue))
        xIt.SetToNode(m_pxRoot, pxNode, m_xLess);
    return xIt;
}

template <class K, class V, class TLess>
typename Kelto_Collection_BinaryTree<K, V, TLess>::Node* Kelto_Collection_BinaryTree<K, V, TLess>::InsertNode(
    Node*& rpxLink, Node* pxNew)
{
    // rpxLink is the parent's own pointer field (or the root), so writing to it attaches a node or
    // replaces the top of a subtree.
    Node* pxNode = rpxLink;
    if (!pxNode)
    {
        rpxLink = pxNew;
        return nullptr;
    }
    const u16 uOldHeight = pxNode->m_uHeight;
    const int iCompare = Compare(pxNew->m_xKey, pxNode);
    if (iCompare == 0)
        return pxNode;
    Node* pxDuplicate = InsertNode(iCompare < 0 ? pxNode->m_pxLower : pxNode->m_pxHigher, pxNew);
    if (pxDuplicate)
        return pxDuplicate;
    // Runs while the recursion unwinds, children before parents, as Recompute relies on. With
    // autobalance off, heights and balances are not refreshed, so SetAutobalance refuses to switch
    // it on over existing nodes.
    if (m_bAutobalance)
    {
        Recompute(pxNode);
        if (pxNode->m_uHeight != uOldHeight)
            Rebalance(rpxLink);
    }
    return nullptr;
}

template <class K, class V, class TLess> void Kelto_Collection_BinaryTree<K, V, TLess>::Recompute(Node* pxNode)
{
    // A missing child counts 0 and a leaf child 1, so a node with just a lower leaf gets balance
    // -1 and height 1. The children's heights must already be right.
    const int iLower = pxNode->m_pxLower ? pxNode->m_pxLower->m_uHeight + 1 : 0;
    const int iHigher = pxNode->m_pxHigher ? pxNode->m_pxHigher->m_uHeight + 1 : 0;
    pxNode->m_iBalance = static_cast<s16>(iHigher - iLower);
    pxNode->m_uHeight = static_cast<u16>(iLower > iHigher ? iLower : iHigher);
}

// A child leaning the other way by exactly one still gets a single rotation:
// the tree is only approximately height-balanced.
template <class K, class V, class TLess> void Kelto_Collection_BinaryTree<K, V, TLess>::Rebalance(Node*& rpxLink)
{
    Node* pxNode = rpxLink;
    if (pxNode->m_iBalance < -1)
    {
        // Inserting 3, 2, 1 gives node 3 balance -2 and node 2 balance -1: one rotation puts 2 on
        // top at balance 0. With 3, 1, 2 the lower child has balance 1, still a single rotation,
        // and 1 ends on top with balance 2.
        if (!pxNode->m_pxLower || pxNode->m_pxLower->m_iBalance <= 1)
            RotateWithLower(rpxLink);
        else
            DoubleRotateWithLower(rpxLink);
    }
    else if (pxNode->m_iBalance > 1)
    {
        if (!pxNode->m_pxHigher || pxNode->m_pxHigher->m_iBalance >= -1)
            RotateWithHigher(rpxLink);
        else
            DoubleRotateWithHigher(rpxLink);
    }
}

template <class K, class V, class TLess> void Kelto_Collection_BinaryTree<K, V, TLess>::RotateWithHigher(Node*& rpxLink)
{
    Node* pxOld = rpxLink;
    Node* pxHigher = pxOld->m_pxHigher;
    if (!pxHigher)
    {
        KELTO_ASSERT(false, "Unexpected NULL pointer in Kelto_CollectionNode_BinaryTree");
        return;
    }
    rpxLink = pxHigher;
    // The keys below pxHigher on its lower side lie between the two nodes, so they fit as pxOld's
    // higher side. This must be read before the next line overwrites it.
    pxOld->m_pxHigher = pxHigher->m_pxLower;
    pxHigher->m_pxLower = pxOld;
    // pxOld is now the child, so its height has to be refreshed first.
    Recompute(pxOld);
    Recompute(pxHigher);
}

template <class K, class V, class TLess> void Kelto_Collection_BinaryTree<K, V, TLess>::RotateWithLower(Node*& rpxLink)
{
    Node* pxOld = rpxLink;
    Node* pxLower = pxOld->m_pxLower;
    if (!pxLower)
    {
        KELTO_ASSERT(false, "Unexpected NULL pointer in Kelto_CollectionNode_BinaryTree");
        return;
    }
    rpxLink = pxLower;
    // Mirror of RotateWithHigher: the keys between pxLower and pxOld change parent, and the order
    // of the two writes matters in the same way.
    pxOld->m_pxLower = pxLower->m_pxHigher;
    pxLower->m_pxHigher = pxOld;
    Recompute(pxOld);
    Recompute(pxLower);
}

template <class K, class V, class TLess>
void Kelto_Collection_BinaryTree<K, V, TLess>::DoubleRotateWithHigher(Node*& rpxLink)
{
    Node* pxOld = rpxLink;
    Node* pxHigher = pxOld->m_pxHigher;
    Node* pxGrand = pxHigher ? pxHigher->m_pxLower : nullptr;
    if (!pxGrand)
    {
        KELTO_ASSERT(false, "Unexpected NULL pointer in Kelto_CollectionNode_BinaryTree");
        return;
    }
    rpxLink = pxGrand;
    // Lifts the middle key two levels. With 1 on top, 5 as its higher child and 3 below 5, 3
    // becomes the top over 1 and 5; a 2 under 3 moves to 1 and a 4 moves to 5. Each side of
    // pxGrand is handed over before it is overwritten.
    pxOld->m_pxHigher = pxGrand->m_pxLower;
    pxGrand->m_pxLower = pxOld;
    pxHigher->m_pxLower = pxGrand->m_pxHigher;
    pxGrand->m_pxHigher = pxHigher;
    // Both former ancestors are children of pxGrand now, so pxGrand comes last.
    Recompute(pxOld);
    Recompute(pxHigher);
    Recompute(pxGrand);
}

template <class K, class V, class TLess>
void Kelto_Collection_BinaryTree<K, V, TLess>::DoubleRotateWithLower(Node*& rpxLink)
{
    Node* pxOld = rpxLink;
    Node* pxLower = pxOld->m_pxLower;
    Node* pxGrand = pxLower ? pxLower->m_pxHigher : nullptr;
    if (!pxGrand)
    {
        KELTO_ASSERT(false, "Unexpected NULL pointer in Kelto_CollectionNode_BinaryTree");
        return;
    }
    rpxLink = pxGrand;
    // Mirror case: with 5 on top, 1 as its lower child and 3 below 1, 3 rises over both, a 4 under
    // it going to 5 and a 2 going to 1.
    pxOld->m_pxLower = pxGrand->m_pxHigher;
    pxGrand->m_pxHigher = pxOld;
    pxLower->m_pxHigher = pxGrand->m_pxLower;
    pxGrand->m_pxLower = pxLower;
    Recompute(pxOld);
    Recompute(pxLower);
    Recompute(pxGrand);
}

// iDirection 0 looks for the key; -1 finds the smallest node of the subtree.
template <class K, class V, class TLess>
typename Kelto_Collection_BinaryTree<K, V, TLess>::Node* Kelto_Collection_BinaryTree<K, V, TLess>::RemoveNode(
    Node*& rpxLink, const K& xKey, int iDirection)
{
    // Unlinks a node and returns it without destroying it; null means the key was not found and
    // nothing changed.
    Node* pxNode = rpxLink;
    if (!pxNode)
        return nullptr;
    const u16 uOldHeight = pxNode->m_uHeight;
    int iCompare;
    // With a direction set the key is not compared: the walk goes on while there is a child on
    // that side, and 0 selects the current node.
    if (iDirection < 0)
        iCompare = pxNode->m_pxLower ? -1 : 0;
    else if (iDirection > 0)
        iCompare = pxNode->m_pxHigher ? 1 : 0;
    else
        iCompare = Compare(xKey, pxNode);

    Node* pxFound;
    if (iCompare != 0)
    {
        pxFound = RemoveNode(iCompare < 0 ? pxNode->m_pxLower : pxNode->m_pxHigher, xKey, iDirection);
        if (!pxFound)
            return nullptr;
    }
    else
    {
        pxFound = pxNode;
        // With at most one child, that child or null simply takes the node's place. Its subtree is
        // unchanged, so refreshing starts at the parent's level.
        if (!pxNode->m_pxLower || !pxNode->m_pxHigher)
        {
            rpxLink = pxNode->m_pxLower ? pxNode->m_pxLower : pxNode->m_pxHigher;
            pxNode->m_pxLower = pxNode->m_pxHigher = nullptr;
            return pxFound;
        }
        // The smallest key of the higher side takes the node's place: removing 2 from a root 2
        // over 1 and 4, with 3 below 4, puts 3 over 1 and 4. The call may rewrite m_pxHigher, so
        // that link is copied to the successor only afterwards.
        Node* pxSuccessor = RemoveNode(pxNode->m_pxHigher, xKey, -1);
        pxSuccessor->m_pxLower = pxNode->m_pxLower;
        pxSuccessor->m_pxHigher = pxNode->m_pxHigher;
        rpxLink = pxSuccessor;
        pxNode->m_pxLower = pxNode->m_pxHigher = nullptr;
    }
    if (m_bAutobalance)
    {
        // Uses rpxLink rather than pxNode, because the successor may now stand here; it is
        // compared with the height this position had before.
        Recompute(rpxLink);
        if (rpxLink->m_uHeight != uOldHeight)
            Rebalance(rpxLink);
    }
    return pxFound;
}

template <class K, class V, class TLess> bool Kelto_Collection_BinaryTree<K, V, TLess>::Remove(const K& xKey)
{
    // The node is destroyed only after the search, so xKey may even refer to the key stored inside
    // it.
    Node* pxNode = RemoveNode(m_pxRoot, xKey, 0);
    if (!pxNode)
        return false;
    --m_uNumNodes;
    DestroyNode(pxNode);
    return true;
}

template <class K, class V, class TLess> bool Kelto_Collection_BinaryTree<K, V, TLess>::Erase(Iterator& rxIt)
{
    if (!rxIt.IsValid())
        return false;
    // Copied, because the node holding the key is destroyed by Remove. The iterator also has to
    // step on before that, while its node still exists; after the largest key it is simply left
    // invalid.
    const K xKey = rxIt.GetKey();
    rxIt.Next();
    if (!rxIt.IsValid())
        return Remove(xKey);
    // Removal may move nodes (rotations, a successor taking the removed node's
    // place) under the iterator's stack: find the next key again afterwards.
    const K xNextKey = rxIt.GetKey();
    const bool bRemoved = Remove(xKey);
    rxIt = Find(xNextKey);
    return bRemoved;
}

template <class K, class V, class TLess> void Kelto_Collection_BinaryTree<K, V, TLess>::Clear()
{
    // The allocator and the autobalance setting survive, and an emptied tree accepts either
    // autobalance setting.
    DestroySubtree(m_pxRoot);
    m_pxRoot = nullptr;
    m_uNumNodes = 0;
}

template <class K, class V, class TLess>
typename Kelto_Collection_BinaryTree<K, V, TLess>::Iterator Kelto_Collection_BinaryTree<K, V, TLess>::Find(
    const K& xKey) const
{
    // Stays unset when the descent runs out of nodes, which is how a missing key is reported.
    Iterator xIt(this);
    for (Node* pxNode = m_pxRoot; pxNode;)
    {
        const int iCompare = Compare(xKey, pxNode);
        if (iCompare == 0)
        {
            xIt.SetToNode(m_pxRoot, pxNode, m_xLess);
            break;
        }
        pxNode = iCompare < 0 ? pxNode->m_pxLower : pxNode->m_pxHigher;
    }
    return xIt;
}

template <class K, class V, class TLess>
void Kelto_Collection_BinaryTree<K, V, TLess>::SetAutobalance(bool bAutobalance)
{
    // Switching off is allowed at any time, and switching on again when it is already on changes
    // nothing.
    if (bAutobalance && !m_bAutobalance && m_pxRoot)
    {
        KELTO_ASSERT(false, "Cannot set a template-tree to autobalance if it already contains unbalanced data.");
        return;
    }
    m_bAutobalance = bAutobalance;
}

#endif
