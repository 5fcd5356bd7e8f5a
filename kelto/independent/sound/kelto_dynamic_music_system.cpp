/*
 * Owns the registered music records and up to two playing tracks, and runs queued triggers one at
 * a time. ActivateTrigger puts a hash into the queue; Update moves the front entry into the active
 * slot once that is free and calls the function for the trigger's kind until the trigger has
 * ended. Records, saved states and network messages come in through ChunkAdapter, which Initialise
 * installs. After a saved state is read, Update runs the resume steps first and returns to
 * triggers and automation when the restored streams are ready. The shared state sits behind S(),
 * and Stop is the common way back to silence.
 */
#include "kelto/independent/sound/kelto_dynamic_music_system.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_dynamicmusic.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_presentationmessages.h"
#include "kelto/independent/sound/kelto_dynamic_music_activetrack.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"

namespace
{
const u32 NUM_LAYERS = KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS;
// The sizes of the trigger (hash, stop-automation flag, 3 bytes unread) and automation messages.
const u32 TRIGGER_MESSAGE_BYTES = 8;
const u32 AUTOMATION_MESSAGE_BYTES = 4;

// The queue and the active trigger hold hashes, so a trigger record can be replaced while it
// waits. An active track points at its record in xTracks, so that record has to outlive the track.
// The active trigger is a copy taken out of the queue and does not count towards the queue's size.
struct MusicState
{
    bool bInitialised = false;
    std::unique_ptr<Kelto_Dynamic_Music_ActiveTrack> apxActiveTracks[2];
    std::unique_ptr<Kelto_Dynamic_Music_QueuedTrigger> pxActiveTrigger;
    std::deque<Kelto_Dynamic_Music_QueuedTrigger> xQueue;
    // New records go to the front: the latest registration of a hash is the one found.
    std::list<std::unique_ptr<Kelto_Dynamic_Music_TrackData>> xTracks;
    std::list<std::unique_ptr<Kelto_Dynamic_Music_Trigger>> xTriggers;
    Kelto_String axLayerNames[NUM_LAYERS];
    s32 eResumeState = DMS_RESUME_NONE;
    s32 iPauseCount = 0;
};

MusicState& S()
{
    static MusicState s_x;
    return s_x;
}

// A missing trigger is named again at every restart of an automation preset that activates it.
Kelto_ReportLimiter s_xMissingTriggerReports;
Kelto_ReportLimiter s_xMissingTrackReports;
Kelto_ReportLimiter s_xReceivedAutomationReports;

// What the chunk readers and the network layer reach the system through.
class ChunkAdapter : public Kelto_Chunk_DynamicMusicSystem, public Kelto_PresentationMessages::Receiver
{
public:
    void SetLayerName(u32 uLayer, const Kelto_String& xName) override
    {
        Kelto_Dynamic_Music_System::SetLayerName(uLayer, xName.GetString());
    }
    Kelto_Dynamic_Music_TrackData* CreateTrack() override { return Kelto_Dynamic_Music_System::AddTrack(); }
    Kelto_Dynamic_Music_Trigger* CreateTrigger() override { return Kelto_Dynamic_Music_System::AddTrigger(); }
    void RecordsRead() override { Kelto_Dynamic_Music_System::ForgetShadowedRecords(); }
    void ClearAutomationPresets() override { Kelto_Dynamic_Music_System::ResetAutomation(); }
    bool ReadAutomationPreset(u32 uHash, Kelto_Chunk_Stream& rxStream) override
    {
        return Kelto_Dynamic_Music_System::ReadAutomationPreset(uHash, rxStream);
    }
    bool ReadState(Kelto_Chunk_Stream& rxStream, u8 ucVersion) override
    {
        return Kelto_Dynamic_Music_System::ReadInGameState(rxStream, ucVersion);
    }
    void WriteState(Kelto_Chunk_Stream& rxStream) override { Kelto_Dynamic_Music_System::WriteInGameState(rxStream); }
    void HandleMessage(Kelto_Message* pxMessage) override { Kelto_Dynamic_Music_System::HandleMessage(pxMessage); }
};
ChunkAdapter s_xAdapter;

// Null stands for an unknown kind, which the callers report.
const char* KindText(s32 iKind)
{
    switch (iKind)
    {
    case Kelto_Dynamic_Music_Trigger::KIND_LAYER_TRANSITION: return "Transition";
    case Kelto_Dynamic_Music_Trigger::KIND_PLAY: return "Play";
    case Kelto_Dynamic_Music_Trigger::KIND_STOP: return "Stop";
    case Kelto_Dynamic_Music_Trigger::KIND_JOIN_RELEASE: return "Join/Release";
    default: return nullptr;
    }
}

// True for a non-queueing stop whose fade has practically ended at 0.05: a fade value of 0.0 there
// qualifies, while 0.05 or 0.5 does not. The test of m_pxStop has to stay ahead of the Evaluate
// call that goes through it.
bool IsImmediateStop(const Kelto_Dynamic_Music_Trigger& rxTrigger)
{
    return rxTrigger.m_iKind == Kelto_Dynamic_Music_Trigger::KIND_STOP && rxTrigger.m_pxStop && !rxTrigger.m_bQueue &&
           rxTrigger.m_pxStop->m_xFade.Evaluate(0.05f) < 0.05f;
}
} // namespace

