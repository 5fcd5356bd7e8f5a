/*
 * Checks how the console registers variables and commands, finds them by name or hash, converts
 * text to their types, limits who may reach them and removes them again. Variables are bound to
 * locals of the test, so a change made on either side is visible on the other. Command handlers
 * record their last call in one shared record, which the fixture clears before each test. Access
 * and lifetime scopes stamp their flags on items added while they are alive, and later lines and
 * resets act on those flags. Misuse shows up as a report, which the tests collect with
 * TakeReports.
 */
#include <climits>
#include <functional>

#include "kelto/independent/core/kelto_hashid.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
// What the command handlers of the tests were called with.
struct HandlerCall
{
    // Tells a handler that was never called from one that was called with a zero value.
    int iCalls = 0;
    std::string sValue;
    // True when the line gave no parameter, as the value alone cannot tell a missing number from a
    // typed 0.
    bool bNoParameter = false;
    bool bHelp = false;
};
// The handlers have no other way to reach the test, so this is global and must be reset between
// calls that are checked separately.
HandlerCall g_xCall;

template <class T> bool RecordNumber(T xValue, bool bNoParameter, bool bHelp)
{
    ++g_xCall.iCalls;
    g_xCall.sValue = std::to_string(xValue);
    g_xCall.bNoParameter = bNoParameter;
    g_xCall.bHelp = bHelp;
    return true;
}
// Returns the value itself instead of true, which lets a test check that a handler's false reaches
// the caller.
bool RecordBool(bool bValue, bool bNoParameter, bool bHelp)
{
    ++g_xCall.iCalls;
    g_xCall.sValue = bValue ? "true" : "false";
    g_xCall.bNoParameter = bNoParameter;
    g_xCall.bHelp = bHelp;
    return bValue;
}
bool RecordString(const char* szValue, bool bNoParameter, bool bHelp)
{
    ++g_xCall.iCalls;
    g_xCall.sValue = szValue;
    g_xCall.bNoParameter = bNoParameter;
    g_xCall.bHelp = bHelp;
    return true;
}
// The converted text is a temporary that lives until the call ends, which is long enough because
// RecordString copies it.
bool RecordWString(const Kelto_UnicodeChar* wszValue, bool bNoParameter, bool bHelp)
{
    return RecordString(Kelto_ToUTF8(wszValue).c_str(), bNoParameter, bHelp);
}
// This kind of handler is not told about a missing parameter, so bNoParameter keeps its cleared
// value.
bool RecordVoid(bool bHelp)
{
    ++g_xCall.iCalls;
    g_xCall.sValue = "void";
    g_xCall.bHelp = bHelp;
    return true;
}
// The index comes after the console's own argument and is filled in by the bound functor, so one
// function can serve several commands.
bool BoundVoid(bool bHelp, int iIndex)
{
    ++g_xCall.iCalls;
    g_xCall.sValue = "set " + std::to_string(iIndex);
    g_xCall.bHelp = bHelp;
    return true;
}

class ConsoleRegistryTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        g_xCall = HandlerCall();
    }
};
} // namespace

