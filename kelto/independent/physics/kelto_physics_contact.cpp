/*
 * Groups a body's contacts into pooled clusters that share one normal, and keeps a separate pool
 * of single contact records. AddToList offers a contact to each cluster in turn through AddContact
 * and puts a new cluster at the head when none takes it; ClearList hands the blocks back. The
 * cluster pool builds itself on first use, whereas the record pool exists only between Initialise
 * and Shutdown.
 */
#include "kelto/independent/physics/kelto_physics_contact.h"

#include <atomic>
#include <new>

#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
// Lower than any plane a body in the world would give, so the first contact of a cluster replaces
// it.
const float s_fNoPlane = -1e30f;
// Compared with a squared length: normals count as the same when their difference is shorter than
// 0.001.
const float s_fSameNormalSquared = 1e-6f;
const float s_fSamePointSquared = 1e-6f;

// The step in which a lost contact was last reported, plus one (0: never).
std::atomic<u32> s_uLostContactReportedStep{0};
} // namespace

// Never destroyed, so a body released late in static destruction still finds it.
Kelto_MemPool& Kelto_Physics_ContactCluster::Pool()
{
    alignas(Kelto_MemPool) static unsigned char s_aucStorage[sizeof(Kelto_MemPool)];
    static Kelto_MemPool* s_pxPool =
        new (s_aucStorage) Kelto_MemPool(16, sizeof(Kelto_Physics_ContactCluster), __FILE__, __LINE__);
    return *s_pxPool;
}

u32 Kelto_Physics_ContactCluster::GetNumPoolBlocks() { return Pool().GetNumBlocks(); }

Kelto_Physics_ContactCluster* Kelto_Physics_ContactCluster::Create()
{
    // Pool memory is raw and no constructor runs, so the fields are set by hand. The points stay
    // unset; the zero count says that none may be read.
    void* pMem = Pool().Allocate();
    if (!pMem)
        return nullptr;
    Kelto_Physics_ContactCluster* pxCluster = static_cast<Kelto_Physics_ContactCluster*>(pMem);
    pxCluster->m_pxNext = nullptr;
    pxCluster->m_uNumberOfContacts = 0;
    pxCluster->m_fDeepestPlane = s_fNoPlane;
    pxCluster->m_xNormal.Zero();
    return pxCluster;
}

void Kelto_Physics_ContactCluster::Destroy(Kelto_Physics_ContactCluster* pxCluster)
{
    if (pxCluster)
        Pool().Deallocate(pxCluster);
}

bool Kelto_Physics_ContactCluster::AddContact(Kelto_Physics_ContactCluster& xCluster,
                                              const Kelto_AVector3& xBodyPosition, const Kelto_AVector3& xPoint,
                                              const Kelto_AVector3& xNormal, float fDepth)
{
    // The first contact fixes the normal. Later ones are compared with that one rather than an
    // average, so the cluster's direction cannot drift.
    if (xCluster.m_uNumberOfContacts == 0)
        xCluster.m_xNormal = xNormal;
    else if ((xNormal - xCluster.m_xNormal).MagnitudeSquared() >= s_fSameNormalSquared ||
             xCluster.m_uNumberOfContacts >= MAX_CONTACTS)
        return false;
    // The plane is where the body would just be free. At height 1.0 with normal (0, 1, 0) and
    // depth 0.05 it is 1.05; once the body has risen to 1.02, GetDepth gives 0.03.
    const float fPlane = xBodyPosition.Dot(xCluster.m_xNormal) + fDepth;
    if (fPlane > xCluster.m_fDeepestPlane)
        xCluster.m_fDeepestPlane = fPlane;
    // A repeated point is not stored again but counts as taken, or AddToList would open another
    // cluster for it. Its depth has already gone into the plane above.
    for (u32 i = 0; i < xCluster.m_uNumberOfContacts; ++i)
    {
        if ((xCluster.m_axContacts[i] - xPoint).MagnitudeSquared() < s_fSamePointSquared)
            return true;
    }
    xCluster.m_axContacts[xCluster.m_uNumberOfContacts++] = xPoint;
    return true;
}

