/*
 * Keeps the live movie players in one list and drives them: Update steps each player once per
 * call, Render and Render_Subtitles walk the same list, and Reset empties it. Platform and audio
 * work is reached through two replaceable tables of function pointers, which start out pointing at
 * the adapters defined here. Initialise installs a video layer whose renderers own one player each
 * and look it up in the list before every use, so a controller may outlast its player. The
 * worker's queue, its mutex and the player it decodes are file-level state shared by all players.
 * Shutdown runs Reset first, while the queue and the platform player still exist.
 */
#include "kelto/independent/fmv/kelto_videototexture_system.h"

#include <new>
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <algorithm>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_multithread.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/cutscene/kelto_fmvsubtitles.h"
#include "kelto/independent/core/threads/kelto_producerconsumerqueue.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/fmvcontroller/kelto_fmvcontroller.h"
#include "kelto/independent/fmv/kelto_videototexture.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/pc-cli/fmv/kelto_platform_videohooks.h"

u32 Kelto_VideoToTexture_System::s_auVideoMemory[2] = {0, 0};

namespace
{
// The platform's per-player hooks, by role.
bool PlatformCreate(Kelto_VideoToTexture* pxPlayer) { return Platform_VideoInitialiseHook(pxPlayer); }
void PlatformDestroy(Kelto_VideoToTexture* pxPlayer) { Platform_VideoDestroyHook(pxPlayer); }
bool PlatformOpen(Kelto_VideoToTexture* pxPlayer, const char* szName, const void*, u32 uDataSize, s32 iRenderTarget,
                  s32 iAudioTrack)
{
    // The casts let negative values through as their unsigned wrap: a target or track of -1
    // reaches the hook as 0xFFFFFFFF, so the platform side has to recognise that number.
    return Platform_VideoOpenHook(pxPlayer, szName, uDataSize, static_cast<u32>(iRenderTarget),
                                  static_cast<u32>(iAudioTrack), 0);
}
bool PlatformPlay(Kelto_VideoToTexture* pxPlayer) { return Platform_VideoPlayHook(pxPlayer); }
// Pausing maps to the platform's stop hook; the table has no separate stop entry.
bool PlatformPause(Kelto_VideoToTexture* pxPlayer) { return Platform_VideoStopHook(pxPlayer); }
bool PlatformSeek(Kelto_VideoToTexture* pxPlayer, f32 fSeconds) { return Platform_VideoSeekHook(pxPlayer, fSeconds); }
bool PlatformSetRate(Kelto_VideoToTexture* pxPlayer, f32 fRate) { return Platform_VideoPlayer_SetRate(pxPlayer, fRate); }
void PlatformUpdate(Kelto_VideoToTexture* pxPlayer) { Platform_VideoUpdateHook(pxPlayer); }
void PlatformRender(Kelto_VideoToTexture* pxPlayer) { Platform_VideoRenderHook(pxPlayer); }
void PlatformDeleteLater(Kelto_VideoToTexture* pxPlayer) { Platform_VideoDeleteLaterHook(pxPlayer); }
f32 PlatformGetCurrentTime(Kelto_VideoToTexture* pxPlayer) { return Platform_VideoGetTimeHook(pxPlayer); }
void PlatformStarted(Kelto_VideoToTexture* pxPlayer) { Platform_VideoPlayer_Started(pxPlayer); }
void PlatformDecodeStep(Kelto_VideoToTexture* pxPlayer) { Platform_VideoPlayer_DecodeStep(pxPlayer); }
f32 PlatformGetInputBufferFill(Kelto_VideoToTexture* pxPlayer) { return Platform_VideoPlayer_GetInputBufferFill(pxPlayer); }
void PlatformGetBufferLevels(Kelto_VideoToTexture* pxPlayer, f32* pfFirst, f32* pfSecond)
{
    Platform_VideoPlayer_GetBufferLevels(pxPlayer, pfFirst, pfSecond);
}

// Filled by position, so the order must follow the struct's declaration. Several entries share a
// signature (play and pause, for example), and swapping two of those would still compile.
const Kelto_VideoToTexture_PlatformHooks g_xPlatformPlayer = {
    &PlatformCreate,       &PlatformDestroy,     &PlatformOpen,           &PlatformPlay,
    &PlatformPause,        &PlatformSeek,        &PlatformSetRate,        &PlatformUpdate,
    &PlatformRender,       &PlatformDeleteLater, &PlatformGetCurrentTime, &PlatformStarted,
    &PlatformDecodeStep,   &PlatformGetInputBufferFill, &PlatformGetBufferLevels,
};

bool AudioQueuePreset(u32 uPresetHash, f32 fFadeTime) { return Kelto_Sound_Mixer_System::QueuePreset(uPresetHash, fFadeTime); }
bool AudioUnqueuePreset(u32 uPresetHash, f32 fFadeTime)
{
    return Kelto_Sound_Mixer_System::UnqueuePreset(uPresetHash, fFadeTime);
}
f32 AudioGetMixerVolume(u32 uMixerHash)
{
    // Without a mixer system there is nothing to look the hash up in, so the movie gets a neutral
    // gain of 1.0 rather than silence.
    if (!Kelto_Sound_Mixer_System::s_pxInstance)
        return 1.0f;
    return Kelto_Sound_Mixer_System::GetChannelVolume(Kelto_Sound_Mixer_System::FindMixer(uMixerHash));
}
// The console platform's audio makes no voices (every handle gives none), so a movie's sound has
// no submix voice to be routed through: none is made, found or connected.
s32 AudioCreateSubmixVoice() { return -1; }
Kelto_VideoToTexture_SubmixVoice* AudioGetSubmixVoice(s32) { return nullptr; }
bool AudioSetSubmixOutputs(s32, const s32*, u32) { return false; }
void AudioReleaseVoice(s32 iHandle) { Kelto_Audio_System::ReleaseVoice(iHandle); }
// Counted, so that a movie started while the game has paused the music leaves it paused.
void AudioSuspendDynamicMusic(bool bSuspend)
{
    // Each call with true needs one matching call with false, or the music stays paused after the
    // movie has gone.
    if (bSuspend)
        Kelto_Dynamic_Music_System::Pause();
    else
        Kelto_Dynamic_Music_System::Unpause();
}
void ShowSubtitles(u32 uMovieNameHash, f32 fSeconds) { Kelto_FMVSubtitles::DrawSubtitle(uMovieNameHash, fSeconds); }

// Positional like the platform table; the queue and unqueue entries have the same signature, so
// the compiler would not notice them exchanged.
const Kelto_VideoToTexture_AudioHooks g_xAudioSystems = {
    &AudioQueuePreset,       &AudioUnqueuePreset,    &AudioGetMixerVolume,      &AudioCreateSubmixVoice,
    &AudioGetSubmixVoice,    &AudioSetSubmixOutputs, &AudioReleaseVoice,        &AudioSuspendDynamicMusic,
    &ShowSubtitles,
};

// These two pointers are never null: they start at the built-in tables and the setters put those
// back when given null. That is why the getters dereference them without a check.
const Kelto_VideoToTexture_PlatformHooks* s_pxPlatformHooks = &g_xPlatformPlayer;
const Kelto_VideoToTexture_AudioHooks* s_pxAudioHooks = &g_xAudioSystems;
// Reading or setting this does not take the worker mutex; a caller that needs the value to hold
// still must lock the worker itself.
Kelto_VideoToTexture* s_pxWorkerPlayer = nullptr;
// Kept apart from the list's size: it moves only through CountPlayer, and taking an entry off the
// list in Reset does not change it.
s32 s_iNumPlayers = 0;
Kelto_String s_xCodecName("Unknown");
bool s_bDebugRender = false;
// Null until the first TryQueueWork and again after Shutdown; a later job would build a new queue.
Kelto_ProducerConsumerQueue* s_pxWorkerQueue = nullptr;

Kelto_Mutex& WorkerMutex()
{
    // A function-local static is constructed on first use, so the mutex is ready even if another
    // file's static initialiser gets here first.
    static Kelto_Mutex s_xMutex;
    return s_xMutex;
}

bool IsLive(const Kelto_VideoToTexture* pxPlayer)
{
    // Compares addresses and never dereferences the pointer, which is what allows it to be asked
    // about a player that has already been deleted. Null is never live. The cost is a walk of the
    // whole list.
    const Kelto_VideoToTexture_System::Storage& rxStorage = Kelto_VideoToTexture_System::GetStorage();
    return pxPlayer && std::find(rxStorage.begin(), rxStorage.end(), pxPlayer) != rxStorage.end();
}

// The FMV controllers' movie: a player into a texture. The level reset may have deleted the
// player before its controller lets go, so every use checks that it is still live.
class VideoRenderer : public Kelto_FMV_VideoRenderer
{
public:
    // The player exists from the moment the renderer does; Open only gives it a movie.
    VideoRenderer() : m_pxPlayer(KELTO_NEW Kelto_VideoToTexture) {}
    void SetFlags(u32 uFlags) override
    {
        if (Kelto_VideoToTexture* pxPlayer = Player())
            pxPlayer->SetOptionFlags(uFlags);
    }
    void SetMixerHash(u32 uHash) override
    {
        if (Kelto_VideoToTexture* pxPlayer = Player())
            pxPlayer->SetMixerHash(uHash);
    }
    void SetMixerPresetHash(u32 uHash) override
    {
        if (Kelto_VideoToTexture* pxPlayer = Player())
            pxPlayer->SetMixerPresetHash(uHash);
    }
    u32 GetState() override
    {
        Kelto_VideoToTexture* pxPlayer = Player();
        // The player's own state number is passed on unconverted, so it has to mean the same to
        // users of this interface. A player that is gone reports as stopped, which lets a polling
        // controller finish normally.
        return pxPlayer ? static_cast<u32>(pxPlayer->GetState()) : static_cast<u32>(STATE_STOPPED);
    }
    bool Open(const char* szName, s32 iTextureID, u32 uAudioTrack) override
    {
        Kelto_VideoToTexture* pxPlayer = Player();
        // The movie is opened by name alone, with no data pointer and a size of 0. If the player
        // has gone, the result is false and nothing is opened.
        return pxPlayer && pxPlayer->Open(szName, nullptr, 0, iTextureID, static_cast<s32>(uAudioTrack));
    }
    void Seek(float fSeconds) override
    {
        if (Kelto_VideoToTexture* pxPlayer = Player())
            pxPlayer->Seek(fSeconds);
    }
    void Play() override
    {
        if (Kelto_VideoToTexture* pxPlayer = Player())
            pxPlayer->Play();
    }
    float GetTime() override
    {
        Kelto_VideoToTexture* pxPlayer = Player();
        return pxPlayer ? pxPlayer->GetCurrentTime() : 0.0f;
    }
    void AddSpeaker(const Kelto_Vector_3& xPosition, float fRange0, float fRange1) override
    {
        if (Kelto_VideoToTexture* pxPlayer = Player())
            pxPlayer->AddSpeaker(Kelto_VideoToTexture_Speaker{xPosition, fRange0, fRange1});
    }
    void Stop(bool bImmediate) override
    {
        // The player goes first, because the next line ends this object and m_pxPlayer with it.
        Kelto_VideoToTexture::Delete(Player(), bImmediate);
        // The renderer frees itself, so it must have been made with new, as CreateRenderer does,
        // and its pointer is dead once Stop returns.
        delete this;
    }

private:
    // The one place the raw pointer is checked; going to m_pxPlayer directly would skip the test
    // for a player deleted at the level reset.
    Kelto_VideoToTexture* Player() const { return IsLive(m_pxPlayer) ? m_pxPlayer : nullptr; }
    Kelto_VideoToTexture* m_pxPlayer;
};

class VideoLayer : public Kelto_FMV_VideoLayer
{
public:
    Kelto_FMV_VideoRenderer* CreateRenderer() override { return KELTO_NEW VideoRenderer; }
    s32 FindTextureByName(const char* szName) override { return Kelto_TextureManager::FindTextureByName(szName); }
};

// Has no state of its own, so one static instance serves every controller; Shutdown also uses its
// address to tell whether this layer is still the installed one.
VideoLayer g_xVideoLayer;
} // namespace

