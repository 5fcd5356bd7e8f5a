// The per-frame work of 64 entity faces, each with its own animation (a head with two eyeballs
// and two lids), a face of 12 muscle groups and a looping face animation of 12 tracks and the
// seven eye tracks: track evaluation, muscle-group blends and the eye-bone modifier's turn of
// the four eye bones. The reference does the same work on plain arrays, with the eye bones'
// quaternion chain written with Eigen. Both sides must agree within 1e-5 on every blend weight
// and eye-bone rotation. "ours_to_reference" is our time over the reference's (target at most
// 1.5).

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_bonedatamodifier.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"

namespace
{
const u32 uFB_FACES = 64;
const u32 uFB_GROUPS = 12;
const u32 uFB_BANK = 0x51A79EA9u;
const u32 uFB_FACE = 0x51A79EAAu;
const u32 uFB_ANIMATION = 0x51A79EABu;
// At 30 frames per second the three-second animation loops every 90 frames.
const f32 fFB_STEP = 1.0f / 30.0f;
const f32 fFB_DURATION = 3.0f;
// Bones: root, neck, head, then the side-A and side-B eyeballs and lids.
const s32 aiFB_PARENTS[7] = {-1, 0, 1, 2, 2, 2, 2};
// Row b here is also entry b of the reference's axEyes, and the first field is the bone's index in
// the seven-bone skeleton. The comparison relies on both.
const Kelto_FacialAnimation_EyeBone axFB_EYES[4] = {
    {3, 0.0f, 0.0f, -0.5f, 0.5f, 3}, {4, 0.0f, 0.0f, -0.5f, 0.5f, 1}, {5, 0.6f, 0.3f, -0.8f, 0.4f, 2}, {6, 0.6f, 0.3f, -0.8f, 0.4f, 0}};

// Connects the handler to one animation. The benchmark calls UpdateAnimation and the bone modifier
// itself, so Update is not on the timed path.
class FacialBenchHandler : public Kelto_FacialAnimation_AnimationHandler
{
public:
    explicit FacialBenchHandler(Kelto_Animation* pxAnimation)
        : Kelto_FacialAnimation_AnimationHandler(uFB_FACE, "FacialAnimation", 128, 0), m_pxAnimation(pxAnimation)
    {
    }
    // The destructor still uses the animation, so a handler has to be destroyed before the
    // animation it points to.
    ~FacialBenchHandler() override { DestroyAnimationGroup(m_pxAnimation); }
    void Update(f32 fStep) override { UpdateAnimation(fStep, m_pxAnimation); }
    // Not owned: the scene's apxAnimations holds it at the same index as this handler.
    Kelto_Animation* m_pxAnimation;
};

struct FacialBenchScene
{
    std::vector<std::unique_ptr<Kelto_Animation>> apxAnimations;
    std::vector<std::unique_ptr<FacialBenchHandler>> apxHandlers;
    // Name hashes of the poses, indexed by muscle group. The check uses them to find each group's
    // controller in an animation.
    std::vector<u32> auPoses;
    // The face and the animation come from the facial animation system and are not deleted here.
    // The reference reads keys and limits through these pointers, so both sides work from the same
    // data.
    const Kelto_FacialAnimation_Face* pxFace = nullptr;
    const Kelto_FacialAnimation_FaceAnimation* pxAnimation = nullptr;
    Kelto_Quat axBinds[7];
};

// The reference's state of one face: its clock, blend weights and eye-bone rotations.
struct FacialBenchReference
{
    f32 fTime = 0.0f;
    f32 afWeights[uFB_GROUPS] = {};
    // Eigen leaves these uninitialised; the first reference frame fills all four before anything
    // reads them.
    Eigen::Quaternionf axEyes[4];
};

Kelto_Quat FacialBenchEuler(f32 x, f32 y, f32 z)
{
    Kelto_Quat q;
    q.FromEuler(Kelto_Euler_3(x, y, z));
    return q;
}

FacialBenchScene* g_pxFacialScene = nullptr;

// Registered to run at the end. It does nothing when no scene exists, so a second call is
// harmless.
void FacialBenchTearDown()
{
    if (!g_pxFacialScene)
        return;
    // Handlers go first because their destructors reach into the animations; the bank follows once
    // both are gone.
    g_pxFacialScene->apxHandlers.clear();
    g_pxFacialScene->apxAnimations.clear();
    Kelto_Resource_System::DestroyResourceBank(uFB_BANK);
    delete g_pxFacialScene;
    g_pxFacialScene = nullptr;
}

// Builds the scene on the first call and returns the same one afterwards, with its clocks where
// the last run left them.
FacialBenchScene& FacialBenchGetScene()
{
    if (g_pxFacialScene)
        return *g_pxFacialScene;
    Kelto_Assert_IgnoreAll(true);
    Kelto_Resource_System::Initialise();
    Kelto_Resource_System::CreateResourceBank(uFB_BANK, "FacialBench", 3);
    g_pxFacialScene = new FacialBenchScene;
    Kelto_BenchTearDownAtEnd(&FacialBenchTearDown);
    FacialBenchScene& s = *g_pxFacialScene;

    Kelto_Hierarchy* pxSkin = nullptr;
    Kelto_Animation_System::GetOrCreateSkin("bench_facial_skin", pxSkin);
    pxSkin->Initialise(0, 7);
    Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    // The first three binds turn about different axes (y, x and z). Such turns do not commute, so
    // a head chain multiplied in the wrong order would show up as a wrong eye rotation.
    const Kelto_Quat axBinds[7] = {FacialBenchEuler(0.0f, 0.2f, 0.0f), FacialBenchEuler(0.1f, 0.0f, 0.0f),
                                   FacialBenchEuler(0.0f, 0.0f, 0.3f), FacialBenchEuler(0.05f, 0.0f, 0.0f),
                                   FacialBenchEuler(0.0f, 0.05f, 0.0f), FacialBenchEuler(0.0f, 0.0f, 0.05f),
                                   FacialBenchEuler(0.02f, 0.02f, 0.0f)};
    for (std::size_t i = 0; i < 7; ++i)
    {
        // The same bind goes to the reference's copy and into the skeleton's rest pose, so both
        // sides start from equal rotations.
        s.axBinds[i] = axBinds[i];
        xSkeleton.m_aiParentBones[i] = aiFB_PARENTS[i];
        xSkeleton.m_axRestPose[i] =
            Kelto_Hierarchy_RestPose{{0.0f, 0.1f, 0.0f}, {axBinds[i].x, axBinds[i].y, axBinds[i].z, axBinds[i].w}};
    }
    for (u32 u = 0; u < uFB_GROUPS; ++u)
    {
        const std::string sName = "bench_facial_pose_" + std::to_string(u);
        Kelto_HierarchyAnim* pxPose = nullptr;
        Kelto_Animation_System::GetOrCreateHierarchyAnim(sName.c_str(), pxPose);
        pxPose->Initialise(1, 1.0f, false);
        pxPose->GetBoneAnim(0)->Initialise(2, false);
        // Both key frames are the identity. The reference leaves these poses out of its eye-bone
        // chain and compares only their blend weights.
        pxPose->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, 0);
        pxPose->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, 0);
        pxPose->MakeCompressedKeyFrames();
        // The muscle groups refer to a pose by the hash of its name, so this must hash exactly the
        // string the pose was created with.
        s.auPoses.push_back(Kelto_GetHashID(sName.c_str()));
    }

    Kelto_FacialAnimation_Face* pxFace = Kelto_FacialAnimation_System::FindOrCreateFace(uFB_FACE);
    pxFace->SetNumMuscleGroups(uFB_GROUPS);
    for (u32 u = 0; u < uFB_GROUPS; ++u)
        pxFace->GetMuscleGroup(u)->Set(0, 1, s.auPoses[u], 0);
    // The reference uses limit 5 as the lower vertical bound at full sideways turn; the other
    // limits stay as the face already has them.
    pxFace->SetEyeLimit(5, 0.15f);
    pxFace->SetEyeBones(axFB_EYES, 4);
    s.pxFace = pxFace;

    Kelto_FacialAnimation_FaceAnimation* pxAnimation = Kelto_FacialAnimation_System::FindOrCreateFaceAnimation(uFB_ANIMATION);
    pxAnimation->SetDuration(fFB_DURATION);
    pxAnimation->SetNumMuscleGroupAnimations(uFB_GROUPS);
    for (u32 u = 0; u < uFB_GROUPS; ++u)
    {
        std::vector<Kelto_FacialAnimation_MuscleGroupKey> axKeys;
        for (u32 k = 0; k <= 6; ++k)
        {
            // Seven keys half a second apart run from 0 to 3.0 s, so the last one lies exactly on
            // the animation's duration. The phase of 0.3 per group gives each group its own curve,
            // and the weights stay within 0 to 1.
            const f32 fTime = 0.5f * static_cast<f32>(k);
            axKeys.push_back({fTime, 0.5f + 0.5f * std::sin(fTime + 0.3f * static_cast<f32>(u)), std::cos(fTime * 0.7f)});
        }
        pxAnimation->GetMuscleGroupAnimation(u)->SetKeys(axKeys.data(), static_cast<u32>(axKeys.size()));
    }
    pxAnimation->SetHasEyeParamAnimations(true);
    // One start and one end value per eye parameter. Each track goes from start to end at 1.5 s
    // and back to start at 3.0 s, so the value does not jump when the loop wraps. The arrays have
    // seven entries, which bounds the parameter count of the loop below.
    const f32 afStart[7] = {0.4f, -0.3f, 0.05f, 0.2f, 0.6f, -0.2f, 0.3f};
    const f32 afEnd[7] = {-0.5f, 0.5f, 0.0f, 0.9f, 0.2f, 0.4f, 0.0f};
    for (u32 j = 0; j < KELTO_FACIALANIMATION_EYE_NUMPARAM; ++j)
    {
        const Kelto_FacialAnimation_EyeParamKey axKeys[3] = {
            {0.0f, afStart[j]}, {1.5f, afEnd[j]}, {fFB_DURATION, afStart[j]}};
        pxAnimation->GetEyeParamAnimation(j)->SetKeys(axKeys, 3);
    }
    s.pxAnimation = pxAnimation;

    for (u32 u = 0; u < uFB_FACES; ++u)
    {
        // The animation finds its skin by this hash, so the skin above has to be set up under the
        // same name first.
        s.apxAnimations.emplace_back(new Kelto_Animation(Kelto_GetHashID("bench_facial_skin")));
        s.apxAnimations.back()->Update(0.0f, true);
        s.apxHandlers.emplace_back(new FacialBenchHandler(s.apxAnimations.back().get()));
        // These six defaults must equal afD in FacialBenchReferenceFace; changing one without the
        // other makes the sides disagree.
        s.apxHandlers.back()->SetDefaultEyeParams(0.0f, 0.1f, 0.0f, 0.1f, 1.0f, 0.0f);
        s.apxHandlers.back()->PlayFaceAnimation(uFB_ANIMATION, true);
    }
    return s;
}

