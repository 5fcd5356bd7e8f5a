#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/teleport/kelto_teleport_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_server_test_support.h"
#include "support/kelto_test_lobby.h"

using namespace talmor_server_test;

namespace
{
// The handshake as the game runs it: the server's messaging works on the real player-info
// entities that the game core installs, and messages to a player reach its entity.
class ServerWithPlayerInfosTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        Kelto_Entity_System::SetServerDeliveryHook(nullptr);
        Talmor_Server::SetPlayerInfos(nullptr);
        Talmor_Game_Core::BeginPlayerInitialisation();
        m_xPlatform.m_axSent.clear();
    }
    void TearDown() override
    {
        Talmor_Game_Core::Shutdown();
        EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::GetList().GetNumEntries(), 0u);
        EXPECT_EQ(Talmor_ClientEntity_PlayerInfo::GetList().GetNumEntries(), 0u);
        EXPECT_EQ(Talmor_PlayerInfo_Stats::GetList().GetNumEntries(), 0u) << "records freed with the game";
        ServerFixture::TearDown();
    }
};

TEST_F(ServerWithPlayerInfosTest, TwoJoinersGetTheirPlayerInfosAndTheMatchStartsOnce)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_EQ(Talmor_Server::GetPlayerInfos(), &Talmor_ServerEntity_PlayerInfo_Access::Get());
    Talmor_Server::BeginClientInitialisation();

    // Create messages per machine: the player-info GUIDs they carry.
    std::map<s32, std::vector<u32>> xCreates;
    u32 uStartMatches[3] = {};
    std::vector<u8> aucCreate1002;
    auto Collect = [&]() {
        for (const Out& x : TakeSent())
        {
            if (x.usID == KELTO_MSG_CLIENTCREATE && x.usClassification == TALMOR_ENTITYCLASS_PLAYERINFO)
            {
                EXPECT_EQ(x.aucData.size(), 80u);
                xCreates[x.iMachine].push_back(x.uFrom);
                if (x.uFrom == 1002u)
                    aucCreate1002 = x.aucData;
            }
            if (x.usID == TALMOR_MSGID_START_MATCH && x.iMachine >= 1 && x.iMachine <= 2)
            {
                ++uStartMatches[x.iMachine];
                EXPECT_EQ(x.uFrom, (u32)KELTO_GUID_SERVER) << "from the server, which controls the match";
            }
        }
    };
    for (u32 uGuid : {1001u, 1002u})
    {
        SCOPED_TRACE(uGuid);
        Handle(TALMOR_MSGID_LOADOUT_CONFIRM, uGuid, Loadout(uGuid, 1, 1));
        Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid);
        ASSERT_NE(pxInfo, nullptr);
        EXPECT_EQ(pxInfo->GetPlayerSlot(), static_cast<s32>(uGuid & 1));
        EXPECT_EQ(pxInfo->GetTeam(), 4) << "no team";
        EXPECT_EQ(&pxInfo->GetStats(), Talmor_PlayerInfo_Stats::Find(uGuid));
        EXPECT_EQ(pxInfo->GetLoadout().uConfirmed, 1u);
        EXPECT_EQ(pxInfo->GetLoadout().GetNumItemsHeld(), 1u);
        Talmor_Server::UpdateClientInitialisation();
        Kelto_Network::SendCreateMessages();
        EXPECT_EQ(Talmor_Server::GetInitialisationState(uGuid), Talmor_Server::CREATING);
        Collect();
        Handle(KELTO_MSG_PLAYERCONNECTED, uGuid, Words({uGuid}));
        EXPECT_EQ(Talmor_Server::GetInitialisationState(uGuid), Talmor_Server::READY);
    }
    EXPECT_FALSE(xCapture.Has("Failed to create player with GUID"));
    for (s32 iMachine : {1, 2})
    {
        SCOPED_TRACE(iMachine);
        const std::vector<u32>& au = xCreates[iMachine];
        EXPECT_NE(std::find(au.begin(), au.end(), 1000u + iMachine), au.end()) << "its own player's";
    }
    EXPECT_EQ(xCreates[2].size(), 2u) << "the later joiner gets both players";

    RunFrames(6, 0.2);
    Collect();
    EXPECT_EQ(uStartMatches[1], 1u);
    EXPECT_EQ(uStartMatches[2], 1u);
    EXPECT_FALSE(Talmor_Server::IsInitialisingClients());
    RunFrames(10, 0.2);
    Collect();
    EXPECT_EQ(uStartMatches[1], 1u) << "sent once";
    EXPECT_EQ(uStartMatches[2], 1u) << "sent once";
    // Nobody was dropped.
    EXPECT_NE(Talmor_ServerEntity_PlayerInfo::FindByGUID(1001), nullptr);
    EXPECT_NE(Talmor_ServerEntity_PlayerInfo::FindByGUID(1002), nullptr);

    // A mirror made from what the clients got shares the server's record and is the other
    // player of a machine without a local player; at the game's end the level reset takes
    // it (it reads its record on the way out) before the records go.
    Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, 80, TALMOR_ENTITYCLASS_PLAYERINFO,
                                                             aucCreate1002.data());
    ASSERT_EQ(aucCreate1002.size(), 80u);
    pxCreate->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxCreate->SetFromGuid(1002);
    EXPECT_NE(Talmor_ClientEntity_PlayerInfo::CreateFromCreateMessage(pxCreate), nullptr);
    Kelto_Network::FreeMessage(pxCreate);
    Talmor_ClientEntity_PlayerInfo* pxMirror = Talmor_ClientEntity_PlayerInfo::FindByGUID(1002);
    ASSERT_NE(pxMirror, nullptr);
    EXPECT_EQ(&pxMirror->GetStats(), &Talmor_ServerEntity_PlayerInfo::FindByGUID(1002)->GetStats());
    EXPECT_EQ(Talmor_Game_Core::GetOtherPlayerGuid(), 1002u);
}
TEST_F(ServerWithPlayerInfosTest, JoinersTakeThePlayerSlotTheirLobbyMemberChose)
{
    // The member's slot byte decides; "none" (2), a byte out of range or no member at all
    // leaves the choice to the GUID's low bit.
    struct Case
    {
        u32 uGuid;
        bool bMember;
        u8 ucSlotByte;
        s32 iSlot;
    };
    const Case axCases[] = {
        {1001, true, 1, 1}, {1003, true, 0, 0}, {1005, true, 2, 1}, {1006, true, 7, 0}, {1008, false, 0, 0},
    };
    Kelto_TestLobby xLobby(8);
    xLobby.InitialisePlayers();
    for (const Case& c : axCases)
    {
        if (c.uGuid != 1001)
            Kelto_Network::AddPlayerToMachine(c.uGuid, Kelto_Network::AddMachine(1));
        if (!c.bMember)
            continue;
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = c.uGuid;
        xData.uGUID = c.uGuid;
        xData.aucProjectClientData[0] = c.ucSlotByte;
        xLobby.AddPlayer(xData);
    }
    Kelto_Lobby_System::SetLobby(&xLobby);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uGuid);
        Handle(TALMOR_MSGID_LOADOUT_CONFIRM, c.uGuid, Loadout(c.uGuid, 0, 0));
        const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(c.uGuid);
        ASSERT_NE(pxInfo, nullptr);
        EXPECT_EQ(pxInfo->GetPlayerSlot(), c.iSlot);
    }
    Kelto_Lobby_System::SetLobby(nullptr);
}

