/*
 * Advances the physics world in fixed steps of 1/90 second, whatever the frame time. Update adds
 * the frame's time to an accumulator, and Step runs PrePass once and then SubStep until less than
 * one step is left. PrePass clears reports, refills the external hash and moves the actors;
 * SubStep integrates the other bodies, finds pairs through three spatial hashes, gathers touching
 * bodies and ragdolls into islands and solves them. Body and island lists are shared among threads
 * by list tasks, which Initialise must create before the first Update. Bodies hang in static
 * intrusive lists that nearly all of these functions walk.
 */
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/core/kelto_hashid.h"

#include <atomic>
#include <cmath>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_forcefield.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_pairing.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_solver.h"
#include "kelto/independent/physics/kelto_physics_spatialhash.h"
#include "kelto/pc/physics/kelto_platform_physics_solver.h"

namespace
{
// Gravity and integration are worked out per step, so a change here also changes the size of the
// per-step gravity, which goes with the square of this value.
const float s_fStep = 1.0f / 90.0f;
// Caps the catch-up after a slow frame at 7/90, about 0.078 seconds; Step throws away time beyond
// it.
const u32 s_uMaxSubSteps = 7;
const int s_iProfileType = 25;

// The list task takes this as a template argument, so one task class can drain lists that are
// linked through different fields.
Kelto_Physics_RigidBodyInstance* NextBody(Kelto_Physics_RigidBodyInstance* pxBody)
{
    return pxBody->m_pxNextInstance;
}

Kelto_Physics_Island* NextIsland(Kelto_Physics_Island* pxIsland)
{
    return pxIsland->GetNext();
}

// Bodies all weigh the same, so the share count of a body list follows from its length: with a
// grain of 64, 64 bodies make one piece and 65 make two.
u32 OneBody(const Kelto_Physics_RigidBodyInstance*)
{
    return 1;
}

// A ragdoll is solved as a chain of some ten bodies.
const u32 RAGDOLL_WEIGHT = 8;

// Estimates the cost of solving an island, in bodies. An island of 3 bodies and 2 ragdolls weighs
// 3 + 2 * 8 = 19; an empty one weighs 0.
u32 IslandBodies(const Kelto_Physics_Island* pxIsland)
{
    u32 uWeight = 0;
    for (const Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n; n = n->m_pxNext)
        ++uWeight;
    for (const Kelto_Physics_IslandRagdollNode* n = pxIsland->GetRagdolls(); n; n = n->m_pxNext)
        uWeight += RAGDOLL_WEIGHT;
    return uWeight;
}

// Drains a singly linked list: each element is popped by exactly one thread.
// The list does not change while the task runs, so a popped element's
// successor is stable and the head needs no ABA guard.
template <typename Element, Element* (*Next)(Element*), u32 (*Weight)(const Element*)>
class Kelto_Physics_ListTask : public Kelto_Task
{
public:
    // Called from several threads at once, for different elements. A callback must not relink the
    // list, and must guard anything it shares with the callbacks of other elements.
    typedef void (*Callback)(Element* pxElement);

    // uGrain: the least work, in bodies, worth a thread of its own.
    Kelto_Physics_ListTask(Callback pfnCallback, u32 uGrain)
        : m_pfnCallback(pfnCallback), m_pxHead(nullptr), m_uGrain(uGrain ? uGrain : 1)
    {
    }
    // Stops and waits here, not in the base class: by the time a base destructor runs, the head
    // and the callback that Run reads would already be gone.
    ~Kelto_Physics_ListTask() override
    {
        SetFinished();
        WaitForCompletion();
    }

