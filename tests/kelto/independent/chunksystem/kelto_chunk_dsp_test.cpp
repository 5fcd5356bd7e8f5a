/*
 * Builds sound chunks in memory or through the level data writers, loads them as a chunk file and
 * checks what reached the audio system double. A test hands Load a lambda that writes the chunks,
 * then looks up chains, presets and volumes in m_xAudio by name hash or index and compares the
 * reports caught by m_xAsserts. Several tests put a good chunk or record behind a refused one, so
 * that reading it proves the loader moved on by the right number of bytes.
 */
#include "kelto/independent/chunksystem/kelto_chunk_dsp.h"

#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/audio_system_double.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_soundchunks.h"

namespace
{

// The three members live as long as one test, so chains, presets and reports start afresh in the
// next one. Within a test they pile up over several Load calls, which is why some loops clear the
// reports themselves.
class SoundEnvironmentChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
    {
        return LoadWrittenChunkFile(m_xFolder, fnWrite);
    }

    ScratchFolder m_xFolder;
    AudioSystemDouble m_xAudio;
    Kelto_TestAssertCapture m_xAsserts;
};

// Both lookups use at(), so a chain that never arrived or an index past its effects throws and
// fails the test instead of reading stray memory.
const Kelto_DSPEffect& Effect(const AudioSystemDouble& rxAudio, const char* szChain, u32 uIndex)
{
    return *rxAudio.m_xChains.at(Kelto_GetHashID(szChain)).axEffects.at(uIndex);
}

// Slot n (from 1) of an effect's parameter block.
template <class T> T Slot(const Kelto_DSPEffect& x, u32 uNumber)
{
    T t;
    // Slots are four bytes wide: slot 1 starts at byte 0 and slot 26 at byte 100. Copying
    // sizeof(t) bytes avoids reading the block through a pointer of the wrong type, and for bool
    // it takes just the first byte of the slot.
    std::memcpy(&t, static_cast<const char*>(x.GetParameters()) + 4 * (uNumber - 1), sizeof(t));
    return t;
}

} // namespace

TEST_F(SoundEnvironmentChunkTest, DSPVersionsOtherThanOneAreRefusedAndOnlyUnknownOnesReported)
{
    // The same valid chain goes into both chunks, so the chunk version alone can be the reason for
    // refusing them.
    const std::vector<Talmor_LevelData_Chain> axChains = {{"Chain", {{2, 1}}}};
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteDSPChunk(s, 0, axChains);
        Talmor_LevelData_WriteDSPChunk(s, 2, axChains);
        Talmor_LevelData_WriteReverbPresetsChunk(s, 0, {"After"});
    }));
    EXPECT_TRUE(m_xAudio.m_xChains.empty());
    // Two chunks are refused but one report is expected: version 0 is dropped silently, version 2
    // is named in the message.
    EXPECT_EQ(m_xAsserts.Count(), 1u);
    EXPECT_TRUE(m_xAsserts.Has("Invalid DSP chunk version 2. You may need new code."));
    // The loader skipped both bodies whole: the chunk after them was read.
    EXPECT_EQ(m_xAudio.m_xReverbPresets.size(), 1u);
}

