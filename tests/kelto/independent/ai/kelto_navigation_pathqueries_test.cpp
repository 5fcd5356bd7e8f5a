/*
 * Checks the queries that run over a finished path: the nearest position with an optional advance
 * along the path, lengths, validation and membership. The position queries start at a current
 * point, search forward for the nearest segment, move the current point to that segment's first
 * node and then walk the advance from the projected position. The Update forms change the caller's
 * current point, while the Get forms work on a copy. For validation the tests bend the links of a
 * good path through an access helper, and they must mend them before the path is destroyed.
 */
#include "kelto/independent/ai/kelto_navigation_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/ai/kelto_ai_test_path.h"

using Kelto_Navigation::Path;
using Kelto_Navigation::PathPoint;
using Kelto_Navigation::PathPointNode;
using kelto_ai_test::AddPoints;
using kelto_ai_test::FreePoint;
using kelto_ai_test::PathPoolTest;

// Lets these tests break a path's links the way a faulty caller would.
template <> struct Kelto_LinkList_Access<PathPoint>
{
    // Writes one pointer only and leaves the neighbour's as it was, so a sound link takes a
    // SetNext and a SetPrev.
    static void SetNext(PathPointNode* pxNode, PathPointNode* pxNext) { pxNode->m_pxNext = pxNext; }
    static void SetPrev(PathPointNode* pxNode, PathPointNode* pxPrev) { pxNode->m_pxPrev = pxPrev; }
    static void SetTail(Path& rxPath, PathPointNode* pxTail) { rxPath.m_pxTail = pxTail; }
    // A node of the caller's, not of the pool.
    static PathPointNode MakeNode(const PathPoint& xPoint) { return PathPointNode(xPoint); }
};
typedef Kelto_LinkList_Access<PathPoint> PathLinks;

