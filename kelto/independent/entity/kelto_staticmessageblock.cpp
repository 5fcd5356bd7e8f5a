/*
 * Loads, edits and fires arrays of messages, and resolves the 16-bit references that name them. A
 * block owns its array and the payload buffers its messages point to; a message's destructor
 * leaves the payload alone, so FreeMessages releases the buffers explicitly before the array goes.
 * Firing walks the array in order and hands each message to Dispatch together with a handler. A
 * reference keeps no pointer: it asks the current handler for its block on every call, and copes
 * with getting none.
 */
#include "kelto/independent/entity/kelto_staticmessageblock.h"

#include "kelto/independent/chunksystem/kelto_chunk_staticmessages.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// The fixed fields of one stored record; no record is shorter.
const u64 MIN_RECORD_BYTES = 20;

// Every field, the payload pointer as it is: the buffer changes owner.
void TakeFields(Kelto_StaticMessage& rxTo, const Kelto_StaticMessage& xFrom)
{
    // Assigning the whole message would duplicate the payload bytes, so the fields are copied one
    // by one. Both messages then name one buffer, and the source must not free it afterwards.
    rxTo.m_usID = xFrom.m_usID;
    rxTo.m_usDataSize = xFrom.m_usDataSize;
    rxTo.m_uTargetGuid = xFrom.m_uTargetGuid;
    rxTo.m_pData = xFrom.m_pData;
    rxTo.m_fDelay = xFrom.m_fDelay;
    rxTo.m_fProbability = xFrom.m_fProbability;
    rxTo.m_uAuxiliary = xFrom.m_uAuxiliary;
}
} // namespace

Kelto_StaticMessageBlock::~Kelto_StaticMessageBlock()
{
    FreeMessages();
}

void Kelto_StaticMessageBlock::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    KELTO_ASSERT(m_uNumMessages == 0, "Calling ReadFromChunkStream on a non-empty Kelto_StaticMessageBlock");
    // The old records would be lost with the array; a block is read once.
    if (m_uNumMessages)
        FreeMessages();
    s32 iBlockVersion = 0;
    s32 iMessageVersion = 0;
    u32 uFlags = 0;
    u32 uCount = 0;
    xStream >> iBlockVersion;
    KELTO_ASSERTF(iBlockVersion <= iKELTO_STATICMESSAGEBLOCK_VERSION, "Unexpected version %d for static message block.",
                  iBlockVersion);
    // One message version and one flag word serve the whole block; bit 0 of the flags is passed on
    // to the reader of each record.
    xStream >> iMessageVersion >> uFlags >> uCount;
    // The product is taken in 64 bits because a 32-bit one could wrap and pass: 0x10000000 records
    // need 5368709120 bytes, which would wrap to 1073741824. With 100 bytes left, 5 records are
    // accepted and 6 (120 bytes) are refused. A refused block stays empty, and the stream is left
    // just after the count.
    const bool bLayoutFlag = (uFlags & 1) != 0;
    // The count comes from the file: one the remaining bytes cannot hold is refused.
    if ((u64)uCount * MIN_RECORD_BYTES > (u64)xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Static message block claims %u messages, more than the %u bytes left can hold.", uCount,
                      xStream.GetBytesLeft());
        return;
    }
    AllocateMessages(uCount);
    for (u32 u = 0; u < m_uNumMessages; ++u)
        Kelto_Chunk_StaticMessages::ReadMessage(iMessageVersion, xStream, m_pxMessages[u], bLayoutFlag);
    // Blocks of version 1 and up with the layout flag set carry 4 more bytes after the last
    // record; they are skipped so that the next reader starts in the right place.
    if (bLayoutFlag && iBlockVersion >= 1)
        xStream.SkipBytes(4);
}

void Kelto_StaticMessageBlock::Send(u32 uSenderGuid, f32 fExtraDelay, Kelto_StaticMessage_Handler* pxHandler)
{
    KELTO_ASSERT(pxHandler, "No static message handler?");
    // A null handler is reported, then replaced by the current one, so the messages still go out.
    Kelto_StaticMessage_Handler& rxHandler = pxHandler ? *pxHandler : Kelto_StaticMessage_System::GetCurrentHandler();
    // Receivers react before later messages go out, and may fire this block again;
    // the messages themselves are only read.
    for (u32 u = 0; u < m_uNumMessages; ++u)
        Kelto_StaticMessage_System::Dispatch(m_pxMessages[u], u, uSenderGuid, fExtraDelay, rxHandler);
}

void Kelto_StaticMessageBlock::Send(u32 uSenderGuid, f32 fExtraDelay)
{
    Send(uSenderGuid, fExtraDelay, &Kelto_StaticMessage_System::GetCurrentHandler());
}