// Takes the trigger's remove preset off the mixer at the moment the trigger really starts, not
// when it is queued. The record is looked up anew and may be gone, in which case just the time and
// the flag are set.
void Kelto_Dynamic_Music_QueuedTrigger::Start(float fTime)
{
    m_bStarted = true;
    m_fTime = fTime;
    const Kelto_Dynamic_Music_Trigger* pxTrigger = Kelto_Dynamic_Music_System::FindTrigger(m_uTriggerHash);
    if (pxTrigger && pxTrigger->m_uRemovePreset != 0)
        Kelto_Sound_Mixer_System::UnqueuePreset(pxTrigger->m_uRemovePreset, -1.0f);
}

void Kelto_Dynamic_Music_System::Initialise()
{
    MusicState& s = S();
    // Default names count from one, so index 0 becomes "Layer 1". Music data read later can
    // replace them through SetLayerName.
    for (u32 u = 0; u < NUM_LAYERS; ++u)
    {
        char acName[16];
        std::snprintf(acName, sizeof(acName), "Layer %d", (int)u + 1);
        s.axLayerNames[u] = acName;
    }
    s.apxActiveTracks[0].reset();
    s.apxActiveTracks[1].reset();
    InitialiseAutomation();
    // Set before the adapter is installed, so that a call coming in through it passes the
    // initialised checks.
    s.bInitialised = true;
    Kelto_Chunk_DynamicMusicSystem::Install(&s_xAdapter);
    Kelto_PresentationMessages::InstallDynamicMusic(&s_xAdapter);
}

bool Kelto_Dynamic_Music_System::IsInitialised() { return S().bInitialised; }

// Ends playback but keeps the tracks, triggers and presets registered; Shutdown is what drops
// them.
void Kelto_Dynamic_Music_System::Reset() { Stop(); }

void Kelto_Dynamic_Music_System::Shutdown()
{
    MusicState& s = S();
    if (!s.bInitialised)
    {
        KELTO_ASSERT(false, "Dynamic music system not initialised");
        return;
    }
    s.eResumeState = DMS_RESUME_NONE;
    ResetAutomation();
    // Has to run while bInitialised is still true, or Stop would return without doing its work. It
    // also has to come before the track list is cleared, since the active tracks point at records
    // in it.
    Stop();
    s.xTracks.clear();
    s.xTriggers.clear();
    s.bInitialised = false;
    // Uninstalls the adapter just when it is still the one in place, so another instance installed
    // since then is left alone.
    if (Kelto_Chunk_DynamicMusicSystem::GetInstance() == &s_xAdapter)
        Kelto_Chunk_DynamicMusicSystem::Install(nullptr);
    Kelto_PresentationMessages::InstallDynamicMusic(nullptr);
}

// Clears the queue after automation has stopped, so a trigger queued up to that point is dropped
// as well. The pause count goes back to zero, and an Unpause that arrives later does nothing. The
// resume state is left as it is, because ReadInGameState sets it before calling here.
void Kelto_Dynamic_Music_System::Stop()
{
    MusicState& s = S();
    if (!s.bInitialised)
    {
        KELTO_ASSERT(false, "Dynamic music system not initialised");
        return;
    }
    StopAutomation();
    DeleteActiveTrack(ACTIVE_TRACK_PRIMARY);
    DeleteActiveTrack(ACTIVE_TRACK_SECONDARY);
    s.xQueue.clear();
    s.pxActiveTrigger.reset();
    s.iPauseCount = 0;
}

void Kelto_Dynamic_Music_System::DeleteActiveTrack(s32 iSlot)
{
    std::unique_ptr<Kelto_Dynamic_Music_ActiveTrack>& rpx = S().apxActiveTracks[iSlot];
    if (rpx)
        rpx->Reset();
    rpx.reset();
}

// Destroys the track that was in the slot, so pointers got earlier from GetActiveTrack for that
// slot must not be used afterwards.
Kelto_Dynamic_Music_ActiveTrack* Kelto_Dynamic_Music_System::NewActiveTrack(s32 iSlot)
{
    DeleteActiveTrack(iSlot);
    S().apxActiveTracks[iSlot] = std::make_unique<Kelto_Dynamic_Music_ActiveTrack>();
    S().apxActiveTracks[iSlot]->Reset();
    return S().apxActiveTracks[iSlot].get();
}

