/*
 * Drives the assertion reporter through its macros and its direct calls, then reads back the log
 * and debug output it wrote to a temporary directory. A check site holds a mark; a report sets it
 * to the current generation, and the site stays quiet until the generation moves on. Ignore-all
 * mode, its report count and the generation are globals, so the fixture saves them before each
 * test and restores them afterwards. Formatted reports take two steps: a location is set first,
 * then the message is reported against it.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logtest_support.h"
#include "kelto/pc/debugging/kelto_platform_assert.h"

namespace
{
const std::string DASHES_80(80, '-');
const std::string DASHES_96(96, '-');
const char ASSERT_LOG[] = "Assert!.txt";
const char DEBUG_OUTPUT[] = "debugger_output.txt";

// The log directory is a member, so it exists before the setup runs and reports go there from the
// start.
class AssertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bIgnoreAll = g_bIgnoreAllAsserts;
        m_uCount = g_uNumAssertsWhilstIgnoreAll;
        // Saved before the setup starts a generation of its own, so the teardown can tell whether
        // the test moved the count backwards.
        m_uGeneration = g_uAssertGeneration;
        g_bIgnoreAllAsserts = false;
        g_uNumAssertsWhilstIgnoreAll = 0;
        // Every site fires again in each test.
        Kelto_Assert_NewIgnoreGeneration();
    }
    void TearDown() override
    {
        g_bIgnoreAllAsserts = m_bIgnoreAll;
        g_uNumAssertsWhilstIgnoreAll = m_uCount;
        // Sites silenced in the test hold its generations, so the count only goes back when the
        // test wound it round itself; going back otherwise would leave those sites silent later.
        if (g_uAssertGeneration < m_uGeneration)
            g_uAssertGeneration = m_uGeneration;
        Kelto_Assert_NewIgnoreGeneration();
    }

    Kelto_TempLogDirectory m_xLogs;
    bool m_bIgnoreAll = false;
    unsigned int m_uCount = 0;
    unsigned int m_uGeneration = 1;
};

// Each call is its own check site.
void FailSiteA(int* piEvaluated)
{
    // The incremented count is never below zero, so each evaluation fails, and the count shows how
    // often the condition really ran.
    KELTO_ASSERT(++*piEvaluated < 0, "site A");
}
void FailSiteB(int* piEvaluated)
{
    KELTO_ASSERT(++*piEvaluated < 0, "site B");
}
void FailSiteC(int* piEvaluated)
{
    KELTO_ASSERTF(++*piEvaluated < 0, "site %c", 'C');
}
} // namespace

TEST_F(AssertTest, ReportIsWrittenToTheAssertionLogWithWindowsLineEndsAndToTheDebugOutput)
{
    // A mark of zero never equals the current generation, because generations skip zero, so a
    // fresh site is ready to report.
    unsigned int uAssertSite = 0;
    EXPECT_FALSE(Kelto_Assert_Report("src/thing.cpp", 42, "x == 1", "the message", &uAssertSite));

    std::string sLog = m_xLogs.Read(ASSERT_LOG);
    // The stack text varies from run to run, so the log is compared in parts: the exact head, a
    // pattern for the timestamps and the exact tail.
    std::string sHead = DASHES_80 + "\r\n\r\nAssertion failed: x == 1\r\n\r\nthe message\r\n\r\nSource file:\r\n"
                                    "src/thing.cpp @ 42\r\n\r\nStack:\r\n";
    ASSERT_EQ(sLog.substr(0, sHead.size()), sHead);
    EXPECT_TRUE(std::regex_search(sLog, std::regex("\r\nBuild timestamp: [0-9]{2}:[0-9]{2}:[0-9]{2}, "
                                                   "[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}\r\nError timestamp: .+, .+\\.")));
    std::string sTail = ".\r\n\r\n" + DASHES_80 + "\r\n\r\n\r\n";
    ASSERT_GE(sLog.size(), sTail.size());
    EXPECT_EQ(sLog.substr(sLog.size() - sTail.size()), sTail);
    // No bare line feed anywhere.
    for (std::size_t i = sLog.find('\n'); i != std::string::npos; i = sLog.find('\n', i + 1))
        ASSERT_TRUE(i > 0 && sLog[i - 1] == '\r') << "at " << i;

    std::string sDebug = m_xLogs.Read(DEBUG_OUTPUT);
    // The debugger gets a shorter form: 96 dashes instead of 80, the place as file(line), and
    // neither stack nor timestamps.
    EXPECT_EQ(sDebug, DASHES_96 + "\r\nAssertion failed: x == 1\r\n\r\nthe message\r\n\r\nsrc/thing.cpp(42)\r\n" +
                          DASHES_96 + "\r\n\r\n");
}

TEST_F(AssertTest, ExpressionZeroIsShownEmptyAndFalseUnchanged)
{
    struct Case
    {
        const char* szExpression;
        const char* szShown;
    } axCases[] = {{"0", "Assertion failed: \r\n"}, {"false", "Assertion failed: false\r\n"},
                   {"00", "Assertion failed: 00\r\n"}};
    for (const Case& rxCase : axCases)
    {
        // A fresh mark per case keeps the site from being silenced by the case before. The log
        // grows across the cases, so each expected text includes its line end: "Assertion failed:
        // " followed at once by a line end matches the "0" case alone.
        unsigned int uAssertSite = 0;
        Kelto_Assert_Report("f.cpp", 1, rxCase.szExpression, "m", &uAssertSite);
        EXPECT_EQ(Kelto_Occurrences(m_xLogs.Read(ASSERT_LOG), rxCase.szShown), 1) << rxCase.szExpression;
    }
}

TEST_F(AssertTest, PercentSignsInMessagesAreWrittenAsBuilt)
{
    int iEvaluated = 0;
    // The plain macro must not treat its message as a format, since there are no arguments behind
    // %s and %d.
    KELTO_ASSERT(iEvaluated != 0, "50% off %s %d");
    // Here the message is formatted exactly once. Passing the result through a second formatting
    // would act on the %d and %n that came in with the argument.
    KELTO_ASSERTF(iEvaluated != 0, "%s", "100%d done %n");
    std::string sLog = m_xLogs.Read(ASSERT_LOG);
    EXPECT_NE(sLog.find("\r\n\r\n50% off %s %d\r\n\r\n"), std::string::npos);
    EXPECT_NE(sLog.find("\r\n\r\n100%d done %n\r\n\r\n"), std::string::npos);
}

TEST_F(AssertTest, IgnoreAlwaysSilencesOnlyThatSiteAndSkipsItsCondition)
{
    int iA = 0;
    int iB = 0;
    FailSiteA(&iA);
    // The first failure marked the site with the current generation, so this call and the next
    // skip the check altogether.
    FailSiteA(&iA);
    FailSiteA(&iA);
    FailSiteB(&iB);
    std::string sLog = m_xLogs.Read(ASSERT_LOG);
    EXPECT_EQ(Kelto_Occurrences(sLog, "\r\nsite A\r\n"), 1);
    EXPECT_EQ(Kelto_Occurrences(sLog, "\r\nsite B\r\n"), 1);
    // The ignored site no longer evaluates its condition.
    EXPECT_EQ(iA, 1);
    EXPECT_EQ(iB, 1);
}

TEST_F(AssertTest, NewGenerationReArmsEverySite)
{
    int iA = 0;
    int iC = 0;
    FailSiteA(&iA);
    FailSiteC(&iC);
    FailSiteA(&iA);
    FailSiteC(&iC);
    Kelto_Assert_NewIgnoreGeneration();
    // The marks now hold the previous generation, so both sites evaluate and report a second time:
    // two of three calls count for each.
    FailSiteA(&iA);
    FailSiteC(&iC);
    std::string sLog = m_xLogs.Read(ASSERT_LOG);
    EXPECT_EQ(Kelto_Occurrences(sLog, "\r\nsite A\r\n"), 2);
    EXPECT_EQ(Kelto_Occurrences(sLog, "\r\nsite C\r\n"), 2);
    EXPECT_EQ(iA, 2);
    EXPECT_EQ(iC, 2);
}

TEST_F(AssertTest, GenerationSkipsZero)
{
    // Starts two steps from the wrap: 0xFFFFFFFE goes to 0xFFFFFFFF, and the next step would give
    // 0, the value of an unused mark, so the count moves to 1.
    g_uAssertGeneration = 0xFFFFFFFEu;
    Kelto_Assert_NewIgnoreGeneration();
    EXPECT_EQ(g_uAssertGeneration, 0xFFFFFFFFu);
    Kelto_Assert_NewIgnoreGeneration();
    EXPECT_EQ(g_uAssertGeneration, 1u);
}

// A test process starts a generation for every test: a site silenced in one test must report
// again however many tests later, not fall silent once the count comes round to its mark.
TEST_F(AssertTest, ASiteSilencedLongAgoReportsAgainAfterManyGenerations)
{
    int iA = 0;
    FailSiteA(&iA);
    FailSiteA(&iA);
    // Any comparison on less than the whole count could match again within so many steps. The last
    // call must report, giving two in all.
    for (int i = 0; i < 1020; ++i)
        Kelto_Assert_NewIgnoreGeneration();
    FailSiteA(&iA);
    EXPECT_EQ(Kelto_Occurrences(m_xLogs.Read(ASSERT_LOG), "\r\nsite A\r\n"), 2);
}

TEST_F(AssertTest, SecondFormattedLocationWhilePendingIsRefused)
{
    unsigned int uFirst = 0;
    unsigned int uSecond = 0;
    // Takes the single pending slot, which stays taken until the matching formatted report uses
    // it.
    ASSERT_TRUE(Kelto_Assert_SetLocation("a.cpp", 1, "first", &uFirst));
    EXPECT_FALSE(Kelto_Assert_SetLocation("b.cpp", 2, "second", &uSecond));
    Kelto_Assert_ReportFormatted("%d", 7);
    std::string sLog = m_xLogs.Read(ASSERT_LOG);
    EXPECT_NE(sLog.find("Assertion failed: first\r\n\r\n7\r\n"), std::string::npos);
    EXPECT_EQ(sLog.find("second"), std::string::npos);
    EXPECT_EQ(uFirst, g_uAssertGeneration);
    // A refused location leaves its mark untouched, so that site can still report later.
    EXPECT_EQ(uSecond, 0u);
    // The slot is free again.
    EXPECT_TRUE(Kelto_Assert_SetLocation("b.cpp", 2, "second", &uSecond));
    // Uses up the location just set, so no pending slot is carried into the next test.
    Kelto_Assert_ReportFormatted("%d", 8);
}

TEST_F(AssertTest, IgnoreAllCountsReportsAndTellsTheCountWhenSwitchedOff)
{
    // Three rounds over three sites make nine calls, but each site is silenced after its first
    // report, so the count is 3 and not 9. Ignoring all still logs each of those reports.
    Kelto_Assert_IgnoreAll(true);
    EXPECT_TRUE(Kelto_Assert_IsIgnoringAll());
    int iA = 0, iB = 0, iC = 0;
    for (int i = 0; i < 3; ++i)
    {
        FailSiteA(&iA);
        FailSiteB(&iB);
        FailSiteC(&iC);
    }
    EXPECT_EQ(g_uNumAssertsWhilstIgnoreAll, 3u);
    Kelto_Assert_IgnoreAll(false);
    // The count is written to the log before it is cleared, as the line with "3 asserts" shows.
    EXPECT_EQ(g_uNumAssertsWhilstIgnoreAll, 0u);

    std::string sLog = m_xLogs.Read(ASSERT_LOG);
    std::string sStars(64, '*');
    std::string sPrevent = sStars + "\r\n*** About to prevent all subsequent asserts from appearing...***\r\n" +
                           "*** Dialogs off: each report is logged here; the run goes on.***\r\n" + sStars + "\r\n\r\n\r\n";
    // The banner has to be the very start of the log, ahead of the reports made while ignoring.
    EXPECT_EQ(sLog.substr(0, sPrevent.size()), sPrevent);
    EXPECT_EQ(Kelto_Occurrences(sLog, "*** ...re-enabling asserts.                                  ***\r\n"), 1);
    EXPECT_EQ(Kelto_Occurrences(sLog, "\r\n3 asserts fired whilst disabled - see log-file for further details.\r\n"),
              1);

    // Switching off alone does not re-arm the sites; "Asserts.Enable" does.
    FailSiteA(&iA);
    FailSiteB(&iB);
    EXPECT_EQ(Kelto_Occurrences(m_xLogs.Read(ASSERT_LOG), "\r\nsite A\r\n"), 1);
    // False means that no help was asked for. The command starts a new generation, which is why
    // both sites reach two reports below.
    EXPECT_TRUE(Kelto_Assert_EnableCommand(false));
    FailSiteA(&iA);
    FailSiteB(&iB);
    EXPECT_EQ(Kelto_Occurrences(m_xLogs.Read(ASSERT_LOG), "\r\nsite A\r\n"), 2);
    EXPECT_EQ(Kelto_Occurrences(m_xLogs.Read(ASSERT_LOG), "\r\nsite B\r\n"), 2);

    std::string sDebug = m_xLogs.Read(DEBUG_OUTPUT);
    // The first 4 characters are two line ends, and the next 66 are the 64 stars with theirs.
    EXPECT_EQ(sDebug.substr(0, 4 + 66), "\r\n\r\n" + sStars + "\r\n");
    EXPECT_NE(sDebug.find("* \\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\  /\\ \r\n"
                          "*  \\/  \\/  \\/"),
              std::string::npos);
    EXPECT_NE(sDebug.find("*   \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\/  \\\r\n" + sStars),
              std::string::npos);
}

TEST_F(AssertTest, SwitchingToTheCurrentModeWritesNothingAndReEnablingWithoutReportsOnlyWritesTheBanner)
{
    // Ignoring is already off after the setup, so nothing changes and no log file is even created.
    Kelto_Assert_IgnoreAll(false);
    EXPECT_FALSE(m_xLogs.Exists(ASSERT_LOG));
    EXPECT_FALSE(m_xLogs.Exists(DEBUG_OUTPUT));
    Kelto_Assert_IgnoreAll(true);
    // Repeating the current mode is also silent, so one banner of each kind is expected.
    Kelto_Assert_IgnoreAll(true);
    Kelto_Assert_IgnoreAll(false);
    std::string sLog = m_xLogs.Read(ASSERT_LOG);
    EXPECT_EQ(Kelto_Occurrences(sLog, "About to prevent"), 1);
    EXPECT_EQ(Kelto_Occurrences(sLog, "re-enabling"), 1);
    EXPECT_EQ(sLog.find("Assertion failed"), std::string::npos);
}

TEST_F(AssertTest, DisablingDuringStartUpWritesItsBannersOnlyOnceTheLogDirectoryIsFixed)
{
    // The program entry switches before it knows the directory: nothing may
    // reach a log file yet (a second server would empty the first one's log).
    Kelto_TempLogDirectory xStartUpDirectory;
    Kelto_Assert_IgnoreAllDeferred(true);
    EXPECT_TRUE(Kelto_Assert_IsIgnoringAll());
    EXPECT_FALSE(xStartUpDirectory.Exists(ASSERT_LOG));
    EXPECT_FALSE(xStartUpDirectory.Exists(DEBUG_OUTPUT));

    {
        Kelto_TempLogDirectory xChosen;
        // The first call writes the owed banner into the directory now in force; the second finds
        // nothing owed, hence the exact match on a single banner.
        Kelto_Assert_WriteDeferredBanners();
        Kelto_Assert_WriteDeferredBanners();
        std::string sStars(64, '*');
        EXPECT_EQ(xChosen.Read(ASSERT_LOG), sStars + "\r\n*** About to prevent all subsequent asserts from "
                                                     "appearing...***\r\n" +
                                                "*** Dialogs off: each report is logged here; the run goes on.***\r\n" + sStars + "\r\n\r\n\r\n");
        EXPECT_EQ(Kelto_Occurrences(xChosen.Read(DEBUG_OUTPUT), "About to prevent"), 1);
    }
    EXPECT_FALSE(xStartUpDirectory.Exists(ASSERT_LOG));
}

TEST_F(AssertTest, AReportWritesOwedBannersFirst)
{
    Kelto_Assert_IgnoreAllDeferred(true);
    int iA = 0;
    FailSiteA(&iA);
    std::string sLog = m_xLogs.Read(ASSERT_LOG);
    // If the banner were missing, find would return npos, the largest value, and the comparison
    // would fail.
    EXPECT_LT(sLog.find("About to prevent"), sLog.find("site A"));
    EXPECT_EQ(g_uNumAssertsWhilstIgnoreAll, 1u);
}

TEST_F(AssertTest, EnableCommandWithHelpFlagDoesNothing)
{
    unsigned int uGeneration = g_uAssertGeneration;
    // Set directly and not through the switching function, so no banner is written or owed here.
    // The teardown puts the flag back.
    g_bIgnoreAllAsserts = true;
    EXPECT_TRUE(Kelto_Assert_EnableCommand(true));
    EXPECT_TRUE(Kelto_Assert_IsIgnoringAll());
    EXPECT_EQ(g_uAssertGeneration, uGeneration);
    EXPECT_STREQ(Kelto_Assert_GetLogfilePath(), "logfiles\\Assert!.txt");
}

// Past ten report lines a minute standard error leaves reports out and, with the next line
// it writes, says how many and where they are: in the log directory actually chosen.
TEST_F(AssertTest, TheLeftOutNoteNamesTheAssertionLogInTheChosenDirectory)
{
    char acNote[512];
    const unsigned int uLength = Kelto_Assert_FormatLeftOutNote(61, acNote, sizeof(acNote));
    const std::string sExpected = " (61 more only in \"" + m_xLogs.GetDirectory() + "/Assert!.txt\")";
    EXPECT_EQ(std::string(acNote), sExpected);
    // The returned length leaves out the terminating null.
    EXPECT_EQ(uLength, sExpected.size());
}
