// Joining indexed draws whose ranges touch, and the runs a flush sends.

#include "kelto/independent/rendering/kelto_dipcache.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/kelto_test_asserts.h"

namespace
{
// A flushed run in comparable form. CollectRun and the expected tables fill it by position, so a
// change to the field order has to be made in all of them at once.
struct DipRun
{
    u32 uOffset, uFirst, uEnd, uMin, uMax;
    bool operator==(const DipRun& o) const
    {
        return uOffset == o.uOffset && uFirst == o.uFirst && uEnd == o.uEnd && uMin == o.uMin && uMax == o.uMax;
    }
};

// pUser must be the address of a std::vector<DipRun>, as the cast checks nothing. Runs are
// appended, so the vector also keeps the order in which the flush sent them.
void CollectRun(const Kelto_DIPCache_Draw* pxDraw, void* pUser)
{
    static_cast<std::vector<DipRun>*>(pUser)->push_back(
        {pxDraw->m_uVertexBufferOffset, pxDraw->m_uFirstIndex, pxDraw->m_uEndIndex, pxDraw->m_uMinIndex,
         pxDraw->m_uMaxIndex});
}

// The index range is half open: 0 to 30 and 30 to 60 touch without sharing an index. The
// initialiser puts the vertex bounds before the indices, the reverse of DipRun. Thirds round down,
// so 40 to 50 gives the bounds 13 to 16.
Kelto_DIPCache_Draw Draw(u32 uOffset, u32 uFirst, u32 uEnd)
{
    // Vertex bounds follow the index range, so a join's widening shows.
    return {uOffset, uFirst / 3, uEnd / 3, uFirst, uEnd};
}

TEST(DIPCacheTest, TouchingRangesJoinAndFlushAsRuns)
{
    struct Case
    {
        const char* szName;
        std::vector<Kelto_DIPCache_Draw> axDraws;
        std::vector<bool> abAccepted;
        std::vector<DipRun> axRuns;
    };
    const Case axCases[] = {
        {"three in order", {Draw(0, 0, 30), Draw(0, 30, 60), Draw(0, 60, 90)}, {true, true, true}, {{0, 0, 90, 0, 30}}},
        {"joined at the front", {Draw(0, 30, 60), Draw(0, 0, 30)}, {true, true}, {{0, 0, 60, 0, 20}}},
        {"overlapping", {Draw(0, 0, 30), Draw(0, 20, 50)}, {true, false}, {{0, 0, 30, 0, 10}}},
        {"two offsets", {Draw(0, 0, 30), Draw(64, 30, 60)}, {true, true}, {{0, 0, 30, 0, 10}, {64, 30, 60, 10, 20}}},
        // The third joins the first; the flush then joins the grown batch with the second.
        {"gap filled late", {Draw(0, 0, 30), Draw(0, 60, 90), Draw(0, 30, 60)}, {true, true, true},
         {{0, 0, 90, 0, 30}}},
        {"apart", {Draw(0, 0, 30), Draw(0, 40, 50)}, {true, true}, {{0, 0, 30, 0, 10}, {0, 40, 50, 13, 16}}},
        {"empty range ignored", {Draw(0, 5, 5)}, {true}, {}},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xReports;
        std::vector<DipRun> axRuns;
        // Four batches are more than the longest case's three draws can need, so a refusal here
        // comes from an overlap and not from a full buffer.
        Kelto_DIPCache_Batch axBatches[4];
        Kelto_DIPCache_Batch* apxStack[4];
        Kelto_DIPCache xCache(&CollectRun, &axRuns);
        xCache.Initialise(axBatches, apxStack, 4);
        for (size_t i = 0; i < c.axDraws.size(); ++i)
            EXPECT_EQ(xCache.AddDraw(c.axDraws[i]), c.abAccepted[i]) << c.szName << " draw " << i;
        // An empty range is accepted yet leaves nothing stored, so emptiness is compared with the
        // expected runs and not with the accepted draws.
        EXPECT_EQ(xCache.IsEmpty(), c.axRuns.empty()) << c.szName;
        EXPECT_TRUE(xCache.Flush());
        EXPECT_EQ(axRuns, c.axRuns) << c.szName;
        EXPECT_EQ(xReports.Has("Kelto_DIPCache overlapping draws, this is not supported"),
                  std::find(c.abAccepted.begin(), c.abAccepted.end(), false) != c.abAccepted.end())
            << c.szName;
    }
}

TEST(DIPCacheTest, AFullBufferRefusesTheDrawAndStaysUsable)
{
    Kelto_TestAssertCapture xReports;
    std::vector<DipRun> axRuns;
    Kelto_DIPCache_Batch axBatches[2];
    Kelto_DIPCache_Batch* apxStack[2];
    Kelto_DIPCache xCache;
    xCache.Initialise(axBatches, apxStack, 2);
    xCache.SetFlushFunction(&CollectRun, &axRuns);
    EXPECT_TRUE(xCache.AddDraw(Draw(0, 0, 3)));
    EXPECT_TRUE(xCache.AddDraw(Draw(0, 9, 12)));
    // Both batches are taken, by 0 to 3 and 9 to 12, and 30 to 33 touches neither, so it would
    // need a third.
    EXPECT_FALSE(xCache.AddDraw(Draw(0, 30, 33)));
    EXPECT_TRUE(xReports.Has("DIP Cache Buffer is not big enough. Present size of 2 Batches"));
    // Joining needs no batch of its own.
    EXPECT_TRUE(xCache.AddDraw(Draw(0, 3, 6)));
    xCache.Flush();
    // The draw 3 to 6 widened the first batch to 0 to 6 with vertex bounds 0 to 2, and the gap
    // from 6 to 9 keeps the second run apart.
    EXPECT_EQ(axRuns, (std::vector<DipRun>{{0, 0, 6, 0, 2}, {0, 9, 12, 3, 4}}));
    xCache.Reset();
    EXPECT_TRUE(xCache.IsEmpty());
    EXPECT_TRUE(xCache.AddDraw(Draw(0, 30, 33)));
}
} // namespace
