#ifndef KELTO_PHYSICS_PAIRING_H
#define KELTO_PHYSICS_PAIRING_H

// Pairings: the records of two rigid bodies whose bounds overlap. The
// broadphase creates or refreshes them on the stepping thread and joins the
// two bodies' islands; those not refreshed in a step are dropped before the
// islands are solved. Each island solve tests its own pairings (box, mesh or
// convex test), writes the contacts into its solver block and applies the
// wake, touch, ground and rest-frame rules. A static or externally controlled
// partner may be shared by solves running at once: it only ever receives
// flags by atomic OR and report entries under the report lock.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Physics_RigidBodyInstance;
class Kelto_Physics_Solver;

class Kelto_Physics_Pairing
{
public:
    u32 m_uLastStep;
    u32 m_uReportFrame; // ~0u: no report sent yet
    u32 m_uKey;
    Kelto_Physics_RigidBodyInstance* m_pxInstanceA; // the lower handle
    Kelto_Physics_RigidBodyInstance* m_pxInstanceB;
    float m_fPairMass;
    Kelto_Physics_Solver* m_pxSolver;

    // Null when the pair must not collide, their bounds are apart or no record could be had.
    static Kelto_Physics_Pairing* Create(Kelto_Physics_RigidBodyInstance* pxInstanceA,
                                         Kelto_Physics_RigidBodyInstance* pxInstanceB, bool bLinkIslands);
    static bool CanCollide(const Kelto_Physics_RigidBodyInstance* pxInstanceA,
                           const Kelto_Physics_RigidBodyInstance* pxInstanceB);
    static void LinkIslands(Kelto_Physics_RigidBodyInstance* pxInstanceA, Kelto_Physics_RigidBodyInstance* pxInstanceB,
                            Kelto_Physics_Pairing* pxPairing);
    static void RemoveStalePairings();
    static void Release(Kelto_Physics_Pairing* pxPairing, bool bWake);
    static bool Involves(const Kelto_Physics_Pairing* pxPairing, const Kelto_Physics_RigidBodyInstance* pxInstance);
    static u32 GetNumberOfPairings();
    static u32 MakeKey(const Kelto_Physics_RigidBodyInstance* pxInstanceA,
                       const Kelto_Physics_RigidBodyInstance* pxInstanceB);

    // Inside island solves.
    static void Collide(Kelto_Physics_Pairing* pxPairing, Kelto_Physics_Solver* pxSolver);
    // n points from Q to P.
    static void AddContacts(Kelto_Physics_Pairing* pxPairing, Kelto_Physics_RigidBodyInstance* pxP,
                            Kelto_Physics_RigidBodyInstance* pxQ, const Kelto_AVector3* axPointsP,
                            const Kelto_AVector3* axPointsQ, u32 uCount, const Kelto_AVector3& n, float fDepth);
    // n points from the pairing's B to its A.
    static void ApplyContactRules(Kelto_Physics_Pairing* pxPairing, const Kelto_AVector3& n);
    static bool UsesContactSolver(const Kelto_Physics_Pairing* pxPairing);
    static bool WantsCollisionReport(const Kelto_Physics_Pairing* pxPairing);
    static void SendCollisionReport(Kelto_Physics_Pairing* pxPairing, const Kelto_AVector3& xPoint,
                                    const Kelto_AVector3& n);
    static bool CanWakePartner(const Kelto_Physics_RigidBodyInstance* pxInstance);

    // Pair tests: whether contact was found.
    static bool CollideBoxes(Kelto_Physics_Pairing* pxPairing);
    static bool CollideMesh(Kelto_Physics_Pairing* pxPairing, Kelto_Physics_RigidBodyInstance* pxMesh,
                            Kelto_Physics_RigidBodyInstance* pxOther);
    static bool CollideConvex(Kelto_Physics_Pairing* pxPairing);
    static bool TestConvexSweep(const Kelto_Physics_RigidBodyInstance* pxA, const Kelto_Physics_RigidBodyInstance* pxB,
                                Kelto_AVector3& xNormal, float& fFraction, float& fDepth);
    static bool TestConvexOverlap(const Kelto_Physics_RigidBodyInstance* pxA, const Kelto_Physics_RigidBodyInstance* pxB,
                                  Kelto_AVector3& xNormal, float& fDepth);
};

// The list of every pairing, newest first, with an index by key.
class Kelto_Physics_PairingList
{
public:
    static Kelto_Physics_Pairing* Find(u32 uKey);
    // Every pairing of the body goes, waking both of its bodies.
    static void RemoveBody(const Kelto_Physics_RigidBodyInstance* pxInstance);
    // Every pairing goes without waking anyone; the pool's blocks are freed.
    static void Clear();
    // Walks the pairings newest first; the callback must not change the list.
    template <typename Visit>
    static void ForEach(Visit fnVisit);
    static Kelto_Physics_Pairing* GetFirst();
    static Kelto_Physics_Pairing* GetNext(const Kelto_Physics_Pairing* pxPairing);
};

template <typename Visit>
void Kelto_Physics_PairingList::ForEach(Visit fnVisit)
{
    for (Kelto_Physics_Pairing* p = GetFirst(); p; p = GetNext(p))
        fnVisit(p);
}

#endif
