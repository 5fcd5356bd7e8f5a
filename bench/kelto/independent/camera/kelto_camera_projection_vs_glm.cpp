// The current camera's two per-object queries, the screen projection (Kelto_Camera::ProjectToScreen,
// level of detail and screen-space placement) and the five-plane box test (Kelto_IsBoxInViewFrustum,
// the visibility path), against GLM given the camera's own matrices: glm::project with the camera's
// view and projection matrices, and a box test against the five planes read from their product
// (w ± x ≥ 0, w ± y ≥ 0, w ≥ 0 in clip space, which are the camera plane and the four side planes).
// 100,000 seeded points and 100,000 seeded boxes per side and iteration. Before timing, every point
// must project alike (within 1e-4, relative for values past 1) with the same on-screen verdict, and
// every box clear of the margin must get the same verdict from both sides (and from
// Kelto_Camera::IsBoxOutsideCurrentFrustum). "ours_to_reference" is our time / GLM's time (the target
// is at most 1.2).
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

namespace
{
const u32 NUM_QUERIES = 100000;
const float TOLERANCE = 1e-4f;
// Points whose projection lies this close to a screen border, or this close to the camera
// plane, are left out: there rounding alone may decide the verdict.
const float BORDER_CLEARANCE = 1e-5f;
const float DEPTH_CLEARANCE = 0.25f;
// Boxes have half extents of at least 0.1, so shrinking by this margin never turns one inside out.
const float BOX_MARGIN = 0.01f;
const float fDEG = 3.14159265f / 180.0f;

// glm::mat4 is indexed by column first, so columns are copied to columns and nothing is
// transposed.
glm::mat4 ToGlm(const Kelto_AMatrix4x4& m)
{
    glm::mat4 x;
    for (int c = 0; c < 4; ++c)
    {
        const Kelto_AVector4 v = m.GetColumn(static_cast<unsigned>(c));
        x[c] = glm::vec4(v.GetX(), v.GetY(), v.GetZ(), v.GetW());
    }
    return x;
}

// The borders count as on screen. Depth is not looked at, so a point behind the camera can pass if
// its divided coordinates land in the range.
bool OnScreen(float x, float y) { return x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f; }

bool NearBorder(float x, float y)
{
    return std::fabs(x) < BORDER_CLEARANCE || std::fabs(x - 1.0f) < BORDER_CLEARANCE ||
           std::fabs(y) < BORDER_CLEARANCE || std::fabs(y - 1.0f) < BORDER_CLEARANCE;
}

// The tolerance is absolute up to 1 and relative beyond: 1e-4 for a reference of 0.5, but 5e-3 for
// a reference of 50. A NaN on either side fails the comparison and counts as a mismatch.
bool Agree(float fOurs, float fReference)
{
    return std::fabs(fOurs - fReference) <= TOLERANCE * std::max(1.0f, std::fabs(fReference));
}

// Boxes and points are stored in GLM types beforehand, so that converting them is not charged to
// GLM's time.
struct GlmBox
{
    glm::vec3 xMin, xMax;
};

// The constructor sets up the global camera, copies its matrices, derives the planes and then
// draws and checks the queries. Our side reads the current camera while the reference uses these
// copies, so the camera must not change between construction and the last timed query.
struct Scene
{
    glm::mat4 xView, xProjection;
    // The camera's projection turns y over for a render target that runs downwards; the
    // reference's viewport starts at the top so that both answer in the same screen space.
    glm::vec4 xViewport = glm::vec4(0.0f, 1.0f, 1.0f, -1.0f);
    glm::vec4 axPlanes[5];
    glm::vec3 axAbsNormals[5];
    std::vector<Kelto_Vector_3> axPoints;
    std::vector<glm::vec3> axGlmPoints;
    std::vector<Kelto_Bounding_Box> axBoxes;
    std::vector<GlmBox> axGlmBoxes;
    u32 uPointMismatches = 0;
    u32 uBoxMismatches = 0;
    u32 uPointsOnScreen = 0;
    u32 uBoxesInside = 0;

