/*
 * Holds the broadphase's shared hashes and body tree, and lists the bodies or ragdolls whose
 * bounds meet a box. A query empties its result list, asks the hashes its flags call for, and then
 * adds the dynamic bodies: from the dynamic hash while Query finds it valid, else by walking the
 * dynamic list during a step or through the tree between steps. The tree and the static hash are
 * refreshed lazily, each behind a changed flag that the refresh clears. Bodies go in at the front
 * of the result list, so the order in which the sources are asked shows in the result.
 */
#include "kelto/independent/physics/kelto_physics_broadphase.h"

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"

Kelto_Physics_SpatialHash s_xStaticSpatialHash;
Kelto_Physics_SpatialHash s_xExternalSpatialHash;
Kelto_Physics_SpatialHash s_xDynamicSpatialHash;
bool s_bDynamicSpatialHashValid = false;
Kelto_Physics_BodyTree s_xDynamicBodyTree;

namespace
{
// Set from any thread (the step's workers move bodies); read and cleared by the main thread between steps.
std::atomic<bool> s_bBodiesMoved{true};
// True from BeginStep to EndStep. While it is set, AddDynamicBodies leaves the tree alone and
// walks the dynamic list instead.
bool s_bStepping = false;
} // namespace

void Kelto_Physics_Broadphase_NoteBodiesMoved()
{
    // Read first: while it is set, as it is all through a step, no worker writes the shared line.
    if (!s_bBodiesMoved.load(std::memory_order_relaxed))
        s_bBodiesMoved.store(true, std::memory_order_relaxed);
}

void Kelto_Physics_Broadphase_BeginStep() { s_bStepping = true; }

// Marks the tree as stale whatever the step did, so the next query that needs it goes over the
// whole dynamic list once.
void Kelto_Physics_Broadphase_EndStep()
{
    s_bStepping = false;
    Kelto_Physics_Broadphase_NoteBodiesMoved();
}

// Places and moves leaves but takes none out: a body that leaves the dynamic list has to go
// through LeaveBodyTree, or the tree keeps handing out its pointer.
void Kelto_Physics_Broadphase_UpdateDynamicBodyTree()
{
    if (!s_bBodiesMoved.load(std::memory_order_acquire))
        return;
    // Cleared before the walk, so that a note made while the walk runs stays set and brings on
    // another update; clearing afterwards would lose it.
    s_bBodiesMoved.store(false, std::memory_order_relaxed);
    for (Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_System::GetFirstDynamicBody(); pxBody;
         pxBody = pxBody->m_pxNextInstance)
    {
        // The number kept in the body may date from before a Clear, so the tree is asked whether
        // it still names a leaf of this body before it is used.
        if (s_xDynamicBodyTree.HoldsLeaf(pxBody->m_iBodyTreeLeaf, pxBody))
            s_xDynamicBodyTree.Move(pxBody->m_iBodyTreeLeaf, pxBody->GetBoundingBox());
        else
            pxBody->m_iBodyTreeLeaf = s_xDynamicBodyTree.Insert(pxBody, pxBody->GetBoundingBox());
    }
    s_xDynamicBodyTree.RebuildWhenWorn();
}

void Kelto_Physics_Broadphase_LeaveBodyTree(Kelto_Physics_RigidBodyInstance* pxBody)
{
    if (s_xDynamicBodyTree.HoldsLeaf(pxBody->m_iBodyTreeLeaf, pxBody))
        s_xDynamicBodyTree.Remove(pxBody->m_iBodyTreeLeaf);
    // Reset even when the tree held no leaf for the body, so that no stale number lingers.
    pxBody->m_iBodyTreeLeaf = Kelto_Physics_BodyTree::s_iNoLeaf;
}

// The hash is emptied and filled again from the whole static list, so a refresh costs as much for
// one changed body as for all of them.
void Kelto_Physics_Broadphase_UpdateStaticSpatialHash()
{
    if (!Kelto_Physics_System::IsStaticBroadphaseDirty())
        return;
    Kelto_Physics_System::ClearStaticBroadphaseDirty();
    s_xStaticSpatialHash.Clear();
    for (Kelto_Physics_RigidBodyInstance* pxInstance = Kelto_Physics_System::GetFirstStaticBody(); pxInstance;
         pxInstance = pxInstance->m_pxNextInstance)
    {
        KELTO_ASSERT(!(pxInstance->GetObjectCollisionReportList()), "Code bug: orphaned object collision report");
        // Left out altogether: such a body comes back with the next rebuild after its state
        // changes, and that takes the dirty mark.
        if (pxInstance->IsIgnored() || pxInstance->IsDisabled())
            continue;
        s_xStaticSpatialHash.AddRigidBody(pxInstance, pxInstance->GetBoundingBox(), false, true);
    }
}

// Hands out the built-in nodes in order and goes to the heap from the 33rd on. The fields are left
// unset for Prepend to fill.
Kelto_Physics_BroadphaseResultNode* Kelto_Physics_BroadphaseResults::NewNode()
{
    if (m_uOwnNodesUsed < s_uOwnNodes)
        return &m_axOwnNodes[m_uOwnNodesUsed++];
    return KELTO_NEW Kelto_Physics_BroadphaseResultNode;
}

