/*
 * Checks the game's waypoint searches on small hand-built graphs whose costs can be worked out on
 * paper. The base fixture brings the engine systems up in a fixed order; a test then installs a
 * graph, adds line-of-fire distances where it needs them, takes a search from the navigation
 * system by kind number, configures it directly or through a settings object, and runs it.
 * Searches made this way are handed back at teardown. Scoring callbacks are plain functions and so
 * share their state through statics, which the scoring fixture resets. Further tests cover
 * settings records, anchor limits, score terms and the environment-hook map.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/ai/talmor_ai_navigation_system.h"
#include "project/talmor/game/independent/ai/talmor_navigation_searches.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/vesk/vesk_test_support.h"

namespace
{
using namespace Talmor_Navigation;
using kelto_ai_test::WaypointDesc;

const u32 uNAV_ACTOR = 7101;
const u32 uNAV_ANCHOR = 7102;
// The settings refer to these variables by hash, and a test decides what they resolve to by
// filling the brain's map, or leaves them out to make the lookup fail.
const u32 uNAV_THREAT_VARIABLE = 0x7E7E0001u;
const u32 uNAV_FROM_VARIABLE = 0x7E7E0002u;
const u32 uNAV_TO_VARIABLE = 0x7E7E0003u;

// A brain whose blackboard is a map, for the settings' meta values.
class NavBlackboardBrain : public vesk_test::TestBrain
{
public:
    using TestBrain::TestBrain;
    // Looks the variable up by its hash alone. A missing one returns false and leaves rxValue as
    // it was, which is how a test presents a setting that cannot be resolved.
    bool GetVariable(const Kelto_Any_BlackboardVar& xKey, Kelto_Any_Type& rxValue) override
    {
        auto xIt = m_xVariables.find(xKey.m_uVariableHashID);
        if (xIt == m_xVariables.end())
            return false;
        rxValue = xIt->second;
        return true;
    }
    std::map<u32, Kelto_Any_Type> m_xVariables;
};

// A server entity at a place of the test's choosing.
class NavPlacedEntity : public Kelto_Entity_Server
{
public:
    NavPlacedEntity(u32 uGuid, const Kelto_Vector_3& xPosition)
        : Kelto_Entity_Server(KeltoEntityClass_TimeTrigger, uGuid), m_xPosition(xPosition)
    {
    }
    // Returns true in all cases, so a score of 0 for such an entity is not caused by a missing
    // position.
    bool GetPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xPosition;
        return true;
    }
    Kelto_Vector_3 m_xPosition;
};

Vesk_MetaValue NavBlackboardValue(u32 uVariable)
{
    // Builds a setting that holds a reference to the variable and not its value, so the value is
    // fetched from the brain when the settings are read.
    Vesk_MetaValue xValue;
    xValue.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, uVariable)));
    return xValue;
}

WaypointDesc NavWaypoint(f32 x, f32 z, std::vector<u16> ausTargets)
{
    // All waypoints made here lie at height 0. Targets are positions in the list handed to
    // Install, and their order is the order of the waypoint's connections, which some tests index
    // directly.
    WaypointDesc w;
    w.xPosition = Kelto_Vector_3(x, 0.0f, z);
    w.ausTargets = std::move(ausTargets);
    return w;
}

// The game's navigation system with real actors, brains and blueprints.
class GameNavigationTest : public vesk_test::VeskFixture
{
protected:
    void SetUp() override
    {
        // Read before the base fixture runs, since that may bring the lists up itself; TearDown
        // compares against the state found here.
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        VeskFixture::SetUp();
        // The hook has to be set before Vesk_System::Initialise further down, so that it is in
        // place when the system starts.
        Vesk_System::SetProjectCreateHook(m_pfnProjectSystem);
        Kelto_EntityClass_Registry::RegisterAll();
        // The factory comes before the console's Initialise, so the console starts with the test's
        // own input and output.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Vesk_System::Initialise();
        Kelto_Blackboard_System::Initialise();
        Kelto_AI_Navigation_System::Initialise();
        // The brain and its behaviour come last, once the systems they may use are running.
        m_pxBrain = new NavBlackboardBrain(&m_xOwner);
        m_pxBehaviour = m_pxBrain->CreateBehaviour(5000);
    }
    void TearDown() override
    {
        // The behaviour is returned to its brain before the brain is deleted, and the searches to
        // the navigation system before that shuts down. Entities follow while the blackboard and
        // blueprint systems are still up.
        m_pxBrain->DestroyBehaviour(m_pxBehaviour);
        delete m_pxBrain;
        for (Kelto_Navigation::NavigationFunctor* px : m_apxFunctors)
            System().DestroySearchFunctor(px);
        Kelto_AI_Navigation_System::Shutdown();
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Blackboard_System::Shutdown();
        Vesk_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        VeskFixture::TearDown();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Kelto_EntityClass_Registry::Shutdown();
        Kelto_Blueprint_System::Shutdown();
        // Shut down only if the lists were down when SetUp began, so lists owned by someone else
        // stay up.
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    static Kelto_AI_Navigation_System& System() { return *Kelto_AI_Navigation_System::GetInstance(); }
    // The graph keeps its numbering (no tree): the nearest-waypoint query scans them all.
    static void Install(const std::vector<WaypointDesc>& axWaypoints)
    {
        // The old graph is cleared first, so a test can install one graph after another, as the
        // table-driven ones do. Waypoint ids are then the positions in the list.
        Kelto_AI_Navigation_System::Clear();
        ASSERT_TRUE(Kelto_AI_Navigation_System::InstallNavigationData(kelto_ai_test::MakeGraph(axWaypoints)));
    }
    // Line-of-fire data for the graph: every distance of every waypoint the same.
    static void GiveLineOfFire(u8 ucFirst, u8 ucSecond)
    {
        Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance();
        pxLOF->Initialise();
        // Runs over the waypoints installed at this moment, so the graph has to come first, and a
        // new graph needs this call again.
        for (u16 us = 0; us < Kelto_AI_Navigation_System::GetNumberOfWaypoints(); ++us)
            SetLineOfFire(us, ucFirst, ucSecond);
    }
    static void SetLineOfFire(u16 usWaypoint, u8 ucFirst, u8 ucSecond)
    {
        // Overwrites every sector of both sets for one waypoint. Tests call it after
        // GiveLineOfFire, which makes the data ready, to single out one waypoint from the rest.
        Kelto_AI_LOFData::Record* pxRecord = Kelto_AI_LOFData::GetInstance()->GetRecordForWrite(usWaypoint);
        std::memset(pxRecord->m_aucFirstSet, ucFirst, sizeof(pxRecord->m_aucFirstSet));
        std::memset(pxRecord->m_aucSecondSet, ucSecond, sizeof(pxRecord->m_aucSecondSet));
    }
    // The caller must not destroy the result: it is recorded here and TearDown gives it back to
    // the system. The cast is unchecked, so T has to be the class of that kind or one of its
    // bases. An unknown kind fails the test but still returns null, which callers that go on
    // should check.
    template <class T> T* Make(u32 uKind)
    {
        Kelto_Navigation::NavigationFunctor* px = System().CreateSearchFunctor(uKind);
        EXPECT_NE(px, nullptr) << uKind;
        if (px)
            m_apxFunctors.push_back(px);
        return static_cast<T*>(px);
    }
    static Talmor_ServerEntity_Actor* MakeActor(u32 uGuid)
    {
        // The actor is looked up by GUID after creation, and the fixture destroys it with all
        // other entities at teardown.
        Talmor_ServerEntity_Actor::Create(uGuid);
        return Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    }
    bool m_bClassifiedListsWereUp = false;
    vesk_test::DoubleOwner m_xOwner;
    NavBlackboardBrain* m_pxBrain = nullptr;
    Vesk_Behaviour* m_pxBehaviour = nullptr;
    std::vector<Kelto_Navigation::NavigationFunctor*> m_apxFunctors;
};

// ---------------------------------------------------------------------------
// Costs of kind 2001

// The search data of a step from waypoint 1 over its first connection into waypoint 0.
Kelto_Navigation::SearchData NavStepIntoThreat()
{
    Kelto_Navigation::SearchData x;
    x.m_usCurrentWaypointID = 1;
    x.m_pxCurrentWP = Kelto_AI_Navigation_System::GetWaypoint(1);
    x.m_pxLink = x.m_pxCurrentWP->GetConnection(0);
    // The next waypoint is whatever the link leads to. In both graphs this is used with, the only
    // connection of waypoint 1 goes to waypoint 2, so the step ends there.
    x.m_usNextWaypointID = x.m_pxLink->GetTarget();
    x.m_pxNextWP = Kelto_AI_Navigation_System::GetWaypoint(x.m_usNextWaypointID);
    return x;
}

TEST_F(GameNavigationTest, ExposureMultipliesTheBaseCostBySquareLawInsideTheRadius)
{
    // The threat stands at waypoint 0; the step goes from waypoint 1 into waypoint 2, d from the
    // threat, over a connection as long as the base cost.
    const struct
    {
        f32 fD;
        f32 fBase;
        u8 ucEach;  // both distances of the sector: R = 0.05 * (2 * each)
        bool bThreat;
        f32 fExpected;
    } axCases[] = {
        {2.0f, 3.0f, 120, true, 300.0f},  // R 12: 3 * 10^2
        {1.0f, 4.0f, 15, true, 1.0f},     // R 1.5: 4 * 0.5^2, cheaper than plain
        {12.0f, 3.0f, 120, true, 3.0f},   // d = R
        {13.0f, 3.0f, 120, true, 3.0f},   // d > R
        {2.0f, 3.0f, 120, false, 3.0f},   // no threat
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << "d " << c.fD << " base " << c.fBase << " threat " << c.bThreat);
        // Waypoint 1 is placed so that the connection is exactly the base cost long: with d 2 and
        // base 3 it stands at 5 and waypoint 2 at 2.
        Install({NavWaypoint(0, 0, {}), NavWaypoint(c.fD + c.fBase, 0, {2}), NavWaypoint(c.fD, 0, {})});
        GiveLineOfFire(0, 0);
        // Only the waypoint being entered gets distances. An expected cost above or below the base
        // therefore shows that the exposure is read from its record and not from the one being
        // left.
        SetLineOfFire(2, c.ucEach, c.ucEach);
        AvoidLineOfFireFunctor* px = Make<AvoidLineOfFireFunctor>(2001);
        ASSERT_NE(px, nullptr);
        if (c.bThreat)
        {
            // The point is slightly off waypoint 0 on purpose. The distance counts from the
            // waypoint: for the first row (12 - 2)^2 * 3 gives 300, while measuring from 0.1 would
            // give about 306.
            ASSERT_TRUE(px->SetThreatPosition(Kelto_Vector_3(0.1f, 0.0f, 0.0f)));
        }
        EXPECT_EQ(px->GetThreatWaypointID(), c.bThreat ? 0 : KELTO_INVALID_WAYPOINT_ID);
        Kelto_Navigation::SearchData xStep = NavStepIntoThreat();
        EXPECT_NEAR(px->CalculateTraversalCost(xStep), c.fExpected, 1e-3f);
    }
}

TEST_F(GameNavigationTest, WithoutLineOfFireDataTheCostIsPlainAndReportedAndTheHeuristicIsAQuarter)
{
    // The same step of length 3 as before, from 5 to 2, but no line-of-fire data is given to this
    // graph.
    Install({NavWaypoint(0, 0, {}), NavWaypoint(5, 0, {2}), NavWaypoint(2, 0, {})});
    AvoidLineOfFireFunctor* px = Make<AvoidLineOfFireFunctor>(2001);
    ASSERT_TRUE(px->SetThreatPosition(Kelto_Vector_3(0, 0, 0)));
    Kelto_Navigation::SearchData xStep = NavStepIntoThreat();
    {
        // Captures the report the search makes, so that its text can be compared and it does not
        // disturb the run.
        Kelto_TestAssertCapture xCapture;
        EXPECT_NEAR(px->CalculateTraversalCost(xStep), 3.0f, 1e-4f);
        EXPECT_TRUE(xCapture.Has("CalculateTraversalCost() - path find functor that uses LOF Data but we have none. "
                                 "LOF Data needs to be included in Waypoint Generation."));
    }
    // The kind-10 heuristic of the same goal, a quarter of it.
    Kelto_Navigation::PathFindFunctor* pxPlain = Make<Kelto_Navigation::PathFindFunctor>(10);
    ASSERT_TRUE(pxPlain->SetStartAndGoal(Kelto_Vector_3(5, 0, 0), Kelto_Vector_3(0, 0, 0)));
    ASSERT_TRUE(px->SetStartAndGoal(Kelto_Vector_3(5, 0, 0), Kelto_Vector_3(0, 0, 0)));
    const f32 fPlain = pxPlain->CalculateHeuristic(xStep);
    // Rules out a heuristic of 0, for which the quarter in the next check would hold without
    // proving anything.
    EXPECT_GT(fPlain, 4.0f);
    EXPECT_FLOAT_EQ(px->CalculateHeuristic(xStep), 0.25f * fPlain);
}

TEST_F(GameNavigationTest, ARouteUnderAThreatGoesRoundItsExposureWhereKindTenCrossesIt)
{
    // A square: 0 (start) to 2 (goal) through 1, which the threat at 3 covers, or through 4.
    Install({NavWaypoint(0, 0, {1, 4}), NavWaypoint(5, 0, {0, 2, 3}), NavWaypoint(10, 0, {1, 4}),
             NavWaypoint(5, 2, {1}), NavWaypoint(5, -6, {0, 2})});
    GiveLineOfFire(0, 0);
    // Only waypoint 1 is exposed. Its radius is 0.05 * 200 = 10 and the threat is 2 away, so the
    // step of 5 into it costs 5 * 8^2 = 320. The way through 4 is two steps of about 7.8, some
    // 15.6 in all, which is dearer than the plain 10 through 1 but far cheaper than the exposed
    // route.
    SetLineOfFire(1, 100, 100);
    for (u32 uKind : {10u, 2001u})
    {
        SCOPED_TRACE(uKind);
        Kelto_Navigation::PathFindFunctor* px = Make<Kelto_Navigation::PathFindFunctor>(uKind);
        if (uKind == 2001)
        {
            ASSERT_TRUE(static_cast<AvoidLineOfFireFunctor*>(px)->SetThreatPosition(Kelto_Vector_3(5, 0, 2)));
        }
        Kelto_Navigation::Path xPath;
        // The path belongs to this loop pass and the search writes the route into it, so it is
        // attached before the search runs.
        px->SetPath(&xPath);
        ASSERT_TRUE(px->SetStartAndGoal(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(10, 0, 0)));
        ASSERT_EQ(px->Run(), Kelto_Navigation::STATUS_COMPLETE);
        std::vector<u16> ausRoute;
        // A waypoint can appear in several neighbouring path points, so repeats are folded and
        // only the sequence of waypoints is compared.
        for (const Kelto_Navigation::PathPointNode* p = xPath.GetHead(); p; p = p->GetNext())
            if (ausRoute.empty() || ausRoute.back() != p->GetValue().m_usWaypointID)
                ausRoute.push_back(p->GetValue().m_usWaypointID);
        EXPECT_EQ(ausRoute, uKind == 10 ? (std::vector<u16>{0, 1, 2}) : (std::vector<u16>{0, 4, 2}));
        xPath.RemoveAll();
    }
}
// ---------------------------------------------------------------------------
// Types and settings

TEST_F(GameNavigationTest, KindsAndSettingsAnswerForThemselvesAndTheirBases)
{
    // Each search answers for its own kind and for the kinds it builds on, never for one built on
    // it: 2005 also counts as 2004, 2003 and 100, while 2004 does not count as 2005.
    const struct
    {
        u32 uKind;
        std::vector<u32> auYes;
        std::vector<u32> auNo;
    } axFunctors[] = {
        {2001, {2001, 10, 1, 0}, {2003, 100, 11}},
        {2003, {2003, 100, 0}, {2004, 2005, 1}},
        {2004, {2004, 2003, 100}, {2005, 2001}},
        {2005, {2005, 2004, 2003, 100}, {2000, 10}},
        {2000, {2000, 100, 0}, {2002, 2003}},
        {2002, {2002, 100, 0}, {2000, 2003}},
    };
    for (const auto& k : axFunctors)
    {
        SCOPED_TRACE(k.uKind);
        Kelto_Navigation::NavigationFunctor* px = Make<Kelto_Navigation::NavigationFunctor>(k.uKind);
        ASSERT_NE(px, nullptr);
        // The system keeps its searches in slots of one size, so the largest game search must fit
        // the size it reports.
        EXPECT_LE(Talmor_AI_Navigation_System::GAME_FUNCTOR_SIZE, System().GetSearchFunctorSize());
        for (u32 u : k.auYes)
            EXPECT_TRUE(px->IsOfType(u)) << u;
        for (u32 u : k.auNo)
            EXPECT_FALSE(px->IsOfType(u)) << u;
    }
    // The settings objects follow the same rule: type 1002 passes for 1001 and 100, which lets a
    // search for a simpler kind read a richer object.
    const struct
    {
        u32 uType;
        std::vector<u32> auYes;
        std::vector<u32> auNo;
    } axParams[] = {
        {1000, {1000}, {1001, 100}},
        {1001, {1001, 100}, {1000, 1002}},
        {1002, {1002, 1001, 100}, {1000}},
    };
    for (const auto& p : axParams)
    {
        SCOPED_TRACE(p.uType);
        Kelto_Navigation::FunctorParams* px = System().CreateFunctorParams(p.uType);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->GetTypeID(), p.uType);
        for (u32 u : p.auYes)
            EXPECT_TRUE(px->IsOfType(u)) << u;
        for (u32 u : p.auNo)
            EXPECT_FALSE(px->IsOfType(u)) << u;
        // Settings objects come from the system and go back through it, not through delete.
        System().DestroyFunctorParams(px);
    }
}

TEST_F(GameNavigationTest, TheFactoriesFallBackOnTheEnginesAndReportAKindNeitherKnows)
{
    for (u32 uKind : {10u, 11u, 12u, 50u, 51u, 52u, 53u, 100u, 101u, 102u, 510u, 511u})
    {
        Kelto_Navigation::NavigationFunctor* px = Make<Kelto_Navigation::NavigationFunctor>(uKind);
        ASSERT_NE(px, nullptr) << uKind;
        EXPECT_TRUE(px->IsOfType(uKind)) << uKind;
    }
    // Each kind's own settings object, the engine's included.
    const struct
    {
        u32 uKind;
        u32 uParams;
    } axCreated[] = {{2001, 1000}, {2004, 1001}, {2005, 1002}, {2003, 100}, {2000, 100}, {11, 10}, {100, 100}};
    // Not every search has a settings type of its own: 2003 and 2000 use the flood settings of
    // type 100, and 11 uses those of 10.
    for (const auto& c : axCreated)
    {
        Kelto_Navigation::FunctorParams* pxParams = Make<Kelto_Navigation::NavigationFunctor>(c.uKind)->CreateParams();
        ASSERT_NE(pxParams, nullptr) << c.uKind;
        EXPECT_EQ(pxParams->GetTypeID(), c.uParams) << c.uKind;
        System().DestroyFunctorParams(pxParams);
    }
    for (u32 uParams : {10u, 11u, 50u, 53u, 100u, 102u})
    {
        Kelto_Navigation::FunctorParams* px = System().CreateFunctorParams(uParams);
        ASSERT_NE(px, nullptr) << uParams;
        EXPECT_EQ(px->GetTypeID(), uParams);
        System().DestroyFunctorParams(px);
    }
    // Taken before the failing requests, so the count at the end shows whether any of them kept a
    // slot.
    const u32 uBefore = System().GetNumSearchFunctors();
    for (u32 uUnknown : {1999u, 2006u, 3000u})
    {
        // A new capture for each number, so the report found must name this kind and cannot be
        // left over from the previous one.
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(System().CreateSearchFunctor(uUnknown), nullptr);
        EXPECT_TRUE(xCapture.Has("Unknown search functor type " + std::to_string(uUnknown)));
        EXPECT_EQ(System().CreateFunctorParams(uUnknown), nullptr);
    }
    EXPECT_EQ(System().GetNumSearchFunctors(), uBefore) << "an unknown kind gives its slot back";
}

TEST_F(GameNavigationTest, TheThreatComesFromItsMetaValueAndIsWrittenBackAsAConstant)
{
    Install({NavWaypoint(0, 0, {1}), NavWaypoint(4, 0, {0, 2}), NavWaypoint(8, 0, {1})});
    AvoidLineOfFireFunctor* px = Make<AvoidLineOfFireFunctor>(2001);
    ThreatParams xParams;
    xParams.m_xThreatPosition = NavBlackboardValue(uNAV_THREAT_VARIABLE);

    // Nothing to resolve: the threat stays none, then stays what it was.
    px->ReadParams(m_pxBehaviour, xParams);
    EXPECT_EQ(px->GetThreatWaypointID(), KELTO_INVALID_WAYPOINT_ID);
    ASSERT_TRUE(px->SetThreatPosition(Kelto_Vector_3(0.5f, 0, 0)));
    px->ReadParams(m_pxBehaviour, xParams);
    EXPECT_EQ(px->GetThreatWaypointID(), 0);
    // Now the variable resolves, but to a type that cannot be read as a position, and the earlier
    // threat stays.
    m_pxBrain->m_xVariables[uNAV_THREAT_VARIABLE] = Kelto_Any_Type(7.0f);
    px->ReadParams(m_pxBehaviour, xParams);
    EXPECT_EQ(px->GetThreatWaypointID(), 0) << "a float is no position";

    // The nearest waypoint to 7.5 is number 2 at 8, so the threat moves there.
    m_pxBrain->m_xVariables[uNAV_THREAT_VARIABLE] = Kelto_Any_Type(Kelto_Vector_3(7.5f, 0, 0.2f));
    px->ReadParams(m_pxBehaviour, xParams);
    EXPECT_EQ(px->GetThreatWaypointID(), 2);
    // Settings of another kind leave it.
    Kelto_Navigation::FloodParams xOther;
    // Flood settings are not of type 1000, so there is no threat in them to read and the current
    // one is kept.
    px->ReadParams(m_pxBehaviour, xOther);
    EXPECT_EQ(px->GetThreatWaypointID(), 2);

    ThreatParams xWritten;
    // What is written is the position of waypoint 2, (8, 0, 0), and not the (7.5, 0, 0.2) that was
    // read. A round trip through settings therefore snaps a threat to its waypoint.
    px->WriteParams(xWritten);
    EXPECT_EQ(xWritten.m_xThreatPosition.GetSource(), VESK_METAVALUE_SOURCE_CONSTANT);
    Kelto_Vector_3 xThreat;
    ASSERT_TRUE(xWritten.m_xThreatPosition.GetValueAny().GetValue(xThreat));
    EXPECT_EQ(xThreat, Kelto_Vector_3(8, 0, 0)) << "the threat waypoint's own position";
    // Without a threat the written object keeps its meta value.
    AvoidLineOfFireFunctor* pxNone = Make<AvoidLineOfFireFunctor>(2001);
    ThreatParams xUntouched;
    pxNone->WriteParams(xUntouched);
    // Blackboard is the source a new settings object starts with, so seeing it here means nothing
    // was written.
    EXPECT_EQ(xUntouched.m_xThreatPosition.GetSource(), VESK_METAVALUE_SOURCE_BLACKBOARD);
}

// Serialises any object with a WriteToChunkStream into a byte vector, so that two objects can be
// compared by their bytes.
template <class T> std::vector<u8> NavWritten(const T& x)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { x.WriteToChunkStream(s); });
}

// Besides reading, this requires the stream to be used up to the last byte. A reader that takes
// fewer bytes than the writer produced is caught even when it returns true.
template <class T> bool NavReadInto(T& x, const std::vector<u8>& auc)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    const bool b = x.ReadFromChunkStream(xStream);
    EXPECT_EQ(xStream.GetBytesLeft(), 0u);
    return b;
}

TEST_F(GameNavigationTest, TheThreeSettingsRecordsRoundTripAndAnyGameVersionReadsAllFields)
{
    // Both kinds of meta value are used, a constant and a blackboard reference, so both forms go
    // through the record. The cost and the flag differ from the defaults for the same reason.
    DirectedLineOfFireSearchParams xDirected;
    xDirected.m_fMaxCost = 31.5f;
    xDirected.m_bWantClearLineOfFire = false;
    xDirected.m_xFromPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(1, 2, 3)));
    xDirected.m_xToPosition = NavBlackboardValue(uNAV_TO_VARIABLE);
    const std::vector<u8> aucDirected = NavWritten(xDirected);
    // version 0; the 1001 block (version 0, the type-100 block: 0, 0, cost), the flag; two meta values.
    ASSERT_GE(aucDirected.size(), 21u);
    EXPECT_EQ(std::vector<u8>(aucDirected.begin(), aucDirected.begin() + 12), std::vector<u8>(12, 0));
    DirectedLineOfFireSearchParams xRead;
    ASSERT_TRUE(NavReadInto(xRead, aucDirected));
    EXPECT_FLOAT_EQ(xRead.m_fMaxCost, 31.5f);
    EXPECT_FALSE(xRead.m_bWantClearLineOfFire);
    // Writing the object again and comparing bytes also covers the two positions, which have no
    // checks of their own here.
    EXPECT_EQ(NavWritten(xRead), aucDirected);

    ThreatParams xThreat;
    xThreat.m_xThreatPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(4, 5, 6)));
    ThreatParams xThreatRead;
    ASSERT_TRUE(NavReadInto(xThreatRead, NavWritten(xThreat)));
    EXPECT_EQ(NavWritten(xThreatRead), NavWritten(xThreat));
    EXPECT_EQ(xThreatRead.m_xThreatPosition.GetSource(), VESK_METAVALUE_SOURCE_CONSTANT);

    // The game's own version words may hold anything.
    LineOfFireSearchParams xLine;
    xLine.m_fMaxCost = 9.0f;
    xLine.m_bWantClearLineOfFire = false;
    std::vector<u8> aucLine = NavWritten(xLine);
    // Changes one byte of the leading version word, and the fields behind it still have to be read
    // as before.
    aucLine[0] = 7;
    LineOfFireSearchParams xLineRead;
    ASSERT_TRUE(NavReadInto(xLineRead, aucLine));
    EXPECT_FLOAT_EQ(xLineRead.m_fMaxCost, 9.0f);
    EXPECT_FALSE(xLineRead.m_bWantClearLineOfFire);
    std::vector<u8> aucThreat = NavWritten(xThreat);
    // The threat record starts with two version words, at bytes 0 and 4, and both are changed
    // here.
    aucThreat[0] = 3;
    aucThreat[4] = 2;
    ThreatParams xOldThreat;
    ASSERT_TRUE(NavReadInto(xOldThreat, aucThreat));
    EXPECT_EQ(xOldThreat.m_xThreatPosition.GetSource(), VESK_METAVALUE_SOURCE_CONSTANT);
    // A record cut short is refused.
    aucLine.pop_back();
    Kelto_Chunk_Memory_Stream xShort(static_cast<u32>(aucLine.size()), static_cast<const void*>(aucLine.data()));
    LineOfFireSearchParams xShortRead;
    // The stream is read directly and not through NavReadInto, because a failed read is what is
    // expected here.
    EXPECT_FALSE(xShortRead.ReadFromChunkStream(xShort));
    EXPECT_TRUE(xShortRead.m_bWantClearLineOfFire);
}

// ---------------------------------------------------------------------------
// The anchor restriction

TEST_F(GameNavigationTest, ARestrictedActorTiedToARestrictingAnchorNeverPathsOutsideIt)
{
    // 0 and 1 inside the anchor's 10 m sphere round the origin, 2 outside.
    Install({NavWaypoint(0, 0, {1}), NavWaypoint(5, 0, {0, 2}), NavWaypoint(20, 0, {1})});
    Talmor_ServerEntity_Actor* pxActor = MakeActor(uNAV_ACTOR);
    ASSERT_NE(pxActor, nullptr);
    ASSERT_NE(pxActor->GetProjectBrain(), nullptr);
    Talmor_ServerNode_AnchorPoint* pxAnchor = new Talmor_ServerNode_AnchorPoint(uNAV_ANCHOR);
    pxAnchor->SetPosition(Kelto_Vector_3(0, 0, 0));
    pxAnchor->m_fRadius = 10.0f;
    pxAnchor->m_bRestrictsPathing = true;
    pxActor->SetAnchorPointGuid(uNAV_ANCHOR);
    const Kelto_AI_NavVertex& rxInside = *Kelto_AI_Navigation_System::GetWaypoint(1);
    const Kelto_AI_NavVertex& rxOutside = *Kelto_AI_Navigation_System::GetWaypoint(2);
    // Connections follow the order of the targets {0, 2}, so index 1 leads outside and index 0
    // back inside.
    const Kelto_AI_NavConnection& rxIntoOutside = *rxInside.GetConnection(1);
    const Kelto_AI_NavConnection& rxIntoInside = *rxInside.GetConnection(0);

    // The restriction needs three things at once: the actor's flag, an anchor that restricts, and
    // a tie between them. Each later row takes away one of the three and must set the actor free.
    const struct
    {
        const char* szCase;
        bool bRestricted;
        bool bAnchorRestricts;
        bool bTied;
        bool bFree;
    } axCases[] = {
        {"restricted and tied", true, true, true, false},
        {"the actor's flag clear", false, true, true, true},
        {"the anchor does not restrict", true, false, true, true},
        {"no anchor", true, true, false, true},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szCase);
        // The flag is cleared from the current value first and added only when wanted, so the
        // actor's other flags survive each case.
        const u32 uFlags = pxActor->GetFlagsA() & ~static_cast<u32>(Talmor_ServerEntity_Actor::FLAGA_BLUEPRINT_FLAG);
        pxActor->SetFlagsA(c.bRestricted ? uFlags | Talmor_ServerEntity_Actor::FLAGA_BLUEPRINT_FLAG : uFlags);
        pxAnchor->m_bRestrictsPathing = c.bAnchorRestricts;
        // No anchor has GUID 999, so the actor is tied to nothing and the anchor pointer is
        // expected to be null.
        pxActor->SetAnchorPointGuid(c.bTied ? uNAV_ANCHOR : 999);
        // The brain fills its test from its actor every time it hands it out.
        const Kelto_Navigation::TestParams& rxParams = pxActor->GetProjectBrain()->GetPathSearchParameters();
        const WaypointTestParams& rxGame = static_cast<const WaypointTestParams&>(rxParams);
        EXPECT_EQ(rxGame.m_pxOwnerActor, pxActor);
        EXPECT_EQ(rxGame.m_pxAnchorPoint, c.bTied ? pxAnchor : nullptr);
        EXPECT_TRUE(rxParams.IsWaypointValid(rxInside));
        EXPECT_EQ(rxParams.IsWaypointValid(rxOutside), c.bFree);
        EXPECT_TRUE(rxParams.IsLinkValid(rxIntoInside));
        EXPECT_EQ(rxParams.IsLinkValid(rxIntoOutside), c.bFree);
        // A clone keeps the restriction, as every search holds one.
        Kelto_Navigation::TestParams* pxClone = rxParams.Clone();
        EXPECT_EQ(pxClone->IsWaypointValid(rxOutside), c.bFree);
        EXPECT_EQ(pxClone->m_uLinkFlagMask, rxParams.m_uLinkFlagMask);
        delete pxClone;
        // The nearest waypoint to a point beside the outside one is the inside one when restricted.
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(Kelto_Vector_3(19, 0, 0), rxParams),
                  c.bFree ? 2 : 1);
    }
}

// ---------------------------------------------------------------------------
// Line-of-fire searches

class GameLineOfFireSearchTest : public GameNavigationTest
{
protected:
    // From start 0: A (3), B (6, via A), C (5), D (10, via C), F (6), E (12, beyond the cost of 11, via B).
    // F is expanded before B. D's line of fire is blocked, every other is clear.
    void SetUp() override
    {
        // The systems have to be up before the graph and its line-of-fire data can be installed.
        GameNavigationTest::SetUp();
        Install({NavWaypoint(0, 0, {1, 3, 5}), NavWaypoint(3, 0, {0, 2}), NavWaypoint(6, 0, {1, 6}),
                 NavWaypoint(0, 5, {0, 4}), NavWaypoint(0, 10, {3}), NavWaypoint(0, -6, {0}),
                 NavWaypoint(12, 0, {2})});
        GiveLineOfFire(255, 255);
        // Waypoint 4 is D. Distances of 0 make it the only one that counts as blocked.
        SetLineOfFire(4, 0, 0);
    }
    static void Configure(LineOfFireSearchFunctor& rx, Vesk_Behaviour* pxBehaviour, bool bWantClear)
    {
        // One settings type serves both kinds: a directed object also counts as type 1001, so kind
        // 2004 takes the cost and the flag from it, while 2005 uses the two positions as well. A
        // limit of 11 lets D at 10 in and keeps E at 12 out.
        DirectedLineOfFireSearchParams xParams;
        xParams.m_fMaxCost = 11.0f;
        xParams.m_bWantClearLineOfFire = bWantClear;
        xParams.m_xFromPosition = NavBlackboardValue(uNAV_FROM_VARIABLE);
        xParams.m_xToPosition = NavBlackboardValue(uNAV_TO_VARIABLE);
        rx.ReadParams(pxBehaviour, xParams);
    }
};

TEST_F(GameLineOfFireSearchTest, TheFarthestClearOrBlockedWaypointIsFoundAndKindTwoThousandFiveAgrees)
{
    // The two points lie 3 m apart along z, which gives the unit direction (0, 0, 1) that the
    // check for kind 2005 expects. They are set before ReadParams, which resolves them.
    m_pxBrain->m_xVariables[uNAV_FROM_VARIABLE] = Kelto_Any_Type(Kelto_Vector_3(0, 0, 0));
    m_pxBrain->m_xVariables[uNAV_TO_VARIABLE] = Kelto_Any_Type(Kelto_Vector_3(0, 0, 3));
    const struct
    {
        u32 uKind;
        bool bWantClear;
        u32 uBest;
    } axCases[] = {{2004, true, 5}, {2004, false, 4}, {2005, true, 5}, {2005, false, 4}};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.uKind << " clear " << c.bWantClear);
        LineOfFireSearchFunctor* px = Make<LineOfFireSearchFunctor>(c.uKind);
        Configure(*px, m_pxBehaviour, c.bWantClear);
        EXPECT_EQ(px->GetWantClearLineOfFire(), c.bWantClear);
        if (c.uKind == 2005)
        {
            EXPECT_EQ(static_cast<DirectedLineOfFireSearchFunctor*>(px)->GetDirection(), Kelto_Vector_3(0, 0, 1));
        }
        // The start is slightly off the waypoint and snaps to number 0, so the costs are counted
        // from there.
        ASSERT_TRUE(px->SetStartPosition(Kelto_Vector_3(0.2f, 0, 0.1f)));
        EXPECT_EQ(px->GetStartWaypointID(), 0);
        ASSERT_EQ(px->Run(), Kelto_Navigation::STATUS_COMPLETE);
        ASSERT_TRUE(px->IsResultFound());
        EXPECT_EQ(px->GetBestWaypointID(), c.uBest);
        EXPECT_EQ(px->GetResultPosition(), Kelto_AI_Navigation_System::GetWaypoint(c.uBest)->GetPosition());
        EXPECT_FLOAT_EQ(px->GetBestCost(), c.bWantClear ? 6.0f : 10.0f);
    }
}

TEST_F(GameLineOfFireSearchTest, WithoutLineOfFireDataOrAStartWaypointNothingIsFound)
{
    LineOfFireSearchFunctor* px = Make<LineOfFireSearchFunctor>(2004);
    Configure(*px, m_pxBehaviour, true);
    // No waypoint passes a group filter of 7: the start stays as it was.
    Kelto_Navigation::TestParams xGroup;
    // The filter is handed to the search and affects only how SetStartPosition finds its waypoint
    // here; the graph is unchanged.
    xGroup.m_usRequiredGroup = 7;
    px->SetTestParams(xGroup);
    EXPECT_FALSE(px->SetStartPosition(Kelto_Vector_3(1, 0, 1)));
    EXPECT_EQ(px->GetStartWaypointID(), KELTO_INVALID_WAYPOINT_ID);
    EXPECT_EQ(px->GetStartPosition(), Kelto_Vector_3(0, 0, 0));
    px->SetTestParams(Kelto_Navigation::TestParams());
    ASSERT_TRUE(px->SetStartPosition(Kelto_Vector_3(1, 0, 1)));
    // Moves the start to waypoint 4, the nearest to z 9. The failing call that follows must then
    // leave both the waypoint and the exact point as they are, not reset them.
    ASSERT_TRUE(px->SetStartPosition(Kelto_Vector_3(0, 0, 9)));
    px->SetTestParams(xGroup);
    EXPECT_FALSE(px->SetStartPosition(Kelto_Vector_3(1, 0, 1)));
    EXPECT_EQ(px->GetStartWaypointID(), 4);
    EXPECT_EQ(px->GetStartPosition(), Kelto_Vector_3(0, 0, 9));
    // The open filter is restored, or the last start below would be refused as well.
    px->SetTestParams(Kelto_Navigation::TestParams());

    ASSERT_TRUE(px->SetStartPosition(Kelto_Vector_3(0, 0, 0)));
    // The data is removed after a valid start has been set, so the empty result is caused by the
    // missing data alone. The run still ends as complete, so a caller has to ask IsResultFound and
    // not rely on the status.
    Kelto_AI_LOFData::GetInstance()->Clear();
    ASSERT_EQ(px->Run(), Kelto_Navigation::STATUS_COMPLETE);
    EXPECT_FALSE(px->IsResultFound());
    EXPECT_EQ(px->GetResultPosition(), Kelto_Vector_3(0, 0, 0));
    // A position search alone always reports its (zero) result.
    PositionSearchFunctor* pxPosition = Make<PositionSearchFunctor>(2003);
    // Kind 2003 has not been run at all here, so a true answer from it says nothing about whether
    // the position is meaningful.
    EXPECT_TRUE(pxPosition->IsResultFound());
    EXPECT_EQ(pxPosition->GetResultPosition(), Kelto_Vector_3(0, 0, 0));
}

// ---------------------------------------------------------------------------
// Scored searches

std::map<u32, u32>& NavScores()
{
    // A scoring callback is a bare function pointer and cannot carry state, so the scores live in
    // a static that both the test and the callback reach.
    static std::map<u32, u32> s_x;
    return s_x;
}
u32& NavScoringCalls()
{
    // Counts the calls of both scoring callbacks together.
    static u32 s_u = 0;
    return s_u;
}
u32 NavScoreOfVisited(ScoredWaypointSearchParams xRecord)
{
    ++NavScoringCalls();
    // The value was put into the record by the test, so finding it here shows that the caller's
    // record reaches the callback, with the visited waypoint filled in for each call.
    EXPECT_EQ(xRecord.m_auValues[1], 42u);
    // Looking up an id that is not in the map adds it with 0, which is why the start scores 0
    // without being set.
    return NavScores()[xRecord.m_uVisitedWaypointID];
}
u32 NavScoreOfVisitedPair(ScoredWaypointSearchPairParams xRecord)
{
    ++NavScoringCalls();
    return NavScores()[xRecord.m_uVisitedWaypointID];
}

std::vector<ScoredWaypoint> NavListed(const Kelto_Collection_LinkedList<ScoredWaypoint>& rxList)
{
    // Copies the list into a vector in list order, so that entries can be checked by index.
    std::vector<ScoredWaypoint> ax;
    for (auto xIt = rxList.Begin(); xIt.IsValid(); xIt.Next())
        ax.push_back(*xIt.GetData());
    return ax;
}

class GameScoredSearchTest : public GameNavigationTest
{
protected:
    void SetUp() override
    {
        GameNavigationTest::SetUp();
        // A chain 0 - 1 - 2 - 3, expanded in that order.
        Install({NavWaypoint(0, 0, {1}), NavWaypoint(2, 0, {0, 2}), NavWaypoint(4, 0, {1, 3}), NavWaypoint(6, 0, {2})});
        // The statics outlive a test, so scores and the call count are reset here for each one.
        NavScores().clear();
        NavScoringCalls() = 0;
    }
};

TEST_F(GameScoredSearchTest, TheTwoBestScoresAreKeptAndANegativeScoreTakesTheFirstPlace)
{
    // In the first row waypoint 1 leads with 5, then 2 with 9 pushes it to second place, and 3
    // with 7 replaces it there. On a tie the earlier waypoint keeps the higher place. Scores
    // compare as unsigned, so 0xFFFFFFFF, the bit pattern of -1, beats everything. A score of 0
    // never takes a place, so the ids stay 0xFFFF.
    const struct
    {
        std::vector<u32> auScores;  // of waypoints 1, 2, 3 (the start scores 0)
        u32 auBest[2];
        u32 auWaypoint[2];
    } axCases[] = {
        {{5, 9, 7}, {9, 7}, {2, 3}},
        {{5, 5, 3}, {5, 5}, {1, 2}},
        {{0xFFFFFFFFu, 9, 7}, {0xFFFFFFFFu, 9}, {1, 2}},
        {{0, 0, 0}, {0, 0}, {0xFFFF, 0xFFFF}},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.auScores[0] << "," << c.auScores[1] << "," << c.auScores[2]);
        for (u32 u = 0; u < 3; ++u)
            NavScores()[u + 1] = c.auScores[u];
        ScoredWaypointSearchParams xRecord;
        xRecord.m_auValues[1] = 42;
        // The whole chain is only 6 long, so a limit of 20 lets the search reach all four
        // waypoints.
        ScoredWaypointSearch xSearch(0, 20.0f, &NavScoreOfVisited, xRecord);
        ASSERT_EQ(xSearch.Run(), Kelto_Navigation::STATUS_COMPLETE);
        EXPECT_EQ(xSearch.GetBestScore(0), c.auBest[0]);
        EXPECT_EQ(xSearch.GetBestScore(1), c.auBest[1]);
        EXPECT_EQ(xSearch.GetBestWaypointID(0), c.auWaypoint[0]);
        EXPECT_EQ(xSearch.GetBestWaypointID(1), c.auWaypoint[1]);
        // Every visit is listed, newest first.
        const std::vector<ScoredWaypoint> axListed = NavListed(ScoredWaypointSearch::GetScoredWaypoints());
        // Four entries for three scored waypoints, because the start is visited and listed as
        // well.
        ASSERT_EQ(axListed.size(), 4u);
        EXPECT_EQ(axListed[0].m_uWaypointID, 3u);
        EXPECT_EQ(axListed[0].m_uScore, c.auScores[2]);
        EXPECT_EQ(axListed[3].m_uWaypointID, 0u);
        EXPECT_EQ(ScoredWaypointSearch::FindBestScoredWaypoint().m_uScore, c.auBest[0]);
    }
    // Each search lives for one pass of the loop while the list is shared by the class, so it has
    // to be empty once the last search is gone.
    EXPECT_TRUE(ScoredWaypointSearch::GetScoredWaypoints().IsEmpty()) << "the last search's destruction empties it";
}

TEST_F(GameScoredSearchTest, AFactoryMadeSearchWithoutAScoringFunctionFailsAndCallsNothing)
{
    for (u32 uKind : {2000u, 2002u})
    {
        SCOPED_TRACE(uKind);
        Kelto_Navigation::FloodFunctor* px = Make<Kelto_Navigation::FloodFunctor>(uKind);
        Kelto_Navigation::FloodParams xParams;
        px->ReadParams(m_pxBehaviour, xParams);
        // The start is valid, so the failure of the run is due to the missing scoring function and
        // not to a missing start.
        ASSERT_TRUE(px->SetStartPosition(Kelto_Vector_3(0, 0, 0)));
        EXPECT_EQ(px->Run(), Kelto_Navigation::STATUS_FAILED);
        EXPECT_EQ(px->GetStatus(), Kelto_Navigation::STATUS_FAILED);
    }
    EXPECT_TRUE(ScoredWaypointSearch::GetScoredWaypoints().IsEmpty());
    EXPECT_TRUE(ScoredWaypointSearchPair::GetScoredWaypoints().IsEmpty());

    // Given one, the factory's search runs.
    NavScores()[2] = 4;
    // The same kind of object as the one that failed above; only the scoring function, the start
    // waypoint and the cost limit are set before it runs.
    ScoredWaypointSearchPair* pxPair = Make<ScoredWaypointSearchPair>(2002);
    EXPECT_EQ(pxPair->GetParameterRecord().m_uSecondGuid, 999u);
    EXPECT_EQ(pxPair->GetParameterRecord().m_uVisitedWaypointID, 0xFFFFu);
    pxPair->SetScoringFunction(&NavScoreOfVisitedPair);
    pxPair->SetStartWaypoint(0);
    pxPair->SetMaxCost(20.0f);
    EXPECT_EQ(pxPair->Run(), Kelto_Navigation::STATUS_COMPLETE);
    // One call for each of the four waypoints. The count began at 0 for this test, so it also
    // shows that the failed runs made no calls.
    EXPECT_EQ(NavScoringCalls(), 4u);
    // Waypoint 2 is the only one with a score above 0, so it takes the first place.
    EXPECT_EQ(pxPair->GetBestWaypointID(0), 2u);
    EXPECT_EQ(NavListed(ScoredWaypointSearchPair::GetScoredWaypoints()).size(), 4u);
    EXPECT_TRUE(ScoredWaypointSearch::GetScoredWaypoints().IsEmpty()) << "each kind keeps its own list";
}

TEST_F(GameScoredSearchTest, ASearchForAnActorFillsItsBrainsListAndANewSearchEmptiesBoth)
{
    Talmor_ServerEntity_Actor* pxActor = MakeActor(uNAV_ACTOR);
    ASSERT_NE(pxActor, nullptr);
    Vesk_Project_Brain* pxBrain = pxActor->GetProjectBrain();
    ASSERT_NE(pxBrain, nullptr);
    NavScores() = {{1, 5}, {2, 9}, {3, 7}};
    ScoredWaypointSearchParams xRecord;
    // The GUID in the record connects the search to the actor, whose brain then receives each
    // visited waypoint besides the shared list.
    xRecord.m_uActorGuid = uNAV_ACTOR;
    xRecord.m_auValues[1] = 42;
    {
        ScoredWaypointSearch xFirst(0, 20.0f, &NavScoreOfVisited, xRecord);
        ASSERT_EQ(xFirst.Run(), Kelto_Navigation::STATUS_COMPLETE);
        ASSERT_EQ(pxBrain->GetSearchedWaypoints().GetSize(), 4u);
        // The brain's list is also newest first: waypoint 3 was visited last and scored 7.
        EXPECT_EQ(pxBrain->GetSearchedWaypoints().GetFront()->m_uWaypointID, 3u);
        EXPECT_EQ(pxBrain->GetSearchedWaypoints().GetFront()->m_uScore, 7u);
        EXPECT_EQ(NavListed(ScoredWaypointSearch::GetScoredWaypoints()).size(), 4u);

        // Another search for the actor starts both lists afresh.
        ScoredWaypointSearch xSecond(0, 20.0f, &NavScoreOfVisited, xRecord);
        EXPECT_EQ(pxBrain->GetSearchedWaypoints().GetSize(), 0u);
        EXPECT_TRUE(ScoredWaypointSearch::GetScoredWaypoints().IsEmpty());
        ASSERT_EQ(xSecond.Run(), Kelto_Navigation::STATUS_COMPLETE);
        EXPECT_EQ(pxBrain->GetSearchedWaypoints().GetSize(), 4u);
        // So does a change of its record.
        xSecond.SetParameterRecord(xRecord);
        EXPECT_EQ(pxBrain->GetSearchedWaypoints().GetSize(), 0u);
        EXPECT_TRUE(ScoredWaypointSearch::GetScoredWaypoints().IsEmpty());
    }
    // A search for nobody leaves the brain's list alone.
    pxBrain->GetSearchedWaypoints().PushBack({7, 7});
    ScoredWaypointSearchParams xNobody;
    xNobody.m_auValues[1] = 42;
    // The record keeps its default GUID, so the search has no actor and writes only to the shared
    // list.
    ScoredWaypointSearch xOther(0, 20.0f, &NavScoreOfVisited, xNobody);
    ASSERT_EQ(xOther.Run(), Kelto_Navigation::STATUS_COMPLETE);
    EXPECT_EQ(pxBrain->GetSearchedWaypoints().GetSize(), 1u);
}

// ---------------------------------------------------------------------------
// Score terms and the environment-hook map

TEST_F(GameNavigationTest, ScoreTermsFollowTheirRules)
{
    Install({NavWaypoint(0, 0, {}), NavWaypoint(10, 0, {}), NavWaypoint(0, 10, {})});
    GiveLineOfFire(5, 60);
    // The openness of 100 just meets the limit of 100, and the result is openness plus bonus, 100
    // + 10.
    EXPECT_EQ(ScoreOpenness(0, 100.0f, 10), 110u) << "every sector at 50 or more: openness 100";
    Kelto_AI_LOFData::Record* pxRecord = Kelto_AI_LOFData::GetInstance()->GetRecordForWrite(1);
    std::memset(pxRecord->m_aucSecondSet, 0, sizeof(pxRecord->m_aucSecondSet));
    // All other sectors are 0, so the openness drops to 20. A limit of 20 is still met and gives
    // 20 + 10 = 30, while 20.5 is not met and gives 0 without the bonus.
    pxRecord->m_aucSecondSet[0] = 50;
    pxRecord->m_aucSecondSet[1] = 30;
    EXPECT_EQ(ScoreOpenness(1, 20.0f, 10), 30u) << "openness 20";
    EXPECT_EQ(ScoreOpenness(1, 20.5f, 10), 0u);

    // B at the origin; A along +x. The waypoint at 45 degrees (cosine 0.7071) and at 89.
    NavPlacedEntity xB(7201, Kelto_Vector_3(0, 0, 0));
    NavPlacedEntity xA(7202, Kelto_Vector_3(3, 0, 0));
    // The first two rows sit on either side of the distance rule and the next two on either side
    // of the angle rule: 4 / 5.657 is 0.7071, while 4 / 5.728 is about 0.698. In the last row only
    // the height fails, 3.5 against a limit of 3.
    const struct
    {
        Kelto_Vector_3 xWaypoint;
        u32 uExpected;
    } axBehind[] = {
        {{5.0f, 0.0f, 0.0f}, 1},          // 3 <= 5 - 2
        {{4.99f, 0.0f, 0.0f}, 0},         // 3 > 4.99 - 2
        {{4.0f, 0.0f, 4.0f}, 1},          // cosine 0.7071, 3 <= 5.66 - 2
        {{4.0f, 0.0f, 4.1f}, 0},          // cosine below 0.707
        {{6.0f, 3.5f, 0.0f}, 0},          // height off by more than 3
    };
    for (const auto& c : axBehind)
    {
        SCOPED_TRACE(testing::Message() << c.xWaypoint.x << "," << c.xWaypoint.y << "," << c.xWaypoint.z);
        Install({NavWaypoint(0, 0, {})});
        Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(0);
        // Written straight into the installed waypoint, because NavWaypoint places everything at
        // height 0 and the last row needs 3.5.
        pxWaypoint->m_xPosition = c.xWaypoint;
        EXPECT_EQ(ScoreBehind(&xA, &xB, 0, 1), c.uExpected);
    }
    // From here on A no longer counts: an inactive entity scores 0 just as a null one does.
    xA.SetActive(false);
    EXPECT_EQ(ScoreBehind(&xA, &xB, 0, 1), 0u);
    EXPECT_EQ(ScoreBehind(nullptr, &xB, 0, 1), 0u);

    // (range - d / range) * 0.5 * weight, kept as written: range 4, d 2 gives (4 - 0.5) * 0.5 * 10.
    NavPlacedEntity xNear(7203, Kelto_Vector_3(2, 0, 0));
    Install({NavWaypoint(0, 0, {})});
    // The formula gives 17.5 and the fraction is dropped. With a range of 0.5 the bracket becomes
    // 0.5 - 4, so the result would be negative and is held at 0.
    EXPECT_EQ(ScoreProximity(&xNear, 0, 4.0f, 10.0f), 17u);
    EXPECT_EQ(ScoreProximity(&xNear, 0, 0.5f, 10.0f), 0u) << "never below 0";
    EXPECT_EQ(ScoreProximity(nullptr, 0, 4.0f, 10.0f), 0u);
    // The entity is 2 away, so the upper limit is inclusive. In the next check the lower limit of
    // 2.5 excludes it.
    EXPECT_EQ(ScoreInRangeOf(&xNear, 0, 1.0f, 2.0f, 6), 6u);
    EXPECT_EQ(ScoreInRangeOf(&xNear, 0, 2.5f, 3.0f, 6), 0u);
    // The horizontal distance is exactly 3 and both limits are 3, so each end of the range counts
    // as inside. A height of 50 would rule the point out otherwise.
    EXPECT_EQ(ScoreInHorizontalRange(Kelto_Vector_3(0, 50, 3), 0, 3.0f, 3.0f, 2), 2u) << "heights ignored";
    EXPECT_EQ(ScoreInHorizontalRange(Kelto_Vector_3(0, 0, 3), 1, 0.0f, 9.0f, 2), 0u) << "no such waypoint";
    // The graph was installed again above, so the distances are given anew. A target at 2.9 lies
    // within the 3, and one at exactly 3.0 no longer does.
    GiveLineOfFire(3, 3);
    EXPECT_EQ(ScorePositionInLineOfFire(Kelto_Vector_3(2.9f, 0, 0), 0, 4), 4u);
    EXPECT_EQ(ScorePositionInLineOfFire(Kelto_Vector_3(3.0f, 0, 0), 0, 4), 0u);
    EXPECT_EQ(ScoreInLineOfFireOf(&xNear, 0, 4), 4u);
}

TEST_F(GameNavigationTest, TheEnvironmentHookMapReadsItsBlockAndFindsItsBlueprints)
{
    WaypointEnvHookMap& rxMap = GetWaypointEnvHookMap();
    // The map is shared by the whole process, so it is emptied before use and again at the end of
    // the test.
    rxMap.Clear();
    Kelto_Blueprint* pxHook = kelto_attachment_test::AddBlueprint(BLUEPRINT_TYPE_ENV_HOOK, 0xAB12, {});
    {
        // Waypoint 5 has the hook, 6 a zero hash, 7 a hash that names nothing; 5 again is refused by the list.
        const std::vector<u8> auc = Kelto_TestBytes()
                                        .U32(0)
                                        .S32(4)
                                        .U16(5)
                                        .U32(0xAB12)
                                        .U16(6)
                                        .U32(0)
                                        .U16(7)
                                        .U32(0xDEAD)
                                        .U16(5)
                                        .U32(0x1111)
                                        .Get();
        Kelto_TestAssertCapture xCapture;
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        // A repeated waypoint is reported but does not fail the read, and the entry is still
        // consumed, so no bytes are left over.
        EXPECT_TRUE(rxMap.ReadFromChunkStream(xStream));
        EXPECT_TRUE(xCapture.Has("Object (GUID 5) already exists in hashed list"));
        EXPECT_EQ(xStream.GetBytesLeft(), 0u);
    }
    // Zero and unknown hashes count as entries although they give no blueprint. A null result
    // therefore does not tell whether a waypoint has an entry.
    EXPECT_EQ(rxMap.GetNumEntries(), 3u);
    EXPECT_EQ(rxMap.GetBlueprint(5), pxHook) << "the first entry of a waypoint stays";
    EXPECT_EQ(rxMap.GetBlueprint(6), nullptr);
    EXPECT_EQ(rxMap.GetBlueprint(7), nullptr);
    EXPECT_EQ(rxMap.GetBlueprint(8), nullptr);

    // After the version word and the count, each entry takes 6 bytes: a 16-bit waypoint and a
    // 32-bit hash. Two entries need 12 bytes where 8 are left, so nothing is read beyond the
    // count. The huge count times 6 does not fit 32 bits and must still be refused. A negative
    // count reads as an empty block and leaves the entry bytes in the stream.
    const struct
    {
        const char* szCase;
        std::vector<u8> auc;
        bool bRead;
        u32 uBytesLeft;
        const char* szReport;
    } axBlocks[] = {
        {"version 1", Kelto_TestBytes().U32(1).S32(1).U16(9).U32(0xAB12).Get(), false, 10,
         "ReadFromChunkStream() - unhandled chunk version."},
        {"negative count", Kelto_TestBytes().U32(0).S32(-3).U16(9).U32(0xAB12).Get(), true, 6, nullptr},
        {"count beyond the bytes", Kelto_TestBytes().U32(0).S32(2).U16(9).U32(0xAB12).U16(10).Get(), false, 8,
         "ReadFromChunkStream() - 2 environment hooks do not fit the 8 bytes left."},
        {"huge count", Kelto_TestBytes().U32(0).S32(0x7FFFFFFF).U16(9).U32(0xAB12).Get(), false, 6,
         "ReadFromChunkStream() - 2147483647 environment hooks do not fit the 6 bytes left."},
    };
    for (const auto& b : axBlocks)
    {
        SCOPED_TRACE(b.szCase);
        Kelto_TestAssertCapture xCapture;
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(b.auc.size()), static_cast<const void*>(b.auc.data()));
        EXPECT_EQ(rxMap.ReadFromChunkStream(xStream), b.bRead);
        // The version is checked before the count is read, so the first row leaves 4 + 6 = 10
        // bytes, while the others stop after the count.
        EXPECT_EQ(xStream.GetBytesLeft(), b.uBytesLeft);
        if (b.szReport)
            EXPECT_TRUE(xCapture.Has(b.szReport));
        else
            EXPECT_EQ(xCapture.Count(), 0u);
        // The three entries from the first block are still there, so a refused block neither adds
        // to the map nor empties it.
        EXPECT_EQ(rxMap.GetNumEntries(), 3u) << "nothing added";
    }
    rxMap.Clear();
    EXPECT_EQ(rxMap.GetNumEntries(), 0u);
    EXPECT_EQ(rxMap.GetBlueprint(5), nullptr);
}
} // namespace
