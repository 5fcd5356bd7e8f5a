/*
 * Drives the static Kelto_Audio_System through fake camera and platform hooks and checks speakers,
 * listeners, voices, reverb, stream tables and DSP states. The hooks are plain function pointers,
 * so their state lives in function-local statics that outlast a test; SetUp clears them, installs
 * the hooks, resets the module and creates a resource bank, and TearDown undoes this. Time moves
 * only when a test calls Frames, which steps the test clock and then runs one audio update per
 * frame. Fade expectations therefore follow from frame count times frame length. Reported errors
 * are caught by a Kelto_TestAssertCapture and compared by text or count.
 */
#include "kelto/independent/sound/kelto_audio_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// A camera that tests place; no camera exists until a test makes one.
struct FakeCameras
{
    // 0xFFFF stands for no camera: it is not below any camera count these tests use.
    u32 uCurrent = 0xFFFF;
    s32 iNumber = 0;
    // The hooks index these arrays without a bounds check, so iNumber and uCurrent must stay
    // within four cameras.
    bool abActive[4] = {true, true, true, true};
    Kelto_Vector_3 axPosition[4] = {};
    // Holds each index asked for, including those the hook then declines to make current.
    std::vector<u32> auSetCurrent;
};
FakeCameras& Cameras()
{
    // The lambdas below capture nothing, as conversion to a function pointer requires, so they
    // reach their state through this one instance.
    static FakeCameras s_x;
    return s_x;
}
// The entries are matched to the struct's members by position, so their order must follow its
// declaration. A request for an index at or above iNumber is recorded but leaves uCurrent as it
// was.
const Kelto_Audio_CameraHooks s_xFakeCameraHooks = {
    [](u32 u) { Cameras().auSetCurrent.push_back(u); if ((s32)u < Cameras().iNumber) Cameras().uCurrent = u; },
    []() { return Cameras().uCurrent; },
    []() { return Cameras().iNumber; },
    [](u32 u) { return Cameras().abActive[u]; },
    [](u32 u, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) {
        rxPosition = Cameras().axPosition[u];
        rxOrientation = Kelto_Matrix_3x3();
    },
};

// A platform that records its calls.
std::vector<std::string>& PlatformCalls()
{
    static std::vector<std::string> s_as;
    return s_as;
}
// Also matched by position. Both voice creators answer handle 0 without recording anything, and
// the voice lookup records its handle but answers null, so tests can tell a call that reached the
// platform from one the wrapper stopped.
const Kelto_Audio_PlatformHooks s_xRecordingPlatform = {
    []() { PlatformCalls().push_back("initialise"); return true; },
    []() { PlatformCalls().push_back("update"); },
    []() { PlatformCalls().push_back("reset"); },
    []() { PlatformCalls().push_back("shutdown"); },
    [](const char*, u32, u32, u32, const void*) { return false; },
    [](u32, bool, bool, f32) { return 0; },
    [](u32, bool, bool, f32) { return 0; },
    [](bool, f32, f32) { return 0; },
    [](s32 i) { PlatformCalls().push_back("release " + std::to_string(i)); },
    [](s32 i) -> Kelto_Audio_Voice* { PlatformCalls().push_back("get " + std::to_string(i)); return nullptr; },
    [](u32) -> Kelto_Audio_Buffer* { return nullptr; },
    [](u32, f32) {},
};

const u32 uTEST_BANK = 0x51A79E58u;

// Each test starts from a reset module with both fakes installed and an empty call list. A test
// that swaps hooks or destroys the bank needs no cleanup of its own.
class AudioSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Cameras() = FakeCameras();
        PlatformCalls().clear();
        // Hooks go in before the reset, so the module starts on the fakes. The call list is
        // cleared earlier still, and tests that compare the whole list rely on the reset adding no
        // entry to it.
        Kelto_Audio_System::SetCameraHooks(&s_xFakeCameraHooks);
        Kelto_Audio_System::SetPlatformHooks(&s_xRecordingPlatform);
        Kelto_Audio_System::ResetModule();
        Kelto_Resource_System::CreateResourceBank(uTEST_BANK, "TestLevel34", 0);
    }
    void TearDown() override
    {
        // The stream test destroys the bank itself, so it is looked up before being destroyed
        // here.
        if (Kelto_Resource_System::FindResourceBankIndex(uTEST_BANK) >= 0)
            Kelto_Resource_System::DestroyResourceBank(uTEST_BANK);
        Kelto_Audio_System::ResetModule();
        // Null takes the fakes out again, so they do not stay installed for tests in other
        // fixtures. This comes after the reset, which still runs on the fakes.
        Kelto_Audio_System::SetCameraHooks(nullptr);
        Kelto_Audio_System::SetPlatformHooks(nullptr);
    }
    // Audio updates of fSeconds each.
    void Frames(u32 uFrames, f32 fSeconds = 0.02f)
    {
        for (u32 u = 0; u < uFrames; ++u)
        {
            // The clock steps first so that the update sees the new frame's time. Frames(25) at
            // the default length is 25 * 0.02 = 0.5 seconds.
            m_xClock.StepFrames(1, fSeconds);
            Kelto_Audio_System::Update();
        }
    }

    Kelto_TestClock m_xClock;
};

