/*
 * Writes sound chunks with the level data tools, loads them with the chunk adapter installed, and
 * checks what reaches the audio system, the mixer, the event storage, the phonon tree and the
 * background sound zones. The fixture creates a resource bank before it installs the adapter, and
 * destroying that bank early is how tests show which resources belong to it. Reverb volumes,
 * mixer, phonons and background zones are global state outside the fixture, so the tests that use
 * them start or reset them and clear them again at the end. Asserts are captured, which lets a
 * test compare the reports of refused data.
 */
#include "kelto/independent/sound/kelto_audio_chunkadapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/chunksystem/kelto_chunk_streamingsound.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_aabb_tree.h"
#include "kelto/independent/sound/kelto_streamingbackgroundsound.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_phonon.h"
#include "kelto/independent/sound/kelto_reverbvolume.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_storage.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_dialoguechunks.h"
#include "tools/leveldata/talmor_leveldata_soundchunks.h"
#include "tools/leveldata/talmor_leveldata_levelsounds.h"

namespace
{
// Shared by the fixture and the tests, so that a test can destroy the bank or create it again
// under the same hash.
const u32 uADAPTER_TEST_BANK = 0x51A79E59u;

class AudioChunkAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown undoes these four steps in reverse order, so keep the two in step when adding
        // one.
        Kelto_FileAccess::Initialise();
        Kelto_Audio_System::ResetModule();
        Kelto_Resource_System::CreateResourceBank(uADAPTER_TEST_BANK, "TestLevel34", 0);
        Kelto_Audio_ChunkAdapter::Install();
    }
    void TearDown() override
    {
        // One test has already uninstalled the adapter by the time it gets here, so Uninstall has
        // to accept a second call.
        Kelto_Audio_ChunkAdapter::Uninstall();
        // Tests that check ownership destroy the bank themselves; a negative index means it is
        // already gone.
        if (Kelto_Resource_System::FindResourceBankIndex(uADAPTER_TEST_BANK) >= 0)
            Kelto_Resource_System::DestroyResourceBank(uADAPTER_TEST_BANK);
        Kelto_Audio_System::ResetModule();
        Kelto_FileAccess::Shutdown();
    }

    ScratchFolder m_xFolder;
};
} // namespace

