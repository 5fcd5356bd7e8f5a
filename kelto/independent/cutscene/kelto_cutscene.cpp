/*
 * Runs a cutscene around one clock, Timer, in seconds. Play resets and starts the actors, resets
 * the events, begins the soundtrack and registers the cutscene as playing; Update moves the clock,
 * updates the events and then hands the time step to the actors; Stop gives back the voice, mixer
 * preset, clip planes and camera flag. A natural end takes two updates: one clamps Timer to
 * EndTime, the next stops and calls OnFinished, which sends the end messages. Looping and jumping
 * backwards go through Stop and Play again, and skipping is a jump past the end.
 */
#include "kelto/independent/cutscene/kelto_cutscene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_controllerview.h"
#include "kelto/independent/cutscene/kelto_cutscene_event.h"
#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platform_multithread.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_audio_systems_manager.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
// Shared by all cutscenes and held as a plain flag, not a count: Play sets it for a cutscene that
// controls the camera, and that cutscene's Stop clears it.
bool s_bCameraCutscenePlaying = false;
bool s_bLetterboxSuppressed = false;

// Every play of a cutscene with a soundtrack reports it on a machine without the stream.
Kelto_ReportLimiter s_xNoSoundtrack;

// Seconds a caption takes to fade in, and again to fade out.
const f32 CAPTION_FADE = 0.25f;
// Seconds that StartSoundtrack may block its caller while the stream prepares.
const f32 SOUNDTRACK_PREPARE_LIMIT = 1.0f;
const u32 AUDIO_UPDATE_STREAMING = 0x1000000;
} // namespace

Kelto_Cutscene::Kelto_Cutscene(const Kelto_String& xName) : Name(xName) { Bounds.SetZero(); }

Kelto_Cutscene::~Kelto_Cutscene()
{
    // Stop takes this object off the playing list and releases its voice. Inside a destructor the
    // virtual call reaches this class's Stop, not an override, so a derived class with its own
    // teardown has to stop before its destructor ends.
    if (Playing)
        Stop();
}

Kelto_Cutscene* Kelto_Cutscene::Create(s32 iType, const Kelto_String& xName)
{
    // A null result means that the game does not handle the type. Because the game is asked first,
    // it can also replace type 0.
    if (Kelto_Cutscene* pxGame = Project_CreateCutscene(iType, xName))
        return pxGame;
    if (iType == 0)
        return KELTO_NEW Kelto_Cutscene(xName);
    KELTO_ASSERT(false, "Unknown cutscene type");
    return nullptr;
}

bool Kelto_Cutscene::IsCameraCutscenePlaying() { return s_bCameraCutscenePlaying; }
void Kelto_Cutscene::SetCameraCutscenePlaying(bool bPlaying) { s_bCameraCutscenePlaying = bPlaying; }
bool Kelto_Cutscene::IsLetterboxSuppressed() { return s_bLetterboxSuppressed; }
void Kelto_Cutscene::SetLetterboxSuppressed(bool bSuppressed) { s_bLetterboxSuppressed = bSuppressed; }

bool Kelto_Cutscene::ReadFromChunkStream(Kelto_Chunk_Stream&, u32)
{
    return true;
}

// Copies the header fields out so that they can change during play without touching the record.
// Without a record the defaults stay.
void Kelto_Cutscene::SetFromRecord(std::unique_ptr<Kelto_Cutscene_Record> pxRecord)
{
    if (!pxRecord)
        return;
    const Kelto_Cutscene_Record& r = *pxRecord;
    Folder = r.m_xFolder;
    SoundtrackName = r.m_xSoundtrackName;
    m_bHasSoundtrack = r.m_bHasSoundtrack;
    EndTime = r.m_fEndTime;
    Flags = r.m_uFlags;
    SoundtrackVolume = r.m_fSoundtrackVolume;
    StartTime = r.m_fStartTime;
    LegacyID = (s32)r.m_uLegacyID;
    MixerPreset = r.m_uMixerPreset;
    Option = r.m_bOption;
    EndMessageSender = r.m_uEndMessageSender;
    Origin = r.m_xOrigin;
    // Moving the pointer does not move the record itself, so r stays valid. From here on
    // GetEndMessages returns the record's block.
    m_pxRecord = std::move(pxRecord);
}

