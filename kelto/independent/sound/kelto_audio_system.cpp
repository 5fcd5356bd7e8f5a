/*
 * Keeps the state of the audio layer in one module object and passes voice and sound requests on
 * to a replaceable table of platform hooks. Update drives it: it clears the occlusion ticks,
 * samples listener 0, moves the reverb fade and the two global DSP blends on, and only then runs
 * the platform update, which can therefore read this frame's values through the getters. Reverbs
 * and stream entries are found by the hash of their name, DSP chains by a hash the caller
 * supplies. Cameras are reached through a second hook table.
 */
#include "kelto/independent/sound/kelto_audio_system.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/collections/deprecated/kelto_fixedarray.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/sound/kelto_platform_audiohooks.h"

namespace
{
const f32 fPI = 3.14159265f;
// A listener-0 move longer than this between two updates is a teleport: no doppler.
const f32 fLISTENER_JUMP_DISTANCE = 10.0f;
// A reverb fade takes two seconds of real time.
const f32 fREVERB_FADE_RATE = 0.5f;

// Directions indexed by speaker number, x to the right and y to the front, so the order must match
// the speaker enumeration. (-0.5, 0.866) lies 30 degrees left of the front and (-0.985, -0.174)
// 100 degrees left; entries 2 and 3 both point straight ahead.
const Kelto_Vector_2 s_axSpeakerTable[KELTO_NUM_SPEAKERS] = {
    Kelto_Vector_2(-0.5f, 0.866f),   Kelto_Vector_2(0.5f, 0.866f),  Kelto_Vector_2(0.0f, 1.0f),
    Kelto_Vector_2(0.0f, 1.0f),      Kelto_Vector_2(-0.5f, -0.866f), Kelto_Vector_2(0.5f, -0.866f),
    Kelto_Vector_2(-0.985f, -0.174f), Kelto_Vector_2(0.985f, -0.174f),
};

// ---------------------------------------------------------------------------------------------
// The landed platform hooks: no output device, no voices.

bool PlatformInitialise() { return Platform_AudioIsAvailableHook(); }
// Only the name and the data reach the hook; the three numbers are dropped.
bool PlatformRegisterSoundResource(const char* szName, u32, u32, u32, const void* pData)
{
    return Platform_AudioLoadBankHook(nullptr, pData, szName);
}
// The arguments are ignored, so the hook gets the same request whatever sample is named; its
// result becomes the voice handle.
s32 PlatformCreateSampleVoice(u32, bool, bool, f32)
{
    return static_cast<s32>(Platform_AudioPlayHook(nullptr, 0, nullptr));
}
s32 PlatformCreateStreamVoice(u32, bool, bool, f32)
{
    return static_cast<s32>(Platform_AudioPlayStreamHook(nullptr, 0, nullptr));
}
s32 PlatformCreateVideoVoice(bool, f32, f32) { return static_cast<s32>(Platform_AudioPlayHook(nullptr, 0, nullptr)); }
Kelto_Audio_Voice* PlatformGetVoice(s32 iHandle)
{
    return static_cast<Kelto_Audio_Voice*>(Platform_AudioGetVoiceHook(iHandle));
}
// With the built-in table GetSoundBuffer answers null for every hash.
Kelto_Audio_Buffer* PlatformGetSoundBuffer(u32) { return nullptr; }
void PlatformSetMasterDSPPreset(u32, f32) {}

// Filled by position, so the entries must stay in the order of the struct's members.
const Kelto_Audio_PlatformHooks s_xPlatformHooks = {
    &PlatformInitialise,
    &Platform_AudioUpdateHook,
    &Platform_AudioResetHook,
    &Platform_AudioShutdownHook,
    &PlatformRegisterSoundResource,
    &PlatformCreateSampleVoice,
    &PlatformCreateStreamVoice,
    &PlatformCreateVideoVoice,
    &Platform_AudioStopVoiceHook,
    &PlatformGetVoice,
    &PlatformGetSoundBuffer,
    &PlatformSetMasterDSPPreset,
};

// ---------------------------------------------------------------------------------------------
// The engine camera.

void CameraSetCurrent(u32 uIndex)
{
    // An index at or past the camera count leaves the current camera alone, so Update's request
    // for camera 0 does nothing while no camera exists.
    if (static_cast<s32>(uIndex) < Kelto_Camera::GetNumberOfCameras())
        Kelto_Camera::SetCurrentCamera(uIndex);
}
u32 CameraGetCurrentIndex() { return Kelto_Camera::GetCurrentCameraIndex(); }
s32 CameraGetNumber() { return Kelto_Camera::GetNumberOfCameras(); }
bool CameraIsActive(u32 uIndex) { return Kelto_Camera::IsCameraActive(uIndex); }
void CameraGetTransform(u32 uIndex, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    // The index must name a camera, as the pointer is used directly; GetListenerTransform ensures
    // this by calling RefreshListenerCamera first.
    const Kelto_Camera* pxCamera = Kelto_Camera::GetCamera(uIndex);
    rxPosition = pxCamera->Position();
    rxOrientation = pxCamera->Orientation();
}

const Kelto_Audio_CameraHooks s_xCameraHooks = {
    &CameraSetCurrent, &CameraGetCurrentIndex, &CameraGetNumber, &CameraIsActive, &CameraGetTransform,
};

// ---------------------------------------------------------------------------------------------

struct Listener
{
    // For a listener whose camera index is valid, IsListenerActive overwrites this with the
    // camera's own state, so a value from SetListenerActive lasts only while no camera is
    // attached.
    bool bActive = false;
    bool bFollowsCamera = false;
    // -1 names no camera. A listener that follows the camera has this rewritten at each refresh.
    s32 iCameraIndex = -1;
    // The last transform set by a caller or read from a camera; it is still answered after the
    // camera has gone.
    Kelto_Vector_3 xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation;
};

// Two entries serve as the ends of a blend: uIndex names the target and uIndex ^ 1 the start. T
// must offer a static Blend taking start, target, weight and output.
template <class T> struct GlobalDSPState
{
    T axEntries[2];
    u32 uIndex = 0;
    // Equal elapsed and duration mean that no fade is running, so a new state starts finished,
    // with weight 1.
    f32 fElapsed = 1.0f;
    f32 fDuration = 1.0f;
};

// A reverb together with its level. The default, room -10000 at level 0, is also what SetReverb
// fades to for hash 0.
struct ReverbSlot
{
    Kelto_Audio_Reverb xReverb;
    f32 fLevel = 0.0f;
};

struct AudioModule
{
    AudioModule() : xReverbs("AudioReverb"), xStreams("AudioStreamInfo")
    {
        std::memcpy(axSpeakers, s_axSpeakerTable, sizeof(axSpeakers));
        axListeners[0].bActive = true;
        axListeners[0].bFollowsCamera = true;
        // Orientations start as all zeros, not as an identity, so a listener that has had neither
        // a camera nor a transform answers a zero matrix.
        for (Listener& x : axListeners)
            std::memset(&x.xOrientation, 0, sizeof(x.xOrientation));
        for (u32 u = 0; u < KELTO_AUDIO_MAX_LISTENERS; ++u)
            xIgnoreGuids[u] = 0;
    }

