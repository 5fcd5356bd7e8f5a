/*
 * Holds a curve in two forms: a sorted, doubly linked list of control points, and a table of
 * evenly spaced samples. Editing goes through the points, and Finalise must follow to fix the two
 * end points and refill the table. Evaluate follows the points while there are any and falls back
 * to the table otherwise, whereas the integral, the average and EvaluateDiscreteSamples read the
 * table alone. Streaming carries samples and no points, so a graph that has been read back runs
 * from its table, over the x range the object already had.
 */
#include "kelto/independent/core/maths/kelto_graph.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"

namespace
{
// A first word from here up is a version followed by a flags word. Of the smaller values, 10000
// and 10001 are versions followed by a point count, and anything else is itself the point count.
const u32 s_uFirstCurrentVersion = 10002;
const u32 s_uSampledFormVersion = 10003;
const u32 s_uOldVersionWithoutClamping = 10000;
const u32 s_uOldVersionWithClamping = 10001;
const u32 s_uOldClampingBytes = 12;

// Evaluate clamps every curve type through these overloads. The float pair comes first because the
// others call it for each component.
inline float GraphClampBelow(float xValue, float fMin) { return Kelto_Maths::Max(xValue, fMin); }
inline float GraphClampAbove(float xValue, float fMax) { return Kelto_Maths::Min(xValue, fMax); }

// The vector and colour curves clamp component by component.
inline Kelto_Vector_2 GraphClampBelow(const Kelto_Vector_2& x, float f)
{
    return Kelto_Vector_2(GraphClampBelow(x.x, f), GraphClampBelow(x.y, f));
}
inline Kelto_Vector_2 GraphClampAbove(const Kelto_Vector_2& x, float f)
{
    return Kelto_Vector_2(GraphClampAbove(x.x, f), GraphClampAbove(x.y, f));
}
inline Kelto_Vector_3 GraphClampBelow(const Kelto_Vector_3& x, float f)
{
    return Kelto_Vector_3(GraphClampBelow(x.x, f), GraphClampBelow(x.y, f), GraphClampBelow(x.z, f));
}
inline Kelto_Vector_3 GraphClampAbove(const Kelto_Vector_3& x, float f)
{
    return Kelto_Vector_3(GraphClampAbove(x.x, f), GraphClampAbove(x.y, f), GraphClampAbove(x.z, f));
}
inline Kelto_RGBA GraphClampBelow(const Kelto_RGBA& x, float f)
{
    return Kelto_RGBA(GraphClampBelow(x.r, f), GraphClampBelow(x.g, f), GraphClampBelow(x.b, f), GraphClampBelow(x.a, f));
}
inline Kelto_RGBA GraphClampAbove(const Kelto_RGBA& x, float f)
{
    return Kelto_RGBA(GraphClampAbove(x.r, f), GraphClampAbove(x.g, f), GraphClampAbove(x.b, f), GraphClampAbove(x.a, f));
}
} // namespace

// Colour arithmetic for the curve code only.
static inline Kelto_RGBA operator+(const Kelto_RGBA& a, const Kelto_RGBA& b)
{
    // Alpha is treated like the other channels. With these three operators Kelto_RGBA can go
    // through the same template code as the vectors.
    return Kelto_RGBA(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a);
}
static inline Kelto_RGBA operator-(const Kelto_RGBA& a, const Kelto_RGBA& b)
{
    return Kelto_RGBA(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a);
}
static inline Kelto_RGBA operator*(const Kelto_RGBA& a, float f)
{
    return Kelto_RGBA(a.r * f, a.g * f, a.b * f, a.a * f);
}

template <class T>
Kelto_Graph<T>::Kelto_Graph()
    : m_pxGraphSourceData(nullptr), m_uNumberOfDiscreteSamples(0), m_pxDiscreteSamples(nullptr), m_fMinX(0.0f),
      m_fMaxX(1.0f)
{
}

// The pointers are nulled first because Initialise leads to FreeAll, which deletes whatever they
// hold.
template <class T>
Kelto_Graph<T>::Kelto_Graph(u32 uNumberOfSamples, const T& xStartValue, const T& xEndValue, float fMinX, float fMaxX)
    : m_pxGraphSourceData(nullptr), m_uNumberOfDiscreteSamples(0), m_pxDiscreteSamples(nullptr), m_fMinX(fMinX),
      m_fMaxX(fMaxX)
{
    Initialise(uNumberOfSamples, xStartValue, xEndValue, fMinX, fMaxX);
}

