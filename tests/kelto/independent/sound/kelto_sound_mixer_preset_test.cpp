/*
 * Checks the mixer's stack of presets: where a queued preset lands, when its settings reach the
 * channels, and how the mix returns once it leaves. The fixture brings up a mixer with two
 * channels and an applied "Default", and the tests queue presets by hash, step the clock and read
 * the volume or fade time of "Music". The same stack is then driven from the console, from a saved
 * game and from network messages. The last part records the debug page through drawing hooks and
 * checks its layout. Stack, channels and presets belong to a static mixer, so calls within a test
 * build on each other.
 */
#include "kelto/independent/sound/kelto_sound_mixer_preset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "kelto/independent/network/kelto_client.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/sound/kelto_audio_chunkadapter.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
typedef Kelto_Sound_Mixer_System Mixer;

// Holds what the tests vary in a preset; Preset() copies it onto a newly created one.
struct PresetSpec
{
    const char* szName;
    u8 ucPriority;
    float fVolume; // what the preset sets "Music" to
    // Zero makes an untimed preset, which stays until it is unqueued; above zero the preset
    // expires by itself.
    float fDuration;
    float fFadeIn;
    float fFadeOut;
};

// The mixer with "Master" and "Music", the console up, and presets made by each test.
class MixerPresetTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // The console comes up before the mixer, and TearDown takes them down in the opposite
        // order.
        ConsoleTest::SetUp();
        Mixer::Initialise();
        Kelto_Sound_Mixer_Channel* pxMaster = Mixer::CreateChannel("Master");
        pxMaster->SetOutput("Master");
        m_pxMusic = Mixer::CreateChannel("Music");
        m_pxMusic->SetOutput("Master");
        // "Default" has to exist before it is applied below. Its volume of 1.0 is what "Music"
        // returns to in the tests once the other presets have left the stack.
        Preset({"Default", 0, 1.0f, 0.0f, 1.0f, 1.0f});
        Mixer::ApplyPreset(uMIXER_HASHID_DEFAULT, 0.0f);
        Frame();
        // Reports raised during set-up are dropped, so a test that expects a count of 0 judges
        // only its own calls.
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        Mixer::Shutdown();
        ConsoleTest::TearDown();
    }
    static u32 Hash(const char* szName) { return Kelto_GetHashID(szName); }
    // The returned pointer lets a test add entries, change fields or delete the preset later;
    // queueing goes by the hash of the name.
    Kelto_Sound_Mixer_Preset* Preset(const PresetSpec& x)
    {
        Kelto_Sound_Mixer_Preset* pxPreset = Mixer::CreatePreset(x.szName);
        pxPreset->m_ucPriority = x.ucPriority;
        pxPreset->m_fDuration = x.fDuration;
        pxPreset->m_fFadeInTime = x.fFadeIn;
        pxPreset->m_fFadeOutTime = x.fFadeOut;
        Kelto_Sound_Mixer_ChannelSettings xSettings;
        xSettings.m_fVolume = x.fVolume;
        // An entry refers to its channel by name, and this one touches "Music" alone.
        pxPreset->m_axEntries.emplace_back(xSettings, "Music");
        return pxPreset;
    }
    void Frame(float fSeconds = 0.02f)
    {
        // Time moves before the update, so the update already sees the step when it advances fades
        // and checks expiry.
        m_xClock.StepFrames(1, fSeconds);
        Mixer::Update();
    }
    // The stack from slot 0 up to its top.
    static std::vector<u32> Stack()
    {
        std::vector<u32> au;
        // The top is an index and not a count, hence the <=: with only "Default" queued it is 0
        // and the result has one element.
        for (u32 u = 0; u <= Mixer::GetTopSlotIndex(); ++u)
            au.push_back(Mixer::GetStackSlot(u).m_uPresetHash);
        return au;
    }
    // Where "Music" is heading when every fade has run.
    float SettledMusicVolume()
    {
        // 500 frames of 0.02 s make 10 s, well beyond the longest fade used in these tests, which
        // is 2 s. Game time runs on as well, so a timed preset may expire on the way.
        for (int i = 0; i < 500; ++i)
            Frame();
        return Mixer::GetChannelVolume(m_pxMusic);
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
    Kelto_Sound_Mixer_Channel* m_pxMusic = nullptr;
};

} // namespace

