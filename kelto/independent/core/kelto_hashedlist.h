#ifndef KELTO_HASHEDLIST_H
#define KELTO_HASHEDLIST_H

// Pointers to objects keyed by their u32 GUID, in a fixed number of bins.
// The list never owns its objects.
//
// Removal while the list is walked is part of the contract: while any
// Kelto_HashedList_It of a list is alive, a removed entry is only marked. It is
// invisible to lookups and walks at once (its object may be destroyed right
// away) and is unlinked when the last walk ends. Every entity update loop
// relies on this.
//
// Requirements on T: u32 GetGuid() const and bool IsMarkedForDestruction() const.
// An object's GUID must not change while it is in a list.

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/kelto_walkorder.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T> class Kelto_HashedList_It;
template <class T> class Kelto_HashedList_RemovingIt;

template <class T> struct Kelto_HashedList_Node
{
    T* m_pxObject;
    Kelto_HashedList_Node* m_pxNext;
    // The object's GUID, which may not change while it is listed: a lookup
    // compares it here instead of reading every object along the chain.
    u32 m_uGuid;
    bool m_bRemoved;
};

template <class T> class Kelto_HashedList
{
public:
    typedef Kelto_HashedList_Node<T> Node;
    // The entity system's GUID of entities not registered yet
    // (KELTO_GUID_UNREGISTERED); only lists built to allow it find it.
    static const u32 UNREGISTERED_GUID = 999;

    explicit Kelto_HashedList(u32 uLog2NumBins, bool bAllowUnregisteredGuid = false);
    ~Kelto_HashedList();

    Kelto_HashedList(const Kelto_HashedList&) = delete;
    Kelto_HashedList& operator=(const Kelto_HashedList&) = delete;

    bool AddToList(T* pxObject, bool bCheckForDuplicate);
    bool RemoveFromList(T* pxObject);
    T* FindEntity(u32 uGuid, bool bSkipMarkedForDestruction = true) const;
    // FindEntity of each of up to FIND_MANY_MAX GUIDs, the chains walked side by side so
    // that their memory reads overlap; ppxFound[u] answers puGuids[u].
    static const u32 FIND_MANY_MAX = 16;
    void FindEntities(const u32* puGuids, u32 uCount, T** ppxFound, bool bSkipMarkedForDestruction = true) const;
    u32 GetNumEntries() const { return m_uNumEntries; }
    // Moves on with every object added or removed (a removal deferred by a walk too): a caller
    // that keeps an object it found knows, while this is unchanged, that the object is still
    // listed, and alive.
    u32 GetMembershipVersion() const { return m_uMembershipVersion; }
    void Clear();

    void BeginIteration() { ++m_uNumIterationsInProgress; }
    void FinishIteration();

    u32 GetBin(u32 uGuid) const { return uGuid & (m_uNumBins - 1); }
    u32 GetNumBins() const { return m_uNumBins; }
    bool IsIterating() const { return m_uNumIterationsInProgress > 0; }

private:
    friend class Kelto_HashedList_It<T>;
    friend class Kelto_HashedList_RemovingIt<T>;

    void FreeAllNodes();
    bool RemoveNode(u32 uBin, Node* pxNode);
    // Unlinked nodes are kept for the next insert rather than freed: lists
    // whose members come and go (the senses' records, every update list) would
    // otherwise pay a tracked heap allocation and free for each of them. The
    // spares never outnumber the list's peak size and are freed when the list
    // empties, so an empty list holds no memory, as before.
    Node* NewNode();
    void RetireNode(Node* pxNode);
    void FreeSpareNodes();
    // Every change of the chains (a node linked or unlinked) ends the
    // recorded walk order.
    void ChainChanged()
    {
        ++m_uChainVersion;
        ++m_uMembershipVersion;
        m_bWalkOrderValid = false;
    }

    Node** m_ppxHeadOfList;
    Node* m_pxSpareNodes; // chained by m_pxNext
    u32 m_uNumBins;
    u32 m_uNumIterationsInProgress;
    u32 m_uNumEntries;
    bool m_bAllowUnregisteredGuid;
    // Set when a removal was deferred: only then does the end of the last
    // walk look through the bins for marked nodes.
    bool m_bRemovalsDeferred;
    bool m_bWalkOrderValid;
    bool m_bRecordingWalkOrder; // one walk at a time records
    // The nodes in walk order (bin by bin, each chain newest first), recorded
    // by a walk of a list of some size and read by the walks after it while
    // the chains are unchanged: those load each node from this array,
    // independently of the one before, instead of following the links one
    // load after another. Walks, their order and what they see are the same
    // either way.
    Kelto_WalkOrder m_xWalkOrder;
    u32 m_uChainVersion;
    u32 m_uMembershipVersion;
};

