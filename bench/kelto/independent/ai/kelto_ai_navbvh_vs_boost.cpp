// The navigation BVH (the static quad BVH over the waypoints, walked by the navigation
// system's box and ray queries) against the reference library's R-tree (packed on
// construction) over the same item boxes: 10,000 seeded waypoints on a 1 km square, 10,000
// seeded box queries (4 to 20 m a side) and 10,000 seeded rays (50 m, any direction). Both
// sides deliver the items whose own box the query meets: ours walks the tree and tests each
// delivered item's box (a leaf holds up to three items under one box), the reference tests
// boxes and segments itself. Before timing, both must deliver the same set of items for
// every query. "ours_to_reference" is our time over the reference's (target at most 1.2).
// The library's ray row measures its generic 3-D segment predicate as much as its tree; a
// third row walks the same R-tree with the slab test our side uses, at its node boxes and at
// its items, and must deliver the same items for every ray before and while timing.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/detail/rtree/utilities/view.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"

namespace
{
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
// Builds one seeded scene, shared by all rows, that holds the same waypoint boxes in the
// navigation system's tree and in a Boost R-tree. The scene's constructor runs every query on both
// sides, sorts and compares the delivered indices, and keeps an agreement flag and hit totals.
// Each row refuses to time when its flag is false, then times whole passes over the queries and
// checks their totals against the stored ones. Queries write into two result vectors owned by the
// scene, so they must run one at a time, and a result lasts only until the next query on that
// side.
typedef bg::model::point<float, 3, bg::cs::cartesian> Point;
typedef bg::model::box<Point> Box;
typedef bg::model::segment<Point> Segment;
// The number beside the box is the waypoint's index, which lets results of the two trees be
// compared without comparing boxes.
typedef std::pair<Box, u32> Value;
typedef bgi::rtree<Value, bgi::quadratic<16>> Reference;

const u32 NUM_WAYPOINTS = 10000;
const u32 NUM_QUERIES = 10000;
const float SQUARE = 1000.0f;
// Used for our tree's query, for both sides' slab tests and for the end of the reference's
// segment. All must use the same length or the delivered sets would differ.
const float RAY_LENGTH = 50.0f;

// The two box types order their values differently: the engine's constructor takes minimum and
// maximum axis by axis, Boost's takes the whole minimum corner and then the whole maximum corner.
Box ToBox(const Kelto_Bounding_Box& b)
{
    return Box(Point(b.MinX, b.MinY, b.MinZ), Point(b.MaxX, b.MaxY, b.MaxZ));
}

struct Ray
{
    // The direction is normalised when the scene is built, so distances along the ray are in
    // metres and can be compared with RAY_LENGTH.
    Kelto_Vector_3 xOrigin;
    Kelto_Vector_3 xDirection;
};

// Our side's test of one item against a ray: the slab test the tree's nodes make, one lane.
struct RayTest
{
    float afOrigin[3];
    // One over each direction component, worked out once per ray so that each box costs
    // multiplications and no divisions. It is 0 and not read on an axis marked parallel.
    float afInverse[3];
    bool abParallel[3];
};
RayTest MakeRayTest(const Kelto_Vector_3& o, const Kelto_Vector_3& d)
{
    RayTest x;
    for (int k = 0; k < 3; ++k)
    {
        x.afOrigin[k] = o[k];
        // A component this small would give a huge or infinite inverse. Treating it as parallel
        // ignores a drift of at most 50 * 0.000001 = 0.00005 m over the ray's length.
        x.abParallel[k] = Kelto_Maths::Abs(d[k]) < 1.0e-6f;
        x.afInverse[k] = x.abParallel[k] ? 0.0f : 1.0f / d[k];
    }
    return x;
}
// Narrows the stretch of the ray that lies inside the box, axis by axis, from 0 to fLength; the
// box is met if something is left. A ray from x = 0 along +x against a box from x = 10 to 14 gives
// 10 to 14, a hit if y and z lie within the box. A box from x = 60 gives a near end of 60 against
// a far end of 50, a miss.
bool RayMeetsBox(const RayTest& r, const float* afMin, const float* afMax, float fLength)
{
    float fNear = 0.0f;
    float fFar = fLength;
    for (int k = 0; k < 3; ++k)
    {
        if (r.abParallel[k])
        {
            // A ray that doesn't move along this axis can meet the box only if it starts between
            // the two faces, edges included. The axis then puts no limit on the stretch.
            if (!(afMin[k] <= r.afOrigin[k] && r.afOrigin[k] <= afMax[k]))
                return false;
            continue;
        }
        const float t1 = (afMin[k] - r.afOrigin[k]) * r.afInverse[k];
        const float t2 = (afMax[k] - r.afOrigin[k]) * r.afInverse[k];
        // A negative direction swaps which face is met first, so the smaller of the two is taken
        // as the entry. Starting at 0 makes a ray that begins inside the box a hit and leaves out
        // boxes wholly behind it.
        fNear = std::max(fNear, std::min(t1, t2));
        fFar = std::min(fFar, std::max(t1, t2));
    }
    // Equal ends count as a hit, so a ray that only touches an edge or corner is delivered.
    return fNear <= fFar;
}
bool RayMeetsBox(const RayTest& r, const Kelto_Bounding_Box& b, float fLength)
{
    const float afMin[3] = {b.MinX, b.MinY, b.MinZ};
    const float afMax[3] = {b.MaxX, b.MaxY, b.MaxZ};
    return RayMeetsBox(r, afMin, afMax, fLength);
}
bool RayMeetsBox(const RayTest& r, const Box& b, float fLength)
{
    // Boost takes the axis as a template argument, so the corners are copied out one by one
    // instead of in a loop.
    const float afMin[3] = {bg::get<0>(b.min_corner()), bg::get<1>(b.min_corner()), bg::get<2>(b.min_corner())};
    const float afMax[3] = {bg::get<0>(b.max_corner()), bg::get<1>(b.max_corner()), bg::get<2>(b.max_corner())};
    return RayMeetsBox(r, afMin, afMax, fLength);
}

// The R-tree's own nodes, walked depth first with the slab test in place of the library's
// segment predicate: a child is entered, an item delivered, when the ray meets its box.
typedef bgi::detail::rtree::utilities::view<Reference>::members_holder ReferenceMembers;
// apply_visitor calls the overload that fits the node's kind, and the internal one calls it again
// for each child the ray meets, so the recursion ends at the leaves. The test and the output
// vector are held by reference and must outlive the walk.
struct SlabWalk : public ReferenceMembers::visitor_const
{
    typedef ReferenceMembers::internal_node internal_node;
    typedef ReferenceMembers::leaf leaf;

