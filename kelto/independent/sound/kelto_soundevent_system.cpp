/*
 * Plays sound events in a fixed array of instances, where a handle is the index of its instance.
 * PlayEvent filters a request by chance, range, retrigger time and instance limit, then takes a
 * handle and starts the instance. Update walks the active handles and releases instances that have
 * ended and have no owner; a caller that receives a handle owns it until StopEvent or
 * FinishWithHandle. The state sits in one Statics object, filled by Initialise and emptied by
 * Shutdown, while the controllers have a pool of their own. Logs and debug pages read the same
 * array.
 */
#include "kelto/independent/sound/kelto_soundevent_system.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_controller.h"
#include "kelto/independent/sound/kelto_soundevent_instance.h"
#include "kelto/independent/sound/kelto_soundevent_services.h"
#include "kelto/independent/sound/kelto_soundevent_storage.h"

namespace
{
const int iCPU_PROFILE_PLAY_SOUND = 71;
// Serves as the radius from which PlayEvent skips its range test, and as a starting value above
// any start time in StopOldestInstance.
const f32 fNEVER_CULLED = 1.0e30f;

// The defaults are the state before Initialise, and ResetModule returns to them by assigning a
// fresh object.
struct Statics
{
    Kelto_SoundEvent_Instance* pxActiveEventList = nullptr;
    Kelto_TrackingHandleList* pxActiveEventHandleList = nullptr;
    Kelto_FixedMemPool* pxInstanceCountMempool = nullptr;
    Kelto_SoundEvent_InstanceCount** ppxInstanceCountTable = nullptr;
    Kelto_SoundEvent_System::SoundReportCallback pfReportCallback = nullptr;
    bool bReportSuppressedSounds = false;
    u32 uDefaultMaxInstances = 0;
    // While this is set, ReleaseHandle marks instances and leaves their handles in the list.
    bool bIsTraversingActiveEventHandleList = false;
    bool bReleaseDeferred = false;
    // Holds the mixer's answer for the length of one Update and is false outside it.
    bool bMixerLevelsRecomputed = false;
    // Each dump is written once per run.
    bool bInstancesDumped = false;
    bool bControllerDumpAllowed = true;
    const Kelto_SoundEvent_DebugDraw* pxDebugDraw = nullptr;
};

Statics& S()
{
    static Statics s_x;
    return s_x;
}

// The controllers' pool lives from program start to exit.
Kelto_FixedMemPool& ControllerPool()
{
    // Raw memory for controllers: AllocateController constructs each object in place and
    // DeallocateController destroys it before the memory goes back.
    static Kelto_FixedMemPool s_xPool(sizeof(Kelto_SoundEvent_Controller), uKELTO_SOUND_EVENT_MAX_CONTROLLERS);
    return s_xPool;
}
const Kelto_FixedMemPool& g_xControllerPoolAtStart = ControllerPool();

const char* const szSOUND_EVENTS_LOG = "logfiles\\SoundEvents.txt";

// Does no checking: the array must exist and iHandle must lie within it.
Kelto_SoundEvent_Instance& InstanceOf(s32 iHandle) { return S().pxActiveEventList[iHandle]; }

void TraverseActiveHandles(void (*pfCallback)(s32 iHandle))
{
    Statics& s = S();
    // A nested walk is refused because its end would clear the flag and free handles while the
    // outer walk is still using the list.
    if (s.bIsTraversingActiveEventHandleList)
    {
        KELTO_ASSERT(!s.bIsTraversingActiveEventHandleList, "Already traversing sound event handle list");
        return;
    }
    s.bIsTraversingActiveEventHandleList = true;
    // From the last handle down: handles taken during the walk are not visited, and the
    // releases are deferred to its end.
    Kelto_HandleList_Iterator xIterator;
    s.pxActiveEventHandleList->GetIterator(xIterator);
    for (xIterator.StartAtEnd(); !xIterator.IsFinished(); xIterator.Previous())
        pfCallback(xIterator.GetCurrent());
    s.bIsTraversingActiveEventHandleList = false;
    if (s.bReleaseDeferred)
    {
        Kelto_HandleList_Iterator xRelease;
        s.pxActiveEventHandleList->GetIterator(xRelease);
        // The flag is already down, and the marked handles are freed directly. They are gone by
        // the time the function returns, which StopAllInstances needs when it reads the count
        // between its two walks.
        for (xRelease.StartAtEnd(); !xRelease.IsFinished(); xRelease.Previous())
        {
            const s32 iHandle = xRelease.GetCurrent();
            if (InstanceOf(iHandle).IsWaitingToBeReleased())
            {
                InstanceOf(iHandle).SetWaitingToBeReleased(false);
                s.pxActiveEventHandleList->FreeHandle(iHandle);
            }
        }
        s.bReleaseDeferred = false;
    }
}

void UpdateInstance(s32 iHandle)
{
    KELTO_ASSERT(S().pxActiveEventHandleList->IsActiveHandle(iHandle), "unexpected handle");
    Kelto_SoundEvent_Instance& xInstance = InstanceOf(iHandle);
    // A release made earlier in the same walk leaves the handle in the list until the walk ends,
    // so a marked instance can still turn up here and must not be updated.
    if (xInstance.IsWaitingToBeReleased())
        return;
    xInstance.Update(S().bMixerLevelsRecomputed);
    // An instance that has ended keeps its slot while a caller owns the handle, so that the caller
    // can still ask about it. With no owner nobody else would give the slot back, so it is
    // released here; as this runs inside the walk, the handle itself is freed at the end.
    if (!xInstance.IsPlaying() && xInstance.HasNoExternalHandle())
    {
        xInstance.StopNow();
        Kelto_SoundEvent_System::ReleaseHandle(iHandle);
    }
}

void StopUnownedInstance(s32 iHandle)
{
    Kelto_SoundEvent_Instance& xInstance = InstanceOf(iHandle);
    if (!xInstance.HasNoExternalHandle())
    {
        KELTO_ASSERTF(false, "event %s still has outstanding handle\n",
                      xInstance.GetEvent() ? xInstance.GetEvent()->GetName() : "unknown");
        return;
    }
    // StopEvent writes KELTO_INVALID_HANDLE through its pointer, so it is given a copy.
    s32 iStop = iHandle;
    Kelto_SoundEvent_System::StopEvent(&iStop, 0.0f, true);
}

void ForceStopInstance(s32 iHandle)
{
    s32 iStop = iHandle;
    Kelto_SoundEvent_System::StopEvent(&iStop, 0.0f, true);
}

void StopAllInstances(const char* szRemainMessage)
{
    Statics& s = S();
    if (!s.pxActiveEventHandleList)
        return;
    // The first walk stops what nobody owns and reports each instance that is still owned. If any
    // handle is left after it, the second walk stops those too, since the caller may be about to
    // delete the array they live in.
    TraverseActiveHandles(&StopUnownedInstance);
    if (s.pxActiveEventHandleList->GetCount() > 0)
    {
        KELTO_ASSERT(false, szRemainMessage);
        TraverseActiveHandles(&ForceStopInstance);
    }
}

void Report(s32 iSourceGuid, const Kelto_Vector_3* pxPosition, const Kelto_SoundEvent& xEvent)
{
    Statics& s = S();
    // Sounds without a source are not reported, as the callback would have nobody to attribute
    // them to.
    if (s.pfReportCallback && iSourceGuid != iKELTO_SOUND_EVENT_NO_SOURCE)
        s.pfReportCallback(iSourceGuid, pxPosition, xEvent.GetReportValue(), xEvent.GetOuterDistance());
}

u32 LimitOf(const Kelto_SoundEvent& xEvent)
{
    // An event's own limit wins over the default. An event limit of 4 gives 4; an event limit of 0
    // with a default of 8 gives 8; with both at 0 the result is 0, which the callers take as no
    // limit.
    return xEvent.GetMaxInstances() ? xEvent.GetMaxInstances() : S().uDefaultMaxInstances;
}

bool CountsReady()
{
    const Statics& s = S();
    KELTO_ASSERT(s.pxInstanceCountMempool && s.ppxInstanceCountTable, "");
    return s.pxInstanceCountMempool && s.ppxInstanceCountTable;
}

f32 SmallestListenerDistanceSquared(const Kelto_Vector_3& xPosition)
{
    // This value is returned when no listener is active. The first active listener replaces it
    // whatever its distance, which is what bAny is for: a single listener 2000 units away gives
    // 4000000, although that is more than the starting value.
    f32 fBest = 999999.0f;
    bool bAny = false;
    for (u32 u = 0; u < Kelto_Audio_System::GetNumberOfListeners(); ++u)
    {
        if (!Kelto_Audio_System::IsListenerActive(u))
            continue;
        Kelto_Vector_3 xListener;
        Kelto_Audio_System::GetListenerTransform(&xListener, nullptr, u);
        const f32 fDistance = (xListener - xPosition).MagnitudeSquared();
        if (!bAny || fDistance < fBest)
            fBest = fDistance;
        bAny = true;
    }
    return fBest;
}
} // namespace

