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
#include "support/kelto_test_lobby.h"

namespace
{
typedef Kelto_TestLobby TestLobby;

const u32 COOP_MAP = Kelto_GetHashID("Alpha");
const u32 ROLES_MAP = Kelto_GetHashID("Roles");

std::vector<u8> Bytes(const Kelto_Lobby_Attributes& rxAttributes)
{
    std::vector<u8> auc(Kelto_Lobby_Attributes::kuSize);
    rxAttributes.Write(auc.data());
    return auc;
}

f32 StartTimeOf(const Kelto_Lobby_Attributes& rxAttributes)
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
        LoadLevels({TestLevel("Alpha", 0), TestLevel("Roles", 3)});
        Talmor_Core::ResetState();
        Talmor_Core::SetNumLocalPlayers(0);
        Kelto_Lobby_System::ResetState();
        Talmor_FrontEnd_Lobby::ResetState();
        Kelto_NetLinkManager::Initialise();
        ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
        for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++u)
            Kelto_NetLinkManager::Update();
        ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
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
        m_pxLobby.reset();
        Kelto_Lobby_System::ResetState();
        Kelto_NetLinkManager::Shutdown();
        Talmor_Core::ResetState();
        LevelDataTest::TearDown();
    }

    // A dedicated host's lobby in "Pre Game" with the frontend initialised on it.
    void Host(u32 uPlayers, u32 uMaxPlayers = 2)
    {
        m_pxLobby = std::make_unique<TestLobby>(uMaxPlayers);
        m_pxLobby->InitialisePlayers();
        m_pxLobby->SetNumTeams(1);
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
        xData.uClientID = 100 + m_pxLobby->GetNumPlayers();
        xData.uGUID = xData.uClientID;
        xData.ucTeam = 0;
        return m_pxLobby->AddPlayer(xData);
    }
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
        Kelto_Timers::UpdateSyncedTime(Kelto_Timers::GetSyncedTime() + fSeconds, 0.0f, true);
        return Talmor_FrontEnd_Lobby::Update();
    }
    const Kelto_Lobby_Attributes& Published() const { return m_pxLobby->GetAttributes(); }

    std::unique_ptr<TestLobby> m_pxLobby;
};
} // namespace

// The record a dedicated, ranked host publishes, byte for byte: attributes 0 to 4,
// then the rules block.
TEST_F(FrontEndLobbyTest, PublishedRecordOfADedicatedRankedHost)
{
    Kelto_Lobby_System::SetUsingRankedLobbies(true);
    Host(0, 1);
    Talmor_FrontEnd_Lobby::SetTimeLimit(600);
    Talmor_FrontEnd_Lobby::SetScoreLimit(50);
    Talmor_FrontEnd_Lobby::ApplyMapAndTeams();
    const u8 m0 = (u8)COOP_MAP, m1 = (u8)(COOP_MAP >> 8), m2 = (u8)(COOP_MAP >> 16), m3 = (u8)(COOP_MAP >> 24);
    const u8 s = (u8)Kelto_Lobby_System::GetMeritSkill();
    const std::vector<u8> aucExpected = {
        0x36, 0x00, 0x03, 0x00, // game ID 54, ranked, public
        0x00, 0x00, 0x00, 0x00, // game type
        s, 0x00, 0x00, 0x00,    // skill
        0x01, 0x00, 0x00, 0x00, // maximum players
        m0, m1, m2, m3,         // map
        0x01, 0x00, 0x01, 0x00, // dedicated, no challenge, bullet drop, no friendly fire
        0x58, 0x02, 0x00, 0x00, // time limit 600
        0x32, 0x00, 0x00, 0x00, // score limit 50
        0x05, 0x00, 0x00, 0x00, // respawn 5 s
        0x00, 0x00, 0x00, 0x00, // no countdown
        0x00, 0x00, 0x00, 0x00, // wind
        0x75, 0x8F, 0xBE, 0xBF, // difficulty
        0x00, 0x00, 0x00, 0x00, // not written
    };
    EXPECT_EQ(aucExpected, Bytes(Published()));
    EXPECT_EQ(600u, Talmor_Multiplayer_GameRules::GetTimeLimitSecs());
    EXPECT_EQ(50u, Talmor_Multiplayer_GameRules::GetScoreLimit());
}

// Settings stored before hosting (the operator's maximum, the rotation's limits) are
// still there once the lobby frontend is initialised on a server.
TEST_F(FrontEndLobbyTest, InitialiseKeepsTheHostSettingsWithoutTheGameFrontend)
{
    Talmor_FrontEnd_Lobby::ResetHostSettings();
    Talmor_FrontEnd_Lobby::SetMaxPlayers(1);
    Talmor_FrontEnd_Lobby::SetTimeLimit(600);
    Talmor_FrontEnd_Lobby::SetScoreLimit(50);
    Host(0, 1);
    EXPECT_EQ(1u, Talmor_FrontEnd_Lobby::GetMaxPlayers());
    EXPECT_EQ(600u, Talmor_FrontEnd_Lobby::GetTimeLimitSeconds());
    EXPECT_EQ(50u, Talmor_FrontEnd_Lobby::GetScoreLimit());
}