    SlabWalk(const RayTest& rxTest, std::vector<Value>& raxOut) : m_rxTest(rxTest), m_raxOut(raxOut) {}
    void operator()(const internal_node& rxNode)
    {
        for (const auto& rxChild : bgi::detail::rtree::elements(rxNode))
            if (RayMeetsBox(m_rxTest, rxChild.first, RAY_LENGTH))
                bgi::detail::rtree::apply_visitor(*this, *rxChild.second);
    }
    void operator()(const leaf& rxLeaf)
    {
        for (const Value& rxItem : bgi::detail::rtree::elements(rxLeaf))
            if (RayMeetsBox(m_rxTest, rxItem.first, RAY_LENGTH))
                m_raxOut.push_back(rxItem);
    }

    const RayTest& m_rxTest;
    std::vector<Value>& m_raxOut;
};

struct Scene
{
    // Indexed by waypoint number as it stands after the tree is built; the visitors look up the
    // box of each delivered item here.
    std::vector<Kelto_Bounding_Box> axItemBoxes;
    std::vector<Kelto_Bounding_Box> axBoxQueries;
    std::vector<Ray> axRays;
    std::unique_ptr<Reference> pxReference;
    // Results of the latest query on each side. They are cleared, not freed, so their capacity
    // carries over from query to query.
    std::vector<u32> auOurs;
    std::vector<Value> axReference;
    bool bBoxesAgreed = false;
    bool bRaysAgreed = false;
    bool bSlabWalkAgreed = false;
    // Totals over all queries, filled by Compare in the constructor. The rows later hold their
    // timed totals against these.
    u64 uBoxHits = 0;
    u64 uRayHits = 0;

