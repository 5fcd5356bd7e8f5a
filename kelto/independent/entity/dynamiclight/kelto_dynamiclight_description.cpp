/*
 * Holds the settings of a dynamic light and moves them between objects and chunk streams. The
 * constructor fills in defaults, Copy duplicates a description while filtering its flags, and the
 * read and write methods turn it into a flat sequence of fields and back. The stream carries no
 * field names or sizes, so reader and writer must agree exactly on order. The reader also takes a
 * version number and uses it to step over retired data, convert units and fill gaps, while the
 * writer emits a single layout, the one the reader expects for version 17 and above.
 */
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_description.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_maths.h"

namespace
{
// Angles are held in radians; this factor converts the defaults below and the degree values found
// in streams up to version 10.
const f32 fDEGREES = Kelto_Maths::DegreesToRadians;
const u32 uGRAPH_SAMPLES = 16;
// Starting value for both the parent and the light shaft GUID, so a new description refers to
// neither. Zero is not the marker here.
const u32 uNO_GUID = 999;

// Steps over retired bytes, limited to what is left in the stream: asked for 24 with 10 remaining,
// it moves 10.
void Skip(Kelto_Chunk_Stream& xStream, u32 uBytes)
{
    if (uBytes > xStream.GetBytesLeft())
        uBytes = xStream.GetBytesLeft();
    xStream.Skip(uBytes);
}
} // namespace

// These defaults matter beyond new lights, because the reader leaves some fields untouched when an
// older stream lacks them. The shadow parameters are not listed and so get their own default
// constructor.
Kelto_DynamicLight_Description::Kelto_DynamicLight_Description()
    : m_iKind(KIND_OMNI), m_uFlags(DEFAULT_FLAGS), m_xPosition(0.0f, 0.0f, 0.0f),
      m_xOrientation(Kelto_Maths::IdentityMatrix3x3), m_fDistanceFadeStart(100.0f), m_fDistanceFadeLength(10.0f),
      m_abOscillate{false, false, false}, m_xAngularSpeed(10.0f * fDEGREES, 10.0f * fDEGREES, 10.0f * fDEGREES),
      m_xSwingAmplitude(10.0f * fDEGREES, 10.0f * fDEGREES, 10.0f * fDEGREES), m_fRotationTimeOffset(0.0f),
      m_fRange(10.0f), m_xCustomVolume(), m_xCustomVolumeOrientation(0.0f, 0.0f, 0.0f, 1.0f),
      m_fSegmentInnerAngle(Kelto_Maths::Pi), m_fSegmentOuterAngle(200.0f * fDEGREES), m_uOmniTextureA(0),
      m_uOmniTextureB(0), m_fOmniTextureParameter(5.0f), m_uProjectorTexture(0), m_uProjectorSecondTexture(0),
      m_fProjectorValueA(4.0f), m_fProjectorValueB(4.0f), m_fNearDistance(0.0f), m_fFarDistance(15.0f),
      m_fFieldOfView(Kelto_Maths::Pi / 4.0f), m_fInnerConeAngle(Kelto_Maths::Pi / 8.0f), m_fOrthographicSize(1.0f),
      m_fAspectRatio(1.0f), m_fTextureUSpeed(0.0f), m_fTextureVSpeed(0.0f), m_fTextureUAmplitude(0.0f),
      m_fTextureVAmplitude(0.0f), m_fAttenuationStart(0.0f), m_fFalloffExponent(1.0f), m_fIntensity(1.0f),
      m_afColour{1.0f, 1.0f, 1.0f}, m_fGraphPeriod(10.0f), m_fGraphTimeOffset(0.0f),
      m_xColourGraph(uGRAPH_SAMPLES, Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f), Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, 1.0f),
      m_xFlickerGraph(uGRAPH_SAMPLES, 0.0f, 0.0f, 0.0f, 1.0f), m_fOffTimeMin(1.0f), m_fOffTimeMax(1.0f),
      m_fOnTimeMin(1.0f), m_fOnTimeMax(1.0f), m_uParentGuid(uNO_GUID), m_xParentOffset(0.0f, 0.0f, 0.0f),
      m_uParentNodeHash(0), m_uLightShaftGuid(uNO_GUID), m_fCoronaSize(1.0f), m_uCoronaTexture(0),
      m_fCoronaParameter(0.0f)
{
}

