/*
 * Registers the local-network classes under the LAN hash and carries the chat's texts. An update
 * turns the one outgoing record into bytes, hands them to the lobby when a dedicated server is
 * involved, and sends them as datagrams to the players who may hear them. An incoming datagram is
 * matched to a lobby player by its source before its text is taken. The completion history only
 * steps its flags through the read and write calls.
 */
#include "kelto/independent/network/online/kelto_lan_apis.h"

#include <cstring>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/online/api/kelto_netapimanager.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"

namespace
{
const Kelto_OnlineAPI_Registrar<Kelto_Chat, Kelto_LAN_Chat> s_xLANChatRegistrar(KELTO_NETAPI_HASH_LAN);
const Kelto_OnlineAPI_Registrar<Kelto_FriendsList, Kelto_LAN_FriendsList> s_xLANFriendsListRegistrar(KELTO_NETAPI_HASH_LAN);
const Kelto_OnlineAPI_Registrar<Kelto_Leaderboards, Kelto_LAN_Leaderboards> s_xLANLeaderboardsRegistrar(KELTO_NETAPI_HASH_LAN);
const Kelto_OnlineAPI_Registrar<Kelto_LeaderboardStats, Kelto_LAN_LeaderboardStats> s_xLANLeaderboardStatsRegistrar(KELTO_NETAPI_HASH_LAN);
const Kelto_OnlineAPI_Registrar<Kelto_GameCompletionHistory, Kelto_LAN_GameCompletionHistory> s_xLANGameCompletionHistoryRegistrar(
    KELTO_NETAPI_HASH_LAN);
const Kelto_OnlineAPI_Registrar<Kelto_SinglePlayerStats, Kelto_LAN_SinglePlayerStats> s_xLANSinglePlayerStatsRegistrar(
    KELTO_NETAPI_HASH_LAN);

// Bytes 12 to 15 of the connect identity, low byte first. The lobby API's FillConnectData writes
// the same layout, so the two must change together.
u32 IdentityAddress(const Kelto_Lobby_PlayerData& xData)
{
    u32 u = 0;
    for (u32 b = 0; b < 4; ++b)
        u |= static_cast<u32>(xData.aucConnectIdentity[12 + b]) << (8 * b);
    return u;
}

// Bytes 16 and 17, low byte first: 0x39 and 0x30 give 0x3039, port 12345.
u16 IdentityPort(const Kelto_Lobby_PlayerData& xData)
{
    return static_cast<u16>(xData.aucConnectIdentity[16] | (xData.aucConnectIdentity[17] << 8));
}
} // namespace

// ---------------------------------------------------------------------------
// Chat

u32 Kelto_LAN_Chat::GetClassHash() const { return KELTO_NETAPI_HASH_LAN; }

void Kelto_LAN_Chat::PlatformInitialise()
{
    SetMagicNumber(KELTO_CHAT_MAGIC_NUMBER);
    Kelto_NetTransport_System::Initialise();
}

void Kelto_LAN_Chat::PlatformShutdown()
{
    SetMagicNumber(0);
    Kelto_NetTransport_System::Shutdown();
}

void Kelto_LAN_Chat::PlatformUpdate()
{
    Kelto_Chat_TextData& rxOutgoing = GetOutgoing();
    // Fills in the used length and the checksum, so it has to run before Write and GetSize.
    rxOutgoing.Prepare();
    const bool bSending = IsSending();
    const bool bDedicated =
        Kelto_Lobby_System::IsHostingDedicatedServer() || Kelto_Lobby_System::IsConnectedToDedicatedServer();
    u8 aucRecord[Kelto_Chat_TextData::kuSize];
    rxOutgoing.Write(aucRecord);
    const u32 uSize = rxOutgoing.GetSize();
    if (bSending && bDedicated && !Kelto_Lobby_System::SendChatText(aucRecord, uSize))
    {
        // The condition of either assert is false in its own branch, so the split only picks the
        // message.
        if (Kelto_Lobby_System::IsHostingDedicatedServer())
            KELTO_ASSERT(!Kelto_Lobby_System::IsHostingDedicatedServer(), "Error sending chat text to clients");
        else
            KELTO_ASSERT(Kelto_Lobby_System::IsHostingDedicatedServer(), "Error echoing chat text to server");
    }
    Kelto_Lobby* pxLobby = GetLobby();
    if (bSending && pxLobby && Kelto_Lobby_System::GetState() != KELTO_LOBBY_STATE_INVALID)
    {
        // Mute flags belong to the receiver: the test below asks whether the other player has
        // muted the local one. A position outside 0 to 31 has no bit and counts as not muted.
        const s32 iMutePosition = GetLocalMuteIndex();
        // Active channel 3 gives 0x08, and a player whose text mask lacks that bit is passed over.
        const u8 ucChannelBit = static_cast<u8>(1u << GetActiveChannel(1));
        for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
        {
            const Kelto_Lobby_Player* pxPlayer = pxLobby->GetPlayer(u);
            if (!pxPlayer || pxPlayer->IsLocal())
                continue;
            const Kelto_Chat_Status& xStatus = pxPlayer->GetData().xChatStatus;
            if (iMutePosition >= 0 && iMutePosition < 32 && TestMuteBit(xStatus.uMuteFlags, iMutePosition))
                continue;
            if (!(xStatus.ucTextChannelMask & ucChannelBit))
                continue;
            Kelto_NetTransport_System::SendRawMessage(aucRecord, uSize,
                                                      Kelto_NetAddress(IdentityAddress(pxPlayer->GetData())),
                                                      IdentityPort(pxPlayer->GetData()), false);
        }
    }
    // Reached on every update, whether or not a text was pending and whether or not the lobby
    // could send it.
    FinishSending(true);
}