    Scene()
    {
        // One generator with a fixed seed feeds the waypoints, boxes and rays in turn, so adding
        // or removing a draw changes everything drawn after it.
        std::mt19937 xRandom(0x5A7B0C1u);
        std::uniform_real_distribution<float> xSquare(0.0f, SQUARE);
        std::uniform_real_distribution<float> xHeight(-2.0f, 2.0f);
        std::uniform_real_distribution<float> xRadius(1.0f, 5.0f);
        std::uniform_real_distribution<float> xSide(4.0f, 20.0f);
        std::uniform_real_distribution<float> xUnit(-1.0f, 1.0f);
        Kelto_Chunk_NavigationStorage xGraph;
        xGraph.m_axWaypoints.resize(NUM_WAYPOINTS);
        for (Kelto_AI_NavVertex& rxWaypoint : xGraph.m_axWaypoints)
        {
            rxWaypoint.m_xPosition = Kelto_Vector_3(xSquare(xRandom), xHeight(xRandom), xSquare(xRandom));
            rxWaypoint.SetRadius(xRadius(xRandom));
            rxWaypoint.m_ucNormalIndex = 252;
        }
        Kelto_AI_Navigation_System::Initialise();
        Kelto_AI_Navigation_System::InstallNavigationData(std::move(xGraph));
        // Must come before the item boxes are read: building renumbers the waypoints, and boxes
        // taken earlier would belong to other indices.
        Kelto_AI_Navigation_System::GetInstance()->BuildWaypointTree();
        // The boxes of the waypoints as renumbered to the tree's leaf order.
        Kelto_AI_Nav_BVHCreator xItems;
        std::vector<Value> axValues;
        for (u32 u = 0; u < NUM_WAYPOINTS; ++u)
        {
            Kelto_Bounding_Box b;
            xItems.GetItemBoundingBox(u, b);
            axItemBoxes.push_back(b);
            // The same u goes into the item boxes and into the R-tree, so both sides name a
            // waypoint by the same number.
            axValues.push_back(Value(ToBox(b), u));
        }
        // Construction from a range uses Boost's packing algorithm; inserting the values one by
        // one would build a tree of another shape and change the times.
        pxReference = std::make_unique<Reference>(axValues.begin(), axValues.end());
        for (u32 u = 0; u < NUM_QUERIES; ++u)
        {
            const Kelto_Vector_3 c(xSquare(xRandom), xHeight(xRandom), xSquare(xRandom));
            // Half the side, applied around the centre on all three axes: a side of 10 m gives c -
            // 5 to c + 5.
            const float h = 0.5f * xSide(xRandom);
            axBoxQueries.push_back(Kelto_Bounding_Box(c.x - h, c.x + h, c.y - h, c.y + h, c.z - h, c.z + h));
            Ray r;
            r.xOrigin = Kelto_Vector_3(xSquare(xRandom), xHeight(xRandom), xSquare(xRandom));
            // The vertical part is scaled to a fifth, which keeps most rays near the waypoints'
            // heights of -2 to 2 m. A draw is repeated while Normalise returns less than 0.1,
            // which avoids directions too short to normalise well.
            do
                r.xDirection = Kelto_Vector_3(xUnit(xRandom), 0.2f * xUnit(xRandom), xUnit(xRandom));
            while (r.xDirection.Normalise() < 0.1f);
            axRays.push_back(r);
        }
        auOurs.reserve(256);
        axReference.reserve(256);
        // These passes also grow both result vectors to the largest result of any query, so the
        // timed passes after them need not allocate for results.
        bBoxesAgreed = Compare(BOXES, uBoxHits);
        bRaysAgreed = Compare(RAYS, uRayHits);
        u64 uSlabWalkHits = 0;
        // Needs uRayHits from the line before. Compare counts our side's hits, so equal totals
        // show that our tree gave the same number of items in both passes over the rays.
        bSlabWalkAgreed = Compare(RAYS_BY_SLAB_WALK, uSlabWalkHits) && uSlabWalkHits == uRayHits;
    }
    ~Scene() { Kelto_AI_Navigation_System::Shutdown(); }

