#ifndef KELTO_CHUNK_BLUEPRINTS_H
#define KELTO_CHUNK_BLUEPRINTS_H

// Reader of the blueprint chunk "BLUE" (16-byte header, then the stream).

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

class Kelto_Chunk_Blueprints
{
public:
    static constexpr u32 HEADER_SIZE = 16;

    // puHeader holds the chunk's header (type, size, version, flags). Reads
    // the body of chunk version 0 into the blueprint system; bit 0 of the
    // flags says whether the body carries the tools' texts.
    static bool Process(const u32* puHeader, Kelto_Chunk_Stream& xStream);
};

#endif
