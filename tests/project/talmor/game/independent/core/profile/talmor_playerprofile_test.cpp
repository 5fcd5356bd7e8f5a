/*
 * Reads player profiles from hand-written bytes and checks how record versions and out-of-range
 * values are treated, then writes a profile and reads it back. The byte order in the tests mirrors
 * the stream: profile version, flags if the version has them, then the general, sound, display,
 * control and statistics records.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
void ReadPlayerProfileBytes(Talmor_PlayerProfile& rxProfile, const Kelto_TestBytes& b)
{
    Kelto_Chunk_Memory_Stream x((u32)b.Size(), static_cast<const void*>(b.Get().data()));
    rxProfile.ReadFromChunkStream(x);
}
} // namespace

TEST(TalmorPlayerProfile, VersionsOfTheProfileAndItsRecords)
{
    Kelto_TestAssertCapture xAsserts;
    Talmor_PlayerProfile xProfile;
    // Both values are the opposite of what the zero bytes below would give, so a read that should
    // not happen would show.
    xProfile.m_bSavedFlagA = true;
    xProfile.GetGeneralGameSettings().m_bShakes = false;

    // Below 100000 nothing is read; an unknown newer version reads nothing either.
    ReadPlayerProfileBytes(xProfile, Kelto_TestBytes().U32(99999).U8(0).U8(0));
    EXPECT_TRUE(xProfile.m_bSavedFlagA);
    // 100002 is read in the next test, so 100003 is the first version past it. Had the zero byte
    // been taken as a flag, m_bSavedFlagA would now be false.
    ReadPlayerProfileBytes(xProfile, Kelto_TestBytes().U32(100003).U8(0));
    EXPECT_TRUE(xProfile.m_bSavedFlagA);
    EXPECT_TRUE(xAsserts.Has("Unhandled profile Settings Cloud Version."));

    // 100000 has no flags; a general record of version 13 reads only the subtitles flag, and an
    // unknown sound record version stops the read: display and controls keep their values.
    Talmor_PlayerProfile_DisplaySettings xDisplay;
    xDisplay.m_fValue = 0.25f;
    xProfile.SetDisplaySettings(xDisplay);
    // General version 13 is followed by its one subtitles byte, then sound version 77 ends the
    // read. The 1 and 0.9 after it are not reached, so the display value stays 0.25.
    ReadPlayerProfileBytes(xProfile, Kelto_TestBytes().U32(100000).U32(13).U8(0).U32(77).S32(1).F32(0.9f));
    EXPECT_TRUE(xProfile.m_bSavedFlagA);
    EXPECT_FALSE(xProfile.GetGeneralGameSettings().m_bSubtitles);
    EXPECT_FALSE(xProfile.GetGeneralGameSettings().m_bShakes);
    EXPECT_EQ(0.25f, xProfile.GetDisplaySettings().m_fValue);
    EXPECT_TRUE(xAsserts.Has("Unhandled Game Sound Options Cloud Version."));
}

TEST(TalmorPlayerProfile, SoundCountAndSensitivityLimits)
{
    Talmor_PlayerProfile xProfile;
    Kelto_TestBytes b;
    b.U32(100002).U8(1).U8(1);
    // A general record of version 12 adds no bytes here; next come sound version 2 and its count
    // of six values.
    b.U32(12).U32(2).U8(6);
    for (u32 u = 0; u < 6; ++u)
        b.F32(0.1f * (float)(u + 1));
    b.S32(3).F32(0.75f);
    // Control version 3, scheme 2, inverted look, then two sensitivities. The first, 5.0, is out
    // of range and is expected back as 0.5; the second, 0.3, is kept.
    b.S32(3).S32(2).U8(1).F32(5.0f).F32(0.3f);
    b.U32(7); // statistics record of an unknown version: zeros
    Kelto_TestAssertCapture xAsserts;
    ReadPlayerProfileBytes(xProfile, b);
    EXPECT_TRUE(xProfile.m_bSavedFlagB);
    // Index 3 is the fourth value written: 0.1 * 4 = 0.4.
    EXPECT_FLOAT_EQ(0.4f, xProfile.GetSoundSettings()[3]);
    EXPECT_EQ(0.75f, xProfile.GetDisplaySettings().m_fValue);
    EXPECT_EQ(2, xProfile.GetControlSettings().iControlScheme);
    EXPECT_TRUE(xProfile.GetControlSettings().bInvertLook);
    EXPECT_EQ(0.5f, xProfile.GetControlSettings().fFirstSensitivity);
    EXPECT_FLOAT_EQ(0.3f, xProfile.GetControlSettings().fSecondSensitivity);
}

TEST(TalmorPlayerProfile, WrittenProfileReadsBack)
{
    Talmor_PlayerProfile xProfile;
    xProfile.ResetToDefaults();
    xProfile.GetGeneralGameSettings().FindBottle(3);
    xProfile.GetGeneralGameSettings().SetLevelHighestScore(10, 777);
    xProfile.GetLifetimeStats().SetStat(7, 12);
    xProfile.m_bSavedFlagB = true;
    Kelto_Chunk_Memory_Stream x(256, true);
    xProfile.WriteToChunkStream(x);
    EXPECT_LT(x.GetPosition(), Talmor_PlayerProfile::PADDED_SAVE_DATA_SIZE);
    Talmor_PlayerProfile xRead;
    // The input is exactly as long as what was written, with no padding to hide a reader that
    // takes too much.
    Kelto_Chunk_Memory_Stream xIn(x.GetPosition(), static_cast<const void*>(x.GetBuffer()));
    xRead.ReadFromChunkStream(xIn);
    EXPECT_TRUE(xRead.GetGeneralGameSettings() == xProfile.GetGeneralGameSettings());
    EXPECT_EQ(12, xRead.GetLifetimeStats().GetStat(7));
    EXPECT_TRUE(xRead.m_bSavedFlagB);
    // Equal positions mean that the reader consumed every byte written; a field missing on either
    // side would shift one of them.
    EXPECT_EQ(x.GetPosition(), xIn.GetPosition());
}
