#ifndef KELTO_PHYSICS_CONTACT_H
#define KELTO_PHYSICS_CONTACT_H

// Contacts are gathered afresh every fixed step and consumed by the solver in
// the same step. A body's environment contacts are grouped into clusters of
// one normal; the cluster keeps no depth per point but the deepest plane, so a
// body that moved along the normal since sees its penetration shrink by that.
// Normals point the way the first body must move to separate.

#include "kelto/pc/core/kelto_pc_vectormaths.h"

struct Kelto_Physics_ContactClusterList;
class Kelto_MemPool;

class Kelto_Physics_ContactCluster
{
public:
    static constexpr u32 MAX_CONTACTS = 15;

    // Null when the pool has nothing left.
    static Kelto_Physics_ContactCluster* Create();
    static void Destroy(Kelto_Physics_ContactCluster* pxCluster);
    // Records one contact in the first cluster that takes it, or in a new one at the head.
    static void AddToList(Kelto_Physics_ContactClusterList& xList, const Kelto_AVector3& xBodyPosition,
                          const Kelto_AVector3& xPoint, const Kelto_AVector3& xNormal, float fDepth);
    static bool AddContact(Kelto_Physics_ContactCluster& xCluster, const Kelto_AVector3& xBodyPosition,
                           const Kelto_AVector3& xPoint, const Kelto_AVector3& xNormal, float fDepth);
    static void ClearList(Kelto_Physics_ContactClusterList& xList);

    static Kelto_Physics_ContactCluster* GetFirst(const Kelto_Physics_ContactClusterList& xList);
    static Kelto_Physics_ContactCluster* GetNext(const Kelto_Physics_ContactCluster& xCluster)
    {
        return xCluster.m_pxNext;
    }
    static u32 GetNumberOfContacts(const Kelto_Physics_ContactCluster& xCluster)
    {
        return xCluster.m_uNumberOfContacts;
    }
    static const Kelto_AVector3& GetNormal(const Kelto_Physics_ContactCluster& xCluster) { return xCluster.m_xNormal; }
    static float GetDeepestPlane(const Kelto_Physics_ContactCluster& xCluster) { return xCluster.m_fDeepestPlane; }
    static const Kelto_AVector3& GetContact(const Kelto_Physics_ContactCluster& xCluster, u32 uContact);
    // The one depth of every point, for a body now at xBodyPosition.
    static float GetDepth(const Kelto_Physics_ContactCluster& xCluster, const Kelto_AVector3& xBodyPosition)
    {
        return xCluster.m_fDeepestPlane - xBodyPosition.Dot(xCluster.m_xNormal);
    }

    // Blocks the cluster pool holds now.
    static u32 GetNumPoolBlocks();

    Kelto_Physics_ContactCluster* m_pxNext;
    u32 m_uNumberOfContacts;
    float m_fDeepestPlane;
    Kelto_AVector3 m_xNormal;
    Kelto_AVector3 m_axContacts[MAX_CONTACTS];

private:
    static Kelto_MemPool& Pool();
};

// The contacts of one pair of bodies from a pair test: matching points on A
// and B, one normal from B to A and one depth.
struct Kelto_Physics_ContactSet
{
    static constexpr u32 MAX_CONTACTS = 10;
    Kelto_AVector3 m_axPointsOnA[MAX_CONTACTS];
    Kelto_AVector3 m_axPointsOnB[MAX_CONTACTS];
    u32 m_uCount;
    Kelto_AVector3 m_xNormal;
    float m_fDepth;
};

// A fixed-size contact record from the system's contact pool.
class Kelto_Physics_Contact
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    // Null, after a report, without a pool or when the pool cannot supply one.
    static Kelto_Physics_Contact* Allocate();
    static void Free(Kelto_Physics_Contact* pxContact);
    static bool IsInitialised() { return s_pxContactPool != nullptr; }

    Kelto_AVector3 m_xPosition;
    Kelto_AVector3 m_xNormal;
    float m_fDepth;
    int m_iBodyA;
    int m_iBodyB;
    Kelto_Physics_Contact* m_pxNext;

private:
    static Kelto_MemPool* s_pxContactPool;
};

#endif
