/*
 * Drives the sound mixer through its static interface and checks what it answers for volume,
 * wet/dry levels, flags, mute and solo. A test builds a small tree of channels, sets values
 * directly or through ApplySettings with a fade time, and steps the clock one frame at a time.
 * Volumes and wet/dry levels are read after a frame, because the mixer's update recomputes them,
 * while the tests read chain flags straight after setting them. The fixture brings a fresh mixer
 * up inside the console for each test, and some tests shut it down and start it again themselves.
 * Reports the mixer raises are captured, so that tests can demand a given message or none at all.
 */
#include "kelto/independent/sound/kelto_sound_mixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_commandline.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
typedef Kelto_Sound_Mixer_System Mixer;

// The mixer up with the console around each test; frames of the injected clock.
class SoundMixerTest : public ConsoleTest
{
protected:
    // The console comes up before the mixer and goes down after it, so the mixer's whole life lies
    // inside the console's. TearDown keeps the reverse order.
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Mixer::Initialise();
    }
    void TearDown() override
    {
        // A test may end with the mixer already shut down, as the lifecycle test does, so both
        // steps look at the instance first. Unmuting comes before the shutdown because it needs
        // the mixer still up.
        if (Mixer::s_pxInstance && Mixer::IsMuted())
            Mixer::UnmuteAll();
        if (Mixer::s_pxInstance)
            Mixer::Shutdown();
        ConsoleTest::TearDown();
    }
    // The output is looked up by name when SetOutput runs, so a channel used as an output must be
    // created before the channels that send to it. With the default output and no "Master"
    // created, the new channel is simply a root and nothing is reported.
    static Kelto_Sound_Mixer_Channel* Channel(const char* szName, const char* szOutput = "Master")
    {
        Kelto_Sound_Mixer_Channel* pxChannel = Mixer::CreateChannel(szName);
        pxChannel->SetOutput(szOutput);
        return pxChannel;
    }
    // One frame of the given length, then the mixer's update.
    void Frame(float fSeconds = 0.02f)
    {
        // The clock moves first so that the update sees the length of this frame; the other way
        // round every fade would lag one frame behind the expected numbers. At the default 0.02 s,
        // fifty frames make one second.
        m_xClock.StepFrames(1, fSeconds);
        Mixer::Update();
    }
    // Builds the target handed to ApplySettings. Mute and solo are part of the target, so a call
    // that leaves them out also asks for an existing mute or solo to be removed.
    static Kelto_Sound_Mixer_ChannelSettings Settings(float fVolume, bool bMute = false, bool bSolo = false)
    {
        Kelto_Sound_Mixer_ChannelSettings x;
        x.m_fVolume = fVolume;
        x.m_bMute = bMute;
        x.m_bSolo = bSolo;
        return x;
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(SoundMixerTest, WithNoChannelTheQueriesAnswerTheMasterAndNeutralValues)
{
    // 0.75 differs from the neutral 1.0, so the next check can pass only if the master volume
    // itself is the answer for a null channel.
    Mixer::s_pxInstance->m_fMasterVolume = 0.75f;
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(nullptr), 0.75f);
    EXPECT_FLOAT_EQ(Mixer::GetChannelReverbWetDry(nullptr), 0.0f);
    EXPECT_FLOAT_EQ(Mixer::GetChannelMasterDSPWetDry(nullptr), 0.0f);
    EXPECT_FALSE(Mixer::GetChannelIgnoreTimeScale(nullptr));
    EXPECT_TRUE(Mixer::GetChannelUseOcclusionFilter(nullptr));
    EXPECT_TRUE(Mixer::GetChannelUseDoppler(nullptr));
    EXPECT_TRUE(Mixer::GetChannelUseOcclusion(nullptr));
    // For a null channel the mute counts at once, with no frame in between. The tests that read a
    // real channel run a frame after muting first.
    Mixer::MuteAll();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(nullptr), 0.0f);
    Mixer::UnmuteAll();
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(SoundMixerTest, VolumesAndWetDryMultiplyDownTheChainAndFlagsCombineByTheirRules)
{
    // "Master" keeps its default output name, which names itself: it has no output.
    Kelto_Sound_Mixer_Channel* pxMaster = Channel("Master");
    EXPECT_EQ(pxMaster->m_pxOutput, nullptr);
    Kelto_Sound_Mixer_Channel* pxMusic = Channel("Music");
    Kelto_Sound_Mixer_Channel* pxStinger = Channel("Stinger", "Music");
    pxMaster->SetVolume(0.5f);
    pxMusic->SetVolume(0.5f);
    pxStinger->SetVolume(0.8f);
    pxMusic->SetReverbWetDry(0.5f);
    pxStinger->SetReverbWetDry(0.5f);
    pxStinger->SetMasterDSPWetDry(0.25f);
    Frame();
    // The chain is Stinger, Music, Master: 0.8 * 0.5 * 0.5 = 0.2. Reverb multiplies in the same
    // way, 0.5 * 0.5 with "Master" left at 1.0, and the DSP level is 0.25 because only Stinger
    // changed it.
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxStinger), 0.8f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(Mixer::GetChannelReverbWetDry(pxStinger), 0.25f);
    EXPECT_FLOAT_EQ(Mixer::GetChannelMasterDSPWetDry(pxStinger), 0.25f);
    EXPECT_TRUE(Mixer::HaveVolumesChanged());
    Frame();
    EXPECT_FALSE(Mixer::HaveVolumesChanged()) << "nothing changed since the last recomputation";

    // Flags set or cleared on "Master" reach every channel below it.
    struct Case
    {
        // A pointer to member lets one table pair each flag with the query that reads it, so a
        // single loop body covers all four.
        bool Kelto_Sound_Mixer_ChannelSettings::*pbFlag;
        bool bValue;
        bool (*pfQuery)(const Kelto_Sound_Mixer_Channel*);
    };
    // bValue is the value that wins along the chain. Time-scale exemption holds if any channel on
    // the way down has it, whereas each of the three use flags holds only while no channel on the
    // way has cleared it.
    const Case axCases[] = {
        {&Kelto_Sound_Mixer_ChannelSettings::m_bIgnoreTimeScale, true, &Mixer::GetChannelIgnoreTimeScale},
        {&Kelto_Sound_Mixer_ChannelSettings::m_bUseDoppler, false, &Mixer::GetChannelUseDoppler},
        {&Kelto_Sound_Mixer_ChannelSettings::m_bUseOcclusionFilter, false, &Mixer::GetChannelUseOcclusionFilter},
        {&Kelto_Sound_Mixer_ChannelSettings::m_bUseOcclusion, false, &Mixer::GetChannelUseOcclusion},
    };
    for (const Case& x : axCases)
    {
        // Checked before the flag is touched: the default answer must be the opposite one, or the
        // checks after the change would prove nothing.
        EXPECT_NE(x.pfQuery(pxStinger), x.bValue);
        pxMaster->m_xSettings.*x.pbFlag = x.bValue;
        for (const Kelto_Sound_Mixer_Channel* px : {pxMaster, pxMusic, pxStinger})
            EXPECT_EQ(x.pfQuery(px), x.bValue) << px->GetName().GetString();
        // Puts the flag back so that the next case starts from the defaults again. No frame is run
        // in this loop, so the queries must read the flags as they stand now.
        pxMaster->m_xSettings.*x.pbFlag = !x.bValue;
    }
    // Set on a channel, time-scale exemption does not climb to its output.
    pxStinger->m_xSettings.m_bIgnoreTimeScale = true;
    EXPECT_TRUE(Mixer::GetChannelIgnoreTimeScale(pxStinger));
    EXPECT_FALSE(Mixer::GetChannelIgnoreTimeScale(pxMusic));
}

