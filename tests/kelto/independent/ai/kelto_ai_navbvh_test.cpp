/*
 * Checks the tree over the navigation waypoints, from building and renumbering to the box, ray and
 * nearest-waypoint queries and the straight-line coverage that rests on them. Building puts the
 * waypoints in leaf order, so ids can change and connections have to follow, which the tests
 * verify by position instead of by id. Queries hand each item found to a visitor's VisitNode.
 * Other cases cover allocation failure during renumbering, a stored tree too deep for the walk's
 * stack, and the ray and cylinder arithmetic.
 */
#include "kelto/independent/ai/kelto_ai_navbvh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"

using kelto_ai_test::NavigationGraphTest;
using kelto_ai_test::WaypointDesc;

namespace
{
// A visitor that keeps each id it is handed, in visiting order and with any repeats, so a test can
// see exactly what a query reached.
struct NavBVHItems
{
    std::vector<u32> auItems;
    void VisitNode(u32 uItem) { auItems.push_back(uItem); }
};

// Twenty waypoints in a shuffled order along x, each joined to its neighbours in x.
std::vector<WaypointDesc> NavBVHTwenty()
{
    // ausSlot gives each waypoint's place along x and ausAtSlot is its inverse. Waypoint 0 is in
    // slot 13, so x is 39 and its targets are 16 and 14, the waypoints in slots 12 and 14.
    const u16 ausSlot[20] = {13, 2, 17, 8, 0, 19, 5, 11, 3, 15, 7, 1, 18, 9, 14, 4, 12, 6, 16, 10};
    u16 ausAtSlot[20];
    for (u16 u = 0; u < 20; ++u)
        ausAtSlot[ausSlot[u]] = u;
    std::vector<WaypointDesc> ax(20);
    for (u16 u = 0; u < 20; ++u)
    {
        // Slots are 3 apart, so every x is different and a position identifies its waypoint after
        // renumbering.
        ax[u].xPosition = Kelto_Vector_3(3.0f * ausSlot[u], 0.0f, (f32)(u % 3));
        // The two ends of the row have one neighbour and the others two, which gives 38
        // connections and at least one per waypoint.
        if (ausSlot[u] > 0)
            ax[u].ausTargets.push_back(ausAtSlot[ausSlot[u] - 1]);
        if (ausSlot[u] < 19)
            ax[u].ausTargets.push_back(ausAtSlot[ausSlot[u] + 1]);
    }
    return ax;
}

class NavigationBVHTest : public NavigationGraphTest
{
};
} // namespace

TEST_F(NavigationBVHTest, ThreeWaypointsBuildOneNodeAndKeepTheirIds)
{
    std::vector<WaypointDesc> ax(3);
    for (u16 u = 0; u < 3; ++u)
        ax[u].xPosition = Kelto_Vector_3(10.0f - 5.0f * u, 0.0f, 0.0f);
    Install(ax);
    const Kelto_StaticBVH& xBVH = Kelto_AI_Navigation_System::GetWaypointBVH();
    ASSERT_EQ(xBVH.GetNumberOfNodes(), 1u);
    const Kelto_StaticBVH_Node& xNode = xBVH.GetNodes()[0];
    for (int j = 0; j < 3; ++j)
    {
        // A leaf child holds an item count and the id of its first item. Three waypoints fit one
        // node with one item per child, so leaf order equals the given order and no id moves.
        EXPECT_EQ(xNode.GetChildItemCount(j), 1u);
        EXPECT_EQ(xNode.GetChildIndex(j), (u32)j);
        Kelto_Bounding_Box xBox;
        xNode.GetChildBox(j, xBox);
        // The cube of radius 1 about the waypoint.
        EXPECT_EQ(xBox, Kelto_Bounding_Box(9.0f - 5.0f * j, 11.0f - 5.0f * j, -1.0f, 1.0f, -1.0f, 1.0f));
    }
    // An empty child is a zero word, and the root at index 0 is never anyone's child, so zero
    // cannot be mistaken for a link.
    EXPECT_EQ(xNode.m_auChildren[3], 0u);
    for (u16 u = 0; u < 3; ++u)
        EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypoint(u)->GetPosition(), ax[u].xPosition);
}

