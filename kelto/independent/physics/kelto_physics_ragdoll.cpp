/*
 * Simulates ragdolls as sets of rigid parts held in a handle pool and stepped in parallel by a
 * task. BeginUpdate chains the live ragdolls into one list and starts the workers; EndUpdate has
 * to follow before ragdolls are created, destroyed or reset, because the list holds plain pointers
 * into the pool. For a ragdoll, Update carries it with its rest frame, decides on sleep, then
 * integrates and collides its parts and refreshes the bounds. Part velocities are distances or
 * angles per fixed step, not per second, so gravity and outside impulses are scaled by the step
 * length before they reach a part.
 */
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_quat.h"

#include <atomic>
#include <cmath>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_animation.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_maths.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"
#include "kelto/independent/physics/kelto_physics_system.h"

using namespace Kelto_Physics_RagdollMaths;

namespace
{
// The speed limits are per fixed step, like the velocities they cap: at time scale 1 a part
// travels at most 5 units in one step.
const float s_fMaxLinearSpeed = 5.0f;
const float s_fMaxAngularSpeed = 8.0f;
// A distance per fixed step, compared with how far the fastest part really moved, while the two
// times below are in seconds.
const float s_fSleepSpeed = 0.002f;
const float s_fSleepTime = 0.5f;
const float s_fMaxContactTime = 10.0f;

// Share of the animation's motion that a new ragdoll's parts start with. The console holds a
// pointer to it, so Init reads it atomically.
float s_fAnimationInheritance = 0.2f;

// Pops ragdolls off the step's update list: each is updated by exactly one worker. The list does not change
// while the task runs, so a popped ragdoll's successor is stable and the head needs no ABA guard.
class Kelto_Physics_RagdollUpdateTask : public Kelto_Task
{
public:
    // The flag makes workers leave their loop at the next check, and the wait lets them get out.
    // Both belong in this destructor rather than a base one, since the cursor that Run reads is
    // destroyed as soon as this body ends.
    ~Kelto_Physics_RagdollUpdateTask() override
    {
        SetFinished();
        WaitForCompletion();
    }
    // Has to run before Start, as workers read the cursor at once. Pieces beyond the number of
    // ragdolls would find nothing to pop: 3 ragdolls with 7 worker threads give 3 pieces, 20
    // ragdolls give 8.
    void SetList(Kelto_Physics_Ragdoll* pxHead, u32 uCount)
    {
        m_pxCursor.store(pxHead);
        // The workers and the starter can share it.
        const u32 uThreads = Kelto_Task_System::GetNumWorkerThreads() + 1;
        m_uUsefulPieces = uCount < uThreads ? uCount : uThreads;
    }
    void Prepare() override {}
    void Run() override
    {
        for (;;)
        {
            if (IsFinished())
                return;
            Kelto_Physics_Ragdoll* pxRagdoll = m_pxCursor.load();
            // The first worker to find the list empty ends the task for the others too. One that
            // is still inside a ragdoll's Update completes it before it looks at the flag again.
            if (!pxRagdoll)
            {
                SetFinished();
                return;
            }
            // Succeeds only if the head is still the ragdoll loaded above, so two workers cannot
            // both take it. The loser goes round again and loads the new head.
            if (m_pxCursor.compare_exchange_strong(pxRagdoll, pxRagdoll->m_pxNextUpdate))
                pxRagdoll->Update();
        }
    }

protected:
    u32 GetUsefulPieces() const override { return m_uUsefulPieces; }

private:
    std::atomic<Kelto_Physics_Ragdoll*> m_pxCursor{nullptr};
    u32 m_uUsefulPieces = 0;
};

Kelto_Physics_RagdollUpdateTask* s_pxUpdateTask = nullptr;
// Zero stands for one piece per worker thread. The value is kept apart from the task so that a
// limit set before Initialise creates the task is not lost.
u32 s_uMaxTaskPieces = 0;
// Non-null only between BeginUpdate and EndUpdate, and so also the sign that there may be work to
// wait for.
Kelto_Physics_Ragdoll* g_pxRagdollUpdateList = nullptr;

float FixedStep()
{
    return Kelto_Physics_System::GetFixedTimeStep();
}
} // namespace

// Created by Initialise or by the first Create, whichever comes first, and deleted by Shutdown.
Kelto_HandleMemPool<Kelto_Physics_Ragdoll>* Kelto_Physics_Ragdoll::s_pxPool = nullptr;

// ---------------------------------------------------------------------------
// Constraint list

Kelto_Physics_ConstraintList::Entry* Kelto_Physics_ConstraintList::Add(const Kelto_Physics_Constraint_OneBody& xConstraint,
                                                                       u32 uCollisionObjectIndex)
{
    // The list owns the entry and links it in at the front, so a walk meets the newest first. The
    // returned pointer stays good until Remove or Clear deletes the entry.
    Entry* pxEntry = KELTO_NEW Entry(xConstraint);
    if (!pxEntry)
        return nullptr;
    pxEntry->m_uCollisionObjectIndex = uCollisionObjectIndex;
    pxEntry->m_pxNext = m_pxFirstNode;
    if (m_pxFirstNode)
        m_pxFirstNode->m_pxPrev = pxEntry;
    else
        m_pxLastNode = pxEntry;
    m_pxFirstNode = pxEntry;
    return pxEntry;
}

// Walks the whole list comparing addresses, and touches the entry only once it has been found. A
// null pointer or an entry of another list therefore trips the assertion and changes nothing.
void Kelto_Physics_ConstraintList::Remove(Entry* pxEntry)
{
    bool bIsInList = false;
    for (Entry* e = m_pxFirstNode; e && !bIsInList; e = e->m_pxNext)
        bIsInList = e == pxEntry;
    KELTO_ASSERT(bIsInList, "Attempting to erase element that is not in this list");
    if (!bIsInList)
        return;
    (pxEntry->m_pxPrev ? pxEntry->m_pxPrev->m_pxNext : m_pxFirstNode) = pxEntry->m_pxNext;
    (pxEntry->m_pxNext ? pxEntry->m_pxNext->m_pxPrev : m_pxLastNode) = pxEntry->m_pxPrev;
    delete pxEntry;
}

void Kelto_Physics_ConstraintList::Clear()
{
    while (m_pxFirstNode)
    {
        Entry* pxNext = m_pxFirstNode->m_pxNext;
        delete m_pxFirstNode;
        m_pxFirstNode = pxNext;
    }
    m_pxLastNode = nullptr;
}

// ---------------------------------------------------------------------------
// Collision objects

