// The lobby frontend's host settings, publication, countdown and start checks.

#include "project/talmor/game/independent/frontend/talmor_frontend_lobby_fixture.h"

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
    // A team the local player held before is not kept: a co-op lobby gives none.
    Talmor_Settings::SetLocalTeam(1);
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::ReadLobbyAttributes(xAttributes));
    EXPECT_EQ(Talmor_Settings::NO_LOCAL_TEAM, Talmor_Settings::GetLocalTeam());
}

// A client plays by the host's rules: friendly fire, bullet drop and wind reach the game's
// settings; use-wind follows the strength kept, and a strength past 3 is not taken.
TEST_F(FrontEndLobbyTest, AClientTakesTheHostsRulesIntoTheSettings)
{
    struct Case
    {
        const char* szName;
        bool bFriendlyFire;
        bool bBulletDrop;
        u32 uWind;
        u32 uExpectedWind;
    };
    const Case axCases[] = {
        {"friendly fire, no bullet drop, wind 2", true, false, 2, 2},
        {"the defaults", false, true, 0, 0},
        {"a strength past 3 keeps the last one", true, true, 9, 0},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_Settings::ResetState();
        Talmor_FrontEnd_LobbyGameRules xRules;
        xRules.bFriendlyFire = x.bFriendlyFire;
        xRules.bBulletDrop = x.bBulletDrop;
        xRules.uWindSpeedStrength = x.uWind;
        Kelto_Lobby_Attributes xAttributes;
        xAttributes.auValues[3] = 2;
        xAttributes.auValues[4] = COOP_MAP;
        xRules.Write(xAttributes.aucBlock);
        EXPECT_TRUE(Talmor_FrontEnd_Lobby::ReadLobbyAttributes(xAttributes));
        EXPECT_EQ(x.bFriendlyFire, Talmor_Settings::IsFriendlyFireOn());
        EXPECT_EQ(x.bBulletDrop, Talmor_Settings::UseBulletDrop());
        EXPECT_EQ(x.uExpectedWind, Talmor_Settings::GetWindSpeedStrength());
        EXPECT_EQ(x.uExpectedWind != 0, Talmor_Settings::UseWind());
    }
    Talmor_Settings::ResetState();
}