TEST_F(NavigationBVHTest, TwentyWaypointsRenumberToLeafOrderWithTheirConnections)
{
    const std::vector<WaypointDesc> ax = NavBVHTwenty();
    Install(ax);
    ASSERT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), 20);
    // Finds the id a waypoint had before the build by exact position, or 0xFFFF when no place
    // matches.
    const auto fnOldID = [&](const Kelto_Vector_3& p) {
        for (u16 u = 0; u < 20; ++u)
            if (ax[u].xPosition == p)
                return u;
        return (u16)0xFFFF;
    };
    // Every old waypoint once, with its connections to the same places, in storage order.
    std::set<u16> asSeen;
    // The running total of connections so far. Each waypoint's connections must start there, which
    // shows that they are stored back to back in the new id order without gaps.
    u32 uOffset = 0;
    for (u16 u = 0; u < 20; ++u)
    {
        const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(u);
        const u16 usOld = fnOldID(pxWaypoint->GetPosition());
        ASSERT_NE(usOld, 0xFFFF);
        // A set drops repeats, so reaching 20 entries proves that no waypoint was lost or copied.
        asSeen.insert(usOld);
        ASSERT_EQ(pxWaypoint->GetNumConnections(), ax[usOld].ausTargets.size());
        ASSERT_NE(pxWaypoint->GetConnection(0), nullptr);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetConnectionIndex(pxWaypoint->GetConnection(0)), (s32)uOffset);
        for (u32 k = 0; k < pxWaypoint->GetNumConnections(); ++k)
        {
            const Kelto_AI_NavVertex* pxTarget = pxWaypoint->GetConnectedWaypoint(k);
            ASSERT_NE(pxTarget, nullptr);
            // Target k is compared by place, since its id may have changed; the order within a
            // waypoint's list has to stay the same.
            EXPECT_EQ(pxTarget->GetPosition(), ax[ax[usOld].ausTargets[k]].xPosition);
        }
        uOffset += pxWaypoint->GetNumConnections();
    }
    EXPECT_EQ(asSeen.size(), 20u);
    EXPECT_EQ(uOffset, Kelto_AI_Navigation_System::GetNumberOfConnections());
    // Leaves hold consecutive ids, each leaf's box around its waypoints.
    const Kelto_StaticBVH& xBVH = Kelto_AI_Navigation_System::GetWaypointBVH();
    std::vector<u32> auFromLeaves;
    for (u32 n = 0; n < xBVH.GetNumberOfNodes(); ++n)
        for (int j = 0; j < 4; ++j)
        {
            const Kelto_StaticBVH_Node& xNode = xBVH.GetNodes()[n];
            Kelto_Bounding_Box xBox;
            xNode.GetChildBox(j, xBox);
            // Inner and empty children have an item count of 0, so this loop passes over them and
            // only leaves contribute ids.
            for (u32 k = 0; k < xNode.GetChildItemCount(j); ++k)
            {
                auFromLeaves.push_back(xNode.GetChildIndex(j) + k);
                EXPECT_TRUE(xBox.Contains(Kelto_AI_Navigation_System::GetWaypoint((u16)(xNode.GetChildIndex(j) + k))->GetPosition()));
            }
        }
    // After sorting, the ids must be exactly 0 to 19: a missing id or one held by two leaves would
    // break the sequence.
    std::sort(auFromLeaves.begin(), auFromLeaves.end());
    ASSERT_EQ(auFromLeaves.size(), 20u);
    for (u32 u = 0; u < 20; ++u)
        EXPECT_EQ(auFromLeaves[u], u);
    // Every query finds its waypoint under its new id.
    for (u16 u = 0; u < 20; ++u)
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(Kelto_AI_Navigation_System::GetWaypoint(u)->GetPosition(),
                                                                  Kelto_Navigation::s_xDefaultTestParams),
                  u);
}

