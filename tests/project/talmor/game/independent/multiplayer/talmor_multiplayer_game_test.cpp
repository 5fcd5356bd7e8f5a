/*
 * Checks how a multiplayer match ends, what it reports and how client machines react, by driving
 * the game's static modules directly. MatchTest builds a dedicated server on a fake clock and a
 * fake platform: Frame moves time, CheckMatchEnd picks a reason and sends END_LEVEL, and
 * TakeEndLevels reads what left for the clients. TeamViewTest builds a client instead and checks
 * which team mates the local player sees. The modules keep their state between tests, so each
 * fixture has to undo in TearDown what SetUp or a test has set. Many tests are tables whose rows
 * reset the match first, so that no row depends on the one before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "project/talmor/game/independent/network/talmor_client.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/game/pc-cli/interface/talmor_dedicatedserver.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "tests/support/kelto_test_asserts.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "tests/kelto/independent/animation/kelto_animation_services_test_support.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"

namespace
{
// Console output, one string per line, in the form that Run and TakeLines are compared with.
typedef std::vector<std::string> Lines;

// Gives the network a plain function to call for messages that the server has to handle itself.
void ServerHandler(Kelto_Message* pxMessage) { Talmor_Server::HandleMessage(pxMessage); }

// A dedicated server in a co-op match: client machines 1 and 2 hold players 1001 and
// 1002, the game's own server and client handlers installed, the console up.
class MatchTest : public ConsoleTest
{
protected:
    // The order matters: the fake clock and the platform hooks go in before the timers and the
    // network start, so neither touches the real ones. The players exist before the match is
    // initialised and started.
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Kelto_Platform_RecordMainThread();
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Timers::SetClock(&m_xClock);
        // A limit of 0 is set before the timers start, as frames here last just as long as a test
        // says.
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
        Kelto_Timers::Reset();
        Platform_Network_InstallHooks(&m_xPlatform);
        Kelto_Entity_System::Initialise();
        Talmor_Core::ResetState();
        Talmor_Settings::ResetState();
        Talmor_Settings::SetIsSinglePlayer(false);
        Talmor_Settings::SetGameType(TALMOR_GAMETYPE_CAMPAIGN_COOP);
        Kelto_Lobby_System::ResetState();
        Kelto_Lobby_System::SetHostingDedicatedServer(true);

        Kelto_Network_InitParams xParams;
        xParams.bExternalNetwork = true;
        xParams.bServer = true;
        xParams.pfnProjectServerMessageHandler = &ServerHandler;
        xParams.pfnProjectClientMessageHandler = &Talmor_Client::HandleMessage;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 8;
        ASSERT_TRUE(Kelto_Network::Initialise(xParams));
        // AddMachine returns the machine that the player is then added to, so the loop gives two
        // machines one player each: 1001 on the first and 1002 on the second.
        for (u32 u = 1; u <= 2; ++u)
            Kelto_Network::AddPlayerToMachine(1000 + u, Kelto_Network::AddMachine(1));
        Kelto_Network::StartGame();
        MakePlayers(2);

        Talmor_Multiplayer_Game::RegisterConsoleItems();
        Talmor_Multiplayer_Game::Initialise();
        Talmor_Multiplayer_Game::OnMatchStart();
        // Moves the clock well past 0. Tests work out start times such as now minus 60, and those
        // must stay above 0, because a start time of 0 stands for a match whose START_MATCH has
        // not been handled.
        Frame(100.0);
    }
    void TearDown() override
    {
        // A test that went in game leaves it as the program does: the game's shutdown frees what
        // its loading state made (the cheats' names and values), which no reset below frees.
        EXPECT_EQ(0u, Talmor_Cheat_System::GetNumCheats()) << "a game was left running";
        // These modules hold static state, so limits, times or flags left by one test would change
        // which end reason the next test gets.
        Talmor_Multiplayer_Game::ResetState();
        Talmor_Multiplayer_GameRules::SetTimeLimitSecs(0);
        Talmor_Multiplayer_GameRules::SetScoreLimit(0);
        Talmor_Game_Core::SetMatchStartTime(0.0f);
        Talmor_Game_Core::SetMatchEndTime(0.0f);
        Talmor_Client::ResetState();
        Talmor_Settings::ResetState();
        Talmor_Core::ResetState();
        Kelto_Lobby_System::ResetState();
        // The players go while the network is still up, and the platform hooks are removed after
        // the network has shut down, so its last traffic still reaches the fake platform.
        DropPlayers();
        Kelto_Network::Shutdown();
        Platform_Network_InstallHooks(nullptr);
        Kelto_Timers::Shutdown();
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
        ConsoleTest::TearDown();
    }

    // The server player infos of players 1001 on, without actors.
    static void MakePlayers(u32 uCount)
    {
        // Dropping first makes the call repeatable: the result is exactly the requested players. A
        // count of 0 leaves an empty player list, which one row of the end-reason table relies on.
        DropPlayers();
        for (u32 u = 0; u < uCount; ++u)
            Talmor_ServerEntity_PlayerInfo::Create(1001 + u, *Talmor_PlayerInfo_Stats::FindOrCreate(1001 + u), false);
    }
    static void DropPlayers()
    {
        // Player infos are created from a reference to their statistics record, so the entities go
        // first and the records after them.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        Talmor_PlayerInfo_Stats::DestroyAll();
    }

    // One frame of the given length: the synchronised clock moves with it.
    void Frame(f64 dSeconds)
    {
        // The clock counts in nanoseconds. Adding 0.5 before the cast rounds to the nearest one,
        // so a frame of 0.02 seconds adds 20000000 and not one less through floating-point error.
        m_xClock.m_iNow += (s64)(dSeconds * 1.0e9 + 0.5);
        Platform_Update();
    }

    // Every END_LEVEL that left for the client machines: machine and payload.
    std::vector<kelto_network_test::SentMessage> TakeEndLevels()
    {
        // Messages may still wait in the send buffers, so they are flushed to the fake platform
        // before its record is read.
        Kelto_Network::FlushMessageBuffers();
        std::vector<kelto_network_test::SentMessage> ax;
        for (const kelto_network_test::SentMessage& x : kelto_network_test::OpenPacked(m_xPlatform.m_axSent))
            if (x.usID == TALMOR_MSGID_END_LEVEL)
                ax.push_back(x);
        // Emptying the record makes each call return just what was sent since the previous one.
        // Messages of other kinds are thrown away with it.
        m_xPlatform.m_axSent.clear();
        return ax;
    }
    static u32 Word(const std::vector<u8>& auc, u32 uOffset)
    {
        // Puts a 32-bit word together with the lowest byte first, whatever the host's own byte
        // order: the bytes 1, 2, 0, 0 give 513. The caller must make sure that four bytes exist
        // from the offset on.
        u32 u = 0;
        for (u32 b = 0; b < 4; ++b)
            u |= static_cast<u32>(auc[uOffset + b]) << (8 * b);
        return u;
    }

    kelto_network_test::FakeClock m_xClock;
    kelto_network_test::PlatformDouble m_xPlatform;
};

// ---------------------------------------------------------------------------
// End reasons.

TEST_F(MatchTest, EndReasonsAreTestedInTheirOrder)
{
    // One match situation and the reason it must give. Several rows satisfy more than one rule at
    // once, so the table fixes which rule is tested first.
    struct Case
    {
        const char* szName;
        bool bForced;
        u32 uTimeLimit;
        f32 fStartTime; // 0: START_MATCH not handled yet
        u32 uScoreLimit;
        bool bDedicated;
        u32 uGameType;
        u32 uPlayers;
        u32 uExpected; // TALMOR_MATCHEND_NONE: the chooser finds nothing
    };
    // Start times are relative to this moment. The clock stands still while the rows run, so a
    // limit of 10 with a start 10 seconds ago is reached exactly, and with a start 9 seconds ago
    // one second is left.
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    const Case CASES[] = {
        {"forced beats the time limit", true, 10, fNow - 60.0f, 0, true, 0, 2, TALMOR_MATCHEND_FORCED},
        {"time limit reached", false, 10, fNow - 10.0f, 0, true, 0, 2, TALMOR_MATCHEND_TIME_LIMIT},
        {"time limit not yet reached", false, 10, fNow - 9.0f, 0, true, 0, 2, TALMOR_MATCHEND_PLAYER_DOWN},
        {"no time limit before START_MATCH", false, 10, 0.0f, 0, true, 0, 2, TALMOR_MATCHEND_PLAYER_DOWN},
        // Every player scores 0, so a score limit never fires in the co-op game types.
        {"score limit with scores of 0", false, 0, 0.0f, 1, true, 0, 2, TALMOR_MATCHEND_PLAYER_DOWN},
        {"too few players skipped on a dedicated server", false, 0, 0.0f, 0, true, 0, 1,
         TALMOR_MATCHEND_PLAYER_DOWN},
        {"too few players elsewhere", false, 0, 0.0f, 0, false, 0, 1, TALMOR_MATCHEND_NOT_ENOUGH_PLAYERS},
        {"type 4 takes the minimum of type 0", false, 0, 0.0f, 0, false, TALMOR_NUM_GAMETYPES, 1,
         TALMOR_MATCHEND_NOT_ENOUGH_PLAYERS},
        {"an empty player list: every player left", false, 0, 0.0f, 0, true, 0, 0, TALMOR_MATCHEND_PLAYER_LEFT},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xCapture;
        // The players of this fixture have no actors, so a row whose earlier rules do not apply
        // ends with a player down, provided that there is a player at all.
        MakePlayers(c.uPlayers);
        Talmor_Multiplayer_Game::Initialise();
        Talmor_Multiplayer_Game::OnMatchStart();
        Talmor_Multiplayer_Game::RequestForcedEnd(c.bForced);
        Talmor_Multiplayer_GameRules::SetTimeLimitSecs(c.uTimeLimit);
        Talmor_Multiplayer_GameRules::SetScoreLimit(c.uScoreLimit);
        Talmor_Game_Core::SetMatchStartTime(c.fStartTime);
        Kelto_Lobby_System::SetHostingDedicatedServer(c.bDedicated);
        Talmor_Settings::SetGameType(c.uGameType);
        // The not-enough-players test waits until every lobby player has been seen.
        Kelto_Lobby_System::SetInitialised(true);
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
        Talmor_Core::Update();

        // The return value and the stored reason have to agree: true goes with a reason and false
        // with NONE.
        const bool bChosen = Talmor_Multiplayer_Game::ChooseMatchEndReason();
        EXPECT_EQ(c.uExpected != TALMOR_MATCHEND_NONE, bChosen);
        EXPECT_EQ(c.uExpected, Talmor_Multiplayer_Game::GetMatchEndReason());
        // Whatever reason was chosen, no forced request may be left over, or it would end the
        // following match as well.
        EXPECT_FALSE(Talmor_Multiplayer_Game::IsForcedEndRequested());
        Kelto_Lobby_System::SetInitialised(false);
    }
}

TEST_F(MatchTest, AForcedEndIsConsumedAndOnlyTheServerChooses)
{
    // Both the operator's request and the time limit hold from here on, so the first check shows
    // which one wins and the second shows that the request was used up.
    Talmor_Multiplayer_GameRules::SetTimeLimitSecs(5);
    Talmor_Game_Core::SetMatchStartTime(Kelto_Timers::GetSyncedTime() - 5.0f);
    Talmor_Multiplayer_Game::RequestForcedEnd(true);
    EXPECT_TRUE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    EXPECT_EQ(TALMOR_MATCHEND_FORCED, Talmor_Multiplayer_Game::GetMatchEndReason());
    // The next check starts again from the time limit.
    EXPECT_TRUE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    EXPECT_EQ(TALMOR_MATCHEND_TIME_LIMIT, Talmor_Multiplayer_Game::GetMatchEndReason());
    // A limit of 5 seconds with a start 5 seconds ago leaves nothing: 5 - 5 = 0.
    EXPECT_EQ(0.0f, Talmor_Multiplayer_Game::GetTimeRemaining());
    // With the limit still set, every later check would stop at the time limit and not get as far
    // as the players.
    Talmor_Multiplayer_GameRules::SetTimeLimitSecs(0);

    // Every player with a live actor: no reason; a dead actor or none: player down; every actor
    // incapacitated: all incapacitated.
    Talmor_ServerEntity_Actor::Create(4001);
    Talmor_ServerEntity_Actor::Create(4002);
    Talmor_ServerEntity_Actor* apxActors[2] = {Talmor_ServerEntity_Actor::FindByGUID(4001),
                                               Talmor_ServerEntity_Actor::FindByGUID(4002)};
    // The link from player to actor is the puppet GUID. Both players need a live actor before the
    // rules find no reason to end the match.
    Talmor_ServerEntity_PlayerInfo::FindByGUID(1001)->ChangePuppetGuid(4001);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(1002)->ChangePuppetGuid(4002);
    EXPECT_FALSE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    EXPECT_EQ(TALMOR_MATCHEND_NONE, Talmor_Multiplayer_Game::GetMatchEndReason());
    // One incapacitated player out of two is not enough, since the other could still play on; the
    // match ends once the second is down too.
    apxActors[0]->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_INCAPACITATED);
    EXPECT_FALSE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    apxActors[1]->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_INCAPACITATED);
    EXPECT_TRUE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    EXPECT_EQ(TALMOR_MATCHEND_ALL_INCAPACITATED, Talmor_Multiplayer_Game::GetMatchEndReason());
    // The second actor is now both incapacitated and without health. The dead actor decides, so
    // player down is tested before all incapacitated.
    apxActors[1]->SetHealth(0.0f);
    EXPECT_TRUE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    EXPECT_EQ(TALMOR_MATCHEND_PLAYER_DOWN, Talmor_Multiplayer_Game::GetMatchEndReason());
    // Health and stance are both restored, which leaves the first player incapacitated and the
    // second standing, again no reason to end.
    apxActors[1]->SetHealth(50.0f);
    apxActors[1]->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_STANDING);
    EXPECT_FALSE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    {
        // No actor has the GUID 4321, so the second player counts as one without an actor. The
        // capture takes in any assert that the change raises.
        Kelto_TestAssertCapture xCapture;
        Talmor_ServerEntity_PlayerInfo::FindByGUID(1002)->ChangePuppetGuid(4321);
    }
    EXPECT_TRUE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    EXPECT_EQ(TALMOR_MATCHEND_PLAYER_DOWN, Talmor_Multiplayer_Game::GetMatchEndReason());

    // With the network down this machine is no longer a server, so even a forced request gives no
    // reason.
    Kelto_Network::Shutdown();
    Talmor_Multiplayer_Game::RequestForcedEnd(true);
    EXPECT_FALSE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    EXPECT_EQ(TALMOR_MATCHEND_NONE, Talmor_Multiplayer_Game::GetMatchEndReason());
}

// A player who leaves takes their player info and actor with them. Both wait for the frame's
// deletions, and the lookup of the actor skips it at once: in between, the leaving player
// must not count as a player down, or one player leaving ends the match for the others.
TEST_F(MatchTest, APlayerLeavingIsNotAPlayerDown)
{
    // Both players start with live actors, so the check passes with no reason and any later result
    // comes from the leaving alone.
    Talmor_ServerEntity_Actor::Create(4001);
    Talmor_ServerEntity_Actor::Create(4002);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(1001)->ChangePuppetGuid(4001);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(1002)->ChangePuppetGuid(4002);
    ASSERT_FALSE(Talmor_Multiplayer_Game::ChooseMatchEndReason());

    // The message is handed straight to the player info and not sent, so the leaving happens at
    // this point and the deferred deletions stay pending until the test runs them.
    Kelto_Message* pxDestruct = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 0, 0);
    ASSERT_NE(nullptr, pxDestruct);
    pxDestruct->SetToGuid(1002);
    pxDestruct->SetFromGuid(KELTO_GUID_SERVER);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(1002)->HandleMessage(pxDestruct);
    Kelto_Network::FreeMessage(pxDestruct);
    // This is the state the test is about: the actor can no longer be found while the deletions
    // are still outstanding. Without it the next check would prove nothing.
    ASSERT_EQ(nullptr, Talmor_ServerEntity_Actor::FindByGUID(4002));
    EXPECT_FALSE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    EXPECT_EQ(TALMOR_MATCHEND_NONE, Talmor_Multiplayer_Game::GetMatchEndReason());
    // The same answer is expected after the deletions have really run, when player 1002 is gone
    // from the list.
    Kelto_Entity_System::ProcessDeletions();
    EXPECT_FALSE(Talmor_Multiplayer_Game::ChooseMatchEndReason());

    // The last player leaving ends the match as lost by the players' leaving.
    pxDestruct = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 0, 0);
    ASSERT_NE(nullptr, pxDestruct);
    pxDestruct->SetToGuid(1001);
    pxDestruct->SetFromGuid(KELTO_GUID_SERVER);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(1001)->HandleMessage(pxDestruct);
    Kelto_Network::FreeMessage(pxDestruct);
    // The check runs before the pending deletions, so a list whose last player is on the way out
    // already counts as empty.
    EXPECT_TRUE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    EXPECT_EQ(TALMOR_MATCHEND_PLAYER_LEFT, Talmor_Multiplayer_Game::GetMatchEndReason());
}

// A player who joins the running match has its player info from its loadout on, and its actor
// only once its create messages have gone: in between it is not a player down.
TEST_F(MatchTest, APlayerJoiningTheRunningMatchIsNotAPlayerDown)
{
    // Player 1002 is deliberately left without an actor. What keeps the match running is the entry
    // in the server's initialisation list, added below.
    Talmor_ServerEntity_Actor::Create(4001);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(1001)->ChangePuppetGuid(4001);
    Talmor_Server::AddClientToInitialisationList(1002);
    EXPECT_FALSE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    EXPECT_EQ(TALMOR_MATCHEND_NONE, Talmor_Multiplayer_Game::GetMatchEndReason());
    // Its start went out (the record is gone) and it still has no actor: down.
    Talmor_Server::ClearInitialisationList();
    // Nothing about the player has changed except the missing list entry, so that entry is what
    // held back the player-down result.
    EXPECT_TRUE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
    EXPECT_EQ(TALMOR_MATCHEND_PLAYER_DOWN, Talmor_Multiplayer_Game::GetMatchEndReason());
    // The fixture's TearDown does not reset the server module, so a test that uses its
    // initialisation list does so itself.
    Talmor_Server::ResetState();
}

// ---------------------------------------------------------------------------
// The end and the return to the lobby.

class LobbyDouble : public Kelto_Lobby
{
public:
    using Kelto_Lobby::Kelto_Lobby;
    // Runs in this destructor because the object is still a LobbyDouble here. Once the base
    // destructor runs, virtual calls no longer reach the overrides of this class.
    ~LobbyDouble() override { PreDestruction(); }
    // The double keeps no pointer to the player it makes; the caller gets it.
    Kelto_Lobby_Player* CreatePlayer() override { return new Kelto_Lobby_Player; }
    bool AcceptPlayer(Kelto_Lobby_Player*) override { return true; }
    void OnPlayerRemoved(Kelto_Lobby_Player*, u32) override {}
    void OnLobbyCreated() override {}
    void PushAttributes() override {}
};

TEST_F(MatchTest, TheOperatorEndsTheRunningMatchOnce)
{
    // The lobby lives on the stack, and the lobby system is given a plain pointer to it. That
    // pointer must be cleared before the test returns, or it would refer to a dead object.
    LobbyDouble xLobby(2, 0, Kelto_Lobby_Attributes(), 1);
    xLobby.InitialisePlayers();
    xLobby.SetGameState(KELTO_LOBBY_GAMESTATE_PLAYING);
    Kelto_Lobby_System::SetLobby(&xLobby);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PLAYING_GAME);
    Talmor_DedicatedServer::ResetState();
    Talmor_DedicatedServer::RegisterConsoleCommands();
    // Gathers the inputs afresh on each call, so two calls show how the title follows the state of
    // the match. The buffer starts zeroed and BuildTitle is told its size.
    auto Title = [] {
        Talmor_DedicatedServer_TitleInputs xInputs;
        Talmor_DedicatedServer::GatherTitleInputs(xInputs);
        char acTitle[Talmor_DedicatedServer::TITLE_SIZE] = {};
        Talmor_DedicatedServer::BuildTitle(xInputs, acTitle, sizeof(acTitle));
        return std::string(acTitle);
    };
    EXPECT_NE(std::string::npos, Title().find("(In-game) ")) << Title();

    bool bResult = false;
    EXPECT_EQ(Lines({"Ending the match..."}), Run("Dedicated.EndMatch", &bResult));
    EXPECT_TRUE(bResult);
    // The first command has made a request that no check has handled yet. A pending request
    // already counts as ending, so a second command does not add another.
    EXPECT_EQ(Lines({"Match already ending."}), Run("Dedicated.EndMatch"));
    EXPECT_TRUE(Talmor_Multiplayer_Game::CheckMatchEnd());
    EXPECT_EQ(Lines({"Match ending.", "Match ended: ended by the operator."}), IO().TakeLines());
    const std::vector<kelto_network_test::SentMessage> axSent = TakeEndLevels();
    // One message goes to each of the two client machines. In its payload, byte 0 is the completed
    // flag and the word at byte 8 is the reason.
    ASSERT_EQ(2u, axSent.size());
    EXPECT_EQ(1u, axSent[0].aucData[0]);
    EXPECT_EQ(static_cast<u32>(TALMOR_MATCHEND_FORCED), Word(axSent[0].aucData, 8));
    // The request itself has been used up by now, so this answer rests on the match's ending
    // state.
    EXPECT_EQ(Lines({"Match already ending."}), Run("Dedicated.EndMatch"));
    EXPECT_NE(std::string::npos, Title().find("(Ending-game) ")) << Title();

    Talmor_DedicatedServer::ResetState();
    Kelto_Lobby_System::SetLobby(nullptr);
}

TEST_F(MatchTest, LeavingTheGameReleasesTheLobbysPostGame)
{
    // The lobby's post-game step waits for this release; without it the lobby never
    // gets back to "Pre Game" for the next map. Without a full link the lobby game is
    // left running for the lobby's own clean-up.
    LobbyDouble xLobby(2, 0, Kelto_Lobby_Attributes(), 1);
    // The lobby needs its player slots set up before the lobby system takes it and changes state.
    xLobby.InitialisePlayers();
    Kelto_Lobby_System::SetLobby(&xLobby);
    Kelto_Lobby_System::SetInitialised(true);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_STARTING_GAME);
    {
        // The fixture has no full link behind the lobby, so asserts raised by this state change
        // are collected here and do not count against the test.
        Kelto_TestAssertCapture xCapture;
        Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PLAYING_GAME);
    }
    ASSERT_EQ(KELTO_LOBBY_STATE_PLAYING_GAME, Kelto_Lobby_System::GetState());
    // Makes sure that the release seen after the shutdown is the work of that shutdown and was not
    // there before.
    ASSERT_FALSE(Kelto_Lobby_System::IsPostGameFinished());

    Talmor_Multiplayer_Game::Shutdown();
    EXPECT_TRUE(Kelto_Lobby_System::IsPostGameFinished());
    // Leaving the game releases the post-game step and nothing more: the lobby's state and its
    // completion status stay as they were.
    EXPECT_EQ(KELTO_LOBBY_STATE_PLAYING_GAME, Kelto_Lobby_System::GetState());
    EXPECT_EQ(KELTO_LOBBY_GAME_COMPLETION_UNSET, Kelto_Lobby_System::GetGameCompletionStatus());

    Kelto_Lobby_System::SetLobby(nullptr);
}

TEST_F(MatchTest, OneEndLevelPerEndWithItsFlagAndReason)
{
    // The flag and the reason that go out, together with the line the server prints. Without a
    // forced request the fixture's players, who have no actors, give player down, and 1001 is
    // named because it comes first.
    struct Case
    {
        bool bForced;
        u8 ucCompleted;
        u32 uReason;
        const char* szResult; // the server's own handling of its END_LEVEL says it
    };
    const Case CASES[] = {
        {true, 1, TALMOR_MATCHEND_FORCED, "Match ended: ended by the operator."},
        {false, 0, TALMOR_MATCHEND_PLAYER_DOWN, "Match ended: lost: player 1001 dead."},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.uReason);
        // The previous row has ended its match, so the match, the game-ending flag and the end
        // time all start afresh. Messages and console lines left from before are thrown away too.
        Talmor_Multiplayer_Game::Initialise();
        Talmor_Multiplayer_Game::OnMatchStart();
        Talmor_Settings::SetIsGameEnding(false);
        Talmor_Game_Core::SetMatchEndTime(0.0f);
        TakeEndLevels();
        Talmor_Multiplayer_Game::RequestForcedEnd(c.bForced);

        IO().TakeLines();
        EXPECT_TRUE(Talmor_Multiplayer_Game::CheckMatchEnd());
        EXPECT_EQ(Lines({"Match ending.", c.szResult}), IO().TakeLines());
        // The same frame and every later check announce nothing more.
        EXPECT_FALSE(Talmor_Multiplayer_Game::CheckMatchEnd());
        // Moves on by one short frame, so the second silent check is made at a later time than the
        // end itself.
        Frame(0.02);
        EXPECT_FALSE(Talmor_Multiplayer_Game::CheckMatchEnd());
        EXPECT_TRUE(IO().TakeLines().empty());

        const std::vector<kelto_network_test::SentMessage> axSent = TakeEndLevels();
        ASSERT_EQ(2u, axSent.size());
        // Two messages could also be one machine told twice, so the machines have to differ.
        EXPECT_NE(axSent[0].iMachine, axSent[1].iMachine);
        for (const kelto_network_test::SentMessage& x : axSent)
        {
            // The payload is 16 bytes: the completed flag at 0, a word at 4 that is 0 here, the
            // reason at 8 and a byte at 12 that is 0 here. The size is asserted first because Word
            // reads without a bounds check.
            ASSERT_EQ(16u, x.aucData.size());
            EXPECT_EQ(c.ucCompleted, x.aucData[0]);
            EXPECT_EQ(0u, Word(x.aucData, 4));
            EXPECT_EQ(c.uReason, Word(x.aucData, 8));
            EXPECT_EQ(0u, x.aucData[12]);
        }
        // The server's own client side recorded the end.
        EXPECT_TRUE(Talmor_Multiplayer_Game::IsMatchEnding());
        EXPECT_TRUE(Talmor_Settings::IsGameEnding());
        EXPECT_EQ(c.uReason, Talmor_Multiplayer_Game::GetMatchEndReason());
        EXPECT_NE(0.0f, Talmor_Game_Core::GetMatchEndTime());
        // The client module keeps a copy of the payload it received. Reading the reason back from
        // it shows that the server's own client handled the same message as the remote ones.
        EXPECT_EQ(c.uReason, Word(std::vector<u8>(Talmor_Client::GetEndLevelData(),
                                                  Talmor_Client::GetEndLevelData() + 16),
                                  8));
    }
}

// The operator reads how a match ended in one line, after "Match ending." (which an end the
// rules did not send gets too), whichever end message comes first and however many follow; the
// next match says its own.
TEST_F(MatchTest, TheResultIsSaidOnceInWords)
{
    // What an end message says and the line it must produce. The last field marks the one row that
    // counts as a win, which changes how a later quit is reported.
    struct Case
    {
        bool bCompleted;
        u32 uReason;
        bool bRulesChose; // the rules found the player down themselves
        const char* szLine;
        bool bWon;
    };
    const Case CASES[] = {
        {true, TALMOR_MATCHEND_TIME_LIMIT, false, "Match ended: time limit.", false},
        {true, TALMOR_MATCHEND_FORCED, false, "Match ended: ended by the operator.", false},
        {false, TALMOR_MATCHEND_ALL_INCAPACITATED, false, "Match ended: lost: every player down.", false},
        {false, TALMOR_MATCHEND_PLAYER_LEFT, false, "Match ended: lost: every player left.", false},
        // Neither player of the fixture has an actor: the rules take the first for dead.
        {false, TALMOR_MATCHEND_PLAYER_DOWN, true, "Match ended: lost: player 1001 dead.", false},
        {false, TALMOR_MATCHEND_PLAYER_DOWN, false, "Match ended: lost: a player dead.", false},
        // The level's objective: no soldier on this level, so only the objective is named.
        {true, 0, false, "Match ended: completed: the level's objective met.", true},
        {false, 0, false, "Match ended: lost: the level's objective failed (reason 0).", false},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.szLine);
        // Starting the match again lets a new result be announced; otherwise the result of the
        // first row would silence the rest.
        Talmor_Multiplayer_Game::OnMatchStart();
        if (c.bRulesChose)
        {
            ASSERT_TRUE(Talmor_Multiplayer_Game::ChooseMatchEndReason());
        }
        IO().TakeLines();
        Talmor_Multiplayer_Game::AnnounceMatchResult(c.bCompleted, c.uReason, KELTO_GUID_SERVER);
        // A second end message with a different reason has to stay silent, so the expected lines
        // hold the first result alone.
        Talmor_Multiplayer_Game::AnnounceMatchResult(true, TALMOR_MATCHEND_FORCED, KELTO_GUID_SERVER);
        EXPECT_EQ(Lines({"Match ending.", c.szLine}), IO().TakeLines());
        // A player that quits after a win leaves as the match ends; after any other end its quit is a loss.
        // A time-out says so after a win too.
        const u32 uQuitter = 2001 + static_cast<u32>(&c - CASES) * 2;
        // Each row uses two player GUIDs of its own, worked out from its index: row 0 gives 2001
        // and 2002, row 7 gives 2015 and 2016. Two rows therefore cannot report the same player.
        Talmor_Server::ReportPlayerLost(uQuitter, Talmor_Server::LOST_QUIT);
        Talmor_Server::ReportPlayerLost(uQuitter + 1, Talmor_Server::LOST_TIMEOUT);
        const std::string sQuit = "Player " + std::to_string(uQuitter) +
                                  (c.bWon ? " left after the match was won." : " lost (quit).");
        const std::string sTimeOut = "Player " + std::to_string(uQuitter + 1) + " lost (time-out).";
        EXPECT_EQ(Lines({sQuit, sTimeOut}), IO().TakeLines());
    }
    // The next match's quit is a loss again until it is won.
    Talmor_Multiplayer_Game::OnMatchStart();
    // Clears the lines left from before, so the comparison below sees the quit alone.
    IO().TakeLines();
    Talmor_Server::ReportPlayerLost(2100, Talmor_Server::LOST_QUIT);
    EXPECT_EQ(Lines({"Player 2100 lost (quit)."}), IO().TakeLines());
}

TEST_F(MatchTest, AnEndMessageThatCannotBeMadeIsSentOnALaterFrame)
{
    // The request is made before the pool runs dry and is not repeated, so the later success shows
    // that the failed attempt has not lost it.
    Talmor_Multiplayer_Game::RequestForcedEnd(true);
    std::vector<Kelto_Message*> apxHeld;
    {
        Kelto_TestAssertCapture xCapture;
        // Takes messages until none can be allocated, and keeps them so that they can be given
        // back afterwards. The message kind is irrelevant, as nothing is sent.
        while (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_SAVECHECKPOINT, 0, 0))
            apxHeld.push_back(pxMessage);
        IO().TakeLines();
        // A failed attempt must leave no trace: nothing is printed and the match is not marked as
        // ending. Otherwise the next check would take the end as already announced and clients
        // would not hear of it.
        EXPECT_FALSE(Talmor_Multiplayer_Game::CheckMatchEnd());
        EXPECT_TRUE(IO().TakeLines().empty());
        EXPECT_FALSE(Talmor_Multiplayer_Game::IsMatchEnding());
    }
    // Giving the messages back is what lets the next check succeed, and it leaves the pool as the
    // test found it.
    for (Kelto_Message* pxMessage : apxHeld)
        Kelto_Network::FreeMessage(pxMessage);

    EXPECT_TRUE(Talmor_Multiplayer_Game::CheckMatchEnd());
    EXPECT_EQ(Lines({"Match ending.", "Match ended: ended by the operator."}), IO().TakeLines());
    const std::vector<kelto_network_test::SentMessage> axSent = TakeEndLevels();
    ASSERT_EQ(2u, axSent.size());
    EXPECT_EQ(static_cast<u32>(TALMOR_MATCHEND_FORCED), Word(axSent[0].aucData, 8));
    EXPECT_NE(0.0f, Talmor_Game_Core::GetMatchEndTime());
}

TEST_F(MatchTest, StatisticsAfterOneSecondAndTheLobbyAfterFifteen)
{
    // The game statistics are shared and outlive a test, so old values are cleared before known
    // ones are set.
    Talmor_PlayerStats::GetGameStats().Clear();
    Talmor_PlayerStats::GetGameStats().SetStat(41, 7);  // 1011
    Talmor_PlayerStats::GetGameStats().SetStat(6, 3);   // 1012
    Talmor_PlayerStats::GetGameStats().SetFloatStat(1, 2.2f); // 1014, rounded up
    Talmor_PlayerStats::GetGameStats().SetStat(0, 300); // the local statistic 0, byte 3
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
    // Update applies the pending state. The return to the lobby happens just from in game, so the
    // test has to be there first.
    Talmor_Core::Update();
    ASSERT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetState());
    Frame(100.0);

    Talmor_Multiplayer_Game::RequestForcedEnd(true);
    ASSERT_TRUE(Talmor_Multiplayer_Game::CheckMatchEnd());
    Talmor_Multiplayer_Game::Update();
    const u8* pucStatus = Kelto_Lobby_System::GetLocalProjectClientData();
    // The byte holds the low eight bits of the value: 300 - 256 = 44. It is there straight after
    // the first update, while the three end statistics are still outstanding.
    EXPECT_EQ(static_cast<u8>(300), pucStatus[3]);
    EXPECT_FALSE(Talmor_Multiplayer_Game::AreEndGameStatsCalculated());

    // Crosses the one-second mark, so this update calculates the end statistics once.
    Frame(1.1);
    Talmor_Multiplayer_Game::Update();
    EXPECT_TRUE(Talmor_Multiplayer_Game::AreEndGameStatsCalculated());
    u32 auWords[3];
    // The three words start at byte 4 of the status block. They are copied out because a byte
    // pointer need not be aligned for reading 32-bit values.
    std::memcpy(auWords, pucStatus + 4, sizeof(auWords));
    EXPECT_EQ(7u, auWords[0]);
    EXPECT_EQ(3u, auWords[1]);
    // The float 2.2 was rounded up to 3; rounding to the nearest would have given 2.
    EXPECT_EQ(3u, auWords[2]);
    EXPECT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetPendingState());

    // 1.1 + 13.8 = 14.9 seconds since the end, just short of fifteen, so the game stays. The next
    // 0.2 makes 15.1 and the lobby becomes the pending state.
    Frame(13.8);
    Talmor_Multiplayer_Game::Update();
    EXPECT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetPendingState());
    Frame(0.2);
    Talmor_Multiplayer_Game::Update();
    EXPECT_EQ(TALMOR_CORESTATE_DEDICATEDLOBBY, Talmor_Core::GetPendingState());
    // The core's leaving of the game (the fixture shuts the network down).
    Talmor_Game::Shutdown();
}

TEST_F(MatchTest, TheReturnIsOnlyFromInGameAndKeepsAPendingFrontend)
{
    Talmor_Multiplayer_Game::RequestForcedEnd(true);
    ASSERT_TRUE(Talmor_Multiplayer_Game::CheckMatchEnd());
    // Longer than the fifteen-second wait, so from here on the time no longer holds back the
    // return and just the core's state decides.
    Frame(20.0);

    // Still in the start-up state: nothing happens.
    Talmor_Multiplayer_Game::Update();
    EXPECT_NE(TALMOR_CORESTATE_DEDICATEDLOBBY, Talmor_Core::GetPendingState());

    Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
    Talmor_Core::Update();
    // A change to the front end is already pending when the return falls due. The update must not
    // overwrite it with the lobby.
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
    Talmor_Multiplayer_Game::Update();
    EXPECT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetPendingState());
    // Going in game loaded things that the fixture's TearDown expects to be gone, so the game is
    // shut down here.
    Talmor_Game::Shutdown();
}

TEST_F(MatchTest, EndStatisticsPerGameType)
{
    // A game type and the three words its end statistics must fill, in the order they lie in the
    // status block.
    struct Case
    {
        u32 uGameType;
        u32 auExpected[3];
    };
    // Every statistic gets a different value, so a word in the result shows which statistic it was
    // taken from.
    Talmor_PlayerStats::GetGameStats().Clear();
    Talmor_PlayerStats::GetGameStats().SetStat(0, 11);  // 1004
    Talmor_PlayerStats::GetGameStats().SetStat(41, 12); // 1011
    Talmor_PlayerStats::GetGameStats().SetStat(6, 13);  // 1012
    Talmor_PlayerStats::GetGameStats().SetFloatStat(1, 4.0f); // 1014
    Talmor_PlayerStats::GetGameStats().SetStat(36, 15); // 1024
    Talmor_PlayerStats::GetGameStats().SetStat(27, 16); // 1026
    Talmor_PlayerStats::GetGameStats().SetStat(43, 17); // 1031
    Talmor_PlayerStats::GetGameStats().SetStat(33, 18); // 1020
    // Type 0 reads statistics 41 and 6 and float 1, hence 12, 13 and 4. Type 1 reads 0, 36 and 27,
    // hence 11, 15 and 16. Types 2 and 3 fill two words, and the third stays 0.
    const Case CASES[] = {
        {0, {12, 13, 4}},
        {1, {11, 15, 16}},
        {2, {12, 17, 0}},
        {3, {12, 18, 0}},
        {4, {0, 0, 0}}, // no game type: the block is left alone
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.uGameType);
        // Starting over also clears the words of the previous row. The last row shows it: it
        // writes nothing, yet reads zeros and not the 12 and 18 of type 3.
        Talmor_Multiplayer_Game::Initialise();
        Talmor_Multiplayer_Game::OnMatchStart();
        Talmor_Settings::SetGameType(c.uGameType);
        Talmor_Multiplayer_Game::WriteEndGameStats();
        // The statistics count as calculated even for a type that writes none, so nothing goes on
        // waiting for them.
        EXPECT_TRUE(Talmor_Multiplayer_Game::AreEndGameStatsCalculated());
        u32 auWords[3];
        std::memcpy(auWords, Kelto_Lobby_System::GetLocalProjectClientData() + 4, sizeof(auWords));
        for (u32 u = 0; u < 3; ++u)
            EXPECT_EQ(c.auExpected[u], auWords[u]) << u;
    }
    // Leaves the shared statistics empty for the tests that follow.
    Talmor_PlayerStats::GetGameStats().Clear();
}

// ---------------------------------------------------------------------------
// Team records and their scoreboard commands.

TEST_F(MatchTest, TeamRecordsKeepTwoPlayersSortedAndReportBadLookups)
{
    Kelto_TestAssertCapture xCapture;
    // A team holds two players. The third is refused with an assert and the two already there
    // stay.
    Talmor_Multiplayer_Game::AddPlayerToTeam(0, 5);
    Talmor_Multiplayer_Game::AddPlayerToTeam(0, 9);
    Talmor_Multiplayer_Game::AddPlayerToTeam(0, 7);
    EXPECT_TRUE(xCapture.Has("Too many players on team."));
    EXPECT_EQ(2u, Talmor_Multiplayer_Game::GetNumPlayersInTeam(0));

    // Equal scores: the higher GUID first once the team is updated.
    Talmor_Multiplayer_Game::Update();
    // Adding keeps the order of arrival, 5 and then 9; the update sorts them. Code that keeps a
    // slot index across an update can therefore end up with another player.
    EXPECT_EQ(9u, Talmor_Multiplayer_Game::GetTeamPlayerGuid(0, 0));
    EXPECT_EQ(5u, Talmor_Multiplayer_Game::GetTeamPlayerGuid(0, 1));

    // Removing a GUID that is not on the team changes nothing. Removing the first player moves the
    // other one up, so the filled slots stay together from 0 on.
    Talmor_Multiplayer_Game::RemovePlayerFromTeam(0, 1234);
    EXPECT_EQ(2u, Talmor_Multiplayer_Game::GetNumPlayersInTeam(0));
    Talmor_Multiplayer_Game::RemovePlayerFromTeam(0, 9);
    EXPECT_EQ(1u, Talmor_Multiplayer_Game::GetNumPlayersInTeam(0));
    EXPECT_EQ(5u, Talmor_Multiplayer_Game::GetTeamPlayerGuid(0, 0));

    EXPECT_EQ(0xFF0000FFu, Talmor_Multiplayer_Game::GetTeamColour(0));
    EXPECT_EQ(0xFFFF0000u, Talmor_Multiplayer_Game::GetTeamColour(1));
    // Both teams still have 0 points. The steps below then go through 0 to 4, 4 to 4 and 5 to 4,
    // which give team 1, a draw and team 0.
    EXPECT_EQ(Talmor_Multiplayer_Game::WINNER_DRAW, Talmor_Multiplayer_Game::GetWinningTeam());
    Talmor_Multiplayer_Game::AddTeamScore(1, 4);
    EXPECT_EQ(4, Talmor_Multiplayer_Game::GetTeamScore(1));
    // The higher score wins; equal scores draw.
    EXPECT_EQ(1u, Talmor_Multiplayer_Game::GetWinningTeam());
    Talmor_Multiplayer_Game::AddTeamScore(0, 4);
    EXPECT_EQ(Talmor_Multiplayer_Game::WINNER_DRAW, Talmor_Multiplayer_Game::GetWinningTeam());
    Talmor_Multiplayer_Game::AddTeamScore(0, 1);
    EXPECT_EQ(0u, Talmor_Multiplayer_Game::GetWinningTeam());

    // A new capture for each group of bad lookups holds just the asserts raised after it was made,
    // so an earlier message cannot satisfy a later check.
    Kelto_TestAssertCapture xBad;
    // The teams are 0 and 1, so 2 is the first index out of range. Bad lookups report and return a
    // neutral value: score 0, GUID 999, a null player or the colour 0xFFFFFFFF.
    EXPECT_EQ(0, Talmor_Multiplayer_Game::GetTeamScore(2));
    EXPECT_TRUE(xBad.Has("Invalid team."));
    Kelto_TestAssertCapture xIndex;
    EXPECT_EQ(999u, Talmor_Multiplayer_Game::GetTeamPlayerGuid(0, 5));
    EXPECT_TRUE(xIndex.Has("Invalid team player index."));
    // The one bad lookup reports twice, once for the slot index and once for the player missing
    // there.
    EXPECT_TRUE(xIndex.Has("Invalid player."));
    EXPECT_EQ(nullptr, Talmor_Multiplayer_Game::GetTeamPlayer(0, 1));
    EXPECT_EQ(0xFFFFFFFFu, Talmor_Multiplayer_Game::GetTeamColour(3));

    // Without a match the records are gone and every lookup is empty.
    Talmor_Multiplayer_Game::Shutdown();
    // With the records gone this call has nothing to add to; it must be harmless and leave the
    // team size at 0.
    Talmor_Multiplayer_Game::AddPlayerToTeam(0, 5);
    EXPECT_EQ(0u, Talmor_Multiplayer_Game::GetNumPlayersInTeam(0));
    EXPECT_EQ(999u, Talmor_Multiplayer_Game::GetTeamPlayerGuid(0, 0));
}

TEST_F(MatchTest, ScoreboardCommandsLiveWithTheTeams)
{
    // Puts one player in the second team, so its slot 0 is filled and its slot 1 is empty. The
    // first team has no players.
    Talmor_Multiplayer_Game::AddPlayerToTeam(1, 1001);
    struct Case
    {
        const char* szLine;
        bool bResult;
        Lines axOutput;
    };
    // Command names count the teams from 1, while the records and the help texts count from 0, so
    // Team2 is team 1. Without an argument a command prints its help text and succeeds; with an
    // argument it cannot serve it fails without output.
    const Case CASES[] = {
        {"Talmor.MP.Team1.GetTeamSize 0", true, {"0"}},
        {"Talmor.MP.Team1.GetTeamSize 1", false, {}},
        {"Talmor.MP.Team1.GetTeamSize", true, {"List team0 size."}},
        {"Talmor.MP.Team2.GetTeamSize 0", true, {"1"}},
        {"Talmor.MP.Team2.GetTeamPoints", true, {"List team points1 size."}},
        {"Talmor.MP.Team2.GetPlayerName", true, {"List player name in team1 of current game"}},
        // No client player info for 1001 on this machine.
        {"Talmor.MP.Team2.GetPlayerName 0", true, {"Unknown Soldier"}},
        {"Talmor.MP.Team2.GetPlayerName 1", false, {}},
        {"Talmor.MP.Team2.GetPlayerKills 0", true, {}},
        {"Talmor.MP.Team2.GetPlayerKills 1", false, {}},
        {"Talmor.MP.Team2.PopulatePlayerIcon 0", true, {}},
        {"Talmor.MP.Team2.IsPlayerMarkerInScreen 0", true, {"0"}},
        {"Talmor.MP.Team2.IsLocalPlayerLookingAtPlayer 0", true, {"0"}},
        {"Talmor.MP.Team2.IsLocalPlayerLookingAtPlayer 1", false, {}},
        {"Talmor.Multiplayer.MVPName", true, {"List most valuable players name."}},
        {"Talmor.Multiplayer.MVPScore 0", true, {"0.00"}},
        {"Talmor.Multiplayer.MVPScore 1", false, {}},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.szLine);
        // Starts as the opposite of the expected result, so a Run that does not set it makes the
        // row fail.
        bool bResult = !c.bResult;
        EXPECT_EQ(c.axOutput, Run(c.szLine, &bResult));
        EXPECT_EQ(c.bResult, bResult);
    }

    // The operator reaches them as well.
    EXPECT_EQ("0", Type("Talmor.MP.Team1.GetTeamSize 0").back());

    // A second set of records leaves one registration per name.
    Kelto_TestAssertCapture xCapture;
    Talmor_Multiplayer_Game::RegisterTeamCommands(0);
    // Registering again names that already exist must raise no assert.
    EXPECT_EQ(0u, xCapture.Count());

    Talmor_Multiplayer_Game::Shutdown();
    // Starts as true, so the test passes only if Run reports that no command of that name was
    // reached. The commands go away together with the team records.
    bool bReached = true;
    Run("Talmor.MP.Team1.GetTeamSize 0", nullptr, &bReached);
    EXPECT_FALSE(bReached);
}

// ---------------------------------------------------------------------------
// Client dispatch.

TEST_F(MatchTest, ABulletsEnvironmentHitStartsItsCameraShakeAtTheHitPoint)
{
    const u32 uSHAKE = 0x51A7C001u;
    const u32 uSHAKE_RADIUS = 0xC50717EBu;
    // The blueprint system has to be up before the type is created, and the shake's blueprint is
    // in place before any message asks for it.
    Kelto_Blueprint_System::Initialise();
    Kelto_Blueprint* pxShake = KELTO_NEW Kelto_Blueprint;
    pxShake->SetHashes(uSHAKE, 0);
    pxShake->GetParameterTable().Preallocate(2);
    Kelto_Blueprint_Parameter xRadius;
    xRadius.m_uHashID = uSHAKE_RADIUS;
    xRadius.m_xValue.SetFloat(0.0f);
    pxShake->GetParameterTable().Add(xRadius);
    // The blueprint is inserted under the same hash that it carries itself; the hit message finds
    // it by that hash.
    Kelto_Blueprint_System::CreateType(Kelto_Shake_System::BLUEPRINT_TYPE, 4)->GetBlueprints().Insert(uSHAKE, pxShake);
    Kelto_Camera::ResetCurrentCamera();
    Kelto_Shake_System::Initialise();

    // The shake hash sent with the hit and the number of shakes it must start. A hash of 0 stands
    // for a hit without a shake.
    struct Case
    {
        const char* szName;
        u32 uShakeHash;
        u32 uShakes;
    };
    const Case CASES[] = {
        {"a hit with a shake starts it", uSHAKE, 1},
        {"a hit without one starts none", 0, 0},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.szName);
        // Removes the shake started by the previous row, so the count below belongs to this row
        // alone.
        Kelto_Shake_System::StopAllShakes();
        Talmor_EntityDamage_ApplyToEnvironment xHit{};
        xHit.m_xPosition = Kelto_Vector_3(3.0f, 1.0f, -2.0f);
        xHit.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        xHit.m_xNormal = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        xHit.m_uCameraShakeHash = c.uShakeHash;
        Talmor_EntityDamage_Message_ApplyToEnvironment xWriter;
        // The hit goes through the same record format that the network uses. The message ID, size
        // and data all come from the writer, so the test does not repeat the layout.
        xWriter.WriteRecord(xHit);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
        ASSERT_NE(nullptr, pxMessage);
        Talmor_Client::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);

        const std::vector<s32> aiHandles = Kelto_Shake_System::GetHandlesInTableOrder();
        // A fatal check on the count: in the row without a shake it is the whole test, since the
        // loop below then has nothing to visit.
        ASSERT_EQ(aiHandles.size(), c.uShakes);
        for (s32 iHandle : aiHandles)
        {
            const Kelto_Shake* pxStarted = Kelto_Shake_System::FindShake(iHandle);
            ASSERT_NE(pxStarted, nullptr);
            EXPECT_EQ(pxStarted->m_uBlueprintHash, uSHAKE);
            // The position has been written into a message and read back, so it is compared with a
            // small tolerance and not for equality.
            EXPECT_NEAR(pxStarted->m_xSourcePosition.x, 3.0f, 0.01f);
            EXPECT_NEAR(pxStarted->m_xSourcePosition.y, 1.0f, 0.01f);
            EXPECT_NEAR(pxStarted->m_xSourcePosition.z, -2.0f, 0.01f);
        }
    }
    // Taken down in the reverse order of the set-up: the shakes go before the blueprints they were
    // started from.
    Kelto_Shake_System::Shutdown();
    Kelto_Blueprint_System::Shutdown();
}

TEST_F(MatchTest, ClientDispatchOfTheMatchMessages)
{
    // A message and the state it must leave behind. The start time and the totals are compared for
    // START_MATCH rows alone, so their values in the other rows have no effect.
    struct Case
    {
        const char* szName;
        bool bSinglePlayer;
        u16 usID;
        std::vector<u8> aucData;
        u32 uReason;     // the match's end reason afterwards
        f32 fStartTime;  // -1: the synchronised time now
        s32 aiTotals[2];
        bool bReport;
    };
    // A complete END_LEVEL of 16 bytes. The reason is a word at byte 8 with its lowest byte first,
    // so setting that one byte is enough for a small value.
    std::vector<u8> aucEnd(16, 0);
    aucEnd[8] = TALMOR_MATCHEND_TIME_LIMIT;
    // A complete START_MATCH of 12 bytes: the start time as a float at 0, then the totals of teams
    // 0 and 1 as words at 4 and 8.
    std::vector<u8> aucStart(12, 0);
    const f32 fStart = 42.5f;
    std::memcpy(aucStart.data(), &fStart, 4);
    aucStart[4] = 3;
    aucStart[8] = 4;
    const Case CASES[] = {
        {"END_LEVEL in multiplayer", false, TALMOR_MSGID_END_LEVEL, aucEnd, TALMOR_MATCHEND_TIME_LIMIT, 0.0f, {0, 0}, false},
        {"END_LEVEL in single player", true, TALMOR_MSGID_END_LEVEL, aucEnd, TALMOR_MATCHEND_NONE, 0.0f, {0, 0}, false},
        {"END_LEVEL too short", false, TALMOR_MSGID_END_LEVEL, std::vector<u8>(aucEnd.begin(), aucEnd.begin() + 11),
         TALMOR_MATCHEND_NONE, 0.0f, {0, 0}, false},
        {"START_MATCH", false, TALMOR_MSGID_START_MATCH, aucStart, TALMOR_MATCHEND_NONE, fStart, {3, 4}, false},
        {"START_MATCH without payload", false, TALMOR_MSGID_START_MATCH, {}, TALMOR_MATCHEND_NONE, -1.0f, {0, 0}, true},
        {"START_MATCH too short", false, TALMOR_MSGID_START_MATCH, std::vector<u8>(aucStart.begin(), aucStart.begin() + 8),
         TALMOR_MATCHEND_NONE, -1.0f, {0, 0}, true},
        {"unhandled", false, TALMOR_MSGID_ROTATE_MAP, {}, TALMOR_MATCHEND_NONE, 0.0f, {0, 0}, true},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.szName);
        Talmor_Multiplayer_Game::Initialise();
        Talmor_Multiplayer_Game::OnMatchStart();
        Talmor_Settings::SetIsSinglePlayer(c.bSinglePlayer);
        Talmor_Settings::SetIsGameEnding(false);
        // Handling a message sets these times, so both go back to 0 for each row, or a value from
        // an earlier message could pass for this one's.
        Talmor_Game_Core::SetMatchStartTime(0.0f);
        Talmor_Game_Core::SetMatchEndTime(0.0f);
        Talmor_Client::ResetState();
        Kelto_TestAssertCapture xCapture;

        // An empty payload is passed as a null pointer with a size of 0, because data() of an
        // empty vector need not point at anything.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(c.usID, static_cast<u32>(c.aucData.size()), 0,
                                                                  c.aucData.empty() ? nullptr : c.aucData.data());
        ASSERT_NE(nullptr, pxMessage);
        // The message time differs from the synchronised time, so the checks below can tell which
        // of the two the handler used.
        pxMessage->SetTime(77.0f);
        Talmor_Client::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);

        EXPECT_EQ(c.uReason, Talmor_Multiplayer_Game::GetMatchEndReason());
        EXPECT_EQ(c.bReport, xCapture.Count() > 0);
        if (c.usID == TALMOR_MSGID_END_LEVEL)
        {
            // Holds for every END_LEVEL row, even in single player or with too short a payload:
            // the game is marked as ending at the message's own time. Just the reason depends on
            // the mode and the size.
            EXPECT_TRUE(Talmor_Settings::IsGameEnding());
            EXPECT_EQ(77.0f, Talmor_Game_Core::GetMatchEndTime());
            // A payload of 11 bytes does contain byte 8, yet nothing of it is kept: a message that
            // is too short is not copied in part, and the byte stays 0 from the reset.
            EXPECT_EQ(c.aucData.size() == 16 ? static_cast<u8>(TALMOR_MATCHEND_TIME_LIMIT) : 0,
                      Talmor_Client::GetEndLevelData()[8]);
        }
        if (c.usID == TALMOR_MSGID_START_MATCH)
        {
            // Without a full payload the match starts now, by the synchronised clock and not by
            // the message's time of 77. The 8-byte message holds a readable 42.5, but it is
            // ignored together with the totals.
            EXPECT_EQ(c.fStartTime < 0.0f ? Kelto_Timers::GetSyncedTime() : c.fStartTime,
                      Talmor_Game_Core::GetMatchStartTime());
            EXPECT_EQ(c.aiTotals[0], Talmor_Multiplayer_Game::GetTeamScore(0));
            EXPECT_EQ(c.aiTotals[1], Talmor_Multiplayer_Game::GetTeamScore(1));
        }
    }
}

// ---------------------------------------------------------------------------
// The local player's view of his team mates.

// A client machine with its local player and team mate 1002 (actor 20002) in team 0, the menu
// page "IDMarkers" holding the mate's marker, and the identity camera on an 800-pixel screen.
class TeamViewTest : public GUIMenuSystemTest
{
protected:
    // The entity, physics and camera modules and the screen size come first, then the clock and
    // the platform hooks, and the network last, since it starts using both of them at once.
    void SetUp() override
    {
        GUIMenuSystemTest::SetUp();
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Entity_System::Initialise();
        Kelto_Physics_System::Initialise();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Kelto_Camera::ResetModule();
        Kelto_Camera::ResetCurrentCamera();
        Kelto_GUIMenu_System::SetScreenSize(800, 600);
        // A client whose local player the server has registered as 1001.
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_Timers::Initialise();
        Platform_Network_InstallHooks(&m_xPlatform);
        Kelto_Network_InitParams xParams;
        xParams.bExternalNetwork = true;
        xParams.pfnProjectClientMessageHandler = &Talmor_Client::HandleMessage;
        xParams.uNumberOfLocalPlayers = 1;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 1;
        xParams.szIPAddressToConnectTo = "127.0.0.1";
        ASSERT_TRUE(Kelto_Network::Initialise(xParams));
        Kelto_Network::SetClientGuidsReceived(1001);
    }
    void TearDown() override
    {
        // The game core still points at the player, so that pointer is cleared before the player
        // is deleted. In a test that made no player, deleting null does nothing.
        Talmor_Game_Core::SetPlayer(nullptr);
        delete m_pxPlayer;
        // The actor has a shutdown step that must run while the object is still whole, so it comes
        // before the delete. Unlike the delete, that call needs a real pointer, hence the check.
        if (m_pxActor)
        {
            m_pxActor->PreDestructionShutdown();
            delete m_pxActor;
        }
        // The player infos refer to statistics records, so the entities are destroyed before the
        // records.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Camera::ResetModule();
        Kelto_Network::Shutdown();
        Platform_Network_InstallHooks(nullptr);
        Kelto_Timers::Shutdown();
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
        GUIMenuSystemTest::TearDown();
    }
    static Talmor_ClientEntity_PlayerInfo* MakeInfo(u32 uGuid, s32 iTeam)
    {
        // The team belongs to the statistics record and not to the player info, so it is set there
        // before the info is built on it.
        Talmor_PlayerInfo_Stats* pxStats = Talmor_PlayerInfo_Stats::FindOrCreate(uGuid);
        pxStats->SetTeam(iTeam);
        return new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, uGuid, *pxStats);
    }
    // The mate's actor with its eyes 1.6 above its feet.
    void MakeMate()
    {
        // Up is negative y here, so the marker at -1.6 puts the eyes above the feet.
        Kelto_TestMarkerSkin("TestLevel69_teamview_body", 3, {{Kelto_GetHashID("Eyes"), Kelto_Vector_3(0.0f, -1.6f, 0.0f)}});
        // The GUID has to be announced before the constructor runs, because the new entity takes
        // the pending one.
        Kelto_Entity_System::SetPendingCreationGuid(20002);
        m_pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        m_pxActor->SetHealth(100.0f, 1.0f);
        // The skin needs its animation before it can be placed, and the position of the eyes can
        // be read after that.
        m_pxActor->GetSkinInstance().SetAnimation(new Kelto_Animation(Kelto_GetHashID("TestLevel69_teamview_body")));
        m_pxActor->PlaceSkinInstance();
        // The mate is player 1005 in team 0, tied to the actor by its puppet GUID. Tests add 1005
        // to the team, not the actor's 20002.
        MakeInfo(1005, 0)->SetPuppetGuid(20002);
    }
    void MakeLocalPlayer(s32 iTeam)
    {
        // The player has a GUID of its own, and its player info is made under that GUID, so a team
        // entry leads back to the local player.
        m_pxPlayer = new Talmor_Player();
        Talmor_Game_Core::SetPlayer(m_pxPlayer);
        MakeInfo(m_pxPlayer->GetGuid(), iTeam);
    }
    // The marker of team 1's second slot, 40 by 30.
    Kelto_TestGUIObject* MakeMarker()
    {
        Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("IDMarkers");
        Kelto_TestGUIObject* pxMarker = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "IDMarker_Team1_Player2");
        pxPage->AddToThisContainer(pxMarker);
        // The lookup uses a hash of the whole path, so it is updated after the marker has joined
        // the page. Before that, a search for the page name plus the marker name would not find
        // it.
        pxPage->UpdatePathHashID();
        pxMarker->SetRect(Kelto_Rect(0.0f, 0.0f, 40.0f, 30.0f));
        return pxMarker;
    }

    kelto_network_test::FakeClock m_xClock;
    kelto_network_test::PlatformDouble m_xPlatform;
    Talmor_Player* m_pxPlayer = nullptr;
    Talmor_ClientEntity_Actor* m_pxActor = nullptr;
};

TEST_F(TeamViewTest, ALiveMateInViewIsMarkedAndLookedAtNearTheCentre)
{
    MakeLocalPlayer(0);
    MakeMate();
    Kelto_TestGUIObject* pxMarker = MakeMarker();
    ASSERT_EQ(pxMarker, Kelto_GUIMenu_System::FindRootObjectByID(Kelto_GetHashID("IDMarkers/IDMarker_Team1_Player2")));
    Talmor_Multiplayer_Team xTeam(0, 2);
    xTeam.AddPlayer(m_pxPlayer->GetGuid());
    xTeam.AddPlayer(1005);
    // The point that the marker stands on lies 1.45 above the feet, which is 0.15 below the eyes.
    const Kelto_Vector_3 xMark = m_pxActor->GetPosition() + Kelto_Vector_3(0.0f, -1.45f, 0.0f);
    const f32 fTanH = Kelto_Camera::GetTanHalfHorizontalFOV();
    // The camera looks along +z from 5 in front of the point under the eyes, moved sideways by a
    // share of the half width there (the point then lies that share of 400 pixels off centre).
    struct Case
    {
        const char* szName;
        f32 fSideways;
        f32 fAhead;
        bool bAlive;
        bool bInView, bLookedAt;
    };
    // The limit for being looked at is a fifth of 800 pixels, that is 160 from the centre. A share
    // of 0.39 lies 156 pixels off and counts, 0.41 lies 164 off and does not. With 5 ahead the
    // camera is past the point and has it at its back.
    const Case axCases[] = {
        {"straight ahead", 0.0f, -5.0f, true, true, true},
        {"just inside a fifth of the width", 0.39f, -5.0f, true, true, true},
        {"just outside a fifth of the width", 0.41f, -5.0f, true, true, false},
        {"at the screen's edge", -0.9f, -5.0f, true, true, false},
        {"behind the camera", 0.0f, 5.0f, true, false, false},
        {"dead", 0.0f, -5.0f, false, false, false},
    };
    for (const Case& c : axCases)
    {
        m_pxActor->SetHealth(c.bAlive ? 100.0f : 0.0f, 2.0f);
        // At a distance of 5 the half width of the view is 5 times the tangent of half the angle,
        // so the share multiplies exactly that.
        Kelto_Camera::SetPosition(xMark + Kelto_Vector_3(c.fSideways * 5.0f * fTanH, 0.0f, c.fAhead), true);
        xTeam.UpdateLocalPlayersView();
        // The checks below go by slot, so this makes sure that the local player is still in slot 0
        // and the mate in slot 1.
        ASSERT_EQ(m_pxPlayer->GetGuid(), xTeam.GetPlayerGuid(0));
        EXPECT_EQ(0, xTeam.GetPlayer(0)->ucInLocalPlayersView) << c.szName << ": the local player himself";
        EXPECT_EQ(c.bInView ? 1 : 0, xTeam.GetPlayer(1)->ucInLocalPlayersView) << c.szName;
        EXPECT_EQ(c.bLookedAt ? 1 : 0, xTeam.GetPlayer(1)->ucLookedAtByLocalPlayer) << c.szName;
        // The marker's place is compared just for a mate in view; the other rows make no demand on
        // where it is.
        if (c.bInView)
        {
            // Centred over the point, standing on it.
            const f32 fX = 400.0f - c.fSideways * 400.0f;
            // Moving the camera one way shifts the point the other way: a share of 0.39 puts it at
            // 400 - 156 = 244. The marker is 40 wide, so its left edge is at 224, and being 30
            // high above the centre line at 300, its top is at 270.
            EXPECT_NEAR(fX - 20.0f, pxMarker->GetRect().x0, 0.05f) << c.szName;
            EXPECT_NEAR(300.0f - 30.0f, pxMarker->GetRect().y0, 0.05f) << c.szName;
        }
    }
}

TEST_F(TeamViewTest, NothingIsMarkedWithoutALocalPlayerOnTheTeam)
{
    // The mate is alive and its actor exists, so the actor gives no reason to leave it unmarked.
    MakeMate();
    MakeInfo(1003, 0);
    Talmor_Multiplayer_Team xTeam(0, 2);
    xTeam.AddPlayer(1003);
    xTeam.AddPlayer(1005);
    // The same place as the straight-ahead case of the test before, where the mate is both in view
    // and looked at. What is missing here is a local player on the team.
    Kelto_Camera::SetPosition(m_pxActor->GetPosition() + Kelto_Vector_3(0.0f, -1.45f, -5.0f), true);
    // The dedicated server has no local player; then one on the other team.
    for (s32 iLocalTeam : {-1, 1})
    {
        // The first pass runs with no local player at all. The second makes one in team 1, while
        // the team under test is team 0.
        if (iLocalTeam >= 0)
        {
            m_pxPlayer = new Talmor_Player();
            Talmor_Game_Core::SetPlayer(m_pxPlayer);
            MakeInfo(m_pxPlayer->GetGuid(), iLocalTeam);
        }
        // Both flags are set by hand first, so the test shows that the update clears old marks and
        // does not merely leave them alone.
        xTeam.GetPlayer(1)->ucInLocalPlayersView = 1;
        xTeam.GetPlayer(1)->ucLookedAtByLocalPlayer = 1;
        xTeam.UpdateLocalPlayersView();
        EXPECT_EQ(0, xTeam.GetPlayer(1)->ucInLocalPlayersView) << iLocalTeam;
        EXPECT_EQ(0, xTeam.GetPlayer(1)->ucLookedAtByLocalPlayer) << iLocalTeam;
    }
}
} // namespace
