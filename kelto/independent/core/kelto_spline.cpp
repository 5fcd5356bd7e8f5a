/*
 * Keeps a track as a Catmull-Rom curve through control points and finds positions, and in the
 * oriented kind rotations, by distance along it. Of n stored points the first and last are
 * computed end points, leaving n - 2 real ones, each with a cumulative length and a flag byte, and
 * n - 3 segments between them. Point edits finish in Recalculate, which rebuilds end points and
 * lengths, whereas a load takes them as stored. A distance query goes through GetSegmentAtDistance
 * to a segment and fraction, which GetSegmentPosition turns into a point.
 */
#include "kelto/independent/core/kelto_spline.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"

namespace
{
// Version 1 puts a collection header before each array; version 0 stores the arrays bare.
const u32 CHUNK_VERSION = 1;
const u32 s_uCollectionVersion = 1;
const u32 s_uOrientationBytes = 16;

// Four floats x, y, z, w: the chunk stream's quaternion form.
void ReadQuat(Kelto_Chunk_Stream& xStream, Kelto_Quat& q)
{
    xStream >> q.x >> q.y >> q.z >> q.w;
}

void WriteQuat(Kelto_Chunk_Stream& xStream, const Kelto_Quat& q)
{
    xStream << q.x << q.y << q.z << q.w;
}

// Real points of a track of n points (n - 2), 0 for an empty or broken count.
u32 RealPoints(u32 uNumberOfPoints)
{
    return uNumberOfPoints >= 2 ? uNumberOfPoints - 2 : 0;
}

const u32 MIN_TRACK_POINTS = 3;
const u32 POSITION_BYTES = 12;
const u32 COLLECTION_HEADER_BYTES = 8;

// A collection block header; false (reported) unless it is version 1 holding uExpected entries.
bool ReadCollectionHeader(Kelto_Chunk_Stream& xStream, u32 uExpected)
{
    u32 uVersion = 0;
    u32 uCount = 0;
    xStream >> uVersion;
    if (uVersion != s_uCollectionVersion)
    {
        KELTO_ASSERT(uVersion == s_uCollectionVersion, "Unexpected chunk-version found when reading collection");
        return false;
    }
    xStream >> uCount;
    if (uCount != uExpected)
    {
        KELTO_ASSERTF(uCount == uExpected, "Track collection holds %u entries where the point count needs %u", uCount,
                      uExpected);
        return false;
    }
    return true;
}
} // namespace

Kelto_Spline::Kelto_Spline()
    : m_uNumberOfPoints(0), m_pxPositions(nullptr), m_pfCumulativeLengths(nullptr), m_pucSegmentFlags(nullptr),
      m_fInverseLength(0.0f)
{
}

Kelto_Spline::~Kelto_Spline()
{
    delete[] m_pxPositions;
    delete[] m_pfCumulativeLengths;
    delete[] m_pucSegmentFlags;
}

// Frees the old arrays before it makes new ones, so no old point survives and the caller must fill
// the new entries. With 2 points or fewer there are no real points, and the length and flag arrays
// stay null.
void Kelto_Spline::SetNumberOfPoints(u32 uNumberOfPoints)
{
    delete[] m_pxPositions;
    delete[] m_pfCumulativeLengths;
    delete[] m_pucSegmentFlags;
    m_pxPositions = nullptr;
    m_pfCumulativeLengths = nullptr;
    m_pucSegmentFlags = nullptr;
    m_uNumberOfPoints = uNumberOfPoints;
    if (uNumberOfPoints == 0)
        return;
    m_pxPositions = KELTO_NEW Kelto_Vector_3[uNumberOfPoints];
    const u32 uReal = RealPoints(uNumberOfPoints);
    if (uReal)
    {
        m_pfCumulativeLengths = KELTO_NEW float[uReal];
        m_pucSegmentFlags = KELTO_NEW u8[uReal];
    }
}

void Kelto_Spline::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    ReadTrack(xStream);
}