// Our frame: each handler evaluates and applies its face animation, then its modifier turns
// the eye bones of the pose.
void FacialBenchOurs(FacialBenchScene& s)
{
    for (u32 u = 0; u < uFB_FACES; ++u)
    {
        // Kelto_Animation::Update is not called in this loop, so the time covers the facial work
        // alone.
        s.apxHandlers[u]->UpdateAnimation(fFB_STEP, s.apxAnimations[u].get());
        s.apxHandlers[u]->GetBoneDataModifier()->ModifyBoneData(0, 6);
    }
}

// Samples one track at time t. It returns false without calling fnSet when there are no keys or t
// lies before the first, so the caller's starting value stands. In this scene the last key sits on
// the duration and the clock never passes it, so the search always ends at a key.
template <class KEY, class SET, class LERP>
bool FacialBenchKeys(const KEY* pxKeys, u32 uNumKeys, f32 t, SET&& fnSet, LERP&& fnLerp)
{
    if (!uNumKeys || pxKeys[0].m_fTime > t)
        return false;
    fnSet(pxKeys[0]);
    for (u32 k = 0; k < uNumKeys; ++k)
        if (pxKeys[k].m_fTime >= t)
        {
            // This is the first key at or after t, so the key before it is strictly earlier and
            // the divisor is above zero. With keys at 0 and 0.5 s, t = 0.2 gives a share of 0.4.
            // At k = 0 the time is exactly the first key's, whose value fnSet has already stored.
            if (k > 0)
                fnLerp(pxKeys[k - 1], pxKeys[k], (t - pxKeys[k - 1].m_fTime) / (pxKeys[k].m_fTime - pxKeys[k - 1].m_fTime));
            return true;
        }
    return true;
}

