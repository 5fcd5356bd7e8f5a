#include "kelto/independent/network/online/kelto_netlinkmanager.h"

#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/online/kelto_friendslist.h"
#include "kelto/independent/network/online/kelto_gamecompletionhistory.h"
#include "kelto/independent/network/online/kelto_leaderboards.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_singleplayerstats.h"
#include "kelto/independent/interface/kelto_commandconsole_callback.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netdebug.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_reliablesocket.h"
#include "kelto/independent/network/online/api/kelto_netapimanager.h"

namespace
{
struct State
{
    u32 uStatus = KELTO_NETLINK_DISCONNECTED;
    s32 iType = KELTO_NETLINK_INTERNET;
    u32 uLevel = KELTO_NETLINK_BASIC;
    u32 uError = KELTO_NETLINK_ERROR_NONE;
    bool bUseLobby = false;
    bool bCanReturnToBasic = false;
    bool bShouldReturnToBasic = false;
    u32 uLastTargetLevel = KELTO_NETLINK_BASIC;
    u32 uFetchStep = 0;
    s32 iInvitationPending = KELTO_NETLINK_NUM_TYPES;
    u32 uReply = 0;
    u32 uUploadRate = 0;
    u32 uDownloadRate = 0;
    bool bInitialised = false;
};
State s;

// Mirrors of the state in console variables.
unsigned s_uStatusVar = 0;
unsigned s_uTypeVar = 0;
unsigned s_uErrorVar = 0;
unsigned s_uLevelVar = 0;
int s_iProgress = 0;
unsigned s_uUploadKbps = 0;
unsigned s_uDownloadKbps = 0;
bool s_bShowDebugOutput = false;

const u32 DROPPED_BIT = 0x200;
const u32 FAILED_BIT = 0x400;

void MirrorVars()
{
    s_uStatusVar = s.uStatus;
    s_uTypeVar = (unsigned)s.iType;
    s_uErrorVar = s.uError;
    s_uLevelVar = s.uLevel;
}

Kelto_NetLinkManager* Impl() { return Kelto_NetLinkManager::GetInstance(); }

const char* YesNo(bool b) { return b ? "Yes" : "No"; }

bool Command_Connect(int iValue, bool bHelp, bool bNoParameter)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", "initiate network startup with type (0 = internet, 1 = LAN, 2 = Adhoc)");
        return true;
    }
    Kelto_NetLinkManager::Connect(iValue);
    return true;
}

// The commands without a value: a help line and what they do.
struct VoidCommand
{
    const Kelto_UnicodeChar* wszName;
    const char* szHelp;
    void (*pfnRun)();
};

const VoidCommand s_axVoidCommands[] = {
    {u"Network.NetLink.Disconnect", "initiate network shutdown", [] { Kelto_NetLinkManager::Disconnect(); }},
    {u"Network.NetLink.DropConnection.Basic", "for testing dropped basic connection e.g. due to WLAN switch",
     [] { Kelto_NetLinkManager::DropConnection(KELTO_NETLINK_ERROR_DROPPED_GENERIC, KELTO_NETLINK_BASIC); }},
    {u"Network.NetLink.DropConnection.Full", "for testing dropped full connection e.g. due to WLAN switch",
     [] { Kelto_NetLinkManager::DropConnection(KELTO_NETLINK_ERROR_DROPPED_GENERIC, KELTO_NETLINK_FULL); }},
    {u"Network.NetLink.ResetError", "if connection state is 'dropped' change it to 'disconnected'",
     [] { Kelto_NetLinkManager::ResetError(); }},
    {u"Network.NetLink.IsDisconnected", "use to detect error conditions",
     [] { Kelto_CommandConsole::Printf("%s", Kelto_NetLinkManager::IsDisconnected() ? "1" : "0"); }},
};

bool RunVoidCommand(bool bHelp, const VoidCommand* pxCommand)
{
    if (bHelp)
        Kelto_CommandConsole::Printf("%s", pxCommand->szHelp);
    else
        pxCommand->pfnRun();
    return true;
}

