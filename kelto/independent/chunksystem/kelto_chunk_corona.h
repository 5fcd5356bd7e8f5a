#ifndef KELTO_CHUNK_CORONA_H
#define KELTO_CHUNK_CORONA_H

// "CRNA" versions 0-4 (read from the file handle; a 20-byte header: the 16-byte header and
// the corona count): the level's static coronas, glows at fixed points. The static corona
// store and the texture management are reached through Kelto_Chunk_CoronaTarget, which the
// static coronas install; without it the records are read, checked and dropped.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/specialfx/kelto_staticcorona_system.h"

static const u32 KELTO_CHUNK_CORONA_VERSION = 4;

// What the reader needs of the static corona store (Kelto_StaticCorona_System) and the
// texture management.
class Kelto_Chunk_CoronaTarget
{
public:
    virtual ~Kelto_Chunk_CoronaTarget() {}
    // The index of the first of n new records, -1 when they cannot be had.
    virtual s32 AllocateCoronas(u32 uCount) = 0;
    // Null for an index outside the store or a record not in use.
    virtual Kelto_StaticCorona* GetCorona(s32 iIndex) = 0;
    // Creates, updates or removes the record's live corona.
    virtual void ApplyCorona(Kelto_StaticCorona& rxCorona) = 0;
    // Kelto_Texture_Management::ConvertOriginalIndex: a file's texture index to a texture ID.
    virtual s32 ConvertOriginalIndex(s32 iTextureIndex) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_CoronaTarget* pxTarget);
    static Kelto_Chunk_CoronaTarget* GetInstance();
};

struct Kelto_Chunk_Corona
{
    static const u32 RECORD_SIZE = 20;

    Kelto_Chunk_Header m_xHeader;
    u32 m_uNumberOfCoronas;

    // The bytes a corona takes at least in a chunk of this version (its dropped string
    // empty).
    static u32 GetMinimumRecordBytes(u32 uVersion);
    // False when the count is 0 (nothing read) or the records do not fit the chunk.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_Corona) == 20, "the corona header record is 20 bytes of the file");

#endif
