#ifndef KELTO_CHUNK_COUNTING_STREAM_H
#define KELTO_CHUNK_COUNTING_STREAM_H

// A chunk stream that moves no data and only counts: serialise an object into it once to
// learn its size.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

class Kelto_Chunk_Counting_Stream : public Kelto_Chunk_Stream
{
public:
    Kelto_Chunk_Counting_Stream();

    u32 Read(u32 uBytes, void* pDestination) override;
    u32 Skip(u32 uBytes) override;
    u32 Write(u32 uBytes, const void* pSource, u32 uPosition) override;
    u32 Write(u32 uBytes, const void* pSource) override;
    // There is no data: the value is always 0.
    u32 PeekInt() override;
    u32 GetPosition() const override { return m_uPosition; }
    void EnablePeek();
    void DisablePeek();

private:
    u32 m_uPosition;
    bool m_bPeekEnabled;
    u32 m_uSavedPosition;
};

#endif
