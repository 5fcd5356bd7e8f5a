/*
 * Keeps the settings a host chooses for a lobby, shares them with the other players through the
 * lobby's attributes and turns them into game settings when the match starts. State lives in one
 * module record, reached here as s. On the host, setters change that record and raise a publish
 * flag, and Update sends the result out at a limited rate. On a client, Update reads the
 * attributes back into the same record, so the getters serve both sides. Initialise has to run
 * before Update, and Shutdown or ResetState releases the buffers it allocates.
 */
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/frontend/talmor_developmentfrontend.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby_internal.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"

#include <cstring>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_matchmaking.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_maprotation.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "project/talmor/game/independent/network/kelto_project_matchmaking.h"
#include "project/talmor/game/independent/network/talmor_server.h"

Talmor_FrontEnd_LobbyModule g_xTalmorFrontEndLobby;

namespace
{
constexpr u32 NUM_GAMETYPES = 4;
constexpr u32 MIN_PLAYERS_TO_START[NUM_GAMETYPES] = {2, 2, 2, 2};
// Only type 0 has a score limit; the zeros give the other types the same answer GetMaxScoreLimit
// gives for an unknown type.
constexpr u32 MAX_SCORE_LIMIT[NUM_GAMETYPES] = {1000000, 0, 0, 0};
constexpr u32 TEAM_NAME_TEXTS[4] = {0x5D66616B, 0x5D66616C, 0x5D66616D, 0x5D66616E};
// This flag and the next share attribute 0 with the game ID, which therefore has to fit in the low
// 16 bits: an ID of 0x0012 in a ranked public lobby becomes 0x30012.
constexpr u32 ATTRIBUTE_RANKED = 0x10000;
constexpr u32 ATTRIBUTE_PUBLIC = 0x20000;
constexpr u8 CHAT_CHANNEL_ALL = 6;

// A reference, not a copy, so when ResetState assigns a fresh record each use of s sees it.
Talmor_FrontEnd_LobbyModule& s = g_xTalmorFrontEndLobby;

// Writes the low byte first whatever the machine's own order, so both ends agree: 600 is 0x258 and
// goes out as 58 02 00 00.
void WriteU32(u8* puc, u32 u)
{
    puc[0] = static_cast<u8>(u);
    puc[1] = static_cast<u8>(u >> 8);
    puc[2] = static_cast<u8>(u >> 16);
    puc[3] = static_cast<u8>(u >> 24);
}

u32 ReadU32(const u8* puc)
{
    // The bytes are widened before shifting because a u8 would be promoted to a signed int, and a
    // top byte of 0x80 or more does not fit there after a shift by 24.
    return static_cast<u32>(puc[0]) | (static_cast<u32>(puc[1]) << 8) | (static_cast<u32>(puc[2]) << 16) |
           (static_cast<u32>(puc[3]) << 24);
}

// The match start time is sent to other players as an absolute time, so it is taken from the
// synced clock and not from a local one.
f32 Now() { return Kelto_Timers::GetSyncedTime(); }

bool IsGameFrontendInUse() { return Talmor_Core::IsFrontendMode(); }

bool IsQuitting()
{
    // A quit that has been requested but not yet entered counts too, so Shutdown also closes the
    // lobby system in that case.
    return Talmor_Core::GetState() == TALMOR_CORESTATE_QUIT || Talmor_Core::GetPendingState() == TALMOR_CORESTATE_QUIT;
}

// States in which the lobby is already on its way into a game.
bool IsLobbyStarting() { return Kelto_Lobby_System::IsStartingGame(); }

// The level to load for a map: "envs\<environment>\<mission>"; false when the map is unknown.
bool SetLevelFromMap(u32 uMap)
{
    Kelto_String xPath("");
    if (!Talmor_LevelList::GetLevelFilePath(uMap, xPath, nullptr))
        return false;
    Talmor_Settings::SetLevel(xPath.GetString());
    // The dedicated server's published map is the level the lobby will play.
    if (Kelto_Lobby_System::IsHostingDedicatedServer())
    {
        // Only the mission part is published: "envs\harbour\raid" gives "raid".
        Kelto_String xName("");
        xPath.SplitPath(nullptr, &xName, nullptr);
        Kelto_PC_SteamworksServer::SetMapName(xName.GetString() ? xName.GetString() : "");
    }
    return true;
}

// Use-wind follows the strength the settings kept.
void ApplyWindAndBulletDrop(const Talmor_FrontEnd_LobbyGameRules& rxRules)
{
    // The strength can come from a remote host's block, so only 0 to 3 is taken. With 2 kept and 7
    // received, the strength stays 2 and wind stays on.
    if (rxRules.uWindSpeedStrength < 4)
        Talmor_Settings::SetWindSpeedStrength(rxRules.uWindSpeedStrength);
    Talmor_Settings::SetUseWind(Talmor_Settings::GetWindSpeedStrength() != 0);
    Talmor_Settings::SetUseBulletDrop(rxRules.bBulletDrop);
}

// Zero means that no countdown runs. The deadline exists twice, once for the host's own test and
// once in the rules that are published, and both have to be cleared together or clients would go
// on showing a start time.
void ClearCountdown()
{
    s.fCountdownDeadline = 0.0f;
    s.xHost.xRules.fMatchStartTime = 0.0f;
}

// Runs on the host at every update. The countdown lasts only while the game can start and
// everybody is ready; one player leaving or dropping ready cancels it, and the next one starts
// from the full length.
void UpdateStartCountdown()
{
    if (!Kelto_Lobby_System::IsHost())
        return;
    if (!Talmor_FrontEnd_Lobby::CanStartGame() || !Talmor_FrontEnd_Lobby::AreAllPlayersReady())
    {
        ClearCountdown();
    }
    else if (s.fCountdownDeadline == 0.0f)
    {
        // Set only while the deadline is zero, so later updates do not push it back. With a
        // countdown of 10 seconds begun at time 100, it stays 110 and the first update at 110 or
        // later starts the game.
        s.fCountdownDeadline = Now() + Talmor_FrontEnd_Lobby::START_COUNTDOWN_SECONDS;
        s.xHost.xRules.fMatchStartTime = s.fCountdownDeadline;
    }
    // The deadline remains in the past while the game starts, so the state test keeps the request
    // from being repeated at each update.
    if (s.fCountdownDeadline != 0.0f && s.fCountdownDeadline <= Now() && !IsLobbyStarting())
        Talmor_FrontEnd_Lobby::StartGame();
    // Raised on every pass, changed or not, so a host publishes again each time the publish
    // interval has run out.
    s.bPublishNeeded = true;
}

// Brings the record in line with its source: a client takes everything from the lobby's
// attributes, while a host applies the map and game type picked in the menu.
void SyncHostSettings()
{
    if (s.xHost.uPrivateSlots > s.xHost.uMaxPlayers)
        s.xHost.uPrivateSlots = s.xHost.uMaxPlayers;
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (!pxLobby)
        return;
    if (!Kelto_Lobby_System::IsHost())
    {
        Talmor_FrontEnd_Lobby::ReadLobbyAttributes(pxLobby->GetAttributes());
        return;
    }
    if (s.bLobbyMapIndexModified || s.bLobbyGameTypeIndexModified)
    {
        // The map index counts within the list of the chosen game type, so the two have to be
        // resolved together. The same index 2 can name different maps under types 0 and 1.
        const u32 uMap = Talmor_FrontEnd_Lobby_MapOfGameType(s.iLobbyMapIndex, s.iLobbyGameTypeIndex);
        if (uMap != 0)
        {
            Talmor_FrontEnd_Lobby::SetMap(uMap);
            // The level's own game type decides, since the list may have spanned all types. A mode
            // of -1 becomes 255 in the cast and SetGameType ignores it.
            if (const Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(uMap))
                Talmor_FrontEnd_Lobby::SetGameType(static_cast<u8>(pxLevel->GetGameMode()));
        }
    }
    // Dropped even when no map was found, so a choice that cannot be resolved is tried once and
    // not at every update.
    s.bLobbyMapIndexModified = false;
    s.bLobbyGameTypeIndexModified = false;
}

// The matchmaking system's status listing prints the frontend's progress log.
void PrintMatchmakingOutputLine(u32 uLine) { Talmor_FrontEnd_Lobby::PrintMatchmakingOutput(uLine); }

// The team-choice approval the lobby system asks of the project: the host approves every choice.
bool ApproveTeamRequest(u8 ucTeam)
{
    (void)ucTeam;
    KELTO_ASSERT(Kelto_Lobby_System::IsHost(), "only expected on host");
    return true;
}
} // namespace

