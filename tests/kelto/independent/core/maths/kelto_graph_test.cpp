/*
 * Checks graphs of float values, held as control points on a linked list and as evenly spaced
 * samples, through building, evaluating, integrating, reading and writing. Graphs built in code
 * carry both forms, while a graph read from a stream keeps only samples and has no control points.
 * Stored data is written out as 32-bit words, so each test shows the exact layout it feeds in or
 * expects back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto_maths_test_support.h"

namespace
{
TEST(KeltoGraph, ConstructedGraphIsTheStraightLine)
{
    // The arguments are the sample count, the values at both ends, then the x range.
    Kelto_Graph<float> x(5, 0.0f, 1.0f, 0.0f, 1.0f);
    ASSERT_EQ(x.GetNumberOfDiscreteSamples(), 5u);
    const float afSamples[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(x.GetDiscreteSamples()[i], afSamples[i], 1e-6f);
    EXPECT_NEAR(x.Evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(x.EvaluateDiscreteSamples(0.125f), 0.125f, 1e-6f);
    // -2 is eight whole steps below the start and gives the first sample. The -0.125 below is half
    // a step, which truncates to step 0 and so carries the line on past its end.
    EXPECT_EQ(x.EvaluateDiscreteSamples(-2.0f), x.GetDiscreteSamples()[0]);
    EXPECT_EQ(x.EvaluateDiscreteSamples(2.0f), x.GetDiscreteSamples()[4]);
    // Between -1 and 0 steps the truncation still interpolates from sample 0.
    EXPECT_NEAR(x.EvaluateDiscreteSamples(-0.125f), -0.125f, 1e-6f);

    // Starts with two samples, all zero, so assignment must replace the values and the count for
    // sample 3 to exist.
    Kelto_Graph<float> xCopy(2, 0.0f, 0.0f, 0.0f, 1.0f);
    xCopy = x;
    EXPECT_NEAR(xCopy.Evaluate(0.75f), 0.75f, 1e-6f);
    EXPECT_EQ(xCopy.GetDiscreteSamples()[3], x.GetDiscreteSamples()[3]);
}

// A default graph is empty over [0, 1]; SetLinear replaces whatever it held by the line.
TEST(KeltoGraph, DefaultGraphIsEmptyUntilSetLinear)
{
    Kelto_Graph<float> x;
    EXPECT_EQ(x.GetNumberOfDiscreteSamples(), 0u);
    EXPECT_EQ(x.GetControlPoints(), nullptr);
    EXPECT_EQ(x.GetMinX(), 0.0f);
    EXPECT_EQ(x.GetMaxX(), 1.0f);
    x.SetLinear(3, 2.0f, 4.0f, 1.0f, 3.0f);
    ASSERT_EQ(x.GetNumberOfDiscreteSamples(), 3u);
    EXPECT_NEAR(x.GetDiscreteSamples()[1], 3.0f, 1e-6f);
    EXPECT_EQ(x.GetMinX(), 1.0f);
    EXPECT_EQ(x.GetMaxX(), 3.0f);
    u32 uKeys = 0;
    // The list ends with a null m_pxNext. It holds four points for a line with two ends.
    for (const Kelto_GraphControlPoint<float>* p = x.GetControlPoints(); p; p = p->m_pxNext)
        ++uKeys;
    EXPECT_EQ(uKeys, 4u);
    // One sample takes the value at x 0, here before the start of the line.
    x.SetLinear(1, 2.0f, 4.0f, 1.0f, 3.0f);
    // The line is 2 at x 1 and rises by 1 per unit, which makes 1 at x 0.
    ASSERT_EQ(x.GetNumberOfDiscreteSamples(), 1u);
    EXPECT_NEAR(x.GetDiscreteSamples()[0], 1.0f, 1e-5f);
}

TEST(KeltoGraph, ControlPointsKeepTheirOrder)
{
    Kelto_Graph<float> x(3, 0.0f, 1.0f, 0.0f, 1.0f);
    // -100 is below the first point's -1 but goes in behind it, so the list is sorted only from
    // its second point on. This is why the points at x 0 are reached by two steps below.
    x.AddControlPoint(9.0f, -100.0f);
    EXPECT_EQ(x.GetControlPoints()->m_fX, -1.0f); // the first point stays first
    x.AddControlPoint(7.0f, 0.0f);                 // equal x: after the existing one
    const Kelto_GraphControlPoint<float>* p = x.GetControlPoints()->m_pxNext->m_pxNext;
    EXPECT_EQ(p->m_fX, 0.0f);
    EXPECT_EQ(p->m_xValue, 0.0f);
    EXPECT_EQ(p->m_pxNext->m_xValue, 7.0f);
    // Two points at one x never divide by zero.
    const float f = x.Evaluate(0.0f);
    // False only for NaN, which a division of zero by zero would give.
    EXPECT_EQ(f, f);
}

TEST(KeltoGraph, ClampingLimitsTheSpline)
{
    Kelto_Graph<float> x(2, 0.0f, 10.0f, 0.0f, 10.0f);
    // The added point pulls the curve above 10 near x 5, which gives the clamp something to cut.
    x.AddControlPoint(20.0f, 5.0f);
    EXPECT_GT(x.Evaluate(4.0f), 10.0f);
    // Both limits act afterwards: x 4 is cut down to 10, and x 0.05, close to the start value 0,
    // is lifted to 1.
    x.SetClamping(3u, 1.0f, 10.0f);
    EXPECT_EQ(x.Evaluate(4.0f), 10.0f);
    EXPECT_EQ(x.Evaluate(0.05f), 1.0f);
}

struct StoredGraph
{
    const char* szName;
    std::vector<u32> auWords; // u32 fields and float bit patterns in stored order
    bool bOk;
};

u32 FloatBits(float f)
{
    u32 u;
    // Copying the bytes keeps the exact bit pattern without reading a float through a pointer of
    // another type.
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(KeltoGraph, ReadsEveryStoredForm)
{
    const u32 a = FloatBits(2.0f), b = FloatBits(4.0f), z = FloatBits(0.0f);
    // The first word is a version, or a plain point count in the oldest form. Up to 10001 the
    // points follow with two words each. In the other forms here the second word is a flag for
    // samples. Point count 0x40000000 times 8 bytes wraps to 0 in 32 bits, so a size check done
    // that way would let it through.
    const StoredGraph axCases[] = {
        {"current form", {10002, 1, 2, a, b}, true},
        {"old form, 3 points", {3, z, z, z, z, z, z, 2, a, b}, true},
        {"old form 10000", {10000, 1, z, z, 2, a, b}, true},
        {"old form 10001 with clamping", {10001, 1, z, z, z, z, z, 2, a, b}, true},
        {"samples cut short", {10002, 1, 3, a, b}, false},
        {"control points past the end", {10000, 0x40000000, 2, a, b}, false},
        {"sample count beyond any curve", {10002, 1, 0x7FFFFFFF, a, b}, false},
    };
    for (const StoredGraph& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(c.auWords.size() * 4), static_cast<const void*>(c.auWords.data()));
        // Filled beforehand, so a read that leaves old samples or control points behind is
        // noticed.
        Kelto_Graph<float> x(5, 0.0f, 1.0f, 0.0f, 1.0f);
        Kelto_MathsAssertWatch xWatch;
        EXPECT_EQ(x.ReadFromChunkStream(xIn), c.bOk);
        EXPECT_EQ(x.GetControlPoints(), nullptr);
        if (c.bOk)
        {
            // Everything must be consumed, including the old control points that are not kept, or
            // the next reader of the stream would start in the wrong place.
            EXPECT_EQ(xIn.GetPosition(), c.auWords.size() * 4);
            ASSERT_EQ(x.GetNumberOfDiscreteSamples(), 2u);
            EXPECT_EQ(x.Evaluate(0.5f), 3.0f);
            EXPECT_FALSE(xWatch.ReportedAny()) << xWatch.Text();
        }
        else
        {
            // A failed read leaves an empty graph, not the former one, and an empty graph
            // evaluates to 0.
            EXPECT_EQ(x.GetNumberOfDiscreteSamples(), 0u);
            EXPECT_EQ(x.Evaluate(0.5f), 0.0f);
            EXPECT_TRUE(xWatch.ReportedAny());
        }
    }
    // Without the samples flag it reports and reads the samples all the same.
    const std::vector<u32> auNoFlag = {10002, 0, 2, a, b};
    Kelto_Chunk_Memory_Stream xIn(20, static_cast<const void*>(auNoFlag.data()));
    Kelto_Graph<float> x(5, 0.0f, 1.0f, 0.0f, 1.0f);
    Kelto_MathsAssertWatch xWatch;
    EXPECT_TRUE(x.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xWatch.Reported("Should not be loading spline data outside tools"));
    EXPECT_EQ(x.Evaluate(1.0f), 4.0f);
}

TEST(KeltoGraph, SingleSampleEverywhere)
{
    // Built with other end values than the stored 6.5, so the answers can only come from the
    // stream.
    Kelto_Graph<float> x(1, 3.0f, 5.0f, 0.0f, 1.0f);
    const std::vector<u32> au = {10002, 1, 1, FloatBits(6.5f)};
    Kelto_Chunk_Memory_Stream xIn(16, static_cast<const void*>(au.data()));
    ASSERT_TRUE(x.ReadFromChunkStream(xIn));
    for (float f : {-5.0f, 0.0f, 0.3f, 1.0f, 9.0f})
        EXPECT_EQ(x.Evaluate(f), 6.5f);
    // A graph whose x range is empty still answers a sample.
    Kelto_Graph<float> xFlat(3, 1.0f, 1.0f, 2.0f, 2.0f);
    // The range from 2 to 2 has no width, so a step computed by dividing by it would be at risk of
    // NaN.
    const float f = xFlat.EvaluateDiscreteSamples(2.0f);
    EXPECT_EQ(f, f);
}

TEST(KeltoGraph, IntegralAddsTrapezoidsBetweenSamples)
{
    // Samples 0, 2, 4 over x 1 to 3: the line 2(x - 1), whose integral is (x - 1)^2.
    const std::vector<u32> auStored = {10003, 1, 3, FloatBits(0.0f), FloatBits(2.0f), FloatBits(4.0f)};
    Kelto_Chunk_Memory_Stream xIn(24, static_cast<const void*>(auStored.data()));
    // The x range is set here because the stored words hold only samples. Reading must leave 1 to
    // 3 in place.
    Kelto_Graph<float> x(2, 0.0f, 0.0f, 1.0f, 3.0f);
    ASSERT_TRUE(x.ReadFromChunkStream(xIn));
    Kelto_MathsAssertWatch xWatch;
    // 1.5 and 2.5 end in the middle of a step: up to 1.5 the line rises from 0 to 1 over half a
    // unit, an area of 0.25.
    for (float fX : {1.0f, 1.5f, 2.0f, 2.5f, 3.0f})
        EXPECT_FLOAT_EQ(x.EvaluateIntegral(fX), (fX - 1.0f) * (fX - 1.0f)) << fX;
    EXPECT_FALSE(xWatch.ReportedAny());
    // Outside the range: reported, and the area up to the nearer end.
    EXPECT_FLOAT_EQ(x.EvaluateIntegral(9.0f), 4.0f);
    EXPECT_FLOAT_EQ(x.EvaluateIntegral(-2.0f), 0.0f);
    EXPECT_TRUE(xWatch.Reported("End X out of range"));
    // One sample is a constant.
    Kelto_Graph<float> xOne(1, 3.0f, 3.0f, 0.0f, 1.0f);
    // 3 * 0.5, with no second sample to form a trapezoid.
    EXPECT_FLOAT_EQ(xOne.EvaluateIntegral(0.5f), 1.5f);
}

TEST(KeltoGraph, WritesTheSampledFormAndReadsItBack)
{
    // Returns the words a graph writes. The stream starts at 16 bytes, less than the longest
    // result of 24, so it has to grow.
    auto Written = [](const Kelto_Graph<float>& x) {
        Kelto_Chunk_Memory_Stream xOut(16, true);
        x.WriteToChunkStream(xOut);
        std::vector<u32> au(xOut.GetPosition() / 4);
        std::memcpy(au.data(), xOut.GetBuffer(), au.size() * 4);
        return au;
    };
    // Flat: one sample. Built from its two ends: those two. Read samples: all of them.
    EXPECT_EQ(Written(Kelto_Graph<float>(16, 1.75f, 1.75f, 0.0f, 1.0f)),
              (std::vector<u32>{10003, 1, 1, FloatBits(1.75f)}));
    // Two samples describe a straight line fully, so the eight held in memory are not written out.
    EXPECT_EQ(Written(Kelto_Graph<float>(8, 1.0f, 5.0f, 0.0f, 1.0f)),
              (std::vector<u32>{10003, 1, 2, FloatBits(1.0f), FloatBits(5.0f)}));
    const std::vector<u32> auStored = {10003, 1, 3, FloatBits(1.0f), FloatBits(7.0f), FloatBits(2.0f)};
    Kelto_Chunk_Memory_Stream xIn(24, static_cast<const void*>(auStored.data()));
    Kelto_Graph<float> x(2, 0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(x.ReadFromChunkStream(xIn));
    // 1, 7, 2 is no straight line and cannot be reduced, so the words must come back unchanged.
    EXPECT_EQ(Written(x), auStored);
}
} // namespace
