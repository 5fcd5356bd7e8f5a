#ifndef KELTO_TEMPLATETREE_H
#define KELTO_TEMPLATETREE_H

// Older ordered map: unique keys with one value each, kept in a binary search
// tree that rebalances by node depths. While a traversal or an iteration runs,
// removals are deferred until it ends and additions are refused, so callbacks
// and snapshot iterators can ask for removals safely. A lookup may fall back
// to a parent tree.
//
// A tree keeps its nodes together in a few chunks of its own rather than one
// allocation each: lookups and walks made every frame then touch a handful of
// adjacent cache lines instead of nodes scattered among whatever the values
// point to. The first two small nodes live in the tree object itself, so a
// tree of one or two (an inventory's groups) is searched without leaving its
// owner. An emptied tree gives every chunk back.

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

// Keys compare as unsigned integers (pointers by address).
template <class K> int Kelto_TemplateTree_DefaultCompare(K xA, K xB)
{
    if constexpr (std::is_pointer_v<K>)
    {
        const uintptr_t uA = reinterpret_cast<uintptr_t>(xA), uB = reinterpret_cast<uintptr_t>(xB);
        return uA > uB ? 1 : (uA < uB ? -1 : 0);
    }
    else if constexpr (sizeof(K) <= sizeof(u32))
    {
        const u32 uA = static_cast<u32>(xA), uB = static_cast<u32>(xB);
        return uA > uB ? 1 : (uA < uB ? -1 : 0);
    }
    else
    {
        const u64 uA = static_cast<u64>(xA), uB = static_cast<u64>(xB);
        return uA > uB ? 1 : (uA < uB ? -1 : 0);
    }
}

template <class K, class V> struct TemplateTree_Node
{
    template <class... A>
    explicit TemplateTree_Node(const K& xKey, A&&... xArgs)
        : m_xKey(xKey), m_iBalance(0), m_uDepth(0), m_xValue(std::forward<A>(xArgs)...), m_pxLower(nullptr),
          m_pxHigher(nullptr)
    {
    }
    // The balance fields sit in the key's padding: a node of a 32-bit key and
    // a pointer is 32 bytes, two to a cache line.
    K m_xKey;
    s16 m_iBalance; // depth of the higher side minus depth of the lower side
    u16 m_uDepth;   // 1 for a node without children
    V m_xValue;
    TemplateTree_Node* m_pxLower;
    TemplateTree_Node* m_pxHigher;
};

template <class K, class V, int (*COMPARE)(K, K)> class Kelto_TemplateTree_It;