Kelto_VideoToTexture_System::Storage& Kelto_VideoToTexture_System::GetStorage()
{
    // Built on first use in static storage and never destroyed, so that players deleted at exit still find it;
    // not on the heap, where the exit's leak check would count it.
    alignas(Storage) static unsigned char s_aucVideoStorage[sizeof(Storage)];
    static Storage* s_pxVideoStorage = ::new (static_cast<void*>(s_aucVideoStorage)) Storage;
    return *s_pxVideoStorage;
}

void Kelto_VideoToTexture_System::Initialise()
{
    Platform_VideoToTexture_Initialise();
    Kelto_Primitive_Render::RegisterDebugFlag("FMV", false);
    s_bDebugRender = false;
    // Set again before asking the platform, so that a second Initialise whose hook returns null
    // does not keep the earlier codec's name.
    s_xCodecName = "Unknown";
    const char* szCodec = Platform_GetVideoCodecNameHook();
    if (szCodec)
        s_xCodecName = szCodec;
    Kelto_DebugPrintf("FMV Codec: %s\n", s_xCodecName.GetString());
    Kelto_FMV_VideoLayer::Install(&g_xVideoLayer);
}

void Kelto_VideoToTexture_System::Update()
{
    // The "FMV" debug category ("PrimitiveRender.FMV") or the system's own switch.
    const u32 uCategory = Kelto_GetHashID("FMV");
    const bool bDebugRender = s_bDebugRender || Kelto_Primitive_Render::IsDebugFlagSet(uCategory);
    if (bDebugRender)
    {
        Kelto_Primitive_Render::SetDrawParameters(0.0f, uCategory, false);
        Kelto_Primitive_Render::ConsolePrintf("Currently playing FMV's:");
        Kelto_Primitive_Render::ConsolePrintf(" ");
    }
    Storage& rxStorage = GetStorage();
    for (Storage::iterator it = rxStorage.begin(); it != rxStorage.end();)
    {
        Kelto_VideoToTexture* pxPlayer = *it;
        // Step past the player before updating it: Update may delete the player and take its node
        // out of the list, which would invalidate an iterator still resting on it. Erasing from a
        // std::list leaves iterators to other nodes valid.
        ++it;
        pxPlayer->Update();
        // A player that deleted itself is no longer in the list.
        if (bDebugRender && IsLive(pxPlayer))
            pxPlayer->DebugRender();
    }
    if (bDebugRender)
        Kelto_Primitive_Render::ConsolePrintf("--------------------------------------------------------------");
    Platform_VideoToTexture_Update();
}

