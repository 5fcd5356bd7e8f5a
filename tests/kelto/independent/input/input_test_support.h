#ifndef INPUT_TEST_SUPPORT_H
#define INPUT_TEST_SUPPORT_H

// A scriptable controller, an injected frame clock and a fixture that runs
// frames the way the engine does: input update, then the control maps.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/input/kelto_controller.h"
#include "kelto/independent/input/kelto_input.h"
#include "support/kelto_test_clock.h"

// Nanosecond clock that moves only when a frame is run.
typedef Kelto_TestStepClock InputTestClock;

// Keys set by the test; dead zones, axis relatives and the d-pad kind on request.
class TestController : public Kelto_Controller
{
public:
    explicit TestController(u32 uNumKeys = 16, u32 uPort = 0) : Kelto_Controller(uPort, uNumKeys, 7)
    {
        m_afDeadZones.assign(uNumKeys, 0.0f);
    }
    bool IsStandardPad() const override { return m_bStandardPad; }
    bool IsConnected() const override { return m_bConnected; }
    float GetDeadZone(u32 uKey) const override { return uKey < m_afDeadZones.size() ? m_afDeadZones[uKey] : 0.0f; }
    bool IsExcludedFromAnyKey(u32 uKey) const override { return uKey == m_uExcludedKey; }
    // Keys 2k and 2k+1 form an axis, and key 0 is the x of the stick whose y is keys 2 and 3.
    bool GetAxisRelatives(u32 uKey, u32& ruPositive, u32& ruNegative) const override
    {
        if (!m_bRelatives)
            return false;
        if (uKey == 0 || uKey == 1)
        {
            ruPositive = 2;
            ruNegative = 3;
            return true;
        }
        ruPositive = uKey & ~1u;
        ruNegative = uKey | 1u;
        return true;
    }

    std::vector<float> m_afDeadZones;
    bool m_bStandardPad = false;
    bool m_bConnected = true;
    bool m_bRelatives = true;
    u32 m_uExcludedKey = 0xFFFFFFFFu;
};

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
        Kelto_Input::SetKeyboardModifiers(0);
    }
    void TearDown() override
    {
        Kelto_Timers::Shutdown();
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
        Kelto_Input::SetKeyboardModifiers(0);
    }
    // Ends a frame of fSeconds: the frame time every reader sees next.
    void SetFrameTime(float fSeconds)
    {
        m_xClock.m_iNow += static_cast<s64>(static_cast<double>(fSeconds) * 1.0e9 + 0.5);
        Platform_Update();
    }

    InputTestClock m_xClock;
};

#endif
