#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient_testsupport.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksconfig.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkslobby.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

const u32 APP_ID = Kelto_SteamworksClientConsoleTest::kuAppID;

class SteamworksSearchTest : public Kelto_SteamworksClientConsoleTest
{
protected:
    void SetUp() override
    {
        Kelto_SteamworksClientConsoleTest::SetUp();
        // The mode flags outlive Reset, and an earlier test may have left the connect-lobby mode on:
        // only setting another target takes it off.
        ASSERT_TRUE(Kelto_PC_SteamworksConfig::SetConnectTarget("127.0.0.1"));
        // Reset has to follow SetConnectTarget, because it also removes the address just set. With
        // a target left in place, a join chosen in the overlay would not become the target and the
        // invite test would fail.
        Kelto_PC_SteamworksConfig::Reset();
        Kelto_NetLinkManager::ClearInvitationPending();
    }
    void TearDown() override
    {
        // The list belongs to static state and not to the fixture, so invites left here would take
        // up places in a later test that counts them.
        Kelto_PC_Steamworks::GetInviteList().Clear();
        Kelto_PC_SteamworksConfig::Reset();
        Kelto_NetLinkManager::ClearInvitationPending();
        Kelto_SteamworksClientConsoleTest::TearDown();
    }
    // A public lobby of another user with the data entries given.
    u64 MakeLobby(const std::vector<std::pair<const char*, std::string>>& axData)
    {
        // The host is a new user, so the searching user does not own the lobby. A lobby of the
        // user's own would be left out of the results.
        const u64 uHost = m_xStandIn.CreateUser("host");
        Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = m_xStandIn.MatchmakingOf(uHost);
        pxMatchmaking->CreateLobby(KELTO_PC_STEAM_LOBBY_PUBLIC, 4);
        Kelto_PC_SteamStandIn::Notice xNotice;
        // The lobby ID comes back in a notice and not from CreateLobby itself. It is taken
        // straight from the host's queue, so no Frame is needed before the lobby can be given its
        // data.
        EXPECT_EQ(m_xStandIn.TakeNotices(uHost, &xNotice, 1), 1u);
        Kelto_PC_SteamLobbyCreated xCreated;
        // The notice carries raw bytes. Copying them into the typed struct avoids reading through
        // a pointer of another type.
        std::memcpy(&xCreated, xNotice.m_aucData, sizeof(xCreated));
        pxMatchmaking->SetLobbyJoinable(xCreated.m_uLobbySteamID, true);
        for (const auto& rx : axData)
            pxMatchmaking->SetLobbyData(xCreated.m_uLobbySteamID, rx.first, rx.second.c_str());
        return xCreated.m_uLobbySteamID;
    }

};

TEST_F(SteamworksSearchTest, ServerSearchesSendTheGamesFilterAndKeepAtMost512)
{
    // One server more than the 512 that a search keeps, so the last one added, "server 512", has
    // to be dropped.
    for (u32 u = 0; u < 513; ++u)
    {
        Kelto_PC_SteamServerDetails xServer{};
        xServer.m_uSteamID = 1000 + u;
        xServer.m_uIPv4 = 0x0A000000u + u;
        xServer.m_usConnectionPort = 27015;
        xServer.m_iPlayers = 2;
        xServer.m_iMaxPlayers = 8;
        std::snprintf(xServer.m_szGameDir, sizeof(xServer.m_szGameDir), "talmor");
        if (u > 0)
            std::snprintf(xServer.m_szServerName, sizeof(xServer.m_szServerName), "server %u", u);
        m_xStandIn.AddListedServer(xServer);
    }
    Kelto_PC_Steamworks::SearchForServers(0, nullptr, 0);
    // Nothing has been pumped yet, so the search is still open. Asking for the number of results
    // now gives 0 and a message, not a partial count.
    EXPECT_FALSE(Kelto_PC_Steamworks::IsSearchComplete());
    EXPECT_EQ(Kelto_PC_Steamworks::GetNumSearchResults(), 0u);
    EXPECT_TRUE(m_xAsserts.Has("A search is being conducted, please wait for it to finish"));
    Frame();
    ASSERT_TRUE(Kelto_PC_Steamworks::IsSearchComplete());
    ASSERT_EQ(Kelto_PC_Steamworks::GetNumSearchResults(), 512u);
    EXPECT_STREQ(Kelto_PC_Steamworks::GetServerSearchResult(0)->m_szName, "10.0.0.0:27015");
    // Index 511 is the last place, and the server with that number sits in it, so the results keep
    // the order in which the servers were listed. One index further gives null.
    EXPECT_STREQ(Kelto_PC_Steamworks::GetServerSearchResult(511)->m_szName, "server 511");
    EXPECT_EQ(Kelto_PC_Steamworks::GetServerSearchResult(512), nullptr);
    // The server list request is handed back once, when the search ends, and not once per result.
    EXPECT_EQ(m_xDouble.Count("ReleaseRequest"), 1u);
    // Results are read through the getter of the kind of search that ran. After a server search
    // the lobby getter returns null and reports it, even for an index that exists.
    EXPECT_EQ(Kelto_PC_Steamworks::GetLobbySearchResult(0), nullptr);
    EXPECT_TRUE(m_xAsserts.Has("No lobby search has been conducted"));
    Kelto_PC_Steamworks::ClearSearch();

    Kelto_PC_SteamworksLobbyData axFilters[16];
    for (u32 u = 0; u < 16; ++u)
    {
        axFilters[u].SetKey(("key" + std::to_string(u)).c_str());
        axFilters[u].SetValue("v");
    }
    // The game adds one filter of its own to those of the caller, so 16 are sent as 17 and 0 as 1.
    // Running 16 first also shows that no filter is carried over into the next search.
    for (u32 uFilters : {16u, 0u})
    {
        // Calls are counted from here, so each count covers one search only.
        m_xDouble.ClearCalls();
        Kelto_PC_Steamworks::SearchForServers(1, axFilters, uFilters);
        EXPECT_EQ(m_xDouble.Count("RequestInternetServerList(480," + std::to_string(uFilters + 1) + ")"), 1u);
        Frame();
        EXPECT_EQ(Kelto_PC_Steamworks::GetNumSearchResults(), 512u);
        Kelto_PC_Steamworks::ClearSearch();
    }
    EXPECT_TRUE(m_xAsserts.Has("server searching can only take up to 16 filters"));
}