// Moves the object itself, so its streams, volumes and position carry over and the secondary slot
// ends up empty. Without a secondary track, both slots are empty afterwards.
void Kelto_Dynamic_Music_System::PromoteSecondary()
{
    MusicState& s = S();
    DeleteActiveTrack(ACTIVE_TRACK_PRIMARY);
    s.apxActiveTracks[ACTIVE_TRACK_PRIMARY] = std::move(s.apxActiveTracks[ACTIVE_TRACK_SECONDARY]);
}

Kelto_Dynamic_Music_ActiveTrack* Kelto_Dynamic_Music_System::GetActiveTrack(s32 iSlot)
{
    return iSlot == ACTIVE_TRACK_PRIMARY || iSlot == ACTIVE_TRACK_SECONDARY ? S().apxActiveTracks[iSlot].get() : nullptr;
}

const Kelto_Dynamic_Music_QueuedTrigger* Kelto_Dynamic_Music_System::GetActiveTrigger() { return S().pxActiveTrigger.get(); }
Kelto_Dynamic_Music_QueuedTrigger* Kelto_Dynamic_Music_System::MutableActiveTrigger() { return S().pxActiveTrigger.get(); }
void Kelto_Dynamic_Music_System::EndActiveTrigger() { S().pxActiveTrigger.reset(); }
u32 Kelto_Dynamic_Music_System::GetNumQueuedTriggers() { return static_cast<u32>(S().xQueue.size()); }
u32 Kelto_Dynamic_Music_System::GetQueuedTriggerHash(u32 uIndex)
{
    return uIndex < S().xQueue.size() ? S().xQueue[uIndex].m_uTriggerHash : 0;
}
u32 Kelto_Dynamic_Music_System::GetNumTracks() { return static_cast<u32>(S().xTracks.size()); }
u32 Kelto_Dynamic_Music_System::GetNumTriggers() { return static_cast<u32>(S().xTriggers.size()); }
u32 Kelto_Dynamic_Music_System::GetNumMissingTriggerReports() { return s_xMissingTriggerReports.GetCount(); }
u32 Kelto_Dynamic_Music_System::GetNumMissingTrackReports() { return s_xMissingTrackReports.GetCount(); }

// szText is the format string itself and needs one conversion that fits the u32 hash.
void Kelto_Dynamic_Music_System::ReportMissingTrack(const char* szText, u32 uTrackHash)
{
    KELTO_LIMITED_ASSERTF(s_xMissingTrackReports, szText, uTrackHash);
}

