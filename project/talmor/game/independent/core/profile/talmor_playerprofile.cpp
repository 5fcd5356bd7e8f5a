/*
 * Holds the player's saved progress and options, hands the options to the dialogue, shake, sound
 * mixer and input systems, and turns the whole set into a versioned chunk stream and back. The
 * setters of Talmor_PlayerProfile compare the new value with the held one to set m_bChanged, store
 * it, and, apart from the display and tutorial ones, tell the system that uses it. Loading reads a
 * chain of records in the order they were written, then runs ApplyAll, which sends the loaded
 * values through those same setters. Newly unlocked weapons are kept beside the settings in a
 * file-level list shared by every Talmor_GeneralGameSettings object, which is not saved. The
 * console commands act on the global profile through a reference to its settings, so what they
 * change does not set m_bChanged.
 */
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"

#include <cstring>
#include <ctime>

#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/frontend/singleplayer/talmor_frontend_missionselect.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/network/talmor_player.h"

Talmor_PlayerProfile g_xPlayerProfile;

// The position in this table is the position in m_afVolumes and in the saved sound record.
// Reordering the entries would hand a stored volume to a different mixer category.
const u32 Talmor_PlayerProfile::SOUND_CATEGORIES[NUM_SOUND_CATEGORIES] = {0xDD311953u, 0xCC48DB33u, 0xD2E24374u,
                                                                           0x06B2E132u};

namespace
{
const u32 CONTROL_BLUEPRINT_TYPE = 0xC53E9AE1u;
const u32 CONTROL_BLUEPRINT = 0xC3E17480u;
const u32 LOADOUT_BLUEPRINT_TYPE = 0x1410F8A8u;
const u32 UNLOCK_ALL_LOADOUT = 0xD173AA45u;
const u32 WEAPON_BLUEPRINT_TYPE = 0x9372777Fu;
const u32 ITEM_BLUEPRINT_TYPE = 0x2D6282F8u;
const u32 DIFFICULTY_TEXT_BANK = 0x0033155Fu;
// Indexed by the result of DifficultyLevel, so entry 0 is the text for an unset difficulty and
// entry 3 the one for any hash that is neither easy nor medium.
const u32 DIFFICULTY_TEXTS[4] = {0x846E4859u, 0x643B919Eu, 0x5175C611u, 0x643CEE87u};

// Filled from the front and ended by the first zero, so slot 0 alone tells whether the list is
// empty. Being static, it is shared by temporary copies of the settings too, and it takes no part
// in operator== or in the stream.
u32 s_auNewWeapons[Talmor_GeneralGameSettings::NUM_WEAPONS];

// 1 easy, 2 medium, 3 any other, 0 none.
u32 DifficultyLevel(u32 uHash)
{
    // Zero has to be caught first, otherwise an unset difficulty would fall through to 3.
    if (uHash == 0)
        return 0;
    if (uHash == Kelto_GetHashID("easy"))
        return 1;
    if (uHash == Kelto_GetHashID("Medium"))
        return 2;
    // Every other non-zero hash lands here, which keeps the result within 0 to 3 and so always a
    // valid index into DIFFICULTY_TEXTS.
    return 3;
}

// uEntry indexes m_auDifficulties without a check, so callers must pass a value below
// NUM_DIFFICULTIES. The commands below use entry 0 for the current difficulty and entry 4 for the
// co-op one.
bool PrintDifficulty(bool bHelp, u32 uEntry)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf("%u", DifficultyLevel(g_xPlayerProfile.GetGeneralGameSettings().m_auDifficulties[uEntry]));
    return true;
}

bool PrintDifficultyString(bool bHelp, u32 uEntry)
{
    if (bHelp)
        return true;
    const u32 uText = DIFFICULTY_TEXTS[DifficultyLevel(g_xPlayerProfile.GetGeneralGameSettings().m_auDifficulties[uEntry])];
    if (Kelto_HashedLocalisedText::HasString(DIFFICULTY_TEXT_BANK, uText))
        Kelto_CommandConsole::Printf_Wide(u"%s", Kelto_HashedLocalisedText::GetString(DIFFICULTY_TEXT_BANK, uText));
    else
        Kelto_CommandConsole::Printf("%s", "Error, can't get diff from BP");
    return true;
}

bool Command_GetCurrentCoopDifficulty(bool bHelp) { return PrintDifficulty(bHelp, 4); }
bool Command_GetCurrentDifficulty(bool bHelp) { return PrintDifficulty(bHelp, 0); }
bool Command_GetCurrentCoopDifficultyString(bool bHelp) { return PrintDifficultyString(bHelp, 4); }
bool Command_GetCurrentDifficultyString(bool bHelp) { return PrintDifficultyString(bHelp, 0); }

bool Command_NewWeaponUnlocked(bool bHelp)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf("%s", s_auNewWeapons[0] != 0 ? "1" : "0");
    return true;
}