Kelto_Physics_Ragdoll_CollisionObject::Kelto_Physics_Ragdoll_CollisionObject()
    : m_xPendingLinearImpulse(0.0f, 0.0f, 0.0f), m_xPendingAngularImpulse(0.0f, 0.0f, 0.0f), m_xContactClusters{nullptr},
      m_fKeepFactor(1.0f), m_fKeepFactorTimeScale(1.0f), m_fKeepFactorPower(1.0f), m_pxRecord(nullptr), m_uFlags(0)
{
    m_xBody.m_xInverseInertiaWorld = Kelto_Maths::IdentityAMatrix3x3;
    m_xBody.m_xOrientation = Kelto_Maths::IdentityAMatrix3x3;
    m_xBody.m_xPosition.Zero();
    m_xBody.m_xPreviousPosition.Zero();
    m_xBody.m_xLinearVelocity.Zero();
    m_xBody.m_xAngularVelocity.Zero();
}

Kelto_Physics_Ragdoll_CollisionObject::~Kelto_Physics_Ragdoll_CollisionObject()
{
    Release();
}

// Sets up damping and the impulse queues but leaves the body state alone: position, orientation
// and velocities must be filled in afterwards. The record is kept by pointer and has to outlive
// the object. A damping of 0.1 gives a keep factor of 0.9, which is already its own power at time
// scale 1.
void Kelto_Physics_Ragdoll_CollisionObject::Init(const Kelto_Physics_Ragdoll_Description::CollisionObject* pxRecord)
{
    m_pxRecord = pxRecord;
    m_xPendingLinearImpulse.Zero();
    m_xPendingAngularImpulse.Zero();
    m_fKeepFactor = 1.0f - pxRecord->m_fDamping;
    m_fKeepFactorTimeScale = 1.0f;
    m_fKeepFactorPower = m_fKeepFactor;
    m_uFlags = 0;
}

void Kelto_Physics_Ragdoll_CollisionObject::Release()
{
    Kelto_Physics_ContactCluster::ClearList(m_xContactClusters);
    m_xEnvironmentCache.Clear();
}

// Takes x as the radius and z as half of the full length, caps included, so the result is the
// distance from the centre to a cap's centre. With x = 2 and z = 5 it is 3; when z is no larger
// than x it is 0 and the shape is a ball.
float Kelto_Physics_Ragdoll_CollisionObject::GetSegmentHalfLength() const
{
    if (!m_pxRecord)
        return 0.0f;
    const float r = m_pxRecord->m_xHalfExtents.x;
    const float z = m_pxRecord->m_xHalfExtents.z;
    return (z > r ? z : r) - r;
}

// Finds the point furthest against d, which must have unit length. A capsule adds the end of its
// axis that points away from d. For an upright capsule of radius 2 and segment half length 3,
// centred at height 10, an upward d gives height 10 - 2 - 3 = 5.
Kelto_AVector3 Kelto_Physics_Ragdoll_CollisionObject::GetSupportPoint(const Kelto_AVector3& d) const
{
    const Kelto_AVector3 p = m_xBody.m_xPosition - d * GetRadius();
    if (IsSphere())
        return p;
    const Kelto_AVector3 a = Row(m_xBody.m_xOrientation, 2);
    const float L = GetSegmentHalfLength();
    return a.Dot(d) >= 0.0f ? p - a * L : p + a * L;
}

Kelto_Bounding_Box Kelto_Physics_Ragdoll_CollisionObject::GetBoundsInFrame(const Kelto_AVector3& xOrigin,
                                                                          const Kelto_AMatrix3x3& xTransform) const
{
    Kelto_Bounding_Box xBox;
    // Only the centre, or the two cap centres, are moved into the frame. The radius is added at
    // the end because a ball extends equally along every axis however the frame is turned, which
    // holds as long as the transform is a pure rotation.
    const Kelto_AVector3 c = m_xBody.m_xPosition - xOrigin;
    if (IsSphere())
    {
        xBox.Enclose(ToVector3(TimesTranspose(c, xTransform)));
    }
    else
    {
        const Kelto_AVector3 s = Row(m_xBody.m_xOrientation, 2) * GetSegmentHalfLength();
        xBox.Enclose(ToVector3(TimesTranspose(c + s, xTransform)));
        xBox.Enclose(ToVector3(TimesTranspose(c - s, xTransform)));
    }
    xBox.Grow(GetRadius() > 0.0f ? GetRadius() : 0.0f);
    return xBox;
}

// Raises the keep factor to the time scale, so damping depends on scaled time and not on the
// number of steps: 0.9 at half speed becomes about 0.949, and two such steps keep 0.9 again. The
// power is cached because the time scale rarely changes between steps.
void Kelto_Physics_Ragdoll_CollisionObject::RefreshDampingPower(float ts)
{
    if (std::fabs(ts - m_fKeepFactorTimeScale) > 1e-5f)
    {
        m_fKeepFactorPower = std::pow(m_fKeepFactor, ts);
        m_fKeepFactorTimeScale = ts;
    }
}

// Velocity is updated before position, so gravity already counts in this step's movement. g must
// be in distance per step squared, as Step prepares it. The inertia and the bounds come last since
// they are built from the new orientation and position.
void Kelto_Physics_Ragdoll_CollisionObject::Integrate(float ts, const Kelto_AVector3& g)
{
    RefreshDampingPower(ts);
    Kelto_AVector3& v = m_xBody.m_xLinearVelocity;
    Kelto_AVector3& w = m_xBody.m_xAngularVelocity;
    v = v * m_fKeepFactorPower + g * ts;
    w = w * m_fKeepFactorPower;
    const float fSpeedSquared = v.MagnitudeSquared();
    // Excess linear speed is scaled back with its direction kept: a speed of 10 is multiplied by
    // 0.5. Spin above its own limit is not scaled but dropped to zero.
    if (fSpeedSquared > s_fMaxLinearSpeed * s_fMaxLinearSpeed)
        v = v * (s_fMaxLinearSpeed / std::sqrt(fSpeedSquared));
    if (w.MagnitudeSquared() > s_fMaxAngularSpeed * s_fMaxAngularSpeed)
        w.Zero();
    // Saved before the move: UpdateSleep measures travel from it, and the swept bounds reach back
    // to it.
    m_xBody.m_xPreviousPosition = m_xBody.m_xPosition;
    m_xBody.m_xPosition += v * ts;
    m_xBody.m_xOrientation = RotateRows(m_xBody.m_xOrientation, w * ts);
    UpdateWorldInverseInertia();
    UpdateSweptBounds();
}

// Has to follow a change of orientation, because ApplyImpulseAtOffset turns torque into spin with
// this world-space matrix. Without a record the matrix is left as it was.
void Kelto_Physics_Ragdoll_CollisionObject::UpdateWorldInverseInertia()
{
    if (m_pxRecord)
        m_xBody.m_xInverseInertiaWorld = WorldInverseInertia(m_xBody.m_xOrientation, m_pxRecord->m_xInverseInertia);
}

