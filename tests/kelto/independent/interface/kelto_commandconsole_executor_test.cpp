/*
 * Drives the console from a line of text or a key press through to the output, and checks what
 * reaches the handlers, the display and the input line. The fixture registers two commands, Echo
 * and Print, whose handlers leave their traces in globals that are cleared before each test. Type
 * acts as the operator and has the line echoed with "> " in front, while Run executes with full
 * access and without the echo. Keys are queued in the test display and take effect when the
 * console's Update reads them. Tests that need another kind of display restart the console with
 * their own settings.
 */
#include "kelto/independent/core/kelto_timers.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
// Handlers are plain functions with no link to the fixture, so what they receive is kept in
// globals.
std::string g_sParameter;
int g_iRuns = 0;
bool RecordParameter(const Kelto_UnicodeChar* wszParameter, bool, bool)
{
    ++g_iRuns;
    g_sParameter = Kelto_ToUTF8(wszParameter);
    return true;
}
// One call ends in a newline and the other does not, yet both must give exactly one output line.
bool PrintTwoLines(bool)
{
    Kelto_CommandConsole::Printf("first %d", 1);
    Kelto_CommandConsole::Printf_Wide(u"second\n");
    return true;
}

Lines g_asHooked;
// The text is copied at once, so the list does not depend on how long the console keeps the line.
void Hook(const Kelto_UnicodeChar* wszLine)
{
    g_asHooked.push_back(Kelto_ToUTF8(wszLine));
}

class ConsoleExecutorTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // The base class has to go first, because commands can be added only while the console is
        // running.
        ConsoleTest::SetUp();
        g_sParameter.clear();
        g_iRuns = 0;
        g_asHooked.clear();
        Kelto_CommandConsole::AddCmd_WString(u"Echo", RecordParameter);
        Kelto_CommandConsole::AddCmd_Void(u"Print", PrintTwoLines);
    }
    // Feeds keys through the display as the console's frame step reads them.
    void Keys(const std::vector<u16>& auKeys)
    {
        IO().m_auPendingKeys = auKeys;
        Kelto_CommandConsole::Update();
    }
    static std::string InputLine(u32* puCursor = nullptr)
    {
        const Kelto_UnicodeChar* wszLine = nullptr;
        // A null cursor pointer is passed straight on, for callers that want just the text.
        Kelto_CommandConsole::GetInputLine(&wszLine, puCursor);
        return Kelto_ToUTF8(wszLine);
    }
    // Puts a line into the input line through the history, the cursor at its end.
    void Recall(const std::string& rsLine)
    {
        // Typing records the line but also runs it, so an unknown name such as "zz" leaves an
        // error in the output as well.
        Type(rsLine);
        Keys({KELTO_CONSOLE_KEY_UP});
    }
};
} // namespace

TEST_F(ConsoleExecutorTest, LinesSplitIntoNameAndParameter)
{
    // White space around the line is dropped before the echo, and the gap after the name is not
    // part of the parameter. The double space inside the parameter survives.
    EXPECT_EQ(Lines{"> Echo   two  words"}, Type(" \t Echo   two  words "));
    EXPECT_EQ("two  words", g_sParameter);

    // Lines of two backslashes and more are comments; exactly two is a name.
    EXPECT_EQ(Lines{}, Type("\\\\x"));
    EXPECT_EQ(Lines({"> \\\\", "Invalid command or variable '\\\\'."}), Type("\\\\"));
    // A vertical tab is not skipped like a space or a tab, so the line counts as a command. The
    // echo shows just ">" because output loses its trailing white space.
    EXPECT_EQ(Lines({">", "Syntax error: command \"\x0b\" found."}), Type("\v"));
    EXPECT_EQ(Lines{}, Type(" \t "));
    // Of all the lines so far, just the first one reached Echo.
    EXPECT_EQ(1, g_iRuns);

    // 127 characters run; 128 are refused with a report.
    const std::string sLong127 = "Echo " + std::string(122, 'x');
    // "Echo " has 5 characters, and 122 more make 127.
    Run(sLong127);
    EXPECT_EQ(std::string(122, 'x'), g_sParameter);
    // Starts as true, so that false below proves the refusal wrote it.
    bool bReached = true;
    EXPECT_EQ(Lines{}, Run(sLong127 + "y", nullptr, &bReached));
    EXPECT_FALSE(bReached);
    EXPECT_EQ(2, g_iRuns);
    EXPECT_NE(std::string::npos, TakeReports().find("Assert"));
}