TEST_F(SteamworksSearchTest, LobbySearchesFetchTheChosenDataAndEndWhenAllHaveIt)
{
    // The filter below asks for a mode of at most 3: the two lobbies with 2 match and the one with
    // 5 does not. HostID is stored as text, in hexadecimal for this lobby and as a plain 0 for the
    // next.
    const u64 uLobbyA = MakeLobby({{"mode", "2"}, {"HostName", "Ann"}, {"HostID", "0x0110000100000042"}});
    const u64 uLobbyB = MakeLobby({{"mode", "2"}, {"HostID", "0"}});
    MakeLobby({{"mode", "5"}});
    const Kelto_PC_SteamworksLobbyFilter xFilter{"mode", 3, Kelto_PC_SteamworksLobbyFilter::LESS_OR_EQUAL};
    // Only "mode" is asked for, so it is the only entry in m_axData. The host's name and ID still
    // arrive, in fields of their own.
    const char* const aszKeys[] = {"mode"};
    Kelto_PC_Steamworks::SearchForLobbies(&xFilter, 1, aszKeys, 1, 1);
    Frame(); // the match list
    EXPECT_FALSE(Kelto_PC_Steamworks::IsSearchComplete());
    Frame(); // the data of both
    ASSERT_TRUE(Kelto_PC_Steamworks::IsSearchComplete());
    ASSERT_EQ(Kelto_PC_Steamworks::GetNumSearchResults(), 2u);
    const Kelto_PC_SteamworksLobbyInfo* pxA = Kelto_PC_Steamworks::GetLobbySearchResult(0);
    const Kelto_PC_SteamworksLobbyInfo* pxB = Kelto_PC_Steamworks::GetLobbySearchResult(1);
    // The test does not rely on the order of the matches, so the two pointers are swapped if lobby
    // B came first.
    if (pxA->m_uLobbySteamID != uLobbyA)
        std::swap(pxA, pxB);
    EXPECT_EQ(pxA->m_uLobbySteamID, uLobbyA);
    EXPECT_EQ(pxB->m_uLobbySteamID, uLobbyB);
    EXPECT_EQ(pxA->m_uHostSteamID, 0x0110000100000042ull);
    EXPECT_EQ(std::u16string(pxA->m_wszHostName), u"Ann");
    ASSERT_EQ(pxA->m_axData.size(), 1u);
    EXPECT_STREQ(pxA->m_axData[0].m_szValue, "2");
    EXPECT_EQ(pxB->m_uHostSteamID, 0u);
    EXPECT_EQ(Kelto_PC_Steamworks::GetServerSearchResult(0), nullptr);
    EXPECT_TRUE(m_xAsserts.Has("No server search has been conducted"));
    Kelto_PC_Steamworks::ClearSearch();

    // Nothing found: the search ends with the match list. A data update for a stranger ends it too.
    const Kelto_PC_SteamworksLobbyFilter xNone{"mode", 9, Kelto_PC_SteamworksLobbyFilter::EQUAL};
    Kelto_PC_Steamworks::SearchForLobbies(&xNone, 1, nullptr, 0, 1);
    Frame();
    EXPECT_TRUE(Kelto_PC_Steamworks::IsSearchComplete());
    EXPECT_EQ(Kelto_PC_Steamworks::GetNumSearchResults(), 0u);
    Kelto_PC_Steamworks::ClearSearch();
    // No Frame follows this search, so not even the match list has arrived when the update is
    // handed in directly. The update alone ends the search.
    Kelto_PC_Steamworks::SearchForLobbies(&xFilter, 1, nullptr, 0, 1);
    Kelto_PC_SteamLobbyDataUpdate xStranger{12345, 12345, 1};
    Kelto_PC_Steamworks::OnLobbyDataUpdate(&xStranger);
    EXPECT_TRUE(Kelto_PC_Steamworks::IsSearchComplete());
}

