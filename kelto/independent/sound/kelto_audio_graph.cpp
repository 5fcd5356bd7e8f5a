/*
 * Implements a piecewise-linear curve over a short vector of points: lookup, insertion, extents,
 * sampling from another curve type, and storage. Evaluate and the x extents take the first and
 * last points as the ends, so they count on ascending x; AddPoint sorts after each insertion,
 * while reading keeps the stored order. The curve reader takes its own version and count, then has
 * each point read its own versioned record, and tells a cut stream from an unknown point version
 * by the bytes taken.
 */
#include "kelto/independent/sound/kelto_audio_graph.h"

#include <cmath>
#include <cstdlib>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// A stored point takes its version, x, y and the tools-data byte; one of an unknown version
// gives its version alone.
const u32 POINT_RECORD_BYTES = 13;
const u32 POINT_VERSION_BYTES = 4;
// An absolute difference in y, whatever the curve's scale: 0.5 and 0.5000005 count as level.
const f32 fPLATEAU_TOLERANCE = 0.000001f;

int ComparePointX(const void* pA, const void* pB)
{
    const f32 fA = static_cast<const Kelto_Audio_Graph_Point*>(pA)->x;
    const f32 fB = static_cast<const Kelto_Audio_Graph_Point*>(pB)->x;
    return fA < fB ? -1 : (fA > fB ? 1 : 0);
}
} // namespace

// ---------------------------------------------------------------------------------------------

bool Kelto_Audio_Graph_Point::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    u32 uVersion = 0;
    xStream >> uVersion;
    if (xStream.GetByteCount() - uStart != 4)
        return false;
    if (uVersion != 0)
    {
        KELTO_ASSERT(false, "Unknown chunk version in kelto audio graph point (need new code?)");
        return false;
    }
    bool bToolsData = false;
    xStream >> x >> y >> bToolsData;
    u32 uExpected = POINT_RECORD_BYTES;
    if (bToolsData)
    {
        // The two bytes must be passed over or the next point would start inside them; the record
        // is then 15 bytes instead of 13.
        xStream.SkipBytes(2);
        uExpected += 2;
    }
    return xStream.GetByteCount() - uStart == uExpected;
}

void Kelto_Audio_Graph_Point::WriteToChunkStream(Kelto_Chunk_Stream& xStream, bool bSaveToolsData) const
{
    xStream << 0u << x << y << bSaveToolsData;
    // The reader skips the two bytes a set flag announces; they carry nothing here.
    if (bSaveToolsData)
        xStream << static_cast<u8>(0) << static_cast<u8>(0);
}

// ---------------------------------------------------------------------------------------------

Kelto_Audio_Graph::Kelto_Audio_Graph() { m_xPoints.Reserve(DEFAULT_CAPACITY); }

// The read's result can't be returned from here, so a caller that must know of a failure should
// default-construct the curve and call ReadFromChunkStream itself.
Kelto_Audio_Graph::Kelto_Audio_Graph(Kelto_Chunk_Stream& xStream) { ReadFromChunkStream(xStream); }

Kelto_Audio_Graph::Kelto_Audio_Graph(const Kelto_Graph<float>* pxFromKeltoGraph, f32 fXScale)
{
    KELTO_ASSERT(pxFromKeltoGraph, "Passed null graph pointer to Kelto_Audio_Graph");
    if (!pxFromKeltoGraph)
        return;
    const f32 fMin = pxFromKeltoGraph->GetMinX();
    const f32 fMax = pxFromKeltoGraph->GetMaxX();
    m_xPoints.Reserve(CONVERSION_SAMPLES);
    // Eight samples span seven gaps, so both ends are included: a range of 0 to 70 gives a step of
    // 10.
    const f32 fStep = (fMax - fMin) / static_cast<f32>(CONVERSION_SAMPLES - 1);
    for (u32 u = 0; u < CONVERSION_SAMPLES; ++u)
    {
        const f32 fOffset = static_cast<f32>(u) * fStep;
        // The source is evaluated in its own units and only the stored x is scaled: with a scale
        // of 2, the value at 10 is kept at x 20.
        m_xPoints.PushBack(Kelto_Audio_Graph_Point(fMin * fXScale + fOffset * fXScale,
                                                   pxFromKeltoGraph->Evaluate(fOffset + fMin)));
    }
}

Kelto_Audio_Graph::Kelto_Audio_Graph(const Kelto_Audio_Graph& xOther)
{
    m_xPoints.Reserve(xOther.GetNumPoints());
    for (u32 u = 0; u < xOther.GetNumPoints(); ++u)
        m_xPoints.PushBack(xOther.m_xPoints[u]);
}

Kelto_Audio_Graph& Kelto_Audio_Graph::operator=(const Kelto_Audio_Graph& xOther)
{
    // Clearing the points would otherwise empty the source as well.
    if (this == &xOther)
        return *this;
    m_xPoints.Clear();
    m_xPoints.Reserve(xOther.GetNumPoints());
    for (u32 u = 0; u < xOther.GetNumPoints(); ++u)
        m_xPoints.PushBack(xOther.m_xPoints[u]);
    return *this;
}

