/*
 * Holds the fog in use and the fog the level asked for, and works out how dense fog is at a
 * distance. Both sets are file-level objects that exist before level data is read; chunk data
 * writes to them through the target, while other code goes through the static setters, which
 * change both sets unless told to touch the current one alone. Anything that alters the current
 * set ends with a call to the platform hook. A set owns its density curve, which may be missing
 * even while the curve flag is on. Render asks the platform to draw, once its conditions hold.
 */
#include "kelto/independent/rendering/kelto_fog.h"

#include "kelto/independent/chunksystem/kelto_chunk_fog.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"

namespace
{
// Fog blocks arrive inside level data and create messages.
Kelto_ReportLimiter s_xUnknownVersion;
Kelto_ReportLimiter s_xShortBlock;
// Colour, five floats, the packed colour, the curve flag, the curve point and the follow flag.
const u32 FIXED_BYTES_AFTER_VERSION = 16 + 20 + 4 + 1 + 8 + 1;

const int FOG_PROFILE = 14;
const u32 FOG_RENDER_FLAG = 16;

// The two fog sets exist from start-up, before any level data can name them.
Kelto_Fog_Parameters g_xCurrentFog;
Kelto_Fog_Parameters g_xLevelFog;
bool g_bFogEnabled = false;

// "FOG " chunks write both sets through their references; the platform hears of it at the end.
class FogChunkTarget : public Kelto_Chunk_FogTarget
{
public:
    // Goes through Kelto_Fog so that the platform hears of the switch at once, unlike the writes
    // made through the two references below.
    void SetFogEnabled(bool bEnabled) override { Kelto_Fog::SetEnabled(bEnabled); }
    Kelto_Fog_Parameters& GetDefaultParameters() override { return g_xLevelFog; }
    Kelto_Fog_Parameters& GetCurrentParameters() override { return g_xCurrentFog; }
    void ParametersChanged() override { Platform_FogChangedHook(); }
};
// Objects in one source file are constructed in the order they are declared: the sets come first,
// then this target, then the installer that hands out its address. Keep that order when moving any
// of them.
FogChunkTarget g_xChunkTarget;

// Level data can be loaded from the first frame on.
struct FogChunkTargetInstaller
{
    FogChunkTargetInstaller() { Kelto_Fog::InstallChunkTarget(); }
} g_xInstaller;

void CurrentChanged() { Platform_FogChangedHook(); }
} // namespace

// The colour is declared before the packed colour, so it is ready when GetARGB reads it here. The
// inverse range starts as a placeholder and the body replaces it: 25 to 250 gives 1 / 225, about
// 0.0044.
Kelto_Fog_Parameters::Kelto_Fog_Parameters()
    : m_xColour(1.0f, 1.0f, 1.0f, 0.0f), m_uPackedColour(m_xColour.GetARGB(true)), m_fStart(25.0f), m_fEnd(250.0f),
      m_fMaxDensity(1.0f), m_fInverseRange(1.0f), m_fBlendFactor(1.0f), m_bUseCurve(false), m_xCurvePoint(0.5f, 0.5f),
      m_pxCurve(nullptr)
{
    RecalculateInverseRange();
}

