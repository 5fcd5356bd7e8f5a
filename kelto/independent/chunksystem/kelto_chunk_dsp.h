#ifndef KELTO_CHUNK_DSP_H
#define KELTO_CHUNK_DSP_H

// The sound environment's chunks, each a plain 16-byte header record:
//   "ADSP" version 1 (read from the file handle): u32 chain count; per chain its name, u32
//          effect count, then per effect u32 type and the effect's own parameter record;
//   "RVBP" version 0: u32 preset count; per preset its name and eleven values;
//   "RVBV" version 0: the reverb volume controller's body (zones and their tree);
//   "MRVB": an obsolete chunk, always refused.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

struct Kelto_Chunk_DSP
{
    static const u32 iCURRENT_VERSION = 1;
    Kelto_Chunk_Header m_xHeader;
    // True when every chain was read and handed on.
    bool Process(s32 iFileHandle) const;
};

struct Kelto_Chunk_ReverbPresets
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_ReverbVolumes
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_ModuleReverb
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(s32 iFileHandle) const;
};

static_assert(sizeof(Kelto_Chunk_DSP) == 16 && sizeof(Kelto_Chunk_ReverbPresets) == 16 &&
                  sizeof(Kelto_Chunk_ReverbVolumes) == 16 && sizeof(Kelto_Chunk_ModuleReverb) == 16,
              "the sound environment chunks' header records are the plain 16-byte header");

#endif
