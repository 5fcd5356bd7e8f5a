// The cylinder volume's box test (portal refinement over cylinder minus oriented box) against
// the reference library's MPR intersection test (ccdMPRIntersect) given the same support
// mappings, on 65,536 seeded poses walked until 1,000,000 tests are made per side. Before
// timing, both must agree on every pose whose answer does not change when the box grows or
// shrinks by the clearance margin. "ours_to_reference" is our time / reference time (the
// target is at most 1.0).
#include <benchmark/benchmark.h>

#include <ccd/ccd.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_quat.h"

namespace
{
const u32 NUM_POSES = 65536;
// With 65,536 poses, 1,000,000 tests make 15 full walks (983,040 tests) and a partial one, so the
// first 16,960 poses are tested 16 times and the rest 15 times.
const u32 NUM_TESTS = 1000000;
// Added to or taken from each half extent of the box. The smallest half extent drawn is 0.1, so a
// shrunken box still has at least 0.09 and never turns inside out.
const float MARGIN = 0.01f;

// The cylinder is held by its midpoint, unit axis, radius and half height, whereas Pose holds an
// end point and the full height. The constructor converts between the two.
struct CcdCylinder
{
    double c[3], a[3], r, h;
};

// ax[j] is the world direction of box axis j and half[j] the half extent along it.
struct CcdBox
{
    double c[3], ax[3][3], half[3];
};

double Dot(const double* a, const ccd_vec3_t* v)
{
    return a[0] * v->v[0] + a[1] * v->v[1] + a[2] * v->v[2];
}

// The point farthest along d: the same mapping as ours, which answers the farthest along -d.
void CylinderSupport(const void* pObj, const ccd_vec3_t* d, ccd_vec3_t* pOut)
{
    const CcdCylinder& x = *static_cast<const CcdCylinder*>(pObj);
    const double fAlong = Dot(x.a, d);
    // Taking the axial part out of d leaves the part that points straight away from the axis. This
    // only holds while the axis has unit length.
    double across[3];
    for (int k = 0; k < 3; ++k)
        across[k] = d->v[k] - x.a[k] * fAlong;
    const double fLength = std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]);
    for (int k = 0; k < 3; ++k)
    {
        double p = x.c[k];
        // When d runs along the axis there is no sideways direction to divide by. The points of
        // the end disc are then equally far, so the disc's centre serves as the answer.
        if (fLength > 1.0e-4)
            p += across[k] / fLength * x.r;
        // With fAlong exactly 0 both ends are equally far along d, and the end on the negative
        // side of the axis is taken.
        p += (fAlong > 0.0 ? 1.0 : -1.0) * x.a[k] * x.h;
        pOut->v[k] = p;
    }
}

void BoxSupport(const void* pObj, const ccd_vec3_t* d, ccd_vec3_t* pOut)
{
    const CcdBox& x = *static_cast<const CcdBox*>(pObj);
    for (int k = 0; k < 3; ++k)
        pOut->v[k] = x.c[k];
    for (int j = 0; j < 3; ++j)
    {
        // The farthest corner is found one axis at a time: the sign of d along an axis picks the
        // face on that side. For a half extent of 2 and d pointing against the axis, s is -2. A
        // zero dot product is a tie, and the positive face is taken.
        const double s = Dot(x.ax[j], d) >= 0.0 ? x.half[j] : -x.half[j];
        for (int k = 0; k < 3; ++k)
            pOut->v[k] += x.ax[j][k] * s;
    }
}

// The portal search starts from a point inside each shape, so the library needs these centre
// callbacks as well as the support mappings.
void CylinderCentre(const void* pObj, ccd_vec3_t* pOut)
{
    const CcdCylinder& x = *static_cast<const CcdCylinder*>(pObj);
    ccdVec3Set(pOut, x.c[0], x.c[1], x.c[2]);
}

void BoxCentre(const void* pObj, ccd_vec3_t* pOut)
{
    const CcdBox& x = *static_cast<const CcdBox*>(pObj);
    ccdVec3Set(pOut, x.c[0], x.c[1], x.c[2]);
}