// Any negative type stands for levels of all types and is passed on as -1; a type of 4 or more has
// no maps.
u32 Talmor_FrontEnd_Lobby_NumMapsOfGameType(s32 iGameType)
{
    if (iGameType >= static_cast<s32>(NUM_GAMETYPES))
        return 0;
    return Talmor_LevelList::GetNumLevels(iGameType < 0 ? -1 : iGameType);
}

u32 Talmor_FrontEnd_Lobby_MapOfGameType(s32 iIndex, s32 iGameType)
{
    // The sign is tested before the cast, as -1 would otherwise turn into a huge unsigned index.
    // Zero is the answer for "no such map", and callers test for it.
    if (iIndex < 0 || static_cast<u32>(iIndex) >= Talmor_FrontEnd_Lobby_NumMapsOfGameType(iGameType))
        return 0;
    return Talmor_LevelList::GetLevelHash(static_cast<u32>(iIndex), iGameType < 0 ? -1 : iGameType);
}

// ---------------------------------------------------------------------------
// Rules record.

void Talmor_FrontEnd_LobbyGameRules::Write(u8* pucOut) const
{
    // The record takes 28 bytes: four single bytes, then six 32-bit values from offset 4 to 27.
    // Read uses the same offsets, so a field moved here has to move there, and the caller's buffer
    // has to be large enough.
    pucOut[0] = ucDedicated;
    pucOut[1] = ucChallengeMode;
    pucOut[2] = bBulletDrop ? 1 : 0;
    pucOut[3] = bFriendlyFire ? 1 : 0;
    WriteU32(pucOut + 4, uTimeLimitSeconds);
    WriteU32(pucOut + 8, uScoreLimit);
    WriteU32(pucOut + 12, uRespawnTimeSeconds);
    u32 uStart;
    // Copies the float's bits unchanged, so the time arrives exactly: 1.0 is 0x3F800000 and goes
    // out as 00 00 80 3F.
    std::memcpy(&uStart, &fMatchStartTime, sizeof(uStart));
    WriteU32(pucOut + 16, uStart);
    WriteU32(pucOut + 20, uWindSpeedStrength);
    WriteU32(pucOut + 24, uDifficulty);
}