// A variable whose typed value nothing would use: a typed line that gives one is told why and
// changes nothing, while reading it, a file run with every right and a menu binding go on as before.
TEST_F(ConsoleExecutorTest, ATypedValueTheProgramWouldNotUseIsRefusedWithItsReason)
{
    int iLimit = 7;
    {
        Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_GUIMENU);
        Kelto_CommandConsole::AddVar_Int(u"Page.Limit", &iLimit, 0, 99)->SetTypedRefusal("set elsewhere.");
    }
    // 20 lies within 0 to 99, so it is the refusal text and not the range that stops it.
    EXPECT_EQ(Lines({"> Page.Limit 20", "Page.Limit was not changed: set elsewhere."}), Type("Page.Limit 20"));
    EXPECT_EQ(7, iLimit);
    EXPECT_EQ(Lines({"> Page.Limit", "Page.Limit: 7"}), Type("Page.Limit"));
    Run("Page.Limit 20");
    EXPECT_EQ(20, iLimit);
    EXPECT_TRUE(Kelto_CommandConsole::SetVar_Int("Page.Limit", 30));
    EXPECT_EQ(30, iLimit);
}

TEST_F(ConsoleExecutorTest, OutputHookTakesEveryLineOfTheItemAndUnknownNamesBecomeReports)
{
    const std::u16string sLine = u"Print";
    EXPECT_TRUE(Kelto_CommandConsole::ExecuteLine(sLine.c_str(), true, false, nullptr, Hook, -1));
    // The echo goes to the hook too, and the display gets nothing.
    EXPECT_EQ(Lines({"> Print", "first 1", "second"}), g_asHooked);
    EXPECT_EQ(Lines{}, IO().TakeLines());

    EXPECT_FALSE(Kelto_CommandConsole::ExecuteLine(u"No.Such.Thing 1", false, false, nullptr, Hook, -1));
    EXPECT_NE(std::string::npos, TakeReports().find("Invalid command or variable 'No.Such.Thing'."));
    // Still the three lines of the first call: the unknown name went to the reports and not to the
    // hook.
    EXPECT_EQ(3u, g_asHooked.size());
    // The hook ends with the line.
    EXPECT_EQ(Lines{"after"}, (Kelto_CommandConsole::Printf("after"), IO().TakeLines()));
}

TEST_F(ConsoleExecutorTest, OutputIsCutTo127CharactersAndTrailingWhiteSpace)
{
    // Drops the lines left from start-up, so that the count below covers these two calls alone.
    IO().TakeLines();
    Kelto_CommandConsole::Printf("%s", std::string(200, 'a').c_str());
    Kelto_CommandConsole::Printf_Wide(u"%s \t\n", u"wide");
    const Lines asLines = IO().TakeLines();
    ASSERT_EQ(2u, asLines.size());
    EXPECT_EQ(std::string(127, 'a'), asLines[0]);
    EXPECT_EQ("wide", asLines[1]);
    // Every line moves the view to the newest line.
    EXPECT_EQ("newer!", IO().m_asScrolls.back());
}

TEST_F(ConsoleExecutorTest, RingKeeps128DisplayLinesCutByTheDisplay)
{
    Settings xSettings;
    // With this off the console keeps the lines in its own ring, which GetOutputLines exposes.
    xSettings.bOwnOutput = false;
    xSettings.uFitWidth = 10;
    Restart(xSettings);

    // 21 characters at a width of 10 take three display lines of 10, 10 and 1. The empty string
    // after it still takes one, which makes four.
    Kelto_CommandConsole::Printf("%s", "0123456789abcdefghij0");
    Kelto_CommandConsole::Printf("%s", "");
    const Kelto_UnicodeChar* const* ppwszLines = nullptr;
    u32 uOldest = 99, uUsed = 0;
    Kelto_CommandConsole::GetOutputLines(&ppwszLines, &uOldest, &uUsed, nullptr);
    ASSERT_EQ(4u, uUsed);
    EXPECT_EQ(0u, uOldest);
    EXPECT_EQ("0123456789", Kelto_ToUTF8(ppwszLines[0]));
    EXPECT_EQ("abcdefghij", Kelto_ToUTF8(ppwszLines[1]));
    EXPECT_EQ("0", Kelto_ToUTF8(ppwszLines[2]));
    EXPECT_EQ("", Kelto_ToUTF8(ppwszLines[3]));

    for (int i = 4; i < 129; ++i)
        Kelto_CommandConsole::Printf("line %d", i);
    Kelto_CommandConsole::GetOutputLines(&ppwszLines, &uOldest, &uUsed, nullptr);
    EXPECT_EQ(128u, uUsed);
    EXPECT_EQ(1u, uOldest);
    EXPECT_EQ("abcdefghij", Kelto_ToUTF8(ppwszLines[uOldest]));
    EXPECT_EQ("line 128", Kelto_ToUTF8(ppwszLines[0]));

    Kelto_CommandConsole::ExecuteLineAllAccess(u"Clear", nullptr, nullptr);
    Kelto_CommandConsole::GetOutputLines(nullptr, nullptr, &uUsed, nullptr);
    EXPECT_EQ(0u, uUsed);
    EXPECT_EQ("", TakeReports());
}

