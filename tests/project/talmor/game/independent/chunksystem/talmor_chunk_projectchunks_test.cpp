/*
 * Feeds hand-built chunk files to the level-data loader and checks which asserts each chunk raises
 * and whether loading goes on afterwards. File() wraps the tested chunks between the magic and a
 * marker asset plus end chunk, and MarkerRead() then looks that asset up, so a loader that loses
 * its place is noticed. Assert texts are collected by a Kelto_TestAssertCapture that must exist
 * before the load. The last two tests cover the global cipher key and the save-data chunk readers.
 */
#include <gtest/gtest.h>

#include "project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"
#include "support/kelto_test_asserts.h"

namespace
{
class ProjectChunkTest : public LevelDataTest
{
protected:
    // A file of the given chunks, each a code, version, flags and body.
    struct Chunk
    {
        u32 uCode;
        u32 uVersion;
        u32 uFlags;
        std::vector<u8> aucBody;
    };
    static std::vector<u8> File(const std::vector<Chunk>& axChunks)
    {
        Kelto_Chunk_Memory_Stream x(64, true);
        Talmor_LevelData_WriteMagic(x);
        for (const Chunk& c : axChunks)
        {
            x.BeginChunk(c.uCode, c.uVersion, c.uFlags);
            // An empty vector's data() may be null, so a chunk without a body goes straight from
            // BeginChunk to EndChunk.
            if (!c.aucBody.empty())
                x.Write((u32)c.aucBody.size(), c.aucBody.data());
            x.EndChunk();
        }
        // A marker chunk after the tested ones shows that the loader found the next chunk.
        Talmor_LevelData_WriteAssetChunk(x, 0xABCDu, 0, 1, 2, false);
        Talmor_LevelData_WriteEnd(x);
        return Talmor_LevelData_Bytes(x);
    }
    // Lays each word out low byte first whatever the host's byte order: 0x1234 becomes 34 12 00
    // 00.
    static std::vector<u8> Words(std::initializer_list<u32> auWords)
    {
        std::vector<u8> au;
        for (u32 u : auWords)
            for (u32 b = 0; b < 4; ++b)
                au.push_back((u8)(u >> (8 * b)));
        return au;
    }
    static bool MarkerRead() { return Talmor_Asset_Metadata_Level::Find(0xABCDu) != nullptr; }
};
} // namespace

TEST_F(ProjectChunkTest, ChunkCasesThroughTheLoader)
{
    struct Case
    {
        const char* szName;
        Chunk xChunk;
        const char* szReport; // null: none expected
    };
    std::vector<u8> aucMarkers = Words({1, 7, 1, 2, 3, 4, 10});
    // Ten markers of three zero words each, 120 bytes, matching the count of 10 that ends the
    // words above.
    for (u32 u = 0; u < 10 * 3; ++u)
        aucMarkers.insert(aucMarkers.end(), 4, 0);
    const Case axCases[] = {
        {"pasd v1", {TALMOR_CHUNK_PASD, 1, 0, {1, 0, 0, 0, 0}}, "Old anim state data chunk detected"},
        {"pasd v3", {TALMOR_CHUNK_PASD, 3, 0, {1}}, "Invalid chunk version (3)!"},
        {"pasd no data", {TALMOR_CHUNK_PASD, 2, 0, {0}}, nullptr},
        {"pasd 12 move states", {TALMOR_CHUNK_PASD, 2, 0, [] {
                                     std::vector<u8> a = {1};
                                     std::vector<u8> w = Words({0x1234, 4, 12, 4, 0, 0});
                                     a.insert(a.end(), w.begin(), w.end());
                                     return a;
                                 }()},
         "Chunk data inconsistent with code"},
        {"navn v3", {TALMOR_CHUNK_NAVN, 3, 0, {}}, nullptr},
        {"navn v4", {TALMOR_CHUNK_NAVN, 4, 0, {}}, "unhandled chunk version (4)"},
        {"navn settings flag", {TALMOR_CHUNK_NAVN, 0, 1, {}}, "shouldn't be saving waypointing settings"},
        {"navn v1 lying count", {TALMOR_CHUNK_NAVN, 1, 0, Words({0, 0x7FFFFFFF, 0, 0})}, "waypoint count runs past"},
        {"navn v2", {TALMOR_CHUNK_NAVN, 2, 0, [] {
                         std::vector<u8> a = Words({0, 1, 0, 0, 1, 9, 2});
                         a.insert(a.end(), {1, 1});
                         std::vector<u8> w = Words({0, 1});
                         a.insert(a.end(), w.begin(), w.end());
                         a.insert(a.end(), {5, 0, 0, 0, 0, 0});
                         return a;
                     }()},
         nullptr},
        {"oinf v1 ten markers", {TALMOR_CHUNK_OINF, 1, 0, aucMarkers}, nullptr},
        {"oinf v2 lying start count", {TALMOR_CHUNK_OINF, 2, 0, Words({0, 0, 0x10000000})}, "Start-position count runs past"},
        {"unknown lower-case code", {KELTO_CHUNK_ID('z', 'z', 'z', 'z'), 0, 0, Words({1})}, "Unknown chunk type 'zzzz'"},
    };
    for (const Case& c : axCases)
    {
        // The marker of the previous case must be gone, or MarkerRead() could succeed without this
        // file having been read to its end.
        Clean();
        Kelto_TestAssertCapture xAsserts;
        LoadFile(File({c.xChunk}));
        // Expected for the refused chunks too: a bad version or count costs only its own chunk,
        // and the loader still reaches the next one.
        EXPECT_TRUE(MarkerRead()) << c.szName;
        if (c.szReport)
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << c.szName << "\n" << xAsserts.Text();
        else
            EXPECT_EQ(0u, xAsserts.Count()) << c.szName << "\n" << xAsserts.Text();
    }
}

