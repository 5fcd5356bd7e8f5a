// The static environment's ray queries and cache gathers against the reference library's
// triangle-mesh BVH on the same seeded 100,000-triangle terrain. Rays: 100,000 downward rays,
// nearest hit (the reference's ray-triangle callback over performRaycast). Gathers: 10,000
// boxes, every triangle that meets the box (the reference's processAllTriangles candidates
// filtered by the same exact triangle-box test). Before timing, both must agree: the same
// rays hit, at fractions within 1e-4 of the ray, and the same triangles are gathered.
// The counters "ratio_to_reference" are reference time / our time: 1.0 is as fast as the
// reference; the target is at least 0.8.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "bench/kelto/independent/physics/kelto_physics_bullet_bench_support.h"
#include "bench/kelto_bench_check.h"
#include "tests/support/kelto_test_physicsenvironment.h"

namespace
{

// The vertices number one more than the cells each way: 251 x 201 = 50,451.
const u32 GRID_X = 250;
const u32 GRID_Z = 200; // 250 x 200 cells, two triangles each: 100,000 triangles
const u32 NUM_RAYS = 100000;
const u32 NUM_GATHERS = 10000;
// Long enough that no ray ends above the terrain. The steepest sideways direction, (0.5, -1, 0.5),
// has a unit y of about -0.816, so 200 units take it down some 163, while it starts at 50 and the
// lowest ground is 0. A miss therefore means that the ray left the terrain at its sides.
const float RAY_LENGTH = 200.0f;

struct Ray
{
    Kelto_Vector_3 xFrom;
    Kelto_Vector_3 xDirection; // unit
};

// Everything both sides read, built once and then only read. The constructor's order matters: the
// polygons are written for our environment before the reference mesh is built from them, and the
// rays and boxes draw from the same random sequence after the terrain.
struct Scene
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    Kelto_BenchReferenceMesh xReferenceMesh;
    std::vector<Ray> axRays;
    std::vector<Kelto_Bounding_Box> axBoxes;

    Scene()
    {
        // One seeded generator feeds the heights, then the rays, then the boxes. Adding or
        // removing a draw, or changing the grid, shifts every value drawn after it, so timings
        // from before and after such a change are of different scenes.
        Kelto_BenchRandom xRandom(0x12345678u);
        for (u32 z = 0; z <= GRID_Z; ++z)
            for (u32 x = 0; x <= GRID_X; ++x)
                axVertices.push_back(Kelto_Vector_3(static_cast<float>(x), xRandom.Range(0.0f, 3.0f), static_cast<float>(z)));
        const u32 uRow = GRID_X + 1;
        for (u32 z = 0; z < GRID_Z; ++z)
            for (u32 x = 0; x < GRID_X; ++x)
            {
                // For x = 3, z = 2 with rows of 251 vertices: p00 = 505, p10 = 506, p01 = 756, p11
                // = 757. The two triangles share the diagonal p10-p01. Their winding gives normals
                // towards +y, the side the rays come from; the reverse winding would make the
                // reference's back-face filter drop every hit.
                const u32 p00 = z * uRow + x, p10 = p00 + 1, p01 = p00 + uRow, p11 = p01 + 1;
                axPolys.push_back(Kelto_TestTriangle(p00, p01, p10));
                axPolys.push_back(Kelto_TestTriangle(p10, p01, p11));
            }
        // The environment stores its polygons in its tree's order; the reference gets the same order.
        const std::vector<u8> aucStored = Kelto_TestEnvironment_Write(axPolys, axVertices, true);
        if (!Kelto_TestEnvironment_Load(aucStored))
        {
            std::fprintf(stderr, "the environment did not load\n");
            std::abort();
        }
        // Must come after the write above: the gather check compares our face numbers with the
        // reference's triangle indices, which match only if both were built from the same polygon
        // order.
        xReferenceMesh.Build(axPolys, axVertices, false);

        for (u32 i = 0; i < NUM_RAYS; ++i)
        {
            // With y fixed at -1 the vector is never zero, so it can be normalised. A ray drifts
            // at most 25 units in x and in z over its 50 units of fall.
            Kelto_Vector_3 d(xRandom.Range(-0.5f, 0.5f), -1.0f, xRandom.Range(-0.5f, 0.5f));
            d.Normalise();
            // The starts reach 20 units beyond the 250 x 200 terrain on each side, so that some
            // rays miss and the miss path is checked and timed too.
            axRays.push_back({Kelto_Vector_3(xRandom.Range(-20.0f, 270.0f), 50.0f, xRandom.Range(-20.0f, 220.0f)), d});
        }
        for (u32 i = 0; i < NUM_GATHERS; ++i)
        {
            const float x = xRandom.Range(0.0f, 245.0f), z = xRandom.Range(0.0f, 195.0f);
            const float fSize = xRandom.Range(1.0f, 5.0f);
            // The largest box ends at x = 245 + 5 = 250 and z = 195 + 2.5 = 197.5, so every box
            // lies over the terrain. Its height from 0.5 to 2.5 lies within the terrain's 0 to 3,
            // so triangles above and below it have to be rejected by the exact test.
            axBoxes.push_back(Kelto_Bounding_Box(x, x + fSize, 0.5f, 2.5f, z, z + 0.5f * fSize));
        }
    }
};

