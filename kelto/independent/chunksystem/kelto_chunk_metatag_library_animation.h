#ifndef KELTO_CHUNK_METATAG_LIBRARY_ANIMATION_H
#define KELTO_CHUNK_METATAG_LIBRARY_ANIMATION_H

// Reader of the meta-tag chunk "META" (16-byte header, then the stream).

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

class Kelto_Chunk_MetaTag_Library_Animation
{
public:
    static constexpr u32 HEADER_SIZE = 16;

    // puHeader holds the chunk's header (type, size, version, flags). Chunk
    // version 1 replaces the global tag library and rebuilds its ancestors table.
    static bool Process(const u32* puHeader, Kelto_Chunk_Stream& xStream);
};

#endif
