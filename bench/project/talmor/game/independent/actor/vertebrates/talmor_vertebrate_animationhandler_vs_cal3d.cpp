// One frame of 64 AI soldiers' animation: each actor's vertebrate animation handler steps its
// speed layers towards the actor's wanted pace (running and sprinting, the pace changing back and
// forth so that both layers stay blended; both paces keep the actor standing, so no stance tween
// rebuilds its states group), chooses both layers' state entries and plays them in
// its states group, and the actor's animation then composes the pose through the controller
// tree (sampling both cycles and blending the upper speed layer over the lower one).
// The reference: 64 Cal3D models over the same 40-bone skeleton and the same keys (the keys as
// our sampler reads them: packed rotations unpacked, stored times), two cycles blended by the
// mixer at the weights our handler chose that frame, then the model updated.
// Before timing and after every timed frame, every bone's blended position on both sides must
// agree within 1e-4 (and its rotation too); a row whose check fails makes the program end with a
// non-zero status. "ratio" is our time over the reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <cal3d/cal3d.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coretrack.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <list>
#include <memory>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
typedef Talmor_Vertebrate_AnimationHandler VCH;
const u32 uVC_ACTORS = 64;
const u32 uVC_BONES = 40;
const u32 uVC_KEYS = 30;
const f32 fVC_FRAME = 1.0f / 30.0f;
const f32 fVC_TOLERANCE = 1e-4f;
const u32 uVC_BP_TYPE = 0x0585A9F5; // "actor"
const u32 uVC_BP = 0xAB0C3D01;
const u32 uVC_FIRST_GUID = 47000;
const char* const szVC_SKIN = "bench_vertebrate_cal3d_skin";
const char* const aszVC_ANIMS[2] = {"bench_vertebrate_cal3d_run", "bench_vertebrate_cal3d_sprint"};

// One cycle's keys as the sampler reads them, per bone.
struct VertebrateCal3DTrack
{
    std::vector<Kelto_Quat> axRotations;
    std::vector<Kelto_Vector_3> axPositions;
    std::vector<f32> afTimes;
};

// Each bone turns about an axis of its own and sways a little, with uneven key times.
void VertebrateCal3DBuildCycle(Kelto_HierarchyAnim& rxAnim, u32 uSeed)
{
    std::mt19937 xRandom(uSeed);
    std::uniform_real_distribution<f32> xUnit(-1.0f, 1.0f);
    rxAnim.Initialise(static_cast<s32>(uVC_BONES), 1.0f, false);
    rxAnim.m_fSpeed = 1.0f;
    std::vector<f32> afTimes(uVC_KEYS);
    for (u32 k = 0; k < uVC_KEYS; ++k)
        afTimes[k] = (static_cast<f32>(k) + (k == 0 || k + 1 == uVC_KEYS ? 0.0f : 0.3f * xUnit(xRandom))) /
                     static_cast<f32>(uVC_KEYS - 1);
    for (u32 b = 0; b < uVC_BONES; ++b)
    {
        rxAnim.GetBoneAnim(static_cast<s32>(b))->Initialise(static_cast<s32>(uVC_KEYS), false);
        Kelto_Vector_3 xAxis(xUnit(xRandom), xUnit(xRandom), xUnit(xRandom) + 1.5f);
        xAxis.Normalise();
        const f32 fPhase = 3.0f * xUnit(xRandom);
        const Kelto_Vector_3 xBase(0.1f * xUnit(xRandom), 0.2f + 0.05f * xUnit(xRandom), 0.1f * xUnit(xRandom));
        for (u32 k = 0; k < uVC_KEYS; ++k)
        {
            Kelto_Quat q;
            q.FromAxisAngle(fPhase + 0.2f * static_cast<f32>(k) + 0.05f * xUnit(xRandom), xAxis);
            const Kelto_Vector_3 xPosition =
                xBase + Kelto_Vector_3(0.02f * xUnit(xRandom), 0.02f * xUnit(xRandom), 0.02f * xUnit(xRandom));
            rxAnim.SetKeyFrame(xPosition, q, afTimes[k], static_cast<s32>(k), static_cast<s32>(b));
        }
    }
    rxAnim.MakeCompressedKeyFrames();
}

