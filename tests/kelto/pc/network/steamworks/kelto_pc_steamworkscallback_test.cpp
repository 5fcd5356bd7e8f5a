/*
 * Checks the wrapper that ties a handler function to a Steam callback or to the result of one API
 * call. Register takes the callback path and Set the call-result path; both go through the double,
 * which records them, and a delivery ends in OnMatchList. Misuse is reported through the assert
 * capture and the operation still goes ahead, so the tests check the report and the effect
 * together.
 */
#include <gtest/gtest.h>

#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkscallback.h"
#include "support/kelto_test_asserts.h"

namespace
{

// The handler is a plain function with no object to write to, so it leaves its results in these
// variables. They outlive each test, and the fixture's constructor resets them.
int s_iRuns = 0;
u32 s_uLastMatches = 0;
void OnMatchList(Kelto_PC_SteamLobbyMatchList* px)
{
    ++s_iRuns;
    s_uLastMatches = px ? px->m_uLobbiesMatching : 0;
}

class SteamworksCallbackTest : public ::testing::Test
{
protected:
    SteamworksCallbackTest()
    {
        s_iRuns = 0;
        s_uLastMatches = 0;
        m_xStandIn.CreateUser("local");
        m_xDouble.Init();
    }

    Kelto_PC_SteamStandIn m_xStandIn;
    Kelto_PC_SteamDouble m_xDouble{m_xStandIn};
    Kelto_TestAssertCapture m_xAsserts;
    Kelto_PC_SteamworksCallback<Kelto_PC_SteamLobbyMatchList> m_xWrapper{&OnMatchList};
};

TEST_F(SteamworksCallbackTest, StartsUnusedWithItsSize)
{
    EXPECT_EQ(m_xWrapper.GetType(), Kelto_PC_SteamworksCallbackCore::TYPE_NOT_SET);
    EXPECT_EQ(m_xWrapper.GetAPICall(), 0u);
    EXPECT_EQ(m_xWrapper.m_nCallbackFlags, 0);
    EXPECT_EQ(m_xWrapper.m_iCallback, 0);
    EXPECT_EQ(m_xWrapper.GetCallbackSizeBytes(), 4);
}

TEST_F(SteamworksCallbackTest, RegisterTwiceReportsAndRegistersAfresh)
{
    m_xWrapper.Register(true);
    EXPECT_EQ(m_xAsserts.Count(), 0u);
    EXPECT_EQ(m_xWrapper.GetType(), Kelto_PC_SteamworksCallbackCore::TYPE_CALLBACK);
    EXPECT_EQ(m_xWrapper.m_nCallbackFlags,
              Kelto_PC_SteamCallbackBase::FLAG_REGISTERED | Kelto_PC_SteamCallbackBase::FLAG_GAMESERVER);
    // Clears the first registration from the record, so the list below shows just the second call:
    // the old registration is removed before the new one is made.
    m_xDouble.ClearCalls();
    m_xWrapper.Register(false);
    EXPECT_TRUE(m_xAsserts.Has("Register or Set has already been called"));
    EXPECT_EQ(m_xDouble.Calls(), (std::vector<std::string>{"UnregisterCallback(510)", "RegisterCallback(510)"}));
    // Unregistering keeps the type: registering again reports once more and still registers.
    m_xWrapper.Unregister();
    EXPECT_EQ(m_xWrapper.m_nCallbackFlags & Kelto_PC_SteamCallbackBase::FLAG_REGISTERED, 0);
    EXPECT_EQ(m_xWrapper.GetType(), Kelto_PC_SteamworksCallbackCore::TYPE_CALLBACK);
}

TEST_F(SteamworksCallbackTest, SetRebindsAndSetZeroUnbinds)
{
    m_xWrapper.Set(7);
    EXPECT_EQ(m_xWrapper.m_iCallback, 510);
    m_xWrapper.Set(9);
    // Binding 7, then 9, then 0 makes two registrations, because 0 only releases handle 9. The
    // type stays TYPE_CALLRESULT, and unlike a second Register, a repeated Set is not reported.
    m_xWrapper.Set(0);
    EXPECT_EQ(m_xDouble.Count("RegisterCallResult"), 2u);
    EXPECT_EQ(m_xDouble.Calls().back(), "UnregisterCallResult(9)");
    EXPECT_EQ(m_xWrapper.GetAPICall(), 0u);
    EXPECT_EQ(m_xWrapper.GetType(), Kelto_PC_SteamworksCallbackCore::TYPE_CALLRESULT);
    EXPECT_EQ(m_xAsserts.Count(), 0u);
}

TEST_F(SteamworksCallbackTest, MisuseIsReportedAndGoesOn)
{
    struct Case
    {
        void (*pfMisuse)(Kelto_PC_SteamworksCallbackCore&);
        const char* szReport;
        const char* szCall;
    };
    const Case axCases[] = {
        {[](Kelto_PC_SteamworksCallbackCore& rx) { rx.Unregister(); }, "Should not be unregistering",
         "UnregisterCallback"},
        {[](Kelto_PC_SteamworksCallbackCore& rx) { rx.Unset(); }, "Should not be unsetting", ""},
        {[](Kelto_PC_SteamworksCallbackCore& rx) {
             rx.Set(5);
             rx.Register(false);
         },
         "Register or Set has already been called", "RegisterCallback"},
    };
    for (const Case& rx : axCases)
    {
        SCOPED_TRACE(rx.szReport);
        // A fresh capture for each case, so a report from an earlier row cannot satisfy this one.
        Kelto_TestAssertCapture xAsserts;
        Kelto_PC_SteamworksCallback<Kelto_PC_SteamLobbyMatchList> xWrapper(&OnMatchList);
        m_xDouble.ClearCalls();
        rx.pfMisuse(xWrapper);
        EXPECT_TRUE(xAsserts.Has(rx.szReport));
        if (*rx.szCall)
        {
            EXPECT_EQ(m_xDouble.Count(rx.szCall), 1u);
        }
        m_xStandIn.UnregisterCallback(&xWrapper);
        m_xStandIn.UnregisterCallResult(&xWrapper, 5);
    }
}

TEST_F(SteamworksCallbackTest, ADeliveryForAnotherHandleReportsAndStillRuns)
{
    m_xWrapper.Set(41);
    Kelto_PC_SteamLobbyMatchList xResult{3};
    m_xWrapper.Run(&xResult, false, 42);
    EXPECT_TRUE(m_xAsserts.Has("xSteamAPICall == m_xAPICall"));
    EXPECT_EQ(s_iRuns, 1);
    EXPECT_EQ(s_uLastMatches, 3u);
    EXPECT_EQ(m_xWrapper.GetAPICall(), 0u);
    EXPECT_EQ(m_xWrapper.GetType(), Kelto_PC_SteamworksCallbackCore::TYPE_CALLRESULT);
    m_xStandIn.UnregisterCallResult(&m_xWrapper, 41);
}

TEST_F(SteamworksCallbackTest, AnIOFailureStillRunsTheHandlerOnce)
{
    const Kelto_PC_SteamAPICall xCall = m_xDouble.SteamMatchmaking()->RequestLobbyList();
    m_xWrapper.Set(xCall);
    m_xDouble.FailCallResult(xCall);
    m_xDouble.RunCallbacks();
    EXPECT_TRUE(m_xAsserts.Has("Steam IO failure"));
    EXPECT_FALSE(m_xAsserts.Has("xSteamAPICall == m_xAPICall"));
    EXPECT_EQ(s_iRuns, 1);
    EXPECT_EQ(m_xWrapper.GetAPICall(), 0u);
    // The failed result was used up by the first pump, so a second pump must not run the handler
    // again.
    m_xDouble.RunCallbacks();
    EXPECT_EQ(s_iRuns, 1);
}

} // namespace
