#include "kelto/independent/chunksystem/kelto_chunk_file_stream.h"

#include <cstring>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

Kelto_Chunk_File_Stream::Kelto_Chunk_File_Stream(s32 iFileHandle)
    : m_iFileHandle(iFileHandle), m_aucPeekBuffer{0, 0, 0, 0}, m_pucPeekReadPos(m_aucPeekBuffer),
      m_uPeekedBytesRemaining(0)
{
}

u32 Kelto_Chunk_File_Stream::Read(u32 uBytes, void* pDestination)
{
    u8* pucDestination = static_cast<u8*>(pDestination);
    u32 uDelivered = 0;
    if (m_uPeekedBytesRemaining > 0 && uBytes > 0)
    {
        uDelivered = uBytes < m_uPeekedBytesRemaining ? uBytes : m_uPeekedBytesRemaining;
        std::memcpy(pucDestination, m_pucPeekReadPos, uDelivered);
        m_pucPeekReadPos += uDelivered;
        m_uPeekedBytesRemaining -= uDelivered;
        m_uByteCount += uDelivered;
    }
    const u32 uRest = uBytes - uDelivered;
    if (uRest == 0)
        return uDelivered;
    if (uRest <= 0x7FFFFFFFu &&
        Kelto_FileAccess::ReadData(m_iFileHandle, pucDestination + uDelivered, (s32)uRest, false))
    {
        m_uByteCount += uRest;
        return uBytes;
    }
    std::memset(pucDestination + uDelivered, 0, uRest);
    return uDelivered;
}

u32 Kelto_Chunk_File_Stream::Skip(u32 uBytes)
{
    KELTO_ASSERT(m_uPeekedBytesRemaining == 0, "CHUNK ERROR: skipping peeked bytes not implemented");
    if (uBytes > 0x7FFFFFFFu || !Kelto_FileAccess::Skip(m_iFileHandle, (s32)uBytes, false))
        return 0;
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
    if (m_uPeekedBytesRemaining > 0)
    {
        KELTO_ASSERT(m_uPeekedBytesRemaining == 4, "should be reading 4 bytes");
        // Only the pending bytes exist; the rest of the value is zero.
        u8 aucValue[4] = {0, 0, 0, 0};
        std::memcpy(aucValue, m_pucPeekReadPos, m_uPeekedBytesRemaining);
        u32 uValue;
        std::memcpy(&uValue, aucValue, 4);
        return uValue;
    }
    std::memset(m_aucPeekBuffer, 0, sizeof(m_aucPeekBuffer));
    m_pucPeekReadPos = m_aucPeekBuffer;
    if (!Kelto_FileAccess::ReadData(m_iFileHandle, m_aucPeekBuffer, 4, false))
    {
        KELTO_ASSERT(false, "failed to read int");
        return 0;
    }
    m_uPeekedBytesRemaining = 4;
    u32 uValue;
    std::memcpy(&uValue, m_aucPeekBuffer, 4);
    return uValue;
}

u32 Kelto_Chunk_File_Stream::GetPosition() const
{
    return Kelto_FileAccess::GetPosition(m_iFileHandle);
}