TEST_F(MixerPresetTest, DefaultCannotBeQueuedUnqueuedOrAskedAbout)
{
    struct Case
    {
        // The lambdas capture nothing, so they convert to plain function pointers and the three
        // calls fit one table.
        bool (*pfCall)();
        const char* szReport;
    };
    const Case axCases[] = {
        {[] { return Mixer::QueuePreset(uMIXER_HASHID_DEFAULT, -1.0f); }, "Trying to queue default preset in mixer - illegal"},
        {[] { return Mixer::UnqueuePreset(uMIXER_HASHID_DEFAULT, -1.0f); },
         "Trying to unqueue default preset in mixer - illegal"},
        {[] { return Mixer::IsPresetQueued(uMIXER_HASHID_DEFAULT); },
         "Trying to find out whether default preset is queued - illegal"},
    };
    for (const Case& x : axCases)
    {
        // Cleared for each case, so the report found below comes from this call and not from an
        // earlier one.
        m_xAsserts.Clear();
        EXPECT_FALSE(x.pfCall());
        EXPECT_TRUE(m_xAsserts.Has(x.szReport)) << m_xAsserts.Text();
    }
    // The refused calls leave the stack as SetUp made it.
    EXPECT_EQ(Stack(), (std::vector<u32>{uMIXER_HASHID_DEFAULT}));
}

TEST_F(MixerPresetTest, PriorityDecidesWhereAPresetGoesAndWhetherItApplies)
{
    // Each preset sets "Music" to a different volume, so the volume alone tells which of them was
    // applied last.
    Preset({"Low", 1, 0.5f, 0.0f, 0.0f, 0.0f});
    Preset({"High", 5, 0.25f, 0.0f, 0.0f, 0.0f});
    Preset({"Peer", 5, 0.75f, 0.0f, 0.0f, 0.0f});

    EXPECT_TRUE(Mixer::QueuePreset(Hash("High"), 0.0f));
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(m_pxMusic), 0.25f);
    // Lower priority: below the top, nothing applied.
    EXPECT_TRUE(Mixer::QueuePreset(Hash("Low"), 0.0f));
    Frame();
    // Slot 0 comes first in the list: "Low" with priority 1 is slipped in beneath "High" with
    // priority 5, and the volume stays at what "High" set.
    EXPECT_EQ(Stack(), (std::vector<u32>{uMIXER_HASHID_DEFAULT, Hash("Low"), Hash("High")}));
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(m_pxMusic), 0.25f);
    // Equal priority: on top, applied.
    EXPECT_TRUE(Mixer::QueuePreset(Hash("Peer"), 0.0f));
    Frame();
    EXPECT_EQ(Mixer::GetTopPresetHash(), Hash("Peer"));
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(m_pxMusic), 0.75f);
    // The top again: a second slot, nothing applied.
    m_pxMusic->SetVolume(0.1f);
    EXPECT_TRUE(Mixer::QueuePreset(Hash("Peer"), 0.0f));
    Frame();
    // A preset queued twice holds two slots, so each queueing can be matched by an unqueueing of
    // its own.
    EXPECT_EQ(Stack(), (std::vector<u32>{uMIXER_HASHID_DEFAULT, Hash("Low"), Hash("High"), Hash("Peer"), Hash("Peer")}));
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(m_pxMusic), 0.1f);
    EXPECT_TRUE(Mixer::IsPresetQueued(Hash("Low")));
    char acName[8];
    Mixer::GetTopPresetName(acName, sizeof(acName));
    EXPECT_STREQ(acName, "Peer");
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

