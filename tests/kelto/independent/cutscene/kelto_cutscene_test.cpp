#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_event.h"
#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/entity/cutscene/kelto_serverentity_cutscenecontroller.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/network/kelto_client.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_sound_mixer_preset.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"
#include "tests/kelto/independent/rendering/font_fixture.h"
#include "tests/kelto/independent/sound/kelto_audio_fakevoice.h"

using namespace kelto_triggers_test;

namespace
{
// An actor that only keeps the time it was given.
class ClockActor : public Kelto_Cutscene_Actor
{
public:
    explicit ClockActor(bool bCamera, f32 fEnd = 0.0f) : m_bCamera(bCamera), m_fEnd(fEnd) {}
    void Reset() override { m_fTime = 0.0f; }
    void Stop() override {}
    void Update(f32 fFrameTime) override
    {
        m_fTime += fFrameTime;
        m_afSteps.push_back(fFrameTime);
    }
    bool IsCamera() const override { return m_bCamera; }
    bool GetBoundingBox(Kelto_Bounding_Box& rxBox) override
    {
        rxBox = Kelto_Bounding_Box(0, 1, 0, 1, 0, 1);
        return true;
    }
    f32 GetEndTime() const override { return m_fEnd; }
    u32 GetActorID() const override { return 77; }
    const char* GetActorName() const override { return "Cam"; }
    bool m_bCamera;
    f32 m_fEnd;
    f32 m_fTime = 0.0f;
    std::vector<f32> m_afSteps;
};

Kelto_Cutscene_Event* ScaleEvent(f32 fTime, f32 fScale)
{
    Kelto_Cutscene_Event_TimeScale* px = new Kelto_Cutscene_Event_TimeScale(nullptr);
    px->m_fTriggerTime = fTime;
    px->m_fScale = fScale;
    return px;
}

class HooksDouble : public Kelto_Cutscene_Hooks
{
public:
    HooksDouble() { Install(this); }
    ~HooksDouble() override { Install(nullptr); }
    f32 GetAspectRatio() override { return m_fAspect; }
    void QueueMixerPreset(u32 u, f32) override { m_asCalls.push_back("queue " + std::to_string(u)); }
    void UnqueueMixerPreset(u32 u, f32) override { m_asCalls.push_back("unqueue " + std::to_string(u)); }
    f32 GetScreenWidth() override { return 1000.0f; }
    f32 GetScreenHeight() override { return 500.0f; }
    void DrawScreenQuad(f32 x, f32 y, f32 w, f32 h, u32) override { m_axQuads.push_back({x, y, w, h}); }
    void DrawText(s32, const Kelto_UnicodeChar*, f32, f32, f32, f32, f32, f32, f32, f32, u32 uColour, u32) override
    {
        m_auColours.push_back(uColour);
    }
    bool HasVoice(s32) override { return m_bVoice; }
    bool IsVoicePreparing(s32) override
    {
        ++m_iPreparingAsked;
        m_pxClock->m_iNow += 100000000; // 0.1 s a question
        return true;
    }
    f32 m_fAspect = 1.7777778f;
    bool m_bVoice = false;
    int m_iPreparingAsked = 0;
    FakeClock* m_pxClock = nullptr;
    std::vector<std::string> m_asCalls;
    struct Quad
    {
        f32 x, y, w, h;
    };
    std::vector<Quad> m_axQuads;
    std::vector<u32> m_auColours;
};

// A server machine that runs client entities; the end messages of a cutscene reach the
// recorder as event 13.
class CutsceneTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        TriggerFixture::SetUp();
    }
    void TearDown() override
    {
        Kelto_Cutscene_System::Reset();
        TriggerFixture::TearDown();
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    bool m_bClassifiedListsWereUp = false;
    Kelto_Cutscene& Add(const char* szName, u32 uFlags, f32 fEnd, std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apx = {})
    {
        Kelto_Cutscene* px = Kelto_Cutscene::Create(0, Kelto_String(szName));
        px->Flags = uFlags;
        px->EndTime = fEnd;
        px->SetActors(std::move(apx));
        Kelto_StaticMessage x;
        x.m_usID = FIRST_EVENT_MESSAGE;
        x.m_uTargetGuid = RECORDER;
        px->GetEndMessages().AddMessage(x);
        EXPECT_TRUE(Kelto_Cutscene_System::AddCutscene(px));
        return *px;
    }
    static std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> Actors(ClockActor*& rpx, bool bCamera = false, f32 fEnd = 0.0f)
    {
        std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apx;
        rpx = new ClockActor(bCamera, fEnd);
        apx.emplace_back(rpx);
        return apx;
    }
    size_t EndsArrived()
    {
        Kelto_StaticMessage_System::Update();
        Kelto_Entity_System::Update();
        Kelto_StaticMessage_System::Update();
        return Arrived().size();
    }
};
} // namespace