void ExpectPosition(const Kelto_Vector_2& x, f32 fX, f32 fY)
{
    EXPECT_FLOAT_EQ(x.x, fX);
    EXPECT_FLOAT_EQ(x.y, fY);
}
} // namespace

// Walks one module through no speaker, one centre speaker and a front pair, since both positions
// and coverage angles depend on which speakers are present.
TEST_F(AudioSystemTest, SpeakerPositionsOfNoneMonoAndStereo)
{
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(Kelto_Audio_System::IsMono());
    EXPECT_FALSE(Kelto_Audio_System::IsStereo());
    EXPECT_FALSE(Kelto_Audio_System::IsSpeakerPresent(KELTO_SPEAKER_FRONT_LEFT));
    EXPECT_FLOAT_EQ(Kelto_Audio_System::GetSpeakerCoverageAngle(KELTO_SPEAKER_CENTRE), 3.14159265f * 0.6f);
    // With no speakers added, a position is still answered. It is a unit direction with x to the
    // right and y forward: (0.985, -0.174) lies about 100 degrees clockwise from straight ahead.
    ExpectPosition(Kelto_Audio_System::GetSpeakerPosition(KELTO_SPEAKER_SIDE_RIGHT), 0.985f, -0.174f);
    EXPECT_EQ(xAsserts.Count(), 0u);

    // An invalid speaker is reported and answers the centre; nothing is read or written past
    // the eight entries.
    ExpectPosition(Kelto_Audio_System::GetSpeakerPosition(KELTO_NUM_SPEAKERS), 0.0f, 1.0f);
    // AddSpeaker answers the number of speakers afterwards, so a refused speaker leaves it at 0.
    EXPECT_EQ(Kelto_Audio_System::AddSpeaker(KELTO_NUM_SPEAKERS), 0u);
    EXPECT_TRUE(xAsserts.Has("Invalid speaker"));
    EXPECT_TRUE(xAsserts.Has("eSpeaker != KELTO_NUM_SPEAKERS"));

    EXPECT_EQ(Kelto_Audio_System::AddSpeaker(KELTO_SPEAKER_CENTRE), 1u);
    EXPECT_TRUE(Kelto_Audio_System::IsMono());
    // In mono even an absent rear speaker answers the centre position.
    ExpectPosition(Kelto_Audio_System::GetSpeakerPosition(KELTO_SPEAKER_REAR_LEFT), 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(Kelto_Audio_System::GetSpeakerCoverageAngle(KELTO_SPEAKER_CENTRE), 3.14159265f * 2.4f);

    // Drops the centre speaker, so the front pair counts up to 2 and makes a stereo layout.
    Kelto_Audio_System::ResetModule();
    Kelto_Audio_System::AddSpeaker(KELTO_SPEAKER_FRONT_LEFT);
    EXPECT_EQ(Kelto_Audio_System::AddSpeaker(KELTO_SPEAKER_FRONT_RIGHT), 2u);
    EXPECT_TRUE(Kelto_Audio_System::IsStereo());
    ExpectPosition(Kelto_Audio_System::GetSpeakerPosition(KELTO_SPEAKER_FRONT_LEFT), -0.939f, 0.342f);
    ExpectPosition(Kelto_Audio_System::GetSpeakerPosition(KELTO_SPEAKER_FRONT_RIGHT), 0.939f, 0.342f);
    EXPECT_FLOAT_EQ(Kelto_Audio_System::GetSpeakerCoverageAngle(KELTO_SPEAKER_FRONT_LEFT), 3.14159265f * 0.9f);
    // Earlier reports are still in the capture, so this looks for the text rather than a count of
    // zero. It must come before the rear speaker is asked for, which does raise the report but
    // still answers a position.
    EXPECT_FALSE(xAsserts.Has("Expected FL/FR in stereo configuration"));
    ExpectPosition(Kelto_Audio_System::GetSpeakerPosition(KELTO_SPEAKER_REAR_LEFT), -0.5f, -0.866f);
    EXPECT_TRUE(xAsserts.Has("Expected FL/FR in stereo configuration"));
}

TEST_F(AudioSystemTest, ListenerCountsIndicesAndTransforms)
{
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(Kelto_Audio_System::GetNumberOfListeners(), 1u);
    // Index errors report and do nothing; the ignore GUIDs answer 0 silently.
    Kelto_Audio_System::SetListenerActive(false, 2);
    EXPECT_TRUE(xAsserts.Has("Listener index 2 out of range"));
    // Empties the capture so that the zero count below speaks only for the ignore GUID calls.
    xAsserts.Clear();
    Kelto_Audio_System::SetListenerIgnoreGUID(9850, 1);
    // Only listener 0 exists here, so the value set for listener 1 was dropped.
    EXPECT_EQ(Kelto_Audio_System::GetListenerIgnoreGUID(1), 0u);
    EXPECT_EQ(xAsserts.Count(), 0u);
    Kelto_Audio_System::SetListenerIgnoreGUID(9851, 0);
    EXPECT_EQ(Kelto_Audio_System::GetListenerIgnoreGUID(0), 9851u);

    Kelto_Audio_System::SetNumberOfListeners(4);
    EXPECT_EQ(Kelto_Audio_System::GetNumberOfListeners(), 4u);
    EXPECT_EQ(xAsserts.Count(), 0u);
    Kelto_Audio_System::SetNumberOfListeners(5);
    EXPECT_TRUE(xAsserts.Has("Invalid number of listeners set (5), maximum is 4"));
    // A count above the maximum is refused outright, not clamped or partly applied.
    EXPECT_EQ(Kelto_Audio_System::GetNumberOfListeners(), 4u);

    // Listener 3 starts inactive; a transform activates it.
    EXPECT_FALSE(Kelto_Audio_System::IsListenerActive(3));
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Audio_System::SetListenerTransform(Kelto_Vector_3(4.0f, 5.0f, 6.0f), xOrientation, 3);
    EXPECT_TRUE(Kelto_Audio_System::IsListenerActive(3));
    EXPECT_FALSE(Kelto_Audio_System::GetListenerFollowsCamera(3));
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    // The orientation pointer may be null when only the position is wanted.
    EXPECT_TRUE(Kelto_Audio_System::GetListenerTransform(&xPosition, nullptr, 3));
    EXPECT_EQ(xPosition.y, 5.0f);
}

// No frame is stepped in this test, so the camera is read by the listener getters themselves and
// not by Update.
TEST_F(AudioSystemTest, ListenerZeroFollowsTheCameraOnlyWhileTheIndexNamesOne)
{
    // No camera chosen: the start values stay (active, at the origin).
    Cameras().abActive[0] = false;
    Cameras().axPosition[0] = Kelto_Vector_3(7.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Kelto_Audio_System::IsListenerActive(0));
    // Starts away from the origin, so the zero below must have been written by the call.
    Kelto_Vector_3 xPosition(1.0f, 1.0f, 1.0f);
    Kelto_Audio_System::GetListenerTransform(&xPosition, nullptr, 0);
    EXPECT_EQ(xPosition.x, 0.0f);

    // Camera 0 made current: its flag and transform are taken.
    Cameras().iNumber = 1;
    Cameras().uCurrent = 0;
    EXPECT_FALSE(Kelto_Audio_System::IsListenerActive(0));
    Kelto_Audio_System::GetListenerTransform(&xPosition, nullptr, 0);
    EXPECT_EQ(xPosition.x, 7.0f);

    // Back to no camera: the last values are kept.
    Cameras().uCurrent = 0xFFFF;
    Cameras().axPosition[0] = Kelto_Vector_3(9.0f, 0.0f, 0.0f);
    // The start value was active, so false here shows the last camera's flag is kept rather than
    // reset.
    EXPECT_FALSE(Kelto_Audio_System::IsListenerActive(0));
    Kelto_Audio_System::GetListenerTransform(&xPosition, nullptr, 0);
    EXPECT_EQ(xPosition.x, 7.0f);
}

TEST_F(AudioSystemTest, AJumpOfMoreThanTenUnitsGivesNoDoppler)
{
    Cameras().iNumber = 1;
    Frames(1);
    // The camera index still named no camera, so the first update asked for camera 0.
    EXPECT_EQ(Cameras().auSetCurrent, std::vector<u32>{0u});
    Cameras().axPosition[0] = Kelto_Vector_3(4.0f, 0.0f, 0.0f);
    Frames(1);
    // From 0 to 4 is within ten units, so the old position is kept and the listener has a movement
    // to derive Doppler from.
    EXPECT_EQ(Kelto_Audio_System::GetPreviousListenerPosition().x, 0.0f);
    EXPECT_EQ(Kelto_Audio_System::GetCurrentListenerPosition().x, 4.0f);
    Cameras().axPosition[0] = Kelto_Vector_3(15.0f, 0.0f, 0.0f);
    Frames(1);
    // From 4 to 15 is 11 units, over the limit. The previous position is set to the new one, which
    // makes the apparent movement zero.
    EXPECT_EQ(Kelto_Audio_System::GetPreviousListenerPosition().x, 15.0f);
    EXPECT_EQ(Kelto_Audio_System::GetCurrentListenerPosition().x, 15.0f);
    // Every update calls the platform's and advances the occlusion pass.
    EXPECT_EQ(Kelto_Audio_System::GetOcclusionPassNumber(), 3u);
    EXPECT_EQ(PlatformCalls(), (std::vector<std::string>{"update", "update", "update"}));
}

// Handle 0 is a valid handle; only KELTO_INVALID_HANDLE is stopped before the platform.
TEST_F(AudioSystemTest, VoiceWrappersSkipTheInvalidHandle)
{
    s32 iHandle = KELTO_INVALID_HANDLE;
    Kelto_Audio_System::ReleaseVoice(iHandle);
    EXPECT_EQ(Kelto_Audio_System::GetVoice(KELTO_INVALID_HANDLE), nullptr);
    EXPECT_TRUE(PlatformCalls().empty());
    iHandle = Kelto_Audio_System::CreateSampleVoice(0x51A79E51u, false, false, 1.0f);
    EXPECT_EQ(iHandle, 0);
    EXPECT_EQ(Kelto_Audio_System::GetVoice(iHandle), nullptr);
    Kelto_Audio_System::ReleaseVoice(iHandle);
    // ReleaseVoice writes the invalid handle back into the caller's variable, so a second release
    // through it would not reach the platform.
    EXPECT_EQ(iHandle, KELTO_INVALID_HANDLE);
    EXPECT_EQ(PlatformCalls(), (std::vector<std::string>{"get 0", "release 0"}));

    // The console server's own hooks: initialisation succeeds, no voice behind handle 0.
    Kelto_Audio_System::SetPlatformHooks(nullptr);
    EXPECT_TRUE(Kelto_Audio_System::GetPlatformHooks().pfInitialise());
    EXPECT_EQ(Kelto_Audio_System::CreateStreamVoice(0x51A79E52u, false, false, 1.0f), 0);
    EXPECT_EQ(Kelto_Audio_System::GetVoice(0), nullptr);
    EXPECT_FALSE(Kelto_Audio_System::RegisterSoundResource("TestLevel34", 1, 2, 3, nullptr));
}

// The expected values fit a blend of log10(1 + |x|) with the sign kept, cut toward zero. Half way
// from 0 to 1000 gives sqrt(1001) - 1 = 30.6, so 30; half way from 0 to -10000 gives -(sqrt(10001)
// - 1) = -99.005, so -99. Equal ends come back unchanged, and opposite ends cancel to 0.
TEST_F(AudioSystemTest, MillibelInterpolation)
{
    const struct
    {
        s32 iFrom;
        s32 iTo;
        f32 fWeight;
        s32 iResult;
    } axCases[] = {
        {-10000, 0, 0.5f, -99}, {0, -10000, 0.5f, -99}, {-1000, 1000, 0.5f, 0},
        {-500, -500, 0.3f, -500}, {-10000, 0, 1.0f, 0}, {0, 1000, 0.5f, 30},
    };
    for (const auto& c : axCases)
        EXPECT_EQ(Kelto_Audio_System::LerpMillibels(c.iFrom, c.iTo, c.fWeight), c.iResult)
            << c.iFrom << " to " << c.iTo << " at " << c.fWeight;

    Kelto_Audio_Reverb xFrom;
    Kelto_Audio_Reverb xTo;
    xFrom.m_iReverb = -10000;
    xTo.m_iReverb = 0;
    xFrom.m_iRoom = -10000;
    xTo.m_iRoom = 0;
    const Kelto_Audio_Reverb xHalf = Kelto_Audio_System::LerpReverb(&xFrom, &xTo, 0.5f);
    // Given the same ends, m_iReverb is blended linearly to -5000 while m_iRoom takes the millibel
    // curve to -99.
    EXPECT_EQ(xHalf.m_iReverb, -5000);
    EXPECT_EQ(xHalf.m_iRoom, -99);
}

TEST_F(AudioSystemTest, ReverbFadesOverTwoSecondsAndTurnsBack)
{
    Kelto_TestAssertCapture xAsserts;
    // Starts true so that the false below must come from the call.
    bool bExisted = true;
    Kelto_Audio_Reverb* pxHall = Kelto_Audio_System::CreateReverb("TestLevel34_Hall", &bExisted);
    ASSERT_TRUE(pxHall);
    EXPECT_FALSE(bExisted);
    EXPECT_EQ(Kelto_Audio_System::CreateReverb("TestLevel34_Hall", &bExisted), pxHall);
    EXPECT_TRUE(bExisted);
    // The table hands out its own preset, so edits through this pointer are what SetReverb later
    // fades to.
    pxHall->m_iRoom = 0;
    pxHall->m_fDecayTime = 3.0f;
    const u32 uHall = Kelto_GetHashID("TestLevel34_Hall");

    // The defaults with level 0 are already the target: nothing starts.
    Kelto_Audio_System::SetReverb(0, 0.7f);
    // A position of -1 means that no fade is running; a running one goes from 0 to 1.
    EXPECT_EQ(Kelto_Audio_System::GetReverbFadePosition(), -1.0f);

    Kelto_Audio_System::SetReverb(uHall, 0.8f);
    EXPECT_EQ(Kelto_Audio_System::GetReverbFadePosition(), 0.0f);
    // One second of real frame time, half of it with the game paused: the fade goes on.
    Frames(25);
    Kelto_Timers::SetGameTimeScale(0.0f);
    Frames(25);
    Kelto_Timers::SetGameTimeScale(1.0f);
    // 50 frames of 0.02 seconds are 1 second of the 2 second fade, hence 0.5.
    EXPECT_NEAR(Kelto_Audio_System::GetReverbFadePosition(), 0.5f, 1e-4f);
    // The same preset and level again change nothing.
    Kelto_Audio_System::SetReverb(uHall, 0.8f);
    EXPECT_NEAR(Kelto_Audio_System::GetReverbFadePosition(), 0.5f, 1e-4f);
    Frames(25);
    EXPECT_NEAR(Kelto_Audio_System::GetReverbFadePosition(), 0.75f, 1e-4f);
    // The source preset turns the fade back from where it stands.
    Kelto_Audio_System::SetReverb(0, 0.0f);
    // Turning back mirrors the position: 1 - 0.75 = 0.25, so the sound continues from the same
    // blend. Going forward again restores 0.75.
    EXPECT_NEAR(Kelto_Audio_System::GetReverbFadePosition(), 0.25f, 1e-4f);
    Kelto_Audio_System::SetReverb(uHall, 0.8f);
    EXPECT_NEAR(Kelto_Audio_System::GetReverbFadePosition(), 0.75f, 1e-4f);
    // The remaining quarter takes 0.5 seconds; 30 frames give 0.6, so the fade is certain to end.
    Frames(30);
    EXPECT_EQ(Kelto_Audio_System::GetReverbFadePosition(), -1.0f);
    Kelto_Audio_Reverb xCurrent;
    f32 fLevel = 0.0f;
    Kelto_Audio_System::GetCurrentReverb(xCurrent, fLevel);
    EXPECT_TRUE(xCurrent == *pxHall);
    EXPECT_FLOAT_EQ(fLevel, 0.8f);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    // A parameter out of its range is reported with its text as the fade passes it.
    pxHall->m_fHFReference = 10.0f;
    Kelto_Audio_System::SetReverb(0, 0.0f);
    Kelto_Audio_System::SetReverb(uHall, 0.8f);
    // 120 frames are 2.4 seconds, longer than a whole fade.
    Frames(120);
    EXPECT_TRUE(xAsserts.Has("Reverb parameter 'm_fHFReference' is invalid (10.0")) << xAsserts.Text();

    // An unknown hash is reported and fades to the defaults with level 0.
    Kelto_Audio_System::SetReverb(0x51A79E53u, 0.5f);
    EXPECT_TRUE(xAsserts.Has("Invalid reverb hash 0x51A79E53."));
    EXPECT_EQ(Kelto_Audio_System::GetReverb(0x51A79E53u, false), nullptr);
}

TEST_F(AudioSystemTest, StreamInformationKeepsTheFirstEntryOfAName)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Audio_StreamInfo* pxFirst = Kelto_Audio_System::AddStreamInfo("TestLevel34_Stream", "first.ssm", 100, 1, 0);
    ASSERT_TRUE(pxFirst);
    // A repeated name answers the existing entry, and the new file name and offset are dropped.
    EXPECT_EQ(Kelto_Audio_System::AddStreamInfo("TestLevel34_Stream", "second.ssm", 200, 0, 0), pxFirst);
    const u32 uHash = Kelto_GetHashID("TestLevel34_Stream");
    ASSERT_TRUE(Kelto_Audio_System::HasStreamInfo(uHash));
    EXPECT_STREQ(Kelto_Audio_System::GetStreamInfo(uHash)->GetFileName(), "first.ssm");
    EXPECT_EQ(Kelto_Audio_System::GetStreamInfo(uHash)->GetOffset(), 100u);
    EXPECT_EQ(Kelto_Audio_System::GetStreamInfoTable().GetNumResources(), 1u);
    EXPECT_EQ(xAsserts.Count(), 0u);
    // HasStreamInfo is the silent query; GetStreamInfo reports an unknown hash before answering
    // null.
    EXPECT_FALSE(Kelto_Audio_System::HasStreamInfo(0x51A79E54u));
    EXPECT_EQ(xAsserts.Count(), 0u);
    EXPECT_EQ(Kelto_Audio_System::GetStreamInfo(0x51A79E54u), nullptr);
    EXPECT_TRUE(xAsserts.Has("Failed to get stream info for hash 0x51A79E54."));
    // The entry goes with its last bank.
    Kelto_Audio_System::CreateReverb("TestLevel34_Banked", nullptr);
    // The reverb made just above gives the second table an entry, so this one call is seen to
    // empty both tables.
    Kelto_Resource_System::DestroyResourceBank(uTEST_BANK);
    EXPECT_FALSE(Kelto_Audio_System::HasStreamInfo(uHash));
    EXPECT_EQ(Kelto_Audio_System::GetReverbTable().GetNumResources(), 0u);
}

