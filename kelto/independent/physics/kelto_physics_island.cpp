/*
 * Carves islands and their list nodes out of one fixed buffer and groups the objects that touch
 * each other. A pass begins with ResetAll, which rewinds the buffer and empties the global island
 * list. Join then looks at the island links of two objects and creates an island, extends one or
 * merges two. An object's link and the island's list are two records of one fact, so AddBody,
 * AddRagdoll and Merge write both. Bodies and constraints are pushed at the head of their lists,
 * while pairings and ragdolls are inserted by key. When the buffer is full, creation gives null
 * and the callers carry on without the record.
 */
#include "kelto/independent/physics/kelto_physics_island.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"

namespace
{
const std::size_t s_uAlign = alignof(void*);

// Rounds up to the next multiple of the alignment, which must be a power of two for the mask to
// work. With 8-byte pointers 12 becomes (12 + 7) & ~7 = 16, and 16 stays 16.
std::size_t AlignUp(std::size_t uBytes)
{
    return (uBytes + s_uAlign - 1) & ~(s_uAlign - 1);
}

// Lives for the whole run.
struct ArenaBuffer
{
    ArenaBuffer()
        : m_pucBuffer(static_cast<unsigned char*>(std::aligned_alloc(16, Kelto_Physics_IslandArena::s_uSize)))
    {
    }
    ~ArenaBuffer() { std::free(m_pucBuffer); }
    unsigned char* m_pucBuffer;
};

// A function-local static is built on first use, so the buffer exists by the time the initialiser
// of s_pucStart reads it.
ArenaBuffer& Buffer()
{
    static ArenaBuffer s_xBuffer;
    return s_xBuffer;
}

template <typename Node>
Node* NewNode()
{
    // The parentheses in Node() zero the record, so links and keys start out null or 0 even though
    // the arena hands out memory still holding the last pass's data.
    void* pMem = Kelto_Physics_IslandArena::Allocate(sizeof(Node));
    return pMem ? new (pMem) Node() : nullptr;
}
} // namespace

// Stays null if the buffer could not be had; Allocate then fails on every call instead of handing
// out a bad address.
unsigned char* Kelto_Physics_IslandArena::s_pucStart = Buffer().m_pucBuffer;
std::size_t Kelto_Physics_IslandArena::s_uUsed = 0;
bool Kelto_Physics_IslandArena::s_bExhausted = false;
Kelto_Physics_Island* Kelto_Physics_Island::s_pxFirstIsland = nullptr;

void* Kelto_Physics_IslandArena::Allocate(u32 uBytes)
{
    // Rounding every size keeps s_uUsed a multiple of the alignment, so the next record starts
    // aligned as well.
    const std::size_t uNeeded = AlignUp(uBytes);
    // s_uUsed does not pass s_uSize, so the subtraction cannot wrap. Adding the request to s_uUsed
    // instead would need its own overflow check.
    if (s_bExhausted || !s_pucStart || uNeeded > s_uSize - s_uUsed)
    {
        s_bExhausted = true;
        KELTO_ASSERT(false, "out of memory for physics islands");
        return nullptr;
    }
    void* pOld = s_pucStart + s_uUsed;
    s_uUsed += uNeeded;
    return pOld;
}

// No destructors run and no memory is cleared: every pointer handed out before this call is stale
// and its bytes will be reused.
void Kelto_Physics_IslandArena::Rewind()
{
    s_uUsed = 0;
    s_bExhausted = false;
}

u32 Kelto_Physics_IslandArena::GetBytesUsed()
{
    return static_cast<u32>(s_uUsed);
}

void Kelto_Physics_Island::ResetAll()
{
    // The list head has to go together with the arena, since it points into it. The island links
    // held by bodies and ragdolls are not touched here, and Join trusts them, so they must be
    // cleared before the next round of joins.
    Kelto_Physics_IslandArena::Rewind();
    s_pxFirstIsland = nullptr;
}

Kelto_Physics_Island* Kelto_Physics_Island::Create()
{
    void* pMem = Kelto_Physics_IslandArena::Allocate(sizeof(Kelto_Physics_Island));
    if (!pMem)
        return nullptr;
    Kelto_Physics_Island* pxIsland = new (pMem) Kelto_Physics_Island();
    // Clear leaves m_pxNext alone, so it can empty an island that is already in the global list
    // without cutting the list there.
    pxIsland->Clear();
    // Pushed at the head, so the global list runs from the newest island to the oldest.
    pxIsland->m_pxNext = s_pxFirstIsland;
    s_pxFirstIsland = pxIsland;
    return pxIsland;
}

