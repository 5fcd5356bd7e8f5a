/*
 * Turns one entity chunk into a server entity, a client entity or both, and writes saved entities
 * back out in the same layout. A registered reader copies the record out of the header words,
 * Process pulls the whole body into a buffer, and CreateEntities builds the entities from that
 * buffer. The server side goes first, and a refusal there also keeps the client side from being
 * made. Both write paths share one helper, so a plain stream and a save block get the same chunk
 * layout.
 */
#include "kelto/independent/chunksystem/kelto_chunk_entity.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/chunksystem/kelto_platform_chunk_loaders.h"

static_assert(Kelto_Chunk_Entity::RECORD_SIZE == KELTO_ENTITY_CHUNK_HEADER_SIZE, "one entity record size");
static_assert(sizeof(Kelto_Chunk_Entity) <= uKELTO_MAX_CHUNKHEADER_SIZE, "sizeof(Kelto_Chunk_Entity) <= uKELTO_MAX_CHUNKHEADER_SIZE");
static_assert(sizeof(Kelto_Chunk_Entity_ToolsData) <= uKELTO_MAX_CHUNKHEADER_SIZE,
              "sizeof(Kelto_Chunk_Entity_ToolsData) <= uKELTO_MAX_CHUNKHEADER_SIZE");

namespace
{

bool ReadEntityChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_Entity::FromHeader(puHeader).Process(xStream);
}
bool ReadToolsDataChunk(u32*, Kelto_Chunk_Stream&)
{
    return false;
}
const Kelto_Chunk_ReaderRegistrar g_xEntityRegistrar(KELTO_CHUNK_ID('E', 'N', 'T', 'I'), &ReadEntityChunk);
const Kelto_Chunk_ReaderRegistrar g_xToolsDataRegistrar(KELTO_CHUNK_ID('E', 'N', 'T', 'T'), &ReadToolsDataChunk);

// An entity of this GUID exists on the side already: the chunk is ignored unless the entity
// takes repeated definitions of its own class. Each side reports from its own sites.
bool IsRepeatRefused(Kelto_Entity* pxExisting, u16 usClassification, bool bServer)
{
    const int iOld = (int)pxExisting->GetClassification();
    const int iNew = (int)usClassification;
    const int iGuid = (int)pxExisting->GetGuid();
    // The permission is tested before the class, so an entity that takes no repeats is refused
    // even when both classes match.
    if (!pxExisting->IsDuplicateDefinitionAllowed())
    {
        if (bServer)
            KELTO_ASSERTF(false,
                          "Server entity with uGuid %d already exists - ignoring subsequent occurences of this entity. "
                          "Old classification: %d; New Classification: %d",
                          iGuid, iOld, iNew);
        else
            KELTO_ASSERTF(false,
                          "Client entity with uGuid %d already exists - ignoring subsequent occurences of this entity. "
                          "Old classification: %d; New Classification: %d",
                          iGuid, iOld, iNew);
        return true;
    }
    if (iOld != iNew)
    {
        if (bServer)
            KELTO_ASSERTF(false,
                          "Server entity with uGuid %d already exists , and has a different classification- ignoring "
                          "subsequent occurences of this entity. Old classification: %d; New Classification: %d",
                          iGuid, iOld, iNew);
        else
            KELTO_ASSERTF(false,
                          "Client entity with uGuid %d already exists , and has a different classification- ignoring "
                          "subsequent occurences of this entity. Old classification: %d; New Classification: %d",
                          iGuid, iOld, iNew);
        return true;
    }
    return false;
}

// The chunk of an entity that is saved; answers the bytes the entity's own writer produced.
u32 WriteEntity(Kelto_Entity_Server& rxEntity, Kelto_Chunk_Stream& xStream)
{
    // Only the client flag can be set here, giving 2 or 0. The entity being written is a server
    // entity, so the flag that would keep the server side from being made on loading stays clear.
    const u32 uFlags = rxEntity.HasNoClientEntity() ? Kelto_Chunk_Entity::FLAG_NO_CLIENT_ENTITY : 0;
    xStream.BeginChunk(KELTO_CHUNK_ID('E', 'N', 'T', 'I'), Kelto_Chunk_Entity::VERSION, uFlags);
    // After the 16-byte chunk header, the GUID (4 bytes) and the class (2 bytes) end at byte 22.
    // The padding has to bring the record to the 24 bytes that FromHeader copies as one struct.
    xStream << rxEntity.GetGuid() << rxEntity.GetClassification();
    xStream.WriteAlignmentPadding();
    // Counted after the record and before the closing padding, so the answer covers the body
    // alone: a count of 24 here and 125 after the entity's writer gives 101, whatever padding
    // follows.
    const u32 uBefore = xStream.GetByteCount();
    rxEntity.WriteToChunkStream(xStream);
    const u32 uWritten = xStream.GetByteCount() - uBefore;
    xStream.WriteAlignmentPadding();
    xStream.EndChunk();
    return uWritten;
}

} // namespace

