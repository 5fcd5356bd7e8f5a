// One IK solver update of an actor-sized skeleton (64 bones): two LOS leg chains standing on
// flat ground raised 0.1 above the animated feet, and two marker hand chains reaching grips on
// the spine, against the same work written with Eigen: the chains' bones placed from the pose
// along their parents, the same targets, the closed-form two-link solution and the local
// rotations written back into a copy of the pose. Both sides must put every end effector within
// 1e-4 of its target, read back from the pose they wrote.
// "ours_to_reference" is our time over the reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_los.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_markerpoint.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"

namespace
{
// Builds one scene on first use, runs both sides over it once untimed, measures where the end
// bones land and times 100 repeats of each only if they land well. Both sides start each run from
// the scene's stored pose, so a solved pose is never solved again. Up is -y throughout: the feet
// stand at y = -0.1, and the ground at -0.2 is higher. The check needs one run of each side before
// it, since it reads the poses they left.
const u32 uIKB_BONES = 64;
const f32 fIKB_GROUND = -0.2f;
const u32 uIKB_LEFT_GRIP = 0x51A79210u;
const u32 uIKB_RIGHT_GRIP = 0x51A79211u;
// Both grips are given in the space of bone 7, which sits at (0, -1.5, 0), so the left one lies at
// (0.5, -1.2, 0.25). That is about 0.49 from the arm's root bone at (0.2, -1.5, 0), within the
// 0.60 that the two links span. A grip out of reach would fail the check.
const Kelto_Vector_3 xIKB_LEFT_GRIP(0.5f, 0.3f, 0.25f);
const Kelto_Vector_3 xIKB_RIGHT_GRIP(-0.5f, 0.3f, 0.25f);
// Root, middle and end bone of each chain; the legs first.
const s32 aaiIKB_CHAINS[4][4] = {{1, 2, 3, -1}, {4, 5, 6, -1}, {8, 9, 10, -1}, {11, 12, 13, -1}};

// The scene owns the animation, the solver and the chains. The solver gets raw pointers to the
// chains held here, so a chain has to leave the solver before it is destroyed. axPose feeds both
// sides, aiParents the reference and the check.
struct IKBenchScene
{
    Kelto_Hierarchy* pxSkin = nullptr;
    std::unique_ptr<Kelto_Animation> pxAnimation;
    std::unique_ptr<Kelto_Animation_IK_Solver> pxSolver;
    std::vector<std::unique_ptr<Kelto_Animation_IK_Chain>> apxChains;
    std::vector<Kelto_Hierarchy_Tween_Bone> axPose;
    std::vector<s32> aiParents;
};

// A ray that runs level or upwards misses, as does one that starts below the plane or meets it
// beyond the query's range. t counts lengths of the direction vector, so it is a distance for a
// unit direction: from y = -1.1 straight down it is (-0.2 + 1.1) / 1 = 0.9.
bool IKBenchGround(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult)
{
    // The plane y = ground, facing up (-y).
    if (!(xQuery.m_xDirection.y > 0.0f))
        return false;
    const f32 t = (fIKB_GROUND - xQuery.m_xStart.y) / xQuery.m_xDirection.y;
    if (t < 0.0f || t > xQuery.m_fInitialMaximumRange)
        return false;
    rxResult.m_fDistanceToIntersection = t;
    rxResult.m_xNormal = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    return true;
}

Kelto_Vector_3 IKBenchOffset(u32 i)
{
    switch (i)
    {
    case 0: return Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    case 1: return Kelto_Vector_3(0.1f, 0.0f, 0.0f);
    case 4: return Kelto_Vector_3(-0.1f, 0.0f, 0.0f);
    // Each middle joint sits 0.02 off the line from root to end bone, and the next offset goes
    // back. With a straight leg and a target right below it, the reference would have no sideways
    // part to take its bend direction from.
    case 2: case 5: return Kelto_Vector_3(0.0f, 0.45f, 0.02f);
    case 3: case 6: return Kelto_Vector_3(0.0f, 0.45f, -0.02f);
    case 7: return Kelto_Vector_3(0.0f, -0.5f, 0.0f);
    case 8: return Kelto_Vector_3(0.2f, 0.0f, 0.0f);
    case 11: return Kelto_Vector_3(-0.2f, 0.0f, 0.0f);
    case 9: return Kelto_Vector_3(0.3f, 0.0f, 0.02f);
    case 12: return Kelto_Vector_3(-0.3f, 0.0f, 0.02f);
    case 10: return Kelto_Vector_3(0.3f, 0.0f, -0.02f);
    case 13: return Kelto_Vector_3(-0.3f, 0.0f, -0.02f);
    default: return Kelto_Vector_3(0.01f, -0.01f, 0.005f);
    }
}

// Every parent has a lower index than its child, which lets the check place all bones in one
// ascending pass.
s32 IKBenchParent(u32 i)
{
    if (i == 0)
        return -1;
    if (i == 1 || i == 4 || i == 7)
        return 0;
    if (i == 8 || i == 11 || i >= 14)
        return 7;
    return static_cast<s32>(i) - 1;
}

// Built on the first call, later ones being told by pxSkin being set. It stays set after teardown,
// when the animation and solver are gone, so the scene is not built a second time.
IKBenchScene& IKBenchGetScene()
{
    static IKBenchScene s_xScene;
    if (s_xScene.pxSkin)
        return s_xScene;
    Kelto_Animation_System::GetOrCreateSkin("bench_ik_skin", s_xScene.pxSkin);
    Kelto_Hierarchy* pxSkin = s_xScene.pxSkin;
    pxSkin->Initialise(0, static_cast<s32>(uIKB_BONES));
    Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    for (u32 i = 0; i < uIKB_BONES; ++i)
    {
        xSkeleton.m_aiParentBones[i] = IKBenchParent(i);
        s_xScene.aiParents.push_back(IKBenchParent(i));
        const Kelto_Vector_3 p = IKBenchOffset(i);
        xSkeleton.m_axRestPose[i] = Kelto_Hierarchy_RestPose{{p.x, p.y, p.z}, {0.0f, 0.0f, 0.0f, 1.0f}};
        Kelto_Hierarchy_Tween_Bone xBone;
        xBone.m_xPosition = p;
        xBone.m_xRotation = Kelto_Maths::IdentityQuat;
        s_xScene.axPose.push_back(xBone);
    }
    for (int k = 0; k < 2; ++k)
    {
        Kelto_Hierarchy_MarkerPoint xGrip;
        const Kelto_Vector_3& p = k ? xIKB_RIGHT_GRIP : xIKB_LEFT_GRIP;
        xGrip.m_afPosition[0] = p.x;
        xGrip.m_afPosition[1] = p.y;
        xGrip.m_afPosition[2] = p.z;
        const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int e = 0; e < 9; ++e)
            xGrip.m_afOrientation[e] = afIdentity[e];
        xGrip.m_iBoneIndex = 7;
        xGrip.m_uNameHash = k ? uIKB_RIGHT_GRIP : uIKB_LEFT_GRIP;
        xSkeleton.m_axMarkerPoints.push_back(xGrip);
    }
    xSkeleton.m_bHasMarkerPoints = true;
    s_xScene.pxAnimation.reset(new Kelto_Animation(pxSkin->GetHashID()));
    Kelto_Animation& rxAnim = *s_xScene.pxAnimation;
    rxAnim.GetControllerData().RefreshBoneData(rxAnim, 0);
    Kelto_Animation_IK_Chain_LOS::SetWorldQuery(&IKBenchGround);
    s_xScene.pxSolver.reset(new Kelto_Animation_IK_Solver());
    for (int c = 0; c < 4; ++c)
    {
        Kelto_Animation_IK_Chain* pxChain =
            c < 2 ? static_cast<Kelto_Animation_IK_Chain*>(
                        new Kelto_Animation_IK_Chain_LOS(aaiIKB_CHAINS[c], nullptr, Kelto_Vector_3(0.0f, 1.0f, 0.0f)))
                  : new Kelto_Animation_IK_Chain_MarkerPoint(aaiIKB_CHAINS[c], nullptr,
                                                             c == 2 ? uIKB_LEFT_GRIP : uIKB_RIGHT_GRIP, &rxAnim, false);
        // The reference neither smooths nor shifts the root: neither does this side.
        pxChain->SetFlag(Kelto_Animation_IK_Chain::FLAG_NO_POSITION_SMOOTHING, true);
        pxChain->SetFlag(Kelto_Animation_IK_Chain::FLAG_NO_ANGLE_SMOOTHING, true);
        pxChain->CalculateBendAxes(xSkeleton.m_axRestPose.data());
        s_xScene.pxSolver->AddChain(pxChain, c + 1);
        s_xScene.apxChains.emplace_back(pxChain);
    }
    // The order matters: the solver lets go of the chains before they are destroyed, and the
    // animation, whose address the hand chains were given, goes after them. The inner call finds
    // pxSkin set and returns the built scene.
    Kelto_BenchTearDownAtEnd([] {
        IKBenchScene& rxScene = IKBenchGetScene();
        rxScene.pxSolver->RemoveAllChains();
        rxScene.pxSolver.reset();
        rxScene.apxChains.clear();
        rxScene.pxAnimation.reset();
        Kelto_Animation_IK_Chain_LOS::SetWorldQuery(nullptr);
    });
    return s_xScene;
}

