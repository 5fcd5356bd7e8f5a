#ifndef TALMOR_SERVER_TEST_SUPPORT_H
#define TALMOR_SERVER_TEST_SUPPORT_H

// A fixture with a dedicated server whose client
// machines 1 and 2 hold players 1001 and 1002, the server messaging installed.

#include <vector>

#include "kelto/independent/network/kelto_network_test_support.h"
#include "tests/project/talmor/game/independent/network/talmor_server_playerinfos_double.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace talmor_server_test
{
class ServerFixture : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Talmor_Core::ResetState();
        Talmor_Core::SetNumLocalPlayers(0); // a dedicated server plays no one itself
        Talmor_Core::SetExternalNetwork(true);
        Talmor_Server::SetPlayerInfos(&m_xInfos);
        ASSERT_TRUE(StartServer(true, 0, 8));
        for (u32 u = 1; u <= 2; ++u)
        {
            const s32 iMachine = Kelto_Network::AddMachine(1);
            Kelto_Network::AddPlayerToMachine(1000 + u, iMachine);
        }
        Kelto_Network::StartGame();
        Kelto_Network::SetClientCreationCompleteCallback(&Talmor_Server::OnCreateMessagesSent);
        Kelto_Entity_System::SetServerDeliveryHook(&ToPlayerEntity);
        ToPlayers().clear();
        m_xPlatform.m_axSent.clear();
    }
    void TearDown() override
    {
        Talmor_Server::SetPlayerInfos(nullptr);
        // A test that ended the match leaves no later test's fight over.
        Talmor_Multiplayer_Game::ResetState();
        Talmor_Core::ResetState();
        NetworkFixture::TearDown();
    }

    // Hands a message with the given bytes to the server's handler and frees it.
    bool Handle(u16 usID, u32 uFrom, const std::vector<u8>& aucData, u32 uTo = KELTO_GUID_SERVER,
                s32 iReceivedFrom = -2)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(aucData.size()), 0,
                                                                  aucData.empty() ? nullptr : aucData.data());
        EXPECT_NE(pxMessage, nullptr);
        if (!pxMessage)
            return false;
        pxMessage->SetToGuid(uTo);
        pxMessage->SetFromGuid(uFrom);
        if (iReceivedFrom != -2)
            pxMessage->SetReceivedFrom(iReceivedFrom);
        const bool bHandled = Talmor_Server::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }
    static std::vector<u8> Words(const std::vector<u32>& au)
    {
        std::vector<u8> auc;
        for (u32 u : au)
            for (u32 b = 0; b < 4; ++b)
                auc.push_back(static_cast<u8>(u >> (8 * b)));
        return auc;
    }
    // A loadout confirmation: GUID, six selections, N, one ignored word, the pairs.
    static std::vector<u8> Loadout(u32 uGuid, u32 uCount, u32 uPairs)
    {
        std::vector<u32> au = {uGuid, 1, 2, 3, 4, 5, 6, uCount, 0};
        for (u32 u = 0; u < uPairs; ++u)
        {
            au.push_back(100 + u);
            au.push_back(10 + u);
        }
        return Words(au);
    }
    // Every message that left for a machine (packed ones opened): machine, ID, first bytes.
    struct Out
    {
        s32 iMachine;
        u16 usID;
        std::vector<u8> aucData;
        u16 usClassification;
        u32 uFrom;
    };
    std::vector<Out> TakeSent()
    {
        Kelto_Network::FlushMessageBuffers();
        std::vector<Out> ax;
        for (const kelto_network_test::SentMessage& x : kelto_network_test::OpenPacked(m_xPlatform.m_axSent))
            ax.push_back({x.iMachine, x.usID, x.aucData, x.usClassification, x.uFrom});
        m_xPlatform.m_axSent.clear();
        return ax;
    }
    u32 CountSent(const std::vector<Out>& ax, u16 usID, s32 iMachine = -1)
    {
        u32 uCount = 0;
        for (const Out& x : ax)
            uCount += (x.usID == usID && (iMachine < 0 || x.iMachine == iMachine)) ? 1u : 0u;
        return uCount;
    }
    // Frames of the given length, each ending with the server's handshake step.
    void RunFrames(u32 uFrames, f64 dSeconds)
    {
        for (u32 u = 0; u < uFrames; ++u)
        {
            Frame(dSeconds);
            Talmor_Server::UpdateClientInitialisation();
        }
    }
    // The player's loadout arrives, the engine sends its create messages and, when asked,
    // the player says it is connected.
    void Join(u32 uGuid, bool bConnected = true)
    {
        Handle(TALMOR_MSGID_LOADOUT_CONFIRM, uGuid, Loadout(uGuid, 1, 1));
        Talmor_Server::UpdateClientInitialisation();
        Kelto_Network::SendCreateMessages();
        if (bConnected)
            Handle(KELTO_MSG_PLAYERCONNECTED, uGuid, Words({uGuid}));
    }

    // What was sent to the players' own entities (their player infos pass it to their
    // machines): destination GUID and message ID, with the data.
    struct ToPlayer
    {
        u32 uTo;
        u16 usID;
        std::vector<u8> aucData;
    };
    static std::vector<ToPlayer>& ToPlayers()
    {
        static std::vector<ToPlayer> s_ax;
        return s_ax;
    }
    static bool ToPlayerEntity(Kelto_Message* pxMessage)
    {
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        ToPlayers().push_back({pxMessage->GetToGuid(), pxMessage->GetID(),
                               puc ? std::vector<u8>(puc, puc + pxMessage->GetDataSize()) : std::vector<u8>()});
        return true;
    }
    static u32 CountToPlayer(u16 usID, u32 uTo)
    {
        u32 uCount = 0;
        for (const ToPlayer& x : ToPlayers())
            uCount += (x.usID == usID && x.uTo == uTo) ? 1u : 0u;
        return uCount;
    }

    PlayerInfosDouble m_xInfos;
};
} // namespace talmor_server_test

#endif