void Kelto_Physics_Ragdoll_CollisionObject::UpdateSweptBounds()
{
    const Kelto_AVector3 h = m_pxRecord ? m_pxRecord->m_xHalfExtents : Kelto_AVector3(0.0f, 0.0f, 0.0f);
    const Kelto_AMatrix3x3& R = m_xBody.m_xOrientation;
    const Kelto_AVector3 a1 = Row(R, 0), a2 = Row(R, 1), a3 = Row(R, 2);
    // Half sizes of the upright box around the turned one: each world axis adds up what the three
    // local axes contribute. With half extents (1, 1, 4) and the long axis along world x, e.x is
    // 4; a move from x = 10 to 12 then sweeps 6 to 16. The present orientation serves for both
    // ends of the move.
    const Kelto_AVector3 e(std::fabs(h.x * a1.x) + std::fabs(h.y * a2.x) + std::fabs(h.z * a3.x),
                           std::fabs(h.x * a1.y) + std::fabs(h.y * a2.y) + std::fabs(h.z * a3.y),
                           std::fabs(h.x * a1.z) + std::fabs(h.y * a2.z) + std::fabs(h.z * a3.z));
    const Kelto_AVector3& p = m_xBody.m_xPreviousPosition;
    const Kelto_AVector3& c = m_xBody.m_xPosition;
    m_xSweptBounds = Kelto_Bounding_Box(Kelto_Maths::Min(p.x, c.x) - e.x, Kelto_Maths::Max(p.x, c.x) + e.x,
                                        Kelto_Maths::Min(p.y, c.y) - e.y, Kelto_Maths::Max(p.y, c.y) + e.y,
                                        Kelto_Maths::Min(p.z, c.z) - e.z, Kelto_Maths::Max(p.z, c.z) + e.z);
}

// Emptying the queues here keeps an impulse from being added again in the next step.
void Kelto_Physics_Ragdoll_CollisionObject::ApplyPendingImpulses()
{
    m_xBody.m_xLinearVelocity += m_xPendingLinearImpulse;
    m_xBody.m_xAngularVelocity += m_xPendingAngularImpulse;
    m_xPendingLinearImpulse.Zero();
    m_xPendingAngularImpulse.Zero();
}

// r runs from the part's centre to the point of application, both in world space. The effect is
// only queued, and it reaches the velocities when Step calls ApplyPendingImpulses; a sleeping
// ragdoll has to be woken by the caller.
void Kelto_Physics_Ragdoll_CollisionObject::ApplyImpulseAtOffset(const Kelto_AVector3& r, const Kelto_AVector3& J)
{
    m_xPendingLinearImpulse += J * GetInverseMass();
    m_xPendingAngularImpulse += (r ^ J) * m_xBody.m_xInverseInertiaWorld;
}

// ---------------------------------------------------------------------------
// The pool

Kelto_Physics_Ragdoll::Kelto_Physics_Ragdoll()
    : m_uFlags(0), m_uOwnerGuid(999), m_iNoCollisionHandle(-1), m_uCollisionCategory(~0u), m_uCollideWithMask(~0u),
      m_fAge(0.0f), m_pxNextUpdate(nullptr), m_pxAnimation(nullptr), m_pxDescription(nullptr), m_pxObjects(nullptr),
      m_pxBoneOrientations(nullptr), m_pxBonePositions(nullptr), m_pxIsland(nullptr), m_fSleepTimer(0.0f),
      m_fContactTime(0.0f), m_pxRestFrame(nullptr), m_usCollisionGroup(4), m_usOverlapCount(0),
      m_pxBlendOrientations(nullptr), m_pxBlendPositions(nullptr), m_fBlendElapsed(0.0f), m_fBlendDuration(0.0f),
      m_uFirstSolverBody(0), m_uNumSolverBodies(0), m_bLive(false), m_iHandle(KELTO_INVALID_HANDLE)
{
}

Kelto_Physics_Ragdoll::~Kelto_Physics_Ragdoll()
{
    Release();
}

// May be called again: each item is created only if it does not exist yet, and the check for the
// console variable keeps a value tuned at run time from going back to the default.
void Kelto_Physics_Ragdoll::Initialise()
{
    if (!Kelto_CommandConsole::VarExists(u"Physics.RagdollAnimationInheritance"))
    {
        s_fAnimationInheritance = 0.2f;
        Kelto_CommandConsole::AddVar_Float(u"Physics.RagdollAnimationInheritance", &s_fAnimationInheritance, 0.0f,
                                           10.0f);
    }
    Kelto_Primitive_Render::RegisterDebugFlag("Physics:Ragdoll", true);
    if (!s_pxPool)
        s_pxPool = KELTO_NEW Kelto_HandleMemPool<Kelto_Physics_Ragdoll>(16, 0);
    if (!s_pxUpdateTask)
        s_pxUpdateTask = KELTO_NEW Kelto_Physics_RagdollUpdateTask();
    // Hands the new task a limit that may have been stored before it existed.
    SetMaxTaskPieces(s_uMaxTaskPieces);
}

void Kelto_Physics_Ragdoll::SetMaxTaskPieces(u32 uPieces)
{
    s_uMaxTaskPieces = uPieces;
    if (s_pxUpdateTask)
        s_pxUpdateTask->SetMaxPieces(uPieces ? uPieces : Kelto_Task_System::GetNumWorkerThreads());
}

void Kelto_Physics_Ragdoll::Reset()
{
    // Workers may still be inside a ragdoll, so the running step is waited for before anything is
    // released.
    EndUpdate();
    if (!s_pxPool)
        return;
    // Whatever the live ragdolls hold goes back before their blocks do.
    ForEach([](Kelto_Physics_Ragdoll* pxRagdoll) { pxRagdoll->Release(); });
    s_pxPool->Clear();
}

// The order matters. Ragdolls and their parts point into the descriptions, so they are released
// first, and Reset has already waited for the update task by the time it is deleted.
void Kelto_Physics_Ragdoll::Shutdown()
{
    Reset();
    delete s_pxPool;
    s_pxPool = nullptr;
    Kelto_Physics_Ragdoll_Description::DestroyAll();
    delete s_pxUpdateTask;
    s_pxUpdateTask = nullptr;
}

