/*
 * Reads and writes a light's shadow record as a version word followed by its fields. Version 0
 * records lack the third value, which the reader then sets to 1.0.
 */
#include "kelto/independent/entity/dynamiclight/kelto_shadowparameters.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Kelto_ShadowParameters::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Refused before any field is touched, so the record keeps its earlier values.
    if (uVersion > CURRENT_VERSION)
    {
        KELTO_ASSERT(uVersion <= CURRENT_VERSION, "Unknown chunk version!");
        return false;
    }
    xStream >> m_uFlags >> m_afValues[0] >> m_afValues[1];
    if (uVersion >= 1)
        xStream >> m_afValues[2];
    else
        m_afValues[2] = 1.0f;
    return true;
}

void Kelto_ShadowParameters::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << CURRENT_VERSION << m_uFlags << m_afValues[0] << m_afValues[1] << m_afValues[2];
}