TEST_F(AudioChunkAdapterTest, ChainsPresetsAndStreamsAreStoredAndFreedWithTheirBank)
{
    Kelto_TestAssertCapture xAsserts;
    const std::vector<Talmor_LevelData_Effect> axAll = Talmor_LevelData_AllEffects();
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteDSPChunk(s, 1, {{"TestLevel34_All", axAll}, {"TestLevel34_One", {{7, 0}}}});
        // A second chain of a name already held keeps the first.
        Talmor_LevelData_WriteDSPChunk(s, 1, {{"TestLevel34_One", {{3, 1}, {2, 2}}}});
        Talmor_LevelData_WriteReverbPresetsChunk(s, 0, {"TestLevel34_Hall", "TestLevel34_Cave"});
        Talmor_LevelData_WriteStreamedSoundsChunk(s, 1);
    }));
    // The repeated chain name is dropped silently, so even the second DSP chunk leaves no report.
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    ASSERT_EQ(Kelto_Audio_System::GetNumDSPEffects(), 2u);
    const Kelto_Audio_DSPChain* pxAll = Kelto_Audio_System::FindDSPEffects(Kelto_GetHashID("TestLevel34_All"));
    ASSERT_TRUE(pxAll);
    ASSERT_EQ(pxAll->GetNumEffects(), (u32)axAll.size());
    // Effects must keep their stored order, as a chain is looked up by position here.
    for (u32 u = 0; u < axAll.size(); ++u)
        EXPECT_EQ(pxAll->GetEffect(u)->GetType(), axAll[u].iType);
    const Kelto_Audio_DSPChain* pxOne = Kelto_Audio_System::FindDSPEffects(Kelto_GetHashID("TestLevel34_One"));
    ASSERT_TRUE(pxOne);
    // The first chain of this name has one effect and the later one two, so a count of 1 shows
    // that the first was neither replaced nor extended.
    ASSERT_EQ(pxOne->GetNumEffects(), 1u);
    EXPECT_EQ(pxOne->GetEffect(0)->GetType(), KELTO_DSP_LIMITER);

    const Kelto_Audio_Reverb* pxHall = Kelto_Audio_System::GetReverb(Kelto_GetHashID("TestLevel34_Hall"), true);
    ASSERT_TRUE(pxHall);
    EXPECT_EQ(pxHall->m_iRoom, -100);
    EXPECT_EQ(pxHall->m_fReverbDelay, 0.04f); // not stored
    EXPECT_STREQ(pxHall->m_xName.GetString(), "TestLevel34_Hall");
    EXPECT_EQ(Kelto_Audio_System::GetReverbTable().GetNumResources(), 2u);

    const Kelto_Audio_StreamInfo* pxWind = Kelto_Audio_System::GetStreamInfo(Kelto_GetHashID("streams/wind"));
    ASSERT_TRUE(pxWind);
    // The info is found by the hash of the stream's own name, but the file it points at is the
    // chunk file that was loaded.
    EXPECT_NE(std::string(pxWind->GetFileName()).find("chunks.klt"), std::string::npos);
    EXPECT_TRUE(Kelto_Audio_System::HasStreamInfo(Kelto_GetHashID("streams/rain")));

    // Presets and streams go with the bank that loaded them.
    Kelto_Resource_System::DestroyResourceBank(uADAPTER_TEST_BANK);
    EXPECT_EQ(Kelto_Audio_System::GetReverbTable().GetNumResources(), 0u);
    EXPECT_EQ(Kelto_Audio_System::GetStreamInfoTable().GetNumResources(), 0u);
}

TEST_F(AudioChunkAdapterTest, TheMixerGroupWaitsForTheMixer)
{
    Kelto_Chunk_AudioSystem* px = Kelto_Chunk_AudioSystem::GetInstance();
    ASSERT_TRUE(px);
    // One object answers for these four parts as well as for the call without a part.
    EXPECT_EQ(Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_DSP_AND_REVERB_PRESETS), px);
    EXPECT_EQ(Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_REVERB_VOLUMES), px);
    EXPECT_EQ(Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_SOUND_EVENTS), px);
    EXPECT_EQ(Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_PHONONS), px);
    // The mixer's group waits for the mixer to be initialised.
    EXPECT_EQ(Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_MIXER), nullptr);
    ASSERT_TRUE(Kelto_Chunk_StreamingSoundSystem::GetInstance());
    // After this the readers are given null instead of an instance that is no longer installed.
    Kelto_Audio_ChunkAdapter::Uninstall();
    EXPECT_EQ(Kelto_Chunk_AudioSystem::GetInstance(), nullptr);
    EXPECT_EQ(Kelto_Chunk_StreamingSoundSystem::GetInstance(), nullptr);
}

TEST_F(AudioChunkAdapterTest, ReverbVolumesLoadIntoTheReverbVolumeController)
{
    // Before the reverb volumes are set up the reader has nowhere to put them.
    {
        // This capture has a scope of its own, so the expected report does not count against the
        // clean load below.
        Kelto_TestAssertCapture xAsserts;
        // The result is left unchecked because only the report matters for this load.
        LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteReverbVolumesChunk(s, 0, 1, 4); });
        EXPECT_TRUE(xAsserts.Has("pxController"));
    }
    Kelto_ReverbVolume_System::Initialise();
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(LoadWrittenChunkFile(
        m_xFolder, [&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteReverbVolumesChunk(s, 0, 1, 4); }));
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    const Kelto_ReverbVolume_Controller* pxController = Kelto_ReverbVolume_System::GetController();
    ASSERT_EQ(pxController->GetNumberOfZones(), 4);
    // The cast holds because this controller's zones come from the reverb volume chunk.
    const Kelto_ReverbVolume* px = static_cast<const Kelto_ReverbVolume*>(pxController->GetZone(0));
    EXPECT_EQ(px->GetReverbHash(), 0x100u);
    EXPECT_FLOAT_EQ(px->GetReverbLevel(), 1.0f);
    Kelto_ReverbVolume_System::Shutdown();
}

