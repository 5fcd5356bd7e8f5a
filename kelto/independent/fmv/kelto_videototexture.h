#ifndef KELTO_VIDEOTOTEXTURE_H
#define KELTO_VIDEOTOTEXTURE_H

// One video player: a movie file, or a block of movie data already in memory, played into a
// texture (an in-world screen) or onto the whole screen. The portable part is a state
// machine over the platform player, which decodes, draws, feeds the source voice and moves
// the player from state 1 to state 6.

#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"

class Kelto_VideoToTexture;

// Where the video is drawn on the whole screen when its shape differs from the screen's.
enum RENDER_OPTION : s32
{
    RENDER_OPTION_STRETCH_TO_FIT = 0,
    RENDER_OPTION_LETTERBOX = 1,
    RENDER_OPTION_CROP = 2,
};

static const s32 KELTO_VIDEOTOTEXTURE_FULLSCREEN = -1;

struct Kelto_VideoToTexture_Speaker
{
    Kelto_Vector_3 m_xPosition;
    f32 m_fRange0;
    f32 m_fRange1;
};

struct Kelto_VideoToTexture_VideoInfo
{
    u32 m_uWidth;
    u32 m_uHeight;
    f32 m_fDuration;
};

struct Kelto_VideoToTexture_AudioInfo
{
    u32 m_uChannels;
    u32 m_uSampleRate;
    u32 m_uBitsPerSample;
    u32 m_uNumAudioTracks;
};

// The per-player operations of the platform player. Every entry is set; tests put a table of
// their own in place.
struct Kelto_VideoToTexture_PlatformHooks
{
    bool (*pfCreate)(Kelto_VideoToTexture* pxPlayer);
    void (*pfDestroy)(Kelto_VideoToTexture* pxPlayer);
    bool (*pfOpen)(Kelto_VideoToTexture* pxPlayer, const char* szName, const void* pData, u32 uDataSize,
                   s32 iRenderTarget, s32 iAudioTrack);
    bool (*pfPlay)(Kelto_VideoToTexture* pxPlayer);
    bool (*pfPause)(Kelto_VideoToTexture* pxPlayer);
    bool (*pfSeek)(Kelto_VideoToTexture* pxPlayer, f32 fSeconds);
    bool (*pfSetRate)(Kelto_VideoToTexture* pxPlayer, f32 fRate);
    void (*pfUpdate)(Kelto_VideoToTexture* pxPlayer);
    void (*pfRender)(Kelto_VideoToTexture* pxPlayer);
    void (*pfDeleteLater)(Kelto_VideoToTexture* pxPlayer);
    f32 (*pfGetCurrentTime)(Kelto_VideoToTexture* pxPlayer);
    void (*pfStarted)(Kelto_VideoToTexture* pxPlayer);
    void (*pfDecodeStep)(Kelto_VideoToTexture* pxPlayer);
    f32 (*pfGetInputBufferFill)(Kelto_VideoToTexture* pxPlayer);
    void (*pfGetBufferLevels)(Kelto_VideoToTexture* pxPlayer, f32* pfFirst, f32* pfSecond);
};

// What a submix voice of a positioned video is given.
struct Kelto_VideoToTexture_SubmixVoice
{
    bool m_bFlag0;
    bool m_bFlag1;
    Kelto_Vector_3 m_xPosition;
    f32 m_fRange0;
    f32 m_fRange1;
};

// The audio systems and the movie subtitles as the players and the full-screen movies reach them.
struct Kelto_VideoToTexture_AudioHooks
{
    bool (*pfQueuePreset)(u32 uPresetHash, f32 fFadeTime);
    bool (*pfUnqueuePreset)(u32 uPresetHash, f32 fFadeTime);
    f32 (*pfGetMixerVolume)(u32 uMixerHash);
    s32 (*pfCreateSubmixVoice)();
    Kelto_VideoToTexture_SubmixVoice* (*pfGetSubmixVoice)(s32 iHandle);
    bool (*pfSetSubmixOutputs)(s32 iSourceVoice, const s32* piSubmixHandles, u32 uCount);
    void (*pfReleaseVoice)(s32 iHandle);
    void (*pfSuspendDynamicMusic)(bool bSuspend);
    void (*pfShowSubtitles)(u32 uMovieNameHash, f32 fSeconds);
};

class Kelto_VideoToTexture
{
public:
    enum
    {
        STATE_CREATED = 0,
        STATE_READY_TO_OPEN = 1,
        STATE_OPENING = 2,
        STATE_OPENED = 3,
        STATE_PLAYING = 4,
        STATE_PAUSED = 5,
        STATE_FINISHED = 6,
        STATE_DELETING = 7,
        STATE_ABORTED = 8,
    };
    enum : u32
    {
        FLAG_LOOP = 1u << 0,
        FLAG_AUDIO_OFF = 1u << 1,
    };

    Kelto_VideoToTexture();
    virtual ~Kelto_VideoToTexture();
    Kelto_VideoToTexture(const Kelto_VideoToTexture&) = delete;
    Kelto_VideoToTexture& operator=(const Kelto_VideoToTexture&) = delete;