TEST_F(ConsoleRegistryTest, VariablesOfEachKindAreSetAndReadThroughTheirOwnStorage)
{
    bool bFlag = false;
    int iCount = 3;
    unsigned uLimit = 5;
    float fScale = 1.0f;
    // Room for seven characters and the terminator, which is the length limit the console reports
    // below.
    Kelto_UnicodeChar awcName[8] = u"abc";
    Kelto_CommandConsole::AddVar_Bool(u"Test.Flag", &bFlag);
    Kelto_CommandConsole::AddVar_Int(u"Test.Count", &iCount, 0, 10);
    Kelto_CommandConsole::AddVar_UInt(u"Test.Limit", &uLimit, 1, 300);
    Kelto_CommandConsole::AddVar_Float(u"TimeScale", &fScale, 0.0f, 2.0f);
    Kelto_CommandConsole::AddVar_String(u"Test.Name", awcName, 8);

    struct Case
    {
        const char* szLine;
        Lines asOutput;
    };
    // The rows run in order on the same variables, so a read shows what the rows before it left.
    // Names match in any case, but messages use the registered spelling. A successful set prints
    // nothing. Whole numbers may be hexadecimal, where 0x0A gives 10, but "010" is refused. Floats
    // may end in f, so "2.5f" gets as far as the range check, while an exponent is refused. Quotes
    // around a string are removed, and "two words" is cut to the seven characters "two wor".
    const Case axCases[] = {
        {"test.flag true", {}},
        {"TEST.FLAG", {"Test.Flag: true"}},
        {"Test.Flag yes", {"Could not set boolean variable 'Test.Flag' because value specified was invalid."}},
        {"Test.Count 7", {}},
        {"Test.Count", {"Test.Count: 7"}},
        {"Test.Count 11",
         {"Could not set integer variable 'Test.Count' because value specified was outside permitted range.",
          "Allowed range of Test.Count: [0,10]"}},
        {"Test.Count 010", {"Could not set integer variable 'Test.Count' because value specified was invalid."}},
        {"Test.Count 0x0A", {}},
        {"Test.Limit 300", {}},
        {"Test.Limit 0",
         {"Could not set integer variable 'Test.Limit' because value specified was outside permitted range.",
          "Allowed range of Test.Limit: [1,300]"}},
        {"timescale  2.5f",
         {"Could not set floating point variable 'TimeScale' because value specified was outside permitted range.",
          "Allowed range of TimeScale: [0.0,2.0]"}},
        {"TimeScale 2.5x", {"Could not set floating point variable 'TimeScale' because value specified was invalid."}},
        {"TimeScale 1e0", {"Could not set floating point variable 'TimeScale' because value specified was invalid."}},
        {"TimeScale .5", {}},
        {"TimeScale", {"TimeScale: 0.500000"}},
        {"Test.Name \"two words\"",
         {"Truncated setting of string variable 'Test.Name' because value specified was too long.",
          "Allowed length of Test.Name: 7 characters"}},
        {"Test.Name", {"Test.Name: two wor"}},
        {"Test.Name \"short\"", {}},
        {"Test.Name", {"Test.Name: short"}},
    };
    for (const Case& rxCase : axCases)
        EXPECT_EQ(rxCase.asOutput, Run(rxCase.szLine)) << rxCase.szLine;

    EXPECT_TRUE(bFlag);
    // 10 comes from 0x0A; the refused 11 and 010 changed nothing.
    EXPECT_EQ(10, iCount);
    EXPECT_EQ(300u, uLimit);
    EXPECT_FLOAT_EQ(0.5f, fScale);
    EXPECT_EQ("short", Kelto_ToUTF8(awcName));

    // The code's own changes are what the console reads.
    iCount = 4;
    EXPECT_EQ(4, Kelto_CommandConsole::GetVar_Int("test.count"));
    EXPECT_EQ(4, Kelto_CommandConsole::GetVar_Int(u"Test.Count"));
    EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("Test.Flag"));
    EXPECT_FLOAT_EQ(0.5f, Kelto_CommandConsole::GetVar_Float("timescale"));
    EXPECT_EQ("short", Kelto_ToUTF8(Kelto_CommandConsole::GetVar_String("Test.Name")));
    // The unsigned variable is read through the int getter as well, and the hash ignores case just
    // as the names do.
    EXPECT_EQ(300, Kelto_CommandConsole::GetVar_Int(Kelto_GetHashID("test.limit")));
    EXPECT_FLOAT_EQ(0.5f, Kelto_CommandConsole::GetVar_Float(Kelto_GetHashID("TIMESCALE")));
    // Mistakes in typed values are answered in the output and do not become reports.
    EXPECT_EQ("", TakeReports());
}

