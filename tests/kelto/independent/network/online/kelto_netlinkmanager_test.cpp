/*
 * Runs the static link manager and the online API set through scripted situations and checks
 * status, level, type, error and reports after a chosen number of updates. Fakes are registered in
 * the class factories under a test hash, and redirects send creation by the LAN or Steam hash to
 * them, so the manager makes them as it would its own classes. A global script decides how the
 * fake link's connection ends at either level and counts its starts and stops. The link, the set,
 * the redirects and the game platform are process-wide, so the fixture puts them back after a
 * test. A test selects its classes first, then connects, then steps frames.
 */
#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_reliablesocket_tcp.h"
#include "kelto/independent/network/online/api/kelto_netapimanager.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_friendslist.h"
#include "kelto/independent/network/online/kelto_gamecompletionhistory.h"
#include "kelto/independent/network/online/kelto_lan_apis.h"
#include "kelto/independent/network/online/kelto_lan_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lan_netlinkmanager.h"
#include "kelto/independent/network/online/kelto_leaderboards.h"
#include "kelto/independent/network/online/kelto_lobbyapi.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/independent/network/online/kelto_singleplayerstats.h"
#include "kelto/pc/network/kelto_platform_netsocket.h"
#include "kelto/pc/network/kelto_platform_nettransport_system.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "support/kelto_test_asserts.h"

