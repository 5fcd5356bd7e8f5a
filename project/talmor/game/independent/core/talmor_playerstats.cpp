/*
 * Keeps the player's statistics in three tables: the lifetime one owned by the player profile, one
 * for the current game, and a copy of the lifetime table from before its latest change. Updates go
 * through the add and maximum functions, which take that copy first, then change the lifetime
 * table and the game table. A table is saved as a versioned record with an encrypted block and a
 * hash, and reading starts from a cleared table so that a rejected record leaves zeros.
 * Separately, names and hashes of a level's images are built into static buffers that the getters
 * return.
 */
#include "project/talmor/game/independent/core/talmor_playerstats.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto_build_settings.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"

namespace
{
// Refreshed before each lifetime change made by the functions below, so it reflects only the
// latest one: after two additions in a row it already contains the first.
Talmor_PlayerStats_Table s_xPreviousLifetime;
Talmor_PlayerStats_Table s_xGame;

const u32 NAME_SIZE = 96;
char s_acLevelMapImage[NAME_SIZE];
char s_acBriefingImage[NAME_SIZE];
char s_acLevelMapFile[NAME_SIZE];
// Both hashes stay 0 until the matching build function has run.
u32 s_uLevelMapImageHash = 0;
u32 s_uBriefingImageHash = 0;

// Called once the lifetime table has changed but before the game table follows, so code placed
// here would see the new lifetime value beside the old game value.
void StatisticChanged()
{
    // The game core's statistic-changed hook does nothing.
}

// The file name of a path without its directory and extension.
Kelto_String LevelFileName(const char* szLevelPath)
{
    // A null path is treated as an empty one.
    Kelto_String xPath(szLevelPath ? szLevelPath : "");
    Kelto_String xName("");
    xPath.SplitPath(nullptr, &xName, nullptr);
    return xName;
}
} // namespace

void Talmor_PlayerStats_Table::Clear()
{
    std::memset(m_aiStats, 0, sizeof(m_aiStats));
    std::memset(m_afStats, 0, sizeof(m_afStats));
}

s32 Talmor_PlayerStats_Table::GetStat(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < NUM_STATS, "unknown stat");
    // The range is tested besides the assert, so a bad index reads as 0 instead of past the array
    // if execution continues.
    return uIndex < NUM_STATS ? m_aiStats[uIndex] : 0;
}

void Talmor_PlayerStats_Table::SetStat(u32 uIndex, s32 iValue)
{
    KELTO_ASSERT(uIndex < NUM_STATS, "unknown stat");
    if (uIndex < NUM_STATS)
        m_aiStats[uIndex] = iValue;
}

void Talmor_PlayerStats_Table::AddStat(u32 uIndex, s32 iAmount)
{
    KELTO_ASSERT(uIndex < NUM_STATS, "unknown stat");
    // Added as unsigned because signed overflow is undefined behaviour; a total beyond 2147483647
    // wraps round to negative values.
    if (uIndex < NUM_STATS)
        m_aiStats[uIndex] = (s32)((u32)m_aiStats[uIndex] + (u32)iAmount);
}

f32 Talmor_PlayerStats_Table::GetFloatStat(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < NUM_FLOAT_STATS, "unknown stat");
    return uIndex < NUM_FLOAT_STATS ? m_afStats[uIndex] : 0.0f;
}

void Talmor_PlayerStats_Table::SetFloatStat(u32 uIndex, f32 fValue)
{
    KELTO_ASSERT(uIndex < NUM_FLOAT_STATS, "unknown stat");
    if (uIndex < NUM_FLOAT_STATS)
        m_afStats[uIndex] = fValue;
}

void Talmor_PlayerStats_Table::AddFloatStat(u32 uIndex, f32 fAmount)
{
    KELTO_ASSERT(uIndex < NUM_FLOAT_STATS, "unknown stat");
    if (uIndex < NUM_FLOAT_STATS)
        m_afStats[uIndex] += fAmount;
}

// Looked up in the profile on each call, so no second lifetime table exists here to be kept in
// step.
Talmor_PlayerStats_Table& Talmor_PlayerStats::GetLifetimeStats() { return g_xPlayerProfile.GetLifetimeStats(); }
Talmor_PlayerStats_Table& Talmor_PlayerStats::GetPreviousLifetimeStats() { return s_xPreviousLifetime; }
Talmor_PlayerStats_Table& Talmor_PlayerStats::GetGameStats() { return s_xGame; }

void Talmor_PlayerStats::AddToStat(u32 uIndex, s32 iAmount)
{
    // AddStat would ignore a bad index as well, but without this return the previous-lifetime copy
    // would already have been replaced.
    if (uIndex >= Talmor_PlayerStats_Table::NUM_STATS)
    {
        KELTO_ASSERT(false, "unknown stat");
        return;
    }
    // Must come before the addition, otherwise the copy would equal the new totals and the change
    // could not be seen.
    s_xPreviousLifetime = GetLifetimeStats();
    GetLifetimeStats().AddStat(uIndex, iAmount);
    StatisticChanged();
    s_xGame.AddStat(uIndex, iAmount);
}

