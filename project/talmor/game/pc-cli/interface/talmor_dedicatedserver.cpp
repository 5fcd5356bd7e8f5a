#include "project/talmor/game/pc-cli/interface/talmor_dedicatedserver.h"

#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_refusal.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/pc/interface/kelto_pc_consolewindowio.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_dedicatedlobby.h"
#include "project/talmor/game/independent/core/talmor_maprotation.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "project/talmor/game/independent/network/talmor_server.h"

namespace
{
const char SEPARATOR[] = "-----------------------------------------------";
const u32 STATISTICS_LENGTH = 63;

struct ServerState
{
    bool bHosting = false;
    // Why the last "Dedicated.Host" did not host; null when it hosted or never ran.
    const char* szHostRefusal = nullptr;
    const Talmor_DedicatedServer_MatchHooks* pxHooks = nullptr;
    Kelto_PC_ConsoleWindowIO* pxIO = nullptr;
    char acTitle[Talmor_DedicatedServer::TITLE_SIZE] = {};
    // Lobby members whose join the console has said, by network player ID; one who leaves
    // is taken off, so that a return is said again.
    struct AnnouncedMember
    {
        u64 uPlayerID;
        std::string sName;
    };
    std::vector<AnnouncedMember> axAnnouncedMembers;
};
ServerState s;

// The console owns the window it asked for and deletes it when it shuts down; the
// server forgets the window then, so that a console started again with another one
// never gets its title set through a deleted window.
class DedicatedConsoleWindowIO : public Kelto_PC_ConsoleWindowIO
{
public:
    using Kelto_PC_ConsoleWindowIO::Kelto_PC_ConsoleWindowIO;
    ~DedicatedConsoleWindowIO() override
    {
        if (s.pxIO == this)
            s.pxIO = nullptr;
    }
};

// The co-op match answers unless a hook table stands in for it.
bool IsMatchInProgress()
{
    if (s.pxHooks && s.pxHooks->pfnIsMatchInProgress)
        return s.pxHooks->pfnIsMatchInProgress();
    return Talmor_Multiplayer_Game::IsMatchInProgress();
}

bool MatchHasEndReason()
{
    if (s.pxHooks && s.pxHooks->pfnHasEndReason)
        return s.pxHooks->pfnHasEndReason();
    return Talmor_Multiplayer_Game::GetMatchEndReason() != TALMOR_MATCHEND_NONE;
}

bool IsMatchEndRequested()
{
    if (s.pxHooks && s.pxHooks->pfnIsEndRequested)
        return s.pxHooks->pfnIsEndRequested();
    return Talmor_Multiplayer_Game::IsForcedEndRequested();
}

bool ShowHelp(bool bHelp, const char* szText)
{
    if (bHelp)
        Kelto_CommandConsole::Printf("%s", szText);
    return bHelp;
}

void Append(char* pcTitle, u32 uSize, const char* szText)
{
    Kelto_StringUtil::Concatenate(pcTitle, szText, uSize);
}

const char* LobbyStateText(u32 uState, bool bMatchInProgress, bool bHasEndReason)
{
    switch (uState)
    {
    case KELTO_LOBBY_STATE_PRE_GAME:
        return "(Pre-game) ";
    case KELTO_LOBBY_STATE_STARTING_GAME:
        return "(Starting game) ";
    case KELTO_LOBBY_STATE_PLAYING_GAME:
        if (!bMatchInProgress)
            return "(Starting game) ";
        return bHasEndReason ? "(Ending-game) " : "(In-game) ";
    case KELTO_LOBBY_STATE_ENDING_GAME:
    case KELTO_LOBBY_STATE_POST_GAME:
        return "(Post-game) ";
    default:
        return "";
    }
}
} // namespace

// ---------------------------------------------------------------------------
// State and match settings.

bool Talmor_DedicatedServer::IsHosting() { return s.bHosting; }
void Talmor_DedicatedServer::SetHosting(bool bHosting) { s.bHosting = bHosting; }

bool Talmor_DedicatedServer::CanStartMatch()
{
    if (s.pxHooks)
        return s.pxHooks->pfnCanStartGame();
    return Talmor_FrontEnd_Lobby::CanStartGame();
}

void Talmor_DedicatedServer::StartMatch()
{
    if (s.pxHooks)
        s.pxHooks->pfnStartGame();
    else
        Talmor_FrontEnd_Lobby::StartGame();
}

// The match settings live in the lobby's host settings, which the lobby publishes.
u32 Talmor_DedicatedServer::GetMaxPlayers() { return Talmor_FrontEnd_Lobby::GetMaxPlayers(); }