TEST_F(ConsoleRegistryTest, SetVarFromStringReportsSuccessAndTheModifiedFlagOnlyOnChange)
{
    int iValue = 5;
    bool bModified = false;
    Kelto_CommandConsole_VarRepository::Var* pxVar = Kelto_CommandConsole::AddVar_Int(u"Test.Value", &iValue, 0, 10);
    // The flag is only ever raised here, so the checks below depend on their order.
    pxVar->SetModifiedFlag(&bModified);

    bool bSuccess = false;
    // The return value says that the variable was handled, and bSuccess says whether the value was
    // accepted. Setting 5 over 5 succeeds but does not count as a change.
    EXPECT_TRUE(Kelto_CommandConsole::SetVarFromString(u"test.value", u"5", &bSuccess));
    EXPECT_TRUE(bSuccess);
    EXPECT_FALSE(bModified);
    // The space in front of the number is skipped.
    EXPECT_TRUE(Kelto_CommandConsole::SetVarFromString(u"test.value", u" 6", &bSuccess));
    EXPECT_TRUE(bModified);
    // -1 is below the range: the variable was found, so the call returns true, but bSuccess is
    // false and the value stays 6.
    EXPECT_TRUE(Kelto_CommandConsole::SetVarFromString(u"test.value", u"-1", &bSuccess));
    EXPECT_FALSE(bSuccess);
    EXPECT_EQ(6, iValue);
    // Set to true beforehand to show that a missing variable leaves the caller's flag untouched.
    bSuccess = true;
    EXPECT_FALSE(Kelto_CommandConsole::SetVarFromString(u"Missing", u"1", &bSuccess));
    EXPECT_TRUE(bSuccess);

    // The typed setters pass their value as text.
    EXPECT_TRUE(Kelto_CommandConsole::SetVar_Int("Test.Value", 9));
    EXPECT_EQ(9, iValue);
    // Unlike SetVarFromString, the typed setters return false for a refused value too, not just
    // for a missing name.
    EXPECT_FALSE(Kelto_CommandConsole::SetVar_Int("Test.Value", 99));
    EXPECT_FALSE(Kelto_CommandConsole::SetVar_Int("Missing", 1));
    float fValue = 0.0f;
    Kelto_CommandConsole::AddVar_Float(u"Test.Float", &fValue, -1.0f, 1.0f);
    EXPECT_TRUE(Kelto_CommandConsole::SetVar_Float("Test.Float", -0.25f));
    EXPECT_FLOAT_EQ(-0.25f, fValue);
    bool bValue = false;
    Kelto_CommandConsole::AddVar_Bool(u"Test.Bool", &bValue);
    EXPECT_TRUE(Kelto_CommandConsole::SetVar_Bool("Test.Bool", true));
    EXPECT_TRUE(bValue);
    Kelto_UnicodeChar awcText[4] = u"";
    Kelto_CommandConsole::AddVar_String(u"Test.Text", awcText, 4);
    EXPECT_TRUE(Kelto_CommandConsole::SetVar_String("Test.Text", u"abc"));
    // Four characters do not fit beside the terminator in a buffer of four, so the cut counts as a
    // failure.
    EXPECT_FALSE(Kelto_CommandConsole::SetVar_String("Test.Text", u"abcd"));
    EXPECT_EQ("abc", Kelto_ToUTF8(awcText));
}

TEST_F(ConsoleRegistryTest, ReadOnlyVariablesAreShownButNotSet)
{
    int iValue = 2;
    Kelto_CommandConsole::AddVar_Int(u"Test.Fixed", &iValue, 0, 10)->SetReadOnly();
    // Full access does not override read-only.
    EXPECT_EQ(Lines{"Variable 'Test.Fixed' is read-only."}, Run("Test.Fixed 3"));
    EXPECT_EQ(Lines{"Test.Fixed: 2"}, Run("Test.Fixed"));
    EXPECT_TRUE(Kelto_CommandConsole::IsVarReadOnly(u"test.fixed"));
    // Here read-only gives false, where a value out of range gave true above, and it adds a
    // report. The success pointer may be null.
    EXPECT_FALSE(Kelto_CommandConsole::SetVarFromString(u"Test.Fixed", u"3", nullptr));
    EXPECT_NE(std::string::npos, TakeReports().find("can't set value of Test.Fixed as it's a read-only var"));
    EXPECT_EQ(2, iValue);
}