Scene& GetScene()
{
    // Built by the first call. The benchmarks make that call through CheckAgreement, before their
    // timed loops.
    static Scene s_xScene;
    return s_xScene;
}

// ---------------------------------------------------------------------------
// Ours

float OurRay(const Ray& xRay)
{
    Kelto_LOS_InputData xInput{};
    xInput.m_xStart = xRay.xFrom;
    xInput.m_xDirection = xRay.xDirection;
    xInput.m_fInitialMaximumRange = RAY_LENGTH;
    xInput.m_uPolyFlagsToIgnore = 8;
    xInput.m_uPolyFlagsToTestFor = 0xFFFFFFFFu;
    Kelto_LOS_Result xResult{};
    xResult.m_fDistanceToIntersection = RAY_LENGTH;
    // The distance becomes a fraction of the ray, the reference's measure: a hit 50 units away is
    // 50 / 200 = 0.25. This needs the direction to be of unit length. A miss is -1, which no hit
    // can return.
    return Kelto_Physics_Environment::RayQuery(xInput, xResult) ? xResult.m_fDistanceToIntersection / RAY_LENGTH : -1.0f;
}

// As a moving body's cache refreshes: a box outside the cached one gathers afresh.
u32 OurGather(Kelto_Physics_EnvironmentCache& xCache, const Kelto_Bounding_Box& xBox, std::vector<u32>* pauFaces)
{
    xCache.Update(xBox, 0.0f);
    u32 uCount = 0;
    for (const Kelto_Physics_EnvironmentCache_Face* p = xCache.GetFirst(); p; p = p->m_pxNext)
    {
        ++uCount;
        // The check passes a list and gets polygon indices, the face ID without its lowest bit;
        // the timed runs pass null, so that filling a vector is not part of the time.
        if (pauFaces)
            pauFaces->push_back(p->m_uFaceID >> 1);
    }
    return uCount;
}

// ---------------------------------------------------------------------------
// Reference

struct NearestHit : public btTriangleRaycastCallback
{
    // Only triangles whose front faces the ray's start count as hits.
    NearestHit(const btVector3& xFrom, const btVector3& xTo) : btTriangleRaycastCallback(xFrom, xTo, kF_FilterBackfaces) {}
    btScalar reportHit(const btVector3&, btScalar fFraction, int, int) override
    {
        // The base class stores the returned fraction and passes on only triangles nearer than it.
        // Each hit thus shortens the ray, and the last one reported is the nearest.
        m_hitFraction = fFraction;
        return fFraction;
    }
};