void Kelto_Physics_Island::Clear()
{
    m_pxBodies = nullptr;
    m_pxPairingNode = nullptr;
    m_pxConstraintsA = nullptr;
    m_pxConstraintsB = nullptr;
    m_pxRagdolls = nullptr;
    m_ucWakeFlag = 0;
}

void Kelto_Physics_Island::AddBody(Kelto_Physics_RigidBodyInstance* pxBody)
{
    // A body that is not dynamic gets neither node nor link. Were it linked, everything resting on
    // the same floor would be merged into one island through it.
    if (!pxBody->IsDynamic())
        return;
    if (Kelto_Physics_IslandBodyNode* pxNode = NewNode<Kelto_Physics_IslandBodyNode>())
    {
        pxNode->m_pxBody = pxBody;
        // There is no search for duplicates; Join keeps them out by adding only bodies that have
        // no island yet.
        InsertNodeAfter<Kelto_Physics_IslandBodyNode>(pxNode, m_pxBodies, nullptr);
    }
    pxBody->m_pxIsland = this;
}

template <typename Node>
void Kelto_Physics_Island::InsertNodeAfter(Node* pxNewNode, Node*& pxListHead, Node* pxLocation)
{
    KELTO_ASSERT(pxLocation != pxNewNode, "Atempting to add node twice");
    // Linking a node after itself would make a loop that no list walk could leave.
    if (pxLocation == pxNewNode)
        return;
    if (!pxLocation)
    {
        // The new node takes over the old successor before anything points to the new node; in the
        // reverse order the rest of the list would be lost.
        pxNewNode->m_pxNext = pxListHead;
        pxListHead = pxNewNode;
    }
    else
    {
        pxNewNode->m_pxNext = pxLocation->m_pxNext;
        pxLocation->m_pxNext = pxNewNode;
    }
}

template <typename Node>
void Kelto_Physics_Island::AppendList(Node*& pxDestinationListHead, Node*& pxSourceListHead)
{
    KELTO_ASSERT(!pxDestinationListHead || (pxDestinationListHead != pxSourceListHead), "Attempting to merge with self");
    // Appending a list to itself would tie its tail to its head. Two empty lists are equal too,
    // but they pass, as there is nothing to tie.
    if (pxDestinationListHead && pxDestinationListHead == pxSourceListHead)
        return;
    if (!pxDestinationListHead)
    {
        pxDestinationListHead = pxSourceListHead;
    }
    else
    {
        Node* pxLast = pxDestinationListHead;
        // Finding the tail costs a walk over the whole destination list; the length of the source
        // does not matter.
        while (pxLast->m_pxNext)
            pxLast = pxLast->m_pxNext;
        pxLast->m_pxNext = pxSourceListHead;
    }
    // Leaves each node with one owner: the source island must not reach nodes that now belong to
    // the destination.
    pxSourceListHead = nullptr;
}

// The template bodies are visible in this source file alone, so other files can link only to the
// instances named here, those for body nodes.
template void Kelto_Physics_Island::InsertNodeAfter(Kelto_Physics_IslandBodyNode*, Kelto_Physics_IslandBodyNode*&,
                                                    Kelto_Physics_IslandBodyNode*);
template void Kelto_Physics_Island::AppendList(Kelto_Physics_IslandBodyNode*&, Kelto_Physics_IslandBodyNode*&);

namespace
{
// The walk shared by the two sorted lists: the node after which a new key
// goes (null: at the head), or the node already holding it.
template <typename Node, typename KeyOf, typename Key>
Node* FindSortedPlace(Node* pxHead, Key xKey, KeyOf fnKeyOf, bool& bPresent)
{
    Node* pxPrevNode = nullptr;
    Node* pxNextNode = pxHead;
    // Stops at the first key not below the new one. In 3, 7, 9 the key 8 gives node 7 with
    // bPresent false, and the key 9 gives node 7 with bPresent true.
    while (pxNextNode && fnKeyOf(pxNextNode) < xKey)
    {
        KELTO_ASSERT(pxPrevNode != pxNextNode, "Adjacent nodes are identicle");
        pxPrevNode = pxNextNode;
        pxNextNode = pxNextNode->m_pxNext;
    }
    // Equality is written with < alone, so a key type needs no other operator.
    bPresent = pxNextNode && !(xKey < fnKeyOf(pxNextNode));
    return pxPrevNode;
}
} // namespace