// Copies field by field, so a member added to the class has to be added here too, or the target
// silently keeps its old value.
void Kelto_DynamicLight_Description::Copy(const Kelto_DynamicLight_Description& x)
{
    // Without this check, copying an object onto itself would still strip the flags outside
    // COPIED_FLAGS.
    if (&x == this)
        return;
    m_iKind = x.m_iKind;
    // Flags outside the mask are cleared in the target as well; its previous ones are not kept.
    m_uFlags = x.m_uFlags & COPIED_FLAGS;
    m_xPosition = x.m_xPosition;
    m_xOrientation = x.m_xOrientation;
    m_fDistanceFadeStart = x.m_fDistanceFadeStart;
    m_fDistanceFadeLength = x.m_fDistanceFadeLength;
    for (u32 u = 0; u < 3; ++u)
    {
        m_abOscillate[u] = x.m_abOscillate[u];
        m_afColour[u] = x.m_afColour[u];
    }
    m_xAngularSpeed = x.m_xAngularSpeed;
    m_xSwingAmplitude = x.m_xSwingAmplitude;
    m_fRotationTimeOffset = x.m_fRotationTimeOffset;
    m_fRange = x.m_fRange;
    m_xCustomVolume = x.m_xCustomVolume;
    m_xCustomVolumeOrientation = x.m_xCustomVolumeOrientation;
    m_fSegmentInnerAngle = x.m_fSegmentInnerAngle;
    m_fSegmentOuterAngle = x.m_fSegmentOuterAngle;
    m_uOmniTextureA = x.m_uOmniTextureA;
    m_uOmniTextureB = x.m_uOmniTextureB;
    m_fOmniTextureParameter = x.m_fOmniTextureParameter;
    m_uProjectorTexture = x.m_uProjectorTexture;
    m_uProjectorSecondTexture = x.m_uProjectorSecondTexture;
    m_fProjectorValueA = x.m_fProjectorValueA;
    m_fProjectorValueB = x.m_fProjectorValueB;
    m_fNearDistance = x.m_fNearDistance;
    m_fFarDistance = x.m_fFarDistance;
    m_fFieldOfView = x.m_fFieldOfView;
    m_fInnerConeAngle = x.m_fInnerConeAngle;
    m_fOrthographicSize = x.m_fOrthographicSize;
    m_fAspectRatio = x.m_fAspectRatio;
    m_fTextureUSpeed = x.m_fTextureUSpeed;
    m_fTextureVSpeed = x.m_fTextureVSpeed;
    m_fTextureUAmplitude = x.m_fTextureUAmplitude;
    m_fTextureVAmplitude = x.m_fTextureVAmplitude;
    m_fAttenuationStart = x.m_fAttenuationStart;
    m_fFalloffExponent = x.m_fFalloffExponent;
    m_fIntensity = x.m_fIntensity;
    m_fGraphPeriod = x.m_fGraphPeriod;
    m_fGraphTimeOffset = x.m_fGraphTimeOffset;
    m_xColourGraph = x.m_xColourGraph;
    m_xFlickerGraph = x.m_xFlickerGraph;
    m_fOffTimeMin = x.m_fOffTimeMin;
    m_fOffTimeMax = x.m_fOffTimeMax;
    m_fOnTimeMin = x.m_fOnTimeMin;
    m_fOnTimeMax = x.m_fOnTimeMax;
    m_uParentGuid = x.m_uParentGuid;
    m_xParentOffset = x.m_xParentOffset;
    m_uParentNodeHash = x.m_uParentNodeHash;
    m_uLightShaftGuid = x.m_uLightShaftGuid;
    m_xShadowParameters = x.m_xShadowParameters;
    m_fCoronaSize = x.m_fCoronaSize;
    m_uCoronaTexture = x.m_uCoronaTexture;
    m_fCoronaParameter = x.m_fCoronaParameter;
}

