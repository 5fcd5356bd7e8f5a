/*
 * Builds, loads and saves the Reference manager's list of tree keys and conditions. A new object
 * starts with one unconditional entry of key 0; SetSingleReference replaces the list, AddReference
 * appends to it, and a stream read fills it from stored data. The stream holds bare values without
 * names, so the reader and the writer must keep the same fields in the same order.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_reference.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

Vesk_BehaviourParams_BTM_Reference::Vesk_BehaviourParams_BTM_Reference(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTM_Base(uParamsType, uBehaviourType), m_bStoredFlag(false)
{
    SetSingleReference(0);
}

Vesk_BehaviourParams_BTM_Reference::~Vesk_BehaviourParams_BTM_Reference() {}

bool Vesk_BehaviourParams_BTM_Reference::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTM_REFERENCE || Vesk_BehaviourParams_BTM_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_BehaviourParams_BTM_Reference::SetSingleReference(u32 uTreeKey)
{
    m_xReferences.Clear();
    m_xReferences.Reserve(1);
    Entry xEntry;
    xEntry.m_uTreeKey = uTreeKey;
    m_xReferences.PushBack(xEntry);
}

void Vesk_BehaviourParams_BTM_Reference::AddReference(const Kelto_Any_Expression& xCondition, u32 uTreeKey)
{
    // Room grows four entries at a time: a full list of capacity 1 asks for 5. When no room can be
    // had, the reference is dropped and the list stays as it was.
    if (m_xReferences.GetSize() == m_xReferences.GetCapacity() && !m_xReferences.Reserve(m_xReferences.GetCapacity() + 4))
        return;
    Entry xEntry;
    xEntry.m_uTreeKey = uTreeKey;
    // The entry goes in with an empty condition and receives its copy in place, so no condition is
    // copied through the temporary.
    if (m_xReferences.PushBack(xEntry))
        m_xReferences[m_xReferences.GetSize() - 1].m_xCondition = xCondition;
}

bool Vesk_BehaviourParams_BTM_Reference::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTM_Reference", uVersion) ||
        !Vesk_BehaviourParams_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    // A version 0 block ends in a single tree key, with no count, condition or flag. The key
    // becomes one unconditional entry and m_bStoredFlag keeps its value.
    if (uVersion == 0)
    {
        u32 uTreeKey = 0;
        xStream >> uTreeKey;
        SetSingleReference(uTreeKey);
        return true;
    }
    // The limit is found by division because count times entry size could wrap a u32. At 13 bytes
    // an entry, 40 bytes left allow 3 entries and a count of 4 is refused.
    u32 uCount = 0;
    xStream >> uCount;
    // Checked before any room is taken for the entries.
    if (uCount > xStream.GetBytesLeft() / uMIN_ENTRY_BYTES)
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourParams_BTM_Reference::ReadFromChunkStream - %u references do not fit the data",
                      uCount);
        return false;
    }
    m_xReferences.Clear();
    m_xReferences.Reserve(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        if (!m_xReferences.PushBack(Entry()))
            return false;
        Entry& rxEntry = m_xReferences[u];
        if (!rxEntry.m_xCondition.ReadFromChunkStream(xStream))
            return false;
        xStream >> rxEntry.m_uTreeKey;
    }
    xStream >> m_bStoredFlag;
    return true;
}

void Vesk_BehaviourParams_BTM_Reference::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTM_Base::WriteToChunkStream(xStream);
    xStream << m_xReferences.GetSize();
    for (u32 u = 0; u < m_xReferences.GetSize(); ++u)
    {
        m_xReferences[u].m_xCondition.WriteToChunkStream(xStream);
        xStream << m_xReferences[u].m_uTreeKey;
    }
    xStream << m_bStoredFlag;
}
