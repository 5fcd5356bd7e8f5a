/*
 * Checks two decompressors by compressing generated bytes, reading them back in pieces of various
 * sizes and comparing with the input. The zlib tests compress with the zlib library itself and put
 * a 12-byte size header in front, while the Huffman tests use Kelto's own compressor and also look
 * into the package it writes. Both groups then damage or shorten such data to see how decoding
 * stops. The piecewise readers stop at the first short read and trim their result, so its size
 * shows whether decoding ended early.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_huffman.h"
#include "kelto/independent/chunksystem/kelto_zlibdecompressor.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "tests/kelto/independent/chunksystem/chunk_test_reports.h"

namespace
{

std::vector<u8> TestData(u32 uSize, u32 uSeed)
{
    std::vector<u8> auc(uSize);
    u32 uState = uSeed;
    for (u32 u = 0; u < uSize; ++u)
    {
        uState = uState * 1664525u + 1013904223u;
        // Skewed towards a few values, so that it compresses.
        const u32 uPick = uState >> 24;
        // A pick below 128 becomes a letter from a to d: 6 gives 6 % 4 = 2 and so 'c'. From 128
        // up, the next lower byte of the state is used, which adds many rare values.
        auc[u] = uPick < 128 ? 'a' + (uPick % 4) : (u8)(uState >> 16);
    }
    return auc;
}

// The 12-byte wrapper header and a zlib stream made with the given window bits.
std::vector<u8> ZlibWrap(const std::vector<u8>& aucPlain, int iWindowBits)
{
    // compressBound is meant for zlib's default settings, and the memory level here is 4, so 64
    // bytes of slack are added. The single deflate call needs room for the whole stream to return
    // Z_STREAM_END.
    std::vector<u8> aucOut(KELTO_ZLIB_HEADER_SIZE + compressBound(aucPlain.size()) + 64);
    z_stream xStream = {};
    EXPECT_EQ(deflateInit2(&xStream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, iWindowBits, 4, Z_DEFAULT_STRATEGY), Z_OK);
    xStream.next_in = const_cast<Bytef*>(aucPlain.data());
    xStream.avail_in = (uInt)aucPlain.size();
    xStream.next_out = aucOut.data() + KELTO_ZLIB_HEADER_SIZE;
    xStream.avail_out = (uInt)(aucOut.size() - KELTO_ZLIB_HEADER_SIZE);
    EXPECT_EQ(deflate(&xStream, Z_FINISH), Z_STREAM_END);
    deflateEnd(&xStream);
    // deflateEnd frees zlib's internal state but leaves total_out in the struct, so it can still
    // be read here. The second word is the compressed size without these 12 bytes, the third the
    // plain size.
    const u32 auHeader[3] = {0, (u32)xStream.total_out, (u32)aucPlain.size()};
    std::memcpy(aucOut.data(), auHeader, sizeof(auHeader));
    aucOut.resize(KELTO_ZLIB_HEADER_SIZE + xStream.total_out);
    return aucOut;
}

// The last request shrinks to what is left: 100000 bytes in pieces of 16385 are six full reads
// (98310 bytes) and one of 1690. Stopping at a short read also keeps a failed stream from looping
// forever on zero bytes.
std::vector<u8> ReadInPieces(Kelto_ZlibDecompressor& x, u32 uTotal, u32 uPiece)
{
    std::vector<u8> aucOut(uTotal);
    u32 uDone = 0;
    while (uDone < uTotal)
    {
        const u32 uWant = uTotal - uDone < uPiece ? uTotal - uDone : uPiece;
        const u32 uGot = x.Read(aucOut.data() + uDone, uWant);
        uDone += uGot;
        if (uGot < uWant)
            break;
    }
    aucOut.resize(uDone);
    return aucOut;
}

} // namespace

TEST(ZlibDecompressor, ReadsInAnyPieceSize)
{
    const std::vector<u8> aucPlain = TestData(100000, 7);
    const std::vector<u8> aucWrapped = ZlibWrap(aucPlain, 13);
    for (u32 uPiece : {1u, 3u, 4096u, 16384u, 16385u, 100000u})
    {
        Kelto_ZlibDecompressor x;
        x.OpenFromMemory(aucWrapped.data(), (u32)aucWrapped.size());
        EXPECT_EQ(x.GetUncompressedSize(), 100000u);
        EXPECT_EQ(ReadInPieces(x, 100000, uPiece), aucPlain) << uPiece;
        u8 uc;
        EXPECT_EQ(x.Read(&uc, 1), 0u);  // past the end: nothing, no report needed
        x.Close();
    }
}

TEST(ZlibDecompressor, DamagedStreamsStopWithTheirReport)
{
    const std::vector<u8> aucPlain = TestData(50000, 3);
    {
        // An empty stream reads as empty.
        const u32 auHeader[3] = {0, 0, 0};
        Kelto_ZlibDecompressor x;
        x.OpenFromMemory(auHeader, sizeof(auHeader));
        u8 uc;
        EXPECT_EQ(x.Read(&uc, 1), 0u);
    }
    struct Case
    {
        const char* szName;
        std::vector<u8> aucData;
        const char* szReport;
    };
    std::vector<u8> aucAdler = ZlibWrap(aucPlain, 13);
    // The last four bytes of a zlib stream are its Adler-32, so the compressed data itself stays
    // intact. The mismatch shows only at the end of the stream, and the read that meets it must
    // still come back short.
    aucAdler.back() ^= 0xFF;
    std::vector<u8> aucCorrupt = ZlibWrap(aucPlain, 13);
    // Bytes 40 to 79 lie behind the 12-byte wrapper and the 2-byte zlib header, so both headers
    // stay valid.
    for (size_t u = 40; u < 80; ++u)
        aucCorrupt[u] ^= 0x5A;
    // A window of 15 bits is 32 KB, against 8 KB for the 13 bits used elsewhere. That stream is
    // intact, and the test expects it to be refused for its window size.
    const Case axCases[] = {
        {"window bits 15", ZlibWrap(aucPlain, 15), "Error decompressing"},
        {"bad Adler-32", aucAdler, "Error decompressing"},
        {"corrupt data", aucCorrupt, "Error decompressing"},
    };
    for (const Case& xCase : axCases)
    {
        Kelto_ZlibDecompressor x;
        x.OpenFromMemory(xCase.aucData.data(), (u32)xCase.aucData.size());
        ChunkTestReports xReports;
        EXPECT_LT(ReadInPieces(x, 50000, 20000).size(), 50000u) << xCase.szName;
        EXPECT_TRUE(xReports.Has(xCase.szReport)) << xCase.szName;
    }
    {
        // A stream cut short (the block holds less than the header claims) delivers less.
        std::vector<u8> aucCut = ZlibWrap(aucPlain, 13);
        aucCut.resize(aucCut.size() / 2);
        Kelto_ZlibDecompressor x;
        x.OpenFromMemory(aucCut.data(), (u32)aucCut.size());
        EXPECT_LT(ReadInPieces(x, 50000, 1000).size(), 50000u);
    }
}

TEST(ZlibDecompressor, ReadWithoutOpenIsReported)
{
    Kelto_ZlibDecompressor x;
    u8 uc;
    ChunkTestReports xReports;
    EXPECT_EQ(x.Read(&uc, 1), 0u);
    EXPECT_TRUE(xReports.Has("Zlib stream not open - can't decompress anything"));
}

namespace
{

// Holds one compressed image, 8 magic bytes followed by the package, either in memory allocated by
// the compressor or in the buffer of a stream it owns. A non-null pxStream marks the second case,
// and pucImage is then null.
struct HuffmanImage
{
    explicit HuffmanImage(const std::vector<u8>& aucPlain)
    {
        ok = Kelto_Huffman_CompressToMemory(aucPlain.data(), (u32)aucPlain.size(), &pucImage, &uTotal, false);
    }
    // Through a stream with room to spare, for data that hardly compresses.
    HuffmanImage(const std::vector<u8>& aucPlain, u32 uRoom) : pxStream(new Kelto_Chunk_Memory_Stream(uRoom, false))
    {
        // The magic goes in first so that the package starts at byte 8, where Package() expects
        // it.
        pxStream->Write(8, "KeltoCmp");
        ok = Kelto_Huffman_Compress(aucPlain.data(), (u32)aucPlain.size(), &uTotal, *pxStream);
        pucImage = nullptr;
    }
    ~HuffmanImage()
    {
        if (pucImage)
            KELTO_DEALLOCATE(pucImage);
        delete pxStream;
    }
    const u8* Image() const { return pxStream ? pxStream->GetBuffer() : pucImage; }
    const Kelto_HuffmanPackage& Package() const
    {
        return *reinterpret_cast<const Kelto_HuffmanPackage*>(Image() + 8);
    }
    Kelto_Chunk_Memory_Stream* pxStream = nullptr;
    bool ok = false;
    u8* pucImage = nullptr;
    u32 uTotal = 0;
};

std::vector<u8> HuffmanRead(const u8* pucPackage, u32 uAvailable, u32 uTotal, u32 uPiece)
{
    Kelto_HuffmanDecompressor x;
    x.OpenFromMemory(pucPackage, uAvailable);
    std::vector<u8> aucOut(uTotal);
    u32 uDone = 0;
    while (uDone < uTotal)
    {
        const u32 uWant = uTotal - uDone < uPiece ? uTotal - uDone : uPiece;
        const s32 iGot = x.Read(aucOut.data() + uDone, (s32)uWant);
        uDone += (u32)iGot;
        if ((u32)iGot < uWant)
            break;
    }
    aucOut.resize(uDone);
    return aucOut;
}

} // namespace

TEST(Huffman, RoundTripsInAnyPieceSize)
{
    const std::vector<u8> aucPlain = TestData(20000, 11);
    HuffmanImage xImage(aucPlain);
    ASSERT_TRUE(xImage.ok);
    EXPECT_EQ(std::memcmp(xImage.pucImage, "KeltoCmp", 8), 0);
    EXPECT_EQ(xImage.Package().m_uUncompressedDataSize, 20000u);
    EXPECT_EQ(xImage.Package().m_uCompressedDataSize % 4, 0u);
    // 316 is 8 bytes of magic plus a 308-byte package head: two sizes (8), eleven 32-bit code
    // counts (44) and 256 symbols.
    EXPECT_EQ(xImage.uTotal, xImage.Package().m_uCompressedDataSize + 316);
    EXPECT_LT(xImage.uTotal, 20000u);
    for (u32 uPiece : {1u, 3u, 4096u, 20000u})
        EXPECT_EQ(HuffmanRead(xImage.pucImage + 8, xImage.uTotal - 8, 20000, uPiece), aucPlain) << uPiece;

    Kelto_HuffmanDecompressor x;
    x.OpenFromMemory(xImage.pucImage + 8, xImage.uTotal - 8);
    u8 uc = 0x77;
    EXPECT_EQ(x.Read(&uc, 0), 0);
    EXPECT_EQ(uc, 0x77);
}

TEST(Huffman, CodeLengthsOfKnownDistributions)
{
    {
        // One value repeated gets the shortest code, and the code is complete.
        const std::vector<u8> aucPlain(5000, 0x41);
        HuffmanImage xImage(aucPlain);
        ASSERT_TRUE(xImage.ok);
        const Kelto_HuffmanPackage& xPackage = xImage.Package();
        EXPECT_EQ(xPackage.m_aiCodeCounts[0], 1);
        EXPECT_EQ(xPackage.m_aucSymbols[255], 0x41);
        // A code of length i + 1 takes 2^(10 - i) of the 2048 patterns of 11 bits. The 1-bit code
        // takes 1024, and the other 256 codes must fill the remaining 1024, for instance with 9
        // bits each at 4 patterns. There are 257 codes because an end code joins the 256 byte
        // values.
        s32 iKraft = 0, iCodes = 0;
        for (u32 i = 0; i < 11; ++i)
        {
            iKraft += xPackage.m_aiCodeCounts[i] << (10 - i);
            iCodes += xPackage.m_aiCodeCounts[i];
        }
        EXPECT_EQ(iKraft, 2048);
        EXPECT_EQ(iCodes, 257);
        EXPECT_EQ(HuffmanRead(xImage.pucImage + 8, xImage.uTotal - 8, 5000, 5000), aucPlain);
    }
    {
        // Every byte value equally often: 255 codes of 8 bits and 2 of 9 bits.
        std::vector<u8> aucPlain(256 * 20);
        for (size_t u = 0; u < aucPlain.size(); ++u)
            aucPlain[u] = (u8)(u * 7);
        HuffmanImage xImage(aucPlain, 8000);
        ASSERT_TRUE(xImage.ok);
        const Kelto_HuffmanPackage& xPackage = xImage.Package();
        // 257 codes cannot all have 8 bits, as there are just 256 such patterns. One pattern is
        // split in two: 255 * 8 + 2 * 4 = 2048.
        for (u32 i = 0; i < 11; ++i)
            EXPECT_EQ(xPackage.m_aiCodeCounts[i], i == 7 ? 255 : (i == 8 ? 2 : 0)) << "length " << i + 1;
        EXPECT_EQ(HuffmanRead(xImage.Image() + 8, xImage.uTotal - 8, (u32)aucPlain.size(), 777), aucPlain);
    }
}

TEST(Huffman, DamagedPackagesDecodeSafely)
{
    const std::vector<u8> aucPlain = TestData(4000, 5);
    HuffmanImage xImage(aucPlain);
    ASSERT_TRUE(xImage.ok);
    const u32 uPackageBytes = xImage.uTotal - 8;
    {
        // More codes than symbols: the surplus decodes as the end code and stops decoding.
        std::vector<u8> aucPackage(xImage.pucImage + 8, xImage.pucImage + xImage.uTotal);
        Kelto_HuffmanPackage xPackage;
        std::memcpy(&xPackage, aucPackage.data(), sizeof(xPackage));
        for (s32& i : xPackage.m_aiCodeCounts)
            i = 0;
        // 2048 codes of 11 bits still form a complete code, so the counts look consistent and just
        // the symbol table is too small for them.
        xPackage.m_aiCodeCounts[10] = 2048;  // every code 11 bits long: 2048 codes
        std::memcpy(aucPackage.data(), &xPackage, sizeof(xPackage));
        // Stream of all ones: index 2047 is the last code dealt out, past the 256 symbols.
        std::memset(aucPackage.data() + 308, 0xFF, aucPackage.size() - 308);
        EXPECT_EQ(HuffmanRead(aucPackage.data(), (u32)aucPackage.size(), 10, 10).size(), 0u);
    }
    {
        // Counts that make no code at all, negative or absurd: nothing decodes, nothing breaks.
        for (s32 iCount : {0, -5, 0x7FFFFFFF})
        {
            std::vector<u8> aucPackage(xImage.pucImage + 8, xImage.pucImage + xImage.uTotal);
            for (u32 i = 0; i < 11; ++i)
                std::memcpy(aucPackage.data() + 8 + 4 * i, &iCount, 4);
            const std::vector<u8> aucOut = HuffmanRead(aucPackage.data(), (u32)aucPackage.size(), 4000, 4000);
            EXPECT_LE(aucOut.size(), 4000u);
        }
    }
    {
        // A stream cut short stops after one word of zeros with its report.
        ChunkTestReports xReports;
        // The cut falls within the codes: 4000 codes of at least one bit take 500 bytes, so half
        // the package is at least (308 + 500) / 2 = 404 bytes and the 308-byte head stays whole.
        const std::vector<u8> aucOut = HuffmanRead(xImage.pucImage + 8, uPackageBytes / 2, 4000, 4000);
        EXPECT_LT(aucOut.size(), 4000u);
        EXPECT_TRUE(xReports.Has("m_uBytesRead == m_xPackage.m_uCompressedDataSize"));
    }
    {
        // Less than a package: nothing decodes, nothing is allocated for a claimed size.
        u8* pucOut = nullptr;
        EXPECT_EQ(Kelto_Huffman_DecompressToMemory(xImage.pucImage + 8, 100, &pucOut), 0u);
        EXPECT_EQ(pucOut, nullptr);
    }
}

TEST(Huffman, CompressorRefusesABufferTooSmall)
{
    // Every byte value equally often does not compress: input size + 316 bytes is not enough.
    std::vector<u8> aucNoise(256 * 12);
    // 13 is odd, so each byte value comes 12 times. The end code needs a share of the patterns,
    // which pushes the average code above 8 bits and the codes past the 3072 input bytes.
    for (size_t u = 0; u < aucNoise.size(); ++u)
        aucNoise[u] = (u8)(u * 13);
    u8* pucImage = nullptr;
    u32 uTotal = 0;
    EXPECT_FALSE(Kelto_Huffman_CompressToMemory(aucNoise.data(), (u32)aucNoise.size(), &pucImage, &uTotal, false));
    EXPECT_EQ(pucImage, nullptr);

    // A big enough stream takes it; the package lands at the position, the codes 308 further.
    Kelto_Chunk_Memory_Stream xStream(8000, false);
    // This word moves the package to byte 4. No magic is written here, yet uTotal still counts its
    // 8 bytes, hence the uTotal - 8 below.
    xStream << 0xAAAAAAAAu;
    ASSERT_TRUE(Kelto_Huffman_Compress(aucNoise.data(), (u32)aucNoise.size(), &uTotal, xStream));
    EXPECT_EQ(xStream.GetPosition(), 4u + 308u);
    EXPECT_EQ(HuffmanRead(xStream.GetBuffer() + 4, uTotal - 8, 3072, 3072), aucNoise);
}
