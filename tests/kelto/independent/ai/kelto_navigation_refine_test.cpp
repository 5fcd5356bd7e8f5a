#include "kelto/independent/ai/kelto_navigation_refine.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"
#include "tests/kelto/independent/ai/kelto_ai_test_path.h"

using Kelto_Navigation::Path;
using Kelto_Navigation::PathPoint;
using Kelto_Navigation::PathPointNode;
using Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT;
using Kelto_Navigation::PATHPOINT_NO_LINK;
using Kelto_Navigation::STATUS_COMPLETE;
using Kelto_Navigation::STATUS_WORKING;
using kelto_ai_test::PathWaypoints;
using kelto_ai_test::WaypointDesc;

namespace
{
WaypointDesc RefineWaypoint(f32 x, f32 fRadius, std::vector<u16> ausTargets, u16 usFlags = 0,
                            std::vector<u16> ausLinkFlags = {})
{
    WaypointDesc w;
    w.xPosition = Kelto_Vector_3(x, 0.0f, 0.0f);
    w.fRadius = fRadius;
    w.ausTargets = std::move(ausTargets);
    w.usFlags = usFlags;
    w.ausLinkFlags = std::move(ausLinkFlags);
    return w;
}

std::vector<f32> PathXs(const Path& rxPath)
{
    std::vector<f32> af;
    for (const PathPointNode* p = rxPath.GetHead(); p; p = p->GetNext())
        af.push_back(p->GetValue().m_xPosition.x);
    return af;
}

// The waypoint standing at x (the tree renumbers them).
u16 RefineWaypointAt(f32 x)
{
    for (u16 u = 0; u < Kelto_AI_Navigation_System::GetNumberOfWaypoints(); ++u)
        if (Kelto_AI_Navigation_System::GetWaypoint(u)->GetPosition().x == x)
            return u;
    return KELTO_INVALID_WAYPOINT_ID;
}

PathPoint RefineWaypointPoint(u16 usWaypoint, u8 ucLink = PATHPOINT_NO_LINK)
{
    return PathPoint(usWaypoint, ucLink, PATHPOINT_FLAG_WAYPOINT,
                     Kelto_AI_Navigation_System::GetWaypoint(usWaypoint)->GetPosition());
}

class RefineTest : public kelto_ai_test::PathPoolTest
{
protected:
    // A straight line of waypoints every 2 m from x = 0, radius 2.5 (so that lines along it,
    // and 2 m above it, are covered), linked both ways; uFlaggedLink (from its waypoint to
    // the next) and uFlaggedWaypoint, counted along the line, carry the game-scene flags.
    static void InstallLine(u32 uCount, u32 uFlaggedWaypoint = 0xFFFF, u32 uFlaggedLink = 0xFFFF)
    {
        std::vector<WaypointDesc> ax;
        for (u32 u = 0; u < uCount; ++u)
        {
            std::vector<u16> aus, ausFlags;
            if (u > 0)
            {
                aus.push_back(u16(u - 1));
                ausFlags.push_back(u - 1 == uFlaggedLink ? 0x8 : 0);
            }
            if (u + 1 < uCount)
            {
                aus.push_back(u16(u + 1));
                ausFlags.push_back(u == uFlaggedLink ? 0x8 : 0);
            }
            ax.push_back(RefineWaypoint(2.0f * u, 2.5f, aus, u == uFlaggedWaypoint ? 0x20 : 0, ausFlags));
        }
        Install(ax, true);
    }
    static void AddLinePath(Path& rxPath, u32 uCount)
    {
        for (u32 u = 0; u < uCount; ++u)
            ASSERT_NE(rxPath.AddTail(RefineWaypointPoint(RefineWaypointAt(2.0f * u))), nullptr);
    }
    // A free start, the waypoints (each pointing at the next by its connection 0), a free goal.
    static void AddDiscPath(Path& rxPath, f32 fStart, const std::vector<u16>& ausWaypoints, f32 fGoal)
    {
        rxPath.AddTail(kelto_ai_test::FreePoint(fStart, 0, 0));
        for (size_t i = 0; i < ausWaypoints.size(); ++i)
            rxPath.AddTail(RefineWaypointPoint(ausWaypoints[i], i + 1 < ausWaypoints.size() ? 0 : PATHPOINT_NO_LINK));
        rxPath.AddTail(kelto_ai_test::FreePoint(fGoal, 0, 0));
    }
};
} // namespace