// The controller tree's pose, then the solver.
void IKBenchOurs(IKBenchScene& rxScene)
{
    Kelto_Hierarchy_Tween& rxPose = *rxScene.pxAnimation->GetPose();
    // The solver writes into this pose, so without a full refill the second repeat would start
    // from limbs already bent to their targets.
    for (u32 i = 0; i < uIKB_BONES; ++i)
        rxPose.GetBone(i) = rxScene.axPose[i];
    rxPose.SetValid(true);
    rxScene.pxSolver->Update(*rxScene.pxAnimation, rxPose);
}

struct IKBenchEigen
{
    std::vector<Eigen::Quaternionf> axLocalRotation;
    std::vector<Eigen::Vector3f> axLocalPosition;
    std::vector<Eigen::Affine3f> axWorld;
};

Eigen::Affine3f IKBenchLocal(const IKBenchEigen& x, u32 i)
{
    Eigen::Affine3f t = Eigen::Affine3f::Identity();
    t.translate(x.axLocalPosition[i]);
    t.rotate(x.axLocalRotation[i]);
    return t;
}

// The world transforms of a bone and its ancestors, from the pose as it stands.
void IKBenchPlace(IKBenchEigen& x, const std::vector<s32>& aiParents, u32 uBone)
{
    // The parent's stored transform is used as it is, so a parent has to be placed before its
    // children, and bones placed again after a rotation changes.
    const s32 iParent = aiParents[uBone];
    x.axWorld[uBone] = iParent < 0 ? IKBenchLocal(x, uBone) : x.axWorld[static_cast<u32>(iParent)] * IKBenchLocal(x, uBone);
}

