#ifndef KELTO_PHYSICS_ISLAND_H
#define KELTO_PHYSICS_ISLAND_H

// Islands: groups of bodies, ragdolls, pairings and constraints that may act
// on each other within one sub-step, and so are solved by one thread. They
// are rebuilt from nothing every pass out of one bump arena; nothing is freed
// one by one. Islands are built and merged on the main thread only.

#include <cstddef>

#include "kelto/independent/core/kelto_types.h"

class Kelto_Physics_RigidBodyInstance;
class Kelto_Physics_Pairing;
class Kelto_Physics_Constraint;
class Kelto_Physics_Ragdoll;

// Records are carved at pointer alignment: packing them back to back
// misaligns every pointer after the first odd-sized record.
class Kelto_Physics_IslandArena
{
public:
    // As many islands and nodes as the original 128 KB held with 4-byte pointers.
    static const u32 s_uSize = 0x40000;

    // Null once the arena is used up; every later call fails until the next rewind.
    static void* Allocate(u32 uBytes);
    static void Rewind();
    static u32 GetBytesUsed();

private:
    static unsigned char* s_pucStart;
    static std::size_t s_uUsed;
    // Set by the first failure: later calls fail too, even small ones.
    static bool s_bExhausted;
};

struct Kelto_Physics_IslandBodyNode
{
    Kelto_Physics_RigidBodyInstance* m_pxBody;
    Kelto_Physics_IslandBodyNode* m_pxNext;
};

// The key travels with the node so that the sorted insertion and the merge
// read no pairing record.
struct Kelto_Physics_IslandPairingNode
{
    Kelto_Physics_Pairing* m_pxPairing;
    Kelto_Physics_IslandPairingNode* m_pxNext;
    u32 m_uKey;
};

struct Kelto_Physics_IslandConstraintNode
{
    Kelto_Physics_Constraint* m_pxConstraint;
    Kelto_Physics_IslandConstraintNode* m_pxNext;
};

struct Kelto_Physics_IslandRagdollNode
{
    Kelto_Physics_IslandRagdollNode* m_pxNext;
    Kelto_Physics_Ragdoll* m_pxRagdoll;
};

class Kelto_Physics_Island
{
public:
    static void ResetAll();
    // Null when the arena is used up.
    static Kelto_Physics_Island* Create();
    static Kelto_Physics_Island* GetFirst() { return s_pxFirstIsland; }
    // The head the solver and actor-move tasks pop from.
    static Kelto_Physics_Island** GetListHead() { return &s_pxFirstIsland; }

    void Clear();
    Kelto_Physics_Island* GetNext() const { return m_pxNext; }
    Kelto_Physics_Island** GetNextLink() { return &m_pxNext; }
    Kelto_Physics_IslandBodyNode* GetBodies() const { return m_pxBodies; }
    Kelto_Physics_IslandPairingNode* GetPairings() const { return m_pxPairingNode; }
    Kelto_Physics_IslandConstraintNode* GetConstraintsA() const { return m_pxConstraintsA; }
    Kelto_Physics_IslandConstraintNode* GetConstraintsB() const { return m_pxConstraintsB; }
    Kelto_Physics_IslandRagdollNode* GetRagdolls() const { return m_pxRagdolls; }
    u8 GetWakeFlag() const { return m_ucWakeFlag; }
    void SetWakeFlag() { m_ucWakeFlag = 1; }
    bool IsEmpty() const { return !m_pxBodies && !m_pxRagdolls; }

    // Only dynamic bodies join; the body's island link is set even when no node could be had.
    void AddBody(Kelto_Physics_RigidBodyInstance* pxBody);
    // Sorted by key, no duplicates.
    void InsertPairingSorted(Kelto_Physics_Pairing* pxPairing, u32 uKey);
    // Sorted by address, no duplicates; the ragdoll's island link is the caller's.
    void InsertRagdollSorted(Kelto_Physics_Ragdoll* pxRagdoll);
    void AddConstraintA(Kelto_Physics_Constraint* pxConstraint) { AddConstraint(m_pxConstraintsA, pxConstraint); }
    void AddConstraintB(Kelto_Physics_Constraint* pxConstraint) { AddConstraint(m_pxConstraintsB, pxConstraint); }
    void Merge(Kelto_Physics_Island* pxOther);

    // Puts two rigid bodies into one island.
    static void Join(Kelto_Physics_RigidBodyInstance* pxInstanceA, Kelto_Physics_RigidBodyInstance* pxInstanceB);
    // Puts a ragdoll and a rigid body into one island; a body that is not dynamic joins none.
    static void Join(Kelto_Physics_Ragdoll* pxRagdoll, Kelto_Physics_RigidBodyInstance* pxBody);
    // Sorted by address, no duplicates, and the ragdoll's island link set.
    void AddRagdoll(Kelto_Physics_Ragdoll* pxRagdoll);

    template <typename Node>
    static void InsertNodeAfter(Node* pxNewNode, Node*& pxListHead, Node* pxLocation);
    template <typename Node>
    static void AppendList(Node*& pxDestinationListHead, Node*& pxSourceListHead);

private:
    static void AddConstraint(Kelto_Physics_IslandConstraintNode*& pxListHead, Kelto_Physics_Constraint* pxConstraint);

    Kelto_Physics_IslandBodyNode* m_pxBodies;
    Kelto_Physics_IslandPairingNode* m_pxPairingNode;
    Kelto_Physics_IslandConstraintNode* m_pxConstraintsA;
    Kelto_Physics_IslandConstraintNode* m_pxConstraintsB;
    Kelto_Physics_IslandRagdollNode* m_pxRagdolls;
    Kelto_Physics_Island* m_pxNext;
    u8 m_ucWakeFlag;

    static Kelto_Physics_Island* s_pxFirstIsland;
};

#endif