void ReadOnlyVar(const Kelto_UnicodeChar* wszName, unsigned* puData, unsigned uUpper, const char* szHelp)
{
    Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_UInt(wszName, puData, 0, uUpper);
    if (pxVar)
    {
        pxVar->SetReadOnly();
        if (szHelp)
            pxVar->SetHelpText(szHelp);
    }
}

void RegisterConsoleItems()
{
    Kelto_CommandConsole::AddCmd_Int(u"Network.NetLink.Connect", Command_Connect);
    for (const VoidCommand& rxCommand : s_axVoidCommands)
    {
        const Kelto_CommandConsole_BoundFunctor<const VoidCommand*, bool> xRun(&RunVoidCommand, &rxCommand);
        Kelto_CommandConsole::AddCmd_Void(rxCommand.wszName, Kelto_CommandConsole_Handler_Void(xRun));
    }
    ReadOnlyVar(u"Network.NetLink.Status", &s_uStatusVar, 5,
                "Network Link Status:\n 0=discon, 1=cncting, 2=conn, 4=dcncting, 5=onlncnf\n\n255=chk gspy, "
                "1277=gspy unavail, 1278=gspy temp unavail, 1279=gspy DNSfail\n\n 512=dropped, 513=duplogon, "
                "514=signedout\n\n 1024=failed, 1025=prntlctrl, 1026=notsignedin");
    ReadOnlyVar(u"Network.NetLink.Type", &s_uTypeVar, 1, "network link type:\n 0 = internet, 1 = LAN, 2 = Adhoc");
    ReadOnlyVar(u"Network.NetLink.Error", &s_uErrorVar, 1, "network error");
    ReadOnlyVar(u"Network.NetLink.Level", &s_uLevelVar, 1,
                "network level type: 0=Basic Backend (Singleplayer), 1=Full Multiplayer");
    Kelto_CommandConsole::Var* pxProgress =
        Kelto_CommandConsole::AddVar_Int(u"Network.NetLink.Progress", &s_iProgress, 0, 100);
    if (pxProgress)
    {
        pxProgress->SetReadOnly();
        pxProgress->SetHelpText("network link progress: progress of the current state, range = 0 -> 100");
    }
    ReadOnlyVar(u"Network.Lobby.Speeds.Uploadkbsp", &s_uUploadKbps, 0x7FFFFFFFu, nullptr);
    ReadOnlyVar(u"Network.Lobby.Speeds.Downloadkbsp", &s_uDownloadKbps, 0x7FFFFFFFu, nullptr);
    Kelto_CommandConsole::AddVar_Bool(u"Network.NetLink.ShowDebugOutput", &s_bShowDebugOutput);
}

void ShowDebugOutput()
{
    const u32 uColour = 0xFFFFFFFFu;
    int iRow = 5;
    Kelto_DebugText_Printf(5, iRow++, uColour, 0, "Status: %s", Kelto_NetLinkManager::GetStatusName());
    Kelto_DebugText_Printf(5, iRow++, uColour, 0, "Error: %s", Kelto_NetLinkManager::GetErrorName());
    if (s.uStatus != KELTO_NETLINK_DISCONNECTED)
    {
        const char* szType = Kelto_NetLinkManager::GetTypeName(s.iType);
        Kelto_DebugText_Printf(5, iRow++, uColour, 0, "Type: %s", szType ? szType : "");
        Kelto_DebugText_Printf(5, iRow++, uColour, 0, "API: %s", Kelto_NetAPIManager::GetAPIText(-1));
        Kelto_DebugText_Printf(5, iRow++, uColour, 0, "Level: %s", Kelto_NetLinkManager::GetLevelName(s.uLevel));
        Kelto_DebugText_Printf(5, iRow++, uColour, 0, "UseLobby: %s", YesNo(s.bUseLobby));
        Kelto_DebugText_Printf(5, iRow++, uColour, 0, "CanReturnToBasic: %s", YesNo(s.bCanReturnToBasic));
        Kelto_DebugText_Printf(5, iRow++, uColour, 0, "ShouldReturnToBasic: %s", YesNo(s.bShouldReturnToBasic));
        Kelto_DebugText_Printf(5, iRow++, uColour, 0, "TargetLevel: %s",
                               Kelto_NetLinkManager::GetLevelName(Kelto_NetLinkManager::GetTargetLevel()));
        if (s.uStatus == KELTO_NETLINK_FETCHING_ONLINE_DATA)
        {
            static const char* const s_aszSteps[] = {"None", "CompletionHistory", "Finished"};
            Kelto_DebugText_Printf(5, iRow++, uColour, 0, "OnlineDataFetch: %s",
                                   s.uFetchStep < 3 ? s_aszSteps[s.uFetchStep] : "Unknown");
        }
    }
    Kelto_DebugText_Printf(5, iRow, uColour, 0, "LastTargetLevel: %s",
                           Kelto_NetLinkManager::GetLevelName(s.uLastTargetLevel));
}
} // namespace

