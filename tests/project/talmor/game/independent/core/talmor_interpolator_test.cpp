/*
 * Drives a two-slot interpolator with a test clock and checks the values it gives between samples.
 * Samples go in with a time stamp, FrameAt moves the synced time, and GetValue blends from the
 * older sample to the newer, starting when the newer one is stamped and taking as long as the gap
 * between the two. The output therefore trails the samples by one interval. The tests also cover
 * which samples are accepted, when the blend is dropped and how often the value is recalculated.
 */
#include <gtest/gtest.h>

#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "project/talmor/game/independent/core/talmor_interpolator.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
typedef Talmor_Interpolator<f32, 2> FloatInterpolator;
typedef Talmor_Interpolator<Kelto_AVector3, 2> VectorInterpolator;

class TalmorInterpolatorTest : public ::testing::Test
{
protected:
    // A new frame whose synced time is fTime.
    void FrameAt(f32 fTime)
    {
        // The frame has to advance along with the time, because GetValue keeps its result for the
        // rest of a frame and would otherwise return the previous one.
        m_xClock.StepFrames(1);
        Kelto_Timers::UpdateSyncedTime(fTime, 0.0f, true);
    }
    Kelto_TestClock m_xClock;
};

TEST_F(TalmorInterpolatorTest, GlidesFromTheOlderToTheNewerSampleOverOneInterval)
{
    struct Case
    {
        f32 fNow;
        f32 fExpected;
    };
    // The samples are 0.5 apart, so at 1.625 the blend is 0.125 / 0.5 = 0.25 and gives 12.5. From
    // 2.0 on it holds at the newer value and does not extrapolate.
    const Case axCases[] = {{1.5f, 10.0f}, {1.625f, 12.5f}, {1.75f, 15.0f}, {2.0f, 20.0f}, {3.0f, 20.0f}};
    for (const Case& xCase : axCases)
    {
        FloatInterpolator xValue(10.0f, 1.0f);
        xValue.AddSample(20.0f, 1.5f);
        FrameAt(xCase.fNow);
        EXPECT_FLOAT_EQ(xValue.GetValue(), xCase.fExpected) << "at " << xCase.fNow;
    }

    // The vector form blends each component alike.
    VectorInterpolator xVector(Kelto_AVector3(10.0f, 0.0f, -4.0f), 1.0f);
    xVector.AddSample(Kelto_AVector3(20.0f, 2.0f, 4.0f), 1.5f);
    FrameAt(1.75f);
    const Kelto_AVector3 xResult = xVector.GetValue();
    EXPECT_FLOAT_EQ(xResult.x, 15.0f);
    EXPECT_FLOAT_EQ(xResult.y, 1.0f);
    EXPECT_FLOAT_EQ(xResult.z, 0.0f);
}

TEST_F(TalmorInterpolatorTest, TakesOnlySamplesLaterThanTheNewestAndKeepsARing)
{
    FloatInterpolator xValue(10.0f, 1.0f);
    EXPECT_EQ(xValue.GetNextSlot(), 1u);
    // A time of -1 marks a slot that holds no sample yet.
    EXPECT_EQ(xValue.GetSampleTime(1), -1.0f);

    xValue.AddSample(99.0f, 1.0f); // the same time as the newest
    xValue.AddSample(98.0f, 0.5f); // older
    EXPECT_EQ(xValue.GetNextSlot(), 1u);
    EXPECT_EQ(xValue.GetSampleTime(1), -1.0f);

    xValue.AddSample(20.0f, 1.5f);
    EXPECT_EQ(xValue.GetNextSlot(), 0u);
    xValue.AddSample(21.0f, 1.5f); // equal to the new newest: ignored
    EXPECT_EQ(xValue.GetNextSlot(), 0u);
    xValue.AddSample(30.0f, 2.0f); // overwrites the oldest
    EXPECT_EQ(xValue.GetNextSlot(), 1u);
    EXPECT_EQ(xValue.GetSampleValue(0), 30.0f);
    EXPECT_EQ(xValue.GetSampleValue(1), 20.0f);

    // Blends 20 at 1.5 towards 30 at 2.0.
    FrameAt(2.25f);
    // A quarter second past 2.0 is half of the 0.5 interval, hence 25.
    EXPECT_FLOAT_EQ(xValue.GetValue(), 25.0f);
}

