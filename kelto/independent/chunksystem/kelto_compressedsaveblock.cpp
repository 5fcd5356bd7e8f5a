/*
 * Compresses a save block while it is written and decompresses it again while it is read, through
 * one zlib stream or a run of Huffman packages. Written bytes collect in two half buffers that
 * take turns; a full half waits uncompressed until the other is full too or the block is finished,
 * which lets WriteAt patch recent data. Writing runs Reset, Write and WriteAt, then Finish;
 * reading runs ResetRead, then Read or Skip, with Refill decoding the next buffer.
 * SetCompressedBuffer attaches compressed data made earlier, and Reserve appends raw bytes to the
 * compressed buffer.
 */
#include "kelto/independent/chunksystem/kelto_compressedsaveblock.h"

#include <zlib.h>

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_huffman.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

// The zlib state lives in the byte array m_aucZlibStream inside the object; an array smaller than
// z_stream would let zlib write over whatever lies behind it.
static_assert(sizeof(z_stream) <= KELTO_COMPRESSEDSAVEBLOCK_ZSTREAM_BYTES, "room for the zlib stream state");

static const char s_acCompressedSaveBlockMagic[KELTO_SAVEBLOCK_MAGIC_SIZE + 1] = "Kelto   ";
// Inflate accepts a stream made with any window up to this one. Deflate writes a window of
// 9 into the stream header when asked for 8, which an inflate asked for 8 would refuse.
static const int s_iInflateWindowBits = 15;
// The Huffman compressor counts the magic of a whole file image, which a block does not store.
static const u32 s_uHuffmanMagicBytes = KELTO_HUFFMAN_FILE_HEADER_SIZE - KELTO_HUFFMAN_PACKAGE_SIZE;

// Shared by all blocks and read when Reset opens a deflate stream, so a change leaves streams that
// are already open as they were.
static u32 s_uWindowBits = 10;
static u32 s_uMemLevel = 4;

// The same bytes serve deflate and inflate, so at most one of the two streams may be open;
// m_bDeflateOpen and m_bInflateOpen say which.
#define ZSTREAM (*reinterpret_cast<z_stream*>(m_aucZlibStream))

// Reports a value out of range, then clamps it, so 7 becomes 8 and 20 becomes 15 before Reset
// hands it to deflateInit2.
void Kelto_CompressedSaveBlock::SetWindowBits(u32 uWindowBits)
{
    KELTO_ASSERT(8 <= uWindowBits && uWindowBits <= 15, "Window bits out of range");
    s_uWindowBits = uWindowBits < 8 ? 8 : (uWindowBits > 15 ? 15 : uWindowBits);
}

void Kelto_CompressedSaveBlock::SetMemLevel(u32 uMemLevel)
{
    KELTO_ASSERT(1 <= uMemLevel && uMemLevel <= 9, "Mem level out of range");
    s_uMemLevel = uMemLevel < 1 ? 1 : (uMemLevel > 9 ? 9 : uMemLevel);
}

u32 Kelto_CompressedSaveBlock::GetWindowBits()
{
    return s_uWindowBits;
}

u32 Kelto_CompressedSaveBlock::GetMemLevel()
{
    return s_uMemLevel;
}

Kelto_CompressedSaveBlock::Kelto_CompressedSaveBlock(u32 uCompressedSize, bool bUseZlib)
    : m_bOwnsCompressedBuffer(true), m_bUseZlib(bUseZlib), m_bHalfPending(false), m_bDeflateOpen(false),
      m_bInflateOpen(false), m_bAttached(false), m_pucCompressedBuffer(nullptr), m_pucUncompressedBuffer(nullptr),
      m_pucActiveHalf(nullptr), m_pucOtherHalf(nullptr), m_uCompressedSize(0), m_uWritePosInUncompressedBuffer(0),
      m_uWritePosInCompressedBuffer(0), m_uBytesCompressed(0), m_uReadPosInUncompressedBuffer(0),
      m_uBytesInUncompressedBuffer(0), m_uReadPosInCompressedBuffer(0), m_uBytesDecompressed(0), m_uBytesWritten(0),
      m_uBytesRead(0), m_aucZlibStream{}
{
    if (uCompressedSize)
    {
        m_pucCompressedBuffer = KELTO_NEW u8[uCompressedSize];
        m_uCompressedSize = m_pucCompressedBuffer ? uCompressedSize : 0;
    }
    m_pucUncompressedBuffer = KELTO_NEW u8[uKELTO_COMPRESSEDSAVEBLOCK_BUFFERSIZE];
    if (m_pucUncompressedBuffer)
    {
        m_pucActiveHalf = m_pucUncompressedBuffer;
        m_pucOtherHalf = m_pucUncompressedBuffer + uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE;
    }
}

