/*
 * Formats text into 256-character stack buffers through Kelto_PrintfToBfr and std::snprintf and
 * times the calls. Two rows time one side alone; the other two run both sides in every iteration
 * and report the quotient of their summed seconds. Those two first make an untimed pass comparing
 * returned counts and text, and a difference marks the row, skips its timing and reaches the exit
 * status through the shared failure flag.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_printf.h"

// The engine's printf against the C library's snprintf on a mixed format of
// the kind the console and log lines use. The rows that compare the two first check that
// both write the same text for the values they time.

namespace
{
// Both wrappers below pass nine arguments that must match these directives in order and type, as
// neither call converts a wrong one. The value 1024.125 is exact in binary and lies midway between
// two results of %.2f, so the texts agree only if the engine settles the tie as the C library
// does.
const char* const szMIXED_FORMAT = "[%s] frame %u: %-12s hp=%5d pos=(%.2f, %.2f, %.2f) id=%08X %c";

inline int FormatEngine(char* pcBfr, unsigned uSize, unsigned uFrame)
{
    return Kelto_PrintfToBfr(pcBfr, szMIXED_FORMAT, uSize, true, "Server", uFrame, "PlayerName", 87, 12.5, -3.25,
                             1024.125, 0xDEADBEEFu, 'k');
}

inline int FormatLibrary(char* pcBfr, unsigned uSize, unsigned uFrame)
{
    return std::snprintf(pcBfr, uSize, szMIXED_FORMAT, "Server", uFrame, "PlayerName", 87, 12.5, -3.25, 1024.125,
                         0xDEADBEEFu, 'k');
}

void BM_Kelto_PrintfToBfr(benchmark::State& xState)
{
    char acBfr[256];
    unsigned uFrame = 0;
    for (auto _ : xState)
    {
        // A new frame number each time keeps the calls from being identical, and lets the text
        // grow as the number gains digits.
        benchmark::DoNotOptimize(FormatEngine(acBfr, sizeof(acBfr), ++uFrame));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Kelto_PrintfToBfr);

void BM_snprintf(benchmark::State& xState)
{
    char acBfr[256];
    unsigned uFrame = 0;
    for (auto _ : xState)
    {
        benchmark::DoNotOptimize(FormatLibrary(acBfr, sizeof(acBfr), ++uFrame));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_snprintf);

// Both in one run, reported as the engine's time over snprintf's.
// Whether both sides write the same text for the frames of a batch.
bool SameLogLines(benchmark::State& xState, unsigned uFirst, unsigned uCount)
{
    char acEngine[256], acLibrary[256];
    // Covers uFirst up to but not including uFirst + uCount, and stops at the first difference.
    for (unsigned u = uFirst; u < uFirst + uCount; ++u)
    {
        const int iEngine = FormatEngine(acEngine, sizeof(acEngine), u);
        const int iLibrary = FormatLibrary(acLibrary, sizeof(acLibrary), u);
        // The returned counts are compared as well as the text, so a wrong count fails even when
        // the characters agree. Under a forced mismatch the very first frame is reported, with two
        // equal texts.
        if (Kelto_BenchSidesDiffer(iEngine != iLibrary || std::strcmp(acEngine, acLibrary) != 0))
        {
            Kelto_BenchCheckFailed(xState, "frame %u: the engine wrote \"%s\" (%d), snprintf \"%s\" (%d)", u, acEngine,
                                   iEngine, acLibrary, iLibrary);
            return false;
        }
    }
    return true;
}

void BM_Kelto_PrintfToBfr_OverSnprintf(benchmark::State& xState)
{
    const int iBatch = 2000;
    char acBfr[256];
    unsigned uFrame = 0;
    // Compares frames 0 to 3999 before any timing. On a difference the row is already marked as an
    // error, so it returns without entering the loop and sets no counter.
    if (!SameLogLines(xState, 0, 2 * iBatch))
        return;
    double fEngineSeconds = 0.0;
    double fLibrarySeconds = 0.0;
    for (auto _ : xState)
    {
        // One clock reading is shared as the end of the engine's batch and the start of
        // snprintf's. With 2000 calls between readings, the clock's own cost hardly counts.
        const auto xStart = std::chrono::steady_clock::now();
        for (int i = 0; i < iBatch; ++i)
        {
            benchmark::DoNotOptimize(FormatEngine(acBfr, sizeof(acBfr), ++uFrame));
            benchmark::ClobberMemory();
        }
        const auto xMiddle = std::chrono::steady_clock::now();
        for (int i = 0; i < iBatch; ++i)
        {
            benchmark::DoNotOptimize(FormatLibrary(acBfr, sizeof(acBfr), ++uFrame));
            benchmark::ClobberMemory();
        }
        const auto xEnd = std::chrono::steady_clock::now();
        fEngineSeconds += std::chrono::duration<double>(xMiddle - xStart).count();
        fLibrarySeconds += std::chrono::duration<double>(xEnd - xMiddle).count();
    }
    xState.counters["engine_over_snprintf"] = fLibrarySeconds > 0.0 ? fEngineSeconds / fLibrarySeconds : 0.0;
}
BENCHMARK(BM_Kelto_PrintfToBfr_OverSnprintf);
// One kind of directive at a time, each against snprintf with identical output.
// Each side's text for one value of a kind.
int FormatKind(bool bEngine, int iKind, char* acBfr, int i)
{
    // The size is written as 256 in the calls below because acBfr is a pointer here, and sizeof
    // would give the pointer's size. Callers must pass at least that many characters.
    const char* const szText = "PlayerName";
    switch (iKind)
    {
    case 0: // integers
        // Multiplying by an unsigned constant gives %u and %x the unsigned argument they expect.
        // For i = 10 the values print as 10, 70, 82 and -10, the last padded to five characters.
        return bEngine ? Kelto_PrintfToBfr(acBfr, "%d %u %x %5d", 256, true, i, i * 7u, i * 13u, -i)
                       : std::snprintf(acBfr, 256, "%d %u %x %5d", i, i * 7u, i * 13u, -i);
    case 1: // floats
        // The minus applies to the int, so i = 0 gives 0.0 and not negative zero. For i = 1 the
        // text is 0.37 -1.500 0.142857.
        return bEngine ? Kelto_PrintfToBfr(acBfr, "%.2f %.3f %f", 256, true, i * 0.37, -i * 1.5, i / 7.0)
                       : std::snprintf(acBfr, 256, "%.2f %.3f %f", i * 0.37, -i * 1.5, i / 7.0);
    case 2: // strings
        // The offset i & 3 cycles through four suffixes of 10 down to 7 characters, so the 12-wide
        // field gets from 2 to 5 spaces of padding.
        return bEngine ? Kelto_PrintfToBfr(acBfr, "%s: %-12s [%s]", 256, true, szText, szText + (i & 3), "ok")
                       : std::snprintf(acBfr, 256, "%s: %-12s [%s]", szText, szText + (i & 3), "ok");
    default: // a log line
        return bEngine ? FormatEngine(acBfr, 256, static_cast<unsigned>(i))
                       : FormatLibrary(acBfr, 256, static_cast<unsigned>(i));
    }
}

// Being a template on the callable, it gets its own instance for each lambda, with no indirect
// call added to the timing. Both sides receive the same values, 0 to 1999.
template <typename FORMAT> double SecondsOf(FORMAT xFormat)
{
    const auto xStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i)
    {
        benchmark::DoNotOptimize(xFormat(i));
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

void BM_PrintfKind_OverSnprintf(benchmark::State& xState)
{
    char acBfr[256];
    const int iKind = static_cast<int>(xState.range(0));
    const char* const szText = "PlayerName";
    // Checks exactly the values SecondsOf will time, in separate buffers so that neither side can
    // overwrite the other's text.
    for (int i = 0; i < 2000; ++i)
    {
        char acEngine[256], acLibrary[256];
        const int iEngine = FormatKind(true, iKind, acEngine, i);
        const int iLibrary = FormatKind(false, iKind, acLibrary, i);
        if (Kelto_BenchSidesDiffer(iEngine != iLibrary || std::strcmp(acEngine, acLibrary) != 0))
        {
            Kelto_BenchCheckFailed(xState, "kind %d, value %d: the engine wrote \"%s\", snprintf \"%s\"", iKind, i,
                                   acEngine, acLibrary);
            return;
        }
    }
    double fEngine = 0.0, fLibrary = 0.0;
    for (auto _ : xState)
    {
        // The calls are spelled out again instead of going through FormatKind, which keeps its
        // switch out of the timed loops. The check above runs FormatKind's copies, so a format or
        // argument changed in one place must be changed in the other, or the text checked is no
        // longer the text timed.
        switch (iKind)
        {
        case 0: // integers
            fEngine += SecondsOf([&](int i) { return Kelto_PrintfToBfr(acBfr, "%d %u %x %5d", 256, true, i, i * 7u, i * 13u, -i); });
            fLibrary += SecondsOf([&](int i) { return std::snprintf(acBfr, 256, "%d %u %x %5d", i, i * 7u, i * 13u, -i); });
            break;
        case 1: // floats
            fEngine += SecondsOf([&](int i) { return Kelto_PrintfToBfr(acBfr, "%.2f %.3f %f", 256, true, i * 0.37, -i * 1.5, i / 7.0); });
            fLibrary += SecondsOf([&](int i) { return std::snprintf(acBfr, 256, "%.2f %.3f %f", i * 0.37, -i * 1.5, i / 7.0); });
            break;
        case 2: // strings
            fEngine += SecondsOf([&](int i) { return Kelto_PrintfToBfr(acBfr, "%s: %-12s [%s]", 256, true, szText, szText + (i & 3), "ok"); });
            fLibrary += SecondsOf([&](int i) { return std::snprintf(acBfr, 256, "%s: %-12s [%s]", szText, szText + (i & 3), "ok"); });
            break;
        default: // a log line
            // sizeof works here because the lambda captures the array itself by reference.
            fEngine += SecondsOf([&](int i) { return FormatEngine(acBfr, sizeof(acBfr), static_cast<unsigned>(i)); });
            fLibrary += SecondsOf([&](int i) { return FormatLibrary(acBfr, sizeof(acBfr), static_cast<unsigned>(i)); });
            break;
        }
    }
    xState.counters["ratio"] = fLibrary > 0.0 ? fEngine / fLibrary : 0.0;
}
// Both ends are included, giving four rows; 3 reaches the default case. A new kind needs its own
// case in both switches, or it would time the log line again.
BENCHMARK(BM_PrintfKind_OverSnprintf)->DenseRange(0, 3);
} // namespace

// Supplies main, which returns 1 if either comparing row found a difference.
KELTO_BENCH_MAIN()