namespace
{
// One hash can serve every fake because each base class has a factory of its own; a hash has to be
// unique only within one factory.
const u32 TEST_HASH = 0x7E570001u;
// Its creator makes nothing.
const u32 NULL_HASH = 0x7E570002u;

// PENDING keeps a level connecting for as long as the script holds it; the other two end the
// attempt in the next update at that level.
enum Outcome
{
    PENDING,
    SUCCEED,
    FAIL,
};

// What the fake link does at each level, and what it saw.
struct NetLinkFakeScript
{
    // Indexed by link level, basic first and full second, so a test can let the basic step succeed
    // and the full one fail.
    Outcome aeConnect[2] = {SUCCEED, SUCCEED};
    // Zero lets a start go ahead. Any other value is taken as the error code, and Connect then
    // returns false without waiting for an update.
    u32 uStartResult = 0;
    u32 uStarts = 0;
    // Counted per level: taking down a full link raises it to 2, one stop for the full level and
    // one for the basic level below it.
    u32 uStops = 0;
};
// Global because the factory makes the link without arguments, so a test has no other way to hand
// the script to the object.
NetLinkFakeScript g_xNetLinkScript;

// Answers within the update that asks, never later unless the script says PENDING. That is what
// lets the tests name the exact frame in which a state changes.
class FakeLink : public Kelto_NetLinkManager
{
public:
    u32 GetClassHash() const override { return TEST_HASH; }
    void UpdateConnecting() override
    {
        // The same method serves both levels; the current level picks the entry.
        const Outcome e = g_xNetLinkScript.aeConnect[GetLevel()];
        // The error code is passed on success too, but it counts only for a failure: the cases
        // that succeed expect an error of 0.
        if (e != PENDING)
            ConnectionFinished(e == SUCCEED, KELTO_NETLINK_ERROR_FAILED_GENERIC);
    }
    // Finishes in the first update, so taking the link down costs one frame per level.
    void UpdateDisconnecting() override { DisconnectionFinished(); }
    void UpdateConnected() override {}
    u32 StartConnecting() override
    {
        ++g_xNetLinkScript.uStarts;
        return g_xNetLinkScript.uStartResult;
    }
    void StartDisconnecting() override { ++g_xNetLinkScript.uStops; }
    bool IsExpectingReplyImpl() override { return false; }
};

class FakeUtilities : public Kelto_NetUtilities
{
public:
    u32 GetClassHashID() const override { return TEST_HASH; }
    Kelto_NetAddress* GetLoopbackAddress() override
    {
        // A pointer to it is handed out, so it is static and stays valid after the utilities
        // object has been destroyed with its set. The address is stored in network byte order.
        static Kelto_NetAddress s_xLoopback(htonl(INADDR_LOOPBACK));
        return &s_xLoopback;
    }
    void InitialisePlayerID(Kelto_NetPlayerID*) override {}
    bool FillLocalPlayerID(Kelto_NetPlayerID* pxID) override
    {
        pxID->m_auWords[0] = 1;
        return true;
    }
    // No two ids compare equal here, not even an id with itself.
    bool ComparePlayerIDs(const Kelto_NetPlayerID*, const Kelto_NetPlayerID*) override { return false; }
    // The lobby's start-up self-test runs over real sockets on loopback.
    Kelto_ReliableSocket_Listener* NewReliableSocketListener(bool) override { return Kelto_ReliableSocket_TCP_CreateListener(); }
    Kelto_ReliableSocket* NewReliableSocket(bool) override { return Kelto_ReliableSocket_TCP_CreateSocket(); }
    Kelto_NetSocket* NewNetSocket() override { return nullptr; }
    u16 DefaultPort() override { return 1; }
    u32 PacketOverhead() override { return 0; }
    const char* AddressToString(Kelto_NetAddress, u16) override { return ""; }
    void StringToAddress(const char*, Kelto_NetAddress*, u16*) override {}
};

// Keeps the behaviour of the local-network class it derives from and changes just the reported
// hash, so that it matches the hash the class is registered under.
template <class TBase> class FakeAPI : public TBase
{
public:
    u32 GetClassHash() const override { return TEST_HASH; }
};

// The chat's transport stays out of these tests.
class FakeChat : public FakeAPI<Kelto_LAN_Chat>
{
public:
    void PlatformInitialise() override {}
    void PlatformShutdown() override {}
    void PlatformUpdate() override {}
};

// Stands for a class that is registered but cannot be made. The factory finds the creator and gets
// null from it, which makes the creation of a set fail part of the way through.
class NullCreator : public Kelto_ClassFactory_Creator<Kelto_Leaderboards>
{
public:
    Kelto_Leaderboards* CreateCopy(const Kelto_Leaderboards&) const override { return nullptr; }
    Kelto_Leaderboards* Create() const override { return nullptr; }
};

// These objects register the fakes during static initialisation, before a test runs. Registration
// alone leaves the back ends' hashes as they were; the redirects below lead those hashes here.
const Kelto_OnlineAPI_Registrar<Kelto_NetLinkManager, FakeLink> s_xFakeLink(TEST_HASH);
const Kelto_OnlineAPI_Registrar<Kelto_NetUtilities, FakeUtilities> s_xFakeUtilities(TEST_HASH);
const Kelto_OnlineAPI_Registrar<Kelto_FriendsList, FakeAPI<Kelto_LAN_FriendsList>> s_xFakeFriends(TEST_HASH);
const Kelto_OnlineAPI_Registrar<Kelto_Leaderboards, FakeAPI<Kelto_LAN_Leaderboards>> s_xFakeBoards(TEST_HASH);
const Kelto_OnlineAPI_Registrar<Kelto_LeaderboardStats, FakeAPI<Kelto_LAN_LeaderboardStats>> s_xFakeStats(TEST_HASH);
const Kelto_OnlineAPI_Registrar<Kelto_SinglePlayerStats, FakeAPI<Kelto_LAN_SinglePlayerStats>> s_xFakeSP(TEST_HASH);
const Kelto_OnlineAPI_Registrar<Kelto_LobbyAPI, FakeAPI<Kelto_LAN_LobbyAPI>> s_xFakeLobby(TEST_HASH);
const Kelto_OnlineAPI_Registrar<Kelto_Chat, FakeChat> s_xFakeChat(TEST_HASH);
const Kelto_OnlineAPI_Registrar<Kelto_GameCompletionHistory, FakeAPI<Kelto_LAN_GameCompletionHistory>> s_xFakeHistory(
    TEST_HASH);
// Registered by address, so it needs static lifetime, and it must stand above the registration
// because statics in one source file are initialised from top to bottom.
const NullCreator s_xNullCreator;
// The variable exists to make the call run during static initialisation.
const bool s_bNullRegistered = Kelto_Leaderboards::GetClassFactory().RegisterClass(NULL_HASH, &s_xNullCreator);

// Sends creation by a back end's hash to the fakes, base by base.
template <class TBase> void Redirect(u32 uFrom, u32 uTo)
{
    // Removing first lets a new target replace an earlier one, and lets a target of 0 mean plain
    // removal. The failed-creation test moves the LAN leaderboards from TEST_HASH to NULL_HASH and
    // back this way. It is also called where no redirect was set.
    TBase::GetClassFactory().RemoveRedirect(uFrom);
    if (uTo)
        TBase::GetClassFactory().RegisterRedirect(uFrom, uTo);
}

// The two bases that even a direct link needs. They are separate from the lobby bases because the
// choice of a set can be turned by removing this pair alone.
void RedirectBasic(u32 uFrom, u32 uTo)
{
    Redirect<Kelto_NetLinkManager>(uFrom, uTo);
    Redirect<Kelto_NetUtilities>(uFrom, uTo);
}

// A lobby base missing from this list would not reach its fake, and a test would then make the
// back end's own class.
void RedirectLobbyBases(u32 uFrom, u32 uTo)
{
    Redirect<Kelto_FriendsList>(uFrom, uTo);
    Redirect<Kelto_Leaderboards>(uFrom, uTo);
    Redirect<Kelto_LeaderboardStats>(uFrom, uTo);
    Redirect<Kelto_SinglePlayerStats>(uFrom, uTo);
    Redirect<Kelto_LobbyAPI>(uFrom, uTo);
    Redirect<Kelto_Chat>(uFrom, uTo);
    Redirect<Kelto_GameCompletionHistory>(uFrom, uTo);
}

class NetLinkTest : public ::testing::Test
{
protected:
    // Undoes what an earlier test wrote to the global script.
    NetLinkTest() { g_xNetLinkScript = NetLinkFakeScript(); }
    ~NetLinkTest() override
    {
        // The link and its set go first, while the redirects and the platform they were made with
        // are still there.
        Kelto_NetLinkManager::ResetForTest();
        // Both hashes are cleared whichever the test used. A LAN redirect left behind would give
        // fakes to the test that wants the real local-network classes.
        for (u32 uHash : {KELTO_NETAPI_HASH_LAN, KELTO_NETAPI_HASH_STEAM})
        {
            RedirectBasic(uHash, 0);
            RedirectLobbyBases(uHash, 0);
        }
        Kelto_PC_Steamworks::Shutdown();
    }
    // The game platform runs, with the fakes as its classes.
    void UseGamePlatformFakes()
    {
        // Redirects alone are not enough: the platform must be running, or an internet link is
        // given the local-network set.
        Kelto_PC_Steamworks::Initialise(0);
        RedirectBasic(KELTO_NETAPI_HASH_STEAM, TEST_HASH);
        RedirectLobbyBases(KELTO_NETAPI_HASH_STEAM, TEST_HASH);
    }
    // The game platform stays off, so a request for an internet link also ends up with these
    // fakes.
    void UseLocalNetworkFakes()
    {
        RedirectBasic(KELTO_NETAPI_HASH_LAN, TEST_HASH);
        RedirectLobbyBases(KELTO_NETAPI_HASH_LAN, TEST_HASH);
    }
    // One update moves the link on by at most one finished step, so the counts in the tests are
    // exact. It is static so the table's lambdas can call it without their fixture argument.
    static void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Kelto_NetLinkManager::Update();
    }
};

