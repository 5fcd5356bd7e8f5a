#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/teleport/kelto_teleport_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_server_test_support.h"
#include "support/kelto_test_lobby.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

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

// A seat left in a running match, with a lobby whose members carry the players' IDs and a level
// with one start position per seat; the console's lines are read.
class ServerSeatHoldTest : public ServerWithPlayerInfosTest
{
protected:
    static constexpr u64 ID_A = 0x00000a00000000a1ull;
    static constexpr u64 ID_B = 0x00000b00000000b2ull;
    static constexpr u64 ID_C = 0x00000c00000000c3ull;

    void SetUp() override
    {
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        ServerWithPlayerInfosTest::SetUp();
        Kelto_Physics_System::Initialise();
        m_axStarts[0].m_xPosition = Kelto_Vector_3(1.0f, 0.0f, 1.0f);
        m_axStarts[1].m_xPosition = Kelto_Vector_3(8.0f, -1.0f, 3.0f);
        m_xEnv.SetStartPositions(2, m_axStarts);
        Kelto_Env_System::SetCurrent(&m_xEnv);
        Kelto_EntityClass_Registry::RegisterClientClass(Talmor_ClientEntity_Actor::CLASS_ID, "actor", nullptr,
                                                        &Talmor_ClientEntity_Actor::CreateFromCreateMessage, nullptr);
        m_xLobby.InitialisePlayers();
        Kelto_Lobby_System::SetLobby(&m_xLobby);
        Member(1001, ID_A, 0);
        Member(1002, ID_B, 1);
    }
    void TearDown() override
    {
        *Talmor_Server::GetSeatHoldVariable() = TALMOR_SERVER_SEAT_HOLD_SECONDS;
        Kelto_Lobby_System::SetLobby(nullptr);
        ServerWithPlayerInfosTest::TearDown();
        Kelto_Env_System::SetCurrent(nullptr);
        Kelto_Physics_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
    }
    // A lobby member that asks for the seat.
    void Member(u32 uGuid, u64 uPlayerID, u8 ucSeat)
    {
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = uGuid;
        xData.uGUID = uGuid;
        for (u32 b = 0; b < 8; ++b)
            xData.aucConnectIdentity[b] = static_cast<u8>(uPlayerID >> (8 * b));
        xData.aucProjectClientData[0] = ucSeat;
        m_xLobby.AddPlayer(xData);
    }
    // A new player on a machine of its own, with its lobby member, joins the running match.
    void JoinAs(u32 uGuid, u64 uPlayerID, u8 ucSeat)
    {
        Kelto_Network::AddPlayerToMachine(uGuid, Kelto_Network::AddMachine(1));
        Member(uGuid, uPlayerID, ucSeat);
        Join(uGuid);
        RunFrames(2, 0.1);
    }
    // The player's machine leaves: the transport's removal reaches the server.
    void Leave(u32 uGuid)
    {
        Handle(KELTO_MSG_PLAYERDISCONNECTED, KELTO_GUID_SERVER, Words({uGuid, KELTO_NDR_UNKNOWN}));
        m_xLobby.RemovePlayer(uGuid, 0);
        RunFrames(2, 0.1);
        // Its player info and actor go as the frame's end takes them.
        Kelto_Entity_System::ProcessDeletions();
    }
    static Talmor_ServerEntity_Actor* ActorOf(u32 uGuid)
    {
        const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid);
        return pxInfo ? Talmor_ServerEntity_Actor::FindByGUID(pxInfo->GetPuppetGUID()) : nullptr;
    }
    // The console's lines about seats since last asked.
    static std::vector<std::string> SeatLines()
    {
        std::vector<std::string> as;
        for (const std::string& s : Kelto_TestConsoleIO::Current()->TakeLines())
            if (s.find("lot ") != std::string::npos || s.find("seat") != std::string::npos)
                as.push_back(s);
        return as;
    }
    static bool StartsWith(const std::vector<std::string>& as, size_t u, const std::string& sStart)
    {
        return u < as.size() && as[u].compare(0, sStart.size(), sStart) == 0;
    }

    Kelto_TestLobby m_xLobby{8};
    Kelto_Env m_xEnv;
    Kelto_Env_StartPosition m_axStarts[2];
};