// Slots here are 0 for "Default", 1 for "Timed" and 2 to 9 for eight "Filler" entries, which makes
// ten and fills the stack.
TEST_F(MixerPresetTest, AFullStackRefusesAnUntimedPresetAndATimedOneReplacesTheFirstTimed)
{
    Preset({"Timed", 1, 0.5f, 100.0f, 0.0f, 0.0f});
    Preset({"OtherTimed", 1, 0.25f, 100.0f, 0.0f, 0.0f});
    Preset({"Untimed", 1, 0.75f, 0.0f, 0.0f, 0.0f});
    Preset({"Filler", 1, 1.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(Mixer::QueuePreset(Hash("Timed"), 0.0f));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Mixer::QueuePreset(Hash("Filler"), 0.0f));
    EXPECT_EQ(Mixer::GetTopSlotIndex(), 9u);

    EXPECT_FALSE(Mixer::QueuePreset(Hash("Untimed"), 0.0f));
    // The report contains the preset's hash in hex, so the expected text is put together at run
    // time.
    EXPECT_TRUE(m_xAsserts.Has("Out of mixer stack space! Preset 0x" + [] {
        char ac[16];
        std::snprintf(ac, sizeof(ac), "%x", Kelto_GetHashID("Untimed"));
        return std::string(ac);
    }() + " will not be applied. Consider increasing KELTO_SOUND_MIXER_LIST_SIZE."))
        << m_xAsserts.Text();
    EXPECT_FALSE(Mixer::IsPresetQueued(Hash("Untimed")));

    EXPECT_TRUE(Mixer::QueuePreset(Hash("OtherTimed"), 0.0f));
    // With equal priority a new preset would normally go on top. On a full stack it takes over the
    // slot of the timed preset it replaces, here slot 1, and the top index stays at 9.
    EXPECT_EQ(Mixer::GetStackSlot(1).m_uPresetHash, Hash("OtherTimed"));
    EXPECT_FALSE(Mixer::IsPresetQueued(Hash("Timed")));
    EXPECT_EQ(Mixer::GetTopSlotIndex(), 9u);
}

TEST_F(MixerPresetTest, ATimedPresetExpiresOnGameTimeAndCannotLeaveBefore)
{
    Preset({"Stinger", 1, 0.5f, 3.0f, 1.0f, 0.5f});
    // Game time is first brought to about 10 s, so that an expiry counted from zero could not pass
    // for one counted from the moment of queueing. The 0.01 allows for rounding in the summed
    // steps.
    while (Kelto_Timers::GetGameTime() < 10.0f - 0.01f)
        Frame(0.05f);
    const float fQueuedAt = Kelto_Timers::GetGameTime();
    ASSERT_NEAR(fQueuedAt, 10.0f, 0.05f);
    ASSERT_TRUE(Mixer::QueuePreset(Hash("Stinger"), -1.0f));
    // Expiry is the queueing time plus fade-in plus duration: 1 + 3 = 4 s, so a preset queued at
    // 10 leaves after 14.
    EXPECT_FLOAT_EQ(Mixer::GetStackSlot(1).m_fExpiry, fQueuedAt + 4.0f);
    EXPECT_FLOAT_EQ(m_pxMusic->GetFadeTime(), 1.0f) << "its own fade-in";

    Frame(0.05f);
    m_xAsserts.Clear();
    EXPECT_FALSE(Mixer::UnqueuePreset(Hash("Stinger"), -1.0f));
    EXPECT_TRUE(m_xAsserts.Has("Trying to unqueue timed preset - illegal"));
    // Each pass steps 0.05 s and then looks at the new time. With an expiry of 14 the preset must
    // still be queued at 14.00, while the step to 14.05 skips the inner check and ends the loop
    // with the preset gone.
    while (Kelto_Timers::GetGameTime() <= fQueuedAt + 4.0f)
    {
        Frame(0.05f);
        if (Kelto_Timers::GetGameTime() <= fQueuedAt + 4.0f)
        {
            ASSERT_TRUE(Mixer::IsPresetQueued(Hash("Stinger"))) << Kelto_Timers::GetGameTime();
        }
    }
    EXPECT_FALSE(Mixer::IsPresetQueued(Hash("Stinger"))) << "removed by the first update after expiry";
    EXPECT_FLOAT_EQ(m_pxMusic->GetFadeTime(), 0.5f) << "fading out over its own fade-out time";
    EXPECT_FLOAT_EQ(SettledMusicVolume(), 1.0f);
}

TEST_F(MixerPresetTest, UnqueueingTheTopBlendsBackToThePresetsBelow)
{
    Preset({"Combat", 1, 0.5f, 0.0f, 0.0f, 0.0f});
    Preset({"Menu", 2, 0.25f, 0.0f, 0.0f, 0.5f});
    Preset({"Absent", 1, 0.1f, 0.0f, 0.0f, 0.0f});
    m_xAsserts.Clear();
    // Two ways to fail: "Absent" exists but is not queued, which gives false without a report,
    // while "Nope" was not created at all, which is reported.
    EXPECT_FALSE(Mixer::UnqueuePreset(Hash("Absent"), -1.0f));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << "a preset not on the stack is no fault: " << m_xAsserts.Text();
    EXPECT_FALSE(Mixer::UnqueuePreset(Hash("Nope"), -1.0f));
    EXPECT_TRUE(m_xAsserts.Has("Can't find preset 0x"));

    ASSERT_TRUE(Mixer::QueuePreset(Hash("Combat"), 0.0f));
    ASSERT_TRUE(Mixer::QueuePreset(Hash("Menu"), 0.0f));
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(m_pxMusic), 0.25f);
    // A fade of -1 asks for the preset's own time. "Menu" was on top, so its 0.5 s fade-out
    // governs the blend, not the 0 of "Combat" beneath it.
    EXPECT_TRUE(Mixer::UnqueuePreset(Hash("Menu"), -1.0f));
    EXPECT_FLOAT_EQ(m_pxMusic->GetFadeTime(), 0.5f) << "the fade-out time of the preset that was on top";
    // The mix is built again from the bottom up: "Default" sets 1.0 and "Combat" then overrides it
    // with 0.5.
    EXPECT_FLOAT_EQ(SettledMusicVolume(), 0.5f) << "Default overlaid by Combat";
    // An explicit fade of 0 takes effect by the next update, so one frame is enough before reading
    // the volume.
    EXPECT_TRUE(Mixer::UnqueuePreset(Hash("Combat"), 0.0f));
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(m_pxMusic), 1.0f);
    EXPECT_EQ(Stack(), (std::vector<u32>{uMIXER_HASHID_DEFAULT}));
}

