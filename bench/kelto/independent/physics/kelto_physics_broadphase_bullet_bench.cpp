// The broadphase of one physics step at 1/90 s against the reference library's dynamic-tree
// broadphase on the same boxes: a floor, half the boxes resting on it and half falling onto
// it along a scripted path (seeded).
// Ours per step, as the step does it: each box off its island; the dynamic hash cleared and
// refilled, each box walked against the static hash and into the dynamic hash, every
// candidate through the pairing stage (Kelto_Physics_Pairing::Create: the filters, the
// overlap test, the lookup or creation of the pairing record and the island link), each box
// left alone given its own island, and the pairings not met again dropped. The step counter
// is not ours to move, so before each step every pairing is marked as last met a step ago: a
// walk of the pairing list the real step does not make (it moves the counter instead), so it
// is not timed.
// The reference per step: setAabb of every box, then calculateOverlappingPairs (its pair
// cache's filtering, merging and removal of pairs that parted).
// Before timing, both must give the same overlapping pairs at every step of the fall (ours:
// the pairing list; the reference's pair cache after the same overlap test, since its tree
// keeps fattened boxes); a scene where they differ, the hash fills or the islands run out
// fails its row and the program ends with a non-zero status.
// "ratio_to_reference" is reference time / our time (1.0: as fast).
// Each small box costs a hash entry per cell it covers plus one on the small-object list, so a
// hash of 10,922 entries holds about 5,000 such boxes: the 5,000-box scene uses most of it.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_pairing.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
const u32 NUM_STEPS = 180; // two seconds of the fall
const float STEP = 1.0f / 90.0f;
const float HALF = 0.25f;      // 0.5 m boxes
const float FLOOR_HALF = 100.0f;

// A small seeded generator, so that every run measures the same scene.
struct Random
{
    u32 u = 0x2468ACE1u;
    float Range(float a, float b)
    {
        u = u * 1664525u + 1013904223u;
        return a + (b - a) * (static_cast<float>(u >> 8) * (1.0f / 16777216.0f));
    }
};


Kelto_Bounding_Box BoxAt(float x, float y, float z, float h)
{
    return Kelto_Bounding_Box(x - h, x + h, y - h, y + h, z - h, z + h);
}

struct Body
{
    float x, y0, z, fSpeed; // falling boxes: y = max(y0 - speed t, resting height)
    bool bFalling;
};

struct Scene
{
    u32 uCount;
    std::vector<Body> axBodies;
    std::vector<Kelto_Physics_RigidBodyInstance*> apxOurs;
    Kelto_Physics_RigidBodyInstance* pxFloor = nullptr;
    std::unique_ptr<btDefaultCollisionConfiguration> pxConfig;
    std::unique_ptr<btCollisionDispatcher> pxDispatcher;
    std::unique_ptr<btDbvtBroadphase> pxReference;
    std::vector<btBroadphaseProxy*> apxProxies;
    u32 uStep = 0;

    explicit Scene(u32 uBodies) : uCount(uBodies)
    {
        Random xRandom;
        // A square of floor sized so that resting boxes cover about a fifth of it.
        const float fSpread = std::min(FLOOR_HALF - 1.0f, std::sqrt(static_cast<float>(uBodies)) * 1.2f);
        for (u32 i = 0; i < uBodies; ++i)
        {
            Body b;
            b.x = xRandom.Range(-fSpread, fSpread);
            b.z = xRandom.Range(-fSpread, fSpread);
            b.bFalling = (i & 1) != 0;
            b.y0 = b.bFalling ? xRandom.Range(2.0f, 12.0f) : HALF;
            b.fSpeed = b.bFalling ? xRandom.Range(2.0f, 8.0f) : 0.0f;
            axBodies.push_back(b);
        }
        Kelto_Physics_System::Initialise();
        Kelto_Physics_System::Reset();
        pxFloor = Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
        pxFloor->m_xBounds = BoxAt(0.0f, -HALF, 0.0f, FLOOR_HALF);
        pxFloor->m_xBounds.MinY = -1.0f;
        pxFloor->m_xBounds.MaxY = 0.0f;
        for (u32 i = 0; i < uBodies; ++i)
            apxOurs.push_back(Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic()));
        // Only the bounds take part; no definition, so that nothing else runs.
        s_xStaticSpatialHash.Clear();
        s_xStaticSpatialHash.AddRigidBody(pxFloor, pxFloor->m_xBounds, false, true);
        Kelto_Physics_System::ClearStaticBroadphaseDirty();

