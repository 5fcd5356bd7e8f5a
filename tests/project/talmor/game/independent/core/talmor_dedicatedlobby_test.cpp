#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_dedicatedlobby.h"
#include "project/talmor/game/independent/core/talmor_maprotation.h"
#include "support/kelto_test_clock.h"

namespace
{
// The lobby frontend as the hosting state drives it.
struct LobbyDouble
{
    bool bInitialised = false;
    bool bUpdateDone = false;
    bool bLinkLost = false;
    // The lobby state that creating the lobby leaves.
    u32 uStateAfterCreate = KELTO_LOBBY_STATE_INVALID;
    std::vector<std::string> asCalls;
};
LobbyDouble g_xLobby;
std::vector<u32> g_auSleeps;

const Talmor_DedicatedLobby_LobbyModule DEDICATEDLOBBY_LOBBY_MODULE = {
    [] { return g_xLobby.bInitialised; },
    [] {
        g_xLobby.bInitialised = true;
        g_xLobby.asCalls.push_back("Initialise");
    },
    [] {
        g_xLobby.asCalls.push_back("Update");
        return g_xLobby.bUpdateDone;
    },
    [](bool bLeave) {
        g_xLobby.bInitialised = false;
        g_xLobby.asCalls.push_back(bLeave ? "Shutdown(leave)" : "Shutdown(stay)");
    },
    [] {
        g_xLobby.asCalls.push_back("Create");
        Kelto_Lobby_System::SetLobbyState(g_xLobby.uStateAfterCreate);
    },
    [] { g_xLobby.asCalls.push_back("ResetMatchStart"); },
    [] { g_xLobby.asCalls.push_back("ClearMatchStarted"); },
    [] { return g_xLobby.bLinkLost; },
};

class DedicatedLobbyTest : public LevelDataTest
{
protected:
    void SetUp() override
    {
        LevelDataTest::SetUp();
        Talmor_MapRotation::RegisterConsoleCommands();
        g_xLobby = LobbyDouble();
        g_auSleeps.clear();
        Talmor_Core::ResetState();
        Talmor_MapRotation::ResetState();
        Kelto_Lobby_System::ResetState();
        Talmor_DedicatedLobby::SetLobbyModule(&DEDICATEDLOBBY_LOBBY_MODULE);
        Talmor_DedicatedLobby::SetSleepFunction([](u32 uMSecs) { g_auSleeps.push_back(uMSecs); });
        Kelto_NetLinkManager::Initialise();
    }
    void TearDown() override
    {
        // The lobby system gives back the transport its link made.
        if (Kelto_Lobby_System::IsInitialised())
            Kelto_Lobby_System::Shutdown();
        Kelto_NetLinkManager::Shutdown();
        Kelto_Lobby_System::ResetState();
        Talmor_DedicatedLobby::SetLobbyModule(nullptr);
        Talmor_DedicatedLobby::SetSleepFunction(nullptr);
        Talmor_MapRotation::ResetState();
        Talmor_Core::ResetState();
        LevelDataTest::TearDown();
    }
    // One frame of the engine clock, then the hosting step.
    void Frame(f32 fSeconds = 0.05f)
    {
        m_xClock.StepFrames(1, fSeconds);
        Kelto_NetLinkManager::Update();
        Talmor_DedicatedLobby::Update();
    }
    void BringLinkUp()
    {
        if (Kelto_NetLinkManager::IsDisconnected())
        {
            ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
        }
        for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++u)
            Kelto_NetLinkManager::Update();
        ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    }
    // A return from a match with the lobby in the given state.
    void ReturnFromMatch(u32 uLobbyState)
    {
        Kelto_Lobby_System::SetLobbyState(uLobbyState);
        Talmor_DedicatedLobby::Enter(TALMOR_CORESTATE_INGAME);
    }
    Kelto_TestClock m_xClock;
};

