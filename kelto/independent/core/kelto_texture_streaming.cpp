/*
 * Decides which of the level's streamed textures are in memory. Requests from the environment
 * strips and from renderables near the active cameras give entries a priority. Update ranks the
 * entries, asks for an unload when room is short and hands at most one load to a loader thread
 * through a pair of semaphores. The load itself runs under one lock, which the calls that load on
 * the caller's own thread also take. Unloads pass through several states, one per Update, so a
 * texture wanted again can still be kept. Initialise must come before Update, and Reset empties
 * the list between levels.
 */
#include "kelto/independent/core/kelto_texture_streaming.h"

#include <cmath>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_multithread.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/rendering/kelto_environment_renderer.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"

namespace
{
// Half the side of the box searched around each active camera. It is separate from the streaming
// radius: raising that radius does not widen this search.
const f32 SEARCH_DISTANCE = 30.0f;
// A loaded texture counts as stale once its last request is more than this many frames old: last
// requested in frame 400, it is still kept in 500 and stale in 501.
const u32 UNREQUESTED_FRAMES = 100;
const f32 EVICT_OLDEST_BUFFER_USE = 0.9f;

Kelto_Streaming_Texture s_axStreamingTextures[KELTO_TEXTURE_STREAMING_MAX_ENTRIES];
// Maps a texture index to its entry number, -1 for a texture that is not streamed. Entry numbers
// have to fit an s16.
s16 s_asTextureToEntry[KELTO_TEXTURE_MAX_TEXTURES];
u32 s_uEntryCount = 0;
u32 s_uLoadedCount = 0;
u32 s_uMemoryUsed = 0;
f32 s_fBufferUsed = 0.0f;
u32 s_uLowestLoadedPriority = 0xFFFFFFFFu;
u32 s_uHighestUnloadedPriority = 0;
// Counts the unloads that were called off because the texture was wanted again, since the last
// Reset.
s32 s_iSavedCount = 0;
// The stamp that makes a priority current. Moving it on turns every priority with an older stamp
// into 0 without touching the entries.
u32 s_uPriorityFrame = 0;
// The entry the loader thread is to load, null for none. Storing it does not wake the thread; only
// a release of s_pxLoadRequired does.
std::atomic<Kelto_Streaming_Texture*> s_pxRequest{nullptr};
bool s_bFileOpen = false;
std::atomic<bool> s_bRunning{false};
std::atomic<bool> s_bThreadAlive{false};
std::atomic<u32> s_uLoaderIdleCount{0};
Kelto_String s_xFileName;
Kelto_Semaphore* s_pxLoadRequired = nullptr;
Kelto_Semaphore* s_pxThreadTerminated = nullptr;
// Works as a token: the loader gives it when it is about to wait, and Update must take it before
// it may choose a new request. This keeps Update from replacing a request the thread is still
// working on.
Kelto_Semaphore* s_pxThreadReady = nullptr;
f32 s_fStreamingRadius = 30.0f;
std::atomic<f32> s_fLoadingDelay{0.0f};
// The plain value the console edits. Update copies it into the atomic above, which is the one the
// loader thread reads.
f32 s_fLoadingDelayVariable = 0.0f;
bool s_bDisplayDebugInfo = false;
Kelto_Texture_Streaming_System::LoadFunction s_pfnLoad = nullptr;
Kelto_Texture_Streaming_System::FreeMemoryFunction s_pfnFreeMemory = nullptr;

// Held for the whole of a platform load, so loads on the loader thread and on a caller's thread
// never overlap. As a function-local static it is built on first use, whatever the order of static
// initialisation.
Kelto_Mutex& LoadLock()
{
    static Kelto_Mutex s_xLock;
    return s_xLock;
}

// An installed load function replaces the platform hook entirely. Whichever runs must set the
// entry's status itself: the callers here do not mark the entry as loaded afterwards.
void PlatformLoad(Kelto_Streaming_Texture& rxEntry)
{
    if (s_pfnLoad)
        s_pfnLoad(rxEntry);
    else
        Platform_TextureStreamingLoadHook(&rxEntry);
}

void PlatformUnload(Kelto_Streaming_Texture& rxEntry)
{
    Platform_TextureStreamingReleaseHook(&rxEntry);
}

// A negative answer counts as no limit and becomes the largest s32, so the size comparisons in
// Update and LoadNextTextureNow need no special case.
s32 FreeTextureMemory()
{
    const s32 iFree = s_pfnFreeMemory ? s_pfnFreeMemory() : Platform_TextureStreamingGetFreeMemoryHook();
    return iFree < 0 ? 0x7FFFFFFF : iFree;
}

// The used share of 2 GiB: 1 GiB of loaded textures gives 0.5. No free memory at all counts as
// full, whatever the sum of the entries says.
f32 BufferUsedFor(s32 iFree)
{
    return iFree == 0 ? 1.0f : (f32)s_uMemoryUsed / 2147483648.0f;
}

// Waits until there are entries, so a level without streamed textures opens no file.
void OpenFileOnce()
{
    if (s_bFileOpen || s_uEntryCount == 0)
        return;
    // Set before the attempt, so a failure is reported once and not again on every Update.
    s_bFileOpen = true;
    const char* szName = s_xFileName.GetString() ? s_xFileName.GetString() : "";
    const bool bOkay = Platform_TextureStreamingOpenFileHook(szName);
    KELTO_ASSERTF(bOkay, "Failed to open streaming textures file (%s)", szName);
}

// Refreshes the texture-to-entry map from the entries' indices.
void MapEntries()
{
    // Runs again on each Update because an entry may be listed before its texture is registered;
    // GetTextureIndex retries the lookup until it succeeds. If two entries name the same texture,
    // the later one wins.
    for (u32 u = 0; u < s_uEntryCount; ++u)
    {
        const s32 iIndex = s_axStreamingTextures[u].GetTextureIndex();
        KELTO_ASSERT(iIndex >= 0, "Code bug: texture not found in level");
        if (iIndex >= 0 && iIndex < KELTO_TEXTURE_MAX_TEXTURES)
            s_asTextureToEntry[iIndex] = (s16)u;
    }
}

void ClearMap()
{
    for (s16& rs : s_asTextureToEntry)
        rs = -1;
}

Kelto_Streaming_Texture* EntryOfTexture(s32 iTextureIndex)
{
    if (iTextureIndex < 0 || iTextureIndex >= KELTO_TEXTURE_MAX_TEXTURES)
        return nullptr;
    const s16 sEntry = s_asTextureToEntry[iTextureIndex];
    // The test against the count matters after the list has shrunk: the map may still hold numbers
    // of entries that were cut off.
    return sEntry >= 0 && (u32)sEntry < s_uEntryCount ? &s_axStreamingTextures[sEntry] : nullptr;
}

void LoaderThread(void*)
{
    while (s_bRunning.load())
    {
        // Ready is given before the wait, so Update can take it and answer with a request. After a
        // load the loop comes back here, which is how Update learns that the thread is free again.
        s_pxThreadReady->Release();
        s_uLoaderIdleCount.fetch_add(1);
        s_pxLoadRequired->Wait();
        Kelto_MutexLock xLock(LoadLock());
        // Read only under the lock. Reset clears the request and then takes the lock, so the
        // thread either finds null here or finishes its load before Reset goes on.
        Kelto_Streaming_Texture* pxRequest = s_pxRequest.load();
        // A wake-up need not mean work: StopLoadingThread releases the same semaphore with the
        // running flag down and no request.
        if (s_bRunning.load() && pxRequest)
        {
            pxRequest->SetStatus(Kelto_Streaming_Texture::KST_LOADING);
            const f32 fDelay = s_fLoadingDelay.load();
            // The sleep happens with the lock held, so an artificial delay also holds up
            // LoadTextureNow, LoadNextTextureNow and Reset.
            if (fDelay > 0.01f)
                Kelto_Thread_System::Sleep(fDelay, false);
            PlatformLoad(*pxRequest);
        }
    }
    s_bThreadAlive.store(false);
    // Freed before the release: the shutdown may report leaks as soon as it sees it.
    Platform_FreeThreadName();
    s_pxThreadTerminated->Release();
}

bool UnloadAllCommand(bool bHelp)
{
    if (bHelp)
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Throws away all loaded textures.");
    else
        Kelto_Texture_Streaming_System::UnloadAll();
    return true;
}

// Each item is looked up first, so a second Initialise does not register it twice.
void RegisterConsoleItems()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_DVS);
    if (!Kelto_CommandConsole::VarExists(u"Render.TextureStreaming.LoadingDelay"))
        Kelto_CommandConsole::AddVar_Float(u"Render.TextureStreaming.LoadingDelay", &s_fLoadingDelayVariable, 0.0f,
                                           1.0f);
    if (!Kelto_CommandConsole::VarExists(u"Render.TextureStreaming.DisplayDebugInfo"))
        Kelto_CommandConsole::AddVar_Bool(u"Render.TextureStreaming.DisplayDebugInfo", &s_bDisplayDebugInfo);
    if (!Kelto_CommandConsole::FindCmd(u"Render.TextureStreaming.UnloadAll", false))
        Kelto_CommandConsole::AddCmd_Void(u"Render.TextureStreaming.UnloadAll", &UnloadAllCommand);
}
} // namespace