void Kelto_VideoToTexture_System::Render()
{
    // Unlike Update, this loop still holds the current node while the player runs, so a player's
    // Render must not remove itself from the list.
    for (Kelto_VideoToTexture* pxPlayer : GetStorage())
        pxPlayer->Render();
}

void Kelto_VideoToTexture_System::Render_Subtitles()
{
    // Paused, opening or stopped players show nothing; the line to draw is chosen from the movie's
    // name hash and its playback time.
    for (Kelto_VideoToTexture* pxPlayer : GetStorage())
        if (pxPlayer->GetState() == Kelto_VideoToTexture::STATE_PLAYING)
            s_pxAudioHooks->pfShowSubtitles(pxPlayer->GetNameHash(), pxPlayer->GetCurrentTime());
}

void Kelto_VideoToTexture_System::Reset()
{
    Platform_VideoToTexture_Reset();
    Storage& rxStorage = GetStorage();
    // Players are expected to be gone by now; the loop below clears any that were left behind.
    KELTO_ASSERT(rxStorage.size() == 0, "Video to texture system still contains elements on reset");
    while (!rxStorage.empty())
    {
        Kelto_VideoToTexture* pxPlayer = rxStorage.front();
        // Taking the entry off before the deletion shortens the list on every pass whatever Delete
        // does to it, so the loop must end. From here on IsLive is false for this player, and a
        // renderer still holding it backs off.
        rxStorage.pop_front();
        // Wait for the worker to let go of the player it decodes before destroying it.
        Kelto_VideoToTexture::LockIfWorking(pxPlayer);
        Kelto_VideoToTexture::Delete(pxPlayer, true);
        Kelto_VideoToTexture::UnlockWork();
    }
}

