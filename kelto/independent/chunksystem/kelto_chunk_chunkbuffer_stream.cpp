/*
 * Reads and writes a chunk in memory through the caller's own cursor. The stream keeps the address
 * of that pointer, so each read, skip or write moves it for the caller too, and the variable must
 * outlive the stream. No length is known here, so callers must check sizes first.
 */
#include "kelto/independent/chunksystem/kelto_chunk_chunkbuffer_stream.h"

#include <cstring>

#include "kelto/independent/debugging/kelto_assert.h"

Kelto_Chunk_ChunkBuffer_Stream::Kelto_Chunk_ChunkBuffer_Stream(u8** ppucCursor)
    : m_pucStart(*ppucCursor), m_ppucCursor(ppucCursor), m_uPosition(0), m_pucSavedCursor(nullptr),
      m_uSavedPosition(0), m_uSavedByteCount(0), m_bPeekEnabled(false), m_bReadOnly(false)
{
}

// The const is cast away only to share the members; m_bReadOnly makes both Write forms refuse
// before they touch the buffer.
Kelto_Chunk_ChunkBuffer_Stream::Kelto_Chunk_ChunkBuffer_Stream(const u8** ppucCursor)
    : m_pucStart(const_cast<u8*>(*ppucCursor)), m_ppucCursor(const_cast<u8**>(ppucCursor)), m_uPosition(0),
      m_pucSavedCursor(nullptr), m_uSavedPosition(0), m_uSavedByteCount(0), m_bPeekEnabled(false),
      m_bReadOnly(true)
{
}

u32 Kelto_Chunk_ChunkBuffer_Stream::Read(u32 uBytes, void* pDestination)
{
    if (uBytes)
        std::memcpy(pDestination, *m_ppucCursor, uBytes);
    *m_ppucCursor += uBytes;
    m_uPosition += uBytes;
    m_uByteCount += uBytes;
    return uBytes;
}

u32 Kelto_Chunk_ChunkBuffer_Stream::Skip(u32 uBytes)
{
    *m_ppucCursor += uBytes;
    m_uPosition += uBytes;
    m_uByteCount += uBytes;
    return uBytes;
}

u32 Kelto_Chunk_ChunkBuffer_Stream::Write(u32 uBytes, const void* pSource)
{
    if (m_bReadOnly)
    {
        KELTO_ASSERT(false, "Kelto_Chunk_ChunkBuffer_Stream::Write - Attempting to write to a read-only stream");
        return 0;
    }
    if (uBytes)
        std::memcpy(*m_ppucCursor, pSource, uBytes);
    *m_ppucCursor += uBytes;
    m_uPosition += uBytes;
    m_uByteCount += uBytes;
    return uBytes;
}

// Patches bytes counted from where the cursor stood at construction, and leaves the cursor and
// counts alone so that writing goes on at the end. After 20 bytes, 4 bytes at position 16 are
// accepted and at 17 refused.
u32 Kelto_Chunk_ChunkBuffer_Stream::Write(u32 uBytes, const void* pSource, u32 uPosition)
{
    if (m_bReadOnly)
    {
        KELTO_ASSERT(false, "Kelto_Chunk_ChunkBuffer_Stream::Write - Attempting to write to a read-only stream");
        return 0;
    }
    // Only bytes already written may be patched.
    if ((u64)uPosition + uBytes > m_uPosition)
    {
        KELTO_ASSERT(false, "Kelto_Chunk_ChunkBuffer_Stream::Write - attempting to write beyond our buffer");
        return 0;
    }
    if (uBytes)
        std::memcpy(m_pucStart + uPosition, pSource, uBytes);
    return uBytes;
}

// Reads normally and then rolls back, so the cursor, position and byte count end as they were.
u32 Kelto_Chunk_ChunkBuffer_Stream::PeekInt()
{
    EnablePeek();
    u32 uValue = 0;
    *this >> uValue;
    DisablePeek();
    return uValue;
}

void Kelto_Chunk_ChunkBuffer_Stream::EnablePeek()
{
    // There is one set of saved values, so peeks cannot nest: a second call would overwrite the
    // place to return to.
    KELTO_ASSERT(!m_bPeekEnabled, "peek already enabled");
    m_pucSavedCursor = *m_ppucCursor;
    m_uSavedPosition = m_uPosition;
    m_uSavedByteCount = m_uByteCount;
    m_bPeekEnabled = true;
}

void Kelto_Chunk_ChunkBuffer_Stream::DisablePeek()
{
    KELTO_ASSERT(m_bPeekEnabled, "peek was not already enabled");
    *m_ppucCursor = m_pucSavedCursor;
    m_uPosition = m_uSavedPosition;
    m_uByteCount = m_uSavedByteCount;
    m_bPeekEnabled = false;
}
