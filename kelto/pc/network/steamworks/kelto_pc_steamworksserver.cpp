/*
 * Runs the game server's side of Steam: it starts and stops the server session, publishes its
 * details to the server list and lets players in or turns them away. RegisterCallbacks comes
 * first, ports are set before Start, and Update then has to run regularly, because Steam's answers
 * arrive through the callbacks it pumps. HandleUserConnection puts a joining player into
 * s_xClients, where a player under authentication stays pending until OnClientApprove,
 * OnClientDeny or the time-out in Update. The game hears the outcome through the approved and
 * rejected callbacks.
 */
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_commandline.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_reliablesocket.h"
#include "kelto/pc-cli/main/kelto_pc-cli_main.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver_internal.h"

namespace
{

const char* const kszDefaultGameTitle = "TLMR dedicated server";
const u32 kuServerNameLength = 128;
const u32 kuMapNameLength = 32;
const u32 kuMasterServerAddressLength = 256;
const u32 kuIPTextLength = 32;

// A player who is connected or still being checked. s_xClients owns the records:
// HandleUserConnection creates them, and RemoveClient or Stop deletes them.
struct Client
{
    Kelto_NetAddress m_xAddress;
    u16 m_usPort = 0;
    // Set for a player whose ticket Steam is still checking and cleared by OnClientApprove. Only
    // pending records can time out, measured from m_fTimeAdded.
    bool m_bPendingAuthentication = false;
    f32 m_fTimeAdded = 0.0f;
};

// True from a successful GameServer_Init in Start until Stop. The publishing methods do nothing
// while it is false.
bool s_bServerRunning = false;
KELTO_PC_STEAMWORKS_AUTH_LEVEL s_eAuthLevel = KELTO_PC_STEAMWORKS_NO_AUTHENTICATE;
// Copy of the config given to Start. SetNumPlayers and SetPasswordProtected change it later, and
// the published data is read from it.
Kelto_PC_SteamworksServerConfig s_xProperties;
// This and s_szServerName are heap copies owned here, replaced by ReplaceText and freed in
// Shutdown. Both can be null, so code that publishes them puts empty text in their place.
char* s_szGameTitle = nullptr;
char* s_szServerName = nullptr;
char s_szMapName[kuMapNameLength] = {};
u16 s_usGamePort = Kelto_PC_SteamworksServer::kusDefaultGamePort;
u16 s_usSteamPort = Kelto_PC_SteamworksServer::kusDefaultSteamPort;
u16 s_usQueryPort = Kelto_PC_SteamworksServer::kusDefaultQueryPort;
// Master servers Update has already counted, so that it reports only the ones added since.
u32 s_uNumMasterServers = 0;
Kelto_List<Client*> s_xClients;

// Null means that nobody listens. The user pointer is handed back with each call and also serves
// RemoveClientCallbacks as the key to find its owner's callbacks.
Kelto_PC_SteamworksServer::ClientApprovedCallback s_pfApproved = nullptr;
void* s_pvApprovedUser = nullptr;
Kelto_PC_SteamworksServer::ClientRejectedCallback s_pfRejected = nullptr;
void* s_pvRejectedUser = nullptr;

Kelto_PC_SteamworksCallback<Kelto_PC_SteamServersConnected> s_xServersConnected(
    &Kelto_PC_SteamworksServer::OnSteamServersConnected);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamServersDisconnected> s_xServersDisconnected(
    &Kelto_PC_SteamworksServer::OnSteamServersDisconnected);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamServerConnectFailure> s_xServerConnectFailure(
    &Kelto_PC_SteamworksServer::OnSteamServerConnectFailure);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamClientApprove> s_xClientApprove(&Kelto_PC_SteamworksServer::OnClientApprove);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamClientDeny> s_xClientDeny(&Kelto_PC_SteamworksServer::OnClientDeny);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamPolicyResponse> s_xPolicyResponse(
    &Kelto_PC_SteamworksServer::OnPolicyResponse);

// RegisterCallbacks and Shutdown both walk this table, so a callback object added above has to be
// listed here too or it is never registered.
Kelto_PC_SteamworksCallbackCore* const s_apxCallbacks[] = {&s_xServersConnected,    &s_xServersDisconnected,
                                                           &s_xServerConnectFailure, &s_xClientApprove,
                                                           &s_xClientDeny,           &s_xPolicyResponse};

// The caller owns the copy and frees it with delete[]; null gives null. uMaxLength leaves out the
// terminator: a 200-character text with a limit of 127 becomes 127 characters in 128 bytes.
char* DuplicateText(const char* szText, u32 uMaxLength)
{
    if (!szText)
        return nullptr;
    const std::size_t uLength = strnlen(szText, uMaxLength);
    char* szCopy = new char[uLength + 1];
    std::memcpy(szCopy, szText, uLength);
    szCopy[uLength] = '\0';
    return szCopy;
}

// A null szNew frees the old text and leaves the pointer null, which the getters then return.
void ReplaceText(char*& rszText, const char* szNew, u32 uMaxLength)
{
    delete[] rszText;
    rszText = DuplicateText(szNew, uMaxLength);
}

// Low and High split an ID for callbacks that take two 32-bit halves: 0x0000000500000007 gives low
// 7 and high 5.
u32 Low(u64 uSteamID)
{
    return (u32)uSteamID;
}
u32 High(u64 uSteamID)
{
    return (u32)(uSteamID >> 32);
}

void CallApproved(u64 uSteamID)
{
    if (s_pfApproved)
        s_pfApproved(Low(uSteamID), High(uSteamID), s_pvApprovedUser);
}

void CallRejected(u64 uSteamID, u32 uReason)
{
    if (s_pfRejected)
        s_pfRejected(Low(uSteamID), High(uSteamID), uReason, s_pvRejectedUser);
}

// Null when the player is not listed. The node is good only until the list changes, which is why
// callers look the player up again after running a game callback.
Kelto_List_Node<Client*>* FindClient(u64 uSteamID)
{
    for (Kelto_List_Node<Client*>* pxNode = s_xClients.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem->m_xAddress.m_uSteamID == uSteamID)
            return pxNode;
    return nullptr;
}

// The record is taken from the node before the node leaves the list, because the list holds only
// pointers and the record has to be deleted separately.
void RemoveClient(Kelto_List_Node<Client*>* pxNode)
{
    Client* pxClient = pxNode->m_xItem;
    s_xClients.RemoveNode(pxNode);
    delete pxClient;
}

void SendUserDisconnect(u64 uSteamID)
{
    if (Kelto_PC_SteamGameServerAPI* pxServer = Kelto_PC_SteamAPI().SteamGameServer())
        pxServer->SendUserDisconnect(uSteamID);
}

// The operator's address for the game server: the "ip" switch, else the "IP" command's; 0 for any.
u32 GetServerAddress()
{
    char szText[kuIPTextLength] = {};
    if (!(Kelto_CommandLine::GetString("ip", szText, sizeof(szText)) && szText[0]) &&
        !Kelto_PCCLI_GetBindAddress(szText, sizeof(szText)))
        return 0;
    // inet_addr gives network byte order, and ntohl turns it into the host order GameServer_Init
    // takes, with the first octet in the top byte. Text that is no address gives INADDR_NONE and
    // so counts as any address.
    const in_addr_t uAddress = inet_addr(szText);
    return uAddress == INADDR_NONE ? 0 : ntohl(uAddress);
}

} // namespace

