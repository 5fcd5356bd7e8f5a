/*
 * Collects items between Start and End, orders them by a 32-bit key and passes them on to be
 * drawn. AllocateItem carves items out of one static buffer and lists pointers to them in
 * s_apxQueue; End sorts the pointers and leaves the items where they are. The top bit of the key
 * puts transparent items behind opaque ones, so RenderTransparentItems can later draw the tail of
 * the same queue, provided that Start has not emptied it in between. Custom renderers sit on a
 * stack, whose top may claim an animation, and on a render list walked by both drawing passes.
 */
#include "kelto/independent/rendering/kelto_sortedrender.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"

namespace
{
// Items hold pointers: each is placed at the next 8-byte boundary so that reading
// them is aligned.
const u32 uITEM_ALIGNMENT = 8;

// Items are placed one behind another and not freed singly: Start takes back the whole buffer by
// setting s_uStorageUsed to 0. A pointer to an item is good only until then.
alignas(16) u8 s_aucStorage[KELTO_SORTEDRENDER_STORAGESIZE];
u32 s_uStorageUsed = 0;
Kelto_SortedRenderItem* s_apxQueue[KELTO_SORTEDRENDER_QUEUESIZE];
s32 s_iQueueSize = 0;
// Index in the sorted queue where the transparent tail begins; -1 before End has sorted, when
// nothing is transparent and once the tail has been drawn.
s32 s_iFirstTransparent = -1;
bool s_bActive = false;
bool s_bTransparentPass = false;
u32 s_uPeakStorage = 0;
u32 s_uPeakQueue = 0;
Kelto_SortedRender_CustomRenderer* s_pxCustomRendererStack = nullptr;
Kelto_SortedRender_CustomRenderer* s_pxRenderList = nullptr;
Kelto_SortedRender::RunObserver s_pfnRunObserver = nullptr;
Kelto_SortedRender::ItemObserver s_pfnItemObserver = nullptr;

void DrawRun(u32 uFirst, u32 uCount)
{
    if (s_pfnRunObserver)
        s_pfnRunObserver(uFirst, uCount);
    // The platform draws the run; nothing is drawn on this server.
}

// Skinned skins carry vertices of their own; a plain hierarchy has none.
bool IsSkinned(const Kelto_Hierarchy* pxSkin)
{
    return pxSkin->m_uNumberOfVertices > 0;
}

bool IsTransparent(const Kelto_Animation& rxAnimation)
{
    // The platform's material query for skin 0 answers no on this server.
    return rxAnimation.GetTintColour().a != 1.0f;
}

// Both keys start at 0. The caller must set the sort key before it allocates another item, since
// that allocation may sort and draw the queue.
Kelto_SortedRenderAnimationItem* QueueAnimation(Kelto_Animation* pxAnimation, u32 uType, u32 uViewMask,
                                                u32 uRenderArgument)
{
    Kelto_SortedRenderItem* pxItem = Kelto_SortedRender::AllocateItem(sizeof(Kelto_SortedRenderAnimationItem));
    if (!pxItem)
        return nullptr;
    Kelto_SortedRenderAnimationItem* pxAnimationItem = new (pxItem) Kelto_SortedRenderAnimationItem();
    pxAnimationItem->m_uType = uType;
    pxAnimationItem->m_uSortKey = 0;
    pxAnimationItem->m_uSecondaryKey = 0;
    pxAnimationItem->m_pxAnimation = pxAnimation;
    pxAnimationItem->m_uViewMask = uViewMask;
    pxAnimationItem->m_uRenderArgument = uRenderArgument;
    return pxAnimationItem;
}
} // namespace