// Returns a handle, or KELTO_INVALID_HANDLE on failure. A missing animation or skin also asserts,
// while a missing description or a differing bone count is refused quietly. The ragdoll keeps
// plain pointers to the description and the animation and deletes neither, so both have to outlive
// it.
s32 Kelto_Physics_Ragdoll::Create(const Kelto_Physics_Ragdoll_Description* pxDescription,
                                  Kelto_Physics_RagdollAnimation* pxAnim, const Kelto_Vector_3& xRootPosition,
                                  const Kelto_Matrix_3x3& xRootOrientation, float fBlendTime)
{
    if (!pxAnim)
    {
        KELTO_ASSERT(false, "Invalid pxAnim pointer");
        return KELTO_INVALID_HANDLE;
    }
    if (!pxAnim->HasSkin())
    {
        KELTO_ASSERT(false, "Invalid skin pointer");
        return KELTO_INVALID_HANDLE;
    }
    if (!pxDescription || pxDescription->GetNumBones() != pxAnim->GetSkinBoneCount())
        return KELTO_INVALID_HANDLE;
    // Allows a ragdoll to be created before Initialise has run.
    if (!s_pxPool)
        s_pxPool = KELTO_NEW Kelto_HandleMemPool<Kelto_Physics_Ragdoll>(16, 0);
    const s32 iHandle = s_pxPool->AllocateHandle();
    if (iHandle == KELTO_INVALID_HANDLE)
        return KELTO_INVALID_HANDLE;
    Kelto_Physics_Ragdoll* pxRagdoll = s_pxPool->GetElementFromHandle(iHandle);
    if (pxRagdoll)
        pxRagdoll->m_iHandle = iHandle;
    if (!pxRagdoll || !pxRagdoll->Init(pxAnim, pxDescription, xRootPosition, xRootOrientation, fBlendTime))
    {
        if (pxRagdoll)
            pxRagdoll->Release();
        s_pxPool->FreeHandle(iHandle);
        return KELTO_INVALID_HANDLE;
    }
    return iHandle;
}

Kelto_Physics_Ragdoll* Kelto_Physics_Ragdoll::GetFromHandle(s32 iHandle)
{
    if (!s_pxPool)
    {
        KELTO_ASSERT(false, "Handle does not correspond to any in list");
        return nullptr;
    }
    return s_pxPool->GetElementFromHandle(iHandle);
}

// For callers that may hold no ragdoll: the invalid handle or a missing pool gives null without
// the assertion GetFromHandle raises when there is no pool.
Kelto_Physics_Ragdoll* Kelto_Physics_Ragdoll::FindFromHandle(s32 iHandle)
{
    if (iHandle == KELTO_INVALID_HANDLE || !s_pxPool)
        return nullptr;
    return s_pxPool->GetElementFromHandle(iHandle);
}

void Kelto_Physics_Ragdoll::Destroy(s32 iHandle)
{
    Kelto_Physics_Ragdoll* pxRagdoll = iHandle == KELTO_INVALID_HANDLE || !s_pxPool ? nullptr : GetFromHandle(iHandle);
    if (!pxRagdoll)
    {
        KELTO_ASSERTF(false, "Ragdoll not found for given handle: %i", iHandle);
        return;
    }
    // Arrays, parts and the rest frame reference go back while the block still belongs to this
    // ragdoll; only then is the handle freed.
    pxRagdoll->Release();
    s_pxPool->FreeHandle(iHandle);
}

u32 Kelto_Physics_Ragdoll::GetNumRagdolls()
{
    u32 uCount = 0;
    ForEach([&uCount](Kelto_Physics_Ragdoll*) { ++uCount; });
    return uCount;
}

u32 Kelto_Physics_Ragdoll::GetNumAwake()
{
    u32 uCount = 0;
    ForEach([&uCount](Kelto_Physics_Ragdoll* pxRagdoll) {
        if (!pxRagdoll->IsAsleep())
            ++uCount;
    });
    return uCount;
}

void Kelto_Physics_Ragdoll::BeginUpdate()
{
    KELTO_ASSERT(g_pxRagdollUpdateList == nullptr, "Code bug: list should be empty at this point");
    g_pxRagdollUpdateList = nullptr;
    u32 uCount = 0;
    // Pushed at the head: the list runs in reverse pool order.
    ForEach([&uCount](Kelto_Physics_Ragdoll* pxRagdoll) {
        pxRagdoll->m_pxNextUpdate = g_pxRagdollUpdateList;
        g_pxRagdollUpdateList = pxRagdoll;
        ++uCount;
    });
    // With an empty pool nothing starts and EndUpdate returns at once. Without a task the list
    // stays set, but no ragdoll is updated in this step.
    if (!g_pxRagdollUpdateList || !s_pxUpdateTask)
        return;
    s_pxUpdateTask->SetList(g_pxRagdollUpdateList, uCount);
    s_pxUpdateTask->Start();
}

// Does nothing when no list is pending, which lets Reset call it at any time.
void Kelto_Physics_Ragdoll::EndUpdate()
{
    if (!g_pxRagdollUpdateList)
        return;
    if (s_pxUpdateTask)
        s_pxUpdateTask->WaitForCompletion();
    g_pxRagdollUpdateList = nullptr;
}

void Kelto_Physics_Ragdoll::UpdateAllAnimations()
{
    ForEach([](Kelto_Physics_Ragdoll* pxRagdoll) { pxRagdoll->UpdateAnimation(); });
}

void Kelto_Physics_Ragdoll::RenderAll()
{
    static const u32 s_uRagdollCategory = Kelto_GetHashID("Physics:Ragdoll");
    Kelto_Primitive_Render::SetDrawParameters(0.0f, s_uRagdollCategory, false);
    ForEach([](Kelto_Physics_Ragdoll* pxRagdoll) {
        // The boxes are already in world space, so they are drawn with no offset and no rotation.
        const Kelto_Vector_3 xOrigin(0.0f, 0.0f, 0.0f);
        const Kelto_Quat xIdentity(0.0f, 0.0f, 0.0f, 1.0f);
        const u32 uColour = pxRagdoll->IsAsleep() ? 0xFFFF00FFu : 0xFFFF0000u;
        Kelto_Primitive_Render::AddBoundingBoxIfEnabled(pxRagdoll->GetObjectBounds(), xOrigin, xIdentity, uColour);
        for (u32 u = 0; u < pxRagdoll->GetNumCollisionObjects(); ++u)
        {
            const Kelto_Physics_Ragdoll_CollisionObject* pxPart = pxRagdoll->GetCollisionObject(u);
            Kelto_Primitive_Render::AddBoundingBoxIfEnabled(pxPart->GetSweptBounds(), xOrigin, xIdentity,
                                                            pxPart->HasCollisionsOff() ? 0xFF000080u : uColour);
        }
    });
    Kelto_Primitive_Render::ResetContext();
}

// ---------------------------------------------------------------------------
// One ragdoll

