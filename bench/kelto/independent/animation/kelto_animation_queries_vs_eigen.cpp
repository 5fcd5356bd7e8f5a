// Two per-frame chains of an actor-sized skin (64 bones, each turned about its own axis and
// offset from its parent) against the same work written with Eigen:
// - "chain": after a pose change, the model-space transforms, the bone workspace and the
//   resolution of 8 marker points (world space); the reference multiplies Affine3f transforms
//   along the same parent chain. Both sides must agree within 1e-5 on every transform and point.
// - "los": TestLineOfSight of rays against the 30 section boxes that carry boxes; the
//   reference runs the same slab test on Eigen transforms of the same bones. Both must find
//   the same bone for every ray.
// "ours_to_reference" is our time over the reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"

namespace
{
// Two benchmarks share one scene, built on first use; in each, both sides run untimed and are
// compared, and timing follows only if they agree. Our side is never handed the scene's axPose: it
// works from the skin, whose rest pose is filled with the same values, so the two have to be
// changed together. The bone workspace is static, so our chain has to run before bone positions
// are read from it, be it for the comparison or as targets for the rays.
const u32 uQB_BONES = 64;
const u32 uQB_MARKERS = 8;
const u32 uQB_BOXES = 30;
const u32 uQB_RAYS = 64;

struct QueriesBenchScene
{
    Kelto_Hierarchy* pxSkin = nullptr;
    std::unique_ptr<Kelto_Animation> pxAnimation;
    std::vector<Kelto_Hierarchy_Tween_Bone> axPose;
    std::vector<s32> aiParents;
    std::vector<u32> auMarkers;
};

// pxSkin being set tells later calls that the scene is built. Teardown drops the animation but
// leaves pxSkin, so the scene is not built again after it.
QueriesBenchScene& QueriesBenchGetScene()
{
    static QueriesBenchScene s_xScene;
    if (s_xScene.pxSkin)
        return s_xScene;
    Kelto_Animation_System::GetOrCreateSkin("bench_queries_skin", s_xScene.pxSkin);
    Kelto_Hierarchy* pxSkin = s_xScene.pxSkin;
    pxSkin->Initialise(0, static_cast<s32>(uQB_BONES));
    Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    pxSkin->m_axSectionBoundingBoxes.resize(uQB_BONES);
    for (u32 i = 0; i < uQB_BONES; ++i)
    {
        // A spine of 8 with chains of 7 hanging from it: parents always precede their bones.
        s32 iParent = static_cast<s32>(i) - 1;
        // Bones 8, 15, 22 and so on to 57 start a new chain on the spine: 8 / 8 and 15 / 8 both
        // give bone 1, 22 / 8 gives 2, and 57 / 8 gives 7. Bone 0 keeps the -1 of a root.
        if (i >= 8 && i % 7 == 1)
            iParent = static_cast<s32>(i / 8);
        xSkeleton.m_aiParentBones[i] = iParent;
        s_xScene.aiParents.push_back(iParent);
        Kelto_Quat q;
        // The axis cycles through x, y and z with exactly one component set, so it is of unit
        // length as it stands. The angles run from 0.1 to 0.3 radians.
        const Kelto_Vector_3 xAxis(i % 3 == 0 ? 1.0f : 0.0f, i % 3 == 1 ? 1.0f : 0.0f, i % 3 == 2 ? 1.0f : 0.0f);
        q.FromAxisAngle(0.1f + 0.05f * static_cast<f32>(i % 5), xAxis);
        Kelto_Hierarchy_Tween_Bone xBone;
        xBone.m_xPosition = Kelto_Vector_3(0.02f * static_cast<f32>(i % 4), 0.1f, 0.01f * static_cast<f32>(i % 3));
        xBone.m_xRotation = q;
        s_xScene.axPose.push_back(xBone);
        xSkeleton.m_axRestPose[i] = Kelto_Hierarchy_RestPose{
            {xBone.m_xPosition.x, xBone.m_xPosition.y, xBone.m_xPosition.z}, {q.x, q.y, q.z, q.w}};
        Kelto_Hierarchy_SectionBoundingBox& xBox = pxSkin->m_axSectionBoundingBoxes[i];
        xBox.m_xBB = Kelto_Bounding_Box(-0.04f, 0.04f, -0.06f, 0.06f, -0.04f, 0.04f);
        // 30 of the 64 bones carry a box, spread along the skeleton.
        const bool bBoxed = i * uQB_BOXES / uQB_BONES != (i + 1) * uQB_BOXES / uQB_BONES;
        // A bone is boxed where the running count i * 30 / 64 steps up. For bone 2 it goes from 60
        // / 64 = 0 to 90 / 64 = 1, for bone 3 it stays at 1, so bones 2, 4 and 6 come first. It
        // ends at 30 after the last bone, which makes exactly 30 boxes.
        xBox.m_uFlags = bBoxed ? Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID : 0;
    }
    pxSkin->m_bHasSectionBoundingBoxes = true;
    // Holds every section box however the bones turn: the deepest bone is 15 offsets of less than
    // 0.12 from the actor's position, at most 1.8, and a box corner is under 0.09 from its bone. A
    // longer skeleton would need a larger box.
    pxSkin->SetCollisionBox(Kelto_Bounding_Box(-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f));
    for (u32 m = 0; m < uQB_MARKERS; ++m)
    {
        Kelto_Hierarchy_MarkerPoint xMarker;
        xMarker.m_afPosition[0] = 0.05f;
        xMarker.m_afPosition[1] = 0.02f * static_cast<f32>(m);
        xMarker.m_afPosition[2] = 0.0f;
        const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int k = 0; k < 9; ++k)
            xMarker.m_afOrientation[k] = afIdentity[k];
        // Bones 7, 14, 21 and on to 56: the end of the spine and the ends of the first seven
        // chains, so the points depend on long runs of parents.
        xMarker.m_iBoneIndex = static_cast<s32>(7 + m * 7);
        xMarker.m_uNameHash = 0x5000u + m;
        xSkeleton.m_axMarkerPoints.push_back(xMarker);
        s_xScene.auMarkers.push_back(xMarker.m_uNameHash);
    }
    s_xScene.pxAnimation.reset(new Kelto_Animation(pxSkin->GetHashID()));
    Kelto_Matrix_3x3 xTurn;
    // The components are the sine and cosine of 22.5 degrees, a turn of 45 degrees about z. An
    // actor left unturned at the origin would not show an error in the step from model to world
    // space.
    Kelto_Quat(0.0f, 0.0f, 0.38268343f, 0.92387953f).ToMatrix(xTurn);
    s_xScene.pxAnimation->SetPositionAndOrientation(Kelto_Vector_3(3.0f, 1.0f, -2.0f), xTurn);
    Kelto_BenchTearDownAtEnd([] { QueriesBenchGetScene().pxAnimation.reset(); });
    return s_xScene;
}