// Walks every live object; counts as an iteration for its whole life, so
// removals made while it lives are deferred.
template <class T> class Kelto_HashedList_It
{
public:
    Kelto_HashedList_It(Kelto_HashedList<T>* pxList, bool bSkipMarkedForDestruction);
    ~Kelto_HashedList_It();

    Kelto_HashedList_It(const Kelto_HashedList_It&) = delete;
    Kelto_HashedList_It& operator=(const Kelto_HashedList_It&) = delete;

    bool IsFinished() const { return m_pxCurrentNode == nullptr; }
    T* GetCurrent() const;
    void Next()
    {
        // The common step, inline: the next entry of the recorded order.
        if (m_eMode == MODE_RECORDED && m_pxList->m_uChainVersion == m_uChainVersion)
        {
            const u32 uCount = m_pxList->m_xWalkOrder.GetCount();
            while (m_uIndex < uCount)
            {
                Kelto_HashedList_Node<T>* pxNode = RecordedNode(m_uIndex++);
                if (IsVisible(pxNode))
                {
                    m_pxCurrentNode = pxNode;
                    return;
                }
            }
        }
        NextSlow();
    }

private:
    void NextSlow();
    enum Mode : u8
    {
        MODE_CHAIN,     // following the links
        MODE_RECORDED,  // reading the list's recorded walk order
        MODE_RECORDING, // following the links and recording them
    };
    // Lists shorter than this are walked by their links only.
    static const u32 MIN_ENTRIES_TO_RECORD = 32;
    bool IsVisible(const Kelto_HashedList_Node<T>* pxNode) const
    {
        return !pxNode->m_bRemoved && !(m_bSkipMarkedForDestruction && pxNode->m_pxObject->IsMarkedForDestruction());
    }
    Kelto_HashedList_Node<T>* RecordedNode(u32 uIndex) const
    {
        return static_cast<Kelto_HashedList_Node<T>*>(m_pxList->m_xWalkOrder.Get(uIndex));
    }
    void StopRecording();

    Kelto_HashedList<T>* m_pxList;
    u32 m_uCurrentBin;
    Kelto_HashedList_Node<T>* m_pxCurrentNode;
    u32 m_uIndex; // next entry of the recorded order
    u32 m_uChainVersion;
    Mode m_eMode;
    bool m_bSkipMarkedForDestruction;
};

// Plain walker that can remove the entry it stands on; not an iteration.
// Visits every node, marked or not, without reading the objects.
template <class T> class Kelto_HashedList_RemovingIt
{
public:
    explicit Kelto_HashedList_RemovingIt(Kelto_HashedList<T>* pxList);

    bool IsFinished() const { return m_pxCurrentNode == nullptr; }
    T* GetCurrent() const;
    void Next();
    bool RemoveCurrent();

private:
    void MoveToNonEmptyBinFrom(u32 uBin);

    Kelto_HashedList<T>* m_pxList;
    u32 m_uCurrentBin;
    Kelto_HashedList_Node<T>* m_pxCurrentNode;
};

// ---------------------------------------------------------------------------