bool Kelto_Physics_Ragdoll::IsFilteredOut(const Kelto_Physics_RigidBodyInstance* pxBody) const
{
    // The first test that applies decides. With the flags Init sets, dynamic bodies and actors are
    // left out, while static and externally controlled bodies that are not actors still collide.
    if (pxBody->GetHandle() == m_iNoCollisionHandle)
        return true;
    // Each side has to accept the other's category. A ragdoll of category 1 with mask 6 accepts a
    // body of category 2, but if that body's mask is 4, then 1 & 4 is 0 and the pair is dropped.
    if (!(m_uCollideWithMask & pxBody->m_uCollisionCategory) || !(m_uCollisionCategory & pxBody->m_uCollideWithMask))
        return true;
    // Asked before the kind of body, so an actor is skipped even when static or external bodies
    // are let through.
    if ((m_uFlags & FLAG_SKIP_ACTORS) && pxBody->IsActor())
        return true;
    if (pxBody->IsStatic())
        return (m_uFlags & FLAG_SKIP_STATIC) != 0;
    if (pxBody->IsExternallyControlled())
        return (m_uFlags & FLAG_SKIP_EXTERNAL) != 0;
    return (m_uFlags & FLAG_SKIP_DYNAMIC) != 0;
}

bool Kelto_Physics_Ragdoll::Init(Kelto_Physics_RagdollAnimation* pxAnim,
                                 const Kelto_Physics_Ragdoll_Description* pxDescription,
                                 const Kelto_Vector_3& xRootPosition, const Kelto_Matrix_3x3& xRootOrientation,
                                 float fBlendTime)
{
    // Frees what an earlier use may have left. Release does not reset flags, masks or timers, so
    // they are all set again below.
    Release();
    m_pxAnimation = pxAnim;
    m_pxDescription = pxDescription;
    m_xConstraintList.Clear();
    m_pxRestFrame = nullptr;
    SetIsland(nullptr);
    m_xOverlapList.Clear();
    m_uFlags = FLAG_SKIP_DYNAMIC | FLAG_SKIP_ACTORS | FLAG_NO_RAGDOLL_COLLISIONS | FLAG_WAKE_ON_OVERLAP_CHANGE;
    m_iNoCollisionHandle = -1;
    m_uCollisionCategory = ~0u;
    m_uCollideWithMask = ~0u;
    m_fBlendDuration = fBlendTime;
    m_fBlendElapsed = 0.0f;
    m_fAge = 0.0f;
    m_uOwnerGuid = 999;
    m_usCollisionGroup = 4;
    m_usOverlapCount = 0;
    m_fSleepTimer = 0.0f;
    m_fContactTime = 0.0f;
    m_xCollisionReport = Kelto_Physics_Ragdoll_CollisionReport();
    m_xObjectBounds.SetEmpty();
    m_xBoneBounds.SetEmpty();
    m_bLive = true;

    const u32 uBones = pxDescription->GetNumBones();
    // A description without bones still gets one identity element, so bone 0, the fallback for a
    // bad bone index further down, can be read in that case too.
    const u32 uAlloc = uBones ? uBones : 1;
    m_pxBoneOrientations = KELTO_NEW Kelto_Matrix_3x3[uAlloc];
    m_pxBonePositions = KELTO_NEW Kelto_Vector_3[uAlloc];
    Kelto_Matrix_3x3* pxSecondOrientations = KELTO_NEW Kelto_Matrix_3x3[uAlloc];
    Kelto_Vector_3* pxSecondPositions = KELTO_NEW Kelto_Vector_3[uAlloc];
    for (u32 i = 0; i < uAlloc; ++i)
    {
        m_pxBoneOrientations[i] = IdentityMatrix();
        pxSecondOrientations[i] = IdentityMatrix();
        m_pxBonePositions[i] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        pxSecondPositions[i] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }

    // The current pose at the given root transform.
    if (pxAnim->HasPose() && !(pxAnim->GetPoseFlags() & Kelto_Physics_RagdollAnimation::uPOSE_FLAG_KEEP_WORLD_TRANSFORM))
        pxAnim->SetWorldTransform(xRootPosition, xRootOrientation);
    pxAnim->UpdateTimersForced();
    pxAnim->UpdateHierarchy();
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    ComputeBoneTransforms(xZero, xRootPosition, xRootOrientation, m_pxBonePositions, m_pxBoneOrientations);

    // A second pose one step ahead gives the parts the animation's motion.
    pxAnim->SetWorldTransform(xRootPosition, xRootOrientation);
    pxAnim->Advance(FixedStep());
    pxAnim->UpdateHierarchy();
    // How far the root travels in one step: from the owner's velocity if an owner is found,
    // otherwise from the animation's root motion, otherwise nothing. Multiplying by the step
    // length turns the speed into a distance.
    Kelto_Vector_3 xOffset(0.0f, 0.0f, 0.0f);
    if (Kelto_ClientEntity_PhysicalObject* pxOwner = Kelto_ClientEntity_PhysicalObject::FindByGUID(pxAnim->GetOwnerGuid()))
    {
        Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
        pxOwner->GetVelocity(xVelocity);
        xOffset = RowTimes(xVelocity, pxOwner->GetOrientation());
    }
    else if (!pxAnim->GetRootMotion(xOffset))
    {
        xOffset = xZero;
    }
    xOffset = xOffset * FixedStep();
    ComputeBoneTransforms(xOffset, xRootPosition, xRootOrientation, pxSecondPositions, pxSecondOrientations);

    const u32 uObjects = pxDescription->GetNumCollisionObjects();
    m_pxObjects = KELTO_NEW Kelto_Physics_Ragdoll_CollisionObject[uObjects ? uObjects : 1];
    // The console can change the value while it is read. Relaxed order is enough because no other
    // data depends on it.
    const float fInheritance = std::atomic_ref<float>(s_fAnimationInheritance).load(std::memory_order_relaxed);
    const float ts = Kelto_Physics_System::GetTimeScale();
    for (u32 i = 0; i < uObjects; ++i)
    {
        const Kelto_Physics_Ragdoll_Description::CollisionObject& r = pxDescription->GetCollisionObject(i);
        Kelto_Physics_Ragdoll_CollisionObject& o = m_pxObjects[i];
        o.Init(&r);
        // Descriptions refuse bone indices outside their bones when read; a hand-made one is checked here.
        u32 b = r.m_uBoneIndex;
        KELTO_ASSERT(b != Kelto_Physics_Ragdoll_Description::uINVALID_INDEX, "Danger: Invalid index");
        if (b >= uBones)
            b = 0;
        const Kelto_AMatrix3x3 xOrientation = Compose(r.m_xRotation, ToAligned(m_pxBoneOrientations[b]));
        const Kelto_AMatrix3x3 xSecondOrientation = Compose(r.m_xRotation, ToAligned(pxSecondOrientations[b]));
        // The offset is turned by the part's complete orientation, its own rotation composed with
        // the bone's, and not by the bone's alone.
        const Kelto_AVector3 xPosition = ToAVector3(m_pxBonePositions[b]) + TimesRows(r.m_xOffset, xOrientation);
        const Kelto_AVector3 xSecondPosition =
            ToAVector3(pxSecondPositions[b]) + TimesRows(r.m_xOffset, xSecondOrientation);
        o.m_xBody.m_xAngularVelocity.Zero();
        // The two poses lie one step apart, so their difference is already a velocity per step.
        // With an inheritance of 0.2, a part that the animation moves by 0.5 starts at 0.1. Parts
        // start without spin.
        o.m_xBody.m_xLinearVelocity = (xSecondPosition - xPosition) * fInheritance;
        o.m_xBody.m_xOrientation = xOrientation;
        o.m_xBody.m_xPosition = xPosition;
        // Set back by one step of movement because UpdateSleep runs before the first Integrate and
        // would otherwise take a moving part for a still one.
        o.m_xBody.m_xPreviousPosition = xPosition - o.m_xBody.m_xLinearVelocity * ts;
        o.UpdateWorldInverseInertia();
        o.UpdateSweptBounds();
    }
    // Can only come now that the parts exist, as the group is stored in their environment caches.
    SetCollisionGroup(m_usCollisionGroup);

    // Parent-relative bones keep their animated transform relative to their parent.
    if (pxAnim->HasPose() && pxAnim->GetPoseEntryCount() > 0)
    {
        const u32 uEntries = pxAnim->GetPoseEntryCount();
        for (u32 i = 0; i < uBones && i < uEntries; ++i)
        {
            if (pxDescription->GetBone(i).m_uCollisionObjectIndex != uPARENT_RELATIVE_INDEX)
                continue;
            Kelto_Quat q;
            pxAnim->GetPoseEntry(i, q, m_pxBonePositions[i]);
            q.ToMatrix(m_pxBoneOrientations[i]);
        }
    }
    delete[] pxSecondOrientations;
    delete[] pxSecondPositions;

    // Copied after the parent-relative bones were written, so the snapshot of the starting pose
    // includes them. With no blend time both pointers stay null.
    if (m_fBlendDuration > 0.0f)
    {
        m_pxBlendOrientations = KELTO_NEW Kelto_Matrix_3x3[uAlloc];
        m_pxBlendPositions = KELTO_NEW Kelto_Vector_3[uAlloc];
        for (u32 i = 0; i < uAlloc; ++i)
        {
            m_pxBlendOrientations[i] = m_pxBoneOrientations[i];
            m_pxBlendPositions[i] = m_pxBonePositions[i];
        }
    }
    UpdateBounds();
    WakeUp();
    UpdateAnimation();
    return true;
}

