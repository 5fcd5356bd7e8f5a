/*
 * Tests the video player's state machine, its deferred deletion, its screen layout, its debug
 * texts and its use of audio voices, with fakes for the platform player and the audio systems. The
 * fakes are free functions in two hook tables that log into objects owned by the fixture, reached
 * through g_pxFakePlayer and g_pxFakeAudio. A test usually takes a player from Opened, which plays
 * the platform's part up to STATE_OPENED, then calls Update and compares the logged calls. Time
 * scale, aspect ratio, hooks and player storage are global, so the fixture puts them back after
 * each test. One test runs a job on a second thread, so the call log is locked.
 */
#include "kelto/independent/fmv/kelto_videototexture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/fmv/kelto_videototexture_system.h"
#include "support/kelto_test_asserts.h"

namespace
{
// A platform player that does what the test tells it: the states it moves to and every call
// it is given, in order.
struct FakePlayerPlatform
{
    // Reached through the locked functions below, because a worker thread reads the log while the
    // main thread may be adding to it.
    std::vector<std::string> asCalls;
    std::mutex xCallsLock;
    bool bOpenResult = true;
    // Run in the middle of a worker job, which lets a test act at the moment the player is busy.
    // When empty, decoding does nothing.
    std::function<void(Kelto_VideoToTexture*)> pfnDecode;

    void Record(const std::string& s)
    {
        std::lock_guard<std::mutex> xLock(xCallsLock);
        asCalls.push_back(s);
    }
    // Returns a copy, so the caller can walk through it without holding the lock.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> xLock(xCallsLock);
        return asCalls;
    }
    // Hands over the log and leaves it empty in one locked step, so no call can fall between the
    // reading and the clearing. Each use therefore shows just the calls since the last one.
    std::vector<std::string> TakeCalls()
    {
        std::lock_guard<std::mutex> xLock(xCallsLock);
        std::vector<std::string> a;
        a.swap(asCalls);
        return a;
    }
};
FakePlayerPlatform* g_pxFakePlayer = nullptr;

// Leaves the state as it is, so a test has to set STATE_READY_TO_OPEN itself before it opens a
// player.
bool FakeCreate(Kelto_VideoToTexture*) { return true; }
void FakeDestroy(Kelto_VideoToTexture*) { g_pxFakePlayer->Record("destroy"); }
bool FakeOpen(Kelto_VideoToTexture* p, const char* szName, const void*, u32, s32, s32)
{
    g_pxFakePlayer->Record("open");
    if (!g_pxFakePlayer->bOpenResult)
        return false;
    p->SetFileName(szName);
    p->SetState(Kelto_VideoToTexture::STATE_OPENING);
    return true;
}
bool FakePlay(Kelto_VideoToTexture* p)
{
    g_pxFakePlayer->Record("play");
    p->SetState(Kelto_VideoToTexture::STATE_PLAYING);
    return true;
}
bool FakePause(Kelto_VideoToTexture* p)
{
    g_pxFakePlayer->Record("pause");
    p->SetState(Kelto_VideoToTexture::STATE_PAUSED);
    return true;
}
bool FakeSeek(Kelto_VideoToTexture*, f32 f)
{
    // The cast drops the fraction, so a seek to 2.5 would be logged as "seek 2".
    g_pxFakePlayer->Record("seek " + std::to_string(static_cast<int>(f)));
    return true;
}
bool FakeSetRate(Kelto_VideoToTexture*, f32 f)
{
    // Truncated in the same way: a rate of 0.5 is logged as "rate 0" and 1.0 as "rate 1".
    g_pxFakePlayer->Record("rate " + std::to_string(static_cast<int>(f)));
    return true;
}
void FakeUpdate(Kelto_VideoToTexture*) {}
void FakeRender(Kelto_VideoToTexture*) {}
void FakeDeleteLater(Kelto_VideoToTexture*) { g_pxFakePlayer->Record("delete later"); }
f32 FakeGetTime(Kelto_VideoToTexture*) { return 0.0f; }
void FakeStarted(Kelto_VideoToTexture*) { g_pxFakePlayer->Record("started"); }
void FakeDecode(Kelto_VideoToTexture* p)
{
    if (g_pxFakePlayer->pfnDecode)
        g_pxFakePlayer->pfnDecode(p);
}
f32 FakeFill(Kelto_VideoToTexture*) { return 0.0f; }
void FakeLevels(Kelto_VideoToTexture*, f32* a, f32* b)
{
    *a = 1.5f;
    *b = 2.0f;
}
// Filled by position, so the order must follow the hook struct; FakePlay and FakePause could be
// swapped without a compile error.
const Kelto_VideoToTexture_PlatformHooks g_xFakePlayerHooks = {
    &FakeCreate, &FakeDestroy, &FakeOpen,   &FakePlay,    &FakePause,   &FakeSeek,   &FakeSetRate, &FakeUpdate,
    &FakeRender, &FakeDeleteLater, &FakeGetTime, &FakeStarted, &FakeDecode, &FakeFill, &FakeLevels,
};