// Returns true when the stream stands just past the track, even if too few points left the track
// empty. False means the record was refused part way: the track is empty and the stream does not
// stand at the owner's next field.
bool Kelto_Spline::ReadTrack(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    KELTO_ASSERT(uVersion <= CHUNK_VERSION, "Unrecognised chunk version");
    u32 uNumberOfPoints = 0;
    xStream >> uNumberOfPoints;
    const bool bBlocks = uVersion != 0;
    if (uNumberOfPoints == 0)
    {
        // An empty track, as an owner that never had one writes it: empty blocks and the
        // trailing value, so that whatever the owner stored after it is read from its place.
        SetNumberOfPoints(0);
        if (bBlocks && !(ReadCollectionHeader(xStream, 0) && ReadCollectionHeader(xStream, 0) &&
                         ReadCollectionHeader(xStream, 0)))
            return false;
        xStream >> m_fInverseLength;
        return true;
    }
    const u64 uReal = RealPoints(uNumberOfPoints);
    // Adds up the bytes still to come before memory is taken, in 64 bits because 12 times a broken
    // count can pass 32. For 5 points in version 1: 60 for positions, 12 for lengths, 3 for flags,
    // 4 for the inverse length and 24 for three headers, 103 in all.
    const u64 uNeeded = static_cast<u64>(uNumberOfPoints) * POSITION_BYTES + uReal * 4 + uReal + 4 +
                        (bBlocks ? 3 * COLLECTION_HEADER_BYTES : 0);
    if (uNeeded > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Track of %u points needs more data than its chunk holds", uNumberOfPoints);
        SetNumberOfPoints(0);
        return false;
    }
    if (uNumberOfPoints < MIN_TRACK_POINTS)
    {
        // Too short to have a length: read past it as its writer laid it out, so that whatever
        // the owner stored after it is read from its place, and keep the track empty.
        KELTO_ASSERT(uNumberOfPoints >= MIN_TRACK_POINTS, "Should be at least 3 control points for spline");
        SetNumberOfPoints(0);
        if (bBlocks && !ReadCollectionHeader(xStream, uNumberOfPoints))
            return false;
        xStream.SkipBytes(uNumberOfPoints * POSITION_BYTES);
        if (bBlocks && !(ReadCollectionHeader(xStream, 0) && ReadCollectionHeader(xStream, 0)))
            return false;
        float fInverseLength = 0.0f;
        xStream >> fInverseLength;
        m_fInverseLength = 0.0f;
        return true;
    }
    if (m_uNumberOfPoints != 0)
        KELTO_ASSERT(uNumberOfPoints == m_uNumberOfPoints, "Number of track points has changed since last load.");
    SetNumberOfPoints(uNumberOfPoints);

    // A refused header at this or a later block drops the whole track, so no half-read arrays
    // remain.
    if (bBlocks && !ReadCollectionHeader(xStream, m_uNumberOfPoints))
    {
        SetNumberOfPoints(0);
        return false;
    }
    for (u32 u = 0; u < m_uNumberOfPoints; ++u)
        xStream >> m_pxPositions[u];
    if (bBlocks && !ReadCollectionHeader(xStream, RealPoints(m_uNumberOfPoints)))
    {
        SetNumberOfPoints(0);
        return false;
    }
    for (u32 u = 0; u < RealPoints(m_uNumberOfPoints); ++u)
        xStream >> m_pfCumulativeLengths[u];
    if (bBlocks && !ReadCollectionHeader(xStream, RealPoints(m_uNumberOfPoints)))
    {
        SetNumberOfPoints(0);
        return false;
    }
    for (u32 u = 0; u < RealPoints(m_uNumberOfPoints); ++u)
        xStream >> m_pucSegmentFlags[u];
    xStream >> m_fInverseLength;
    return true;
}

