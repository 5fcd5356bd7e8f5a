/*
 * Builds a singly linked list of impact reports from pool memory, reached through one static head.
 * Both kinds of impact end in the same push, which fills an element completely before the head
 * points to it, so the newest report comes first. Clearing reads and writes the head without
 * atomics, so it must not overlap a push, and pointers taken from the list are dead afterwards.
 */
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"

#include <atomic>
#include <new>

#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Created on first use and never destroyed, so a report cleared late in static destruction still finds it.
Kelto_MemPool& ReportPool()
{
    // Placement new into a raw static buffer leaves no destructor to run at exit. The pointer's
    // initialiser runs once, even if two threads make the first call together.
    alignas(Kelto_MemPool) static unsigned char s_aucStorage[sizeof(Kelto_MemPool)];
    static Kelto_MemPool* s_pxPool =
        new (s_aucStorage) Kelto_MemPool(32, sizeof(Kelto_Physics_CollisionFXReport), __FILE__, __LINE__);
    return *s_pxPool;
}

} // namespace

Kelto_Physics_CollisionFXReport* Kelto_Physics_CollisionFXReport::s_pxFirst = nullptr;

// Push starts from these values and then overwrites them all, so they never show in a listed
// report.
Kelto_Physics_CollisionFXReport::Kelto_Physics_CollisionFXReport()
    : m_xPosition(0.0f, 0.0f, 0.0f), m_xVelocity(0.0f, 0.0f, 0.0f), m_xNormal(0.0f, -1.0f, 0.0f), m_uFirstGuid(999),
      m_uSecondGuid(0), m_iFirstHandle(-1), m_iSecondHandle(-1), m_uSurfaceValue(0), m_pxNext(nullptr)
{
}

Kelto_Physics_CollisionFXReport::Kelto_Physics_CollisionFXReport(const Kelto_AVector3& xPosition,
                                                                 const Kelto_AVector3& xVelocity,
                                                                 const Kelto_AVector3& xNormal, u32 uFirstGuid,
                                                                 s32 iFirstHandle, u32 uSecondGuid, s32 iSecondHandle,
                                                                 u32 uSurfaceValue)
    : m_xPosition(xPosition), m_xVelocity(xVelocity), m_xNormal(xNormal), m_uFirstGuid(uFirstGuid),
      m_uSecondGuid(uSecondGuid), m_iFirstHandle(iFirstHandle), m_iSecondHandle(iSecondHandle),
      m_uSurfaceValue(uSurfaceValue), m_pxNext(nullptr)
{
}

void Kelto_Physics_CollisionFXReport::Push(const Kelto_AVector3& xPosition, const Kelto_AVector3& xVelocity,
                                           const Kelto_AVector3& xNormal, u32 uFirstGuid, s32 iFirstHandle,
                                           u32 uSecondGuid, s32 iSecondHandle, u32 uSurfaceValue)
{
    void* pMem = ReportPool().Allocate();
    KELTO_ASSERT(pMem, "Code bug: out of memory?");
    // Without memory the impact is dropped and the list stays as it was.
    if (!pMem)
        return;
    Kelto_Physics_CollisionFXReport* pxReport = new (pMem) Kelto_Physics_CollisionFXReport();
    pxReport->m_xPosition = xPosition;
    pxReport->m_xVelocity = xVelocity;
    pxReport->m_xNormal = xNormal;
    pxReport->m_uFirstGuid = uFirstGuid;
    pxReport->m_iFirstHandle = iFirstHandle;
    pxReport->m_uSecondGuid = uSecondGuid;
    pxReport->m_iSecondHandle = iSecondHandle;
    pxReport->m_uSurfaceValue = uSurfaceValue;
    // Island solves push at once: a compare-and-exchange on the head, no lock.
    std::atomic_ref<Kelto_Physics_CollisionFXReport*> xHead(s_pxFirst);
    // A failed exchange reloads pxHead with the current head, so the loop relinks m_pxNext before
    // trying again. With head A and B and C pushed at once, if B wins, C's exchange fails, C is
    // linked to B and the list reads C, B, A. Release order keeps the field writes above from
    // moving past the moment the report becomes reachable.
    Kelto_Physics_CollisionFXReport* pxHead = xHead.load(std::memory_order_relaxed);
    do
        pxReport->m_pxNext = pxHead;
    while (!xHead.compare_exchange_weak(pxHead, pxReport, std::memory_order_release, std::memory_order_relaxed));
}

void Kelto_Physics_CollisionFXReport::AddTwoBodyReport(const Kelto_AVector3& xPosition,
                                                       const Kelto_AVector3& xVelocity, u32 uFirstGuid,
                                                       s32 iFirstHandle, u32 uSecondGuid, s32 iSecondHandle,
                                                       const Kelto_AVector3& xNormal)
{
    // The normal is the last argument here but the third of Push. The surface value is fixed at 0.
    Push(xPosition, xVelocity, xNormal, uFirstGuid, iFirstHandle, uSecondGuid, iSecondHandle, 0);
}

// Against the environment the second body is none: GUID and handle 0.
void Kelto_Physics_CollisionFXReport::AddEnvironmentReport(const Kelto_AVector3& xPosition,
                                                           const Kelto_AVector3& xVelocity,
                                                           const Kelto_AVector3& xNormal, u32 uGuid, s32 iHandle,
                                                           u32 uSurfaceValue)
{
    Push(xPosition, xVelocity, xNormal, uGuid, iHandle, 0, 0, uSurfaceValue);
}

void Kelto_Physics_CollisionFXReport::ClearAll()
{
    while (s_pxFirst)
    {
        // The link lives inside the element, so it is read before the element goes back.
        Kelto_Physics_CollisionFXReport* pxNext = s_pxFirst->m_pxNext;
        ReportPool().Deallocate(s_pxFirst);
        s_pxFirst = pxNext;
    }
    // This has to follow the walk, which still reads links out of pool memory.
    ReportPool().Reset();
}

u32 Kelto_Physics_CollisionFXReport::GetNumPoolBlocks()
{
    // Asking creates the pool if nothing was reported before.
    return ReportPool().GetNumBlocks();
}

void Kelto_Physics_CollisionFXReport::DebugRender()
{
    // Each report would draw a line from its position along its velocity in 0x7F00FFFF; the server draws nothing.
}