    // Neither hook pointer is ever null, because the setters put the built-in table back for null;
    // the methods below therefore use them without a test.
    const Kelto_Audio_PlatformHooks* pxPlatform = &s_xPlatformHooks;
    const Kelto_Audio_CameraHooks* pxCamera = &s_xCameraHooks;

    // A working copy, since RemapSideSpeakers changes two entries. The mono and invalid answers
    // come from the constant table.
    Kelto_Vector_2 axSpeakers[KELTO_NUM_SPEAKERS];
    // Bit n is set when speaker n is present. AddSpeaker raises uNumSpeakers together with it, so
    // the count equals the number of bits set.
    u32 uSpeakerMask = 0;
    u32 uNumSpeakers = 0;

    Listener axListeners[KELTO_AUDIO_MAX_LISTENERS];
    u32 uNumListeners = 1;
    Kelto_FixedArray<u32, KELTO_AUDIO_MAX_LISTENERS> xIgnoreGuids;
    Kelto_Vector_3 xPreviousListenerPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xCurrentListenerPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);

    Kelto_TemplateTree<u32, Kelto_Audio_DSPChain> xDSPEffects;
    GlobalDSPState<Kelto_Audio_LimiterParameters> xStateA;
    GlobalDSPState<Kelto_Audio_CompressorParameters> xStateB;

    Kelto_Audio_ReverbSet xReverbs;
    Kelto_Audio_Reverb xCurrReverb;
    f32 fCurrentLevel = 0.0f;
    ReverbSlot axFadeSlots[2];
    // Names the slot being faded to; the other one is the source. At rest the target slot holds
    // the reverb in force, which is what SetReverb compares a request with.
    u32 uTargetSlot = 0;
    // From 0 to 1 while a fade runs and -1 at rest. The exact comparisons with -1.0f work because
    // that value is assigned, not computed.
    f32 fFadePosition = -1.0f;

    Kelto_Audio_StreamInfoSet xStreams;

    bool bInitialisedOK = false;
    // Set by code through SetOcclusionAllowed, while bOcclusionEnable belongs to the console
    // variable; IsOcclusionEnabled needs both to be true.
    bool bOcclusionAllowed = true;
    // In seconds, so the default is 1 ms.
    f32 fOcclusionQuota = 0.001f;
    // Performance ticks, not seconds. They add up through AddOcclusionTimeSpent and start again
    // from 0 in each Update.
    u64 uOcclusionTicks = 0;
    u16 usOcclusionPass = 0;
    Kelto_Audio_System::OcclusionHitFunction pfFirstHit = nullptr;
    Kelto_Audio_System::OcclusionHitFunction pfSecondHit = nullptr;

    f32 fDistanceFilterMinRange = 50.0f;
    f32 fDistanceFilterMaxRange = 150.0f;
    bool bOcclusionEnable = true;
};

AudioModule& Module()
{
    // Built on the first call, so static constructors elsewhere can use the audio system whatever
    // order they run in.
    static AudioModule s_xModule;
    return s_xModule;
}

// The tables exist from static construction, so that the resource sets are registered (with
// their console items) before start-up.
[[maybe_unused]] const bool s_bModuleConstructed = (Module(), true);

// Speaker 8 names none; nothing is read or written past the eight entries for it or beyond.
bool IsValidSpeaker(u32 eSpeaker)
{
    // The asserts only report: the first catches exactly 8, the second anything larger. The
    // returned test is what keeps callers from indexing past the tables or shifting the mask by
    // too many bits.
    KELTO_ASSERT(eSpeaker != KELTO_NUM_SPEAKERS, "Invalid speaker");
    KELTO_ASSERTF(eSpeaker <= KELTO_NUM_SPEAKERS, "Invalid speaker %u", eSpeaker);
    return eSpeaker < KELTO_NUM_SPEAKERS;
}

bool ListenerInRange(u32 uIndex)
{
    // Tested against the number in use, not the capacity of the array, so SetNumberOfListeners
    // must raise the count before a further listener can be set up.
    if (uIndex < Module().uNumListeners)
        return true;
    KELTO_ASSERTF(false, "Listener index %d out of range", (int)uIndex);
    return false;
}

// A listener that follows the camera takes the current one; false when its camera index names
// no camera.
bool RefreshListenerCamera(Listener& rxListener)
{
    AudioModule& m = Module();
    if (rxListener.bFollowsCamera)
    {
        const u32 uCurrent = m.pxCamera->pfGetCurrentCameraIndex();
        // The marker for no camera becomes -1, so that the range test below refuses it. An index
        // fixed by SetListenerCamera is tested again on each call, since the number of cameras can
        // change in between.
        rxListener.iCameraIndex = uCurrent == Kelto_Camera::NO_CAMERA_INDEX ? -1 : static_cast<s32>(uCurrent);
    }
    return rxListener.iCameraIndex >= 0 && rxListener.iCameraIndex < m.pxCamera->pfGetNumberOfCameras();
}

// A 2 second fade after 0.5 seconds gives 0.25. AdvanceGlobalState caps the elapsed time at the
// duration, which keeps the weight from passing 1.
template <class T> f32 FadeWeight(const GlobalDSPState<T>& rx)
{
    // A state set with no fade time is applied at once.
    return rx.fDuration > 0.0f ? rx.fElapsed / rx.fDuration : 1.0f;
}

// Starts a blend from the value now in force to xDescription. Both entries stay usable throughout,
// so a reader gets a continuous result even when a new target arrives in the middle of a fade.
template <class T> void SetGlobalState(GlobalDSPState<T>& rx, const T& xDescription, f32 fFadeTime)
{
    // False for a finished fade (1 > 1) and for an instant one (0 > 0); then the present target
    // simply becomes the start through the flip below.
    if (rx.fDuration > rx.fElapsed)
    {
        // A fade under way: its blend so far becomes the new starting point.
        T xReached = rx.axEntries[rx.uIndex];
        // Blended into a separate object, because entry 0, which receives the result, is itself
        // one of the two inputs.
        T::Blend(rx.axEntries[rx.uIndex ^ 1u], rx.axEntries[rx.uIndex], FadeWeight(rx), xReached);
        rx.axEntries[0] = xReached;
        // Marks the reached value as the present one, so the flip makes entry 1 the new target and
        // leaves entry 0 as the start.
        rx.uIndex = 0;
    }
    rx.uIndex ^= 1u;
    rx.axEntries[rx.uIndex] = xDescription;
    // A zero or negative time is stored as 0, for which FadeWeight answers 1.
    rx.fDuration = fFadeTime > 0.0f ? fFadeTime : 0.0f;
    rx.fElapsed = 0.0f;
}

