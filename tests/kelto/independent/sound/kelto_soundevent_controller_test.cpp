/*
 * Plays sound events frame by frame and checks the controllers that carry them: delays, fades,
 * repeats, sequences, time limits, nesting and the limits of the controller pool. A test builds an
 * event from samples or other events, changes its fields, plays it to get a handle, and follows
 * the controller behind that handle as frames pass. Controller state is checked in every run,
 * while volumes and play counts of voices are checked only on the platform that has voices. Tests
 * stop the events they play, and several then check that no controller is still allocated. The
 * last two tests also read the log and the debug page.
 */
#include "kelto/independent/sound/kelto_soundevent_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

using kelto_soundevent_test::SoundEventTest;
using kelto_soundevent_test::SoundEvents;

namespace
{
typedef Kelto_SoundEvent_Controller Controller;

class SoundEventControllerTest : public SoundEventTest
{
protected:
    // Gives null both when the handle has no instance and when the instance has no controller
    // left, as with a finished event or an exhausted pool. The pointer is good only while that
    // controller lives, so tests fetch it again after a stop or a repeat.
    static const Controller* First(s32 iHandle)
    {
        const Kelto_SoundEvent_Instance* px = SoundEvents::GetInstance(iHandle);
        return px ? px->GetFirstController(0) : nullptr;
    }
    // The voice of a controller on the voiced platform, else null.
    const kelto_audio_test::FakeVoice* VoiceOf(const Controller* px) const
    {
        // Callers test the result before using it. On the platform without voices those checks
        // drop out and the checks on the controller remain.
        return Voiced() && px ? kelto_audio_test::FakePlatform::Voice(px->GetVoiceHandle()) : nullptr;
    }
};
} // namespace

TEST_P(SoundEventControllerTest, ADelayWaitsInTheTimeOfItsChannel)
{
    Kelto_Sound_Mixer_Channel* pxRealTime = Kelto_Sound_Mixer_System::CreateChannel("Menus");
    pxRealTime->SetOutput("Master");
    pxRealTime->m_xSettings.m_bIgnoreTimeScale = true;
    Kelto_Sound_Mixer_System::CreateChannel("Master");
    const struct
    {
        bool bRealTimeChannel;
        f32 fTimeScale;
        // The delay is 0.5 s and one second of real time passes. At scale 0.25 only 0.25 s of game
        // time goes by, so the event still waits, and at scale 0 it waits for ever unless its
        // channel ignores the time scale.
        bool bStartedAfterOneSecond;
    } axCases[] = {{false, 1.0f, true}, {false, 0.0f, false}, {true, 0.0f, true}, {false, 0.25f, false}};
    Kelto_SoundEvent* px = Simple("Delayed", true);
    // Equal ends of the range take the chance out of the draw, so the delay is exactly 0.5 s.
    // Other tests fix volume and duration in the same way.
    px->m_afDelayRange[0] = px->m_afDelayRange[1] = 0.5f;
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(::testing::Message() << "real-time channel " << c.bRealTimeChannel << ", time scale " << c.fTimeScale);
        px->m_pxMixingChannel = c.bRealTimeChannel ? pxRealTime : nullptr;
        Kelto_Timers::SetGameTimeScale(c.fTimeScale);
        s32 iHandle = KELTO_INVALID_HANDLE;
        SoundEvents::PlayEvent(px, &iHandle, nullptr);
        // Twenty frames are 0.4 s, short of the delay even in real time, so all four cases must
        // still be waiting here.
        Frames(20, 0.02f);
        EXPECT_EQ(First(iHandle)->GetState(), static_cast<u32>(Controller::STATE_DELAY));
        if (const kelto_audio_test::FakeVoice* pxVoice = VoiceOf(First(iHandle)))
        {
            EXPECT_EQ(pxVoice->m_uPlays, 0u);
        }
        // Thirty more frames bring the total to 1.0 s, well past the delay for the cases that run
        // at full speed.
        Frames(30, 0.02f);
        EXPECT_EQ(First(iHandle)->GetState() != static_cast<u32>(Controller::STATE_DELAY), c.bStartedAfterOneSecond);
        if (const kelto_audio_test::FakeVoice* pxVoice = VoiceOf(First(iHandle)))
        {
            // One play and no more: the voice must start when the delay ends and not be started
            // again on later frames.
            EXPECT_EQ(pxVoice->m_uPlays, c.bStartedAfterOneSecond ? 1u : 0u);
        }
        SoundEvents::StopEvent(&iHandle, 0.0f);
    }
}

