/*
 * Checks a piecewise linear curve of sorted points: its evaluation, its limit of 16 added points,
 * its stored form and its conversion from an older curve type. GraphOf builds curves in memory,
 * while StoredCurve writes the bytes by hand, so versions and tools bytes that the normal writer
 * call does not produce can be fed to the reader. The stream tests also check where reading stops,
 * since an owner's data follows the curve directly.
 */
#include "kelto/independent/sound/kelto_audio_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Goes through AddPoint, so the list may be in any order of x. The result of AddPoint is ignored
// here, which means a list of more than 16 points would lose the rest without a word.
Kelto_Audio_Graph GraphOf(std::initializer_list<std::pair<f32, f32>> axPoints)
{
    Kelto_Audio_Graph x;
    for (const auto& p : axPoints)
        x.AddPoint(p.first, p.second);
    return x;
}

// A stored curve: version, count and (version, x, y, tools byte[, 2 bytes]) per point.
struct StoredPoint
{
    // Any value but 0 makes StoredCurve write this version and nothing else for the point; the
    // other members are then ignored.
    u32 uVersion;
    f32 fX;
    f32 fY;
    bool bTools;
};
std::vector<u8> BytesOf(const Kelto_Chunk_Memory_Stream& s)
{
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}
// uTrailer is written right after the last point, in the place of the owner's next data. A reader
// that takes a byte too many or too few gets a wrong trailer.
std::vector<u8> StoredCurve(u32 uVersion, const std::vector<StoredPoint>& axPoints, u32 uTrailer)
{
    Kelto_Chunk_Memory_Stream s(64, true);
    s << uVersion << (u32)axPoints.size();
    for (const StoredPoint& p : axPoints)
    {
        s << p.uVersion;
        if (p.uVersion != 0)
            continue;
        s << p.fX << p.fY << p.bTools;
        // Two filler bytes that the reader must skip when the tools byte is set.
        if (p.bTools)
            s << (u8)0xEE << (u8)0xEE;
    }
    s << uTrailer;
    return BytesOf(s);
}
} // namespace

TEST(AudioGraph, EvaluatesEmptyOnePointAndTheThreePointCurve)
{
    const Kelto_Audio_Graph xEmpty;
    EXPECT_EQ(xEmpty.Evaluate(-5.0f), 0.0f);
    EXPECT_EQ(xEmpty.Evaluate(3.0f), 0.0f);
    EXPECT_EQ(xEmpty.GetMinX(), 0.0f);
    EXPECT_EQ(xEmpty.GetMaxX(), 0.0f);
    EXPECT_EQ(xEmpty.GetPlateauStartX(), 0.0f);
    // With no points the two limits stay at the start values of a search, so the minimum is larger
    // than the maximum. Callers cannot take them as a range without checking for an empty curve.
    EXPECT_EQ(xEmpty.GetMinY(), 1e30f);
    EXPECT_EQ(xEmpty.GetMaxY(), -1e30f);
    EXPECT_EQ(xEmpty.GetPoint(0), nullptr);

    const Kelto_Audio_Graph xOne = GraphOf({{3.0f, 0.25f}});
    for (f32 fX : {-100.0f, 3.0f, 100.0f})
        EXPECT_EQ(xOne.Evaluate(fX), 0.25f);

    const Kelto_Audio_Graph xFade = GraphOf({{0.0f, 1.0f}, {5.0f, 0.0f}, {60.0f, 0.0f}});
    const struct
    {
        f32 fX;
        f32 fY;
    } axCases[] = {{2.5f, 0.5f}, {-3.0f, 1.0f}, {100.0f, 0.0f}, {5.0f, 0.0f}};
    // 2.5 lies half way from (0, 1) to (5, 0), which gives 0.5. Outside the points the end values
    // hold: 1.0 at -3 and 0.0 at 100.
    for (const auto& c : axCases)
        EXPECT_EQ(xFade.Evaluate(c.fX), c.fY) << c.fX;
    EXPECT_EQ(xFade.GetPlateauStartX(), 5.0f);
    // NaN has no place among the points; the answer must still be a plain number, here 0, which is
    // also the final value of this curve.
    EXPECT_EQ(xFade.Evaluate(std::numeric_limits<f32>::quiet_NaN()), 0.0f);
}

