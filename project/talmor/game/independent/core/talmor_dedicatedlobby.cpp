#include "project/talmor/game/independent/core/talmor_dedicatedlobby.h"

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netsocket.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc/core/kelto_platform_multithread.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "project/talmor/game/independent/core/talmor_maprotation.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/pc-cli/interface/talmor_dedicatedserver.h"

namespace
{
void PlatformSleep(u32 uMilliseconds)
{
    Kelto_Thread_System::Sleep(static_cast<f32>(uMilliseconds) / 1000.0f, false);
}

void InitialiseFrontEndLobby() { Talmor_FrontEnd_Lobby::Initialise(); }

const Talmor_DedicatedLobby_LobbyModule FRONTEND_LOBBY = {
    &Talmor_FrontEnd_Lobby::IsInitialised,
    &InitialiseFrontEndLobby,
    &Talmor_FrontEnd_Lobby::Update,
    &Talmor_FrontEnd_Lobby::Shutdown,
    &Talmor_FrontEnd_Lobby::CreateLobbyFromHostSettings,
    &Talmor_FrontEnd_Lobby::ResetMatchStart,
    &Talmor_FrontEnd_Lobby::ClearMatchStarted,
    &Talmor_FrontEnd_Lobby::HasFailed,
};

struct HostingState
{
    s32 iSubState = 0;
    f32 fLinkRetryTimer = 0.0f;
    bool bWaitForLobbyReinitialise = false;
    bool bHostingFailed = false;
    const Talmor_DedicatedLobby_LobbyModule* pxLobbyModule = &FRONTEND_LOBBY;
    Talmor_DedicatedLobby::SleepFunction pfnSleep = &PlatformSleep;
    // The match the lobby started, said once its level has loaded: a level refused at its load
    // is no match that started.
    bool bMatchStartPending = false;
    u32 uStartedPlayers = 0;
};
HostingState s;

const Talmor_DedicatedLobby_LobbyModule& Lobby() { return *s.pxLobbyModule; }

bool LobbyIsInitialised() { return Lobby().pfnIsInitialised(); }
void LobbyInitialise() { Lobby().pfnInitialise(); }
bool LobbyUpdate() { return Lobby().pfnUpdate(); }
void LobbyShutdown(bool bLeave) { Lobby().pfnShutdown(bLeave); }
void LobbyCreateFromHostSettings() { Lobby().pfnCreateLobbyFromHostSettings(); }
void LobbyResetMatchStart() { Lobby().pfnResetMatchStart(); }
void LobbyClearMatchStarted() { Lobby().pfnClearMatchStarted(); }
bool LobbyHasFailed() { return Lobby().pfnHasFailed(); }

// A match has been played: the next map of the rotation becomes the lobby's.
void MoveToNextRotationMap()
{
    LobbyClearMatchStarted();
    // A map chosen during the match, else the one after it.
    Talmor_MapRotation::EndMatch(true);
    LobbyResetMatchStart();
}

// The game server is announced as soon as hosting begins; a second pass through the
// link wait (after a lost lobby) finds it running still.
void StartGameServer()
{
    if (Kelto_PC_SteamworksServer::IsServerRunning())
        return;
    Kelto_PC_SteamworksServerConfig xConfig;
    xConfig.usMaxPlayers = static_cast<u16>(Talmor_DedicatedServer::GetMaxPlayers());
    xConfig.usNumPlayers = static_cast<u16>(Kelto_Lobby_System::GetNumPlayers());
    xConfig.usNumBots = 0;
    xConfig.bPasswordProtected = Kelto_Lobby_System::HasPassword();
    xConfig.eAuthLevel = KELTO_PC_STEAMWORKS_AUTHENTICATE;
    // The port the lobby's socket bound is the game port: the one the game server announces
    // and the one its ban list is named for.
    if (Kelto_NetTransport_System::HasSocket())
        Kelto_PC_SteamworksServer::SetGamePort(Kelto_NetTransport_System::GetPort());
    Kelto_PC_SteamworksServer::Start(&xConfig);
}

// Whether the lobby exists with both of its ports; otherwise says why not. A lobby
// that nobody can find (no UDP port) or join (no TCP port) is no server.
bool IsLobbyUsable()
{
    if (Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID)
    {
        if (Kelto_Lobby_System::GetErrorCode() == KELTO_NDR_RELIABLESOCKET_ERROR)
            Kelto_CommandConsole::Printf("%s", "Cannot host: the lobby could not listen on a TCP port.");
        else
            Kelto_CommandConsole::Printf("%s", "Cannot host: no lobby was created.");
        return false;
    }
    if (!Kelto_NetTransport_System::HasSocket())
    {
        // The port asked for ("-port"), or the default one and its fallbacks: what to free or change.
        if (const u16 usPort = Kelto_NetTransport_System::GetPort())
            Kelto_CommandConsole::Printf("Cannot host: the lobby could not bind UDP port %u (in use?).",
                                         static_cast<u32>(usPort));
        else
            Kelto_CommandConsole::Printf(
                "Cannot host: the lobby could not bind UDP port %u nor %u-%u (in use?).",
                static_cast<u32>(Kelto_NetUtilities::GetDefaultPort()), static_cast<u32>(KELTO_NETSOCKET_FIRST_DYNAMIC_PORT),
                static_cast<u32>(KELTO_NETSOCKET_FIRST_DYNAMIC_PORT + KELTO_NETSOCKET_MAX_DYNAMIC_PORTS - 1));
        return false;
    }
    return true;
}

// The ports the sockets really bound: what the operator opens in a firewall and gives to players.
void AnnouncePorts()
{
    const u16 usUDPPort = Kelto_NetTransport_System::GetPort();
    if (const u16 usTaken = Kelto_NetTransport_System::GetFallbackFromPort())
        Kelto_CommandConsole::Printf("UDP port %u is in use (another server on this machine?); using UDP port %u instead.",
                                     static_cast<u32>(usTaken), static_cast<u32>(usUDPPort));
    Kelto_CommandConsole::Printf("Hosting on UDP %u, lobby TCP %u", static_cast<u32>(usUDPPort),
                                 static_cast<u32>(Kelto_Lobby_System::GetHostPort()));
}

void Fail()
{
    Kelto_CommandConsole::Printf("%s", "Failed to create server, auto quit in 10 seconds.");
    s.bHostingFailed = true;
    if (Kelto_PC_SteamworksServer::IsServerRunning())
        Kelto_PC_SteamworksServer::Stop();
    s.pfnSleep(Talmor_DedicatedLobby::FAILURE_SLEEP_MSECS);
    s.iSubState = TALMOR_DEDICATEDLOBBY_QUIT;
}

void StepWaitForLink()
{
    if (Kelto_NetLinkManager::IsDisconnected())
    {
        s.fLinkRetryTimer += Kelto_Timers::GetFrameTime();
        if (s.fLinkRetryTimer >= Talmor_DedicatedLobby::LINK_RETRY_SECONDS)
        {
            Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET);
            s.fLinkRetryTimer = 0.0f;
        }
        return;
    }
    if (!Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL))
        return;

    Kelto_Lobby_System::SetHostingDedicatedServer(true);
    LobbyInitialise();
    LobbyCreateFromHostSettings();
    StartGameServer();
    if (!IsLobbyUsable())
    {
        Fail();
        return;
    }
    if (!Kelto_PC_SteamworksServer::IsServerRunning())
    {
        Fail();
        return;
    }
    AnnouncePorts();
    s.iSubState = TALMOR_DEDICATEDLOBBY_LOBBY;
}