// Unqueueing refuses a preset it cannot find, so a slot whose preset has gone would be
// looked at again and again; it is taken out of the stack instead.
TEST_F(MixerPresetTest, AQueuedPresetThatHasGoneIsDroppedFromTheStack)
{
    Kelto_Sound_Mixer_Preset* pxGone = Preset({"Gone", 1, 0.5f, 0.0f, 0.0f, 0.0f});
    Preset({"Next", 1, 0.25f, 0.0f, 0.0f, 0.0f});
    // Queued twice on purpose, so that two slots refer to the preset deleted below.
    ASSERT_TRUE(Mixer::QueuePreset(Hash("Gone"), 0.0f));
    ASSERT_TRUE(Mixer::QueuePreset(Hash("Gone"), 0.0f));
    delete pxGone;
    m_xAsserts.Clear();
    EXPECT_TRUE(Mixer::QueuePreset(Hash("Next"), 0.0f));
    // One report covers both slots: the stack that follows has neither of them left.
    EXPECT_EQ(m_xAsserts.Count("deleting reference from queue"), 1u) << m_xAsserts.Text();
    EXPECT_EQ(Stack(), (std::vector<u32>{uMIXER_HASHID_DEFAULT, Hash("Next")}));
}

TEST_F(MixerPresetTest, ADefaultTheDataLacksStillHoldsTheBottomSlot)
{
    // Slot 0 keeps the hash although the preset can no longer be found. Unlike the slots above it,
    // it must not be dropped, because the rest of the stack is laid on top of it.
    delete Mixer::FindPreset(uMIXER_HASHID_DEFAULT);
    Preset({"Combat", 1, 0.5f, 0.0f, 0.0f, 0.0f});
    m_xAsserts.Clear();
    EXPECT_TRUE(Mixer::QueuePreset(Hash("Combat"), 0.0f));
    EXPECT_EQ(Stack(), (std::vector<u32>{uMIXER_HASHID_DEFAULT, Hash("Combat")}));
    EXPECT_FALSE(m_xAsserts.Has("deleting reference from queue")) << m_xAsserts.Text();
}