void Kelto_Physics_Ragdoll::FreeBlendArrays()
{
    delete[] m_pxBlendOrientations;
    delete[] m_pxBlendPositions;
    m_pxBlendOrientations = nullptr;
    m_pxBlendPositions = nullptr;
}

// Reached from Init, Destroy, Reset and the destructor, possibly more than once for the same
// block, so each freed pointer is set to null. The animation and the description are only
// forgotten, not deleted.
void Kelto_Physics_Ragdoll::Release()
{
    DetachRestFrame();
    m_xConstraintList.Clear();
    delete[] m_pxBoneOrientations;
    delete[] m_pxBonePositions;
    m_pxBoneOrientations = nullptr;
    m_pxBonePositions = nullptr;
    FreeBlendArrays();
    delete[] m_pxObjects;
    m_pxObjects = nullptr;
    m_xOverlapList.Clear();
    m_pxIsland = nullptr;
    m_pxAnimation = nullptr;
    m_pxDescription = nullptr;
    m_bLive = false;
}

// Restarts both sleep timers, so the ragdoll has to earn its sleep from the beginning. An overlap
// count of 0 means that none is recorded, and CheckOverlapCount then takes the next one without
// waking it again.
void Kelto_Physics_Ragdoll::WakeUp()
{
    m_uFlags &= ~static_cast<u32>(FLAG_ASLEEP | FLAG_POSE_WRITTEN_ASLEEP);
    m_fSleepTimer = 0.0f;
    m_fContactTime = 0.0f;
    m_usOverlapCount = 0;
}

// Velocities are cleared so that a woken ragdoll starts from rest instead of resuming old motion.
void Kelto_Physics_Ragdoll::Sleep()
{
    m_uFlags |= FLAG_ASLEEP;
    for (u32 i = 0; i < GetNumCollisionObjects(); ++i)
    {
        m_pxObjects[i].m_xBody.m_xLinearVelocity.Zero();
        m_pxObjects[i].m_xBody.m_xAngularVelocity.Zero();
    }
}

// Wakes first, because Step leaves a sleeping ragdoll's queued impulses unused. The step length
// converts from per second to per step: 3 at a step of 1/60 s adds 0.05. A velocity is given to
// each part alike, whereas an impulse moves heavy parts less.
void Kelto_Physics_Ragdoll::ApplyImpulse(const Kelto_AVector3& xImpulse, bool bIsVelocity)
{
    WakeUp();
    const Kelto_AVector3 J = xImpulse * FixedStep();
    for (u32 i = 0; i < GetNumCollisionObjects(); ++i)
        m_pxObjects[i].m_xPendingLinearImpulse += bIsVelocity ? J : J * m_pxObjects[i].GetInverseMass();
}

void Kelto_Physics_Ragdoll::ApplyImpulseInRadius(const Kelto_AVector3& xPoint, const Kelto_AVector3& xImpulse)
{
    WakeUp();
    const Kelto_AVector3 J = xImpulse * FixedStep();
    for (u32 i = 0; i < GetNumCollisionObjects(); ++i)
    {
        Kelto_Physics_Ragdoll_CollisionObject& o = m_pxObjects[i];
        const Kelto_AVector3 r = xPoint - o.GetPosition();
        // A part's reach is the half diagonal of its box: half extents (1, 2, 2) reach 3, so a
        // point 2.5 from the centre counts. Every part in reach gets the whole impulse, without
        // falloff.
        if (o.GetRecord()->m_xHalfExtents.MagnitudeSquared() > r.MagnitudeSquared())
            o.ApplyImpulseAtOffset(r, J);
    }
}

