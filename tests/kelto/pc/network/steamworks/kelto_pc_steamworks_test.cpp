/*
 * Checks the static Steam facade in client, server and no-mode states, the text form of addresses,
 * the exit on a shutdown notice and the lock on the socket type. The facade's mode outlives a
 * test, so each fixture test ends by shutting it down. A test starts a mode, steps the clock,
 * calls Update and then reads the calls recorded by the double or the text held by the assert
 * capture. Update pumps once per clock frame, so the clock must step between two updates that both
 * have to deliver.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_nettransport_test_support.h"
#include "kelto/pc/network/kelto_platform_netsocket.h"
#include "kelto/independent/debugging/kelto_logtest_support.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

class SteamworksFacadeTest : public ::testing::Test
{
protected:
    // This body runs before the members are destroyed, so the facade shuts down while the double
    // still exists. It also runs after tests that shut down themselves or never got a mode, so
    // Shutdown has to accept that state.
    ~SteamworksFacadeTest() override { Kelto_PC_Steamworks::Shutdown(); }

    Kelto_TestClock m_xClock;
    // Must stay above m_xDouble, which is built from it, because members are constructed in
    // declaration order.
    Kelto_PC_SteamStandIn m_xStandIn;
    Kelto_PC_SteamDouble m_xDouble{m_xStandIn};
    Kelto_TestAssertCapture m_xAsserts;
};

TEST_F(SteamworksFacadeTest, UpdateRunsOncePerFrameInClientMode)
{
    ASSERT_TRUE(Kelto_PC_Steamworks::InitialiseClient());
    EXPECT_TRUE(Kelto_PC_Steamworks::IsInitialised());
    EXPECT_TRUE(Kelto_PC_Steamworks::IsClientInitialised());
    // Both updates fall in one clock frame, so the second pumps nothing and the count stays at 1
    // until the frame step below.
    Kelto_PC_Steamworks::Update();
    Kelto_PC_Steamworks::Update();
    EXPECT_EQ(m_xDouble.Count("RunCallbacks"), 1u);
    m_xClock.StepFrames(1);
    Kelto_PC_Steamworks::Update();
    EXPECT_EQ(m_xDouble.Count("RunCallbacks"), 2u);
}

TEST_F(SteamworksFacadeTest, UpdateWithoutAModeReportsAndPumpsNothing)
{
    EXPECT_FALSE(Kelto_PC_Steamworks::IsInitialised());
    m_xClock.StepFrames(1);
    Kelto_PC_Steamworks::Update();
    EXPECT_TRUE(m_xAsserts.Has("Steamworks not initialised"));
    EXPECT_EQ(m_xDouble.Count("RunCallbacks"), 0u);
    EXPECT_EQ(m_xDouble.Count("GameServer_RunCallbacks"), 0u);
}

TEST_F(SteamworksFacadeTest, ServerModeLeavesWithoutShuttingTheLibraryDown)
{
    Kelto_PC_Steamworks::Initialise(0);
    EXPECT_TRUE(Kelto_PC_Steamworks::IsInitialised());
    EXPECT_FALSE(Kelto_PC_Steamworks::IsClientInitialised());
    EXPECT_FALSE(Kelto_PC_Steamworks::IsOverlayActive());
    m_xClock.StepFrames(1);
    Kelto_PC_Steamworks::Update();
    EXPECT_FALSE(m_xAsserts.Has("Steamworks not initialised"));
    EXPECT_EQ(m_xDouble.Count("RunCallbacks"), 0u);
    Kelto_PC_Steamworks::Shutdown();
    EXPECT_FALSE(Kelto_PC_Steamworks::IsInitialised());
    // Server mode is dropped without a Shutdown call on the double, whereas leaving client mode
    // makes exactly one.
    EXPECT_EQ(m_xDouble.Count("Shutdown"), 0u);
}

TEST_F(SteamworksFacadeTest, ClientModeRegistersItsNotificationsAndFollowsTheOverlay)
{
    ASSERT_TRUE(Kelto_PC_Steamworks::InitialiseClient());
    std::vector<std::string> asRegistered;
    for (const std::string& s : m_xDouble.Calls())
        if (s.rfind("RegisterCallback(", 0) == 0)
            asRegistered.push_back(s);
    // The vectors are compared whole, so adding, dropping or reordering a registration means
    // changing this list too.
    EXPECT_EQ(asRegistered, (std::vector<std::string>{"RegisterCallback(505)", "RegisterCallback(503)",
                                                      "RegisterCallback(333)", "RegisterCallback(331)",
                                                      "RegisterCallback(704)", "RegisterCallback(1101)",
                                                      "RegisterCallback(1102)", "RegisterCallback(143)",
                                                      "RegisterCallback(1202)", "RegisterCallback(1203)",
                                                      "RegisterCallback(304)"}));

    m_xDouble.Post(false, Kelto_PC_SteamGameOverlayActivated{1});
    EXPECT_FALSE(Kelto_PC_Steamworks::IsOverlayActive()); // not before the pump
    m_xClock.StepFrames(1);
    Kelto_PC_Steamworks::Update();
    EXPECT_TRUE(Kelto_PC_Steamworks::IsOverlayActive());
    m_xDouble.Post(false, Kelto_PC_SteamGameOverlayActivated{0});
    m_xClock.StepFrames(1);
    Kelto_PC_Steamworks::Update();
    EXPECT_FALSE(Kelto_PC_Steamworks::IsOverlayActive());

    Kelto_PC_Steamworks::Shutdown();
    EXPECT_FALSE(Kelto_PC_Steamworks::IsInitialised());
    EXPECT_EQ(m_xDouble.Count("Shutdown"), 1u);
}

TEST_F(SteamworksFacadeTest, ClientStartUpFailureLeavesNoMode)
{
    // Has to be set before InitialiseClient runs. A failed start must register no callbacks as
    // well as leave no mode.
    m_xDouble.m_xScript.m_bFailInit = true;
    EXPECT_FALSE(Kelto_PC_Steamworks::InitialiseClient());
    EXPECT_FALSE(Kelto_PC_Steamworks::IsInitialised());
    EXPECT_EQ(m_xDouble.Count("RegisterCallback"), 0u);
}

TEST_F(SteamworksFacadeTest, WarningHookWritesTheDebugOutput)
{
    // Called with no mode started. Severity is the first argument but comes last in the text, and
    // the hook adds the newline.
    Kelto_PC_Steamworks::SteamWarningHook(1, "bad thing");
    EXPECT_NE(m_xAsserts.DebugOutput().find("[Steam] bad thing ( severity 1 )\n"), std::string::npos);
}

TEST(SteamworksAddressTest, PrintsIPv4AndUserIDs)
{
    // 2130706433 is 0x7F000001, and the highest byte is printed first: 7F 00 00 01 gives
    // 127.0.0.1.
    Kelto_NetAddress xLoopback(2130706433u);
    EXPECT_STREQ(Kelto_PC_Steamworks::GetAddressString(xLoopback, 27015), "127.0.0.1:27015");

    Kelto_NetAddress xUser;
    xUser.m_uAddress = 2130706433u;
    // A non-zero user ID wins over the address set beside it, and the port is left out. The eight
    // bytes print from the highest down, padded to three digits: 01 10 00 01 00 00 0A 2F ends in
    // 010.047.
    xUser.m_uSteamID = 0x0110000100000A2Full;
    EXPECT_STREQ(Kelto_PC_Steamworks::GetAddressString(xUser, 27015), "001.016.000.001.000.000.010.047");
    xUser.m_uSteamID = 0xFFFFFFFFFFFFFFFFull;
    EXPECT_STREQ(Kelto_PC_Steamworks::GetAddressString(xUser, 1), "255.255.255.255.255.255.255.255");
}

TEST(SteamworksAddressTest, ParsesThePrintableForms)
{
    struct Case
    {
        const char* szText;
        bool bWantPort;
        bool bResult;
        u32 uAddress;
        u64 uSteamID;
        u16 usPort;
    };
    // Four fields make an IPv4 address and eight a user ID, while five or seven are refused. A
    // three-digit field above 255 wraps, but a port above 65535 is refused. A missing port is
    // accepted and read as 0.
    const Case axCases[] = {
        {"1.2.3.4:0", true, true, 0x01020304u, 0, 0},
        {"1.2.3.4:27015", true, true, 0x01020304u, 0, 27015},
        {"1.2.3.4:65535", true, true, 0x01020304u, 0, 65535},
        {"1.2.3.4:70000", true, false, 0, 0, 0},
        {"1.2.3.4:-1", true, false, 0, 0, 0},
        {"1.2.3.4:x", true, false, 0, 0, 0},
        {"1.2.3.4:", true, false, 0, 0, 0},
        {"1.2.3.4", true, true, 0x01020304u, 0, 0},
        {"1.2.3.4:27015", false, true, 0x01020304u, 0, 0}, // no port asked: the rest is not read
        {"300.1.1.1", false, true, 0x2C010101u, 0, 0},      // 300 mod 256 = 44
        {"127.0.0.1", false, true, 2130706433u, 0, 0},
        {"1.2.3", false, false, 0, 0, 0},
        {"1..3.4", false, false, 0, 0, 0},
        {"1.2.3.", false, false, 0, 0, 0},
        {"1234.1.1.1", false, false, 0, 0, 0},
        {"a.b.c.d", false, false, 0, 0, 0},
        {"", true, false, 0, 0, 0},
        {"001.016.000.001.000.000.010.047", true, true, 0, 0x0110000100000A2Full, 0},
        {"1.16.0.1.0.0.10.47", false, true, 0, 0x0110000100000A2Full, 0},
        {"1.16.0.1.0.0.10", false, false, 0, 0, 0},
        {"1.16.0.1.0..10.47", false, false, 0, 0, 0},
        {"1.2.3.4.5", false, false, 0, 0, 0},
    };
    for (const Case& rx : axCases)
    {
        SCOPED_TRACE(rx.szText);
        Kelto_NetAddress xAddress;
        // The non-zero start values prove that the parse clears its outputs on failure too: a row
        // expecting 0 would otherwise still find 0xDEADBEEF, 99 or 1234.
        xAddress.m_uAddress = 0xDEADBEEF;
        xAddress.m_uSteamID = 99;
        u16 usPort = 1234;
        EXPECT_EQ(Kelto_PC_Steamworks::ParseAddress(rx.szText, xAddress, rx.bWantPort ? &usPort : nullptr),
                  rx.bResult);
        EXPECT_EQ(xAddress.m_uAddress, rx.uAddress);
        EXPECT_EQ(xAddress.m_uSteamID, rx.uSteamID);
        if (rx.bWantPort)
        {
            EXPECT_EQ(usPort, rx.usPort);
        }
    }
    Kelto_NetAddress xAddress;
    EXPECT_FALSE(Kelto_PC_Steamworks::ParseAddress(nullptr, xAddress, nullptr));
}

TEST(SteamworksAddressTest, PrintedUserIDsParseBack)
{
    // 0xFF prints as seven groups of 000 and then 255. The leading groups must stay, since the
    // count of eight is what makes the text parse as a user ID.
    for (u64 uID : {0x0110000100000001ull, 0x8000000000000000ull, 0x00000000000000FFull, 0xFEDCBA9876543210ull})
    {
        Kelto_NetAddress xIn;
        xIn.m_uSteamID = uID;
        Kelto_NetAddress xOut;
        EXPECT_TRUE(Kelto_PC_Steamworks::ParseAddress(Kelto_PC_Steamworks::GetAddressString(xIn, 0), xOut, nullptr));
        EXPECT_EQ(xOut.m_uSteamID, uID);
    }
}

// The platform ends the process when it shuts down under the game: the game's
// hook runs, and the log lines written so far reach their files first.
TEST(SteamworksShutdownNoticeDeathTest, EndsWithStatus255AfterWritingTheLogs)
{
    Kelto_TempLogDirectory xLogs;
    xLogs.Track("steam_notice.txt");
    const std::string sConsolePath = xLogs.PathOf("console_out.txt");
    // The statement runs in a child process, so the redirected stdout and the started client do
    // not reach other tests. Its own exits use 1 for a failed redirect and 0 for a pump that
    // returns, which keeps both apart from the expected 255.
    EXPECT_EXIT(
        {
            // The console's output held in a stdio buffer, as when it goes to a pipe or a file.
            if (!std::freopen(sConsolePath.c_str(), "w", stdout))
                std::exit(1);
            std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
            std::printf("console line\n");
            Kelto_TestClock xClock;
            Kelto_PC_SteamStandIn xStandIn;
            Kelto_PC_SteamDouble xDouble(xStandIn);
            Kelto_PC_Steamworks::InitialiseClient();
            Kelto_LogFile_Printf("logfiles\\steam_notice.txt", "%s", "written before the notice\n");
            xDouble.Post(false, Kelto_PC_SteamShutdownNotice{0});
            xClock.StepFrames(1);
            Kelto_PC_Steamworks::Update();
            // Not reached: the notice ends the process inside the pump.
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(xLogs.Read("steam_notice.txt"), "written before the notice\r\n");
    // These 13 bytes cannot fill the 65536-byte stdio buffer, so they reach the file only if the
    // exit path flushes stdout.
    EXPECT_EQ(xLogs.Read("console_out.txt"), "console line\n");
}

} // namespace

// The socket type is chosen for the transport's next socket: while one exists the
// change is refused and the type kept.
class SteamworksSocketTypeTest : public kelto_transport_test::TransportFixture
{
};

TEST_F(SteamworksSocketTypeTest, TheTypeChangesOnlyWithoutATransportSocket)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_FALSE(Kelto_NetTransport_System::HasSocket());
    Kelto_PC_Steamworks::SetSocketType(1);
    EXPECT_TRUE(Platform_NetSocket_IsSocketType(1));
    Kelto_PC_Steamworks::SetSocketType(0);
    EXPECT_TRUE(Platform_NetSocket_IsSocketType(0));
    EXPECT_EQ(xCapture.Count(), 0u);

    ASSERT_TRUE(StartServer(true));
    ASSERT_TRUE(Kelto_NetTransport_System::HasSocket());
    // Asks for whichever of types 0 and 1 is not in use, so that a change would show: if the
    // server runs on type 0, type 1 is requested and type 0 must remain.
    const bool bUdp = Platform_NetSocket_IsSocketType(0);
    Kelto_PC_Steamworks::SetSocketType(bUdp ? 1 : 0);
    EXPECT_TRUE(xCapture.Has("Can't change socket type while a socket is active"));
    EXPECT_TRUE(Platform_NetSocket_IsSocketType(bUdp ? 0 : 1)) << "the type of the socket that exists is kept";
}
