// The steps that each kind of dynamic-music trigger runs once per frame while it is the active
// trigger, and the values derived from the kinds' records.

#include <algorithm>

#include "kelto/independent/chunksystem/kelto_chunk_dynamicmusic.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/sound/kelto_dynamic_music_activetrack.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"

namespace
{
const u32 NUM_LAYERS = KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS;
// A stop trigger fades for at least this long.
const float MINIMUM_STOP_LENGTH = 0.25f;
// A transition ends this long after the next track's arrival.
const float ARRIVAL_MARGIN = 0.1f;
// A transition whose outro is used does not start closer than this to the loop start.
const float LOOP_START_MARGIN = 0.5f;
// Lead time in seconds. The seek to the loop end is requested this long before the jump, and a
// next track that is still preparing holds up a transition from a playing track only if its lead
// is shorter than this.
const float JUMP_WARNING = Kelto_Dynamic_Music_ActiveTrack::JUMP_WARNING;

// Music runs on real frame time: it keeps going while the game time is scaled.
float FrameTime() { return Kelto_Timers::GetFrameTime(); }
} // namespace

// Trigger time after which the transition is over. With a next track arriving at 3 and a fade-in
// of 2 the result is 3.1; a fade-out of 4 raises that to 4, but only while the current track still
// plays, since a finished track has nothing left to fade.
float Kelto_Dynamic_Music_LayerTransitionData::GetEndTime(bool bCurrentPlaying) const
{
    if (m_uNextTrack == 0)
        return std::max(GetFadeOutLength(), m_fOutroTime + ARRIVAL_MARGIN);
    const float fEnd = std::max(GetFadeInLength(), m_fArrivalTime + ARRIVAL_MARGIN);
    return bCurrentPlaying ? std::max(fEnd, GetFadeOutLength()) : fEnd;
}

float Kelto_Dynamic_Music_StopData::GetLength() const { return std::max(MINIMUM_STOP_LENGTH, m_xFade.GetPlateauStartX()); }

// The slowest curve among the layers that join or release decides. If no layer has a mode the
// result is 0, so the trigger ends in the frame in which it starts.
float Kelto_Dynamic_Music_JoinReleaseData::GetLength() const
{
    float fLength = 0.0f;
    for (u32 u = 0; u < NUM_LAYERS; ++u)
        if (m_aiModes[u] != MODE_NONE)
            fLength = std::max(fLength, m_axCurves[u].GetPlateauStartX());
    return fLength;
}