// ---------------------------------------------------------------------------
// Names and type properties.

u32 Kelto_NetLinkManager::GetTargetLevelForType(s32 iType)
{
    return iType == KELTO_NETLINK_INTERNET_BASIC ? KELTO_NETLINK_BASIC : KELTO_NETLINK_FULL;
}

bool Kelto_NetLinkManager::TypeUsesLobby(s32 iType) { return iType != KELTO_NETLINK_DIRECT; }

const char* Kelto_NetLinkManager::GetTypeName(s32 iType)
{
    static const char* const s_aszNames[] = {"KELTO_NETLINK_INTERNET", "KELTO_NETLINK_LAN", "KELTO_NETLINK_ADHOC",
                                             "KELTO_NETLINK_DIRECT", "KELTO_NETLINK_INTERNET_BASIC",
                                             "KELTO_NETLINK_NUM_TYPES"};
    return iType >= 0 && iType <= KELTO_NETLINK_NUM_TYPES ? s_aszNames[iType] : nullptr;
}

const char* Kelto_NetLinkManager::GetLevelName(u32 uLevel)
{
    return uLevel == KELTO_NETLINK_BASIC ? "Basic" : uLevel == KELTO_NETLINK_FULL ? "Full" : "Unknown";
}

const char* Kelto_NetLinkManager::GetStatusName(const u32* puStatus)
{
    switch (puStatus ? *puStatus : s.uStatus)
    {
    case KELTO_NETLINK_DISCONNECTED: return "Disconnected";
    case KELTO_NETLINK_CONNECTING: return "Connecting";
    case KELTO_NETLINK_CONNECTED: return "Connected";
    case KELTO_NETLINK_DISCONNECTING: return "Disconnecting";
    case KELTO_NETLINK_FETCHING_ONLINE_DATA: return "Fetching Online Data";
    default: return "Unknown State";
    }
}

const char* Kelto_NetLinkManager::GetErrorName(const u32* puError)
{
    switch (puError ? *puError : s.uError)
    {
    case KELTO_NETLINK_ERROR_NONE: return "No Error";
    case KELTO_NETLINK_ERROR_DROPPED_GENERIC: return "Connection Dropped";
    case KELTO_NETLINK_ERROR_DROPPED_DUPLICATE_LOGON: return "Connection Dropped: Duplicate Logon";
    case KELTO_NETLINK_ERROR_DROPPED_SIGNED_OUT: return "Connection Dropped: Signed out";
    case KELTO_NETLINK_ERROR_FAILED_GENERIC: return "Connection Failed";
    case KELTO_NETLINK_ERROR_FAILED_PARENTAL_CONTROL: return "Connection Failed: Parental Control";
    case KELTO_NETLINK_ERROR_FAILED_NOT_SIGNED_IN: return "Connection Failed: Not Signed In";
    default: return "Unknown Error";
    }
}

