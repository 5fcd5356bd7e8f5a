// The motion step of one source's 4096 particles with drag, wind, acceleration and a bounce
// plane, every particle of every effect and every frame on the server. The reference runs
// the same loops over Eigen arrays (positions and velocities as 3 x n arrays, the
// acceleration graph's samples interpolated the same way). Both sides start from the same
// particles and must end 30 frames later with the same positions (relative 1e-6).
// "ours_to_reference" is our time over the reference's (target at most 1.2). The reference's curve
// is written into its code; the second row's reference reads it as ours must read any graph (its
// discrete samples, its range and their bounds, known only at run time), the like-for-like work.

#include <benchmark/benchmark.h>

#include <Eigen/Core>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particlemotion.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"

namespace
{
using Motion = Kelto_PFX_ParticleMotion;

const u32 uPM_PARTICLES = 4096;
const u32 uPM_FRAMES = 30;
const f32 fPM_STEP = 1.0f / 30.0f;
// The samples of the acceleration graph, a straight line from 0 to 1.
const f32 afPM_ACCELERATION[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
const Kelto_Vector_3 xPM_PLANE_POINT(0.0f, 0.0f, 0.0f);
const Kelto_Vector_3 xPM_PLANE_NORMAL(0.0f, 1.0f, 0.0f);
const Kelto_Vector_3 xPM_WIND(1.0f, 0.0f, 0.5f);

struct MotionBenchScene
{
    Kelto_PFX_Source_Template xSource;
    Kelto_PFX_Particle_Template xParticle;
    std::vector<Kelto_PFX_Particle> axStart;
};

MotionBenchScene* s_pxScene = nullptr;

MotionBenchScene& MotionBenchGetScene()
{
    if (s_pxScene)
        return *s_pxScene;
    Kelto_Assert_IgnoreAll(true);
    s_pxScene = new MotionBenchScene;
    Kelto_BenchTearDownAtEnd([] {
        delete s_pxScene;
        s_pxScene = nullptr;
    });
    MotionBenchScene& s = *s_pxScene;
    s.xSource.m_uFlags = Motion::SOURCE_WIND | Motion::SOURCE_DRAG | Motion::SOURCE_ACCELERATION | Motion::SOURCE_BOUNCE;
    s.xSource.m_fDrag = 3.0f;
    s.xSource.m_fBounce = 0.5f;
    s.xSource.m_fFriction = 0.2f;
    s.xSource.m_fWindResponse = 0.5f;
    // Along the up axis, so the turn onto it changes nothing and both sides share the direction.
    s.xSource.m_xAcceleration = Kelto_Vector_3(0.0f, 9.8f, 0.0f);
    s.xSource.m_xAccelerationGraph.SetLinear(5, 0.0f, 1.0f, 0.0f, 1.0f);
    s.xParticle.m_fLifetime = 2.0f;
    s.xParticle.m_uFlags = 0;
    s.axStart.resize(uPM_PARTICLES);
    for (u32 u = 0; u < uPM_PARTICLES; ++u)
    {
        const f32 f = (f32)u / (f32)uPM_PARTICLES;
        s.axStart[u] = Kelto_PFX_Particle{Kelto_Vector_3(f * 10.0f - 5.0f, 0.5f + f, std::sin(f * 20.0f)),
                                          Kelto_Vector_3(std::cos(f * 7.0f), -3.0f + 2.0f * f, 1.0f - f), f, 0.5f};
    }
    return s;
}

// The acceleration graph at an age, as the graph's discrete samples give it.
inline f32 MotionBenchSample(f32 fAge)
{
    const f32 fAt = (fAge <= 0.0f ? 0.0f : (fAge >= 1.0f ? 1.0f : fAge)) * 4.0f;
    const u32 uLow = fAt >= 4.0f ? 3u : (u32)fAt;
    const f32 fWeight = fAt - (f32)uLow;
    return afPM_ACCELERATION[uLow] + (afPM_ACCELERATION[uLow + 1] - afPM_ACCELERATION[uLow]) * fWeight;
}

// The acceleration graph at an age, read from the graph as any graph is read.
struct MotionBenchGraphSample
{
    explicit MotionBenchGraphSample(const Kelto_Graph<float>& rxGraph)
        : pfSamples(rxGraph.GetDiscreteSamples()), uLast(rxGraph.GetNumberOfDiscreteSamples() - 1),
          fMinX(rxGraph.GetMinX()), fScale((f32)uLast / (rxGraph.GetMaxX() - rxGraph.GetMinX()))
    {
    }
    f32 operator()(f32 fX) const
    {
        const f32 fAt = (fX - fMinX) * fScale;
        if (!(fAt > -1.0f))
            return pfSamples[0];
        if (!(fAt < (f32)uLast))
            return pfSamples[uLast];
        const int i = (int)fAt;
        const f32 f = fAt - (f32)i;
        return pfSamples[i] * (1.0f - f) + pfSamples[i + 1] * f;
    }
    const f32* pfSamples;
    u32 uLast;
    f32 fMinX;
    f32 fScale;
};

struct MotionBenchReference
{
    Eigen::Array<f32, 3, Eigen::Dynamic> P;
    Eigen::Array<f32, 3, Eigen::Dynamic> V;
    Eigen::Array<f32, 1, Eigen::Dynamic> A;
};

void MotionBenchReset(const MotionBenchScene& s, std::vector<Kelto_PFX_Particle>& axOurs, MotionBenchReference& r)
{
    axOurs = s.axStart;
    r.P.resize(3, uPM_PARTICLES);
    r.V.resize(3, uPM_PARTICLES);
    r.A.resize(1, uPM_PARTICLES);
    for (u32 u = 0; u < uPM_PARTICLES; ++u)
    {
        const Kelto_PFX_Particle& x = s.axStart[u];
        r.P.col(u) << x.m_xPosition.x, x.m_xPosition.y, x.m_xPosition.z;
        r.V.col(u) << x.m_xVelocity.x, x.m_xVelocity.y, x.m_xVelocity.z;
        r.A(0, u) = x.m_fAge;
    }
}

void MotionBenchOurs(const MotionBenchScene& s, std::vector<Kelto_PFX_Particle>& axParticles)
{
    Motion::Update(axParticles.data(), uPM_PARTICLES, s.xSource, true, xPM_PLANE_POINT, xPM_PLANE_NORMAL, false,
                   xPM_PLANE_POINT, xPM_WIND, 1.0f, fPM_STEP, 0.0f, &s.xParticle, nullptr);
}

template <class Sample>
void MotionBenchReferenceStep(const MotionBenchScene& s, MotionBenchReference& r, const Sample& fnSample)
{
    const f32 fDt = fPM_STEP;
    r.P += r.V * fDt;
    const Eigen::Array<f32, 3, 1> n(xPM_PLANE_NORMAL.x, xPM_PLANE_NORMAL.y, xPM_PLANE_NORMAL.z);
    const Eigen::Array<f32, 3, 1> p0(xPM_PLANE_POINT.x, xPM_PLANE_POINT.y, xPM_PLANE_POINT.z);
    for (Eigen::Index i = 0; i < r.P.cols(); ++i)
    {
        const Eigen::Array<f32, 3, 1> d = r.P.col(i) - p0;
        const f32 h = d(0) * n(0) + d(1) * n(1) + d(2) * n(2);
        if (!(h < 0.0f))
            continue;
        r.P.col(i) -= n * (2.0f * h);
        const f32 v = r.V(0, i) * n(0) + r.V(1, i) * n(1) + r.V(2, i) * n(2);
        if (v < 0.0f)
            r.V.col(i) -= n * ((s.xSource.m_fBounce + 1.0f) * v);
        const Eigen::Array<f32, 3, 1> t = r.V.col(i) - n * v;
        r.V.col(i) -= t * (s.xSource.m_fFriction * fDt);
    }
    const Eigen::Array<f32, 3, 1> a(s.xSource.m_xAcceleration.x, s.xSource.m_xAcceleration.y, s.xSource.m_xAcceleration.z);
    for (Eigen::Index i = 0; i < r.V.cols(); ++i)
        r.V.col(i) += a * (fDt * fnSample(r.A(0, i)));
    const Eigen::Array<f32, 3, 1> w =
        Eigen::Array<f32, 3, 1>(xPM_WIND.x, xPM_WIND.y, xPM_WIND.z) * s.xSource.m_fWindResponse;
    const f32 f = Motion::GetDragFactor(s.xSource.m_fDrag, fDt);
    r.V = (r.V.colwise() - w) * f;
    r.V = r.V.colwise() + w;
}

template <bool bReferenceReadsTheGraph>
void BM_ParticleMotionRow(benchmark::State& xState)
{
    const MotionBenchScene& s = MotionBenchGetScene();
    const MotionBenchGraphSample xGraphSample(s.xSource.m_xAccelerationGraph);
    const auto fnSample = [&](f32 fAge) {
        return bReferenceReadsTheGraph ? xGraphSample(fAge) : MotionBenchSample(fAge);
    };
    std::vector<Kelto_PFX_Particle> axOurs;
    MotionBenchReference xReference;
    MotionBenchReset(s, axOurs, xReference);
    for (u32 uFrame = 0; uFrame < uPM_FRAMES; ++uFrame)
    {
        MotionBenchOurs(s, axOurs);
        MotionBenchReferenceStep(s, xReference, fnSample);
    }
    u32 uBounced = 0;
    for (u32 u = 0; u < uPM_PARTICLES; ++u)
    {
        const Kelto_Vector_3& x = axOurs[u].m_xPosition;
        const f32 afOurs[3] = {x.x, x.y, x.z};
        for (u32 c = 0; c < 3; ++c)
        {
            const f32 fRef = xReference.P((Eigen::Index)c, (Eigen::Index)u);
            const f32 fScale = std::fabs(fRef) > 1.0f ? std::fabs(fRef) : 1.0f;
            if (Kelto_BenchSidesDiffer(!(std::fabs(afOurs[c] - fRef) <= 1e-6f * fScale)))
            {
                Kelto_BenchCheckFailed(xState, "particle %u's position %u is %g, the reference's %g", u, c,
                                       (double)afOurs[c], (double)fRef);
                return;
            }
        }
        if (s.axStart[u].m_xVelocity.y < 0.0f && axOurs[u].m_xVelocity.y > 0.0f)
            ++uBounced;
    }
    Kelto_BenchCompareQueries(
        xState, uPM_FRAMES * uPM_PARTICLES, uBounced,
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            for (u32 k = 0; k < uPM_FRAMES; ++k)
                MotionBenchOurs(s, axOurs);
            benchmark::DoNotOptimize(axOurs.data());
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        },
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            for (u32 k = 0; k < uPM_FRAMES; ++k)
                MotionBenchReferenceStep(s, xReference, fnSample);
            benchmark::DoNotOptimize(xReference.P.data());
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
}
void BM_ParticleMotion(benchmark::State& xState) { BM_ParticleMotionRow<false>(xState); }
void BM_ParticleMotion_ReferenceReadsTheGraph(benchmark::State& xState) { BM_ParticleMotionRow<true>(xState); }
BENCHMARK(BM_ParticleMotion);
BENCHMARK(BM_ParticleMotion_ReferenceReadsTheGraph);
} // namespace

KELTO_BENCH_MAIN()
