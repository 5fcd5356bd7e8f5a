/*
 * Checks the small records that effect volumes are built from: fog parameters, particle volumes
 * and HDR settings. Fog and particle volumes are written to a memory stream, measured, read into a
 * fresh object and compared. Refused input must be reported and must leave the object's values as
 * they were.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/camera/kelto_hdr_settings.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/rendering/kelto_fog.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_volume.h"
#include "support/kelto_test_asserts.h"

namespace
{
template <class F> std::vector<u8> Written(F fnWrite)
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    fnWrite(xStream);
    // The bytes are cut at the write position, so unused buffer space never enters a size or a
    // comparison.
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

Kelto_Fog_Parameters DistinctFog()
{
    // Start and end differ from the defaults of 25 and 250, so a read that did nothing would show.
    // The range of 20 gives an inverse of 1 / 20 = 0.05.
    Kelto_Fog_Parameters x;
    x.SetColour(Kelto_RGBA(0.5f, 0.25f, 1.0f, 1.0f));
    x.SetStart(10.0f);
    x.SetEnd(30.0f);
    x.SetMaxDensity(0.75f);
    x.SetBlendFactor(0.5f);
    return x;
}
} // namespace

TEST(FogParameters, DefaultsAndTheStreamFormGoRound)
{
    const Kelto_Fog_Parameters xDefault;
    EXPECT_EQ(xDefault.GetStart(), 25.0f);
    EXPECT_EQ(xDefault.GetEnd(), 250.0f);
    EXPECT_FLOAT_EQ(xDefault.GetInverseRange(), 1.0f / 225.0f);
    EXPECT_EQ(xDefault.GetPackedColour(), 0x00FFFFFFu);
    EXPECT_FALSE(xDefault.GetUseCurve());

    const Kelto_Fog_Parameters x = DistinctFog();
    const std::vector<u8> auc = Written([&](Kelto_Chunk_Stream& s) { x.Write(s); });
    // version, colour, start, end, density, blend, inverse range, packed colour, flag, point, flag
    EXPECT_EQ(auc.size(), 4u + 16 + 4 * 6 + 1 + 8 + 1);
    Kelto_Fog_Parameters xRead;
    Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), (const void*)auc.data());
    ASSERT_TRUE(xRead.Read(xIn));
    EXPECT_EQ(xIn.GetPosition(), auc.size());
    // Writing the object again and comparing the 54 bytes covers all stored fields at once,
    // including those with no check of their own here.
    EXPECT_EQ(Written([&](Kelto_Chunk_Stream& s) { xRead.Write(s); }), auc);
    EXPECT_FLOAT_EQ(xRead.GetInverseRange(), 0.05f);

    Kelto_Fog_Parameters xCopy;
    xCopy = xRead;
    EXPECT_EQ(Written([&](Kelto_Chunk_Stream& s) { xCopy.Write(s); }), auc);
}

TEST(FogParameters, ANewerVersionFailsAndLeavesTheParameters)
{
    std::vector<u8> auc = Written([&](Kelto_Chunk_Stream& s) { DistinctFog().Write(s); });
    // The version is stored low byte first, so changing byte 0 is enough to make it 2.
    auc[0] = 2;
    Kelto_Fog_Parameters x;
    Kelto_TestAssertCapture xCapture;
    Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), (const void*)auc.data());
    EXPECT_FALSE(x.Read(xIn));
    EXPECT_TRUE(xCapture.Has("Unknown chunk version 2 for Kelto_Fog_Parameters"));
    // Still the default of 25 and not the 10 in the bytes: the version is checked before any field
    // is stored.
    EXPECT_EQ(x.GetStart(), 25.0f);
}

TEST(FogParameters, TheBlendFactorIsHeldToItsRange)
{
    Kelto_Fog_Parameters x;
    Kelto_TestAssertCapture xCapture;
    x.SetBlendFactor(1.5f);
    EXPECT_EQ(x.GetBlendFactor(), 1.0f);
    x.SetBlendFactor(-0.5f);
    EXPECT_EQ(x.GetBlendFactor(), 0.0f);
    EXPECT_TRUE(xCapture.Has("Invalid blend factor"));
}

TEST(PFXVolume, EachTypeCarriesItsParameters)
{
    // Eight bytes of type and flags come first, then what the type needs: 24 bytes hold six
    // floats, and 4, 8 or 12 bytes hold one, two or three.
    struct Case
    {
        u32 uType;
        u32 uBytes;
    } axCases[] = {{0, 8}, {1, 8 + 24}, {2, 8 + 4}, {3, 8 + 12}, {4, 8 + 8}, {5, 8 + 12}};
    for (const Case& c : axCases)
    {
        Kelto_PFX_Volume x;
        x.m_uType = c.uType;
        x.m_uFlags = 3;
        x.m_xBox = Kelto_Bounding_Box(1, 2, 3, 4, 5, 6);
        x.m_afParameters[0] = 7;
        x.m_afParameters[1] = 8;
        x.m_afParameters[2] = 9;
        const std::vector<u8> auc = Written([&](Kelto_Chunk_Stream& s) { x.Write(s); });
        EXPECT_EQ(auc.size(), c.uBytes) << c.uType;
        Kelto_PFX_Volume xRead;
        Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), (const void*)auc.data());
        EXPECT_TRUE(xRead.Read(xIn)) << c.uType;
        EXPECT_EQ(xIn.GetPosition(), c.uBytes) << c.uType;
        // The box and all three parameters are set for each type, but type 0 stores neither.
        // Equality must therefore ignore values the type does not carry.
        EXPECT_TRUE(xRead == x) << c.uType;
    }
    // Type 6 and flags 1, followed by the bytes of 1.0f. That float must stay unread, and the type
    // must stay 0 although 6 was read.
    const std::vector<u8> aucUnknown = {6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F};
    Kelto_PFX_Volume xRead;
    Kelto_TestAssertCapture xCapture;
    Kelto_Chunk_Memory_Stream xIn((u32)aucUnknown.size(), (const void*)aucUnknown.data());
    EXPECT_FALSE(xRead.Read(xIn));
    EXPECT_TRUE(xCapture.Has("Unknown volume type"));
    EXPECT_EQ(xIn.GetPosition(), 8u) << "no parameters are read";
    EXPECT_EQ(xRead.m_uType, 0u);
}

TEST(HDRSettings, TheConstructorGivesTheCameraDefaults)
{
    Kelto_HDR_Settings x;
    // Spoils one value first, so that the 0.18 below can come from nothing but SetDefaults.
    x.afValue5To11[0] = 7.0f;
    x.SetDefaults();
    EXPECT_EQ(x.afMeteringRect[0], -0.9f);
    EXPECT_EQ(x.afValue5To11[0], 0.18f);
    EXPECT_EQ(x.afValue5To11[3], 10.0f);
    EXPECT_TRUE(x.bValue12 && x.bValue13);
    EXPECT_EQ(x.afValue14To16[2], 0.6f);
    EXPECT_EQ(x.iValue17, 6);
    EXPECT_EQ(x.fValue18, 0.85f);
}
