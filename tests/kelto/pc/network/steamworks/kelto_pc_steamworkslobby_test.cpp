#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkslobby.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

typedef Kelto_PC_SteamworksLobby Lobby;

class SteamworksLobbyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Kelto_PC_Steamworks::InitialiseClient());
        m_uLocal = m_xStandIn.GetLocalUser();
        m_xDouble.ClearCalls();
    }
    void TearDown() override
    {
        // Lobbies go before the layer they talk to. A handle the test has already destroyed is
        // passed again here, so destroying an unknown handle must do no harm.
        for (s32 iHandle : m_aiHandles)
            Lobby::DestroyLobby(iHandle);
        Kelto_PC_Steamworks::Shutdown();
    }
    void Frame()
    {
        m_xClock.StepFrames(1, 0.1f);
        Kelto_PC_Steamworks::Update();
    }
    // Wraps a create or join call so that the lobby is released at tear-down even when a check
    // fails midway.
    s32 Keep(s32 iHandle)
    {
        m_aiHandles.push_back(iHandle);
        return iHandle;
    }
    // Gives 0 both for an unknown peer and for one without real references; tests that need the
    // peer itself gone ask the client for it.
    u32 RealReferences(u64 uSteamID)
    {
        const Kelto_PC_SteamworksPeerConnection* pxPeer = Kelto_PC_SteamworksClient::FindPeerConnection(uSteamID);
        return pxPeer ? pxPeer->GetRealReferenceCount() : 0;
    }
    // A joinable lobby of another user, with its ID.
    u64 OtherUsersLobby(u64 uHost)
    {
        m_xStandIn.MatchmakingOf(uHost)->CreateLobby(KELTO_PC_STEAM_LOBBY_PUBLIC, 8);
        Kelto_PC_SteamStandIn::Notice xNotice;
        // The layer's pump serves the local user, so the host's answer is taken from its queue by
        // hand. It arrives as raw bytes and is copied into the struct to avoid a misaligned read.
        EXPECT_EQ(m_xStandIn.TakeNotices(uHost, &xNotice, 1), 1u);
        Kelto_PC_SteamLobbyCreated xCreated;
        std::memcpy(&xCreated, xNotice.m_aucData, sizeof(xCreated));
        return xCreated.m_uLobbySteamID;
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
    Kelto_PC_SteamStandIn m_xStandIn;
    Kelto_PC_SteamDouble m_xDouble{m_xStandIn};
    u64 m_uLocal = 0;
    std::vector<s32> m_aiHandles;
};

TEST_F(SteamworksLobbyTest, HandlesCountOnAndTheLobbyTypeFollowsFriendsOnly)
{
    Kelto_PC_Steamworks::Shutdown();
    // Without the layer there is no handle to give, and -1 cannot be mistaken for one, since
    // handles start at 1 or above.
    EXPECT_EQ(Lobby::CreateLobby(nullptr, false, 4), -1);
    EXPECT_TRUE(m_xAsserts.Has("Steamworks not initialised"));
    ASSERT_TRUE(Kelto_PC_Steamworks::InitialiseClient());

    const s32 iFirst = Keep(Lobby::CreateLobby(nullptr, true, 4));
    const s32 iSecond = Keep(Lobby::CreateLobby(nullptr, false, 6));
    ASSERT_GE(iFirst, 1);
    EXPECT_EQ(iSecond, iFirst + 1);
    // The first number is the lobby type, 1 for friends only and 2 otherwise; the second is the
    // member limit.
    EXPECT_EQ(m_xDouble.Count("CreateLobby(1,4)"), 1u);
    EXPECT_EQ(m_xDouble.Count("CreateLobby(2,6)"), 1u);
    Lobby::DestroyLobby(iFirst);
    EXPECT_EQ(Lobby::FindLobby(iFirst), nullptr);
    // A destroyed lobby's handle is not given out again.
    EXPECT_EQ(Keep(Lobby::JoinLobby(OtherUsersLobby(m_xStandIn.CreateUser("host")), nullptr, 0)), iFirst + 2);
    // The creation answer of the destroyed lobby is dropped with it.
    Frame();
    // What remains is the second created lobby and the joined one; the late answer did not bring
    // the first back.
    EXPECT_EQ(Lobby::GetNumLobbies(), 2u);
    EXPECT_TRUE(Lobby::FindLobby(iSecond)->IsRunning());
}

