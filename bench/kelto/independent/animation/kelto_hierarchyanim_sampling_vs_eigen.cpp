// An actor-sized animation played into a pose frame after frame: 64 bones, 30 keys each, a
// looped 1 s animation stepped at 60 steps a second. Our side is the animation instance's
// controller tree (one animation controller in the root group): each step updates the
// controllers and lays every bone into the root group's pose through ApplyBones, sampling
// with the controller's per-bone caches of the current key interval. The reference is the
// same cached interval search (move on one interval, else search) and the same interpolation
// (slerp of rotations, lerp of positions) written with Eigen quaternions over the same
// unpacked keys and key times. Both sides must agree within 1e-5 on every bone.
// "ratio" is our time over the reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_hashid.h"

namespace
{
const u32 uSB_BONES = 64;
const u32 uSB_KEYS = 30;
const f32 fSB_STEP = 1.0f / 60.0f;
const u32 uSB_STEPS = 60;
const char* const szSB_SKIN = "bench_sampling_skin";
const char* const szSB_ANIM = "bench_sampling_anim";

// The reference's copy of one track: the keys as the sampler reads them.
struct SamplingBenchTrack
{
    std::vector<Eigen::Quaternionf> axRotations;
    std::vector<Eigen::Vector3f> axPositions;
    std::vector<f32> afTimes;
};

struct SamplingBenchCache
{
    s32 iKeyA = -1;
    f32 fTimeA = -1.0f;
    f32 fTimeB = -1.0f;
    f32 fTimeC = -1.0f;
    Eigen::Quaternionf xRotationA = Eigen::Quaternionf::Identity();
    Eigen::Quaternionf xRotationB = Eigen::Quaternionf::Identity();
    Eigen::Vector3f xPositionA = Eigen::Vector3f::Zero();
    Eigen::Vector3f xPositionB = Eigen::Vector3f::Zero();
};

struct SamplingBenchReference
{
    std::vector<SamplingBenchTrack> axTracks;
    std::vector<SamplingBenchCache> axCaches;
    std::vector<Eigen::Quaternionf> axRotations;
    std::vector<Eigen::Vector3f> axPositions;
    f32 fTime = 0.0f;
};

struct SamplingBenchScene
{
    std::unique_ptr<Kelto_Animation> pxAnimation;
    Kelto_AnimationController_Animation* pxController = nullptr;
    SamplingBenchReference xReference;
};

// Each bone turns about an axis of its own, a fifth of a turn or so between keys, and moves a
// little; key times are uneven, as authored keys are.
void SamplingBenchBuildAnimation(Kelto_HierarchyAnim& rxAnim)
{
    std::mt19937 xRandom(157);
    std::uniform_real_distribution<f32> xUnit(-1.0f, 1.0f);
    rxAnim.Initialise(static_cast<s32>(uSB_BONES), 1.0f, false);
    std::vector<f32> afTimes(uSB_KEYS);
    for (u32 k = 0; k < uSB_KEYS; ++k)
        afTimes[k] = (static_cast<f32>(k) + (k == 0 || k + 1 == uSB_KEYS ? 0.0f : 0.3f * xUnit(xRandom))) /
                     static_cast<f32>(uSB_KEYS - 1);
    for (u32 b = 0; b < uSB_BONES; ++b)
    {
        rxAnim.GetBoneAnim(static_cast<s32>(b))->Initialise(static_cast<s32>(uSB_KEYS), false);
        Kelto_Vector_3 xAxis(xUnit(xRandom), xUnit(xRandom), xUnit(xRandom) + 1.5f);
        xAxis.Normalise();
        const f32 fPhase = 3.0f * xUnit(xRandom);
        const Kelto_Vector_3 xBase(0.1f * xUnit(xRandom), 0.2f + 0.05f * xUnit(xRandom), 0.1f * xUnit(xRandom));
        for (u32 k = 0; k < uSB_KEYS; ++k)
        {
            Kelto_Quat q;
            q.FromAxisAngle(fPhase + 0.2f * static_cast<f32>(k) + 0.05f * xUnit(xRandom), xAxis);
            const Kelto_Vector_3 xPosition =
                xBase + Kelto_Vector_3(0.01f * xUnit(xRandom), 0.01f * xUnit(xRandom), 0.01f * xUnit(xRandom));
            rxAnim.SetKeyFrame(xPosition, q, afTimes[k], static_cast<s32>(k), static_cast<s32>(b));
        }
    }
    rxAnim.MakeCompressedKeyFrames();
}

// The keys as the sampler reads them: packed rotations unpacked, stored times, and the first
// and last key standing for 0 and 1.
void SamplingBenchCopyKeys(const Kelto_HierarchyAnim& xAnim, SamplingBenchReference& rxReference)
{
    rxReference.axTracks.assign(uSB_BONES, SamplingBenchTrack());
    rxReference.axCaches.assign(uSB_BONES, SamplingBenchCache());
    rxReference.axRotations.assign(uSB_BONES, Eigen::Quaternionf::Identity());
    rxReference.axPositions.assign(uSB_BONES, Eigen::Vector3f::Zero());
    for (u32 b = 0; b < uSB_BONES; ++b)
    {
        SamplingBenchTrack& rxTrack = rxReference.axTracks[b];
        const Kelto_HierarchyAnim_TrackKeys& xKeys = xAnim.m_axTracks[b];
        for (u32 k = 0; k < xKeys.m_uNumberOfKeyFrames; ++k)
        {
            Kelto_Quat q;
            q.Unpak(xAnim.m_auRotationKeys[xKeys.m_uFirstKeyFrameIndex + k]);
            rxTrack.axRotations.emplace_back(q.w, q.x, q.y, q.z);
            const Kelto_Vector_3 p = xAnim.GetBoneOffset(static_cast<s32>(b), static_cast<s32>(k));
            rxTrack.axPositions.emplace_back(p.x, p.y, p.z);
            const bool bEnd = k == 0 || k + 1 == xKeys.m_uNumberOfKeyFrames;
            rxTrack.afTimes.push_back(bEnd ? (k == 0 ? 0.0f : 1.0f)
                                           : xAnim.GetKeyFrameTime(static_cast<s32>(b), static_cast<s32>(k)));
        }
    }
}

SamplingBenchScene& SamplingBenchGetScene()
{
    static SamplingBenchScene s_xScene;
    if (s_xScene.pxAnimation)
        return s_xScene;
    Kelto_Hierarchy* pxSkin = nullptr;
    if (Kelto_Animation_System::GetOrCreateSkin(szSB_SKIN, pxSkin))
    {
        pxSkin->Initialise(0, static_cast<s32>(uSB_BONES));
        for (u32 b = 0; b < uSB_BONES; ++b)
            pxSkin->GetSkeleton().m_aiParentBones[b] = static_cast<s32>(b) - 1;
    }
    Kelto_HierarchyAnim* pxAnim = nullptr;
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim(szSB_ANIM, pxAnim))
        SamplingBenchBuildAnimation(*pxAnim);
    SamplingBenchCopyKeys(*pxAnim, s_xScene.xReference);
    s_xScene.pxAnimation.reset(new Kelto_Animation(pxSkin->GetHashID()));
    s_xScene.pxController = dynamic_cast<Kelto_AnimationController_Animation*>(
        s_xScene.pxAnimation->CreateControllerAnimation(0x5A31u, KAC_FLAG_ENABLED | KACA_FLAG_LOOPED, 1,
                                                        Kelto_GetHashID(szSB_ANIM), new Kelto_AnimationBlend(1.0f),
                                                        nullptr));
    if (s_xScene.pxController)
    {
        s_xScene.pxController->Play();
        // The play request is taken at the next update; both sides then start at time 0.
        s_xScene.pxAnimation->Update(0.0f, true);
    }
    Kelto_BenchTearDownAtEnd([] {
        SamplingBenchScene& rx = SamplingBenchGetScene();
        rx.pxController = nullptr;
        rx.pxAnimation.reset();
    });
    return s_xScene;
}

