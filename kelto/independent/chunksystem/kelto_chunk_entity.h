#ifndef KELTO_CHUNK_ENTITY_H
#define KELTO_CHUNK_ENTITY_H

// "ENTI": one entity of a level or of a save block. The record names the entity's GUID and
// class; the body is the class's own chunk data. Header flag bit 0 keeps the server entity
// from being made, bit 1 the client entity. "ENTT" carries tools data the server never reads.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

class Kelto_Entity_Server;
class Kelto_SaveBlockBase;

struct Kelto_Chunk_Entity
{
    static const u32 RECORD_SIZE = 24;
    static const u32 VERSION = 0;
    static const u32 FLAG_NO_SERVER_ENTITY = 1;
    static const u32 FLAG_NO_CLIENT_ENTITY = 2;

    Kelto_Chunk_Header m_xHeader;
    u32 m_uGuid;
    u16 m_usClassification;
    u16 m_usPadding;

    static Kelto_Chunk_Entity FromHeader(const u32* puHeader);

    // False when a side refused the chunk (an existing GUID, a class nobody registered, a
    // body that does not fit the data). The entities are made on the main thread
    // (Kelto_Chunk_RunOnMainThread): the frame reads the entity tables while the loader's worker
    // reads the level.
    bool Process(Kelto_Chunk_Stream& xStream) const;
    // Process's part on the main thread: the chunk's entities made from its body.
    bool CreateEntities(const void* pPayload, u32 uPayloadBytes) const;

    // The project's say before each side's entity of a chunk is made (pData: the chunk's
    // body); true keeps that entity from being made.
    static bool Project_SkipServerEntity(const Kelto_Chunk_Entity& xChunk, const void* pData);
    static bool Project_SkipClientEntity(const Kelto_Chunk_Entity& xChunk, const void* pData);

    // The entity's chunk into any writable stream; false (nothing written) when the entity
    // is not saved.
    static bool WriteToChunkStream(Kelto_Entity_Server* pxEntity, Kelto_Chunk_Stream& xStream);
    // The same into a save block: the bytes the entity's own writer produced (0 when it is
    // not saved).
    static u32 WriteToSaveBlock(Kelto_Entity_Server* pxEntity, Kelto_SaveBlockBase* pxSaveBlock);
};
static_assert(sizeof(Kelto_Chunk_Entity) == 24, "the entity record is 24 bytes of the file");

struct Kelto_Chunk_Entity_ToolsData
{
    static const u32 RECORD_SIZE = 32;

    Kelto_Chunk_Header m_xHeader;
    u32 m_auToolsData[4];

    // Never read: the loader skips the body.
    bool Process(Kelto_Chunk_Stream&) const { return false; }
};
static_assert(sizeof(Kelto_Chunk_Entity_ToolsData) == 32, "the tools-data record is 32 bytes of the file");

#endif