f32 FacialBenchLerp(f32 a, f32 b, f32 w)
{
    // Shares outside 0 to 1 return an end value unchanged, which also makes the result exact at
    // both ends.
    return w <= 0.0f ? a : w >= 1.0f ? b : a * (1.0f - w) + b * w;
}

Eigen::Quaternionf FacialBenchEigenEuler(f32 fX, f32 fY, f32 fZ)
{
    const f32 sx = std::sin(fX * 0.5f), cx = std::cos(fX * 0.5f), sy = std::sin(fY * 0.5f), cy = std::cos(fY * 0.5f);
    const f32 sz = std::sin(fZ * 0.5f), cz = std::cos(fZ * 0.5f);
    // The product of the half-angle turns in the order y * x * z, so a vector is turned about z
    // first, then x, then y. Eigen's constructor takes w first.
    return Eigen::Quaternionf(cx * cy * cz + sx * sy * sz, sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
                              cx * cy * sz - sx * sy * cz);
}

Eigen::Quaternionf FacialBenchEigenQuat(const Kelto_Quat& q)
{
    // The members are passed by name because Eigen's constructor expects w before x, y and z.
    return Eigen::Quaternionf(q.w, q.x, q.y, q.z);
}

// The reference's frame for one face, from the same data.
void FacialBenchReferenceFace(const FacialBenchScene& s, const Eigen::Quaternionf& xHead, FacialBenchReference& r)
{
    // The clock advances before sampling. A time of exactly 3.0 s is kept, since the last key lies
    // there; 3.02 s wraps to 0.02 s.
    r.fTime += fFB_STEP;
    if (r.fTime > fFB_DURATION)
        r.fTime = std::min(std::max(std::fmod(r.fTime, fFB_DURATION), 0.0f), fFB_DURATION);
    const f32 t = r.fTime;
    for (u32 i = 0; i < uFB_GROUPS; ++i)
    {
        const Kelto_FacialAnimation_MuscleGroupAnimation* pxTrack = s.pxAnimation->GetMuscleGroupAnimation(i);
        f32 fWeight = 0.0f, fBalance = 0.0f;
        FacialBenchKeys(
            pxTrack->GetKeys(), pxTrack->GetNumKeys(), t,
            [&](const Kelto_FacialAnimation_MuscleGroupKey& k) { fWeight = k.m_fWeight, fBalance = k.m_fBalance; },
            [&](const Kelto_FacialAnimation_MuscleGroupKey& a, const Kelto_FacialAnimation_MuscleGroupKey& b, f32 f) {
                fWeight = FacialBenchLerp(a.m_fWeight, b.m_fWeight, f);
                fBalance = FacialBenchLerp(a.m_fBalance, b.m_fBalance, f);
            });
        r.afWeights[i] = fWeight;
        // The balance is not compared with ours, but this keeps the compiler from removing its
        // interpolation from the reference's timed work.
        benchmark::DoNotOptimize(fBalance);
    }
    // Starting values for merging the tracks. For parameters 4 and 6 the smaller magnitude wins,
    // so they start at 1; for the others the larger wins, so they start at 0. At t = 0 parameter 0
    // takes its key's 0.4 over 0, and parameter 6 takes 0.3 over 1.
    f32 afE[7] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    for (u32 j = 0; j < 7; ++j)
    {
        const Kelto_FacialAnimation_EyeParamAnimation* pxTrack = s.pxAnimation->GetEyeParamAnimation(j);
        f32 v = 0.0f;
        if (FacialBenchKeys(
                pxTrack->GetKeys(), pxTrack->GetNumKeys(), t,
                [&](const Kelto_FacialAnimation_EyeParamKey& k) { v = k.m_fValue; },
                [&](const Kelto_FacialAnimation_EyeParamKey& a, const Kelto_FacialAnimation_EyeParamKey& b, f32 f) {
                    v = FacialBenchLerp(a.m_fValue, b.m_fValue, f);
                }))
        {
            const bool bSmaller = j == 4 || j == 6;
            if (bSmaller ? std::fabs(v) < std::fabs(afE[j]) : std::fabs(v) > std::fabs(afE[j]))
                afE[j] = v;
        }
    }
    const f32 afD[6] = {0.0f, 0.1f, 0.0f, 0.1f, 1.0f, 0.0f};
    // The first three parameters move towards the defaults by the share in afE[6]. At t = 0 that
    // share is 0.3, so p1 is -0.3 * 0.7 + 0.1 * 0.3 = -0.18.
    const f32 p0 = FacialBenchLerp(afE[0], afD[0], afE[6]), p1 = FacialBenchLerp(afE[1], afD[1], afE[6]);
    const f32 p2 = FacialBenchLerp(afE[2], afD[2], afE[6]);
    // These are not blended but chosen: p3 and p5 take the larger magnitude, p4 the smaller value.
    // At t = 0 that gives p3 = 0.2, p5 = -0.2 and p4 = 0.6.
    const f32 p3 = std::fabs(afE[3]) > std::fabs(afD[3]) ? afE[3] : afD[3];
    const f32 p5 = std::fabs(afE[5]) > std::fabs(afD[5]) ? afE[5] : afD[5];
    const f32 p4 = afE[4] < afD[4] ? afE[4] : afD[4];

    const Kelto_FacialAnimation_Face& f = *s.pxFace;
    // Hundredths become degrees and then radians: 0.05 is 5 degrees, about 0.087. The offset is
    // added on one side and subtracted on the other, so it turns the two eyes in opposite
    // directions.
    const f32 fOff = p2 * 100.0f * 3.14159265358979f / 180.0f;
    f32 afH[2], afV[2];
    for (int iSide = 0; iSide < 2; ++iSide)
    {
        const f32 fAsked = f.GetEyeLimit(6) * p0;
        // Limits 0 and 1 swap places between the sides because the eyes mirror each other: what
        // bounds side A upwards bounds side B downwards.
        afH[iSide] = iSide == 0 ? std::clamp(fAsked + fOff, -f.GetEyeLimit(1), f.GetEyeLimit(0))
                                : std::clamp(fAsked - fOff, -f.GetEyeLimit(0), f.GetEyeLimit(1));
        // The vertical bounds depend on the sideways turn that remains after clamping. The share
        // is the squared ratio, so half of limit 6 moves the bounds a quarter of the way, from
        // limits 2 and 3 towards 4 and 5. Limit 6 is a divisor and must not be zero.
        const f32 fRatio = afH[iSide] / f.GetEyeLimit(6);
        const f32 fShare = std::clamp(fRatio * fRatio, 0.0f, 1.0f);
        afV[iSide] = std::clamp(f.GetEyeLimit(7) * p1, -FacialBenchLerp(f.GetEyeLimit(3), f.GetEyeLimit(5), fShare),
                                FacialBenchLerp(f.GetEyeLimit(2), f.GetEyeLimit(4), fShare));
    }
    // For a unit quaternion the conjugate is the inverse, without the division.
    const Eigen::Quaternionf xInverse = xHead.conjugate();
    for (u32 b = 0; b < 4; ++b)
    {
        const Kelto_FacialAnimation_EyeBone& e = axFB_EYES[b];
        const int iSide = e.IsSideA() ? 0 : 1;
        Eigen::Quaternionf xAngles;
        if (e.IsEyeball())
        {
            xAngles = FacialBenchEigenEuler(afV[iSide], -afH[iSide], 0.0f);
        }
        else
        {
            // p4 picks a point between the lid's two closure angles and p3 scales it. At t = 0
            // that is (0.6 * 0.4 + 0.3 * 0.6) * 0.2 = 0.084.
            f32 c = FacialBenchLerp(e.m_fClosureAngleBlend0, e.m_fClosureAngleBlend1, std::clamp(p4, 0.0f, 1.0f)) * p3;
            // The sign of p5 decides which side closes less. At -0.2 side A keeps 80 percent of
            // its closure, 0.0672 in the example above, and side B keeps all of it.
            if (iSide == 0 && p5 < 0.0f)
                c *= 1.0f + p5;
            if (iSide == 1 && p5 > 0.0f)
                c *= 1.0f - p5;
            // The lid follows the eye's vertical angle, less the closure, and stays within its own
            // range.
            xAngles = FacialBenchEigenEuler(std::clamp(afV[iSide] - c, e.m_fLidMinimum, e.m_fLidMaximum), 0.0f, 0.0f);
        }
        // Wrapping the turn between the head's inverse and the head expresses it in the head's
        // frame. Once the parent chain multiplies the head back in, the bone stands at xAngles *
        // xHead * bind, so the eye angles act in model space.
        r.axEyes[b] = ((xInverse * xAngles) * xHead) * FacialBenchEigenQuat(s.axBinds[e.m_iBoneIndex]);
    }
}