// The ignore-pause flag is the code's, not the data's: it passes down the chain and a preset
// applied over the channel leaves it.
TEST_F(SoundMixerTest, IgnorePausePassesDownTheChainAndOutlastsAppliedSettings)
{
    Kelto_Sound_Mixer_Channel* pxMusic = Channel("Music");
    Kelto_Sound_Mixer_Channel* pxStinger = Channel("Stinger", "Music");
    Kelto_Sound_Mixer_Channel* pxEffects = Channel("Effects");
    Frame();
    pxMusic->SetIgnorePause(true);
    // A fade of zero lets the next frame finish applying the settings, so the flag is checked
    // after the preset has fully taken hold and not half-way through a fade.
    pxMusic->ApplySettings(Settings(0.5f), 0.0f);
    Frame();
    EXPECT_TRUE(Mixer::GetChannelIgnorePause(pxMusic));
    EXPECT_TRUE(Mixer::GetChannelIgnorePause(pxStinger));
    EXPECT_FALSE(Mixer::GetChannelIgnorePause(pxEffects));
    EXPECT_FALSE(Mixer::GetChannelIgnorePause(nullptr));
    // Cleared on the output and read on the channel below it without a frame, which shows that the
    // answer comes from the chain and not from a copy kept in Stinger.
    pxMusic->SetIgnorePause(false);
    EXPECT_FALSE(Mixer::GetChannelIgnorePause(pxStinger));
}

