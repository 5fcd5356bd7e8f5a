#ifndef KELTO_TEST_BYTES_H
#define KELTO_TEST_BYTES_H

// Builds stored data byte by byte (little-endian) and reads it back through
// chunk streams, either bare or wrapped in one chunk so that the readers see
// the chunk's end.

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_TestBytes
{
public:
    Kelto_TestBytes& U8(u8 u)
    {
        m_auBytes.push_back(u);
        return *this;
    }
    Kelto_TestBytes& U16(u16 u) { return Raw(&u, 2); }
    Kelto_TestBytes& U32(u32 u) { return Raw(&u, 4); }
    Kelto_TestBytes& S32(s32 i) { return Raw(&i, 4); }
    Kelto_TestBytes& F32(f32 f) { return Raw(&f, 4); }
    // A chunk string: text, its zero, zero bytes up to a multiple of 4.
    Kelto_TestBytes& String(const char* sz)
    {
        const std::size_t uLength = std::strlen(sz);
        Raw(sz, uLength);
        for (std::size_t u = uLength; u < (uLength + 4) / 4 * 4; ++u)
            U8(0);
        return *this;
    }
    Kelto_TestBytes& Bytes(const std::vector<u8>& au)
    {
        m_auBytes.insert(m_auBytes.end(), au.begin(), au.end());
        return *this;
    }
    Kelto_TestBytes& Raw(const void* p, std::size_t uBytes)
    {
        const u8* pu = static_cast<const u8*>(p);
        m_auBytes.insert(m_auBytes.end(), pu, pu + uBytes);
        return *this;
    }
    const std::vector<u8>& Get() const { return m_auBytes; }
    u32 Size() const { return static_cast<u32>(m_auBytes.size()); }

    // The bytes as one chunk (header of 16 bytes) followed by the zero end marker.
    std::vector<u8> AsChunk(u32 uType, u32 uVersion, u32 uFlags) const
    {
        Kelto_TestBytes x;
        x.U32(uType).U32(16 + Size()).U32(uVersion).U32(uFlags).Bytes(m_auBytes).U32(0);
        return x.Get();
    }

private:
    std::vector<u8> m_auBytes;
};

// Whatever the writer puts into a growable memory stream.
template <class F>
std::vector<u8> Kelto_TestWrite(F&& xWrite)
{
    Kelto_Chunk_Memory_Stream xStream(16, true);
    xWrite(xStream);
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

// Opens the one chunk of AsChunk data, runs the reader with its header, and
// ends the chunk. Returns the bytes of the chunk the reader left unread.
template <class F>
u32 Kelto_TestReadChunk(const std::vector<u8>& auData, F&& xRead)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auData.size()), static_cast<const void*>(auData.data()));
    alignas(4) u32 auHeader[4] = {};
    if (!xStream.GetNewChunkID(auHeader) || !xStream.GetNewChunkHeader(auHeader, 16))
        return 0xFFFFFFFFu;
    xRead(xStream, auHeader);
    const u32 uLeft = xStream.GetBytesLeft();
    xStream.EndChunkRead(false);
    return uLeft;
}

#endif