// A quaternion and its negative are the same rotation, so both tests ignore the sign. Unit
// quaternions match when the dot product is near 1 in magnitude; comparing w as well tests the
// angle of the turn.
bool FacialBenchSame(const Kelto_Quat& a, const Eigen::Quaternionf& b)
{
    const f32 fDot = a.x * b.x() + a.y * b.y() + a.z * b.z() + a.w * b.w();
    return std::fabs(std::fabs(fDot) - 1.0f) < 1e-5f &&
           std::fabs(std::fabs(a.w) - std::fabs(b.w())) < 1e-5f;
}

void BM_FacialHandlers(benchmark::State& xState)
{
    FacialBenchScene& rxScene = FacialBenchGetScene();
    // The head's chain, as the modifier takes it at its construction.
    const Eigen::Quaternionf xHead = FacialBenchEigenQuat(rxScene.axBinds[0]) *
                                     (FacialBenchEigenQuat(rxScene.axBinds[1]) * FacialBenchEigenQuat(rxScene.axBinds[2]));
    std::vector<FacialBenchReference> axReference(uFB_FACES);
    // The scene lives across the runs of the row: the reference starts on our clocks.
    for (u32 u = 0; u < uFB_FACES; ++u)
        axReference[u].fTime = rxScene.apxHandlers[u]->FindPlaying(uFB_ANIMATION)->m_fTime;
    // A first frame on each side creates our groups and modifiers; both then run in step.
    FacialBenchOurs(rxScene);
    for (FacialBenchReference& r : axReference)
        FacialBenchReferenceFace(rxScene, xHead, r);
    // One hundred steps of 1/30 s cover 3.33 s, more than one full loop, so the check always
    // includes a wrap of the clock.
    for (int iFrame = 0; iFrame < 100; ++iFrame)
    {
        FacialBenchOurs(rxScene);
        for (FacialBenchReference& r : axReference)
            FacialBenchReferenceFace(rxScene, xHead, r);
        for (u32 u = 0; u < uFB_FACES; ++u)
        {
            const Kelto_Animation& rxAnimation = *rxScene.apxAnimations[u];
            // Also the stop flag: the first mismatch ends both loops below, and uWhich keeps its
            // group or bone row for the message.
            const char* szWhat = nullptr;
            u32 uWhich = 0;
            for (u32 i = 0; i < uFB_GROUPS && !szWhat; ++i)
            {
                const Kelto_AnimationController* pxController =
                    const_cast<Kelto_Animation&>(rxAnimation).GetControllerAnimation(rxScene.auPoses[i]);
                // A missing controller or tween counts as a difference, so a group that was never
                // blended in cannot pass unseen.
                if (!pxController || !pxController->GetTween() ||
                    std::fabs(pxController->GetTween()->GetWeight() - axReference[u].afWeights[i]) > 1e-5f)
                    szWhat = "blend weight", uWhich = i;
            }
            for (u32 b = 0; b < 4 && !szWhat; ++b)
                if (!FacialBenchSame(rxAnimation.GetPose()->GetBone(static_cast<u32>(axFB_EYES[b].m_iBoneIndex)).m_xRotation,
                                     axReference[u].axEyes[b]))
                    szWhat = "eye-bone rotation", uWhich = b;
            if (Kelto_BenchSidesDiffer(szWhat != nullptr))
            {
                // The helper can report a difference while szWhat is still null, and a null must
                // not reach the %s.
                Kelto_BenchCheckFailed(xState, "face %u's %s %u differs from the reference in frame %d by more than 1e-5", u,
                                       szWhat ? szWhat : "(forced)", uWhich, iFrame);
                return;
            }
        }
    }
    // Ten frames of 64 faces make 640 face updates per timed call. Both sides carry on from the
    // clocks the check left, and their results are no longer compared.
    const int iFrames = 10;
    Kelto_BenchCompareQueries(
        xState, iFrames * uFB_FACES, uFB_FACES,
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < iFrames; ++k)
                FacialBenchOurs(rxScene);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        },
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < iFrames; ++k)
                for (FacialBenchReference& r : axReference)
                    FacialBenchReferenceFace(rxScene, xHead, r);
            benchmark::DoNotOptimize(axReference.data());
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
}
BENCHMARK(BM_FacialHandlers);
} // namespace

KELTO_BENCH_MAIN()