    Scene()
    {
        Kelto_Camera::ResetModule();
        Kelto_Camera::ResetCurrentCamera();
        // The setters below take no camera argument, so the current camera is chosen before they
        // are called.
        Kelto_Camera::SetCurrentCamera(0);
        Kelto_Camera::SetHorizontalFOV(75.0f * fDEG, 1.0f);
        Kelto_Camera::SetPosition(Kelto_Vector_3(3.0f, 1.5f, -2.0f), true);
        // A tilted axis turns the view away from all the world axes, so a transposed or wrongly
        // signed rotation shows up as mismatches that an identity orientation would hide.
        Kelto_Vector_3 xAxis(0.3f, 1.0f, 0.2f);
        xAxis.Normalise();
        Kelto_Quat q;
        q.FromAxisAngle(0.7f, xAxis);
        Kelto_Matrix_3x3 xOrientation;
        q.ToMatrix(xOrientation);
        Kelto_Camera::SetOrientation(xOrientation, true);

        // These locals hide the members of the same names, hence the this-> on the GLM copies
        // below.
        Kelto_AMatrix4x4 xView, xProjection;
        Kelto_Camera::GetViewMatrix(xView);
        Kelto_Camera::GetProjectionMatrix(xProjection);
        this->xView = ToGlm(xView);
        this->xProjection = ToGlm(xProjection);
        // GLM multiplies column vectors from the left, so the view matrix is applied first and the
        // projection second.
        const glm::mat4 xClip = this->xProjection * this->xView;
        // A row gathers one component from each column. Its dot product with (p, 1) is one
        // clip-space coordinate of p.
        const glm::vec4 xRowX(xClip[0][0], xClip[1][0], xClip[2][0], xClip[3][0]);
        const glm::vec4 xRowY(xClip[0][1], xClip[1][1], xClip[2][1], xClip[3][1]);
        const glm::vec4 xRowW(xClip[0][3], xClip[1][3], xClip[2][3], xClip[3][3]);
        // The planes are left unnormalised: their values are scaled distances, but the box test
        // uses nothing except the sign. No near or far plane is included.
        axPlanes[0] = xRowW;
        axPlanes[1] = xRowW + xRowX;
        axPlanes[2] = xRowW - xRowX;
        axPlanes[3] = xRowW + xRowY;
        axPlanes[4] = xRowW - xRowY;
        for (int i = 0; i < 5; ++i)
            axAbsNormals[i] = glm::abs(glm::vec3(axPlanes[i]));

        const Kelto_Vector_3 xCamera = Kelto_Camera::GetPosition();
        Kelto_BenchRandom xRandom(0x51A79E20u);
        // Rejected points are drawn again, so the lists end with exactly NUM_QUERIES entries.
        // Points that disagree are kept and counted, which makes the mismatch count a share of
        // NUM_QUERIES.
        while (axPoints.size() < NUM_QUERIES)
        {
            const Kelto_Vector_3 p(xCamera.x + xRandom.Range(-20, 20), xCamera.y + xRandom.Range(-20, 20),
                                   xCamera.z + xRandom.Range(-20, 20));
            const glm::vec3 g(p.x, p.y, p.z);
            const glm::vec4 xInView = this->xView * glm::vec4(g, 1.0f);
            // Depths of either sign pass, so points behind the camera are compared as well.
            if (std::fabs(xInView.z) < DEPTH_CLEARANCE)
                continue;
            const glm::vec3 r = ReferenceProject(g);
            if (NearBorder(r.x, r.y))
                continue;
            // ProjectToScreen writes its result over its argument, so it gets a copy and p stays a
            // world position for the timed run.
            Kelto_Vector_3 o = p;
            const bool bOurs = Kelto_Camera::ProjectToScreen(o, false);
            // Our z is compared with the view-space depth, not with r.z, which glm::project maps
            // to a window depth.
            const bool bSame = Agree(o.x, r.x) && Agree(o.y, r.y) && Agree(o.z, xInView.z) &&
                               bOurs == OnScreen(r.x, r.y);
            uPointMismatches += bSame ? 0u : 1u;
            uPointsOnScreen += bOurs ? 1u : 0u;
            axPoints.push_back(p);
            axGlmPoints.push_back(g);
        }
        while (axBoxes.size() < NUM_QUERIES)
        {
            const Kelto_Vector_3 c(xCamera.x + xRandom.Range(-20, 20), xCamera.y + xRandom.Range(-20, 20),
                                   xCamera.z + xRandom.Range(-20, 20));
            const Kelto_Vector_3 e(xRandom.Range(0.1f, 3.0f), xRandom.Range(0.1f, 3.0f), xRandom.Range(0.1f, 3.0f));
            // A box is kept only if growing and shrinking it leaves both verdicts unchanged. With
            // half extent 0.5 the sizes tried are 0.49 and 0.51; a plane that the box just touches
            // at 0.5 separates them, and the box is drawn again.
            if (OursInside(c, e, -BOX_MARGIN) != OursInside(c, e, BOX_MARGIN) ||
                ReferenceInside(c, e, -BOX_MARGIN) != ReferenceInside(c, e, BOX_MARGIN))
                continue;
            const Kelto_Bounding_Box xBox(c.x - e.x, c.x + e.x, c.y - e.y, c.y + e.y, c.z - e.z, c.z + e.z);
            const GlmBox xGlmBox = {glm::vec3(xBox.MinX, xBox.MinY, xBox.MinZ),
                                    glm::vec3(xBox.MaxX, xBox.MaxY, xBox.MaxZ)};
            const bool bOurs = Kelto_IsBoxInViewFrustum(xBox);
            // IsBoxOutsideCurrentFrustum takes a centre and half extents and answers the opposite
            // question, hence the negation.
            const bool bSame = bOurs == ReferenceInside(xGlmBox) &&
                               bOurs == !Kelto_Camera::IsBoxOutsideCurrentFrustum(c, e);
            uBoxMismatches += bSame ? 0u : 1u;
            uBoxesInside += bOurs ? 1u : 0u;
            axBoxes.push_back(xBox);
            axGlmBoxes.push_back(xGlmBox);
        }
    }

