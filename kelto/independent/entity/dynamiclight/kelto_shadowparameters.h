#ifndef KELTO_SHADOWPARAMETERS_H
#define KELTO_SHADOWPARAMETERS_H

// The four-word shadow record of a light: a flag word and three values the
// renderer interprets.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

class Kelto_ShadowParameters
{
public:
    static const u32 CURRENT_VERSION = 1;
    enum : u32
    {
        FLAG_CASTS_OWN_SHADOWS = 0x2,
        FLAG_ENVIRONMENT_SHADOW = 0x10,
    };

    u32 m_uFlags = 0;
    f32 m_afValues[3] = {1.0f, 0.0f, 1.0f};

    // False (and nothing further read) for a version this reader does not know.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    bool operator==(const Kelto_ShadowParameters& x) const
    {
        return m_uFlags == x.m_uFlags && m_afValues[0] == x.m_afValues[0] && m_afValues[1] == x.m_afValues[1] &&
               m_afValues[2] == x.m_afValues[2];
    }
};

#endif