void Talmor_FrontEnd_LobbyGameRules::Read(const u8* pucIn)
{
    // Reads 28 bytes without checking a length or any range; what needs a limit is tested where it
    // is applied, as ApplyWindAndBulletDrop does for the wind strength.
    ucDedicated = pucIn[0];
    ucChallengeMode = pucIn[1];
    bBulletDrop = pucIn[2] != 0;
    bFriendlyFire = pucIn[3] != 0;
    uTimeLimitSeconds = ReadU32(pucIn + 4);
    uScoreLimit = ReadU32(pucIn + 8);
    uRespawnTimeSeconds = ReadU32(pucIn + 12);
    const u32 uStart = ReadU32(pucIn + 16);
    std::memcpy(&fMatchStartTime, &uStart, sizeof(uStart));
    uWindSpeedStrength = ReadU32(pucIn + 20);
    uDifficulty = ReadU32(pucIn + 24);
}

// ---------------------------------------------------------------------------
// Life.

bool Talmor_FrontEnd_Lobby::Initialise()
{
    KELTO_ASSERT(!s.bInitialised, "already initialised");
    s.bFailed = false;
    s.bMatchStarted = false;
    Talmor_FrontEnd::ClearPregamePageOpened();
    s.bAllowJoinInProgress = true;
    s.awcScoreLimitText[0] = 0;
    // The work of a first call. The flags above and the output buffer and callbacks below are
    // handled on every call.
    if (!s.bInitialised)
    {
        s.bInitialised = true;
        // A filter of -1 means no wish. SetSearchFilter passes each one on to automatch, so both
        // start out empty.
        for (u32 u = 0; u < TALMOR_LOBBY_NUM_ATTRIBUTES; ++u)
            SetSearchFilter(u, -1);
        KELTO_ASSERT(!s.puGotPingTime, "still allocated");
        if (!s.puGotPingTime)
            s.puGotPingTime = new u32[NUM_PING_TIMES]();
        s.fCountdownDeadline = 0.0f;
        s.bPublishNeeded = false;
        s.fLastPublishTime = 0.0f;
        if (!Kelto_Lobby_System::IsInitialised())
        {
            Kelto_Lobby_System::Initialise();
        }
        else if (Kelto_Lobby_System::IsHost())
        {
            // The lobby system can outlive this module across a match, so a host coming back
            // clears the old start time before a new countdown can begin.
            ResetMatchStart();
            SetTeamNames();
        }
        Kelto_Lobby_System::SetReturnToLobbyAfterGame(true);
        Kelto_Lobby_System::SetProjectTeamRequestCallback(&ApproveTeamRequest);
        Kelto_Matchmaking_System::Initialise(nullptr);
        Kelto_Matchmaking_System::SetMinMaxPlayers(2, 2);
        Kelto_Matchmaking_System::SetMatchQualityThresholdIncrement(0.15f);
        Kelto_Matchmaking_System::SetEventCallback(&OnMatchmakingEvent);
        Talmor_Matchmaking::InstallProjectHooks();
        // Takes the hooks just installed, changes one entry and stores the set again. Building a
        // fresh set here, or doing this before InstallProjectHooks, would lose one side's entries.
        Kelto_Matchmaking_ProjectHooks xHooks = Kelto_Matchmaking_System::GetProjectHooks();
        xHooks.pfnPrintMatchmakingOutputLine = &PrintMatchmakingOutputLine;
        Kelto_Matchmaking_System::SetProjectHooks(xHooks);
        // The operator's "Dedicated.MaxPlayers" and the rotation's limits are already in the
        // host settings on a server; only the game frontend starts from its create page.
        if (IsGameFrontendInUse())
            ResetCreateSettings();
    }
    if (!s.pawcOutput)
        s.pawcOutput = new Kelto_UnicodeChar[MATCHMAKING_OUTPUT_ENTRIES][MATCHMAKING_OUTPUT_LENGTH]();
    Kelto_Lobby_System::SetProjectEventCallback(&OnLobbyEvent);
    Kelto_Lobby_System::SetProjectSeatsHeldCallback(&Talmor_Server::CountSeatsHeldForOthers);
    return s.bInitialised;
}