TEST_F(AudioSystemTest, DSPRegistryRefusesADuplicateAndDefersARemovalDuringAWalk)
{
    Kelto_Audio_DSPChain xChain;
    xChain.SetName("TestLevel34_First");
    xChain.AddEffect(KELTO_DSP_LIMITER);
    Kelto_Audio_DSPChain xOther;
    xOther.SetName("TestLevel34_Second");
    EXPECT_TRUE(Kelto_Audio_System::AddDSPEffects(0x51A79E55u, xChain));
    EXPECT_FALSE(Kelto_Audio_System::AddDSPEffects(0x51A79E55u, xOther));
    ASSERT_TRUE(Kelto_Audio_System::FindDSPEffects(0x51A79E55u));
    EXPECT_STREQ(Kelto_Audio_System::FindDSPEffects(0x51A79E55u)->GetName().GetString(), "TestLevel34_First");
    EXPECT_EQ(Kelto_Audio_System::FindDSPEffects(0x51A79E55u)->GetNumEffects(), 1u);
    // The chain refused as a duplicate is accepted under a free hash.
    EXPECT_TRUE(Kelto_Audio_System::AddDSPEffects(0x51A79E56u, xOther));
    EXPECT_EQ(Kelto_Audio_System::GetNumDSPEffects(), 2u);

    Kelto_TestAssertCapture xAsserts;
    u32 uSeen = 0;
    // The visitor is a plain function pointer without captures, so the counter travels through the
    // void pointer.
    Kelto_Audio_System::VisitDSPEffects(
        [](u32 uHash, Kelto_Audio_DSPChain&, void* pData) {
            ++*static_cast<u32*>(pData);
            EXPECT_TRUE(Kelto_Audio_System::RemoveDSPEffects(uHash));
            // The removal is accepted, yet the count stays at 2 in both visits: entries leave only
            // once the walk has ended, which keeps the walk intact. Adding is refused outright
            // instead of deferred.
            EXPECT_EQ(Kelto_Audio_System::GetNumDSPEffects(), 2u);
            EXPECT_FALSE(Kelto_Audio_System::AddDSPEffects(0x51A79E57u, Kelto_Audio_DSPChain()));
            // Returning true lets the walk go on to the second entry.
            return true;
        },
        &uSeen);
    EXPECT_EQ(uSeen, 2u);
    EXPECT_EQ(Kelto_Audio_System::GetNumDSPEffects(), 0u);
    EXPECT_TRUE(xAsserts.Has("Cannot add a binary-tree node during a traversal."));
    EXPECT_EQ(Kelto_Audio_System::FindDSPEffects(0x51A79E57u), nullptr);
}

