#ifndef KELTO_VIDEOTOTEXTURE_SYSTEM_H
#define KELTO_VIDEOTOTEXTURE_SYSTEM_H

// Every live video player in one list, in order of construction: advanced once per frame,
// drawn with their subtitles, and cleared at the level reset.

#include <list>

#include "kelto/independent/core/kelto_types.h"

class Kelto_VideoToTexture;
struct Kelto_VideoToTexture_PlatformHooks;
struct Kelto_VideoToTexture_AudioHooks;

class Kelto_VideoToTexture_System
{
public:
    typedef std::list<Kelto_VideoToTexture*> Storage;

    static void Initialise();
    static void Update();
    static void Render();
    static void Render_Subtitles();
    static void Reset();
    static void Shutdown();

    static Storage& GetStorage();
    static s32 GetNumPlayers();
    static const char* GetCodecName();
    // The two byte counters the platform player keeps.
    static u32 s_auVideoMemory[2];
    static bool IsDebugRenderOn();
    static void SetDebugRender(bool bOn);

    // The tables in use; null restores the platform's (or the audio systems').
    static void SetPlatformHooks(const Kelto_VideoToTexture_PlatformHooks* pxHooks);
    static const Kelto_VideoToTexture_PlatformHooks& GetPlatformHooks();
    static void SetAudioHooks(const Kelto_VideoToTexture_AudioHooks* pxHooks);
    static const Kelto_VideoToTexture_AudioHooks& GetAudioHooks();

    // The player the worker decodes, or null.
    static Kelto_VideoToTexture* GetWorkerPlayer();
    // For the player's own bookkeeping.
    static void CountPlayer(s32 iDelta);
    static void SetWorkerPlayer(Kelto_VideoToTexture* pxPlayer);
    // Hands the job to the "FMV" worker without waiting; false while it is busy.
    static bool TryQueueWork(void (*pfJob)(void* pArg, u32 uValue), void* pArg);
    static void LockWorker();
    static void UnlockWorker();
};

#endif
