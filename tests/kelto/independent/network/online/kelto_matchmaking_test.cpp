// Automatch: how many players a hosted lobby waits for, the falling
// thresholds, the scoring and choice of search results, and the state walk
// over the lobby system with a platform lobby the test steers.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../kelto_nettransport_test_support.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/online/api/kelto_netapimanager.h"
#include "kelto/independent/network/online/kelto_lan_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_matchmaking.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// The registrar below files SteeredLobbyAPI under this hash, and MatchmakingWalkTest redirects the
// LAN hash to it, so the two uses have to agree.
const u32 TEST_LOBBYAPI_HASH = 0x7E570122u;
const u32 MATCHMAKING_LOOPBACK = 0x0100007Fu;

// What the steered platform lobby finds and how it names servers.
struct Platform
{
    std::vector<Kelto_Lobby_SearchResult> axResults;
    u64 uOwnServerID = 0;
};
// Kept global because the class factory creates the lobby object in the walk tests, so a test has
// no handle to pass data through. Both fixtures reset it in SetUp.
Platform g_xPlatform;

// The address is the same for each result, so the port is what tells two results apart and what
// makes their server IDs differ. Attributes and the blacklist flag keep their defaults; tests set
// them afterwards.
Kelto_Lobby_SearchResult Result(u32 uPlayers, u32 uMaxPlayers, u16 usPing, u16 usPort)
{
    Kelto_Lobby_SearchResult xResult;
    xResult.xAddress = Kelto_NetAddress(MATCHMAKING_LOOPBACK);
    xResult.usPort = usPort;
    xResult.uNumPlayers = uPlayers;
    xResult.uMaxPlayers = uMaxPlayers;
    xResult.usPing = usPing;
    return xResult;
}

// Turns a search into a copy of g_xPlatform. Starting and cancelling do nothing, and the first
// UpdateSearch already delivers the results, so a walk through the search states needs no network
// replies.
class SteeredLobbyAPI : public Kelto_LAN_LobbyAPI
{
public:
    u32 GetClassHash() const override { return TEST_LOBBYAPI_HASH; }
    void StartSearch(u32) override {}
    void CancelSearch() override {}
    bool UpdateSearch() override
    {
        // The count is not checked here, so a test has to keep axResults within what the lobby
        // system allocated.
        const u32 uCount = static_cast<u32>(g_xPlatform.axResults.size());
        for (u32 u = 0; u < uCount; ++u)
            *Kelto_Lobby_System::GetWritableSearchResult(u) = g_xPlatform.axResults[u];
        Kelto_Lobby_System::SetNumSearchResults(uCount);
        return true;
    }
    u64 GetOwnServerID() override { return g_xPlatform.uOwnServerID; }
    // Built from the address and port alone, so a test can compute the ID of a result itself and
    // place its own ID just above or below it.
    u64 GetServerID(const Kelto_Lobby_SearchResult& xResult) override
    {
        return Kelto_Lobby_MakeServerID(xResult.xAddress.m_uAddress, xResult.usPort);
    }
};
// Registration happens during static initialisation, hence before a fixture's SetUp asks for a
// redirect to this hash.
const Kelto_OnlineAPI_Registrar<Kelto_LobbyAPI, SteeredLobbyAPI> s_xSteered(TEST_LOBBYAPI_HASH);

std::vector<u32> g_auStateEvents;
// Makes the create hook below do nothing, which leaves the lobby system without a lobby.
bool g_bCreateFails = false;
bool RecordEventMatchmaking(u32 uEvent, const void* pData)
{
    // The event kind is tested before the data is read, because the pointer is treated as a u32
    // just for state changes. The mask keeps the low 16 bits, so that entries compare equal to
    // plain state constants.
    if (uEvent == KELTO_MATCHMAKING_EVENT_STATE_CHANGED)
        g_auStateEvents.push_back(*static_cast<const u32*>(pData) & 0xFFFF);
    return true;
}

