/*
 * Builds test input by writing the fields in stored order and asking, wherever layouts differ,
 * whether the given version had that field. The order of the statements is the format, so a field
 * moved here no longer matches the reader. The result is meant to be read with the same version
 * number, from 2 upwards, because the reader consumes nothing for version 1.
 */
#ifndef KELTO_DYNAMICLIGHT_TEST_SUPPORT_H
#define KELTO_DYNAMICLIGHT_TEST_SUPPORT_H

// Writes a light description as a writer of an older version stored it.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_description.h"

namespace kelto_dynamiclight_test
{
// A record as a writer of the given version stored it, from the fields of d; angles that
// version stored in degrees are given here in degrees. Skipped blocks hold junk.
inline std::vector<u8> Record(const Kelto_DynamicLight_Description& d, u32 uVersion)
{
    Kelto_Chunk_Memory_Stream x(256, true);
    x << d.m_iKind << d.m_uFlags << d.m_xPosition << d.m_xOrientation << d.m_fDistanceFadeStart
      << d.m_fDistanceFadeLength;
    // Up to version 10 each axis has its own group of flag, speed and swing; later the flags share
    // one word. With only axis 1 oscillating, the old flags are 0, 1, 0 and the new word is 2.
    if (uVersion <= 10)
    {
        const f32 afSpeed[3] = {d.m_xAngularSpeed.x, d.m_xAngularSpeed.y, d.m_xAngularSpeed.z};
        const f32 afSwing[3] = {d.m_xSwingAmplitude.x, d.m_xSwingAmplitude.y, d.m_xSwingAmplitude.z};
        for (u32 u = 0; u < 3; ++u)
            x << (s32)(d.m_abOscillate[u] ? 1 : 0) << afSpeed[u] << afSwing[u];
    }
    else
        x << (u32)((d.m_abOscillate[0] ? 1 : 0) | (d.m_abOscillate[1] ? 2 : 0) | (d.m_abOscillate[2] ? 4 : 0))
          << d.m_xAngularSpeed << d.m_xSwingAmplitude;
    x << d.m_fRotationTimeOffset << d.m_fRange;
    if (uVersion >= 8)
        x << d.m_fSegmentInnerAngle << d.m_fSegmentOuterAngle;
    // Version 9 has the first omni texture only; the second and the parameter came with 10.
    if (uVersion >= 9)
    {
        x.WriteStringObject(Kelto_String("omni_a"));
        x << d.m_uOmniTextureA;
    }
    if (uVersion >= 10)
    {
        x.WriteStringObject(Kelto_String("omni_b"));
        x << d.m_uOmniTextureB << d.m_fOmniTextureParameter;
    }
    if (uVersion >= 3)
        x << d.m_xCustomVolume;
    x << d.m_xCustomVolumeOrientation << d.m_uProjectorTexture << d.m_uProjectorSecondTexture << d.m_fProjectorValueA;
    if (uVersion >= 13)
        x << d.m_fProjectorValueB;
    x << d.m_fNearDistance << d.m_fFarDistance;
    // A reader that failed to skip this word would take it for the field of view.
    if (uVersion <= 16)
        x << 0xDEADBEEFu;
    x << d.m_fFieldOfView << d.m_fInnerConeAngle << d.m_fOrthographicSize << d.m_fAspectRatio << d.m_uParentGuid
      << d.m_xParentOffset << d.m_uParentNodeHash;
    if (uVersion >= 7)
        x << d.m_uLightShaftGuid;
    // This filler comes just before the corona size and ends with version 13, earlier than the
    // others.
    if (uVersion <= 13)
        x << 0xDEADBEEFu;
    x << d.m_fCoronaSize << d.m_uCoronaTexture;
    if (uVersion >= 6)
        x << d.m_fCoronaParameter;
    x << d.m_fAttenuationStart << d.m_fFalloffExponent << d.m_fIntensity << d.m_afColour[0] << d.m_afColour[1]
      << d.m_afColour[2] << d.m_fGraphPeriod << d.m_fGraphTimeOffset << d.m_fOffTimeMin << d.m_fOffTimeMax
      << d.m_fOnTimeMin << d.m_fOnTimeMax;
    if (uVersion >= 4)
        x << d.m_fTextureUSpeed << d.m_fTextureVSpeed << d.m_fTextureUAmplitude << d.m_fTextureVAmplitude;
    // Six words, 24 bytes, that versions 4 and 17 do not have.
    if (uVersion >= 5 && uVersion <= 16)
        for (int i = 0; i < 6; ++i)
            x << 0xDEADBEEFu;
    for (const char* sz : {"one", "two", "three"})
        x.WriteStringObject(Kelto_String(sz));
    // These three write themselves without being told uVersion, so their layout is the same
    // whatever version is asked for.
    d.m_xColourGraph.WriteToChunkStream(x);
    d.m_xFlickerGraph.WriteToChunkStream(x);
    d.m_xShadowParameters.WriteToChunkStream(x);
    // Only the bytes up to the position belong to the record.
    return std::vector<u8>(x.GetBuffer(), x.GetBuffer() + x.GetPosition());
}

} // namespace kelto_dynamiclight_test

#endif