    // Stores the list to drain and works out how many threads are worth using. Call it before
    // every Start and not while the task runs, since Run empties the head.
    void SetList(Element* pxHead)
    {
        m_pxHead.store(pxHead);
        // Counted only as far as there are threads to share it: the workers and the starter.
        // No more pieces than elements either: an element is never split.
        const u32 uThreads = Kelto_Task_System::GetNumWorkerThreads() + 1;
        // With 3 workers there are 4 threads, so for a grain of 64 the walk stops at 256 bodies:
        // more work could not raise the number of threads, and a long list need not be walked to
        // its end.
        u32 uWork = 0;
        u32 uElements = 0;
        for (Element* pxElement = pxHead; pxElement && uWork < uThreads * m_uGrain; pxElement = Next(pxElement))
        {
            uWork += Weight(pxElement);
            ++uElements;
        }
        // Rounds up: 100 bodies at a grain of 64 give (100 + 63) / 64 = 2 pieces. An empty list
        // gives 0. A single island of 50 bodies would give 2 at a grain of 48, but the element
        // count brings it down to 1.
        const u32 uPieces = (uWork + m_uGrain - 1) / m_uGrain;
        m_uUsefulPieces = uPieces < uElements ? uPieces : uElements;
    }
    void Prepare() override {}
    // Runs on every thread that takes part. Each pass claims the head by swapping in its
    // successor; a thread that loses the swap to another goes round again with a fresh head.
    void Run() override
    {
        for (;;)
        {
            if (IsFinished())
                return;
            Element* pxElement = m_pxHead.load();
            if (!pxElement)
            {
                // A null head means that all elements are claimed, not that all callbacks have
                // returned: other threads may still be working on theirs, so the starter has to
                // wait for completion before it uses the results.
                SetFinished();
                return;
            }
            if (m_pxHead.compare_exchange_strong(pxElement, Next(pxElement)))
                m_pfnCallback(pxElement);
        }
    }

protected:
    u32 GetUsefulPieces() const override { return m_uUsefulPieces; }

private:
    Callback m_pfnCallback;
    std::atomic<Element*> m_pxHead;
    u32 m_uGrain;
    u32 m_uUsefulPieces = 0;
};

// A body's integration takes well under a microsecond, where handing a piece to a worker
// costs tens of microseconds of processor time (its wake-up, and the starter's wait for its
// release): bodies go to workers only in shares of this many. An island's solve or actor
// move is heavier and uneven, so islands go out one by one, but only once the islands hold
// this many bodies for each thread: a lone actor's move or solve takes about a microsecond,
// and a share is worth a wake-up (8 to 30 microseconds of processor time for each share
// handed out, by the frame bench's lone actors) only once it holds more work than that, so
// a match's players and a squad or two of soldiers, each an island of its own, stay on the
// starting thread.
const u32 BODY_TASK_GRAIN = 64;
// Lone actors weigh 1 each, so 48 of them still make one piece and the 49th makes a second.
const u32 ISLAND_TASK_GRAIN = 48;

typedef Kelto_Physics_ListTask<Kelto_Physics_Island, &NextIsland, &IslandBodies> Kelto_Physics_IslandTask;
typedef Kelto_Physics_ListTask<Kelto_Physics_RigidBodyInstance, &NextBody, &OneBody> Kelto_Physics_BodyTask;

// The three tasks live from CreateTasks to DeleteTasks and are reused for every step; they are
// null outside that span.
Kelto_Physics_IslandTask* s_pxSolverTask = nullptr;
Kelto_Physics_BodyTask* s_pxBodyTask = nullptr;
Kelto_Physics_IslandTask* s_pxActorMoveTask = nullptr;
// The limit last asked for, with 0 meaning one piece for each worker thread. It is kept here so
// that CreateTasks can apply it to new tasks.
u32 s_uMaxTaskPieces = 0;

// In order: angular position, angular velocity, linear position, linear velocity. The console
// table and the readers of GetSolverCoefficients depend on this order.
float s_afSolverCoefficients[4] = {0.3f, 0.9f, 0.9f, 0.9f};
float s_fRagdollJointDrag = 0.4f;
float s_fRagdollJointAlpha = 1.0f;
bool s_bRenderEnvCaches = false;
bool s_bRenderBroadphaseBBs = false;

// The list must have been set first. Waiting here lets the caller read or rebuild the islands
// straight afterwards, with no callback still running on them.
template <typename Task>
void RunAndWait(Task* pxTask)
{
    pxTask->Start();
    pxTask->WaitForCompletion();
}
} // namespace

// Actors are in this list too, so the loops over it have to test IsActor where actors are treated
// differently.
Kelto_Physics_RigidBodyInstance* Kelto_Physics_System::s_pxDynamicList = nullptr;
Kelto_Physics_RigidBodyInstance* Kelto_Physics_System::s_pxExternallyControlledList = nullptr;
Kelto_Physics_RigidBodyInstance* Kelto_Physics_System::s_pxStaticList = nullptr;
bool Kelto_Physics_System::s_bStaticSpatialHashDirty = true;

Kelto_AVector3 Kelto_Physics_System::s_xGravityDirection(0.0f, 1.0f, 0.0f);
// Gravity as a change of displacement per step, in the units of a body's step acceleration.
// SubStep writes it before the body task starts, and the task's threads then read it without a
// lock.
Kelto_AVector3 Kelto_Physics_System::s_xGravityStepVector(0.0f, 0.0f, 0.0f);
float Kelto_Physics_System::s_fGravity = 10.0f;
float Kelto_Physics_System::s_fGravityStepScalar = 0.0f;
float Kelto_Physics_System::s_fFixedTimeStep = s_fStep;
// Time not yet simulated. After Step it is less than one fixed step, and that remainder carries
// over to the next frame.
float Kelto_Physics_System::s_fTimeAccumulator = 0.0f;
float Kelto_Physics_System::s_fTimeScale = 1.0f;
// The whole steps of the current frame, as a float because it scales the actors' gravity directly.
float Kelto_Physics_System::s_fStepsThisFrame = 1.0f;
u32 Kelto_Physics_System::s_uStepCounter = 0;
bool Kelto_Physics_System::s_bFirstSubStep = true;
bool Kelto_Physics_System::s_bNewVehicleMethod = true;
bool Kelto_Physics_System::s_bRender = false;
bool Kelto_Physics_System::s_bRenderCollisionFX = false;
bool Kelto_Physics_System::s_bRenderMovementQueries = false;
bool Kelto_Physics_System::s_bRenderVehicleQueries = false;
// Replaces the standard island solver when set; null selects Kelto_Physics_Solver::SolveIsland.
Kelto_Physics_IslandFunction Kelto_Physics_System::s_pfnIslandSolver = nullptr;