template <class T>
Kelto_Graph<T>::Kelto_Graph(const Kelto_Graph& xOther)
    : m_pxGraphSourceData(nullptr), m_uNumberOfDiscreteSamples(0), m_pxDiscreteSamples(nullptr), m_fMinX(0.0f),
      m_fMaxX(0.0f)
{
    CopyFrom(xOther);
}

template <class T>
Kelto_Graph<T>& Kelto_Graph<T>::operator=(const Kelto_Graph& xOther)
{
    // Self-assignment has to be caught here: FreeAll would destroy the data that CopyFrom is about
    // to read.
    if (this != &xOther)
    {
        FreeAll();
        CopyFrom(xOther);
    }
    return *this;
}

template <class T>
Kelto_Graph<T>::~Kelto_Graph()
{
    FreeAll();
}

// Clears the pointers and the count, so it can be called again at once. The x range is left alone,
// and ReadFromChunkStream relies on that because it sets no range itself.
template <class T>
void Kelto_Graph<T>::FreeAll()
{
    delete[] m_pxDiscreteSamples;
    m_pxDiscreteSamples = nullptr;
    m_uNumberOfDiscreteSamples = 0;
    delete m_pxGraphSourceData;
    m_pxGraphSourceData = nullptr;
}

// Makes a deep copy. The object must own nothing on entry, since the pointers are overwritten
// without being freed.
template <class T>
void Kelto_Graph<T>::CopyFrom(const Kelto_Graph& xOther)
{
    m_fMinX = xOther.m_fMinX;
    m_fMaxX = xOther.m_fMaxX;
    m_uNumberOfDiscreteSamples = xOther.m_uNumberOfDiscreteSamples;
    if (m_uNumberOfDiscreteSamples)
    {
        m_pxDiscreteSamples = KELTO_NEW T[m_uNumberOfDiscreteSamples];
        for (u32 u = 0; u < m_uNumberOfDiscreteSamples; ++u)
            m_pxDiscreteSamples[u] = xOther.m_pxDiscreteSamples[u];
    }
    if (xOther.m_pxGraphSourceData)
    {
        m_pxGraphSourceData = KELTO_NEW Kelto_GraphSourceData<T>;
        m_pxGraphSourceData->m_fClampMin = xOther.m_pxGraphSourceData->m_fClampMin;
        m_pxGraphSourceData->m_fClampMax = xOther.m_pxGraphSourceData->m_fClampMax;
        m_pxGraphSourceData->m_uClampFlags = xOther.m_pxGraphSourceData->m_uClampFlags;
        // Adding the points in list order keeps that order, even among equal x. The samples were
        // copied as they stood, so no Finalise is needed.
        for (const Kelto_GraphControlPoint<T>* p = xOther.GetControlPoints(); p; p = p->m_pxNext)
            AddControlPoint(p->m_xValue, p->m_fX);
    }
}

template <class T>
void Kelto_Graph<T>::Initialise(u32 uNumberOfSamples, const T& xStartValue, const T& xEndValue, float fMinX,
                                float fMaxX)
{
    SetLinear(uNumberOfSamples, xStartValue, xEndValue, fMinX, fMaxX);
}

template <class T>
void Kelto_Graph<T>::SetLinear(u32 uNumberOfSamples, const T& xStartValue, const T& xEndValue, float fMinX,
                               float fMaxX)
{
    FreeAll();
    m_pxGraphSourceData = KELTO_NEW Kelto_GraphSourceData<T>;
    m_uNumberOfDiscreteSamples = uNumberOfSamples;
    m_fMinX = fMinX;
    m_fMaxX = fMaxX;
    m_pxDiscreteSamples = uNumberOfSamples ? KELTO_NEW T[uNumberOfSamples] : nullptr;

    // The line gets one extra point beyond each end, which the cubic needs as neighbours. From 10
    // to 20 over 0 to 1 the points are (-1, 0), (0, 10), (1, 20) and (2, 30), written as x then
    // value. The leftmost must be added first, because AddControlPoint keeps the first point at
    // the head.
    AddControlPoint(xStartValue * 2.0f - xEndValue, 2.0f * fMinX - fMaxX);
    AddControlPoint(xStartValue, fMinX);
    AddControlPoint(xEndValue, fMaxX);
    AddControlPoint(xEndValue * 2.0f - xStartValue, 2.0f * fMaxX - fMinX);
    Finalise();
}