// Makes a block for reading data attached later with SetCompressedBuffer. The half pointers stay
// null, which is how Write and Flush know to refuse.
Kelto_CompressedSaveBlock::Kelto_CompressedSaveBlock(bool bUseZlib)
    : m_bOwnsCompressedBuffer(false), m_bUseZlib(bUseZlib), m_bHalfPending(false), m_bDeflateOpen(false),
      m_bInflateOpen(false), m_bAttached(false), m_pucCompressedBuffer(nullptr), m_pucUncompressedBuffer(nullptr),
      m_pucActiveHalf(nullptr), m_pucOtherHalf(nullptr), m_uCompressedSize(0), m_uWritePosInUncompressedBuffer(0),
      m_uWritePosInCompressedBuffer(0), m_uBytesCompressed(0), m_uReadPosInUncompressedBuffer(0),
      m_uBytesInUncompressedBuffer(0), m_uReadPosInCompressedBuffer(0), m_uBytesDecompressed(0), m_uBytesWritten(0),
      m_uBytesRead(0), m_aucZlibStream{}
{
    m_pucUncompressedBuffer = KELTO_NEW u8[uKELTO_COMPRESSEDSAVEBLOCK_BUFFERSIZE];
}

Kelto_CompressedSaveBlock::~Kelto_CompressedSaveBlock()
{
    EndDeflate();
    EndInflate();
    delete[] m_pucUncompressedBuffer;
    if (m_bOwnsCompressedBuffer)
        delete[] m_pucCompressedBuffer;
}

void Kelto_CompressedSaveBlock::EndDeflate()
{
    if (!m_bDeflateOpen)
        return;
    m_bDeflateOpen = false;
    const int iResult = deflateEnd(&ZSTREAM);
    // A stream ended before Z_FINISH answers Z_DATA_ERROR, yet frees its state all the same.
    KELTO_ASSERT(iResult == Z_OK || iResult == Z_DATA_ERROR, "Error closing zlib stream");
}

void Kelto_CompressedSaveBlock::EndInflate()
{
    if (!m_bInflateOpen)
        return;
    m_bInflateOpen = false;
    const int iResult = inflateEnd(&ZSTREAM);
    KELTO_ASSERT(iResult == Z_OK, "Error closing zlib stream");
}

// Attaches a caller's compressed data for reading and drops all write and read progress. The
// caller keeps ownership and must keep the bytes alive while the block reads them; a null buffer
// counts as size 0.
void Kelto_CompressedSaveBlock::SetCompressedBuffer(u8* pucBuffer, u32 uSize)
{
    KELTO_ASSERT(m_uCompressedSize == 0, "Attempting to alter the compressedsaveblock");
    EndDeflate();
    EndInflate();
    if (m_bOwnsCompressedBuffer)
        delete[] m_pucCompressedBuffer;
    m_bOwnsCompressedBuffer = false;
    m_pucCompressedBuffer = pucBuffer;
    m_uCompressedSize = pucBuffer ? uSize : 0;
    // The write position marks the end of the compressed data for the reading side, so here the
    // whole buffer counts as filled.
    m_uWritePosInCompressedBuffer = m_uCompressedSize;
    // The uncompressed length is not known yet; the flag makes ResetRead measure it before reading
    // starts.
    m_bAttached = true;
    m_bHalfPending = false;
    m_uWritePosInUncompressedBuffer = 0;
    m_uBytesCompressed = 0;
    m_uBytesWritten = 0;
    m_uBytesRead = 0;
    m_uBytesDecompressed = 0;
    m_uBytesInUncompressedBuffer = 0;
    m_uReadPosInUncompressedBuffer = 0;
    m_uReadPosInCompressedBuffer = 0;
}

