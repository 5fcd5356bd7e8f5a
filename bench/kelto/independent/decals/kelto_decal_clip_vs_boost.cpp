// A decal's clipping of the environment faces it covers (the per-impact path: six planes of the
// decal's box, then the texture rectangle) against the reference library's polygon intersection
// of the same triangles with the decal's rectangle in 2D: 10,000 seeded triangles lying in the
// decal's plane, spread over twice the decal's size. Before timing, both sides must give
// polygons of equal area for every triangle (within 1e-4). "ours_to_reference" is our time over
// the reference's (target at most 1.0).
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/decals/kelto_decal_system.h"

namespace
{
namespace bg = boost::geometry;
typedef bg::model::d2::point_xy<double> Point;
typedef bg::model::polygon<Point> Polygon;

const u32 NUM_TRIANGLES = 10000;
const float HALF_X = 0.5f;
const float HALF_Y = 0.3f;

struct Scene
{
    Kelto_Decal_Template xTemplate;
    Kelto_Decal xDecal;
    std::vector<Kelto_Vector_3> axCorners;
    std::vector<Polygon> axReferenceTriangles;
    Polygon xRectangle;
    bool bAreasAgreed = true;
    double dTotalArea = 0.0;

    Kelto_Vector_2 InPlane(const Kelto_Vector_3& v) const
    {
        const Kelto_Vector_3 r = v - xDecal.m_xPosition;
        return Kelto_Vector_2(r.Dot(xDecal.m_xOrientation.GetColumn0()), r.Dot(xDecal.m_xOrientation.GetColumn1()));
    }
    double OurArea(u32 u) const
    {
        Kelto_Decal_Vertex axOut[KELTO_DECAL_MAX_CLIPPED_VERTICES];
        const s32 iNum = Kelto_Decal_System::ProjectFace(xDecal, true, &axCorners[u * 3], axOut);
        // Strip order back to the polygon's order: 0, 1, 3, 5, ... then ..., 4, 2.
        std::vector<Kelto_Vector_2> axRing;
        axRing.push_back(InPlane(axOut[0].m_xPosition));
        for (s32 i = 1; i < iNum; i += 2)
            axRing.push_back(InPlane(axOut[i].m_xPosition));
        for (s32 i = (iNum - 1) / 2 * 2; i >= 2; i -= 2)
            axRing.push_back(InPlane(axOut[i].m_xPosition));
        double d = 0.0;
        for (size_t i = 0; i < axRing.size(); ++i)
        {
            const Kelto_Vector_2& a = axRing[i];
            const Kelto_Vector_2& b = axRing[(i + 1) % axRing.size()];
            d += (double)a.x * b.y - (double)b.x * a.y;
        }
        return std::fabs(d) * 0.5;
    }
    double ReferenceArea(u32 u) const
    {
        std::vector<Polygon> axOut;
        bg::intersection(axReferenceTriangles[u], xRectangle, axOut);
        double d = 0.0;
        for (const Polygon& p : axOut)
            d += std::fabs(bg::area(p));
        return d;
    }
};

Scene& GetScene()
{
    static Scene* s_pxScene = nullptr;
    if (!s_pxScene)
    {
        s_pxScene = new Scene;
        Scene& s = *s_pxScene;
        s.xTemplate = Kelto_Decal_Template{0.0f, 0.0f, 1.0f, 1.0f, HALF_Y, HALF_X, (HALF_X + HALF_Y) * 0.5f, 1, 0x04};
        s.xDecal = Kelto_Decal(&s.xTemplate, Kelto_Vector_3(3.0f, 1.0f, -2.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f),
                               Kelto_Decal_Info());
        std::mt19937 xRandom(240);
        std::uniform_real_distribution<float> xX(-2.0f * HALF_X, 2.0f * HALF_X);
        std::uniform_real_distribution<float> xY(-2.0f * HALF_Y, 2.0f * HALF_Y);
        const Kelto_Vector_3 X = s.xDecal.m_xOrientation.GetColumn0();
        const Kelto_Vector_3 Y = s.xDecal.m_xOrientation.GetColumn1();
        const Kelto_Vector_3 Z = s.xDecal.m_xOrientation.GetColumn2();
        while (s.axCorners.size() < NUM_TRIANGLES * 3)
        {
            Kelto_Vector_3 av[3];
            for (Kelto_Vector_3& v : av)
                v = s.xDecal.m_xPosition + X * xX(xRandom) + Y * xY(xRandom);
            // Facing the decal, and not a sliver.
            const Kelto_Vector_3 n = (av[1] - av[0]) ^ (av[2] - av[0]);
            if (std::fabs(n.Dot(Z)) < 1e-3f)
                continue;
            if (n.Dot(Z) < 0.0f)
                std::swap(av[1], av[2]);
            Polygon xTriangle;
            for (const Kelto_Vector_3& v : av)
            {
                s.axCorners.push_back(v);
                const Kelto_Vector_2 p = s.InPlane(v);
                bg::append(xTriangle.outer(), Point(p.x, p.y));
            }
            bg::correct(xTriangle);
            s.axReferenceTriangles.push_back(xTriangle);
        }
        bg::append(s.xRectangle.outer(), Point(-HALF_X, -HALF_Y));
        bg::append(s.xRectangle.outer(), Point(-HALF_X, HALF_Y));
        bg::append(s.xRectangle.outer(), Point(HALF_X, HALF_Y));
        bg::append(s.xRectangle.outer(), Point(HALF_X, -HALF_Y));
        bg::correct(s.xRectangle);
        for (u32 u = 0; u < NUM_TRIANGLES; ++u)
        {
            const double dOurs = s.OurArea(u);
            const double dReference = s.ReferenceArea(u);
            s.dTotalArea += dOurs;
            if (std::fabs(dOurs - dReference) > 1e-4)
                s.bAreasAgreed = false;
        }
        Kelto_BenchTearDownAtEnd([] {
            delete s_pxScene;
            s_pxScene = nullptr;
        });
    }
    return *s_pxScene;
}

template <class F> double DecalBenchSeconds(F&& fn)
{
    const auto xStart = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

void BM_DecalClipping_OursToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (Kelto_BenchSidesDiffer(!xScene.bAreasAgreed))
    {
        Kelto_BenchCheckFailed(xState, "the two sides clipped a triangle to different areas");
        return;
    }
    double dOurs = 0.0;
    double dReference = 0.0;
    u64 uVertices = 0;
    u64 uPolygons = 0;
    for (auto _ : xState)
    {
        dOurs += DecalBenchSeconds([&] {
            Kelto_Decal_Vertex axOut[KELTO_DECAL_MAX_CLIPPED_VERTICES];
            for (u32 u = 0; u < NUM_TRIANGLES; ++u)
                uVertices += (u64)Kelto_Decal_System::ProjectFace(xScene.xDecal, true, &xScene.axCorners[u * 3], axOut);
            benchmark::DoNotOptimize(axOut);
        });
        dReference += DecalBenchSeconds([&] {
            std::vector<Polygon> axOut;
            for (u32 u = 0; u < NUM_TRIANGLES; ++u)
            {
                axOut.clear();
                bg::intersection(xScene.axReferenceTriangles[u], xScene.xRectangle, axOut);
                uPolygons += axOut.size();
            }
            benchmark::DoNotOptimize(axOut);
        });
    }
    xState.counters["ours_to_reference"] = dReference > 0.0 ? dOurs / dReference : 0.0;
    xState.counters["clipped_area"] = xScene.dTotalArea;
    xState.SetItemsProcessed(xState.iterations() * NUM_TRIANGLES);
    if (Kelto_BenchSidesDiffer(uVertices == 0 || uPolygons == 0))
        Kelto_BenchCheckFailed(xState, "a side clipped nothing");
}
BENCHMARK(BM_DecalClipping_OursToReference)->Unit(benchmark::kMillisecond);
} // namespace

KELTO_BENCH_MAIN()
