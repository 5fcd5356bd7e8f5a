/*
 * Checks how a light description is read, written and copied. Distinct fills a description with
 * known values, Record lays them out as the bytes of a chosen version, and Load reads those bytes
 * back. Load also demands that the reader stop exactly at the end, so a layout that differs by one
 * word fails even where no field check notices. The tests then compare fields that older layouts
 * lack, store in another unit or derive from a neighbour. The last test does the same for the
 * shadow record, which carries its own version number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_description.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/dynamiclight/kelto_dynamiclight_test_support.h"

using namespace kelto_dynamiclight_test;

namespace
{
typedef Kelto_DynamicLight_Description Desc;
const f32 fDEG = Kelto_Maths::DegreesToRadians;

// A mismatch in the position is an EXPECT, so d is still returned and the caller's field checks
// show where the reading went astray.
Desc Load(const std::vector<u8>& auc, u32 uVersion)
{
    Desc d;
    Kelto_Chunk_Memory_Stream x((u32)auc.size(), (const void*)auc.data());
    d.ReadFromChunkStream(x, uVersion);
    EXPECT_EQ(x.GetPosition(), (u32)auc.size()) << "version " << uVersion;
    return d;
}

// Every field given a value of its own.
Desc Distinct()
{
    Desc d;
    d.m_iKind = Desc::KIND_SPOTLIGHT;
    d.m_uFlags = 0x2 | 0x80 | 0x800;
    d.m_xPosition = Kelto_Vector_3(1, 2, 3);
    d.m_fDistanceFadeStart = 50;
    d.m_fDistanceFadeLength = 5;
    d.m_abOscillate[1] = true;
    // These are exact binary fractions, so tests can compare them with EXPECT_EQ after a trip
    // through the stream.
    d.m_xAngularSpeed = Kelto_Euler_3(0.5f, 0.25f, 0.125f);
    d.m_xSwingAmplitude = Kelto_Euler_3(0.75f, 0.5f, 0.25f);
    d.m_fRotationTimeOffset = 2;
    d.m_fRange = 7;
    d.m_xCustomVolume = Kelto_Bounding_Box(-1, 1, -2, 2, -3, 3);
    // A unit quaternion: 0.6 squared plus 0.8 squared is 0.36 + 0.64 = 1.
    d.m_xCustomVolumeOrientation = Kelto_Quat(0, 0.6f, 0, 0.8f);
    d.m_fSegmentInnerAngle = 1;
    d.m_fSegmentOuterAngle = 2;
    d.m_uOmniTextureA = 11;
    d.m_uOmniTextureB = 12;
    d.m_fOmniTextureParameter = 3;
    d.m_uProjectorTexture = 13;
    d.m_uProjectorSecondTexture = 14;
    // The two projector values must differ: for records without the second one, a test tells by 6
    // or 8 which of them the reader used.
    d.m_fProjectorValueA = 6;
    d.m_fProjectorValueB = 8;
    d.m_fNearDistance = 0.5f;
    d.m_fFarDistance = 30;
    d.m_fFieldOfView = 0.9f;
    d.m_fInnerConeAngle = 0.3f;
    d.m_fOrthographicSize = 4;
    d.m_fAspectRatio = 1.5f;
    d.m_fTextureUSpeed = 0.1f;
    d.m_fTextureVSpeed = 0.2f;
    d.m_fTextureUAmplitude = 0.3f;
    d.m_fTextureVAmplitude = 0.4f;
    d.m_fAttenuationStart = 0.25f;
    d.m_fFalloffExponent = 2;
    d.m_fIntensity = 3;
    d.m_afColour[0] = 0.5f;
    d.m_afColour[1] = 0.25f;
    d.m_afColour[2] = 0.125f;
    d.m_fGraphPeriod = 4;
    d.m_fGraphTimeOffset = 1;
    d.m_xColourGraph.Initialise(16, Kelto_RGBA(1, 0, 0, 1), Kelto_RGBA(0, 0, 1, 0.5f), 0, 1);
    // Both minimums lie below their maximums, so the reader's raising of a too small maximum
    // leaves these values alone.
    d.m_fOffTimeMin = 0.5f;
    d.m_fOffTimeMax = 2;
    d.m_fOnTimeMin = 0.25f;
    d.m_fOnTimeMax = 3;
    d.m_uParentGuid = 6150;
    d.m_xParentOffset = Kelto_Vector_3(0, 1, 0);
    d.m_uParentNodeHash = 0x1234;
    d.m_uLightShaftGuid = 6151;
    d.m_xShadowParameters.m_uFlags = 0x12;
    d.m_xShadowParameters.m_afValues[0] = 0.5f;
    d.m_fCoronaSize = 2;
    d.m_uCoronaTexture = 15;
    d.m_fCoronaParameter = 0.75f;
    return d;
}
} // namespace

TEST(DynamicLightDescriptionTest, OlderVersionsKeepTheDefaultsOfFieldsTheyLack)
{
    const Desc xDefaults;
    // 0x1108 is the bits 0x1000, 0x100 and 0x8.
    EXPECT_EQ(xDefaults.m_uFlags, 0x1108u);
    EXPECT_EQ(xDefaults.m_uLightShaftGuid, 999u);
    EXPECT_EQ(xDefaults.m_xCustomVolume, Kelto_Bounding_Box()) << "unset";
    // Version 2 is the oldest layout that holds data. Distinct's values for the missing fields
    // never reach the bytes, so whatever d holds there comes from the reader or its defaults.
    const Desc d = Load(Record(Distinct(), 2), 2);
    EXPECT_EQ(d.m_iKind, Desc::KIND_SPOTLIGHT);
    EXPECT_EQ(d.m_fRange, 7.0f);
    EXPECT_FLOAT_EQ(d.m_xAngularSpeed.x, 0.5f * fDEG) << "version 2 stored degrees";
    EXPECT_EQ(d.m_fSegmentInnerAngle, xDefaults.m_fSegmentInnerAngle);
    EXPECT_EQ(d.m_fSegmentOuterAngle, xDefaults.m_fSegmentOuterAngle);
    EXPECT_EQ(d.m_uOmniTextureA, 0u);
    EXPECT_EQ(d.m_uOmniTextureB, 0u);
    // Distinct sets 3 here, so 5 can only be the default.
    EXPECT_EQ(d.m_fOmniTextureParameter, 5.0f);
    EXPECT_EQ(d.m_xCustomVolume, Kelto_Bounding_Box()) << "the box came with version 3";
    EXPECT_EQ(d.m_xCustomVolumeOrientation.y, 0.6f);
    EXPECT_EQ(d.m_uLightShaftGuid, 999u);
    EXPECT_EQ(d.m_fCoronaParameter, 0.0f);
    EXPECT_EQ(d.m_fTextureUSpeed, 0.0f);
    EXPECT_EQ(d.m_fTextureVAmplitude, 0.0f);
    EXPECT_EQ(d.m_uParentGuid, 6150u) << "fields after the skipped blocks are read in place";
    EXPECT_EQ(d.m_fCoronaSize, 2.0f);
    EXPECT_EQ(d.m_fGraphTimeOffset, 1.0f);
    EXPECT_EQ(d.m_xShadowParameters.m_afValues[0], 0.5f);

    // Versions 0 and 1 hold nothing at all.
    Kelto_Chunk_Memory_Stream xEmpty(4, true);
    Desc xNothing;
    xNothing.ReadFromChunkStream(xEmpty, 1);
    // Position 0 shows that not a single word was consumed, and the range is still its default of
    // 10.
    EXPECT_EQ(xEmpty.GetPosition(), 0u);
    EXPECT_EQ(xNothing.m_fRange, 10.0f);
}

// One description is stored in several versions, chosen on both sides of each change: units
// between 10 and 11, the second projector value between 12 and 13, shadow flags between 13 and 14,
// and the dropped filler words between 16 and 17. Version 8 is the first to store the segment
// angles.
TEST(DynamicLightDescriptionTest, VersionsDecideUnitsProjectorValuesAndShadowFlags)
{
    Desc d = Distinct();
    // The number 90 is stored unchanged in each version. Up to version 10 the reader takes it as
    // degrees and yields half pi; from 11 on it stays 90.
    d.m_xAngularSpeed = Kelto_Euler_3(90, 90, 90);
    d.m_fSegmentInnerAngle = 90;
    d.m_fFieldOfView = 90;
    // Distinct's own 0x12 would read the same in old and new versions. With 0xFF, versions before
    // 14 give 0x12 and later ones keep 0xFF.
    d.m_xShadowParameters.m_uFlags = 0xFF;
    // Both ranges are turned round on purpose: 3 to 1 is read as 3 to 3, and 2 to 0.5 as 2 to 2.
    d.m_fOffTimeMin = 3;
    d.m_fOffTimeMax = 1;
    d.m_fOnTimeMin = 2;
    d.m_fOnTimeMax = 0.5f;
    struct Case
    {
        u32 uVersion;
        f32 fSpeed, fSegment, fFieldOfView;
        f32 fProjectorB;
        u32 uShadowFlags;
    } axCases[] = {
        {8, Kelto_Maths::HalfPi, Kelto_Maths::HalfPi, Kelto_Maths::HalfPi, 6, 0x12},
        {10, Kelto_Maths::HalfPi, Kelto_Maths::HalfPi, Kelto_Maths::HalfPi, 6, 0x12},
        {11, 90, 90, 90, 6, 0x12},
        {12, 90, 90, 90, 6, 0x12},
        {13, 90, 90, 90, 8, 0x12},
        {14, 90, 90, 90, 8, 0xFF},
        {16, 90, 90, 90, 8, 0xFF},
        {17, 90, 90, 90, 8, 0xFF},
    };
    for (const Case& c : axCases)
    {
        const Desc x = Load(Record(d, c.uVersion), c.uVersion);
        EXPECT_FLOAT_EQ(x.m_xAngularSpeed.y, c.fSpeed) << c.uVersion;
        EXPECT_FLOAT_EQ(x.m_fSegmentInnerAngle, c.fSegment) << c.uVersion;
        EXPECT_FLOAT_EQ(x.m_fFieldOfView, c.fFieldOfView) << c.uVersion;
        // Before version 13 the record has no second projector value and the reader uses the
        // first, 6, in its place.
        EXPECT_EQ(x.m_fProjectorValueB, c.fProjectorB) << c.uVersion;
        EXPECT_EQ(x.m_xShadowParameters.m_uFlags, c.uShadowFlags) << c.uVersion;
        EXPECT_EQ(x.m_fOffTimeMax, 3.0f) << "a maximum below its minimum is raised";
        EXPECT_EQ(x.m_fOnTimeMax, 2.0f);
        EXPECT_EQ(x.m_uLightShaftGuid, 6151u) << c.uVersion;
        EXPECT_EQ(x.m_fTextureVAmplitude, 0.4f) << c.uVersion;
    }
}

TEST(DynamicLightDescriptionTest, TheCurrentVersionRoundTripsAndCopyKeepsOnlyTheKnownFlags)
{
    Desc d = Distinct();
    // The stream keeps all six bits, while Copy keeps only 0x2, 0x4000 and 0x10000 and drops 0x1,
    // 0x2000 and 0x20000.
    d.m_uFlags = 0x1 | 0x2 | 0x2000 | 0x4000 | 0x10000 | 0x20000;
    Kelto_Chunk_Memory_Stream x(256, true);
    d.WriteToChunkStream(x);
    const std::vector<u8> auc(x.GetBuffer(), x.GetBuffer() + x.GetPosition());
    // The writer takes no version, so its layout has to be the one the reader expects for 17, down
    // to the last byte.
    const Desc r = Load(auc, 17);
    EXPECT_EQ(r.m_uFlags, d.m_uFlags);
    EXPECT_EQ(r.m_abOscillate[1], true);
    EXPECT_EQ(r.m_abOscillate[0], false);
    EXPECT_EQ(r.m_xAngularSpeed.z, 0.125f);
    EXPECT_EQ(r.m_xCustomVolume.GetMax(), Kelto_Vector_3(1, 2, 3));
    EXPECT_EQ(r.m_fProjectorValueB, 8.0f);
    EXPECT_EQ(r.m_fInnerConeAngle, 0.3f);
    EXPECT_EQ(r.m_uParentNodeHash, 0x1234u);
    EXPECT_EQ(r.m_fCoronaParameter, 0.75f);
    EXPECT_EQ(r.m_afColour[2], 0.125f);
    EXPECT_EQ(r.m_fOnTimeMax, 3.0f);
    EXPECT_EQ(r.m_xShadowParameters, d.m_xShadowParameters);
    EXPECT_EQ(r.m_xColourGraph.Evaluate(1.0f).b, 1.0f);
    EXPECT_EQ(r.m_xColourGraph.Evaluate(0.0f).r, 1.0f);
    // Written again, the record is the same bytes.
    Kelto_Chunk_Memory_Stream xAgain(256, true);
    r.WriteToChunkStream(xAgain);
    // Comparing bytes also covers fields without a check above: a value lost or swapped in reading
    // would be written back differently.
    EXPECT_EQ(std::vector<u8>(xAgain.GetBuffer(), xAgain.GetBuffer() + xAgain.GetPosition()), auc);

    Desc xCopy;
    xCopy.Copy(d);
    EXPECT_EQ(xCopy.m_uFlags, 0x2u | 0x4000u | 0x10000u);
    EXPECT_EQ(xCopy.m_uLightShaftGuid, 6151u);
    EXPECT_EQ(xCopy.m_xColourGraph.Evaluate(1.0f).a, 0.5f);
}

TEST(DynamicLightDescriptionTest, ShadowRecordsOfVersionZeroTakeTheirFourthWordAsOne)
{
    Kelto_Chunk_Memory_Stream x(64, true);
    // The old record is four words: version, flags and two values. The newer one follows directly,
    // so its version word is found only if the first read consumes exactly those four.
    x << 0u << 0x12u << 0.25f << 0.5f;
    x << 2u << 0x2u << 0.0f << 0.0f << 0.0f;
    Kelto_Chunk_Memory_Stream xIn(x.GetPosition(), (const void*)x.GetBuffer());
    Kelto_ShadowParameters xOld;
    // Preset to 7 so that the 1 below must have been stored by the reader and not left over.
    xOld.m_afValues[2] = 7.0f;
    ASSERT_TRUE(xOld.ReadFromChunkStream(xIn));
    EXPECT_EQ(xOld.m_uFlags, 0x12u);
    EXPECT_EQ(xOld.m_afValues[1], 0.5f);
    EXPECT_EQ(xOld.m_afValues[2], 1.0f);
    // The capture has to exist before the failing read, or the assert would go unrecorded.
    Kelto_TestAssertCapture xCapture;
    Kelto_ShadowParameters xNewer;
    EXPECT_FALSE(xNewer.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xCapture.Has("Unknown chunk version!"));
    // The rejected record holds flags 0x2; 0 shows that they were not taken over.
    EXPECT_EQ(xNewer.m_uFlags, 0u);
}