        pxConfig = std::make_unique<btDefaultCollisionConfiguration>();
        pxDispatcher = std::make_unique<btCollisionDispatcher>(pxConfig.get());
        pxReference = std::make_unique<btDbvtBroadphase>();
        const Kelto_Bounding_Box& f = pxFloor->m_xBounds;
        pxReference->createProxy(btVector3(f.MinX, f.MinY, f.MinZ), btVector3(f.MaxX, f.MaxY, f.MaxZ),
                                 BOX_SHAPE_PROXYTYPE, nullptr, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter, pxDispatcher.get());
        for (u32 i = 0; i < uBodies; ++i)
        {
            const Kelto_Bounding_Box xBox = BoxAtStep(i, 0);
            apxProxies.push_back(pxReference->createProxy(
                btVector3(xBox.MinX, xBox.MinY, xBox.MinZ), btVector3(xBox.MaxX, xBox.MaxY, xBox.MaxZ),
                BOX_SHAPE_PROXYTYPE, apxOurs[i], btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter,
                pxDispatcher.get()));
        }
    }
    ~Scene()
    {
        for (btBroadphaseProxy* p : apxProxies)
            pxReference->destroyProxy(p, pxDispatcher.get());
        Kelto_Physics_System::ResetBroadphase();
        Kelto_Physics_RigidBodyInstance::Destroy(pxFloor->GetHandle());
        for (Kelto_Physics_RigidBodyInstance* p : apxOurs)
            Kelto_Physics_RigidBodyInstance::Destroy(p->GetHandle());
        Kelto_Physics_System::Shutdown();
    }

    Kelto_Bounding_Box BoxAtStep(u32 i, u32 uStepIndex) const
    {
        const Body& b = axBodies[i];
        const float t = static_cast<float>(uStepIndex % NUM_STEPS) * STEP;
        const float y = std::max(b.y0 - b.fSpeed * t, HALF);
        return BoxAt(b.x, y, b.z, HALF);
    }

    void Move()
    {
        for (u32 i = 0; i < uCount; ++i)
            apxOurs[i]->m_xBounds = BoxAtStep(i, uStep);
    }

    // What moving the step counter would do: every pairing was last met before this step.
    void AgePairings()
    {
        const u32 uNow = Kelto_Physics_System::GetStepNumber();
        Kelto_Physics_PairingList::ForEach([uNow](Kelto_Physics_Pairing* p) { p->m_uLastStep = uNow - 1; });
    }

    void OurStep()
    {
        for (Kelto_Physics_RigidBodyInstance* p : apxOurs)
            p->m_pxIsland = nullptr;
        Kelto_Physics_Island::ResetAll();
        s_xDynamicSpatialHash.Clear();
        for (Kelto_Physics_RigidBodyInstance* p : apxOurs)
        {
            s_xStaticSpatialHash.AddRigidBody(p, p->m_xBounds, true, false);
            s_xDynamicSpatialHash.AddRigidBody(p, p->m_xBounds, true, true);
            if (!p->GetIsland() && !p->IsAsleep())
            {
                if (Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::Create())
                    pxIsland->AddBody(p);
            }
        }
        Kelto_Physics_Pairing::RemoveStalePairings();
    }

    void ReferenceStep()
    {
        for (u32 i = 0; i < uCount; ++i)
        {
            const Kelto_Bounding_Box& b = apxOurs[i]->m_xBounds;
            pxReference->setAabb(apxProxies[i], btVector3(b.MinX, b.MinY, b.MinZ), btVector3(b.MaxX, b.MaxY, b.MaxZ),
                                 pxDispatcher.get());
        }
        pxReference->calculateOverlappingPairs(pxDispatcher.get());
    }

    static Kelto_Physics_RigidBodyInstance* Owner(btBroadphaseProxy* p, Kelto_Physics_RigidBodyInstance* pxFloor)
    {
        return p->m_clientObject ? static_cast<Kelto_Physics_RigidBodyInstance*>(p->m_clientObject) : pxFloor;
    }

    // What the pairing stage keeps of our reports, and the reference's pairs, both as sorted handle pairs.
    std::vector<std::pair<int, int>> OurPairs() const
    {
        std::vector<std::pair<int, int>> ax;
        Kelto_Physics_PairingList::ForEach([&ax](const Kelto_Physics_Pairing* p) {
            ax.emplace_back(p->m_pxInstanceA->GetHandle(), p->m_pxInstanceB->GetHandle());
        });
        std::sort(ax.begin(), ax.end());
        return ax;
    }
    std::vector<std::pair<int, int>> ReferencePairs() const
    {
        std::vector<std::pair<int, int>> ax;
        btBroadphasePairArray& xPairs = pxReference->getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < xPairs.size(); ++i)
        {
            const Kelto_Physics_RigidBodyInstance* a = Owner(xPairs[i].m_pProxy0, pxFloor);
            const Kelto_Physics_RigidBodyInstance* b = Owner(xPairs[i].m_pProxy1, pxFloor);
            if (!a->m_xBounds.Intersects(b->m_xBounds))
                continue;
            ax.emplace_back(std::min(a->GetHandle(), b->GetHandle()), std::max(a->GetHandle(), b->GetHandle()));
        }
        std::sort(ax.begin(), ax.end());
        return ax;
    }

    bool CheckAgreement()
    {
        for (uStep = 0; uStep < NUM_STEPS; ++uStep)
        {
            Move();
            AgePairings();
            OurStep();
            ReferenceStep();
            if (s_xDynamicSpatialHash.GetNumEntries() >= Kelto_Physics_SpatialHash::s_uMaxEntries)
            {
                std::fprintf(stderr, "%u bodies: the dynamic hash is full at step %u\n", uCount, uStep);
                return false;
            }
            if (Kelto_Physics_IslandArena::GetBytesUsed() + 256 > Kelto_Physics_IslandArena::s_uSize)
            {
                std::fprintf(stderr, "%u bodies: the islands ran out of memory at step %u\n", uCount, uStep);
                return false;
            }
            const std::vector<std::pair<int, int>> axOurs = OurPairs();
            const std::vector<std::pair<int, int>> axReference = ReferencePairs();
            if (axOurs != axReference)
            {
                std::fprintf(stderr, "%u bodies, step %u: %zu pairs against %zu\n", uCount, uStep, axOurs.size(),
                             axReference.size());
                return false;
            }
            if (uStep == NUM_STEPS - 1)
                std::printf("%u bodies: the same %zu overlapping pairs at the last step, %u hash entries\n", uCount,
                            axOurs.size(), s_xDynamicSpatialHash.GetNumEntries());
        }
        uStep = 0;
        return true;
    }
};

