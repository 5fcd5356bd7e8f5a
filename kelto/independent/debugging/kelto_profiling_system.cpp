/*
 * Times stretches of code with a fixed table of timers and draws one frame's times as a coloured
 * bar on the screen. A timer's handle is its index in the table; each start and stop pair adds one
 * run to its record, and the getters turn the ticks into seconds. A bar renderer needs its colours
 * and vertical offset set first, then new frame data before every draw. The bar's time scale is
 * shared by all renderers and is chosen at most once per frame number.
 */
#include "kelto/independent/debugging/kelto_profiling_system.h"

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"

namespace
{

// Not the largest value: a first run of more ticks than this leaves it as the minimum.
const u64 RESET_MINIMUM_TICKS = 1000000;
const u8 TIMER_IN_USE = 1;
// Set only together with TIMER_IN_USE.
const u8 TIMER_RUNNING = 2;

// Holds finished runs only, in performance ticks; a run in progress is added when StopTimer ends
// it.
struct TimerRecord
{
    u64 uTotalTicks;
    u64 uMinimumTicks;
    u64 uMaximumTicks;
    u32 uNumRuns;
    u8 ucFlags;
};

TimerRecord s_axTimers[KELTO_PROFILING_MAX_TIMERS];
// An entry has a meaning only while its timer's TIMER_RUNNING flag is set.
u64 s_auStartTicks[KELTO_PROFILING_MAX_TIMERS];

// Clears the flags too, so a caller that keeps the timer must set TIMER_IN_USE again afterwards.
void ResetRecord(TimerRecord& rx)
{
    rx.uTotalTicks = 0;
    rx.uMinimumTicks = RESET_MINIMUM_TICKS;
    rx.uMaximumTicks = 0;
    rx.uNumRuns = 0;
    rx.ucFlags = 0;
}

bool IsValidHandle(int iTimerHandle)
{
    return iTimerHandle >= 0 && iTimerHandle < KELTO_PROFILING_MAX_TIMERS;
}

// The handle names a timer in use; reported otherwise.
bool CheckInUse(int iTimerHandle)
{
    // The range test comes first and keeps -1, which AllocateTimer returns when the table is full,
    // from indexing it.
    const bool bInUse = IsValidHandle(iTimerHandle) && (s_axTimers[iTimerHandle].ucFlags & TIMER_IN_USE);
    KELTO_ASSERT(bInUse, "Kelto_Profiling_System - accessing unused timer");
    return bInUse;
}

// The silent counterpart of CheckInUse: the getters answer a bad handle with a default value
// instead of an assertion.
const TimerRecord* Used(int iTimerHandle)
{
    return IsValidHandle(iTimerHandle) && (s_axTimers[iTimerHandle].ucFlags & TIMER_IN_USE) ? &s_axTimers[iTimerHandle]
                                                                                             : nullptr;
}

// The first four fields are settings; the others are the running state, with iNumSegments at 0
// until the first choice.
struct BarScale
{
    float fGrowDelay = 0.5f;
    float fShrinkDelay = 1.5f;
    int iMaxSegments = 12;
    float fTargetFrameRate = 60.0f;
    int iNumSegments = 0;
    bool bChosen = false;
    u32 uLastFrameNumber = 0;
    float fGrowCountdown = 0.5f;
    float fShrinkCountdown = 1.5f;
};
BarScale s_xScale;

// Picks how many target frame times the bar spans. The first choice is taken at once; later a
// larger or smaller count must stay wanted for its delay, so a single slow frame does not make the
// bar jump.
void ChooseScale()
{
    BarScale& x = s_xScale;
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    // Several draws in one frame share the scale and take the frame time off a countdown only
    // once. bChosen is tested too because the first frame number may equal the initial 0.
    if (x.bChosen && uFrame == x.uLastFrameNumber)
        return;
    x.uLastFrameNumber = uFrame;
    const float fTime = Kelto_Timers::GetFrameTime();
    // At 60 frames per second a frame of 0.020 s gives 1.2, cut to 1, plus 1 = 2 segments. A frame
    // of 0.25 s gives 16 and is capped at 12 by default.
    int iWanted = (int)(fTime * x.fTargetFrameRate) + 1;
    if (iWanted > x.iMaxSegments)
        iWanted = x.iMaxSegments;
    // A frame that wants the present count also counts as taken, which refills both countdowns
    // below and restarts any wait.
    bool bTake = !x.bChosen || iWanted == x.iNumSegments;
    if (!bTake && iWanted > x.iNumSegments)
    {
        // With the default delay of 0.5 s, frames of 0.020 s grow the bar after about 25 of them.
        // Refilling the other countdown makes a change of direction start from the beginning.
        x.fGrowCountdown -= fTime;
        x.fShrinkCountdown = x.fShrinkDelay;
        bTake = x.fGrowCountdown <= 0.0f;
    }
    else if (!bTake)
    {
        x.fShrinkCountdown -= fTime;
        x.fGrowCountdown = x.fGrowDelay;
        bTake = x.fShrinkCountdown <= 0.0f;
    }
    if (bTake)
    {
        // Takes what this frame wants, even if earlier frames of the wait wanted another count.
        x.iNumSegments = iWanted;
        x.bChosen = true;
        x.fGrowCountdown = x.fGrowDelay;
        x.fShrinkCountdown = x.fShrinkDelay;
    }
}

void DrawQuad(const Kelto_Profiling_BarRenderer::Quad& rxQuad)
{
    Kelto_Primitive_Render_Quad xQuad;
    for (u32& ru : xQuad.m_auColours)
        ru = rxQuad.uARGB;
    xQuad.SetRectangle(rxQuad.fX, rxQuad.fY, rxQuad.fWidth, rxQuad.fHeight);
    xQuad.Render(true);
}

} // namespace