// Writes version 1 with the blocks in the order ReadTrack expects: positions, lengths, flags,
// inverse length. An empty track still writes its three headers with count 0, which ReadTrack
// checks for.
void Kelto_Spline::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    const u32 uReal = RealPoints(m_uNumberOfPoints);
    xStream << static_cast<unsigned int>(CHUNK_VERSION) << static_cast<unsigned int>(m_uNumberOfPoints);
    xStream << static_cast<unsigned int>(s_uCollectionVersion) << static_cast<unsigned int>(m_uNumberOfPoints);
    for (u32 u = 0; u < m_uNumberOfPoints; ++u)
        xStream << m_pxPositions[u];
    xStream << static_cast<unsigned int>(s_uCollectionVersion) << static_cast<unsigned int>(uReal);
    for (u32 u = 0; u < uReal; ++u)
        xStream << m_pfCumulativeLengths[u];
    xStream << static_cast<unsigned int>(s_uCollectionVersion) << static_cast<unsigned int>(uReal);
    for (u32 u = 0; u < uReal; ++u)
        xStream << m_pucSegmentFlags[u];
    xStream << m_fInverseLength;
}

// Index 0 and n - 1 are the computed end points, so the real points are 1 to n - 2. The reference
// points into the track's array and dies when SetNumberOfPoints or InsertControlPoint replaces it.
const Kelto_Vector_3& Kelto_Spline::GetPoint(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < m_uNumberOfPoints, "Index out of range");
    if (uIndex >= m_uNumberOfPoints)
        return Kelto_Maths::ZeroVector3;
    return m_pxPositions[uIndex];
}

// There is one flag byte per real point, one more than there are segments; the last starts no
// segment. Bit 0 marks a straight segment.
u8 Kelto_Spline::GetSegmentFlags(u32 uSegment) const
{
    KELTO_ASSERT(uSegment < RealPoints(m_uNumberOfPoints), "Index out of range");
    if (uSegment >= RealPoints(m_uNumberOfPoints))
        return 0;
    return m_pucSegmentFlags[uSegment];
}

// Runs from p1 at t = 0 to p2 at t = 1; on a curved segment p0 and p3 shape the tangents. With no
// straight neighbour and t = 0.5 the weights are -0.0625, 0.5625, 0.5625 and -0.0625.
void Kelto_Spline::CalcCatmullRomPosition(const Kelto_Vector_3& p0, const Kelto_Vector_3& p1, const Kelto_Vector_3& p2,
                                          const Kelto_Vector_3& p3, f32 t, bool bPreviousStraight, bool bThisStraight,
                                          bool bNextStraight, Kelto_Vector_3& xPosition)
{
    KELTO_ASSERT(t >= 0.0f && t <= 1.0f, "CalcCatmullRomPosition - interpolation parameter out of range");
    if (bThisStraight)
    {
        xPosition = p1 * (1.0f - t) + p2 * t;
        return;
    }
    const f32 t2 = t * t;
    const f32 t3 = t2 * t;
    // Uniform Catmull-Rom; beside a straight segment the tangent at the shared point runs
    // along that segment, which changes the weights of p1 and p2 only. Every row sums to 1.
    const f32 w0 = -0.5f * t3 + t2 - 0.5f * t;
    const f32 w3 = 0.5f * t3 - 0.5f * t2;
    f32 w1 = 0.0f;
    f32 w2 = 0.0f;
    if (!bPreviousStraight && !bNextStraight)
    {
        w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
        w2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    }
    else if (!bPreviousStraight)
    {
        // Next segment straight: the tangent at p2 becomes half of p3 - p2 instead of half of p3 -
        // p1, while the one at p1 stays half of p2 - p0.
        w1 = 2.0f * t3 - 3.0f * t2 + 1.0f;
        w2 = -2.0f * t3 + 2.5f * t2 + 0.5f * t;
    }
    else if (!bNextStraight)
    {
        // Previous segment straight: the tangent at p1 becomes half of p1 - p0, so the curve
        // leaves along that line.
        w1 = 2.0f * t3 - 3.5f * t2 + 0.5f * t + 1.0f;
        w2 = -2.0f * t3 + 3.0f * t2;
    }
    else
    {
        // Both neighbours straight: both of these tangent changes apply.
        w1 = 2.5f * t3 - 4.0f * t2 + 0.5f * t + 1.0f;
        w2 = -2.5f * t3 + 3.5f * t2;
    }
    xPosition = p0 * w0 + p1 * w1 + p2 * w2 + p3 * w3;
}

