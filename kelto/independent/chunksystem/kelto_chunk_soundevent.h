#ifndef KELTO_CHUNK_SOUNDEVENT_H
#define KELTO_CHUNK_SOUNDEVENT_H

// The sound event store's chunks, each a plain 16-byte header record read from the stream:
//   "SDSM" versions 0-6: a sample;
//   "SDEV" versions 8-22: an event (what it plays, how it chooses, distances, limits, mixing);
//   "SDMA" version 0: a second key under which an event is found;
//   "SDGS" version 0: the global instance limit;
//   "SDPH" versions 0-7: phonons (level-placed emitters), header flag bit 0 for tools data.
// A sample or event that exists already is not read again (false, the loader skips the rest).

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

struct Kelto_Chunk_SoundEvent_Sample
{
    static const u32 NEWEST_VERSION = 6;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_SoundEvent_Event
{
    static const u32 OLDEST_VERSION = 8;
    static const u32 NEWEST_VERSION = 22;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_SoundEvent_Mapping
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_SoundEvent_GlobalSettings
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_SoundEvent_Phonon
{
    static const u32 NEWEST_VERSION = 7;
    static const u32 FLAG_TOOLS_DATA = 0x1u;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

static_assert(sizeof(Kelto_Chunk_SoundEvent_Sample) == 16 && sizeof(Kelto_Chunk_SoundEvent_Event) == 16 &&
                  sizeof(Kelto_Chunk_SoundEvent_Mapping) == 16 &&
                  sizeof(Kelto_Chunk_SoundEvent_GlobalSettings) == 16 && sizeof(Kelto_Chunk_SoundEvent_Phonon) == 16,
              "the sound event chunks' header records are the plain 16-byte header");

#endif
