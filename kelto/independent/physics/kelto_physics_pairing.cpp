/*
 * Tracks pairs of bodies that may touch and turns their contacts into solver contacts, wake-ups,
 * ground flags and reports. Each pairing sits inside a pool node that is reachable both through a
 * linked list, for walking, and through a hash index, for lookup by key, so adding or removing one
 * has to update both. Create finds or adds a pairing and stamps it with the current step;
 * RemoveStalePairings then drops those without that stamp, so it has to run after the step's
 * Create calls. Collide stores the solver on the pairing and picks a shape test by collision
 * proxy, and AddContacts relies on that stored solver.
 */
#include "kelto/independent/physics/kelto_physics_pairing.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_solver.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
// Carries one pairing together with its list link. The list, the index and the pairing pointers
// given to callers all refer to this memory, so a node must not move while it is linked.
struct PairingNode
{
    u32 m_uKey;
    PairingNode* m_pxNext;
    Kelto_Physics_Pairing m_xPairing;
};

// Cosine of 45 degrees: a contact counts as ground when its normal lies within 45 degrees of
// straight against the body's gravity.
const float s_fGroundCosine = 0.70710677f;

// Built on first use and never destroyed: bodies released late in static destruction still find it.
Kelto_MemPool& NodePool()
{
    // Raw aligned storage with placement new means no destructor is registered for exit; a plain
    // static object would be destroyed then.
    alignas(Kelto_MemPool) static unsigned char s_aucStorage[sizeof(Kelto_MemPool)];
    static Kelto_MemPool* s_pxPool = new (s_aucStorage) Kelto_MemPool(16, sizeof(PairingNode), __FILE__, __LINE__);
    return *s_pxPool;
}

// The broadphase looks up every candidate pair each step: an open-addressed table
// of node pointers by key (linear probing, at most half full) finds one in a probe
// or two without an allocation per pairing.
class PairingIndex
{
public:
    // Returns null when the key is absent. The loop has no bound of its own: it ends because
    // Insert keeps at least half the slots empty.
    PairingNode* Find(u32 uKey) const
    {
        // This test has to come before Home, because an empty table has a shift of 32, which is
        // undefined for a 32-bit value.
        if (m_apxSlots.empty())
            return nullptr;
        for (u32 u = Home(uKey);; u = (u + 1) & m_uMask)
        {
            PairingNode* pxNode = m_apxSlots[u];
            if (!pxNode || pxNode->m_uKey == uKey)
                return pxNode;
        }
    }
    void Insert(PairingNode* pxNode)
    {
        // Counts the node about to be added: with 64 slots the 32nd still fits (64 > 64 is false)
        // and the 33rd doubles the table. An empty table also grows here, before Home is used.
        if ((m_uCount + 1) * 2 > m_apxSlots.size())
            Grow();
        u32 u = Home(pxNode->m_uKey);
        while (m_apxSlots[u] && m_apxSlots[u]->m_uKey != pxNode->m_uKey)
            u = (u + 1) & m_uMask;
        // A node with a key already present replaces the old pointer and leaves the count alone.
        if (!m_apxSlots[u])
            ++m_uCount;
        m_apxSlots[u] = pxNode;
    }
    void Erase(u32 uKey)
    {
        if (m_apxSlots.empty())
            return;
        u32 u = Home(uKey);
        while (m_apxSlots[u] && m_apxSlots[u]->m_uKey != uKey)
            u = (u + 1) & m_uMask;
        if (!m_apxSlots[u])
            return;
        // Backward shift: every later node of the run that may move into the hole does,
        // so that no search stops early at an empty slot.
        for (u32 uNext = (u + 1) & m_uMask; m_apxSlots[uNext]; uNext = (uNext + 1) & m_uMask)
        {
            const u32 uHome = Home(m_apxSlots[uNext]->m_uKey);
            // Compares how far the node sits from its home slot with how far it sits from the
            // hole; it may move only if its home is not past the hole. With the hole at 5 and a
            // node at 7, home 4 gives 3 >= 2 and it moves, while home 6 gives 1 >= 2 and it stays.
            // The mask keeps this right across the table's end.
            if (((uNext - uHome) & m_uMask) >= ((uNext - u) & m_uMask))
            {
                m_apxSlots[u] = m_apxSlots[uNext];
                u = uNext;
            }
        }
        m_apxSlots[u] = nullptr;
        --m_uCount;
    }
    // Gives the table's memory back.
    void Release()
    {
        // Swapping with a temporary frees the storage, whereas clear() would keep the capacity.
        std::vector<PairingNode*>().swap(m_apxSlots);
        m_uCount = 0;
        m_uMask = 0;
        m_uShift = 32;
    }

private:
    // Fibonacci hashing: the top bits of the product, as many as the table has.
    u32 Home(u32 uKey) const { return (uKey * 0x9E3779B1u) >> m_uShift; }
    // The size stays a power of two, which the mask and the shift both depend on. Nodes are
    // inserted afresh because their home slots change with the shift.
    void Grow()
    {
        std::vector<PairingNode*> apxOld;
        apxOld.swap(m_apxSlots);
        m_apxSlots.assign(apxOld.empty() ? 64 : apxOld.size() * 2, nullptr);
        m_uMask = static_cast<u32>(m_apxSlots.size()) - 1;
        m_uShift = 32;
        // Takes one off the shift for each bit of the mask: 64 slots give mask 63, six bits and a
        // shift of 26, so Home yields 0 to 63.
        for (u32 u = m_uMask; u; u >>= 1)
            --m_uShift;
        // Insert counts every node again, so the count has to start from zero.
        m_uCount = 0;
        for (PairingNode* pxNode : apxOld)
            if (pxNode)
                Insert(pxNode);
    }

