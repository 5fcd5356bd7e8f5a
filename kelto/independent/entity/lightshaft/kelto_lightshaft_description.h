#ifndef KELTO_LIGHTSHAFT_DESCRIPTION_H
#define KELTO_LIGHTSHAFT_DESCRIPTION_H

// The authored setup of a light shaft: a beam along its local z axis from a near
// to a far distance, with a half-width and colour at each end, two textured
// layers, a third texture and the values the light-shaft renderer reads.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;

class Kelto_LightShaft_Description
{
public:
    static constexpr u32 CURRENT_VERSION = 4;
    static constexpr u32 NUM_LAYERS = 2;

    struct Layer
    {
        u32 m_uTexture = 0;
        Kelto_String m_xTextureName;
        f32 m_fValueA = 1.0f;
        f32 m_fValueB = 0.0f;
    };

    Kelto_LightShaft_Description();

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uVersion);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    u32 m_uShaftWord;
    f32 m_fNearHalfWidth;
    f32 m_fFarHalfWidth;
    f32 m_fNearDistance;
    f32 m_fFarDistance;
    Kelto_RGBA m_xNearColour;
    Kelto_RGBA m_xFarColour;
    Layer m_axLayers[NUM_LAYERS];
    f32 m_afShaftValues[5];
    u32 m_uThirdTexture;
    Kelto_String m_xThirdTextureName;
    f32 m_fMinNearHalfWidth;
    f32 m_fMinFarDistance;
    Kelto_RGBA m_xTint;
};

#endif
