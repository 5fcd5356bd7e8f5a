#ifndef KELTO_TEST_CLOCK_H
#define KELTO_TEST_CLOCK_H

// A nanosecond clock for Kelto_Timers that moves only when a test moves it:
// sleeps land on their deadline and each yield takes a microsecond.

#include "kelto/independent/core/kelto_timers.h"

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
    void AdvanceMs(double dMs) { m_iNow += (s64)(dMs * 1.0e6); }

    s64 m_iNow = 5000000000ll;
};

#endif