void Kelto_Physics_BroadphaseResults::FreeNode(Kelto_Physics_BroadphaseResultNode* pxNode)
{
    // An own node is taken again only after Clear.
    if (pxNode >= m_axOwnNodes && pxNode < m_axOwnNodes + s_uOwnNodes)
        return;
    delete pxNode;
}

void Kelto_Physics_BroadphaseResults::Clear()
{
    while (m_pxFirst)
    {
        Kelto_Physics_BroadphaseResultNode* pxNext = m_pxFirst->m_pxNext;
        FreeNode(m_pxFirst);
        m_pxFirst = pxNext;
    }
    // Reset once the list is empty, because a node still linked could be an own one and would be
    // handed out a second time.
    m_uOwnNodesUsed = 0;
}

bool Kelto_Physics_BroadphaseResults::Contains(const Kelto_Physics_RigidBodyInstance* pxBody) const
{
    for (const Kelto_Physics_BroadphaseResultNode* n = m_pxFirst; n; n = n->m_pxNext)
        if (n->m_pxBody == pxBody)
            return true;
    return false;
}

u32 Kelto_Physics_BroadphaseResults::GetCount() const
{
    u32 uCount = 0;
    for (const Kelto_Physics_BroadphaseResultNode* n = m_pxFirst; n; n = n->m_pxNext)
        ++uCount;
    return uCount;
}

void Kelto_Physics_BroadphaseResults::AddUnique(Kelto_Physics_RigidBodyInstance* pxBody)
{
    if (!Contains(pxBody))
        Prepend(pxBody);
}

void Kelto_Physics_BroadphaseResults::Prepend(Kelto_Physics_RigidBodyInstance* pxBody)
{
    Kelto_Physics_BroadphaseResultNode* pxNode = NewNode();
    pxNode->m_pxBody = pxBody;
    pxNode->m_pxNext = m_pxFirst;
    m_pxFirst = pxNode;
}

// Both ways apply the same tests in the same order: not disabled, the body's own bounds meet the
// box, then fnTake. The bounds are tested again after the tree because a leaf's box is larger than
// the body's.
template <typename Take>
void Kelto_Physics_BroadphaseResults::AddDynamicBodies(const Kelto_Bounding_Box& xBox, Take fnTake)
{
    if (s_bStepping)
    {
        for (Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_System::GetFirstDynamicBody(); pxBody;
             pxBody = pxBody->m_pxNextInstance)
        {
            if (!pxBody->IsDisabled() && pxBody->GetBoundingBox().Intersects(xBox) && fnTake(pxBody))
                AddUnique(pxBody);
        }
        return;
    }
    Kelto_Physics_Broadphase_UpdateDynamicBodyTree();
    // Callers take the first body met as the one that blocks, so the bodies found come in the list's order,
    // as a walk of the list would give them: newest first. The walk of the tree reads no body; the bodies
    // met are then looked at side by side, so that their records are fetched together rather than one after
    // another. The bounds tested are the body's own, as in the walk.
    Kelto_Physics_RigidBodyInstance* apxFew[s_uOwnNodes];
    std::vector<Kelto_Physics_RigidBodyInstance*> apxMany;
    u32 uMet = 0;
    s_xDynamicBodyTree.Query(xBox, [&](Kelto_Physics_RigidBodyInstance* pxBody) {
        if (uMet < s_uOwnNodes)
            apxFew[uMet] = pxBody;
        else
        {
            // The 33rd body met moves the first 32 over to the vector, so the bodies stay in one
            // contiguous array; up to 32 the vector allocates nothing.
            if (apxMany.empty())
                apxMany.assign(apxFew, apxFew + s_uOwnNodes);
            apxMany.push_back(pxBody);
        }
        ++uMet;
    });
    Kelto_Physics_RigidBodyInstance** ppxFound = uMet <= s_uOwnNodes ? apxFew : apxMany.data();
    for (u32 u = 0; u < uMet; ++u)
    {
        const Kelto_Physics_RigidBodyInstance* pxBody = ppxFound[u];
        _mm_prefetch(reinterpret_cast<const char*>(&pxBody->m_uFlags), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(&pxBody->m_xBounds), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(&pxBody->m_uListSerial), _MM_HINT_T0);
    }
    // A list is in falling order of its bodies' serials.
    struct Found
    {
        u64 uSerial;
        Kelto_Physics_RigidBodyInstance* pxBody;
    };
    Found axFew[s_uOwnNodes];
    std::vector<Found> axMany(uMet <= s_uOwnNodes ? 0 : uMet);
    Found* pxFound = uMet <= s_uOwnNodes ? axFew : axMany.data();
    u32 uFound = 0;
    for (u32 u = 0; u < uMet; ++u)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = ppxFound[u];
        if (!pxBody->IsDisabled() && pxBody->GetBoundingBox().Intersects(xBox) && fnTake(pxBody))
            pxFound[uFound++] = Found{pxBody->m_uListSerial, pxBody};
    }
    // The tree gives no set order, so the serials restore the list's. Serials 4, 9 and 7 are
    // sorted to 9, 7, 4 and prepended in that order, so the result reads 4, 7, 9, just as the walk
    // during a step leaves it.
    std::sort(pxFound, pxFound + uFound, [](const Found& a, const Found& b) { return a.uSerial > b.uSerial; });
    // The tree lists a body once: only bodies that the hashes listed already need looking for.
    const bool bFirst = !m_pxFirst;
    for (u32 u = 0; u < uFound; ++u)
        bFirst ? Prepend(pxFound[u].pxBody) : AddUnique(pxFound[u].pxBody);
}

