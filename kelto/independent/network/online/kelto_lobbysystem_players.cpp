/*
 * Runs a game lobby's player side: the per-frame exchange between host and clients, the local
 * player's status, player GUIDs, team assignment and removal of players. All of it works on one
 * shared statics record reached through S(), which holds the lobby, the host and client sockets,
 * the lobby state and the local player's settings. Setters for local settings only mark the status
 * dirty; RunLobbyExchange() later sends it to the host through the client socket. On the host,
 * OnClientStatus() applies such a message to the lobby player, and the exchange passes the flagged
 * changes on to the clients. Host-only operations check IsHost() and that the lobby exists before
 * they touch it.
 */
#include <cstring>

#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_lobbysystem_internal.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"

namespace
{
Kelto_LobbySystem_Statics& S() { return Kelto_LobbySystem_GetStatics(); }

// Serialises a fixed-size record into a stack buffer of T::kuSize bytes, so T must supply kuSize
// and Write(). Gives false without sending when there is no host socket.
template <typename T> bool SendToClient(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, const T& xRecord)
{
    u8 aucData[T::kuSize];
    xRecord.Write(aucData);
    return S().pxHostSocket && S().pxHostSocket->SendTo(xID, usMsgID, T::kuSize, aucData);
}

template <typename T> bool SendToAllClients(u16 usMsgID, const T& xRecord)
{
    u8 aucData[T::kuSize];
    xRecord.Write(aucData);
    return S().pxHostSocket && S().pxHostSocket->SendToAll(usMsgID, T::kuSize, aucData);
}

// The lobby's client ID and the reliable socket's connection ID are the same number, so a player
// can be addressed directly and a connection can be looked up as a player.
Kelto_ReliableSocket_ConnectionID IDOf(const Kelto_Lobby_Player* pxPlayer)
{
    return Kelto_ReliableSocket_ConnectionID(pxPlayer->GetClientID());
}

// Sends nothing when no text was set or when it is empty. The length sent is GetSize(), not the
// whole buffer, so a short text makes a short message.
void SendWelcomeText(const Kelto_ReliableSocket_ConnectionID& xID)
{
    if (!S().pwcWelcomeText || !S().pwcWelcomeText[0] || !S().pxHostSocket)
        return;
    Kelto_Chat_TextData xText;
    xText.Initialise();
    xText.SetText(S().pwcWelcomeText, S().ucWelcomeChannel);
    u8 aucData[Kelto_Chat_TextData::kuSize];
    xText.Write(aucData);
    S().pxHostSocket->SendTo(xID, KELTO_MSG_LOBBY_CHAT_TEXT, static_cast<u16>(xText.GetSize()), aucData);
}

// Assembles bytes 12 to 15 of the identity with the lowest byte first, whatever the machine's byte
// order. For example, bytes 10, 0, 0, 5 give 0x0500000A. The IPv4 it is compared with must be in
// this same form.
u32 ReadIdentityAddress(const Kelto_Lobby_PlayerData& xData)
{
    u32 u = 0;
    for (u32 b = 0; b < 4; ++b)
        u |= static_cast<u32>(xData.aucConnectIdentity[12 + b]) << (8 * b);
    return u;
}

// Compares only the first 8 identity bytes, the ones FillConnectData() writes from the local
// player ID; the address that ReadIdentityAddress() takes lies further on in the same array. The
// bytes are copied into a real ID object so that ComparePlayerID() decides what counts as equal.
bool IdentityMatches(const Kelto_Lobby_PlayerData& xData, const Kelto_NetPlayerID& xID)
{
    Kelto_NetPlayerID xPlayerID;
    std::memcpy(&xPlayerID.m_auWords[0], xData.aucConnectIdentity, 8);
    return Kelto_NetUtilities::ComparePlayerID(xPlayerID, xID);
}

// The lobby player whose network player ID is the record's and whose lobby
// connection comes from the same IPv4 as the game connection.
Kelto_Lobby_Player* FindPlayerByConnectData(const Kelto_NetPlayerID& xID, u32 uIPv4)
{
    Kelto_Lobby* pxLobby = S().pxLobby;
    if (!pxLobby)
        return nullptr;
    for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
    {
        Kelto_Lobby_Player* pxPlayer = pxLobby->GetPlayer(u);
        if (!pxPlayer || !IdentityMatches(pxPlayer->GetData(), xID))
            continue;
        // The host's own player joins the game from this machine and its lobby identity
        // holds the loopback peer; every other player must come from its lobby peer address.
        if (pxPlayer->IsLocal() || ReadIdentityAddress(pxPlayer->GetData()) == uIPv4)
            return pxPlayer;
    }
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// The per-frame exchange

void Kelto_Lobby_System::UpdateSockets()
{
    Kelto_LobbySystem_Statics& s = S();
    if (s.eLobbyState == KELTO_LOBBY_STATE_INVALID)
        return;
    // A dropped link ends the lobby from here if nothing has ended it yet. The state test keeps
    // Terminate() from being called again on every frame while termination is under way, and the
    // return leaves the sockets alone for the rest of this frame.
    if (Kelto_NetLinkManager::HasDroppedError() && s.eLobbyState != KELTO_LOBBY_STATE_TERMINATING)
    {
        KELTO_ASSERT(false, "Netlink should have called Shutdown()");
        Terminate(KELTO_NDR_CONNECTION_DROPPED);
        return;
    }
    // Migration and termination stop the lobby exchange but not the sockets, which still update
    // below so that connections can go on being made or closed. The exchange comes first, so its
    // sends are issued before this frame's socket update.
    if (s.eLobbyState != KELTO_LOBBY_STATE_TERMINATING && !IsMigrating())
        RunLobbyExchange();
    if (s.pxHostSocket && s.pxHostSocket->IsActive())
        s.pxHostSocket->Update();
    if (s.pxClientSocket && s.pxClientSocket->IsActive())
        s.pxClientSocket->Update();
}

// Has a part for every machine, the local status, and a host part that walks the players.
// UpdateSockets() calls it each frame, and SetNumTeams() calls it as well to push out pending
// changes early.
void Kelto_Lobby_System::RunLobbyExchange()
{
    Kelto_LobbySystem_Statics& s = S();
    const f32 fFrameTime = Kelto_Timers::GetFrameTime();
    s.fClientStatusTimer += fFrameTime;
    // Limits status messages to one a second. The timer also runs while nothing is dirty, so a
    // change after a long quiet spell goes out on the next exchange, while one made 0.3 s after
    // the last send waits about 0.7 s more. Several changes in that time share one message. Until
    // the lobby connection is established the dirty flag simply stays set.
    if (s.bClientStatusDirty && s.fClientStatusTimer >= 1.0f && s.bLobbyConnectionEstablished)
    {
        SendClientStatus();
        s.fClientStatusTimer = 0.0f;
        s.bClientStatusDirty = false;
    }
    Kelto_Lobby* pxLobby = s.pxLobby;
    if (!IsHost() || !pxLobby)
        return;
    // A send that finds its peer gone closes that connection at once, and its disconnect removes
    // the player from the lobby inside the send (telling the others). So the exchange walks the
    // players present when it began, finds each afresh by client ID before every send, and sends
    // nothing more to one that has left.
    u32 auClientIDs[KELTO_LOBBY_MAX_PLAYERS];
    const u32 uNumPlayers = pxLobby->GetNumPlayers();
    for (u32 i = 0; i < uNumPlayers; ++i)
        auClientIDs[i] = pxLobby->GetPlayer(i)->GetClientID();
    bool bAnyNew = false;
    for (u32 i = 0; i < uNumPlayers; ++i)
    {
        const u32 uClientID = auClientIDs[i];
        Kelto_Lobby_Player* pxPlayer = pxLobby->FindPlayerByClientID(uClientID);
        if (!pxPlayer)
            continue;
        if (pxPlayer->IsStatusChanged())
        {
            Kelto_Lobby_PlayerStatus xStatus;
            pxPlayer->BuildPlayerStatus(&xStatus);
            // The changed player is among the receivers too, so it learns what the host accepted.
            // New players are passed over because the status is only an update to player data they
            // have not been sent yet.
            for (u32 j = 0; j < uNumPlayers; ++j)
                if (const Kelto_Lobby_Player* pxTo = pxLobby->FindPlayerByClientID(auClientIDs[j]))
                    if (!pxTo->IsNew())
                        SendToClient(IDOf(pxTo), KELTO_MSG_LOBBY_PLAYER_STATUS, xStatus);
            // The sends above may have removed this very player, which would leave the old pointer
            // dangling, so it is looked up again before its flag is cleared.
            pxPlayer = pxLobby->FindPlayerByClientID(uClientID);
            if (!pxPlayer)
                continue;
            pxPlayer->ClearStatusChanged();
        }
        // What follows introduces a new player in both directions: first its data goes to everyone
        // else, then the existing players' data goes to it.
        if (!pxPlayer->IsNew())
            continue;
        bAnyNew = true;
        // The others hear of the new player only while it is still there: one that has left is
        // not announced after its removal.
        for (u32 j = 0; j < uNumPlayers && pxLobby->FindPlayerByClientID(uClientID); ++j)
            if (const Kelto_Lobby_Player* pxTo = pxLobby->FindPlayerByClientID(auClientIDs[j]))
                if (pxTo->GetClientID() != uClientID)
                    SendToClient(IDOf(pxTo), KELTO_MSG_LOBBY_PLAYER_DATA, pxPlayer->GetData());
        // The host's own player needs no copy of the lobby, since this machine holds the
        // authoritative one.
        if (pxPlayer->IsLocal())
            continue;
        for (u32 j = 0; j < uNumPlayers && pxLobby->FindPlayerByClientID(uClientID); ++j)
        {
            const Kelto_Lobby_Player* pxOther = pxLobby->FindPlayerByClientID(auClientIDs[j]);
            // Other new players are left out because their own turn announces them to everybody.
            // With A present and B and C new, B's turn sends B to A and C, and A and B to B; C's
            // turn sends C to A and B, and A and C to C. Each of the new ones thus gets every
            // player exactly once, its own record included.
            if (pxOther && (!pxOther->IsNew() || pxOther->GetClientID() == uClientID))
                SendToClient(IDOf(pxPlayer), KELTO_MSG_LOBBY_PLAYER_DATA, pxOther->GetData());
        }
        // The lobby data follows the player records, and the welcome text comes last, when the
        // newcomer has been sent both.
        if (pxLobby->FindPlayerByClientID(uClientID))
            SendToClient(IDOf(pxPlayer), KELTO_MSG_LOBBY_UPDATE, pxLobby->GetData());
        if (pxLobby->FindPlayerByClientID(uClientID))
            SendWelcomeText(IDOf(pxPlayer));
    }
    // The new flags are cleared only after the whole walk. Cleared within it, B would already
    // count as an existing player in C's turn and would be sent to C twice.
    if (bAnyNew)
        for (u32 i = 0; i < pxLobby->GetNumPlayers(); ++i)
            pxLobby->GetPlayer(i)->ClearNew();
    // Lobby-wide data goes to everyone in one message, and the flag is cleared so that it is not
    // repeated next frame.
    if (pxLobby->IsDataChanged())
    {
        SendToAllClients(KELTO_MSG_LOBBY_UPDATE, pxLobby->GetData());
        pxLobby->ClearDataChanged();
    }
    if (s.eLobbyState == KELTO_LOBBY_STATE_PRE_GAME)
    {
        s.fTimerUpdateCountdown -= fFrameTime;
        // The host repeats its synced time at intervals of 5 on the frame timer while in pre-game.
        // The countdown is set afresh rather than added to, so after a long frame one update goes
        // out, not a burst to catch up.
        if (s.fTimerUpdateCountdown <= 0.0f)
        {
            s.fTimerUpdateCountdown = 5.0f;
            Kelto_Lobby_TimerUpdate xTimer;
            xTimer.fSyncedTime = Kelto_Timers::GetSyncedTime();
            SendToAllClients(KELTO_MSG_LOBBY_TIMER_UPDATE, xTimer);
        }
    }
}

// ---------------------------------------------------------------------------
// The local player's status

void Kelto_Lobby_System::MarkClientStatusChanged() { S().bClientStatusDirty = true; }

// Packs the local settings into one record, so each message carries the full status and not just
// what changed. Nothing is sent unless the client socket is connected. The host's own player goes
// the same way, through the client socket that ConnectLocalClient() connects.
void Kelto_Lobby_System::SendClientStatus()
{
    Kelto_LobbySystem_Statics& s = S();
    if (!s.pxLobby)
    {
        KELTO_ASSERT(s.pxLobby, "no lobby, cannot sent status update to server");
        return;
    }
    if (s.pxClientSocket && s.pxClientSocket->IsConnected())
    {
        Kelto_Lobby_ClientStatus xStatus;
        xStatus.ucReady = s.bLocalPlayerReady ? 1 : 0;
        xStatus.ucInGame = s.bLocalPlayerInGame ? 1 : 0;
        xStatus.ucRequestedTeam = s.ucRequestedTeam;
        xStatus.ucRegistered = s.bLocalPlayerRegistered ? 1 : 0;
        std::memcpy(xStatus.aucProjectClientData, s.aucLocalProjectData, sizeof(xStatus.aucProjectClientData));
        xStatus.xChatStatus = Kelto_Chat::GetLocalChatStatus();
        xStatus.cHostScore = s.pxLobby->GetHostScoreCalculator().GetBand();
        u8 aucData[Kelto_Lobby_ClientStatus::kuSize];
        xStatus.Write(aucData);
        s.pxClientSocket->Send(KELTO_MSG_LOBBY_CLIENTSTATUS, sizeof(aucData), aucData);
    }
    // KELTO_LOBBY_MAX_TEAMS stands for no request, as valid team numbers lie below it. A request
    // thus goes out once; without the reset, each later status would ask for the same team again
    // and could undo a move made by the host.
    s.ucRequestedTeam = KELTO_LOBBY_MAX_TEAMS;
}

void Kelto_Lobby_System::OnClientStatus(const Kelto_ReliableSocket_ConnectionID& xID,
                                        const Kelto_Lobby_ClientStatus& xStatus)
{
    KELTO_ASSERT(IsHost(), "only valid on host");
    KELTO_ASSERT(S().pxLobby, "lobby not allocated");
    if (!IsHost() || !S().pxLobby)
        return;
    // The player is found by the connection the message came in on, not by anything inside the
    // message, so a client can change only its own status.
    Kelto_Lobby_Player* pxPlayer = S().pxLobby->FindPlayerByClientID(xID.m_uID);
    KELTO_ASSERT(pxPlayer, "Could not find player to update lobby data");
    if (pxPlayer)
        pxPlayer->ApplyClientStatus(&xStatus);
}

bool Kelto_Lobby_System::IsLocalReady() { return S().bLocalPlayerReady; }

// Works in any lobby state, unlike ToggleReady(), and marks the status dirty only on a real
// change, so calling it every frame causes no traffic.
void Kelto_Lobby_System::SetLocalReady(bool bReady)
{
    if (S().bLocalPlayerReady != bReady)
    {
        S().bLocalPlayerReady = bReady;
        MarkClientStatusChanged();
    }
}

void Kelto_Lobby_System::ToggleReady()
{
    if (S().eLobbyState != KELTO_LOBBY_STATE_PRE_GAME)
    {
        KELTO_ASSERT(S().eLobbyState == KELTO_LOBBY_STATE_PRE_GAME, "unexpected lobby state");
        return;
    }
    S().bLocalPlayerReady = !S().bLocalPlayerReady;
    MarkClientStatusChanged();
}

u8 Kelto_Lobby_System::GetRequestedTeam() { return S().ucRequestedTeam; }

// Ignored outside pre-game. Asking again for a team that is still waiting to be sent does nothing,
// but once SendClientStatus() has reset the request the same team can be asked for anew.
void Kelto_Lobby_System::SetRequestedTeam(u8 ucTeam)
{
    if (S().eLobbyState != KELTO_LOBBY_STATE_PRE_GAME || S().ucRequestedTeam == ucTeam)
        return;
    S().ucRequestedTeam = ucTeam;
    MarkClientStatusChanged();
}

void Kelto_Lobby_System::ResetRequestedTeam() { S().ucRequestedTeam = KELTO_LOBBY_MAX_TEAMS; }

// The caller must supply at least as many bytes as the stored array holds, because the compare and
// the copy both run over its full size. Null and unchanged data leave the status clean.
void Kelto_Lobby_System::SetLocalProjectClientData(const u8* pucData)
{
    if (!pucData || std::memcmp(S().aucLocalProjectData, pucData, sizeof(S().aucLocalProjectData)) == 0)
        return;
    std::memcpy(S().aucLocalProjectData, pucData, sizeof(S().aucLocalProjectData));
    MarkClientStatusChanged();
}

const u8* Kelto_Lobby_System::GetLocalProjectClientData() { return S().aucLocalProjectData; }

bool Kelto_Lobby_System::SetProjectServerData(const u8* pucData, u32 uPlayerIndex)
{
    KELTO_ASSERT(IsHost(), "Only the host can set project server-authoritative player data");
    if (!IsHost() || !S().pxLobby)
        return false;
    if (uPlayerIndex >= S().pxLobby->GetNumPlayers())
    {
        KELTO_ASSERT(false, "Invalid player index");
        return false;
    }
    S().pxLobby->GetPlayer(uPlayerIndex)->SetProjectServerData(pucData);
    return true;
}

void Kelto_Lobby_System::OnChatStatusChanged() { MarkClientStatusChanged(); }

// The buffer is allocated on first use with one extra element for the terminator and reused after
// that. Longer text is cut at KELTO_LOBBY_WELCOME_TEXT_LENGTH characters, and null stores an empty
// text, which turns the welcome off. Since the text is sent when a player is introduced, a change
// reaches only those who join later.
void Kelto_Lobby_System::SetWelcomeText(const char16_t* pwcText, u8 ucChannel)
{
    Kelto_LobbySystem_Statics& s = S();
    if (!s.pwcWelcomeText)
        s.pwcWelcomeText = new char16_t[KELTO_LOBBY_WELCOME_TEXT_LENGTH + 1]();
    u32 u = 0;
    for (; pwcText && u < KELTO_LOBBY_WELCOME_TEXT_LENGTH && pwcText[u]; ++u)
        s.pwcWelcomeText[u] = pwcText[u];
    s.pwcWelcomeText[u] = 0;
    s.ucWelcomeChannel = ucChannel;
}

// Builds the payload a client presents when it first joins: name, host score band, chat status,
// project data, enciphered password and identity.
void Kelto_Lobby_System::FillConnectData(Kelto_Lobby_ConnectData& xData)
{
    Kelto_LobbySystem_Statics& s = S();
    xData = Kelto_Lobby_ConnectData();
    // Stops one short of the array's length, so the last element stays as the constructor left it
    // and a long name cannot run into it.
    for (u32 u = 0; u + 1 < KELTO_LOBBY_NAME_LENGTH && s.awcLocalPlayerName[u]; ++u)
        xData.awcName[u] = s.awcLocalPlayerName[u];
    KELTO_ASSERT(s.pxLobby, "pxLobby");
    if (s.pxLobby)
        xData.cHostScore = s.pxLobby->GetHostScoreCalculator().GetBand();
    xData.ucAdditionalPlayers = 0;
    xData.xChatStatus = Kelto_Chat::GetLocalChatStatus();
    std::memcpy(xData.aucProjectData, s.aucLocalProjectData, sizeof(xData.aucProjectData));
    Kelto_Lobby_EncipherPassword(s.awcPassword, xData.aucEncipheredPassword);
    Kelto_NetPlayerID xID;
    if (Kelto_NetUtilities::GetLocalPlayerID(&xID))
        std::memcpy(xData.aucConnectIdentity, &xID.m_auWords[0], 8);
    // The platform API comes last, when the fields above are already filled in, so anything it
    // writes takes precedence.
    if (Kelto_LobbyAPI* pxAPI = Kelto_LobbyAPI::GetInstance())
        pxAPI->FillConnectData(xData);
}

// Writes the smaller payload used to rejoin after a migration: the player ID and whether the
// player is in the game. pucOut must have room for Kelto_Lobby_ReconnectData::kuSize bytes.
void Kelto_LobbySystem_WriteReconnectData(bool bInGame, u8* pucOut)
{
    Kelto_Lobby_ReconnectData xData;
    Kelto_NetPlayerID xID;
    if (Kelto_NetUtilities::GetLocalPlayerID(&xID))
        std::memcpy(xData.aucPlayerID, xID.m_auWords, sizeof(xData.aucPlayerID));
    xData.ucInGame = bInGame ? 1 : 0;
    xData.Write(pucOut);
}

// Connects the host's client socket to its own host port, so the host's player enters the lobby as
// a connection like any other. The lobby and client socket must exist first.
void Kelto_Lobby_System::ConnectLocalClient()
{
    Kelto_LobbySystem_Statics& s = S();
    KELTO_ASSERT(s.pxLobby, "lobby not allocated");
    KELTO_ASSERT(IsHost(), "should only be called on host");
    KELTO_ASSERT(s.pxClientSocket, "should have client socket by now");
    if (!s.pxLobby || !IsHost() || !s.pxClientSocket)
        return;
    Kelto_NetAddress* pxAddress = Kelto_NetUtilities::GetLocalAddress();
    const Kelto_NetAddress xAddress = pxAddress ? *pxAddress : Kelto_NetAddress();
    // During a migration the player is coming back rather than joining, so it sends only reconnect
    // data, with no name or password.
    if (IsMigrating())
    {
        u8 aucData[Kelto_Lobby_ReconnectData::kuSize];
        Kelto_LobbySystem_WriteReconnectData(s.bLocalPlayerInGame, aucData);
        s.pxClientSocket->Connect(xAddress, GetHostPort(), aucData, sizeof(aucData));
        return;
    }
    Kelto_Lobby_ConnectData xData;
    FillConnectData(xData);
    u8 aucData[Kelto_Lobby_ConnectData::kuSize];
    xData.Write(aucData);
    s.pxClientSocket->Connect(xAddress, GetHostPort(), aucData, sizeof(aucData));
    std::memset(aucData, 0, sizeof(aucData));
}

const char16_t* Kelto_Lobby_System::GetLocalName() { return S().awcLocalPlayerName; }
s32 Kelto_Lobby_System::GetMeritSkill() { return S().iMeritSkill; }

// ---------------------------------------------------------------------------
// GUIDs

bool Kelto_Lobby_System::IsPlayerInLobby(const Kelto_NetPlayerID& xID, u32 uIPv4)
{
    return S().pxLobby && FindPlayerByConnectData(xID, uIPv4) != nullptr;
}

// KELTO_GUID_UNREGISTERED is the answer both when the player is not found and when this machine is
// not a host with a lobby, so callers cannot tell these apart.
u32 Kelto_Lobby_System::GetPlayerGUIDFromConnectData(const Kelto_NetPlayerID& xID, u32 uIPv4)
{
    if (!IsHost() || !S().pxLobby)
    {
        KELTO_ASSERT(IsHost() && S().pxLobby, "Shouldn't be getting player guids");
        return KELTO_GUID_UNREGISTERED;
    }
    Kelto_Lobby_Player* pxPlayer = FindPlayerByConnectData(xID, uIPv4);
    KELTO_ASSERT(pxPlayer, "Couldn't find player from GameConnectData");
    return pxPlayer ? pxPlayer->GetGUID() : KELTO_GUID_UNREGISTERED;
}

bool Kelto_Lobby_System::SetPlayerGUIDFromConnectData(const Kelto_NetPlayerID& xID, u32 uIPv4, u32 uGUID)
{
    if (!IsHost() || !S().pxLobby)
    {
        KELTO_ASSERT(IsHost() && S().pxLobby, "Shouldn't be setting player guids");
        return false;
    }
    Kelto_Lobby_Player* pxPlayer = FindPlayerByConnectData(xID, uIPv4);
    KELTO_ASSERT(pxPlayer, "Couldn't find player from GameConnectData");
    if (!pxPlayer)
        return false;
    // Ties the game connection to its lobby player. The GUID is stored together with its assigned
    // mark, and the join timer is zeroed as the player has now arrived in the game.
    pxPlayer->SetGUID(uGUID);
    pxPlayer->SetGUIDAssigned(1);
    pxPlayer->SetJoinTimer(0.0f);
    return true;
}

void Kelto_Lobby_System::SetLocalPlayerGUID(u32 uGUID)
{
    if (!IsHost() || !S().pxLobby)
    {
        KELTO_ASSERT(IsHost() && S().pxLobby, "Should be host with a lobby");
        return;
    }
    Kelto_Lobby_Player* pxPlayer = S().pxLobby->FindLocalPlayer();
    KELTO_ASSERT(pxPlayer, "Could not find local player to set guid");
    if (!pxPlayer)
        return;
    pxPlayer->SetGUID(uGUID);
    pxPlayer->SetGUIDAssigned(1);
}

u32 Kelto_Lobby_System::GetLocalPlayerGUID()
{
    const Kelto_Lobby_Player* pxPlayer = GetLocalPlayer();
    return pxPlayer ? pxPlayer->GetGUID() : KELTO_GUID_UNREGISTERED;
}

Kelto_Lobby_Player* Kelto_Lobby_System::GetLocalPlayer() { return S().pxLobby ? S().pxLobby->FindLocalPlayer() : nullptr; }

// Starts from KELTO_GUID_UNREGISTERED, which is also the result for a missing or empty lobby.
u32 Kelto_Lobby_System::GetHighestPlayerGUID()
{
    u32 uHighest = KELTO_GUID_UNREGISTERED;
    for (u32 u = 0; S().pxLobby && u < S().pxLobby->GetNumPlayers(); ++u)
    {
        const Kelto_Lobby_Player* pxPlayer = S().pxLobby->GetPlayer(u);
        KELTO_ASSERT(pxPlayer, "pxPlayer");
        if (pxPlayer && pxPlayer->GetGUID() > uHighest)
            uHighest = pxPlayer->GetGUID();
    }
    return uHighest;
}

void Kelto_Lobby_System::SetPlayerPing(u32 uGUID, u32 uMilliseconds)
{
    Kelto_Lobby_Player* pxPlayer = S().pxLobby ? S().pxLobby->FindPlayerByGUID(uGUID) : nullptr;
    // Caps the ping at what 16 bits hold. 70000 ms is stored as 65535; a plain cast would wrap it
    // to 4464 and make a very slow player look much quicker.
    if (pxPlayer)
        pxPlayer->SetPing(static_cast<u16>(uMilliseconds > 0xFFFF ? 0xFFFF : uMilliseconds));
}

// ---------------------------------------------------------------------------
// Players and teams

u32 Kelto_Lobby_System::GetNumPlayers() { return S().pxLobby ? S().pxLobby->GetNumPlayers() : 0; }

Kelto_Lobby_Player* Kelto_Lobby_System::GetPlayer(u32 uIndex)
{
    return S().pxLobby && uIndex < S().pxLobby->GetNumPlayers() ? S().pxLobby->GetPlayer(uIndex) : nullptr;
}

u32 Kelto_Lobby_System::GetNumTeams() { return S().pxLobby ? S().pxLobby->GetNumTeams() : 0; }

// Chooses which of two separate switches to set. It moves nobody itself; the setting takes effect
// when BalanceTeams() next runs.
void Kelto_Lobby_System::SetAutoBalance(bool bPreGame, bool bOn)
{
    (bPreGame ? S().bAutoBalancePreGame : S().bAutoBalance) = bOn;
}

// Picks a team for a joining player, at random among the smallest ones. KELTO_LOBBY_MAX_TEAMS
// means that no team could be given, so callers must test for it before using the result as an
// index.
u8 Kelto_Lobby_System::AssignTeam(u32 uPartySize, bool bPartyFlag)
{
    Kelto_Lobby* pxLobby = S().pxLobby;
    KELTO_ASSERT(IsHost() && pxLobby, "must be host with active lobby to assign team");
    if (!IsHost() || !pxLobby)
        return KELTO_LOBBY_MAX_TEAMS;
    // With fewer than two teams everyone plays on team 0, except that a ranked lobby turns away
    // parties, whose members would otherwise have to play against each other.
    if (pxLobby->GetNumTeams() < 2)
    {
        if (S().bUseRankedLobbies && (uPartySize >= 2 || bPartyFlag))
        {
            KELTO_ASSERT(false, "Project should not allow you to join free-for-all ranked matches with a party");
            return KELTO_LOBBY_MAX_TEAMS;
        }
        return 0;
    }
    const u32 uMaxTeamSize = pxLobby->GetMaxTeamSize();
    u32 uSmallestSize = uMaxTeamSize;
    u8 aucSmallestTeams[KELTO_LOBBY_MAX_TEAMS];
    u32 uNumSmallestTeams = 0;
    for (u8 ucTeam = 0; ucTeam < pxLobby->GetNumTeams() && ucTeam < KELTO_LOBBY_MAX_TEAMS; ++ucTeam)
    {
        const u32 uTeamSize = pxLobby->GetNumPlayersForTeam(ucTeam);
        KELTO_ASSERT(uTeamSize <= uMaxTeamSize, "team size larger than computed max size");
        // A smaller team empties the list, and an equal one joins it. With a maximum of 4 and
        // sizes 3, 2, 2, team 0 starts the list, team 1 replaces it and team 2 is added, so the
        // pick is between teams 1 and 2.
        if (uTeamSize < uSmallestSize)
        {
            uSmallestSize = uTeamSize;
            uNumSmallestTeams = 0;
        }
        if (uTeamSize == uSmallestSize)
            aucSmallestTeams[uNumSmallestTeams++] = ucTeam;
    }
    KELTO_ASSERT(uNumSmallestTeams > 0, "no room on any team");
    if (uNumSmallestTeams == 0)
        return KELTO_LOBBY_MAX_TEAMS;
    return aucSmallestTeams[Kelto_Random::GetIntInRange(0, static_cast<int>(uNumSmallestTeams) - 1)];
}

// Evens out the teams by moving one player at a time until no two differ by more than one, or
// until nobody can be moved.
void Kelto_Lobby_System::BalanceTeams()
{
    Kelto_Lobby* pxLobby = S().pxLobby;
    if (!pxLobby || pxLobby->GetNumTeams() < 2)
        return;
    const bool bOn = S().eLobbyState == KELTO_LOBBY_STATE_PRE_GAME ? S().bAutoBalancePreGame : S().bAutoBalance;
    if (!bOn)
        return;
    const u8 ucNumTeams = pxLobby->GetNumTeams() > KELTO_LOBBY_MAX_TEAMS ? KELTO_LOBBY_MAX_TEAMS : pxLobby->GetNumTeams();
    // Each move shrinks the gap between two teams, so this ends.
    for (;;)
    {
        s32 iBig = -1, iSmall = -1;
        // Looks for a pair at least two players apart; a gap of one is left, since a move would
        // only reverse it. The break leaves just the inner loop, so the last suitable big team
        // wins. Sizes 5, 3, 2 become 4, 4, 2 and then 4, 3, 3, where it stops.
        for (u8 ucBig = 0; ucBig < ucNumTeams; ++ucBig)
            for (u8 ucSmall = 0; ucSmall < ucNumTeams; ++ucSmall)
                if (pxLobby->GetNumPlayersForTeam(ucSmall) + 1 < pxLobby->GetNumPlayersForTeam(ucBig))
                {
                    iBig = ucBig;
                    iSmall = ucSmall;
                    break;
                }
        if (iBig < 0)
            return;
        Kelto_Lobby_Player* pxMove = nullptr;
        for (u32 u = 0; u < pxLobby->GetNumPlayersForTeam(static_cast<u8>(iBig)); ++u)
        {
            Kelto_Lobby_Player* pxPlayer = pxLobby->GetTeamPlayer(static_cast<u8>(iBig), u);
            // In ranked lobbies only players in a party of one may be moved, so that balancing
            // never splits a party.
            if (pxPlayer && (!S().bUseRankedLobbies || pxPlayer->GetData().ucPartySize == 1))
            {
                pxMove = pxPlayer;
                break;
            }
        }
        // Without this exit the same pair would be found again forever. The teams may then stay
        // uneven.
        if (!pxMove)
            return;
        pxMove->SetTeam(static_cast<u8>(iSmall));
    }
}

// Changes the team count on the host and tells clients the whole result in a single message.
// Allowed only while creating or in pre-game, and false when the count is unchanged or too high.
bool Kelto_Lobby_System::SetNumTeams(u8 ucNumTeams)
{
    Kelto_LobbySystem_Statics& s = S();
    Kelto_Lobby* pxLobby = s.pxLobby;
    if (!IsHost() || !pxLobby)
        return false;
    if (s.eLobbyState != KELTO_LOBBY_STATE_CREATING && s.eLobbyState != KELTO_LOBBY_STATE_PRE_GAME)
        return false;
    if (ucNumTeams == pxLobby->GetNumTeams() || ucNumTeams > KELTO_LOBBY_MAX_TEAMS)
        return false;
    // Sends out everything already pending, because the change flags are wiped further down and
    // earlier changes would otherwise never reach the clients.
    RunLobbyExchange();
    const u8 ucOld = pxLobby->GetNumTeams();
    pxLobby->SetNumTeams(ucNumTeams);
    // Only players whose team no longer exists are moved, dealt out in turn over those that
    // remain. Going from 4 teams to 2 with players on 0, 1, 2, 3, 3, the first two stay and the
    // others get 0, 1, 0.
    if (ucNumTeams < ucOld && ucNumTeams > 0)
    {
        u8 ucNext = 0;
        for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
        {
            Kelto_Lobby_Player* pxPlayer = pxLobby->GetPlayer(u);
            if (pxPlayer->GetTeam() < ucNumTeams)
                continue;
            pxPlayer->SetTeam(ucNext);
            // The local request follows the forced move, so the next status does not ask for a
            // team that is gone.
            if (pxPlayer->IsLocal())
                s.ucRequestedTeam = ucNext;
            ucNext = static_cast<u8>((ucNext + 1) % ucNumTeams);
        }
    }
    BalanceTeams();
    // The message built below carries the final teams after balancing, so the flags raised by
    // these moves are dropped; otherwise the next exchange would send the same changes again,
    // player by player.
    pxLobby->ClearDataChanged();
    for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
        pxLobby->GetPlayer(u)->ClearStatusChanged();
    Kelto_Lobby_TeamsChanged xTeams;
    pxLobby->BuildTeamsChanged(&xTeams);
    // The result tells only whether the message was sent. The new team count stays in force on the
    // host even when this is false.
    return SendToAllClients(KELTO_MSG_LOBBY_TEAMS_CHANGED, xTeams);
}

bool Kelto_Lobby_System::SetPlayerTeam(u32 uGUID, u8 ucTeam)
{
    if (!IsHost() || !S().pxLobby)
    {
        KELTO_ASSERT(IsHost() && S().pxLobby, "only valid on host when lobby exists");
        return false;
    }
    Kelto_Lobby_Player* pxPlayer = S().pxLobby->FindPlayerByGUID(uGUID);
    KELTO_ASSERTF(pxPlayer, "Could not find player %d in lobby", (int)uGUID);
    if (!pxPlayer)
        return false;
    pxPlayer->SetTeam(ucTeam);
    return true;
}

void Kelto_Lobby_System::SetTeamName(u8 ucTeam, const char16_t* pwcName)
{
    if (S().pxLobby)
        S().pxLobby->SetTeamName(ucTeam, pwcName);
}

bool Kelto_Lobby_System::SetMaxPlayers(u32 uMaxPlayers)
{
    if (!IsHost() || !S().pxLobby)
    {
        KELTO_ASSERT(false, "only valid on host");
        return false;
    }
    // The old limit is read beforehand only for the assert message; the lobby itself decides
    // whether the new one is allowed.
    const u32 uOld = S().pxLobby->GetMaxPlayers();
    const bool bAllowed = S().pxLobby->SetMaxPlayers(uMaxPlayers);
    KELTO_ASSERTF(bAllowed, "not allowed to change max players from %d to %d", (int)uOld, (int)uMaxPlayers);
    return bAllowed;
}

bool Kelto_Lobby_System::KickPlayer(u32 uPlayerIndex, s32 iReason)
{
    Kelto_LobbySystem_Statics& s = S();
    if (!IsHost() || !s.pxLobby)
    {
        KELTO_ASSERT(false, "only valid on host");
        return false;
    }
    Kelto_Lobby_Player* pxPlayer = GetPlayer(uPlayerIndex);
    KELTO_ASSERT(pxPlayer, "failed to find player to remove");
    if (!pxPlayer)
        return false;
    // The ID is taken before the removal, after which pxPlayer must not be used.
    const u32 uClientID = pxPlayer->GetClientID();
    const u32 uSocketReason = ReasonToSocketReason(iReason);
    if (!s.pxLobby->RemovePlayerByIndex(uPlayerIndex, uSocketReason))
        return false;
    Kelto_Lobby_RemovePlayer xRemove;
    xRemove.uClientID = uClientID;
    u8 aucData[Kelto_Lobby_RemovePlayer::kuSize];
    xRemove.Write(aucData);
    // The others are told to drop the player, while the kicked client gets its reason through the
    // disconnect. As the player has already left the lobby, OnClientDisconnected() finds nobody
    // for this connection and sends no second removal.
    if (s.pxHostSocket)
    {
        s.pxHostSocket->SendToAllExcept(KELTO_MSG_LOBBY_REMOVE_PLAYER, sizeof(aucData), aucData,
                                        Kelto_ReliableSocket_ConnectionID(uClientID));
        s.pxHostSocket->Disconnect(Kelto_ReliableSocket_ConnectionID(uClientID), uSocketReason);
    }
    return true;
}

bool Kelto_Lobby_System::RemoveLocalPlayer()
{
    if (IsHost() || !S().pxLobby)
    {
        KELTO_ASSERT(false, "only valid on clients when there is a lobby");
        return false;
    }
    Kelto_Lobby_Player* pxLocal = S().pxLobby->FindLocalPlayer();
    return pxLocal && S().pxLobby->RemovePlayer(pxLocal->GetClientID(), KELTO_RSDR_UNKNOWN);
}

void Kelto_Lobby_System::OnClientDisconnected(const Kelto_ReliableSocket_ConnectionID& xID, u32 uReason)
{
    Kelto_LobbySystem_Statics& s = S();
    KELTO_ASSERT(IsHost(), "should only be called by host");
    // Connections are expected to break while the host changes, so the players keep their places
    // for the reconnect.
    if (IsMigrating())
        return;
    // The lookup comes first because a connection may have no player, for example after a kick.
    // The others are told only when a player was really removed.
    if (s.pxLobby && s.pxLobby->FindPlayerByClientID(xID.m_uID) && s.pxLobby->RemovePlayer(xID.m_uID, uReason))
    {
        Kelto_Lobby_RemovePlayer xRemove;
        xRemove.uClientID = xID.m_uID;
        u8 aucData[Kelto_Lobby_RemovePlayer::kuSize];
        xRemove.Write(aucData);
        if (s.pxHostSocket)
            s.pxHostSocket->SendToAllExcept(KELTO_MSG_LOBBY_REMOVE_PLAYER, sizeof(aucData), aucData, xID);
    }
    // Runs for every disconnect outside migration, even one without a player, so a value from
    // SetRankedMinTeamSize() lasts only until then.
    s.uRankedMinTeamSize = 1;
}

u32 Kelto_Lobby_System::GetRankedMinTeamSize() { return S().uRankedMinTeamSize; }
void Kelto_Lobby_System::SetRankedMinTeamSize(u32 uSize) { S().uRankedMinTeamSize = uSize; }
