/*
 * Runs the waypoint search functors over small hand-built graphs and checks their statuses, paths,
 * costs and visiting order. A test installs a graph, sets up a functor directly or through
 * ReadParams, and then runs it to the end or steps it. The graph has to be installed first,
 * because start positions, waypoint IDs and links are looked up in the shared navigation system.
 * Cost terms and goal tests are also called directly on one made-up step, which keeps their
 * arithmetic apart from the search. Recording subclasses note what a search expands, since a
 * finished path alone does not show the order.
 */
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"
#include "tests/kelto/independent/ai/kelto_ai_test_path.h"

using Kelto_Navigation::Path;
using Kelto_Navigation::SearchData;
using Kelto_Navigation::STATUS_COMPLETE;
using Kelto_Navigation::STATUS_FAILED;
using Kelto_Navigation::STATUS_WORKING;
using kelto_ai_test::PathWaypoints;
using kelto_ai_test::WaypointDesc;

namespace
{
// Puts the waypoint at height 0 and takes its links as a list of target indices, which are
// positions in the vector handed to Install. A link back has to be listed on the other waypoint as
// well.
WaypointDesc KindsWaypoint(f32 x, f32 z, std::vector<u16> ausTargets, f32 fRadius = 1.0f, u16 usGroup = 0)
{
    WaypointDesc w;
    w.xPosition = Kelto_Vector_3(x, 0.0f, z);
    w.ausTargets = std::move(ausTargets);
    w.fRadius = fRadius;
    w.usGroup = usGroup;
    return w;
}

// Wraps a plain value as a constant-source meta value, the form in which the params structs take
// positions and directions.
Vesk_MetaValue KindsConstant(const Kelto_Any_Type& xValue)
{
    return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue);
}

class SearchKindsTest : public kelto_ai_test::PathPoolTest
{
protected:
    static void InstallAsGiven(const std::vector<WaypointDesc>& ax) { Install(ax, false); }
    // 0 at the origin, 1 and 2 either way round to 3 at (10, 0, 0); the way over 1 is
    // shorter.
    static void InstallDiamond()
    {
        // By 1 the way is 2 x sqrt(26), about 10.2, and by 2 it is 2 x sqrt(34), about 11.7. The
        // gap of about 1.5 is what an extra cost has to outweigh to turn the path.
        InstallAsGiven({KindsWaypoint(0, 0, {1, 2}), KindsWaypoint(5, 1, {3}), KindsWaypoint(5, -3, {3}),
                        KindsWaypoint(10, 0, {})});
    }
    // Waypoints 0 -> 1 -> ... along x, fSpacing apart, linked both ways.
    static void InstallLine(u16 usCount, f32 fSpacing)
    {
        std::vector<WaypointDesc> ax;
        for (u16 u = 0; u < usCount; ++u)
        {
            std::vector<u16> aus;
            // The two end checks keep the first and last waypoints from linking off the line; at
            // 0, u - 1 would wrap to 65535. The lower neighbour goes in first, and the order the
            // flood test expects depends on that.
            if (u > 0)
                aus.push_back(u16(u - 1));
            if (u + 1 < usCount)
                aus.push_back(u16(u + 1));
            ax.push_back(KindsWaypoint(fSpacing * u, 0, aus));
        }
        InstallAsGiven(ax);
    }
    // Builds the data of a single step without a search, so that IsGoal and the cost functions can
    // be called alone. Both waypoints come from the installed graph.
    static SearchData StepData(u16 usFrom, u16 usTo)
    {
        SearchData x;
        x.m_usCurrentWaypointID = usFrom;
        x.m_pxCurrentWP = Kelto_AI_Navigation_System::GetWaypoint(usFrom);
        x.m_usNextWaypointID = usTo;
        x.m_pxNextWP = Kelto_AI_Navigation_System::GetWaypoint(usTo);
        // Looks for the link that leads to the wanted waypoint. If there is none, m_pxLink stays
        // as SearchData made it, so cost checks need a pair that is really linked.
        for (u32 u = 0; x.m_pxCurrentWP && u < x.m_pxCurrentWP->GetNumConnections(); ++u)
            if (x.m_pxCurrentWP->GetConnection(u)->GetTarget() == usTo)
                x.m_pxLink = x.m_pxCurrentWP->GetConnection(u);
        return x;
    }
};

