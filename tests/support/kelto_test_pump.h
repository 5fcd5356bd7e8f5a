#ifndef KELTO_TEST_PUMP_H
#define KELTO_TEST_PUMP_H

// Waits for loopback delivery (never for a time-out of the code under test): pumps
// until the condition holds or ten real seconds have passed (a loaded machine can be
// slow on loopback; a condition that holds ends the wait at once).

#include <chrono>
#include <functional>
#include <thread>

inline bool Kelto_TestPumpUntil(const std::function<void()>& xPump, const std::function<bool()>& xDone)
{
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!xDone())
    {
        if (std::chrono::steady_clock::now() > xEnd)
            return false;
        xPump();
        std::this_thread::yield();
    }
    return true;
}

#endif