std::vector<VertebrateCal3DTrack> VertebrateCal3DCopyKeys(const Kelto_HierarchyAnim& xAnim)
{
    std::vector<VertebrateCal3DTrack> axTracks(uVC_BONES);
    for (u32 b = 0; b < uVC_BONES; ++b)
    {
        VertebrateCal3DTrack& rxTrack = axTracks[b];
        const Kelto_HierarchyAnim_TrackKeys& xKeys = xAnim.m_axTracks[b];
        for (u32 k = 0; k < xKeys.m_uNumberOfKeyFrames; ++k)
        {
            Kelto_Quat q;
            q.Unpak(xAnim.m_auRotationKeys[xKeys.m_uFirstKeyFrameIndex + k]);
            rxTrack.axRotations.push_back(q);
            rxTrack.axPositions.push_back(xAnim.GetBoneOffset(static_cast<s32>(b), static_cast<s32>(k)));
            const bool bEnd = k == 0 || k + 1 == xKeys.m_uNumberOfKeyFrames;
            rxTrack.afTimes.push_back(bEnd ? (k == 0 ? 0.0f : 1.0f)
                                           : xAnim.GetKeyFrameTime(static_cast<s32>(b), static_cast<s32>(k)));
        }
    }
    return axTracks;
}

s32 VertebrateCal3DParent(u32 uBone) { return uBone == 0 ? -1 : static_cast<s32>((uBone - 1) / 2); }

CalCoreAnimation* VertebrateCal3DMakeCycle(const std::vector<VertebrateCal3DTrack>& axTracks)
{
    CalCoreAnimation* pxCycle = new CalCoreAnimation();
    pxCycle->setDuration(1.0f);
    for (u32 b = 0; b < uVC_BONES; ++b)
    {
        CalCoreTrack* pxTrack = new CalCoreTrack();
        pxTrack->create();
        pxTrack->setCoreBoneId(static_cast<int>(b));
        const VertebrateCal3DTrack& xTrack = axTracks[b];
        for (std::size_t k = 0; k < xTrack.afTimes.size(); ++k)
        {
            CalCoreKeyframe* pxKey = new CalCoreKeyframe();
            pxKey->create();
            pxKey->setTime(xTrack.afTimes[k]);
            const Kelto_Vector_3& p = xTrack.axPositions[k];
            const Kelto_Quat& q = xTrack.axRotations[k];
            pxKey->setTranslation(CalVector(p.x, p.y, p.z));
            pxKey->setRotation(CalQuaternion(q.x, q.y, q.z, q.w));
            pxTrack->addCoreKeyframe(pxKey);
        }
        pxCycle->addCoreTrack(pxTrack);
    }
    return pxCycle;
}

struct VertebrateCal3DScene
{
    Kelto_TestClock* pxClock = nullptr;
    bool bOwnLists = false;
    Talmor_Actor_AnimStateData** ppxCells = nullptr;
    std::vector<std::unique_ptr<Talmor_Actor_AnimStateData_Single>> apxEntries;
    std::vector<Talmor_ClientEntity_Actor*> apxActors;
    std::vector<VCH*> apxHandlers;
    std::unique_ptr<CalCoreModel> pxCoreModel;
    std::vector<std::unique_ptr<CalModel>> apxModels;
    int aiCycles[2] = {-1, -1};
    std::vector<f32> afWeights; // the upper layer's weight each actor's handler chose
    bool bReady = false;
};

VertebrateCal3DScene& VertebrateCal3DGetScene();

void VertebrateCal3DTearDown()
{
    VertebrateCal3DScene& rx = VertebrateCal3DGetScene();
    for (Talmor_ClientEntity_Actor* pxActor : rx.apxActors)
    {
        pxActor->PreDestructionShutdown();
        delete pxActor;
    }
    rx.apxActors.clear();
    rx.apxHandlers.clear();
    rx.apxModels.clear();
    // The reference's cycles own neither their tracks nor the tracks their keyframes.
    if (rx.pxCoreModel)
        for (int c = 0; c < rx.pxCoreModel->getCoreAnimationCount(); ++c)
        {
            std::list<CalCoreTrack*>& rapxTracks = rx.pxCoreModel->getCoreAnimation(c)->getListCoreTrack();
            for (CalCoreTrack* pxTrack : rapxTracks)
            {
                pxTrack->destroy();
                delete pxTrack;
            }
            rapxTracks.clear();
        }
    rx.pxCoreModel.reset();
    if (rx.ppxCells)
        Talmor_Actor_AnimStateData::ClearWeaponCells(rx.ppxCells);
    Talmor_Actor_AnimStateData::ClearAllWeaponData();
    rx.apxEntries.clear();
    if (rx.bOwnLists)
        Kelto_ClassifiedList_System::Shutdown();
    Kelto_Blueprint_System::Reset();
    delete rx.pxClock;
    rx.pxClock = nullptr;
}