// Notes the position of each waypoint tested and then leaves the decision to the base class, so
// the flee ends just where it would without the recording.
class KindsRecordingBoundedFlee : public Kelto_Navigation::BoundedFleeFunctor
{
public:
    bool IsGoal(const SearchData& rxData) override
    {
        m_axTested.push_back(rxData.m_pxCurrentWP->GetPosition());
        return BoundedFleeFunctor::IsGoal(rxData);
    }
    std::vector<Kelto_Vector_3> m_axTested;
};

// Visit returns false so that the flood carries on until its cost limit or the graph ends it, and
// the list shows the whole order.
class KindsRecordingFlood : public Kelto_Navigation::FloodFunctor
{
public:
    bool Visit(const SearchData& rxData) override
    {
        m_ausVisited.push_back(rxData.m_usCurrentWaypointID);
        return false;
    }
    // Goes through ReadParams with otherwise default FloodParams, so only the cost limit differs
    // from the defaults.
    void SetMaxCost(f32 fCost)
    {
        Kelto_Navigation::FloodParams xParams;
        xParams.m_fMaxCost = fCost;
        ReadParams(nullptr, xParams);
    }
    std::vector<u16> m_ausVisited;
};

// Never accepts a goal, so the search has to expand everything within its maximum distance and the
// list holds the full order of expansion.
class KindsRecordingDirectional : public Kelto_Navigation::DirectionalSearchFunctor
{
public:
    bool IsGoal(const SearchData& rxData) override
    {
        m_ausExpanded.push_back(rxData.m_usCurrentWaypointID);
        return false;
    }
    std::vector<u16> m_ausExpanded;
};
} // namespace

// The two waypoints are linked but lie in groups 0 and 1. With the default mask the search fails
// and leaves the path empty; the same functor, with its start and goal kept, then completes under
// a wider mask.
TEST_F(SearchKindsTest, APathFindBetweenGroupsStartsOnlyWhenTheMaskAllowsIt)
{
    InstallAsGiven({KindsWaypoint(0, 0, {1}, 1.0f, 0), KindsWaypoint(4, 0, {}, 1.0f, 1)});
    Path xPath;
    Kelto_Navigation::PathFindFunctor xSearch;
    xSearch.SetPath(&xPath);
    xSearch.SetStartAndGoalWaypoints(0, 1);
    EXPECT_EQ(xSearch.Run(), STATUS_FAILED);
    EXPECT_EQ(xPath.GetCount(), 0u);

    Kelto_Navigation::TestParams xParams;
    // Adds the bit to the default mask rather than replacing it, so links allowed before stay
    // allowed.
    xParams.m_uLinkFlagMask |= 0x10;
    xSearch.SetTestParams(xParams);
    EXPECT_EQ(xSearch.Run(), STATUS_COMPLETE);
    // Start position, the two waypoints, the goal position.
    EXPECT_EQ(PathWaypoints(xPath), (std::vector<u16>{0, 0, 1, 1}));
    EXPECT_EQ(xPath.GetHead()->GetValue().m_ucFlags, 0);
    EXPECT_EQ(xPath.GetTail()->GetValue().m_ucFlags, 0);
    // Start and goal were set by waypoint, so the goal position is the centre of waypoint 1.
    EXPECT_EQ(xPath.GetTail()->GetValue().m_xPosition, Kelto_Vector_3(4.0f, 0.0f, 0.0f));
}

