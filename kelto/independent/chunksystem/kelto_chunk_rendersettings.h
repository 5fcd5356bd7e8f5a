#ifndef KELTO_CHUNK_RENDERSETTINGS_H
#define KELTO_CHUNK_RENDERSETTINGS_H

// "REND" version 0: the level's render settings name, which the server reads and drops.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

struct Kelto_Chunk_RenderSettings
{
    static const u32 VERSION = 0;

    Kelto_Chunk_Header m_xHeader;
    // False for a version above 0.
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};
static_assert(sizeof(Kelto_Chunk_RenderSettings) == 16, "the render settings header record is the plain 16-byte header");

#endif