// ---------------------------------------------------------------------------
// Life cycle.

void Kelto_NetLinkManager::Initialise()
{
    KELTO_ASSERT(!s.bInitialised, "Kelto_NetLinkManager already initialised");
    if (s.bInitialised)
        return;
    s.bInitialised = true;
    RegisterConsoleItems();
    Kelto_NetAPIManager::RegisterConsoleItems();
    Kelto_SinglePlayerStats::RegisterConsoleItems();
    s.bUseLobby = false;
    MirrorVars();
}

void Kelto_NetLinkManager::Shutdown()
{
    if (IsConnected(KELTO_NETLINK_FULL))
    {
        Disconnect();
        Update();
    }
    Kelto_NetAPIManager::DestroyAPIs();
    // With its implementation gone the link is down, whatever step its tear-down was at.
    s = State();
    MirrorVars();
}

void Kelto_NetLinkManager::ResetForTest()
{
    Kelto_Lobby_System::Shutdown();
    Kelto_NetAPIManager::DestroyAPIs();
    const bool bInitialised = s.bInitialised;
    s = State();
    s.bInitialised = bInitialised;
    MirrorVars();
}

void Kelto_NetLinkManager::DestroyAPIs() { Kelto_NetAPIManager::DestroyAPIs(); }

// ---------------------------------------------------------------------------
// Commands.

bool Kelto_NetLinkManager::Connect(s32 iType)
{
    if (iType < 0 || iType >= KELTO_NETLINK_NUM_TYPES)
    {
        KELTO_ASSERT(false, "invalid netlink type");
        Kelto_CommandConsole::Printf("%s", "invalid netlink type");
        return false;
    }
    if (s.uError & (DROPPED_BIT | FAILED_BIT))
        ResetError();

    bool bResult = false;
    const bool bRaising = (IsConnecting() || IsConnected(KELTO_NETLINK_BASIC)) && s.uLevel == KELTO_NETLINK_BASIC &&
                          GetTargetLevelForType(iType) == KELTO_NETLINK_FULL;
    if (!IsDisconnected() && !bRaising)
    {
        KELTO_ASSERT(false, "Can only connect when disconnected.");
        // A refused request leaves the running link as it is, its lobby use included.
        return false;
    }

    if (!IsConnecting() && !IsConnected(KELTO_NETLINK_BASIC) && iType == KELTO_NETLINK_INTERNET_BASIC)
        s.bShouldReturnToBasic = true;

    s32 iChosenType = iType;
    if (!Kelto_NetAPIManager::CreateAPIs(&iChosenType) || !Impl())
    {
        KELTO_ASSERT(iType == KELTO_NETLINK_INTERNET_BASIC, "Failed to initialise API");
        s.bShouldReturnToBasic = false;
        s.uError = KELTO_NETLINK_ERROR_FAILED_GENERIC;
    }
    else
    {
        s.iType = iChosenType;
        if (IsConnecting())
            bResult = true;
        else
        {
            s.uLevel = IsConnected(KELTO_NETLINK_BASIC) ? KELTO_NETLINK_FULL : KELTO_NETLINK_BASIC;
            s.uStatus = KELTO_NETLINK_CONNECTING;
            s.uReply = 0;
            const u32 uStarted = Impl()->StartConnecting();
            if (uStarted == 0)
                bResult = true;
            else
                FailConnection(uStarted);
        }
    }
    ClearInvitationPending();
    s.bUseLobby = TypeUsesLobby(s.iType) && bResult;
    MirrorVars();
    return bResult;
}

bool Kelto_NetLinkManager::Disconnect()
{
    if (!IsConnected(KELTO_NETLINK_FULL) && !IsDisconnecting())
    {
        KELTO_ASSERT(false, "can only disconnect when connected");
        return false;
    }
    BeginDisconnecting();
    s.uStatus = KELTO_NETLINK_DISCONNECTING;
    MirrorVars();
    return true;
}