void Kelto_Streaming_Texture::Initialise(u32 uHash, u32 uPlatformWord, u32 uSize, u32 uPlatformWord2)
{
    Clear();
    m_uHash = uHash;
    m_uPlatformWord = uPlatformWord;
    m_uSize = uSize;
    m_uPlatformWord2 = uPlatformWord2;
    // Called for its side effect: it caches the index if the texture is already registered. If
    // not, the index stays -1 and MapEntries tries again.
    GetTextureIndex();
}

s32 Kelto_Streaming_Texture::GetTextureIndex()
{
    if (m_iTextureIndex < 0)
        m_iTextureIndex = Kelto_Texture_Management::GetTextureIndex(m_uHash);
    return m_iTextureIndex;
}

// Keeps the highest request of the current frame stamp, since several objects may share a texture:
// 500 followed by 300 stays 500. With a newer stamp the 300 replaces the 500, so a texture's
// priority can fall again.
void Kelto_Streaming_Texture::SetPriority(u32 uPriority)
{
    if (m_uPriorityFrame == s_uPriorityFrame && m_uPriority > uPriority)
        return;
    m_uPriority = uPriority;
    m_uPriorityFrame = s_uPriorityFrame;
}

// A request from an earlier stamp reads as 0, the same as no request.
u32 Kelto_Streaming_Texture::GetPriority() const
{
    return m_uPriorityFrame == s_uPriorityFrame ? m_uPriority : 0;
}