TEST_F(SteamworksSearchTest, ASearchFindingOnlyOwnLobbiesEndsWithNone)
{
    Kelto_List<Kelto_PC_SteamworksLobbyData*> xEntries;
    Kelto_PC_SteamworksLobbyData xMode;
    xMode.SetKey("mode");
    xMode.SetValue("2");
    // The list holds a pointer to xMode, which lives on the stack. The pointer is taken out again
    // by RemoveAll once both lobbies have been created.
    xEntries.AddToList(&xMode, false);
    const s32 iFirst = Kelto_PC_SteamworksLobby::CreateLobby(&xEntries, false, 4);
    const s32 iSecond = Kelto_PC_SteamworksLobby::CreateLobby(&xEntries, false, 4);
    xEntries.RemoveAll();
    // Creation is answered in the pump. Until then the user does not own the lobbies, and the
    // search below would not be testing own lobbies.
    Frame();
    Kelto_PC_SteamworksLobby* pxOwn = Kelto_PC_SteamworksLobby::FindLobby(iFirst);
    ASSERT_TRUE(pxOwn->IsOwner());
    ASSERT_TRUE(Kelto_PC_SteamworksLobby::FindLobby(iSecond)->IsOwner());

    const Kelto_PC_SteamworksLobbyFilter xFilter{"mode", 2, Kelto_PC_SteamworksLobbyFilter::EQUAL};
    Kelto_PC_Steamworks::SearchForLobbies(&xFilter, 1, nullptr, 0, 1);
    Frame();
    EXPECT_TRUE(Kelto_PC_Steamworks::IsSearchComplete());
    EXPECT_EQ(Kelto_PC_Steamworks::GetNumSearchResults(), 0u);
    // Both lobbies match the filter but are dropped as soon as the match list arrives, before
    // their data is asked for. That is why one Frame is enough to end this search.
    EXPECT_EQ(m_xDouble.Count("RequestLobbyData"), 0u);
    Kelto_PC_Steamworks::ClearSearch();

    // The overlay asking to join a lobby of this user's own sets no target.
    Kelto_PC_SteamGameLobbyJoinRequested xJoin{pxOwn->GetSteamID(), 7};
    Kelto_PC_Steamworks::OnGameLobbyJoinRequested(&xJoin);
    EXPECT_FALSE(Kelto_PC_SteamworksConfig::IsConnectLobby());
    Kelto_PC_SteamworksLobby::DestroyLobby(iFirst);
    Kelto_PC_SteamworksLobby::DestroyLobby(iSecond);
}

TEST_F(SteamworksSearchTest, ASearchThatNeverEndsStopsAfterTwentySeconds)
{
    Kelto_PC_Steamworks::SearchForServers(0, nullptr, 0);
    // The second call is refused with a message and leaves the first search running.
    Kelto_PC_Steamworks::SearchForServers(0, nullptr, 0);
    EXPECT_TRUE(m_xAsserts.Has("A search is already being conducted"));
    // The stand-in answers in the next pump: keep the search open by not pumping, then let time pass.
    m_xDouble.m_xScript.m_xNullAccessors = {"SteamMatchmakingServers"};
    // 99 steps of 0.2 seconds make 19.8 seconds, just under the limit of 20. The two steps further
    // down bring it to 20.2, so the margin on each side is far larger than any rounding of the
    // float steps.
    for (u32 u = 0; u < 99; ++u)
        m_xClock.StepFrames(1, 0.2f);
    Kelto_PC_Steamworks::UpdateSearchTimeout();
    EXPECT_FALSE(Kelto_PC_Steamworks::IsSearchComplete());
    m_xClock.StepFrames(2, 0.2f);
    Kelto_PC_Steamworks::UpdateSearchTimeout();
    EXPECT_TRUE(Kelto_PC_Steamworks::IsSearchComplete());
}

