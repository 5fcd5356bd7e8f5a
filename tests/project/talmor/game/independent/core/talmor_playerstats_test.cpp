/*
 * Checks how player statistics are stored as an encrypted record and how the running counters
 * change. One helper writes a table to bytes, another builds the same record by hand from plain
 * words, and a third reads bytes back, so a test can hold the writer against an independent layout
 * or hand the reader damaged input. The counters and the cipher key are state shared beyond a
 * single test, so the tests that change them directly clear or reset them at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto_build_settings.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "support/kelto_test_asserts.h"

namespace
{
std::vector<u8> StatsWritten(const Talmor_PlayerStats_Table& rxTable)
{
    Kelto_Chunk_Memory_Stream x(64, true);
    Talmor_PlayerStats::WriteToChunkStream(rxTable, x);
    return std::vector<u8>(x.GetBuffer(), x.GetBuffer() + x.GetPosition());
}

Talmor_PlayerStats_Table ReadBack(const std::vector<u8>& au)
{
    Talmor_PlayerStats_Table xTable;
    // Stat 3 starts at 99, so a zero found there after the read shows that the reader cleared the
    // table even when it refused the record.
    xTable.SetStat(3, 99);
    Kelto_Chunk_Memory_Stream x((u32)au.size(), static_cast<const void*>(au.data()));
    Talmor_PlayerStats::ReadFromChunkStream(xTable, x);
    return xTable;
}

void PutLE(std::vector<u8>& au, u32 uOffset, u32 u)
{
    for (u32 b = 0; b < 4; ++b)
        au[uOffset + b] = (u8)(u >> (8 * b));
}

// A record around a plain block given word by word.
std::vector<u8> RecordPlayerstats(const std::vector<u32>& auPlainWords)
{
    // Words that are not given stay zero. Two counts, 45 integers and 3 floats fill 200 bytes, so
    // the last 8 bytes of a normal block are zeros.
    std::vector<u8> aucPlain(208, 0);
    for (u32 u = 0; u < auPlainWords.size(); ++u)
        PutLE(aucPlain, u * 4, auPlainWords[u]);
    // The check value covers the plain bytes, so it has to be taken before the encryption
    // overwrites them in place.
    const u32 uCheck = Kelto_GetHashID_Bytes(aucPlain.data(), 208);
    Kelto_TEA_KeyScope xKey(KELTO_TEA_DEFAULT_KEY);
    Kelto_TEA_Encrypt(aucPlain.data(), 208, false);
    std::vector<u8> au(8, 0);
    // The record is the version at byte 0, the block size at byte 4, the encrypted block in bytes
    // 8 to 215 and the check value at byte 216, 220 bytes together.
    PutLE(au, 0, 1);
    PutLE(au, 4, 208);
    for (u8 uc : aucPlain) // an insert here trips a false out-of-bounds warning in g++ 12
        au.push_back(uc);
    au.resize(au.size() + 4);
    PutLE(au, 216, uCheck);
    return au;
}
} // namespace

TEST(TalmorPlayerStats, RecordBytesAndRoundTrip)
{
    Talmor_PlayerStats_Table xTable;
    // The values run from -7 for stat 0 to 125 for stat 44, so negative numbers make the round
    // trip too.
    for (u32 u = 0; u < 45; ++u)
        xTable.SetStat(u, (s32)(u * 3) - 7);
    xTable.SetFloatStat(2, 1.5f);
    std::vector<u32> auPlain = {45, 3};
    for (u32 u = 0; u < 45; ++u)
        auPlain.push_back((u32)((s32)(u * 3) - 7));
    // 0x3FC00000 is the bit pattern of 1.5f. It stands third because float stat 2 was the one set.
    auPlain.insert(auPlain.end(), {0, 0, 0x3FC00000u});
    const std::vector<u8> au = StatsWritten(xTable);
    EXPECT_EQ(RecordPlayerstats(auPlain), au);

    const Talmor_PlayerStats_Table xRead = ReadBack(au);
    for (u32 u = 0; u < 45; ++u)
        EXPECT_EQ(xTable.GetStat(u), xRead.GetStat(u)) << u;
    EXPECT_EQ(1.5f, xRead.GetFloatStat(2));
}

TEST(TalmorPlayerStats, DamagedRecordsLeaveZeros)
{
    Talmor_PlayerStats_Table xTable;
    xTable.SetStat(0, 5);
    Kelto_TestAssertCapture xAsserts;
    std::vector<u8> au = StatsWritten(xTable);
    // Byte 50 lies inside the encrypted block, so the decrypted bytes no longer match the stored
    // check value.
    au[50] ^= 0x01;
    EXPECT_EQ(0, ReadBack(au).GetStat(0));
    EXPECT_TRUE(xAsserts.Has("Stats hash is invalid"));

    // Counts that run past the 208 bytes are damage, not a reason to read on.
    EXPECT_EQ(0, ReadBack(RecordPlayerstats({1000, 3, 7})).GetStat(0));
    // The hand-built record carries a matching check value, so it passes the hash test and the
    // count of 1000 is what stops it. The 7 behind the counts must not turn up as stat 0.
    EXPECT_TRUE(xAsserts.Has("Stats counts run past the block"));
    // A block size beyond the record.
    au = StatsWritten(xTable);
    PutLE(au, 4, 0x7FFFFFF0u);
    EXPECT_EQ(0, ReadBack(au).GetStat(0));
    EXPECT_EQ(0, ReadBack(std::vector<u8>{2, 0, 0, 0}).GetStat(3));
    EXPECT_TRUE(xAsserts.Has("unexpected stats chunk version"));
}

TEST(TalmorPlayerStats, NewerWriterCountsKeepTheKnownValues)
{
    // Two counts, 46 integers and 4 floats are 52 words, exactly the 208 bytes of the block. The
    // reader has to step over the 46th integer to reach the floats; otherwise float stat 2 would
    // not read 3.0.
    std::vector<u32> auPlain = {46, 4};
    for (u32 u = 0; u < 46; ++u)
        auPlain.push_back(u + 1);
    auPlain.insert(auPlain.end(), {0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u});
    const Talmor_PlayerStats_Table x = ReadBack(RecordPlayerstats(auPlain));
    EXPECT_EQ(45, x.GetStat(44));
    EXPECT_EQ(3.0f, x.GetFloatStat(2));
}

TEST(TalmorPlayerStats, CountersAndOutOfRange)
{
    Kelto_TestAssertCapture xAsserts;
    Talmor_PlayerStats::GetGameStats().Clear();
    Talmor_PlayerStats::GetLifetimeStats().Clear();
    // Stat indices end at 44, so 45 is the first one refused.
    Talmor_PlayerStats::AddToStat(45, 1);
    EXPECT_TRUE(xAsserts.Has("unknown stat"));
    Talmor_PlayerStats::GetLifetimeStats().SetStat(6, 50);
    // A maximum replaces a smaller value and leaves a larger one: the lifetime table keeps 50
    // while the game table goes from 0 to 10.
    Talmor_PlayerStats::SetStatMax(6, 10);
    EXPECT_EQ(50, Talmor_PlayerStats::GetLifetimeStats().GetStat(6));
    EXPECT_EQ(10, Talmor_PlayerStats::GetGameStats().GetStat(6));
    Talmor_PlayerStats::AddToStat(34, 4);
    EXPECT_EQ(4, Talmor_PlayerStats::GetLifetimeStats().GetStat(34));
    EXPECT_EQ(0, Talmor_PlayerStats::GetPreviousLifetimeStats().GetStat(34));
    Talmor_PlayerStats::GetGameStats().Clear();
    Talmor_PlayerStats::GetLifetimeStats().Clear();
}

TEST(TalmorPlayerStats, CipherKeyIsPutBack)
{
    // Sixteen key bytes and the terminator. Writing a record switches the cipher key for its own
    // use, and the caller's key has to be current again afterwards.
    const char acOther[17] = "another-key-0123";
    Kelto_TEA_SetKey(acOther, 16);
    Talmor_PlayerStats_Table xTable;
    StatsWritten(xTable);
    u8 aucKey[16];
    Kelto_TEA_GetKey(aucKey);
    EXPECT_EQ(0, std::memcmp(aucKey, acOther, 16));
    Kelto_TEA_ResetKey();
}