// Only resets the fields. It does not call the platform's release hook, so loaded data has to be
// released beforehand.
void Kelto_Streaming_Texture::Clear()
{
    m_uHash = 0;
    m_uPlatformWord = 0;
    m_uSize = 0;
    m_uPlatformWord2 = 0;
    m_iTextureIndex = -1;
    m_uPriority = 0;
    m_uPriorityFrame = 0;
    SetStatus(KST_NOT_LOADED);
    m_iPlatformData = -1;
    m_bForcedUnload = false;
}

void Kelto_Texture_Streaming_System::Initialise()
{
    Platform_TextureStreamingInitialiseHook();
    ClearMap();
    delete s_pxLoadRequired;
    delete s_pxThreadTerminated;
    delete s_pxThreadReady;
    // Two releases can be pending at once: one from Update for a load and one from
    // StopLoadingThread.
    s_pxLoadRequired = new Kelto_Semaphore("KTSS_TextureLoadRequired", 0, 2);
    s_pxThreadTerminated = new Kelto_Semaphore("KTSS_LoadingThreadTerminated", 0, 1);
    s_pxThreadReady = new Kelto_Semaphore("KTSS_LoadingThreadReady", 0, 1);
    s_uEntryCount = 0;
    s_uLoadedCount = 0;
    s_uMemoryUsed = 0;
    s_fBufferUsed = 0.0f;
    s_pxRequest.store(nullptr);
    // Both flags go up before the thread exists. The thread tests the running flag first and would
    // end at once if it were still false, and StopLoadingThread relies on the alive flag to know
    // that it must wait.
    s_bRunning.store(true);
    s_bThreadAlive.store(true);
    if (!Kelto_Thread_System::CreateThread("TextureStreamingThread", &LoaderThread, nullptr,
                                           KELTO_MULTITHREAD_STACK_DEFAULT))
    {
        KELTO_ASSERT(false, "Failed to start the texture streaming thread");
        // Without a thread nobody gives the ready token, so Update carries on with its unload
        // steps but never requests a load. The cleared alive flag keeps StopLoadingThread from
        // waiting for an end that never comes.
        s_bRunning.store(false);
        s_bThreadAlive.store(false);
    }
    RegisterConsoleItems();
}

// Clears the request and the running flag before the wake-up, so the thread leaves its loop
// without starting another load. A load already under way is finished first, and the wait lasts
// that long. A second call returns at once because the alive flag is down.
void Kelto_Texture_Streaming_System::StopLoadingThread()
{
    if (!s_bThreadAlive.load() || !s_pxLoadRequired)
        return;
    s_pxRequest.store(nullptr);
    s_bRunning.store(false);
    s_pxLoadRequired->Release();
    s_pxThreadTerminated->Wait();
}

void Kelto_Texture_Streaming_System::Shutdown()
{
    // The semaphores go below: a thread still waiting on them must end first.
    StopLoadingThread();
    for (u32 u = 0; u < KELTO_TEXTURE_STREAMING_MAX_ENTRIES; ++u)
    {
        KELTO_ASSERT(s_axStreamingTextures[u].GetStatus() != Kelto_Streaming_Texture::KST_LOADING,
                     "Code bug: streaming texture is loading");
        if (s_axStreamingTextures[u].GetStatus() == Kelto_Streaming_Texture::KST_LOADED)
        {
            PlatformUnload(s_axStreamingTextures[u]);
            s_axStreamingTextures[u].SetStatus(Kelto_Streaming_Texture::KST_NOT_LOADED);
        }
    }
    for (u32 u = 0; u < KELTO_TEXTURE_STREAMING_MAX_ENTRIES; ++u)
    {
        const s32 iStatus = s_axStreamingTextures[u].GetStatus();
        KELTO_ASSERT(iStatus != Kelto_Streaming_Texture::KST_LOADING && iStatus != Kelto_Streaming_Texture::KST_LOADED,
                     "Code bug: streaming texture is loaded");
    }
    delete s_pxLoadRequired;
    delete s_pxThreadTerminated;
    delete s_pxThreadReady;
    s_pxLoadRequired = s_pxThreadTerminated = s_pxThreadReady = nullptr;
    Platform_TextureStreamingShutdownHook();
    // Lets the next session open its file again.
    s_bFileOpen = false;
}