template <class T>
void Kelto_Graph<T>::Finalise()
{
    // Comes before the sampling, because the curve next to each end depends on the values set
    // here.
    RecalculateEndPoints();
    if (!GetControlPoints() || !m_pxDiscreteSamples)
        return;

    // One sample takes the value at x = 0, whatever the range; the general case would divide by N
    // - 1 = 0.
    if (m_uNumberOfDiscreteSamples == 1)
    {
        m_pxDiscreteSamples[0] = Evaluate(0.0f);
        return;
    }
    for (u32 i = 0; i < m_uNumberOfDiscreteSamples; ++i)
    {
        // Dividing by N - 1 puts a sample on both ends of the range: five samples over 0 to 2 lie
        // at 0, 0.5, 1, 1.5 and 2.
        const float fWeight = static_cast<float>(i) / static_cast<float>(m_uNumberOfDiscreteSamples - 1);
        m_pxDiscreteSamples[i] = Evaluate(Kelto_Maths::Lerp(m_fMinX, m_fMaxX, fWeight));
    }
}

// Replaces the values of the first and last points by carrying on the line through their two inner
// neighbours; their x stays as it was. A second value of 5 and a third of 8 make the first 2.
// Values given to the outer points are therefore lost on Finalise. Fewer than three points are
// left unchanged.
template <class T>
void Kelto_Graph<T>::RecalculateEndPoints()
{
    Kelto_GraphControlPoint<T>* pxFirst = GetControlPoints();
    if (!pxFirst)
    {
        KELTO_ASSERT(GetControlPoints(),
                     "No points in graph - something seriously broken here, as four points are created in the constructor.");
        return;
    }
    Kelto_GraphControlPoint<T>* pxSecond = pxFirst->m_pxNext;
    if (!pxSecond || !pxSecond->m_pxNext)
        return;
    pxFirst->m_xValue = pxSecond->m_xValue * 2.0f - pxSecond->m_pxNext->m_xValue;
    Kelto_GraphControlPoint<T>* pxLast = pxFirst;
    while (pxLast->m_pxNext)
        pxLast = pxLast->m_pxNext;
    Kelto_GraphControlPoint<T>* pxLastButOne = pxLast->m_pxPrevious;
    pxLast->m_xValue = pxLastButOne->m_xValue * 2.0f - pxLastButOne->m_pxPrevious->m_xValue;
}

// Inserts in order of x, creating the source data on first use. The samples and the end values
// stay as they were until Finalise runs.
template <class T>
void Kelto_Graph<T>::AddControlPoint(const T& xValue, float fX)
{
    Kelto_GraphControlPoint<T>* pxPoint = KELTO_NEW Kelto_GraphControlPoint<T>(xValue, fX);
    if (!m_pxGraphSourceData)
        m_pxGraphSourceData = KELTO_NEW Kelto_GraphSourceData<T>;
    Kelto_GraphControlPoint<T>* p = m_pxGraphSourceData->m_pxFirstControlPoint;
    if (!p)
    {
        m_pxGraphSourceData->m_pxFirstControlPoint = pxPoint;
        return;
    }
    // The first point always stays first; equal x keep their order of insertion.
    while (p->m_pxNext && p->m_pxNext->m_fX <= fX)
        p = p->m_pxNext;
    // The new point takes over the old successor before p's link is overwritten; otherwise the
    // rest of the list would be lost.
    pxPoint->m_pxNext = p->m_pxNext;
    pxPoint->m_pxPrevious = p;
    if (p->m_pxNext)
        p->m_pxNext->m_pxPrevious = pxPoint;
    p->m_pxNext = pxPoint;
}