TEST_F(ConsoleRegistryTest, CommandsOfEachKindParseTheirParameter)
{
    Kelto_CommandConsole::AddCmd_Void(u"Test.Void", RecordVoid);
    Kelto_CommandConsole::AddCmd_Bool(u"Test.Bool", RecordBool);
    Kelto_CommandConsole::AddCmd_Int(u"Test.Int", RecordNumber<int>);
    Kelto_CommandConsole::AddCmd_UInt(u"Test.UInt", RecordNumber<unsigned>);
    Kelto_CommandConsole::AddCmd_Float(u"Test.Float", RecordNumber<float>);
    Kelto_CommandConsole::AddCmd_String(u"Test.String", RecordString);
    Kelto_CommandConsole::AddCmd_WString(u"Test.WString", RecordWString);
    // The functor stores the 7 and hands it to BoundVoid as the second argument on each call.
    Kelto_CommandConsole::AddCmd_Void(
        u"Test.Bound", Kelto_CommandConsole_Handler_Void(Kelto_CommandConsole_BoundFunctor<int, bool>(BoundVoid, 7)));

    struct Case
    {
        const char* szLine;
        // False where the parameter is refused before the handler is reached.
        bool bCalled;
        std::string sValue;
        bool bNoParameter;
        Lines asOutput;
    };
    // A missing parameter still calls the handler, with false, 0 or an empty string and
    // bNoParameter set. A malformed one prints an error and the handler is not called. Unsigned
    // parameters must fit the positive int range, so 0xFFFFFFFF is refused with the same words as
    // -1. A void command ignores any text after its name.
    const Case axCases[] = {
        {"test.void ignored text", true, "void", false, {}},
        {"Test.Bound", true, "set 7", false, {}},
        {"Test.Bool", true, "false", true, {}},
        {"Test.Bool TRUE", true, "true", false, {}},
        {"Test.Bool yes", false, "", false, {"Test.Bool: ERROR: Invalid parameter (requires a boolean)."}},
        {"Test.Int", true, "0", true, {}},
        {"Test.Int -12", true, "-12", false, {}},
        {"Test.Int 12abc", false, "", false, {"Test.Int: ERROR: Invalid parameter (requires an integer)."}},
        {"Test.UInt 0x10", true, "16", false, {}},
        {"Test.UInt -1", false, "", false, {"Test.UInt: ERROR: Parameter cannot be negative."}},
        {"Test.UInt 0xFFFFFFFF", false, "", false, {"Test.UInt: ERROR: Parameter cannot be negative."}},
        {"Test.Float 2.5f", true, "2.500000", false, {}},
        {"Test.Float 2.5x",
         false,
         "",
         false,
         {"Test.Float: ERROR: Invalid parameter (requires a floating-point number)."}},
        {"Test.String   two  words ", true, "two  words", false, {}},
        {"Test.WString", true, "", true, {}},
    };
    for (const Case& rxCase : axCases)
    {
        // Without this reset the call count would add up over the rows.
        g_xCall = HandlerCall();
        bool bReached = false;
        EXPECT_EQ(rxCase.asOutput, Run(rxCase.szLine, nullptr, &bReached)) << rxCase.szLine;
        // Reached means that the name was found, so it is true even where the parameter was
        // refused.
        EXPECT_TRUE(bReached) << rxCase.szLine;
        EXPECT_EQ(rxCase.bCalled ? 1 : 0, g_xCall.iCalls) << rxCase.szLine;
        if (rxCase.bCalled)
        {
            EXPECT_EQ(rxCase.sValue, g_xCall.sValue) << rxCase.szLine;
            EXPECT_EQ(rxCase.bNoParameter, g_xCall.bNoParameter) << rxCase.szLine;
            EXPECT_FALSE(g_xCall.bHelp) << rxCase.szLine;
        }
    }

    // The handler's answer reaches the caller; the line counts as handled either way.
    bool bResult = true;
    bool bReached = false;
    // Both flags start with the opposite of what is expected, so each check proves that the flag
    // was written.
    Run("Test.Bool 0", &bResult, &bReached);
    EXPECT_TRUE(bReached);
    EXPECT_FALSE(bResult);

    // Help requests: bHelp set, bNoParameter clear.
    g_xCall = HandlerCall();
    EXPECT_TRUE(Kelto_CommandConsole::ExecuteCommand(u"TEST.INT", u"", true, nullptr));
    EXPECT_TRUE(g_xCall.bHelp);
    EXPECT_FALSE(g_xCall.bNoParameter);
    // With no such command the result is false.
    EXPECT_FALSE(Kelto_CommandConsole::ExecuteCommand(u"Test.Missing", u"", false, nullptr));
}

TEST_F(ConsoleRegistryTest, NamesAreCaseInsensitiveUniqueAndFoundByHash)
{
    int iValue = 0;
    Kelto_CommandConsole::AddCmd_Void(u"Test.Cmd", RecordVoid);
    Kelto_CommandConsole::AddVar_Int(u"Test.Var", &iValue, 0, 1);

    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"TEST.CMD"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"test.var"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists_Narrow("Test.VAR"));
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists_Narrow("test.cmd"));
    EXPECT_EQ(Kelto_CommandConsole::FindVar(u"Test.Var"),
              Kelto_CommandConsole::FindVarByHash(Kelto_GetHashID("test.var")));
    // The second argument allows a prefix match: "test.c" finds Test.Cmd with it and nothing
    // without it.
    EXPECT_EQ(Kelto_CommandConsole::FindCmd(u"Test.Cmd", false), Kelto_CommandConsole::FindCmd(u"test.c", true));
    EXPECT_EQ(nullptr, Kelto_CommandConsole::FindCmd(u"test.c", false));

    Kelto_CommandConsole_ItemInfo* pxRefused = Kelto_CommandConsole::AddCmd_Void(u"TEST.CMD", RecordVoid);
    // A refused registration returns an object without access rights and not null, so calls can be
    // chained on it without a check.
    EXPECT_EQ(0u, pxRefused->GetAccessFlags());
    EXPECT_NE(std::string::npos, TakeReports().find("Command name TEST.CMD already exists."));
    // Commands and variables share one set of names, so a clash is refused in both directions.
    Kelto_CommandConsole::AddCmd_Void(u"test.var", RecordVoid);
    EXPECT_NE(std::string::npos, TakeReports().find("Command name test.var is already used for a variable."));
    int iOther = 0;
    Kelto_CommandConsole_VarRepository::Var* pxNull = Kelto_CommandConsole::AddVar_Int(u"test.VAR", &iOther, 0, 1);
    EXPECT_NE(std::string::npos, TakeReports().find("Variable \"test.VAR\" already exists."));
    Kelto_CommandConsole::AddVar_Int(u"test.cmd", &iOther, 0, 1);
    EXPECT_NE(std::string::npos, TakeReports().find("Variable name test.cmd is already used for a command."));

    // Chained calls on a refused registration change nothing registered.
    EXPECT_EQ(&Kelto_CommandConsole_VarRepository::GetNullVar(), pxNull);
    // The null variable already holds an empty help text, so setting one is reported and dropped.
    // A registered variable without help returns a null pointer instead, as checked below.
    pxNull->SetHelpText("text");
    EXPECT_NE(std::string::npos, TakeReports().find("help text already set"));
    EXPECT_STREQ("", pxNull->GetHelpText());
    EXPECT_EQ(nullptr, Kelto_CommandConsole::FindVar(u"Test.Var")->GetHelpText());

    // The unsigned limits must lie in the positive int range.
    unsigned uValue = 0;
    // 0x80000000 is one more than the largest 32-bit int, 2147483647. The limit is reported, but
    // the variable is registered all the same.
    Kelto_CommandConsole::AddVar_UInt(u"Test.Big", &uValue, 0, 0x80000000u);
    EXPECT_NE(std::string::npos,
              TakeReports().find("unsigned int is restricted to positive int range for command \"Test.Big\""));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Test.Big"));
}