TEST_F(ConsoleExecutorTest, HistoryKeepsTheLastEightLines)
{
    for (const char* szLine : {"a", "b", "c"})
        Type(std::string("Echo ") + szLine);
    // The history is a loop with an empty line between the newest and the oldest entry. Up from
    // "Echo a" gives the empty line, and Down from there gives "Echo a" again.
    const std::vector<std::pair<u16, std::string>> axSteps = {
        {KELTO_CONSOLE_KEY_UP, "Echo c"},   {KELTO_CONSOLE_KEY_UP, "Echo b"},   {KELTO_CONSOLE_KEY_UP, "Echo a"},
        {KELTO_CONSOLE_KEY_UP, ""},         {KELTO_CONSOLE_KEY_DOWN, "Echo a"}, {KELTO_CONSOLE_KEY_DOWN, "Echo b"},
        {KELTO_CONSOLE_KEY_DOWN, "Echo c"}, {KELTO_CONSOLE_KEY_DOWN, ""},       {KELTO_CONSOLE_KEY_DOWN, "Echo a"},
    };
    for (const auto& rxStep : axSteps)
    {
        Keys({rxStep.first});
        u32 uCursor = 99;
        EXPECT_EQ(rxStep.second, InputLine(&uCursor));
        EXPECT_EQ(rxStep.second.size(), uCursor);
    }

    // Enter runs the recalled line and records it again.
    Keys({KELTO_CONSOLE_KEY_ENTER});
    EXPECT_EQ("a", g_sParameter);
    EXPECT_EQ("", InputLine());

    for (int i = 0; i < 10; ++i)
        Type("Echo " + std::to_string(i));
    std::vector<std::string> asRecalled;
    // Ten lines were typed and eight are kept, 9 down to 2, so the ninth Up reaches the empty
    // line.
    for (int i = 0; i < 9; ++i)
    {
        Keys({KELTO_CONSOLE_KEY_UP});
        asRecalled.push_back(InputLine());
    }
    const std::vector<std::string> asExpected = {"Echo 9", "Echo 8", "Echo 7", "Echo 6", "Echo 5",
                                                 "Echo 4", "Echo 3", "Echo 2", ""};
    EXPECT_EQ(asExpected, asRecalled);

    // Escape empties the line.
    Keys({KELTO_CONSOLE_KEY_UP, KELTO_CONSOLE_KEY_ESCAPE});
    EXPECT_EQ("", InputLine());
}

TEST_F(ConsoleExecutorTest, TabCompletesNamesUpToTheNextDotAndCycles)
{
    int iValue = 0;
    Kelto_CommandConsole::AddVar_Int(u"Net.Sim.Latency", &iValue, 0, 9);
    Kelto_CommandConsole::AddVar_Int(u"Net.Sim.Loss", &iValue, 0, 9);
    Kelto_CommandConsole::AddVar_Int(u"Net.Timeout", &iValue, 0, 9);
    Kelto_CommandConsole::AddCmd_WString(u"Net.Connect", RecordParameter);
    {
        // The operator may not use it: it is never offered.
        Kelto_CommandConsole_AccessScope xMenu(KELTO_CONSOLE_ACCESS_GUIMENU);
        Kelto_CommandConsole::AddVar_Int(u"Net.Hidden", &iValue, 0, 9);
    }

    // Nothing to complete from an empty line or a prefix that matches nothing.
    Keys({KELTO_CONSOLE_KEY_TAB});
    EXPECT_EQ("", InputLine());
    Recall("zz");
    Keys({KELTO_CONSOLE_KEY_TAB});
    EXPECT_EQ("zz", InputLine());

    Recall("net.");
    // Both Net.Sim variables fold into one stop, cut at the dot and without a space. Complete
    // names get a space, ready for a parameter. Commands and variables share one sorted cycle,
    // which starts over after the third stop.
    const std::vector<std::string> asCycle = {"Net.Connect ", "Net.Sim", "Net.Timeout ", "Net.Connect ", "Net.Sim"};
    for (const std::string& rsExpected : asCycle)
    {
        Keys({KELTO_CONSOLE_KEY_TAB});
        u32 uCursor = 0;
        EXPECT_EQ(rsExpected, InputLine(&uCursor));
        EXPECT_EQ(rsExpected.size(), uCursor);
    }

    // Any other key ends the cycle: completion starts again from the line.
    Recall("Net.Sim.L");
    Keys({KELTO_CONSOLE_KEY_TAB});
    EXPECT_EQ("Net.Sim.Latency ", InputLine());
    Keys({KELTO_CONSOLE_KEY_TAB});
    EXPECT_EQ("Net.Sim.Loss ", InputLine());
    Keys({KELTO_CONSOLE_KEY_TAB});
    EXPECT_EQ("Net.Sim.Latency ", InputLine());
}