bool Kelto_NetLinkManager::ResetError()
{
    if (!(s.uError & (DROPPED_BIT | FAILED_BIT)))
    {
        KELTO_ASSERT(false, "invalid state");
        return false;
    }
    s.uError = KELTO_NETLINK_ERROR_NONE;
    MirrorVars();
    return true;
}

bool Kelto_NetLinkManager::DropConnection(u32 eDropError, u32 eLevel)
{
    if (!IsConnected(eLevel))
    {
        KELTO_ASSERT(false,
                     "Can't drop connection if not connected! Did you mean to fail it instead? FailConnection()");
        return false;
    }
    if (!IsConnected(KELTO_NETLINK_BASIC) && !(s.uLevel == KELTO_NETLINK_FULL && eLevel == KELTO_NETLINK_BASIC))
    {
        KELTO_ASSERT(false, "wrong state");
        return false;
    }
    KELTO_ASSERT(eLevel <= s.uLevel, "Received drop for unconnected level?");
    KELTO_ASSERTF(eDropError & DROPPED_BIT, "Invalid drop status %d", (int)eDropError);

    if (Kelto_Network::IsNetworkInitialised() && Kelto_Network::IsExternalNetworkActive() &&
        Kelto_Network::IsConnected())
    {
        Kelto_Network::SetConnected(false);
        Kelto_Network::SetDisconnectReason(KELTO_NDR_CONNECTION_DROPPED);
    }
    if (eLevel == KELTO_NETLINK_BASIC && s.uLevel == KELTO_NETLINK_FULL)
        s.bCanReturnToBasic = false;
    if (IsDisconnecting())
    {
        MirrorVars();
        return true;
    }
    s.uLastTargetLevel = GetTargetLevel();
    if (s.uStatus == KELTO_NETLINK_CONNECTING)
    {
        KELTO_ASSERT(eLevel == KELTO_NETLINK_BASIC, "wrong state");
        ConnectionFinished(false, KELTO_NETLINK_ERROR_FAILED_GENERIC);
    }
    s.uError = eDropError;
    // The failed attempt may have begun the tear-down already.
    if (s.uStatus != KELTO_NETLINK_DISCONNECTING && s.uStatus != KELTO_NETLINK_DISCONNECTED)
        BeginDisconnecting();
    if (s.uStatus != KELTO_NETLINK_DISCONNECTED)
        s.uStatus = KELTO_NETLINK_DISCONNECTING;
    MirrorVars();
    return true;
}

void Kelto_NetLinkManager::SetInvitationPending(s32 iType)
{
    if (IsConnected(KELTO_NETLINK_FULL) || IsConnecting())
        return;
    KELTO_ASSERT(!HasInvitationPending() || iType == KELTO_NETLINK_NUM_TYPES || iType == s.iInvitationPending,
                 "Already have an invitation of a different type");
    s.iInvitationPending = iType;
}

void Kelto_NetLinkManager::ClearInvitationPending() { s.iInvitationPending = KELTO_NETLINK_NUM_TYPES; }

void Kelto_NetLinkManager::SetReply(u32 uReply)
{
    if (!IsExpectingReply())
    {
        KELTO_ASSERT(false, "Not expecting reply");
        return;
    }
    s.uReply = uReply;
}

u32 Kelto_NetLinkManager::GetReply() { return s.uReply; }

void Kelto_NetLinkManager::SetUploadSpeed(u32 uBitsPerSecond)
{
    s.uUploadRate = uBitsPerSecond;
    s_uUploadKbps = uBitsPerSecond / 1000;
}

void Kelto_NetLinkManager::SetDownloadSpeed(u32 uBitsPerSecond)
{
    s.uDownloadRate = uBitsPerSecond;
    s_uDownloadKbps = uBitsPerSecond / 1000;
}

u32 Kelto_NetLinkManager::GetUploadSpeed() { return s.uUploadRate; }
u32 Kelto_NetLinkManager::GetDownloadSpeed() { return s.uDownloadRate; }

// ---------------------------------------------------------------------------
// The implementation's reports.

