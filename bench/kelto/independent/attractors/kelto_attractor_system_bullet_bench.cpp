// A level of 5,000 seeded compiled attractors with its box tree against the reference
// library's collision world over the same capsules (btCapsuleShape, dynamic-tree broadphase):
// 100,000 seeded segment queries (btCollisionWorld::rayTest, every hit) and 100,000 box
// queries (btDbvtBroadphase::aabbTest, each reached capsule tested exactly as ours are).
// Before timing, both must report the same attractors for every query; a capsule only one
// side reports must be a graze, met by the segment when its radius grows by GRAZE and missed
// when it shrinks by GRAZE (the reference's convex cast has a tolerance of its own).
// "ours_to_reference" is our time / reference time (the target is at most 0.8).
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "kelto/independent/attractors/kelto_attractor_system.h"

namespace
{
const u32 NUM_ATTRACTORS = 5000;
const u32 NUM_QUERIES = 100000;
// Stays below the smallest attractor radius, 0.3, so a capsule shrunk by GRAZE still has a radius
// of at least 0.25.
const f32 GRAZE = 0.05f;

// QueryRay takes a start, a direction and a length, while the reference takes two end points,
// computed as start + direction * length. The direction must stay normalised, or fLength is no
// longer a distance.
struct Segment
{
    Kelto_Vector_3 xStart;
    Kelto_Vector_3 xDirection;
    f32 fLength;
};

// pUser must point to a u32 that the caller has set to 0, because hits are added to whatever it
// holds.
bool CountHit(void* pUser, Kelto_Attractor_Compiled*)
{
    ++*static_cast<u32*>(pUser);
    return true;
}

// pUser must point to a std::vector<u32>. IDs arrive in the order the query reports them, so
// RayAgrees sorts them before comparing.
bool ListHit(void* pUser, Kelto_Attractor_Compiled* pxAttractor)
{
    static_cast<std::vector<u32>*>(pUser)->push_back(pxAttractor->GetID());
    return true;
}

// The callback gets a single user pointer, so the box to test and the running count travel
// together.
struct BoxCount
{
    const Kelto_Bounding_Box* pxBox;
    u32 uHits;
};

// Tests the capsule itself against the box, so the count does not depend on how loosely the tree's
// boxes fit and can be compared with that of ReferenceBoxCount.
bool CountExactBoxHit(void* pUser, Kelto_Attractor_Compiled* pxAttractor)
{
    BoxCount* px = static_cast<BoxCount*>(pUser);
    px->uHits += pxAttractor->IntersectsBox(*px->pxBox) ? 1u : 0u;
    return true;
}

// The broadphase calls process for the proxies whose stored boxes overlap the query box. A slanted
// capsule fills little of its box, so IntersectsBox has the last word here too.
struct ReferenceBoxCount : btBroadphaseAabbCallback
{
    Kelto_Attractor_System* pxSystem = nullptr;
    const Kelto_Bounding_Box* pxBox = nullptr;
    u32 uHits = 0;
    bool process(const btBroadphaseProxy* pxProxy) override
    {
        // addCollisionObject registers the collision object as the proxy's client object, which is
        // what makes this cast valid.
        const btCollisionObject* pxObject = static_cast<const btCollisionObject*>(pxProxy->m_clientObject);
        uHits += pxSystem->GetCompiledAttractor(pxObject->getUserIndex())->IntersectsBox(*pxBox) ? 1u : 0u;
        return true;
    }
};

// The constructor builds the attractors and their tree, mirrors them as reference objects, draws
// the queries and runs them all once to fill the four counters that Checked reads. Member order
// matters: the configuration comes before the dispatcher that takes its address, and both come
// before the world, as does the broadphase.
struct Scene
{
    Kelto_Attractor_System* pxSystem = nullptr;
    btDefaultCollisionConfiguration xConfiguration;
    btCollisionDispatcher xDispatcher{&xConfiguration};
    btDbvtBroadphase xBroadphase;
    std::unique_ptr<btCollisionWorld> pxWorld;
    std::vector<std::unique_ptr<btCapsuleShape>> apxShapes;
    std::vector<std::unique_ptr<btCollisionObject>> apxObjects;
    std::vector<Segment> axSegments;
    std::vector<Kelto_Bounding_Box> axBoxes;
    u32 uRayDisagree = 0;
    u32 uBoxDisagree = 0;
    u32 uRayHits = 0;
    u32 uBoxHits = 0;