// Copies the pose, then for each chain finds the target, the new middle joint and the two turns
// that reach it. No chain holds a bone that another hangs from, so their order does not affect the
// result. On return axWorld still has the animated placement; the solution is in axLocalRotation
// alone.
void IKBenchReference(const IKBenchScene& xScene, IKBenchEigen& x)
{
    x.axLocalRotation.resize(uIKB_BONES);
    x.axLocalPosition.resize(uIKB_BONES);
    x.axWorld.resize(uIKB_BONES);
    for (u32 i = 0; i < uIKB_BONES; ++i)
    {
        const Kelto_Hierarchy_Tween_Bone& b = xScene.axPose[i];
        x.axLocalPosition[i] = Eigen::Vector3f(b.m_xPosition.x, b.m_xPosition.y, b.m_xPosition.z);
        x.axLocalRotation[i] = Eigen::Quaternionf(b.m_xRotation.w, b.m_xRotation.x, b.m_xRotation.y, b.m_xRotation.z);
    }
    // Only the bones the chains need: the pelvis, the spine and the chains' own.
    for (u32 uBone : {0u, 7u})
        IKBenchPlace(x, xScene.aiParents, uBone);
    for (int c = 0; c < 4; ++c)
    {
        const u32 r = static_cast<u32>(aaiIKB_CHAINS[c][0]), m = static_cast<u32>(aaiIKB_CHAINS[c][1]),
                  e = static_cast<u32>(aaiIKB_CHAINS[c][2]);
        IKBenchPlace(x, xScene.aiParents, r);
        IKBenchPlace(x, xScene.aiParents, m);
        IKBenchPlace(x, xScene.aiParents, e);
        const Eigen::Vector3f R = x.axWorld[r].translation(), M = x.axWorld[m].translation(), E = x.axWorld[e].translation();
        Eigen::Vector3f T;
        if (c < 2)
        {
            // Straight down onto the ground, the foot's height above the ground kept.
            const f32 fEndHeight = -E.y();
            // The ray starts 1 above the foot, but the start cancels out of the sum. With the foot
            // at -0.1 it starts at -1.1, meets the ground after 0.9 and stops 0.1 short of it, so
            // the target is y = -0.3.
            const f32 fStart = E.y() - 1.0f;
            T = Eigen::Vector3f(E.x(), fStart + ((fIKB_GROUND - fStart) - fEndHeight), E.z());
        }
        else
        {
            const Kelto_Vector_3& g = c == 2 ? xIKB_LEFT_GRIP : xIKB_RIGHT_GRIP;
            T = x.axWorld[7] * Eigen::Vector3f(g.x, g.y, g.z);
        }
        const f32 a = (M - R).norm(), b = (E - M).norm();
        const f32 d = (T - R).norm();
        const Eigen::Vector3f u = (T - R) / d;
        // What remains of the first link without its part along u is the side the joint bends to.
        // For a leg, (0, 0.45, 0.02) leaves (0, 0, 0.02), so the knee bends towards +z.
        Eigen::Vector3f n = (M - R) - u * u.dot(M - R);
        n.normalize();
        // Law of cosines for the angle at the root. A leg has a = b = 0.4504 and d = 0.7, which
        // gives 0.777 and puts the knee 0.35 down and 0.28 forward. The clamp keeps the square
        // root below real if the target is too far, the limb then pointing straight at it.
        const f32 fCos = std::fmax(-1.0f, std::fmin(1.0f, (a * a + d * d - b * b) / (2.0f * a * d)));
        const Eigen::Vector3f M2 = R + a * (fCos * u + std::sqrt(1.0f - fCos * fCos) * n);
        const Eigen::Quaternionf q1 = Eigen::Quaternionf::FromTwoVectors(M - R, M2 - R);
        // The first turn carries the whole limb and brings the end bone to E1; the second swings
        // the lower link about the new middle joint from there onto T.
        const Eigen::Vector3f E1 = R + q1 * (E - R);
        const Eigen::Quaternionf q2 = Eigen::Quaternionf::FromTwoVectors(E1 - M2, T - M2);
        const Eigen::Quaternionf xParent(x.axWorld[static_cast<u32>(xScene.aiParents[r])].linear());
        const Eigen::Quaternionf xRootWorld = q1 * Eigen::Quaternionf(x.axWorld[r].linear());
        const Eigen::Quaternionf xMiddleWorld = q2 * q1 * Eigen::Quaternionf(x.axWorld[m].linear());
        // The end bone takes neither turn, so a foot or hand keeps its animated world orientation
        // however the limb bends.
        const Eigen::Quaternionf xEndWorld(x.axWorld[e].linear());
        // A local rotation is the parent's inverse world rotation times the bone's own, the
        // conjugate being the inverse of a unit quaternion. The middle and end bones are measured
        // against the turned bone above them, not the animated one in axWorld.
        x.axLocalRotation[r] = (xParent.conjugate() * xRootWorld).normalized();
        x.axLocalRotation[m] = (xRootWorld.conjugate() * xMiddleWorld).normalized();
        x.axLocalRotation[e] = (xMiddleWorld.conjugate() * xEndWorld).normalized();
    }
}

