// A player's shot of a slot-0 rifle over a seeded 100,000-triangle terrain: the
// weapon's whole trace (its bullet steps bent by gravity, one line of sight each)
// against the reference library's collision world casting the same segments at a
// triangle-mesh BVH. Before timing, every segment must hit or miss alike in both,
// at fractions within 1e-4. "ratio_to_reference" is reference time / our time;
// the target is 1.0.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "bench/kelto/independent/physics/kelto_physics_bullet_bench_support.h"
#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/support/kelto_test_physicsenvironment.h"

namespace
{
// Fires one recorded shot and uses its segments as the work list for the reference, so that both
// sides trace the same path over the same triangles. Scene loads the terrain into the engine's
// environment and into a Bullet mesh, installs a shot world that answers each query from the
// static world, and fires the rifle once with recording on. CheckAgreement replays the segments
// and aborts on a mismatch before a benchmark starts its timed loop. From then on pxRecord stays
// null and the segment list no longer changes.
const u32 GRID_X = 1000;
const u32 GRID_Z = 50; // 1000 x 50 cells, two triangles each: 100,000 triangles
const u32 OWNER = 5602;
const u32 RIFLE = 0x51A70093;
const u32 uKEY_ITEM_TYPE = 0x51DDE356;
const u32 uKEY_PENETRATION = 0x0FB40045;
const u32 uKEY_MUZZLE_SPEED = 0xDA28923E;
const u32 uKEY_AMMO_TYPE = 0xA2AC3708;
// Used twice: as the hash of the ammo blueprint and as the value the rifle's blueprint gives for
// uKEY_AMMO_TYPE. The two must match for the rifle to name these rounds.
const u32 AMMO = 0x51A70095;
const u32 uAMMO_BLUEPRINT_TYPE = 0x2D6282F8;
const u32 uKEY_AMMO_MAX = 0x28B065EF;
const u32 uKEY_AMMO_DRIFT = 0xE089C9DF;
const u32 uKEY_AMMO_GRAVITY = 0x5390C70C;

// One query of the shot. The end point is rebuilt as xFrom + xDirection * fLength, so xDirection
// has to be of unit length for the fractions of both sides to mean the same.
struct Segment
{
    Kelto_Vector_3 xFrom;
    Kelto_Vector_3 xDirection;
    float fLength;
    float fFraction; // of the length, -1 for a miss
};

class PlayerOwner : public Talmor_Inventory_Owner
{
public:
    u32 GetInventoryOwnerGuid() const override { return OWNER; }
    // Non-null, but a bare address with no object behind it: code that the shot reaches may
    // compare it with null and must not read through it.
    Kelto_Entity_Client* GetInventoryClientEntity() override { return reinterpret_cast<Kelto_Entity_Client*>(0x10); }
    bool IsInventoryOwnerActor() const override { return true; }
    bool IsInventoryOwnerPlayerControlled() const override { return true; }
};

// The static world alone, as the shot meets it over open terrain; records the segments when asked.
class TerrainWorld : public Talmor_RangedWeapon_ShotWorld
{
public:
    void QueryWorldAndEntities(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override
    {
        rxResult = *Kelto_LOS::QueryWorld(xInput);
        // A hit is stored as distance over range, the scale of Bullet's hit fraction: 3 units into
        // a 12-unit step gives 0.25. A miss stores -1 and leaves the distance unread, so a hit
        // right at the start, 0, stays distinct from a miss.
        if (pxRecord)
            pxRecord->push_back({xInput.m_xStart, xInput.m_xDirection, xInput.m_fInitialMaximumRange,
                                 rxResult.m_bHitWorld ? rxResult.m_fDistanceToIntersection / xInput.m_fInitialMaximumRange
                                                      : -1.0f});
    }
    // Gives the same view whatever guid is asked for. The terrain covers x from 0 to 1000 and z
    // from 0 to 50 with heights up to 3, so this position lies above it near one end, with the
    // long side ahead along +x.
    Talmor_RangedWeapon_OwnerView GetOwnerView(u32) override
    {
        Talmor_RangedWeapon_OwnerView xView;
        xView.bClientActor = true;
        xView.bPlayerControlled = true;
        xView.xPosition = Kelto_Vector_3(2.0f, 8.0f, 25.0f);
        xView.xForward = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        return xView;
    }
    std::vector<Segment>* pxRecord = nullptr;
};

struct Scene
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    Kelto_BenchReferenceMesh xReferenceMesh;
    // Bullet's world keeps pointers to its parts without owning them, and members are built in the
    // order they are declared, so the configuration, dispatcher and broadphase must stay above
    // xWorld. Likewise xOwner stands above xSystem, which takes its address.
    btDefaultCollisionConfiguration xConfiguration;
    btCollisionDispatcher xDispatcher{&xConfiguration};
    btDbvtBroadphase xBroadphase;
    btCollisionWorld xWorld{&xDispatcher, &xBroadphase, &xConfiguration};
    btCollisionObject xTerrain;
    TerrainWorld xShotWorld;
    PlayerOwner xOwner;
    Talmor_Inventory_System xSystem{&xOwner};
    Talmor_Inventory_Group* pxGroup = nullptr;
    Talmor_InventoryWeapon_RangedWeapon* pxWeapon = nullptr;
    Kelto_Vector_3 xAim;
    std::vector<Segment> axSegments;