// Sets limits that Evaluate applies to its cubic result; the control points keep their values.
// Existing samples do not change until Finalise runs again. A graph without source data, such as
// one just read from a stream, ignores the call after the assertion.
template <class T>
void Kelto_Graph<T>::SetClamping(u32 uFlags, float fMin, float fMax)
{
    KELTO_ASSERT(m_pxGraphSourceData, "Graph needs source data to set clamping values");
    if (!m_pxGraphSourceData)
        return;
    m_pxGraphSourceData->m_uClampFlags = uFlags;
    m_pxGraphSourceData->m_fClampMin = fMin;
    m_pxGraphSourceData->m_fClampMax = fMax;
}

template <class T>
T Kelto_Graph<T>::Evaluate(float fX) const
{
    const Kelto_GraphControlPoint<T>* p = GetControlPoints();
    if (!p)
        return EvaluateDiscreteSamples(fX);
    // Stops at the segment with fX at or before its right end, so an x exactly on a point gives t
    // = 1 in the segment before it.
    while (p->m_pxNext && fX > p->m_pxNext->m_fX)
        p = p->m_pxNext;
    const Kelto_GraphControlPoint<T>* pxNext = p->m_pxNext;
    // Past the last point its value is held.
    if (!pxNext)
        return p->m_xValue;
    // Two points at the same x: the value of the first (never 0/0).
    const float fSpan = pxNext->m_fX - p->m_fX;
    const float t = fSpan != 0.0f ? (fX - p->m_fX) / fSpan : 0.0f;
    // The first and last segments lack a neighbour on one side, so they are straight lines. Left
    // of the first point t is negative and the line carries on. This return comes before the
    // clamping.
    if (!p->m_pxPrevious || !pxNext->m_pxNext)
        return p->m_xValue * (1.0f - t) + pxNext->m_xValue * t;
    const T& p0 = p->m_pxPrevious->m_xValue;
    const T& p1 = p->m_xValue;
    const T& p2 = pxNext->m_xValue;
    const T& p3 = pxNext->m_pxNext->m_xValue;
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Catmull-Rom cubic: it passes through p1 at t = 0 and p2 at t = 1. It can overshoot its
    // points: values 1, 0, 0, 1 give -0.125 at t = 0.5, which is what the clamping below can cut
    // off.
    T xResult = (p1 * 3.0f - p2 * 3.0f + p3 - p0) * (0.5f * t3) + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * (0.5f * t2) +
                (p2 - p0) * (0.5f * t) + p1;
    KELTO_ASSERT(m_pxGraphSourceData, "Graph needs source data to set clamping values");
    if (m_pxGraphSourceData)
    {
        if (m_pxGraphSourceData->m_uClampFlags & Kelto_GraphSourceData<T>::CLAMP_MIN)
            xResult = GraphClampBelow(xResult, m_pxGraphSourceData->m_fClampMin);
        if (m_pxGraphSourceData->m_uClampFlags & Kelto_GraphSourceData<T>::CLAMP_MAX)
            xResult = GraphClampAbove(xResult, m_pxGraphSourceData->m_fClampMax);
    }
    return xResult;
}

template <class T>
T Kelto_Graph<T>::EvaluateDiscreteSamples(float fX) const
{
    if (!(m_uNumberOfDiscreteSamples && m_pxDiscreteSamples))
    {
        KELTO_ASSERT(m_uNumberOfDiscreteSamples && m_pxDiscreteSamples, "No discrete samples");
        return T{};
    }
    const u32 uLast = m_uNumberOfDiscreteSamples - 1;
    // Position in units of samples: with five samples over 0 to 2, x = 0.75 gives s = 1.5, halfway
    // between samples 1 and 2.
    const float s = (fX - m_fMinX) / (m_fMaxX - m_fMinX) * static_cast<float>(uLast);
    // Truncation toward zero: s in (-1, 0) still interpolates from sample 0.
    if (!(s > -1.0f))
        return m_pxDiscreteSamples[0];
    // Keeps i + 1 inside the table, and also answers for a table of one sample. The negated
    // comparison above sends a NaN to sample 0.
    if (!(s < static_cast<float>(uLast)))
        return m_pxDiscreteSamples[uLast];
    const int i = static_cast<int>(s);
    // For s in (-1, 0) this is negative and extends the first step backwards: samples 2 and 4 at s
    // = -0.5 give 2 * 1.5 - 4 * 0.5 = 1.
    const float f = s - static_cast<float>(i);
    return m_pxDiscreteSamples[i] * (1.0f - f) + m_pxDiscreteSamples[i + 1] * f;
}