bool Kelto_LAN_Chat::ReceiveDatagram(const Kelto_NetAddress& xAddress, u16 usPort, const u8* pucPayload, u32 uSize)
{
    // The magic number 0xF010 arrives as the bytes 0x10, 0xF0. False tells the caller that this is
    // not a chat datagram.
    if (!pucPayload || uSize < 4 || (pucPayload[0] | (pucPayload[1] << 8)) != KELTO_CHAT_MAGIC_NUMBER)
        return false;
    Kelto_Lobby* pxLobby = GetLobby();
    const Kelto_Lobby_Player* pxSender = nullptr;
    for (u32 u = 0; pxLobby && u < pxLobby->GetNumPlayers() && !pxSender; ++u)
    {
        const Kelto_Lobby_Player* pxPlayer = pxLobby->GetPlayer(u);
        // Two players on one machine share an address and differ only in port, so both must match.
        if (pxPlayer && !pxPlayer->IsLocal() && IdentityAddress(pxPlayer->GetData()) == xAddress.m_uAddress &&
            IdentityPort(pxPlayer->GetData()) == usPort)
            pxSender = pxPlayer;
    }
    // Taken as handled either way: nothing else reads the chat's magic number.
    if (pxSender)
        ReceiveData(pucPayload, uSize, false, pxSender);
    return true;
}

// ---------------------------------------------------------------------------
// The placeholders

u32 Kelto_LAN_FriendsList::GetClassHash() const { return KELTO_NETAPI_HASH_LAN; }
u32 Kelto_LAN_Leaderboards::GetClassHash() const { return KELTO_NETAPI_HASH_LAN; }
Kelto_Leaderboard* Kelto_LAN_Leaderboards::CreateLeaderboard(u32 uLeaderboard, bool bFriendsOnly)
{
    return new Kelto_LAN_LeaderboardRead(uLeaderboard, bFriendsOnly);
}
u32 Kelto_LAN_LeaderboardStats::GetClassHash() const { return KELTO_NETAPI_HASH_LAN; }
u32 Kelto_LAN_SinglePlayerStats::GetClassHash() const { return KELTO_NETAPI_HASH_LAN; }
u32 Kelto_LAN_GameCompletionHistory::GetClassHash() const { return KELTO_NETAPI_HASH_LAN; }

void Kelto_LAN_GameCompletionHistory::StartRead()
{
    KELTO_ASSERT(!m_bGetting && !m_bWriting, "Unexpected flags");
    // A second call while a read is under way changes nothing.
    if (!m_bGetting)
    {
        m_bGetting = true;
        m_bChanged = false;
    }
}

bool Kelto_LAN_GameCompletionHistory::IsReadComplete()
{
    // The read ends at the first query. It leaves m_bAvailable and the counts as they were.
    m_bGetting = false;
    return true;
}

void Kelto_LAN_GameCompletionHistory::StartWrite()
{
    KELTO_ASSERT(!m_bGetting && !m_bWriting, "Unexpected flags");
    // Without a change there is nothing to write. The mark is cleared when the write starts, not
    // when it ends, so a count raised in between sets it again and is left for the next write.
    if (!m_bWriting && m_bChanged)
    {
        m_bChanged = false;
        m_bWriting = true;
    }
}

bool Kelto_LAN_GameCompletionHistory::IsWriteComplete()
{
    m_bWriting = false;
    return true;
}
