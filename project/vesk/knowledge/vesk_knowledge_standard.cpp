/*
 * Hands out knowledge records from one shared pool and saves and loads their fields. Create builds
 * a record in a pool slot, Destroy ends it and gives the slot back, and a count is kept in step
 * with both. Loading also raises the shared ID counter.
 */
#include "project/vesk/knowledge/vesk_knowledge_standard.h"

#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

u32 Vesk_Knowledge_Standard::s_uKnowledgeIDCounter = 0;

namespace
{
const u32 uRECORDS_PER_BLOCK = 32;

// Built on the first call, so the pool exists by then whatever order static objects start up in.
Kelto_MemPool& RecordPool()
{
    static Kelto_MemPool s_xPool(uRECORDS_PER_BLOCK, sizeof(Vesk_Knowledge_Standard), __FILE__, __LINE__);
    return s_xPool;
}

u32 s_uNumAllocated = 0;
}

Vesk_Knowledge_Standard::Vesk_Knowledge_Standard()
    : m_uKnowledgeID(0),
      m_uEntityGuid(uNO_GUID),
      m_uEntityData(0),
      m_iSenseType(VESK_SENSE_TYPE_INVALID),
      m_uStimulusKind(0),
      m_fAge(0.0f),
      m_fStrength(0.0f),
      m_xPosition(0.0f, 0.0f, 0.0f),
      m_xDirection(0.0f, 0.0f, 0.0f),
      m_fDistance(0.0f),
      m_uExtra(0),
      m_fExtra2(0.0f)
{
}

Vesk_Knowledge_Standard* Vesk_Knowledge_Standard::Create()
{
    void* pMemory = RecordPool().Allocate();
    if (!pMemory)
        return nullptr;
    ++s_uNumAllocated;
    return ::new (pMemory) Vesk_Knowledge_Standard();
}

void Vesk_Knowledge_Standard::Destroy(Vesk_Knowledge_Standard* pxKnowledge)
{
    if (!pxKnowledge)
        return;
    // Placement new built the record, so its destructor must be called by hand before the slot
    // goes back.
    pxKnowledge->~Vesk_Knowledge_Standard();
    RecordPool().Deallocate(pxKnowledge);
    --s_uNumAllocated;
}

u32 Vesk_Knowledge_Standard::GetNumAllocated()
{
    return s_uNumAllocated;
}

// With the ID counter at 40, loading a record with ID 57 moves it to 57, and the next new ID is
// 58.
bool Vesk_Knowledge_Standard::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Knowledge_Standard::ReadFromChunkStream\nUnhandled chunk version (%u)", uVersion);
        return false;
    }
    xStream >> m_uKnowledgeID >> m_uEntityGuid >> m_uEntityData >> m_iSenseType >> m_uStimulusKind;
    xStream >> m_fAge >> m_fStrength >> m_xPosition >> m_xDirection >> m_fDistance >> m_uExtra;
    // Version 0 ends before this field, which then keeps its value: 0 in a record fresh from
    // Create.
    if (uVersion >= 1)
        xStream >> m_fExtra2;
    // New records must not take an ID a loaded one has.
    if (m_uKnowledgeID > s_uKnowledgeIDCounter)
        s_uKnowledgeIDCounter = m_uKnowledgeID;
    return true;
}

// The field order must match ReadFromChunkStream, as nothing in the stream names the fields.
void Vesk_Knowledge_Standard::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    xStream << m_uKnowledgeID << m_uEntityGuid << m_uEntityData << m_iSenseType << m_uStimulusKind;
    xStream << m_fAge << m_fStrength << m_xPosition << m_xDirection << m_fDistance << m_uExtra << m_fExtra2;
}
