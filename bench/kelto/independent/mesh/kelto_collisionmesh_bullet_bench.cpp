// Collision meshes against the reference physics library on the same data.
//
// Step: the narrow phase of one 1/90 s collision pass of 1,000 boxes, half resting on
// and half falling onto a 10,000-triangle floor mesh. Ours walks the mesh BVH for each
// box's bounds, runs the box-triangle separating-axis test and builds the contact
// points. The reference dispatches its box-mesh pairs (btCollisionDispatcher::
// dispatchAllCollisionPairs: its mesh BVH walk, a convex-triangle test per triangle
// and the contact manifold) on the same poses; its broad phase ran once before timing
// and is not timed, as ours has none here. Before timing, the contact sets must agree:
// the same boxes touch the floor in both, and every contact point of the reference
// (kept in its manifold of at most four), taken into the box's own frame, lies within
// CLIP_TOLERANCE of the box that our points span there.
//
// Rays: 100,000 nearest-hit rays against the mesh, against
// btBvhTriangleMeshShape::performRaycast; every hit distance is first checked
// to agree within 1e-4.
//
// The counter "ratio" is our time over the reference time (targets: step 0.5,
// rays 0.8). A row whose check fails makes the program end with a non-zero status.

#include <benchmark/benchmark.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_ccd.h"
#include "tests/support/kelto_test_collisionmesh.h"

namespace
{
const int kColumns = 50;   // 2 m wide cells along x
const int kRows = 100;     // 1 m deep cells along y
const u32 kBoxes = 1000;
const u32 kRays = 100000;
const float kRayLength = 200.0f;
// How far a contact point of the reference may lie outside the region our contact points
// of the same box span, metres: the reference rounds the box and each triangle by its
// default collision margin of 0.04 m, so it finds contact up to 0.08 m beyond the faces
// ours clips against.
const float CLIP_TOLERANCE = 0.1f;

typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point xStart) { return std::chrono::duration<double>(Clock::now() - xStart).count(); }

float FloorHeight(float x, float y) { return 0.05f * std::sin(0.3f * x) * std::cos(0.2f * y); }

struct Pose
{
    Kelto_OBB xBox;
    btTransform xTransform;
};

struct Scene
{
    Kelto_TestMeshData xData;
    Kelto_CollisionMesh xMesh;
    std::vector<Pose> axPoses;
    std::vector<Kelto_Vector_3> axRayOrigins;
    std::vector<Kelto_Vector_3> axRayDirections;

    // The reference world.
    std::vector<btVector3> axBulletVertices;
    std::vector<int> aiBulletIndices;
    std::unique_ptr<btTriangleIndexVertexArray> pxArray;
    std::unique_ptr<btBvhTriangleMeshShape> pxMeshShape;
    std::unique_ptr<btBoxShape> pxBoxShape;
    std::unique_ptr<btDefaultCollisionConfiguration> pxConfiguration;
    std::unique_ptr<btCollisionDispatcher> pxDispatcher;
    std::unique_ptr<btDbvtBroadphase> pxBroadphase;
    std::unique_ptr<btCollisionWorld> pxWorld;
    btCollisionObject xFloorObject;
    std::vector<std::unique_ptr<btCollisionObject>> apxBoxObjects;