void Kelto_VideoToTexture_System::Shutdown()
{
    // Leftover players are removed while the worker queue is still there; deleting the queue first
    // would leave them without it during their destruction.
    Reset();
    delete s_pxWorkerQueue;
    s_pxWorkerQueue = nullptr;
    // Uninstall only our own layer; one that was installed over it since Initialise stays in
    // place.
    if (Kelto_FMV_VideoLayer::Get() == &g_xVideoLayer)
        Kelto_FMV_VideoLayer::Install(nullptr);
    Platform_VideoToTexture_Shutdown();
}

s32 Kelto_VideoToTexture_System::GetNumPlayers() { return s_iNumPlayers; }

const char* Kelto_VideoToTexture_System::GetCodecName() { return s_xCodecName.GetString(); }

bool Kelto_VideoToTexture_System::IsDebugRenderOn() { return s_bDebugRender; }

void Kelto_VideoToTexture_System::SetDebugRender(bool bOn) { s_bDebugRender = bOn; }

void Kelto_VideoToTexture_System::SetPlatformHooks(const Kelto_VideoToTexture_PlatformHooks* pxHooks)
{
    // The pointer is kept, not the table's contents, so a caller's table must stay alive until it
    // is replaced.
    s_pxPlatformHooks = pxHooks ? pxHooks : &g_xPlatformPlayer;
}

