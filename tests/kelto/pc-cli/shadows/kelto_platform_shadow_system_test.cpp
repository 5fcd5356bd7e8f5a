/*
 * Pins the serialised form of the shadow settings record: a version word followed by the settings,
 * moved through memory streams. Expected bytes are built by hand from words and float bit patterns
 * and compared with what reading and writing produce. The cases cover an older version, a newer
 * one, a truncated record and the values of the default instance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/pc-cli/shadows/kelto_platform_shadow_system.h"
#include "support/kelto_test_asserts.h"

namespace
{

std::vector<u8> Words(std::initializer_list<u32> auWords)
{
    std::vector<u8> aucBytes(auWords.size() * 4);
    size_t u = 0;
    for (u32 uWord : auWords)
    {
        // Low byte first, so 0x11223344 becomes 44 33 22 11 whatever the byte order of the host.
        for (int i = 0; i < 4; ++i)
            aucBytes[u++] = (u8)(uWord >> (8 * i));
    }
    return aucBytes;
}

u32 Bits(float f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(PlatformShadowSettingsTest, AVersionZeroRecordIsWrittenBackAsVersionOne)
{
    const std::vector<u8> aucOld = Words({0, 7, Bits(80.0f), Bits(2.5f), 0xABCDEF01u});
    Kelto_Chunk_Memory_Stream xIn((u32)aucOld.size(), (const void*)aucOld.data());
    Kelto_Platform_ShadowSettings xSettings;
    ASSERT_TRUE(xSettings.ReadFromChunkStream(xIn));
    // Three settings read; the word after them is not part of the record.
    EXPECT_EQ(xIn.GetPosition(), 16u);
    EXPECT_EQ(xSettings.m_uFirst, 7u);
    EXPECT_EQ(xSettings.m_fSecond, 80.0f);
    EXPECT_EQ(xSettings.m_fThird, 2.5f);
    // A version zero record carries no fourth setting, so reading supplies 1.0, not the 0.0 that
    // the default instance holds.
    EXPECT_EQ(xSettings.m_fFourth, 1.0f);

    Kelto_Chunk_Memory_Stream xOut(64, true);
    xSettings.WriteToChunkStream(xOut);
    // Four bytes more than were consumed above, because the fourth setting is now stored too.
    ASSERT_EQ(xOut.GetPosition(), 20u);
    EXPECT_EQ(std::memcmp(xOut.GetBuffer(), Words({1, 7, Bits(80.0f), Bits(2.5f), Bits(1.0f)}).data(), 20), 0);
}

TEST(PlatformShadowSettingsTest, NewerVersionsAreReportedAndReadAsTheCurrentOne)
{
    Kelto_TestAssertCapture xAsserts;
    const std::vector<u8> aucNew = Words({3, 1, Bits(1.0f), Bits(2.0f), Bits(3.0f)});
    Kelto_Chunk_Memory_Stream xIn((u32)aucNew.size(), (const void*)aucNew.data());
    Kelto_Platform_ShadowSettings xSettings;
    ASSERT_TRUE(xSettings.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xAsserts.Has("Unknown chunk version!"));
    EXPECT_EQ(xSettings.m_fFourth, 3.0f);

    // A record cut short is not taken as complete.
    const std::vector<u8> aucShort = Words({1, 1, Bits(1.0f)});
    // Twelve bytes hold the version and two settings, where a version one record needs 20.
    Kelto_Chunk_Memory_Stream xShort((u32)aucShort.size(), (const void*)aucShort.data());
    EXPECT_FALSE(xSettings.ReadFromChunkStream(xShort));
}

TEST(PlatformShadowSettingsTest, TheDefaultInstance)
{
    const Kelto_Platform_ShadowSettings& rxDefault = Kelto_Platform_ShadowSettings::GetDefault();
    EXPECT_EQ(rxDefault.m_uFirst, 0u);
    EXPECT_EQ(rxDefault.m_fSecond, 150.0f);
    EXPECT_EQ(rxDefault.m_fThird, 0.0f);
    EXPECT_EQ(rxDefault.m_fFourth, 0.0f);
}
} // namespace