// The values are the state expected once pfnRun has returned; states on the way there are checked
// inside pfnRun itself.
struct TransitionCase
{
    const char* szName;
    std::function<void(NetLinkTest&)> pfnRun;
    u32 uStatus;
    u32 uLevel;
    // A case that never gets a link expects KELTO_NETLINK_INTERNET, the type held after
    // ResetForTest.
    s32 iType;
    u32 uError;
    // Compared with the API manager and with the link instance, as the instance lives exactly as
    // long as the set.
    bool bAPIsCreated;
    const char* szReport; // an assertion text the case must raise, or null for none
};

// The using declarations make the protected helpers public, so code that holds only a reference to
// the fixture may call them.
class NetLinkTransitions : public NetLinkTest
{
public:
    using NetLinkTest::Frames;
    using NetLinkTest::UseGamePlatformFakes;
    using NetLinkTest::UseLocalNetworkFakes;
};

TEST_F(NetLinkTransitions, Table)
{
    const TransitionCase axCases[] = {
        {"basic link only",
         [](NetLinkTest&) {
             EXPECT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET_BASIC));
             // The first frame brings the basic level up; the other two show that the link stays
             // there and does not go on to the full level.
             Frames(3);
         },
         KELTO_NETLINK_CONNECTED, KELTO_NETLINK_BASIC, KELTO_NETLINK_INTERNET_BASIC, 0, true, nullptr},
        {"full link through fetching",
         [](NetLinkTest&) {
             EXPECT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET));
             Frames(1); // basic up; the full step starts at once
             EXPECT_EQ(Kelto_NetLinkManager::GetStatus(), (u32)KELTO_NETLINK_CONNECTING);
             EXPECT_EQ(Kelto_NetLinkManager::GetLevel(), (u32)KELTO_NETLINK_FULL);
             // The lobby classes exist as soon as the full step starts, before that level is
             // connected.
             EXPECT_TRUE(Kelto_NetAPIManager::AreFullAPIsCreated());
             Frames(1);
             EXPECT_EQ(Kelto_NetLinkManager::GetStatus(), (u32)KELTO_NETLINK_FETCHING_ONLINE_DATA);
             EXPECT_TRUE(Kelto_NetLinkManager::IsConnecting());
             // While data is being fetched the link counts as connecting and as connected at basic
             // level, but not yet at full level.
             EXPECT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_BASIC));
             EXPECT_FALSE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
             Frames(3);
             EXPECT_TRUE(Kelto_NetLinkManager::UsesLobby());
         },
         KELTO_NETLINK_CONNECTED, KELTO_NETLINK_FULL, KELTO_NETLINK_INTERNET, 0, true, nullptr},
        {"full failure returns to basic",
         [](NetLinkTest&) {
             g_xNetLinkScript.aeConnect[KELTO_NETLINK_FULL] = FAIL;
             // Asking for the basic link by itself first gives the failed full step something to
             // return to, with its type restored. The next case goes straight for the full link
             // and loses everything on the same failure.
             EXPECT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET_BASIC));
             Frames(1);
             EXPECT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET));
             Frames(3);
             // The level is basic again, but the target remembers the attempt that failed.
             EXPECT_EQ(Kelto_NetLinkManager::GetLastTargetLevel(), (u32)KELTO_NETLINK_FULL);
         },
         KELTO_NETLINK_CONNECTED, KELTO_NETLINK_BASIC, KELTO_NETLINK_INTERNET_BASIC, KELTO_NETLINK_ERROR_FAILED_GENERIC,
         true, nullptr},
        {"full failure without return ends the link",
         [](NetLinkTest&) {
             g_xNetLinkScript.aeConnect[KELTO_NETLINK_FULL] = FAIL;
             EXPECT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET));
             // Frame one brings basic up and starts the full step; frame two sees it fail and
             // begins taking basic down. The frame after the check completes that.
             Frames(2);
             EXPECT_EQ(Kelto_NetLinkManager::GetStatus(), (u32)KELTO_NETLINK_DISCONNECTING);
             Frames(1);
         },
         KELTO_NETLINK_DISCONNECTED, KELTO_NETLINK_BASIC, KELTO_NETLINK_INTERNET, KELTO_NETLINK_ERROR_FAILED_GENERIC,
         false, nullptr},
        {"basic drop during a full attempt",
         [](NetLinkTest&) {
             // Holds the link in its full attempt, so the drop arrives while basic is up and full
             // is not.
             g_xNetLinkScript.aeConnect[KELTO_NETLINK_FULL] = PENDING;
             EXPECT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET));
             Frames(2);
             EXPECT_TRUE(
                 Kelto_NetLinkManager::DropConnection(KELTO_NETLINK_ERROR_DROPPED_GENERIC, KELTO_NETLINK_BASIC));
             // Status and error change within the DropConnection call, with no frame in between.
             EXPECT_EQ(Kelto_NetLinkManager::GetStatus(), (u32)KELTO_NETLINK_DISCONNECTING);
             EXPECT_EQ(Kelto_NetLinkManager::GetError(), (u32)KELTO_NETLINK_ERROR_DROPPED_GENERIC);
             Frames(1);
         },
         KELTO_NETLINK_DISCONNECTED, KELTO_NETLINK_BASIC, KELTO_NETLINK_INTERNET, KELTO_NETLINK_ERROR_DROPPED_GENERIC,
         false, nullptr},
        {"disconnect of a full link",
         [](NetLinkTest&) {
             EXPECT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET));
             // Four frames take the link past fetching to connected at full level, which
             // Disconnect requires.
             Frames(4);
             EXPECT_TRUE(Kelto_NetLinkManager::Disconnect());
             Frames(1);
             EXPECT_EQ(Kelto_NetLinkManager::GetStatus(), (u32)KELTO_NETLINK_DISCONNECTING);
             Frames(1);
             // The levels come down one after the other, full and then basic, and each had a stop
             // of its own.
             EXPECT_EQ(g_xNetLinkScript.uStops, 2u);
         },
         KELTO_NETLINK_DISCONNECTED, KELTO_NETLINK_BASIC, KELTO_NETLINK_INTERNET, 0, false, nullptr},
        {"disconnect at basic level is refused",
         [](NetLinkTest&) {
             EXPECT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET_BASIC));
             Frames(1);
             // The basic link is connected and still refuses, so a connected status alone does not
             // satisfy Disconnect. The refusal leaves link and set untouched.
             EXPECT_FALSE(Kelto_NetLinkManager::Disconnect());
         },
         KELTO_NETLINK_CONNECTED, KELTO_NETLINK_BASIC, KELTO_NETLINK_INTERNET_BASIC, 0, true,
         "can only disconnect when connected"},
        {"reset error without an error",
         [](NetLinkTest&) { EXPECT_FALSE(Kelto_NetLinkManager::ResetError()); },
         KELTO_NETLINK_DISCONNECTED, KELTO_NETLINK_BASIC, KELTO_NETLINK_INTERNET, 0, false, "invalid state"},
        {"a start that fails at once",
         [](NetLinkTest&) {
             // The start runs inside Connect, so the failure is visible without a frame, and no
             // set is left behind.
             g_xNetLinkScript.uStartResult = KELTO_NETLINK_ERROR_FAILED_NOT_SIGNED_IN;
             EXPECT_FALSE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET));
             EXPECT_TRUE(Kelto_NetLinkManager::HasFailedError());
         },
         KELTO_NETLINK_DISCONNECTED, KELTO_NETLINK_BASIC, KELTO_NETLINK_INTERNET,
         KELTO_NETLINK_ERROR_FAILED_NOT_SIGNED_IN, false, nullptr},
        {"out-of-range types",
         [](NetLinkTest&) {
             // The first value past the last type and the one below zero: both ends of the range.
             // Neither is stored, as the type stays at its reset value.
             EXPECT_FALSE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_NUM_TYPES));
             EXPECT_FALSE(Kelto_NetLinkManager::Connect(-1));
         },
         KELTO_NETLINK_DISCONNECTED, KELTO_NETLINK_BASIC, KELTO_NETLINK_INTERNET, 0, false, "invalid netlink type"},
    };
    for (const TransitionCase& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        // The fixture is constructed once for the whole table, so the loop renews the script
        // itself.
        g_xNetLinkScript = NetLinkFakeScript();
        UseGamePlatformFakes();
        Kelto_TestAssertCapture xCapture;
        rxCase.pfnRun(*this);
        EXPECT_EQ(Kelto_NetLinkManager::GetStatus(), rxCase.uStatus);
        EXPECT_EQ(Kelto_NetLinkManager::GetLevel(), rxCase.uLevel);
        EXPECT_EQ(Kelto_NetLinkManager::GetType(), rxCase.iType);
        EXPECT_EQ(Kelto_NetLinkManager::GetError(), rxCase.uError);
        EXPECT_EQ(Kelto_NetAPIManager::AreAPIsCreated(), rxCase.bAPIsCreated);
        EXPECT_EQ(Kelto_NetLinkManager::GetInstance() != nullptr, rxCase.bAPIsCreated);
        // A case without a text must raise no assertion at all; a case with one is checked only
        // for that text.
        if (rxCase.szReport)
            EXPECT_TRUE(xCapture.Has(rxCase.szReport));
        else
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.DebugOutput();
        // Without this the next case would begin from the link this one left, not from a
        // disconnected one.
        Kelto_NetLinkManager::ResetForTest();
    }
}