TEST_F(ConsoleExecutorTest, DisplayKeysAndFrameSteps)
{
    Keys({KELTO_CONSOLE_KEY_PAGEUP, KELTO_CONSOLE_KEY_PAGEDOWN});
    // Guards the index below, which would wrap around with fewer than two entries.
    ASSERT_GE(IO().m_asScrolls.size(), 2u);
    EXPECT_EQ("older", IO().m_asScrolls[IO().m_asScrolls.size() - 2]);
    EXPECT_EQ("newer", IO().m_asScrolls.back());
    // Both keys were handled in a single frame step.
    EXPECT_EQ(1u, IO().m_uUpdates);
    Kelto_CommandConsole::Render();
    EXPECT_EQ(1u, IO().m_uRenders);

    // A display that cannot be hidden keeps the console down.
    EXPECT_TRUE(Kelto_CommandConsole::IsDown());
    EXPECT_FALSE(Kelto_CommandConsole::Raise(false, false));
    EXPECT_TRUE(Kelto_CommandConsole::IsDown());

    Settings xSettings;
    xSettings.bCanRaise = true;
    Restart(xSettings);
    // A display that can be raised starts with the console up, unlike the default one above.
    EXPECT_FALSE(Kelto_CommandConsole::IsDown());
    Kelto_CommandConsole::Lower();
    EXPECT_TRUE(IO().m_bDown);
    EXPECT_TRUE(Kelto_CommandConsole::Raise(false, true));
    EXPECT_FALSE(IO().m_bDown);
    EXPECT_FALSE(Kelto_CommandConsole::IsDown());
}

TEST_F(ConsoleExecutorTest, RecentLinesShowWhileTheirTimersRun)
{
    Settings xSettings;
    xSettings.bCanRaise = true;
    Restart(xSettings);
    // Nothing while the console is down, or for no time.
    Kelto_CommandConsole::Lower();
    Kelto_CommandConsole::AddRecentLineTimer(1.0f);
    Kelto_CommandConsole::Raise(false, true);
    Kelto_CommandConsole::AddRecentLineTimer(0.0f);
    EXPECT_TRUE(IO().m_auRecentLines.empty());

    // Times are given in frames, so the countdown does not depend on the actual frame length.
    const float fFrameTime = Kelto_Timers::GetFrameTime();
    Kelto_CommandConsole::AddRecentLineTimer(2.5f * fFrameTime);
    Kelto_CommandConsole::AddRecentLineTimer(0.5f * fFrameTime);
    EXPECT_EQ(std::vector<u32>({1, 2}), IO().m_auRecentLines);
    for (int i = 0; i < 4; ++i)
        Kelto_CommandConsole::Update();
    // The two additions report 1 and 2. The first update ends the 0.5 timer and reports 1, the
    // second changes nothing, the third ends the 2.5 timer and reports 0, and the fourth stays
    // silent.
    EXPECT_EQ(std::vector<u32>({1, 2, 1, 0}), IO().m_auRecentLines);

    // With 14 running, a longer time replaces the shortest.
    IO().m_auRecentLines.clear();
    // The sixth timer is the short one, with half a frame left.
    for (int i = 0; i < 14; ++i)
        Kelto_CommandConsole::AddRecentLineTimer((i == 5 ? 0.5f : 10.0f) * fFrameTime);
    Kelto_CommandConsole::AddRecentLineTimer(20.0f * fFrameTime);
    EXPECT_EQ(14u, IO().m_auRecentLines.back());
    Kelto_CommandConsole::Update();
    // Had the half-frame timer survived, this update would have ended it and left 13.
    EXPECT_EQ(14u, IO().m_auRecentLines.back());
}
