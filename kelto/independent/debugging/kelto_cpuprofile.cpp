/*
 * Measures how the main thread's time splits among numbered profile types and shows it as a bar, a
 * frame rate, a text table and a CSV log. StartTimer pushes a type and its start tick on a small
 * stack; StopTimer pops it and adds the elapsed ticks to that type's total. EndFrame turns the
 * totals into seconds, blends them into running averages and maxima, and draws or logs them.
 * Within a frame the order is: stop type 0, call EndFrame, then ResetTimers, because EndFrame
 * reads the totals that ResetTimers clears.
 */
#include "kelto/independent/debugging/kelto_cpuprofile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_profiling_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"

namespace
{

const int NUM_TYPES = KELTO_CPU_PROFILE__MAX_TIMERS;
// Types 1 to 86: everything but the whole frame.
const int NUM_PARTS = NUM_TYPES - 1;

struct ProfileLevel
{
    int iType;
    u64 uStartTick;
};

u32 g_uInProfileDepth = 0;
// The program times its frames (it has started the whole-frame timer): only then is a timer
// outside a frame misplaced. A program that never does (this console server) gets timers of
// their own, each outermost one counting everything.
bool g_bFramesTimed = false;
ProfileLevel g_axProfileStack[KELTO_CPU_PROFILE__MAX_DEPTH];
u64 g_auTimerTicks[NUM_TYPES];
const char* g_aszProfileNames[NUM_TYPES];
bool s_bPaused = true;

struct Settings
{
    bool bDetailedEntityRender = false;
    bool bDetailedSpecialFX = false;
    bool bCPUBars = true;
    bool bFPS = true;
    bool bFPSSmoothed = false;
    bool bCPUText = false;
    bool bSortByRecentAvg = false;
    bool bSortByRecentMax = false;
    bool bCPULogging = false;
    unsigned uLoggingFramesPerEntry = 100;
    float fYOffset = 0.0f;
    float fMaxHistoryTime = 5.0f;
};
Settings s;

struct Recent
{
    float fAverage;
    float fMaximum;
    float fMaximumTime;
};

// State carried from one EndFrame to the next. axTypes is indexed by profile type; element 0 stays
// zero because the whole frame's average lives in fFrameAverage.
struct Summary
{
    u64 uPreviousTick = 0;
    float fLastFrameTime = 0.0f;
    Recent axTypes[NUM_TYPES] = {};
    Recent xUnprofiled = {};
    float fFrameAverage = 0.0f;
    u32 uLogFrameCounter = 0;
    bool bLogHeaderWritten = false;
};
Summary s_xSummary;

const u32 UNPROFILED_ARGB = 0xFF604020u;
const u32 BACKGROUND_ARGBS[2] = {0xFF666666u, 0xFF333333u};

// One bar and key colour per type 1 to 86, then the unprofiled colour.
struct BarColours
{
    u32 auARGB[NUM_PARTS + 1];
    BarColours()
    {
        static const u32 FIRST[4] = {0xFF2222FFu, 0xFF22FF22u, 0xFF22EE22u, 0xFF22DD22u};
        static const u32 LAST[3] = {0xFFFF69B4u, 0xFF6D28B8u, 0xFF9AAF99u};
        for (int i = 0; i < NUM_PARTS; ++i)
        {
            // Distinct hues for the types between the fixed ends of the table.
            const u32 uR = 0x40u + (u32)((i * 53) % 0xC0);
            const u32 uG = 0x40u + (u32)((i * 97) % 0xC0);
            const u32 uB = 0x40u + (u32)((i * 151) % 0xC0);
            // Each channel is 0x40 plus at most 0xBF, so it never passes 0xFF and cannot spill
            // into its neighbour. Index 10 gives red 210, green 74 and blue 230.
            auARGB[i] = 0xFF000000u | (uR << 16) | (uG << 8) | uB;
        }
        std::memcpy(auARGB, FIRST, sizeof(FIRST));
        std::memcpy(auARGB + NUM_PARTS - 3, LAST, sizeof(LAST));
        auARGB[NUM_PARTS] = UNPROFILED_ARGB;
    }
};
const BarColours s_xBarColours;

const char* const LOG_PATH = "logfiles\\CPUProfileLog.csv";

bool IsTimed()
{
    return !s_bPaused && Kelto_Core::IsMainThread();
}

int Microseconds(float fSeconds)
{
    return (int)std::lround(fSeconds * 1000000.0f);
}

// Caps the value so that it fits the five-digit columns of the table; the log uses the uncapped
// Microseconds.
int ShownMicroseconds(float fSeconds)
{
    return std::min(Microseconds(fSeconds), 99999);
}

void Blend(Recent& rxRecent, float fValue, float fNow)
{
    // Moves the average a tenth of the way to the new value: 0.010 s followed by 0.020 s gives
    // 0.011 s.
    rxRecent.fAverage = Kelto_Maths::Lerp(rxRecent.fAverage, fValue, 0.1f);
    // With a history of 5 s, a peak set at 10 s is held until the clock passes 15 s; then the
    // current value replaces it even if it is lower. A history of 0 turns this expiry off.
    if ((s.fMaxHistoryTime > 0.0f && fNow - rxRecent.fMaximumTime > s.fMaxHistoryTime) || fValue > rxRecent.fMaximum)
    {
        rxRecent.fMaximum = fValue;
        rxRecent.fMaximumTime = fNow;
    }
}

void DrawKeySquare(int iPixelX, int iPixelY, u32 uARGB)
{
    Kelto_Primitive_Render_Quad xQuad;
    for (u32& ru : xQuad.m_auColours)
        ru = uARGB;
    xQuad.SetRectangle((float)iPixelX, (float)iPixelY, 8.0f, 12.0f);
    xQuad.Render(true);
}

} // namespace

