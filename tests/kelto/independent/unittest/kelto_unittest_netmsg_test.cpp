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
