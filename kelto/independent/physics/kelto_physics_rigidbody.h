#ifndef KELTO_PHYSICS_RIGIDBODY_H
#define KELTO_PHYSICS_RIGIDBODY_H

// The one body record of the physics system. Bodies are addressed by handles
// into a pool of blocks of 8 and sit in exactly one of three intrusive lists
// (static, externally controlled, dynamic). Linear and angular velocities are
// per fixed step; the actor velocity is per second. Rows of the orientation
// are the body's axes in world space: world = local · R.
//
// The flag words are written from physics tasks: bits are set and cleared by
// atomic OR and AND on the whole word, never through bit-fields.

#include <atomic>

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/physics/kelto_physics_rigidbodydefinition.h"

class Kelto_Physics_Constraint;
class Kelto_Physics_ContactCluster;
class Kelto_Physics_Island;
class Kelto_Physics_RestFrame;
class Kelto_Physics_ObjectCollisionReport;
class Kelto_Physics_EnvironmentCollisionReport;
struct Kelto_Physics_CCDCollision;

// The motion state that ragdoll collision objects carry too, so the solver treats both alike.
struct Kelto_Physics_BodyState
{
    Kelto_AMatrix3x3 m_xInverseInertiaWorld;
    Kelto_AMatrix3x3 m_xOrientation;
    Kelto_AVector3 m_xPosition;
    Kelto_AVector3 m_xPreviousPosition;
    Kelto_AVector3 m_xLinearVelocity;
    Kelto_AVector3 m_xAngularVelocity;
};

// Head of the body's environment contact clusters of this step.
struct Kelto_Physics_ContactClusterList
{
    Kelto_Physics_ContactCluster* m_pxFirst;
};

// m_uFlags, bit 0 the lowest.
enum : u32
{
    KELTO_RB_USE_SURFACE_MASK = 1u << 0,
    KELTO_RB_ASLEEP = 1u << 1,
    KELTO_RB_DISABLED = 1u << 2,
    KELTO_RB_TOUCHED_BY_AWAKE_BODY = 1u << 3,
    KELTO_RB_AT_REST = 1u << 4,
    KELTO_RB_STATIC = 1u << 5,
    KELTO_RB_EXTERNALLY_CONTROLLED = 1u << 6,
    KELTO_RB_ACTOR = 1u << 7,
    KELTO_RB_VEHICLE_MOVEMENT = 1u << 8,
    KELTO_RB_ACTOR_MOVE_TESTS_BODIES = 1u << 9,
    KELTO_RB_OWNS_REST_FRAME = 1u << 10,
    KELTO_RB_ACTORS_SLIDE_OFF = 1u << 11,
    KELTO_RB_ACTOR_MOVE_OBSTACLE = 1u << 12,
    KELTO_RB_KEEP_SPEED_WHEN_DEFLECTED = 1u << 13,
    KELTO_RB_STEEP_SLOPE_CORRECTION = 1u << 14,
    KELTO_RB_REPORT_OBJECT_COLLISIONS = 1u << 15,
    KELTO_RB_REPORT_ENVIRONMENT_COLLISIONS = 1u << 16,
    KELTO_RB_OBJECT_COLLISION_EFFECTS = 1u << 17,
    KELTO_RB_ENVIRONMENT_COLLISION_EFFECTS = 1u << 18,
    KELTO_RB_ENVIRONMENT_EFFECT_SENT = 1u << 19,
    KELTO_RB_FIXED_ROTATION = 1u << 20,
    KELTO_RB_KEEP_UPRIGHT = 1u << 21,
    KELTO_RB_LIMITED_TILT = 1u << 22,
    KELTO_RB_EXCLUDED_FROM_BROADPHASE_B = 1u << 23,
    KELTO_RB_EXCLUDED_FROM_BROADPHASE_C = 1u << 24,
    KELTO_RB_HAD_GROUND_CONTACT = 1u << 25,
    KELTO_RB_GROUND_CONTACT = 1u << 26,
    KELTO_RB_TOUCHED_ANYTHING = 1u << 27,
    KELTO_RB_TOUCHED_BODY = 1u << 28,
    KELTO_RB_ON_GROUND = 1u << 29,
    KELTO_RB_GRAVITY_ENABLED = 1u << 30,
    KELTO_RB_OWN_GRAVITY_DIRECTION = 1u << 31,
};