    Scene()
    {
        Kelto_Attractor_System::Create();
        pxSystem = Kelto_Attractor_System::GetInstance();
        pxSystem->AllocateCompiledAttractors(NUM_ATTRACTORS);
        // One random stream feeds the attractors and then the queries, so adding or dropping a
        // draw changes everything drawn after it.
        Kelto_BenchRandom xRandom(0x5A17C0DEu);
        for (u32 u = 0; u < NUM_ATTRACTORS; ++u)
        {
            Kelto_Attractor_Compiled* px = pxSystem->GetCompiledAttractor(static_cast<s32>(u));
            const Kelto_Vector_3 xNode0(xRandom.Range(-500, 500), xRandom.Range(-20, 20), xRandom.Range(-500, 500));
            Kelto_Vector_3 xAxis(xRandom.Range(-1, 1), xRandom.Range(-0.3f, 0.3f), xRandom.Range(-1, 1));
            xAxis.Normalise();
            px->SetNode(0, xNode0);
            // The axis has unit length by now, so the nodes lie 1 to 10 apart. They must not
            // coincide, because the reference capsule takes its direction from the difference
            // between them.
            px->SetNode(1, xNode0 + xAxis * xRandom.Range(1.0f, 10.0f));
            px->SetRadius(xRandom.Range(0.3f, 2.0f));
            px->SetID(u);
        }
        pxSystem->BuildTree();

        pxWorld = std::make_unique<btCollisionWorld>(&xDispatcher, &xBroadphase, &xConfiguration);
        for (u32 u = 0; u < NUM_ATTRACTORS; ++u)
        {
            // Nodes and radius are read back from the system instead of being kept from the draws,
            // so both sides work from the values the system holds.
            const Kelto_Attractor_Compiled* px = pxSystem->GetCompiledAttractor(static_cast<s32>(u));
            const Kelto_Vector_3 a = px->GetNode(0);
            const Kelto_Vector_3 b = px->GetNode(1);
            Kelto_Vector_3 xAxis = b - a;
            // Normalise returns the length the vector had before scaling. A btCapsuleShape height
            // is the distance between the centres of the two end spheres: nodes 6 apart with
            // radius 1 give height 6 and a total length of 8.
            const f32 fLength = xAxis.Normalise();
            apxShapes.push_back(std::make_unique<btCapsuleShape>(px->GetRadius(), fLength));
            apxShapes.back()->setMargin(0.0f);
            btTransform xTransform;
            xTransform.setIdentity();
            // The capsule's own axis is y: turn it onto the attractor's axis.
            xTransform.setRotation(shortestArcQuat(btVector3(0, 1, 0), btVector3(xAxis.x, xAxis.y, xAxis.z)));
            // The capsule shape is centred on its own origin, so the object is placed midway
            // between the nodes.
            const Kelto_Vector_3 c = (a + b) * 0.5f;
            xTransform.setOrigin(btVector3(c.x, c.y, c.z));
            apxObjects.push_back(std::make_unique<btCollisionObject>());
            apxObjects.back()->setCollisionShape(apxShapes.back().get());
            apxObjects.back()->setWorldTransform(xTransform);
            // The user index is the way back from a reference hit to its attractor, both in
            // RayAgrees and in ReferenceBoxCount.
            apxObjects.back()->setUserIndex(static_cast<int>(u));
            pxWorld->addCollisionObject(apxObjects.back().get());
        }
        pxWorld->updateAabbs();
        for (u32 u = 0; u < NUM_QUERIES; ++u)
        {
            Segment x;
            x.xDirection = Kelto_Vector_3(xRandom.Range(-1, 1), xRandom.Range(-0.2f, 0.2f), xRandom.Range(-1, 1));
            x.xDirection.Normalise();
            x.fLength = xRandom.Range(5.0f, 40.0f);
            // The reference reports no hit for a segment that starts inside a capsule, where ours
            // does: segments start outside every capsule, so both answer the same question.
            u32 uInside = 0;
            do
            {
                x.xStart = Kelto_Vector_3(xRandom.Range(-520, 520), xRandom.Range(-25, 25), xRandom.Range(-520, 520));
                // CountHit only adds, so without this reset one rejected start would keep the loop
                // running for ever.
                uInside = 0;
                // A ray of length 0 covers just its start point, so a hit means that the point
                // lies inside a capsule.
                pxSystem->QueryRay(x.xStart, x.xDirection, 0.0f, 0.0f, &CountHit, &uInside, false);
            } while (uInside != 0);
            axSegments.push_back(x);
            const Kelto_Vector_3 c(xRandom.Range(-520, 520), xRandom.Range(-25, 25), xRandom.Range(-520, 520));
            const f32 s = xRandom.Range(1.0f, 8.0f);
            // The box is a cube of half side s, passed as a minimum and maximum per axis: centre x
            // 10 with s 2 gives 8 to 12.
            axBoxes.push_back(Kelto_Bounding_Box(c.x - s, c.x + s, c.y - s, c.y + s, c.z - s, c.z + s));
        }
        for (u32 u = 0; u < NUM_QUERIES; ++u)
        {
            uRayDisagree += RayAgrees(u) ? 0u : 1u;
            const u32 uOursRay = OursRay(u);
            const u32 uOursBox = OursBox(u);
            // Boxes are compared by count. Both sides apply the same exact test to what their tree
            // reaches, so a tree that misses a touching capsule reports fewer.
            uBoxDisagree += uOursBox != ReferenceBox(u);
            uRayHits += uOursRay;
            uBoxHits += uOursBox;
        }
    }
    ~Scene()
    {
        // Members are destroyed in reverse order, so the objects would go before the world, which
        // still holds plain pointers to them. Taking them out first keeps the world's destructor
        // from reaching freed objects.
        for (auto& px : apxObjects)
            pxWorld->removeCollisionObject(px.get());
        Kelto_Attractor_System::Destroy();
    }