void SamplingBenchOurStep(Kelto_Animation& rxAnimation)
{
    rxAnimation.Update(fSB_STEP, true);
    rxAnimation.GetControllerData().RefreshBoneData(rxAnimation, 1);
}

f32 SamplingBenchFraction(f32 t, f32 t0, f32 t1)
{
    const f32 fSpan = t1 - t0;
    if (!(fSpan > 0.0f))
        return 0.0f;
    const f32 f = (t - t0) / fSpan;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

void SamplingBenchReferenceStep(SamplingBenchReference& rx)
{
    rx.fTime += fSB_STEP;
    if (rx.fTime >= 1.0f)
        rx.fTime -= 1.0f;
    const f32 t = rx.fTime;
    for (u32 b = 0; b < uSB_BONES; ++b)
    {
        const SamplingBenchTrack& xTrack = rx.axTracks[b];
        SamplingBenchCache& c = rx.axCaches[b];
        const s32 n = static_cast<s32>(xTrack.afTimes.size());
        bool bHit = c.iKeyA >= 0 && t >= c.fTimeA && t <= c.fTimeB;
        if (!bHit && c.iKeyA >= 0 && c.iKeyA + 2 < n && t >= c.fTimeB && t <= c.fTimeC)
        {
            ++c.iKeyA;
            c.xRotationA = c.xRotationB;
            c.xRotationB = xTrack.axRotations[c.iKeyA + 1];
            c.xPositionA = c.xPositionB;
            c.xPositionB = xTrack.axPositions[c.iKeyA + 1];
            c.fTimeA = c.fTimeB;
            c.fTimeB = c.fTimeC;
            c.fTimeC = c.iKeyA + 2 < n ? xTrack.afTimes[c.iKeyA + 2] : 1.0f;
            bHit = true;
        }
        if (!bHit)
        {
            s32 lo = 0, hi = n - 1;
            while (true)
            {
                const s32 mid = (lo + hi) >> 1;
                if (mid == lo)
                    break;
                if (xTrack.afTimes[mid] > t)
                    hi = mid;
                else
                    lo = mid;
            }
            c.iKeyA = lo;
            c.xRotationA = xTrack.axRotations[lo];
            c.xRotationB = xTrack.axRotations[hi];
            c.xPositionA = xTrack.axPositions[lo];
            c.xPositionB = xTrack.axPositions[hi];
            c.fTimeA = xTrack.afTimes[lo];
            c.fTimeB = xTrack.afTimes[hi];
            c.fTimeC = hi + 1 < n ? xTrack.afTimes[hi + 1] : 1.0f;
        }
        const f32 f = SamplingBenchFraction(t, c.fTimeA, c.fTimeB);
        rx.axRotations[b] = c.xRotationA.slerp(f, c.xRotationB);
        rx.axPositions[b] = c.xPositionA * (1.0f - f) + c.xPositionB * f;
    }
}

// q and -q are one rotation; the reference's slerp is not normalised, ours is.
bool SamplingBenchAgree(const SamplingBenchScene& xScene, f32& rfWorst)
{
    const Kelto_Hierarchy_Tween* pxPose = xScene.pxAnimation->GetPose();
    rfWorst = 0.0f;
    if (!pxPose || pxPose->GetNumberOfBones() != uSB_BONES || pxPose->GetNumberOfWrittenBones() != uSB_BONES)
    {
        rfWorst = 1.0e30f;
        return false;
    }
    const SamplingBenchReference& x = xScene.xReference;
    for (u32 b = 0; b < uSB_BONES; ++b)
    {
        const Kelto_Hierarchy_Tween_Bone& xBone = pxPose->GetBone(b);
        const Eigen::Quaternionf q = x.axRotations[b].normalized();
        const f32 s =
            xBone.m_xRotation.x * q.x() + xBone.m_xRotation.y * q.y() + xBone.m_xRotation.z * q.z() +
                        xBone.m_xRotation.w * q.w() <
                    0.0f
                ? -1.0f
                : 1.0f;
        const f32 afDiff[7] = {xBone.m_xRotation.x - s * q.x(), xBone.m_xRotation.y - s * q.y(),
                               xBone.m_xRotation.z - s * q.z(), xBone.m_xRotation.w - s * q.w(),
                               xBone.m_xPosition.x - x.axPositions[b].x(), xBone.m_xPosition.y - x.axPositions[b].y(),
                               xBone.m_xPosition.z - x.axPositions[b].z()};
        for (f32 d : afDiff)
            rfWorst = std::max(rfWorst, std::fabs(d));
    }
    return rfWorst <= 1e-5f;
}

void BM_SampleAndApplyBones_OverEigen(benchmark::State& xState)
{
    SamplingBenchScene& rxScene = SamplingBenchGetScene();
    if (!rxScene.pxController)
    {
        Kelto_BenchCheckFailed(xState, "the animation controller was not made");
        return;
    }
    Kelto_Animation& rxAnimation = *rxScene.pxAnimation;
    // Side by side for two loops of the animation: every step must agree, across the wrap too.
    f32 fWorst = 0.0f;
    for (u32 s = 0; s < 2 * uSB_STEPS; ++s)
    {
        SamplingBenchOurStep(rxAnimation);
        SamplingBenchReferenceStep(rxScene.xReference);
        if (Kelto_BenchSidesDiffer(!SamplingBenchAgree(rxScene, fWorst)))
        {
            Kelto_BenchCheckFailed(xState, "step %u: the poses differ by %g (more than 1e-5)", s, fWorst);
            return;
        }
    }
    double fOurs = 0.0, fReference = 0.0;
    for (auto _ : xState)
    {
        const auto xT0 = std::chrono::steady_clock::now();
        for (u32 s = 0; s < uSB_STEPS; ++s)
            SamplingBenchOurStep(rxAnimation);
        const auto xT1 = std::chrono::steady_clock::now();
        for (u32 s = 0; s < uSB_STEPS; ++s)
        {
            SamplingBenchReferenceStep(rxScene.xReference);
            benchmark::DoNotOptimize(rxScene.xReference.axRotations.data());
        }
        const auto xT2 = std::chrono::steady_clock::now();
        if (Kelto_BenchSidesDiffer(!SamplingBenchAgree(rxScene, fWorst)))
        {
            Kelto_BenchCheckFailed(xState, "the poses differ by %g (more than 1e-5)", fWorst);
            break;
        }
        fOurs += std::chrono::duration<double>(xT1 - xT0).count();
        fReference += std::chrono::duration<double>(xT2 - xT1).count();
    }
    xState.counters["worst_difference"] = fWorst;
    xState.counters["ours_ns_per_step"] = xState.iterations() ? fOurs * 1e9 / (xState.iterations() * uSB_STEPS) : 0.0;
    xState.counters["reference_ns_per_step"] =
        xState.iterations() ? fReference * 1e9 / (xState.iterations() * uSB_STEPS) : 0.0;
    xState.counters["ratio"] = fReference > 0.0 ? fOurs / fReference : 0.0;
    xState.SetItemsProcessed(xState.iterations() * uSB_STEPS);
}
BENCHMARK(BM_SampleAndApplyBones_OverEigen);
} // namespace

KELTO_BENCH_MAIN()
