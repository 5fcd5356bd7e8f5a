#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/debugging/kelto_reportlimiter.h"

namespace
{
// Which of a run of lines at the given times are written, each with what it tells of those not.
struct Written
{
    u32 uIndex;
    u32 uUnwritten;
    bool operator==(const Written& rx) const { return uIndex == rx.uIndex && uUnwritten == rx.uUnwritten; }
};
std::vector<Written> WrittenOf(Kelto_WindowedReportLimiter& rxLimiter, const std::vector<u32>& auTimes)
{
    std::vector<Written> axWritten;
    for (u32 u = 0; u < auTimes.size(); ++u)
    {
        u32 uUnwritten = 99;
        if (rxLimiter.Allow(auTimes[u], &uUnwritten))
            axWritten.push_back({u, uUnwritten});
    }
    return axWritten;
}
} // namespace

// A flood within a minute costs a handful of lines, each later one with the count it stood for;
// the next minute writes its first lines in full again, the first of them telling what the last
// minute only counted.
TEST(WindowedReportLimiter, AFloodCostsAHandfulOfLinesAMinuteAndEachMinuteStartsInFull)
{
    Kelto_WindowedReportLimiter xLimiter(4);
    std::vector<u32> auTimes(100, 1000);
    auTimes.push_back(1000 + Kelto_WindowedReportLimiter::uWINDOW_MSECS - 1);
    for (u32 u = 0; u < 5; ++u)
        auTimes.push_back(1000 + Kelto_WindowedReportLimiter::uWINDOW_MSECS);
    const std::vector<Written> axExpected = {
        {0, 0}, {1, 0}, {2, 0}, {3, 0}, {7, 3}, {15, 7}, {31, 15}, {63, 31},
        // Lines 64..100 were only counted: 37 of them, told by the next minute's first.
        {101, 37}, {102, 0}, {103, 0}, {104, 0},
    };
    EXPECT_EQ(WrittenOf(xLimiter, auTimes), axExpected);

    // Honest use, a line now and then: every one is written.
    xLimiter.Reset();
    const std::vector<Written> axEvery = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    EXPECT_EQ(WrittenOf(xLimiter, {0, 20000, 40000, 60000, 80000, 100000}), axEvery);

    // By default the first 30 of a minute are written in full: a busy evening's joins all show.
    Kelto_WindowedReportLimiter xDefault;
    EXPECT_EQ(WrittenOf(xDefault, std::vector<u32>(30, 5)).size(), 30u);
    EXPECT_FALSE(xDefault.Allow(5, nullptr));
}
