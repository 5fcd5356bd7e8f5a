// What the physics update costs a 60 Hz frame when the world holds no body, and when it
// holds the awake actors of a match with 32 soldiers (34 lone actors, each an island of
// its own), with the task workers running (one per hardware thread less one): the time
// of the update (for the actors, the processor time of the whole process, workers
// included) and the context switches of the whole process per frame (getrusage).
// Workers woken for less work than their wake-up costs show as voluntary switches and,
// for the actors, as processor time; neither world should wake any.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_rigidbodydefinition.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
// Frames of the update, each after fnBeforeFrame, with the counters of both rows.
template <class F> void TimeFrames(benchmark::State& xState, F&& fnBeforeFrame)
{
    Kelto_TestClock xClock;
    Kelto_Timers::SetGameTimeScale(1.0f);
    const u32 uStepsBefore = Kelto_Physics_System::GetStepNumber();
    const u64 uPiecesBefore = Kelto_Task_System::GetNumPiecesHandedOut();
    rusage xBefore, xAfter;
    getrusage(RUSAGE_SELF, &xBefore);
    for (auto _ : xState)
    {
        fnBeforeFrame();
        xClock.StepFrames(1, 1.0f / 60.0f);
        Kelto_Physics_System::Update();
    }
    getrusage(RUSAGE_SELF, &xAfter);
    const double dFrames = static_cast<double>(xState.iterations());
    xState.counters["voluntary_switches_per_frame"] =
        static_cast<double>(xAfter.ru_nvcsw - xBefore.ru_nvcsw) / dFrames;
    xState.counters["involuntary_switches_per_frame"] =
        static_cast<double>(xAfter.ru_nivcsw - xBefore.ru_nivcsw) / dFrames;
    xState.counters["steps_per_frame"] =
        static_cast<double>(Kelto_Physics_System::GetStepNumber() - uStepsBefore) / dFrames;
    xState.counters["pieces_handed_out_per_frame"] =
        static_cast<double>(Kelto_Task_System::GetNumPiecesHandedOut() - uPiecesBefore) / dFrames;
    xState.counters["workers"] = Kelto_Task_System::GetNumWorkerThreads();
}

void BM_EmptyWorld_60HzFrame(benchmark::State& xState)
{
    Kelto_BenchStartPhysics(true);
    TimeFrames(xState, [] {});
}

void BM_LoneActors_60HzFrame(benchmark::State& xState)
{
    Kelto_BenchStartPhysics(true);
    const u32 uActors = static_cast<u32>(xState.range(0));
    Kelto_CollisionObject_Box xShape(-0.3f, 0.3f, -0.9f, 0.9f, -0.3f, 0.3f);
    std::vector<Kelto_Physics_RigidBodyInstance*> apxActors;
    for (u32 i = 0; i < uActors; ++i)
    {
        Kelto_Physics_RigidBodyInstance* pxActor =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
        pxActor->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
        pxActor->SetDefinition();
        // Far apart: no two touch, so each is an island of its own.
        pxActor->TeleportPosition(Kelto_AVector3(3.0f * static_cast<float>(i), 0.0f, 0.0f));
        pxActor->SetFlag(KELTO_RB_ACTOR, true);
        apxActors.push_back(pxActor);
    }
    // Each frame the actors walk on at their pace, as their movement sets them, and stay awake.
    TimeFrames(xState, [&] {
        for (Kelto_Physics_RigidBodyInstance* pxActor : apxActors)
        {
            pxActor->m_xActorVelocity = Kelto_AVector3(1.5f, 0.0f, 0.0f);
            pxActor->Wake();
        }
    });
    for (Kelto_Physics_RigidBodyInstance* pxActor : apxActors)
        Kelto_Physics_RigidBodyInstance::Destroy(pxActor->GetHandle());
}
} // namespace

BENCHMARK(BM_EmptyWorld_60HzFrame)->Unit(benchmark::kMicrosecond)->Iterations(6000);
BENCHMARK(BM_LoneActors_60HzFrame)->Arg(34)->Unit(benchmark::kMicrosecond)->Iterations(6000)->MeasureProcessCPUTime();