    Scene()
    {
        for (int j = 0; j <= kRows; ++j)
            for (int i = 0; i <= kColumns; ++i)
            {
                const float x = -50.0f + 2.0f * static_cast<float>(i);
                const float y = -50.0f + static_cast<float>(j);
                xData.axVertices.push_back(Kelto_Vector_3(x, y, FloorHeight(x, y)));
            }
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kColumns; ++i)
            {
                const u16 a = static_cast<u16>(j * (kColumns + 1) + i);
                const u16 b = static_cast<u16>(a + 1);
                const u16 c = static_cast<u16>(a + kColumns + 1);
                const u16 d = static_cast<u16>(c + 1);
                xData.AddTriangle(a, b, d);
                xData.AddTriangle(a, d, c);
            }
        Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 10));

        // The reference mesh takes the triangles in the order our reader left them.
        for (u32 v = 0; v < xMesh.GetNumberOfVertices(); ++v)
        {
            const Kelto_Vector_3& p = xMesh.GetVertices()[v];
            axBulletVertices.push_back(btVector3(p.x, p.y, p.z));
        }
        for (u32 p = 0; p < xMesh.GetNumberOfPolys(); ++p)
            for (int k = 0; k < 3; ++k)
                aiBulletIndices.push_back(xMesh.GetPolygonArray()[p].m_auIndices[k]);
        pxArray = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(xMesh.GetNumberOfPolys()), aiBulletIndices.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(axBulletVertices.size()), &axBulletVertices[0][0], static_cast<int>(sizeof(btVector3)));
        pxMeshShape = std::make_unique<btBvhTriangleMeshShape>(pxArray.get(), true);
        pxBoxShape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        pxConfiguration = std::make_unique<btDefaultCollisionConfiguration>();
        pxDispatcher = std::make_unique<btCollisionDispatcher>(pxConfiguration.get());
        pxBroadphase = std::make_unique<btDbvtBroadphase>();
        pxWorld = std::make_unique<btCollisionWorld>(pxDispatcher.get(), pxBroadphase.get(), pxConfiguration.get());
        xFloorObject.setCollisionShape(pxMeshShape.get());
        xFloorObject.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        pxWorld->addCollisionObject(&xFloorObject);

        std::mt19937 xRandom(90);
        std::uniform_real_distribution<float> xUnit(0.0f, 1.0f);
        for (u32 u = 0; u < kBoxes; ++u)
        {
            const float x = -47.0f + 3.0f * static_cast<float>(u % 32);
            const float y = -47.0f + 3.0f * static_cast<float>(u / 32);
            const float fYaw = 6.2831853f * xUnit(xRandom);
            // Even boxes rest 1 to 3 cm deep in the floor; odd ones fall, 2 to 20 cm above it.
            const float fGap = (u % 2 == 0) ? -(0.01f + 0.02f * xUnit(xRandom)) : 0.02f + 0.18f * xUnit(xRandom);
            const float z = FloorHeight(x, y) + 0.5f + fGap;
            const float c = std::cos(fYaw), s = std::sin(fYaw);
            Pose xPose;
            xPose.xBox = Kelto_OBB(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(x, y, z),
                                   Kelto_AMatrix3x3(c, -s, 0, s, c, 0, 0, 0, 1));
            xPose.xTransform.setIdentity();
            xPose.xTransform.setOrigin(btVector3(x, y, z));
            xPose.xTransform.setBasis(btMatrix3x3(c, -s, 0, s, c, 0, 0, 0, 1));
            axPoses.push_back(xPose);
            auto pxObject = std::make_unique<btCollisionObject>();
            pxObject->setCollisionShape(pxBoxShape.get());
            pxObject->setWorldTransform(xPose.xTransform);
            pxWorld->addCollisionObject(pxObject.get());
            apxBoxObjects.push_back(std::move(pxObject));
        }

        for (u32 u = 0; u < kRays; ++u)
        {
            axRayOrigins.push_back(Kelto_Vector_3(-45.0f + 90.0f * xUnit(xRandom), -45.0f + 90.0f * xUnit(xRandom),
                                                  5.0f + 15.0f * xUnit(xRandom)));
            Kelto_Vector_3 d(xUnit(xRandom) - 0.5f, xUnit(xRandom) - 0.5f, -0.3f - 0.7f * xUnit(xRandom));
            d.Normalise();
            axRayDirections.push_back(d);
        }
    }

    ~Scene()
    {
        for (auto& pxObject : apxBoxObjects)
            pxWorld->removeCollisionObject(pxObject.get());
        pxWorld->removeCollisionObject(&xFloorObject);
    }

    // One collision pass of every box against the mesh; the number of contact points.
    u32 KeltoStep() const
    {
        u32 uPoints = 0;
        KeltoContacts([&uPoints](u32, const Kelto_AVector3*, const Kelto_AVector3*, u32 uCount) { uPoints += uCount; });
        return uPoints;
    }

    // Calls fnContact (box index, points on the box, points on the triangle, count) for each
    // box-triangle contact.
    template <class F> void KeltoContacts(F fnContact) const
    {
        const Kelto_StaticBVH& xBVH = xMesh.GetBVH();
        const Kelto_StaticBVH_Node* pxNodes = xBVH.GetNodes();
        const Kelto_Vector_3* pxVertices = xMesh.GetVertices();
        const Kelto_CollisionMesh_Polygon* pxPolygons = xMesh.GetPolygonArray();
        Kelto_AVector3 axOnBox[KELTO_PHYSICS_MAX_CONTACT_POINTS];
        Kelto_AVector3 axOnTriangle[KELTO_PHYSICS_MAX_CONTACT_POINTS];
        for (u32 uBox = 0; uBox < axPoses.size(); ++uBox)
        {
            const Pose& xPose = axPoses[uBox];
            Kelto_Bounding_Box xBounds;
            xPose.xBox.GetBounds(xBounds);
            Kelto_StaticBVH_SplatBox xSplat;
            Kelto_StaticBVH::SplatQueryBox(xSplat, xBounds);
            u32 auStack[Kelto_CollisionMesh::RAY_STACK_SIZE];
            u32 uTop = 0;
            auStack[uTop++] = 0;
            while (uTop)
            {
                const Kelto_StaticBVH_Node& xNode = pxNodes[auStack[--uTop]];
                const u32 uMask = Kelto_StaticBVH::OverlapChildren(xNode, xSplat);
                for (int j = 0; j < 4; ++j)
                {
                    if (!(uMask & (1u << j)))
                        continue;
                    if (xNode.IsChildInner(j))
                    {
                        auStack[uTop++] = xNode.GetChildIndex(j);
                        continue;
                    }
                    const u32 uFirst = xNode.GetChildIndex(j);
                    for (u32 p = uFirst; p < uFirst + xNode.GetChildItemCount(j); ++p)
                    {
                        const u16* puIndices = pxPolygons[p].m_auIndices;
                        const Kelto_Physics_Triangle xTriangle(pxVertices[puIndices[0]], pxVertices[puIndices[1]],
                                                               pxVertices[puIndices[2]]);
                        float fDepth;
                        Kelto_AVector3 n;
                        if (Kelto_Physics_CCD_BoxTrianglePenetration(xPose.xBox, xTriangle, fDepth, n))
                            fnContact(uBox, axOnBox, axOnTriangle,
                                      Kelto_Physics_CCD_GetBoxTriangleContactPoints(axOnBox, axOnTriangle, xPose.xBox,
                                                                                    xTriangle, n));
                    }
                }
            }
        }
    }

    // The reference's narrow phase over the pairs its broad phase found.
    u32 BulletStep() const
    {
        pxDispatcher->dispatchAllCollisionPairs(pxWorld->getPairCache(), pxWorld->getDispatchInfo(),
                                                pxDispatcher.get());
        return BulletPoints();
    }

    u32 BulletPoints() const
    {
        u32 uPoints = 0;
        for (int i = 0; i < pxDispatcher->getNumManifolds(); ++i)
        {
            const btPersistentManifold* pxManifold = pxDispatcher->getManifoldByIndexInternal(i);
            for (int k = 0; k < pxManifold->getNumContacts(); ++k)
                if (pxManifold->getContactPoint(k).getDistance() <= 0.0f)
                    ++uPoints;
        }
        return uPoints;
    }

    // Whether the two contact sets agree (see the top); says how they differ when not.
    bool ContactsAgree() const
    {
        pxWorld->performDiscreteCollisionDetection();
        std::vector<std::vector<Kelto_AVector3>> aaxOurs(axPoses.size());
        KeltoContacts([&aaxOurs](u32 uBox, const Kelto_AVector3* axOnBox, const Kelto_AVector3* axOnTriangle, u32 uCount) {
            for (u32 k = 0; k < uCount; ++k)
                aaxOurs[uBox].push_back((axOnBox[k] + axOnTriangle[k]) * 0.5f);
        });
        std::vector<std::vector<Kelto_AVector3>> aaxReference(axPoses.size());
        for (int i = 0; i < pxDispatcher->getNumManifolds(); ++i)
        {
            const btPersistentManifold* pxManifold = pxDispatcher->getManifoldByIndexInternal(i);
            const btCollisionObject* pxBox =
                pxManifold->getBody0() == &xFloorObject ? pxManifold->getBody1() : pxManifold->getBody0();
            u32 uBox = 0;
            while (uBox < apxBoxObjects.size() && apxBoxObjects[uBox].get() != pxBox)
                ++uBox;
            if (uBox == apxBoxObjects.size())
                continue;
            for (int k = 0; k < pxManifold->getNumContacts(); ++k)
            {
                const btManifoldPoint& xPoint = pxManifold->getContactPoint(k);
                if (xPoint.getDistance() > 0.0f)
                    continue;
                const btVector3 m = (xPoint.getPositionWorldOnA() + xPoint.getPositionWorldOnB()) * 0.5f;
                aaxReference[uBox].push_back(Kelto_AVector3(m.x(), m.y(), m.z()));
            }
        }
        // In each box's own frame, every reference point must lie within the tolerance of the
        // region our points span: the reference keeps one point per triangle it meets (the
        // deepest) and then four of them, ours clips the box face against each triangle.
        u32 uTouching = 0;
        float fWorst = 0.0f;
        for (u32 uBox = 0; uBox < axPoses.size(); ++uBox)
        {
            if (aaxOurs[uBox].empty() != aaxReference[uBox].empty())
            {
                std::fprintf(stderr, "box %u: %zu contact points against the reference's %zu\n", uBox,
                             aaxOurs[uBox].size(), aaxReference[uBox].size());
                return false;
            }
            if (aaxOurs[uBox].empty())
                continue;
            ++uTouching;
            const btTransform& t = axPoses[uBox].xTransform;
            btVector3 xLow(1e30f, 1e30f, 1e30f), xHigh(-1e30f, -1e30f, -1e30f);
            for (const Kelto_AVector3& o : aaxOurs[uBox])
            {
                const btVector3 l = t.invXform(btVector3(o.x, o.y, o.z));
                xLow.setMin(l);
                xHigh.setMax(l);
            }
            for (const Kelto_AVector3& r : aaxReference[uBox])
            {
                const btVector3 l = t.invXform(btVector3(r.x, r.y, r.z));
                for (int k = 0; k < 3; ++k)
                    fWorst = std::max(fWorst, std::max(xLow[k] - l[k], l[k] - xHigh[k]));
            }
        }
        std::printf("collision step: %u boxes touch the floor in both; every reference point within %.4f m of the "
                    "region of ours (tolerance %.2f m)\n",
                    uTouching, static_cast<double>(fWorst), static_cast<double>(CLIP_TOLERANCE));
        return uTouching > 0 && fWorst <= CLIP_TOLERANCE;
    }

    float KeltoRay(u32 u) const
    {
        Kelto_LOS_InputData xInput;
        std::memset(static_cast<void*>(&xInput), 0, sizeof xInput);
        xInput.m_xStart = axRayOrigins[u];
        xInput.m_xDirection = axRayDirections[u];
        xInput.m_fInitialMaximumRange = kRayLength;
        Kelto_LOS_Result xResult;
        std::memset(static_cast<void*>(&xResult), 0, sizeof xResult);
        xResult.m_fDistanceToIntersection = kRayLength;
        Kelto_Matrix_3x3 xIdentity;
        xIdentity.SetIdentity();
        return xMesh.RayTest(Kelto_Vector_3(0, 0, 0), xIdentity, xInput, xResult) ? xResult.m_fDistanceToIntersection
                                                                                   : -1.0f;
    }

    struct NearestHit : public btTriangleRaycastCallback
    {
        NearestHit(const btVector3& xFrom, const btVector3& xTo) : btTriangleRaycastCallback(xFrom, xTo) {}
        btScalar reportHit(const btVector3&, btScalar fFraction, int, int) override
        {
            if (fFraction < m_fNearest)
                m_fNearest = fFraction;
            return fFraction;
        }
        btScalar m_fNearest = 2.0f;
    };

    float BulletRay(u32 u) const
    {
        const Kelto_Vector_3& o = axRayOrigins[u];
        const Kelto_Vector_3 e = o + axRayDirections[u] * kRayLength;
        const btVector3 xFrom(o.x, o.y, o.z), xTo(e.x, e.y, e.z);
        NearestHit xHit(xFrom, xTo);
        pxMeshShape->performRaycast(&xHit, xFrom, xTo);
        return xHit.m_fNearest <= 1.0f ? xHit.m_fNearest * kRayLength : -1.0f;
    }
};