Kelto_Cutscene_ControllerView& Kelto_Cutscene::GetControllerView()
{
    if (!m_pxControllerView)
        m_pxControllerView = std::make_unique<Kelto_Cutscene_ControllerView>(*this);
    return *m_pxControllerView;
}

// The record's block comes first; a cutscene without a record gets a block of its own on first
// use, so callers always have one to fill or send.
Kelto_StaticMessageBlock& Kelto_Cutscene::GetEndMessages()
{
    if (m_pxRecord)
        return m_pxRecord->m_xEndMessages;
    if (!m_pxOwnEndMessages)
        m_pxOwnEndMessages = std::make_unique<Kelto_StaticMessageBlock>();
    return *m_pxOwnEndMessages;
}

// Slots may be null, which is why the loops over the actors test each pointer. The old actors are
// destroyed here, so the camera count goes back to -1, meaning not counted, and CameraActor is
// cleared before it can dangle.
void Kelto_Cutscene::SetActors(std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apxActors)
{
    Actors = std::move(apxActors);
    NumberOfCameras = -1;
    CameraActor = nullptr;
}

void Kelto_Cutscene::SetEvents(std::vector<std::unique_ptr<Kelto_Cutscene_Event>> apxEvents)
{
    Events = std::move(apxEvents);
}

void Kelto_Cutscene::Unload()
{
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px)
            px->Unload();
    for (std::unique_ptr<Kelto_Cutscene_Event>& px : Events)
        if (px)
            px->Unload(this);
}

void Kelto_Cutscene::Play(bool bUpdateNow)
{
    // A restart goes through a full Stop first, so that the old voice, mixer preset and clip
    // planes are given back before the state that tracks them is reset below.
    if (Playing)
        Stop();
    Timer = 0.0f;
    Playing = HasBeenPlayed = true;
    m_bHadAnUpdate = UpdatedAtPlay = false;
    CaptionTextHash = 0;
    CaptionEndTime = 0.0f;
    CameraActor = nullptr;
    SuppressEndMessages = false;
    // Negative means that no clip distance has been saved yet; see SetCameraClipOverride.
    SavedNearClip = SavedFarClip = -1.0f;
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px)
            px->Reset();
    // A second pass, so that all actors have been reset before the first one starts.
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px)
            px->Start();
    if (ControlsCamera())
    {
        SetCameraCutscenePlaying(true);
        DrivingCamera = true;
    }
    // The end becomes the latest end among the actors: ends of 4.0 and 6.5 give 6.5. If no actor
    // reports a time above 0, EndTime stays 0, which means no end.
    if (Flags & FLAG_END_FROM_ACTORS)
    {
        EndTime = 0.0f;
        for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
            if (px)
                EndTime = std::max(EndTime, px->GetEndTime());
    }
    for (std::unique_ptr<Kelto_Cutscene_Event>& px : Events)
        if (px)
            px->Reset();
    SetMixerPreset(MixerPreset);
    if (HasSoundtrack())
        StartSoundtrack();
    // A start time is reached with one large step: 2.0 becomes a single Update(2.0) with
    // AdvancingToTime set. That step already counts as the first update, so bUpdateNow matters
    // only for a start at 0.
    if (StartTime != 0.0f)
        AdvanceToTime(StartTime);
    else if (bUpdateNow)
    {
        Update(-1.0f);
        UpdatedAtPlay = true;
        // Remembered so that the regular Update of this same frame is dropped and the first
        // frame's time is not counted twice.
        PlayFrame = Kelto_Timers::GetFrameNumber();
    }
    Kelto_Cutscene_System::AddPlayingCutscene(this);
}