TEST_F(ConsoleRegistryTest, ListsStaySortedWithUnderscoreBeforeLetters)
{
    int iValue = 0;
    // Added out of order and in mixed case, so the order read back must come from the list itself.
    for (const char16_t* wszName : {u"b.two", u"B.one", u"a_x", u"ab", u"A.z"})
        Kelto_CommandConsole::AddVar_Int(wszName, &iValue, 0, 1);
    std::vector<std::string> asNames;
    for (const Kelto_CommandConsole_VarRepository::Var* pxVar = Kelto_CommandConsole::GetFirstVar(); pxVar;
         pxVar = pxVar->m_pxNext)
        asNames.push_back(Kelto_ToUTF8(pxVar->GetName()));
    // Case is ignored, so "B.one" comes before "b.two". The dot sorts before the underscore and
    // the underscore before letters, which puts "a_x" ahead of "ab". The two DVS variables are the
    // console's own.
    const std::vector<std::string> asExpected = {
        "A.z", "a_x", "ab", "B.one", "b.two", "DVS.AllowFromConsole", "DVS.AllowGUIMenuCmdsAndVars"};
    EXPECT_EQ(asExpected, asNames);
}

TEST_F(ConsoleRegistryTest, AccessScopesNestAndStampTheirFlags)
{
    int iValue = 0;
    {
        Kelto_CommandConsole_AccessScope xAll(KELTO_CONSOLE_ACCESS_ALL);
        {
            // The inner scope replaces the outer flags and does not add to them, so Scope.Inner
            // gets 1 alone.
            Kelto_CommandConsole_AccessScope xConsole(KELTO_CONSOLE_ACCESS_CONSOLE);
            Kelto_CommandConsole::AddVar_Int(u"Scope.Inner", &iValue, 0, 9);
        }
        // With the inner scope gone, the outer value applies again.
        Kelto_CommandConsole::AddVar_Int(u"Scope.Outer", &iValue, 0, 9);
    }
    Kelto_CommandConsole::AddVar_Int(u"Scope.None", &iValue, 0, 9);
    EXPECT_EQ(1u, Kelto_CommandConsole::FindVar(u"Scope.Inner")->GetAccessFlags());
    EXPECT_EQ(0xFFFFFFFFu, Kelto_CommandConsole::FindVar(u"Scope.Outer")->GetAccessFlags());
    // Outside any scope an item gets the default 6, which leaves out the operator's bit, 1.
    EXPECT_EQ(6u, Kelto_CommandConsole::FindVar(u"Scope.None")->GetAccessFlags());

    // Destroyed out of order: the current value stays until the top one ends.
    Kelto_CommandConsole_AccessScope* pxLower = new Kelto_CommandConsole_AccessScope(1);
    Kelto_CommandConsole_AccessScope* pxUpper = new Kelto_CommandConsole_AccessScope(4);
    delete pxLower;
    EXPECT_EQ(4u, Kelto_CommandConsole_AccessScope::GetCurrent());
    delete pxUpper;
    // The lower scope is already gone, so ending the top one returns to the default 6 and not to
    // the lower scope's 1.
    EXPECT_EQ(6u, Kelto_CommandConsole_AccessScope::GetCurrent());
    // No ended scope may stay behind, or its flags would be stamped on items added later.
    EXPECT_EQ(0u, Kelto_CommandConsole_AccessScope::GetNumHelpers());
}