// The curve pointer must be null before the assignment, which deletes whatever it points to.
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
    // Copied, not worked out again, because Read may have taken a value from the data that differs
    // from one over the range.
    m_fInverseRange = xOther.m_fInverseRange;
    m_fBlendFactor = xOther.m_fBlendFactor;
    m_bUseCurve = xOther.m_bUseCurve;
    m_xCurvePoint = xOther.m_xCurvePoint;
    // The new graph is made before the old one is deleted. A source with the flag on but no curve
    // gives a copy in the same state.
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
    // A block cut short is refused whole rather than read as zeros.
    if (xStream.GetBytesLeft() < FIXED_BYTES_AFTER_VERSION)
    {
        // The fixed part is 16 + 20 + 4 + 1 + 8 + 1 = 50 bytes, so 49 bytes left after the version
        // end here, with no member touched yet.
        KELTO_LIMITED_ASSERTF(s_xShortBlock, "Fog parameters: the block is cut short");
        return false;
    }
    bool bCurveFollows = false;
    // The order must match Write field for field, since the stream carries no names. The inverse
    // range is taken from the data as it stands.
    xStream >> m_xColour >> m_fStart >> m_fEnd >> m_fMaxDensity >> m_fBlendFactor >> m_fInverseRange >>
        m_uPackedColour >> m_bUseCurve >> m_xCurvePoint >> bCurveFollows;
    // The old curve goes whether or not a new one follows, so it can't outlive the settings it was
    // built from.
    delete m_pxCurve;
    m_pxCurve = nullptr;
    if (bCurveFollows)
    {
        // Needs the maximum density read just above, as it is the upper value of the graph.
        m_pxCurve = KELTO_NEW Kelto_Graph<float>(2, 0.0f, m_fMaxDensity, 0.0f, 1.0f);
        if (!m_pxCurve->ReadFromChunkStream(xStream))
        {
            // A curve that fails to load is dropped, but the other fields already hold the new
            // values: false at this point does not mean the set is as it was before.
            delete m_pxCurve;
            m_pxCurve = nullptr;
            return false;
        }
    }
    return true;
}

void Kelto_Fog_Parameters::Write(Kelto_Chunk_Stream& xStream) const
{
    // The curve flag and the follow flag are stored apart. After FreeCurve a set can have its flag
    // on and no graph; it then writes true for the first and false for the second, and Read won't
    // look for a curve.
    const bool bCurveFollows = m_bUseCurve && m_pxCurve;
    xStream << CHUNK_VERSION << m_xColour << m_fStart << m_fEnd << m_fMaxDensity << m_fBlendFactor << m_fInverseRange
            << m_uPackedColour << m_bUseCurve << m_xCurvePoint << bCurveFollows;
    if (bCurveFollows)
        m_pxCurve->WriteToChunkStream(xStream);
}

void Kelto_Fog_Parameters::SetColour(const Kelto_RGBA& xColour)
{
    m_xColour = xColour;
    // The packed form is derived from the colour, so both have to change together.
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
        // The report does not stop the call: 1.7 is stored as 1 and -0.2 as 0.
        fBlendFactor = fBlendFactor > 1.0f ? 1.0f : 0.0f;
    }
    m_fBlendFactor = fBlendFactor;
}

void Kelto_Fog_Parameters::SetUseCurve(bool bUseCurve)
{
    m_bUseCurve = bUseCurve;
    // Compares the request with the graph itself, not with the old flag. Switching the curve on
    // after FreeCurve therefore builds it again, although the flag was on all along.
    if (bUseCurve == (m_pxCurve != nullptr))
        return;
    delete m_pxCurve;
    m_pxCurve = nullptr;
    if (bUseCurve)
        BuildCurve();
}

void Kelto_Fog_Parameters::SetCurvePoint(const Kelto_Vector_2& xPoint)
{
    // Without a graph the point is just remembered, and BuildCurve picks it up when the curve is
    // switched on.
    m_xCurvePoint = xPoint;
    if (!m_pxCurve)
        return;
    delete m_pxCurve;
    m_pxCurve = nullptr;
    BuildCurve();
}

// Callers free the old graph first, as the pointer is simply overwritten here. The graph takes the
// maximum density as it is at this moment.
void Kelto_Fog_Parameters::BuildCurve()
{
    // Keys (0, 0) and (1, maximum density), the curve point between them.
    m_pxCurve = KELTO_NEW Kelto_Graph<float>(2, 0.0f, m_fMaxDensity, 0.0f, 1.0f);
    // The value goes first and the position second: the point's y is the density, its x the
    // fraction of the way from start to end.
    m_pxCurve->AddControlPoint(m_xCurvePoint.y, m_xCurvePoint.x);
}

void Kelto_Fog_Parameters::RecalculateInverseRange()
{
    // Equal distances would divide by zero, so they get 1 instead.
    m_fInverseRange = m_fEnd == m_fStart ? 1.0f : 1.0f / (m_fEnd - m_fStart);
}