void Kelto_Spline::GetSegmentPosition(u32 uSegment, float fFraction, Kelto_Vector_3& xPosition) const
{
    // Segment s uses points s to s + 3, so the last one is n - 4. The count is tested first
    // because n - 4 would wrap for a shorter track.
    if (m_uNumberOfPoints < 4 || uSegment > m_uNumberOfPoints - 4)
    {
        KELTO_ASSERT(m_uNumberOfPoints >= 4 && uSegment <= m_uNumberOfPoints - 4, "Index out of range");
        // A lone real point is where the whole track is.
        xPosition = m_uNumberOfPoints >= 3 ? m_pxPositions[1] : Kelto_Maths::ZeroVector3;
        return;
    }
    // The first segment has no predecessor. Reading the next flag stays in bounds even for the
    // last segment: 6 points have segments 0 to 2 and flags 0 to 3.
    const bool bPreviousStraight = uSegment > 0 && (m_pucSegmentFlags[uSegment - 1] & 1);
    const bool bThisStraight = (m_pucSegmentFlags[uSegment] & 1) != 0;
    const bool bNextStraight = (m_pucSegmentFlags[uSegment + 1] & 1) != 0;
    CalcCatmullRomPosition(m_pxPositions[uSegment], m_pxPositions[uSegment + 1], m_pxPositions[uSegment + 2],
                           m_pxPositions[uSegment + 3], fFraction, bPreviousStraight, bThisStraight, bNextStraight,
                           xPosition);
}

// ---------------------------------------------------------------------------
// Point edits

void Kelto_Spline::SetControlPoints(u32 uCount, const Kelto_Vector_3* pxPoints)
{
    if (uCount == 0 || !pxPoints)
    {
        KELTO_ASSERT(false, "No points");
        return;
    }
    // Beyond this the point count would wrap.
    if (uCount > 0xFFFFFFFFu - 2)
    {
        KELTO_ASSERT(false, "Index out of range");
        return;
    }
    // This frees the old positions before the copy below, so pxPoints must not point into this
    // track's own array.
    SetNumberOfPoints(uCount + 2);
    m_pxPositions[0] = Kelto_Maths::ZeroVector3;
    for (u32 u = 0; u < uCount; ++u)
        m_pxPositions[u + 1] = pxPoints[u];
    m_pxPositions[uCount + 1] = Kelto_Maths::ZeroVector3;
    for (u32 u = 0; u < uCount; ++u)
    {
        m_pucSegmentFlags[u] = 0;
        m_pfCumulativeLengths[u] = 0.0f;
    }
    Recalculate();
}

void Kelto_Spline::GenerateEndPoints()
{
    if (m_uNumberOfPoints == 0 || !m_pxPositions)
    {
        KELTO_ASSERT(false, "No positions");
        return;
    }
    if (m_uNumberOfPoints < 4)
        return;
    const u32 n = m_uNumberOfPoints;
    // Mirrors the second real point through the first, and likewise at the other end: real points
    // at x = 0 and x = 10 get ends at -10 and 20. A curved first segment then sets out straight
    // toward the second real point.
    m_pxPositions[0] = m_pxPositions[1] * 2.0f - m_pxPositions[2];
    m_pxPositions[n - 1] = m_pxPositions[n - 2] * 2.0f - m_pxPositions[n - 3];
}

