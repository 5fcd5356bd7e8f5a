#ifndef TALMOR_PLAYERINFO_STATS_H
#define TALMOR_PLAYERINFO_STATS_H

// What stays of a player while its entities come and go: team, player slot,
// name, the level the record belongs to and the recent kill scores. One record
// per player GUID lives in the stats list; the player infos only refer to it.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

struct Talmor_ShotScoreTracker_Entry
{
    u32 m_uKey = 0; // 0: empty
    f32 m_fScore = 0.0f;
    u32 m_uCount = 0;
    u8 m_bFlag = 0;
    f32 m_fTime = 0.0f;
};

// The 32 most recent kill scores. Kills made with one shot are merged and
// scaled by the multi-kill multiplier before the player's statistics get them.
class Talmor_ShotScoreTracker
{
public:
    static const u32 NUM_ENTRIES = 32;
    // The statistics a kill score is credited to.
    enum : u32
    {
        STAT_SHOT_SCORE = 41,
        STAT_BEST_SHOT_SCORE = 42,
        STAT_FLAGGED_SHOT_SCORE = 5,
        STAT_BEST_FLAGGED_SHOT_SCORE = 6,
    };

    void AddKillScore(u32 uKey, f32 fScore, u32 uCount, u8 ucFlag);
    // n = 0 the newest; null for an empty entry and, reported, for n of 32 or more.
    const Talmor_ShotScoreTracker_Entry* GetRecentEntry(u32 uIndex) const;
    u32 GetWriteIndex() const { return m_uWriteIndex; }

    // M(n) = K (n - 1) + 1, and 1 for n = 0.
    static f32 GetMultiplier(u32 uCount);
    static f32 GetMultiKillFactor();
    static f32 GetScoreStep();
    // The score as the statistics see it: R(score / S) R(S), halves to even.
    static s32 GetSteppedScore(f32 fScore);

private:
    Talmor_ShotScoreTracker_Entry m_axEntries[NUM_ENTRIES];
    u32 m_uWriteIndex = 0;
};

class Talmor_PlayerInfo_Stats
{
public:
    static const u32 NAME_LENGTH = 64;
    static const u32 CHUNK_VERSION = 2;
    static const s32 NUM_PLAYERSLOTS = 2;
    static const s32 PLAYERSLOT_NONE = 2;
    static const s32 TEAM_NONE = 4;

    explicit Talmor_PlayerInfo_Stats(u32 uGuid);
    ~Talmor_PlayerInfo_Stats();
    Talmor_PlayerInfo_Stats(const Talmor_PlayerInfo_Stats&) = delete;
    Talmor_PlayerInfo_Stats& operator=(const Talmor_PlayerInfo_Stats&) = delete;

    u32 GetGuid() const { return m_uGuid; }
    bool IsMarkedForDestruction() const { return false; }

    // 0 and 1 are slots, 2 is none; anything else is reported and not stored.
    void SetPlayerSlot(s32 iSlot);
    s32 GetPlayerSlot() const { return m_iPlayerSlot; }
    // Moves the GUID from the old team's player list to the new one's.
    void SetTeam(s32 iTeam);
    s32 GetTeam() const { return m_iTeam; }
    // Null leaves the name; a longer name is cut to fit.
    void SetPlayerName(const Kelto_UnicodeChar* wszName);
    const Kelto_UnicodeChar* GetPlayerName() const { return m_wszPlayerName; }
    void ResetLevelName();
    const Kelto_UnicodeChar* GetLevelName() const { return m_wszLevelName; }
    void Update() {}

    void WriteToChunkStream(Kelto_Chunk_Stream& xStream);
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

    void AddKillScore(u32 uKey, f32 fScore, u32 uCount, u8 ucFlag);
    const Talmor_ShotScoreTracker* GetShotScoreTracker() const { return m_pxShotScoreTracker; }

    // The records of every player, keyed by GUID; the list owns them.
    static Kelto_HashedList<Talmor_PlayerInfo_Stats>& GetList();
    static Talmor_PlayerInfo_Stats* Find(u32 uGuid);
    // Null for 999, which no player has.
    static Talmor_PlayerInfo_Stats* FindOrCreate(u32 uGuid);
    static void DestroyAll();

private:
    Talmor_ShotScoreTracker* m_pxShotScoreTracker;
    u32 m_uGuid;
    Kelto_UnicodeChar m_wszLevelName[NAME_LENGTH];
    Kelto_UnicodeChar m_wszPlayerName[NAME_LENGTH];
    s32 m_iPlayerSlot;
    s32 m_iTeam;
};

// Copies at most uLength - 1 units and always terminates.
void Talmor_CopyName(Kelto_UnicodeChar* wszOut, u32 uLength, const Kelto_UnicodeChar* wszIn);
// An 8-bit text widened unit by unit, cut to fit.
void Talmor_WidenName(Kelto_UnicodeChar* wszOut, u32 uLength, const char* szIn);

#endif