template <class T>
Kelto_HashedList<T>::Kelto_HashedList(u32 uLog2NumBins, bool bAllowUnregisteredGuid)
    : m_ppxHeadOfList(nullptr), m_pxSpareNodes(nullptr), m_uNumBins(0), m_uNumIterationsInProgress(0), m_uNumEntries(0),
      m_bAllowUnregisteredGuid(bAllowUnregisteredGuid), m_bRemovalsDeferred(false), m_bWalkOrderValid(false),
      m_bRecordingWalkOrder(false), m_uChainVersion(0), m_uMembershipVersion(0)
{
    KELTO_ASSERT(uLog2NumBins <= 15, "Unexpected hash size (actual size == 1<<hashSize)");
    // A shift by 32 or more is undefined; such lists get the largest sane size.
    if (uLog2NumBins > 31)
        uLog2NumBins = 15;
    m_uNumBins = 1u << uLog2NumBins;
    m_ppxHeadOfList = KELTO_NEW Node*[m_uNumBins];
    for (u32 u = 0; u < m_uNumBins; ++u)
        m_ppxHeadOfList[u] = nullptr;
}

template <class T> Kelto_HashedList<T>::~Kelto_HashedList()
{
    KELTO_ASSERT((m_uNumIterationsInProgress == 0),
                 "Destroying list with iterator still active. There's a fair chance this will cause a crash.");
    if (m_ppxHeadOfList)
    {
        for (u32 u = 0; u < m_uNumBins; ++u)
            KELTO_ASSERT(!m_ppxHeadOfList[u],
                         "Destroying hashed list with items still in it, if this is intended you must clear it first.");
        // The list is going away whatever its iterators think: free everything.
        FreeAllNodes();
        delete[] m_ppxHeadOfList;
        m_ppxHeadOfList = nullptr;
    }
}

template <class T> bool Kelto_HashedList<T>::AddToList(T* pxObject, bool bCheckForDuplicate)
{
    const u32 uGuid = pxObject->GetGuid();
    if (bCheckForDuplicate && FindEntity(uGuid, true))
    {
        KELTO_ASSERTF(false, "Object (GUID %u) already exists in hashed list", uGuid);
        return false;
    }
    Node*& rpxHead = m_ppxHeadOfList[GetBin(uGuid)];
    Node* pxNode = NewNode();
    pxNode->m_pxObject = pxObject;
    pxNode->m_pxNext = rpxHead;
    pxNode->m_uGuid = uGuid;
    pxNode->m_bRemoved = false;
    rpxHead = pxNode;
    ++m_uNumEntries;
    ChainChanged();
    return true;
}

template <class T> bool Kelto_HashedList<T>::RemoveFromList(T* pxObject)
{
    Node** ppxLink = &m_ppxHeadOfList[GetBin(pxObject->GetGuid())];
    bool bFound = false;
    while (*ppxLink)
    {
        if ((*ppxLink)->m_pxObject == pxObject)
        {
            bFound = true;
            break;
        }
        ppxLink = &(*ppxLink)->m_pxNext;
    }
    if (!bFound)
    {
        KELTO_ASSERT(bFound, "Kelto_HashedList< T >::RemoveFromList - node not found");
        return false;
    }

    Node* pxNode = *ppxLink;
    if (m_uNumIterationsInProgress > 0)
    {
        pxNode->m_bRemoved = true;
        m_bRemovalsDeferred = true;
        ++m_uMembershipVersion;
        return true;
    }
    *ppxLink = pxNode->m_pxNext;
    RetireNode(pxNode);
    --m_uNumEntries;
    ChainChanged();
    if (m_uNumEntries == 0)
        FreeSpareNodes();
    return true;
}

template <class T> bool Kelto_HashedList<T>::RemoveNode(u32 uBin, Node* pxNode)
{
    Node** ppxLink = &m_ppxHeadOfList[uBin];
    while (*ppxLink && *ppxLink != pxNode)
        ppxLink = &(*ppxLink)->m_pxNext;
    const bool bFound = (*ppxLink != nullptr);
    if (!bFound)
    {
        KELTO_ASSERT(bFound, "Kelto_HashedList< T >::RemoveFromList - node not found");
        return false;
    }
    if (m_uNumIterationsInProgress > 0)
    {
        pxNode->m_bRemoved = true;
        m_bRemovalsDeferred = true;
        ++m_uMembershipVersion;
        return true;
    }
    *ppxLink = pxNode->m_pxNext;
    RetireNode(pxNode);
    --m_uNumEntries;
    ChainChanged();
    if (m_uNumEntries == 0)
        FreeSpareNodes();
    return true;
}