// Replaces the contents with the samples of a record in any of the accepted forms. On failure it
// returns false and leaves the graph with no points and no samples.
template <class T>
bool Kelto_Graph<T>::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    FreeAll();
    u32 uWord = 0;
    // The distance the position moves shows whether a word was really read; each word below is
    // checked the same way.
    u32 uStart = xStream.GetPosition();
    xStream >> uWord;
    bool bOk = xStream.GetPosition() - uStart == 4;
    if (bOk && uWord >= s_uFirstCurrentVersion)
    {
        u32 uFlags = 0;
        uStart = xStream.GetPosition();
        xStream >> uFlags;
        bOk = xStream.GetPosition() - uStart == 4;
        KELTO_ASSERT(!bOk || (uFlags & KELTO_GRAPH_CHUNK_FLAG_SAMPLES), "Should not be loading spline data outside tools");
    }
    else if (bOk)
    {
        u32 uNumberOfPoints = uWord;
        if (uWord == s_uOldVersionWithoutClamping || uWord == s_uOldVersionWithClamping)
        {
            uStart = xStream.GetPosition();
            xStream >> uNumberOfPoints;
            bOk = xStream.GetPosition() - uStart == 4;
        }
        // Older records hold a float and a T per point, which are skipped and not rebuilt: four
        // points of a float curve take 32 bytes, or 44 with clamping. The 64-bit product cannot
        // wrap for a huge count, and it is checked before being narrowed for Skip.
        u64 uSkip = static_cast<u64>(uNumberOfPoints) * (sizeof(float) + sizeof(T));
        if (uWord == s_uOldVersionWithClamping)
            uSkip += s_uOldClampingBytes;
        bOk = bOk && uSkip <= 0xFFFFFFFFu && xStream.Skip(static_cast<u32>(uSkip)) == uSkip;
    }
    u32 uNumberOfSamples = 0;
    if (bOk)
    {
        uStart = xStream.GetPosition();
        xStream >> uNumberOfSamples;
        // The samples must be in the data before any memory is taken for them.
        bOk = xStream.GetPosition() - uStart == 4 && uNumberOfSamples <= MAX_SAMPLES &&
              static_cast<u64>(uNumberOfSamples) * sizeof(T) <= xStream.GetBytesLeft();
    }
    // A count of zero is accepted: the call succeeds and the graph stays empty.
    if (bOk && uNumberOfSamples)
    {
        m_pxDiscreteSamples = KELTO_NEW T[uNumberOfSamples];
        const u32 uBytes = uNumberOfSamples * static_cast<u32>(sizeof(T));
        bOk = xStream.Read(uBytes, m_pxDiscreteSamples) == uBytes;
        m_uNumberOfDiscreteSamples = uNumberOfSamples;
    }
    if (!bOk)
    {
        KELTO_ASSERT(bOk, "Damaged graph record");
        FreeAll();
    }
    return bOk;
}

// Integrates the sampled curve from m_fMinX to fX by trapezia: whole steps first, then the part
// step that is left. Samples 0, 2, 4 over 0 to 2 with fX = 1.5 give 1 for the whole step and (2 +
// 3) * 0.5 * 0.5 = 1.25 for the rest, 2.25 in all.
template <class T>
T Kelto_Graph<T>::EvaluateIntegral(float fX) const
{
    if (!(m_uNumberOfDiscreteSamples && m_pxDiscreteSamples))
    {
        KELTO_ASSERT(m_uNumberOfDiscreteSamples && m_pxDiscreteSamples, "No discrete samples");
        return T{};
    }
    // Written as a negation so that a NaN is caught too; it becomes m_fMinX and the integral is
    // zero.
    if (!(fX >= m_fMinX && fX <= m_fMaxX))
    {
        KELTO_ASSERT(false, "End X out of range");
        fX = fX > m_fMaxX ? m_fMaxX : m_fMinX;
    }
    const float fWidth = fX - m_fMinX;
    if (m_uNumberOfDiscreteSamples == 1)
        return m_pxDiscreteSamples[0] * fWidth;
    const u32 uLast = m_uNumberOfDiscreteSamples - 1;
    const float fRange = m_fMaxX - m_fMinX;
    if (!(fRange > 0.0f))
        return T{};
    const float fStep = fRange / static_cast<float>(uLast);
    const float s = fWidth / fStep;
    u32 uWhole = s > 0.0f ? static_cast<u32>(s) : 0u;
    // At the right end s equals uLast. Stepping back one keeps uWhole + 1 inside the table, and
    // fPart then covers the last step in full.
    if (uWhole > uLast - 1)
        uWhole = uLast - 1;
    T xSum = T{};
    for (u32 u = 0; u < uWhole; ++u)
        xSum = xSum + (m_pxDiscreteSamples[u] + m_pxDiscreteSamples[u + 1]) * (0.5f * fStep);
    const float fPart = Kelto_Maths::ClampToRange(s - static_cast<float>(uWhole), 0.0f, 1.0f);
    const T xEnd = m_pxDiscreteSamples[uWhole] * (1.0f - fPart) + m_pxDiscreteSamples[uWhole + 1] * fPart;
    return xSum + (m_pxDiscreteSamples[uWhole] + xEnd) * (0.5f * fPart * fStep);
}

