#ifndef KELTO_CLASSIFIED_LIST_H
#define KELTO_CLASSIFIED_LIST_H

// Pointers to objects that carry a u32 GUID and a u16 classification, found by
// GUID and walked so that objects of one classification come one after
// another (runs of the newest classification first, objects of a run in the
// order they were added).
//
// Objects are created and destroyed while the entity lists are walked every
// frame: a removal made while any Kelto_Classified_List_It of the list is
// alive only flags the node. The object vanishes from every running walk and
// from GUID lookups at once; the node is unlinked when the last walk ends.
//
// Requirements on T: u32 GetGuid() const, u16 GetClassification() const,
// bool IsMarkedForDestruction() const, and for DestroyAllObjects a virtual
// PreDestructionShutdown() and a virtual destructor.
//
// Nodes and markers come from the shared pools of Kelto_ClassifiedList_System.

#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/kelto_walkorder.h"
#include "kelto/independent/debugging/kelto_assert.h"

struct Kelto_Classified_List_Node
{
    void* m_pvObject;
    u16 m_uClassification;
    u16 m_uDeleted;
    Kelto_Classified_List_Node* m_pxPrev;
    Kelto_Classified_List_Node* m_pxNext;
};

// One per classification present in a list; keyed by the classification in
// the list's marker table.
struct Kelto_Classified_List_Marker
{
    Kelto_Classified_List_Node* m_pxFirstNode;
    Kelto_Classified_List_Node* m_pxLastNode;
    u16 m_uClassification;

    u32 GetGuid() const { return m_uClassification; }
    bool IsMarkedForDestruction() const { return false; }
};

template <class T> class Kelto_Classified_List_It;

template <class T> class Kelto_Classified_List
{
public:
    typedef Kelto_Classified_List_Node Node;
    typedef Kelto_Classified_List_Marker Marker;

    enum
    {
        FLAG_DESTROYING_ALL = 1,     // inside DestroyAllObjects
        FLAG_DELETIONS_PENDING = 2,  // flagged nodes wait for the flush
        FLAG_DELETING_OBJECTS = 4,   // inside the delete walk of DestroyAllObjects
    };
    static const u32 LOG2_NUM_MARKER_BINS = 7;

    explicit Kelto_Classified_List(u32 uLog2NumBins);
    ~Kelto_Classified_List();

    Kelto_Classified_List(const Kelto_Classified_List&) = delete;
    Kelto_Classified_List& operator=(const Kelto_Classified_List&) = delete;

    bool AddToList(T* pxObject, bool bCheckUnique);
    bool RemoveFromList(T* pxObject);
    u32 GetNumEntries() const { return m_xGuidTable.GetNumEntries(); }
    T* FindEntity(u32 uGuid, bool bSkipMarkedForDestruction = true) const
    {
        return m_xGuidTable.FindEntity(uGuid, bSkipMarkedForDestruction);
    }
    void DestroyAllObjects();
    void BeginIteration() { ++m_uNumIterationsInProgress; }
    void FinishIteration();
    void Clear();

    Kelto_HashedList<T>& GetGuidTable() { return m_xGuidTable; }
    u32 GetNumClassifications() const { return m_xMarkerTable.GetNumEntries(); }

private:
    friend class Kelto_Classified_List_It<T>;

    void DeleteObject(T* pxObject);
    void RemoveNode(Node* pxNode, Marker*& rpxMarker);
    void FlushDeletedNodes();
    void FreeAllMarkers();
    void FreeAllNodes();
    Marker* FindMarker(u16 uClassification) const { return m_xMarkerTable.FindEntity(uClassification, true); }
    Node* FindLiveNode(const Marker* pxMarker, const T* pxObject) const;

    // Every change of the chain (a node linked or unlinked) ends the recorded
    // walk order.
    void ChainChanged()
    {
        ++m_uChainVersion;
        m_bWalkOrderValid = false;
    }

    Kelto_HashedList<T> m_xGuidTable;
    Kelto_HashedList<Marker> m_xMarkerTable;
    Node* m_pxHead;
    u32 m_uNumIterationsInProgress;
    u32 m_uFlags;
    // The chain's nodes in order, recorded by a walk and read by the walks
    // after it while the chain is unchanged: those load each node from this
    // array, independently of the one before, instead of following the links
    // one load after another. Walks, their order and what they see are the
    // same either way.
    Kelto_WalkOrder m_xWalkOrder;
    u32 m_uChainVersion;
    bool m_bWalkOrderValid;
    bool m_bRecordingWalkOrder; // one walk at a time records
};