// An AI soldier's pace: sprinting until its sprint layer weighs 0.75, then running until it
// weighs 0.25, so that both cycles always play. (Walking would make an unalerted AI soldier
// patrol, another move state.)
void VertebrateCal3DChoosePace(Talmor_ClientEntity_Actor& rxActor, const VCH& xHandler)
{
    const VCH::SpeedBlend& x = xHandler.GetSpeedBlend();
    if (x.m_iLower < 2 || (x.m_iLower == 2 && x.m_fWeight < 0.25f))
        rxActor.SetMoveSpeed(3);
    else if (x.m_iLower >= 2 && x.m_fWeight > 0.75f)
        rxActor.SetMoveSpeed(2);
}

void VertebrateCal3DOurFrame(VertebrateCal3DScene& rx)
{
    for (u32 a = 0; a < uVC_ACTORS; ++a)
    {
        VCH& rxHandler = *rx.apxHandlers[a];
        rxHandler.Update();
        Kelto_Animation& rxAnimation = *rxHandler.GetAnimation();
        rxAnimation.Update(fVC_FRAME, true);
        rxAnimation.GetControllerData().RefreshBoneData(rxAnimation, 1);
    }
}

void VertebrateCal3DReferenceFrame(VertebrateCal3DScene& rx)
{
    for (u32 a = 0; a < uVC_ACTORS; ++a)
    {
        CalModel& rxModel = *rx.apxModels[a];
        const f32 w = rx.afWeights[a];
        rxModel.getMixer()->blendCycle(rx.aiCycles[0], 1.0f - w, 0.0f);
        rxModel.getMixer()->blendCycle(rx.aiCycles[1], w, 0.0f);
        rxModel.update(fVC_FRAME);
    }
}

// The frame's paces and the weights the reference is to blend at.
void VertebrateCal3DBetweenFrames(VertebrateCal3DScene& rx)
{
    for (u32 a = 0; a < uVC_ACTORS; ++a)
    {
        rx.afWeights[a] = rx.apxHandlers[a]->GetSpeedBlend().m_fWeight;
        VertebrateCal3DChoosePace(*rx.apxActors[a], *rx.apxHandlers[a]);
    }
    rx.pxClock->StepFrames(1, fVC_FRAME);
}

// The largest difference of any bone's position (and rotation, q and -q being one) between the
// two sides; the layers must be running under sprinting, both playing.
f32 VertebrateCal3DLargestDifference(const VertebrateCal3DScene& rx, const char*& rszWhy)
{
    f32 fLargest = 0.0f;
    rszWhy = nullptr;
    for (u32 a = 0; a < uVC_ACTORS; ++a)
    {
        const VCH::SpeedBlend& xSpeed = rx.apxHandlers[a]->GetSpeedBlend();
        if (xSpeed.m_iLower != 2 || xSpeed.m_iUpper != 3 || !(xSpeed.m_fWeight > 0.01f && xSpeed.m_fWeight < 0.99f))
        {
            rszWhy = "an actor's layers are not running under sprinting";
            return 1e30f;
        }
        const Kelto_Hierarchy_Tween* pxPose = rx.apxHandlers[a]->GetAnimation()->GetPose();
        if (!pxPose || pxPose->GetNumberOfBones() != uVC_BONES)
        {
            rszWhy = "an actor has no pose of the skeleton";
            return 1e30f;
        }
        CalSkeleton* pxSkeleton = rx.apxModels[a]->getSkeleton();
        for (u32 b = 0; b < uVC_BONES; ++b)
        {
            const Kelto_Hierarchy_Tween_Bone& xOurs = pxPose->GetBone(b);
            CalBone* pxBone = pxSkeleton->getBone(static_cast<int>(b));
            const CalVector& p = pxBone->getTranslation();
            const CalQuaternion& q = pxBone->getRotation();
            const f32 afPosition[3] = {xOurs.m_xPosition.x - p.x, xOurs.m_xPosition.y - p.y,
                                       xOurs.m_xPosition.z - p.z};
            const Kelto_Quat& o = xOurs.m_xRotation;
            const f32 s = o.x * q.x + o.y * q.y + o.z * q.z + o.w * q.w < 0.0f ? -1.0f : 1.0f;
            const f32 afRotation[4] = {o.x - s * q.x, o.y - s * q.y, o.z - s * q.z, o.w - s * q.w};
            for (f32 f : afPosition)
                fLargest = std::fmax(fLargest, std::fabs(f));
            for (f32 f : afRotation)
                fLargest = std::fmax(fLargest, std::fabs(f));
        }
    }
    return fLargest;
}