template <class K, class V, int (*COMPARE)(K, K) = Kelto_TemplateTree_DefaultCompare<K>> class Kelto_TemplateTree
{
public:
    typedef TemplateTree_Node<K, V> Node;

    Kelto_TemplateTree()
        : m_pxRoot(nullptr), m_pxChunks(nullptr), m_uLastChunkNodes(0), m_iNumberOfNodes(0), m_uTraversalDepth(0),
          m_uIterationCount(0), m_pxDeletionKeyList(nullptr), m_uNumDeletionKeys(0), m_uDeletionKeyCapacity(0),
          m_pxParent(nullptr), m_pFreeNodes(nullptr), m_bAutobalance(true)
    {
        LinkInlineNodes();
    }
    ~Kelto_TemplateTree() { DestroyAll(); }

    Kelto_TemplateTree(const Kelto_TemplateTree&) = delete;
    Kelto_TemplateTree& operator=(const Kelto_TemplateTree&) = delete;

    V* Add(const K& xKey, const V& xValue) { return AddNode(xKey, xValue); }
    V* Add(const K& xKey) { return AddNode(xKey); }
    // Builds the value in the node from one constructor argument.
    template <class A> V* Emplace(const K& xKey, A&& xArg) { return AddNode(xKey, std::forward<A>(xArg)); }

    V* FindOrAdd(const K& xKey, bool* pbFound, bool bSearchParent);
    V* Find(const K& xKey, bool bSearchParent) const
    {
        if (Node* pxNode = FindNode(xKey))
            return &pxNode->m_xValue;
        return bSearchParent && m_pxParent ? m_pxParent->Find(xKey, true) : nullptr;
    }
    bool Remove(const K& xKey);
    bool ReplaceKey(const K& xOldKey, const K& xNewKey);
    void RemoveAll();

    s32 GetNumberOfNodes() const { return m_iNumberOfNodes; }
    bool CanModify() const { return m_uTraversalDepth == 0 && m_uIterationCount == 0; }
    void SetParent(const Kelto_TemplateTree* pxParent) { m_pxParent = pxParent; }
    const Kelto_TemplateTree* GetParent() const { return m_pxParent; }
    u32 GetDepth() const { return m_pxRoot ? m_pxRoot->m_uDepth : 0; }

    // Children before their parent: lower subtree, higher subtree, node.
    void Traverse(void (*pfnVisit)(K xKey, V* pxValue));
    void Traverse(bool (*pfnVisit)(K xKey, V* pxValue, void* pData), void* pData);
    void TraverseConst(bool (*pfnVisit)(K xKey, V xValue, void* pData), void* pData) const;

    // Ascending key order without a snapshot, for walks made every frame:
    // removals asked for meanwhile are deferred until the walk ends and
    // additions are refused. fnVisit(key, value) returns false to stop.
    template <class F> void VisitInOrder(F&& fnVisit);
    // The same walk for visitors that neither add nor remove: it leaves the
    // tree untouched, so lookups through it write nothing.
    template <class F> void VisitInOrderConst(F&& fnVisit) const { WalkInOrder(m_pxRoot, fnVisit); }

    // A new array (delete[] by the caller) of every key, children before their
    // parent; null for an empty tree.
    K* GetKeys() const;

    void BeginIteration() { ++m_uIterationCount; }
    void EndIteration();

private:
    friend class Kelto_TemplateTree_It<K, V, COMPARE>;
    // Lets tests build a tree that does not rebalance, to show that the
    // balance check catches one.
    friend struct Kelto_TemplateTree_TestAccess;

    template <class... A> V* AddNode(const K& xKey, A&&... xArgs);
    // In the header, so that lookups made many times a frame (an inventory's
    // items) are inlined into their callers' loops.
    Node* FindNode(K xKey) const
    {
        for (Node* pxNode = m_pxRoot; pxNode;)
        {
            const int iCompare = COMPARE(xKey, pxNode->m_xKey);
            if (iCompare == 0)
                return pxNode;
            pxNode = iCompare < 0 ? pxNode->m_pxLower : pxNode->m_pxHigher;
        }
        return nullptr;
    }
    Node* InsertNode(Node*& rpxLink, Node* pxNew);
    Node* RemoveNode(Node*& rpxLink, const K& xKey, int iDirection);
    static void Recompute(Node* pxNode);
    static void Rebalance(Node*& rpxLink);
    static void RotateWithHigher(Node*& rpxLink);
    static void RotateWithLower(Node*& rpxLink);
    static void DoubleRotateWithHigher(Node*& rpxLink);
    static void DoubleRotateWithLower(Node*& rpxLink);
    bool RemoveNow(const K& xKey);
    void PerformDeferredRemovals();
    void DestroyAll();
    static void DestroySubtree(Node* pxNode);
    // Node storage: chunks of 8, 16, ... up to 64 nodes, the free nodes linked
    // through their first word.
    static const u32 uFIRST_CHUNK_NODES = 8;
    static const u32 uLAST_CHUNK_NODES = 64;
    static const size_t uCACHE_LINE = 64;
    template <class... A> Node* NewNode(const K& xKey, A&&... xArgs);
    void FreeNode(Node* pxNode);
    void ReleaseChunks();
    void LinkInlineNodes();
    template <class F> static bool WalkPostOrder(Node* pxNode, F& rxVisit);
    template <class F> static bool WalkInOrder(Node* pxNode, F& rxVisit);
    template <class F> static bool WalkInOrderRecursive(Node* pxNode, F& rxVisit);
    void EndTraversal();

    struct Chunk
    {
        Chunk* m_pxNext;
        void* m_pStorage;
    };
    // What a lookup reads of the tree itself comes first, followed by the
    // tree's first nodes: a tree of one or two nodes (an inventory's groups)
    // is searched without leaving its owner's object, and a bigger one finds
    // its first nodes there.
    Node* m_pxRoot;
    Chunk* m_pxChunks;
    u32 m_uLastChunkNodes;
    s32 m_iNumberOfNodes;
    static const u32 uINLINE_NODES = sizeof(Node) <= 32 ? 2 : 0;
    alignas(Node) u_char m_aucInlineNodes[(uINLINE_NODES ? uINLINE_NODES : 1) * sizeof(Node)];
    // Traversals in progress; a count rather than a flag so that a traversal
    // started inside another one does not end the outer one's protection.
    mutable u32 m_uTraversalDepth;
    u32 m_uIterationCount;
    mutable K* m_pxDeletionKeyList;
    mutable u32 m_uNumDeletionKeys;
    mutable u32 m_uDeletionKeyCapacity;
    const Kelto_TemplateTree* m_pxParent;
    void* m_pFreeNodes;
    bool m_bAutobalance;
};

