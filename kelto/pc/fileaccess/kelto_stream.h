/*
 * Derived streams supply the actual I/O, while this base holds the open and byte-swap flags, both
 * false at construction.
 */
#ifndef KELTO_STREAM_H
#define KELTO_STREAM_H

// The engine's abstract byte stream.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Stream
{
public:
    Kelto_Stream() : m_bIsOpen(false), m_bByteSwap(false) {}
    virtual bool Open(u32 uOpenType) = 0;
    virtual u32 Read(u32 uBytes, void* pBuffer) = 0;
    virtual s32 Skip(s32 iBytes) = 0;
    virtual u32 Write(u32 uBytes, const void* pBuffer) = 0;
    virtual u32 GetCurrentPosition() { return 0; }
    // Without an override, 0 can mean an unknown size as well as an empty stream.
    virtual u32 GetSize() { return 0; }
    virtual bool Close() = 0;
    virtual bool SetCurrentPosition(u32 uPosition);
    // Closes nothing: the derived part is already destroyed here, so a Close override is out of
    // reach.
    virtual ~Kelto_Stream() {}

    bool IsOpen() const { return m_bIsOpen; }
    bool GetByteSwap() const { return m_bByteSwap; }
    void SetByteSwap(bool bByteSwap) { m_bByteSwap = bByteSwap; }

protected:
    bool m_bIsOpen;
    bool m_bByteSwap;
};

#endif
