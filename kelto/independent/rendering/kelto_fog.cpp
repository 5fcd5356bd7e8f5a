#include "kelto/independent/rendering/kelto_fog.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

namespace
{
// Fog blocks arrive inside level data and create messages.
Kelto_ReportLimiter s_xUnknownVersion;
} // namespace

Kelto_Fog_Parameters::Kelto_Fog_Parameters()
    : m_xColour(1.0f, 1.0f, 1.0f, 0.0f), m_uPackedColour(m_xColour.GetARGB(true)), m_fStart(25.0f), m_fEnd(250.0f),
      m_fMaxDensity(1.0f), m_fInverseRange(1.0f), m_fBlendFactor(1.0f), m_bUseCurve(false), m_xCurvePoint(0.5f, 0.5f),
      m_pxCurve(nullptr)
{
    RecalculateInverseRange();
}

Kelto_Fog_Parameters::Kelto_Fog_Parameters(const Kelto_Fog_Parameters& xOther) : m_pxCurve(nullptr)
{
    *this = xOther;
}

Kelto_Fog_Parameters::~Kelto_Fog_Parameters() { delete m_pxCurve; }

Kelto_Fog_Parameters& Kelto_Fog_Parameters::operator=(const Kelto_Fog_Parameters& xOther)
{
    if (this == &xOther)
        return *this;
    m_xColour = xOther.m_xColour;
    m_uPackedColour = xOther.m_uPackedColour;
    m_fStart = xOther.m_fStart;
    m_fEnd = xOther.m_fEnd;
    m_fMaxDensity = xOther.m_fMaxDensity;
    m_fInverseRange = xOther.m_fInverseRange;
    m_fBlendFactor = xOther.m_fBlendFactor;
    m_bUseCurve = xOther.m_bUseCurve;
    m_xCurvePoint = xOther.m_xCurvePoint;
    Kelto_Graph<float>* pxCopy = xOther.m_pxCurve ? KELTO_NEW Kelto_Graph<float>(*xOther.m_pxCurve) : nullptr;
    delete m_pxCurve;
    m_pxCurve = pxCopy;
    return *this;
}

bool Kelto_Fog_Parameters::Read(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > CHUNK_VERSION)
    {
        KELTO_LIMITED_ASSERTF(s_xUnknownVersion, "Unknown chunk version %d for Kelto_Fog_Parameters", (int)uVersion);
        return false;
    }
    bool bCurveFollows = false;
    xStream >> m_xColour >> m_fStart >> m_fEnd >> m_fMaxDensity >> m_fBlendFactor >> m_fInverseRange >>
        m_uPackedColour >> m_bUseCurve >> m_xCurvePoint >> bCurveFollows;
    delete m_pxCurve;
    m_pxCurve = nullptr;
    if (bCurveFollows)
    {
        m_pxCurve = KELTO_NEW Kelto_Graph<float>(2, 0.0f, m_fMaxDensity, 0.0f, 1.0f);
        if (!m_pxCurve->ReadFromChunkStream(xStream))
        {
            delete m_pxCurve;
            m_pxCurve = nullptr;
            return false;
        }
    }
    return true;
}

void Kelto_Fog_Parameters::Write(Kelto_Chunk_Stream& xStream) const
{
    const bool bCurveFollows = m_bUseCurve && m_pxCurve;
    xStream << CHUNK_VERSION << m_xColour << m_fStart << m_fEnd << m_fMaxDensity << m_fBlendFactor << m_fInverseRange
            << m_uPackedColour << m_bUseCurve << m_xCurvePoint << bCurveFollows;
    if (bCurveFollows)
        m_pxCurve->WriteToChunkStream(xStream);
}

void Kelto_Fog_Parameters::SetColour(const Kelto_RGBA& xColour)
{
    m_xColour = xColour;
    m_uPackedColour = m_xColour.GetARGB(true);
}

void Kelto_Fog_Parameters::SetStart(f32 fStart)
{
    m_fStart = fStart;
    RecalculateInverseRange();
}

void Kelto_Fog_Parameters::SetEnd(f32 fEnd)
{
    m_fEnd = fEnd;
    RecalculateInverseRange();
}

void Kelto_Fog_Parameters::SetBlendFactor(f32 fBlendFactor)
{
    if (fBlendFactor > 1.0f || fBlendFactor < 0.0f)
    {
        KELTO_ASSERT(false, "Invalid blend factor");
        fBlendFactor = fBlendFactor > 1.0f ? 1.0f : 0.0f;
    }
    m_fBlendFactor = fBlendFactor;
}

void Kelto_Fog_Parameters::SetUseCurve(bool bUseCurve)
{
    m_bUseCurve = bUseCurve;
    if (bUseCurve == (m_pxCurve != nullptr))
        return;
    delete m_pxCurve;
    m_pxCurve = nullptr;
    if (bUseCurve)
        BuildCurve();
}

void Kelto_Fog_Parameters::SetCurvePoint(const Kelto_Vector_2& xPoint)
{
    m_xCurvePoint = xPoint;
    if (!m_pxCurve)
        return;
    delete m_pxCurve;
    m_pxCurve = nullptr;
    BuildCurve();
}

void Kelto_Fog_Parameters::BuildCurve()
{
    // Keys (0, 0) and (1, maximum density), the curve point between them.
    m_pxCurve = KELTO_NEW Kelto_Graph<float>(2, 0.0f, m_fMaxDensity, 0.0f, 1.0f);
    m_pxCurve->AddControlPoint(m_xCurvePoint.y, m_xCurvePoint.x);
}

void Kelto_Fog_Parameters::RecalculateInverseRange()
{
    m_fInverseRange = m_fEnd == m_fStart ? 1.0f : 1.0f / (m_fEnd - m_fStart);
}
