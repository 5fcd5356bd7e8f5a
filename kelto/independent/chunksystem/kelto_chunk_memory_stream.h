#ifndef KELTO_CHUNK_MEMORY_STREAM_H
#define KELTO_CHUNK_MEMORY_STREAM_H

// A chunk stream over a memory block: the caller's (read-only or writable, fixed size) or
// one the stream owns and, if allowed, grows geometrically.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

class Kelto_Chunk_Memory_Stream : public Kelto_Chunk_Stream
{
public:
    // Reads the caller's block.
    Kelto_Chunk_Memory_Stream(u32 uSize, const void* pData);
    // Writes (and reads) the caller's block; never grows it.
    Kelto_Chunk_Memory_Stream(u32 uSize, void* pData);
    // Owns a block of uSize bytes; bCanResize lets writes grow it.
    Kelto_Chunk_Memory_Stream(u32 uSize, bool bCanResize);
    ~Kelto_Chunk_Memory_Stream() override;

    u32 Read(u32 uBytes, void* pDestination) override;
    u32 Skip(u32 uBytes) override;
    u32 Write(u32 uBytes, const void* pSource, u32 uPosition) override;
    u32 Write(u32 uBytes, const void* pSource) override;
    u32 PeekInt() override;
    u32 GetPosition() const override { return m_uPosition; }
    u32 GetBytesLeft() const override;
    s64 GetDataEndPosition() const override { return m_uSizeOfBlock; }

    void EnablePeek();
    void DisablePeek();
    Kelto_Chunk_Memory_Stream& SetPosition(u32 uPosition);
    u8* GetBuffer() const { return m_pucBuffer; }
    u32 GetMemorySize() const { return m_uSizeOfBlock; }
    // Grows the owned block so that at least uMissing more bytes fit; false when it could not.
    bool GrowBuffer(u32 uMissing);

private:
    // Makes room for uEnd bytes from the start of the block; false when the write must fail.
    bool MakeRoom(u64 uEnd);

    u8* m_pucBuffer;
    u32 m_uPosition;
    u32 m_uSizeOfBlock;
    u32 m_uSavedPosition;
    u32 m_uSavedByteCount;
    bool m_bPeekEnabled;
    bool m_bReadOnly;
    bool m_bOwnsBuffer;
    bool m_bCanResize;
};

#endif