TEST_F(NetLinkTest, ARefusedConnectLeavesTheRunningLinkAndItsLobbyUse)
{
    UseLocalNetworkFakes();
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_LAN));
    Frames(4);
    ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    ASSERT_TRUE(Kelto_NetLinkManager::UsesLobby());
    Kelto_TestAssertCapture xCapture;
    // The refusal has to come before Connect changes anything. An internet request that touched
    // the lobby use or the error first would damage the LAN link that is running.
    EXPECT_FALSE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET));
    EXPECT_TRUE(xCapture.Has("Can only connect when disconnected."));
    EXPECT_TRUE(Kelto_NetLinkManager::UsesLobby());
    EXPECT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    EXPECT_EQ(Kelto_NetLinkManager::GetError(), 0u);
}

TEST_F(NetLinkTest, AFailedSetCreationLeavesNothingAndARetrySucceeds)
{
    // Every class of the local-network set but one: its creator makes nothing.
    UseLocalNetworkFakes();
    // The redirect for this one base is replaced; the other bases keep their fakes, so part of the
    // set can be made before the failure.
    Redirect<Kelto_Leaderboards>(KELTO_NETAPI_HASH_LAN, NULL_HASH);
    {
        // The expected reports stay inside this scope, and the capture for the retry starts empty
        // and can demand a count of 0.
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET));
        EXPECT_TRUE(xCapture.Has("Couldn't create a LAN API"));
        EXPECT_TRUE(xCapture.Has("Failed to initialise API"));
    }
    EXPECT_TRUE(Kelto_NetLinkManager::IsDisconnected());
    EXPECT_EQ(Kelto_NetLinkManager::GetError(), (u32)KELTO_NETLINK_ERROR_FAILED_GENERIC);
    EXPECT_FALSE(Kelto_NetAPIManager::AreAPIsCreated());
    EXPECT_EQ(Kelto_NetAPIManager::GetAPIHash(), 0u);
    // What was made before the failure is gone, singletons included.
    EXPECT_EQ(Kelto_NetLinkManager::GetInstance(), nullptr);
    EXPECT_FALSE(Kelto_NetUtilities::HasInstance());
    EXPECT_EQ(Kelto_FriendsList::GetInstance(), nullptr);
    EXPECT_EQ(Kelto_LeaderboardStats::GetInstance(), nullptr);

    // The hosting state's retry, once the class is there.
    Redirect<Kelto_Leaderboards>(KELTO_NETAPI_HASH_LAN, TEST_HASH);
    Kelto_TestAssertCapture xCapture;
    // No ResetError comes in between: a failed attempt leaves the link disconnected, and Connect
    // accepts that state with the old error still set.
    EXPECT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_INTERNET));
    Frames(4);
    EXPECT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    // The request was for internet, but with the game platform off the choice of set changed the
    // type to LAN.
    EXPECT_EQ(Kelto_NetLinkManager::GetType(), KELTO_NETLINK_LAN);
    EXPECT_EQ(Kelto_NetAPIManager::GetAPIHash(), KELTO_NETAPI_HASH_LAN);
    EXPECT_NE(Kelto_LobbyAPI::GetInstance(), nullptr);
    EXPECT_NE(Kelto_GameCompletionHistory::GetInstance(), nullptr);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.DebugOutput();
}