TEST_F(MixerPresetTest, ApplyingSetsTheCompressorStateAndLeavesCodeChannelsAlone)
{
    Kelto_Sound_Mixer_Preset* pxPlain = Preset({"Plain", 1, 0.5f, 0.0f, 0.0f, 0.0f});
    // "Loud" keeps the value it was created with, which the checks below expect to be true; the
    // two presets thus switch the compressor off and on.
    pxPlain->m_bMasterDSP = false;
    Kelto_Sound_Mixer_Preset* pxLoud = Preset({"Loud", 2, 0.5f, 0.0f, 0.0f, 0.0f});
    Kelto_Sound_Mixer_Channel* pxCode = Mixer::CreateChannel("code_Voice");
    pxCode->m_bCodeChannel = true;
    Kelto_Sound_Mixer_ChannelSettings xQuiet;
    xQuiet.m_fVolume = 0.0f;
    // This entry would silence "code_Voice" if it were applied. The channel is flagged as a code
    // channel, so the last check expects its volume to be 1.0 still.
    pxLoud->m_axEntries.emplace_back(xQuiet, "code_Voice");
    // The values differ from a default-constructed set, so the neutral state and the master state
    // cannot be mistaken for each other.
    const Kelto_Audio_CompressorParameters xMaster(true, 0.1f, 0.2f, 3.0f, 100.0f, 2.0f);
    Mixer::SetMasterCompressor(xMaster);

    ASSERT_TRUE(Mixer::QueuePreset(Hash("Plain"), 0.0f));
    Kelto_Audio_CompressorParameters xState;
    // Read straight after queueing, with no frame between: the compressor is switched when the
    // preset is applied, while channel volumes are read after an update.
    Kelto_Audio_System::GetGlobalDSPStateB(xState);
    EXPECT_TRUE(xState == Kelto_Audio_CompressorParameters()) << "the neutral compressor";
    EXPECT_FALSE(Mixer::IsMasterDSPActive());
    ASSERT_TRUE(Mixer::QueuePreset(Hash("Loud"), 0.0f));
    Kelto_Audio_System::GetGlobalDSPStateB(xState);
    EXPECT_TRUE(xState == xMaster);
    EXPECT_TRUE(Mixer::IsMasterDSPActive());
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(pxCode), 1.0f);
}

TEST_F(MixerPresetTest, ConsoleCommandsQueueByNameAndPrintUsage)
{
    Preset({"Combat", 1, 0.5f, 0.0f, 0.0f, 0.0f});
    struct Case
    {
        const char* szLine;
        Lines asExpected;
        bool bResult;
    };
    // The cases run in order on one mixer. "Combat" is queued, then unqueued, and the second
    // unqueue fails because it has left the stack. A command without a name prints its usage and
    // still counts as a success.
    const Case axCases[] = {
        {"Audio.Mixer.Queue", {"Usage: Audio.Mixer.Queue [PresetName]", "Adds the supplied mixer preset to the priority list"}, true},
        {"help Audio.Mixer.Unqueue",
         {"Usage: Audio.Mixer.Unqueue [PresetName]", "Removes the supplied mixer preset from the priority list"},
         true},
        {"Audio.Mixer.Unqueue", {"Usage: Audio.Mixer.Unqueue [PresetName]", "Removes the supplied mixer preset from the priority list"}, true},
        {"Audio.Mixer.Queue Combat", {}, true},
        {"Audio.Mixer.Unqueue Combat", {}, true},
        {"Audio.Mixer.Unqueue Combat", {"Error unqueuing preset, see assert for details"}, false},
        {"Audio.Mixer.Queue Default", {"Error queuing preset, see assert for details"}, false},
        {"Audio.Mixer.Queue Nope", {"Error queuing preset, see assert for details"}, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szLine);
        // Starts as the opposite of what is expected, so a result that Run does not write fails
        // the check.
        bool bResult = !x.bResult;
        EXPECT_EQ(Run(x.szLine, &bResult), x.asExpected);
        // Lines that begin with "help" have only their output checked, not their result.
        if (std::string(x.szLine).rfind("help", 0) != 0)
        {
            EXPECT_EQ(bResult, x.bResult);
        }
    }
    char acNope[64];
    std::snprintf(acNope, sizeof(acNope), "Couldn't find preset 0x%x in mixer system to queue", Kelto_GetHashID("Nope"));
    EXPECT_TRUE(m_xAsserts.Has(acNope)) << m_xAsserts.Text();
}