// The key counts thousandths of a unit. At 12.5 units it is 12500; far to near it becomes
// 0x7FFFFFFF - 12500 plus the top bit, which is smaller than the key for 3 units, so the farther
// item sorts first. The call leaves uView as the current camera.
void Kelto_SortedRenderItem::SetDistanceSortKey(u32 uView, const Kelto_Vector_3& xPosition, bool bFarToNear)
{
    Kelto_Camera::SetCurrentCamera(uView);
    const f32 fDistance = (Kelto_Camera::GetPosition() - xPosition).Magnitude();
    // The clamp holds the product to 2,000,000,000, below 0x7FFFFFFF, so the subtraction cannot
    // wrap and a near-to-far key keeps its top bit clear.
    const u32 uKey = static_cast<u32>(std::lround(static_cast<double>(std::min(fDistance, 2000000.0f)) * 1000.0));
    m_uSortKey = bFarToNear ? ((0x7FFFFFFFu - uKey) | TRANSPARENT_BIT) : uKey;
    m_uSecondaryKey = 0;
}

// The low 16 bits hold the texture id plus one, so -1 becomes 0; the platform's bits start at bit
// 16. Id 4 with platform bits 2 gives 0x20005. Ids up to 65534 and platform bits below 0x8000 stay
// inside their fields. The secondary key is cleared, so SetSecondaryKey has to come after this
// call.
void Kelto_SortedRenderItem::SetTextureSortKey(s32 iTextureID, bool bHigh)
{
    KELTO_ASSERT(-1 <= iTextureID, "-1 == KELTO_TEXTURE_NONE && KELTO_TEXTURE_NONE <= iTexID");
    const u32 uPlatformBits = Platform_SortedRenderGetKeyHook(this);
    m_uSortKey = static_cast<u32>(iTextureID + 1) | (uPlatformBits << 16) | (bHigh ? TRANSPARENT_BIT : 0u);
    m_uSecondaryKey = 0;
}

void Kelto_SortedRender::Start()
{
    KELTO_ASSERT(!s_bActive, "!s_bActive");
    s_bActive = true;
    s_iQueueSize = 0;
    s_uStorageUsed = 0;
    s_iFirstTransparent = -1;
    s_bTransparentPass = false;
}

// Closes the queue and draws it, but leaves its contents for RenderTransparentItems and the query
// methods. With an empty queue it returns before the hooks and the custom renderers' Render.
void Kelto_SortedRender::End()
{
    KELTO_ASSERT(s_bActive, "s_bActive");
    if (!s_bActive)
        return;
    s_bActive = false;
    if (s_iQueueSize == 0)
        return;
    // Stable, so items with equal keys are drawn in the order they were queued.
    std::stable_sort(s_apxQueue, s_apxQueue + s_iQueueSize,
                     [](const Kelto_SortedRenderItem* a, const Kelto_SortedRenderItem* b) { return CompareItems(a, b) < 0; });
    s_bTransparentPass = false;
    s_iFirstTransparent = -1;
    Platform_SortedRenderBeginHook();
    // Keys compare as unsigned numbers, so those with the top bit form one block at the end, and
    // the first hit marks its start.
    for (s32 i = 0; i < s_iQueueSize; ++i)
        if (s_iFirstTransparent < 0 && (s_apxQueue[i]->m_uSortKey & Kelto_SortedRenderItem::TRANSPARENT_BIT))
            s_iFirstTransparent = i;
    if (!IsBatchingEnabled())
    {
        for (s32 i = 0; i < s_iQueueSize; ++i)
            RenderItem(s_apxQueue[i]);
    }
    else
    {
        // Neighbours with the same non-zero secondary key form a run. Keys 0, 7, 7, 9 give
        // DrawRun(0, 1), DrawRun(1, 2) and, from the call after the loop, DrawRun(3, 1). An open
        // run is closed before a zero key is drawn, which keeps the draws in queue order.
        s32 iRunStart = -1;
        u32 uRunKey = 0;
        for (s32 i = 0; i < s_iQueueSize; ++i)
        {
            const u32 uKey = s_apxQueue[i]->m_uSecondaryKey;
            if (iRunStart >= 0 && (uKey == 0 || uKey != uRunKey))
            {
                DrawRun(static_cast<u32>(iRunStart), static_cast<u32>(i - iRunStart));
                iRunStart = -1;
            }
            if (uKey == 0)
            {
                DrawRun(static_cast<u32>(i), 1);
                continue;
            }
            if (iRunStart < 0)
            {
                iRunStart = i;
                uRunKey = uKey;
            }
        }
        if (iRunStart >= 0)
            DrawRun(static_cast<u32>(iRunStart), static_cast<u32>(s_iQueueSize - iRunStart));
    }
    for (Kelto_SortedRender_CustomRenderer* p = s_pxRenderList; p; p = p->m_pxRenderListNext)
        p->Render();
    Platform_SortedRenderEndHook();
}

