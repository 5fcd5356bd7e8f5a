/*
 * Builds streaming sound chunks by hand, loads them through the chunk system and checks what
 * reaches an installed double of the streaming system. Two writers lay out an "SBSN" (background
 * zones) or an "ASTS" (streamed sounds) field by field for a given version, with counts, flags and
 * offsets chosen by the test. The double then holds the zones, flags and sounds, and the assert
 * capture holds the reports. Both keep their contents from one load to the next within a test, so
 * later checks depend on what was cleared before.
 */
#include "kelto/independent/chunksystem/kelto_chunk_streamingsound.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_dialoguechunks.h"

namespace
{

// Takes the place of the streaming system while it lives: the constructor installs it, and the
// destructor leaves none installed rather than restoring an earlier one.
class StreamingSystemDouble : public Kelto_Chunk_StreamingSoundSystem
{
public:
    StreamingSystemDouble() { Install(this); }
    ~StreamingSystemDouble() override { Install(nullptr); }

    s32 GetNumberOfZones() override { return (s32)m_apxZones.size(); }
    void DeleteCurrentStreams() override { ++m_iDeletes; }
    void SetNextControllerGuid(u32 u) override { m_uNextGuid = u; }
    // Hands out the current number, then counts on. From the initial 0 the first caller gets 0 and
    // the next 1, and nothing resets this between loads except SetNextControllerGuid.
    u32 AllocateControllerGuid() override { return m_uNextGuid++; }
    void SetDefaultSound(const Kelto_StreamingBackgroundSound_Default& x) override { m_xDefault = x; }
    void SetFlags(u32 u) override { m_uFlags = u; }
    void SetZones(std::vector<std::unique_ptr<Kelto_StreamingBackgroundSound_Zone>>& rapx,
                  std::unique_ptr<Kelto_AABB_Tree>& rpxTree) override
    {
        // Both parameters refer to the caller's own pointers. Moving from them makes the double
        // the owner, so the tests can still look at the zones after the load.
        m_apxZones = std::move(rapx);
        m_pxTree = std::move(rpxTree);
    }
    Kelto_StreamingBackgroundSound_Zone* GetZone(s32 i) override
    {
        // The range is tested before the cast, since -1 as a u32 would be 4294967295. A number
        // outside the list gives null.
        return i >= 0 && i < (s32)m_apxZones.size() ? m_apxZones[(u32)i].get() : nullptr;
    }
    void RegisterStreamedSound(const char* szName, const char* szPath, u32 uOffset, bool bFlag) override
    {
        // The tuple makes std::string copies of both texts, so an entry does not depend on the
        // caller's buffers. The order name, path, offset, flag matters because the tests read it
        // through std::get.
        m_axSounds.emplace_back(szName, szPath, uOffset, bFlag);
    }