void Kelto_Physics_Island::InsertPairingSorted(Kelto_Physics_Pairing* pxPairing, u32 uKey)
{
    KELTO_ASSERT(s_pxFirstIsland, "Calling island member fn when there are no islands - dangling island pointer");
    if (!pxPairing)
        return;
    bool bPresent = false;
    Kelto_Physics_IslandPairingNode* pxPrev = FindSortedPlace(
        m_pxPairingNode, uKey, [](const Kelto_Physics_IslandPairingNode* n) { return n->m_uKey; }, bPresent);
    // The key alone decides: a second pairing under the same key is dropped, even if it is a
    // different record.
    if (bPresent)
        return;
    Kelto_Physics_IslandPairingNode* pxNewNode = NewNode<Kelto_Physics_IslandPairingNode>();
    KELTO_ASSERT(pxNewNode, "Failed to create new pairing node");
    if (!pxNewNode)
        return;
    pxNewNode->m_pxPairing = pxPairing;
    pxNewNode->m_uKey = uKey;
    InsertNodeAfter(pxNewNode, m_pxPairingNode, pxPrev);
}

void Kelto_Physics_Island::InsertRagdollSorted(Kelto_Physics_Ragdoll* pxRagdoll)
{
    if (!pxRagdoll)
        return;
    bool bPresent = false;
    // By handle, not address: the pool's blocks lie wherever the heap put them, so an address order
    // would change the solving order, and with it the result, with whatever was allocated before.
    // The address only tells apart ragdolls that have no handle.
    const auto KeyOf = [](const Kelto_Physics_Ragdoll* pxOf) {
        return std::make_pair(pxOf->GetHandle(), reinterpret_cast<std::uintptr_t>(pxOf));
    };
    Kelto_Physics_IslandRagdollNode* pxPrev = FindSortedPlace(
        m_pxRagdolls, KeyOf(pxRagdoll),
        [&KeyOf](const Kelto_Physics_IslandRagdollNode* n) { return KeyOf(n->m_pxRagdoll); }, bPresent);
    if (bPresent)
        return;
    Kelto_Physics_IslandRagdollNode* pxNewNode = NewNode<Kelto_Physics_IslandRagdollNode>();
    KELTO_ASSERT(pxNewNode, "Failed to create new pairing node");
    if (!pxNewNode)
        return;
    pxNewNode->m_pxRagdoll = pxRagdoll;
    InsertNodeAfter(pxNewNode, m_pxRagdolls, pxPrev);
}

void Kelto_Physics_Island::AddConstraint(Kelto_Physics_IslandConstraintNode*& pxListHead,
                                         Kelto_Physics_Constraint* pxConstraint)
{
    // With the arena full the constraint is left out of the island, and the caller is not told.
    if (Kelto_Physics_IslandConstraintNode* pxNode = NewNode<Kelto_Physics_IslandConstraintNode>())
    {
        pxNode->m_pxConstraint = pxConstraint;
        InsertNodeAfter<Kelto_Physics_IslandConstraintNode>(pxNode, pxListHead, nullptr);
    }
}

void Kelto_Physics_Island::Merge(Kelto_Physics_Island* pxOtherIsland)
{
    KELTO_ASSERT(pxOtherIsland != this, "Cannot merge with self");
    if (pxOtherIsland == this || !pxOtherIsland)
        return;
    // The links are rewritten while the other island still has its lists, because AppendList
    // empties them.
    for (Kelto_Physics_IslandBodyNode* n = pxOtherIsland->m_pxBodies; n; n = n->m_pxNext)
        n->m_pxBody->m_pxIsland = this;
    for (Kelto_Physics_IslandRagdollNode* n = pxOtherIsland->m_pxRagdolls; n; n = n->m_pxNext)
        n->m_pxRagdoll->SetIsland(this);
    AppendList(m_pxBodies, pxOtherIsland->m_pxBodies);
    AppendList(m_pxRagdolls, pxOtherIsland->m_pxRagdolls);
    AppendList(m_pxConstraintsA, pxOtherIsland->m_pxConstraintsA);
    AppendList(m_pxConstraintsB, pxOtherIsland->m_pxConstraintsB);

    if (!m_pxPairingNode)
    {
        m_pxPairingNode = pxOtherIsland->m_pxPairingNode;
    }
    else
    {
        Kelto_Physics_IslandPairingNode* pxPrevNode = nullptr;
        Kelto_Physics_IslandPairingNode* pxThisNode = m_pxPairingNode;
        Kelto_Physics_IslandPairingNode* pxOtherNode = pxOtherIsland->m_pxPairingNode;
        // Merges two sorted lists in one walk, with pxPrevNode as the last node already in place.
        // For 2, 5 and 3, 9: 2 is passed, 3 goes in after 2, 5 is passed, and 9 is left for the
        // tail step. On equal keys the other island's node goes first.
        while (pxThisNode && pxOtherNode)
        {
            if (pxThisNode->m_uKey < pxOtherNode->m_uKey)
            {
                pxPrevNode = pxThisNode;
                pxThisNode = pxThisNode->m_pxNext;
            }
            else
            {
                // Read before the insertion, which overwrites m_pxNext with a link into this list.
                Kelto_Physics_IslandPairingNode* pxNextOther = pxOtherNode->m_pxNext;
                InsertNodeAfter(pxOtherNode, m_pxPairingNode, pxPrevNode);
                pxPrevNode = pxOtherNode;
                pxOtherNode = pxNextOther;
            }
        }
        if (pxOtherNode)
        {
            // This list ended first: the rest of the other list follows its last node.
            KELTO_ASSERT(m_pxPairingNode != pxOtherNode, "Fail");
            KELTO_ASSERT(pxPrevNode != pxOtherNode, "Fail");
            if (pxPrevNode && pxPrevNode != pxOtherNode)
                pxPrevNode->m_pxNext = pxOtherNode;
        }
    }
    // The other island stays in the global list with all its lists empty, so walkers meet it and
    // can tell by IsEmpty.
    pxOtherIsland->m_pxPairingNode = nullptr;
    // One island that asked to be woken is enough to carry the request over to the merged one.
    m_ucWakeFlag |= pxOtherIsland->m_ucWakeFlag;
}