// Draws the tail marked by End, then calls the custom renderers and empties their list. Resetting
// s_iFirstTransparent keeps a second call from drawing the tail again. Without a tail the custom
// renderers still get their turn, but outside the platform's begin and end hooks.
void Kelto_SortedRender::RenderTransparentItems()
{
    if (s_iQueueSize > 0 && s_iFirstTransparent >= 0)
    {
        s_bTransparentPass = true;
        Platform_SortedRenderBeginHook();
        for (s32 i = s_iFirstTransparent; i < s_iQueueSize; ++i)
            RenderItem(s_apxQueue[i]);
        for (Kelto_SortedRender_CustomRenderer* p = s_pxRenderList; p; p = p->m_pxRenderListNext)
            p->RenderTransparent();
        ClearRenderList();
        Platform_SortedRenderEndHook();
        s_bTransparentPass = false;
        s_iFirstTransparent = -1;
        return;
    }
    s_bTransparentPass = true;
    for (Kelto_SortedRender_CustomRenderer* p = s_pxRenderList; p; p = p->m_pxRenderListNext)
        p->RenderTransparent();
    ClearRenderList();
    s_bTransparentPass = false;
}

bool Kelto_SortedRender::IsActive()
{
    return s_bActive;
}

bool Kelto_SortedRender::IsTransparentPass()
{
    return s_bTransparentPass;
}

void Kelto_SortedRender::SetTransparentPass(bool bOn)
{
    s_bTransparentPass = bOn;
}

// The item enters the queue at once, while its bytes may still hold an older item. The caller must
// construct it and set its type before the queue is drawn.
Kelto_SortedRenderItem* Kelto_SortedRender::AllocateItem(u32 uSize)
{
    const bool bSizeValid = uSize >= sizeof(Kelto_SortedRenderItem) && uSize < KELTO_SORTEDRENDER_STORAGESIZE;
    KELTO_ASSERT(bSizeValid, "uSize>=sizeof(Kelto_SortedRenderItem) && uSize < KELTO_SORTEDRENDER_STORAGESIZE");
    // Such an item could not be placed inside the storage whatever the queue held.
    if (!bSizeValid)
        return nullptr;
    const u32 uPlace = (s_uStorageUsed + uITEM_ALIGNMENT - 1) & ~(uITEM_ALIGNMENT - 1);
    const bool bStorageRoom = uPlace + uSize <= KELTO_SORTEDRENDER_STORAGESIZE;
    const bool bQueueRoom = s_iQueueSize < static_cast<s32>(KELTO_SORTEDRENDER_QUEUESIZE);
    // A full queue is drawn and restarted to make room. With 8-byte pointers an animation item
    // takes 32 bytes, so 512 of them need 16384 bytes: a queue of animations runs out of places
    // long before it runs out of storage.
    if (!bStorageRoom || !bQueueRoom)
    {
        if (!bStorageRoom)
            KELTO_ASSERT(false, "Not enough space to store details of all items that need to be sorted.");
        else
            KELTO_ASSERT(false, "Too many items to sort this frame");
        End();
        Start();
    }
    // Worked out again because the restart sets s_uStorageUsed back to 0.
    const u32 uAt = (s_uStorageUsed + uITEM_ALIGNMENT - 1) & ~(uITEM_ALIGNMENT - 1);
    Kelto_SortedRenderItem* pxItem = reinterpret_cast<Kelto_SortedRenderItem*>(&s_aucStorage[uAt]);
    s_uStorageUsed = uAt + uSize;
    s_apxQueue[s_iQueueSize++] = pxItem;
    s_uPeakStorage = std::max(s_uPeakStorage, s_uStorageUsed);
    s_uPeakQueue = std::max(s_uPeakQueue, static_cast<u32>(s_iQueueSize));
    return pxItem;
}

