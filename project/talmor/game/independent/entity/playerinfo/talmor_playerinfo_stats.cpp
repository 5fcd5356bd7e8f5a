/*
 * Keeps one record per player GUID and turns kill scores into statistics. FindOrCreate hands out
 * records from a shared list that owns them, and DestroyAll empties that list, so pointers
 * obtained earlier end there. A kill score passes from the record to its tracker, which merges it
 * with earlier kills of the same key and credits the statistics with the change in the rounded
 * score. Team changes also keep the multiplayer team lists in step with the record.
 */
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"

namespace
{
const u32 GUID_NONE = 999;

s32 Round(f32 f) { return (s32)std::nearbyint(f); }
} // namespace

void Talmor_CopyName(Kelto_UnicodeChar* wszOut, u32 uLength, const Kelto_UnicodeChar* wszIn)
{
    if (!wszOut || uLength == 0)
        return;
    u32 u = 0;
    // Testing u + 1 keeps one unit free for the terminator: a length of 4 takes at most 3 units. A
    // null input leaves an empty string.
    for (; wszIn && u + 1 < uLength && wszIn[u]; ++u)
        wszOut[u] = wszIn[u];
    wszOut[u] = 0;
}

void Talmor_WidenName(Kelto_UnicodeChar* wszOut, u32 uLength, const char* szIn)
{
    if (!wszOut || uLength == 0)
        return;
    u32 u = 0;
    // The cast through unsigned char prevents sign extension where char is signed: byte 0xE9 stays
    // 0xE9 when widened.
    for (; szIn && u + 1 < uLength && szIn[u]; ++u)
        wszOut[u] = (Kelto_UnicodeChar)(unsigned char)szIn[u];
    wszOut[u] = 0;
}

// ---------------------------------------------------------------------------
// Shot score tracker

f32 Talmor_ShotScoreTracker::GetMultiKillFactor()
{
    return Talmor_InventoryWeapon_RangedWeapon::GetSharedSettings().fMultiKillStep;
}

f32 Talmor_ShotScoreTracker::GetScoreStep()
{
    return Talmor_InventoryWeapon_RangedWeapon::GetSharedSettings().fGameCoreSetting;
}

// Zero is handled apart because uCount - 1 would wrap to a huge unsigned number. With a kill step
// of 0.5, three kills give 0.5 * 2 + 1 = 2.
f32 Talmor_ShotScoreTracker::GetMultiplier(u32 uCount)
{
    return uCount == 0 ? 1.0f : GetMultiKillFactor() * (f32)(uCount - 1) + 1.0f;
}

s32 Talmor_ShotScoreTracker::GetSteppedScore(f32 fScore)
{
    // With a step of 10, a score of 24 becomes 20, 25 also becomes 20 and 35 becomes 40.
    const f32 fStep = GetScoreStep();
    if (fStep == 0.0f)
        return 0;
    return Round(fScore / fStep) * Round(fStep);
}

void Talmor_ShotScoreTracker::AddKillScore(u32 uKey, f32 fScore, u32 uCount, u8 ucFlag)
{
    f32 fOld = 0.0f;
    // Key 0 marks an empty entry, so a score with that key is neither merged nor multiplied and
    // goes straight to the statistics.
    if (uKey != 0)
    {
        Talmor_ShotScoreTracker_Entry* pxEntry = nullptr;
        for (u32 u = 0; u < NUM_ENTRIES; ++u)
        {
            // Searches from newest to oldest. Adding NUM_ENTRIES keeps the index from going below
            // zero: with a write index of 0 the first slot tried is 31.
            Talmor_ShotScoreTracker_Entry& rxEntry = m_axEntries[(m_uWriteIndex + NUM_ENTRIES - 1 - u) % NUM_ENTRIES];
            if (rxEntry.m_uKey == uKey)
            {
                pxEntry = &rxEntry;
                break;
            }
        }
        if (pxEntry)
        {
            fOld = pxEntry->m_fScore;
            // The stored score already contains its multiplier, so that is divided out before the
            // new kill is added and the multiplier for the joint count applied. With a kill step
            // of 0.5, two single kills of 100 give 100, then (100 / 1 + 100) * 1.5 = 300.
            fScore = fOld / GetMultiplier(pxEntry->m_uCount) + fScore;
            uCount += pxEntry->m_uCount;
            ucFlag |= pxEntry->m_bFlag;
        }
        else
        {
            // Once all slots are filled, the write index points at the oldest entry, which a new
            // key replaces.
            pxEntry = &m_axEntries[m_uWriteIndex];
            m_uWriteIndex = (m_uWriteIndex + 1) % NUM_ENTRIES;
        }
        fScore = GetMultiplier(uCount) * fScore;
        pxEntry->m_uKey = uKey;
        pxEntry->m_fScore = fScore;
        pxEntry->m_uCount = uCount;
        pxEntry->m_bFlag = ucFlag;
        pxEntry->m_fTime = Kelto_Timers::GetGameTime();
    }

    // Crediting the difference of the rounded scores makes a shot's total end at its latest
    // rounded score: 100 followed by 300 adds 100 and then 200.
    const s32 iBefore = GetSteppedScore(fOld);
    const s32 iNow = GetSteppedScore(fScore);
    Talmor_PlayerStats::AddToStat(STAT_SHOT_SCORE, iNow - iBefore);
    Talmor_PlayerStats::SetStatMax(STAT_BEST_SHOT_SCORE, iNow);
    if (ucFlag)
    {
        Talmor_PlayerStats::AddToStat(STAT_FLAGGED_SHOT_SCORE, iNow - iBefore);
        Talmor_PlayerStats::SetStatMax(STAT_BEST_FLAGGED_SHOT_SCORE, iNow);
    }
    // The score breakdown shows this shot when it is the one it tracks.
    Talmor_InventoryWeapon_RangedWeapon::CopyScoreForDisplay(static_cast<u32>(iNow), uKey);
}