f32 Kelto_Audio_Graph::Evaluate(f32 fX) const
{
    const u32 uCount = m_xPoints.GetSize();
    if (uCount == 0)
        return 0.0f;
    if (fX <= m_xPoints[0].x)
        return m_xPoints[0].y;
    if (fX >= m_xPoints[uCount - 1].x)
        return m_xPoints[uCount - 1].y;
    for (u32 u = 1; u < uCount; ++u)
    {
        const Kelto_Audio_Graph_Point& xHigh = m_xPoints[u];
        // The first point at or beyond fX ends the segment, and the one before it lies strictly
        // below fX, so the division is never by zero even where points share an x. With (0, 0),
        // (10, 1) and (20, 0), an fX of 15 stops at the third point with a weight of 0.5 and gives
        // 0.5.
        if (xHigh.x >= fX)
        {
            const Kelto_Audio_Graph_Point& xLow = m_xPoints[u - 1];
            const f32 fWeight = (fX - xLow.x) / (xHigh.x - xLow.x);
            return Kelto_Maths::Lerp(xLow.y, xHigh.y, fWeight);
        }
    }
    // Only a not-a-number x gets here: it compares false with every point.
    return 0.0f;
}

bool Kelto_Audio_Graph::AddPoint(f32 fX, f32 fY)
{
    if (m_xPoints.GetSize() == MAX_ADDED_POINTS)
        return false;
    if (!m_xPoints.PushBack(Kelto_Audio_Graph_Point(fX, fY)))
        return false;
    // qsort moves the points as raw bytes, so the point type must stay plain data. It doesn't
    // promise to keep the order of points with equal x.
    std::qsort(m_xPoints.GetArray(), m_xPoints.GetSize(), sizeof(Kelto_Audio_Graph_Point), &ComparePointX);
    return true;
}

f32 Kelto_Audio_Graph::GetMinX() const { return m_xPoints.IsEmpty() ? 0.0f : m_xPoints[0].x; }

f32 Kelto_Audio_Graph::GetMaxX() const
{
    return m_xPoints.IsEmpty() ? 0.0f : m_xPoints[m_xPoints.GetSize() - 1].x;
}

// An empty curve gives the starting value 1e30, and GetMaxY gives -1e30, so the minimum then
// exceeds the maximum; check GetNumPoints first.
f32 Kelto_Audio_Graph::GetMinY() const
{
    f32 fMin = 1e30f;
    for (u32 u = 0; u < m_xPoints.GetSize(); ++u)
        fMin = m_xPoints[u].y < fMin ? m_xPoints[u].y : fMin;
    return fMin;
}

f32 Kelto_Audio_Graph::GetMaxY() const
{
    f32 fMax = -1e30f;
    for (u32 u = 0; u < m_xPoints.GetSize(); ++u)
        fMax = m_xPoints[u].y > fMax ? m_xPoints[u].y : fMax;
    return fMax;
}

f32 Kelto_Audio_Graph::GetPlateauStartX() const
{
    const u32 uCount = m_xPoints.GetSize();
    if (uCount < 2)
        return 0.0f;
    const f32 fLastY = m_xPoints[uCount - 1].y;
    f32 fResult = m_xPoints[uCount - 1].x;
    // Walks back from the end while the heights stay level with the last one. For (0, 1), (10,
    // 0.5), (20, 0), (30, 0) it moves from 30 to 20 and stops at 0.5. The u > 0 test also keeps
    // the unsigned index from wrapping.
    for (u32 u = uCount - 2; u > 0 && std::fabs(m_xPoints[u].y - fLastY) < fPLATEAU_TOLERANCE; --u)
        fResult = m_xPoints[u].x;
    return fResult;
}

bool Kelto_Audio_Graph::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    u32 uVersion = 0;
    xStream >> uVersion;
    if (xStream.GetByteCount() - uStart != 4)
        return false;
    if (uVersion != 0)
    {
        KELTO_ASSERT(false, "Unknown chunk version in kelto audio graph (need new code?)");
        return false;
    }
    u32 uCount = 0;
    xStream >> uCount;
    if (xStream.GetByteCount() - uStart != 8)
        return false;
    // Bounds the count before room is reserved for it. The smallest record is used, 4 bytes for a
    // point of unknown version, and the 64-bit product can't wrap.
    if (static_cast<u64>(uCount) * POINT_VERSION_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Audio graph: %u points do not fit the %u bytes left", uCount, xStream.GetBytesLeft());
        return false;
    }
    m_xPoints.Reserve(uCount);
    m_xPoints.Clear();
    for (u32 u = 0; u < uCount; ++u)
    {
        // A point that finds no room is still read, so that the owner's reading stays aligned.
        Kelto_Audio_Graph_Point xPoint;
        const u32 uPointStart = xStream.GetByteCount();
        const bool bRead = xPoint.ReadFromChunkStream(xStream);
        if (m_xPoints.GetSize() < m_xPoints.GetCapacity())
            m_xPoints.PushBack(xPoint);
        // A point of an unknown version has given its version word only; anything shorter or
        // cut inside means the stream ended.
        if (!bRead && xStream.GetByteCount() - uPointStart != 4)
            return false;
    }
    return true;
}

void Kelto_Audio_Graph::WriteToChunkStream(Kelto_Chunk_Stream& xStream, bool bSaveToolsData) const
{
    KELTO_ASSERT(!bSaveToolsData, "Saving tools data outside of tools?");
    xStream << 0u << m_xPoints.GetSize();
    for (u32 u = 0; u < m_xPoints.GetSize(); ++u)
        m_xPoints[u].WriteToChunkStream(xStream, bSaveToolsData);
}