// Reads one entry and removes nothing, in spite of its name: the list stays until ClearNewWeapons.
// False means that the index is past the end of the list, so a caller can count up from 0 until it
// gets false.
bool Command_NewWeaponPop(unsigned uIndex, bool, bool bHelp)
{
    if (bHelp)
        return true;
    if (uIndex >= Talmor_GeneralGameSettings::NUM_WEAPONS || s_auNewWeapons[uIndex] == 0)
        return false;
    const Kelto_UnicodeChar* wszName = Talmor_Inventory_Item::LookupDisplayName(
        Kelto_Blueprint_System::GetBlueprint(WEAPON_BLUEPRINT_TYPE, s_auNewWeapons[uIndex]));
    if (wszName)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", wszName);
        return true;
    }
    // An entry without a display name still prints a placeholder and returns true, so it is not
    // mistaken for the end of the list.
    KELTO_ASSERT(false, "couldn't find BP/name for unlocked weapon");
    Kelto_CommandConsole::Printf("%s", "???");
    return true;
}

// Going through UnlockLoadout also empties the new-weapon list first, so afterwards it holds only
// what this command added. Weapons that were already unlocked do not turn up as new.
bool Command_UnlockAll(bool bHelp)
{
    if (!bHelp)
        g_xPlayerProfile.GetGeneralGameSettings().UnlockLoadout(UNLOCK_ALL_LOADOUT);
    return true;
}

// Reports a bad index and also returns the verdict, so callers still refuse the access when
// execution goes on after the assertion. They test it on the left of && or ?:, which keeps the
// array from being read out of range.
bool IndexValid(u32 uIndex, u32 uLimit, const char* szMessage)
{
    KELTO_ASSERT(uIndex < uLimit, szMessage);
    return uIndex < uLimit;
}

// Writes the elements with no count in front. The reader must know the length from the record
// version, so changing one of the NUM_ constants shifts everything after that array and needs a
// new version with its own reading rule.
template <class T>
void WriteArray(Kelto_Chunk_Stream& rxStream, const T* pxValues, u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
        rxStream << pxValues[u];
}

template <class T>
void ReadArray(Kelto_Chunk_Stream& rxStream, T* pxValues, u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
        rxStream >> pxValues[u];
}
} // namespace

// ---------------------------------------------------------------------------
// General game settings.

Talmor_GeneralGameSettings::Talmor_GeneralGameSettings()
{
    // The arrays have no initialisers of their own, so every field is set here. Unlike Reset, this
    // unlocks no loadout and leaves the date at zero, and so needs no blueprints; it does not
    // touch the shared new-weapon list either.
    std::memset(m_abBottles, 0, sizeof(m_abBottles));
    std::memset(m_abGold, 0, sizeof(m_abGold));
    m_uDay = m_uMonth = m_uYear = 0;
    m_uLastSinglePlayerLevel = m_uFurthestSinglePlayerLevel = m_uLastCoopLevel = m_uFurthestCoopLevel = 0;
    std::memset(m_abCompletedOnHard, 0, sizeof(m_abCompletedOnHard));
    std::memset(m_abOverWatchCompleted, 0, sizeof(m_abOverWatchCompleted));
    std::memset(m_auHighestScores, 0, sizeof(m_auHighestScores));
    std::memset(m_auUnlockedWeapons, 0, sizeof(m_auUnlockedWeapons));
    m_bSubtitles = m_bShakes = m_bTutorials = true;
    std::memset(m_abOptionFlags, 0, sizeof(m_abOptionFlags));
    m_uNumOptionFlags = NUM_OPTION_FLAGS;
    const u32 uMedium = Kelto_GetHashID("Medium");
    for (u32& ruDifficulty : m_auDifficulties)
        ruDifficulty = uMedium;
}

// Puts back a new game's state and stamps it with today's date. m_auDifficulties is not touched,
// so the chosen difficulties outlast a reset.
void Talmor_GeneralGameSettings::Reset()
{
    m_bSubtitles = m_bShakes = m_bTutorials = true;
    m_uNumOptionFlags = NUM_OPTION_FLAGS;
    std::memset(m_abOptionFlags, 0, sizeof(m_abOptionFlags));
    std::memset(m_abBottles, 0, sizeof(m_abBottles));
    std::memset(m_abGold, 0, sizeof(m_abGold));
    std::memset(m_abCompletedOnHard, 0, sizeof(m_abCompletedOnHard));
    std::memset(m_abOverWatchCompleted, 0, sizeof(m_abOverWatchCompleted));
    std::memset(m_auHighestScores, 0, sizeof(m_auHighestScores));
    std::memset(m_auUnlockedWeapons, 0, sizeof(m_auUnlockedWeapons));
    // Must follow the clearing of m_auUnlockedWeapons, or the default weapons would be wiped
    // again. UnlockLoadout lists them as new, and the ClearNewWeapons call after it keeps a fresh
    // profile from announcing them.
    UnlockLoadout(DEFAULT_LOADOUT);
    ClearNewWeapons();
    const std::time_t xNow = std::time(nullptr);
    std::tm xLocal = {};
    localtime_r(&xNow, &xLocal);
    // Day and month are both kept counting from 0, while the year is the full number: the first of
    // January gives day 0 and month 0, and a tm_year of 100 gives 2000.
    m_uDay = (u32)(xLocal.tm_mday - 1);
    m_uMonth = (u32)xLocal.tm_mon;
    m_uYear = (u32)(xLocal.tm_year + 1900);
    m_uLastSinglePlayerLevel = m_uFurthestSinglePlayerLevel = m_uLastCoopLevel = m_uFurthestCoopLevel = 0;
}