void Kelto_Physics_ContactCluster::AddToList(Kelto_Physics_ContactClusterList& xList,
                                             const Kelto_AVector3& xBodyPosition, const Kelto_AVector3& xPoint,
                                             const Kelto_AVector3& xNormal, float fDepth)
{
    for (Kelto_Physics_ContactCluster* pxCluster = xList.m_pxFirst; pxCluster; pxCluster = pxCluster->m_pxNext)
    {
        if (AddContact(*pxCluster, xBodyPosition, xPoint, xNormal, fDepth))
            return;
    }
    Kelto_Physics_ContactCluster* pxCluster = Create();
    if (!pxCluster)
    {
        // The contact is lost; one report per step is enough to tell why bodies sink.
        const u32 uStep = Kelto_Physics_System::GetStepCounter() + 1;
        // The exchange lets one thread per step see an older value and report. The added one keeps
        // step 0 apart from the initial 0.
        if (s_uLostContactReportedStep.exchange(uStep, std::memory_order_relaxed) != uStep)
            KELTO_ASSERT(false, "Code bug: out of contact clusters, contact dropped");
        return;
    }
    // An empty cluster accepts any contact, so the result needs no check.
    AddContact(*pxCluster, xBodyPosition, xPoint, xNormal, fDepth);
    pxCluster->m_pxNext = xList.m_pxFirst;
    xList.m_pxFirst = pxCluster;
}

void Kelto_Physics_ContactCluster::ClearList(Kelto_Physics_ContactClusterList& xList)
{
    while (Kelto_Physics_ContactCluster* pxCluster = xList.m_pxFirst)
    {
        // The head moves on first, because the link lies in the block about to be freed.
        xList.m_pxFirst = pxCluster->m_pxNext;
        Destroy(pxCluster);
    }
}

Kelto_Physics_ContactCluster* Kelto_Physics_ContactCluster::GetFirst(const Kelto_Physics_ContactClusterList& xList)
{
    return xList.m_pxFirst;
}

const Kelto_AVector3& Kelto_Physics_ContactCluster::GetContact(const Kelto_Physics_ContactCluster& xCluster,
                                                                u32 uContact)
{
    KELTO_ASSERT(uContact < xCluster.m_uNumberOfContacts, "Code bug: index out of range");
    // Keeps the read inside the array even where the assert does not stop the program.
    if (uContact >= MAX_CONTACTS)
        uContact = MAX_CONTACTS - 1;
    return xCluster.m_axContacts[uContact];
}

// ---------------------------------------------------------------------------
// Contact pool

Kelto_MemPool* Kelto_Physics_Contact::s_pxContactPool = nullptr;

void Kelto_Physics_Contact::Initialise()
{
    KELTO_ASSERT(s_pxContactPool == 0, "Already been initialised?");
    // Deleting null does nothing. On a repeated call the old pool goes, and with it every record
    // taken from it.
    delete s_pxContactPool;
    s_pxContactPool = KELTO_NEW Kelto_MemPool(8, sizeof(Kelto_Physics_Contact), __FILE__, __LINE__);
}

void Kelto_Physics_Contact::Reset()
{
    KELTO_ASSERT(s_pxContactPool, "Reset called when not Initialised - crash imminent.");
    if (s_pxContactPool)
        s_pxContactPool->Reset();
}

void Kelto_Physics_Contact::Shutdown()
{
    delete s_pxContactPool;
    s_pxContactPool = nullptr;
}

Kelto_Physics_Contact* Kelto_Physics_Contact::Allocate()
{
    KELTO_ASSERT(s_pxContactPool, "Mempool not been initialised?");
    if (!s_pxContactPool)
        return nullptr;
    void* pMem = s_pxContactPool->Allocate();
    KELTO_ASSERT(pMem, "Out of memory?");
    if (!pMem)
        return nullptr;
    Kelto_Physics_Contact* pxContact = static_cast<Kelto_Physics_Contact*>(pMem);
    // Only the link and the handles get a value; position, normal and depth are left to the
    // caller.
    pxContact->m_pxNext = nullptr;
    pxContact->m_iBodyA = KELTO_INVALID_HANDLE;
    pxContact->m_iBodyB = KELTO_INVALID_HANDLE;
    return pxContact;
}

void Kelto_Physics_Contact::Free(Kelto_Physics_Contact* pxContact)
{
    KELTO_ASSERT(s_pxContactPool, "Mempool not been initialised?");
    KELTO_ASSERT(pxContact, "null Contact pointer");
    if (s_pxContactPool && pxContact)
        s_pxContactPool->Deallocate(pxContact);
}