// Zero and negative levels have no logarithm and give -96. A level of 1 gives 0 dB, 0.5 about -6
// and 0.1 gives -20.
f32 Kelto_Sound_LinearToDecibels(f32 fX) { return fX <= 0.0f ? -96.0f : 20.0f * std::log10(fX); }

// ---------------------------------------------------------------------------------------------
// Life cycle

void Kelto_SoundEvent_System::Initialise()
{
    Statics& s = S();
    if (s.pxActiveEventList || s.pxActiveEventHandleList)
    {
        KELTO_ASSERT(!s.pxActiveEventList, "already initialised");
        KELTO_ASSERT(!s.pxActiveEventHandleList, "already initialised");
        return;
    }
    s.pxActiveEventList = KELTO_NEW Kelto_SoundEvent_Instance[uKELTO_SOUND_EVENT_MAX_INSTANCES];
    s.pxActiveEventHandleList = KELTO_NEW Kelto_TrackingHandleList(static_cast<int>(uKELTO_SOUND_EVENT_MAX_INSTANCES));
    s.pxInstanceCountMempool =
        KELTO_NEW Kelto_FixedMemPool(sizeof(Kelto_SoundEvent_InstanceCount), uKELTO_SOUND_EVENT_NUM_COUNT_ENTRIES);
    s.ppxInstanceCountTable = KELTO_NEW Kelto_SoundEvent_InstanceCount*[uKELTO_SOUND_EVENT_NUM_COUNT_BUCKETS];
    for (u32 u = 0; u < uKELTO_SOUND_EVENT_NUM_COUNT_BUCKETS; ++u)
        s.ppxInstanceCountTable[u] = nullptr;
    // Comes last, so that a call arriving through the animation or physical object interface finds
    // the array, the handle list and the count table in place.
    Kelto_SoundEvent_Services::Install();
}

bool Kelto_SoundEvent_System::IsInitialised() { return S().pxActiveEventList != nullptr; }

void Kelto_SoundEvent_System::Update()
{
    Statics& s = S();
    // Asked once, before the walk, so that all instances updated in this pass see the same answer.
    // It is asked even when there is no handle list to walk.
    s.bMixerLevelsRecomputed = Kelto_Sound_Mixer_System::HaveVolumesChanged();
    if (s.pxActiveEventHandleList)
        TraverseActiveHandles(&UpdateInstance);
    s.bMixerLevelsRecomputed = false;
}

bool Kelto_SoundEvent_System::GetMixerLevelsRecomputed() { return S().bMixerLevelsRecomputed; }

void Kelto_SoundEvent_System::Reset()
{
    // Instances are stopped, but the array, the handle list, the count table and the loaded events
    // stay, so sounds can be played again without a new Initialise.
    StopAllInstances("external sound event handles remain at Reset()");
    Kelto_SoundEvent_Storage::Reset();
}

void Kelto_SoundEvent_System::Shutdown()
{
    Statics& s = S();
    // The order matters. The interfaces go first, so that no new sound arrives through them; then
    // the instances are stopped while their array, handles and counts still exist; the events and
    // samples go last, because instances point at events.
    Kelto_SoundEvent_Services::Uninstall();
    StopAllInstances("external sound event handles remain at Shutdown()");
    delete[] s.pxActiveEventList;
    s.pxActiveEventList = nullptr;
    delete s.pxActiveEventHandleList;
    s.pxActiveEventHandleList = nullptr;
    // An entry goes back to the pool when its count reaches zero, so one still allocated here
    // means that some increment was not matched by a decrement.
    if (s.pxInstanceCountMempool)
        KELTO_ASSERT(!s.pxInstanceCountMempool->GetNumAllocated(),
                     "Sound event instance counts should have all been zeroed by now.");
    delete s.pxInstanceCountMempool;
    s.pxInstanceCountMempool = nullptr;
    delete[] s.ppxInstanceCountTable;
    s.ppxInstanceCountTable = nullptr;
    Kelto_SoundEvent_Storage::Shutdown();
}

void Kelto_SoundEvent_System::ResetModule()
{
    if (IsInitialised())
        Shutdown();
    Statics& s = S();
    // Besides the pointers this clears the report callback, the debug draw hooks and the default
    // limit, which have to be set again, and allows both log dumps to be written once more.
    s = Statics();
}

// ---------------------------------------------------------------------------------------------
// Finding and playing

Kelto_SoundEvent* Kelto_SoundEvent_System::FindEvent(u32 uHashID) { return Kelto_SoundEvent_Storage::FindEvent(uHashID); }

// With bQuiet true a missing event is a normal answer. Otherwise it is reported, and nullptr is
// still returned.
Kelto_SoundEvent* Kelto_SoundEvent_System::GetEvent(u32 uHashID, bool bQuiet)
{
    Kelto_SoundEvent* pxEvent = FindEvent(uHashID);
    if (!bQuiet)
        KELTO_ASSERTF(pxEvent, "Failed to find sound event with hash ID 0x%08X", uHashID);
    return pxEvent;
}