void Kelto_Cutscene::StartSoundtrack()
{
    Kelto_Cutscene_Hooks& rxHooks = Kelto_Cutscene_Hooks::Get();
    if (!(Flags & FLAG_KEEP_BACKGROUND_SOUNDS) && StopsBackgroundSound())
        rxHooks.StopBackgroundSounds();
    Kelto_Cutscene_System::SetSoundtrackCutscene(this, true);
    // Zeroed because GetSoundtrackName leaves the buffer untouched for a null name.
    char acName[256] = {};
    GetSoundtrackName(SoundtrackName.GetString(), acName, sizeof(acName));
    SoundtrackHandle = Kelto_Audio_System::CreateStreamVoice(Kelto_GetHashID(acName), false, false, SoundtrackStartOffset);
    // The handle stays at -1, and the cutscene plays on in silence, since Update and Stop test for
    // it.
    if (SoundtrackHandle == -1)
    {
        KELTO_LIMITED_ASSERTF(s_xNoSoundtrack, "Failed to find soundtrack '%s' for cutscene '%s'.", acName,
                              Name.GetString() ? Name.GetString() : "");
        return;
    }
    ApplySoundtrackVolume();
    if (!rxHooks.HasVoice(SoundtrackHandle))
        return;
    // The stream's first buffers are read before the timeline starts, so that the picture does
    // not run ahead of the sound; a stream that is not ready within a second is given up on.
    const u64 uStart = Kelto_Timers::GetPerformanceTicks();
    // This blocks the calling thread, so the audio streaming is updated from inside the loop, and
    // the time limit ends the wait if the voice stays in preparation.
    while (rxHooks.IsVoicePreparing(SoundtrackHandle) &&
           Kelto_Timers::PerformanceTicksToSeconds(Kelto_Timers::GetPerformanceTicksSince(uStart)) <
               SOUNDTRACK_PREPARE_LIMIT)
    {
        if (Kelto_Audio_Systems_Manager::IsInitialised())
            Kelto_Audio_Systems_Manager::Update(AUDIO_UPDATE_STREAMING);
        Kelto_Thread_System::Yield();
    }
    // A synced cutscene leaves the start of the voice to Update, which holds the timeline until
    // the voice is running. Otherwise sound and timeline start independently.
    if (IsSyncedToSoundtrack())
        WaitingForSoundtrack = true;
    else
        rxHooks.StartVoice(SoundtrackHandle);
}