f32 Kelto_Fog_Parameters::GetDensity(f32 fDistance) const
{
    if (fDistance < m_fStart)
        return 0.0f;
    if (fDistance > m_fEnd)
        return m_fMaxDensity;
    // Runs from 0 at the start to 1 at the end. With 25 to 250, a distance of 137.5 gives 112.5 /
    // 225 = 0.5, and a maximum density of 0.8 then makes 0.4 without a curve.
    const f32 fFraction = (fDistance - m_fStart) * m_fInverseRange;
    if (!m_bUseCurve)
        return fFraction * m_fMaxDensity;
    // The graph's values already run up to the maximum density, so the result isn't multiplied by
    // it. With the flag on and the graph freed, the stretch between start and end has no fog.
    return m_pxCurve ? m_pxCurve->Evaluate(fFraction) : 0.0f;
}

void Kelto_Fog_Parameters::Lerp(const Kelto_Fog_Parameters& xOther, f32 fWeight)
{
    const Kelto_RGBA& xTo = xOther.m_xColour;
    // Passing through SetColour keeps the packed colour in step with the blend.
    SetColour(Kelto_RGBA(m_xColour.r + (xTo.r - m_xColour.r) * fWeight, m_xColour.g + (xTo.g - m_xColour.g) * fWeight,
                         m_xColour.b + (xTo.b - m_xColour.b) * fWeight, m_xColour.a + (xTo.a - m_xColour.a) * fWeight));
    m_fStart = Kelto_Maths::Lerp(m_fStart, xOther.m_fStart, fWeight);
    m_fEnd = Kelto_Maths::Lerp(m_fEnd, xOther.m_fEnd, fWeight);
    m_fMaxDensity = Kelto_Maths::Lerp(m_fMaxDensity, xOther.m_fMaxDensity, fWeight);
    m_fInverseRange = Kelto_Maths::Lerp(m_fInverseRange, xOther.m_fInverseRange, fWeight);
    m_fBlendFactor = Kelto_Maths::Lerp(m_fBlendFactor, xOther.m_fBlendFactor, fWeight);
    // The inverse has to come from the blended distances. Halfway between ranges of 100 and 200
    // the range is 150 and its inverse about 0.0067, whereas the midpoint of 0.01 and 0.005 is
    // 0.0075.
    RecalculateInverseRange();
}

void Kelto_Fog_Parameters::FreeCurve()
{
    delete m_pxCurve;
    m_pxCurve = nullptr;
}

// ---------------------------------------------------------------------------
// Kelto_Fog

void Kelto_Fog::Reset()
{
    // Just the curves go: colours, distances, flags and the on/off switch survive. ResetModule is
    // the call that restores defaults.
    g_xCurrentFog.FreeCurve();
    g_xLevelFog.FreeCurve();
    CurrentChanged();
}

void Kelto_Fog::Shutdown() { Reset(); }

void Kelto_Fog::SetEnabled(bool bEnabled)
{
    g_bFogEnabled = bEnabled;
    CurrentChanged();
}

bool Kelto_Fog::IsEnabled() { return g_bFogEnabled; }

bool Kelto_Fog::IsActive() { return g_bFogEnabled && g_xCurrentFog.GetMaxDensity() > 0.0f; }

void Kelto_Fog::SetColour(const Kelto_Vector_3& xColour, bool bCurrentOnly)
{
    SetColour(xColour.x, xColour.y, xColour.z, bCurrentOnly);
}

void Kelto_Fog::SetColour(f32 fRed, f32 fGreen, f32 fBlue, bool bCurrentOnly)
{
    // The alpha of each set stays as it is.
    Kelto_RGBA xColour(fRed, fGreen, fBlue, g_xCurrentFog.GetColour().a);
    g_xCurrentFog.SetColour(xColour);
    if (!bCurrentOnly)
    {
        // The same colour object is reused with the level set's own alpha, which may differ from
        // the current set's.
        xColour.a = g_xLevelFog.GetColour().a;
        g_xLevelFog.SetColour(xColour);
    }
    CurrentChanged();
}

void Kelto_Fog::SetStart(f32 fStart, bool bCurrentOnly)
{
    g_xCurrentFog.SetStart(fStart);
    if (!bCurrentOnly)
        g_xLevelFog.SetStart(fStart);
    CurrentChanged();
}