// xTop is the centre of one end disc and the body runs fHeight from there along the unit vector
// xAxis.
struct Pose
{
    Kelto_Vector_3 xTop;
    Kelto_Vector_3 xAxis;
    float fRadius;
    float fHeight;
};

// The four vectors run in parallel: index u names the same pose in each, in our form and in the
// library's. The constructor fills them and then compares both sides, so the two counters are
// final before a benchmark reads them.
struct Scene
{
    std::vector<Pose> axPoses;
    std::vector<Kelto_OBB> axBoxes;
    std::vector<CcdCylinder> axCcdCylinders;
    std::vector<CcdBox> axCcdBoxes;
    ccd_t xCcd;
    u32 uDecisive = 0;
    u32 uDisagree = 0;

    Scene()
    {
        // CCD_INIT writes default settings and clears the callbacks, so it has to run before they
        // are assigned.
        CCD_INIT(&xCcd);
        xCcd.support1 = CylinderSupport;
        xCcd.support2 = BoxSupport;
        xCcd.center1 = CylinderCentre;
        xCcd.center2 = BoxCentre;
        Kelto_BenchRandom xRandom(0x2468ACE1u);
        for (u32 u = 0; u < NUM_POSES; ++u)
        {
            Pose p;
            p.fRadius = xRandom.Range(0.2f, 2.0f);
            p.fHeight = xRandom.Range(0.2f, 4.0f);
            p.xTop = Kelto_Vector_3(xRandom.Range(-3, 3), xRandom.Range(-3, 3), xRandom.Range(-3, 3));
            Kelto_Vector_3 a(xRandom.Range(-1, 1), xRandom.Range(-1, 1), xRandom.Range(-1, 1));
            // A zero result is taken to mean that the drawn vector has no direction. A fixed unit
            // axis replaces it, because both tests are given the axis as a unit vector.
            if (a.Normalise() == 0.0f)
                a = Kelto_Vector_3(0, -1, 0);
            p.xAxis = a;
            axPoses.push_back(p);
            Kelto_Vector_3 xTurn(xRandom.Range(-1, 1), xRandom.Range(-1, 1), xRandom.Range(-1, 1));
            if (xTurn.Normalise() == 0.0f)
                xTurn = Kelto_Vector_3(1, 0, 0);
            Kelto_Quat q;
            q.FromAxisAngle(xRandom.Range(0.0f, 6.2831853f), xTurn);
            Kelto_Matrix_3x3 m;
            q.ToMatrix(m);
            const Kelto_Vector_3 c(xRandom.Range(-2, 2), xRandom.Range(-2, 2), xRandom.Range(-2, 2));
            const Kelto_Vector_3 h(xRandom.Range(0.1f, 2.0f), xRandom.Range(0.1f, 2.0f), xRandom.Range(0.1f, 2.0f));
            axBoxes.push_back(Kelto_OBB(Kelto_AVector3(h), Kelto_AVector3(c), Kelto_AMatrix3x3(m)));

            CcdCylinder xCylinder;
            for (int k = 0; k < 3; ++k)
            {
                xCylinder.a[k] = a[k];
                // Moves from the end point to the midpoint. An end at y = 3 with axis (0, -1, 0)
                // and height 2 gives a centre at y = 2 and a half height of 1.
                xCylinder.c[k] = p.xTop[k] + a[k] * (p.fHeight * 0.5f);
            }
            xCylinder.r = p.fRadius;
            xCylinder.h = p.fHeight * 0.5;
            axCcdCylinders.push_back(xCylinder);
            CcdBox xBox;
            // The matrix columns are the box axes in world space. Using rows here would give the
            // library the inverse rotation and the two sides would test different boxes.
            const Kelto_Vector_3 axColumns[3] = {m.GetColumn0(), m.GetColumn1(), m.GetColumn2()};
            for (int j = 0; j < 3; ++j)
            {
                xBox.c[j] = c[j];
                xBox.half[j] = h[j];
                for (int k = 0; k < 3; ++k)
                    xBox.ax[j][k] = axColumns[j][k];
            }
            axCcdBoxes.push_back(xBox);
        }
        for (u32 u = 0; u < NUM_POSES; ++u)
        {
            const bool bOurs = Ours(u);
            const bool bCcd = Reference(u);
            // If either side changes its answer between the shrunken and the grown box, the
            // surfaces nearly touch and rounding alone could split the sides, so the pose is left
            // out of the count.
            if (Ours(u, -MARGIN) != Ours(u, MARGIN) || Reference(u, -MARGIN) != Reference(u, MARGIN))
                continue;
            ++uDecisive;
            uDisagree += bOurs != bCcd;
        }
    }

