/*
 * Adds up sizes without moving data: Read, Skip and the sequential Write advance the position and
 * the byte count together, while the Write that takes a position changes neither.
 */
#include "kelto/independent/chunksystem/kelto_chunk_counting_stream.h"

#include "kelto/independent/debugging/kelto_assert.h"

Kelto_Chunk_Counting_Stream::Kelto_Chunk_Counting_Stream() : m_uPosition(0), m_bPeekEnabled(false), m_uSavedPosition(0)
{
}

u32 Kelto_Chunk_Counting_Stream::Read(u32 uBytes, void*)
{
    m_uPosition += uBytes;
    m_uByteCount += uBytes;
    return uBytes;
}

u32 Kelto_Chunk_Counting_Stream::Skip(u32 uBytes)
{
    return Read(uBytes, nullptr);
}

u32 Kelto_Chunk_Counting_Stream::Write(u32 uBytes, const void*, u32)
{
    return uBytes;
}

u32 Kelto_Chunk_Counting_Stream::Write(u32 uBytes, const void*)
{
    return Read(uBytes, nullptr);
}

// The position moves by 4 and is put back by DisablePeek; the byte count is left alone.
u32 Kelto_Chunk_Counting_Stream::PeekInt()
{
    EnablePeek();
    m_uPosition += 4;
    DisablePeek();
    return 0;
}

void Kelto_Chunk_Counting_Stream::EnablePeek()
{
    // There is one saved position, so peeks cannot nest: a second call would overwrite it.
    KELTO_ASSERT(!m_bPeekEnabled, "peek already enabled");
    m_uSavedPosition = m_uPosition;
    m_bPeekEnabled = true;
}

void Kelto_Chunk_Counting_Stream::DisablePeek()
{
    KELTO_ASSERT(m_bPeekEnabled, "peek was not already enabled");
    m_uPosition = m_uSavedPosition;
    m_bPeekEnabled = false;
}