// The loader thread stays alive; only its request is dropped. The request must be cleared before
// the lock is taken, or the thread could begin a load just after the wait. Entries on their way
// out still hold data, so every state except not loaded is released here.
void Kelto_Texture_Streaming_System::Reset()
{
    s_pxRequest.store(nullptr);
    s_iSavedCount = 0;
    {
        // Waits for a load in progress.
        Kelto_MutexLock xLock(LoadLock());
    }
    for (u32 u = 0; u < KELTO_TEXTURE_STREAMING_MAX_ENTRIES; ++u)
    {
        Kelto_Streaming_Texture& rxEntry = s_axStreamingTextures[u];
        const s32 eStatus = rxEntry.GetStatus();
        KELTO_ASSERT(eStatus != Kelto_Streaming_Texture::KST_LOADING, "Code bug: streaming texture is still loading");
        if (eStatus != Kelto_Streaming_Texture::KST_NOT_LOADED)
        {
            PlatformUnload(rxEntry);
            rxEntry.SetStatus(Kelto_Streaming_Texture::KST_NOT_LOADED);
        }
    }
    s_uEntryCount = 0;
    s_uLoadedCount = 0;
    s_uMemoryUsed = 0;
    s_fBufferUsed = 0.0f;
    Platform_TextureStreamingResetHook();
    ClearMap();
    s_bFileOpen = false;
}