void Talmor_DedicatedServer::SetMaxPlayers(u32 uMaxPlayers)
{
    if (uMaxPlayers >= TALMOR_LOBBY_MIN_PLAYERS && uMaxPlayers <= TALMOR_LOBBY_MAX_PLAYERS)
        Talmor_FrontEnd_Lobby::SetMaxPlayers(uMaxPlayers);
}

u32 Talmor_DedicatedServer::GetTimeLimitSecs() { return Talmor_FrontEnd_Lobby::GetTimeLimitSeconds(); }
u32 Talmor_DedicatedServer::GetScoreLimit() { return Talmor_FrontEnd_Lobby::GetScoreLimit(); }
void Talmor_DedicatedServer::ResetMatchSettings() { Talmor_FrontEnd_Lobby::ResetHostSettings(); }

void Talmor_DedicatedServer::SetMatchHooks(const Talmor_DedicatedServer_MatchHooks* pxHooks) { s.pxHooks = pxHooks; }

void Talmor_DedicatedServer::ResetState()
{
    const Talmor_DedicatedServer_MatchHooks* pxHooks = s.pxHooks;
    Kelto_PC_ConsoleWindowIO* pxIO = s.pxIO;
    s = ServerState();
    s.pxHooks = pxHooks;
    s.pxIO = pxIO;
}

// ---------------------------------------------------------------------------
// Banner and commands.

void Talmor_DedicatedServer::PrintBanner()
{
    Kelto_CommandConsole::Printf("%s", SEPARATOR);
    Kelto_CommandConsole::Printf("%s", "      Talmor Dedicated Server");
    Kelto_CommandConsole::Printf("%s", SEPARATOR);
    Kelto_CommandConsole::Printf(" Build        - %s", Kelto_PC_GetBuildTimeStamp());
    Kelto_CommandConsole::Printf(" Network ID   - %d", (int)Kelto_NetTransport_System::Project_GetGameID());
    Kelto_CommandConsole::Printf("%s", SEPARATOR);
    Kelto_CommandConsole::Printf("%s", " ");
}

void Talmor_DedicatedServer::RegisterConsoleCommands()
{
    Kelto_CommandConsole::AddCmd_Void(u"Dedicated.Host", &Cmd_Host);
    Kelto_CommandConsole::AddCmd_Void(u"Dedicated.StartMatch", &Cmd_StartMatch);
    Kelto_CommandConsole::AddCmd_Void(u"Dedicated.EndMatch", &Cmd_EndMatch);
    Kelto_CommandConsole::AddCmd_Void(u"Dedicated.MatchInfo", &Cmd_MatchInfo);
    Kelto_CommandConsole::AddCmd_UInt(u"Dedicated.MaxPlayers", &Cmd_MaxPlayers);
    // 0 for either allows no pause at all.
    Kelto_CommandConsole::AddVar_UInt(u"Dedicated.PauseLimitSeconds", Talmor_Server::GetPauseLimitVariable(), 0, 3600);
    Kelto_CommandConsole::AddVar_UInt(u"Dedicated.PauseBudgetSeconds", Talmor_Server::GetPauseBudgetVariable(), 0,
                                      36000);
    // 0 holds no seat: whoever joins next starts afresh.
    Kelto_CommandConsole::AddVar_UInt(u"Dedicated.SeatHoldSeconds", Talmor_Server::GetSeatHoldVariable(), 0, 3600);
    Talmor_MapRotation::RegisterConsoleCommands();
    // The lobby page's limits are its menu's; a match here takes its rotation entry's, so an
    // operator who types one is told where the limit is set.
    const struct
    {
        const Kelto_UnicodeChar* wszName;
        const char* szReason;
    } axRefused[] = {
        {u"Frontend.Lobby.TimeLimitSeconds", "a match takes its time limit from \"MapRotation.AddMap ... TL=\"."},
        {u"Frontend.Lobby.ScoreLimit", "a match takes its score limit from \"MapRotation.AddMap ... SL=\"."},
    };
    for (const auto& rxRefused : axRefused)
        if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::FindVar(rxRefused.wszName))
            pxVar->SetTypedRefusal(rxRefused.szReason);
    // An operator's server has no use for them; a build without one of them is fine.
    for (const Kelto_UnicodeChar* wszName : {u"ListVars", u"Mute"})
        if (Kelto_CommandConsole::CmdExists(wszName))
            Kelto_CommandConsole::RemoveCmd(wszName);
}

