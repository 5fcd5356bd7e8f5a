/*
 * Tests the two bindings through which a GUI menu reaches the command console, one for a variable
 * and one for a command. A binding holds a name and finds its target at access, so the tests
 * register variables over local storage, go through the binding, and compare both the answers and
 * the storage. A capture object collects the reports raised while it is in scope, and TakeCalls
 * hands over the command runs recorded so far. Two tests walk one shared list of accesses and
 * match it by position with their expected strings. The last two cover the stream form of the
 * bindings.
 */
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kelto/independent/core/kelto_hashid.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_testsupport.h"

namespace
{
// Every access of a variable binding, with what it answers when no variable of the name exists.
struct ConsoleVarAccess
{
    const char* szName;
    // Joins the return value and, for the numeric getters, the out value into one string. The out
    // values start non-zero, so "00" from GetInt means that it returned false and also overwrote
    // the 7 with 0.
    std::function<std::string(Kelto_GUIMenu_ConsoleVar&)> xRun;
};

// The order is a contract: two tests keep their expected strings in plain arrays and step through
// both together. An access added, removed or moved here needs the same change in aszUnknown and
// aszEmpty.
std::vector<ConsoleVarAccess> ConsoleVarAccesses()
{
    return {
        {"GetBool", [](Kelto_GUIMenu_ConsoleVar& x) { bool b = true; const bool bGot = x.GetBool(b); return std::to_string(bGot) + std::to_string(b); }},
        {"GetInt", [](Kelto_GUIMenu_ConsoleVar& x) { s32 i = 7; const bool bGot = x.GetInt(i); return std::to_string(bGot) + std::to_string(i); }},
        {"GetFloat", [](Kelto_GUIMenu_ConsoleVar& x) { f32 f = 7.0f; const bool bGot = x.GetFloat(f); return std::to_string(bGot) + std::to_string(f); }},
        {"GetString", [](Kelto_GUIMenu_ConsoleVar& x) { Kelto_UnicodeChar awc[8] = u"keep"; x.GetString(awc, 7); return Kelto_ToUTF8(awc); }},
        {"GetMaxStringLength", [](Kelto_GUIMenu_ConsoleVar& x) { return std::to_string(x.GetMaxStringLength()); }},
        {"SetBool", [](Kelto_GUIMenu_ConsoleVar& x) { return std::to_string(x.SetBool(true)); }},
        {"SetInt", [](Kelto_GUIMenu_ConsoleVar& x) { return std::to_string(x.SetInt(3)); }},
        {"SetFloat", [](Kelto_GUIMenu_ConsoleVar& x) { return std::to_string(x.SetFloat(0.5f)); }},
        {"SetString", [](Kelto_GUIMenu_ConsoleVar& x) { return std::to_string(x.SetString(u"a")); }},
    };
}
} // namespace

// The placeholder is a non-empty name with a hash of its own, so it is not treated like an empty
// name: each access raises a report, and GetString empties its buffer instead of leaving "keep" in
// it.
TEST_F(GUIMenuConsoleTest, TheNoneNameReportsAtEveryAccessAndThenActsAsAnUnknownVariable)
{
    Kelto_GUIMenu_ConsoleVar xVar(Kelto_String(KELTO_GUIMENU_CONSOLEVAR_NONE));
    EXPECT_EQ(xVar.GetHash(), 0x6BF01AF8u);
    EXPECT_EQ(Kelto_GetHashID(KELTO_GUIMENU_CONSOLEVAR_NONE), KELTO_GUIMENU_CONSOLEVAR_NONE_HASH);
    const char* aszUnknown[] = {"00", "00", "00.000000", "", "0", "0", "0", "0", "0"};
    u32 uIndex = 0;
    for (const ConsoleVarAccess& k : ConsoleVarAccesses())
    {
        // A fresh capture for each access, so that a report raised by an earlier one cannot
        // satisfy the check.
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(k.xRun(xVar), aszUnknown[uIndex++]) << k.szName;
        EXPECT_TRUE(xReports.Has("invalid command name")) << k.szName << "\n" << xReports.Text();
    }
    Kelto_TestAssertCapture xReports;
    Kelto_GUIMenu_ConsoleCmd xCommand;
    // The lower-case spelling counts as the placeholder too. The outer spaces belong to the name,
    // which is why the expected report has two spaces before the first star and one before the
    // comma.
    xCommand.SetName(Kelto_String(" *none* "));
    EXPECT_FALSE(xCommand.Execute());
    EXPECT_TRUE(xReports.Has("invalid command name")) << xReports.Text();
    EXPECT_TRUE(xReports.Has("failed to execute console command  *none* , perhaps it doesn't exist")) << xReports.Text();
}

