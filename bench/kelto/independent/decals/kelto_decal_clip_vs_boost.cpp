// A decal's clipping of the environment faces it covers (the per-impact path: six planes of the
// decal's box, then the texture rectangle) against the reference library's polygon intersection
// of the same triangles with the decal's rectangle in 2D: 10,000 seeded triangles lying in the
// decal's plane, spread over twice the decal's size. Before timing, both sides must give
// polygons of equal area for every triangle (within 1e-4). "ours_to_reference" is our time over
// the reference's (target at most 1.0). That library row measures the library's generality (doubles,
// robust rescaling, a vector of polygons a triangle); a second row times ours against the same clip
// written plainly with Eigen: the facing test, one triangle clipped by the box's six planes in two
// fixed arrays, and texture coordinates for what is left. Before timing, it must give the same area
// (within 1e-4) and the same number of vertices as ours for every triangle; the timed runs must
// give the same vertex counts again.
#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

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
// With the library's defaults a polygon's ring is clockwise and closed, so rings appended point by
// point go through bg::correct() before use.
typedef bg::model::polygon<Point> Polygon;

typedef Eigen::Vector3f EigenVector;

const u32 NUM_TRIANGLES = 10000;
// A triangle clipped by six planes keeps at most one vertex more a plane.
const s32 EIGEN_MAX_VERTICES = 9;

struct EigenVertex
{
    EigenVector xPosition;
    float fU, fV;
};

// The decal's box as the plain clip holds it: six inward planes (normal, offset) and the axes and
// extents its texture coordinates need.
struct EigenDecalBox
{
    // A point p is inside a plane when the normal's dot product with p, plus w(), is at least 0.
    // The planes come in pairs, one for each end of an axis.
    Eigen::Vector4f axPlanes[6];
    EigenVector xX, xY, xZ, xCentre;
    float fHalfX, fHalfY;
};

// Sutherland-Hodgman against one plane, from one fixed array into the other.
s32 EigenClipToPlane(const EigenVector* axIn, s32 iNumIn, const Eigen::Vector4f& xPlane, EigenVector* axOut)
{
    float afD[EIGEN_MAX_VERTICES];
    bool bAnyInside = false;
    for (s32 i = 0; i < iNumIn; ++i)
    {
        // The distance counts positive inwards, in units of length because the normals are unit
        // vectors. A corner exactly on the plane, at 0, counts as inside.
        afD[i] = xPlane.head<3>().dot(axIn[i]) + xPlane.w();
        bAnyInside = bAnyInside || afD[i] >= 0.0f;
    }
    if (!bAnyInside)
        return 0;
    s32 iOut = 0;
    // j trails i by one and starts at the last corner, so the first edge tested is the closing
    // one, from the last corner to corner 0.
    for (s32 i = 0, j = iNumIn - 1; i < iNumIn; j = i++)
    {
        const bool bInside = afD[i] >= 0.0f;
        // The crossing goes out before corner i, which keeps the polygon's order. One distance is
        // at least 0 and the other below it, so the divisor is not 0. With 0.3 at j and -0.1 at i
        // the fraction is 0.3 / 0.4 = 0.75, three quarters of the way from j to i.
        if (bInside != (afD[j] >= 0.0f))
            axOut[iOut++] = axIn[j] + (axIn[i] - axIn[j]) * (afD[j] / (afD[j] - afD[i]));
        if (bInside)
            axOut[iOut++] = axIn[i];
    }
    return iOut;
}

// Returns how many corners were written to axOut, or 0 when the triangle faces away or nothing of
// it is left. axOut needs room for EIGEN_MAX_VERTICES entries, and the corners' winding matters
// because it sets the normal's direction.
s32 EigenClipTriangle(const EigenDecalBox& rxBox, const EigenVector* axCorners, EigenVertex* axOut)
{
    const EigenVector n = (axCorners[1] - axCorners[0]).cross(axCorners[2] - axCorners[0]).normalized();
    // The limit is about 134 degrees between the triangle's normal and the decal's Z axis. Written
    // as a negated test, it also turns away a NaN.
    if (!(n.dot(rxBox.xZ) > -0.7f))
        return 0;
    // Two buffers are needed because EigenClipToPlane() can write two points for one corner read;
    // clipping in place could overwrite corners still to be read.
    EigenVector aaxPositions[2][EIGEN_MAX_VERTICES];
    aaxPositions[0][0] = axCorners[0];
    aaxPositions[0][1] = axCorners[1];
    aaxPositions[0][2] = axCorners[2];
    s32 iNum = 3;
    s32 iCurrent = 0;
    for (s32 k = 0; k < 6 && iNum > 0; ++k)
    {
        iNum = EigenClipToPlane(aaxPositions[iCurrent], iNum, rxBox.axPlanes[k], aaxPositions[1 - iCurrent]);
        // iCurrent now names the buffer just written, so the result is found there however early
        // the loop ends.
        iCurrent = 1 - iCurrent;
    }
    for (s32 i = 0; i < iNum; ++i)
    {
        const EigenVector d = aaxPositions[iCurrent][i] - rxBox.xCentre;
        axOut[i].xPosition = aaxPositions[iCurrent][i];
        // Maps -fHalfX..fHalfX to 0..1: 0.25 along X with a half extent of 0.5 gives 0.25 * 0.5 /
        // 0.5 + 0.5 = 0.75.
        axOut[i].fU = d.dot(rxBox.xX) * 0.5f / rxBox.fHalfX + 0.5f;
        axOut[i].fV = d.dot(rxBox.xY) * 0.5f / rxBox.fHalfY + 0.5f;
    }
    return iNum;
}
const float HALF_X = 0.5f;
const float HALF_Y = 0.3f;