// The initialisers are positional and must follow the member order of the struct. The fourth hook
// returns a constant 1, so it takes nothing off a quality, and the tests can expect values that
// come from ping or skill alone. The third reads attribute 2, the one the ranked skill test
// writes.
const Kelto_Matchmaking_ProjectHooks kxMatchmakingHooks = {
    [](u32, Kelto_Lobby_SearchCriterion* pxCriteria, u32& ruCount) {
        pxCriteria[0] = Kelto_Lobby_SearchCriterion{0, 0, 7};
        ruCount = 1;
    },
    [] {
        if (!g_bCreateFails)
            Kelto_Lobby_System::CreateLobby(4, 0, 2, nullptr);
    },
    [](const Kelto_Lobby_Attributes& xAttributes) { return static_cast<int>(xAttributes.auValues[2]); },
    [](const Kelto_Lobby_Attributes&) { return 1.0f; },
    nullptr,
};

// Matchmaking over lobby objects and search results the test sets up, without a link.
class MatchmakingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The IO factory is set before the console starts, so that the console's output goes to
        // the test's object.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        m_pxClock = std::make_unique<Kelto_TestClock>();
        g_xPlatform = Platform();
        g_auStateEvents.clear();
        // The reset precedes the hooks and Initialise so that thresholds and hosting time from an
        // earlier test don't carry over.
        Kelto_Matchmaking_System::ResetForTest();
        Kelto_Matchmaking_System::SetProjectHooks(kxMatchmakingHooks);
        Kelto_Matchmaking_System::Initialise(nullptr);
        // SetResults writes straight into this storage, so it has to exist before a test body
        // runs.
        Kelto_Lobby_System::AllocateSearchResults();
    }
    void TearDown() override
    {
        Kelto_Matchmaking_System::ResetForTest();
        Kelto_Matchmaking_System::SetProjectHooks(Kelto_Matchmaking_ProjectHooks());
        // The lobby system holds a raw pointer to m_pxLobby, so it lets go of it before the object
        // is destroyed. The same order applies in HostLobby.
        Kelto_Lobby_System::SetLobby(nullptr);
        if (m_pxLobby)
            m_pxLobby->PreDestruction();
        m_pxLobby.reset();
        m_pxAPI.reset();
        Kelto_Lobby_System::FreeSearchResults();
        Kelto_Lobby_System::ResetState();
        m_pxClock.reset();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
    }
    // A lobby hosted here with this many players.
    void HostLobby(u32 uMaxPlayers, u32 uPlayers)
    {
        // A test may host several times. The old lobby is detached, told of its destruction and
        // then replaced by the assignment below.
        Kelto_Lobby_System::SetLobby(nullptr);
        if (m_pxLobby)
            m_pxLobby->PreDestruction();
        m_pxLobby = std::make_unique<Kelto_LAN_Lobby>(uMaxPlayers, 0, Kelto_Lobby_Attributes(), 0);
        m_pxLobby->InitialisePlayers();
        Kelto_Lobby_System::SetHost(true);
        Kelto_Lobby_System::SetLobby(m_pxLobby.get());
        for (u32 u = 0; u < uPlayers; ++u)
            AddPlayer();
    }
    void AddPlayer()
    {
        Kelto_Lobby_PlayerData xData;
        // The ID grows with the player count, giving 100, 101, 102 and so on, so players added in
        // a row get distinct IDs.
        xData.uClientID = 100 + m_pxLobby->GetNumPlayers();
        xData.iSlotType = 1;
        // In a helper this assertion leaves just the helper; the calling test goes on with the
        // failure recorded.
        ASSERT_NE(m_pxLobby->AddPlayer(xData), nullptr);
    }
    void SetResults(const std::vector<Kelto_Lobby_SearchResult>& axResults)
    {
        // Overwrites whole entries, blacklist flags included, so calling it again with an edited
        // vector replaces what the slots held. No search runs.
        for (u32 u = 0; u < axResults.size(); ++u)
            *Kelto_Lobby_System::GetWritableSearchResult(u) = axResults[u];
        Kelto_Lobby_System::SetNumSearchResults(static_cast<u32>(axResults.size()));
    }
    // Frames of an eighth of a second, so that the sums of frame times are exact.
    void Seconds(f32 fSeconds)
    {
        // The added half rounds to the nearest frame: 1 s gives 8.5 and so 8 frames, and 0.125 s
        // gives 1.5 and so 1 frame.
        const u32 uFrames = static_cast<u32>(fSeconds * 8.0f + 0.5f);
        for (u32 u = 0; u < uFrames; ++u)
        {
            // The clock moves first, so that Update sees the time of the frame it belongs to.
            m_pxClock->StepFrames(1, 0.125f);
            Kelto_Matchmaking_System::Update();
        }
    }
    std::unique_ptr<Kelto_TestClock> m_pxClock;
    std::unique_ptr<Kelto_LAN_Lobby> m_pxLobby;
    // Created just by the tests that pick lobbies, since comparing hosts needs server IDs.
    std::unique_ptr<SteeredLobbyAPI> m_pxAPI;
};
} // namespace