    std::vector<PairingNode*> m_apxSlots;
    u32 m_uMask = 0;
    u32 m_uShift = 32;
    u32 m_uCount = 0;
};

// Built on first use and never destroyed, like the node pool: bodies released late in
// static destruction still find it. Clear gives its slots back before the leak report looks.
PairingIndex& Index()
{
    alignas(PairingIndex) static unsigned char s_aucStorage[sizeof(PairingIndex)];
    static PairingIndex* s_pxIndex = new (s_aucStorage) PairingIndex();
    return *s_pxIndex;
}

// Head of the list. New nodes go in front, so a walk meets the newest pairing first.
PairingNode* s_pxFirstNode = nullptr;
u32 s_uNumberOfPairings = 0;

// Steps back from a pairing to the node around it. Valid only for pairings that live inside a
// PairingNode, never for a copy.
PairingNode* NodeOf(const Kelto_Physics_Pairing* pxPairing)
{
    return reinterpret_cast<PairingNode*>(reinterpret_cast<std::uintptr_t>(pxPairing) -
                                          offsetof(PairingNode, m_xPairing));
}

// Unlinks and frees every node the predicate picks, releasing its pairing first.
template <typename Pick>
void RemoveWhere(Pick fnPick, bool bWake)
{
    // Holds the address of the link that leads to the current node, so the head and later nodes
    // are unlinked alike. After a removal it stays put, since that link already names the next
    // node.
    PairingNode** ppxLink = &s_pxFirstNode;
    while (PairingNode* pxNode = *ppxLink)
    {
        if (!fnPick(pxNode->m_xPairing))
        {
            ppxLink = &pxNode->m_pxNext;
            continue;
        }
        *ppxLink = pxNode->m_pxNext;
        // Has to happen before the node is freed: the index reads keys through its node pointers
        // while probing.
        Index().Erase(pxNode->m_uKey);
        Kelto_Physics_Pairing::Release(&pxNode->m_xPairing, bWake);
        pxNode->~PairingNode();
        NodePool().Deallocate(pxNode);
    }
}

float InverseMassOf(const Kelto_Physics_RigidBodyInstance* pxInstance)
{
    return pxInstance->GetInverseMass(true);
}
} // namespace

// ---------------------------------------------------------------------------
// The list

Kelto_Physics_Pairing* Kelto_Physics_PairingList::Find(u32 uKey)
{
    PairingNode* pxNode = Index().Find(uKey);
    return pxNode ? &pxNode->m_xPairing : nullptr;
}

Kelto_Physics_Pairing* Kelto_Physics_PairingList::GetFirst()
{
    return s_pxFirstNode ? &s_pxFirstNode->m_xPairing : nullptr;
}

Kelto_Physics_Pairing* Kelto_Physics_PairingList::GetNext(const Kelto_Physics_Pairing* pxPairing)
{
    // The link lives in the node, so a caller that removes pairings while walking must fetch the
    // next one first.
    PairingNode* pxNext = NodeOf(pxPairing)->m_pxNext;
    return pxNext ? &pxNext->m_xPairing : nullptr;
}