TEST_F(SteamworksSearchTest, TheThirteenthInviteOverwritesTheOldest)
{
    Kelto_PC_SteamworksInviteList& rxInvites = Kelto_PC_Steamworks::GetInviteList();
    // Lobbies 101 to 112 fill all twelve places, with 101 as the oldest.
    for (u64 u = 1; u <= 12; ++u)
    {
        Kelto_PC_SteamLobbyInvite xInvite{7, 100 + u, APP_ID};
        Kelto_PC_Steamworks::OnLobbyInvite(&xInvite);
    }
    // A lobby already on the list takes no second place, so the count stays at 12 and nothing is
    // pushed out.
    rxInvites.Add(105);
    EXPECT_EQ(rxInvites.GetCount(), 12u);
    m_xAsserts.Clear();
    // The list is full, so 113 (0x71) replaces 101 (0x65). The messages were cleared just before,
    // so the whole debug output can be compared.
    rxInvites.Add(113);
    EXPECT_EQ(m_xAsserts.DebugOutput(),
              "Overwriting 0x0000000000000065 on invite list\nAdding 0x0000000000000071 to invite list\n");
    EXPECT_FALSE(Kelto_PC_Steamworks::IsInvited(101));
    EXPECT_TRUE(Kelto_PC_Steamworks::IsInvited(102));
    EXPECT_TRUE(Kelto_PC_Steamworks::IsInvited(113));
    m_xAsserts.Clear();
    rxInvites.Dump();
    const std::string sDump = m_xAsserts.DebugOutput();
    // A match at position 0 means the dump starts with this text. The newest invite is printed
    // first, under index 11, and the oldest left, 102 (0x66), has moved to index 0.
    EXPECT_EQ(sDump.rfind("List contains 12 invites(s)\nInvite 11: 0x0000000000000071\n", 0), 0u);
    EXPECT_NE(sDump.find("Invite 0: 0x0000000000000066\n"), std::string::npos);

    // A join chosen in the overlay becomes the target unless one is set.
    Kelto_PC_SteamGameLobbyJoinRequested xJoin{555, 7};
    Kelto_PC_Steamworks::OnGameLobbyJoinRequested(&xJoin);
    EXPECT_TRUE(Kelto_PC_SteamworksConfig::IsConnectLobby());
    EXPECT_EQ(Kelto_PC_SteamworksConfig::GetTargetAddress().m_uSteamID, 555u);
}

TEST_F(SteamworksSearchTest, OverlayAndConsoleCommands)
{
    // Six kinds are tried but only five calls are expected from them, so one kind opens nothing.
    for (s32 iKind = 0; iKind <= 5; ++iKind)
        Kelto_PC_Steamworks::ActivateOverlay(iKind);
    Kelto_PC_Steamworks::ActivateOverlayToUser(77, true);
    std::vector<std::string> asOverlay;
    // The shared prefix also picks up the store and user variants, so the comparison below fails
    // on any extra overlay call as well as on a missing one.
    for (const std::string& s : m_xDouble.Calls())
        if (s.rfind("ActivateGameOverlay", 0) == 0)
            asOverlay.push_back(s);
    EXPECT_EQ(asOverlay, (std::vector<std::string>{
                             "ActivateGameOverlay(Friends)", "ActivateGameOverlay(Community)",
                             "ActivateGameOverlay(Players)", "ActivateGameOverlay(Settings)",
                             "ActivateGameOverlayToStore(480)", "ActivateGameOverlayToUser(chat,77)"}));

    Kelto_PC_Steamworks::RegisterConsoleCommands();
    // Enabling prints no line, so the effect is checked through the client and then through the
    // command that prints the state.
    EXPECT_EQ(Run("Network.Steam.Voice.Enable"), Lines{});
    EXPECT_TRUE(Kelto_PC_SteamworksClient::IsVoiceEnabled());
    EXPECT_EQ(Run("Network.Steam.Voice.IsEnabled"), Lines{"1"});
    Run("Network.Steam.Voice.Disable");
    EXPECT_EQ(Run("Network.Steam.Voice.IsEnabled"), Lines{"0"});
    EXPECT_EQ(Run("Network.Steam.Status"), Lines{"Steamworks client is initialised"});

    Kelto_PC_Steamworks::SetSteamProcessCheck(false);
    EXPECT_FALSE(Kelto_PC_Steamworks::IsSteamProcessRunning());
    // Turned on again so that the setting does not stay off for the tests that follow.
    Kelto_PC_Steamworks::SetSteamProcessCheck(true);
}

} // namespace