void Kelto_CPUProfile::Initialise()
{
    s_bPaused = false;
    g_bFramesTimed = false;
    Kelto_CommandConsole::AddVar_Bool(u"Profiling.DetailedEntityRender", &s.bDetailedEntityRender);
    Kelto_CommandConsole::AddVar_Bool(u"Profiling.DetailedSpecialFX", &s.bDetailedSpecialFX);
    Kelto_CommandConsole::AddVar_Bool(u"Profiling.CPUBars", &s.bCPUBars);
    Kelto_CommandConsole::AddVar_Bool(u"Profiling.FPS", &s.bFPS);
    Kelto_CommandConsole::AddVar_Bool(u"Profiling.FPSSmoothed", &s.bFPSSmoothed);
    Kelto_CommandConsole::AddVar_Bool(u"Profiling.CPUText", &s.bCPUText);
    Kelto_CommandConsole::AddVar_Bool(u"Profiling.SortCPUTextByRecentAvgTime", &s.bSortByRecentAvg);
    Kelto_CommandConsole::AddVar_Bool(u"Profiling.SortCPUTextByRecentMaxTime", &s.bSortByRecentMax);
    Kelto_CommandConsole::AddVar_Bool(u"Profiling.CPULogging", &s.bCPULogging);
    Kelto_CommandConsole::AddVar_UInt(u"Profiling.CPULoggingFramesPerEntry", &s.uLoggingFramesPerEntry, 0u,
                                      2147483647u);
    Kelto_CommandConsole::AddVar_Float(u"Profiling.YOffset", &s.fYOffset, -1.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Profiling.MaxHistoryTime", &s.fMaxHistoryTime, 0.0f, 3.4028235e38f);
}

void Kelto_CPUProfile::Shutdown()
{
    s_bPaused = true;
}

void Kelto_CPUProfile::StartTimer(int iProfileType)
{
    if (!IsTimed())
        return;
    // The test and the return do the guarding here. KELTO_ASSERT reports and lets the program run
    // on, so without them the push below would write past the stack.
    if (g_uInProfileDepth >= KELTO_CPU_PROFILE__MAX_DEPTH)
    {
        KELTO_ASSERT(0, "Too many nested CPU timers");
        return;
    }
    if (!(iProfileType >= 0 && iProfileType < KELTO_CPU_PROFILE__MAX_TIMERS))
    {
        KELTO_ASSERT(iProfileType >= 0 && iProfileType < KELTO_CPU_PROFILE__MAX_TIMERS, "bad timer index");
        return;
    }
    if (iProfileType == KELTO_CPU_PROFILE__TOTALFRAME)
    {
        KELTO_ASSERT(g_uInProfileDepth == 0, "Starting the total frame timer while other timers are already active");
        g_bFramesTimed = true;
    }
    else if (g_bFramesTimed)
        KELTO_ASSERT(g_uInProfileDepth != 0, "Starting a timer before the total frame timer has been started");
    ProfileLevel& rxLevel = g_axProfileStack[g_uInProfileDepth++];
    rxLevel.iType = iProfileType;
    rxLevel.uStartTick = Kelto_Timers::GetPerformanceTicks();
}

void Kelto_CPUProfile::StopTimer(int iProfileType)
{
    if (!IsTimed())
        return;
    // The clock is read first so that the checks and updates below are not counted in the timer
    // being stopped.
    const u64 uNow = Kelto_Timers::GetPerformanceTicks();
    if (g_uInProfileDepth == 0)
    {
        KELTO_ASSERT(0, "Not currently profiling anything , so can't stop");
        return;
    }
    const ProfileLevel& rxInner = g_axProfileStack[g_uInProfileDepth - 1];
    // Timers must stop in the reverse order of their start. On a mismatch the stack is left as it
    // is, so the inner timer keeps running and can still be stopped by its own type.
    if (rxInner.iType != iProfileType)
    {
        KELTO_ASSERTF(0, "Attempting to stop profile %d , expecting to stop profile %d", iProfileType, rxInner.iType);
        return;
    }
    if (!(iProfileType >= 0 && iProfileType < KELTO_CPU_PROFILE__MAX_TIMERS))
    {
        KELTO_ASSERT(iProfileType >= 0 && iProfileType < KELTO_CPU_PROFILE__MAX_TIMERS, "bad timer index");
        return;
    }
    --g_uInProfileDepth;
    // Say type 0 starts at tick 0, type 1 at 10 and type 2 at 20. Type 2 stops at 50 with 30 ticks
    // and moves type 1's start to 40; type 1 stops at 60 with 20, its own time. Type 0 sits at
    // level 0, which the loop skips, so it keeps the full span.
    const u64 uElapsed = uNow - rxInner.uStartTick;
    g_auTimerTicks[iProfileType] += uElapsed;
    // The enclosing timers do not count the inner time; the outermost one counts everything.
    for (u32 u = 1; u < g_uInProfileDepth; ++u)
        g_axProfileStack[u].uStartTick += uElapsed;
}

void Kelto_CPUProfile::SetTimerName(int iProfileType, const char* szName)
{
    if (!(iProfileType >= 0 && iProfileType < KELTO_CPU_PROFILE__MAX_TIMERS))
    {
        KELTO_ASSERT(iProfileType >= 0 && iProfileType < KELTO_CPU_PROFILE__MAX_TIMERS, "bad timer index");
        return;
    }
    const char* szOld = g_aszProfileNames[iProfileType];
    // Two different pointers with equal text pass, as can happen when the same literal occurs in
    // several source files. On different text the change is reported and the new name still wins;
    // null clears the name.
    if (szOld && szName && szOld != szName)
        KELTO_ASSERTF(!strcmp(g_aszProfileNames[iProfileType], szName), "same timer, different name. From '%s' to '%s'",
                      szOld, szName);
    g_aszProfileNames[iProfileType] = szName;
}

bool Kelto_CPUProfile::IsDetailedEntityRender()
{
    return s.bDetailedEntityRender;
}

bool Kelto_CPUProfile::IsDetailedSpecialFX()
{
    return s.bDetailedSpecialFX;
}

// The pause is a flag, not a count: pausing twice and resuming once leaves the profiler running.
// Kelto_CPUProfile_PauseScope handles nesting by remembering the earlier state. Time that passes
// during a pause still counts toward a timer open across it.
void Kelto_CPUProfile::SetPaused(bool bPaused)
{
    KELTO_ASSERT(bPaused != s_bPaused, "unmatched pause/unpause calls?");
    s_bPaused = bPaused;
}

bool Kelto_CPUProfile::IsPaused()
{
    return s_bPaused;
}

void Kelto_CPUProfile::ResetTimers()
{
    if (s_bPaused)
        return;
    std::memset(g_auTimerTicks, 0, sizeof(g_auTimerTicks));
    KELTO_ASSERT(g_uInProfileDepth == 0, "Expecting all timers to have been stopped");
    // Makes the next frame begin with an empty stack even if a timer was left open; the time of
    // such a timer is lost.
    g_uInProfileDepth = 0;
}

void Kelto_CPUProfile::ClearTimerNames()
{
    for (const char*& rszName : g_aszProfileNames)
        rszName = nullptr;
}

u64 Kelto_CPUProfile::GetTimerTicks(int iProfileType)
{
    return iProfileType >= 0 && iProfileType < NUM_TYPES ? g_auTimerTicks[iProfileType] : 0;
}

const char* Kelto_CPUProfile::GetTimerName(int iProfileType)
{
    return iProfileType >= 0 && iProfileType < NUM_TYPES ? g_aszProfileNames[iProfileType] : nullptr;
}

u32 Kelto_CPUProfile::GetDepth()
{
    return g_uInProfileDepth;
}

void Kelto_CPUProfile::EndFrame(float fMinTime, int iColumn, int iRow)
{
    Summary& x = s_xSummary;
    const u64 uNow = Kelto_Timers::GetPerformanceTicks();
    // The frame is measured from one EndFrame to the next, not by the type 0 timer, so work
    // outside that timer still appears, as unprofiled time.
    const float fTotalTime = Kelto_Timers::PerformanceTicksToSeconds(uNow - x.uPreviousTick);
    // Stored before the early return below, so that calls made while paused keep it current and
    // the next shown frame is measured as one frame.
    x.uPreviousTick = uNow;
    x.fLastFrameTime = fTotalTime;

    if (s_bPaused || !(s.bCPUBars || s.bCPULogging || s.bCPUText || s.bFPS))
        return;
    KELTO_ASSERT(g_auTimerTicks[KELTO_CPU_PROFILE__TOTALFRAME], "didn't set total frame?");
    KELTO_ASSERT(g_uInProfileDepth == 0, "Expecting all timers to have been stopped");
    const u64 uDrawStart = Kelto_Timers::GetPerformanceTicks();

    float afTimes[NUM_PARTS];
    float fProfiledTime = 0.0f;
    for (int i = 0; i < NUM_PARTS; ++i)
    {
        // Index i holds type i + 1. Type 0 is left out because, as the outermost timer, it already
        // contains the others and would count their time twice.
        afTimes[i] = Kelto_Timers::PerformanceTicksToSeconds(g_auTimerTicks[i + 1]);
        fProfiledTime += afTimes[i];
    }

    if (s.bCPUBars)
    {
        static Kelto_Profiling_BarRenderer s_xBar;
        s_xBar.SetBackgroundColours(BACKGROUND_ARGBS, 2);
        s_xBar.SetBarColours(s_xBarColours.auARGB, NUM_PARTS, UNPROFILED_ARGB);
        s_xBar.SetYOffset(s.fYOffset / 10.0f);
        s_xBar.SetFrameData(fTotalTime, afTimes, NUM_PARTS);
        s_xBar.Draw();
    }

    if (s.bFPS)
    {
        const float fRate = s.bFPSSmoothed ? Kelto_Timers::GetAverageFrameRate() : Kelto_Timers::GetFrameRate();
        const float fMax = Kelto_Timers::GetMaxFrameRate();
        if (fMax > 0.0f)
        {
            // With a maximum of 60 the line is white from 39.96, yellow from 30, orange from 19.98
            // and red below that.
            u32 uColour = 0xFFFF0000u;
            if (fRate >= 0.666f * fMax)
                uColour = 0xFFFFFFFFu;
            else if (fRate >= 0.5f * fMax)
                uColour = 0xFFFFFF00u;
            else if (fRate >= 0.333f * fMax)
                uColour = 0xFFFF8000u;
            Kelto_DebugText_PrintLine(uColour, 0, "FPS: %.1f (Max: %.1f)", fRate, fMax);
        }
        else
            Kelto_DebugText_PrintLine(0xFFFFFFFFu, 0, "FPS: %.1f", fRate);
    }

    bool bLogFrame = false;
    if (s.bCPULogging && ++x.uLogFrameCounter > s.uLoggingFramesPerEntry)
    {
        x.uLogFrameCounter = 0;
        bLogFrame = true;
    }

    // The averages and maxima below are updated only while the table or the log is on; after a gap
    // they go on from their old values.
    if (!(s.bCPUText || s.bCPULogging))
        return;
    const float fNow = Kelto_Timers::GetSyncedTime();
    for (int i = 0; i < NUM_PARTS; ++i)
        Blend(x.axTypes[i + 1], afTimes[i], fNow);
    const float fUnprofiled = fTotalTime - fProfiledTime;
    Blend(x.xUnprofiled, fUnprofiled, fNow);
    x.fFrameAverage = Kelto_Maths::Lerp(x.fFrameAverage, fTotalTime, 0.1f);

    if (s.bCPUText)
        Kelto_DebugText_Printf(iColumn - 1, iRow - 1, 0xFFFFFFFFu, 0, "Idx Frame%% Rcnt Avg (Rcnt Max) Name");
    int k = 0;

    if (s.bCPULogging && !x.bLogHeaderWritten)
    {
        x.bLogHeaderWritten = true;
        Kelto_LogFile_Printf(LOG_PATH, "Frame#, ");
        for (int i = 0; i < NUM_TYPES; ++i)
            Kelto_LogFile_Printf(LOG_PATH, "%d - %s, ", i, g_aszProfileNames[i] ? g_aszProfileNames[i] : "Unknown");
        Kelto_LogFile_Printf(LOG_PATH,
                             "%d - %s, Cam Pos x, Cam Pos y, Cam Pos z, Cam Fwd x, Cam Fwd y, Cam Fwd z\n",
                             NUM_TYPES, "Unprofiled");
    }
    if (bLogFrame)
    {
        Kelto_LogFile_Printf(LOG_PATH, "%d, ", (int)Kelto_Timers::GetFrameNumber());
        Kelto_LogFile_Printf(LOG_PATH, "%d, ", Microseconds(x.fFrameAverage));
    }

    struct Entry
    {
        int iType;
        float fAverage;
        float fMaximum;
    };
    Entry axSorted[NUM_PARTS];
    const bool bSorted = s.bSortByRecentAvg || s.bSortByRecentMax;
    if (bSorted)
    {
        for (int i = 0; i < NUM_PARTS; ++i)
            axSorted[i] = {i + 1, x.axTypes[i + 1].fAverage, x.axTypes[i + 1].fMaximum};
        const bool bByAverage = s.bSortByRecentAvg;
        // Largest first, with the average taking priority if both sorts are on. The stable sort
        // keeps equal entries, such as idle types at zero, in type order so they do not swap
        // places between frames.
        std::stable_sort(axSorted, axSorted + NUM_PARTS, [bByAverage](const Entry& a, const Entry& b) {
            return bByAverage ? a.fAverage > b.fAverage : a.fMaximum > b.fMaximum;
        });
    }

    // One loop serves two orders: the log takes iPosition as the type, since its columns are
    // fixed, while the table takes it as a rank when sorting is on.
    for (int iPosition = 1; iPosition <= NUM_PARTS; ++iPosition)
    {
        if (bLogFrame)
            Kelto_LogFile_Printf(LOG_PATH, "%d, ", Microseconds(x.axTypes[iPosition].fAverage));
        if (!s.bCPUText)
            continue;
        const int iType = bSorted ? axSorted[iPosition - 1].iType : iPosition;
        const float fTime = afTimes[iType - 1];
        const Recent& rxRecent = x.axTypes[iType];
        // A type that was busy a moment ago stays listed through its held maximum, so short spikes
        // can be read.
        if (fTime > fMinTime || rxRecent.fMaximum > fMinTime)
        {
            KELTO_ASSERT(fTime < fTotalTime, "timed event took longer than entire frame?");
            // The share is this frame's, not the average: 2 ms of 16 ms shows 12.50%. The test
            // keeps a zero-length frame from dividing by zero.
            const float fShare = fTotalTime > 0.0f ? fTime * 100.0f / fTotalTime : 0.0f;
            Kelto_DebugText_Printf(iColumn, iRow + k, 0xFFFFFFFFu, 0, "%2d %5.02f%% %5d us (%5d us) %s", iType, fShare,
                                   ShownMicroseconds(rxRecent.fAverage), ShownMicroseconds(rxRecent.fMaximum),
                                   g_aszProfileNames[iType] ? g_aszProfileNames[iType] : "???");
            // Text cells become pixels here: column 3 and row 5 put the square at (20, 71).
            DrawKeySquare((iColumn - 1) * 10, (iRow + k) * 14 + 1, s_xBarColours.auARGB[iType - 1]);
            ++k;
        }
    }

    if (s.bCPUText)
    {
        const float fShare = fTotalTime > 0.0f ? fUnprofiled * 100.0f / fTotalTime : 0.0f;
        DrawKeySquare((iColumn - 1) * 10, (iRow + k) * 14 + 1, UNPROFILED_ARGB);
        Kelto_DebugText_Printf(iColumn, iRow + k, 0xFFFFFFFFu, 0, "   %5.02f%% %5d us (%5d us) unprofiled", fShare,
                               ShownMicroseconds(x.xUnprofiled.fAverage), ShownMicroseconds(x.xUnprofiled.fMaximum));
        Kelto_DebugText_Printf(iColumn, iRow + k + 1, 0xFFFFFFFFu, 0, "rendering this lot: (%d us)",
                               Microseconds(Kelto_Timers::PerformanceTicksToSeconds(
                                   Kelto_Timers::GetPerformanceTicks() - uDrawStart)));
    }
    if (bLogFrame)
        Kelto_LogFile_Printf(LOG_PATH, "%d\n", Microseconds(x.xUnprofiled.fAverage));
}

// If a pause is already in force, neither the constructor nor the destructor touches it, so with
// nested scopes the outermost one lifts the pause.
Kelto_CPUProfile_PauseScope::Kelto_CPUProfile_PauseScope()
    : m_bOnMainThread(Kelto_Core::IsMainThread()), m_bWasPaused(Kelto_CPUProfile::IsPaused())
{
    if (m_bOnMainThread && !m_bWasPaused)
        Kelto_CPUProfile::SetPaused(true);
}

Kelto_CPUProfile_PauseScope::~Kelto_CPUProfile_PauseScope()
{
    if (m_bOnMainThread && !m_bWasPaused)
        Kelto_CPUProfile::SetPaused(false);
}
