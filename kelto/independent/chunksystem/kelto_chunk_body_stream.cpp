/*
 * Limits a file stream to one chunk by counting down the unread bytes. A Read or Skip larger than
 * the count raises the overrun flag and sets the count to 0, so later non-empty requests fail too.
 * The flag is never lowered here, so a reader can finish its loops and test HasOverrun once.
 */
#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"

#include <cstring>

Kelto_Chunk_Body_Stream::Kelto_Chunk_Body_Stream(s32 iFileHandle, const u32* puHeader, u32 uRecordBytes)
    : Kelto_Chunk_File_Stream(iFileHandle), m_uBytesLeft(GetBodyBytes(puHeader, uRecordBytes))
{
}

Kelto_Chunk_Body_Stream::Kelto_Chunk_Body_Stream(s32 iFileHandle, u32 uBodyBytes)
    : Kelto_Chunk_File_Stream(iFileHandle), m_uBytesLeft(uBodyBytes)
{
}

u32 Kelto_Chunk_Body_Stream::GetBodyBytes(const u32* puHeader, u32 uRecordBytes)
{
    if (!puHeader)
        return 0;
    s32 iSize = 0;
    std::memcpy(&iSize, &puHeader[1], 4);
    // The comparison is signed, so a negative size gives 0; size 116 with a 16-byte record gives
    // 100.
    return iSize > (s32)uRecordBytes ? (u32)iSize - uRecordBytes : 0;
}

u32 Kelto_Chunk_Body_Stream::Read(u32 uBytes, void* pDestination)
{
    if (uBytes > m_uBytesLeft)
    {
        m_bOverrun = true;
        m_uBytesLeft = 0;
        if (uBytes && pDestination)
            std::memset(pDestination, 0, uBytes);
        return 0;
    }
    const u32 uRead = Kelto_Chunk_File_Stream::Read(uBytes, pDestination);
    // A file that ended early ends the body with it.
    m_uBytesLeft = uRead == uBytes ? m_uBytesLeft - uBytes : 0;
    return uRead;
}

u32 Kelto_Chunk_Body_Stream::Skip(u32 uBytes)
{
    if (uBytes > m_uBytesLeft)
    {
        m_bOverrun = true;
        m_uBytesLeft = 0;
        return 0;
    }
    const u32 uSkipped = Kelto_Chunk_File_Stream::Skip(uBytes);
    m_uBytesLeft = uSkipped == uBytes ? m_uBytesLeft - uBytes : 0;
    return uSkipped;
}

u32 Kelto_Chunk_Body_Stream::PeekInt()
{
    if (m_uBytesLeft < 4)
    {
        m_bOverrun = true;
        return 0;
    }
    return Kelto_Chunk_File_Stream::PeekInt();
}

s64 Kelto_Chunk_Body_Stream::GetDataEndPosition() const
{
    // After an overrun the count is 0, so this answers the current position.
    return (s64)GetPosition() + m_uBytesLeft;
}
