/*
 * Checks how a sound mixer is read from level chunks of versions 0 to 13, and how its preset stack
 * passes through a save and back. The fixture starts file access and holds a scratch folder, an
 * audio system double that records what the chunk code hands over, and a capture of raised
 * asserts. Level chunks are written to a file and loaded through Load, after which the tests look
 * at the double and at the capture. The double keeps its contents from one load to the next, so a
 * test that loads twice has to clear it, or the second mixer is refused.
 */
#include "kelto/independent/chunksystem/kelto_chunk_soundmixer.h"

#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/audio_system_double.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_soundchunks.h"

namespace
{

class MixerChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
    {
        return LoadWrittenChunkFile(m_xFolder, fnWrite);
    }
    // A fresh mixer, then one chunk of the version with two channels and two presets.
    void LoadMixer(u32 uVersion)
    {
        // Channels left from an earlier load would make the loader refuse this mixer, and a preset
        // of the same name would be reported as a duplicate. The call log is emptied so that its
        // last entry belongs to this load.
        m_xAudio.m_axChannels.clear();
        m_xAudio.m_xPresets.clear();
        m_xAudio.m_asCalls.clear();
        // A failed ASSERT leaves LoadMixer alone, not the test that called it.
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_WriteMixerChunk(s, uVersion, {{"Music", "Master"}, {"CODE_Voice", "Music"}},
                                             {{"Default", {"Music"}}, {"Loud", {"Music", "CODE_Voice"}}});
        }));
    }

    ScratchFolder m_xFolder;
    AudioSystemDouble m_xAudio;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(MixerChunkTest, EveryVersionReadsChannelsPresetsAndKeysToTheChunkEnd)
{
    // 13 is the newest version the loader knows; RefusalsAndReports shows 14 being turned away.
    for (u32 v = 0; v <= 13; ++v)
    {
        SCOPED_TRACE(v);
        m_xAsserts.Clear();
        LoadMixer(v);
        EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
        EXPECT_FLOAT_EQ(m_xAudio.m_fMasterVolume, 0.8f);
        ASSERT_EQ(m_xAudio.m_axChannels.size(), 2u);
        const Kelto_Sound_MixerChannel& rxMusic = *m_xAudio.m_axChannels[0];
        const Kelto_Sound_MixerChannel& rxVoice = *m_xAudio.m_axChannels[1];
        EXPECT_FALSE(rxMusic.m_bCodeChannel);
        EXPECT_EQ(rxMusic.m_pxOutput, nullptr);
        // "code_" in capitals still marks a channel the presets leave alone.
        EXPECT_TRUE(rxVoice.m_bCodeChannel);
        // "Music" comes earlier in the chunk than the channel that outputs to it, so the name can
        // be resolved. "Master" gives a null output without a report.
        EXPECT_EQ(rxVoice.m_pxOutput, &rxMusic);
        EXPECT_STREQ(rxVoice.m_xOutputName.GetString(), "Music");
        EXPECT_FLOAT_EQ(rxVoice.m_xSettings.m_fVolume, 0.625f);
        EXPECT_EQ(m_xAudio.m_afApplyFades, (std::vector<float>{0.0f, 0.0f}));
        // LoadMixer does not clear this list, so without this the second round would find four
        // fades instead of two.
        m_xAudio.m_afApplyFades.clear();

        // Settings: the fields each version stores, defaults for the rest.
        const Kelto_Sound_MixerSettings& rx = rxMusic.m_xSettings;
        EXPECT_FLOAT_EQ(rx.m_xPan.x, 0.25f);
        EXPECT_FLOAT_EQ(rx.m_xPan.y, 0.75f);
        EXPECT_TRUE(rx.m_bCarriedFlag);
        EXPECT_EQ(rx.m_bIgnoreTimeScale, v >= 1);
        // Three ranges: versions 0 to 2 expect 1.0, 3 to 12 expect 0.0, and 13 the stored 0.375.
        // The master DSP value below follows the same pattern but switches to 0.0 at version 7.
        EXPECT_FLOAT_EQ(rx.m_fReverbWetDry, v >= 13 ? 0.375f : (v >= 3 ? 0.0f : 1.0f));
        EXPECT_EQ(rx.m_bUseOcclusionFilter, v < 3);
        EXPECT_TRUE(rx.m_bUseDoppler);
        EXPECT_EQ(rx.m_bUseOcclusion, v < 4);
        EXPECT_FLOAT_EQ(rx.m_fMasterDSPWetDry, v >= 13 ? 0.375f : (v >= 7 ? 0.0f : 1.0f));

        // Presets: priority and times from v2, platform value from v6, v8's 4 skipped bytes,
        // the compressor switch from v11.
        const Kelto_Sound_MixerPreset& rxLoud = m_xAudio.m_xPresets.at(Kelto_GetHashID("Loud"));
        EXPECT_FLOAT_EQ(rxLoud.m_fValue, 2.5f);
        ASSERT_EQ(rxLoud.m_axEntries.size(), 2u);
        EXPECT_STREQ(rxLoud.m_axEntries[1].m_xChannelName.GetString(), "CODE_Voice");
        EXPECT_EQ(rxLoud.m_axEntries[1].m_uChannelKey, Kelto_GetHashID("CODE_Voice"));
        // Below version 2 the chunk has no priority or times, so the defaults 1, 1.0, 1.0 and 0.0
        // must show. A field read at the wrong version would also shift all that follows it.
        EXPECT_EQ(rxLoud.m_ucPriority, v >= 2 ? 5 : 1);
        EXPECT_FLOAT_EQ(rxLoud.m_fFadeInTime, v >= 2 ? 2.0f : 1.0f);
        EXPECT_FLOAT_EQ(rxLoud.m_fFadeOutTime, v >= 2 ? 3.0f : 1.0f);
        EXPECT_FLOAT_EQ(rxLoud.m_fDuration, v >= 2 ? 4.0f : 0.0f);
        EXPECT_EQ(rxLoud.m_uMasterDSPPreset, v >= 6 ? 0x66u : 0u);
        EXPECT_EQ(rxLoud.m_bMasterDSP, v < 11);

        // The middle key is the one that depends on the version: up to 11 it is the hash of
        // "Music", from 12 the stored 0x1212.
        EXPECT_EQ(m_xAudio.m_auDefaultKeys,
                  (std::vector<u32>{Kelto_GetHashID("Cutscene"), v >= 12 ? 0x1212u : Kelto_GetHashID("Music"),
                                    KELTO_SOUND_MIXER_DEFAULT_BACKGROUND_KEY}));
        // Applying "Default" without a fade has to be the last call of the load, after channels
        // and presets are in place. std::to_string prints six decimals, hence "0.000000".
        EXPECT_EQ(m_xAudio.m_asCalls.back(), "apply " + std::to_string(Kelto_GetHashID("Default")) + " 0.000000");
        EXPECT_EQ(m_xAudio.m_axLimiter.size(), v >= 9 ? 1u : 0u);
        EXPECT_EQ(m_xAudio.m_axCompressor.size(), v >= 10 ? 1u : 0u);
        // Both lists grow with every load and LoadMixer leaves them alone; uncleared, version 10
        // would find two limiters.
        m_xAudio.m_axLimiter.clear();
        m_xAudio.m_axCompressor.clear();
    }
}