TEST_F(MixerPresetTest, TheSavedStackReadsBackInOrderWithTheTopFadingIn)
{
    // The two fade-in times differ, so the fade found after loading shows which preset was
    // applied.
    Preset({"A", 1, 0.5f, 0.0f, 0.25f, 0.0f});
    Preset({"B", 1, 0.25f, 0.0f, 0.75f, 0.0f});
    // The adapter is in place from before the save until after the load, so both go through it.
    Kelto_Audio_ChunkAdapter::Install();
    ASSERT_TRUE(Mixer::QueuePreset(Hash("A"), 0.0f));
    ASSERT_TRUE(Mixer::QueuePreset(Hash("B"), 0.0f));
    Kelto_FileAccess::Initialise();
    Kelto_SaveBlock xBlock;
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&xBlock));
    // The loader's reset drops the queued presets and applies Default at once.
    Kelto_LoadAndSave::ResetSystems();
    EXPECT_EQ(Stack(), (std::vector<u32>{uMIXER_HASHID_DEFAULT}));
    // The fade time is 0, so the single frame below is enough to bring the volume to 1.0.
    EXPECT_FLOAT_EQ(m_pxMusic->GetFadeTime(), 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(m_pxMusic), 1.0f);
    ASSERT_TRUE(Kelto_LoadAndSave::Load(&xBlock, false));
    EXPECT_EQ(Stack(), (std::vector<u32>{uMIXER_HASHID_DEFAULT, Hash("A"), Hash("B")}));
    // B was queued with a fade of 0, yet it comes back with 0.75: a loaded top preset takes its
    // own time and not the one it was queued with.
    EXPECT_FLOAT_EQ(m_pxMusic->GetFadeTime(), 0.75f) << "B fades in over its own fade-in time";
    EXPECT_FLOAT_EQ(SettledMusicVolume(), 0.25f);
    Kelto_Audio_ChunkAdapter::Uninstall();
    Kelto_FileAccess::Shutdown();
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(MixerPresetTest, AClientAppliesThePresetMessages)
{
    Preset({"Combat", 1, 0.5f, 0.0f, 2.0f, 2.0f});
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    // Builds an 8-byte message with the preset hash at offset 0 and the fade in seconds at offset
    // 4, and gives it straight to the client's handler. The message is freed here, so the handler
    // must not keep it. A failed ASSERT_NE leaves only this lambda, not the test.
    auto Send = [](u16 usID, u32 uPreset, float fFade) {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 8, 0);
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->WriteU32(0, uPreset);
        pxMessage->WriteF32(4, fFade);
        Kelto_Client::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    };
    Send(KELTO_MSG_SOUND_MIXER_PRESET_QUEUE, Hash("Combat"), 0.5f);
    EXPECT_EQ(Mixer::GetTopPresetHash(), Hash("Combat"));
    EXPECT_FLOAT_EQ(m_pxMusic->GetFadeTime(), 0.5f);
    Send(KELTO_MSG_SOUND_MIXER_PRESET_UNQUEUE, Hash("Combat"), 0.25f);
    EXPECT_EQ(Mixer::GetTopPresetHash(), uMIXER_HASHID_DEFAULT);
    EXPECT_FLOAT_EQ(m_pxMusic->GetFadeTime(), 0.25f);
    // A fade that is no number takes the preset's own times either way.
    Send(KELTO_MSG_SOUND_MIXER_PRESET_QUEUE, Hash("Combat"), std::nanf(""));
    // 2.0 is the preset's own time and differs from the 0.5 and 0.25 sent before, so a fade time
    // left over from those messages would show.
    EXPECT_FLOAT_EQ(m_pxMusic->GetFadeTime(), 2.0f);
    Send(KELTO_MSG_SOUND_MIXER_PRESET_UNQUEUE, Hash("Combat"), std::nanf(""));
    EXPECT_FLOAT_EQ(m_pxMusic->GetFadeTime(), 2.0f);
    // 200 frames of 0.02 s make 4 s, enough for the 2 s fade-out to finish.
    for (int i = 0; i < 200; ++i)
        Frame();
    EXPECT_FLOAT_EQ(Mixer::GetChannelVolume(m_pxMusic), 1.0f);
    Kelto_Network::Shutdown();
    EXPECT_FALSE(m_xAsserts.Has("preset")) << m_xAsserts.Text();
}

