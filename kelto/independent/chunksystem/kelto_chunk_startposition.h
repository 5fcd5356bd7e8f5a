#ifndef KELTO_CHUNK_STARTPOSITION_H
#define KELTO_CHUNK_STARTPOSITION_H

// "STPS": one start position of the level, kept in the current environment's table. The
// first chunk of a level carries the highest index and sizes the table once; the others
// fill the lower entries in any order.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

struct Kelto_Chunk_StartPosition
{
    static const u32 RECORD_SIZE = 64;

    Kelto_Chunk_Header m_xHeader;
    f32 m_afOrientation[9];
    f32 m_afPosition[3];

    static Kelto_Chunk_StartPosition FromHeader(const u32* puHeader);
    // False when there is no environment to hold the table, or the index names a table that
    // could not be made.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_StartPosition) == 64, "the start-position record is 64 bytes of the file");

#endif
