#ifndef TALMOR_CHUNK_PROJECTCHUNKS_H
#define TALMOR_CHUNK_PROJECTCHUNKS_H

// The game's own chunk types (lower-case codes). "pasd", "dlcl", "navn" and "oinf" occur
// in data files and reach the game through the loader's project handler; "inpt" and
// "rwrd" are blocks of the checkpoint save data.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_types.h"

static const u32 TALMOR_CHUNK_PASD = KELTO_CHUNK_ID('p', 'a', 's', 'd');
static const u32 TALMOR_CHUNK_DLCL = KELTO_CHUNK_ID('d', 'l', 'c', 'l');
static const u32 TALMOR_CHUNK_NAVN = KELTO_CHUNK_ID('n', 'a', 'v', 'n');
static const u32 TALMOR_CHUNK_OINF = KELTO_CHUNK_ID('o', 'i', 'n', 'f');
static const u32 TALMOR_CHUNK_INPT = KELTO_CHUNK_ID('i', 'n', 'p', 't');
static const u32 TALMOR_CHUNK_RWRD = KELTO_CHUNK_ID('r', 'w', 'r', 'd');

// The loader's handler of codes it does not know: true for the four data-file codes
// (header read, reader run, whatever it answered), false (nothing read) for others.
bool Talmor_Chunk_ProcessProjectChunk(u32* puHeader, Kelto_Chunk_Stream& rxStream);

class Talmor_Chunk_AnimStateData
{
public:
    static constexpr u32 VERSION = 2;
    static constexpr u32 NUM_AIMING_STATES = 4;
    static constexpr u32 NUM_MOVE_STATES = 11;
    static constexpr u32 NUM_MOVE_SPEEDS = 4;
    static bool ReadFromChunkStream(const Kelto_Chunk_Header& rxHeader, Kelto_Chunk_Stream& rxStream);
};

class Talmor_Chunk_DLCAsset
{
public:
    static bool ReadFromChunkStream(const Kelto_Chunk_Header& rxHeader, Kelto_Chunk_Stream& rxStream);
};

class Talmor_Chunk_Navigation
{
public:
    static bool ReadFromChunkStream(const Kelto_Chunk_Header& rxHeader, Kelto_Chunk_Stream& rxStream);
};

class Talmor_Chunk_ObjectiveInfo
{
public:
    static constexpr u32 MAX_MARKERS = 8;
    static bool ReadFromChunkStream(const Kelto_Chunk_Header& rxHeader, Kelto_Chunk_Stream& rxStream);
};

class Talmor_Chunk_InputState
{
public:
    static void WriteToChunkStream(Kelto_Chunk_Stream& rxStream);
    static bool ReadFromChunkStream(const Kelto_Chunk_Header& rxHeader, Kelto_Chunk_Stream& rxStream);
};

class Talmor_Chunk_RewardsState
{
public:
    static void WriteToChunkStream(Kelto_Chunk_Stream& rxStream);
    static bool ReadFromChunkStream(const Kelto_Chunk_Header& rxHeader, Kelto_Chunk_Stream& rxStream);
};

#endif