void Kelto_Physics_PairingList::RemoveBody(const Kelto_Physics_RigidBodyInstance* pxInstance)
{
    if (!s_pxFirstNode)
        return;
    // Walks the whole list, as the index cannot search by a single body. Both bodies of each
    // removed pairing are woken, so the leaving body must still be valid here, and a sleeper that
    // rested on it gets to react.
    RemoveWhere([pxInstance](const Kelto_Physics_Pairing& p) { return Kelto_Physics_Pairing::Involves(&p, pxInstance); },
                true);
}

void Kelto_Physics_PairingList::Clear()
{
    // Passing false keeps Release from touching the bodies, so this works even if they are already
    // gone. It runs before the pool is reset because it still hands nodes back to it.
    RemoveWhere([](const Kelto_Physics_Pairing&) { return true; }, false);
    s_uNumberOfPairings = 0;
    Index().Release();
    NodePool().Reset();
}

// ---------------------------------------------------------------------------
// Creation and removal

u32 Kelto_Physics_Pairing::MakeKey(const Kelto_Physics_RigidBodyInstance* pxInstanceA,
                                   const Kelto_Physics_RigidBodyInstance* pxInstanceB)
{
    // The key depends on the order of the bodies: handles 3 and 7 give 458755, but 7 and 3 give
    // 196615. A pair must therefore be passed in the same order each time, and handles must stay
    // below 65536 for keys to be unique.
    return static_cast<u32>(pxInstanceA->GetHandle()) + 65536u * static_cast<u32>(pxInstanceB->GetHandle());
}

bool Kelto_Physics_Pairing::CanCollide(const Kelto_Physics_RigidBodyInstance* pxInstanceA,
                                       const Kelto_Physics_RigidBodyInstance* pxInstanceB)
{
    // Both bodies have to accept each other; one mask of zero is enough to rule the pair out.
    return (pxInstanceA->m_uCollideWithMask & pxInstanceB->m_uCollisionCategory) != 0 &&
           (pxInstanceA->m_uCollisionCategory & pxInstanceB->m_uCollideWithMask) != 0;
}

Kelto_Physics_Pairing* Kelto_Physics_Pairing::Create(Kelto_Physics_RigidBodyInstance* pxInstanceA,
                                                     Kelto_Physics_RigidBodyInstance* pxInstanceB, bool bLinkIslands)
{
    // A rejected pair returns before the step stamp below, so a pairing left from an earlier step
    // is not refreshed and RemoveStalePairings drops it.
    if (pxInstanceA->IsDisabled() || pxInstanceB->GetHandle() == pxInstanceA->m_iNoCollisionHandle ||
        pxInstanceB->IsDisabled() || pxInstanceA->GetHandle() == pxInstanceB->m_iNoCollisionHandle ||
        !CanCollide(pxInstanceA, pxInstanceB) || !pxInstanceA->GetBoundingBox().Intersects(pxInstanceB->GetBoundingBox()))
        return nullptr;

    const u32 uKey = MakeKey(pxInstanceA, pxInstanceB);
    Kelto_Physics_Pairing* pxPairing = Kelto_Physics_PairingList::Find(uKey);
    const bool bNew = !pxPairing;
    if (bNew)
    {
        void* pMem = NodePool().Allocate();
        if (!pMem)
            return nullptr;
        PairingNode* pxNode = new (pMem) PairingNode();
        // The key has to be set before Insert, which uses it to choose the slot.
        pxNode->m_uKey = uKey;
        pxNode->m_pxNext = s_pxFirstNode;
        s_pxFirstNode = pxNode;
        Index().Insert(pxNode);
        pxPairing = &pxNode->m_xPairing;
        pxPairing->m_pxSolver = nullptr;
    }
    pxPairing->m_uLastStep = Kelto_Physics_System::GetStepNumber();
    // LinkIslands sorts by this key, so it is written first. The body pointers of a new pairing
    // are not set until later, which is why the bodies are passed along as arguments.
    pxPairing->m_uKey = uKey;
    if (bLinkIslands)
        LinkIslands(pxInstanceA, pxInstanceB, pxPairing);
    if (bNew)
    {
        ++s_uNumberOfPairings;
        pxPairing->m_pxInstanceA = pxInstanceA;
        pxPairing->m_pxInstanceB = pxInstanceB;
        // Marks that no report has been sent in any frame yet.
        pxPairing->m_uReportFrame = ~0u;
    }
    else
    {
        KELTO_ASSERT(pxPairing->m_pxInstanceA == pxInstanceA, "instance mismatch");
        KELTO_ASSERT(pxPairing->m_pxInstanceB == pxInstanceB, "instance mismatch");
    }
    const float fTotalInvMass = InverseMassOf(pxInstanceA) + InverseMassOf(pxInstanceB);
    KELTO_ASSERT(fTotalInvMass > 0.0f, "Two objects with infinite mass!");
    // Worked out on every call, so a changed mass takes effect. Inverse masses 0.5 and 0.25 give 1
    // / 0.75, about 1.33; a body of infinite mass adds 0, leaving the other's mass. Two such
    // bodies assert and get 0 instead of a division by zero.
    pxPairing->m_fPairMass = fTotalInvMass > 0.0f ? 1.0f / fTotalInvMass : 0.0f;
    return pxPairing;
}