// Creates the next track muted in the secondary slot, waits for a point where the primary may be
// left, then runs the trigger clock through the fades, the outro jump and the secondary's start. A
// return before Start() leaves the trigger new, so the checks run again in the next frame.
void Kelto_Dynamic_Music_System::UpdateLayerTransition(Kelto_Dynamic_Music_LayerTransitionData& rxData)
{
    Kelto_Dynamic_Music_QueuedTrigger* pxActive = MutableActiveTrigger();
    Kelto_Dynamic_Music_ActiveTrack* pxPrimary = GetActiveTrack(ACTIVE_TRACK_PRIMARY);
    if (pxPrimary && pxPrimary->GetTrackHash() == rxData.m_uNextTrack)
    {
        EndActiveTrigger();
        return;
    }
    Kelto_Dynamic_Music_ActiveTrack* pxSecondary = GetActiveTrack(ACTIVE_TRACK_SECONDARY);
    // Done before the trigger starts, so the track can prepare while the primary plays on to its
    // bar. Later frames find the slot filled and skip this.
    if (rxData.m_uNextTrack != 0 && !pxSecondary)
    {
        pxSecondary = NewActiveTrack(ACTIVE_TRACK_SECONDARY);
        Kelto_Dynamic_Music_TrackData* pxTrackData = FindTrack(rxData.m_uNextTrack);
        if (!pxTrackData)
        {
            // Retried every frame until the level's data has the track: the report is limited.
            ReportMissingTrack("Failed to find track with hash 0x%08x referenced by layer transition trigger",
                               rxData.m_uNextTrack);
            DeleteActiveTrack(ACTIVE_TRACK_SECONDARY);
            return;
        }
        if (!rxData.m_bPlayIntro)
            pxSecondary->SetStartPoint(DMS_START_LOOP_START);
        pxSecondary->SetTrackData(pxTrackData);
        // Layers marked silent are never given the fade-in value further down, so this zero is
        // what keeps them silent.
        for (s32 i = 0; i < (s32)NUM_LAYERS; ++i)
            pxSecondary->SetLayerVolume(i, 0.0f);
    }

    // Must be read before the clock moves: the marks below fire when they lie after this time and
    // not after the new one, which makes each fire in a single frame.
    const float fTimeBefore = pxActive->m_fTime;
    const bool bOutro = rxData.IsOutroUsed();
    if (!pxActive->m_bStarted)
    {
        const float fLead = rxData.m_bPlayIntro ? rxData.m_fIntroStartTime : rxData.m_fArrivalTime;
        if (pxSecondary && pxSecondary->IsPreparing() && (fLead < JUMP_WARNING || !pxPrimary))
            return;
        // With nothing to fade and no bar to wait for, the clock skips ahead to the next track's
        // start. Arrival 4 and intro 1.5 start it at 2.5, which is also the start mark below, so
        // the track plays in this same frame.
        if (!pxPrimary)
        {
            const float fIntro = pxSecondary ? pxSecondary->GetIntroLength() : 0.0f;
            pxActive->Start(rxData.m_bPlayIntro ? rxData.m_fArrivalTime - fIntro : rxData.m_fArrivalTime);
        }
        else
        {
            if (!pxPrimary->HasBarPassed() || pxPrimary->IsSeekingToLoop())
                return;
            const float fPosition = pxPrimary->GetPlayPosition();
            // For a loop from 10 to 60 and an outro time of 4, the transition can start from
            // position 10.5 up to just below 56. Outside that span it waits for the loop to come
            // round.
            if (bOutro)
            {
                // The ending jump must fall before the loop jump, and not right at the loop start.
                if (!(pxPrimary->GetLoopEnd() - JUMP_WARNING > fPosition + rxData.m_fOutroTime - JUMP_WARNING) ||
                    fPosition < pxPrimary->GetLoopStart() + LOOP_START_MARGIN)
                    return;
            }
            pxActive->Start(0.0f);
        }
    }
    else
        pxActive->m_fTime += FrameTime();

    // A trigger that started in this frame has -1 as its time before, so marks at its start value
    // are crossed in this frame.
    const float fTime = pxActive->m_fTime;
    if (pxPrimary)
    {
        pxPrimary->LowerAllLayerVolumes(rxData.GetFadeOutValue(fTime));
        if (bOutro)
        {
            // Clamped to 0 because the clock starts there: an outro time shorter than the warning
            // requests its seek in the start frame.
            const float fMark = std::max(rxData.m_fOutroTime - JUMP_WARNING, 0.0f);
            if (fTimeBefore < fMark && fMark <= fTime && pxPrimary->IsSeekIdle())
                pxPrimary->Seek(pxPrimary->GetLoopEnd());
            // Not a crossing test: if the seek is not ready at the outro time, the jump is made in
            // the first later frame in which it is. A seek that belongs to the loop is left alone.
            if (fTime >= rxData.m_fOutroTime && pxPrimary->IsSeekReady() && !pxPrimary->IsSeekingToLoop())
                pxPrimary->ActivateSeek();
        }
    }
    if (pxSecondary && !pxSecondary->IsPlaying())
    {
        float fStart = rxData.m_fArrivalTime;
        if (rxData.m_bPlayIntro)
        {
            // Starting early by the length of the intro makes the loop start fall on the arrival
            // time: arrival 6 with an intro of 2 starts the track at 4.
            fStart = rxData.m_fArrivalTime - pxSecondary->GetIntroLength();
            KELTO_ASSERT(fStart >= 0.0f, "Next track intro is too long, trigger cannot start");
        }
        else
            KELTO_ASSERT((fStart >= 0.0f), "Not enough warning given to start track");
        if (fTimeBefore < fStart && fStart <= fTime)
        {
            KELTO_ASSERT(!pxSecondary->IsPreparing(), "Track should be prepared by now");
            // Set before Play() so that the track comes in at the fade's value for this moment and
            // not at the zero it was created with.
            for (s32 i = 0; i < (s32)NUM_LAYERS; ++i)
                if (!rxData.m_abSilentLayers[i])
                    pxSecondary->SetLayerVolume(i, rxData.GetFadeInValue(fTime));
            if (!rxData.m_bLoop)
                pxSecondary->SetLooping(false);
            pxSecondary->Play();
        }
    }
    else if (pxSecondary && pxSecondary->IsPlaying())
    {
        for (s32 i = 0; i < (s32)NUM_LAYERS; ++i)
            if (!rxData.m_abSilentLayers[i])
                pxSecondary->SetLayerVolume(i, rxData.GetFadeInValue(fTime));
    }
    const bool bCurrentPlaying = pxPrimary && pxPrimary->IsPlaying();
    if (rxData.GetEndTime(bCurrentPlaying) < fTime)
    {
        PromoteSecondary();
        EndActiveTrigger();
    }
}

