#ifndef KELTO_PHYSICS_BROADPHASE_H
#define KELTO_PHYSICS_BROADPHASE_H

// The three spatial hashes of the physics step and the box queries that the
// rest of the engine asks of them. Results are valid until the next sub-step
// or body removal. Main thread only.
//
// Between steps the dynamic bodies are found through a tree of them, brought up
// to date before a query when a body moved, came or went since the last one.
// Within a step the workers move bodies while they ask, so there the dynamic
// list is walked. Either way a query lists the same bodies in the same order.

#include "kelto/independent/physics/kelto_physics_bodytree.h"
#include "kelto/independent/physics/kelto_physics_spatialhash.h"

class Kelto_Physics_BroadphaseResultNode
{
public:
    Kelto_Physics_RigidBodyInstance* GetObject() const { return m_pxBody; }
    Kelto_Physics_BroadphaseResultNode* GetNext() const { return m_pxNext; }

private:
    friend class Kelto_Physics_BroadphaseResults;
    Kelto_Physics_RigidBodyInstance* m_pxBody;
    Kelto_Physics_BroadphaseResultNode* m_pxNext;
};

// A body is listed once; the newest is first. The first few nodes are the list's own, so a query
// that meets a handful of bodies allocates nothing.
class Kelto_Physics_BroadphaseResults
{
public:
    Kelto_Physics_BroadphaseResults() : m_pxFirst(nullptr), m_uOwnNodesUsed(0) {}
    ~Kelto_Physics_BroadphaseResults() { Clear(); }
    Kelto_Physics_BroadphaseResults(const Kelto_Physics_BroadphaseResults&) = delete;
    Kelto_Physics_BroadphaseResults& operator=(const Kelto_Physics_BroadphaseResults&) = delete;

    Kelto_Physics_BroadphaseResultNode* GetFirst() const { return m_pxFirst; }
    void Clear();
    void AddUnique(Kelto_Physics_RigidBodyInstance* pxBody);
    bool Contains(const Kelto_Physics_RigidBodyInstance* pxBody) const;
    u32 GetCount() const;

    void Query(const Kelto_Bounding_Box& xBox, bool bStatic, bool bExternal, bool bType1, bool bOtherDynamic);
    void QueryForProxy(const Kelto_Bounding_Box& xBox, bool bExternal, bool bType1, bool bFlaggedDynamic);

private:
    static const u32 s_uOwnNodes = 32;

    void RemoveUnwantedDynamicResults(bool bExternal, bool bType1, bool bOtherDynamic);
    // Every dynamic body not disabled whose bounds meet the box and that fnTake takes, added in the list's order.
    template <typename Take>
    void AddDynamicBodies(const Kelto_Bounding_Box& xBox, Take fnTake);
    // In front of the others, without looking for it first.
    void Prepend(Kelto_Physics_RigidBodyInstance* pxBody);
    Kelto_Physics_BroadphaseResultNode* NewNode();
    void FreeNode(Kelto_Physics_BroadphaseResultNode* pxNode);

    Kelto_Physics_BroadphaseResultNode* m_pxFirst;
    u32 m_uOwnNodesUsed;
    Kelto_Physics_BroadphaseResultNode m_axOwnNodes[s_uOwnNodes];
};

extern Kelto_Physics_SpatialHash s_xStaticSpatialHash;
extern Kelto_Physics_SpatialHash s_xExternalSpatialHash;
extern Kelto_Physics_SpatialHash s_xDynamicSpatialHash;
// Set only during the pairing stage of a sub-step, while the dynamic hash holds that sub-step's bodies.
extern bool s_bDynamicSpatialHashValid;

// Every ragdoll whose bounds meet the box, in pool order; the vector is cleared first and grows by 10 when full.
class Kelto_Physics_Ragdoll;
template <typename T> class Kelto_Collection_Vector;
void Kelto_Physics_Broadphase_GetRagdollsInBox(const Kelto_Bounding_Box& xBox,
                                               Kelto_Collection_Vector<Kelto_Physics_Ragdoll*>& xRagdolls);

// Rebuilds the static hash when the static bodies changed since its last build.
void Kelto_Physics_Broadphase_UpdateStaticSpatialHash();

// The tree of the dynamic list's bodies, for the queries between steps.
extern Kelto_Physics_BodyTree s_xDynamicBodyTree;
// Some body's bounds or some list changed: the tree is brought up to date before its next use. Any thread.
void Kelto_Physics_Broadphase_NoteBodiesMoved();
// Places every body of the dynamic list whose bounds left its leaf or that has none, when something changed.
void Kelto_Physics_Broadphase_UpdateDynamicBodyTree();
// The body leaves the tree (a body that is in none is left alone).
void Kelto_Physics_Broadphase_LeaveBodyTree(Kelto_Physics_RigidBodyInstance* pxBody);
// From the start to the end of a step the queries walk the dynamic list.
void Kelto_Physics_Broadphase_BeginStep();
void Kelto_Physics_Broadphase_EndStep();

#endif