    // Whether every capsule only one side reports is a graze of the segment.
    bool RayAgrees(u32 u) const
    {
        const Segment& x = axSegments[u];
        std::vector<u32> auOurs;
        pxSystem->QueryRay(x.xStart, x.xDirection, 0.0f, x.fLength, &ListHit, &auOurs, false);
        const Kelto_Vector_3 xEnd = x.xStart + x.xDirection * x.fLength;
        const btVector3 xFrom(x.xStart.x, x.xStart.y, x.xStart.z);
        const btVector3 xTo(xEnd.x, xEnd.y, xEnd.z);
        btCollisionWorld::AllHitsRayResultCallback xResult(xFrom, xTo);
        pxWorld->rayTest(xFrom, xTo, xResult);
        std::vector<u32> auReference;
        for (int i = 0; i < xResult.m_collisionObjects.size(); ++i)
            auReference.push_back(pxSystem->GetCompiledAttractor(xResult.m_collisionObjects[i]->getUserIndex())->GetID());
        // The two trees report hits in different orders, and set_symmetric_difference needs sorted
        // input. Ours {4, 9} against reference {4, 12} leaves {9, 12} to be examined.
        std::sort(auOurs.begin(), auOurs.end());
        std::sort(auReference.begin(), auReference.end());
        std::vector<u32> auOnlyOne;
        std::set_symmetric_difference(auOurs.begin(), auOurs.end(), auReference.begin(), auReference.end(),
                                      std::back_inserter(auOnlyOne));
        for (u32 uID : auOnlyOne)
        {
            // The downcast holds because this scene fills the system with compiled attractors
            // alone.
            const Kelto_Attractor_Compiled* px = static_cast<const Kelto_Attractor_Compiled*>(pxSystem->FindAttractor(uID));
            // The radius is varied on a separate capsule, since the scene's own attractor must
            // keep the shape its tree was built from.
            Kelto_Attractor_Compiled xGrown;
            xGrown.SetNode(0, px->GetNode(0));
            xGrown.SetNode(1, px->GetNode(1));
            xGrown.SetRadius(px->GetRadius() + GRAZE);
            const bool bGrownHit = xGrown.IntersectsRay(x.xStart, x.xDirection, x.fLength);
            xGrown.SetRadius(px->GetRadius() - GRAZE);
            // With radius 1, a segment passing 1.02 from the axis meets the 1.05 capsule and
            // misses the 0.95 one, so it is a graze. One passing at 0.9 meets both, and the
            // queries disagree.
            if (!bGrownHit || xGrown.IntersectsRay(x.xStart, x.xDirection, x.fLength))
                return false;
        }
        return true;
    }