void Kelto_CompressedSaveBlock::ClearCompressedBuffer()
{
    EndInflate();
    if (m_bOwnsCompressedBuffer)
        delete[] m_pucCompressedBuffer;
    m_bOwnsCompressedBuffer = false;
    m_pucCompressedBuffer = nullptr;
    m_uCompressedSize = 0;
    m_uWritePosInCompressedBuffer = 0;
    m_uBytesCompressed = 0;
    m_uBytesWritten = 0;
    m_bAttached = false;
}

// Starts a new write at the front of the existing compressed buffer, which is kept and
// overwritten. The answer is that of the header write; without a header it is false.
bool Kelto_CompressedSaveBlock::Reset(bool bWriteHeader)
{
    ClearWriteFailure();
    EndDeflate();
    EndInflate();
    m_bAttached = false;
    m_bHalfPending = false;
    m_uWritePosInUncompressedBuffer = 0;
    m_uWritePosInCompressedBuffer = 0;
    m_uBytesCompressed = 0;
    m_uReadPosInUncompressedBuffer = 0;
    m_uBytesInUncompressedBuffer = 0;
    m_uReadPosInCompressedBuffer = 0;
    m_uBytesDecompressed = 0;
    m_uBytesWritten = 0;
    m_uBytesRead = 0;
    if (m_bUseZlib)
    {
        std::memset(m_aucZlibStream, 0, sizeof(m_aucZlibStream));
        z_stream& xStream = ZSTREAM;
        const int iResult = deflateInit2(&xStream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, (int)s_uWindowBits,
                                         (int)s_uMemLevel, Z_DEFAULT_STRATEGY);
        if (iResult != Z_OK)
        {
            KELTO_ASSERT(0, "Error opening zlib stream");
            NoteWrite(false);
        }
        else
        {
            m_bDeflateOpen = true;
            // Deflate writes straight into the compressed buffer from its start, so the buffer
            // must stay in place until the stream is ended. This also makes total_out equal to the
            // write position.
            xStream.next_out = m_pucCompressedBuffer;
            xStream.avail_out = m_uCompressedSize;
        }
    }
    if (bWriteHeader)
        return Write(s_acCompressedSaveBlockMagic, KELTO_SAVEBLOCK_MAGIC_SIZE);
    return false;
}

// Copies into the active half piece by piece and flushes only when that half is full and bytes
// remain. If a half had 1000 bytes and 900 were used, 250 bytes would go in as 100, a flush, then
// 150. Exactly 100 bytes would fill the half and leave it unflushed.
bool Kelto_CompressedSaveBlock::Write(const void* pData, u32 uSize)
{
    if (!m_pucActiveHalf)
    {
        KELTO_ASSERT(false, "Kelto_CompressedSaveBlock over a caller's buffer cannot be written");
        return NoteWrite(false);
    }
    const u8* pucData = static_cast<const u8*>(pData);
    while (uSize > 0)
    {
        const u32 uRoom = uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE - m_uWritePosInUncompressedBuffer;
        const u32 uPiece = uRoom >= uSize ? uSize : uRoom;
        if (uPiece)
        {
            std::memcpy(m_pucActiveHalf + m_uWritePosInUncompressedBuffer, pucData, uPiece);
            m_uWritePosInUncompressedBuffer += uPiece;
            m_uBytesWritten += uPiece;
            KELTO_ASSERT(m_uWritePosInUncompressedBuffer <= uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE,
                         "buffer overrun");
            pucData += uPiece;
            uSize -= uPiece;
        }
        if (uSize == 0)
            break;
        if (!Flush(false))
            return NoteWrite(false);
        KELTO_ASSERT(uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE - m_uWritePosInUncompressedBuffer,
                     "no bytes available after Flush()");
        if (m_uWritePosInUncompressedBuffer >= uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE)
            return NoteWrite(false);
    }
    return true;
}