// Starts an event, or suppresses it and sets the handle to invalid. Each filter runs just when the
// earlier ones have passed. The limit has to stay last, because it may stop another instance to
// make room, which would be wasted on a request that is dropped anyway. With a null piHandleOut
// the sound is fire and forget, and Update releases its slot when it ends.
void Kelto_SoundEvent_System::PlayEvent(Kelto_SoundEvent* pxEvent, s32* piHandleOut, const Kelto_Vector_3* pxPosition,
                                        f32 fVolume, s32 iSourceGuid, f32 fPitch)
{
    Statics& s = S();
    if (piHandleOut && *piHandleOut != KELTO_INVALID_HANDLE)
        KELTO_ASSERT(*piHandleOut == KELTO_INVALID_HANDLE, "handle is already set, possible leak");
    if (!pxEvent)
    {
        KELTO_ASSERTF(false, "no event specified for sound event played for source guid %d", iSourceGuid);
        if (piHandleOut)
            *piHandleOut = KELTO_INVALID_HANDLE;
        return;
    }
    // Without a handle nobody could stop the loop later, and its slot would stay taken.
    if (pxEvent->IsLooping() && !piHandleOut)
    {
        KELTO_ASSERT(false, "can't play looping events without keeping the handle");
        return;
    }
    Kelto_CPUProfile_Scope xTimer(iCPU_PROFILE_PLAY_SOUND, "Play Sound");

    bool bSuppressed = !pxEvent->RollProbability();
    // The range test is for one-shots with a position. A loop is let through even when far away,
    // since a listener may come into range while it runs.
    if (!bSuppressed && !pxEvent->IsLooping() && pxPosition)
    {
        const f32 fRadius = pxEvent->GetOuterRadius();
        if (!(fRadius > 0.0f) && pxEvent->GetNumPlayables())
            KELTO_ASSERTF(fRadius > 0.f || !pxEvent->GetNumPlayables(), "Sound event %s has 0 or negative outer radius",
                          pxEvent->GetName());
        // The comparison with fNEVER_CULLED comes first, so an event with such a radius plays even
        // when no listener is active, a case in which IsInListenerRange returns false.
        if (fRadius < fNEVER_CULLED && !IsInListenerRange(pxPosition, fRadius))
            bSuppressed = true;
    }
    // Compares seconds since program start. With a last play at 10.0 and an interval of 0.5, a
    // request at 10300 ms becomes 10.3 and is dropped, being less than 10.5; one at 10600 ms goes
    // through. An interval of 0 switches the test off.
    if (!bSuppressed && pxEvent->GetMinRetriggerInterval() > 0.0f &&
        static_cast<f32>(Kelto_Timers::GetMSecsSinceStart()) * 0.001f <
            pxEvent->GetLastPlayTime() + pxEvent->GetMinRetriggerInterval())
        bSuppressed = true;
    // Loops with a position are not held to the limit here, while loops without one are.
    if (!bSuppressed && !(pxEvent->IsLooping() && pxPosition))
    {
        const u32 uLimit = LimitOf(*pxEvent);
        const u32 uKey = pxEvent->GetInstanceCountID();
        // The pool is tested first because GetInstanceCount asserts when the count table has not
        // been set up.
        if (uLimit && s.pxInstanceCountMempool && GetInstanceCount(uKey) >= uLimit)
        {
            // At the limit, behaviour 0 gives up the oldest instance with the same count key and 2
            // the one farthest from the listeners; with any other value the new sound is the one
            // that is dropped.
            switch (pxEvent->GetLimitBehaviour())
            {
            case 0:
                StopOldestInstance(uKey);
                break;
            case 2:
                StopFarthestInstance(uKey);
                break;
            default:
                bSuppressed = true;
                break;
            }
        }
    }
    // Reported before a handle is sought, so a sound that then finds no free instance has still
    // been reported. Suppressed sounds are reported just when the callback was registered with
    // that option.
    if (!bSuppressed || s.bReportSuppressedSounds)
        Report(iSourceGuid, pxPosition, *pxEvent);
    if (bSuppressed || !s.pxActiveEventHandleList)
    {
        if (piHandleOut)
            *piHandleOut = KELTO_INVALID_HANDLE;
        return;
    }
    int iHandle = KELTO_INVALID_HANDLE;
    // The local handle is set back to invalid on failure, so that the caller and the test below do
    // not depend on what a failed AllocateHandle leaves in it.
    if (!s.pxActiveEventHandleList->AllocateHandle(iHandle))
        iHandle = KELTO_INVALID_HANDLE;
    if (piHandleOut)
        *piHandleOut = iHandle;
    if (iHandle == KELTO_INVALID_HANDLE)
    {
        DumpInstances();
        KELTO_ASSERT(false, "ran out of event instances to allocate");
        return;
    }
    Kelto_SoundEvent_Instance& xInstance = InstanceOf(iHandle);
    // The report above was the first, so SetEventPosition sends the next one when 2 seconds of
    // game time have passed since the start.
    xInstance.SetReportCounter(1);
    // The GUID goes in before the play, so a start event played from inside it (and the
    // report of that) names this sound's source, not the slot's previous one.
    xInstance.SetSourceGuid(iSourceGuid);
    // This decides who gives the slot back: UpdateInstance if there is no external handle,
    // otherwise the caller.
    xInstance.SetNoExternalHandle(piHandleOut == nullptr);
    xInstance.Play(pxEvent, pxPosition, fVolume, fPitch);
}

void Kelto_SoundEvent_System::StopOldestInstance(u32 uKey)
{
    Statics& s = S();
    // Start times are game seconds: the search starts above any of them, whatever the time scale.
    f32 fOldest = fNEVER_CULLED;
    s32 iOldest = KELTO_INVALID_HANDLE;
    // Goes through the whole array, not the handle list. Slots without an event are skipped, and
    // on equal start times the lowest index wins.
    for (u32 u = 0; u < uKELTO_SOUND_EVENT_MAX_INSTANCES; ++u)
    {
        const Kelto_SoundEvent_Instance& xInstance = s.pxActiveEventList[u];
        if (!xInstance.GetEvent() || xInstance.GetInstanceCountKey() != uKey)
            continue;
        if (xInstance.GetStartTime() < fOldest)
        {
            fOldest = xInstance.GetStartTime();
            iOldest = static_cast<s32>(u);
        }
    }
    if (iOldest == KELTO_INVALID_HANDLE)
        return;
    Kelto_SoundEvent_Instance& xOldest = InstanceOf(iOldest);
    // The sound is cut without a fade. If a caller owns the handle it stays allocated, so that the
    // owner's later calls still find an active handle; the limit has room again, but the slot does
    // not become free.
    xOldest.StopNow();
    if (xOldest.HasNoExternalHandle())
        ReleaseHandle(iOldest);
}

void Kelto_SoundEvent_System::StopFarthestInstance(u32 uKey)
{
    Statics& s = S();
    f32 fFarthest = 0.0f;
    s32 iFarthest = KELTO_INVALID_HANDLE;
    for (u32 u = 0; u < uKELTO_SOUND_EVENT_MAX_INSTANCES; ++u)
    {
        const Kelto_SoundEvent_Instance& xInstance = s.pxActiveEventList[u];
        if (!xInstance.GetEvent() || xInstance.GetInstanceCountKey() != uKey)
            continue;
        // Squared distances are enough for a comparison. With several listeners the nearest one
        // counts, so an instance close to any listener is a poor candidate. Without an active
        // listener the distances are equal, and the first match is taken.
        const f32 fDistance = SmallestListenerDistanceSquared(xInstance.GetPosition());
        if (fDistance > fFarthest)
        {
            fFarthest = fDistance;
            iFarthest = static_cast<s32>(u);
        }
    }
    if (iFarthest == KELTO_INVALID_HANDLE)
        return;
    Kelto_SoundEvent_Instance& xFarthest = InstanceOf(iFarthest);
    xFarthest.StopNow();
    if (xFarthest.HasNoExternalHandle())
        ReleaseHandle(iFarthest);
}

