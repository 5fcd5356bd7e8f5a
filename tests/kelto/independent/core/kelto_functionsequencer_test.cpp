#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "support/kelto_test_asserts.h"

namespace
{
std::vector<std::string> g_asCalls;
void StepA() { g_asCalls.push_back("A"); }
void StepB() { g_asCalls.push_back("B"); }
void StepC() { g_asCalls.push_back("C"); }
void StepD() { g_asCalls.push_back("D"); }

class FunctionSequencer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_asCalls.clear();
        m_bConsoleWasUp = Kelto_CommandConsole::IsInitialised();
        if (!m_bConsoleWasUp)
            Kelto_CommandConsole::Initialise();
    }
    void TearDown() override
    {
        m_xSequence.Clear();
        if (!m_bConsoleWasUp)
            Kelto_CommandConsole::Shutdown();
    }
    std::vector<std::string> Run()
    {
        g_asCalls.clear();
        m_xSequence.Run();
        return g_asCalls;
    }
    static bool Var(const char16_t* wszName) { return Kelto_CommandConsole::VarExists(wszName); }

    Kelto_FunctionSequencer m_xSequence;
    bool m_bConsoleWasUp = false;
};
} // namespace

TEST_F(FunctionSequencer, OrderOfAddsAndMoves)
{
    m_xSequence.PushBack(1, &StepB, "&B", "Step B", 0);
    m_xSequence.PushFront(2, &StepA, "&A", "Step A", 0);
    m_xSequence.AddAfter(3, Kelto_Callback_Function(&StepD), 1, "&D", "Step D", 0);
    m_xSequence.AddBefore(4, Kelto_Callback_Function(&StepC), 3, "&C", "Step C", 0);
    EXPECT_EQ(Run(), (std::vector<std::string>{"A", "B", "C", "D"}));

    m_xSequence.MoveAfter(2, 3); // A behind D
    EXPECT_EQ(Run(), (std::vector<std::string>{"B", "C", "D", "A"}));
    m_xSequence.Remove(4);
    EXPECT_EQ(Run(), (std::vector<std::string>{"B", "D", "A"}));

    m_xSequence.SetEnabled(3, false);
    EXPECT_FALSE(m_xSequence.IsEnabled(3));
    EXPECT_EQ(Run(), (std::vector<std::string>{"B", "A"}));
    EXPECT_FALSE(m_xSequence.IsEnabled(99));
}

TEST_F(FunctionSequencer, RefusedOperationsChangeNothing)
{
    m_xSequence.PushBack(1, &StepA, "&A", "Step A", 0);
    Kelto_TestAssertCapture xReports;
    m_xSequence.PushBack(1, &StepB, "&B", "Step B again", 0);
    EXPECT_TRUE(xReports.Has("Function 'Step B again' already in function sequencer."));
    m_xSequence.AddBefore(2, Kelto_Callback_Function(&StepB), 77, "&B", "B", 0);
    EXPECT_TRUE(xReports.Has("Unable to find existing function to add before."));
    m_xSequence.AddAfter(2, Kelto_Callback_Function(&StepB), 77, "&B", "B", 0);
    EXPECT_TRUE(xReports.Has("Unable to find existing function to add after."));
    m_xSequence.Remove(77);
    EXPECT_TRUE(xReports.Has("Function not in list. Unable to remove."));
    m_xSequence.MoveAfter(1, 77);
    EXPECT_TRUE(xReports.Has("Unable to move function, as one or more of the functions specified are not in the list."));
    EXPECT_EQ(Run(), (std::vector<std::string>{"A"}));
}

TEST_F(FunctionSequencer, ConsoleVariablesFollowPositions)
{
    m_xSequence.PushBack(1, &StepA, "&A", "First Step", 0);
    m_xSequence.PushBack(2, &StepB, "&B", "Second Step", 0);
    EXPECT_FALSE(Var(u"Test.01_First_Step")); // no name, no variables
    m_xSequence.SetName(u"Test");
    EXPECT_TRUE(Var(u"Test.01_First_Step"));
    EXPECT_TRUE(Var(u"Test.02_Second_Step"));

    // Inserting at the front renumbers every later step.
    m_xSequence.AddBefore(3, Kelto_Callback_Function(&StepC), 1, "&C", "New Front", 0);
    EXPECT_TRUE(Var(u"Test.01_New_Front"));
    EXPECT_TRUE(Var(u"Test.02_First_Step"));
    EXPECT_TRUE(Var(u"Test.03_Second_Step"));
    EXPECT_FALSE(Var(u"Test.01_First_Step"));

    // The variable is the step's enabled flag.
    EXPECT_TRUE(Kelto_CommandConsole::SetVar_Bool("Test.02_First_Step", false));
    EXPECT_EQ(Run(), (std::vector<std::string>{"C", "B"}));

    m_xSequence.Lock(2);
    EXPECT_TRUE(Kelto_CommandConsole::IsVarReadOnly(u"Test.03_Second_Step"));
    EXPECT_FALSE(Kelto_CommandConsole::IsVarReadOnly(u"Test.02_First_Step"));

    m_xSequence.SetName(u"Other");
    EXPECT_FALSE(Var(u"Test.01_New_Front"));
    EXPECT_TRUE(Var(u"Other.01_New_Front"));
    m_xSequence.Clear();
    EXPECT_FALSE(Var(u"Other.01_New_Front"));
}

TEST_F(FunctionSequencer, StepsOfAllSequencersShareTheNodePool)
{
    Kelto_FunctionSequencer xOther;
    const u32 uInUse = Kelto_FunctionSequencer::GetNumSharedNodesInUse();
    const u32 uFree = Kelto_FunctionSequencer::uNUM_SHARED_NODES - uInUse;
    for (u32 i = 0; i < uFree; ++i)
        (i % 2 ? xOther : m_xSequence).PushBack(1000 + i, &StepA, "&A", "Pooled", 0);
    EXPECT_EQ(Kelto_FunctionSequencer::GetNumSharedNodesInUse(), Kelto_FunctionSequencer::uNUM_SHARED_NODES);
    {
        Kelto_TestAssertCapture xReports;
        m_xSequence.PushBack(5000, &StepB, "&B", "One Too Many", 0);
        EXPECT_TRUE(xReports.Has("PushBack failed?"));
    }
    xOther.Clear();
    m_xSequence.Clear();
    EXPECT_EQ(Kelto_FunctionSequencer::GetNumSharedNodesInUse(), uInUse);
}
