#ifndef KELTO_AUDIO_SYSTEM_H
#define KELTO_AUDIO_SYSTEM_H

// The process-wide audio state: the "Audio." console variables, the platform audio hooks
// through which voices, sound data and DSP settings would reach an output device, the registry
// of DSP effect chains, the two master DSP states that cross-fade when the mixer changes
// preset, the speaker configuration and the listeners, the reverb presets and the current
// reverb's fade, the streamed sounds' locations and the occlusion time accounting.
//
// On the console server the platform has no output device: its initialisation succeeds, a
// voice creation hands out handle 0 and no voice stands behind any handle, so every caller
// skips its voice work while everything above the hooks runs in full.

#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/sound/kelto_audio_dsp.h"
#include "kelto/independent/sound/kelto_audio_reverb.h"

class Kelto_Audio_Voice;
class Kelto_Audio_Buffer;
class Kelto_LOS_Result;
struct Kelto_Audio_DebugPageHooks;

enum eSpeaker : u32
{
    KELTO_SPEAKER_FRONT_LEFT = 0,
    KELTO_SPEAKER_FRONT_RIGHT = 1,
    KELTO_SPEAKER_CENTRE = 2,
    KELTO_SPEAKER_LFE = 3,
    KELTO_SPEAKER_REAR_LEFT = 4,
    KELTO_SPEAKER_REAR_RIGHT = 5,
    KELTO_SPEAKER_SIDE_LEFT = 6,
    KELTO_SPEAKER_SIDE_RIGHT = 7,
    KELTO_NUM_SPEAKERS = 8,
};

static const u32 KELTO_AUDIO_MAX_LISTENERS = 4;

// Where a streamed sound lives.
class Kelto_Audio_StreamInfo
{
public:
    Kelto_Audio_StreamInfo(const char* szStreamName, const char* szFileName, u32 uOffset, u32 uFlags, u32 uValue);
    ~Kelto_Audio_StreamInfo();
    Kelto_Audio_StreamInfo(const Kelto_Audio_StreamInfo&) = delete;
    Kelto_Audio_StreamInfo& operator=(const Kelto_Audio_StreamInfo&) = delete;

    const char* GetStreamName() const { return m_szStreamName ? m_szStreamName : ""; }
    const char* GetFileName() const { return m_szFileName ? m_szFileName : ""; }
    u32 GetOffset() const { return m_uOffset; }
    u32 GetFlags() const { return m_uFlags; }
    u32 GetValue() const { return m_uValue; }

private:
    char* m_szStreamName;
    char* m_szFileName;
    u32 m_uOffset;
    u32 m_uFlags;
    u32 m_uValue;
};

typedef Kelto_HashedResourceSet<Kelto_Audio_Reverb, 64> Kelto_Audio_ReverbSet;
typedef Kelto_HashedResourceSet<Kelto_Audio_StreamInfo, 256> Kelto_Audio_StreamInfoSet;

// The platform audio layer as the audio system reaches it. Every entry is set; tests put a
// table of their own in place.
struct Kelto_Audio_PlatformHooks
{
    bool (*pfInitialise)();
    void (*pfUpdate)();
    void (*pfReset)();
    void (*pfShutdown)();
    bool (*pfRegisterSoundResource)(const char* szName, u32 uValueA, u32 uValueB, u32 uValueC, const void* pData);
    s32 (*pfCreateSampleVoice)(u32 uSampleHash, bool bFlagA, bool bFlagB, f32 fValue);
    s32 (*pfCreateStreamVoice)(u32 uStreamHash, bool bFlagA, bool bFlagB, f32 fValue);
    s32 (*pfCreateVideoVoice)(bool bChannelFlag, f32 fValueA, f32 fValueB);
    void (*pfReleaseVoice)(s32 iHandle);
    Kelto_Audio_Voice* (*pfGetVoice)(s32 iHandle);
    Kelto_Audio_Buffer* (*pfGetSoundBuffer)(u32 uHash);
    void (*pfSetMasterDSPPreset)(u32 uPreset, f32 fFadeTime);
};

// The engine camera as the listeners see it.
struct Kelto_Audio_CameraHooks
{
    void (*pfSetCurrentCamera)(u32 uIndex);
    u32 (*pfGetCurrentCameraIndex)();
    s32 (*pfGetNumberOfCameras)();
    bool (*pfIsCameraActive)(u32 uIndex);
    void (*pfGetCameraTransform)(u32 uIndex, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);
};