// The sound chunks of the generated levels, as the server loads them: every sample, event and
// mapping reaches the sound event storage, and only the damaged chunks report.
TEST_F(AudioChunkAdapterTest, TheLevelsSoundChunksLoadIntoTheSoundEventStorage)
{
    // The mixer has to be running before the load, since the adapter offers no instance for the
    // mixer part until then.
    Kelto_Sound_Mixer_System::Initialise();
    Kelto_ReverbVolume_System::Initialise();
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        // The server's mixer chunk goes first because the first set of channels read is the one
        // that stays.
        Talmor_LevelData_WriteServerMixerChunk(s);
        Talmor_LevelData_WriteSoundChunks(s);
        Talmor_LevelData_WriteDamagedSoundChunks(s);
    }));
    // The messages are compared as a whole list, so a missing, extra or reordered report fails
    // too. The last one expected shows that a phonon count is checked against the bytes left in
    // the chunk: 1000 phonons are refused when 128 bytes remain.
    std::vector<std::string> asReports;
    for (const auto& rx : xAsserts.Reports())
        asReports.push_back(rx.sMessage);
    // The mixer keeps its first set of channels, the server's.
    EXPECT_EQ(asReports, (std::vector<std::string>{"Mixer channels already loaded?", "Invalid effect enum",
                                                   "Sound event chunk  version 7 is too old (oldest supported is 8)",
                                                   "Unknown chunk version 14 for sound mixers",
                                                   "Phonon chunk: 1000 phonons do not fit the 128 bytes left"}))
        << xAsserts.Text();

    for (u32 v = 0; v <= 6; ++v)
        EXPECT_NE(Kelto_SoundEvent_Storage::FindSample(Kelto_GetHashID(("Sample_" + std::to_string(v)).c_str())), nullptr) << v;
    const Kelto_SoundSample* pxSample = Kelto_SoundEvent_Storage::FindSample(Kelto_GetHashID("Sample_0"));
    // Starts at 8, the oldest sound event version the reader accepts according to the report
    // above, and ends at 22.
    for (u32 v = 8; v <= 22; ++v)
    {
        SCOPED_TRACE(v);
        const Kelto_SoundEvent* px = Kelto_SoundEvent_System::FindEvent(Kelto_GetHashID(("Event_" + std::to_string(v)).c_str()));
        ASSERT_NE(px, nullptr);
        ASSERT_EQ(px->GetNumPlayables(), 1u);
        EXPECT_EQ(px->GetPlayable(0), pxSample);
        // The type cycles with the number: event 8 has type 2, event 11 type 5 and event 12 type
        // 0. The fifteen events therefore cover all six types at least twice.
        EXPECT_EQ(px->GetPlaybackType(), v % 6);
        // Comparing two booleans checks both directions: a shuffle event must have its prime
        // search, and an event of another type must not. The next line does the same for the
        // variable parameters.
        EXPECT_EQ(px->GetPrimeSearch() != nullptr, v % 6 == KELTO_PT_SHUFFLE);
        EXPECT_EQ(px->m_pxVariableParams != nullptr, v % 6 == KELTO_PT_VARIABLE);
        EXPECT_EQ(px->GetMixingChannel(), Kelto_Sound_Mixer_System::FindMixer(Kelto_GetHashID("Music")));
    }
    EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(Kelto_GetHashID("Event_Old")), nullptr);
    // A mapped hash must lead to the very same event object. Two nulls would compare equal as
    // well, but the loop has already shown that Event_8 exists.
    EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(0xA11A5u), Kelto_SoundEvent_System::FindEvent(Kelto_GetHashID("Event_8")));
    EXPECT_EQ(Kelto_SoundEvent_System::GetDefaultMaxInstances(), 12u);

    // They go with the bank that loaded them.
    Kelto_Resource_System::DestroyResourceBank(uADAPTER_TEST_BANK);
    EXPECT_EQ(Kelto_SoundEvent_Storage::GetEventSet().GetNumResources(), 0u);
    EXPECT_EQ(Kelto_SoundEvent_Storage::GetSampleSet().GetNumResources(), 0u);
    // Set back by hand so that the 12 loaded here does not reach later tests.
    Kelto_SoundEvent_System::SetDefaultMaxInstances(0);
    Kelto_ReverbVolume_System::Shutdown();
    Kelto_Sound_Mixer_System::Shutdown();
}

