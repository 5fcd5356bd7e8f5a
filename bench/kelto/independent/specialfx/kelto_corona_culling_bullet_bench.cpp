// Corona culling: 2,000 coronas (seeded) in the corona system's pool, their tree refitted and
// walked against 1,000 five-plane frustums, against the reference library's dynamic tree walked
// with btDbvt::collideKDOP over the same boxes and the same five planes. Ours: one refit, then
// Kelto_DynamicBVH_PoolTree::Query per frustum (the occlusion test left out, as the reference has
// none). Before timing, both must find the same set of coronas for every frustum.
// "ours_to_reference" is our time (refit included) / the reference's (the target is at most 1.5).
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "kelto/independent/specialfx/kelto_dynamicbvh_pooltree.h"
#include "bench/kelto_bench_check.h"

namespace
{
const u32 NUM_CORONAS = 2000;
// Each frustum adds five entries to the plane arrays, 5,000 in all, so the planes of frustum u
// start at u * 5.
const u32 NUM_FRUSTUMS = 1000;

// A linear congruential generator, its products wrapping modulo 2^32. One instance places the
// coronas and then the frustums, so one extra or missing draw shifts everything after it.
struct CoronaBenchRandom
{
    u32 u;
    explicit CoronaBenchRandom(u32 uSeed) : u(uSeed) {}
    float Next()
    {
        u = u * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly: the largest, 16777215, gives just under 1, so the
        // result lies in [0, 1) and Range does not round up from a 1.0 here.
        return static_cast<float>(u >> 8) * (1.0f / 16777216.0f);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

// Gives a corona's box as a minimum and maximum per axis: x = 10 with radius 2 spans 8 to 12. The
// tree's refits and the reference's inserts both go through it, which keeps the boxes equal on the
// two sides.
void CoronaBenchBounds(Kelto_Corona* pxCorona, Kelto_Bounding_Box& rxBox)
{
    const Kelto_Vector_3& p = pxCorona->m_xPosition;
    const f32 r = pxCorona->m_fRadius;
    rxBox = Kelto_Bounding_Box(p.x - r, p.x + r, p.y - r, p.y + r, p.z - r, p.z + r);
}

// Needs a vector of non-zero length, as it divides by that length.
Kelto_Vector_3 Unit(const Kelto_Vector_3& v)
{
    const float f = std::sqrt(v.Dot(v));
    return Kelto_Vector_3(v.x / f, v.y / f, v.z / f);
}

// A camera's four sides (a right angle across) and its near plane, as outward normals n and
// distances d: a point x is outside a plane when n.x > d.
Kelto_FrustumPlanes MakeFrustum(CoronaBenchRandom& rxRandom)
{
    const Kelto_Vector_3 p(rxRandom.Range(-400, 400), rxRandom.Range(-400, 400), rxRandom.Range(-400, 400));
    const Kelto_Vector_3 f = Unit(Kelto_Vector_3(rxRandom.Range(-1, 1), rxRandom.Range(-1, 1), rxRandom.Range(-1, 1)));
    // A forward axis close to z would make the cross product with z nearly vanish, so from 0.9
    // upwards x is crossed instead. Below 0.9 the product is still at least about 0.43 long before
    // Unit scales it.
    const Kelto_Vector_3 r = Unit(f ^ (std::fabs(f.z) < 0.9f ? Kelto_Vector_3(0, 0, 1) : Kelto_Vector_3(1, 0, 0)));
    const Kelto_Vector_3 u = r ^ f;
    const Kelto_Vector_3 axSides[4] = {r, r * -1.0f, u, u * -1.0f};
    Kelto_FrustumPlanes x;
    // Adding a side axis to the forward axis tilts the plane 45 degrees from the view direction,
    // and the opposite pair makes the right angle. For a point t straight ahead of p, n.(x - p) is
    // -0.71t, which is inside.
    for (u32 i = 0; i < 4; ++i)
        x.m_axNormal[i] = Unit((axSides[i] + f) * -1.0f);
    x.m_axNormal[4] = f * -1.0f;
    for (u32 i = 0; i < 5; ++i)
    {
        const Kelto_Vector_3& n = x.m_axNormal[i];
        // The dot product of this with a box's half extents is the box's reach along n, so it must
        // follow any change to m_axNormal.
        x.m_axAbsNormal[i] = Kelto_Vector_3(std::fabs(n.x), std::fabs(n.y), std::fabs(n.z));
        // The sides pass through the camera point p. The near normal is -f, and taking 1 off its
        // distance puts that plane 1 unit in front of p.
        x.m_afDistance[i] = n.Dot(p) - (i == 4 ? 1.0f : 0.0f);
    }
    return x;
}

struct CollectOurs
{
    std::vector<const Kelto_Corona*>* papx;
    void Visit(Kelto_Corona* pxCorona) { papx->push_back(pxCorona); }
};

// Only counts, so the timed walks pay for no vector growth. It matches CollectReference with papx
// left null.
struct CountOurs
{
    u32 uCount = 0;
    void Visit(Kelto_Corona*) { ++uCount; }
};

// Serves both the check, with papx set, and the timing, with papx null. The leaf's data is the
// pool pointer handed to insert, so the results compare by address with ours.
struct CollectReference : btDbvt::ICollide
{
    std::vector<const Kelto_Corona*>* papx = nullptr;
    u32 uCount = 0;
    void Process(const btDbvtNode* pxLeaf) override
    {
        ++uCount;
        if (papx)
            papx->push_back(static_cast<const Kelto_Corona*>(pxLeaf->data));
    }
};

// The constructor builds both trees and the planes, then compares the walks, all before any
// timing. The pool is declared first and so destroyed last, after the trees built over its
// coronas.
struct Scene
{
    Kelto_HandleMemPool<Kelto_Corona> xPool{Kelto_Corona_System::CORONAS_PER_BLOCK, 0};
    Kelto_DynamicBVH_PoolTree<Kelto_Corona> xTree{&CoronaBenchBounds};
    btDbvt xReference;
    std::vector<Kelto_FrustumPlanes> axFrustums;
    // The reference's planes: inward normals and offsets (inside when n.x + o >= 0).
    std::vector<btVector3> axNormals;
    std::vector<btScalar> afOffsets;
    u32 uHits = 0;
    bool bAgreed = false;

    Scene()
    {
        CoronaBenchRandom xRandom(0x2291u);
        for (u32 u = 0; u < NUM_CORONAS; ++u)
        {
            // The reference tree keeps this element's address as its leaf data, so the corona must
            // stay in place for the scene's life. Position and radius have to be set before the
            // bounds are taken.
            const int iHandle = xPool.AllocateHandle();
            Kelto_Corona* pxCorona = xPool.GetElementFromHandle(iHandle);
            pxCorona->m_xPosition =
                Kelto_Vector_3(xRandom.Range(-500, 500), xRandom.Range(-500, 500), xRandom.Range(-500, 500));
            pxCorona->m_fRadius = xRandom.Range(0.5f, 5.0f);
            Kelto_Bounding_Box xBox;
            CoronaBenchBounds(pxCorona, xBox);
            xReference.insert(btDbvtVolume::FromMM(btVector3(xBox.MinX, xBox.MinY, xBox.MinZ),
                                                   btVector3(xBox.MaxX, xBox.MaxY, xBox.MaxZ)),
                              pxCorona);
        }
        // Rebuilds the tree that the single inserts grew, so the reference is timed on an
        // optimised tree. The rebuild itself is not timed.
        xReference.optimizeTopDown();
        xTree.Update(&xPool);
        for (u32 u = 0; u < NUM_FRUSTUMS; ++u)
        {
            axFrustums.push_back(MakeFrustum(xRandom));
            const Kelto_FrustumPlanes& x = axFrustums.back();
            // Negating the normal and keeping the distance turns n.x > d into -n.x + d < 0. With n
            // = (1, 0, 0) and d = 5, the point x = 7 gives -2, outside on both sides.
            for (u32 i = 0; i < 5; ++i)
            {
                axNormals.push_back(btVector3(-x.m_axNormal[i].x, -x.m_axNormal[i].y, -x.m_axNormal[i].z));
                afOffsets.push_back(x.m_afDistance[i]);
            }
        }
        bAgreed = true;
        for (u32 u = 0; u < NUM_FRUSTUMS; ++u)
        {
            std::vector<const Kelto_Corona*> apxOurs;
            std::vector<const Kelto_Corona*> apxReference;
            CollectOurs xOurs{&apxOurs};
            xTree.Query(xOurs, &axFrustums[u], nullptr);
            CollectReference xCollide;
            xCollide.papx = &apxReference;
            Reference(u, xCollide);
            // Each tree reports in its own order, so the pointers are sorted before comparing. A
            // corona reported twice by one side also counts as a difference.
            std::sort(apxOurs.begin(), apxOurs.end());
            std::sort(apxReference.begin(), apxReference.end());
            uHits += static_cast<u32>(apxOurs.size());
            if (apxOurs != apxReference)
            {
                std::printf("frustum %u: ours found %zu coronas, the reference %zu\n", u, apxOurs.size(),
                            apxReference.size());
                bAgreed = false;
            }
        }
    }

    void Reference(u32 uFrustum, CollectReference& rxCollide)
    {
        btDbvt::collideKDOP(xReference.m_root, &axNormals[uFrustum * 5], &afOffsets[uFrustum * 5], 5, rxCollide);
    }
};

// Built on the first call and kept, so repeated runs of the benchmark function reuse the checked
// scene.
Scene& GetScene()
{
    static std::unique_ptr<Scene> s_pxScene;
    if (!s_pxScene)
        s_pxScene = std::make_unique<Scene>();
    return *s_pxScene;
}

template <class F> double CoronaBenchSeconds(F&& xWork)
{
    const auto xStart = std::chrono::steady_clock::now();
    xWork();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

void BM_CoronaCulling_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (Kelto_BenchSidesDiffer(!xScene.bAgreed))
    {
        Kelto_BenchCheckFailed(xState, "the two frustum walks found different coronas");
        return;
    }
    // Both sides add their counts here, and DoNotOptimize reads the sum at the end, so the walks
    // cannot be discarded as unused work.
    u32 uSink = 0;
    Kelto_BenchCompareQueries(
        xState, NUM_FRUSTUMS, xScene.uHits,
        [&] {
            return CoronaBenchSeconds([&] {
                // The coronas have not moved since the check, so the refit works from the same
                // boxes and the hit count still holds.
                xScene.xTree.Refit(&CoronaBenchBounds);
                for (u32 u = 0; u < NUM_FRUSTUMS; ++u)
                {
                    CountOurs xOurs;
                    xScene.xTree.Query(xOurs, &xScene.axFrustums[u], nullptr);
                    uSink += xOurs.uCount;
                }
            });
        },
        [&] {
            return CoronaBenchSeconds([&] {
                for (u32 u = 0; u < NUM_FRUSTUMS; ++u)
                {
                    CollectReference xCollide;
                    xScene.Reference(u, xCollide);
                    uSink += xCollide.uCount;
                }
            });
        });
    benchmark::DoNotOptimize(uSink);
}
} // namespace

BENCHMARK(BM_CoronaCulling_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