void Kelto_NetLinkManager::ConnectionFinished(bool bSuccess, u32 eFailureStatus)
{
    if (s.uStatus != KELTO_NETLINK_CONNECTING)
    {
        KELTO_ASSERT(false, "wrong state");
        return;
    }
    if (!bSuccess)
    {
        KELTO_ASSERTF(eFailureStatus & FAILED_BIT, "unexpected failure reason %d", (int)eFailureStatus);
        FailConnection(eFailureStatus);
    }
    else if (s.uLevel == KELTO_NETLINK_FULL)
    {
        if (s.bUseLobby)
            Kelto_Lobby_System::Initialise();
        s.uFetchStep = 0;
        s.uStatus = KELTO_NETLINK_FETCHING_ONLINE_DATA;
    }
    else
    {
        if (s.bUseLobby)
            Kelto_FriendsList::Initialise();
        s.uStatus = KELTO_NETLINK_CONNECTED;
        s.bCanReturnToBasic = true;
        if (GetTargetLevel() == KELTO_NETLINK_FULL)
            Connect(s.iType);
    }
    MirrorVars();
}

bool Kelto_NetLinkManager::FailConnection(u32 eFailureStatus)
{
    if (!IsConnecting())
    {
        KELTO_ASSERT(false,
                     "Can't fail connection if not connecting! Did you mean to drop it instead? DropConnection()");
        return false;
    }
    s.uError = eFailureStatus;
    s.uLastTargetLevel = GetTargetLevel();
    if (s.uLevel == KELTO_NETLINK_FULL)
    {
        s.uLevel = KELTO_NETLINK_BASIC;
        if (s.bCanReturnToBasic && s.bShouldReturnToBasic)
        {
            s.uStatus = KELTO_NETLINK_CONNECTED;
            s.iType = KELTO_NETLINK_INTERNET_BASIC;
        }
        else
        {
            BeginDisconnecting();
            s.uStatus = KELTO_NETLINK_DISCONNECTING;
        }
    }
    else
    {
        s.uStatus = KELTO_NETLINK_DISCONNECTED;
        DestroyAPIs();
    }
    MirrorVars();
    return true;
}

void Kelto_NetLinkManager::BeginDisconnecting()
{
    Kelto_Leaderboards::Shutdown();
    if (s.uLevel == KELTO_NETLINK_BASIC)
    {
        if (s.bUseLobby)
            Kelto_FriendsList::Shutdown();
    }
    else
    {
        Kelto_Lobby_System::Shutdown();
    }
    if (Impl())
        Impl()->StartDisconnecting();
}

void Kelto_NetLinkManager::DisconnectionFinished()
{
    if (s.uStatus != KELTO_NETLINK_DISCONNECTING)
    {
        KELTO_ASSERT(false, "wrong state");
        return;
    }
    if (s.uLevel == KELTO_NETLINK_FULL)
    {
        s.uLevel = KELTO_NETLINK_BASIC;
        if (s.bCanReturnToBasic && s.bShouldReturnToBasic)
        {
            s.uStatus = KELTO_NETLINK_CONNECTED;
            s.iType = KELTO_NETLINK_INTERNET_BASIC;
        }
        else
            Disconnect();
    }
    else
    {
        s.uStatus = KELTO_NETLINK_DISCONNECTED;
        DestroyAPIs();
    }
    MirrorVars();
}

// ---------------------------------------------------------------------------
// The frame.