// Walks by the address of the link, so taking out the first node needs no case of its own.
// External control is tested first, so bExternal alone decides for such a body; one that is
// neither external nor dynamic stays whatever the flags say.
void Kelto_Physics_BroadphaseResults::RemoveUnwantedDynamicResults(bool bExternal, bool bType1, bool bOtherDynamic)
{
    Kelto_Physics_BroadphaseResultNode** ppxLink = &m_pxFirst;
    while (*ppxLink)
    {
        const Kelto_Physics_RigidBodyInstance* pxBody = (*ppxLink)->m_pxBody;
        bool bUnwanted = false;
        if (pxBody->IsExternallyControlled())
            bUnwanted = !bExternal;
        else if (pxBody->IsDynamic())
            bUnwanted = pxBody->IsActor() ? !bType1 : !bOtherDynamic;
        if (bUnwanted)
        {
            Kelto_Physics_BroadphaseResultNode* pxGone = *ppxLink;
            *ppxLink = pxGone->m_pxNext;
            FreeNode(pxGone);
        }
        else
        {
            ppxLink = &(*ppxLink)->m_pxNext;
        }
    }
}

void Kelto_Physics_BroadphaseResults::Query(const Kelto_Bounding_Box& xBox, bool bStatic, bool bExternal, bool bType1,
                                            bool bOtherDynamic)
{
    Clear();
    if (bStatic)
    {
        Kelto_Physics_Broadphase_UpdateStaticSpatialHash();
        s_xStaticSpatialHash.BroadphaseQuery(xBox, *this);
    }
    if (s_bDynamicSpatialHashValid)
    {
        if (bType1 || bOtherDynamic)
        {
            s_xDynamicSpatialHash.BroadphaseQuery(xBox, *this);
            RemoveUnwantedDynamicResults(bExternal, bType1, bOtherDynamic);
        }
        if (bExternal)
            s_xExternalSpatialHash.BroadphaseQuery(xBox, *this);
        return;
    }
    if (bExternal)
        s_xExternalSpatialHash.BroadphaseQuery(xBox, *this);
    if (!bType1 && !bOtherDynamic)
        return;
    AddDynamicBodies(xBox, [bType1, bOtherDynamic](const Kelto_Physics_RigidBodyInstance* pxBody) {
        return pxBody->IsActor() ? bType1 : bOtherDynamic;
    });
}

// Unlike Query, this asks the static hash whatever the flags and does not turn to the dynamic hash
// even while that is valid. The exclusion flag turns away actors and others alike.
void Kelto_Physics_BroadphaseResults::QueryForProxy(const Kelto_Bounding_Box& xBox, bool bExternal, bool bType1,
                                                    bool bFlaggedDynamic)
{
    Clear();
    if (bExternal)
        s_xExternalSpatialHash.BroadphaseQuery(xBox, *this);
    Kelto_Physics_Broadphase_UpdateStaticSpatialHash();
    s_xStaticSpatialHash.BroadphaseQuery(xBox, *this);
    if (!bType1 && !bFlaggedDynamic)
        return;
    AddDynamicBodies(xBox, [bType1, bFlaggedDynamic](const Kelto_Physics_RigidBodyInstance* pxBody) {
        if (pxBody->HasFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_C))
            return false;
        return pxBody->IsActor() ? bType1 : (bFlaggedDynamic && pxBody->HasFlag(KELTO_RB_ACTOR_MOVE_OBSTACLE));
    });
}

void Kelto_Physics_Broadphase_GetRagdollsInBox(const Kelto_Bounding_Box& xBox,
                                               Kelto_Collection_Vector<Kelto_Physics_Ragdoll*>& xRagdolls)
{
    xRagdolls.Clear();
    Kelto_Physics_Ragdoll::ForEach([&](Kelto_Physics_Ragdoll* pxRagdoll) {
        if (!pxRagdoll->GetBounds().Intersects(xBox))
            return;
        // When the vector cannot grow, the ragdoll is left out without a sign to the caller, and
        // the walk goes on.
        if (xRagdolls.GetSize() == xRagdolls.GetCapacity() && !xRagdolls.Reserve(xRagdolls.GetCapacity() + 10))
            return;
        xRagdolls.PushBack(pxRagdoll);
    });
}
