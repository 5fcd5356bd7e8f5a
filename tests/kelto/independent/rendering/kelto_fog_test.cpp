/*
 * Checks the fog density calculation, blending and chunk format, first on separate parameter
 * objects and then on the static fog module. Density grows from start to end, along a straight
 * ramp or a curve, up to the maximum. Inverse range, packed colour and curve are derived from
 * other values, so many checks ask whether they were refreshed or deliberately left alone. The
 * module keeps a current fog beside the level fog, and the fixture resets both around each test
 * that uses them.
 */
#include "kelto/independent/rendering/kelto_fog.h"

#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "support/kelto_test_asserts.h"

namespace
{

// Sets only the range and the maximum; colour, curve and blend factor keep their defaults.
Kelto_Fog_Parameters FogRange(f32 fStart, f32 fEnd, f32 fMax)
{
    Kelto_Fog_Parameters x;
    x.SetStart(fStart);
    x.SetEnd(fEnd);
    x.SetMaxDensity(fMax);
    return x;
}

// The parameters' block inside one chunk, cut by some bytes, read into rxInto.
bool ReadBlock(const Kelto_Fog_Parameters& xWritten, u32 uCut, Kelto_Fog_Parameters& rxInto)
{
    Kelto_Chunk_Memory_Stream xOut(16, true);
    xWritten.Write(xOut);
    // The cut comes off the end of the written block, before the chunk is built around it.
    std::vector<u8> au(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition() - uCut);
    std::vector<u8> auChunk(16 + au.size(), 0);
    // The second word is the size of the whole chunk, its 16 header bytes included. It is taken
    // after the cut, so the header agrees with the shortened data and only Read can notice that
    // something is missing.
    const u32 auHeader[4] = {0x474F4620u, (u32)auChunk.size(), 1, 0};
    std::memcpy(auChunk.data(), auHeader, sizeof(auHeader));
    std::memcpy(auChunk.data() + 16, au.data(), au.size());
    Kelto_Chunk_Memory_Stream xIn((u32)auChunk.size(), static_cast<const void*>(auChunk.data()));
    alignas(4) u32 auRead[4] = {};
    // A rejected header also gives false, so a test for a cut block needs to check the report text
    // as well as the result.
    if (!xIn.GetNewChunkID(auRead) || !xIn.GetNewChunkHeader(auRead, 16))
        return false;
    const bool bRead = rxInto.Read(xIn);
    xIn.EndChunkRead(false);
    return bRead;
}

// The fog module is static; resetting it on both sides keeps a test from seeing or leaving changed
// fog. Tests on their own Kelto_Fog_Parameters don't need this.
class FogTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_Fog::ResetModule(); }
    void TearDown() override { Kelto_Fog::ResetModule(); }
};

} // namespace

// The ramp is (distance - start) x inverse range, held to 0 to 1 and multiplied by the maximum of
// 0.8. From 10 to 110 the inverse is 1/100, so 60 gives 0.5 x 0.8 = 0.4. With start and end both
// 50, distance 51 gives 1 x 1 and so the full 0.8.
TEST(FogParameters, DensityAtTheEdgesOfTheRange)
{
    struct Case
    {
        f32 fStart, fEnd, fDistance, fExpected;
    };
    const Case axCases[] = {
        // Start equal to end: the inverse range is 1, the point itself is still the ramp's 0.
        {50.0f, 50.0f, 49.0f, 0.0f},
        {50.0f, 50.0f, 51.0f, 0.8f},
        {50.0f, 50.0f, 50.0f, 0.0f},
        // The ramp's own ends.
        {10.0f, 110.0f, 10.0f, 0.0f},
        {10.0f, 110.0f, 110.0f, 0.8f},
        {10.0f, 110.0f, 60.0f, 0.4f},
        {10.0f, 110.0f, 500.0f, 0.8f},
    };
    for (const Case& c : axCases)
    {
        const Kelto_Fog_Parameters x = FogRange(c.fStart, c.fEnd, 0.8f);
        if (c.fStart == c.fEnd)
        {
            EXPECT_EQ(x.GetInverseRange(), 1.0f);
        }
        EXPECT_FLOAT_EQ(x.GetDensity(c.fDistance), c.fExpected) << c.fStart << ".." << c.fEnd << " at " << c.fDistance;
    }
}

TEST(FogParameters, DensityFollowsTheCurveOrIsZeroWithoutOne)
{
    Kelto_Fog_Parameters x = FogRange(0.0f, 100.0f, 1.0f);
    x.SetCurvePoint(Kelto_Vector_2(0.5f, 0.9f));
    x.SetUseCurve(true);
    ASSERT_NE(x.GetCurve(), nullptr);
    // Half way the curve's middle key, not the ramp's 0.5.
    EXPECT_NEAR(x.GetDensity(50.0f), 0.9f, 0.02f);
    EXPECT_NEAR(x.GetDensity(100.0f), 1.0f, 0.02f);

    // The flag without a curve (freed at a level's end) gives no fog inside the range.
    x.FreeCurve();
    // Freeing the curve leaves the flag set, so the density code has to cope with a flag that has
    // no curve behind it.
    EXPECT_TRUE(x.GetUseCurve());
    EXPECT_EQ(x.GetDensity(50.0f), 0.0f);
    // Beyond the end the maximum is returned without needing a curve.
    EXPECT_EQ(x.GetDensity(150.0f), 1.0f);
}

