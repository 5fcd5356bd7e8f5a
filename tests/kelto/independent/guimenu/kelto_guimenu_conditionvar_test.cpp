/*
 * Checks the conditions that GUI menus test, each comparing a console variable or the output of a
 * console command with a test value, and the managers that join them by AND, OR or XOR. Managers
 * are read from blocks built in memory, then evaluated while the fixture's variables change and
 * the commands log their calls. The log shows which conditions were asked and the captured reports
 * which ones could not be judged.
 */
#include "kelto/independent/guimenu/kelto_guimenu_conditionvar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_testsupport.h"

namespace
{
const u32 EQUAL = KELTO_GUIMENU_CONDITION_COMPARISON_EQUAL;
const u32 GREATER_OR_EQUAL = KELTO_GUIMENU_CONDITION_COMPARISON_GREATER_OR_EQUAL;
const u32 LESS = KELTO_GUIMENU_CONDITION_COMPARISON_LESS;
const u32 AND = KELTO_GUIMENU_CONDITION_LOGIC_AND;
const u32 OR = KELTO_GUIMENU_CONDITION_LOGIC_OR;
const u32 XOR = KELTO_GUIMENU_CONDITION_LOGIC_XOR;

// A command condition: "GUITest.Say <said>" is met when it prints the test value.
Kelto_TestBytes SaysCondition(const char* szSaid, const char* szTestValue = "1")
{
    // With the default test value, "1" makes a condition that holds and "0" one that does not.
    return Kelto_TestGUIConditionBlock("", "GUITest.Say", szSaid, szTestValue, EQUAL);
}
// The command name stays empty, so the variable decides.
Kelto_TestBytes VariableCondition(const char* szVariable, const char* szTestValue, u32 eComparison)
{
    return Kelto_TestGUIConditionBlock(szVariable, "", "", szTestValue, eComparison);
}
// Names neither a variable nor a command, so there is nothing to compare.
Kelto_TestBytes UnboundCondition()
{
    return Kelto_TestGUIConditionBlock("", "", "", "1", EQUAL);
}
} // namespace

class GUIMenuConditionTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        // The console gets the addresses of the fixture's members, so a test changes a variable by
        // assigning to the member.
        Kelto_CommandConsole::AddVar_Int(u"GUITest.Int", &m_iInt, -1000000, 0x7FFFFFFF);
        Kelto_CommandConsole::AddVar_Float(u"GUITest.Half", &m_fHalf, 0.0f, 1.0f);
        Kelto_CommandConsole::AddVar_Bool(u"GUITest.Flag", &m_bFlag);
        Kelto_CommandConsole::AddVar_String(u"GUITest.Words", m_awcWords, 16);
    }
    bool Read(Kelto_GUIMenu_ConditionVar_Manager& rxManager, const Kelto_TestBytes& xBlock)
    {
        return Kelto_TestGUIRead(xBlock, [&](Kelto_Chunk_Stream& s) { return rxManager.ReadFromChunkStream(s); });
    }

    int m_iInt = 0;
    float m_fHalf = 0.5f;
    bool m_bFlag = true;
    Kelto_UnicodeChar m_awcWords[16] = u"words";
};

