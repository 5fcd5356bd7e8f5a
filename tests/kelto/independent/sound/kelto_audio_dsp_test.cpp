/*
 * Checks how audio DSP effects are created, stored in chunk streams, blended and copied as chains.
 * The stream tests build a record by hand or take it from a writer, then hand its bytes to a
 * second stream for the reader, so the stored layout is checked apart from the objects. A record
 * begins with a 4-byte version that decides how the rest is read. Reports are seen through
 * Kelto_TestAssertCapture, which has to exist before the call that reports.
 */
#include "kelto/independent/sound/kelto_audio_dsp.h"

#include <gtest/gtest.h>

#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Takes only the bytes up to the write position, because the buffer can be larger than what was
// written.
std::vector<u8> DSPBytes(const Kelto_Chunk_Memory_Stream& s)
{
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

// Writes the effect, reads the bytes into a default object and returns that object. No byte may be
// left over, so a reader that takes fewer bytes than the writer stored fails here even when the
// parameters match.
template <class T> std::unique_ptr<T> ReadBack(const T& xEffect)
{
    Kelto_Chunk_Memory_Stream s(64, true);
    xEffect.WriteToChunkStream(s);
    const std::vector<u8> ax = DSPBytes(s);
    Kelto_Chunk_Memory_Stream xIn((u32)ax.size(), static_cast<const void*>(ax.data()));
    std::unique_ptr<T> px(new T);
    EXPECT_TRUE(px->ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetBytesLeft(), 0u);
    return px;
}
} // namespace

TEST(AudioDSP, CreatesEveryKindWithItsDefaultsAndRefusesTypeEight)
{
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(Kelto_Audio_DSP_CreateEffect(8), nullptr);
    EXPECT_TRUE(xAsserts.Has("Invalid effect enum"));
    // Parameter block sizes in bytes, indexed by effect type: type 0 has 24 and type 6, the
    // parametric EQ, has 104. A new type needs an entry here, a higher loop limit and another
    // number for the refused case above.
    const u32 auSizes[8] = {24, 12, 16, 20, 28, 16, 104, 16};
    for (u32 u = 0; u < 8; ++u)
    {
        std::unique_ptr<Kelto_Audio_DSP_Effect> px(Kelto_Audio_DSP_CreateEffect(u));
        ASSERT_TRUE(px);
        EXPECT_EQ(px->GetType(), (s32)u);
        EXPECT_EQ(px->GetParametersSize(), auSizes[u]);
    }
    std::unique_ptr<Kelto_Audio_DSP_Effect> pxEQ(Kelto_Audio_DSP_CreateEffect(6));
    // The cast relies on type 6 being the parametric EQ. The reference points into the effect, so
    // pxEQ must outlive it.
    const Kelto_Audio_ParametricEQParameters& rx = static_cast<Kelto_Audio_DSP_ParametricEQ&>(*pxEQ).Parameters();
    for (const auto& xBand : rx.m_axBands)
    {
        EXPECT_EQ(xBand.m_fP1, 1000.0f);
        EXPECT_EQ(xBand.m_fP2, 1.0f);
        EXPECT_EQ(xBand.m_fP3, 0.0f);
    }
    EXPECT_EQ(rx.m_iP25, 1);
    EXPECT_EQ(rx.m_fP26, 1.0f);
}

