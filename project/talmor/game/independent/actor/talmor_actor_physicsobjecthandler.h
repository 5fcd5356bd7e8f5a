#ifndef TALMOR_ACTOR_PHYSICSOBJECTHANDLER_H
#define TALMOR_ACTOR_PHYSICSOBJECTHANDLER_H

// The one way the game moves an actor's (or a client vehicle's) body. The
// handler owns the physics object: it chooses its type, proxy and polygon
// flags, lets several parties ask for external control at once (the body is
// externally controlled while any request stands and gets a sound velocity
// back when the last goes), turns the owner's per-frame orientation, velocity
// or position into physics-object calls, and places network-interpolated
// bodies without pushing them into the local player's.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

class Kelto_CollisionObject;
class Kelto_Physics_Object;
class Kelto_PosAndOriInterpolator;

class Talmor_Actor_PhysicsObjectHandler : public Talmor_ClientActor_PhysicsHandler
{
public:
    // Who asks for external control: bit i of the request mask is requester i's.
    enum ExternalControlRequester : u32
    {
        ECREQ_ACTOR = 0,
        ECREQ_MOVE = 1,
        ECREQ_UNUSED = 2,
        NUM_ECREQ = 3,
    };
    static constexpr u8 ucREQUEST_MASK = (1u << NUM_ECREQ) - 1u;

    // Handler modes: 0 and 1 a dynamic body, 2 an externally controlled one.
    enum : u32
    {
        MODE_AI = 0,
        MODE_PLAYER = 1,
        MODE_EXTERNAL = 2,
    };

    enum CollisionProxy : s32
    {
        COLLISION_PROXY_OBB = 0,
        COLLISION_PROXY_SPHERE = 1,
        COLLISION_PROXY_CAPSULE = 2,
        COLLISION_PROXY_POLYGONAL = 3,
    };

    // GetGroundContact's answers.
    enum : u32
    {
        GROUND_NONE = 0,
        GROUND_SUPPORTED = 1,
        GROUND_NO_PRONE = 2,
    };
    // The polygon flag of ground where lying prone is not allowed.
    static constexpr u16 usPOLYGON_FLAG_NO_PRONE = 0x2000;
    static constexpr f32 fMAX_TIME_STEP = 0.05f;
    static constexpr f32 fSUSPICIOUS_SPEED = 250.0f;

    Talmor_Actor_PhysicsObjectHandler(u32 uOwnerGuid, u32 eMode, Kelto_CollisionObject* pxProxyData, s32 iProxyKind,
                                      u16 usPolygonFlagsToIgnore);
    ~Talmor_Actor_PhysicsObjectHandler() override;
    Talmor_Actor_PhysicsObjectHandler(const Talmor_Actor_PhysicsObjectHandler&) = delete;
    Talmor_Actor_PhysicsObjectHandler& operator=(const Talmor_Actor_PhysicsObjectHandler&) = delete;

    // The actors' and vehicles' services over the collision descriptors, installed at game start.
    static void InstallActorPhysicsServices();
    static void RemoveActorPhysicsServices();

    // Configuration.
    void SetupPhysics(u32 eMode, Kelto_CollisionObject* pxProxyData, s32 iProxyKind, u16 usPolygonFlagsToIgnore) override;
    void SetPhysicsObject(Kelto_Physics_Object* pxBody);
    Kelto_Physics_Object* GetPhysicsObject() override { return m_pxPhysicsObject; }
    void SetCollisionProxy(Kelto_CollisionObject* pxProxyData, s32 iProxyKind) override;
    void SetStance(u32 eStance) override;
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation) override;
    void SetOrientation(const Kelto_Quat& xOrientation) { m_xOrientation = xOrientation; }
    const Kelto_Quat& GetOrientation() const { return m_xOrientation; }
    bool GetStoredOrientation(Kelto_Quat& rxOrientation) override
    {
        rxOrientation = m_xOrientation;
        return true;
    }
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    u16 GetPolygonFlagsToIgnore() const { return m_usPolygonFlagsToIgnore; }
    u32 GetDefaultPhysicsObjectType() const { return m_eDefaultPhysicsObjectType; }
    // 0 box, or 2 (a capsule) for an actor with the flag; an unknown classification is reported and gets a box.
    static s32 GetCollisionProxyForClassification(u16 usClassification, bool bFlag);

    // External control. A requester outside 0 to 2 is reported and changes nothing.
    void EnableExternalControlPhysics(u32 eRequester) override;
    // Replaces the whole request mask (a stored actor's); bits above the three requesters' are reported and dropped.
    void EnableExternalControlPhysics(u8 uRequests);
    void DisableExternalControlPhysics(u32 eRequester, bool bKeepPosition) override;
    u8 GetExternalControlRequests() const { return m_uExternalControlRequests; }

    // Movement, once a frame by whoever drives the body. bHold keeps the body's gathered velocity change.
    void CalculateMovementUsingOrientationAndVelocity(f32 fTimeStep, const Kelto_Quat& xOrientation,
                                                      const Kelto_Vector_3& xVelocity, bool bHold) override;
    void CalculateMovementUsingAngularVelocity(f32 fTimeStep, const Kelto_Vector_3& xAxis, f32 fAngularSpeed,
                                               const Kelto_Vector_3& xVelocity, bool bHold, bool bLocalVelocity) override;
    void CalculateMovementUsingOrientationAndPosition(f32 fTimeStep, const Kelto_Quat& xOrientation,
                                                      const Kelto_Vector_3& xPosition, bool bHold) override;

    // Network placement.
    void RecordInterpolatorSample(Kelto_PosAndOriInterpolator& rxInterpolator, bool bReset) override;
    void ApplyInterpolatedState(Kelto_PosAndOriInterpolator& rxInterpolator) override;
    bool IsPlacementClearOfPlayer(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    u32 GetGroundContact() override;

private:
    // Lets tests reach the states no caller can make, such as a body with no remembered type.
    friend struct Talmor_Actor_PhysicsObjectHandler_TestAccess;

    static bool IsValidRequester(u32 eRequester);
    // The body is taken into external control, remembering the type it returns to.
    void TakeExternalControl();
    void CorrectForSlope(const Kelto_Vector_3& xVelocityIn, Kelto_Vector_3& rxVelocityOut);

    Kelto_Physics_Object* m_pxPhysicsObject;
    u32 m_eDefaultPhysicsObjectType;
    Kelto_Quat m_xOrientation;
    u32 m_uOwnerGuid;
    u16 m_usPolygonFlagsToIgnore;
    s32 m_iLastSampledPhysicsStep;
    u8 m_uExternalControlRequests;
};

#endif