TEST_F(SoundMixerTest, MuteFadesWithTheLevelAndUnmuteIsAudibleAtOnce)
{
    Kelto_Sound_Mixer_Channel* pxMaster = Channel("Master");
    Kelto_Sound_Mixer_Channel* pxMusic = Channel("Music");
    Frame();
    // A fade of 1/8 s at 1/32 s frames: the level falls by exactly a quarter each frame.
    const float fFrame = 1.0f / 32.0f;
    // The fade takes 0.125 / 0.03125 = 4 frames. Both times are powers of two, so the steps carry
    // no rounding of their own.
    pxMusic->ApplySettings(Settings(1.0f, true), 0.125f);
    const float afExpected[] = {0.75f, 0.5f, 0.25f};
    for (float fLevel : afExpected)
    {
        Frame(fFrame);
        EXPECT_NEAR(Mixer::GetChannelVolume(pxMusic), fLevel, 1e-5f);
        // The mute flag stays clear while the level is still falling and is set only on the fourth
        // frame, when the level reaches zero. Setting it at the start would cut the sound off
        // instead of fading it.
        EXPECT_FALSE(pxMusic->m_xSettings.m_bMute);
    }
    Frame(fFrame);
    EXPECT_TRUE(pxMusic->m_xSettings.m_bMute);
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 0.0f);

    // The opposite rule on the way up: the flag must clear on the first frame, or the rising level
    // of 0.25 would be held at silence.
    pxMusic->ApplySettings(Settings(1.0f, false), 0.125f);
    Frame(fFrame);
    EXPECT_FALSE(pxMusic->m_xSettings.m_bMute) << "cleared as soon as the level rises";
    EXPECT_NEAR(Mixer::GetChannelVolume(pxMusic), 0.25f, 1e-5f);
    // Six frames of 0.02 s add 0.12 s to the 0.03125 s already run, 0.15125 s in all, which is
    // past the 0.125 s fade.
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 1.0f);
    EXPECT_FLOAT_EQ(pxMusic->GetFadeTime(), 0.0f) << "a fade with nothing left to move ends";
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMaster), 1.0f);
}

