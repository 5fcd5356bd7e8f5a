/*
 * Drives the dynamic music system with fake voices and a stepped clock, and checks when tracks
 * loop, jump, fade, complete, hand over and come back from saved state. Triggers, level chunks,
 * preset chunks and network messages feed the system. Most tests then step frames and compare the
 * streams created, the voices' positions and the captured assert texts with times worked out by
 * hand. The system is static and shared by all tests, so the fixture starts it and shuts it down
 * around each one. Limiter counts outlive that, which is why the tests compare them as
 * differences.
 */
#include "kelto/independent/sound/kelto_dynamic_music_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_dynamicmusic.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_client.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/sound/kelto_dynamic_music_activetrack.h"
#include "kelto/independent/sound/kelto_dynamic_music_automation.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/kelto/independent/sound/kelto_audio_fakevoice.h"

namespace
{
using kelto_audio_test::FakePlatform;
using kelto_audio_test::FakeVoice;
using Music = Kelto_Dynamic_Music_System;

// A frame time that sums exactly, so that the tests can name the frame of each step.
const float FRAME = 0.0625f;

// Tracks, triggers and presets are all looked up by the hash of their name, so a name passed here
// has to match the one used at registration exactly.
u32 H(const char* sz) { return Kelto_GetHashID(sz); }

// The missing-trigger reports of earlier tests have moved the system's limiter on: activations of
// a trigger that does not exist, which the limiter only counts, bring it to the next report it writes.
void CountUpToTheNextWrittenMissingTriggerReport()
{
    // A fresh limiter that is given as many calls as the system's own has had ends up in the same
    // state, so it can tell what the system's limiter will answer next.
    Kelto_ReportLimiter xFollower;
    for (u32 u = Music::GetNumMissingTriggerReports(); u > 0; --u)
        xFollower.Allow();
    // The follower is asked first and the system is given a call only after a refusal. When the
    // follower allows, the system's limiter is one call behind it, so the next missing trigger is
    // the one that gets written. A test that expects the message must cause it before anything
    // else counts on that limiter.
    while (!xFollower.Allow())
        Music::ActivateTrigger(H("no such trigger"));
}

// Takes (time, value) pairs and adds them in the order given. Curve({{0, 1}, {12, 0}}) falls from
// full volume to silence over 12 s.
Kelto_Audio_Graph Curve(std::initializer_list<std::pair<float, float>> axPoints)
{
    Kelto_Audio_Graph x;
    for (const auto& p : axPoints)
        x.AddPoint(p.first, p.second);
    return x;
}

// Fixture for the tests that need the running system. Its helpers register data the way a level
// would and step time by hand, so a test decides what each update sees. Records added through
// Track and Trigger belong to the system; the tests keep plain pointers to them.
class DynamicMusicTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // The order matters: the fake platform has to be in place before the mixer and the music
        // start, so that the voices they create are fakes the tests can reach. TearDown undoes the
        // steps in reverse.
        ConsoleTest::SetUp();
        m_pxClock = std::make_unique<Kelto_TestClock>();
        FakePlatform::Install();
        Kelto_Sound_Mixer_System::Initialise();
        Music::Initialise();
        // Real time well past the first preset start.
        m_pxClock->StepFrames(20, FRAME);
    }
    void TearDown() override
    {
        Music::Shutdown();
        Kelto_Sound_Mixer_System::Shutdown();
        FakePlatform::Uninstall();
        m_pxClock.reset();
        ConsoleTest::TearDown();
    }

    // Two layers, a bar of 2 s (120 bpm, 4 beats).
    Kelto_Dynamic_Music_TrackData* Track(const char* szName, float fLoopStart, float fLoopEnd, float fStart = 0.0f,
                                         float fEnd = 0.0f)
    {
        Kelto_Dynamic_Music_TrackData* px = Music::AddTrack();
        px->m_xName = szName;
        px->m_axLayerFileNames[0] = (std::string(szName) + "_drums").c_str();
        // The third layer gets no file name and so no stream. One start of a track therefore shows
        // up as two entries in NewStreams, one for each named layer.
        px->m_axLayerFileNames[1] = (std::string(szName) + "_strings").c_str();
        px->m_fLoopStart = fLoopStart;
        px->m_fLoopEnd = fLoopEnd;
        px->m_fStartTime = fStart;
        px->m_fEndTime = fEnd;
        px->m_fTempo = 120.0f;
        return px;
    }
    Kelto_Dynamic_Music_Trigger* Trigger(const char* szName, s32 iKind, bool bQueue = true)
    {
        Kelto_Dynamic_Music_Trigger* px = Music::AddTrigger();
        px->m_uHash = H(szName);
        px->m_xName = szName;
        px->m_bQueue = bQueue;
        // SetKind comes before any use of the kind's own data: Play and the tests dereference
        // m_pxPlay, m_pxStop and the like straight after this call.
        px->SetKind(iKind);
        return px;
    }
    // Returns the play data by reference so that a test can go on changing it. Without bIntro the
    // track starts at its loop start, otherwise at its track start.
    Kelto_Dynamic_Music_PlayData& Play(const char* szName, const char* szTrack, bool bIntro = false)
    {
        Kelto_Dynamic_Music_PlayData& r = *Trigger(szName, Kelto_Dynamic_Music_Trigger::KIND_PLAY)->m_pxPlay;
        r.m_uTrack = H(szTrack);
        r.m_bPlayIntro = bIntro;
        return r;
    }

    // One frame: the clock, the voices' positions, then the music's step.
    void Frame(float fSeconds = FRAME)
    {
        // The voices move before the update, so the update sees the position at the end of the
        // frame. A voice started within the update stays at its start position until the next
        // frame, which lets tests compare start positions exactly.
        m_pxClock->StepFrames(1, fSeconds);
        Advance(fSeconds);
        Music::Update();
    }
    // Moves the voices that are playing and leaves the rest where they are. Slots of the
    // platform's list can be null, hence the check.
    void Advance(float fSeconds)
    {
        for (std::unique_ptr<FakeVoice>& px : FakePlatform::Get().m_apxVoices)
            if (px && px->IsPlaying())
                px->m_fPlayPosition += fSeconds;
    }
    // Streams created since the last call, with their start positions.
    std::vector<float> NewStreams()
    {
        std::vector<float> af;
        const std::vector<FakePlatform::Created>& ax = FakePlatform::Get().m_axCreated;
        for (size_t u = m_uSeenStreams; u < ax.size(); ++u)
            af.push_back(ax[u].fStart);
        // The mark moves to the end of the list, so each stream is reported once. Tests also call
        // this for that effect alone, to drop streams they do not want in the next comparison.
        m_uSeenStreams = ax.size();
        return af;
    }
    // Registers a trigger named "start_" plus the track, activates it and runs the one frame it
    // needs to play. The trigger stays registered, so a test can activate it again by that name. A
    // failed ASSERT in here leaves this helper but not the test that called it.
    void StartPrimary(const char* szTrack)
    {
        Play((std::string("start_") + szTrack).c_str(), szTrack);
        ASSERT_TRUE(Music::ActivateTrigger(H((std::string("start_") + szTrack).c_str())));
        Frame();
        ASSERT_NE(Music::GetActiveTrack(ACTIVE_TRACK_PRIMARY), nullptr);
        ASSERT_TRUE(Music::GetActiveTrack(ACTIVE_TRACK_PRIMARY)->IsPlaying());
        Advance(0.0f);
        // Drops the streams of the start itself, so the test's first NewStreams shows what came
        // after.
        NewStreams();
    }
    Kelto_Dynamic_Music_ActiveTrack* Primary() { return Music::GetActiveTrack(ACTIVE_TRACK_PRIMARY); }
    Kelto_Dynamic_Music_ActiveTrack* Secondary() { return Music::GetActiveTrack(ACTIVE_TRACK_SECONDARY); }
    // With no active trigger the result is -100, far below the times the tests compare with, so it
    // cannot be mistaken for a trigger that has just started at 0.
    float TriggerTime() { return Music::GetActiveTrigger() ? Music::GetActiveTrigger()->m_fTime : -100.0f; }

    std::unique_ptr<Kelto_TestClock> m_pxClock;
    // Collects the asserts the system raises. Tests look for expected texts in it, or check at the
    // end that the count is still 0.
    Kelto_TestAssertCapture m_xAsserts;
    size_t m_uSeenStreams = 0;
};

