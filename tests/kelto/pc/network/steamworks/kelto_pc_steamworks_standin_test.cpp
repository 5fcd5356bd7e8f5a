#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkscallback.h"

namespace
{

std::vector<Kelto_PC_SteamClientDeny> s_axDenied;
void OnDeny(Kelto_PC_SteamClientDeny* px)
{
    s_axDenied.push_back(*px);
}

template <class T> T NoticeAs(const Kelto_PC_SteamStandIn::Notice& rx)
{
    T x{};
    EXPECT_EQ(rx.m_iCallback, T::kiCallbackID);
    std::memcpy(&x, rx.m_aucData, sizeof(T));
    return x;
}

class SteamStandInTest : public ::testing::Test
{
protected:
    SteamStandInTest()
    {
        m_uHost = m_xStandIn.CreateUser("host");
        m_uGuest = m_xStandIn.CreateUser("guest");
        m_uLate = m_xStandIn.CreateUser("late");
    }
    std::vector<Kelto_PC_SteamStandIn::Notice> Take(u64 uUser)
    {
        Kelto_PC_SteamStandIn::Notice ax[16];
        const u32 u = m_xStandIn.TakeNotices(uUser, ax, 16);
        return std::vector<Kelto_PC_SteamStandIn::Notice>(ax, ax + u);
    }

