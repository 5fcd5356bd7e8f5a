/*
 * Moves bytes through a fixed block of storage using two numbers, the read offset and the used
 * count; storing raises the count, while reading or dropping lowers it and advances the offset
 * modulo the capacity. Write is built on BeginAlloc and EndAlloc, which a caller can also use as a
 * pair to fill the storage directly. Nothing here takes a lock, so threads sharing a ring need
 * their own.
 */
#include "kelto/independent/collections/deprecated/kelto_ringbuffer.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

Kelto_RingBuffer::Kelto_RingBuffer(u32 uSize, u32 uAlignment)
    : m_pucBuffer(nullptr), m_uCapacity(0), m_uReadIndex(0), m_uCount(0)
{
    // Create's result is dropped here; after a failed allocation the capacity stays 0, so the ring
    // is both empty and full.
    if (uSize != 0)
        Create(uSize, uAlignment);
}

Kelto_RingBuffer::~Kelto_RingBuffer()
{
    Destroy();
}

bool Kelto_RingBuffer::Create(u32 uCapacity, u32 uAlignment)
{
    KELTO_ASSERT(m_pucBuffer == NULL, "Create called twice without destroy called inbetween");
    // A second Create keeps the storage it has: replacing it would leak it.
    if (m_pucBuffer)
        return false;
    m_pucBuffer = static_cast<u8*>(KELTO_MEM_ALLOCATE(uCapacity, uAlignment ? uAlignment : 1));
    if (!m_pucBuffer)
        return false;
    m_uCapacity = uCapacity;
    m_uReadIndex = 0;
    m_uCount = 0;
    return true;
}

void Kelto_RingBuffer::Destroy()
{
    if (m_pucBuffer)
        KELTO_MEM_DEALLOCATE(m_pucBuffer);
    // The null pointer lets Create succeed again and makes a second Destroy harmless.
    m_pucBuffer = nullptr;
    m_uCapacity = 0;
    m_uReadIndex = 0;
    m_uCount = 0;
}

void Kelto_RingBuffer::Clear()
{
    m_uReadIndex = 0;
    m_uCount = 0;
}

// Only the bytes up to the end of the storage, or up to the read offset if that comes first, may
// be filled from here.
u8* Kelto_RingBuffer::BeginAlloc()
{
    KELTO_ASSERT(m_pucBuffer != NULL, "[Kelto_RingBuffer::BeginAlloc] - Buffer not created\n");
    if (!m_pucBuffer || IsFull())
        return nullptr;
    return m_pucBuffer + GetWriteOffset();
}

void Kelto_RingBuffer::EndAlloc(u32 uCount)
{
    KELTO_ASSERT(uCount <= m_uCapacity, "[Kelto_RingBuffer::EndAlloc] - uCount is too big!\n");
    // A count at or above the free space just marks the ring full, so the used count never passes
    // the capacity.
    if (uCount < GetFreeSpace())
        m_uCount += uCount;
    else
        m_uCount = m_uCapacity;
}

u32 Kelto_RingBuffer::Write(const void* pData, u32 uCount, bool bAllowWrap)
{
    // Without storage the free space is 0, so this also returns before BeginAlloc can assert.
    if (uCount == 0 || uCount > GetFreeSpace())
        return 0;
    u8* pucWrite = BeginAlloc();
    if (!pucWrite)
        return 0;
    const u8* pucData = static_cast<const u8*>(pData);
    const u32 uToEnd = m_uCapacity - GetWriteOffset();
    u32 uWritten = uCount < uToEnd ? uCount : uToEnd;
    std::memcpy(pucWrite, pucData, uWritten);
    if (uWritten < uCount && bAllowWrap)
    {
        // With capacity 8, read offset 5 and 1 byte used, writing 4 puts 2 at offset 6 and 2 at
        // offset 0; without wrapping the answer is 2.
        std::memcpy(m_pucBuffer, pucData + uWritten, uCount - uWritten);
        uWritten = uCount;
    }
    EndAlloc(uWritten);
    return uWritten;
}

u32 Kelto_RingBuffer::Read(void* pDestination, u32 uCount)
{
    const u32 uRead = uCount < m_uCount ? uCount : m_uCount;
    // Also keeps a ring without storage from reaching the modulo by a zero capacity.
    if (uRead == 0)
        return 0;
    u8* pucDestination = static_cast<u8*>(pDestination);
    const u32 uToEnd = m_uCapacity - m_uReadIndex;
    const u32 uFirst = uRead < uToEnd ? uRead : uToEnd;
    std::memcpy(pucDestination, m_pucBuffer + m_uReadIndex, uFirst);
    if (uFirst < uRead)
        std::memcpy(pucDestination + uFirst, m_pucBuffer, uRead - uFirst);
    m_uCount -= uRead;
    m_uReadIndex = (m_uReadIndex + uRead) % m_uCapacity;
    return uRead;
}

const u8* Kelto_RingBuffer::Peek(u32 uOffset) const
{
    KELTO_ASSERT(m_pucBuffer != NULL, "[Kelto_RingBuffer::Peek] - Buffer not created\n");
    KELTO_ASSERT(uOffset < m_uCapacity, "[Kelto_RingBuffer::Peek] - uOffset is too big!\n");
    if (!m_pucBuffer || uOffset >= m_uCount)
        return nullptr;
    return m_pucBuffer + (m_uReadIndex + uOffset) % m_uCapacity;
}

void Kelto_RingBuffer::Drop(u32 uCount)
{
    KELTO_ASSERT(m_pucBuffer != NULL, "[Kelto_RingBuffer::Drop] - Buffer not created\n");
    KELTO_ASSERT(uCount <= m_uCapacity, "[Kelto_RingBuffer::Drop] - uCount is too big!\n");
    if (m_uCount == 0)
        return;
    const u32 uDropped = uCount < m_uCount ? uCount : m_uCount;
    m_uReadIndex = (m_uReadIndex + uDropped) % m_uCapacity;
    m_uCount -= uDropped;
}