bool Talmor_GeneralGameSettings::GetBottleFound(u32 i) const
{
    return IndexValid(i, NUM_BOTTLES, "Talmor_GeneralGameSettings::GetBottleFound bottle index out of range") &&
           m_abBottles[i];
}

void Talmor_GeneralGameSettings::FindBottle(u32 i)
{
    if (!IndexValid(i, NUM_BOTTLES, "Talmor_GeneralGameSettings::FindBottle bottle index out of range") || m_abBottles[i])
        return;
    m_abBottles[i] = true;
}

u32 Talmor_GeneralGameSettings::GetNumBottlesFound() const
{
    u32 uCount = 0;
    for (bool b : m_abBottles)
        uCount += b ? 1 : 0;
    return uCount;
}

bool Talmor_GeneralGameSettings::GetGoldFound(u32 i) const
{
    return IndexValid(i, NUM_GOLD, "Talmor_GeneralGameSettings::GetGoldFound Gold index out of range") && m_abGold[i];
}

void Talmor_GeneralGameSettings::FindGold(u32 i)
{
    if (IndexValid(i, NUM_GOLD, "Talmor_GeneralGameSettings::FindGold Gold index out of range"))
        m_abGold[i] = true;
}

u32 Talmor_GeneralGameSettings::GetNumGoldFound() const
{
    u32 uCount = 0;
    for (bool b : m_abGold)
        uCount += b ? 1 : 0;
    return uCount;
}

bool Talmor_GeneralGameSettings::GetLevelCompletedOnHard(u32 i) const
{
    return IndexValid(i, NUM_LEVELS, "Talmor_GeneralGameSettings::GetLevelCompletedOnHard - invalid index") &&
           m_abCompletedOnHard[i];
}

void Talmor_GeneralGameSettings::SetLevelCompletedOnHard(u32 i)
{
    if (IndexValid(i, NUM_LEVELS, "Talmor_GeneralGameSettings::SetLevelCompletedOnHard - invalid index"))
        m_abCompletedOnHard[i] = true;
}

bool Talmor_GeneralGameSettings::GetOverWatchLevelComplete(u32 i) const
{
    return IndexValid(i, NUM_OVERWATCH_LEVELS, "Talmor_GeneralGameSettings::GetOverWatchLevelComplete - invalid index") &&
           m_abOverWatchCompleted[i];
}

void Talmor_GeneralGameSettings::SetOverWatchLevelComplete(u32 i)
{
    if (IndexValid(i, NUM_OVERWATCH_LEVELS, "Talmor_GeneralGameSettings::SetOverWatchLevelComplete - invalid index"))
        m_abOverWatchCompleted[i] = true;
}

u32 Talmor_GeneralGameSettings::GetLevelHighestScore(u32 i) const
{
    return IndexValid(i, NUM_LEVELS, "Talmor_GeneralGameSettings::GetLevelHighestScore - invalid index")
               ? m_auHighestScores[i]
               : 0;
}

// Stores the score as given without comparing it with the held one, so a caller that only wants to
// raise it has to check GetLevelHighestScore first.
void Talmor_GeneralGameSettings::SetLevelHighestScore(u32 i, u32 uScore)
{
    if (IndexValid(i, NUM_LEVELS, "Talmor_GeneralGameSettings::SetLevelHighestScore - invalid index"))
        m_auHighestScores[i] = uScore;
}

// The last level always follows the one reached, while the furthest level only moves forward.
// Single-player and co-op progress are kept apart, and the references pick the pair for the
// current mode.
void Talmor_GeneralGameSettings::SetLevelReached(u32 uLevelID)
{
    const bool bCoop = !Talmor_Settings::IsSinglePlayer();
    u32& ruLast = bCoop ? m_uLastCoopLevel : m_uLastSinglePlayerLevel;
    u32& ruFurthest = bCoop ? m_uFurthestCoopLevel : m_uFurthestSinglePlayerLevel;
    ruLast = uLevelID;
    const int iIndex = Talmor_LevelList::GetCampaignLevelIndex(uLevelID, bCoop);
    // Progress is compared by position in the mode's campaign list, because level IDs themselves
    // carry no order. Replaying an earlier level therefore changes only the last level.
    if (iIndex > Talmor_LevelList::GetCampaignLevelIndex(ruFurthest, bCoop))
    {
        ruFurthest = uLevelID;
        // GetFurthestLevelIndex reads the field just written, so the assignment must come first.
        // It takes the larger of both modes: if solo play moves from index 3 to 4 while co-op
        // stands at 5, mission select is given 5.
        Talmor_FrontEnd_MissionSelect::SetLatestMissionIndex(GetFurthestLevelIndex());
    }
}

int Talmor_GeneralGameSettings::GetFurthestLevelIndex() const
{
    const int iSolo = Talmor_LevelList::GetCampaignLevelIndex(m_uFurthestSinglePlayerLevel, false);
    const int iCoop = Talmor_LevelList::GetCampaignLevelIndex(m_uFurthestCoopLevel, true);
    return iSolo > iCoop ? iSolo : iCoop;
}