TEST_F(SearchKindsTest, AGoalOffTheGraphIsMovedOntoItsWaypointsDiscWithinTheClearance)
{
    InstallAsGiven({KindsWaypoint(0, 0, {1}), KindsWaypoint(10, 0, {}, 2.0f)});
    Path xPath;
    Kelto_Navigation::PathFindFunctor xSearch;
    xSearch.SetPath(&xPath);
    // The start lies inside the disc of waypoint 0. The goal is 5 along x from the centre of
    // waypoint 1, whose radius is 2, and 3 below its plane, so it has to be moved both sideways
    // and up.
    ASSERT_TRUE(xSearch.SetStartAndGoal(Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Vector_3(15.0f, -3.0f, 0.0f)));
    EXPECT_EQ(xSearch.GetStartWaypointID(), 0);
    EXPECT_EQ(xSearch.GetGoalWaypointID(), 1);
    // On the waypoint's plane, 2 - 0.25 from its centre towards the goal asked for.
    const Kelto_Vector_3 xGoal = xSearch.GetGoalPosition();
    EXPECT_FLOAT_EQ(xGoal.x, 11.75f);
    EXPECT_FLOAT_EQ(xGoal.y, 0.0f);
    ASSERT_EQ(xSearch.Run(), STATUS_COMPLETE);
    EXPECT_EQ(xPath.GetTail()->GetValue().m_xPosition, xGoal);
    EXPECT_EQ(xPath.GetTail()->GetValue().m_usWaypointID, 1) << "the goal lies inside its waypoint";
    EXPECT_EQ(xPath.GetHead()->GetValue().m_usWaypointID, 0);

    // No waypoint anywhere near: not set.
    Kelto_Navigation::TestParams xParams;
    // With the exhaustive search disallowed, a goal 490 from the closest waypoint finds none and
    // the call returns false.
    xParams.m_bAllowExhaustiveSearch = false;
    xSearch.SetTestParams(xParams);
    EXPECT_FALSE(xSearch.SetStartAndGoal(Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Vector_3(500.0f, 0.0f, 0.0f)));
    xPath.RemoveAll();
}

TEST_F(SearchKindsTest, TheLineOfFireTermNeedsATargetWaypoint)
{
    InstallDiamond();
    Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance();
    ASSERT_NE(pxLOF, nullptr);
    pxLOF->Initialise();
    // Only waypoints 2 and 3 see out: stepping onto 1 is out of line of fire of 3.
    for (u16 u : {2, 3})
        std::memset(pxLOF->GetRecordForWrite(u)->m_aucSecondSet, 255, Kelto_AI_LOFData::NUM_SECTORS);

    // Both passes ask for line of fire with the same factor; only the target waypoint differs, so
    // a change of route can come from nothing else.
    for (const bool bTarget : {false, true})
    {
        Path xPath;
        Kelto_Navigation::TacticalPathFindFunctor xSearch;
        xSearch.SetPath(&xPath);
        xSearch.SetStartAndGoalWaypoints(0, 3);
        // This is a reference into the functor, not a copy: the settings below reach the search
        // through it, and after Run it shows that the search itself cleared m_bUseLineOfFire.
        Kelto_Navigation::TacticalCosts& rxCosts = xSearch.GetTacticalCosts();
        rxCosts.m_bUseLineOfFire = true;
        rxCosts.m_bWantLineOfFire = true;
        rxCosts.m_fLineOfFireFactor = 100.0f;
        rxCosts.m_usLineOfFireTarget = bTarget ? 3 : KELTO_INVALID_WAYPOINT_ID;
        ASSERT_EQ(xSearch.Run(), STATUS_COMPLETE) << bTarget;
        // Without a target the shorter way over 1 wins. With one, the factor of 100 on the step
        // onto 1 far outweighs the 1.5 saved, so the path turns to 2. The ends repeat because the
        // start and goal positions are nodes too.
        EXPECT_EQ(PathWaypoints(xPath), (std::vector<u16>{0, 0, u16(bTarget ? 2 : 1), 3, 3})) << bTarget;
        EXPECT_EQ(rxCosts.m_bUseLineOfFire, bTarget) << "switched off without a target";
    }
}

