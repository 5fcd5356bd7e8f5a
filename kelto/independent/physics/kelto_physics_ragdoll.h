#ifndef KELTO_PHYSICS_RAGDOLL_H
#define KELTO_PHYSICS_RAGDOLL_H

// A ragdoll turns an animated skeleton into a chain of simulated parts. It is
// made from an animation's pose and a description, integrates its parts at
// the fixed step on the task workers (one ragdoll per worker), collides them
// with the environment there, and with bodies, meshes and other ragdolls in
// the island solve, which also holds its joints. After each physics update it
// writes its pose back into the animation. Ragdolls sleep when still and wake
// when touched, pushed or when what overlaps them changes.
//
// Velocities are per fixed step at time scale 1; orientations of parts are
// rows (the part's axes in world space), as for rigid bodies.

#include <atomic>

#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"

class Kelto_Physics_Island;
class Kelto_Physics_RestFrame;
class Kelto_Physics_RagdollAnimation;
class Kelto_Physics_Ragdoll;
class Kelto_Physics_Solver;
class Kelto_Physics_Triangle;
struct Kelto_Physics_IslandRagdollNode;
struct Kelto_Physics_Solver_ConeTwistConstraint;
struct Kelto_Physics_Solver_SingleBodyConstraint;
struct Kelto_Physics_Solver_Body;

// The strongest impact of one step, sent as a collision-effect report.
struct Kelto_Physics_Ragdoll_CollisionReport
{
    Kelto_AVector3 m_xVelocity;
    Kelto_AVector3 m_xPoint;
    Kelto_AVector3 m_xNormal;
    u32 m_uPolygon = 0;
    u32 m_uOtherGuid = 0;
    s32 m_iOtherHandle = -1;
    float m_fImpact = 0.0f;

    void Clear() { m_fImpact = 0.0f; }
    void RecordEnvironmentHit(const Kelto_AVector3& xVelocity, const Kelto_AVector3& xPoint,
                              const Kelto_AVector3& xNormal, u32 uPolygon);
    void RecordObjectHit(const Kelto_AVector3& xVelocity, const Kelto_AVector3& xPoint, const Kelto_AVector3& xNormal,
                         u32 uGuid, s32 iHandle);
    // Nothing unless the impact is above 0; the impact is cleared once sent.
    void Send(u32 uOwnerGuid);
};

// One rigid part of a ragdoll.
class Kelto_Physics_Ragdoll_CollisionObject
{
public:
    enum : u32
    {
        FLAG_NO_COLLISIONS = 1u << 0,
        FLAG_NO_ENVIRONMENT_COLLISIONS = 1u << 1,
    };

    Kelto_Physics_Ragdoll_CollisionObject();
    ~Kelto_Physics_Ragdoll_CollisionObject();
    Kelto_Physics_Ragdoll_CollisionObject(const Kelto_Physics_Ragdoll_CollisionObject&) = delete;
    Kelto_Physics_Ragdoll_CollisionObject& operator=(const Kelto_Physics_Ragdoll_CollisionObject&) = delete;

    Kelto_Physics_BodyState* GetBodyState() { return &m_xBody; }
    const Kelto_Physics_BodyState* GetBodyState() const { return &m_xBody; }
    const Kelto_AVector3& GetPosition() const { return m_xBody.m_xPosition; }
    const Kelto_AVector3& GetPreviousPosition() const { return m_xBody.m_xPreviousPosition; }
    const Kelto_AMatrix3x3& GetOrientation() const { return m_xBody.m_xOrientation; }
    const Kelto_Physics_Ragdoll_Description::CollisionObject* GetRecord() const { return m_pxRecord; }
    float GetInverseMass() const { return m_pxRecord ? m_pxRecord->m_fInverseMass : 0.0f; }
    bool IsSphere() const { return m_pxRecord && m_pxRecord->m_iShapeKind == 0; }
    float GetRadius() const { return m_pxRecord ? m_pxRecord->m_xHalfExtents.x : 0.0f; }
    // The half length of a capsule's segment.
    float GetSegmentHalfLength() const;
    const Kelto_Bounding_Box& GetSweptBounds() const { return m_xSweptBounds; }
    Kelto_Physics_ContactClusterList& GetContactClusters() { return m_xContactClusters; }
    Kelto_Physics_EnvironmentCache& GetEnvironmentCache() { return m_xEnvironmentCache; }
    u32 GetFlags() const { return m_uFlags; }
    void SetFlags(u32 uFlags) { m_uFlags = uFlags; }
    bool HasCollisionsOff() const { return (m_uFlags & FLAG_NO_COLLISIONS) != 0; }