// Audio systems that hand out voices from a table and remember what they were asked.
struct FakeAudio
{
    // Voices are never taken out, not even on release, so the size is the number made so far.
    std::vector<Kelto_VideoToTexture_SubmixVoice> axVoices;
    std::vector<s32> aiOutputs;
    std::vector<s32> aiReleased;
    std::vector<u32> auQueued, auUnqueued;
    // Source voice last given to FakeOutputs; -1 means that no outputs have been set.
    s32 iOutputsSource = -1;
    bool bCreateFails = false;
};
FakeAudio* g_pxFakeAudio = nullptr;

bool FakeQueue(u32 u, f32)
{
    g_pxFakeAudio->auQueued.push_back(u);
    return true;
}
bool FakeUnqueue(u32 u, f32)
{
    g_pxFakeAudio->auUnqueued.push_back(u);
    return true;
}
f32 FakeVolume(u32) { return 0.5f; }
s32 FakeCreateSubmix()
{
    if (g_pxFakeAudio->bCreateFails)
        return -1;
    // The flags start out as the opposite of what a set-up voice should have, so the test can tell
    // that the player wrote both.
    g_pxFakeAudio->axVoices.push_back({true, false, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f});
    // A handle is 100 plus the index in the table: the first voice is 100 and the second 101, well
    // apart from the source voice handles the tests use.
    return 100 + static_cast<s32>(g_pxFakeAudio->axVoices.size()) - 1;
}
Kelto_VideoToTexture_SubmixVoice* FakeGetSubmix(s32 i)
{
    // A handle below 100 wraps to a huge unsigned number, so the single comparison refuses handles
    // on both sides of the range. The pointer returned is good until the next voice is made, since
    // growing the vector may move the voices.
    const u32 u = static_cast<u32>(i - 100);
    return u < g_pxFakeAudio->axVoices.size() ? &g_pxFakeAudio->axVoices[u] : nullptr;
}
bool FakeOutputs(s32 iSource, const s32* pi, u32 uCount)
{
    g_pxFakeAudio->iOutputsSource = iSource;
    // Copies the handles, so the list can be checked after the caller's array is gone.
    g_pxFakeAudio->aiOutputs.assign(pi, pi + uCount);
    return true;
}
void FakeRelease(s32 i) { g_pxFakeAudio->aiReleased.push_back(i); }
void FakeSuspend(bool) {}
void FakeSubtitles(u32, f32) {}
const Kelto_VideoToTexture_AudioHooks g_xFakeAudioHooks = {
    &FakeQueue, &FakeUnqueue, &FakeVolume, &FakeCreateSubmix, &FakeGetSubmix, &FakeOutputs, &FakeRelease,
    &FakeSuspend, &FakeSubtitles,
};

class VideoToTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pointers are set before the hooks, because the fakes use them without a check.
        g_pxFakePlayer = &m_xPlatform;
        g_pxFakeAudio = &m_xAudio;
        Kelto_VideoToTexture_System::SetPlatformHooks(&g_xFakePlayerHooks);
        Kelto_VideoToTexture_System::SetAudioHooks(&g_xFakeAudioHooks);
        Kelto_Timers::SetGameTimeScale(1.0f);
        // Kept so that TearDown can undo the aspect ratios set by the quad test.
        m_fAspect = Kelto_Camera::GetAspectRatio();
    }
    void TearDown() override
    {
        // Deleting a player takes it out of the storage, so the loop walks over a copy. This also
        // has to come before the hooks and pointers are cleared, because FakeDestroy still writes
        // to the log.
        for (Kelto_VideoToTexture* p : std::vector<Kelto_VideoToTexture*>(Kelto_VideoToTexture_System::GetStorage().begin(),
                                                                             Kelto_VideoToTexture_System::GetStorage().end()))
            Kelto_VideoToTexture::Delete(p, true);
        // A test may end with the game slowed down, as the pause test does at 0.5.
        Kelto_Timers::SetGameTimeScale(1.0f);
        Kelto_Camera::SetAspectRatio(m_fAspect);
        Kelto_VideoToTexture_System::SetPlatformHooks(nullptr);
        Kelto_VideoToTexture_System::SetAudioHooks(nullptr);
        g_pxFakePlayer = nullptr;
        g_pxFakeAudio = nullptr;
    }
    // A player opened on the target and moved to state 3 with a video of that size.
    Kelto_VideoToTexture* Opened(const char* szName, s32 iTarget, u32 uWidth = 640, u32 uHeight = 480)
    {
        Kelto_VideoToTexture* p = KELTO_NEW Kelto_VideoToTexture;
        // Cuts the player off from the game's time scale, so no pause or rate calls from there mix
        // with the calls under test.
        p->SetFollowGameTimeScale(false);
        p->SetState(Kelto_VideoToTexture::STATE_READY_TO_OPEN);
        // An ASSERT cannot be used here: it returns without a value, and this function has to
        // return the player.
        EXPECT_TRUE(p->Open(szName, nullptr, 0, iTarget, 0));
        // The information goes in before the state change, since STATE_OPENED is what tells the
        // player that it can be used.
        p->SetVideoInfo({uWidth, uHeight, 10.0f});
        p->SetState(Kelto_VideoToTexture::STATE_OPENED);
        return p;
    }
    FakePlayerPlatform m_xPlatform;
    FakeAudio m_xAudio;
    f32 m_fAspect = 0.0f;
};

TEST_F(VideoToTextureTest, RequestsWhileOpeningRunAtTheFirstUpdateOfTheOpenedState)
{
    struct Case
    {
        const char* szName;
        std::function<void(Kelto_VideoToTexture*)> pfnRequests;
        std::vector<std::string> asExpected;
    };
    // Requests are held as a target state, not as a queue. A seek comes before play or pause
    // whatever the order of the requests, so Play followed by Seek still gives "seek 2" and then
    // "play". Of play and pause, the later request replaces the earlier one.
    const std::vector<Case> axCases = {
        {"seek and play", [](Kelto_VideoToTexture* p) { p->Play(); p->Seek(2.0f); }, {"seek 2", "play"}},
        {"seek and pause", [](Kelto_VideoToTexture* p) { p->Seek(3.0f); p->Pause(); }, {"seek 3", "pause"}},
        {"pause taken back by play", [](Kelto_VideoToTexture* p) { p->Pause(); p->Play(); }, {"play"}},
        {"play taken back by pause", [](Kelto_VideoToTexture* p) { p->Play(); p->Pause(); }, {"pause"}},
    };
    for (const Case& c : axCases)
    {
        Kelto_VideoToTexture* p = KELTO_NEW Kelto_VideoToTexture;
        p->SetFollowGameTimeScale(false);
        p->SetState(Kelto_VideoToTexture::STATE_READY_TO_OPEN);
        ASSERT_TRUE(p->Open("movie", nullptr, 0, 5, 0));
        // Drops the "open" entry, so the next check starts from an empty log.
        m_xPlatform.TakeCalls();
        c.pfnRequests(p);
        p->Update();
        EXPECT_TRUE(m_xPlatform.TakeCalls().empty()) << c.szName << ": nothing happens while opening";
        p->SetVideoInfo({640, 480, 10.0f});
        p->SetState(Kelto_VideoToTexture::STATE_OPENED);
        p->Update();
        // The player announces the start before it carries out any held request.
        std::vector<std::string> asExpected = {"started"};
        asExpected.insert(asExpected.end(), c.asExpected.begin(), c.asExpected.end());
        EXPECT_EQ(m_xPlatform.TakeCalls(), asExpected) << c.szName;
        // Held requests are used up by the first update; a second one must not repeat the seek or
        // the play.
        p->Update();
        EXPECT_TRUE(m_xPlatform.TakeCalls().empty()) << c.szName << ": only once";
        Kelto_VideoToTexture::Delete(p, true);
    }
}