void Kelto_SoundEvent_System::ReleaseHandle(s32 iHandle)
{
    Statics& s = S();
    // Keeps the index within the array, as InstanceOf does no checking, and makes a release after
    // Shutdown do nothing.
    if (iHandle < 0 || iHandle >= static_cast<s32>(uKELTO_SOUND_EVENT_MAX_INSTANCES) || !s.pxActiveEventHandleList)
        return;
    Kelto_SoundEvent_Instance& xInstance = InstanceOf(iHandle);
    // During a walk the handle list must not change, so the instance is marked and
    // TraverseActiveHandles frees the handle afterwards. Until then the handle still counts as
    // active.
    if (s.bIsTraversingActiveEventHandleList)
    {
        xInstance.SetWaitingToBeReleased(true);
        s.bReleaseDeferred = true;
        return;
    }
    xInstance.SetWaitingToBeReleased(false);
    // Only an active handle is freed: a second release would hand one handle out twice.
    if (s.pxActiveEventHandleList->IsActiveHandle(iHandle))
        s.pxActiveEventHandleList->FreeHandle(iHandle);
}

// Reports an unexpected handle as well as returning false. The handle list must exist, so callers
// test for it first.
bool Kelto_SoundEvent_System::IsActiveHandle(s32 iHandle)
{
    const bool bActive = S().pxActiveEventHandleList->IsActiveHandle(iHandle);
    KELTO_ASSERT(bActive, "unexpected handle");
    return bActive;
}

// Asks the handle list directly, so an old or invalid handle gives nullptr without the report that
// IsActiveHandle would make.
Kelto_SoundEvent_Instance* Kelto_SoundEvent_System::GetInstance(s32 iHandle)
{
    Statics& s = S();
    if (!s.pxActiveEventHandleList || iHandle == KELTO_INVALID_HANDLE || !s.pxActiveEventHandleList->IsActiveHandle(iHandle))
        return nullptr;
    return &InstanceOf(iHandle);
}

// ---------------------------------------------------------------------------------------------
// Handles

void Kelto_SoundEvent_System::StopEvent(s32* piHandle, f32 fFadeTime, bool bPlayStopEvent)
{
    if (!piHandle || *piHandle == KELTO_INVALID_HANDLE)
        return;
    // The caller's variable is cleared before the stop, so it is invalid whatever follows, even
    // when the handle turns out not to be active.
    const s32 iHandle = *piHandle;
    *piHandle = KELTO_INVALID_HANDLE;
    if (!S().pxActiveEventHandleList || !IsActiveHandle(iHandle))
        return;
    Kelto_SoundEvent_Instance& xInstance = InstanceOf(iHandle);
    // From here on the instance has no owner. If a fade keeps it playing, the release below is
    // skipped and UpdateInstance does it once the fade has ended.
    xInstance.SetNoExternalHandle(true);
    xInstance.Stop(fFadeTime, bPlayStopEvent);
    if (!xInstance.IsPlaying())
        ReleaseHandle(iHandle);
}

// Gives up ownership without stopping a one-shot: it plays to its end and UpdateInstance then
// releases the slot. If it has already ended, the slot goes in the next Update.
void Kelto_SoundEvent_System::FinishWithHandle(s32* piHandle)
{
    if (!piHandle)
        return;
    if (!S().pxActiveEventHandleList)
    {
        *piHandle = KELTO_INVALID_HANDLE;
        return;
    }
    const s32 iHandle = *piHandle;
    if (!IsActiveHandle(iHandle) || iHandle == KELTO_INVALID_HANDLE)
    {
        *piHandle = KELTO_INVALID_HANDLE;
        return;
    }
    Kelto_SoundEvent_Instance& xInstance = InstanceOf(iHandle);
    // A loop would have no end and no owner left to stop it, so it is reported and cut off.
    if (xInstance.IsLooping())
    {
        KELTO_ASSERTF(!xInstance.IsLooping(), "shouldn't finish with handle of looping event (%s)",
                      xInstance.GetEvent() ? xInstance.GetEvent()->GetName() : "unknown");
        xInstance.StopNow();
    }
    xInstance.SetNoExternalHandle(true);
    *piHandle = KELTO_INVALID_HANDLE;
}

bool Kelto_SoundEvent_System::IsEventPlaying(s32 iHandle)
{
    // An invalid handle is a quiet false, so owners may ask without checking first. An active
    // handle whose sound has ended gives false as well.
    if (iHandle == KELTO_INVALID_HANDLE || !S().pxActiveEventHandleList)
        return false;
    return IsActiveHandle(iHandle) && InstanceOf(iHandle).IsPlaying();
}

bool Kelto_SoundEvent_System::IsEventRangeCulled(s32 iHandle)
{
    if (iHandle == KELTO_INVALID_HANDLE || !S().pxActiveEventHandleList)
        return false;
    return IsActiveHandle(iHandle) && InstanceOf(iHandle).IsRangeCulled();
}

bool Kelto_SoundEvent_System::IsEventEndless(s32 iHandle)
{
    if (!S().pxActiveEventHandleList || !IsActiveHandle(iHandle) || iHandle == KELTO_INVALID_HANDLE)
        return false;
    return InstanceOf(iHandle).IsLooping();
}

u32 Kelto_SoundEvent_System::GetEventHashID(s32 iHandle)
{
    if (iHandle == KELTO_INVALID_HANDLE || !S().pxActiveEventHandleList || !IsActiveHandle(iHandle))
        return 0;
    // An owned instance may have no event any more, and 0 then stands for none, as it does for a
    // handle that is not active.
    const Kelto_SoundEvent* pxEvent = InstanceOf(iHandle).GetEvent();
    return pxEvent ? pxEvent->GetHashID() : 0;
}

void Kelto_SoundEvent_System::SetEventPosition(s32 iHandle, const Kelto_Vector_3* pxPosition)
{
    Statics& s = S();
    if (!s.pxActiveEventHandleList || !IsActiveHandle(iHandle) || iHandle == KELTO_INVALID_HANDLE || !pxPosition)
        return;
    Kelto_SoundEvent_Instance& xInstance = InstanceOf(iHandle);
    const Kelto_SoundEvent* pxEvent = xInstance.GetEvent();
    // A moving sound is reported again as it plays. The counter starts at 1, so reports fall due
    // 2, 4 and 6 seconds of game time after the start, at most one for each call. No reports come
    // from a sound whose position is not being set.
    if (s.pfReportCallback && xInstance.GetSourceGuid() != iKELTO_SOUND_EVENT_NO_SOURCE && pxEvent &&
        Kelto_Timers::GetGameTime() - xInstance.GetStartTime() >= 2.0f * static_cast<f32>(xInstance.GetReportCounter()))
    {
        xInstance.SetReportCounter(xInstance.GetReportCounter() + 1);
        s.pfReportCallback(xInstance.GetSourceGuid(), pxPosition, pxEvent->GetReportValue(), pxEvent->GetOuterDistance());
    }
    // Done last and whether or not a report was due; the report uses the new position, too.
    xInstance.SetPosition(*pxPosition);
}