// Reads fields strictly in stream order. One read too many or too few shifts everything after it,
// so each version test must match the layout that version was written with.
void Kelto_DynamicLight_Description::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    // Nothing is consumed or changed for these versions, so the description keeps its current
    // values.
    if (uVersion < 2)
        return;
    xStream >> m_iKind >> m_uFlags >> m_xPosition >> m_xOrientation >> m_fDistanceFadeStart >> m_fDistanceFadeLength;
    if (uVersion <= 10)
    {
        // Up to version 10 the data is interleaved per axis: an oscillate integer, a speed, then a
        // swing, both in degrees. The pointer arrays let one loop reach x, y and z by index.
        f32* apfSpeed[3] = {&m_xAngularSpeed.x, &m_xAngularSpeed.y, &m_xAngularSpeed.z};
        f32* apfSwing[3] = {&m_xSwingAmplitude.x, &m_xSwingAmplitude.y, &m_xSwingAmplitude.z};
        for (u32 u = 0; u < 3; ++u)
        {
            s32 iOscillate = 0;
            xStream >> iOscillate >> *apfSpeed[u] >> *apfSwing[u];
            m_abOscillate[u] = iOscillate != 0;
            *apfSpeed[u] *= fDEGREES;
            *apfSwing[u] *= fDEGREES;
        }
    }
    else
    {
        // Later versions pack the three switches into bits 0 to 2 and store whole vectors in
        // radians. A mask of 5 turns on x and z and leaves y off.
        u32 uMask = 0;
        xStream >> uMask >> m_xAngularSpeed >> m_xSwingAmplitude;
        for (u32 u = 0; u < 3; ++u)
            m_abOscillate[u] = (uMask & (1u << u)) != 0;
    }
    xStream >> m_fRotationTimeOffset >> m_fRange;
    // Before version 8 the segment angles are absent and keep their current values. Versions 8 to
    // 10 hold them in degrees, so a stored 180 becomes about 3.14.
    if (uVersion >= 8)
    {
        xStream >> m_fSegmentInnerAngle >> m_fSegmentOuterAngle;
        if (uVersion <= 10)
        {
            m_fSegmentInnerAngle *= fDEGREES;
            m_fSegmentOuterAngle *= fDEGREES;
        }
    }
    // A string precedes each omni texture value and is discarded. Version 9 has the first pair
    // alone; version 10 adds the second pair and the parameter.
    if (uVersion >= 9)
    {
        xStream.SkipStringObject();
        xStream >> m_uOmniTextureA;
    }
    if (uVersion >= 10)
    {
        xStream.SkipStringObject();
        xStream >> m_uOmniTextureB >> m_fOmniTextureParameter;
    }
    if (uVersion >= 3)
        xStream >> m_xCustomVolume;
    xStream >> m_xCustomVolumeOrientation;
    xStream >> m_uProjectorTexture >> m_uProjectorSecondTexture >> m_fProjectorValueA;
    // Older streams have one projector value, which then serves for both.
    if (uVersion >= 13)
        xStream >> m_fProjectorValueB;
    else
        m_fProjectorValueB = m_fProjectorValueA;
    xStream >> m_fNearDistance >> m_fFarDistance;
    // Four bytes sit here up to version 16; leaving them unread would make the field of view load
    // from the wrong place.
    if (uVersion <= 16)
        Skip(xStream, 4);
    xStream >> m_fFieldOfView >> m_fInnerConeAngle;
    if (uVersion <= 10)
    {
        m_fFieldOfView *= fDEGREES;
        m_fInnerConeAngle *= fDEGREES;
    }
    xStream >> m_fOrthographicSize >> m_fAspectRatio >> m_uParentGuid >> m_xParentOffset >> m_uParentNodeHash;
    // Without a stored GUID the current one stays, which is the no-shaft marker on a newly
    // constructed description.
    if (uVersion >= 7)
        xStream >> m_uLightShaftGuid;
    if (uVersion <= 13)
        Skip(xStream, 4);
    xStream >> m_fCoronaSize >> m_uCoronaTexture;
    if (uVersion >= 6)
        xStream >> m_fCoronaParameter;
    else
        m_fCoronaParameter = 0.0f;
    xStream >> m_fAttenuationStart >> m_fFalloffExponent >> m_fIntensity >> m_afColour[0] >> m_afColour[1] >>
        m_afColour[2] >> m_fGraphPeriod >> m_fGraphTimeOffset;
    xStream >> m_fOffTimeMin >> m_fOffTimeMax >> m_fOnTimeMin >> m_fOnTimeMax;
    // Keeps each flicker range ordered by raising the maximum: a minimum of 2 with a maximum of
    // 0.5 becomes 2 to 2.
    if (m_fOffTimeMax < m_fOffTimeMin)
        m_fOffTimeMax = m_fOffTimeMin;
    if (m_fOnTimeMax < m_fOnTimeMin)
        m_fOnTimeMax = m_fOnTimeMin;
    // Unlike the fields that keep their values when absent, the texture motion is reset to zero
    // for versions before 4.
    if (uVersion >= 4)
        xStream >> m_fTextureUSpeed >> m_fTextureVSpeed >> m_fTextureUAmplitude >> m_fTextureVAmplitude;
    else
        m_fTextureUSpeed = m_fTextureVSpeed = m_fTextureUAmplitude = m_fTextureVAmplitude = 0.0f;
    // This block exists in versions 5 to 16 and has no counterpart in the class.
    if (uVersion >= 5 && uVersion <= 16)
        Skip(xStream, 24);
    // Three strings lie ahead of the graphs in every version read here; they are passed over to
    // reach the graph data.
    for (int i = 0; i < 3; ++i)
        xStream.SkipStringObject();
    m_xColourGraph.ReadFromChunkStream(xStream);
    m_xFlickerGraph.ReadFromChunkStream(xStream);
    m_xShadowParameters.ReadFromChunkStream(xStream);
    // For versions before 14 just these two shadow flags survive. The mask has to follow the
    // shadow read, since it filters the flags as loaded.
    if (uVersion < 14)
        m_xShadowParameters.m_uFlags &=
            Kelto_ShadowParameters::FLAG_CASTS_OWN_SHADOWS | Kelto_ShadowParameters::FLAG_ENVIRONMENT_SHADOW;
}

