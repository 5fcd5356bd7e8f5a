/*
 * Serialises dynamic music chunks by hand, field by field for old and new record versions, and
 * checks what the readers make of them. Bytes turns a writing lambda into a buffer, ProcessChunk
 * runs one chunk header type over it, and ReadTrigger reads a lone trigger record without a chunk
 * around it. Results land in the MusicSystemDouble, which installs itself as the global music
 * system for the life of a test. Two tests go further and pass through the level file loader and
 * the save block loader. The writers must match the readers byte for byte, because the records
 * carry no field names or sizes to recover by.
 */
#include "kelto/independent/chunksystem/kelto_chunk_dynamicmusic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_musicchunks.h"

namespace
{

// Owns whatever the readers create and records the rest in public members for the tests to
// inspect. There is one installed system at a time, so two of these must not be alive together.
class MusicSystemDouble : public Kelto_Chunk_DynamicMusicSystem
{
public:
    // The constructor body runs after the members are initialised and the destructor body before
    // they are destroyed, so the installed pointer never leads to half-built vectors.
    MusicSystemDouble() { Install(this); }
    ~MusicSystemDouble() override { Install(nullptr); }

    // A layer index beyond the vector throws from at() instead of writing outside it.
    void SetLayerName(u32 uLayer, const Kelto_String& xName) override { m_axLayerNames.at(uLayer) = xName; }
    Kelto_Dynamic_Music_TrackData* CreateTrack() override
    {
        // Tracks are held through unique_ptr so that the raw pointer given to the reader stays
        // valid when the vector grows for later tracks.
        m_apxTracks.push_back(std::make_unique<Kelto_Dynamic_Music_TrackData>());
        return m_apxTracks.back().get();
    }
    Kelto_Dynamic_Music_Trigger* CreateTrigger() override
    {
        m_apxTriggers.push_back(std::make_unique<Kelto_Dynamic_Music_Trigger>());
        return m_apxTriggers.back().get();
    }
    // Counts the calls and leaves m_axPresets alone, so a test that wants an empty list has to
    // clear it itself.
    void ClearAutomationPresets() override { ++m_iPresetClears; }
    bool ReadAutomationPreset(u32 uHash, Kelto_Chunk_Stream& rxStream) override
    {
        // A stand-in preset: its version word, then a u32 body.
        u32 uVersion = 0;
        u32 uBody = 0;
        rxStream >> uVersion;
        // Returns with the body still unread, which leaves the stream in the middle of the preset.
        // This is how a test imitates a preset the system does not know.
        if (uVersion != 0)
            return false;
        rxStream >> uBody;
        m_axPresets.push_back({uHash, uBody});
        return true;
    }
    bool ReadState(Kelto_Chunk_Stream& rxStream, u8 ucVersion) override
    {
        // The version is noted without being judged, so a test can see exactly which byte the
        // chunk reader passed on.
        m_ucStateVersion = ucVersion;
        rxStream >> m_uState;
        return true;
    }
    void WriteState(Kelto_Chunk_Stream& rxStream) override { rxStream << m_uState; }