// With bFinal false, compresses the waiting half, if there is one, and makes the full active half
// the waiting one. The first such flush after Reset therefore compresses nothing. With bFinal
// true, both halves are compressed and nothing waits afterwards.
bool Kelto_CompressedSaveBlock::Flush(bool bFinal)
{
    KELTO_ASSERT(m_uWritePosInUncompressedBuffer <= uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE, "buffer overrun");
    if (!m_pucActiveHalf)
        return false;
    bool bSucceeded = true;
    if (m_bHalfPending)
    {
        // The waiting half holds older bytes than the active one, so it must go first to keep the
        // data in order.
        bSucceeded = CompressBlock(m_pucOtherHalf, uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE) && bSucceeded;
        m_bHalfPending = false;
    }
    if (!bFinal)
    {
        KELTO_ASSERT(m_uWritePosInUncompressedBuffer == uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE,
                     "Only expecting to do a partial flush when the active uncompressed buffer is completely full");
        u8* pucSwap = m_pucActiveHalf;
        m_pucActiveHalf = m_pucOtherHalf;
        m_pucOtherHalf = pucSwap;
        m_uWritePosInUncompressedBuffer = 0;
        m_bHalfPending = true;
    }
    else
    {
        // CompressBlock stands before the && so that it runs even when the waiting half failed.
        if (m_uWritePosInUncompressedBuffer)
            bSucceeded = CompressBlock(m_pucActiveHalf, m_uWritePosInUncompressedBuffer) && bSucceeded;
        m_uWritePosInUncompressedBuffer = 0;
        m_bHalfPending = false;
    }
    return NoteWrite(bSucceeded);
}

bool Kelto_CompressedSaveBlock::CompressBlock(const u8* pucData, u32 uSize)
{
    if (!(m_uCompressedSize > m_uWritePosInCompressedBuffer))
    {
        KELTO_ASSERT(m_uCompressedSize > m_uWritePosInCompressedBuffer, "Compressed buffer overrun");
        return false;
    }
    if (m_bUseZlib)
    {
        if (!m_bDeflateOpen)
            return false;
        z_stream& xStream = ZSTREAM;
        xStream.next_in = const_cast<Bytef*>(pucData);
        xStream.avail_in = uSize;
        // With Z_NO_FLUSH deflate may hold output back, so the write position can stay put
        // although the input was taken; Finish brings out the rest. All input must be consumed
        // here, as the half is reused for new bytes.
        const int iResult = deflate(&xStream, Z_NO_FLUSH);
        m_uWritePosInCompressedBuffer = (u32)xStream.total_out;
        // Input left over means the output room ran out before deflate could take it all.
        if (iResult != Z_OK || xStream.avail_in != 0)
        {
            if (xStream.avail_out == 0)
            {
                KELTO_ASSERT(0, "Error compressing saveblock: out of space");
            }
            else if (xStream.msg)
            {
                KELTO_ASSERTF(0, "Error compressing saveblock: %s", xStream.msg);
            }
            else
            {
                KELTO_ASSERT(0, "Unknown error compressing saveblock");
            }
            xStream.avail_in = 0;
            return false;
        }
    }
    else
    {
        const u32 uFree = m_uCompressedSize - m_uWritePosInCompressedBuffer;
        Kelto_Chunk_Memory_Stream xOutput(uFree,
                                          static_cast<void*>(m_pucCompressedBuffer + m_uWritePosInCompressedBuffer));
        u32 uTotalSize = 0;
        if (!Kelto_Huffman_Compress(pucData, uSize, &uTotalSize, xOutput) || uTotalSize < s_uHuffmanMagicBytes)
        {
            // The package did not fit in what is left of the compressed buffer.
            KELTO_ASSERT(false, "Over-ran compressed buffer");
            return false;
        }
        // The compressor's total includes the magic, so only the rest moves the write position: a
        // total of 300 with a magic of 8 bytes would add 292. The 64-bit sum keeps a large total
        // from wrapping past the check.
        const u64 uNewPos = (u64)m_uWritePosInCompressedBuffer + (uTotalSize - s_uHuffmanMagicBytes);
        if (!(uNewPos <= m_uCompressedSize))
        {
            KELTO_ASSERT(uNewPos <= m_uCompressedSize, "Over-ran compressed buffer");
            return false;
        }
        m_uWritePosInCompressedBuffer = (u32)uNewPos;
    }
    // Counts uncompressed input, not output. WriteAt takes it as the position where the
    // uncompressed halves begin, and Refill as the amount that can be decoded.
    m_uBytesCompressed += uSize;
    return true;
}