    enum QueryKind
    {
        // The values index the names in Compare, so the two lists must keep the same order.
        BOXES,
        RAYS,
        RAYS_BY_SLAB_WALK,
    };
    // Runs all queries even after a mismatch and prints each one that differs. The total is added
    // to ruHits, so the caller must pass it in as 0.
    bool Compare(QueryKind eKind, u64& ruHits)
    {
        static const char* const s_aszKinds[] = {"box", "ray", "ray (slab walk of the R-tree)"};
        bool bAgreed = true;
        for (u32 u = 0; u < NUM_QUERIES; ++u)
        {
            if (eKind == BOXES)
            {
                QueryBoxOurs(axBoxQueries[u]);
                QueryBoxReference(axBoxQueries[u]);
            }
            else
            {
                QueryRayOurs(axRays[u]);
                if (eKind == RAYS)
                    QueryRayReference(axRays[u]);
                else
                    QueryRaySlabWalk(axRays[u]);
            }
            std::vector<u32> auReference;
            for (const Value& x : axReference)
                auReference.push_back(x.second);
            // The trees deliver in their own orders, so both lists are sorted before they are
            // compared. An item delivered twice by one side still shows up, as the lists then
            // differ in length.
            std::sort(auOurs.begin(), auOurs.end());
            std::sort(auReference.begin(), auReference.end());
            ruHits += auOurs.size();
            if (auOurs != auReference)
            {
                std::printf("%s query %u: ours %zu items, reference %zu\n", s_aszKinds[eKind], u, auOurs.size(),
                            auReference.size());
                bAgreed = false;
            }
        }
        // Agreement on nothing at all would prove little, so a pass without a single hit counts as
        // failed.
        return bAgreed && ruHits > 0;
    }

    size_t QueryBoxOurs(const Kelto_Bounding_Box& xBox)
    {
        auOurs.clear();
        // A local struct can't reach the scene by itself, so it carries references to the scene
        // and the query. They are initialised in member order.
        struct Visitor
        {
            Scene& rxScene;
            const Kelto_Bounding_Box& rxBox;
            void VisitNode(u32 uItem)
            {
                // The tree delivers every item of a leaf it reaches, and some of their own boxes
                // may miss the query. Without this test the result would hold more items than the
                // reference's.
                if (rxScene.axItemBoxes[uItem].Intersects(rxBox))
                    rxScene.auOurs.push_back(uItem);
            }
        } xVisitor{*this, xBox};
        Kelto_AI_Navigation_System::QueryBox(xBox, xVisitor);
        return auOurs.size();
    }
    size_t QueryBoxReference(const Kelto_Bounding_Box& xBox)
    {
        axReference.clear();
        pxReference->query(bgi::intersects(ToBox(xBox)), std::back_inserter(axReference));
        return axReference.size();
    }
    size_t QueryRayOurs(const Ray& xRay)
    {
        auOurs.clear();
        // Prepared once per ray and shared by all its item tests; its cost is part of our timed
        // side, as it is for the slab walk.
        const RayTest xTest = MakeRayTest(xRay.xOrigin, xRay.xDirection);
        struct Visitor
        {
            Scene& rxScene;
            const RayTest& rxTest;
            void VisitNode(u32 uItem)
            {
                if (RayMeetsBox(rxTest, rxScene.axItemBoxes[uItem], RAY_LENGTH))
                    rxScene.auOurs.push_back(uItem);
            }
        } xVisitor{*this, xTest};
        Kelto_AI_Navigation_System::QueryRay(xRay.xOrigin, xRay.xDirection, RAY_LENGTH, xVisitor);
        return auOurs.size();
    }
    size_t QueryRayReference(const Ray& xRay)
    {
        axReference.clear();
        // The segment ends where the slab test's far limit lies, so both sides ask about the same
        // 50 m.
        const Kelto_Vector_3 xEnd = xRay.xOrigin + xRay.xDirection * RAY_LENGTH;
        const Segment xSegment(Point(xRay.xOrigin.x, xRay.xOrigin.y, xRay.xOrigin.z), Point(xEnd.x, xEnd.y, xEnd.z));
        pxReference->query(bgi::intersects(xSegment), std::back_inserter(axReference));
        return axReference.size();
    }
    size_t QueryRaySlabWalk(const Ray& xRay)
    {
        axReference.clear();
        const RayTest xTest = MakeRayTest(xRay.xOrigin, xRay.xDirection);
        SlabWalk xWalk(xTest, axReference);
        // The view opens the R-tree's internal nodes to an outside visitor, starting from the
        // root.
        bgi::detail::rtree::utilities::view<Reference>(*pxReference).apply_visitor(xWalk);
        return axReference.size();
    }
};

// The scene is built on the first call, before that row starts timing, and reused by the later
// calls. Building it again for every row would repeat all the comparison passes.
Scene& GetScene()
{
    static Scene* s_pxScene = nullptr;
    if (!s_pxScene)
    {
        s_pxScene = new Scene();
        // The lambda needs no capture because the pointer is static. Deleting the scene also shuts
        // down the navigation system, through the destructor.
        Kelto_BenchTearDownAtEnd([] {
            delete s_pxScene;
            s_pxScene = nullptr;
        });
    }
    return *s_pxScene;
}

template <class F> double NavBenchSeconds(F&& fn)
{
    const auto xStart = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

void BM_BoxQueries_OursToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (Kelto_BenchSidesDiffer(!xScene.bBoxesAgreed))
    {
        Kelto_BenchCheckFailed(xState, "the two trees delivered different waypoints for a box");
        return;
    }
    u64 uOurs = 0;
    u64 uReference = 0;
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, (unsigned)xScene.uBoxHits,
        [&] {
            // Cleared at the start of each pass, so that after any number of passes the total is
            // that of the last one and can be compared with the stored hits.
            uOurs = 0;
            return NavBenchSeconds([&] {
                for (const Kelto_Bounding_Box& x : xScene.axBoxQueries)
                    uOurs += xScene.QueryBoxOurs(x);
            });
        },
        [&] {
            uReference = 0;
            return NavBenchSeconds([&] {
                for (const Kelto_Bounding_Box& x : xScene.axBoxQueries)
                    uReference += xScene.QueryBoxReference(x);
            });
        });
    // Checks the work that was actually timed, and the totals also give the query results a use,
    // so the calls can't be dropped as unused.
    if (Kelto_BenchSidesDiffer(uOurs != xScene.uBoxHits || uReference != xScene.uBoxHits))
        Kelto_BenchCheckFailed(xState, "the timed box queries found %llu and %llu waypoints, not %llu",
                               (unsigned long long)uOurs, (unsigned long long)uReference,
                               (unsigned long long)xScene.uBoxHits);
}
BENCHMARK(BM_BoxQueries_OursToReference)->Unit(benchmark::kMillisecond);