    s32 m_iDeletes = 0;
    u32 m_uNextGuid = 0;
    // A start value that no test expects, so a load that never calls SetFlags cannot pass for one
    // that sets 0.
    u32 m_uFlags = 0xFFFFu;
    Kelto_StreamingBackgroundSound_Default m_xDefault;
    std::vector<std::unique_ptr<Kelto_StreamingBackgroundSound_Zone>> m_apxZones;
    std::unique_ptr<Kelto_AABB_Tree> m_pxTree;
    std::vector<std::tuple<std::string, std::string, u32, bool>> m_axSounds;
};

// The length excludes the terminator. In the stream a string is padded by one to four bytes up to
// a multiple of 4: "a" takes 4 bytes and "zero" takes 8. WriteStreams counts on this for its
// offsets.
void StrChunkStreamingsound(Kelto_Chunk_Stream& s, const char* sz)
{
    s.WriteChunkString(sz, (u32)std::strlen(sz));
}

// An "SBSN" of the version with iZones zones of flags uZoneFlags (one zone written at most:
// a single zone's tree is its root box).
void WriteBackground(Kelto_Chunk_Stream& s, u32 v, s32 iZones, u32 uZoneFlags, s32 iDefaults = 1)
{
    s.BeginChunk(KELTO_CHUNK_ID('S', 'B', 'S', 'N'), v, 0x30u);
    // The flag word is written in every version, although the flags are expected to come out as 0
    // before version 3.
    s << iZones << 0x5u;
    if (v >= 6)
        s << 500u;
    // One default sound follows whatever count is passed here; a count of 2 is how the refusal
    // test provokes its report.
    if (v >= 5)
        s << iDefaults;
    if (v >= 8)
        s << 0u;
    s << 0.75f;
    // From version 13 only the sound's key is stored. Before that the name is stored and the key
    // is expected to be its hash; the zone's sound below follows the same rule.
    if (v >= 13)
        s << 0xDEFu;
    else
        StrChunkStreamingsound(s, "default.ssm");
    if (v >= 4)
        s << 3u;
    // With any other count, such as 0, 1000 or -1, the chunk ends here and holds no zone data to
    // back the count.
    if (iZones == 1)
    {
        if (v == 0)
            s << 0u;
        // Volume, inner box, outer box. The inner box spans 0 to 6 in z, so its centre is 3.0, the
        // focus point expected before version 7. The outer box's MaxZ of 7.0 tells the two apart.
        s << 0.5f << Kelto_Bounding_Box(0.0f, 2.0f, 0.0f, 4.0f, 0.0f, 6.0f)
          << Kelto_Bounding_Box(-1.0f, 3.0f, -1.0f, 5.0f, -1.0f, 7.0f);
        if (v >= 2)
            s << Kelto_Maths::IdentityQuat;
        if (v >= 4)
            s << 9u;
        if (v >= 5)
            s << 0u;
        if (v >= 13)
            s << 0x50u;
        else
            StrChunkStreamingsound(s, "zone.ssm");
        // Flag 0x4 announces the three words further down; flag 0x2 becomes value S in versions 6
        // to 10. 77 is the controller GUID and 88 the second GUID.
        if (v >= 6)
            s << uZoneFlags << 77u << 88u;
        if (v >= 7)
            s << 1.0f << 2.0f << Kelto_Vector_3(1.0f, 1.0f, 1.0f);
        if (v >= 9)
            s << (s32)4;
        if (v >= 10)
            s << 0u << 0u;
        if (v >= 11)
            s << (s32)6 << 7.0f << 8.0f;
        StrChunkStreamingsound(s, "skipped");
        // The words exist only when the flags announce them. This condition has to agree with the
        // reader's, or the tree's box would be read from the wrong place.
        if (v >= 6 && (uZoneFlags & 0x4u))
            s << 1u << 0u << 0u;
        if (v >= 14)
            Kelto_ModificationInfo::WriteDataToChunkStream(s);
        s << Kelto_Bounding_Box(-1.0f, 3.0f, -1.0f, 5.0f, -1.0f, 7.0f);
    }
    s.EndChunk();
}

// One entry for WriteStreams. uSize is both the stored size and the number of data bytes written
// inline, even if iOffset points elsewhere.
struct Sound
{
    const char* szName;
    u32 uSize;
    s32 iOffset; // -1: right after the entries (the chunk's data)
};

// An "ASTS" of the version; the sounds' data (bytes of 0x5A) follows the entries unless
// external (version 0 puts each sound's data right after its entry).
void WriteStreams(Kelto_Chunk_Stream& s, u32 v, bool bExternal, const std::vector<Sound>& axSounds)
{
    s.BeginChunk(KELTO_CHUNK_ID('A', 'S', 'T', 'S'), v, 0);
    s << (u32)axSounds.size();
    if (v >= 2)
        s << bExternal;
    // Entries: name, flag, size, offset (from v1); the offsets count from the data start.
    u32 uEntries = s.GetPosition();
    // For version 1 with "c" of 8 bytes and "d" of 4, each entry takes 4 + 5 + 4 = 13 bytes. The
    // data therefore starts 26 bytes after the count, with "c" at 26 and "d" at 34.
    for (const Sound& x : axSounds)
        uEntries += 4 * ((u32)std::strlen(x.szName) / 4 + 1) + 5 + (v >= 1 ? 4 : 0) + (v == 0 ? x.uSize : 0);
    u32 uNext = uEntries;
    for (const Sound& x : axSounds)
    {
        StrChunkStreamingsound(s, x.szName);
        s << true << x.uSize;
        if (v >= 1)
        {
            // An explicit offset is stored as it is, yet uNext still moves on, because an inline
            // sound's bytes are written all the same and the next sound lies behind them.
            s << (x.iOffset >= 0 ? (u32)x.iOffset : uNext);
            uNext += x.uSize;
        }
        else
            for (u32 u = 0; u < x.uSize; ++u)
                s << (u8)0x5A;
    }
    if (v >= 1 && !bExternal)
        for (const Sound& x : axSounds)
            for (u32 u = 0; u < x.uSize; ++u)
                s << (u8)0x5A;
    s.EndChunk();
}

// GoogleTest makes a new fixture for each test, so zones, sounds and reports start empty. The
// double is a member, hence installed before SetUp and until after TearDown.
class StreamingChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
    {
        // The result stays true when a chunk inside the file is refused, so refusal tests must
        // look at the reports and the double.
        return LoadWrittenChunkFile(m_xFolder, fnWrite);
    }
    ScratchFolder m_xFolder;
    StreamingSystemDouble m_xStreaming;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

// Loads the same zone in each version from 0 to 14; a field that a version lacks must come out by
// its older rule or default.
TEST_F(StreamingChunkTest, BackgroundSoundOfEveryVersion)
{
    for (u32 v = 0; v <= 14; ++v)
    {
        SCOPED_TRACE(v);
        // Zones already present make the loader refuse a background chunk, so those of the
        // previous version have to go first.
        m_xStreaming.m_apxZones.clear();
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteBackground(s, v, 1, 0x2u | 0x4u); }));
        ASSERT_EQ(m_xStreaming.m_apxZones.size(), 1u);
        const Kelto_StreamingBackgroundSound_Zone& rx = *m_xStreaming.m_apxZones[0];
        EXPECT_EQ(m_xStreaming.m_uFlags, v >= 3 ? 0x5u : 0u);
        EXPECT_FLOAT_EQ(m_xStreaming.m_xDefault.m_fVolume, 0.75f);
        EXPECT_EQ(m_xStreaming.m_xDefault.m_uSoundKey, v >= 13 ? 0xDEFu : Kelto_GetHashID("default.ssm"));
        EXPECT_EQ(m_xStreaming.m_xDefault.m_uPriority, v >= 4 ? 3u : 0u);
        EXPECT_FLOAT_EQ(rx.m_fVolume, 0.5f);
        EXPECT_FLOAT_EQ(rx.m_xOuterBox.MaxZ, 7.0f);
        EXPECT_EQ(rx.m_uPriority, v >= 4 ? 9u : 0u);
        EXPECT_EQ(rx.m_uSoundKey, v >= 13 ? 0x50u : Kelto_GetHashID("zone.ssm"));
        // Before version 6 each zone takes the next controller GUID.
        EXPECT_EQ(rx.m_uControllerGuid, v >= 6 ? 77u : v);
        // The double's GUID counter runs on through the loop and one zone takes one number, so
        // versions 0 to 5 get 0 to 5, which is v itself. The second GUID comes out as 999 when the
        // chunk has none.
        EXPECT_EQ(rx.m_uSecondGuid, v >= 6 ? 88u : 999u);
        // The focus point is the inner box's centre until it is stored.
        EXPECT_FLOAT_EQ(rx.m_xFocusPoint.z, v >= 7 ? 1.0f : 3.0f);
        EXPECT_EQ(rx.m_iValueT, v >= 9 ? 4 : 0);
        // Versions before 6 store no zone flags, so there is no bit to derive S from and neither
        // branch runs.
        if (v >= 11)
        {
            EXPECT_EQ(rx.m_iValueS, 6);
            EXPECT_FLOAT_EQ(rx.m_afRange[3], 8.0f);
        }
        else if (v >= 6)
        {
            // Value S from flag bit 1, which is cleared; ranges 3 and 4 keep 5.0.
            EXPECT_EQ(rx.m_iValueS, 1);
            EXPECT_EQ(rx.m_uFlags, 0x4u);
            EXPECT_FLOAT_EQ(rx.m_afRange[2], 5.0f);
            EXPECT_FLOAT_EQ(rx.m_afRange[3], 5.0f);
        }
        EXPECT_EQ(rx.m_pxVolumeGroup != nullptr, v >= 6);
        ASSERT_NE(m_xStreaming.m_pxTree, nullptr);
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(StreamingChunkTest, BackgroundSoundRefusals)
{
    // No zones: the flags are set, nothing is loaded and no in-game chunk is written.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteBackground(s, 14, 0, 0); }));
    EXPECT_EQ(m_xStreaming.m_uFlags, 0x5u);
    Kelto_Chunk_Memory_Stream xSave(64, true);
    Kelto_Chunk_StreamingBackgroundSound_InGame::Write(xSave);
    EXPECT_EQ(xSave.GetPosition(), 0u);

    // Five chunks share one file, and a refused one must not stop the next from being read. The
    // last two are alike, so the second of them is sure to meet zones already loaded.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        WriteBackground(s, 5, 1, 0, 2);
        WriteBackground(s, 14, 1000, 0);
        WriteBackground(s, 14, -1, 0);
        WriteBackground(s, 14, 1, 0);
        WriteBackground(s, 14, 1, 0);
    }));
    EXPECT_TRUE(m_xAsserts.Has("Should only be getting one default streaming background sound in exports for retail builds"));
    EXPECT_TRUE(m_xAsserts.Has("Streaming background sound chunk: 1000 zones do not fit"));
    EXPECT_TRUE(m_xAsserts.Has("Background sounds already loaded"));
    EXPECT_EQ(m_xStreaming.m_apxZones.size(), 1u);
    // The negative count gets a load of its own with cleared reports and no zones, so the report
    // checked below can only come from that chunk.
    m_xAsserts.Clear();
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        m_xStreaming.m_apxZones.clear();
        WriteBackground(s, 14, -1, 0);
    }));
    EXPECT_TRUE(m_xAsserts.Has("Streaming background sound chunk: -1 zones do not fit"));
}

