/*
 * Serves chunk reads from an open file and holds back a peeked word so that the next read delivers
 * it first. The inline Read tries the quick path and falls back to ReadThroughFile, which joins
 * peeked bytes with file data. Reads, skips and peeks share one failure flag, which nothing here
 * clears once it is set.
 */
#include "kelto/independent/chunksystem/kelto_chunk_file_stream.h"

#include <cstring>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

Kelto_Chunk_File_Stream::Kelto_Chunk_File_Stream(s32 iFileHandle)
    : m_iFileHandle(iFileHandle)
{
}

u32 Kelto_Chunk_File_Stream::ReadThroughFile(u32 uBytes, void* pDestination)
{
    u8* pucDestination = static_cast<u8*>(pDestination);
    // With 4 bytes peeked and 10 wanted, 4 come from here and 6 from the file. Peeked bytes enter
    // the byte count now, on delivery, and not when PeekInt fetched them.
    const u32 uDelivered = m_xPeeked.Take(pucDestination, uBytes);
    m_uByteCount += uDelivered;
    const u32 uRest = uBytes - uDelivered;
    if (uRest == 0)
        return uDelivered;
    // The file call takes a signed size, so a rest above 0x7FFFFFFF counts as a failed read.
    if (!m_bReadFailed && uRest <= 0x7FFFFFFFu &&
        Kelto_FileAccess::ReadData(m_iFileHandle, pucDestination + uDelivered, (s32)uRest, false))
    {
        m_uByteCount += uRest;
        return uBytes;
    }
    m_bReadFailed = true;
    std::memset(pucDestination + uDelivered, 0, uRest);
    return uDelivered;
}

u32 Kelto_Chunk_File_Stream::Skip(u32 uBytes)
{
    KELTO_ASSERT(m_xPeeked.GetRemaining() == 0, "CHUNK ERROR: skipping peeked bytes not implemented");
    if (m_bReadFailed || uBytes > 0x7FFFFFFFu || !Kelto_FileAccess::Skip(m_iFileHandle, (s32)uBytes, false))
    {
        m_bReadFailed = true;
        return 0;
    }
    m_uByteCount += uBytes;
    return uBytes;
}

u32 Kelto_Chunk_File_Stream::Write(u32, const void*, u32)
{
    KELTO_ASSERT(false, "Should not try to write to file through this interface");
    return 0;
}

u32 Kelto_Chunk_File_Stream::Write(u32, const void*)
{
    KELTO_ASSERT(false, "Should not try to write to file through this interface");
    return 0;
}

u32 Kelto_Chunk_File_Stream::PeekInt()
{
    // A second peek answers the word already held, so the file does not move on again.
    if (m_xPeeked.GetRemaining() > 0)
    {
        KELTO_ASSERT(m_xPeeked.GetRemaining() == 4, "should be reading 4 bytes");
        return m_xPeeked.GetPendingValue();
    }
    if (m_bReadFailed)
        return 0;
    if (!Kelto_FileAccess::ReadData(m_iFileHandle, m_xPeeked.StartFill(), 4, false))
    {
        m_bReadFailed = true;
        KELTO_ASSERT(false, "failed to read int");
        return 0;
    }
    return m_xPeeked.Fill(4);
}

u32 Kelto_Chunk_File_Stream::GetPosition() const
{
    return Kelto_FileAccess::GetPosition(m_iFileHandle);
}

s64 Kelto_Chunk_File_Stream::GetDataEndPosition() const
{
    // The position counts the decompressed bytes of a compressed file, as the size does.
    return m_iFileHandle == KELTO_INVALID_HANDLE ? -1 : (s64)Kelto_FileAccess::GetFileSize(m_iFileHandle);
}
