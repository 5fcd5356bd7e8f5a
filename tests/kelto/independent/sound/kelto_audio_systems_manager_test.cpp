/*
 * Swaps the audio manager's subsystem table for one whose callbacks append their names to a shared
 * log, so that the tests read the order of calls back as a list of strings. The fixture clears the
 * log and resets the module before it installs the table, and afterwards takes the table out and
 * allows occlusion again. The tests empty the log between steps, so an expected list holds just
 * the calls made since the step before. An update that should count as a new frame needs the test
 * clock stepped first.
 */
#include "kelto/independent/sound/kelto_audio_systems_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// The recording lambdas capture nothing, so the log they share has to be reachable without an
// object. The static is built on first use.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_as;
    return s_as;
}
// Holds what the last AudioSystem update saw, not the present setting. It is written inside that
// callback, so it shows whether the flags had taken effect before the first subsystem ran.
bool& OcclusionDuringUpdate()
{
    static bool s_b = false;
    return s_b;
}

#define KELTO_RECORDER(NAME)                                                                         \
    {                                                                                                \
        #NAME, []() { Calls().push_back(#NAME ".Initialise"); },                                     \
            []() { Calls().push_back(#NAME ".Update"); },                                            \
            []() { Calls().push_back(#NAME ".Reset"); }, []() { Calls().push_back(#NAME ".Shutdown"); } \
    }

// All ten entries here record all four calls, so a name absent from an expected list means that
// the manager did not make the call. DebugPages is expected in neither updates nor resets, and
// Steamworks in a reset only.
const Kelto_Audio_SubsystemOps s_axRecorders[KELTO_AUDIO_NUM_SUBSYSTEMS] = {
    {"AudioSystem", []() { Calls().push_back("AudioSystem.Initialise"); },
     []() {
         Calls().push_back("AudioSystem.Update");
         OcclusionDuringUpdate() = Kelto_Audio_System::IsOcclusionEnabled();
     },
     []() { Calls().push_back("AudioSystem.Reset"); }, []() { Calls().push_back("AudioSystem.Shutdown"); }},
    KELTO_RECORDER(Mixer),
    KELTO_RECORDER(SoundEvents),
    KELTO_RECORDER(Dialogue),
    KELTO_RECORDER(Phonons),
    KELTO_RECORDER(Background),
    KELTO_RECORDER(Music),
    KELTO_RECORDER(ReverbVolumes),
    KELTO_RECORDER(DebugPages),
    KELTO_RECORDER(Steamworks),
};
#undef KELTO_RECORDER

class AudioSystemsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        Kelto_Audio_Systems_Manager::ResetModule();
        Kelto_Audio_Systems_Manager::SetSubsystems(s_axRecorders);
    }
    void TearDown() override
    {
        Kelto_Audio_Systems_Manager::ResetModule();
        Kelto_Audio_Systems_Manager::SetSubsystems(nullptr);
        Kelto_Audio_System::SetOcclusionAllowed(true);
    }
    // The swap leaves the log empty, so reading it also starts the next step afresh. A bare Take()
    // throws away calls that a test does not care about.
    std::vector<std::string> Take()
    {
        std::vector<std::string> as;
        as.swap(Calls());
        return as;
    }

    Kelto_TestClock m_xClock;
};

typedef std::vector<std::string> Names;
} // namespace

TEST_F(AudioSystemsManagerTest, LifecycleOrdersAndMisuse)
{
    Kelto_TestAssertCapture xAsserts;
    // Before initialisation a reset does nothing silently; a shutdown reports.
    Kelto_Audio_Systems_Manager::Reset();
    EXPECT_EQ(xAsserts.Count(), 0u);
    Kelto_Audio_Systems_Manager::Shutdown();
    EXPECT_TRUE(xAsserts.Has("Should not be shutting down Kelto_Audio_Systems_Manager without initialising first"));
    EXPECT_TRUE(Take().empty());

    Kelto_Audio_Systems_Manager::Initialise();
    EXPECT_TRUE(Kelto_Audio_Systems_Manager::IsInitialised());
    EXPECT_EQ(Take(), (Names{"AudioSystem.Initialise", "Mixer.Initialise", "SoundEvents.Initialise",
                             "Dialogue.Initialise", "Phonons.Initialise", "Background.Initialise", "Music.Initialise",
                             "ReverbVolumes.Initialise", "DebugPages.Initialise"}));
    Kelto_Audio_Systems_Manager::Initialise();
    EXPECT_TRUE(xAsserts.Has("Kelto_Audio_Systems_Manager has already been initialised"));
    EXPECT_TRUE(Take().empty());

    // A reset does not mirror initialisation: SoundEvents waits until the subsystems from Dialogue
    // to ReverbVolumes are done, and AudioSystem comes last.
    Kelto_Audio_Systems_Manager::Reset();
    EXPECT_EQ(Take(), (Names{"Mixer.Reset", "Dialogue.Reset", "Phonons.Reset", "Background.Reset", "Music.Reset",
                             "ReverbVolumes.Reset", "SoundEvents.Reset", "Steamworks.Reset", "AudioSystem.Reset"}));

    // Shutdown is the exact reverse of the initialisation order, so a subsystem goes down before
    // those that were brought up ahead of it.
    Kelto_Audio_Systems_Manager::Shutdown();
    EXPECT_FALSE(Kelto_Audio_Systems_Manager::IsInitialised());
    EXPECT_EQ(Take(), (Names{"DebugPages.Shutdown", "ReverbVolumes.Shutdown", "Music.Shutdown", "Background.Shutdown",
                             "Phonons.Shutdown", "Dialogue.Shutdown", "SoundEvents.Shutdown", "Mixer.Shutdown",
                             "AudioSystem.Shutdown"}));

    // An update without initialisation reports and does nothing.
    m_xClock.StepFrames(1);
    Kelto_Audio_Systems_Manager::Update(KELTO_AUDIO_UPDATE_ALL);
    EXPECT_TRUE(xAsserts.Has("Should not be updating Kelto_Audio_Systems_Manager without initialising first"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(AudioSystemsManagerTest, UpdateFlagsChooseTheSubsystemsInTheirOwnOrder)
{
    Kelto_Audio_Systems_Manager::Initialise();
    Take();
    // AudioSystem updates whatever the flags are, even for 0. The other names follow the table's
    // order, and occlusion is on only where its flag is part of the value.
    const struct
    {
        u32 uFlags;
        Names asCalls;
        bool bOcclusion;
    } axCases[] = {
        {0, {"AudioSystem.Update"}, false},
        {0xFFFF,
         {"AudioSystem.Update", "Mixer.Update", "SoundEvents.Update", "Dialogue.Update", "Phonons.Update",
          "Background.Update", "Music.Update", "ReverbVolumes.Update"},
         true},
        {0x81, {"AudioSystem.Update", "Mixer.Update", "SoundEvents.Update"}, false},
        {KELTO_AUDIO_UPDATE_NO_FRAME_CHECK, {"AudioSystem.Update"}, false},
        {0x28 | KELTO_AUDIO_UPDATE_OCCLUSION, {"AudioSystem.Update", "Music.Update", "ReverbVolumes.Update"}, true},
    };
    Kelto_TestAssertCapture xAsserts;
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.uFlags);
        // Without a new frame for each case the second one would raise the twice-in-a-frame report
        // and fail the count at the end.
        m_xClock.StepFrames(1);
        Kelto_Audio_Systems_Manager::Update(c.uFlags);
        EXPECT_EQ(Take(), c.asCalls);
        EXPECT_EQ(OcclusionDuringUpdate(), c.bOcclusion);
    }
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    // Every update, whoever calls it, is one entry of the frame's profile.
    EXPECT_STREQ(Kelto_CPUProfile::GetTimerName(56), "Sound update");
}

TEST_F(AudioSystemsManagerTest, ASecondUpdateInOneFrameIsReportedOncePerFrame)
{
    Kelto_Audio_Systems_Manager::Initialise();
    Kelto_TestAssertCapture xAsserts;
    m_xClock.StepFrames(1);
    Kelto_Audio_Systems_Manager::Update(0x81);
    // The unchecked update neither counts nor is counted.
    Kelto_Audio_Systems_Manager::Update(KELTO_AUDIO_UPDATE_NO_FRAME_CHECK);
    EXPECT_EQ(xAsserts.Count(), 0u);
    for (u32 u = 0; u < 3; ++u)
        Kelto_Audio_Systems_Manager::Update(KELTO_AUDIO_UPDATE_ALL);
    EXPECT_EQ(xAsserts.Count(), 1u);
    EXPECT_TRUE(xAsserts.Has("Audio updated twice in a single frame"));
    EXPECT_TRUE(xAsserts.Has("!bHappenedPreviousUpdate"));
    m_xClock.StepFrames(1);
    Kelto_Audio_Systems_Manager::Update(KELTO_AUDIO_UPDATE_ALL);
    EXPECT_EQ(xAsserts.Count(), 1u);
    // The report never stops the update.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "AudioSystem.Update"), 6);
}
