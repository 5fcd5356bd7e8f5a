#ifndef KELTO_ZLIBDECOMPRESSOR_H
#define KELTO_ZLIBDECOMPRESSOR_H

// Inflates the content of a "KeltoZlb" data file a few kilobytes at a time: a 12-byte
// wrapper header (a word the reader ignores, compressed size, uncompressed size) and a
// zlib-format stream made with a window of at most 2^13 bytes.

#include <zlib.h>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

static const u32 KELTO_ZLIB_HEADER_SIZE = 12;
static const u32 KELTO_ZLIB_INPUT_BUFFER_SIZE = 8192;
static const u32 KELTO_ZLIB_OUTPUT_BUFFER_SIZE = 16384;
static const int KELTO_ZLIB_WINDOW_BITS = 13;

class Kelto_ZlibDecompressor
{
public:
    Kelto_ZlibDecompressor();
    ~Kelto_ZlibDecompressor();
    Kelto_ZlibDecompressor(const Kelto_ZlibDecompressor&) = delete;
    Kelto_ZlibDecompressor& operator=(const Kelto_ZlibDecompressor&) = delete;

    // Reads the wrapper header at the file's current platform position and starts inflating.
    void Open(s32 iFileHandle);
    // pHeader points at the 12 header bytes followed by the stream; uAvailableBytes bounds
    // what may be read from there, whatever the header claims.
    void OpenFromMemory(const void* pHeader, u32 uAvailableBytes);
    // Bytes delivered; fewer than asked when the stream ends, fails or the input runs out.
    u32 Read(void* pDestination, u32 uBytes);
    void Close();
    // Inflated and not yet read: the file layer's small reads take from here.
    Kelto_FileAccess_InflatedBytes* GetInflatedBytes() { return &m_xPending; }
    u32 GetUncompressedSize() const { return m_auHeader[2]; }
    u32 GetCompressedSize() const { return m_auHeader[1]; }
    bool IsOpen() const { return m_bOpen; }

private:
    void StartStream();

    const u8* m_pucMemorySource;
    s32 m_iFileHandle;
    u32 m_auHeader[3];
    u8* m_pucInput;
    u8* m_pucOutput;
    u32 m_uCompressedBytesToRead;
    Kelto_FileAccess_InflatedBytes m_xPending;
    bool m_bOpen;
    z_stream m_xZlibStream;
};

#endif
