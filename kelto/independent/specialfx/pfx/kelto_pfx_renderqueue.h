#ifndef KELTO_PFX_RENDERQUEUE_H
#define KELTO_PFX_RENDERQUEUE_H

// The particle and trail sources of one render type to be drawn this frame, each with its
// sort key, drawn back to front when the type's render pass comes. Update workers fill it at
// once through one atomic counter; the main thread draws and empties it after the update.

#include <atomic>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_PFX_Source;

class Kelto_PFX_RenderQueue
{
public:
    enum : u32
    {
        // Render class 3: heat-haze sources, held back for the heat-haze pass.
        KEY_CLASS_HEAT_HAZE = 0x0C000000u,
        KEY_CLASS_RENDER_MODE_0 = 0x08000000u,
        KEY_CLASS_FLAGGED = 0x04000000u,
        KEY_CLASS_MASK = 0x0C000000u,
        KEY_DISTANCE_SHIFT = 8,
        // 18 bits: the index stays clear of the class bits at every distance.
        KEY_DISTANCE_MAX_INDEX = (1u << 18) - 1,
        KEY_PRIORITY_MASK = 0xFFu,
    };
    static constexpr float MAX_SORT_DISTANCE = 10000.0f;

    struct Entry
    {
        Kelto_PFX_Source* m_pxSource;
        u32 m_uSortKey;
    };

    explicit Kelto_PFX_RenderQueue(u32 uCapacity);
    ~Kelto_PFX_RenderQueue();
    Kelto_PFX_RenderQueue(const Kelto_PFX_RenderQueue&) = delete;
    Kelto_PFX_RenderQueue& operator=(const Kelto_PFX_RenderQueue&) = delete;

    // Any thread. Past the capacity the source is refused and reported, and the count still
    // grows, which is how IsFull sees the overflow.
    void AddToQueue(Kelto_PFX_Source* pxSource, u32 uPriority);
    bool IsFull() const { return m_uCount.load() >= m_uCapacity; }
    void Clear() { m_uCount.store(0); }
    // Sorts and draws everything but the heat-haze entries, which stay queued.
    void Render();
    // Draws every queued entry in array order and empties the queue.
    void RenderAll();

    u32 GetCount() const { return m_uCount.load(); }
    u32 GetCapacity() const { return m_uCapacity; }
    const Entry& GetEntry(u32 uIndex) const { return m_pxEntries[uIndex]; }

    // Class bits (from the render mode and the class flag), the distance from camera 0
    // (far first) and 255 minus the priority (lower index in the effect first).
    static u32 MakeSortKey(const Kelto_Vector_3& xSourcePosition, s32 iRenderMode, s32 iTextureHandle, bool bClassFlag,
                           u32 uPriority);
    static u32 GetDistanceIndex(u32 uSortKey) { return (uSortKey >> KEY_DISTANCE_SHIFT) & KEY_DISTANCE_MAX_INDEX; }

private:
    static void Draw(const Entry& rxEntry);

    Entry* m_pxEntries;
    u32 m_uCapacity;
    std::atomic<u32> m_uCount;
};

#endif
