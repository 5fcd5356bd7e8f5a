#ifndef KELTO_CHUNK_PEEKEDBYTES_H
#define KELTO_CHUNK_PEEKEDBYTES_H

// What a reading chunk stream fetched ahead for PeekInt and has not delivered
// yet. The stream's next reads take these bytes first.

#include <cstring>

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_PeekedBytes
{
public:
    Kelto_Chunk_PeekedBytes() : m_aucBytes{0, 0, 0, 0}, m_pucReadPos(m_aucBytes), m_uRemaining(0) {}
    Kelto_Chunk_PeekedBytes(const Kelto_Chunk_PeekedBytes&) = delete;
    Kelto_Chunk_PeekedBytes& operator=(const Kelto_Chunk_PeekedBytes&) = delete;

    u32 GetRemaining() const { return m_uRemaining; }

    // Moves up to uBytes of what is pending to the destination; the count moved.
    u32 Take(u8* pucDestination, u32 uBytes)
    {
        const u32 uTaken = uBytes < m_uRemaining ? uBytes : m_uRemaining;
        if (uTaken)
        {
            std::memcpy(pucDestination, m_pucReadPos, uTaken);
            m_pucReadPos += uTaken;
            m_uRemaining -= uTaken;
        }
        return uTaken;
    }

    // What is pending as a value; only those bytes exist, the rest is zero.
    u32 GetPendingValue() const
    {
        u8 aucValue[4] = {0, 0, 0, 0};
        std::memcpy(aucValue, m_pucReadPos, m_uRemaining);
        u32 uValue;
        std::memcpy(&uValue, aucValue, 4);
        return uValue;
    }

    // A zeroed buffer for a fresh 4-byte read; Fill says how much of it arrived.
    u8* StartFill()
    {
        std::memset(m_aucBytes, 0, sizeof(m_aucBytes));
        m_pucReadPos = m_aucBytes;
        return m_aucBytes;
    }
    // The bytes that arrived become pending; the value of the whole buffer.
    u32 Fill(u32 uBytes)
    {
        m_uRemaining = uBytes;
        u32 uValue;
        std::memcpy(&uValue, m_aucBytes, 4);
        return uValue;
    }

private:
    u8 m_aucBytes[4];
    const u8* m_pucReadPos;
    u32 m_uRemaining;
};

#endif