TEST_F(SoundMixerTest, SoloOverTwoSecondsLowersEveryOtherChannelByOneHundredthPerFrame)
{
    // Roots of their own: an output that is not soloed would take the soloed channel down too.
    Kelto_Sound_Mixer_Channel* pxMusic = Channel("Music");
    Kelto_Sound_Mixer_Channel* pxVoice = Channel("Voice");
    Kelto_Sound_Mixer_Channel* pxEffects = Channel("Effects");
    // Sends to the soloed channel without being soloed itself. Solo does not pass down to it, so
    // it must fade like the unrelated channels.
    Kelto_Sound_Mixer_Channel* pxUnderVoice = Channel("UnderVoice", "Voice");
    Frame();
    // Two seconds at 0.02 s a frame are 100 frames, so the factor of the others drops by 0.01 each
    // time: 0.75 after frame 25, 0.5 after frame 50.
    pxVoice->ApplySettings(Settings(1.0f, false, true), 2.0f);
    for (int i = 1; i <= 100; ++i)
    {
        Frame();
        const float fFactor = 1.0f - 0.01f * static_cast<float>(i);
        // ASSERT ends the test at the first wrong frame instead of reporting up to a hundred. The
        // tolerance covers the rounding that builds up over the steps.
        ASSERT_NEAR(Mixer::GetChannelVolume(pxMusic), fFactor, 1e-4f) << "frame " << i;
        ASSERT_NEAR(Mixer::GetChannelVolume(pxEffects), fFactor, 1e-4f) << "frame " << i;
        ASSERT_NEAR(Mixer::GetChannelVolume(pxVoice), 1.0f, 1e-4f) << "frame " << i;
        ASSERT_NEAR(Mixer::GetChannelVolume(pxUnderVoice), fFactor, 1e-4f) << "not soloed itself; frame " << i;
    }
    // One frame beyond the fade, so that a remainder left by rounding is gone before the
    // comparison with exactly zero.
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 0.0f);
    EXPECT_TRUE(pxVoice->m_xSettings.m_bSolo);
    EXPECT_EQ(Mixer::s_pxInstance->m_uNumSolo, 1u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(SoundMixerTest, ZeroFadeChangesVolumeMuteAndSoloInOneFrameAndANewFadeStartsFromWhereItIs)
{
    Channel("Master");
    Kelto_Sound_Mixer_Channel* pxMusic = Channel("Music");
    Kelto_Sound_Mixer_Channel* pxVoice = Channel("Voice");
    Frame();

    // Each change below is followed by just one frame, so volume, mute and solo all have to arrive
    // within it.
    pxMusic->ApplySettings(Settings(0.25f), 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 0.25f);
    pxMusic->ApplySettings(Settings(0.25f, true), 0.0f);
    Frame();
    EXPECT_TRUE(pxMusic->m_xSettings.m_bMute);
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 0.0f);
    // Music is told to go to full volume, unmuted, in the same frame as Voice is soloed. Its
    // silence afterwards can therefore come only from the solo.
    pxMusic->ApplySettings(Settings(1.0f), 0.0f);
    pxVoice->ApplySettings(Settings(1.0f, false, true), 0.0f);
    Frame();
    EXPECT_TRUE(pxVoice->m_xSettings.m_bSolo);
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 0.0f) << "silenced by the solo at once";
    // These settings carry no solo, so applying them takes it away, and Music returns to 1.0 in
    // the same frame.
    pxVoice->ApplySettings(Settings(1.0f), 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 1.0f);

    // 1.0 towards 0.0 over 1 s; after 0.2 s, towards 1.0 over 0.4 s from 0.8.
    pxMusic->ApplySettings(Settings(0.0f), 1.0f);
    // Ten frames are 0.2 s of a one-second fade, which leaves 1.0 - 0.2 = 0.8.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_NEAR(Mixer::GetChannelVolume(pxMusic), 0.8f, 1e-4f);
    pxMusic->ApplySettings(Settings(1.0f), 0.4f);
    Frame();
    // The new fade covers 0.2 in 0.4 s, that is 20 frames of 0.01 each, so the first frame gives
    // 0.81. Starting again from the old target or from 1.0 would give another number.
    EXPECT_NEAR(Mixer::GetChannelVolume(pxMusic), 0.8f + 0.2f * 0.05f, 1e-4f);
    // Nineteen frames would finish the fade; the twentieth takes up any rounding before the exact
    // check.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 1.0f);
}

TEST_F(SoundMixerTest, AnOutputNotFoundLeavesTheChannelARootOfItsOwn)
{
    Kelto_Sound_Mixer_Channel* pxMaster = Channel("Master");
    pxMaster->SetVolume(0.5f);
    // Clears what came before, so that the message found next belongs to this SetOutput call. The
    // second clear below does the same for the count of zero.
    m_xAsserts.Clear();
    Kelto_Sound_Mixer_Channel* pxLost = Channel("Lost", "Nowhere");
    EXPECT_TRUE(m_xAsserts.Has("Failed to found output mixer channel 'Nowhere'")) << m_xAsserts.Text();
    EXPECT_EQ(pxLost->m_pxOutput, nullptr);
    m_xAsserts.Clear();
    Kelto_Sound_Mixer_Channel* pxRoot = Channel("Root", "Master");
    EXPECT_EQ(m_xAsserts.Count(), 0u) << "\"Master\" itself as output is no fault when it is missing";
    pxRoot->SetOutput("Master");
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxLost), 1.0f) << "its volume ignores \"Master\"";
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxRoot), 0.5f);
}

