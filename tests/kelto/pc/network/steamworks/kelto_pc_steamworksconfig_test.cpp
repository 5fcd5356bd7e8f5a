/*
 * Checks how a join or host target reaches the static Steam configuration: from start-up switches,
 * from direct setters, from an overlay invitation and from the console command. Each route parses
 * its text into an address, a port or a Steam ID, and marks the configuration as set along with
 * one mode. Because that state, the command line and the pending invitation are shared by the
 * whole process, the fixtures clear them around the tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/core/kelto_commandline.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksconfig.h"
#include "support/kelto_test_asserts.h"

namespace
{

class SteamworksConfigTest : public ::testing::Test
{
protected:
    void SetUp() override { Forget(); }
    void TearDown() override
    {
        Kelto_CommandLine::Shutdown();
        Forget();
    }
    // Runs before and after each test and between cases. Reset alone is not enough, because the
    // target and the mode flags can outlast it.
    static void Forget()
    {
        // A target that does not parse zeroes the address and port.
        Kelto_PC_SteamworksConfig::SetConnectTarget("");
        Kelto_PC_SteamworksConfig::Reset();
        Kelto_NetLinkManager::ClearInvitationPending();
    }
    Kelto_TestAssertCapture m_xAsserts;
};

TEST_F(SteamworksConfigTest, StartUpSwitchesSetTheTargetAndLeaveTheCommandLine)
{
    ASSERT_TRUE(Kelto_CommandLine::Initialise("-a +connect_lobby 1234 +password first +password second -b", nullptr));
    // Of the eight tokens, the three switches and their values are taken out, which leaves -a and
    // -b for the rest of the program.
    EXPECT_EQ(Kelto_CommandLine::GetNumTokens(), 2);
    EXPECT_TRUE(Kelto_PC_SteamworksConfig::WasConfigured());
    EXPECT_TRUE(Kelto_PC_SteamworksConfig::IsConnectLobby());
    EXPECT_FALSE(Kelto_PC_SteamworksConfig::IsConnect());
    EXPECT_EQ(Kelto_PC_SteamworksConfig::GetTargetAddress().m_uSteamID, 1234u);
    // A repeated switch overwrites the earlier one, so the last password counts.
    EXPECT_STREQ(Kelto_PC_SteamworksConfig::GetPassword(), "second");
    // Naming a target at start-up also raises an invitation for internet play, so the front end
    // has something to act on.
    EXPECT_TRUE(Kelto_NetLinkManager::HasInvitationPending());
    EXPECT_EQ(Kelto_NetLinkManager::GetInvitationPending(), (s32)KELTO_NETLINK_INTERNET);
    Kelto_CommandLine::Shutdown();

    Forget();
    ASSERT_TRUE(Kelto_CommandLine::Initialise("+connect 10.1.2.3:27016", nullptr));
    EXPECT_TRUE(Kelto_PC_SteamworksConfig::IsConnect());
    // The lobby flag was set by the first command line and outlives Reset, so this shows that
    // choosing one mode turns the others off.
    EXPECT_FALSE(Kelto_PC_SteamworksConfig::IsConnectLobby());
    // The first number goes into the top byte: 10, 1, 2, 3 give 0A 01 02 03.
    EXPECT_EQ(Kelto_PC_SteamworksConfig::GetTargetAddress().m_uAddress, 0x0A010203u);
    EXPECT_EQ(Kelto_PC_SteamworksConfig::GetTargetPort(), 27016);
    // No password was given this time, and the one from the first command line must not linger.
    EXPECT_EQ(Kelto_PC_SteamworksConfig::GetPassword(), nullptr);
    EXPECT_FALSE(m_xAsserts.Has("Steamworks was not configured"));
}

TEST_F(SteamworksConfigTest, TargetsParseOrChangeNoMode)
{
    // Reading the target before anything was set is allowed: it gives 0 and makes a report.
    EXPECT_EQ(Kelto_PC_SteamworksConfig::GetTargetPort(), 0);
    EXPECT_TRUE(m_xAsserts.Has("Steamworks was not configured"));

    // Each row names a setter, its text and the state expected afterwards. Eight numbers form a
    // Steam ID, one byte each: 1.16.0.1.0.0.0.9 gives 0x0110000100000009. An address without a
    // port leaves the port at 0. The last lobby number is 2 to the power of 64, one more than 64
    // bits can hold, and is refused instead of wrapping to 0.
    const struct
    {
        const char* szName;
        bool (*pfSet)(const char*);
        const char* szText;
        bool bResult;
        bool bHost, bLobby, bConnect;
        u32 uAddress;
        u64 uSteamID;
        u16 usPort;
    } axCases[] = {
        {"host address", &Kelto_PC_SteamworksConfig::SetHostTarget, "1.2.3.4:5", true, true, false, false, 0x01020304u, 0, 5},
        {"host user ID", &Kelto_PC_SteamworksConfig::SetHostTarget, "1.16.0.1.0.0.0.9", true, true, false, false, 0,
         0x0110000100000009ull, 0},
        {"connect", &Kelto_PC_SteamworksConfig::SetConnectTarget, "9.8.7.6", true, false, false, true, 0x09080706u, 0, 0},
        {"bad connect", &Kelto_PC_SteamworksConfig::SetConnectTarget, "nine", false, false, false, false, 0, 0, 0},
        {"lobby in hex", &Kelto_PC_SteamworksConfig::SetConnectLobbyTarget, "0x1F", true, false, true, false, 0, 31, 0},
        {"lobby in octal", &Kelto_PC_SteamworksConfig::SetConnectLobbyTarget, "012", false, false, false, false, 0, 0, 0},
        {"lobby too large", &Kelto_PC_SteamworksConfig::SetConnectLobbyTarget, "18446744073709551616", false, false,
         false, false, 0, 0, 0},
    };
    for (const auto& rx : axCases)
    {
        SCOPED_TRACE(rx.szName);
        Forget();
        EXPECT_EQ(rx.pfSet(rx.szText), rx.bResult);
        EXPECT_EQ(Kelto_PC_SteamworksConfig::WasConfigured(), rx.bResult);
        // The mode flags outlive Reset; a target that fails leaves them as they were.
        if (rx.bResult)
        {
            EXPECT_EQ(Kelto_PC_SteamworksConfig::IsHost(), rx.bHost);
            EXPECT_EQ(Kelto_PC_SteamworksConfig::IsConnectLobby(), rx.bLobby);
            EXPECT_EQ(Kelto_PC_SteamworksConfig::IsConnect(), rx.bConnect);
        }
        // These are checked for failed rows too: a text that does not parse must leave zeroes, not
        // half a target.
        EXPECT_EQ(Kelto_PC_SteamworksConfig::GetTargetAddress().m_uAddress, rx.uAddress);
        EXPECT_EQ(Kelto_PC_SteamworksConfig::GetTargetAddress().m_uSteamID, rx.uSteamID);
        EXPECT_EQ(Kelto_PC_SteamworksConfig::GetTargetPort(), rx.usPort);
    }
    EXPECT_TRUE(m_xAsserts.Has("Octal values are not supported"));

    // A lobby chosen in the overlay does not replace a target already set.
    Forget();
    ASSERT_TRUE(Kelto_PC_SteamworksConfig::SetConnectTarget("9.8.7.6:1"));
    // Refused while a target is set, and the mode stays as it was. After Reset the same call
    // succeeds although the old connect flag is still up, so it is the configured state that
    // blocks it.
    EXPECT_FALSE(Kelto_PC_SteamworksConfig::SetLobbyInviteTarget(77));
    EXPECT_TRUE(Kelto_PC_SteamworksConfig::IsConnect());
    Kelto_PC_SteamworksConfig::Reset();
    EXPECT_TRUE(Kelto_PC_SteamworksConfig::SetLobbyInviteTarget(77));
    EXPECT_TRUE(Kelto_PC_SteamworksConfig::IsConnectLobby());
    EXPECT_EQ(Kelto_PC_SteamworksConfig::GetTargetAddress().m_uSteamID, 77u);
}

class SteamworksConnectCommandTest : public ConsoleTest
{
protected:
    void TearDown() override
    {
        // The command leaves a target and a pending invitation behind, which would otherwise reach
        // the next test.
        Kelto_PC_SteamworksConfig::Reset();
        Kelto_NetLinkManager::ClearInvitationPending();
        ConsoleTest::TearDown();
    }
};

TEST_F(SteamworksConnectCommandTest, TheConnectCommandSetsTheConnectTarget)
{
    Kelto_PC_SteamworksConfig::Reset();
    // The console must be up by now, which the base fixture's set-up sees to.
    Kelto_PC_SteamworksConfig::RegisterConnectCommand();
    bool bResult = false;
    Run("connect 10.0.0.7:3000", &bResult);
    EXPECT_TRUE(bResult);
    EXPECT_TRUE(Kelto_PC_SteamworksConfig::IsConnect());
    EXPECT_EQ(Kelto_PC_SteamworksConfig::GetTargetAddress().m_uAddress, 0x0A000007u);
    EXPECT_EQ(Kelto_PC_SteamworksConfig::GetTargetPort(), 3000);
    Run("connect rubbish", &bResult);
    // The command's result does not tell whether the text was a usable address: it is true here as
    // well.
    EXPECT_TRUE(bResult);
}

} // namespace