// Patches bytes already written, at uPos counted in uncompressed bytes from the start of the
// block, and does not move the write position. It works only while those bytes are still in the
// halves. If a half had 1000 bytes, 2000 were compressed and a half was waiting, a 4-byte patch at
// 2998 would put 2 bytes at offset 998 of the waiting half and 2 at the start of the active one.
bool Kelto_CompressedSaveBlock::WriteAt(const void* pData, u32 uNumberOfBytes, u32 uPos)
{
    const u64 uEnd = (u64)uPos + uNumberOfBytes;
    if (!(uEnd <= m_uBytesWritten))
    {
        KELTO_ASSERT(uPos + uNumberOfBytes <= m_uBytesWritten, "patching data that hasn't been written yet");
        return NoteWrite(false);
    }
    KELTO_ASSERT(uNumberOfBytes == 4, "only expecting this to be used for 4-byte values");
    if (uPos < m_uBytesCompressed)
    {
        KELTO_ASSERT(0, "Attempting to write patch data to far back - the destination has already been "
                        "compressed.\nuKELTO_COMPRESSEDSAVEBLOCK_BUFFERSIZE may need increasing.");
        return NoteWrite(false);
    }
    KELTO_ASSERTF((m_uBytesWritten - uPos) <= uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE,
                  "Writing patch data %d bytes back in the save block , which is more than half of "
                  "uKELTO_COMPRESSEDSAVEBLOCK_BUFFERSIZE.\nIt has worked on this occasion , but "
                  "uKELTO_COMPRESSEDSAVEBLOCK_BUFFERSIZE should be made higher to prevent this from randomly failing",
                  (int)(m_uBytesWritten - uPos));
    const u8* pucData = static_cast<const u8*>(pData);
    u32 uOffset = uPos - m_uBytesCompressed;
    u32 uLeft = uNumberOfBytes;
    if (m_bHalfPending && uOffset < uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE)
    {
        const u32 uInOther = uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE - uOffset;
        const u32 uPiece = uLeft < uInOther ? uLeft : uInOther;
        std::memcpy(m_pucOtherHalf + uOffset, pucData, uPiece);
        pucData += uPiece;
        uLeft -= uPiece;
        uOffset = uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE;
    }
    if (uLeft)
    {
        if (m_bHalfPending)
            uOffset -= uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE;
        if (!(uOffset + uLeft <= uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE))
        {
            KELTO_ASSERT(uOffset < uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE, "buffer overrun");
            return NoteWrite(false);
        }
        std::memcpy(m_pucActiveHalf + uOffset, pucData, uLeft);
    }
    return true;
}

// Ends the write: the marker goes in as ordinary data, both halves are compressed and the zlib
// stream is closed. The marker counts in m_uBytesWritten, so a full read returns its zero bytes at
// the end.
bool Kelto_CompressedSaveBlock::Finish()
{
    static const u8 s_aucEndMarker[KELTO_SAVEBLOCK_END_MARKER_SIZE] = {};
    bool bSucceeded = Write(s_aucEndMarker, sizeof(s_aucEndMarker));
    if (bSucceeded)
        bSucceeded = Flush(true);
    if (m_bUseZlib && m_bDeflateOpen)
    {
        z_stream& xStream = ZSTREAM;
        xStream.next_in = nullptr;
        xStream.avail_in = 0;
        // One call must bring out everything deflate still holds, so the compressed buffer needs
        // room for that tail; running short gives something other than Z_STREAM_END. This runs
        // after an earlier failure too, so that the stream is closed.
        const int iResult = deflate(&xStream, Z_FINISH);
        m_uWritePosInCompressedBuffer = (u32)xStream.total_out;
        if (iResult != Z_STREAM_END)
        {
            KELTO_ASSERT(iResult == Z_STREAM_END, "Error finishing zlib stream");
            // A stream without its end cannot be read back: the block is not finished.
            bSucceeded = false;
        }
        EndDeflate();
    }
    return NoteWrite(bSucceeded);
}