TEST_F(TalmorInterpolatorTest, NegativeTimeStampsMeanNow)
{
    FrameAt(7.0f);
    FloatInterpolator xValue(1.0f, -1.0f);
    EXPECT_EQ(xValue.GetSampleTime(0), 7.0f);
    FrameAt(8.0f);
    xValue.AddSample(3.0f, -1.0f);
    EXPECT_EQ(xValue.GetSampleTime(1), 8.0f);
    // Reset puts its value in slot 0, empties slot 1 and makes slot 1 the next to be written, just
    // as construction does.
    xValue.Reset(5.0f, -1.0f);
    EXPECT_EQ(xValue.GetSampleTime(0), 8.0f);
    EXPECT_EQ(xValue.GetSampleTime(1), -1.0f);
    EXPECT_EQ(xValue.GetNextSlot(), 1u);
    FrameAt(9.0f);
    EXPECT_EQ(xValue.GetValue(), 5.0f);
}

TEST_F(TalmorInterpolatorTest, ASampleOlderThanFiveSecondsIsNotBlendedFrom)
{
    // Newest 20 at 6.0, read at 6.5; the older sample (10) lies just under 5 s back, 5 s back or more.
    const f32 afOlderTimes[] = {1.6f, 1.5f, 1.0f};
    for (f32 fOlderTime : afOlderTimes)
    {
        FloatInterpolator xValue(10.0f, fOlderTime);
        xValue.AddSample(20.0f, 6.0f);
        FrameAt(6.5f);
        // The age is measured from the read time, not from the newer sample. At 1.5 the gap
        // between samples is 4.5 but the age at 6.5 is exactly 5, so the result is already a plain
        // 20. At 1.6 the age is 4.9 and the blend is 0.5 / 4.4.
        const f32 fT = 0.5f / (6.0f - fOlderTime);
        const f32 fExpected = fOlderTime > 1.5f ? 10.0f * (1.0f - fT) + 20.0f * fT : 20.0f;
        EXPECT_FLOAT_EQ(xValue.GetValue(), fExpected) << "older at " << fOlderTime;
    }
}

TEST_F(TalmorInterpolatorTest, WorksTheValueOutOncePerFrame)
{
    FloatInterpolator xValue(10.0f, 1.0f);
    xValue.AddSample(20.0f, 1.5f);
    FrameAt(1.5f);
    EXPECT_FLOAT_EQ(xValue.GetValue(), 10.0f);
    // The clock moves on inside the frame: the value stays.
    Kelto_Timers::UpdateSyncedTime(2.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(xValue.GetValue(), 10.0f);
    m_xClock.StepFrames(1);
    Kelto_Timers::UpdateSyncedTime(2.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(xValue.GetValue(), 20.0f);
}

TEST_F(TalmorInterpolatorTest, WithoutDataReportsAndKeepsItsValue)
{
    Kelto_TestAssertCapture xAsserts;
    // The limiter is reached without an instance, so reports counted by earlier tests could
    // otherwise suppress the one expected here.
    Talmor_Interpolator_GetNoDataLimiter().Reset();
    FloatInterpolator xValue(4.0f, 0.0f);
    FrameAt(1.0f);
    EXPECT_EQ(xValue.GetValue(), 4.0f);
    EXPECT_TRUE(xAsserts.Has("No data in interpolator"));

    // Read every frame, it reports a handful of times, not every frame.
    for (u32 u = 0; u < 200; ++u)
    {
        FrameAt(2.0f + (f32)u);
        EXPECT_EQ(xValue.GetValue(), 4.0f);
    }
    // The capture also holds the report from the first read, so the bound covers 201 reads.
    EXPECT_LT(xAsserts.Count("No data in interpolator"), 20u);
}
} // namespace