// Must run before the first Update, because PrePass and SubStep use the tasks without a null test.
// The piece limit and a replacement island solver are not touched, so they outlast a shutdown and
// a new start.
void Kelto_Physics_System::Initialise()
{
    s_xGravityDirection = Kelto_AVector3(0.0f, 1.0f, 0.0f);
    Kelto_Physics_Solver::Initialise();
    s_bStaticSpatialHashDirty = true;
    Kelto_Primitive_Render::RegisterDebugFlag("Physics.Broadphase", false);
    Kelto_Physics_Environment::Initialise();
    Kelto_Physics_Contact::Initialise();
    Kelto_Physics_RigidBodyInstance::Initialise();
    Kelto_Physics_PairingList::Clear();
    Kelto_Physics_RestFrame::Initialise();
    Kelto_Physics_ConstraintManager::Initialise();
    Kelto_Physics_Ragdoll::Initialise();
    Kelto_Physics_CollisionFXReport::ClearAll();
    RegisterConsoleItems();
    s_fTimeAccumulator = 0.0f;
    s_fStepsThisFrame = 1.0f;
    s_fGravity = 10.0f;
    s_fFixedTimeStep = s_fStep;
    s_fTimeScale = 1.0f;
    s_uStepCounter = 0;
    s_bFirstSubStep = true;
    CreateTasks();
}

// Empties the world but keeps the system running: tasks, console items, gravity and time scale
// stay as they are. Islands are left alone here, as PrePass clears them before it builds new ones.
void Kelto_Physics_System::Reset()
{
    Kelto_Physics_Environment::Reset();
    Kelto_Physics_RigidBodyInstance::Reset();
    Kelto_Physics_PairingList::Clear();
    Kelto_Physics_Ragdoll::Reset();
    Kelto_Physics_Contact::Reset();
    Kelto_Physics_Object::DestroyAll();
    Kelto_Physics_RestFrame::DestroyAll();
    Kelto_Physics_ConstraintManager::Reset();
    Kelto_Physics_CollisionFXReport::ClearAll();
    s_fTimeAccumulator = 0.0f;
    s_fStepsThisFrame = 1.0f;
    s_fFixedTimeStep = s_fStep;
    s_uStepCounter = 0;
    // Comes after the bodies have been reset, so that the hashes drop their pointers to them and
    // the static hash is marked for refilling.
    ResetBroadphase();
    Kelto_Physics_ForceField::Reset();
}

void Kelto_Physics_System::Shutdown()
{
    Kelto_Physics_Environment::Shutdown();
    Kelto_Physics_RigidBodyInstance::Shutdown();
    Kelto_Physics_PairingList::Clear();
    Kelto_Physics_Ragdoll::Shutdown();
    Kelto_Physics_Contact::Shutdown();
    Kelto_Physics_RestFrame::DestroyAll();
    Kelto_Physics_ConstraintManager::Shutdown();
    Kelto_Physics_CollisionFXReport::ClearAll();
    Kelto_Physics_ForceField::Reset();
    Kelto_Physics_Solver::Shutdown();
    // Each task's destructor waits for its threads, so from here on no callback can reach a body
    // or an island.
    DeleteTasks();
    Kelto_Physics_Object::DestroyAll();
    // No hash may point at a body record that the pools no longer hold.
    ResetBroadphase();
    Kelto_Physics_Island::ResetAll();
}

// Deletes older tasks first, so a second Initialise without a Shutdown does not leak them. The new
// tasks know nothing of an earlier piece limit, hence the last call.
void Kelto_Physics_System::CreateTasks()
{
    DeleteTasks();
    s_pxSolverTask = new Kelto_Physics_IslandTask(&SolveIsland, ISLAND_TASK_GRAIN);
    s_pxBodyTask = new Kelto_Physics_BodyTask(&UpdateDynamicBody, BODY_TASK_GRAIN);
    s_pxActorMoveTask = new Kelto_Physics_IslandTask(&MoveIslandActors, ISLAND_TASK_GRAIN);
    SetMaxTaskPieces(s_uMaxTaskPieces);
}

// The pointers are nulled because SetMaxTaskPieces tests them and because this may run twice in a
// row, as in a Shutdown followed by Initialise.
void Kelto_Physics_System::DeleteTasks()
{
    delete s_pxSolverTask;
    s_pxSolverTask = nullptr;
    delete s_pxBodyTask;
    s_pxBodyTask = nullptr;
    delete s_pxActorMoveTask;
    s_pxActorMoveTask = nullptr;
}

// May be called before the tasks exist; the value is then stored and takes effect in CreateTasks.
// The ragdolls receive the raw number, 0 included, and not the worker count that replaces it here.
void Kelto_Physics_System::SetMaxTaskPieces(u32 uPieces)
{
    s_uMaxTaskPieces = uPieces;
    const u32 uMax = uPieces ? uPieces : Kelto_Task_System::GetNumWorkerThreads();
    if (s_pxSolverTask)
        s_pxSolverTask->SetMaxPieces(uMax);
    if (s_pxBodyTask)
        s_pxBodyTask->SetMaxPieces(uMax);
    if (s_pxActorMoveTask)
        s_pxActorMoveTask->SetMaxPieces(uMax);
    Kelto_Physics_Ragdoll::SetMaxTaskPieces(uPieces);
}

// Hands out the live array and not a copy, so a caller that keeps the pointer sees console
// changes.
const float* Kelto_Physics_System::GetSolverCoefficients()
{
    return s_afSolverCoefficients;
}

float Kelto_Physics_System::GetRagdollJointAlpha()
{
    // The console may change it while islands are solved.
    return std::atomic_ref<float>(s_fRagdollJointAlpha).load(std::memory_order_relaxed);
}

// Relaxed order is enough: the float stands alone, and no other data is published along with it.
float Kelto_Physics_System::GetRagdollJointDrag()
{
    return std::atomic_ref<float>(s_fRagdollJointDrag).load(std::memory_order_relaxed);
}