TEST_F(VideoToTextureTest, PlayBeforeOpenAndRequestsByState)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_VideoToTexture* p = KELTO_NEW Kelto_VideoToTexture;
    // No Open has been called and FakeCreate did not move the state on, so each request is
    // refused.
    EXPECT_FALSE(p->Play());
    EXPECT_EQ(xAsserts.Count("Play called before Open()!"), 1u);
    EXPECT_FALSE(p->Pause());
    EXPECT_FALSE(p->Seek(1.0f));
    // The state is set directly, which reaches a finished and an aborted player without having to
    // play anything.
    p->SetState(Kelto_VideoToTexture::STATE_FINISHED);
    EXPECT_TRUE(p->Seek(1.0f));
    EXPECT_EQ(p->GetState(), Kelto_VideoToTexture::STATE_PLAYING) << "a seek plays a finished video again";
    p->SetState(Kelto_VideoToTexture::STATE_ABORTED);
    EXPECT_FALSE(p->Play());
    // The player was never opened, so it has neither a name nor video information to give.
    EXPECT_EQ(p->GetName(), nullptr);
    EXPECT_EQ(p->GetVideoInfo(), nullptr);
    Kelto_VideoToTexture::Delete(p, true);
}

TEST_F(VideoToTextureTest, OneVideoPerRenderTarget)
{
    struct Case
    {
        s32 iFirst, iSecond;
        bool bSecondOpens;
        const char* szReport;
    };
    // Target -1 is the full screen and has a message of its own, while two videos on one texture
    // get another. Targets 3 and 4 do not clash, so both videos may run.
    const Case axCases[] = {
        {-1, -1, false, "Trying to simultaneously render second and first full-screen videos. Aborting playback."},
        {3, 4, true, nullptr},
        {3, 3, false, "Trying to simultaneously render \"second\" and \"first\" videos to texture"},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_VideoToTexture* pxFirst = Opened("first", c.iFirst);
        // Played before the second one opens, so the clash is with a running video, and the check
        // further down can show that it was not disturbed.
        pxFirst->Play();
        ASSERT_EQ(pxFirst->GetState(), Kelto_VideoToTexture::STATE_PLAYING);
        Kelto_VideoToTexture* pxSecond = KELTO_NEW Kelto_VideoToTexture;
        pxSecond->SetState(Kelto_VideoToTexture::STATE_READY_TO_OPEN);
        EXPECT_EQ(pxSecond->Open("second", nullptr, 0, c.iSecond, 0), c.bSecondOpens) << c.iFirst << "/" << c.iSecond;
        // A refused open leaves the player aborted, not waiting for another try.
        EXPECT_EQ(pxSecond->GetState(),
                  c.bSecondOpens ? Kelto_VideoToTexture::STATE_OPENING : Kelto_VideoToTexture::STATE_ABORTED);
        EXPECT_EQ(pxFirst->GetState(), Kelto_VideoToTexture::STATE_PLAYING) << "the first plays on";
        if (c.szReport)
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        else
            EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        Kelto_VideoToTexture::Delete(pxFirst, true);
        Kelto_VideoToTexture::Delete(pxSecond, true);
    }
    Kelto_TestAssertCapture xAsserts;
    Kelto_VideoToTexture* p = KELTO_NEW Kelto_VideoToTexture;
    // -1 is the lowest target accepted, so -2 is the first value outside the range.
    EXPECT_FALSE(p->Open("x", nullptr, 0, -2, 0));
    EXPECT_EQ(p->GetState(), Kelto_VideoToTexture::STATE_ABORTED);
    EXPECT_TRUE(xAsserts.Has("Kelto_VideoToTexture: Invalid render target"));
    Kelto_VideoToTexture::Delete(p, true);
}

TEST_F(VideoToTextureTest, GamePauseHaltsAndResumesAPlayingVideo)
{
    Kelto_VideoToTexture* p = Opened("movie", 2);
    // Opened switches this off, so it has to be turned on again before the time scale can have any
    // effect.
    p->SetFollowGameTimeScale(true);
    p->Play();
    // Lets the "started" call happen now, so it does not turn up among the calls checked below.
    p->Update();
    m_xPlatform.TakeCalls();
    Kelto_Timers::SetGameTimeScale(0.0f);
    p->Update();
    EXPECT_EQ(m_xPlatform.TakeCalls(), std::vector<std::string>{"pause"});
    EXPECT_EQ(p->GetState(), Kelto_VideoToTexture::STATE_PAUSED);
    // The halted video reports a rate of zero, although no rate call was made to the platform.
    EXPECT_EQ(p->GetPlaybackRate(), 0.0f);
    p->Update();
    EXPECT_TRUE(m_xPlatform.TakeCalls().empty()) << "stays paused";
    Kelto_Timers::SetGameTimeScale(1.0f);
    p->Update();
    // The player remembers that it was the game that halted it and resumes without a call to Play.
    EXPECT_EQ(m_xPlatform.TakeCalls(), std::vector<std::string>{"play"});
    EXPECT_EQ(p->GetState(), Kelto_VideoToTexture::STATE_PLAYING);
    EXPECT_EQ(p->GetPlaybackRate(), 1.0f);
    Kelto_Timers::SetGameTimeScale(0.5f);
    p->Update();
    // The rate asked for is 0.5, which FakeSetRate logs without its fraction.
    EXPECT_EQ(m_xPlatform.TakeCalls(), std::vector<std::string>{"rate 0"}) << "a slower game slows the video";
    Kelto_VideoToTexture::Delete(p, true);
}