void Talmor_FrontEnd_Lobby::Shutdown(bool bShutdownLobbySystem)
{
    delete[] s.puGotPingTime;
    s.puGotPingTime = nullptr;
    KELTO_ASSERT(s.bInitialised, "not initialised");
    s.bInitialised = false;
    if (Kelto_Matchmaking_System::IsInitialised())
        Kelto_Matchmaking_System::Shutdown();
    // The lobby normally stays up so that its players are still together after the match. It is
    // closed only on a failure, on quitting or when the caller asks for it.
    if ((s.bFailed || IsQuitting() || bShutdownLobbySystem) && Kelto_Lobby_System::IsInitialised())
        Kelto_Lobby_System::Shutdown();
    delete[] s.pawcOutput;
    s.pawcOutput = nullptr;
}

bool Talmor_FrontEnd_Lobby::IsInitialised() { return s.bInitialised; }

bool Talmor_FrontEnd_Lobby::HasLocalPlayer() { return Talmor_Core::GetNumLocalPlayers() > 0; }

// Answers true when the lobby stage is over, through a lost link or a started match; the caller
// tells the two apart with HasFailed and IsMatchStarted.
bool Talmor_FrontEnd_Lobby::Update()
{
    if (!Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL))
    {
        s.bFailed = true;
        return true;
    }
    // While matchmaking is busy, a false from UpdateMatchmaking ends this update before any host
    // setting, countdown or publication is touched.
    if (!Kelto_Matchmaking_System::IsIdle() && !UpdateMatchmaking())
        return false;
    SyncHostSettings();
    UpdateStartCountdown();
    // Waits for the state to have lasted the grace time before moving on, and only then are the
    // lobby's settings taken over for the match.
    if (Kelto_Lobby_System::HasGameStarted() && Kelto_Lobby_System::GetTimeInState() > START_GRACE_SECONDS)
    {
        ResetMatchStart();
        OnMatchStarting();
        s.bMatchStarted = true;
    }
    // Changes made between two publications go out together: the flag stays up until the interval
    // has passed, then one call sends the latest values.
    if (Kelto_Lobby_System::IsHost() && s.bPublishNeeded && Now() - s.fLastPublishTime > PUBLISH_INTERVAL_SECONDS)
        PublishLobbyData();
    return s.bMatchStarted || s.bFailed;
}

bool Talmor_FrontEnd_Lobby::HasFailed() { return s.bFailed; }
void Talmor_FrontEnd_Lobby::ClearMatchStarted() { s.bMatchStarted = false; }
bool Talmor_FrontEnd_Lobby::IsMatchStarted() { return s.bMatchStarted; }

// ---------------------------------------------------------------------------
// Host settings.