TEST_F(RefineTest, ShortPathsAndSmallWaypointsKeepTheirPoints)
{
    Install({RefineWaypoint(0, 0.25f, {}), RefineWaypoint(5, 0.25f, {})}, false);
    Kelto_Navigation::AnnotateRefineFunctor xRefine;
    Path xPath;
    xRefine.SetPath(&xPath);
    EXPECT_EQ(xRefine.Start(), Kelto_Navigation::STATUS_FAILED) << "an empty path";
    xPath.AddTail(kelto_ai_test::FreePoint(-5, 0, 0));
    EXPECT_TRUE(xRefine.ClearInvalidLinks());
    xPath.AddTail(kelto_ai_test::FreePoint(5, 0, 0));
    EXPECT_TRUE(xRefine.AnnotatePath());
    EXPECT_EQ(PathXs(xPath), (std::vector<f32>{-5, 5}));

    // A waypoint no larger than the clearance keeps its centre...
    xPath.RemoveAll();
    AddDiscPath(xPath, -5, {0}, 5);
    EXPECT_EQ(xRefine.Run(), STATUS_COMPLETE);
    EXPECT_EQ(PathXs(xPath), (std::vector<f32>{-5, 0, 5}));
    // ...unless it coincides with both neighbours.
    xPath.RemoveAll();
    AddDiscPath(xPath, 0, {0}, 0);
    EXPECT_EQ(xRefine.Run(), STATUS_COMPLETE);
    EXPECT_EQ(PathXs(xPath), (std::vector<f32>{0, 0}));
}

TEST_F(RefineTest, CentresBecomeEntryAndExitPointsAndMeetingDiscsShareAMidpoint)
{
    // 0 and 1 are 3 apart with radius 2: their discs shrunk by 0.25 meet; 2 stands apart.
    Install({RefineWaypoint(0, 2.0f, {1}), RefineWaypoint(3, 2.0f, {2}), RefineWaypoint(20, 2.0f, {})}, false);
    Path xPath;
    AddDiscPath(xPath, -10, {0, 1, 2}, 30);
    Kelto_Navigation::AnnotateRefineFunctor xRefine;
    xRefine.SetPath(&xPath);
    ASSERT_EQ(xRefine.Run(), STATUS_COMPLETE);
    // Entry of 0, the shared midpoint, exit of 1, entry and exit of 2.
    EXPECT_EQ(PathXs(xPath), (std::vector<f32>{-10, -1.75f, 1.5f, 4.75f, 18.25f, 21.75f, 30}));
    EXPECT_EQ(PathWaypoints(xPath), (std::vector<u16>{0xFFFF, 0, 1, 1, 2, 2, 0xFFFF}));
    for (const PathPointNode* p = xPath.GetHead(); p; p = p->GetNext())
    {
        EXPECT_EQ(p->GetValue().m_ucFlags, 0);
        EXPECT_EQ(p->GetValue().m_ucLinkIndex, PATHPOINT_NO_LINK);
    }
}

TEST_F(RefineTest, GameSceneWaypointsAndLinksAreNotCutAcross)
{
    const struct
    {
        const char* szCase;
        u16 usWaypointFlags;
        u16 usLinkFlags;
        std::vector<f32> afExpected;
    } axCases[] = {
        // 0's centre stays, and 1 is entered from it.
        {"game-scene waypoint", 0x20, 0, {-10, 0, 1.25f, 4.75f, 30}},
        // 0 is entered, but no exit towards 1 nor entry into 1 is placed.
        {"game-scene link", 0, 0x8, {-10, -1.75f, 0, 3, 4.75f, 30}},
    };
    for (const auto& c : axCases)
    {
        Install({RefineWaypoint(0, 2.0f, {1}, c.usWaypointFlags, {c.usLinkFlags}), RefineWaypoint(3, 2.0f, {})}, false);
        Path xPath;
        AddDiscPath(xPath, -10, {0, 1}, 30);
        Kelto_Navigation::AnnotateRefineFunctor xRefine;
        xRefine.SetPath(&xPath);
        ASSERT_EQ(xRefine.Run(), STATUS_COMPLETE) << c.szCase;
        EXPECT_EQ(PathXs(xPath), c.afExpected) << c.szCase;
    }

    // The shortcut walk stops before them too: a game-scene waypoint at x = 20, a game-scene
    // link from x = 20 to x = 22.
    for (const bool bLink : {false, true})
    {
        InstallLine(40, bLink ? 0xFFFF : 10, bLink ? 10 : 0xFFFF);
        Path xPath;
        AddLinePath(xPath, 40);
        Kelto_Navigation::ShortcutRefineFunctor xRefine;
        xRefine.SetPath(&xPath);
        const PathPointNode* pxFar = xRefine.FindFarthestDirectPoint(xPath.GetHead());
        EXPECT_EQ(pxFar->GetValue().m_xPosition.x, bLink ? 20.0f : 18.0f) << bLink;
    }
}

