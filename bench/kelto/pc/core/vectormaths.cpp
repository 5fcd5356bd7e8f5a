// Throughput of the aligned 4x4 and 3x3 types against the scalar forms they
// replace. Each *_Ratio benchmark times both forms over the same data and
// reports scalar time / aligned time as the counter "scalar_over_aligned", once both forms
// have given the same results (within 1e-5 of their size).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/kelto_bench_check.h"

#include "kelto/pc/core/kelto_pc_vectormaths.h"

namespace
{
// Length of each array in Data and of each pass over them, so the loops need no size checks.
const int kCount = 1024;

struct ScalarMatrix4
{
    float m[4][4]; // row by row
};

struct ScalarVector4
{
    float v[4];
};

// Element (i, j) is row i of a times column j of b. The result is written while the inputs are
// still being read, so out must be a different object from a and b.
void ScalarMultiply(const ScalarMatrix4& a, const ScalarMatrix4& b, ScalarMatrix4& out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
}

// Treats v as a column on the right of the matrix. As above, out must not be v itself.
void ScalarTransform(const ScalarMatrix4& a, const ScalarVector4& v, ScalarVector4& out)
{
    for (int i = 0; i < 4; ++i)
        out.v[i] = a.m[i][0] * v.v[0] + a.m[i][1] * v.v[1] + a.m[i][2] * v.v[2] + a.m[i][3] * v.v[3];
}

// Holds each input twice, with x names for the aligned types and s names for the scalar ones. The
// two copies must stay equal, or the comparison of results means nothing. The Out arrays are
// overwritten on each pass.
struct Data
{
    std::vector<Kelto_AMatrix4x4> xA, xB, xOut;
    std::vector<ScalarMatrix4> sA, sB, sOut;
    std::vector<Kelto_AVector4> xV, xVOut;
    std::vector<ScalarVector4> sV, sVOut;
    std::vector<Kelto_AMatrix3x3> xA3;
    std::vector<Kelto_Matrix_3x3> sA3;
    std::vector<Kelto_AVector3> xV3, xV3Out;
    std::vector<Kelto_Vector_3> sV3, sV3Out;