namespace
{
class PathQueryTest : public PathPoolTest
{
};

// The tolerance absorbs rounding from projections and is applied to each component separately.
void ExpectNear3(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Index 0 is the head. An index past the end gives null, for example index 1 in a path of one
// point.
PathPointNode* PathNodeAt(Path& rxPath, int iIndex)
{
    PathPointNode* p = rxPath.GetHead();
    while (p && iIndex-- > 0)
        p = p->GetNext();
    return p;
}
} // namespace

TEST_F(PathQueryTest, NearestPositionProjectsOntoTheSegmentBesideAndTiesGoToTheLaterOne)
{
    Path xPath;
    AddPoints(xPath, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    PathPointNode* pxCurrent = xPath.GetHead();
    Kelto_Vector_3 xOut;
    // Starts as the opposite of the expected answer, so that a query that never wrote it would
    // fail.
    bool bAtEnd = true;
    PathPointNode* pxOutPoint = nullptr;
    // (5, 0, 3) is 3 from the first segment but about 5.8 from the second, whose nearest point is
    // (10, 0, 0).
    Kelto_Navigation::UpdateNearestPositionOnPath(pxCurrent, Kelto_Vector_3(5, 0, 3), 0.0f, xOut, bAtEnd, &pxOutPoint);
    ExpectNear3(xOut, Kelto_Vector_3(5, 0, 0));
    EXPECT_EQ(pxCurrent, xPath.GetHead());
    EXPECT_EQ(pxOutPoint, xPath.GetHead());
    EXPECT_FALSE(bAtEnd);
    // The out point is optional. The search goes on from the current point left by the last call
    // and moves it to the second segment's first node.
    Kelto_Navigation::UpdateNearestPositionOnPath(pxCurrent, Kelto_Vector_3(15, 0, -3), 0.0f, xOut, bAtEnd);
    ExpectNear3(xOut, Kelto_Vector_3(15, 0, 0));
    EXPECT_EQ(pxCurrent, PathNodeAt(xPath, 1));

    // (8, 0, 2) lies 2 from both segments of the corner: the later one wins.
    Path xCorner;
    AddPoints(xCorner, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    pxCurrent = xCorner.GetHead();
    Kelto_Navigation::UpdateNearestPositionOnPath(pxCurrent, Kelto_Vector_3(8, 0, 2), 0.0f, xOut, bAtEnd);
    ExpectNear3(xOut, Kelto_Vector_3(10, 0, 2));
    EXPECT_EQ(pxCurrent, PathNodeAt(xCorner, 1));

    // The copy form answers the same and leaves the caller's point alone.
    PathPointNode* pxMine = xCorner.GetHead();
    Kelto_Navigation::GetNearestPositionOnPath(pxMine, Kelto_Vector_3(8, 0, 2), 0.0f, xOut, bAtEnd);
    ExpectNear3(xOut, Kelto_Vector_3(10, 0, 2));
    EXPECT_EQ(pxMine, xCorner.GetHead());
}

TEST_F(PathQueryTest, AdvanceWalksAlongThePathAndStopsAtTheTail)
{
    Path xPath;
    AddPoints(xPath, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    struct Case
    {
        f32 fAdvance;
        Kelto_Vector_3 xExpected;
        bool bAtEnd;
        int iOutPoint;
    };
    // (4, 0, 1) projects to (4, 0, 0), which leaves 6 on the first segment and 10 on the second.
    // An advance of 9 uses up the 6 and goes 3 into the second, giving (10, 0, 3). 16 lands
    // exactly on the tail: the end is reported, but the out point is still the last segment's
    // first node. Only an advance beyond the end makes it the tail.
    const Case axCases[] = {
        {0.0f, {4, 0, 0}, false, 0},   {3.0f, {7, 0, 0}, false, 0}, {9.0f, {10, 0, 3}, false, 1},
        {16.0f, {10, 0, 10}, true, 1}, {100.0f, {10, 0, 10}, true, 2},
    };
    for (const Case& c : axCases)
    {
        PathPointNode* pxCurrent = xPath.GetHead();
        PathPointNode* pxOutPoint = nullptr;
        Kelto_Vector_3 xOut;
        bool bAtEnd = !c.bAtEnd;
        Kelto_Navigation::UpdateNearestPositionOnPath(pxCurrent, Kelto_Vector_3(4, 0, 1), c.fAdvance, xOut, bAtEnd,
                                                      &pxOutPoint);
        ExpectNear3(xOut, c.xExpected);
        EXPECT_EQ(bAtEnd, c.bAtEnd) << c.fAdvance;
        EXPECT_EQ(pxOutPoint, PathNodeAt(xPath, c.iOutPoint)) << c.fAdvance;
        // The current point is where the position projects, not where the advance ends.
        EXPECT_EQ(pxCurrent, xPath.GetHead()) << c.fAdvance;
    }

    // No current point, and a current point on the tail, answer at once.
    PathPointNode* pxNone = nullptr;
    Kelto_Vector_3 xOut;
    bool bAtEnd = false;
    // Without a current point the position itself comes back, and the path counts as finished.
    Kelto_Navigation::UpdateNearestPositionOnPath(pxNone, Kelto_Vector_3(1, 2, 3), 5.0f, xOut, bAtEnd);
    EXPECT_EQ(xOut, Kelto_Vector_3(1, 2, 3));
    EXPECT_TRUE(bAtEnd);
    PathPointNode* pxTail = xPath.GetTail();
    // Set to the head beforehand to show that the early answer on the tail does not write the out
    // point.
    PathPointNode* pxUntouched = xPath.GetHead();
    bAtEnd = false;
    Kelto_Navigation::UpdateNearestPositionOnPath(pxTail, Kelto_Vector_3(1, 2, 3), 5.0f, xOut, bAtEnd, &pxUntouched);
    EXPECT_EQ(xOut, Kelto_Vector_3(10, 0, 10));
    EXPECT_TRUE(bAtEnd);
    EXPECT_EQ(pxTail, xPath.GetTail());
    EXPECT_EQ(pxUntouched, xPath.GetHead());
}

TEST_F(PathQueryTest, TheSearchLooksFiveAlongPastTheBestSegmentBeforeItGivesUp)
{
    // From (1, 0, 1.05) the first segment is near, the second farther than the start point;
    // a later stretch is nearer still.
    const Kelto_Vector_3 xMover(1.0f, 0.0f, 1.05f);
    struct Case
    {
        const char* szName;
        std::vector<Kelto_Vector_3> axPoints;
        Kelto_Vector_3 xExpected;
        int iCurrent;
    };
    // In both rows the first segment is 1.05 away and the second 2. In the short detour the third
    // segment is 0.95 away and wins. In the long one the third is 4.95 away and ends the search,
    // so the last stretch, only 0.45 away, is never reached.
    const Case axCases[] = {
        // The detour is 2 long: the stretch back is found.
        {"short detour", {{0, 0, 0}, {3, 0, 0}, {3, 0, 2}, {0, 0, 2}}, {1, 0, 2}, 2},
        // A 6-long detour used the look-ahead up; the next worse segment ends the search.
        {"long detour", {{0, 0, 0}, {3, 0, 0}, {3, 0, 6}, {1, 0, 6}, {1, 0, 1.5f}}, {1, 0, 0}, 0},
    };
    for (const Case& c : axCases)
    {
        Path xPath;
        AddPoints(xPath, c.axPoints);
        // With an advance of 0 the facing has nothing to scale, so both queries must find the same
        // place.
        for (bool bFacing : {false, true})
        {
            PathPointNode* pxCurrent = xPath.GetHead();
            Kelto_Vector_3 xOut;
            bool bAtEnd = false;
            if (bFacing)
                Kelto_Navigation::UpdateNearestPositionOnPathFacing(pxCurrent, xMover, Kelto_Matrix_3x3().SetIdentity(),
                                                                    0.0f, xOut, bAtEnd);
            else
                Kelto_Navigation::UpdateNearestPositionOnPath(pxCurrent, xMover, 0.0f, xOut, bAtEnd);
            ExpectNear3(xOut, c.xExpected);
            EXPECT_EQ(pxCurrent, PathNodeAt(xPath, c.iCurrent)) << c.szName << " facing " << bFacing;
        }
    }
}

TEST_F(PathQueryTest, FacingAwayAdvancesAThirdAsFar)
{
    Path xPath;
    AddPoints(xPath, {{0, 0, 0}, {0, 0, 10}});
    // The third column is the facing: +z along the path, -z away from it.
    const Kelto_Matrix_3x3 xToward = Kelto_Matrix_3x3().SetIdentity();
    // Half a turn about y, so the facing is (0, 0, -1).
    const Kelto_Matrix_3x3 xAway(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    // A quarter turn about y, so the facing is at right angles to the path.
    const Kelto_Matrix_3x3 xSideways(0, 0, 1, 0, 1, 0, -1, 0, 0);
    struct Case
    {
        const Kelto_Matrix_3x3* pxOrientation;
        f32 fExpectedZ;
    };
    // The position projects to z = 1 and the advance is 3. Along the path all of it counts (1 + 3
    // = 4), away from it a third (1 + 1 = 2) and sideways half (1 + 1.5 = 2.5). The scale is not a
    // straight blend of the two extremes, which would put sideways at 3.
    for (const Case& c : {Case{&xToward, 4.0f}, Case{&xAway, 2.0f}, Case{&xSideways, 2.5f}})
    {
        PathPointNode* pxCurrent = xPath.GetHead();
        Kelto_Vector_3 xOut;
        bool bAtEnd = true;
        Kelto_Navigation::UpdateNearestPositionOnPathFacing(pxCurrent, Kelto_Vector_3(0, 0, 1), *c.pxOrientation, 3.0f,
                                                            xOut, bAtEnd);
        ExpectNear3(xOut, Kelto_Vector_3(0, 0, c.fExpectedZ));
        EXPECT_FALSE(bAtEnd);
    }
    // The copy form leaves the current point alone.
    PathPointNode* pxMine = xPath.GetHead();
    Kelto_Vector_3 xOut;
    bool bAtEnd = false;
    // A third of 30 is 10, and 1 + 10 passes the end at 10, so the result is held at the tail.
    Kelto_Navigation::GetNearestPositionOnPathFacing(pxMine, Kelto_Vector_3(0, 0, 1), xAway, 30.0f, xOut, bAtEnd);
    ExpectNear3(xOut, Kelto_Vector_3(0, 0, 10));
    EXPECT_TRUE(bAtEnd);
    EXPECT_EQ(pxMine, xPath.GetHead());
}

TEST_F(PathQueryTest, LengthsAndTheNearestPointOfASegment)
{
    Path xEmpty;
    EXPECT_EQ(Kelto_Navigation::GetPathLength(xEmpty), 0.0f);
    Path xPath;
    AddPoints(xPath, {{0, 0, 0}, {3, 0, 4}, {3, 0, 10}});
    // The first segment is 5 long (3 across, 4 along z) and the second 6. Given a node instead of
    // a path, the length runs from that node to the tail.
    EXPECT_FLOAT_EQ(Kelto_Navigation::GetPathLength(xPath), 11.0f);
    EXPECT_FLOAT_EQ(Kelto_Navigation::GetPathLength(xPath.GetTail()->GetPrev()), 6.0f);
    EXPECT_EQ(Kelto_Navigation::GetPathLength(xPath.GetTail()), 0.0f);

    // The gap between the position and the path is never counted: on the tail the answer is 0
    // although the position is more than 10 away. Further down, the offset (-0.8, 0, 0.6) is at
    // right angles to the first segment, so the position projects to its middle and 2.5 + 6
    // remain.
    EXPECT_EQ(Kelto_Navigation::GetRemainingPathLength(xPath.GetTail(), Kelto_Vector_3(0, 0, 0)), 0.0f);
    EXPECT_EQ(Kelto_Navigation::GetRemainingPathLength(nullptr, Kelto_Vector_3(0, 0, 0)), 0.0f);
    // Beside the middle of the first segment: half of it is left, then the second.
    EXPECT_NEAR(Kelto_Navigation::GetRemainingPathLength(xPath.GetHead(), Kelto_Vector_3(1.5f - 0.8f, 0, 2 + 0.6f)),
                8.5f, 1e-5f);

    const Kelto_Vector_3 a(1, 2, 3);
    // A segment of no length must answer with its own point, since projecting onto it would divide
    // by a squared length of zero.
    EXPECT_EQ(Kelto_Navigation::NearestPointOnLineSegment(a, a, Kelto_Vector_3(9, 9, 9)), a);
    ExpectNear3(Kelto_Navigation::NearestPointOnLineSegment(a, Kelto_Vector_3(1, 2, 13), Kelto_Vector_3(5, 5, 8)),
                Kelto_Vector_3(1, 2, 8));
    // The projection is clamped to the segment, which runs from z = 3 to z = 13: z = -4 gives the
    // start and z = 40 below gives the end.
    ExpectNear3(Kelto_Navigation::NearestPointOnLineSegment(a, Kelto_Vector_3(1, 2, 13), Kelto_Vector_3(0, 0, -4)), a);
    ExpectNear3(Kelto_Navigation::NearestPointOnLineSegment(a, Kelto_Vector_3(1, 2, 13), Kelto_Vector_3(0, 0, 40)),
                Kelto_Vector_3(1, 2, 13));
}

TEST_F(PathQueryTest, ValidatePathFindsEachKindOfBrokenList)
{
    // These two nodes live on the stack, outside the loop, so they outlast the paths that link to
    // them. No path may still hold one when it is destroyed, as it would try to free it.
    PathPointNode xForeign = PathLinks::MakeNode(FreePoint(9, 9, 9));
    PathPointNode xLoneTail = PathLinks::MakeNode(FreePoint(8, 8, 8));
    struct Case
    {
        const char* szName;
        int iPoints;
        // Breaks the path of points a, b, c (as many as there are).
        std::function<void(Path&, PathPointNode*, PathPointNode*, PathPointNode*)> fnBreak;
        // Null where the path is expected to be valid.
        const char* szReport;
    };
    const Case axCases[] = {
        {"empty", 0, nullptr, nullptr},
        {"one point", 1, nullptr, nullptr},
        {"three points", 3, nullptr, nullptr},
        {"missing tail", 3, [](Path& p, PathPointNode*, PathPointNode*, PathPointNode*) { PathLinks::SetTail(p, nullptr); },
         "Path Validation Error: Path has valid first point, but last point is missing.\n"},
        {"head with a predecessor", 3,
         [&](Path&, PathPointNode* a, PathPointNode*, PathPointNode*) { PathLinks::SetPrev(a, &xForeign); },
         "Path Validation Error: First path point has a valid previous pointer!\n"},
        {"tail with a successor", 3,
         [&](Path&, PathPointNode*, PathPointNode*, PathPointNode* c) { PathLinks::SetNext(c, &xForeign); },
         "Path Validation Error: Last path point has a valid next pointer.\n"},
        {"broken back link", 3,
         [](Path&, PathPointNode* a, PathPointNode*, PathPointNode* c) { PathLinks::SetPrev(c, a); },
         "Path Validation Error: Next->Prev doesn't point to this node.\n"},
        {"a node not from the pool", 3,
         [&](Path&, PathPointNode* a, PathPointNode*, PathPointNode* c) {
             // Linked correctly in both directions, so that membership of the pool is the only
             // thing wrong.
             PathLinks::SetNext(a, &xForeign);
             PathLinks::SetPrev(&xForeign, a);
             PathLinks::SetNext(&xForeign, c);
             PathLinks::SetPrev(c, &xForeign);
         },
         "Path Validation Error: Next node not allocated from mempool.\n "},
        {"a cycle", 3,
         [&](Path& p, PathPointNode*, PathPointNode* b, PathPointNode* c) {
             // The back link is broken here as well, because b still points back at a, yet the
             // cycle is the one fault reported. A walk that only followed next pointers would
             // never end.
             PathLinks::SetNext(c, b);
             // A tail without a successor; with c as the tail, its next pointer would be reported
             // before the cycle.
             PathLinks::SetTail(p, &xLoneTail);
         },
         "Path Validation Error: Cycle in path.\n"},
    };
    for (const Case& c : axCases)
    {
        Path xPath;
        for (int i = 0; i < c.iPoints; ++i)
            ASSERT_NE(xPath.AddTail(FreePoint(f32(i), 0, 0)), nullptr);
        // Null where the path is too short; the rows that break something have three points.
        PathPointNode* a = PathNodeAt(xPath, 0);
        PathPointNode* b = PathNodeAt(xPath, 1);
        PathPointNode* t = PathNodeAt(xPath, 2);
        // Kept from before the break, because some rows replace the tail.
        PathPointNode* pxTail = xPath.GetTail();
        if (c.fnBreak)
            c.fnBreak(xPath, a, b, t);
        // Made after the path is broken, so that it counts the reports of the validation alone.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(Kelto_Navigation::ValidatePath(xPath), c.szReport == nullptr) << c.szName;
        if (c.szReport)
        {
            // Exactly one, so validation has to stop at the first fault it finds.
            EXPECT_EQ(xAsserts.Count(), 1u) << c.szName;
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << c.szName << ": " << xAsserts.Text();
        }
        else
        {
            EXPECT_EQ(xAsserts.Count(), 0u) << c.szName;
        }
        // Mended, so that the path frees what it holds.
        if (c.iPoints == 3)
        {
            // Restores every pointer a row may have changed, whichever row it was; on an intact
            // path this changes nothing.
            PathLinks::SetPrev(a, nullptr);
            PathLinks::SetNext(a, b);
            PathLinks::SetPrev(b, a);
            PathLinks::SetNext(b, t);
            PathLinks::SetPrev(t, b);
            PathLinks::SetNext(t, nullptr);
            PathLinks::SetTail(xPath, pxTail);
        }
        // Confirms that the mending worked before the destructor follows the links.
        EXPECT_TRUE(Kelto_Navigation::ValidatePath(xPath)) << c.szName;
    }
}

TEST_F(PathQueryTest, IsPointInPathWalksThePathAndReportsAForeignPoint)
{
    Path xPath, xOther;
    AddPoints(xPath, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    AddPoints(xOther, {{5, 0, 0}});
    PathPointNode xForeign = PathLinks::MakeNode(FreePoint(9, 9, 9));
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(Kelto_Navigation::IsPointInPath(xPath, xPath.GetTail()));
    EXPECT_TRUE(Kelto_Navigation::IsPointInPath(xPath, xPath.GetHead()->GetNext()));
    // This node comes from the pool but belongs to another path. That is an ordinary no, and so is
    // null: neither is reported.
    EXPECT_FALSE(Kelto_Navigation::IsPointInPath(xPath, xOther.GetHead()));
    EXPECT_FALSE(Kelto_Navigation::IsPointInPath(xPath, nullptr));
    // Checked before the foreign node is tried, because that call does report.
    EXPECT_EQ(xAsserts.Count(), 0u);
    EXPECT_FALSE(Kelto_Navigation::IsPointInPath(xPath, &xForeign));
    EXPECT_TRUE(xAsserts.Has("Path Validation Error: Point To Test is not allocated by pathpoint mempool.\n"));
}
