#ifndef KELTO_PHYSICS_BENCH_SUPPORT_H
#define KELTO_PHYSICS_BENCH_SUPPORT_H

// What the physics benchmarks share: a small seeded generator, so that every
// run measures the same scene, and a wall-clock timer of one piece of work.

#include <chrono>

#include "kelto/independent/core/kelto_types.h"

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

#endif