    // The point of the shape farthest along -d.
    Kelto_AVector3 GetSupportPoint(const Kelto_AVector3& d) const;
    // The object's box in a rigid body's local frame (origin and rows of its orientation).
    Kelto_Bounding_Box GetBoundsInFrame(const Kelto_AVector3& xOrigin, const Kelto_AMatrix3x3& xTransform) const;

    void Init(const Kelto_Physics_Ragdoll_Description::CollisionObject* pxRecord);
    void Release();
    void Integrate(float fTimeScale, const Kelto_AVector3& xGravityStep);
    void UpdateWorldInverseInertia();
    void UpdateSweptBounds();
    void CollideWithEnvironment(Kelto_Physics_Ragdoll& xRagdoll);
    void ApplyPendingImpulses();
    // r from the centre, J an impulse (per step).
    void ApplyImpulseAtOffset(const Kelto_AVector3& r, const Kelto_AVector3& J);

    Kelto_AVector3 m_xPendingLinearImpulse;
    Kelto_AVector3 m_xPendingAngularImpulse;
    Kelto_Physics_BodyState m_xBody;

private:
    void RefreshDampingPower(float fTimeScale);

    Kelto_Physics_ContactClusterList m_xContactClusters;
    Kelto_Physics_EnvironmentCache m_xEnvironmentCache;
    Kelto_Bounding_Box m_xSweptBounds;
    float m_fKeepFactor;
    float m_fKeepFactorTimeScale;
    float m_fKeepFactorPower;
    const Kelto_Physics_Ragdoll_Description::CollisionObject* m_pxRecord;
    u32 m_uFlags;
};

// Constraints attached to the parts of a ragdoll: heap copies, newest first.
class Kelto_Physics_ConstraintList
{
public:
    struct Entry
    {
        explicit Entry(const Kelto_Physics_Constraint_OneBody& xConstraint) : m_xConstraint(xConstraint) {}
        Kelto_Physics_Constraint_OneBody m_xConstraint;
        u32 m_uCollisionObjectIndex = 0;
        Entry* m_pxNext = nullptr;
        Entry* m_pxPrev = nullptr;
    };

    Kelto_Physics_ConstraintList() = default;
    ~Kelto_Physics_ConstraintList() { Clear(); }
    Kelto_Physics_ConstraintList(const Kelto_Physics_ConstraintList&) = delete;
    Kelto_Physics_ConstraintList& operator=(const Kelto_Physics_ConstraintList&) = delete;

    Entry* Add(const Kelto_Physics_Constraint_OneBody& xConstraint, u32 uCollisionObjectIndex);
    void Remove(Entry* pxEntry);
    void Clear();
    Entry* GetFirst() const { return m_pxFirstNode; }

private:
    Entry* m_pxFirstNode = nullptr;
    Entry* m_pxLastNode = nullptr;
};

class Kelto_Physics_Ragdoll
{
public:
    static const u32 uINVALID_INDEX = Kelto_Physics_Ragdoll_Description::uINVALID_INDEX;
    static const u32 uPARENT_RELATIVE_INDEX = Kelto_Physics_Ragdoll_Description::uPARENT_RELATIVE_INDEX;

