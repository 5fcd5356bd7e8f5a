#ifndef KELTO_PHYSICS_BENCH_SUPPORT_H
#define KELTO_PHYSICS_BENCH_SUPPORT_H

// What the physics benchmarks share: a small seeded generator, so that every
// run measures the same scene, a wall-clock timer of one piece of work, and the
// physics system started once for the whole program.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iterator>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/physics/kelto_physics_system.h"

// The physics system lives for the whole program, with or without the task workers.
inline void Kelto_BenchStartPhysics(bool bWorkers)
{
    static bool s_bStarted = false;
    if (!s_bStarted)
    {
        Kelto_Task_System::Initialise();
        Kelto_Physics_System::Initialise();
        s_bStarted = true;
        // Before the leak report at exit.
        std::atexit([] {
            Kelto_Physics_System::Shutdown();
            Kelto_Task_System::Shutdown();
        });
    }
    Kelto_Task_System::SetMultithreaded(bWorkers);
}

struct Kelto_BenchRandom
{
    u32 u;
    explicit Kelto_BenchRandom(u32 uSeed) : u(uSeed) {}
    float Next()
    {
        u = u * 1664525u + 1013904223u;
        return static_cast<float>(u >> 8) * (1.0f / 16777216.0f);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

template <class F> double Kelto_BenchSeconds(F&& xWork)
{
    const auto xStart = std::chrono::steady_clock::now();
    xWork();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

// Times one pass of xWork over every item, summing what it answers so that the
// work cannot be dropped; the sum is handed to the benchmark library.
template <class Items, class F> double Kelto_BenchSumSeconds(const Items& rxItems, F&& xWork)
{
    decltype(xWork(*std::begin(rxItems))) xSum{};
    const double d = Kelto_BenchSeconds([&] {
        for (const auto& rxItem : rxItems)
            xSum += xWork(rxItem);
    });
    benchmark::DoNotOptimize(xSum);
    return d;
}

#endif