// On the dedicated server one player's pause cannot hold the other: the partner's resume ends it,
// and a pause nobody resumes ends once it has held play for its bound.
TEST_F(ServerWithPlayerInfosTest, APlayersPauseStopsTheServersGameTimeUntilAnyPlayerResumesOrItsBoundPasses)
{
    ASSERT_TRUE(Kelto_Network::IsDedicatedServer());
    for (u32 uGuid : {1001u, 1002u})
        Handle(TALMOR_MSGID_LOADOUT_CONFIRM, uGuid, Loadout(uGuid, 0, 0));
    auto ScaleAfter = [this](u16 usID, u32 uFrom) {
        if (usID != 0)
            Handle(usID, uFrom, {});
        Talmor_Game_Core::UpdateGameTimeScale();
        return Kelto_Timers::GetGameTimeScale();
    };
    EXPECT_EQ(ScaleAfter(0, 0), 1.0f);
    EXPECT_EQ(ScaleAfter(TALMOR_MSGID_PAUSED, 1001), 0.0f);
    const f32 fGameTime = Kelto_Timers::GetGameTime();
    Frame(0.1);
    EXPECT_EQ(Kelto_Timers::GetGameTime(), fGameTime) << "game time stands still";
    // The partner's resume ends it at once.
    EXPECT_EQ(ScaleAfter(TALMOR_MSGID_UNPAUSED, 1002), 1.0f);
    Frame(0.1);
    EXPECT_GT(Kelto_Timers::GetGameTime(), fGameTime);

    // Paused again and never resumed: held until the bound, then play goes on.
    EXPECT_EQ(ScaleAfter(TALMOR_MSGID_PAUSED, 1002), 0.0f);
    Talmor_Server::UpdatePause(static_cast<f32>(TALMOR_SERVER_PAUSE_LIMIT_SECONDS) - 0.5f);
    EXPECT_EQ(ScaleAfter(0, 0), 0.0f);
    Talmor_Server::UpdatePause(1.0f);
    EXPECT_EQ(ScaleAfter(0, 0), 1.0f);
}
TEST_F(ServerWithPlayerInfosTest, EveryPlayerMayAskForAnActorOnceTheMatchStarts)
{
    for (u32 uGuid : {1001u, 1002u})
        Handle(TALMOR_MSGID_LOADOUT_CONFIRM, uGuid, Loadout(uGuid, 0, 0));
    for (u32 uGuid : {1001u, 1002u})
        Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid)->SetCanRequestActor(false);
    Talmor_Multiplayer_Game::OnMatchStart();
    for (u32 uGuid : {1001u, 1002u})
        EXPECT_TRUE(Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid)->CanRequestActor()) << uGuid;
    Talmor_Multiplayer_Game::OnMatchFinish();
}
// A client may confirm its loadout the moment it has its game connection, before the server's
// level has loaded: the confirmation waits for the level and the match still starts.
TEST_F(ServerWithPlayerInfosTest, ALoadoutConfirmedBeforeTheLevelIsKeptUntilItsPlayersAreAwaited)
{
    Kelto_TestAssertCapture xCapture;
    Talmor_Server::HoldLoadoutConfirmations(true);
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1001, Loadout(1001, 1, 1));
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1002, Loadout(1002, 2, 2));
    // A second confirmation replaces the first.
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1002, Loadout(1002, 3, 3));
    // The level load that follows keeps them.
    Talmor_Server::HoldLoadoutConfirmations(false);
    for (u32 uGuid : {1001u, 1002u})
    {
        EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid), nullptr) << "nothing made before the level";
        EXPECT_EQ(Talmor_Server::GetInitialisationState(uGuid), -1);
    }
    EXPECT_EQ(CountSent(TakeSent(), KELTO_MSG_CLIENTCREATE), 0u) << "no client hears of a player yet";

    Talmor_Server::BeginClientInitialisation();
    EXPECT_FALSE(Talmor_Server::IsHoldingLoadoutConfirmations());
    const u32 auItems[] = {1, 3};
    for (u32 u = 0; u < 2; ++u)
    {
        const u32 uGuid = 1001 + u;
        SCOPED_TRACE(uGuid);
        const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid);
        ASSERT_NE(pxInfo, nullptr);
        EXPECT_EQ(pxInfo->GetLoadout().uConfirmed, 1u);
        EXPECT_EQ(pxInfo->GetLoadout().GetNumItemsHeld(), auItems[u]);
        EXPECT_EQ(Talmor_Server::GetInitialisationState(uGuid), Talmor_Server::WAITING);
    }
    Talmor_Server::UpdateClientInitialisation();
    Kelto_Network::SendCreateMessages();
    for (u32 uGuid : {1001u, 1002u})
    {
        EXPECT_EQ(Talmor_Server::GetInitialisationState(uGuid), Talmor_Server::CREATING) << uGuid;
        Handle(KELTO_MSG_PLAYERCONNECTED, uGuid, Words({uGuid}));
    }
    TakeSent();
    RunFrames(6, 0.2);
    const std::vector<Out> axSent = TakeSent();
    EXPECT_EQ(CountSent(axSent, TALMOR_MSGID_START_MATCH, 1), 1u);
    EXPECT_EQ(CountSent(axSent, TALMOR_MSGID_START_MATCH, 2), 1u);
    EXPECT_FALSE(xCapture.Has("Unexpected state"));

    // Once the level's players are awaited a confirmation is taken when it comes.
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1001, Loadout(1001, 2, 2));
    EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::FindByGUID(1001)->GetLoadout().GetNumItemsHeld(), 2u);
}