TEST_P(SoundEventControllerTest, FadeInAndAFadeOutFromHalfWay)
{
    Kelto_SoundEvent* px = Simple("Swell", true);
    px->m_fFadeInTime = 1.0f;
    s32 iHandle = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(px, &iHandle, nullptr);
    const Controller* pxController = First(iHandle);
    EXPECT_EQ(pxController->GetState(), static_cast<u32>(Controller::STATE_FADING_IN));
    if (const kelto_audio_test::FakeVoice* pxVoice = VoiceOf(pxController))
    {
        EXPECT_FLOAT_EQ(pxVoice->GetVolume(), 0.0f);
    }
    // Half a second of a one-second fade gives position 0.5 and, with the volume rising in a
    // straight line, level 0.5.
    Frames(5, 0.1f);
    EXPECT_NEAR(pxController->GetFadePosition(), 0.5f, 1e-4f);
    if (const kelto_audio_test::FakeVoice* pxVoice = VoiceOf(pxController))
    {
        EXPECT_NEAR(pxVoice->GetVolume(), 0.5f, 1e-4f);
    }
    // Eleven frames are 1.1 s, one more than the fade needs, so that rounding cannot leave it just
    // short of the end.
    Frames(6, 0.1f);
    EXPECT_EQ(pxController->GetState(), static_cast<u32>(Controller::STATE_PLAYING));
    if (const kelto_audio_test::FakeVoice* pxVoice = VoiceOf(pxController))
    {
        EXPECT_NEAR(pxVoice->GetVolume(), 1.0f, 1e-4f);
    }
    SoundEvents::StopEvent(&iHandle, 0.0f);

    // The sample's play length runs out half-way through the fade-in: the fade-out starts at
    // level 0.5 and lasts half the event's fade-out time.
    px->m_fFadeOutTime = 0.4f;
    // The event holds its playables by their base type, so the sample is cast back to reach its
    // length. At 0.45 s it runs out during the fifth frame, when the fade-in stands at 0.5.
    static_cast<Kelto_SoundSample*>(px->m_apxPlayables[0])->m_fPlayLength = 0.45f;
    SoundEvents::PlayEvent(px, &iHandle, nullptr);
    // Fetched again because the controller from the first half of the test ended with its event.
    pxController = First(iHandle);
    Frames(5, 0.1f);
    EXPECT_EQ(pxController->GetState(), static_cast<u32>(Controller::STATE_FADING_OUT));
    EXPECT_NEAR(pxController->GetFadeLength(), 0.4f, 1e-5f);
    // The fade-out is entered part of the way along so that the volume does not jump: level 0.5 is
    // (1 - 0.5) * 0.4 = 0.2 s into it. Starting at zero would leap to full volume first.
    EXPECT_NEAR(pxController->GetFadePosition(), 0.2f, 1e-4f);
    Frame(0.1f);
    EXPECT_EQ(pxController->GetState(), static_cast<u32>(Controller::STATE_FADING_OUT));
    if (const kelto_audio_test::FakeVoice* pxVoice = VoiceOf(pxController))
    {
        // At position 0.3 of 0.4 the level is 1 - 0.3 / 0.4 = 0.25.
        EXPECT_NEAR(pxVoice->GetVolume(), 0.25f, 1e-4f);
    }
    // 0.3 + 0.11 = 0.41 s, just over the fade length, so the event ends in this frame whatever the
    // rounding.
    Frame(0.11f);
    EXPECT_FALSE(SoundEvents::IsEventPlaying(iHandle));
    SoundEvents::StopEvent(&iHandle, 0.0f);
}