Scene& GetScene()
{
    static Scene s_xScene;
    return s_xScene;
}

void Report(benchmark::State& rxState, double dKelto, double dBullet, double dOps)
{
    rxState.counters["kelto_ns"] = dKelto * 1e9 / dOps;
    rxState.counters["bullet_ns"] = dBullet * 1e9 / dOps;
    rxState.counters["ratio"] = dBullet > 0.0 ? dKelto / dBullet : 0.0;
}

void BM_CollisionStep_vs_Bullet(benchmark::State& rxState)
{
    const Scene& xScene = GetScene();
    static const bool s_bAgree = xScene.ContactsAgree();
    if (Kelto_BenchSidesDiffer(!s_bAgree))
    {
        Kelto_BenchCheckFailed(rxState, "the contact sets differ beyond the clip tolerance");
        return;
    }
    const u32 uKeltoPoints = xScene.KeltoStep();
    const u32 uBulletPoints = xScene.BulletPoints();
    double dKelto = 0.0, dBullet = 0.0, dOps = 0.0;
    for (auto _ : rxState)
    {
        Clock::time_point xStart = Clock::now();
        benchmark::DoNotOptimize(xScene.KeltoStep());
        dKelto += Seconds(xStart);
        xStart = Clock::now();
        benchmark::DoNotOptimize(xScene.BulletStep());
        dBullet += Seconds(xStart);
        dOps += 1.0;
    }
    Report(rxState, dKelto, dBullet, dOps);
    rxState.counters["kelto_points"] = uKeltoPoints;
    rxState.counters["bullet_points"] = uBulletPoints;
}
BENCHMARK(BM_CollisionStep_vs_Bullet)->Unit(benchmark::kMillisecond);