TEST_F(SoundEnvironmentChunkTest, EveryEffectRecordOfEveryVersionIsReadToItsEnd)
{
    // One chain holding every type in every record version: a record read one byte short or
    // long would misplace every type word after it.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // The "Next" chain stands behind "All" so that a wrong length in the very last effect
        // record shows too, as a garbled chain name.
        Talmor_LevelData_WriteDSPChunk(s, 1, {{"All", Talmor_LevelData_AllEffects()}, {"Next", {{7, 0}}}});
    }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    const std::vector<Talmor_LevelData_Effect> axAll = Talmor_LevelData_AllEffects();
    // Asserted before the loop because the loop indexes the loaded effects by positions in the
    // written list.
    ASSERT_EQ(m_xAudio.m_xChains.at(Kelto_GetHashID("All")).axEffects.size(), axAll.size());
    for (u32 u = 0; u < axAll.size(); ++u)
    {
        EXPECT_EQ(Effect(m_xAudio, "All", u).GetType(), axAll[u].iType);
        EXPECT_EQ(m_xAudio.m_xChains.at(Kelto_GetHashID("All")).auRecordVersions.at(u), axAll[u].uRecordVersion);
    }
    EXPECT_EQ(m_xAudio.m_xChains.at(Kelto_GetHashID("Next")).sName, "Next");

    struct Case
    {
        u32 uIndex;     // in Talmor_LevelData_AllEffects
        // This is 2 where slot 1 holds an integer or a flag, since reading that slot as a float
        // would compare meaningless bits.
        u32 uFirstSlot; // of the floats below
        std::vector<float> afSlots;
    };
    const Case axCases[] = {
        // Simple filter v0 and v1: 21 bytes, u32 n, 4n bytes skipped; fixed parameters.
        {0, 1, {400.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {1, 1, {400.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
        // v2: five floats and 4 skipped bytes (p6 keeps its default); v3: a sixth float.
        {2, 1, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 1.0f}},
        {3, 1, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}},
        // Add noise v1: p1 an integer, then two floats.
        {5, 2, {1.5f, 2.5f}},
        // Flanger v0: the first float is replaced by 5.0 (p4 keeps its default); v2 a fourth float.
        {6, 1, {5.0f, 2.5f, 3.5f, 0.1f}},
        {8, 1, {1.5f, 2.5f, 3.5f, 4.5f}},
        // Chorus v1: a fifth float.
        {10, 1, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f}},
        // Compressor (p1 the flag) v1: 4 skipped bytes, p6 keeps its default; v2: p6 stored.
        {12, 2, {1.5f, 2.5f, 3.5f, 4.5f, 1.5f}},
        {13, 2, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f}},
        // Type 5: p2 comes first.
        {14, 1, {2.5f, 1.5f, 3.5f, 4.5f}},
        // Limiter: stored p1, p4, p2, p3.
        {17, 1, {1.5f, 3.5f, 4.5f, 2.5f}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uIndex);
        // Slots are counted on from uFirstSlot: the add noise case starts at 2 with two floats, so
        // it compares slot 2 with 1.5 and slot 3 with 2.5.
        for (u32 u = 0; u < c.afSlots.size(); ++u)
            EXPECT_FLOAT_EQ(Slot<float>(Effect(m_xAudio, "All", c.uIndex), c.uFirstSlot + u), c.afSlots[u])
                << "slot " << c.uFirstSlot + u;
    }
    EXPECT_TRUE(Slot<bool>(Effect(m_xAudio, "All", 12), 1));
    EXPECT_EQ(Slot<s32>(Effect(m_xAudio, "All", 5), 1), 3);   // add noise v1
    // The equaliser's integer sits in slot 25, at byte 96, directly before the float in slot 26
    // that the next line checks.
    EXPECT_EQ(Slot<s32>(Effect(m_xAudio, "All", 16), 25), 2); // equaliser
    EXPECT_FLOAT_EQ(Slot<float>(Effect(m_xAudio, "All", 16), 26), 25.5f);
}

TEST_F(SoundEnvironmentChunkTest, AnUnknownEffectTypeStopsTheChunkKeepingEarlierChainsAndFreeingItsOwn)
{
    // ASan's leak check shows the temporary chain freed with its first effect.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // "Broken" has one good effect before type 9, so the reader already holds a partly filled
        // chain when it must give up. "Late" is valid but lies behind the bad record, whose length
        // is unknown, and so it must not appear.
        Talmor_LevelData_WriteDSPChunk(s, 1, {{"First", {{3, 1}}}, {"Broken", {{2, 2}, {9, 0}}}, {"Late", {{7, 0}}}});
    }));
    EXPECT_EQ(m_xAudio.m_xChains.size(), 1u);
    EXPECT_EQ(m_xAudio.m_xChains.count(Kelto_GetHashID("First")), 1u);
    EXPECT_TRUE(m_xAsserts.Has("Invalid effect enum"));
}

TEST_F(SoundEnvironmentChunkTest, DSPCountsBeyondTheChunkAreRefusedBeforeAnyAllocation)
{
    // The first pass puts the oversized count on the chains, the second on the effects of a single
    // chain. 0x20000000 times 8 and 0x40000000 times 4 are both 2^32, so a size check multiplied
    // out in 32 bits would get 0 and let them through.
    for (const bool bChains : {true, false})
    {
        SCOPED_TRACE(bChains);
        // Without this the second pass could be satisfied by the report left over from the first.
        m_xAsserts.Clear();
        // The file load as a whole still succeeds: a refused chunk costs its own contents, not the
        // level.
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            s.BeginChunk(KELTO_CHUNK_ID('A', 'D', 'S', 'P'), 1, 0);
            if (bChains)
                s << 0x20000000u;
            else
            {
                s << 1u;
                Talmor_LevelData_WriteSoundString(s, "Huge");
                s << 0x40000000u;
            }
            s.EndChunk();
        }));
        EXPECT_TRUE(m_xAsserts.Has("do not fit")) << m_xAsserts.Text();
        EXPECT_TRUE(m_xAudio.m_xChains.empty());
    }
}