// A channel in its own output chain would feed on its own result at every recomputation, and
// every walk down its chain would go round for ever.
TEST_F(SoundMixerTest, AChannelNeverSendsToItselfNorRoundALoop)
{
    Kelto_Sound_Mixer_Channel* pxMaster = Channel("Master");
    pxMaster->SetVolume(0.5f);
    Kelto_Sound_Mixer_Channel* pxA = Channel("A", "Master");
    Kelto_Sound_Mixer_Channel* pxB = Channel("B", "A");
    EXPECT_EQ(m_xAsserts.Count(), 0u) << "\"Master\" naming itself is the root: " << m_xAsserts.Text();
    EXPECT_EQ(pxMaster->m_pxOutput, nullptr);
    ASSERT_EQ(pxB->m_pxOutput, pxA);
    struct Case
    {
        Kelto_Sound_Mixer_Channel* pxChannel;
        const char* szOutput;
        const char* szReport;
    };
    // Loops of one, two and three channels: A to itself, A to B while B sends to A, and "Master"
    // to B, which reaches "Master" again through A.
    const Case axCases[] = {
        {pxA, "A", "Mixer channel 'A' cannot send to 'A'"},
        {pxA, "B", "Mixer channel 'A' cannot send to 'B'"},
        {pxMaster, "B", "Mixer channel 'Master' cannot send to 'B'"},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szOutput);
        // The case before left its channel without an output, so the chain B, A, "Master" is
        // rebuilt first. The captured reports are cleared after that, and only the refused call
        // can then supply the message.
        pxA->SetOutput("Master");
        pxMaster->SetOutput("Master");
        m_xAsserts.Clear();
        x.pxChannel->SetOutput(x.szOutput);
        EXPECT_TRUE(m_xAsserts.Has(x.szReport)) << m_xAsserts.Text();
        EXPECT_EQ(x.pxChannel->m_pxOutput, nullptr) << "the channel sends to the master";
        for (int i = 0; i < 3; ++i)
            Frame();
        // In the first two cases the refusal cuts A off from "Master", so B answers 1.0. In the
        // third the refused channel is "Master", the chain above B is intact and its 0.5 still
        // counts. Running three frames would let a level feeding on itself drift away from these
        // values.
        EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxB), x.pxChannel == pxMaster ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(Mixer::GetChannelMasterDSPWetDry(pxB), 1.0f);
        EXPECT_FALSE(Mixer::GetChannelIgnoreTimeScale(pxB));
    }
}

// The master volume is applied once to each channel's answer, whatever order the channels
// stand in; applied to each stored result it would reach a channel once per output computed
// before it.
TEST_F(SoundMixerTest, TheMasterVolumeAppliesOnceWhateverTheArrayOrder)
{
    struct Order
    {
        std::vector<const char*> asNames;
    };
    const Order axOrders[] = {{{"Master", "Music", "Stinger"}}, {{"Stinger", "Music", "Master"}}};
    std::vector<std::vector<float>> aafVolumes;
    for (const Order& x : axOrders)
    {
        // A new mixer for each order, since channels left from the first pass would clash by name
        // with those of the second. The master volume is set again because it lives in the
        // instance.
        Mixer::Shutdown();
        Mixer::Initialise();
        Mixer::s_pxInstance->m_fMasterVolume = 0.5f;
        // Created in the tree order so that outputs are found, then placed in the array's order.
        Kelto_Sound_Mixer_Channel* pxMaster = Channel("Master");
        Kelto_Sound_Mixer_Channel* pxMusic = Channel("Music", "Master");
        Kelto_Sound_Mixer_Channel* pxStinger = Channel("Stinger", "Music");
        pxMusic->SetVolume(0.5f);
        std::vector<Kelto_Sound_Mixer_Channel*>& rapx = Mixer::s_pxInstance->m_xChannelsArray;
        // The lookups below run while this array is empty or part filled, so they depend on
        // FindMixer not searching it. The same three pointers must all go back in, or a channel
        // would be left out of the recomputation.
        rapx.clear();
        for (const char* szName : x.asNames)
            rapx.push_back(Mixer::FindMixer(Kelto_GetHashID(szName)));
        Frame();
        aafVolumes.push_back(
            {Mixer::GetChannelVolume(pxMaster), Mixer::GetChannelVolume(pxMusic), Mixer::GetChannelVolume(pxStinger)});
    }
    // Master is 1.0 * 0.5, Music 0.5 * 1.0 * 0.5, and Stinger 1.0 * 0.5 * 1.0 * 0.5. If each
    // stored result took the master volume, Music would be 0.125 and Stinger 0.0625 in the first
    // order. The values are exact in binary, so plain equality works.
    EXPECT_EQ(aafVolumes[0], (std::vector<float>{0.5f, 0.25f, 0.25f}));
    EXPECT_EQ(aafVolumes[1], aafVolumes[0]);
}

