#ifndef KELTO_HUFFMAN_H
#define KELTO_HUFFMAN_H

// The engine's byte-oriented Huffman compression for data files and save blocks: a 308-byte
// package (stream length, data size, counts of codes of 1 to 11 bits, 256 symbols from least
// to most frequent) followed by canonical codes packed least significant bit first into
// little-endian 32-bit words. In a data file the package follows the magic "KeltoCmp".

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Memory_Stream;

static const u32 KELTO_HUFFMAN_MAX_CODE_LENGTH = 11;
static const u32 KELTO_HUFFMAN_TABLE_ENTRIES = 1u << KELTO_HUFFMAN_MAX_CODE_LENGTH;
static const u32 KELTO_HUFFMAN_PACKAGE_SIZE = 308;
// The package plus the 8-byte magic of a whole file image.
static const u32 KELTO_HUFFMAN_FILE_HEADER_SIZE = 316;
static const u8 KELTO_HUFFMAN_END_LENGTH = 255;

// File format of the package, little-endian.
struct Kelto_HuffmanPackage
{
    u32 m_uCompressedDataSize;
    u32 m_uUncompressedDataSize;
    s32 m_aiCodeCounts[KELTO_HUFFMAN_MAX_CODE_LENGTH];
    u8 m_aucSymbols[256];
};
static_assert(sizeof(Kelto_HuffmanPackage) == KELTO_HUFFMAN_PACKAGE_SIZE, "the package is a 308-byte format");

class Kelto_HuffmanDecompressor
{
public:
    Kelto_HuffmanDecompressor();
    ~Kelto_HuffmanDecompressor();
    Kelto_HuffmanDecompressor(const Kelto_HuffmanDecompressor&) = delete;
    Kelto_HuffmanDecompressor& operator=(const Kelto_HuffmanDecompressor&) = delete;

    // Reads the package at the file's current platform position.
    void Open(s32 iFileHandle);
    // pPackage points at the package followed by the stream; uAvailableBytes bounds what may
    // be read from there, whatever the package claims.
    void OpenFromMemory(const void* pPackage, u32 uAvailableBytes);
    void Reset();
    // Bytes decoded; fewer than asked when the end code or the end of the stream is reached.
    s32 Read(void* pDestination, s32 iBytes);
    void Close() {}
    u32 GetUncompressedSize() const { return m_xPackage.m_uUncompressedDataSize; }

private:
    bool FetchWord();

    const u8* m_pucMemorySource;
    s32 m_iFileHandle;
    Kelto_HuffmanPackage m_xPackage;
    // Per entry: code length (or the end length) and symbol, indexed by the next 11 bits.
    u8 (*m_paucTable)[4];
    u64 m_uBits;
    s32 m_iBitCount;
    u32 m_uBytesRead;
    // Bytes of stream really present (memory form); the package's size for a file.
    u32 m_uStreamLimit;
    bool m_bExhausted;
};

// Compresses uSize bytes into xStream: the package at the stream's current position, the
// bit stream 308 bytes further on, straight into the stream's buffer. *puTotalSize becomes
// the size of a whole file image (stream bytes + 316). False when the buffer is too small.
bool Kelto_Huffman_Compress(const void* pData, u32 uSize, u32* puTotalSize, Kelto_Chunk_Memory_Stream& xStream);
// A complete "KeltoCmp" image in a new buffer that the caller frees with Kelto_DeleteAlign.
bool Kelto_Huffman_CompressToMemory(const void* pData, u32 uSize, u8** ppucOut, u32* puTotalSize,
                                    bool bSwapEndianness);
// Decodes a package of uAvailableBytes (package and stream) into a new buffer of its
// uncompressed size, freed by the caller with Kelto_DeleteAlign; returns the bytes decoded.
u32 Kelto_Huffman_DecompressToMemory(const void* pPackage, u32 uAvailableBytes, u8** ppucOut);

#endif
