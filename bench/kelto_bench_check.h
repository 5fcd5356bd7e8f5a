#ifndef KELTO_BENCH_CHECK_H
#define KELTO_BENCH_CHECK_H

// A comparison row is only worth its ratio when both sides did the same work and
// got the same answer. A row whose check fails says why, is marked as an error
// and makes the program end with a non-zero status (KELTO_BENCH_MAIN).

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>

inline bool& Kelto_BenchCheckFailedFlag()
{
    static bool s_bFailed = false;
    return s_bFailed;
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

#define KELTO_BENCH_MAIN()                                                                                             \
    int main(int iArgc, char** ppcArgv)                                                                                \
    {                                                                                                                  \
        benchmark::Initialize(&iArgc, ppcArgv);                                                                        \
        if (benchmark::ReportUnrecognizedArguments(iArgc, ppcArgv))                                                    \
            return 1;                                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        if (Kelto_BenchCheckFailedFlag())                                                                              \
            std::fprintf(stderr, "at least one row failed its check\n");                                               \
        return Kelto_BenchCheckFailedFlag() ? 1 : 0;                                                                   \
    }

#endif