void Kelto_SoundEvent_System::SetEventVolume(s32 iHandle, f32 fVolume)
{
    if (!S().pxActiveEventHandleList || !IsActiveHandle(iHandle) || iHandle == KELTO_INVALID_HANDLE)
        return;
    InstanceOf(iHandle).SetVolume(fVolume);
}

f32 Kelto_SoundEvent_System::GetEventVolume(s32 iHandle)
{
    // Without an active instance the answer is the neutral 1.0, as in GetEventPitch;
    // GetEventMaxDistance gives 0.0 in that case.
    if (!S().pxActiveEventHandleList || !IsActiveHandle(iHandle) || iHandle == KELTO_INVALID_HANDLE)
        return 1.0f;
    return InstanceOf(iHandle).GetVolume();
}

void Kelto_SoundEvent_System::SetEventPitch(s32 iHandle, f32 fPitch)
{
    if (!S().pxActiveEventHandleList || !IsActiveHandle(iHandle) || iHandle == KELTO_INVALID_HANDLE)
        return;
    InstanceOf(iHandle).SetPitch(fPitch);
}

f32 Kelto_SoundEvent_System::GetEventPitch(s32 iHandle)
{
    if (!S().pxActiveEventHandleList || !IsActiveHandle(iHandle) || iHandle == KELTO_INVALID_HANDLE)
        return 1.0f;
    return InstanceOf(iHandle).GetPitch();
}

void Kelto_SoundEvent_System::SetHandleFactor(s32 iHandle, f32 fFactor)
{
    if (!S().pxActiveEventHandleList || !IsActiveHandle(iHandle) || iHandle == KELTO_INVALID_HANDLE)
        return;
    InstanceOf(iHandle).SetFactor(fFactor);
}

f32 Kelto_SoundEvent_System::GetEventMaxDistance(s32 iHandle)
{
    if (!S().pxActiveEventHandleList || !IsActiveHandle(iHandle) || iHandle == KELTO_INVALID_HANDLE)
        return 0.0f;
    return InstanceOf(iHandle).GetMaxOuterDistance();
}