// Adds the hash to the first free slot and to the new-weapon list. Slots are filled without gaps,
// so reaching a zero proves that the hash is not further on. With A and B held, unlocking B stops
// at slot 1 and changes nothing, while C goes into slot 2. With all 32 slots taken by other
// weapons the request is dropped after the assertion.
void Talmor_GeneralGameSettings::UnlockWeapon(u32 uWeaponHash)
{
    for (u32 u = 0; u < NUM_WEAPONS; ++u)
    {
        if (m_auUnlockedWeapons[u] == uWeaponHash)
            return;
        if (m_auUnlockedWeapons[u] != 0)
            continue;
        m_auUnlockedWeapons[u] = uWeaponHash;
        for (u32 v = 0; v < NUM_WEAPONS; ++v)
        {
            // A weapon may still be listed as new although its unlock slot was empty, for instance
            // when another settings object unlocked it, so duplicates are checked here as well.
            if (s_auNewWeapons[v] == uWeaponHash)
                break;
            if (s_auNewWeapons[v] == 0)
            {
                s_auNewWeapons[v] = uWeaponHash;
                break;
            }
        }
        return;
    }
    KELTO_ASSERT(false, "could not unlock weapon - max number unlocked already");
}

void Talmor_GeneralGameSettings::UnlockLoadout(u32 uLoadoutHash)
{
    // Runs before the lookup, so the list is emptied even when the loadout does not exist. From
    // here on it gathers only this loadout's additions, until further calls to UnlockWeapon add to
    // it.
    ClearNewWeapons();
    const Kelto_Blueprint* pxLoadout = Kelto_Blueprint_System::GetBlueprint(LOADOUT_BLUEPRINT_TYPE, uLoadoutHash);
    if (!pxLoadout)
        return;
    // A loadout's lists are numbered parameters of two digits from 01, as the actors read them.
    static const char* const s_apszLISTS[] = {"Rifle", "Pistol", "SMG", "Item"};
    for (const char* szList : s_apszLISTS)
    {
        Kelto_Collection_Vector<Kelto_Hash_ID> xWeapons;
        pxLoadout->ReadArrayParameter(Kelto_GetHashID(szList), 2, xWeapons);
        for (u32 u = 0; u < xWeapons.GetSize(); ++u)
            UnlockWeapon(xWeapons[u]);
    }
}

// A weapon counts as unlocked when its own hash is held or when its blueprint descends from a held
// one, so unlocking a parent covers its variants. A hash that is neither a weapon nor an item
// blueprint gives false, even if it is in the table.
bool Talmor_GeneralGameSettings::IsWeaponUnlocked(u32 uWeaponHash) const
{
    const Kelto_Blueprint* pxWeapon = Kelto_Blueprint_System::GetBlueprint(WEAPON_BLUEPRINT_TYPE, uWeaponHash);
    u32 uType = WEAPON_BLUEPRINT_TYPE;
    if (!pxWeapon)
    {
        pxWeapon = Kelto_Blueprint_System::GetBlueprint(ITEM_BLUEPRINT_TYPE, uWeaponHash);
        // The type has to change along with the blueprint, as IsChildOf below is asked about
        // ancestors of that same type.
        uType = ITEM_BLUEPRINT_TYPE;
    }
    if (!pxWeapon)
        return false;
    for (u32 uSlot : m_auUnlockedWeapons)
        if (uSlot != 0 && (uSlot == uWeaponHash || pxWeapon->IsChildOf(uType, uSlot, false)))
            return true;
    return false;
}

// Follows the same parent rule as IsWeaponUnlocked, but looks only among weapon blueprints, so a
// hash that exists only as an item gives false.
bool Talmor_GeneralGameSettings::IsNewWeapon(u32 uWeaponHash) const
{
    const Kelto_Blueprint* pxWeapon = Kelto_Blueprint_System::GetBlueprint(WEAPON_BLUEPRINT_TYPE, uWeaponHash);
    if (!pxWeapon)
        return false;
    for (u32 uSlot : s_auNewWeapons)
        if (uSlot != 0 && (uSlot == uWeaponHash || pxWeapon->IsChildOf(WEAPON_BLUEPRINT_TYPE, uSlot, false)))
            return true;
    return false;
}

void Talmor_GeneralGameSettings::ClearNewWeapons()
{
    std::memset(s_auNewWeapons, 0, sizeof(s_auNewWeapons));
}

u32 Talmor_GeneralGameSettings::GetNewWeapon(u32 uIndex)
{
    return uIndex < NUM_WEAPONS ? s_auNewWeapons[uIndex] : 0;
}

