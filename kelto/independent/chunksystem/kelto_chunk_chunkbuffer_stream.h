#ifndef KELTO_CHUNK_CHUNKBUFFER_STREAM_H
#define KELTO_CHUNK_CHUNKBUFFER_STREAM_H

// A chunk stream through the caller's cursor into a chunk buffer already in memory. The
// cursor variable is advanced in place. There are no bounds: the caller guarantees that
// everything it reads lies in the buffer, so use it only on chunks already checked.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

class Kelto_Chunk_ChunkBuffer_Stream : public Kelto_Chunk_Stream
{
public:
    explicit Kelto_Chunk_ChunkBuffer_Stream(u8** ppucCursor);
    explicit Kelto_Chunk_ChunkBuffer_Stream(const u8** ppucCursor);

    u32 Read(u32 uBytes, void* pDestination) override;
    u32 Skip(u32 uBytes) override;
    u32 Write(u32 uBytes, const void* pSource, u32 uPosition) override;
    u32 Write(u32 uBytes, const void* pSource) override;
    u32 PeekInt() override;
    u32 GetPosition() const override { return m_uPosition; }
    virtual void EnablePeek();
    virtual void DisablePeek();

private:
    u8* m_pucStart;
    u8** m_ppucCursor;
    u32 m_uPosition;
    u8* m_pucSavedCursor;
    u32 m_uSavedPosition;
    u32 m_uSavedByteCount;
    bool m_bPeekEnabled;
    bool m_bReadOnly;
};

#endif