TEST_F(ConsoleRegistryTest, CallerKindsReachOnlyTheItemsTheirFlagsAllow)
{
    int iValue = 0;
    // Takes the default flags, which the operator can use only with extended access.
    Kelto_CommandConsole::AddVar_Int(u"Access.Default", &iValue, 0, 9);
    {
        Kelto_CommandConsole_AccessScope xConsole(KELTO_CONSOLE_ACCESS_CONSOLE);
        Kelto_CommandConsole::AddVar_Int(u"Access.Console", &iValue, 0, 9);
    }
    {
        Kelto_CommandConsole_AccessScope xMenu(KELTO_CONSOLE_ACCESS_GUIMENU);
        Kelto_CommandConsole::AddCmd_Void(u"Access.Menu", RecordVoid);
    }

    // The program entry turns extended access off after start-up.
    Kelto_CommandConsole::SetExtendedAccess(false);
    EXPECT_EQ(Lines({"> Access.Default 1", "Invalid command or variable 'Access.Default'."}), Type("Access.Default 1"));
    EXPECT_EQ(Lines({"> Access.Menu", "Invalid command or variable 'Access.Menu'."}), Type("Access.Menu"));
    EXPECT_EQ(Lines({"> Access.Console 2"}), Type("Access.Console 2"));
    EXPECT_EQ(2, iValue);
    // Run passes the access check, so it sets what the typed line could not.
    EXPECT_EQ(Lines{}, Run("Access.Default 3"));
    EXPECT_EQ(3, iValue);

    struct Case
    {
        // The values 1, 2 and 4 match the access bits. -1 and 3 match none of them and are not
        // restricted.
        int iCallerKind;
        u32 uFlags;
        bool bExtended, bGUIMenu, bAllowed;
    };
    // A caller always reaches items carrying its own bit. Caller 1 also reaches bit 2 with
    // extended access, and bit 4 when both switches are on. Caller 2 reaches bit 4 with the menu
    // switch alone, but never bit 1. Caller 4 gains nothing from either switch. The last two rows
    // are allowed even with no flags at all.
    const Case axCases[] = {
        {1, 1, false, false, true},  {1, 2, false, false, false}, {1, 2, true, false, true},
        {1, 4, true, false, false},  {1, 4, true, true, true},    {1, 4, false, true, false},
        {2, 2, false, false, true},  {2, 4, false, false, false}, {2, 4, false, true, true},
        {2, 1, true, true, false},   {4, 4, false, false, true},  {4, 2, true, true, false},
        {-1, 0, false, false, true}, {3, 0, false, false, true},
    };
    for (const Case& c : axCases)
    {
        // Both switches are set for every row, since they are global and would otherwise carry
        // over from the row before.
        Kelto_CommandConsole::SetExtendedAccess(c.bExtended);
        Kelto_CommandConsole::SetGUIMenuAccess(c.bGUIMenu);
        EXPECT_EQ(c.bAllowed, Kelto_CommandConsole::IsAccessAllowed(c.iCallerKind, c.uFlags))
            << c.iCallerKind << " " << c.uFlags << " " << c.bExtended << c.bGUIMenu;
    }

    // "DVS.AllowFromConsole" carries every access bit, so the operator can turn it back on.
    Kelto_CommandConsole::SetExtendedAccess(false);
    Kelto_CommandConsole::SetGUIMenuAccess(false);
    Type("DVS.AllowFromConsole 1");
    EXPECT_TRUE(Kelto_CommandConsole::GetExtendedAccess());
    // The same variable was refused as unknown before the switch was turned on.
    EXPECT_EQ(Lines{"> Access.Default 4"}, Type("Access.Default 4"));
    EXPECT_EQ(4, iValue);
}