// The generated levels' "Master" record names itself as its output, which makes it the root;
// a channel naming itself, or a channel not read yet, is refused. The root's volume stays put
// over recomputations and every walk down a chain ends.
TEST_F(AudioChunkAdapterTest, TheMixerReaderNeverMakesAChannelItsOwnOutputNorALoop)
{
    // A writer for one chunk file and the exact reports it should cause, in order.
    struct Case
    {
        std::function<void(Kelto_Chunk_Stream&)> fnWrite;
        std::vector<std::string> asReports;
    };
    const Case axCases[] = {
        {[](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteServerMixerChunk(s); }, {}},
        {[](Kelto_Chunk_Stream& s) {
             // "Loop" names itself without being the master, so it is refused. "A" names "B"
             // before "B" has been read, so the lookup fails and "A" does not get that output. "B"
             // then names "A", which is known by now, and is accepted without a report. Since only
             // one of the two links is made, no loop can form.
             Talmor_LevelData_WriteMixerChunk(s, 13, {{"Master", "Master"}, {"Music", "Master"}, {"Loop", "Loop"},
                                                      {"A", "B"}, {"B", "A"}},
                                              {{"Default", {"Music"}, 0, 1.0f, 1.0f, 0.0f}});
         },
         {"Mixer channel 'Loop' cannot send to 'Loop': that channel's output leads back to it",
          "Failed to found output mixer channel 'B'"}},
    };
    for (const Case& x : axCases)
    {
        // The number of expected reports, 0 or 2, is enough to tell the two cases apart in a
        // failure.
        SCOPED_TRACE(x.asReports.size());
        // Started afresh for each case, because a mixer that already has channels keeps them and
        // reports the second set.
        Kelto_Sound_Mixer_System::Initialise();
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, x.fnWrite));
        std::vector<std::string> asReports;
        for (const auto& rx : xAsserts.Reports())
            asReports.push_back(rx.sMessage);
        EXPECT_EQ(asReports, x.asReports) << xAsserts.Text();
        Kelto_Sound_Mixer_Channel* pxMaster = Kelto_Sound_Mixer_System::FindMixer(uMIXER_HASHID_MASTER);
        Kelto_Sound_Mixer_Channel* pxMusic = Kelto_Sound_Mixer_System::FindMixer(Kelto_GetHashID("Music"));
        ASSERT_TRUE(pxMaster && pxMusic);
        // A null output is what marks the root, although the record itself names "Master".
        EXPECT_EQ(pxMaster->m_pxOutput, nullptr);
        EXPECT_EQ(pxMusic->m_pxOutput, pxMaster);
        // Each channel's chain ends: no channel comes back on its own walk.
        for (Kelto_Sound_Mixer_Channel* pxChannel : Kelto_Sound_Mixer_System::s_pxInstance->m_xChannelsArray)
        {
            SCOPED_TRACE(pxChannel->GetName().GetString());
            u32 uSteps = 0;
            // The limit of 8 makes the walk stop even if there is a loop. A loop through pxChannel
            // is caught by the comparison inside; one further down that never returns to pxChannel
            // is caught by the step count after the walk. The five records of the second case can
            // give at most four steps without a loop.
            for (const Kelto_Sound_Mixer_Channel* px = pxChannel->m_pxOutput; px && uSteps < 8; px = px->m_pxOutput)
            {
                EXPECT_NE(px, pxChannel);
                ++uSteps;
            }
            EXPECT_LT(uSteps, 8u);
        }
        // The master volume 0.8 and the "Master" record's 0.5, once, at every recomputation.
        for (int i = 0; i < 4; ++i)
        {
            // Marking the mixer dirty asks for a new computation on each pass. The expected value
            // is 0.8 * 0.5 = 0.4 every time; if a result were fed back into the next pass, the 0.5
            // would apply again and give 0.2, which a single pass would not show.
            Kelto_Sound_Mixer_System::MarkDirty();
            Kelto_Sound_Mixer_System::Update();
            EXPECT_FLOAT_EQ(Kelto_Sound_Mixer_System::GetChannelVolume(pxMaster), 0.4f) << i;
        }
        Kelto_Sound_Mixer_System::Shutdown();
    }
}