TEST_F(SearchKindsTest, CoverDistanceAndAvoidanceTerms)
{
    // 0 -> 1 along x, 10 long.
    InstallAsGiven({KindsWaypoint(0, 0, {1}), KindsWaypoint(10, 0, {})});
    Kelto_AI_LOFData::GetInstance()->Initialise();
    const struct
    {
        const char* szCase;
        bool bCover;
        u8 ucNearestCover; // 255: the reset records
        bool bAvoid;
        Kelto_Vector_3 xAvoid;
        f32 fExpected;
    } axCases[] = {
        // 10 x |10 - 20| / 30 x 3
        {"cover nearer than the reference", true, 20, false, {}, 10.0f},
        // |10 - 255| / 30 is taken as 1
        {"cover far away", true, 255, false, {}, 30.0f},
        // 10 x (4 - 1) x 0.5
        {"avoid point beside the step", false, 0, true, Kelto_Vector_3(5, 1, 0), 15.0f},
        {"avoid point beyond the radius", false, 0, true, Kelto_Vector_3(5, 3, 0), 0.0f},
        {"both", true, 20, true, Kelto_Vector_3(5, 1, 0), 25.0f},
    };
    for (const auto& c : axCases)
    {
        // The cover term reads the record of the waypoint being stepped onto, here 1, so that is
        // the record each case rewrites.
        Kelto_AI_LOFData::Record* pxRecord = Kelto_AI_LOFData::GetInstance()->GetRecordForWrite(1);
        std::memset(pxRecord->m_aucFirstSet, 255, Kelto_AI_LOFData::NUM_SECTORS);
        pxRecord->m_aucFirstSet[5] = c.ucNearestCover;
        // A second sector with farther cover. The first case gets its 10 from the 20 in sector 5;
        // 200 would reach the cap of 1 and give 30 instead.
        pxRecord->m_aucFirstSet[2] = 200;
        Kelto_Navigation::TacticalCosts xCosts;
        xCosts.m_bUseCoverDistance = c.bCover;
        xCosts.m_fCoverReferenceDistance = 10.0f;
        xCosts.m_fCoverDistanceFactor = 3.0f;
        xCosts.m_bAvoid = c.bAvoid;
        // Given already squared, so the radius is 2. A point 1 off the step has a squared distance
        // of 1 and leaves 4 - 1 = 3; one 3 off has 9 and adds nothing.
        xCosts.m_fAvoidRadiusSquared = 4.0f;
        xCosts.m_fAvoidFactor = 0.5f;
        xCosts.m_xAvoidPosition = c.xAvoid;
        EXPECT_FLOAT_EQ(xCosts.GetExtraCost(StepData(0, 1), 10.0f), c.fExpected) << c.szCase;
    }
}

TEST_F(SearchKindsTest, ProximityCostsScaleByTheInsideOrOutsideFactor)
{
    InstallAsGiven({KindsWaypoint(0, 0, {1}), KindsWaypoint(10, 0, {})});
    const struct
    {
        Kelto_Vector_3 xProximity;
        f32 fExpected;
    } axCases[] = {
        // Inside (d2 1 of 4): 10 + 10 x 2 x 3/4.
        {Kelto_Vector_3(5, 1, 0), 25.0f},
        // Outside (d2 9): 10 + 10 x 0.5 x 5/4.
        {Kelto_Vector_3(5, 3, 0), 16.25f},
        // On the rim counts as inside: 10 + 0.
        {Kelto_Vector_3(5, 2, 0), 10.0f},
    };
    for (const auto& c : axCases)
    {
        Kelto_Navigation::ProximityPathParams xParams;
        xParams.m_xProximityPosition = KindsConstant(Kelto_Any_Type(c.xProximity));
        // A plain radius, unlike the squared one of the avoidance term. The cost grows with the
        // squared distance's share of 4: inside by 1 - 1/4, outside by 9/4 - 1, and on the rim
        // both come to 0.
        xParams.m_fRadius = 2.0f;
        xParams.m_fInsideFactor = 2.0f;
        xParams.m_fOutsideFactor = 0.5f;
        Kelto_Navigation::ProximityPathFindFunctor xSearch;
        xSearch.ReadParams(nullptr, xParams);
        // Called without starting a search. The result includes the link's own length of 10, which
        // is why the rim case gives 10 and not 0.
        EXPECT_FLOAT_EQ(xSearch.CalculateTraversalCost(StepData(0, 1)), c.fExpected) << c.xProximity.y;
    }
}

// Waypoint 1 lies exactly at the flee distance of 5 and must not count as a goal; waypoint 2 at 6
// does.
TEST_F(SearchKindsTest, AFleeEndsStrictlyBeyondTheFleeDistance)
{
    InstallAsGiven({KindsWaypoint(0, 0, {1}), KindsWaypoint(5, 0, {0, 2}), KindsWaypoint(6, 0, {1})});
    Path xPath;
    Kelto_Navigation::FleeFunctor xFlee;
    xFlee.SetPath(&xPath);
    xFlee.SetStartWaypoint(0);
    xFlee.SetFleeFrom(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 5.0f);
    EXPECT_FALSE(xFlee.IsGoal(StepData(1, 2)));
    EXPECT_TRUE(xFlee.IsGoal(StepData(2, 1)));
    ASSERT_EQ(xFlee.Run(), STATUS_COMPLETE);
    // The start position comes first, as in a path find, but no goal position follows: the path
    // ends on the waypoint that met the flee.
    EXPECT_EQ(PathWaypoints(xPath), (std::vector<u16>{0, 0, 1, 2}));
}