    std::vector<Kelto_String> m_axLayerNames = std::vector<Kelto_String>(KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS);
    std::vector<std::unique_ptr<Kelto_Dynamic_Music_TrackData>> m_apxTracks;
    std::vector<std::unique_ptr<Kelto_Dynamic_Music_Trigger>> m_apxTriggers;
    s32 m_iPresetClears = 0;
    std::vector<std::pair<u32, u32>> m_axPresets;
    u8 m_ucStateVersion = 0;
    u32 m_uState = 0;
};

std::string Text(const Kelto_String& x)
{
    // Building a std::string from a null pointer is undefined, so a string with no buffer is
    // turned into an empty one here.
    return x.GetString() ? x.GetString() : "";
}

void StrChunkDynamicmusic(Kelto_Chunk_Stream& s, const char* sz)
{
    s.WriteChunkString(sz, (u32)std::strlen(sz));
}

// A track record of the version: loop 1..9, base volume 0.5, tempo (or 4 skipped bytes) 120,
// 3 beats per bar, modes 1, 2, 1, iMode, volumes 0.25 each.
void WriteTrack(Kelto_Chunk_Stream& s, u32 v, const char* szName, s32 iLayers = 3, s32 iMode = 1)
{
    // Fields are written by operator<<, so the type of each literal decides which bytes go out: 3
    // is a signed word, 1.0f a float, true a bool. Changing a literal's type can change the
    // record's layout.
    s << v;
    StrChunkDynamicmusic(s, szName);
    s << iLayers;
    for (s32 i = 0; i < iLayers; ++i)
        StrChunkDynamicmusic(s, ("layer" + std::to_string(i)).c_str());
    s << 1.0f << 9.0f << 0.5f;
    s << 120.0f; // the tempo, or the 4 bytes skipped before version 9
    s << 3;
    // The version tests below overlap instead of excluding each other. A version 5 record gets
    // this byte, the bool, the modification info, two floats and another bool, but no stored
    // modes; version 6 drops both bools and stores four modes.
    if (v >= 2 && v < 8)
        s << (u8)1;
    if (v >= 3 && v < 6)
        s << true;
    if (v >= 4)
        Kelto_ModificationInfo::WriteDataToChunkStream(s);
    // The first float is the start time, expected as 0.5 from version 5 on and as 0 before it.
    if (v >= 5)
        s << 0.5f << 10.0f;
    if (v == 5)
        s << true;
    if (v >= 6)
        s << 1 << 2 << 1 << iMode;
    if (v >= 7)
        s << false;
    if (v >= 10)
        s << 0xABCDu;
    // One volume for each name written above, not a fixed three, so a record with two or five
    // layers has its volume list match its name list.
    if (v >= 11)
        for (s32 i = 0; i < iLayers; ++i)
            s << 0.25f;
}

// A play trigger of record version 9 and play data version 3.
void WritePlayTrigger(Kelto_Chunk_Stream& s, u32 uHash)
{
    // Record version 9, kind 1, then the hash. The line after the name holds the queue flag, the
    // preset to apply, a float and the preset to remove.
    s << 9 << 1 << uHash;
    StrChunkDynamicmusic(s, "play");
    s << false << 0x11u << 2.0f << 0x22u;
    // Play data version 3, track 0x77, then three silent-layer flags of which the second is set,
    // the intro flag (false) and the loop flag (true).
    s << 3 << 0x77u << 3 << false << true << false << false << true;
}

// "DYMU"/"DYMC" with the layer names (when the version has them), the tracks and the triggers.
void WriteMusic(Kelto_Chunk_Stream& s, u32 uId, u32 v, const std::function<void(Kelto_Chunk_Stream&)>& fnTracks,
                const std::function<void(Kelto_Chunk_Stream&)>& fnTriggers, bool bNames)
{
    s.BeginChunk(uId, v, 0);
    // bNames has to agree with what the reader expects for this id and version. A wrong value
    // would have the track count read from the names, or the other way round.
    if (bNames)
    {
        // Two names for three layers, so the third layer name stays as the test left it.
        s << 2;
        StrChunkDynamicmusic(s, "Drums");
        StrChunkDynamicmusic(s, "Strings");
    }
    // The callbacks write their own counts as well as their records, which lets a test store any
    // count it likes. Tracks must come before triggers.
    fnTracks(s);
    fnTriggers(s);
    s.EndChunk();
}

const u32 DYMU = KELTO_CHUNK_ID('D', 'Y', 'M', 'U');
const u32 DYMC = KELTO_CHUNK_ID('D', 'Y', 'M', 'C');

std::vector<u8> Bytes(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
{
    // 256 bytes is a starting size and no limit: the generated chunks of twelve tracks and 27
    // triggers are longer.
    Kelto_Chunk_Memory_Stream x(256, true);
    fnWrite(x);
    // A zero word closes the buffer where the next chunk's id would stand. It also counts towards
    // the buffer's length.
    x << 0u;
    // Copies just the bytes written, up to the current position, so the result outlives the local
    // stream.
    return std::vector<u8>(x.GetBuffer(), x.GetBuffer() + x.GetPosition());
}

// Does for one chunk what the file loader does, but with the header type picked by the caller and
// the result of Process returned, so a refused chunk can be told from an accepted one. False also
// means that no chunk header could be read.
template <class THeader> bool ProcessChunk(const std::vector<u8>& auc)
{
    Kelto_Chunk_Memory_Stream xRead((u32)auc.size(), (const void*)auc.data());
    THeader xHeader;
    u32 auHeader[4];
    if (!xRead.GetNewChunkID(auHeader) || !xRead.GetNewChunkHeader(auHeader, 16))
        return false;
    // The four header words are copied over the start of THeader, so the type must begin with the
    // 16-byte chunk header and be copyable as plain bytes.
    std::memcpy(&xHeader, auHeader, 16);
    const bool bResult = xHeader.Process(xRead);
    // Has to follow Process, since it closes the chunk that Process was reading and is told how
    // that went.
    xRead.EndChunkRead(bResult);
    return bResult;
}

// A trigger record read on its own.
bool ReadTrigger(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite, Kelto_Dynamic_Music_Trigger& rx)
{
    // Bytes adds its zero word here too, so four spare bytes follow the record.
    const std::vector<u8> auc = Bytes(fnWrite);
    Kelto_Chunk_Memory_Stream xRead((u32)auc.size(), (const void*)auc.data());
    return rx.ReadFromChunkStream(xRead);
}

// The double is a member, so it is installed before SetUp runs and removed after TearDown.
class DynamicMusicChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }

    ScratchFolder m_xFolder;
    MusicSystemDouble m_xMusic;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(DynamicMusicChunkTest, TrackRecordsByVersion)
{
    struct Case
    {
        u32 v;
        s32 iMode; // the stored fourth transition mode
        float fTempo;
        s32 aiModes[4];
        bool bFlag;
        u32 uChannel;
        float fLayerVolume;
        float fStart;
    };
    // Rows are picked around the versions at which a field appears. Versions 3 and 4 turn the
    // first two modes from 2 into 0, and version 5's additions do the same for the last two. From
    // version 6 the stored modes 1, 2, 1 and iMode are used.
    const Case axCases[] = {
        {0, 1, 60.0f, {2, 2, 2, 2}, true, KELTO_DYNAMIC_MUSIC_DEFAULT_MIXING_CHANNEL, 1.0f, 0.0f},
        {3, 1, 60.0f, {0, 0, 2, 2}, true, KELTO_DYNAMIC_MUSIC_DEFAULT_MIXING_CHANNEL, 1.0f, 0.0f},
        // Modification info skipped, 4 bytes where the tempo goes, the tempo stays 60.
        {4, 1, 60.0f, {0, 0, 2, 2}, true, KELTO_DYNAMIC_MUSIC_DEFAULT_MIXING_CHANNEL, 1.0f, 0.0f},
        {5, 1, 60.0f, {0, 0, 0, 0}, true, KELTO_DYNAMIC_MUSIC_DEFAULT_MIXING_CHANNEL, 1.0f, 0.5f},
        // A mode outside 0 to 2 is kept as 0.
        {6, 7, 60.0f, {1, 2, 1, 0}, true, KELTO_DYNAMIC_MUSIC_DEFAULT_MIXING_CHANNEL, 1.0f, 0.5f},
        {9, 2, 120.0f, {1, 2, 1, 2}, false, KELTO_DYNAMIC_MUSIC_DEFAULT_MIXING_CHANNEL, 1.0f, 0.5f},
        {11, -1, 120.0f, {1, 2, 1, 0}, false, 0xABCDu, 0.25f, 0.5f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.v);
        // Emptied for each case so that the count of one and index 0 below refer to this case's
        // track.
        m_xMusic.m_apxTracks.clear();
        ASSERT_TRUE(ProcessChunk<Kelto_Chunk_DynamicMusic>(Bytes([&](Kelto_Chunk_Stream& s) {
            WriteMusic(
                s, DYMU, 2, [&](Kelto_Chunk_Stream& t) { t << 1; WriteTrack(t, c.v, "Theme", 3, c.iMode); },
                [](Kelto_Chunk_Stream& t) { t << 0; }, false);
        })));
        ASSERT_EQ(m_xMusic.m_apxTracks.size(), 1u);
        const Kelto_Dynamic_Music_TrackData& x = *m_xMusic.m_apxTracks[0];
        EXPECT_EQ(Text(x.m_xName), "Theme");
        EXPECT_EQ(Text(x.m_axLayerFileNames[2]), "layer2");
        EXPECT_FLOAT_EQ(x.m_fLoopEnd, 9.0f);
        EXPECT_FLOAT_EQ(x.m_fBaseVolume, 0.5f);
        EXPECT_FLOAT_EQ(x.m_fTempo, c.fTempo);
        EXPECT_EQ(x.m_iBeatsPerBar, 3);
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(x.m_aiTransitionModes[u], c.aiModes[u]) << u;
        EXPECT_EQ(x.m_bFlag, c.bFlag);
        EXPECT_EQ(x.m_uMixingChannelKey, c.uChannel);
        EXPECT_FLOAT_EQ(x.m_afLayerVolumes[1], c.fLayerVolume);
        EXPECT_FLOAT_EQ(x.m_fStartTime, c.fStart);
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(DynamicMusicChunkTest, TrackLayerCountsAndNewerRecords)
{
    ASSERT_TRUE(ProcessChunk<Kelto_Chunk_DynamicMusic>(Bytes([&](Kelto_Chunk_Stream& s) {
        WriteMusic(
            s, DYMU, 2,
            [&](Kelto_Chunk_Stream& t) {
                t << 3;
                // The odd-sized tracks come first, so a slip in either of them would also spoil
                // the tracks behind it.
                WriteTrack(t, 11, "Two", 2);
                WriteTrack(t, 11, "Five", 5);
                // For version 12 the writer emits the same fields as for 11, so a reader that
                // reports the version and carries on as version 11 still gets every field right.
                WriteTrack(t, 12, "Newer", 3);
            },
            [](Kelto_Chunk_Stream& t) { t << 0; }, false);
    })));
    EXPECT_TRUE(m_xAsserts.Has("DMS num layers mismatch"));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version (12), max version recognised is 11"));
    ASSERT_EQ(m_xMusic.m_apxTracks.size(), 3u);
    // Two names read; the rest of the record lines up behind them.
    EXPECT_EQ(Text(m_xMusic.m_apxTracks[0]->m_axLayerFileNames[1]), "layer1");
    EXPECT_EQ(Text(m_xMusic.m_apxTracks[0]->m_axLayerFileNames[2]), "");
    EXPECT_FLOAT_EQ(m_xMusic.m_apxTracks[0]->m_afLayerVolumes[1], 0.25f);
    // The record brought volumes for two layers, so the third keeps its default of 1.
    EXPECT_FLOAT_EQ(m_xMusic.m_apxTracks[0]->m_afLayerVolumes[2], 1.0f);
    // Names beyond the three layers are read and dropped, not written over the first.
    EXPECT_EQ(Text(m_xMusic.m_apxTracks[1]->m_axLayerFileNames[0]), "layer0");
    EXPECT_EQ(Text(m_xMusic.m_apxTracks[1]->m_axLayerFileNames[2]), "layer2");
    EXPECT_EQ(m_xMusic.m_apxTracks[1]->m_uMixingChannelKey, 0xABCDu);
    EXPECT_FLOAT_EQ(m_xMusic.m_apxTracks[1]->m_afLayerVolumes[0], 0.25f);
    EXPECT_EQ(Text(m_xMusic.m_apxTracks[2]->m_xName), "Newer");
    EXPECT_EQ(m_xMusic.m_apxTracks[2]->m_uMixingChannelKey, 0xABCDu);
}

TEST_F(DynamicMusicChunkTest, LayerNamesByChunkAndVersion)
{
    struct Case
    {
        u32 uId;
        u32 v;
        bool bNames;
    };
    const Case axCases[] = {{DYMU, 0, true}, {DYMU, 1, true}, {DYMU, 2, false}, {DYMC, 0, true}, {DYMC, 1, true}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.v);
        // Blank names are needed before each case, or "Strings" from the case before would hide
        // that version 2 stores none.
        m_xMusic.m_axLayerNames.assign(3, Kelto_String());
        m_xMusic.m_apxTriggers.clear();
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& s) {
            WriteMusic(
                s, c.uId, c.v, [](Kelto_Chunk_Stream& t) { t << 0; },
                [](Kelto_Chunk_Stream& t) { t << 1; WritePlayTrigger(t, 0x55u); }, c.bNames);
        });
        EXPECT_TRUE(c.uId == DYMU ? ProcessChunk<Kelto_Chunk_DynamicMusic>(auc)
                                  : ProcessChunk<Kelto_Chunk_DynamicMusic_Common>(auc));
        EXPECT_EQ(Text(m_xMusic.m_axLayerNames[1]), c.bNames ? "Strings" : "");
        // The trigger lies behind the names and an empty track list, so its hash comes out right
        // only if the names were read, or left out, as the version demands.
        ASSERT_EQ(m_xMusic.m_apxTriggers.size(), 1u);
        EXPECT_EQ(m_xMusic.m_apxTriggers[0]->m_uHash, 0x55u);
    }
    // Checked before the newer chunk below, whose report would otherwise be counted here.
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();