bool Kelto_SoundEvent_System::IsInListenerRange(const Kelto_Vector_3* pxPosition, f32 fDistance)
{
    if (!pxPosition)
        return false;
    // Comparing squares avoids a square root for each listener. The limit itself is outside: with
    // a distance of 10, a listener offset by 6 and 8 gives 100, which is not below 100. A radius
    // of 0 is therefore out of range everywhere.
    const f32 fLimit = fDistance * fDistance;
    for (u32 u = 0; u < Kelto_Audio_System::GetNumberOfListeners(); ++u)
    {
        if (!Kelto_Audio_System::IsListenerActive(u))
            continue;
        Kelto_Vector_3 xListener;
        Kelto_Audio_System::GetListenerTransform(&xListener, nullptr, u);
        if ((xListener - *pxPosition).MagnitudeSquared() < fLimit)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Instance limits

u32 Kelto_SoundEvent_System::GetInstanceCount(u32 uKey)
{
    if (!CountsReady())
        return 0;
    // The low bits of the key choose the bucket, which needs the number of buckets to be a power
    // of two. With 64 buckets, for instance, key 453 would go to bucket 5. Keys that share a
    // bucket are told apart along the chain, and a key without an entry has a count of 0.
    for (const Kelto_SoundEvent_InstanceCount* px = S().ppxInstanceCountTable[uKey & (uKELTO_SOUND_EVENT_NUM_COUNT_BUCKETS - 1)];
         px; px = px->m_pxNext)
        if (px->m_uKey == uKey)
            return px->m_uCount;
    return 0;
}

void Kelto_SoundEvent_System::IncrementInstanceCount(u32 uKey)
{
    if (!CountsReady())
        return;
    Statics& s = S();
    // A reference to the bucket's own pointer, so that the assignment at the end changes the table
    // and not a copy.
    Kelto_SoundEvent_InstanceCount*& rpxHead = s.ppxInstanceCountTable[uKey & (uKELTO_SOUND_EVENT_NUM_COUNT_BUCKETS - 1)];
    for (Kelto_SoundEvent_InstanceCount* px = rpxHead; px; px = px->m_pxNext)
    {
        if (px->m_uKey == uKey)
        {
            ++px->m_uCount;
            return;
        }
    }
    // The first instance of a key needs an entry from the pool. If the pool is full, the key gets
    // none and GetInstanceCount goes on giving 0 for it.
    void* pEntry = s.pxInstanceCountMempool->Allocate();
    if (!pEntry)
    {
        KELTO_ASSERT(pEntry, "Ran out of space in sound event instance count pool");
        return;
    }
    // Built in the pool's memory with a count of 1 and linked in front of the old head, which is
    // right for an empty bucket too, as the old head is then null.
    Kelto_SoundEvent_InstanceCount* pxEntry = new (pEntry) Kelto_SoundEvent_InstanceCount{uKey, 1, rpxHead};
    rpxHead = pxEntry;
}

void Kelto_SoundEvent_System::DecrementInstanceCount(u32 uKey)
{
    if (!CountsReady())
        return;
    Statics& s = S();
    // Walks over the links, not the entries, so that removing the first entry of a bucket and one
    // further along is the same assignment.
    Kelto_SoundEvent_InstanceCount** ppxLink = &s.ppxInstanceCountTable[uKey & (uKELTO_SOUND_EVENT_NUM_COUNT_BUCKETS - 1)];
    for (; *ppxLink; ppxLink = &(*ppxLink)->m_pxNext)
    {
        Kelto_SoundEvent_InstanceCount* px = *ppxLink;
        if (px->m_uKey != uKey)
            continue;
        // At zero the entry leaves the chain before its memory goes back. The pool thus holds just
        // the keys that have instances, which the check in Shutdown relies on.
        if (--px->m_uCount == 0)
        {
            *ppxLink = px->m_pxNext;
            s.pxInstanceCountMempool->Deallocate(px);
        }
        return;
    }
    KELTO_ASSERT(0, "Failed to find an entry for this ID");
}

u32 Kelto_SoundEvent_System::GetDefaultMaxInstances() { return S().uDefaultMaxInstances; }
void Kelto_SoundEvent_System::SetDefaultMaxInstances(u32 uLimit) { S().uDefaultMaxInstances = uLimit; }

// A null callback switches reports off. bReportSuppressed is read by PlayEvent alone; phonon
// starts do not look at it.
void Kelto_SoundEvent_System::SetSoundReportCallback(SoundReportCallback pfCallback, bool bReportSuppressed)
{
    S().pfReportCallback = pfCallback;
    S().bReportSuppressedSounds = bReportSuppressed;
}

// ---------------------------------------------------------------------------------------------
// Phonons

s32 Kelto_SoundEvent_System::AllocatePhononInstance(const Kelto_Phonon* pxPhonon)
{
    if (!pxPhonon)
    {
        KELTO_ASSERT(pxPhonon, "no phonon");
        return KELTO_INVALID_HANDLE;
    }
    // The event is checked before a handle is taken, so a phonon without one does not use up a
    // slot.
    if (!pxPhonon->m_pxEvent)
    {
        KELTO_ASSERTF(pxPhonon->m_pxEvent, "no event specified for phonon %d", static_cast<int>(pxPhonon->m_uGuid));
        return KELTO_INVALID_HANDLE;
    }
    Statics& s = S();
    if (!s.pxActiveEventHandleList)
        return KELTO_INVALID_HANDLE;
    // Takes a slot without starting a sound. PlayPhononInstance does that later and may decline,
    // so an allocated phonon can be silent.
    int iHandle = KELTO_INVALID_HANDLE;
    if (!s.pxActiveEventHandleList->AllocateHandle(iHandle))
    {
        DumpInstances();
        // A looping phonon in range asks again every update while none is free.
        static Kelto_ReportLimiter s_xRunOutReports;
        KELTO_LIMITED_ASSERTF(s_xRunOutReports, "ran out of event instances to allocate");
        return KELTO_INVALID_HANDLE;
    }
    // Has to be marked as owned straight away: an instance that is neither playing nor owned would
    // be released by the next Update, before the phonon had started.
    InstanceOf(iHandle).SetNoExternalHandle(false);
    InstanceOf(iHandle).SetInitialPosition(pxPhonon->m_xPosition);
    return iHandle;
}

void Kelto_SoundEvent_System::PlayPhononInstance(s32 iHandle, const Kelto_Phonon* pxPhonon)
{
    // No handle is a start that failed, reported where it failed: there is nothing to play. Any
    // other handle must be one in use.
    if (!S().pxActiveEventHandleList || iHandle == KELTO_INVALID_HANDLE || !IsActiveHandle(iHandle) || !pxPhonon)
        return;
    Kelto_SoundEvent_Instance& xInstance = InstanceOf(iHandle);
    KELTO_ASSERT(!xInstance.IsPlaying(), "Phonon already playing?");
    Kelto_SoundEvent* pxEvent = pxPhonon->m_pxEvent;
    if (!pxEvent)
    {
        KELTO_ASSERT(pxEvent, "");
        return;
    }
    // This return and the ones below leave the handle allocated and silent, so the phonon's owner
    // can try again with the same handle.
    if (!pxEvent->RollProbability())
        return;
    // Reported before the limit and the retrigger time are tested, so a start held back by either
    // has been reported, unlike in PlayEvent. The source is the phonon's own GUID.
    Report(static_cast<s32>(pxPhonon->m_uGuid), &pxPhonon->m_xPosition, *pxEvent);
    const u32 uLimit = LimitOf(*pxEvent);
    // At the limit a phonon gives way whatever the event's limit behaviour is; it does not stop
    // another instance to make room.
    if (uLimit && GetInstanceCount(pxEvent->GetInstanceCountID()) >= uLimit)
        return;
    if (pxEvent->GetMinRetriggerInterval() > 0.0f &&
        static_cast<f32>(Kelto_Timers::GetMSecsSinceStart()) * 0.001f <
            pxEvent->GetLastPlayTime() + pxEvent->GetMinRetriggerInterval())
        return;
    // The slot may have been used by an earlier start of this phonon, so whatever that left is
    // ended before the new play.
    xInstance.StopNow();
    xInstance.PlayPhonon(pxPhonon);
}

void Kelto_SoundEvent_System::UpdatePhononInstanceParameters(s32 iHandle, const Kelto_Phonon*)
{
    if (!S().pxActiveEventHandleList || !IsActiveHandle(iHandle) || iHandle == KELTO_INVALID_HANDLE)
        return;
    KELTO_ASSERT(false, "UpdatePhononInstanceParameters() not implemented yet");
}

// ---------------------------------------------------------------------------------------------
// Controllers

bool Kelto_SoundEvent_System::AllocateController(Kelto_SoundEvent_Controller** ppxSlot)
{
    // The slot must be empty, as its pointer is overwritten below and a controller still in it
    // could no longer be given back.
    KELTO_ASSERT(!*ppxSlot, "controller ptr not NULL, possible overwrite?");
    void* pMemory = ControllerPool().Allocate();
    if (!pMemory)
    {
        // The dump switches this flag off itself, so a pool that stays full does not fill the log.
        if (S().bControllerDumpAllowed)
            DumpControllers();
        KELTO_ASSERT(false, "Run out of sound event controllers; possible leak?");
        *ppxSlot = nullptr;
        return false;
    }
    *ppxSlot = new (pMemory) Kelto_SoundEvent_Controller;
    (*ppxSlot)->Reset();
    return true;
}

void Kelto_SoundEvent_System::DeallocateController(Kelto_SoundEvent_Controller** ppxSlot)
{
    Kelto_SoundEvent_Controller* pxController = *ppxSlot;
    if (!pxController)
        return;
    // Cleared first: the release may walk the owner's slots.
    *ppxSlot = nullptr;
    // Release needs a live object, so it comes before the destructor, and the memory goes back to
    // the pool last. The destructor is called by hand because the object was built with placement
    // new.
    pxController->Release();
    pxController->~Kelto_SoundEvent_Controller();
    ControllerPool().Deallocate(pxController);
}

u32 Kelto_SoundEvent_System::GetNumControllersAllocated() { return ControllerPool().GetNumAllocated(); }

// ---------------------------------------------------------------------------------------------
// Diagnostics

namespace
{
// The instances that are playing or owned and have an event, sorted by the event's hash; the
// others that are playing or owned are waiting for release. No allocation: a fixed array.
struct InstanceSurvey
{
    // Array indices, of which the first uListed are valid. There is room for one per instance, so
    // the list cannot overflow.
    u32 auListed[uKELTO_SOUND_EVENT_MAX_INSTANCES];
    u32 uListed = 0;
    u32 uRangeCulled = 0;
    u32 uWaitingForRelease = 0;
    u32 uVoices = 0;
};

void SurveyInstances(InstanceSurvey& rx, bool bListRangeCulled)
{
    const Statics& s = S();
    for (u32 u = 0; u < uKELTO_SOUND_EVENT_MAX_INSTANCES; ++u)
    {
        const Kelto_SoundEvent_Instance& xInstance = s.pxActiveEventList[u];
        // Counted before any filter, so the total includes voices of instances that the survey
        // does not list.
        rx.uVoices += xInstance.CountVoices();
        // Neither playing nor owned means the slot is idle. The array must exist, which both
        // callers check beforehand.
        if (!xInstance.IsPlaying() && xInstance.HasNoExternalHandle())
            continue;
        if (xInstance.IsRangeCulled())
        {
            // Counted in either mode, so the caller can show how many there are even when they are
            // not listed.
            ++rx.uRangeCulled;
            if (!bListRangeCulled)
                continue;
        }
        if (xInstance.GetEvent())
            rx.auListed[rx.uListed++] = u;
        else
            ++rx.uWaitingForRelease;
    }
    // Insertion sort by hash: equal hashes keep their index order.
    for (u32 i = 1; i < rx.uListed; ++i)
    {
        // Sorting brings the instances of one event next to each other, which RunLength needs. If
        // slots 0 to 3 hold events with hashes 30, 10, 20 and 10, the list becomes 1, 3, 2, 0.
        const u32 uIndex = rx.auListed[i];
        const u32 uHash = s.pxActiveEventList[uIndex].GetEvent()->GetHashID();
        u32 j = i;
        while (j > 0 && s.pxActiveEventList[rx.auListed[j - 1]].GetEvent()->GetHashID() > uHash)
        {
            rx.auListed[j] = rx.auListed[j - 1];
            --j;
        }
        rx.auListed[j] = uIndex;
    }
}

// The length of the run of listed instances of one event that starts at uStart.
u32 RunLength(const InstanceSurvey& rx, u32 uStart)
{
    // uStart must be below uListed. The result is at least 1, so a loop that advances by it moves
    // on each time.
    const Kelto_SoundEvent* pxEvent = S().pxActiveEventList[rx.auListed[uStart]].GetEvent();
    u32 uEnd = uStart + 1;
    while (uEnd < rx.uListed && S().pxActiveEventList[rx.auListed[uEnd]].GetEvent() == pxEvent)
        ++uEnd;
    return uEnd - uStart;
}

void Truncate(char* szText, u32 uSize, const char* szSource, u32 uColumn)
{
    u32 u = 0;
    // Stops at the end of the source, at the column width or one short of the buffer size, which
    // leaves room for the terminator. A column of 5 turns "Explosion" into "Explo", and a column
    // of 0 gives an empty text. uSize must be at least 1.
    for (; szSource[u] && u + 1 < uSize && u < uColumn; ++u)
        szText[u] = szSource[u];
    szText[u] = 0;
}
} // namespace

void Kelto_SoundEvent_System::GetActiveEventCounts(u32* puActive, u32* puMaximum)
{
    const Statics& s = S();
    // Counts allocated handles, which includes ended sounds that still have an owner. Either
    // pointer may be null if that value is not wanted.
    if (puActive)
        *puActive = s.pxActiveEventHandleList ? static_cast<u32>(s.pxActiveEventHandleList->GetCount()) : 0u;
    if (puMaximum)
        *puMaximum = uKELTO_SOUND_EVENT_MAX_INSTANCES;
}

void Kelto_SoundEvent_System::DumpInstances()
{
    Statics& s = S();
    if (s.bInstancesDumped || !s.pxActiveEventList)
        return;
    // Set before anything is written. Running out of instances tends to repeat, and the log gets
    // just the first occasion.
    s.bInstancesDumped = true;
    InstanceSurvey xSurvey;
    SurveyInstances(xSurvey, true);
    Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, " >> Start dump of sound event instances \n\n ");
    Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, "Handles used by range culled events {R}:  %u\n", xSurvey.uRangeCulled);
    Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, "Handles waiting for release :  %u\n", xSurvey.uWaitingForRelease);
    u32 uControllers = 0;
    for (u32 u = 0; u < xSurvey.uListed; ++u)
        uControllers += s.pxActiveEventList[xSurvey.auListed[u]].CountControllers();
    // One line for each event, with the number of its instances in brackets if there are several.
    // The {R} mark is taken from the first instance of the group.
    for (u32 u = 0; u < xSurvey.uListed;)
    {
        const u32 uRun = RunLength(xSurvey, u);
        const Kelto_SoundEvent_Instance& xFirst = s.pxActiveEventList[xSurvey.auListed[u]];
        const Kelto_SoundEvent& xEvent = *xFirst.GetEvent();
        const char* szCulled = xFirst.IsRangeCulled() ? "{R}" : "";
        if (uRun == 1)
            Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, "%s %s\n", xEvent.GetName(), szCulled);
        else
            Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, "[%u] %s %s\n", uRun, xEvent.GetName(), szCulled);
        // A playable that is not a sample is itself an event, which is what makes the cast valid.
        // Samples are left out.
        for (const Kelto_SoundPlayable* pxPlayable : xEvent.m_apxPlayables)
            if (pxPlayable && !pxPlayable->IsSample())
                Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, ">> %s\n", static_cast<const Kelto_SoundEvent*>(pxPlayable)->GetName());
        u += uRun;
    }
    Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, "%u/%u Event Controllers used\n", uControllers,
                         uKELTO_SOUND_EVENT_MAX_CONTROLLERS);
    Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, " >> End dump of sound event instances \n\n ");
}

