#ifndef KELTO_PHYSICS_OBJECT_H
#define KELTO_PHYSICS_OBJECT_H

// The entity side's only way into the simulation. Each object owns one rigid
// body and translates between the entity's units (metres and radians per
// second, whole matrices, booleans) and the body's (per-step velocities,
// flag bits, list membership). Objects live in a handle pool of blocks of 16
// and are used from the main thread outside the physics update.
//
// An object without a body (its type named no body) reports each use and
// answers zero, identity, false or -1.

#include "kelto/independent/physics/kelto_physics_rigidbody.h"

class Kelto_CollisionObject;
class Kelto_Quat;

enum Kelto_Physics_Object_Type : u32
{
    KELTO_PHYSICS_OBJECT_STATIC = 0,
    KELTO_PHYSICS_OBJECT_ACTOR = 1,
    KELTO_PHYSICS_OBJECT_DYNAMIC = 2,
    KELTO_PHYSICS_OBJECT_EXTERNALCONTROL = 3,
    NUM_KELTO_PHYSICS_OBJECT_TYPES = 4,
};

enum Kelto_Physics_RotationMode : u32
{
    KELTO_PHYSICS_ROTATION_FREE = 0,
    KELTO_PHYSICS_ROTATION_UPRIGHT = 1,
    KELTO_PHYSICS_ROTATION_FIXED = 2,
    KELTO_PHYSICS_ROTATION_LIMITED_TILT = 3,
};

#define KELTO_PHYSICS_OBJECT_SUSPICIOUS_VELOCITY_THRESHOLD 250.0f

class Kelto_Physics_Object
{
public:
    typedef u16 (*PolygonFlagsProvider)();

    // Life cycle and identity.
    static Kelto_Physics_Object* Create(u32 uType);
    static void Destroy(Kelto_Physics_Object* pxObject);
    static void DestroyAll();
    static void SetDefaultPolygonFlagsProvider(PolygonFlagsProvider pfnProvider);
    void SetType(u32 uType);
    u32 GetType() const { return m_uType; }
    int GetHandle() const { return m_iRigidBodyHandle; }
    Kelto_Physics_RigidBodyInstance* GetRigidBodyInstance() const { return m_pxRigidBodyInstance; }