TEST_F(CutsceneTest, PlayWithUpdateRunsOnceInItsFrameThenAdvances)
{
    Frame(0.05);
    Kelto_Cutscene& x = Add("Once", 0, 0.0f);
    x.Play(true);
    const f32 fAfterPlay = x.Timer;
    EXPECT_NEAR(Kelto_Timers::GetGameFrameTime(), fAfterPlay, 1e-6f);
    x.Update(-1.0f);
    EXPECT_EQ(fAfterPlay, x.Timer);
    Frame(0.05);
    x.Update(-1.0f);
    EXPECT_NEAR(fAfterPlay + Kelto_Timers::GetGameFrameTime(), x.Timer, 1e-6f);
    EXPECT_TRUE(Kelto_Cutscene_System::IsPlayingSetMember(&x));
}

TEST_F(CutsceneTest, EndTimeClampsTheLastFrameAndTheNextUpdateSendsEndMessagesOnlyOnTheServer)
{
    struct Row
    {
        bool bServer;
        size_t uExpected;
    };
    for (const Row& r : {Row{true, 1u}, Row{false, 0u}})
    {
        SCOPED_TRACE(r.bServer ? "server" : "no network");
        if (!r.bServer)
            Kelto_Network::Shutdown();
        Arrived().clear();
        ClockActor* pxActor = nullptr;
        Kelto_Cutscene& x = Add(r.bServer ? "EndS" : "EndC", 0, 10.0f, Actors(pxActor));
        x.Play(false);
        x.Update(9.9f);
        x.Update(0.3f);
        EXPECT_EQ(10.0f, x.Timer);
        EXPECT_NEAR(0.1f, pxActor->m_afSteps.back(), 1e-5f);
        EXPECT_TRUE(x.IsPlaying());
        EXPECT_EQ(0u, EndsArrived());
        x.Update(0.3f);
        EXPECT_FALSE(x.IsPlaying());
        EXPECT_EQ(r.uExpected, EndsArrived());
        EXPECT_FALSE(Kelto_Cutscene_System::IsPlayingSetMember(&x));
    }
}

TEST_F(CutsceneTest, LoopToStartTimeWrapsWithoutJumpingInsideTheRestart)
{
    ClockActor* pxActor = nullptr;
    Kelto_Cutscene& x =
        Add("Loop", Kelto_Cutscene::FLAG_LOOP | Kelto_Cutscene::FLAG_LOOP_TO_START_TIME, 5.0f, Actors(pxActor));
    x.Play(false);
    x.StartTime = 2.0f;
    x.Update(4.9f);
    x.Update(0.3f);
    EXPECT_NEAR(2.2f, x.Timer, 1e-5f);
    EXPECT_EQ(2.0f, x.StartTime);
    EXPECT_TRUE(x.IsPlaying());
    // The restart plays from 0 and the actor catches up to 2.2 in one step.
    EXPECT_NEAR(2.2f, pxActor->m_fTime, 1e-5f);
    EXPECT_NEAR(2.2f, pxActor->m_afSteps.back(), 1e-5f);
    EXPECT_EQ(0u, EndsArrived());
}

TEST_F(CutsceneTest, EndlessCutsceneEndsOnlyBySkipWhichFinishesIt)
{
    Kelto_Cutscene& x = Add("Endless", 0, 0.0f);
    x.Play(false);
    x.Update(1000.0f);
    EXPECT_TRUE(x.IsPlaying());
    x.Skip();
    EXPECT_FALSE(x.IsPlaying());
    EXPECT_EQ(1u, EndsArrived());

    Arrived().clear();
    Kelto_Cutscene& y = Add("Timed", 0, 4.0f);
    y.Play(false);
    y.Skip();
    EXPECT_FALSE(y.IsPlaying());
    EXPECT_EQ(4.0f, y.Timer);
    EXPECT_EQ(1u, EndsArrived());
}