template <class T> void GetGlobalState(const GlobalDSPState<T>& rx, T& rxOut)
{
    // Clears the whole object first, so whatever Blend leaves unwritten reads as 0. T must be a
    // type that can be cleared by bytes.
    std::memset(static_cast<void*>(&rxOut), 0, sizeof(rxOut));
    T::Blend(rx.axEntries[rx.uIndex ^ 1u], rx.axEntries[rx.uIndex], FadeWeight(rx), rxOut);
}

template <class T> void AdvanceGlobalState(GlobalDSPState<T>& rx, f32 fSeconds)
{
    rx.fElapsed += fSeconds;
    // Without the cap the weight would run past 1, and the two times would not meet at the end as
    // SetGlobalState expects of a finished fade.
    if (rx.fElapsed > rx.fDuration)
        rx.fElapsed = rx.fDuration;
}

// Reports values out of range but corrects none. It is run on the blended result after each fade
// step, not when a preset is created or loaded, so a bad preset shows up only once it is faded to.
void CheckReverbParameters(const Kelto_Audio_Reverb& x)
{
    KELTO_ASSERTF(x.m_iRoom >= -10000 && x.m_iRoom <= 0, "Reverb parameter 'm_iRoom' is invalid (%d)", x.m_iRoom);
    KELTO_ASSERTF(x.m_iRoomHF >= -10000 && x.m_iRoomHF <= 0, "Reverb parameter 'm_iRoomHF' is invalid (%d)", x.m_iRoomHF);
    KELTO_ASSERTF(x.m_fRoomRolloffFactor >= 0.0f && x.m_fRoomRolloffFactor <= 10.0f,
                  "Reverb parameter 'm_fRoomRolloffFactor' is invalid (%f)", (double)x.m_fRoomRolloffFactor);
    KELTO_ASSERTF(x.m_fDecayTime >= 0.1f && x.m_fDecayTime <= 20.0f, "Reverb parameter 'm_fDecayTime' is invalid (%f)",
                  (double)x.m_fDecayTime);
    KELTO_ASSERTF(x.m_fDecayHFRatio >= 0.1f && x.m_fDecayHFRatio <= 2.0f,
                  "Reverb parameter 'm_fDecayHFRatio' is invalid (%f)", (double)x.m_fDecayHFRatio);
    KELTO_ASSERTF(x.m_iReflections >= -10000 && x.m_iReflections <= 1000,
                  "Reverb parameter 'm_iReflections' is invalid (%d)", x.m_iReflections);
    KELTO_ASSERTF(x.m_fReflectionsDelay >= 0.0f && x.m_fReflectionsDelay <= 0.3f,
                  "Reverb parameter 'm_fReflectionsDelay' is invalid (%f)", (double)x.m_fReflectionsDelay);
    KELTO_ASSERTF(x.m_iReverb >= -10000 && x.m_iReverb <= 2000, "Reverb parameter 'm_iReverb' is invalid (%d)",
                  x.m_iReverb);
    KELTO_ASSERTF(x.m_fReverbDelay >= 0.0f && x.m_fReverbDelay <= 0.1f,
                  "Reverb parameter 'm_fReverbDelay' is invalid (%f)", (double)x.m_fReverbDelay);
    KELTO_ASSERTF(x.m_fDiffusion >= 0.0f && x.m_fDiffusion <= 100.0f, "Reverb parameter 'm_fDiffusion' is invalid (%f)",
                  (double)x.m_fDiffusion);
    KELTO_ASSERTF(x.m_fDensity >= 0.0f && x.m_fDensity <= 100.0f, "Reverb parameter 'm_fDensity' is invalid (%f)",
                  (double)x.m_fDensity);
    KELTO_ASSERTF(x.m_fHFReference >= 20.0f && x.m_fHFReference <= 20000.0f,
                  "Reverb parameter 'm_fHFReference' is invalid (%f)", (double)x.m_fHFReference);
}

void AdvanceReverbFade()
{
    AudioModule& m = Module();
    if (m.fFadePosition == -1.0f)
        return;
    // Uses GetFrameTime, where the DSP blends in Update use GetGameFrameTime. A frame of 0.02 s
    // adds 0.01, so such a fade ends after about 100 frames.
    m.fFadePosition += Kelto_Timers::GetFrameTime() * fREVERB_FADE_RATE;
    const ReverbSlot& rxTarget = m.axFadeSlots[m.uTargetSlot];
    const ReverbSlot& rxSource = m.axFadeSlots[m.uTargetSlot ^ 1u];
    if (m.fFadePosition >= 1.0f)
    {
        // The end takes the target as it is, name included, so no rounding from the blend remains.
        // While the fade runs, xCurrReverb carries no preset's name, as LerpReverb does not copy
        // one.
        m.xCurrReverb = rxTarget.xReverb;
        m.fCurrentLevel = rxTarget.fLevel;
        // Ends the fade but keeps uTargetSlot, so the target slot goes on describing the reverb in
        // force.
        m.fFadePosition = -1.0f;
    }
    else
    {
        m.xCurrReverb = Kelto_Audio_System::LerpReverb(&rxSource.xReverb, &rxTarget.xReverb, m.fFadePosition);
        m.fCurrentLevel = Kelto_Maths::Lerp(rxSource.fLevel, rxTarget.fLevel, m.fFadePosition);
    }
    CheckReverbParameters(m.xCurrReverb);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Kelto_Audio_System::Initialise()
{
    AudioModule& m = Module();
    // The search first lets Initialise run again without adding a variable twice. Each variable is
    // bound to a member of the module, whose address stays valid as long as the module lives.
    if (!Kelto_CommandConsole::FindVar(u"Audio.Distance_Filter.MinRange"))
        if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_Float(
                u"Audio.Distance_Filter.MinRange", &m.fDistanceFilterMinRange, 0.0f, 200.0f))
            pxVar->SetHelpText("Distance (world units) below which a voice's distance filter amount is 0");
    if (!Kelto_CommandConsole::FindVar(u"Audio.Distance_Filter.MaxRange"))
        if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_Float(
                u"Audio.Distance_Filter.MaxRange", &m.fDistanceFilterMaxRange, 0.0f, 400.0f))
            pxVar->SetHelpText("Distance (world units) above which a voice's distance filter amount is 1");
    if (!Kelto_CommandConsole::FindVar(u"Audio.Occlusion.Enable"))
        if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_Bool(u"Audio.Occlusion.Enable", &m.bOcclusionEnable))
            pxVar->SetHelpText("Allows occlusion updates of the voices");
    for (u32 u = 0; u < KELTO_AUDIO_MAX_LISTENERS; ++u)
        m.xIgnoreGuids[u] = 0;
    // Both ends get the defaults, so the blend runs between equal descriptions whatever weight the
    // state has reached.
    for (u32 u = 0; u < 2; ++u)
    {
        m.xStateA.axEntries[u] = Kelto_Audio_LimiterParameters();
        m.xStateB.axEntries[u] = Kelto_Audio_CompressorParameters();
    }
    // Only the result is recorded for InitialisedOK; a failure leaves the console variables and
    // defaults above in place.
    m.bInitialisedOK = m.pxPlatform->pfInitialise();
}

