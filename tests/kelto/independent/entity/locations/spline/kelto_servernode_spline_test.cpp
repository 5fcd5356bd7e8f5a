/*
 * Feeds hand-built chunk bytes to a server spline node and checks what it then samples, reports
 * and writes. SplinePart lays out the bytes for a chosen version, ReadInto passes them to a fresh
 * node and returns how many bytes were left unread, and Written gives the node's own output for
 * comparison. Sampling cases mostly share the curve from Bend, whose cumulative lengths are 0, 10
 * and 20, so expected positions can be worked out by hand. Where a report is expected, a
 * Kelto_TestAssertCapture is created before the call that raises it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"
#include "tests/kelto/independent/entity/locations/spline/kelto_spline_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_node_test;
using namespace kelto_spline_test;

namespace
{
typedef NodeFixture SplineNodeTest;

// The limit applies to the squared distance, so points less than 0.001 apart count as equal.
bool NearServernodeSpline(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    return (a - b).MagnitudeSquared() < 1e-6f;
}

// Compares component by component, so q and -q differ here although they stand for the same
// rotation. Expected values must therefore carry the sign the spline returns.
bool NearServernodeSpline(const Kelto_Quat& a, const Kelto_Quat& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f &&
           std::fabs(a.w - b.w) < 1e-5f;
}

// Three real points along x then z, 10 apart, each turned a little more about y.
Curve Bend()
{
    Curve x = Straight({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    // A quaternion holds the sine and cosine of half the angle, so 0.25 is a turn of 0.5 radians
    // at the middle point, and the 0.5 used for the last point is a turn of 1 radian.
    const float s = std::sin(0.25f), c = std::cos(0.25f);
    x.axOrientations = {{0, 0, 0, 1}, {0, s, 0, c}, {0, std::sin(0.5f), 0, std::cos(0.5f)}};
    return x;
}

TEST_F(SplineNodeTest, DistancesAreClampedToTheCurveAndOnlyTheOrientedFormSaysSo)
{
    Kelto_TestBytes b;
    SplinePart(b, 7, Bend());
    Kelto_ServerNode_Spline xSpline(5901);
    ASSERT_EQ(ReadInto(xSpline, b.Get()), 0u);
    ASSERT_FLOAT_EQ(xSpline.GetTotalLength(), 20.0f);

    // The position is clamped in both forms, but the returned distance is clamped only when an
    // orientation is asked for. At 25 on a curve 20 long, both give the end point (10, 0, 10), yet
    // the oriented call returns 20 and the plain one 25.
    struct Case
    {
        float fDistance;
        bool bOriented;
        Kelto_Vector_3 xPosition;
        float fReturned;
    } axCases[] = {
        {-5.0f, true, Kelto_Vector_3(0, 0, 0), 0.0f},   {-5.0f, false, Kelto_Vector_3(0, 0, 0), -5.0f},
        {25.0f, true, Kelto_Vector_3(10, 0, 10), 20.0f}, {25.0f, false, Kelto_Vector_3(10, 0, 10), 25.0f},
        {5.0f, true, Kelto_Vector_3(5, 0, 0), 5.0f},    {15.0f, false, Kelto_Vector_3(10, 0, 5), 15.0f},
    };
    for (const Case& c : axCases)
    {
        Kelto_Vector_3 xPosition;
        Kelto_Quat xOrientation(1, 1, 1, 1);
        const float fReturned = xSpline.SampleAtDistance(c.fDistance, xPosition, c.bOriented ? &xOrientation : nullptr);
        EXPECT_TRUE(NearServernodeSpline(xPosition, c.xPosition)) << c.fDistance;
        EXPECT_FLOAT_EQ(fReturned, c.fReturned) << c.fDistance << " oriented " << c.bOriented;
    }
    // Beyond the end the orientation is the last point's.
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    xSpline.SampleAtDistance(99.0f, xPosition, &xOrientation);
    EXPECT_TRUE(NearServernodeSpline(xOrientation, Kelto_Quat(0, std::sin(0.5f), 0, std::cos(0.5f))));

    // A straight segment's tangent is its chord, found by distance or by parameter.
    Kelto_Vector_3 xTangent;
    // The tangent is not normalised: its length is that of the segment, 10.
    xSpline.SampleTangentAtDistance(5.0f, xTangent);
    EXPECT_TRUE(NearServernodeSpline(xTangent, Kelto_Vector_3(10, 0, 0)));
    // Parameter 0.75 of length 20 is distance 15, halfway along the second segment, which runs
    // from (10, 0, 0) to (10, 0, 10).
    xSpline.GetTangentAtParameter(0.75f, xTangent);
    EXPECT_TRUE(NearServernodeSpline(xTangent, Kelto_Vector_3(0, 0, 10)));
}

TEST_F(SplineNodeTest, ParameterRunsFromTheFirstRealPointToTheLast)
{
    Kelto_TestBytes b;
    SplinePart(b, 7, Bend());
    Kelto_ServerNode_Spline xSpline(5902);
    ASSERT_EQ(ReadInto(xSpline, b.Get()), 0u);
    // The parameter is a fraction of the total length: 0.5 * 20 = 10, exactly the middle point, so
    // position and orientation must both be that point's own, with no blending.
    struct Case
    {
        float t;
        Kelto_Vector_3 xPosition;
        Kelto_Quat xOrientation;
    } axCases[] = {
        {0.0f, Kelto_Vector_3(0, 0, 0), Kelto_Quat(0, 0, 0, 1)},
        {1.0f, Kelto_Vector_3(10, 0, 10), Kelto_Quat(0, std::sin(0.5f), 0, std::cos(0.5f))},
        {0.5f, Kelto_Vector_3(10, 0, 0), Kelto_Quat(0, std::sin(0.25f), 0, std::cos(0.25f))},
    };
    for (const Case& c : axCases)
    {
        Kelto_Vector_3 xPosition;
        Kelto_Quat xOrientation;
        xSpline.SampleAtParameter(c.t, xPosition, &xOrientation);
        EXPECT_TRUE(NearServernodeSpline(xPosition, c.xPosition)) << c.t;
        EXPECT_TRUE(NearServernodeSpline(xOrientation, c.xOrientation)) << c.t;
        xSpline.SampleAtParameter(c.t, xPosition, nullptr);
        EXPECT_TRUE(NearServernodeSpline(xPosition, c.xPosition)) << c.t;
    }
}

TEST_F(SplineNodeTest, ACurveOfNoLengthSpreadsTheParameterOverItsSegmentsOnlyForAnOrientation)
{
    // Five points (three real), every cumulative length 0.
    Curve x = Bend();
    // Only the stored lengths are zeroed. The points stay apart, so the result shows which segment
    // was picked.
    x.afLengths = {0, 0, 0};
    Kelto_TestBytes b;
    SplinePart(b, 7, x);
    Kelto_ServerNode_Spline xSpline(5903);
    ASSERT_EQ(ReadInto(xSpline, b.Get()), 0u);
    // CurvePart adds a guide point at each end, and this count includes them, so three real points
    // give 5.
    ASSERT_EQ(xSpline.GetNumberOfPoints(), 5u);

    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    // With no length to scale by, the parameter is spread over the two segments: 0.5 * 2 = 1, the
    // start of the second one.
    xSpline.SampleAtParameter(0.5f, xPosition, &xOrientation);
    EXPECT_TRUE(NearServernodeSpline(xPosition, Kelto_Vector_3(10, 0, 0))) << "start of the second segment";
    EXPECT_TRUE(NearServernodeSpline(xOrientation, Kelto_Quat(0, std::sin(0.25f), 0, std::cos(0.25f))));
    // Without an orientation the parameter becomes a distance, 0.5 * 0 = 0, which is the first
    // point.
    xSpline.SampleAtParameter(0.5f, xPosition, nullptr);
    EXPECT_TRUE(NearServernodeSpline(xPosition, Kelto_Vector_3(0, 0, 0))) << "distance 0";
    // Far past the end the last segment's end holds.
    xSpline.SampleAtParameter(7.0f, xPosition, &xOrientation);
    EXPECT_TRUE(NearServernodeSpline(xPosition, Kelto_Vector_3(10, 0, 10)));
}

TEST_F(SplineNodeTest, AnOrientationThatIsNotANumberIsReportedAndTheSegmentStartIsUsed)
{
    Curve x = Bend();
    // The middle point belongs to both segments, so this one value spoils the end of the first and
    // the start of the second.
    x.axOrientations[1] = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1};
    Kelto_TestBytes b;
    SplinePart(b, 7, x);
    Kelto_ServerNode_Spline xSpline(5904);
    ASSERT_EQ(ReadInto(xSpline, b.Get()), 0u);

    Kelto_TestAssertCapture xCapture;
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    xSpline.SampleAtDistance(5.0f, xPosition, &xOrientation);
    EXPECT_TRUE(xCapture.Has("Spline orientation check failed, this will cause a crash at some point. Spline guid is 5904"));
    // The first segment starts at the unturned point, so the fallback is the identity rotation.
    EXPECT_TRUE(NearServernodeSpline(xOrientation, Kelto_Quat(0, 0, 0, 1)));
    // The segment that starts at the broken point has nothing sound to fall back to.
    xCapture.Clear();
    xSpline.SampleAtDistance(15.0f, xPosition, &xOrientation);
    EXPECT_TRUE(xCapture.Has("Spline orientation check failed"));
    // A NaN is unequal to itself, so this holds only if x is a number.
    EXPECT_TRUE(xOrientation.x == xOrientation.x);
}

TEST_F(SplineNodeTest, ChunkVersionsDecideAlignmentEventFlagsAndMessageBlocks)
{
    const std::vector<Event> axEvents = {{2.5f, 7, 1, "stop"}, {12.0f, 0x20, 0, ""}};
    // Events are read from version 5, their flags from 6, and the message block is kept from 7.
    // The bytes hold block 7 in versions 5 and 6 too, but the node then reports 0xFFFF. Bit 0 of
    // the flags marks a reverse event; the second event's 0x20 does not.
    struct Case
    {
        s32 iVersion;
        u32 uNumEvents;
        u16 usFirstBlock;
        bool bFirstReverse;
    } axCases[] = {
        {3, 0, 0xFFFF, false}, {4, 0, 0xFFFF, false}, {5, 2, 0xFFFF, false},
        {6, 2, 0xFFFF, true},  {7, 2, 7, true},       {9, 2, 7, true},
    };
    u32 uGuid = 5910;
    for (const Case& c : axCases)
    {
        Kelto_TestBytes b;
        SplinePart(b, c.iVersion, Bend(), 81, 82, axEvents);
        // Version 3 has no alignment: two bytes after it stay unread.
        const bool bUnaligned = c.iVersion == 3;
        // The point flags take one byte each, three here, which leaves the part off a four-byte
        // boundary until Pad fills it from version 4 on.
        EXPECT_EQ(b.Get().size() % 4 != 0, bUnaligned) << c.iVersion;
        if (bUnaligned)
            b.U8(0xEE).U8(0xEE);
        Kelto_ServerNode_Spline xSpline(uGuid++);
        EXPECT_EQ(ReadInto(xSpline, b.Get()), bUnaligned ? 2u : 0u) << c.iVersion;
        EXPECT_EQ(xSpline.GetStartNodeGuid(), 81u);
        EXPECT_EQ(xSpline.GetEndNodeGuid(), 82u);
        EXPECT_FLOAT_EQ(xSpline.GetTotalLength(), 20.0f);
        ASSERT_EQ(xSpline.GetNumberOfEvents(), c.uNumEvents) << c.iVersion;
        if (!c.uNumEvents)
            continue;
        EXPECT_FLOAT_EQ(xSpline.GetEventDistance(1), 12.0f);
        EXPECT_EQ(xSpline.GetEventMessageBlock(0).m_usIndex, c.usFirstBlock) << c.iVersion;
        EXPECT_EQ(xSpline.IsReverseEvent(0), c.bFirstReverse) << c.iVersion;
        EXPECT_FALSE(xSpline.IsReverseEvent(1));
    }
}

TEST_F(SplineNodeTest, WritesVersionSevenWithEmptyNamesAndReadsItBack)
{
    Kelto_TestBytes xNamed, xUnnamed;
    SplinePart(xNamed, 7, Bend(), 81, 82, {{2.5f, 7, 1, "a long event name"}, {9.0f, 3, 0, "x"}});
    SplinePart(xUnnamed, 7, Bend(), 81, 82, {{2.5f, 7, 1, ""}, {9.0f, 3, 0, ""}});
    Kelto_ServerNode_Spline xSpline(5920);
    ASSERT_EQ(ReadInto(xSpline, xNamed.Get()), 0u);
    // Names are read but not written back, so the output must match, byte for byte, the chunk
    // whose names are empty.
    EXPECT_EQ(Written(xSpline), xUnnamed.Get());

    // No events: the count 0 and the padding.
    Kelto_TestBytes xEmpty;
    SplinePart(xEmpty, 7, Bend(), 5, 6);
    Kelto_ServerNode_Spline xBare(5921);
    ASSERT_EQ(ReadInto(xBare, xEmpty.Get()), 0u);
    EXPECT_EQ(Written(xBare), xEmpty.Get());
}

TEST_F(SplineNodeTest, ASplineWithoutACurveWritesAChunkThatReadsBackWhole)
{
    // Never read, and read from a version that holds no curve: both write an empty curve,
    // and what follows it (events, padding) must still be found on reading.
    Kelto_ServerNode_Spline xFresh(5925);
    Kelto_TestBytes xOld;
    SplinePart(xOld, 2, Bend());
    Kelto_ServerNode_Spline xOldVersion(5926);
    ReadInto(xOldVersion, xOld.Get());
    u32 uGuid = 5927;
    for (Kelto_ServerNode_Spline* pxSpline : {&xFresh, &xOldVersion})
    {
        const std::vector<u8> au = Written(*pxSpline);
        Kelto_ServerNode_Spline xAgain(uGuid++);
        EXPECT_EQ(ReadInto(xAgain, au), 0u);
        EXPECT_EQ(xAgain.GetNumberOfPoints(), 0u);
        // Writing again after the read must give the same bytes, so the empty form is stable.
        EXPECT_EQ(Written(xAgain), au);
    }
}

TEST_F(SplineNodeTest, OldVersionsAndImpossibleEventCountsAreReportedAndReadNoFurther)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_TestBytes xOld;
    SplinePart(xOld, 2, Bend());
    // SplinePart stops after the node part below version 3, so these two values are the 8 bytes
    // expected to stay unread.
    xOld.U32(81).U32(82);
    Kelto_ServerNode_Spline xSpline(5930);
    EXPECT_EQ(ReadInto(xSpline, xOld.Get()), 8u);
    EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_Spline::ReadFromChunkStream - unhandled chunk version (2)"));
    EXPECT_TRUE(xSpline.GetPosition() == Kelto_Vector_3(1, 2, 3)) << "the node part is read";
    // The 81 in the stream must not be taken as the start node.
    EXPECT_EQ(xSpline.GetStartNodeGuid(), 999u);
    EXPECT_EQ(xSpline.GetNumberOfPoints(), 0u);

    // An event count the chunk cannot hold takes no memory and gives no events.
    xCapture.Clear();
    Kelto_TestBytes xHuge;
    // Built as version 3 because that form ends right after the curve, with no event count or
    // padding, so a count of the test's choosing can follow.
    SplinePart(xHuge, 3, Bend());
    xHuge.U32(0x7FFFFFFFu).U32(0).U32(0);
    std::vector<u8> au = xHuge.Get();
    // The version is the first value in the chunk, low byte first, so this turns 3 into 7 and the
    // reader takes 0x7FFFFFFF, or 2147483647, as the event count.
    au[0] = 7;
    Kelto_ServerNode_Spline xHostile(5931);
    ReadInto(xHostile, au);
    EXPECT_EQ(xHostile.GetNumberOfEvents(), 0u);
    EXPECT_TRUE(xCapture.Has("Spline 5931 holds 2147483647 events"));
}

TEST_F(SplineNodeTest, TheCurveInterfaceReachesTheWholeNode)
{
    Kelto_TestBytes b;
    SplinePart(b, 7, Bend(), 81, 82, {{2.5f, 7, 1, ""}});
    Kelto_ServerNode_Spline* pxSpline = new Kelto_ServerNode_Spline(5940);
    Kelto_Spline* pxCurve = pxSpline;
    Kelto_Chunk_Memory_Stream xIn((u32)b.Get().size(), (const void*)b.Get().data());
    // Called through the curve base, this must still run the node's reader. The curve's own reader
    // would not consume the node header and events, and the position would not reach the end.
    pxCurve->ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), b.Get().size());
    EXPECT_EQ(pxSpline->GetEndNodeGuid(), 82u);
    EXPECT_EQ(pxSpline->GetNumberOfEvents(), 1u);

    Kelto_Chunk_Memory_Stream xOut(512, true);
    static_cast<const Kelto_Spline*>(pxCurve)->WriteToChunkStream(xOut);
    // The event's name is empty, so the output can equal the input exactly.
    EXPECT_EQ(std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition()), b.Get());

    EXPECT_EQ(Kelto_ServerEntity_Node::FindByGUID(5940), pxSpline);
    // Deleting through the base must run the node's destructor as well, which is what takes the
    // GUID out of the lookup. pxSpline dangles from here and is not used again.
    delete pxCurve;
    EXPECT_EQ(Kelto_ServerEntity_Node::FindByGUID(5940), nullptr);
}

TEST_F(SplineNodeTest, ClassificationAndCreation)
{
    // The caller owns the created entity and deletes it at the end.
    Kelto_Entity_Server* pxEntity = Kelto_ServerNode_Spline::Create(5950);
    EXPECT_EQ(pxEntity->GetClassification(), KeltoEntityClass_Spline);
    EXPECT_TRUE(pxEntity->IsClassification(KeltoEntityClass_Spline));
    // A spline also answers to the wider node class, while GetClassification gives only its own.
    EXPECT_TRUE(pxEntity->IsClassification(KeltoEntityClass_Node));
    EXPECT_FALSE(pxEntity->IsClassification(KeltoEntityClass_LiftSpline));
    delete pxEntity;
}
} // namespace