void Kelto_SoundEvent_System::DumpControllers()
{
    Statics& s = S();
    if (!s.bControllerDumpAllowed)
        return;
    s.bControllerDumpAllowed = false;
    Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, " >> Start dump of sound event controllers \n\n ");
    Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, "%d sound-event controllers present:\n",
                         static_cast<int>(ControllerPool().GetNumAllocated()));
    // The allocated controllers are the ones reachable from the instances.
    struct Walk
    {
        // A member of a local struct, so that it can call itself for the children. They are filled
        // from the front: the first empty child ends the list.
        static void Print(const Kelto_SoundEvent_Controller* pxController)
        {
            Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, "- %s\n",
                                 pxController->GetEvent() ? pxController->GetEvent()->GetName() : "");
            for (u32 u = 0; u < uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY && pxController->GetChild(u); ++u)
                Print(pxController->GetChild(u));
        }
    };
    // Unlike the children, an instance's own slots are all looked at, since an empty one does not
    // end the search.
    if (s.pxActiveEventList)
        for (u32 u = 0; u < uKELTO_SOUND_EVENT_MAX_INSTANCES; ++u)
            for (u32 v = 0; v < uKELTO_SOUND_EVENT_MAX_FOR_SIMULTANEOUS_PLAY; ++v)
                if (const Kelto_SoundEvent_Controller* pxController = s.pxActiveEventList[u].GetFirstController(v))
                    Walk::Print(pxController);
    Kelto_LogFile_Printf(szSOUND_EVENTS_LOG, " >> End dump of sound event controllers \n\n ");
}

void Kelto_SoundEvent_System::SetDebugDrawHooks(const Kelto_SoundEvent_DebugDraw* pxHooks) { S().pxDebugDraw = pxHooks; }