TEST_F(FrontEndLobbyTest, SetMaxPlayersStoresOnlyOneOrTwo)
{
    const struct
    {
        u32 uValue;
        u32 uAfter;
    } axCases[] = {{0, 2}, {1, 1}, {2, 2}, {3, 2}};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.uValue);
        Talmor_FrontEnd_Lobby::ResetHostSettings();
        Talmor_FrontEnd_Lobby::SetMaxPlayers(c.uValue);
        EXPECT_EQ(c.uAfter, Talmor_FrontEnd_Lobby::GetMaxPlayers());
    }
}

TEST_F(FrontEndLobbyTest, CanStartGameTable)
{
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::CanStartGame()) << "no lobby";
    Host(1);
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::CanStartGame()) << "one player";
    AddPlayer();
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::CanStartGame()) << "two players";

    // The lobby refuses to start (a non-dedicated host with an empty team).
    Kelto_Lobby_System::SetHostingDedicatedServer(false);
    m_pxLobby->SetNumTeams(2);
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::CanStartGame()) << "teams refused";
    m_pxLobby->SetNumTeams(1);
    Kelto_Lobby_System::SetHostingDedicatedServer(true);

    // Roles matter only on a map of game type 3.
    Talmor_FrontEnd_Lobby::SetMap(ROLES_MAP);
    const struct
    {
        u8 ucFirst;
        u8 ucSecond;
        bool bCanStart;
    } axRoles[] = {{0, 0, false}, {1, 1, false}, {2, 1, false}, {2, 2, false}, {0, 1, true}, {1, 0, true}};
    for (const auto& c : axRoles)
    {
        SCOPED_TRACE(testing::Message() << "roles " << (int)c.ucFirst << " " << (int)c.ucSecond);
        SetRoles(c.ucFirst, c.ucSecond);
        EXPECT_EQ(c.bCanStart, Talmor_FrontEnd_Lobby::CanStartGame());
    }
    Talmor_FrontEnd_Lobby::SetMap(COOP_MAP);
    SetRoles(0, 0);
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::CanStartGame()) << "same roles on a map without roles";

    Talmor_LevelList::Clear();
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::CanStartGame()) << "no maps";
}

// Two ready players start the countdown and publish its end; one turning unready
// clears it; ready again, the lobby starts when it runs out.
TEST_F(FrontEndLobbyTest, CountdownPublishesResetsAndStarts)
{
    Host(2);
    EXPECT_FALSE(Frame(0.3f));
    EXPECT_EQ(0.0f, StartTimeOf(Published()));

    SetReady(true);
    const f32 fReadyAt = Kelto_Timers::GetSyncedTime() + 0.3f;
    EXPECT_FALSE(Frame(0.3f));
    EXPECT_FLOAT_EQ(fReadyAt + 5.0f, StartTimeOf(Published()));

    m_pxLobby->GetPlayer(1)->SetReady(0);
    EXPECT_FALSE(Frame(0.3f));
    EXPECT_EQ(0.0f, StartTimeOf(Published()));

    SetReady(true);
    EXPECT_FALSE(Frame(0.3f));
    const f32 fDeadline = StartTimeOf(Published());
    EXPECT_FLOAT_EQ(Kelto_Timers::GetSyncedTime() + 5.0f, fDeadline);
    EXPECT_FALSE(Frame(4.9f));
    EXPECT_EQ(KELTO_LOBBY_STATE_PRE_GAME, Kelto_Lobby_System::GetState());
    Frame(0.2f);
    EXPECT_EQ(KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS, Kelto_Lobby_System::GetState());
}

// While the lobby is already on its way into a game the countdown starts nothing.
TEST_F(FrontEndLobbyTest, NoStartWhileTheLobbyIsStarting)
{
    Host(2);
    SetReady(true);
    Frame(0.3f);
    for (u32 uState : {KELTO_LOBBY_STATE_MIGRATING_PREGAME, KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS,
                       KELTO_LOBBY_STATE_REGISTERING, KELTO_LOBBY_STATE_INITIALISING_GAME,
                       KELTO_LOBBY_STATE_STARTING_GAME, KELTO_LOBBY_STATE_PLAYING_GAME})
    {
        SCOPED_TRACE(uState);
        Kelto_Lobby_System::SetLobbyState(uState);
        Frame(6.0f);
        EXPECT_EQ(uState, Kelto_Lobby_System::GetState());
    }
}

// Changes reach the lobby at most every 0.25 s of synchronised time.
TEST_F(FrontEndLobbyTest, PublicationIsRateLimited)
{
    Host(1);
    Frame(0.3f);
    Talmor_FrontEnd_Lobby::SetScoreLimit(7);
    Frame(0.1f);
    Talmor_FrontEnd_LobbyGameRules xRules;
    xRules.Read(Published().aucBlock);
    EXPECT_EQ(0u, xRules.uScoreLimit);
    Frame(0.1f);
    xRules.Read(Published().aucBlock);
    EXPECT_EQ(0u, xRules.uScoreLimit);
    Frame(0.1f);
    xRules.Read(Published().aucBlock);
    EXPECT_EQ(7u, xRules.uScoreLimit);
}

