/*
 * Tests the counted loading and unloading of dynamic audio buffers without a worker thread or real
 * waiting. A fake queue holds the jobs that the buffer code asks for until a test drains it, so
 * the state can be looked at both before and after a job runs, and a fake sleeper notes the waits
 * asked for. Both fakes are statics that outlive a single test, so the fixture clears them before
 * it installs them and takes the hooks out again afterwards.
 */
#include "kelto/independent/sound/kelto_audio_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "support/kelto_test_asserts.h"

namespace
{
// A queue of a few places that runs nothing until the test drains it.
struct FakeJobQueue
{
    struct Job
    {
        void (*pfJob)(void*, u32);
        void* pArg;
    };
    std::vector<Job> axJobs;
    u32 uCapacity = 8;
};
FakeJobQueue& JobQueue()
{
    static FakeJobQueue s_x;
    return s_x;
}
bool QueueOnFake(void (*pfJob)(void*, u32), void* pArg, u32)
{
    // With a capacity of 0 this refuses even the first job, since 0 >= 0.
    if (JobQueue().axJobs.size() >= JobQueue().uCapacity)
        return false;
    JobQueue().axJobs.push_back({pfJob, pArg});
    return true;
}
std::vector<f32>& Sleeps()
{
    static std::vector<f32> s_af;
    return s_af;
}

class FakeBuffer : public Kelto_Audio_Buffer
{
public:
    bool IsLoaded() const override { return m_bLoaded; }
    void Load() override { m_bLoaded = true; }
    void Unload() override { m_bLoaded = false; }
    bool m_bLoaded = false;
};

class AudioBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh queue also brings back the capacity of 8 after a test that lowered it.
        JobQueue() = FakeJobQueue();
        Sleeps().clear();
        Kelto_Audio_Buffer::SetJobQueue(&QueueOnFake);
        Kelto_Audio_Buffer::SetSleeper([](f32 f) { Sleeps().push_back(f); });
    }
    void TearDown() override
    {
        Kelto_Audio_Buffer::SetJobQueue(nullptr);
        Kelto_Audio_Buffer::SetSleeper(nullptr);
    }
    static void Drain()
    {
        // Jobs run on the calling thread in the order they were queued. They must not queue
        // others, as growing the vector would invalidate this loop's iterators.
        for (const FakeJobQueue::Job& x : JobQueue().axJobs)
            x.pfJob(x.pArg, 0);
        JobQueue().axJobs.clear();
    }
};
} // namespace

TEST_F(AudioBufferTest, OnlyTheFirstLoadAndTheLastUnloadQueueAJob)
{
    Kelto_TestAssertCapture xAsserts;
    FakeBuffer xBuffer;
    xBuffer.SetDynamicName("TestLevel34_Line", 7);
    EXPECT_TRUE(xBuffer.IsFlaggedForDynamicLoad());
    EXPECT_STREQ(xBuffer.GetDynamicName(), "TestLevel34_Line");
    EXPECT_EQ(xBuffer.GetDynamicValue(), 7u);

    xBuffer.DynamicLoad();
    xBuffer.DynamicLoad();
    EXPECT_EQ(xBuffer.GetLoadCount(), 2u);
    EXPECT_EQ(JobQueue().axJobs.size(), 1u);
    // Two loads have raised the count to 2, but only the step from 0 to 1 queued a job.
    Drain();
    EXPECT_TRUE(xBuffer.m_bLoaded);
    xBuffer.DynamicUnload();
    EXPECT_TRUE(JobQueue().axJobs.empty());
    xBuffer.DynamicUnload();
    EXPECT_EQ(JobQueue().axJobs.size(), 1u);
    Drain();
    EXPECT_FALSE(xBuffer.m_bLoaded);
    // The count is already 0, so this extra unload is ignored: no job and no report.
    xBuffer.DynamicUnload();
    EXPECT_TRUE(JobQueue().axJobs.empty());
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    // A buffer not flagged is reported and goes on.
    FakeBuffer xPlain;
    xPlain.DynamicLoad();
    EXPECT_TRUE(xAsserts.Has("Should not be loading/unloading buffers not flagged as dynamic"));
    Drain();
}

TEST_F(AudioBufferTest, AFullQueueIsReportedAndTheCountStaysZero)
{
    Kelto_TestAssertCapture xAsserts;
    JobQueue().uCapacity = 0;
    FakeBuffer xBuffer;
    xBuffer.SetDynamicName("TestLevel34_Full", 0);
    xBuffer.DynamicLoad();
    EXPECT_TRUE(xAsserts.Has("Failed to queue load of dynamic audio buffer"));
    // A load that could not be queued must not leave a reference behind.
    EXPECT_EQ(xBuffer.GetLoadCount(), 0u);
}

TEST_F(AudioBufferTest, WaitForUnloadReportsAfterItsTimeOut)
{
    Kelto_TestAssertCapture xAsserts;
    FakeBuffer xBuffer;
    xBuffer.SetDynamicName("TestLevel34_Wait", 0);
    xBuffer.DynamicLoad();
    Drain();
    // One reference is still held and nothing will release it, so the wait runs to its end.
    xBuffer.WaitForUnload(0.22f);
    EXPECT_TRUE(xAsserts.Has("Timed out waiting for audio buffer to be unloaded"));
    // The fake sleeper returns at once, so the time out has to be counted from the sleeps asked
    // for and not from a clock.
    EXPECT_EQ(Sleeps().size(), 5u);
    xBuffer.DynamicUnload();
    Drain();
}

TEST_F(AudioBufferTest, NamesAreCountedAcrossBuffersAndReleasedWithTheLast)
{
    const u32 uHash = Kelto_GetHashID("TestLevel34_Shared");
    {
        FakeBuffer xA;
        xA.SetDynamicName("TestLevel34_Shared", 1);
        {
            FakeBuffer xB;
            xB.SetDynamicName("TestLevel34_Shared", 2);
            // The two buffers have different values, yet they share one entry because only the
            // name's hash counts.
            EXPECT_EQ(Kelto_Audio_Buffer::GetNameReferenceCount(uHash), 2u);
        }
        EXPECT_EQ(Kelto_Audio_Buffer::GetNameReferenceCount(uHash), 1u);
        EXPECT_STREQ(xA.GetDynamicName(), "TestLevel34_Shared");
    }
    EXPECT_EQ(Kelto_Audio_Buffer::GetNameReferenceCount(uHash), 0u);
}
