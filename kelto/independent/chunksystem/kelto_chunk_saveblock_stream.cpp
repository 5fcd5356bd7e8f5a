/*
 * Puts the chunk stream interface on top of a save block: one class appends to the block and
 * patches sizes into it, the other reads the content back. Each supports a single direction; a
 * call for the other direction asserts, returns 0 and moves nothing. A refused write sets the
 * writer's sticky failure flag, so a caller can write a whole chunk tree and check once at the
 * end. The reader can look one word ahead, and its reads, position and byte count all allow for
 * peeked bytes not yet delivered.
 */
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"

#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/debugging/kelto_assert.h"

u32 Kelto_Chunk_SaveBlock_Stream::Read(u32, void*)
{
    KELTO_ASSERT(false, "reading from saveblock stream not supported - use Kelto_Chunk_SaveBlockReader_Stream");
    return 0;
}

u32 Kelto_Chunk_SaveBlock_Stream::Skip(u32)
{
    KELTO_ASSERT(false, "reading from saveblock stream not supported - use Kelto_Chunk_SaveBlockReader_Stream");
    return 0;
}

u32 Kelto_Chunk_SaveBlock_Stream::Write(u32 uBytes, const void* pSource, u32 uPosition)
{
    if (!m_pxSaveBlock)
    {
        KELTO_ASSERT(false, "No save block");
        m_bWriteFailed = true;
        return 0;
    }
    // The patch overwrites bytes already appended, so m_uByteCount stays as it is; only the
    // appending Write adds to it.
    KELTO_ASSERT(uBytes == 4, "Kelto_Chunk_SaveBlock_Stream can only patch a 4-byte chunk size");
    // Fewer than 4 source bytes cannot be patched in as a size word.
    if (uBytes < 4 || !m_pxSaveBlock->WriteAt(pSource, 4, uPosition))
    {
        m_bWriteFailed = true;
        return 0;
    }
    return 4;
}

u32 Kelto_Chunk_SaveBlock_Stream::Write(u32 uBytes, const void* pSource)
{
    if (!m_pxSaveBlock)
    {
        KELTO_ASSERT(false, "No save block");
        m_bWriteFailed = true;
        return 0;
    }
    if (uBytes == 0)
        return 0;
    if (!m_pxSaveBlock->Write(pSource, uBytes))
    {
        m_bWriteFailed = true;
        return 0;
    }
    m_uByteCount += uBytes;
    return uBytes;
}

u32 Kelto_Chunk_SaveBlock_Stream::PeekInt()
{
    KELTO_ASSERT(false,
                 "CHUNK ERROR: Kelto_Chunk_SaveBlock_Stream::PeekInt - Peeking not allowed on SaveBlock Streams");
    return 0;
}

u32 Kelto_Chunk_SaveBlock_Stream::GetPosition() const
{
    return m_pxSaveBlock ? m_pxSaveBlock->GetBytesWritten() : 0;
}

// ---------------------------------------------------------------------------------------------

Kelto_Chunk_SaveBlockReader_Stream::Kelto_Chunk_SaveBlockReader_Stream(Kelto_SaveBlockBase* pxSaveBlock)
    : m_pxSaveBlock(pxSaveBlock)
{
    if (m_pxSaveBlock)
        m_pxSaveBlock->ResetRead();
}

u32 Kelto_Chunk_SaveBlockReader_Stream::Read(u32 uBytes, void* pDestination)
{
    u8* pucDestination = static_cast<u8*>(pDestination);
    // Peeked bytes have already left the block, so they go out first. After a PeekInt, a Read of
    // 10 takes 4 bytes from m_xPeeked and 6 from the block.
    u32 uDelivered = m_xPeeked.Take(pucDestination, uBytes);
    if (uDelivered < uBytes && m_pxSaveBlock)
        uDelivered += m_pxSaveBlock->Read(pucDestination + uDelivered, uBytes - uDelivered);
    m_uByteCount += uDelivered;
    return uDelivered;
}

u32 Kelto_Chunk_SaveBlockReader_Stream::Skip(u32 uBytes)
{
    KELTO_ASSERT(m_xPeeked.GetRemaining() == 0, "CHUNK ERROR: skipping peeked bytes not implemented");
    if (!m_pxSaveBlock)
        return 0;
    const u32 uSkipped = m_pxSaveBlock->Skip(uBytes);
    m_uByteCount += uSkipped;
    return uSkipped;
}

u32 Kelto_Chunk_SaveBlockReader_Stream::Write(u32, const void*, u32)
{
    KELTO_ASSERT(false, "writing to saveblock reader stream not supported - use Kelto_Chunk_SaveBlock_Stream");
    return 0;
}

u32 Kelto_Chunk_SaveBlockReader_Stream::Write(u32, const void*)
{
    KELTO_ASSERT(false, "writing to saveblock reader stream not supported - use Kelto_Chunk_SaveBlock_Stream");
    return 0;
}

u32 Kelto_Chunk_SaveBlockReader_Stream::PeekInt()
{
    // A second peek returns the pending word without touching the block, so repeated peeks give
    // the same value until a Read takes it.
    if (m_xPeeked.GetRemaining() > 0)
    {
        KELTO_ASSERT(m_xPeeked.GetRemaining() == 4, "should be reading 4 bytes");
        return m_xPeeked.GetPendingValue();
    }
    u8* pucBuffer = m_xPeeked.StartFill();
    const u32 uRead = m_pxSaveBlock ? m_pxSaveBlock->Read(pucBuffer, 4) : 0;
    KELTO_ASSERT(uRead == 4, "failed to read int");
    // What did arrive stays pending, so that the position and the next Read stay true.
    return m_xPeeked.Fill(uRead);
}

u32 Kelto_Chunk_SaveBlockReader_Stream::GetPosition() const
{
    const u32 uRead = m_pxSaveBlock ? m_pxSaveBlock->GetBytesRead() : 0;
    if (m_xPeeked.GetRemaining() > uRead)
    {
        KELTO_ASSERT(false, "peeked more bytes than were read from save block");
        return 0;
    }
    // The block's read count includes peeked bytes that nobody has received yet. With 12 bytes
    // read from the block and 4 still pending, the stream stands at 8.
    return uRead - m_xPeeked.GetRemaining();
}

s64 Kelto_Chunk_SaveBlockReader_Stream::GetDataEndPosition() const
{
    return m_pxSaveBlock ? (s64)m_pxSaveBlock->GetBytesWritten() : -1;
}
