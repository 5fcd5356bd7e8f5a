// A 500-volume group read with its prebuilt box tree against the reference library's dynamic
// tree (btDbvt) over the same volume boxes, each leaf it reaches running the same exact
// volume test: 100,000 seeded ContainsPoint queries and 100,000 IntersectsOBB queries. Before
// timing, both must give the same answer to every query. "ours_to_reference" is our time /
// reference time (the target is at most 0.8).
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
const u32 NUM_VOLUMES = 500;
const u32 NUM_QUERIES = 100000;

// Receives the leaves whose boxes overlap the query and runs the exact volume test on each until
// one succeeds. The caller must set the group and point and clear bFound before the walk, as
// nothing here initialises them.
struct PointCollide : btDbvt::ICollide
{
    const Kelto_VolumeGroup* pxGroup;
    Kelto_Vector_3 p;
    bool bFound;
    void Process(const btDbvtNode* pxLeaf) override
    {
        // The tree walk has no way to stop early, so after a hit the remaining leaves are still
        // visited but skip the costly exact test.
        if (bFound)
            return;
        // The leaf's data pointer carries a volume index, not an address. It must never be
        // dereferenced, only cast back.
        const u32 u = static_cast<u32>(reinterpret_cast<std::intptr_t>(pxLeaf->data));
        bFound = pxGroup->GetVolume(u)->ContainsPoint(p);
    }
};

// The same scheme for box queries. The box is held by pointer, so it must outlive the walk;
// ReferenceOBB points it at an element of axBoxes, which no longer grows by then.
struct OBBCollide : btDbvt::ICollide
{
    const Kelto_VolumeGroup* pxGroup;
    const Kelto_OBB* pxBox;
    bool bFound;
    void Process(const btDbvtNode* pxLeaf) override
    {
        if (bFound)
            return;
        const u32 u = static_cast<u32>(reinterpret_cast<std::intptr_t>(pxLeaf->data));
        bFound = pxGroup->GetVolume(u)->IntersectsOBB(*pxBox);
    }
};

// The order of construction matters: the group is loaded first, the reference tree is filled from
// the loaded group, and only then are the queries made and compared. Both sides therefore test the
// same volume objects.
struct Scene
{
    Kelto_VolumeGroup xGroup;
    btDbvt xReference;
    std::vector<Kelto_Vector_3> axPoints;
    std::vector<Kelto_OBB> axBoxes;
    std::vector<Kelto_Bounding_Box> axBoxBounds;
    bool bBuilt = false;
    u32 uPointDisagree = 0;
    u32 uOBBDisagree = 0;
    u32 uPointHits = 0;
    u32 uOBBHits = 0;

