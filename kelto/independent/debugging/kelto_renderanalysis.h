#ifndef KELTO_RENDERANALYSIS_H
#define KELTO_RENDERANALYSIS_H

// A debugging view of the renderer: one of 8 analysis modes (0 is off) that the
// platform renderer uses to show render statistics, and a heat legend, a vertical
// colour bar with numeric ticks explaining the false colours of a measured value,
// whose display range follows the values measured each frame.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_rgba.h"

static const int KELTO_RENDERANALYSIS_NUM_MODES = 8;

class Kelto_RenderAnalysis
{
public:
    static void Update();
    static void SetHeatDisplay(bool bAutoRange, float fMinimum, float fMaximum, const char* szTitle);
    // One static colour, overwritten by the next call.
    static const Kelto_RGBA& GetHeatColour(float fValue);
    static const Kelto_RGBA& GetLevelGrey(bool bScaled);
    static bool IsMode(int iMode);
    static void Reset();
    static void DrawLegend();

    // The tick spacing of the legend for a display range, with the decimals its labels show.
    static void GetTickStep(float fRange, float* pfStep, int* piDecimals);

    // The mode switches (bound to console names by the platform side).
    static bool* GetModeSwitch(int iMode);
    static int GetMode();
    static float GetDisplayMinimum();
    static float GetDisplayRange();
};

#endif
