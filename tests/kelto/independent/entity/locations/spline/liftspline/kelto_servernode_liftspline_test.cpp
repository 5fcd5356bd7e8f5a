/*
 * Chunks built by hand are read into lift splines, and the tests check the ride that results:
 * fraction, position, overrun and duration, then chunk versions and written bytes. A Ride
 * describes one lift, LiftSplinePart turns it into bytes for a chosen version, and ReadInto
 * returns how many bytes the lift left unread, so 0 means that reader and writer agree on the
 * layout. The route is 20 units long, which lets the expected fractions be worked out by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/locations/spline/liftspline/kelto_servernode_liftspline.h"
#include "tests/kelto/independent/entity/locations/spline/kelto_spline_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_node_test;
using namespace kelto_spline_test;

namespace
{
typedef NodeFixture LiftSplineTest;

// Bits of the flags word. With this one set, T2 is the duration and the ride is fitted into it.
const u32 uSTRETCHED = 1u << 2;
const u32 uSAMPLED = 1u << 3;
// Chunks before version 2 lose this bit on reading; ChunkVersions holds the reader to that.
const u32 uPOSITION_GRAPH = 1u << 4;

// 20 units long: (0,0,0) to (10,0,0) to (10,0,10).
Curve Route()
{
    return Straight({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
}

// The sample count goes before the samples, so graphs of differing lengths can be read back.
void GraphPart(Kelto_TestBytes& b, const std::vector<float>& afSamples)
{
    b.U32(10003).U32(1).U32((u32)afSamples.size());
    for (float f : afSamples)
        b.F32(f);
}

// One lift as the chunk stores it. T1 is what GetTraverseTime returns and T2 what GetOverrideTime
// returns. The defaults, with no flags and both times 0, give a lift that stays at the start. Old
// keys lie flat, two floats to a key.
struct Ride
{
    u32 uFlags = 0;
    std::vector<float> afGraph = {2.0f, 2.0f};
    float fT1 = 0.0f;
    float fT2 = 0.0f;
    std::vector<float> afOldKeys;
    Curve xCurve = Route();
};

void LiftSplinePart(Kelto_TestBytes& b, s32 iVersion, const Ride& r)
{
    b.S32(iVersion);
    SplinePart(b, 7, r.xCurve, 6301, 6302);
    // A version above 2 ends after the spline part, because that is as far as the reader goes with
    // a version it does not handle.
    if (iVersion > 2)
        return;
    b.U32(r.uFlags);
    GraphPart(b, r.afGraph);
    b.F32(r.fT1);
    // Version 0 and below have no T2, so the reader must come up with 0 for it.
    if (iVersion >= 1)
        b.F32(r.fT2);
    if (iVersion <= 0)
    {
        // The count is of keys, not floats: the four floats in ChunkVersions are written as 2.
        b.U32((u32)r.afOldKeys.size() / 2);
        for (float f : r.afOldKeys)
            b.F32(f);
    }
}

TEST_F(LiftSplineTest, FractionFollowsTheTimesAndTheGraph)
{
    // A T1 of 0 without flags gives the graph no time to run over, so the fraction stays 0 even at
    // 100 seconds.
    Ride xStill;
    Ride xStretchedOnly;
    xStretchedOnly.uFlags = uSTRETCHED, xStretchedOnly.fT2 = 4.0f;
    // At 2 s the distance is 2 * 2 = 4 units, and 4 / 20 = 0.2.
    Ride xSpeed; // speed 2 over 4 s: 8 of the 20 units
    xSpeed.fT1 = 4.0f;
    // At 2.5 s that is 6.25 / 2.5 = 2.5 units, or 0.125 of the route; at 5 s it is 10 units, or
    // 0.5.
    Ride xRamp; // speed 0 rising to 4 over 5 s: distance t^2 / 2.5
    xRamp.fT1 = 5.0f, xRamp.afGraph = {0.0f, 2.0f, 4.0f};
    // Taken as a speed, this graph would give 2.5 units at 2 s and a fraction of 0.125. The
    // expected 0.5 therefore shows that the flag chooses another path.
    Ride xSampled; // the graph read directly
    xSampled.uFlags = uSAMPLED, xSampled.fT1 = 4.0f, xSampled.afGraph = {0.0f, 5.0f};
    // 4 s of 8 is halfway, which maps to 2 s of the 4 s layout: 4 units, or 0.2.
    Ride xStretched; // speed 2 laid out over 4 s, ridden over 8 s
    xStretched.uFlags = uSTRETCHED, xStretched.fT1 = 4.0f, xStretched.fT2 = 8.0f;
    // At 1 s, t / T2 is 0.5 and the graph gives 0.5 there. With T2 at 0 the quotient has no
    // meaning, and the fraction must be 0.
    Ride xPositions; // the graph is the fraction over t / T2
    xPositions.uFlags = uPOSITION_GRAPH, xPositions.fT1 = 1.0f, xPositions.fT2 = 2.0f, xPositions.afGraph = {0.0f, 1.0f};
    Ride xPositionsNoT2 = xPositions;
    xPositionsNoT2.fT2 = 0.0f;

    struct Case
    {
        const char* szName;
        // Refers to the rides above, which have to outlive the table.
        const Ride& r;
        float fTime;
        float fFraction;
    } axCases[] = {
        {"still", xStill, 0.0f, 0.0f},         {"still", xStill, 3.0f, 0.0f},
        {"still", xStill, 100.0f, 0.0f},       {"stretched only", xStretchedOnly, 2.0f, 0.5f},
        {"stretched only", xStretchedOnly, 6.0f, 1.0f}, {"stretched only", xStretchedOnly, -1.0f, 0.0f},
        {"speed", xSpeed, 2.0f, 0.2f},         {"speed", xSpeed, 4.0f, 0.4f},
        {"ramp", xRamp, 2.5f, 0.125f},          {"ramp", xRamp, 5.0f, 0.5f},
        {"sampled", xSampled, 2.0f, 0.5f},     {"stretched", xStretched, 4.0f, 0.2f},
        {"positions", xPositions, 1.0f, 0.5f}, {"positions without T2", xPositionsNoT2, 1.0f, 0.0f},
    };
    u32 uGuid = 6401;
    for (const Case& c : axCases)
    {
        Kelto_TestBytes b;
        LiftSplinePart(b, 2, c.r);
        Kelto_ServerNode_LiftSpline xLift(uGuid++);
        // A nonzero count would mean that the lift took fields from the wrong places, so the
        // fraction would prove nothing.
        ASSERT_EQ(ReadInto(xLift, b.Get()), 0u) << c.szName;
        EXPECT_NEAR(xLift.GetFractionAtTime(c.fTime), c.fFraction, 1e-5f) << c.szName << " at " << c.fTime;
    }
}

TEST_F(LiftSplineTest, ACurveOfNoLengthIsRiddenAtOnce)
{
    Ride r;
    r.fT1 = 4.0f;
    // One length for each of the three route points. With a total of 0 there is nothing to divide
    // a distance by, and the ride counts as finished from time 0 on.
    r.xCurve.afLengths = {0, 0, 0};
    Kelto_TestBytes b;
    LiftSplinePart(b, 2, r);
    Kelto_ServerNode_LiftSpline xLift(6410);
    ASSERT_EQ(ReadInto(xLift, b.Get()), 0u);
    for (float fTime : {0.0f, 1.0f, 4.0f})
        EXPECT_EQ(xLift.GetFractionAtTime(fTime), 1.0f) << fTime;
}

TEST_F(LiftSplineTest, SampleAtTimePlacesTheRiderAndHandsOnTheOverrun)
{
    Ride r;
    r.uFlags = uSTRETCHED, r.fT2 = 4.0f;
    Kelto_TestBytes b;
    LiftSplinePart(b, 2, r);
    Kelto_ServerNode_LiftSpline xLift(6420);
    ASSERT_EQ(ReadInto(xLift, b.Get()), 0u);
    EXPECT_EQ(xLift.GetDuration(), 4.0f);
    // Half of the 4 s is 10 units, which is the corner of the route. Past the duration the rider
    // stays at the end and the surplus comes back: 6.5 - 4 = 2.5.
    struct Case
    {
        float fTime;
        float fOverrun;
        Kelto_Vector_3 xPosition;
    } axCases[] = {{2.0f, 0.0f, Kelto_Vector_3(10, 0, 0)}, {4.0f, 0.0f, Kelto_Vector_3(10, 0, 10)},
                   {6.5f, 2.5f, Kelto_Vector_3(10, 0, 10)}};
    for (const Case& c : axCases)
    {
        Kelto_Vector_3 xPosition;
        Kelto_Quat xOrientation;
        EXPECT_FLOAT_EQ(xLift.SampleAtTime(c.fTime, xPosition, xOrientation), c.fOverrun) << c.fTime;
        // A squared distance below 1e-6 allows an error of a thousandth of a unit.
        EXPECT_LT((xPosition - c.xPosition).MagnitudeSquared(), 1e-6f) << c.fTime;
    }
    // Without either override bit the traverse time is the duration.
    Ride xPlain;
    xPlain.fT1 = 3.0f, xPlain.fT2 = 9.0f;
    Kelto_TestBytes xBytes;
    LiftSplinePart(xBytes, 2, xPlain);
    Kelto_ServerNode_LiftSpline xOther(6421);
    ReadInto(xOther, xBytes.Get());
    EXPECT_EQ(xOther.GetDuration(), 3.0f);
}

TEST_F(LiftSplineTest, ChunkVersions)
{
    Ride r;
    // With all flag bits set, any bit the reader drops shows: versions before 2 give 0xFFFFFFEF,
    // which is everything but bit 4.
    r.uFlags = 0xFFFFFFFF, r.fT1 = 3.0f, r.fT2 = 7.0f, r.afOldKeys = {0.0f, 1.0f, 0.5f, 2.0f};
    struct Case
    {
        s32 iVersion;
        u32 uFlags;
        float fT2;
    } axCases[] = {{-1, 0xFFFFFFEF, 0.0f}, {0, 0xFFFFFFEF, 0.0f}, {1, 0xFFFFFFEF, 7.0f}, {2, 0xFFFFFFFF, 7.0f}};
    u32 uGuid = 6430;
    for (const Case& c : axCases)
    {
        Kelto_TestBytes b;
        LiftSplinePart(b, c.iVersion, r);
        Kelto_ServerNode_LiftSpline xLift(uGuid++);
        EXPECT_EQ(ReadInto(xLift, b.Get()), 0u) << c.iVersion;
        EXPECT_EQ(xLift.GetLiftSplineFlags(), c.uFlags) << c.iVersion;
        EXPECT_EQ(xLift.GetTraverseTime(), 3.0f) << c.iVersion;
        EXPECT_EQ(xLift.GetOverrideTime(), c.fT2) << c.iVersion;
        EXPECT_EQ(xLift.GetEndNodeGuid(), 6302u);
        EXPECT_EQ(xLift.GetSpeedGraph()->GetNumberOfDiscreteSamples(), 2u) << c.iVersion;
    }

    Kelto_TestAssertCapture xCapture;
    Kelto_TestBytes xNewer;
    LiftSplinePart(xNewer, 3, r);
    // Four bytes behind the spline part stand for newer data. They must be left unread, and the
    // lift's own fields keep their defaults.
    xNewer.U32(0x12345678);
    Kelto_ServerNode_LiftSpline xLift(uGuid++);
    EXPECT_EQ(ReadInto(xLift, xNewer.Get()), 4u);
    EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_LiftSpline::InitialiseFromChunkStream - unhandled chunk version (3)"));
    EXPECT_EQ(xLift.GetEndNodeGuid(), 6302u) << "the spline node part is read";
    EXPECT_EQ(xLift.GetLiftSplineFlags(), 0u);

    // An old key list longer than the chunk is reported, not skipped past the end.
    xCapture.Clear();
    Kelto_TestBytes xKeys;
    LiftSplinePart(xKeys, 0, Ride());
    std::vector<u8> au = xKeys.Get();
    // With no old keys, the key count is the last four bytes. Read low byte first it becomes
    // 0x100000FF, far more keys than the chunk holds.
    au[au.size() - 4] = 0xFF, au[au.size() - 1] = 0x10;
    Kelto_ServerNode_LiftSpline xHostile(uGuid++);
    ReadInto(xHostile, au);
    EXPECT_TRUE(xCapture.Has("old keys"));
}

TEST_F(LiftSplineTest, TheDefaultGraphHoldsUntilAChunkReplacesItAndWritingGivesVersionTwo)
{
    Kelto_ServerNode_LiftSpline xFresh(6440);
    const Kelto_Graph<float>* pxGraph = xFresh.GetSpeedGraph();
    ASSERT_EQ(pxGraph->GetNumberOfDiscreteSamples(), 16u);
    for (u32 u = 0; u < 16; ++u)
        EXPECT_FLOAT_EQ(pxGraph->GetDiscreteSamples()[u], 1.75f) << u;

    Ride r;
    // The upper flag bits mean nothing to these tests but must survive the round trip. The samples
    // differ from each other because a flat graph may be written shorter than it was read, as the
    // default below shows.
    r.uFlags = 0xABCDEF03, r.fT1 = 2.0f, r.fT2 = 5.0f, r.afGraph = {1.0f, 3.0f, 2.0f};
    Kelto_TestBytes b;
    LiftSplinePart(b, 2, r);
    ASSERT_EQ(ReadInto(xFresh, b.Get()), 0u);
    // The graph is fetched again, so that nothing depends on pxGraph outliving the read.
    EXPECT_EQ(xFresh.GetSpeedGraph()->GetNumberOfDiscreteSamples(), 3u);
    EXPECT_EQ(Written(xFresh), b.Get());

    // A lift spline never read writes its flat default graph as one sample.
    Kelto_ServerNode_LiftSpline xDefault(6441);
    const std::vector<u8> auWritten = Written(xDefault);
    // The tail is 28 bytes: 4 of flags, 16 of graph with its single sample, and 4 for each time.
    ASSERT_GT(auWritten.size(), 28u);
    const std::vector<u8> auTail(auWritten.end() - 28, auWritten.end());
    Kelto_TestBytes xTail;
    xTail.U32(0);
    GraphPart(xTail, {1.75f});
    xTail.F32(0.0f).F32(0.0f);
    EXPECT_EQ(auTail, xTail.Get());
}

TEST_F(LiftSplineTest, TheCurveInterfaceReachesTheLiftSpline)
{
    Ride r;
    r.uFlags = uSTRETCHED, r.fT1 = 2.0f, r.fT2 = 6.0f, r.afGraph = {1.0f, 3.0f};
    Kelto_TestBytes b;
    LiftSplinePart(b, 2, r);
    Kelto_ServerNode_LiftSpline* pxLift = new Kelto_ServerNode_LiftSpline(6450);
    // Reading, writing and deletion go through the base pointer, so these calls must reach the
    // lift spline's overrides and its destructor, not just the curve's part.
    Kelto_Spline* pxCurve = pxLift;
    Kelto_Chunk_Memory_Stream xIn((u32)b.Get().size(), (const void*)b.Get().data());
    pxCurve->ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), b.Get().size());
    EXPECT_EQ(pxLift->GetOverrideTime(), 6.0f);

    Kelto_Chunk_Memory_Stream xOut(512, true);
    static_cast<const Kelto_Spline*>(pxCurve)->WriteToChunkStream(xOut);
    EXPECT_EQ(std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition()), b.Get());

    EXPECT_EQ(Kelto_ServerNode_LiftSpline::FindByGUID(6450), pxLift);
    EXPECT_TRUE(pxLift->IsClassification(KeltoEntityClass_LiftSpline));
    EXPECT_TRUE(pxLift->IsClassification(KeltoEntityClass_Spline));
    delete pxCurve;
    // Deletion must remove the GUID from the lookup of either type, or a later search would return
    // a dead pointer.
    EXPECT_EQ(Kelto_ServerNode_LiftSpline::FindByGUID(6450), nullptr);
    EXPECT_EQ(Kelto_ServerEntity_Node::FindByGUID(6450), nullptr);
}
} // namespace