bool Talmor_DedicatedServer::Cmd_Host(bool bHelp)
{
    if (ShowHelp(bHelp, "Start hosting an online game."))
        return true;
    if (s.bHosting)
    {
        Kelto_CommandConsole_PrintRefusal("%s", "A game is already being hosted.");
        return false;
    }
    if (Talmor_MapRotation::GetNumMapsInRotation() == 0)
    {
        s.szHostRefusal = "Cannot host, no maps in map rotation";
        Kelto_CommandConsole_PrintRefusal("%s", s.szHostRefusal);
        return false;
    }
    s.szHostRefusal = nullptr;
    Kelto_CommandConsole::Printf("%s", "Starting server...\n");
    Talmor_Core::SetNumLocalPlayers(0);
    Talmor_Settings::SetIsServer(true);
    Talmor_Core::SetExternalNetwork(true);
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Core::SetStartupHold(false);
    s.bHosting = true;
    return true;
}

bool Talmor_DedicatedServer::Cmd_StartMatch(bool bHelp)
{
    if (ShowHelp(bHelp, "Causes the game to switch from pre-game lobby to the load up the next map."))
        return true;
    if (!s.bHosting)
    {
        Kelto_CommandConsole_PrintRefusal("%s", "You must host before starting the match.");
        return false;
    }
    switch (Kelto_Lobby_System::GetGameState())
    {
    case KELTO_LOBBY_GAMESTATE_INVALID:
        // Hosting needs a map; a rotation the operator emptied since names none to start.
        if (Talmor_MapRotation::IsLeftEmpty())
        {
            Kelto_CommandConsole::Printf("%s", "Cannot start the match: no maps in map rotation (MapRotation.AddMap adds one).");
            return false;
        }
        if (CanStartMatch())
        {
            StartMatch();
            return true;
        }
        Kelto_CommandConsole::Printf("%s",
                                     "Cannot start the match yet, check there are enough players and no team is empty.");
        return false;
    case KELTO_LOBBY_GAMESTATE_PLAYING:
        if (!IsMatchInProgress())
            Kelto_CommandConsole::Printf("%s", "Match still starting.");
        else if (IsMatchEndRequested())
            Kelto_CommandConsole::Printf("%s", "Match currently ending.");
        else
            Kelto_CommandConsole::Printf("%s", "Match already started.");
        return false;
    case KELTO_LOBBY_GAMESTATE_ENDING:
        Kelto_CommandConsole::Printf("%s", "Match currently ending.");
        return false;
    default:
        Kelto_CommandConsole::Printf("%s", "Match still starting.");
        return false;
    }
}

bool Talmor_DedicatedServer::Cmd_EndMatch(bool bHelp)
{
    if (ShowHelp(bHelp, "Forces all players back to the pre-game screen"))
        return true;
    switch (Kelto_Lobby_System::GetGameState())
    {
    case KELTO_LOBBY_GAMESTATE_INVALID:
        Kelto_CommandConsole::Printf("%s", "The match is not in progress");
        return false;
    case KELTO_LOBBY_GAMESTATE_PLAYING:
        if (!IsMatchInProgress())
        {
            Kelto_CommandConsole::Printf("%s", "Match still starting.");
            return false;
        }
        if (IsMatchEndRequested() || MatchHasEndReason())
        {
            Kelto_CommandConsole::Printf("%s", "Match already ending.");
            return false;
        }
        // The match ends at its next end check.
        if (s.pxHooks && s.pxHooks->pfnRequestEnd)
            s.pxHooks->pfnRequestEnd();
        else
            Talmor_Multiplayer_Game::RequestForcedEnd(true);
        Kelto_CommandConsole::Printf("%s", "Ending the match...");
        return true;
    case KELTO_LOBBY_GAMESTATE_ENDING:
        Kelto_CommandConsole::Printf("%s", "Match already ending.");
        return false;
    default:
        Kelto_CommandConsole::Printf("%s", "Match still starting.");
        return false;
    }
}