// While the link stays down a new attempt is made every 30 seconds of disconnected time.
TEST_F(DedicatedLobbyTest, DisconnectedLinkIsRetriedEvery30Seconds)
{
    Talmor_DedicatedLobby::Enter(TALMOR_CORESTATE_STARTUP);
    EXPECT_EQ(TALMOR_DEDICATEDLOBBY_WAITFORLINK, Talmor_DedicatedLobby::GetSubState());
    BringLinkUp();
    Kelto_NetLinkManager::Disconnect();
    for (u32 u = 0; u < 5 && !Kelto_NetLinkManager::IsDisconnected(); ++u)
        Kelto_NetLinkManager::Update();
    ASSERT_TRUE(Kelto_NetLinkManager::IsDisconnected());

    // Frames are short (the timers clamp long ones); the retry comes with the frame
    // that brings the disconnected time to 30 seconds.
    f32 fDisconnected = 0.0f;
    for (;;)
    {
        m_xClock.StepFrames(1, 0.1f);
        if (fDisconnected + Kelto_Timers::GetFrameTime() >= Talmor_DedicatedLobby::LINK_RETRY_SECONDS)
            break;
        fDisconnected += Kelto_Timers::GetFrameTime();
        Talmor_DedicatedLobby::Update();
    }
    EXPECT_TRUE(Kelto_NetLinkManager::IsDisconnected());
    EXPECT_NEAR(fDisconnected, Talmor_DedicatedLobby::GetLinkRetryTimer(), 0.01f);
    Talmor_DedicatedLobby::Update();
    EXPECT_EQ(0.0f, Talmor_DedicatedLobby::GetLinkRetryTimer());
    EXPECT_FALSE(Kelto_NetLinkManager::IsDisconnected());
    EXPECT_EQ(TALMOR_DEDICATEDLOBBY_WAITFORLINK, Talmor_DedicatedLobby::GetSubState());
}

// A lobby that could not be created, or one without its UDP port, is no server: the
// failure is named, reported once, slept on once, and the quit asked for every frame.
TEST_F(DedicatedLobbyTest, HostingFailureIsNamedReportedOnceAndQuits)
{
    struct Case
    {
        u32 uStateAfterCreate;
        u16 usPort; // "-port", 0 for the default port and its fallbacks
        std::vector<std::string> asLines;
    };
    const std::string sFailed = "Failed to create server, auto quit in 10 seconds.";
    // The second lobby stands without the transport a real one would have opened.
    const Case axCases[] = {
        {KELTO_LOBBY_STATE_INVALID, 0, {"Cannot host: no lobby was created.", sFailed}},
        {KELTO_LOBBY_STATE_PRE_GAME, 0, {"Cannot host: the lobby could not bind UDP port 3658 nor 27015-27022 (in use?).", sFailed}},
        {KELTO_LOBBY_STATE_PRE_GAME, 28123, {"Cannot host: the lobby could not bind UDP port 28123 (in use?).", sFailed}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.asLines[0]);
        Talmor_DedicatedLobby::ResetState();
        if (Kelto_Lobby_System::IsInitialised())
            Kelto_Lobby_System::Shutdown();
        Kelto_Lobby_System::ResetState();
        g_xLobby = LobbyDouble();
        g_xLobby.uStateAfterCreate = c.uStateAfterCreate;
        g_auSleeps.clear();
        Kelto_NetTransport_System::SetKeepPort(c.usPort != 0, c.usPort);
        Talmor_DedicatedLobby::Enter(TALMOR_CORESTATE_STARTUP);
        BringLinkUp();
        IO().TakeLines();
        EXPECT_FALSE(Talmor_DedicatedLobby::HasHostingFailed());
        Talmor_DedicatedLobby::Update();
        Kelto_NetTransport_System::SetKeepPort(false, 0);
        // The program then ends with a failing status.
        EXPECT_TRUE(Talmor_DedicatedLobby::HasHostingFailed());
        EXPECT_EQ(std::vector<std::string>({"Initialise", "Create"}), g_xLobby.asCalls);
        EXPECT_TRUE(Kelto_Lobby_System::IsHostingDedicatedServer());
        EXPECT_EQ(c.asLines, IO().TakeLines());
        EXPECT_EQ(std::vector<u32>({10000}), g_auSleeps);
        EXPECT_EQ(TALMOR_DEDICATEDLOBBY_QUIT, Talmor_DedicatedLobby::GetSubState());

        for (u32 u = 0; u < 3; ++u)
        {
            Talmor_Core::SetPendingState(TALMOR_CORESTATE_DEDICATEDLOBBY);
            Talmor_DedicatedLobby::Update();
            EXPECT_EQ(TALMOR_CORESTATE_QUIT, Talmor_Core::GetPendingState());
        }
        EXPECT_EQ(std::vector<std::string>(), IO().TakeLines());
        EXPECT_EQ(1u, g_auSleeps.size());
    }
}

