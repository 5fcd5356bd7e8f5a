#include <gtest/gtest.h>

#include "support/kelto_test_unittest.h"

namespace
{
TEST(NetMsgBuiltInTests, ExactAndApproximatedFieldsRoundTripAndDetectEveryChange)
{
    for (const char* szName : {"ExactTests: NetMsg", "Approximations: NetMsg"})
    {
        Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(szName);
        EXPECT_TRUE(xRun.Passed()) << szName << "\n" << xRun.sOutput;
    }
}
}

#include <vector>

#include "kelto/independent/unittest/kelto_unittest_netmsg.h"

namespace
{
TEST(NetMsgBuiltInTests, AReceivedTestStructMustMatchTheOneDrawnFromItsState)
{
    std::vector<u8> auc(1100, 0);
    Kelto_TestAssertCapture xCapture;
    const u32 uSize = Kelto_UnitTest_NetMsg_BuildTestData(0x12345678u, 0x9ABCDEF0u, auc.data(), (u32)auc.size());
    ASSERT_GT(uSize, 8u);
    EXPECT_TRUE(Kelto_UnitTest_NetMsg_CheckReceivedTestData(auc.data(), uSize));
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    // Another state draws another struct.
    auc[0] ^= 1;
    EXPECT_FALSE(Kelto_UnitTest_NetMsg_CheckReceivedTestData(auc.data(), uSize));
    EXPECT_TRUE(xCapture.Has("netmsg data sent over network doesn't match"));
    EXPECT_FALSE(Kelto_UnitTest_NetMsg_CheckReceivedTestData(auc.data(), 4));
}

// A test broadcast comes from another machine: one too short for the struct it must hold
// matches nothing, and nothing is read past its end.
TEST(NetMsgBuiltInTests, AReceivedTestStructCutShortMatchesNothingAndIsNotReadPastItsEnd)
{
    std::vector<u8> auc(1100, 0);
    const u32 uSize = Kelto_UnitTest_NetMsg_BuildTestData(0x12345678u, 0x9ABCDEF0u, auc.data(), (u32)auc.size());
    ASSERT_GT(uSize, 60u);
    // The forged broadcasts of a flood: two state words, then the bytes 0 to 39.
    std::vector<u8> aucForged = {1, 0, 0, 0, 2, 0, 0, 0};
    for (u8 uc = 0; uc < 40; ++uc)
        aucForged.push_back(uc);
    struct Case
    {
        const char* szName;
        const u8* pucData;
        u32 uSize;
    };
    const Case axCases[] = {
        {"the last byte cut", auc.data(), uSize - 1},
        {"half of it", auc.data(), 8 + (uSize - 8) / 2},
        {"the state words alone", auc.data(), 8},
        {"forged", aucForged.data(), (u32)aucForged.size()},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // A copy of just that length, so that a read past it is the sanitizer's to see.
        const std::vector<u8> aucSent(x.pucData, x.pucData + x.uSize);
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Kelto_UnitTest_NetMsg_MatchesReceivedTestData(aucSent.data(), (u32)aucSent.size()));
        EXPECT_FALSE(xCapture.Has("invalid unpack amount requested")) << xCapture.Text();
    }
}
}
