#ifndef KELTO_CHUNK_SOUNDMIXER_H
#define KELTO_CHUNK_SOUNDMIXER_H

// "SDMX" (versions 0-13, plain 16-byte header, stream): the mixer's master volume, master
// limiter and compressor, channels (each with its output channel and settings), presets and
// the default channel keys. "SMXG" (version 0, save blocks): the ten preset keys of the
// mixer's preset stack.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

class Kelto_SaveBlockBase;

struct Kelto_Chunk_SoundEvent_Mixer
{
    static const u32 NEWEST_VERSION = 13;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_Sound_Mixer_InGame
{
    static const u32 VERSION = 0;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
    // Writes nothing while no mixer is installed.
    static void Write(Kelto_Chunk_Stream& rxStream);
    static bool WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock);
};

static_assert(sizeof(Kelto_Chunk_SoundEvent_Mixer) == 16 && sizeof(Kelto_Chunk_Sound_Mixer_InGame) == 16,
              "the mixer chunks' header records are the plain 16-byte header");

#endif