void Kelto_Texture_Streaming_System::Update()
{
    Kelto_CPUProfile_Scope xProfile(57, "Texture-streaming Update");
    s_fLoadingDelay.store(s_fLoadingDelayVariable);
    OpenFileOnce();
    MapEntries();
    for (u32 u = 0; u < s_uEntryCount; ++u)
    {
        Kelto_Streaming_Texture& rxEntry = s_axStreamingTextures[u];
        // Each entry moves one step per Update. A texture asked to go in Update N is released in
        // N+3, which leaves the passes of N+1 and N+2 to save it. These steps come before the test
        // of the ready token, so unloading goes on while the loader is busy.
        switch (rxEntry.GetStatus())
        {
        case Kelto_Streaming_Texture::KST_UNLOAD_NOW:
            PlatformUnload(rxEntry);
            rxEntry.SetStatus(Kelto_Streaming_Texture::KST_NOT_LOADED);
            rxEntry.SetForcedUnload(false);
            break;
        case Kelto_Streaming_Texture::KST_UNLOAD_NEXT_FRAME:
            rxEntry.SetStatus(Kelto_Streaming_Texture::KST_UNLOAD_NOW);
            break;
        case Kelto_Streaming_Texture::KST_UNLOAD_REQUESTED:
            rxEntry.SetStatus(Kelto_Streaming_Texture::KST_UNLOAD_NEXT_FRAME);
            break;
        default:
            break;
        }
    }
    if (s_bDisplayDebugInfo)
    {
        const u32 uColour = 0xFFFFFF00u;
        Kelto_DebugText_Printf(20, 20, uColour, 0, "Total textures in world: %d", (int)s_uEntryCount);
        Kelto_DebugText_Printf(20, 21, uColour, 0, "Textures allowed loaded: %d", (int)KELTO_TEXTURE_STREAMING_MAX_LOADED);
        Kelto_DebugText_Printf(20, 22, uColour, 0, "Textures currently loaded: %d", (int)s_uLoadedCount);
        Kelto_DebugText_Printf(20, 23, uColour, 0, "Texture mem allowed: Unlimited");
        Kelto_DebugText_Printf(20, 24, uColour, 0, "Texture mem used: %d kb", (int)(s_uMemoryUsed >> 10));
        Kelto_DebugText_Printf(20, 25, uColour, 0, "Texture buffer used: %02.02f percent", (double)(s_fBufferUsed * 100.0f));
        Kelto_DebugText_Printf(20, 27, uColour, 0, "Highest unloaded priority %d", (int)s_uHighestUnloadedPriority);
        Kelto_DebugText_Printf(20, 28, uColour, 0, "Lowest loaded priority %d", (int)s_uLowestLoadedPriority);
        Kelto_DebugText_Printf(20, 29, uColour, 0, "Number Of Textures Saved from Unload %d", s_iSavedCount);
    }
    const u32 uNow = Kelto_Timers::GetFrameNumber();
    // The loader is still busy, so no choice is made in this Update. The stamp moves on all the
    // same, and the requests gathered so far lapse.
    if (!s_pxThreadReady || !s_pxThreadReady->TryWait())
    {
        s_uPriorityFrame = uNow;
        return;
    }
    Kelto_Environment_Renderer::RequestStripTextures();
    GatherEntityRequests();

    // One pass finds the totals, the loaded texture with the lowest priority and the waiting
    // texture with the highest. Entries that are loading or being unloaded count as neither.
    s_uLoadedCount = 0;
    s_uMemoryUsed = 0;
    s_uHighestUnloadedPriority = 0;
    s_uLowestLoadedPriority = 0xFFFFFFFFu;
    u32 uEvict = 0, uLoad = 0;
    s32 iOldest = -1;
    u32 uOldestFrame = uNow;
    for (u32 u = 0; u < s_uEntryCount; ++u)
    {
        const Kelto_Streaming_Texture& rxEntry = s_axStreamingTextures[u];
        const u32 uPriority = rxEntry.GetPriority();
        const s32 iStatus = rxEntry.GetStatus();
        if (iStatus == Kelto_Streaming_Texture::KST_LOADED)
        {
            ++s_uLoadedCount;
            s_uMemoryUsed += rxEntry.GetSize();
            // Stale textures compete only among themselves for the oldest request. They are kept
            // out of the lowest loaded priority, which therefore describes textures in recent use.
            if (uPriority == 0 && rxEntry.GetPriorityFrame() + UNREQUESTED_FRAMES < uNow)
            {
                if (rxEntry.GetPriorityFrame() < uOldestFrame)
                {
                    iOldest = (s32)u;
                    uOldestFrame = rxEntry.GetPriorityFrame();
                }
            }
            else if (uPriority < s_uLowestLoadedPriority)
            {
                s_uLowestLoadedPriority = uPriority;
                uEvict = u;
            }
        }
        else if (iStatus == Kelto_Streaming_Texture::KST_NOT_LOADED && uPriority > s_uHighestUnloadedPriority)
        {
            s_uHighestUnloadedPriority = uPriority;
            uLoad = u;
        }
    }
    // Calls off an unload while the data is still there. The texture must outrank everything
    // waiting to load and, if anything is waiting, also the lowest loaded texture. With 5000
    // waiting and 7000 lowest loaded, a priority of 9000 is saved and 6000 is not; with nothing
    // waiting, any priority above 0 is enough.
    for (u32 u = 0; u < s_uEntryCount; ++u)
    {
        Kelto_Streaming_Texture& rxEntry = s_axStreamingTextures[u];
        const s32 iStatus = rxEntry.GetStatus();
        if (iStatus < Kelto_Streaming_Texture::KST_UNLOAD_NOW || iStatus > Kelto_Streaming_Texture::KST_UNLOAD_REQUESTED)
            continue;
        const u32 uPriority = rxEntry.GetPriority();
        if (uPriority > s_uHighestUnloadedPriority &&
            (s_uHighestUnloadedPriority == 0 || uPriority > s_uLowestLoadedPriority) && !rxEntry.IsForcedUnload())
        {
            rxEntry.SetStatus(Kelto_Streaming_Texture::KST_LOADED);
            ++s_iSavedCount;
        }
    }
    // Only now, after the ranking, may the stamp move: from here on the priorities just used read
    // as 0, and requests made before the next Update count towards that one.
    s_uPriorityFrame = uNow;

    const s32 iFree = FreeTextureMemory();
    s_fBufferUsed = BufferUsedFor(iFree);
    if (iOldest >= 0)
    {
        // Above nine tenths of the budget the stale texture goes whether or not anything needs its
        // place. Otherwise it merely becomes the first choice for eviction, with priority 0 so
        // that every waiting request outranks it.
        if (s_fBufferUsed > EVICT_OLDEST_BUFFER_USE)
            s_axStreamingTextures[iOldest].SetStatus(Kelto_Streaming_Texture::KST_UNLOAD_REQUESTED);
        else
        {
            s_uLowestLoadedPriority = 0;
            uEvict = (u32)iOldest;
        }
    }
    // With nothing waiting this is simply entry 0. The tests below then fail on the highest
    // unloaded priority of 0 before its size matters.
    Kelto_Streaming_Texture& rxLoad = s_axStreamingTextures[uLoad];
    // Evicts when too many are loaded, or when a waiting texture outranks the weakest loaded one
    // and lacks either a slot or the memory. The evicted texture leaves the loaded count at once
    // but gives back its memory only when its unload steps are done.
    if (s_uLoadedCount > KELTO_TEXTURE_STREAMING_MAX_LOADED ||
        (s_uHighestUnloadedPriority > s_uLowestLoadedPriority &&
         (s_uLoadedCount == KELTO_TEXTURE_STREAMING_MAX_LOADED || (s32)rxLoad.GetSize() > iFree)))
    {
        Kelto_Streaming_Texture& rxEvict = s_axStreamingTextures[uEvict];
        const bool bLoaded = rxEvict.GetStatus() == Kelto_Streaming_Texture::KST_LOADED;
        KELTO_ASSERT(bLoaded, "Code bug: texture should be loaded");
        if (bLoaded)
            rxEvict.SetStatus(Kelto_Streaming_Texture::KST_UNLOAD_REQUESTED);
    }
    if (s_uHighestUnloadedPriority > 0 && s_uLoadedCount < KELTO_TEXTURE_STREAMING_MAX_LOADED &&
        (s32)rxLoad.GetSize() < iFree)
    {
        // The request is stored before the release, because the thread reads it as soon as it
        // wakes.
        s_pxRequest.store(&rxLoad);
        s_pxLoadRequired->Release();
    }
    else
    {
        s_pxRequest.store(nullptr);
        // Hands the token back. The loader is still asleep and would not give it again by itself,
        // so without this every later Update would take it for busy.
        s_pxThreadReady->Release();
    }
}