    enum : u32
    {
        FLAG_ASLEEP = 0x1,
        FLAG_POSE_WRITTEN_ASLEEP = 0x2,
        FLAG_REPORT_ENVIRONMENT_IMPACTS = 0x4,
        FLAG_REPORT_OBJECT_IMPACTS = 0x8,
        FLAG_NO_ENVIRONMENT_COLLISIONS = 0x10,
        FLAG_SKIP_STATIC = 0x20,
        FLAG_SKIP_EXTERNAL = 0x40,
        FLAG_SKIP_DYNAMIC = 0x80,
        FLAG_SKIP_ACTORS = 0x100,
        FLAG_NO_RAGDOLL_COLLISIONS = 0x200,
        FLAG_WAKE_ON_OVERLAP_CHANGE = 0x400,
        FLAG_TOUCHED_OBJECT = 0x800,
    };

    Kelto_Physics_Ragdoll();
    ~Kelto_Physics_Ragdoll();
    Kelto_Physics_Ragdoll(const Kelto_Physics_Ragdoll&) = delete;
    Kelto_Physics_Ragdoll& operator=(const Kelto_Physics_Ragdoll&) = delete;

    // The pool.
    static void Initialise();
    // Every live ragdoll released, then every handle and block freed.
    static void Reset();
    static void Shutdown();
    static s32 Create(const Kelto_Physics_Ragdoll_Description* pxDescription, Kelto_Physics_RagdollAnimation* pxAnim,
                      const Kelto_Vector_3& xRootPosition, const Kelto_Matrix_3x3& xRootOrientation,
                      float fBlendTime);
    static void Destroy(s32 iHandle);
    // Null (reported) for a handle that no pool block holds.
    static Kelto_Physics_Ragdoll* GetFromHandle(s32 iHandle);
    // The same without a report: null for the invalid handle, a stale one, or before the pool exists.
    static Kelto_Physics_Ragdoll* FindFromHandle(s32 iHandle);
    // The handle Create gave it; the invalid handle for one not made there.
    s32 GetHandle() const { return m_iHandle; }
    // Builds the step's update list and starts the update task; nothing when no ragdoll exists.
    static void BeginUpdate();
    static void EndUpdate();
    static void UpdateAllAnimations();
    static void RenderAll();
    static u32 GetNumAwake();
    static u32 GetNumRagdolls();
    // Every pooled ragdoll, in pool order.
    template <typename Visit>
    static void ForEach(Visit fnVisit);
    // At most this many workers share the update (0: one per worker).
    static void SetMaxTaskPieces(u32 uPieces);

    // Whether a contact normal (from what is touched towards the part) says the part lies on it: steeper than 45
    // degrees along -y.
    static bool IsRestingNormal(const Kelto_AVector3& xNormal) { return xNormal.y < -0.70710677f; }
    // The pair filter against a rigid body: true when the body is to be skipped.
    bool IsFilteredOut(const Kelto_Physics_RigidBodyInstance* pxBody) const;

    bool IsAsleep() const { return (m_uFlags & FLAG_ASLEEP) != 0; }
    bool IsMoving() const { return m_fSleepTimer == 0.0f && !IsAsleep(); }
    void WakeUp();
    void Sleep();
    void ApplyImpulse(const Kelto_AVector3& xImpulse, bool bIsVelocity);
    void ApplyImpulseInRadius(const Kelto_AVector3& xPoint, const Kelto_AVector3& xImpulse);
    void ApplyImpulseToNearest(const Kelto_AVector3& xPoint, const Kelto_AVector3& xImpulse);
    u32 FindNearestCollisionObject(const Kelto_AVector3& xPoint) const;
    void SetCollisionGroup(u16 usGroup);
    u32 GetNumCollisionObjects() const { return m_pxDescription ? m_pxDescription->GetNumCollisionObjects() : 0; }
    void GetRootPosition(Kelto_Vector_3& xPosition) const;
    void GetRootOrientation(Kelto_Matrix_3x3& xOrientation) const;
    const Kelto_Bounding_Box& GetBounds() const { return m_xBoneBounds; }
    const Kelto_Bounding_Box& GetObjectBounds() const { return m_xObjectBounds; }
    Kelto_Physics_Ragdoll_CollisionObject* GetCollisionObject(u32 uIndex) { return &m_pxObjects[uIndex]; }
    const Kelto_Physics_Ragdoll_CollisionObject* GetCollisionObject(u32 uIndex) const { return &m_pxObjects[uIndex]; }
    Kelto_AVector3 GetCollisionObjectPosition(u32 uIndex) const;
    Kelto_AMatrix3x3 GetCollisionObjectTransform(u32 uIndex) const;
    const Kelto_Physics_Ragdoll_Description* GetDescription() const { return m_pxDescription; }
    Kelto_Physics_RagdollAnimation* GetAnimation() const { return m_pxAnimation; }