// m_uFlags2.
enum : u32
{
    KELTO_RB2_COLLIDE_WITH_ENVIRONMENT = 1u << 0,
    KELTO_RB2_USE_CONTACT_SOLVER = 1u << 1,
    KELTO_RB2_KEEP_SPEED_ON_STEEP_SURFACES = 1u << 2,
};

class Kelto_Physics_RigidBodyInstance : public Kelto_Physics_BodyState
{
public:
    Kelto_Physics_RigidBodyInstance();
    ~Kelto_Physics_RigidBodyInstance();
    Kelto_Physics_RigidBodyInstance(const Kelto_Physics_RigidBodyInstance&) = delete;
    Kelto_Physics_RigidBodyInstance& operator=(const Kelto_Physics_RigidBodyInstance&) = delete;

    // System level.
    static void Initialise();
    // Lists must be empty; every pool block goes.
    static void Shutdown();
    static void Reset();
    static void RefreshAll();

    // Creation and destruction: a handle, or -1 when no slot could be had.
    static int CreateDynamic();
    static int CreateStatic();
    static int CreateExternallyControlled();
    static int CreateDeprecated();
    static void Destroy(int iHandle);
    static Kelto_Physics_RigidBodyInstance* FromHandle(int iHandle);

    int GetHandle() const { return m_iHandle; }
    // The motion state the solver reads and writes back.
    Kelto_Physics_BodyState* GetBodyState() { return this; }
    const Kelto_Physics_BodyState* GetBodyState() const { return this; }
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    void SetOwnerGuid(u32 uGuid) { m_uOwnerGuid = uGuid; }

    // Flags.
    bool HasFlag(u32 uFlag) const { return (std::atomic_ref<const u32>(m_uFlags).load(std::memory_order_relaxed) & uFlag) != 0; }
    void SetFlag(u32 uFlag, bool bSet)
    {
        std::atomic_ref<u32> xFlags(m_uFlags);
        if (bSet)
            xFlags.fetch_or(uFlag, std::memory_order_relaxed);
        else
            xFlags.fetch_and(~uFlag, std::memory_order_relaxed);
    }
    bool HasFlag2(u32 uFlag) const { return (std::atomic_ref<const u32>(m_uFlags2).load(std::memory_order_relaxed) & uFlag) != 0; }
    void SetFlag2(u32 uFlag, bool bSet)
    {
        std::atomic_ref<u32> xFlags(m_uFlags2);
        if (bSet)
            xFlags.fetch_or(uFlag, std::memory_order_relaxed);
        else
            xFlags.fetch_and(~uFlag, std::memory_order_relaxed);
    }
    u32 GetFlags() const { return std::atomic_ref<const u32>(m_uFlags).load(std::memory_order_relaxed); }
    bool IsStatic() const { return HasFlag(KELTO_RB_STATIC); }
    bool IsExternallyControlled() const { return HasFlag(KELTO_RB_EXTERNALLY_CONTROLLED); }
    bool IsDynamic() const { return !HasFlag(KELTO_RB_STATIC | KELTO_RB_EXTERNALLY_CONTROLLED); }
    bool IsActor() const { return HasFlag(KELTO_RB_ACTOR); }
    bool IsAsleep() const { return HasFlag(KELTO_RB_ASLEEP); }
    bool IsDisabled() const { return HasFlag(KELTO_RB_DISABLED); }
    // A body without definition takes part in nothing: reported, then disabled.
    bool IsIgnored();
    void SetDisabled(bool bDisabled);