const Kelto_VideoToTexture_PlatformHooks& Kelto_VideoToTexture_System::GetPlatformHooks() { return *s_pxPlatformHooks; }

void Kelto_VideoToTexture_System::SetAudioHooks(const Kelto_VideoToTexture_AudioHooks* pxHooks)
{
    s_pxAudioHooks = pxHooks ? pxHooks : &g_xAudioSystems;
}

const Kelto_VideoToTexture_AudioHooks& Kelto_VideoToTexture_System::GetAudioHooks() { return *s_pxAudioHooks; }

Kelto_VideoToTexture* Kelto_VideoToTexture_System::GetWorkerPlayer() { return s_pxWorkerPlayer; }

void Kelto_VideoToTexture_System::CountPlayer(s32 iDelta) { s_iNumPlayers += iDelta; }

void Kelto_VideoToTexture_System::SetWorkerPlayer(Kelto_VideoToTexture* pxPlayer) { s_pxWorkerPlayer = pxPlayer; }

bool Kelto_VideoToTexture_System::TryQueueWork(void (*pfJob)(void* pArg, u32 uValue), void* pArg)
{
    // The worker is made by the first job, so a game that never queues one never pays for its
    // large stack.
    if (!s_pxWorkerQueue)
        s_pxWorkerQueue = KELTO_NEW Kelto_ProducerConsumerQueue(1, 1, KELTO_MULTITHREAD_STACK_LARGE, "FMV");
    // The job runs later on the worker, so whatever pArg points to must stay alive until it has
    // finished. On false the job was not taken and the caller has to offer it again.
    return s_pxWorkerQueue->TryAdd(pfJob, pArg, 0);
}

// Must be balanced by UnlockWorker from the same thread.
void Kelto_VideoToTexture_System::LockWorker() { WorkerMutex().Lock(); }

void Kelto_VideoToTexture_System::UnlockWorker() { WorkerMutex().Unlock(); }