// A binding without a name is a normal state, not an error: one capture spans the whole test and
// must stay empty, even after the refused sets and the command that does not run.
TEST_F(GUIMenuConsoleTest, AnEmptyNameLeavesDefaultsRefusesSetsAndHasNoText)
{
    Kelto_TestAssertCapture xReports;
    Kelto_GUIMenu_ConsoleVar xVar;
    EXPECT_EQ(xVar.GetHash(), 0u);
    // Differs from the strings for the placeholder name in one entry: GetString leaves "keep" in
    // the buffer. The numeric getters still write their zero defaults although they return false.
    const char* aszEmpty[] = {"00", "00", "00.000000", "keep", "0", "0", "0", "0", "0"};
    u32 uIndex = 0;
    for (const ConsoleVarAccess& k : ConsoleVarAccesses())
        EXPECT_EQ(k.xRun(xVar), aszEmpty[uIndex++]) << k.szName;
    Kelto_String xText("x");
    xVar.GetText(xText);
    EXPECT_STREQ(xText.GetString(), "(Console Var Error)");
    Kelto_GUIMenu_ConsoleCmd xCommand;
    EXPECT_FALSE(xCommand.Execute("1"));
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

TEST_F(GUIMenuConsoleTest, AVariableRegisteredAfterTheFirstAccessIsFoundOnTheNext)
{
    Kelto_GUIMenu_ConsoleVar xVar(Kelto_String("GUITest.Late"));
    s32 i = 5;
    // A failed lookup must not be remembered for good. The same binding finds nothing here and has
    // to find the variable once it is registered; until then its type is -1.
    EXPECT_FALSE(xVar.GetInt(i));
    EXPECT_EQ(xVar.GetType(), -1);
    int iStorage = 9;
    Kelto_CommandConsole::AddVar_Int(u"GUITest.Late", &iStorage, 0, 100);
    EXPECT_TRUE(xVar.GetInt(i));
    EXPECT_EQ(i, 9);
    EXPECT_EQ(xVar.GetType(), Kelto_CommandConsole_VarRepository::TYPE_INT);
}

TEST_F(GUIMenuConsoleTest, AVariableRemovedAndAddedAgainIsReadFromItsNewRecord)
{
    int iFirst = 1;
    int iSecond = 2;
    Kelto_CommandConsole::AddVar_Int(u"GUITest.Swapped", &iFirst, 0, 100);
    Kelto_GUIMenu_ConsoleVar xVar(Kelto_String("GUITest.Swapped"));
    // Resolves the binding to the first record before the swap. Without this the later read would
    // be a first lookup and would show nothing about a pointer that has gone stale.
    const Kelto_GUIMenu_ConsoleVar::Var* pxFirst = xVar.GetConsoleVar();
    ASSERT_NE(pxFirst, nullptr);
    s32 i = 0;
    EXPECT_TRUE(xVar.GetInt(i));
    EXPECT_EQ(i, 1);

    const u32 uBefore = Kelto_CommandConsole_VarRepository::GetChangeCount();
    Kelto_CommandConsole::RemoveVar(u"GUITest.Swapped", false);
    Kelto_CommandConsole::AddVar_Int(u"GUITest.Swapped", &iSecond, 0, 100);
    // Removing and adding each move the count by one, so a count remembered from before the swap
    // shows that record pointers taken then are out of date.
    EXPECT_EQ(Kelto_CommandConsole_VarRepository::GetChangeCount(), uBefore + 2);
    // The old record is freed: reading through it would be a use after free.
    EXPECT_TRUE(xVar.GetInt(i));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(xVar.GetConsoleVar(), Kelto_CommandConsole::FindVar(u"GUITest.Swapped"));
}

TEST_F(GUIMenuConsoleTest, AGetterOfAnotherTypeReportsAndGivesItsDefault)
{
    float fStorage = 0.5f;
    Kelto_CommandConsole::AddVar_Float(u"GUITest.Half", &fStorage, 0.0f, 1.0f);
    Kelto_GUIMenu_ConsoleVar xVar(Kelto_String("GUITest.Half"));
    const struct
    {
        const char* szGetter;
        const char* szReport;
    } axCases[] = {{"GetBool", "var GUITest.Half is not bool type"}, {"GetInt", "var GUITest.Half is not int type"}};
    for (const auto& k : axCases)
    {
        Kelto_TestAssertCapture xReports;
        bool b = true;
        s32 i = 4;
        // Index 3 is the letter after "Get" and selects the getter. In the GetBool row b goes from
        // true to false while i keeps its 4; in the GetInt row i goes from 4 to 0 while b stays
        // true.
        const bool bGot = k.szGetter[3] == 'B' ? xVar.GetBool(b) : xVar.GetInt(i);
        EXPECT_FALSE(bGot) << k.szGetter;
        EXPECT_EQ(b, k.szGetter[3] != 'B') << k.szGetter;
        EXPECT_EQ(i, k.szGetter[3] == 'B' ? 4 : 0) << k.szGetter;
        EXPECT_TRUE(xReports.Has(k.szReport)) << xReports.Text();
    }
}

// The text is the name, a space and the value, with floats at six decimals. A string variable
// gives its name alone, and a name that is not registered gives the error text without the name.
TEST_F(GUIMenuConsoleTest, TheTextFormFollowsTheVariablesType)
{
    int iThree = 3;
    float fHalf = 0.5f;
    bool bSet = true;
    bool bUnset = false;
    Kelto_UnicodeChar awcText[16] = u"words";
    Kelto_CommandConsole::AddVar_Int(u"GUITest.Three", &iThree, 0, 10);
    Kelto_CommandConsole::AddVar_Float(u"GUITest.Half", &fHalf, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Bool(u"GUITest.Set", &bSet);
    Kelto_CommandConsole::AddVar_Bool(u"GUITest.Unset", &bUnset);
    Kelto_CommandConsole::AddVar_String(u"GUITest.Words", awcText, 16);
    const struct
    {
        const char* szName;
        const char* szText;
    } axCases[] = {
        {"GUITest.Three", "GUITest.Three 3"},   {"GUITest.Half", "GUITest.Half 0.500000"},
        {"GUITest.Set", "GUITest.Set True"},    {"GUITest.Unset", "GUITest.Unset False"},
        {"GUITest.Words", "GUITest.Words"},     {"GUITest.Missing", "(Console Var Error)"},
    };
    for (const auto& k : axCases)
    {
        Kelto_GUIMenu_ConsoleVar xVar(Kelto_String(k.szName));
        Kelto_String xText;
        xVar.GetDebugString(xText);
        EXPECT_STREQ(xText.GetString(), k.szText);
    }
}

TEST_F(GUIMenuConsoleTest, StringVariablesAreCopiedUpToTheMaximumAskedFor)
{
    Kelto_UnicodeChar awcText[16] = u"Hello";
    Kelto_CommandConsole::AddVar_String(u"GUITest.Words", awcText, 16);
    Kelto_GUIMenu_ConsoleVar xVar(Kelto_String("GUITest.Words"));
    Kelto_UnicodeChar awcOut[8] = u"xxxxxxx";
    // The maximum does not count the terminator: 4 gives "Hell" and takes a fifth place for the
    // end mark. The x filling would show up as "Hellxxx" if that mark were not written.
    xVar.GetString(awcOut, 4);
    EXPECT_EQ(std::u16string(awcOut), u"Hell");
    // Storage of 16 characters leaves 15 for text, since one is kept for the terminator.
    EXPECT_EQ(xVar.GetStringMaxLength(), 15u);
    EXPECT_TRUE(xVar.SetString(u"Bye"));
    EXPECT_EQ(std::u16string(awcText), u"Bye");
}

TEST_F(GUIMenuConsoleTest, SettersGoThroughTheConsolesRangeChecks)
{
    int iStorage = 5;
    bool bStorage = false;
    float fStorage = 0.0f;
    Kelto_CommandConsole::AddVar_Int(u"GUITest.Ranged", &iStorage, 0, 10);
    Kelto_CommandConsole::AddVar_Bool(u"GUITest.Flag", &bStorage);
    Kelto_CommandConsole::AddVar_Float(u"GUITest.Level", &fStorage, -1.0f, 1.0f);
    Kelto_GUIMenu_ConsoleVar xRanged(Kelto_String("GUITest.Ranged"));
    Kelto_GUIMenu_ConsoleVar xFlag(Kelto_String("GUITest.Flag"));
    Kelto_GUIMenu_ConsoleVar xLevel(Kelto_String("GUITest.Level"));
    {
        Kelto_TestAssertCapture xReports;
        // The upper bound is inclusive: 11 is refused and leaves the 5 in place, while 10 is
        // accepted below.
        EXPECT_FALSE(xRanged.SetInt(11));
        EXPECT_EQ(iStorage, 5);
        EXPECT_TRUE(xReports.Has("failed  to set var GUITest.Ranged")) << xReports.Text();
    }
    // Opened after the inner capture has closed, so the count of zero covers the three accepted
    // sets and not the refusal.
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(xRanged.SetInt(10));
    EXPECT_TRUE(xFlag.SetBool(true));
    EXPECT_TRUE(xLevel.SetFloat(-0.25f));
    EXPECT_EQ(iStorage, 10);
    EXPECT_TRUE(bStorage);
    EXPECT_EQ(fStorage, -0.25f);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

TEST_F(GUIMenuConsoleTest, ACommandRunsWithItsOwnArgumentsOrTheOnesGiven)
{
    Kelto_GUIMenu_ConsoleCmd xCommand;
    xCommand.SetName(Kelto_String("GUITest.Record"));
    EXPECT_TRUE(xCommand.Execute());
    xCommand.SetArguments(Kelto_String("own words"));
    EXPECT_TRUE(xCommand.Execute());
    // Arguments given to the call replace the stored ones for that run only: the next Execute
    // without arguments passes "own words" again, and the change of name in between does not clear
    // them.
    EXPECT_TRUE(xCommand.Execute("given"));
    xCommand.SetName(Kelto_String("GUITest.Fail"));
    // The command is found and does run, as the recorded "Fail own words" shows; false is here the
    // command's own result. The missing command below returns false too, but with a report.
    EXPECT_FALSE(xCommand.Execute());
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Record ", "Record own words", "Record given", "Fail own words"}));

    Kelto_TestAssertCapture xReports;
    xCommand.SetName(Kelto_String("GUITest.Missing"));
    EXPECT_FALSE(xCommand.Execute());
    EXPECT_TRUE(xReports.Has("failed to execute console command GUITest.Missing, perhaps it doesn't exist"))
        << xReports.Text();
}

// Both bindings live through all rows, so the order of rows matters: a refused block must come
// before the accepted one of its kind, while the name is still "GUITest.Kept". In the short block
// the version takes four bytes, and the next read wants four but finds only the 'G'.
TEST_F(GUIMenuConsoleTest, BindingBlocksOfAnUnknownVersionAreRefusedAndChangeNothing)
{
    Kelto_GUIMenu_ConsoleVar xVar(Kelto_String("GUITest.Kept"));
    Kelto_GUIMenu_ConsoleCmd xCommand;
    xCommand.SetName(Kelto_String("GUITest.Kept"));
    const struct
    {
        const char* szName;
        Kelto_TestBytes xBlock;
        bool bVariable;
        bool bResult;
        const char* szName2; // the name after the read
        const char* szReport;
    } axCases[] = {
        {"variable version 1", Kelto_TestGUIVarBlock("GUITest.New", 1), true, false,
         "GUITest.Kept", "GUIMenu Console Var version unknown (1 > 0)"},
        {"variable cut short", Kelto_TestBytes().U32(0).U8('G'), true, false, "GUITest.Kept",
         "GUIMenu Console Var: the block is cut short (4 bytes wanted, 1 left)"},
        {"variable version 0", Kelto_TestGUIVarBlock("GUITest.New"), true, true, "GUITest.New",
         nullptr},
        {"command version 1", Kelto_TestGUICommandBlock("GUITest.Record", "x", 1), false, false,
         "GUITest.Kept", "GUIMenu Console Command version unknown (1 > 0)"},
        {"command version 0", Kelto_TestGUICommandBlock("GUITest.Record", "x"), false, true,
         "GUITest.Record", nullptr},
    };
    for (const auto& k : axCases)
    {
        Kelto_TestAssertCapture xReports;
        const bool bResult = Kelto_TestGUIRead(k.xBlock, [&](Kelto_Chunk_Stream& s) {
            return k.bVariable ? xVar.ReadFromChunkStream(s) : xCommand.ReadFromChunkStream(s);
        });
        EXPECT_EQ(bResult, k.bResult) << k.szName;
        EXPECT_STREQ((k.bVariable ? xVar.GetName() : xCommand.GetName()).GetString(), k.szName2) << k.szName;
        if (k.szReport)
            EXPECT_TRUE(xReports.Has(k.szReport)) << k.szName << "\n" << xReports.Text();
        else
            EXPECT_EQ(xReports.Count(), 0u) << k.szName << "\n" << xReports.Text();
    }
    EXPECT_EQ(xVar.GetHash(), Kelto_GetHashID("GUITest.New"));
    EXPECT_STREQ(xCommand.GetArguments().GetString(), "x");
}

// The placeholder is written as an empty name, so its block is the same as that of an unnamed
// binding. GetChunkSize has to agree with the bytes really written in each case.
TEST_F(GUIMenuConsoleTest, AVariableBlockIsWrittenAsTheEditingToolReadsIt)
{
    const struct
    {
        const char* szName;
        const char* szWritten;
    } axCases[] = {{"GUITest.Name", "GUITest.Name"}, {" *NONE* ", ""}, {"", ""}};
    for (const auto& k : axCases)
    {
        Kelto_GUIMenu_ConsoleVar xVar(Kelto_String(k.szName));
        const std::vector<u8> auWritten = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xVar.WriteToChunkStream(s); });
        EXPECT_EQ(auWritten, Kelto_TestGUIVarBlock(k.szWritten).Get()) << k.szName;
        EXPECT_EQ(xVar.GetChunkSize(), auWritten.size()) << k.szName;
    }
}