    // Shape.
    void SetDefinition();
    Kelto_Physics_RigidBodyDefinition* GetDefinition() const { return m_pxDefinition; }
    int GetCollisionProxy() const { return m_iCollisionProxy; }
    void SetCollisionProxyKind(int iKind) { m_iCollisionProxy = iKind; }
    Kelto_AVector3 GetHalfExtents() const;
    void UpdateBounds(bool bRefreshCache);
    const Kelto_Bounding_Box& GetBoundingBox() const { return m_xBounds; }
    // The deepest feature along -d: 1, 2 or 4 points.
    u32 GetSupportPoints(const Kelto_AVector3& xDirection, Kelto_AVector3* pxPoints) const;
    // The same feature, by the name the contact-point builders use.
    u32 GetSupportFeature(const Kelto_AVector3& xDirection, Kelto_AVector3* pxPoints) const
    {
        return GetSupportPoints(xDirection, pxPoints);
    }
    void GetProjection(const Kelto_AVector3& xAxis, float& fCentre, float& fRadius) const;
    void GetProjectionInterval(const Kelto_AVector3& xAxis, float& fMin, float& fMax) const;
    Kelto_AVector3 GetLongestAxis() const;
    u32 GetNumHullVertices() const;
    const Kelto_AVector3& GetHullVertex(u32 i) const;
    const Kelto_AVector3& GetHullVertexNormal(u32 i) const;
    u32 GetNumHullEdges() const;
    const Kelto_Physics_RigidBodyHull_Edge& GetHullEdge(u32 i) const;
    u32 GetNumHullTriangles() const;
    Kelto_AVector3 GetHullFaceNormal(u32 uTriangle) const;
    const Kelto_AVector3& GetHullFaceCorner(u32 uTriangle, u32 uCorner) const;
    // The hull's vertices as the last placement, turn or contact detection left them.
    const Kelto_AVector3* GetWorldVertices() const { return WorldVertices(); }
    const Kelto_AVector3* GetPreviousWorldVertices() const { return m_pxPreviousWorldVertices; }

    // Mass and inertia.
    void SetInverseMass(float fInverseMass);
    float GetInverseMass(bool bRespectKind) const;
    void UpdateInertia();
    void UpdateWorldInertia();
    const Kelto_AMatrix3x3& GetInverseInertiaWorld() const { return m_xInverseInertiaWorld; }
    const Kelto_AVector3& GetInverseInertiaLocal() const { return m_xInverseInertiaLocal; }

    // Velocities, per step. None of these wakes the body.
    void GetVelocities(Kelto_AVector3& xLinear, Kelto_AVector3& xAngular) const;
    void SetVelocities(const Kelto_AVector3& xLinear, const Kelto_AVector3& xAngular);
    void SetLinearVelocity(const Kelto_AVector3& xLinear) { m_xLinearVelocity = xLinear; }
    void SetAngularVelocity(const Kelto_AVector3& xAngular) { m_xAngularVelocity = xAngular; }
    void ResetMotion();
    void ZeroLinearVelocity() { m_xLinearVelocity.Zero(); }
    void ZeroAngularVelocity() { m_xAngularVelocity.Zero(); }
    Kelto_AVector3 GetPointVelocity(const Kelto_AVector3& xPoint) const;

    // Damping.
    void SetLinearKeepFactor(float fFactor);
    void SetAngularKeepFactor(float fFactor);
    void UpdateKeepPowers();

    // Gravity.
    float GetGravityScale() const { return m_fGravityScale; }
    void SetGravityScale(float fScale) { m_fGravityScale = fScale; }
    const Kelto_AVector3& GetOwnGravityDirection() const { return m_xOwnGravityDirection; }
    void SetOwnGravityDirection(const Kelto_AVector3& xDirection);
    const Kelto_AVector3& GetGravityDirection() const;