// Only the player that left a seat takes back what it kept, and only while its hold runs: another
// player's machine is given no seat held for someone else, and once the hold ends (or with no hold)
// a joiner in the seat starts at the seat's start position with full health.
TEST_F(ServerSeatHoldTest, ALeftSeatIsHeldForItsOwnPlayerAndAnyoneElseStartsAfresh)
{
    Kelto_TestAssertCapture xCapture;
    *Talmor_Server::GetSeatHoldVariable() = 60;
    Talmor_Server::BeginClientInitialisation();
    Join(1001);
    Join(1002);
    RunFrames(6, 0.2);
    Talmor_ServerEntity_Actor* pxB = ActorOf(1002);
    ASSERT_NE(pxB, nullptr);
    EXPECT_EQ(pxB->GetPosition().x, 8.0f) << "slot 1's start";
    pxB->SetPosition(Kelto_Vector_3(20.0f, 0.0f, 5.0f));
    pxB->SetHealth(40.0f);
    SeatLines();

    Leave(1002);
    std::vector<std::string> as = SeatLines();
    ASSERT_EQ(as.size(), 1u);
    EXPECT_TRUE(StartsWith(as, 0, "Slot 1 is held for player 1002 (player ID 00000b00000000b2) until ")) << as[0];
    EXPECT_NE(as[0].find(" (60 s)."), std::string::npos) << as[0];
    EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::FindByGUID(1002), nullptr);
    // The lobby takes the held seat as taken for everyone but its own player.
    EXPECT_EQ(Talmor_Server::CountSeatsHeldForOthers(ID_C), 1u);
    EXPECT_EQ(Talmor_Server::CountSeatsHeldForOthers(ID_B), 0u);

    // Another player's machine that got in all the same is refused the seat, not given the partner's.
    JoinAs(1003, ID_C, 1);
    EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::FindByGUID(1003), nullptr);
    as = SeatLines();
    ASSERT_FALSE(as.empty());
    EXPECT_EQ(as[0], "Player 1003 was refused a seat: every free slot is held for the player that left it.");
    EXPECT_EQ(Talmor_Server::CountSeatsHeldForOthers(ID_C), 1u) << "the hold goes on";

    // The partner comes back under a new GUID, asking for the other seat: it gets its own as it left it.
    JoinAs(1004, ID_B, 0);
    const Talmor_ServerEntity_PlayerInfo* pxBack = Talmor_ServerEntity_PlayerInfo::FindByGUID(1004);
    ASSERT_NE(pxBack, nullptr);
    EXPECT_EQ(pxBack->GetPlayerSlot(), 1);
    const Talmor_ServerEntity_Actor* pxBackActor = ActorOf(1004);
    ASSERT_NE(pxBackActor, nullptr);
    EXPECT_EQ(pxBackActor->GetPosition().x, 20.0f);
    EXPECT_EQ(pxBackActor->GetHealth(), 40.0f);
    as = SeatLines();
    ASSERT_EQ(as.size(), 1u);
    EXPECT_EQ(as[0], "Player 1004 (player ID 00000b00000000b2) took back slot 1 as player 1002 left it.");
    EXPECT_EQ(Talmor_Server::CountSeatsHeldForOthers(ID_C), 0u);

    // Held again, for 5 s: it holds through 4 s and is released by itself after its bound.
    *Talmor_Server::GetSeatHoldVariable() = 5;
    ActorOf(1004)->SetHealth(30.0f);
    Leave(1004);
    as = SeatLines();
    ASSERT_EQ(as.size(), 1u);
    EXPECT_TRUE(StartsWith(as, 0, "Slot 1 is held for player 1004 (player ID 00000b00000000b2) until ")) << as[0];
    RunFrames(38, 0.1);
    EXPECT_EQ(Talmor_Server::CountSeatsHeldForOthers(ID_C), 1u) << "4 s into a hold of 5 s";
    EXPECT_TRUE(SeatLines().empty());
    RunFrames(11, 0.1);
    EXPECT_EQ(Talmor_Server::CountSeatsHeldForOthers(ID_C), 0u);
    EXPECT_EQ(SeatLines(), std::vector<std::string>{"Slot 1 is no longer held for player 1004 (player ID "
                                                    "00000b00000000b2): its hold ended, the next joiner starts "
                                                    "afresh."});
    // The next joiner in the seat, whoever it is, starts at its start with full health.
    JoinAs(1005, ID_C, 1);
    const Talmor_ServerEntity_Actor* pxFresh = ActorOf(1005);
    ASSERT_NE(pxFresh, nullptr);
    EXPECT_EQ(Talmor_ServerEntity_PlayerInfo::FindByGUID(1005)->GetPlayerSlot(), 1);
    EXPECT_EQ(pxFresh->GetPosition().x, 8.0f);
    EXPECT_EQ(pxFresh->GetHealth(), pxFresh->GetMaxHealth());
    EXPECT_TRUE(SeatLines().empty()) << "nothing taken back";

    // With no hold set, a leave holds nothing: even its own player starts afresh.
    *Talmor_Server::GetSeatHoldVariable() = 0;
    ActorOf(1005)->SetPosition(Kelto_Vector_3(30.0f, 0.0f, 5.0f));
    Leave(1005);
    EXPECT_TRUE(SeatLines().empty());
    EXPECT_EQ(Talmor_Server::CountSeatsHeldForOthers(ID_A), 0u);
    JoinAs(1006, ID_C, 1);
    ASSERT_NE(ActorOf(1006), nullptr);
    EXPECT_EQ(ActorOf(1006)->GetPosition().x, 8.0f);
}

