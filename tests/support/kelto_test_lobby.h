#ifndef KELTO_TEST_LOBBY_H
#define KELTO_TEST_LOBBY_H

// A lobby without a platform behind it: players are added and changed directly.

#include "kelto/independent/network/online/kelto_lobby.h"

class Kelto_TestLobby : public Kelto_Lobby
{
public:
    explicit Kelto_TestLobby(u32 uMaxPlayers = 4) : Kelto_Lobby(uMaxPlayers, 0, Kelto_Lobby_Attributes(), 1) {}
    ~Kelto_TestLobby() override { PreDestruction(); }
    Kelto_Lobby_Player* CreatePlayer() override { return new Kelto_Lobby_Player; }
    bool AcceptPlayer(Kelto_Lobby_Player*) override { return true; }
    void OnPlayerRemoved(Kelto_Lobby_Player*, u32) override {}
    void OnLobbyCreated() override {}
    void PushAttributes() override {}
};

#endif
