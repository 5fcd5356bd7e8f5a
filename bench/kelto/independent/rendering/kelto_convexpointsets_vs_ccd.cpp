// The deferred renderer's projector test (portal refinement over the view volume's five points
// minus a projector's eight corners) against the reference library's MPR intersection test
// (ccdMPRIntersect) given the same point sets, on 65,536 seeded pairs walked until 1,000,000
// tests are made per side. Before timing, both must agree on every pair whose answer does not
// change when the projector grows or shrinks about its centre by the clearance margin.
// "ours_to_reference" is our time / reference time (the target is at most 1.5: one test per
// projector per camera and frame).
#include <benchmark/benchmark.h>

#include <ccd/ccd.h>

#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/rendering/kelto_deferredshading.h"

namespace
{
// One timed pass is 15 full walks over the pairs (983,040 tests) plus the first 16,960 pairs once
// more.
const u32 NUM_PAIRS = 65536;
const u32 NUM_TESTS = 1000000;
// In world units, added to each corner's distance from the centre; it is not a ratio.
const float MARGIN = 0.01f;

// Borrows the points without owning them, so the array must outlive the call that is given this
// view.
struct CcdPoints
{
    const Kelto_Vector_3* pxPoints;
    u32 uCount;
    Kelto_Vector_3 xCentre;
};

// The point farthest along d, the later one on a tie.
void PointsSupport(const void* pObj, const ccd_vec3_t* d, ccd_vec3_t* pOut)
{
    const CcdPoints& x = *static_cast<const CcdPoints*>(pObj);
    u32 uBest = 0;
    // Lower than any dot product these coordinates give, so the first point is taken even when all
    // products are negative.
    double dBest = -1e300;
    for (u32 u = 0; u < x.uCount; ++u)
    {
        const Kelto_Vector_3& p = x.pxPoints[u];
        // Only the order of the products matters, so d does not have to be a unit vector.
        const double f = p.x * d->v[0] + p.y * d->v[1] + p.z * d->v[2];
        if (f >= dBest)
        {
            dBest = f;
            uBest = u;
        }
    }
    const Kelto_Vector_3& p = x.pxPoints[uBest];
    ccdVec3Set(pOut, p.x, p.y, p.z);
}

// The portal search starts from a point inside each set. The mean of the points is one, for the
// pyramid and the projector alike.
void PointsCentre(const void* pObj, ccd_vec3_t* pOut)
{
    const CcdPoints& x = *static_cast<const CcdPoints*>(pObj);
    ccdVec3Set(pOut, x.xCentre.x, x.xCentre.y, x.xCentre.z);
}

struct Pair
{
    Kelto_ViewVolume xVolume;
    Kelto_Vector_3 axCorners[8];
    Kelto_Vector_3 xCentre;
};

// The projector's corners moved away from (or towards) their centre by the margin.
void Scaled(const Pair& p, float fGrow, Kelto_Vector_3* pxOut)
{
    for (u32 u = 0; u < 8; ++u)
    {
        Kelto_Vector_3 d = p.axCorners[u] - p.xCentre;
        const float fLength = d.Magnitude();
        // A corner 2.0 from the centre with fGrow 0.01 is multiplied by 1.005 and lands at 2.01.
        // Near and far planes are at least 1 apart, so corners lie at least 0.5 from the centre
        // and shrinking by 0.01 cannot push one through it. A corner on the centre has no
        // direction to move in and stays put.
        pxOut[u] = fLength > 0.0f ? p.xCentre + d * ((fLength + fGrow) / fLength) : p.axCorners[u];
    }
}

// Building the scene makes the pairs and also runs the agreement check, leaving the three counts
// for the benchmark to judge. Nothing changes afterwards, so both timed sides read the same data.
struct Scene
{
    std::vector<Pair> axPairs;
    ccd_t xCcd;
    u32 uDecisive = 0;
    u32 uDisagree = 0;
    u32 uMeeting = 0;