// Gathers without choosing or loading anything. Mapping comes first, because SetTexturePriority
// finds an entry through the map.
void Kelto_Texture_Streaming_System::GatherRequests()
{
    MapEntries();
    Kelto_Environment_Renderer::RequestStripTextures();
    GatherEntityRequests();
}

void Kelto_Texture_Streaming_System::GatherEntityRequests()
{
    if (!Kelto_Entity_Renderable::IsRenderableBVHInUse())
        return;
    struct Visitor
    {
        void Visit(Kelto_Entity_Renderable* pxRenderable)
        {
            if (pxRenderable && !pxRenderable->IsMarkedForDestruction() && !pxRenderable->IsHidden())
                pxRenderable->RequestTextureStreaming();
        }
    } xVisitor;
    const s32 iCameras = Kelto_Camera::GetNumberOfCameras();
    for (s32 i = 0; i < iCameras; ++i)
    {
        // A camera not in use shows nothing that needs its textures.
        if (!Kelto_Camera::GetCamera((u32)i)->Active())
            continue;
        // RequestForEntity takes its position and direction from the current camera, so each
        // camera must be made current before its box is visited. The last active one stays current
        // afterwards.
        Kelto_Camera::SetCurrentCamera((u32)i);
        const Kelto_Vector_3& xPosition = Kelto_Camera::GetPosition();
        const Kelto_Vector_3 xHalf(SEARCH_DISTANCE, SEARCH_DISTANCE, SEARCH_DISTANCE);
        Kelto_Bounding_Box xBox(xPosition);
        xBox.Enclose(xPosition - xHalf);
        xBox.Enclose(xPosition + xHalf);
        Kelto_Entity_Renderable::GetRenderableBVH().VisitOverlapping(xBox, xVisitor);
    }
}

// Loads the most wanted waiting texture on the caller's thread and returns its priority, or 0 when
// nothing is wanted or fits. It gathers no requests and evicts nothing, and it leaves the stamp
// alone, so repeated calls work down the same set of priorities.
u32 Kelto_Texture_Streaming_System::LoadNextTextureNow()
{
    OpenFileOnce();
    s_uLoadedCount = 0;
    s_uMemoryUsed = 0;
    s_uLowestLoadedPriority = 0xFFFFFFFFu;
    s_uHighestUnloadedPriority = 0;
    u32 uLoad = 0;
    for (u32 u = 0; u < s_uEntryCount; ++u)
    {
        const Kelto_Streaming_Texture& rxEntry = s_axStreamingTextures[u];
        const u32 uPriority = rxEntry.GetPriority();
        if (rxEntry.GetStatus() == Kelto_Streaming_Texture::KST_LOADED)
        {
            ++s_uLoadedCount;
            s_uMemoryUsed += rxEntry.GetSize();
            if (uPriority < s_uLowestLoadedPriority)
                s_uLowestLoadedPriority = uPriority;
        }
        else if (rxEntry.GetStatus() == Kelto_Streaming_Texture::KST_NOT_LOADED &&
                 uPriority > s_uHighestUnloadedPriority)
        {
            s_uHighestUnloadedPriority = uPriority;
            uLoad = u;
        }
    }
    const s32 iFree = FreeTextureMemory();
    s_fBufferUsed = BufferUsedFor(iFree);
    if (s_uHighestUnloadedPriority > 0 && s_uLoadedCount < KELTO_TEXTURE_STREAMING_MAX_LOADED &&
        (s32)s_axStreamingTextures[uLoad].GetSize() < iFree)
    {
        Kelto_Streaming_Texture& rxEntry = s_axStreamingTextures[uLoad];
        s_pxRequest.store(&rxEntry);
        // Waits for the loader thread if it is in the middle of a load.
        Kelto_MutexLock xLock(LoadLock());
        rxEntry.SetStatus(Kelto_Streaming_Texture::KST_LOADING);
        PlatformLoad(rxEntry);
        return s_uHighestUnloadedPriority;
    }
    s_pxRequest.store(nullptr);
    return 0;
}