// The order matters: wait for the soundtrack, finish if the end was reached last time, pick the
// time step, move and clamp or wrap Timer, then events, then actors.
void Kelto_Cutscene::Update(f32 fFrameTime)
{
    if (UpdatedAtPlay)
    {
        // Cleared on the first call in whatever frame it comes, so at most one update is dropped.
        UpdatedAtPlay = false;
        if (Kelto_Timers::GetFrameNumber() == PlayFrame)
        {
            KELTO_ASSERT(fFrameTime <= 0.0f,
                         "Not really expecting to skip cutscene updates that are called with a non-default frame time.");
            return;
        }
    }
    Kelto_Cutscene_Hooks& rxHooks = Kelto_Cutscene_Hooks::Get();
    if (SoundtrackHandle != -1 && WaitingForSoundtrack && !AdvancingToTime)
    {
        // The voice starts on the second update at the earliest, after the events and actors have
        // been through one at the start position. If the voice has vanished, the handle is dropped
        // so that the timeline does not wait for it forever.
        if (m_bHadAnUpdate)
        {
            if (!rxHooks.HasVoice(SoundtrackHandle))
            {
                SoundtrackHandle = -1;
                WaitingForSoundtrack = false;
            }
            else if (!rxHooks.IsVoicePreparing(SoundtrackHandle))
            {
                rxHooks.StartVoice(SoundtrackHandle);
                WaitingForSoundtrack = false;
            }
        }
        // Zero rather than negative, so that the default frame time below does not replace it. The
        // update that starts the voice does not move the timeline either.
        fFrameTime = 0.0f;
    }
    if (SoundtrackHandle != -1)
        ApplySoundtrackVolume();
    KELTO_ASSERT(Playing, "Playing");
    // The exact comparison works because the clamp below assigns EndTime to Timer. Ending one
    // update late leaves the final position in place for a frame: with an end of 10, a step to
    // 10.2 is clamped to 10 and the next call stops.
    if (!(Flags & FLAG_LOOP) && EndTime != 0.0f && Timer == EndTime)
    {
        Stop();
        OnFinished();
        return;
    }
    if (fFrameTime < 0.0f)
    {
        // Game time is the default. The menu pause is tested just for cutscenes on real frame
        // time, so FLAG_PAUSE_WITH_MENU has no effect without FLAG_REAL_FRAME_TIME.
        if (!(Flags & FLAG_REAL_FRAME_TIME))
            fFrameTime = Kelto_Timers::GetGameFrameTime();
        else if ((Flags & FLAG_PAUSE_WITH_MENU) && rxHooks.IsPausingMenuOpen())
            fFrameTime = 0.0f;
        else
            fFrameTime = Kelto_Timers::GetFrameTime();
    }
    Timer += fFrameTime;
    if (EndTime != 0.0f && Timer >= EndTime)
    {
        if (Flags & FLAG_LOOP)
        {
            const f32 fLoopStart = (Flags & FLAG_LOOP_TO_START_TIME) ? StartTime : 0.0f;
            const f32 fSpan = EndTime - fLoopStart;
            if (fSpan > 0.0f)
            {
                KELTO_ASSERT(std::fabs(fSpan) > 1e-30f, "tiny or zero (invalid) argument to fmodf");
                // Keeps the overshoot when wrapping. With a loop from 2 to 10 and Timer at 10.5,
                // the span is 8, fmod(8.5, 8) is 0.5 and Timer becomes 2.5. The outer limits catch
                // rounding.
                Timer = std::min(std::max(std::fmod(Timer - fLoopStart, fSpan) + fLoopStart, fLoopStart), EndTime);
            }
            else
                Timer = fLoopStart;
            const f32 t = Timer;
            // The restart plays from 0 and the actors catch up to t in this update.
            const f32 fSavedStart = StartTime;
            // With a start time of 0, Play does not call AdvanceToTime and so does not run a
            // nested Update. Play also resets Timer, hence the copy in t. OnFinished is not
            // called, so a loop sends no end messages.
            StartTime = 0.0f;
            Stop();
            Play(false);
            StartTime = fSavedStart;
            Timer = t;
            fFrameTime = t;
        }
        else
        {
            // Actors get just the part of the step before the end: from 9.9 with a step of 0.3 and
            // an end of 10, Timer overshoots by 0.2 and the step becomes 0.1.
            fFrameTime = std::max(0.0f, fFrameTime - (Timer - EndTime));
            Timer = EndTime;
        }
    }
    // Events run first and see the new Timer, so what they change on the cutscene is in place when
    // the actors advance.
    for (std::unique_ptr<Kelto_Cutscene_Event>& px : Events)
        if (px)
            px->Update(this);
    // Bounds is rebuilt from the actors that report a box. If none does, it keeps its previous
    // value.
    bool bFirstBox = true;
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
    {
        if (!px)
            continue;
        px->Update(fFrameTime);
        Kelto_Bounding_Box xBox;
        if (!px->GetBoundingBox(xBox))
            continue;
        if (bFirstBox)
            Bounds = xBox;
        else
            Bounds.Enclose(xBox);
        bFirstBox = false;
    }
    if (Profile && Profile->m_bActive)
    {
        const u32 uTriangles = rxHooks.GetTriangleCount();
        Profile->m_uTriangleTotal += uTriangles;
        Profile->m_uTriangleMaximum = std::max(Profile->m_uTriangleMaximum, uTriangles);
        const f32 fRate = Kelto_Timers::GetFrameRate();
        Profile->m_fMinimumFrameRate = std::min(Profile->m_fMinimumFrameRate, fRate);
        Profile->m_fFrameRateTotal += fRate;
        ++Profile->m_uFrameCount;
    }
    m_bHadAnUpdate = true;
}

