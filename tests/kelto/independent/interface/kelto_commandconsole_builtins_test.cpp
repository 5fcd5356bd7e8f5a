/*
 * Drives the console's built-in commands with typed text and compares the printed lines and the
 * state left behind. A fixture built on ConsoleTest brings the file layer up and down around every
 * test and writes batch files into the log directory. Type returns the echoed "> " line followed
 * by the output, while Run returns the output alone and can report the command's result through a
 * bool pointer. Console settings persist within a test, so the order of its steps matters: once
 * extended access is switched off, later steps run without it.
 */
#include <algorithm>
#include <fstream>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
// Counts real executions of DisplayOnlyCommand, not requests for its help: it only goes up when
// bHelp is false. A test that expects 0 is therefore checking that the command was never run.
int g_iHelpCalls = 0;
bool DisplayOnlyCommand(bool bHelp)
{
    if (bHelp)
        Kelto_CommandConsole::Printf("Display.Only help");
    else
        ++g_iHelpCalls;
    return true;
}

// Adds the file layer to the base fixture, because the Run command reads its batch files through
// it.
class ConsoleBuiltInsTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // The base goes up first and comes down last, so the file layer only exists while the base
        // fixture does. The counter is a global and outlives a fixture, hence the reset here for
        // each test.
        ConsoleTest::SetUp();
        g_iHelpCalls = 0;
        Kelto_FileAccess::Initialise();
    }
    void TearDown() override
    {
        Kelto_FileAccess::Shutdown();
        ConsoleTest::TearDown();
    }
    // Returns the full path, ready to be appended to "Run ". The stream closes when the function
    // returns, so the text is on disk before the caller uses the path.
    std::string WriteFile(const char* szName, const std::string& rsText)
    {
        const std::string sPath = m_xLogs.PathOf(szName);
        // Binary mode keeps "\r\n" and "\n" exactly as the test spells them; text mode could
        // translate line ends on some platforms and blur what the batch reader is given.
        std::ofstream xFile(sPath, std::ios::binary);
        xFile << rsText;
        return sPath;
    }
};

// Output of a bare Help without the echoed line. Tests derive variants from it by position and by
// searching for "'listvars", so a reordered or reworded line affects those too.
const Lines HELP_TEXT = {
    "How to use the console:",
    "",
    "    Type 'listcmds' for a list of all available commands.",
    "    Type 'listcmds <prefix>' for a list of commands beginning with <prefix>.",
    "    Type 'help <command>' or '? <command>' for help with a specific command.",
    "    Type '<command> [<parameter>]' to execute a command.",
    "",
    "    Type 'listvars' for a list of all available variables.",
    "    Type 'listvars <prefix>' for a list of variables beginning with <prefix>.",
    "    Type '<var name>' to view the value of a variable.",
    "    Type '<var name> <value>' to set the value of a variable.",
};
} // namespace

