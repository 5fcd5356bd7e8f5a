#ifndef KELTO_SORTEDRENDER_H
#define KELTO_SORTEDRENDER_H

// The queue of entity animations drawn in one render frame: opaque items sorted
// by texture (runs of one skin drawn together), transparent items back to front
// in a later pass. It also keeps the stack of custom renderers that game
// entities push around their own drawing. Run by the render steps
// "SortedRender Start", "SortedRender End" and "Transparent Entity Render".
// Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Animation;
class Kelto_Vector_3;

static const u32 KELTO_SORTEDRENDER_STORAGESIZE = 65536;
static const u32 KELTO_SORTEDRENDER_QUEUESIZE = 512;

class Kelto_SortedRenderItem
{
public:
    enum : u32
    {
        TYPE_SKINNED_ANIMATION = 1,
        TYPE_HIERARCHY_ANIMATION = 2,
        TRANSPARENT_BIT = 0x80000000u,
    };

    void SetDistanceSortKey(u32 uView, const Kelto_Vector_3& xPosition, bool bFarToNear);
    void SetTextureSortKey(s32 iTextureID, bool bHigh);
    void SetSecondaryKey(u32 uKey) { m_uSecondaryKey = uKey; }

    u32 m_uType;
    u32 m_uSortKey;
    // Equal non-zero keys may be drawn together; 0 draws alone.
    u32 m_uSecondaryKey;
};

// An animation queued for drawing.
class Kelto_SortedRenderAnimationItem : public Kelto_SortedRenderItem
{
public:
    Kelto_Animation* m_pxAnimation;
    u32 m_uViewMask;
    u32 m_uRenderArgument;
};

// Game entities derive from this to take over their animations or draw at the end of the frame.
class Kelto_SortedRender_CustomRenderer
{
public:
    Kelto_SortedRender_CustomRenderer() : m_pxStackPrevious(nullptr), m_pxRenderListNext(nullptr), m_bIsInRenderList(false)
    {
    }
    virtual ~Kelto_SortedRender_CustomRenderer() {}
    // True when the renderer draws the animation itself (nothing is queued for it).
    virtual bool HandleAnimation(Kelto_Animation*) { return false; }
    virtual void Render() {}
    virtual void RenderTransparent() {}

    Kelto_SortedRender_CustomRenderer* m_pxStackPrevious;
    Kelto_SortedRender_CustomRenderer* m_pxRenderListNext;
    bool m_bIsInRenderList;
};

class Kelto_SortedRender
{
public:
    static void Start();
    static void End();
    static void RenderTransparentItems();
    static bool IsActive();
    static bool IsTransparentPass();
    // The skybox drawing marks its own transparent pass.
    static void SetTransparentPass(bool bOn);

    // Null for a size outside [head size, storage size): nothing is queued then.
    static Kelto_SortedRenderItem* AllocateItem(u32 uSize);
    static bool AddAnimation(Kelto_Animation* pxAnimation, u32 uViewMask, u32 uRenderArgument);

    static void PushCustomRenderer(Kelto_SortedRender_CustomRenderer* pxRenderer);
    static Kelto_SortedRender_CustomRenderer* PopCustomRenderer();
    static void ClearRenderList();

    static int CompareItems(const Kelto_SortedRenderItem* pxA, const Kelto_SortedRenderItem* pxB);
    static void RenderItem(const Kelto_SortedRenderItem* pxItem);
    static bool IsBatchingEnabled();

    // The queue as the last End sorted it, for diagnostics and tests.
    static u32 GetQueueSize();
    static const Kelto_SortedRenderItem* GetQueuedItem(u32 uIndex);
    static s32 GetFirstTransparentIndex();
    static u32 GetPeakStorageUsed();
    static u32 GetPeakQueueSize();
    static Kelto_SortedRender_CustomRenderer* GetRenderListHead();

    // Tests watch the platform draws: each run (first index, count) and each item drawn alone.
    typedef void (*RunObserver)(u32 uFirst, u32 uCount);
    typedef void (*ItemObserver)(const Kelto_SortedRenderItem* pxItem);
    static void SetObservers(RunObserver pfnRun, ItemObserver pfnItem);
};

#endif
