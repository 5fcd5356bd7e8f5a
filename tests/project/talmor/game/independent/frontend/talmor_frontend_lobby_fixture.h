/*
 * Puts a hosted lobby in front of the lobby frontend without any real peers. SetUp connects the
 * link and loads two levels, Host installs a test lobby and initialises the frontend on it, and
 * Frame then moves time on and updates the frontend. The systems involved keep their state in
 * statics shared by the tests, so it is reset both before and after each one. A test calls Host
 * before the helpers that touch players or the published attributes, since they use the lobby Host
 * creates.
 */
#ifndef TALMOR_FRONTEND_LOBBY_FIXTURE_H
#define TALMOR_FRONTEND_LOBBY_FIXTURE_H

// The lobby frontend over the real lobby system, with a lobby object of its own in
// place of the platform's so that players, readiness and roles are set directly,
// and the synchronised clock set by the test.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_matchmaking.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "support/kelto_test_clock.h"
#include "support/kelto_test_gameport.h"
#include "support/kelto_test_lobby.h"

typedef Kelto_TestLobby TestLobby;

inline const u32 COOP_MAP = Kelto_GetHashID("Alpha");
inline const u32 ROLES_MAP = Kelto_GetHashID("Roles");

// Serialises the attributes into kuSize bytes, so a test can compare the whole record at once.
inline std::vector<u8> Bytes(const Kelto_Lobby_Attributes& rxAttributes)
{
    std::vector<u8> auc(Kelto_Lobby_Attributes::kuSize);
    rxAttributes.Write(auc.data());
    return auc;
}

// Decodes the start time from the rules block; 0 means that no countdown is running.
inline f32 StartTimeOf(const Kelto_Lobby_Attributes& rxAttributes)
{
    Talmor_FrontEnd_LobbyGameRules xRules;
    xRules.Read(rxAttributes.aucBlock);
    return xRules.fMatchStartTime;
}

class FrontEndLobbyTest : public LevelDataTest
{
protected:
    void SetUp() override
    {
        LevelDataTest::SetUp();
        // The lobby hosts on the transport's port: one of this test's own, not the LAN port.
        m_pxGamePort = std::make_unique<Kelto_TestGamePort>();
        ASSERT_NE(0, m_pxGamePort->GetPort());
        LoadLevels({TestLevel("Alpha", 0), TestLevel("Roles", 3)});
        Talmor_Core::ResetState();
        Talmor_Core::SetNumLocalPlayers(0);
        Kelto_Lobby_System::ResetState();
        Talmor_FrontEnd_Lobby::ResetState();
        Kelto_NetLinkManager::Initialise();
        ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
        // Connecting takes several updates. Ten is the limit, so a link that never comes up fails
        // the assertion below instead of hanging the test.
        for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++u)
            Kelto_NetLinkManager::Update();
        ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
        // Starting at 100 keeps a deadline apart from the 0 that means no countdown: ready at
        // 100.6 publishes 105.6.
        Kelto_Timers::UpdateSyncedTime(100.0f, 0.0f, true);
    }
    void TearDown() override
    {
        if (Kelto_Matchmaking_System::IsInitialised())
            Kelto_Matchmaking_System::Shutdown();
        Talmor_FrontEnd_Lobby::ResetState();
        // Leaving the link also ends the lobby, which then deletes it itself.
        if (Kelto_Lobby_System::GetLobby() == m_pxLobby.get())
            Kelto_Lobby_System::SetLobby(nullptr);
        else
            (void)m_pxLobby.release();
        // After release() the pointer is null and this does nothing, so a lobby that was already
        // deleted is not freed twice.
        m_pxLobby.reset();
        Kelto_Lobby_System::ResetState();
        Kelto_NetLinkManager::Shutdown();
        Talmor_Core::ResetState();
        m_pxGamePort.reset();
        LevelDataTest::TearDown();
    }

    // A dedicated host's lobby in "Pre Game" with the frontend initialised on it.
    void Host(u32 uPlayers, u32 uMaxPlayers = 2)
    {
        m_pxLobby = std::make_unique<TestLobby>(uMaxPlayers);
        m_pxLobby->InitialisePlayers();
        m_pxLobby->SetNumTeams(1);
        // The system gets a raw pointer while m_pxLobby keeps ownership, which is why TearDown
        // compares the two.
        Kelto_Lobby_System::SetLobby(m_pxLobby.get());
        Kelto_Lobby_System::SetHost(true);
        Kelto_Lobby_System::SetInitialised(true);
        Kelto_Lobby_System::SetHostingDedicatedServer(true);
        Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
        Talmor_FrontEnd_Lobby::SetMaxPlayers(uMaxPlayers);
        Talmor_FrontEnd_Lobby::Initialise();
        Talmor_FrontEnd_Lobby::SetMap(COOP_MAP);
        for (u32 u = 0; u < uPlayers; ++u)
            AddPlayer();
    }
    Kelto_Lobby_Player* AddPlayer()
    {
        Kelto_Lobby_PlayerData xData;
        // IDs run 100, 101 and so on from the current count, so they are unique as long as players
        // are only added.
        xData.uClientID = 100 + m_pxLobby->GetNumPlayers();
        xData.uGUID = xData.uClientID;
        xData.ucTeam = 0;
        return m_pxLobby->AddPlayer(xData);
    }
    // Needs two players in the lobby. Each gets a fresh zeroed block holding just the role.
    void SetRoles(u8 ucFirst, u8 ucSecond)
    {
        const u8 aucRoles[2] = {ucFirst, ucSecond};
        for (u32 u = 0; u < 2; ++u)
        {
            u8 aucData[16] = {};
            aucData[Talmor_FrontEnd_Lobby::CLIENTDATA_ROLE] = aucRoles[u];
            m_pxLobby->GetPlayer(u)->SetProjectClientData(aucData);
        }
    }
    void SetReady(bool bReady)
    {
        for (u32 u = 0; u < m_pxLobby->GetNumPlayers(); ++u)
            m_pxLobby->GetPlayer(u)->SetReady(bReady ? 1 : 0);
    }
    // One frame of the given length on the synchronised clock.
    bool Frame(f32 fSeconds)
    {
        // The clock moves before the update, so Frame(0.3f) is enough to pass the 0.25 s
        // publication limit. The result is true once the match has started or the lobby has
        // failed.
        Kelto_Timers::UpdateSyncedTime(Kelto_Timers::GetSyncedTime() + fSeconds, 0.0f, true);
        return Talmor_FrontEnd_Lobby::Update();
    }
    const Kelto_Lobby_Attributes& Published() const { return m_pxLobby->GetAttributes(); }

    std::unique_ptr<Kelto_TestGamePort> m_pxGamePort;
    std::unique_ptr<TestLobby> m_pxLobby;
};

#endif