// Puts the point right after uIndexAfter, which must name a real point, and rebuilds end points
// and lengths. If an allocation comes back null the track is left as it was.
bool Kelto_Spline::InsertControlPoint(u32 uIndexAfter, const Kelto_Vector_3& xPoint)
{
    const u32 n = m_uNumberOfPoints;
    // 0 < index < n - 1, tested so that an empty track (n = 0) cannot wrap it open.
    if (uIndexAfter == 0 || n < 2 || uIndexAfter >= n - 1 || n == 0xFFFFFFFFu)
    {
        KELTO_ASSERT(false, "Index out of range");
        return false;
    }
    // n >= 3 here: the flags keep one entry per segment, n - 2 before and n - 1 after.
    Kelto_Vector_3* pxPositions = KELTO_NEW Kelto_Vector_3[n + 1];
    u8* pucFlags = KELTO_NEW u8[n - 1];
    float* pfLengths = KELTO_NEW float[n - 1];
    if (!pxPositions || !pucFlags || !pfLengths)
    {
        delete[] pxPositions;
        delete[] pucFlags;
        delete[] pfLengths;
        return false;
    }
    // The old arrays are freed only after copying, so xPoint may refer to one of this track's own
    // points.
    for (u32 u = 0, v = 0; u < n + 1; ++u)
        pxPositions[u] = u == uIndexAfter + 1 ? xPoint : m_pxPositions[v++];
    // The segment starting at the new point has index uIndexAfter and begins curved; the one
    // leading up to it keeps its flag. Inserting after index 1 turns flags A, B into A, 0, B.
    for (u32 u = 0, v = 0; u < n - 1; ++u)
        pucFlags[u] = u == uIndexAfter ? 0 : m_pucSegmentFlags[v++];
    for (u32 u = 0; u < n - 1; ++u)
        pfLengths[u] = 0.0f;
    delete[] m_pxPositions;
    delete[] m_pucSegmentFlags;
    delete[] m_pfCumulativeLengths;
    m_pxPositions = pxPositions;
    m_pucSegmentFlags = pucFlags;
    m_pfCumulativeLengths = pfLengths;
    m_uNumberOfPoints = n + 1;
    Recalculate();
    return true;
}

void Kelto_Spline::RemoveControlPoint(u32 uIndex)
{
    const u32 n = m_uNumberOfPoints;
    if (n < 4)
    {
        KELTO_ASSERT(false, "Must leave at least 3 control points in a spline");
        return;
    }
    if (uIndex >= n)
    {
        KELTO_ASSERT(false, "Index out of range");
        return;
    }
    // The flag of the removed point's segment goes; for an end point, where no segment
    // starts, the last flag goes, so that one stays per segment.
    const u32 uFlag = uIndex < n - 2 ? uIndex : n - 3;
    for (u32 u = uIndex; u + 1 < n; ++u)
        m_pxPositions[u] = m_pxPositions[u + 1];
    for (u32 u = uFlag; u + 1 < n - 2; ++u)
        m_pucSegmentFlags[u] = m_pucSegmentFlags[u + 1];
    // When 3 points remain, Recalculate returns before writing any length, so the total length
    // read later is this zero.
    for (u32 u = 0; u < n - 3; ++u)
        m_pfCumulativeLengths[u] = 0.0f;
    m_uNumberOfPoints = n - 1;
    Recalculate();
}

// Must run after a change to points or flags. Entry k of the lengths is the distance from the
// first real point to real point k, counted from 0: segments of 10 and 5 give 0, 10, 15 and an
// inverse of 1/15.
void Kelto_Spline::Recalculate()
{
    // End points come first, because curved first and last segments are measured with them.
    GenerateEndPoints();
    const u32 n = m_uNumberOfPoints;
    if (n <= 3)
        return;
    // A curved segment is measured as 20 chords, so its length comes out slightly short of the
    // true arc.
    const u32 uSamples = 20;
    f32 fTotal = 0.0f;
    m_pfCumulativeLengths[0] = 0.0f;
    for (u32 uSegment = 0; uSegment + 3 < n; ++uSegment)
    {
        f32 fLength = 0.0f;
        if (m_pucSegmentFlags[uSegment] & 1)
            fLength = (m_pxPositions[uSegment + 2] - m_pxPositions[uSegment + 1]).Magnitude();
        else
        {
            Kelto_Vector_3 xPrevious;
            GetSegmentPosition(uSegment, 0.0f, xPrevious);
            for (u32 k = 1; k <= uSamples; ++k)
            {
                Kelto_Vector_3 xNext;
                GetSegmentPosition(uSegment, static_cast<f32>(k) / static_cast<f32>(uSamples), xNext);
                fLength += (xNext - xPrevious).Magnitude();
                xPrevious = xNext;
            }
        }
        fTotal += fLength;
        m_pfCumulativeLengths[uSegment + 1] = fTotal;
    }
    // If all real points coincide the total is 0, and the inverse becomes 0 instead of a division
    // by zero.
    m_fInverseLength = fTotal > 0.0f ? 1.0f / fTotal : 0.0f;
}