TEST_F(StreamingChunkTest, InGameFlagsOnlyForTheSameZoneCount)
{
    for (u32 u = 0; u < 4; ++u)
        m_xStreaming.m_apxZones.emplace_back(new Kelto_StreamingBackgroundSound_Zone);
    m_xStreaming.m_apxZones[3]->m_uFlags = 0x44u;
    Kelto_Chunk_Memory_Stream xSave(128, true);
    Kelto_Chunk_StreamingBackgroundSound_InGame::Write(xSave);
    // Zeroed between writing and reading, so the 0x44 checked later can only come from the saved
    // record.
    m_xStreaming.m_apxZones[3]->m_uFlags = 0;
    // Reads the chunk's ID and the rest of its 16-byte header, copies that onto the record, lets
    // it process the body and closes the chunk with the result. EXPECT is needed here:
    // GoogleTest's ASSERT macros return no value and would not compile in a lambda returning bool.
    auto Process = [&](const u8* puc, u32 uSize) {
        Kelto_Chunk_Memory_Stream xRead(uSize, (const void*)puc);
        u32 auHeader[4];
        EXPECT_TRUE(xRead.GetNewChunkID(auHeader) && xRead.GetNewChunkHeader(auHeader, 16));
        Kelto_Chunk_StreamingBackgroundSound_InGame xRecord;
        std::memcpy(&xRecord, auHeader, 16);
        const bool b = xRecord.Process(xRead);
        xRead.EndChunkRead(b);
        return b;
    };
    xSave << 0u;
    EXPECT_TRUE(Process(xSave.GetBuffer(), xSave.GetPosition()));
    EXPECT_EQ(m_xStreaming.m_apxZones[3]->m_uFlags, 0x44u);

    // Three saved against four loaded: nothing changes.
    Kelto_Chunk_Memory_Stream xThree(128, true);
    xThree.BeginChunk(KELTO_CHUNK_ID('S', 'B', 'I', 'G'), 0, 0);
    // The body is a count and one flag word for each zone. Had it been applied, zone 0 would hold
    // 9 instead of the 1 that a new zone starts with.
    xThree << (s32)3 << 9u << 9u << 9u;
    xThree.EndChunk();
    xThree << 0u;
    EXPECT_FALSE(Process(xThree.GetBuffer(), xThree.GetPosition()));
    EXPECT_EQ(m_xStreaming.m_apxZones[0]->m_uFlags, 1u);
    EXPECT_TRUE(m_xAsserts.Has("Incorrect number of streaming background sounds in game state chunk"));
}