TEST_F(MixerChunkTest, TheMasterLimiterAndCompressorAreBlendedOverOneSecond)
{
    LoadMixer(13);
    ASSERT_EQ(m_xAudio.m_axLimiter.size(), 1u);
    EXPECT_FLOAT_EQ(m_xAudio.m_fBlendTime, 1.0f);
    EXPECT_FLOAT_EQ(m_xAudio.m_axLimiter[0].Parameters().m_afParams[3], 2.5f);
    ASSERT_EQ(m_xAudio.m_axCompressor.size(), 1u);
    EXPECT_FLOAT_EQ(m_xAudio.m_axCompressor[0].Parameters().m_afParams[4], 5.5f);
}

TEST_F(MixerChunkTest, RefusalsAndReports)
{
    LoadMixer(13);
    m_xAsserts.Clear();
    // A second mixer while channels are loaded, a newer version, a missing output.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteMixerChunk(s, 13, {{"Other", "Master"}}, {});
        Talmor_LevelData_WriteMixerChunk(s, 14, {}, {});
    }));
    EXPECT_TRUE(m_xAsserts.Has("Mixer channels already loaded?"));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 14 for sound mixers"));
    // Still the two channels from LoadMixer: "Other" was not added.
    EXPECT_EQ(m_xAudio.m_axChannels.size(), 2u);

    m_xAudio.m_axChannels.clear();
    m_xAudio.m_xPresets.clear();
    m_xAsserts.Clear();
    // "Child" names an output that is stored after it. Outputs are looked up among the channels
    // read so far, so the order in the chunk matters: "Parent" exists in the end, yet the lookup
    // fails.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteMixerChunk(s, 13, {{"Child", "Parent"}, {"Parent", "Master"}},
                                         {{"Default", {}}, {"Default", {"Child"}}});
    }));
    EXPECT_TRUE(m_xAsserts.Has("Failed to found output mixer channel 'Parent'"));
    EXPECT_TRUE(m_xAsserts.Has("duplicate mixer preset entry"));
    // An unresolved output costs the channel its link, not its place in the list.
    ASSERT_EQ(m_xAudio.m_axChannels.size(), 2u);
    EXPECT_EQ(m_xAudio.m_axChannels[0]->m_pxOutput, nullptr);
    // The repeated preset was read and dropped; the first keeps its (empty) entries.
    EXPECT_TRUE(m_xAudio.m_xPresets.at(Kelto_GetHashID("Default")).m_axEntries.empty());
}