    Scene()
    {
        Kelto_BenchRandom xRandom(0x97531ECAu);
        std::vector<Kelto_Volume*> apxVolumes;
        for (u32 u = 0; u < NUM_VOLUMES; ++u)
        {
            const Kelto_Vector_3 c(xRandom.Range(-100, 100), xRandom.Range(-20, 20), xRandom.Range(-100, 100));
            Kelto_Quat q;
            q.FromAxisAngle(xRandom.Range(0.0f, 6.2831853f), Kelto_Vector_3(0.0f, 1.0f, 0.0f));
            // Odd volumes are left unturned. As the shape goes by u % 3, both kinds occur for
            // cuboids (0 turned, 3 not) and for cylinders (2 turned, 5 not). The angle is drawn
            // either way, so the random sequence does not depend on this choice.
            if (u % 2)
                q.SetIdentity();
            const float s = xRandom.Range(1.0f, 6.0f);
            switch (u % 3)
            {
            case 0:
                // The cuboid is 2s wide in x and z but always 4 high, so s = 6 gives 12 by 4 by 12
                // before the turn.
                apxVolumes.push_back(
                    new Kelto_Volume_Cuboid(Kelto_Bounding_Box(c.x - s, c.x + s, c.y - 2, c.y + 2, c.z - s, c.z + s), q));
                break;
            case 1:
            {
                Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere;
                pxSphere->SetPosition(c);
                pxSphere->SetRadius(s);
                apxVolumes.push_back(pxSphere);
                break;
            }
            default:
                apxVolumes.push_back(new Kelto_Volume_Cylinder(c, q, s * 0.5f, 2.0f * s));
                break;
            }
        }
        // The builder sees only boxes and centres, in the order of apxVolumes.
        std::vector<Kelto_Bounding_Box> axVolumeBoxes(NUM_VOLUMES);
        std::vector<Kelto_Vector_3> axCentres(NUM_VOLUMES);
        for (u32 u = 0; u < NUM_VOLUMES; ++u)
        {
            apxVolumes[u]->GetBoundingBox(axVolumeBoxes[u]);
            axCentres[u] = axVolumeBoxes[u].GetCentre();
        }
        Kelto_LBAABB_Tree xBuilder(NUM_VOLUMES, axVolumeBoxes.data(), axCentres.data());
        Kelto_Chunk_Memory_Stream xOut(1024, true);
        xOut << 1u << 1u << NUM_VOLUMES;
        for (u32 u = 0; u < NUM_VOLUMES; ++u)
        {
            // Volumes are written in the order of the leaf table, so that the tree's leaves and
            // the stored volumes line up. If the table's first entry is 37, volume 37 is written
            // first. Writing them in creation order would pair leaves with the wrong volumes.
            const Kelto_Volume* pxVolume = apxVolumes[xBuilder.GetLeafTable()[u]];
            xOut << static_cast<int>(pxVolume->GetClassification());
            pxVolume->Write(xOut);
        }
        xBuilder.GetRunTimeTree()->WriteToChunkStream(xOut, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        // The volumes are now in the stream, and the group under test is made from that, so the
        // originals can go.
        for (Kelto_Volume* pxVolume : apxVolumes)
            delete pxVolume;
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        // The tree is asked for only after a successful read. Checked refuses to time anything
        // when this is false, so a group without a tree is not measured by mistake.
        bBuilt = xGroup.Read(xIn) && xGroup.HasVolumeTree();

        for (u32 u = 0; u < NUM_VOLUMES; ++u)
        {
            Kelto_Bounding_Box b;
            // The boxes come from the loaded group, not from axVolumeBoxes, because writing in
            // leaf order changed the numbering. The index stored in each leaf must be the one
            // GetVolume expects.
            xGroup.GetVolume(u)->GetBoundingBox(b);
            xReference.insert(btDbvtVolume::FromMM(btVector3(b.MinX, b.MinY, b.MinZ), btVector3(b.MaxX, b.MaxY, b.MaxZ)),
                              reinterpret_cast<void*>(static_cast<std::intptr_t>(u)));
        }
        // Rebuilds the tree from its leaves as a whole instead of keeping the shape left by
        // one-by-one insertion. It has to follow the last insert to cover the full set.
        xReference.optimizeTopDown();

        for (u32 u = 0; u < NUM_QUERIES; ++u)
        {
            // The ranges reach a little past those of the volume centres (105 against 100, 22
            // against 20), so some queries fall at the outer edge of the group.
            const Kelto_Vector_3 p(xRandom.Range(-105, 105), xRandom.Range(-22, 22), xRandom.Range(-105, 105));
            axPoints.push_back(p);
            Kelto_Quat q;
            // The axis is already of unit length: 0.36 + 0.64 = 1.
            q.FromAxisAngle(xRandom.Range(0.0f, 6.2831853f), Kelto_Vector_3(0.6f, 0.0f, 0.8f));
            Kelto_Matrix_3x3 m;
            q.ToMatrix(m);
            const Kelto_OBB xBox(Kelto_AVector3(xRandom.Range(0.2f, 2.0f), xRandom.Range(0.2f, 2.0f),
                                                xRandom.Range(0.2f, 2.0f)),
                                 Kelto_AVector3(p), Kelto_AMatrix3x3(m));
            axBoxes.push_back(xBox);
            Kelto_Bounding_Box b;
            // The bounds are worked out here once, so the reference side is not charged for them
            // during timing.
            xBox.GetBounds(b);
            axBoxBounds.push_back(b);
        }
        for (u32 u = 0; u < NUM_QUERIES; ++u)
        {
            const bool bPoint = OursPoint(u);
            const bool bOBB = OursOBB(u);
            // Disagreements are counted query by query, so two opposite errors cannot cancel as
            // they would in a comparison of hit totals.
            uPointDisagree += bPoint != ReferencePoint(u);
            uOBBDisagree += bOBB != ReferenceOBB(u);
            uPointHits += bPoint;
            uOBBHits += bOBB;
        }
    }

    bool OursPoint(u32 u) const { return xGroup.ContainsPoint(axPoints[u]); }
    bool OursOBB(u32 u) const { return xGroup.IntersectsOBB(axBoxes[u]); }
    bool ReferencePoint(u32 u) const
    {
        PointCollide xCollide;
        xCollide.pxGroup = &xGroup;
        xCollide.p = axPoints[u];
        xCollide.bFound = false;
        const btVector3 p(axPoints[u].x, axPoints[u].y, axPoints[u].z);
        // A point query is a box of zero size, with the same corner given as minimum and maximum.
        xReference.collideTV(xReference.m_root, btDbvtVolume::FromMM(p, p), xCollide);
        return xCollide.bFound;
    }
    // The tree walk uses the axis-aligned bounds of the turned box, so it can reach volumes that
    // the box itself misses. The exact test in Process rejects those.
    bool ReferenceOBB(u32 u) const
    {
        OBBCollide xCollide;
        xCollide.pxGroup = &xGroup;
        xCollide.pxBox = &axBoxes[u];
        xCollide.bFound = false;
        const Kelto_Bounding_Box& b = axBoxBounds[u];
        xReference.collideTV(xReference.m_root,
                             btDbvtVolume::FromMM(btVector3(b.MinX, b.MinY, b.MinZ), btVector3(b.MaxX, b.MaxY, b.MaxZ)),
                             xCollide);
        return xCollide.bFound;
    }
};

// Both benchmarks share this one scene, so they run on the same group and the second does not pay
// for building it again.
Scene& GetScene()
{
    static std::unique_ptr<Scene> s_pxScene;
    if (!s_pxScene)
        s_pxScene = std::make_unique<Scene>();
    return *s_pxScene;
}

template <class F> double TimeQueries(F&& xQuery)
{
    u32 uHits = 0;
    const double d = Kelto_BenchSeconds([&] {
        for (u32 u = 0; u < NUM_QUERIES; ++u)
            uHits += xQuery(u) ? 1u : 0u;
    });
    benchmark::DoNotOptimize(uHits);
    return d;
}

// Shared gate for both benchmarks; a false result means the failure has been reported and the
// caller must return without timing.
bool Checked(benchmark::State& xState, u32 uDisagree, u32 uHits)
{
    const Scene& xScene = GetScene();
    if (!xScene.bBuilt)
    {
        Kelto_BenchCheckFailed(xState, "the group did not load with its tree");
        return false;
    }
    // Zero hits or 100,000 hits also count as failure: a side that gave one constant answer would
    // then agree without having been tested.
    if (Kelto_BenchSidesDiffer(uDisagree != 0 || uHits == 0 || uHits == NUM_QUERIES))
    {
        Kelto_BenchCheckFailed(xState, "%u of %u queries disagree (%u hits)", uDisagree, NUM_QUERIES, uHits);
        return false;
    }
    return true;
}

void BM_ContainsPoint_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (!Checked(xState, xScene.uPointDisagree, xScene.uPointHits))
        return;
    // Each outer lambda runs the full set of 100,000 queries and returns the seconds taken. The
    // inner one answers a single query.
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, xScene.uPointHits, [&] { return TimeQueries([&](u32 u) { return xScene.OursPoint(u); }); },
        [&] { return TimeQueries([&](u32 u) { return xScene.ReferencePoint(u); }); });
}

void BM_IntersectsOBB_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (!Checked(xState, xScene.uOBBDisagree, xScene.uOBBHits))
        return;
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, xScene.uOBBHits, [&] { return TimeQueries([&](u32 u) { return xScene.OursOBB(u); }); },
        [&] { return TimeQueries([&](u32 u) { return xScene.ReferenceOBB(u); }); });
}
} // namespace

BENCHMARK(BM_ContainsPoint_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IntersectsOBB_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