TEST(AudioDSP, OlderRecordsOfTheFilterAndTheFlanger)
{
    // Simple filter version 1: 21 bytes, a count n and 4n bytes, then the fixed parameters.
    Kelto_Chunk_Memory_Stream s(64, true);
    s << 1u;
    for (u32 u = 0; u < 21; ++u)
        s << (u8)9;
    // The count 3 announces the 12 bytes of the three floats. 0xABCD plays the data of the next
    // owner and must stay unread.
    s << 3u << 1.0f << 2.0f << 3.0f << 0xABCDu;
    const std::vector<u8> ax = DSPBytes(s);
    Kelto_Chunk_Memory_Stream xIn((u32)ax.size(), static_cast<const void*>(ax.data()));
    Kelto_Audio_DSP_SimpleFilter xFilter;
    EXPECT_TRUE(xFilter.ReadFromChunkStream(xIn));
    // Version 4, filler 21, count 4 and 3 * 4 bytes of values make 41; the 4 bytes of 0xABCD
    // remain.
    EXPECT_EQ(xIn.GetByteCount(), 4u + 21u + 4u + 12u);
    // The stored 1.0, 2.0 and 3.0 are stepped over, and the six parameters end up with these
    // values instead.
    const f32 afExpected[6] = {400.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (u32 u = 0; u < 6; ++u)
        EXPECT_EQ(xFilter.Parameters().m_afParams[u], afExpected[u]);

    // Flanger version 0: the first value is replaced by 5.0.
    Kelto_Chunk_Memory_Stream sFlanger(64, true);
    sFlanger << 0u << 77.0f << 2.0f << 3.0f;
    const std::vector<u8> axFlanger = DSPBytes(sFlanger);
    Kelto_Chunk_Memory_Stream xFlangerIn((u32)axFlanger.size(), static_cast<const void*>(axFlanger.data()));
    Kelto_Audio_DSP_Flanger xFlanger;
    EXPECT_TRUE(xFlanger.ReadFromChunkStream(xFlangerIn));
    // 77.0 still takes up its place in the stream, so the 2.0 after it lands in the second
    // parameter as stored.
    EXPECT_EQ(xFlanger.Parameters().m_afParams[0], 5.0f);
    EXPECT_EQ(xFlanger.Parameters().m_afParams[1], 2.0f);
}

TEST(AudioDSP, LimiterAndTypeFiveRoundTripInTheirStoredOrders)
{
    Kelto_Audio_DSP_Limiter xLimiter;
    // Four different values, so that two stored in each other's place show up.
    xLimiter.Parameters().m_afParams[0] = 1.25f;
    xLimiter.Parameters().m_afParams[1] = 2.25f;
    xLimiter.Parameters().m_afParams[2] = 3.25f;
    xLimiter.Parameters().m_afParams[3] = 4.25f;
    Kelto_Chunk_Memory_Stream s(64, true);
    xLimiter.WriteToChunkStream(s);
    const std::vector<u8> ax = DSPBytes(s);
    f32 afStored[4];
    // Skips the 4-byte version, so afStored[0] is the first value after it.
    std::memcpy(afStored, ax.data() + 4, sizeof(afStored));
    EXPECT_EQ(afStored[1], 4.25f); // p4 second
    // Changing the order in the writer alone or in the reader alone breaks this equality.
    EXPECT_TRUE(ReadBack(xLimiter)->Parameters() == xLimiter.Parameters());

    Kelto_Audio_DSP_Effect5 xFive;
    xFive.Parameters().m_afParams[0] = 0.125f;
    xFive.Parameters().m_afParams[1] = 0.25f;
    Kelto_Chunk_Memory_Stream sFive(64, true);
    xFive.WriteToChunkStream(sFive);
    const std::vector<u8> axFive = DSPBytes(sFive);
    f32 fFirst = 0.0f;
    std::memcpy(&fFirst, axFive.data() + 4, 4);
    EXPECT_EQ(fFirst, 0.25f); // p2 first
    const std::unique_ptr<Kelto_Audio_DSP_Effect5> pxFive = ReadBack(xFive);
    // Parameters 2 and 3 were not set above, so the loop also covers their defaults on the way
    // through the stream.
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(pxFive->Parameters().m_afParams[u], xFive.Parameters().m_afParams[u]);
}

TEST(AudioDSP, UnknownVersionsAreReportedAndLeaveTheParameters)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Chunk_Memory_Stream s(64, true);
    // A plausible body follows the version, so a reader that went on regardless would change the
    // parameters.
    s << 4u << true << 9.0f << 9.0f;
    const std::vector<u8> ax = DSPBytes(s);
    Kelto_Chunk_Memory_Stream xIn((u32)ax.size(), static_cast<const void*>(ax.data()));
    Kelto_Audio_DSP_Compressor xCompressor;
    // A copy by value taken before the read; a reference would follow any change and the
    // comparison below would prove nothing.
    const Kelto_Audio_CompressorEffectParameters xBefore = xCompressor.Parameters();
    EXPECT_FALSE(xCompressor.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xAsserts.Has("Compressor DSP chunk version mismatch (need new code?)"));
    EXPECT_EQ(xIn.GetByteCount(), 4u);
    EXPECT_TRUE(xCompressor.Parameters() == xBefore);
}