TEST_F(StreamingChunkTest, StreamedSoundsOfEveryVersion)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // Between the two data starts lie the 8 bytes of "a" and the entry of "bb", 4 for the name
        // and 5 for flag and size: 17 in all.
        WriteStreams(s, 0, false, {{"a", 8, -1}, {"bb", 4, -1}});
        WriteStreams(s, 1, false, {{"c", 8, -1}, {"d", 4, -1}});
        WriteStreams(s, 2, true, {{"e", 100, 0}, {"f", 50, 100}});
    }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    ASSERT_EQ(m_xStreaming.m_axSounds.size(), 6u);
    const std::string sFile = std::get<1>(m_xStreaming.m_axSounds[0]);
    EXPECT_NE(sFile.find("chunks.klt"), std::string::npos) << sFile;
    // Version 0: each sound's data right after its entry; version 1: after all entries.
    EXPECT_EQ(std::get<2>(m_xStreaming.m_axSounds[1]) - std::get<2>(m_xStreaming.m_axSounds[0]), 8u + 9u);
    EXPECT_EQ(std::get<2>(m_xStreaming.m_axSounds[3]) - std::get<2>(m_xStreaming.m_axSounds[2]), 8u);
    // External: offsets into the sibling file, nothing skipped.
    EXPECT_EQ(std::get<0>(m_xStreaming.m_axSounds[5]), "f");
    EXPECT_EQ(std::get<2>(m_xStreaming.m_axSounds[5]), 100u);
    // The loaded file is itself called chunks.klt, so replacing its extension with klt gives the
    // same path.
    EXPECT_EQ(std::get<1>(m_xStreaming.m_axSounds[5]), sFile);
}