void Kelto_Fog::SetEnd(f32 fEnd, bool bCurrentOnly)
{
    g_xCurrentFog.SetEnd(fEnd);
    if (!bCurrentOnly)
        g_xLevelFog.SetEnd(fEnd);
    CurrentChanged();
}

void Kelto_Fog::SetMaxDensity(f32 fMaxDensity, bool bCurrentOnly)
{
    g_xCurrentFog.SetMaxDensity(fMaxDensity);
    if (!bCurrentOnly)
        g_xLevelFog.SetMaxDensity(fMaxDensity);
    CurrentChanged();
}

void Kelto_Fog::SetBlendFactor(f32 fBlendFactor, bool bCurrentOnly)
{
    g_xCurrentFog.SetBlendFactor(fBlendFactor);
    if (!bCurrentOnly)
        g_xLevelFog.SetBlendFactor(fBlendFactor);
    CurrentChanged();
}

void Kelto_Fog::SetCurvePoint(const Kelto_Vector_2& xPoint, bool bCurrentOnly)
{
    g_xCurrentFog.SetCurvePoint(xPoint);
    if (!bCurrentOnly)
        g_xLevelFog.SetCurvePoint(xPoint);
    CurrentChanged();
}

void Kelto_Fog::SetUseCurve(bool bUseCurve)
{
    // There is no current-only form. Each set builds its graph from its own curve point and
    // maximum density.
    g_xCurrentFog.SetUseCurve(bUseCurve);
    g_xLevelFog.SetUseCurve(bUseCurve);
    CurrentChanged();
}

void Kelto_Fog::BlendTowards(const Kelto_Fog_Parameters& xParameters, f32 fWeight)
{
    // Nothing changes at weight 0, so the platform isn't told either.
    if (fWeight == 0.0f)
        return;
    // A full copy also brings the other set's curve, flag and point, which Lerp leaves alone;
    // weight 1 is therefore more than the end of the blend.
    if (fWeight == 1.0f)
        g_xCurrentFog = xParameters;
    else
        g_xCurrentFog.Lerp(xParameters, fWeight);
    CurrentChanged();
}

void Kelto_Fog::SetCurrent(const Kelto_Fog_Parameters& xParameters)
{
    g_xCurrentFog = xParameters;
    CurrentChanged();
}

// No platform call, since the current set is unaffected.
void Kelto_Fog::SetLevelFog(const Kelto_Fog_Parameters& xParameters) { g_xLevelFog = xParameters; }

const Kelto_Fog_Parameters& Kelto_Fog::GetCurrent() { return g_xCurrentFog; }

const Kelto_Fog_Parameters& Kelto_Fog::GetLevelFog() { return g_xLevelFog; }

f32 Kelto_Fog::GetCurrentMaxDensity() { return g_xCurrentFog.GetMaxDensity(); }

f32 Kelto_Fog::GetDensity(f32 fDistance) { return g_bFogEnabled ? g_xCurrentFog.GetDensity(fDistance) : 0.0f; }

void Kelto_Fog::Render()
{
    // Read once, so that the timer is stopped exactly when it was started.
    const bool bProfile = Kelto_CPUProfile::IsDetailedSpecialFX();
    if (bProfile)
    {
        Kelto_CPUProfile::SetTimerName(FOG_PROFILE, "SpecialFX - Fog");
        Kelto_CPUProfile::StartTimer(FOG_PROFILE);
    }
    if (Kelto_Render::GetStaticFlag(FOG_RENDER_FLAG) && IsActive() && !Kelto_Visibility_System::IsXRayMode())
        Platform_FogApplyHook();
    if (bProfile)
        Kelto_CPUProfile::StopTimer(FOG_PROFILE);
}

void Kelto_Fog::InstallChunkTarget() { Kelto_Chunk_FogTarget::Install(&g_xChunkTarget); }

void Kelto_Fog::ResetModule()
{
    // A fresh set has no curve, so assigning it also frees the graphs the two sets hold.
    const Kelto_Fog_Parameters xDefaults;
    g_xCurrentFog = xDefaults;
    g_xLevelFog = xDefaults;
    g_bFogEnabled = false;
    CurrentChanged();
}