void Kelto_NetLinkManager::Update()
{
    Kelto_NetLinkManager* pxImpl = Impl();
    switch (s.uStatus)
    {
    case KELTO_NETLINK_CONNECTING:
        Kelto_SinglePlayerStats::Update();
        if (pxImpl)
            pxImpl->UpdateConnecting();
        break;
    case KELTO_NETLINK_CONNECTED:
        if (s.uLevel == KELTO_NETLINK_FULL)
        {
            if (s.bUseLobby && Kelto_Lobby_System::IsInitialised())
                Kelto_Lobby_System::Update();
            Kelto_NetDebug::Update();
            Kelto_ReliableSocket::UpdateStats();
        }
        else
            Kelto_SinglePlayerStats::Update();
        if (pxImpl)
            pxImpl->UpdateConnected();
        break;
    case KELTO_NETLINK_DISCONNECTING:
        if (pxImpl)
            pxImpl->UpdateDisconnecting();
        break;
    case KELTO_NETLINK_FETCHING_ONLINE_DATA:
    {
        if (pxImpl)
            pxImpl->UpdateConnected();
        if (!s.bUseLobby)
            s.uFetchStep = 2;
        else if (s.uFetchStep == 0)
        {
            s.uFetchStep = 1;
            if (Kelto_GameCompletionHistory* pxHistory = Kelto_GameCompletionHistory::GetInstance())
                pxHistory->StartRead();
        }
        else if (s.uFetchStep == 1)
        {
            Kelto_GameCompletionHistory* pxHistory = Kelto_GameCompletionHistory::GetInstance();
            if (!pxHistory || pxHistory->IsReadComplete())
                s.uFetchStep = 2;
        }
        if (s.uFetchStep == 2 && s.uStatus == KELTO_NETLINK_FETCHING_ONLINE_DATA)
            s.uStatus = KELTO_NETLINK_CONNECTED;
        break;
    }
    default: break;
    }
    MirrorVars();
    if (s_bShowDebugOutput)
        ShowDebugOutput();
}

// ---------------------------------------------------------------------------
// Queries.

bool Kelto_NetLinkManager::IsDisconnected() { return s.uStatus == KELTO_NETLINK_DISCONNECTED; }

bool Kelto_NetLinkManager::IsConnecting()
{
    return s.uStatus == KELTO_NETLINK_CONNECTING || s.uStatus == KELTO_NETLINK_FETCHING_ONLINE_DATA;
}

bool Kelto_NetLinkManager::IsDisconnecting() { return s.uStatus == KELTO_NETLINK_DISCONNECTING; }

bool Kelto_NetLinkManager::IsConnected(u32 eLevel)
{
    if (s.uStatus == KELTO_NETLINK_CONNECTED)
        return s.uLevel >= eLevel;
    if (eLevel == KELTO_NETLINK_FULL)
        return false;
    return s.uLevel == KELTO_NETLINK_FULL &&
           (IsConnecting() || (IsDisconnecting() && s.bCanReturnToBasic && s.bShouldReturnToBasic));
}

u32 Kelto_NetLinkManager::GetStatus() { return s.uStatus; }
s32 Kelto_NetLinkManager::GetType() { return s.iType; }
u32 Kelto_NetLinkManager::GetLevel() { return s.uLevel; }
u32 Kelto_NetLinkManager::GetError() { return s.uError; }
u32 Kelto_NetLinkManager::GetTargetLevel() { return GetTargetLevelForType(s.iType); }
u32 Kelto_NetLinkManager::GetLastTargetLevel() { return s.uLastTargetLevel; }
bool Kelto_NetLinkManager::UsesLobby() { return s.bUseLobby; }
bool Kelto_NetLinkManager::HasDroppedError() { return (s.uError & DROPPED_BIT) != 0; }
bool Kelto_NetLinkManager::HasFailedError() { return (s.uError & FAILED_BIT) != 0; }

bool Kelto_NetLinkManager::HasInvitationPending()
{
    return s.iInvitationPending >= 0 && s.iInvitationPending < KELTO_NETLINK_NUM_TYPES;
}

s32 Kelto_NetLinkManager::GetInvitationPending() { return s.iInvitationPending; }

bool Kelto_NetLinkManager::IsProcessingInvitation()
{
    return IsConnected(KELTO_NETLINK_FULL) && Project_IsProcessingInvitation();
}

bool Kelto_NetLinkManager::IsExpectingReply() { return IsConnecting() && Impl() && Impl()->IsExpectingReplyImpl(); }