TEST_F(SoundEnvironmentChunkTest, ReverbPresetsFillElevenMembersAndKeepTheDelay)
{
    // Seeds the preset with a value the writer does not produce for it, so any overwriting by the
    // file's "Known" record is visible.
    m_xAudio.m_xReverbPresets[Kelto_GetHashID("Known")].m_iRoom = -7;
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // "Known" comes first on purpose: if its body were skipped by a wrong length, the values
        // of "Hall" checked below would be shifted.
        Talmor_LevelData_WriteReverbPresetsChunk(s, 0, {"Known", "Hall"});
        Talmor_LevelData_WriteReverbPresetsChunk(s, 1, {"Newer"});
    }));
    const Kelto_ReverbPreset& rx = m_xAudio.m_xReverbPresets.at(Kelto_GetHashID("Hall"));
    EXPECT_EQ(rx.m_iRoom, -200);
    EXPECT_EQ(rx.m_iRoomHF, -20);
    EXPECT_FLOAT_EQ(rx.m_fRoomRolloffFactor, 2.1f);
    EXPECT_FLOAT_EQ(rx.m_fDecayTime, 2.2f);
    EXPECT_FLOAT_EQ(rx.m_fDecayHFRatio, 2.3f);
    EXPECT_EQ(rx.m_iReflections, -400);
    EXPECT_FLOAT_EQ(rx.m_fReflectionsDelay, 2.4f);
    EXPECT_EQ(rx.m_iReverb, -600);
    // Eleven of these twelve members come from the record, 4 bytes apiece and 44 in all. The delay
    // is the twelfth: it is not stored and keeps its default of 0.04.
    EXPECT_FLOAT_EQ(rx.m_fReverbDelay, 0.04f);
    EXPECT_FLOAT_EQ(rx.m_fDiffusion, 2.5f);
    EXPECT_FLOAT_EQ(rx.m_fDensity, 2.6f);
    EXPECT_FLOAT_EQ(rx.m_fHFReference, 2.7f);
    // The known preset's 44 bytes were skipped, not read.
    EXPECT_EQ(m_xAudio.m_xReverbPresets.at(Kelto_GetHashID("Known")).m_iRoom, -7);
    // The newer chunk is refused as a whole, so its preset must not exist even with default
    // values.
    EXPECT_EQ(m_xAudio.m_xReverbPresets.count(Kelto_GetHashID("Newer")), 0u);
    EXPECT_TRUE(m_xAsserts.Has("Reverb presets chunk version (1) is too new. You may need new code."));
}

TEST_F(SoundEnvironmentChunkTest, ReverbVolumesAreReadByTheControllerOfEachVersion)
{
    // The arguments are chunk version 0, controller version 1 and four volumes.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteReverbVolumesChunk(s, 0, 1, 4); }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    ASSERT_EQ(m_xAudio.m_xVolumes.GetNumberOfZones(), 4);
    for (s32 i = 0; i < 4; ++i)
    {
        const Kelto_ReverbVolume* px = static_cast<const Kelto_ReverbVolume*>(m_xAudio.m_xVolumes.GetZone(i));
        EXPECT_EQ(px->GetReverbHash(), 0x100u + (u32)i);
        // A record without a level plays at full level.
        EXPECT_FLOAT_EQ(px->GetReverbLevel(), i >= 1 ? 0.5f : 1.0f);
        EXPECT_EQ(px->GetNumberOfVolumes(), 1);
    }

    struct Case
    {
        u32 uVersion;
        s32 iController;
        const char* szReport;
    };
    // The first case fails on the version of the chunk, the second on the version of the
    // controller inside a chunk that is itself accepted.
    const Case axCases[] = {
        {1, 1, "Unknown chunk version 1 for reverb volumes"},
        {0, 0, "Loading an old version of an Kelto_Zone_Controller. The level will need to be re-exported"},
    };
    for (const Case& c : axCases)
    {
        m_xAsserts.Clear();
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteReverbVolumesChunk(s, c.uVersion, c.iController, 1); }));
        EXPECT_TRUE(m_xAsserts.Has(c.szReport)) << m_xAsserts.Text();
    }
    m_xAsserts.Clear();
    // Makes the double come without a zone controller while the chunk itself stays valid, so the
    // report must come from the reader's check of pxController.
    m_xAudio.m_bNoController = true;
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteReverbVolumesChunk(s, 0, 1, 1); }));
    EXPECT_TRUE(m_xAsserts.Has("pxController"));
}

TEST_F(SoundEnvironmentChunkTest, ModuleReverbIsAlwaysRefusedAndSkipped)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        s.BeginChunk(KELTO_CHUNK_ID('M', 'R', 'V', 'B'), 0, 0);
        // Three words of body give the loader something to skip; the presets chunk behind them is
        // found only if it skips by the chunk's size.
        s << 1u << 2u << 3u;
        s.EndChunk();
        Talmor_LevelData_WriteReverbPresetsChunk(s, 0, {"After"});
    }));
    EXPECT_TRUE(m_xAsserts.Has("Attempting to load Module Reverb chunk, the module reverb system has been removed."));
    EXPECT_EQ(m_xAudio.m_xReverbPresets.size(), 1u);
}

TEST_F(SoundEnvironmentChunkTest, WithoutAnAudioSystemEveryChunkIsReadAndDropped)
{
    // With no system installed the readers have nowhere to put their data but must still consume
    // the records. The absence of reports below covers all effect record versions, a preset and
    // four volumes.
    Kelto_Chunk_AudioSystem::Install(nullptr);
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteDSPChunk(s, 1, {{"All", Talmor_LevelData_AllEffects()}});
        Talmor_LevelData_WriteReverbPresetsChunk(s, 0, {"Hall"});
        Talmor_LevelData_WriteReverbVolumesChunk(s, 0, 1, 4);
    }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    // Puts back the state in which the test began, with the double installed.
    Kelto_Chunk_AudioSystem::Install(&m_xAudio);
}