// The stored phonons land in the phonon tree under their GUIDs, enabled by their flag and with
// the activation radius of their shape; a second phonon of one GUID is dropped.
TEST_F(AudioChunkAdapterTest, PhononsLoadIntoThePhononTree)
{
    // Phonons left over from another test would upset the count below.
    Kelto_Phonon_System::Reset();
    Kelto_TestAssertCapture xAsserts;
    Talmor_LevelData_Phonon xSphere, xBox, xDuplicate;
    xSphere.uGuid = 12070;
    xSphere.uFlags = KELTO_PHONON_FLAG_START_ENABLED;
    xBox.uGuid = 12071;
    // Only the box flag is set, so this phonon must come out disabled.
    xBox.uFlags = KELTO_PHONON_FLAG_BOX;
    // Same GUID as the sphere and written after it, so the GUID is already taken when this record
    // is read: three are written and two remain.
    xDuplicate.uGuid = 12070;
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WritePhononChunk(s, 7, 0, {xSphere, xBox, xDuplicate});
    }));
    EXPECT_EQ(2, Kelto_Phonon_System::GetNumberOfPhonons());
    EXPECT_TRUE(xAsserts.Has("probably duplicate phonon guid"));
    const Kelto_Phonon* pxSphere = Kelto_Phonon_System::Find(12070);
    const Kelto_Phonon* pxBox = Kelto_Phonon_System::Find(12071);
    ASSERT_TRUE(pxSphere && pxBox);
    EXPECT_TRUE(pxSphere->IsEnabled());
    EXPECT_FALSE(pxBox->IsEnabled());
    // Loading an enabled phonon leaves its trigger pending.
    EXPECT_TRUE(pxSphere->IsTriggerPending());
    // Neither record sets a size here, so the two ranges, 12 and 5, differ only through the shape
    // flag.
    EXPECT_EQ(12.0f, pxSphere->m_fActivationRange);
    EXPECT_EQ(5.0f, pxBox->m_fActivationRange);
    // Below the counter: it stays.
    EXPECT_EQ(100000u, Kelto_Phonon_System::GetLowCounter());
    Kelto_Phonon_System::Reset();
}