// The order within a frame matters. Automation runs first, so a trigger it queues can become
// active in the same call. Tracks are updated before the trigger, so the trigger works with this
// frame's play position and bar flag. The check on the primary track comes last, once the trigger
// has had its chance to change it.
void Kelto_Dynamic_Music_System::Update()
{
    MusicState& s = S();
    // A pause freezes automation, queue, trigger and resume steps alike, not just the sound.
    if (!s.bInitialised || s.iPauseCount > 0)
        return;
    if (s.eResumeState != DMS_RESUME_NONE)
    {
        UpdateResume();
        return;
    }
    UpdateAutomation();
    // The next entry is taken up only when the active slot is free, so a trigger runs to its end
    // before its successor begins.
    if (!s.pxActiveTrigger && !s.xQueue.empty())
    {
        s.pxActiveTrigger = std::make_unique<Kelto_Dynamic_Music_QueuedTrigger>(s.xQueue.front());
        s.xQueue.pop_front();
    }
    for (s32 iSlot : {ACTIVE_TRACK_PRIMARY, ACTIVE_TRACK_SECONDARY})
        if (Kelto_Dynamic_Music_ActiveTrack* pxTrack = s.apxActiveTracks[iSlot].get())
        {
            pxTrack->Update();
            // A finished track is gone before the trigger code below runs, which therefore has to
            // cope with an empty slot.
            if (pxTrack->IsCompleted())
                DeleteActiveTrack(iSlot);
        }
    if (s.pxActiveTrigger)
    {
        // Looked up on each update because records can be replaced between frames. When the lookup
        // fails the trigger is dropped, so the queue behind it is not blocked.
        Kelto_Dynamic_Music_Trigger* pxTrigger = FindTrigger(s.pxActiveTrigger->m_uTriggerHash);
        if (!pxTrigger)
        {
            KELTO_LIMITED_ASSERTF(s_xMissingTriggerReports,
                                  "Failed to find Dynamic Music trigger data for trigger HASH %u (you may need to "
                                  "update your snd file)",
                                  s.pxActiveTrigger->m_uTriggerHash);
            s.pxActiveTrigger.reset();
        }
        else
        {
            // Kept because the update for the kind may advance the trigger's time or end the
            // trigger altogether.
            const float fTimeBefore = s.pxActiveTrigger->m_fTime;
            bool bKnownKind = true;
            // The kind selects which data block is dereferenced, so a record must carry the block
            // that matches its kind.
            switch (pxTrigger->m_iKind)
            {
            case Kelto_Dynamic_Music_Trigger::KIND_LAYER_TRANSITION:
                UpdateLayerTransition(*pxTrigger->m_pxLayerTransition);
                break;
            case Kelto_Dynamic_Music_Trigger::KIND_PLAY: UpdatePlay(*pxTrigger->m_pxPlay); break;
            case Kelto_Dynamic_Music_Trigger::KIND_STOP: UpdateStop(*pxTrigger->m_pxStop); break;
            case Kelto_Dynamic_Music_Trigger::KIND_JOIN_RELEASE: UpdateJoinRelease(*pxTrigger->m_pxJoinRelease); break;
            default:
                KELTO_ASSERT(false, "Unrecognised trigger type");
                bKnownKind = false;
                break;
            }
            if (bKnownKind && pxTrigger->m_uApplyPreset != 0)
            {
                // Fetched again because the update above may have ended the trigger and freed it.
                // A play trigger that ended this way gets its preset queued whatever its preset
                // time; for other kinds nothing is queued then.
                const Kelto_Dynamic_Music_QueuedTrigger* pxActive = s.pxActiveTrigger.get();
                if (pxActive)
                {
                    // Catches the one frame in which the time crosses the preset time. With a
                    // preset time of 1.0 and a step from 0.98 to 1.01 the preset is queued; in the
                    // next frame the time before is 1.01 and the test fails.
                    if (pxActive->m_bStarted && fTimeBefore < pxTrigger->m_fPresetTime &&
                        pxTrigger->m_fPresetTime <= pxActive->m_fTime)
                        Kelto_Sound_Mixer_System::QueuePreset(pxTrigger->m_uApplyPreset, -1.0f);
                }
                else if (pxTrigger->m_iKind == Kelto_Dynamic_Music_Trigger::KIND_PLAY)
                    Kelto_Sound_Mixer_System::QueuePreset(pxTrigger->m_uApplyPreset, -1.0f);
            }
        }
    }
    Kelto_Dynamic_Music_ActiveTrack* pxPrimary = s.apxActiveTracks[ACTIVE_TRACK_PRIMARY].get();
    // A primary track that neither plays nor prepares by now counts as failed. It is removed
    // together with the active trigger, while the queue stays and continues with the next update.
    if (pxPrimary && !pxPrimary->IsPlaying() && !pxPrimary->IsPreparing())
    {
        const char* szName = pxPrimary->GetTrackName();
        KELTO_ASSERTF(false,
                      "The primary dynamic music track has stopped unexpectedly.\nTrack: %s\nPlay Time: %.2f\n"
                      "Completed: %s\nSeek state: %s\nSeeking to loop: %s",
                      szName ? szName : "", (double)pxPrimary->GetPlayPosition(), pxPrimary->IsCompleted() ? "Yes" : "No",
                      pxPrimary->IsSeekPending() ? "Preparing" : "None", pxPrimary->IsSeekingToLoop() ? "Yes" : "No");
        DeleteActiveTrack(ACTIVE_TRACK_PRIMARY);
        s.pxActiveTrigger.reset();
    }
}

// Takes one step per update: recreate the streams, wait until they are prepared, then start the
// tracks. In the loading state it does nothing, and ReadInGameState is what moves on from there.
void Kelto_Dynamic_Music_System::UpdateResume()
{
    MusicState& s = S();
    switch (s.eResumeState)
    {
    case DMS_RESUME_LOADING: return;
    case DMS_RESUME_RESTART_STREAMS:
        for (std::unique_ptr<Kelto_Dynamic_Music_ActiveTrack>& rpx : s.apxActiveTracks)
            if (rpx)
                rpx->RestartStreams();
        s.eResumeState = DMS_RESUME_WAIT_PREPARED;
        return;
    case DMS_RESUME_WAIT_PREPARED:
    {
        bool bWaiting = false;
        for (std::unique_ptr<Kelto_Dynamic_Music_ActiveTrack>& rpx : s.apxActiveTracks)
            if (rpx)
            {
                // Preparing tracks need their own Update to make progress. It is a separate
                // statement so that it runs for both tracks, even when the first is already known
                // to be waiting.
                rpx->Update();
                bWaiting = bWaiting || rpx->IsPreparing() || rpx->IsSeekPending();
            }
        if (bWaiting)
            return;
        s.eResumeState = DMS_RESUME_NONE;
        // Reached when neither track is waiting any more, so two tracks that overlapped in the
        // saved state start in the same update.
        for (std::unique_ptr<Kelto_Dynamic_Music_ActiveTrack>& rpx : s.apxActiveTracks)
            if (rpx && rpx->IsResumePlaying())
                rpx->Play();
        return;
    }
    default: KELTO_ASSERT(false, "Unhandled case in dynamic music resume state"); return;
    }
}

