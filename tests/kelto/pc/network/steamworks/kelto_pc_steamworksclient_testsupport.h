#ifndef KELTO_PC_STEAMWORKSCLIENT_TESTSUPPORT_H
#define KELTO_PC_STEAMWORKSCLIENT_TESTSUPPORT_H

// The platform layer in client mode on a scripted library, with the console up on
// a display double and an injected clock.

#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

class Kelto_SteamworksClientConsoleTest : public ConsoleTest
{
public:
    static constexpr u32 kuAppID = 480;

protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        m_xStandIn.SetAppID(kuAppID);
        ASSERT_TRUE(Kelto_PC_Steamworks::InitialiseClient());
        m_xDouble.ClearCalls();
    }
    void TearDown() override
    {
        Kelto_PC_Steamworks::Shutdown();
        ConsoleTest::TearDown();
    }
    void Frame()
    {
        m_xClock.StepFrames(1);
        Kelto_PC_Steamworks::Update();
    }

    Kelto_TestClock m_xClock;
    Kelto_PC_SteamStandIn m_xStandIn;
    Kelto_PC_SteamDouble m_xDouble{m_xStandIn};
    Kelto_TestAssertCapture m_xAsserts;
};

#endif