TEST_F(CutsceneTest, AdvanceToTimeReplaysEarlierTimesAndTakesNoBadStartTime)
{
    ClockActor* pxActor = nullptr;
    Kelto_Cutscene& x = Add("Advance", 0, 20.0f, Actors(pxActor));
    x.Play(false);
    x.AdvanceToTime(6.0f);
    EXPECT_EQ(6.0f, x.Timer);
    x.AdvanceToTime(2.0f);
    EXPECT_EQ(2.0f, x.Timer);
    EXPECT_NEAR(2.0f, pxActor->m_fTime, 1e-6f);
    for (f32 fBad : {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(), -3.0f})
    {
        Kelto_TestAssertCapture xAsserts;
        x.Play(false);
        x.AdvanceToTime(fBad);
        EXPECT_EQ(0.0f, x.Timer);
        x.Update(1.0f);
        EXPECT_EQ(1.0f, x.Timer);
    }
}

TEST_F(CutsceneTest, MixerPresetOfDefaultOnlyUnqueuesTheCurrentOne)
{
    HooksDouble xHooks;
    Kelto_Cutscene& x = Add("Mixer", 0, 0.0f);
    x.SetMixerPreset(0x1234u);
    x.SetMixerPreset(0x1234u);
    x.SetMixerPreset(Kelto_GetHashID("default"));
    EXPECT_EQ((std::vector<std::string>{"queue 4660", "unqueue 4660"}), xHooks.m_asCalls);
    EXPECT_EQ(0u, x.ActiveMixerPreset);
}

// Without a double the cutscene's preset goes onto the sound mixer's stack and comes off it
// again, and the soundtrack follows the cutscene channel's volume, or "Master"'s without one.
TEST_F(CutsceneTest, TheMixerPresetAndSoundtrackVolumeAreTheSoundMixers)
{
    Kelto_Sound_Mixer_System::Initialise();
    Kelto_Sound_Mixer_Channel* pxMaster = Kelto_Sound_Mixer_System::CreateChannel("Master");
    pxMaster->SetOutput("Master");
    Kelto_Sound_Mixer_System::CreatePreset("Default");
    Kelto_Sound_Mixer_System::ApplyPreset(uMIXER_HASHID_DEFAULT, 0.0f);
    Kelto_Sound_Mixer_Preset* pxPreset = Kelto_Sound_Mixer_System::CreatePreset("CutsceneQuiet");
    pxPreset->m_ucPriority = 5;
    Kelto_Sound_Mixer_System::Update();
    Kelto_Cutscene& x = Add("MixerReal", 0, 0.0f);
    const u32 uQuiet = Kelto_GetHashID("CutsceneQuiet");
    x.SetMixerPreset(uQuiet);
    EXPECT_TRUE(Kelto_Sound_Mixer_System::IsPresetQueued(uQuiet));
    x.SetMixerPreset(Kelto_GetHashID("default"));
    EXPECT_FALSE(Kelto_Sound_Mixer_System::IsPresetQueued(uQuiet));
    Kelto_Cutscene_Hooks& rxHooks = Kelto_Cutscene_Hooks::Get();
    EXPECT_FLOAT_EQ(rxHooks.GetSoundtrackMixerVolume(), Kelto_Sound_Mixer_System::GetChannelVolume(pxMaster));
    Kelto_Sound_Mixer_Channel* pxCutscene = Kelto_Sound_Mixer_System::CreateChannel("cutscene");
    pxCutscene->SetOutput("Master");
    pxCutscene->SetVolume(0.25f);
    Kelto_Sound_Mixer_System::Update();
    EXPECT_FLOAT_EQ(rxHooks.GetSoundtrackMixerVolume(), 0.25f * Kelto_Sound_Mixer_System::GetChannelVolume(pxMaster));
    Kelto_Sound_Mixer_System::Shutdown();
    EXPECT_FLOAT_EQ(rxHooks.GetSoundtrackMixerVolume(), 1.0f);
}