// The match counts as started once the lobby has spent more than 1.0 s starting,
// not at 1.0 s.
TEST_F(FrontEndLobbyTest, MatchStartsAfterTheGrace)
{
    Host(2);
    Kelto_TestClock xClock;
    Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PLAYING_GAME);
    // Frames short enough not to be clamped, exact in binary.
    for (u32 u = 0; u < 8; ++u)
    {
        xClock.StepFrames(1, 0.125f);
        Kelto_Lobby_System::Update();
    }
    ASSERT_EQ(KELTO_LOBBY_STATE_PLAYING_GAME, Kelto_Lobby_System::GetState());
    ASSERT_FLOAT_EQ(1.0f, Kelto_Lobby_System::GetTimeInState());
    EXPECT_FALSE(Frame(0.0f));
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::IsMatchStarted());

    xClock.StepFrames(1, 0.0625f);
    Kelto_Lobby_System::Update();
    EXPECT_TRUE(Frame(0.0f));
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::IsMatchStarted());
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::HasFailed());
    Talmor_FrontEnd_Lobby::ClearMatchStarted();
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::IsMatchStarted());
}

// A dropped link fails the lobby at once and until the next Initialise.
TEST_F(FrontEndLobbyTest, DroppedLinkFailsUntilInitialise)
{
    Host(2);
    EXPECT_FALSE(Frame(0.1f));
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::HasFailed());
    Kelto_NetLinkManager::Disconnect();
    for (u32 u = 0; u < 10 && Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++u)
        Kelto_NetLinkManager::Update();
    EXPECT_TRUE(Frame(0.1f));
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::HasFailed());
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::HasFailed());
    Talmor_FrontEnd_Lobby::Initialise();
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::HasFailed());
}

TEST_F(FrontEndLobbyTest, BuildSearchCriteriaSkipsAnySlots)
{
    Host(0);
    Talmor_FrontEnd_Lobby::SetSearchFilter(1, 0);
    Talmor_FrontEnd_Lobby::SetSearchFilter(4, (s32)COOP_MAP);
    Kelto_Lobby_SearchCriterion axCriteria[TALMOR_LOBBY_NUM_ATTRIBUTES];
    ASSERT_EQ(3u, Talmor_FrontEnd_Lobby::BuildSearchCriteria(axCriteria, TALMOR_LOBBY_NUM_ATTRIBUTES));
    EXPECT_EQ(0u, axCriteria[0].uKey);
    EXPECT_EQ(0x20036, axCriteria[0].iValue);
    EXPECT_EQ(1u, axCriteria[1].uKey);
    EXPECT_EQ(0, axCriteria[1].iValue);
    EXPECT_EQ(4u, axCriteria[2].uKey);
    EXPECT_EQ((s32)COOP_MAP, axCriteria[2].iValue);
    for (const Kelto_Lobby_SearchCriterion& rx : axCriteria)
        EXPECT_EQ(0u, rx.uComparison);
}

// A client reads a hostile host's record: the unknown game type is not taken, an
// unknown map gives no level and nothing reads out of bounds.
TEST_F(FrontEndLobbyTest, HostileRecordReadOnAClient)
{
    Talmor_Settings::SetGameType(0);
    Kelto_Lobby_Attributes xAttributes;
    xAttributes.auValues[0] = 0x20036;
    xAttributes.auValues[1] = 200;
    xAttributes.auValues[3] = 2;
    xAttributes.auValues[4] = 0xDEADBEEF;
    std::memset(xAttributes.aucBlock, 0xFF, sizeof(xAttributes.aucBlock));
    Talmor_Settings::SetLevel("envs\\Kept\\Kept");
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::ReadLobbyAttributes(xAttributes));
    EXPECT_EQ(0u, Talmor_FrontEnd_Lobby::GetHostSettings().ucGameType);
    EXPECT_EQ(0u, Talmor_Settings::GetGameType());
    EXPECT_EQ(0u, Talmor_FrontEnd_Lobby::GetMinPlayers(200) + Talmor_FrontEnd_Lobby::GetMaxScoreLimit(200));
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::CanSelectRole());
    EXPECT_STREQ("envs\\Kept\\Kept", Talmor_Settings::GetLevel());

    // A known type and map are applied.
    xAttributes.auValues[1] = 0;
    xAttributes.auValues[4] = COOP_MAP;
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::ReadLobbyAttributes(xAttributes));
    EXPECT_STREQ("envs\\EnvAlpha\\Alpha.pc", Talmor_Settings::GetLevel());
    EXPECT_EQ(COOP_MAP, Talmor_FrontEnd_Lobby::GetHostSettings().uMap);
}