TEST_F(ConsoleRegistryTest, LevelResetRemovesOnlyLevelItems)
{
    int iValue = 0;
    {
        // Items added while this scope is alive become level items without being marked one by
        // one.
        Kelto_CommandConsole_LifetimeScope xLevel(KELTO_CONSOLE_LIFETIME_LEVEL);
        Kelto_CommandConsole::AddVar_Int(u"Level.Var", &iValue, 0, 1);
        Kelto_CommandConsole::AddCmd_Void(u"Level.Cmd", RecordVoid);
    }
    Kelto_CommandConsole::AddVar_Int(u"Keep.Var", &iValue, 0, 1);
    Kelto_CommandConsole::AddCmd_Void(u"Keep.Cmd", RecordVoid)->SetLifetime(KELTO_CONSOLE_LIFETIME_PERMANENT);
    // Marking an item after it was added has the same effect as the scope.
    Kelto_CommandConsole::AddCmd_Void(u"Later.Cmd", RecordVoid)->SetLifetime(KELTO_CONSOLE_LIFETIME_LEVEL);
    Kelto_CommandConsole::FindVar(u"Keep.Var")->SetLifetime(KELTO_CONSOLE_LIFETIME_PERMANENT);

    Kelto_CommandConsole::ResetForLevel();
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(u"Level.Var"));
    EXPECT_FALSE(Kelto_CommandConsole::CmdExists(u"Level.Cmd"));
    EXPECT_FALSE(Kelto_CommandConsole::CmdExists(u"Later.Cmd"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Keep.Var"));
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"Keep.Cmd"));
    // A command of the console itself, which must survive every level change.
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"Help"));
    // The display is told about the reset exactly once.
    EXPECT_EQ(1u, IO().m_uResets);
    EXPECT_EQ("", TakeReports());
}

TEST_F(ConsoleRegistryTest, RemovalByNameAndByPrefix)
{
    int iValue = 0;
    for (const char16_t* wszName : {u"Memory.ResourceSet.A.__Size", u"Memory.ResourceSet.B.__Size", u"Memory.Other"})
        Kelto_CommandConsole::AddVar_Int(wszName, &iValue, 0, 1);
    // One call removes both matching variables, and the prefix ignores case.
    EXPECT_TRUE(Kelto_CommandConsole::RemoveVar(u"memory.resourceset.", true));
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(u"Memory.ResourceSet.A.__Size"));
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(u"Memory.ResourceSet.B.__Size"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Memory.Other"));
    // Finding nothing by prefix returns false without a report, while a missing full name is
    // reported below.
    EXPECT_FALSE(Kelto_CommandConsole::RemoveVar(u"Memory.ResourceSet.", true));
    EXPECT_EQ("", TakeReports());

    EXPECT_TRUE(Kelto_CommandConsole::RemoveVar(u"MEMORY.OTHER", false));
    EXPECT_FALSE(Kelto_CommandConsole::RemoveVar(u"Memory.Other", false));
    EXPECT_NE(std::string::npos,
              TakeReports().find("Trying to remove console var 'Memory.Other', but it doesn't exist."));

    Kelto_CommandConsole::AddCmd_Void(u"Remove.Me", RecordVoid);
    EXPECT_TRUE(Kelto_CommandConsole::RemoveCmd(u"remove.me"));
    EXPECT_FALSE(Kelto_CommandConsole::RemoveCmd(u"Remove.Me"));
    EXPECT_NE(std::string::npos,
              TakeReports().find("Trying to unregister console command 'Remove.Me', which doesn't exist."));
    // A name can be registered again once removed.
    Kelto_CommandConsole::AddVar_Int(u"Remove.Me", &iValue, 0, 1);
    // The name belonged to a command before, so removal frees it for either kind of item.
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Remove.Me"));
}