TEST_F(CutsceneTest, EndTimeFollowsTheTimeScaleEvents)
{
    struct Row
    {
        f32 fStart;
        std::vector<std::pair<f32, f32>> axEvents;
        f32 fPlayed;
        f32 fEnd;
    };
    const Row axRows[] = {
        {0.0f, {}, 3.0f, 3.0f},
        {1.0f, {}, 3.0f, 4.0f},
        // Half speed from 2: two real seconds after it cover one of the timeline.
        {0.0f, {{2.0f, 0.5f}}, 4.0f, 3.0f},
        // Double speed from 1, normal again at 5: the played time runs out before 5.
        {0.0f, {{1.0f, 2.0f}, {5.0f, 1.0f}}, 2.0f, 3.0f},
        {0.0f, {{1.0f, 2.0f}, {5.0f, 1.0f}}, 4.0f, 6.0f},
    };
    for (const Row& r : axRows)
    {
        Kelto_Cutscene x(Kelto_String("Scale"));
        std::vector<std::unique_ptr<Kelto_Cutscene_Event>> apx;
        for (const std::pair<f32, f32>& e : r.axEvents)
            apx.emplace_back(ScaleEvent(e.first, e.second));
        x.SetEvents(std::move(apx));
        x.StartTime = r.fStart;
        x.ScaleEndTimeByTimeScaleEvents(r.fPlayed);
        EXPECT_NEAR(r.fEnd, x.EndTime, 1e-5f) << r.fPlayed << " s from " << r.fStart;
    }
}

TEST_F(CutsceneTest, SoundtrackWaitForAPreparingVoiceEndsAfterASecond)
{
    HooksDouble xHooks;
    xHooks.m_bVoice = true;
    xHooks.m_pxClock = &m_xClock;
    Kelto_Audio_PlatformHooks xAudio = Kelto_Audio_System::GetPlatformHooks();
    xAudio.pfCreateStreamVoice = [](u32, bool, bool, f32) { return (s32)5; };
    xAudio.pfReleaseVoice = [](s32) {};
    Kelto_Audio_System::SetPlatformHooks(&xAudio);
    Kelto_Cutscene& x = Add("Music", 0, 0.0f);
    x.SoundtrackName = Kelto_String("Intro_Music");
    x.m_bHasSoundtrack = true;
    x.Play(false);
    Kelto_Audio_System::SetPlatformHooks(nullptr);
    EXPECT_GE(xHooks.m_iPreparingAsked, 10);
    EXPECT_LE(xHooks.m_iPreparingAsked, 11);
    EXPECT_TRUE(x.WaitingForSoundtrack);
    EXPECT_EQ(&x, Kelto_Cutscene_System::GetSoundtrackCutscene());
    x.Update(1.0f);
    EXPECT_EQ(0.0f, x.Timer);
    x.Stop();
    EXPECT_EQ(-1, x.SoundtrackHandle);
    EXPECT_EQ(nullptr, Kelto_Cutscene_System::GetSoundtrackCutscene());
}

namespace
{
// A soundtrack stream that answers "preparing" to its first questions.
class SoundtrackVoice : public kelto_audio_test::FakeVoice
{
public:
    bool IsPreparing() override
    {
        if (m_iPreparingAnswers > 0)
        {
            --m_iPreparingAnswers;
            return true;
        }
        return m_bPreparing;
    }
    int m_iPreparingAnswers = 0;
};
SoundtrackVoice* g_pxSoundtrackVoice = nullptr;
} // namespace