    Data()
        : xA(kCount), xB(kCount), xOut(kCount), sA(kCount), sB(kCount), sOut(kCount), xV(kCount), xVOut(kCount),
          sV(kCount), sVOut(kCount), xA3(kCount), sA3(kCount), xV3(kCount), xV3Out(kCount), sV3(kCount),
          sV3Out(kCount)
    {
        // The fixed seed makes the generator repeat the same data on each run.
        Kelto_RandomGenerator g(1);
        for (int n = 0; n < kCount; ++n)
        {
            for (unsigned r = 0; r < 4; ++r)
            {
                for (unsigned c = 0; c < 4; ++c)
                {
                    const float a = g.GetFloat(-1, 1), b = g.GetFloat(-1, 1);
                    xA[n].SetElement(r, c, a);
                    sA[n].m[r][c] = a;
                    xB[n].SetElement(r, c, b);
                    sB[n].m[r][c] = b;
                }
                const float v = g.GetFloat(-1, 1);
                sV[n].v[r] = v;
            }
            // Built after the row loop, because that loop fills the scalar vector one element per
            // row.
            xV[n] = Kelto_AVector4(sV[n].v[0], sV[n].v[1], sV[n].v[2], sV[n].v[3]);
            // The 3x3 matrix is made from Euler angles instead of free random elements. The scalar
            // form is written first and the aligned one converted from it, so both start from the
            // same values.
            Kelto_Euler_3(g.GetFloat(-1, 1), g.GetFloat(-3, 3), g.GetFloat(-3, 3)).ToMatrix(sA3[n]);
            xA3[n].FromMat3(sA3[n]);
            sV3[n] = Kelto_Vector_3(g.GetFloat(-9, 9), g.GetFloat(-9, 9), g.GetFloat(-9, 9));
            xV3[n] = sV3[n];
        }
    }
};

// One shared set for the benchmarks here. Inputs are not changed after construction, so the order
// in which benchmarks run does not affect their results.
Data& GetData()
{
    static Data s_xData;
    return s_xData;
}

template <typename F>
double TimeSeconds(F&& f)
{
    // The steady clock never goes backwards, so the difference cannot be negative.
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

void AlignedMultiply(Data& d)
{
    for (int n = 0; n < kCount; ++n)
        d.xA[n].Multiply(d.xB[n], d.xOut[n]);
    // Exposing the array's address and then marking memory as touched forces the stored results to
    // be written, so the compiler cannot remove the loop. The other passes end the same way, which
    // keeps the forms comparable.
    benchmark::DoNotOptimize(d.xOut.data());
    benchmark::ClobberMemory();
}

void ScalarMultiplyAll(Data& d)
{
    for (int n = 0; n < kCount; ++n)
        ScalarMultiply(d.sA[n], d.sB[n], d.sOut[n]);
    benchmark::DoNotOptimize(d.sOut.data());
    benchmark::ClobberMemory();
}

void AlignedTransform(Data& d)
{
    for (int n = 0; n < kCount; ++n)
        d.xA[n].Multiply(d.xV[n], d.xVOut[n]);
    benchmark::DoNotOptimize(d.xVOut.data());
    benchmark::ClobberMemory();
}

void ScalarTransformAll(Data& d)
{
    for (int n = 0; n < kCount; ++n)
        ScalarTransform(d.sA[n], d.sV[n], d.sVOut[n]);
    benchmark::DoNotOptimize(d.sVOut.data());
    benchmark::ClobberMemory();
}

void AlignedTransform3(Data& d)
{
    // Here the vector stands on the left of the matrix, unlike in the 4x4 case. ScalarTransform3
    // uses the same order; swapping it on one side only would compare different products.
    for (int n = 0; n < kCount; ++n)
        d.xV3Out[n] = d.xV3[n] * d.xA3[n];
    benchmark::DoNotOptimize(d.xV3Out.data());
    benchmark::ClobberMemory();
}

void ScalarTransform3(Data& d)
{
    for (int n = 0; n < kCount; ++n)
        d.sV3Out[n] = d.sV3[n] * d.sA3[n];
    benchmark::DoNotOptimize(d.sV3Out.data());
    benchmark::ClobberMemory();
}

// The allowed gap grows with the size of b but never falls below 1e-5: it is 1e-5 at b = 0 and
// 1e-4 at b = 9. A NaN on either side fails the comparison and so counts as a difference.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-5f * (1.0f + std::fabs(b)); }

// The first pair of results that differ, or -1.
int DifferingMultiply(const Data& d)
{
    // Reads what the last passes left in the Out arrays, so both forms must have run before this
    // is called.
    for (int n = 0; n < kCount; ++n)
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned c = 0; c < 4; ++c)
                if (!Near(d.xOut[n].GetElement(r, c), d.sOut[n].m[r][c]))
                    return n;
    return -1;
}

int DifferingTransform(const Data& d)
{
    for (int n = 0; n < kCount; ++n)
        for (unsigned r = 0; r < 4; ++r)
            if (!Near(d.xVOut[n].GetElement(r), d.sVOut[n].v[r]))
                return n;
    return -1;
}

int DifferingTransform3(const Data& d)
{
    for (int n = 0; n < kCount; ++n)
        for (int r = 0; r < 3; ++r)
            if (!Near(d.xV3Out[n].GetElement(r), r == 0 ? d.sV3Out[n].x : r == 1 ? d.sV3Out[n].y : d.sV3Out[n].z))
                return n;
    return -1;
}

// The three arguments belong together: Differing must compare the very arrays that Aligned and
// Scalar write. Passing them as template arguments fixes the calls at compile time.
template <void (*Aligned)(Data&), void (*Scalar)(Data&), int (*Differing)(const Data&)>
void RatioBenchmark(benchmark::State& state)
{
    Data& d = GetData();
    // One untimed pass of each form fills the outputs for the check and also brings the data into
    // cache before timing.
    Aligned(d);
    Scalar(d);
    const int iDiffering = Differing(d);
    // Differing gives -1 when the results match, so item 0 already counts as a difference.
    if (Kelto_BenchSidesDiffer(iDiffering >= 0))
    {
        Kelto_BenchCheckFailed(state, "the aligned and scalar forms differ at item %d", iDiffering);
        return;
    }
    double dAligned = 0.0, dScalar = 0.0;
    for (auto _ : state)
    {
        dAligned += TimeSeconds([&] { Aligned(d); });
        dScalar += TimeSeconds([&] { Scalar(d); });
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    // Above 1 the aligned form is faster: 2 ms scalar against 0.5 ms aligned gives 4. The guard
    // avoids a division by zero when no time was recorded.
    state.counters["scalar_over_aligned"] = dAligned > 0.0 ? dScalar / dAligned : 0.0;
}

// Times one form alone, without comparing results; only the ratio benchmarks make that check.
template <void (*Form)(Data&)>
void SingleBenchmark(benchmark::State& state)
{
    Data& d = GetData();
    for (auto _ : state)
        Form(d);
    state.SetItemsProcessed(state.iterations() * kCount);
}
} // namespace

BENCHMARK(SingleBenchmark<AlignedMultiply>)->Name("AMatrix4x4_Multiply");
BENCHMARK(SingleBenchmark<ScalarMultiplyAll>)->Name("Scalar4x4_Multiply");
BENCHMARK(RatioBenchmark<AlignedMultiply, ScalarMultiplyAll, DifferingMultiply>)->Name("Matrix4x4_Multiply_Ratio");
BENCHMARK(SingleBenchmark<AlignedTransform>)->Name("AMatrix4x4_TransformVector");
BENCHMARK(SingleBenchmark<ScalarTransformAll>)->Name("Scalar4x4_TransformVector");
BENCHMARK(RatioBenchmark<AlignedTransform, ScalarTransformAll, DifferingTransform>)->Name("Matrix4x4_TransformVector_Ratio");
// The 3x3 transform is registered only as a ratio, with no separate benchmark for each form.
BENCHMARK(RatioBenchmark<AlignedTransform3, ScalarTransform3, DifferingTransform3>)->Name("Matrix3x3_TransformVector_Ratio");

KELTO_BENCH_MAIN()