VertebrateCal3DScene& VertebrateCal3DGetScene()
{
    static VertebrateCal3DScene s_xScene;
    if (s_xScene.bReady || s_xScene.pxClock)
        return s_xScene;
    VertebrateCal3DScene& rx = s_xScene;
    rx.pxClock = new Kelto_TestClock();
    Kelto_BenchTearDownAtEnd(VertebrateCal3DTearDown);

    // The skeleton: a tree of 40 bones, each with a parent of a lower number.
    Kelto_Hierarchy* pxSkin = nullptr;
    if (Kelto_Animation_System::GetOrCreateSkin(szVC_SKIN, pxSkin))
    {
        pxSkin->Initialise(0, static_cast<s32>(uVC_BONES));
        Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
        for (u32 b = 0; b < uVC_BONES; ++b)
        {
            xSkeleton.m_aiParentBones[b] = VertebrateCal3DParent(b);
            xSkeleton.m_axRestPose[b] = Kelto_Hierarchy_RestPose{{0.0f, 0.25f, 0.0f}, {0, 0, 0, 1}};
        }
    }
    std::vector<VertebrateCal3DTrack> aaxTracks[2];
    u32 auAnims[2] = {0, 0};
    for (u32 c = 0; c < 2; ++c)
    {
        Kelto_HierarchyAnim* pxAnim = nullptr;
        if (Kelto_Animation_System::GetOrCreateHierarchyAnim(aszVC_ANIMS[c], pxAnim))
            VertebrateCal3DBuildCycle(*pxAnim, 311 + 17 * c);
        auAnims[c] = pxAnim->GetHashID();
        aaxTracks[c] = VertebrateCal3DCopyKeys(*pxAnim);
    }

    const TestParam xSkin = TestParam::Hash("skin", Kelto_GetHashID(szVC_SKIN));
    LoadTestBody(WriteTestBody(1, false, {{uVC_BP_TYPE, {{uVC_BP, uVC_BP, 0, {xSkin}}}}}), false);
    rx.bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
    if (rx.bOwnLists)
        Kelto_ClassifiedList_System::Initialise();
    // The states of an unarmed soldier: the run cycle up to running, the sprint cycle sprinting.
    rx.ppxCells = Talmor_Actor_AnimStateData::AddWeaponData(0);
    for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
    {
        rx.apxEntries.push_back(std::make_unique<Talmor_Actor_AnimStateData_Single>());
        rx.apxEntries.back()->m_uAnimationHash = auAnims[u % (u32)TALMOR_MOVESPEED_END < 3 ? 0 : 1];
        rx.ppxCells[u] = rx.apxEntries.back().get();
    }
    for (u32 a = 0; a < uVC_ACTORS; ++a)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uVC_FIRST_GUID + a);
        Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        pxActor->SetBlueprintTypeHash(uVC_BP_TYPE);
        pxActor->SetBlueprintHash(uVC_BP);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_AI, true);
        pxActor->CreateAnimations();
        rx.apxActors.push_back(pxActor);
        rx.apxHandlers.push_back(pxActor->GetAnimationHandler());
        if (!rx.apxHandlers.back() || !rx.apxHandlers.back()->GetAnimation())
        {
            std::fprintf(stderr, "actor %u has no animation\n", a);
            return rx;
        }
    }
    rx.afWeights.assign(uVC_ACTORS, 0.0f);

    // The reference's skeleton and cycles from the same bones and keys.
    rx.pxCoreModel = std::make_unique<CalCoreModel>("bench_vertebrate_cal3d");
    CalCoreSkeleton* pxCoreSkeleton = new CalCoreSkeleton();
    for (u32 b = 0; b < uVC_BONES; ++b)
    {
        char szName[16];
        std::snprintf(szName, sizeof(szName), "bone%u", b);
        CalCoreBone* pxBone = new CalCoreBone(szName);
        pxBone->setParentId(VertebrateCal3DParent(b));
        pxBone->setTranslation(CalVector(0.0f, 0.25f, 0.0f));
        pxBone->setRotation(CalQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
        pxBone->setCoreSkeleton(pxCoreSkeleton);
        pxCoreSkeleton->addCoreBone(pxBone);
        if (b > 0)
            pxCoreSkeleton->getCoreBone(VertebrateCal3DParent(b))->addChildId(static_cast<int>(b));
    }
    pxCoreSkeleton->calculateState();
    rx.pxCoreModel->setCoreSkeleton(pxCoreSkeleton);
    for (u32 c = 0; c < 2; ++c)
        rx.aiCycles[c] = rx.pxCoreModel->addCoreAnimation(VertebrateCal3DMakeCycle(aaxTracks[c]));

    // Each actor sets off at its own moment, so that their paces differ; once every actor runs
    // under sprinting, each model starts its cycles where the actor's stand.
    for (u32 a = 0; a < uVC_ACTORS; ++a)
        rx.apxActors[a]->SetMoveSpeed(0);
    for (u32 f = 0; f < 3 * uVC_ACTORS; ++f)
    {
        if (f % 3 == 0)
            rx.apxActors[f / 3]->SetMoveSpeed(3);
        VertebrateCal3DOurFrame(rx);
        for (u32 a = 0; a < uVC_ACTORS; ++a)
            if (a <= f / 3)
                VertebrateCal3DChoosePace(*rx.apxActors[a], *rx.apxHandlers[a]);
        rx.pxClock->StepFrames(1, fVC_FRAME);
    }
    for (u32 f = 0; f < 60; ++f)
    {
        VertebrateCal3DOurFrame(rx);
        VertebrateCal3DBetweenFrames(rx);
    }
    for (u32 a = 0; a < uVC_ACTORS; ++a)
    {
        rx.apxModels.push_back(std::make_unique<CalModel>(rx.pxCoreModel.get()));
        const u32 uLower = rx.apxHandlers[a]->GetDirectionAnimHash(0, 0);
        const auto* pxLower = dynamic_cast<const Kelto_AnimationController_Animation*>(
            uLower ? rx.apxHandlers[a]->GetAnimation()->GetControllerAnimation(uLower) : nullptr);
        CalMixer* pxMixer = rx.apxModels[a]->getMixer();
        pxMixer->blendCycle(rx.aiCycles[0], 1.0f - rx.afWeights[a], 0.0f);
        pxMixer->blendCycle(rx.aiCycles[1], rx.afWeights[a], 0.0f);
        pxMixer->updateAnimation(0.0f);
        pxMixer->setAnimationTime(pxLower ? pxLower->GetParametricTimer() : 0.0f);
    }
    rx.bReady = true;
    return rx;
}