// --- Active tracks -----------------------------------------------------------------------------

TEST(DynamicMusicTrackData, RoundTimeToBarsPicksTheNearestBoundaryHalvesUp)
{
    Kelto_Dynamic_Music_TrackData x;
    x.m_fLoopStart = 2.0f;
    x.m_fTempo = 120.0f; // 2-second bars
    // Bars are counted from the loop start, in both directions. 2.9 lies 0.45 bars past 2.0 and
    // goes back to 2.0, and 3.0 lies exactly half a bar past and goes up to 4.0. Below the loop
    // start a half still goes up and not away from it: 1.0 is -0.5 bars and gives 2.0, while 0.9
    // is -0.55 bars and gives 0.0.
    const struct
    {
        float fIn;
        float fOut;
    } axCases[] = {{2.9f, 2.0f}, {3.0f, 4.0f}, {0.9f, 0.0f}, {1.0f, 2.0f}, {-3.1f, -4.0f}, {10.99f, 10.0f}};
    for (const auto& c : axCases)
        EXPECT_FLOAT_EQ(x.RoundTimeToBars(c.fIn), c.fOut) << c.fIn;
    // Tempo 0 has no bar length to divide out, and 0 is the answer that marks it. SetTrackData
    // refuses such a track, as a later test shows.
    x.m_fTempo = 0.0f;
    EXPECT_EQ(x.GetBarLength(), 0.0f);
}