template <class T> class Kelto_Classified_List_It
{
public:
    Kelto_Classified_List_It(Kelto_Classified_List<T>* pxList, bool bSkipMarkedForDestruction);
    ~Kelto_Classified_List_It();

    Kelto_Classified_List_It(const Kelto_Classified_List_It&) = delete;
    Kelto_Classified_List_It& operator=(const Kelto_Classified_List_It&) = delete;

    bool Done() const { return m_pxNode == nullptr; }
    T* GetCurrent() const;
    void Next();

private:
    enum Mode : u8
    {
        MODE_CHAIN,     // following the links
        MODE_RECORDED,  // reading the list's recorded walk order
        MODE_RECORDING, // following the links and recording them
    };
    bool IsVisible(const Kelto_Classified_List_Node* pxNode) const
    {
        if (pxNode->m_uDeleted || !pxNode->m_pvObject)
            return false;
        return !m_bSkipMarkedForDestruction || !static_cast<T*>(pxNode->m_pvObject)->IsMarkedForDestruction();
    }
    void Advance()
    {
        if (m_eMode == MODE_RECORDED && m_pxList->m_uChainVersion == m_uChainVersion)
        {
            m_pxNode = ++m_uIndex < m_pxList->m_xWalkOrder.GetCount() ? RecordedNode(m_uIndex) : nullptr;
            return;
        }
        AdvanceByLink();
    }
    Kelto_Classified_List_Node* RecordedNode(u32 uIndex) const
    {
        return static_cast<Kelto_Classified_List_Node*>(m_pxList->m_xWalkOrder.Get(uIndex));
    }
    void AdvanceByLink();
    void SkipInvisible()
    {
        while (m_pxNode && !IsVisible(m_pxNode))
            Advance();
    }

    Kelto_Classified_List<T>* m_pxList;
    Kelto_Classified_List_Node* m_pxNode;
    u32 m_uIndex;
    u32 m_uChainVersion;
    Mode m_eMode;
    bool m_bSkipMarkedForDestruction;
};

// ---------------------------------------------------------------------------

template <class T>
Kelto_Classified_List<T>::Kelto_Classified_List(u32 uLog2NumBins)
    : m_xGuidTable(uLog2NumBins, false), m_xMarkerTable(LOG2_NUM_MARKER_BINS, false), m_pxHead(nullptr),
      m_uNumIterationsInProgress(0), m_uFlags(0), m_uChainVersion(0), m_bWalkOrderValid(false),
      m_bRecordingWalkOrder(false)
{
}

template <class T> Kelto_Classified_List<T>::~Kelto_Classified_List()
{
    KELTO_ASSERT(( m_uNumIterationsInProgress == 0 ), "Kelto_Classified_List::~Kelto_Classified_List - iterators still active");
    Clear();
}