TEST_F(MatchmakingTest, AHostDemandsAFullLobbyThenLowersItsDemandOverTime)
{
    struct Case
    {
        const char* szName;
        u32 uMin, uMax;
        f32 fAt;
        u32 uSufficient;
    };
    // The expected counts fit a straight line from uMax at 60 s down to uMin at 90 s. At 75 s,
    // half way, that is 12 - 6 / 2 = 9. With uMin equal to uMax the line is flat.
    const Case axCases[] = {
        {"defaults at 10 s", 6, 12, 10.0f, 12},  {"defaults at 60 s", 6, 12, 60.0f, 12},
        {"defaults at 75 s", 6, 12, 75.0f, 9},       {"defaults at 90 s", 6, 12, 90.0f, 6},
        {"defaults at 120 s", 6, 12, 120.0f, 6},     {"the game's at 10 s", 2, 2, 10.0f, 2},
        {"the game's at 75 s", 2, 2, 75.0f, 2},      {"the game's at 120 s", 2, 2, 120.0f, 2},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        // Hosting time adds up across calls of Seconds, so without a reset the 60 s case would
        // start at the 10 s the first case left behind.
        Kelto_Matchmaking_System::ResetForTest();
        Kelto_Matchmaking_System::Initialise(nullptr);
        Kelto_Matchmaking_System::SetMinMaxPlayers(rxCase.uMin, rxCase.uMax);
        HostLobby(12, 1);
        Seconds(rxCase.fAt);
        // An exact comparison of floats works here because 0.125 and its sums up to 120 have exact
        // binary forms.
        EXPECT_EQ(Kelto_Matchmaking_System::GetHostingAttemptTime(), rxCase.fAt);
        EXPECT_EQ(Kelto_Matchmaking_System::GetSufficientPlayers(), rxCase.uSufficient);
        EXPECT_EQ(Kelto_Matchmaking_System::GetAutomatchOpenSlots(), rxCase.uSufficient - 1) << "one player is in";
    }
}

TEST_F(MatchmakingTest, AGameLobbyHasEnoughPlayersWhenFullOrFiveSecondsAfterTheLastJoin)
{
    Kelto_Matchmaking_System::SetMinMaxPlayers(2, 2);
    HostLobby(2, 1);
    Seconds(1.0f);
    EXPECT_FALSE(Kelto_Matchmaking_System::HasEnoughPlayers());
    AddPlayer();
    Seconds(0.125f);
    EXPECT_TRUE(Kelto_Matchmaking_System::HasEnoughPlayers()) << "full";

    // Four slots with two players meet the demand of 2 without filling the lobby, so this time the
    // wait after the last join decides.
    HostLobby(4, 1);
    Seconds(1.0f);
    AddPlayer();
    // This one frame lets Update notice the new player. The wait is counted from here, so the 40
    // frames that follow bring it to exactly 5 s.
    Seconds(0.125f);
    Seconds(5.0f);
    EXPECT_FALSE(Kelto_Matchmaking_System::HasEnoughPlayers()) << "exactly 5 s after the join";
    // The comparison is strict: 5 s is not enough, and one more frame makes it 5.125 s.
    Seconds(0.125f);
    EXPECT_TRUE(Kelto_Matchmaking_System::HasEnoughPlayers());
}