Eigen::Affine3f QueriesBenchEigen(const Kelto_Hierarchy_Tween_Bone& b)
{
    Eigen::Affine3f t = Eigen::Affine3f::Identity();
    t.translate(Eigen::Vector3f(b.m_xPosition.x, b.m_xPosition.y, b.m_xPosition.z));
    t.rotate(Eigen::Quaternionf(b.m_xRotation.w, b.m_xRotation.x, b.m_xRotation.y, b.m_xRotation.z));
    return t;
}

// axModel starts from identity at bone 0, leaving out that bone's own pose as well as the actor's
// placement. axWorld has both, so the two differ by more than the placement.
struct QueriesBenchEigenResult
{
    std::vector<Eigen::Affine3f> axModel;
    std::vector<Eigen::Affine3f> axWorld;
    std::vector<Eigen::Vector3f> axMarkers;
};

void QueriesBenchEigenChain(const QueriesBenchScene& xScene, QueriesBenchEigenResult& rxOut)
{
    rxOut.axModel.resize(uQB_BONES);
    rxOut.axWorld.resize(uQB_BONES);
    rxOut.axMarkers.resize(uQB_MARKERS);
    const Kelto_Animation& xAnim = *xScene.pxAnimation;
    const Kelto_Matrix_3x3& o = xAnim.GetOrientation();
    Eigen::Affine3f xWorld = Eigen::Affine3f::Identity();
    // Eigen's comma initialiser fills row by row whatever the storage order, so the elements are
    // listed by row.
    xWorld.linear() << o.e11, o.e12, o.e13, o.e21, o.e22, o.e23, o.e31, o.e32, o.e33;
    xWorld.translation() = Eigen::Vector3f(xAnim.GetPosition().x, xAnim.GetPosition().y, xAnim.GetPosition().z);
    rxOut.axModel[0].setIdentity();
    rxOut.axWorld[0] = xWorld * QueriesBenchEigen(xScene.axPose[0]);
    // One ascending pass is enough because each parent's index is lower than its bone's; a
    // skeleton that broke this would read transforms not yet computed.
    for (u32 i = 1; i < uQB_BONES; ++i)
    {
        const Eigen::Affine3f xLocal = QueriesBenchEigen(xScene.axPose[i]);
        const s32 j = xScene.aiParents[i];
        rxOut.axModel[i] = rxOut.axModel[j] * xLocal;
        rxOut.axWorld[i] = rxOut.axWorld[j] * xLocal;
    }
    const Kelto_Hierarchy_Skeleton& xSkeleton = xScene.pxSkin->GetSkeleton();
    for (u32 m = 0; m < uQB_MARKERS; ++m)
    {
        const Kelto_Hierarchy_MarkerPoint& xMarker = xSkeleton.m_axMarkerPoints[m];
        rxOut.axMarkers[m] = rxOut.axWorld[xMarker.m_iBoneIndex] *
                             Eigen::Vector3f(xMarker.m_afPosition[0], xMarker.m_afPosition[1], xMarker.m_afPosition[2]);
    }
}