void Talmor_FrontEnd_Lobby::CreateLobbyFromHostSettings()
{
    Kelto_Lobby_System::SetAllowJoinInProgress(s.bAllowJoinInProgress);
    u32 uGameType = s.ucDefaultGameType;
    if (Kelto_Matchmaking_System::IsActive())
    {
        // The filter indices count from one, with zero for "any". Filter 3 gives map index 2,
        // while 0 gives -1, which names no map and leads to the random choice below. For the game
        // type, "any" is 0xFFFFFFFF, which turns into -1 once it is cast to s32.
        s.iLobbyMapIndex = s.iFilterMapIndex - 1;
        uGameType = s.iFilterGameTypeIndex > 0 ? static_cast<u32>(s.iFilterGameTypeIndex - 1) : 0xFFFFFFFFu;
    }
    if (IsGameFrontendInUse())
    {
        const s32 iGameType = static_cast<s32>(uGameType);
        u32 uMap = Talmor_FrontEnd_Lobby_MapOfGameType(s.iLobbyMapIndex, iGameType);
        const u32 uNumMaps = Talmor_FrontEnd_Lobby_NumMapsOfGameType(iGameType);
        // The map count is tested first because the remainder by zero is undefined. With 5 maps, a
        // random 13 picks index 3.
        if (uMap == 0 && uNumMaps > 0)
        {
            s.iLobbyMapIndex = static_cast<s32>(Kelto_Random::GetIntU() % uNumMaps);
            uMap = Talmor_FrontEnd_Lobby_MapOfGameType(s.iLobbyMapIndex, iGameType);
        }
        SetMap(uMap);
        if (const Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(uMap))
        {
            const int iMode = pxLevel->GetGameMode();
            // From here the map's own type replaces the requested one, so "any" has become a real
            // type when the settings below are filled. A level without a game type is played as
            // type 0.
            uGameType = iMode == NO_GAMETYPE ? 0 : static_cast<u32>(iMode);
        }
        else
        {
            KELTO_ASSERT(false, "Couldn't find map header, game mode is likely to be incorrect");
        }
        s.iLobbyGameTypeIndex = static_cast<s32>(uGameType);
    }
    ResetMatchStart();
    s.xHost.xRules.ucChallengeMode = Talmor_Settings::IsChallengeMode() ? 1 : 0;
    Talmor_Settings::SetGameType(uGameType);
    SetGameType(static_cast<u8>(uGameType));
    s.xHost.bPublic = Kelto_Matchmaking_System::IsActive() || !IsGameFrontendInUse();
    // A lobby that is not public keeps all its slots private, so with 2 players at most both
    // places are private.
    s.xHost.uPrivateSlots = s.xHost.bPublic ? 0 : s.xHost.uMaxPlayers;

    const Talmor_FrontEnd_LobbyGameRules& rxRules = s.xHost.xRules;
    ApplyWindAndBulletDrop(rxRules);
    // A starting value only; ApplyMapAndTeams sets the number again from the game type at the end.
    Talmor_Settings::SetNumOfTeams(1);
    Talmor_Settings::SetDifficulty(rxRules.uDifficulty);
    Talmor_Settings::SetFriendlyFire(rxRules.bFriendlyFire);

    Kelto_Lobby_Attributes xAttributes;
    // The attributes are a snapshot, so the rules, game type, slots and public flag above have to
    // be settled before this call.
    FillLobbyAttributes(xAttributes);
    Kelto_Lobby_System::CreateLobby(s.xHost.uMaxPlayers, s.xHost.uPrivateSlots, Talmor_Settings::GetNumOfTeams(),
                                    &xAttributes);
    SetTeamNames();
    // Comes after CreateLobby because it sets the teams on an existing lobby. It also takes up a
    // map that was waiting and publishes the result.
    ApplyMapAndTeams();
}

void Talmor_FrontEnd_Lobby::ResetHostSettings()
{
    s.xHost = Talmor_FrontEnd_LobbyHostSettings();
    // The default game type lives outside the host settings, so it survives the reset and is put
    // back here.
    s.xHost.ucGameType = s.ucDefaultGameType;
}

const Talmor_FrontEnd_LobbyHostSettings& Talmor_FrontEnd_Lobby::GetHostSettings() { return s.xHost; }

void Talmor_FrontEnd_Lobby::SetMaxPlayers(u32 uMaxPlayers)
{
    // A value out of range is refused, not clamped, and the earlier limit stands.
    if (uMaxPlayers < TALMOR_LOBBY_MIN_PLAYERS || uMaxPlayers > TALMOR_LOBBY_MAX_PLAYERS)
    {
        KELTO_ASSERTF(false, "%u is not a valid value for max players", uMaxPlayers);
        return;
    }
    s.xHost.uMaxPlayers = uMaxPlayers;
}

u32 Talmor_FrontEnd_Lobby::GetMaxPlayers() { return s.xHost.uMaxPlayers; }
u32 Talmor_FrontEnd_Lobby::GetTimeLimitSeconds() { return s.xHost.xRules.uTimeLimitSeconds; }
u32 Talmor_FrontEnd_Lobby::GetScoreLimit() { return s.xHost.xRules.uScoreLimit; }

// Every condition has to hold: some level exists, the rotation is not empty, at least two players
// are present, the game type's minimum and one player per team are met, and the roles are valid.
// Only a host also asks the lobby system, so a client judges by the rest.
bool Talmor_FrontEnd_Lobby::CanStartGame()
{
    if (Talmor_LevelList::GetNumLevels(-1) == 0)
        return false;
    // An emptied rotation names no map: the played one is not started again unnamed.
    if (Talmor_MapRotation::IsLeftEmpty())
        return false;
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (!pxLobby || pxLobby->GetNumPlayers() < 2)
        return false;
    if (Kelto_Lobby_System::IsHost() && !Kelto_Lobby_System::CanStartGame())
        return false;
    const u32 uNumPlayers = pxLobby->GetNumPlayers();
    if (uNumPlayers < GetMinPlayers(s.xHost.ucGameType) || uNumPlayers < Talmor_Settings::GetNumOfTeams())
        return false;
    return AreRolesValid();
}