// Takes a vector of any length but zero and stores it normalised, so the strength of gravity stays
// in s_fGravity alone. A zero vector asserts and leaves the old direction in force.
void Kelto_Physics_System::SetGravityDirection(const Kelto_AVector3& xDirection)
{
    Kelto_AVector3 xUnit = xDirection;
    const float fLength = xUnit.NormaliseReturningMagnitude();
    KELTO_ASSERT(fLength > 0.0f, "Gravity direction must not be zero");
    if (fLength > 0.0f)
        s_xGravityDirection = xUnit;
}

// Clamps to the range 0 to 1: 2.0 becomes 1 and -0.5 becomes 0, so fast motion is not passed on to
// the physics.
void Kelto_Physics_System::SetTimeScale(float fTimeScale)
{
    s_fTimeScale = fTimeScale > 1.0f ? 1.0f : (fTimeScale > 0.0f ? fTimeScale : 0.0f);
}

void Kelto_Physics_System::Update()
{
    // Every update starts with an empty list, stepping or not: a paused game
    // must not hand the last step's impacts to the effect system again.
    Kelto_Physics_CollisionFXReport::ClearAll();

    // Slow motion is divided out of the frame time, so the number of steps does not fall with the
    // game's speed. At a scale of 0.5, a game frame time of 1/120 becomes 1/60, which is 1.5
    // steps. Scales above 1 count as 1 and leave the time as it is.
    const float fGameScale = Kelto_Timers::GetGameTimeScale();
    float t = Kelto_Timers::GetGameFrameTime();
    SetTimeScale(fGameScale);
    const float s = fGameScale < 1.0f ? fGameScale : 1.0f;
    // Avoids a division by zero; at scale 0 the next test returns anyway.
    if (s > 0.0f)
        t = t / s;
    // A paused or nearly empty frame adds nothing to the accumulator, so no time piles up to be
    // caught up later.
    if (s < 0.00001f || t < 0.00001f)
        return;

    Kelto_CPUProfile::StartTimer(s_iProfileType);
    s_fTimeAccumulator += t;
    s_fFixedTimeStep = s_fStep;
    Step();
    Kelto_CPUProfile::StopTimer(s_iProfileType);
}

// Runs the steps that the accumulator holds, between the begin and end calls of the broadphase and
// the solver. Those calls and the ragdoll animations run even in a frame too short for a step.
void Kelto_Physics_System::Step()
{
    // Whole steps are dropped, so the fraction survives: 9.45 steps of time shrink to 6.45, six
    // sub-steps run and 0.45 of a step is carried over.
    const float dt = s_fFixedTimeStep;
    // The per-frame count of environment-cache updates would start again from 0 here; no cache keeps
    // such a count or limits its updates by one.
    while (s_fTimeAccumulator > static_cast<float>(s_uMaxSubSteps) * dt)
        s_fTimeAccumulator -= dt;

    // Acceleration times dt squared: 10 / (90 * 90) is about 0.00123 per step.
    const Kelto_AVector3 xGravityStep = s_xGravityDirection * (s_fGravity * dt * dt);
    // Must be raised before PrePass, which tests it to clear the frame's contact flags; SubStep
    // lowers it at its end.
    s_bFirstSubStep = true;
    Kelto_Physics_Broadphase_BeginStep();
    // Skipped when no step is due. At 180 frames a second that is about every other frame, and the
    // actors then stay where they are.
    if (s_fTimeAccumulator >= dt)
        PrePass(dt);
    Kelto_Physics_Solver::PreUpdate();
    while (s_fTimeAccumulator >= dt)
        SubStep(dt, xGravityStep);
    Kelto_Physics_Solver::PostUpdate();
    Kelto_Physics_Ragdoll::UpdateAllAnimations();
    Kelto_Physics_Broadphase_EndStep();
}

void Kelto_Physics_System::ClearCollisionReportLists()
{
    Kelto_Physics_CollisionFXReport::ClearAll();
    Kelto_Physics_RigidBodyInstance::ClearCollisionReportPools();
}

