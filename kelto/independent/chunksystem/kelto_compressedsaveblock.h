#ifndef KELTO_COMPRESSEDSAVEBLOCK_H
#define KELTO_COMPRESSEDSAVEBLOCK_H

// A save block that compresses what is written into it, with zlib deflate or the engine's
// Huffman coder, and decompresses it again on reading. The most recent 16384 to 32768
// uncompressed bytes stay in a double buffer, so chunk sizes written there can still be
// patched.

#include "kelto/independent/chunksystem/kelto_saveblock.h"

static const u32 uKELTO_COMPRESSEDSAVEBLOCK_BUFFERSIZE = 32768;
static const u32 uKELTO_COMPRESSEDSAVEBLOCK_HALFBUFFERSIZE = 16384;
static const u32 KELTO_COMPRESSEDSAVEBLOCK_ZSTREAM_BYTES = 128;

class Kelto_CompressedSaveBlock : public Kelto_SaveBlockBase
{
public:
    // Owns a compressed buffer of uCompressedSize bytes and can be written.
    Kelto_CompressedSaveBlock(u32 uCompressedSize, bool bUseZlib);
    // Reads a caller's compressed buffer attached with SetCompressedBuffer; never written.
    explicit Kelto_CompressedSaveBlock(bool bUseZlib);
    ~Kelto_CompressedSaveBlock() override;

    bool Write(const void* pData, u32 uSize) override;
    bool WriteAt(const void* pData, u32 uNumberOfBytes, u32 uPos) override;
    u32 Read(void* pDestination, u32 uSize) override;
    u32 Skip(u32 uSize) override;
    u32 GetBytesRead() const override { return m_uBytesRead; }
    u32 GetBytesWritten() const override { return m_uBytesWritten; }
    void ResetRead() override;
    bool Reset(bool bWriteHeader) override;
    u32 GetSpaceUsed() const override { return m_uWritePosInCompressedBuffer; }
    u32 GetFreeSpace() const override { return m_uCompressedSize - m_uWritePosInCompressedBuffer; }
    const u8* GetBuffer() const override { return m_pucCompressedBuffer; }
    u8* GetBuffer() override { return m_pucCompressedBuffer; }
    u8* Reserve(s32 iNumBytesRequired) override;
    bool Finish() override;

    // Not final: compresses the pending half and swaps halves. Final: compresses everything
    // still held uncompressed.
    bool Flush(bool bFinal);

    // Attaches a caller's compressed buffer (a complete stream as a block of this kind
    // produces it), which the block does not own; the uncompressed size is learnt from the
    // data when reading starts.
    void SetCompressedBuffer(u8* pucBuffer, u32 uSize);
    void ClearCompressedBuffer();
    u32 GetCompressedSize() const { return m_uWritePosInCompressedBuffer; }

    // Deflate settings for blocks Reset afterwards.
    static void SetWindowBits(u32 uWindowBits);
    static void SetMemLevel(u32 uMemLevel);
    static u32 GetWindowBits();
    static u32 GetMemLevel();

private:
    bool CompressBlock(const u8* pucData, u32 uSize);
    bool Refill();
    u32 ReadOrSkip(u8* pucDestination, u32 uSize);
    void EndDeflate();
    void EndInflate();
    // The uncompressed size of an attached stream, found by decoding it once.
    bool MeasureAttachedContent();

    bool m_bOwnsCompressedBuffer;
    bool m_bUseZlib;
    bool m_bHalfPending;
    bool m_bDeflateOpen;
    bool m_bInflateOpen;
    // The content came from a caller's buffer rather than from writing this block.
    bool m_bAttached;
    u8* m_pucCompressedBuffer;
    u8* m_pucUncompressedBuffer;
    u8* m_pucActiveHalf;
    u8* m_pucOtherHalf;
    u32 m_uCompressedSize;
    u32 m_uWritePosInUncompressedBuffer;
    u32 m_uWritePosInCompressedBuffer;
    u32 m_uBytesCompressed;
    u32 m_uReadPosInUncompressedBuffer;
    // Bytes the last refill put into the uncompressed buffer.
    u32 m_uBytesInUncompressedBuffer;
    u32 m_uReadPosInCompressedBuffer;
    u32 m_uBytesDecompressed;
    u32 m_uBytesWritten;
    u32 m_uBytesRead;
    // The zlib stream state, kept opaque here so that users of the block need no zlib header.
    alignas(8) u8 m_aucZlibStream[KELTO_COMPRESSEDSAVEBLOCK_ZSTREAM_BYTES];
};

#endif
