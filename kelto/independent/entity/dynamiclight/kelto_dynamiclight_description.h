/*
 * Plain public data that other code reads directly: the fade state takes its starting colour,
 * intensity and range from it, and reads the graph period, time offset and loop flag at each step.
 * The server entity holds one, answers position queries from it, saves it with the light and sends
 * it in the create message. Running fades change the fade state and leave these values as they
 * were authored.
 */
#ifndef KELTO_DYNAMICLIGHT_DESCRIPTION_H
#define KELTO_DYNAMICLIGHT_DESCRIPTION_H

// The authored setup of one dynamic light: its kind, transform, rotation
// animation, per-kind parameters, colour and flicker graphs, flicker timing,
// parent and light-shaft links, shadow record and corona. Read in every stored
// version, written in the current one.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/dynamiclight/kelto_shadowparameters.h"

class Kelto_Chunk_Stream;

class Kelto_DynamicLight_Description
{
public:
    // The server entity passes its own chunk version to ReadFromChunkStream, so both count in the
    // same numbering and have to move together.
    static const u32 CURRENT_VERSION = 17;
    enum Kind : s32
    {
        KIND_OMNI = 0,
        KIND_PROJECTOR = 1,
        KIND_SPOTLIGHT = 2,
        KIND_PARALLEL = 3,
        KIND_SUNLIGHT = 4,
    };
    enum Flags : u32
    {
        FLAG_ROTATION = 0x2,
        FLAG_ORTHOGRAPHIC = 0x4,
        // Set, the graphs are read by game time and the fade state's step leaves its graph
        // position alone; clear, they are read at the position that triggers set moving.
        FLAG_TIME_LOOPED_GRAPH = 0x8,
        FLAG_COLOUR_GRAPH = 0x10,
        FLAG_ALPHA_SCALES_SIZE = 0x20,
        FLAG_RANDOM_FLICKER = 0x40,
        FLAG_ON_OFF_FLICKER = 0x80,
        FLAG_TRANSFORM_DEFAULT = 0x100,
        FLAG_CORONA = 0x200,
        FLAG_CORONA_OPTION = 0x400,
        FLAG_CUSTOM_VOLUME = 0x800,
        FLAG_KIND_DEFAULT = 0x1000,
        FLAG_SPHERE_SEGMENT = 0x4000,
        FLAG_CORONA_EXTRA = 0x8000,
        FLAG_VOLUME_IN_WORLD = 0x10000,
        // What Copy carries over.
        COPIED_FLAGS = 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x4000 |
                       0x8000 | 0x10000,
        // 0x1000 | 0x100 | 0x8, that is FLAG_KIND_DEFAULT, FLAG_TRANSFORM_DEFAULT and
        // FLAG_TIME_LOOPED_GRAPH.
        DEFAULT_FLAGS = 0x1108,
    };

    Kelto_DynamicLight_Description();
    // Default construction runs first, so whatever Copy leaves alone has its default value here;
    // in an assignment it keeps the target's old value instead.
    Kelto_DynamicLight_Description(const Kelto_DynamicLight_Description& x) : Kelto_DynamicLight_Description() { Copy(x); }
    Kelto_DynamicLight_Description& operator=(const Kelto_DynamicLight_Description& x)
    {
        Copy(x);
        return *this;
    }

    // Reads the layout of the given version; versions 0 and 1 hold nothing.
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uVersion);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    void Copy(const Kelto_DynamicLight_Description& xSource);

    s32 m_iKind;
    u32 m_uFlags;
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    f32 m_fDistanceFadeStart;
    f32 m_fDistanceFadeLength;
    bool m_abOscillate[3];
    Kelto_Euler_3 m_xAngularSpeed;
    Kelto_Euler_3 m_xSwingAmplitude;
    f32 m_fRotationTimeOffset;
    f32 m_fRange;
    Kelto_Bounding_Box m_xCustomVolume;
    Kelto_Quat m_xCustomVolumeOrientation;
    f32 m_fSegmentInnerAngle;
    f32 m_fSegmentOuterAngle;
    u32 m_uOmniTextureA;
    u32 m_uOmniTextureB;
    f32 m_fOmniTextureParameter;
    u32 m_uProjectorTexture;
    u32 m_uProjectorSecondTexture;
    f32 m_fProjectorValueA;
    f32 m_fProjectorValueB;
    f32 m_fNearDistance;
    f32 m_fFarDistance;
    f32 m_fFieldOfView;
    f32 m_fInnerConeAngle;
    f32 m_fOrthographicSize;
    f32 m_fAspectRatio;
    f32 m_fTextureUSpeed;
    f32 m_fTextureVSpeed;
    f32 m_fTextureUAmplitude;
    f32 m_fTextureVAmplitude;
    f32 m_fAttenuationStart;
    f32 m_fFalloffExponent;
    f32 m_fIntensity;
    // 1.0 is a full channel: client updates carry it as 255, and larger values arrive as 255 too.
    f32 m_afColour[3];
    f32 m_fGraphPeriod;
    // Added to game time before the division by the period, so it is a time and not a fraction: 1
    // with a period of 4 shifts the loop by a quarter.
    f32 m_fGraphTimeOffset;
    Kelto_Graph<Kelto_RGBA> m_xColourGraph;
    Kelto_Graph<float> m_xFlickerGraph;
    f32 m_fOffTimeMin;
    f32 m_fOffTimeMax;
    f32 m_fOnTimeMin;
    f32 m_fOnTimeMax;
    u32 m_uParentGuid;
    Kelto_Vector_3 m_xParentOffset;
    u32 m_uParentNodeHash;
    u32 m_uLightShaftGuid;
    Kelto_ShadowParameters m_xShadowParameters;
    f32 m_fCoronaSize;
    u32 m_uCoronaTexture;
    f32 m_fCoronaParameter;
};

#endif