// Does the work that is needed once per stepping frame. Actors move here, one time for all the
// sub-steps, while the other bodies move in SubStep.
void Kelto_Physics_System::PrePass(float dt)
{
    Kelto_Physics_CollisionFXReport::ClearAll();
    Kelto_Physics_RigidBodyInstance::ReturnCollisionReportsToPools();
    for (Kelto_Physics_RigidBodyInstance* pxBody = s_pxDynamicList; pxBody; pxBody = pxBody->m_pxNextInstance)
        pxBody->ClearCollisionReports();

    // The static hash is brought up to date, while the external one is rebuilt from nothing. Both
    // then serve all sub-steps of the frame, so an external body left out below is missing from
    // the hash for the whole frame.
    Kelto_Physics_Broadphase_UpdateStaticSpatialHash();
    s_xExternalSpatialHash.Clear();
    for (Kelto_Physics_RigidBodyInstance* pxBody = s_pxExternallyControlledList; pxBody;
         pxBody = pxBody->m_pxNextInstance)
    {
        if (s_bFirstSubStep)
            pxBody->ClearFrameContactFlags();
        pxBody->ClearCollisionReports();
        if (!pxBody->IsIgnored() && !pxBody->IsDisabled() && !pxBody->HasFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_C))
            s_xExternalSpatialHash.AddRigidBody(pxBody, pxBody->GetBoundingBox(), false, true);
    }

    Kelto_Physics_RestFrame::UpdateAll();
    Kelto_Physics_Island::ResetAll();
    // For example, 0.025 seconds hold 2.25 steps, which gives 2.
    s_fStepsThisFrame = std::floor(s_fTimeAccumulator / dt);

    for (Kelto_Physics_RigidBodyInstance* pxBody = s_pxDynamicList; pxBody; pxBody = pxBody->m_pxNextInstance)
    {
        if (!pxBody->IsActor() || pxBody->IsIgnored() || pxBody->IsDisabled())
            continue;
        // Create can return null; the actor then has no island, and the merge below checks for
        // that.
        if (Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::Create())
            pxIsland->AddBody(pxBody);
        // An actor takes the gravity of the whole frame at once, as a velocity: with 2 steps, a
        // gravity scale of 1 and no slow motion that is 10 * 2 / 90, about 0.22. The time scale
        // comes in here because Update took it out of the frame time. Vehicle movement loses its
        // velocity only if gravity is off.
        if (pxBody->HasFlag(KELTO_RB_GRAVITY_ENABLED))
            pxBody->m_xActorVelocity += pxBody->GetGravityDirection() *
                                        (pxBody->GetGravityScale() * s_fGravity * s_fStepsThisFrame * dt * s_fTimeScale);
        else if (pxBody->HasFlag(KELTO_RB_VEHICLE_MOVEMENT))
            pxBody->m_xActorVelocity.Zero();
        // Has to come before the overlap tests, which must see the space the actor may reach and
        // not just where it stands.
        pxBody->GrowBoundsForActorMove();
        // The search begins behind the first island, which is taken to be the one just created, so
        // an actor is not tested against itself.
        Kelto_Physics_Island* pxNewest = Kelto_Physics_Island::GetFirst();
        if (!pxNewest)
            continue;
        // Overlapping actors end in one island, merged transitively in list order.
        for (Kelto_Physics_Island* pxIsland = pxNewest->GetNext(); pxIsland; pxIsland = pxIsland->GetNext())
        {
            for (Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n; n = n->m_pxNext)
            {
                if (n->m_pxBody->GetBoundingBox().Intersects(pxBody->GetBoundingBox()))
                {
                    // The actor's island is read again for each hit, as an earlier merge may have
                    // changed it. If an actor touches two separate ones, its island joins the
                    // first, and that joined island then joins the second.
                    if (pxBody->GetIsland() && pxBody->GetIsland() != pxIsland)
                        pxIsland->Merge(pxBody->GetIsland());
                    break;
                }
            }
        }
    }

    // Islands move in parallel, but the actors within one move one after another on a single
    // thread. That is why actors whose grown bounds overlap had to be merged first.
    s_pxActorMoveTask->SetList(Kelto_Physics_Island::GetFirst());
    RunAndWait(s_pxActorMoveTask);
}

// One fixed step: integrate, update constraints, find pairs and build islands, solve, then update
// sleep. The stages depend on this order, because each works on the positions or islands left by
// the one before.
void Kelto_Physics_System::SubStep(float dt, const Kelto_AVector3& xGravityStep)
{
    s_fTimeAccumulator -= dt;
    ++s_uStepCounter;
    Kelto_Physics_Solver::PreStep();
    // The game's vehicles move through their own movement queries: no body of this system is a vehicle.
    Kelto_Physics_ForceField::Update();
    // The scalar serves bodies with a gravity direction of their own, the vector all others. Both
    // must be set before the body task starts.
    s_fGravityStepScalar = s_fGravity * dt * dt;
    s_xGravityStepVector = xGravityStep;

    // The bodies integrate on the workers while this thread updates ragdolls and clears the
    // islands and the dynamic hash. UpdateDynamicBody must therefore not read the islands or that
    // hash.
    s_pxBodyTask->SetList(s_pxDynamicList);
    s_pxBodyTask->Start();
    Kelto_Physics_Ragdoll::BeginUpdate();
    Kelto_Physics_Island::ResetAll();
    s_xDynamicSpatialHash.Clear();
    s_bDynamicSpatialHashValid = false;
    // The loops below read bounding boxes and island pointers, which the task may still be writing
    // until this returns.
    s_pxBodyTask->WaitForCompletion();

    Kelto_Physics_ConstraintManager::Update();

    for (Kelto_Physics_RigidBodyInstance* pxBody = s_pxDynamicList; pxBody; pxBody = pxBody->m_pxNextInstance)
    {
        if (pxBody->IsDisabled())
            continue;
        const Kelto_Bounding_Box& xBox = pxBody->GetBoundingBox();
        // The last two arguments differ by hash: external bodies entered theirs with false and
        // true, dynamic bodies meet the static and external hashes with true and false, and the
        // dynamic hash, emptied every sub-step, gets true for both.
        s_xStaticSpatialHash.AddRigidBody(pxBody, xBox, true, false);
        if (!pxBody->HasFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_B))
            s_xExternalSpatialHash.AddRigidBody(pxBody, xBox, true, false);
        if (!pxBody->HasFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_C))
            s_xDynamicSpatialHash.AddRigidBody(pxBody, xBox, true, true);
        // The body task cleared the island pointers, so an island found here was given during this
        // sub-step. An awake body without one gets its own, as the solver works through islands
        // only; a sleeping body is left out.
        if (!pxBody->GetIsland() && !pxBody->IsAsleep())
        {
            if (Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::Create())
                pxIsland->AddBody(pxBody);
        }
    }

    Kelto_Physics_Ragdoll::EndUpdate();
    // Runs after the loop over the bodies, so that the dynamic hash already holds all of them when
    // ragdolls are tested against it.
    Kelto_Physics_Ragdoll::ForEach([](Kelto_Physics_Ragdoll* pxRagdoll) {
        if (!(pxRagdoll->m_uFlags & Kelto_Physics_Ragdoll::FLAG_SKIP_STATIC))
            s_xStaticSpatialHash.TestRagdoll(pxRagdoll);
        if (!(pxRagdoll->m_uFlags & Kelto_Physics_Ragdoll::FLAG_SKIP_EXTERNAL))
            s_xExternalSpatialHash.TestRagdoll(pxRagdoll);
        if (!(pxRagdoll->m_uFlags & Kelto_Physics_Ragdoll::FLAG_SKIP_DYNAMIC))
            s_xDynamicSpatialHash.TestRagdoll(pxRagdoll);
        if (pxRagdoll->IsAsleep())
            pxRagdoll->CheckOverlapCount();
        else if (!pxRagdoll->GetIsland())
        {
            if (Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::Create())
                pxIsland->AddRagdoll(pxRagdoll);
        }
        pxRagdoll->m_uFlags &= ~static_cast<u32>(Kelto_Physics_Ragdoll::FLAG_TOUCHED_OBJECT);
    });

    // The dynamic hash now holds every enabled body that is not excluded. The flag is lowered
    // again before the solve, so it is up only for the short stretch in between.
    s_bDynamicSpatialHashValid = true;
    Kelto_Physics_Pairing::RemoveStalePairings();

    if (s_bFirstSubStep)
    {
        for (Kelto_Physics_RigidBodyInstance* pxInstance = s_pxDynamicList; pxInstance;
             pxInstance = pxInstance->m_pxNextInstance)
        {
            // Actors are exempt because they have already moved in PrePass, after the reports were
            // cleared.
            if (!pxInstance->IsActor())
                KELTO_ASSERT(pxInstance->GetObjectCollisionReportList() == 0,
                             "Code bug: dynamic object collision report not cleared");
        }
        for (Kelto_Physics_RigidBodyInstance* pxInstance = s_pxStaticList; pxInstance;
             pxInstance = pxInstance->m_pxNextInstance)
            KELTO_ASSERT(pxInstance->GetObjectCollisionReportList() == 0,
                         "Code bug: static object collision report not cleared");
    }

    s_bDynamicSpatialHashValid = false;
    s_pxSolverTask->SetList(Kelto_Physics_Island::GetFirst());
    RunAndWait(s_pxSolverTask);
    Kelto_Physics_Solver::PostStep();

    // Sleep is judged after the solve, on the step's final motion. Actors are left out.
    for (Kelto_Physics_RigidBodyInstance* pxBody = s_pxDynamicList; pxBody; pxBody = pxBody->m_pxNextInstance)
    {
        if (!pxBody->IsDisabled() && pxBody->IsDynamic() && !pxBody->IsActor())
            pxBody->UpdateSleep();
    }
    s_bFirstSubStep = false;
}