TEST_F(MatchmakingTest, ThresholdsFallByTheirIncrementsToTheirFloors)
{
    // Quality falls by 0.15 a step and reaches 0 at the sixth. The host score falls by 3: 8, 5, 2,
    // and then 0 instead of -1.
    const f32 afMQT[] = {0.75f, 0.6f, 0.45f, 0.3f, 0.15f, 0.0f, 0.0f};
    const s32 aiHostScore[] = {5, 2, 0, 0, 0, 0, 0};
    EXPECT_FLOAT_EQ(Kelto_Matchmaking_System::GetMatchQualityThreshold(), 0.9f);
    EXPECT_EQ(Kelto_Matchmaking_System::GetHostScoreThreshold(), 8);
    for (u32 u = 0; u < 7; ++u)
    {
        SCOPED_TRACE(u);
        Kelto_Matchmaking_System::RelaxThresholds();
        EXPECT_NEAR(Kelto_Matchmaking_System::GetMatchQualityThreshold(), afMQT[u], 1e-6f);
        // The tolerance above would accept a tiny negative value left by repeated subtraction, so
        // the floor at 0 gets its own check.
        EXPECT_GE(Kelto_Matchmaking_System::GetMatchQualityThreshold(), 0.0f);
        EXPECT_EQ(Kelto_Matchmaking_System::GetHostScoreThreshold(), aiHostScore[u]);
    }
    Kelto_Matchmaking_System::ResetThresholds();
    Kelto_Matchmaking_System::SetMinMatchQuality(0.5f);
    // From 0.9 again, the third step would give 0.45, and the minimum of 0.5 holds it.
    const f32 afFloored[] = {0.75f, 0.6f, 0.5f, 0.5f};
    for (f32 f : afFloored)
    {
        Kelto_Matchmaking_System::RelaxThresholds();
        EXPECT_NEAR(Kelto_Matchmaking_System::GetMatchQualityThreshold(), f, 1e-6f);
    }
}

TEST_F(MatchmakingTest, PingQualityFollowsTheCutoffsAndAMeasuredLANSearch)
{
    struct Case
    {
        s16 sPing;
        f32 fQuality;
    };
    // Quality is 1 up to a ping of 50 and 0 from 250 on, with a linear fall between: 150 gives 1 -
    // 100 / 200 = 0.5. The negative values are special codes with fixed qualities, not times.
    const Case axCases[] = {{0, 1.0f}, {50, 1.0f}, {150, 0.5f}, {250, 0.0f}, {900, 0.0f}, {-1, 0.8f}, {-2, 0.8f}, {-3, 0.0f}};
    for (const Case& rxCase : axCases)
        EXPECT_FLOAT_EQ(Kelto_Matchmaking_System::GetPingQuality(rxCase.sPing), rxCase.fQuality) << rxCase.sPing;
    {
        // The capture collects the assert's text so that the test can look for it. The call still
        // returns a quality, 0.
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Kelto_Matchmaking_System::GetPingQuality(-4), 0.0f);
        EXPECT_TRUE(xCapture.Has("Invalid ping"));
    }
    // A result that a search left without a ping reads as -1.
    EXPECT_EQ(Result(0, 4, 0xFFFF, 1).GetPing(), -1);

    // While this LAN lobby object exists with its search complete, an unknown ping scores 1
    // instead of 0.8. It therefore has to stay in scope through the checks below.
    Kelto_LAN_LobbyAPI xLAN;
    EXPECT_TRUE(xLAN.IsSearchComplete());
    EXPECT_FLOAT_EQ(Kelto_Matchmaking_System::GetPingQuality(-1), 1.0f);
    EXPECT_FLOAT_EQ(Kelto_Matchmaking_System::GetPingQuality(-2), 0.8f) << "only the unknown ping changes";
}

TEST_F(MatchmakingTest, RankedSkillQualityFallsWithTheSkillGap)
{
    struct Case
    {
        u32 uLobbySkill;
        f32 fQuality;
    };
    // Our skill is 0; the worst skill match scores 0.4.
    const Case axCases[] = {{0, 1.0f}, {10, 0.7f}, {20, 0.4f}, {0x80000000u, 0.4f}};
    Kelto_Lobby_System::SetUsingRankedLobbies(true);
    Kelto_TestAssertCapture xCapture;
    for (const Case& rxCase : axCases)
    {
        // A ping of 10 has quality 1, so it can't hide the effect of the skill.
        Kelto_Lobby_SearchResult xResult = Result(1, 4, 10, 1);
        xResult.xAttributes.auValues[2] = rxCase.uLobbySkill;
        EXPECT_FLOAT_EQ(Kelto_Matchmaking_System::GetMatchQuality(xResult), rxCase.fQuality) << rxCase.uLobbySkill;
    }
    EXPECT_TRUE(xCapture.Has("invalid lobby skill"));
    Kelto_Lobby_System::SetUsingRankedLobbies(false);
    // The skill gap of 20 would give 0.4 if it still counted, so 0.5 can come just from the ping
    // of 150.
    Kelto_Lobby_SearchResult xResult = Result(1, 4, 150, 1);
    xResult.xAttributes.auValues[2] = 20;
    EXPECT_FLOAT_EQ(Kelto_Matchmaking_System::GetMatchQuality(xResult), 0.5f) << "unranked: the ping alone";
}

