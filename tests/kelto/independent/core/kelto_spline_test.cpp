/*
 * Checks splines whose first and last points are guide points outside the track, with a table of
 * cumulative lengths and segment flags for the real points between them. Tests build a track in
 * one of three ways: directly through TestSpline, from control points, or by reading bytes that
 * TrackRecord lays out. They then query distances, positions and orientations, or edit the points.
 * Bad input is expected to be reported and leave a defined result, so a watch is created ahead of
 * the calls whose reports it checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_spline.h"
#include "maths/kelto_maths_test_support.h"
#include "support/kelto_test_bytes.h"

namespace
{
// Stands in for the navigation spline's record reader: sets the track directly.
class TestSpline : public Kelto_OrientedSpline
{
public:
    // Cumulative lengths of the real points; guide points at both ends.
    void SetTrack(const std::vector<float>& afLengths, const std::vector<Kelto_Quat>& axOrientations)
    {
        // Points are indexed with the guide points included, lengths and flags without them:
        // length entry u belongs to point u + 1. The storage has to be sized before the loops
        // write to it.
        const u32 uReal = static_cast<u32>(afLengths.size());
        SetNumberOfPoints(uReal + 2);
        for (u32 u = 0; u < uReal + 2; ++u)
            m_pxPositions[u] = Kelto_Vector_3(static_cast<float>(u), 0, 0);
        for (u32 u = 0; u < uReal; ++u)
        {
            m_pfCumulativeLengths[u] = afLengths[u];
            m_pucSegmentFlags[u] = 0;
        }
        // Comes before the pointer is assigned, which would otherwise lose an array still held.
        // With no orientations given, the spline is left without them.
        ClearOrientations();
        if (!axOrientations.empty())
        {
            m_pxOrientations = KELTO_NEW Kelto_Quat[axOrientations.size()];
            for (size_t u = 0; u < axOrientations.size(); ++u)
                m_pxOrientations[u] = axOrientations[u];
            m_uNumberOfOrientations = static_cast<u32>(axOrientations.size());
        }
    }
    u32 GetNumberOfOrientations() const { return m_uNumberOfOrientations; }
    // Replaces the whole flag byte and leaves the length table as it was; Recalculate or an edit
    // of the points brings the lengths up to date.
    void SetStraight(u32 uSegment, bool bStraight) { m_pucSegmentFlags[uSegment] = bStraight ? 1 : 0; }
    void SetInverseLength(float f) { m_fInverseLength = f; }
};

// Rotations share the y axis, so interpolating between two of them just interpolates the angle:
// halfway from Turn(1) to Turn(2) is Turn(1.5).
Kelto_Quat Turn(float fAngle)
{
    Kelto_Quat q;
    q.FromAxisAngle(fAngle, Kelto_Vector_3(0, 1, 0));
    return q;
}

bool Near(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    // The tolerance is absolute and applies per component, which suits the small coordinates used
    // here. A NaN fails the comparison.
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

TEST(KeltoSpline, EmptyTrackHasNoLength)
{
    // Both queries must give 0 without reading a table that has no entries.
    Kelto_Spline x;
    EXPECT_EQ(x.GetTotalLength(), 0.0f);
    EXPECT_EQ(x.GetCumulativeLength(0), 0.0f);
}

TEST(KeltoSpline, SegmentAtDistanceAtTheEndsAndAcrossJoins)
{
    TestSpline x;
    // Segments of length 4, 0 (a repeated point) and 6.
    x.SetTrack({0.0f, 4.0f, 4.0f, 10.0f}, {});
    EXPECT_EQ(x.GetTotalLength(), 10.0f);
    struct Case
    {
        float fDistance;
        float fClamped;
        u32 uSegment;
        float fFraction;
    };
    // A distance exactly on a join belongs to the segment that ends there: 4 gives segment 0 at
    // fraction 1. Just past it, 4.5 skips the zero-length segment 1 and gives segment 2 at (4.5 -
    // 4) / 6. Distances outside the track are clamped to 0 or 10.
    const Case axCases[] = {
        {-1.0f, 0.0f, 0, 0.0f},   {0.0f, 0.0f, 0, 0.0f},   {2.0f, 2.0f, 0, 0.5f},
        {4.0f, 4.0f, 0, 1.0f},    {4.5f, 4.5f, 2, 0.5f / 6.0f}, {7.0f, 7.0f, 2, 0.5f},
        {10.0f, 10.0f, 2, 1.0f},  {25.0f, 10.0f, 2, 1.0f},
    };
    for (const Case& c : axCases)
    {
        // Starting values that no case expects, so an output left unwritten shows up as a failure.
        float fFraction = -1.0f;
        u32 uSegment = 99;
        EXPECT_EQ(x.GetSegmentAtDistance(c.fDistance, fFraction, uSegment), c.fClamped) << c.fDistance;
        EXPECT_EQ(uSegment, c.uSegment) << c.fDistance;
        EXPECT_NEAR(fFraction, c.fFraction, 1e-6f) << c.fDistance;
    }
    // The zero-length segment itself gives fraction 0.
    TestSpline xZero;
    xZero.SetTrack({3.0f, 3.0f}, {});
    // With both table entries at 3 the segment's length is 0, and dividing by it could give no
    // usable fraction.
    float fFraction = -1.0f;
    u32 uSegment = 99;
    xZero.GetSegmentAtDistance(3.0f, fFraction, uSegment);
    EXPECT_EQ(fFraction, 0.0f);
    EXPECT_EQ(uSegment, 0u);

    Kelto_MathsAssertWatch xWatch;
    // Four entries make 3 the last index. One past it is reported and answered with the total
    // length.
    EXPECT_EQ(x.GetCumulativeLength(4), 10.0f);
    EXPECT_TRUE(xWatch.Reported("Index out of range"));
}

TEST(KeltoSpline, ShortTracksAreReportedNotOverrun)
{
    TestSpline x;
    // One real point between two guide points: a table entry and an orientation, but no segment to
    // interpolate along.
    x.SetTrack({5.0f}, {Turn(0.3f)});
    Kelto_MathsAssertWatch xWatch;
    float fFraction = -1.0f;
    u32 uSegment = 99;
    // The distance is clamped to the single table entry, 5, and the outputs are still written.
    EXPECT_EQ(x.GetSegmentAtDistance(7.0f, fFraction, uSegment), 5.0f);
    EXPECT_EQ(uSegment, 0u);
    EXPECT_EQ(fFraction, 0.0f);
    Kelto_Vector_3 xPosition;
    Kelto_Quat q;
    x.GetPositionAndOrientation(1.0f, xPosition, q);
    EXPECT_TRUE(q.ApproximatelyEquals(Turn(0.3f), 1e-6f));
    EXPECT_TRUE(xWatch.Reported("Shouldn't be using this function on single point tracks"));
}

TEST(KeltoOrientedSpline, OrientationSlerpsAlongEachSegment)
{
    TestSpline x;
    x.SetTrack({0.0f, 2.0f, 6.0f}, {Turn(0.0f), Turn(1.0f), Turn(2.0f)});
    Kelto_Vector_3 xPosition;
    Kelto_Quat q;
    // Distance 1 is halfway along the first segment, of length 2. Distance 4 below is (4 - 2) / (6
    // - 2) = 0.5 of the second, which gives Turn(1.5).
    EXPECT_EQ(x.GetPositionAndOrientation(1.0f, xPosition, q), 1.0f);
    EXPECT_TRUE(q.ApproximatelyEquals(Turn(0.5f), 1e-6f));
    x.GetPositionAndOrientation(4.0f, xPosition, q);
    EXPECT_TRUE(q.ApproximatelyEquals(Turn(1.5f), 1e-6f));
    EXPECT_EQ(x.GetPositionAndOrientation(100.0f, xPosition, q), 6.0f);
    EXPECT_TRUE(q.ApproximatelyEquals(Turn(2.0f), 1e-6f));
    EXPECT_TRUE(x.GetOrientation(1).ApproximatelyEquals(Turn(1.0f), 1e-6f));
    Kelto_MathsAssertWatch xWatch;
    // Three orientations end at index 2; past them the answer is the identity rotation along with
    // a report.
    EXPECT_EQ(x.GetOrientation(3), Kelto_Maths::IdentityQuat);
    EXPECT_TRUE(xWatch.Reported("Index out of range"));

    TestSpline xCopy;
    // The copy must bring the length table and the orientations along with the points.
    xCopy.CopyFrom(x);
    EXPECT_EQ(xCopy.GetTotalLength(), 6.0f);
    EXPECT_TRUE(xCopy.GetOrientation(2).ApproximatelyEquals(Turn(2.0f), 1e-6f));
}

// A track record as the navigation tools store it, written field by field
// with the chunk writer: guide points at both ends of the real ones.
struct TrackRecord
{
    // Version 0 drops the version and count in front of the points, lengths and flags;
    // uOrientationVersion does the same for the orientation block.
    u32 uVersion = 1;
    std::vector<Kelto_Vector_3> axPoints;
    std::vector<float> afLengths;
    std::vector<u8> auFlags;
    float fTrailing = 0.0f;
    u32 uOrientationVersion = 1;
    u32 uOrientationBlockVersion = 1;
    std::vector<Kelto_Quat> axOrientations;

    void Write(Kelto_Chunk_Stream& x) const
    {
        // The orientation version leads the record although its block comes last. Counts are taken
        // from the separate vectors, so a test can shorten one of them and get a record that
        // disagrees with itself.
        x << uOrientationVersion << uVersion << static_cast<u32>(axPoints.size());
        if (uVersion)
            x << 1u << static_cast<u32>(axPoints.size());
        for (const Kelto_Vector_3& v : axPoints)
            x << v.x << v.y << v.z;
        if (uVersion)
            x << 1u << static_cast<u32>(afLengths.size());
        for (float f : afLengths)
            x << f;
        if (uVersion)
            x << 1u << static_cast<u32>(auFlags.size());
        for (u8 u : auFlags)
            x << u;
        x << fTrailing;
        // Without this header no orientation count is stored, and a reader has to derive it from
        // the point count: 5 points give 3 orientations.
        if (uOrientationVersion)
            x << uOrientationBlockVersion << static_cast<u32>(axOrientations.size());
        for (const Kelto_Quat& q : axOrientations)
            x << q.x << q.y << q.z << q.w;
    }
    // The record inside one chunk, then the end marker.
    std::vector<u8> AsChunk() const
    {
        return Kelto_TestWrite([&](Kelto_Chunk_Stream& x) {
            x.BeginChunk(KELTO_CHUNK_ID('S', 'P', 'L', 'N'), 1, 0);
            Write(x);
            x.EndChunk();
            x << 0u;
        });
    }
};

TrackRecord ThreePointTrack()
{
    TrackRecord x;
    // The real points are the middle three. They form two legs of length 2, matching the table 0,
    // 2, 4.
    x.axPoints = {{-1, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {2, 3, 0}};
    x.afLengths = {0.0f, 2.0f, 4.0f};
    // Two segments use the first two flags; the third entry pads the list to one per real point.
    x.auFlags = {1, 1, 0};
    // Deliberately not 1 / 4, the inverse of the length, so a reader that recomputed the value
    // instead of loading it would be noticed.
    x.fTrailing = 0.75f;
    x.axOrientations = {Turn(0.1f), Turn(0.2f), Turn(0.3f)};
    return x;
}

// Reads the chunk into the spline; returns the chunk bytes the reader left.
u32 ReadTrack(Kelto_OrientedSpline& xSpline, const std::vector<u8>& auChunk)
{
    return Kelto_TestReadChunk(auChunk, [&](Kelto_Chunk_Stream& x, u32*) { xSpline.ReadFromChunkStream(x); });
}

TEST(KeltoOrientedSpline, TrackRecordReadsAndWritesBackTheSameBytes)
{
    const TrackRecord xRecord = ThreePointTrack();
    const std::vector<u8> auChunk = xRecord.AsChunk();
    TestSpline x;
    // Zero bytes left means the reader consumed the record exactly.
    EXPECT_EQ(ReadTrack(x, auChunk), 0u);
    // Asserted because the checks below index points and table entries that exist only at this
    // size.
    ASSERT_EQ(x.GetNumberOfPoints(), 5u);
    EXPECT_EQ(x.GetTotalLength(), 4.0f);
    EXPECT_EQ(x.GetCumulativeLength(1), 2.0f);
    EXPECT_EQ(x.GetPoint(3), Kelto_Vector_3(2, 2, 0));
    EXPECT_EQ(x.GetSegmentFlags(1), 1u);
    EXPECT_EQ(x.GetInverseLength(), 0.75f);
    EXPECT_EQ(x.GetOrientation(2), Turn(0.3f));

    // Straight segments: the position moves along the lines between the real points.
    Kelto_Vector_3 xPosition;
    Kelto_Quat q;
    EXPECT_EQ(x.GetPositionAndOrientation(1.0f, xPosition, q), 1.0f);
    EXPECT_TRUE(Near(xPosition, Kelto_Vector_3(1, 0, 0)));
    EXPECT_TRUE(q.ApproximatelyEquals(Turn(0.15f), 1e-6f));
    // Distance 3 is (3 - 2) / 2 = 0.5 of the second leg, from (2,0,0) to (2,2,0).
    x.GetPositionAndOrientation(3.0f, xPosition, q);
    EXPECT_TRUE(Near(xPosition, Kelto_Vector_3(2, 1, 0)));

    // Writing gives back the stored record byte for byte.
    const std::vector<u8> auWritten = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { x.WriteToChunkStream(s); });
    // Compared with the bare record, since the spline writes no chunk header or end marker of its
    // own.
    const std::vector<u8> auBare = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xRecord.Write(s); });
    EXPECT_EQ(auWritten, auBare);

    // Version 0 of both parts: the same values without collection headers.
    TrackRecord xOld = xRecord;
    // Both versions are lowered together; the chunk then has no stored counts apart from the point
    // count.
    xOld.uVersion = 0;
    xOld.uOrientationVersion = 0;
    TestSpline xReadOld;
    EXPECT_EQ(ReadTrack(xReadOld, xOld.AsChunk()), 0u);
    ASSERT_EQ(xReadOld.GetNumberOfPoints(), 5u);
    EXPECT_EQ(xReadOld.GetPoint(4), Kelto_Vector_3(2, 3, 0));
    EXPECT_EQ(xReadOld.GetInverseLength(), 0.75f);
    for (u32 u = 0; u < 3; ++u)
        EXPECT_EQ(xReadOld.GetOrientation(u), x.GetOrientation(u));
}

TEST(KeltoOrientedSpline, MalformedTrackRecordsAreRefused)
{
    struct Case
    {
        const char* szName;
        // A plain function pointer is enough, as the lambdas capture nothing. A case damages a
        // fresh copy of the good record, so the cases do not affect one another.
        void (*pfnBreak)(TrackRecord&);
        const char* szReport;
    } axCases[] = {
        {"two points", [](TrackRecord& x) { x.axPoints.resize(2); x.afLengths.clear(); x.auFlags.clear(); },
         "Should be at least 3 control points for spline"},
        {"lengths block of the wrong size", [](TrackRecord& x) { x.afLengths.pop_back(); },
         "Track collection holds"},
        {"points past the data", [](TrackRecord& x) { x.axPoints.resize(400); },
         "Track of 400 points needs more data"},
    };
    for (const Case& rxCase : axCases)
    {
        TrackRecord xRecord = ThreePointTrack();
        rxCase.pfnBreak(xRecord);
        TestSpline x;
        // Created inside the loop so that a report from one case cannot satisfy the next.
        Kelto_MathsAssertWatch xWatch;
        ReadTrack(x, xRecord.AsChunk());
        EXPECT_TRUE(xWatch.Reported(rxCase.szReport)) << rxCase.szName;
        // A refused record leaves an empty spline, not a partly filled one: no points, no
        // orientations and length 0.
        EXPECT_EQ(x.GetNumberOfPoints(), 0u) << rxCase.szName;
        EXPECT_EQ(x.GetNumberOfOrientations(), 0u) << rxCase.szName;
        EXPECT_EQ(x.GetTotalLength(), 0.0f) << rxCase.szName;
    }

    // A point count far beyond the data is refused before anything is reserved.
    std::vector<u8> auHuge = Kelto_TestWrite([](Kelto_Chunk_Stream& x) {
        x.BeginChunk(KELTO_CHUNK_ID('S', 'P', 'L', 'N'), 1, 0);
        // These words are orientation version 1, track version 1, a count of 4294967280 points and
        // the block version 1, with no point data behind them. At 12 bytes a point the claimed
        // size does not fit in 32 bits.
        x << 1u << 1u << 0xFFFFFFF0u << 1u;
        x.EndChunk();
        x << 0u;
    });
    TestSpline xHuge;
    Kelto_MathsAssertWatch xWatch;
    ReadTrack(xHuge, auHuge);
    EXPECT_TRUE(xWatch.Reported("needs more data than its chunk holds"));
    EXPECT_EQ(xHuge.GetNumberOfPoints(), 0u);
}

// A track of one or two points has no length: it is reported and left empty, but read past as
// its writer laid it out, so that what its owner stored after it is read from its place.
TEST(KeltoOrientedSpline, ATrackTooShortIsReadPastSoItsOwnerReadsOnInStep)
{
    // A marker stored directly behind the record. Reading it back intact shows that the reader
    // stopped at the right byte.
    const u32 uNEXT = 0x5EA1F00Du;
    for (bool bOriented : {false, true})
        for (u32 uVersion : {0u, 1u})
            for (u32 uPoints : {1u, 2u})
            {
                // The traces name the failing combination of the eight.
                SCOPED_TRACE(bOriented);
                SCOPED_TRACE(uVersion);
                SCOPED_TRACE(uPoints);
                TrackRecord xRecord = ThreePointTrack();
                xRecord.axPoints.resize(uPoints);
                // One or two points leave no real ones, so the writer stores empty collections;
                // with version 1 their headers are still present and must be read past.
                xRecord.afLengths.clear();
                xRecord.auFlags.clear();
                xRecord.axOrientations.clear();
                xRecord.uVersion = uVersion;
                xRecord.uOrientationVersion = uVersion;
                const std::vector<u8> auChunk = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) {
                    x.BeginChunk(KELTO_CHUNK_ID('S', 'P', 'L', 'N'), 1, 0);
                    if (bOriented)
                        xRecord.Write(x);
                    else
                    {
                        // The plain track record: the oriented one without its leading version and
                        // orientation block.
                        std::vector<u8> auOriented =
                            Kelto_TestWrite([&](Kelto_Chunk_Stream& y) { xRecord.Write(y); });
                        // With no orientations the version 1 block is just its version and count,
                        // two 4-byte words; version 0 writes nothing.
                        const size_t uOrientationBytes = uVersion ? 8 : 0;
                        // Skips the 4-byte orientation version. For one point at version 1 the
                        // oriented record has 60 bytes, of which 60 - 4 - 8 = 48 make up the plain
                        // track.
                        x.Write(static_cast<u32>(auOriented.size() - 4 - uOrientationBytes), auOriented.data() + 4);
                    }
                    x << uNEXT;
                    x.EndChunk();
                    x << 0u;
                });
                TestSpline xSpline;
                Kelto_MathsAssertWatch xWatch;
                // Starts at a value other than the marker, so a match has to come from the stream.
                u32 uNext = 0;
                const u32 uLeft = Kelto_TestReadChunk(auChunk, [&](Kelto_Chunk_Stream& x, u32*) {
                    // The qualified call below runs the plain track reader on the same object,
                    // which expects neither the leading version nor the orientation block.
                    if (bOriented)
                        xSpline.ReadFromChunkStream(x);
                    else
                        xSpline.Kelto_Spline::ReadFromChunkStream(x);
                    x >> uNext;
                });
                EXPECT_TRUE(xWatch.Reported("Should be at least 3 control points for spline"));
                EXPECT_EQ(uNext, uNEXT);
                // After the marker nothing may remain in the chunk.
                EXPECT_EQ(uLeft, 0u);
                EXPECT_EQ(xSpline.GetNumberOfPoints(), 0u);
                EXPECT_EQ(xSpline.GetTotalLength(), 0.0f);
                EXPECT_EQ(xSpline.GetNumberOfOrientations(), 0u);
            }
}

TEST(KeltoOrientedSpline, OrientationBlockForms)
{
    // An orientation block holding more than the track has room for: what
    // fits is read and the rest stepped over.
    TrackRecord xRecord = ThreePointTrack();
    // Four orientations for three real points.
    xRecord.axOrientations.push_back(Turn(0.4f));
    TestSpline x;
    Kelto_MathsAssertWatch xWatch;
    // Zero bytes left shows that the surplus orientation was consumed as well.
    EXPECT_EQ(ReadTrack(x, xRecord.AsChunk()), 0u);
    EXPECT_TRUE(xWatch.Reported("Array size has reached capacity"));
    EXPECT_EQ(x.GetOrientation(2), Turn(0.3f));

    // An unknown block version stops the orientations.
    TrackRecord xBad = ThreePointTrack();
    xBad.uOrientationBlockVersion = 7;
    TestSpline xReadBad;
    Kelto_MathsAssertWatch xWatchBad;
    ReadTrack(xReadBad, xBad.AsChunk());
    EXPECT_TRUE(xWatchBad.Reported("Unexpected chunk-version found when reading collection"));
    // The points come before the orientation block in the record and are kept; the orientations
    // then read as identity.
    EXPECT_EQ(xReadBad.GetNumberOfPoints(), 5u);
    EXPECT_EQ(xReadBad.GetOrientation(0), Kelto_Maths::IdentityQuat);
}

TEST(KeltoSpline, PositionOnSegmentFollowsTheCurveAndItsStraightNeighbours)
{
    // P0..P3 = (0,0,0), (1,0,0), (2,1,0), (3,1,0); values at fraction 0.25 from the weight
    // rows of each case (P1..P4 for segment 1).
    struct Case
    {
        // A straight neighbour changes the tangent at the shared end to half its own chord. For
        // segment 0 the usual tangent at (2,1,0) is ((3,1) - (1,0)) / 2 = (1, 0.5); with the next
        // segment straight it is (0.5, 0), and x at fraction 0.25 goes from 1.25 to 1.2734375.
        const char* szName;
        std::vector<u8> auFlags;
        u32 uSegment;
        Kelto_Vector_3 xExpected;
    } axCases[] = {
        {"Catmull-Rom", {0, 0, 0}, 0, Kelto_Vector_3(1.25f, 0.203125f, 0)},
        {"straight", {1, 0, 0}, 0, Kelto_Vector_3(1.25f, 0.25f, 0)},
        {"next straight leaves along its line", {0, 1, 0}, 0, Kelto_Vector_3(1.2734375f, 0.2265625f, 0)},
        {"previous straight joins along its line", {1, 0, 0}, 1, Kelto_Vector_3(2.1796875f, 1.0703125f, 0)},
        {"both neighbours straight", {1, 0, 1}, 1, Kelto_Vector_3(2.203125f, 1.0703125f, 0)},
    };
    for (const Case& rxCase : axCases)
    {
        TrackRecord xRecord;
        xRecord.axPoints = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}};
        // Lengths and orientations just fill out a readable record here: GetSegmentPosition is
        // given a segment and a fraction, not a distance.
        xRecord.afLengths = {0.0f, 1.5f, 2.5f};
        xRecord.auFlags = rxCase.auFlags;
        xRecord.axOrientations = {Turn(0), Turn(0), Turn(0)};
        TestSpline x;
        ReadTrack(x, xRecord.AsChunk());
        Kelto_Vector_3 xPosition;
        x.GetSegmentPosition(rxCase.uSegment, 0.25f, xPosition);
        EXPECT_TRUE(Near(xPosition, rxCase.xExpected))
            << rxCase.szName << ": " << xPosition.x << ", " << xPosition.y << ", " << xPosition.z;
        // The ends of every segment are its real points.
        x.GetSegmentPosition(rxCase.uSegment, 0.0f, xPosition);
        // Segment u runs from point u + 1 to point u + 2, because point 0 is a guide point.
        EXPECT_TRUE(Near(xPosition, x.GetPoint(rxCase.uSegment + 1))) << rxCase.szName;
        x.GetSegmentPosition(rxCase.uSegment, 1.0f, xPosition);
        EXPECT_TRUE(Near(xPosition, x.GetPoint(rxCase.uSegment + 2))) << rxCase.szName;
    }
}
TEST(KeltoSpline, EveryWeightRowRunsFromP1ToP2AndSumsToOne)
{
    // Unevenly placed points, so a weight put on the wrong point would move the result away from
    // p1 or p2.
    const Kelto_Vector_3 p0(-3, 1, 2), p1(0, 0, 0), p2(4, -2, 1), p3(5, 5, 5);
    const Kelto_Vector_3 xSame(1.5f, -2.0f, 7.0f);
    for (int iCase = 0; iCase < 8; ++iCase)
    {
        // The three bits run through the combinations of straight and curved; iCase 5, for
        // example, is a curve between two straight neighbours.
        const bool bPrevious = (iCase & 1) != 0;
        const bool bThis = (iCase & 2) != 0;
        const bool bNext = (iCase & 4) != 0;
        SCOPED_TRACE(iCase);
        Kelto_MathsAssertWatch xWatch;
        Kelto_Vector_3 x;
        Kelto_Spline::CalcCatmullRomPosition(p0, p1, p2, p3, 0.0f, bPrevious, bThis, bNext, x);
        EXPECT_TRUE(Near(x, p1));
        Kelto_Spline::CalcCatmullRomPosition(p0, p1, p2, p3, 1.0f, bPrevious, bThis, bNext, x);
        EXPECT_TRUE(Near(x, p2));
        // Four equal points give that point only when the weights sum to 1.
        Kelto_Spline::CalcCatmullRomPosition(xSame, xSame, xSame, xSame, 0.37f, bPrevious, bThis, bNext, x);
        EXPECT_NEAR(x.x, xSame.x, 1e-5f);
        EXPECT_NEAR(x.y, xSame.y, 1e-5f);
        EXPECT_NEAR(x.z, xSame.z, 1e-5f);
        // Fractions 0 and 1 are inside the accepted range, so the ends must not raise a report.
        EXPECT_FALSE(xWatch.ReportedAny()) << xWatch.Text();
    }
    Kelto_MathsAssertWatch xWatch;
    Kelto_Vector_3 x;
    // Past the end of the range the call is expected to report; the position it gives is not
    // checked.
    Kelto_Spline::CalcCatmullRomPosition(p0, p1, p2, p3, 1.5f, false, false, false, x);
    EXPECT_TRUE(xWatch.Reported("CalcCatmullRomPosition - interpolation parameter out of range"));
}

TEST(KeltoSpline, SetControlPointsBuildsEndPointsAndTheLengthTable)
{
    // Evenly spaced points on a line: the curve is that line, so the lengths are exact.
    const Kelto_Vector_3 axLine[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Kelto_Spline x;
    x.SetControlPoints(3, axLine);
    ASSERT_EQ(x.GetNumberOfPoints(), 5u);
    // End points mirror the second real point through the first: 2 * 0 - 1 = -1, and at the far
    // end 2 * 2 - 1 = 3.
    EXPECT_EQ(x.GetPoint(0), Kelto_Vector_3(-1, 0, 0));
    EXPECT_EQ(x.GetPoint(4), Kelto_Vector_3(3, 0, 0));
    EXPECT_EQ(x.GetSegmentFlags(2), 0);
    EXPECT_EQ(x.GetCumulativeLength(0), 0.0f);
    EXPECT_NEAR(x.GetCumulativeLength(1), 1.0f, 1e-5f);
    EXPECT_NEAR(x.GetTotalLength(), 2.0f, 1e-5f);
    EXPECT_NEAR(x.GetInverseLength(), 0.5f, 1e-5f);

    // A symmetric bend: both segments of one length, longer than their chords.
    const Kelto_Vector_3 axBend[3] = {{0, 0, 0}, {2, 0, 1}, {4, 0, 0}};
    Kelto_Spline xBend;
    xBend.SetControlPoints(3, axBend);
    const float fFirst = xBend.GetCumulativeLength(1);
    // The chord from (0,0,0) to (2,0,1) has length sqrt(5), and a curve between the same points
    // must be longer.
    EXPECT_GT(fFirst, std::sqrt(5.0f));
    EXPECT_NEAR(xBend.GetTotalLength(), 2.0f * fFirst, 1e-4f);
    EXPECT_NEAR(xBend.GetInverseLength(), 1.0f / xBend.GetTotalLength(), 1e-6f);

    // A straight segment adds exactly its chord.
    const Kelto_Vector_3 axKink[3] = {{0, 0, 0}, {3, 0, 4}, {3, 0, 10}};
    TestSpline xKink;
    xKink.SetControlPoints(3, axKink);
    // The flag is set after SetControlPoints, which has sized the flag storage, and before
    // Recalculate, which reads it for the lengths.
    xKink.SetStraight(0, true);
    xKink.Recalculate();
    // The chord is (3, 0, 4), of length exactly 5, so no tolerance is needed. The second segment
    // is still curved and must come out longer than its chord of 6.
    EXPECT_EQ(xKink.GetCumulativeLength(1), 5.0f);
    EXPECT_GT(xKink.GetTotalLength(), 5.0f + 6.0f);

    Kelto_MathsAssertWatch xWatch;
    // A zero count and a null array are both turned away before the existing five points are
    // touched.
    x.SetControlPoints(0, axLine);
    EXPECT_TRUE(xWatch.Reported("No points"));
    EXPECT_EQ(x.GetNumberOfPoints(), 5u);
    x.SetControlPoints(2, nullptr);
    EXPECT_EQ(x.GetNumberOfPoints(), 5u);
}

TEST(KeltoSpline, ThreePointsKeepTheirTableAndEndPoints)
{
    TestSpline x;
    // Three points in total hold a single real one, so there is no segment to measure.
    x.SetTrack({5.0f}, {});
    x.SetInverseLength(0.125f);
    x.Recalculate();
    EXPECT_EQ(x.GetTotalLength(), 5.0f);
    // Left as set: a recomputed value would be 1 / 5 = 0.2.
    EXPECT_EQ(x.GetInverseLength(), 0.125f);
    EXPECT_EQ(x.GetPoint(0), Kelto_Vector_3(0, 0, 0));
    EXPECT_EQ(x.GetPoint(2), Kelto_Vector_3(2, 0, 0));
    Kelto_Spline xEmpty;
    Kelto_MathsAssertWatch xWatch;
    // With no points at all there is nothing to mirror, and the call reports instead of indexing.
    xEmpty.GenerateEndPoints();
    EXPECT_TRUE(xWatch.Reported("No positions"));
}

TEST(KeltoSpline, InsertAndRemoveKeepOneFlagPerSegmentAndRefuseWhatIsOutOfRange)
{
    const Kelto_Vector_3 axPoints[3] = {{0, 0, 0}, {4, 0, 0}, {8, 0, 4}};
    TestSpline x;
    x.SetControlPoints(3, axPoints);
    // Segment 1 runs from (4,0,0) to (8,0,4), with a chord of sqrt(32), which identifies it after
    // the insertion.
    x.SetStraight(1, true);
    // n = 5: only indices 1 to 3 lie between the end points.
    for (u32 uIndex : {0u, 4u, 5u, 0xFFFFFFFFu})
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_FALSE(x.InsertControlPoint(uIndex, Kelto_Vector_3(1, 1, 1))) << uIndex;
        EXPECT_TRUE(xWatch.Reported("Index out of range")) << uIndex;
        EXPECT_EQ(x.GetNumberOfPoints(), 5u);
    }
    ASSERT_TRUE(x.InsertControlPoint(1, Kelto_Vector_3(2, 0, -1)));
    ASSERT_EQ(x.GetNumberOfPoints(), 6u);
    EXPECT_EQ(x.GetPoint(2), Kelto_Vector_3(2, 0, -1));
    EXPECT_EQ(x.GetPoint(3), Kelto_Vector_3(4, 0, 0));
    // The new segment after point 1 is curved; the straight one moved on with its points.
    EXPECT_EQ(x.GetSegmentFlags(1), 0);
    EXPECT_EQ(x.GetSegmentFlags(2), 1);
    // The lengths were rebuilt by the insertion: the straight segment, now number 2, measures
    // exactly its chord.
    EXPECT_NEAR(x.GetCumulativeLength(3) - x.GetCumulativeLength(2), std::sqrt(32.0f), 1e-5f);
    // The first guide point follows the new neighbour: 2 * (0,0,0) - (2,0,-1) = (-2,0,1).
    EXPECT_EQ(x.GetPoint(0), x.GetPoint(1) * 2.0f - x.GetPoint(2));

    {
        Kelto_MathsAssertWatch xWatch;
        // With six points the last index is 5.
        x.RemoveControlPoint(6);
        EXPECT_TRUE(xWatch.Reported("Index out of range"));
        EXPECT_EQ(x.GetNumberOfPoints(), 6u);
    }
    // Removes the first real point, so the inserted one takes its place and the straight flag
    // moves down from segment 2 to segment 1.
    x.RemoveControlPoint(1);
    ASSERT_EQ(x.GetNumberOfPoints(), 5u);
    EXPECT_EQ(x.GetPoint(1), Kelto_Vector_3(2, 0, -1));
    EXPECT_EQ(x.GetSegmentFlags(0), 0);
    EXPECT_EQ(x.GetSegmentFlags(1), 1);
    // Index 4 is the last of five points, an end position that insertion refuses but removal
    // accepts.
    x.RemoveControlPoint(4);
    ASSERT_EQ(x.GetNumberOfPoints(), 4u);
    x.RemoveControlPoint(1);
    ASSERT_EQ(x.GetNumberOfPoints(), 3u);
    {
        Kelto_MathsAssertWatch xWatch;
        // Three points are the minimum, so a valid index is refused here because of the count.
        x.RemoveControlPoint(1);
        EXPECT_TRUE(xWatch.Reported("Must leave at least 3 control points in a spline"));
        EXPECT_EQ(x.GetNumberOfPoints(), 3u);
    }

    // An empty track, as a refused record leaves it, takes no point anywhere.
    Kelto_Spline xEmpty;
    // With a count of 0, an unsigned count - 1 wraps to 0xFFFFFFFF and would let nearly any index
    // pass a range check; the values at both ends of the range cover this.
    for (u32 uIndex : {0u, 1u, 2u, 0xFFFFFFFEu, 0xFFFFFFFFu})
    {
        Kelto_MathsAssertWatch xWatch;
        EXPECT_FALSE(xEmpty.InsertControlPoint(uIndex, Kelto_Vector_3(1, 1, 1))) << uIndex;
        EXPECT_TRUE(xWatch.Reported("Index out of range")) << uIndex;
        EXPECT_EQ(xEmpty.GetNumberOfPoints(), 0u);
    }
}
} // namespace
