// Collection vector and hash table against their standard counterparts. Each
// benchmark runs both sides in the same iteration and reports the time per
// element of each and their ratio (engine / standard; below 1 is faster). Every iteration
// checks that both sides came to the same result (the same order, sum, size or contents).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_collectionhelper_algorithms.h"
#include "kelto/independent/core/kelto_string.h"

namespace
{
// Times engine containers against standard ones by reading the clock around each side inside the
// benchmark loop and adding the seconds to two running totals. In each iteration the engine's side
// runs first and the standard's second, on the same input. Agree then compares what the two
// produced, outside the timed spans, and a mismatch leaves the benchmark function before Report,
// so a failed row gets no counters. Report turns the totals into nanoseconds per element once the
// loop has ended.
typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point xStart, Clock::time_point xEnd)
{
    return std::chrono::duration<double>(xEnd - xStart).count();
}

// False, with the row marked failed, when the two sides' results differ.
bool Agree(benchmark::State& xState, bool bSame, const char* szWhat)
{
    // The helper is told whether the sides differ, so the flag is inverted on the way in. Callers
    // must return at once on false, before Report is reached.
    if (!Kelto_BenchSidesDiffer(!bSame))
        return true;
    Kelto_BenchCheckFailed(xState, "the engine's and the standard container's %s differ", szWhat);
    return false;
}

// The two times are sums over all iterations, in seconds, so they are divided by iterations times
// elements. For example, 0.002 s over 10 iterations of 1024 elements is 0.002 * 1e9 / 10240, about
// 195 ns each.
void Report(benchmark::State& xState, double dKelto, double dStd, u32 uElements)
{
    const double dOps = static_cast<double>(xState.iterations()) * uElements;
    xState.counters["kelto_ns"] = dKelto * 1e9 / dOps;
    xState.counters["std_ns"] = dStd * 1e9 / dOps;
    // A standard time of zero gives a ratio of 0 instead of a division by zero.
    xState.counters["ratio"] = dStd > 0 ? dKelto / dStd : 0;
}

// The range sort against std::sort on the same texts (with repeats, mixed
// case), both under the engine's case-insensitive text order. "speed" is the
// standard time over the engine time (1 is as fast; the aim is at least 0.7).
void BM_SortTexts(benchmark::State& xState)
{
    // Must be at least 2, because the texts below draw their number modulo uCount / 2.
    const u32 uCount = static_cast<u32>(xState.range(0));
    // A fixed seed keeps the texts the same from one run to the next, so times can be compared
    // between runs.
    std::mt19937 xRandom(7);
    std::vector<Kelto_String> xSource;
    xSource.reserve(uCount);
    char acText[16];
    for (u32 u = 0; u < uCount; ++u)
    {
        // With 100000 texts the number lies in 0 to 49999, so there are at least two texts per
        // number on average, and many differ only in case. The longest possible result is 4
        // letters, 10 digits and the terminator, 15 characters, which fits the buffer.
        std::snprintf(acText, sizeof(acText), "%s%u", (xRandom() & 1) ? "Item" : "ITEM", static_cast<u32>(xRandom() % (uCount / 2)));
        xSource.emplace_back(acText);
    }
    double dKelto = 0, dStd = 0;
    for (auto _ : xState)
    {
        // Both containers are filled afresh from the unsorted source in every iteration, before
        // the clock is read. Sorting the same container again would time input that is already in
        // order.
        Kelto_Collection_Vector<Kelto_String> xVector(uCount, nullptr);
        for (const Kelto_String& x : xSource)
            xVector.PushBack(x);
        std::vector<Kelto_String> xStd(xSource);

        Clock::time_point xT0 = Clock::now();
        Kelto_CollectionHelper_Algorithms::Sort(xVector.GetBegin(), xVector.GetEnd());
        Clock::time_point xT1 = Clock::now();
        std::sort(xStd.begin(), xStd.end());
        Clock::time_point xT2 = Clock::now();
        // Keeps the compiler from treating the sorted arrays as unused. This falls after the last
        // clock reading and so costs neither side anything.
        benchmark::DoNotOptimize(xVector.GetArray());
        benchmark::DoNotOptimize(xStd.data());
        dKelto += Seconds(xT0, xT1);
        dStd += Seconds(xT1, xT2);
        // Sizes are compared first because the loop indexes both containers with the same u. The
        // loop ends at the first difference, as bSame is part of its condition.
        bool bSame = xVector.GetSize() == xStd.size();
        for (u32 u = 0; bSame && u < uCount; ++u)
            bSame = xVector[u] == xStd[u];
        if (!Agree(xState, bSame, "sorted texts"))
            return;
    }
    Report(xState, dKelto, dStd, uCount);
    // The inverse of Report's ratio: an engine sort of 10 ms against a standard one of 8 ms gives
    // a ratio of 1.25 and a speed of 0.8.
    xState.counters["speed"] = dKelto > 0 ? dStd / dKelto : 0;
}
BENCHMARK(BM_SortTexts)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reserved once, then filled and walked, as owners use it.
void BM_VectorPushIterate(benchmark::State& xState)
{
    const u32 uCount = static_cast<u32>(xState.range(0));
    double dKelto = 0, dStd = 0;
    u32 uKeltoSum = 0, uStdSum = 0;
    for (auto _ : xState)
    {
        // The inner block ends before the next clock reading, so the time covers construction,
        // filling, the walk and the destructor. The standard side is laid out the same way.
        Clock::time_point xT0 = Clock::now();
        {
            Kelto_Collection_Vector<u32> x(uCount, nullptr);
            for (u32 u = 0; u < uCount; ++u)
                x.PushBack(u);
            u32 uSum = 0;
            for (auto it = x.GetBegin(); it.IsValid(); ++it)
                uSum += *it.GetData();
            // Without this the compiler could work out or drop the sum and remove the loops being
            // measured.
            benchmark::DoNotOptimize(uSum);
            // Copied out because the vector and its sum go out of scope before the two sides are
            // compared. For 1024 elements the sum is 1023 * 1024 / 2 = 523776; even 16384 elements
            // give 134209536, well within 32 bits.
            uKeltoSum = uSum;
        }
        Clock::time_point xT1 = Clock::now();
        {
            std::vector<u32> x;
            x.reserve(uCount);
            for (u32 u = 0; u < uCount; ++u)
                x.push_back(u);
            u32 uSum = 0;
            for (u32 u : x)
                uSum += u;
            benchmark::DoNotOptimize(uSum);
            uStdSum = uSum;
        }
        Clock::time_point xT2 = Clock::now();
        dKelto += Seconds(xT0, xT1);
        dStd += Seconds(xT1, xT2);
        if (!Agree(xState, uKeltoSum == uStdSum, "sums of the walk"))
            return;
    }
    Report(xState, dKelto, dStd, uCount);
}
BENCHMARK(BM_VectorPushIterate)->Arg(64)->Arg(1024)->Arg(16384);

