// The lighting at a point runs for every actor every frame: the six nearest of the level's
// samples (against nanoflann's k-d tree, knnSearch) and the photons whose boxes hold the point
// (against a Boost.Geometry R-tree point query). Each row first checks that both sides find
// the same samples or photons; "ours_to_reference" is the ratio of the times, target <= 1.5.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <nanoflann.hpp>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/light/kelto_gi_solution.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/light/kelto_photon_tree.h"

namespace
{
const u32 NUM_TREE_SAMPLES = 19999; // odd: every inner slot of the implicit tree has both children
const u32 NUM_PHOTONS = 256;
const u32 NUM_QUERIES = 1000;

template <class F> double Seconds(F fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Counts the slots of the subtree at i in an implicit tree with slots 1 to m, where slot i has
// children 2i and 2i + 1. With m = 6, subtree 2 has slot 2 and slots 4 to 5, three in all; subtree
// 3 has slot 3 and only slot 6 of its lower level, two in all. The 64-bit bounds keep the doubling
// from overflowing near the top of the u32 range.
u32 SubtreeSize(u32 i, u32 m)
{
    u32 uSize = 0;
    // Level by level: the slots of subtree i on each level form one run.
    for (u64 uFirst = i, uLast = i; uFirst <= m; uFirst = 2 * uFirst, uLast = 2 * uLast + 1)
        uSize += static_cast<u32>(std::min<u64>(uLast, m) - uFirst + 1);
    return uSize;
}

// Lays out the points from uBegin up to uEnd as the k-d subtree at slot i, reordering axPoints as
// it goes. The range must hold exactly as many points as that subtree has slots; the root call
// ensures this and each split keeps it.
void Place(std::vector<Kelto_GI_Sample>& rax, std::vector<Kelto_GI_Sample>& axPoints, u32 uBegin, u32 uEnd, u32 i)
{
    if (uBegin >= uEnd)
        return;
    f32 afMin[3] = {1e30f, 1e30f, 1e30f}, afMax[3] = {-1e30f, -1e30f, -1e30f};
    for (u32 u = uBegin; u < uEnd; ++u)
        for (u32 a = 0; a < 3; ++a)
        {
            afMin[a] = std::min(afMin[a], axPoints[u].m_afPosition[a]);
            afMax[a] = std::max(afMax[a], axPoints[u].m_afPosition[a]);
        }
    u32 uAxis = 0;
    // Splits along the axis on which the points spread widest; on a tie the lower axis stays.
    for (u32 a = 1; a < 3; ++a)
        if (afMax[a] - afMin[a] > afMax[uAxis] - afMin[uAxis])
            uAxis = a;
    const u32 m = static_cast<u32>(rax.size()) - 1;
    // The left child gets exactly the number of points its subtree has slots for, so the array
    // fills without gaps. With six points the root takes the one at index 3, three go left and two
    // go right.
    const u32 uMid = uBegin + SubtreeSize(2 * i, m);
    // Only the split matters: nothing before uMid is greater on the axis and nothing after it is
    // smaller. A full sort is not needed.
    std::nth_element(axPoints.begin() + uBegin, axPoints.begin() + uMid, axPoints.begin() + uEnd,
                     [uAxis](const Kelto_GI_Sample& a, const Kelto_GI_Sample& b) {
                         return a.m_afPosition[uAxis] < b.m_afPosition[uAxis];
                     });
    Kelto_GI_Sample x = axPoints[uMid];
    u32 uWord;
    // The split axis, 0 to 2, goes into the two lowest bits of the y coordinate. It is copied
    // through an integer because the bits of a float cannot be masked directly.
    std::memcpy(&uWord, &x.m_afPosition[1], 4);
    uWord = (uWord & ~3u) | uAxis;
    std::memcpy(&x.m_afPosition[1], &uWord, 4);
    rax[i] = x;
    Place(rax, axPoints, uBegin, uMid, 2 * i);
    Place(rax, axPoints, uMid + 1, uEnd, 2 * i + 1);
}

// Shows nanoflann the same array our solution uses, tagged y values included, so both measure to
// identical positions. Slot 0 holds no sample, so point u is slot u + 1 and the count is one less
// than the array's size.
struct SampleCloud
{
    const std::vector<Kelto_GI_Sample>* pax;
    size_t kdtree_get_point_count() const { return pax->size() - 1; }
    float kdtree_get_pt(size_t u, size_t a) const { return (*pax)[u + 1].m_afPosition[a]; }
    template <class B> bool kdtree_get_bbox(B&) const { return false; }
};
typedef nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, SampleCloud>, SampleCloud, 3, u32>
    SampleIndex;

void BM_GINearestSix_OursToNanoflann(benchmark::State& xState)
{
    std::mt19937 xRandom(20000);
    std::uniform_real_distribution<f32> xCoord(-500.0f, 500.0f);
    std::vector<Kelto_GI_Sample> axPoints(NUM_TREE_SAMPLES);
    for (Kelto_GI_Sample& x : axPoints)
    {
        std::memset(&x, 0, sizeof(x));
        x.m_afPosition[0] = xCoord(xRandom);
        x.m_afPosition[1] = xCoord(xRandom);
        // Heights span a tenth of the other two axes, -50 to 50, which makes the cloud a flat
        // slab.
        x.m_afPosition[2] = xCoord(xRandom) * 0.1f;
        u32 uWord;
        std::memcpy(&uWord, &x.m_afPosition[1], 4);
        // With the two tag bits cleared beforehand, writing the axis later changes y by a few
        // units in its last place at most.
        uWord &= ~3u;
        std::memcpy(&x.m_afPosition[1], &uWord, 4);
    }
    // One extra element for the unused slot 0. With 19,999 samples the last slot is the right
    // child of slot 9,999.
    std::vector<Kelto_GI_Sample> ax(NUM_TREE_SAMPLES + 1);
    std::memset(&ax[0], 0, sizeof(ax[0]));
    Place(ax, axPoints, 0, NUM_TREE_SAMPLES, 1);
    const Kelto_GI_Solution xOurs(ax.data(), static_cast<u32>(ax.size()));
    // The cloud only points at ax, so the array must stay alive and unchanged while the index is
    // in use.
    SampleCloud xCloud{&ax};
    SampleIndex xReference(3, xCloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    xReference.buildIndex();
    std::vector<Kelto_Vector_3> axQueries;
    for (u32 u = 0; u < NUM_QUERIES; ++u)
        axQueries.emplace_back(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom) * 0.1f);

    for (const Kelto_Vector_3& p : axQueries)
    {
        u32 auOurs[6];
        f32 afOurs[6];
        const u32 uOurs = xOurs.FindNearest(p, auOurs, afOurs);
        u32 auReference[6];
        f32 afReference[6];
        const float afQuery[3] = {p.x, p.y, p.z};
        const size_t uReference = xReference.knnSearch(afQuery, 6, auReference, afReference);
        // The two sides may list the samples in different orders, so they are compared as sets of
        // slot numbers; nanoflann's indices are raised by one to match.
        std::set<u32> xOurSet(auOurs, auOurs + uOurs), xReferenceSet;
        for (size_t k = 0; k < uReference; ++k)
            xReferenceSet.insert(auReference[k] + 1);
        if (Kelto_BenchSidesDiffer(xOurSet != xReferenceSet))
        {
            Kelto_BenchCheckFailed(xState, "the six nearest samples differ");
            return;
        }
    }
    // Writing to a volatile makes each query's result count, so the timed loops cannot be
    // optimised away.
    volatile u32 uSink = 0;
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, 6,
        [&] {
            return Seconds([&] {
                for (const Kelto_Vector_3& p : axQueries)
                {
                    u32 au[6];
                    f32 af[6];
                    uSink = uSink + xOurs.FindNearest(p, au, af);
                }
            });
        },
        [&] {
            return Seconds([&] {
                for (const Kelto_Vector_3& p : axQueries)
                {
                    u32 au[6];
                    f32 af[6];
                    const float afQuery[3] = {p.x, p.y, p.z};
                    uSink = uSink + static_cast<u32>(xReference.knnSearch(afQuery, 6, au, af));
                }
            });
        });
}

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
typedef bg::model::point<float, 3, bg::cs::cartesian> BoostPoint;
typedef bg::model::box<BoostPoint> BoostBox;
typedef std::pair<BoostBox, Kelto_Photon*> BoostItem;

// Compares the photon tree with a Boost R-tree filled with the same bounding boxes. The photon
// pointer is the identity on both sides.
void BM_PhotonQueryPoint_OursToBoostRTree(benchmark::State& xState)
{
    Kelto_CommandConsole::Initialise();
    Kelto_Camera::ResetModule();
    Kelto_Photon_System::Initialise();
    std::mt19937 xRandom(256);
    std::uniform_real_distribution<f32> xCoord(-100.0f, 100.0f);
    std::uniform_real_distribution<f32> xRadius(2.0f, 15.0f);
    std::vector<Kelto_Photon*> apx;
    for (u32 u = 0; u < NUM_PHOTONS; ++u)
    {
        Kelto_Photon* px = Kelto_Photon_System::CreatePhoton();
        px->SetPosition(Kelto_Vector_3(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom) * 0.2f));
        px->SetRange(0.0f, xRadius(xRandom));
        apx.push_back(px);
    }
    // The tree is updated once all photons have their position and range, and before it is fetched
    // for the queries.
    Kelto_Photon_System::UpdatePhotonBVH();
    const Kelto_Photon_Tree* pxTree = Kelto_Photon_System::GetPhotonBVH();
    std::vector<BoostItem> axItems;
    for (Kelto_Photon* px : apx)
    {
        const Kelto_Bounding_Box& b = px->GetBoundingBox();
        // The boxes are read from the photons themselves, so the R-tree holds the same bounds and
        // not a second calculation from position and range.
        axItems.push_back({BoostBox(BoostPoint(b.MinX, b.MinY, b.MinZ), BoostPoint(b.MaxX, b.MaxY, b.MaxZ)), px});
    }
    // Building from the whole range lets Boost pack the tree in bulk, which makes a better tree
    // than inserting items one by one; a node holds at most 16 entries.
    const bgi::rtree<BoostItem, bgi::quadratic<16>> xReference(axItems.begin(), axItems.end());
    std::vector<Kelto_Vector_3> axQueries;
    for (u32 u = 0; u < NUM_QUERIES; ++u)
        axQueries.emplace_back(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom) * 0.2f);

    u32 uHits = 0;
    for (const Kelto_Vector_3& p : axQueries)
    {
        std::set<Kelto_Photon*> xOurs, xTheirs;
        auto fnCollect = [&](Kelto_Photon* px) { xOurs.insert(px); };
        pxTree->QueryPoint(p, fnCollect);
        std::vector<BoostItem> axFound;
        // Boost counts a point on the face of a box as intersecting, so our point query has to
        // include the boundary too for the sets to match.
        xReference.query(bgi::intersects(BoostPoint(p.x, p.y, p.z)), std::back_inserter(axFound));
        for (const BoostItem& x : axFound)
            xTheirs.insert(x.second);
        // The total over all queries is handed to the comparison below along with the number of
        // queries.
        uHits += static_cast<u32>(xOurs.size());
        if (Kelto_BenchSidesDiffer(xOurs != xTheirs))
        {
            Kelto_BenchCheckFailed(xState, "the photons around a point differ");
            return;
        }
    }
    volatile u32 uSink = 0;
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, uHits,
        [&] {
            return Seconds([&] {
                for (const Kelto_Vector_3& p : axQueries)
                {
                    u32 uCount = 0;
                    // The timed callback only counts, so our side is not charged for building a
                    // set as in the check above.
                    auto fnCount = [&](Kelto_Photon*) { ++uCount; };
                    pxTree->QueryPoint(p, fnCount);
                    uSink = uSink + uCount;
                }
            });
        },
        [&] {
            return Seconds([&] {
                // The vector lives outside the loop and keeps its capacity when cleared, so the
                // reference does not allocate a new one for each query.
                std::vector<BoostItem> axFound;
                for (const Kelto_Vector_3& p : axQueries)
                {
                    axFound.clear();
                    xReference.query(bgi::intersects(BoostPoint(p.x, p.y, p.z)), std::back_inserter(axFound));
                    uSink = uSink + static_cast<u32>(axFound.size());
                }
            });
        });
    // The photon system shuts down before the console, the reverse of the order in which they were
    // initialised.
    Kelto_Photon_System::Shutdown();
    Kelto_CommandConsole::Shutdown();
}
} // namespace

BENCHMARK(BM_GINearestSix_OursToNanoflann)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PhotonQueryPoint_OursToBoostRTree)->Unit(benchmark::kMillisecond)->MinTime(1.0);

KELTO_BENCH_MAIN()