float Kelto_Spline::GetTotalLength() const
{
    // A track with a real point has at least three points in all.
    if (m_uNumberOfPoints < 3)
        return 0.0f;
    return m_pfCumulativeLengths[m_uNumberOfPoints - 3];
}

float Kelto_Spline::GetCumulativeLength(u32 uIndex) const
{
    if (m_uNumberOfPoints < 2)
        return 0.0f;
    KELTO_ASSERT(uIndex < (m_uNumberOfPoints - 2), "Index out of range");
    if (uIndex >= m_uNumberOfPoints - 2)
        return GetTotalLength();
    return m_pfCumulativeLengths[uIndex];
}

// Finds the segment holding a distance and how far into it that lies, and returns the distance
// clamped to the track. With lengths 0, 10, 15 a distance of 12 gives segment 1 and fraction 2 / 5
// = 0.4. A distance of exactly 10 stays in segment 0 with fraction 1.
float Kelto_Spline::GetSegmentAtDistance(float fDistance, float& fFraction, u32& uSegment) const
{
    KELTO_ASSERT(m_uNumberOfPoints >= 4, "Shouldn't be using this function on single point tracks");
    const float fClamped = Kelto_Maths::ClampToRange(fDistance, 0.0f, GetTotalLength());
    uSegment = 0;
    fFraction = 0.0f;
    if (m_uNumberOfPoints < 4)
        return fClamped;
    // Segments 0 .. n - 4; a clamped distance never passes the last one.
    const u32 uLastSegment = m_uNumberOfPoints - 4;
    while (uSegment < uLastSegment && fClamped > m_pfCumulativeLengths[uSegment + 1])
        ++uSegment;
    const float fStart = m_pfCumulativeLengths[uSegment];
    const float fLength = m_pfCumulativeLengths[uSegment + 1] - fStart;
    // The fraction is a share of the length, but GetPositionAndOrientation uses it as the curve
    // parameter, so movement along a curved segment is only roughly even. A segment of zero length
    // keeps fraction 0.
    if (fLength > 0.0f && fClamped > fStart)
        fFraction = (fClamped - fStart) / fLength;
    return fClamped;
}

void Kelto_Spline::CopyFrom(const Kelto_Spline& xOther)
{
    // Copying a track onto itself would free the source arrays first.
    if (&xOther == this)
        return;
    SetNumberOfPoints(xOther.m_uNumberOfPoints);
    for (u32 u = 0; u < m_uNumberOfPoints; ++u)
        m_pxPositions[u] = xOther.m_pxPositions[u];
    for (u32 u = 0; u < RealPoints(m_uNumberOfPoints); ++u)
    {
        m_pfCumulativeLengths[u] = xOther.m_pfCumulativeLengths[u];
        m_pucSegmentFlags[u] = xOther.m_pucSegmentFlags[u];
    }
    m_fInverseLength = xOther.m_fInverseLength;
}

// ---------------------------------------------------------------------------

Kelto_OrientedSpline::Kelto_OrientedSpline() : m_pxOrientations(nullptr), m_uNumberOfOrientations(0) {}

Kelto_OrientedSpline::~Kelto_OrientedSpline()
{
    ClearOrientations();
}

void Kelto_OrientedSpline::ClearOrientations()
{
    delete[] m_pxOrientations;
    m_pxOrientations = nullptr;
    m_uNumberOfOrientations = 0;
}