Kelto_StaticMessage* Kelto_StaticMessageBlock::GetMessage(u32 uIndex)
{
    KELTO_ASSERTF(uIndex < m_uNumMessages, "Invalid index for static message block: %d (maximum %d).", (int)uIndex,
                  (int)m_uNumMessages);
    return uIndex < m_uNumMessages ? &m_pxMessages[uIndex] : nullptr;
}

const Kelto_StaticMessage* Kelto_StaticMessageBlock::GetMessage(u32 uIndex) const
{
    // Shares the range check of the non-const version, which changes nothing in the block.
    return const_cast<Kelto_StaticMessageBlock*>(this)->GetMessage(uIndex);
}

void Kelto_StaticMessageBlock::AllocateMessages(u32 uCount)
{
    KELTO_ASSERT(m_uNumMessages == 0 && !m_pxMessages, "AllocateMessages on a non-empty block");
    // Removing messages down to none leaves the array itself allocated, so this call matters even
    // when the count is already 0.
    FreeMessages();
    m_uNumMessages = uCount;
    if (uCount)
        m_pxMessages = new Kelto_StaticMessage[uCount];
}

void Kelto_StaticMessageBlock::AddMessage(const Kelto_StaticMessage& xMessage)
{
    Kelto_StaticMessage* pxNew = new Kelto_StaticMessage[m_uNumMessages + 1];
    // The payload buffers move to the new array.
    for (u32 u = 0; u < m_uNumMessages; ++u)
        TakeFields(pxNew[u], m_pxMessages[u]);
    TakeFields(pxNew[m_uNumMessages], xMessage);
    // Deletes just the old message objects; their buffers now belong to the new array.
    delete[] m_pxMessages;
    m_pxMessages = pxNew;
    ++m_uNumMessages;
}

void Kelto_StaticMessageBlock::RemoveMessage(u32 uIndex)
{
    KELTO_ASSERT(uIndex < m_uNumMessages, "uIndex < m_uNumMessages");
    if (uIndex >= m_uNumMessages)
        return;
    // The payload has to be freed first, since the shift below overwrites its pointer. Removing
    // index 0 of A, B, C frees A, moves B to slot 0 and C to slot 1, and leaves slot 2 cleared
    // with a count of 2. The array is not shrunk.
    m_pxMessages[uIndex].FreeData();
    for (u32 u = uIndex; u + 1 < m_uNumMessages; ++u)
    {
        TakeFields(m_pxMessages[u], m_pxMessages[u + 1]);
        // The buffer now belongs to the slot before; clearing this pointer keeps one owner for
        // each buffer.
        m_pxMessages[u + 1].m_pData = nullptr;
        m_pxMessages[u + 1].m_usDataSize = 0;
    }
    --m_uNumMessages;
}

void Kelto_StaticMessageBlock::FreeMessages()
{
    for (u32 u = 0; u < m_uNumMessages; ++u)
        m_pxMessages[u].FreeData();
    delete[] m_pxMessages;
    m_pxMessages = nullptr;
    m_uNumMessages = 0;
}

// ---------------------------------------------------------------------------
// Block reference

void Kelto_StaticMessageBlockRef::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, bool bObsoleteFormat)
{
    // The two bytes are consumed in the obsolete format too, to keep the stream in step, but their
    // value is then dropped.
    xStream >> m_usIndex;
    if (bObsoleteFormat)
        m_usIndex = NONE;
}

void Kelto_StaticMessageBlockRef::SkipChunkData(Kelto_Chunk_Stream& xStream)
{
    // Must match the size of the index that WriteToChunkStream stores.
    xStream.SkipBytes(2);
}

void Kelto_StaticMessageBlockRef::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << m_usIndex;
}

Kelto_StaticMessageBlock* Kelto_StaticMessageBlockRef::GetBlock() const
{
    return Kelto_StaticMessage_System::GetCurrentHandler().GetMessageBlock(m_usIndex);
}

void Kelto_StaticMessageBlockRef::Send(u32 uSenderGuid, f32 fExtraDelay) const
{
    if (Kelto_StaticMessageBlock* pxBlock = GetBlock())
        pxBlock->Send(uSenderGuid, fExtraDelay, &Kelto_StaticMessage_System::GetCurrentHandler());
}

u32 Kelto_StaticMessageBlockRef::GetNumMessages() const
{
    const Kelto_StaticMessageBlock* pxBlock = GetBlock();
    // A missing block counts as empty, so a loop over the messages simply does not run.
    return pxBlock ? pxBlock->GetNumMessages() : 0;
}

Kelto_StaticMessage* Kelto_StaticMessageBlockRef::GetMessage(u32 uIndex) const
{
    Kelto_StaticMessageBlock* pxBlock = GetBlock();
    return pxBlock ? pxBlock->GetMessage(uIndex) : nullptr;
}
