#ifndef KELTO_PHYSICS_BROADPHASE_H
#define KELTO_PHYSICS_BROADPHASE_H

// The three spatial hashes of the physics step and the box queries that the
// rest of the engine asks of them. Results are valid until the next sub-step
// or body removal. Main thread only.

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

// A body is listed once; the newest is first.
class Kelto_Physics_BroadphaseResults
{
public:
    Kelto_Physics_BroadphaseResults() : m_pxFirst(nullptr) {}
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
    void RemoveUnwantedDynamicResults(bool bExternal, bool bType1, bool bOtherDynamic);

    Kelto_Physics_BroadphaseResultNode* m_pxFirst;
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

#endif