class Kelto_Audio_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update();

    // The hook tables; null restores the platform's (or the engine camera's).
    static void SetPlatformHooks(const Kelto_Audio_PlatformHooks* pxHooks);
    static const Kelto_Audio_PlatformHooks& GetPlatformHooks();
    static void SetCameraHooks(const Kelto_Audio_CameraHooks* pxHooks);

    static bool InitialisedOK();
    // The manager's update flags allow it and "Audio.Occlusion.Enable" is set.
    static bool IsOcclusionEnabled();
    static void SetOcclusionAllowed(bool bAllowed);
    static f32 GetDistanceFilterMinRange();
    static f32 GetDistanceFilterMaxRange();

    // Occlusion time accounting.
    // How much of the sound a hit of an occlusion ray stops, 0 to 1: the first function rates
    // hits of the static world, the second every other hit; either may be null.
    typedef f32 (*OcclusionHitFunction)(const Kelto_LOS_Result* pxHit);
    static void SetOcclusionQuota(f32 fSeconds);
    static f32 GetOcclusionQuota();
    static void SetGetOcclusionFunctions(OcclusionHitFunction pfFirst, OcclusionHitFunction pfSecond);
    static OcclusionHitFunction GetFirstOcclusionFunction();
    static OcclusionHitFunction GetSecondOcclusionFunction();
    // The occlusion page of the audio debug pages; nothing is drawn or kept without hooks.
    static void SetDebugPageHooks(const Kelto_Audio_DebugPageHooks* pxHooks);
    static void RenderOcclusionDebugPage(f32 fX, f32 fY);
    static void AddOcclusionTimeSpent(u64 uTicks);
    static u64 GetOcclusionTimeSpent();
    static u16 GetOcclusionPassNumber();

    // DSP effect chains by the hash of their names.
    // Keeps a copy of the chain; a hash already held keeps its chain (false).
    static bool AddDSPEffects(u32 uHash, const Kelto_Audio_DSPChain& xSource);
    // Removes and frees the chain, or while the registry is walked records it for removal
    // afterwards; false when neither happened.
    static bool RemoveDSPEffects(u32 uHash);
    static u32 GetNumDSPEffects();
    static Kelto_Audio_DSPChain* FindDSPEffects(u32 uHash);
    // Walks the chains in ascending hash order; removals asked for meanwhile wait for its end.
    static void VisitDSPEffects(bool (*pfVisit)(u32 uHash, Kelto_Audio_DSPChain& rxChain, void* pData), void* pData);

    // The master limiter (A) and compressor (B): a fade from the state reached to the new one.
    static void SetGlobalDSPStateA(const Kelto_Audio_LimiterParameters& xDescription, f32 fFadeTime);
    static void SetGlobalDSPStateB(const Kelto_Audio_CompressorParameters& xDescription, f32 fFadeTime);
    static void GetGlobalDSPStateA(Kelto_Audio_LimiterParameters& rxOut);
    static void GetGlobalDSPStateB(Kelto_Audio_CompressorParameters& rxOut);

    // Platform wrappers.
    static bool RegisterSoundResource(const char* szName, u32 uValueA, u32 uValueB, u32 uValueC, const void* pData);
    static s32 CreateSampleVoice(u32 uSampleHash, bool bFlagA, bool bFlagB, f32 fValue);
    static s32 CreateStreamVoice(u32 uStreamHash, bool bFlagA, bool bFlagB, f32 fValue);
    static s32 CreateVideoVoice(bool bChannelFlag, f32 fValueA, f32 fValueB);
    // Releases the voice of a handle other than -1; the handle becomes -1.
    static void ReleaseVoice(s32& riHandle);
    static Kelto_Audio_Voice* GetVoice(s32 iHandle);
    static Kelto_Audio_Buffer* GetSoundBuffer(u32 uHash);
    static void SetMasterDSPPreset(u32 uPreset, f32 fFadeTime);

    // Speakers.
    static u32 AddSpeaker(eSpeaker eSpeakerID);
    static u32 GetNumberOfSpeakers();
    static bool IsMono();
    static bool IsStereo();
    static bool IsSpeakerPresent(eSpeaker eSpeakerID);
    static Kelto_Vector_2 GetSpeakerPosition(eSpeaker eSpeakerID);
    static f32 GetSpeakerCoverageAngle(eSpeaker eSpeakerID);
    static void RemapSideSpeakers();

    // Listeners.
    static void SetNumberOfListeners(u32 uCount);
    static u32 GetNumberOfListeners();
    static void SetListenerActive(bool bActive, u32 uIndex);
    static void SetListenerFollowsCamera(u32 uIndex);
    static bool GetListenerFollowsCamera(u32 uIndex);
    static void SetListenerCamera(s32 iCameraIndex, u32 uIndex);
    static void SetListenerTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uIndex);
    static bool IsListenerActive(u32 uIndex);
    static bool GetListenerTransform(Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation, u32 uIndex);
    static void SetListenerIgnoreGUID(u32 uGuid, u32 uIndex);
    static u32 GetListenerIgnoreGUID(u32 uIndex);
    static void ResetListeners();
    // Listener 0's positions at the last two updates (doppler).
    static const Kelto_Vector_3& GetPreviousListenerPosition();
    static const Kelto_Vector_3& GetCurrentListenerPosition();

    // Reverbs.
    static Kelto_Audio_Reverb* CreateReverb(const char* szName, bool* pbAlreadyExisted);
    static Kelto_Audio_Reverb* GetReverb(u32 uHash, bool bAssertOnFail);
    static void SetReverb(u32 uHash, f32 fLevel);
    static void GetCurrentReverb(Kelto_Audio_Reverb& rxOut, f32& rfLevel);
    static Kelto_Audio_Reverb LerpReverb(const Kelto_Audio_Reverb* pxFrom, const Kelto_Audio_Reverb* pxTo, f32 fWeight);
    // Millibel interpolation, perceptually even in level.
    static s32 LerpMillibels(s32 iFrom, s32 iTo, f32 fWeight);
    // -1 while no fade runs.
    static f32 GetReverbFadePosition();
    static Kelto_Audio_ReverbSet& GetReverbTable();

    // Streamed sounds.
    static Kelto_Audio_StreamInfo* AddStreamInfo(const char* szStreamName, const char* szFileName, u32 uOffset,
                                                 u32 uFlags, u32 uValue);
    static Kelto_Audio_StreamInfo* GetStreamInfo(u32 uHash);
    static bool HasStreamInfo(u32 uHash);
    static Kelto_Audio_StreamInfoSet& GetStreamInfoTable();

    // Back to the state of static construction (tests).
    static void ResetModule();
};

#endif