float ReferenceRay(const Ray& xRay)
{
    const btVector3 xFrom(xRay.xFrom.x, xRay.xFrom.y, xRay.xFrom.z);
    const Kelto_Vector_3 xEnd = xRay.xFrom + xRay.xDirection * RAY_LENGTH;
    const btVector3 xTo(xEnd.x, xEnd.y, xEnd.z);
    NearestHit xCallback(xFrom, xTo);
    GetScene().xReferenceMesh.pxShape->performRaycast(&xCallback, xFrom, xTo);
    // The fraction starts at 1 and stays there when nothing is hit; that becomes the same -1 that
    // OurRay returns.
    return xCallback.m_hitFraction < 1.0f ? xCallback.m_hitFraction : -1.0f;
}

// Receives the candidates of the tree walk, whose boxes may overlap the query although their
// triangles do not. Our own exact test then decides, so that both sides count by one definition.
// The part number is ignored, so an index names a triangle only in a mesh of a single part.
struct BoxTriangles : public btTriangleCallback
{
    Kelto_Bounding_Box xBox;
    u32 uCount = 0;
    std::vector<u32>* pauFaces = nullptr;
    void processTriangle(btVector3* pxTriangle, int, int iIndex) override
    {
        if (Kelto_Physics_Environment::TriangleIntersectsBox(
                Kelto_AVector3(pxTriangle[0].x(), pxTriangle[0].y(), pxTriangle[0].z()),
                Kelto_AVector3(pxTriangle[1].x(), pxTriangle[1].y(), pxTriangle[1].z()),
                Kelto_AVector3(pxTriangle[2].x(), pxTriangle[2].y(), pxTriangle[2].z()), xBox))
        {
            ++uCount;
            if (pauFaces)
                pauFaces->push_back(static_cast<u32>(iIndex));
        }
    }
};

u32 ReferenceGather(const Kelto_Bounding_Box& xBox, std::vector<u32>* pauFaces)
{
    BoxTriangles xCallback;
    xCallback.xBox = xBox;
    xCallback.pauFaces = pauFaces;
    GetScene().xReferenceMesh.pxShape->processAllTriangles(&xCallback, btVector3(xBox.MinX, xBox.MinY, xBox.MinZ),
                                            btVector3(xBox.MaxX, xBox.MaxY, xBox.MaxZ));
    return xCallback.uCount;
}

// Both must answer alike before anything is timed.
void CheckAgreement()
{
    static bool s_bChecked = false;
    if (s_bChecked)
        return;
    // Set before the work is done, which is enough because every failure below aborts the program:
    // no later benchmark can run on a failed check.
    s_bChecked = true;
    const Scene& xScene = GetScene();
    u32 uHits = 0;
    for (const Ray& xRay : xScene.axRays)
    {
        const float a = OurRay(xRay);
        const float b = ReferenceRay(xRay);
        // Two misses are both -1 and agree. For hits, 1e-4 of a 200-unit ray is 0.02 units: 0.2500
        // against 0.2502 (50.00 and 50.04 units) fails.
        if (Kelto_BenchSidesDiffer((a < 0.0f) != (b < 0.0f) || std::fabs(a - b) > 1e-4f))
        {
            std::fprintf(stderr, "CHECK FAILED: rays disagree: %.7f against %.7f\n", static_cast<double>(a),
                         static_cast<double>(b));
            std::abort();
        }
        uHits += a >= 0.0f;
    }
    Kelto_Physics_EnvironmentCache xCache;
    xCache.SetFacesOnly(true);
    for (const Kelto_Bounding_Box& xBox : xScene.axBoxes)
    {
        std::vector<u32> auOurs, auReference;
        // Without this a box lying inside the one cached before could be answered from the old
        // faces, and the result would depend on the order of the boxes.
        xCache.Clear();
        OurGather(xCache, xBox, &auOurs);
        ReferenceGather(xBox, &auReference);
        // Each side finds triangles in its own order, so the lists are sorted before they are
        // compared. Duplicates are kept: a triangle reported twice by one side makes the check
        // fail.
        std::sort(auOurs.begin(), auOurs.end());
        std::sort(auReference.begin(), auReference.end());
        if (Kelto_BenchSidesDiffer(auOurs != auReference))
        {
            std::fprintf(stderr, "CHECK FAILED: gathers disagree: %zu against %zu triangles\n", auOurs.size(),
                         auReference.size());
            std::abort();
        }
    }
    xCache.Clear();
    std::printf("agreement: %u of %u rays hit, every gather equal\n", uHits, NUM_RAYS);
}

