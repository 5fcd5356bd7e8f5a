#ifndef KELTO_TEXTURE_STREAMING_H
#define KELTO_TEXTURE_STREAMING_H

// Keeps a level's streamable textures resident or not by how near and how much in view the
// things that use them are. Each rendered frame Update collects priorities (the environment
// renderer's strips, the renderables near each camera), picks at most one texture to load,
// handed to the thread "TextureStreamingThread", and at most one to evict. An evicted texture
// is released three Updates later unless a pass saves it.
//
// The semaphore "KTSS_LoadingThreadReady" is one token meaning the loader is idle: the
// selection runs only while Update holds it, and Update either hands the loader work or gives
// the token back. The load lock serialises platform loads and lets a reset wait for one.

#include <atomic>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Animation;
class Kelto_Bounding_Box;
class Kelto_Vector_3;

class Kelto_Streaming_Texture
{
public:
    enum Status : s32
    {
        KST_NOT_LOADED = 0,
        KST_LOADING = 1,
        KST_LOADED = 2,
        KST_UNLOAD_NOW = 3,
        KST_UNLOAD_NEXT_FRAME = 4,
        KST_UNLOAD_REQUESTED = 5,
    };

    // The four words of the level's list; caches the texture index.
    void Initialise(u32 uHash, u32 uPlatformWord, u32 uSize, u32 uPlatformWord2);
    // Looks the index up while it is unresolved and keeps it.
    s32 GetTextureIndex();
    // Keeps the larger of this and an earlier priority of the current priority frame.
    void SetPriority(u32 uPriority);
    // 0 unless set in the current priority frame.
    u32 GetPriority() const;
    s32 GetStatus() const { return m_iStatus.load(std::memory_order_acquire); }
    void SetStatus(s32 iStatus) { m_iStatus.store(iStatus, std::memory_order_release); }
    u32 GetHash() const { return m_uHash; }
    u32 GetSize() const { return m_uSize; }
    u32 GetPlatformWord() const { return m_uPlatformWord; }
    u32 GetPlatformWord2() const { return m_uPlatformWord2; }
    u32 GetPriorityFrame() const { return m_uPriorityFrame; }
    bool IsForcedUnload() const { return m_bForcedUnload; }
    void SetForcedUnload(bool bForced) { m_bForcedUnload = bForced; }
    // Back to the state of an empty list entry.
    void Clear();

    u32 m_uHash = 0;
    u32 m_uPlatformWord = 0;
    u32 m_uSize = 0;
    u32 m_uPlatformWord2 = 0;
    s32 m_iTextureIndex = -1;
    u32 m_uPriority = 0;
    u32 m_uPriorityFrame = 0;
    std::atomic<s32> m_iStatus{KST_NOT_LOADED};
    s32 m_iPlatformData = -1;
    bool m_bForcedUnload = false;
};

static const u32 KELTO_TEXTURE_STREAMING_MAX_ENTRIES = 2048;
static const u32 KELTO_TEXTURE_STREAMING_MAX_LOADED = 512;

class Kelto_Texture_Streaming_System
{
public:
    static void Initialise();
    static void StopLoadingThread();
    static void Shutdown();
    static void Reset();
    // The render-sequence step "Texture Streaming System Update".
    static void Update();
    static void GatherRequests();
    static void GatherEntityRequests();
    static u32 LoadNextTextureNow();
    static void SetTexturePriority(s32 iTextureIndex, u32 uPriority);
    static bool IsTextureStreamed(s32 iTextureIndex);
    static bool IsTextureLoaded(s32 iTextureIndex);
    // The priority an animation's bounds give from the current camera, passed to the
    // platform's request when above 0; nothing unless bit 0 of its first skin's flag word is set.
    static u32 RequestForEntity(Kelto_Animation* pxAnimation);
    // The priority of a box seen from a camera at xCamera looking along xForward.
    static u32 GetPriorityForBox(const Kelto_Bounding_Box& xBounds, const Kelto_Vector_3& xCamera,
                                 const Kelto_Vector_3& xForward);
    static f32 GetStreamingRadius();
    static void SetStreamingRadius(f32 fRadius);
    // Null from KELTO_TEXTURE_STREAMING_MAX_ENTRIES on.
    static Kelto_Streaming_Texture* GetEntry(u32 uIndex);
    static void UnloadAll();
    static void SetLoadingDelay(f32 fSeconds);
    static u32 GetHighestUnloadedPriority();
    static bool LoadTextureNow(s32 iTextureIndex, bool bReload);

    // The level's list, from its "TXST" chunk.
    static void SetStreamingFileName(const char* szName);
    // Refuses (with a report) a list longer than the entry table, keeping its first entries.
    static void SetEntryCount(u32 uCount);
    static u32 GetEntryCount();
    static u32 GetLoadedCount();
    static u32 GetSavedCount();
    static f32 GetBufferUsed();
    static bool IsLoadingThreadRunning();
    // How often the loader has gone idle (it counts after giving its token back), and whether
    // the last selection handed it an entry.
    static u32 GetLoaderIdleCount();
    static bool IsLoadRequested();

    // Tests swap the platform load (which leaves its entry alone here) for their own.
    typedef void (*LoadFunction)(Kelto_Streaming_Texture& rxEntry);
    static void SetLoadFunction(LoadFunction pfnLoad);
    // Tests size the platform's free texture memory; null restores the platform's answer.
    typedef s32 (*FreeMemoryFunction)();
    static void SetFreeMemoryFunction(FreeMemoryFunction pfnFreeMemory);
};

#endif