TEST_F(VideoToTextureTest, DeletionWaitsForTheWorker)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_VideoToTexture* p = Opened("busy", 2);
    // The fake job: the owner lets go of the player while the worker decodes it.
    m_xPlatform.pfnDecode = [](Kelto_VideoToTexture* pxPlayer) { Kelto_VideoToTexture::Delete(pxPlayer, false); };
    // Called on the test's own thread, so the deletion happens inside the job and the result is
    // there as soon as the call returns.
    Kelto_VideoToTexture::WorkerJob(p, 0);
    EXPECT_NE(xAsserts.DebugOutput().find("] Deleting later \"busy\""), std::string::npos) << xAsserts.DebugOutput();
    ASSERT_EQ(Kelto_VideoToTexture_System::GetNumPlayers(), 1);
    EXPECT_EQ(p->GetState(), Kelto_VideoToTexture::STATE_DELETING);
    // There is no "destroy" here: while the job runs, the platform is just told that the deletion
    // will come later.
    EXPECT_EQ(m_xPlatform.Calls(), std::vector<std::string>({"open", "delete later"}));
    Kelto_VideoToTexture::Delete(p, false);
    EXPECT_EQ(Kelto_VideoToTexture_System::GetNumPlayers(), 1) << "a player already being deleted is left alone";
    // The system's update is where a player whose job has ended is finally deleted.
    Kelto_VideoToTexture_System::Update();
    EXPECT_EQ(Kelto_VideoToTexture_System::GetNumPlayers(), 0);
    EXPECT_NE(xAsserts.DebugOutput().find("] Deleting now after work \"busy\""), std::string::npos);

    xAsserts.Clear();
    Kelto_VideoToTexture* q = Opened("idle", 2);
    // The same call as inside the job, but no job is running for this player, so it goes at once
    // and no update is needed.
    Kelto_VideoToTexture::Delete(q, false);
    EXPECT_EQ(Kelto_VideoToTexture_System::GetNumPlayers(), 0);
    const std::string s = xAsserts.DebugOutput();
    EXPECT_NE(s.find("FMV stopped: \"idle\""), std::string::npos) << s;
    EXPECT_NE(s.find("] Deleting now \"idle\""), std::string::npos) << s;
}

TEST_F(VideoToTextureTest, ResetReportsAndDeletesLivePlayersOnceTheWorkerLetsGo)
{
    Kelto_TestAssertCapture xAsserts;
    // Just this player gets a job; the second one stays idle, so the reset meets both kinds.
    Kelto_VideoToTexture* pxBusy = Opened("a", 1);
    Opened("b", 2);
    // Written by one thread and read by the other, hence atomic. The lambda holds references to
    // these locals, so the worker must be joined before the test ends.
    std::atomic<bool> bDecoding(false);
    std::atomic<bool> bDestroyedWhileDecoding(false);
    m_xPlatform.pfnDecode = [&](Kelto_VideoToTexture*) {
        bDecoding = true;
        // Give a reset on the main thread every chance to destroy the player under the job.
        const auto xGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Waiting for the report shows that the reset has begun on the main thread. The two-second
        // limit keeps a missing report from hanging the test.
        while (!xAsserts.Has("still contains elements on reset") && std::chrono::steady_clock::now() < xGiveUp)
            std::this_thread::yield();
        // The job then stays busy for another 50 ms, which is the time in which a reset that does
        // not wait would show itself.
        const auto xEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < xEnd)
        {
            for (const std::string& s : m_xPlatform.Calls())
                if (s == "destroy")
                    bDestroyedWhileDecoding = true;
            std::this_thread::yield();
        }
    };
    std::thread xWorker([pxBusy] { Kelto_VideoToTexture::WorkerJob(pxBusy, 0); });
    // The reset may start only when the worker is inside the decode step; otherwise it could
    // delete the player before the job had begun.
    while (!bDecoding)
        std::this_thread::yield();
    Kelto_VideoToTexture_System::Reset();
    xWorker.join();
    EXPECT_FALSE(bDestroyedWhileDecoding) << "the player the worker decodes outlives the decode step";
    // One report covers the whole system, although two players were alive.
    EXPECT_EQ(xAsserts.Count("Video to texture system still contains elements on reset"), 1u);
    EXPECT_EQ(Kelto_VideoToTexture_System::GetNumPlayers(), 0);
    EXPECT_TRUE(Kelto_VideoToTexture_System::GetStorage().empty());

    xAsserts.Clear();
    Kelto_VideoToTexture_System::Reset();
    EXPECT_EQ(xAsserts.Count(), 0u) << "an empty system resets quietly";
}