// Finds the uncompressed length of attached data before it is read. The zlib form is decoded once
// in full to learn it, with the uncompressed buffer as scratch space, so this must come before the
// first Refill. Empty data measures as 0 in Huffman form but fails in zlib form, which needs a
// stream end.
bool Kelto_CompressedSaveBlock::MeasureAttachedContent()
{
    u64 uTotal = 0;
    if (m_bUseZlib)
    {
        z_stream xStream;
        std::memset(&xStream, 0, sizeof(xStream));
        if (inflateInit2(&xStream, s_iInflateWindowBits) != Z_OK)
            return false;
        xStream.next_in = m_pucCompressedBuffer;
        xStream.avail_in = m_uWritePosInCompressedBuffer;
        int iResult = Z_OK;
        while (iResult == Z_OK)
        {
            xStream.next_out = m_pucUncompressedBuffer;
            xStream.avail_out = uKELTO_COMPRESSEDSAVEBLOCK_BUFFERSIZE;
            iResult = inflate(&xStream, Z_NO_FLUSH);
        }
        uTotal = xStream.total_out;
        inflateEnd(&xStream);
        if (iResult != Z_STREAM_END)
            return false;
    }
    else
    {
        u32 uPos = 0;
        // Steps from package header to package header without decoding. If a header took P bytes,
        // packages of 50 and 70 compressed bytes would end at P + 50 and 2P + 120, and the last
        // end must meet the buffer's end exactly.
        while (uPos < m_uWritePosInCompressedBuffer)
        {
            if (m_uWritePosInCompressedBuffer - uPos < KELTO_HUFFMAN_PACKAGE_SIZE)
                return false;
            Kelto_HuffmanPackage xPackage;
            std::memcpy(&xPackage, m_pucCompressedBuffer + uPos, sizeof(xPackage));
            const u64 uNext = (u64)uPos + KELTO_HUFFMAN_PACKAGE_SIZE + xPackage.m_uCompressedDataSize;
            if (uNext > m_uWritePosInCompressedBuffer ||
                xPackage.m_uUncompressedDataSize > uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE)
                return false;
            uTotal += xPackage.m_uUncompressedDataSize;
            uPos = (u32)uNext;
        }
    }
    if (uTotal > 0xFFFFFFFFull)
        return false;
    m_uBytesWritten = (u32)uTotal;
    m_uBytesCompressed = (u32)uTotal;
    return true;
}

// Rewinds to the first byte and decodes the first buffer. A write must be finished before, since
// bytes still in the halves are not part of the compressed data; the uncompressed buffer serves
// both directions, so reading overwrites it. It can be called again to read from the start.
void Kelto_CompressedSaveBlock::ResetRead()
{
    KELTO_ASSERT(m_uWritePosInUncompressedBuffer == 0, "data remains in uncompressed buffer - Flush() was not called");
    // Reading reuses the one zlib stream: a write that was never finished is ended first.
    EndDeflate();
    EndInflate();
    m_uReadPosInUncompressedBuffer = 0;
    m_uBytesInUncompressedBuffer = 0;
    m_uReadPosInCompressedBuffer = 0;
    m_uBytesDecompressed = 0;
    m_uBytesRead = 0;
    if (!m_pucUncompressedBuffer)
        return;
    if (m_bAttached && !MeasureAttachedContent())
    {
        KELTO_ASSERT(false, "Kelto_CompressedSaveBlock: the attached compressed data is damaged");
        m_uBytesWritten = 0;
        m_uBytesCompressed = 0;
        return;
    }
    if (m_bUseZlib)
    {
        z_stream& xStream = ZSTREAM;
        std::memset(m_aucZlibStream, 0, sizeof(m_aucZlibStream));
        if (inflateInit2(&xStream, s_iInflateWindowBits) != Z_OK)
        {
            KELTO_ASSERT(0, "Error opening zlib stream");
            return;
        }
        m_bInflateOpen = true;
        xStream.next_in = m_pucCompressedBuffer;
        xStream.avail_in = m_uWritePosInCompressedBuffer;
    }
    // An empty block skips this, since Refill treats a call with nothing left as an error.
    if (m_uBytesCompressed > 0)
        Refill();
}