    // The viewport maps x from -1..1 to 0..1 and y to 1..0: a divided y of 0.5 becomes 0.75 and
    // then 1 - 0.75 = 0.25.
    glm::vec3 ReferenceProject(const glm::vec3& p) const { return glm::project(p, xView, xProjection, xViewport); }

    // The absolute normal dotted with the half extents is how far the box reaches towards the
    // plane's inner side. For the plane x >= 0 and a centre at x = -1, half extent 1.5 gives 0.5
    // and stays, while 0.5 gives -0.5 and is outside. Boxes that cross a plane count as inside,
    // and so can a box beyond a corner that no single plane excludes.
    bool ReferenceInside(const GlmBox& b) const
    {
        const glm::vec3 c = (b.xMin + b.xMax) * 0.5f;
        const glm::vec3 e = b.xMax - c;
        for (int i = 0; i < 5; ++i)
            if (glm::dot(glm::vec3(axPlanes[i]), c) + axPlanes[i].w + glm::dot(axAbsNormals[i], e) < 0.0f)
                return false;
        return true;
    }

    // A negative fGrow shrinks the box about its centre. OursInside changes the extents in the
    // same way, so both sides judge the same sizes.
    bool ReferenceInside(const Kelto_Vector_3& c, const Kelto_Vector_3& e, float fGrow) const
    {
        const glm::vec3 g(c.x, c.y, c.z);
        const glm::vec3 h(e.x + fGrow, e.y + fGrow, e.z + fGrow);
        return ReferenceInside(GlmBox{g - h, g + h});
    }