TEST_F(NavigationBVHTest, BoxesTouchingAFaceAndRaysAlongAnAxisFindTheirWaypoint)
{
    std::vector<WaypointDesc> ax(2);
    ax[0].xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    ax[1].xPosition = Kelto_Vector_3(0.0f, 0.0f, 20.0f);
    Install(ax);
    struct BoxCase
    {
        const char* szName;
        Kelto_Bounding_Box xBox;
        std::vector<u32> auItems;
    };
    // Each waypoint fills a cube of one unit either way, and touching counts as overlap: a box
    // sharing just the corner (-1, 1, -1) still finds waypoint 0.
    const BoxCase axBoxes[] = {
        {"touching the face x = 1", Kelto_Bounding_Box(1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f), {0}},
        {"touching a corner", Kelto_Bounding_Box(-2.0f, -1.0f, 1.0f, 2.0f, -2.0f, -1.0f), {0}},
        {"just apart", Kelto_Bounding_Box(1.001f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f), {}},
        {"around both", Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 30.0f), {0, 1}},
    };
    for (const BoxCase& c : axBoxes)
    {
        SCOPED_TRACE(c.szName);
        NavBVHItems xItems;
        Kelto_AI_Navigation_System::QueryBox(c.xBox, xItems);
        // The order of visits is no part of the contract, so both sides are compared sorted.
        std::sort(xItems.auItems.begin(), xItems.auItems.end());
        EXPECT_EQ(xItems.auItems, c.auItems);
    }
    struct RayCase
    {
        const char* szName;
        Kelto_Vector_3 xOrigin;
        Kelto_Vector_3 xDirection;
        f32 fLength;
        std::vector<u32> auItems;
    };
    // These directions have two zero components, so on those axes the origin alone decides: y = 1
    // lies on the face and counts, y = 3 does not. Along x the cube starts 4 units from the origin
    // at -5, so a length of 3.9 misses and 5 hits.
    const RayCase axRays[] = {
        {"from a face, away along x", Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), 5.0f, {0}},
        {"towards it along x", Kelto_Vector_3(-5.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), 5.0f, {0}},
        {"stopping short", Kelto_Vector_3(-5.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), 3.9f, {}},
        {"beside it along x", Kelto_Vector_3(-5.0f, 3.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), 10.0f, {}},
        {"on the face plane y = 1", Kelto_Vector_3(-5.0f, 1.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), 10.0f, {0}},
        {"along z through both", Kelto_Vector_3(0.5f, 0.5f, -5.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 30.0f, {0, 1}},
    };
    for (const RayCase& c : axRays)
    {
        SCOPED_TRACE(c.szName);
        NavBVHItems xItems;
        Kelto_AI_Navigation_System::QueryRay(c.xOrigin, c.xDirection, c.fLength, xItems);
        std::sort(xItems.auItems.begin(), xItems.auItems.end());
        EXPECT_EQ(xItems.auItems, c.auItems);
    }
}