// Insert and erase at the front: every call shifts the whole array by one.
void BM_VectorInsertEraseFront(benchmark::State& xState)
{
    const u32 uCount = static_cast<u32>(xState.range(0));
    const u32 uRounds = 256;
    // Room for one element more than is kept, since each round holds uCount + 1 elements between
    // its insert and its erase. The standard vector reserves the same, so neither side's time
    // should include growing.
    Kelto_Collection_Vector<u32> xKelto(uCount + 1, nullptr);
    std::vector<u32> xStd;
    xStd.reserve(uCount + 1);
    for (u32 u = 0; u < uCount; ++u)
    {
        xKelto.PushBack(u);
        xStd.push_back(u);
    }
    double dKelto = 0, dStd = 0;
    for (auto _ : xState)
    {
        Clock::time_point xT0 = Clock::now();
        for (u32 u = 0; u < uRounds; ++u)
        {
            // Each pair puts u in front and takes it off again, so the vector ends every round as
            // it began. That is why both vectors can live outside the benchmark loop and still be
            // compared after each iteration.
            xKelto.Insert(0, u);
            xKelto.Erase(0);
        }
        benchmark::DoNotOptimize(xKelto.GetArray());
        Clock::time_point xT1 = Clock::now();
        for (u32 u = 0; u < uRounds; ++u)
        {
            xStd.insert(xStd.begin(), u);
            xStd.erase(xStd.begin());
        }
        benchmark::DoNotOptimize(xStd.data());
        Clock::time_point xT2 = Clock::now();
        dKelto += Seconds(xT0, xT1);
        dStd += Seconds(xT1, xT2);
        bool bSame = xKelto.GetSize() == xStd.size();
        for (u32 u = 0; bSame && u < uCount; ++u)
            bSame = xKelto[u] == xStd[u];
        if (!Agree(xState, bSame, "contents after the inserts and erases"))
            return;
    }
    // The unit here is one insert and erase pair, not one element of the vector: 256 pairs per
    // iteration whatever uCount is.
    Report(xState, dKelto, dStd, uRounds);
}
BENCHMARK(BM_VectorInsertEraseFront)->Arg(4)->Arg(16)->Arg(64)->Arg(1024);

