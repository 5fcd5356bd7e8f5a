/*
 * Holds the default values of a beam and moves them to and from a stream. Reading depends on a
 * version supplied by the caller, while writing produces the version 4 layout and no version
 * number, so whoever writes must record or agree on it. Both functions must keep the same field
 * order, which differs from the order of the members.
 */
#include "kelto/independent/entity/lightshaft/kelto_lightshaft_description.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_maths.h"

// These defaults also stand in for fields an older stream lacks, provided the object is freshly
// built: reading does not reset what it skips.
Kelto_LightShaft_Description::Kelto_LightShaft_Description()
    : m_xPosition(0.0f, 0.0f, 0.0f), m_xOrientation(Kelto_Maths::IdentityMatrix3x3), m_uShaftWord(0),
      m_fNearHalfWidth(1.0f), m_fFarHalfWidth(2.0f), m_fNearDistance(0.0f), m_fFarDistance(5.0f),
      m_xNearColour(1.0f, 1.0f, 1.0f, 1.0f), m_xFarColour(0.0f, 0.0f, 0.0f, 1.0f),
      m_afShaftValues{100.0f, 50.0f, 0.0f, 10.0f, 0.6f}, m_uThirdTexture(0), m_fMinNearHalfWidth(3.0f),
      m_fMinFarDistance(2.0f), m_xTint(1.0f, 1.0f, 1.0f, 1.0f)
{
}

void Kelto_LightShaft_Description::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    xStream >> m_xPosition >> m_xOrientation >> m_uShaftWord;
    xStream >> m_fNearHalfWidth >> m_fNearDistance >> m_xNearColour;
    xStream >> m_fFarHalfWidth >> m_fFarDistance >> m_xFarColour;
    for (Layer& rxLayer : m_axLayers)
    {
        xStream >> rxLayer.m_uTexture;
        xStream.ReadStringObject(&rxLayer.m_xTextureName);
        xStream >> rxLayer.m_fValueA >> rxLayer.m_fValueB;
    }
    if (uVersion >= 1)
        xStream >> m_afShaftValues[0] >> m_afShaftValues[1];
    // The checks follow stream order, not version order: this pair lies ahead of the version 2
    // fields. A version 3 stream skips it, so a fresh object keeps 0 and 10 here and still reads
    // the third texture next.
    if (uVersion >= 4)
        xStream >> m_afShaftValues[2] >> m_afShaftValues[3];
    if (uVersion >= 2)
    {
        xStream >> m_uThirdTexture;
        xStream.ReadStringObject(&m_xThirdTextureName);
        xStream >> m_fMinNearHalfWidth >> m_afShaftValues[4] >> m_fMinFarDistance >> m_xTint;
    }
}

void Kelto_LightShaft_Description::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << m_xPosition << m_xOrientation << m_uShaftWord;
    xStream << m_fNearHalfWidth << m_fNearDistance << m_xNearColour;
    xStream << m_fFarHalfWidth << m_fFarDistance << m_xFarColour;
    for (const Layer& rxLayer : m_axLayers)
    {
        xStream << rxLayer.m_uTexture;
        xStream.WriteStringObject(rxLayer.m_xTextureName);
        xStream << rxLayer.m_fValueA << rxLayer.m_fValueB;
    }
    xStream << m_afShaftValues[0] << m_afShaftValues[1] << m_afShaftValues[2] << m_afShaftValues[3];
    xStream << m_uThirdTexture;
    xStream.WriteStringObject(m_xThirdTextureName);
    xStream << m_fMinNearHalfWidth << m_afShaftValues[4] << m_fMinFarDistance << m_xTint;
}