    // Exactly one of name and data; a render target is a texture index or the whole screen (-1).
    bool Open(const char* szName, const void* pData, u32 uDataSize, s32 iRenderTarget, s32 iAudioTrack);
    bool Play();
    bool Pause();
    bool Seek(f32 fSeconds);
    bool SetPlaybackRate(f32 fRate);
    void Update();
    void Render();
    void AddSpeaker(const Kelto_VideoToTexture_Speaker& xSpeaker);
    // Without bImmediate the player is marked and destroyed once the worker lets it go.
    static void Delete(Kelto_VideoToTexture* pxPlayer, bool bImmediate);
    f32 GetCurrentTime();

    s32 GetState() const { return m_iState; }
    s32 GetRenderTarget() const { return m_iRenderTarget; }
    // Null outside states 2 to 6.
    const char* GetName() const;
    // Null outside states 3 to 6.
    const Kelto_VideoToTexture_VideoInfo* GetVideoInfo() const;
    const Kelto_VideoToTexture_AudioInfo* GetAudioInfo() const;
    u32 GetNameHash() const { return m_uNameHash; }
    u32 GetOptionFlags() const { return m_uOptionFlags; }
    void SetOptionFlags(u32 uFlags) { m_uOptionFlags = uFlags; }
    RENDER_OPTION GetRenderOption() const { return m_eRenderOption; }
    void SetRenderOption(RENDER_OPTION eOption) { m_eRenderOption = eOption; }
    void SetFollowGameTimeScale(bool bFollow) { m_bFollowGameTimeScale = bFollow; }
    f32 GetPlaybackRate() const { return m_fPlaybackRate; }
    void SetMixerHash(u32 uHash) { m_uMixerHash = uHash; }
    u32 GetMixerHash() const { return m_uMixerHash; }
    void SetMixerPresetHash(u32 uHash) { m_uMixerPresetHash = uHash; }
    void Touch();
    u32 GetLastTouched() const { return m_uLastTouched; }
    u32 GetOpenTime() const { return m_uOpenTime; }
    s32 GetAudioTrack() const { return m_iAudioTrack; }
    u32 GetAudioBytesPerSecond() const;
    f32 GetMixerVolume() const;
    const Kelto_Primitive_Render_Quad& GetScreenQuad() const { return m_xScreenQuad; }
    u32 GetNumSpeakers() const { return static_cast<u32>(m_xSpeakers.size()); }
    u32 GetNumSubmixVoices() const { return static_cast<u32>(m_xSubmixHandles.size()); }
    s32 GetSubmixVoice(u32 uIndex) const { return m_xSubmixHandles[uIndex]; }

    // Debug text.
    Kelto_String GetVideoDescription() const;
    Kelto_String GetAudioDescription() const;
    Kelto_String GetAudioBufferDescription();
    // Empty outside states 3 to 6.
    void GetInfoStrings(Kelto_String& rxFirst, Kelto_String& rxSecond, Kelto_String& rxThird);
    void DebugRender();

    // Worker thread.
    bool QueueWork();
    static bool LockIfWorking(Kelto_VideoToTexture* pxPlayer);
    static void UnlockWork();
    // The job the worker runs for one player.
    static void WorkerJob(void* pArg, u32 uValue);

    // Set by the platform player.
    void SetState(s32 iState) { m_iState = iState; }
    void SetFileName(const char* szName) { m_xFileName = szName; }
    void SetVideoInfo(const Kelto_VideoToTexture_VideoInfo& xInfo) { m_xVideoInfo = xInfo; }
    void SetAudioInfo(const Kelto_VideoToTexture_AudioInfo& xInfo) { m_xAudioInfo = xInfo; }
    void SetSourceVoiceHandle(s32 iHandle) { m_iSourceVoiceHandle = iHandle; }
    s32 GetSourceVoiceHandle() const { return m_iSourceVoiceHandle; }

private:
    void RunStartActions();
    void PlaceScreenQuad();
    void SetUpSubmixVoices();

    s32 m_iRenderTarget;
    u32 m_uOptionFlags;
    s32 m_iState;
    Kelto_Primitive_Render_Quad m_xScreenQuad;
    RENDER_OPTION m_eRenderOption;
    bool m_bFollowGameTimeScale;
    f32 m_fPlaybackRate;
    std::vector<Kelto_VideoToTexture_Speaker> m_xSpeakers;
    s32 m_iSourceVoiceHandle;
    std::vector<s32> m_xSubmixHandles;
    bool m_bSubmixOutputsSet;
    u32 m_uOpenTime;
    u32 m_uLastTouched;
    bool m_bPlayPending;
    bool m_bStopPending;
    bool m_bStarted;
    f32 m_fPendingSeek;
    Kelto_String m_xFileName;
    u32 m_uNameHash;
    Kelto_VideoToTexture_VideoInfo m_xVideoInfo;
    Kelto_VideoToTexture_AudioInfo m_xAudioInfo;
    s32 m_iAudioTrack;
    Kelto_String m_axInfoStrings[3];
    u32 m_uMixerHash;
    u32 m_uMixerPresetHash;
    bool m_bPresetQueued;
};

#endif
