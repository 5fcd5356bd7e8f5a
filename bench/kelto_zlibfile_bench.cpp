// Reading a 64 MiB "KeltoZlb" data file through the data-file path (open, magic check,
// ReadData in 64 KiB pieces) against raw inflate (window bits 13) of the same compressed bytes
// from memory. The counter "ratio_to_raw_inflate" is raw inflate time / data-file path time:
// 1.0 means no overhead; the target is at least 0.8. The rows that compare the two first check
// that both deliver the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/chunksystem/kelto_chunk_file_stream.h"
#include "kelto/independent/chunksystem/kelto_zlibdecompressor.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

namespace
{

const u32 BENCH_PLAIN_SIZE = 64u << 20;
const u32 BENCH_PIECE = 64u << 10;

struct BenchFile
{
    std::string sPath;
    std::vector<u8> aucCompressed;  // the zlib stream alone
    u32 uPlainSize = 0;

    BenchFile()
    {
        // Level-like content: chunk-ish records of small numbers and names; compresses about 4:1.
        std::vector<u8> aucPlain(BENCH_PLAIN_SIZE);
        std::memcpy(aucPlain.data(), "Kelto   ", 8);
        static const char* const s_aszWords[] = {"soldier", "vehicle", "spawn", "trigger", "volume", "lift",
                                                 "cover", "node", "path", "light"};
        u32 uState = 12345;
        size_t u = 8;
        while (u < aucPlain.size())
        {
            uState = uState * 1664525u + 1013904223u;
            const char* szWord = s_aszWords[(uState >> 24) % 10];
            char acRecord[64];
            const int iLength = std::snprintf(acRecord, sizeof(acRecord), "%s%u:%08X;", szWord, (uState >> 8) & 0xFF,
                                              uState & 0xFFFF);
            for (int i = 0; i < iLength && u < aucPlain.size(); ++i)
                aucPlain[u++] = (u8)acRecord[i];
        }
        uPlainSize = (u32)aucPlain.size();

        z_stream xStream = {};
        deflateInit2(&xStream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 13, 4, Z_DEFAULT_STRATEGY);
        aucCompressed.resize(compressBound(aucPlain.size()));
        xStream.next_in = aucPlain.data();
        xStream.avail_in = (uInt)aucPlain.size();
        xStream.next_out = aucCompressed.data();
        xStream.avail_out = (uInt)aucCompressed.size();
        deflate(&xStream, Z_FINISH);
        aucCompressed.resize(xStream.total_out);
        deflateEnd(&xStream);

        sPath = "/tmp/kelto_bench_zlibfile_" + std::to_string(getpid()) + ".klt";
        FILE* pxFile = std::fopen(sPath.c_str(), "wb");
        std::fwrite("KeltoZlb", 1, 8, pxFile);
        const u32 auHeader[3] = {0, (u32)aucCompressed.size(), uPlainSize};
        std::fwrite(auHeader, 1, sizeof(auHeader), pxFile);
        std::fwrite(aucCompressed.data(), 1, aucCompressed.size(), pxFile);
        std::fclose(pxFile);
        Kelto_FileAccess::Initialise();
    }
    ~BenchFile()
    {
        Kelto_FileAccess::Shutdown();
        std::remove(sPath.c_str());
    }
};

BenchFile& File()
{
    static BenchFile s_xFile;
    return s_xFile;
}

u64 ReadThroughDataFilePath(std::vector<u8>& aucPiece)
{
    BenchFile& xFile = File();
    const s32 iHandle = Kelto_FileAccess::Open(xFile.sPath.c_str(), false);
    u64 uSum = 0;
    if (Kelto_FileAccess::CheckFileHeader(iHandle, false))
    {
        u32 uLeft = Kelto_FileAccess::GetFileSize(iHandle) - 8;
        while (uLeft > 0)
        {
            const u32 uPiece = uLeft < BENCH_PIECE ? uLeft : BENCH_PIECE;
            if (!Kelto_FileAccess::ReadData(iHandle, aucPiece.data(), (s32)uPiece, false))
                break;
            uSum += aucPiece[0];
            uLeft -= uPiece;
        }
    }
    Kelto_FileAccess::Close(iHandle, false);
    return uSum;
}

// Inflates the file's stream in pieces of BENCH_PIECE bytes, handing each
// piece (pointer, bytes produced) to the visitor until it returns false or the
// stream ends.
template <typename VISITOR> void InflateInPieces(std::vector<u8>& aucPiece, VISITOR xVisitor)
{
    BenchFile& xFile = File();
    z_stream xStream = {};
    inflateInit2(&xStream, 13);
    xStream.next_in = xFile.aucCompressed.data();
    xStream.avail_in = (uInt)xFile.aucCompressed.size();
    int iResult = Z_OK;
    while (iResult == Z_OK)
    {
        xStream.next_out = aucPiece.data();
        xStream.avail_out = BENCH_PIECE;
        iResult = inflate(&xStream, Z_NO_FLUSH);
        if (!xVisitor(aucPiece.data(), BENCH_PIECE - xStream.avail_out))
            break;
    }
    inflateEnd(&xStream);
}

u64 RawInflate(std::vector<u8>& aucPiece)
{
    u64 uSum = 0;
    InflateInPieces(aucPiece, [&](const u8* pucPiece, u32) {
        uSum += pucPiece[0];
        return true;
    });
    return uSum;
}

u64 HashBytes(u64 uHash, const u8* pucBytes, u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
        uHash = (uHash ^ pucBytes[u]) * 1099511628211ull;
    return uHash;
}

// Every byte the data-file path delivers after the magic it consumes, and the inflated
// stream's from the same place, each hashed with its length.
void HashBothSides(u64& ruPath, u64& ruInflated)
{
    std::vector<u8> aucPiece(BENCH_PIECE);
    BenchFile& xFile = File();
    u64 uPath = 14695981039346656037ull, uInflated = uPath, uPathBytes = 0, uInflatedBytes = 0;
    const s32 iHandle = Kelto_FileAccess::Open(xFile.sPath.c_str(), false);
    if (Kelto_FileAccess::CheckFileHeader(iHandle, false))
    {
        u32 uLeft = Kelto_FileAccess::GetFileSize(iHandle) - 8;
        while (uLeft > 0)
        {
            const u32 uPiece = uLeft < BENCH_PIECE ? uLeft : BENCH_PIECE;
            if (!Kelto_FileAccess::ReadData(iHandle, aucPiece.data(), (s32)uPiece, false))
                break;
            uPath = HashBytes(uPath, aucPiece.data(), uPiece);
            uPathBytes += uPiece;
            uLeft -= uPiece;
        }
    }
    Kelto_FileAccess::Close(iHandle, false);
    u32 uSkip = 8;
    InflateInPieces(aucPiece, [&](const u8* pucPiece, u32 uProduced) {
        const u32 uFrom = uSkip < uProduced ? uSkip : uProduced;
        uInflated = HashBytes(uInflated, pucPiece + uFrom, uProduced - uFrom);
        uInflatedBytes += uProduced - uFrom;
        uSkip = 0;
        return true;
    });
    ruPath = uPath ^ uPathBytes;
    ruInflated = uInflated ^ uInflatedBytes;
}

bool SidesDeliverTheSameBytes(benchmark::State& xState)
{
    u64 uPath = 0, uInflated = 0;
    HashBothSides(uPath, uInflated);
    if (Kelto_BenchSidesDiffer(uPath != uInflated))
    {
        Kelto_BenchCheckFailed(xState, "the data-file path delivered other bytes than the inflated stream");
        return false;
    }
    return true;
}

void BM_ZlibFile_RawInflate(benchmark::State& xState)
{
    std::vector<u8> aucPiece(BENCH_PIECE);
    File();
    for (auto _ : xState)
        benchmark::DoNotOptimize(RawInflate(aucPiece));
    xState.SetBytesProcessed((int64_t)xState.iterations() * File().uPlainSize);
}

void BM_ZlibFile_DataFilePath(benchmark::State& xState)
{
    std::vector<u8> aucPiece(BENCH_PIECE);
    File();
    for (auto _ : xState)
        benchmark::DoNotOptimize(ReadThroughDataFilePath(aucPiece));
    xState.SetBytesProcessed((int64_t)xState.iterations() * File().uPlainSize);
}

// Both in one run, alternating, so that the ratio is not skewed by a busy machine.
void BM_ZlibFile_RatioToRawInflate(benchmark::State& xState)
{
    std::vector<u8> aucPiece(BENCH_PIECE);
    File();
    if (!SidesDeliverTheSameBytes(xState))
        return;
    double dRaw = 0.0, dPath = 0.0;
    for (auto _ : xState)
    {
        const auto xStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(RawInflate(aucPiece));
        const auto xMiddle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadThroughDataFilePath(aucPiece));
        const auto xEnd = std::chrono::steady_clock::now();
        dRaw += std::chrono::duration<double>(xMiddle - xStart).count();
        dPath += std::chrono::duration<double>(xEnd - xMiddle).count();
    }
    xState.counters["ratio_to_raw_inflate"] = dPath > 0.0 ? dRaw / dPath : 0.0;
}

