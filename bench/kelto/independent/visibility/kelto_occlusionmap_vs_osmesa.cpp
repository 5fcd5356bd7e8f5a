// Drawing a level's occluders: a seeded mesh of 2,000 triangles (1 to 30 ahead of a turned
// camera, of either winding, some reaching off the map) drawn into the 256 x 144 occlusion map
// (projection, rasterising and the coarse levels), against the software renderer's depth-only
// drawing of the same triangles at 256 x 144 (camera transform and projection as a matrix,
// back faces culled, colour writes off, finished with glFinish; the renderer's own worker
// threads are left out unless LP_NUM_THREADS is set). Before timing, the two depth maps must
// agree: nearly the same pixels covered, and where both are, nearly the same depth (see the
// tolerances below).
// "ours_to_reference" is our time / reference time (the target is at most 1.0).
// A second row times 10,000 seeded box tests against the drawn map, alone.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "bench/kelto_bench_check.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/visibility/kelto_occlusionmap.h"
#include "kelto/independent/visibility/kelto_occlusionmesh.h"

namespace
{
const s32 WIDTH = 256;
const s32 HEIGHT = 144;
const u32 NUM_TRIANGLES = 2000;
const u32 NUM_BOXES = 10000;
const f32 FAR_PLANE = 100.0f;
// Edges are sampled differently (our truncated vertices and pixel corners, the renderer's pixel
// centres), so pixels along them may be covered by one side only, or won by another triangle:
// a share of them may differ. Elsewhere the depths agree within DEPTH_TOLERANCE.
const double MAX_COVERAGE_DIFFERENCE = 0.06;
const double DEPTH_TOLERANCE = 0.02;
const double MAX_DEPTH_DIFFERENCE = 0.06;

Kelto_OcclusionCameraSnapshot TurnedCamera()
{
    const f32 fYaw = 0.4363323f, fPitch = 0.1745329f;
    const f32 cy = std::cos(fYaw), sy = std::sin(fYaw), cp = std::cos(fPitch), sp = std::sin(fPitch);
    const f32 afRight[3] = {cy, 0.0f, -sy};
    const f32 afUp[3] = {sy * sp, cp, cy * sp};
    const f32 afForward[3] = {sy * cp, -sp, cy * cp};
    Kelto_OcclusionCameraSnapshot x;
    for (int r = 0; r < 3; ++r)
    {
        x.m_afOrientation[r][0] = afRight[r];
        x.m_afOrientation[r][1] = afUp[r];
        x.m_afOrientation[r][2] = afForward[r];
    }
    x.m_xForward = Kelto_Vector_3(afForward[0], afForward[1], afForward[2]);
    x.m_xPosition = Kelto_Vector_3(3.5f, -1.25f, -7.0f);
    x.m_fHorizontalScale = 1.0f;
    x.m_fVerticalScale = 1.7778f;
    return x;
}

struct Scene
{
    Kelto_OcclusionCameraSnapshot xCamera = TurnedCamera();
    std::vector<f32> afVertices; // world x, y, z
    std::vector<u16> auTriangles;
    Kelto_OcclusionMesh xMesh;
    Kelto_OcclusionMap xMap{WIDTH, HEIGHT};
    std::vector<Kelto_Bounding_Box> axBoxes;
    OSMesaContext pxContext = nullptr;
    std::vector<u8> aucColour = std::vector<u8>(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
    bool bReferenceReady = false;
    double dCoverageDifference = 1.0;
    double dDepthDifference = 1.0;
    u32 uCovered = 0;

    Scene()
    {
        Kelto_BenchRandom xRandom(0x0CC1D3u);
        const f32(&m)[3][3] = xCamera.m_afOrientation;
        for (u32 t = 0; t < NUM_TRIANGLES; ++t)
        {
            const f32 z = xRandom.Range(1.0f, 30.0f);
            const f32 cx = xRandom.Range(-1.5f, 1.5f) * z, cy = xRandom.Range(-1.0f, 1.0f) * z;
            const f32 fSize = (xRandom.Next() < 0.2f ? 1.0f : 0.15f) * z * xRandom.Next();
            for (u32 v = 0; v < 3; ++v)
            {
                const f32 x = cx + fSize * (xRandom.Next() - 0.5f), y = cy + fSize * (xRandom.Next() - 0.5f);
                const f32 fZ = std::max(1.0f, z + fSize * (xRandom.Next() - 0.5f));
                for (int r = 0; r < 3; ++r)
                    afVertices.push_back(xCamera.m_xPosition[r] + m[r][0] * x + m[r][1] * y + m[r][2] * fZ);
                auTriangles.push_back(static_cast<u16>(3 * t + v));
            }
        }
        Kelto_Chunk_Memory_Stream xBody(64, true);
        xBody << (u32)(afVertices.size() / 3) << NUM_TRIANGLES * 4u;
        for (f32 f : afVertices)
            xBody << f;
        for (u32 t = 0; t < NUM_TRIANGLES; ++t)
            xBody << auTriangles[3 * t] << auTriangles[3 * t + 1] << auTriangles[3 * t + 2]
                  << Kelto_OcclusionMesh::TRIANGLE_END;
        Kelto_Chunk_Memory_Stream xRead(xBody.GetPosition(), xBody.GetBuffer());
        xMesh.ReadFromChunkStream(xRead, 1);
        DrawOurs();

        for (u32 b = 0; b < NUM_BOXES; ++b)
        {
            const f32 z = xRandom.Range(2.0f, 40.0f);
            const f32 x = xRandom.Range(-1.2f, 1.2f) * z, y = xRandom.Range(-0.8f, 0.8f) * z;
            const f32 h = xRandom.Range(0.1f, 2.0f);
            Kelto_Vector_3 c;
            for (int r = 0; r < 3; ++r)
                c[r] = xCamera.m_xPosition[r] + m[r][0] * x + m[r][1] * y + m[r][2] * z;
            axBoxes.push_back(Kelto_Bounding_Box(c.x - h, c.x + h, c.y - h, c.y + h, c.z - h, c.z + h));
        }

        if (!std::getenv("LP_NUM_THREADS"))
            setenv("LP_NUM_THREADS", "0", 1);
        pxContext = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (!pxContext ||
            !OSMesaMakeCurrent(pxContext, aucColour.data(), GL_UNSIGNED_BYTE, static_cast<GLsizei>(WIDTH), HEIGHT))
            return;
        SetUpReference();
        DrawReference();
        bReferenceReady = true;
        Compare();
    }
    ~Scene()
    {
        if (pxContext)
            OSMesaDestroyContext(pxContext);
    }

    void DrawOurs()
    {
        xMap.Begin(xCamera);
        xMesh.Render(xMap);
    }

    void SetUpReference()
    {
        glViewport(0, 0, WIDTH, HEIGHT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // Our map keeps triangles wound clockwise with y up.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        const f32 n = Kelto_OcclusionMap::NEAR_PLANE, f = FAR_PLANE;
        const GLfloat afProjection[16] = {xCamera.m_fHorizontalScale, 0, 0, 0, 0, xCamera.m_fVerticalScale, 0, 0,
                                          0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(afProjection);
        // World to camera space (the orientation's columns), the camera's forward turned to -z.
        const f32(&m)[3][3] = xCamera.m_afOrientation;
        GLfloat afView[16] = {};
        const f32 afSign[3] = {1.0f, 1.0f, -1.0f};
        for (int i = 0; i < 3; ++i)
        {
            f32 fDot = 0.0f;
            for (int r = 0; r < 3; ++r)
            {
                afView[r * 4 + i] = afSign[i] * m[r][i];
                fDot += m[r][i] * xCamera.m_xPosition[r];
            }
            afView[12 + i] = -afSign[i] * fDot;
        }
        afView[15] = 1.0f;
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(afView);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, afVertices.data());
    }

    void DrawReference()
    {
        glClear(GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(auTriangles.size()), GL_UNSIGNED_SHORT, auTriangles.data());
        glFinish();
    }

    // The renderer's window depth is linear in 1 / z between the near and far planes.
    void Compare()
    {
        std::vector<GLfloat> afDepth(static_cast<std::size_t>(WIDTH) * HEIGHT);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_DEPTH_COMPONENT, GL_FLOAT, afDepth.data());
        const double dNear = 1.0 / Kelto_OcclusionMap::NEAR_PLANE, dFar = 1.0 / FAR_PLANE;
        u32 uEither = 0, uDiffer = 0, uBoth = 0, uDepthDiffers = 0;
        for (s32 r = 0; r < HEIGHT; ++r)
            for (s32 c = 0; c < WIDTH; ++c)
            {
                const double dOurs = xMap.GetValue(0, c, r);
                const GLfloat fWindow = afDepth[static_cast<std::size_t>(r) * WIDTH + c];
                const bool bReference = fWindow < 1.0f;
                const double dReference = dNear - fWindow * (dNear - dFar);
                uCovered += bReference;
                if (!bReference && dOurs == 0.0)
                    continue;
                ++uEither;
                if (bReference != (dOurs != 0.0))
                {
                    ++uDiffer;
                    continue;
                }
                ++uBoth;
                uDepthDiffers += std::fabs(dOurs - dReference) > DEPTH_TOLERANCE * dReference;
            }
        dCoverageDifference = uEither ? static_cast<double>(uDiffer) / uEither : 1.0;
        dDepthDifference = uBoth ? static_cast<double>(uDepthDiffers) / uBoth : 1.0;
    }
};

Scene& GetScene()
{
    static std::unique_ptr<Scene> s_pxScene;
    if (!s_pxScene)
        s_pxScene = std::make_unique<Scene>();
    return *s_pxScene;
}

void BM_DrawOccluders_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (xScene.xMesh.GetIndexCount() != NUM_TRIANGLES * 4u)
    {
        Kelto_BenchCheckFailed(xState, "the occluder mesh was not read");
        return;
    }
    if (!xScene.bReferenceReady)
    {
        Kelto_BenchCheckFailed(xState, "no software rendering context");
        return;
    }
    if (Kelto_BenchSidesDiffer(xScene.dCoverageDifference > MAX_COVERAGE_DIFFERENCE ||
                               xScene.dDepthDifference > MAX_DEPTH_DIFFERENCE ||
                               xScene.uCovered < static_cast<u32>(WIDTH * HEIGHT / 4)))
    {
        Kelto_BenchCheckFailed(xState,
                               "depth maps differ: coverage at %.4f of the covered pixels, depth at %.4f of those "
                               "both cover (%u covered)",
                               xScene.dCoverageDifference, xScene.dDepthDifference, xScene.uCovered);
        return;
    }
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : xState)
    {
        dOurs += Kelto_BenchSeconds([&] { xScene.DrawOurs(); });
        dReference += Kelto_BenchSeconds([&] { xScene.DrawReference(); });
    }
    const double dFrames = static_cast<double>(xState.iterations());
    xState.counters["covered_pixels"] = xScene.uCovered;
    xState.counters["coverage_difference"] = xScene.dCoverageDifference;
    xState.counters["depth_difference"] = xScene.dDepthDifference;
    xState.counters["ours_us_per_frame"] = dOurs * 1e6 / dFrames;
    xState.counters["reference_us_per_frame"] = dReference * 1e6 / dFrames;
    xState.counters["ours_to_reference"] = dReference > 0.0 ? dOurs / dReference : 0.0;
}

void BM_BoxTests_TenThousandAFrame(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    xScene.DrawOurs();
    u32 uVisible = 0;
    double dSeconds = 0.0;
    for (auto _ : xState)
    {
        uVisible = 0;
        dSeconds += Kelto_BenchSeconds([&] {
            for (const Kelto_Bounding_Box& xBox : xScene.axBoxes)
                uVisible += xScene.xMap.IsBoxVisible(xBox, true) ? 1u : 0u;
        });
        benchmark::DoNotOptimize(uVisible);
    }
    // Both answers must occur, or the row times a shortcut.
    if (Kelto_BenchSidesDiffer(uVisible == 0 || uVisible == NUM_BOXES))
    {
        Kelto_BenchCheckFailed(xState, "%u of %u boxes visible", uVisible, NUM_BOXES);
        return;
    }
    xState.counters["visible"] = uVisible;
    xState.counters["us_per_frame"] = dSeconds * 1e6 / static_cast<double>(xState.iterations());
    xState.counters["ns_per_box"] = dSeconds * 1e9 / (static_cast<double>(xState.iterations()) * NUM_BOXES);
}
} // namespace

BENCHMARK(BM_DrawOccluders_RatioToReference)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BoxTests_TenThousandAFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