void Kelto_Physics_Pairing::LinkIslands(Kelto_Physics_RigidBodyInstance* pxInstanceA,
                                        Kelto_Physics_RigidBodyInstance* pxInstanceB, Kelto_Physics_Pairing* pxPairing)
{
    // Joining comes first, so the island looked up next is the one the pair shares afterwards.
    // Either body may have no island, hence the fallback from A to B.
    Kelto_Physics_Island::Join(pxInstanceA, pxInstanceB);
    Kelto_Physics_Island* pxIsland = pxInstanceA->GetIsland() ? pxInstanceA->GetIsland() : pxInstanceB->GetIsland();
    KELTO_ASSERT(pxIsland, "At least one of these objects should have an island");
    if (!pxIsland)
        return;
    // The sorted insertion leaves a pairing the island already holds alone.
    pxIsland->InsertPairingSorted(pxPairing, pxPairing->m_uKey);
}

void Kelto_Physics_Pairing::RemoveStalePairings()
{
    const u32 uStep = Kelto_Physics_System::GetStepNumber();
    // Compares for inequality rather than age, so a wrapping step counter does no harm. Nobody is
    // woken, and the bodies are not read.
    RemoveWhere([uStep](const Kelto_Physics_Pairing& p) { return p.m_uLastStep != uStep; }, false);
}

void Kelto_Physics_Pairing::Release(Kelto_Physics_Pairing* pxPairing, bool bWake)
{
    // Only the count and the wake-ups are handled here; RemoveWhere unlinks and frees the node.
    --s_uNumberOfPairings;
    if (bWake)
    {
        pxPairing->m_pxInstanceA->Wake();
        pxPairing->m_pxInstanceB->Wake();
    }
}

bool Kelto_Physics_Pairing::Involves(const Kelto_Physics_Pairing* pxPairing,
                                     const Kelto_Physics_RigidBodyInstance* pxInstance)
{
    return pxPairing->m_pxInstanceA == pxInstance || pxPairing->m_pxInstanceB == pxInstance;
}

u32 Kelto_Physics_Pairing::GetNumberOfPairings()
{
    return s_uNumberOfPairings;
}

// ---------------------------------------------------------------------------
// Inside island solves

bool Kelto_Physics_Pairing::UsesContactSolver(const Kelto_Physics_Pairing* pxPairing)
{
    return pxPairing->m_pxInstanceA->HasFlag2(KELTO_RB2_USE_CONTACT_SOLVER) &&
           pxPairing->m_pxInstanceB->HasFlag2(KELTO_RB2_USE_CONTACT_SOLVER);
}