TEST_F(NetLinkTest, ASecondRequestWhileUpIsInvalid)
{
    UseLocalNetworkFakes();
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_LAN));
    Frames(4);
    Kelto_TestAssertCapture xCapture;
    s32 iType = KELTO_NETLINK_LAN;
    // Refused even though the type is the one already running, because a set must be destroyed
    // before another is created.
    EXPECT_FALSE(Kelto_NetAPIManager::CreateAPIs(&iType));
    EXPECT_TRUE(xCapture.Has("Invalid request"));
}

// The type goes in and comes out through the same pointer: iType is what the caller asks for,
// iGivenType what it finds there afterwards.
struct ChoiceCase
{
    s32 iType;
    bool bGamePlatform;
    u32 uHash;
    s32 iGivenType;
};

TEST_F(NetLinkTest, TheSetForEachLinkType)
{
    // A hash of 0 means there is no set for the type, and the type is then left alone, as with the
    // unknown type 7. Ad hoc shows the rewriting: it becomes LAN without the game platform and
    // internet with it.
    const ChoiceCase axCases[] = {
        {KELTO_NETLINK_INTERNET, false, KELTO_NETAPI_HASH_LAN, KELTO_NETLINK_LAN},
        {KELTO_NETLINK_ADHOC, false, KELTO_NETAPI_HASH_LAN, KELTO_NETLINK_LAN},
        {KELTO_NETLINK_LAN, false, KELTO_NETAPI_HASH_LAN, KELTO_NETLINK_LAN},
        {KELTO_NETLINK_DIRECT, false, KELTO_NETAPI_HASH_LAN, KELTO_NETLINK_DIRECT},
        {KELTO_NETLINK_INTERNET_BASIC, false, 0, KELTO_NETLINK_INTERNET_BASIC},
        {7, false, 0, 7},
        {KELTO_NETLINK_INTERNET, true, KELTO_NETAPI_HASH_STEAM, KELTO_NETLINK_INTERNET},
        {KELTO_NETLINK_ADHOC, true, KELTO_NETAPI_HASH_STEAM, KELTO_NETLINK_INTERNET},
        {KELTO_NETLINK_INTERNET_BASIC, true, KELTO_NETAPI_HASH_STEAM, KELTO_NETLINK_INTERNET_BASIC},
        {KELTO_NETLINK_LAN, true, KELTO_NETAPI_HASH_LAN, KELTO_NETLINK_LAN},
    };
    for (const ChoiceCase& rx : axCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << rx.iType << " game platform " << rx.bGamePlatform);
        if (rx.bGamePlatform)
            UseGamePlatformFakes();
        s32 iType = rx.iType;
        EXPECT_EQ(Kelto_NetAPIManager::GetAPIClassHashForType(&iType), rx.uHash);
        EXPECT_EQ(iType, rx.iGivenType);
        // Stops the platform for the next case but leaves the redirects in place, which is why the
        // basic pair is removed separately after the loop.
        Kelto_PC_Steamworks::Shutdown();
    }
    // The game platform running without classes of its own: the local-network choice.
    RedirectBasic(KELTO_NETAPI_HASH_STEAM, 0);
    Kelto_PC_Steamworks::Initialise(0);
    s32 iType = KELTO_NETLINK_INTERNET;
    EXPECT_EQ(Kelto_NetAPIManager::GetAPIClassHashForType(&iType), KELTO_NETAPI_HASH_LAN);
    EXPECT_EQ(iType, KELTO_NETLINK_LAN);
    // A pending invitation decides the type.
    Kelto_NetLinkManager::SetInvitationPending(KELTO_NETLINK_DIRECT);
    // The type passed in loses to the invitation: basic internet goes in, direct comes back, and
    // the hash follows the direct type.
    iType = KELTO_NETLINK_INTERNET_BASIC;
    EXPECT_EQ(Kelto_NetAPIManager::GetAPIClassHashForType(&iType), KELTO_NETAPI_HASH_LAN);
    EXPECT_EQ(iType, KELTO_NETLINK_DIRECT);
}

