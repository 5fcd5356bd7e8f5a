/*
 * Drives a lobby and its players through a fake subclass, covering slots, teams, removal, status
 * messages, balancing and host choice. Most tests build a lobby with Make, which also registers it
 * with the static lobby system, add players described by Data, and compare the player array with
 * the team lists. The host flag decides which side's rules apply, so tests that imitate both ends
 * switch it between steps. Project events go to a global list that the fixture clears. Tests
 * delete the lobbies they make before the fixture resets the system.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
class FakePlayer : public Kelto_Lobby_Player
{
};

// Stands in for a platform lobby: acceptance is a switch the test can flip, and removals are
// logged with their reason.
class FakeLobby : public Kelto_Lobby
{
public:
    using Kelto_Lobby::Kelto_Lobby;
    ~FakeLobby() override { PreDestruction(); }
    Kelto_Lobby_Player* CreatePlayer() override { return new FakePlayer; }
    bool AcceptPlayer(Kelto_Lobby_Player*) override { return bAccept; }
    void OnPlayerRemoved(Kelto_Lobby_Player* pxPlayer, u32 uReason) override
    {
        // The client ID is copied out instead of keeping the pointer, because a removed player
        // object is reused for a later player.
        axRemoved.push_back({pxPlayer->GetClientID(), uReason});
    }
    void OnLobbyCreated() override {}
    void PushAttributes() override {}

    bool bAccept = true;
    std::vector<std::pair<u32, u32>> axRemoved;
};

std::vector<std::pair<int, int>> g_axEvents; // event, first argument byte (game state) or client ID

// The type behind pArgument depends on the event. The two player events carry a player, while for
// the rest the first byte is read, so the argument must not be null. Adding client 7 is thus
// recorded as {3, 7}.
void RecordEvent(int iEvent, const void* pArgument)
{
    int iValue = 0;
    if (iEvent == KELTO_LOBBY_EVENT_PLAYER_ADDED || iEvent == KELTO_LOBBY_EVENT_PLAYER_REMOVED)
        iValue = static_cast<int>(static_cast<const Kelto_Lobby_Player*>(pArgument)->GetClientID());
    else
        iValue = *static_cast<const u8*>(pArgument);
    g_axEvents.push_back({iEvent, iValue});
}

class LobbyObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Lobby_System::ResetState();
        // Each test sees its notes from the first, whatever ran before it in this process.
        Kelto_NetNotes::ResetAll();
        // This has to follow ResetState, which would otherwise be free to undo it. Tests start as
        // the host and switch to the client role themselves.
        Kelto_Lobby_System::SetHost(true);
        g_axEvents.clear();
    }
    void TearDown() override
    {
        Kelto_Lobby_System::ResetState();
        // The local port is set apart from the lobby system's state, so it is put back here on its
        // own.
        Kelto_NetTransport_System::SetLocalPort(0);
    }

    // The caller owns the lobby and must delete it. The system keeps pointing at the most recently
    // made one, which matters in tests that build both a host and a client lobby.
    static FakeLobby* Make(u32 uMaxPlayers, u32 uPrivateSlots = 0)
    {
        FakeLobby* pxLobby = new FakeLobby(uMaxPlayers, uPrivateSlots, Kelto_Lobby_Attributes(), 1);
        pxLobby->InitialisePlayers();
        Kelto_Lobby_System::SetLobby(pxLobby);
        return pxLobby;
    }
    // The default team, KELTO_LOBBY_MAX_TEAMS, is 4 and means no team. Party size is the player
    // plus the reserved slots, so ucReserved 1 gives a party of 2. The one-letter name comes from
    // the client ID: 20 becomes 'u'.
    static Kelto_Lobby_PlayerData Data(u32 uClientID, u8 ucTeam = KELTO_LOBBY_MAX_TEAMS, u8 ucReserved = 0)
    {
        Kelto_Lobby_PlayerData x;
        x.uClientID = uClientID;
        x.ucTeam = ucTeam;
        x.ucReservedSlots = ucReserved;
        x.ucPartySize = static_cast<u8>(ucReserved + 1);
        x.awcName[0] = static_cast<char16_t>(u'a' + uClientID % 26);
        // Each player on a machine of its own: the player ID follows the client ID.
        for (u32 b = 0; b < 4; ++b)
            x.aucConnectIdentity[b] = static_cast<u8>(uClientID >> (8 * b));
        return x;
    }
    // IDs come back in team list order, so comparisons also check the order in which players
    // joined the team.
    static std::vector<u32> TeamClientIDs(const Kelto_Lobby& xLobby, u8 ucTeam)
    {
        std::vector<u32> au;
        for (u32 u = 0; u < xLobby.GetNumPlayersForTeam(ucTeam); ++u)
            au.push_back(xLobby.GetTeamPlayer(ucTeam, u)->GetClientID());
        return au;
    }
    // Returns positions in the lobby's player array rather than client IDs, which makes stale
    // indices visible after a removal.
    static std::vector<u32> TeamIndices(const Kelto_Lobby& xLobby, u8 ucTeam)
    {
        std::vector<u32> au;
        for (u32 u = 0; u < xLobby.GetNumPlayersForTeam(ucTeam); ++u)
            au.push_back(xLobby.GetTeamPlayerIndex(ucTeam, u));
        return au;
    }
};

TEST_F(LobbyObject, ConstructionSetsSlotsRoundAndPortAndClampsTooManyPlayers)
{
    struct Case
    {
        u32 uMax, uPrivate;
        u8 ucMaxStored, ucPrivateStored;
        bool bReported;
    };
    // Zero asks for the full twelve and is not reported. Private slots are cut to the maximum, so
    // 3 with 5 private becomes 3 and 3, while 8 with 8 is accepted as it stands.
    const Case axCases[] = {{0, 0, 12, 0, false}, {3, 5, 3, 3, true}, {20, 2, 12, 2, true}, {8, 8, 8, 8, false}};
    // The port must be set before the lobbies are built, since the constructor copies it into the
    // lobby data.
    Kelto_NetTransport_System::SetLocalPort(4321);
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        FakeLobby xLobby(c.uMax, c.uPrivate, Kelto_Lobby_Attributes(), 1);
        EXPECT_EQ(xLobby.GetMaxPlayers(), c.ucMaxStored) << c.uMax;
        EXPECT_EQ(xLobby.GetPrivateSlots(), c.ucPrivateStored) << c.uMax;
        EXPECT_EQ(xCapture.Count() > 0, c.bReported) << c.uMax;
        EXPECT_EQ(xLobby.GetRound(), 1);
        EXPECT_EQ(xLobby.GetData().usGamePort, 4321);
        EXPECT_TRUE(xLobby.GetAllowJoinInProgress());
        EXPECT_FALSE(xLobby.IsDataChanged());
    }
}

TEST_F(LobbyObject, AnOversizedLobbyNeverTakesAThirteenthPlayer)
{
    // The capture starts before Make, as a request for 200 players is reported during
    // construction.
    Kelto_TestAssertCapture xCapture;
    FakeLobby* pxLobby = Make(200);
    // IDs start at 1 because 0 marks a player without a client ID.
    for (u32 u = 1; u <= 12; ++u)
        ASSERT_NE(pxLobby->AddPlayer(Data(u)), nullptr) << u;
    EXPECT_EQ(pxLobby->AddPlayer(Data(13)), nullptr);
    EXPECT_TRUE(xCapture.Has("not enough room"));
    EXPECT_EQ(pxLobby->GetNumPlayers(), 12u);
    delete pxLobby;
}

TEST_F(LobbyObject, AddPlayerRefusesDuplicatesAndPlatformRefusalsOnTheHost)
{
    Kelto_Lobby_System::SetProjectEventCallback(&RecordEvent);
    FakeLobby* pxLobby = Make(4);
    pxLobby->SetNumTeams(2);
    ASSERT_NE(pxLobby->AddPlayer(Data(7, 1)), nullptr);
    {
        Kelto_TestAssertCapture xCapture;
        // The second request names another team, which shows that the client ID alone makes it a
        // duplicate.
        EXPECT_EQ(pxLobby->AddPlayer(Data(7, 0)), nullptr);
        EXPECT_TRUE(xCapture.Has("player already added"));
    }
    {
        // Another connection claiming the first player's ID.
        Kelto_Lobby_PlayerData xTwin = Data(10, 0);
        std::memcpy(xTwin.aucConnectIdentity, Data(7).aucConnectIdentity, sizeof(xTwin.aucConnectIdentity));
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(pxLobby->AddPlayer(xTwin), nullptr);
        EXPECT_TRUE(xCapture.Has("player ID already in lobby"));
    }
    pxLobby->bAccept = false;
    EXPECT_EQ(pxLobby->AddPlayer(Data(8, 0)), nullptr);
    EXPECT_EQ(pxLobby->GetNumPlayers(), 1u);
    // A refused player must not linger in the list of the team it asked for, even though the
    // player count is already right.
    EXPECT_EQ(TeamClientIDs(*pxLobby, 0), std::vector<u32>{});

    // A client keeps the player whatever the platform says.
    Kelto_Lobby_System::SetHost(false);
    // The state is set before the player is added because the join timer depends on it: someone
    // added while a game is being played gets 90 seconds and does not count as new.
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PLAYING_GAME);
    Kelto_Lobby_Player* pxPlayer = pxLobby->AddPlayer(Data(9, 0));
    ASSERT_NE(pxPlayer, nullptr);
    EXPECT_EQ(pxPlayer->GetJoinTimer(), 90.0f);
    EXPECT_FALSE(pxPlayer->IsNew());
    EXPECT_EQ(TeamClientIDs(*pxLobby, 0), std::vector<u32>{9});
    EXPECT_EQ(TeamClientIDs(*pxLobby, 1), std::vector<u32>{7});
    // The three refused additions raise no event; just clients 7 and 9 appear.
    EXPECT_EQ(g_axEvents, (std::vector<std::pair<int, int>>{{3, 7}, {3, 9}}));
    delete pxLobby;
}

TEST_F(LobbyObject, RemovingAPlayerRenumbersPlayersAndTeamListsAndParksTheObject)
{
    Kelto_Lobby_System::SetProjectEventCallback(&RecordEvent);
    FakeLobby* pxLobby = Make(8);
    pxLobby->SetNumTeams(2);
    for (u32 u = 0; u < 4; ++u)
        pxLobby->AddPlayer(Data(10 + u, static_cast<u8>(u % 2)));
    // The pointer is taken before the removal so that the object can be recognised when it is
    // handed out again.
    Kelto_Lobby_Player* pxRemoved = pxLobby->GetPlayer(1);
    g_axEvents.clear();

    // Clients 10 to 13 sit at positions 0 to 3 on teams 0, 1, 0, 1. Taking out position 1 moves
    // the later two down, so team 0 goes from {0, 2} to {0, 1} and team 1 from {1, 3} to {2}. Team
    // lists hold positions, so they must be adjusted together with the array.
    EXPECT_TRUE(pxLobby->RemovePlayer(11, 3));
    ASSERT_EQ(pxLobby->GetNumPlayers(), 3u);
    EXPECT_EQ(pxLobby->GetPlayer(0)->GetClientID(), 10u);
    EXPECT_EQ(pxLobby->GetPlayer(1)->GetClientID(), 12u);
    EXPECT_EQ(pxLobby->GetPlayer(2)->GetClientID(), 13u);
    EXPECT_EQ(TeamIndices(*pxLobby, 0), (std::vector<u32>{0, 1}));
    EXPECT_EQ(TeamIndices(*pxLobby, 1), (std::vector<u32>{2}));
    EXPECT_EQ(pxLobby->axRemoved, (std::vector<std::pair<u32, u32>>{{11, 3}}));
    EXPECT_EQ(g_axEvents, (std::vector<std::pair<int, int>>{{4, 11}}));

    // The removed object is the next spare.
    EXPECT_EQ(pxLobby->AddPlayer(Data(20)), pxRemoved);

    EXPECT_FALSE(pxLobby->RemovePlayer(99, 0));
    delete pxLobby;
}

TEST_F(LobbyObject, RemovePlayersWithoutClientIDRemovesThemAll)
{
    FakeLobby* pxLobby = Make(8);
    for (u32 u = 1; u <= 3; ++u)
        pxLobby->AddPlayer(Data(u));
    // The two players without an ID are neighbours on purpose. Removing the first moves the second
    // into position 0, so a loop that stepped on after a removal would miss it.
    pxLobby->GetPlayer(0)->SetClientID(0);
    pxLobby->GetPlayer(1)->SetClientID(0);
    pxLobby->RemovePlayersWithoutClientID();
    ASSERT_EQ(pxLobby->GetNumPlayers(), 1u);
    EXPECT_EQ(pxLobby->GetPlayer(0)->GetClientID(), 3u);
    EXPECT_EQ(pxLobby->axRemoved.size(), 2u);
    EXPECT_EQ(pxLobby->axRemoved[0].second, 4u);
    delete pxLobby;
}

TEST_F(LobbyObject, SetMaxPlayersRefusals)
{
    struct Case
    {
        const char* szName;
        u32 uPrivate;
        std::vector<u8> aucReserved; // one entry per player
        bool bRanked;
        u8 ucTeams;
        u32 uMinTeamSize;
        u32 uNew;
        bool bAllowed;
    };
    // Players and their reserved slots both take room: three players with 2 reserved need 5, so 4
    // is refused and 5 allowed. In ranked play, 4 teams with a minimum of 2 need 8. The remaining
    // limits are twelve at the top and the private slots at the bottom.
    const Case axCases[] = {
        {"above twelve", 0, {}, false, 0, 1, 13, false},
        {"reserved slots count", 0, {0, 2, 0}, false, 0, 1, 4, false},
        {"players and reserved fit", 0, {0, 2, 0}, false, 0, 1, 5, true},
        {"below private slots", 2, {}, false, 0, 1, 1, false},
        {"ranked needs teams x minimum", 0, {}, true, 4, 2, 7, false},
        {"ranked minimum met", 0, {}, true, 4, 2, 8, true},
        {"unranked ignores minimum", 0, {}, false, 4, 2, 2, true},
        {"twelve", 0, {}, false, 0, 1, 12, true},
    };
    for (const Case& c : axCases)
    {
        Kelto_Lobby_System::SetUsingRankedLobbies(c.bRanked);
        Kelto_Lobby_System::SetRankedMinTeamSize(c.uMinTeamSize);
        FakeLobby* pxLobby = Make(6, c.uPrivate);
        pxLobby->SetNumTeams(c.ucTeams);
        for (u32 u = 0; u < c.aucReserved.size(); ++u)
            pxLobby->AddPlayer(Data(u + 1, KELTO_LOBBY_MAX_TEAMS, c.aucReserved[u]));
        // Setting up teams and players may mark the data as changed, so the flag is cleared to
        // show the effect of SetMaxPlayers alone.
        pxLobby->ClearDataChanged();
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(pxLobby->SetMaxPlayers(c.uNew), c.bAllowed) << c.szName;
        // A refused request leaves the original 6 in place, and the next check expects it not to
        // mark the data as changed either.
        EXPECT_EQ(pxLobby->GetMaxPlayers(), c.bAllowed ? c.uNew : 6u) << c.szName;
        EXPECT_EQ(pxLobby->IsDataChanged(), c.bAllowed) << c.szName;
        if (c.bAllowed)
        {
            EXPECT_TRUE(xCapture.Has("Changing Max Players from 6 to " + std::to_string(c.uNew))) << c.szName;
        }
        delete pxLobby;
    }
}

TEST_F(LobbyObject, MaxTeamSize)
{
    struct Case
    {
        u32 uMax;
        u8 ucTeams;
        u32 uSize;
    };
    // Team size is rounded up so that everyone fits: 10 players in 3 teams give 4, and 5 in 4
    // teams give 2.
    const Case axCases[] = {{10, 3, 4}, {12, 4, 3}, {12, 2, 6}, {5, 4, 2}};
    for (const Case& c : axCases)
    {
        FakeLobby* pxLobby = Make(c.uMax);
        pxLobby->SetNumTeams(c.ucTeams);
        EXPECT_EQ(pxLobby->GetMaxTeamSize(), c.uSize) << c.uMax << "/" << int(c.ucTeams);
        delete pxLobby;
    }
    Kelto_TestAssertCapture xCapture;
    FakeLobby* pxLobby = Make(6);
    // One team is not a team game: the call is reported and the answer is the whole lobby, 6.
    pxLobby->SetNumTeams(1);
    EXPECT_EQ(pxLobby->GetMaxTeamSize(), 6u);
    EXPECT_TRUE(xCapture.Has("only valid for team games"));
    delete pxLobby;
}

TEST_F(LobbyObject, TeamsAboveTheLastAreRefusedAndTeamFourLeavesEveryList)
{
    FakeLobby* pxLobby = Make(6);
    pxLobby->SetNumTeams(4);
    Kelto_Lobby_Player* pxA = pxLobby->AddPlayer(Data(1, 0));
    Kelto_Lobby_Player* pxB = pxLobby->AddPlayer(Data(2, 0));
    // Adding may already have marked the status, so it is cleared before checking that refused
    // teams leave it unmarked.
    pxA->ClearStatusChanged();
    {
        Kelto_TestAssertCapture xCapture;
        pxA->SetTeam(200);
        pxA->SetTeam(5);
        EXPECT_EQ(xCapture.Count("invalid team"), 1u); // one site, reported once per capture
        pxLobby->SetNumTeams(9);
        EXPECT_TRUE(xCapture.Has("invalid num teams"));
    }
    EXPECT_EQ(pxA->GetTeam(), 0);
    EXPECT_FALSE(pxA->IsStatusChanged());
    EXPECT_EQ(pxLobby->GetNumTeams(), 4);

    // Setting the team a player already has is not a change and must not mark the status.
    pxA->SetTeam(0);
    EXPECT_FALSE(pxA->IsStatusChanged());
    pxA->SetTeam(3);
    EXPECT_TRUE(pxA->IsStatusChanged());
    EXPECT_EQ(TeamClientIDs(*pxLobby, 0), std::vector<u32>{2});
    EXPECT_EQ(TeamClientIDs(*pxLobby, 3), std::vector<u32>{1});
    // Team 4 is accepted, unlike 5, but has no list of its own. The player must therefore be gone
    // from the four real lists.
    pxB->SetTeam(4);
    for (u8 t = 0; t < 4; ++t)
        for (u32 uID : TeamClientIDs(*pxLobby, t))
            EXPECT_NE(uID, 2u);
    delete pxLobby;
}

TEST_F(LobbyObject, ARequestedTeamIsTakenOnlyWhenTheLobbyHasItAndTheProjectAllows)
{
    Kelto_Lobby_System::SetProjectTeamRequestCallback([](u8 ucTeam) { return ucTeam != 2; });
    struct Case
    {
        u8 ucNumTeams;
        bool bRanked;
        u8 ucRequest;
        u8 ucResult;
    };
    // The player starts on team 0, so a refused request shows up as 0. With 3 teams the lobby
    // itself allows 0 to 2, which turns down 3, 4 and 200, and the callback then refuses 2.
    const Case axCases[] = {
        {3, false, 1, 1},   {3, false, 3, 0}, {3, false, 200, 0}, {3, false, 2, 0}, // project refuses team 2
        {0, false, 0, 0},   {0, false, 1, 0}, {1, false, 1, 0},   {3, true, 1, 0},  // ranked ignores requests
        {3, false, 4, 0},
    };
    for (const Case& c : axCases)
    {
        Kelto_Lobby_System::SetUsingRankedLobbies(c.bRanked);
        FakeLobby* pxLobby = Make(6);
        pxLobby->SetNumTeams(c.ucNumTeams);
        Kelto_Lobby_Player* pxPlayer = pxLobby->AddPlayer(Data(5, 0));
        Kelto_Lobby_ClientStatus xStatus;
        xStatus.ucReady = 1;
        xStatus.ucRequestedTeam = c.ucRequest;
        xStatus.cHostScore = 4;
        Kelto_TestAssertCapture xCapture;
        pxPlayer->ApplyClientStatus(&xStatus);
        EXPECT_EQ(pxPlayer->GetTeam(), c.ucResult) << int(c.ucNumTeams) << " " << int(c.ucRequest);
        // Ready state and host score are taken over even when the team request in the same status
        // is turned down.
        EXPECT_EQ(pxPlayer->GetData().ucReady, 1);
        EXPECT_EQ(pxPlayer->GetHostScore(), 4);
        // Lobbies with fewer than two teams skip this check. For the others, the player must be on
        // exactly one list, so a move has to leave the old list as well as join the new one.
        for (u8 t = 0; c.ucNumTeams > 1 && t < c.ucNumTeams; ++t)
        {
            EXPECT_EQ(pxLobby->GetNumPlayersForTeam(t), t == c.ucResult ? 1u : 0u);
        }
        delete pxLobby;
    }
}

TEST_F(LobbyObject, PlayerStatusTravelsFromHostToClient)
{
    FakeLobby* pxHost = Make(6);
    pxHost->SetNumTeams(2);
    Kelto_Lobby_Player* pxOnHost = pxHost->AddPlayer(Data(42, 0, 1));
    pxOnHost->SetGUID(1003);
    pxOnHost->SetGUIDAssigned(1);
    pxOnHost->SetTeam(1);
    u8 ucServer = 9;
    pxOnHost->SetProjectServerData(&ucServer);
    Kelto_Lobby_PlayerStatus xStatus;
    // The status is built after the last setter, as it holds the values of that moment.
    pxOnHost->BuildPlayerStatus(&xStatus);
    EXPECT_EQ(xStatus.ucPartySize, 2);
    EXPECT_EQ(xStatus.uClientID, 42u);

    Kelto_Lobby_System::SetHost(false);
    FakeLobby* pxClient = Make(6);
    pxClient->SetNumTeams(2);
    // The client's copy starts on team 0 with no reserved slots, so the later checks for team 1
    // and one reserved slot prove that the values came from the status.
    Kelto_Lobby_Player* pxOnClient = pxClient->AddPlayer(Data(42, 0));
    pxClient->UpdatePlayerStatus(&xStatus);
    EXPECT_EQ(pxOnClient->GetGUID(), 1003u);
    EXPECT_EQ(pxOnClient->GetTeam(), 1);
    EXPECT_EQ(pxOnClient->GetData().ucProjectServerData, 9);
    EXPECT_EQ(pxOnClient->GetData().ucReservedSlots, 1);
    // Applying a received status must not mark it as changed, even though the team moved.
    EXPECT_FALSE(pxOnClient->IsStatusChanged());
    EXPECT_EQ(TeamClientIDs(*pxClient, 1), std::vector<u32>{42});

    Kelto_TestAssertCapture xCapture;
    xStatus.uClientID = 77;
    // The new GUID would show up on client 42 if the update for unknown client 77 reached the
    // wrong player.
    xStatus.uGUID = 5;
    pxClient->UpdatePlayerStatus(&xStatus);
    EXPECT_TRUE(xCapture.Has("Could not find player to update"));
    EXPECT_EQ(pxOnClient->GetGUID(), 1003u);
    delete pxClient;
    // The host flag is switched back before the host's own lobby is deleted.
    Kelto_Lobby_System::SetHost(true);
    delete pxHost;
}

TEST_F(LobbyObject, TeamsChangedStopsAtTheFirstEmptyEntry)
{
    FakeLobby* pxHost = Make(6);
    pxHost->SetNumTeams(2);
    for (u32 u = 1; u <= 4; ++u)
        pxHost->AddPlayer(Data(u, 0));
    pxHost->GetPlayer(1)->SetTeam(1);
    pxHost->GetPlayer(3)->SetTeam(1);
    Kelto_Lobby_TeamsChanged xTeams;
    pxHost->BuildTeamsChanged(&xTeams);
    EXPECT_EQ(xTeams.ucNumTeams, 2);
    EXPECT_EQ(xTeams.axEntries[3].uClientID, 4u);
    EXPECT_EQ(xTeams.axEntries[3].ucTeam, 1);
    // A client ID of 0 ends the list, so four players fill entries 0 to 3 and entry 4 is the end
    // mark.
    EXPECT_EQ(xTeams.axEntries[4].uClientID, 0u);

    Kelto_Lobby_System::SetHost(false);
    FakeLobby* pxClient = Make(6);
    for (u32 u = 1; u <= 4; ++u)
        pxClient->AddPlayer(Data(u));
    // Blanking entry 2 ends the list early. Entry 3 still names client 4 and team 1 but must not
    // be read, so clients 3 and 4 keep team 4 and are counted as the 2 unchanged.
    xTeams.axEntries[2].uClientID = 0;
    Kelto_TestAssertCapture xCapture;
    pxClient->ApplyTeamsChanged(&xTeams);
    EXPECT_EQ(pxClient->GetNumTeams(), 2);
    EXPECT_EQ(pxClient->GetPlayer(0)->GetTeam(), 0);
    EXPECT_EQ(pxClient->GetPlayer(1)->GetTeam(), 1);
    EXPECT_EQ(pxClient->GetPlayer(2)->GetTeam(), 4);
    EXPECT_EQ(pxClient->GetPlayer(3)->GetTeam(), 4);
    EXPECT_TRUE(xCapture.Has("Could not change teams for all players (2 unchanged)")) << xCapture.Text();
    delete pxClient;
    Kelto_Lobby_System::SetHost(true);
    delete pxHost;
}

TEST_F(LobbyObject, BalanceTeamsMovesFromTheBigTeamUntilWithinOne)
{
    struct Case
    {
        bool bRanked;
        std::vector<u8> aucTeam0PartySizes;
        std::vector<u32> auTeam0, auTeam1;
    };
    // Team 0 gets clients 1..n with the party sizes listed; team 1 gets client 100.
    const Case axCases[] = {
        {false, {1, 1, 1, 1}, {2, 3, 4}, {100, 1}},
        {true, {2, 1, 2, 1}, {1, 3, 4}, {100, 2}},
        {false, {1, 1, 1, 1, 1, 1}, {3, 4, 5, 6}, {100, 1, 2}},
        {true, {2, 2, 2, 2}, {1, 2, 3, 4}, {100}},
    };
    for (const Case& c : axCases)
    {
        Kelto_Lobby_System::SetUsingRankedLobbies(c.bRanked);
        FakeLobby* pxLobby = Make(12);
        pxLobby->SetNumTeams(2);
        for (u32 u = 0; u < c.aucTeam0PartySizes.size(); ++u)
            pxLobby->AddPlayer(Data(u + 1, 0, static_cast<u8>(c.aucTeam0PartySizes[u] - 1)));
        pxLobby->AddPlayer(Data(100, 1));
        // Balancing is switched on once both teams are filled and off again before the next case,
        // so the uneven teams are built undisturbed.
        Kelto_Lobby_System::SetAutoBalance(false, true);
        Kelto_Lobby_System::BalanceTeams();
        EXPECT_EQ(TeamClientIDs(*pxLobby, 0), c.auTeam0) << c.bRanked;
        EXPECT_EQ(TeamClientIDs(*pxLobby, 1), c.auTeam1) << c.bRanked;
        Kelto_Lobby_System::SetAutoBalance(false, false);
        delete pxLobby;
    }
}

TEST_F(LobbyObject, ApplyLobbyDataRaisesItsEventsBeforeCopying)
{
    Kelto_Lobby_System::SetHost(false);
    FakeLobby* pxLobby = Make(6);
    // The callback is a lambda without captures, so it reaches the lobby through a static pointer
    // instead of a local one.
    static FakeLobby* s_pxLobby;
    // Despite its name this holds the maximum player count, read from the lobby while the game
    // state event is being raised. It sees the old 6 rather than the incoming 9, which shows that
    // handlers can still read the previous data.
    static u8 s_ucStateSeen;
    s_pxLobby = pxLobby;
    Kelto_Lobby_System::SetProjectEventCallback([](int iEvent, const void* pArgument) {
        if (iEvent == KELTO_LOBBY_EVENT_GAME_STATE)
            s_ucStateSeen = s_pxLobby->GetData().m_ucMaxPlayers;
        RecordEvent(iEvent, pArgument);
    });
    Kelto_Lobby_Data xData = pxLobby->GetData();
    xData.ucGameState = 3;
    xData.ucAutomatch = 0x82;
    xData.m_ucMaxPlayers = 9;
    xData.uHostClientID = 55;
    pxLobby->ApplyLobbyData(xData);
    EXPECT_EQ(s_ucStateSeen, 6); // not yet copied
    EXPECT_EQ(g_axEvents, (std::vector<std::pair<int, int>>{{5, 2}, {1, 0}}));
    EXPECT_EQ(pxLobby->GetMaxPlayers(), 9);
    EXPECT_EQ(pxLobby->GetHostClientID(), 55u);
    EXPECT_TRUE(pxLobby->IsAutomatch());
    delete pxLobby;
}

TEST_F(LobbyObject, HostOrderAndPrintedLine)
{
    FakeLobby* pxLobby = Make(6);
    Kelto_Lobby_Player* pxA = pxLobby->AddPlayer(Data(30));
    Kelto_Lobby_Player* pxB = pxLobby->AddPlayer(Data(20));
    Kelto_Lobby_Player* pxC = pxLobby->AddPlayer(Data(10));
    pxA->SetHostScore(5);
    pxB->SetHostScore(5);
    pxC->SetHostScore(-2);
    // A and B tie on score 5 and the lower client ID wins, so 20 beats 30. The score counts first:
    // C has the lowest ID but loses with -2.
    EXPECT_TRUE(pxB->IsBetterHost(pxA));
    EXPECT_FALSE(pxA->IsBetterHost(pxB));
    EXPECT_TRUE(pxA->IsBetterHost(pxC));
    EXPECT_TRUE(pxA->HasBestHostScore());
    // HasBestHostScore compares scores without the tie-break, so both players with 5 pass.
    EXPECT_TRUE(pxB->HasBestHostScore());
    EXPECT_FALSE(pxC->HasBestHostScore());

    pxLobby->SetHostClientID(20);
    pxB->SetGUID(1001);
    pxB->SetGUIDAssigned(1);
    pxB->SetRegistered(1);
    pxB->SetJoinTimer(12.5f);
    Kelto_Chat_Status xChat;
    xChat.uMuteFlags = 0x25;
    pxB->SetChatStatus(xChat);
    char szLine[256];
    pxB->FormatLine(szLine, sizeof(szLine));
    // The letter u is the name that Data derives from client ID 20, and Team 4 means that no team
    // was given. Host appears because this client ID was set as the lobby's host above.
    EXPECT_STREQ(szLine, "20-INV: u, Team 4, GUID +1001, 65535ms, HostScore 5, Host, (reg'd) - 12.50s - Mute 0x25");
    delete pxLobby;
}
} // namespace

namespace
{
TEST_F(LobbyObject, AssignTeamPicksAmongTheSmallestTeamsWithTheSeededGenerator)
{
    FakeLobby* pxLobby = Make(9);
    pxLobby->SetNumTeams(3);
    pxLobby->AddPlayer(Data(1, 0));
    pxLobby->AddPlayer(Data(2, 0));
    pxLobby->AddPlayer(Data(3, 1));
    pxLobby->AddPlayer(Data(4, 2));
    // Five counters cover teams 0 to 3 and the value 4 for no team. The assertion on ucTeam in the
    // loop stops the test before an index outside this array is used.
    u32 auPicked[5] = {};
    for (u32 uSeed = 1; uSeed <= 64; ++uSeed)
    {
        Kelto_Random::SetSeed(uSeed);
        // AssignTeam returns a team without adding a player, so the sizes stay 2, 1, 1 in all
        // rounds. Team 0 can then never be among the smallest.
        const u8 ucTeam = Kelto_Lobby_System::AssignTeam(1, false);
        ASSERT_LT(ucTeam, 5);
        ++auPicked[ucTeam];
        Kelto_Random::SetSeed(uSeed);
        EXPECT_EQ(Kelto_Lobby_System::AssignTeam(1, false), ucTeam) << "same seed, same team";
    }
    EXPECT_EQ(auPicked[0], 0u);
    // The bound is loose: it shows that both small teams are picked regularly, not that the split
    // is even.
    EXPECT_GT(auPicked[1], 10u);
    EXPECT_GT(auPicked[2], 10u);
    EXPECT_EQ(auPicked[1] + auPicked[2], 64u);
    delete pxLobby;
}

TEST_F(LobbyObject, AssignTeamInAFreeForAll)
{
    struct Case
    {
        bool bHost, bRanked;
        u32 uPartySize;
        bool bPartyFlag;
        u8 ucTeam;
    };
    // Without teams the answer is 0 or 4. An unranked host takes even a party of 3 with the flag
    // set, whereas a ranked host takes a single player without the flag. When not hosting, the
    // answer is 4.
    const Case axCases[] = {
        {true, false, 3, true, 0}, {true, true, 1, false, 0}, {true, true, 2, false, 4},
        {true, true, 1, true, 4},  {false, false, 1, false, 4},
    };
    for (const Case& c : axCases)
    {
        FakeLobby* pxLobby = Make(6);
        Kelto_Lobby_System::SetHost(c.bHost);
        Kelto_Lobby_System::SetUsingRankedLobbies(c.bRanked);
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Kelto_Lobby_System::AssignTeam(c.uPartySize, c.bPartyFlag), c.ucTeam)
            << c.bHost << c.bRanked << c.uPartySize << c.bPartyFlag;
        Kelto_Lobby_System::SetHost(true);
        delete pxLobby;
    }
}
} // namespace

namespace
{
TEST_F(LobbyObject, AnUpdateWithFewerSlotsThanPlayersKeepsTheTeamListsWhole)
{
    Kelto_Lobby_System::SetHost(false);
    FakeLobby* pxLobby = Make(6);
    pxLobby->SetNumTeams(2);
    for (u32 u = 1; u <= 4; ++u)
        pxLobby->AddPlayer(Data(u, 0));
    Kelto_Lobby_Data xData = pxLobby->GetData();
    // The limit drops below the number of players already present, and the four stay in the lobby.
    // Clients 3 and 4 now sit at positions 2 and 3, beyond the new limit, so work on the team
    // lists has to go by the player count and not by the maximum.
    xData.m_ucMaxPlayers = 2;
    pxLobby->ApplyLobbyData(xData);

    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_PlayerStatus xStatus;
    xStatus.uClientID = 4;
    xStatus.ucTeam = 1;
    pxLobby->UpdatePlayerStatus(&xStatus);
    EXPECT_EQ(TeamClientIDs(*pxLobby, 1), std::vector<u32>{4});
    // Removal starts from the highest position. Once client 3 is gone too, the two players left on
    // team 0 must be at positions 0 and 1.
    EXPECT_TRUE(pxLobby->RemovePlayer(4, 0));
    EXPECT_TRUE(pxLobby->RemovePlayer(3, 0));
    EXPECT_EQ(pxLobby->GetNumPlayersForTeam(1), 0u);
    EXPECT_EQ(TeamIndices(*pxLobby, 0), (std::vector<u32>{0, 1}));
    // Neither report may appear, since both would mean that a player could not be matched with a
    // team list entry.
    EXPECT_FALSE(xCapture.Has("Couldn't change lobby players teams"));
    EXPECT_FALSE(xCapture.Has("didn't find team mapping"));
    delete pxLobby;
}
} // namespace