// Indexed access, the common way owners read their vectors.
void BM_VectorIndexedRead(benchmark::State& xState)
{
    const u32 uCount = static_cast<u32>(xState.range(0));
    // Filled once outside the loop, as the reads leave the contents unchanged and only reading is
    // to be timed.
    Kelto_Collection_Vector<u32> xKelto(uCount, nullptr);
    std::vector<u32> xStd;
    for (u32 u = 0; u < uCount; ++u)
    {
        xKelto.PushBack(u);
        xStd.push_back(u);
    }
    double dKelto = 0, dStd = 0;
    for (auto _ : xState)
    {
        Clock::time_point xT0 = Clock::now();
        u32 uSum = 0;
        // The size is asked for on every pass on both sides, so its cost is part of the measured
        // loop.
        for (u32 u = 0; u < xKelto.GetSize(); ++u)
            uSum += xKelto[u];
        benchmark::DoNotOptimize(uSum);
        // Saved before uSum is cleared and used again for the standard side.
        const u32 uKeltoSum = uSum;
        Clock::time_point xT1 = Clock::now();
        uSum = 0;
        for (size_t u = 0; u < xStd.size(); ++u)
            uSum += xStd[u];
        benchmark::DoNotOptimize(uSum);
        Clock::time_point xT2 = Clock::now();
        dKelto += Seconds(xT0, xT1);
        dStd += Seconds(xT1, xT2);
        if (!Agree(xState, uKeltoSum == uSum, "sums of the reads"))
            return;
    }
    Report(xState, dKelto, dStd, uCount);
}
BENCHMARK(BM_VectorIndexedRead)->Arg(1024)->Arg(16384);

// Spread 32-bit keys (hash-ID like) into a table sized for them.
u32 Key(u32 u) { return u * 2654435761u; }

// Inserts at 256, 1024 and 4096 entries while the size given to both constructors stays 1024, so
// the rows cover a quarter of that number, exactly that number and four times it. Construction and
// destruction are timed as well.
void BM_HashTableInsert(benchmark::State& xState)
{
    const u32 uCount = static_cast<u32>(xState.range(0));
    double dKelto = 0, dStd = 0;
    size_t uKeltoSize = 0, uStdSize = 0;
    for (auto _ : xState)
    {
        Clock::time_point xT0 = Clock::now();
        {
            Kelto_Collection_HashTable<u32, u32> x(1024);
            for (u32 u = 0; u < uCount; ++u)
                x.Insert(Key(u), u);
            benchmark::DoNotOptimize(x.GetSize());
            uKeltoSize = x.GetSize();
        }
        Clock::time_point xT1 = Clock::now();
        {
            std::unordered_map<u32, u32> x(1024);
            for (u32 u = 0; u < uCount; ++u)
                x.emplace(Key(u), u);
            benchmark::DoNotOptimize(x.size());
            uStdSize = x.size();
        }
        Clock::time_point xT2 = Clock::now();
        dKelto += Seconds(xT0, xT1);
        dStd += Seconds(xT1, xT2);
        // Key multiplies by an odd number, which maps different 32-bit inputs to different keys,
        // so exactly uCount entries must remain. Comparing with uCount too catches both sides
        // losing the same number of entries.
        if (!Agree(xState, uKeltoSize == uStdSize && uKeltoSize == uCount, "entry counts"))
            return;
    }
    Report(xState, dKelto, dStd, uCount);
}
BENCHMARK(BM_HashTableInsert)->Arg(256)->Arg(1024)->Arg(4096);

void BM_HashTableFind(benchmark::State& xState)
{
    const u32 uCount = static_cast<u32>(xState.range(0));
    Kelto_Collection_HashTable<u32, u32> xKelto(1024);
    std::unordered_map<u32, u32> xStd(1024);
    for (u32 u = 0; u < uCount; ++u)
    {
        xKelto.Insert(Key(u), u);
        xStd.emplace(Key(u), u);
    }
    double dKelto = 0, dStd = 0;
    for (auto _ : xState)
    {
        Clock::time_point xT0 = Clock::now();
        u32 uSum = 0;
        // Keys from 0 to uCount - 1 were inserted with u as their value; the second half was not
        // and adds 0. With 256 entries, 512 lookups must sum to 255 * 256 / 2 = 32640 on both
        // sides.
        for (u32 u = 0; u < uCount * 2; ++u) // half of the keys are absent
        {
            // Find gives a pointer to the value, null when the key is absent, so it must be tested
            // before it is read.
            const u32* puValue = xKelto.Find(Key(u));
            uSum += puValue ? *puValue : 0;
        }
        benchmark::DoNotOptimize(uSum);
        const u32 uKeltoSum = uSum;
        Clock::time_point xT1 = Clock::now();
        uSum = 0;
        for (u32 u = 0; u < uCount * 2; ++u)
        {
            auto it = xStd.find(Key(u));
            uSum += it != xStd.end() ? it->second : 0;
        }
        benchmark::DoNotOptimize(uSum);
        Clock::time_point xT2 = Clock::now();
        dKelto += Seconds(xT0, xT1);
        dStd += Seconds(xT1, xT2);
        if (!Agree(xState, uKeltoSum == uSum, "sums of the values found"))
            return;
    }
    // Counts lookups, hits and misses together, which is twice the number of entries.
    Report(xState, dKelto, dStd, uCount * 2);
}
BENCHMARK(BM_HashTableFind)->Arg(256)->Arg(1024)->Arg(4096);
} // namespace

KELTO_BENCH_MAIN()