// Returns true when the trigger was accepted, which does not mean that it has started. False
// stands for an uninitialised system, an unknown hash or a full queue.
bool Kelto_Dynamic_Music_System::ActivateTrigger(u32 uTriggerHash)
{
    MusicState& s = S();
    if (!s.bInitialised)
    {
        KELTO_ASSERT(false, "Dynamic music system not initialised");
        return false;
    }
    Kelto_Dynamic_Music_Trigger* pxTrigger = FindTrigger(uTriggerHash);
    if (!pxTrigger)
    {
        KELTO_LIMITED_ASSERTF(s_xMissingTriggerReports,
                              "Tried to activate a dynamic music trigger, but the data for it was not found (need new "
                              "data?). Trigger hash 0x%08x",
                              uTriggerHash);
        return false;
    }
    // A trigger that does not queue throws out the waiting entries but not the active trigger,
    // which it still has to wait for. Automation nodes that wait for a discarded entry find it no
    // longer pending and finish.
    if (!pxTrigger->m_bQueue)
        s.xQueue.clear();
    if (s.xQueue.size() >= MAX_QUEUED_TRIGGERS)
        return false;
    Kelto_Dynamic_Music_QueuedTrigger xEntry;
    xEntry.m_uTriggerHash = uTriggerHash;
    s.xQueue.push_back(xEntry);
    // An immediate stop does not wait for the active trigger. Stop discards the new entry before
    // Start or Update could handle its mixer presets, so both are dealt with here, and the apply
    // preset just when its time is 0. The call returns true although the trigger is no longer
    // pending. Stop ends automation too, so a graph whose node fires such a trigger is stopped in
    // the middle of its own step.
    if (s.xQueue.size() == 1 && IsImmediateStop(*pxTrigger))
    {
        if (pxTrigger->m_uApplyPreset != 0 && pxTrigger->m_fPresetTime == 0.0f)
            Kelto_Sound_Mixer_System::QueuePreset(pxTrigger->m_uApplyPreset, -1.0f);
        if (pxTrigger->m_uRemovePreset != 0)
            Kelto_Sound_Mixer_System::UnqueuePreset(pxTrigger->m_uRemovePreset, -1.0f);
        Stop();
    }
    return true;
}

bool Kelto_Dynamic_Music_System::IsTriggerPending(u32 uTriggerHash)
{
    const MusicState& s = S();
    if (s.pxActiveTrigger && s.pxActiveTrigger->m_uTriggerHash == uTriggerHash)
        return true;
    for (const Kelto_Dynamic_Music_QueuedTrigger& x : s.xQueue)
        if (x.m_uTriggerHash == uTriggerHash)
            return true;
    return false;
}

bool Kelto_Dynamic_Music_System::HasActiveTrack() { return S().apxActiveTracks[0] || S().apxActiveTracks[1]; }

// Pauses nest, and the tracks are muted at the first one only. Two calls to Pause need two to
// Unpause before the sound returns.
void Kelto_Dynamic_Music_System::Pause()
{
    MusicState& s = S();
    if (++s.iPauseCount == 1)
        for (std::unique_ptr<Kelto_Dynamic_Music_ActiveTrack>& rpx : s.apxActiveTracks)
            if (rpx)
                rpx->MuteForPause();
}

void Kelto_Dynamic_Music_System::Unpause()
{
    MusicState& s = S();
    // The count can already be zero, since Stop resets it while a caller still considers itself
    // paused. Ignoring the call keeps the count from going negative.
    if (s.iPauseCount == 0)
        return;
    if (--s.iPauseCount == 0)
        for (std::unique_ptr<Kelto_Dynamic_Music_ActiveTrack>& rpx : s.apxActiveTracks)
            if (rpx)
                rpx->UnmuteForPause();
}

bool Kelto_Dynamic_Music_System::IsPaused() { return S().iPauseCount > 0; }

