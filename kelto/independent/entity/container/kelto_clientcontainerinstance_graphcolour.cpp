/*
 * Works out the modulation of graph colour parts and runs the on and off periods of strobes.
 * UpdateGraphColour goes through IsGraphColourActive, which samples the curves for the current
 * frame and keeps the result in m_xModulation, and then multiplies the caller's low and high
 * colours by the extremes of the curves. A strobe is driven by its timer alone: Initialise
 * registers the first one, and each expiry flips the enabled flag, registers the next timer and
 * hands the new state to the parent.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_graphcolour.h"

#include <algorithm>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/kelto_colourgraph.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
f32 ColourClamp01(f32 f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// Every strobe of a level can carry the same bad times.
Kelto_ReportLimiter s_xTimelessStrobeReports;
} // namespace

// The random phase keeps looping parts that are created together from running in step. Time counts
// from construction, so a repeated Initialise does not restart the graph. uNO_FRAME makes the
// first query evaluate the curves.
Kelto_ClientContainerInstance_GraphColour::Kelto_ClientContainerInstance_GraphColour(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent), m_fPhase(Kelto_Random::GetFloat()),
      m_fStartTime(Kelto_Timers::GetGameTime()), m_uEvaluatedFrame(uNO_FRAME)
{
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_GraphColour::Create(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_GraphColour(pxDefinition, pxInterface, pxParent);
}

// The cast is unchecked, so a part of this class has to be built with a graph colour definition.
const Kelto_Container_GraphColour& Kelto_ClientContainerInstance_GraphColour::GetGraphColour() const
{
    return *static_cast<const Kelto_Container_GraphColour*>(GetDefinition());
}

// m_uValue holds the MODE_ bits, while m_fValue in the same block is the game time that one run
// through the graph takes.
u32 Kelto_ClientContainerInstance_GraphColour::GetMode() const
{
    return GetGraphColour().m_xParam.m_uValue;
}

void Kelto_ClientContainerInstance_GraphColour::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "GraphColour");
}

// Multiplies into the caller's colour instead of setting it, so the effects of several parts can
// combine. MODE_LOOPING alone does not make a part active: without a colour, alpha or flicker bit
// the colour is left untouched.
bool Kelto_ClientContainerInstance_GraphColour::IsGraphColourActive(Kelto_ContainerColourModulation& rxColour)
{
    const u32 uMode = GetMode();
    const bool bUsesColour = (uMode & (MODE_COLOUR | MODE_ALPHA)) != 0;
    if (!bUsesColour && (uMode & MODE_FLICKER) == 0)
    {
        // Forgets the cached frame, so a later query with a mode bit set evaluates afresh.
        m_uEvaluatedFrame = uNO_FRAME;
        return false;
    }
    // Every asker of one frame gets the same modulation: one random draw per frame.
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (m_uEvaluatedFrame != uFrame)
    {
        const Kelto_Container_GraphColour_Param& xParam = GetGraphColour().m_xParam;
        // Back to 1 in every channel, so a channel whose mode bit is off leaves the caller's
        // colour alone and nothing of an earlier frame remains.
        m_xModulation = Kelto_ContainerColourModulation::Neutral();
        // Without a duration above 0 there is nothing to divide by, and the part stays at its
        // random phase.
        f32 fT = m_fPhase;
        if (xParam.m_fValue > 0.0f)
        {
            const f32 fElapsed = Kelto_Timers::GetGameTime() - m_fStartTime;
            // A looping graph starts at the random phase and wraps round. The other kind ignores
            // the phase, runs once from 0 and then holds its end.
            if (uMode & MODE_LOOPING)
            {
                // With a duration of 4, a phase of 0.5 and 3 elapsed, 0.75 + 0.5 = 1.25 wraps to
                // 0.25. A negative remainder such as -0.25 is moved up to 0.75.
                fT = Kelto_Maths::FloatMod(fElapsed / xParam.m_fValue + m_fPhase, 1.0f);
                if (fT < 0.0f)
                    fT += 1.0f;
            }
            else
                fT = ColourClamp01(fElapsed / xParam.m_fValue);
        }
        if (bUsesColour)
        {
            const Kelto_RGBA xColour = Kelto_ColourGraph(xParam.m_xColourCurve).Evaluate(fT);
            if (uMode & MODE_COLOUR)
            {
                m_xModulation.m_fRed = xColour.r;
                m_xModulation.m_fGreen = xColour.g;
                m_xModulation.m_fBlue = xColour.b;
            }
            if (uMode & MODE_ALPHA)
                m_xModulation.m_fAlpha = xColour.a;
        }
        if (uMode & MODE_FLICKER)
        {
            const f32 fValue = xParam.m_xScalarCurve.Evaluate(fT);
            // A curve value of 0.3 at time scale 1 gives a lower bound of 0.7, so the intensity is
            // drawn from 0.7 to 1. At half the time scale the bound rises to 0.85: the flicker
            // weakens as the game slows down.
            const f32 fLow = ColourClamp01(1.0f - fValue * Kelto_Timers::GetGameTimeScale());
            m_xModulation.m_fIntensity = Kelto_Random::GetFloatInRange(fLow, 1.0f);
        }
        m_uEvaluatedFrame = uFrame;
    }
    rxColour *= m_xModulation;
    return true;
}

// The low and high colours cover the samples of the whole graph, not just the present moment. On
// false all three colours are unchanged.
bool Kelto_ClientContainerInstance_GraphColour::UpdateGraphColour(Kelto_ContainerColourModulation& rxColour,
                                                                  Kelto_ContainerColourModulation& rxLow,
                                                                  Kelto_ContainerColourModulation& rxHigh, bool bLastOnly)
{
    if (!IsGraphColourActive(rxColour))
        return false;
    const Kelto_Container_GraphColour_Param& xParam = GetGraphColour().m_xParam;
    const u32 uMode = GetMode();
    Kelto_ContainerColourModulation xLow;
    Kelto_ContainerColourModulation xHigh;
    const bool bUsesColour = (uMode & (MODE_COLOUR | MODE_ALPHA)) != 0;
    // A looping graph comes back to its earlier samples, so the last sample alone will do only for
    // a graph that runs once.
    const bool bRangeLastOnly = bLastOnly && (uMode & MODE_LOOPING) == 0;
    Kelto_RGBA xMin;
    Kelto_RGBA xMax;
    if (bUsesColour && GetSampleRange(Kelto_ColourGraph(xParam.m_xColourCurve), xMin, xMax, bRangeLastOnly))
    {
        if (uMode & MODE_COLOUR)
        {
            // Rebuilding the two values sets their alpha to 1, so the alpha bounds have to be
            // written after this.
            xLow = Kelto_ContainerColourModulation(xLow.m_fIntensity, xMin.r, xMin.g, xMin.b, 1.0f);
            xHigh = Kelto_ContainerColourModulation(xHigh.m_fIntensity, xMax.r, xMax.g, xMax.b, 1.0f);
        }
        if (uMode & MODE_ALPHA)
        {
            xLow.m_fAlpha = xMin.a;
            xHigh.m_fAlpha = xMax.a;
        }
    }
    // The range of the flicker takes in every scalar sample, even for last-only callers. Samples
    // of 0.2, 0.6 and 0.4 at time scale 1 peak at 0.6 and give a low of 0.4. The high stays at 1
    // because flicker only dims, and without samples the low is 1 too.
    if (uMode & MODE_FLICKER)
    {
        const u32 uCount = xParam.m_xScalarCurve.GetNumberOfDiscreteSamples();
        const f32* pfSamples = xParam.m_xScalarCurve.GetDiscreteSamples();
        f32 fPeak = 0.0f;
        for (u32 u = 0; u < uCount; ++u)
            fPeak = u == 0 ? pfSamples[u] : std::max(fPeak, pfSamples[u]);
        xLow.m_fIntensity = ColourClamp01(1.0f - fPeak * Kelto_Timers::GetGameTimeScale());
    }
    rxLow *= xLow;
    rxHigh *= xHigh;
    return true;
}

// Each component is compared on its own, so the results need not be colours of the graph: red (1,
// 0, 0) and green (0, 1, 0) give a minimum of (0, 0, 0) and a maximum of (1, 1, 0). Without
// samples the outputs are not written.
bool Kelto_ClientContainerInstance_GraphColour::GetSampleRange(const Kelto_ColourGraph& xGraph, Kelto_RGBA& rxMin,
                                                               Kelto_RGBA& rxMax, bool bLastOnly)
{
    const u32 uCount = xGraph.GetNumDiscreteSamples();
    if (uCount == 0)
        return false;
    rxMin = rxMax = xGraph.GetDiscreteSample(uCount - 1);
    if (bLastOnly)
        return true;
    // The last sample has already seeded both results, so the loop stops before it.
    for (u32 u = 0; u + 1 < uCount; ++u)
    {
        const Kelto_RGBA x = xGraph.GetDiscreteSample(u);
        rxMin = Kelto_RGBA(std::min(rxMin.r, x.r), std::min(rxMin.g, x.g), std::min(rxMin.b, x.b), std::min(rxMin.a, x.a));
        rxMax = Kelto_RGBA(std::max(rxMax.r, x.r), std::max(rxMax.g, x.g), std::max(rxMax.b, x.b), std::max(rxMax.a, x.a));
    }
    return true;
}

// ---------------------------------------------------------------------------

Kelto_ClientContainerInstance_Strobe::Kelto_ClientContainerInstance_Strobe(const Kelto_Container* pxDefinition,
                                                                           Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                           Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent)
{
}

Kelto_ClientContainerInstance_Strobe::~Kelto_ClientContainerInstance_Strobe()
{
    // A strobe that goes in its dark period while the tree is rebuilt switches its parent back on, so
    // the rebuilt collection does not stay dark. The parent's later children are already gone.
    if (Kelto_ClientContainer_StaticFlags::s_bInstanceRebuildInProgress && GetParent() &&
        !GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED))
        GetParent()->SetEnabled(true);
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Strobe::Create(const Kelto_Container* pxDefinition,
                                                                            Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                            Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_Strobe(pxDefinition, pxInterface, pxParent);
}

const Kelto_Container_Strobe& Kelto_ClientContainerInstance_Strobe::GetStrobe() const
{
    return *static_cast<const Kelto_Container_Strobe*>(GetDefinition());
}

// The four time getters share one layout: m_afValues holds off minimum, off maximum, on minimum
// and on maximum, in that order, and each entry goes with its own blueprint key.
f32 Kelto_ClientContainerInstance_Strobe::GetOffTimeMinimum() const
{
    return GetStrobe().GetBlueprintFloat(uOFF_TIME_MINIMUM, GetStrobe().m_afValues[0]);
}

f32 Kelto_ClientContainerInstance_Strobe::GetOffTimeMaximum() const
{
    return GetStrobe().GetBlueprintFloat(uOFF_TIME_MAXIMUM, GetStrobe().m_afValues[1]);
}

f32 Kelto_ClientContainerInstance_Strobe::GetOnTimeMinimum() const
{
    return GetStrobe().GetBlueprintFloat(uON_TIME_MINIMUM, GetStrobe().m_afValues[2]);
}

f32 Kelto_ClientContainerInstance_Strobe::GetOnTimeMaximum() const
{
    return GetStrobe().GetBlueprintFloat(uON_TIME_MAXIMUM, GetStrobe().m_afValues[3]);
}

// For a mask of several bits this is not a bitwise flip: if one of them is set, the whole mask is
// cleared. Flags 0x1 with mask 0x3 end as 0, not 0x2.
void Kelto_ClientContainerInstance_Strobe::ToggleFlag(u32 uMask)
{
    if (GetFlags() & uMask)
        ClearFlag(uMask);
    else
        SetFlag(uMask);
}

// The comparison also turns a period that is not a number into 0, so the timer gets a usable
// delay.
f32 Kelto_ClientContainerInstance_Strobe::DrawPeriod(bool bOn) const
{
    const f32 fPeriod = bOn ? Kelto_Random::GetFloatInRange(GetOnTimeMinimum(), GetOnTimeMaximum())
                            : Kelto_Random::GetFloatInRange(GetOffTimeMinimum(), GetOffTimeMaximum());
    return fPeriod > 0.0f ? fPeriod : 0.0f;
}

void Kelto_ClientContainerInstance_Strobe::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "Strobe");
}

void Kelto_ClientContainerInstance_Strobe::Initialise(Kelto_ClientContainerInstance* pxParent,
                                                      Kelto_ContainerInitialiseContext& rxContext)
{
    // Read before the base call, so that a flag set during that call cannot hide the first
    // initialise. Later calls must not register a timer, or two chains of expiries would flip the
    // same flag.
    const bool bFirst = !GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_INITIALISED);
    Kelto_ClientContainerInstance::Initialise(pxParent, rxContext);
    if (bFirst)
    {
        // Times of 0 or less come only from bad data: such a strobe switches at every timer step.
        if (!(GetOnTimeMaximum() > 0.0f) || !(GetOffTimeMaximum() > 0.0f))
            KELTO_LIMITED_ASSERTF(s_xTimelessStrobeReports,
                                  "Strobe %08X has a period that is not above 0 (on %.3f..%.3fs, off %.3f..%.3fs): it "
                                  "switches at every timer step",
                                  GetContainerHash(), (double)GetOnTimeMinimum(), (double)GetOnTimeMaximum(),
                                  (double)GetOffTimeMinimum(), (double)GetOffTimeMaximum());
        // A new strobe is enabled, so its first period is an on period.
        RegisterTimer(DrawPeriod(true), uTIMER_CONTEXT);
    }
    // When a strobe is initialised again in its dark period, the parent is switched off to match
    // it.
    if (GetParent() && !GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED))
        GetParent()->SetEnabled(false);
}

void Kelto_ClientContainerInstance_Strobe::OnTimerExpired(u32 uContextHash)
{
    if (uContextHash != uTIMER_CONTEXT)
    {
        Kelto_ClientContainerInstance::OnTimerExpired(uContextHash);
        return;
    }
    // The flag is flipped directly because SetEnabled does nothing on a strobe.
    ToggleFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED);
    const bool bOn = GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED);
    // The period belongs to the state just entered: a strobe that was on is now off and draws from
    // the off times. Without this call the strobe would stay in that state.
    RegisterTimer(DrawPeriod(bOn), uTIMER_CONTEXT);
    if (GetParent())
        GetParent()->SetEnabled(bOn);
}
