/*
 * Checks how the navigation system runs searches and route refinements in slices across frames,
 * and how its functor pool hands functors out and takes them back. In the timing tests, scripted
 * functors move a fake clock from their Start and Step, and the system reads that clock to turn a
 * frame's time budget into iteration counts. Registering starts a functor and steps it once;
 * Update then steps what is still working. Tests change a functor's cost after registration, so
 * the rate measured there can differ from the cost met in the frame. Stack functors that are still
 * registered must be unregistered before their test returns.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/ai/kelto_navigation_refine.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"
#include "tests/kelto/independent/ai/kelto_ai_test_path.h"

using Kelto_Navigation::STATUS_COMPLETE;
using Kelto_Navigation::STATUS_FAILED;
using Kelto_Navigation::STATUS_WORKING;
using kelto_ai_test::WaypointDesc;

namespace
{
// The driver's frame clock: moves only when a scripted functor spends time.
f32 s_fAsynchNow = 0.0f;
// The system takes its clock as a plain function pointer, which cannot carry a fixture object, so
// the time lives in a variable at file level.
f32 AsynchScriptedClock()
{
    return s_fAsynchNow;
}

// A search that spends a scripted time per iteration and finishes after a scripted number
// of steps (never when 0).
class ScriptedSearch : public Kelto_Navigation::WaypointSearchFunctor
{
public:
    u32 Start() override
    {
        ++m_uStarts;
        s_fAsynchNow += m_fStartSeconds;
        // Reloading the scripted status puts a search that Stop left at COMPLETE back to WORKING
        // when the driver restarts it.
        m_uStatus = m_uStartStatus;
        return m_uStatus;
    }
    u32 Step(u32 uIterations) override
    {
        // Recorded before the finish check below, so the count includes the current step: a limit
        // of 1 completes on the very first step.
        m_auSteps.push_back(uIterations);
        // The whole slice is charged at once: 20 iterations at 1.0e-6 s move the clock by 20 us.
        s_fAsynchNow += m_fSecondsPerIteration * static_cast<f32>(uIterations);
        if (m_uFinishAfterSteps && m_auSteps.size() >= m_uFinishAfterSteps)
            m_uStatus = STATUS_COMPLETE;
        return m_uStatus;
    }
    u32 Stop() override
    {
        ++m_uStops;
        m_uStatus = STATUS_COMPLETE;
        return m_uStatus;
    }
    // The list of changed waypoints is ignored. The tests fix the answer in advance and count how
    // often the driver asks.
    bool NeedsRestart(const Kelto_Collection_LinkedList<u32>&) override
    {
        ++m_uRestartAsks;
        return m_bNeedsRestart;
    }

    // The fields from here to m_bNeedsRestart are the script a test sets, before or after
    // registering; the ones after it record what the driver did.
    u32 m_uStartStatus = STATUS_WORKING;
    f32 m_fStartSeconds = 0.0f;
    f32 m_fSecondsPerIteration = 1.0e-6f;
    size_t m_uFinishAfterSteps = 0;
    bool m_bNeedsRestart = false;
    u32 m_uStarts = 0;
    u32 m_uStops = 0;
    u32 m_uRestartAsks = 0;
    std::vector<u32> m_auSteps;
};

// A refinement that completes on its third step. Registration takes the first, so it survives one
// Update and finishes in the second.
class ScriptedRefine : public Kelto_Navigation::PathRefineFunctor
{
public:
    u32 Start() override { return m_uStatus = STATUS_WORKING; }
    u32 Step(u32 uIterations) override
    {
        m_auSteps.push_back(uIterations);
        s_fAsynchNow += 1.0e-6f * static_cast<f32>(uIterations);
        if (m_auSteps.size() >= 3)
            m_uStatus = STATUS_COMPLETE;
        return m_uStatus;
    }
    u32 Stop() override { return STATUS_COMPLETE; }
    std::vector<u32> m_auSteps;
};

class NavigationAsynchTest : public kelto_ai_test::PathPoolTest
{
protected:
    void SetUp() override
    {
        PathPoolTest::SetUp();
        // The clock variable outlives a single test, so it is rewound here; otherwise a test would
        // begin with the time spent by the one before.
        s_fAsynchNow = 0.0f;
        Kelto_AI_Navigation_System::SetFrameClock(&AsynchScriptedClock);
        // Two waypoints joined both ways, for blocker changes.
        WaypointDesc a, b;
        a.xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        a.ausTargets = {1};
        b.xPosition = Kelto_Vector_3(2.0f, 0.0f, 0.0f);
        b.ausTargets = {0};
        Install({a, b}, false);
    }
    void TearDown() override
    {
        // The clock is set through a static call and would stay installed after this fixture, so
        // it is taken out before the base class tears down.
        Kelto_AI_Navigation_System::SetFrameClock(nullptr);
        PathPoolTest::TearDown();
    }
    static Kelto_AI_Navigation_System& System() { return *Kelto_AI_Navigation_System::GetInstance(); }
    // The next frame update sees a changed waypoint.
    void ChangeGraph()
    {
        // Passes the new state and then stores it, so calls alternate between blocking and
        // unblocking. The block count goes back and forth instead of growing, while each call
        // still counts as a change.
        Kelto_AI_Navigation_System::ChangeConnectionBlockCount({0, 0}, !m_bBlocked);
        m_bBlocked = !m_bBlocked;
    }
    // Starts as false to match the freshly installed graph; the test framework builds a new
    // fixture object for each test.
    bool m_bBlocked = false;
};
} // namespace

// Covers the three ways registration can end: finished within the first slice, refused by Start,
// or still working. Only the last leaves an entry in the driver's list.
TEST_F(NavigationAsynchTest, ASearchThatEndsInItsFirstTwentyIterationsIsNeverRegistered)
{
    ScriptedSearch xDone;
    xDone.m_uFinishAfterSteps = 1;
    EXPECT_EQ(System().AsynchSearchWaypoints(&xDone), STATUS_COMPLETE);
    // With braces this is a list holding the one value 20, not twenty zeros: a single step of 20
    // iterations was made.
    EXPECT_EQ(xDone.m_auSteps, std::vector<u32>{20});
    EXPECT_FALSE(System().IsSearchRegistered(&xDone));

    ScriptedSearch xRefused;
    xRefused.m_uStartStatus = STATUS_FAILED;
    EXPECT_EQ(System().AsynchSearchWaypoints(&xRefused), STATUS_FAILED);
    // A Start that fails ends the call at once, so not even the first slice is run.
    EXPECT_TRUE(xRefused.m_auSteps.empty());

    ScriptedSearch xWorking;
    EXPECT_EQ(System().AsynchSearchWaypoints(&xWorking), STATUS_WORKING);
    EXPECT_TRUE(System().IsSearchRegistered(&xWorking));
    EXPECT_EQ(System().GetNumRegisteredSearches(), 1u);
    System().AsynchStopSearchingWaypoints(&xWorking);
}

TEST_F(NavigationAsynchTest, EntriesShareTheBudgetAndTheLastGetsWhatTheOthersLeft)
{
    // Registration measures 1 us an iteration; in the frame the first two use no time.
    ScriptedSearch ax[3];
    for (ScriptedSearch& x : ax)
        ASSERT_EQ(System().AsynchSearchWaypoints(&x), STATUS_WORKING);
    // Changed only after registration, so the driver still plans with the measured 1 us while the
    // clock stands still during these two steps.
    ax[0].m_fSecondsPerIteration = 0.0f;
    ax[1].m_fSecondsPerIteration = 0.0f;
    Kelto_AI_Navigation_System::Update();
    // A third, a half, then the whole of 1/1200 s at 1 us an iteration.
    EXPECT_EQ(ax[0].m_auSteps.back(), 277u);
    EXPECT_EQ(ax[1].m_auSteps.back(), 416u);
    EXPECT_EQ(ax[2].m_auSteps.back(), 833u);
    for (ScriptedSearch& x : ax)
        System().AsynchStopSearchingWaypoints(&x);
}

// An entry that overruns its share takes the time from those behind it, which then wait a frame
// instead of being stepped late.
TEST_F(NavigationAsynchTest, AUsedUpBudgetLeavesTheRestForTheNextFrame)
{
    ScriptedSearch xGreedy, xWaiting;
    ASSERT_EQ(System().AsynchSearchWaypoints(&xGreedy), STATUS_WORKING);
    ASSERT_EQ(System().AsynchSearchWaypoints(&xWaiting), STATUS_WORKING);
    // Each of its iterations now takes a millisecond, more than the frame's budget.
    xGreedy.m_fSecondsPerIteration = 1.0e-3f;
    Kelto_AI_Navigation_System::Update();
    EXPECT_EQ(xGreedy.m_auSteps.size(), 2u);
    EXPECT_EQ(xWaiting.m_auSteps.size(), 1u) << "stepped although the budget was used up";
    // A free step leaves the second frame's budget whole, so the waiting search gets its turn.
    xGreedy.m_fSecondsPerIteration = 0.0f;
    Kelto_AI_Navigation_System::Update();
    EXPECT_EQ(xGreedy.m_auSteps.size(), 3u);
    EXPECT_EQ(xWaiting.m_auSteps.size(), 2u);
    System().AsynchStopSearchingWaypoints(&xGreedy);
    System().AsynchStopSearchingWaypoints(&xWaiting);
}

TEST_F(NavigationAsynchTest, AFinishedEntryLeavesWithoutItsSuccessorBeingSkipped)
{
    ScriptedSearch ax[3];
    // The first step is the one made by registration, so the middle entry finishes in the first
    // Update, while the driver is walking its list.
    ax[1].m_uFinishAfterSteps = 2;
    for (ScriptedSearch& x : ax)
    {
        x.m_fSecondsPerIteration = 1.0e-8f;
        ASSERT_EQ(System().AsynchSearchWaypoints(&x), STATUS_WORKING);
    }
    Kelto_AI_Navigation_System::Update();
    // The count of 2 for the last entry is the point here: removing the middle one during the walk
    // must not make the driver jump over its successor.
    for (ScriptedSearch& x : ax)
        EXPECT_EQ(x.m_auSteps.size(), 2u);
    EXPECT_EQ(ax[1].GetStatus(), STATUS_COMPLETE);
    EXPECT_FALSE(System().IsSearchRegistered(&ax[1]));
    EXPECT_EQ(System().GetNumRegisteredSearches(), 2u);
    Kelto_AI_Navigation_System::Update();
    EXPECT_EQ(ax[0].m_auSteps.size(), 3u);
    EXPECT_EQ(ax[1].m_auSteps.size(), 2u);
    EXPECT_EQ(ax[2].m_auSteps.size(), 3u);

    // The owner unregistering what the driver already dropped is told so.
    {
        // The capture collects reports while it lives. The braces end it before the two ordinary
        // unregistrations below.
        Kelto_TestAssertCapture xCapture;
        System().AsynchStopSearchingWaypoints(&ax[1]);
        EXPECT_TRUE(xCapture.Has("Kelto_AI_Navigation_System::AsynchStopSearchingWaypoints - search not registered"));
    }
    System().AsynchStopSearchingWaypoints(&ax[0]);
    System().AsynchStopSearchingWaypoints(&ax[2]);
}

TEST_F(NavigationAsynchTest, RegisteringTwiceAndUnregisteringTwiceAreReported)
{
    ScriptedSearch xSearch;
    ASSERT_EQ(System().AsynchSearchWaypoints(&xSearch), STATUS_WORKING);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(System().AsynchSearchWaypoints(&xSearch), STATUS_FAILED);
        EXPECT_TRUE(xCapture.Has("Kelto_AI_Navigation_System::AsynchSearchWaypoints - search already registered"));
    }
    // The refused second call must not touch the running search: no second Start, and the first
    // registration stays in place.
    EXPECT_EQ(xSearch.m_uStarts, 1u);
    EXPECT_EQ(System().GetNumRegisteredSearches(), 1u);
    System().AsynchStopSearchingWaypoints(&xSearch);
    {
        Kelto_TestAssertCapture xCapture;
        System().AsynchStopSearchingWaypoints(&xSearch);
        EXPECT_TRUE(xCapture.Has("Kelto_AI_Navigation_System::AsynchStopSearchingWaypoints - search not registered"));
    }

    ScriptedRefine xRefine;
    ASSERT_EQ(System().AsynchRefineRoute(&xRefine), STATUS_WORKING);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(System().AsynchRefineRoute(&xRefine), STATUS_FAILED);
        EXPECT_TRUE(xCapture.Has("Kelto_AI_Navigation_System::AsynchRefineRoute - refine already registered"));
    }
    // Refinements are driven from their own list, and leave it when done.
    Kelto_AI_Navigation_System::Update();
    // Registration made one step and the two frames make two more, which reaches the third step,
    // where the refinement completes and is dropped.
    Kelto_AI_Navigation_System::Update();
    EXPECT_EQ(xRefine.m_auSteps.size(), 3u);
    EXPECT_EQ(System().GetNumRegisteredRefines(), 0u);
    {
        Kelto_TestAssertCapture xCapture;
        System().AsynchStopRefiningRoute(&xRefine);
        EXPECT_TRUE(xCapture.Has("Kelto_AI_Navigation_System::AsynchStopRefiningRoute - refine not registered"));
    }
}

// Also fixes the order within a frame: the search is asked, stopped, started again and then
// stepped.
TEST_F(NavigationAsynchTest, RestartsAreOfferedOnlyInFramesWithChangesAndTheSixthWarns)
{
    ScriptedSearch xSearch;
    xSearch.m_bNeedsRestart = true;
    xSearch.m_fSecondsPerIteration = 1.0e-8f;
    ASSERT_EQ(System().AsynchSearchWaypoints(&xSearch), STATUS_WORKING);
    Kelto_AI_Navigation_System::Update();
    EXPECT_EQ(xSearch.m_uRestartAsks, 0u) << "asked without a changed waypoint";

    const char* szWarning = "Kelto_AI_Navigation_System::RestartFunctorIfNecessary - functor has been restarted many times";
    for (u32 uRestart = 1; uRestart <= 6; ++uRestart)
    {
        // A new capture on each pass holds that frame's reports alone, so the warning can be tied
        // to one restart.
        Kelto_TestAssertCapture xCapture;
        ChangeGraph();
        // Read after the graph change and before Update, so the increase of one checked below
        // belongs to Update itself.
        const s32 iCounter = Kelto_AI_Navigation_System::GetNavigationChangeCounter();
        Kelto_AI_Navigation_System::Update();
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNavigationChangeCounter(), iCounter + 1);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfChangedWaypoints(), 0u);
        EXPECT_EQ(xSearch.m_uRestartAsks, uRestart);
        EXPECT_EQ(xSearch.m_uStops, uRestart);
        // One more than the restarts, because registration made the first Start.
        EXPECT_EQ(xSearch.m_uStarts, uRestart + 1);
        EXPECT_EQ(xCapture.Has(szWarning), uRestart == 6) << "restart " << uRestart;
        // The restarted search was stepped in the same frame.
        EXPECT_EQ(xSearch.m_auSteps.size(), uRestart + 2);
    }
    // The last Update emptied the list of changed waypoints, so this frame asks nothing and the
    // count stays at 6.
    Kelto_AI_Navigation_System::Update();
    EXPECT_EQ(xSearch.m_uRestartAsks, 6u);
    System().AsynchStopSearchingWaypoints(&xSearch);
}

TEST_F(NavigationAsynchTest, AShareUsedUpByTheRestartStillStepsOnlyOnce)
{
    // The restart takes longer than the entry's share: the count left is negative, which
    // must not become an unbounded step.
    ScriptedSearch xSearch;
    xSearch.m_bNeedsRestart = true;
    ASSERT_EQ(System().AsynchSearchWaypoints(&xSearch), STATUS_WORKING);
    // Set after registration so that only the restart is slow. It spends 2 ms of a share of about
    // 0.83 ms, leaving roughly -1.17 ms, or -1167 iterations at 1 us. Read as an unsigned count
    // that would be over four billion; one iteration is expected instead.
    xSearch.m_fStartSeconds = 2.0e-3f;
    ChangeGraph();
    Kelto_AI_Navigation_System::Update();
    ASSERT_EQ(xSearch.m_auSteps.size(), 2u);
    EXPECT_EQ(xSearch.m_auSteps.back(), 1u);
    System().AsynchStopSearchingWaypoints(&xSearch);
}

TEST_F(NavigationAsynchTest, DestroyingARegisteredFunctorEndsItsRegistrationFirst)
{
    // A chain long enough that 20 iterations do not reach its end.
    std::vector<WaypointDesc> ax(60);
    for (u16 u = 0; u < ax.size(); ++u)
    {
        ax[u].xPosition = Kelto_Vector_3(2.0f * u, 0.0f, 0.0f);
        // The last waypoint gets no target, since index 60 does not exist.
        if (size_t(u) + 1 < ax.size())
            ax[u].ausTargets = {u16(u + 1)};
    }
    Install(ax, false);
    // Real functors do not move the scripted clock, which would stand still for this test, so it
    // is removed.
    Kelto_AI_Navigation_System::SetFrameClock(nullptr);
    Kelto_Navigation::Path xPath;
    // A static_cast is not checked at run time, so these kind numbers must be ones for which the
    // factory builds the named classes.
    auto* pxSearch = static_cast<Kelto_Navigation::PathFindFunctor*>(System().CreateSearchFunctor(10));
    auto* pxRefine = static_cast<Kelto_Navigation::PathRefineFunctor*>(System().CreateSearchFunctor(511));
    ASSERT_NE(pxSearch, nullptr);
    ASSERT_NE(pxRefine, nullptr);
    EXPECT_EQ(System().GetNumSearchFunctors(), 2u);
    // The goal is the far end of the chain, 59 links away, so the first slice cannot reach it and
    // the search stays registered.
    pxSearch->SetStartAndGoalWaypoints(0, 59);
    pxSearch->SetPath(&xPath);
    ASSERT_EQ(System().AsynchSearchWaypoints(pxSearch), STATUS_WORKING);
    {
        Kelto_TestAssertCapture xCapture;
        // Destroying has to unregister as well as report; otherwise the Update below would step a
        // functor that is gone.
        System().DestroySearchFunctor(pxSearch);
        EXPECT_TRUE(xCapture.Has("Kelto_AI_Navigation_System::DestroySearchFunctor - search still registered"));
    }
    EXPECT_EQ(System().GetNumRegisteredSearches(), 0u);
    // The driver has nothing left to step.
    Kelto_AI_Navigation_System::Update();
    System().DestroySearchFunctor(pxRefine);
    EXPECT_EQ(System().GetNumSearchFunctors(), 0u);
    // Something not from the pool is refused, not freed.
    Kelto_Navigation::AnnotateRefineFunctor xLocal;
    {
        Kelto_TestAssertCapture xCapture;
        System().DestroySearchFunctor(&xLocal);
        EXPECT_TRUE(xCapture.Has("DestroySearchFunctor - functor not from the search pool"));
    }
    // Null is accepted, so an owner may destroy a functor it never created.
    System().DestroySearchFunctor(nullptr);
}

TEST_F(NavigationAsynchTest, TheFactoriesBuildTheKindsOfTheirTablesAndPairThemWithTheirParameters)
{
    // Functor kind, and the parameter kind its CreateParams makes (0: none).
    const struct
    {
        u32 uKind;
        u32 uParams;
    } axKinds[] = {{10, 0},   {11, 10},   {12, 11},   {50, 50},   {51, 51},  {52, 52},
                   {53, 53},  {100, 100}, {101, 101}, {102, 102}, {510, 0}, {511, 0}};
    for (const auto& k : axKinds)
    {
        Kelto_Navigation::NavigationFunctor* pxFunctor = System().CreateSearchFunctor(k.uKind);
        ASSERT_NE(pxFunctor, nullptr) << k.uKind;
        EXPECT_TRUE(pxFunctor->IsOfType(k.uKind)) << k.uKind;
        // A functor also answers to the number of its family: 511 to 500, 102 to 0 and 12 to 1.
        EXPECT_TRUE(pxFunctor->IsOfType(k.uKind >= 500 ? 500u : (k.uKind >= 100 ? 0u : 1u))) << k.uKind;
        Kelto_Navigation::FunctorParams* pxParams = pxFunctor->CreateParams();
        if (k.uParams == 0)
            EXPECT_EQ(pxParams, nullptr) << k.uKind;
        else
        {
            ASSERT_NE(pxParams, nullptr) << k.uKind;
            EXPECT_EQ(pxParams->GetTypeID(), k.uParams) << k.uKind;
        }
        // For kinds without parameters this passes null, which the call has to accept.
        System().DestroyFunctorParams(pxParams);
        System().DestroySearchFunctor(pxFunctor);
    }
    Kelto_Navigation::NavigationFunctor* pxPathFind = System().CreateSearchFunctor(10);
    EXPECT_FALSE(pxPathFind->IsOfType(11));
    System().DestroySearchFunctor(pxPathFind);
    // The engine's own tables; the game's navigation system, installed over them, answers 1000 to 2005.
    for (u32 uUnknown : {0u, 1u, 500u, 1000u, 2003u})
    {
        Kelto_TestAssertCapture xCapture;
        alignas(std::max_align_t) unsigned char aucSlot[1024];
        // The qualified name bypasses virtual dispatch and so reaches the base class table even
        // when a derived system is installed. The caller supplies the memory, hence the aligned
        // buffer.
        EXPECT_EQ(System().Kelto_AI_Navigation_System::CreateSearchFunctor(uUnknown, aucSlot), nullptr);
        EXPECT_TRUE(xCapture.Has("Unknown search functor type " + std::to_string(uUnknown)));
    }
    for (u32 uUnknown : {0u, 1u, 500u, 1000u})
    {
        Kelto_TestAssertCapture xCapture;
        // This overload takes its slot from the pool, so a refusal must also return it; the count
        // at the end of the test checks that.
        EXPECT_EQ(System().CreateSearchFunctor(uUnknown), nullptr);
        EXPECT_TRUE(xCapture.Has("Unknown search functor type " + std::to_string(uUnknown)));
    }
    for (u32 uNone : {12u, 510u, 511u, 1000u, 1002u})
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(System().Kelto_AI_Navigation_System::CreateFunctorParams(uNone), nullptr);
        // Unlike an unknown functor kind, a kind without parameters is an ordinary answer and
        // raises no report.
        EXPECT_EQ(xCapture.Count(), 0u);
    }
    // Unknown kinds give their slot back.
    EXPECT_EQ(System().GetNumSearchFunctors(), 0u);
}