TEST_F(GUIMenuConditionTest, ManagersCombineTheirConditionsAsTheirLogicSays)
{
    // Set before the cases run, for the one that compares an int variable with a name: that test
    // value is no number and is matched by its hash.
    m_iInt = (int)Kelto_GetHashID("Menus.Main");
    // OR stops at the first condition that holds and AND at the first that does not, while XOR has
    // to ask them all: 1, 1, 0 gives false. XOR leaves an unbound condition out; counted as met,
    // it would turn the expected true into false. A comparison that can't be made holds and is
    // reported, but a command that fails does not hold. The variable or output is the left side,
    // so 12 against 13 with LESS is met.
    const struct
    {
        const char* szName;
        u32 eLogic;
        std::vector<Kelto_TestBytes> axConditions;
        bool bMet;
        // The length of the list shows where the evaluation stopped. It is empty for the unknown
        // logic, which is met without asking its condition.
        std::vector<std::string> asAsked; // the commands run, in order
        const char* szReport;             // null: none expected
    } axCases[] = {
        {"OR asks up to the one that holds", OR, {SaysCondition("0"), SaysCondition("0"), SaysCondition("1")}, true,
         {"Say 0", "Say 0", "Say 1"}, nullptr},
        {"OR of none that hold", OR, {SaysCondition("0"), SaysCondition("0")}, false, {"Say 0", "Say 0"}, nullptr},
        {"AND stops at the first that does not hold", AND, {SaysCondition("1"), SaysCondition("0"), SaysCondition("1")},
         false, {"Say 1", "Say 0"}, nullptr},
        {"XOR of two that hold and one that does not", XOR, {SaysCondition("1"), SaysCondition("1"), SaysCondition("0")},
         false, {"Say 1", "Say 1", "Say 0"}, nullptr},
        {"XOR skips an unbound condition", XOR, {UnboundCondition(), SaysCondition("1")}, true, {"Say 1"}, nullptr},
        {"AND takes an unbound condition as met", AND, {UnboundCondition(), SaysCondition("1")}, true, {"Say 1"}, nullptr},
        {"OR takes an unbound condition as met", OR, {UnboundCondition(), SaysCondition("0")}, true, {}, nullptr},
        {"no conditions", AND, {}, true, {}, nullptr},
        {"a failed command does not hold", AND, {Kelto_TestGUIConditionBlock("", "GUITest.Fail", "1", "1", EQUAL)},
         false, {"Fail 1"}, nullptr},
        {"output TRUE equals 1 as booleans", AND, {SaysCondition("TRUE", "1")}, true, {"Say TRUE"}, nullptr},
        {"output 12 is less than 13 as integers", AND, {Kelto_TestGUIConditionBlock("", "GUITest.Say", "12", "13", LESS)},
         true, {"Say 12"}, nullptr},
        {"output 0.25 is less than 0.5 as floats", AND,
         {Kelto_TestGUIConditionBlock("", "GUITest.Say", "0.25", "0.5", LESS)}, true, {"Say 0.25"}, nullptr},
        {"output that does not parse holds", AND, {SaysCondition("maybe", "1")}, true, {"Say maybe"},
         "IsConditionMet: Failed to parse value from either test value (1) or command output (maybe), for command "
         "'GUITest.Say'"},
        {"an int holding the hash of the test value", AND, {VariableCondition("GUITest.Int", "Menus.Main", EQUAL)}, true,
         {}, nullptr},
        {"a float at its test value", AND, {VariableCondition("GUITest.Half", "0.5", GREATER_OR_EQUAL)}, true, {},
         nullptr},
        {"a bool", AND, {VariableCondition("GUITest.Flag", "false", EQUAL)}, false, {}, nullptr},
        {"comparison 0", AND, {VariableCondition("GUITest.Half", "0.5", 0)}, true, {}, "invalid condition"},
        {"a missing variable holds", AND, {VariableCondition("GUITest.Missing", "1", EQUAL)}, true, {},
         "Kelto_GUIMenu_ConditionVar::IsConditionMet - Failed to find a command console var using Hash of "
         "GUITest.Missing."},
        {"a bool test value that does not parse", AND, {VariableCondition("GUITest.Flag", "yes", EQUAL)}, true, {},
         "Failed to get bool value from \"yes\" (variable \"GUITest.Flag\")"},
        {"a float test value that does not parse", AND, {VariableCondition("GUITest.Half", "half", EQUAL)}, true, {},
         "Failed to get float value from \"half\" (variable \"GUITest.Half\")"},
        {"a string variable", AND, {VariableCondition("GUITest.Words", "words", EQUAL)}, true, {},
         "unsupported variable type"},
        {"an unknown logic", 3, {SaysCondition("0")}, true, {}, "Unknown logic type."},
    };
    for (const auto& k : axCases)
    {
        Kelto_GUIMenu_ConditionVar_Manager xManager;
        ASSERT_TRUE(Read(xManager, Kelto_TestGUIManagerBlock(k.eLogic, k.axConditions))) << k.szName;
        TakeCalls();
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(xManager.IsConditionMet(), k.bMet) << k.szName;
        EXPECT_EQ(TakeCalls(), k.asAsked) << k.szName;
        if (k.szReport)
            EXPECT_TRUE(xReports.Has(k.szReport)) << k.szName << "\n" << xReports.Text();
        else
            EXPECT_EQ(xReports.Count(), 0u) << k.szName << "\n" << xReports.Text();
    }
}