// Holds the same triangles in three forms. Triangle u is corners u * 3 to u * 3 + 2 in the two
// corner lists and entry u in axReferenceTriangles, so all three must keep the same order.
struct Scene
{
    Kelto_Decal_Template xTemplate;
    Kelto_Decal xDecal;
    std::vector<Kelto_Vector_3> axCorners;
    std::vector<EigenVector> axEigenCorners;
    EigenDecalBox xEigenBox;
    std::vector<Polygon> axReferenceTriangles;
    Polygon xRectangle;
    bool bAreasAgreed = true;
    bool bEigenAgreed = true;
    double dTotalArea = 0.0;
    u64 uOurVertices = 0;
    u64 uEigenVertices = 0;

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
        // Starts at the highest even index in use. For 6 vertices that is (6 - 1) / 2 * 2 = 4, and
        // the ring is 0, 1, 3, 5, 4, 2; for 5 vertices it is 4 again, and the ring is 0, 1, 3, 4,
        // 2.
        for (s32 i = (iNum - 1) / 2 * 2; i >= 2; i -= 2)
            axRing.push_back(InPlane(axOut[i].m_xPosition));
        double d = 0.0;
        for (size_t i = 0; i < axRing.size(); ++i)
        {
            const Kelto_Vector_2& a = axRing[i];
            const Kelto_Vector_2& b = axRing[(i + 1) % axRing.size()];
            // The shoelace sum, twice the signed area. The casts keep the products in double; the
            // sign depends on the winding and is dropped below.
            d += (double)a.x * b.y - (double)b.x * a.y;
        }
        return std::fabs(d) * 0.5;
    }
    double EigenArea(u32 u, s32& riNum) const
    {
        EigenVertex axOut[EIGEN_MAX_VERTICES];
        riNum = EigenClipTriangle(xEigenBox, &axEigenCorners[u * 3], axOut);
        // The cross products of consecutive positions add up to twice the area as a vector along
        // the normal, wherever the origin lies. With riNum at 0 the loop does not run, so its
        // modulo does not divide by 0.
        EigenVector xTwiceArea = EigenVector::Zero();
        for (s32 i = 0; i < riNum; ++i)
            xTwiceArea += axOut[i].xPosition.cross(axOut[(i + 1) % riNum].xPosition);
        return std::fabs((double)xTwiceArea.dot(xEigenBox.xZ)) * 0.5;
    }
    double ReferenceArea(u32 u) const
    {
        std::vector<Polygon> axOut;
        // intersection() leaves axOut empty where the triangle misses the rectangle, which gives
        // an area of 0.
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
        // The constant seed repeats the triangles from run to run. The standard does not fix the
        // distributions' results, so another standard library can give other triangles and another
        // clipped_area.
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
            // The length of n is twice the triangle's area, so this drops triangles under 0.0005
            // in area.
            if (std::fabs(n.Dot(Z)) < 1e-3f)
                continue;
            // Swapping two corners turns the normal round and leaves the shape alone, so that the
            // facing test in EigenClipTriangle() lets the triangle through.
            if (n.Dot(Z) < 0.0f)
                std::swap(av[1], av[2]);
            Polygon xTriangle;
            for (const Kelto_Vector_3& v : av)
            {
                s.axCorners.push_back(v);
                const Kelto_Vector_2 p = s.InPlane(v);
                bg::append(xTriangle.outer(), Point(p.x, p.y));
            }
            // Turns the ring the library's way round and closes it, as the corners were appended
            // in our winding and without the first one repeated.
            bg::correct(xTriangle);
            s.axReferenceTriangles.push_back(xTriangle);
        }
        // The rectangle takes the half extents as they are, while the planes below multiply theirs
        // by m_fScale, so the two match as long as the scale is 1.
        bg::append(s.xRectangle.outer(), Point(-HALF_X, -HALF_Y));
        bg::append(s.xRectangle.outer(), Point(-HALF_X, HALF_Y));
        bg::append(s.xRectangle.outer(), Point(HALF_X, HALF_Y));
        bg::append(s.xRectangle.outer(), Point(HALF_X, -HALF_Y));
        bg::correct(s.xRectangle);
        for (const Kelto_Vector_3& v : s.axCorners)
            s.axEigenCorners.push_back(EigenVector(v.x, v.y, v.z));
        const Kelto_Decal_Template& t = s.xTemplate;
        const float ex = t.m_fXHalfExtent * s.xDecal.m_fScale;
        const float ey = t.m_fYHalfExtent * s.xDecal.m_fScale;
        const float ez = t.m_fDepthHalfExtent * s.xDecal.m_fScale;
        EigenDecalBox& b = s.xEigenBox;
        b.xX = EigenVector(X.x, X.y, X.z).normalized();
        b.xY = EigenVector(Y.x, Y.y, Y.z).normalized();
        b.xZ = EigenVector(Z.x, Z.y, Z.z).normalized();
        b.xCentre = EigenVector(s.xDecal.m_xPosition.x, s.xDecal.m_xPosition.y, s.xDecal.m_xPosition.z);
        b.fHalfX = ex;
        b.fHalfY = ey;
        const EigenVector axNormals[3] = {b.xX, b.xY, b.xZ};
        const float afExtents[3] = {ex, ey, ez};
        for (int k = 0; k < 3; ++k)
        {
            // With fAlong at 3 and an extent of 0.5 the two offsets are -2.5 and 3.5, and the pair
            // of planes keeps positions from 2.5 to 3.5 along the axis.
            const float fAlong = axNormals[k].dot(b.xCentre);
            b.axPlanes[2 * k] << axNormals[k], afExtents[k] - fAlong;
            b.axPlanes[2 * k + 1] << -axNormals[k], afExtents[k] + fAlong;
        }
        for (u32 u = 0; u < NUM_TRIANGLES; ++u)
        {
            const double dOurs = s.OurArea(u);
            const double dReference = s.ReferenceArea(u);
            s.dTotalArea += dOurs;
            if (std::fabs(dOurs - dReference) > 1e-4)
                s.bAreasAgreed = false;
            Kelto_Decal_Vertex axOut[KELTO_DECAL_MAX_CLIPPED_VERTICES];
            const s32 iOurs = Kelto_Decal_System::ProjectFace(s.xDecal, true, &s.axCorners[u * 3], axOut);
            s32 iEigen = 0;
            const double dEigen = s.EigenArea(u, iEigen);
            s.uOurVertices += (u64)iOurs;
            s.uEigenVertices += (u64)iEigen;
            if (std::fabs(dOurs - dEigen) > 1e-4 || iOurs != iEigen)
                s.bEigenAgreed = false;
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
        // Both sides run in each iteration, so a change in the machine's speed bears on both. The
        // benchmark's own time covers the two together, hence the separate sums.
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
                // Needed because intersection() appends: without it uPolygons would count the
                // polygons of earlier triangles again.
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
// The library row: Boost.Geometry's general polygon intersection.
BENCHMARK(BM_DecalClipping_OursToReference)->Unit(benchmark::kMillisecond);

void BM_DecalClipping_OursToPlainEigenClip(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    // The count of 0 is tested too, because two sides that clipped everything away would agree.
    if (Kelto_BenchSidesDiffer(!xScene.bEigenAgreed || xScene.uOurVertices == 0))
    {
        Kelto_BenchCheckFailed(xState, "the plain clip gave a triangle another area or vertex count than ours");
        return;
    }
    double dOurs = 0.0;
    double dEigen = 0.0;
    u64 uOurs = 0;
    u64 uEigen = 0;
    for (auto _ : xState)
    {
        dOurs += DecalBenchSeconds([&] {
            Kelto_Decal_Vertex axOut[KELTO_DECAL_MAX_CLIPPED_VERTICES];
            for (u32 u = 0; u < NUM_TRIANGLES; ++u)
            {
                uOurs += (u64)Kelto_Decal_System::ProjectFace(xScene.xDecal, true, &xScene.axCorners[u * 3], axOut);
                // Placed inside the loop on both sides, so that each triangle's vertices have to
                // be written and not just counted.
                benchmark::DoNotOptimize(axOut);
            }
        });
        dEigen += DecalBenchSeconds([&] {
            EigenVertex axOut[EIGEN_MAX_VERTICES];
            for (u32 u = 0; u < NUM_TRIANGLES; ++u)
            {
                uEigen += (u64)EigenClipTriangle(xScene.xEigenBox, &xScene.axEigenCorners[u * 3], axOut);
                benchmark::DoNotOptimize(axOut);
            }
        });
    }
    xState.counters["ours_to_reference"] = dEigen > 0.0 ? dOurs / dEigen : 0.0;
    xState.counters["vertices"] = (double)xScene.uOurVertices;
    xState.SetItemsProcessed(xState.iterations() * NUM_TRIANGLES);
    // Each iteration clips the same triangles, so the sums must be exact multiples of the setup's
    // counts: a count of 20,000 over 3 iterations must come to 60,000.
    const u64 uRuns = (u64)xState.iterations();
    if (Kelto_BenchSidesDiffer(uOurs != uRuns * xScene.uOurVertices || uEigen != uRuns * xScene.uEigenVertices))
        Kelto_BenchCheckFailed(xState, "the timed clips gave %llu and %llu vertices, not %llu each",
                               (unsigned long long)uOurs, (unsigned long long)uEigen,
                               (unsigned long long)(uRuns * xScene.uOurVertices));
}
BENCHMARK(BM_DecalClipping_OursToPlainEigenClip)->Unit(benchmark::kMillisecond);
} // namespace

KELTO_BENCH_MAIN()
