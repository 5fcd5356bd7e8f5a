#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"

// The game's compact encodings of positions, floats, GUIDs and unit vectors,
// packed and read back, against a plain byte copy of the same values out and
// back. "copy_over_packing" is the copy's time over ours (the target is 0.05 or
// more); "packed_over_raw" is the size the encoding takes of the raw bytes.
//
// The "FieldsAlone" rows pack and read the float and GUID rows' own fields, bit for
// bit, with the packer and reader alone: each field's width from its leading bits as
// the readers find it, but no encoding, no quantising and no conversion back. Their
// ratio is the most the float and GUID rows could reach with the encoding free; they
// have no target of their own.

typedef Talmor_MessageCompression MC;

namespace
{
const u32 uNUM_VALUES = 4096;

struct Values
{
    Values()
    {
        u32 uSeed = 12345;
        auto Next = [&uSeed] {
            uSeed = uSeed * 1664525u + 1013904223u;
            return static_cast<float>(uSeed >> 8) / static_cast<float>(1u << 24);
        };
        for (u32 u = 0; u < uNUM_VALUES; ++u)
        {
            axPositions.emplace_back(Next() * 1000.0f - 500.0f, Next() * 250.0f - 125.0f, Next() * 1000.0f - 500.0f);
            afFloats.push_back((Next() - 0.5f) * std::pow(2.0f, Next() * 16.0f));
            auGuids.push_back(u % 4 == 0 ? 999u : static_cast<u32>(Next() * 300000.0f));
            Kelto_Vector_3 x(Next() - 0.5f, Next() - 0.5f, Next() - 0.5f);
            const float fLength = std::sqrt(x.MagnitudeSquared());
            axUnits.emplace_back(x.x / fLength, x.y / fLength, x.z / fLength);
        }
    }
    std::vector<Kelto_Vector_3> axPositions;
    std::vector<float> afFloats;
    std::vector<u32> auGuids;
    std::vector<Kelto_Vector_3> axUnits;
};

const Values& GetValues()
{
    static const Values s_x;
    return s_x;
}

// What the plain copy of a row's values uses, and the two times it adds up: ours from the
// start of a round to the copy's start, then the copy of the values out and back.
template <class T> struct CopyRounds
{
    explicit CopyRounds(const std::vector<T>& axValues)
        : axIn(axValues), axOut(axValues.size()), aucWire(axValues.size() * sizeof(T))
    {
    }
    void CopyAfter(std::chrono::steady_clock::time_point xT0)
    {
        const auto xT1 = std::chrono::steady_clock::now();
        std::memcpy(aucWire.data(), axIn.data(), aucWire.size());
        benchmark::ClobberMemory();
        std::memcpy(axOut.data(), aucWire.data(), aucWire.size());
        benchmark::DoNotOptimize(axOut.data());
        const auto xT2 = std::chrono::steady_clock::now();
        dOurs += std::chrono::duration<double>(xT1 - xT0).count();
        dCopy += std::chrono::duration<double>(xT2 - xT1).count();
    }
    void Report(benchmark::State& xState) const
    {
        xState.counters["copy_over_packing"] = dOurs > 0.0 ? dCopy / dOurs : 0.0;
        xState.SetItemsProcessed(xState.iterations() * static_cast<s64>(axIn.size()));
    }
    const std::vector<T>& axIn;
    std::vector<T> axOut;
    std::vector<u8> aucWire;
    double dOurs = 0.0;
    double dCopy = 0.0;
};

template <class T, class Pack, class Unpack>
void PackAgainstCopy(benchmark::State& xState, const std::vector<T>& axIn, Pack fnPack, Unpack fnUnpack)
{
    const u32 uRawBytes = static_cast<u32>(axIn.size() * sizeof(T));
    Kelto_BitPacker xPacker(uRawBytes * 2);
    CopyRounds<T> xRounds(axIn);
    u32 uPackedBytes = 0;
    for (auto _ : xState)
    {
        const auto xT0 = std::chrono::steady_clock::now();
        xPacker.Reset();
        for (const T& x : axIn)
            fnPack(xPacker, x);
        u32 uLength = 0;
        const u8* puc = xPacker.GetPackedData(uLength);
        Kelto_BitUnpacker xReader(puc, uLength);
        for (T& x : xRounds.axOut)
            fnUnpack(xReader, x);
        benchmark::DoNotOptimize(xRounds.axOut.data());
        xRounds.CopyAfter(xT0);
        uPackedBytes = uLength;
    }
    xRounds.Report(xState);
    xState.counters["packed_over_raw"] = static_cast<double>(uPackedBytes) / static_cast<double>(uRawBytes);
}

// Every row calls the encodings directly, as the game's callers do: through a function
// pointer shared by two rows, each value would also pay an indirect call.
void BM_Positions(benchmark::State& xState)
{
    PackAgainstCopy(xState, GetValues().axPositions,
                    [](Kelto_BitPacker& p, const Kelto_Vector_3& x) { MC::PackPosition(p, x); },
                    [](Kelto_BitUnpacker& r, Kelto_Vector_3& x) { MC::UnpackPosition(r, x); });
}
BENCHMARK(BM_Positions)->Unit(benchmark::kMicrosecond);

void BM_Floats(benchmark::State& xState)
{
    PackAgainstCopy(xState, GetValues().afFloats, [](Kelto_BitPacker& p, float f) { MC::PackFloat(p, f); },
                    [](Kelto_BitUnpacker& r, float& f) { f = MC::UnpackFloat(r); });
}
BENCHMARK(BM_Floats)->Unit(benchmark::kMicrosecond);

void BM_Guids(benchmark::State& xState)
{
    PackAgainstCopy(xState, GetValues().auGuids, [](Kelto_BitPacker& p, u32 u) { MC::PackGuid(p, u); },
                    [](Kelto_BitUnpacker& r, u32& u) { u = MC::UnpackGuid(r); });
}
BENCHMARK(BM_Guids)->Unit(benchmark::kMicrosecond);

void BM_UnitVectors(benchmark::State& xState)
{
    PackAgainstCopy(xState, GetValues().axUnits,
                    [](Kelto_BitPacker& p, const Kelto_Vector_3& x) { MC::PackUnitVector(p, x); },
                    [](Kelto_BitUnpacker& r, Kelto_Vector_3& x) { MC::UnpackUnitVector(r, x); });
}
BENCHMARK(BM_UnitVectors)->Unit(benchmark::kMicrosecond);

// Each value's field and width, as the encoding writes them.
template <class T, class Pack> std::vector<std::pair<u32, u32>> FieldsOf(const std::vector<T>& axIn, Pack fnPack)
{
    std::vector<std::pair<u32, u32>> axFields;
    for (const T& x : axIn)
    {
        Kelto_BitPacker xPacker(16);
        fnPack(xPacker, x);
        const u32 uWidth = xPacker.GetNumBitsWritten();
        u32 uLength = 0;
        const u8* puc = xPacker.GetPackedData(uLength);
        Kelto_BitUnpacker xReader(puc, uLength);
        axFields.emplace_back(xReader.Unpack(uWidth), uWidth);
    }
    return axFields;
}

// Packs the values' fields, reads them back with the width the leading bits give, and
// checks they came back whole; against the copy of the values.
template <class T, class Pack, class Width>
void FieldsAgainstCopy(benchmark::State& xState, const std::vector<T>& axIn, Pack fnPack, Width fnWidth)
{
    const std::vector<std::pair<u32, u32>> axFields = FieldsOf(axIn, fnPack);
    Kelto_BitPacker xPacker(static_cast<u32>(axIn.size() * sizeof(T)) * 2);
    std::vector<u32> auOut(axFields.size());
    CopyRounds<T> xRounds(axIn);
    for (auto _ : xState)
    {
        const auto xT0 = std::chrono::steady_clock::now();
        xPacker.Reset();
        for (const auto& x : axFields)
        {
            // At most 27 bits, as the encodings tell the packer.
            if (x.second > 32)
                __builtin_unreachable();
            xPacker.PackFitted(x.first, x.second);
        }
        u32 uLength = 0;
        const u8* puc = xPacker.GetPackedData(uLength);
        Kelto_BitUnpacker xReader(puc, uLength);
        for (u32& u : auOut)
        {
            u64 uWindow, uLeading;
            if (xReader.PeekLongWindow(uWindow, uLeading))
            {
                const u32 uWidth = fnWidth(uLeading);
                xReader.TakeBits(uWidth);
                u = static_cast<u32>(uWindow >> (64u - uWidth));
            }
            else
            {
                // On a copy, as the encodings' field-by-field forms run: the reader's own
                // address reaches no other function and its state stays in registers.
                Kelto_BitUnpacker xCopy = xReader;
                u = xCopy.Unpack(fnWidth(static_cast<u64>(xCopy.PeekBits(8)) << 56));
                xReader = xCopy;
            }
        }
        benchmark::DoNotOptimize(auOut.data());
        xRounds.CopyAfter(xT0);
    }
    for (u32 u = 0; u < auOut.size(); ++u)
        if (Kelto_BenchSidesDiffer(auOut[u] != axFields[u].first))
        {
            Kelto_BenchCheckFailed(xState, "field %u came back as %u, not %u", u, auOut[u], axFields[u].first);
            return;
        }
    xRounds.Report(xState);
}

void BM_FloatFieldsAlone(benchmark::State& xState)
{
    // The class in the first two bits: 13, 15, 18 or 23 bits.
    FieldsAgainstCopy(
        xState, GetValues().afFloats, [](Kelto_BitPacker& p, float f) { MC::PackFloat(p, f); },
        [](u64 uLeading) { return static_cast<u32>((0x17120F0Dull >> ((uLeading >> 59) & 0x18u)) & 0xFFu); });
}
BENCHMARK(BM_FloatFieldsAlone)->Unit(benchmark::kMicrosecond);

void BM_GuidFieldsAlone(benchmark::State& xState)
{
    // The present flag and class in the first three bits: 1, 5, 15, 21 or 27 bits.
    FieldsAgainstCopy(
        xState, GetValues().auGuids, [](Kelto_BitPacker& p, u32 u) { MC::PackGuid(p, u); },
        [](u64 uLeading) { return static_cast<u32>((0x1B150F0501010101ull >> ((uLeading >> 58) & 0x38u)) & 0xFFu); });
}
BENCHMARK(BM_GuidFieldsAlone)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& axRuns) override
    {
        for (const Run& rx : axRuns)
        {
            const auto it = rx.counters.find("copy_over_packing");
            if (it != rx.counters.end())
                m_xRatios[rx.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(axRuns);
    }
    void PrintRatios() const
    {
        std::printf("\nratio, plain byte copy time / pack and unpack time (target at least 0.05):\n");
        for (const auto& x : m_xRatios)
            if (x.first.find("FieldsAlone") == std::string::npos)
                std::printf("  %-24s %8.4f %s\n", x.first.c_str(), x.second, x.second >= 0.05 ? "met" : "NOT MET");
        std::printf("the same fields moved by the packer and reader alone (no target):\n");
        for (const auto& x : m_xRatios)
            if (x.first.find("FieldsAlone") != std::string::npos)
                std::printf("  %-24s %8.4f\n", x.first.c_str(), x.second);
    }

private:
    std::map<std::string, double> m_xRatios;
};
} // namespace

int main(int iArgc, char** ppcArgv)
{
    Kelto_Assert_IgnoreAll(true);
    benchmark::Initialize(&iArgc, ppcArgv);
    if (benchmark::ReportUnrecognizedArguments(iArgc, ppcArgv))
        return 1;
    RatioReporter xReporter;
    benchmark::RunSpecifiedBenchmarks(&xReporter);
    xReporter.PrintRatios();
    benchmark::Shutdown();
    return Kelto_BenchFinish();
}