// Our side: a pose change, then the three readers.
void QueriesBenchOurChain(QueriesBenchScene& rxScene, Kelto_Vector_3* axMarkers)
{
    Kelto_Animation& rxAnim = *rxScene.pxAnimation;
    // The pose change has to come first, as all that follows reads the pose. The model-space
    // transforms are asked for just to have them computed, their result being dropped. The marker
    // points come last and are asked for by hash, in the order in which the reference goes through
    // the skeleton's list.
    rxAnim.Update(0.0f, true);
    rxAnim.GetControllerData().RefreshBoneData(rxAnim, 0);
    rxAnim.GetModelSpaceTransforms();
    rxAnim.UpdateBoneWorkspace(*rxAnim.GetPose(), rxAnim.GetPosition(), rxAnim.GetOrientation());
    for (u32 m = 0; m < uQB_MARKERS; ++m)
        rxAnim.GetMarkerPointTransform(rxScene.auMarkers[m], &axMarkers[m], nullptr, true);
}

// An absolute tolerance, fit for values of this size: near 3, where the actor stands, neighbouring
// floats are about 2.4e-7 apart. A NaN on either side compares false and so counts as a
// difference.
bool QueriesBenchNear(f32 a, f32 b)
{
    return std::fabs(a - b) <= 1e-5f;
}

