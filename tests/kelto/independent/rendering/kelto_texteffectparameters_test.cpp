/*
 * Writes text effect blocks field by field into a memory stream, as versions 0 to 3 lay them out,
 * reads them back and checks the defaults. Nearly every float written has its own value, so two
 * fields read in the wrong order don't compare equal.
 */
#include "kelto/independent/rendering/kelto_texteffectparameters.h"

#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"

TEST(TextEffectParameters, EachVersionReadsItsFieldsAndKeepsTheDefaultsOfTheRest)
{
    // Version 3 is written just like version 2, so a version above 2 reads the same fields.
    for (const u32 uVersion : {0u, 1u, 2u, 3u})
    {
        SCOPED_TRACE(uVersion);
        Kelto_Chunk_Memory_Stream xWrite(256, true);
        xWrite << uVersion << 0.75f << false << 0.125f << true;
        // These seven floats are 2 to 8: two values, the four channels of a colour, and one more
        // value.
        for (int i = 0; i < 7; ++i)
            xWrite << 2.0f + (float)i;
        xWrite << true;
        for (int i = 0; i < 5; ++i)
            xWrite << 10.0f + (float)i;
        if (uVersion >= 1)
        {
            xWrite << true;
            for (int i = 0; i < 8; ++i)
                xWrite << 20.0f + (float)i;
        }
        if (uVersion >= 2)
            xWrite << true;
        // The length is the write position, so the read stream ends exactly where the data does.
        // That lets the check for zero bytes left catch a field that wasn't read.
        Kelto_Chunk_Memory_Stream xRead(xWrite.GetPosition(), (const void*)xWrite.GetBuffer());
        Kelto_TextEffectParameters x;
        x.Read(xRead);
        EXPECT_EQ(xRead.GetBytesLeft(), 0u);

        // Starts from the defaults and sets only what the version carries, so the comparison also
        // covers fields absent from the stream.
        Kelto_TextEffectParameters xExpected;
        xExpected.m_fGeneralValue = 0.75f;
        xExpected.m_bSecondEffect = false;
        xExpected.m_fSecondEffectSize = 0.125f;
        xExpected.m_bThirdEffect = true;
        xExpected.m_afThirdEffectValues[0] = 2.0f;
        xExpected.m_afThirdEffectValues[1] = 3.0f;
        xExpected.m_xThirdEffectColour = Kelto_RGBA(4.0f, 5.0f, 6.0f, 7.0f);
        xExpected.m_fThirdEffectValue = 8.0f;
        xExpected.m_bFirstEffect = true;
        xExpected.m_fFirstEffectSize = 10.0f;
        xExpected.m_xFirstEffectColour = Kelto_RGBA(11.0f, 12.0f, 13.0f, 14.0f);
        if (uVersion >= 1)
        {
            xExpected.m_bFourthEffect = true;
            for (int i = 0; i < 4; ++i)
                xExpected.m_afFourthEffectValues[i] = 20.0f + (float)i;
            xExpected.m_xFourthEffectColour = Kelto_RGBA(24.0f, 25.0f, 26.0f, 27.0f);
        }
        else
        {
            EXPECT_EQ(x.m_afFourthEffectValues[3], 0.6f);
            EXPECT_EQ(x.m_xFourthEffectColour.a, 1.0f);
        }
        xExpected.m_bFifthEffect = uVersion >= 2;
        EXPECT_TRUE(x == xExpected);

        // Installing a block copies every field.
        Kelto_TextEffectParameters::GetCurrent() = x;
        EXPECT_TRUE(Kelto_TextEffectParameters::GetCurrent() == x);
        Kelto_TextEffectParameters xCopy(x);
        EXPECT_TRUE(xCopy == x);
        // One changed array element must break equality, and it must not reach back into x.
        xCopy.m_afFourthEffectValues[2] += 1.0f;
        EXPECT_FALSE(xCopy == x);
    }
}

// Read relies on these values, because a field missing from an older block keeps its default.
TEST(TextEffectParameters, DefaultsAreTheElementsOwn)
{
    const Kelto_TextEffectParameters x;
    EXPECT_FALSE(x.m_bFirstEffect);
    EXPECT_TRUE(x.m_bSecondEffect);
    EXPECT_FALSE(x.m_bThirdEffect);
    EXPECT_EQ(x.m_fSecondEffectSize, 0.05f);
    EXPECT_EQ(x.m_fFirstEffectSize, 0.015f);
    EXPECT_EQ(x.m_afThirdEffectValues[0], 0.3f);
    EXPECT_EQ(x.m_afThirdEffectValues[1], 0.5f);
    EXPECT_EQ(x.m_fThirdEffectValue, 1.0f);
    EXPECT_EQ(x.m_fGeneralValue, 0.5f);
    EXPECT_EQ(x.m_afFourthEffectValues[2], 0.3f);
    EXPECT_EQ(x.m_xFirstEffectColour.a, 1.0f);
    EXPECT_EQ(x.m_xThirdEffectColour.r, 0.0f);
}