namespace
{
// One call to a drawing hook. Text uses only the first point and leaves the second at 0; lines and
// boxes use both points and leave the text empty.
struct DrawnItem
{
    std::string sKind; // "text", "line" or "box"
    float fX0, fY0, fX1, fY1;
    u32 uColour;
    std::string sText;
};
// The hooks are plain functions without a context, so what they record has to live in a static
// that the tests can reach too.
std::vector<DrawnItem>& Drawn()
{
    static std::vector<DrawnItem> s_ax;
    return s_ax;
}
// Kept outside the hook table so that a test can set it to 0 and see what the page does without a
// usable measure.
float g_fLineHeight = 10.0f;
// Line height 10 and character width 5 are fixed and round, which lets the tests work out
// positions by hand: 23 characters are 115 units.
const Kelto_Sound_Mixer_DebugDraw s_xRecordingDraw = {
    [] { return g_fLineHeight; },
    [] { return 5.0f; },
    [] { return 0.5f; },
    [](float fX, float fY, u32 uColour, const char* sz) { Drawn().push_back({"text", fX, fY, 0, 0, uColour, sz}); },
    [](float fX0, float fY0, float fX1, float fY1, u32 uColour) { Drawn().push_back({"line", fX0, fY0, fX1, fY1, uColour, ""}); },
    [](float fX0, float fY0, float fX1, float fY1, u32 uColour) { Drawn().push_back({"box", fX0, fY0, fX1, fY1, uColour, ""}); },
};
const u32 uBRIGHT = 0x80FFE8D1u;
const u32 uGREY = 0x80ADA9A1u;
std::vector<std::string> Texts()
{
    std::vector<std::string> as;
    for (const DrawnItem& x : Drawn())
        if (x.sKind == "text")
            as.push_back(x.sText);
    return as;
}
// Returns the first match, or null. The pointer leads into Drawn(), so it holds only until
// something more is drawn or the list is cleared.
const DrawnItem* FindText(const std::string& s)
{
    for (const DrawnItem& x : Drawn())
        if (x.sKind == "text" && x.sText == s)
            return &x;
    return nullptr;
}
} // namespace