// Ours against one way of asking the R-tree for every ray's waypoints, checked before and while timing.
void RayQueriesAgainst(benchmark::State& xState, bool bAgreed, size_t (Scene::*pfnReference)(const Ray&),
                       const char* szReference)
{
    Scene& xScene = GetScene();
    if (Kelto_BenchSidesDiffer(!bAgreed))
    {
        Kelto_BenchCheckFailed(xState, "ours and %s delivered different waypoints for a ray", szReference);
        return;
    }
    u64 uOurs = 0;
    u64 uReference = 0;
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, (unsigned)xScene.uRayHits,
        [&] {
            uOurs = 0;
            return NavBenchSeconds([&] {
                for (const Ray& x : xScene.axRays)
                    uOurs += xScene.QueryRayOurs(x);
            });
        },
        [&] {
            uReference = 0;
            return NavBenchSeconds([&] {
                // The member pointer picks the way the reference is asked, so both ray rows share
                // the same loop, timing and checks.
                for (const Ray& x : xScene.axRays)
                    uReference += (xScene.*pfnReference)(x);
            });
        });
    if (Kelto_BenchSidesDiffer(uOurs != xScene.uRayHits || uReference != xScene.uRayHits))
        Kelto_BenchCheckFailed(xState, "the timed ray queries found %llu and %llu waypoints (%s), not %llu",
                               (unsigned long long)uOurs, (unsigned long long)uReference, szReference,
                               (unsigned long long)xScene.uRayHits);
}

void BM_RayQueries_OursToReference(benchmark::State& xState)
{
    RayQueriesAgainst(xState, GetScene().bRaysAgreed, &Scene::QueryRayReference, "the R-tree's segment query");
}
// The library row: the R-tree's query with its own segment predicate.
BENCHMARK(BM_RayQueries_OursToReference)->Unit(benchmark::kMillisecond);

// Here both sides use slab tests on boxes, so the ratio reflects the trees and their walks more
// than the predicate.
void BM_RayQueries_OursToRTreeSlabWalk(benchmark::State& xState)
{
    RayQueriesAgainst(xState, GetScene().bSlabWalkAgreed, &Scene::QueryRaySlabWalk, "the R-tree's slab walk");
}
BENCHMARK(BM_RayQueries_OursToRTreeSlabWalk)->Unit(benchmark::kMillisecond);
} // namespace

KELTO_BENCH_MAIN()