void BM_QueriesChain(benchmark::State& xState)
{
    QueriesBenchScene& rxScene = QueriesBenchGetScene();
    Kelto_Vector_3 axOurs[uQB_MARKERS];
    QueriesBenchEigenResult xReference;
    QueriesBenchOurChain(rxScene, axOurs);
    QueriesBenchEigenChain(rxScene, xReference);
    const Kelto_Animation_ModelSpaceTransforms& xMST = rxScene.pxAnimation->GetModelSpaceTransforms();
    bool bDiffer = false;
    for (u32 i = 0; i < uQB_BONES && !bDiffer; ++i)
    {
        // Three rows of four: the turn and the offset. The fourth row of an affine transform is
        // constant and is not compared.
        for (u32 r = 0; r < 3; ++r)
            for (u32 c = 0; c < 4; ++c)
                if (!QueriesBenchNear(xMST.GetTransform(i).GetElement(r, c), xReference.axModel[i](r, c)))
                    bDiffer = true;
        const Kelto_Vector_3& p = Kelto_Animation_BoneWorkspace::s_axPositions[i];
        // translation() gives a view into the transform, so this binds to a temporary vector
        // copied from it, which lives as long as q.
        const Eigen::Vector3f& q = xReference.axWorld[i].translation();
        if (!QueriesBenchNear(p.x, q.x()) || !QueriesBenchNear(p.y, q.y()) || !QueriesBenchNear(p.z, q.z()))
            bDiffer = true;
    }
    for (u32 m = 0; m < uQB_MARKERS; ++m)
        if (!QueriesBenchNear(axOurs[m].x, xReference.axMarkers[m].x()) ||
            !QueriesBenchNear(axOurs[m].y, xReference.axMarkers[m].y()) ||
            !QueriesBenchNear(axOurs[m].z, xReference.axMarkers[m].z()))
            bDiffer = true;
    if (Kelto_BenchSidesDiffer(bDiffer))
    {
        Kelto_BenchCheckFailed(xState, "the chains differ by more than 1e-5");
        return;
    }
    const int iRepeats = 100;
    Kelto_BenchCompareQueries(
        xState, iRepeats, uQB_MARKERS,
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < iRepeats; ++k)
                QueriesBenchOurChain(rxScene, axOurs);
            benchmark::DoNotOptimize(axOurs);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        },
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < iRepeats; ++k)
                QueriesBenchEigenChain(rxScene, xReference);
            benchmark::DoNotOptimize(xReference.axMarkers.data());
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
}
BENCHMARK(BM_QueriesChain);

// The reference's slab test in each bone's space: the nearest box hit, or -1.
s32 QueriesBenchEigenLOS(const QueriesBenchScene& xScene, const QueriesBenchEigenResult& xChain,
                         const Eigen::Vector3f& xStart, const Eigen::Vector3f& xDirection)
{
    // Goes through all boxed bones and keeps the smallest entry value, without stopping at the
    // first hit, since bone order says nothing about which box is nearer.
    s32 iBest = -1;
    f32 fBest = 1.0e30f;
    for (u32 j = 0; j < uQB_BONES; ++j)
    {
        const Kelto_Hierarchy_SectionBoundingBox& xSection = xScene.pxSkin->m_axSectionBoundingBoxes[j];
        if (!(xSection.m_uFlags & Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID))
            continue;
        // The transforms are rigid, so the transpose is the inverse turn. Turning does not change
        // the direction's length, which keeps the t values of different bones comparable even when
        // the direction is not a unit vector.
        const Eigen::Matrix3f xRt = xChain.axWorld[j].linear().transpose();
        const Eigen::Vector3f s = xRt * (xStart - xChain.axWorld[j].translation());
        const Eigen::Vector3f d = xRt * xDirection;
        const f32 afMin[3] = {xSection.m_xBB.MinX, xSection.m_xBB.MinY, xSection.m_xBB.MinZ};
        const f32 afMax[3] = {xSection.m_xBB.MaxX, xSection.m_xBB.MaxY, xSection.m_xBB.MaxZ};
        // Starting at 0 makes a ray that begins inside a box hit it at 0, and a box wholly behind
        // the start miss, its far value being negative.
        f32 fNear = 0.0f, fFar = 1.0e30f;
        bool bMiss = false;
        for (int a = 0; a < 3 && !bMiss; ++a)
        {
            // A ray parallel to a pair of faces would divide by nearly zero. It can hit only if
            // its start already lies between them, and this axis then puts no limit on t.
            if (std::fabs(d[a]) < 1e-12f)
            {
                bMiss = s[a] < afMin[a] || s[a] > afMax[a];
                continue;
            }
            f32 t1 = (afMin[a] - s[a]) / d[a], t2 = (afMax[a] - s[a]) / d[a];
            // A ray running towards smaller values meets the maximum face first. Along an axis
            // with s = -5, d = 5 and faces at -0.04 and 0.04, t1 is 0.992 and t2 is 1.008, with no
            // swap.
            if (t1 > t2)
                std::swap(t1, t2);
            fNear = std::max(fNear, t1);
            fFar = std::min(fFar, t2);
            bMiss = fNear > fFar;
        }
        // The strict comparison leaves a tie with the bone of lower index.
        if (!bMiss && fNear < fBest)
        {
            fBest = fNear;
            iBest = static_cast<s32>(j);
        }
    }
    return iBest;
}

