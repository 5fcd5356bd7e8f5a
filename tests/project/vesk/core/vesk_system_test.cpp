/*
 * Checks Vesk_System and the registries it hands out by driving them through frames, console
 * commands and hooks. SystemTest brings up the console and the system for each test and takes both
 * down again afterwards. The doubles append a word to the shared Log() when the system calls them,
 * so the order of a frame can be compared as a list of strings. Console output takes a second
 * path: Run executes a line, Collect stores what is printed, and the test compares the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/vesk/core/vesk_sound_registry.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/vesk/vesk_test_support.h"

using namespace vesk_test;

namespace
{
// Collect is passed to the console as a plain function pointer and has no object to write to, so
// the printed lines go through this one static list. It outlives each test, which is why SetUp and
// Run both clear it.
std::vector<std::string>& Lines()
{
    static std::vector<std::string> s_as;
    return s_as;
}

void Collect(const Kelto_UnicodeChar* wszLine)
{
    Lines().push_back(Kelto_ToUTF8(wszLine));
}

// Logs the system's calls into the shared log under its name.
class LoggingBrain : public TestBrain
{
public:
    // The name becomes the prefix of each log entry, as in "first:frame". The frame test filters
    // on that prefix, so brains in one test need different names.
    LoggingBrain(Vesk_BrainOwner* pxOwner, const std::string& sName) : TestBrain(pxOwner), m_sName(sName) {}
    // Each override logs before it calls TestBrain, so the log holds the order in which the system
    // made the calls, ahead of anything the base logs for the same call.
    void DoPerFrameUpdate(f32 fSeconds) override
    {
        Log().push_back(m_sName + ":frame");
        TestBrain::DoPerFrameUpdate(fSeconds);
    }
    void UpdateBehaviours(f32 fSeconds) override
    {
        Log().push_back(m_sName + ":scheduled");
        TestBrain::UpdateBehaviours(fSeconds);
    }
    void DoOnEndUpdate() override
    {
        Log().push_back(m_sName + ":end");
        TestBrain::DoOnEndUpdate();
    }
    // Raises the flag by hand, so a brain that was never activated can still be owed an end
    // update.
    void OweEndUpdate() { SetFlag(FLAG_SHOULD_CALL_END_UPDATE, true); }
    std::string m_sName;
};

// Target for a knowledge scheduler callback. Its log entry has no colon, which sets it apart from
// the entries of the brains.
struct KnowledgeUpdate
{
    void Run(f32) { Log().push_back("knowledge"); }
};

// Smallest concrete move node the move registry can be given; the tests look only at its address.
class DescriptorDouble : public Vesk_MoveDescNode
{
public:
    DescriptorDouble() : Vesk_MoveDescNode("double") {}
    u32 GetDataSize() const override { return 8; }
};

// The game's system object: it extends the frame step and brings a sound registry of its own.
class GameSystem : public Vesk_System
{
protected:
    void UpdateThis() override
    {
        Log().push_back("game update");
        Vesk_System::UpdateThis();
    }
    Vesk_Sound_Registry* CreateSoundRegistry() override
    {
        Log().push_back("game sounds");
        return Vesk_System::CreateSoundRegistry();
    }
};

// A free function, because SetProjectCreateHook is given a function pointer.
Vesk_System* CreateGameSystem()
{
    return new GameSystem();
}

class SystemTest : public VeskFixture
{
protected:
    void SetUp() override
    {
        VeskFixture::SetUp();
        // The factory must be in place before the console initialises, so that the console gets
        // its input and output from the test double.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Vesk_System::Initialise();
        Lines().clear();
    }
    void TearDown() override
    {
        // The fixture owns the brains made by Brain(). They are deleted while the system is still
        // up, and before the owners they point to, which are members of the fixture.
        for (LoggingBrain* px : m_apxBrains)
            delete px;
        // The frame test ends with updates switched off, so the switch goes back on here for the
        // tests that follow.
        Vesk_System::SetUpdateEnabled(true);
        Vesk_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        VeskFixture::TearDown();
    }
    // The returned pointer stays owned by the fixture. A test that deletes a brain itself must
    // first take it out of m_apxBrains, or TearDown would delete it a second time.
    LoggingBrain* Brain(const std::string& sName, DoubleOwner* pxOwner)
    {
        m_apxBrains.push_back(new LoggingBrain(pxOwner, sName));
        return m_apxBrains.back();
    }
    // Clears the list first and returns a copy, so the result holds the lines of this command
    // alone and a later Run does not change it.
    std::vector<std::string> Run(const std::string& sLine)
    {
        Lines().clear();
        const std::u16string sWide = Kelto_ToWide(sLine);
        Kelto_CommandConsole::ExecuteLineAllAccess(sWide.c_str(), nullptr, &Collect);
        return Lines();
    }
    // Matches part of a line, so callers need not spell out a whole line. An empty list gives
    // false.
    static bool Has(const std::vector<std::string>& as, const std::string& s)
    {
        for (const std::string& x : as)
            if (x.find(s) != std::string::npos)
                return true;
        return false;
    }
    std::vector<LoggingBrain*> m_apxBrains;
    DoubleOwner m_xSecondOwner;
    DoubleOwner m_xThirdOwner;
};

// The three brains differ in state: two are activated, the third is not and only owes an end
// update. It must therefore appear once, as "inactive:end", with no frame or scheduled entry.
TEST_F(SystemTest, AFrameRunsBrainsThenBothSchedulersThenOwedEndUpdates)
{
    LoggingBrain* pxFirst = Brain("first", &m_xOwner);
    m_xSecondOwner.m_uGuid = 222;
    LoggingBrain* pxSecond = Brain("second", &m_xSecondOwner);
    m_xThirdOwner.m_uGuid = 333;
    LoggingBrain* pxInactive = Brain("inactive", &m_xThirdOwner);
    Post(*pxFirst, KELTO_MSG_ACTIVATE);
    Post(*pxSecond, KELTO_MSG_ACTIVATE);
    pxInactive->OweEndUpdate();
    KnowledgeUpdate xKnowledge;
    // The callback is bound to the address of a local, so it has to be unregistered by this id
    // before the test returns.
    const int iKnowledge = Vesk_System::GetKnowledgeScheduler().RegisterCallback(
        0.1f, Kelto_Callback1_Method<KnowledgeUpdate, f32>(&KnowledgeUpdate::Run, &xKnowledge));
    // Moves game time on by far more than the 0.1 s interval, so the knowledge callback is due in
    // the frame below.
    SchedulerClock::GameTime() = 1.0f;
    Log().clear();

    Frame(0.02);
    Vesk_System::Update();
    std::vector<std::string> asOrder;
    // Keeps entries without a colon, such as "knowledge", and those of the three named brains;
    // other prefixed entries would not matter to the order tested here.
    for (const std::string& s : Log())
        if (s.find(':') == std::string::npos || s.find("first") == 0 || s.find("second") == 0 ||
            s.find("inactive") == 0)
            asOrder.push_back(s);
    // The log is grouped by phase, not by brain: both frame calls come before either scheduled
    // call, and the end updates wait until both schedulers have run.
    const std::vector<std::string> asExpected = {"first:frame",  "second:frame", "first:scheduled", "second:scheduled",
                                                 "knowledge",    "first:end",    "second:end",      "inactive:end"};
    EXPECT_EQ(asOrder, asExpected);

    // Switched off: no brain and no scheduler runs, but noises still age.
    EXPECT_EQ(Run("AI.System.Update 0"), std::vector<std::string>{"Update AI: Off"});
    // Without an argument the command only reports, so it must still say Off and leave the switch
    // alone.
    EXPECT_EQ(Run("AI.System.Update"), std::vector<std::string>{"Update AI: Off"});
    EXPECT_FALSE(Vesk_System::IsUpdateEnabled());
    Vesk_System::GetSoundRegistry()->RegisterSound(1, 2, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 5.0f, 3, 4);
    SchedulerClock::GameTime() = 2.0f;
    Log().clear();
    Frame(0.05);
    Vesk_System::Update();
    // The whole log is checked here without the filter, so a single call to either active brain or
    // to the knowledge callback would fail it.
    EXPECT_TRUE(Log().empty());
    // A noise starts with 2.0 s to live, so anything below that shows that the 0.05 s frame aged
    // it.
    EXPECT_LT(Vesk_System::GetSoundRegistry()->GetFirst()->m_fRemainingLife, 2.0f);
    Vesk_System::GetKnowledgeScheduler().UnregisterCallback(iKnowledge);
    Post(*pxFirst, KELTO_MSG_DEACTIVATE);
    Post(*pxSecond, KELTO_MSG_DEACTIVATE);
}

TEST_F(SystemTest, TheGameSystemObjectComesFromTheProjectHook)
{
    EXPECT_EQ(dynamic_cast<GameSystem*>(Vesk_System::GetSystem()), nullptr);
    Vesk_System::Shutdown();
    Log().clear();
    // The hook has to be set between Shutdown and Initialise, since Initialise creates the system
    // object. It is cleared straight afterwards so that later tests get the default system; the
    // object already made stays a GameSystem.
    Vesk_System::SetProjectCreateHook(&CreateGameSystem);
    Vesk_System::Initialise();
    Vesk_System::SetProjectCreateHook(nullptr);
    EXPECT_NE(dynamic_cast<GameSystem*>(Vesk_System::GetSystem()), nullptr);
    Vesk_System::Update();
    // The comparison is exact: the overridden factory runs once, before the first update, and the
    // update reaches the override once.
    EXPECT_EQ(Log(), (std::vector<std::string>{"game sounds", "game update"}));
    EXPECT_NE(Vesk_System::GetSoundRegistry(), nullptr);
}

TEST_F(SystemTest, BrainsAreFoundByOwnerGuidButNeverByTheNoEntityGuid)
{
    m_xSecondOwner.m_uGuid = 999;
    // This brain exists and its owner has guid 999, yet the lookup must return null, because 999
    // stands for no entity. The guid 4242 below gives null for the plain reason that no brain has
    // it.
    Brain("none", &m_xSecondOwner);
    LoggingBrain* pxBrain = Brain("own", &m_xOwner);
    EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(999), nullptr);
    EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(12345), pxBrain);
    EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(4242), nullptr);
}

TEST_F(SystemTest, WhileBrainsAreRegisteredAVariantMadeAndDroppedTakesNoMemory)
{
    // A vector property read as behaviours make it each frame: one value at a time, never kept.
    const auto Round = [] {
        // Compares the allocation counter before and after, so Round returns how many allocations
        // the four passes made; 0 means each value was served from memory already held.
        const u64 uBefore = Kelto_MemoryManagement_GetNumAllocations();
        for (u32 u = 0; u < 4; ++u)
        {
            // Declared inside the loop, so each value is destroyed before the next is made and no
            // two exist at once.
            Kelto_Any_Type xValue;
            xValue = Kelto_Vector_3(1.0f, 2.0f, static_cast<f32>(u));
        }
        return Kelto_MemoryManagement_GetNumAllocations() - uBefore;
    };
    LoggingBrain* pxFirst = Brain("first", &m_xOwner);
    Brain("second", &m_xSecondOwner);
    EXPECT_EQ(Round(), 0u) << "two brains";
    // One brain going leaves the other to keep the pools.
    m_apxBrains.erase(m_apxBrains.begin());
    // Already erased from m_apxBrains, so TearDown will not delete it again.
    delete pxFirst;
    EXPECT_EQ(Round(), 0u) << "one brain";
}

TEST_F(SystemTest, ConsoleItemsPrintTheirStateAndQueriesChangeNothing)
{
    struct Case
    {
        const char* szLine;
        const char* szPrinted;
    };
    // The rows run in order against the same state. A query row repeats the text of the row that
    // set the value, and the two toggles of 12345 print disabled, then enabled, so breakpoints
    // start out enabled.
    const Case axCases[] = {
        {"AI.Nav.Render.Range 10", "Nav data render range: 10.000000"},
        {"AI.Nav.Render.Range", "Nav data render range: 10.000000"},
        {"AI.Actor.Breakpoints.Toggle 4242", "Could not find a brain with owner guid 4242."},
        {"AI.Actor.Breakpoints.Unpause 4242", "Could not find a brain with owner guid 4242."},
        {"AI.Scheduler.ResetStats", "Reset scheduler statistics."},
        {"AI.Scheduler.Render 1", "Render Scheduler: On"},
        {"AI.Scheduler.Render", "Render Scheduler: On"},
        {"AI.Nav.Render.WPs 1", "Render Nav WPs: On"},
        {"AI.Nav.Render.Links.All 1", "Render All Nav Links: On"},
        {"AI.Nav.Render.Links.Blocked 0", "Render Blocked Nav Links: Off"},
        {"AI.Actor.Render.All 1", "Render All Actors: On"},
        {"AI.Actor.Render.All", "Render All Actors: On"},
        {"AI.GS2.Render 1", "Render GS2 Objects: On"},
        {"AI.Spawners.Render 0", "Render Spawners: Off"},
        {"AI.Actor.Breakpoints.Toggle 12345", "Actor 12345 breakpoints disabled."},
        {"AI.Actor.Breakpoints.Toggle 12345", "Actor 12345 breakpoints enabled."},
        {"AI.Actor.Breakpoints.Unpause 12345", "Actor 12345 is not paused."},
        {"AI.System.Update 1", "Update AI: On"},
    };
    // Gives guid 12345 a brain, which the last breakpoint rows need; 4242 stays without one.
    Brain("own", &m_xOwner);
    for (const Case& x : axCases)
    {
        const std::vector<std::string> asLines = Run(x.szLine);
        EXPECT_TRUE(Has(asLines, x.szPrinted)) << x.szLine << " printed " << (asLines.empty() ? "" : asLines[0]);
    }
    // The range is set in plain units and read back squared: 10 becomes 100.
    EXPECT_FLOAT_EQ(Vesk_System::GetNavRenderRangeSquared(), 100.0f);
    EXPECT_TRUE(Kelto_Entity_System::IsDebugRenderCategoryEnabled(Kelto_GetHashID("AI Controlled")));
    EXPECT_TRUE(Kelto_Entity_System::IsDebugRenderCategoryEnabled(Kelto_GetHashID("GS2")));
    // The render commands switch categories held by the entity system, so both are switched off
    // again here.
    Run("AI.Actor.Render.All 0");
    Run("AI.GS2.Render 0");
    EXPECT_FALSE(Kelto_Entity_System::IsDebugRenderCategoryEnabled(Kelto_GetHashID("AI Controlled")));

    // No behaviour has been created in this test, so all three size classes must report 0.
    const std::vector<std::string> asAllocations = Run("AI.System.PrintAllocations");
    EXPECT_TRUE(Has(asAllocations, "Vesk Allocations:"));
    for (const char* sz : {"Small behaviours: 0 (=0 bytes)", "Medium behaviours: 0 (=0 bytes)", "Large behaviours: 0 (=0 bytes)"})
        EXPECT_TRUE(Has(asAllocations, sz)) << sz;
    EXPECT_TRUE(Has(asAllocations, "Mempool contents (type, name, size, count):"));
    EXPECT_TRUE(Has(Run("help AI.Scheduler.ResetStats"), "Resets the scheduler statistics."));
}

TEST_F(SystemTest, UnpauseSendsTheBrainAnUnpauseOnlyWhenItIsPaused)
{
    LoggingBrain* pxBrain = Brain("own", &m_xOwner);
    Post(*pxBrain, KELTO_MSG_ACTIVATE);
    // The payload is eight bytes with only the fifth set. The assertion below stops the test if
    // this did not pause the brain, as the unpause command would then prove nothing.
    Post(*pxBrain, KELTO_MSG_VESK_SET_PAUSED, {0, 0, 0, 0, 1, 0, 0, 0});
    ASSERT_TRUE(pxBrain->IsPaused());
    EXPECT_EQ(Run("AI.Actor.Breakpoints.Unpause 12345"), std::vector<std::string>{"Actor 12345 unpaused."});
    EXPECT_FALSE(pxBrain->IsPaused());
    // A missing argument is taken as guid 0, which no brain here has.
    EXPECT_EQ(Run("AI.Actor.Breakpoints.Unpause"), std::vector<std::string>{"Could not find a brain with owner guid 0."});
    Post(*pxBrain, KELTO_MSG_DEACTIVATE);
}

// Uses a registry of its own, apart from the one in the system, so it has to be initialised and
// shut down by hand.
TEST_F(SystemTest, NoisesLiveTwoSecondsAndClearReturnsEveryEntry)
{
    Vesk_Sound_Registry xRegistry;
    xRegistry.Initialise();
    xRegistry.RegisterSound(7, 2, Kelto_Vector_3(1.0f, 2.0f, 3.0f), 10.0f, 4, 5);
    xRegistry.Age(1.9f);
    ASSERT_EQ(xRegistry.GetCount(), 1u) << "alive at 1.9 s";
    xRegistry.Age(0.2f);
    EXPECT_EQ(xRegistry.GetCount(), 0u) << "gone at the first update after 2.0 s";
    // A life of exactly 2.0 s is not yet past.
    xRegistry.RegisterSound(8, 2, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f, 4, 5);
    // 1.875, 0.125 and 0.0625 are exact in binary, so the first two add up to exactly 2.0 and the
    // limit is tested without rounding. The noise survives at 2.0 and goes at 2.0625.
    xRegistry.Age(1.875f);
    xRegistry.Age(0.125f);
    EXPECT_EQ(xRegistry.GetCount(), 1u);
    xRegistry.Age(0.0625f);
    EXPECT_EQ(xRegistry.GetCount(), 0u);
    EXPECT_TRUE(xRegistry.GetEntryPool()->IsEmpty());

    // Newest first; Clear gives every entry back (more than one block of 18).
    for (u32 u = 0; u < 40; ++u)
        xRegistry.RegisterSound(u, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f, 0, 0);
    // Guids run from 0 to 39 and the last one registered is at the head. Forty entries need a
    // third block, as two hold only 36.
    EXPECT_EQ(xRegistry.GetFirst()->m_uSourceGuid, 39u);
    EXPECT_EQ(xRegistry.GetCount(), 40u);
    xRegistry.Clear();
    EXPECT_EQ(xRegistry.GetCount(), 0u);
    EXPECT_EQ(xRegistry.GetFirst(), nullptr);
    EXPECT_TRUE(xRegistry.GetEntryPool()->IsEmpty());
    xRegistry.Shutdown();
    EXPECT_EQ(xRegistry.GetEntryPool(), nullptr);
}

TEST_F(SystemTest, MovesAreFoundByHashWithAReportOnlyForUnknownHashes)
{
    Vesk_Move_Registry* pxMoves = Vesk_System::GetMoveRegistry();
    ASSERT_NE(pxMoves, nullptr);
    DescriptorDouble* pxMove = new DescriptorDouble();
    ASSERT_TRUE(pxMoves->AddMove(0x1234, pxMove));
    {
        Kelto_TestAssertCapture xReports;
        // Hash 0 means no move and returns null quietly, whereas an unknown hash returns null with
        // a report. That report prints the hash in decimal: 0x4321 is 17185.
        EXPECT_EQ(pxMoves->GetMoveDescNodeByHash(0), nullptr);
        EXPECT_EQ(xReports.Count(), 0u);
        EXPECT_EQ(pxMoves->GetMoveDescNodeByHash(0x1234), pxMove);
        EXPECT_EQ(xReports.Count(), 0u);
        EXPECT_EQ(pxMoves->GetMoveDescNodeByHash(0x4321), nullptr);
        EXPECT_TRUE(xReports.Has("GetMoveDescNodeByHash() - Failed to get Move from MoveHash (17185)"));
    }
    Vesk_Move_Registry xWithFallback;
    xWithFallback.SetFallback(pxMoves);
    // The second registry holds no moves, so this hit can only come through the fallback. It has
    // to be checked before RegisterMoves empties pxMoves.
    EXPECT_EQ(xWithFallback.GetMoveDescNodeByHash(0x1234), pxMove);
    // The framework registers no moves of its own.
    pxMoves->RegisterMoves();
    // The move added above is gone as well, so pxMove is not used after this.
    EXPECT_EQ(pxMoves->GetNumMoves(), 0u);
}

TEST_F(SystemTest, ResetClearsNoisesAndLifecycleMisordersAreReported)
{
    Vesk_System::GetSoundRegistry()->RegisterSound(1, 2, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 5.0f, 3, 4);
    Vesk_System::Reset();
    EXPECT_EQ(Vesk_System::GetSoundRegistry()->GetCount(), 0u);
    {
        // The inner scope ends this capture before the next one begins, which keeps the two sets
        // of reports apart.
        Kelto_TestAssertCapture xReports;
        Vesk_System::Initialise();
        EXPECT_TRUE(xReports.Has("Vesk_System::Initialise - system already initialised"));
    }
    Vesk_System::Shutdown();
    EXPECT_EQ(Vesk_System::GetSystem(), nullptr);
    Kelto_TestAssertCapture xReports;
    Vesk_System::PostLoadInitialise();
    EXPECT_TRUE(xReports.Has("Vesk_System::PostLoadInitialise - system is not initialised"));
    // Brings the system up again so that TearDown has one to shut down.
    Vesk_System::Initialise();
}
} // namespace