TEST_F(ProjectChunkTest, DamagedAssetChunks)
{
    // A checksum that does not match: the asset keeps ID 0.
    Kelto_Chunk_Memory_Stream xBad(64, true);
    Talmor_LevelData_WriteAssetChunk(xBad, 0x55u, 0, 1, 2, false);
    std::vector<u8> aucBody = Talmor_LevelData_Bytes(xBad);
    // The stream holds no magic, so bytes 0 to 15 are the chunk header and byte 16 is the first of
    // the body. Flipping its bits makes the contents disagree with the stored checksum.
    aucBody[16] ^= 0xFF;
    {
        Kelto_TestAssertCapture xAsserts;
        // Only the body from byte 16 on is passed, because File() writes a new header through
        // BeginChunk.
        LoadFile(File({{TALMOR_CHUNK_DLCL, 0, 0, std::vector<u8>(aucBody.begin() + 16, aucBody.end())}}));
        EXPECT_TRUE(xAsserts.Has("DLC Asset header checksum mismatch"));
        EXPECT_EQ(nullptr, Talmor_Asset_Metadata_Level::Find(0x55u));
        EXPECT_NE(nullptr, Talmor_Asset_Metadata_Level::Find(0));
    }
    // A payload size beyond the chunk is refused before anything is allocated.
    Clean();
    Kelto_TestAssertCapture xAsserts;
    LoadFile(File({{TALMOR_CHUNK_DLCL, 0, 0, {0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 0, 0}}}));
    EXPECT_TRUE(xAsserts.Has("runs past its chunk"));
    EXPECT_TRUE(MarkerRead());
}

TEST_F(ProjectChunkTest, AssetReadPutsTheCipherKeyBack)
{
    const char acOther[17] = "lobby-key-456789";
    Kelto_TEA_SetKey(acOther, 16);
    // Even with no chunks given, the file contains the marker asset, so this load does go through
    // the asset reader.
    LoadFile(File({}));
    EXPECT_TRUE(MarkerRead());
    u8 aucKey[16];
    Kelto_TEA_GetKey(aucKey);
    EXPECT_EQ(0, std::memcmp(aucKey, acOther, 16));
    // The key is global, so it is reset here to keep it from reaching later tests.
    Kelto_TEA_ResetKey();
}

TEST_F(ProjectChunkTest, SaveDataChunks)
{
    Kelto_Chunk_Memory_Stream x(64, true);
    Talmor_Chunk_RewardsState::WriteToChunkStream(x);
    // The rewards chunk is a bare 16-byte header, which is why the headers below give 16 as the
    // size of a chunk with no body.
    EXPECT_EQ(16u, x.GetPosition());
    Kelto_TestAssertCapture xAsserts;
    const Kelto_Chunk_Header xVersion0 = {TALMOR_CHUNK_INPT, 16, 0, 0};
    const Kelto_Chunk_Header xVersion1 = {TALMOR_CHUNK_INPT, 16, 1, 0};
    EXPECT_TRUE(Talmor_Chunk_InputState::ReadFromChunkStream(xVersion0, x));
    EXPECT_FALSE(Talmor_Chunk_InputState::ReadFromChunkStream(xVersion1, x));
    // The same INPT headers serve for the rewards reader: what decides between success and failure
    // here is the version, not the code.
    EXPECT_TRUE(Talmor_Chunk_RewardsState::ReadFromChunkStream(xVersion0, x));
    EXPECT_FALSE(Talmor_Chunk_RewardsState::ReadFromChunkStream(xVersion1, x));
    EXPECT_TRUE(xAsserts.Has("Old version of Talmor_Chunk_RewardsState, ignoring"));
}
