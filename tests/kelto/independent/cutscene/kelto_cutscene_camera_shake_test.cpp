/*
 * Round-trips a camera shake through an in-memory chunk stream and checks the values a fresh one
 * starts with. One object writes, the stream is rewound, and a second object reads, so both sides
 * must agree on field order.
 */
#include "kelto/independent/cutscene/kelto_cutscene_camera_shake.h"

#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"

// The writer's form (version 2, the whole flags word, z before y) reads back as written.
TEST(CutsceneCameraShake, TheWrittenStreamReadsBackWhole)
{
    Kelto_Cutscene_CameraShake xShake;
    xShake.m_fFrequency = 6.0f;
    xShake.m_fAmplitudeX = 0.5f;
    xShake.m_fAmplitudeY = 0.25f;
    xShake.m_fAmplitudeZ = 0.125f;
    xShake.m_fSpeedScale = 3.0f;
    xShake.m_fMinimumScale = 0.4f;
    xShake.m_uFlags = 0x5;
    Kelto_Chunk_Memory_Stream xStream(64, true);
    xShake.WriteToChunkStream(xStream);
    // Eight four-byte words: the version, the flags and six floats, 8 * 4 = 32.
    EXPECT_EQ(xStream.GetPosition(), 32u);
    xStream.SetPosition(0);
    Kelto_Cutscene_CameraShake xRead;
    xRead.ReadFromChunkStream(xStream);
    EXPECT_EQ(xStream.GetPosition(), 32u);
    EXPECT_EQ(xRead.m_uFlags, 0x5u);
    EXPECT_TRUE(xRead.IsEnabled());
    EXPECT_FLOAT_EQ(xRead.m_fFrequency, 6.0f);
    // Y and Z hold different values, 0.25 and 0.125, so reading them in swapped order fails here.
    EXPECT_FLOAT_EQ(xRead.m_fAmplitudeY, 0.25f);
    EXPECT_FLOAT_EQ(xRead.m_fAmplitudeZ, 0.125f);
    EXPECT_FLOAT_EQ(xRead.m_fMinimumScale, 0.4f);
}

TEST(CutsceneCameraShake, DefaultsAreTheAuthoredOnes)
{
    const Kelto_Cutscene_CameraShake x;
    EXPECT_FALSE(x.IsEnabled());
    EXPECT_FLOAT_EQ(x.m_fFrequency, 4.0f);
    EXPECT_FLOAT_EQ(x.m_fAmplitudeX, 0.1f);
    EXPECT_FLOAT_EQ(x.m_fAmplitudeZ, 0.05f);
    EXPECT_FLOAT_EQ(x.m_fSpeedScale, 1.0f);
    EXPECT_FLOAT_EQ(x.m_fMinimumScale, 0.2f);
}