void Kelto_Texture_Streaming_System::SetTexturePriority(s32 iTextureIndex, u32 uPriority)
{
    if (Kelto_Streaming_Texture* pxEntry = EntryOfTexture(iTextureIndex))
        pxEntry->SetPriority(uPriority);
}

bool Kelto_Texture_Streaming_System::IsTextureStreamed(s32 iTextureIndex)
{
    return EntryOfTexture(iTextureIndex) != nullptr;
}

bool Kelto_Texture_Streaming_System::IsTextureLoaded(s32 iTextureIndex)
{
    const Kelto_Streaming_Texture* pxEntry = EntryOfTexture(iTextureIndex);
    return pxEntry && pxEntry->GetStatus() == Kelto_Streaming_Texture::KST_LOADED;
}

// Rates a box from 0 to 20000 by the distance to its nearest point and the angle to the view
// direction, which must have unit length. With a radius of 30, a box 15 units straight ahead gets
// (1 - 225/900) * 2 * 10000 = 15000, the same box at right angles 7500, and directly behind 0.
u32 Kelto_Texture_Streaming_System::GetPriorityForBox(const Kelto_Bounding_Box& xBounds, const Kelto_Vector_3& xCamera,
                                                      const Kelto_Vector_3& xForward)
{
    const f32 fR2 = s_fStreamingRadius * s_fStreamingRadius;
    // Clamps the camera position to the box on each axis. For a camera inside the box this is the
    // camera itself, with distance 0.
    const Kelto_Vector_3 xNearest(xCamera.x < xBounds.MinX ? xBounds.MinX : (xCamera.x > xBounds.MaxX ? xBounds.MaxX : xCamera.x),
                                  xCamera.y < xBounds.MinY ? xBounds.MinY : (xCamera.y > xBounds.MaxY ? xBounds.MaxY : xCamera.y),
                                  xCamera.z < xBounds.MinZ ? xBounds.MinZ : (xCamera.z > xBounds.MaxZ ? xBounds.MaxZ : xCamera.z));
    const Kelto_Vector_3 xD = xNearest - xCamera;
    const f32 fS = xD.x * xD.x + xD.y * xD.y + xD.z * xD.z;
    if (fS > fR2)
        return 0;
    // Touching or inside the box is the top rating. Returning here also avoids the division by a
    // zero distance below.
    if (fS <= 0.0001f)
        return 20000;
    // 0 behind the camera, 2 straight ahead.
    const f32 fC = (xD.x * xForward.x + xD.y * xForward.y + xD.z * xForward.z) / std::sqrt(fS) + 1.0f;
    f32 fValue = (1.0f - fS / fR2) * (fC > 0.0f ? fC : 0.0f);
    if (fValue < 0.0f)
        fValue = 0.0f;
    return (u32)std::lrintf(fValue * 10000.0f);
}

// Only an animation whose first skin has the lowest bit of its flag word set takes part. A
// priority of 0, out of range or directly behind the camera, is not passed on to the platform.
u32 Kelto_Texture_Streaming_System::RequestForEntity(Kelto_Animation* pxAnimation)
{
    if (!pxAnimation)
        return 0;
    const Kelto_Hierarchy* pxSkin = pxAnimation->GetSkin(0);
    if (!pxSkin || !(pxSkin->m_uFlagWord & 1u))
        return 0;
    Kelto_Bounding_Box xBounds;
    pxAnimation->GetBoundingBox(xBounds);
    Kelto_Vector_3 xForward;
    Kelto_Camera::GetForwardVector(xForward, false);
    const u32 uPriority = GetPriorityForBox(xBounds, Kelto_Camera::GetPosition(), xForward);
    if (uPriority != 0)
        Platform_TextureStreamingRequestHook(pxAnimation, &uPriority);
    return uPriority;
}

f32 Kelto_Texture_Streaming_System::GetStreamingRadius()
{
    return s_fStreamingRadius;
}

void Kelto_Texture_Streaming_System::SetStreamingRadius(f32 fRadius)
{
    s_fStreamingRadius = fRadius;
}

// Bounded by the capacity and not by the current count, so entries can be reached before
// SetEntryCount includes them.
Kelto_Streaming_Texture* Kelto_Texture_Streaming_System::GetEntry(u32 uIndex)
{
    return uIndex < KELTO_TEXTURE_STREAMING_MAX_ENTRIES ? &s_axStreamingTextures[uIndex] : nullptr;
}