TEST_F(StreamingChunkTest, StreamedSoundRefusals)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        WriteStreams(s, 3, false, {{"a", 8, -1}});
        // "outside" still has its 8 bytes written, so "ok" is stored at data start + 8 and its 4
        // bytes end exactly with the chunk.
        WriteStreams(s, 1, false, {{"zero", 0, -1}, {"outside", 8, 4000}, {"ok", 4, -1}});
    }));
    EXPECT_TRUE(m_xAsserts.Has("Streaming sounds chunk version (3) is too new. Must be <= 2. You may need new code."));
    EXPECT_TRUE(m_xAsserts.Has("stream zero has zero file size"));
    EXPECT_NE(m_xAsserts.DebugOutput().find("stream zero has zero file size\n"), std::string::npos);
    EXPECT_TRUE(m_xAsserts.Has("Invalid sound location or file size"));
    // The sound outside the chunk is not registered; the one inside is.
    ASSERT_EQ(m_xStreaming.m_axSounds.size(), 1u);
    EXPECT_EQ(std::get<0>(m_xStreaming.m_axSounds[0]), "ok");
}

// SiblingDataFile rewrites the path in place, and on refusal returns false and leaves the text as
// it was.
TEST_F(StreamingChunkTest, TheSiblingFileTakesTheFileNamesLastExtension)
{
    struct Case
    {
        const char* szPath;
        const char* szSibling; // null: refused
    };
    // A dot counts only after the last separator, slash or backslash. "music.s" grows by two
    // characters, which is why the buffer's size matters.
    const Case axCases[] = {
        {"levels/a.b/sounds.ssm", "levels/a.b/sounds.klt"},
        {"levels\\x.y\\music.s", "levels\\x.y\\music.klt"},
        {"sounds.v2.ssm", "sounds.v2.klt"},
        {"levels/a.b/sounds", nullptr},
        {"noextension", nullptr},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szPath);
        char ac[64];
        std::snprintf(ac, sizeof(ac), "%s", c.szPath);
        EXPECT_EQ(Kelto_Chunk_StreamingSounds::SiblingDataFile(ac, sizeof(ac)), c.szSibling != nullptr);
        EXPECT_STREQ(ac, c.szSibling ? c.szSibling : c.szPath);
    }
    // A path too short for "klt" after the dot is refused, not overrun.
    char acShort[6] = "ab.s";
    EXPECT_FALSE(Kelto_Chunk_StreamingSounds::SiblingDataFile(acShort, sizeof(acShort)));
}