    // A newer chunk is reported and read as the newest (no layer names in "DYMU").
    m_xMusic.m_apxTriggers.clear();
    EXPECT_TRUE(ProcessChunk<Kelto_Chunk_DynamicMusic>(Bytes([&](Kelto_Chunk_Stream& s) {
        WriteMusic(
            s, DYMU, 3, [](Kelto_Chunk_Stream& t) { t << 0; },
            [](Kelto_Chunk_Stream& t) { t << 1; WritePlayTrigger(t, 0x56u); }, false);
    })));
    EXPECT_TRUE(m_xAsserts.Has("Version <= KELTO_CHUNK_DYNAMICMUSIC_VERSION"));
    ASSERT_EQ(m_xMusic.m_apxTriggers.size(), 1u);
    EXPECT_EQ(m_xMusic.m_apxTriggers[0]->m_uHash, 0x56u);
}

TEST_F(DynamicMusicChunkTest, TriggerKinds)
{
    Kelto_Dynamic_Music_Trigger xPlay;
    ASSERT_TRUE(ReadTrigger([](Kelto_Chunk_Stream& s) { WritePlayTrigger(s, 0x99u); }, xPlay));
    EXPECT_EQ(Text(xPlay.m_xName), "play");
    EXPECT_FALSE(xPlay.m_bQueue);
    EXPECT_EQ(xPlay.m_uApplyPreset, 0x11u);
    EXPECT_EQ(xPlay.m_uRemovePreset, 0x22u);
    ASSERT_TRUE(xPlay.m_pxPlay);
    EXPECT_EQ(xPlay.m_pxPlay->m_uTrack, 0x77u);
    EXPECT_TRUE(xPlay.m_pxPlay->m_abSilentLayers[1]);
    EXPECT_FALSE(xPlay.m_pxPlay->m_bPlayIntro);
    EXPECT_TRUE(xPlay.m_pxPlay->m_bLoop);

    // An old layer transition: three point pairs, offset apart, with the end points added.
    Kelto_Dynamic_Music_Trigger xOld;
    ASSERT_TRUE(ReadTrigger(
        [](Kelto_Chunk_Stream& s) {
            // Record version 3 has no name or presets: after the hash comes the transition's own
            // data, version 3 as well.
            s << 3 << 0 << 0x1u << 3 << 0x2u << 1.0f << 2.0f << 3.0f << 4.0f;
            for (int i = 0; i < 3; ++i)
                s << 5.0f << 0.5f << 0.0f << 0.25f;
            // The second of these five bools is the first layer's silent flag and the last is the
            // loop flag.
            s << false << true << false << false << true;
        },
        xOld));
    ASSERT_TRUE(xOld.m_pxLayerTransition);
    const Kelto_Audio_Graph& xOut = xOld.m_pxLayerTransition->m_xFadeOut;
    // Three stored points at x = 5 become 5, 5.0001 and 5.0002, which keeps them in order. With
    // (0, 1) put in front and (60, 0) at the end that makes five, and the third stored point has
    // index 3.
    ASSERT_EQ(xOut.GetNumPoints(), 5u);
    EXPECT_FLOAT_EQ(xOut.GetPoint(0)->x, 0.0f);
    EXPECT_FLOAT_EQ(xOut.GetPoint(0)->y, 1.0f);
    EXPECT_FLOAT_EQ(xOut.GetPoint(3)->x, 5.0002f);
    EXPECT_FLOAT_EQ(xOut.GetPoint(4)->x, 60.0f);
    EXPECT_FLOAT_EQ(xOut.GetPoint(4)->y, 0.0f);
    const Kelto_Audio_Graph& xIn = xOld.m_pxLayerTransition->m_xFadeIn;
    ASSERT_EQ(xIn.GetNumPoints(), 4u); // starts at 0: only the end point at 60 is added
    EXPECT_FLOAT_EQ(xIn.GetPoint(1)->x, 0.0001f);
    EXPECT_FLOAT_EQ(xIn.GetPoint(3)->y, 1.0f);
    EXPECT_TRUE(xOld.m_pxLayerTransition->m_abSilentLayers[0]);
    EXPECT_TRUE(xOld.m_pxLayerTransition->m_bLoop);

    // A curve whose value at 0 is 20 brings in both default curves.
    Kelto_Dynamic_Music_Trigger xDefaults;
    ASSERT_TRUE(ReadTrigger(
        [](Kelto_Chunk_Stream& s) {
            s << 9 << 0 << 0x1u;
            StrChunkDynamicmusic(s, "t");
            s << true << 0u << 0.0f << 0u;
            s << 4 << 0x2u << 1.0f << 2.0f << 3.0f << 4.0f;
            // The curve is a zero word, a point count, then per point a zero word, x, y and a
            // bool.
            s << 0u << 1u << 0u << 0.0f << 20.0f << false; // fade-out: one point at 20
            s << 0u << 0u;                                 // fade-in: empty
            s << true << false << false << false << true;
        },
        xDefaults));
    // The stream held one point and none, so counts of 3 and 4 can come only from the default
    // curves.
    EXPECT_EQ(xDefaults.m_pxLayerTransition->m_xFadeOut.GetNumPoints(), 3u);
    EXPECT_EQ(xDefaults.m_pxLayerTransition->m_xFadeIn.GetNumPoints(), 4u);

    // A stop of version 3 with its four points, and a join/release of version 1.
    Kelto_Dynamic_Music_Trigger xStop;
    ASSERT_TRUE(ReadTrigger(
        [](Kelto_Chunk_Stream& s) {
            // Record version 0, kind 2, then stop data version 3: the jump flag is true, another
            // bool is false, and the outro time is 2.5. The four points that follow have no count
            // before them.
            s << 0 << 2 << 0x3u << 3 << true << false << 2.5f;
            for (int i = 0; i < 4; ++i)
                s << (float)i << 1.0f;
        },
        xStop));
    ASSERT_TRUE(xStop.m_pxStop);
    EXPECT_TRUE(xStop.m_pxStop->m_bJumpAtStart);
    EXPECT_FLOAT_EQ(xStop.m_pxStop->m_fOutroTime, 2.5f);
    EXPECT_EQ(xStop.m_pxStop->m_xFade.GetNumPoints(), 4u);

    Kelto_Dynamic_Music_Trigger xJoin;
    ASSERT_TRUE(ReadTrigger(
        [](Kelto_Chunk_Stream& s) {
            // Three layers follow the bool. Mode 0 has no curve behind it, so the next word is
            // already the second layer's mode 1, followed by its point count of 4.
            s << 0 << 3 << 0x4u << 1 << true << 3 << 0 << 1 << 4;
            for (int i = 0; i < 4; ++i)
                s << (float)i << 0.5f;
            // This is the third layer's mode, again 0 and without a curve.
            s << 0;
        },
        xJoin));
    ASSERT_TRUE(xJoin.m_pxJoinRelease);
    EXPECT_EQ(xJoin.m_pxJoinRelease->m_aiModes[1], 1);
    EXPECT_EQ(xJoin.m_pxJoinRelease->m_axCurves[1].GetNumPoints(), 4u);
    // The cases below provoke reports, so the valid records have to be checked for silence first.
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();

    // An unknown kind has no body to read; a count beyond the record is refused.
    Kelto_Dynamic_Music_Trigger xUnknown;
    EXPECT_FALSE(ReadTrigger([](Kelto_Chunk_Stream& s) { s << 0 << 5 << 0x5u << 0; }, xUnknown));
    EXPECT_TRUE(m_xAsserts.Has("Unrecognised trigger type"));
    Kelto_Dynamic_Music_Trigger xHuge;
    // 0x40000000 is the 1073741824 of the report. The record ends right after that count, so no
    // flags back it up.
    EXPECT_FALSE(ReadTrigger([](Kelto_Chunk_Stream& s) { s << 0 << 1 << 0x6u << 3 << 0x7u << 0x40000000; }, xHuge));
    EXPECT_TRUE(m_xAsserts.Has("1073741824 layers do not fit"));
}