    Scene()
    {
        // Sets the defaults and clears the callbacks, so it has to come before they are assigned.
        // One support and one centre function serve both sides because each object is passed as a
        // CcdPoints.
        CCD_INIT(&xCcd);
        xCcd.support1 = PointsSupport;
        xCcd.support2 = PointsSupport;
        xCcd.center1 = PointsCentre;
        xCcd.center2 = PointsCentre;
        // Every value comes from this one generator, so adding or removing a draw changes all the
        // pairs after it.
        Kelto_BenchRandom xRandom(0x51A7B0E7u);
        for (u32 n = 0; n < NUM_PAIRS; ++n)
        {
            Pair p;
            // A camera's view pyramid: four far corners, then the camera.
            const Kelto_Vector_3 xCamera(xRandom.Range(-20, 20), xRandom.Range(-5, 5), xRandom.Range(-20, 20));
            Kelto_Quat q;
            Kelto_Vector_3 xAxis(xRandom.Range(-1, 1), xRandom.Range(-1, 1), xRandom.Range(-1, 1));
            // A zero axis defines no rotation, so a fixed one takes its place.
            if (xAxis.Normalise() == 0.0f)
                xAxis = Kelto_Vector_3(0, 1, 0);
            q.FromAxisAngle(xRandom.Range(0.0f, 6.2831853f), xAxis);
            Kelto_Matrix_3x3 m;
            q.ToMatrix(m);
            const float fX = 60.0f * xRandom.Range(0.4f, 1.0f), fY = 60.0f * xRandom.Range(0.3f, 0.8f);
            Kelto_Vector_3 xSum(0, 0, 0);
            for (u32 i = 0; i < 4; ++i)
            {
                // Bit 0 of i flips x and bit 1 flips y, giving the four sign combinations on a
                // plane 60 in front of the camera, which are then rotated and moved to it.
                p.xVolume.m_axPoints[i] = Kelto_Vector_3((i & 1) ? -fX : fX, (i & 2) ? -fY : fY, 60.0f) * m + xCamera;
                xSum += p.xVolume.m_axPoints[i];
            }
            p.xVolume.m_axPoints[4] = xCamera;
            // The mean of all five points: 48 of the 60 units along the view direction, so inside
            // the pyramid.
            p.xVolume.m_xCentre = (xSum + xCamera) * 0.2f;
            // A projector: near and far rectangles along its own frame.
            const Kelto_Vector_3 xOrigin(xRandom.Range(-40, 40), xRandom.Range(-10, 10), xRandom.Range(-40, 40));
            Kelto_Vector_3 xTurn(xRandom.Range(-1, 1), xRandom.Range(-1, 1), xRandom.Range(-1, 1));
            if (xTurn.Normalise() == 0.0f)
                xTurn = Kelto_Vector_3(1, 0, 0);
            q.FromAxisAngle(xRandom.Range(0.0f, 6.2831853f), xTurn);
            q.ToMatrix(m);
            const float fNear = xRandom.Range(0.1f, 1.0f), fFar = xRandom.Range(2.0f, 12.0f);
            const float fTan = xRandom.Range(0.2f, 1.0f);
            Kelto_Vector_3 xCorners(0, 0, 0);
            for (u32 u = 0; u < 8; ++u)
            {
                const float fDepth = u < 4 ? fNear : fFar;
                // The half-width grows with depth, as in a square frustum: fTan 0.5 gives 0.5 at
                // depth 1 and 5 at depth 10.
                const float fHalf = fTan * fDepth;
                p.axCorners[u] =
                    Kelto_Vector_3((u & 1) ? -fHalf : fHalf, (u & 2) ? -fHalf : fHalf, fDepth) * m + xOrigin;
                xCorners += p.axCorners[u];
            }
            p.xCentre = xCorners * 0.125f;
            axPairs.push_back(p);
        }
        for (u32 n = 0; n < NUM_PAIRS; ++n)
        {
            // A near-touching pair can change its answer within the margin on rounding alone, so
            // it is left out unless both sides give a steady answer. Dropping this filter would
            // count such pairs as disagreements.
            if (Ours(n, -MARGIN) != Ours(n, MARGIN) || Reference(n, -MARGIN) != Reference(n, MARGIN))
                continue;
            ++uDecisive;
            const bool bOurs = Ours(n);
            uMeeting += bOurs;
            uDisagree += bOurs != Reference(n);
        }
    }