TEST_F(GUIMenuConditionTest, ADisabledManagerIsNeverMet)
{
    // Both managers are met before they are disabled, the empty one included, so the later false
    // can only come from SetForcedUnmet.
    for (u32 uConditions : {0u, 1u})
    {
        Kelto_GUIMenu_ConditionVar_Manager xManager;
        std::vector<Kelto_TestBytes> axConditions;
        if (uConditions)
            axConditions.push_back(SaysCondition("1"));
        ASSERT_TRUE(Read(xManager, Kelto_TestGUIManagerBlock(AND, axConditions)));
        EXPECT_TRUE(xManager.IsConditionMet()) << uConditions;
        xManager.SetForcedUnmet(true);
        TakeCalls();
        EXPECT_FALSE(xManager.IsConditionMet()) << uConditions;
        // The flag is looked at before the conditions, so no command runs on behalf of a disabled
        // manager.
        EXPECT_TRUE(TakeCalls().empty());
    }
}

TEST_F(GUIMenuConditionTest, AnUnchangedVariableGivesTheResultComputedForItsValue)
{
    Kelto_GUIMenu_ConditionVar_Manager xManager;
    ASSERT_TRUE(Read(xManager, Kelto_TestGUIManagerBlock(AND, {VariableCondition("GUITest.Int", "5", LESS)})));
    // Refers to the condition held by the manager, so the change of test value below acts on what
    // the manager evaluates.
    Kelto_GUIMenu_ConditionVar& rxCondition = *xManager.GetCondition(0);
    // 4 is less than 5, and this true is remembered together with the 4. It is returned again
    // below although 4 is not less than the new test value 3.
    m_iInt = 4;
    EXPECT_TRUE(xManager.IsConditionMet());
    // Not parsed again while the variable keeps its value.
    rxCondition.SetTestValue(Kelto_String("3"));
    EXPECT_TRUE(xManager.IsConditionMet());
    // A changed value forces a new comparison, now with 3: 2 is less, so the condition is met.
    m_iInt = 2;
    EXPECT_TRUE(xManager.IsConditionMet());
    // Only the latest value is remembered. The true once computed for 4 is gone, so 4 is compared
    // with 3 this time and fails.
    m_iInt = 4;
    EXPECT_FALSE(xManager.IsConditionMet());
}

TEST_F(GUIMenuConditionTest, ACommandThatPrintsNothingIsNotJudgedOnAnEarlierCommandsOutput)
{
    Kelto_GUIMenu_ConditionVar_Manager xManager;
    // The first condition must hold, or AND would stop before the second one is asked.
    ASSERT_TRUE(Read(xManager, Kelto_TestGUIManagerBlock(AND, {SaysCondition("1", "1"), SaysCondition("", "0")})));
    Kelto_TestAssertCapture xReports;
    // The second prints nothing: its output does not parse, which holds, rather than the
    // first one's "1", which would not equal 0.
    EXPECT_TRUE(xManager.IsConditionMet());
    EXPECT_TRUE(xReports.Has("Failed to parse value from either test value (0) or command output ()")) << xReports.Text();
    // The output buffer is static and shared by the conditions, so it has to be emptied for each
    // command; otherwise the "1" would still be here.
    EXPECT_EQ(std::u16string(Kelto_GUIMenu_ConditionVar::GetCommandOutput()), u"");
}