TEST_F(VideoToTextureTest, FullScreenQuadByRenderOption)
{
    struct Case
    {
        s32 iOption;
        u32 uWidth, uHeight;
        f32 fScreenAspect;
        f32 fX, fY, fW, fH;
        bool bReport;
    };
    const f32 f43 = 4.0f / 3.0f;
    // The screen measures 800 by 600 units whatever its shape. For a 16:9 video on a 4:3 screen,
    // option 2 keeps the height: 600 * 16/9 = 1066.667 wide, starting at (800 - 1066.667) / 2 =
    // -133.333. Option 1 keeps the width: 800 * 9/16 = 450 high, starting at (600 - 450) / 2 = 75.
    // On a 1.25 screen the height is 600 * 1.25 / (16/9) = 421.875, with 89.0625 above and below.
    const Case axCases[] = {
        {0, 1280, 720, f43, 0.0f, 0.0f, 800.0f, 600.0f, false},           // stretched over the screen
        {2, 1280, 720, f43, -133.333f, 0.0f, 1066.667f, 600.0f, false},   // screen height, sides cut off
        {1, 1280, 720, f43, 0.0f, 75.0f, 800.0f, 450.0f, false},          // screen width, bars above and below
        {2, 1280, 720, 1.25f, 0.0f, 89.0625f, 800.0f, 421.875f, false},   // narrower than 4:3 always letterboxes
        {2, 1280, 720, 4.0f, 266.667f, 225.0f, 266.667f, 150.0f, false},  // the middle third of a wide screen
        {1, 480, 480, 16.0f / 9.0f, 100.0f, 0.0f, 600.0f, 600.0f, false}, // bars left and right
        {7, 1280, 720, f43, 0.0f, 0.0f, 800.0f, 600.0f, true},            // unknown option
    };
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Camera::SetAspectRatio(c.fScreenAspect);
        Kelto_VideoToTexture* p = KELTO_NEW Kelto_VideoToTexture;
        p->SetFollowGameTimeScale(false);
        // Set before the update that lays out the quad, which is also the one the checks below
        // rely on.
        p->SetRenderOption(static_cast<RENDER_OPTION>(c.iOption));
        p->SetState(Kelto_VideoToTexture::STATE_READY_TO_OPEN);
        ASSERT_TRUE(p->Open("m", nullptr, 0, KELTO_VIDEOTOTEXTURE_FULLSCREEN, 0));
        p->SetVideoInfo({c.uWidth, c.uHeight, 1.0f});
        p->SetState(Kelto_VideoToTexture::STATE_OPENED);
        p->Update();
        const Kelto_Primitive_Render_Quad& q = p->GetScreenQuad();
        const std::string sCase = std::to_string(c.iOption) + " " + std::to_string(c.uWidth) + " on " +
                                  std::to_string(c.fScreenAspect);
        EXPECT_NEAR(q.m_afX[0], c.fX, 0.01f) << sCase;
        EXPECT_NEAR(q.m_afY[0], c.fY, 0.01f) << sCase;
        // Corner 1 is on the same edge as corner 0 and gives the width; corner 2 gives the height.
        // The tolerance allows for expected values rounded to three places.
        EXPECT_NEAR(q.m_afX[1] - q.m_afX[0], c.fW, 0.01f) << sCase;
        EXPECT_NEAR(q.m_afY[2] - q.m_afY[0], c.fH, 0.01f) << sCase;
        EXPECT_EQ(xAsserts.Has("Unknown RENDER_OPTION!"), c.bReport) << sCase;
        Kelto_VideoToTexture::Delete(p, true);
    }
    // A video into a texture keeps its own size.
    Kelto_VideoToTexture* p = Opened("tex", 9, 320, 200);
    // No screen is involved here, so the quad is 320 by 200 with no scaling by aspect ratio or
    // option.
    p->Update();
    EXPECT_EQ(p->GetScreenQuad().m_afX[1], 320.0f);
    EXPECT_EQ(p->GetScreenQuad().m_afY[2], 200.0f);
    Kelto_VideoToTexture::Delete(p, true);
}