// Snapshot of the tree's nodes in ascending key order. The tree defers
// removals and refuses additions while it lives, so the snapshot stays valid.
template <class K, class V, int (*COMPARE)(K, K) = Kelto_TemplateTree_DefaultCompare<K>> class Kelto_TemplateTree_It
{
public:
    typedef Kelto_TemplateTree<K, V, COMPARE> Tree;
    typedef TemplateTree_Node<K, V> Node;

    explicit Kelto_TemplateTree_It(Tree* pxTree);
    ~Kelto_TemplateTree_It() { Finish(); }

    Kelto_TemplateTree_It(const Kelto_TemplateTree_It&) = delete;
    Kelto_TemplateTree_It& operator=(const Kelto_TemplateTree_It&) = delete;

    bool Done() const { return m_ppxNodes == nullptr; }
    V* GetCurrent() const { return m_ppxNodes ? &m_ppxNodes[m_uCurrentNode]->m_xValue : nullptr; }
    K GetCurrentKey() const { return m_ppxNodes ? m_ppxNodes[m_uCurrentNode]->m_xKey : K(); }
    void Next();

private:
    void Fill(Node* pxNode);
    void Finish();

    Tree* m_pxTree;
    Node** m_ppxNodes;
    u32 m_uNumNodes;
    u32 m_uCurrentNode;
    bool m_bFilled;
};

// ---------------------------------------------------------------------------

template <class K, class V, int (*COMPARE)(K, K)>
template <class... A>
V* Kelto_TemplateTree<K, V, COMPARE>::AddNode(const K& xKey, A&&... xArgs)
{
    if (m_uTraversalDepth > 0)
    {
        KELTO_ASSERT(false, "Cannot add a binary-tree node during a traversal.");
        return nullptr;
    }
    if (m_uIterationCount > 0)
    {
        KELTO_ASSERT(false, "Cannot add a binary-tree node during iteration.");
        return nullptr;
    }
    Node* pxNew = NewNode(xKey, std::forward<A>(xArgs)...);
    if (!pxNew)
        return nullptr;
    if (InsertNode(m_pxRoot, pxNew))
    {
        FreeNode(pxNew);
        return nullptr;
    }
    ++m_iNumberOfNodes;
    return &pxNew->m_xValue;
}

