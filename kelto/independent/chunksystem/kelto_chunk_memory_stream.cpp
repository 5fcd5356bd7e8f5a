/*
 * Serves chunk reads and writes from one contiguous memory block, with a single position shared by
 * both. Read and Skip check the block's end first, while both Write forms go through MakeRoom,
 * which accepts, refuses or calls GrowBuffer. A request is carried out whole or returns 0 and
 * moves nothing. Sequential calls advance the position and the inherited byte count together, and
 * a peek saves and restores the pair.
 */
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

Kelto_Chunk_Memory_Stream::Kelto_Chunk_Memory_Stream(u32 uSize, const void* pData)
    : m_pucBuffer(static_cast<u8*>(const_cast<void*>(pData))), m_uPosition(0), m_uSizeOfBlock(uSize),
      m_uSavedPosition(0), m_uSavedByteCount(0), m_bPeekEnabled(false), m_bReadOnly(true), m_bOwnsBuffer(false),
      m_bCanResize(false)
{
}

Kelto_Chunk_Memory_Stream::Kelto_Chunk_Memory_Stream(u32 uSize, void* pData)
    : m_pucBuffer(static_cast<u8*>(pData)), m_uPosition(0), m_uSizeOfBlock(uSize), m_uSavedPosition(0),
      m_uSavedByteCount(0), m_bPeekEnabled(false), m_bReadOnly(false), m_bOwnsBuffer(false), m_bCanResize(false)
{
}

Kelto_Chunk_Memory_Stream::Kelto_Chunk_Memory_Stream(u32 uSize, bool bCanResize)
    : m_pucBuffer(nullptr), m_uPosition(0), m_uSizeOfBlock(uSize), m_uSavedPosition(0), m_uSavedByteCount(0),
      m_bPeekEnabled(false), m_bReadOnly(false), m_bOwnsBuffer(true), m_bCanResize(bCanResize)
{
    // The trailing parentheses zero the block, so bytes not yet written read as 0. Size 0 still
    // allocates one byte, though the recorded size stays 0.
    m_pucBuffer = KELTO_NEW u8[uSize ? uSize : 1]();
    if (!m_pucBuffer)
        m_uSizeOfBlock = 0;
}

Kelto_Chunk_Memory_Stream::~Kelto_Chunk_Memory_Stream()
{
    if (m_bOwnsBuffer && !m_bReadOnly)
        delete[] m_pucBuffer;
}

u32 Kelto_Chunk_Memory_Stream::Read(u32 uBytes, void* pDestination)
{
    // Summed in 64 bits: position 16 plus 0xFFFFFFF8 bytes would wrap to 8 in 32 bits and pass.
    if ((u64)m_uPosition + uBytes > m_uSizeOfBlock)
    {
        KELTO_ASSERT(false, "Not enough data to be read.");
        return 0;
    }
    if (uBytes)
        std::memcpy(pDestination, m_pucBuffer + m_uPosition, uBytes);
    m_uPosition += uBytes;
    m_uByteCount += uBytes;
    return uBytes;
}

u32 Kelto_Chunk_Memory_Stream::GetBytesLeft() const
{
    // The smaller limit wins: 10 bytes left in the block and 4 by the base class's count give 4.
    const u32 uInBlock = m_uPosition < m_uSizeOfBlock ? m_uSizeOfBlock - m_uPosition : 0;
    const u32 uInChunk = Kelto_Chunk_Stream::GetBytesLeft();
    return uInBlock < uInChunk ? uInBlock : uInChunk;
}

u32 Kelto_Chunk_Memory_Stream::Skip(u32 uBytes)
{
    if ((u64)m_uPosition + uBytes > m_uSizeOfBlock)
    {
        KELTO_ASSERT(false, "Not enough data to be skipped.");
        return 0;
    }
    m_uPosition += uBytes;
    m_uByteCount += uBytes;
    return uBytes;
}

bool Kelto_Chunk_Memory_Stream::MakeRoom(u64 uEnd)
{
    // Tested before the size, so even a zero-byte write to a read-only stream fails.
    if (m_bReadOnly)
    {
        KELTO_ASSERT(false, "Attempting to write to a read-only stream");
        return false;
    }
    if (uEnd <= m_uSizeOfBlock)
        return true;
    if (!m_bCanResize)
    {
        KELTO_ASSERT(false, "Not enough room to write data.");
        return false;
    }
    if (uEnd > 0xFFFFFFFFull)
        return false;
    return GrowBuffer((u32)(uEnd - m_uSizeOfBlock));
}

