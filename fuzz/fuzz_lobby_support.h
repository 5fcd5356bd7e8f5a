#ifndef FUZZ_LOBBY_SUPPORT_H
#define FUZZ_LOBBY_SUPPORT_H

// Shared by the lobby fuzz targets: a dedicated LAN host lobby with a listener
// that only counts what it would send, the local-network utilities, the LAN
// lobby API and a chat whose transport does nothing.

#include <map>
#include <memory>

#include "tests/support/kelto_test_chat.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_lan_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lan_netutilities.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"

namespace kelto_fuzz
{
class CountingListener : public Kelto_ReliableSocket_Listener
{
public:
    bool Listen(const Kelto_NetAddress&, u16) override { return true; }
    bool Listen(u16) override { return true; }
    void Close() override {}
    void Disconnect(const Kelto_ReliableSocket_ConnectionID&, u32) override {}
    void Update() override {}
    bool SendTo(const Kelto_ReliableSocket_ConnectionID&, u16, u16 usSize, const void*) override
    {
        m_uBytes += usSize;
        return true;
    }
    bool SendToAll(u16 usID, u16 usSize, const void* p) override { return SendTo({}, usID, usSize, p); }
    bool SendToAllExcept(u16 usID, u16 usSize, const void* p, const Kelto_ReliableSocket_ConnectionID&) override
    {
        return SendTo({}, usID, usSize, p);
    }
    u16 GetLocalPort() override { return 1; }
    u32 GetNumConnections() const override { return 0; }
    bool IsActive() const override { return m_bActive; }
    bool GetConnectionInfo(const Kelto_ReliableSocket_ConnectionID& xID, Kelto_NetAddress& rxAddress,
                           u16& rusPort) const override
    {
        rxAddress = Kelto_NetAddress(0x0100000Au + (xID.m_uID << 24));
        rusPort = static_cast<u16>(xID.m_uID);
        return true;
    }
    bool m_bActive = true;
    u64 m_uBytes = 0;
};

typedef Kelto_TestQuietChat QuietChat;

// The services every lobby target needs, made once per process.
inline void StartLobbyTarget()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    StartTarget(nullptr);
    new Kelto_LAN_NetUtilities;
    new Kelto_LAN_LobbyAPI;
    new QuietChat;
}

// A fresh lobby of the given side for one input; the system owns the sockets.
class LobbyRun
{
public:
    LobbyRun(bool bHost, u32 uMaxPlayers, u8 ucTeams)
    {
        Kelto_Lobby_System::ResetState();
        Kelto_Chat::Initialise();
        Kelto_Lobby_System::SetHostingDedicatedServer(bHost);
        m_pxListener = bHost ? new CountingListener : nullptr;
        Kelto_Lobby_System::SetSockets(m_pxListener, nullptr);
        m_pxLobby = std::make_unique<Kelto_LAN_Lobby>(uMaxPlayers, 0, Kelto_Lobby_Attributes(), 1);
        m_pxLobby->InitialisePlayers();
        m_pxLobby->SetNumTeams(ucTeams);
        Kelto_Lobby_System::SetLobby(m_pxLobby.get());
        Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    }
    ~LobbyRun()
    {
        Kelto_Lobby_System::SetLobby(nullptr);
        m_pxLobby->PreDestruction();
        m_pxLobby.reset();
        Kelto_Chat::Shutdown();
        Kelto_Lobby_System::ResetState();
    }
    Kelto_Lobby& Lobby() { return *m_pxLobby; }
    CountingListener* m_pxListener;

private:
    std::unique_ptr<Kelto_LAN_Lobby> m_pxLobby;
};

// The lobby's own invariants: players within the maximum, team lists within the players.
inline void CheckLobby(const Kelto_Lobby& xLobby)
{
    if (xLobby.GetNumPlayers() > KELTO_LOBBY_MAX_PLAYERS || xLobby.GetNumTeams() > KELTO_LOBBY_MAX_TEAMS)
        __builtin_trap();
    for (u8 t = 0; t < xLobby.GetNumTeams(); ++t)
        for (u32 u = 0; u < xLobby.GetNumPlayersForTeam(t); ++u)
            if (xLobby.GetTeamPlayerIndex(t, u) >= xLobby.GetNumPlayers())
                __builtin_trap();
    for (u32 u = 0; u < xLobby.GetNumPlayers(); ++u)
        if (xLobby.GetPlayer(u)->GetName()[KELTO_LOBBY_NAME_LENGTH - 1] != 0)
            __builtin_trap();
}
} // namespace kelto_fuzz

#endif
