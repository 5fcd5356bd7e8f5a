/*
 * Owns the physics body of one actor or vehicle and turns movement asked for as a velocity, an
 * angular speed or a place into the body's orientation, gravity, velocity and position. A body is
 * set up disabled with its collision proxy, then follows the owner's stance. Requesters can put it
 * under external control, and it returns to its remembered type once the last of them lets go. On
 * one side the body's state is sampled into an interpolator once per physics step; on the other,
 * interpolated state is written back unless it would overlap the local player's body. The actor
 * code gets its handlers through a single services object, which has to be installed first.
 */
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_spherechain.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"

namespace
{
// The standing proxy of an actor, which the actors take as their default.
constexpr u32 uDEFAULT_ACTOR_DESCRIPTOR = 0xD1FC336F;
// Ground within about 50 degrees of level: the cosine the slope correction asks of its normal.
constexpr f32 fWALKABLE_GROUND_COSINE = 0.642f;
// The ray starts a little above the actor's position, so that feet resting exactly on the ground,
// or slightly in it, still have the surface below the start.
constexpr f32 fGROUND_RAY_LIFT = 0.1f;
// Measured from the lifted start: the ray reaches 1.0 - 0.1 = 0.9 below the actor's position.
constexpr f32 fGROUND_RAY_LENGTH = 1.0f;
// A vault that ends in a fall leaves with a downward speed of at least this many frame times.
constexpr f32 fVAULT_FALL_SPEED_FRAMES = 10.0f;
// Added to the sum of the two radii, so that capsules which merely touch already count as
// overlapping.
constexpr f32 fCAPSULE_CLEARANCE = 0.01f;

// Unit length, so that a product with a distance is an offset of that distance: xUP * 0.1 is (0,
// -0.1, 0).
const Kelto_Vector_3 xUP(0.0f, -1.0f, 0.0f);
const Kelto_Vector_3 xDOWN(0.0f, 1.0f, 0.0f);

// The actors' and vehicles' view of the handlers and the collision descriptors.
class ActorPhysicsServices : public Talmor_ClientActor_PhysicsServices
{
public:
    // The new handler is not kept here; releasing it is up to the caller.
    Talmor_ClientActor_PhysicsHandler* CreateHandler(u32 uGuid, u32 uMode, Kelto_CollisionObject* pxProxyData,
                                                     s32 iProxyKind, u16 usPolygonFlagsToIgnore) override
    {
        return KELTO_NEW Talmor_Actor_PhysicsObjectHandler(uGuid, uMode, pxProxyData, iProxyKind, usPolygonFlagsToIgnore);
    }
    // The GUID is ignored: the same proxy answers for any actor. It is null when the default
    // descriptor is not found.
    Kelto_CollisionObject* GetDefaultCollisionProxy(u32) override
    {
        return GetCollisionDescriptorProxy(uDEFAULT_ACTOR_DESCRIPTOR);
    }
    s32 GetProxyKind(u16 usClassification, bool bPlayer) override
    {
        return Talmor_Actor_PhysicsObjectHandler::GetCollisionProxyForClassification(usClassification, bPlayer);
    }
    // Null for an unknown hash. The proxy belongs to the descriptor, so the caller must not free
    // it.
    Kelto_CollisionObject* GetCollisionDescriptorProxy(u32 uDescriptorHash) override
    {
        const Talmor_CollisionDescriptor* pxDescriptor = Talmor_CollisionDescriptor::Get(uDescriptorHash);
        return pxDescriptor ? pxDescriptor->GetProxyData() : nullptr;
    }
};

// One instance, built on first use. Its address also serves as identity: removal compares against
// it.
ActorPhysicsServices& Services()
{
    static ActorPhysicsServices s_xServices;
    return s_xServices;
}

Kelto_Quat QuatOf(const Kelto_Matrix_3x3& xMatrix) { return Kelto_Quat(xMatrix); }


// The vertical capsule of a box: its half segment's length and its radius.
void CapsuleOf(const Kelto_OBB& xBox, f32& rfHalfSegment, f32& rfRadius)
{
    // Both outputs start from fixed values, a zero axis and a radius of 1, before the call fills
    // them in.
    Kelto_AVector3 xAxis(0.0f, 0.0f, 0.0f);
    rfRadius = 1.0f;
    Kelto_Physics_SphereChain::GetCapsuleAxisAndRadius(xBox, xAxis, rfRadius);
    // Only the length of the axis is kept, not its direction, so a caller has to treat the capsule
    // as upright.
    rfHalfSegment = xAxis.Magnitude();
}
} // namespace

