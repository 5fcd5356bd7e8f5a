#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"

// The game's compact encodings of positions, floats, GUIDs and unit vectors,
// packed and read back, against a plain byte copy of the same values out and
// back. "copy_over_packing" is the copy's time over ours (the target is 0.05 or
// more); "packed_over_raw" is the size the encoding takes of the raw bytes.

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

template <class T, class Pack, class Unpack>
void PackAgainstCopy(benchmark::State& xState, const std::vector<T>& axIn, Pack fnPack, Unpack fnUnpack)
{
    const u32 uRawBytes = static_cast<u32>(axIn.size() * sizeof(T));
    Kelto_BitPacker xPacker(uRawBytes * 2);
    std::vector<T> axOut(axIn.size());
    std::vector<u8> aucWire(uRawBytes);
    double dOurs = 0.0;
    double dCopy = 0.0;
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
        for (T& x : axOut)
            fnUnpack(xReader, x);
        benchmark::DoNotOptimize(axOut.data());
        const auto xT1 = std::chrono::steady_clock::now();
        std::memcpy(aucWire.data(), axIn.data(), uRawBytes);
        benchmark::ClobberMemory();
        std::memcpy(axOut.data(), aucWire.data(), uRawBytes);
        benchmark::DoNotOptimize(axOut.data());
        const auto xT2 = std::chrono::steady_clock::now();
        dOurs += std::chrono::duration<double>(xT1 - xT0).count();
        dCopy += std::chrono::duration<double>(xT2 - xT1).count();
        uPackedBytes = uLength;
    }
    xState.counters["copy_over_packing"] = dOurs > 0.0 ? dCopy / dOurs : 0.0;
    xState.counters["packed_over_raw"] = static_cast<double>(uPackedBytes) / static_cast<double>(uRawBytes);
    xState.SetItemsProcessed(xState.iterations() * static_cast<s64>(axIn.size()));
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
            std::printf("  %-20s %8.4f %s\n", x.first.c_str(), x.second, x.second >= 0.05 ? "met" : "NOT MET");
    }

private:
    std::map<std::string, double> m_xRatios;
};
} // namespace

int main(int iArgc, char** ppcArgv)
{
    Kelto_Assert_IgnoreAll(true);
    benchmark::Initialize(&iArgc, ppcArgv);
    RatioReporter xReporter;
    benchmark::RunSpecifiedBenchmarks(&xReporter);
    xReporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