void Kelto_Texture_Streaming_System::UnloadAll()
{
    for (u32 u = 0; u < s_uEntryCount; ++u)
    {
        Kelto_Streaming_Texture& rxEntry = s_axStreamingTextures[u];
        if (rxEntry.GetStatus() == Kelto_Streaming_Texture::KST_LOADED)
            rxEntry.SetStatus(Kelto_Streaming_Texture::KST_UNLOAD_REQUESTED);
        // The forced flag keeps Update from saving the texture if it is wanted again during the
        // unload steps. It also goes to textures already on their way out, and Update clears it
        // once the data is released.
        if (rxEntry.GetStatus() != Kelto_Streaming_Texture::KST_NOT_LOADED)
            rxEntry.SetForcedUnload(true);
    }
}

void Kelto_Texture_Streaming_System::SetLoadingDelay(f32 fSeconds)
{
    if (fSeconds < 0.0f)
    {
        KELTO_ASSERT(false, "Cannot set a negative delay.");
        fSeconds = 0.0f;
    }
    // Both copies are written: the next Update would overwrite the atomic with the console's value
    // if only the atomic were set.
    s_fLoadingDelayVariable = fSeconds;
    s_fLoadingDelay.store(fSeconds);
}

u32 Kelto_Texture_Streaming_System::GetHighestUnloadedPriority()
{
    return s_uHighestUnloadedPriority;
}

// Loads on the caller's thread, without regard to priority or free memory. It returns false for a
// texture that is not streamed or whose load did not end in the loaded state. With bReload the
// present data is released at once, without the unload steps.
bool Kelto_Texture_Streaming_System::LoadTextureNow(s32 iTextureIndex, bool bReload)
{
    Kelto_Streaming_Texture* pxEntry = EntryOfTexture(iTextureIndex);
    if (!pxEntry)
        return false;
    // Taken before the status is read, so a load of this very texture on the loader thread has
    // finished by then.
    Kelto_MutexLock xLock(LoadLock());
    if (pxEntry->GetStatus() == Kelto_Streaming_Texture::KST_LOADED)
    {
        if (!bReload)
            return true;
        PlatformUnload(*pxEntry);
        pxEntry->SetStatus(Kelto_Streaming_Texture::KST_NOT_LOADED);
    }
    PlatformLoad(*pxEntry);
    return pxEntry->GetStatus() == Kelto_Streaming_Texture::KST_LOADED;
}

// The name is used when the file is opened, at the first Update or LoadNextTextureNow that finds
// entries. A later change takes effect only after a Reset or Shutdown.
void Kelto_Texture_Streaming_System::SetStreamingFileName(const char* szName)
{
    s_xFileName = szName ? szName : "";
}

void Kelto_Texture_Streaming_System::SetEntryCount(u32 uCount)
{
    if (uCount > KELTO_TEXTURE_STREAMING_MAX_ENTRIES)
    {
        // The entries and the texture map hold no more; the rest of the list is not streamed.
        KELTO_ASSERTF(false, "The level lists %u streaming textures; only the first %u are streamed.", uCount,
                      KELTO_TEXTURE_STREAMING_MAX_ENTRIES);
        uCount = KELTO_TEXTURE_STREAMING_MAX_ENTRIES;
    }
    // Entries cut off lose their contents, so a later, longer list does not meet old hashes there.
    // Growing the count clears nothing.
    for (u32 u = uCount; u < s_uEntryCount; ++u)
        s_axStreamingTextures[u].Clear();
    s_uEntryCount = uCount;
}

u32 Kelto_Texture_Streaming_System::GetEntryCount()
{
    return s_uEntryCount;
}

// The count from the last ranking pass in Update or LoadNextTextureNow, not a live one.
u32 Kelto_Texture_Streaming_System::GetLoadedCount()
{
    return s_uLoadedCount;
}

u32 Kelto_Texture_Streaming_System::GetSavedCount()
{
    return (u32)s_iSavedCount;
}

f32 Kelto_Texture_Streaming_System::GetBufferUsed()
{
    return s_fBufferUsed;
}

bool Kelto_Texture_Streaming_System::IsLoadingThreadRunning()
{
    return s_bThreadAlive.load();
}

// Rises each time the loader thread comes round to wait, so a change shows that it has finished a
// turn.
u32 Kelto_Texture_Streaming_System::GetLoaderIdleCount()
{
    return s_uLoaderIdleCount.load();
}

bool Kelto_Texture_Streaming_System::IsLoadRequested()
{
    return s_pxRequest.load() != nullptr;
}

void Kelto_Texture_Streaming_System::SetLoadFunction(LoadFunction pfnLoad)
{
    s_pfnLoad = pfnLoad;
}

void Kelto_Texture_Streaming_System::SetFreeMemoryFunction(FreeMemoryFunction pfnFreeMemory)
{
    s_pfnFreeMemory = pfnFreeMemory;
}