// The body pointer must be null before SetupPhysics runs, because that is how it tells creating a
// body from changing the type of an existing one. SetPhysicsObject then receives the same body
// again, to switch on its collision reports and bring the remembered type and orientation in line.
Talmor_Actor_PhysicsObjectHandler::Talmor_Actor_PhysicsObjectHandler(u32 uOwnerGuid, u32 eMode,
                                                                     Kelto_CollisionObject* pxProxyData, s32 iProxyKind,
                                                                     u16 usPolygonFlagsToIgnore)
    : m_pxPhysicsObject(nullptr), m_eDefaultPhysicsObjectType(NUM_KELTO_PHYSICS_OBJECT_TYPES),
      m_xOrientation(Kelto_Maths::IdentityQuat), m_uOwnerGuid(uOwnerGuid), m_usPolygonFlagsToIgnore(usPolygonFlagsToIgnore),
      m_iLastSampledPhysicsStep(-1), m_uExternalControlRequests(0)
{
    SetupPhysics(eMode, pxProxyData, iProxyKind, usPolygonFlagsToIgnore);
    SetPhysicsObject(m_pxPhysicsObject);
}

// The handler owns its body, whether SetupPhysics created it or SetPhysicsObject handed it in.
Talmor_Actor_PhysicsObjectHandler::~Talmor_Actor_PhysicsObjectHandler()
{
    Kelto_Physics_Object::Destroy(m_pxPhysicsObject);
    m_pxPhysicsObject = nullptr;
}

void Talmor_Actor_PhysicsObjectHandler::InstallActorPhysicsServices()
{
    Talmor_ClientEntity_Actor::SetPhysicsServices(&Services());
}

void Talmor_Actor_PhysicsObjectHandler::RemoveActorPhysicsServices()
{
    // Clears the services only while these are the ones installed, so that a replacement put in by
    // someone else stays in place.
    if (Talmor_ClientEntity_Actor::GetPhysicsServices() == &Services())
        Talmor_ClientEntity_Actor::SetPhysicsServices(nullptr);
}