// Works without the trigger clock. The first frame replaces both tracks; if the new one is still
// preparing, the trigger stays active and later frames come back to start it. There is no fade.
void Kelto_Dynamic_Music_System::UpdatePlay(Kelto_Dynamic_Music_PlayData& rxData)
{
    if (rxData.m_uTrack == 0)
    {
        EndActiveTrigger();
        return;
    }
    Kelto_Dynamic_Music_ActiveTrack* pxPrimary = GetActiveTrack(ACTIVE_TRACK_PRIMARY);
    if (!pxPrimary || pxPrimary->GetTrackHash() != rxData.m_uTrack)
    {
        DeleteActiveTrack(ACTIVE_TRACK_PRIMARY);
        DeleteActiveTrack(ACTIVE_TRACK_SECONDARY);
        pxPrimary = NewActiveTrack(ACTIVE_TRACK_PRIMARY);
        Kelto_Dynamic_Music_TrackData* pxTrackData = FindTrack(rxData.m_uTrack);
        if (!pxTrackData)
        {
            // Retried every frame until the level's data has the track: the report is limited.
            ReportMissingTrack("Failed to find track (hash 0x%08x)", rxData.m_uTrack);
            DeleteActiveTrack(ACTIVE_TRACK_PRIMARY);
            return;
        }
        if (!rxData.m_bPlayIntro)
            pxPrimary->SetStartPoint(DMS_START_LOOP_START);
        pxPrimary->SetTrackData(pxTrackData);
        for (s32 i = 0; i < (s32)NUM_LAYERS; ++i)
            if (rxData.m_abSilentLayers[i])
                pxPrimary->SetLayerVolume(i, 0.0f);
        if (!pxPrimary->IsPreparing())
        {
            if (!rxData.m_bLoop)
                pxPrimary->SetLooping(false);
            pxPrimary->Play();
            EndActiveTrigger();
        }
        return;
    }
    if (pxPrimary->IsPreparing())
        return;
    // A track with the wanted hash that already plays is not restarted, and its looping and layer
    // volumes stay as they are.
    if (!pxPrimary->IsPlaying())
    {
        if (!rxData.m_bLoop)
            pxPrimary->SetLooping(false);
        pxPrimary->Play();
    }
    EndActiveTrigger();
}