bool Talmor_DedicatedServer::Cmd_MatchInfo(bool bHelp)
{
    if (ShowHelp(bHelp, "List current match settings."))
        return true;
    // During a match, the map being played, whatever the rotation has since been told.
    if (const Talmor_MapRotation_Entry* pxEntry = Talmor_MapRotation::GetCurrentEntry())
    {
        const u32 uGameType = Talmor_Core::GetState() == TALMOR_CORESTATE_DEVFRONTEND ? Talmor_Settings::GetGameType()
                                                                                      : pxEntry->ucGameType;
        const Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(pxEntry->uLevelID);
        if (pxLevel)
            Kelto_CommandConsole::Printf("    Current Map: %S (%S)  (%-2u players max) ", pxLevel->GetPrintableName(),
                                         Talmor_MapRotation::GetGameTypeName(uGameType), GetMaxPlayers());
    }
    // The limits the match uses: a running match's own, else what the next one takes (its rotation
    // entry's, or the lobby's where the entry keeps the previous map's), whatever the lobby's page
    // settings were given since. In the unit the operator gave it ("TL=" is in seconds).
    u32 uTimeLimit = GetTimeLimitSecs();
    u32 uScoreLimit = GetScoreLimit();
    if (Talmor_MapRotation::IsMatchRunning())
    {
        uTimeLimit = Talmor_Multiplayer_GameRules::GetTimeLimitSecs();
        uScoreLimit = Talmor_Multiplayer_GameRules::GetScoreLimit();
    }
    else if (const Talmor_MapRotation_Entry* pxEntry = Talmor_MapRotation::GetCurrentEntry())
    {
        if (pxEntry->iTimeLimit >= 0)
            uTimeLimit = static_cast<u32>(pxEntry->iTimeLimit);
        if (pxEntry->iScoreLimit >= 0)
            uScoreLimit = static_cast<u32>(pxEntry->iScoreLimit);
    }
    Kelto_CommandConsole::Printf(" Map time limit: %u seconds", uTimeLimit);
    Kelto_CommandConsole::Printf("Map score limit: %u", uScoreLimit);
    return true;
}

bool Talmor_DedicatedServer::Cmd_MaxPlayers(unsigned uValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Set the maximum number of players (%d-%d)", (int)TALMOR_LOBBY_MIN_PLAYERS,
                                     (int)TALMOR_LOBBY_MAX_PLAYERS);
        return true;
    }
    if (bNoParameter)
    {
        Kelto_CommandConsole::Printf("Max players is currently %u", GetMaxPlayers());
        return false;
    }
    if (s.bHosting)
    {
        Kelto_CommandConsole_PrintRefusal("%s", "Max players must be set before hosting");
        return false;
    }
    if (uValue < TALMOR_LOBBY_MIN_PLAYERS || uValue > TALMOR_LOBBY_MAX_PLAYERS)
    {
        Kelto_CommandConsole_PrintRefusal("Max players must be in the range %d - %d", (int)TALMOR_LOBBY_MIN_PLAYERS,
                                          (int)TALMOR_LOBBY_MAX_PLAYERS);
        return false;
    }
    SetMaxPlayers(uValue);
    Kelto_CommandConsole::Printf("Max players is currently %u", GetMaxPlayers());
    return true;
}

// ---------------------------------------------------------------------------
// Title line.