// Runs on several threads at once. It writes to its own body and reads only gravity values that
// stay fixed while the task runs.
void Kelto_Physics_System::UpdateDynamicBody(Kelto_Physics_RigidBodyInstance* pxBody)
{
    // Comes before the early returns, so that actors and disabled bodies also lose their pointer
    // to an island that SubStep is clearing at the same time.
    pxBody->m_pxIsland = nullptr;
    if (pxBody->IsActor() || pxBody->IsIgnored() || pxBody->IsDisabled())
        return;
    pxBody->SetFlag(KELTO_RB_TOUCHED_BY_AWAKE_BODY, false);
    if (pxBody->IsAsleep())
        return;
    if (pxBody->HasFlag(KELTO_RB_GRAVITY_ENABLED))
    {
        // The gravity scale multiplies either form: a body with a scale of 2 gains about 0.00247
        // per step.
        const Kelto_AVector3 xGravity = pxBody->HasFlag(KELTO_RB_OWN_GRAVITY_DIRECTION)
                                            ? pxBody->GetOwnGravityDirection() * s_fGravityStepScalar
                                            : s_xGravityStepVector;
        pxBody->m_xStepAcceleration += xGravity * pxBody->GetGravityScale();
    }
    pxBody->Integrate();
    // Cleared after use, so that an acceleration added between two steps acts in one step and does
    // not build up.
    pxBody->m_xStepAcceleration.Zero();
}

// Callback of the actor move task. The island pointer is dropped before the move, since these
// islands serve the move alone and SubStep builds new ones.
void Kelto_Physics_System::MoveIslandActors(Kelto_Physics_Island* pxIsland)
{
    for (Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n; n = n->m_pxNext)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = n->m_pxBody;
        if (pxBody->IsIgnored() || pxBody->IsDisabled())
            continue;
        pxBody->m_pxIsland = nullptr;
        pxBody->MoveActor();
    }
}

// Callback of the solver task. A replacement solver is called from the same threads, several
// islands at a time, so it has to bear parallel calls. Empty islands reach neither solver.
void Kelto_Physics_System::SolveIsland(Kelto_Physics_Island* pxIsland)
{
    if (pxIsland->IsEmpty())
        return;
    if (s_pfnIslandSolver)
        s_pfnIslandSolver(pxIsland);
    else
        Kelto_Physics_Solver::SolveIsland(pxIsland);
}

// Empties the three hashes together and marks the static one dirty, so that it is filled again
// before its next use.
void Kelto_Physics_System::ResetBroadphase()
{
    s_xStaticSpatialHash.Clear();
    s_xExternalSpatialHash.Clear();
    s_xDynamicSpatialHash.Clear();
    s_bStaticSpatialHashDirty = true;
}