// A seat is held for a player that left by itself or whose link failed; a player this server removed (the
// operator's RemovePlayer, a kick or a ban, whether the transport's removal names it or the loss was told
// first) is not coming back to it, and the next joiner takes the seat.
TEST_F(ServerSeatHoldTest, ASeatIsHeldForAPlayerThatLeftOrTimedOutAndNotForOneTheServerRemoved)
{
    struct Case
    {
        const char* szWhy;
        u32 uTransportReason;
        bool bToldRemovedFirst;
        bool bHeld;
    };
    const Case axCases[] = {
        {"a quit", KELTO_NDR_UNKNOWN, false, true},
        {"a time-out", KELTO_NDR_TIMEOUT, false, true},
        {"the transport's removal", KELTO_NDR_SERVERKICK, false, false},
        {"a removal told first", KELTO_NDR_UNKNOWN, true, false},
    };
    *Talmor_Server::GetSeatHoldVariable() = 60;
    Talmor_Server::BeginClientInitialisation();
    Join(1001);
    Join(1002);
    RunFrames(6, 0.2);
    // Slot 1's player leaves each row; the other user is whoever is not seated there.
    u32 uGuid = 1002;
    u64 uSeated = ID_B;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhy);
        ASSERT_NE(ActorOf(uGuid), nullptr);
        const u64 uOther = uSeated == ID_B ? ID_C : ID_B;
        SeatLines();
        if (c.bToldRemovedFirst)
            Talmor_Server::ReportPlayerLost(uGuid, Talmor_Server::LOST_REMOVED);
        Handle(KELTO_MSG_PLAYERDISCONNECTED, KELTO_GUID_SERVER, Words({uGuid, c.uTransportReason}));
        m_xLobby.RemovePlayer(uGuid, 0);
        RunFrames(2, 0.1);
        Kelto_Entity_System::ProcessDeletions();
        const std::vector<std::string> as = SeatLines();
        EXPECT_EQ(!as.empty() && StartsWith(as, 0, "Slot 1 is held for player "), c.bHeld)
            << (as.empty() ? std::string("no seat line") : as[0]);
        EXPECT_EQ(Talmor_Server::CountSeatsHeldForOthers(uOther), c.bHeld ? 1u : 0u);
        // The other user's machine joins: given the seat afresh unless it is held.
        JoinAs(++uGuid, uOther, 1);
        const bool bSeated = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid) != nullptr;
        EXPECT_EQ(bSeated, !c.bHeld);
        if (bSeated)
            uSeated = uOther;
        else
        {
            // The leaver's own machine takes it back, so the next row starts from a seated player again.
            JoinAs(++uGuid, uSeated, 1);
            ASSERT_NE(Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid), nullptr);
        }
    }
}

// A hold lasts within its match: once the match ends nobody's seat is held for the next one.
TEST_F(ServerSeatHoldTest, TheMatchsEndReleasesEverySeatItHeld)
{
    Talmor_Server::BeginClientInitialisation();
    Join(1001);
    Join(1002);
    RunFrames(6, 0.2);
    Leave(1002);
    ASSERT_EQ(Talmor_Server::CountSeatsHeldForOthers(ID_C), 1u);
    SeatLines();
    Talmor_Multiplayer_Game::SetMatchEnding();
    EXPECT_EQ(Talmor_Server::CountSeatsHeldForOthers(ID_C), 0u);
    EXPECT_EQ(SeatLines(), std::vector<std::string>{
                               "Slot 1 is no longer held for player 1002 (player ID 00000b00000000b2): the match ended."});
}
} // namespace