TEST_F(DynamicMusicChunkTest, RecordsOfMoreThanThreeLayersKeepTheFirstThreeAndReadOn)
{
    // A play record of five silent-layer flags, then its intro and loop flags.
    Kelto_Dynamic_Music_Trigger xPlay;
    ASSERT_TRUE(ReadTrigger(
        [](Kelto_Chunk_Stream& s) {
            // The fourth and fifth flags are true while intro and loop are false. A reader that
            // stopped after three flags would take those two for intro and loop and get true for
            // both.
            s << 0 << 1 << 0x1u << 3 << 0x7u << 5 << false << true << false << true << true << false << false;
        },
        xPlay));
    ASSERT_TRUE(xPlay.m_pxPlay);
    EXPECT_EQ(std::vector<bool>(xPlay.m_pxPlay->m_abSilentLayers, xPlay.m_pxPlay->m_abSilentLayers + 3),
              (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(xPlay.m_pxPlay->m_bPlayIntro) << "read behind the fourth and fifth flags";
    EXPECT_FALSE(xPlay.m_pxPlay->m_bLoop);

    // A join/release of four layers: the fourth's mode and curve are read and dropped, so the
    // record after it is read from its start.
    const auto fnJoin = [](Kelto_Chunk_Stream& s, u32 uHash) {
        s << 0 << 3 << uHash << 2 << false << 4;
        for (s32 iMode : {1, 0, 2, 1})
        {
            s << iMode;
            // Layers with mode 0 store no curve, as in the second layer here. The others bring a
            // curve of two points, (0, 0) and (1, 1).
            if (iMode != 0)
                s << 0u << 2u << 0u << 0.0f << 0.0f << false << 0u << 1.0f << 1.0f << false;
        }
    };
    Kelto_Chunk_Memory_Stream x(256, true);
    fnJoin(x, 0x2u);
    WritePlayTrigger(x, 0x3u);
    x << 0u;
    // Both records are read from one stream, so the second read begins wherever the first one
    // stopped. The buffer belongs to x, which stays alive to the end of the test.
    Kelto_Chunk_Memory_Stream xRead(x.GetPosition(), x.GetBuffer());
    Kelto_Dynamic_Music_Trigger xJoin;
    Kelto_Dynamic_Music_Trigger xAfter;
    ASSERT_TRUE(xJoin.ReadFromChunkStream(xRead));
    ASSERT_TRUE(xAfter.ReadFromChunkStream(xRead));
    EXPECT_TRUE(m_xAsserts.Has("Unexpected number of layers"));
    ASSERT_TRUE(xJoin.m_pxJoinRelease);
    EXPECT_EQ(std::vector<s32>(xJoin.m_pxJoinRelease->m_aiModes, xJoin.m_pxJoinRelease->m_aiModes + 3),
              (std::vector<s32>{1, 0, 2}));
    // Had the fourth layer been left unread, the trigger behind it would have started at that
    // layer's mode and got a wrong hash.
    EXPECT_EQ(xAfter.m_uHash, 0x3u);
    ASSERT_TRUE(xAfter.m_pxPlay);
    EXPECT_EQ(xAfter.m_pxPlay->m_uTrack, 0x77u);
}

TEST_F(DynamicMusicChunkTest, CountsBeyondTheChunkAreRefusedBeforeAnythingIsMade)
{
    struct Case
    {
        s32 iNames;
        s32 iTracks;
        s32 iTriggers;
        const char* szReport;
    };
    // Earlier counts are zero in each row so that the reader gets as far as the one under test.
    // Negative counts must be refused like huge ones; taken as unsigned, -1 would be 4294967295.
    const Case axCases[] = {
        {0x40000000, 0, 0, "layer names do not fit"},
        {-1, 0, 0, "layer names do not fit"},
        {0, 0x10000000, 0, "tracks do not fit"},
        {0, -5, 0, "tracks do not fit"},
        {0, 0, 0x10000000, "triggers do not fit"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szReport);
        m_xAsserts.Clear();
        EXPECT_FALSE(ProcessChunk<Kelto_Chunk_DynamicMusic_Common>(Bytes([&](Kelto_Chunk_Stream& s) {
            s.BeginChunk(DYMC, 1, 0);
            // The whole body is these three counts, 12 bytes, so any count above zero promises
            // records that are not there.
            s << c.iNames << c.iTracks << c.iTriggers;
            s.EndChunk();
        })));
        EXPECT_TRUE(m_xAsserts.Has(c.szReport)) << m_xAsserts.Text();
        EXPECT_TRUE(m_xMusic.m_apxTracks.empty());
        EXPECT_TRUE(m_xMusic.m_apxTriggers.empty());
    }
}

TEST_F(DynamicMusicChunkTest, AutomationPresetsAreReadWhole)
{
    // Each preset: its hash, its record version, a u32 body of the stand-in system's.
    auto fnPresets = [](std::vector<std::pair<u32, u32>> axPresets) {
        return Bytes([&](Kelto_Chunk_Stream& s) {
            s.BeginChunk(DYMC, 2, 0);
            // Names, tracks and triggers are all empty, which puts the preset count straight
            // behind them.
            s << 0 << 0 << 0 << (s32)axPresets.size();
            for (const std::pair<u32, u32>& x : axPresets)
                s << x.first << x.second << (x.first + 1);
            s.EndChunk();
        });
    };
    EXPECT_TRUE(ProcessChunk<Kelto_Chunk_DynamicMusic_Common>(fnPresets({})));
    // An empty preset list still replaces the old presets, so the clear is expected even though
    // nothing follows it.
    EXPECT_EQ(m_xMusic.m_iPresetClears, 1);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();

    EXPECT_TRUE(ProcessChunk<Kelto_Chunk_DynamicMusic_Common>(fnPresets({{0x10u, 0}, {0x20u, 0}, {0x30u, 0}})));
    const std::vector<std::pair<u32, u32>> axAll = {{0x10u, 0x11u}, {0x20u, 0x21u}, {0x30u, 0x31u}};
    EXPECT_EQ(m_xMusic.m_axPresets, axAll);

    // A preset the system cannot read ends the chunk: the next one would be read from its middle.
    m_xMusic.m_axPresets.clear();
    // 0x20 carries record version 1, which the double rejects. The preset before it is kept, and
    // 0x30 is never reached although it is valid.
    EXPECT_FALSE(ProcessChunk<Kelto_Chunk_DynamicMusic_Common>(fnPresets({{0x10u, 0}, {0x20u, 1}, {0x30u, 0}})));
    const std::vector<std::pair<u32, u32>> axFirst = {{0x10u, 0x11u}};
    EXPECT_EQ(m_xMusic.m_axPresets, axFirst);

    // Without a music system a preset cannot be sized: the chunk stops at the first one.
    Kelto_Chunk_DynamicMusicSystem::Install(nullptr);
    EXPECT_FALSE(ProcessChunk<Kelto_Chunk_DynamicMusic_Common>(fnPresets({{0x10u, 0}})));
    // Reinstalled before the last case, since a clear made there would otherwise not reach the
    // counter.
    Kelto_Chunk_DynamicMusicSystem::Install(&m_xMusic);

    // Versions before 2 have no presets and leave them alone.
    EXPECT_TRUE(ProcessChunk<Kelto_Chunk_DynamicMusic_Common>(Bytes([&](Kelto_Chunk_Stream& s) {
        s.BeginChunk(DYMC, 1, 0);
        s << 0 << 0 << 0;
        s.EndChunk();
    })));
    // The three clears are those of the empty list, the three good presets and the list that
    // failed halfway. The run without a system and the version 1 chunk add none.
    EXPECT_EQ(m_xMusic.m_iPresetClears, 3);
}

TEST_F(DynamicMusicChunkTest, InGameState)
{
    m_xMusic.m_uState = 0xFEEDu;
    Kelto_Chunk_Memory_Stream xWritten(64, true);
    Kelto_Chunk_DynamicMusic_Ingame_State::Write(xWritten);
    xWritten << 0u;
    std::vector<u8> auc(xWritten.GetBuffer(), xWritten.GetBuffer() + xWritten.GetPosition());
    // 16 bytes of chunk header, one version byte, the four-byte state and the closing zero word.
    // The version byte therefore sits at index 16, where the lines below read and change it.
    ASSERT_EQ(auc.size(), 16u + 1u + 4u + 4u);
    EXPECT_EQ(auc[16], 4u);

    // Wiped so that the value found after reading must have come from the chunk.
    m_xMusic.m_uState = 0;
    EXPECT_TRUE(ProcessChunk<Kelto_Chunk_DynamicMusic_Ingame_State>(auc));
    EXPECT_EQ(m_xMusic.m_uState, 0xFEEDu);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();

    EXPECT_EQ(m_xMusic.m_ucStateVersion, 4u);

    // The system judges the state's version (a newer one only stops its music).
    auc[16] = 5;
    EXPECT_TRUE(ProcessChunk<Kelto_Chunk_DynamicMusic_Ingame_State>(auc));
    EXPECT_EQ(m_xMusic.m_ucStateVersion, 5u);

    // Through a whole save block, saved and loaded by the save loader.
    m_xMusic.m_uState = 0xBEEFu;
    Kelto_SaveBlock xBlock;
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&xBlock));
    // Wiped between saving and loading, so that the block alone can bring 0xBEEF back.
    m_xMusic.m_uState = 0;
    m_xAsserts.Clear();
    ASSERT_TRUE(Kelto_LoadAndSave::Load(&xBlock, false));
    EXPECT_EQ(m_xMusic.m_uState, 0xBEEFu);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();

    // Without a system nothing is written.
    Kelto_Chunk_DynamicMusicSystem::Install(nullptr);
    Kelto_Chunk_Memory_Stream xNone(64, true);
    Kelto_Chunk_DynamicMusic_Ingame_State::Write(xNone);
    // Position 0 means that not even a chunk header was written, so a save made without music
    // holds no empty chunk.
    EXPECT_EQ(xNone.GetPosition(), 0u);
}