TEST_F(ConsoleBuiltInsTest, HelpDescribesTheConsoleAndEachItem)
{
    Lines asExpected = {"> Help"};
    asExpected.insert(asExpected.end(), HELP_TEXT.begin(), HELP_TEXT.end());
    EXPECT_EQ(asExpected, Type("Help"));
    // Only the echo differs, since "?" must print the same text as "Help".
    asExpected[0] = "> ?";
    EXPECT_EQ(asExpected, Type("?"));

    // Help is given for items the operator may not run.
    Kelto_CommandConsole::AddCmd_Void(u"Display.Only", DisplayOnlyCommand);
    Kelto_CommandConsole::SetExtendedAccess(false);
    // The lower-case name still finds Display.Only, so lookup ignores case. The counter check that
    // follows proves that the handler was entered with bHelp true only.
    EXPECT_EQ(Lines({"> help display.only", "Display.Only help"}), Type("help display.only"));
    EXPECT_EQ(0, g_iHelpCalls);

    int iValue = 1;
    float fValue = 0.5f;
    Kelto_CommandConsole::AddVar_Int(u"Help.Int", &iValue, 0, 9)->SetHelpText("An integer to tune.");
    Kelto_CommandConsole::AddVar_Float(u"Help.Float", &fValue, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Int(u"Help.Fixed", &iValue, 0, 9)->SetReadOnly();
    // Each pair is a typed line and its output without the echo. For variables the first line is
    // the help text or a "no help available" notice, and the second is the range, or "var is
    // read-only" in place of the range, as for Help.Fixed. Extended access is still off here, yet
    // FontScale and the other display commands are described.
    const std::vector<std::pair<std::string, Lines>> axCases = {
        {"Help Help", {"Help", "    Describes how to use the console."}},
        {"? Clear", {"Clear", "    Clears the console."}},
        {"Help Quit", {"Closes the application."}},
        {"Help ListCmds",
         {"ListCmds [<prefix>]", "    Lists all available console commands. If the prefix",
          "    parameter is specified then only commands beginning", "    with that string are listed."}},
        {"Help ListVars",
         {"ListVars [<prefix>]", "    Lists all available variables. If the prefix",
          "    parameter is specified then only variables beginning", "    with that string are listed."}},
        {"Help Run", {"Run", "    Runs the batch file with the specified file name."}},
        {"Help FontScale",
         {"FontScale <float size>", "    changes the console font scale. Must be between 0.1 and 10.0."}},
        {"Help TextBorder", {"changes the horizontal border. value must be between 0.0 and 10.0"}},
        {"Help SetFont", {"sets font handle. out-of-range values will cause default font to be used"}},
        {"Help DVS.Border", {"sets amount of screen on each side left as border (0.0 to 0.2)"}},
        {"Help Help.Int", {"An integer to tune.", "Allowed range of Help.Int: [0,9]"}},
        {"Help Help.Float", {"no help available for var Help.Float", "Allowed range of Help.Float: [0.0,1.0]"}},
        {"Help Help.Fixed", {"no help available for var Help.Fixed", "var is read-only"}},
        {"Help DVS.AllowFromConsole",
         {"no help available for var DVS.AllowFromConsole",
          "Allowed range of DVS.AllowFromConsole: true or false (can also use 0 or 1)"}},
        {"Help Nothing.Here", {"Command 'Nothing.Here' not found."}},
    };
    for (const auto& rxCase : axCases)
        EXPECT_EQ(rxCase.second, Run(rxCase.first)) << rxCase.first;

    // A program without ListVars (the dedicated server) is not told to type it.
    ASSERT_TRUE(Kelto_CommandConsole::RemoveCmd(u"ListVars"));
    Lines asWithout = {"> Help"};
    // The leading quote in the search limits the match to the two lines that tell the operator to
    // type listvars. The lines on viewing and setting a variable stay, so 9 of the 11 lines remain
    // after the echo.
    for (const std::string& rsLine : HELP_TEXT)
        if (rsLine.find("'listvars") == std::string::npos)
            asWithout.push_back(rsLine);
    EXPECT_EQ(asWithout, Type("Help"));
}

TEST_F(ConsoleBuiltInsTest, ListCmdsAndListVarsShowWhatTheOperatorMayUse)
{
    // The array is laid out in pairs to save space, but each string is one printed line. The
    // commands are expected in alphabetical order with "?" first.
    const Lines asAll = {"> ListCmds",     "Available console commands:",
                         "    ?",          "    Clear",
                         "    DVS",        "    DVS.Border",
                         "    FontScale",
                         "    Help",       "    ListCmds",
                         "    ListVars",   "    Quit",
                         "    Run",        "    SetFont",
                         "    TextBorder"};
    EXPECT_EQ(asAll, Type("ListCmds"));

    // With extended access off the display commands (access 6) drop out.
    Kelto_CommandConsole::SetExtendedAccess(false);
    // FontScale, SetFont and TextBorder are the three that go, leaving 9 of the 12 commands.
    const Lines asConsole = {"> listcmds",     "Available console commands:",
                             "    ?",          "    Clear",
                             "    DVS",        "    DVS.Border",
                             "    Help",
                             "    ListCmds",   "    ListVars",
                             "    Quit",       "    Run"};
    EXPECT_EQ(asConsole, Type("listcmds"));
    // The prefix is matched without regard to case: "li" finds ListCmds and ListVars.
    EXPECT_EQ(Lines({"> ListCmds li", "Available console commands:", "    ListCmds", "    ListVars"}),
              Type("ListCmds li"));
    EXPECT_EQ(Lines({"> ListCmds zz", "Available console commands:", "    [none found matching specified prefix]"}),
              Type("ListCmds zz"));

    EXPECT_EQ(
        Lines({"> ListVars", "Available variables:", "    DVS.AllowFromConsole", "    DVS.AllowGUIMenuCmdsAndVars"}),
        Type("ListVars"));
    EXPECT_EQ(Lines({"> ListVars dvs.allowg", "Available variables:", "    DVS.AllowGUIMenuCmdsAndVars"}),
              Type("ListVars dvs.allowg"));
    EXPECT_EQ(Lines({"> ListVars x", "Available variables:", "    [none found matching specified prefix]"}),
              Type("ListVars x"));
    int iValue = 0;
    Kelto_CommandConsole::AddVar_Int(u"Hidden.Var", &iValue, 0, 1); // access 6
    // With true as second argument the name acts as a prefix, so both DVS variables go. Hidden.Var
    // is still registered but out of the operator's reach, which gives the header followed by "No
    // variables available."; with no variables at all, as checked next, the header is missing too.
    Kelto_CommandConsole::RemoveVar(u"DVS.", true);
    EXPECT_EQ(Lines({"> ListVars", "Available variables:", "No variables available."}), Type("ListVars"));
    Kelto_CommandConsole::RemoveAllVars();
    EXPECT_EQ(Lines({"> ListVars", "No variables available."}), Type("ListVars"));
}

TEST_F(ConsoleBuiltInsTest, ListCmdsOperatorShowsOnlyTheProgramsShortList)
{
    // Without a list of the program's, "operator" is a prefix as any other.
    EXPECT_EQ(Lines({"> ListCmds operator", "Available console commands:", "    [none found matching specified prefix]"}),
              Type("ListCmds operator"));

    int iValue = 0;
    Kelto_CommandConsole::AddVar_Int(u"Server.Limit", &iValue, 0, 9);
    // The order is deliberately not alphabetical, and one entry names nothing that is registered.
    // The expected output keeps the array's order and leaves Not.Registered out.
    static const Kelto_CommandConsole_OperatorItem s_axItems[] = {
        {u"Quit", "ends the program"},
        {u"Not.Registered", "an item this program does not have"},
        {u"Server.Limit", "[<n>]: a variable of the list"},
        {u"Help", "[<command>]: how to use the console"},
    };
    Kelto_CommandConsole::SetOperatorItems(s_axItems, 4);
    // Builds one expected row: four spaces, the name padded to 28 characters, a space, then the
    // summary. "Quit" gets 24 padding spaces and "Server.Limit" gets 16. A name longer than 28
    // would wrap the unsigned subtraction, so keep names within that width.
    auto Row = [](const std::string& rsName, const std::string& rsSummary)
    { return "    " + rsName + std::string(28 - rsName.size(), ' ') + " " + rsSummary; };
    const Lines asShort = {"Operator commands (ListCmds lists every command, Help <command> tells more):",
                           Row("Quit", "ends the program"), Row("Server.Limit", "[<n>]: a variable of the list"),
                           Row("Help", "[<command>]: how to use the console")};
    EXPECT_EQ(asShort, Run("ListCmds operator"));
    EXPECT_EQ(asShort, Run("listcmds OPERATOR"));
    // A prefix of it, or a longer word, is still a prefix.
    EXPECT_EQ(Lines({"Available console commands:", "    [none found matching specified prefix]"}), Run("ListCmds oper"));
    EXPECT_EQ(Lines({"Available console commands:", "    [none found matching specified prefix]"}),
              Run("ListCmds operators"));
    // The 2 stands for the echo and the header, the 12 for the commands listed when extended
    // access is on.
    EXPECT_EQ(Type("ListCmds").size(), 2u + 12u) << "the whole list is unchanged";

    // Help says it is there.
    Lines asHelp = HELP_TEXT;
    // Index 3 puts the extra line straight after the plain 'listcmds' line and before the one
    // about prefixes.
    asHelp.insert(asHelp.begin() + 3, "    Type 'listcmds operator' for the commands that run this server.");
    EXPECT_EQ(asHelp, Run("Help"));
    const Lines asListCmdsHelp = Run("Help ListCmds");
    ASSERT_FALSE(asListCmdsHelp.empty());
    EXPECT_EQ(asListCmdsHelp.back(), "ListCmds operator: only the commands that run this server, with what each does.");
    // Takes the list away again, so this test does not leave it set in the console.
    Kelto_CommandConsole::SetOperatorItems(nullptr, 0);
}

TEST_F(ConsoleBuiltInsTest, DisplaySettingsCommandsCheckTheirRanges)
{
    // The cases build on each other and must run in this order. The first FontScale reads the
    // starting value 0.75, 20 is refused with the range, 2 is accepted silently, and the last
    // FontScale reads 2.00 back. SetFont and DVS.Border without a parameter print their help
    // instead of a current value.
    const std::vector<std::pair<std::string, Lines>> axCases = {
        {"FontScale", {"    current font scale is 0.75."}},
        {"FontScale 20", {"value must be between 0.10 and 10.00."}},
        {"FontScale 2", {}},
        {"FontScale", {"    current font scale is 2.00."}},
        {"TextBorder", {"cur border is 0.2."}},
        {"TextBorder 10.5", {"value must be between 0.0 and 10.0"}},
        {"TextBorder 1.5", {}},
        {"TextBorder", {"cur border is 1.5."}},
        {"SetFont", {"sets font handle. out-of-range values will cause default font to be used"}},
        {"SetFont 2", {}},
        {"DVS.Border", {"sets amount of screen on each side left as border (0.0 to 0.2)"}},
        {"DVS.Border 0.3", {"must be from 0.0 to 0.2"}},
        {"DVS.Border 0.1", {}},
    };
    for (const auto& rxCase : axCases)
        EXPECT_EQ(rxCase.second, Run(rxCase.first)) << rxCase.first;
    EXPECT_FLOAT_EQ(2.0f, IO().m_fFontScale);
    EXPECT_FLOAT_EQ(1.5f, IO().m_fBorder);
    EXPECT_EQ(2, IO().m_iFont);
    EXPECT_FLOAT_EQ(0.1f, Kelto_CommandConsole::GetDVSBorder());

    // Starts as true so that the false checked below can only have come from the command.
    bool bResult = true;
    Run("SetFont 9", &bResult);
    EXPECT_FALSE(bResult);
}

TEST_F(ConsoleBuiltInsTest, ClearAndQuit)
{
    Type("Help");
    Run("Clear");
    EXPECT_EQ(1u, IO().m_uClears);
    EXPECT_EQ(Lines({"> Quit", "Bye!"}), Type("Quit"));
    // The console window cannot be raised: it stays down.
    EXPECT_TRUE(Kelto_CommandConsole::IsDown());
}

TEST_F(ConsoleBuiltInsTest, RunExecutesLinesUpToTheFirstEmptyLine)
{
    int iValue = 0;
    Kelto_CommandConsole::AddVar_Int(u"Run.Value", &iValue, 0, 100);
    Kelto_CommandConsole::SetExtendedAccess(false);
    {
        // Variables added while this scope object lives get console access, so Run.Console stays
        // usable with extended access off. Run.Value was added outside it and is refused.
        Kelto_CommandConsole_AccessScope xConsole(KELTO_CONSOLE_ACCESS_CONSOLE);
        Kelto_CommandConsole::AddVar_Int(u"Run.Console", &iValue, 0, 100);
    }
    // Mixes both line endings, and the echoes expected below carry no stray "\r". Both variables
    // share iValue, so the final 5 shows that neither the refused 7 nor the 9 after the empty line
    // was written.
    const std::string sPath = WriteFile("batch.txt", "Run.Console 5\r\nRun.Value 7\n\nRun.Console 9\n");
    EXPECT_EQ(Lines({"> Run " + sPath, "> Run.Console 5", "> Run.Value 7", "Invalid command or variable 'Run.Value'."}),
              Type("Run " + sPath));
    EXPECT_EQ(5, iValue);

    EXPECT_EQ(Lines({"Run", "    Could not find the specified file."}), Run("Run " + m_xLogs.PathOf("missing.txt")));
    bool bResult = true;
    EXPECT_EQ(Lines({"Run", "    Runs the batch file with the specified file name."}), Run("Run", &bResult));
    EXPECT_FALSE(bResult);

    // A line over 126 characters is refused whole: its tail is no command of its own.
    const std::string sLong = WriteFile("long.txt", "Run.Console 1" + std::string(113, ' ') + "Run.Console 42\n");
    const Lines asLong = Type("Run " + sLong);
    ASSERT_EQ(2u, asLong.size());
    EXPECT_EQ(0u, asLong[1].find("Run file line too long. Max length 126. Ignoring command Run.Console 1"));
    EXPECT_EQ(5, iValue);
}

TEST_F(ConsoleBuiltInsTest, RunOfAFileThatRunsItselfStopsAtTheNestingLimit)
{
    const std::string sPath = m_xLogs.PathOf("self.txt");
    // The line must itself stay within the 126 character limit, which leaves 122 for the path
    // after "Run ". A longer path would be refused for its length before any nesting took place.
    WriteFile("self.txt", "Run " + sPath + "\n");
    const Lines asLines = Type("Run " + sPath);
    // A running file holds no file handle (the file layer has 12): the nesting
    // limit stops it, not an open that fails as if the file were missing.
    ASSERT_EQ(18u, asLines.size());
    EXPECT_EQ("Files nested more than 16 deep. Ignoring '" + sPath + "'.", asLines.back());
    EXPECT_EQ(0, std::count(asLines.begin(), asLines.end(), "    Could not find the specified file."));
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Clear", nullptr, nullptr);
}