template <class T>
void Kelto_HashedList<T>::FindEntities(const u32* puGuids, u32 uCount, T** ppxFound, bool bSkipMarkedForDestruction) const
{
    KELTO_ASSERT(uCount <= FIND_MANY_MAX, "Kelto_HashedList< T >::FindEntities - too many GUIDs at once");
    if (uCount > FIND_MANY_MAX)
        uCount = FIND_MANY_MAX;
    Node* apxCursors[FIND_MANY_MAX];
    u32 uWalking = 0;
    for (u32 u = 0; u < uCount; ++u)
    {
        ppxFound[u] = nullptr;
        const bool bFindable = puGuids[u] != UNREGISTERED_GUID || m_bAllowUnregisteredGuid;
        apxCursors[u] = bFindable ? m_ppxHeadOfList[GetBin(puGuids[u])] : nullptr;
        uWalking += apxCursors[u] ? 1 : 0;
    }
    while (uWalking > 0)
        for (u32 u = 0; u < uCount; ++u)
        {
            Node* pxNode = apxCursors[u];
            if (!pxNode)
                continue;
            apxCursors[u] = pxNode->m_pxNext;
            if (pxNode->m_uGuid == puGuids[u] && !pxNode->m_bRemoved &&
                !(bSkipMarkedForDestruction && pxNode->m_pxObject->IsMarkedForDestruction()))
            {
                ppxFound[u] = pxNode->m_pxObject;
                apxCursors[u] = nullptr;
            }
            if (!apxCursors[u])
                --uWalking;
        }
}

template <class T> T* Kelto_HashedList<T>::FindEntity(u32 uGuid, bool bSkipMarkedForDestruction) const
{
    if (uGuid == UNREGISTERED_GUID && !m_bAllowUnregisteredGuid)
        return nullptr;
    for (Node* pxNode = m_ppxHeadOfList[GetBin(uGuid)]; pxNode; pxNode = pxNode->m_pxNext)
    {
        if (pxNode->m_uGuid != uGuid || pxNode->m_bRemoved)
            continue;
        T* pxObject = pxNode->m_pxObject;
        if (bSkipMarkedForDestruction && pxObject->IsMarkedForDestruction())
            continue;
        return pxObject;
    }
    return nullptr;
}

template <class T> typename Kelto_HashedList<T>::Node* Kelto_HashedList<T>::NewNode()
{
    Node* pxNode = m_pxSpareNodes;
    if (!pxNode)
        return KELTO_NEW Node;
    m_pxSpareNodes = pxNode->m_pxNext;
    return pxNode;
}

template <class T> void Kelto_HashedList<T>::RetireNode(Node* pxNode)
{
    pxNode->m_pxNext = m_pxSpareNodes;
    m_pxSpareNodes = pxNode;
}

template <class T> void Kelto_HashedList<T>::FreeSpareNodes()
{
    while (m_pxSpareNodes)
    {
        Node* pxNext = m_pxSpareNodes->m_pxNext;
        delete m_pxSpareNodes;
        m_pxSpareNodes = pxNext;
    }
}

template <class T> void Kelto_HashedList<T>::FreeAllNodes()
{
    FreeSpareNodes();
    for (u32 u = 0; u < m_uNumBins; ++u)
    {
        Node* pxNode = m_ppxHeadOfList[u];
        while (pxNode)
        {
            Node* pxNext = pxNode->m_pxNext;
            delete pxNode;
            pxNode = pxNext;
        }
        m_ppxHeadOfList[u] = nullptr;
    }
    m_uNumEntries = 0;
    ChainChanged();
}