void Talmor_PlayerStats::AddToFloatStat(u32 uIndex, f32 fAmount)
{
    if (uIndex >= Talmor_PlayerStats_Table::NUM_FLOAT_STATS)
    {
        KELTO_ASSERT(false, "unknown stat");
        return;
    }
    s_xPreviousLifetime = GetLifetimeStats();
    GetLifetimeStats().AddFloatStat(uIndex, fAmount);
    StatisticChanged();
    s_xGame.AddFloatStat(uIndex, fAmount);
}

// The two tables are compared separately, as a value can be a record for this game and not for the
// lifetime. With 50 in the lifetime table, 20 in the game table and a new value of 30, only the
// game table changes, and the previous-lifetime copy stays as it is.
void Talmor_PlayerStats::SetStatMax(u32 uIndex, s32 iValue)
{
    if (uIndex >= Talmor_PlayerStats_Table::NUM_STATS)
    {
        KELTO_ASSERT(false, "unknown stat");
        return;
    }
    if (GetLifetimeStats().GetStat(uIndex) < iValue)
    {
        s_xPreviousLifetime = GetLifetimeStats();
        GetLifetimeStats().SetStat(uIndex, iValue);
        StatisticChanged();
    }
    if (s_xGame.GetStat(uIndex) < iValue)
        s_xGame.SetStat(uIndex, iValue);
}

void Talmor_PlayerStats::SetFloatStatMax(u32 uIndex, f32 fValue)
{
    if (uIndex >= Talmor_PlayerStats_Table::NUM_FLOAT_STATS)
    {
        KELTO_ASSERT(false, "unknown stat");
        return;
    }
    // A NaN fails this comparison and the one below, so it is not stored.
    if (GetLifetimeStats().GetFloatStat(uIndex) < fValue)
    {
        s_xPreviousLifetime = GetLifetimeStats();
        GetLifetimeStats().SetFloatStat(uIndex, fValue);
        StatisticChanged();
    }
    if (s_xGame.GetFloatStat(uIndex) < fValue)
        s_xGame.SetFloatStat(uIndex, fValue);
}

void Talmor_PlayerStats::WriteToChunkStream(const Talmor_PlayerStats_Table& rxTable, Kelto_Chunk_Stream& rxStream)
{
    // Zeroed so that bytes the stream does not fill have a fixed value; they are hashed and
    // written as well.
    u8 aucBlock[BLOCK_SIZE] = {};
    {
        Kelto_Chunk_Memory_Stream xBlock(BLOCK_SIZE, static_cast<void*>(aucBlock));
        // The counts lead the block so that a reader can find where the integers end and the
        // floats begin.
        xBlock << Talmor_PlayerStats_Table::NUM_STATS << Talmor_PlayerStats_Table::NUM_FLOAT_STATS;
        for (u32 u = 0; u < Talmor_PlayerStats_Table::NUM_STATS; ++u)
            xBlock << (u32)rxTable.GetStat(u);
        for (u32 u = 0; u < Talmor_PlayerStats_Table::NUM_FLOAT_STATS; ++u)
            xBlock << rxTable.GetFloatStat(u);
    }
    // Hashed before the encryption, because the reader decrypts first and compares the hash of the
    // plain bytes.
    const u32 uCheck = Kelto_GetHashID_Bytes(aucBlock, BLOCK_SIZE);
    {
        Kelto_TEA_KeyScope xKey(KELTO_TEA_DEFAULT_KEY);
        Kelto_TEA_Encrypt(aucBlock, BLOCK_SIZE, false);
    }
    // Version and size stay outside the encrypted block, since the reader needs both before it can
    // decrypt.
    rxStream << RECORD_VERSION << BLOCK_SIZE;
    rxStream.Write(BLOCK_SIZE, aucBlock);
    rxStream << uCheck;
}