void Kelto_Physics_Island::Join(Kelto_Physics_RigidBodyInstance* pxInstanceA, Kelto_Physics_RigidBodyInstance* pxInstanceB)
{
    Kelto_Physics_Island* pxIslandA = pxInstanceA->GetIsland();
    Kelto_Physics_Island* pxIslandB = pxInstanceB->GetIsland();
    if (!pxIslandA && !pxIslandB)
    {
        if (Kelto_Physics_Island* pxIsland = Create())
        {
            pxIsland->AddBody(pxInstanceA);
            pxIsland->AddBody(pxInstanceB);
        }
    }
    else if (pxIslandA && pxIslandB)
    {
        // Objects that already share an island need nothing, which makes repeated joins of the
        // same pair harmless.
        if (pxIslandA != pxIslandB)
        {
            pxIslandA->Merge(pxIslandB);
            KELTO_ASSERT(pxInstanceA->GetIsland() == pxInstanceB->GetIsland(), "This should be the same island");
        }
    }
    else
    {
        KELTO_ASSERT(s_pxFirstIsland, "There should be at least one island in this list at this point");
        if (pxIslandA)
        {
            KELTO_ASSERT(pxInstanceA->IsDynamic(), "Only dynamic objects should have an island");
            KELTO_ASSERT(!pxInstanceB->GetIsland(), "B shouldn't have an island");
            pxIslandA->AddBody(pxInstanceB);
        }
        else
        {
            KELTO_ASSERT(pxInstanceB->IsDynamic(), "Only dynamic objects should have an island");
            KELTO_ASSERT(!pxInstanceA->GetIsland(), "A shouldn't have an island");
            pxIslandB->AddBody(pxInstanceA);
        }
    }
    KELTO_ASSERT(s_pxFirstIsland, "There should be at least one island in this list");
}

void Kelto_Physics_Island::AddRagdoll(Kelto_Physics_Ragdoll* pxRagdoll)
{
    // The link is set even if no node could be had, as AddBody does for bodies.
    InsertRagdollSorted(pxRagdoll);
    pxRagdoll->SetIsland(this);
}

void Kelto_Physics_Island::Join(Kelto_Physics_Ragdoll* pxRagdoll, Kelto_Physics_RigidBodyInstance* pxBody)
{
    Kelto_Physics_Island* pxRagdollIsland = pxRagdoll->GetIsland();
    Kelto_Physics_Island* pxBodyIsland = pxBody->GetIsland();
    if (!pxRagdollIsland && !pxBodyIsland)
    {
        if (Kelto_Physics_Island* pxIsland = Create())
        {
            pxIsland->AddRagdoll(pxRagdoll);
            pxIsland->AddBody(pxBody);
        }
    }
    else if (pxRagdollIsland && pxBodyIsland)
    {
        if (pxRagdollIsland != pxBodyIsland)
        {
            // The ragdoll's island survives and the body's is emptied, so a pointer to the body's
            // old island no longer leads to its contents.
            pxRagdollIsland->Merge(pxBodyIsland);
            KELTO_ASSERT(pxRagdoll->GetIsland() == pxBody->GetIsland(), "This should be the same island");
        }
    }
    else
    {
        KELTO_ASSERT(s_pxFirstIsland, "There should be at least one island in this list at this point");
        // A ragdoll is always simulated; only the body can be one that should never have joined.
        if (pxRagdollIsland)
        {
            pxRagdollIsland->AddBody(pxBody);
        }
        else
        {
            KELTO_ASSERT(pxBody->IsDynamic(), "Only dynamic objects should have an island");
            pxBodyIsland->AddRagdoll(pxRagdoll);
        }
    }
    KELTO_ASSERT(s_pxFirstIsland, "There should be at least one island in this list");
}