void Kelto_Physics_Pairing::Collide(Kelto_Physics_Pairing* pxPairing, Kelto_Physics_Solver* pxSolver)
{
    // Stored before the early returns, so the pairing never keeps the solver of an earlier solve.
    pxPairing->m_pxSolver = pxSolver;
    Kelto_Physics_RigidBodyInstance* pxA = pxPairing->m_pxInstanceA;
    Kelto_Physics_RigidBodyInstance* pxB = pxPairing->m_pxInstanceB;
    // Sleep, disabling and boxes can change after Create, so they are tested here. Only a pair
    // with both bodies asleep is skipped; with one sleeper the test goes on, so that contact can
    // still wake it.
    if ((pxA->IsAsleep() && pxB->IsAsleep()) || pxA->IsDisabled() || pxB->IsDisabled() ||
        !pxA->GetBoundingBox().Intersects(pxB->GetBoundingBox()))
        return;
    for (Kelto_Physics_RigidBodyInstance* pxInstance : {pxA, pxB})
    {
        // A polygonal body without a mesh has nothing to test against, so the whole pair is
        // skipped after the assert.
        if (pxInstance->GetCollisionProxy() == COLLISION_PROXY_POLYGONAL &&
            !(pxInstance->GetDefinition() && pxInstance->GetDefinition()->m_pxCollisionMesh))
        {
            KELTO_ASSERTF(false,
                          "Physics object set to use POLYGONAL proxy but has no collision mesh. Associated Entity guid "
                          "is: %d",
                          static_cast<int>(pxInstance->GetOwnerGuid()));
            return;
        }
    }
    // The body with the mesh is passed first, whichever side it is on; if both are polygonal, A
    // takes that place. The box test is kept for two boxes of which neither is an actor, and all
    // other shapes go to the convex test.
    if (pxA->GetCollisionProxy() == COLLISION_PROXY_POLYGONAL)
        CollideMesh(pxPairing, pxA, pxB);
    else if (pxB->GetCollisionProxy() == COLLISION_PROXY_POLYGONAL)
        CollideMesh(pxPairing, pxB, pxA);
    else if (pxA->GetCollisionProxy() != COLLISION_PROXY_BOX || pxB->GetCollisionProxy() != COLLISION_PROXY_BOX ||
             pxA->IsActor() || pxB->IsActor())
        CollideConvex(pxPairing);
    else
        CollideBoxes(pxPairing);
}

void Kelto_Physics_Pairing::AddContacts(Kelto_Physics_Pairing* pxPairing, Kelto_Physics_RigidBodyInstance* pxP,
                                        Kelto_Physics_RigidBodyInstance* pxQ, const Kelto_AVector3* axPointsP,
                                        const Kelto_AVector3* axPointsQ, u32 uCount, const Kelto_AVector3& n,
                                        float fDepth)
{
    // The solver takes each point relative to its own body's position. Pairs that do not use the
    // solver skip this but can still send a report below.
    if (UsesContactSolver(pxPairing) && pxPairing->m_pxSolver)
    {
        for (u32 i = 0; i < uCount; ++i)
            Kelto_Physics_Solver::AddContact(pxPairing->m_pxSolver, pxP, axPointsP[i] - pxP->m_xPosition, pxQ,
                                             axPointsQ[i] - pxQ->m_xPosition, n, fDepth);
    }
    if (uCount > 0 && WantsCollisionReport(pxPairing))
    {
        Kelto_AVector3 xPoint(0.0f, 0.0f, 0.0f);
        for (u32 i = 0; i < uCount; ++i)
            xPoint += axPointsP[i] + axPointsQ[i];
        // Averages the points of both bodies into one position: two contacts sum four points,
        // scaled by 0.5 / 2 = 0.25. The count test above keeps this from dividing by zero.
        SendCollisionReport(pxPairing, xPoint * (0.5f / static_cast<float>(uCount)), n);
    }
}

bool Kelto_Physics_Pairing::WantsCollisionReport(const Kelto_Physics_Pairing* pxPairing)
{
    // Limits a pairing to one report per frame, however many contact sets or steps that frame has.
    if (pxPairing->m_uReportFrame == Kelto_Timers::GetFrameNumber())
        return false;
    const Kelto_Physics_RigidBodyInstance* pxA = pxPairing->m_pxInstanceA;
    const Kelto_Physics_RigidBodyInstance* pxB = pxPairing->m_pxInstanceB;
    return (pxA->HasFlag(KELTO_RB_OBJECT_COLLISION_EFFECTS) && !pxA->IsStatic()) ||
           (pxB->HasFlag(KELTO_RB_OBJECT_COLLISION_EFFECTS) && !pxB->IsStatic());
}

