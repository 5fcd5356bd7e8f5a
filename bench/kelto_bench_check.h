#ifndef KELTO_BENCH_CHECK_H
#define KELTO_BENCH_CHECK_H

// A comparison row is only worth its ratio when both sides did the same work and
// got the same answer. A row whose check fails says why, is marked as an error
// and makes the program end with a non-zero status (KELTO_BENCH_MAIN, or
// Kelto_BenchFinish from a main of the program's own).
//
// KELTO_BENCH_FORCE_MISMATCH=1 in the environment makes every comparison find its
// two sides disagreeing, so that a run can show each program's disagreement reaching
// its exit status (bench/check_mismatch_status.sh).

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

inline bool& Kelto_BenchCheckFailedFlag()
{
    static bool s_bFailed = false;
    return s_bFailed;
}

inline bool Kelto_BenchMismatchForced()
{
    static const bool s_bForced = [] {
        const char* szForced = std::getenv("KELTO_BENCH_FORCE_MISMATCH");
        return szForced && *szForced && std::strcmp(szForced, "0") != 0;
    }();
    return s_bForced;
}

// Whether a comparison's two sides differ: bDiffer, or every time under a forced mismatch.
inline bool Kelto_BenchSidesDiffer(bool bDiffer)
{
    return bDiffer || Kelto_BenchMismatchForced();
}

// Reports a failed check of the row and marks it; the caller leaves its loop.
inline void Kelto_BenchCheckFailed(benchmark::State& xState, const char* szFormat, ...)
    __attribute__((format(printf, 2, 3)));
inline void Kelto_BenchCheckFailed(benchmark::State& xState, const char* szFormat, ...)
{
    char szText[512];
    va_list xArgs;
    va_start(xArgs, szFormat);
    std::vsnprintf(szText, sizeof(szText), szFormat, xArgs);
    va_end(xArgs);
    std::fprintf(stderr, "CHECK FAILED: %s\n", szText);
    Kelto_BenchCheckFailedFlag() = true;
    xState.SkipWithError(szText);
}

// One row comparing our queries with the reference's: each iteration times both sides
// (fnOurs and fnReference give seconds for all the queries), and the row reports the hits,
// each side's time per query and the ratio of ours to the reference's.
template <class TOurs, class TReference>
void Kelto_BenchCompareQueries(benchmark::State& xState, unsigned uNumQueries, unsigned uHits, TOurs fnOurs,
                               TReference fnReference)
{
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : xState)
    {
        dOurs += fnOurs();
        dReference += fnReference();
    }
    const double dQueries = static_cast<double>(xState.iterations()) * uNumQueries;
    xState.counters["hits"] = uHits;
    xState.counters["ours_ns_per_query"] = dOurs * 1e9 / dQueries;
    xState.counters["reference_ns_per_query"] = dReference * 1e9 / dQueries;
    xState.counters["ours_to_reference"] = dReference > 0.0 ? dOurs / dReference : 0.0;
}

typedef void (*Kelto_BenchTeardown)();
inline std::vector<Kelto_BenchTeardown>& Kelto_BenchTeardowns()
{
    static std::vector<Kelto_BenchTeardown> s_apfnTeardowns;
    return s_apfnTeardowns;
}

// Takes down, before main returns, what a row built on the engine (a scene of entities):
// the engine's own lists are statics too, and may be gone before a static of the program
// is destroyed. The last given runs first.
inline void Kelto_BenchTearDownAtEnd(Kelto_BenchTeardown pfnTeardown)
{
    Kelto_BenchTeardowns().push_back(pfnTeardown);
}

// The end of a benchmark program's main, once its rows have run: the teardowns, then the
// program's status (1 when a row failed its check).
inline int Kelto_BenchFinish()
{
    std::vector<Kelto_BenchTeardown>& rapfnTeardowns = Kelto_BenchTeardowns();
    while (!rapfnTeardowns.empty())
    {
        const Kelto_BenchTeardown pfnTeardown = rapfnTeardowns.back();
        rapfnTeardowns.pop_back();
        pfnTeardown();
    }
    if (Kelto_BenchCheckFailedFlag())
        std::fprintf(stderr, "at least one row failed its check\n");
    return Kelto_BenchCheckFailedFlag() ? 1 : 0;
}

#define KELTO_BENCH_MAIN()                                                                                             \
    int main(int iArgc, char** ppcArgv)                                                                                \
    {                                                                                                                  \
        benchmark::Initialize(&iArgc, ppcArgv);                                                                        \
        if (benchmark::ReportUnrecognizedArguments(iArgc, ppcArgv))                                                    \
            return 1;                                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return Kelto_BenchFinish();                                                                                    \
    }

#endif