// A value outside the range is reported and stored as the nearer limit; one inside is stored
// unchanged and without a report.
TEST(FogParameters, BlendFactorIsHeldToZeroToOneAndReported)
{
    const struct
    {
        f32 fValue, fStored;
        bool bReported;
    } axCases[] = {{1.5f, 1.0f, true}, {-0.5f, 0.0f, true}, {0.25f, 0.25f, false}};
    for (const auto& c : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Fog_Parameters x;
        x.SetBlendFactor(c.fValue);
        EXPECT_EQ(x.GetBlendFactor(), c.fStored);
        EXPECT_EQ(xAsserts.Has("Invalid blend factor"), c.bReported) << c.fValue;
    }
}

// SetMaxDensity does not touch the curve, whose end key was built from the maximum of that time.
// SetCurvePoint rebuilds it, even when given the point it already has. The distance 99.999 stays
// just inside the range, where the curve gives the answer.
TEST(FogParameters, NewMaximumKeepsTheOldCurveUntilItIsRebuilt)
{
    Kelto_Fog_Parameters x = FogRange(0.0f, 100.0f, 1.0f);
    x.SetUseCurve(true);
    x.SetMaxDensity(0.5f);
    // The end key still holds the old maximum.
    EXPECT_NEAR(x.GetDensity(99.999f), 1.0f, 0.01f);
    x.SetCurvePoint(x.GetCurvePoint());
    EXPECT_NEAR(x.GetDensity(99.999f), 0.5f, 0.01f);
}

TEST(FogParameters, LerpMovesColourAndDistancesButNotTheCurve)
{
    Kelto_Fog_Parameters xFrom = FogRange(0.0f, 100.0f, 1.0f);
    xFrom.SetColour(Kelto_RGBA(0.0f, 0.0f, 0.0f, 0.0f));
    xFrom.SetUseCurve(true);
    Kelto_Fog_Parameters xTo = FogRange(20.0f, 220.0f, 0.0f);
    xTo.SetColour(Kelto_RGBA(1.0f, 0.5f, 0.0f, 1.0f));
    xTo.SetCurvePoint(Kelto_Vector_2(0.2f, 0.2f));
    const Kelto_Graph<float>* pxCurve = xFrom.GetCurve();

    // Half way gives start (0 + 20) / 2 = 10 and end (100 + 220) / 2 = 160.
    xFrom.Lerp(xTo, 0.5f);
    EXPECT_FLOAT_EQ(xFrom.GetStart(), 10.0f);
    EXPECT_FLOAT_EQ(xFrom.GetEnd(), 160.0f);
    EXPECT_FLOAT_EQ(xFrom.GetMaxDensity(), 0.5f);
    // The inverse must be worked out again from the new range of 150. Averaging the old inverses,
    // 1/100 and 1/200, would give 0.0075 instead of about 0.00667.
    EXPECT_FLOAT_EQ(xFrom.GetInverseRange(), 1.0f / 150.0f);
    EXPECT_FLOAT_EQ(xFrom.GetColour().g, 0.25f);
    EXPECT_EQ(xFrom.GetPackedColour(), Kelto_RGBA(0.5f, 0.25f, 0.0f, 0.5f).GetARGB(true));
    // The same pointer as before: the curve was neither rebuilt nor replaced by the target's.
    EXPECT_EQ(xFrom.GetCurve(), pxCurve);
    EXPECT_TRUE(xFrom.GetUseCurve());
    EXPECT_EQ(xFrom.GetCurvePoint().x, 0.5f);
}

