#ifndef KELTO_CHUNK_FILE_STREAM_H
#define KELTO_CHUNK_FILE_STREAM_H

// A read-only chunk stream over an open file-access handle. The stream neither owns nor
// closes the handle; reads go through the handle's decompressor when it has one.

#include "kelto/independent/chunksystem/kelto_chunk_peekedbytes.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

class Kelto_Chunk_File_Stream : public Kelto_Chunk_Stream
{
public:
    explicit Kelto_Chunk_File_Stream(s32 iFileHandle);
    ~Kelto_Chunk_File_Stream() override {}

    // Peeked bytes first, then the file; a failed file read leaves zero bytes in the rest of
    // the destination and counts only the peeked part. The first failed read (past the end of
    // the file) stops the stream: later reads, skips and peeks fail without asking the file
    // again, so a reader looping over a lying count cannot flood the reports.
    u32 Read(u32 uBytes, void* pDestination) override
    {
        // Most reads are a few bytes that the file's zlib stream has already
        // inflated: taken inline.
        if (__builtin_expect(!m_xPeeked.GetRemaining() && !m_bReadFailed, 1) &&
            Kelto_FileAccess::ReadInflated(m_iFileHandle, pDestination, uBytes))
        {
            m_uByteCount += uBytes;
            return uBytes;
        }
        return ReadThroughFile(uBytes, pDestination);
    }
    u32 Skip(u32 uBytes) override;
    u32 Write(u32 uBytes, const void* pSource, u32 uPosition) override;
    u32 Write(u32 uBytes, const void* pSource) override;
    u32 PeekInt() override;
    s32 GetFileHandle() const override { return m_iFileHandle; }
    // The file's own position, which already includes peeked bytes not yet delivered.
    u32 GetPosition() const override;
    // The file's size (its decompressed size when it has a decompressor).
    s64 GetDataEndPosition() const override;
    bool HasReadFailed() const { return m_bReadFailed; }

private:
    u32 ReadThroughFile(u32 uBytes, void* pDestination);

    s32 m_iFileHandle;
    Kelto_Chunk_PeekedBytes m_xPeeked;
    bool m_bReadFailed = false;
};

#endif