TEST_F(NavigationBVHTest, RenumberingThatCannotAllocateKeepsTheOldNumbering)
{
    // Large enough that each array outweighs what the report itself allocates.
    const u32 N = 4000;
    std::vector<WaypointDesc> ax(N);
    for (u32 u = 0; u < N; ++u)
    {
        ax[u].xPosition = Kelto_Vector_3(0.1f * (f32)u, 0.0f, 0.0f);
        // A ring: each waypoint leads to the next and the previous. Adding N before subtracting 1
        // avoids unsigned wrap at u = 0, where 0 - 1 would give 4294967295 % 4000 = 3295 instead
        // of 3999.
        ax[u].ausTargets = {(u16)((u + 1) % N), (u16)((u + N - 1) % N)};
    }
    Install(ax, false);
    std::vector<u32> auReverse(N);
    // Reversing is its own inverse, so the order means the same whether it is read as old to new
    // or new to old.
    for (u32 u = 0; u < N; ++u)
        auReverse[u] = N - 1 - u;
    // Checks both positions and link targets, since a renumbering that stopped halfway could leave
    // one translated and the other not. The ASSERT macros leave just this lambda, which keeps a
    // failure to one message instead of thousands.
    const auto fnUnchanged = [&]() {
        for (u32 u = 0; u < N; ++u)
        {
            ASSERT_EQ(Kelto_AI_Navigation_System::GetWaypoint((u16)u)->GetPosition(), ax[u].xPosition) << u;
            ASSERT_EQ(Kelto_AI_Navigation_System::GetWaypoint((u16)u)->GetConnection(0)->GetTarget(), ax[u].ausTargets[0]) << u;
        }
    };
    // Room for small allocations such as the report's own, yet less than the smallest array: the
    // translation array alone takes 4000 * 2 = 8000 bytes.
    const size_t uMargin = 6000;
    const size_t uTranslation = N * sizeof(u16);
    const size_t uWaypoints = N * sizeof(Kelto_AI_NavVertex);
    struct Case
    {
        const char* szName;
        size_t uAllowed; // bytes above what is in use
        const char* szReport;
    };
    // Each limit pays for the arrays that come earlier and adds the margin, so the next array is
    // the one that fails. This relies on the order translation, waypoints, links.
    const Case axCases[] = {
        {"no translation array", uMargin, "Kelto_AI_Nav_BVHCreator::ReorderItems - could not create new translation array"},
        {"no waypoint array", uTranslation + uMargin,
         "Kelto_AI_Navigation_System::TranslateWaypointData - could not create new waypoint array"},
        {"no link array", uTranslation + uWaypoints + uMargin,
         "Kelto_AI_Navigation_System::TranslateWaypointData - could not create new link array"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        Kelto_MemoryManagement_SetMaxMemToAllocate(Kelto_MemoryManagement_GetCurrentBytes() + c.uAllowed);
        Kelto_AI_Nav_BVHCreator().ReorderItems(auReverse.data());
        // Lifts the limit before the checks, because composing their messages allocates too.
        Kelto_MemoryManagement_SetMaxMemToAllocate(0);
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        fnUnchanged();
    }
    // With the memory there, the same order renumbers.
    Kelto_AI_Nav_BVHCreator().ReorderItems(auReverse.data());
    EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypoint(0)->GetPosition(), ax[N - 1].xPosition);
    EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypoint((u16)(N - 1))->GetPosition(), ax[0].xPosition);
    // Old waypoint N - 1 led to old 0, now N - 1, and to old N - 2, now 1.
    EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypoint(0)->GetConnection(0)->GetTarget(), N - 1);
    EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypoint(0)->GetConnection(1)->GetTarget(), 1);
}

TEST_F(NavigationBVHTest, AStoredTreeDeeperThanTheStackIsWalkedWithoutOverflow)
{
    std::vector<WaypointDesc> ax(1);
    Install(ax, false);
    // A spine of 60 nodes; each also has three side nodes holding waypoint 0, pushed before
    // the spine goes on, so the walk's stack grows by three a level.
    const u32 uLevels = 60;
    // Four nodes per level plus a closing one, 241 in all. Node 4k is the spine at level k, 4k + 1
    // to 4k + 3 are its side nodes, and node 240 ends the spine.
    std::vector<Kelto_StaticBVH_Node> axNodes(4 * uLevels + 1);
    const Kelto_Bounding_Box xAll(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    for (Kelto_StaticBVH_Node& xNode : axNodes)
        for (int j = 0; j < 4; ++j)
        {
            xNode.SetChildEmpty(j);
            // The nodes go to the stream as raw bytes, so these words are set explicitly as well.
            xNode.m_auZero[j] = 0;
        }
    for (u32 k = 0; k < uLevels; ++k)
    {
        for (int j = 0; j < 3; ++j)
        {
            // A child word holds an index above the low 8 bits and an item count in them. A count
            // of 0 makes it a link to another node, here a side node.
            axNodes[4 * k].SetChild(j, xAll, (4 * k + 1 + j) << 8);
            // Item index 0 with a count of 1: a leaf holding waypoint 0.
            axNodes[4 * k + 1 + j].SetChild(0, xAll, (0u << 8) | 1u);
        }
        // The spine continues in the last child, after the three side nodes, which is what makes
        // the stack fill up.
        axNodes[4 * k].SetChild(3, xAll, (4 * (k + 1)) << 8);
    }
    axNodes.back().SetChild(0, xAll, 1u);
    Kelto_Chunk_Memory_Stream xOut(1024, true);
    xOut << 2u << (u32)axNodes.size() << 0u;
    xOut.Write((u32)(axNodes.size() * sizeof(Kelto_StaticBVH_Node)), axNodes.data());
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    ASSERT_TRUE(Kelto_AI_Navigation_System::GetWaypointBVH().ReadFromChunkStream(xIn, 1));

    Kelto_TestAssertCapture xReports;
    NavBVHItems xItems;
    Kelto_AI_Navigation_System::QueryBox(xAll, xItems);
    EXPECT_GT(xItems.auItems.size(), 0u);
    // The tree has 3 * 60 + 1 = 181 leaves and all of them touch the query box, so fewer items
    // means that the walk dropped children when its stack was full, and more than 0 that it still
    // did useful work.
    EXPECT_LT(xItems.auItems.size(), 3 * uLevels + 1);
    NavBVHItems xRayItems;
    Kelto_AI_Navigation_System::QueryRay(Kelto_Vector_3(-5.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), 10.0f,
                                         xRayItems);
    // The ray crosses the same box at every node, so it should drop the same children as the box
    // query.
    EXPECT_EQ(xRayItems.auItems.size(), xItems.auItems.size());
    // Once for the run, not once a query.
    EXPECT_LE(xReports.Count(), 1u) << xReports.Text();
    EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                                               Kelto_Navigation::s_xDefaultTestParams),
              0);
}