// Weight 0 changes nothing, a weight in between moves the numbers but keeps the current curve, and
// weight 1 takes over the target with a copy of its curve. From the default start of 25 towards 5,
// half the weight gives 15.
TEST_F(FogTest, BlendTowardsByWeight)
{
    Kelto_Fog::SetUseCurve(true);
    const Kelto_Graph<float>* pxOwnCurve = Kelto_Fog::GetCurrent().GetCurve();
    ASSERT_NE(pxOwnCurve, nullptr);
    Kelto_Fog_Parameters xTarget = FogRange(5.0f, 45.0f, 0.7f);
    xTarget.SetCurvePoint(Kelto_Vector_2(0.3f, 0.6f));
    xTarget.SetUseCurve(true);

    Kelto_Fog::BlendTowards(xTarget, 0.0f);
    EXPECT_EQ(Kelto_Fog::GetCurrent().GetStart(), 25.0f);

    Kelto_Fog::BlendTowards(xTarget, 0.5f);
    EXPECT_FLOAT_EQ(Kelto_Fog::GetCurrent().GetStart(), 15.0f);
    EXPECT_EQ(Kelto_Fog::GetCurrent().GetCurve(), pxOwnCurve);

    Kelto_Fog::BlendTowards(xTarget, 1.0f);
    const Kelto_Fog_Parameters& xCurrent = Kelto_Fog::GetCurrent();
    EXPECT_EQ(xCurrent.GetStart(), 5.0f);
    EXPECT_EQ(xCurrent.GetMaxDensity(), 0.7f);
    // A deep copy: a curve of its own that answers as the target's.
    ASSERT_NE(xCurrent.GetCurve(), nullptr);
    EXPECT_NE(xCurrent.GetCurve(), xTarget.GetCurve());
    EXPECT_EQ(xCurrent.GetCurve()->Evaluate(0.3f), xTarget.GetCurve()->Evaluate(0.3f));
    // The level fog is not blended.
    EXPECT_EQ(Kelto_Fog::GetLevelFog().GetStart(), 25.0f);
}

// Fog is off after the reset, so even a distance beyond the end gives 0 until it is enabled. A
// maximum of 0 makes it inactive again although it is still enabled.
TEST_F(FogTest, DensityIsZeroWhileFogIsOff)
{
    Kelto_Fog::SetStart(0.0f);
    Kelto_Fog::SetEnd(10.0f);
    EXPECT_FALSE(Kelto_Fog::IsActive());
    EXPECT_EQ(Kelto_Fog::GetDensity(20.0f), 0.0f);
    Kelto_Fog::SetEnabled(true);
    EXPECT_TRUE(Kelto_Fog::IsActive());
    EXPECT_EQ(Kelto_Fog::GetDensity(20.0f), 1.0f);
    Kelto_Fog::SetMaxDensity(0.0f);
    EXPECT_FALSE(Kelto_Fog::IsActive());
}

// Without the last argument a setter writes both fogs; with true it writes only the current one.
// The level fog therefore keeps its default end of 250 and green of 1.
TEST_F(FogTest, CurrentOnlySettersLeaveTheLevelFog)
{
    Kelto_Fog::SetStart(3.0f);
    Kelto_Fog::SetEnd(30.0f, true);
    Kelto_Fog::SetColour(0.1f, 0.2f, 0.3f, true);
    EXPECT_EQ(Kelto_Fog::GetLevelFog().GetStart(), 3.0f);
    EXPECT_EQ(Kelto_Fog::GetCurrent().GetStart(), 3.0f);
    EXPECT_EQ(Kelto_Fog::GetLevelFog().GetEnd(), 250.0f);
    EXPECT_EQ(Kelto_Fog::GetCurrent().GetEnd(), 30.0f);
    EXPECT_EQ(Kelto_Fog::GetLevelFog().GetColour().g, 1.0f);
    EXPECT_EQ(Kelto_Fog::GetCurrent().GetColour().g, 0.2f);
}

// Writes a block and reads it back through a real chunk, then repeats it with bytes missing. A
// refused read must leave the target at its defaults and not half filled.
TEST(FogParameters, BlockReadsBackWholeAndACutBlockIsRefused)
{
    Kelto_Fog_Parameters xWritten = FogRange(12.0f, 96.0f, 0.7f);
    xWritten.SetCurvePoint(Kelto_Vector_2(0.4f, 0.2f));
    xWritten.SetUseCurve(true);
    xWritten.SetBlendFactor(0.3f);
    Kelto_Fog_Parameters xRead;
    ASSERT_TRUE(ReadBlock(xWritten, 0, xRead));
    EXPECT_EQ(xRead.GetEnd(), 96.0f);
    EXPECT_EQ(xRead.GetBlendFactor(), 0.3f);
    EXPECT_EQ(xRead.GetPackedColour(), xWritten.GetPackedColour());
    // The curve travels in its run-time form, its two samples.
    ASSERT_NE(xRead.GetCurve(), nullptr);
    EXPECT_EQ(xRead.GetCurve()->GetNumberOfDiscreteSamples(), 2u);
    EXPECT_FLOAT_EQ(xRead.GetDensity(96.0f), 0.7f);

    // Cut inside the fixed part: refused, reported, nothing taken.
    const Kelto_Fog_Parameters xUntouched;
    for (u32 uCut : {70u, 30u})
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Fog_Parameters xInto;
        EXPECT_FALSE(ReadBlock(xWritten, uCut, xInto)) << uCut;
        EXPECT_TRUE(xAsserts.Has("the block is cut short")) << uCut;
        // The written start is 12 and the default is 25, so a start stored before the refusal
        // would show here.
        EXPECT_EQ(xInto.GetStart(), xUntouched.GetStart());
        EXPECT_EQ(xInto.GetCurve(), nullptr);
    }
}