TEST_F(VideoToTextureTest, DebugTexts)
{
    Kelto_VideoToTexture* p = Opened("clip", 4);
    // There is no audio information yet, so the text is a placeholder, although FakeLevels could
    // already give numbers.
    EXPECT_STREQ(p->GetAudioBufferDescription().GetString(), "------");
    struct Case
    {
        f32 fDuration;
        u32 uFlags;
        Kelto_VideoToTexture_AudioInfo xAudio;
        const char* szVideo;
        const char* szAudio;
    };
    // Below a minute the duration has one decimal; from there on it is minutes and whole seconds,
    // so 125 becomes 2m 5s. Flag 1 marks a looped video and flag 2 turns the audio text to OFF. A
    // last audio value of 0 gives NONE, and 22050 Hz is rounded to 22.1 KHz.
    const Case axCases[] = {
        {59.9f, 0, {2, 44100, 16, 2}, "640x480, 59.9 secs, Vid-to-tex, Non-looped",
         "[0/2], 44.1 KHz, 16-bit, Stereo, Spkrs [0/1]"},
        {61.0f, 1, {1, 22050, 8, 1}, "640x480, 1m 1s, Vid-to-tex, Looped", "[0/1], 22.1 KHz, 8-bit, Mono, Spkrs [0/1]"},
        {125.0f, 2, {2, 48000, 16, 2}, "640x480, 2m 5s, Vid-to-tex, Non-looped", "OFF"},
        {1.0f, 0, {2, 48000, 16, 0}, "640x480, 1.0 secs, Vid-to-tex, Non-looped", "NONE"},
    };
    p->AddSpeaker({Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f, 2.0f});
    for (const Case& c : axCases)
    {
        p->SetVideoInfo({640, 480, c.fDuration});
        p->SetAudioInfo(c.xAudio);
        p->SetOptionFlags(c.uFlags);
        EXPECT_STREQ(p->GetVideoDescription().GetString(), c.szVideo);
        EXPECT_STREQ(p->GetAudioDescription().GetString(), c.szAudio);
    }
    EXPECT_STREQ(p->GetAudioBufferDescription().GetString(), "1.5/2.0 secs");
    // Taken from the last row: two channels, 48000 samples a second, two bytes for each 16-bit
    // sample, 192000 in all.
    EXPECT_EQ(p->GetAudioBytesPerSecond(), 2u * 48000u * 2u);

    struct Memory
    {
        u32 uBytes;
        const char* szLine;
    };
    // The unit changes at exactly 1048576 bytes. One byte less is still shown in KB, and 1023.999
    // rounds up to 1024.00.
    const Memory axMemory[] = {
        {1024, "Sys Mem Used : 1.00 KB"}, {1048575, "Sys Mem Used : 1024.00 KB"}, {1048576, "Sys Mem Used : 1.00 MB"}};
    p->SetVideoInfo({640, 480, 59.9f});
    for (const Memory& m : axMemory)
    {
        Kelto_VideoToTexture_System::s_auVideoMemory[0] = m.uBytes;
        Kelto_String a, b, c;
        p->GetInfoStrings(a, b, c);
        EXPECT_STREQ(a.GetString(), "Filename     : clip");
        EXPECT_STREQ(b.GetString(), m.szLine);
        EXPECT_STREQ(c.GetString(), "VIDEO        : 640x480, 59.90 secs");
    }
    // The information is still stored in the player; going back a state is enough to hide it from
    // the texts.
    p->SetState(Kelto_VideoToTexture::STATE_OPENING);
    EXPECT_STREQ(p->GetVideoDescription().GetString(), "------") << "no video information before state 3";
    EXPECT_STREQ(p->GetAudioDescription().GetString(), "------");
    Kelto_VideoToTexture::Delete(p, true);
}

