/*
 * Collects particle sources in a fixed array, sorts them by a packed integer key and draws them.
 * AddToQueue claims a slot with an atomic add, so callers on several threads write to different
 * entries. Render and RenderAll read those entries without a lock, so the adding must be over by
 * then. Render leaves the heat-haze class at the front of the array for RenderAll to draw.
 */
#include "kelto/independent/specialfx/pfx/kelto_pfx_renderqueue.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source.h"

namespace
{
int CompareEntries(const void* pA, const void* pB)
{
    const Kelto_PFX_RenderQueue::Entry& rxA = *static_cast<const Kelto_PFX_RenderQueue::Entry*>(pA);
    const Kelto_PFX_RenderQueue::Entry& rxB = *static_cast<const Kelto_PFX_RenderQueue::Entry*>(pB);
    // Larger keys come first. Equal keys are ordered by address, because qsort gives ties no fixed
    // order.
    if (rxA.m_uSortKey != rxB.m_uSortKey)
        return rxA.m_uSortKey > rxB.m_uSortKey ? -1 : 1;
    const std::uintptr_t uA = reinterpret_cast<std::uintptr_t>(rxA.m_pxSource);
    const std::uintptr_t uB = reinterpret_cast<std::uintptr_t>(rxB.m_pxSource);
    return uA < uB ? -1 : (uA > uB ? 1 : 0);
}
} // namespace

// A failed allocation sets the capacity to 0, so AddToQueue refuses every source. m_pxEntries must
// stay declared before m_uCapacity, whose initialiser reads it.
Kelto_PFX_RenderQueue::Kelto_PFX_RenderQueue(u32 uCapacity)
    : m_pxEntries(KELTO_NEW Entry[uCapacity ? uCapacity : 1]), m_uCapacity(m_pxEntries ? uCapacity : 0), m_uCount(0)
{
}

Kelto_PFX_RenderQueue::~Kelto_PFX_RenderQueue()
{
    delete[] m_pxEntries;
}

void Kelto_PFX_RenderQueue::AddToQueue(Kelto_PFX_Source* pxSource, u32 uPriority)
{
    const u32 uSlot = m_uCount.fetch_add(1);
    if (uSlot >= m_uCapacity)
    {
        KELTO_ASSERT(false, "Too many PFX sources this frame");
        return;
    }
    Entry& rxEntry = m_pxEntries[uSlot];
    KELTO_ASSERTF(pxSource, "Null source passed to Kelto_PFX_RenderQueue::AddToQueue");
    if (!pxSource)
    {
        // The slot is already counted, so it gets a null source and the lowest key instead of
        // stale contents; Draw passes over it.
        rxEntry.m_pxSource = nullptr;
        rxEntry.m_uSortKey = 0;
        return;
    }
    rxEntry.m_pxSource = pxSource;
    rxEntry.m_uSortKey = pxSource->GetRenderSortKey(uPriority);
}

void Kelto_PFX_RenderQueue::Draw(const Entry& rxEntry)
{
    KELTO_ASSERTF(rxEntry.m_pxSource, "Missing source after sort");
    if (rxEntry.m_pxSource)
        rxEntry.m_pxSource->Render();
}

void Kelto_PFX_RenderQueue::Render()
{
    u32 uCount = m_uCount.load();
    if (uCount == 0)
        return;
    if (uCount > m_uCapacity)
        uCount = m_uCapacity;
    std::qsort(m_pxEntries, uCount, sizeof(Entry), &CompareEntries);
    // Heat haze has the highest class bits, so the descending sort puts its entries first. Storing
    // their number as the new count keeps them queued without moving anything.
    u32 uHeld = 0;
    while (uHeld < uCount && (m_pxEntries[uHeld].m_uSortKey & KEY_CLASS_MASK) == KEY_CLASS_HEAT_HAZE)
        ++uHeld;
    for (u32 u = uHeld; u < uCount; ++u)
        Draw(m_pxEntries[u]);
    m_uCount.store(uHeld);
}

void Kelto_PFX_RenderQueue::RenderAll()
{
    u32 uCount = m_uCount.load();
    if (uCount > m_uCapacity)
        uCount = m_uCapacity;
    for (u32 u = 0; u < uCount; ++u)
        Draw(m_pxEntries[u]);
    m_uCount.store(0);
}

u32 Kelto_PFX_RenderQueue::MakeSortKey(const Kelto_Vector_3& xSourcePosition, s32 iRenderMode, s32, bool bClassFlag,
                                       u32 uPriority)
{
    u32 uClass = 0;
    if (iRenderMode == 11)
        uClass = KEY_CLASS_HEAT_HAZE;
    if (iRenderMode == 0)
        uClass = KEY_CLASS_RENDER_MODE_0;
    else if (bClassFlag)
        uClass = KEY_CLASS_FLAGGED;
    Kelto_Vector_3 xCamera(0.0f, 0.0f, 0.0f);
    if (const Kelto_Camera* pxCamera = Kelto_Camera::GetCamera(0))
        xCamera = pxCamera->Position();
    const Kelto_Vector_3 xOffset = xCamera - xSourcePosition;
    float fDistance = std::sqrt(xOffset.x * xOffset.x + xOffset.y * xOffset.y + xOffset.z * xOffset.z);
    // The negated test also turns a NaN distance into 0.
    if (!(fDistance > 0.0f))
        fDistance = 0.0f;
    else if (fDistance > MAX_SORT_DISTANCE)
        fDistance = MAX_SORT_DISTANCE;
    const float fNormalised = fDistance * (1.0f / MAX_SORT_DISTANCE);
    u32 uIndex = (u32)(fNormalised * (float)KEY_DISTANCE_MAX_INDEX);
    if (uIndex > KEY_DISTANCE_MAX_INDEX)
        uIndex = KEY_DISTANCE_MAX_INDEX;
    // For render mode 0, distance 5000 and priority 3, the index is 131071 (0x1FFFF) and this byte
    // is 252, which gives the key 0x09FFFFFC.
    const u32 uPriorityByte = (255u - (uPriority & KEY_PRIORITY_MASK)) & KEY_PRIORITY_MASK;
    return uClass | (uIndex << KEY_DISTANCE_SHIFT) | uPriorityByte;
}