// Returns the seconds for one pass over all the rays. The ratio rows add these up; the plain rows
// ignore them and rely on the framework's own clock.
double AllOurRays()
{
    return Kelto_BenchSumSeconds(GetScene().axRays, [](const Ray& xRay) { return OurRay(xRay); });
}

double AllReferenceRays()
{
    return Kelto_BenchSumSeconds(GetScene().axRays, [](const Ray& xRay) { return ReferenceRay(xRay); });
}

double AllOurGathers()
{
    // One cache serves all boxes and is not cleared between them, unlike in the check, so each
    // update starts from what the previous box left.
    Kelto_Physics_EnvironmentCache xCache;
    xCache.SetFacesOnly(true);
    return Kelto_BenchSumSeconds(GetScene().axBoxes,
                                 [&](const Kelto_Bounding_Box& xBox) { return OurGather(xCache, xBox, nullptr); });
}

double AllReferenceGathers()
{
    return Kelto_BenchSumSeconds(GetScene().axBoxes,
                                 [](const Kelto_Bounding_Box& xBox) { return ReferenceGather(xBox, nullptr); });
}

void BM_Environment_Rays(benchmark::State& xState)
{
    // Runs before the loop because the framework's clock starts with the loop; building the scene
    // and checking it stay out of the time.
    CheckAgreement();
    for (auto _ : xState)
        AllOurRays();
    xState.SetItemsProcessed(static_cast<int64_t>(xState.iterations()) * NUM_RAYS);
}

void BM_Reference_Rays(benchmark::State& xState)
{
    CheckAgreement();
    for (auto _ : xState)
        AllReferenceRays();
    xState.SetItemsProcessed(static_cast<int64_t>(xState.iterations()) * NUM_RAYS);
}

void BM_Environment_Gathers(benchmark::State& xState)
{
    CheckAgreement();
    for (auto _ : xState)
        AllOurGathers();
    xState.SetItemsProcessed(static_cast<int64_t>(xState.iterations()) * NUM_GATHERS);
}

void BM_Reference_Gathers(benchmark::State& xState)
{
    CheckAgreement();
    for (auto _ : xState)
        AllReferenceGathers();
    xState.SetItemsProcessed(static_cast<int64_t>(xState.iterations()) * NUM_GATHERS);
}

// Both in one run, alternating, so that the ratio is not skewed by a busy machine.
void BM_Rays_RatioToReference(benchmark::State& xState)
{
    CheckAgreement();
    double dOurs = 0.0, dReference = 0.0;
    for (auto _ : xState)
    {
        dReference += AllReferenceRays();
        dOurs += AllOurRays();
    }
    // Total against total, not a mean of ratios: 30 ms for the reference and 24 ms for ours give
    // 1.25. Zero stands for no time measured.
    xState.counters["ratio_to_reference"] = dOurs > 0.0 ? dReference / dOurs : 0.0;
}

void BM_Gathers_RatioToReference(benchmark::State& xState)
{
    CheckAgreement();
    double dOurs = 0.0, dReference = 0.0;
    for (auto _ : xState)
    {
        dReference += AllReferenceGathers();
        dOurs += AllOurGathers();
    }
    xState.counters["ratio_to_reference"] = dOurs > 0.0 ? dReference / dOurs : 0.0;
}

} // namespace

BENCHMARK(BM_Environment_Rays)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Reference_Rays)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Environment_Gathers)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Reference_Gathers)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// One iteration of a ratio row runs both sides, hence twice the minimum time of the plain rows.
BENCHMARK(BM_Rays_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Gathers_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);