void Talmor_DedicatedServer::BuildTitle(const Talmor_DedicatedServer_TitleInputs& rxInputs, char* pcTitle, u32 uSize)
{
    if (!pcTitle || uSize == 0)
        return;
    if (uSize > TITLE_SIZE)
        uSize = TITLE_SIZE;
    pcTitle[0] = 0;
    Append(pcTitle, uSize, "Talmor Dedicated Server ");
    if (rxInputs.szServerName && rxInputs.szServerName[0])
    {
        Append(pcTitle, uSize, rxInputs.szServerName);
        Append(pcTitle, uSize, " ");
    }
    else
    {
        // The host name is outside text: only its 8-bit part is shown, cut to 14 characters.
        char acHost[TITLE_HOST_NAME_LENGTH + 1] = {};
        u32 u = 0;
        for (; rxInputs.wszHostName && rxInputs.wszHostName[u] && u < TITLE_HOST_NAME_LENGTH; ++u)
            acHost[u] = rxInputs.wszHostName[u] < 0x100 ? static_cast<char>(rxInputs.wszHostName[u]) : '?';
        acHost[u] = 0;
        Append(pcTitle, uSize, "- ");
        Append(pcTitle, uSize, acHost);
        Append(pcTitle, uSize, " - ");
    }
    if (rxInputs.bHasLobby)
        Append(pcTitle, uSize, LobbyStateText(rxInputs.uLobbyState, rxInputs.bMatchInProgress, rxInputs.bMatchHasEndReason));
    else
        Append(pcTitle, uSize, "(Not-hosting) ");
    // The line is built every frame and its figures seldom change: the text is formatted again
    // only when one of them does. "%.0f" shows the frame rate rounded to the nearest, ties to
    // even, as nearbyint rounds it; the bits keep "-0" apart from "0".
    struct Statistics
    {
        bool bValid = false;
        u32 uNumPlayers = 0, uMaxPlayers = 0, uIn = 0, uOut = 0;
        u64 uRoundedRateBits = 0;
        char acText[STATISTICS_LENGTH + 1] = {};
    };
    static Statistics s_xStatistics;
    const double dRoundedRate = std::nearbyint(static_cast<double>(rxInputs.fFrameRate));
    u64 uRoundedRateBits = 0;
    std::memcpy(&uRoundedRateBits, &dRoundedRate, sizeof(uRoundedRateBits));
    Statistics& rxLast = s_xStatistics;
    if (!rxLast.bValid || rxLast.uNumPlayers != rxInputs.uNumPlayers || rxLast.uMaxPlayers != rxInputs.uMaxPlayers ||
        rxLast.uIn != rxInputs.uBitsPerSecondIn || rxLast.uOut != rxInputs.uBitsPerSecondOut ||
        rxLast.uRoundedRateBits != uRoundedRateBits)
    {
        std::snprintf(rxLast.acText, sizeof(rxLast.acText), "%u/%u players - %.0ffps - in/out %u/%u bps",
                      rxInputs.uNumPlayers, rxInputs.uMaxPlayers, static_cast<double>(rxInputs.fFrameRate),
                      rxInputs.uBitsPerSecondIn, rxInputs.uBitsPerSecondOut);
        rxLast.bValid = true;
        rxLast.uNumPlayers = rxInputs.uNumPlayers;
        rxLast.uMaxPlayers = rxInputs.uMaxPlayers;
        rxLast.uIn = rxInputs.uBitsPerSecondIn;
        rxLast.uOut = rxInputs.uBitsPerSecondOut;
        rxLast.uRoundedRateBits = uRoundedRateBits;
    }
    Append(pcTitle, uSize, rxLast.acText);
}

void Talmor_DedicatedServer::GatherTitleInputs(Talmor_DedicatedServer_TitleInputs& rxInputs)
{
    rxInputs = Talmor_DedicatedServer_TitleInputs();
    rxInputs.szServerName = Kelto_PC_SteamworksServer::IsServerRunning() ? Kelto_PC_SteamworksServer::GetServerName()
                                                                         : nullptr;
    rxInputs.wszHostName = Kelto_Network::GetHostName();
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    rxInputs.bHasLobby = pxLobby != nullptr;
    rxInputs.uLobbyState = Kelto_Lobby_System::GetState();
    rxInputs.bMatchInProgress = IsMatchInProgress();
    rxInputs.bMatchHasEndReason = MatchHasEndReason();
    if (pxLobby)
    {
        rxInputs.uNumPlayers = pxLobby->GetNumPlayers();
        rxInputs.uMaxPlayers = pxLobby->GetMaxPlayers();
    }
    rxInputs.fFrameRate = Kelto_Timers::GetAverageFrameRate();
    u32 uOut = 0;
    u32 uIn = 0;
    Kelto_NetTransport_System::GetBandwidth(uOut, uIn);
    rxInputs.uBitsPerSecondIn = uIn;
    rxInputs.uBitsPerSecondOut = uOut;
}

namespace
{
// " (N <what> before not shown)", or nothing; valid until the next call.
const char* MoreNotShown(u32 uUnwritten, const char* szWhat)
{
    static char s_acMore[64];
    s_acMore[0] = 0;
    if (uUnwritten)
        Kelto_PrintfToBfr(s_acMore, " (%u %s before not shown)", sizeof(s_acMore), true, uUnwritten, szWhat);
    return s_acMore;
}
} // namespace