TEST_F(DynamicMusicChunkTest, LevelFileReadersAreRegistered)
{
    // This goes through the file loader and not ProcessChunk, so it fails if either chunk id has
    // no reader registered for it.
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [](Kelto_Chunk_Stream& s) {
        WriteMusic(
            s, DYMC, 1, [](Kelto_Chunk_Stream& t) { t << 1; WriteTrack(t, 11, "A"); },
            [](Kelto_Chunk_Stream& t) { t << 1; WritePlayTrigger(t, 1u); }, true);
        WriteMusic(
            s, DYMU, 2, [](Kelto_Chunk_Stream& t) { t << 1; WriteTrack(t, 8, "B"); },
            [](Kelto_Chunk_Stream& t) { t << 0; }, false);
    }));
    // Both chunks add to the same system: "A" from the first is at index 0 and "B" from the second
    // at index 1, and the second chunk's empty trigger list leaves the first one's trigger in
    // place.
    ASSERT_EQ(m_xMusic.m_apxTracks.size(), 2u);
    EXPECT_EQ(Text(m_xMusic.m_apxTracks[1]->m_xName), "B");
    EXPECT_EQ(m_xMusic.m_apxTriggers.size(), 1u);
    EXPECT_EQ(Text(m_xMusic.m_axLayerNames[0]), "Drums");
}