TEST_F(StreamingChunkTest, GeneratedChunksOfEveryVersionReadWhole)
{
    for (u32 v = 0; v <= 14; ++v)
    {
        SCOPED_TRACE(v);
        m_xStreaming.m_apxZones.clear();
        // The chunk comes from the level data tool instead of the writers above, so this holds the
        // tool and the loader to the same layout.
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteBackgroundSoundChunk(s, v); }));
        ASSERT_EQ(m_xStreaming.m_apxZones.size(), 1u);
        EXPECT_EQ(m_xStreaming.m_apxZones[0]->m_pxVolumeGroup != nullptr, v >= 6);
        ASSERT_NE(m_xStreaming.m_pxTree, nullptr);
    }
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) {
        for (u32 v = 0; v <= 2; ++v)
            Talmor_LevelData_WriteStreamedSoundsChunk(s, v);
    }));
    // No reports up to here, so the count of 3 at the end belongs wholly to the damaged chunks.
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    ASSERT_EQ(m_xStreaming.m_axSounds.size(), 6u);
    // Version 2 names the sibling file, at offsets of its own.
    EXPECT_EQ(std::get<2>(m_xStreaming.m_axSounds[5]), 8u);
    EXPECT_NE(std::get<1>(m_xStreaming.m_axSounds[5]).find("chunks.klt"), std::string::npos);

    // The damaged chunks report each their own fault, and only that (the third is a dialogue line's).
    m_xStreaming.m_apxZones.clear();
    m_xStreaming.m_axSounds.clear();
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteDamagedDialogueAndStreamingChunks(s); }));
    EXPECT_TRUE(m_xAsserts.Has("Streaming sounds chunk version (3) is too new. Must be <= 2. You may need new code."));
    EXPECT_TRUE(m_xAsserts.Has("Streaming background sound chunk: 1000 zones do not fit the 0 bytes left"))
        << m_xAsserts.Text();
    EXPECT_EQ(m_xAsserts.Count(), 3u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xStreaming.m_apxZones.empty());
    EXPECT_TRUE(m_xStreaming.m_axSounds.empty());
}

TEST_F(StreamingChunkTest, AnExternalChunkInAFileWithoutExtensionRegistersNothing)
{
    // The bytes are fetched and stored under a name chosen here, because the file that Load writes
    // has an extension.
    const std::vector<u8> auc = WrittenChunkFileBytes([](Kelto_Chunk_Stream& s) {
        WriteStreams(s, 2, true, {{"e", 100, 0}});
        WriteStreams(s, 1, false, {{"inside", 4, -1}});
    });
    ASSERT_TRUE(Kelto_Chunk_LoadFile(m_xFolder.Write("chunks", auc).c_str()));
    EXPECT_TRUE(m_xAsserts.Has("Expected .ssm extension"));
    EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
    // The chunk after it is read from its own start: only its sound is registered.
    ASSERT_EQ(m_xStreaming.m_axSounds.size(), 1u);
    EXPECT_EQ(std::get<0>(m_xStreaming.m_axSounds[0]), "inside");
}

TEST_F(StreamingChunkTest, InGameFlagsGoThroughAWholeSaveBlock)
{
    // Zone 0 keeps its starting flags of 1, to show that an untouched value also survives the save
    // and load.
    for (u32 u = 0; u < 2; ++u)
        m_xStreaming.m_apxZones.emplace_back(new Kelto_StreamingBackgroundSound_Zone);
    m_xStreaming.m_apxZones[1]->m_uFlags = 0x44u;
    Kelto_SaveBlock xBlock;
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&xBlock));
    m_xStreaming.m_apxZones[1]->m_uFlags = 0;
    ASSERT_TRUE(Kelto_LoadAndSave::Load(&xBlock, false));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    EXPECT_EQ(m_xStreaming.m_apxZones[1]->m_uFlags, 0x44u);
    EXPECT_EQ(m_xStreaming.m_apxZones[0]->m_uFlags, 1u);
}

TEST_F(StreamingChunkTest, SoundCountsMustFitTheBytesLeft)
{
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) {
        s.BeginChunk(KELTO_CHUNK_ID('A', 'S', 'T', 'S'), 1, 0);
        // Version 1 has no external flag, so the count is the whole body and 0 bytes remain for
        // the 1000 entries.
        s << 1000u;
        s.EndChunk();
    }));
    EXPECT_TRUE(m_xAsserts.Has("Streaming sounds chunk: 1000 sounds do not fit the 0 bytes left")) << m_xAsserts.Text();
    EXPECT_TRUE(m_xStreaming.m_axSounds.empty());
}