// Writes no version number itself, so the caller must see that the data is later read as version
// 17 or above. Any change to the order or set of fields here needs a matching, version-tested
// change in the reader.
void Kelto_DynamicLight_Description::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << m_iKind << m_uFlags << m_xPosition << m_xOrientation << m_fDistanceFadeStart << m_fDistanceFadeLength;
    // Packs the oscillate switches the way the reader unpacks them: x and z on gives 1 + 4 = 5.
    u32 uMask = 0;
    for (u32 u = 0; u < 3; ++u)
        uMask |= m_abOscillate[u] ? (1u << u) : 0u;
    xStream << uMask << m_xAngularSpeed << m_xSwingAmplitude << m_fRotationTimeOffset << m_fRange;
    xStream << m_fSegmentInnerAngle << m_fSegmentOuterAngle;
    // Fills the string slots that the reader skips. Dropping one of these writes would misalign
    // the fields behind it.
    const Kelto_String xEmpty;
    xStream.WriteStringObject(xEmpty);
    xStream << m_uOmniTextureA;
    xStream.WriteStringObject(xEmpty);
    xStream << m_uOmniTextureB << m_fOmniTextureParameter;
    xStream << m_xCustomVolume << m_xCustomVolumeOrientation;
    xStream << m_uProjectorTexture << m_uProjectorSecondTexture << m_fProjectorValueA << m_fProjectorValueB
            << m_fNearDistance << m_fFarDistance;
    // Angles go out in radians, with no conversion, as the reader expects above version 10.
    xStream << m_fFieldOfView << m_fInnerConeAngle;
    xStream << m_fOrthographicSize << m_fAspectRatio << m_uParentGuid << m_xParentOffset << m_uParentNodeHash
            << m_uLightShaftGuid;
    xStream << m_fCoronaSize << m_uCoronaTexture << m_fCoronaParameter;
    xStream << m_fAttenuationStart << m_fFalloffExponent << m_fIntensity << m_afColour[0] << m_afColour[1]
            << m_afColour[2] << m_fGraphPeriod << m_fGraphTimeOffset;
    xStream << m_fOffTimeMin << m_fOffTimeMax << m_fOnTimeMin << m_fOnTimeMax;
    xStream << m_fTextureUSpeed << m_fTextureVSpeed << m_fTextureUAmplitude << m_fTextureVAmplitude;
    for (int i = 0; i < 3; ++i)
        xStream.WriteStringObject(xEmpty);
    // The colour graph, flicker graph and shadow parameters write themselves, and must stay last
    // and in this order to match the reader.
    m_xColourGraph.WriteToChunkStream(xStream);
    m_xFlickerGraph.WriteToChunkStream(xStream);
    m_xShadowParameters.WriteToChunkStream(xStream);
}