TEST_F(CutsceneTest, TheEngineHooksHoldASyncedCutsceneUntilItsSoundtrackVoiceHasPreparedThenStartIt)
{
    SoundtrackVoice xVoice;
    xVoice.m_iPreparingAnswers = 3;
    g_pxSoundtrackVoice = &xVoice;
    Kelto_Audio_PlatformHooks xAudio = Kelto_Audio_System::GetPlatformHooks();
    xAudio.pfCreateStreamVoice = [](u32, bool, bool, f32) { return (s32)5; };
    xAudio.pfReleaseVoice = [](s32) {};
    xAudio.pfGetVoice = [](s32 i) -> Kelto_Audio_Voice* { return i == 5 ? g_pxSoundtrackVoice : nullptr; };
    Kelto_Audio_System::SetPlatformHooks(&xAudio);
    Kelto_Cutscene& x = Add("Music", 0, 0.0f);
    x.SoundtrackName = Kelto_String("Intro_Music");
    x.m_bHasSoundtrack = true;
    x.SoundtrackVolume = 0.5f;
    x.Play(false);
    // Play reads the stream's first buffers; the synced timeline then waits for its update.
    EXPECT_EQ(0, xVoice.m_iPreparingAnswers);
    EXPECT_EQ(0u, xVoice.m_uPlays);
    EXPECT_TRUE(x.WaitingForSoundtrack);
    EXPECT_FLOAT_EQ(0.5f * Kelto_Cutscene_Hooks::Get().GetSoundtrackMixerVolume(), xVoice.GetVolume());

    xVoice.m_bPreparing = true;
    x.Update(0.5f);
    x.Update(0.5f);
    EXPECT_EQ(0u, xVoice.m_uPlays);
    EXPECT_EQ(0.0f, x.Timer);
    xVoice.m_bPreparing = false;
    x.Update(0.5f);
    EXPECT_EQ(1u, xVoice.m_uPlays);
    EXPECT_FALSE(x.WaitingForSoundtrack);
    x.Update(0.5f);
    EXPECT_EQ(1u, xVoice.m_uPlays);
    EXPECT_FLOAT_EQ(0.5f, x.Timer);

    // A handle whose voice has gone lets the timeline run without it.
    x.Stop();
    g_pxSoundtrackVoice = nullptr;
    xVoice.m_iPreparingAnswers = 1;
    x.Play(false);
    EXPECT_EQ(1, xVoice.m_iPreparingAnswers);
    EXPECT_FALSE(Kelto_Cutscene_Hooks::Get().HasVoice(x.SoundtrackHandle));
    x.Stop();
    Kelto_Audio_System::SetPlatformHooks(nullptr);
}

TEST_F(CutsceneTest, TheEngineHooksDrawTextInItsScreenBoxWithTheDefaultFontForAHandleOfNone)
{
    FontSystemFixture xFonts;
    ASSERT_TRUE(xFonts.Load({AsciiFont("Subtitles")}));
    Kelto_Assert_NewIgnoreGeneration();
    // Centred in the box (flag 4) of the lower eighth of the 800 x 600 screen, in normalised units (flag 1).
    Kelto_Cutscene_Hooks::Get().DrawText(-1, u"Hello", 0.06f, 0.875f, 0.94f, 1.0f, 0.0f, 0.0f, 0.75f, 1.0f,
                                         0x80FFFFFFu, 0x105u);
    ASSERT_EQ(5u, RecordedQuads().size());
    std::string sText;
    for (const RecordedQuad& q : RecordedQuads())
    {
        sText += static_cast<char>(QuadCharacter(q));
        EXPECT_EQ(0x80FFFFFFu, q.uColour);
        EXPECT_GE(q.fY0, 0.875f * 600.0f);
    }
    EXPECT_EQ("Hello", sText);
    EXPECT_FLOAT_EQ(400.0f, (RecordedQuads().front().fX0 + RecordedQuads().back().fX1) / 2.0f);
}

TEST_F(CutsceneTest, CaptionFadesInAndOutOverAQuarterSecond)
{
    HooksDouble xHooks;
    Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::AddPage(Kelto_GetHashID("cutscene"), 1, 64);
    ASSERT_TRUE(pxPage);
    pxPage->AddString(0x51A7B010u, u"Hello");
    Kelto_Cutscene& x = Add("Caption", 0, 0.0f);
    x.Play(false);
    x.Update(1.0f);
    x.ShowCaption(0x51A7B010u, 3.0f);
    for (f32 fStep : {0.1f, 0.9f, 0.9f, 0.2f})
    {
        x.Update(fStep);
        x.DrawCaption();
    }
    // At 1.1, 2.0, 2.9 and 3.1 (past the end: nothing).
    ASSERT_EQ((size_t)3, xHooks.m_auColours.size());
    EXPECT_EQ((u32)std::lrintf(0.4f * 255.0f), xHooks.m_auColours[0] >> 24);
    EXPECT_EQ(255u, xHooks.m_auColours[1] >> 24);
    EXPECT_EQ((u32)std::lrintf(0.4f * 255.0f), xHooks.m_auColours[2] >> 24);
    EXPECT_EQ(0x00FFFFFFu, xHooks.m_auColours[1] & 0x00FFFFFFu);
    Kelto_HashedLocalisedText::ReleaseAll();
}

