#ifndef KELTO_CHUNK_ATTRACTORS_H
#define KELTO_CHUNK_ATTRACTORS_H

// The level's attractors ("ATRT", versions 3 to 6, read from the file handle) and their
// in-game state in save blocks ("ATIG", version 0). Both fill the attractor system, which
// must exist before a level is read.
//
// "ATRT" body: u32 link count L and L link words; s32 compiled count C and C entries;
// version 4 and above: s32 relative count R and R entries; the bounds tree. An entry:
//   u32 value, f32 radius, two vectors (the nodes), u32 ID, u32 link count n, and when n > 0
//   the u32 index of its first link; relative entries then the u32 GUID of the entity they
//   move with and their two nodes in its frame; version 5 and above a vector; version 6 and
//   above the u32 flags (1 before).
// "ATIG" body: s32 compiled count and a u32 flags word each, s32 relative count and a u32
// flags word each, in array order.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_SaveBlockBase;

struct Kelto_Chunk_Attractors
{
    static const u32 OLDEST_VERSION = 3;
    static const u32 CHUNK_VERSION = 6;

    Kelto_Chunk_Header m_xHeader;

    static Kelto_Chunk_Attractors FromHeader(const u32* puHeader);
    // The chunk loads whole or not at all: a level whose attractors are already loaded, or
    // counts that the chunk's bytes cannot hold, leave the system as it was (false).
    bool Process(s32 iFileHandle) const;
};

struct Kelto_Chunk_Attractors_InGame
{
    static const u32 VERSION = 0;

    Kelto_Chunk_Header m_xHeader;

    // Restores every attractor's flags, or none of them (false) when the saved counts are not
    // the loaded level's.
    bool Process(Kelto_Chunk_Stream& rxStream) const;
    // The same from the chunk's body already in memory (uBodyBytes long).
    bool Process(const u8* pucBody, u32 uBodyBytes) const;
    // Writes nothing while no attractor system exists.
    static void Write(Kelto_Chunk_Stream& rxStream);
    static bool WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock);
};

static_assert(sizeof(Kelto_Chunk_Attractors) == 16 && sizeof(Kelto_Chunk_Attractors_InGame) == 16,
              "the attractor chunks' header records are the plain 16-byte header");

#endif
