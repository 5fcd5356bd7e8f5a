#ifndef TALMOR_PLAYERPROFILE_H
#define TALMOR_PLAYERPROFILE_H

// The player's persistent record: progress, collectibles, unlocked weapons, difficulty
// choices, control, display and sound options and the lifetime statistics. One global
// instance; the profile load-and-save module writes and reads it as a chunk stream.

#include "kelto/independent/core/kelto_types.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"

class Kelto_Chunk_Stream;

class Talmor_GeneralGameSettings
{
public:
    static constexpr u32 NUM_BOTTLES = 37;
    static constexpr u32 NUM_GOLD = 100;
    static constexpr u32 NUM_LEVELS = 11;
    static constexpr u32 NUM_OVERWATCH_LEVELS = 3;
    static constexpr u32 NUM_WEAPONS = 32;
    static constexpr u32 NUM_OPTION_FLAGS = 9;
    static constexpr u32 NUM_DIFFICULTIES = 8;
    static constexpr u32 RECORD_VERSION = 28;
    static constexpr u32 DEFAULT_LOADOUT = 0x6CAD882Eu;

    Talmor_GeneralGameSettings();
    void Reset();

    bool GetBottleFound(u32 uIndex) const;
    void FindBottle(u32 uIndex);
    u32 GetNumBottlesFound() const;
    bool GetGoldFound(u32 uIndex) const;
    void FindGold(u32 uIndex);
    u32 GetNumGoldFound() const;
    bool GetLevelCompletedOnHard(u32 uIndex) const;
    void SetLevelCompletedOnHard(u32 uIndex);
    bool GetOverWatchLevelComplete(u32 uIndex) const;
    void SetOverWatchLevelComplete(u32 uIndex);
    u32 GetLevelHighestScore(u32 uIndex) const;
    void SetLevelHighestScore(u32 uIndex, u32 uScore);
    void SetLevelReached(u32 uLevelID);
    int GetFurthestLevelIndex() const;
    void UnlockWeapon(u32 uWeaponHash);
    void UnlockLoadout(u32 uLoadoutHash);
    bool IsWeaponUnlocked(u32 uWeaponHash) const;
    bool IsNewWeapon(u32 uWeaponHash) const;
    static void ClearNewWeapons();
    static u32 GetNewWeapon(u32 uIndex);

    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    // False for a version it cannot read (the block is then unchanged).
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

    bool operator==(const Talmor_GeneralGameSettings& rxOther) const;

    bool m_abBottles[NUM_BOTTLES];
    bool m_abGold[NUM_GOLD];
    u32 m_uDay;
    u32 m_uMonth;
    u32 m_uYear;
    u32 m_uLastSinglePlayerLevel;
    u32 m_uFurthestSinglePlayerLevel;
    u32 m_uLastCoopLevel;
    u32 m_uFurthestCoopLevel;
    bool m_abCompletedOnHard[NUM_LEVELS];
    bool m_abOverWatchCompleted[NUM_OVERWATCH_LEVELS];
    u32 m_auHighestScores[NUM_LEVELS];
    u32 m_auUnlockedWeapons[NUM_WEAPONS];
    bool m_bSubtitles;
    bool m_bShakes;
    bool m_bTutorials;
    bool m_abOptionFlags[NUM_OPTION_FLAGS];
    u32 m_uNumOptionFlags;
    u32 m_auDifficulties[NUM_DIFFICULTIES];
};

struct Talmor_PlayerProfile_ControlSettings
{
    s32 iControlScheme = 0;
    bool bInvertLook = false;
    f32 fFirstSensitivity = 0.5f;
    f32 fSecondSensitivity = 0.5f;
};

class Talmor_PlayerProfile_DisplaySettings
{
public:
    virtual ~Talmor_PlayerProfile_DisplaySettings() {}
    virtual void Reset() { m_fValue = 0.5f; }
    f32 m_fValue = 0.5f;
};

class Talmor_PlayerProfile
{
public:
    static constexpr u32 VERSION = 100002;
    static constexpr u32 PADDED_SAVE_DATA_SIZE = 2048;
    static constexpr u32 NUM_SOUND_CATEGORIES = 4;
    static const u32 SOUND_CATEGORIES[NUM_SOUND_CATEGORIES];

    Talmor_PlayerProfile();

    void ResetToDefaults();
    // The general settings' commands, then "Profile.TutorialsEnabled".
    void RegisterConsoleItems();

    void SetGeneralGameSettings(const Talmor_GeneralGameSettings& rxSettings);
    void SetSoundSettings(const f32* pfVolumes);
    void SetDisplaySettings(const Talmor_PlayerProfile_DisplaySettings& rxDisplay);
    // The local player's first-person control map, whose bindings the control settings show; null without one.
    void SetControlMap(void* pxMap) { m_pxControlMap = pxMap; }
    void* GetControlMap() const { return m_pxControlMap; }
    void SetControlSettings(const Talmor_PlayerProfile_ControlSettings& rxControls);

    Talmor_GeneralGameSettings& GetGeneralGameSettings() { return m_xGeneral; }
    // The tutorial prompts seen, one of the nine option flags per prompt ID 0 to 8; higher IDs count as
    // seen and are not kept.
    bool IsTutorialSeen(u32 uID) const;
    void SetTutorialSeen(u32 uID, bool bSeen);
    const f32* GetSoundSettings() const { return m_afVolumes; }
    const Talmor_PlayerProfile_DisplaySettings& GetDisplaySettings() const { return m_xDisplay; }
    const Talmor_PlayerProfile_ControlSettings& GetControlSettings() const { return m_xControls; }
    Talmor_PlayerStats_Table& GetLifetimeStats() { return m_xLifetimeStats; }
    bool IsChanged() const { return m_bChanged; }
    u8 GetValidMark() const { return m_ucValid; }
    void SetValidMark(u8 ucValid) { m_ucValid = ucValid; }

    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

    // The control tuning blueprint's limits and defaults (1.0, 0.1 and 0.5 without it).
    static void GetSensitivityLimits(f32* pfMax1, f32* pfMax2, f32* pfMin1, f32* pfMin2, f32* pfDefault1,
                                     f32* pfDefault2);

    // The two saved bytes: the tutorial question was asked, and the last mission was completed
    // (the difficulty page reads both).
    void SetCompletedLastMission(bool bCompleted) { m_bSavedFlagB = bCompleted; }
    bool HasCompletedLastMission() const { return m_bSavedFlagB; }

    bool m_bSavedFlagA = false;
    bool m_bSavedFlagB = false;

private:
    void ApplyAll();
    bool ReadSound(Kelto_Chunk_Stream& rxStream);
    bool ReadDisplay(Kelto_Chunk_Stream& rxStream);
    bool ReadControls(Kelto_Chunk_Stream& rxStream);
    void ResetControls();

    u8 m_ucValid = 1;
    bool m_bChanged = false;
    Talmor_GeneralGameSettings m_xGeneral;
    f32 m_afVolumes[NUM_SOUND_CATEGORIES];
    Talmor_PlayerProfile_DisplaySettings m_xDisplay;
    Talmor_PlayerProfile_ControlSettings m_xControls;
    Talmor_PlayerStats_Table m_xLifetimeStats;
    void* m_pxControlMap = nullptr;
    u32 m_uReserved = 0;
};

extern Talmor_PlayerProfile g_xPlayerProfile;

#endif
