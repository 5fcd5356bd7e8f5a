#ifndef KELTO_RINGBUFFER_H
#define KELTO_RINGBUFFER_H

// Older byte ring: a byte stream that is written at one end and read or
// dropped at the other, in storage of a fixed capacity. The write offset is
// never stored: it is (read offset + used count) modulo the capacity.

#include "kelto/independent/core/kelto_types.h"

class Kelto_RingBuffer
{
public:
    // A size of 0 leaves the ring without storage until Create.
    explicit Kelto_RingBuffer(u32 uSize = 0, u32 uAlignment = 8);
    ~Kelto_RingBuffer();
    Kelto_RingBuffer(const Kelto_RingBuffer&) = delete;
    Kelto_RingBuffer& operator=(const Kelto_RingBuffer&) = delete;

    bool Create(u32 uCapacity, u32 uAlignment);
    void Destroy();
    // Empties the ring; the storage stays.
    void Clear();
    void Reset() { Clear(); }

    u32 GetCapacity() const { return m_uCapacity; }
    u32 GetUsedSpace() const { return m_uCount; }
    u32 GetCount() const { return m_uCount; }
    u32 GetFreeSpace() const { return m_uCapacity - m_uCount; }
    u32 GetFree() const { return GetFreeSpace(); }
    bool IsFull() const { return m_uCount == m_uCapacity; }
    bool IsEmpty() const { return m_uCount == 0; }
    u32 GetReadOffset() const { return m_uReadIndex; }
    u32 GetWriteOffset() const { return m_uCapacity ? (m_uReadIndex + m_uCount) % m_uCapacity : 0; }

    // Nothing is written when the bytes do not all fit. Without bAllowWrap
    // only the part up to the end of the storage is written (and answered).
    u32 Write(const void* pData, u32 uCount, bool bAllowWrap);
    // Takes up to uCount bytes out; answers how many.
    u32 Read(void* pDestination, u32 uCount);
    // The byte uOffset places after the read offset; null beyond the stored bytes.
    const u8* Peek(u32 uOffset) const;
    // Discards up to uCount bytes from the read side.
    void Drop(u32 uCount);

    // The write position, for a caller that fills the storage itself; null when full.
    u8* BeginAlloc();
    // Counts uCount bytes written at BeginAlloc's address.
    void EndAlloc(u32 uCount);

private:
    u8* m_pucBuffer;
    u32 m_uCapacity;
    u32 m_uReadIndex;
    u32 m_uCount;
};

#endif