// The playing set while it is walked.
TEST_F(CutsceneTest, StartsAndStopsDuringAWalkWaitForTheNextUpdate)
{
    Kelto_Cutscene& a = Add("A", 0, 0.0f);
    Kelto_Cutscene& b = Add("B", 0, 0.0f);
    Kelto_Cutscene& c = Add("C", 0, 0.0f);
    a.Play(false);
    c.Play(false);
    struct Walk
    {
        Kelto_Cutscene* pxA;
        Kelto_Cutscene* pxB;
        Kelto_Cutscene* pxC;
        bool bDone = false;
    } xWalk{&a, &b, &c};
    Kelto_Cutscene_System::ForEachPlayingCutscene(
        [](u32, Kelto_Cutscene*, void* p) {
            Walk& w = *static_cast<Walk*>(p);
            if (w.bDone)
                return true;
            w.bDone = true;
            w.pxB->Play(false);    // joins at the next update
            w.pxA->Stop();         // started before the walk: leaves at the next update
            w.pxC->Stop();         // stopped and started again within the walk: stays
            w.pxC->Play(false);
            return true;
        },
        &xWalk);
    EXPECT_FALSE(Kelto_Cutscene_System::IsPlayingSetMember(&b));
    EXPECT_TRUE(Kelto_Cutscene_System::IsPlayingSetMember(&a));
    Kelto_Cutscene_System::Update();
    EXPECT_TRUE(Kelto_Cutscene_System::IsPlayingSetMember(&b));
    EXPECT_FALSE(Kelto_Cutscene_System::IsPlayingSetMember(&a));
    EXPECT_TRUE(Kelto_Cutscene_System::IsPlayingSetMember(&c));

    // Started and stopped within one walk: never joins.
    Kelto_Cutscene& d = Add("D", 0, 0.0f);
    Kelto_Cutscene_System::ForEachPlayingCutscene(
        [](u32, Kelto_Cutscene*, void* p) {
            Kelto_Cutscene* pxD = static_cast<Kelto_Cutscene*>(p);
            pxD->Play(false);
            pxD->Stop();
            return false;
        },
        &d);
    Kelto_Cutscene_System::Update();
    EXPECT_FALSE(Kelto_Cutscene_System::IsPlayingSetMember(&d));

    // StopAllCutscenes stops a cutscene still waiting to join, and finishes it.
    Arrived().clear();
    Kelto_Cutscene& e = Add("E", 0, 0.0f);
    Kelto_Cutscene_System::ForEachPlayingCutscene(
        [](u32, Kelto_Cutscene*, void* p) {
            static_cast<Kelto_Cutscene*>(p)->Play(false);
            return false;
        },
        &e);
    Kelto_Cutscene_System::StopAllCutscenes();
    EXPECT_FALSE(e.IsPlaying());
    EXPECT_EQ(0, Kelto_Cutscene_System::GetNumberOfPlayingCutscenes());
    EXPECT_EQ(3u, EndsArrived()); // b, c and e
}

TEST_F(CutsceneTest, LetterboxBarsFollowTheScreenShape)
{
    HooksDouble xHooks;
    struct Row
    {
        f32 fAspect;
        f32 fWidth;
        f32 fHeight;
    };
    const Row axRows[] = {
        {4.0f / 3.0f, 1.0f, 0.75f * (16.0f / 9.0f) / 2.35f},
        {16.0f / 9.0f, 1.0f, (16.0f / 9.0f) / 2.35f},
        {21.0f / 9.0f, (16.0f / 9.0f) / (21.0f / 9.0f), (16.0f / 9.0f) / 2.35f},
    };
    for (const Row& r : axRows)
    {
        xHooks.m_fAspect = r.fAspect;
        f32 w = 0.0f, h = 0.0f;
        Kelto_Cutscene_System::GetLetterboxScales(w, h);
        EXPECT_NEAR(r.fWidth, w, 1e-5f) << r.fAspect;
        EXPECT_NEAR(r.fHeight, h, 1e-5f) << r.fAspect;
        xHooks.m_axQuads.clear();
        Kelto_Cutscene_System::DrawLetterbox();
        EXPECT_EQ(r.fWidth < 1.0f ? 4u : 2u, xHooks.m_axQuads.size()) << r.fAspect;
        EXPECT_NEAR((1.0f - h) / 2.0f * 500.0f, xHooks.m_axQuads[0].h, 1e-2f);
    }
}

