#ifndef KELTO_CHUNK_BODY_STREAM_H
#define KELTO_CHUNK_BODY_STREAM_H

// A handle reader's view of its chunk: the file under the loader's handle, bounded by the
// chunk's end. GetBytesLeft answers the bytes of the body still unread, so every count a
// reader checks against it is checked against the chunk, not the file; a read, skip or
// peek that would pass the end delivers nothing (zeros) and stops the view, so no string,
// count or skip ever takes the next chunk's bytes.

#include "kelto/independent/chunksystem/kelto_chunk_file_stream.h"

class Kelto_Chunk_Body_Stream : public Kelto_Chunk_File_Stream
{
public:
    // The body of the chunk whose header record (uRecordBytes long, already read) the
    // loader filled into puHeader.
    Kelto_Chunk_Body_Stream(s32 iFileHandle, const u32* puHeader, u32 uRecordBytes);
    Kelto_Chunk_Body_Stream(s32 iFileHandle, u32 uBodyBytes);

    u32 Read(u32 uBytes, void* pDestination) override;
    u32 Skip(u32 uBytes) override;
    u32 PeekInt() override;
    u32 GetBytesLeft() const override { return m_uBytesLeft; }
    s64 GetDataEndPosition() const override;

    // A read, skip or peek asked for more than the body held.
    bool HasOverrun() const { return m_bOverrun; }

    // The body bytes of a chunk: its size less the record, 0 for a size below the record.
    static u32 GetBodyBytes(const u32* puHeader, u32 uRecordBytes);

private:
    u32 m_uBytesLeft;
    bool m_bOverrun = false;
};

#endif