TEST_F(DynamicMusicChunkTest, GeneratedChunksOfEveryVersionReadWhole)
{
    for (bool bCommon : {false, true})
        for (u32 v = 0; v <= 2; ++v)
        {
            SCOPED_TRACE(std::string(bCommon ? "DYMC v" : "DYMU v") + std::to_string(v));
            // The double keeps what earlier rounds created, so tracks, triggers and names are all
            // reset before each chunk; otherwise the counts of 12 and 27 would hold for the first
            // round alone.
            m_xMusic.m_apxTracks.clear();
            m_xMusic.m_apxTriggers.clear();
            m_xMusic.m_axLayerNames.assign(3, Kelto_String());
            const std::vector<u8> auc =
                Bytes([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteDynamicMusicChunk(s, bCommon, v); });
            EXPECT_TRUE(bCommon ? ProcessChunk<Kelto_Chunk_DynamicMusic_Common>(auc)
                                : ProcessChunk<Kelto_Chunk_DynamicMusic>(auc));
            ASSERT_EQ(m_xMusic.m_apxTracks.size(), 12u);
            ASSERT_EQ(m_xMusic.m_apxTriggers.size(), 27u);
            EXPECT_EQ(Text(m_xMusic.m_apxTracks[11]->m_xName), "Track11");
            EXPECT_FLOAT_EQ(m_xMusic.m_apxTracks[11]->m_afLayerVolumes[2], 0.5f);
            // The last trigger is a join/release of the newest data: its third layer's curve.
            const Kelto_Dynamic_Music_Trigger& xLast = *m_xMusic.m_apxTriggers.back();
            ASSERT_TRUE(xLast.m_pxJoinRelease);
            EXPECT_EQ(xLast.m_uHash, 0x232u);
            EXPECT_EQ(xLast.m_pxJoinRelease->m_axCurves[2].GetNumPoints(), 2u);
            // Layer names are expected in all three versions of "DYMC" but only in versions 0 and
            // 1 of "DYMU".
            EXPECT_EQ(m_xMusic.m_axLayerNames[2].GetLength() != 0, bCommon || v <= 1);
        }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}
