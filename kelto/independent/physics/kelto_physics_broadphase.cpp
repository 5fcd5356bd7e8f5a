#include "kelto/independent/physics/kelto_physics_broadphase.h"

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
        if (pxInstance->IsIgnored() || pxInstance->IsDisabled())
            continue;
        s_xStaticSpatialHash.AddRigidBody(pxInstance, pxInstance->GetBoundingBox(), false, true);
    }
}

void Kelto_Physics_BroadphaseResults::Clear()
{
    while (m_pxFirst)
    {
        Kelto_Physics_BroadphaseResultNode* pxNext = m_pxFirst->m_pxNext;
        delete m_pxFirst;
        m_pxFirst = pxNext;
    }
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
    if (Contains(pxBody))
        return;
    Kelto_Physics_BroadphaseResultNode* pxNode = KELTO_NEW Kelto_Physics_BroadphaseResultNode;
    pxNode->m_pxBody = pxBody;
    pxNode->m_pxNext = m_pxFirst;
    m_pxFirst = pxNode;
}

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
            delete pxGone;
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
    for (Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_System::GetFirstDynamicBody(); pxBody;
         pxBody = pxBody->m_pxNextInstance)
    {
        if (pxBody->IsDisabled() || !pxBody->GetBoundingBox().Intersects(xBox))
            continue;
        if (pxBody->IsActor() ? bType1 : bOtherDynamic)
            AddUnique(pxBody);
    }
}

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
    for (Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_System::GetFirstDynamicBody(); pxBody;
         pxBody = pxBody->m_pxNextInstance)
    {
        if (pxBody->IsDisabled() || pxBody->HasFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_C) ||
            !pxBody->GetBoundingBox().Intersects(xBox))
            continue;
        const bool bTake = pxBody->IsActor() ? bType1
                                             : (bFlaggedDynamic && pxBody->HasFlag(KELTO_RB_ACTOR_MOVE_OBSTACLE));
        if (bTake)
            AddUnique(pxBody);
    }
}

void Kelto_Physics_Broadphase_GetRagdollsInBox(const Kelto_Bounding_Box& xBox,
                                               Kelto_Collection_Vector<Kelto_Physics_Ragdoll*>& xRagdolls)
{
    xRagdolls.Clear();
    Kelto_Physics_Ragdoll::ForEach([&](Kelto_Physics_Ragdoll* pxRagdoll) {
        if (!pxRagdoll->GetBounds().Intersects(xBox))
            return;
        if (xRagdolls.GetSize() == xRagdolls.GetCapacity() && !xRagdolls.Reserve(xRagdolls.GetCapacity() + 10))
            return;
        xRagdolls.PushBack(pxRagdoll);
    });
}
