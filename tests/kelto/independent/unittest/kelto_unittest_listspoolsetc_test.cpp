// The byte ring-buffer built-in test: the traffic it works out beforehand,
// and a ring whose write offset does not wrap.

#include <gtest/gtest.h>

#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/collections/deprecated/kelto_ringbuffer.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/memory/kelto_mem.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"

namespace Steps
{
#include "kelto/independent/unittest/kelto_unittest_listspoolsetc_lists.inl"

class RingSteps : public Kelto_RingBufferUnitTest
{
public:
    explicit RingSteps(Kelto_UnitTestRegistry& xRegistry) : Kelto_RingBufferUnitTest("Steps: Ring", xRegistry) {}
    void Run() override {}
    using Kelto_RingBufferUnitTest::Traffic;
    using Kelto_RingBufferUnitTest::WorkOutTraffic;
};
} // namespace Steps

// The write offset runs on past the end of the storage.
namespace UnwrappedWriteOffset
{
class Kelto_RingBuffer : public ::Kelto_RingBuffer
{
public:
    using ::Kelto_RingBuffer::Kelto_RingBuffer;
    u32 GetWriteOffset() const { return GetReadOffset() + GetUsedSpace(); }
};
#include "kelto/independent/unittest/kelto_unittest_listspoolsetc_lists.inl"
} // namespace UnwrappedWriteOffset

TEST(KeltoUnitTestRingBuffer, TrafficFromTheSeededGeneratorIsAsWorkedOut)
{
    Steps::RingSteps::Traffic* pxTraffic = new Steps::RingSteps::Traffic;
    Steps::RingSteps::WorkOutTraffic(*pxTraffic);
    const u32 auFirst[12] = {1024, 512, 1024, 341, 1, 511, 512, 512, 176, 275, 824, 820};
    for (u32 u = 0; u < 12; ++u)
        EXPECT_EQ(pxTraffic->auDataLengths[u], auFirst[u]) << "message " << u;
    // Messages 0 and 1 fit the empty ring, message 2 does not.
    EXPECT_EQ(pxTraffic->uFillCount, 3u);
    EXPECT_EQ(pxTraffic->auPostWriteRemainderDataLengths[2], 512u);
    // The last message is itself written in part, so it alone is left at the end.
    EXPECT_EQ(pxTraffic->auDataLengths[2047], 533u);
    EXPECT_NE(pxTraffic->auPostWriteRemainderDataLengths[2047], 0u);
    EXPECT_EQ(pxTraffic->uExpectedFinalCount, 533u);
    // Offsets wrap at the capacity.
    EXPECT_EQ(pxTraffic->auTestOffsets[0], 1024u);
    EXPECT_EQ(pxTraffic->auTestOffsets[1], 1536u);
    EXPECT_EQ(pxTraffic->auTestOffsets[2], 512u);
    delete pxTraffic;
}

TEST(KeltoUnitTestRingBuffer, UnwrappedWriteOffsetFailsTheTest)
{
    Kelto_UnitTestRegistry xRegistry;
    UnwrappedWriteOffset::Kelto_UnitTest_RingBuffer_GeneralTests xTest(xRegistry);
    UnwrappedWriteOffset::Kelto_UnitTest_LinkList_GeneralTests xList(xRegistry);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xTest);
    EXPECT_TRUE(xRun.Reports("\"false\"")) << xRun.sOutput;
    EXPECT_GE(xRun.iFailureCount, 1);
    // The list test does not depend on the ring.
    EXPECT_TRUE(Kelto_TestRunUnitTest(xList).Passed());
}
