#ifndef KELTO_CPUPROFILE_H
#define KELTO_CPUPROFILE_H

// How the main thread's frame time divides among the engine's and game's
// systems. Each system brackets its work with StartTimer and StopTimer and a
// profile type (0 is the whole frame). Nested timers are exclusive, except the
// outermost one, which counts everything. A program that times its frames (type 0
// around each) has every other timer started inside one; a program that never starts
// type 0 may start any timer outermost. Calls from other threads, and all calls while
// paused, do nothing, so the state needs no lock.

#include "kelto/independent/core/kelto_types.h"

// The profile types 0 to 86; the program names the types it uses at their timing sites.
enum Kelto_CPUProfileType
{
    KELTO_CPU_PROFILE__TOTALFRAME = 0,
    KELTO_CPU_PROFILE__ENTITY_UPDATES = 1,
    KELTO_CPU_PROFILE__SPECIALFX = 2,
    KELTO_CPU_PROFILE__SPECIALFX_DECALS = 16,
    KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_LIGHTING = 29,
    KELTO_CPU_PROFILE__ENTITY_RENDER_IK = 30,
    KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_BONE_DATA = 31,
    KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_TIMERS = 32,
    KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_BONE_WORKSPACE = 33,
    KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_BOUNDING_SPHERES = 34,
    KELTO_CPU_PROFILE__ENTITY_RENDER_PLAY_SOUNDS = 35,
    KELTO_CPU_PROFILE__NETWORK_MESSAGES = 40,
    KELTO_CPU_PROFILE__COMMAND_CONSOLE = 76,
    KELTO_CPU_PROFILE__CLAMP_FRAME_RATE = 79,
    KELTO_CPU_PROFILE__MAX_TIMERS = 87,
};

static const u32 KELTO_CPU_PROFILE__MAX_DEPTH = 8;

class Kelto_CPUProfile
{
public:
    // Also forgets whether the frames were timed (a new run).
    static void Initialise();
    static void Shutdown();

    static void StartTimer(int iProfileType);
    static void StopTimer(int iProfileType);
    // The name pointer is kept, not copied.
    static void SetTimerName(int iProfileType, const char* szName);
    static bool IsDetailedSpecialFX();
    static bool IsDetailedEntityRender();

    static void SetPaused(bool bPaused);
    static bool IsPaused();
    static void ResetTimers();
    static void ClearTimerNames();

    // The frame summary: the bar, the frame rate, the per-type table from text
    // position (iColumn, iRow) and the CSV log ("CPUProfileLog.csv").
    static void EndFrame(float fMinTime, int iColumn, int iRow);

    // Read access for tools and tests.
    static u64 GetTimerTicks(int iProfileType);
    static const char* GetTimerName(int iProfileType);
    static u32 GetDepth();
};

// Names a profile type and times it for the scope's lifetime.
class Kelto_CPUProfile_Scope
{
public:
    Kelto_CPUProfile_Scope(int iProfileType, const char* szName) : m_iProfileType(iProfileType)
    {
        Kelto_CPUProfile::SetTimerName(iProfileType, szName);
        Kelto_CPUProfile::StartTimer(iProfileType);
    }
    ~Kelto_CPUProfile_Scope() { Kelto_CPUProfile::StopTimer(m_iProfileType); }
    Kelto_CPUProfile_Scope(const Kelto_CPUProfile_Scope&) = delete;
    Kelto_CPUProfile_Scope& operator=(const Kelto_CPUProfile_Scope&) = delete;

private:
    int m_iProfileType;
};

// Pauses the profiler (on the main thread) for its lifetime, unless it already was.
class Kelto_CPUProfile_PauseScope
{
public:
    Kelto_CPUProfile_PauseScope();
    ~Kelto_CPUProfile_PauseScope();
    Kelto_CPUProfile_PauseScope(const Kelto_CPUProfile_PauseScope&) = delete;
    Kelto_CPUProfile_PauseScope& operator=(const Kelto_CPUProfile_PauseScope&) = delete;

private:
    bool m_bOnMainThread;
    bool m_bWasPaused;
};

#endif