// Clears names only: the parameters, levels and a running fade go on as they were. As reverbs are
// compared without their names, SetReverb's tests are not affected.
void Kelto_Audio_System::Reset()
{
    AudioModule& m = Module();
    m.pxPlatform->pfReset();
    m.axFadeSlots[0].xReverb.m_xName.Clear();
    m.axFadeSlots[1].xReverb.m_xName.Clear();
    m.xCurrReverb.m_xName.Clear();
}

void Kelto_Audio_System::Shutdown()
{
    AudioModule& m = Module();
    // The platform goes first, so its hook runs while the reverbs, chains and stream entries still
    // exist.
    m.pxPlatform->pfShutdown();
    m.xReverbs.Clear();
    m.xDSPEffects.RemoveAll();
    m.xStreams.Clear();
}

void Kelto_Audio_System::Update()
{
    AudioModule& m = Module();
    // Cleared before the platform update, so that time added during that update belongs to this
    // frame alone and stays readable until the next one.
    m.uOcclusionTicks = 0;
    // Must come before the listener is read: a listener that follows the camera takes the current
    // index, so listener 0 sees camera 0 here if there is one.
    m.pxCamera->pfSetCurrentCamera(0);
    m.xPreviousListenerPosition = m.xCurrentListenerPosition;
    GetListenerTransform(&m.xCurrentListenerPosition, nullptr, 0);
    const Kelto_Vector_3 xMove = m.xCurrentListenerPosition - m.xPreviousListenerPosition;
    // After a jump both positions are equal and the displacement is zero: a move of 12 units is
    // dropped, while one of 8 is kept.
    if (xMove.Magnitude() > fLISTENER_JUMP_DISTANCE)
        m.xPreviousListenerPosition = m.xCurrentListenerPosition;

    AdvanceReverbFade();

    const f32 fGameFrameTime = Kelto_Timers::GetGameFrameTime();
    AdvanceGlobalState(m.xStateA, fGameFrameTime);
    AdvanceGlobalState(m.xStateB, fGameFrameTime);

    m.pxPlatform->pfUpdate();

    // The number advances only after an update in which no occlusion time was added, so work
    // spread over several updates keeps one pass number. It is 16 bits wide and wraps from 65535
    // to 0, so compare it for equality, not for order.
    if (m.uOcclusionTicks == 0)
        ++m.usOcclusionPass;
}

void Kelto_Audio_System::SetPlatformHooks(const Kelto_Audio_PlatformHooks* pxHooks)
{
    // The table is kept by pointer, not copied, so it must outlive its use here. Null brings the
    // built-in table back.
    Module().pxPlatform = pxHooks ? pxHooks : &s_xPlatformHooks;
}

const Kelto_Audio_PlatformHooks& Kelto_Audio_System::GetPlatformHooks() { return *Module().pxPlatform; }

void Kelto_Audio_System::SetCameraHooks(const Kelto_Audio_CameraHooks* pxHooks)
{
    Module().pxCamera = pxHooks ? pxHooks : &s_xCameraHooks;
}

bool Kelto_Audio_System::InitialisedOK() { return Module().bInitialisedOK; }
bool Kelto_Audio_System::IsOcclusionEnabled() { return Module().bOcclusionAllowed && Module().bOcclusionEnable; }
void Kelto_Audio_System::SetOcclusionAllowed(bool bAllowed) { Module().bOcclusionAllowed = bAllowed; }
f32 Kelto_Audio_System::GetDistanceFilterMinRange() { return Module().fDistanceFilterMinRange; }
f32 Kelto_Audio_System::GetDistanceFilterMaxRange() { return Module().fDistanceFilterMaxRange; }

void Kelto_Audio_System::SetOcclusionQuota(f32 fSeconds) { Module().fOcclusionQuota = fSeconds; }
f32 Kelto_Audio_System::GetOcclusionQuota() { return Module().fOcclusionQuota; }
void Kelto_Audio_System::SetGetOcclusionFunctions(OcclusionHitFunction pfFirst, OcclusionHitFunction pfSecond)
{
    // Both pointers are stored as given, null included; the getters answer null until they have
    // been set.
    Module().pfFirstHit = pfFirst;
    Module().pfSecondHit = pfSecond;
}
Kelto_Audio_System::OcclusionHitFunction Kelto_Audio_System::GetFirstOcclusionFunction() { return Module().pfFirstHit; }
Kelto_Audio_System::OcclusionHitFunction Kelto_Audio_System::GetSecondOcclusionFunction() { return Module().pfSecondHit; }
void Kelto_Audio_System::AddOcclusionTimeSpent(u64 uTicks) { Module().uOcclusionTicks += uTicks; }
u64 Kelto_Audio_System::GetOcclusionTimeSpent() { return Module().uOcclusionTicks; }
u16 Kelto_Audio_System::GetOcclusionPassNumber() { return Module().usOcclusionPass; }

// ---------------------------------------------------------------------------------------------
// DSP effect chains

bool Kelto_Audio_System::AddDSPEffects(u32 uHash, const Kelto_Audio_DSPChain& xSource)
{
    // A hash already held keeps its chain: the tree refuses the duplicate node and frees it.
    Kelto_Audio_DSPChain* pxChain = Module().xDSPEffects.Add(uHash);
    // Null means the hash was taken; the chain already held is left unchanged and the source is
    // not copied.
    if (!pxChain)
        return false;
    *pxChain = xSource;
    return true;
}

bool Kelto_Audio_System::RemoveDSPEffects(u32 uHash) { return Module().xDSPEffects.Remove(uHash); }

u32 Kelto_Audio_System::GetNumDSPEffects() { return static_cast<u32>(Module().xDSPEffects.GetNumberOfNodes()); }

// Points at the stored chain itself, so writes through it change what later finds and visits see.
// The pointer must not be kept past RemoveDSPEffects, Shutdown or ResetModule.
Kelto_Audio_DSPChain* Kelto_Audio_System::FindDSPEffects(u32 uHash) { return Module().xDSPEffects.Find(uHash, false); }

void Kelto_Audio_System::VisitDSPEffects(bool (*pfVisit)(u32 uHash, Kelto_Audio_DSPChain& rxChain, void* pData),
                                         void* pData)
{
    // The lambda adds pData to the hash and chain that the tree supplies, and hands the visitor's
    // bool back to the tree unchanged.
    Module().xDSPEffects.VisitInOrder(
        [pfVisit, pData](u32 uHash, Kelto_Audio_DSPChain& rxChain) { return pfVisit(uHash, rxChain, pData); });
}