template <class T> bool Kelto_Classified_List<T>::AddToList(T* pxObject, bool bCheckUnique)
{
    if (!m_xGuidTable.AddToList(pxObject, bCheckUnique))
        return false;

    const u16 uClassification = pxObject->GetClassification();
    Node* pxNode = Kelto_ClassifiedList_System::AllocateNode();
    if (!pxNode)
    {
        m_xGuidTable.RemoveFromList(pxObject);
        return false;
    }
    pxNode->m_pvObject = pxObject;
    pxNode->m_uClassification = uClassification;
    pxNode->m_uDeleted = 0;

    Marker* pxMarker = FindMarker(uClassification);
    if (pxMarker)
    {
        KELTO_ASSERT(pxMarker->m_pxFirstNode, "Kelto_Classified_List::AddToList - algorithm error");
        // New objects of a present classification go to the end of its run.
        Node* pxLast = pxMarker->m_pxLastNode;
        pxNode->m_pxPrev = pxLast;
        pxNode->m_pxNext = pxLast->m_pxNext;
        if (pxLast->m_pxNext)
            pxLast->m_pxNext->m_pxPrev = pxNode;
        pxLast->m_pxNext = pxNode;
        pxMarker->m_pxLastNode = pxNode;
        ChainChanged();
        return true;
    }

    pxMarker = Kelto_ClassifiedList_System::AllocateMarker();
    if (!pxMarker)
    {
        Kelto_ClassifiedList_System::FreeNode(pxNode);
        m_xGuidTable.RemoveFromList(pxObject);
        return false;
    }
    pxMarker->m_uClassification = uClassification;
    m_xMarkerTable.AddToList(pxMarker, true);
    // A classification new to the list starts a run at the front.
    pxNode->m_pxPrev = nullptr;
    pxNode->m_pxNext = m_pxHead;
    if (m_pxHead)
        m_pxHead->m_pxPrev = pxNode;
    m_pxHead = pxNode;
    pxMarker->m_pxFirstNode = pxNode;
    pxMarker->m_pxLastNode = pxNode;
    ChainChanged();
    return true;
}

template <class T> bool Kelto_Classified_List<T>::RemoveFromList(T* pxObject)
{
    if (!m_xGuidTable.RemoveFromList(pxObject))
    {
        KELTO_ASSERT(false, "Kelto_Classified_List::RemoveFromList - object not in list");
        return false;
    }
    if (!(m_uFlags & FLAG_DESTROYING_ALL))
    {
        DeleteObject(pxObject);
    }
    else if (m_uFlags & FLAG_DELETING_OBJECTS)
    {
        // An object deleted by another one's destructor must not be deleted
        // again by the delete walk.
        if (Marker* pxMarker = FindMarker(pxObject->GetClassification()))
            if (Node* pxNode = FindLiveNode(pxMarker, pxObject))
                pxNode->m_pvObject = nullptr;
    }
    return true;
}

// Flagged nodes are passed over: an object removed and added again during a
// walk has a flagged node and a live one, and only the live one is its entry.
template <class T>
Kelto_Classified_List_Node* Kelto_Classified_List<T>::FindLiveNode(const Marker* pxMarker, const T* pxObject) const
{
    for (Node* pxNode = pxMarker->m_pxFirstNode; pxNode; pxNode = pxNode->m_pxNext)
    {
        if (!pxNode->m_uDeleted && pxNode->m_pvObject == pxObject)
            return pxNode;
        if (pxNode == pxMarker->m_pxLastNode)
            break;
    }
    return nullptr;
}

template <class T> void Kelto_Classified_List<T>::DeleteObject(T* pxObject)
{
    Marker* pxMarker = FindMarker(pxObject->GetClassification());
    KELTO_ASSERT(pxMarker, "Kelto_Classified_List::DeleteObject - algorithm error");
    if (!pxMarker)
        return;
    Node* pxNodeToDelete = FindLiveNode(pxMarker, pxObject);
    KELTO_ASSERT(pxNodeToDelete, "Kelto_Classified_List::DeleteObject - algorithm error");
    if (!pxNodeToDelete)
        return;
    if (m_uNumIterationsInProgress > 0)
    {
        pxNodeToDelete->m_uDeleted = 1;
        m_uFlags |= FLAG_DELETIONS_PENDING;
        return;
    }
    RemoveNode(pxNodeToDelete, pxMarker);
}