void Kelto_Physics_Ragdoll::ApplyImpulseToNearest(const Kelto_AVector3& xPoint, const Kelto_AVector3& xImpulse)
{
    WakeUp();
    if (!GetNumCollisionObjects())
        return;
    Kelto_Physics_Ragdoll_CollisionObject& o = m_pxObjects[FindNearestCollisionObject(xPoint)];
    o.ApplyImpulseAtOffset(xPoint - o.GetPosition(), xImpulse * FixedStep());
}

// Compares distances to the part centres, and a tie goes to the lower index. It also answers 0
// when there are no parts, so callers have to check for that before using the index.
u32 Kelto_Physics_Ragdoll::FindNearestCollisionObject(const Kelto_AVector3& xPoint) const
{
    u32 uBest = 0;
    float fBest = 1e30f;
    for (u32 i = 0; i < GetNumCollisionObjects(); ++i)
    {
        const float f = (m_pxObjects[i].GetPosition() - xPoint).MagnitudeSquared();
        if (f < fBest)
        {
            fBest = f;
            uBest = i;
        }
    }
    return uBest;
}

void Kelto_Physics_Ragdoll::SetCollisionGroup(u16 usGroup)
{
    m_usCollisionGroup = usGroup;
    for (u32 i = 0; i < GetNumCollisionObjects(); ++i)
        m_pxObjects[i].GetEnvironmentCache().SetIgnoreFlags(usGroup);
}

void Kelto_Physics_Ragdoll::GetRootPosition(Kelto_Vector_3& xPosition) const
{
    xPosition = m_pxBonePositions && m_pxDescription && m_pxDescription->GetNumBones() ? m_pxBonePositions[0]
                                                                                       : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

void Kelto_Physics_Ragdoll::GetRootOrientation(Kelto_Matrix_3x3& xOrientation) const
{
    xOrientation = m_pxBoneOrientations && m_pxDescription && m_pxDescription->GetNumBones() ? m_pxBoneOrientations[0]
                                                                                             : IdentityMatrix();
}

Kelto_AVector3 Kelto_Physics_Ragdoll::GetCollisionObjectPosition(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < GetNumCollisionObjects(), "Ragdoll Collision Object index out of range");
    if (uIndex >= GetNumCollisionObjects())
        return Kelto_AVector3(0.0f, 0.0f, 0.0f);
    return m_pxObjects[uIndex].GetPosition();
}

Kelto_AMatrix3x3 Kelto_Physics_Ragdoll::GetCollisionObjectTransform(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < GetNumCollisionObjects(), "Ragdoll Collision Object index out of range");
    if (uIndex >= GetNumCollisionObjects())
        return Kelto_Maths::IdentityAMatrix3x3;
    return m_pxObjects[uIndex].GetOrientation();
}

Kelto_Physics_ConstraintList::Entry* Kelto_Physics_Ragdoll::AddConstraint(const Kelto_Physics_Constraint_OneBody& xConstraint,
                                                                          u32 uCollisionObjectIndex)
{
    return m_xConstraintList.Add(xConstraint, uCollisionObjectIndex);
}

void Kelto_Physics_Ragdoll::SetupAttachmentConstraint(Kelto_Physics_Constraint_OneBody& xConstraint,
                                                      const Kelto_AVector3& xWorldPoint,
                                                      const Kelto_AMatrix3x3& xWorldFrame,
                                                      const Kelto_Physics_Ragdoll* pxRagdoll,
                                                      u32 uCollisionObjectIndex)
{
    if (pxRagdoll && uCollisionObjectIndex < pxRagdoll->GetNumCollisionObjects())
    {
        const Kelto_Physics_Ragdoll_CollisionObject& o = pxRagdoll->m_pxObjects[uCollisionObjectIndex];
        const Kelto_AMatrix3x3& R = o.GetOrientation();
        // Stores the world point and frame in the part's own space, so both sides of the
        // constraint describe the same place at this moment. For an unturned part at (10, 0, 0),
        // the point (12, 1, 0) becomes (2, 1, 0). With no ragdoll or a bad index only the world
        // side is set.
        xConstraint.m_xBody.m_xLocalAnchor = TimesTranspose(xWorldPoint - o.GetPosition(), R);
        xConstraint.m_xBody.m_xLocalFrame = FromRows(TimesTranspose(Row(xWorldFrame, 0), R),
                                                     TimesTranspose(Row(xWorldFrame, 1), R),
                                                     TimesTranspose(Row(xWorldFrame, 2), R));
    }
    xConstraint.SetWorldFrame(xWorldPoint, xWorldFrame);
}

void Kelto_Physics_Ragdoll::AttachToRestFrame(Kelto_Physics_RestFrame* pxFrame)
{
    // Attaching the same frame again must not pass through DetachRestFrame, which could drop the
    // last reference to it. A null frame only detaches.
    if (pxFrame == m_pxRestFrame)
        return;
    DetachRestFrame();
    if (!pxFrame)
        return;
    pxFrame->AddReference();
    m_pxRestFrame = pxFrame;
}

void Kelto_Physics_Ragdoll::DetachRestFrame()
{
    if (!m_pxRestFrame)
        return;
    m_pxRestFrame->RemoveReference();
    m_pxRestFrame = nullptr;
}

void Kelto_Physics_Ragdoll::SetIsland(Kelto_Physics_Island* pxIsland)
{
    KELTO_ASSERT(!pxIsland || Kelto_Physics_Island::GetFirst(),
                 "There should be at least one island in this list at this point");
    m_pxIsland = pxIsland;
}

void Kelto_Physics_Ragdoll::CheckOverlapCount()
{
    if (!(m_uFlags & FLAG_WAKE_ON_OVERLAP_CHANGE))
        return;
    const u32 uAllSkipped = FLAG_SKIP_STATIC | FLAG_SKIP_EXTERNAL | FLAG_SKIP_DYNAMIC | FLAG_SKIP_ACTORS;
    // When all kinds of body are skipped, a change in the overlaps has no bearing on the ragdoll.
    if ((m_uFlags & uAllSkipped) == uAllSkipped)
        return;
    // Stored with 1 added, so that 0 can mean no count yet. Two overlaps are stored as 3; if a
    // third appears, 4 differs from 3 and the ragdoll wakes, which clears the count, and the next
    // call records 4.
    const u16 n = static_cast<u16>(1 + m_xOverlapList.GetCount());
    if (m_usOverlapCount != 0 && m_usOverlapCount != n)
        WakeUp();
    else
        m_usOverlapCount = n;
}

void Kelto_Physics_Ragdoll::SetupConstraint(Kelto_Physics_Solver_SingleBodyConstraint& xRow,
                                            const Kelto_Physics_ConstraintList::Entry& xEntry,
                                            Kelto_Physics_Solver_Body* pxBody)
{
    // Without a solver body or a matching part, the row is left as the caller passed it.
    if (!pxBody || xEntry.m_uCollisionObjectIndex >= GetNumCollisionObjects())
        return;
    xEntry.m_xConstraint.BuildSolverRows(xRow, pxBody, *m_pxObjects[xEntry.m_uCollisionObjectIndex].GetBodyState());
}