void Kelto_Dynamic_Music_System::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_DYNAMIC_MUSIC_TRIGGER:
    {
        // The size test has to come first, because the flag at byte 4, right behind the hash in
        // bytes 0 to 3, is read straight from the message data.
        if (!Kelto_Network::CheckDataSize(pxMessage, TRIGGER_MESSAGE_BYTES))
            return;
        u32 uHash = 0;
        pxMessage->ReadU32(0, uHash);
        // Automation is stopped before the trigger is queued, so the preset cannot put further
        // triggers behind it or clear it from the queue.
        if (static_cast<const u8*>(pxMessage->GetConstData())[4] != 0)
            StopAutomation();
        ActivateTrigger(uHash);
        return;
    }
    case KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, AUTOMATION_MESSAGE_BYTES))
            return;
        // The server's automation answers its own level entities only: a client that could start
        // it would drive the music queue of every machine.
        if (Kelto_Network::IsServer() && pxMessage->IsReceived())
        {
            KELTO_LIMITED_ASSERTF(s_xReceivedAutomationReports,
                                  "Dropped a dynamic music automation request from machine %d (From %u).",
                                  (int)pxMessage->GetSourceMachine(), pxMessage->GetFromGuid());
            return;
        }
        u32 uHash = 0;
        pxMessage->ReadU32(0, uHash);
        KELTO_ASSERT(Kelto_Network::IsServer(), "DMS Automation should only run on the server");
        ActivatePreset(uHash);
        return;
    }
    default: return;
    }
}

// Returns an empty record that the list owns and the caller fills in. Its hash is not known yet at
// this point, so older records of the same name are removed later, when RecordsRead reports that
// reading is done.
Kelto_Dynamic_Music_TrackData* Kelto_Dynamic_Music_System::AddTrack()
{
    S().xTracks.push_front(std::make_unique<Kelto_Dynamic_Music_TrackData>());
    return S().xTracks.front().get();
}

Kelto_Dynamic_Music_Trigger* Kelto_Dynamic_Music_System::AddTrigger()
{
    S().xTriggers.push_front(std::make_unique<Kelto_Dynamic_Music_Trigger>());
    return S().xTriggers.front().get();
}

// A record is shadowed when a newer one (nearer the front) has its hash: no lookup reaches it
// again. Every load of a level registers its music anew, so without this a server that plays
// the same map match after match holds one more copy of its tracks and triggers each time. A
// track that an active track still plays stays until a later read finds it idle.
void Kelto_Dynamic_Music_System::ForgetShadowedRecords()
{
    MusicState& s = S();
    for (auto it = s.xTracks.begin(); it != s.xTracks.end();)
    {
        const u32 uHash = (*it)->m_xName.GetHashID();
        bool bShadowed = false;
        // Compares with the records nearer the front only. In the order A(new), B, A(old), the old
        // A meets the new one and is shadowed, while the new A has nothing ahead of it and stays.
        for (auto itNewer = s.xTracks.begin(); itNewer != it && !bShadowed; ++itNewer)
            bShadowed = (*itNewer)->m_xName.GetHashID() == uHash;
        bool bPlaying = false;
        // Compared by address, not by hash: the active track holds a pointer to this very record,
        // and erasing it would leave that pointer dangling.
        for (const std::unique_ptr<Kelto_Dynamic_Music_ActiveTrack>& rpx : s.apxActiveTracks)
            bPlaying = bPlaying || (rpx && rpx->GetTrackData() == it->get());
        // Either branch gives the next position, as erase returns the iterator behind the removed
        // record. That is why the loop header has no increment.
        it = bShadowed && !bPlaying ? s.xTracks.erase(it) : std::next(it);
    }
    // Triggers need no check for use, because the queue and the active trigger refer to them by
    // hash and find the newer record at the next lookup.
    for (auto it = s.xTriggers.begin(); it != s.xTriggers.end();)
    {
        bool bShadowed = false;
        for (auto itNewer = s.xTriggers.begin(); itNewer != it && !bShadowed; ++itNewer)
            bShadowed = (*itNewer)->m_uHash == (*it)->m_uHash;
        it = bShadowed ? s.xTriggers.erase(it) : std::next(it);
    }
}

Kelto_Dynamic_Music_TrackData* Kelto_Dynamic_Music_System::FindTrack(u32 uTrackHash)
{
    // Zero means no track, so it must not match a record whose name has that hash. FindTrigger
    // makes no such exception.
    if (uTrackHash == 0)
        return nullptr;
    for (std::unique_ptr<Kelto_Dynamic_Music_TrackData>& rpx : S().xTracks)
        if (rpx->m_xName.GetHashID() == uTrackHash)
            return rpx.get();
    return nullptr;
}

Kelto_Dynamic_Music_Trigger* Kelto_Dynamic_Music_System::FindTrigger(u32 uTriggerHash)
{
    for (std::unique_ptr<Kelto_Dynamic_Music_Trigger>& rpx : S().xTriggers)
        if (rpx->m_uHash == uTriggerHash)
            return rpx.get();
    return nullptr;
}

