// Save blocks, plain and compressed, from arbitrary bytes. The first byte chooses:
// 0: the rest is the content of a plain block (magic, chunks), loaded as a saved game and
//    walked chunk by chunk through the save-block reader stream, sizes as the input says;
// 1, 2: the rest is a caller's compressed buffer (zlib, Huffman), read back in pieces, skipped
//    through and loaded;
// 3: the rest is written as chunks into a plain block and into compressed blocks of both
//    coders, pieces of uneven sizes with patched chunk sizes; every block must read back
//    exactly what the plain one holds, and so must the compressed bytes attached to a new block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_compressedsaveblock.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"

namespace
{

std::vector<u8> ReadAll(Kelto_SaveBlockBase& xBlock, u32 uPiece)
{
    std::vector<u8> auc;
    std::vector<u8> aucPiece(uPiece);
    xBlock.ResetRead();
    for (u32 u = 0; u < (1u << 16); ++u)
    {
        const u32 uGot = xBlock.Read(aucPiece.data(), uPiece);
        auc.insert(auc.end(), aucPiece.begin(), aucPiece.begin() + uGot);
        if (uGot < uPiece)
            break;
    }
    return auc;
}

// Chunk by chunk as a reader that trusts the sizes: reads what the header says is there.
void Walk(Kelto_SaveBlockBase& xBlock)
{
    Kelto_Chunk_SaveBlockReader_Stream xStream(&xBlock);
    if (!Kelto_LoadAndSave::CheckHeader(xStream))
        return;
    alignas(4) u32 auHeader[8];
    std::vector<u8> aucData;
    for (u32 u = 0; u < 256 && xStream.GetNewChunkID(auHeader); ++u)
    {
        if (!xStream.GetNewChunkHeader(auHeader, 16 + 4 * ((auHeader[0] >> 8) & 3)))
            break;
        const u32 uWant = auHeader[1] > 16 ? (auHeader[1] - 16) % (1u << 18) : 0;
        aucData.resize(uWant / 2);
        if (!aucData.empty())
            xStream.Read((u32)aucData.size(), aucData.data());
        if (!xStream.EndChunkRead((auHeader[0] & 1) != 0))
            break;
    }
}

void ReadPlain(const uint8_t* pucData, size_t uSize)
{
    std::vector<u8> aucBuffer(pucData, pucData + uSize);
    aucBuffer.resize(uSize + 64);
    Kelto_ExternalSaveBlock xBlock(aucBuffer.data(), (s32)aucBuffer.size(), (s32)uSize);
    Kelto_LoadAndSave::Load(&xBlock, false);
    Walk(xBlock);
    // The content reads back as it was given (an empty block starts itself with the magic).
    const std::vector<u8> aucRead = ReadAll(xBlock, 1 + (u32)(uSize % 97));
    if (uSize && (aucRead.size() != uSize || std::memcmp(aucRead.data(), pucData, uSize) != 0))
        __builtin_trap();
}

void ReadCompressed(const uint8_t* pucData, size_t uSize, bool bZlib)
{
    std::vector<u8> aucBuffer(pucData, pucData + uSize);
    Kelto_CompressedSaveBlock xBlock(bZlib);
    xBlock.SetCompressedBuffer(aucBuffer.data(), (u32)aucBuffer.size());
    const std::vector<u8> aucFirst = ReadAll(xBlock, 1 + (u32)(uSize % 4099));
    // Reading again, in other pieces, gives the same.
    if (ReadAll(xBlock, 4096) != aucFirst)
        __builtin_trap();
    xBlock.ResetRead();
    xBlock.Skip((u32)(uSize * 3));
    u8 aucSome[16];
    xBlock.Read(aucSome, sizeof(aucSome));
    Kelto_LoadAndSave::Load(&xBlock, false);
    Walk(xBlock);
    xBlock.ClearCompressedBuffer();
}

// Writes the input as chunks: each piece becomes a chunk whose code and version come from
// its first bytes; a zero length byte ends the sequence.
void WriteChunks(Kelto_SaveBlockBase& xBlock, const uint8_t* pucData, size_t uSize)
{
    Kelto_Chunk_SaveBlock_Stream xStream(&xBlock);
    size_t uAt = 0;
    while (uAt + 2 <= uSize)
    {
        const u32 uLength = pucData[uAt] * (1u + (pucData[uAt + 1] & 0x3F));
        uAt += 2;
        const u32 uTake = (u32)(uLength < uSize - uAt ? uLength : uSize - uAt);
        xStream.BeginChunk(KELTO_CHUNK_ID('F', 'Z', 'C', 'K') + (uLength & 0xFF), uLength, 0);
        // Written in pieces of 1, 7 and 300 bytes so that the double buffer turns over mid-chunk.
        u32 uDone = 0;
        for (u32 uStep = 0; uDone < uTake; ++uStep)
        {
            static const u32 s_auPieces[3] = {1, 7, 300};
            u32 uPiece = s_auPieces[uStep % 3];
            if (uPiece > uTake - uDone)
                uPiece = uTake - uDone;
            xStream.Write(uPiece, pucData + uAt + uDone);
            uDone += uPiece;
        }
        xStream.WriteAlignmentPadding();
        xStream.EndChunk();
        uAt += uTake;
    }
}

void RoundTrip(const uint8_t* pucData, size_t uSize)
{
    Kelto_SaveBlock xPlain(64);
    xPlain.Reset(true);
    WriteChunks(xPlain, pucData, uSize);
    if (!xPlain.Finish() || xPlain.HasWriteFailed())
        __builtin_trap();
    const std::vector<u8> aucExpected(xPlain.GetBuffer(), xPlain.GetBuffer() + xPlain.GetBytesWritten());
    if (ReadAll(xPlain, 333) != aucExpected)
        __builtin_trap();
    for (bool bZlib : {true, false})
    {
        Kelto_CompressedSaveBlock xBlock(4 * (u32)uSize + 65536, bZlib);
        if (!xBlock.Reset(true))
            __builtin_trap();
        WriteChunks(xBlock, pucData, uSize);
        if (!xBlock.Finish() || xBlock.HasWriteFailed())
            __builtin_trap();
        if (xBlock.GetBytesWritten() != aucExpected.size() || ReadAll(xBlock, 1000) != aucExpected)
            __builtin_trap();
        std::vector<u8> aucCompressed(xBlock.GetBuffer(), xBlock.GetBuffer() + xBlock.GetCompressedSize());
        Kelto_CompressedSaveBlock xReader(bZlib);
        xReader.SetCompressedBuffer(aucCompressed.data(), (u32)aucCompressed.size());
        if (ReadAll(xReader, 4097) != aucExpected)
            __builtin_trap();
        xReader.ClearCompressedBuffer();
    }
}

void WriteSeeds()
{
    std::vector<u8> aucScript = {3, 8, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 200, 3};
    for (u32 u = 0; u < 700; ++u)
        aucScript.push_back((u8)(u * 7));
    kelto_fuzz::WriteSeed("script", aucScript);
    // The plain block and the compressed streams that script makes.
    Kelto_SaveBlock xPlain(64);
    xPlain.Reset(true);
    WriteChunks(xPlain, aucScript.data() + 1, aucScript.size() - 1);
    xPlain.Finish();
    std::vector<u8> auc = {0};
    auc.insert(auc.end(), xPlain.GetBuffer(), xPlain.GetBuffer() + xPlain.GetBytesWritten());
    kelto_fuzz::WriteSeed("plain", auc);
    for (bool bZlib : {true, false})
    {
        Kelto_CompressedSaveBlock xBlock(65536, bZlib);
        xBlock.Reset(true);
        WriteChunks(xBlock, aucScript.data() + 1, aucScript.size() - 1);
        xBlock.Finish();
        std::vector<u8> aucPacked = {(u8)(bZlib ? 1 : 2)};
        aucPacked.insert(aucPacked.end(), xBlock.GetBuffer(), xBlock.GetBuffer() + xBlock.GetCompressedSize());
        kelto_fuzz::WriteSeed(bZlib ? "zlib" : "huffman", aucPacked);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    switch (pucData[0] & 3)
    {
    case 0: ReadPlain(pucData + 1, uSize - 1); break;
    case 1: ReadCompressed(pucData + 1, uSize - 1, true); break;
    case 2: ReadCompressed(pucData + 1, uSize - 1, false); break;
    default: RoundTrip(pucData + 1, uSize - 1); break;
    }
    return 0;
}