// The record has a version word of its own ahead of the track's, so two are read. Orientations
// from an earlier load are dropped even when the track is refused.
void Kelto_OrientedSpline::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    KELTO_ASSERT(uVersion <= CHUNK_VERSION, "Unrecognised chunk version");

    const bool bTrackRead = ReadTrack(xStream);

    ClearOrientations();
    // A refused track record leaves nothing the orientations could be read against.
    if (!bTrackRead)
        return;
    const u32 uRoom = RealPoints(m_uNumberOfPoints);
    if (uRoom)
    {
        // Starting from identity gives a defined rotation to real points for which the collection
        // holds no entry.
        m_pxOrientations = KELTO_NEW Kelto_Quat[uRoom];
        for (u32 u = 0; u < uRoom; ++u)
            m_pxOrientations[u] = Kelto_Maths::IdentityQuat;
        m_uNumberOfOrientations = uRoom;
    }
    if (uVersion == 0)
    {
        for (u32 u = 0; u < uRoom; ++u)
            ReadQuat(xStream, m_pxOrientations[u]);
        return;
    }
    u32 uCollectionVersion = 0;
    xStream >> uCollectionVersion;
    if (uCollectionVersion != s_uCollectionVersion)
    {
        KELTO_ASSERT(uCollectionVersion == s_uCollectionVersion, "Unexpected chunk-version found when reading collection");
        return;
    }
    u32 uCount = 0;
    xStream >> uCount;
    u32 uRead = uCount;
    if (uCount > uRoom)
    {
        KELTO_ASSERT(uCount <= uRoom, "Array size has reached capacity");
        uRead = uRoom;
    }
    for (u32 u = 0; u < uRead; ++u)
        ReadQuat(xStream, m_pxOrientations[u]);
    // What did not fit is stepped over, so the owner's next field is read from its place.
    const u64 uExcess = static_cast<u64>(uCount - uRead) * s_uOrientationBytes;
    // With room for 3 and 5 stored, 3 are read and 2 * 16 = 32 bytes are skipped.
    if (uExcess)
        xStream.Skip(uExcess <= 0xFFFFFFFFu ? static_cast<u32>(uExcess) : 0xFFFFFFFFu);
}

// Writes as many orientations as are held, which can differ from the number of real points,
// because the point edits do not touch them.
void Kelto_OrientedSpline::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << static_cast<unsigned int>(CHUNK_VERSION);
    Kelto_Spline::WriteToChunkStream(xStream);

    xStream << static_cast<unsigned int>(s_uCollectionVersion);
    xStream << static_cast<unsigned int>(m_uNumberOfOrientations);
    for (u32 u = 0; u < m_uNumberOfOrientations; ++u)
        WriteQuat(xStream, m_pxOrientations[u]);
}

Kelto_Quat Kelto_OrientedSpline::GetOrientation(u32 uIndex) const
{
    const u32 uReal = RealPoints(m_uNumberOfPoints);
    KELTO_ASSERT(uIndex < uReal, "Index out of range");
    if (uIndex >= uReal || uIndex >= m_uNumberOfOrientations)
        return Kelto_Maths::IdentityQuat;
    return m_pxOrientations[uIndex];
}

// Segment s joins real points s and s + 1, counted from 0, so the rotation blends their two
// orientations by the same fraction as the position. Where the second orientation is absent, as on
// a track of one real point, GetOrientation supplies the first unblended.
float Kelto_OrientedSpline::GetPositionAndOrientation(float fDistance, Kelto_Vector_3& xPosition,
                                                     Kelto_Quat& xOrientation) const
{
    float fFraction = 0.0f;
    u32 uSegment = 0;
    const float fClamped = GetSegmentAtDistance(fDistance, fFraction, uSegment);

    GetSegmentPosition(uSegment, fFraction, xPosition);

    if (uSegment + 1 < m_uNumberOfOrientations)
        xOrientation.Slerp(m_pxOrientations[uSegment], m_pxOrientations[uSegment + 1], fFraction);
    else
        xOrientation = GetOrientation(uSegment);
    return fClamped;
}

void Kelto_OrientedSpline::CopyFrom(const Kelto_OrientedSpline& xOther)
{
    if (&xOther == this)
        return;
    Kelto_Spline::CopyFrom(xOther);
    ClearOrientations();
    if (xOther.m_uNumberOfOrientations)
    {
        m_pxOrientations = KELTO_NEW Kelto_Quat[xOther.m_uNumberOfOrientations];
        for (u32 u = 0; u < xOther.m_uNumberOfOrientations; ++u)
            m_pxOrientations[u] = xOther.m_pxOrientations[u];
    }
    m_uNumberOfOrientations = xOther.m_uNumberOfOrientations;
}