// ---------------------------------------------------------------------------------------------
// Global DSP states

void Kelto_Audio_System::SetGlobalDSPStateA(const Kelto_Audio_LimiterParameters& xDescription, f32 fFadeTime)
{
    SetGlobalState(Module().xStateA, xDescription, fFadeTime);
}
void Kelto_Audio_System::SetGlobalDSPStateB(const Kelto_Audio_CompressorParameters& xDescription, f32 fFadeTime)
{
    SetGlobalState(Module().xStateB, xDescription, fFadeTime);
}
void Kelto_Audio_System::GetGlobalDSPStateA(Kelto_Audio_LimiterParameters& rxOut) { GetGlobalState(Module().xStateA, rxOut); }
void Kelto_Audio_System::GetGlobalDSPStateB(Kelto_Audio_CompressorParameters& rxOut) { GetGlobalState(Module().xStateB, rxOut); }

// ---------------------------------------------------------------------------------------------
// Platform wrappers

bool Kelto_Audio_System::RegisterSoundResource(const char* szName, u32 uValueA, u32 uValueB, u32 uValueC,
                                               const void* pData)
{
    return Module().pxPlatform->pfRegisterSoundResource(szName, uValueA, uValueB, uValueC, pData);
}
s32 Kelto_Audio_System::CreateSampleVoice(u32 uSampleHash, bool bFlagA, bool bFlagB, f32 fValue)
{
    return Module().pxPlatform->pfCreateSampleVoice(uSampleHash, bFlagA, bFlagB, fValue);
}
s32 Kelto_Audio_System::CreateStreamVoice(u32 uStreamHash, bool bFlagA, bool bFlagB, f32 fValue)
{
    return Module().pxPlatform->pfCreateStreamVoice(uStreamHash, bFlagA, bFlagB, fValue);
}
s32 Kelto_Audio_System::CreateVideoVoice(bool bChannelFlag, f32 fValueA, f32 fValueB)
{
    return Module().pxPlatform->pfCreateVideoVoice(bChannelFlag, fValueA, fValueB);
}
void Kelto_Audio_System::ReleaseVoice(s32& riHandle)
{
    // The caller's variable is made invalid afterwards, so releasing it a second time does
    // nothing. Other copies of the handle are not changed.
    if (riHandle != KELTO_INVALID_HANDLE)
        Module().pxPlatform->pfReleaseVoice(riHandle);
    riHandle = KELTO_INVALID_HANDLE;
}
Kelto_Audio_Voice* Kelto_Audio_System::GetVoice(s32 iHandle)
{
    // An invalid handle is answered here and does not reach the platform.
    return iHandle == KELTO_INVALID_HANDLE ? nullptr : Module().pxPlatform->pfGetVoice(iHandle);
}
Kelto_Audio_Buffer* Kelto_Audio_System::GetSoundBuffer(u32 uHash) { return Module().pxPlatform->pfGetSoundBuffer(uHash); }
void Kelto_Audio_System::SetMasterDSPPreset(u32 uPreset, f32 fFadeTime)
{
    Module().pxPlatform->pfSetMasterDSPPreset(uPreset, fFadeTime);
}

// ---------------------------------------------------------------------------------------------
// Speakers

u32 Kelto_Audio_System::AddSpeaker(eSpeaker eSpeakerID)
{
    AudioModule& m = Module();
    if (!IsValidSpeaker(eSpeakerID))
        return m.uNumSpeakers;
    // Adding a speaker twice changes neither mask nor count. IsMono and IsStereo depend on this,
    // as they look at the count alone.
    if ((m.uSpeakerMask & (1u << eSpeakerID)) == 0)
    {
        m.uSpeakerMask |= 1u << eSpeakerID;
        ++m.uNumSpeakers;
    }
    return m.uNumSpeakers;
}

u32 Kelto_Audio_System::GetNumberOfSpeakers() { return Module().uNumSpeakers; }
bool Kelto_Audio_System::IsMono() { return Module().uNumSpeakers == 1; }
// Counts speakers without asking which they are, so GetSpeakerPosition has to deal with a pair
// other than front left and right.
bool Kelto_Audio_System::IsStereo() { return Module().uNumSpeakers == 2; }

bool Kelto_Audio_System::IsSpeakerPresent(eSpeaker eSpeakerID)
{
    return IsValidSpeaker(eSpeakerID) && (Module().uSpeakerMask & (1u << eSpeakerID)) != 0;
}

Kelto_Vector_2 Kelto_Audio_System::GetSpeakerPosition(eSpeaker eSpeakerID)
{
    AudioModule& m = Module();
    // An invalid speaker answers the centre, as a mono configuration does.
    if (!IsValidSpeaker(eSpeakerID))
        return s_axSpeakerTable[KELTO_SPEAKER_CENTRE];
    if (IsMono())
        return s_axSpeakerTable[KELTO_SPEAKER_CENTRE];
    if (IsStereo())
    {
        // 70 degrees either side of the front.
        if (eSpeakerID == KELTO_SPEAKER_FRONT_LEFT)
            return Kelto_Vector_2(-0.939f, 0.342f);
        if (eSpeakerID == KELTO_SPEAKER_FRONT_RIGHT)
            return Kelto_Vector_2(0.939f, 0.342f);
        // Where the assert does not stop the program, another speaker falls through to its
        // ordinary table position.
        KELTO_ASSERT(false, "Expected FL/FR in stereo configuration");
    }
    return m.axSpeakers[eSpeakerID];
}

// Answers radians that depend only on how many speakers there are, not on which is asked for: 432
// degrees for mono, 162 for stereo and 108 otherwise.
f32 Kelto_Audio_System::GetSpeakerCoverageAngle(eSpeaker)
{
    if (IsMono())
        return fPI * 2.4f;
    if (IsStereo())
        return fPI * 0.9f;
    return fPI * 0.6f;
}

void Kelto_Audio_System::RemapSideSpeakers()
{
    AudioModule& m = Module();
    const bool bSides = IsSpeakerPresent(KELTO_SPEAKER_SIDE_LEFT) && IsSpeakerPresent(KELTO_SPEAKER_SIDE_RIGHT);
    const bool bRears = IsSpeakerPresent(KELTO_SPEAKER_REAR_LEFT) && IsSpeakerPresent(KELTO_SPEAKER_REAR_RIGHT);
    // Side speakers without a rear pair take over the rear positions, so side left moves from
    // (-0.985, -0.174) to (-0.5, -0.866). Call this after the AddSpeaker calls, as it reads the
    // mask. Adding rears later does not move the sides back; ResetModule does.
    if (bSides && !bRears)
    {
        m.axSpeakers[KELTO_SPEAKER_SIDE_LEFT] = s_axSpeakerTable[KELTO_SPEAKER_REAR_LEFT];
        m.axSpeakers[KELTO_SPEAKER_SIDE_RIGHT] = s_axSpeakerTable[KELTO_SPEAKER_REAR_RIGHT];
    }
}