    // Placement.
    void SetPosition(const Kelto_AVector3& xOrigin);
    void TeleportPosition(const Kelto_AVector3& xOrigin);
    void SetOrientation(const Kelto_AMatrix3x3& xOrientation, bool bKeepCentre);
    void UpdateOrigin();
    // Asks the cache for what reading the body's origin and orientation reads.
    void PrefetchPlacement() const
    {
        __builtin_prefetch(&m_xOrientation);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_xOrientation + 1) - 1);
        __builtin_prefetch(&m_xPosition);
        __builtin_prefetch(&m_xOrigin);
        __builtin_prefetch(&m_pxDefinition);
    }
    // The debug view: the colour the body's shape is drawn in, by its state; false when the body is not drawn
    // because its bounds lie farther than 50 m from the camera at *pxCamera (no camera: no distance cut).
    bool GetDebugDrawColour(const Kelto_AVector3* pxCamera, u32& uColour) const;
    void DebugRender() const;
    const Kelto_AVector3& GetOrigin() const { return m_xOrigin; }

    // Upkeep.
    void Refresh();
    void RemovePairings();
    void AddConstraint(Kelto_Physics_Constraint* pxConstraint);
    void RemoveConstraint(Kelto_Physics_Constraint* pxConstraint);
    void ClearConstraints();
    bool HasConstraints() const { return !m_xConstraintList.IsEmpty(); }
    const Kelto_Collection_LinkedList<Kelto_Physics_Constraint*>& GetConstraintList() const { return m_xConstraintList; }

    // Sleep.
    void Wake();
    void UpdateSleep();
    bool MustStayAwake() const;

    // Motion.
    void TranslateAndRotate(const Kelto_AVector3& xDisplacement, const Kelto_AVector3& xRotation);
    void ApplyRotationMode();
    void Integrate();
    void ClearFrameContactFlags();

    // Rest frames: a body owns one frame or rests in at most one.
    void SetOwnRestFrame(bool bOwn);
    void AttachToRestFrame(Kelto_Physics_RestFrame* pxFrame);
    void ReleaseRestFrame();
    // Rides the frame's last-frame motion in the first step of a frame, then lets go of it.
    void ApplyRestFrameMotion();
    Kelto_Physics_RestFrame* GetOwnRestFrame() const;
    bool HasRestFrameFrom(const Kelto_Physics_RigidBodyInstance* pxOtherInstance) const;
    bool HasMatchingRestFrame(const Kelto_Physics_RestFrame* pxRestFrame) const;
    void GetRestFrameVelocity(Kelto_Vector_3& xVelocity) const;

    // Collision reports of this frame.
    void AddObjectCollisionReport(const Kelto_Physics_RigidBodyInstance& xOther);
    void AddEnvironmentCollisionReport(u32 uPolygonId, const Kelto_AVector3& xNormal, const Kelto_AVector3& xPoint);
    void ClearCollisionReports();
    // Every entry of every body back to the pools, and the pools' blocks freed.
    static void ClearCollisionReportPools();
    // The same once a frame: the pools keep their blocks for the next frame's entries.
    static void ReturnCollisionReportsToPools();

    // Environment contacts: gathered into the contact clusters, penetration pushed out along them.
    void DetectEnvironmentContacts();
    void DetectVertexEnvironmentContacts();
    void DetectEnvironmentVertexContacts();
    void DetectEdgeEnvironmentContacts();
    void DetectSphereEnvironmentContacts();
    void DetectBoxEnvironmentContacts();
    void AddEnvironmentContact(const Kelto_AVector3& xPoint, const Kelto_AVector3& xNormal, float fDepth);
    void NoteContactNormal(const Kelto_AVector3& xNormal);
    void ResolvePenetration();
    void PushOut(const Kelto_AVector3& xPush, const Kelto_AVector3* pxPoints, u32 uCount);
    // Actors: the frame's kinematic move through the environment and the bodies.
    void GrowBoundsForActorMove();
    void MoveActor();

    // Vehicles: the orientation follows the ground after the actor move.
    void FollowGround();
    void GetContactReferencePoint(Kelto_AVector3& xPoint);
    void SolveEnvironmentContacts(bool bNoBounce);
    void SolveEnvironmentContactsWithFriction(const Kelto_Physics_ContactCluster& xCluster, bool bNoBounce);

    // The sphere set swept from the centre along the unit direction against the cache refreshed around the
    // sweep; the distance it may travel, with the face it met when uCollisions comes back 1.
    float SweepSphereSet(const Kelto_AVector3& xDirection, float fLength, Kelto_Physics_CCDCollision& xCollision,
                         u32& uCollisions);

    // A direction in the body's axes turned into world axes.
    Kelto_AVector3 ToWorld(const Kelto_AVector3& xLocal) const;

    Kelto_Physics_Island* GetIsland() const { return m_pxIsland; }
    Kelto_Physics_ObjectCollisionReport* GetObjectCollisionReportList() const { return m_pxObjectCollisionReports; }
    Kelto_Physics_EnvironmentCollisionReport* GetEnvironmentCollisionReportList() const
    {
        return m_pxEnvironmentCollisionReports;
    }
    Kelto_Physics_EnvironmentCache& GetEnvironmentCache() { return m_xEnvironmentCache; }

    // Fields, in the record's order after the body state.
    Kelto_AVector3 m_xOwnGravityDirection;
    Kelto_AVector3 m_xStepAcceleration;
    Kelto_AVector3 m_xInverseInertiaLocal;
    Kelto_AVector3 m_xActorVelocity;
    Kelto_AVector3 m_xOrigin;
    Kelto_Physics_RigidBodyInstance* m_pxNextInstance;
    Kelto_Physics_RigidBodyInstance** m_ppxPrevInstanceNextPointer;
    u16 m_usSurfaceFlags;
    u16 m_usSurfaceMask;
    u32 m_uFlags;
    u32 m_uFlags2;
    float m_fGravityScale;
    float m_fRestitution;
    float m_fFriction;
    float m_fLinearKeepFactor;
    float m_fAngularKeepFactor;
    float m_fKeepFactorTimeScale;
    float m_fLinearKeepPower;
    float m_fAngularKeepPower;
    int m_iCollisionProxy;
    Kelto_Physics_RigidBodyDefinition* m_pxDefinition;
    // Behind a turn until read through GetWorldVertices or computed again by the contact detection.
    Kelto_AVector3* m_pxWorldVertices;
    Kelto_AVector3* m_pxPreviousWorldVertices;
    Kelto_Physics_EnvironmentCache m_xEnvironmentCache;
    Kelto_Bounding_Box m_xBounds;
    float m_fRestTime;
    int m_iHandle;
    int m_iNoCollisionHandle;
    u32 m_uOwnerGuid;
    Kelto_Physics_ObjectCollisionReport* m_pxObjectCollisionReports;
    Kelto_Physics_EnvironmentCollisionReport* m_pxEnvironmentCollisionReports;
    float m_fInverseMass;
    Kelto_Physics_Island* m_pxIsland;
    Kelto_Physics_RestFrame* m_pxRestFrame;
    Kelto_Physics_ContactClusterList m_xContactClusters;
    Kelto_Collection_LinkedList<Kelto_Physics_Constraint*> m_xConstraintList;
    u32 m_uCollisionCategory;
    u32 m_uCollideWithMask;
    // Which body of its list came later: a list is always in falling order of these, newest first.
    u64 m_uListSerial;
    // The body's leaf in the broadphase's tree of dynamic bodies (none: not placed yet).
    s32 m_iBodyTreeLeaf;