    static bool OursInside(const Kelto_Vector_3& c, const Kelto_Vector_3& e, float fGrow)
    {
        const Kelto_Vector_3 h(e.x + fGrow, e.y + fGrow, e.z + fGrow);
        return Kelto_IsBoxInViewFrustum(Kelto_Bounding_Box(c.x - h.x, c.x + h.x, c.y - h.y, c.y + h.y, c.z - h.z,
                                                           c.z + h.z));
    }
};

Scene& GetScene()
{
    static std::unique_ptr<Scene> s_pxScene;
    if (!s_pxScene)
    {
        s_pxScene = std::make_unique<Scene>();
        // Registered once, when the scene is created. The lambda needs no capture because
        // s_pxScene is static; it releases the scene and then resets the camera module that the
        // constructor set up.
        Kelto_BenchTearDownAtEnd([] {
            s_pxScene.reset();
            Kelto_Camera::ResetModule();
        });
    }
    return *s_pxScene;
}

void BM_ProjectToScreen_RatioToGlm(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    // A mismatch ends the benchmark here, so no ratio is reported for two projections that give
    // different answers.
    if (Kelto_BenchSidesDiffer(xScene.uPointMismatches != 0))
    {
        Kelto_BenchCheckFailed(xState, "%u of %u points project apart from glm::project", xScene.uPointMismatches,
                               NUM_QUERIES);
        return;
    }
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, xScene.uPointsOnScreen,
        [&] {
            float fSum = 0.0f;
            u32 uOnScreen = 0;
            const double d = Kelto_BenchSeconds([&] {
                for (const Kelto_Vector_3& xPoint : xScene.axPoints)
                {
                    // The copy is needed on each pass, or the next iteration would project screen
                    // coordinates instead of world positions.
                    Kelto_Vector_3 p = xPoint;
                    uOnScreen += Kelto_Camera::ProjectToScreen(p, false) ? 1u : 0u;
                    // Summing the coordinates makes the projected values count as used, so the
                    // compiler cannot reduce the work to the verdict alone.
                    fSum += p.x + p.y;
                }
            });
            benchmark::DoNotOptimize(fSum);
            benchmark::DoNotOptimize(uOnScreen);
            return d;
        },
        [&] {
            float fSum = 0.0f;
            u32 uOnScreen = 0;
            const double d = Kelto_BenchSeconds([&] {
                for (const glm::vec3& xPoint : xScene.axGlmPoints)
                {
                    const glm::vec3 p = xScene.ReferenceProject(xPoint);
                    // ProjectToScreen returns its verdict with the position, so the reference has
                    // to work out the same verdict within its timed loop.
                    uOnScreen += OnScreen(p.x, p.y) ? 1u : 0u;
                    fSum += p.x + p.y;
                }
            });
            benchmark::DoNotOptimize(fSum);
            benchmark::DoNotOptimize(uOnScreen);
            return d;
        });
}

void BM_FrustumBoxTest_RatioToGlm(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (Kelto_BenchSidesDiffer(xScene.uBoxMismatches != 0))
    {
        Kelto_BenchCheckFailed(xState, "%u of %u boxes get another verdict from the GLM plane test",
                               xScene.uBoxMismatches, NUM_QUERIES);
        return;
    }
    Kelto_BenchCompareQueries(
        xState, NUM_QUERIES, xScene.uBoxesInside,
        [&] {
            u32 uInside = 0;
            const double d = Kelto_BenchSeconds([&] {
                for (const Kelto_Bounding_Box& xBox : xScene.axBoxes)
                    uInside += Kelto_IsBoxInViewFrustum(xBox) ? 1u : 0u;
            });
            benchmark::DoNotOptimize(uInside);
            return d;
        },
        [&] {
            u32 uInside = 0;
            const double d = Kelto_BenchSeconds([&] {
                // The centre and half extents are derived from the corners again for each box, as
                // part of the GLM time.
                for (const GlmBox& xBox : xScene.axGlmBoxes)
                    uInside += xScene.ReferenceInside(xBox) ? 1u : 0u;
            });
            benchmark::DoNotOptimize(uInside);
            return d;
        });
}
} // namespace

BENCHMARK(BM_ProjectToScreen_RatioToGlm)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FrustumBoxTest_RatioToGlm)->Unit(benchmark::kMillisecond)->MinTime(1.0);

KELTO_BENCH_MAIN()