TEST_F(MatchmakingTest, PickBestLobbySkipsBlacklistedFullAndLowerQualityResults)
{
    m_pxAPI = std::make_unique<SteeredLobbyAPI>();
    Kelto_TestAssertCapture xCapture;
    // KELTO_LOBBY_MAX_SEARCH_RESULTS means that nothing was picked. A caller must test for it
    // before using the return value as an index.
    EXPECT_EQ(Kelto_Matchmaking_System::PickBestLobby(), KELTO_LOBBY_MAX_SEARCH_RESULTS);
    EXPECT_EQ(xCapture.Count(), 0u) << "no results is no fault:\n" << xCapture.Text();

    // The return value is an index, one less than the port used here. By the linear fall, a ping
    // of 240 scores 0.05 and one of 100 scores 0.75.
    std::vector<Kelto_Lobby_SearchResult> axResults = {
        Result(1, 4, 10, 1),  // blacklisted
        Result(4, 4, 10, 2),  // full
        Result(1, 4, 240, 3), // ping too poor for the threshold
        Result(2, 4, 100, 4), // quality 0.75
        Result(1, 4, 40, 5),  // quality 1
    };
    axResults[0].bBlacklisted = true;
    SetResults(axResults);
    EXPECT_EQ(Kelto_Matchmaking_System::PickBestLobby(), 4u) << "the result with port 5";
    EXPECT_TRUE(xCapture.Has("why are search results returning full lobbies?"));
    axResults[4].bBlacklisted = true;
    SetResults(axResults);
    EXPECT_EQ(Kelto_Matchmaking_System::PickBestLobby(), KELTO_LOBBY_MAX_SEARCH_RESULTS) << "0.75 is below 0.9";
    // One step takes the threshold from 0.9 to 0.75, which the result with port 4 just meets. The
    // one with ping 240 stays far below.
    Kelto_Matchmaking_System::RelaxThresholds();
    EXPECT_EQ(Kelto_Matchmaking_System::PickBestLobby(), 3u);
}

TEST_F(MatchmakingTest, OfTwoHostsWithEqualCountsOnlyTheHigherServerIDMoves)
{
    m_pxAPI = std::make_unique<SteeredLobbyAPI>();
    // Hosting with two players matters: the candidate is now weighed against our own lobby and not
    // on its quality alone.
    HostLobby(4, 2);
    const Kelto_Lobby_SearchResult xEqual = Result(2, 4, 10, 7);
    const u64 uTheirs = Kelto_Lobby_MakeServerID(MATCHMAKING_LOOPBACK, 7);
    struct Case
    {
        const char* szName;
        u32 uTheirPlayers;
        u64 uOwnID;
        u32 uPicked;
    };
    // Two hosts can find each other at the same time. Comparing IDs on equal counts lets one move
    // while the other stays, so they don't swap places. An equal ID also moves. With unequal
    // counts the ID has no say: 3 players against our 2 win even when our ID is lower.
    const Case axCases[] = {
        {"equal counts, higher own ID", 2, uTheirs + 1, 0},
        {"equal counts, the same ID", 2, uTheirs, 0},
        {"equal counts, lower own ID", 2, uTheirs - 1, KELTO_LOBBY_MAX_SEARCH_RESULTS},
        {"fewer players than ours", 1, uTheirs + 1, KELTO_LOBBY_MAX_SEARCH_RESULTS},
        {"more players than ours", 3, uTheirs - 1, 0},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        Kelto_Lobby_SearchResult xResult = xEqual;
        xResult.uNumPlayers = rxCase.uTheirPlayers;
        SetResults({xResult});
        g_xPlatform.uOwnServerID = rxCase.uOwnID;
        EXPECT_EQ(Kelto_Matchmaking_System::PickBestLobby(), rxCase.uPicked);
    }
}

