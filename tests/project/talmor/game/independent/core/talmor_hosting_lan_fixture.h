#ifndef TALMOR_HOSTING_LAN_FIXTURE_H
#define TALMOR_HOSTING_LAN_FIXTURE_H

// The dedicated server's hosting state over the real link, transport, lobby sockets
// and game-platform stand-in on 127.0.0.1, with the failure sleep recorded.

#include <vector>

#include "kelto/independent/network/kelto_nettransport_test_support.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_dedicatedlobby.h"
#include "project/talmor/game/pc-cli/interface/talmor_dedicatedserver.h"
#include "support/kelto_test_pump.h"

class HostingLanFixture : public kelto_transport_test::TransportFixture
{
protected:
    void SetUp() override
    {
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        TransportFixture::SetUp();
        // The link makes its own network utilities.
        delete m_pxUtilities;
        m_pxUtilities = nullptr;
        Sleeps().clear();
        Talmor_Core::ResetState();
        Talmor_DedicatedServer::ResetState();
        Talmor_DedicatedLobby::SetSleepFunction([](u32 uMSecs) { Sleeps().push_back(uMSecs); });
        Kelto_PC_Steamworks::Initialise(0);
    }
    void TearDown() override
    {
        Kelto_PC_SteamworksServer::Stop();
        Kelto_PC_Steamworks::Shutdown();
        // The lobby gives back the transport it holds.
        if (Kelto_Lobby_System::IsInitialised())
            Kelto_Lobby_System::Shutdown();
        Kelto_NetLinkManager::ResetForTest();
        Kelto_Lobby_System::SetHostingDedicatedServer(false);
        Talmor_DedicatedLobby::SetLobbyModule(nullptr);
        Talmor_DedicatedLobby::SetSleepFunction(nullptr);
        Talmor_Core::ResetState();
        Talmor_DedicatedServer::ResetState();
        TransportFixture::TearDown();
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    void Pump()
    {
        Frame(0.02);
        Kelto_NetLinkManager::Update();
        Talmor_DedicatedLobby::Update();
    }
    // Hosting from the first entry until it leaves the link wait.
    void Host()
    {
        Talmor_DedicatedLobby::Enter(TALMOR_CORESTATE_STARTUP);
        Kelto_TestPumpUntil([&] { Pump(); },
                            [] { return Talmor_DedicatedLobby::GetSubState() != TALMOR_DEDICATEDLOBBY_WAITFORLINK; });
    }
    // The failure sleeps asked for, in milliseconds.
    static std::vector<u32>& Sleeps()
    {
        static std::vector<u32> s_auSleeps;
        return s_auSleeps;
    }
    bool m_bClassifiedListsWereUp = false;
};

#endif