    Kelto_Physics_ConstraintList::Entry* AddConstraint(const Kelto_Physics_Constraint_OneBody& xConstraint,
                                                       u32 uCollisionObjectIndex);
    void RemoveConstraint(Kelto_Physics_ConstraintList::Entry* pxEntry) { m_xConstraintList.Remove(pxEntry); }
    void RemoveAllConstraints() { m_xConstraintList.Clear(); }
    const Kelto_Physics_ConstraintList& GetConstraintList() const { return m_xConstraintList; }
    static void SetupAttachmentConstraint(Kelto_Physics_Constraint_OneBody& xConstraint,
                                          const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame,
                                          const Kelto_Physics_Ragdoll* pxRagdoll, u32 uCollisionObjectIndex);

    void AttachToRestFrame(Kelto_Physics_RestFrame* pxFrame);
    void DetachRestFrame();
    Kelto_Physics_RestFrame* GetRestFrame() const { return m_pxRestFrame; }

    // Hooks of the physics step and the solver.
    void SetIsland(Kelto_Physics_Island* pxIsland);
    Kelto_Physics_Island* GetIsland() const { return m_pxIsland; }
    Kelto_Physics_BroadphaseResults& GetOverlapList() { return m_xOverlapList; }
    const Kelto_Physics_BroadphaseResults& GetOverlapList() const { return m_xOverlapList; }
    void CheckOverlapCount();
    static void CollideIsland(Kelto_Physics_IslandRagdollNode* pxNode, Kelto_Physics_Solver* pxSolver);
    static bool IsIgnoredPair(const Kelto_Physics_Ragdoll* pxRagdoll, const Kelto_Physics_Ragdoll_CollisionObject* pxOther,
                              const Kelto_Physics_Ragdoll* pxOtherRagdoll);
    static void CollideWithDynamicObjects(Kelto_Physics_Ragdoll_CollisionObject* pxObject,
                                          Kelto_Physics_Ragdoll* pxRagdoll, Kelto_Physics_Solver* pxSolver);
    // One cone-twist row set for a valid joint; false (nothing written) otherwise. The ragdoll's solver bodies
    // are the consecutive ones from its first, in part order.
    bool SetupConeTwistConstraint(Kelto_Physics_Solver_ConeTwistConstraint& xRow,
                                  const Kelto_Physics_Ragdoll_Description::Joint& xJoint,
                                  Kelto_Physics_Solver_Body* pxSolverBodies) const;
    void SetupConstraint(Kelto_Physics_Solver_SingleBodyConstraint& xRow,
                         const Kelto_Physics_ConstraintList::Entry& xEntry, Kelto_Physics_Solver_Body* pxBody);
    // The solver's note of where this ragdoll's solver bodies start and how many it got in the current solve.
    void SetSolverBodies(u32 uFirst, u32 uCount)
    {
        m_uFirstSolverBody = uFirst;
        m_uNumSolverBodies = uCount;
    }
    u32 GetFirstSolverBody() const { return m_uFirstSolverBody; }
    u32 GetNumSolverBodies() const { return m_uNumSolverBodies; }
    void MarkTouchedObject() { m_uFlags |= FLAG_TOUCHED_OBJECT; }
    Kelto_Physics_Ragdoll_CollisionReport& GetCollisionReport() { return m_xCollisionReport; }

