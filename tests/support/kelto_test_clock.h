#ifndef KELTO_TEST_CLOCK_H
#define KELTO_TEST_CLOCK_H

// A nanosecond clock for the timers that moves only when the test moves it,
// so frame times are exact and no test sleeps.

#include "kelto/independent/core/kelto_timers.h"

class Kelto_TestClock : public Kelto_TimerClock
{
public:
    s64 GetTicks() override { return m_iNow; }
    f32 GetFrequency() override { return 1.0e9f; }
    void SleepUntil(s64 iDeadline) override
    {
        if (iDeadline > m_iNow)
            m_iNow = iDeadline;
    }
    void Yield() override { ++m_iNow; }
    s64 m_iNow = 1000000000;
};

#endif
