#include "kelto/independent/core/kelto_spline.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"

namespace
{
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
} // namespace

Kelto_Spline::Kelto_Spline()
    : m_uNumberOfPoints(0), m_pxPositions(nullptr), m_pfCumulativeLengths(nullptr), m_pucSegmentFlags(nullptr),
      m_fTrailingValue(0.0f)
{
}

Kelto_Spline::~Kelto_Spline()
{
    delete[] m_pxPositions;
    delete[] m_pfCumulativeLengths;
    delete[] m_pucSegmentFlags;
}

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
    if (fLength > 0.0f && fClamped > fStart)
        fFraction = (fClamped - fStart) / fLength;
    return fClamped;
}

void Kelto_Spline::CopyFrom(const Kelto_Spline& xOther)
{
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

void Kelto_OrientedSpline::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    KELTO_ASSERT(uVersion <= CHUNK_VERSION, "Unrecognised chunk version");

    // Waiting for the navigation spline: Kelto_Spline::ReadFromChunkStream
    // (the track record, which sets the point count) is read here.

    ClearOrientations();
    const u32 uRoom = RealPoints(m_uNumberOfPoints);
    if (uRoom)
    {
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
    if (uExcess)
        xStream.Skip(uExcess <= 0xFFFFFFFFu ? static_cast<u32>(uExcess) : 0xFFFFFFFFu);
}

void Kelto_OrientedSpline::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << static_cast<unsigned int>(CHUNK_VERSION);

    // Waiting for the navigation spline: Kelto_Spline::WriteToChunkStream
    // (the track record) is written here.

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

float Kelto_OrientedSpline::GetPositionAndOrientation(float fDistance, Kelto_Vector_3& xPosition,
                                                     Kelto_Quat& xOrientation) const
{
    float fFraction = 0.0f;
    u32 uSegment = 0;
    const float fClamped = GetSegmentAtDistance(fDistance, fFraction, uSegment);

    // Waiting for the navigation spline: xPosition comes from
    // Kelto_Spline::GetPositionOnSegment (uSegment, fFraction, xPosition).
    (void)xPosition;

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