private:
    static int Create(Kelto_Physics_RigidBodyInstance** ppxListHead);
    // Every body's collision-report lists emptied; their entries are left to the pools.
    static void ForgetCollisionReportLists();
    // The defaults of a new record; the pool keeps records between lives.
    void Construct(int iHandle);
    // Frees what the record owns; used between lives and at pool release.
    void ReleaseOwned();
    void LinkAtHead(Kelto_Physics_RigidBodyInstance** ppxListHead);
    void Unlink();
    void ComputeWorldVertices(Kelto_AVector3* pxOut) const;
    static void ComputeWorldVerticesAt(const Kelto_Physics_RigidBodyDefinition* pxDefinition,
                                       const Kelto_AMatrix3x3& xOrientation, const Kelto_AVector3& xOrigin,
                                       Kelto_AVector3* pxOut);
    // m_pxWorldVertices from the pose now; a pose noted as due is forgotten.
    void RefreshWorldVertices();
    // The pose now is the one m_pxWorldVertices is to show when next read. An orientation change is
    // nearly always followed by contact detection, which computes the vertices again before reading them.
    void NoteWorldVerticesDue();
    // m_pxWorldVertices, first computed at the pose due if one is.
    Kelto_AVector3* WorldVertices() const;
    // What every placement tells the rest of the system about this body.
    void NotifyPlaced();
    // Centre of mass (and box vertices) from the reference point; needs a definition.
    void PlaceCentreAtOrigin();
    // Each row r becomes r + θ × r, then the rows are made orthonormal again.
    void RotateBy(const Kelto_AVector3& xTheta);
    void FollowGroundByQueries();
    void FollowGroundByContacts();
    void ComputeKeepPowers(float fTimeScale);
    void ClearConstraintSleepMarks();
    void ReturnCollisionReports();
    void CreateOwnRestFrame();
    void DestroyOwnRestFrame();

    // While set, m_pxWorldVertices is behind and is due at this orientation and origin.
    mutable bool m_bWorldVerticesDue;
    Kelto_AMatrix3x3 m_xDueOrientation;
    Kelto_AVector3 m_xDueOrigin;

    friend class Kelto_Physics_Object;
};

#endif
