#ifndef TALMOR_PLAYERSTATS_H
#define TALMOR_PLAYERSTATS_H

// What the player did: 45 integer and 3 float statistics, kept for the player's lifetime
// (in the profile, with a copy from before its last change) and for the game being played.
// The same module names the current level's map and briefing image files.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

class Talmor_PlayerStats_Table
{
public:
    static constexpr u32 NUM_STATS = 45;
    static constexpr u32 NUM_FLOAT_STATS = 3;

    Talmor_PlayerStats_Table() { Clear(); }
    void Clear();
    s32 GetStat(u32 uIndex) const;
    void SetStat(u32 uIndex, s32 iValue);
    void AddStat(u32 uIndex, s32 iAmount);
    f32 GetFloatStat(u32 uIndex) const;
    void SetFloatStat(u32 uIndex, f32 fValue);
    void AddFloatStat(u32 uIndex, f32 fAmount);

private:
    s32 m_aiStats[NUM_STATS];
    f32 m_afStats[NUM_FLOAT_STATS];
};

class Talmor_PlayerStats
{
public:
    static constexpr u32 RECORD_VERSION = 1;
    static constexpr u32 BLOCK_SIZE = 208;

    static void AddToStat(u32 uIndex, s32 iAmount);
    static void AddToFloatStat(u32 uIndex, f32 fAmount);
    static void SetStatMax(u32 uIndex, s32 iValue);
    static void SetFloatStatMax(u32 uIndex, f32 fValue);

    static Talmor_PlayerStats_Table& GetLifetimeStats();
    static Talmor_PlayerStats_Table& GetPreviousLifetimeStats();
    static Talmor_PlayerStats_Table& GetGameStats();

    // The statistics record: u32 version 1, u32 size 208, the enciphered block, u32 check.
    static void WriteToChunkStream(const Talmor_PlayerStats_Table& rxTable, Kelto_Chunk_Stream& rxStream);
    // A damaged or foreign record leaves every statistic at 0.
    static void ReadFromChunkStream(Talmor_PlayerStats_Table& rxTable, Kelto_Chunk_Stream& rxStream);

    static void BuildLevelImageNames(const char* szLevelPath);
    static void BuildBriefingImageName(const char* szLevelPath);
    static const char* GetLevelMapImageName();
    static u32 GetLevelMapImageHash();
    static const char* GetBriefingImageName();
    static u32 GetBriefingImageHash();
    static const char* GetLevelMapFileName();
};

#endif