void Talmor_PlayerStats::ReadFromChunkStream(Talmor_PlayerStats_Table& rxTable, Kelto_Chunk_Stream& rxStream)
{
    // Cleared before anything is read, so every early return below leaves a table of zeros and not
    // the earlier values.
    rxTable.Clear();
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion >= 2)
    {
        KELTO_ASSERT(false, "unexpected stats chunk version");
        return;
    }
    u32 uSize = 0;
    rxStream >> uSize;
    // The size comes from the record: more than the stream holds (with its check) is damage.
    const u32 uLeft = rxStream.GetBytesLeft();
    // The test for 4 comes first because uLeft - 4 would wrap to a huge number. With 100 bytes
    // left, the block may take 96 and the check the last 4.
    if (uLeft < 4 || uSize > uLeft - 4)
    {
        KELTO_ASSERT(false, "Stats block runs past the end of its record, ignoring data read from chunk stream");
        return;
    }
    u8* pucBlock = KELTO_NEW u8[uSize ? uSize : 1];
    if (!pucBlock)
    {
        KELTO_ASSERT(false, "Out of memory");
        return;
    }
    u32 uCheck = 0;
    // Block and check are read for version 0 too, which moves the stream past the record although
    // its contents are not used and the table stays zero.
    rxStream.Read(uSize, pucBlock);
    rxStream >> uCheck;
    if (uVersion == 1)
    {
        {
            Kelto_TEA_KeyScope xKey(KELTO_TEA_DEFAULT_KEY);
            Kelto_TEA_Decrypt(pucBlock, uSize);
        }
        if (Kelto_GetHashID_Bytes(pucBlock, uSize) != uCheck)
        {
            KELTO_ASSERT(false, "Stats hash is invalid, ignoring data read from chunk stream");
        }
        else
        {
            Kelto_Chunk_Memory_Stream xBlock(uSize, static_cast<const void*>(pucBlock));
            u32 uNumStats = 0;
            u32 uNumFloatStats = 0;
            // These counts take the first 8 bytes, hence the limit of uSize - 8. The sum is formed
            // in 64 bits because a count of 0x40000000 times 4 would become 0 in 32 bits and pass.
            xBlock >> uNumStats >> uNumFloatStats;
            // Both counts must fit in the block; a count that runs past it is damage.
            if (uSize < 8 || (u64)uNumStats * 4 + (u64)uNumFloatStats * 4 > uSize - 8)
            {
                KELTO_ASSERT(false, "Stats counts run past the block, ignoring data read from chunk stream");
            }
            else
            {
                for (u32 u = 0; u < uNumStats; ++u)
                {
                    u32 uValue = 0;
                    xBlock >> uValue;
                    // Surplus values are read and dropped, which keeps the stream aligned for the
                    // floats that follow; if the record has fewer values than the table, the rest
                    // stay 0.
                    if (u < Talmor_PlayerStats_Table::NUM_STATS)
                        rxTable.SetStat(u, (s32)uValue);
                }
                for (u32 u = 0; u < uNumFloatStats; ++u)
                {
                    f32 fValue = 0.0f;
                    xBlock >> fValue;
                    if (u < Talmor_PlayerStats_Table::NUM_FLOAT_STATS)
                        rxTable.SetFloatStat(u, fValue);
                }
            }
        }
    }
    // Reached by each path after the allocation, including the rejected ones, because those use
    // else branches and do not return.
    delete[] pucBlock;
}

void Talmor_PlayerStats::BuildLevelImageNames(const char* szLevelPath)
{
    const Kelto_String xName = LevelFileName(szLevelPath);
    const char* szName = xName.GetString() ? xName.GetString() : "";
    Kelto_PrintfToBfr(s_acLevelMapImage, "%s%s%s", NAME_SIZE, true, "\\hud\\LevelMaps\\", szName, ".tga");
    // The hash leaves out the extension, so it identifies the image by its path and name alone.
    s_uLevelMapImageHash = Kelto_GetHashID_NoExtension(s_acLevelMapImage);
    Kelto_String xPath(szLevelPath ? szLevelPath : "");
    Kelto_String xDirectory("");
    xPath.SplitPath(&xDirectory, nullptr, nullptr);
    Kelto_PrintfToBfr(s_acLevelMapFile, "%s\\%s%s", NAME_SIZE, true, xDirectory.GetString() ? xDirectory.GetString() : "",
                      szName, ".map");
}

// Independent of BuildLevelImageNames, so both have to be called on a level change. For a level
// file named alpha the result is \hud\briefing_screens\alpha_brief.tga.
void Talmor_PlayerStats::BuildBriefingImageName(const char* szLevelPath)
{
    const Kelto_String xName = LevelFileName(szLevelPath);
    Kelto_PrintfToBfr(s_acBriefingImage, "%s%s%s", NAME_SIZE, true, "\\hud\\briefing_screens\\",
                      xName.GetString() ? xName.GetString() : "", "_brief.tga");
    s_uBriefingImageHash = Kelto_GetHashID_NoExtension(s_acBriefingImage);
}

// The name getters return the static buffers themselves, so the text behind a kept pointer changes
// with the next build call.
const char* Talmor_PlayerStats::GetLevelMapImageName() { return s_acLevelMapImage; }
u32 Talmor_PlayerStats::GetLevelMapImageHash() { return s_uLevelMapImageHash; }
const char* Talmor_PlayerStats::GetBriefingImageName() { return s_acBriefingImage; }
u32 Talmor_PlayerStats::GetBriefingImageHash() { return s_uBriefingImageHash; }
const char* Talmor_PlayerStats::GetLevelMapFileName() { return s_acLevelMapFile; }