Kelto_Chunk_Entity Kelto_Chunk_Entity::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_Entity xRecord;
    // The caller must supply at least 24 readable bytes, since the copy takes the size of the
    // record and checks nothing.
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool Kelto_Chunk_Entity::Process(Kelto_Chunk_Stream& xStream) const
{
    u32 uPayloadBytes = 0;
    // Null for a size that does not fit the header or the data (reported there).
    void* pPayload = Platform_ReadEntityChunkPayload(xStream, m_xHeader.m_iSize, &uPayloadBytes);
    if (!pPayload)
        return false;

    bool bResult = true;
    // The entity tables are the frame's: the entity is made on the main thread while the loader's
    // worker waits (the payload is read whole already).
    Kelto_Chunk_RunOnMainThread([&] { bResult = CreateEntities(pPayload, uPayloadBytes); });
    // Freed only once the main-thread call is over, because the lambda reads the buffer and sets
    // bResult by reference. Every path after a successful payload read comes through here, so the
    // buffer is released whether or not the entities were made.
    Platform_FreeChunkBuffer(pPayload);
    return bResult;
}

bool Kelto_Chunk_Entity::CreateEntities(const void* pPayload, u32 uPayloadBytes) const
{
    const u32 uGuid = m_uGuid;
    const u16 usClassification = m_usClassification;
    // Noted before the flags and the repeat checks, so a GUID in this range is reported to the
    // entity system even if the chunk ends up making no entity.
    if (uGuid >= KELTO_GUID_GAMECREATEDENTITY_START)
        Kelto_Entity_System::NoteLoadedGuid(uGuid);

    bool bResult = true;
    // A side is built only if this process has that role and the matching flag bit is clear. With
    // flags of 2 the server branch can run and the client branch is skipped.
    if (Kelto_Network::IsServer() && !(m_xHeader.m_uFlags & FLAG_NO_SERVER_ENTITY))
    {
        Kelto_Entity_Server* pxExisting = Kelto_Entity_System::FindServerEntity(uGuid, false);
        if (pxExisting)
        {
            // A repeat the entity accepts makes no second entity under the same GUID.
            bResult = !IsRepeatRefused(pxExisting, usClassification, true);
        }
        else if (!Project_SkipServerEntity(*this, pPayload))
        {
            // Each side wraps the payload in a stream of its own, so the client's reader starts at
            // the first byte of the body and not where the server's reader stopped.
            Kelto_Chunk_Memory_Stream xBody(uPayloadBytes, pPayload);
            if (!Kelto_EntityClass_Registry::CreateServerEntityFromChunk(usClassification, uGuid, xBody))
            {
                KELTO_ASSERTF(false, "Unknown entity type %s while loading chunk data, guid: %u",
                              Kelto_Network::GetEntityClassificationName(usClassification), uGuid);
                bResult = false;
            }
        }
    }

    // bResult is still true when the project skipped the server entity or an existing one accepted
    // the repeat, so the client entity is considered in those cases too.
    if (bResult && Kelto_Network::IsClient() && !(m_xHeader.m_uFlags & FLAG_NO_CLIENT_ENTITY))
    {
        Kelto_Entity_Client* pxExisting = Kelto_Entity_System::FindClientEntity(uGuid, false);
        if (pxExisting)
        {
            bResult = !IsRepeatRefused(pxExisting, usClassification, false);
        }
        else if (usClassification == KeltoEntityClass_LookAtTrigger)
        {
            // Its client entity is made from the server's create message, not from level data.
            Kelto_Entity_System::RequestCreateMessage(uGuid, usClassification);
        }
        else if (!Project_SkipClientEntity(*this, pPayload))
        {
            Kelto_Chunk_Memory_Stream xBody(uPayloadBytes, pPayload);
            Kelto_EntityClass_Registry::CreateClientEntityFromChunk(usClassification, uGuid, xBody);
        }
    }
    return bResult;
}

bool Kelto_Chunk_Entity::WriteToChunkStream(Kelto_Entity_Server* pxEntity, Kelto_Chunk_Stream& xStream)
{
    // Tested before the chunk is begun, so an entity that is not saved leaves no empty chunk in
    // the stream.
    if (!pxEntity || !pxEntity->IsWrittenToEntityChunk())
        return false;
    WriteEntity(*pxEntity, xStream);
    return true;
}

u32 Kelto_Chunk_Entity::WriteToSaveBlock(Kelto_Entity_Server* pxEntity, Kelto_SaveBlockBase* pxSaveBlock)
{
    // An answer of 0 does not prove that nothing was written: an entity whose own writer adds no
    // bytes also gives 0, although its record is in the save block.
    if (!pxEntity || !pxSaveBlock || !pxEntity->IsWrittenToEntityChunk())
        return 0;
    Kelto_Chunk_SaveBlock_Stream xStream(pxSaveBlock);
    return WriteEntity(*pxEntity, xStream);
}