TEST(NavigationCylinder, RayIntersectsCylinderCases)
{
    // The cylinder from the origin along +y, 2 high with radius 1.
    const Kelto_Vector_3 C(0.0f, 0.0f, 0.0f);
    const Kelto_Vector_3 A(0.0f, 1.0f, 0.0f);
    // Entry and exit are fractions of the segment, not distances: from y = -1 over 4 units the
    // discs at 0 and 2 are met at 0.25 and 0.75.
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xOrigin;
        Kelto_Vector_3 xSegment;
        bool bHit;
        f32 fEntry;
        f32 fExit;
    };
    // The exit is not cut off at the segment's end, hence 1.5 for the downward case, but the entry
    // is never below 0: starting on the axis gives 0, though the line enters the side at -0.25. In
    // the slanted case x reaches the side at 0.5 and y reaches 2 at 0.75.
    const Case axCases[] = {
        {"a tangent line touches once", Kelto_Vector_3(-5.0f, 1.0f, 1.0f), Kelto_Vector_3(10.0f, 0.0f, 0.0f), true, 0.5f, 0.5f},
        {"through both discs", Kelto_Vector_3(0.0f, -1.0f, 0.0f), Kelto_Vector_3(0.0f, 4.0f, 0.0f), true, 0.25f, 0.75f},
        {"down through the end disc, out past the segment", Kelto_Vector_3(0.5f, 3.0f, 0.0f),
         Kelto_Vector_3(0.0f, -2.0f, 0.0f), true, 0.5f, 1.5f},
        {"in through the side, out through a disc", Kelto_Vector_3(-2.0f, 0.5f, 0.0f), Kelto_Vector_3(2.0f, 2.0f, 0.0f),
         true, 0.5f, 0.75f},
        {"starting inside", Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(4.0f, 0.0f, 0.0f), true, 0.0f, 0.25f},
        {"beside it", Kelto_Vector_3(-5.0f, 1.0f, 3.0f), Kelto_Vector_3(10.0f, 0.0f, 0.0f), false, 0.0f, 0.0f},
        {"behind the start", Kelto_Vector_3(5.0f, 1.0f, 0.0f), Kelto_Vector_3(10.0f, 0.0f, 0.0f), false, 0.0f, 0.0f},
        {"above the end disc", Kelto_Vector_3(-5.0f, 3.0f, 0.0f), Kelto_Vector_3(10.0f, 0.0f, 0.0f), false, 0.0f, 0.0f},
        {"along the axis outside the radius", Kelto_Vector_3(2.0f, -1.0f, 0.0f), Kelto_Vector_3(0.0f, 4.0f, 0.0f), false,
         0.0f, 0.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Starting from -1 shows that a miss writes 0 to both outputs.
        f32 fEntry = -1.0f, fExit = -1.0f;
        EXPECT_EQ(Kelto_Navigation::RayIntersectsCylinder(c.xOrigin, c.xSegment, C, A, 2.0f, 1.0f, fEntry, fExit), c.bHit);
        EXPECT_NEAR(fEntry, c.fEntry, 1.0e-5f);
        EXPECT_NEAR(fExit, c.fExit, 1.0e-5f);
    }
}

