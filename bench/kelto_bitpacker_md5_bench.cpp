/*
 * Times bit packing and MD5 on input built before the loops, and turns loop time into a rate from
 * the bytes handled per iteration. The packing row and its memcpy row take their byte count from
 * one shared table of fields, while the MD5 rows and the other memcpy row share uMD5_BYTES. With
 * KELTO_BENCH_HAVE_OPENSSL defined, one more row times two digests back to back in each iteration
 * and compares them after its loop; it is the only row here that can fail a check.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#if defined(KELTO_BENCH_HAVE_OPENSSL)
#include <openssl/evp.h>
#endif

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_md5.h"

// Bit packing of replicated state and MD5 of file lists, each with its
// throughput (bytes_per_second) beside a plain memcpy of the same bytes.

namespace
{
const u32 uNUM_FIELDS = 1000000;
const u32 uMD5_BYTES = 64u << 20;

// Field widths cycle through 1..32 bits, as mixed replicated state does.
struct Fields
{
    Fields()
    {
        u32 uSeed = 12345;
        axFields.resize(uNUM_FIELDS);
        for (u32 i = 0; i < uNUM_FIELDS; ++i)
        {
            // Unsigned arithmetic wraps modulo 2^32, so the fixed seed gives the same field values
            // on every run.
            uSeed = uSeed * 1664525u + 1013904223u;
            const u32 uBits = (i % 32) + 1;
            axFields[i].uBits = uBits;
            // Shifting a 32-bit value by 32 is undefined, so full-width fields skip the mask. A
            // 5-bit field keeps uSeed & 31.
            axFields[i].uValue = uBits == 32 ? uSeed : (uSeed & ((1u << uBits) - 1));
            uTotalBits += uBits;
        }
    }
    struct Field
    {
        u32 uValue;
        u32 uBits;
    };
    std::vector<Field> axFields;
    u64 uTotalBits = 0;
};

const Fields& GetFields()
{
    // Built on the first call, outside the timed loops, and then shared by both rows that need the
    // packed size.
    static const Fields s_xFields;
    return s_xFields;
}

void BM_BitPacker_PackAndUnpack(benchmark::State& xState)
{
    const Fields& xFields = GetFields();
    // Adding 7 rounds a partial byte up. One cycle of widths is 528 bits, and 1,000,000 fields
    // make 31,250 cycles: 16,500,000 bits, or 2,062,500 bytes.
    const u32 uBytes = static_cast<u32>((xFields.uTotalBits + 7) / 8);
    Kelto_BitPacker xPacker(uBytes);
    for (auto _ : xState)
    {
        xPacker.Reset();
        for (const Fields::Field& f : xFields.axFields)
            xPacker.Pack(f.uValue, f.uBits);
        u32 uLen = 0;
        const u8* pData = xPacker.GetPackedData(uLen);
        Kelto_BitUnpacker xUnpacker(pData, uLen);
        u32 uCheck = 0;
        // The widths are not read back from the data: the reader must ask for them in the order
        // they were packed. Folding the values into uCheck gives the unpacking a result that
        // DoNotOptimize keeps alive.
        for (const Fields::Field& f : xFields.axFields)
            uCheck ^= xUnpacker.Unpack(f.uBits);
        benchmark::DoNotOptimize(uCheck);
    }
    xState.SetBytesProcessed(static_cast<s64>(xState.iterations()) * uBytes);
}
BENCHMARK(BM_BitPacker_PackAndUnpack)->Unit(benchmark::kMillisecond);

void BM_Memcpy_PackedSize(benchmark::State& xState)
{
    const u32 uBytes = static_cast<u32>((GetFields().uTotalBits + 7) / 8);
    // Both vectors are filled here, so first-touch page costs fall outside the loop.
    std::vector<u8> xSource(uBytes, 0x5A), xDest(uBytes);
    for (auto _ : xState)
    {
        std::memcpy(xDest.data(), xSource.data(), uBytes);
        benchmark::ClobberMemory();
    }
    xState.SetBytesProcessed(static_cast<s64>(xState.iterations()) * uBytes);
}
BENCHMARK(BM_Memcpy_PackedSize)->Unit(benchmark::kMillisecond);

void BM_MD5_64MiB(benchmark::State& xState)
{
    std::vector<u8> xData(uMD5_BYTES);
    // The shifted term changes the pattern every 512 bytes: byte 0 is 0 and byte 512 is 1.
    // Wrapping of the product does no harm, as only the low 8 bits are kept.
    for (u32 i = 0; i < uMD5_BYTES; ++i)
        xData[i] = static_cast<u8>(i * 131u + (i >> 9));
    u8 aucDigest[16];
    for (auto _ : xState)
    {
        Kelto_MD5_Digest(xData.data(), uMD5_BYTES, aucDigest);
        benchmark::DoNotOptimize(aucDigest);
    }
    xState.SetBytesProcessed(static_cast<s64>(xState.iterations()) * uMD5_BYTES);
}
BENCHMARK(BM_MD5_64MiB)->Unit(benchmark::kMillisecond);

#if defined(KELTO_BENCH_HAVE_OPENSSL)
// The same digest by OpenSSL, alternating in one run: "ratio" is ours over
// OpenSSL's (above 1: slower).
void BM_MD5_OverOpenSSL(benchmark::State& xState)
{
    std::vector<u8> xData(uMD5_BYTES);
    for (u32 i = 0; i < uMD5_BYTES; ++i)
        xData[i] = static_cast<u8>(i * 131u + (i >> 9));
    u8 aucOurs[16], aucTheirs[16];
    double dOurs = 0.0, dTheirs = 0.0;
    for (auto _ : xState)
    {
        const auto xStart = std::chrono::steady_clock::now();
        Kelto_MD5_Digest(xData.data(), uMD5_BYTES, aucOurs);
        benchmark::DoNotOptimize(aucOurs);
        const auto xMiddle = std::chrono::steady_clock::now();
        EVP_Digest(xData.data(), uMD5_BYTES, aucTheirs, nullptr, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(aucTheirs);
        const auto xEnd = std::chrono::steady_clock::now();
        dOurs += std::chrono::duration<double>(xMiddle - xStart).count();
        dTheirs += std::chrono::duration<double>(xEnd - xMiddle).count();
    }
    // The input never changes between iterations, so comparing the last pair of digests is enough,
    // and the comparison stays out of both timings.
    if (Kelto_BenchSidesDiffer(std::memcmp(aucOurs, aucTheirs, 16) != 0))
    {
        Kelto_BenchCheckFailed(xState, "the digests differ");
        return;
    }
    xState.counters["ratio"] = dTheirs > 0.0 ? dOurs / dTheirs : 0.0;
}
BENCHMARK(BM_MD5_OverOpenSSL)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

void BM_Memcpy_64MiB(benchmark::State& xState)
{
    std::vector<u8> xSource(uMD5_BYTES, 0x5A), xDest(uMD5_BYTES);
    for (auto _ : xState)
    {
        std::memcpy(xDest.data(), xSource.data(), uMD5_BYTES);
        benchmark::ClobberMemory();
    }
    xState.SetBytesProcessed(static_cast<s64>(xState.iterations()) * uMD5_BYTES);
}
BENCHMARK(BM_Memcpy_64MiB)->Unit(benchmark::kMillisecond);
} // namespace

KELTO_BENCH_MAIN()