TEST_F(DynamicMusicTest, ALoopEndPreparesTheJumpThreeSecondsAheadAndSwitchesOnTime)
{
    Track("A", 2.0f, 30.0f);
    StartPrimary("A");
    Kelto_Dynamic_Music_ActiveTrack* pxTrack = Primary();
    EXPECT_FLOAT_EQ(pxTrack->GetPlayPosition(), 2.0f) << "from the loop start, without the intro";
    // Up to 27 s nothing is prepared.
    while (pxTrack->GetPlayPosition() + FRAME < 27.0f - 1e-3f)
        Frame();
    EXPECT_TRUE(pxTrack->IsSeekIdle());
    EXPECT_TRUE(NewStreams().empty());
    // The loop above stops at 26.9375 s. These two frames reach 27.0 and 27.0625, so the check
    // holds whether the preparation begins at the 3-second mark or just past it.
    Frame();
    Frame();
    EXPECT_TRUE(pxTrack->IsSeekingToLoop());
    // Both layers get a second stream at the loop start while the first pair plays on. Having them
    // ready beforehand is what allows the switch to happen within one update.
    EXPECT_EQ(NewStreams(), (std::vector<float>{2.0f, 2.0f}));
    // No switch before 30 s, then at the first update at or past it.
    while (pxTrack->GetPlayPosition() + FRAME < 30.0f - 1e-3f)
        Frame();
    EXPECT_TRUE(pxTrack->IsSeekingToLoop());
    float fBefore = pxTrack->GetPlayPosition();
    while (fBefore < 30.0f && pxTrack->IsSeekingToLoop())
    {
        // Records the position the coming update will see. It has to be worked out beforehand,
        // because after the switch the track reports the position of the new streams. Here it is
        // 29.9375 + 0.0625 = 30.0.
        fBefore = pxTrack->GetPlayPosition() + FRAME;
        Frame();
    }
    EXPECT_GE(fBefore, 30.0f - 1e-3f);
    EXPECT_LT(fBefore, 30.0f + FRAME);
    EXPECT_TRUE(pxTrack->IsSeekIdle());
    EXPECT_TRUE(pxTrack->IsLooping());
    EXPECT_TRUE(pxTrack->IsPlaying());
    Advance(0.0f);
    // The new voices were started inside the update, after the frame's advance, so they still
    // stand at the loop start.
    EXPECT_NEAR(pxTrack->GetPlayPosition(), 2.0f, 1e-4f);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(DynamicMusicTest, AJumpToTheLoopEndEndsLoopingAndTheTrackCompletesWithItsVoices)
{
    Track("A", 2.0f, 30.0f);
    StartPrimary("A");
    Kelto_Dynamic_Music_ActiveTrack* pxTrack = Primary();
    Frame();
    // A seek creates its streams at once but does not move the track. The frame after it lets the
    // seek become ready, and ActivateSeek then makes the jump.
    pxTrack->Seek(30.0f);
    EXPECT_EQ(NewStreams(), (std::vector<float>{30.0f, 30.0f}));
    Frame();
    ASSERT_TRUE(pxTrack->IsSeekReady());
    pxTrack->ActivateSeek();
    // A jump to the loop end means the ending is to be played out, so looping is switched off.
    // From here the track completes when its voices stop, which counts as a normal end and not as
    // an unexpected stop.
    EXPECT_FALSE(pxTrack->IsLooping());
    EXPECT_FALSE(pxTrack->IsCompleted());
    // While the voices of the ending still play, the track stays in the primary slot.
    Frame();
    EXPECT_NE(Primary(), nullptr);
    for (auto& px : FakePlatform::Get().m_apxVoices)
        if (px)
            px->m_bPlaying = false;
    Frame();
    EXPECT_EQ(Primary(), nullptr) << "a completed track is deleted in the frame it completes";
    EXPECT_FALSE(m_xAsserts.Has("stopped unexpectedly")) << m_xAsserts.Text();
}

TEST_F(DynamicMusicTest, AnEndTimeCompletesALoneTrackAndStopsALoopingOneUnexpectedly)
{
    // Not looping: completes at 90 s.
    Track("A", 2.0f, 120.0f, 0.0f, 90.0f);
    // This track stands outside the system and is updated directly, so Music::Update can neither
    // delete it nor report on it when it completes.
    Kelto_Dynamic_Music_ActiveTrack xTrack;
    xTrack.SetTrackData(Music::FindTrack(H("A")));
    xTrack.SetLooping(false);
    xTrack.Play();
    Advance(0.0f);
    // Positions are set by hand and Update is called without a frame, so the update sees exactly
    // 89.9 and then 90.0. The end time itself already counts as reached.
    for (auto& px : FakePlatform::Get().m_apxVoices)
        px->m_fPlayPosition = 89.9f;
    xTrack.Update();
    EXPECT_FALSE(xTrack.IsCompleted());
    for (auto& px : FakePlatform::Get().m_apxVoices)
        px->m_fPlayPosition = 90.0f;
    xTrack.Update();
    EXPECT_TRUE(xTrack.IsCompleted());
    EXPECT_FALSE(xTrack.IsPlaying());
    // Gives up this track's voices before the system's own track starts, so the loop below sets
    // the positions of that track alone. Slots may be null by then, which is why that loop checks
    // them.
    xTrack.Reset();

    // Looping: stops without completing, and the system reports it.
    StartPrimary("A");
    for (auto& px : FakePlatform::Get().m_apxVoices)
        if (px)
            px->m_fPlayPosition = 90.0f;
    // Update is called without Frame on purpose: a frame would move the voices to 90.0625 first,
    // and the expected text contains "Play Time: 90.00".
    Music::Update();
    EXPECT_EQ(Primary(), nullptr);
    EXPECT_TRUE(m_xAsserts.Has("The primary dynamic music track has stopped unexpectedly.\nTrack: A\nPlay Time: 90.00\n"
                               "Completed: No\nSeek state: None\nSeeking to loop: No"))
        << m_xAsserts.Text();
}

TEST_F(DynamicMusicTest, PreparingRefusalAndBarCounting)
{
    // Tempo 0: no data and no stream.
    Kelto_Dynamic_Music_TrackData* pxSilent = Track("Silent", 2.0f, 30.0f);
    pxSilent->m_fTempo = 0.0f;
    Kelto_Dynamic_Music_ActiveTrack xRefused;
    xRefused.SetTrackData(pxSilent);
    // A refused track is not kept, so the object stays empty. The check on NewStreams shows that
    // the refusal comes before any stream is created.
    EXPECT_EQ(xRefused.GetTrackData(), nullptr);
    EXPECT_TRUE(NewStreams().empty());
    EXPECT_TRUE(m_xAsserts.Has("Track 'Silent' does not have a valid bar length"));

    // A track prepared from its track start reports 0 while preparing, from its loop start the loop start.
    Track("A", 2.0f, 30.0f, 1.5f);
    const struct
    {
        s32 eStart;
        float fPosition;
    } axStarts[] = {{DMS_START_TRACK_START, 0.0f}, {DMS_START_LOOP_START, 2.0f}, {DMS_START_LOOP_END, 30.0f}};
    for (const auto& c : axStarts)
    {
        Kelto_Dynamic_Music_ActiveTrack x;
        // The start point has to be set before the track data, because SetTrackData creates the
        // streams at that point.
        x.SetStartPoint(c.eStart);
        x.SetTrackData(Music::FindTrack(H("A")));
        for (auto& px : FakePlatform::Get().m_apxVoices)
            if (px)
            {
                px->m_bPreparing = true;
                // A position of 7 s that must not come through: while preparing, a track answers
                // from its start point and does not ask its voices.
                px->m_fPlayPosition = 7.0f;
            }
        EXPECT_TRUE(x.IsPreparing());
        EXPECT_FLOAT_EQ(x.GetPlayPosition(), c.fPosition) << c.eStart;
    }
    // The streams of the first case begin at the track's start time of 1.5 s, although the
    // reported position there was 0. The reported value stands for the start point, not for the
    // stream offset.
    EXPECT_EQ(NewStreams(), (std::vector<float>{1.5f, 1.5f, 2.0f, 2.0f, 30.0f, 30.0f}));

    // A long frame passes one bar at a time.
    for (auto& px : FakePlatform::Get().m_apxVoices)
        if (px)
            px->m_bPreparing = false;
    Kelto_Dynamic_Music_ActiveTrack xTrack;
    xTrack.SetStartPoint(DMS_START_LOOP_START);
    xTrack.SetTrackData(Music::FindTrack(H("A")));
    xTrack.Play();
    // Playing from the loop start counts as standing on a bar, so the first bar to pass is the one
    // at 4.0 s.
    EXPECT_FLOAT_EQ(xTrack.GetLastBarTime(), 2.0f);
    for (auto& px : FakePlatform::Get().m_apxVoices)
        if (px)
            px->m_fPlayPosition = 10.5f;
    // The position jumps from 2.0 to 10.5 s in one go. Each update moves on by one bar, so four
    // updates report 4, 6, 8 and 10 and none of the bars is lost. The fifth finds the next bar, 12
    // s, still ahead.
    for (float fBar : {4.0f, 6.0f, 8.0f, 10.0f})
    {
        xTrack.Update();
        EXPECT_TRUE(xTrack.HasBarPassed());
        EXPECT_FLOAT_EQ(xTrack.GetLastBarTime(), fBar);
    }
    xTrack.Update();
    EXPECT_FALSE(xTrack.HasBarPassed());
}

TEST_F(DynamicMusicTest, SavedStateRestartsTheStreamsAtTheSavedPositions)
{
    Track("A", 2.0f, 30.0f);
    StartPrimary("A");
    for (int i = 0; i < 100; ++i)
        Frame();
    Primary()->SetLayerVolume(1, 0.25f);
    // Leaves a prepared but not yet activated jump in the state, so that saving has two positions
    // per layer to keep: the playing one and the target at 30 s.
    Primary()->Seek(30.0f);
    const float fPosition = Primary()->GetPlayPosition();
    Play("queued1", "A");
    Play("queued2", "A");
    Play("queued3", "A");
    // Activated in another order than registered, so the check after loading can tell the saved
    // queue order from the order of the records. No frame runs before the write, so all three are
    // still queued and none is active.
    for (const char* sz : {"queued3", "queued1", "queued2"})
        ASSERT_TRUE(Music::ActivateTrigger(H(sz)));

    Kelto_Chunk_Memory_Stream xWritten(256, true);
    Music::WriteInGameState(xWritten);
    Music::Stop();
    EXPECT_FALSE(Music::HasActiveTrack());
    // Drops the streams made by the start and the seek, so that a stream created during the read
    // would stand out.
    NewStreams();

    // The read stream covers just the bytes written, given by the write position, and not the
    // whole buffer.
    Kelto_Chunk_Memory_Stream xRead(xWritten.GetPosition(), xWritten.GetBuffer());
    ASSERT_TRUE(Music::ReadInGameState(xRead, Music::STATE_VERSION));
    EXPECT_EQ(Music::GetResumeState(), DMS_RESUME_RESTART_STREAMS);
    ASSERT_EQ(Music::GetNumQueuedTriggers(), 3u);
    EXPECT_EQ(Music::GetQueuedTriggerHash(0), H("queued3"));
    EXPECT_EQ(Music::GetQueuedTriggerHash(1), H("queued1"));
    EXPECT_EQ(Music::GetQueuedTriggerHash(2), H("queued2"));
    EXPECT_EQ(Music::GetActiveTrigger(), nullptr);
    EXPECT_TRUE(NewStreams().empty()) << "no stream is created while reading";
    ASSERT_NE(Primary(), nullptr);
    EXPECT_FLOAT_EQ(Primary()->GetLayerVolume(1), 0.25f);

    // Loading restores the data alone, and the streams follow over two updates. This one creates
    // them and waits for them to be prepared. The next finds the fake voices ready and starts
    // playback.
    Music::Update();
    EXPECT_EQ(Music::GetResumeState(), DMS_RESUME_WAIT_PREPARED);
    // The order is layer by layer, each with its playing position first and its seek target
    // second. 100 frames of 1/16 s from the loop start put fPosition at 2.0 + 6.25 = 8.25.
    EXPECT_EQ(NewStreams(), (std::vector<float>{fPosition, 30.0f, fPosition, 30.0f}));
    Advance(0.0f);
    Music::Update();
    EXPECT_EQ(Music::GetResumeState(), DMS_RESUME_NONE);
    EXPECT_TRUE(Primary()->IsPlaying());
    // The jump comes back prepared but not carried out, so whatever asked for it can still decide
    // when to switch.
    EXPECT_TRUE(Primary()->IsSeekReady());
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(DynamicMusicTest, ARefusedStateStopsTheMusic)
{
    Track("A", 2.0f, 30.0f);
    StartPrimary("A");
    // Format 5 only stops the music; the next triggers play normally.
    Kelto_Chunk_Memory_Stream xEmpty(16, true);
    xEmpty << 0u;
    Kelto_Chunk_Memory_Stream xRead(xEmpty.GetPosition(), xEmpty.GetBuffer());
    // The older format counts as handled: the result is true and the only effects are the report
    // and the stop. The next case, in the current format but with an unusable track, gives false
    // instead.
    EXPECT_TRUE(Music::ReadInGameState(xRead, 5));
    EXPECT_TRUE(m_xAsserts.Has("Dynamic music in game state being loaded is the wrong version, ignoring"));
    EXPECT_FALSE(Music::HasActiveTrack());
    EXPECT_FALSE(Music::IsResuming());
    ASSERT_TRUE(Music::ActivateTrigger(H("start_A")));
    Frame();
    EXPECT_NE(Primary(), nullptr);

    // An active track saved in another version leaves nothing that can be placed: the whole
    // state is refused, the queued trigger after it included.
    Kelto_Chunk_Memory_Stream xBad(64, true);
    // The type of each literal picks the overload of <<, so true, 1u, 1.0f and (u8)2 cannot be
    // exchanged for one another without changing the layout.
    xBad << true << (u8)2 << 1.0f << false << false << true << 1.0f << 1.0f << 1.0f << false;
    xBad << false << false << 1u << H("start_A") << 0u << 0u;
    Kelto_Chunk_Memory_Stream xBadRead(xBad.GetPosition(), xBad.GetBuffer());
    EXPECT_FALSE(Music::ReadInGameState(xBadRead, Music::STATE_VERSION));
    EXPECT_TRUE(m_xAsserts.Has("Wrong in-game state version for DM active track, ignoring"));
    EXPECT_FALSE(Music::HasActiveTrack());
    // start_A is registered, so the queue entry could have been taken on its own. The empty queue
    // shows that refusing the track throws away everything after it.
    EXPECT_EQ(Music::GetNumQueuedTriggers(), 0u);
    EXPECT_EQ(Music::GetResumeState(), DMS_RESUME_NONE);
}

// --- Triggers ------------------------------------------------------------------------------------

TEST_F(DynamicMusicTest, TheDefaultLayerTransitionTimesItsStepsToTheBarAndTheClock)
{
    Track("A", 2.0f, 40.0f);
    Kelto_Dynamic_Music_TrackData* pxNext = Track("B", 4.0f, 60.0f); // a 4-second intro
    (void)pxNext;
    StartPrimary("A");
    Kelto_Dynamic_Music_Trigger* pxTrigger = Trigger("toB", Kelto_Dynamic_Music_Trigger::KIND_LAYER_TRANSITION);
    Kelto_Dynamic_Music_LayerTransitionData& rx = *pxTrigger->m_pxLayerTransition;
    rx.m_uNextTrack = H("B");
    rx.m_xFadeOut = Curve({{0.0f, 1.0f}, {12.0f, 0.0f}});
    rx.m_xFadeIn = Curve({{0.0f, 0.0f}, {20.0f, 1.0f}});
    ASSERT_TRUE(rx.IsOutroUsed());
    ASSERT_TRUE(Music::ActivateTrigger(H("toB")));

    // It waits for a bar at least 0.5 s past the loop start with the loop end more than 10 s ahead.
    float fStartPosition = -1.0f;
    // 200 frames are 12.5 s, well past the first usable bar, so a trigger that does not start
    // fails the assertion below instead of hanging the test.
    for (int i = 0; i < 200 && !(Music::GetActiveTrigger() && Music::GetActiveTrigger()->m_bStarted); ++i)
    {
        Frame();
        fStartPosition = Primary()->GetPlayPosition();
    }
    ASSERT_TRUE(Music::GetActiveTrigger() && Music::GetActiveTrigger()->m_bStarted);
    EXPECT_TRUE(Primary()->HasBarPassed());
    EXPECT_GE(fStartPosition, 2.5f);
    EXPECT_GT(40.0f, fStartPosition + 10.0f);
    // Bars lie at 2, 4, 6 s and so on. The one at 2.0 is too close to the loop start, since 2.5 is
    // the minimum, which leaves 4.0. The loop end is no obstacle there, as 4 + 10 = 14 is far
    // below 40.
    EXPECT_NEAR(fStartPosition, 4.0f, FRAME + 1e-3f);
    EXPECT_FLOAT_EQ(TriggerTime(), 0.0f);
    ASSERT_NE(Secondary(), nullptr);
    // The next track's streams were created by now, at the latest when the transition started.
    // They are dropped so that the ending's streams show up alone.
    NewStreams();

    // The ending's streams 7 s after the start, the jump at the first frame at or past 10 s.
    while (TriggerTime() + FRAME < 7.0f - 1e-3f)
        Frame();
    EXPECT_TRUE(NewStreams().empty());
    Frame();
    EXPECT_EQ(NewStreams(), (std::vector<float>{40.0f, 40.0f}));
    // At 7 s the fade-out has covered 7 of its 12 seconds, which gives 1 - 7/12, about 0.417.
    EXPECT_NEAR(Primary()->GetLayerVolume(0), 1.0f - 7.0f / 12.0f, 0.01f);
    while (TriggerTime() + FRAME < 10.0f - 1e-3f)
        Frame();
    EXPECT_TRUE(Primary()->IsLooping());
    Frame();
    EXPECT_FALSE(Primary()->IsLooping()) << "jumped to its ending at " << TriggerTime();
    Advance(0.0f);
    EXPECT_NEAR(Primary()->GetPlayPosition(), 40.0f, 1e-3f);

    // The next track's intro at 30 - 4 = 26 s.
    while (TriggerTime() + FRAME < 26.0f - 1e-3f)
        Frame();
    EXPECT_FALSE(Secondary()->IsPlaying());
    Frame();
    EXPECT_TRUE(Secondary()->IsPlaying());
    EXPECT_FLOAT_EQ(Secondary()->GetLayerVolume(0), 1.0f) << "the fade-in settled at 20 s";
    const u32 uTrackB = H("B");

    // The end after the later of the fade-in (20 s), 30.1 s and the fade-out (12 s).
    while (TriggerTime() + FRAME <= 30.1f + 1e-3f)
        Frame();
    ASSERT_NE(Music::GetActiveTrigger(), nullptr);
    EXPECT_EQ(Primary()->GetTrackHash(), H("A"));
    // In its last frame the transition hands the secondary track over to the primary slot, and the
    // finished one goes. Reading the hash through Primary() afterwards therefore gives B.
    Frame();
    EXPECT_EQ(Music::GetActiveTrigger(), nullptr);
    ASSERT_NE(Primary(), nullptr);
    EXPECT_EQ(Primary()->GetTrackHash(), uTrackB);
    EXPECT_EQ(Secondary(), nullptr);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(DynamicMusicTest, LayerTransitionsToThePlayingTrackOrFromSilence)
{
    Track("A", 2.0f, 40.0f);
    Track("B", 4.0f, 60.0f);
    StartPrimary("A");
    Kelto_Dynamic_Music_LayerTransitionData& rxSame =
        *Trigger("toA", Kelto_Dynamic_Music_Trigger::KIND_LAYER_TRANSITION)->m_pxLayerTransition;
    // The target is already the primary track, so there is nothing to fade or to prepare: the
    // trigger ends at once and creates no streams.
    rxSame.m_uNextTrack = H("A");
    ASSERT_TRUE(Music::ActivateTrigger(H("toA")));
    Frame();
    EXPECT_EQ(Music::GetActiveTrigger(), nullptr) << "ends in the frame it becomes active";
    EXPECT_TRUE(NewStreams().empty());

    // Without a playing track the next track starts once it is prepared, at the arrival time
    // less its intro, with the fade-in at that time.
    Music::Stop();
    Kelto_Dynamic_Music_LayerTransitionData& rx =
        *Trigger("toB", Kelto_Dynamic_Music_Trigger::KIND_LAYER_TRANSITION)->m_pxLayerTransition;
    rx.m_uNextTrack = H("B");
    rx.m_fIntroStartTime = 2.0f; // below the jump warning: the preparation is awaited
    rx.m_xFadeIn = Curve({{0.0f, 0.0f}, {52.0f, 1.0f}});
    ASSERT_TRUE(Music::ActivateTrigger(H("toB")));
    FakePlatform& xPlatform = FakePlatform::Get();
    // Marks where the voices of the next track will begin in the list, so that just those can be
    // switched to prepared later.
    const size_t uFirst = xPlatform.m_apxVoices.size();
    // Voices created while the flag is set report that they are still preparing. It covers the one
    // frame in which the next track gets its streams.
    xPlatform.m_bCreatePreparing = true;
    Frame();
    xPlatform.m_bCreatePreparing = false;
    ASSERT_NE(Secondary(), nullptr);
    Frame();
    Frame();
    EXPECT_FALSE(Music::GetActiveTrigger()->m_bStarted);
    for (size_t u = uFirst; u < xPlatform.m_apxVoices.size(); ++u)
        xPlatform.m_apxVoices[u]->m_bPreparing = false;
    Frame();
    // With nothing playing there is no ending to wait for, so the trigger's time begins at the
    // intro's start: 30 - 4 = 26 s. The fade-in is read at that time too, 26/52 = 0.5.
    EXPECT_FLOAT_EQ(TriggerTime(), 26.0f);
    EXPECT_TRUE(Secondary()->IsPlaying());
    EXPECT_NEAR(Secondary()->GetLayerVolume(0), 0.5f, 1e-4f);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(DynamicMusicTest, PlayTriggersCutOverAtOnceAndLeaveThePlayingTrackAlone)
{
    Track("A", 2.0f, 40.0f);
    Track("B", 4.0f, 60.0f);
    StartPrimary("A");
    Kelto_Dynamic_Music_ActiveTrack* pxFirst = Primary();
    // The play count of the first voice tells a track left alone from one restarted in place,
    // which the pointer comparison could not show.
    const u32 uPlays = FakePlatform::Get().m_apxVoices[0]->m_uPlays;
    Play("againA", "A");
    ASSERT_TRUE(Music::ActivateTrigger(H("againA")));
    Frame();
    EXPECT_EQ(Music::GetActiveTrigger(), nullptr);
    EXPECT_EQ(Primary(), pxFirst);
    EXPECT_EQ(FakePlatform::Get().m_apxVoices[0]->m_uPlays, uPlays);

    Play("toB", "B", true);
    ASSERT_TRUE(Music::ActivateTrigger(H("toB")));
    Frame();
    EXPECT_EQ(Music::GetActiveTrigger(), nullptr);
    ASSERT_NE(Primary(), nullptr);
    EXPECT_EQ(Primary()->GetTrackHash(), H("B"));
    EXPECT_TRUE(Primary()->IsPlaying());
    // The track start is 0 s here. Without the intro flag both streams would begin at 4 s, the
    // loop start.
    EXPECT_EQ(NewStreams(), (std::vector<float>{0.0f, 0.0f})) << "from the track start with its intro";

    // A play trigger of a track the level lacks retries every frame; its report is limited.
    Play("toMissing", "Missing");
    ASSERT_TRUE(Music::ActivateTrigger(H("toMissing")));
    // Read after the activation, so the difference covers the 50 frames alone: one failed lookup
    // in each.
    const u32 uBefore = Music::GetNumMissingTrackReports();
    for (int i = 0; i < 50; ++i)
        Frame();
    // Track B was playing before. The cut-over has taken it away although the new track cannot be
    // found, and the trigger stays active because it has not done its work.
    EXPECT_FALSE(Music::HasActiveTrack());
    EXPECT_NE(Music::GetActiveTrigger(), nullptr);
    EXPECT_EQ(Music::GetNumMissingTrackReports() - uBefore, 50u);
    // The counter takes in every failure, while the limiter lets few of them be written. Counting
    // the texts shows that the reports neither vanish altogether nor flood the log.
    size_t uWritten = 0;
    for (const auto& r : m_xAsserts.Reports())
        uWritten += r.sMessage.find("Failed to find track") != std::string::npos ? 1 : 0;
    EXPECT_GE(uWritten, 1u);
    EXPECT_LE(uWritten, 10u);
}

TEST_F(DynamicMusicTest, StopTriggersFadeForAQuarterSecondOrStopAtOnce)
{
    Track("A", 2.0f, 40.0f);
    StartPrimary("A");
    Kelto_Dynamic_Music_StopData& rx = *Trigger("stop", Kelto_Dynamic_Music_Trigger::KIND_STOP)->m_pxStop;
    EXPECT_FLOAT_EQ(rx.GetLength(), 0.25f);
    ASSERT_TRUE(Music::ActivateTrigger(H("stop")));
    Frame();
    EXPECT_TRUE(Music::GetActiveTrigger()->m_bStarted);
    EXPECT_TRUE(Music::HasActiveTrack());
    // The first frame started the trigger at time 0. Three more bring it to 0.1875 s, still inside
    // the fade, and the fourth reaches 0.25 s and ends it.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_NE(Music::GetActiveTrigger(), nullptr);
    EXPECT_TRUE(Music::HasActiveTrack());
    Frame();
    EXPECT_EQ(Music::GetActiveTrigger(), nullptr) << "ends at 0.25 s";
    EXPECT_FALSE(Music::HasActiveTrack());

    // With its queue flag clear it stops inside the activation.
    StartPrimary("A");
    Trigger("stopNow", Kelto_Dynamic_Music_Trigger::KIND_STOP, false);
    // No frame runs between the activation and the checks, so the stop must have happened inside
    // the call.
    ASSERT_TRUE(Music::ActivateTrigger(H("stopNow")));
    EXPECT_FALSE(Music::HasActiveTrack());
    EXPECT_EQ(Music::GetNumQueuedTriggers(), 0u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(DynamicMusicTest, AJoinRaisesOnlyItsLayerAndNeverLowersIt)
{
    Track("A", 2.0f, 40.0f);
    StartPrimary("A");
    // A known level on all three layers, so that a change on one that should be left alone would
    // show.
    for (s32 i = 0; i < 3; ++i)
        Primary()->SetLayerVolume(i, 0.2f);
    Kelto_Dynamic_Music_JoinReleaseData& rx = *Trigger("join2", Kelto_Dynamic_Music_Trigger::KIND_JOIN_RELEASE)->m_pxJoinRelease;
    rx.m_bWaitForBar = false;
    rx.m_aiModes[1] = Kelto_Dynamic_Music_JoinReleaseData::MODE_JOIN;
    rx.m_axCurves[1] = Curve({{0.0f, 0.0f}, {1.0f, 1.0f}});
    // Its curve lasts 5 s, but its mode was left unset. A length of 1 s shows that curves of
    // layers without a mode do not count.
    rx.m_axCurves[0] = Curve({{0.0f, 1.0f}, {5.0f, 1.0f}}); // not taking part
    EXPECT_FLOAT_EQ(rx.GetLength(), 1.0f);
    ASSERT_TRUE(Music::ActivateTrigger(H("join2")));
    Frame();
    // The first frame starts the trigger at 0 and the second reads the curve at 0.0625. That is
    // below the layer's 0.2, and a join takes the higher of the two.
    Frame();
    EXPECT_FLOAT_EQ(Primary()->GetLayerVolume(1), 0.2f) << "0.05 on the curve does not lower it";
    for (int i = 0; i < 10; ++i)
        Frame();
    // Eleven steps after the start: 11 x 0.0625 = 0.6875 on a curve that rises in a straight line
    // from 0 to 1 over 1 s.
    EXPECT_FLOAT_EQ(Primary()->GetLayerVolume(1), 0.6875f);
    EXPECT_FLOAT_EQ(Primary()->GetLayerVolume(0), 0.2f);
    EXPECT_FLOAT_EQ(Primary()->GetLayerVolume(2), 0.2f);
    for (int i = 0; i < 10 && Music::GetActiveTrigger(); ++i)
        Frame();
    EXPECT_EQ(Music::GetActiveTrigger(), nullptr);
    EXPECT_FLOAT_EQ(Primary()->GetLayerVolume(1), 1.0f);
}

// --- The system ------------------------------------------------------------------------------

TEST_F(DynamicMusicTest, TheQueueHoldsTenAndAClearQueueFlagEmptiesIt)
{
    Track("A", 2.0f, 40.0f);
    StartPrimary("A");
    Trigger("join", Kelto_Dynamic_Music_Trigger::KIND_JOIN_RELEASE); // waits for a bar
    // No frame runs in this loop, so nothing leaves the queue. The same trigger may stand in it
    // several times, as duplicates are not merged.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(Music::ActivateTrigger(H("join"))) << i;
    EXPECT_FALSE(Music::ActivateTrigger(H("join")));
    EXPECT_EQ(Music::GetNumQueuedTriggers(), 10u);
    // Needed before the check on the text: the limiter may have been moved on by other tests and
    // could otherwise swallow the report.
    CountUpToTheNextWrittenMissingTriggerReport();
    EXPECT_FALSE(Music::ActivateTrigger(H("nothing")));
    EXPECT_TRUE(m_xAsserts.Has("Tried to activate a dynamic music trigger, but the data for it was not found"));

    // One trigger moves from the queue to the active place, and since it waits for a bar it stays
    // there for the rest of the test.
    Frame();
    ASSERT_NE(Music::GetActiveTrigger(), nullptr);
    EXPECT_EQ(Music::GetNumQueuedTriggers(), 9u);
    Play("urgent", "A");
    // Clearing the flag makes the activation throw out the nine waiting triggers before it adds
    // its own. The active join is not touched. Unlike a stop trigger with the flag clear, a play
    // trigger still goes through the queue.
    Music::FindTrigger(H("urgent"))->m_bQueue = false;
    EXPECT_TRUE(Music::ActivateTrigger(H("urgent")));
    EXPECT_EQ(Music::GetNumQueuedTriggers(), 1u);
    EXPECT_EQ(Music::GetQueuedTriggerHash(0), H("urgent"));
    ASSERT_NE(Music::GetActiveTrigger(), nullptr);
    EXPECT_EQ(Music::GetActiveTrigger()->m_uTriggerHash, H("join"));
}

TEST_F(DynamicMusicTest, PausesAreCounted)
{
    Track("A", 2.0f, 40.0f);
    StartPrimary("A");
    // An Unpause without a Pause must not push the count below zero. If it did, the two pauses
    // that follow would be undone by a single Unpause and the check after it would fail.
    Music::Unpause();
    EXPECT_FALSE(Music::IsPaused());
    Music::Pause();
    Music::Pause();
    // Pausing holds a voice by setting its pitch to 0; the voice is neither stopped nor lost, and
    // the last Unpause brings the pitch back to 1.
    EXPECT_FLOAT_EQ(FakePlatform::Get().m_apxVoices[0]->GetPitch(), 0.0f);
    Trigger("stop", Kelto_Dynamic_Music_Trigger::KIND_STOP);
    // Activation is still accepted during a pause. The trigger waits in the queue and becomes
    // active in the first frame after the last Unpause.
    ASSERT_TRUE(Music::ActivateTrigger(H("stop")));
    Frame();
    EXPECT_EQ(Music::GetActiveTrigger(), nullptr) << "frozen while paused";
    Music::Unpause();
    EXPECT_TRUE(Music::IsPaused());
    Frame();
    EXPECT_EQ(Music::GetActiveTrigger(), nullptr);
    Music::Unpause();
    EXPECT_FALSE(Music::IsPaused());
    EXPECT_FLOAT_EQ(FakePlatform::Get().m_apxVoices[0]->GetPitch(), 1.0f);
    Frame();
    EXPECT_NE(Music::GetActiveTrigger(), nullptr);
}

// A level's "DYMU" chunk as the loader reads it: tracks "A" and "B" (record version 0) and one
// play trigger for each ("toA", "toB").
bool ReadLevelMusic()
{
    Kelto_Chunk_Memory_Stream x(256, true);
    x.BeginChunk(KELTO_CHUNK_ID('D', 'Y', 'M', 'U'), 2, 0);
    x << 2;
    for (const char* szTrack : {"A", "B"})
    {
        x << 0u;
        // The string length is passed by hand and counts the characters without a terminator: 1
        // for "A", 2 for "l0". A longer name needs its number changed with it.
        x.WriteChunkString(szTrack, 1);
        x << 3;
        for (const char* szLayer : {"l0", "l1", "l2"})
            x.WriteChunkString(szLayer, 2);
        x << 2.0f << 40.0f << 1.0f << 120.0f << 4;
    }
    x << 2;
    for (const char* szTrack : {"A", "B"})
    {
        const std::string sTrigger = std::string("to") + szTrack;
        x << 9 << 1 << H(sTrigger.c_str());
        x.WriteChunkString(sTrigger.c_str(), (u32)sTrigger.size());
        x << false << 0u << 0.0f << 0u;
        // The trigger refers to its track by the hash of the name, the same hash FindTrack uses.
        x << 3 << H(szTrack) << 3 << false << true << false << false << true;
    }
    x.EndChunk();
    x << 0u;
    Kelto_Chunk_Memory_Stream xRead(x.GetPosition(), x.GetBuffer());
    u32 auHeader[4];
    // The first call takes the chunk's id and the second completes the header to 16 bytes. The
    // four words are then copied into the chunk class, which does the actual reading.
    if (!xRead.GetNewChunkID(auHeader) || !xRead.GetNewChunkHeader(auHeader, 16))
        return false;
    Kelto_Chunk_DynamicMusic xHeader;
    std::memcpy(&xHeader, auHeader, 16);
    const bool bResult = xHeader.Process(xRead);
    // The outcome is passed on even when Process fails, so that the stream closes the chunk in
    // both cases.
    xRead.EndChunkRead(bResult);
    return bResult;
}

// A dedicated server loads the same map match after match: each load's records replace the
// last load's instead of piling up, and a track still playing keeps its record until it stops.
TEST_F(DynamicMusicTest, ALevelReadAgainReplacesItsTracksAndTriggers)
{
    ASSERT_TRUE(ReadLevelMusic());
    EXPECT_EQ(Music::GetNumTracks(), 2u);
    EXPECT_EQ(Music::GetNumTriggers(), 2u);
    ASSERT_TRUE(Music::ActivateTrigger(H("toA")));
    Frame();
    ASSERT_NE(Primary(), nullptr);
    const Kelto_Dynamic_Music_TrackData* pxPlaying = Primary()->GetTrackData();
    ASSERT_EQ(pxPlaying, Music::FindTrack(H("A")));

    ASSERT_TRUE(ReadLevelMusic());
    // Two fresh records and the old one of A. The old record of B was not in use and is gone.
    EXPECT_EQ(Music::GetNumTracks(), 3u) << "the playing record of A stays beside the new one";
    EXPECT_EQ(Music::GetNumTriggers(), 2u);
    // Both records exist at this moment, so their addresses must differ and the comparison means
    // something.
    EXPECT_NE(Music::FindTrack(H("A")), pxPlaying) << "the newest record of a hash is the one found";
    // Lets updates run over the kept record. The name read afterwards shows that its contents are
    // intact, not just that the pointer is unchanged.
    for (int i = 0; i < 4; ++i)
        Frame();
    ASSERT_NE(Primary(), nullptr);
    EXPECT_EQ(Primary()->GetTrackData(), pxPlaying);
    EXPECT_EQ(Primary()->GetTrackData()->m_xName.GetHashID(), H("A"));

    Music::Stop();
    // Nothing plays any more, so the kept record of A goes as well, and repeated loads settle at
    // two tracks and two triggers.
    for (int iLoad = 0; iLoad < 3; ++iLoad)
        ASSERT_TRUE(ReadLevelMusic());
    EXPECT_EQ(Music::GetNumTracks(), 2u);
    EXPECT_EQ(Music::GetNumTriggers(), 2u);
    ASSERT_TRUE(Music::ActivateTrigger(H("toB")));
    Frame();
    ASSERT_NE(Primary(), nullptr);
    EXPECT_EQ(Primary()->GetTrackHash(), H("B"));
}

// --- Messages and automation -------------------------------------------------------------------

class DynamicMusicAutomationTest : public DynamicMusicTest
{
protected:
    void SetUp() override
    {
        DynamicMusicTest::SetUp();
        StartNetwork(true);
    }
    void TearDown() override
    {
        Kelto_Network::Shutdown();
        DynamicMusicTest::TearDown();
    }
    // Shuts down any network first, so a test can call it again to change from server to client
    // halfway.
    void StartNetwork(bool bServer)
    {
        Kelto_Network::Shutdown();
        Kelto_Network_InitParams xParams;
        xParams.bExternalNetwork = false;
        xParams.bServer = bServer;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 4;
        ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    }
    // A preset of one trigger node per hash, in a row.
    static void WritePreset(Kelto_Chunk_Stream& s, const char* szName, std::initializer_list<u32> auTriggers,
                            u32 uVersion = 0)
    {
        Kelto_Dynamic_Music_AutomationPreset xPreset;
        xPreset.SetName(szName);
        Kelto_FlowGraph_Node* pxLast = xPreset.GetNode(Kelto_FlowGraph_Node::START_NODE_HANDLE);
        // The start node's existing outputs are removed, so that the chain built here is the one
        // way through the graph.
        pxLast->ClearOutputs();
        for (u32 uTrigger : auTriggers)
        {
            const s32 iHandle = xPreset.CreateNode(KELTO_FLOWGRAPH_NODE_DYNAMICMUSICTRIGGER);
            // The cast relies on the type given to CreateNode just above; the two have to be
            // changed together.
            auto* pxNode = static_cast<Kelto_FlowGraph_Node_DynamicMusicTrigger*>(xPreset.GetNode(iHandle));
            pxNode->SetTriggerHash(uTrigger);
            pxLast->AddOutput(iHandle);
            pxLast = pxNode;
        }
        pxLast->AddOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
        s << H(szName);
        if (uVersion == 0)
            xPreset.WriteToChunkStream(s);
        else
            s << uVersion << 0u << 0u << 0u << 0u;
    }
    // "DYMC" version 2 with no layer names, tracks or triggers, and these presets.
    static bool LoadPresets(const std::function<void(Kelto_Chunk_Stream&)>& fnPresets, s32 iCount)
    {
        Kelto_Chunk_Memory_Stream s(1024, true);
        s.BeginChunk(KELTO_CHUNK_ID('D', 'Y', 'M', 'C'), 2, 0);
        s << 0 << 0 << 0 << iCount;
        fnPresets(s);
        s.EndChunk();
        s << 0u;
        Kelto_Chunk_Memory_Stream xRead(s.GetPosition(), s.GetBuffer());
        u32 auHeader[4];
        if (!xRead.GetNewChunkID(auHeader) || !xRead.GetNewChunkHeader(auHeader, 16))
            return false;
        Kelto_Chunk_DynamicMusic_Common xHeader;
        std::memcpy(&xHeader, auHeader, 16);
        const bool bResult = xHeader.Process(xRead);
        xRead.EndChunkRead(bResult);
        return bResult;
    }
    // Delivers a message as the network would, straight to the music or by way of the client.
    // bReceived marks it as coming from machine 1; otherwise it counts as sent from this machine.
    // Handlers do not take the message over, so it is freed here.
    static void Send(u16 usID, std::vector<u8> auc, bool bReceived = false, bool bToClient = false)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)auc.size(), 0, auc.data());
        ASSERT_NE(pxMessage, nullptr);
        if (bReceived)
            pxMessage->SetReceivedFrom(1);
        if (bToClient)
            Kelto_Client::HandleMessage(pxMessage);
        else
            Music::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    static std::vector<u8> Word(u32 u, std::vector<u8> aucRest = {})
    {
        // The payload has its low byte first: 0x12345678 becomes 78 56 34 12. The bytes of aucRest
        // follow unchanged.
        std::vector<u8> auc = {(u8)u, (u8)(u >> 8), (u8)(u >> 16), (u8)(u >> 24)};
        auc.insert(auc.end(), aucRest.begin(), aucRest.end());
        return auc;
    }
};

TEST_F(DynamicMusicAutomationTest, PresetsAreReadWholeWithTheirNodeTypes)
{
    EXPECT_TRUE(LoadPresets(
        [](Kelto_Chunk_Stream& s) {
            WritePreset(s, "calm", {H("t1"), H("t2")});
            WritePreset(s, "war", {H("t3")});
        },
        2));
    EXPECT_EQ(Music::GetNumPresets(), 2u);
    ASSERT_NE(Music::FindPreset(H("war")), nullptr);
    EXPECT_STREQ(Music::FindPreset(H("war"))->GetName().GetString(), "war");
    // Two triggers plus the start and end nodes, which belong to every preset.
    EXPECT_EQ(Music::FindPreset(H("calm"))->GetNumNodes(), 4u);

    // A preset of another version is not registered and ends the chunk.
    EXPECT_FALSE(LoadPresets(
        [](Kelto_Chunk_Stream& s) {
            WritePreset(s, "calm", {H("t1")});
            WritePreset(s, "odd", {}, 1);
            WritePreset(s, "war", {H("t3")});
        },
        3));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk verison for DMS automation preset, need new code?"));
    EXPECT_NE(Music::FindPreset(H("calm")), nullptr);
    EXPECT_EQ(Music::FindPreset(H("odd")), nullptr);
    // "war" was registered by the first load. Finding nothing shows both that the new load cleared
    // the old presets and that reading ended at "odd". "calm" was read before it and stays.
    EXPECT_EQ(Music::FindPreset(H("war")), nullptr);

    Kelto_Dynamic_Music_AutomationNodeTypes& rxTypes = Kelto_Dynamic_Music_AutomationNodeTypes::Get();
    std::vector<u32> auOffered;
    for (auto it = rxTypes.GetRegisteredTypes().Begin(); it.IsValid(); ++it)
        auOffered.push_back(*it.GetData());
    // The list holds the node types offered for music presets: sending messages is left out, and
    // the music trigger appears once, not twice.
    EXPECT_EQ(std::count(auOffered.begin(), auOffered.end(), KELTO_FLOWGRAPH_NODE_SENDMESSAGE), 0);
    EXPECT_EQ(std::count(auOffered.begin(), auOffered.end(), KELTO_FLOWGRAPH_NODE_DYNAMICMUSICTRIGGER), 1);
    // Create hands over ownership, hence the unique_ptr. The music flow graph is asked for under
    // its own type, but the node reports the general flow graph type.
    std::unique_ptr<Kelto_FlowGraph_Node> pxChild(rxTypes.Create(KELTO_FLOWGRAPH_NODE_DYNAMICMUSIC_FLOWGRAPH));
    ASSERT_NE(pxChild, nullptr);
    EXPECT_EQ(pxChild->GetTypeHash(), KELTO_FLOWGRAPH_NODE_FLOWGRAPH);
}

TEST_F(DynamicMusicAutomationTest, AutomationMessagesSwitchPresetsOnTheNextFrame)
{
    Track("A", 2.0f, 40.0f);
    // Both joins wait for a bar, so once activated they stay pending long enough for the checks.
    Trigger("join1", Kelto_Dynamic_Music_Trigger::KIND_JOIN_RELEASE);
    Trigger("join2", Kelto_Dynamic_Music_Trigger::KIND_JOIN_RELEASE);
    ASSERT_TRUE(LoadPresets(
        [](Kelto_Chunk_Stream& s) {
            WritePreset(s, "calm", {H("join1")});
            WritePreset(s, "war", {H("join2")});
        },
        2));
    StartPrimary("A");
    Send(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, Word(H("calm")));
    // The message sets the active preset at once, but its graph begins to run in an update. The
    // frames that follow give it time to start and to reach its trigger node.
    EXPECT_EQ(Music::GetActivePresetHash(), H("calm"));
    Frame();
    Frame();
    EXPECT_TRUE(Music::FindPreset(H("calm"))->IsRunning());
    EXPECT_TRUE(Music::IsTriggerPending(H("join1")));
    const float fStarted = Music::FindPreset(H("calm"))->GetLastStartTime();

    // The running preset named again changes nothing.
    Send(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, Word(H("calm")));
    EXPECT_TRUE(Music::FindPreset(H("calm"))->IsRunning());
    // An unchanged start time rules out a stop and restart, which IsRunning alone would not show.
    EXPECT_FLOAT_EQ(Music::FindPreset(H("calm"))->GetLastStartTime(), fStarted);

    // Another stops the first at once and starts on the next frame.
    Send(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, Word(H("war")));
    EXPECT_FALSE(Music::FindPreset(H("calm"))->IsRunning());
    EXPECT_FALSE(Music::FindPreset(H("war"))->IsRunning());
    Frame();
    EXPECT_TRUE(Music::FindPreset(H("war"))->IsRunning());

    // A trigger message with its flag stops the automation before its trigger is queued.
    Send(KELTO_MSG_DYNAMIC_MUSIC_TRIGGER, Word(H("join1"), {1, 0, 0, 0}));
    EXPECT_EQ(Music::GetActivePresetHash(), 0u);
    EXPECT_FALSE(Music::FindPreset(H("war"))->IsRunning());
    EXPECT_TRUE(Music::IsTriggerPending(H("join1")));
    Send(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, Word(H("calm")));
    Send(KELTO_MSG_DYNAMIC_MUSIC_TRIGGER, Word(H("join2"), {0, 0, 0, 0}));
    EXPECT_EQ(Music::GetActivePresetHash(), H("calm"));
    // Short messages are dropped.
    Send(KELTO_MSG_DYNAMIC_MUSIC_TRIGGER, Word(H("join2")));
    Send(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, {1, 2});
    EXPECT_EQ(Music::GetActivePresetHash(), H("calm"));

    // After Stop no graph runs, and the presets stay.
    Frame();
    Music::Stop();
    EXPECT_EQ(Music::GetActivePresetHash(), 0u);
    EXPECT_FALSE(Music::FindPreset(H("calm"))->IsRunning());
    // 20 frames are 1.25 s, several times the quarter second between starts, so a preset that was
    // still active would have started again by now.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FALSE(Music::FindPreset(H("calm"))->IsRunning());
    EXPECT_EQ(Music::GetNumPresets(), 2u);
}

TEST_F(DynamicMusicAutomationTest, APresetRestartsAQuarterSecondApartAndWaitsForItsTrigger)
{
    ASSERT_TRUE(LoadPresets([](Kelto_Chunk_Stream& s) { WritePreset(s, "lost", {H("unregistered")}); }, 1));
    Send(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, Word(H("lost")));
    // Called after the message but without a frame in between, so the preset has not run yet and
    // its first missing trigger will be the report that gets written.
    CountUpToTheNextWrittenMissingTriggerReport();
    const u32 uBefore = Music::GetNumMissingTriggerReports();
    // 2.5 s of 1/16 s frames: a start in the first frame past 0.25 s after the last, every fifth.
    for (int i = 0; i < 40; ++i)
        Frame();
    // Four frames after a start are exactly 0.25 s, which is not yet past it, so the fifth starts
    // again. Starts fall in frames 1, 6, 11 up to 36, which makes 8. A node whose trigger does not
    // exist does not wait, otherwise the graph would not finish and restart.
    EXPECT_EQ(Music::GetNumMissingTriggerReports() - uBefore, 8u);
    EXPECT_TRUE(m_xAsserts.Has("Tried to activate a dynamic music trigger, but the data for it was not found"));

    // A node waits while its trigger is queued behind others.
    Track("A", 2.0f, 40.0f);
    StartPrimary("A");
    Trigger("first", Kelto_Dynamic_Music_Trigger::KIND_JOIN_RELEASE);  // waits for a bar
    Trigger("second", Kelto_Dynamic_Music_Trigger::KIND_JOIN_RELEASE); // waits for a bar
    ASSERT_TRUE(LoadPresets([](Kelto_Chunk_Stream& s) { WritePreset(s, "wait", {H("second")}); }, 1));
    // Activated before the preset is set, so "first" is ahead of "second" and takes the active
    // place.
    ASSERT_TRUE(Music::ActivateTrigger(H("first")));
    Send(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, Word(H("wait")));
    Frame();
    Frame();
    EXPECT_EQ(Music::GetActiveTrigger()->m_uTriggerHash, H("first"));
    EXPECT_TRUE(Music::IsTriggerPending(H("second")));
    // The track has played less than half a second by now and its next bar is 2 s after the start,
    // so "first" still blocks the queue and the node behind "second" must still be waiting.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(Music::FindPreset(H("wait"))->IsRunning());
}

TEST_F(DynamicMusicAutomationTest, OnlyTheServersOwnEntitiesStartItsAutomation)
{
    // The trigger named here is not registered, which does no harm: no frame runs in this test, so
    // the preset is set active but its graph does not get to the node.
    ASSERT_TRUE(LoadPresets([](Kelto_Chunk_Stream& s) { WritePreset(s, "calm", {H("nothing")}); }, 1));
    // From the wire the server drops it.
    Send(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, Word(H("calm")), true);
    EXPECT_EQ(Music::GetActivePresetHash(), 0u);
    EXPECT_TRUE(m_xAsserts.Has("Dropped a dynamic music automation request from machine 1"));
    Send(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, Word(H("calm")));
    EXPECT_EQ(Music::GetActivePresetHash(), H("calm"));
    EXPECT_FALSE(m_xAsserts.Has("DMS Automation should only run on the server"));

    // A client reports it and still activates.
    Music::StopAutomation();
    StartNetwork(false);
    Send(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION, Word(H("calm")), true, true);
    EXPECT_TRUE(m_xAsserts.Has("DMS Automation should only run on the server"));
    EXPECT_EQ(Music::GetActivePresetHash(), H("calm"));
}
} // namespace
