#ifndef KELTO_SOUNDEVENT_SYSTEM_H
#define KELTO_SOUNDEVENT_SYSTEM_H

// The one way the engine and the game play sounds: an event found by hash is played at an
// optional position with a volume, pitch and source GUID, and a caller that keeps the integer
// handle can move, re-tune or stop it later. Behind each handle lies one of 300 instances; the
// instance limits, the sound-report callback through which the AI hears sounds and the dumps
// of "logfiles\SoundEvents.txt" live here. Main thread only; nothing is allocated after
// Initialise.

#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_SoundEvent;
class Kelto_SoundEvent_Instance;
class Kelto_SoundEvent_Controller;
struct Kelto_Phonon;

static const u32 uKELTO_SOUND_EVENT_MAX_INSTANCES = 300;
static const u32 uKELTO_SOUND_EVENT_NUM_COUNT_ENTRIES = 64;
static const u32 uKELTO_SOUND_EVENT_NUM_COUNT_BUCKETS = 32;
static const u32 uKELTO_SOUND_EVENT_MAX_CONTROLLERS = 128;
static const u32 uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY = 8;
static const s32 iKELTO_SOUND_EVENT_NO_SOURCE = 999;

// One key's count of playing instances, in a bucket's list.
struct Kelto_SoundEvent_InstanceCount
{
    u32 m_uKey;
    u32 m_uCount;
    Kelto_SoundEvent_InstanceCount* m_pxNext;
};

// What the debug page and the markers draw with; nothing is drawn without them.
struct Kelto_SoundEvent_DebugDraw
{
    void (*pfPrint)(f32 fX, f32 fY, const char* szText);
    f32 (*pfCharacterWidth)();
    f32 (*pfLineHeight)();
    // False when the point is behind the camera or off screen.
    bool (*pfProjectToScreen)(const Kelto_Vector_3& xWorld, Kelto_Vector_2* pxScreen);
    void (*pfDrawBar)(f32 fX, f32 fY, f32 fWidth, f32 fHeight, bool bFilled);
    void (*pfAddSphere)(const Kelto_Vector_3& xCentre, f32 fRadius, u32 uColour, u32 uResolutionA, u32 uResolutionB);
};

class Kelto_SoundEvent_System
{
public:
    typedef void (*SoundReportCallback)(s32 iSourceGuid, const Kelto_Vector_3* pxPosition, u32 uReportValue,
                                        f32 fOuterDistance);

    static void Initialise();
    static void Update();
    static void Reset();
    static void Shutdown();
    static bool IsInitialised();

    static Kelto_SoundEvent* FindEvent(u32 uHashID);
    static Kelto_SoundEvent* GetEvent(u32 uHashID, bool bQuiet);

    static void PlayEvent(Kelto_SoundEvent* pxEvent, s32* piHandleOut, const Kelto_Vector_3* pxPosition,
                          f32 fVolume = 1.0f, s32 iSourceGuid = iKELTO_SOUND_EVENT_NO_SOURCE, f32 fPitch = 1.0f);
    static void StopEvent(s32* piHandle, f32 fFadeTime = -1.0f, bool bPlayStopEvent = true);
    static void FinishWithHandle(s32* piHandle);
    static bool IsEventPlaying(s32 iHandle);
    static bool IsEventRangeCulled(s32 iHandle);
    static bool IsEventEndless(s32 iHandle);
    static u32 GetEventHashID(s32 iHandle);
    static void SetEventPosition(s32 iHandle, const Kelto_Vector_3* pxPosition);
    static void SetEventVolume(s32 iHandle, f32 fVolume);
    static f32 GetEventVolume(s32 iHandle);
    static void SetEventPitch(s32 iHandle, f32 fPitch);
    static f32 GetEventPitch(s32 iHandle);
    // The playing instance's factor, 1.0 from each play until set; nothing for a handle not active.
    static void SetHandleFactor(s32 iHandle, f32 fFactor);
    static f32 GetEventMaxDistance(s32 iHandle);
    static bool IsInListenerRange(const Kelto_Vector_3* pxPosition, f32 fDistance);

    // Instance limits.
    static u32 GetInstanceCount(u32 uKey);
    static void IncrementInstanceCount(u32 uKey);
    static void DecrementInstanceCount(u32 uKey);
    static u32 GetDefaultMaxInstances();
    static void SetDefaultMaxInstances(u32 uLimit);

    // Phonons.
    static s32 AllocatePhononInstance(const Kelto_Phonon* pxPhonon);
    static void PlayPhononInstance(s32 iHandle, const Kelto_Phonon* pxPhonon);
    static void UpdatePhononInstanceParameters(s32 iHandle, const Kelto_Phonon* pxPhonon);

    static void SetSoundReportCallback(SoundReportCallback pfCallback, bool bReportSuppressed);

    // Controllers, from the pool of 128: false (and the slot empty) when the pool is empty.
    static bool AllocateController(Kelto_SoundEvent_Controller** ppxSlot);
    static void DeallocateController(Kelto_SoundEvent_Controller** ppxSlot);
    static u32 GetNumControllersAllocated();

    // Diagnostics.
    static void GetActiveEventCounts(u32* puActive, u32* puMaximum);
    static void DumpInstances();
    static void DumpControllers();
    static void RenderDebugPage(const Kelto_Vector_2& xTopLeft, const Kelto_Vector_2& xBottomRight);
    static void RenderInstanceMarkers();
    static void SetDebugDrawHooks(const Kelto_SoundEvent_DebugDraw* pxHooks);

    // The instance behind a handle (tests and diagnostics); null for a handle not active.
    static Kelto_SoundEvent_Instance* GetInstance(s32 iHandle);
    // Whether the mixer recomputed its levels this update (for the controllers).
    static bool GetMixerLevelsRecomputed();
    // Back to the state of program start: the once-per-run dump flags too (tests).
    static void ResetModule();

    // Used by the instances.
    static void ReleaseHandle(s32 iHandle);

private:
    static void StopOldestInstance(u32 uKey);
    static void StopFarthestInstance(u32 uKey);
    static bool IsActiveHandle(s32 iHandle);
};

f32 Kelto_Sound_LinearToDecibels(f32 fX);

#endif