    // This overload builds a new box on each call and serves the check only. The timed overload
    // below passes the stored box, so no building cost enters the measurement.
    bool Ours(u32 u, float fGrow) const
    {
        const Kelto_OBB& b = axBoxes[u];
        const Kelto_OBB xGrown(b.GetHalfExtents() + Kelto_AVector3(fGrow, fGrow, fGrow), b.GetCentre(),
                               b.GetOrientation());
        const Pose& p = axPoses[u];
        return Kelto_Maths::OBBIntersectsCylinder(xGrown, p.xTop, p.xAxis, p.fRadius, p.fHeight);
    }
    bool Reference(u32 u, float fGrow) const
    {
        CcdBox xGrown = axCcdBoxes[u];
        // The loop variable is a reference, so the copied box changes while the stored one stays
        // as it was.
        for (double& f : xGrown.half)
            f += fGrow;
        return ccdMPRIntersect(&axCcdCylinders[u], &xGrown, &xCcd) != 0;
    }
    bool Ours(u32 u) const
    {
        const Pose& p = axPoses[u];
        return Kelto_Maths::OBBIntersectsCylinder(axBoxes[u], p.xTop, p.xAxis, p.fRadius, p.fHeight);
    }
    bool Reference(u32 u) const { return ccdMPRIntersect(&axCcdCylinders[u], &axCcdBoxes[u], &xCcd) != 0; }
};

// The scene is built on the first call and kept, so the pose generation and the check run once and
// outside the timed sections, however often the benchmark function is entered.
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
            uHits += xTest(n % NUM_POSES) ? 1u : 0u;
    });
    // Using the hit count after the loop keeps the compiler from dropping the tests as dead work.
    benchmark::DoNotOptimize(uHits);
    return d;
}

void BM_CylinderBox_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    // Also fails when fewer than 32,768 poses were decisive, since agreement over a small
    // remainder would prove little.
    if (Kelto_BenchSidesDiffer(xScene.uDisagree != 0 || xScene.uDecisive < NUM_POSES / 2))
    {
        Kelto_BenchCheckFailed(xState, "%u of %u poses clear of the margin disagree", xScene.uDisagree,
                               xScene.uDecisive);
        return;
    }
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : xState)
    {
        // Both sides run in the same iteration, so a slow change in machine speed falls on both
        // and largely cancels in the ratio.
        dOurs += TimeTests([&](u32 u) { return xScene.Ours(u); });
        dReference += TimeTests([&](u32 u) { return xScene.Reference(u); });
    }
    const double dTests = static_cast<double>(xState.iterations()) * NUM_TESTS;
    xState.counters["poses_checked"] = xScene.uDecisive;
    // Seconds become nanoseconds per test: 0.05 s over one iteration of 1,000,000 tests is 50 ns.
    xState.counters["ours_ns_per_test"] = dOurs * 1e9 / dTests;
    xState.counters["reference_ns_per_test"] = dReference * 1e9 / dTests;
    xState.counters["ours_to_reference"] = dReference > 0.0 ? dOurs / dReference : 0.0;
}
} // namespace

BENCHMARK(BM_CylinderBox_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