TEST_F(NetLinkTest, APITexts)
{
    // The text joins the name of the chosen set with a suffix for the type. With the platform off,
    // internet is plain LAN, and basic internet has no set and is named UNKNOWN.
    EXPECT_STREQ(Kelto_NetAPIManager::GetAPIText(KELTO_NETLINK_DIRECT), "LAN (Direct)");
    EXPECT_STREQ(Kelto_NetAPIManager::GetAPIText(KELTO_NETLINK_INTERNET_BASIC), "UNKNOWN (Basic)");
    EXPECT_STREQ(Kelto_NetAPIManager::GetAPIText(KELTO_NETLINK_INTERNET), "LAN");
    EXPECT_STREQ(Kelto_NetAPIManager::GetAPIName(0xA842C7CBu), "PSN");
    EXPECT_STREQ(Kelto_NetAPIManager::GetAPIName(0x12345678u), "UNKNOWN");
    // No set for a basic internet link, and no report either.
    Kelto_TestAssertCapture xCapture;
    s32 iType = KELTO_NETLINK_INTERNET_BASIC;
    EXPECT_FALSE(Kelto_NetAPIManager::CreateAPIs(&iType));
    EXPECT_EQ(xCapture.Count(), 0u);
}

TEST_F(NetLinkTest, TheLocalNetworkLinkComesUpAndGoesDown)
{
    // The real local-network classes: a direct link needs only these two.
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    // The cast proves that the real class was made and that no redirect from another test was
    // still active.
    EXPECT_NE(dynamic_cast<Kelto_LAN_NetLinkManager*>(Kelto_NetLinkManager::GetInstance()), nullptr);
    // The fake utilities would answer 1 here.
    EXPECT_EQ(Kelto_NetUtilities::GetDefaultPort(), 3658u);
    Frames(1);
    EXPECT_EQ(Kelto_NetLinkManager::GetLevel(), (u32)KELTO_NETLINK_FULL);
    // The full level takes two frames: the phase is 1 after the first, back to 0 after the second,
    // and the frame after that reports the link connected.
    EXPECT_EQ(Kelto_LAN_NetLinkManager::GetConnectionPhase(), 1u);
    Frames(1);
    EXPECT_EQ(Kelto_LAN_NetLinkManager::GetConnectionPhase(), 0u);
    Frames(1);
    EXPECT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    EXPECT_FALSE(Kelto_NetLinkManager::UsesLobby());
    EXPECT_TRUE(Kelto_NetLinkManager::Disconnect());
    Frames(2);
    EXPECT_TRUE(Kelto_NetLinkManager::IsDisconnected());
    EXPECT_FALSE(Kelto_NetUtilities::HasInstance());

    // Engine shutdown with the link up takes it down and releases the set.
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    Frames(3);
    ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    // Does in one call what Disconnect needs two further frames for.
    Kelto_NetLinkManager::Shutdown();
    EXPECT_TRUE(Kelto_NetLinkManager::IsDisconnected());
    EXPECT_FALSE(Kelto_NetAPIManager::AreAPIsCreated());
    EXPECT_EQ(Kelto_NetLinkManager::GetInstance(), nullptr);
    EXPECT_TRUE(xCapture.Has("Creating APIs for LAN"));
    EXPECT_TRUE(xCapture.Has("Destroying APIs for LAN"));
    // The two texts above are plain output, not assertions, so Has finds them while the count
    // stays at 0.
    EXPECT_EQ(xCapture.Count(), 0u);
}