    Kelto_PC_SteamStandIn m_xStandIn;
    u64 m_uHost = 0;
    u64 m_uGuest = 0;
    u64 m_uLate = 0;
};

TEST_F(SteamStandInTest, ClientAccessorsAnswerOnlyWhileBound)
{
    EXPECT_EQ(m_xStandIn.SteamUser(), nullptr);
    EXPECT_EQ(m_xStandIn.SteamGameServer(), nullptr);
    ASSERT_TRUE(m_xStandIn.Init());
    EXPECT_EQ(m_xStandIn.SteamUser()->GetSteamID(), m_uHost); // the first user made
    EXPECT_STREQ(m_xStandIn.SteamFriends()->GetPersonaName(), "host");
    m_xStandIn.Shutdown();
    EXPECT_EQ(m_xStandIn.SteamNetworking(), nullptr);
}

TEST_F(SteamStandInTest, GameServerReportsItsValues)
{
    m_xStandIn.SetAppID(4242);
    ASSERT_TRUE(m_xStandIn.GameServer_Init(0x0A000002u, 8766, 27015, 0, 27016, 3, "talmor", "1.0.0.0"));
    Kelto_PC_SteamGameServerUtilsAPI* pxUtils = m_xStandIn.SteamGameServerUtils();
    ASSERT_NE(pxUtils, nullptr);
    EXPECT_EQ(pxUtils->GetConnectedUniverse(), 1);
    EXPECT_STREQ(pxUtils->GetIPCountry(), "ZZ");
    EXPECT_EQ(pxUtils->GetAppID(), 4242u);
    EXPECT_EQ(m_xStandIn.SteamGameServer()->GetPublicIP(), 0x0A000002u);
    EXPECT_TRUE(Kelto_PC_SteamIDIsValid(m_xStandIn.SteamGameServer()->GetSteamID()));
    EXPECT_EQ(m_xStandIn.SteamMasterServerUpdater()->GetNumMasterServers(), 0);
    m_xStandIn.GameServer_Shutdown();
    EXPECT_EQ(m_xStandIn.SteamGameServer(), nullptr);
}

TEST_F(SteamStandInTest, ServerListRequestsFindTheRunningServer)
{
    struct Listener : Kelto_PC_SteamServerListResponse
    {
        std::vector<std::string> asEvents;
        void ServerResponded(Kelto_PC_SteamServerListRequest, s32 i) override
        {
            asEvents.push_back("responded " + std::to_string(i));
        }
        void ServerFailedToRespond(Kelto_PC_SteamServerListRequest, s32) override { asEvents.push_back("failed"); }
        void RefreshComplete(Kelto_PC_SteamServerListRequest, s32 i) override
        {
            asEvents.push_back("complete " + std::to_string(i));
        }
    } xListener;
    ASSERT_TRUE(m_xStandIn.GameServer_Init(0x7F000001u, 8766, 27015, 0, 27016, 2, "talmor", "1.0.0.0"));
    m_xStandIn.SteamMasterServerUpdater()->SetBasicServerData(7, true, "255", "talmor", 8, false, "TLMR");
    m_xStandIn.SteamMasterServerUpdater()->SetActive(true);
    m_xStandIn.SteamGameServer()->UpdateServerStatus(2, 8, 1, "my server", "", "map01");
    ASSERT_TRUE(m_xStandIn.Init());

    Kelto_PC_SteamKeyValuePair axFilters[1] = {};
    std::strcpy(axFilters[0].m_szKey, "gamedir");
    std::strcpy(axFilters[0].m_szValue, "talmor");
    Kelto_PC_SteamMatchmakingServersAPI* pxServers = m_xStandIn.SteamMatchmakingServers();
    const Kelto_PC_SteamServerListRequest xRequest = pxServers->RequestInternetServerList(0, axFilters, 1, &xListener);
    EXPECT_TRUE(xListener.asEvents.empty());
    m_xStandIn.RunCallbacks();
    EXPECT_EQ(xListener.asEvents, (std::vector<std::string>{"responded 0", "complete 0"}));
    const Kelto_PC_SteamServerDetails* pxDetails = pxServers->GetServerDetails(xRequest, 0);
    ASSERT_NE(pxDetails, nullptr);
    EXPECT_STREQ(pxDetails->m_szServerName, "my server");
    EXPECT_STREQ(pxDetails->m_szMap, "map01");
    EXPECT_EQ(pxDetails->m_iPlayers, 2);
    EXPECT_EQ(pxDetails->m_usConnectionPort, 27015);
    pxServers->ReleaseRequest(xRequest);
    EXPECT_EQ(pxServers->GetServerDetails(xRequest, 0), nullptr);

    std::strcpy(axFilters[0].m_szValue, "othergame");
    xListener.asEvents.clear();
    pxServers->RequestInternetServerList(0, axFilters, 1, &xListener);
    m_xStandIn.RunCallbacks();
    EXPECT_EQ(xListener.asEvents, (std::vector<std::string>{"complete 1"}));
}

TEST_F(SteamStandInTest, LobbiesKeepOwnerMembersDataLimitAndJoinable)
{
    Kelto_PC_SteamMatchmakingAPI* pxHost = m_xStandIn.MatchmakingOf(m_uHost);
    Kelto_PC_SteamMatchmakingAPI* pxGuest = m_xStandIn.MatchmakingOf(m_uGuest);
    Kelto_PC_SteamMatchmakingAPI* pxLate = m_xStandIn.MatchmakingOf(m_uLate);

    const Kelto_PC_SteamAPICall xCreate = pxHost->CreateLobby(KELTO_PC_STEAM_LOBBY_PUBLIC, 2);
    std::vector<Kelto_PC_SteamStandIn::Notice> axNotices = Take(m_uHost);
    ASSERT_EQ(axNotices.size(), 1u);
    EXPECT_EQ(axNotices[0].m_xAPICall, xCreate);
    const Kelto_PC_SteamLobbyCreated xCreated = NoticeAs<Kelto_PC_SteamLobbyCreated>(axNotices[0]);
    EXPECT_EQ(xCreated.m_iResult, 1);
    const u64 uLobby = xCreated.m_uLobbySteamID;
    EXPECT_TRUE(Kelto_PC_SteamIDIsValid(uLobby));
    EXPECT_EQ(pxHost->GetLobbyOwner(uLobby), m_uHost);

    EXPECT_TRUE(pxHost->SetLobbyData(uLobby, "HostName", "host"));
    EXPECT_FALSE(pxGuest->SetLobbyData(uLobby, "HostName", "guest")); // only the owner writes
    EXPECT_STREQ(pxGuest->GetLobbyData(uLobby, "HostName"), "host");
    EXPECT_STREQ(pxGuest->GetLobbyData(uLobby, "Missing"), "");
    Take(m_uHost);

    // A search finds it by its data and free slots.
    pxGuest->AddRequestLobbyListFilterSlotsAvailable(1);
    pxGuest->RequestLobbyList();
    axNotices = Take(m_uGuest);
    ASSERT_EQ(axNotices.size(), 1u);
    EXPECT_EQ(NoticeAs<Kelto_PC_SteamLobbyMatchList>(axNotices[0]).m_uLobbiesMatching, 1u);
    EXPECT_EQ(pxGuest->GetLobbyByIndex(0), uLobby);

    pxGuest->JoinLobby(uLobby);
    axNotices = Take(m_uGuest);
    ASSERT_EQ(axNotices.size(), 1u);
    EXPECT_EQ(NoticeAs<Kelto_PC_SteamLobbyEnter>(axNotices[0]).m_uEnterResponse, Kelto_PC_SteamStandIn::ENTER_SUCCESS);
    axNotices = Take(m_uHost);
    ASSERT_EQ(axNotices.size(), 1u);
    const Kelto_PC_SteamLobbyChatUpdate xEntered = NoticeAs<Kelto_PC_SteamLobbyChatUpdate>(axNotices[0]);
    EXPECT_EQ(xEntered.m_uUserChanged, m_uGuest);
    EXPECT_EQ(xEntered.m_uChatMemberStateChange, 1u);
    EXPECT_EQ(pxGuest->GetNumLobbyMembers(uLobby), 2);
    EXPECT_EQ(pxGuest->GetLobbyMemberByIndex(uLobby, 1), m_uGuest);
    EXPECT_EQ(pxLate->GetNumLobbyMembers(uLobby), 0); // only members see the members

    struct Join
    {
        const char* szWhat;
        void (*pfBefore)(Kelto_PC_SteamMatchmakingAPI* pxHost, u64 uLobby);
        u32 uResponse;
    };
    const Join axJoins[] = {
        {"full", [](Kelto_PC_SteamMatchmakingAPI*, u64) {}, Kelto_PC_SteamStandIn::ENTER_FULL},
        {"closed",
         [](Kelto_PC_SteamMatchmakingAPI* px, u64 u) { px->SetLobbyMemberLimit(u, 3), px->SetLobbyJoinable(u, false); },
         Kelto_PC_SteamStandIn::ENTER_NOT_ALLOWED},
        {"open", [](Kelto_PC_SteamMatchmakingAPI* px, u64 u) { px->SetLobbyJoinable(u, true); },
         Kelto_PC_SteamStandIn::ENTER_SUCCESS},
    };
    for (const Join& rx : axJoins)
    {
        SCOPED_TRACE(rx.szWhat);
        rx.pfBefore(pxHost, uLobby);
        pxLate->JoinLobby(uLobby);
        axNotices = Take(m_uLate);
        ASSERT_EQ(axNotices.size(), 1u);
        EXPECT_EQ(NoticeAs<Kelto_PC_SteamLobbyEnter>(axNotices[0]).m_uEnterResponse, rx.uResponse);
    }
    pxLate->JoinLobby(0x0186000000009999ull);
    EXPECT_EQ(NoticeAs<Kelto_PC_SteamLobbyEnter>(Take(m_uLate).at(0)).m_uEnterResponse,
              Kelto_PC_SteamStandIn::ENTER_DOESNT_EXIST);

    // The owner leaving hands the lobby on; the last one out ends it.
    EXPECT_FALSE(pxHost->SetLobbyOwner(uLobby, 0x0110000199999999ull));
    pxHost->LeaveLobby(uLobby);
    EXPECT_EQ(pxGuest->GetLobbyOwner(uLobby), m_uGuest);
    EXPECT_TRUE(pxGuest->SetLobbyOwner(uLobby, m_uLate));
    pxGuest->LeaveLobby(uLobby);
    pxLate->LeaveLobby(uLobby);
    EXPECT_EQ(pxGuest->GetLobbyOwner(uLobby), 0u);
    EXPECT_EQ(pxGuest->GetLobbyMemberLimit(uLobby), 0);
}

TEST_F(SteamStandInTest, RemoteStorageKeepsFilesPerUser)
{
    Kelto_PC_SteamRemoteStorageAPI* pxHost = m_xStandIn.RemoteStorageOf(m_uHost);
    const char acData[] = "profile bytes";
    EXPECT_TRUE(pxHost->FileWrite("profile.dat", acData, (s32)sizeof(acData)));
    EXPECT_TRUE(pxHost->FileExists("profile.dat"));
    EXPECT_FALSE(m_xStandIn.RemoteStorageOf(m_uGuest)->FileExists("profile.dat"));
    EXPECT_EQ(pxHost->GetFileSize("profile.dat"), (s32)sizeof(acData));
    char acIn[64] = {};
    EXPECT_EQ(pxHost->FileRead("profile.dat", acIn, 4), 4);
    EXPECT_EQ(std::string(acIn, 4), "prof");
    EXPECT_EQ(pxHost->FileRead("profile.dat", acIn, sizeof(acIn)), (s32)sizeof(acData));
    EXPECT_STREQ(acIn, acData);
    EXPECT_FALSE(pxHost->FileWrite("bad.dat", acData, -1));
    EXPECT_EQ(pxHost->FileRead("none.dat", acIn, sizeof(acIn)), 0);
}

TEST_F(SteamStandInTest, DoubleScriptsWhatTheStandInNeverDoes)
{
    s_axDenied.clear();
    Kelto_PC_SteamDouble xDouble(m_xStandIn);
    Kelto_PC_SteamworksCallback<Kelto_PC_SteamClientDeny> xDeny(&OnDeny);
    xDeny.Register(true);

    // Start-up failures and null accessors.
    xDouble.m_xScript.m_bFailGameServerInit = true;
    EXPECT_FALSE(xDouble.GameServer_Init(0, 8766, 27015, 0, 27016, 2, "talmor", "1.0.0.0"));
    EXPECT_EQ(xDouble.Calls().back(), "GameServer_Init(0,8766,27015,0,27016,2,talmor,1.0.0.0)");
    xDouble.m_xScript.m_bFailGameServerInit = false;
    ASSERT_TRUE(xDouble.GameServer_Init(0, 8766, 27015, 0, 27016, 2, "talmor", "1.0.0.0"));
    ASSERT_TRUE(xDouble.Init());
    xDouble.m_xScript.m_xNullAccessors = {"SteamGameServer", "SteamUser"};
    EXPECT_EQ(xDouble.SteamGameServer(), nullptr);
    EXPECT_EQ(xDouble.SteamUser(), nullptr);
    xDouble.m_xScript.m_xNullAccessors.clear();

    // A deny with any reason.
    xDouble.Deny(m_uGuest, KELTO_PC_STEAM_DENY_CHEATER);
    u8 aucTicket[16];
    ASSERT_EQ(Kelto_PC_SteamStandIn::MakeTicket(m_uGuest, aucTicket, sizeof(aucTicket)), 16u);
    u64 uUser = 0;
    EXPECT_TRUE(xDouble.SteamGameServer()->SendUserConnectAndAuthenticate(1, aucTicket, 16, &uUser));
    xDouble.GameServer_RunCallbacks();
    ASSERT_EQ(s_axDenied.size(), 1u);
    EXPECT_EQ(s_axDenied[0].m_uSteamID, m_uGuest);
    EXPECT_EQ(s_axDenied[0].m_iDenyReason, KELTO_PC_STEAM_DENY_CHEATER);

    // Master servers, peer-to-peer errors, voice.
    xDouble.m_xScript.m_asMasterServers = {"10.0.0.1:27010", "10.0.0.2:27011"};
    Kelto_PC_SteamMasterServerUpdaterAPI* pxMaster = xDouble.SteamMasterServerUpdater();
    char szAddress[256];
    EXPECT_EQ(pxMaster->GetNumMasterServers(), 2);
    EXPECT_EQ(pxMaster->GetMasterServerAddress(1, szAddress, sizeof(szAddress)), 14);
    EXPECT_STREQ(szAddress, "10.0.0.2:27011");

    xDouble.m_xScript.m_bFailSendP2P = true;
    EXPECT_FALSE(xDouble.SteamNetworking()->SendP2PPacket(m_uGuest, aucTicket, 4, 2, 0));
    EXPECT_EQ(xDouble.Calls().back(), "SendP2PPacket(" + std::to_string(m_uGuest) + ",4,2,0)");
    ASSERT_TRUE(m_xStandIn.NetworkingOf(m_uGuest)->AcceptP2PSessionWithUser(m_uHost));
    u32 uSize = 0;
    EXPECT_FALSE(m_xStandIn.NetworkingOf(m_uGuest)->IsP2PPacketAvailable(&uSize, 0)); // nothing went out

    xDouble.m_xScript.m_aucVoice = {9, 8, 7};
    u8 aucVoice[1024];
    u32 uVoice = 0;
    EXPECT_EQ(xDouble.SteamUser()->GetVoice(true, aucVoice, sizeof(aucVoice), &uVoice, false, nullptr, 0, nullptr, 0),
              0);
    EXPECT_EQ(uVoice, 3u);
    EXPECT_NE(xDouble.SteamUser()->GetVoice(true, aucVoice, sizeof(aucVoice), &uVoice, false, nullptr, 0, nullptr, 0),
              0);
    EXPECT_EQ(uVoice, 0u);

    xDeny.Unregister();
    xDouble.GameServer_Shutdown();
}

} // namespace