u32 Talmor_FrontEnd_Lobby::StartGame()
{
    Kelto_Lobby_System::RequestStartGame();
    return Kelto_Lobby_System::GetState();
}

void Talmor_FrontEnd_Lobby::SetMap(u32 uMap)
{
    // Before Initialise the map is only put aside; ApplyMapAndTeams moves it into the host
    // settings later. This lets a map be named before the lobby module is up.
    if (!s.bInitialised)
    {
        s.uPendingMap = uMap;
        return;
    }
    s.xHost.uMap = uMap;
    s.bPublishNeeded = true;
}

void Talmor_FrontEnd_Lobby::SetGameType(u8 ucGameType)
{
    if (ucGameType >= NUM_GAMETYPES)
        return;
    s.xHost.ucGameType = ucGameType;
    s.bPublishNeeded = true;
}

void Talmor_FrontEnd_Lobby::SetTimeLimit(u32 uSeconds)
{
    // Goes to the live game rules and to the host record alike: the first governs this machine,
    // the second is what gets published. SetScoreLimit follows the same pattern.
    Talmor_Multiplayer_GameRules::SetTimeLimitSecs(uSeconds);
    s.xHost.xRules.uTimeLimitSeconds = uSeconds;
    s.bPublishNeeded = true;
}

void Talmor_FrontEnd_Lobby::SetScoreLimit(u32 uScore)
{
    Talmor_Multiplayer_GameRules::SetScoreLimit(uScore);
    s.xHost.xRules.uScoreLimit = uScore;
    s.bPublishNeeded = true;
}

void Talmor_FrontEnd_Lobby::SetDifficulty(u32 uDifficultyHash)
{
    Talmor_Settings::SetDifficulty(uDifficultyHash);
    s.xHost.xRules.uDifficulty = uDifficultyHash;
    s.bPublishNeeded = true;
}

void Talmor_FrontEnd_Lobby::SetNumTeams(u8 ucNumTeams)
{
    KELTO_ASSERT(false, "Deprecated, use Kelto_Lobby::SetNumTeams instead");
    if (ucNumTeams >= 1 && ucNumTeams <= 4)
        Talmor_Settings::SetNumOfTeams(ucNumTeams);
}

void Talmor_FrontEnd_Lobby::ResetMatchStart()
{
    // A machine without local players counts as dedicated, and the flag travels to clients in the
    // rules.
    s.xHost.xRules.ucDedicated = Talmor_Core::GetNumLocalPlayers() == 0 ? 1 : 0;
    ClearCountdown();
}

void Talmor_FrontEnd_Lobby::SetDefaultGameType(u8 ucGameType) { s.ucDefaultGameType = ucGameType; }

// ---------------------------------------------------------------------------
// Players.

bool Talmor_FrontEnd_Lobby::AreAllPlayersReady()
{
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    // With no lobby there is nobody to wait for. UpdateStartCountdown is not misled by this, as
    // CanStartGame refuses a missing lobby first.
    if (!pxLobby)
        return true;
    for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
    {
        const Kelto_Lobby_Player* pxPlayer = pxLobby->GetPlayer(u);
        if (pxPlayer && !pxPlayer->IsReady())
            return false;
    }
    return true;
}

bool Talmor_FrontEnd_Lobby::IsLocalPlayerReady()
{
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    const Kelto_Lobby_Player* pxPlayer = pxLobby ? pxLobby->FindLocalPlayer() : nullptr;
    return pxPlayer && pxPlayer->IsReady();
}

bool Talmor_FrontEnd_Lobby::CanSelectRole()
{
    const Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(s.xHost.uMap);
    // Roles exist only for game type 3, judged by the level itself and not by the host's game
    // type. An unknown map offers none.
    return pxLevel && pxLevel->GetGameMode() == 3;
}