template <class T> void Kelto_Classified_List<T>::RemoveNode(Node* pxNode, Marker*& rpxMarker)
{
    if (pxNode->m_pxPrev)
        pxNode->m_pxPrev->m_pxNext = pxNode->m_pxNext;
    else
        m_pxHead = pxNode->m_pxNext;
    if (pxNode->m_pxNext)
        pxNode->m_pxNext->m_pxPrev = pxNode->m_pxPrev;
    ChainChanged();

    if (rpxMarker->m_pxFirstNode == rpxMarker->m_pxLastNode)
    {
        m_xMarkerTable.RemoveFromList(rpxMarker);
        Kelto_ClassifiedList_System::FreeMarker(rpxMarker);
        rpxMarker = nullptr;
    }
    else if (pxNode == rpxMarker->m_pxFirstNode)
        rpxMarker->m_pxFirstNode = pxNode->m_pxNext;
    else if (pxNode == rpxMarker->m_pxLastNode)
        rpxMarker->m_pxLastNode = pxNode->m_pxPrev;

    Kelto_ClassifiedList_System::FreeNode(pxNode);
}

template <class T> void Kelto_Classified_List<T>::FlushDeletedNodes()
{
    Marker* pxCurrMarker = nullptr;
    Node* pxNode = m_pxHead;
    while (pxNode)
    {
        if (!pxCurrMarker || pxCurrMarker->m_uClassification != pxNode->m_uClassification)
        {
            pxCurrMarker = FindMarker(pxNode->m_uClassification);
            KELTO_ASSERT(pxCurrMarker, "Kelto_Classified_List::FlushDeletedNodes - algorithm error");
            if (!pxCurrMarker)
                return;
        }
        Node* pxNext = pxNode->m_pxNext;
        if (pxNode->m_uDeleted)
            RemoveNode(pxNode, pxCurrMarker);
        pxNode = pxNext;
    }
}

template <class T> void Kelto_Classified_List<T>::FinishIteration()
{
    KELTO_ASSERT(( m_uNumIterationsInProgress > 0 ), "Kelto_Classified_List::FinishIteration - no iterations in progress");
    if (m_uNumIterationsInProgress == 0)
        return;
    if (--m_uNumIterationsInProgress == 0 && (m_uFlags & FLAG_DELETIONS_PENDING))
    {
        FlushDeletedNodes();
        m_uFlags &= ~static_cast<u32>(FLAG_DELETIONS_PENDING);
    }
}

template <class T> void Kelto_Classified_List<T>::DestroyAllObjects()
{
    // Objects removing themselves while they shut down or are destroyed now
    // only leave the GUID table.
    m_uFlags |= FLAG_DESTROYING_ALL;
    {
        Kelto_Classified_List_It<T> xIt(this, false);
        for (; !xIt.Done(); xIt.Next())
            xIt.GetCurrent()->PreDestructionShutdown();
    }

    m_uFlags |= FLAG_DELETING_OBJECTS;
    for (Node* pxNode = m_pxHead; pxNode; pxNode = pxNode->m_pxNext)
    {
        if (pxNode->m_uDeleted || !pxNode->m_pvObject)
            continue;
        T* pxObject = static_cast<T*>(pxNode->m_pvObject);
        pxNode->m_pvObject = nullptr;
        delete pxObject;
    }
    m_uFlags &= ~static_cast<u32>(FLAG_DELETING_OBJECTS);

    FreeAllNodes();
    FreeAllMarkers();

    KELTO_ASSERT(( GetNumEntries() == 0 ),
                 "Kelto_Classified_List::DestroyAllObjects - not all entries have been removed during destruction.");
    // The objects left in the GUID table are deleted: a later lookup must not
    // hand them out.
    if (GetNumEntries() != 0)
        m_xGuidTable.Clear();
    m_uFlags &= ~static_cast<u32>(FLAG_DESTROYING_ALL);
}

template <class T> void Kelto_Classified_List<T>::FreeAllNodes()
{
    Node* pxNode = m_pxHead;
    while (pxNode)
    {
        Node* pxNext = pxNode->m_pxNext;
        Kelto_ClassifiedList_System::FreeNode(pxNode);
        pxNode = pxNext;
    }
    m_pxHead = nullptr;
    ChainChanged();
}

