#ifndef TALMOR_SETTINGS_H
#define TALMOR_SETTINGS_H

// The settings of the game being played. Their values live in console variables, so
// configuration files, the console and the menu pages read and write them by name. The
// module also builds and applies the session block a hosted game advertises.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Blueprint;
struct Kelto_NetAddress;
class Talmor_Asset_Metadata_Level;

// The session block: u32 size (136), level path (96 bytes, NUL-terminated), session text
// (32 bytes, NUL-terminated), u32 difficulty hash, little-endian.
struct Talmor_Settings_NetworkSession
{
    static constexpr u32 SIZE = 136;
    static constexpr u32 LEVEL_PATH_OFFSET = 4;
    static constexpr u32 LEVEL_PATH_SIZE = 96;
    static constexpr u32 TEXT_OFFSET = 100;
    static constexpr u32 TEXT_SIZE = 32;
    static constexpr u32 DIFFICULTY_OFFSET = 132;
    u8 aucBytes[SIZE];
};
static_assert(sizeof(Talmor_Settings_NetworkSession) == 136, "the session block is a 136-byte wire format");

class Talmor_Settings
{
public:
    static constexpr u32 NUM_GAMETYPES = 4;
    static constexpr u32 LEVEL_PATH_SIZE = 96;

    static void RegisterConsoleItems();
    // Back to the values of a freshly started program (used between test runs).
    static void ResetState();

    static bool IsServer();
    static void SetIsServer(bool bServer);
    static bool IsSinglePlayer();
    static void SetIsSinglePlayer(bool bSinglePlayer);
    static bool IsMultiplayer();
    // The frontend's mark of a networked session kind; network placement keeps remote actors out of the
    // local player's body only then.
    static bool GetSessionFlag();
    static void SetSessionFlag(bool bSet);
    static bool IsGameEnding();
    static void SetIsGameEnding(bool bEnding);
    static u32 GetGameType();
    static void SetGameType(u32 uGameType);
    static bool IsCoopGame();
    static bool IsStandardCoopLevel();
    // Every level start clears it.
    static bool IsCompetitiveLevel();
    static void SetCompetitiveLevel(bool bCompetitive);
    static void SetWindSpeedStrength(u32 uStrength);
    static u32 GetWindSpeedStrength();
    static void SetNumOfTeams(u32 uNumTeams);
    static u32 GetNumOfTeams();
    static void SetChallengeMode(bool bOn);
    static bool IsChallengeMode();
    static bool UseWind();
    // "Player.ShowHeartRate": the heart rate as debug text.
    static bool IsShowHeartRate();
    static void SetUseWind(bool bUseWind);
    static bool UseBulletDrop();
    // "Talmor.ScopeGlint.Enabled".
    static bool IsScopeGlintEnabled();
    static void SetScopeGlintEnabled(bool bEnabled);
    static void SetUseBulletDrop(bool bUseBulletDrop);
    static bool IsFriendlyFireOn();
    static void SetFriendlyFire(bool bOn);
    // The local player's team as the lobby gave it; NO_LOCAL_TEAM when it gave none.
    static constexpr u8 NO_LOCAL_TEAM = 4;
    static u8 GetLocalTeam();
    static void SetLocalTeam(u8 ucTeam);
    static bool IsTeamGameType(u32 uGameType);

    static void SetLevel(const char* szPath);
    static const char* GetLevel();
    static u32 GetLevelID();
    static u32 GetLevelShortNameHash();
    static Talmor_Asset_Metadata_Level* FindLevelByID(u32 uLevelID);
    static u32 HashPathWithoutExtension(const char* szPath);
    static u32 HashLevelName(const char* szPath);
    static u32 HashLevelShortName(const char* szPath);

    static void SetDifficulty(u32 uDifficultyHash);
    static void SetWeaponDifficulty(u32 uHash);
    static void SetTacticalDifficulty(u32 uHash);
    static void SetAIDifficulty(u32 uHash);
    // Chooses the current difficulty again once a level's data is loaded, when that data holds it.
    static void ApplyLoadedDifficulty();
    static const Kelto_Blueprint* GetWeaponDifficultyBlueprint();
    static const Kelto_Blueprint* GetTacticalDifficultyBlueprint();
    static const Kelto_Blueprint* GetAIDifficultyBlueprint();
    static u32 GetDifficulty();
    static f32 GetTacticalDifficultyValue();

    static void FillNetworkSession(Talmor_Settings_NetworkSession& rxBlock);
    // Refuses (false, nothing applied) a block of the wrong size or whose level path is not
    // the file of a known level.
    static bool ApplyNetworkSession(const Talmor_Settings_NetworkSession& rxBlock);
    static bool IsValidNetworkSession(const Talmor_Settings_NetworkSession& rxBlock);
    // The fields of a block ("invalid" and 0 for an invalid one); the texts are copied into
    // the caller's buffer of uSize characters.
    static void GetSessionLevelPath(const Talmor_Settings_NetworkSession& rxBlock, char* szOut, u32 uSize);
    static void GetSessionTextOf(const Talmor_Settings_NetworkSession& rxBlock, char* szOut, u32 uSize);
    static u32 GetSessionDifficulty(const Talmor_Settings_NetworkSession& rxBlock);
    static void SetSessionText(const char* szText);
    static const char* GetSessionText();
    static void SetServerAddressText(const char* szText);
    static void SetServerAddressFromNetworkAddress(const Kelto_NetAddress& rxAddress, u16 usPort);
    static const char* GetServerAddressText();
};

#endif
