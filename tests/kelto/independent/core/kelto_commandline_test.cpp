/*
 * Feeds command lines and argument arrays to a tokeniser with global state, then reads the result
 * back as tokens, switches, integers and strings. A typical test initialises from one literal line
 * and queries it, and the fixture shuts the tokeniser down afterwards so no tokens reach the next
 * test. Some tests also shut it down halfway to start again from a fresh line. The error callbacks
 * share one counter, which a test zeroes before relying on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/core/kelto_commandline.h"
#include "tests/kelto/independent/debugging/kelto_logtest_support.h"

namespace
{
class CommandLine : public ::testing::Test
{
protected:
    // Runs even when an ASSERT has left the test body early, so a failed test can't leave its
    // tokens to the next one.
    void TearDown() override { Kelto_CommandLine::Shutdown(); }

    static std::string String(const char* szName)
    {
        char szBuffer[64];
        return Kelto_CommandLine::GetString(szName, szBuffer, sizeof(szBuffer)) ? szBuffer : "<none>";
    }
};

int g_iErrorCalls = 0;
// The return value decides how Initialise ends after an error: false makes it fail, true makes it
// succeed with an empty token list.
bool ErrorStops() { ++g_iErrorCalls; return false; }
bool ErrorGoesOn() { ++g_iErrorCalls; return true; }
} // namespace

TEST_F(CommandLine, SwitchesWithValuesAndQuotes)
{
    ASSERT_TRUE(Kelto_CommandLine::Initialise("  -port=4000  -LogDir=\"C:\\My Logs\"  \"quoted token\" plain ",
                                              nullptr));
    ASSERT_EQ(Kelto_CommandLine::GetNumTokens(), 4);
    // Quotes inside a switch stay in the stored token, while a token quoted as a whole loses them.
    // GetString strips them from the switch's value later.
    EXPECT_STREQ(Kelto_CommandLine::GetToken(1), "-LogDir=\"C:\\My Logs\"");
    EXPECT_STREQ(Kelto_CommandLine::GetToken(2), "quoted token");

    // The switch character is optional in a lookup and case is ignored, so all three spellings
    // reach -port=4000.
    for (const char* szName : {"port", "-port", "PORT"})
    {
        int iPort = 0;
        EXPECT_TRUE(Kelto_CommandLine::GetInt(szName, iPort)) << szName;
        EXPECT_EQ(iPort, 4000) << szName;
    }
    EXPECT_EQ(String("logdir"), "C:\\My Logs");
    EXPECT_FALSE(Kelto_CommandLine::HasOption("+port")); // a given switch character must match
    EXPECT_STREQ(Kelto_CommandLine::GetFirstNonSwitch(), "quoted token");
}

TEST_F(CommandLine, NamesMatchWhole)
{
    // "portal" stands ahead of "port" so that a lookup matching only the start of a name would
    // find the wrong switch.
    ASSERT_TRUE(Kelto_CommandLine::Initialise("-portal=5 -port= /x", nullptr));
    int iValue = 0;
    EXPECT_FALSE(Kelto_CommandLine::GetInt("portal2", iValue));
    EXPECT_TRUE(Kelto_CommandLine::GetInt("portal", iValue));
    EXPECT_EQ(iValue, 5);
    EXPECT_FALSE(Kelto_CommandLine::HasOption("portals"));
    // A slash introduces a switch just as a dash does.
    EXPECT_TRUE(Kelto_CommandLine::HasOption("x"));

    // "-port=" has no value: the string is refused and the integer read fails.
    EXPECT_EQ(String("port"), "<none>");
    // A value no switch holds, which shows that a failed read leaves the output untouched.
    iValue = 77;
    EXPECT_FALSE(Kelto_CommandLine::GetInt("port", iValue));
    EXPECT_EQ(iValue, 77);
}

TEST_F(CommandLine, IntegerLists)
{
    ASSERT_TRUE(Kelto_CommandLine::Initialise("-size=1,2 -one=1 -neg=-3 -junk=4x", nullptr));
    // uExpected is both the count GetInts must return and the number of slots compared. uRoom must
    // not exceed 2, the size of the receiving array.
    struct Case { const char* szName; u32 uRoom; u32 uExpected; int aiValues[2]; };
    const Case axCases[] = {
        {"size", 2, 2, {1, 2}},
        {"size", 1, 1, {1, 0}}, // more values than room
        {"one", 2, 1, {1, 0}},  // one argument missing
        {"junk", 1, 0, {0, 0}}, // not a number
        {"absent", 1, 0, {0, 0}},
    };
    for (const Case& c : axCases)
    {
        int aiValues[2] = {0, 0};
        EXPECT_EQ(Kelto_CommandLine::GetInts(c.szName, ',', aiValues, c.uRoom), c.uExpected) << c.szName;
        for (u32 i = 0; i < c.uExpected; ++i)
            EXPECT_EQ(aiValues[i], c.aiValues[i]) << c.szName;
    }
    u_int uValue = 9;
    // -3 is a valid integer but not an unsigned one, so the read is refused and the 9 stays.
    EXPECT_FALSE(Kelto_CommandLine::GetUInt("neg", uValue));
    EXPECT_EQ(uValue, 9u);
    EXPECT_TRUE(Kelto_CommandLine::GetUInt("one", uValue));
    EXPECT_EQ(uValue, 1u);
}

TEST_F(CommandLine, GamePlatformSwitchesLeaveTheList)
{
    // "+host" takes its argument "myhost" with it, so four tokens become two.
    ASSERT_TRUE(Kelto_CommandLine::Initialise("-a +host myhost -b", nullptr));
    ASSERT_EQ(Kelto_CommandLine::GetNumTokens(), 2);
    EXPECT_STREQ(Kelto_CommandLine::GetToken(0), "-a");
    EXPECT_STREQ(Kelto_CommandLine::GetToken(1), "-b");
    Kelto_CommandLine::Shutdown();

    // A malformed switch is dropped on its own; a later password and its value
    // still leave the list, so neither can reach a log.
    ASSERT_TRUE(Kelto_CommandLine::Initialise("+connect -x +password secret -y +host", nullptr));
    // Six tokens go in. "+connect" is followed by a switch and goes alone, "+password" takes
    // "secret" along, and "+host" ends the line without an argument, which leaves -x and -y.
    ASSERT_EQ(Kelto_CommandLine::GetNumTokens(), 2);
    EXPECT_STREQ(Kelto_CommandLine::GetToken(0), "-x");
    EXPECT_STREQ(Kelto_CommandLine::GetToken(1), "-y");
}

TEST_F(CommandLine, MalformedGamePlatformSwitchesAreLoggedVerbatim)
{
    Kelto_TempLogDirectory xLogs;
    xLogs.Track("cmdline.txt");
    // Logging starts with the first token listing.
    ASSERT_TRUE(Kelto_CommandLine::Initialise("-a", nullptr));
    Kelto_CommandLine::PrintTokens();
    Kelto_CommandLine::Shutdown();
    // "+host" meets the switch -x and gives the first message; "+connect" is last on the line and
    // gives the second.
    ASSERT_TRUE(Kelto_CommandLine::Initialise("+host -x +connect", nullptr));
    const std::string sLog = xLogs.Read("cmdline.txt");
    const std::size_t uSwitched = sLog.find("Did not expect a switched parameter after ");
    const std::size_t uArgument = sLog.find("Expected an argument for ");
    ASSERT_NE(uSwitched, std::string::npos) << sLog;
    ASSERT_NE(uArgument, std::string::npos) << sLog;
    // The two texts carry no line ends of their own: the second follows the first's switch name.
    EXPECT_EQ(sLog.find('\n', uSwitched), std::string::npos) << sLog;
    EXPECT_LT(uSwitched, uArgument);
}

TEST_F(CommandLine, UnbalancedQuotesCallTheErrorFunction)
{
    g_iErrorCalls = 0;
    // The quote is never closed, so -port=1 is part of the quoted text and the whole line is
    // refused.
    EXPECT_FALSE(Kelto_CommandLine::Initialise("-logdir=\"abc -port=1", ErrorStops));
    EXPECT_EQ(g_iErrorCalls, 1);
    Kelto_CommandLine::Shutdown();

    // An error function that lets start-up go on leaves no tokens behind.
    EXPECT_TRUE(Kelto_CommandLine::Initialise("a \"b", ErrorGoesOn));
    EXPECT_EQ(g_iErrorCalls, 2);
    EXPECT_EQ(Kelto_CommandLine::GetNumTokens(), 0);
    EXPECT_FALSE(Kelto_CommandLine::HasOption("a"));

    // Without an error function, an unbalanced quote simply fails.
    EXPECT_FALSE(Kelto_CommandLine::Initialise("\"", nullptr));
}

TEST_F(CommandLine, FromArgumentsKeepsEachArgumentOneToken)
{
    const char* const aszArgs[] = {"talmor_server", "-logdir=/tmp/my logs", "-port=7777"};
    // The second argument contains a space but still counts as one token, and its value comes back
    // whole.
    ASSERT_TRUE(Kelto_CommandLine::InitialiseFromArguments(3, aszArgs, nullptr));
    EXPECT_EQ(Kelto_CommandLine::GetNumTokens(), 3);
    EXPECT_EQ(String("logdir"), "/tmp/my logs");
    Kelto_CommandLine::Shutdown();

    std::string xLong(3000, 'x');
    const char* const aszLong[] = {"talmor_server", xLong.c_str()};
    g_iErrorCalls = 0;
    EXPECT_FALSE(Kelto_CommandLine::InitialiseFromArguments(2, aszLong, ErrorStops));
    EXPECT_EQ(g_iErrorCalls, 1);
    EXPECT_FALSE(Kelto_CommandLine::InitialiseFromArguments(0, aszArgs, nullptr));

    // The joined line may hold exactly the stated number of characters.
    char szLine[13];
    const char* const aszFits[] = {"abc", "d e", "fg"}; // abc "d e" fg
    // The limit leaves out the terminator: 3 + 1 + 5 + 1 + 2 = 12 characters fit a limit of 12 in
    // a 13-byte buffer, and 11 is refused.
    EXPECT_TRUE(Kelto_CommandLine::JoinArguments(3, aszFits, szLine, 12));
    EXPECT_STREQ(szLine, "abc \"d e\" fg");
    EXPECT_FALSE(Kelto_CommandLine::JoinArguments(3, aszFits, szLine, 11));
}

TEST_F(CommandLine, StringIsBoundedByItsBuffer)
{
    ASSERT_TRUE(Kelto_CommandLine::Initialise("-name=abcdefgh", nullptr));
    char szSmall[4];
    // The count includes the terminator: three characters plus one for a buffer of 4.
    EXPECT_EQ(Kelto_CommandLine::GetString("name", szSmall, sizeof(szSmall)), 4u);
    EXPECT_STREQ(szSmall, "abc");
    char szOne[1];
    // With room for the terminator alone the result is 1, so a non-zero return doesn't promise any
    // text.
    EXPECT_EQ(Kelto_CommandLine::GetString("name", szOne, 1), 1u);
    EXPECT_STREQ(szOne, "");
}