// Field order and widths must match ReadInGameState: a flag and state per track slot, the active
// trigger, the queue and then automation. Queued entries have not started, so their hash is
// enough. The version that the reader checks is not written here but handed to it by its caller.
void Kelto_Dynamic_Music_System::WriteInGameState(Kelto_Chunk_Stream& rxStream)
{
    MusicState& s = S();
    for (std::unique_ptr<Kelto_Dynamic_Music_ActiveTrack>& rpx : s.apxActiveTracks)
    {
        const bool bFilled = rpx != nullptr;
        rxStream << bFilled;
        if (bFilled)
            rpx->WriteToChunkStream(rxStream);
    }
    const bool bActive = s.pxActiveTrigger != nullptr;
    rxStream << bActive;
    if (bActive)
        rxStream << s.pxActiveTrigger->m_bStarted << s.pxActiveTrigger->m_uTriggerHash << s.pxActiveTrigger->m_fTime;
    rxStream << static_cast<u32>(s.xQueue.size());
    for (const Kelto_Dynamic_Music_QueuedTrigger& x : s.xQueue)
        rxStream << x.m_uTriggerHash;
    WriteAutomationState(rxStream);
}

// Replaces the current music with a saved one. False tells the caller that the stream can no
// longer be followed. A version newer than this code gives true with music stopped and nothing
// read from the stream.
bool Kelto_Dynamic_Music_System::ReadInGameState(Kelto_Chunk_Stream& rxStream, u8 ucVersion)
{
    MusicState& s = S();
    if (!s.bInitialised)
    {
        KELTO_ASSERT(false, "Dynamic music system not initialised");
        return false;
    }
    // Set before the old music is stopped, so that an Update during the load does nothing.
    s.eResumeState = DMS_RESUME_LOADING;
    Stop();
    if (ucVersion > STATE_VERSION)
    {
        KELTO_ASSERT(false, "Dynamic music in game state being loaded is the wrong version, ignoring");
        s.eResumeState = DMS_RESUME_NONE;
        return true;
    }
    // A state that cannot be placed is refused whole: what follows it would be misread.
    const auto Refuse = [&]() {
        // Drops whatever has been restored so far, then leaves the resume state. If that stayed at
        // loading, UpdateResume would return early on each update and no music would play again.
        Stop();
        s.eResumeState = DMS_RESUME_NONE;
        return false;
    };
    for (s32 iSlot : {ACTIVE_TRACK_PRIMARY, ACTIVE_TRACK_SECONDARY})
    {
        bool bFilled = false;
        rxStream >> bFilled;
        if (bFilled && !NewActiveTrack(iSlot)->ReadFromChunkStream(rxStream))
            return Refuse();
    }
    bool bActive = false;
    rxStream >> bActive;
    if (bActive)
    {
        s.pxActiveTrigger = std::make_unique<Kelto_Dynamic_Music_QueuedTrigger>();
        // Filled in directly and not through Start, so a trigger that had already started does not
        // remove its mixer preset a second time.
        rxStream >> s.pxActiveTrigger->m_bStarted >> s.pxActiveTrigger->m_uTriggerHash >> s.pxActiveTrigger->m_fTime;
    }
    u32 uCount = 0;
    rxStream >> uCount;
    // Tests the count before the loop relies on it. The product is formed in 64 bits: a count of
    // 0x40000001 times 4 would wrap to 4 in 32 bits and seem to fit.
    if (static_cast<u64>(uCount) * 4u > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Dynamic music state: %u queued triggers do not fit the %u bytes left", uCount,
                      rxStream.GetBytesLeft());
        return Refuse();
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_Dynamic_Music_QueuedTrigger xEntry;
        // Read even when the queue is full, so that the stream stands at the automation state
        // after the loop.
        rxStream >> xEntry.m_uTriggerHash;
        // The saved queue never held more than the limit; a longer one keeps its first entries.
        if (s.xQueue.size() < MAX_QUEUED_TRIGGERS)
            s.xQueue.push_back(xEntry);
    }
    ReadAutomationState(rxStream);
    // ReadAutomationState returns no result, so a read past the end shows up in the stream's state
    // alone.
    if (rxStream.GetState() == STREAM_ERROR)
        return Refuse();
    // Nothing plays yet: the next updates recreate the streams and start the tracks through
    // UpdateResume.
    s.eResumeState = DMS_RESUME_RESTART_STREAMS;
    return true;
}

bool Kelto_Dynamic_Music_System::IsResuming() { return S().eResumeState != DMS_RESUME_NONE; }
s32 Kelto_Dynamic_Music_System::GetResumeState() { return S().eResumeState; }

const char* Kelto_Dynamic_Music_System::GetLayerName(u32 uLayer)
{
    return uLayer < NUM_LAYERS ? S().axLayerNames[uLayer].GetString() : nullptr;
}