// rfWorst becomes the largest distance from target over both sides and all four chains. x is
// placed again from its solved rotations, which overwrites its axWorld. If one of our bone
// transforms cannot be had, the result is false and rfWorst covers just the chains before it.
bool IKBenchCheck(IKBenchScene& rxScene, IKBenchEigen& x, f32& rfWorst)
{
    rfWorst = 0.0f;
    // The targets, as the reference computes them, from the animated pose.
    IKBenchEigen xAnimated;
    xAnimated.axLocalPosition.resize(uIKB_BONES);
    xAnimated.axLocalRotation.resize(uIKB_BONES);
    xAnimated.axWorld.resize(uIKB_BONES);
    for (u32 i = 0; i < uIKB_BONES; ++i)
    {
        xAnimated.axLocalPosition[i] = x.axLocalPosition[i];
        // x holds solved rotations by now, but its positions are untouched and the scene's pose
        // has no turned bones, so identity gives the animated pose back.
        xAnimated.axLocalRotation[i] = Eigen::Quaternionf::Identity();
    }
    for (u32 i = 0; i < uIKB_BONES; ++i)
    {
        IKBenchPlace(xAnimated, rxScene.aiParents, i);
        IKBenchPlace(x, rxScene.aiParents, i);
    }
    for (int c = 0; c < 4; ++c)
    {
        const u32 e = static_cast<u32>(aaiIKB_CHAINS[c][2]);
        Eigen::Vector3f T;
        if (c < 2)
        {
            // The foot's animated height above its own ground: as far above the raised one.
            const Eigen::Vector3f E = xAnimated.axWorld[e].translation();
            T = Eigen::Vector3f(E.x(), fIKB_GROUND + E.y(), E.z());
        }
        else
        {
            const Kelto_Vector_3& g = c == 2 ? xIKB_LEFT_GRIP : xIKB_RIGHT_GRIP;
            T = xAnimated.axWorld[7] * Eigen::Vector3f(g.x, g.y, g.z);
        }
        Kelto_Vector_3 xOurs;
        if (!rxScene.pxAnimation->GetBoneTransform(static_cast<s32>(e), &xOurs, nullptr, true))
            return false;
        const f32 fOurs = (Eigen::Vector3f(xOurs.x, xOurs.y, xOurs.z) - T).norm();
        const f32 fReference = (x.axWorld[e].translation() - T).norm();
        rfWorst = std::fmax(rfWorst, std::fmax(fOurs, fReference));
    }
    return rfWorst <= 1e-4f;
}

void BM_IKSolverUpdate(benchmark::State& xState)
{
    IKBenchScene& rxScene = IKBenchGetScene();
    IKBenchEigen xReference;
    IKBenchOurs(rxScene);
    IKBenchReference(rxScene, xReference);
    f32 fWorst = 0.0f;
    const bool bPlaced = IKBenchCheck(rxScene, xReference, fWorst);
    if (Kelto_BenchSidesDiffer(!bPlaced))
    {
        Kelto_BenchCheckFailed(xState, "an end effector lies %g from its target", static_cast<double>(fWorst));
        return;
    }
    const int iRepeats = 100;
    Kelto_BenchCompareQueries(
        xState, iRepeats, 4,
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < iRepeats; ++k)
                IKBenchOurs(rxScene);
            benchmark::DoNotOptimize(rxScene.pxAnimation->GetPose()->GetBone(3));
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        },
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            // The untimed run has already sized the vectors, so the repeats do not allocate for
            // them.
            for (int k = 0; k < iRepeats; ++k)
                IKBenchReference(rxScene, xReference);
            benchmark::DoNotOptimize(xReference.axLocalRotation.data());
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
}
BENCHMARK(BM_IKSolverUpdate);
} // namespace

KELTO_BENCH_MAIN()