    u32 OursRay(u32 u) const
    {
        const Segment& x = axSegments[u];
        u32 uHits = 0;
        pxSystem->QueryRay(x.xStart, x.xDirection, 0.0f, x.fLength, &CountHit, &uHits, false);
        return uHits;
    }
    // The end point and the callback's hit arrays are built inside the call, so their cost is part
    // of the reference time.
    u32 ReferenceRay(u32 u) const
    {
        const Segment& x = axSegments[u];
        const Kelto_Vector_3 xEnd = x.xStart + x.xDirection * x.fLength;
        const btVector3 xFrom(x.xStart.x, x.xStart.y, x.xStart.z);
        const btVector3 xTo(xEnd.x, xEnd.y, xEnd.z);
        btCollisionWorld::AllHitsRayResultCallback xResult(xFrom, xTo);
        pxWorld->rayTest(xFrom, xTo, xResult);
        return static_cast<u32>(xResult.m_collisionObjects.size());
    }
    u32 OursBox(u32 u) const
    {
        BoxCount x{&axBoxes[u], 0};
        pxSystem->QueryBox(axBoxes[u], &CountExactBoxHit, &x);
        return x.uHits;
    }
    // Not const, unlike the other queries, because aabbTest is a non-const method of the
    // broadphase held by value here.
    u32 ReferenceBox(u32 u)
    {
        const Kelto_Bounding_Box& b = axBoxes[u];
        ReferenceBoxCount x;
        x.pxSystem = pxSystem;
        x.pxBox = &b;
        xBroadphase.aabbTest(btVector3(b.MinX, b.MinY, b.MinZ), btVector3(b.MaxX, b.MaxY, b.MaxZ), x);
        return x.uHits;
    }
};

// The first benchmark to run builds the scene, including the comparison of all queries, before its
// own timing starts; the other reuses it.
Scene& GetScene()
{
    static std::unique_ptr<Scene> s_pxScene;
    if (!s_pxScene)
        s_pxScene = std::make_unique<Scene>();
    return *s_pxScene;
}

// The hit counts are summed and handed to DoNotOptimize so that the compiler cannot drop queries
// whose results are otherwise unused.
template <class F> double TimeQueries(F&& xQuery)
{
    u32 uHits = 0;
    const double d = Kelto_BenchSeconds([&] {
        for (u32 u = 0; u < NUM_QUERIES; ++u)
            uHits += xQuery(u);
    });
    benchmark::DoNotOptimize(uHits);
    return d;
}

// Zero hits also count as a failure, because two sides that find nothing agree on every query
// without proving anything. On false the caller must return without timing.
bool Checked(benchmark::State& xState, u32 uDisagree, u32 uHits)
{
    if (Kelto_BenchSidesDiffer(uDisagree != 0 || uHits == 0))
    {
        Kelto_BenchCheckFailed(xState, "%u of %u queries disagree (%u hits)", uDisagree, NUM_QUERIES, uHits);
        return false;
    }
    return true;
}

void BM_QueryRay_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (!Checked(xState, xScene.uRayDisagree, xScene.uRayHits))
        return;
    // Both lambdas run the same segments in the same order and return seconds; the hit total comes
    // from our side of the earlier check.
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, xScene.uRayHits, [&] { return TimeQueries([&](u32 u) { return xScene.OursRay(u); }); },
        [&] { return TimeQueries([&](u32 u) { return xScene.ReferenceRay(u); }); });
}

void BM_QueryBox_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (!Checked(xState, xScene.uBoxDisagree, xScene.uBoxHits))
        return;
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, xScene.uBoxHits, [&] { return TimeQueries([&](u32 u) { return xScene.OursBox(u); }); },
        [&] { return TimeQueries([&](u32 u) { return xScene.ReferenceBox(u); }); });
}
} // namespace

BENCHMARK(BM_QueryRay_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QueryBox_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