// The map the match plays, as the rotation began it (later rotation commands change only what follows).
void AnnounceMatchStart()
{
    const u32 uPlayers = s.uStartedPlayers;
    const Talmor_MapRotation_Entry* pxEntry = Talmor_MapRotation::GetCurrentEntry();
    const Talmor_Asset_Metadata_Level* pxLevel = pxEntry ? Talmor_LevelList::FindLevel(pxEntry->uLevelID) : nullptr;
    if (pxLevel)
        Kelto_CommandConsole::Printf_Wide(u"Match started on %s (%s) with %u player%s.", pxLevel->GetPrintableName(),
                                          Talmor_MapRotation::GetGameTypeName(pxEntry->ucGameType), uPlayers,
                                          uPlayers == 1 ? u"" : u"s");
    else
        Kelto_CommandConsole::Printf("Match started with %u player%s.", uPlayers, uPlayers == 1 ? "" : "s");
}

void StepLobby()
{
    if (LobbyUpdate())
    {
        if (LobbyHasFailed())
            s.iSubState = TALMOR_DEDICATEDLOBBY_LEAVELOBBY;
        else
        {
            s.bMatchStartPending = true;
            s.uStartedPlayers = Kelto_Lobby_System::GetNumPlayers();
            Talmor_MapRotation::BeginMatch();
            Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
        }
    }
    else if (Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID)
    {
        s.iSubState = TALMOR_DEDICATEDLOBBY_LEAVELOBBY;
    }
}