// The external test comes first, so a body that answers yes to both is taken out of the external
// hash only.
void Kelto_Physics_System::OnBodyDestroyed(Kelto_Physics_RigidBodyInstance* pxBody)
{
    if (pxBody->IsExternallyControlled())
        s_xExternalSpatialHash.RemoveRigidBody(pxBody);
    else if (pxBody->IsDynamic())
        s_xDynamicSpatialHash.RemoveRigidBody(pxBody);
}

// Stops at the first hit, and returns false if both groups are skipped. The static hash is brought
// up to date first; the dynamic and external ones are searched as last filled, so movement since
// then does not show.
bool Kelto_Physics_System::DoesOBBIntersectObjects(const Kelto_OBB& xBox, u32 uCategoryMask, bool bSkipDynamic,
                                                   bool bSkipStatic, s32 iExcludedHandle)
{
    if (!bSkipStatic)
    {
        Kelto_Physics_Broadphase_UpdateStaticSpatialHash();
        if (s_xStaticSpatialHash.DoesOBBIntersectAnyObjects(xBox, iExcludedHandle, uCategoryMask))
            return true;
    }
    if (!bSkipDynamic)
    {
        if (s_xDynamicSpatialHash.DoesOBBIntersectAnyObjects(xBox, iExcludedHandle, uCategoryMask) ||
            s_xExternalSpatialHash.DoesOBBIntersectAnyObjects(xBox, iExcludedHandle, uCategoryMask))
            return true;
    }
    return false;
}

bool Kelto_Physics_System::DoesOBBIntersectStaticObjects(const Kelto_OBB& xBox, u32 uCategoryMask)
{
    return DoesOBBIntersectObjects(xBox, uCategoryMask, true, false);
}

// Externally controlled bodies count as dynamic here, as both hashes are searched under the same
// skip flag.
bool Kelto_Physics_System::DoesOBBIntersectDynamicObjects(const Kelto_OBB& xBox, u32 uCategoryMask)
{
    return DoesOBBIntersectObjects(xBox, uCategoryMask, false, true);
}

// Turns the axis-aligned box into an oriented one, so all these queries share one path.
bool Kelto_Physics_System::DoesBoxIntersectObjects(const Kelto_Bounding_Box& xBox, u32 uCategoryMask,
                                                   bool bSkipDynamic, bool bSkipStatic)
{
    return DoesOBBIntersectObjects(Kelto_OBB(xBox), uCategoryMask, bSkipDynamic, bSkipStatic);
}

// With bHelp set it prints its usage and wakes nothing. Ragdolls are not in the dynamic list, so
// this loop does not reach them.
bool Kelto_Physics_System::WakeAllObjects(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Physics.WakeAllObjects");
        Kelto_CommandConsole::Printf("    Wakes all existing physics objects.");
        return true;
    }
    for (Kelto_Physics_RigidBodyInstance* pxBody = s_pxDynamicList; pxBody; pxBody = pxBody->m_pxNextInstance)
        pxBody->Wake();
    return true;
}

bool Kelto_Physics_System::IsRenderBroadphaseBBs()
{
    return s_bRenderBroadphaseBBs;
}

bool Kelto_Physics_System::IsRenderEnvCaches()
{
    return s_bRenderEnvCaches;
}

void Kelto_Physics_System::DebuggingRender()
{
    if (!s_bRender)
        return;
    // Hashed once, on the first call that gets this far, and kept for later frames.
    static const u32 s_uBroadphaseCategory = Kelto_GetHashID("Physics.Broadphase");
    if (Kelto_Primitive_Render::IsCategoryEnabled(s_uBroadphaseCategory))
        Kelto_Primitive_Render::SetDrawParameters(0.0f, s_uBroadphaseCategory, true);
    Kelto_Physics_Ragdoll::RenderAll();
    // The statistics lines: awake/enabled/total counts of the bodies with a definition, one debug-text line
    // apart from two lines down; each body's own drawing runs as it is counted.
    const f32 fX = Kelto_Primitive_Render::GetDebugTextCharWidth();
    const f32 fLine = Kelto_Primitive_Render::GetDebugTextLineHeight();
    f32 fY = 2.0f * fLine;
    struct StatisticsList
    {
        Kelto_Physics_RigidBodyInstance* pxList;
        const char* szFormat;
        u32 uColour;
        bool bCountAwake;
    };
    // The dynamic list stands first, so the actor line that belongs to it comes second on screen.
    const StatisticsList axLists[] = {{s_pxDynamicList, "Dynamic:     %3u/%3u (%3u)", 0xFFFF0000u, true},
                                      {s_pxStaticList, "Static:      %3u/%3u (%3u)", 0xFF00FF00u, false},
                                      {s_pxExternallyControlledList, "External:    %3u/%3u (%3u)", 0xFF00FFFFu, true}};
    for (const StatisticsList& rxList : axLists)
    {
        u32 uAwake = 0, uEnabled = 0, uTotal = 0;
        for (Kelto_Physics_RigidBodyInstance* pxBody = rxList.pxList; pxBody; pxBody = pxBody->m_pxNextInstance)
        {
            // A body without a definition is neither counted nor drawn.
            if (!pxBody->GetDefinition())
                continue;
            ++uTotal;
            uEnabled += pxBody->IsDisabled() ? 0u : 1u;
            // For static bodies the awake count stays 0, as the idea of sleep is not applied to
            // them.
            uAwake += (rxList.bCountAwake && !pxBody->IsAsleep()) ? 1u : 0u;
            pxBody->DebugRender();
        }
        Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(fX, fY), rxList.uColour, rxList.szFormat, uAwake, uEnabled,
                                            uTotal);
        fY += fLine;
        if (rxList.pxList != s_pxDynamicList)
            continue;
        // The dynamic bodies that are actors moving without vehicle movement.
        u32 uActorAwake = 0, uActorEnabled = 0, uActors = 0;
        for (Kelto_Physics_RigidBodyInstance* pxBody = s_pxDynamicList; pxBody; pxBody = pxBody->m_pxNextInstance)
        {
            // Counts a part of the dynamic bodies again, so the actor line is not to be added to
            // the dynamic one.
            if (!pxBody->GetDefinition() || !pxBody->IsActor() || pxBody->HasFlag(KELTO_RB_VEHICLE_MOVEMENT))
                continue;
            ++uActors;
            uActorEnabled += pxBody->IsDisabled() ? 0u : 1u;
            uActorAwake += pxBody->IsAsleep() ? 0u : 1u;
        }
        Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(fX, fY), 0xFFFFFF00u, "Actor:       %3u/%3u (%3u)",
                                            uActorAwake, uActorEnabled, uActors);
        fY += fLine;
    }
    u32 uStored = 0, uUnbroken = 0, uActive = 0;
    Kelto_Physics_ConstraintManager::GetOneBodyCounts(uStored, uUnbroken, uActive);
    Kelto_Physics_ConstraintManager::GetTwoBodyCounts(uStored, uUnbroken, uActive);
    Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(fX, fY), 0xFFFFFFFFu, "Constraint:  %3u/%3u (%3u)", uActive,
                                        uUnbroken, uStored);
    fY += fLine;
    Kelto_Physics_ConstraintManager::DebugRender();
    Kelto_Physics_ForceField::DebugRenderAll();
    const u32 uAwakeRagdolls = Kelto_Physics_Ragdoll::GetNumAwake();
    const u32 uRagdolls = Kelto_Physics_Ragdoll::GetNumRagdolls();
    Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(fX, fY), 0xFFFF00FFu, "Ragdoll:     %3u/%3u", uAwakeRagdolls,
                                        uRagdolls);
    if (s_bRenderCollisionFX)
        Kelto_Physics_CollisionFXReport::DebugRender();
}