// Until the trigger starts, this secures the seek for the outro and waits for the bar if asked;
// after that it fades the primary and deletes it at the end of the fade.
void Kelto_Dynamic_Music_System::UpdateStop(Kelto_Dynamic_Music_StopData& rxData)
{
    Kelto_Dynamic_Music_QueuedTrigger* pxActive = MutableActiveTrigger();
    Kelto_Dynamic_Music_ActiveTrack* pxPrimary = GetActiveTrack(ACTIVE_TRACK_PRIMARY);
    if (!pxPrimary)
    {
        EndActiveTrigger();
        return;
    }
    const bool bOutro = rxData.IsOutroUsed();
    if (!pxActive->m_bStarted)
    {
        if (pxPrimary->IsSeekingToLoop())
            return;
        const float fPosition = pxPrimary->GetPlayPosition();
        // Requested only while no seek is pending, so one request serves all the frames spent
        // waiting. Too close to the loop end it is put off until the track has looped.
        if (pxPrimary->IsSeekIdle() && bOutro && fPosition < pxPrimary->GetLoopEnd() - JUMP_WARNING)
        {
            pxPrimary->Seek(pxPrimary->GetLoopEnd());
            return;
        }
        if ((pxPrimary->IsSeekReady() || !bOutro) && (pxPrimary->HasBarPassed() || !rxData.m_bWaitForBar))
        {
            // The later jump must still fall clear of the loop end. With a loop end of 60 and an
            // outro time of 3, the position has to be below 57 less JUMP_WARNING; otherwise the
            // trigger stays new and tries again.
            if (!rxData.m_bJumpAtStart && bOutro)
            {
                if (fPosition + rxData.m_fOutroTime < pxPrimary->GetLoopEnd() - JUMP_WARNING)
                    pxActive->Start(0.0f);
            }
            else
            {
                pxActive->Start(0.0f);
                if (rxData.m_bJumpAtStart)
                    pxPrimary->ActivateSeek();
            }
        }
        // The start frame ends here too, so the fade's first value is applied one frame after the
        // start.
        return;
    }
    const float fTimeBefore = pxActive->m_fTime;
    pxActive->m_fTime += FrameTime();
    const float fTime = pxActive->m_fTime;
    pxPrimary->LowerAllLayerVolumes(rxData.m_xFade.Evaluate(fTime));
    if (!rxData.m_bJumpAtStart && bOutro && fTimeBefore < rxData.m_fOutroTime && rxData.m_fOutroTime < fTime)
        pxPrimary->ActivateSeek();
    if (rxData.GetLength() <= fTime)
    {
        EndActiveTrigger();
        DeleteActiveTrack(ACTIVE_TRACK_PRIMARY);
    }
}

// Unlike a stop, this applies the curves in the start frame as well, at time 0. Layers without a
// mode keep their volume.
void Kelto_Dynamic_Music_System::UpdateJoinRelease(Kelto_Dynamic_Music_JoinReleaseData& rxData)
{
    Kelto_Dynamic_Music_QueuedTrigger* pxActive = MutableActiveTrigger();
    Kelto_Dynamic_Music_ActiveTrack* pxPrimary = GetActiveTrack(ACTIVE_TRACK_PRIMARY);
    if (!pxActive->m_bStarted)
    {
        if (!pxPrimary)
        {
            EndActiveTrigger();
            return;
        }
        if (rxData.m_bWaitForBar && !pxPrimary->HasBarPassed())
            return;
        pxActive->Start(0.0f);
    }
    else
        pxActive->m_fTime += FrameTime();
    const float fTime = pxActive->m_fTime;
    // If the track goes away after the start, the clock still runs to the end, so the trigger
    // cannot block the queue.
    if (pxPrimary)
        for (s32 i = 0; i < (s32)NUM_LAYERS; ++i)
        {
            if (rxData.m_aiModes[i] == Kelto_Dynamic_Music_JoinReleaseData::MODE_JOIN)
                pxPrimary->RaiseLayerVolume(i, rxData.m_axCurves[i].Evaluate(fTime));
            else if (rxData.m_aiModes[i] == Kelto_Dynamic_Music_JoinReleaseData::MODE_RELEASE)
                pxPrimary->LowerLayerVolume(i, rxData.m_axCurves[i].Evaluate(fTime));
        }
    if (rxData.GetLength() <= fTime)
        EndActiveTrigger();
}