// ---------------------------------------------------------------------------

void Kelto_PC_SteamworksServer::RegisterCallbacks()
{
    if (!Kelto_PC_Steamworks::IsInitialised())
    {
        KELTO_ASSERT(false, "Steamworks not initialised");
        return;
    }
    for (Kelto_PC_SteamworksCallbackCore* pxCallback : s_apxCallbacks)
        pxCallback->Register(true);
    // Drops callbacks set earlier, so the game has to set its own after this call.
    SetClientApprovedCallback(nullptr, nullptr);
    SetClientRejectedCallback(nullptr, nullptr);
    // A title set before this call is kept; the default only fills a gap.
    if (!s_szGameTitle)
        s_szGameTitle = DuplicateText(kszDefaultGameTitle, kuServerNameLength);
    s_szMapName[0] = '\0';
}

void Kelto_PC_SteamworksServer::Start(const Kelto_PC_SteamworksServerConfig* pxConfig)
{
    if (!Kelto_PC_Steamworks::IsInitialised())
        return;
    if (!pxConfig)
    {
        KELTO_ASSERT(false, "No server config provided");
        return;
    }
    s_eAuthLevel = pxConfig->eAuthLevel;
    // The mode is the authentication level plus one, and stays 0 for a level outside the known
    // range.
    s32 iServerMode = 0;
    if (s_eAuthLevel >= KELTO_PC_STEAMWORKS_NO_AUTHENTICATE && s_eAuthLevel <= KELTO_PC_STEAMWORKS_AUTHENTICATE_SECURE)
        iServerMode = (s32)s_eAuthLevel + 1;
    const u32 uAddress = GetServerAddress();

    Kelto_CommandConsole::Printf("SteamGameServer_Init() called.");
    Kelto_PC_SteamLibrary& rxLibrary = Kelto_PC_SteamAPI();
    // The ports are handed over here and only here, which is why their setters refuse changes
    // while the server runs.
    const bool bStarted = rxLibrary.GameServer_Init(uAddress, s_usSteamPort, s_usGamePort, 0, s_usQueryPort,
                                                    iServerMode, "talmor", "1.0.0.0");
    Kelto_CommandConsole::Printf("");
    if (!bStarted)
    {
        KELTO_ASSERT(false, "Failed to initialise steam game server");
        Kelto_CommandConsole::Printf("SteamGameServer_Init() failed");
        return;
    }
    // Has to be set before the publishing calls below, since SendBasicServerData and
    // UpdateServerStatus return at once while it is false.
    s_bServerRunning = true;

    if (Kelto_PC_SteamGameServerUtilsAPI* pxUtils = rxLibrary.SteamGameServerUtils())
    {
        pxUtils->SetWarningMessageHook(&OnWarningMessage);
        Kelto_CommandConsole::Printf("Universe = %d", pxUtils->GetConnectedUniverse());
        const char* szCountry = pxUtils->GetIPCountry();
        Kelto_CommandConsole::Printf("IP Country = %s", szCountry ? szCountry : "");
        Kelto_CommandConsole::Printf("App ID = %d", (s32)pxUtils->GetAppID());
    }
    else
        Kelto_CommandConsole::Printf("couldn't hook steam debug messages");

    if (Kelto_PC_SteamMasterServerUpdaterAPI* pxUpdater = rxLibrary.SteamMasterServerUpdater())
    {
        pxUpdater->SetActive(true);
        s_xProperties = *pxConfig;
        // A name set before the start is kept. Otherwise one is built from the game title and
        // stays for later starts, until SetServerName or Shutdown replaces or frees it.
        if (!s_szServerName)
        {
            char szName[kuServerNameLength];
            std::snprintf(szName, sizeof(szName), "%s server", s_szGameTitle ? s_szGameTitle : "");
            s_szServerName = DuplicateText(szName, kuServerNameLength - 1);
        }
        SendBasicServerData();
        UpdateServerStatus();
    }
    else
        Kelto_CommandConsole::Printf("SteamMasterServerUpdater() not created.");

    // Read at every start: a list read once per process would be lost to the
    // first change after a stop, which empties it.
    ReadBanList();
}

