#ifndef KELTO_TEST_CLOCK_H
#define KELTO_TEST_CLOCK_H

// Clocks for the frame timers that move only when a test moves them, so tests
// advance frames and time without sleeping.

#include "kelto/independent/core/kelto_timers.h"

// Nanosecond ticks; a sleep lands on its deadline and a yield moves 1 us.
class Kelto_TestStepClock : public Kelto_TimerClock
{
public:
    s64 GetTicks() override { return m_iNow; }
    f32 GetFrequency() override { return 1.0e9f; }
    void SleepUntil(s64 iDeadline) override
    {
        if (iDeadline > m_iNow)
            m_iNow = iDeadline;
    }
    void Yield() override { m_iNow += 1000; }
    void AdvanceMs(double dMs) { m_iNow += static_cast<s64>(dMs * 1.0e6); }
    s64 m_iNow = 1000000000;
};

// Installs itself on construction (frame count 0, no frame-rate cap) and
// restores the real clock on destruction.
class Kelto_TestClock : public Kelto_TestStepClock
{
public:
    Kelto_TestClock()
    {
        Kelto_Timers::SetClock(this);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
    }
    ~Kelto_TestClock() override
    {
        Kelto_Timers::Shutdown();
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
    }
    Kelto_TestClock(const Kelto_TestClock&) = delete;
    Kelto_TestClock& operator=(const Kelto_TestClock&) = delete;

    // Ends uFrames frames of fSeconds each.
    void StepFrames(u32 uFrames, f32 fSeconds = 1.0f / 50.0f)
    {
        for (u32 u = 0; u < uFrames; ++u)
        {
            m_iNow += static_cast<s64>(static_cast<f64>(fSeconds) * 1.0e9);
            Platform_Update();
        }
    }
};

#endif