void StepLeaveLobby()
{
    // A game network brought up for a match the lost lobby never started goes with it.
    Talmor_Core::ShutdownNetwork();
    // The lobby may be gone already (shut down from the console): it is not shut down twice.
    if (LobbyIsInitialised())
        LobbyShutdown(true);
    if (!Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL))
        Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET);
    s.iSubState = TALMOR_DEDICATEDLOBBY_WAITFORLINK;
}
} // namespace

void Talmor_DedicatedLobby::Enter(Talmor_Core_State ePrevious)
{
    Kelto_CommandConsole::Printf("%s", "Entering Dedicated Lobby");
    if (ePrevious == TALMOR_CORESTATE_STARTUP)
    {
        s.iSubState = TALMOR_DEDICATEDLOBBY_WAITFORLINK;
        // Before the link comes up: the lobby system it starts keeps the operator's
        // settings only on a machine that hosts a dedicated server.
        Kelto_Lobby_System::SetHostingDedicatedServer(true);
        Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET);
        return;
    }
    if (Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID)
    {
        // The lost lobby's match is over too; a map chosen during it is the new lobby's.
        Talmor_MapRotation::EndMatch(false);
        s.iSubState = TALMOR_DEDICATEDLOBBY_LEAVELOBBY;
        return;
    }
    if (LobbyIsInitialised())
        MoveToNextRotationMap();
    else
        s.bWaitForLobbyReinitialise = true;
    s.iSubState = TALMOR_DEDICATEDLOBBY_LOBBY;
}

void Talmor_DedicatedLobby::Update()
{
    if (s.bWaitForLobbyReinitialise)
    {
        if (Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PRE_GAME)
        {
            LobbyInitialise();
            // The match that brought the core back here is over whichever way the
            // module comes back: one rotation step per match.
            MoveToNextRotationMap();
            s.bWaitForLobbyReinitialise = false;
        }
        return;
    }

    Kelto_Network::Update();
    Kelto_CommandConsole::Update();
    if (Kelto_Network::IsNetworkInitialised())
        Kelto_Network::EndOfFrameUpdate();

    switch (s.iSubState)
    {
    case TALMOR_DEDICATEDLOBBY_WAITFORLINK:
        StepWaitForLink();
        break;
    case TALMOR_DEDICATEDLOBBY_LOBBY:
        StepLobby();
        break;
    case TALMOR_DEDICATEDLOBBY_LEAVELOBBY:
        StepLeaveLobby();
        break;
    case TALMOR_DEDICATEDLOBBY_QUIT:
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_QUIT);
        break;
    default:
        KELTO_ASSERT(false, "Shouldnt get here!");
        break;
    }
}

void Talmor_DedicatedLobby::Exit()
{
    // Back from a match whose lobby module had gone, the state may be left (a quit, typed
    // or signalled) before the lobby is back in its pre-game state: there is nothing to shut
    // down then, and nothing to initialise on the next entry.
    if (LobbyIsInitialised())
        LobbyShutdown(false);
    s.bWaitForLobbyReinitialise = false;
    Kelto_Timers::Reset();
    Talmor_Core::SetStartupHold(true);
}

s32 Talmor_DedicatedLobby::GetSubState() { return s.iSubState; }
f32 Talmor_DedicatedLobby::GetLinkRetryTimer() { return s.fLinkRetryTimer; }
bool Talmor_DedicatedLobby::IsWaitingForLobbyReinitialise() { return s.bWaitForLobbyReinitialise; }
bool Talmor_DedicatedLobby::HasHostingFailed() { return s.bHostingFailed; }

void Talmor_DedicatedLobby::SetLobbyModule(const Talmor_DedicatedLobby_LobbyModule* pxModule)
{
    s.pxLobbyModule = pxModule ? pxModule : &FRONTEND_LOBBY;
}

const Talmor_DedicatedLobby_LobbyModule* Talmor_DedicatedLobby::GetLobbyModule() { return s.pxLobbyModule; }

void Talmor_DedicatedLobby::SetSleepFunction(SleepFunction pfnSleep)
{
    s.pfnSleep = pfnSleep ? pfnSleep : &PlatformSleep;
}

void Talmor_DedicatedLobby::OnMatchLevelLoaded()
{
    if (!s.bMatchStartPending)
        return;
    s.bMatchStartPending = false;
    AnnounceMatchStart();
}

void Talmor_DedicatedLobby::OnMatchLevelRefused()
{
    s.bMatchStartPending = false;
}

void Talmor_DedicatedLobby::ResetState()
{
    const Talmor_DedicatedLobby_LobbyModule* pxModule = s.pxLobbyModule;
    const SleepFunction pfnSleep = s.pfnSleep;
    s = HostingState();
    s.pxLobbyModule = pxModule;
    s.pfnSleep = pfnSleep;
}