template <class T> void Kelto_HashedList<T>::Clear()
{
    KELTO_ASSERT((m_uNumIterationsInProgress == 0), "Trying to clear the list while iterations are still in progress!");
    if (!m_ppxHeadOfList)
        return;
    if (m_uNumIterationsInProgress > 0)
    {
        // Live iterators may stand on any node: empty the list logically and let
        // the flush at the end of the last iteration free the nodes.
        for (u32 u = 0; u < m_uNumBins; ++u)
            for (Node* pxNode = m_ppxHeadOfList[u]; pxNode; pxNode = pxNode->m_pxNext)
                pxNode->m_bRemoved = true;
        m_bRemovalsDeferred = true;
        ++m_uMembershipVersion;
        return;
    }
    FreeAllNodes();
}

template <class T> void Kelto_HashedList<T>::FinishIteration()
{
    KELTO_ASSERT((m_uNumIterationsInProgress > 0),
                 "Kelto_HashedList< T >::FinishIteration - there's no iteration in progress?");
    if (m_uNumIterationsInProgress == 0)
        return;
    if (--m_uNumIterationsInProgress > 0 || !m_bRemovalsDeferred)
        return;
    m_bRemovalsDeferred = false;
    ChainChanged();
    for (u32 u = 0; u < m_uNumBins; ++u)
    {
        Node** ppxLink = &m_ppxHeadOfList[u];
        while (*ppxLink)
        {
            Node* pxNode = *ppxLink;
            if (pxNode->m_bRemoved)
            {
                *ppxLink = pxNode->m_pxNext;
                RetireNode(pxNode);
                --m_uNumEntries;
            }
            else
                ppxLink = &pxNode->m_pxNext;
        }
    }
    if (m_uNumEntries == 0)
        FreeSpareNodes();
}

// ---------------------------------------------------------------------------

template <class T>
Kelto_HashedList_It<T>::Kelto_HashedList_It(Kelto_HashedList<T>* pxList, bool bSkipMarkedForDestruction)
    : m_pxList(pxList), m_uCurrentBin(0), m_pxCurrentNode(nullptr), m_uIndex(0), m_uChainVersion(0),
      m_eMode(MODE_CHAIN), m_bSkipMarkedForDestruction(bSkipMarkedForDestruction)
{
    KELTO_ASSERT(pxList, "");
    if (!m_pxList)
        return;
    m_pxList->BeginIteration();
    m_uChainVersion = m_pxList->m_uChainVersion;
    if (m_pxList->m_bWalkOrderValid)
        m_eMode = MODE_RECORDED;
    else if (!m_pxList->m_bRecordingWalkOrder && m_pxList->m_uNumEntries >= MIN_ENTRIES_TO_RECORD)
    {
        m_eMode = MODE_RECORDING;
        m_pxList->m_bRecordingWalkOrder = true;
        m_pxList->m_xWalkOrder.Restart();
    }
    Next();
}

template <class T> Kelto_HashedList_It<T>::~Kelto_HashedList_It()
{
    if (!m_pxList)
        return;
    // A walk left before its end has not recorded every node.
    if (m_eMode == MODE_RECORDING)
        StopRecording();
    m_pxList->FinishIteration();
}

template <class T> void Kelto_HashedList_It<T>::StopRecording()
{
    m_pxList->m_bRecordingWalkOrder = false;
    m_eMode = MODE_CHAIN;
}

template <class T> T* Kelto_HashedList_It<T>::GetCurrent() const
{
    // The check site is only entered on failure: this runs for every member
    // of every walk.
    if (!m_pxCurrentNode)
    {
        KELTO_ASSERT(m_pxCurrentNode, "");
        return nullptr;
    }
    return m_pxCurrentNode->m_pxObject;
}