// Ends playback without sending the end messages; Update and Skip call OnFinished themselves. Does
// nothing when not playing.
void Kelto_Cutscene::Stop()
{
    if (!Playing)
        return;
    // Cleared before the events and actors stop, so that a Stop called from one of them returns at
    // once instead of recursing.
    Playing = false;
    for (std::unique_ptr<Kelto_Cutscene_Event>& px : Events)
        if (px)
            px->Stop();
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px)
            px->Stop();
    Kelto_Cutscene_System::SetSoundtrackCutscene(this, false);
    if (HasSoundtrack() && SoundtrackHandle != -1)
        Kelto_Audio_System::ReleaseVoice(SoundtrackHandle);
    SoundtrackHandle = -1;
    WaitingForSoundtrack = false;
    // Zero takes the active preset off the queue, and the negative distances below put the saved
    // clip planes back.
    SetMixerPreset(0);
    SetCameraClipOverride(-1.0f, -1.0f);
    if (ControlsCamera())
        SetCameraCutscenePlaying(false);
    DrivingCamera = false;
    Kelto_Cutscene_System::RemovePlayingCutscene(this);
    if (Profile && Profile->m_bActive)
    {
        const u32 uFrames = Profile->m_uFrameCount;
        Kelto_CommandConsole::Printf("Cutscene '%s' finished. Average FPS: %.1f. Min FPS: %.1f. Max tris: %u. Avg tris: %u.",
                                     Name.GetString() ? Name.GetString() : "",
                                     uFrames ? (double)(Profile->m_fFrameRateTotal / (f32)uFrames) : 0.0,
                                     (double)Profile->m_fMinimumFrameRate, Profile->m_uTriangleMaximum,
                                     Profile->m_uTriangleTotal / std::max(1u, uFrames));
        // One report per activation. A looping cutscene passes through here at its first wrap, so
        // it reports then.
        Profile->m_bActive = false;
    }
}

void Kelto_Cutscene::Skip()
{
    if (!Playing)
        return;
    // Without an end, or in a loop, there is no final position to advance to.
    if (EndTime == 0.0f || (Flags & FLAG_LOOP))
    {
        Stop();
        OnFinished();
        return;
    }
    // Going past the end lets the clamp land on it. With Timer at 4 and an end of 10, the step of
    // 7 is cut to 6, so events and actors are brought to the end; the second Update then finishes.
    // Playing is tested because AdvanceToTime finishes by itself when end messages are suppressed.
    AdvanceToTime(EndTime + 1.0f);
    if (Playing)
        Update(-1.0f);
}

// End messages go out from the server alone, and not if SuppressEndMessages was set during this
// play; Play clears it.
void Kelto_Cutscene::OnFinished()
{
    if (Kelto_Network::IsServer() && !SuppressEndMessages)
        GetEndMessages().Send(EndMessageSender, 0.0f);
}

void Kelto_Cutscene::AdvanceToTime(f32 fTime)
{
    KELTO_ASSERT(Playing, "cannot advance to time in cutscene that's not playing.");
    if (!Playing)
        return;
    KELTO_ASSERT(fTime >= 0.0f, "time>=0");
    // A start time from the network that is not a time would make the timeline NaN, so that no
    // event fires and the cutscene never ends.
    if (!std::isfinite(fTime) || fTime < 0.0f)
        fTime = 0.0f;
    // The timeline runs forwards only, so an earlier time is reached by starting again.
    if (fTime < Timer)
    {
        Stop();
        Play(false);
    }
    // Set after the restart above, because Play may itself call AdvanceToTime for a start time,
    // and that call clears the flag. While set, Update does not hold the timeline for the
    // soundtrack.
    AdvancingToTime = true;
    Update(fTime - Timer);
    // A step of zero: if the jump landed on the end, this finishes the cutscene now, without
    // messages, instead of on the next frame.
    if (SuppressEndMessages)
        Update(0.0f);
    AdvancingToTime = false;
}

void Kelto_Cutscene::UpdateAnimation()
{
    if (!Playing)
        return;
    KELTO_ASSERT(m_bHadAnUpdate, "Cutscene being rendered without having at least one Update()");
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px)
            px->UpdateAnimation();
    for (std::unique_ptr<Kelto_Cutscene_Event>& px : Events)
        if (px)
            px->RenderIfTriggered(this);
}

void Kelto_Cutscene::Render()
{
    if (!Playing)
        return;
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px)
            px->Render();
}

void Kelto_Cutscene::RequestTextures()
{
    if (!Playing)
        return;
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px)
            px->RequestTextures();
}