template <class K, class V, int (*COMPARE)(K, K)>
typename Kelto_TemplateTree<K, V, COMPARE>::Node* Kelto_TemplateTree<K, V, COMPARE>::InsertNode(Node*& rpxLink,
                                                                                               Node* pxNew)
{
    Node* pxNode = rpxLink;
    if (!pxNode)
    {
        rpxLink = pxNew;
        Recompute(pxNew);
        return nullptr;
    }
    const u16 uOldDepth = pxNode->m_uDepth;
    const int iCompare = COMPARE(pxNew->m_xKey, pxNode->m_xKey);
    if (iCompare == 0)
        return pxNode;
    Node* pxDuplicate = InsertNode(iCompare < 0 ? pxNode->m_pxLower : pxNode->m_pxHigher, pxNew);
    if (pxDuplicate)
        return pxDuplicate;
    if (m_bAutobalance)
    {
        Recompute(pxNode);
        if (pxNode->m_uDepth != uOldDepth)
            Rebalance(rpxLink);
    }
    return nullptr;
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree<K, V, COMPARE>::Recompute(Node* pxNode)
{
    const int iLower = pxNode->m_pxLower ? pxNode->m_pxLower->m_uDepth + 1 : 1;
    const int iHigher = pxNode->m_pxHigher ? pxNode->m_pxHigher->m_uDepth + 1 : 1;
    pxNode->m_iBalance = static_cast<s16>(iHigher - iLower);
    pxNode->m_uDepth = static_cast<u16>(iLower > iHigher ? iLower : iHigher);
}

// A child leaning the other way by exactly one still gets a single rotation:
// the tree is only approximately balanced.
template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree<K, V, COMPARE>::Rebalance(Node*& rpxLink)
{
    Node* pxNode = rpxLink;
    if (pxNode->m_iBalance < -1)
    {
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

template <class K, class V, int (*COMPARE)(K, K)>
void Kelto_TemplateTree<K, V, COMPARE>::RotateWithHigher(Node*& rpxLink)
{
    Node* pxOldRoot = rpxLink;
    KELTO_ASSERT(pxOldRoot->m_pxHigher, "Unexpected NULL pointer in TemplateTree_Node");
    if (!pxOldRoot->m_pxHigher)
        return;
    Node* pxNewRoot = pxOldRoot->m_pxHigher;
    rpxLink = pxNewRoot;
    pxOldRoot->m_pxHigher = pxNewRoot->m_pxLower;
    pxNewRoot->m_pxLower = pxOldRoot;
    Recompute(pxOldRoot);
    Recompute(pxNewRoot);
}

template <class K, class V, int (*COMPARE)(K, K)>
void Kelto_TemplateTree<K, V, COMPARE>::RotateWithLower(Node*& rpxLink)
{
    Node* pxOldRoot = rpxLink;
    KELTO_ASSERT(pxOldRoot->m_pxLower, "Unexpected NULL pointer in TemplateTree_Node");
    if (!pxOldRoot->m_pxLower)
        return;
    Node* pxNewRoot = pxOldRoot->m_pxLower;
    rpxLink = pxNewRoot;
    pxOldRoot->m_pxLower = pxNewRoot->m_pxHigher;
    pxNewRoot->m_pxHigher = pxOldRoot;
    Recompute(pxOldRoot);
    Recompute(pxNewRoot);
}

template <class K, class V, int (*COMPARE)(K, K)>
void Kelto_TemplateTree<K, V, COMPARE>::DoubleRotateWithHigher(Node*& rpxLink)
{
    Node* pxOldRoot = rpxLink;
    Node* pxOldOtherDirectionSubTree = pxOldRoot->m_pxHigher;
    KELTO_ASSERT(pxOldOtherDirectionSubTree, "Unexpected NULL pointer in TemplateTree_Node");
    if (!pxOldOtherDirectionSubTree)
        return;
    KELTO_ASSERT(pxOldRoot->m_pxHigher->m_pxLower, "Unexpected NULL pointer in TemplateTree_Node");
    if (!pxOldRoot->m_pxHigher->m_pxLower)
        return;
    Node* pxNewRoot = pxOldOtherDirectionSubTree->m_pxLower;
    rpxLink = pxNewRoot;
    pxOldRoot->m_pxHigher = pxNewRoot->m_pxLower;
    pxNewRoot->m_pxLower = pxOldRoot;
    pxOldOtherDirectionSubTree->m_pxLower = pxNewRoot->m_pxHigher;
    pxNewRoot->m_pxHigher = pxOldOtherDirectionSubTree;
    Recompute(pxOldRoot);
    Recompute(pxOldOtherDirectionSubTree);
    Recompute(pxNewRoot);
}

template <class K, class V, int (*COMPARE)(K, K)>
void Kelto_TemplateTree<K, V, COMPARE>::DoubleRotateWithLower(Node*& rpxLink)
{
    Node* pxOldRoot = rpxLink;
    Node* pxOldOtherDirectionSubTree = pxOldRoot->m_pxLower;
    KELTO_ASSERT(pxOldOtherDirectionSubTree, "Unexpected NULL pointer in TemplateTree_Node");
    if (!pxOldOtherDirectionSubTree)
        return;
    KELTO_ASSERT(pxOldRoot->m_pxLower->m_pxHigher, "Unexpected NULL pointer in TemplateTree_Node");
    if (!pxOldRoot->m_pxLower->m_pxHigher)
        return;
    Node* pxNewRoot = pxOldOtherDirectionSubTree->m_pxHigher;
    rpxLink = pxNewRoot;
    pxOldRoot->m_pxLower = pxNewRoot->m_pxHigher;
    pxNewRoot->m_pxHigher = pxOldRoot;
    pxOldOtherDirectionSubTree->m_pxHigher = pxNewRoot->m_pxLower;
    pxNewRoot->m_pxLower = pxOldOtherDirectionSubTree;
    Recompute(pxOldRoot);
    Recompute(pxOldOtherDirectionSubTree);
    Recompute(pxNewRoot);
}

// iDirection 0 looks for the key; -1 finds the smallest node of the subtree.
template <class K, class V, int (*COMPARE)(K, K)>
typename Kelto_TemplateTree<K, V, COMPARE>::Node*
Kelto_TemplateTree<K, V, COMPARE>::RemoveNode(Node*& rpxLink, const K& xKey, int iDirection)
{
    Node* pxNode = rpxLink;
    if (!pxNode)
        return nullptr;
    const u16 uOldDepth = pxNode->m_uDepth;
    int iCompare;
    if (iDirection < 0)
        iCompare = pxNode->m_pxLower ? -1 : 0;
    else if (iDirection > 0)
        iCompare = pxNode->m_pxHigher ? 1 : 0;
    else
        iCompare = COMPARE(xKey, pxNode->m_xKey);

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
        if (!pxNode->m_pxLower || !pxNode->m_pxHigher)
        {
            rpxLink = pxNode->m_pxLower ? pxNode->m_pxLower : pxNode->m_pxHigher;
            pxNode->m_pxLower = pxNode->m_pxHigher = nullptr;
            return pxFound;
        }
        Node* pxSuccessor = RemoveNode(pxNode->m_pxHigher, xKey, -1);
        pxSuccessor->m_pxLower = pxNode->m_pxLower;
        pxSuccessor->m_pxHigher = pxNode->m_pxHigher;
        rpxLink = pxSuccessor;
        pxNode->m_pxLower = pxNode->m_pxHigher = nullptr;
    }
    if (m_bAutobalance)
    {
        Recompute(rpxLink);
        if (rpxLink->m_uDepth != uOldDepth)
            Rebalance(rpxLink);
    }
    return pxFound;
}

template <class K, class V, int (*COMPARE)(K, K)> bool Kelto_TemplateTree<K, V, COMPARE>::RemoveNow(const K& xKey)
{
    Node* pxNode = RemoveNode(m_pxRoot, xKey, 0);
    if (!pxNode)
        return false;
    --m_iNumberOfNodes;
    FreeNode(pxNode);
    if (m_iNumberOfNodes == 0)
        ReleaseChunks();
    return true;
}

template <class K, class V, int (*COMPARE)(K, K)> bool Kelto_TemplateTree<K, V, COMPARE>::Remove(const K& xKey)
{
    if (CanModify())
        return RemoveNow(xKey);
    if (m_uNumDeletionKeys == m_uDeletionKeyCapacity)
    {
        // Room for as many keys as the tree holds; grown if more removals come
        // before the pending ones are performed.
        u32 uCapacity = m_uDeletionKeyCapacity ? m_uDeletionKeyCapacity * 2 : static_cast<u32>(m_iNumberOfNodes);
        if (uCapacity < 4)
            uCapacity = 4;
        K* pxKeys = KELTO_NEW K[uCapacity];
        for (u32 u = 0; u < m_uNumDeletionKeys; ++u)
            pxKeys[u] = m_pxDeletionKeyList[u];
        delete[] m_pxDeletionKeyList;
        m_pxDeletionKeyList = pxKeys;
        m_uDeletionKeyCapacity = uCapacity;
    }
    m_pxDeletionKeyList[m_uNumDeletionKeys++] = xKey;
    return true;
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree<K, V, COMPARE>::PerformDeferredRemovals()
{
    if (!m_pxDeletionKeyList)
        return;
    K* pxKeys = m_pxDeletionKeyList;
    const u32 uNumKeys = m_uNumDeletionKeys;
    m_pxDeletionKeyList = nullptr;
    m_uNumDeletionKeys = 0;
    m_uDeletionKeyCapacity = 0;
    for (u32 u = 0; u < uNumKeys; ++u)
        RemoveNow(pxKeys[u]);
    delete[] pxKeys;
}

template <class K, class V, int (*COMPARE)(K, K)>
bool Kelto_TemplateTree<K, V, COMPARE>::ReplaceKey(const K& xOldKey, const K& xNewKey)
{
    if (m_uTraversalDepth > 0)
    {
        KELTO_ASSERT(false, "Cannot replace a binary-tree node during a traversal.");
        return false;
    }
    if (m_uIterationCount > 0)
    {
        KELTO_ASSERT(false, "Cannot replace a binary-tree node during iteration.");
        return false;
    }
    if (Find(xNewKey, true))
        return false;
    Node* pxNode = RemoveNode(m_pxRoot, xOldKey, 0);
    if (!pxNode)
        return false;
    pxNode->m_xKey = xNewKey;
    pxNode->m_iBalance = 0;
    pxNode->m_uDepth = 0;
    if (InsertNode(m_pxRoot, pxNode))
    {
        --m_iNumberOfNodes;
        FreeNode(pxNode);
        return false;
    }
    return true;
}

template <class K, class V, int (*COMPARE)(K, K)>
V* Kelto_TemplateTree<K, V, COMPARE>::FindOrAdd(const K& xKey, bool* pbFound, bool bSearchParent)
{
    V* pxValue = Find(xKey, bSearchParent);
    if (pbFound)
        *pbFound = (pxValue != nullptr);
    return pxValue ? pxValue : Add(xKey);
}

template <class K, class V, int (*COMPARE)(K, K)>
template <class F>
bool Kelto_TemplateTree<K, V, COMPARE>::WalkPostOrder(Node* pxNode, F& rxVisit)
{
    if (!pxNode)
        return true;
    return WalkPostOrder(pxNode->m_pxLower, rxVisit) && WalkPostOrder(pxNode->m_pxHigher, rxVisit) && rxVisit(pxNode);
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree<K, V, COMPARE>::EndTraversal()
{
    if (m_uTraversalDepth == 1 && m_uIterationCount == 0)
        PerformDeferredRemovals();
    --m_uTraversalDepth;
}

template <class K, class V, int (*COMPARE)(K, K)>
void Kelto_TemplateTree<K, V, COMPARE>::Traverse(void (*pfnVisit)(K xKey, V* pxValue))
{
    ++m_uTraversalDepth;
    auto xVisit = [pfnVisit](Node* pxNode) {
        pfnVisit(pxNode->m_xKey, &pxNode->m_xValue);
        return true;
    };
    WalkPostOrder(m_pxRoot, xVisit);
    EndTraversal();
}

template <class K, class V, int (*COMPARE)(K, K)>
void Kelto_TemplateTree<K, V, COMPARE>::Traverse(bool (*pfnVisit)(K xKey, V* pxValue, void* pData), void* pData)
{
    ++m_uTraversalDepth;
    auto xVisit = [pfnVisit, pData](Node* pxNode) { return pfnVisit(pxNode->m_xKey, &pxNode->m_xValue, pData); };
    WalkPostOrder(m_pxRoot, xVisit);
    EndTraversal();
}

template <class K, class V, int (*COMPARE)(K, K)>
void Kelto_TemplateTree<K, V, COMPARE>::TraverseConst(bool (*pfnVisit)(K xKey, V xValue, void* pData),
                                                       void* pData) const
{
    ++m_uTraversalDepth;
    auto xVisit = [pfnVisit, pData](Node* pxNode) { return pfnVisit(pxNode->m_xKey, pxNode->m_xValue, pData); };
    WalkPostOrder(m_pxRoot, xVisit);
    // Readers perform no removals; pending ones wait for the next end of a
    // traversal or an iteration.
    KELTO_ASSERT(m_pxDeletionKeyList == NULL, "Cannot delete during const traversal!");
    --m_uTraversalDepth;
}

// The walk keeps its way back on a small stack of its own instead of calling
// itself, so that a visitor is inlined into one loop. A tree deeper than the
// stack (none that keeps the balance the destructor checks and has fewer than
// 2^23 nodes) finishes the subtree below the stack's last entry by recursion.
template <class K, class V, int (*COMPARE)(K, K)>
template <class F>
bool Kelto_TemplateTree<K, V, COMPARE>::WalkInOrder(Node* pxNode, F& rxVisit)
{
    const u32 uSTACK = 48;
    Node* apxStack[uSTACK];
    u32 uDepth = 0;
    for (;;)
    {
        for (; pxNode; pxNode = pxNode->m_pxLower)
        {
            if (uDepth == uSTACK)
            {
                if (!WalkInOrderRecursive(pxNode, rxVisit))
                    return false;
                break;
            }
            apxStack[uDepth++] = pxNode;
        }
        if (uDepth == 0)
            return true;
        Node* const pxVisited = apxStack[--uDepth];
        if (!rxVisit(pxVisited->m_xKey, pxVisited->m_xValue))
            return false;
        pxNode = pxVisited->m_pxHigher;
    }
}

template <class K, class V, int (*COMPARE)(K, K)>
template <class F>
bool Kelto_TemplateTree<K, V, COMPARE>::WalkInOrderRecursive(Node* pxNode, F& rxVisit)
{
    while (pxNode)
    {
        if (!WalkInOrderRecursive(pxNode->m_pxLower, rxVisit) || !rxVisit(pxNode->m_xKey, pxNode->m_xValue))
            return false;
        pxNode = pxNode->m_pxHigher;
    }
    return true;
}

template <class K, class V, int (*COMPARE)(K, K)>
template <class F>
void Kelto_TemplateTree<K, V, COMPARE>::VisitInOrder(F&& fnVisit)
{
    ++m_uTraversalDepth;
    WalkInOrder(m_pxRoot, fnVisit);
    EndTraversal();
}

template <class K, class V, int (*COMPARE)(K, K)> K* Kelto_TemplateTree<K, V, COMPARE>::GetKeys() const
{
    if (!m_pxRoot)
        return nullptr;
    K* pxKeys = KELTO_NEW K[m_iNumberOfNodes];
    s32 iCount = 0;
    const s32 iCapacity = m_iNumberOfNodes;
    auto xVisit = [&](Node* pxNode) {
        if (iCount < iCapacity)
            pxKeys[iCount++] = pxNode->m_xKey;
        return true;
    };
    WalkPostOrder(m_pxRoot, xVisit);
    return pxKeys;
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree<K, V, COMPARE>::EndIteration()
{
    if (m_uIterationCount == 0)
    {
        KELTO_ASSERT(false, "Mismatch between call to \"BeginIteration()\" and \"EndIteration\".");
        return;
    }
    if (--m_uIterationCount == 0 && m_uTraversalDepth == 0)
        PerformDeferredRemovals();
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree<K, V, COMPARE>::DestroySubtree(Node* pxNode)
{
    if (!pxNode)
        return;
    DestroySubtree(pxNode->m_pxLower);
    DestroySubtree(pxNode->m_pxHigher);
    pxNode->~Node();
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree<K, V, COMPARE>::DestroyAll()
{
    KELTO_ASSERT((m_uIterationCount == 0), "This binary-tree is still being iterated over.");
    const s32 iDepth = m_pxRoot ? m_pxRoot->m_uDepth : 0;
    s32 iNumNodesLog2 = 0;
    while (iNumNodesLog2 < 31 && (1 << iNumNodesLog2) < m_iNumberOfNodes)
        ++iNumNodesLog2;
    KELTO_ASSERTF((iDepth <= ((iNumNodesLog2 * 2) + 1)),
                  "Binary-tree is very unbalanced (m_iNumberOfNodes = %d, iDepth = %d, iNumNodesLog2 = %d)",
                  m_iNumberOfNodes, iDepth, iNumNodesLog2);
    DestroySubtree(m_pxRoot);
    m_pxRoot = nullptr;
    ReleaseChunks();
    delete[] m_pxDeletionKeyList;
    m_pxDeletionKeyList = nullptr;
    m_uNumDeletionKeys = 0;
    m_uDeletionKeyCapacity = 0;
}

template <class K, class V, int (*COMPARE)(K, K)>
template <class... A>
typename Kelto_TemplateTree<K, V, COMPARE>::Node* Kelto_TemplateTree<K, V, COMPARE>::NewNode(const K& xKey,
                                                                                             A&&... xArgs)
{
    static_assert(sizeof(Node) >= sizeof(void*), "a free node holds the next free node's address");
    if (!m_pFreeNodes)
    {
        // The chunk header follows the nodes, so that they start on the
        // allocation's cache-line boundary: a 32-byte node never straddles two
        // cache lines, and eight of them fill four.
        const u32 uNodes = m_uLastChunkNodes ? (m_uLastChunkNodes < uLAST_CHUNK_NODES ? m_uLastChunkNodes * 2
                                                                                       : uLAST_CHUNK_NODES)
                                             : uFIRST_CHUNK_NODES;
        const size_t uAlign = alignof(Node) > uCACHE_LINE ? alignof(Node) : uCACHE_LINE;
        const size_t uHeader = (sizeof(Node) * uNodes + alignof(Chunk) - 1) / alignof(Chunk) * alignof(Chunk);
        u_char* pucStorage = static_cast<u_char*>(KELTO_MEM_ALLOCATE(uHeader + sizeof(Chunk), uAlign));
        if (!pucStorage)
        {
            KELTO_ASSERT(false, "Out of memory!");
            return nullptr;
        }
        Chunk* pxChunk = ::new (pucStorage + uHeader) Chunk;
        pxChunk->m_pStorage = pucStorage;
        pxChunk->m_pxNext = m_pxChunks;
        m_pxChunks = pxChunk;
        m_uLastChunkNodes = uNodes;
        // Linked from the last node down, so they are handed out in address order.
        for (u32 u = uNodes; u-- > 0;)
        {
            void* pNode = pucStorage + static_cast<size_t>(u) * sizeof(Node);
            std::memcpy(pNode, &m_pFreeNodes, sizeof(void*));
            m_pFreeNodes = pNode;
        }
    }
    void* pNode = m_pFreeNodes;
    std::memcpy(&m_pFreeNodes, pNode, sizeof(void*));
    return ::new (pNode) Node(xKey, std::forward<A>(xArgs)...);
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree<K, V, COMPARE>::FreeNode(Node* pxNode)
{
    pxNode->~Node();
    void* pNode = pxNode;
    std::memcpy(pNode, &m_pFreeNodes, sizeof(void*));
    m_pFreeNodes = pNode;
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree<K, V, COMPARE>::ReleaseChunks()
{
    while (m_pxChunks)
    {
        Chunk* pxChunk = m_pxChunks;
        m_pxChunks = pxChunk->m_pxNext;
        KELTO_MEM_DEALLOCATE(pxChunk->m_pStorage);
    }
    m_uLastChunkNodes = 0;
    LinkInlineNodes();
}

// Called with every node free: the free list holds the inline nodes alone.
template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree<K, V, COMPARE>::LinkInlineNodes()
{
    m_pFreeNodes = nullptr;
    for (u32 u = uINLINE_NODES; u-- > 0;)
    {
        void* pNode = m_aucInlineNodes + static_cast<size_t>(u) * sizeof(Node);
        std::memcpy(pNode, &m_pFreeNodes, sizeof(void*));
        m_pFreeNodes = pNode;
    }
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree<K, V, COMPARE>::RemoveAll()
{
    DestroyAll();
    m_iNumberOfNodes = 0;
}

// ---------------------------------------------------------------------------

template <class K, class V, int (*COMPARE)(K, K)>
Kelto_TemplateTree_It<K, V, COMPARE>::Kelto_TemplateTree_It(Tree* pxTree)
    : m_pxTree(pxTree), m_ppxNodes(nullptr), m_uNumNodes(0), m_uCurrentNode(0), m_bFilled(false)
{
    if (!m_pxTree || m_pxTree->m_iNumberOfNodes <= 0)
        return;
    if (!m_pxTree->m_pxRoot)
    {
        KELTO_ASSERT(false, "Template-tree believes it has nodes but has no first root.");
        return;
    }
    m_uNumNodes = static_cast<u32>(m_pxTree->m_iNumberOfNodes);
    m_pxTree->BeginIteration();
    m_ppxNodes = KELTO_NEW Node*[m_uNumNodes];
    Fill(m_pxTree->m_pxRoot);
    if (m_uCurrentNode < m_uNumNodes)
    {
        KELTO_ASSERT(false, "Template-tree iterator filled fewer nodes than the tree claimed it had.");
        m_uNumNodes = m_uCurrentNode;
    }
    m_uCurrentNode = 0;
    m_bFilled = true;
    if (m_uNumNodes == 0)
        Finish();
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree_It<K, V, COMPARE>::Fill(Node* pxNode)
{
    if (!pxNode)
        return;
    Fill(pxNode->m_pxLower);
    KELTO_ASSERT(m_uCurrentNode < m_uNumNodes,
                 "Trying to fill more items into binary-tree iterator array than there's space for. Skipping.");
    if (m_uCurrentNode < m_uNumNodes)
        m_ppxNodes[m_uCurrentNode++] = pxNode;
    Fill(pxNode->m_pxHigher);
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree_It<K, V, COMPARE>::Next()
{
    if (!m_ppxNodes)
        return;
    if (++m_uCurrentNode >= m_uNumNodes)
        Finish();
}

template <class K, class V, int (*COMPARE)(K, K)> void Kelto_TemplateTree_It<K, V, COMPARE>::Finish()
{
    if (!m_ppxNodes)
        return;
    delete[] m_ppxNodes;
    m_ppxNodes = nullptr;
    m_uNumNodes = 0;
    m_uCurrentNode = 0;
    m_pxTree->EndIteration();
    m_bFilled = false;
}

#endif
