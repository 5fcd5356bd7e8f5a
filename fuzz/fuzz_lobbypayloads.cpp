// Lobby message payloads from arbitrary bytes: each input is a run of messages
// (message ID byte, size byte, body). Every body goes through the exact-size
// read and, when read, is applied to a host lobby and a client lobby the way
// their message handlers apply it; records are written back and re-read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"

namespace
{
class FuzzPlayer : public Kelto_Lobby_Player
{
};

// Stands in for a platform lobby: it accepts each player and does nothing in the other hooks. It
// is never handed to Kelto_Lobby_System, so Apply calls its methods directly and two can live side
// by side.
class FuzzLobby : public Kelto_Lobby
{
public:
    // Done here because virtual calls made in the base constructor would not yet reach overrides
    // such as CreatePlayer.
    FuzzLobby() : Kelto_Lobby(12, 0, Kelto_Lobby_Attributes(), 1) { InitialisePlayers(); }
    ~FuzzLobby() override { PreDestruction(); }
    Kelto_Lobby_Player* CreatePlayer() override { return new FuzzPlayer; }
    bool AcceptPlayer(Kelto_Lobby_Player*) override { return true; }
    void OnPlayerRemoved(Kelto_Lobby_Player*, u32) override {}
    void OnLobbyCreated() override {}
    void PushAttributes() override {}
};

// Compares two writes rather than the write with the input, so input bytes that Read drops or
// normalises do not count as a difference.
template <typename T> void RoundTrip(const T& x)
{
    std::vector<u8> au(T::kuSize);
    x.Write(au.data());
    T xAgain;
    xAgain.Read(au.data());
    std::vector<u8> auAgain(T::kuSize);
    xAgain.Write(auAgain.data());
    if (au != auAgain)
        __builtin_trap();
}

// Sets the global host flag first, then acts only in the cases that side handles: 0, 3 and 5 on
// the client, 1 on the host, 2 and 4 on both.
void Apply(bool bHost, Kelto_Lobby& xLobby, u8 ucID, u32 uSize, const u8* pucBody)
{
    Kelto_Lobby_System::SetHost(bHost);
    switch (ucID % 6)
    {
    case 0:
    {
        Kelto_Lobby_Data x;
        if (Kelto_Lobby_ReadPayload(uSize, pucBody, x) && !bHost && x.IsValid())
        {
            RoundTrip(x);
            xLobby.ApplyLobbyData(x);
        }
        break;
    }
    case 1:
    {
        Kelto_Lobby_ClientStatus x;
        // The player count is tested last but before the body, where it is a divisor and must not
        // be zero.
        if (Kelto_Lobby_ReadPayload(uSize, pucBody, x) && bHost && xLobby.GetNumPlayers())
        {
            RoundTrip(x);
            // The ready byte also picks the player: 7 with 3 players gives index 1.
            xLobby.GetPlayer(x.ucReady % xLobby.GetNumPlayers())->ApplyClientStatus(&x);
        }
        break;
    }
    case 2:
    {
        Kelto_Lobby_PlayerData x;
        if (Kelto_Lobby_ReadPayload(uSize, pucBody, x) && x.IsValid())
        {
            RoundTrip(x);
            xLobby.AddPlayer(x);
        }
        break;
    }
    case 3:
    {
        Kelto_Lobby_PlayerStatus x;
        if (Kelto_Lobby_ReadPayload(uSize, pucBody, x) && !bHost && x.IsValid())
        {
            RoundTrip(x);
            xLobby.UpdatePlayerStatus(&x);
        }
        break;
    }
    case 4:
    {
        Kelto_Lobby_RemovePlayer x;
        // The client ID is used as read, so IDs that match no player get here too.
        if (Kelto_Lobby_ReadPayload(uSize, pucBody, x))
            xLobby.RemovePlayer(x.uClientID, 0);
        break;
    }
    default:
    {
        Kelto_Lobby_TeamsChanged x;
        if (Kelto_Lobby_ReadPayload(uSize, pucBody, x) && !bHost && x.IsValid())
        {
            RoundTrip(x);
            xLobby.ApplyTeamsChanged(&x);
        }
        break;
    }
    }
    // The lobby's invariants: players within their slots, every team list within the players.
    if (xLobby.GetNumPlayers() > KELTO_LOBBY_MAX_PLAYERS)
        __builtin_trap();
    for (u8 t = 0; t < xLobby.GetNumTeams() && t < KELTO_LOBBY_MAX_TEAMS; ++t)
        for (u32 u = 0; u < xLobby.GetNumPlayersForTeam(t); ++u)
            if (xLobby.GetTeamPlayerIndex(t, u) >= xLobby.GetNumPlayers())
                __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    static bool s_bStarted = false;
    if (!s_bStarted)
    {
        kelto_fuzz::StartTarget(nullptr);
        s_bStarted = true;
    }
    Kelto_Lobby_System::ResetState();
    Kelto_Lobby_System::SetAutoBalance(false, true);
    FuzzLobby xHost, xClient;
    size_t uAt = 0;
    while (uAt + 2 <= uSize)
    {
        const u8 ucID = pucData[uAt];
        // Sizes near every record's own, so that most bodies are read.
        static const u32 s_auSizes[] = {4, 36, 56, 72, 100, 152};
        const u8 ucSizeByte = pucData[uAt + 1];
        // Size byte 7 gives entry 1, 36 bytes; 240 to 255 give 0 to 15 bytes, down to an empty
        // body.
        const u32 uBodySize = ucSizeByte < 240 ? s_auSizes[ucSizeByte % 6] : ucSizeByte - 240u;
        uAt += 2;
        std::vector<u8> aucBody(pucData + uAt, pucData + (uAt + uBodySize <= uSize ? uAt + uBodySize : uSize));
        // A body cut short by the end of input is padded with zeros, so the buffer holds as many
        // bytes as the size passed on.
        aucBody.resize(uBodySize, 0);
        // May step past uSize, which ends the loop.
        uAt += uBodySize;
        Apply(true, xHost, ucID, uBodySize, aucBody.data());
        Apply(false, xClient, ucID, uBodySize, aucBody.data());
    }
    // The client's Apply leaves the flag false; this sets it before both lobbies are destroyed on
    // return.
    Kelto_Lobby_System::SetHost(true);
    return 0;
}
