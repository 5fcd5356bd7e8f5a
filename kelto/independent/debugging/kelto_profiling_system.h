#ifndef KELTO_PROFILING_SYSTEM_H
#define KELTO_PROFILING_SYSTEM_H

// Two small profiling tools beside the CPU profiler: up to 64 stopwatch timers
// handed out by handle, each keeping the total, minimum, maximum and number of
// its timed runs; and the CPU bar, a strip across the screen divided into
// segments of one target frame, over which each system's share of the frame is
// laid as a coloured bar.

#include "kelto/independent/core/kelto_types.h"

static const int KELTO_PROFILING_MAX_TIMERS = 64;

class Kelto_Profiling_System
{
public:
    static void ClearAll();
    // -1 when all 64 are taken.
    static int AllocateTimer();
    static void FreeTimer(int iTimerHandle);
    static void ResetTimer(int iTimerHandle);
    static void StartTimer(int iTimerHandle);
    // The ticks of this run; 0 when the timer was not running.
    static u64 StopTimer(int iTimerHandle);

    static float GetMinimumTime(int iTimerHandle);
    static float GetMaximumTime(int iTimerHandle);
    static float GetAverageTime(int iTimerHandle);
    static float GetTotalTime(int iTimerHandle);
    static u32 GetNumRuns(int iTimerHandle);
};

class Kelto_Profiling_BarRenderer
{
public:
    Kelto_Profiling_BarRenderer();

    void SetBackgroundColours(const u32* puBackgroundARGBs, u32 uNumBackgroundARGBs);
    void SetDefaultBackgroundColours();
    void SetBarColours(const u32* puBarARGBs, u32 uNumBarARGBs, u32 uUnprofiledARGB);
    void SetYOffset(float fYOffset);
    // Needed before every Draw.
    void SetFrameData(float fTotalFrameTime, const float* pfTimes, u32 uNumTimes);
    // Draws on the platform's screen.
    void Draw();

    // One flat-coloured screen quad of the bar, in pixels.
    struct Quad
    {
        float fX, fY, fWidth, fHeight;
        u32 uARGB;
    };
    // Draws on a screen of the given size; with a list, the quads are also written
    // there (at most uMaxQuads) and *puNumQuads counts them.
    void DrawOnScreen(float fScreenWidth, float fScreenHeight, Quad* pxQuads, u32 uMaxQuads, u32* puNumQuads);

    // Settings shared by every bar renderer.
    static void SetGrowDelay(float fDelay);
    static void SetShrinkDelay(float fDelay);
    static void SetMaxSegments(int iMax);
    static void SetTargetFrameRate(float fTarget);
    // The number of segments shown (0 before the first choice), and a fresh start.
    static int GetNumSegments();
    static void ResetScale();

private:
    const u32* m_puBackgroundARGBs;
    u32 m_uNumBackgroundARGBs;
    const u32* m_puBarARGBs;
    u32 m_uNumBarARGBs;
    u32 m_uUnprofiledARGB;
    float m_fYOffset;
    float m_fTotalFrameTime;
    const float* m_pfTimes;
    u32 m_uNumTimes;
};

#endif