// Chunk loading reads a file four bytes at a time (tags, sizes, fields). The
// first SMALL_READ_BYTES of the plain content, in 4-byte reads, through a chunk
// stream over the data file, against raw inflate of the same bytes into a
// buffer handed out in 4-byte copies. "ratio" is chunk stream over reference
// (above 1: slower).
const u32 SMALL_READ_BYTES = 8u << 20;

u64 SmallReadsThroughChunkStream()
{
    BenchFile& xFile = File();
    const s32 iHandle = Kelto_FileAccess::Open(xFile.sPath.c_str(), false);
    u64 uSum = 0;
    if (Kelto_FileAccess::CheckFileHeader(iHandle, false))
    {
        Kelto_Chunk_File_Stream xStream(iHandle);
        u32 uValue = 0;
        for (u32 u = 0; u < SMALL_READ_BYTES; u += 4)
        {
            xStream.Read(4, &uValue);
            uSum += uValue;
        }
    }
    Kelto_FileAccess::Close(iHandle, false);
    return uSum;
}

u64 SmallReadsFromBufferedInflate(std::vector<u8>& aucPiece)
{
    u64 uSum = 0;
    u32 uRead = 0;
    // The file's content starts with 8 bytes the data-file path has already
    // consumed as its magic: skip the same in the reference.
    u32 uSkip = 8;
    InflateInPieces(aucPiece, [&](const u8* pucPiece, u32 uProduced) {
        for (u32 u = uSkip; u + 4 <= uProduced && uRead < SMALL_READ_BYTES; u += 4, uRead += 4)
        {
            u32 uValue;
            std::memcpy(&uValue, pucPiece + u, 4);
            uSum += uValue;
        }
        uSkip = 0;
        return uRead < SMALL_READ_BYTES;
    });
    return uSum;
}