// The order matters: a client of this process leaves first, while the server still exists, and the
// players are disconnected before LogOff and GameServer_Shutdown, since SendUserDisconnect needs
// the server interface. The rejected callback is not called for them. A second call returns at
// once.
void Kelto_PC_SteamworksServer::Stop()
{
    if (!s_bServerRunning)
        return;
    if (Kelto_PC_SteamworksClient::IsConnectedToServer())
        Kelto_PC_SteamworksClient::DisconnectFromServer();
    while (Client* pxClient = s_xClients.RemoveHead())
    {
        SendUserDisconnect(pxClient->m_xAddress.m_uSteamID);
        delete pxClient;
    }
    Kelto_PC_SteamLibrary& rxLibrary = Kelto_PC_SteamAPI();
    if (Kelto_PC_SteamMasterServerUpdaterAPI* pxUpdater = rxLibrary.SteamMasterServerUpdater())
        pxUpdater->SetActive(false);
    s_bServerRunning = false;
    if (Kelto_PC_SteamGameServerAPI* pxServer = rxLibrary.SteamGameServer())
        pxServer->LogOff();
    rxLibrary.GameServer_Shutdown();
    Kelto_PC_SteamworksServer_FreeBans();
}

void Kelto_PC_SteamworksServer::Shutdown()
{
    delete[] s_szGameTitle;
    s_szGameTitle = nullptr;
    delete[] s_szServerName;
    s_szServerName = nullptr;
    if (s_bServerRunning)
        Stop();
    // A change made while stopped loaded the list; it goes with the server.
    Kelto_PC_SteamworksServer_FreeBans();
    // Only callbacks that carry the registered flag are taken off, so Shutdown also works when
    // RegisterCallbacks never got that far.
    for (Kelto_PC_SteamworksCallbackCore* pxCallback : s_apxCallbacks)
        if (pxCallback->m_nCallbackFlags & Kelto_PC_SteamCallbackBase::FLAG_REGISTERED)
            pxCallback->Unregister();
}