// Every handle given out before becomes unused. The old figures stay until AllocateTimer resets
// the record.
void Kelto_Profiling_System::ClearAll()
{
    for (TimerRecord& rx : s_axTimers)
        rx.ucFlags = 0;
}

// Hands out the lowest free index, so a freed handle soon names someone else's timer and must not
// be kept.
int Kelto_Profiling_System::AllocateTimer()
{
    for (int i = 0; i < KELTO_PROFILING_MAX_TIMERS; ++i)
    {
        if (!(s_axTimers[i].ucFlags & TIMER_IN_USE))
        {
            ResetRecord(s_axTimers[i]);
            s_axTimers[i].ucFlags = TIMER_IN_USE;
            return i;
        }
    }
    KELTO_ASSERT(false, "Kelto_Profiling_System - run out of timers");
    return -1;
}

void Kelto_Profiling_System::FreeTimer(int iTimerHandle)
{
    if (CheckInUse(iTimerHandle))
        s_axTimers[iTimerHandle].ucFlags = 0;
}

// Also drops a run in progress without counting it; the timer stays allocated but has to be
// started again.
void Kelto_Profiling_System::ResetTimer(int iTimerHandle)
{
    if (!CheckInUse(iTimerHandle))
        return;
    ResetRecord(s_axTimers[iTimerHandle]);
    s_axTimers[iTimerHandle].ucFlags = TIMER_IN_USE;
}

void Kelto_Profiling_System::StartTimer(int iTimerHandle)
{
    // A second start is ignored and the first one counts: starts at ticks 100 and 150 and a stop
    // at 180 give 80, and a further stop gives 0.
    if (!CheckInUse(iTimerHandle) || (s_axTimers[iTimerHandle].ucFlags & TIMER_RUNNING))
        return;
    s_axTimers[iTimerHandle].ucFlags |= TIMER_RUNNING;
    // Read last, so the checks above are not part of the measured time.
    s_auStartTicks[iTimerHandle] = Kelto_Timers::GetPerformanceTicks();
}

// Returns ticks, not seconds. A bad handle or a timer that is not running gives 0 without an
// assertion.
u64 Kelto_Profiling_System::StopTimer(int iTimerHandle)
{
    if (!IsValidHandle(iTimerHandle))
        return 0;
    TimerRecord& rx = s_axTimers[iTimerHandle];
    if ((rx.ucFlags & (TIMER_IN_USE | TIMER_RUNNING)) != (TIMER_IN_USE | TIMER_RUNNING))
        return 0;
    const u64 uElapsed = Kelto_Timers::GetPerformanceTicks() - s_auStartTicks[iTimerHandle];
    // Two separate tests, because the first run has to set both ends: 500 ticks become the minimum
    // and the maximum.
    if (uElapsed < rx.uMinimumTicks)
        rx.uMinimumTicks = uElapsed;
    if (uElapsed > rx.uMaximumTicks)
        rx.uMaximumTicks = uElapsed;
    rx.uTotalTicks += uElapsed;
    ++rx.uNumRuns;
    rx.ucFlags &= (u8)~TIMER_RUNNING;
    return uElapsed;
}

float Kelto_Profiling_System::GetMinimumTime(int iTimerHandle)
{
    const TimerRecord* px = Used(iTimerHandle);
    // Without a run the result is LargeFloat, not 0, so it cannot pass for a very short run.
    if (!px || px->uNumRuns == 0)
        return Kelto_Maths::LargeFloat;
    return Kelto_Timers::PerformanceTicksToSeconds(px->uMinimumTicks);
}

float Kelto_Profiling_System::GetMaximumTime(int iTimerHandle)
{
    const TimerRecord* px = Used(iTimerHandle);
    return px && px->uNumRuns ? Kelto_Timers::PerformanceTicksToSeconds(px->uMaximumTicks) : 0.0f;
}