    Scene()
    {
        Kelto_Platform_RecordMainThread();
        Kelto_Assert_IgnoreAll(true);
        Kelto_BenchRandom xRandom(0x51A70093u);
        // Makes 1001 x 51 = 51,051 vertices with x running fastest; the index arithmetic below
        // depends on that order.
        for (u32 z = 0; z <= GRID_Z; ++z)
            for (u32 x = 0; x <= GRID_X; ++x)
                axVertices.push_back(Kelto_Vector_3(static_cast<float>(x), xRandom.Range(0.0f, 3.0f), static_cast<float>(z)));
        const u32 uRow = GRID_X + 1;
        for (u32 z = 0; z < GRID_Z; ++z)
            for (u32 x = 0; x < GRID_X; ++x)
            {
                // With z = 1 and x = 2 these are 1003, 1004, 2004 and 2005. Both triangles of a
                // cell are listed with their right-hand normals towards +y; one common order
                // matters because ReferenceSegment drops triangles met from behind.
                const u32 p00 = z * uRow + x, p10 = p00 + 1, p01 = p00 + uRow, p11 = p01 + 1;
                axPolys.push_back(Kelto_TestTriangle(p00, p01, p10));
                axPolys.push_back(Kelto_TestTriangle(p10, p01, p11));
            }
        if (!Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices, true)))
        {
            std::fprintf(stderr, "the environment did not load\n");
            std::abort();
        }
        // Takes the same polygon and vertex lists as the engine's environment, so both sides hold
        // the same triangles. xTerrain only borrows the shape, which has to live as long as it
        // does.
        xReferenceMesh.Build(axPolys, axVertices, false);
        xTerrain.setCollisionShape(xReferenceMesh.pxShape.get());
        xWorld.addCollisionObject(&xTerrain);
        xWorld.updateAabbs();

        Talmor_RangedWeapon_ShotWorld::Set(&xShotWorld);
        xSystem.SetMaster();
        pxGroup = new Talmor_Inventory_Group(&xSystem, Talmor_Inventory_System::uGROUP_WEAPON,
                                             Talmor_Inventory_Group::KIND_WEAPONS);
        using kelto_attachment_test::Param;
        // A slot-0 rifle that penetrates: its shot takes every step the path allows until it hits.
        // Its rounds fall with gravity 10 and do not drift.
        kelto_attachment_test::AddBlueprint(uAMMO_BLUEPRINT_TYPE, AMMO,
                                            {Param::FloatKey(uKEY_AMMO_MAX, 100.0f), Param::FloatKey(uKEY_AMMO_DRIFT, 0.0f),
                                             Param::FloatKey(uKEY_AMMO_GRAVITY, 10.0f)});
        kelto_attachment_test::AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, RIFLE,
                                            {Param{uKEY_ITEM_TYPE, 'i', 0, 1, 0.0f}, Param::FloatKey(uKEY_PENETRATION, 100.0f),
                                             Param::FloatKey(uKEY_MUZZLE_SPEED, 300.0f), Param::HashKey(uKEY_AMMO_TYPE, AMMO)});
        pxWeapon = Talmor_InventoryWeapon_RangedWeapon::Create(pxGroup, RIFLE);
        // Slightly down: the gravity of 10 is added, so the bullet dips towards the terrain over the
        // first few steps.
        xAim = Kelto_Vector_3(1.0f, -0.04f, 0.0f);
        // The -0.04 makes the vector slightly longer than 1, about 1.0008. On this slope alone,
        // coming down from the owner's height of 8 to the terrain's top at 3 would take 125 units
        // along x.
        xAim.Normalise();
        // Recording covers this one shot. Left on, each timed FireBullet would append its segments
        // again, which would cost our side time and lengthen the list that the reference has to
        // cast.
        xShotWorld.pxRecord = &axSegments;
        pxWeapon->FireBullet(xAim);
        xShotWorld.pxRecord = nullptr;
    }
};

