// The obstacle refresh of 64 soldiers among 2,000 bodies against the reference library's dynamic
// tree over the same boxes. Ours: each soldier's obstacle set refreshes as the Collision
// Scheduler runs it (the query box 8 m round the soldier, the physics broadphase asked with all
// four flags, the category, grid and own-body filters, a record with box, bounds and velocity
// per body found). The bodies rest, as most do between two refreshes, so no moving soldier's
// box is looked up. The reference: btDbvtBroadphase::aabbTest of the same query boxes over
// proxies of the same bounds, its callback applying the same category and own-body filters and
// keeping each body found. Before timing both sides must find the same bodies for every
// soldier; a row whose check fails makes the program end with a non-zero status.
// "ours_to_reference" is our time over the reference's (target at most 1.25).
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/vesk/core/talmor_obstacleset.h"

namespace
{
const u32 uOB_BODIES = 2000;
const u32 uOB_OWNERS = 64;
const u32 uOB_FIRST_GUID = 52000;
const u32 uOB_MASK = 0x3;
const f32 fOB_SPREAD = 90.0f;

struct ObstacleBenchRandom
{
    u32 u = 0x13579BDFu;
    f32 Range(f32 a, f32 b)
    {
        u = u * 1664525u + 1013904223u;
        return a + (b - a) * (static_cast<f32>(u >> 8) * (1.0f / 16777216.0f));
    }
};

// A soldier's set as its brain drives it: the query box round the soldier, its body's mask and handle.
class ObstacleBenchSet : public Talmor_ObstacleSet
{
public:
    ObstacleBenchSet(const Kelto_Vector_3& xAt, s32 iOwnHandle) : m_xAt(xAt), m_iOwn(iOwnHandle) {}

protected:
    void UpdateQueryBox() override
    {
        m_xQueryBox = Kelto_Bounding_Box(m_xAt);
        m_xQueryBox.Grow(Talmor_ObstacleSet_Actor::fQUERY_REACH);
    }
    u32 GetCollisionMask() override { return uOB_MASK; }
    s32 GetOwnBodyHandle() override { return m_iOwn; }

private:
    Kelto_Vector_3 m_xAt;
    s32 m_iOwn;
};

struct ObstacleBenchReferenceHits : public btBroadphaseAabbCallback
{
    const btBroadphaseProxy* pxOwn = nullptr;
    std::vector<u32>* pauHits = nullptr;
    bool process(const btBroadphaseProxy* pxProxy) override
    {
        if (pxProxy != pxOwn && (static_cast<u32>(pxProxy->m_collisionFilterGroup) & uOB_MASK))
            pauHits->push_back(static_cast<u32>(reinterpret_cast<uintptr_t>(pxProxy->m_clientObject)));
        return true;
    }
};

struct ObstacleBenchScene
{
    std::vector<Kelto_Physics_Object*> apxBodies;
    std::vector<std::unique_ptr<ObstacleBenchSet>> apxSets;
    std::vector<Kelto_Bounding_Box> axQueries;
    std::unique_ptr<btDefaultCollisionConfiguration> pxConfig;
    std::unique_ptr<btCollisionDispatcher> pxDispatcher;
    std::unique_ptr<btDbvtBroadphase> pxReference;
    std::vector<btBroadphaseProxy*> apxProxies;
    bool bReady = false;
};

Kelto_CollisionObject_Box& ObstacleBenchShape(u32 u)
{
    // Soldiers, crates and long barriers.
    static Kelto_CollisionObject_Box s_xSoldier(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    static Kelto_CollisionObject_Box s_xCrate(-0.5f, 0.5f, -1.0f, 0.0f, -0.5f, 0.5f);
    static Kelto_CollisionObject_Box s_xBarrier(-2.0f, 2.0f, -1.2f, 0.0f, -0.25f, 0.25f);
    return u < uOB_OWNERS ? s_xSoldier : (u % 3 == 0 ? s_xBarrier : s_xCrate);
}

ObstacleBenchScene& ObstacleBenchGetScene()
{
    static ObstacleBenchScene s_xScene;
    if (s_xScene.bReady)
        return s_xScene;
    Kelto_Physics_System::Initialise();
    Kelto_Physics_System::Reset();
    ObstacleBenchRandom xRandom;
    s_xScene.pxConfig = std::make_unique<btDefaultCollisionConfiguration>();
    s_xScene.pxDispatcher = std::make_unique<btCollisionDispatcher>(s_xScene.pxConfig.get());
    s_xScene.pxReference = std::make_unique<btDbvtBroadphase>();
    for (u32 u = 0; u < uOB_BODIES; ++u)
    {
        Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
        pxBody->SetCollisionProxyData(&ObstacleBenchShape(u));
        // One body in eight is of a category the soldiers do not avoid.
        const u32 uCategory = u % 8 == 7 ? 0x4u : (u % 2 ? 0x1u : 0x2u);
        pxBody->SetCollisionCategory(uCategory);
        pxBody->SetOwnerGuid(uOB_FIRST_GUID + u);
        pxBody->SetPosition(Kelto_Vector_3(xRandom.Range(-fOB_SPREAD, fOB_SPREAD), 0.0f,
                                           xRandom.Range(-fOB_SPREAD, fOB_SPREAD)));
        s_xScene.apxBodies.push_back(pxBody);
        const Kelto_Bounding_Box& b = pxBody->GetBoundingBox();
        s_xScene.apxProxies.push_back(s_xScene.pxReference->createProxy(
            btVector3(b.MinX, b.MinY, b.MinZ), btVector3(b.MaxX, b.MaxY, b.MaxZ), BOX_SHAPE_PROXYTYPE,
            reinterpret_cast<void*>(static_cast<uintptr_t>(uOB_FIRST_GUID + u)), static_cast<int>(uCategory), -1,
            s_xScene.pxDispatcher.get()));
    }
    for (u32 u = 0; u < uOB_OWNERS; ++u)
    {
        Kelto_Physics_Object* pxOwner = s_xScene.apxBodies[u];
        const Kelto_Vector_3 xAt = pxOwner->GetPosition();
        s_xScene.apxSets.push_back(std::make_unique<ObstacleBenchSet>(xAt, pxOwner->GetHandle()));
        Kelto_Bounding_Box xQuery(xAt);
        xQuery.Grow(Talmor_ObstacleSet_Actor::fQUERY_REACH);
        s_xScene.axQueries.push_back(xQuery);
    }
    Kelto_BenchTearDownAtEnd([] {
        ObstacleBenchScene& rx = ObstacleBenchGetScene();
        for (btBroadphaseProxy* px : rx.apxProxies)
            rx.pxReference->destroyProxy(px, rx.pxDispatcher.get());
        rx.apxProxies.clear();
        rx.apxSets.clear();
        for (Kelto_Physics_Object* px : rx.apxBodies)
            Kelto_Physics_Object::Destroy(px);
        rx.apxBodies.clear();
        Kelto_Physics_System::Shutdown();
        rx.bReady = false;
    });
    s_xScene.bReady = true;
    return s_xScene;
}

u32 ObstacleBenchOurs(ObstacleBenchScene& rxScene)
{
    u32 uFound = 0;
    for (std::unique_ptr<ObstacleBenchSet>& rpxSet : rxScene.apxSets)
    {
        rpxSet->Refresh();
        uFound += static_cast<u32>(rpxSet->GetNearbyObstacles().size());
    }
    return uFound;
}

u32 ObstacleBenchReference(ObstacleBenchScene& rxScene, std::vector<std::vector<u32>>& raauHits)
{
    u32 uFound = 0;
    ObstacleBenchReferenceHits xCallback;
    for (u32 u = 0; u < uOB_OWNERS; ++u)
    {
        raauHits[u].clear();
        xCallback.pxOwn = rxScene.apxProxies[u];
        xCallback.pauHits = &raauHits[u];
        const Kelto_Bounding_Box& q = rxScene.axQueries[u];
        rxScene.pxReference->aabbTest(btVector3(q.MinX, q.MinY, q.MinZ), btVector3(q.MaxX, q.MaxY, q.MaxZ), xCallback);
        uFound += static_cast<u32>(raauHits[u].size());
    }
    return uFound;
}

void BM_ObstacleRefresh_OverBulletDbvt(benchmark::State& xState)
{
    ObstacleBenchScene& rxScene = ObstacleBenchGetScene();
    std::vector<std::vector<u32>> aauReference(uOB_OWNERS);
    ObstacleBenchOurs(rxScene);
    const u32 uHits = ObstacleBenchReference(rxScene, aauReference);
    for (u32 u = 0; u < uOB_OWNERS; ++u)
    {
        std::vector<u32> auOurs;
        for (const Talmor_ObstacleRecord& x : rxScene.apxSets[u]->GetNearbyObstacles())
            auOurs.push_back(x.m_uGuid);
        std::vector<u32> auTheirs = aauReference[u];
        std::sort(auOurs.begin(), auOurs.end());
        std::sort(auTheirs.begin(), auTheirs.end());
        if (Kelto_BenchSidesDiffer(auOurs != auTheirs || auOurs.empty()))
        {
            Kelto_BenchCheckFailed(xState, "soldier %u: we found %u bodies, the reference %u", u,
                                   static_cast<u32>(auOurs.size()), static_cast<u32>(auTheirs.size()));
            return;
        }
    }
    typedef std::chrono::steady_clock Clock;
    Kelto_BenchCompareQueries(
        xState, uOB_OWNERS, uHits,
        [&] {
            const Clock::time_point xStart = Clock::now();
            benchmark::DoNotOptimize(ObstacleBenchOurs(rxScene));
            return std::chrono::duration<double>(Clock::now() - xStart).count();
        },
        [&] {
            const Clock::time_point xStart = Clock::now();
            benchmark::DoNotOptimize(ObstacleBenchReference(rxScene, aauReference));
            return std::chrono::duration<double>(Clock::now() - xStart).count();
        });
}
BENCHMARK(BM_ObstacleRefresh_OverBulletDbvt);
} // namespace

KELTO_BENCH_MAIN()