u32 Kelto_Chunk_Memory_Stream::Write(u32 uBytes, const void* pSource)
{
    if (!MakeRoom((u64)m_uPosition + uBytes))
        return 0;
    if (uBytes)
        std::memcpy(m_pucBuffer + m_uPosition, pSource, uBytes);
    m_uPosition += uBytes;
    m_uByteCount += uBytes;
    return uBytes;
}

// Leaves the position and byte count alone, so earlier bytes can be overwritten without disturbing
// sequential writes.
u32 Kelto_Chunk_Memory_Stream::Write(u32 uBytes, const void* pSource, u32 uPosition)
{
    if (!MakeRoom((u64)uPosition + uBytes))
        return 0;
    if (uBytes)
        std::memcpy(m_pucBuffer + uPosition, pSource, uBytes);
    return uBytes;
}

// The block size becomes the full new capacity, not the bytes written. Success frees the old
// block, so pointers from GetBuffer must be fetched again.
bool Kelto_Chunk_Memory_Stream::GrowBuffer(u32 uMissing)
{
    KELTO_ASSERT(m_bOwnsBuffer && !m_bReadOnly && m_bCanResize,
                 "Code bug: memory stream shouldn't be trying to change buffer size");
    KELTO_ASSERT(m_uSizeOfBlock != 0, "Code bug: block size is zero!");
    if (!m_bCanResize || !m_bOwnsBuffer || m_bReadOnly)
        return false;

    // At least doubling keeps a long run of small writes amortised constant time.
    u64 uGrowth = m_uSizeOfBlock ? m_uSizeOfBlock : 1;
    // Size 100 with 250 missing: growth goes 100, 200, 400, and the new block holds 500.
    while (uGrowth <= uMissing)
        uGrowth *= 2;
    const u64 uNewSize = (u64)m_uSizeOfBlock + uGrowth;
    // A total beyond 32 bits takes the same path as a failed allocation, with the old block still
    // intact.
    u8* pucNew = uNewSize <= 0xFFFFFFFFull ? KELTO_NEW u8[(size_t)uNewSize] : nullptr;
    if (!pucNew)
    {
        KELTO_ASSERTF(false, "Kelto_Chunk_Memory_Stream::GrowBuffer(): Failed to allocate %u bytes of memory - CRASH IMMINENT!!!",
                      (u32)uNewSize);
        return false;
    }
    if (m_uSizeOfBlock)
        std::memcpy(pucNew, m_pucBuffer, m_uSizeOfBlock);
    // Keeps the added tail zeroed, as in a newly constructed block.
    std::memset(pucNew + m_uSizeOfBlock, 0, (size_t)(uNewSize - m_uSizeOfBlock));
    delete[] m_pucBuffer;
    m_pucBuffer = pucNew;
    m_uSizeOfBlock = (u32)uNewSize;
    return true;
}

u32 Kelto_Chunk_Memory_Stream::PeekInt()
{
    EnablePeek();
    u32 uValue = 0;
    *this >> uValue;
    DisablePeek();
    return uValue;
}

// There is one save slot, so peeks cannot nest; PeekInt uses it too and must not be called between
// EnablePeek and DisablePeek.
void Kelto_Chunk_Memory_Stream::EnablePeek()
{
    KELTO_ASSERT(!m_bPeekEnabled, "peek already enabled");
    m_uSavedPosition = m_uPosition;
    m_uSavedByteCount = m_uByteCount;
    m_bPeekEnabled = true;
}

void Kelto_Chunk_Memory_Stream::DisablePeek()
{
    KELTO_ASSERT(m_bPeekEnabled, "peek was not already enabled");
    m_uPosition = m_uSavedPosition;
    m_uByteCount = m_uSavedByteCount;
    m_bPeekEnabled = false;
}

// The end itself is refused: a 16-byte block accepts 0 to 15, and other values leave the position
// unchanged. The byte count does not follow.
Kelto_Chunk_Memory_Stream& Kelto_Chunk_Memory_Stream::SetPosition(u32 uPosition)
{
    KELTO_ASSERT(uPosition < m_uSizeOfBlock, "stream position out of range");
    if (uPosition < m_uSizeOfBlock)
        m_uPosition = uPosition;
    return *this;
}