    bool Ours(u32 n, float fGrow) const
    {
        Kelto_Vector_3 axCorners[8];
        Scaled(axPairs[n], fGrow, axCorners);
        // Scaling is about the centre, so the stored centre is still right for the moved corners.
        return Kelto_ConvexPointSetsIntersect(axPairs[n].xVolume, axCorners, axPairs[n].xCentre);
    }
    bool Reference(u32 n, float fGrow) const
    {
        Kelto_Vector_3 axCorners[8];
        Scaled(axPairs[n], fGrow, axCorners);
        return Reference(axPairs[n], axCorners);
    }
    // The timed form reads the stored corners directly, which keeps the cost of Scaled out of the
    // measurement.
    bool Ours(u32 n) const
    {
        const Pair& p = axPairs[n];
        return Kelto_ConvexPointSetsIntersect(p.xVolume, p.axCorners, p.xCentre);
    }
    bool Reference(u32 n) const { return Reference(axPairs[n], axPairs[n].axCorners); }
    bool Reference(const Pair& p, const Kelto_Vector_3* pxCorners) const
    {
        // These views hold a pointer, a count and a centre. They are built inside the timed call,
        // but no points are copied.
        const CcdPoints xVolume{p.xVolume.m_axPoints, 5, p.xVolume.m_xCentre};
        const CcdPoints xProjector{pxCorners, 8, p.xCentre};
        return ccdMPRIntersect(&xVolume, &xProjector, &xCcd) != 0;
    }
};

// The library may call a benchmark function several times while it settles on an iteration count.
// Keeping the scene means the pairs are built and checked once.
Scene& GetScene()
{
    static std::unique_ptr<Scene> s_pxScene;
    if (!s_pxScene)
        s_pxScene = std::make_unique<Scene>();
    return *s_pxScene;
}

template <class F> double TimeTests(F&& xTest)
{
    u32 uHits = 0;
    const double d = Kelto_BenchSeconds([&] {
        for (u32 n = 0; n < NUM_TESTS; ++n)
            uHits += xTest(n % NUM_PAIRS) ? 1u : 0u;
    });
    // Makes the hit count observable, so the optimiser cannot discard the loop that produced it.
    benchmark::DoNotOptimize(uHits);
    return d;
}

void BM_ConvexPointSets_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    // Agreement alone is not enough: at least 32,768 pairs must be decisive, and they must include
    // both meeting and separate ones. Otherwise a test that gave one constant answer could pass.
    if (Kelto_BenchSidesDiffer(xScene.uDisagree != 0 || xScene.uDecisive < NUM_PAIRS / 2 || xScene.uMeeting == 0 ||
                               xScene.uMeeting == xScene.uDecisive))
    {
        Kelto_BenchCheckFailed(xState, "%u of %u pairs clear of the margin disagree (%u meet)", xScene.uDisagree,
                               xScene.uDecisive, xScene.uMeeting);
        return;
    }
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : xState)
    {
        // Both sides run within each iteration, so a slow drift in machine speed falls on both
        // totals.
        dOurs += TimeTests([&](u32 n) { return xScene.Ours(n); });
        dReference += TimeTests([&](u32 n) { return xScene.Reference(n); });
    }
    // Ten iterations make 10,000,000 tests per side, so a total of 0.5 s would read as 50 ns per
    // test.
    const double dTests = static_cast<double>(xState.iterations()) * NUM_TESTS;
    xState.counters["pairs_checked"] = xScene.uDecisive;
    xState.counters["pairs_meeting"] = xScene.uMeeting;
    xState.counters["ours_ns_per_test"] = dOurs * 1e9 / dTests;
    xState.counters["reference_ns_per_test"] = dReference * 1e9 / dTests;
    xState.counters["ours_to_reference"] = dReference > 0.0 ? dOurs / dReference : 0.0;
}
} // namespace

BENCHMARK(BM_ConvexPointSets_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