TEST_F(MatchmakingTest, ControlIsRefusedOutsideItsStates)
{
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(Kelto_Matchmaking_System::AcceptCreateGame());
    EXPECT_TRUE(xCapture.Has("unexpected state"));
    // The refused call must leave the state untouched as well as return false.
    EXPECT_TRUE(Kelto_Matchmaking_System::IsIdle());
    EXPECT_STREQ(Kelto_Matchmaking_System::GetStateName(5), "Prompting to Create");
    EXPECT_STREQ(Kelto_Matchmaking_System::GetStateName(11), "Unknown");
    xCapture.Clear();
    // A minimum above the maximum is refused as a pair. The check of 12 further down shows that
    // neither value was taken.
    Kelto_Matchmaking_System::SetMinMaxPlayers(8, 4);
    EXPECT_TRUE(xCapture.Has("New settings have been ignored"));
    Kelto_Matchmaking_System::SetTimeBetweenSearches(10.0f);
    EXPECT_TRUE(xCapture.Has("time interval too small"));
    HostLobby(12, 1);
    EXPECT_EQ(Kelto_Matchmaking_System::GetSufficientPlayers(), 12u) << "the refused settings left the defaults";
    // Comes last because matchmaking can't start again after Shutdown without another Initialise.
    Kelto_Matchmaking_System::Shutdown();
    xCapture.Clear();
    EXPECT_FALSE(Kelto_Matchmaking_System::BeginAutomatch());
    EXPECT_TRUE(xCapture.Has("can't start"));
}

// ---------------------------------------------------------------------------
// The walk through the states over the lobby system on a local-network link.

namespace
{
class MatchmakingWalkTest : public kelto_transport_test::TransportFixture
{
protected:
    void SetUp() override
    {
        g_xPlatform = Platform();
        g_auStateEvents.clear();
        g_bCreateFails = false;
        // Has to be in place before the link connects, so that the lobby object made for the LAN
        // link is a SteeredLobbyAPI.
        Kelto_LobbyAPI::GetClassFactory().RegisterRedirect(KELTO_NETAPI_HASH_LAN, TEST_LOBBYAPI_HASH);
        TransportFixture::SetUp();
        delete m_pxUtilities;
        // Nulled at once, so that a later delete of the member does nothing.
        m_pxUtilities = nullptr;
        Kelto_Lobby_System::RegisterConsoleCommands();
        ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_LAN));
        // Connecting takes several frames. The bound keeps a link that never comes up from hanging
        // the test, and the assert below reports it.
        for (int i = 0; i < 10 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++i)
            Step();
        ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
        Kelto_Matchmaking_System::ResetForTest();
        Kelto_Matchmaking_System::SetProjectHooks(kxMatchmakingHooks);
        Kelto_Matchmaking_System::Initialise(nullptr);
        Kelto_Matchmaking_System::SetEventCallback(&RecordEventMatchmaking);
    }
    void TearDown() override
    {
        Kelto_Matchmaking_System::ResetForTest();
        Kelto_Matchmaking_System::SetEventCallback(nullptr);
        Kelto_Matchmaking_System::SetProjectHooks(Kelto_Matchmaking_ProjectHooks());
        Kelto_NetLinkManager::ResetForTest();
        // The hosting test turns this on. Clearing it here also covers a test that an assertion
        // ended early.
        Kelto_Lobby_System::SetHostingDedicatedServer(false);
        TransportFixture::TearDown();
        // Removed after the base teardown. If it stayed, later tests in the same process that use
        // the LAN link would get the steered lobby.
        Kelto_LobbyAPI::GetClassFactory().RemoveRedirect(KELTO_NETAPI_HASH_LAN);
    }
    // One frame as the front end's lobby step runs it.
    void Step(f64 dSeconds = 0.125)
    {
        // The transport frame and the link run before matchmaking, so that Update works on this
        // frame's lobby state. An idle matchmaker is not updated, so it stays put until
        // BeginAutomatch.
        Frame(dSeconds);
        Kelto_NetLinkManager::Update();
        if (Kelto_Matchmaking_System::IsInitialised() && !Kelto_Matchmaking_System::IsIdle())
            Kelto_Matchmaking_System::Update();
    }
    void StepUntilState(u32 eState, u32 uMaxFrames = 40)
    {
        // Returns at once if the state already holds, and gives up without a failure after
        // uMaxFrames, by default 40 frames or 5 s. Callers therefore check the state themselves.
        for (u32 u = 0; u < uMaxFrames && Kelto_Matchmaking_System::GetState() != eState; ++u)
            Step();
    }
    // Ends the join the lobby system is making, as a refused connection would.
    void FailJoin()
    {
        // Termination needs further frames to finish. Step also updates matchmaking, which may
        // have moved on by the time the lobby state reads invalid.
        Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
        for (u32 u = 0; u < 100 && Kelto_Lobby_System::GetState() != KELTO_LOBBY_STATE_INVALID; ++u)
            Step();
    }
};
} // namespace