void Kelto_Cutscene::DrawCaption()
{
    if (CaptionTextHash == 0 || Timer > CaptionEndTime)
        return;
    const Kelto_UnicodeChar* wszText = Kelto_HashedLocalisedText::GetString(Kelto_GetHashID("cutscene"), CaptionTextHash);
    if (!wszText)
        return;
    // The smaller distance to either end of the caption sets the fade. For a caption from 2 to 5,
    // time 2.1 gives 0.1 / 0.25 = 0.4, and time 3 gives 4, limited to 1 below.
    const f32 fFade = std::min(Timer - CaptionStartTime, CaptionEndTime - Timer) / CAPTION_FADE;
    DrawCaptionText(wszText, std::min(1.0f, fFade));
}

void Kelto_Cutscene::DrawCaptionText(const Kelto_UnicodeChar* wszText, f32 fAlpha)
{
    // The text area starts at 0.875 of the screen height, or higher if the letterbox bar is
    // taller: a bar of 0.2 gives 0.8.
    const f32 fTop = std::min(1.0f - 0.125f, 1.0f - Kelto_Cutscene_System::GetLetterboxBarHeight());
    // Alpha goes into the top byte over white: 0.4 becomes 102, or 0x66.
    const u32 uAlpha = (u32)std::lrintf(fAlpha * 255.0f) & 0xFFu;
    Kelto_Cutscene_Hooks::Get().DrawText(0, wszText, 0.06f, fTop, 0.94f, 1.0f, 0.0f, 0.0f, 0.75f, 0.9f,
                                         0x00FFFFFFu | (uAlpha << 24), 0xC5u);
}

bool Kelto_Cutscene::WantsLetterbox() { return ControlsCamera() && (Flags & FLAG_LETTERBOX) != 0; }

void Kelto_Cutscene::SetProfiling(bool bOn)
{
    if (bOn && !Kelto_Network::IsClient())
    {
        KELTO_ASSERT(false, "Shouldn't be activating cutscene profiling on server-only machines.");
        bOn = false;
    }
    if (bOn)
    {
        // Allocated once and overwritten on each activation, so old totals do not leak into a new
        // run. Switching off keeps the numbers for GetProfile.
        if (!Profile)
            Profile = std::make_unique<Kelto_Cutscene_Profile>();
        *Profile = Kelto_Cutscene_Profile();
        Profile->m_bActive = true;
    }
    else if (Profile)
        Profile->m_bActive = false;
}

void Kelto_Cutscene::GetSoundtrackName(const char* szName, char* szOut, u32 uSize)
{
    if (!szName || !szOut || uSize == 0)
        return;
    size_t uLength = std::strlen(szName);
    KELTO_ASSERT(uSize > uLength, "uOutputBufferSize > strlen(pszInput)");
    // A name that does not fit is cut to leave room for the terminator: 300 characters in a
    // 256-byte buffer become 255.
    uLength = std::min(uLength, (size_t)uSize - 1);
    std::memcpy(szOut, szName, uLength);
    szOut[uLength] = '\0';
}

bool Kelto_Cutscene::ControlsCamera()
{
    if (Flags & FLAG_NO_CAMERA)
        return false;
    return GetNumberOfCameras() != 0;
}

s32 Kelto_Cutscene::GetNumberOfCameras()
{
    // Counted on first use and kept until SetActors replaces the actors.
    if (NumberOfCameras < 0)
    {
        NumberOfCameras = 0;
        for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
            if (px && px->IsCamera())
                ++NumberOfCameras;
    }
    return NumberOfCameras;
}

// n counts cameras, not actor slots, as the decrement is reached only for a camera: n = 1 gives
// the second camera. A negative or too large n gives null.
Kelto_Cutscene_Actor* Kelto_Cutscene::GetCamera(s32 n)
{
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px && px->IsCamera() && n-- == 0)
            return px.get();
    return nullptr;
}

// The choice lasts for the current play, since Play clears CameraActor.
bool Kelto_Cutscene::SetCamera(Kelto_Cutscene_Actor* pxActor)
{
    KELTO_ASSERT(pxActor, "Not expecting to remove camera control using this");
    if (!pxActor)
        return false;
    KELTO_ASSERT(pxActor->IsCamera(), "Not a camera actor");
    if (!pxActor->IsCamera())
        return false;
    KELTO_ASSERT(IsPlaying(), "Can't set camera while not playing");
    if (!IsPlaying())
        return false;
    CameraActor = pxActor;
    return true;
}