// The sounds of "TestLevel1" and "TestLevel70" load silently into the storage and the phonon
// tree as their entities need them: looping events that play in full every time (a limit,
// a chance, a play-time cap or a least time between plays would leave the sounds or the
// phonons sharing an event silent on the server) under the hashes the lift and the sound
// controller name.
TEST_F(AudioChunkAdapterTest, TheLevelSoundsLoadAsTheirEntitiesNameThem)
{
    // The lift's start sound and the sound controller's phonon in "TestLevel1".
    static const u32 uLIFT_START = 0x51A70131u;
    // Being static, this and the constant above can be used in the lambda below without a capture.
    // A lambda with a capture would not convert to the plain function pointer in pfWrite.
    static const u32 uCONTROLLER_PHONON = 6654;
    const struct
    {
        const char* szLevel;
        void (*pfWrite)(Kelto_Chunk_Stream&);
        // The order matters: the first event is the one whose outer radius is compared with
        // fEventRange.
        std::vector<u32> auEvents;
        // The level's phonons have consecutive GUIDs from this one on, uPhonons of them.
        u32 uFirstPhonon;
        u32 uPhonons;
        u32 uPhononEvent;
        bool bEnabled;
        float fEventRange;
    } axCases[] = {
        {"TestLevel1", [](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteLevelSounds(s, uLIFT_START, uCONTROLLER_PHONON); },
         {uLIFT_START, TALMOR_LEVELDATA_LEVEL_SOUND_CONTROLLER_EVENT}, uCONTROLLER_PHONON, 1, TALMOR_LEVELDATA_LEVEL_SOUND_CONTROLLER_EVENT, false, 100.0f},
        {"TestLevel70", &Talmor_LevelData_WritePhononFlood, {TALMOR_LEVELDATA_PHONON_FLOOD_EVENT},
         TALMOR_LEVELDATA_PHONON_FLOOD_FIRST_GUID, TALMOR_LEVELDATA_PHONON_FLOOD_COUNT,
         TALMOR_LEVELDATA_PHONON_FLOOD_EVENT, true, 40.0f},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szLevel);
        // The phonons are counted per level, so those of the previous pass have to go first.
        Kelto_Phonon_System::Reset();
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, x.pfWrite));
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        for (u32 uHash : x.auEvents)
        {
            const Kelto_SoundEvent* px = Kelto_SoundEvent_System::FindEvent(uHash);
            ASSERT_NE(px, nullptr) << uHash;
            EXPECT_TRUE(px->IsLooping());
            EXPECT_EQ(px->GetNumPlayables(), 1u);
            // The chance has to be a full 100, while the limits on instances, play time and
            // retriggering are off at zero.
            EXPECT_EQ(px->m_ucProbability, 100);
            EXPECT_EQ(px->m_uMaxInstances, 0u);
            EXPECT_EQ(px->m_afDurationRange[1], 0.0f);
            EXPECT_EQ(px->m_fMinRetriggerInterval, 0.0f);
            EXPECT_EQ(px->m_uStartEvent, 0u);
            EXPECT_EQ(px->m_uStopEvent, 0u);
        }
        // FindEvent can be used directly here, since the loop above has stopped the test if an
        // event is missing.
        EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(x.auEvents[0])->GetOuterRadius(), x.fEventRange);
        ASSERT_EQ(Kelto_Phonon_System::GetNumberOfPhonons(), (s32)x.uPhonons);
        for (u32 u = 0; u < x.uPhonons; ++u)
        {
            const Kelto_Phonon* px = Kelto_Phonon_System::Find(x.uFirstPhonon + u);
            ASSERT_NE(px, nullptr) << u;
            // Compares pointers: all phonons of a level share one event object and do not get
            // copies.
            EXPECT_EQ(px->GetEvent(), Kelto_SoundEvent_System::FindEvent(x.uPhononEvent)) << u;
            EXPECT_EQ(px->IsEnabled(), x.bEnabled) << u;
        }
        // Emptying the bank takes this level's sounds out before the next one loads. It is created
        // again at once because the next pass loads into it.
        Kelto_Resource_System::DestroyResourceBank(uADAPTER_TEST_BANK);
        Kelto_Resource_System::CreateResourceBank(uADAPTER_TEST_BANK, "TestLevel34", 0);
    }
    Kelto_Phonon_System::Reset();
}