TEST_F(ConsoleRegistryTest, TheChangeCountRisesWithEveryVariableAddedOrRemoved)
{
    typedef Kelto_CommandConsole_VarRepository Repository;
    int iValue = 0;
    // The steps build on each other: the level reset needs the level variable, and the removals
    // need the names added before them. Only adding or removing a variable moves the count;
    // commands, new values and refused calls do not.
    const struct
    {
        const char* szStep;
        std::function<void()> xStep;
        u32 uRise;
    } axSteps[] = {
        {"add", [&] { Kelto_CommandConsole::AddVar_Int(u"Count.A", &iValue, 0, 1); }, 1},
        {"add a level variable",
         [&] {
             Kelto_CommandConsole_LifetimeScope xLevel(KELTO_CONSOLE_LIFETIME_LEVEL);
             Kelto_CommandConsole::AddVar_Int(u"Count.Level", &iValue, 0, 1);
         },
         1},
        {"add a name already taken", [&] { Kelto_CommandConsole::AddVar_Int(u"Count.A", &iValue, 0, 1); }, 0},
        {"add a command", [&] { Kelto_CommandConsole::AddCmd_Void(u"Count.Cmd", RecordVoid); }, 0},
        {"set a value", [&] { Kelto_CommandConsole::SetVar_Int("Count.A", 1); }, 0},
        {"level reset", [&] { Kelto_CommandConsole::RemoveLevelVars(); }, 1},
        {"remove by name", [&] { Kelto_CommandConsole::RemoveVar(u"Count.A", false); }, 1},
        {"remove a missing name", [&] { Kelto_CommandConsole::RemoveVar(u"Count.A", false); }, 0},
        {"add two", [&] {
             // Two additions in one step must raise the count by two, and the prefix removal after
             // it again by two.
             Kelto_CommandConsole::AddVar_Int(u"Count.B", &iValue, 0, 1);
             Kelto_CommandConsole::AddVar_Int(u"Count.C", &iValue, 0, 1);
         }, 2},
        {"remove by prefix", [&] { Kelto_CommandConsole::RemoveVar(u"count.", true); }, 2},
    };
    for (const auto& k : axSteps)
    {
        // The count is compared with its value just before the step, as start-up has already
        // raised it.
        const u32 uBefore = Repository::GetChangeCount();
        k.xStep();
        EXPECT_EQ(Repository::GetChangeCount() - uBefore, k.uRise) << k.szStep;
    }
    // Discards the reports that the taken name and the missing name caused on purpose.
    TakeReports();
    // Clearing removes each variable the console holds.
    u32 uVariables = 0;
    for (const Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::GetFirstVar(); pxVar; pxVar = pxVar->m_pxNext)
        ++uVariables;
    ASSERT_GT(uVariables, 0u);
    const u32 uBefore = Repository::GetChangeCount();
    // The count rises once per variable and not once per call, so it must match the number counted
    // in the list.
    Kelto_CommandConsole::RemoveAllVars();
    EXPECT_EQ(Repository::GetChangeCount() - uBefore, uVariables);
}

TEST_F(ConsoleRegistryTest, TypedReadsOfTheWrongTypeGiveTheZeroValue)
{
    int iValue = 7;
    Kelto_CommandConsole::AddVar_Int(u"Typed.Int", &iValue, 0, 9);
    // A read of the wrong type does not convert the 7: it reports the mismatch and gives false.
    // Floats give 0 and strings a null pointer, which callers must expect.
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("Typed.Int"));
    EXPECT_NE(std::string::npos, TakeReports().find("var Typed.Int is not bool type"));
    EXPECT_EQ(0.0f, Kelto_CommandConsole::GetVar_Float("Typed.Int"));
    EXPECT_NE(std::string::npos, TakeReports().find("var Typed.Int is not float type"));
    EXPECT_EQ(nullptr, Kelto_CommandConsole::GetVar_String("Typed.Int"));
    // A missing variable also reads as 0, so the value alone does not show that a variable exists.
    EXPECT_EQ(0, Kelto_CommandConsole::GetVar_Int("Typed.Missing"));
    EXPECT_EQ(7, Kelto_CommandConsole::GetVar_Int("Typed.Int"));

    // Rebinding keeps to the variable's type.
    int iOther = 3;
    float fWrong = 1.0f;
    // The type of the pointer is checked against the variable, so the float is refused and the old
    // binding stays.
    Kelto_CommandConsole::FindVar(u"Typed.Int")->SetDataPointer(&fWrong);
    EXPECT_NE(std::string::npos, TakeReports().find("Mismatch between variable-type and data-type"));
    Kelto_CommandConsole::FindVar(u"Typed.Int")->SetDataPointer(&iOther);
    // The value now comes from the new storage, 3 instead of 7.
    EXPECT_EQ(3, Kelto_CommandConsole::GetVar_Int("Typed.Int"));
}

TEST_F(ConsoleRegistryTest, RegistrationBeforeInitialiseIsRefused)
{
    // The fixture has already started the console, so it is stopped to get back to the state
    // before start-up.
    Kelto_CommandConsole::Shutdown();
    Kelto_Assert_NewIgnoreGeneration();
    int iValue = 0;
    // The caller gets the shared null variable and not a null pointer, as with a name already
    // taken.
    EXPECT_EQ(&Kelto_CommandConsole_VarRepository::GetNullVar(),
              Kelto_CommandConsole::AddVar_Int(u"Early.Var", &iValue, 0, 1));
    Kelto_CommandConsole::AddCmd_Void(u"Early.Cmd", RecordVoid);
    EXPECT_NE(std::string::npos, TakeReports().find("Console hasn't been initialised."));
    // Output before the console exists goes nowhere.
    Kelto_CommandConsole::Printf("nobody listens");
    Start();
    // Refused items are dropped, not kept for later: starting the console does not bring them
    // back.
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(u"Early.Var"));
    EXPECT_FALSE(Kelto_CommandConsole::CmdExists(u"Early.Cmd"));
}