TEST_F(DedicatedLobbyTest, LobbyStepLeavesOnALostLinkOrLobbyAndStartsAMatch)
{
    struct Case
    {
        const char* szName;
        bool bUpdateDone;
        bool bLinkLost;
        u32 uLobbyState;
        s32 iSubState;
        Talmor_Core_State ePending;
    };
    const Case axCases[] = {
        {"link lost", true, true, KELTO_LOBBY_STATE_PRE_GAME, TALMOR_DEDICATEDLOBBY_LEAVELOBBY, TALMOR_CORESTATE_STARTUP},
        {"match started", true, false, KELTO_LOBBY_STATE_STARTING_GAME, TALMOR_DEDICATEDLOBBY_LOBBY,
         TALMOR_CORESTATE_INGAME},
        {"lobby gone", false, false, KELTO_LOBBY_STATE_INVALID, TALMOR_DEDICATEDLOBBY_LEAVELOBBY,
         TALMOR_CORESTATE_STARTUP},
        {"lobby runs", false, false, KELTO_LOBBY_STATE_PRE_GAME, TALMOR_DEDICATEDLOBBY_LOBBY, TALMOR_CORESTATE_STARTUP},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Talmor_Core::ResetState();
        Talmor_DedicatedLobby::ResetState();
        g_xLobby = LobbyDouble();
        g_xLobby.bInitialised = true;
        ReturnFromMatch(KELTO_LOBBY_STATE_PRE_GAME);
        ASSERT_EQ(TALMOR_DEDICATEDLOBBY_LOBBY, Talmor_DedicatedLobby::GetSubState());
        g_xLobby.bUpdateDone = c.bUpdateDone;
        g_xLobby.bLinkLost = c.bLinkLost;
        Kelto_Lobby_System::SetLobbyState(c.uLobbyState);
        Talmor_DedicatedLobby::Update();
        EXPECT_EQ(c.iSubState, Talmor_DedicatedLobby::GetSubState());
        EXPECT_EQ(c.ePending, Talmor_Core::GetPendingState());
    }
}

// Leaving the lobby tears the module down, reconnects a link that is not up and
// waits for the link again.
// The lobby module is shut down once: one the operator shut down already is left as it is.
TEST_F(DedicatedLobbyTest, LeaveLobbyReconnectsAndWaitsForTheLink)
{
    for (const bool bUp : {true, false})
    {
        g_xLobby = {};
        g_xLobby.bInitialised = bUp;
        ReturnFromMatch(KELTO_LOBBY_STATE_INVALID);
        EXPECT_EQ(TALMOR_DEDICATEDLOBBY_LEAVELOBBY, Talmor_DedicatedLobby::GetSubState());
        Talmor_DedicatedLobby::Update();
        EXPECT_EQ(bUp ? std::vector<std::string>({"Shutdown(leave)"}) : std::vector<std::string>(), g_xLobby.asCalls)
            << bUp;
        EXPECT_EQ(TALMOR_DEDICATEDLOBBY_WAITFORLINK, Talmor_DedicatedLobby::GetSubState());
        EXPECT_FALSE(Kelto_NetLinkManager::IsDisconnected());
    }
}

// Every match moves the rotation on by one, whether the lobby module stayed up or
// had to be initialised again once the lobby was back in its pre-game state.
TEST_F(DedicatedLobbyTest, ReturnFromAMatchAdvancesTheRotationOnce)
{
    LoadLevels(Talmor_LevelData_DefaultLevels());
    for (u32 u = 0; u < 3; ++u)
        Run("MapRotation.AddMap Quarry COOP");
    ASSERT_EQ(3u, Talmor_MapRotation::GetNumMapsInRotation());

    g_xLobby.bInitialised = true;
    ReturnFromMatch(KELTO_LOBBY_STATE_PRE_GAME);
    EXPECT_EQ(std::vector<std::string>({"ClearMatchStarted", "ResetMatchStart"}), g_xLobby.asCalls);
    EXPECT_EQ(1u, Talmor_MapRotation::GetRotationIndex());
    EXPECT_FALSE(Talmor_DedicatedLobby::IsWaitingForLobbyReinitialise());

    // The exit step shut the module down, as it does after every match.
    Talmor_DedicatedLobby::Exit();
    EXPECT_TRUE(Talmor_Core::IsStartupHeld());
    g_xLobby.asCalls.clear();
    ReturnFromMatch(KELTO_LOBBY_STATE_POST_GAME);
    EXPECT_TRUE(Talmor_DedicatedLobby::IsWaitingForLobbyReinitialise());
    EXPECT_EQ(TALMOR_DEDICATEDLOBBY_LOBBY, Talmor_DedicatedLobby::GetSubState());
    Talmor_DedicatedLobby::Update();
    EXPECT_EQ(std::vector<std::string>(), g_xLobby.asCalls);
    EXPECT_EQ(1u, Talmor_MapRotation::GetRotationIndex());

    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    Talmor_DedicatedLobby::Update();
    EXPECT_EQ(std::vector<std::string>({"Initialise", "ClearMatchStarted", "ResetMatchStart"}), g_xLobby.asCalls);
    EXPECT_EQ(2u, Talmor_MapRotation::GetRotationIndex());
    EXPECT_FALSE(Talmor_DedicatedLobby::IsWaitingForLobbyReinitialise());
}

