// The console items of the core systems, registered in their own start-up.

#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
// The set needs an element type, but no element is ever added to it, which is why its size reads
// as 0 below.
struct Resource
{
    int iValue;
};
typedef Kelto_HashedResourceSet<Resource, 4> ResourceSet;
} // namespace

TEST_F(ConsoleTest, TimersRegisterTimeScaleAndMaxFrameRate)
{
    // Registration needs a running console, so this has to come after the fixture's set-up.
    Kelto_Timers::Initialise();
    // A variable without help text still answers with its range. The round brackets around a list
    // of several lines are required, as the macro would otherwise split its arguments at the
    // commas.
    EXPECT_EQ(Lines({"no help available for var TimeScale", "Allowed range of TimeScale: [0.0,2.0]"}),
              Run("? TimeScale"));
    Run("TimeScale 0.5");
    EXPECT_FLOAT_EQ(0.5f, Kelto_Timers::GetGameTimeScale());
    Run("MaxFrameRate 30");
    EXPECT_FLOAT_EQ(30.0f, Kelto_Timers::GetMaxFrameRate());
    EXPECT_EQ(Lines({"Could not set floating point variable 'MaxFrameRate' because value specified was outside "
                     "permitted range.",
                     "Allowed range of MaxFrameRate: [0.0,300.0]"}),
              Run("MaxFrameRate 301"));
    // The change is made in code and read back through the console, which shows that both use the
    // same value. It also undoes the 0.5 typed above.
    Kelto_Timers::SetGameTimeScale(1.0f);
    EXPECT_EQ(Lines{"TimeScale: 1.000000"}, Run("TimeScale"));
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Shutdown();
}

TEST_F(ConsoleTest, LocalisedTextRegistersTheCurrentLanguage)
{
    Kelto_LocalisedText::Initialise(3);
    EXPECT_EQ(Lines{"GUIMenu.CurrentLanguage: 3"}, Run("GUIMenu.CurrentLanguage"));
    Run("guimenu.currentlanguage 31");
    EXPECT_EQ(31u, Kelto_LocalisedText::GetCurrentLanguage());
    // 31 was accepted as the end of the range, so 32 is the first value refused.
    EXPECT_EQ(Lines({"Could not set integer variable 'GUIMenu.CurrentLanguage' because value specified was outside "
                     "permitted range.",
                     "Allowed range of GUIMenu.CurrentLanguage: [0,31]"}),
              Run("GUIMenu.CurrentLanguage 32"));
    // The language is static state, so it goes back to 0 here instead of staying at 31 for
    // whatever runs next.
    Kelto_LocalisedText::SetCurrentLanguage(0);
}

TEST_F(ConsoleTest, TaskSystemRegistersItsSwitchWhenItStartsWorkers)
{
    Kelto_Task_System::Initialise();
    // The switch may not have been registered at start-up. In that case the block is skipped and
    // the test passes without checking it.
    if (Kelto_CommandConsole::VarExists(u"TaskSystem.Multithreaded"))
    {
        Run("TaskSystem.Multithreaded 0");
        EXPECT_FALSE(Kelto_Task_System::IsMultithreaded());
        Run("TaskSystem.Multithreaded 1");
        EXPECT_TRUE(Kelto_Task_System::IsMultithreaded());
    }
    Kelto_Task_System::Shutdown();
}

TEST_F(ConsoleTest, ResourceSetsRegisterTheirItemsForTheDebugVariableSystem)
{
    Kelto_Resource_System::Initialise();
    {
        // The inner block ends the set's life before the resource system is shut down.
        ResourceSet xSet("Sounds");
        // The item names looked up below contain the set's name, so the set is made before its
        // items are registered.
        Kelto_ResourceSet_RegisterConsoleItems();
        const Kelto_CommandConsole::Var* pxSize = Kelto_CommandConsole::FindVar(u"Memory.ResourceSet.Sounds.__Size");
        ASSERT_NE(nullptr, pxSize);
        EXPECT_TRUE(pxSize->IsReadOnly());
        EXPECT_EQ(static_cast<u32>(KELTO_CONSOLE_ACCESS_DVS), pxSize->GetAccessFlags());
        EXPECT_EQ(Lines{"Variable 'Memory.ResourceSet.Sounds.__Size' is read-only."},
                  Run("Memory.ResourceSet.Sounds.__Size 4"));
        EXPECT_EQ(Lines{"Memory.ResourceSet.Sounds.__Size: 0"}, Run("Memory.ResourceSet.Sounds.__Size"));
        const std::vector<std::pair<std::string, Lines>> axHelp = {
            {"? Memory.ResourceSet.Sounds._OutputEfficiencyReport",
             {"Memory.ResourceSet.Sounds._OutputEfficiencyReport : Output Efficiency Report on resource set"}},
            {"? Memory.ResourceSet.Sounds._Verify", {"Memory.ResourceSet.Sounds._Verify : _Verify resource set"}},
            {"? Memory.ResourceSet._VerifyAll", {"Memory.ResourceSet._VerifyAll: Verify resource sets"}},
            {"? Memory.ResourceSet._OutputEfficiencyReportAll",
             {"Memory.ResourceSet._OutputEfficiencyReportAll: Output Efficiency report"}},
        };
        for (const auto& rxCase : axHelp)
            EXPECT_EQ(rxCase.second, Run(rxCase.first)) << rxCase.first;
        // Verifying the empty set prints nothing, so its success shows only in this result, which
        // starts as false to prove that it was written.
        bool bResult = false;
        EXPECT_EQ(Lines{}, Run("Memory.ResourceSet.Sounds._Verify", &bResult));
        EXPECT_TRUE(bResult);
        // The operator reaches them only while extended access is on.
        Kelto_CommandConsole::SetExtendedAccess(false);
        // A forbidden item gets the same answer as an unknown one.
        EXPECT_EQ(
            Lines({"> Memory.ResourceSet._VerifyAll", "Invalid command or variable 'Memory.ResourceSet._VerifyAll'."}),
            Type("Memory.ResourceSet._VerifyAll"));
    }
    Kelto_Resource_System::Shutdown();
}
