/*
 * Draws one debug page about the time spent on occlusion and holds the single filter object behind
 * Kelto_Audio_OcclusionFilter::Get. Drawing goes through a hook table kept in the page state;
 * while that is null nothing is drawn and no sample is taken. Each render pushes the audio
 * system's tick total into a history of 64 samples and shows the largest one against the quota, so
 * a short spike stays visible for 64 draws.
 */
#include "kelto/independent/sound/kelto_audio_occlusion.h"

#include <cstdio>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/sound/kelto_audio_system.h"

namespace
{
const u32 uHISTORY_ENTRIES = 64;
const u32 uTEXT_RGB = 0xFFE8D1u;
const u32 uDIM_RGB = 0xADA9A1u;
const f32 fBAR_CHARACTERS = 16.0f;

struct OcclusionPage
{
    const Kelto_Audio_DebugPageHooks* pxHooks = nullptr;
    f32 afHistoryMs[uHISTORY_ENTRIES] = {};
};

OcclusionPage& Page()
{
    static OcclusionPage s_xPage;
    return s_xPage;
}

void Text(f32 fX, f32 fY, u32 uARGB, const char* szText)
{
    if (Page().pxHooks->pfText)
        Page().pxHooks->pfText(fX, fY, uARGB, szText);
}
} // namespace

Kelto_Audio_OcclusionFilter& Kelto_Audio_OcclusionFilter::Get()
{
    static Kelto_Audio_OcclusionFilter s_xFilter;
    return s_xFilter;
}

void Kelto_Audio_System::SetDebugPageHooks(const Kelto_Audio_DebugPageHooks* pxHooks)
{
    OcclusionPage& rxPage = Page();
    // Setting the same table again keeps the history; a different one, null included, starts from
    // zeros.
    if (rxPage.pxHooks != pxHooks)
        for (f32& f : rxPage.afHistoryMs)
            f = 0.0f;
    rxPage.pxHooks = pxHooks;
}

void Kelto_Audio_System::RenderOcclusionDebugPage(f32 fX, f32 fY)
{
    OcclusionPage& rxPage = Page();
    // The history is only kept while the page is drawn.
    if (!rxPage.pxHooks)
        return;
    const Kelto_Audio_DebugPageHooks& rx = *rxPage.pxHooks;
    // Clamped before the shift, because 256 << 24 would wrap to 0 and make the page transparent.
    const u32 uAlpha = (rx.uAlpha > 255u ? 255u : rx.uAlpha) << 24;
    const u32 uText = uAlpha | uTEXT_RGB;
    const u32 uDim = uAlpha | uDIM_RGB;
    char szLine[128];

    Text(fX, fY, uText, IsOcclusionEnabled() ? "Occlusion updates enabled" : "Occlusion updates DISABLED");
    fY += rx.fLineHeight * 2.0f;
    std::snprintf(szLine, sizeof(szLine), "Ignored GUID: %u", GetListenerIgnoreGUID(0));
    Text(fX, fY, uText, szLine);
    fY += rx.fLineHeight * 2.0f;

    // Runs from the oldest entry down, so that each value is moved before it is overwritten.
    for (u32 u = uHISTORY_ENTRIES - 1; u > 0; --u)
        rxPage.afHistoryMs[u] = rxPage.afHistoryMs[u - 1];
    rxPage.afHistoryMs[0] = Kelto_Timers::PerformanceTicksToSeconds(GetOcclusionTimeSpent()) * 1000.0f;
    f32 fUsage = 0.0f;
    for (f32 f : rxPage.afHistoryMs)
        fUsage = f > fUsage ? f : fUsage;
    const f32 fQuota = GetOcclusionQuota() * 1000.0f;

    std::snprintf(szLine, sizeof(szLine), "Quota : %.2f ms", static_cast<double>(fQuota));
    Text(fX, fY, uDim, szLine);
    fY += rx.fLineHeight;
    const int iPercent = fQuota > 0.0f ? static_cast<int>(100.0f / fQuota * fUsage) : 0;
    std::snprintf(szLine, sizeof(szLine), "Usage : %.2f ms (%d%%)", static_cast<double>(fUsage), iPercent);
    Text(fX, fY, uText, szLine);
    fY += rx.fLineHeight;

    const f32 fBar = fBAR_CHARACTERS * rx.fCharacterWidth;
    // With a 1 ms quota, 0.25 ms fills 4 of the 16 characters. A zero quota shows a full bar but
    // 0%.
    f32 fUsed = fQuota > 0.0f ? fUsage / fQuota * fBar : fBar;
    fUsed = fUsed > fBar ? fBar : fUsed;
    if (rx.pfRect)
    {
        rx.pfRect(fX, fY + 1.0f, fX + fBar, fY + rx.fLineHeight - 2.0f, uDim);
        rx.pfRect(fX, fY + 1.0f, fX + fUsed, fY + rx.fLineHeight - 2.0f, uText);
    }
    fY += rx.fLineHeight * 2.0f;

    std::snprintf(szLine, sizeof(szLine), "Total occluded voices: %u",
                  rx.pfGetOccludedVoiceCount ? rx.pfGetOccludedVoiceCount() : 0u);
    Text(fX, fY, uText, szLine);
}