void BM_MeshRays_vs_Bullet(benchmark::State& rxState)
{
    const Scene& xScene = GetScene();
    u32 uHits = 0;
    float fWorst = 0.0f;
    for (u32 u = 0; u < kRays; ++u)
    {
        const float fOurs = xScene.KeltoRay(u);
        const float fTheirs = xScene.BulletRay(u);
        if (Kelto_BenchSidesDiffer((fOurs < 0.0f) != (fTheirs < 0.0f)))
        {
            Kelto_BenchCheckFailed(rxState, "ray %u: hit and miss disagree", u);
            return;
        }
        if (fOurs >= 0.0f)
        {
            ++uHits;
            fWorst = std::max(fWorst, std::fabs(fOurs - fTheirs));
        }
    }
    if (Kelto_BenchSidesDiffer(fWorst > 1e-4f || uHits == 0))
    {
        Kelto_BenchCheckFailed(rxState, "hit distances disagree by up to %g", static_cast<double>(fWorst));
        return;
    }
    double dKelto = 0.0, dBullet = 0.0, dOps = 0.0;
    for (auto _ : rxState)
    {
        Clock::time_point xStart = Clock::now();
        for (u32 u = 0; u < kRays; ++u)
            benchmark::DoNotOptimize(xScene.KeltoRay(u));
        dKelto += Seconds(xStart);
        xStart = Clock::now();
        for (u32 u = 0; u < kRays; ++u)
            benchmark::DoNotOptimize(xScene.BulletRay(u));
        dBullet += Seconds(xStart);
        dOps += kRays;
    }
    Report(rxState, dKelto, dBullet, dOps);
    rxState.counters["hits"] = uHits;
    rxState.counters["worst_difference"] = fWorst;
}
BENCHMARK(BM_MeshRays_vs_Bullet)->Unit(benchmark::kMillisecond);
} // namespace

KELTO_BENCH_MAIN()