TEST_F(NetLinkTest, NamesAndSpeeds)
{
    const u32 uUnknown = 3;
    EXPECT_STREQ(Kelto_NetLinkManager::GetStatusName(&uUnknown), "Unknown State");
    const u32 uFetching = KELTO_NETLINK_FETCHING_ONLINE_DATA;
    EXPECT_STREQ(Kelto_NetLinkManager::GetStatusName(&uFetching), "Fetching Online Data");
    const u32 uLogon = KELTO_NETLINK_ERROR_DROPPED_DUPLICATE_LOGON;
    EXPECT_STREQ(Kelto_NetLinkManager::GetErrorName(&uLogon), "Connection Dropped: Duplicate Logon");
    // Called without a pointer, it names the link's current error.
    EXPECT_STREQ(Kelto_NetLinkManager::GetErrorName(), "No Error");
    // An unknown type gives null where an unknown status or level gives a text, so a caller must
    // check before printing.
    EXPECT_EQ(Kelto_NetLinkManager::GetTypeName(9), nullptr);
    EXPECT_STREQ(Kelto_NetLinkManager::GetLevelName(2), "Unknown");
    Kelto_NetLinkManager::SetUploadSpeed(1999);
    EXPECT_EQ(Kelto_NetLinkManager::GetUploadSpeed(), 1999u);
}
} // namespace