// Writes the version, the sample flag, a count and that many samples, using the shortest of three
// forms that applies. Control points are not written.
template <class T>
void Kelto_Graph<T>::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << static_cast<unsigned int>(s_uSampledFormVersion) << static_cast<unsigned int>(KELTO_GRAPH_CHUNK_FLAG_SAMPLES);
    u32 uKeys = 0;
    for (const Kelto_GraphControlPoint<T>* p = GetControlPoints(); p; p = p->m_pxNext)
        ++uKeys;
    bool bFlat = m_uNumberOfDiscreteSamples > 0;
    // Compares bytes, so 0 and -0 count as different. A flat table shrinks to one sample, which
    // EvaluateDiscreteSamples returns for any x.
    for (u32 u = 1; bFlat && u < m_uNumberOfDiscreteSamples; ++u)
        bFlat = std::memcmp(&m_pxDiscreteSamples[u], &m_pxDiscreteSamples[0], sizeof(T)) == 0;
    if (bFlat)
    {
        xStream << static_cast<unsigned int>(1);
        xStream.Write(sizeof(T), &m_pxDiscreteSamples[0]);
        return;
    }
    // After Finalise, four points leave one inner segment whose square and cubic terms cancel, a
    // straight line before clamping, so its two ends are enough for interpolation.
    if (uKeys == 4)
    {
        const T axEnds[2] = {Evaluate(m_fMinX), Evaluate(m_fMaxX)};
        xStream << static_cast<unsigned int>(2);
        xStream.Write(sizeof(axEnds), axEnds);
        return;
    }
    xStream << static_cast<unsigned int>(m_uNumberOfDiscreteSamples);
    if (m_uNumberOfDiscreteSamples)
        xStream.Write(m_uNumberOfDiscreteSamples * static_cast<u32>(sizeof(T)), m_pxDiscreteSamples);
}

template <> float Kelto_Graph<float>::GetAverageValue() const
{
    if (m_uNumberOfDiscreteSamples == 0 || !m_pxDiscreteSamples)
    {
        KELTO_ASSERT(m_uNumberOfDiscreteSamples, "No samples");
        return 0.0f;
    }
    if (m_uNumberOfDiscreteSamples == 1)
        return m_pxDiscreteSamples[0];
    // The end samples count half, which makes this the trapezium integral divided by the range: 1,
    // 3, 8 give (4.5 + 3) / 2 = 3.75.
    float fSum = (m_pxDiscreteSamples[0] + m_pxDiscreteSamples[m_uNumberOfDiscreteSamples - 1]) * 0.5f;
    for (u32 u = 1; u + 1 < m_uNumberOfDiscreteSamples; ++u)
        fSum += m_pxDiscreteSamples[u];
    return fSum / (float)(m_uNumberOfDiscreteSamples - 1);
}

// The template bodies live in this source file, so other sources can link only against the types
// listed here. A new type needs a line here, clamp overloads and the +, - and * operators.
template class Kelto_Graph<float>;
template class Kelto_Graph<Kelto_Vector_2>;
template class Kelto_Graph<Kelto_Vector_3>;
template class Kelto_Graph<Kelto_RGBA>;
