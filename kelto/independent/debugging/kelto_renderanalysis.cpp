/*
 * Keeps one analysis mode and one heat scale in file-wide state. The mode switches are written
 * from outside, and Update turns them into a mode, eases the display range towards the values seen
 * since the previous Update and starts a new measurement. In between, GetHeatColour both colours a
 * value and records it for the next range, while DrawLegend explains the same palette and range on
 * screen. A mode change resets the range and clears the title, so SetHeatDisplay has to be called
 * again before the heat bar appears.
 */
#include "kelto/independent/debugging/kelto_renderanalysis.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/independent/rendering/kelto_deferredshading.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc-cli/debugging/kelto_platform_debugdrawhooks.h"

namespace
{

const int OVERDRAW_MODE = 7;
const int STENCIL_MODE = 3;
const float FLOAT_MAX = 3.4028235e38f;

const u32 SIX_COLOURS[6] = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFF00u, 0xFFFF0000u, 0xFFFFFFFFu};
const u32 FOUR_COLOURS[4] = {0xFF00FF00u, 0xFFFFFF00u, 0xFFFF8000u, 0xFFFF0000u};

struct AnalysisState
{
    // After Update only the current mode's switch is set, so a difference found by the next Update
    // is a request.
    bool abSwitches[KELTO_RENDERANALYSIS_NUM_MODES] = {};
    int iMode = 0;
    // Kept inverted, so the initial false lets the first entry into STENCIL_MODE turn the stencil
    // buffer on.
    bool bRememberedStencilOff = false;
    const u32* puColours = SIX_COLOURS;
    u32 uNumColours = 6;
    bool bAutoRange = true;
    float fObservedMin = 0.0f;
    float fObservedMax = 1.0f;
    float fDisplayMin = 0.0f;
    float fDisplayRange = 1.0f;
    const char* szTitle = nullptr;
    float fParticleLevelStep = 0.025f;
    Kelto_RGBA xHeatColour = Kelto_RGBA(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_RGBA xGrey = Kelto_RGBA(0.0f, 0.0f, 0.0f, 1.0f);
};
AnalysisState s;

void ApplyModeSwitches()
{
    // Inverting the current mode's switch makes an untouched one read false and a cleared one
    // true. In mode 3, setting switch 5 leaves 5 as the highest set, so mode 5 follows; clearing
    // switch 3 makes k equal the mode, which falls back to 0; with nothing touched no switch is
    // set and mode 3 stays.
    s.abSwitches[s.iMode] = !s.abSwitches[s.iMode];
    int k = KELTO_RENDERANALYSIS_NUM_MODES;
    // Searching from the top lets the highest switch win when several are set.
    for (int i = KELTO_RENDERANALYSIS_NUM_MODES - 1; i >= 0; --i)
    {
        if (s.abSwitches[i])
        {
            k = i;
            break;
        }
    }
    int iNewMode = s.iMode;
    if (k == s.iMode)
        iNewMode = 0;
    else if (k != KELTO_RENDERANALYSIS_NUM_MODES)
        iNewMode = k;
    if (iNewMode != s.iMode)
    {
        // "Render.Analysis.UseStencilBuffer", shared with the deferred renderer.
        bool& rbUseStencilBuffer = *Kelto_DeferredShading::GetUseStencilBufferVariable();
        // Read before the next statement overwrites it, so that returning to this mode restores
        // its own setting. A change to another mode turns the buffer on.
        if (s.iMode == STENCIL_MODE)
            s.bRememberedStencilOff = !rbUseStencilBuffer;
        rbUseStencilBuffer = iNewMode != STENCIL_MODE ? true : !s.bRememberedStencilOff;
        s.iMode = iNewMode;
        Kelto_RenderAnalysis::Reset();
        Platform_RenderAnalysisHook((u32)iNewMode);
    }
    for (int i = 0; i < KELTO_RENDERANALYSIS_NUM_MODES; ++i)
        s.abSwitches[i] = i == s.iMode;
}

} // namespace