TEST_F(SearchKindsTest, KindsWithoutTheirOwnSettingFailToStart)
{
    InstallLine(4, 2.0f);
    const Kelto_Vector_3 xAlongX(1.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* szKind;
        // Makes a functor with everything set but the one value under test, which bSet decides.
        // The caller owns what it returns, and the path must outlive it because the functor keeps
        // its address.
        std::function<Kelto_Navigation::WaypointSearchFunctor*(bool bSet, Path& rxPath)> fnMake;
    };
    const Case axCases[] = {
        {"52 direction",
         [&](bool bSet, Path& rxPath) {
             auto* px = new Kelto_Navigation::DirectionalFleeFunctor();
             Kelto_Navigation::DirectionalFleeParams xParams;
             xParams.m_fFleeDistance = 3.0f;
             xParams.m_xDirection = KindsConstant(Kelto_Any_Type(bSet ? xAlongX : Kelto_Vector_3(0, 0, 0)));
             px->ReadParams(nullptr, xParams);
             px->SetStartWaypoint(0);
             px->SetPath(&rxPath);
             return px;
         }},
        {"53 bound",
         [&](bool bSet, Path& rxPath) {
             auto* px = new Kelto_Navigation::BoundedFleeFunctor();
             Kelto_Navigation::BoundedFleeParams xParams;
             xParams.m_fFleeDistance = 3.0f;
             // The line is only 6 long, so a bound of 50 holds all of it and does not get in the
             // way of the flee.
             xParams.m_fBoundRadius = bSet ? 50.0f : 0.0f;
             px->ReadParams(nullptr, xParams);
             px->SetStartWaypoint(0);
             px->SetPath(&rxPath);
             return px;
         }},
        {"100 cost",
         [&](bool bSet, Path&) {
             auto* px = new KindsRecordingFlood();
             px->SetMaxCost(bSet ? 5.0f : 0.0f);
             px->SetStartPosition(Kelto_Vector_3(0, 0, 0));
             return px;
         }},
        {"102 minimum",
         [&](bool bSet, Path&) {
             auto* px = new Kelto_Navigation::RangedSearchFunctor();
             px->SetStartWaypoint(0);
             px->SetMaxDistance(50.0f);
             px->SetDirection(xAlongX);
             px->SetMinDistance(bSet ? 3.0f : 0.0f);
             return px;
         }},
    };
    for (const Case& c : axCases)
    {
        for (const bool bSet : {false, true})
        {
            Path xPath;
            std::unique_ptr<Kelto_Navigation::WaypointSearchFunctor> px(c.fnMake(bSet, xPath));
            // An unset kind has to fail in Start itself, before a step is made; the set one is run
            // to its end to show that nothing else was lacking.
            if (bSet)
                EXPECT_EQ(px->Run(), STATUS_COMPLETE) << c.szKind;
            else
                EXPECT_EQ(px->Start(), STATUS_FAILED) << c.szKind;
        }
    }
}

TEST_F(SearchKindsTest, ABoundedFleeNeverLeavesItsBound)
{
    InstallLine(10, 2.0f);
    for (const f32 fFlee : {100.0f, 5.0f})
    {
        Path xPath;
        KindsRecordingBoundedFlee xFlee;
        Kelto_Navigation::BoundedFleeParams xParams;
        xParams.m_fFleeDistance = fFlee;
        // With waypoints 2 apart, 3 at x = 6 is the last inside the bound and 4 at x = 8 is out.
        // Fleeing 100 therefore runs out of waypoints and fails, while fleeing 5 ends on 3.
        xParams.m_fBoundRadius = 7.0f;
        xParams.m_xCentralPosition = KindsConstant(Kelto_Any_Type(Kelto_Vector_3(0, 0, 0)));
        xFlee.ReadParams(nullptr, xParams);
        xFlee.SetStartWaypoint(0);
        xFlee.SetPath(&xPath);
        EXPECT_EQ(xFlee.Run(), fFlee > 7.0f ? STATUS_FAILED : STATUS_COMPLETE) << fFlee;
        // Without this, a search that tested nothing would pass the loop below.
        ASSERT_FALSE(xFlee.m_axTested.empty());
        // The bound is centred on the origin and the line runs along +x, so x alone is the
        // distance from the centre.
        for (const Kelto_Vector_3& x : xFlee.m_axTested)
            EXPECT_LE(x.x, 7.0f) << "left the bound fleeing " << fFlee;
        if (fFlee < 7.0f)
        {
            EXPECT_EQ(xPath.GetTail()->GetValue().m_usWaypointID, 3);
        }
    }
}