void BM_QueriesLineOfSight(benchmark::State& xState)
{
    QueriesBenchScene& rxScene = QueriesBenchGetScene();
    Kelto_Animation& rxAnim = *rxScene.pxAnimation;
    Kelto_Vector_3 axMarkers[uQB_MARKERS];
    QueriesBenchOurChain(rxScene, axMarkers);
    QueriesBenchEigenResult xChain;
    QueriesBenchEigenChain(rxScene, xChain);
    // Rays from outside aimed at each boxed bone's centre, from a side of its own.
    std::vector<Kelto_LOS_InputData> axQueries;
    // 7 and 64 share no factor, so the 64 rays aim at each bone once, boxed or not: 0, 7, 14 and
    // on to 63, then 6. A ray at a bone without a box may still hit another's or miss.
    for (u32 r = 0; r < uQB_RAYS; ++r)
    {
        const Kelto_Vector_3& xTarget = Kelto_Animation_BoneWorkspace::s_axPositions[(r * 7) % uQB_BONES];
        const Kelto_Vector_3 xStart(xTarget.x - 5.0f, xTarget.y + 0.01f * static_cast<f32>(r % 3), xTarget.z + 0.3f);
        // The direction is passed as the plain difference, a little over 5 long. Both sides read
        // start and direction back from this record, so they test the same ray.
        axQueries.emplace_back(xStart, (xTarget - xStart), 0);
    }
    u32 uHits = 0;
    bool bDiffer = false;
    std::vector<s32> aiOurs(uQB_RAYS);
    for (u32 r = 0; r < uQB_RAYS; ++r)
    {
        Kelto_LOS_Result xResult;
        // A fresh result for each ray, so that no earlier hit carries over into the next test.
        xResult.Initialise(KELTO_LOS_MAX_DISTANCE);
        aiOurs[r] = rxAnim.TestLineOfSight(rxAnim.GetPosition(), rxAnim.GetOrientation(), axQueries[r], xResult)
                        ? xResult.m_iSectionIndex
                        : -1;
        const Kelto_Vector_3& s = axQueries[r].m_xStart;
        const Kelto_Vector_3& d = axQueries[r].m_xDirection;
        const s32 iReference =
            QueriesBenchEigenLOS(rxScene, xChain, Eigen::Vector3f(s.x, s.y, s.z), Eigen::Vector3f(d.x, d.y, d.z));
        if (aiOurs[r] != iReference)
            bDiffer = true;
        if (aiOurs[r] >= 0)
            ++uHits;
    }
    // Without any hit the two sides would agree on -1 for all rays and the comparison would show
    // nothing, so that counts as a failure too.
    if (Kelto_BenchSidesDiffer(bDiffer || uHits == 0))
    {
        Kelto_BenchCheckFailed(xState, "the two sides hit different bones (%u hits)", uHits);
        return;
    }
    Kelto_BenchCompareQueries(
        xState, uQB_RAYS, uHits,
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            for (u32 r = 0; r < uQB_RAYS; ++r)
            {
                Kelto_LOS_Result xResult;
                xResult.Initialise(KELTO_LOS_MAX_DISTANCE);
                benchmark::DoNotOptimize(
                    rxAnim.TestLineOfSight(rxAnim.GetPosition(), rxAnim.GetOrientation(), axQueries[r], xResult));
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        },
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            for (u32 r = 0; r < uQB_RAYS; ++r)
            {
                // The reference also places its bones for each ray, as the workspace does.
                QueriesBenchEigenChain(rxScene, xChain);
                const Kelto_Vector_3& s = axQueries[r].m_xStart;
                const Kelto_Vector_3& d = axQueries[r].m_xDirection;
                benchmark::DoNotOptimize(QueriesBenchEigenLOS(rxScene, xChain, Eigen::Vector3f(s.x, s.y, s.z),
                                                              Eigen::Vector3f(d.x, d.y, d.z)));
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
}
BENCHMARK(BM_QueriesLineOfSight);
} // namespace

KELTO_BENCH_MAIN()