    // The work of one fixed step (update task).
    void Update();
    // Pose transfer.
    void ComputeBoneTransforms(const Kelto_Vector_3& xRootOffset, const Kelto_Vector_3& xRootPosition,
                               const Kelto_Matrix_3x3& xRootOrientation, Kelto_Vector_3* pxPositions,
                               Kelto_Matrix_3x3* pxOrientations);
    void UpdateAnimation();
    void UpdateBoneBounds();

    // Fields the owner reads and writes directly.
    u32 m_uFlags;
    u32 m_uOwnerGuid;
    s32 m_iNoCollisionHandle;
    u32 m_uCollisionCategory;
    u32 m_uCollideWithMask;
    float m_fAge;

    // The update list's link, set while the update task runs.
    Kelto_Physics_Ragdoll* m_pxNextUpdate;

    float GetSleepTimer() const { return m_fSleepTimer; }
    float GetContactTime() const { return m_fContactTime; }
    u16 GetOverlapCount() const { return m_usOverlapCount; }
    const Kelto_Matrix_3x3* GetBoneOrientations() const { return m_pxBoneOrientations; }
    const Kelto_Vector_3* GetBonePositions() const { return m_pxBonePositions; }
    bool IsBlending() const { return m_pxBlendOrientations != nullptr; }

private:
    bool Init(Kelto_Physics_RagdollAnimation* pxAnim, const Kelto_Physics_Ragdoll_Description* pxDescription,
              const Kelto_Vector_3& xRootPosition, const Kelto_Matrix_3x3& xRootOrientation, float fBlendTime);
    void Release();
    void Step();
    void UpdateSleep();
    void ApplyRestFrame();
    void SendCollisionReport();
    void UpdateBounds();
    void FreeBlendArrays();
    // Whether the bone's parent index lies before it; reported when not.
    bool HasSoundParent(u32 uBone, s32 iParent, bool bWriting) const;

    Kelto_Physics_RagdollAnimation* m_pxAnimation;
    const Kelto_Physics_Ragdoll_Description* m_pxDescription;
    Kelto_Bounding_Box m_xBoneBounds;
    Kelto_Bounding_Box m_xObjectBounds;
    Kelto_Physics_ConstraintList m_xConstraintList;
    Kelto_Physics_Ragdoll_CollisionObject* m_pxObjects;
    Kelto_Matrix_3x3* m_pxBoneOrientations;
    Kelto_Vector_3* m_pxBonePositions;
    Kelto_Physics_Island* m_pxIsland;
    Kelto_Physics_BroadphaseResults m_xOverlapList;
    float m_fSleepTimer;
    float m_fContactTime;
    Kelto_Physics_Ragdoll_CollisionReport m_xCollisionReport;
    Kelto_Physics_RestFrame* m_pxRestFrame;
    u16 m_usCollisionGroup;
    u16 m_usOverlapCount;
    Kelto_Matrix_3x3* m_pxBlendOrientations;
    Kelto_Vector_3* m_pxBlendPositions;
    float m_fBlendElapsed;
    float m_fBlendDuration;
    u32 m_uFirstSolverBody;
    u32 m_uNumSolverBodies;
    bool m_bLive;
    s32 m_iHandle;

    static Kelto_HandleMemPool<Kelto_Physics_Ragdoll>* s_pxPool;
};

template <typename Visit>
void Kelto_Physics_Ragdoll::ForEach(Visit fnVisit)
{
    if (!s_pxPool)
        return;
    Kelto_HandleMemPool_Iterator<Kelto_Physics_Ragdoll> it;
    s_pxPool->GetIterator(it);
    for (it.First(); !it.IsFinished(); it.Next())
        fnVisit(it.GetCurrent());
}

#endif