// ---------------------------------------------------------------------------------------------
// Listeners

void Kelto_Audio_System::SetNumberOfListeners(u32 uCount)
{
    KELTO_ASSERTF(uCount <= KELTO_AUDIO_MAX_LISTENERS, "Invalid number of listeners set (%d), maximum is %d", (int)uCount,
                  (int)KELTO_AUDIO_MAX_LISTENERS);
    // Zero is accepted, and then every listener index is refused, 0 included. Lowering the count
    // leaves the dropped slots' data as it is, and it shows again when the count rises.
    if (uCount <= KELTO_AUDIO_MAX_LISTENERS)
        Module().uNumListeners = uCount;
}

u32 Kelto_Audio_System::GetNumberOfListeners() { return Module().uNumListeners; }

void Kelto_Audio_System::SetListenerActive(bool bActive, u32 uIndex)
{
    if (ListenerInRange(uIndex))
        Module().axListeners[uIndex].bActive = bActive;
}

void Kelto_Audio_System::SetListenerFollowsCamera(u32 uIndex)
{
    if (ListenerInRange(uIndex))
        Module().axListeners[uIndex].bFollowsCamera = true;
}

bool Kelto_Audio_System::GetListenerFollowsCamera(u32 uIndex)
{
    if (uIndex >= Module().uNumListeners)
    {
        KELTO_ASSERTF(false, "Listener index %u out of range", uIndex);
        return false;
    }
    return Module().axListeners[uIndex].bFollowsCamera;
}

void Kelto_Audio_System::SetListenerCamera(s32 iCameraIndex, u32 uIndex)
{
    if (!ListenerInRange(uIndex))
        return;
    Listener& rx = Module().axListeners[uIndex];
    // The flag has to be cleared, or the next refresh would replace the index with the current
    // camera. The index itself is not tested here but at each use, in RefreshListenerCamera.
    rx.bFollowsCamera = false;
    rx.iCameraIndex = iCameraIndex;
}

void Kelto_Audio_System::SetListenerTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                              u32 uIndex)
{
    if (!ListenerInRange(uIndex))
        return;
    Listener& rx = Module().axListeners[uIndex];
    rx.bActive = true;
    rx.bFollowsCamera = false;
    // Cuts the link to a camera set earlier; with a valid index left here, the next
    // GetListenerTransform would overwrite the transform stored below.
    rx.iCameraIndex = -1;
    rx.xPosition = xPosition;
    rx.xOrientation = xOrientation;
}

bool Kelto_Audio_System::IsListenerActive(u32 uIndex)
{
    if (!ListenerInRange(uIndex))
        return false;
    Listener& rx = Module().axListeners[uIndex];
    if (RefreshListenerCamera(rx))
        rx.bActive = Module().pxCamera->pfIsCameraActive(static_cast<u32>(rx.iCameraIndex));
    return rx.bActive;
}

// Either output may be null. False means only that the index is out of range, and the outputs are
// then untouched; a listener without a valid camera still gives true with its stored transform.
bool Kelto_Audio_System::GetListenerTransform(Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation, u32 uIndex)
{
    if (!ListenerInRange(uIndex))
        return false;
    Listener& rx = Module().axListeners[uIndex];
    // The camera writes into the listener first and the outputs are copied from there, so the last
    // transform is remembered.
    if (RefreshListenerCamera(rx))
        Module().pxCamera->pfGetCameraTransform(static_cast<u32>(rx.iCameraIndex), rx.xPosition, rx.xOrientation);
    if (pxPosition)
        *pxPosition = rx.xPosition;
    if (pxOrientation)
        *pxOrientation = rx.xOrientation;
    return true;
}

void Kelto_Audio_System::SetListenerIgnoreGUID(u32 uGuid, u32 uIndex)
{
    // An index out of range is dropped without an assert, and the getter answers 0 for it, the
    // same as for a listener with no GUID set.
    if (uIndex < Module().uNumListeners)
        Module().xIgnoreGuids[uIndex] = uGuid;
}

u32 Kelto_Audio_System::GetListenerIgnoreGUID(u32 uIndex)
{
    return uIndex < Module().uNumListeners ? Module().xIgnoreGuids[uIndex] : 0u;
}

void Kelto_Audio_System::ResetListeners()
{
    AudioModule& m = Module();
    // Restores the count and the flags of listener 0 only. Stored transforms, the other slots and
    // the ignored GUIDs stay.
    m.uNumListeners = 1;
    m.axListeners[0].bActive = true;
    m.axListeners[0].bFollowsCamera = true;
}

const Kelto_Vector_3& Kelto_Audio_System::GetPreviousListenerPosition() { return Module().xPreviousListenerPosition; }
const Kelto_Vector_3& Kelto_Audio_System::GetCurrentListenerPosition() { return Module().xCurrentListenerPosition; }

// ---------------------------------------------------------------------------------------------
// Reverbs

Kelto_Audio_Reverb* Kelto_Audio_System::CreateReverb(const char* szName, bool* pbAlreadyExisted)
{
    AudioModule& m = Module();
    // A null name is treated as an empty one, so repeated calls with null reach the same preset.
    const char* szSafeName = szName ? szName : "";
    const u32 uHash = Kelto_GetHashID(szSafeName);
    if (Kelto_Audio_Reverb* pxReverb = m.xReverbs.GetResource(uHash))
    {
        if (pbAlreadyExisted)
            *pbAlreadyExisted = true;
        // An existing preset is registered again under its hash and returned with its parameters
        // as they are, so callers who want fresh values must check pbAlreadyExisted.
        m.xReverbs.AddResource(uHash, pxReverb, false);
        return pxReverb;
    }
    if (pbAlreadyExisted)
        *pbAlreadyExisted = false;
    Kelto_Audio_Reverb* pxReverb = KELTO_NEW Kelto_Audio_Reverb(szSafeName);
    KELTO_ASSERTF(pxReverb, "Failed to allocate memory for reverb '%s'.", szSafeName);
    if (!pxReverb)
        return nullptr;
    // Until the set accepts the new object it belongs to this method, so a refusal has to delete
    // it.
    if (!m.xReverbs.AddResource(uHash, pxReverb, false))
    {
        delete pxReverb;
        return nullptr;
    }
    return pxReverb;
}

// bAssertOnFail only decides whether a miss is reported; the answer is null either way.
Kelto_Audio_Reverb* Kelto_Audio_System::GetReverb(u32 uHash, bool bAssertOnFail)
{
    Kelto_Audio_Reverb* pxReverb = Module().xReverbs.GetResource(uHash);
    KELTO_ASSERTF(pxReverb || !bAssertOnFail, "Invalid reverb hash 0x%X.", uHash);
    return pxReverb;
}