// A confirmation kept for a player who left before the level loaded is forgotten with it, and
// a new game network forgets what the old one's players sent.
TEST_F(ServerWithPlayerInfosTest, KeptLoadoutsGoWithTheirPlayerOrTheirNetwork)
{
    Kelto_TestAssertCapture xCapture;
    Talmor_Server::HoldLoadoutConfirmations(true);
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1001, Loadout(1001, 1, 1));
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1002, Loadout(1002, 1, 1));
    Handle(KELTO_MSG_PLAYERDISCONNECTED, KELTO_GUID_SERVER, Words({1001}));
    Talmor_Server::BeginClientInitialisation();
    EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::FindByGUID(1001), nullptr) << "the player who left";
    EXPECT_NE(Talmor_ServerEntity_PlayerInfo::FindByGUID(1002), nullptr);

    Talmor_Server::HoldLoadoutConfirmations(false);
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1001, Loadout(1001, 1, 1));
    Talmor_Server::HoldLoadoutConfirmations(true);
    Talmor_Server::BeginClientInitialisation();
    EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::FindByGUID(1001), nullptr) << "sent on the old network";
}

// The server fills the teleport slots with player GUIDs: a teleport of a player moves the actor
// the player controls, and a teleport of an object's own GUID moves the object.
TEST_F(ServerWithPlayerInfosTest, ATeleportOfAPlayerMovesTheActorItControls)
{
    Kelto_TestAssertCapture xCapture;
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1001, Loadout(1001, 0, 0));
    const u32 uActor = Kelto_Entity_System::GenerateGameCreatedGuid();
    Talmor_ServerEntity_Actor::Create(uActor);
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActor);
    ASSERT_NE(pxActor, nullptr);
    Talmor_Server::GetPlayerInfos()->SetActorGuid(1001, uActor);
    ASSERT_EQ(Talmor_ServerEntity_PlayerInfo::FindByGUID(1001)->GetPuppetGUID(), uActor);

    struct Case
    {
        u32 uGuid;
        Kelto_Vector_3 xTo;
    };
    const Case axCases[] = {{1001, Kelto_Vector_3(3.0f, 0.0f, 5.0f)}, {uActor, Kelto_Vector_3(-1.0f, 2.0f, 4.0f)}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uGuid);
        Kelto_Teleport_System::TeleportServerEntity(c.uGuid, c.xTo, Kelto_Maths::IdentityQuat);
        const Kelto_Vector_3 xAt = pxActor->GetPosition();
        EXPECT_EQ(xAt.x, c.xTo.x);
        EXPECT_EQ(xAt.y, c.xTo.y);
        EXPECT_EQ(xAt.z, c.xTo.z);
    }
    // A player without an actor has nothing to move, and that is no fault.
    Handle(TALMOR_MSGID_LOADOUT_CONFIRM, 1002, Loadout(1002, 0, 0));
    Kelto_Teleport_System::TeleportServerEntity(1002, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityQuat);
    EXPECT_FALSE(xCapture.Has("Cannot find server-entity")) << xCapture.Text();
}
} // namespace