// Decodes the next stretch into the uncompressed buffer, whose old bytes must be used up, as it is
// filled from the start again. If the buffer held 2000 bytes and 2500 were compressed, the first
// call would bring 2000 and the second 500.
bool Kelto_CompressedSaveBlock::Refill()
{
    if (!(m_uBytesDecompressed < m_uBytesCompressed))
    {
        KELTO_ASSERT(m_uBytesDecompressed < m_uBytesCompressed,
                     "shouldn't have decompressed more data than we compressed");
        return false;
    }
    const u32 uLeft = m_uBytesCompressed - m_uBytesDecompressed;
    const u32 uWanted = uLeft < uKELTO_COMPRESSEDSAVEBLOCK_BUFFERSIZE ? uLeft : uKELTO_COMPRESSEDSAVEBLOCK_BUFFERSIZE;
    u32 uProduced = 0;
    if (m_bUseZlib)
    {
        if (!m_bInflateOpen)
            return false;
        z_stream& xStream = ZSTREAM;
        xStream.next_out = m_pucUncompressedBuffer;
        xStream.avail_out = uWanted;
        const int iResult = inflate(&xStream, Z_NO_FLUSH);
        uProduced = (u32)(xStream.total_out - m_uBytesDecompressed);
        KELTO_ASSERT(xStream.total_out - m_uBytesDecompressed == uWanted, "Decompressed unexpected number of bytes");
        if (iResult == Z_STREAM_END)
        {
            m_uReadPosInCompressedBuffer = (u32)xStream.total_in;
            EndInflate();
        }
        else if (iResult != Z_OK)
        {
            KELTO_ASSERT(false, "Error decompressing");
            EndInflate();
            return false;
        }
    }
    else
    {
        // Two packages at most, as each holds up to one half and the buffer has room for two.
        for (u32 uPackage = 0; uPackage < 2 && uProduced < uWanted; ++uPackage)
        {
            const u32 uAvailable = m_uWritePosInCompressedBuffer - m_uReadPosInCompressedBuffer;
            if (m_uReadPosInCompressedBuffer > m_uWritePosInCompressedBuffer || uAvailable < KELTO_HUFFMAN_PACKAGE_SIZE)
                break;
            const u8* pucPackage = m_pucCompressedBuffer + m_uReadPosInCompressedBuffer;
            Kelto_HuffmanPackage xPackage;
            std::memcpy(&xPackage, pucPackage, sizeof(xPackage));
            if (!(xPackage.m_uUncompressedDataSize <= uWanted - uProduced))
            {
                KELTO_ASSERT(xPackage.m_uUncompressedDataSize <= uWanted - uProduced,
                             "Unexpected amount in huffman package");
                break;
            }
            Kelto_HuffmanDecompressor xDecompressor;
            xDecompressor.OpenFromMemory(pucPackage, uAvailable);
            const s32 iDecoded =
                xDecompressor.Read(m_pucUncompressedBuffer + uProduced, (s32)xPackage.m_uUncompressedDataSize);
            uProduced += iDecoded > 0 ? (u32)iDecoded : 0;
            const u64 uNext =
                (u64)m_uReadPosInCompressedBuffer + KELTO_HUFFMAN_PACKAGE_SIZE + xPackage.m_uCompressedDataSize;
            m_uReadPosInCompressedBuffer =
                uNext > m_uWritePosInCompressedBuffer ? m_uWritePosInCompressedBuffer : (u32)uNext;
        }
        KELTO_ASSERT(uProduced == uWanted, "decoded unexpected number of bytes");
    }
    m_uReadPosInUncompressedBuffer = 0;
    m_uBytesInUncompressedBuffer = uProduced;
    // Advances by uWanted, so each call moves towards m_uBytesCompressed even when fewer bytes
    // came out, and the loop in ReadOrSkip comes to an end.
    m_uBytesDecompressed += uWanted;
    return uProduced > 0;
}