    // Placement.
    const Kelto_Vector_3& GetPosition();
    void SetPosition(const Kelto_Vector_3& xPosition);
    void TeleportPosition(const Kelto_Vector_3& xPosition);
    const Kelto_AVector3& GetBodyPosition() const;
    const Kelto_Matrix_3x3& GetOrientation();
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation, bool bKeepCentre);
    void SetOrientation(const Kelto_Quat& xOrientation);
    const Kelto_Bounding_Box& GetBoundingBox() const;
    void SetRotationMode(u32 uMode);
    u32 GetRotationMode() const;

    // Motion, per second at this interface.
    const Kelto_Vector_3& GetLinearVelocity() const;
    void GetVelocities(Kelto_Vector_3& xLinear, Kelto_Vector_3& xAngular) const;
    void SetLinearVelocity(const Kelto_Vector_3& xVelocity);
    void SetAngularVelocity(const Kelto_Vector_3& xVelocity);
    void SetVelocities(const Kelto_Vector_3& xLinear, const Kelto_Vector_3& xAngular);
    void GetActorVelocity(Kelto_Vector_3& xVelocity) const;
    void SetActorVelocity(const Kelto_Vector_3& xVelocity);
    void ResetMotion();
    void ZeroLinearVelocity();
    void ZeroAngularVelocity();
    void ApplyImpulse(const Kelto_Vector_3& xImpulse, bool bVelocityChange);
    void ApplyImpulseAtPoint(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint, bool bVelocityChange);
    void ApplyAngularImpulse(const Kelto_Vector_3& xImpulse, bool bVelocityChange);
    u32 GetSupportPoints(Kelto_AVector3* pxPoints, const Kelto_AVector3& xDirection) const;

    // Sleep and enabling.
    bool IsAsleep() const;
    void Wake();
    void PutToSleep();
    bool IsDisabled() const;
    void SetDisabled(bool bDisabled);

    // Mass, gravity and material.
    float GetInverseMass(bool bRespectKind) const;
    void SetInverseMass(float fInverseMass);
    bool IsGravityEnabled() const;
    void SetGravityEnabled(bool bEnabled);
    float GetGravityScale() const;
    void SetGravityScale(float fScale);
    bool HasOwnGravityDirection() const;
    void SetUseOwnGravityDirection(bool bUse);
    const Kelto_AVector3& GetOwnGravityDirection() const;
    void SetOwnGravityDirection(const Kelto_AVector3& xDirection);
    const Kelto_AVector3& GetGravityDirection() const;
    float GetRestitution() const;
    void SetRestitution(float fRestitution);
    float GetFriction() const;
    void SetFriction(float fFriction);
    float GetLinearDamping() const;
    void SetLinearDamping(float fDamping);
    float GetAngularDamping() const;
    void SetAngularDamping(float fDamping);

    // Collision shape and filtering.
    void SetCollisionProxyData(Kelto_CollisionObject* pxCollision);
    Kelto_CollisionObject* GetCollisionProxyData() const { return m_pxCollisionProxyData; }
    int GetCollisionProxy() const;
    void SetCollisionProxy(int iKind);
    u32 GetCollisionCategory() const;
    void SetCollisionCategory(u32 uCategory);
    u32 GetCollideWithMask() const;
    void SetCollideWithMask(u32 uMask);
    int GetNoCollisionHandle() const;
    void SetNoCollisionHandle(int iHandle);
    u16 GetPolygonFlagsToIgnore() const;
    void SetPolygonFlagsToIgnore(u16 uFlags);
    bool IsExcludedFromBroadphaseB() const { return GetBodyFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_B); }
    void SetExcludedFromBroadphaseB(bool b) { SetBodyFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_B, b); }
    bool IsExcludedFromBroadphaseC() const { return GetBodyFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_C); }
    void SetExcludedFromBroadphaseC(bool b) { SetBodyFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_C, b); }
    u16 GetSurfaceFlags() const;
    void SetSurfaceFlags(u16 uFlags);
    u16 GetSurfaceMask() const;
    void SetSurfaceMask(u16 uMask);
    bool GetUseSurfaceMask() const { return GetBodyFlag(KELTO_RB_USE_SURFACE_MASK); }
    void SetUseSurfaceMask(bool b) { SetBodyFlag(KELTO_RB_USE_SURFACE_MASK, b); }

    // Movement options.
    bool GetUseVehicleMovement() const { return GetBodyFlag(KELTO_RB_VEHICLE_MOVEMENT); }
    void SetUseVehicleMovement(bool b) { SetBodyFlag(KELTO_RB_VEHICLE_MOVEMENT, b); }
    bool GetActorMoveTestsBodies() const { return GetBodyFlag(KELTO_RB_ACTOR_MOVE_TESTS_BODIES); }
    void SetActorMoveTestsBodies(bool b) { SetBodyFlag(KELTO_RB_ACTOR_MOVE_TESTS_BODIES, b); }
    bool GetActorsSlideOff() const { return GetBodyFlag(KELTO_RB_ACTORS_SLIDE_OFF); }
    void SetActorsSlideOff(bool b) { SetBodyFlag(KELTO_RB_ACTORS_SLIDE_OFF, b); }
    bool IsActorMoveObstacle() const { return GetBodyFlag(KELTO_RB_ACTOR_MOVE_OBSTACLE); }
    void SetActorMoveObstacle(bool b) { SetBodyFlag(KELTO_RB_ACTOR_MOVE_OBSTACLE, b); }
    bool GetKeepSpeedWhenDeflected() const { return GetBodyFlag(KELTO_RB_KEEP_SPEED_WHEN_DEFLECTED); }
    void SetKeepSpeedWhenDeflected(bool b) { SetBodyFlag(KELTO_RB_KEEP_SPEED_WHEN_DEFLECTED, b); }
    bool GetSteepSlopeCorrection() const { return GetBodyFlag(KELTO_RB_STEEP_SLOPE_CORRECTION); }
    void SetSteepSlopeCorrection(bool b) { SetBodyFlag(KELTO_RB_STEEP_SLOPE_CORRECTION, b); }
    bool GetKeepSpeedOnSteepSurfaces() const { return GetBodyFlag2(KELTO_RB2_KEEP_SPEED_ON_STEEP_SURFACES); }
    void SetKeepSpeedOnSteepSurfaces(bool b) { SetBodyFlag2(KELTO_RB2_KEEP_SPEED_ON_STEEP_SURFACES, b); }
    bool GetCollideWithEnvironment() const { return GetBodyFlag2(KELTO_RB2_COLLIDE_WITH_ENVIRONMENT); }
    void SetCollideWithEnvironment(bool b) { SetBodyFlag2(KELTO_RB2_COLLIDE_WITH_ENVIRONMENT, b); }
    bool GetUseContactSolver() const { return GetBodyFlag2(KELTO_RB2_USE_CONTACT_SOLVER); }
    void SetUseContactSolver(bool b) { SetBodyFlag2(KELTO_RB2_USE_CONTACT_SOLVER, b); }

    // Collision reports and contact state; the report and effect switches read false on a static body.
    bool GetReportObjectCollisions() const { return GetNonStaticFlag(KELTO_RB_REPORT_OBJECT_COLLISIONS); }
    void SetReportObjectCollisions(bool b) { SetBodyFlag(KELTO_RB_REPORT_OBJECT_COLLISIONS, b); }
    Kelto_Physics_ObjectCollisionReport* GetObjectCollisionReportList() const;
    bool GetReportEnvironmentCollisions() const { return GetNonStaticFlag(KELTO_RB_REPORT_ENVIRONMENT_COLLISIONS); }
    void SetReportEnvironmentCollisions(bool b) { SetBodyFlag(KELTO_RB_REPORT_ENVIRONMENT_COLLISIONS, b); }
    Kelto_Physics_EnvironmentCollisionReport* GetEnvironmentCollisionReportList() const;
    // The bodies this body touched in the last physics update, one entry each (other body's handle and owner
    // GUID), walked to the end through m_pxNextReport: the object-collision list, so only a body that reports
    // object collisions has any. Vehicles ask for them as object contacts, the senses as the first contact.
    const Kelto_Physics_ObjectCollisionReport* GetObjectContacts() const { return GetObjectCollisionReportList(); }
    const Kelto_Physics_ObjectCollisionReport* GetFirstContact() const { return GetObjectCollisionReportList(); }
    bool GetObjectCollisionEffects() const { return GetNonStaticFlag(KELTO_RB_OBJECT_COLLISION_EFFECTS); }
    void SetObjectCollisionEffects(bool b) { SetBodyFlag(KELTO_RB_OBJECT_COLLISION_EFFECTS, b); }
    bool GetEnvironmentCollisionEffects() const { return GetNonStaticFlag(KELTO_RB_ENVIRONMENT_COLLISION_EFFECTS); }
    void SetEnvironmentCollisionEffects(bool b) { SetBodyFlag(KELTO_RB_ENVIRONMENT_COLLISION_EFFECTS, b); }
    bool HasGroundContact() const { return GetBodyFlag(KELTO_RB_GROUND_CONTACT); }
    bool HasTouchedAnything() const { return GetContactFlag(KELTO_RB_TOUCHED_ANYTHING); }
    bool HasTouchedBody() const { return GetContactFlag(KELTO_RB_TOUCHED_BODY); }
    bool IsOnGround() const { return GetContactFlag(KELTO_RB_ON_GROUND); }

    // Owner and rest frames.
    u32 GetOwnerGuid() const;
    void SetOwnerGuid(u32 uGuid);
    void SetOwnRestFrame(bool bOwn);
    bool HasRestFrame() const;
    Kelto_Physics_RestFrame* GetOwnRestFrame() const;
    bool HasMatchingRestFrame(const Kelto_Physics_RestFrame* pxRestFrame) const;
    bool HasRestFrameFrom(const Kelto_Physics_Object* pxOtherObject) const;

    // A word of flags that the owning object keeps on its body; the physics reads none of them.
    u16 GetFlags() const { return m_usFlags; }
    void SetFlags(u16 usFlags) { m_usFlags = usFlags; }

    // Fields in the record's order.
    u32 m_uType;
    int m_iPoolHandle;
    int m_iRigidBodyHandle;
    Kelto_Physics_RigidBodyInstance* m_pxRigidBodyInstance;
    Kelto_CollisionObject* m_pxCollisionProxyData;
    Kelto_Vector_3 m_xCachedPosition;
    Kelto_Matrix_3x3 m_xCachedOrientation;
    u16 m_usFlags;

private:
    bool GetBodyFlag(u32 uFlag) const;
    void SetBodyFlag(u32 uFlag, bool bSet);
    bool GetBodyFlag2(u32 uFlag) const;
    void SetBodyFlag2(u32 uFlag, bool bSet);
    bool GetNonStaticFlag(u32 uFlag) const;
    bool GetContactFlag(u32 uFlag) const;
    // Impulses act only on dynamic bodies.
    bool IsDynamicBody() const;
};

#endif