void BM_VertebrateHandlerFrameOf64Actors_OverCal3D(benchmark::State& xState)
{
    VertebrateCal3DScene& rx = VertebrateCal3DGetScene();
    if (!rx.bReady)
    {
        Kelto_BenchCheckFailed(xState, "the actors could not be made");
        return;
    }
    const char* szWhy = nullptr;
    // The first compared frame, untimed.
    VertebrateCal3DOurFrame(rx);
    VertebrateCal3DBetweenFrames(rx);
    VertebrateCal3DReferenceFrame(rx);
    f32 fDifference = VertebrateCal3DLargestDifference(rx, szWhy);
    if (Kelto_BenchSidesDiffer(!(fDifference <= fVC_TOLERANCE)))
    {
        Kelto_BenchCheckFailed(xState, "before timing the poses differ by %g (%s)", static_cast<double>(fDifference),
                               szWhy ? szWhy : "bone values");
        return;
    }
    double dOurs = 0.0, dReference = 0.0;
    f32 fLargest = fDifference;
    for (auto _ : xState)
    {
        const auto xT0 = std::chrono::steady_clock::now();
        VertebrateCal3DOurFrame(rx);
        const auto xT1 = std::chrono::steady_clock::now();
        xState.PauseTiming();
        VertebrateCal3DBetweenFrames(rx);
        xState.ResumeTiming();
        const auto xT2 = std::chrono::steady_clock::now();
        VertebrateCal3DReferenceFrame(rx);
        const auto xT3 = std::chrono::steady_clock::now();
        xState.PauseTiming();
        fDifference = VertebrateCal3DLargestDifference(rx, szWhy);
        xState.ResumeTiming();
        if (Kelto_BenchSidesDiffer(!(fDifference <= fVC_TOLERANCE)))
        {
            Kelto_BenchCheckFailed(xState, "the poses differ by %g (%s)", static_cast<double>(fDifference),
                                   szWhy ? szWhy : "bone values");
            break;
        }
        fLargest = std::fmax(fLargest, fDifference);
        dOurs += std::chrono::duration<double>(xT1 - xT0).count();
        dReference += std::chrono::duration<double>(xT3 - xT2).count();
    }
    xState.counters["largest_difference"] = fLargest;
    const double dFrames = static_cast<double>(xState.iterations());
    xState.counters["ours_us_per_frame"] = dFrames > 0.0 ? dOurs * 1e6 / dFrames : 0.0;
    xState.counters["reference_us_per_frame"] = dFrames > 0.0 ? dReference * 1e6 / dFrames : 0.0;
    xState.counters["ratio"] = dReference > 0.0 ? dOurs / dReference : 0.0;
}
BENCHMARK(BM_VertebrateHandlerFrameOf64Actors_OverCal3D);
} // namespace

KELTO_BENCH_MAIN()