// Shared by Read and Skip: a null destination moves on without copying, but skipped bytes are
// still decoded. Returns the bytes passed, fewer than asked at the end of the data. With 30 bytes
// left in the buffer and more to decode, a request for 50 takes 30, refills and takes 20.
u32 Kelto_CompressedSaveBlock::ReadOrSkip(u8* pucDestination, u32 uSize)
{
    u32 uTotal = 0;
    while (uSize > 0)
    {
        KELTO_ASSERT(m_uBytesRead <= m_uBytesWritten, "read more bytes than were written");
        if (m_uBytesRead >= m_uBytesWritten)
            break;
        const u32 uInBuffer = m_uBytesInUncompressedBuffer > m_uReadPosInUncompressedBuffer
                                  ? m_uBytesInUncompressedBuffer - m_uReadPosInUncompressedBuffer
                                  : 0;
        const u32 uUnread = m_uBytesWritten - m_uBytesRead;
        const u32 uAvailable = uInBuffer < uUnread ? uInBuffer : uUnread;
        const u32 uPiece = uSize < uAvailable ? uSize : uAvailable;
        if (uPiece)
        {
            if (pucDestination)
            {
                std::memcpy(pucDestination + uTotal, m_pucUncompressedBuffer + m_uReadPosInUncompressedBuffer, uPiece);
            }
            m_uReadPosInUncompressedBuffer += uPiece;
            m_uBytesRead += uPiece;
            KELTO_ASSERT(m_uReadPosInUncompressedBuffer <= uKELTO_COMPRESSEDSAVEBLOCK_BUFFERSIZE, "buffer overrun");
            uTotal += uPiece;
            uSize -= uPiece;
        }
        if (uSize == 0)
            break;
        // Everything decoded so far is used up; a refill that brings nothing ends the read.
        if (m_uBytesDecompressed >= m_uBytesCompressed || !Refill())
            break;
    }
    return uTotal;
}

u32 Kelto_CompressedSaveBlock::Read(void* pDestination, u32 uSize)
{
    return ReadOrSkip(static_cast<u8*>(pDestination), uSize);
}

u32 Kelto_CompressedSaveBlock::Skip(u32 uSize)
{
    return ReadOrSkip(nullptr, uSize);
}

// Appends iNumBytesRequired raw bytes to the compressed buffer for the caller to fill, growing it
// when needed. The bytes are not counted in m_uBytesWritten. The pointer stays good only until the
// buffer is replaced or freed, which a later Reserve can do.
u8* Kelto_CompressedSaveBlock::Reserve(s32 iNumBytesRequired)
{
    KELTO_ASSERT(iNumBytesRequired > 0, "Invalid data size.");
    if (iNumBytesRequired < 0)
    {
        NoteWrite(false);
        return nullptr;
    }
    if (m_bDeflateOpen)
    {
        // Raw bytes would collide with the output of the running deflate.
        KELTO_ASSERT(false, "Kelto_CompressedSaveBlock cannot reserve raw bytes while deflating");
        NoteWrite(false);
        return nullptr;
    }
    const u32 uNeeded = (u32)iNumBytesRequired;
    if (m_uCompressedSize - m_uWritePosInCompressedBuffer < uNeeded)
    {
        const u64 uTotal = (u64)m_uWritePosInCompressedBuffer + uNeeded;
        // Rounds up to a power of two, so that many small requests need few copies: 1000 used and
        // 100 wanted gives 2048. A total of 3000000000 would round to 4294967296, one more than
        // the largest 32-bit value, and falls back to the exact total.
        u64 uCapacity = 1;
        while (uCapacity < uTotal)
            uCapacity <<= 1;
        if (uCapacity > 0xFFFFFFFFull)
        {
            KELTO_ASSERT(false,
                         "More than 2GB allocated - will need to update Kelto_CompressedSaveBlock to use size_t.");
            uCapacity = uTotal;
        }
        if (uCapacity > 0xFFFFFFFFull)
        {
            NoteWrite(false);
            return nullptr;
        }
        u8* pucNew = KELTO_NEW u8[(std::size_t)uCapacity];
        if (!pucNew)
        {
            NoteWrite(false);
            return nullptr;
        }
        if (m_uWritePosInCompressedBuffer)
            std::memcpy(pucNew, m_pucCompressedBuffer, m_uWritePosInCompressedBuffer);
        if (m_bOwnsCompressedBuffer)
            delete[] m_pucCompressedBuffer;
        m_pucCompressedBuffer = pucNew;
        m_bOwnsCompressedBuffer = true;
        m_uCompressedSize = (u32)uCapacity;
    }
    u8* pucWhere = m_pucCompressedBuffer + m_uWritePosInCompressedBuffer;
    m_uWritePosInCompressedBuffer += uNeeded;
    return pucWhere;
}