TEST_F(AudioSystemTest, GlobalDSPStatesFadeFromTheBlendReached)
{
    Kelto_Audio_CompressorParameters xOut;
    Kelto_Audio_System::GetGlobalDSPStateB(xOut);
    EXPECT_TRUE(xOut == Kelto_Audio_CompressorParameters());

    const Kelto_Audio_CompressorParameters xLoud(true, 3.0f, 2.0f, 3.0f, 700.0f, 3.0f);
    Kelto_Audio_System::SetGlobalDSPStateB(xLoud, 2.0f);
    // The master fades run on game time: nothing moves while the game is paused.
    Kelto_Timers::SetGameTimeScale(0.0f);
    Frames(25);
    Kelto_Timers::SetGameTimeScale(1.0f);
    Kelto_Audio_System::GetGlobalDSPStateB(xOut);
    EXPECT_TRUE(xOut == Kelto_Audio_CompressorParameters());
    Frames(50); // one second of game time: half way
    Kelto_Audio_CompressorParameters xHalf;
    Kelto_Audio_System::GetGlobalDSPStateB(xHalf);
    // Index 3 is the fourth float passed to the constructor. Its default is 500, so half way to
    // 700 is 600.
    EXPECT_NEAR(xHalf.m_afParams[3], 600.0f, 0.01f);

    // A second set within the fade starts from the blend reached.
    Kelto_Audio_System::SetGlobalDSPStateB(Kelto_Audio_CompressorParameters(), 2.0f);
    Kelto_Audio_System::GetGlobalDSPStateB(xOut);
    // Read before any frame passes: the value stays at 600 instead of jumping to the old target of
    // 700.
    EXPECT_NEAR(xOut.m_afParams[3], 600.0f, 0.01f);
    Frames(50);
    Kelto_Audio_System::GetGlobalDSPStateB(xOut);
    // One of two seconds from 600 back to the default 500 gives 550.
    EXPECT_NEAR(xOut.m_afParams[3], 550.0f, 0.01f);

    // A state set with no fade time applies at once (the mixer's default at every load).
    const Kelto_Audio_LimiterParameters xLimit(4.0f, 1.0f, 0.0f, 3.0f);
    // No update runs between this set and the read below, so a zero fade time must take effect
    // inside the call.
    Kelto_Audio_System::SetGlobalDSPStateA(xLimit, 0.0f);
    Kelto_Audio_LimiterParameters xLimitOut;
    Kelto_Audio_System::GetGlobalDSPStateA(xLimitOut);
    EXPECT_TRUE(xLimitOut == xLimit);
    Kelto_Audio_System::SetGlobalDSPStateA(Kelto_Audio_LimiterParameters(), 1.0f);
    Kelto_Audio_System::GetGlobalDSPStateA(xLimitOut);
    // With a fade time and no frame stepped, the state still reads as the fade's starting point.
    EXPECT_TRUE(xLimitOut == xLimit);
}