TEST_F(MixerChunkTest, CountsBeyondTheChunkAreRefused)
{
    struct Case
    {
        u32 uChannels;
        u32 uPresets;
        u32 uEntries;
    };
    // One oversized count per case, for channels, presets and preset entries in turn. Each is in
    // the hundreds of millions while no bytes follow it in the chunk.
    const Case axCases[] = {{0x10000000u, 0, 0}, {0, 0x10000000u, 0}, {0, 1, 0x08000000u}};
    for (const Case& c : axCases)
    {
        m_xAudio.m_axChannels.clear();
        m_xAsserts.Clear();
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            // Version 0 is the shortest layout: the entry count follows a preset's name and value
            // directly, with no priority or times between them.
            s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'M', 'X'), 0, 0);
            s << 1.0f << c.uChannels;
            // The oversized count must be the last thing written, so a case goes deeper only when
            // the counts before it are valid.
            if (c.uChannels == 0)
            {
                s << c.uPresets;
                if (c.uEntries)
                {
                    Talmor_LevelData_WriteSoundString(s, "P");
                    s << 1.0f << c.uEntries;
                }
            }
            s.EndChunk();
        }));
        EXPECT_TRUE(m_xAsserts.Has("do not fit")) << m_xAsserts.Text();
        EXPECT_TRUE(m_xAudio.m_axChannels.empty());
    }
}

TEST_F(MixerChunkTest, InGameChunkRestoresTheStackThroughTheSaveLoader)
{
    const u32 uDefault = Kelto_GetHashID("Default");
    // Slot 2 is left alone between two used slots, to show that a gap neither ends the restore nor
    // gets queued.
    m_xAudio.m_auStack[0] = uDefault;
    m_xAudio.m_auStack[1] = 0x1111u;
    m_xAudio.m_auStack[3] = 0x3333u;
    Kelto_SaveBlock xBlock;
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&xBlock));
    // Drops whatever was logged up to the save, so the comparison below sees the calls of the load
    // alone.
    m_xAudio.m_asCalls.clear();
    ASSERT_TRUE(Kelto_LoadAndSave::Load(&xBlock, false));
    // "Default" and empty entries are not queued; the rest in stored order, own fade-in.
    EXPECT_EQ(m_xAudio.m_asCalls, (std::vector<std::string>{"reset", "queue 4369 -1.000000", "queue 13107 -1.000000"}));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(MixerChunkTest, InGameChunkOfAnotherVersionOrTooShortIsRefused)
{
    // Each round has one fault: version 1 comes with all ten words, version 0 with nine, one word
    // short of the stack.
    for (const u32 uVersion : {1u, 0u})
    {
        m_xAsserts.Clear();
        m_xAudio.m_asCalls.clear();
        Kelto_Chunk_Memory_Stream xStream(256, true);
        xStream.BeginChunk(KELTO_CHUNK_ID('S', 'M', 'X', 'G'), uVersion, 0);
        for (u32 u = 0; u < (uVersion ? 10u : 9u); ++u)
            xStream << 0x1111u;
        xStream.EndChunk();
        xStream << 0u;
        Kelto_Chunk_Memory_Stream xRead(xStream.GetPosition(), (const void*)xStream.GetBuffer());
        // Processing still returns true, so a refused chunk does not end the loading of a save.
        EXPECT_TRUE(Kelto_LoadAndSave::ProcessNextChunk(xRead));
        // Not even "reset" is logged: the refusal comes before the running stack is touched.
        EXPECT_TRUE(m_xAudio.m_asCalls.empty());
        EXPECT_TRUE(m_xAsserts.Has(uVersion ? "Unexpected version in mixer in-game chunk" : "cannot hold the preset stack"))
            << m_xAsserts.Text();
    }
}

TEST_F(MixerChunkTest, WithoutAMixerNothingIsSavedAndEveryVersionStillReads)
{
    Kelto_Chunk_AudioSystem::Install(nullptr);
    Kelto_Chunk_Memory_Stream xStream(64, true);
    Kelto_Chunk_Sound_Mixer_InGame::Write(xStream);
    // Without a mixer not even a chunk header is written.
    EXPECT_EQ(xStream.GetPosition(), 0u);
    // All fourteen versions follow one another in one file. Every chunk must be read to its exact
    // end even though there is no mixer to receive the values, or asserts would be counted below.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        for (u32 v = 0; v <= 13; ++v)
            Talmor_LevelData_WriteMixerChunk(s, v, {{"Music", "Master"}, {"Voice", "Missing"}}, {{"Default", {"Music"}}});
    }));
    // The output lookups belong to the mixer: without it nothing is reported.
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    // Puts the fixture's double back in place before the fixture is torn down.
    Kelto_Chunk_AudioSystem::Install(&m_xAudio);
}
