#ifndef TALMOR_FRONTEND_LOBBY_H
#define TALMOR_FRONTEND_LOBBY_H

// The game's side of the online lobby: the host settings (players, slots, map, game
// type, match rules), the lobby made from them with its published attributes and
// rules, a joined lobby's settings applied on clients, the automatic start countdown
// and the decision whether and when a match may start; its answers to the lobby and
// matchmaking events with the short log of matchmaking progress; and the console items
// through which the lobby, game-create filter and browse pages reach it. A static
// module; main thread.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_Lobby_Attributes;
struct Kelto_Lobby_SearchCriterion;
struct Kelto_Lobby_SearchResult;

constexpr u32 TALMOR_LOBBY_MIN_PLAYERS = 1;
constexpr u32 TALMOR_LOBBY_MAX_PLAYERS = 2;
constexpr u32 TALMOR_LOBBY_NUM_ATTRIBUTES = 5;

// Published unchanged as the 32-byte data block of the lobby's attributes: a wire
// format, little-endian, written field by field.
struct Talmor_FrontEnd_LobbyGameRules
{
    static constexpr u32 SIZE = 32;
    static constexpr u32 DEFAULT_DIFFICULTY = 0xBFBE8F75;

    u8 ucDedicated = 0; // the host has no local player
    u8 ucChallengeMode = 0;
    bool bBulletDrop = true;
    bool bFriendlyFire = false;
    u32 uTimeLimitSeconds = 0;
    u32 uScoreLimit = 0;
    u32 uRespawnTimeSeconds = 5;
    f32 fMatchStartTime = 0.0f; // synchronised network seconds; 0 = no countdown
    u32 uWindSpeedStrength = 0;
    u32 uDifficulty = DEFAULT_DIFFICULTY;

    void Write(u8* pucOut) const; // SIZE bytes; the last four stay as they are
    void Read(const u8* pucIn);
};

struct Talmor_FrontEnd_LobbyHostSettings
{
    u32 uMaxPlayers = TALMOR_LOBBY_MAX_PLAYERS;
    u32 uPrivateSlots = 0;
    bool bPublic = true;
    u8 ucGameType = 0;
    u32 uMap = 0; // map ID of the level metadata
    Talmor_FrontEnd_LobbyGameRules xRules;
};

class Talmor_FrontEnd_Lobby
{
public:
    static constexpr f32 START_COUNTDOWN_SECONDS = 5.0f;
    static constexpr f32 PUBLISH_INTERVAL_SECONDS = 0.25f;
    static constexpr f32 START_GRACE_SECONDS = 1.0f;
    static constexpr u32 TEXT_PAGE = 0x0033155F;
    static constexpr u32 NUM_PING_TIMES = 100;
    // The local player's lobby data bytes this module uses.
    static constexpr u32 CLIENTDATA_ROLE = 0;
    static constexpr u32 CLIENTDATA_LOBBY_STATE = 1;
    static constexpr u32 CLIENTDATA_CAMPAIGN = 2;
    static constexpr u8 ROLE_NONE = 2;
    static constexpr u32 MATCHMAKING_OUTPUT_ENTRIES = 10;
    static constexpr u32 MATCHMAKING_OUTPUT_LENGTH = 100;
    static constexpr f32 MATCHMAKING_MESSAGE_DELAY_SECONDS = 2.0f;
    static constexpr u32 SCORE_LIMIT_TEXT_LENGTH = 10;
    // The game type that stands for "none" (the browse filter's "any").
    static constexpr u8 NO_GAMETYPE = 4;

    static bool Initialise();
    static void Shutdown(bool bShutdownLobbySystem);
    static bool IsInitialised();
    // True when the machine has a local player, for whom the frontend's pages go online
    // (bring the link up, create or search for a lobby, start matchmaking). The dedicated
    // server has none: its own hosting does that.
    static bool HasLocalPlayer();
    // True when the hosting state must leave the lobby: the match started or the lobby failed.
    static bool Update();
    static bool HasFailed();
    static void ClearMatchStarted();
    static bool IsMatchStarted();

    static void CreateLobbyFromHostSettings();
    static void ResetHostSettings();
    static const Talmor_FrontEnd_LobbyHostSettings& GetHostSettings();

    static void SetMaxPlayers(u32 uMaxPlayers);
    static u32 GetMaxPlayers();
    static u32 GetTimeLimitSeconds();
    static u32 GetScoreLimit();
    static bool CanStartGame();
    static u32 StartGame();
    static void SetMap(u32 uMap);
    static void SetGameType(u8 ucGameType);
    static void SetTimeLimit(u32 uSeconds);
    static void SetScoreLimit(u32 uScore);
    static void SetDifficulty(u32 uDifficultyHash);
    static void SetNumTeams(u8 ucNumTeams);
    static void ResetMatchStart();
    static void SetDefaultGameType(u8 ucGameType);

    static bool AreAllPlayersReady();
    static bool IsLocalPlayerReady();
    static bool AreRolesValid();
    static bool CanSelectRole();

    // One criterion per filter slot that is not -1; returns the count (at most 5).
    static u32 BuildSearchCriteria(Kelto_Lobby_SearchCriterion* pxCriteria, u32 uMaxCriteria);
    static void SetSearchFilter(u32 uSlot, s32 iValue);
    static void FillLobbyAttributes(Kelto_Lobby_Attributes& rxAttributes);
    // False when the lobby's map gives no level path.
    static bool ReadLobbyAttributes(const Kelto_Lobby_Attributes& rxAttributes);
    static void PublishLobbyData();
    static void ApplyMapAndTeams();
    static void SetTeamNames();
    static void OnMatchStarting();

    static u32 GetMinPlayers(u32 uGameType);
    static u32 GetMaxScoreLimit(u32 uGameType);
    static bool IsInvitationPending();
    static bool IsLobbyInvitePending();

    // Lobby and matchmaking events, the matchmaking progress log and the lobby error texts.
    // A negative reason stands for the lobby's last recorded one; returns the hash of the
    // text's name and writes the text (null when the page has none) through ppwszText.
    static u32 GetLobbyErrorText(s32 iReason, const Kelto_UnicodeChar** ppwszText);
    // The text with that hash (the format) and its arguments make one new line.
    static void AddMatchmakingOutput(u32 uTextHash, ...);
    static const Kelto_UnicodeChar* GetLatestMatchmakingOutput();
    static u32 GetNumMatchmakingOutputLines();
    // Row N, oldest first, to the console; false past the last row.
    static bool PrintMatchmakingOutput(u32 uRow);
    // The matchmaking step of Update: true once matchmaking finished or failed.
    static bool UpdateMatchmaking();
    static void OnLobbyEvent(int iEvent, const void* pData);
    static bool OnMatchmakingEvent(u32 uEvent, const void* pData);
    static bool IsFilterMismatch();

    // The lobby, game-create filter and browse pages' console items, registered once by
    // the game's initialisation.
    static void RegisterConsoleItems();
    static void ResetCreateSettings();
    static void UpdateCreateSettings();
    // Starts a lobby search from the browse filter (when one may start).
    static void Refresh();
    // Whether bar uLevel (0 to 4) of the browse list's ping display is lit for result
    // uResult; false (nothing to show) without the result or the stamps.
    static bool GetPingBar(u32 uResult, u32 uLevel, bool& rbLit);
    // The search result the browse page may show at that row, or null.
    static const Kelto_Lobby_SearchResult* GetBrowseResult(u32 uRow);

    // Back to the values of a freshly loaded program (used between test runs).
    static void ResetState();
};

#endif