void Kelto_RenderAnalysis::Update()
{
    ApplyModeSwitches();
    // With nothing measured the bounds are still inverted, and the display range stays as it is.
    if (s.fObservedMax > s.fObservedMin)
    {
        // Moving a tenth of the way keeps the legend from jumping: a range of 1 with a measured
        // spread of 11 becomes 2, then 2.9.
        s.fDisplayMin = Kelto_Maths::Lerp(s.fDisplayMin, s.fObservedMin, 0.1f);
        s.fDisplayRange = Kelto_Maths::Lerp(s.fDisplayRange, s.fObservedMax - s.fObservedMin, 0.1f);
    }
    // Inverted bounds let the first measured value replace both.
    s.fObservedMin = FLOAT_MAX;
    s.fObservedMax = -FLOAT_MAX;
}

void Kelto_RenderAnalysis::SetHeatDisplay(bool bAutoRange, float fMinimum, float fMaximum, const char* szTitle)
{
    s.puColours = s.iMode == OVERDRAW_MODE ? FOUR_COLOURS : SIX_COLOURS;
    s.uNumColours = s.iMode == OVERDRAW_MODE ? 4 : 6;
    s.bAutoRange = bAutoRange;
    s.fObservedMin = fMinimum;
    s.fDisplayMin = fMinimum;
    s.fObservedMax = fMaximum;
    s.fDisplayRange = fMaximum - fMinimum;
    s.szTitle = szTitle;
}

const Kelto_RGBA& Kelto_RenderAnalysis::GetHeatColour(float fValue)
{
    if (s.bAutoRange)
    {
        if (fValue < s.fObservedMin)
            s.fObservedMin = fValue;
        if (fValue > s.fObservedMax)
            s.fObservedMax = fValue;
    }
    const float fLast = (float)(s.uNumColours - 1);
    // Maps the display range onto palette positions. With six colours and a range of 0 to 1, the
    // value 0.5 gives t = 2.5, halfway between colours 2 and 3. Values outside the range, which
    // lags behind the measured one, take an end colour.
    const float t = s.fDisplayRange != 0.0f ? fLast * (fValue - s.fDisplayMin) / s.fDisplayRange : 0.0f;
    // The negated test also sends a NaN to the first colour.
    if (!(t > 0.0f))
        s.xHeatColour = Kelto_RGBA(s.puColours[0]);
    else if (t >= fLast)
        s.xHeatColour = Kelto_RGBA(s.puColours[s.uNumColours - 1]);
    else
    {
        // t is below fLast here, so uIndex + 1 is still inside the palette.
        const u32 uIndex = (u32)std::floor(t);
        const float f = t - (float)uIndex;
        const Kelto_RGBA a(s.puColours[uIndex]);
        const Kelto_RGBA b(s.puColours[uIndex + 1]);
        s.xHeatColour = Kelto_RGBA(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
                                   a.a + (b.a - a.a) * f);
    }
    return s.xHeatColour;
}

const Kelto_RGBA& Kelto_RenderAnalysis::GetLevelGrey(bool bScaled)
{
    float v = s.fParticleLevelStep;
    if (bScaled)
        v = Kelto_Maths::Min(v * 10.0f, 1.0f);
    s.xGrey = Kelto_RGBA(v, v, v, 1.0f);
    return s.xGrey;
}

bool Kelto_RenderAnalysis::IsMode(int iMode)
{
    return s.iMode == iMode;
}

void Kelto_RenderAnalysis::Reset()
{
    s.fObservedMin = 0.0f;
    s.fObservedMax = 1.0f;
    s.fDisplayMin = 0.0f;
    s.fDisplayRange = 1.0f;
    s.bAutoRange = true;
    s.szTitle = nullptr;
}

void Kelto_RenderAnalysis::GetTickStep(float fRange, float* pfStep, int* piDecimals)
{
    // The range must be above zero because its logarithm is taken; DrawLegend returns before this
    // otherwise. A range of 1 gives l = -1, a step of 0.25 and 2 decimals. A range of 5 also gives
    // l = -1, but 0.25 would mean 20 steps, so the step becomes 1 with no decimals.
    const int l = (int)std::floor(std::log10(fRange / 10.0f));
    float fStep = 2.5f * std::pow(10.0f, (float)l);
    int iDecimals = 1 - l;
    if (fRange / fStep > 10.0f)
    {
        fStep = 10.0f * std::pow(10.0f, (float)l);
        iDecimals = -l - 1;
    }
    if (iDecimals < 0)
        iDecimals = 0;
    if (iDecimals > 5)
        iDecimals = 5;
    *pfStep = fStep;
    *piDecimals = iDecimals;
}