void BM_ChunkFileStream_4ByteReads_OverBufferedInflate(benchmark::State& xState)
{
    std::vector<u8> aucPiece(BENCH_PIECE);
    File();
    const u64 uReferenceSum = SmallReadsFromBufferedInflate(aucPiece);
    const u64 uStreamSum = SmallReadsThroughChunkStream();
    if (Kelto_BenchSidesDiffer(uReferenceSum != uStreamSum))
    {
        Kelto_BenchCheckFailed(xState, "the chunk stream's reads sum to %llu, the reference's to %llu",
                               (unsigned long long)uStreamSum, (unsigned long long)uReferenceSum);
        return;
    }
    double dReference = 0.0, dStream = 0.0;
    for (auto _ : xState)
    {
        const auto xStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SmallReadsFromBufferedInflate(aucPiece));
        const auto xMiddle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SmallReadsThroughChunkStream());
        const auto xEnd = std::chrono::steady_clock::now();
        dReference += std::chrono::duration<double>(xMiddle - xStart).count();
        dStream += std::chrono::duration<double>(xEnd - xMiddle).count();
    }
    xState.counters["ratio"] = dReference > 0.0 ? dStream / dReference : 0.0;
}

} // namespace

BENCHMARK(BM_ZlibFile_RawInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ZlibFile_DataFilePath)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ZlibFile_RatioToRawInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChunkFileStream_4ByteReads_OverBufferedInflate)->Unit(benchmark::kMillisecond)->Iterations(5);

KELTO_BENCH_MAIN()