TEST_F(NavigationBVHTest, StraightLineCoverage)
{
    struct Case
    {
        const char* szName;
        // A compact row: x gives the place, y the radius and z the flags. A u16 flag value
        // survives the trip through a float exactly.
        std::vector<Kelto_Vector_3> axWaypoints; // x, radius, flags
        Kelto_Vector_3 xFrom;
        Kelto_Vector_3 xTo;
        bool bCovered;
    };
    // Covered means that accepted cylinders span the segment without a gap. Radius 1 at 0 and 5
    // leaves x from 1 to 4 open, while radius 2 at 0 and 3 overlaps between 1 and 2. In the "high
    // above" case only y differs from a covered line, so the height decides.
    const Case axCases[] = {
        {"inside one cylinder", {{0.0f, 3.0f, 0.0f}}, Kelto_Vector_3(-1, 0, 0), Kelto_Vector_3(1, 0, 0), true},
        {"a gap in the middle", {{0.0f, 1.0f, 0.0f}, {5.0f, 1.0f, 0.0f}}, Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(5, 0, 0), false},
        {"two overlapping", {{0.0f, 2.0f, 0.0f}, {3.0f, 2.0f, 0.0f}}, Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(3, 0, 0), true},
        {"starting outside", {{5.0f, 3.0f, 0.0f}}, Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(5, 0, 0), false},
        {"high above the waypoint", {{0.0f, 3.0f, 0.0f}}, Kelto_Vector_3(-1, -10, 0), Kelto_Vector_3(1, -10, 0), false},
        {"on a waypoint the params refuse", {{0.0f, 3.0f, Kelto_AI_NavVertex::FLAG_GAMESCENE}}, Kelto_Vector_3(-1, 0, 0),
         Kelto_Vector_3(1, 0, 0), false},
        {"a point inside", {{0.0f, 3.0f, 0.0f}}, Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(1, 0, 0), true},
        {"nothing there", {}, Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(2, 0, 0), false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<WaypointDesc> ax(c.axWaypoints.size());
        for (size_t i = 0; i < ax.size(); ++i)
        {
            ax[i].xPosition = Kelto_Vector_3(c.axWaypoints[i].x, 0.0f, 0.0f);
            ax[i].fRadius = c.axWaypoints[i].y;
            ax[i].usFlags = (u16)c.axWaypoints[i].z;
        }
        Install(ax);
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_AI_Navigation_System::IsStraightLineCovered(c.xFrom, c.xTo, Kelto_Navigation::s_xDefaultTestParams),
                  c.bCovered);
        // Not being covered is an ordinary answer, and so are an empty graph and a segment of zero
        // length: none of them may report.
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    {
        SCOPED_TRACE("the 129th accepted waypoint");
        // 130 waypoints 0.01 apart, all near the ray, give the helper two more than the 128 hits
        // it can hold.
        std::vector<WaypointDesc> ax(130);
        for (size_t i = 0; i < ax.size(); ++i)
            ax[i].xPosition = Kelto_Vector_3(0.01f * (f32)i, 0.0f, 0.0f);
        Install(ax);
        Kelto_AI_Navigation_System::SetWaypointingDistance(0.5f);
        Kelto_TestAssertCapture xReports;
        const Kelto_Vector_3 xFrom(0.0f, 0.0f, 0.0f), xTo(1.0f, 0.0f, 0.0f);
        // The helper takes a start and an offset, not two end points.
        Kelto_Navigation::LineSegmentHelper xHelper(xFrom, xTo - xFrom, Kelto_Navigation::s_xDefaultTestParams);
        // The query reaches beyond the segment at both ends, from x = -0.55 to 1.55, so that all
        // the waypoints are offered to the helper.
        Kelto_AI_Navigation_System::QueryRay(Kelto_Vector_3(-0.55f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), 2.1f,
                                             xHelper);
        EXPECT_EQ(xHelper.GetNumHits(), 128u);
        EXPECT_TRUE(xReports.Has("LineSegmentHelper::VisitNode - run out of hit space")) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        // Losing hits need not change the answer: the cylinders overlap so heavily that the 128
        // kept still span the segment from 0 to 1.
        EXPECT_TRUE(xHelper.IsCovered());
        EXPECT_TRUE(Kelto_AI_Navigation_System::IsStraightLineCovered(xFrom, xTo, Kelto_Navigation::s_xDefaultTestParams));
    }
}