void Kelto_RenderAnalysis::DrawLegend()
{
    // The GUI menu's screen size, through the platform.
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    const float fW = xScreen.x1 - xScreen.x0;
    const float fH = xScreen.y1 - xScreen.y0;
    if (s.iMode == OVERDRAW_MODE)
    {
        auto Levels = [](float fStep) {
            // The number of additive steps needed to reach 1, so 0.025 gives 40; a step near zero
            // is kept out of the division.
            return fStep < 0.0001f ? 0 : std::max(1, (int)std::ceil(1.0f / fStep));
        };
        Kelto_Font_System::PrintfNoScale(0.9f * fW, 0.1f * fH, 0xFFFFFFFF, 0x1028, "Normal PFX (%d levels)",
                                         Levels(s.fParticleLevelStep));
        Kelto_Font_System::PrintfNoScale(0.9f * fW, 0.135f * fH, 0xFFFFFFFF, 0x1028, "HeatHaze (%d levels)",
                                         Levels(s.fParticleLevelStep * 10.0f));
        Kelto_Render::End2D();
        return;
    }
    if (!s.szTitle || !(s.fDisplayRange > 0.0f))
        return;
    const float fX0 = 0.9f * fW;
    const float fY0 = 0.1f * fH;
    const float fBarWidth = 0.017f * fW;
    const float fBarHeight = 0.8f * fH;
    // One slice per colour step from the bottom, shading from colour i - 1 up to colour i.
    const u32 uSlices = s.uNumColours > 1 ? s.uNumColours - 1 : 0;
    for (u32 i = 1; i <= uSlices; ++i)
    {
        const float fSliceHeight = fBarHeight / (float)uSlices;
        Kelto_Primitive_Render_Quad xQuad;
        xQuad.SetRectangle(fX0, fY0 + fBarHeight - fSliceHeight * (float)i, fBarWidth, fSliceHeight);
        xQuad.SetCornerColours(s.puColours[i], s.puColours[i], s.puColours[i - 1], s.puColours[i - 1]);
        xQuad.Render(true);
    }
    float fStep;
    int iDecimals;
    GetTickStep(s.fDisplayRange, &fStep, &iDecimals);
    Kelto_Font_System::SelectFont(0);
    char szFormat[16];
    // Builds the label format, for example "%1.2f" for 2 decimals.
    Kelto_PrintfToBfr(szFormat, "%%1.%df", sizeof(szFormat), true, iDecimals);
    // Starts at the first multiple of the step inside the range: a minimum of 0.3 with a step of
    // 0.25 starts at 0.5.
    for (float fTick = std::ceil(s.fDisplayMin / fStep) * fStep; fTick <= s.fDisplayMin + s.fDisplayRange;
         fTick += fStep)
    {
        const float fY = fY0 + fBarHeight - (fTick - s.fDisplayMin) * fBarHeight / s.fDisplayRange;
        Kelto_Font_System::PrintfNoScale(fX0 + fBarWidth + 5.0f, fY, 0xFFFFFFFF, 0x1040, szFormat, (double)fTick);
        Platform_DebugDisplayHook();
    }
    // Without flag 0x1000 the title is drawn as it stands, never read as a format.
    Kelto_Font_System::Printf(fW, fH, 1.0f, 0xFFFFFFFF, 0x28, s.szTitle);
    Kelto_Render::End2D();
}

bool* Kelto_RenderAnalysis::GetModeSwitch(int iMode)
{
    // The pointer goes straight into the state, so a write through it takes effect at the next
    // Update.
    return iMode >= 0 && iMode < KELTO_RENDERANALYSIS_NUM_MODES ? &s.abSwitches[iMode] : nullptr;
}

int Kelto_RenderAnalysis::GetMode()
{
    return s.iMode;
}

float Kelto_RenderAnalysis::GetDisplayMinimum()
{
    return s.fDisplayMin;
}

float Kelto_RenderAnalysis::GetDisplayRange()
{
    return s.fDisplayRange;
}