TEST_F(CutsceneTest, SkipsNeedTheFlagAndRelayedSkipsPassOverTheRest)
{
    EXPECT_TRUE(Kelto_Cutscene_System::CanSkipCameraCutscenes(1.0f));
    ClockActor* pxCam1 = nullptr;
    ClockActor* pxCam2 = nullptr;
    Kelto_Cutscene& free = Add("Free", Kelto_Cutscene::FLAG_SKIPPABLE, 0.0f, Actors(pxCam1, true));
    Kelto_Cutscene& fixed = Add("Fixed", 0, 0.0f, Actors(pxCam2, true));
    free.Play(false);
    free.Update(2.0f);
    EXPECT_TRUE(Kelto_Cutscene::IsCameraCutscenePlaying());
    EXPECT_TRUE(Kelto_Cutscene_System::CanSkipCameraCutscenes(1.0f));
    EXPECT_FALSE(Kelto_Cutscene_System::CanSkipCameraCutscenes(3.0f));
    fixed.Play(false);
    fixed.Update(2.0f);
    EXPECT_FALSE(Kelto_Cutscene_System::CanSkipCameraCutscenes(1.0f));
    // A player's skip relayed by the server reaches this machine's client handler.
    Kelto_Message* pxSkip = Kelto_Network::AllocateMessage(KELTO_MSG_SKIP_CUTSCENES, 0, 0);
    pxSkip->SetToGuid(KELTO_GUID_OTHER_PLAYERS_CLIENTMACHINES);
    pxSkip->SetFromGuid(1001);
    pxSkip->SetReceivedFrom(1);
    Kelto_Client::HandleMessage(pxSkip);
    Kelto_Network::FreeMessage(pxSkip);
    EXPECT_FALSE(free.IsPlaying());
    EXPECT_TRUE(fixed.IsPlaying());
    EXPECT_EQ(1u, EndsArrived());
    Kelto_Cutscene_System::SkipCameraCutscenes();
    EXPECT_FALSE(fixed.IsPlaying());
    EXPECT_FALSE(Kelto_Cutscene::IsCameraCutscenePlaying());
}

TEST_F(CutsceneTest, SecondSoundtrackOwnerTakesTheSlotAndRenameRekeys)
{
    Kelto_Cutscene& a = Add("First", 0, 0.0f);
    Kelto_Cutscene& b = Add("Second", 0, 0.0f);
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Cutscene_System::SetSoundtrackCutscene(&a, true);
        Kelto_Cutscene_System::SetSoundtrackCutscene(&b, true);
        EXPECT_EQ(1u, xAsserts.Reports().size());
    }
    Kelto_Cutscene_System::SetSoundtrackCutscene(&a, false);
    EXPECT_EQ(&b, Kelto_Cutscene_System::GetSoundtrackCutscene());
    Kelto_Cutscene_System::SetSoundtrackCutscene(&b, false);
    EXPECT_EQ(nullptr, Kelto_Cutscene_System::GetSoundtrackCutscene());

    a.Play(false);
    EXPECT_FALSE(Kelto_Cutscene_System::RenameCutscene("First", "Second"));
    EXPECT_TRUE(Kelto_Cutscene_System::RenameCutscene("First", "Renamed"));
    EXPECT_EQ(nullptr, Kelto_Cutscene_System::FindCutscene("First"));
    EXPECT_EQ(&a, Kelto_Cutscene_System::FindCutscene("Renamed"));
    EXPECT_TRUE(Kelto_Cutscene_System::IsPlayingSetMember(&a));
    a.Stop();
    EXPECT_EQ(0, Kelto_Cutscene_System::GetNumberOfPlayingCutscenes());
}

namespace
{
const u32 LOGIC_CONTROLLER = 11050;

// The controller entity of the level: version 7, active, the cutscene's name, no flags, time 0,
// every event.
Kelto_ServerEntity_CutsceneController* LoadController(const char* szName)
{
    Kelto_ServerEntity_CutsceneController* px =
        static_cast<Kelto_ServerEntity_CutsceneController*>(Kelto_ServerEntity_CutsceneController::Create(LOGIC_CONTROLLER));
    Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
             x << 7u;
             ServerEntityPart(x, true, false);
             x.WriteStringObject(Kelto_String(szName));
             x << 0u << 0.0f << 0xFFFFFFFFu;
         }));
    return px;
}

bool Handle(Kelto_Entity* pxEntity, u16 usID, s32 iFromMachine)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, pxEntity->GetClassification());
    pxMessage->SetToGuid(pxEntity->GetGuid());
    pxMessage->SetFromGuid(pxEntity->GetGuid());
    if (iFromMachine >= 0)
        pxMessage->SetReceivedFrom(iFromMachine);
    const bool bHandled = pxEntity->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    return bHandled;
}
} // namespace