// Decides whether SetGeneralGameSettings marks the profile as changed, so a new field must be
// added here as well. Fields are compared one by one because the bool arrays can leave padding
// between members, whose bytes a memcmp over the whole object would also compare.
bool Talmor_GeneralGameSettings::operator==(const Talmor_GeneralGameSettings& rxOther) const
{
    return std::memcmp(m_abBottles, rxOther.m_abBottles, sizeof(m_abBottles)) == 0 &&
           std::memcmp(m_abGold, rxOther.m_abGold, sizeof(m_abGold)) == 0 && m_uDay == rxOther.m_uDay &&
           m_uMonth == rxOther.m_uMonth && m_uYear == rxOther.m_uYear &&
           m_uLastSinglePlayerLevel == rxOther.m_uLastSinglePlayerLevel &&
           m_uFurthestSinglePlayerLevel == rxOther.m_uFurthestSinglePlayerLevel &&
           m_uLastCoopLevel == rxOther.m_uLastCoopLevel && m_uFurthestCoopLevel == rxOther.m_uFurthestCoopLevel &&
           std::memcmp(m_abCompletedOnHard, rxOther.m_abCompletedOnHard, sizeof(m_abCompletedOnHard)) == 0 &&
           std::memcmp(m_abOverWatchCompleted, rxOther.m_abOverWatchCompleted, sizeof(m_abOverWatchCompleted)) == 0 &&
           std::memcmp(m_auHighestScores, rxOther.m_auHighestScores, sizeof(m_auHighestScores)) == 0 &&
           std::memcmp(m_auUnlockedWeapons, rxOther.m_auUnlockedWeapons, sizeof(m_auUnlockedWeapons)) == 0 &&
           m_bSubtitles == rxOther.m_bSubtitles && m_bShakes == rxOther.m_bShakes &&
           m_bTutorials == rxOther.m_bTutorials &&
           std::memcmp(m_abOptionFlags, rxOther.m_abOptionFlags, sizeof(m_abOptionFlags)) == 0 &&
           m_uNumOptionFlags == rxOther.m_uNumOptionFlags &&
           std::memcmp(m_auDifficulties, rxOther.m_auDifficulties, sizeof(m_auDifficulties)) == 0;
}

// The order and width of each value are the file format, and ReadFromChunkStream must take them in
// the same sequence. A new or removed field needs a higher RECORD_VERSION and a matching version
// test there.
void Talmor_GeneralGameSettings::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << RECORD_VERSION << NUM_OPTION_FLAGS;
    WriteArray(rxStream, m_abOptionFlags, NUM_OPTION_FLAGS);
    rxStream << m_bTutorials << m_bSubtitles << m_bShakes;
    WriteArray(rxStream, m_abBottles, NUM_BOTTLES);
    WriteArray(rxStream, m_abGold, NUM_GOLD);
    rxStream << m_uDay << m_uMonth << m_uYear << m_uLastSinglePlayerLevel << m_uFurthestSinglePlayerLevel
             << m_uLastCoopLevel << m_uFurthestCoopLevel;
    WriteArray(rxStream, m_auDifficulties, NUM_DIFFICULTIES);
    WriteArray(rxStream, m_abCompletedOnHard, NUM_LEVELS);
    WriteArray(rxStream, m_abOverWatchCompleted, NUM_OVERWATCH_LEVELS);
    WriteArray(rxStream, m_auUnlockedWeapons, NUM_WEAPONS);
    WriteArray(rxStream, m_auHighestScores, NUM_LEVELS);
}

// Accepts versions 12 to 28 and reads just the fields that the given version contains; the others
// keep the values they had before the call. A version 22 record, for example, has flags, options,
// bottles, date, levels, difficulties and two retired values, but no gold, hard completions,
// weapons or scores.
bool Talmor_GeneralGameSettings::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion <= 11 || uVersion > RECORD_VERSION)
    {
        KELTO_ASSERT(false, "Unhandled Game General Settings Version.");
        return false;
    }
    if (uVersion >= 20)
    {
        u32 uCount = 0;
        rxStream >> uCount;
        // Flags beyond the known nine are read past; a count longer than the record is damage.
        if (uCount > rxStream.GetBytesLeft())
        {
            KELTO_ASSERT(false, "Unhandled Game General Settings Version.");
            return false;
        }
        for (u32 u = 0; u < uCount; ++u)
        {
            bool bFlag = false;
            rxStream >> bFlag;
            if (u < NUM_OPTION_FLAGS)
                m_abOptionFlags[u] = bFlag;
        }
    }
    // The tests follow the order in the stream, not the order of the versions: m_bTutorials needs
    // version 19 yet comes before m_bSubtitles, which needs only 13. Sorting them by version would
    // misread the record.
    if (uVersion >= 19)
        rxStream >> m_bTutorials;
    if (uVersion >= 13)
        rxStream >> m_bSubtitles;
    if (uVersion >= 22)
        rxStream >> m_bShakes;
    if (uVersion >= 14)
        ReadArray(rxStream, m_abBottles, NUM_BOTTLES);
    if (uVersion >= 28)
        ReadArray(rxStream, m_abGold, NUM_GOLD);
    if (uVersion >= 15)
        rxStream >> m_uDay >> m_uMonth >> m_uYear;
    if (uVersion >= 16)
        rxStream >> m_uLastSinglePlayerLevel;
    if (uVersion >= 18)
        rxStream >> m_uFurthestSinglePlayerLevel >> m_uLastCoopLevel >> m_uFurthestCoopLevel;
    if (uVersion >= 17)
        ReadArray(rxStream, m_auDifficulties, NUM_DIFFICULTIES);
    // Versions 21 to 24 carried two values here that are no longer used. They must still be read,
    // or the hard completions that follow in versions 23 and 24 would start eight bytes early.
    if (uVersion >= 21 && uVersion < 25)
    {
        u32 auRetired[2];
        ReadArray(rxStream, auRetired, 2);
    }
    if (uVersion >= 23)
        ReadArray(rxStream, m_abCompletedOnHard, NUM_LEVELS);
    if (uVersion >= 24)
        ReadArray(rxStream, m_abOverWatchCompleted, NUM_OVERWATCH_LEVELS);
    // Fills the table directly instead of calling UnlockWeapon, so weapons from a save do not show
    // up as newly unlocked.
    if (uVersion >= 26)
        ReadArray(rxStream, m_auUnlockedWeapons, NUM_WEAPONS);
    if (uVersion >= 27)
        ReadArray(rxStream, m_auHighestScores, NUM_LEVELS);
    return true;
}