// Ignores case, unlike FindActorByName; the first match wins.
bool Kelto_Cutscene::SetCameraByName(const char* szName)
{
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px && px->IsCamera() && szName && strcasecmp(px->GetActorName(), szName) == 0)
            return SetCamera(px.get());
    return false;
}

bool Kelto_Cutscene::SetCameraByHash(u32 uNameHash)
{
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px && px->IsCamera() && Kelto_GetHashID(px->GetActorName()) == uNameHash)
            return SetCamera(px.get());
    return false;
}

bool Kelto_Cutscene::SetCameraByIndex(s32 n)
{
    Kelto_Cutscene_Actor* pxCamera = GetCamera(n);
    return pxCamera ? SetCamera(pxCamera) : false;
}

Kelto_Cutscene_Actor* Kelto_Cutscene::FindActorByID(u32 uID)
{
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px && px->GetActorID() == uID)
            return px.get();
    return nullptr;
}

Kelto_Cutscene_Actor* Kelto_Cutscene::FindActorByName(const char* szName)
{
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px && szName && std::strcmp(px->GetActorName(), szName) == 0)
            return px.get();
    return nullptr;
}

Kelto_Cutscene_Actor* Kelto_Cutscene::FindActorByHash(u32 uNameHash)
{
    for (std::unique_ptr<Kelto_Cutscene_Actor>& px : Actors)
        if (px && Kelto_GetHashID(px->GetActorName()) == uNameHash)
            return px.get();
    return nullptr;
}

// A cutscene that loops or has no end is before its end at any time. The end time itself no longer
// counts as before.
bool Kelto_Cutscene::IsBeforeEnd(f32 fTime) const
{
    if (EndTime == 0.0f || (Flags & FLAG_LOOP))
        return true;
    return fTime < EndTime;
}

// Fires the message events without running the timeline, whatever their trigger times and whether
// or not the cutscene is playing, then sends the end messages under the rules of OnFinished.
void Kelto_Cutscene::FireStaticMessageEvents()
{
    for (std::unique_ptr<Kelto_Cutscene_Event>& px : Events)
        if (px && px->GetType() == KCET_StaticMessages &&
            !(px->GetFlags() & Kelto_Cutscene_Event::FLAG_NOT_ON_REFRESH))
            px->Fire(this);
    OnFinished();
}

// Restarts the events aimed at one actor, passing them the current Timer as an offset so that they
// run relative to now. A null actor selects the events without a target.
void Kelto_Cutscene::RestartActorEvents(const Kelto_Cutscene_Actor* pxActor)
{
    for (std::unique_ptr<Kelto_Cutscene_Event>& px : Events)
    {
        if (!px || px->GetTarget() != pxActor)
            continue;
        px->Stop();
        px->Reset();
        px->AddToTriggerTime(Timer);
    }
}

// fEndTime is a position on the timeline, not a duration: three seconds from Timer 12 is 15. A new
// caption replaces the current one, and a hash of 0 removes it.
void Kelto_Cutscene::ShowCaption(u32 uTextHash, f32 fEndTime)
{
    CaptionTextHash = uTextHash;
    CaptionStartTime = Timer;
    CaptionEndTime = fEndTime;
}

// Holds at most one queued preset per cutscene: the old one is unqueued before the new one goes
// in. Both 0 and the hash of "default" leave none active, and asking again for the active preset
// does nothing.
void Kelto_Cutscene::SetMixerPreset(u32 uHash)
{
    if (uHash == ActiveMixerPreset)
        return;
    Kelto_Cutscene_Hooks& rxHooks = Kelto_Cutscene_Hooks::Get();
    if (ActiveMixerPreset != 0)
        rxHooks.UnqueueMixerPreset(ActiveMixerPreset, -1.0f);
    ActiveMixerPreset = 0;
    if (uHash != 0 && uHash != Kelto_GetHashID("default"))
    {
        rxHooks.QueueMixerPreset(uHash, -1.0f);
        ActiveMixerPreset = uHash;
    }
}