TEST(AudioGraph, PlateauStartsWhereTheFinalValueIsKept)
{
    const struct
    {
        Kelto_Audio_Graph xGraph;
        f32 fPlateau;
    } axCases[] = {
        {GraphOf({{0.0f, 0.0f}, {1.0f, 0.0f}, {5.0f, 1.0f}, {60.0f, 1.0f}}), 5.0f},
        {GraphOf({{0.0f, 1.0f}, {60.0f, 1.0f}}), 60.0f},
        // Point 0 is never examined.
        {GraphOf({{0.0f, 2.0f}, {1.0f, 2.0f}, {2.0f, 2.0f}}), 1.0f},
    };
    // In the first case the value 1 of the last point is also found at x 5 but not at x 1, so the
    // plateau starts at 5. In the second only point 0 shares the value, so the answer stays at the
    // last point, 60.
    for (const auto& c : axCases)
        EXPECT_EQ(c.xGraph.GetPlateauStartX(), c.fPlateau);
}

TEST(AudioGraph, AddPointSortsAndRefusesTheSeventeenth)
{
    // Added in falling order of x; the checks below find them sorted, each y still with its own x.
    Kelto_Audio_Graph x = GraphOf({{5.0f, 0.0f}, {1.0f, 1.0f}});
    ASSERT_EQ(x.GetNumPoints(), 2u);
    EXPECT_EQ(x.GetPoint(0)->x, 1.0f);
    EXPECT_EQ(x.GetPoint(0)->y, 1.0f);
    EXPECT_EQ(x.GetPoint(1)->x, 5.0f);

    Kelto_Audio_Graph xFull;
    for (u32 u = 0; u < 16; ++u)
        ASSERT_TRUE(xFull.AddPoint(static_cast<f32>(u), static_cast<f32>(u) * 2.0f));
    // -1 would sort in front of all the others, so a refusal that came after the shifting would
    // show at index 0 or 15.
    EXPECT_FALSE(xFull.AddPoint(-1.0f, 7.0f));
    ASSERT_EQ(xFull.GetNumPoints(), 16u);
    EXPECT_EQ(xFull.GetPoint(0)->x, 0.0f);
    EXPECT_EQ(xFull.GetPoint(15)->y, 30.0f);
    xFull.RemoveAllPoints();
    EXPECT_EQ(xFull.GetNumPoints(), 0u);
    // Removing the points keeps the room for 16, so the curve can be filled again.
    EXPECT_EQ(xFull.GetCapacity(), 16u);
}

TEST(AudioGraph, StoredCurvesVersionsAndToolsBytes)
{
    {
        // Version 1 of the curve: reported, only its version read, the points kept.
        Kelto_TestAssertCapture xAsserts;
        // The point held beforehand shows whether a refused read clears the curve.
        Kelto_Audio_Graph x = GraphOf({{0.0f, 1.0f}});
        const std::vector<u8> ax = StoredCurve(1, {{0, 2.0f, 3.0f, false}}, 0);
        Kelto_Chunk_Memory_Stream s((u32)ax.size(), static_cast<const void*>(ax.data()));
        EXPECT_FALSE(x.ReadFromChunkStream(s));
        EXPECT_TRUE(xAsserts.Has("Unknown chunk version in kelto audio graph (need new code?)"));
        ASSERT_EQ(x.GetNumPoints(), 1u);
        EXPECT_EQ(x.GetPoint(0)->y, 1.0f);
        EXPECT_EQ(s.GetByteCount(), 4u);
    }
    {
        // A point of version 1 gives (0, 0); a tools byte skips 2; the next point and the
        // owner's data after the curve are read in place.
        Kelto_TestAssertCapture xAsserts;
        // The three points take 15, 4 and 13 bytes: 4 + 4 + 4 + 1 + 2 with tools bytes, the bare
        // version, and 4 + 4 + 4 + 1 without.
        const std::vector<u8> ax =
            StoredCurve(0, {{0, 1.0f, 2.0f, true}, {1, 0, 0, false}, {0, 3.0f, 4.0f, false}}, 0xC0FFEEu);
        Kelto_Chunk_Memory_Stream s((u32)ax.size(), static_cast<const void*>(ax.data()));
        Kelto_Audio_Graph x(s);
        EXPECT_TRUE(xAsserts.Has("Unknown chunk version in kelto audio graph point (need new code?)"));
        ASSERT_EQ(x.GetNumPoints(), 3u);
        EXPECT_EQ(x.GetPoint(0)->x, 1.0f);
        EXPECT_EQ(x.GetPoint(0)->y, 2.0f);
        EXPECT_EQ(x.GetPoint(1)->x, 0.0f);
        EXPECT_EQ(x.GetPoint(1)->y, 0.0f);
        EXPECT_EQ(x.GetPoint(2)->x, 3.0f);
        // Reading reserves just the stored count, 3, unlike the room for 16 that a curve filled by
        // AddPoint has.
        EXPECT_EQ(x.GetCapacity(), 3u);
        u32 uTrailer = 0;
        s >> uTrailer;
        EXPECT_EQ(uTrailer, 0xC0FFEEu);
    }
    {
        // A count that cannot fit the bytes is refused before any room is reserved.
        Kelto_TestAssertCapture xAsserts;
        std::vector<u8> ax = StoredCurve(0, {}, 0);
        // The count fills bytes 4 to 7 after the version. On a little-endian machine these two
        // bytes make it 0x7F0000FF, over two thousand million points, with only the 4 trailer
        // bytes behind it.
        ax[4] = 0xFF;
        ax[7] = 0x7F;
        Kelto_Chunk_Memory_Stream xHuge((u32)ax.size(), static_cast<const void*>(ax.data()));
        Kelto_Audio_Graph x;
        EXPECT_FALSE(x.ReadFromChunkStream(xHuge));
        EXPECT_TRUE(xAsserts.Has("do not fit"));
    }
}