TEST_F(MixerPresetTest, TheDebugPageShowsTheStackAndEveryChannelsVolume)
{
    Preset({"Combat", 1, 0.5f, 0.0f, 0.0f, 0.0f});
    Preset({"Stinger", 2, 0.25f, 3.0f, 0.0f, 0.0f});
    Preset({"AVeryLongPresetNameOfManyLetters", 1, 1.0f, 0.0f, 0.0f, 0.0f});
    Mixer::CreateChannel("Effects_And_More")->SetOutput("Master");
    // With "Default" at the bottom these four calls fill slots 1 to 4, so 5 of the 10 slots are in
    // use.
    ASSERT_TRUE(Mixer::QueuePreset(Hash("AVeryLongPresetNameOfManyLetters"), 0.0f));
    ASSERT_TRUE(Mixer::QueuePreset(Hash("Combat"), 0.0f));
    ASSERT_TRUE(Mixer::QueuePreset(Hash("Combat"), 0.0f));
    ASSERT_TRUE(Mixer::QueuePreset(Hash("Stinger"), 0.0f));
    Frame();
    Mixer::SetDebugDrawHooks(&s_xRecordingDraw);
    Drawn().clear();
    // Rows from 130 (11 line heights down, then 2 for the heading): two per column.
    Mixer::RenderDebug(0.0f, 0.0f, 200.0f, 150.0f);

    // The rows run from the top of the stack down, and equal neighbours share one row marked x2.
    // The long name is cut to 23 characters plus two dots. Stinger has 2.98 s left after one
    // frame, shown as 3.0; an untimed preset has nothing after the last space.
    const std::vector<std::string> asExpected = {
        "Preset Queue",
        "5 of 10 slots free",
        "Stinger  (Priority 2) 3.0s",
        "Combat x2 (Priority 1) ",
        "AVeryLongPresetNameOfMa..  (Priority 1) ",
        "Default  (Priority 0) ",
        "Mixer Channels",
    };
    std::vector<std::string> asTexts = Texts();
    ASSERT_GE(asTexts.size(), asExpected.size() + 3);
    EXPECT_EQ(std::vector<std::string>(asTexts.begin(), asTexts.begin() + 7), asExpected);
    const DrawnItem* pxTitle = FindText("Preset Queue");
    EXPECT_EQ(pxTitle->uColour, uGREY);
    EXPECT_EQ(FindText("5 of 10 slots free")->uColour, uBRIGHT);
    EXPECT_FLOAT_EQ(FindText("5 of 10 slots free")->fY0, 20.0f);
    EXPECT_FLOAT_EQ(FindText("Stinger  (Priority 2) 3.0s")->fY0, 40.0f);
    // The four rows start at 40 and are 10 apart, so "Default" is at 70 although five slots are in
    // use: the two "Combat" slots take one row.
    EXPECT_FLOAT_EQ(FindText("Default  (Priority 0) ")->fY0, 70.0f);
    EXPECT_FLOAT_EQ(FindText("Mixer Channels")->fY0, 110.0f);
    EXPECT_EQ(Drawn()[1].sKind, "line");
    EXPECT_FLOAT_EQ(Drawn()[1].fY0, 12.0f);
    EXPECT_FLOAT_EQ(Drawn()[1].fX1, 190.0f);

    // The three channels, names cut to 11 characters, bright where the top preset ("Stinger")
    // has an entry; the third starts a second column 23 character widths to the right.
    std::vector<const DrawnItem*> apxNames;
    // The headings and stack rows end at 110, so text from 130 on is channel names.
    for (const DrawnItem& x : Drawn())
        if (x.sKind == "text" && x.fY0 >= 130.0f)
            apxNames.push_back(&x);
    ASSERT_EQ(apxNames.size(), 3u);
    const DrawnItem* pxMusic = FindText("Music");
    ASSERT_NE(pxMusic, nullptr);
    EXPECT_EQ(pxMusic->uColour, uBRIGHT);
    ASSERT_NE(FindText("Effects_And"), nullptr);
    EXPECT_EQ(FindText("Effects_And")->uColour, uGREY);
    EXPECT_EQ(FindText("Master")->uColour, uGREY);
    // Rows at 130 and 140 fit above the bottom at 150, which leaves the third name for the next
    // column, at 23 * 5 = 115 and back on the first row.
    EXPECT_FLOAT_EQ(apxNames[2]->fX0, 115.0f);
    EXPECT_FLOAT_EQ(apxNames[2]->fY0, 130.0f);
    EXPECT_NE(apxNames[0]->fY0, apxNames[1]->fY0);
    // Music's bars: the scale from 13 to 19 character widths, the mark beyond it, its volume.
    std::vector<DrawnItem> axBoxes;
    // Picks the boxes of the "Music" row by their top edge, one unit below the text, and by its
    // column, which is 115 wide. The coordinates are small whole numbers, so the exact comparison
    // holds.
    for (const DrawnItem& x : Drawn())
        if (x.sKind == "box" && x.fY0 == pxMusic->fY0 + 1.0f && x.fX0 >= pxMusic->fX0 && x.fX0 < pxMusic->fX0 + 115.0f)
            axBoxes.push_back(x);
    ASSERT_EQ(axBoxes.size(), 3u);
    EXPECT_FLOAT_EQ(axBoxes[0].fX1 - pxMusic->fX0, 95.0f);
    EXPECT_FLOAT_EQ(axBoxes[1].fX0 - pxMusic->fX0, 96.0f);
    // The volume bar starts at 13 * 5 = 65 and the full scale is 6 * 5 = 30 wide. "Stinger" sets
    // 0.25, so the bar ends at 65 + 7.5 = 72.5.
    EXPECT_FLOAT_EQ(axBoxes[2].fX1 - pxMusic->fX0, 65.0f + Mixer::GetChannelVolume(m_pxMusic) * 30.0f);
    EXPECT_EQ(axBoxes[2].uColour, uBRIGHT);
    EXPECT_FLOAT_EQ(axBoxes[2].fY1, pxMusic->fY0 + 8.0f);

    // Nothing without a measure or without the mixer.
    Drawn().clear();
    g_fLineHeight = 0.0f;
    Mixer::RenderDebug(0.0f, 0.0f, 200.0f, 150.0f);
    // Restored at once, because the variable is global and would spoil the measures for whatever
    // is drawn next.
    g_fLineHeight = 10.0f;
    EXPECT_TRUE(Drawn().empty());
    Mixer::Shutdown();
    Mixer::RenderDebug(0.0f, 0.0f, 200.0f, 150.0f);
    EXPECT_TRUE(Drawn().empty());
    // Brings the mixer back so that TearDown has one to shut down. m_pxMusic belonged to the
    // earlier mixer and must not be used from here on.
    Mixer::Initialise();
    // Takes the recording table out again, so that later tests do not draw into Drawn().
    Mixer::SetDebugDrawHooks(nullptr);
}