// Can run again on a later Initialise. An item that is already registered is skipped, and with it
// the write of its default, so a value set at the console survives.
void Kelto_Physics_System::RegisterConsoleItems()
{
    if (!Kelto_CommandConsole::CmdExists(u"Physics.WakeAllObjects"))
        Kelto_CommandConsole::AddCmd_Void(u"Physics.WakeAllObjects", &WakeAllObjects);
    struct BoolItem
    {
        const Kelto_UnicodeChar* wszName;
        bool* pbData;
        bool bDefault;
    };
    // The console works on these addresses directly, so they must point at statics; the table
    // itself is gone after this call.
    const BoolItem axBools[] = {
        {u"Physics.NewVehicleMethod", &s_bNewVehicleMethod, true},
        {u"Physics.Render", &s_bRender, false},
        {u"Physics.RenderEnvCaches", &s_bRenderEnvCaches, false},
        {u"Physics.RenderBroadphaseBBs", &s_bRenderBroadphaseBBs, false},
        {u"Physics.RenderCollisionFX", &s_bRenderCollisionFX, false},
        {u"Physics.RenderCanPlaceAtTests", &s_bRenderCanPlaceAtTests, false},
        {u"Physics.RenderMovementQueries", &s_bRenderMovementQueries, false},
        {u"Physics.RenderVehicleQueries", &s_bRenderVehicleQueries, false},
    };
    for (const BoolItem& xItem : axBools)
    {
        if (Kelto_CommandConsole::VarExists(xItem.wszName))
            continue;
        *xItem.pbData = xItem.bDefault;
        Kelto_CommandConsole::AddVar_Bool(xItem.wszName, xItem.pbData);
    }
    struct FloatItem
    {
        const Kelto_UnicodeChar* wszName;
        float* pfData;
        float fDefault;
        float fLower;
        float fUpper;
    };
    // Each row holds default, lower and upper limit. The first four rows follow the order of the
    // coefficient array, and the defaults repeat the initial values of the statics, so change both
    // together.
    const FloatItem axFloats[] = {
        {u"Physics.Solver.AngPositionCoeff", &s_afSolverCoefficients[0], 0.3f, -3.0f, 3.0f},
        {u"Physics.Solver.AngVelocityCoeff", &s_afSolverCoefficients[1], 0.9f, -3.0f, 3.0f},
        {u"Physics.Solver.LinPositionCoeff", &s_afSolverCoefficients[2], 0.9f, -3.0f, 3.0f},
        {u"Physics.Solver.LinVelocityCoeff", &s_afSolverCoefficients[3], 0.9f, -3.0f, 3.0f},
        {u"Physics.Solver.RagdollJointDrag", &s_fRagdollJointDrag, 0.4f, 0.0f, 1.0f},
        {u"Physics.Solver.RagdollJointAlpha", &s_fRagdollJointAlpha, 1.0f, 0.0f, 100.0f},
    };
    for (const FloatItem& xItem : axFloats)
    {
        if (Kelto_CommandConsole::VarExists(xItem.wszName))
            continue;
        *xItem.pfData = xItem.fDefault;
        Kelto_CommandConsole::AddVar_Float(xItem.wszName, xItem.pfData, xItem.fLower, xItem.fUpper);
    }
}