TEST_F(SearchKindsTest, AFloodRestartedOnTheSameObjectBeginsFromAnEmptyQueue)
{
    InstallLine(8, 2.0f);
    KindsRecordingFlood xFlood;
    xFlood.SetMaxCost(9.0f);
    ASSERT_TRUE(xFlood.SetStartPosition(Kelto_Vector_3(6.0f, 0.0f, 0.0f)));
    ASSERT_EQ(xFlood.Start(), STATUS_WORKING);
    // Stops part way on purpose: after 3 and 2 are visited, 4 is still waiting. A queue that
    // survived the restart would show up as extra or misplaced entries in the second list.
    EXPECT_EQ(xFlood.Step(2), STATUS_WORKING);
    EXPECT_EQ(xFlood.m_ausVisited, (std::vector<u16>{3, 2}));
    EXPECT_EQ(xFlood.Stop(), STATUS_COMPLETE);
    // The list belongs to the recording class and Start does not empty it.
    xFlood.m_ausVisited.clear();
    ASSERT_EQ(xFlood.Start(), STATUS_WORKING);
    EXPECT_EQ(xFlood.Step(100), STATUS_COMPLETE);
    // First in first out, each once, up to 9 of connection length from 3 (2, 4, 6 and 8 away).
    EXPECT_EQ(xFlood.m_ausVisited, (std::vector<u16>{3, 2, 4, 1, 5, 0, 6, 7}));
}

TEST_F(SearchKindsTest, ADirectionalSearchExpandsTheCheapestDirectionFirst)
{
    // A star around 0: +x, -x, +z, each with a waypoint beyond.
    InstallAsGiven({KindsWaypoint(0, 0, {2, 1, 3}), KindsWaypoint(2, 0, {0, 4}), KindsWaypoint(-2, 0, {0}),
                    KindsWaypoint(0, 2, {0}), KindsWaypoint(4, 0, {1})});
    // Waypoint 0 lists its links as 2, 1, 3, so the expected 1, 3, 2 cannot come from link order:
    // 1 lies along the direction, 3 at a right angle to it and 2 straight against it.
    KindsRecordingDirectional xSearch;
    xSearch.SetStartWaypoint(0);
    xSearch.SetMaxDistance(3.0f);
    xSearch.SetDirection(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(xSearch.Run(), STATUS_COMPLETE);
    // 4 lies beyond the maximum distance.
    EXPECT_EQ(xSearch.m_ausExpanded, (std::vector<u16>{0, 1, 3, 2}));

    Kelto_Navigation::RangedSearchFunctor xRanged;
    xRanged.SetStartWaypoint(0);
    xRanged.SetMaxDistance(3.0f);
    xRanged.SetDirection(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    // Waypoints 1, 2 and 3 are 2 away and so too near, while 4 is 4 away and beyond the maximum of
    // 3. The search still completes; only the result is invalid.
    xRanged.SetMinDistance(2.5f);
    EXPECT_EQ(xRanged.Run(), STATUS_COMPLETE);
    EXPECT_EQ(xRanged.GetResult(), KELTO_INVALID_WAYPOINT_ID) << "nothing lies beyond 2.5 within 3";
    // Only the maximum changes; start, direction and minimum carry over to the second run, which
    // can now reach 4.
    xRanged.SetMaxDistance(10.0f);
    EXPECT_EQ(xRanged.Run(), STATUS_COMPLETE);
    EXPECT_EQ(xRanged.GetResult(), 4);
}