void Kelto_SoundEvent_System::RenderDebugPage(const Kelto_Vector_2& xTopLeft, const Kelto_Vector_2& xBottomRight)
{
    const Statics& s = S();
    const Kelto_SoundEvent_DebugDraw* pxDraw = s.pxDebugDraw;
    if (!pxDraw || !s.pxActiveEventList)
        return;
    // A width of zero or less is replaced by 1, because the column calculation below divides by
    // it.
    const f32 fCharacter = pxDraw->pfCharacterWidth() > 0.0f ? pxDraw->pfCharacterWidth() : 1.0f;
    const f32 fLine = pxDraw->pfLineHeight();
    const f32 fWidth = xBottomRight.x - xTopLeft.x;
    // Names get the left half, measured in characters. With a width of 800 and characters 8 wide,
    // that is 400 / 8 = 50 characters; the hash then starts 400 from the left edge and the mixing
    // channel 560.
    const u32 uColumn1 = static_cast<u32>(fWidth * 0.5f / fCharacter);
    const f32 fColumn2 = xTopLeft.x + fWidth * 0.5f;
    const f32 fColumn3 = fColumn2 + fWidth * 0.2f;
    f32 fY = xTopLeft.y;
    char acText[256];
    // Captures fY by reference, so each call prints at the current height. Moving down a line is
    // left to the code that calls it.
    auto Line = [&](f32 fX, const char* szText) { pxDraw->pfPrint(fX, fY, szText); };

    InstanceSurvey xSurvey;
    // Range culled instances are counted here but not listed; they get a section of their own
    // further down.
    SurveyInstances(xSurvey, false);
    u32 uActive = 0;
    GetActiveEventCounts(&uActive, nullptr);
    std::snprintf(acText, sizeof(acText), "Active Sound Events (max %u)       : %u", uKELTO_SOUND_EVENT_MAX_INSTANCES,
                             uActive);
    Line(xTopLeft.x, acText);
    fY += fLine;
    std::snprintf(acText, sizeof(acText), "Handles used by range culled events : %u", xSurvey.uRangeCulled);
    Line(xTopLeft.x, acText);
    fY += fLine;
    std::snprintf(acText, sizeof(acText), "Handles waiting for release         : %u", xSurvey.uWaitingForRelease);
    Line(xTopLeft.x, acText);
    fY += fLine;
    std::snprintf(acText, sizeof(acText), "Audio voices used by events         : %u", xSurvey.uVoices);
    Line(xTopLeft.x, acText);
    fY += 2.0f * fLine;

    u32 uControllers = 0;
    bool bEnded = false;
    char acName[256];
    for (u32 u = 0; u < xSurvey.uListed && !bEnded;)
    {
        // Keeps the bottom free for the closing line. With a line height of 10 and the bottom at
        // 300, no new event is begun once fY has reached 280.
        if (fY + fLine >= xBottomRight.y - fLine)
            break;
        const u32 uRun = RunLength(xSurvey, u);
        const Kelto_SoundEvent& xEvent = *s.pxActiveEventList[xSurvey.auListed[u]].GetEvent();
        for (u32 v = 0; v < uRun; ++v)
            uControllers += s.pxActiveEventList[xSurvey.auListed[u + v]].CountControllers();
        if (uRun == 1)
            std::snprintf(acName, sizeof(acName), "%s", xEvent.GetName());
        else
            std::snprintf(acName, sizeof(acName), "[%u] %s", uRun, xEvent.GetName());
        // Built in one buffer and cut into the other, so that a long name does not run into the
        // hash column.
        Truncate(acText, sizeof(acText), acName, uColumn1);
        Line(xTopLeft.x, acText);
        std::snprintf(acText, sizeof(acText), "%Xh", xEvent.GetHashID());
        Line(fColumn2, acText);
        Line(fColumn3, xEvent.GetMixingChannelName());
        fY += fLine;
        for (const Kelto_SoundPlayable* pxPlayable : xEvent.m_apxPlayables)
        {
            if (!pxPlayable || pxPlayable->IsSample())
                continue;
            const Kelto_SoundEvent& xInner = *static_cast<const Kelto_SoundEvent*>(pxPlayable);
            std::snprintf(acName, sizeof(acName), ">> %s", xInner.GetName());
            Truncate(acText, sizeof(acText), acName, uColumn1);
            Line(xTopLeft.x, acText);
            Line(fColumn3, xInner.GetMixingChannelName());
            fY += fLine;
            // Nested events can take up many lines, so they stop earlier, six lines above the
            // bottom. bEnded then ends the outer loop as well and leaves out the range culled
            // section.
            if (fY >= xBottomRight.y - 6.0f * fLine)
            {
                bEnded = true;
                break;
            }
        }
        u += uRun;
    }
    if (!bEnded && xSurvey.uRangeCulled)
    {
        Line(xTopLeft.x, "Range culled events");
        fY += fLine;
        InstanceSurvey xCulled;
        // A second survey, this time listing the range culled instances, as the first one left
        // them out.
        SurveyInstances(xCulled, true);
        for (u32 u = 0; u < xCulled.uListed;)
        {
            const u32 uRun = RunLength(xCulled, u);
            const Kelto_SoundEvent_Instance& xFirst = s.pxActiveEventList[xCulled.auListed[u]];
            // Advanced before the tests below, so that skipping a group cannot hold the loop at
            // the same index.
            u += uRun;
            // The survey lists the other instances too. A group is judged by its first instance.
            if (!xFirst.IsRangeCulled())
                continue;
            if (fY >= xBottomRight.y - 2.0f * fLine)
                break;
            if (uRun == 1)
                std::snprintf(acName, sizeof(acName), "%s", xFirst.GetEvent()->GetName());
            else
                std::snprintf(acName, sizeof(acName), "[%u] %s", uRun, xFirst.GetEvent()->GetName());
            Truncate(acText, sizeof(acText), acName, uColumn1);
            Line(xTopLeft.x, acText);
            Line(fColumn3, xFirst.GetEvent()->GetMixingChannelName());
            fY += fLine;
        }
    }
    // Printed just if a line still fits above the bottom margin.
    if (fY + fLine < xBottomRight.y - fLine)
    {
        std::snprintf(acText, sizeof(acText), "%u/%u Event Controllers used", uControllers,
                                 uKELTO_SOUND_EVENT_MAX_CONTROLLERS);
        Line(xTopLeft.x, acText);
    }
}

void Kelto_SoundEvent_System::RenderInstanceMarkers()
{
    const Statics& s = S();
    const Kelto_SoundEvent_DebugDraw* pxDraw = s.pxDebugDraw;
    if (!pxDraw || !s.pxActiveEventHandleList)
        return;
    const f32 fCharacter = pxDraw->pfCharacterWidth();
    const f32 fLine = pxDraw->pfLineHeight();
    // Reads the list directly, without TraverseActiveHandles: nothing is released in this loop, so
    // no deferral is needed.
    Kelto_HandleList_Iterator xIterator;
    s.pxActiveEventHandleList->GetIterator(xIterator);
    for (xIterator.StartAtEnd(); !xIterator.IsFinished(); xIterator.Previous())
    {
        const Kelto_SoundEvent_Instance& xInstance = InstanceOf(xIterator.GetCurrent());
        // Sounds without a position have no place on the screen, and culled ones are left out to
        // keep the view readable.
        if (!xInstance.UsesPosition() || xInstance.IsRangeCulled())
            continue;
        Kelto_Vector_2 xScreen(0.0f, 0.0f);
        if (!pxDraw->pfProjectToScreen(xInstance.GetPosition(), &xScreen))
            continue;
        pxDraw->pfPrint(xScreen.x, xScreen.y, xInstance.GetEvent() ? xInstance.GetEvent()->GetName() : "[Unknown]");
        pxDraw->pfDrawBar(xScreen.x, xScreen.y + fLine, 10.0f * fCharacter, fLine, false);
        // Drawn over the first bar from the same left edge, with its length scaled by volume and
        // fade. With characters 8 wide the full bar is 80 long; a volume of 0.5 at a fade level of
        // 0.5 gives 20.
        pxDraw->pfDrawBar(xScreen.x, xScreen.y + fLine, 10.0f * fCharacter * xInstance.GetVolume() * xInstance.GetFadeLevel(),
                          fLine, true);
        // Two spheres around the sound, the first at its largest outer distance and the second at
        // its largest inner distance.
        pxDraw->pfAddSphere(xInstance.GetPosition(), xInstance.GetMaxOuterDistance(), 0xff00ff00u, 24, 8);
        pxDraw->pfAddSphere(xInstance.GetPosition(), xInstance.GetMaxInnerDistance(), 0xffff0000u, 24, 6);
    }
}