TEST_F(MatchmakingWalkTest, AFailedJoinMovesOnToTheNextResultAndAJoinedGameFinishes)
{
    // Pings of 10 and 60 score 1 and 1 - 10 / 200 = 0.95. Both pass the initial 0.9, so the second
    // can be tried without relaxing the threshold.
    g_xPlatform.axResults = {Result(1, 4, 10, 11), Result(1, 4, 60, 12)};
    Kelto_TestAssertCapture xLog;
    ASSERT_TRUE(Kelto_Matchmaking_System::BeginAutomatch());
    EXPECT_EQ(Kelto_Lobby_System::GetNumSearchCriteria(), 1u) << "the game's filters";
    StepUntilState(KELTO_MATCHMAKING_STATE_CONNECTING);
    ASSERT_EQ(Kelto_Matchmaking_System::GetState(), (u32)KELTO_MATCHMAKING_STATE_CONNECTING);
    // Entering CONNECTING doesn't yet show that a join runs; one more frame lets it begin.
    Step();
    ASSERT_NE(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INVALID) << "the join began";
    EXPECT_TRUE(xLog.Has("Lobby [0] found with MQ = 1.00 (cur MQT = 0.90)")) << xLog.DebugOutput();

    xLog.Clear();
    FailJoin();
    StepUntilState(KELTO_MATCHMAKING_STATE_CONNECTING);
    ASSERT_EQ(Kelto_Matchmaking_System::GetState(), (u32)KELTO_MATCHMAKING_STATE_CONNECTING);
    Step();
    ASSERT_NE(Kelto_Lobby_System::GetState(), (u32)KELTO_LOBBY_STATE_INVALID) << "the second result's join";
    EXPECT_TRUE(xLog.Has("Lobby [1] found with MQ = 0.95")) << "the attempted result is skipped:\n" << xLog.DebugOutput();

    // No server answers these joins, so the test sets the lobby states itself that a successful
    // join would lead to.
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    Step();
    EXPECT_EQ(Kelto_Matchmaking_System::GetState(), (u32)KELTO_MATCHMAKING_STATE_WAITING);
    EXPECT_TRUE(Kelto_Matchmaking_System::IsInAutomatchLobby());
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PLAYING_GAME);
    Step();
    EXPECT_TRUE(Kelto_Matchmaking_System::IsFinished());
    EXPECT_FALSE(Kelto_Lobby_System::GetLobby()->IsAutomatch()) << "a finished automatch lobby is an ordinary one";
    // After the failed join the walk returns to CHOOSING and not to SEARCHING, because the second
    // result of the same search is still untried.
    const std::vector<u32> auExpected = {
        KELTO_MATCHMAKING_STATE_SEARCHING, KELTO_MATCHMAKING_STATE_CHOOSING,   KELTO_MATCHMAKING_STATE_CONNECTING,
        KELTO_MATCHMAKING_STATE_CHOOSING,  KELTO_MATCHMAKING_STATE_CONNECTING, KELTO_MATCHMAKING_STATE_WAITING,
        KELTO_MATCHMAKING_STATE_FINISHED};
    EXPECT_EQ(g_auStateEvents, auExpected);
    // No real game runs behind the state set above, so it is put back before the lobby is left.
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
}