float Kelto_Profiling_System::GetAverageTime(int iTimerHandle)
{
    const TimerRecord* px = Used(iTimerHandle);
    // Divided in whole ticks before the conversion: 1000 ticks over 3 runs count as 333. The run
    // test also prevents a division by zero.
    return px && px->uNumRuns ? Kelto_Timers::PerformanceTicksToSeconds(px->uTotalTicks / px->uNumRuns) : 0.0f;
}

float Kelto_Profiling_System::GetTotalTime(int iTimerHandle)
{
    const TimerRecord* px = Used(iTimerHandle);
    return px ? Kelto_Timers::PerformanceTicksToSeconds(px->uTotalTicks) : 0.0f;
}

u32 Kelto_Profiling_System::GetNumRuns(int iTimerHandle)
{
    const TimerRecord* px = Used(iTimerHandle);
    return px ? px->uNumRuns : 0;
}

// The offset and the frame time start at values that mean "not set", which the assertions in
// DrawOnScreen look for; 0 is valid for both.
Kelto_Profiling_BarRenderer::Kelto_Profiling_BarRenderer()
    : m_puBackgroundARGBs(nullptr), m_uNumBackgroundARGBs(0), m_puBarARGBs(nullptr), m_uNumBarARGBs(0),
      m_uUnprofiledARGB(0), m_fYOffset(-Kelto_Maths::LargeFloat), m_fTotalFrameTime(-1.0f), m_pfTimes(nullptr),
      m_uNumTimes(0)
{
}

// Keeps the pointer and copies nothing, so the array must outlive the last draw. SetBarColours
// does the same.
void Kelto_Profiling_BarRenderer::SetBackgroundColours(const u32* puBackgroundARGBs, u32 uNumBackgroundARGBs)
{
    KELTO_ASSERT(puBackgroundARGBs && uNumBackgroundARGBs, "puBackgroundARGBs && uNumBackgroundARGBs");
    m_puBackgroundARGBs = puBackgroundARGBs;
    m_uNumBackgroundARGBs = uNumBackgroundARGBs;
}

void Kelto_Profiling_BarRenderer::SetDefaultBackgroundColours()
{
    // Static because the renderer goes on pointing at it after this method returns.
    static const u32 DEFAULT_ARGBS[2] = {0xFF666666u, 0xFF333333u};
    SetBackgroundColours(DEFAULT_ARGBS, 2);
}

void Kelto_Profiling_BarRenderer::SetBarColours(const u32* puBarARGBs, u32 uNumBarARGBs, u32 uUnprofiledARGB)
{
    KELTO_ASSERT(puBarARGBs && uNumBarARGBs, "puBarARGBs && uNumBarARGBs");
    m_puBarARGBs = puBarARGBs;
    m_uNumBarARGBs = uNumBarARGBs;
    m_uUnprofiledARGB = uUnprofiledARGB;
}

void Kelto_Profiling_BarRenderer::SetYOffset(float fYOffset)
{
    m_fYOffset = fYOffset;
}

void Kelto_Profiling_BarRenderer::SetFrameData(float fTotalFrameTime, const float* pfTimes, u32 uNumTimes)
{
    m_fTotalFrameTime = fTotalFrameTime;
    m_pfTimes = pfTimes;
    // Null times count as none, and the whole frame is then drawn as unprofiled. Otherwise the
    // array must stay valid until the draw.
    m_uNumTimes = pfTimes ? uNumTimes : 0;
}

void Kelto_Profiling_BarRenderer::Draw()
{
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    DrawOnScreen(xScreen.x1 - xScreen.x0, xScreen.y1 - xScreen.y0, nullptr, 0, nullptr);
}