const Talmor_ShotScoreTracker_Entry* Talmor_ShotScoreTracker::GetRecentEntry(u32 uIndex) const
{
    if (uIndex >= NUM_ENTRIES)
    {
        KELTO_ASSERT(false, "shot score tracker - node index out of range");
        return nullptr;
    }
    // Entries are ordered by creation; merging a kill into one does not move it.
    const Talmor_ShotScoreTracker_Entry& rxEntry = m_axEntries[(m_uWriteIndex + NUM_ENTRIES - uIndex - 1) % NUM_ENTRIES];
    return rxEntry.m_uKey != 0 ? &rxEntry : nullptr;
}

// ---------------------------------------------------------------------------
// Statistics record

Talmor_PlayerInfo_Stats::Talmor_PlayerInfo_Stats(u32 uGuid)
    : m_pxShotScoreTracker(nullptr), m_uGuid(uGuid), m_wszLevelName{}, m_wszPlayerName{},
      m_iPlayerSlot(PLAYERSLOT_NONE), m_iTeam(TEAM_NONE)
{
    ResetLevelName();
}

Talmor_PlayerInfo_Stats::~Talmor_PlayerInfo_Stats() { delete m_pxShotScoreTracker; }

void Talmor_PlayerInfo_Stats::SetPlayerSlot(s32 iSlot)
{
    KELTO_ASSERT(iSlot >= 0 && iSlot < NUM_PLAYERSLOTS, "Invalid player slot");
    // The value comes from a peer's lobby data and indexes two-entry tables: only a slot or
    // "none" is kept.
    if (iSlot < 0 || iSlot > PLAYERSLOT_NONE)
        return;
    m_iPlayerSlot = iSlot;
}

void Talmor_PlayerInfo_Stats::SetTeam(s32 iTeam)
{
    // Setting the same team again must not add the GUID to its list twice.
    if (iTeam == m_iTeam)
        return;
    if (m_iTeam >= 0 && m_iTeam < TEAM_NONE)
        Talmor_Multiplayer_Game::RemovePlayerFromTeam(m_iTeam, m_uGuid);
    m_iTeam = iTeam;
    // The team lists hold the two real teams; "none" and other values join no list.
    if (iTeam >= 0 && iTeam < Talmor_Multiplayer_Game::MAX_TEAMS)
        Talmor_Multiplayer_Game::AddPlayerToTeam(iTeam, m_uGuid);
}

void Talmor_PlayerInfo_Stats::SetPlayerName(const Kelto_UnicodeChar* wszName)
{
    if (wszName)
        Talmor_CopyName(m_wszPlayerName, NAME_LENGTH, wszName);
}

void Talmor_PlayerInfo_Stats::ResetLevelName() { Talmor_WidenName(m_wszLevelName, NAME_LENGTH, Talmor_Settings::GetLevel()); }

void Talmor_PlayerInfo_Stats::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uVersion = CHUNK_VERSION;
    xStream << uVersion;
}

void Talmor_PlayerInfo_Stats::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uCURRENT_CHUNK_VERSION = CHUNK_VERSION;
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!(uVersion <= uCURRENT_CHUNK_VERSION))
    {
        KELTO_ASSERT(uVersion <= uCURRENT_CHUNK_VERSION, "Invalid player info chunk version.");
        return;
    }
    // Version 1 carries one more word, which is read and dropped so that the stream stands at the
    // end of the record.
    if (uVersion == 1)
    {
        u32 uDropped = 0;
        xStream >> uDropped;
    }
}

void Talmor_PlayerInfo_Stats::AddKillScore(u32 uKey, f32 fScore, u32 uCount, u8 ucFlag)
{
    // The tracker is made on the first kill, so GetShotScoreTracker returns null until then.
    if (!m_pxShotScoreTracker)
        m_pxShotScoreTracker = new Talmor_ShotScoreTracker;
    m_pxShotScoreTracker->AddKillScore(uKey, fScore, uCount, ucFlag);
}

Kelto_HashedList<Talmor_PlayerInfo_Stats>& Talmor_PlayerInfo_Stats::GetList()
{
    static Kelto_HashedList<Talmor_PlayerInfo_Stats> s_xList(4);
    return s_xList;
}

Talmor_PlayerInfo_Stats* Talmor_PlayerInfo_Stats::Find(u32 uGuid) { return GetList().FindEntity(uGuid, false); }

Talmor_PlayerInfo_Stats* Talmor_PlayerInfo_Stats::FindOrCreate(u32 uGuid)
{
    if (uGuid == GUID_NONE)
        return nullptr;
    if (Talmor_PlayerInfo_Stats* pxStats = Find(uGuid))
        return pxStats;
    Talmor_PlayerInfo_Stats* pxStats = new Talmor_PlayerInfo_Stats(uGuid);
    GetList().AddToList(pxStats, true);
    return pxStats;
}

void Talmor_PlayerInfo_Stats::DestroyAll()
{
    Kelto_HashedList_RemovingIt<Talmor_PlayerInfo_Stats> it(&GetList());
    while (!it.IsFinished())
    {
        Talmor_PlayerInfo_Stats* pxStats = it.GetCurrent();
        // The record leaves the list before it is freed, so the list never holds a deleted
        // pointer.
        it.RemoveCurrent();
        delete pxStats;
    }
}