TEST_F(VideoToTextureTest, SubmixVoicesPerSpeaker)
{
    Kelto_TestAssertCapture xAsserts;
    // Without speakers a source voice needs no submix voices.
    Kelto_VideoToTexture* pxQuiet = Opened("quiet", 1);
    // A source voice alone is still released with the player, but its outputs are never set, so
    // iOutputsSource keeps its -1.
    pxQuiet->SetSourceVoiceHandle(7);
    pxQuiet->Update();
    EXPECT_TRUE(m_xAudio.axVoices.empty());
    EXPECT_EQ(m_xAudio.iOutputsSource, -1);
    Kelto_VideoToTexture::Delete(pxQuiet, true);
    EXPECT_EQ(m_xAudio.aiReleased, std::vector<s32>{7});

    m_xAudio.aiReleased.clear();
    Kelto_VideoToTexture* p = Opened("loud", 1);
    p->AddSpeaker({Kelto_Vector_3(1.0f, 2.0f, 3.0f), 4.0f, 5.0f});
    p->AddSpeaker({Kelto_Vector_3(-1.0f, 0.0f, 9.0f), 6.0f, 7.0f});
    // The speakers are known here but the source voice is not, and both are needed before voices
    // are made.
    p->Update();
    EXPECT_TRUE(m_xAudio.axVoices.empty()) << "nothing before the platform gives a source voice";
    p->SetSourceVoiceHandle(8);
    p->Update();
    ASSERT_EQ(m_xAudio.axVoices.size(), 2u);
    // These references stay good because no further voice is made before their last use.
    const Kelto_VideoToTexture_SubmixVoice& a = m_xAudio.axVoices[0];
    const Kelto_VideoToTexture_SubmixVoice& b = m_xAudio.axVoices[1];
    EXPECT_FALSE(a.m_bFlag0);
    EXPECT_TRUE(a.m_bFlag1);
    EXPECT_EQ(a.m_xPosition.y, 2.0f);
    EXPECT_EQ(a.m_fRange0, 4.0f);
    EXPECT_EQ(a.m_fRange1, 5.0f);
    EXPECT_FALSE(b.m_bFlag0);
    EXPECT_EQ(b.m_xPosition.z, 9.0f);
    EXPECT_EQ(b.m_fRange1, 7.0f);
    EXPECT_EQ(m_xAudio.iOutputsSource, 8);
    // The outputs are in the order in which the speakers were added.
    EXPECT_EQ(m_xAudio.aiOutputs, std::vector<s32>({100, 101}));
    EXPECT_EQ(p->GetNumSubmixVoices(), 2u);
    p->Update();
    EXPECT_EQ(m_xAudio.axVoices.size(), 2u) << "set up once";
    Kelto_VideoToTexture::Delete(p, true);
    // The source voice goes first and the submix voices it feeds after it.
    EXPECT_EQ(m_xAudio.aiReleased, std::vector<s32>({8, 100, 101}));
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    // A voice the audio systems cannot make is reported and left out.
    m_xAudio.bCreateFails = true;
    // The voice table still holds the two voices from before, so this part checks the player's own
    // count instead.
    Kelto_VideoToTexture* c = Opened("failing", 1);
    c->AddSpeaker({Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f, 1.0f});
    c->SetSourceVoiceHandle(9);
    c->Update();
    EXPECT_TRUE(xAsserts.Has("Can't create submix voice"));
    EXPECT_EQ(c->GetNumSubmixVoices(), 0u);
    Kelto_VideoToTexture::Delete(c, true);
}

TEST_F(VideoToTextureTest, MixerPresetQueuedWhilePlaying)
{
    Kelto_VideoToTexture* p = Opened("preset", 1);
    p->SetMixerPresetHash(0x1234u);
    p->Update();
    EXPECT_EQ(m_xAudio.auQueued, std::vector<u32>{0x1234u});
    // Deleting the player takes its preset off the mixer again, so each queue call is matched by
    // one unqueue call.
    Kelto_VideoToTexture::Delete(p, false);
    EXPECT_EQ(m_xAudio.auUnqueued, std::vector<u32>{0x1234u});

    Kelto_VideoToTexture* q = Opened("default", 1);
    q->Update();
    Kelto_VideoToTexture::Delete(q, false);
    // Both lists still hold the entry of the first player, so a size of 1 means that the second
    // one added nothing.
    EXPECT_EQ(m_xAudio.auQueued.size(), 1u) << "the default preset is none";
    EXPECT_EQ(m_xAudio.auUnqueued.size(), 1u);
}
} // namespace