TEST_F(RefineTest, AShortcutProbeNeverLooksBeyondAHundred)
{
    InstallLine(76);
    Path xPath;
    AddLinePath(xPath, 76);
    Kelto_Navigation::ShortcutRefineFunctor xRefine;
    xRefine.SetPath(&xPath);
    const PathPointNode* pxFar = xRefine.FindFarthestDirectPoint(xPath.GetHead());
    EXPECT_GT(pxFar->GetValue().m_xPosition.x, 90.0f);
    EXPECT_LE(pxFar->GetValue().m_xPosition.x, 100.0f);
    // From a point off the covered ground nothing is direct.
    Path xOff;
    xOff.AddTail(kelto_ai_test::FreePoint(0, 0, 50));
    AddLinePath(xOff, 5);
    EXPECT_EQ(xRefine.FindFarthestDirectPoint(xOff.GetHead()), xOff.GetHead());
}

TEST_F(RefineTest, AShortcutStepOfOneOnlyShortcutsAndTheNextAnnotates)
{
    InstallLine(30);
    Path xPath;
    AddLinePath(xPath, 30);
    Kelto_Navigation::ShortcutRefineFunctor xRefine;
    xRefine.SetPath(&xPath);
    ASSERT_EQ(xRefine.Start(), STATUS_WORKING);
    EXPECT_EQ(xRefine.Step(1), STATUS_WORKING);
    // The whole line is direct: its two ends are left, not yet annotated.
    EXPECT_EQ(PathXs(xPath), (std::vector<f32>{0, 58}));
    EXPECT_EQ(xPath.GetHead()->GetValue().m_ucLinkIndex, PATHPOINT_NO_LINK);

    xPath.RemoveAll();
    AddLinePath(xPath, 3);
    ASSERT_EQ(xRefine.Start(), STATUS_WORKING);
    // A budget of 0 counts as 1: the middle point is skipped; then the annotation leaves the
    // two points as they are.
    EXPECT_EQ(xRefine.Step(0), STATUS_WORKING);
    EXPECT_EQ(xRefine.Step(1), STATUS_COMPLETE);
    EXPECT_EQ(PathXs(xPath), (std::vector<f32>{0, 4}));
    EXPECT_EQ(xRefine.Step(1), STATUS_COMPLETE) << "a finished refine stays finished";
}

TEST_F(RefineTest, ClearInvalidLinksKeepsOnlyIndicesThatLeadToTheNextWaypoint)
{
    // 1's connection 0 leads back to 0, its connection 1 on to 2.
    Install({RefineWaypoint(0, 1.0f, {1}), RefineWaypoint(2, 1.0f, {0, 2}), RefineWaypoint(4, 1.0f, {1})}, false);
    Path xPath;
    xPath.AddTail(RefineWaypointPoint(0, 0));
    xPath.AddTail(RefineWaypointPoint(1, 0));
    xPath.AddTail(RefineWaypointPoint(2, 0));
    xPath.AddTail(kelto_ai_test::FreePoint(5, 0, 0));
    Kelto_Navigation::AnnotateRefineFunctor xRefine;
    xRefine.SetPath(&xPath);
    EXPECT_TRUE(xRefine.ClearInvalidLinks());
    std::vector<u8> aucLinks;
    for (const PathPointNode* p = xPath.GetHead(); p; p = p->GetNext())
        aucLinks.push_back(p->GetValue().m_ucLinkIndex);
    EXPECT_EQ(aucLinks, (std::vector<u8>{0, 255, 255, 255}));

    // A waypoint point naming a waypoint that does not exist fails the refine.
    xPath.GetHead()->GetValue().m_usWaypointID = 40;
    xPath.GetHead()->GetValue().m_ucLinkIndex = 0;
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(xRefine.ClearInvalidLinks());
}