TEST_F(SteamworksLobbyTest, ACreatedLobbyPublishesItsDataAndHostAndHoldsTheLocalPeer)
{
    Kelto_List<Kelto_PC_SteamworksLobbyData*> xEntries;
    Kelto_PC_SteamworksLobbyData xMode;
    xMode.SetKey("mode");
    xMode.SetValue("2");
    xEntries.AddToList(&xMode, false);
    const s32 iHandle = Keep(Lobby::CreateLobby(&xEntries, false, 4));
    // The list is emptied before the platform has answered, so the lobby cannot rely on it when it
    // publishes the data in the next frame.
    xEntries.RemoveAll();
    Lobby* pxLobby = Lobby::FindLobby(iHandle);
    ASSERT_NE(pxLobby, nullptr);
    EXPECT_EQ(pxLobby->GetState(), Lobby::STATE_CREATING);
    Frame();
    ASSERT_TRUE(pxLobby->IsRunning());
    EXPECT_TRUE(pxLobby->IsOwner());
    const u64 uLobby = pxLobby->GetSteamID();
    Kelto_PC_SteamMatchmakingAPI* pxView = m_xStandIn.MatchmakingOf(m_uLocal);
    EXPECT_STREQ(pxView->GetLobbyData(uLobby, "mode"), "2");
    EXPECT_STREQ(pxView->GetLobbyData(uLobby, "HostName"), m_xStandIn.FriendsOf(m_uLocal)->GetPersonaName());
    // The stand-in's user IDs have a zero top digit: the ID keeps all 16 digits.
    ASSERT_EQ(m_uLocal >> 60, 0u);
    char szID[20];
    std::snprintf(szID, sizeof(szID), "%016llx", (unsigned long long)m_uLocal);
    EXPECT_STREQ(pxView->GetLobbyData(uLobby, "HostID"), szID);
    // Without padding to 16 digits this leading zero would be lost and the strings would differ.
    EXPECT_EQ(szID[0], '0');
    EXPECT_EQ(RealReferences(m_uLocal), 1u);
    // The ID may also be given as its low and high halves, in that order.
    EXPECT_EQ(Lobby::FindLobbyBySteamID((u32)uLobby, (u32)(uLobby >> 32)), pxLobby);

    // Only the owner sets data, and only for its own entries.
    EXPECT_TRUE(pxLobby->SetData(Kelto_GetHashID("mode"), "%d", 7));
    EXPECT_STREQ(pxView->GetLobbyData(uLobby, "mode"), "7");
    // Being the owner is not enough: no entry with this key was given at creation, so there is
    // nothing to set.
    EXPECT_FALSE(pxLobby->SetData(Kelto_GetHashID("other"), "%d", 7));
    EXPECT_TRUE(pxLobby->SetMemberLimit(6));
    EXPECT_EQ(pxLobby->GetMemberLimit(), 6);

    Lobby::DestroyLobby(iHandle);
    // The lobby held the last reference on the local peer, so the peer connection goes with it.
    EXPECT_EQ(Kelto_PC_SteamworksClient::FindPeerConnection(m_uLocal), nullptr);
    EXPECT_EQ(m_xDouble.Count("LeaveLobby(" + std::to_string(uLobby) + ")"), 1u);
}

TEST_F(SteamworksLobbyTest, ARefusedCreationOrEntryIsFinal)
{
    const s32 iCreated = Keep(Lobby::CreateLobby(nullptr, false, 4));
    Lobby* pxCreated = Lobby::FindLobby(iCreated);
    pxCreated->OnLobbyCreated(2, 0);
    EXPECT_EQ(pxCreated->GetState(), Lobby::STATE_FAILED);
    EXPECT_TRUE(m_xAsserts.Has("Failed to create lobby, reason: 2"));
    // A later success for the same request changes nothing.
    Frame();
    EXPECT_EQ(pxCreated->GetState(), Lobby::STATE_FAILED);
    // Had the late success been taken, the lobby would now hold a reference on the local peer.
    EXPECT_EQ(Kelto_PC_SteamworksClient::GetNumPeerConnections(), 0u);

    const s32 iJoined = Keep(Lobby::JoinLobby(0x0186000000009999ull, nullptr, 0));
    Frame();
    EXPECT_EQ(Lobby::FindLobby(iJoined)->GetState(), Lobby::STATE_FAILED);
    EXPECT_EQ(Lobby::FindLobby(iJoined)->GetEnterResponse(), (u32)Kelto_PC_SteamStandIn::ENTER_DOESNT_EXIST);
}