// A null name clears the entry, and an index outside the layers is ignored.
void Kelto_Dynamic_Music_System::SetLayerName(u32 uLayer, const char* szName)
{
    if (uLayer < NUM_LAYERS)
        S().axLayerNames[uLayer] = szName ? szName : "";
}

// Either buffer may be null, and both share the one length. When the active trigger's record is
// missing or its kind is unknown, szTrigger is not written, so the caller should fill it
// beforehand.
void Kelto_Dynamic_Music_System::GetStatusText(char* szTrack, char* szTrigger, u32 uLength)
{
    const MusicState& s = S();
    if (szTrack && uLength)
    {
        const Kelto_Dynamic_Music_ActiveTrack* pxPrimary = s.apxActiveTracks[ACTIVE_TRACK_PRIMARY].get();
        if (pxPrimary && pxPrimary->GetTrackName())
            std::snprintf(szTrack, uLength, "Track: %s", pxPrimary->GetTrackName());
        else
            std::snprintf(szTrack, uLength, "No active track");
    }
    if (!szTrigger || !uLength)
        return;
    if (!s.pxActiveTrigger)
    {
        std::snprintf(szTrigger, uLength, "No trigger active");
        return;
    }
    const Kelto_Dynamic_Music_Trigger* pxTrigger = FindTrigger(s.pxActiveTrigger->m_uTriggerHash);
    if (!pxTrigger)
        return;
    const char* szKind = KindText(pxTrigger->m_iKind);
    if (!szKind)
    {
        KELTO_ASSERT(false, "Unknown trigger type");
        return;
    }
    // A time of zero reads as waiting. A play trigger at 2.34 gives "Play trigger active (2.3
    // Secs)".
    if (s.pxActiveTrigger->m_fTime > 0.0f)
        std::snprintf(szTrigger, uLength, "%s trigger active (%.1f Secs)", szKind, (double)s.pxActiveTrigger->m_fTime);
    else
        std::snprintf(szTrigger, uLength, "%s trigger active (waiting)", szKind);
}

// Sends the page line by line to the callback and passes pData through untouched. The line buffer
// is reused, so a callback that keeps a line has to copy it.
void Kelto_Dynamic_Music_System::DrawDebugPage(void (*pfPrint)(const char*, void*), void* pData)
{
    const MusicState& s = S();
    char acLine[128];
    pfPrint("Primary Track", pData);
    if (s.apxActiveTracks[ACTIVE_TRACK_PRIMARY])
        s.apxActiveTracks[ACTIVE_TRACK_PRIMARY]->DrawDebug(pfPrint, pData, false);
    else
        pfPrint("[None]", pData);
    pfPrint("Secondary Track", pData);
    if (s.apxActiveTracks[ACTIVE_TRACK_SECONDARY])
        s.apxActiveTracks[ACTIVE_TRACK_SECONDARY]->DrawDebug(pfPrint, pData, true);
    else
        pfPrint("[None]", pData);
    pfPrint("Active Trigger", pData);
    if (s.pxActiveTrigger)
    {
        if (const Kelto_Dynamic_Music_Trigger* pxTrigger = FindTrigger(s.pxActiveTrigger->m_uTriggerHash))
        {
            const s32 iKind = pxTrigger->m_iKind;
            // The page writes this kind with spaces around the slash, unlike KindText, so it is
            // handled ahead of the general case.
            if (iKind == Kelto_Dynamic_Music_Trigger::KIND_JOIN_RELEASE)
                pfPrint("Type: Join / Release", pData);
            else if (const char* szKind = KindText(iKind))
            {
                std::snprintf(acLine, sizeof(acLine), "Type: %s", szKind);
                pfPrint(acLine, pData);
            }
            else
                KELTO_ASSERT(false, "Unexpected trigger type");
            // The name is cut to 31 characters, and a null name prints as empty.
            std::snprintf(acLine, sizeof(acLine), "Name: %.31s",
                          pxTrigger->m_xName.GetString() ? pxTrigger->m_xName.GetString() : "");
            pfPrint(acLine, pData);
        }
        if (s.pxActiveTrigger->m_bStarted)
        {
            std::snprintf(acLine, sizeof(acLine), "Time: %.1f Secs", (double)s.pxActiveTrigger->m_fTime);
            pfPrint(acLine, pData);
        }
        else
            pfPrint("Waiting to start", pData);
    }
    else
        pfPrint("[None]", pData);
    if (!s.xQueue.empty())
    {
        // Counts waiting entries only; the active trigger has already left the queue.
        std::snprintf(acLine, sizeof(acLine), "Trigger queue size: %d", (int)s.xQueue.size());
        pfPrint(acLine, pData);
    }
    pfPrint("Automation", pData);
    GetAutomationText(acLine, sizeof(acLine));
    pfPrint(acLine, pData);
}