// True means that the custom renderer on top of the stack took the animation. False is returned
// for a queued animation as well as a refused one, so it does not signal failure.
bool Kelto_SortedRender::AddAnimation(Kelto_Animation* pxAnimation, u32 uViewMask, u32 uRenderArgument)
{
    KELTO_ASSERT(s_bActive, "s_bActive");
    if (!s_bActive || !pxAnimation)
        return false;
    const Kelto_Hierarchy* pxSkin = pxAnimation->GetSkin(0);
    KELTO_ASSERT(pxSkin, "pxSkin");
    if (!pxSkin)
        return false;
    if (s_pxCustomRendererStack && s_pxCustomRendererStack->HandleAnimation(pxAnimation))
        return true;
    const u32 uType = IsSkinned(pxSkin) ? Kelto_SortedRenderItem::TYPE_SKINNED_ANIMATION
                                        : Kelto_SortedRenderItem::TYPE_HIERARCHY_ANIMATION;
    if (IsTransparent(*pxAnimation))
    {
        // Distance differs between cameras, so each requested view gets its own item with a
        // one-bit mask. With three cameras and mask 5, view 2 is queued with mask 4, then view 0
        // with mask 1.
        for (s32 iView = Kelto_Camera::GetNumberOfCameras() - 1; iView >= 0; --iView)
        {
            const u32 uBit = 1u << iView;
            if (!(uViewMask & uBit))
                continue;
            if (Kelto_SortedRenderAnimationItem* pxItem = QueueAnimation(pxAnimation, uType, uBit, uRenderArgument))
                pxItem->SetDistanceSortKey(static_cast<u32>(iView), pxAnimation->GetPosition(), true);
        }
        return false;
    }
    if (Kelto_SortedRenderAnimationItem* pxItem = QueueAnimation(pxAnimation, uType, uViewMask, uRenderArgument))
    {
        // The platform's texture of skin 0: none on this server.
        pxItem->SetTextureSortKey(-1, false);
        // The skin's hash lets End join neighbours into a run. It has to follow SetTextureSortKey,
        // which clears the secondary key.
        if (IsBatchingEnabled())
            pxItem->SetSecondaryKey(pxSkin->GetHashID());
    }
    return false;
}

void Kelto_SortedRender::PushCustomRenderer(Kelto_SortedRender_CustomRenderer* pxRenderer)
{
    if (!pxRenderer)
        return;
    KELTO_ASSERT(pxRenderer->m_pxStackPrevious == nullptr, "Tried to push a custom renderer twice");
    KELTO_ASSERT(!pxRenderer->m_bIsInRenderList, "Tried to push a custom renderer twice");
    if (pxRenderer->m_pxStackPrevious)
        return;
    pxRenderer->m_pxStackPrevious = s_pxCustomRendererStack;
    s_pxCustomRendererStack = pxRenderer;
    // The flag outlasts a pop, so a renderer pushed again before the list is cleared is not linked
    // a second time, which would turn the list into a loop.
    if (!pxRenderer->m_bIsInRenderList)
    {
        pxRenderer->m_pxRenderListNext = s_pxRenderList;
        s_pxRenderList = pxRenderer;
        pxRenderer->m_bIsInRenderList = true;
    }
}