template <class T> void Kelto_HashedList_It<T>::NextSlow()
{
    if (!m_pxList)
        return;
    if (m_eMode != MODE_CHAIN && m_pxList->m_uChainVersion != m_uChainVersion)
    {
        // A changed chain (an object added during the walk) is followed by
        // its links from here on, as a walk without a recorded order would.
        if (m_eMode == MODE_RECORDING)
            StopRecording();
        else if (m_pxCurrentNode)
            m_uCurrentBin = m_pxList->GetBin(m_pxCurrentNode->m_uGuid);
        m_eMode = MODE_CHAIN;
    }
    if (m_eMode == MODE_RECORDED)
    {
        while (m_uIndex < m_pxList->m_xWalkOrder.GetCount())
        {
            Kelto_HashedList_Node<T>* pxNode = RecordedNode(m_uIndex++);
            if (IsVisible(pxNode))
            {
                m_pxCurrentNode = pxNode;
                return;
            }
        }
        m_uCurrentBin = m_pxList->m_uNumBins;
        m_pxCurrentNode = nullptr;
        return;
    }
    Kelto_HashedList_Node<T>* pxCandidate;
    if (m_pxCurrentNode)
        pxCandidate = m_pxCurrentNode->m_pxNext;
    else if (m_uCurrentBin < m_pxList->m_uNumBins)
        pxCandidate = m_pxList->m_ppxHeadOfList[m_uCurrentBin];
    else
        return;

    for (;;)
    {
        while (pxCandidate)
        {
            if (m_eMode == MODE_RECORDING && !m_pxList->m_xWalkOrder.Record(pxCandidate))
                StopRecording();
            if (IsVisible(pxCandidate))
            {
                m_pxCurrentNode = pxCandidate;
                return;
            }
            pxCandidate = pxCandidate->m_pxNext;
        }
        if (++m_uCurrentBin >= m_pxList->m_uNumBins)
        {
            m_uCurrentBin = m_pxList->m_uNumBins;
            m_pxCurrentNode = nullptr;
            if (m_eMode == MODE_RECORDING)
            {
                m_pxList->m_bWalkOrderValid = true;
                StopRecording();
            }
            return;
        }
        pxCandidate = m_pxList->m_ppxHeadOfList[m_uCurrentBin];
    }
}

// ---------------------------------------------------------------------------

template <class T>
Kelto_HashedList_RemovingIt<T>::Kelto_HashedList_RemovingIt(Kelto_HashedList<T>* pxList)
    : m_pxList(pxList), m_uCurrentBin(0), m_pxCurrentNode(nullptr)
{
    KELTO_ASSERT(pxList, "");
    if (m_pxList)
        MoveToNonEmptyBinFrom(0);
}

template <class T> void Kelto_HashedList_RemovingIt<T>::MoveToNonEmptyBinFrom(u32 uBin)
{
    m_pxCurrentNode = nullptr;
    for (m_uCurrentBin = uBin; m_uCurrentBin < m_pxList->m_uNumBins; ++m_uCurrentBin)
    {
        m_pxCurrentNode = m_pxList->m_ppxHeadOfList[m_uCurrentBin];
        if (m_pxCurrentNode)
            return;
    }
}

template <class T> T* Kelto_HashedList_RemovingIt<T>::GetCurrent() const
{
    // The check site is only entered on failure: this runs for every member
    // of every walk.
    if (!m_pxCurrentNode)
    {
        KELTO_ASSERT(m_pxCurrentNode, "");
        return nullptr;
    }
    return m_pxCurrentNode->m_pxObject;
}

template <class T> void Kelto_HashedList_RemovingIt<T>::Next()
{
    if (!m_pxCurrentNode)
        return;
    if (m_pxCurrentNode->m_pxNext)
        m_pxCurrentNode = m_pxCurrentNode->m_pxNext;
    else
        MoveToNonEmptyBinFrom(m_uCurrentBin + 1);
}

template <class T> bool Kelto_HashedList_RemovingIt<T>::RemoveCurrent()
{
    KELTO_ASSERT(m_pxCurrentNode, "");
    if (!m_pxCurrentNode)
        return false;
    // Remove by node, not by the object's GUID: a node marked removed during a
    // walk may belong to an object that is already destroyed.
    Kelto_HashedList_Node<T>* pxNode = m_pxCurrentNode;
    const u32 uBin = m_uCurrentBin;
    Next();
    return m_pxList->RemoveNode(uBin, pxNode);
}

#endif