TEST_F(SteamworksLobbyTest, AJoinedLobbyFollowsItsMembersAndReleasesThemAll)
{
    const u64 uHost = m_xStandIn.CreateUser("host");
    const u64 uEarly = m_xStandIn.CreateUser("early");
    const u64 uLate = m_xStandIn.CreateUser("late");
    const u64 uLobby = OtherUsersLobby(uHost);
    m_xStandIn.MatchmakingOf(uHost)->SetLobbyData(uLobby, "mode", "2");
    const Kelto_String asKeys[] = {Kelto_String("mode")};
    const s32 iHandle = Keep(Lobby::JoinLobby(uLobby, asKeys, 1));
    Lobby* pxLobby = Lobby::FindLobby(iHandle);
    ASSERT_EQ(pxLobby->GetState(), Lobby::STATE_JOINING);
    // The ID was passed in by the caller, yet the lobby does not give it out until the entry is
    // confirmed: it answers 0 with a report and cannot be found by ID.
    EXPECT_EQ(pxLobby->GetSteamID(), 0u);
    EXPECT_TRUE(m_xAsserts.Has("Not connected"));
    EXPECT_EQ(Lobby::FindLobbyBySteamID(uLobby), nullptr);

    // Someone enters in the frame of the entry: the member walk counts them, the notice does not again.
    m_xStandIn.MatchmakingOf(uEarly)->JoinLobby(uLobby);
    Frame();
    ASSERT_TRUE(pxLobby->IsRunning());
    EXPECT_FALSE(pxLobby->IsOwner());
    EXPECT_EQ(RealReferences(uHost), 1u);
    EXPECT_EQ(RealReferences(m_uLocal), 1u);
    // The member walk and the entry notice both name this user. A count of 2 would keep the peer
    // alive after it had left.
    EXPECT_EQ(RealReferences(uEarly), 1u);
    // One key was asked for on joining, so there is one entry, whatever else the host has
    // published.
    ASSERT_EQ(pxLobby->GetEntries().GetCount(), 1u);
    EXPECT_STREQ(pxLobby->GetEntries().GetHeadItem()->m_szValue, "");

    m_xStandIn.MatchmakingOf(uLate)->JoinLobby(uLobby);
    Frame();
    EXPECT_EQ(RealReferences(uLate), 1u);

    // The lobby's own data changed: the record reads it again.
    m_xStandIn.MatchmakingOf(uHost)->SetLobbyData(uLobby, "mode", "3");
    // Both IDs are the lobby's, which marks a change of the lobby's own data and not of a
    // member's.
    m_xDouble.Post(false, Kelto_PC_SteamLobbyDataUpdate{uLobby, uLobby, 1});
    Frame();
    EXPECT_STREQ(pxLobby->GetEntries().GetHeadItem()->m_szValue, "3");

    // Not the owner: the owner's operations refuse.
    EXPECT_FALSE(pxLobby->SetData(Kelto_GetHashID("mode"), "x"));
    EXPECT_FALSE(pxLobby->SetOwner(uLate));
    EXPECT_TRUE(m_xAsserts.Has("I am not the lobby leader so I cannot set the lobby owner"));

    // A member leaving takes its last reference: the peer and its session go.
    m_xDouble.ClearCalls();
    m_xStandIn.MatchmakingOf(uHost)->LeaveLobby(uLobby);
    Frame();
    EXPECT_EQ(Kelto_PC_SteamworksClient::FindPeerConnection(uHost), nullptr);
    EXPECT_EQ(m_xDouble.Count("CloseP2PSessionWithUser(" + std::to_string(uHost) + ")"), 1u);

    Lobby::DestroyLobby(iHandle);
    // The local user and the two remaining members are released together with the lobby, without
    // waiting for notices of their leaving.
    EXPECT_EQ(Kelto_PC_SteamworksClient::GetNumPeerConnections(), 0u);
    EXPECT_EQ(Lobby::FindLobby(iHandle), nullptr);
}

} // namespace