// ---------------------------------------------------------------------------
// The step

void Kelto_Physics_Ragdoll::Update()
{
    // The frame moves the current and previous positions together, so UpdateSleep sees only the
    // parts' own movement. Sleep is decided before Step, and a ragdoll that has just dozed off is
    // not integrated any more.
    ApplyRestFrame();
    UpdateSleep();
    Step();
    if (m_uFlags & (FLAG_REPORT_ENVIRONMENT_IMPACTS | FLAG_REPORT_OBJECT_IMPACTS))
        SendCollisionReport();
    // Object hits come from the island solve after this update: cleared here, they reach the next one's report.
    m_xCollisionReport.Clear();
    UpdateBounds();
}

void Kelto_Physics_Ragdoll::ApplyRestFrame()
{
    // Applied in the first substep only, or the frame's motion would be added once per substep.
    if (!m_pxRestFrame || !Kelto_Physics_System::IsFirstSubStep())
        return;
    for (u32 i = 0; i < GetNumCollisionObjects(); ++i)
    {
        Kelto_Physics_BodyState& b = m_pxObjects[i].m_xBody;
        b.m_xPosition = m_pxRestFrame->TransformPoint(b.m_xPosition);
        b.m_xPreviousPosition = m_pxRestFrame->TransformPoint(b.m_xPreviousPosition);
        b.m_xOrientation = m_pxRestFrame->TransformOrientation(b.m_xOrientation);
    }
    // A sleeping ragdoll stays attached and keeps riding on the frame. One that is awake is
    // carried this once and then left to its own physics.
    if (!IsAsleep())
        DetachRestFrame();
}

void Kelto_Physics_Ragdoll::UpdateSleep()
{
    if (IsAsleep())
        return;
    // Ends long contact even if the parts never come to rest, so a jittering ragdoll cannot stay
    // awake for good.
    if (m_fContactTime > s_fMaxContactTime)
    {
        Sleep();
        return;
    }
    float m = 0.0f;
    for (u32 i = 0; i < GetNumCollisionObjects(); ++i)
    {
        const float f = (m_pxObjects[i].GetPosition() - m_pxObjects[i].GetPreviousPosition()).MagnitudeSquared();
        if (f > m)
            m = f;
    }
    const float ts = Kelto_Physics_System::GetTimeScale();
    // The fastest part decides for the whole ragdoll. The threshold shrinks with the time scale
    // just as the movement does: at half speed it is 0.001 per step. At full speed and a step of
    // 1/60 s, about thirty still steps in a row lead to sleep, and a single faster one starts the
    // count again.
    if (s_fSleepSpeed * s_fSleepSpeed * ts * ts > m)
    {
        m_fSleepTimer += Kelto_Physics_System::GetFixedTimeStep() * ts;
        if (m_fSleepTimer > s_fSleepTime)
            Sleep();
    }
    else
    {
        m_fSleepTimer = 0.0f;
    }
}

void Kelto_Physics_Ragdoll::Step()
{
    const float dt = Kelto_Physics_System::GetFixedTimeStep();
    const float ts = Kelto_Physics_System::GetTimeScale();
    // Age runs in unscaled time and the blend in scaled time. Both advance even while the ragdoll
    // is asleep.
    m_fAge += dt;
    m_fBlendElapsed += dt * ts;
    // Cleared ahead of the sleep test, so a sleeping ragdoll does not hold on to the island or
    // overlaps of an earlier step.
    SetIsland(nullptr);
    m_xOverlapList.Clear();
    if (IsAsleep())
        return;
    bool bTouching = (m_uFlags & FLAG_TOUCHED_OBJECT) != 0;
    // Multiplying by the step length twice turns an acceleration into a change of distance per
    // step: 9.8 at 1/60 s gives about 0.0027.
    const Kelto_AVector3 g =
        Kelto_Physics_System::GetGravityDirection() * (Kelto_Physics_System::GetGravity() * dt * dt);
    for (u32 i = 0; i < GetNumCollisionObjects(); ++i)
    {
        Kelto_Physics_Ragdoll_CollisionObject& o = m_pxObjects[i];
        // Old contacts are removed before the collision test, so the contact check at the end of
        // the loop looks at this step's environment hits.
        Kelto_Physics_ContactCluster::ClearList(o.GetContactClusters());
        o.Integrate(ts, g);
        o.CollideWithEnvironment(*this);
        // Queued impulses come in after the part has moved, so they first change its position in
        // the next step, though the joint drag below already sees their spin.
        o.ApplyPendingImpulses();
        bTouching |= Kelto_Physics_ContactCluster::GetFirst(o.GetContactClusters()) != nullptr;
    }
    // Measures unbroken contact in unscaled time; one step without any contact sets it back to
    // zero.
    if (bTouching)
        m_fContactTime += dt;
    else
        m_fContactTime = 0.0f;
    const float fDrag = Kelto_Physics_System::GetRagdollJointDrag();
    for (u32 j = 0; j < m_pxDescription->GetNumJoints(); ++j)
    {
        const Kelto_Physics_Ragdoll_Description::Joint& xJoint = m_pxDescription->GetJoint(j);
        if (!xJoint.IsValid())
            continue;
        Kelto_AVector3& wA = m_pxObjects[xJoint.m_uIndexA].m_xBody.m_xAngularVelocity;
        Kelto_AVector3& wB = m_pxObjects[xJoint.m_uIndexB].m_xBody.m_xAngularVelocity;
        // The difference is taken before either spin is changed, so one side gains exactly what
        // the other loses. With a drag of 0.25, spins of 0 and 4 become 1 and 3; 0.5 would make
        // them equal.
        const Kelto_AVector3 d = wB - wA;
        wA += d * fDrag;
        wB -= d * fDrag;
    }
}

void Kelto_Physics_Ragdoll::SendCollisionReport()
{
    m_xCollisionReport.Send(m_uOwnerGuid);
}

void Kelto_Physics_Ragdoll::UpdateBounds()
{
    // Built from swept bounds, so the box covers the last movement as well as the present
    // position. The bone box gets the same extent; bone positions are not consulted.
    Kelto_Bounding_Box xBox;
    for (u32 i = 0; i < GetNumCollisionObjects(); ++i)
        EncloseBox(xBox, m_pxObjects[i].GetSweptBounds());
    m_xObjectBounds = xBox;
    m_xBoneBounds = xBox;
}