// The server machine runs client entities: the controller's activation reaches its own client
// controller, which plays the cutscene, and the end messages go out once, when it ends here.
TEST_F(CutsceneTest, OnAServerThatIsAClientTheControllersPlayTheCutsceneAndItsEndIsSentOnce)
{
    Kelto_Cutscene& x = Add("Cutscene_Logic", Kelto_Cutscene::FLAG_AUTO_START, 2.0f);
    Kelto_Cutscene_System::Initialise();
    Kelto_ServerEntity_CutsceneController* pxServer = LoadController("Cutscene_Logic");
    ASSERT_TRUE(Handle(pxServer, KELTO_MSG_ACTIVATE, -1));
    ASSERT_TRUE(x.IsPlaying()) << "the start reached this machine's client controller";
    Kelto_Entity* pxClient = Kelto_Entity_System::FindClientEntity(LOGIC_CONTROLLER, true);
    ASSERT_NE(nullptr, pxClient);

    // Another machine reports that its copy ended: the copy here plays on.
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(Handle(pxServer, KELTO_MSG_DEACTIVATE, 1));
        EXPECT_TRUE(xAsserts.Has("dropped while it plays here")) << xAsserts.Text();
    }
    EXPECT_TRUE(x.IsPlaying());

    for (int i = 0; i < 20 && x.IsPlaying(); ++i)
        Pass(0.125);
    EXPECT_FALSE(x.IsPlaying());
    EXPECT_EQ(2.0f, x.Timer);
    for (int i = 0; i < 8; ++i)
        Pass(0.125);
    EXPECT_EQ(1u, Arrived().size());
    EXPECT_EQ(0, Kelto_Cutscene_System::GetNumberOfPlayingCutscenes());
    Kelto_Cutscene_System::Shutdown();
}

TEST_F(CutsceneTest, ProfilingIsAskedOnlyOnTheServerOfTheControllerWhateverItsCase)
{
    Kelto_Cutscene& x = Add("Cutscene_Logic", 0, 2.0f);
    Kelto_Cutscene_System::Initialise();
    LoadController("CUTSCENE_LOGIC");
    Kelto_Cutscene_System::ProfileCutscene(Kelto_GetHashID("Cutscene_Logic"));
    for (int i = 0; i < 2 && !x.IsPlaying(); ++i)
        Pass(0.125);
    ASSERT_TRUE(x.IsPlaying()) << "the controller was asked and started its clients with profiling";
    ASSERT_NE(nullptr, x.GetProfile());
    EXPECT_TRUE(x.GetProfile()->m_bActive);
    x.Stop();
    EXPECT_FALSE(x.GetProfile()->m_bActive);

    Kelto_Network::Shutdown();
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Cutscene_System::ProfileCutscene(Kelto_GetHashID("Cutscene_Logic"));
        EXPECT_TRUE(xAsserts.Has("Clients shouldn't receive this message.")) << xAsserts.Text();
        x.SetProfiling(true);
        EXPECT_TRUE(xAsserts.Has("Shouldn't be activating cutscene profiling on server-only machines."));
    }
    EXPECT_FALSE(x.GetProfile()->m_bActive);
    Pass(0.125);
    EXPECT_FALSE(x.IsPlaying());
    Kelto_Cutscene_System::Shutdown();
}

TEST(CutsceneHooksTest, TheTriangleCountProfiledIsTheRenderersOverAllPasses)
{
    Kelto_Cutscene_Hooks::Install(nullptr);
    Kelto_Primitive_Render::SetPassTriangleCount(0, 40);
    Kelto_Primitive_Render::SetPassTriangleCount(KELTO_PRIMITIVE_RENDER_NUM_PASSES - 1, 2);
    EXPECT_EQ(Kelto_Cutscene_Hooks::Get().GetTriangleCount(), 42u);
    Kelto_Primitive_Render::SetPassTriangleCount(0, 0);
    Kelto_Primitive_Render::SetPassTriangleCount(KELTO_PRIMITIVE_RENDER_NUM_PASSES - 1, 0);
    EXPECT_EQ(Kelto_Cutscene_Hooks::Get().GetTriangleCount(), 0u);
}