bool Talmor_FrontEnd_Lobby::AreRolesValid()
{
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (!pxLobby || !CanSelectRole())
        return true;
    // Starting from ROLE_NONE makes a first player without a role fail at once. After that each
    // player is compared with the one before: roles 1 and 2 pass, 1 and 1 do not.
    u8 ucPrevious = ROLE_NONE;
    for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
    {
        const Kelto_Lobby_Player* pxPlayer = pxLobby->GetPlayer(u);
        if (!pxPlayer)
            continue;
        const u8 ucRole = pxPlayer->GetData().aucProjectClientData[CLIENTDATA_ROLE];
        if (ucRole == ucPrevious)
            return false;
        ucPrevious = ucRole;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Attributes, publication and the match start.

u32 Talmor_FrontEnd_Lobby::BuildSearchCriteria(Kelto_Lobby_SearchCriterion* pxCriteria, u32 uMaxCriteria)
{
    // Slot 0 is rebuilt for each search so that it follows the current ranked and matchmaking
    // state. It has to be composed the same way as in FillLobbyAttributes, or lobbies would not
    // match the search.
    u32 uAttribute0 = Kelto_NetTransport_System::Project_GetGameID();
    if (Kelto_Lobby_System::IsUsingRankedLobbies())
        uAttribute0 |= ATTRIBUTE_RANKED;
    if (Kelto_Matchmaking_System::IsActive() || !IsGameFrontendInUse())
        uAttribute0 |= ATTRIBUTE_PUBLIC;
    SetSearchFilter(0, static_cast<s32>(uAttribute0));
    u32 uCount = 0;
    for (u32 u = 0; u < TALMOR_LOBBY_NUM_ATTRIBUTES && uCount < uMaxCriteria; ++u)
    {
        // Unset slots are left out and the rest are packed together, with the slot number kept as
        // the key: with slots 0 and 3 set, entries 0 and 1 carry keys 0 and 3.
        if (s.aiSearchFilter[u] == -1)
            continue;
        pxCriteria[uCount].uKey = u;
        pxCriteria[uCount].uComparison = 0;
        pxCriteria[uCount].iValue = s.aiSearchFilter[u];
        ++uCount;
    }
    return uCount;
}

void Talmor_FrontEnd_Lobby::SetSearchFilter(u32 uSlot, s32 iValue)
{
    if (uSlot >= TALMOR_LOBBY_NUM_ATTRIBUTES)
        return;
    s.aiSearchFilter[uSlot] = iValue;
    // Automatch rates the lobbies it finds by the same wishes.
    Talmor_Matchmaking::SetAutomatchAttribute(uSlot, iValue);
}

// The slot numbers are the agreement between host and client: ReadLobbyAttributes takes the same
// slots apart, and the search filters use them as keys.
void Talmor_FrontEnd_Lobby::FillLobbyAttributes(Kelto_Lobby_Attributes& rxAttributes)
{
    rxAttributes.auValues[1] = s.xHost.ucGameType;
    rxAttributes.auValues[2] = static_cast<u32>(Kelto_Lobby_System::GetMeritSkill());
    rxAttributes.auValues[3] = s.xHost.uMaxPlayers;
    rxAttributes.auValues[4] = s.xHost.uMap;
    rxAttributes.auValues[0] = static_cast<u32>(Kelto_NetTransport_System::Project_GetGameID()) |
                               (Kelto_Lobby_System::IsUsingRankedLobbies() ? ATTRIBUTE_RANKED : 0) |
                               (s.xHost.bPublic ? ATTRIBUTE_PUBLIC : 0);
    s.xHost.xRules.Write(rxAttributes.aucBlock);
}

bool Talmor_FrontEnd_Lobby::ReadLobbyAttributes(const Kelto_Lobby_Attributes& rxAttributes)
{
    // A remote host's game type outside the known ones is not taken: it indexes the
    // game's per-type tables.
    if (rxAttributes.auValues[1] < NUM_GAMETYPES)
        s.xHost.ucGameType = static_cast<u8>(rxAttributes.auValues[1]);
    s.xHost.uMaxPlayers = rxAttributes.auValues[3];
    s.xHost.uMap = rxAttributes.auValues[4];
    s.xHost.bPublic = (rxAttributes.auValues[0] & ATTRIBUTE_PUBLIC) != 0;
    s.xHost.xRules.Read(rxAttributes.aucBlock);

    const Talmor_FrontEnd_LobbyGameRules& rxRules = s.xHost.xRules;
    Talmor_Settings::SetGameType(s.xHost.ucGameType);
    Talmor_Settings::SetDifficulty(rxRules.uDifficulty);
    Talmor_Multiplayer_GameRules::SetTimeLimitSecs(rxRules.uTimeLimitSeconds);
    Talmor_Multiplayer_GameRules::SetScoreLimit(rxRules.uScoreLimit);
    Talmor_Multiplayer_GameRules::SetRespawnTimeSecs(rxRules.uRespawnTimeSeconds);
    ApplyWindAndBulletDrop(rxRules);
    Talmor_Settings::SetFriendlyFire(rxRules.bFriendlyFire);
    // The lobby gives the local player no team: no known game type is a team game.
    Talmor_Settings::SetLocalTeam(Talmor_Settings::NO_LOCAL_TEAM);
    // A known map settles the matter. False is answered only in the game frontend for a map the
    // level list lacks.
    if (SetLevelFromMap(s.xHost.uMap))
        return true;
    if (IsGameFrontendInUse())
        return false;
    // A level the level metadata does not know may still be a file of the environment folder.
    Kelto_String xPath("");
    Talmor_DevelopmentFrontEnd::FindLevelByHash(s.xHost.uMap, xPath);
    if (xPath.GetString() && xPath.GetString()[0])
        Talmor_Settings::SetLevel(xPath.GetString());
    return true;
}

void Talmor_FrontEnd_Lobby::PublishLobbyData()
{
    Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    // Without a lobby the flag stays up, so the publication is still due once there is one.
    if (!pxLobby)
        return;
    Kelto_Lobby_Attributes xAttributes;
    FillLobbyAttributes(xAttributes);
    if (Kelto_Lobby_System::IsHost())
        Kelto_Lobby_System::SetAttributes(xAttributes);
    s.bPublishNeeded = false;
    s.fLastPublishTime = Now();
}

void Talmor_FrontEnd_Lobby::ApplyMapAndTeams()
{
    if (!s.bInitialised)
        return;
    // A waiting map overrides the one in the host settings and is used once. This has to precede
    // SetLevelFromMap, which loads whatever the record names.
    if (s.uPendingMap != 0)
    {
        s.xHost.uMap = s.uPendingMap;
        s.uPendingMap = 0;
    }
    SetLevelFromMap(s.xHost.uMap);
    Talmor_Settings::SetGameType(s.xHost.ucGameType);
    const u32 uNumTeams = Talmor_Settings::IsTeamGameType(s.xHost.ucGameType) ? 2 : 1;
    Talmor_Settings::SetNumOfTeams(uNumTeams);
    if (Kelto_Lobby_System::GetLobby() && Kelto_Lobby_System::IsHost())
        Kelto_Lobby_System::SetNumTeams(static_cast<u8>(uNumTeams));
    PublishLobbyData();
}

void Talmor_FrontEnd_Lobby::SetTeamNames()
{
    // Names are given only when there are teams to tell apart; all four are set then, even for two
    // teams.
    if (Kelto_Lobby_System::GetNumTeams() < 2)
        return;
    for (u8 uc = 0; uc < 4; ++uc)
        Kelto_Lobby_System::SetTeamName(uc, Kelto_HashedLocalisedText::GetString(TEXT_PAGE, TEAM_NAME_TEXTS[uc]));
}

void Talmor_FrontEnd_Lobby::OnMatchStarting()
{
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (!pxLobby)
    {
        KELTO_ASSERT(false, "need a valid lobby pointer!");
        return;
    }
    Talmor_Core::SetMaxPlayers(pxLobby->GetMaxPlayers());
    // The host reads its own published attributes back as well, so both sides play by the same
    // values, and a change not yet published does not enter the match.
    ReadLobbyAttributes(pxLobby->GetAttributes());
    Talmor_Settings::SetIsServer(Kelto_Lobby_System::IsHost());
    Talmor_Core::SetExternalNetwork(true);
    // Only a client needs an address to connect to, and it is copied only once the lobby system
    // has it.
    if (!Kelto_Lobby_System::IsHost() && Kelto_Lobby_System::IsGameAddressReady())
        Talmor_Settings::SetServerAddressText(Kelto_Lobby_System::GetGameAddress());
    // Every player talks on the one shared channel (no known game type is a team game).
    Kelto_Chat::AddChannel(KELTO_CHAT_BOTH_TYPES, CHAT_CHANNEL_ALL);
    for (u32 uType = 0; uType < KELTO_CHAT_NUM_TYPES; ++uType)
        Kelto_Chat::SetActiveChannel(uType, CHAT_CHANNEL_ALL);
}

u32 Talmor_FrontEnd_Lobby::GetMinPlayers(u32 uGameType)
{
    return uGameType < NUM_GAMETYPES ? MIN_PLAYERS_TO_START[uGameType] : 0;
}

u32 Talmor_FrontEnd_Lobby::GetMaxScoreLimit(u32 uGameType)
{
    return uGameType < NUM_GAMETYPES ? MAX_SCORE_LIMIT[uGameType] : 0;
}

bool Talmor_FrontEnd_Lobby::IsInvitationPending()
{
    // An invitation can wait in either of two places, the net link or the lobby system, and both
    // have to be asked.
    return Kelto_NetLinkManager::HasInvitationPending() || IsLobbyInvitePending();
}

bool Talmor_FrontEnd_Lobby::IsLobbyInvitePending() { return Kelto_Lobby_System::IsInvitationPending(); }

void Talmor_FrontEnd_Lobby::ResetState()
{
    // The buffers are freed first because the assignment below overwrites their only pointers.
    // Deleting a null pointer does nothing, so this also works before Initialise or after
    // Shutdown.
    delete[] s.puGotPingTime;
    delete[] s.pawcOutput;
    s = Talmor_FrontEnd_LobbyModule();
    Talmor_Matchmaking::ResetState();
}