// A negative distance restores. The original is saved at the first override and not overwritten by
// later ones: with a near clip of 0.1, overrides of 0.5 and 1.0 followed by -1 return to 0.1. If
// nothing was saved, a negative distance leaves the camera alone.
void Kelto_Cutscene::SetCameraClipOverride(f32 fNear, f32 fFar)
{
    Kelto_Cutscene_Hooks& rxHooks = Kelto_Cutscene_Hooks::Get();
    if (fNear >= 0.0f || SavedNearClip >= 0.0f)
    {
        if (SavedNearClip < 0.0f)
            SavedNearClip = rxHooks.GetCameraNearClip();
        const f32 fValue = fNear < 0.0f ? SavedNearClip : fNear;
        if (fValue != rxHooks.GetCameraNearClip())
            rxHooks.SetCameraNearClip(fValue);
    }
    if (fFar >= 0.0f || SavedFarClip >= 0.0f)
    {
        if (SavedFarClip < 0.0f)
            SavedFarClip = rxHooks.GetCameraFarClip();
        const f32 fValue = fFar < 0.0f ? SavedFarClip : fFar;
        if (fValue != rxHooks.GetCameraFarClip())
            rxHooks.SetCameraFarClip(fValue);
    }
}

// Update calls this again while there is a handle, so changes to any of the three factors are
// heard during play. Factors of 1.0, 0.8 and 0.5 give 0.4.
void Kelto_Cutscene::ApplySoundtrackVolume()
{
    if (SoundtrackHandle == -1)
        return;
    Kelto_Cutscene_Hooks& rxHooks = Kelto_Cutscene_Hooks::Get();
    const f32 fVolume = GetSoundtrackVolumeScale() * SoundtrackVolume * rxHooks.GetSoundtrackMixerVolume();
    if (rxHooks.HasVoice(SoundtrackHandle))
        rxHooks.SetVoiceVolume(SoundtrackHandle, fVolume);
}

// Turns a length in played seconds into an end time on the timeline. With a start of 0, 10 played
// seconds and a scale of 0.5 from time 4, the first 4 seconds pass at full speed and the other 6
// cover 3, so EndTime is 7. Relies on the events being in order of trigger time.
void Kelto_Cutscene::ScaleEndTimeByTimeScaleEvents(f32 fPlayedTime)
{
    f32 fPosition = StartTime;
    f32 fElapsed = 0.0f;
    f32 fScale = 1.0f;
    for (std::unique_ptr<Kelto_Cutscene_Event>& px : Events)
    {
        if (!px || px->GetType() != KCET_TimeScale)
            continue;
        const f32 t = px->GetTriggerTime();
        if (t > fPosition)
        {
            fElapsed += (t - fPosition) / fScale;
            fPosition = t;
        }
        // The length ends inside the span just added, so the old scale must stay. With 3 played
        // seconds and the event at 4, the last line steps back from 4: (3 - 4) * 1 + 4 = 3.
        if (fPlayedTime <= fElapsed)
            break;
        const f32 fNext = px->GetTimeScale();
        KELTO_ASSERT(fNext > 0.0f, "fTimeScale > 0.0f");
        // A scale of 0 would make the next span endless and the end time NaN.
        if (fNext > 0.0f)
            fScale = fNext;
    }
    EndTime = (fPlayedTime - fElapsed) * fScale + fPosition;
}

// The aspect is width over height and applies to the tangent of the half angle, not to the angle.
// A horizontal 1.571 (90 degrees) at 16:9 gives 2 * atan(0.5625), about 1.025.
f32 Kelto_Cutscene_FOVToVertical(f32 fFOV, f32 fAspect) { return 2.0f * std::atan(std::tan(fFOV * 0.5f) / fAspect); }

// The inverse of the function above: 1.025 at 16:9 gives about 1.571 again.
f32 Kelto_Cutscene_FOVToHorizontal(f32 fFOV, f32 fAspect) { return 2.0f * std::atan(std::tan(fFOV * 0.5f) * fAspect); }