// Requests a fade to a preset and returns at once; the movement happens in AdvanceReverbFade. The
// preset is copied, so later edits to it are heard only after another call.
void Kelto_Audio_System::SetReverb(u32 uHash, f32 fLevel)
{
    AudioModule& m = Module();
    Kelto_Audio_Reverb xRequested;
    f32 fRequestedLevel = 0.0f;
    // Hash 0 and an unknown hash both keep the default reverb at level 0, which makes either a
    // fade out; the unknown one also asserts.
    if (uHash != 0)
    {
        if (const Kelto_Audio_Reverb* pxFound = GetReverb(uHash, true))
        {
            xRequested = *pxFound;
            fRequestedLevel = fLevel;
        }
    }
    ReverbSlot& rxTarget = m.axFadeSlots[m.uTargetSlot];
    // Already there or on the way, so repeating a request each frame does not restart the fade.
    // Presets with equal parameters and levels count as the same, whatever their names.
    if (xRequested == rxTarget.xReverb && fRequestedLevel == rxTarget.fLevel)
        return;
    if (m.fFadePosition == -1.0f)
    {
        // At rest the present target slot holds the reverb in force, so the flip turns it into the
        // source without a copy.
        m.uTargetSlot ^= 1u;
        m.axFadeSlots[m.uTargetSlot].xReverb = xRequested;
        m.axFadeSlots[m.uTargetSlot].fLevel = fRequestedLevel;
        m.fFadePosition = 0.0f;
        return;
    }
    ReverbSlot& rxSource = m.axFadeSlots[m.uTargetSlot ^ 1u];
    if (xRequested == rxSource.xReverb && fRequestedLevel == rxSource.fLevel)
    {
        // Back to where the fade came from, from the point it reached.
        m.uTargetSlot ^= 1u;
        // A fade from X to Y at 0.3 becomes one from Y to X at 0.7. Both stand for 0.7 of X and
        // 0.3 of Y, so the straight blends do not jump, and the way back takes only the time
        // already spent.
        m.fFadePosition = 1.0f - m.fFadePosition;
        return;
    }
    // A third reverb in the middle of a fade: the blend last computed becomes the source and the
    // fade starts over at 0. This must follow the comparison with the source above, which needs
    // the old slot contents.
    rxTarget.xReverb = xRequested;
    rxTarget.fLevel = fRequestedLevel;
    rxSource.xReverb = m.xCurrReverb;
    rxSource.fLevel = m.fCurrentLevel;
    m.fFadePosition = 0.0f;
}

void Kelto_Audio_System::GetCurrentReverb(Kelto_Audio_Reverb& rxOut, f32& rfLevel)
{
    rxOut = Module().xCurrReverb;
    rfLevel = Module().fCurrentLevel;
}

// Blends along log10(x + 1) of the size instead of a straight line: from 0 to 999 at 0.5 the logs
// are 0 and 3, their middle is 1.5, and the result is 30, not 500.
s32 Kelto_Audio_System::LerpMillibels(s32 iFrom, s32 iTo, f32 fWeight)
{
    // Equal ends come back exactly, without the rounding and truncation of the logarithmic path.
    if (iFrom == iTo)
        return iFrom;
    f32 fLow = static_cast<f32>(iFrom);
    f32 fHigh = static_cast<f32>(iTo);
    f32 fW = fWeight;
    // Orders the ends so that fLow is the smaller, and mirrors the weight to keep it measured from
    // the same end.
    if (iTo < iFrom)
    {
        fLow = static_cast<f32>(iTo);
        fHigh = static_cast<f32>(iFrom);
        fW = 1.0f - fW;
    }
    if (fLow < 0.0f && fHigh > 0.0f)
    {
        // The line crosses 0: only the part on the weight's side of the crossing is taken.
        const f32 fZero = -fLow / (fHigh - fLow);
        const f32 fAt = (fHigh - fLow) * fW + fLow;
        // From -1000 to 1000 at 0.75, fZero is 0.5 and fAt is 500, so the range becomes 0 to 1000
        // at weight 0.5, giving 30. At 0.25 the other branch takes -1000 to 0 at 0.5, giving -30.
        // Neither division can meet a zero, as fLow is below 0 and fHigh above it.
        if (fW > fZero)
        {
            fW = fAt / fHigh;
            fLow = 0.0f;
        }
        else
        {
            fW = 1.0f - fAt / fLow;
            fHigh = 0.0f;
        }
    }
    bool bNegate = false;
    // The logarithm needs values from 0 up, so a negative range is mirrored and the sign put back
    // at the end. From -10000 to 0 at 0.5, it becomes 0 to 10000 at 0.5, which gives 99 and so
    // -99.
    if (fLow <= 0.0f && fHigh <= 0.0f)
    {
        const f32 fOldLow = fLow;
        fLow = -fHigh;
        fHigh = -fOldLow;
        fW = 1.0f - fW;
        bNegate = true;
    }
    // Limited only after the mirroring, so a weight outside 0 to 1 gives the nearer end.
    fW = fW < 0.0f ? 0.0f : (fW > 1.0f ? 1.0f : fW);
    const f32 fPower = Kelto_Maths::Lerp(std::log10(fLow + 1.0f), std::log10(fHigh + 1.0f), fW);
    // The cast drops the fraction before the 1 that kept log10 away from 0 is taken off again:
    // 31.6 becomes 31, then 30.
    const s32 iResult = static_cast<s32>(std::pow(10.0f, fPower)) - 1;
    return bNegate ? -iResult : iResult;
}