// A saved game's background flags go back into the loaded zones only when it saved as many
// zones as the level has: another count changes nothing and says so.
TEST_F(AudioChunkAdapterTest, SavedBackgroundFlagsNeedTheLevelsZoneCount)
{
    typedef Kelto_StreamingBackgroundSound_System SBS;
    SBS::Reset();
    std::vector<std::unique_ptr<Kelto_StreamingBackgroundSound_Zone>> apxZones;
    for (u32 u = 0; u < 2; ++u)
    {
        apxZones.emplace_back(new Kelto_StreamingBackgroundSound_Zone);
        // A starting value that none of the saved flags below uses, so a changed zone can be told
        // from an untouched one.
        apxZones.back()->m_uFlags = 1;
        apxZones.back()->m_uControllerGuid = u + 1;
    }
    // The tree is built for the same number of items as there are zones. Both get the same box, as
    // this test looks at flags and not at positions.
    std::unique_ptr<Kelto_AABB_Tree> pxTree(Kelto_AABB_Tree::Build(2, [](int iCount, Kelto_Bounding_Box* pxBoxes, Kelto_Vector_3*) {
        for (int i = 0; i < iCount; ++i)
            pxBoxes[i] = Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
        return false;
    }));
    // Neither argument can be copied, so both go in by reference and may be emptied by the call.
    // From here on the zones are read through GetZone and no longer through apxZones.
    SBS::SetZones(apxZones, pxTree);
    // Writes a saved record with iCount zones into memory, all with the same flags, then reads it
    // back the way a chunk is loaded and returns whether it was taken.
    auto Process = [](s32 iCount, u32 uFlags) {
        // 128 bytes are ample: the largest case writes a count and three flags, 16 bytes besides
        // the chunk header.
        Kelto_Chunk_Memory_Stream xWritten(128, true);
        xWritten.BeginChunk(KELTO_CHUNK_ID('S', 'B', 'I', 'G'), Kelto_Chunk_StreamingBackgroundSound_InGame::VERSION, 0);
        xWritten << iCount;
        for (s32 i = 0; i < iCount; ++i)
            xWritten << uFlags;
        xWritten.EndChunk();
        // The read stream gets the written length from GetPosition, so the chunk has to be ended
        // before this.
        Kelto_Chunk_Memory_Stream xRead(xWritten.GetPosition(), xWritten.GetBuffer());
        u32 auHeader[4];
        // The ID is read first and the rest of the header after it; && keeps that order and skips
        // the second read if the first fails.
        EXPECT_TRUE(xRead.GetNewChunkID(auHeader) && xRead.GetNewChunkHeader(auHeader, 16));
        Kelto_Chunk_StreamingBackgroundSound_InGame xRecord;
        // The record's first 16 bytes must be the chunk header in stream order, because the header
        // is copied straight over them.
        std::memcpy(&xRecord, auHeader, 16);
        const bool b = xRecord.Process(xRead);
        // Told the outcome, since a refused record can leave its flags unread in the chunk.
        xRead.EndChunkRead(b);
        return b;
    };
    // The refused counts come first, while the zones still hold their starting flags; the matching
    // count of 2 changes them and so has to be last. Zero is refused like any other wrong count,
    // though it has no flags to read.
    const struct
    {
        s32 iSaved;
        bool bTaken;
    } axCases[] = {{3, false}, {1, false}, {0, false}, {2, true}};
    // Goes up by one per case, so flags written by a refused record would be recognisable: the
    // cases save 0x10, 0x11 and 0x12, and the accepted one 0x13.
    u32 uFlags = 0x10;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.iSaved);
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(Process(x.iSaved, uFlags), x.bTaken);
        EXPECT_EQ(xAsserts.Has("Incorrect number of streaming background sounds in game state chunk"), !x.bTaken);
        // Both zones are checked in each case, because a record with too few or too many flags
        // might otherwise change some zones before being refused.
        for (s32 i = 0; i < 2; ++i)
            EXPECT_EQ(SBS::GetZone(i)->m_uFlags, x.bTaken ? uFlags : 1u) << i;
        ++uFlags;
    }
    // Drops the zones made here, as they belong to no resource bank that TearDown would destroy.
    SBS::Reset();
}
