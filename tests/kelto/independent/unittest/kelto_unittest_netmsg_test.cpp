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

// A broadcast from anyone on the network may be cut short: its record is refused without being
// read past its end, so the only report is that it does not match.
TEST(NetMsgBuiltInTests, AShortReceivedTestStructIsRefusedWithoutReadingPastItsEnd)
{
    std::vector<u8> auc(1100, 0);
    const u32 uSize = Kelto_UnitTest_NetMsg_BuildTestData(0x12345678u, 0x9ABCDEF0u, auc.data(), (u32)auc.size());
    ASSERT_GT(uSize, 9u);
    for (const u32 uShort : {8u, 9u, uSize - 1})
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Kelto_UnitTest_NetMsg_MatchesReceivedTestData(auc.data(), uShort)) << uShort;
        EXPECT_EQ(xCapture.Count(), 0u) << uShort << "\n" << xCapture.Text();
    }
}
}