// The transport's socket is the platform's peer-to-peer one only for the platform's own
// lobbies: a dedicated server, its joiners and the local-network set use plain UDP.
TEST_F(NetLinkTest, TheTransportSocketFollowsTheOnlineSetAndTheDedicatedServer)
{
    UseGamePlatformFakes();
    s32 iType = KELTO_NETLINK_INTERNET;
    ASSERT_TRUE(Kelto_NetAPIManager::CreateAPIs(&iType));
    // The set reports the back end's hash although the objects came from the fakes, since the
    // redirect acts inside the factories.
    ASSERT_EQ(Kelto_NetAPIManager::GetAPIHash(), KELTO_NETAPI_HASH_STEAM);
    // The socket type is settled in this call, so it is repeated after each change below.
    Platform_NetTransport_Initialise();
    EXPECT_TRUE(Platform_NetSocket_IsSocketType(1));
    // The Steam set is still there, so this flag alone turns the socket to plain UDP.
    Kelto_Lobby_System::SetHostingDedicatedServer(true);
    Platform_NetTransport_Initialise();
    EXPECT_TRUE(Platform_NetSocket_IsSocketType(0));
    // Cleared before the set is destroyed, so the last check depends on the missing set and not on
    // the flag.
    Kelto_Lobby_System::SetHostingDedicatedServer(false);
    Kelto_NetAPIManager::DestroyAPIs();
    Platform_NetTransport_Initialise();
    EXPECT_TRUE(Platform_NetSocket_IsSocketType(0));
}