TEST_P(SoundEventControllerTest, ARepeatDrawsAgainASequenceKeepsItsFirstDraw)
{
    Kelto_SoundEvent* pxRepeat =
        Event("Rain", {Sample("Drop1"), Sample("Drop2"), Sample("Drop3")}, KELTO_PT_SHUFFLE, true);
    pxRepeat->m_uFlags |= KELTO_SOUNDEVENT_FLAG_REPEAT;
    // A wide range makes two draws unlikely to agree, so a new volume is a sign of a new draw.
    pxRepeat->m_afVolumeRange[0] = 0.1f;
    pxRepeat->m_afVolumeRange[1] = 1.0f;
    s32 iHandle = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(pxRepeat, &iHandle, nullptr);
    std::set<f32> xVolumes;
    for (int i = 0; i < 6; ++i)
    {
        // Looked up again in every pass, since a repeat may put another controller in the place of
        // the one that ended.
        xVolumes.insert(First(iHandle)->GetVolume());
        EndVoices();
        Frame();
    }
    // Six draws are made and one chance match is allowed.
    EXPECT_GE(xVolumes.size(), 5u);
    EXPECT_TRUE(SoundEvents::IsEventPlaying(iHandle));
    SoundEvents::StopEvent(&iHandle, 0.0f);

    // This event does not have the repeat flag, so it runs through its three steps once and ends
    // after the third.
    Kelto_SoundEvent* pxSequence = Event("Steps", {Sample("Step1"), Sample("Step2"), Sample("Step3")}, KELTO_PT_SEQUENTIAL);
    pxSequence->m_afVolumeRange[0] = 0.1f;
    pxSequence->m_afVolumeRange[1] = 1.0f;
    SoundEvents::PlayEvent(pxSequence, &iHandle, nullptr);
    std::vector<f32> afVolumes;
    for (int i = 0; i < 3; ++i)
    {
        // Has to stop the test here, because the next line would use a null pointer if the
        // sequence had ended early.
        ASSERT_NE(First(iHandle), nullptr) << i;
        afVolumes.push_back(First(iHandle)->GetVolume());
        EndVoices();
        Frame();
    }
    // The volume was drawn when the event began and is kept for the steps that follow. The same
    // wide range is used, so equal volumes are no accident.
    EXPECT_FLOAT_EQ(afVolumes[1], afVolumes[0]);
    EXPECT_FLOAT_EQ(afVolumes[2], afVolumes[0]);
    EXPECT_FALSE(SoundEvents::IsEventPlaying(iHandle));
    SoundEvents::StopEvent(&iHandle, 0.0f);
}

TEST_P(SoundEventControllerTest, APlayTimeLimitEndsARepeatingEventOverAllItsRepeats)
{
    Kelto_SoundEvent* px = Event("Bursts", {Sample("Burst")}, KELTO_PT_CYCLE, true);
    px->m_uFlags |= KELTO_SOUNDEVENT_FLAG_REPEAT;
    px->m_afDurationRange[0] = px->m_afDurationRange[1] = 3.0f;
    // Without a fade-out the event ends at the limit itself and not some time after it.
    px->m_fFadeOutTime = 0.0f;
    s32 iHandle = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(px, &iHandle, nullptr);
    for (int i = 0; i < 29; ++i)
    {
        // Ending the voice before every frame forces a repeat each time, so the limit has to hold
        // across many repeats.
        EndVoices();
        Frame(0.1f);
    }
    EXPECT_TRUE(SoundEvents::IsEventPlaying(iHandle));
    // 29 frames of 0.1 s leave 3.0 - 2.9 = 0.1 s. A limit started afresh by each repeat would
    // still show nearly the full three seconds.
    EXPECT_NEAR(First(iHandle)->GetPlayTimeLeft(), 0.1f, 1e-3f);
    Frames(2, 0.1f);
    EXPECT_FALSE(SoundEvents::IsEventPlaying(iHandle));
    // Further frames make sure that the repeat flag does not bring the event back after the limit.
    Frames(5, 0.1f);
    EXPECT_FALSE(SoundEvents::IsEventPlaying(iHandle));
    SoundEvents::StopEvent(&iHandle, 0.0f);
    EXPECT_EQ(SoundEvents::GetNumControllersAllocated(), 0u);
}

TEST_P(SoundEventControllerTest, NestedEventsShareTheParametersAndTheirChildren)
{
    Kelto_SoundEvent* pxInner = Event("Chord", {Sample("NoteA"), Sample("NoteB"), Sample("NoteC")}, KELTO_PT_ALL);
    // Only the middle note is halved, so a factor applied to the wrong child, or to the whole
    // chord, would show in the volumes below.
    static_cast<Kelto_SoundSample*>(pxInner->m_apxPlayables[1])->m_fVolumeFactor = 0.5f;
    Kelto_SoundEvent* pxOuter = Event("Organ", {pxInner}, KELTO_PT_CYCLE, true);
    pxOuter->m_afVolumeRange[0] = pxOuter->m_afVolumeRange[1] = 0.5f;
    s32 iHandle = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(pxOuter, &iHandle, nullptr);
    const Controller* pxFirst = First(iHandle);
    ASSERT_NE(pxFirst, nullptr);
    // The first controller stands for the chord and has the three notes below it. The instance
    // counts it as well, which makes four, but only the notes have voices.
    EXPECT_EQ(pxFirst->CountDescendants(), 3u);
    EXPECT_EQ(SoundEvents::GetInstance(iHandle)->CountControllers(), 4u);
    EXPECT_EQ(SoundEvents::GetInstance(iHandle)->CountVoices(), 3u);
    // The outer event's 0.5 reaches every note through the chord, and the middle one is then
    // halved again: 0.5 * 0.5 = 0.25.
    const f32 afExpected[3] = {0.5f, 0.25f, 0.5f};
    for (u32 u = 0; u < 3; ++u)
        EXPECT_FLOAT_EQ(pxFirst->GetChild(u)->GetVolume(), afExpected[u]) << u;
    EXPECT_EQ(SoundEvents::GetNumControllersAllocated(), 4u);
    // A one-shot chord ends when all its notes have.
    EndVoices();
    Frame();
    // The chord's own controller goes with its last note, before the handle is given back by
    // StopEvent.
    EXPECT_EQ(SoundEvents::GetNumControllersAllocated(), 0u);
    SoundEvents::StopEvent(&iHandle, 0.0f);
}