// ---------------------------------------------------------------------------
// Profile.

Talmor_PlayerProfile::Talmor_PlayerProfile()
{
    // The global profile is built during static initialisation, so this sets plain values only.
    // Sensitivities start from the struct's 0.5; the blueprint's defaults arrive with
    // ResetToDefaults or a load.
    for (f32& rfVolume : m_afVolumes)
        rfVolume = 1.0f;
}

// All six pointers are written unconditionally and must not be null. Each value has its own
// fallback, used when the blueprint or just that entry is absent.
void Talmor_PlayerProfile::GetSensitivityLimits(f32* pfMax1, f32* pfMax2, f32* pfMin1, f32* pfMin2, f32* pfDefault1,
                                                f32* pfDefault2)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(CONTROL_BLUEPRINT_TYPE, CONTROL_BLUEPRINT);
    // The maxima are read first because a missing default becomes half of its maximum: a blueprint
    // that gives only a maximum of 4.0 yields a default of 2.0, and no blueprint at all yields
    // 0.5.
    const f32 fMax1 = pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(0x61CA528Bu, 1.0f) : 1.0f;
    const f32 fMax2 = pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(0x697BF7EAu, 1.0f) : 1.0f;
    *pfMax1 = fMax1;
    *pfMax2 = fMax2;
    *pfMin1 = pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(0x1F9A5E79u, 0.1f) : 0.1f;
    *pfMin2 = pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(0x274C03D8u, 0.1f) : 0.1f;
    *pfDefault1 = pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(0xAB311FE8u, fMax1 * 0.5f) : fMax1 * 0.5f;
    *pfDefault2 = pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(0xB2E2C547u, fMax2 * 0.5f) : fMax2 * 0.5f;
}

void Talmor_PlayerProfile::ResetControls()
{
    f32 fMax1, fMax2, fMin1, fMin2;
    m_xControls = Talmor_PlayerProfile_ControlSettings();
    // Writes the tuned defaults straight into the two sensitivities, so it must come after the
    // struct is replaced. The limits are fetched only because the function fills every output.
    GetSensitivityLimits(&fMax1, &fMax2, &fMin1, &fMin2, &m_xControls.fFirstSensitivity, &m_xControls.fSecondSensitivity);
}

// Writes the fields directly rather than through the setters, so m_bChanged is not set and the
// sound, shake and input systems are not told. The lifetime statistics and the two saved flags are
// kept.
void Talmor_PlayerProfile::ResetToDefaults()
{
    m_xGeneral.Reset();
    for (f32& rfVolume : m_afVolumes)
        rfVolume = 1.0f;
    m_xDisplay.Reset();
    ResetControls();
}

void Talmor_PlayerProfile::RegisterConsoleItems()
{
    Kelto_CommandConsole::AddCmd_Void(u"Profile.CMD.GetCurrentCoopDifficulty", &Command_GetCurrentCoopDifficulty);
    Kelto_CommandConsole::AddCmd_Void(u"Profile.CMD.GetCurrentDifficulty", &Command_GetCurrentDifficulty);
    Kelto_CommandConsole::AddCmd_Void(u"Profile.CMD.GetCurrentCoopDifficultyString",
                                      &Command_GetCurrentCoopDifficultyString);
    Kelto_CommandConsole::AddCmd_Void(u"Profile.CMD.GetCurrentDifficultyString", &Command_GetCurrentDifficultyString);
    Kelto_CommandConsole::AddCmd_Void(u"Profile.CMD.NewWeaponUnlocked", &Command_NewWeaponUnlocked);
    Kelto_CommandConsole::AddCmd_UInt(u"Profile.CMD.NewWeaponPop", &Command_NewWeaponPop);
    Kelto_CommandConsole::AddCmd_Void(u"Profile.Cheat.UnlockAll", &Command_UnlockAll);
    Talmor_PlayerProfileLoadAndSave::RegisterConsoleItems();
    // Registers the address of the live field. It stays valid for the global profile, because new
    // settings are copied into m_xGeneral and never replace the object.
    Kelto_CommandConsole::AddVar_Bool(u"Profile.TutorialsEnabled", &m_xGeneral.m_bTutorials);
}