Scene& GetScene()
{
    // Not deleted on purpose of lifetime: the installed shot world, the Bullet objects and the
    // weapon keep their addresses until the process ends.
    static Scene* s_pxScene = new Scene;
    return *s_pxScene;
}

float ReferenceSegment(btCollisionWorld& xWorld, const Segment& x)
{
    const Kelto_Vector_3 xEnd = x.xFrom + x.xDirection * x.fLength;
    const btVector3 xFrom(x.xFrom.x, x.xFrom.y, x.xFrom.z);
    const btVector3 xTo(xEnd.x, xEnd.y, xEnd.z);
    btCollisionWorld::ClosestRayResultCallback xCallback(xFrom, xTo);
    xCallback.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    xWorld.rayTest(xFrom, xTo, xCallback);
    // The fraction is measured from xFrom to xTo, so it can be set directly against fFraction, and
    // -1 marks a miss on both sides.
    return xCallback.hasHit() ? xCallback.m_closestHitFraction : -1.0f;
}

void CheckAgreement()
{
    // All three benchmarks call this, and the library may call a benchmark more than once; the
    // flag lets one comparison serve them all.
    static bool s_bChecked = false;
    if (s_bChecked)
        return;
    s_bChecked = true;
    Scene& xScene = GetScene();
    u32 uHits = 0;
    for (const Segment& x : xScene.axSegments)
    {
        const float b = ReferenceSegment(xScene.xWorld, x);
        // The signs are compared first, to tell a hit from a miss, then the distance. 0.25 against
        // 0.25005 passes and 0.25 against 0.2502 aborts; two misses are both -1 and pass.
        if (Kelto_BenchSidesDiffer((x.fFraction < 0.0f) != (b < 0.0f) || std::fabs(x.fFraction - b) > 1e-4f))
        {
            std::fprintf(stderr, "CHECK FAILED: segments disagree: %.7f against %.7f\n",
                         static_cast<double>(x.fFraction), static_cast<double>(b));
            std::abort();
        }
        uHits += x.fFraction >= 0.0f;
    }
    std::printf("a shot of %zu segments, %u hitting; both agree\n", xScene.axSegments.size(), uHits);
}

double g_dOurs = 0.0;
double g_dReference = 0.0;

void BM_OurShot(benchmark::State& xState)
{
    CheckAgreement();
    Scene& xScene = GetScene();
    for (auto _ : xState)
        xScene.pxWeapon->FireBullet(xScene.xAim);
    // Rate and invert together give seconds per iteration, here one shot: 1,000 iterations in
    // 0.002 s read as 2 microseconds.
    xState.counters["per_shot"] = benchmark::Counter(static_cast<double>(xState.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReferenceSegments(benchmark::State& xState)
{
    CheckAgreement();
    Scene& xScene = GetScene();
    // One iteration casts all segments of the recorded shot, so per_shot here stands for the same
    // path as in BM_OurShot.
    for (auto _ : xState)
        for (const Segment& x : xScene.axSegments)
            benchmark::DoNotOptimize(ReferenceSegment(xScene.xWorld, x));
    xState.counters["per_shot"] = benchmark::Counter(static_cast<double>(xState.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Both timed back to back in one run, so that the ratio compares like with like.
void BM_Ratio(benchmark::State& xState)
{
    CheckAgreement();
    Scene& xScene = GetScene();
    // Enough rounds between two clock readings that the cost of the readings hardly shows.
    const int iRounds = 2000;
    for (auto _ : xState)
    {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < iRounds; ++i)
            xScene.pxWeapon->FireBullet(xScene.xAim);
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < iRounds; ++i)
            for (const Segment& x : xScene.axSegments)
                benchmark::DoNotOptimize(ReferenceSegment(xScene.xWorld, x));
        const auto t2 = std::chrono::steady_clock::now();
        // Assigned, not added: each iteration replaces the times of the one before, so of the
        // three iterations only the last one sets the ratio.
        g_dOurs = std::chrono::duration<double>(t1 - t0).count();
        g_dReference = std::chrono::duration<double>(t2 - t1).count();
    }
    // Reference over ours, so a higher value is better for our side: 0.03 s against 0.02 s gives
    // 1.5.
    xState.counters["ratio_to_reference"] = g_dOurs > 0.0 ? g_dReference / g_dOurs : 0.0;
}
} // namespace

BENCHMARK(BM_OurShot);
BENCHMARK(BM_ReferenceSegments);
BENCHMARK(BM_Ratio)->Iterations(3);