// Leaves the renderer in the render list, so it must stay alive until ClearRenderList has run,
// even though it is off the stack.
Kelto_SortedRender_CustomRenderer* Kelto_SortedRender::PopCustomRenderer()
{
    KELTO_ASSERT(s_pxCustomRendererStack, "Called PopCustomRenderer when nothing on the stack");
    Kelto_SortedRender_CustomRenderer* pxTop = s_pxCustomRendererStack;
    if (!pxTop)
        return nullptr;
    s_pxCustomRendererStack = pxTop->m_pxStackPrevious;
    pxTop->m_pxStackPrevious = nullptr;
    return pxTop;
}

void Kelto_SortedRender::ClearRenderList()
{
    Kelto_SortedRender_CustomRenderer* p = s_pxRenderList;
    while (p)
    {
        // The link is read before it is cleared, or the walk would end after the first renderer.
        Kelto_SortedRender_CustomRenderer* pxNext = p->m_pxRenderListNext;
        p->m_pxRenderListNext = nullptr;
        p->m_bIsInRenderList = false;
        p = pxNext;
    }
    s_pxRenderList = nullptr;
}

int Kelto_SortedRender::CompareItems(const Kelto_SortedRenderItem* pxA, const Kelto_SortedRenderItem* pxB)
{
    if (pxA->m_uSortKey != pxB->m_uSortKey)
        return pxA->m_uSortKey < pxB->m_uSortKey ? -1 : 1;
    if (pxA->m_uSecondaryKey != pxB->m_uSecondaryKey)
        return pxA->m_uSecondaryKey < pxB->m_uSecondaryKey ? -1 : 1;
    return 0;
}

void Kelto_SortedRender::RenderItem(const Kelto_SortedRenderItem* pxItem)
{
    // The cast below relies on this check, since AllocateItem can hand out items that are not
    // animation items.
    if (pxItem->m_uType != Kelto_SortedRenderItem::TYPE_SKINNED_ANIMATION &&
        pxItem->m_uType != Kelto_SortedRenderItem::TYPE_HIERARCHY_ANIMATION)
    {
        KELTO_ASSERT(false, "Invalid item type.");
        return;
    }
    if (s_pfnItemObserver)
        s_pfnItemObserver(pxItem);
    const Kelto_SortedRenderAnimationItem* pxAnimationItem = static_cast<const Kelto_SortedRenderAnimationItem*>(pxItem);
    Platform_SortedRenderItemHook(pxItem, pxAnimationItem->m_uViewMask);
    Kelto_Hierarchy_System::Render(pxAnimationItem->m_pxAnimation, static_cast<s32>(pxAnimationItem->m_uRenderArgument),
                                   pxAnimationItem->m_uViewMask);
}

bool Kelto_SortedRender::IsBatchingEnabled()
{
    return Kelto_Hierarchy_System::IsInstancingEnabled();
}

u32 Kelto_SortedRender::GetQueueSize()
{
    return static_cast<u32>(s_iQueueSize);
}

const Kelto_SortedRenderItem* Kelto_SortedRender::GetQueuedItem(u32 uIndex)
{
    return uIndex < static_cast<u32>(s_iQueueSize) ? s_apxQueue[uIndex] : nullptr;
}

s32 Kelto_SortedRender::GetFirstTransparentIndex()
{
    return s_iFirstTransparent;
}

u32 Kelto_SortedRender::GetPeakStorageUsed()
{
    return s_uPeakStorage;
}

u32 Kelto_SortedRender::GetPeakQueueSize()
{
    return s_uPeakQueue;
}

Kelto_SortedRender_CustomRenderer* Kelto_SortedRender::GetRenderListHead()
{
    return s_pxRenderList;
}

void Kelto_SortedRender::SetObservers(RunObserver pfnRun, ItemObserver pfnItem)
{
    s_pfnRunObserver = pfnRun;
    s_pfnItemObserver = pfnItem;
}