void Talmor_PlayerProfile::SetGeneralGameSettings(const Talmor_GeneralGameSettings& rxSettings)
{
    if (!(m_xGeneral == rxSettings))
        m_bChanged = true;
    // From here on the steps run even when nothing differs: ApplyAll passes in the values already
    // held and relies on them being sent to the systems.
    m_xGeneral = rxSettings;
    Kelto_Dialogue_System::SetSubtitlesEnabled(m_xGeneral.m_bSubtitles);
    Kelto_Shake_System::SetVibrationEnabled(m_xGeneral.m_bShakes);
    if (!m_xGeneral.m_bShakes)
        Kelto_Shake_System::StopAllShakes();
}

bool Talmor_PlayerProfile::IsTutorialSeen(u32 uID) const
{
    return uID >= Talmor_GeneralGameSettings::NUM_OPTION_FLAGS || m_xGeneral.m_abOptionFlags[uID];
}

void Talmor_PlayerProfile::SetTutorialSeen(u32 uID, bool bSeen)
{
    if (uID >= Talmor_GeneralGameSettings::NUM_OPTION_FLAGS)
        return;
    if (m_xGeneral.m_abOptionFlags[uID] != bSeen)
        m_bChanged = true;
    m_xGeneral.m_abOptionFlags[uID] = bSeen;
}

// pfVolumes must point to four floats in the order of SOUND_CATEGORIES. It must not be the pointer
// from GetSoundSettings, since memcpy does not allow source and destination to overlap.
void Talmor_PlayerProfile::SetSoundSettings(const f32* pfVolumes)
{
    if (std::memcmp(m_afVolumes, pfVolumes, sizeof(m_afVolumes)) != 0)
        m_bChanged = true;
    std::memcpy(m_afVolumes, pfVolumes, sizeof(m_afVolumes));
    // A category without a mixer is skipped, but its volume has already been stored and will be
    // saved.
    for (u32 u = 0; u < NUM_SOUND_CATEGORIES; ++u)
        if (Kelto_Sound_Mixer_Channel* pxChannel = Kelto_Sound_Mixer_System::FindMixer(SOUND_CATEGORIES[u]))
            pxChannel->SetVolume(m_afVolumes[u]);
}

void Talmor_PlayerProfile::SetDisplaySettings(const Talmor_PlayerProfile_DisplaySettings& rxDisplay)
{
    // Compares the bits, so a value that is not a number equals itself and does not mark the
    // profile as changed. Only the float is compared and copied, because the class has virtual
    // methods and its object also holds a hidden pointer.
    if (std::memcmp(&m_xDisplay.m_fValue, &rxDisplay.m_fValue, sizeof(f32)) != 0)
        m_bChanged = true;
    m_xDisplay.m_fValue = rxDisplay.m_fValue;
}

void Talmor_PlayerProfile::SetControlSettings(const Talmor_PlayerProfile_ControlSettings& rxControls)
{
    // Compared by member because the struct can have padding after bInvertLook, whose bytes mean
    // nothing.
    if (m_xControls.iControlScheme != rxControls.iControlScheme || m_xControls.bInvertLook != rxControls.bInvertLook ||
        std::memcmp(&m_xControls.fFirstSensitivity, &rxControls.fFirstSensitivity, sizeof(f32)) != 0 ||
        std::memcmp(&m_xControls.fSecondSensitivity, &rxControls.fSecondSensitivity, sizeof(f32)) != 0)
        m_bChanged = true;
    m_xControls = rxControls;
    // The local player's bindings follow the new scheme.
    if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
        if (Talmor_Actor_InputHandler* pxInput = pxPlayer->GetInputHandler())
            pxInput->RebuildControlMaps();
}

// Sends the held values through the setters. Since each setter then finds its value unchanged,
// loading a profile does not mark it as changed.
void Talmor_PlayerProfile::ApplyAll()
{
    const Talmor_GeneralGameSettings xGeneral = m_xGeneral;
    const Talmor_PlayerProfile_ControlSettings xControls = m_xControls;
    f32 afVolumes[NUM_SOUND_CATEGORIES];
    // SetSoundSettings copies with memcpy into m_afVolumes, so it needs a separate source array.
    // The display value can be passed directly, as its setter only assigns one float to itself.
    std::memcpy(afVolumes, m_afVolumes, sizeof(afVolumes));
    SetGeneralGameSettings(xGeneral);
    SetSoundSettings(afVolumes);
    SetDisplaySettings(m_xDisplay);
    SetControlSettings(xControls);
}

void Talmor_PlayerProfile::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << VERSION << m_bSavedFlagA << m_bSavedFlagB;
    m_xGeneral.WriteToChunkStream(rxStream);
    // The sub-records use different types for their headers: an unsigned 32-bit version and an
    // 8-bit count here, signed 32-bit versions for display and controls. The literal's suffix and
    // the casts choose the stream operator and so must agree with the variables in the Read
    // methods.
    rxStream << 2u << (u8)NUM_SOUND_CATEGORIES;
    WriteArray(rxStream, m_afVolumes, NUM_SOUND_CATEGORIES);
    rxStream << (s32)3 << m_xDisplay.m_fValue;
    rxStream << (s32)3 << m_xControls.iControlScheme << m_xControls.bInvertLook << m_xControls.fFirstSensitivity
             << m_xControls.fSecondSensitivity;
    Talmor_PlayerStats::WriteToChunkStream(m_xLifetimeStats, rxStream);
}

