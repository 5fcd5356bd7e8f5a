#ifndef KELTO_CHUNK_GISOLUTION_H
#define KELTO_CHUNK_GISOLUTION_H

// "GISN" versions 0-3 (read from the file handle; a 20-byte header: the 16-byte header and
// the sample count): the level's global-illumination solution, an array of 60-byte lighting
// samples that this reader keeps. A second chunk replaces the samples of the first.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

struct Kelto_Chunk_GI_Solution
{
    static const u32 RECORD_SIZE = 20;
    static const u32 VERSION = 3;
    static const u32 SAMPLE_BYTES = 60;
    // Set in every chunk of the current generation of solutions.
    static const u32 FLAG_CURRENT_GENERATION = 0x2u;

    Kelto_Chunk_Header m_xHeader;
    u32 m_uNumberOfSamples;

    // False for a version too new, a chunk of the other generation, no samples or samples
    // that do not fit the chunk.
    bool Process(s32 iFileHandle) const;

    // Null and 0 while none are loaded.
    static const u8* GetSamples();
    static u32 GetNumberOfSamples();
    static void FreeSamples();
};
static_assert(sizeof(Kelto_Chunk_GI_Solution) == 20, "the GI solution header record is 20 bytes of the file");

#endif