// Lays the bar out between 10% and 90% of the width, with heights and offset as fractions of fH.
// Up to uMaxQuads quads are copied to pxQuads, but puNumQuads receives the full number drawn, so a
// caller can tell when its array was too small.
void Kelto_Profiling_BarRenderer::DrawOnScreen(float fW, float fH, Quad* pxQuads, u32 uMaxQuads, u32* puNumQuads)
{
    u32 uNumQuads = 0;
    auto Emit = [&](float fX, float fY, float fWidth, float fHeight, u32 uARGB) {
        const Quad xQuad = {fX, fY, fWidth, fHeight, uARGB};
        DrawQuad(xQuad);
        if (pxQuads && uNumQuads < uMaxQuads)
            pxQuads[uNumQuads] = xQuad;
        ++uNumQuads;
    };

    KELTO_ASSERT(m_puBackgroundARGBs, "Background colours not set");
    KELTO_ASSERT(m_puBarARGBs, "Bar colours not set");
    KELTO_ASSERT(m_fYOffset > -Kelto_Maths::LargeFloat, "Y offset not set");
    KELTO_ASSERT(m_fTotalFrameTime >= 0.0f, "You must provide new data every frame");

    ChooseScale();
    const int iSegments = s_xScale.iNumSegments > 0 ? s_xScale.iNumSegments : 1;
    // The time the full bar stands for: 2 segments at 60 frames per second are 0.0333 s.
    const float fBarTime = (float)iSegments / s_xScale.fTargetFrameRate;

    if (m_puBackgroundARGBs && m_uNumBackgroundARGBs)
    {
        // On a width of 1000, 2 segments are 400 wide each and start at 100 and 500. Their height
        // of 0.018 leaves 0.004 free above and below the time bar of 0.01.
        const float fSegmentWidth = 0.8f * fW / (float)iSegments;
        for (int i = 0; i < iSegments; ++i)
            Emit(0.1f * fW + (float)i * fSegmentWidth, m_fYOffset * fH, fSegmentWidth, 0.018f * fH,
                 m_puBackgroundARGBs[(u32)i % m_uNumBackgroundARGBs]);
    }

    float fStart = 0.0f;
    float fSum = 0.0f;
    for (u32 i = 0; i < m_uNumTimes; ++i)
    {
        const float fTime = m_pfTimes[i];
        fSum += fTime;
        // Skipped times still use up their index, so the other entries keep their colours from
        // frame to frame.
        if (!(fTime > 0.0f))
            continue;
        const float fFraction = fTime / fBarTime;
        // fStart is a fraction of the bar, not pixels. With a width of 1000 and a bar of 0.0333 s,
        // a first time of 0.010 s is 0.3 of it: 240 wide from 100, and the next starts at 340.
        // Times beyond the scale run past the right end of the background.
        Emit((0.8f * fStart + 0.1f) * fW, (m_fYOffset + 0.004f) * fH, 0.8f * fFraction * fW, 0.01f * fH,
             m_puBarARGBs && m_uNumBarARGBs ? m_puBarARGBs[i % m_uNumBarARGBs] : 0u);
        fStart += fFraction;
    }
    // The part of the frame that no entry covers; when the times add up to more than the frame,
    // nothing is drawn for it.
    float fRest = m_fTotalFrameTime - fSum;
    if (fRest > 0.0f)
    {
        const float fFraction = fRest / fBarTime;
        Emit((0.8f * fStart + 0.1f) * fW, (m_fYOffset + 0.004f) * fH, 0.8f * fFraction * fW, 0.01f * fH,
             m_uUnprofiledARGB);
    }
    // Marks the data as used, so a second draw without SetFrameData trips the assertion above.
    m_fTotalFrameTime = -1.0f;
    if (puNumQuads)
        *puNumQuads = uNumQuads;
}

// A countdown already under way keeps its old value; the new delay applies from the next refill.
// SetShrinkDelay works the same way.
void Kelto_Profiling_BarRenderer::SetGrowDelay(float fDelay)
{
    KELTO_ASSERT(0.0f <= fDelay && fDelay < 10.0f, "Silly value specified");
    s_xScale.fGrowDelay = fDelay;
}

void Kelto_Profiling_BarRenderer::SetShrinkDelay(float fDelay)
{
    KELTO_ASSERT(0.0f <= fDelay && fDelay < 10.0f, "Silly value specified");
    s_xScale.fShrinkDelay = fDelay;
}

// Acts at the next choice of scale. A cap below the present count still waits for the shrink delay
// before the bar gets shorter.
void Kelto_Profiling_BarRenderer::SetMaxSegments(int iMax)
{
    KELTO_ASSERT(0 < iMax && iMax < 50, "Silly value specified");
    s_xScale.iMaxSegments = iMax;
}

// Sets the time of one segment, 1/60 s at 60 and 1/30 s at 30, so a frame of 0.020 s wants 2
// segments at the first rate and 1 at the second.
void Kelto_Profiling_BarRenderer::SetTargetFrameRate(float fTarget)
{
    KELTO_ASSERT(5.0f <= fTarget && fTarget <= 100.0f, "Silly value specified");
    s_xScale.fTargetFrameRate = fTarget;
}

int Kelto_Profiling_BarRenderer::GetNumSegments()
{
    return s_xScale.iNumSegments;
}

// Resets the state but keeps the four settings. With bChosen false the next draw takes its count
// at once, without a delay.
void Kelto_Profiling_BarRenderer::ResetScale()
{
    const BarScale xFresh;
    s_xScale.iNumSegments = xFresh.iNumSegments;
    s_xScale.bChosen = false;
    s_xScale.uLastFrameNumber = 0;
    s_xScale.fGrowCountdown = s_xScale.fGrowDelay;
    s_xScale.fShrinkCountdown = s_xScale.fShrinkDelay;
}