bool Talmor_PlayerProfile::ReadSound(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    u8 ucCount = 0;
    rxStream >> uVersion;
    if (uVersion != 1 && uVersion != 2)
    {
        KELTO_ASSERT(false, "Unhandled Game Sound Options Cloud Version.");
        return false;
    }
    rxStream >> ucCount;
    // Each stored entry is read even beyond the four known categories, because the display record
    // starts right after the last one. With a count of 6, entries 4 and 5 are read and dropped;
    // with a count of 2, the last two volumes keep their values.
    for (u32 u = 0; u < ucCount; ++u)
    {
        // Version 1 stored one byte per category. These bytes are not converted: each known
        // category goes to full volume instead.
        if (uVersion == 1)
        {
            u8 ucDropped = 0;
            rxStream >> ucDropped;
            if (u < NUM_SOUND_CATEGORIES)
                m_afVolumes[u] = 1.0f;
            continue;
        }
        f32 fVolume = 0.0f;
        rxStream >> fVolume;
        if (u < NUM_SOUND_CATEGORIES)
            m_afVolumes[u] = fVolume;
    }
    return true;
}

bool Talmor_PlayerProfile::ReadDisplay(Kelto_Chunk_Stream& rxStream)
{
    s32 iVersion = 0;
    rxStream >> iVersion;
    if (iVersion < 1 || iVersion > 3)
    {
        KELTO_ASSERT(false, "Unhandled Game General Settings Cloud Version.");
        return false;
    }
    rxStream >> m_xDisplay.m_fValue;
    // Only version 2 has these thirteen extra values. Nothing is kept, but the sequence of types
    // must stay as it is, since each type decides how far the stream moves on before the controls
    // record.
    if (iVersion == 2)
    {
        u32 uDropped = 0;
        s32 iDropped = 0;
        bool bDropped = false;
        rxStream >> uDropped >> uDropped >> uDropped >> iDropped >> iDropped;
        rxStream >> bDropped >> bDropped >> bDropped >> bDropped >> uDropped >> bDropped >> bDropped >> uDropped;
    }
    return true;
}

bool Talmor_PlayerProfile::ReadControls(Kelto_Chunk_Stream& rxStream)
{
    s32 iVersion = 0;
    rxStream >> iVersion;
    if (iVersion < 1 || iVersion > 3)
    {
        KELTO_ASSERT(false, "Unhandled Game General Settings Cloud Version.");
        return false;
    }
    f32 fMax1, fMax2, fMin1, fMin2, fDefault1, fDefault2;
    GetSensitivityLimits(&fMax1, &fMax2, &fMin1, &fMin2, &fDefault1, &fDefault2);
    rxStream >> m_xControls.iControlScheme >> m_xControls.bInvertLook;
    // Version 1 holds one float here and version 2 holds two, so the version number doubles as the
    // loop count. The old values are discarded in favour of the current defaults.
    if (iVersion < 3)
    {
        f32 fDropped = 0.0f;
        for (s32 i = 0; i < iVersion; ++i)
            rxStream >> fDropped;
        m_xControls.fFirstSensitivity = fDefault1;
        m_xControls.fSecondSensitivity = fDefault2;
        return true;
    }
    rxStream >> m_xControls.fFirstSensitivity >> m_xControls.fSecondSensitivity;
    // Written this way so that a value that is not a number is out of range too.
    if (!(m_xControls.fFirstSensitivity >= fMin1 && m_xControls.fFirstSensitivity <= fMax1))
        m_xControls.fFirstSensitivity = fDefault1;
    if (!(m_xControls.fSecondSensitivity >= fMin2 && m_xControls.fSecondSensitivity <= fMax2))
        m_xControls.fSecondSensitivity = fDefault2;
    return true;
}

void Talmor_PlayerProfile::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    // Profile versions start at 100000. Anything lower is left without a message, and with nothing
    // read there is nothing to apply.
    if (uVersion < 100000)
        return;
    if (uVersion > VERSION)
    {
        KELTO_ASSERT(false, "Unhandled profile Settings Cloud Version.");
    }
    else
    {
        // Version 100000 has neither flag, 100001 only the first and 100002 both. Reading a flag
        // that is absent would take a byte from the general settings record.
        if (uVersion >= 100001)
            rxStream >> m_bSavedFlagA;
        if (uVersion >= 100002)
            rxStream >> m_bSavedFlagB;
        // Records carry no length: after one of an unknown version the bytes that follow are
        // not the next record, so reading stops there and the rest keep their values.
        if (m_xGeneral.ReadFromChunkStream(rxStream) && ReadSound(rxStream) && ReadDisplay(rxStream) &&
            ReadControls(rxStream))
            Talmor_PlayerStats::ReadFromChunkStream(m_xLifetimeStats, rxStream);
    }
    // Also runs after a read that stopped early, so the systems match whatever was taken in. If
    // the display version is unknown, for example, the general and sound settings are the loaded
    // ones while display, controls and statistics are as before.
    ApplyAll();
}