TEST(AudioGraph, WrittenCurvesReadBackAndCopiesAreDeep)
{
    const Kelto_Audio_Graph x = GraphOf({{0.0f, 1.0f}, {5.0f, 0.5f}, {60.0f, 0.0f}});
    Kelto_Chunk_Memory_Stream s(64, true);
    x.WriteToChunkStream(s, false);
    const std::vector<u8> ax = BytesOf(s);
    // Version and count take 8 bytes and each point 13, its tools byte included: 47 in all.
    EXPECT_EQ(ax.size(), 8u + 3u * 13u);
    Kelto_Chunk_Memory_Stream xIn((u32)ax.size(), static_cast<const void*>(ax.data()));
    const Kelto_Audio_Graph xRead(xIn);
    ASSERT_EQ(xRead.GetNumPoints(), 3u);
    EXPECT_EQ(xRead.Evaluate(2.5f), x.Evaluate(2.5f));
    Kelto_Audio_Graph xCopy(xRead);
    // Emptying the copy must not touch the source, which it would if both shared one array.
    xCopy.RemoveAllPoints();
    EXPECT_EQ(xRead.GetNumPoints(), 3u);
}

TEST(AudioGraph, ConvertsAnOlderCurveIntoEightScaledSamples)
{
    Kelto_Graph<float> xOld(2, 0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_TestAssertCapture xAsserts;
    const Kelto_Audio_Graph x(&xOld, 20.0f);
    ASSERT_EQ(x.GetNumPoints(), 8u);
    for (u32 u = 0; u < 8; ++u)
    {
        // Eight samples span seven steps, so u = 7 gives 1 and x = 20, the scale passed in.
        const f32 fAt = static_cast<f32>(u) * (1.0f / 7.0f);
        EXPECT_NEAR(x.GetPoint(u)->x, 20.0f * fAt, 1e-4f) << u;
        // The heights are taken at even steps over the old curve's own x range and are not scaled.
        // They are compared exactly, so the order of the arithmetic here matters.
        EXPECT_EQ(x.GetPoint(u)->y, xOld.Evaluate(static_cast<f32>(u) * ((xOld.GetMaxX() - xOld.GetMinX()) / 7.0f) +
                                                  xOld.GetMinX()))
            << u;
    }
    EXPECT_EQ(x.GetPoint(7)->x, 20.0f);

    const Kelto_Audio_Graph xNone(nullptr, 20.0f);
    EXPECT_TRUE(xAsserts.Has("Passed null graph pointer to Kelto_Audio_Graph"));
    EXPECT_EQ(xNone.GetNumPoints(), 0u);
}