// Can be called again on a live handler: the existing body is then given the new type and settings
// instead of being replaced, so pointers to it stay valid.
void Talmor_Actor_PhysicsObjectHandler::SetupPhysics(u32 eMode, Kelto_CollisionObject* pxProxyData, s32 iProxyKind,
                                                     u16 usPolygonFlagsToIgnore)
{
    m_usPolygonFlagsToIgnore = usPolygonFlagsToIgnore;
    // On creation, a mode other than external gives an actor body. On reuse, an unknown mode is
    // reported and the body keeps its type.
    if (!m_pxPhysicsObject)
        m_pxPhysicsObject = Kelto_Physics_Object::Create(eMode == MODE_EXTERNAL ? KELTO_PHYSICS_OBJECT_EXTERNALCONTROL
                                                                               : KELTO_PHYSICS_OBJECT_ACTOR);
    else if (eMode == MODE_AI || eMode == MODE_PLAYER)
        m_pxPhysicsObject->SetType(KELTO_PHYSICS_OBJECT_ACTOR);
    else if (eMode == MODE_EXTERNAL)
        m_pxPhysicsObject->SetType(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    else
        KELTO_ASSERT(false, "Unexpected type for physics-object handler.");
    // This is the type that DisableExternalControlPhysics goes back to. For MODE_EXTERNAL it is
    // external control itself, so such a body stays externally controlled even after the last
    // request is withdrawn.
    m_eDefaultPhysicsObjectType = m_pxPhysicsObject ? m_pxPhysicsObject->GetType() : KELTO_PHYSICS_OBJECT_EXTERNALCONTROL;
    // No step counted up from zero equals -1, so the next call of RecordInterpolatorSample takes a
    // sample.
    m_iLastSampledPhysicsStep = -1;
    Kelto_Physics_Object* pxBody = m_pxPhysicsObject;
    if (!pxBody)
        return;
    // The body stays disabled until its owner enables it.
    pxBody->SetDisabled(true);
    pxBody->SetRotationMode(KELTO_PHYSICS_ROTATION_UPRIGHT);
    pxBody->SetCollisionProxyData(pxProxyData);
    pxBody->SetCollisionProxy(iProxyKind);
    pxBody->SetOwnerGuid(m_uOwnerGuid);
    pxBody->SetActorsSlideOff(true);
    pxBody->SetPolygonFlagsToIgnore(usPolygonFlagsToIgnore);
    if (eMode == MODE_EXTERNAL && Kelto_Network::IsServer() && Talmor_Settings::IsMultiplayer())
        pxBody->SetUseContactSolver(false);
    pxBody->SetKeepSpeedOnSteepSurfaces(false);
}

// Makes the handler the owner of the body given, which the destructor will destroy. Null is
// accepted and leaves the handler without a body; the other methods then mostly do nothing.
void Talmor_Actor_PhysicsObjectHandler::SetPhysicsObject(Kelto_Physics_Object* pxBody)
{
    m_pxPhysicsObject = pxBody;
    if (pxBody)
    {
        pxBody->SetReportObjectCollisions(true);
        pxBody->SetKeepSpeedWhenDeflected(false);
    }
    m_eDefaultPhysicsObjectType = pxBody ? pxBody->GetType() : KELTO_PHYSICS_OBJECT_EXTERNALCONTROL;
    m_xOrientation = Kelto_Maths::IdentityQuat;
}

void Talmor_Actor_PhysicsObjectHandler::SetCollisionProxy(Kelto_CollisionObject* pxProxyData, s32 iProxyKind)
{
    // Nothing is remembered without a body: a proxy given at that point has to be given again once
    // there is one.
    if (!m_pxPhysicsObject)
        return;
    m_pxPhysicsObject->SetCollisionProxyData(pxProxyData);
    m_pxPhysicsObject->SetCollisionProxy(iProxyKind);
}

// Sets how the body moves, how it may rotate and, for some stances, which collision category it
// has. A stance not listed leaves the body as it is.
void Talmor_Actor_PhysicsObjectHandler::SetStance(u32 eStance)
{
    Kelto_Physics_Object* pxBody = m_pxPhysicsObject;
    if (!pxBody)
        return;
    switch (eStance)
    {
    case TALMOR_ACTORSTANCE_PRONE:
    case TALMOR_ACTORSTANCE_INCAPACITATED:
        // Lying bodies take no slope correction and may tilt with the ground.
        pxBody->SetUseVehicleMovement(true);
        pxBody->SetRotationMode(KELTO_PHYSICS_ROTATION_FREE);
        // Going prone keeps the category the body had; only going down incapacitated changes it.
        // The category matters to IsPlacementClearOfPlayer, which tests it against the other
        // body's mask.
        if (eStance == TALMOR_ACTORSTANCE_INCAPACITATED)
            pxBody->SetCollisionCategory(16);
        break;
    case TALMOR_ACTORSTANCE_CROUCHING:
    case TALMOR_ACTORSTANCE_STANDING:
        // Getting up has to undo all that lying down set, the category included, or an upright
        // body would go on without slope correction and free to tilt.
        pxBody->SetUseVehicleMovement(false);
        pxBody->SetRotationMode(KELTO_PHYSICS_ROTATION_UPRIGHT);
        pxBody->SetCollisionCategory(2);
        break;
    default:
        break;
    }
}

// Changes only the remembered orientation. The body is not turned here; the movement calls do
// that.
void Talmor_Actor_PhysicsObjectHandler::SetOrientation(const Kelto_Matrix_3x3& xOrientation)
{
    m_xOrientation = QuatOf(xOrientation);
}

// Actors get a capsule when the flag is set, which the services pass for players, and a box
// otherwise. Vehicles and turrets get a box whatever the flag, and so does an unexpected class,
// after a report.
s32 Talmor_Actor_PhysicsObjectHandler::GetCollisionProxyForClassification(u16 usClassification, bool bFlag)
{
    switch (usClassification)
    {
    case TALMOR_ENTITYCLASS_ACTOR:
        return bFlag ? COLLISION_PROXY_CAPSULE : COLLISION_PROXY_OBB;
    case TALMOR_ENTITYCLASS_TRUCK:
    case TALMOR_ENTITYCLASS_TANK:
    case TALMOR_ENTITYCLASS_TURRET:
    case TALMOR_ENTITYCLASS_PASSENGERCAR:
    case TALMOR_ENTITYCLASS_ARMOUREDCAR:
        return COLLISION_PROXY_OBB;
    default:
        KELTO_ASSERT(false, "Unexpected actor classification, will use an OBB collision proxy.");
        return COLLISION_PROXY_OBB;
    }
}

bool Talmor_Actor_PhysicsObjectHandler::IsValidRequester(u32 eRequester)
{
    // A requester beyond the mask's bits would be a shift past its width; one of the spare bits could
    // only ever be cleared by the same stray requester.
    KELTO_ASSERTF(eRequester < NUM_ECREQ, "Invalid external control requester (%d)\n", static_cast<s32>(eRequester));
    return eRequester < NUM_ECREQ;
}

// The body must exist: callers check it first. The type is read from the body only when none is
// remembered yet; reading it again while the body is already external would make external control
// the type to return to.
void Talmor_Actor_PhysicsObjectHandler::TakeExternalControl()
{
    if (m_eDefaultPhysicsObjectType == NUM_KELTO_PHYSICS_OBJECT_TYPES)
    {
        m_eDefaultPhysicsObjectType = m_pxPhysicsObject->GetType();
        KELTO_ASSERT(m_eDefaultPhysicsObjectType != NUM_KELTO_PHYSICS_OBJECT_TYPES,
                     "Talmor_Actor_PhysicsObjectHandler::EnableExternalControlPhysics - bad physics object type");
    }
    m_pxPhysicsObject->SetType(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
}

// Each requester holds one bit, so asking twice is undone by one release. With requesters 0 and 2
// the mask is 101 in binary; when 0 lets go it is 100 and the body stays external, and when 2 lets
// go it is 0 and the body returns to its type.
void Talmor_Actor_PhysicsObjectHandler::EnableExternalControlPhysics(u32 eRequester)
{
    if (!IsValidRequester(eRequester))
        return;
    // Only the first request changes the body; later ones just add their bit. The bit is recorded
    // even without a body.
    if (m_uExternalControlRequests == 0 && m_pxPhysicsObject)
        TakeExternalControl();
    m_uExternalControlRequests = static_cast<u8>(m_uExternalControlRequests | (1u << eRequester));
}

void Talmor_Actor_PhysicsObjectHandler::EnableExternalControlPhysics(u8 uRequests)
{
    // A stray bit could never be withdrawn by any requester: the body would stay external for good.
    KELTO_ASSERT(static_cast<u8>(uRequests) < (1 << NUM_ECREQ), "Invalid flags set in physics external control requests!\n");
    // Replaces the whole set instead of adding to it: a requester absent from uRequests no longer
    // holds the body. Bits that belong to no requester are dropped after the report.
    m_uExternalControlRequests = static_cast<u8>(uRequests & ucREQUEST_MASK);
    if (m_uExternalControlRequests != 0 && m_pxPhysicsObject)
        TakeExternalControl();
}

void Talmor_Actor_PhysicsObjectHandler::DisableExternalControlPhysics(u32 eRequester, bool bKeepPosition)
{
    if (!IsValidRequester(eRequester))
        return;
    m_uExternalControlRequests = static_cast<u8>(m_uExternalControlRequests & ~(1u << eRequester));
    Kelto_Physics_Object* pxBody = m_pxPhysicsObject;
    // While another requester still holds the body, its type and velocity stay untouched.
    if (m_uExternalControlRequests != 0 || !pxBody)
        return;
    KELTO_ASSERT(m_eDefaultPhysicsObjectType != NUM_KELTO_PHYSICS_OBJECT_TYPES,
                 "Talmor_Actor_PhysicsObjectHandler::DisableExternalControlPhysics - bad physics object type");
    // Without a remembered type there is no sound type to return to: the body keeps its own.
    if (m_eDefaultPhysicsObjectType != NUM_KELTO_PHYSICS_OBJECT_TYPES)
        pxBody->SetType(m_eDefaultPhysicsObjectType);
    pxBody->SetReportObjectCollisions(true);

    // For an actor body, a velocity of (3, 2, 0) becomes a fall of 2 through the impulse and a
    // linear velocity of (3, 0, 0). An upward part, negative in y, is dropped: the maximum with 0
    // gives no fall.
    Kelto_Vector_3 xVelocity = pxBody->GetLinearVelocity();
    if (m_eDefaultPhysicsObjectType == KELTO_PHYSICS_OBJECT_ACTOR)
    {
        // The downward part becomes the body's fall; the step's own velocity is horizontal.
        const f32 fDown = Kelto_Maths::Max(xVelocity.y, 0.0f);
        xVelocity.y = 0.0f;
        pxBody->ApplyImpulse(Kelto_Vector_3(0.0f, fDown, 0.0f), true);
    }
    const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(m_uOwnerGuid);
    // An actor body has y at 0 here, so the minimum decides: with a frame of 0.03 it leaves at 10
    // * 0.03 = 0.3 downwards. A body of another type keeps its own downward speed where that is
    // greater.
    if (pxActor && pxActor->IsVaulting() && pxActor->IsFalling())
        xVelocity.y = Kelto_Maths::Max(fVAULT_FALL_SPEED_FRAMES * Kelto_Timers::GetGameFrameTime(), xVelocity.y);
    // When the position is kept, the velocity worked out above is not written to the body.
    if (bKeepPosition)
        pxBody->SetPosition(Kelto_Vector_3(pxBody->GetPosition()));
    else
        pxBody->SetLinearVelocity(xVelocity);
}

// Tilts the velocity to run along the ground under the actor. The rotation keeps its length, so
// the speed along the slope equals the speed asked for: 4 straight up a slope of 30 degrees
// becomes about 3.46 horizontally and 2 upwards. Without an actor or walkable ground, the velocity
// comes back unchanged.
void Talmor_Actor_PhysicsObjectHandler::CorrectForSlope(const Kelto_Vector_3& xVelocityIn, Kelto_Vector_3& rxVelocityOut)
{
    rxVelocityOut = xVelocityIn;
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(m_uOwnerGuid);
    if (!pxActor)
        return;
    const Kelto_Vector_3 xStart = Kelto_Vector_3(pxActor->GetPosition()) + xUP * fGROUND_RAY_LIFT;
    const Kelto_LOS_InputData xInput(xStart, xDOWN, m_uOwnerGuid, fGROUND_RAY_LENGTH, false, m_usPolygonFlagsToIgnore);
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorld(xInput);
    // A miss gives a zero normal, which fails the walkable test below and so needs no case of its
    // own.
    const Kelto_Vector_3 xNormal =
        pxResult && pxResult->m_bHitWorld ? pxResult->m_xNormal : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // The negated y of a unit normal is the cosine of the slope: 30 degrees gives 0.866 and is
    // corrected, 60 degrees gives 0.5 and is not.
    if (!(-xNormal.y > fWALKABLE_GROUND_COSINE))
        return;
    Kelto_Quat xTilt;
    xTilt.RotationFromAToB(xUP, xNormal);
    rxVelocityOut = xTilt.RotateVector(xVelocityIn);
}

void Talmor_Actor_PhysicsObjectHandler::CalculateMovementUsingOrientationAndVelocity(f32 fTimeStep,
                                                                                     const Kelto_Quat& xOrientation,
                                                                                     const Kelto_Vector_3& xVelocity,
                                                                                     bool bHold)
{
    // The limit keeps one long frame from carrying an externally controlled body too far in a
    // single placement.
    const f32 fStep = Kelto_Maths::Min(fTimeStep, fMAX_TIME_STEP);
    // AI steering asks every frame: a wrong speed is written a few times, then counted.
    static Kelto_ReportLimiter s_xSuspiciousVelocity;
    // Written as a negated "less than" so that a NaN speed is reported too. The report does not
    // stop the movement.
    if (!(xVelocity.Magnitude() < fSUSPICIOUS_SPEED))
        KELTO_LIMITED_ASSERTF(s_xSuspiciousVelocity, "(xCurrentLinVelocity.Magnitude() < 250.0f): Suspiciously large velocity");
    Kelto_Physics_Object* pxBody = m_pxPhysicsObject;
    if (!pxBody)
        return;
    Kelto_Vector_3 xNewVelocity = xVelocity;
    if (!pxBody->GetUseVehicleMovement())
    {
        CorrectForSlope(xVelocity, xNewVelocity);
        static Kelto_ReportLimiter s_xCorrectedVelocity;
        if (!(xNewVelocity.Magnitude() < fSUSPICIOUS_SPEED))
            KELTO_LIMITED_ASSERTF(s_xCorrectedVelocity, "(xNewWSLinVelocity.Magnitude() < 250.0f): xNewWSLinVelocity is too large.");
    }
    m_xOrientation = xOrientation;
    pxBody->SetOrientation(xOrientation);
    // Despite its name, bHold being true switches gravity on, and false switches it off.
    pxBody->SetGravityEnabled(bHold);
    pxBody->SetLinearVelocity(xNewVelocity);
    // The physics step does not move an externally controlled body: it is placed along the velocity.
    if (pxBody->GetType() == KELTO_PHYSICS_OBJECT_EXTERNALCONTROL)
        pxBody->SetPosition(Kelto_Vector_3(pxBody->GetPosition()) + xNewVelocity * fStep);
}

void Talmor_Actor_PhysicsObjectHandler::CalculateMovementUsingAngularVelocity(f32 fTimeStep, const Kelto_Vector_3& xAxis,
                                                                              f32 fAngularSpeed,
                                                                              const Kelto_Vector_3& xVelocity, bool bHold,
                                                                              bool bLocalVelocity)
{
    const f32 fStep = Kelto_Maths::Min(fTimeStep, fMAX_TIME_STEP);
    const f32 fAngle = fAngularSpeed * fStep;
    Kelto_Quat xDelta = Kelto_Maths::IdentityQuat;
    // Without a turn the axis is not used, so a caller that is not turning may pass a zero one.
    if (fAngle != 0.0f)
        xDelta.FromRotationAligned(fAngle, Kelto_AVector3(xAxis));
    // The body's own orientation is the starting point, since the physics may have turned it since
    // the last call; the remembered one stands in only when there is no body.
    const Kelto_Quat xCurrent = m_pxPhysicsObject ? QuatOf(m_pxPhysicsObject->GetOrientation()) : m_xOrientation;
    Kelto_Quat xNew = xCurrent * xDelta;
    // Repeated products drift away from unit length, which would distort the rotations made from
    // them.
    xNew.Normalise();
    // A local velocity is turned by the new orientation, so the body moves the way it faces after
    // this step's turn.
    const Kelto_Vector_3 xWorldVelocity = bLocalVelocity ? xNew.RotateVector(xVelocity) : xVelocity;
    CalculateMovementUsingOrientationAndVelocity(fStep, xNew, xWorldVelocity, bHold);
}

// Places the body directly, so the time step is not used. The linear velocity is left as it was. A
// body not under external control is reported but placed all the same.
void Talmor_Actor_PhysicsObjectHandler::CalculateMovementUsingOrientationAndPosition(f32, const Kelto_Quat& xOrientation,
                                                                                     const Kelto_Vector_3& xPosition,
                                                                                     bool bHold)
{
    Kelto_Physics_Object* pxBody = m_pxPhysicsObject;
    if (!pxBody)
        return;
    static Kelto_ReportLimiter s_xNotExternal;
    if (pxBody->GetType() != KELTO_PHYSICS_OBJECT_EXTERNALCONTROL)
        KELTO_LIMITED_ASSERTF(s_xNotExternal,
                              "m_pxPhysicsObject->GetType() == KELTO_PHYSICS_OBJECT_EXTERNALCONTROL: "
                              "Talmor_Actor_PhysicsObjectHandler::CalculateMovementUsingOrientationAndPosition - "
                              "object should be external control");
    pxBody->SetOrientation(xOrientation);
    m_xOrientation = xOrientation;
    pxBody->SetGravityEnabled(bHold);
    pxBody->SetPosition(xPosition);
}

// Adds at most one sample per physics step. Several frames can pass between two steps, and
// sampling the unchanged body again under a later time would look like a standstill.
void Talmor_Actor_PhysicsObjectHandler::RecordInterpolatorSample(Kelto_PosAndOriInterpolator& rxInterpolator, bool bReset)
{
    Kelto_Physics_Object* pxBody = m_pxPhysicsObject;
    if (!pxBody)
        return;
    const s32 iStep = static_cast<s32>(Kelto_Physics_System::GetStepCounter());
    if (iStep == m_iLastSampledPhysicsStep)
        return;
    const Kelto_Vector_3 xPosition = pxBody->GetPosition();
    const Kelto_Vector_3 xVelocity = pxBody->GetLinearVelocity();
    const Kelto_Quat xOrientation = QuatOf(pxBody->GetOrientation());
    if (bReset)
    {
        // After a reset the first sample stands alone: it takes the current time and carries no
        // velocity.
        rxInterpolator.Reset();
        rxInterpolator.AddSample(xPosition, xOrientation, Kelto_Timers::GetSyncedTime());
    }
    else
    {
        // Stamped with the time at which the physics state held: the accumulator is not simulated yet.
        rxInterpolator.AddSample(xPosition, xOrientation,
                                 Kelto_Timers::GetSyncedTime() - Kelto_Physics_System::GetTimeAccumulator(), &xVelocity);
    }
    m_iLastSampledPhysicsStep = iStep;
}

// The position is withheld only in a multiplayer session with the session flag set. As the test is
// made anew at each call, the body takes up the interpolated place as soon as the player is out of
// the way.
void Talmor_Actor_PhysicsObjectHandler::ApplyInterpolatedState(Kelto_PosAndOriInterpolator& rxInterpolator)
{
    Kelto_Physics_Object* pxBody = m_pxPhysicsObject;
    if (!pxBody)
        return;
    Kelto_Vector_3 xPosition, xVelocity;
    Kelto_Matrix_3x3 xOrientation;
    rxInterpolator.GetPosition(xPosition, xVelocity);
    rxInterpolator.GetOrientation(xOrientation);
    if (Talmor_Settings::IsMultiplayer() && Talmor_Settings::GetSessionFlag() &&
        !IsPlacementClearOfPlayer(xPosition, xOrientation))
    {
        // Kept out of the local player's body: it only turns (a capsule may) and keeps moving.
        if (pxBody->GetCollisionProxy() == COLLISION_PROXY_CAPSULE)
            pxBody->SetOrientation(xOrientation, false);
        pxBody->SetLinearVelocity(xVelocity);
        return;
    }
    pxBody->SetPosition(xPosition);
    pxBody->SetOrientation(xOrientation, false);
    pxBody->SetLinearVelocity(xVelocity);
}

// Tests a proposed place without moving the body. Without a body, a proxy or a local player there
// is nothing to overlap, and the place counts as clear.
bool Talmor_Actor_PhysicsObjectHandler::IsPlacementClearOfPlayer(const Kelto_Vector_3& xPosition,
                                                                 const Kelto_Matrix_3x3& xOrientation)
{
    Kelto_Physics_Object* pxBody = m_pxPhysicsObject;
    const Kelto_CollisionObject* pxProxy = pxBody ? pxBody->GetCollisionProxyData() : nullptr;
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    if (!pxProxy || !pxPlayer)
        return true;
    const Kelto_Bounding_Box& xLocalBox = pxProxy->GetBoundingBox();
    const Kelto_OBB xOwn(xLocalBox, Kelto_AVector3(xPosition), Kelto_AMatrix3x3(xOrientation));
    // The broadphase takes a box along the world axes, so the local box is moved to the place
    // without being turned. It only gathers candidates; the exact test comes later.
    Kelto_Bounding_Box xSearch = xLocalBox;
    xSearch.MinX += xPosition.x;
    xSearch.MaxX += xPosition.x;
    xSearch.MinY += xPosition.y;
    xSearch.MaxY += xPosition.y;
    xSearch.MinZ += xPosition.z;
    xSearch.MaxZ += xPosition.z;
    Kelto_Physics_BroadphaseResults xResults;
    xResults.Query(xSearch, false, false, true, false);

    const u32 uPlayerActor = pxPlayer->GetActorGuid();
    const int iOwnHandle = pxBody->GetHandle();
    const int iPartner = pxBody->GetNoCollisionHandle();
    const u32 uOwnCategory = pxBody->GetCollisionCategory();
    const u32 uOwnMask = pxBody->GetCollideWithMask();
    for (const Kelto_Physics_BroadphaseResultNode* pxNode = xResults.GetFirst(); pxNode; pxNode = pxNode->GetNext())
    {
        const Kelto_Physics_RigidBodyInstance* pxOther = pxNode->GetObject();
        // Only the player's own bodies matter. This body itself and the one it is paired with for
        // no collision are passed over.
        if (!pxOther || pxOther->GetOwnerGuid() != uPlayerActor || pxOther->GetHandle() == iOwnHandle ||
            pxOther->GetHandle() == iPartner)
            continue;
        // Both sides must accept each other. With category 2 and mask 18 here against category 16
        // and mask 2 there, 16 & 18 and 2 & 2 are both nonzero and the pair is tested; were the
        // other mask 16, 2 & 16 would be 0 and the pair skipped.
        if ((pxOther->m_uCollisionCategory & uOwnMask) == 0 || (uOwnCategory & pxOther->m_uCollideWithMask) == 0)
            continue;
        const Kelto_OBB xOther(pxOther->GetHalfExtents(), pxOther->m_xPosition, pxOther->m_xOrientation);
        bool bOverlap = false;
        // One box in the pair is enough to need the full box test; the cheaper capsule test holds
        // only between two capsules.
        if (pxBody->GetCollisionProxy() == COLLISION_PROXY_OBB || pxOther->GetCollisionProxy() == COLLISION_PROXY_OBB)
            bOverlap = xOwn.Intersects(xOther);
        else
        {
            f32 fOwnHalf, fOwnRadius, fOtherHalf, fOtherRadius;
            CapsuleOf(xOwn, fOwnHalf, fOwnRadius);
            CapsuleOf(xOther, fOtherHalf, fOtherRadius);
            const Kelto_AVector3& a = xOwn.GetCentre();
            const Kelto_AVector3& b = xOther.GetCentre();
            // Compares the vertical ranges of the two axis segments: centres at 0 and 0.8 with
            // half segments of 0.5 meet, as 0.8 - 0.5 = 0.3 is not beyond 0.5.
            const bool bSpansMeet = a.y - fOwnHalf <= b.y + fOtherHalf && b.y - fOtherHalf <= a.y + fOwnHalf;
            const f32 fDx = a.x - b.x;
            const f32 fDz = a.z - b.z;
            // Distances are compared squared, which saves a root. With radii of 0.3 each the reach
            // is 0.61; offsets of 0.4 in x and z give 0.32, less than 0.3721, so the capsules
            // overlap.
            const f32 fReach = fOwnRadius + fOtherRadius + fCAPSULE_CLEARANCE;
            bOverlap = bSpansMeet && fDx * fDx + fDz * fDz < fReach * fReach;
        }
        // The first body to pass the filters settles the answer.
        return !bOverlap;
    }
    return true;
}

// Tells whether the body is supported and, if so, whether the ground forbids lying down. One
// contact with the no-prone flag is enough, even when the others lack it.
u32 Talmor_Actor_PhysicsObjectHandler::GetGroundContact()
{
    Kelto_Physics_Object* pxBody = m_pxPhysicsObject;
    if (!pxBody)
        return GROUND_NONE;
    if (pxBody->IsOnGround())
    {
        // The body's contacts with the level this step, in list order.
        for (const Kelto_Physics_EnvironmentCollisionReport* pxContact = pxBody->GetEnvironmentCollisionReportList();
             pxContact; pxContact = pxContact->m_pxNextReport)
            if (pxContact->GetSurfaceFlags() & usPOLYGON_FLAG_NO_PRONE)
                return GROUND_NO_PRONE;
        return GROUND_SUPPORTED;
    }
    // With gravity off nothing pulls the body down, so it counts as supported without touching the
    // ground.
    return pxBody->IsGravityEnabled() ? GROUND_NONE : GROUND_SUPPORTED;
}