TEST_P(SoundEventControllerTest, OutOfControllersThePlayableIsSilentAndOneDumpIsWritten)
{
    Kelto_SoundEvent* px = Simple("Wind", true);
    // Two handles more than the pool has controllers. The indices 128 and 129 below are the first
    // ones past the pool only while the constant is 128, which the next check holds fast.
    std::vector<s32> aiHandles(uKELTO_SOUND_EVENT_MAX_CONTROLLERS + 2, KELTO_INVALID_HANDLE);
    for (u32 u = 0; u < uKELTO_SOUND_EVENT_MAX_CONTROLLERS; ++u)
        SoundEvents::PlayEvent(px, &aiHandles[u], nullptr);
    EXPECT_EQ(SoundEvents::GetNumControllersAllocated(), 128u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    SoundEvents::PlayEvent(px, &aiHandles[128], nullptr);
    SoundEvents::PlayEvent(px, &aiHandles[129], nullptr);
    ASSERT_NE(aiHandles[128], KELTO_INVALID_HANDLE);
    // The event still has a handle and an instance, only no controller to sound it. Code that
    // looks up the first controller must therefore allow for null.
    EXPECT_EQ(First(aiHandles[128]), nullptr);
    // Two plays found the pool empty, yet there is one report and one dump, so a game that stays
    // at the limit does not flood the log.
    EXPECT_EQ(m_xAsserts.Count("Run out of sound event controllers; possible leak?"), 1u);
    const std::string sLog = kelto_soundevent_test::ReadSoundEventsLog();
    EXPECT_EQ(kelto_soundevent_test::CountOf(sLog, ">> Start dump of sound event controllers"), 1u) << sLog;
    EXPECT_EQ(kelto_soundevent_test::CountOf(sLog, "- Wind\r\n"), 128u);
    EXPECT_EQ(kelto_soundevent_test::CountOf(sLog, ">> Start dump of sound event instances"), 0u);
    // The two silent events are stopped like the others, since they hold handles too.
    for (s32& ri : aiHandles)
        SoundEvents::StopEvent(&ri, 0.0f);
    EXPECT_EQ(SoundEvents::GetNumControllersAllocated(), 0u);
}

// The pool sizes its elements for this machine; a count entry is a key, a count and a link.
TEST_P(SoundEventControllerTest, PoolsAreSizedForThisMachine)
{
    // Four bytes each for key and count plus the link. The first check follows the size of a
    // pointer; the second holds only where a pointer has eight bytes.
    EXPECT_EQ(sizeof(Kelto_SoundEvent_InstanceCount), 8u + sizeof(void*));
    EXPECT_EQ(sizeof(Kelto_SoundEvent_InstanceCount), 16u);
}

TEST_P(SoundEventControllerTest, DiagnosticsListInstancesByEventHash)
{
    Kelto_SoundEvent* pxLow = Simple("Low", true);
    Kelto_SoundEvent* pxHigh = Simple("High", true);
    Kelto_SoundEvent* pxFar = Simple("Far", true);
    pxFar->m_fOuterRadius = 10.0f;
    Kelto_SoundEvent* pxNest = Event("Nest", {pxLow}, KELTO_PT_CYCLE, true);
    // The dump lists by hash, whatever the names say.
    ASSERT_NE(pxLow->GetHashID(), pxHigh->GetHashID());
    // The event with the lower hash gets three instances, so the line with the count must come
    // first in the dump however the two names happen to hash.
    Kelto_SoundEvent* pxThrice = pxLow->GetHashID() < pxHigh->GetHashID() ? pxLow : pxHigh;
    Kelto_SoundEvent* pxOnce = pxThrice == pxLow ? pxHigh : pxLow;
    std::vector<s32> aiHandles(6, KELTO_INVALID_HANDLE);
    SoundEvents::PlayEvent(pxOnce, &aiHandles[0], nullptr);
    for (u32 u = 1; u < 4; ++u)
        SoundEvents::PlayEvent(pxThrice, &aiHandles[u], nullptr);
    // 100 units out against an outer radius of 10, so the event is range culled. It keeps a handle
    // but uses no controller.
    const Kelto_Vector_3 xAway(100.0f, 0.0f, 0.0f);
    SoundEvents::PlayEvent(pxFar, &aiHandles[4], &xAway);
    SoundEvents::PlayEvent(pxNest, &aiHandles[5], nullptr);
    u32 uActive = 0;
    u32 uMaximum = 0;
    SoundEvents::GetActiveEventCounts(&uActive, &uMaximum);
    // One, three, the culled one and the nested one make 1 + 3 + 1 + 1 = 6.
    EXPECT_EQ(uActive, 6u);
    EXPECT_EQ(uMaximum, 300u);
    SoundEvents::DumpInstances();
    // The second call must add nothing, as the log is expected to hold a single dump.
    SoundEvents::DumpInstances();
    const std::string sLog = kelto_soundevent_test::ReadSoundEventsLog();
    EXPECT_EQ(kelto_soundevent_test::CountOf(sLog, ">> Start dump of sound event instances"), 1u) << sLog;
    EXPECT_NE(sLog.find("Handles used by range culled events {R}:  1\r\n"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("Handles waiting for release :  0\r\n"), std::string::npos) << sLog;
    const std::size_t uThrice = sLog.find("[3] " + std::string(pxThrice->GetName()) + " \r\n");
    // The leading line break ties the match to the start of a line, so the indented entry for
    // "Low" under "Nest" cannot be taken for it.
    const std::size_t uOnce = sLog.find("\n" + std::string(pxOnce->GetName()) + " \r\n");
    ASSERT_NE(uThrice, std::string::npos) << sLog;
    ASSERT_NE(uOnce, std::string::npos) << sLog;
    EXPECT_LT(uThrice, uOnce);
    EXPECT_NE(sLog.find("Far {R}\r\n"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("Nest \r\n>> Low\r\n"), std::string::npos) << sLog;
    // Not the same six as the active events: 1 + 3 for the plain ones, none for the culled one,
    // and 2 for "Nest", which needs one for the inner event and one for its sample.
    EXPECT_NE(sLog.find("6/128 Event Controllers used\r\n"), std::string::npos) << sLog;

    // The page lists the range-culled sound under its own heading only.
    static std::vector<std::string> s_asLines;
    s_asLines.clear();
    const Kelto_SoundEvent_DebugDraw xDraw = {
        [](f32, f32, const char* sz) { s_asLines.push_back(sz); },
        []() { return 1.0f; },
        []() { return 1.0f; },
        [](const Kelto_Vector_3&, Kelto_Vector_2* px) {
            *px = Kelto_Vector_2(0.0f, 0.0f);
            return true;
        },
        [](f32, f32, f32, f32, bool) {},
        [](const Kelto_Vector_3&, f32, u32, u32, u32) { s_asLines.push_back("sphere"); },
    };
    SoundEvents::SetDebugDrawHooks(&xDraw);
    SoundEvents::RenderDebugPage(Kelto_Vector_2(0.0f, 0.0f), Kelto_Vector_2(100.0f, 60.0f));
    const auto Has = [](const std::string& s) { return std::find(s_asLines.begin(), s_asLines.end(), s) != s_asLines.end(); };
    EXPECT_TRUE(Has("Active Sound Events (max 300)       : 6"));
    EXPECT_TRUE(Has("Handles used by range culled events : 1"));
    EXPECT_TRUE(Has("[3] " + std::string(pxThrice->GetName())));
    EXPECT_TRUE(Has(">> Low"));
    EXPECT_TRUE(Has("Range culled events"));
    EXPECT_EQ(std::count(s_asLines.begin(), s_asLines.end(), std::string("Far")), 1);
    EXPECT_TRUE(Has("6/128 Event Controllers used"));
    // Markers: none for sounds without a position or range culled.
    s_asLines.clear();
    // The hooks are still set, so a marker would leave its text or the word "sphere" in the list.
    SoundEvents::RenderInstanceMarkers();
    EXPECT_TRUE(s_asLines.empty());
    // Taken out before xDraw goes out of scope, so that the sound system is not left with hooks
    // from a finished test.
    SoundEvents::SetDebugDrawHooks(nullptr);
    for (s32& ri : aiHandles)
        SoundEvents::StopEvent(&ri, 0.0f);
}

// Bool gives false and true, so every test above runs twice, once with voices and once without.
INSTANTIATE_TEST_SUITE_P(Platforms, SoundEventControllerTest, ::testing::Bool(), kelto_soundevent_test::PlatformName);