void Kelto_Physics_Pairing::SendCollisionReport(Kelto_Physics_Pairing* pxPairing, const Kelto_AVector3& xPoint,
                                                const Kelto_AVector3& n)
{
    pxPairing->m_uReportFrame = Kelto_Timers::GetFrameNumber();
    const Kelto_Physics_RigidBodyInstance* pxA = pxPairing->m_pxInstanceA;
    const Kelto_Physics_RigidBodyInstance* pxB = pxPairing->m_pxInstanceB;
    // Body velocities are per step, so dividing by the step length gives metres per second: 0.05
    // per step at a step of 0.01 s is 5 m/s. The result is A's velocity relative to B.
    const Kelto_AVector3 xVelocity =
        (pxA->m_xLinearVelocity - pxB->m_xLinearVelocity) * (1.0f / Kelto_Physics_System::GetFixedTimeStep());
    Kelto_Physics_CollisionFXReport::AddTwoBodyReport(xPoint, xVelocity, pxA->GetOwnerGuid(), pxA->GetHandle(),
                                                      pxB->GetOwnerGuid(), pxB->GetHandle(), n);
}

bool Kelto_Physics_Pairing::CanWakePartner(const Kelto_Physics_RigidBodyInstance* pxInstance)
{
    // A body flagged as at rest wakes nobody even while it is still awake, so settled neighbours
    // do not keep waking each other.
    return !pxInstance->HasFlag(KELTO_RB_AT_REST) && !pxInstance->IsAsleep();
}

// The normal points from B towards A; the signs in the ground tests below depend on that.
void Kelto_Physics_Pairing::ApplyContactRules(Kelto_Physics_Pairing* pxPairing, const Kelto_AVector3& n)
{
    Kelto_Physics_RigidBodyInstance* pxA = pxPairing->m_pxInstanceA;
    Kelto_Physics_RigidBodyInstance* pxB = pxPairing->m_pxInstanceB;
    // Only a sleeper is woken: a partner outside the island is never asleep, so it is never written here.
    if (pxA->IsAsleep() && CanWakePartner(pxB))
        pxA->Wake();
    if (pxB->IsAsleep() && CanWakePartner(pxA))
        pxB->Wake();

    // Each body is told about the other's state, not its own.
    if (pxB->MustStayAwake())
        pxA->SetFlag(KELTO_RB_TOUCHED_BY_AWAKE_BODY, true);
    if (pxA->MustStayAwake())
        pxB->SetFlag(KELTO_RB_TOUCHED_BY_AWAKE_BODY, true);

    pxA->AddObjectCollisionReport(*pxB);
    pxB->AddObjectCollisionReport(*pxA);

    // Ground and rest-frame changes go to dynamic bodies only, which belong to this island.
    const Kelto_AVector3& gA = pxA->GetGravityDirection();
    const Kelto_AVector3& gB = pxB->GetGravityDirection();
    // With gravity (0, -1, 0), a level floor under A has normal (0, 1, 0) and gives -1, which is
    // ground; a 60 degree slope gives -0.5, which is not. This takes the gravity direction to be
    // of unit length.
    if (gA.Dot(n) < -s_fGroundCosine && pxA->IsDynamic())
    {
        pxA->SetFlag(KELTO_RB_GROUND_CONTACT | KELTO_RB_ON_GROUND, true);
        // Moving against the normal means moving into the ground. The whole actor velocity is
        // cleared then, sideways part included; an actor moving away keeps it.
        if (pxA->m_xActorVelocity.Dot(n) < 0.0f)
            pxA->m_xActorVelocity.Zero();
        // A takes over the frame of the body it stands on, unless it has a frame of its own.
        if (pxB->HasFlag(KELTO_RB_OWNS_REST_FRAME) && !pxA->HasFlag(KELTO_RB_OWNS_REST_FRAME))
            pxA->AttachToRestFrame(pxB->GetOwnRestFrame());
    }
    // The same rules seen from B, for which the normal is reversed, so the signs flip. Bodies that
    // share a gravity direction cannot pass both tests, but two with opposing directions can each
    // stand on the other.
    if (gB.Dot(n) > s_fGroundCosine && pxB->IsDynamic())
    {
        pxB->SetFlag(KELTO_RB_GROUND_CONTACT | KELTO_RB_ON_GROUND, true);
        if (pxB->m_xActorVelocity.Dot(n) > 0.0f)
            pxB->m_xActorVelocity.Zero();
        if (pxA->HasFlag(KELTO_RB_OWNS_REST_FRAME) && !pxB->HasFlag(KELTO_RB_OWNS_REST_FRAME))
            pxB->AttachToRestFrame(pxA->GetOwnRestFrame());
    }
}