Kelto_Audio_Reverb Kelto_Audio_System::LerpReverb(const Kelto_Audio_Reverb* pxFrom, const Kelto_Audio_Reverb* pxTo,
                                                  f32 fWeight)
{
    Kelto_Audio_Reverb xOut;
    KELTO_ASSERT(pxFrom && pxTo, "Did not provide required values to reverb constructor");
    // With either end missing the answer is a default reverb, not the end that was given.
    if (!pxFrom || !pxTo)
        return xOut;
    xOut.m_iRoom = LerpMillibels(pxFrom->m_iRoom, pxTo->m_iRoom, fWeight);
    xOut.m_iRoomHF = LerpMillibels(pxFrom->m_iRoomHF, pxTo->m_iRoomHF, fWeight);
    xOut.m_iReflections = LerpMillibels(pxFrom->m_iReflections, pxTo->m_iReflections, fWeight);
    // Blended on a straight line and cut toward 0, unlike the three levels above: halfway from
    // -10000 to 0 is -5000 here, where LerpMillibels gives -99.
    xOut.m_iReverb = static_cast<s32>(
        Kelto_Maths::Lerp(static_cast<f32>(pxFrom->m_iReverb), static_cast<f32>(pxTo->m_iReverb), fWeight));
    xOut.m_fRoomRolloffFactor = Kelto_Maths::Lerp(pxFrom->m_fRoomRolloffFactor, pxTo->m_fRoomRolloffFactor, fWeight);
    xOut.m_fDecayTime = Kelto_Maths::Lerp(pxFrom->m_fDecayTime, pxTo->m_fDecayTime, fWeight);
    xOut.m_fDecayHFRatio = Kelto_Maths::Lerp(pxFrom->m_fDecayHFRatio, pxTo->m_fDecayHFRatio, fWeight);
    xOut.m_fReflectionsDelay = Kelto_Maths::Lerp(pxFrom->m_fReflectionsDelay, pxTo->m_fReflectionsDelay, fWeight);
    xOut.m_fReverbDelay = Kelto_Maths::Lerp(pxFrom->m_fReverbDelay, pxTo->m_fReverbDelay, fWeight);
    xOut.m_fDiffusion = Kelto_Maths::Lerp(pxFrom->m_fDiffusion, pxTo->m_fDiffusion, fWeight);
    xOut.m_fDensity = Kelto_Maths::Lerp(pxFrom->m_fDensity, pxTo->m_fDensity, fWeight);
    xOut.m_fHFReference = Kelto_Maths::Lerp(pxFrom->m_fHFReference, pxTo->m_fHFReference, fWeight);
    return xOut;
}

f32 Kelto_Audio_System::GetReverbFadePosition() { return Module().fFadePosition; }
Kelto_Audio_ReverbSet& Kelto_Audio_System::GetReverbTable() { return Module().xReverbs; }

// ---------------------------------------------------------------------------------------------
// Streamed sounds

Kelto_Audio_StreamInfo::Kelto_Audio_StreamInfo(const char* szStreamName, const char* szFileName, u32 uOffset,
                                               u32 uFlags, u32 uValue)
    : m_szStreamName(Kelto_StringUtil::Duplicate(szStreamName ? szStreamName : "")),
      m_szFileName(Kelto_StringUtil::Duplicate(szFileName ? szFileName : "")), m_uOffset(uOffset), m_uFlags(uFlags),
      m_uValue(uValue)
{
}

Kelto_Audio_StreamInfo::~Kelto_Audio_StreamInfo()
{
    // The constructor made its own copies of both strings, so callers keep theirs and each entry
    // frees its two here.
    delete[] m_szStreamName;
    delete[] m_szFileName;
}

Kelto_Audio_StreamInfo* Kelto_Audio_System::AddStreamInfo(const char* szStreamName, const char* szFileName,
                                                          u32 uOffset, u32 uFlags, u32 uValue)
{
    AudioModule& m = Module();
    const u32 uHash = Kelto_GetHashID(szStreamName ? szStreamName : "");
    if (Kelto_Audio_StreamInfo* pxInfo = m.xStreams.GetResource(uHash))
    {
        // The first entry for a name stays: a repeated add returns it, and the new file name,
        // offset, flags and value are ignored.
        m.xStreams.AddResource(uHash, pxInfo, false);
        return pxInfo;
    }
    Kelto_Audio_StreamInfo* pxInfo = KELTO_NEW Kelto_Audio_StreamInfo(szStreamName, szFileName, uOffset, uFlags, uValue);
    if (!pxInfo)
        return nullptr;
    // As in CreateReverb, a refused entry is still owned here and must be deleted.
    if (!m.xStreams.AddResource(uHash, pxInfo, false))
    {
        delete pxInfo;
        return nullptr;
    }
    return pxInfo;
}

Kelto_Audio_StreamInfo* Kelto_Audio_System::GetStreamInfo(u32 uHash)
{
    // Asserts on each miss and then returns null; HasStreamInfo asks the same question without the
    // assert.
    Kelto_Audio_StreamInfo* pxStreamInfo = Module().xStreams.GetResource(uHash);
    KELTO_ASSERTF(pxStreamInfo,
                  "Failed to get stream info for hash 0x%X. This means a sound is being referenced which was not found "
                  "in the streaming sounds list (or a piece of missing streaming dialogue)",
                  uHash);
    return pxStreamInfo;
}

bool Kelto_Audio_System::HasStreamInfo(u32 uHash) { return Module().xStreams.GetResource(uHash) != nullptr; }
Kelto_Audio_StreamInfoSet& Kelto_Audio_System::GetStreamInfoTable() { return Module().xStreams; }

// ---------------------------------------------------------------------------------------------

void Kelto_Audio_System::ResetModule()
{
    AudioModule& m = Module();
    m.xReverbs.Clear();
    m.xStreams.Clear();
    m.xDSPEffects.RemoveAll();
    // The hook tables are the one thing kept, so installed hooks stay in force after the reset.
    const Kelto_Audio_PlatformHooks* pxPlatform = m.pxPlatform;
    const Kelto_Audio_CameraHooks* pxCamera = m.pxCamera;
    std::memcpy(m.axSpeakers, s_axSpeakerTable, sizeof(m.axSpeakers));
    m.uSpeakerMask = 0;
    m.uNumSpeakers = 0;
    for (u32 u = 0; u < KELTO_AUDIO_MAX_LISTENERS; ++u)
    {
        m.axListeners[u] = Listener();
        // Repeats the constructor's clearing, so unset orientations read as zeros after a reset
        // too.
        std::memset(&m.axListeners[u].xOrientation, 0, sizeof(m.axListeners[u].xOrientation));
        m.xIgnoreGuids[u] = 0;
    }
    m.axListeners[0].bActive = true;
    m.axListeners[0].bFollowsCamera = true;
    m.uNumListeners = 1;
    m.xPreviousListenerPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m.xCurrentListenerPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m.xStateA = GlobalDSPState<Kelto_Audio_LimiterParameters>();
    m.xStateB = GlobalDSPState<Kelto_Audio_CompressorParameters>();
    m.xCurrReverb = Kelto_Audio_Reverb();
    m.fCurrentLevel = 0.0f;
    m.axFadeSlots[0] = ReverbSlot();
    m.axFadeSlots[1] = ReverbSlot();
    m.uTargetSlot = 0;
    m.fFadePosition = -1.0f;
    // InitialisedOK answers false again until Initialise has run.
    m.bInitialisedOK = false;
    m.bOcclusionAllowed = true;
    m.fOcclusionQuota = 0.001f;
    m.uOcclusionTicks = 0;
    m.usOcclusionPass = 0;
    m.pfFirstHit = nullptr;
    m.pfSecondHit = nullptr;
    // These members are the ones the console variables are bound to, so the console shows the
    // defaults again as well.
    m.fDistanceFilterMinRange = 50.0f;
    m.fDistanceFilterMaxRange = 150.0f;
    m.bOcclusionEnable = true;
    m.pxPlatform = pxPlatform;
    m.pxCamera = pxCamera;
}