TEST(AudioDSP, CompressorBlendTakesTheFlagAtHalfWay)
{
    const Kelto_Audio_CompressorParameters xFrom(false, 1.0f, 0.0f, 1.0f, 500.0f, 1.0f);
    const Kelto_Audio_CompressorParameters xTo(true, 3.0f, 2.0f, 3.0f, 700.0f, 3.0f);
    Kelto_Audio_CompressorParameters xOut;
    // A marker in a member that Blend leaves alone; it must survive the call.
    xOut.m_uUnstored = 0x55u;
    Kelto_Audio_CompressorParameters::Blend(xFrom, xTo, 0.5f, xOut);
    EXPECT_TRUE(xOut.m_bP1);
    // Half way from 1.0 to 3.0 is 2.0, and from 500.0 to 700.0 it is 600.0.
    EXPECT_EQ(xOut.m_afParams[0], 2.0f);
    EXPECT_EQ(xOut.m_afParams[3], 600.0f);
    EXPECT_EQ(xOut.m_uUnstored, 0x55u);
    // Below one half the flag comes from xFrom. xOut still holds true from the blend before, so
    // Blend has to write false, not just leave the flag alone.
    Kelto_Audio_CompressorParameters::Blend(xFrom, xTo, 0.49f, xOut);
    EXPECT_FALSE(xOut.m_bP1);

    Kelto_Audio_LimiterParameters xLimited;
    // At weight 1.0 the result must equal the second set exactly, with no rounding left.
    Kelto_Audio_LimiterParameters::Blend(Kelto_Audio_LimiterParameters(), Kelto_Audio_LimiterParameters(4, 1, 0, 3),
                                         1.0f, xLimited);
    EXPECT_TRUE(xLimited == Kelto_Audio_LimiterParameters(4, 1, 0, 3));
}

TEST(AudioDSP, ChainsCopyDeeplyAndRefuseParametersOfAnotherKind)
{
    Kelto_Audio_DSPChain xChain;
    xChain.SetName("Chain");
    xChain.AddEffect(KELTO_DSP_LIMITER);
    xChain.AddEffect(8); // an invalid type leaves a null entry
    xChain.AddEffect(KELTO_DSP_PARAMETRIC_EQ);
    static_cast<Kelto_Audio_DSP_Limiter*>(xChain.GetEffect(0))->Parameters().m_afParams[2] = 42.0f;
    ASSERT_EQ(xChain.GetNumEffects(), 3u);
    EXPECT_EQ(xChain.GetEffect(1), nullptr);

    Kelto_Audio_DSPChain xCopy;
    // The target already owns an effect, so the assignment has to replace its contents; appending
    // would give four entries.
    xCopy.AddEffect(KELTO_DSP_CHORUS);
    xCopy = xChain;
    ASSERT_EQ(xCopy.GetNumEffects(), 3u);
    // Different addresses show that the effect was cloned, and the 42.0 below that the clone took
    // the changed value, not the default.
    EXPECT_NE(xCopy.GetEffect(0), xChain.GetEffect(0));
    EXPECT_EQ(static_cast<Kelto_Audio_DSP_Limiter*>(xCopy.GetEffect(0))->Parameters().m_afParams[2], 42.0f);
    // The null entry is copied as well, so the effect behind it keeps index 2.
    EXPECT_EQ(xCopy.GetEffect(1), nullptr);
    EXPECT_EQ(xCopy.GetEffect(2)->GetType(), KELTO_DSP_PARAMETRIC_EQ);
    EXPECT_STREQ(xCopy.GetName().GetString(), "Chain");

    // Assigning an empty chain frees the effects and the array; the name is copied.
    Kelto_Audio_DSPChain xEmpty;
    xEmpty.SetName("Empty");
    xCopy = xEmpty;
    EXPECT_EQ(xCopy.GetNumEffects(), 0u);
    EXPECT_EQ(xCopy.GetEffect(0), nullptr);
    EXPECT_STREQ(xCopy.GetName().GetString(), "Empty");

    // A copy across kinds would read past the smaller block: refused.
    Kelto_TestAssertCapture xAsserts;
    Kelto_Audio_DSP_ParametricEQ xEQ;
    Kelto_Audio_DSP_Limiter xLimiter;
    const Kelto_Audio_LimiterEffectParameters xBefore = xLimiter.Parameters();
    EXPECT_FALSE(xLimiter.CopyParameters(xEQ));
    EXPECT_TRUE(xAsserts.Has("Cannot copy the parameters of a DSP effect"));
    EXPECT_TRUE(xLimiter.Parameters() == xBefore);
}