TEST_F(GUIMenuConditionTest, ManagerBlocksThatCannotBeReadAreRefusedAndTheManagerKept)
{
    // The blocks break at different depths: the manager's version, a condition's version, the
    // count, the end of the data and the version of a nested variable block. The count of 1000 is
    // refused against the 40 bytes of the single condition present.
    const struct
    {
        const char* szName;
        Kelto_TestBytes xBlock;
        const char* szReport;
    } axCases[] = {
        {"manager version 2", Kelto_TestGUIManagerBlock(OR, {SaysCondition("1")}, 2),
         "GUIMenu condition var manager  version unknown (2 > 1)"},
        {"condition version 2",
         Kelto_TestBytes().U32(1).U32(OR).U32(1).U32(2).Bytes(Kelto_TestGUIVarBlock("x").Get()).String("1").U32(1),
         "GUIMenu Console Command version unknown (2 > 1)"},
        {"a count beyond the bytes", Kelto_TestBytes().U32(1).U32(OR).U32(1000).Bytes(SaysCondition("1").Get()),
         "GUIMenu condition var manager : 1000 conditions do not fit the 40 bytes left"},
        {"a condition cut short", Kelto_TestBytes().U32(1).U32(OR).U32(1).U32(1).Bytes(Kelto_TestGUIVarBlock("x").Get()).U32(0).U32(0),
         "the block is cut short (4 bytes wanted, 0 left)"},
        {"a variable block of version 1",
         Kelto_TestBytes().U32(1).U32(OR).U32(1).U32(0).Bytes(Kelto_TestGUIVarBlock("x", 1).Get()).String("1").U32(1),
         "GUIMenu Console Var version unknown (1 > 0)"},
    };
    for (const auto& k : axCases)
    {
        Kelto_GUIMenu_ConditionVar_Manager xManager;
        // Differs from the blocks above in logic and in number of conditions, AND with two against
        // OR with at most one present, so anything taken over from a refused block shows.
        ASSERT_TRUE(Read(xManager, Kelto_TestGUIManagerBlock(AND, {SaysCondition("0"), SaysCondition("0")})));
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(Read(xManager, k.xBlock)) << k.szName;
        EXPECT_TRUE(xReports.Has(k.szReport)) << k.szName << "\n" << xReports.Text();
        EXPECT_EQ(xManager.GetConditionCount(), 2u) << k.szName;
        EXPECT_EQ(xManager.GetLogic(), AND) << k.szName;
    }
}

TEST_F(GUIMenuConditionTest, AVersionZeroConditionHasNoCommandAndACopyEvaluatesAlike)
{
    Kelto_GUIMenu_ConditionVar_Manager xManager;
    // In version 0 the test value follows the variable block directly, with no command block
    // between them. The condition reads 0.5 < 0.75 and holds at first.
    const Kelto_TestBytes xOld =
        Kelto_TestBytes().U32(0).U32(OR).U32(1).U32(0).Bytes(Kelto_TestGUIVarBlock("GUITest.Half").Get()).String("0.75").U32(LESS);
    u32 uLeft = 1;
    ASSERT_TRUE(Kelto_TestGUIRead(xOld, [&](Kelto_Chunk_Stream& s) { return xManager.ReadFromChunkStream(s); }, &uLeft));
    EXPECT_EQ(uLeft, 0u);
    Kelto_GUIMenu_ConditionVar_Manager xCopy(xManager);
    EXPECT_TRUE(xCopy.IsConditionMet());
    // 1.0 is not below 0.75. Both managers turn unmet, so the copy follows the same live variable
    // and not a value taken when it was made.
    m_fHalf = 1.0f;
    EXPECT_FALSE(xCopy.IsConditionMet());
    EXPECT_FALSE(xManager.IsConditionMet());
    EXPECT_EQ(xCopy.GetLogic(), OR);
}