Scene& GetScene(u32 uBodies, bool& bAgreed)
{
    static std::unique_ptr<Scene> s_pxScene;
    static bool s_bAgreed = false;
    if (!s_pxScene || s_pxScene->uCount != uBodies)
    {
        s_pxScene.reset();
        Kelto_Physics_SpatialHash::SetPairReportFunction(nullptr);
        s_pxScene = std::make_unique<Scene>(uBodies);
        s_bAgreed = s_pxScene->CheckAgreement();
    }
    bAgreed = s_bAgreed;
    return *s_pxScene;
}

template <typename Fn>
double Seconds(Fn fn)
{
    const auto xStart = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

void BM_Broadphase_RatioToReference(benchmark::State& xState)
{
    bool bAgreed = false;
    Scene& xScene = GetScene(static_cast<u32>(xState.range(0)), bAgreed);
    if (Kelto_BenchSidesDiffer(!bAgreed))
    {
        Kelto_BenchCheckFailed(xState, "%u bodies: the two broadphases disagree", static_cast<u32>(xState.range(0)));
        return;
    }
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : xState)
    {
        xScene.uStep = (xScene.uStep + 1) % NUM_STEPS;
        xScene.Move();
        xScene.AgePairings();
        dOurs += Seconds([&] { xScene.OurStep(); });
        dReference += Seconds([&] { xScene.ReferenceStep(); });
    }
    xState.counters["ours_us_per_step"] = dOurs * 1e6 / static_cast<double>(xState.iterations());
    xState.counters["reference_us_per_step"] = dReference * 1e6 / static_cast<double>(xState.iterations());
    xState.counters["ratio_to_reference"] = dOurs > 0.0 ? dReference / dOurs : 0.0;
}

} // namespace

BENCHMARK(BM_Broadphase_RatioToReference)->Arg(1000)->Arg(2000)->Arg(3000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