template <class T> void Kelto_Classified_List<T>::FreeAllMarkers()
{
    for (Kelto_HashedList_RemovingIt<Marker> xIt(&m_xMarkerTable); !xIt.IsFinished();)
    {
        Marker* pxMarker = xIt.GetCurrent();
        xIt.RemoveCurrent();
        Kelto_ClassifiedList_System::FreeMarker(pxMarker);
    }
    m_xMarkerTable.Clear();
}

template <class T> void Kelto_Classified_List<T>::Clear()
{
    m_xGuidTable.Clear();
    FreeAllMarkers();
    FreeAllNodes();
}

// ---------------------------------------------------------------------------

template <class T>
Kelto_Classified_List_It<T>::Kelto_Classified_List_It(Kelto_Classified_List<T>* pxList, bool bSkipMarkedForDestruction)
    : m_pxList(pxList), m_pxNode(nullptr), m_uIndex(0), m_uChainVersion(pxList->m_uChainVersion),
      m_eMode(MODE_CHAIN), m_bSkipMarkedForDestruction(bSkipMarkedForDestruction)
{
    m_pxList->BeginIteration();
    if (m_pxList->m_bWalkOrderValid)
    {
        m_eMode = MODE_RECORDED;
        m_pxNode = m_pxList->m_xWalkOrder.GetCount() ? RecordedNode(0) : nullptr;
    }
    else
    {
        m_pxNode = m_pxList->m_pxHead;
        if (!m_pxList->m_bRecordingWalkOrder)
        {
            m_eMode = MODE_RECORDING;
            m_pxList->m_bRecordingWalkOrder = true;
            m_pxList->m_xWalkOrder.Restart();
            if (!m_pxNode)
                AdvanceByLink(); // an empty chain is recorded at once
            else if (!m_pxList->m_xWalkOrder.Record(m_pxNode))
            {
                m_eMode = MODE_CHAIN;
                m_pxList->m_bRecordingWalkOrder = false;
            }
        }
    }
    SkipInvisible();
}

template <class T> Kelto_Classified_List_It<T>::~Kelto_Classified_List_It()
{
    // A walk left before its end has not recorded the whole chain.
    if (m_eMode == MODE_RECORDING)
        m_pxList->m_bRecordingWalkOrder = false;
    m_pxList->FinishIteration();
}

template <class T> void Kelto_Classified_List_It<T>::AdvanceByLink()
{
    if (m_pxNode)
        m_pxNode = m_pxNode->m_pxNext;
    if (m_eMode == MODE_CHAIN)
        return;
    // A changed chain (an object added during the walk) is followed by its
    // links from here on, as a walk without a recorded order would.
    if (m_pxList->m_uChainVersion != m_uChainVersion)
    {
        if (m_eMode == MODE_RECORDING)
            m_pxList->m_bRecordingWalkOrder = false;
        m_eMode = MODE_CHAIN;
        return;
    }
    if (m_eMode != MODE_RECORDING)
        return;
    if (!m_pxNode)
    {
        m_pxList->m_bWalkOrderValid = true;
        m_pxList->m_bRecordingWalkOrder = false;
        m_eMode = MODE_CHAIN;
    }
    else if (!m_pxList->m_xWalkOrder.Record(m_pxNode))
    {
        m_pxList->m_bRecordingWalkOrder = false;
        m_eMode = MODE_CHAIN;
    }
}

template <class T> T* Kelto_Classified_List_It<T>::GetCurrent() const
{
    // The check site is only entered on failure: this runs for every member
    // of every entity walk.
    if (!m_pxNode)
    {
        KELTO_ASSERT(m_pxNode, "Kelto_Classified_List_It::GetCurrent - you must check Done() before calling this");
        return nullptr;
    }
    return static_cast<T*>(m_pxNode->m_pvObject);
}

template <class T> void Kelto_Classified_List_It<T>::Next()
{
    if (!m_pxNode)
    {
        KELTO_ASSERT(m_pxNode, "Kelto_Classified_List_It::Next - you must check Done() before calling this");
        return;
    }
    Advance();
    SkipInvisible();
}

#endif