TEST_F(MatchmakingWalkTest, WithNothingFoundItHostsAndSearchesAgainWhileAlone)
{
    // The new initial value takes effect through ResetThresholds. At the default of 8 the walk
    // would go to WAITING_TO_SEARCH, as the last test shows, and never prompt.
    Kelto_Matchmaking_System::SetHostScoreInitialThreshold(0);
    Kelto_Matchmaking_System::ResetThresholds();
    Kelto_Lobby_System::SetHostingDedicatedServer(true);
    ASSERT_TRUE(Kelto_Matchmaking_System::BeginAutomatch());
    StepUntilState(KELTO_MATCHMAKING_STATE_PROMPTING_TO_CREATE);
    ASSERT_TRUE(Kelto_Matchmaking_System::IsPromptingToCreate());
    ASSERT_TRUE(Kelto_Matchmaking_System::AcceptCreateGame());
    {
        // A repeated accept is harmless to the caller: it returns true and merely logs a message.
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Kelto_Matchmaking_System::AcceptCreateGame());
        EXPECT_TRUE(xCapture.Has("already accepted"));
    }
    StepUntilState(KELTO_MATCHMAKING_STATE_HOSTING, 10);
    StepUntilState(KELTO_MATCHMAKING_STATE_CREATING, 10);
    ASSERT_NE(Kelto_Lobby_System::GetLobby(), nullptr) << "the game's hook made the lobby";
    EXPECT_TRUE(Kelto_Lobby_System::GetLobby()->IsAutomatch());
    StepUntilState(KELTO_MATCHMAKING_STATE_HOSTING, 10);
    ASSERT_EQ(Kelto_Matchmaking_System::GetState(), (u32)KELTO_MATCHMAKING_STATE_HOSTING);
    ASSERT_TRUE(Kelto_Lobby_System::IsHost());
    EXPECT_FALSE(Kelto_Matchmaking_System::BeginAutomatch()) << "busy";

    // Alone, it looks for a better lobby after 60 s and keeps its own meanwhile.
    for (u32 u = 0; u < 480; ++u)
        Step();
    EXPECT_EQ(Kelto_Matchmaking_System::GetState(), (u32)KELTO_MATCHMAKING_STATE_HOSTING);
    Step();
    EXPECT_EQ(Kelto_Matchmaking_System::GetState(), (u32)KELTO_MATCHMAKING_STATE_SEARCHING);
    EXPECT_NEAR(Kelto_Matchmaking_System::GetMatchQualityThreshold(), 0.75f, 1e-6f);
    EXPECT_TRUE(Kelto_Lobby_System::IsHost());

    // A lobby that is lost and cannot be made again ends matchmaking in its error state;
    // cancelling returns to idle.
    StepUntilState(KELTO_MATCHMAKING_STATE_HOSTING);
    ASSERT_EQ(Kelto_Matchmaking_System::GetState(), (u32)KELTO_MATCHMAKING_STATE_HOSTING);
    // Set before leaving, because otherwise the create hook would simply make a new lobby and the
    // error state would not be reached.
    g_bCreateFails = true;
    Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
    StepUntilState(KELTO_MATCHMAKING_STATE_ERROR, 120);
    EXPECT_TRUE(Kelto_Matchmaking_System::IsError());
    Kelto_Matchmaking_System::CancelAutomatch();
    EXPECT_TRUE(Kelto_Matchmaking_System::IsIdle());
}

TEST_F(MatchmakingWalkTest, ALowHostScoreWaitsAndSearchesAgainWithRelaxedThresholds)
{
    ASSERT_TRUE(Kelto_Matchmaking_System::BeginAutomatch());
    StepUntilState(KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH);
    ASSERT_EQ(Kelto_Matchmaking_System::GetState(), (u32)KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH)
        << "the default completion item scores below 8";
    // 240 frames make exactly 30 s, at which it still waits; the next frame starts the search. The
    // relaxed host score is then 8 - 3 = 5.
    for (u32 u = 0; u < 240; ++u)
        Step();
    EXPECT_EQ(Kelto_Matchmaking_System::GetState(), (u32)KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH);
    Step();
    EXPECT_EQ(Kelto_Matchmaking_System::GetState(), (u32)KELTO_MATCHMAKING_STATE_SEARCHING);
    EXPECT_EQ(Kelto_Matchmaking_System::GetHostScoreThreshold(), 5);

    // The console reports the states.
    Kelto_TestConsoleIO::Current()->TakeLines();
    Kelto_CommandConsole::ExecuteLine(u"Network.Matchmaking.AutomatchActive", false, false, nullptr, nullptr,
                                      KELTO_CONSOLE_CALLER_ALL);
    EXPECT_EQ(Kelto_TestConsoleIO::Current()->TakeLines(), std::vector<std::string>{"1"});
    // Cancelling while a search is under way goes straight back to idle, with no further frame
    // needed.
    Kelto_CommandConsole::ExecuteLine(u"Network.Matchmaking.CancelAutomatch", false, false, nullptr, nullptr,
                                      KELTO_CONSOLE_CALLER_ALL);
    EXPECT_TRUE(Kelto_Matchmaking_System::IsIdle());
}