TEST_F(SoundMixerTest, GlobalMuteSilencesEveryChannelAndRestoresItsVolume)
{
    Kelto_Sound_Mixer_Channel* pxMusic = Channel("Music");
    pxMusic->SetVolume(0.5f);
    // The mute lies over the channel's own volume and does not overwrite it, which is why 0.5
    // comes back after UnmuteAll without being set again.
    Mixer::MuteAll();
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 0.0f);
    Mixer::UnmuteAll();
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 0.5f);
}

TEST_F(SoundMixerTest, LifecycleReportsAndRepeatedNames)
{
    Mixer::Initialise();
    EXPECT_TRUE(m_xAsserts.Has("already initialised"));
    m_xAsserts.Clear();
    Kelto_Sound_Mixer_Channel* pxFirst = Channel("Music");
    // A repeated name is reported but still yields a channel of its own. The lookup by hash keeps
    // answering the first one, so the second can be reached only through the returned pointer.
    Kelto_Sound_Mixer_Channel* pxSecond = Channel("Music");
    EXPECT_TRUE(m_xAsserts.Has("mixer channel already exists in tree"));
    EXPECT_EQ(Mixer::FindMixer(Kelto_GetHashID("Music")), pxFirst);
    EXPECT_NE(pxSecond, pxFirst);
    EXPECT_EQ(Mixer::GetMusicChannelHash(), 0x0636EE25u);
    EXPECT_EQ(Mixer::GetCutsceneChannelHash(), 0x25C2AF8Au);
    EXPECT_EQ(Mixer::GetBackgroundSoundChannelHash(), 0x248FD6C2u);
    // The third argument is the background sound hash. The changed defaults do not survive
    // Shutdown, as the check after it shows.
    Mixer::SetDefaultChannelHashes(1, 2, 3);
    EXPECT_EQ(Mixer::GetBackgroundSoundChannelHash(), 3u);

    // Shutdown deletes both channels (under ASan a leak or a second delete would show).
    Mixer::Shutdown();
    EXPECT_EQ(Mixer::FindMixer(Kelto_GetHashID("Music")), nullptr);
    EXPECT_EQ(Mixer::GetMusicChannelHash(), 0x0636EE25u);
    // The Mute command is still registered after the mixer has gone down.
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"Mute"));
    EXPECT_FALSE(Kelto_CommandConsole::CmdExists(u"Audio.Mixer.Queue"));
    EXPECT_FALSE(Kelto_CommandConsole::CmdExists(u"Audio.Mixer.Unqueue"));
    m_xAsserts.Clear();
    // With no instance Update reports and does nothing more, and HaveVolumesChanged answers false.
    Mixer::Update();
    EXPECT_TRUE(m_xAsserts.Has("not initialised"));
    EXPECT_FALSE(Mixer::HaveVolumesChanged());
}

TEST_F(SoundMixerTest, MuteCommandTogglesAndAnswersHelp)
{
    Kelto_Sound_Mixer_Channel* pxMusic = Channel("Music");
    Frame();
    bool bResult = false;
    EXPECT_EQ(Run("Mute", &bResult), (Lines{"Mute on"}));
    EXPECT_TRUE(bResult);
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 0.0f);
    EXPECT_EQ(Run("Mute"), (Lines{"Mute off"}));
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 1.0f);
    EXPECT_EQ(Run("help Mute"), (Lines{"Mute: mutes / unmutes all sound and music, independently of game options settings"}));
    // Asking for help names the command but must not run it, so the state is still the one the
    // second Mute left.
    EXPECT_FALSE(Mixer::IsMuted());
    // Every caller kind may run it.
    EXPECT_EQ(Type("Mute"), (Lines{"> Mute", "Mute on"}));
    // Toggles the mute from the typed command off again.
    Run("Mute");
}

TEST_F(SoundMixerTest, MuteOnTheCommandLineMutesFromTheFirstRecomputation)
{
    // SetUp started the mixer before "-mute" was on the command line, so it has to be started
    // again to see it.
    Mixer::Shutdown();
    ASSERT_TRUE(Kelto_CommandLine::Initialise("-mute", nullptr));
    Mixer::Initialise();
    // The command line goes away before the first frame, so the mute has to have been taken over
    // during Initialise.
    Kelto_CommandLine::Shutdown();
    Kelto_Sound_Mixer_Channel* pxMusic = Channel("Music");
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 0.0f);
    // The first toggle answers "off", which shows that the option and the command act on the same
    // mute state.
    EXPECT_EQ(Run("Mute"), (Lines{"Mute off"}));
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxMusic), 1.0f);
}
