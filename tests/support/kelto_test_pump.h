#ifndef KELTO_TEST_PUMP_H
#define KELTO_TEST_PUMP_H

// Waits for loopback delivery (never for a time-out of the code under test): pumps
// until the condition holds or two real seconds have passed.

#include <chrono>
#include <functional>
#include <thread>

inline bool Kelto_TestPumpUntil(const std::function<void()>& xPump, const std::function<bool()>& xDone)
{
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(2);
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