void Kelto_PC_SteamworksServer::Update()
{
    Kelto_PC_SteamLibrary& rxLibrary = Kelto_PC_SteamAPI();
    // Steam's answers are handled inside this call, so an approval that arrives in this frame
    // clears its player's pending flag before the time-outs are checked below.
    rxLibrary.GameServer_RunCallbacks();

    if (Kelto_PC_SteamMasterServerUpdaterAPI* pxUpdater = rxLibrary.SteamMasterServerUpdater())
    {
        const s32 iNumServers = pxUpdater->GetNumMasterServers();
        // Only newly added servers are handled: with 1 known and 3 reported, entries 1 and 2 are
        // new and the count becomes 3. Their addresses are printed only if IsSteamRunning says no.
        if (iNumServers > (s32)s_uNumMasterServers)
        {
            Kelto_CommandConsole::Printf("");
            if (!rxLibrary.IsSteamRunning())
            {
                for (s32 i = (s32)s_uNumMasterServers; i < iNumServers; ++i)
                {
                    char szAddress[kuMasterServerAddressLength] = {};
                    pxUpdater->GetMasterServerAddress(i, szAddress, (s32)sizeof(szAddress));
                    szAddress[sizeof(szAddress) - 1] = '\0';
                    Kelto_CommandConsole::Printf("Master server %d: %s", i, szAddress);
                }
            }
            s_uNumMasterServers = (u32)iNumServers;
        }
    }

    // One client a frame, so a burst of time-outs does not land in one frame.
    const f32 fNow = Kelto_Timers::GetRealTime();
    for (Kelto_List_Node<Client*>* pxNode = s_xClients.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
    {
        Client* pxClient = pxNode->m_xItem;
        if (!pxClient->m_bPendingAuthentication || fNow - pxClient->m_fTimeAdded <= kfAuthenticationTimeout)
            continue;
        // Copied out because the rejected callback may delete the record that pxClient points to.
        const u64 uSteamID = pxClient->m_xAddress.m_uSteamID;
        CallRejected(uSteamID, KELTO_RS_REASON_REFUSED);
        SendUserDisconnect(uSteamID);
        // The rejected callback may have let the client go already.
        if (Kelto_List_Node<Client*>* pxStill = FindClient(uSteamID))
            RemoveClient(pxStill);
        // The walk has to end here whatever the setting of the time-out, as pxNode may have been
        // freed by now and its next pointer cannot be read. Other overdue players wait for later
        // calls.
        break;
    }
}

bool Kelto_PC_SteamworksServer::IsServerRunning()
{
    return s_bServerRunning;
}

KELTO_PC_STEAMWORKS_AUTH_LEVEL Kelto_PC_SteamworksServer::GetAuthLevel()
{
    return s_eAuthLevel;
}

// The ban check comes first, so a banned player's ticket is never sent to Steam. Without
// authentication the player is approved within this call. Otherwise the ticket goes to Steam, the
// player is listed as pending, and the verdict comes later through OnClientApprove or
// OnClientDeny.
void Kelto_PC_SteamworksServer::HandleUserConnection(u64 uSteamID, u32 uIPv4, u16 usPort, const void* pvTicket,
                                                     u32 uTicketSize)
{
    Kelto_PC_SteamGameServerAPI* pxServer = s_bServerRunning ? Kelto_PC_SteamAPI().SteamGameServer() : nullptr;
    if (!pxServer)
    {
        KELTO_ASSERT(false, "Calling HandleUserConnection but no server is running");
        return;
    }
    if (IsBanned(uSteamID))
    {
        CallRejected(uSteamID, KELTO_RS_REASON_USER_12); // the user is blocked
        return;
    }
    if (s_eAuthLevel <= KELTO_PC_STEAMWORKS_NO_AUTHENTICATE)
        CallApproved(uSteamID);
    else
    {
        u64 uConfirmSteamID = 0;
        // A true result means only that the ticket was taken for checking. It also yields the ID
        // the ticket belongs to, which is compared below with the ID the player claimed.
        if (!pxServer->SendUserConnectAndAuthenticate(uIPv4, pvTicket, uTicketSize, &uConfirmSteamID))
        {
            CallRejected(uSteamID, KELTO_RS_REASON_REFUSED);
            return;
        }
        const u64 xSteamID = uSteamID;
        const u64 xConfirmSteamID = uConfirmSteamID;
        KELTO_ASSERT(xSteamID == xConfirmSteamID, "Steam ID mismatch!");
        if (xSteamID != xConfirmSteamID)
        {
            // The ticket is someone else's: the claimed player is not who connected.
            if (Kelto_PC_SteamIDIsValid(xConfirmSteamID))
                pxServer->SendUserDisconnect(xConfirmSteamID);
            CallRejected(uSteamID, KELTO_RS_REASON_REFUSED);
            return;
        }
    }
    if (FindClient(uSteamID))
    {
        KELTO_ASSERT(false, "attempting to add client more than once");
        return;
    }
    Client* pxClient = new Client;
    pxClient->m_xAddress.m_uAddress = uIPv4;
    pxClient->m_xAddress.m_uSteamID = uSteamID;
    pxClient->m_usPort = usPort;
    // Without authentication no approval will follow, so the record must not start as pending or
    // Update would time the player out.
    pxClient->m_bPendingAuthentication = s_eAuthLevel > KELTO_PC_STEAMWORKS_NO_AUTHENTICATE;
    pxClient->m_fTimeAdded = Kelto_Timers::GetRealTime();
    s_xClients.AddToList(pxClient, true);
}

// For a player who leaves: Steam is told and the record goes, but no game callback runs. An
// unknown ID is ignored, so the rejected callback may call this for a player who was never listed.
void Kelto_PC_SteamworksServer::HandleUserDisconnection(u64 uSteamID)
{
    Kelto_List_Node<Client*>* pxNode = FindClient(uSteamID);
    if (!pxNode)
        return;
    SendUserDisconnect(uSteamID);
    RemoveClient(pxNode);
}

void Kelto_PC_SteamworksServer::SetClientApprovedCallback(ClientApprovedCallback pfCallback, void* pvUser)
{
    s_pfApproved = pfCallback;
    s_pvApprovedUser = pvUser;
}

void Kelto_PC_SteamworksServer::SetClientRejectedCallback(ClientRejectedCallback pfCallback, void* pvUser)
{
    s_pfRejected = pfCallback;
    s_pvRejectedUser = pvUser;
}

// Lets an owner withdraw before it goes away. Each callback is compared on its own, so one set
// with a different user pointer stays in place.
void Kelto_PC_SteamworksServer::RemoveClientCallbacks(void* pvUser)
{
    if (s_pvApprovedUser == pvUser)
        SetClientApprovedCallback(nullptr, nullptr);
    if (s_pvRejectedUser == pvUser)
        SetClientRejectedCallback(nullptr, nullptr);
}

void Kelto_PC_SteamworksServer::SetGamePort(u16 usPort)
{
    KELTO_ASSERT(!s_bServerRunning, "You cannot set the steam server game port while the server is running");
    if (s_bServerRunning)
        return;
    s_usGamePort = usPort;
}

void Kelto_PC_SteamworksServer::SetSteamPort(u16 usPort)
{
    KELTO_ASSERT(!s_bServerRunning, "You cannot set the steam server game port while the server is running");
    if (s_bServerRunning)
        return;
    s_usSteamPort = usPort;
}

void Kelto_PC_SteamworksServer::SetQueryPort(u16 usPort)
{
    KELTO_ASSERT(!s_bServerRunning, "You cannot set the steam server game port while the server is running");
    if (s_bServerRunning)
        return;
    s_usQueryPort = usPort;
}

u16 Kelto_PC_SteamworksServer::GetGamePort()
{
    return s_usGamePort;
}

u16 Kelto_PC_SteamworksServer::GetSteamPort()
{
    return s_usSteamPort;
}

u16 Kelto_PC_SteamworksServer::GetQueryPort()
{
    return s_usQueryPort;
}

// Ignored while stopped, because Start takes the player count from its config.
void Kelto_PC_SteamworksServer::SetNumPlayers(u16 usNumPlayers)
{
    if (!s_bServerRunning)
        return;
    s_xProperties.usNumPlayers = usNumPlayers;
    UpdateServerStatus();
}

// Publishes through SendBasicServerData, as the password flag is not part of UpdateServerStatus.
void Kelto_PC_SteamworksServer::SetPasswordProtected(bool bPasswordProtected)
{
    if (!s_bServerRunning)
        return;
    s_xProperties.bPasswordProtected = bPasswordProtected;
    SendBasicServerData();
}

// An unchanged name returns early, so repeated calls cause no traffic. While the server is stopped
// the name is only stored, and Start publishes it through UpdateServerStatus. RegisterCallbacks
// empties it, so set it after that. Null counts as empty.
void Kelto_PC_SteamworksServer::SetMapName(const char* szMapName)
{
    const char* szName = szMapName ? szMapName : "";
    if (std::strncmp(s_szMapName, szName, kuMapNameLength) == 0)
        return;
    Kelto_StringUtil::Copy(s_szMapName, szName, kuMapNameLength);
    if (s_bServerRunning)
        UpdateServerStatus();
}

const char* Kelto_PC_SteamworksServer::GetMapName()
{
    return s_szMapName;
}

// Can be called before Start: the name is stored, cut to 127 characters, and UpdateServerStatus
// does nothing until the server runs. Null drops the name, and the next Start then builds one from
// the game title.
void Kelto_PC_SteamworksServer::SetServerName(const char* szServerName)
{
    ReplaceText(s_szServerName, szServerName, kuServerNameLength - 1);
    UpdateServerStatus();
}

const char* Kelto_PC_SteamworksServer::GetServerName()
{
    return s_szServerName;
}

// Nothing is published from here. The title goes out with SendBasicServerData, so it has to be set
// before Start calls that.
void Kelto_PC_SteamworksServer::SetGameTitle(const char* szGameTitle)
{
    KELTO_ASSERT(!IsServerRunning(), "Cannot set game title after starting a server");
    ReplaceText(s_szGameTitle, szGameTitle, kuServerNameLength - 1);
}

const char* Kelto_PC_SteamworksServer::GetGameTitle()
{
    return s_szGameTitle;
}

// Passed straight on and not stored, so a call made while stopped is lost and the type has to be
// set again after each Start.
void Kelto_PC_SteamworksServer::SetGameType(const char* szGameType)
{
    if (!s_bServerRunning)
        return;
    if (Kelto_PC_SteamGameServerAPI* pxServer = Kelto_PC_SteamAPI().SteamGameServer())
        pxServer->SetGameType(szGameType ? szGameType : "");
}

void Kelto_PC_SteamworksServer::SetKeyValue(const char* szKey, const char* szValue)
{
    KELTO_ASSERT(s_bServerRunning, "You should start the server before setting its properties");
    if (Kelto_PC_SteamMasterServerUpdaterAPI* pxUpdater = Kelto_PC_SteamAPI().SteamMasterServerUpdater())
        pxUpdater->SetKeyValue(szKey ? szKey : "", szValue ? szValue : "");
}

// Returns the number of entries passed on, whatever Steam made of each one, or 0 if the server is
// stopped, its interface is missing or pxPlayers is null.
u32 Kelto_PC_SteamworksServer::UpdateUserData(u32 uCount, const Kelto_PC_SteamworksServerPlayerData* pxPlayers)
{
    if (!s_bServerRunning || !pxPlayers)
        return 0;
    Kelto_PC_SteamGameServerAPI* pxServer = Kelto_PC_SteamAPI().SteamGameServer();
    if (!pxServer)
        return 0;
    for (u32 u = 0; u < uCount; ++u)
    {
        // A player name may fill its field to the last byte, so the copy has one byte more for the
        // terminator.
        char szName[sizeof(pxPlayers[u].szPlayerName) + 1];
        std::memcpy(szName, pxPlayers[u].szPlayerName, sizeof(pxPlayers[u].szPlayerName));
        szName[sizeof(szName) - 1] = '\0';
        pxServer->BUpdateUserData(pxPlayers[u].uSteamID, szName, pxPlayers[u].uScore);
    }
    return uCount;
}

// 0 means unknown: the server is stopped or its interface is missing.
u32 Kelto_PC_SteamworksServer::GetPublicIP()
{
    if (!s_bServerRunning)
        return 0;
    Kelto_PC_SteamGameServerAPI* pxServer = Kelto_PC_SteamAPI().SteamGameServer();
    return pxServer ? pxServer->GetPublicIP() : 0;
}

u64 Kelto_PC_SteamworksServer::GetSteamID()
{
    Kelto_PC_SteamGameServerAPI* pxServer = Kelto_PC_SteamAPI().SteamGameServer();
    return pxServer ? pxServer->GetSteamID() : 0;
}

// Carries the player counts, server name and map. The password flag and game title go through
// SendBasicServerData instead, so a setter has to call the one that sends its value; the player
// limit is in both.
void Kelto_PC_SteamworksServer::UpdateServerStatus()
{
    if (!s_bServerRunning)
        return;
    if (Kelto_PC_SteamGameServerAPI* pxServer = Kelto_PC_SteamAPI().SteamGameServer())
        pxServer->UpdateServerStatus(s_xProperties.usNumPlayers, s_xProperties.usMaxPlayers, s_xProperties.usNumBots,
                                     s_szServerName ? s_szServerName : "", "", s_szMapName);
}

void Kelto_PC_SteamworksServer::SendBasicServerData()
{
    if (!s_bServerRunning)
        return;
    if (Kelto_PC_SteamMasterServerUpdaterAPI* pxUpdater = Kelto_PC_SteamAPI().SteamMasterServerUpdater())
    {
        pxUpdater->SetBasicServerData(7, true, "255", "talmor", s_xProperties.usMaxPlayers,
                                      s_xProperties.bPasswordProtected, s_szGameTitle ? s_szGameTitle : "");
        // What the server list shows, so that an operator can check it.
        Kelto_DebugPrintf("[Steam server] Published %u players max, %s\n", (unsigned)s_xProperties.usMaxPlayers,
                          s_xProperties.bPasswordProtected ? "password protected" : "no password");
    }
}

const Kelto_PC_SteamworksServerConfig& Kelto_PC_SteamworksServer::GetProperties()
{
    return s_xProperties;
}

// Includes players whose authentication is still pending.
u32 Kelto_PC_SteamworksServer::GetNumClients()
{
    return s_xClients.GetCount();
}

// False for a player who is not listed as well as for one already approved, so it does not prove
// that a player was let in.
bool Kelto_PC_SteamworksServer::IsClientPending(u64 uSteamID)
{
    Kelto_List_Node<Client*>* pxNode = FindClient(uSteamID);
    return pxNode && pxNode->m_xItem->m_bPendingAuthentication;
}

// --- Notifications -------------------------------------------------------------

void Kelto_PC_SteamworksServer::OnSteamServersConnected(Kelto_PC_SteamServersConnected*)
{
    Kelto_CommandConsole::Printf("Steam connected.");
    if (!s_bServerRunning)
        return;
    Kelto_NetAddress xAddress;
    // Only the address is filled in; the port is passed to GetAddressString separately.
    xAddress.m_uAddress = GetPublicIP();
    Kelto_CommandConsole::Printf("Server listening on %s", Kelto_PC_Steamworks::GetAddressString(xAddress, s_usGamePort));
}

void Kelto_PC_SteamworksServer::OnSteamServersDisconnected(Kelto_PC_SteamServersDisconnected* pxNotice)
{
    Kelto_CommandConsole::Printf("Steam disconnected, EResult = %d", pxNotice ? pxNotice->m_iResult : 0);
}

void Kelto_PC_SteamworksServer::OnSteamServerConnectFailure(Kelto_PC_SteamServerConnectFailure* pxNotice)
{
    Kelto_CommandConsole::Printf("Steam connection failure, EResult = %d", pxNotice ? pxNotice->m_iResult : 0);
}

// A player who has left or timed out before the answer came is no longer listed, and then no
// approval is passed on to the game.
void Kelto_PC_SteamworksServer::OnClientApprove(Kelto_PC_SteamClientApprove* pxNotice)
{
    Kelto_DebugPrintf("[Steam server] Got client approval callback\n");
    Kelto_List_Node<Client*>* pxNode = pxNotice ? FindClient(pxNotice->m_uSteamID) : nullptr;
    if (!pxNode)
    {
        KELTO_ASSERT(false, "Failed to find client for authorisation approval");
        return;
    }
    // Cleared first: the callback may end the connection and the record with it.
    pxNode->m_xItem->m_bPendingAuthentication = false;
    CallApproved(pxNotice->m_uSteamID);
}

void Kelto_PC_SteamworksServer::OnClientDeny(Kelto_PC_SteamClientDeny* pxNotice)
{
    Kelto_DebugPrintf("[Steam server] Got client denial callback (%d)\n", pxNotice ? pxNotice->m_iDenyReason : 0);
    if (!pxNotice || !FindClient(pxNotice->m_uSteamID))
    {
        KELTO_ASSERT(false, "Failed to find client for authorisation denial");
        return;
    }
    // The game is told first, then Steam, and the record goes last. The rejected callback may
    // already have removed the player through HandleUserDisconnection, so the record is looked up
    // again and not kept from the check above.
    const u64 uSteamID = pxNotice->m_uSteamID;
    CallRejected(uSteamID, DenyReasonToDisconnectReason(pxNotice->m_iDenyReason));
    SendUserDisconnect(uSteamID);
    if (Kelto_List_Node<Client*>* pxNode = FindClient(uSteamID))
        RemoveClient(pxNode);
}

void Kelto_PC_SteamworksServer::OnPolicyResponse(Kelto_PC_SteamPolicyResponse* pxNotice)
{
    Kelto_DebugPrintf("[Steam server] Steam server is%s secure\n", (pxNotice && pxNotice->m_ucSecure) ? "" : " not");
}

// Installed by Start through SetWarningMessageHook. The text is printed as an argument and not as
// the format, so percent signs in it do no harm.
void Kelto_PC_SteamworksServer::OnWarningMessage(int iSeverity, const char* szText)
{
    Kelto_CommandConsole::Printf("[Steam] %s ( severity %d )", szText ? szText : "", iSeverity);
}

// Folds Steam's denial codes into the disconnect reasons the game's sockets use, several codes to
// one reason: 13 and 14 both become KELTO_RS_REASON_TIMED_OUT. Codes without a case, such as 7 or
// 9, become KELTO_RS_REASON_UNSPECIFIED.
u32 Kelto_PC_SteamworksServer::DenyReasonToDisconnectReason(s32 iDenyReason)
{
    switch (iDenyReason)
    {
    case 1:
    case 10:
        return KELTO_RS_REASON_WRONG_GAME; // version
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 15:
        return KELTO_RS_REASON_REFUSED; // kicked
    case 11:
    case 12:
        return KELTO_RS_REASON_SOCKET_ERROR;
    case 13:
    case 14:
        return KELTO_RS_REASON_TIMED_OUT;
    default:
        return KELTO_RS_REASON_UNSPECIFIED;
    }
}