void Talmor_DedicatedServer::AnnounceLobbyJoins()
{
    std::vector<ServerState::AnnouncedMember>& raxAnnounced = s.axAnnouncedMembers;
    const u32 uNumMembers = Kelto_Lobby_System::IsInitialised() ? Kelto_Lobby_System::GetNumPlayers() : 0;
    std::vector<u64> auPresent;
    for (u32 u = 0; u < uNumMembers; ++u)
    {
        const Kelto_Lobby_Player* pxMember = Kelto_Lobby_System::GetPlayer(u);
        if (!pxMember)
            continue;
        const Kelto_Lobby_PlayerData& rxData = pxMember->GetData();
        // The network player ID (what a ban names); the player GUID of the other lines comes
        // only with the match.
        const u64 uPlayerID = rxData.GetPlayerID();
        auPresent.push_back(uPlayerID);
        if (std::any_of(raxAnnounced.begin(), raxAnnounced.end(),
                        [&](const ServerState::AnnouncedMember& rx) { return rx.uPlayerID == uPlayerID; }))
            continue;
        char acName[KELTO_LOBBY_NAME_LENGTH * 3 + 1];
        Kelto_StringUtil::WideToUTF8(rxData.awcName, acName, sizeof(acName));
        raxAnnounced.push_back({uPlayerID, acName});
        // The member's place in the lobby's list (what the client declares for itself is no slot).
        // A host that joins and leaves in a loop meets the limiter.
        static Kelto_WindowedReportLimiter s_xJoinLines;
        u32 uUnwritten = 0;
        if (s_xJoinLines.Allow(Kelto_Timers::GetMSecsSinceStart(), &uUnwritten))
            Kelto_CommandConsole::Printf("Player \"%s\" joined the lobby (slot %u, player ID %016llx).%s", acName, u,
                                         static_cast<unsigned long long>(uPlayerID), MoreNotShown(uUnwritten, "joins"));
    }
    for (auto it = raxAnnounced.begin(); it != raxAnnounced.end();)
    {
        if (std::find(auPresent.begin(), auPresent.end(), it->uPlayerID) != auPresent.end())
        {
            ++it;
            continue;
        }
        static Kelto_WindowedReportLimiter s_xLeaveLines;
        u32 uUnwritten = 0;
        if (s_xLeaveLines.Allow(Kelto_Timers::GetMSecsSinceStart(), &uUnwritten))
            Kelto_CommandConsole::Printf("Player \"%s\" left the lobby (player ID %016llx).%s", it->sName.c_str(),
                                         static_cast<unsigned long long>(it->uPlayerID),
                                         MoreNotShown(uUnwritten, "leaves"));
        it = raxAnnounced.erase(it);
    }
}

void Talmor_DedicatedServer::UpdateConsoleTitle()
{
    if (Kelto_AsyncLoader::IsLoading())
        Kelto_AsyncLoader::Update();
    Talmor_DedicatedServer_TitleInputs xInputs;
    GatherTitleInputs(xInputs);
    BuildTitle(xInputs, s.acTitle, sizeof(s.acTitle));
    if (s.pxIO && Kelto_CommandConsole::IsInitialised())
        s.pxIO->SetTitle(s.acTitle);
}

const char* Talmor_DedicatedServer::GetTitle() { return s.acTitle; }

// ---------------------------------------------------------------------------
// Hooks of the program entry.

void Project_PCCLI_PreInitialise()
{
    Talmor_Core::SetStartupHold(true);
    // The operator is no player: before "Dedicated.Host" as after it, nothing waits for one,
    // opens a box for one or goes online for one.
    Talmor_Core::SetNumLocalPlayers(0);
}

Kelto_CommandConsole_IO* Project_CreateCommandConsoleIO()
{
    s.pxIO = KELTO_NEW DedicatedConsoleWindowIO("Talmor PC-CLI");
    return s.pxIO;
}

bool Project_PCCLI_PrintBanner()
{
    Talmor_DedicatedServer::PrintBanner();
    return true;
}

void Project_PCCLI_RegisterConsoleCommands()
{
    Talmor_DedicatedServer::RegisterConsoleCommands();
    // Nobody watches a dedicated server's players: a client that vanished without a word
    // must time out and leave, not stay in the match as a ghost. Set before any
    // configuration runs, so that an operator's "Network.DoTimeouts 0" still holds.
    Kelto_NetTransport_System::SetTimeoutsEnabled(true);
}
bool Project_PCCLI_RunCommandLineAtStartup() { return false; }
bool Project_PCCLI_ReportMissingDefaultConfig() { return false; }

void Project_PCCLI_PostInitialise()
{
    Talmor_DedicatedServer::ResetMatchSettings();
}

void Project_PCCLI_UpdateConsoleTitle()
{
    // Once a frame, beside the title that shows the count: who came into the lobby.
    Talmor_DedicatedServer::AnnounceLobbyJoins();
    Talmor_DedicatedServer::UpdateConsoleTitle();
}
bool Project_PCCLI_IsHosting(const char** pszRefusal)
{
    if (pszRefusal)
        *pszRefusal = s.szHostRefusal;
    return s.bHosting;
}
int Project_PCCLI_GetExitStatus() { return Talmor_DedicatedLobby::HasHostingFailed() ? 1 : 0; }