// A map chosen while a match the lobby started runs is the one its end brings, and the match
// runs on the rotation's entry it began with.
TEST_F(DedicatedLobbyTest, AMapChosenDuringAMatchIsTheNextOne)
{
    LoadLevels(Talmor_LevelData_DefaultLevels());
    Run("MapRotation.AddMap Quarry COOP TL=600");
    Run("MapRotation.AddMap TestLevel1 COOP TL=300");
    Run("MapRotation.AddMap TestLevel2 COOP TL=15");
    g_xLobby.bInitialised = true;
    ReturnFromMatch(KELTO_LOBBY_STATE_PRE_GAME);
    ASSERT_EQ(1u, Talmor_MapRotation::GetRotationIndex());
    g_xLobby.bUpdateDone = true;
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_STARTING_GAME);
    Talmor_DedicatedLobby::Update();
    ASSERT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetPendingState());
    EXPECT_TRUE(Talmor_MapRotation::IsMatchRunning());

    EXPECT_EQ(std::vector<std::string>{"Next map will be Test Level Two (COOP)"}, Run("MapRotation.RotateMapIndex 2"));
    EXPECT_EQ(300u, Talmor_Multiplayer_GameRules::GetTimeLimitSecs());
    EXPECT_EQ(Kelto_GetHashID("TestLevel1"), Talmor_MapRotation::GetCurrentEntry()->uLevelID);

    ReturnFromMatch(KELTO_LOBBY_STATE_PRE_GAME);
    EXPECT_FALSE(Talmor_MapRotation::IsMatchRunning());
    EXPECT_EQ(2u, Talmor_MapRotation::GetRotationIndex());
    EXPECT_EQ(15u, Talmor_Multiplayer_GameRules::GetTimeLimitSecs());
}

// A quit while the lobby module waits to be initialised again (the lobby not yet back in its
// pre-game state, which a loaded machine can take many frames to reach) shuts nothing down, and
// the next return from a match with the module up does not initialise it a second time.
TEST_F(DedicatedLobbyTest, LeavingWhileTheLobbyIsAwaitedShutsNothingDown)
{
    ReturnFromMatch(KELTO_LOBBY_STATE_POST_GAME);
    ASSERT_TRUE(Talmor_DedicatedLobby::IsWaitingForLobbyReinitialise());
    Talmor_DedicatedLobby::Exit();
    EXPECT_EQ(std::vector<std::string>(), g_xLobby.asCalls);
    EXPECT_FALSE(Talmor_DedicatedLobby::IsWaitingForLobbyReinitialise());

    g_xLobby.bInitialised = true;
    ReturnFromMatch(KELTO_LOBBY_STATE_PRE_GAME);
    Talmor_DedicatedLobby::Update();
    EXPECT_EQ(std::vector<std::string>({"ClearMatchStarted", "ResetMatchStart", "Update"}), g_xLobby.asCalls);
}

TEST_F(DedicatedLobbyTest, EnterPrintsAndAnInvalidSubStateIsReported)
{
    IO().TakeLines();
    Talmor_DedicatedLobby::Enter(TALMOR_CORESTATE_STARTUP);
    EXPECT_EQ(std::vector<std::string>({"Entering Dedicated Lobby"}), IO().TakeLines());

    Talmor_DedicatedLobby::ResetState();
    Talmor_DedicatedLobby::Update();
    EXPECT_NE(std::string::npos, TakeReports().find("Shouldnt get here!"));
}
} // namespace
