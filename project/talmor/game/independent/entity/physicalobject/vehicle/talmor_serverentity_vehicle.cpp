/*
 * Runs the server side of a vehicle: its seats and passengers, its physics body, its damage and
 * its replacement by a wreck when destroyed. Questions about the world go through a replaceable
 * Talmor_Vehicle_World, and decisions go through a brain view that may be absent. A dismount order
 * only marks seats. Update then turns the marks into animation messages over later frames, at a
 * pace that depends on the vehicle's classification. Seat GUIDs outlive the link between passenger
 * and vehicle, so a passenger can be sent out after release or linked again after reactivation.
 * Destruction sets its flag first, and damage, updates, messages and loading all check that flag.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"

#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/container/talmor_serverentity_container.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_physicalobject_brainowner.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_actor.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

namespace
{
// One instance is shared by the whole class: the list of vehicles, the world in use, the dismount
// tables and the limiters that keep repeated reports down.
struct VehicleStatics
{
    Kelto_HashedList<Talmor_ServerEntity_Vehicle> xVehicles{2};
    Talmor_Vehicle_World xDefaultWorld;
    // Null means that xDefaultWorld answers. The pointer is borrowed, as nothing here deletes it.
    Talmor_Vehicle_World* pxWorld = nullptr;
    Talmor_TrooperDismountEntry axOrders[Talmor_ServerEntity_Vehicle::NUM_DISMOUNT_ORDERS]
                                        [Talmor_ServerEntity_Vehicle::uNUM_DISMOUNT_ORDER_ENTRIES] = {};
    bool bOrdersFilled = false;
    Kelto_ReportLimiter xShortDismount;
    Kelto_ReportLimiter xReferenceSpeed;
};

VehicleStatics& S()
{
    // Built on the first call, so code that runs during static initialisation can already use the
    // list and the tables.
    static VehicleStatics s_x;
    return s_x;
}

// The world's y axis points down, as the ground query's direction shows, so y from -4.8 to 0 is a
// box standing 4.8 above the origin. Its full size is 8.6 by 4.8 by 8.6.
const Kelto_Bounding_Box s_xDefaultBox(-4.3f, 4.3f, -4.8f, 0.0f, -4.3f, 4.3f);

// Vehicles without a collision descriptor of their own share this one object. Bodies are given its
// address, so it has to be static, and a change to it would change the shape of all of them.
Kelto_CollisionObject_Box& DefaultCollisionObject()
{
    static Kelto_CollisionObject_Box s_xDefaultObject(s_xDefaultBox);
    return s_xDefaultObject;
}

constexpr u16 usPOLYGON_FLAGS_TO_IGNORE = 0x104;
constexpr u32 uCOLLISION_CATEGORY = 2;
// All bits are set except 3 and 4.
constexpr u32 uCOLLIDE_WITH_MASK = 0xFFFFFFE7u;
// Equals a mass of 100000, so an ordinary contact hardly moves the vehicle.
constexpr f32 fINVERSE_MASS = 0.00001f;
constexpr f32 fGRAVITY_SCALE = 5.0f;
constexpr u32 uSET_PAUSED_SIZE = 8;

// Each entry is a seat and the way out of it, in the order the truck's troopers leave.
// SendTrooperOut reads kind 0 as the rear exit, kinds 1 and 3 as the first side set, and 2 and 4
// as the second. Every row names seats 2 to 7 once and starts with 7 and 4 through the rear.
// UpdateTrooperDismount relies on this: a seat left out of a row would never be sent out.
const Talmor_TrooperDismountEntry s_axOrderSource[Talmor_ServerEntity_Vehicle::NUM_DISMOUNT_ORDERS]
                                                 [Talmor_ServerEntity_Vehicle::uNUM_DISMOUNT_ORDER_ENTRIES] = {
                                                     {{7, 0}, {4, 0}, {6, 0}, {3, 0}, {5, 0}, {2, 0}},
                                                     {{7, 0}, {4, 0}, {6, 0}, {3, 1}, {5, 0}, {2, 1}},
                                                     {{7, 0}, {4, 0}, {6, 3}, {3, 2}, {5, 3}, {2, 2}},
                                                     {{7, 0}, {4, 0}, {3, 0}, {6, 3}, {2, 0}, {5, 3}},
                                                     {{7, 0}, {4, 0}, {3, 3}, {6, 4}, {2, 3}, {5, 4}},
};

u32 MessageU32(const Kelto_Message& xMessage, u32 uOffset)
{
    // Starts at 0 so that a read that stores nothing gives 0 and not an undefined value.
    u32 u = 0;
    xMessage.ReadU32(uOffset, u);
    return u;
}

// The game physical object with a GUID, through the engine's list.
Talmor_ServerEntity_PhysicalObject* FindGameObject(u32 uGuid)
{
    // The cast gives null both for a GUID that is not found and for an engine object that is not a
    // game object, so callers need one check.
    return dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid));
}
} // namespace

// ---------------------------------------------------------------------------
// The world's answers

Talmor_Vehicle_World& Talmor_Vehicle_World::Get() { return S().pxWorld ? *S().pxWorld : S().xDefaultWorld; }

// Passing null goes back to the default world. The caller keeps ownership and must keep the object
// alive for as long as it is set.
void Talmor_Vehicle_World::Set(Talmor_Vehicle_World* pxWorld) { S().pxWorld = pxWorld; }

Talmor_VehicleBrainView* Talmor_Vehicle_World::CreateBrain(Talmor_ServerEntity_PhysicalObject& rxVehicle)
{
    // The vehicle's view of the AI brain its brain adapter owns.
    Talmor_ServerEntity_Vehicle* pxVehicle = dynamic_cast<Talmor_ServerEntity_Vehicle*>(&rxVehicle);
    // Relies on the vehicle having stored its AI brain already, which is why the vehicle's
    // CreateBrain sets m_pxAIBrain before it asks for a view. Without one the result is null and
    // the vehicle runs without a view.
    Talmor_Brain_Vehicle* pxBrain = pxVehicle ? pxVehicle->GetAIBrain() : nullptr;
    return pxBrain ? KELTO_NEW Talmor_Brain_VehicleView(pxBrain) : nullptr;
}

// The counterpart of CreateBrain: a world that allocates its views in another way must override
// both together.
void Talmor_Vehicle_World::DeleteBrain(Talmor_VehicleBrainView* pxBrain) { delete pxBrain; }

void Talmor_Vehicle_World::GetTouchingEntities(Talmor_ServerEntity_PhysicalObject& rxVehicle,
                                               std::vector<u32>& rauGuids)
{
    // The owners of the bodies the vehicle's body touched in the last physics update, one each.
    rauGuids.clear();
    // Cleared before this check, so a vehicle without a body reports no contacts and not those of
    // an earlier call. The GUIDs may belong to anything with a body, and the caller picks out the
    // actors.
    const Kelto_Physics_Object* pxBody = rxVehicle.GetPhysicsObject();
    if (!pxBody)
        return;
    for (const Kelto_Physics_ObjectCollisionReport* pxContact = pxBody->GetObjectContacts(); pxContact;
         pxContact = pxContact->m_pxNextReport)
        rauGuids.push_back(pxContact->m_uOwnerGuid);
}

Kelto_CollisionObject* Talmor_Vehicle_World::GetCollisionProxyData(u32 uDescriptorHash)
{
    // An unknown hash gives null, and the loading code then falls back to the default box.
    const Talmor_CollisionDescriptor* pxDescriptor = Talmor_CollisionDescriptor::Get(uDescriptorHash);
    return pxDescriptor ? pxDescriptor->GetProxyData() : nullptr;
}

u32 Talmor_Vehicle_World::CreateWreck(u32 uContainerBlueprint, const Kelto_Vector_3& xPosition,
                                      const Kelto_Matrix_3x3& xOrientation, u32 uState,
                                      const Talmor_PhysicalObject_DamageRequest& xRequest)
{
    Kelto_Container_InputState xInputs;
    // The state chosen from the vehicle's blueprint goes in as input 0, so the container starts in
    // it instead of changing to it later.
    xInputs.SetInput(0, uState);
    Kelto_ServerEntity_Container* pxWreck =
        Kelto_ServerEntity_Container::CreateServerEntity(uContainerBlueprint, xInputs, xPosition, Kelto_Quat(xOrientation));
    if (!pxWreck)
        return KELTO_GUID_UNREGISTERED;
    // The wreck remembers who destroyed the vehicle, for the reward of its own destruction.
    if (Talmor_ServerEntity_Container* pxGameWreck = dynamic_cast<Talmor_ServerEntity_Container*>(pxWreck))
    {
        Talmor_EntityDamage_RequestVictim xDamage;
        xDamage.m_uDamageTypeHash = xRequest.m_uDamageTypeHash;
        xDamage.m_uAttackerGuid = xRequest.m_uAttackerGuid;
        xDamage.m_uInstigatorGuid = xRequest.m_uInstigatorGuid;
        xDamage.m_uSequenceId = xRequest.m_uSequenceId;
        pxGameWreck->RecordDamageSource(xDamage);
    }
    return pxWreck->GetGuid();
}

bool Talmor_Vehicle_World::AddTargetToPassenger(u32 uPassengerGuid, u32 uTargetGuid)
{
    // Each step may find nothing, such as no actor, no brain or a knowledge system of another
    // type. The chain carries null to the end, so one test covers them all. The result matters to
    // callers: it decides between the plain and the alerted dismount animation and how the doors
    // open.
    const Talmor_ServerEntity_Actor* pxPassenger = Talmor_ServerEntity_Actor::FindByGUID(uPassengerGuid);
    const Vesk_Project_Brain* pxBrain = pxPassenger ? pxPassenger->GetProjectBrain() : nullptr;
    Talmor_Knowledge_System_Actor* pxKnowledge =
        pxBrain ? dynamic_cast<Talmor_Knowledge_System_Actor*>(pxBrain->GetKnowledgeSystem()) : nullptr;
    Talmor_Sense_Vision_Actor* pxVision = pxKnowledge ? pxKnowledge->GetActorVisionSense() : nullptr;
    if (!pxVision)
        return false;
    // The passenger takes the vehicle's target as a sighting of its own, to be noticed again.
    Vesk_Knowledge xTarget;
    // Receives the target's eye point, which becomes the perceived position below, while
    // m_xEntityPosition keeps the position of the entity itself.
    Kelto_Vector_3 xEye(0.0f, 0.0f, 0.0f);
    if (!pxKnowledge->GetEntityPerceptionData(uTargetGuid, xTarget.m_uClassification, xTarget.m_xEntityPosition, xEye,
                                              xTarget.m_xDirection, xTarget.m_fDistance))
        return false;
    xTarget.m_uGUID = uTargetGuid;
    xTarget.m_eSenseType = VESK_SENSE_TYPE_VISION;
    xTarget.m_uSenseSubType = Vesk_Knowledge::VISION_ENEMY;
    xTarget.m_xPosition = xEye;
    xTarget.m_fTimeSincePerceived = Vesk_Knowledge::fNEVER;
    pxVision->AddExternalKnowledge(xTarget);
    return true;
}

bool Talmor_Vehicle_World::QueryGround(const Kelto_Vector_3& xFrom, Kelto_Vector_3& rxHit)
{
    // Positive y is down. A hit at distance 0.5 from (0, 9.5, 0) therefore gives (0, 10, 0).
    const Kelto_Vector_3 xDown(0.0f, 1.0f, 0.0f);
    const Kelto_LOS_InputData xInput(xFrom, xDown, 0, 1.0f, false, 4);
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorld(xInput);
    // On failure rxHit is left as it was, so the caller must look at the result before using it.
    if (!pxResult || !pxResult->m_bHitWorld)
        return false;
    rxHit = xFrom + xDown * pxResult->m_fDistanceToIntersection;
    return true;
}

bool Talmor_Vehicle_World::FindMarker(Talmor_ServerEntity_PhysicalObject& rxVehicle, u32 uMarker,
                                      Kelto_Vector_3* pxPosition)
{
    // Both the position and the missing third output may be null. Callers that pass null for the
    // position only want to know whether the marker exists.
    return rxVehicle.GetMarkerTransform(uMarker, pxPosition, nullptr, true, -1, false);
}

// ---------------------------------------------------------------------------
// Class-wide data

void Talmor_ServerEntity_Vehicle::InitialiseTrooperDismountOrders()
{
    // Copies the whole constant source, so calling it again gives the same tables.
    std::memcpy(S().axOrders, s_axOrderSource, sizeof(s_axOrderSource));
    S().bOrdersFilled = true;
}

const Talmor_TrooperDismountEntry* Talmor_ServerEntity_Vehicle::GetTrooperDismountOrder(u32 uTable)
{
    // The tables are constant: a vehicle that dismounts before the AI's initialisation still has them.
    if (!S().bOrdersFilled)
        InitialiseTrooperDismountOrders();
    // An index outside the tables gives null, and UpdateTrooperDismount then sends nobody out.
    return uTable < NUM_DISMOUNT_ORDERS ? S().axOrders[uTable] : nullptr;
}

u32 Talmor_ServerEntity_Vehicle::GetWheelHash(u32 uWheelIndex)
{
    switch (uWheelIndex)
    {
    case 0:
        return uWHEEL_HASH_0;
    case 1:
        return uWHEEL_HASH_1;
    case 2:
        return uWHEEL_HASH_2;
    case 3:
        return uWHEEL_HASH_3;
    default:
        // The 0 returned below is no wheel's answer but the result of a bad index in builds where
        // the assertion does not stop.
        KELTO_ASSERT(false, "unexpected wheel index");
        return 0;
    }
}

u32 Talmor_ServerEntity_Vehicle::GetPassengerIdleMoveHash()
{
    // The name is hashed once, on the first call, and the result is kept.
    static const u32 s_uHash = Kelto_GetHashID("Talmor_Move_VehiclePassengerIdle");
    return s_uHash;
}

u32 Talmor_ServerEntity_Vehicle::GetDeathIdleMoveHash() { return Talmor_ClientEntity_Actor::uMOVE_VEHICLE_DEATH_IDLE_FROM_CHECKPOINT; }

const Kelto_Bounding_Box& Talmor_ServerEntity_Vehicle::GetDefaultCollisionBox() { return s_xDefaultBox; }

Talmor_ServerEntity_Vehicle* Talmor_ServerEntity_Vehicle::FindByGUID(u32 uGuid)
{
    return S().xVehicles.FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ServerEntity_Vehicle>& Talmor_ServerEntity_Vehicle::GetList() { return S().xVehicles; }

// ---------------------------------------------------------------------------
// Life cycle

Talmor_ServerEntity_Vehicle::Talmor_ServerEntity_Vehicle(u16 usClassification, u32 uGuid, bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_PhysicalObject(usClassification, uGuid, bMostDerived), m_eMovementMode(0),
      m_bIsDestroyed(false), m_bWaypointLinksBlocked(false), m_bRelinkPassengers(false),
      m_bTrooperDismountStarted(false), m_pxTrooperDismountOrder(nullptr), m_uTrooperDismountIndex(0),
      m_fTrooperDismountTimer(0.0f), m_bForceRearDismount(false), m_bDismountPassengersOrdered(false),
      m_bDismountAllPending(false), m_uWheelsDestroyedFlags(0),
      m_xCollisionBox(Kelto_AVector3(0.0f, 0.0f, 0.0f), Kelto_AVector3(0.0f, 0.0f, 0.0f),
                      Kelto_Maths::IdentityAMatrix3x3),
      m_fSpeed(0.0f), m_uDestroyedContainerGuid(KELTO_GUID_UNREGISTERED), m_pxVehicleBrain(nullptr),
      m_bOwnsVehicleBrain(false)
{
    // The body is made for each new vehicle, before it is known whether loaded data will say it is
    // destroyed. ReadFromChunkStream settles that later by removing or remaking the body.
    SetupPhysics();
    for (u32 u = 0; u < uNUM_SEATS; ++u)
    {
        // The unregistered GUID marks an empty seat everywhere in this class. The two flags beside
        // it follow one passenger: ordered out first, then dismount message sent.
        m_auPassengerGuids[u] = KELTO_GUID_UNREGISTERED;
        m_abSeatDismounted[u] = false;
        m_abDismountMoveSent[u] = false;
    }
    S().xVehicles.AddToList(this, true);
}

Talmor_ServerEntity_Vehicle::~Talmor_ServerEntity_Vehicle()
{
    SetVehicleBrain(nullptr);
    // Removes the entry only if the list holds this very object under its GUID, so a vehicle that
    // is not in the list, or whose GUID now finds another object, takes nothing out.
    if (S().xVehicles.FindEntity(GetGuid(), false) == this)
        S().xVehicles.RemoveFromList(this);
}

void Talmor_ServerEntity_Vehicle::SetVehicleBrain(Talmor_VehicleBrainView* pxBrain)
{
    // Only a view that CreateBrain obtained from the world is deleted here. One handed in from
    // outside still belongs to whoever gave it, which is why the flag is reset to false after each
    // change and CreateBrain sets it itself.
    if (m_pxVehicleBrain && m_bOwnsVehicleBrain)
        Talmor_Vehicle_World::Get().DeleteBrain(m_pxVehicleBrain);
    m_pxVehicleBrain = pxBrain;
    m_bOwnsVehicleBrain = false;
}

void Talmor_ServerEntity_Vehicle::SetupPhysics()
{
    // An actor body: it moves as actors do, with the vehicle movement, and like every actor's its list of what it
    // touched fills in the frame's actor moves, before the first step's check for lists left from the last frame,
    // which passes over actors for that reason.
    Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_ACTOR);
    KELTO_ASSERT(pxBody, "Talmor_ServerEntity_Vehicle::SetupPhysics() - Physics Object Creation Failed.");
    if (!pxBody)
        return;
    SetPhysicsObject(pxBody);
    pxBody->SetCollisionProxyData(&DefaultCollisionObject());
    // Where a client runs on the host, its client vehicle's body is the one in the world and this one stays
    // disabled; this server builds no client vehicle body, so blasts, shots and contacts can only reach this one.
    pxBody->SetDisabled(false);
    pxBody->SetRotationMode(0);
    // The actor physics-object handler gives the vehicle classifications proxy kind 0.
    pxBody->SetCollisionProxy(0);
    pxBody->SetOwnerGuid(GetGuid());
    pxBody->SetPolygonFlagsToIgnore(usPOLYGON_FLAGS_TO_IGNORE);
    pxBody->SetGravityScale(fGRAVITY_SCALE);
    pxBody->SetCollisionCategory(uCOLLISION_CATEGORY);
    pxBody->SetCollideWithMask(uCOLLIDE_WITH_MASK);
    pxBody->SetInverseMass(fINVERSE_MASS);
    // The rigid body's own flags: actors slide off it and stop at it, its own moves do not test other bodies, and
    // it lists the bodies it touches (what running over reads).
    pxBody->SetUseVehicleMovement(true);
    pxBody->SetActorsSlideOff(true);
    pxBody->SetActorMoveObstacle(true);
    pxBody->SetActorMoveTestsBodies(false);
    pxBody->SetReportObjectCollisions(true);
}

void Talmor_ServerEntity_Vehicle::DestroyPhysics()
{
    // A second call finds no body and returns, so shutting down a vehicle whose destruction
    // already removed the body does no harm.
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    if (!pxBody)
        return;
    // The pose is copied out before the body is freed and written back to the entity afterwards.
    // Destroy needs this, as it places the wreck with GetPosition and GetOrientation after the
    // body has gone.
    const Kelto_Vector_3 xPosition = pxBody->GetPosition();
    const Kelto_Matrix_3x3 xOrientation = pxBody->GetOrientation();
    // Cleared before the body is freed, so that neither SetPosition below nor a later
    // GetPhysicsObject can reach the old body.
    m_pxDynamicObject = nullptr;
    Kelto_Physics_Object::Destroy(pxBody);
    SetPosition(xPosition);
    SetOrientation(xOrientation);
}

void Talmor_ServerEntity_Vehicle::PreDestructionShutdown()
{
    DestroyPhysics();
    // Whoever still has a seat entry goes with the vehicle. Each actor is unlinked first so that
    // it does not keep a parent that is about to disappear.
    for (u32 u = 0; u < uNUM_SEATS; ++u)
        if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_auPassengerGuids[u]))
        {
            pxActor->UnlinkFromParent();
            pxActor->MarkForDestruction();
        }
    Talmor_ServerEntity_PhysicalObject::PreDestructionShutdown();
}

void Talmor_ServerEntity_Vehicle::PostLoadInitialise()
{
    Talmor_ServerEntity_PhysicalObject::PostLoadInitialise();
    // A vehicle loaded as destroyed never runs Destroy, so its brain is told here what Destroy
    // would have told it.
    if (m_bIsDestroyed && m_pxVehicleBrain)
        m_pxVehicleBrain->PostDeactivation();
}

Kelto_PhysicalObject_Brain* Talmor_ServerEntity_Vehicle::CreateBrain()
{
    // An owner left from an earlier brain is replaced. The order after this follows the
    // dependencies: the owner wraps the vehicle, the AI brain takes the owner, and the adapter
    // takes the AI brain.
    delete m_pxBrainOwner;
    m_pxBrainOwner = KELTO_NEW Talmor_PhysicalObject_BrainOwner(this);
    if (!m_pxBrainOwner)
        return nullptr;
    Talmor_Brain_Vehicle* pxAIBrain = KELTO_NEW Talmor_Brain_Vehicle(m_pxBrainOwner);
    if (!pxAIBrain)
        return nullptr;
    Kelto_PhysicalObject_Brain* pxAdapter = KELTO_NEW Kelto_PhysicalObject_VeskBrain(pxAIBrain);
    if (!pxAdapter)
    {
        // No adapter took the AI brain, so it has to be freed here. m_pxAIBrain has not been set
        // yet and cannot be left pointing at it.
        delete pxAIBrain;
        return nullptr;
    }
    m_pxAIBrain = pxAIBrain;
    // A view installed earlier with SetVehicleBrain is kept and stays unowned. Only when there is
    // none does the world make one, and the vehicle then has to delete it.
    if (!m_pxVehicleBrain)
    {
        m_pxVehicleBrain = Talmor_Vehicle_World::Get().CreateBrain(*this);
        m_bOwnsVehicleBrain = m_pxVehicleBrain != nullptr;
    }
    return pxAdapter;
}

void Talmor_ServerEntity_Vehicle::DestroyBrain()
{
    // A view over the AI brain goes with it.
    const Talmor_Brain_VehicleView* pxView = dynamic_cast<const Talmor_Brain_VehicleView*>(m_pxVehicleBrain);
    // Tests that the view really looks at this AI brain. A view of another kind, or over another
    // brain, was installed from outside and survives. The matching view must go before the base
    // class destroys the brain, or it would point at freed memory.
    if (pxView && m_pxAIBrain && pxView->GetBrain() == m_pxAIBrain)
        SetVehicleBrain(nullptr);
    m_pxAIBrain = nullptr;
    Talmor_ServerEntity_PhysicalObject::DestroyBrain();
}

void Talmor_ServerEntity_Vehicle::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Talmor_ServerEntity_PhysicalObject::ApplyBlueprint(pxBlueprint);
    if (!pxBlueprint)
        return;
    SetDestructible(pxBlueprint->GetBlueprintValueBool(uDESTRUCTIBLE, false));
    // The maximum is set before the health that is copied from it, so the vehicle starts at full
    // health. Applying a blueprint to a damaged vehicle repairs it completely.
    SetMaxHealth(pxBlueprint->GetBlueprintValueFloat(uMAX_HEALTH, fDEFAULT_MAX_HEALTH));
    SetHealth(GetMaxHealth());
    m_bForceRearDismount = pxBlueprint->GetBlueprintValueBool(uFORCE_REAR_DISMOUNT, false);
}

void Talmor_ServerEntity_Vehicle::Activate()
{
    Talmor_ServerEntity_PhysicalObject::Activate();
    bool bAny = false;
    for (u32 u = 0; u < uNUM_SEATS; ++u)
        if (Kelto_Entity_Server* pxPassenger = Talmor_ServerEntity_Actor::FindByGUID(m_auPassengerGuids[u]))
        {
            // Passengers are switched on through a message handed to them directly, so they have
            // handled it before Activate returns.
            HandMessageTo(*pxPassenger, KELTO_MSG_ACTIVATE, nullptr, 0, GetGuid());
            bAny = true;
        }
    // Linking to the seats waits for Update, which does it once the client's vehicle can be found.
    if (bAny)
        m_bRelinkPassengers = true;
}

void Talmor_ServerEntity_Vehicle::Deactivate()
{
    // Passengers are switched off and unlinked, but their GUIDs stay in the seats. Activate finds
    // them again through those entries and has them linked once more.
    for (u32 u = 0; u < uNUM_SEATS; ++u)
        if (Talmor_ServerEntity_Actor* pxPassenger = Talmor_ServerEntity_Actor::FindByGUID(m_auPassengerGuids[u]))
        {
            HandMessageTo(*pxPassenger, KELTO_MSG_DEACTIVATE, nullptr, 0, GetGuid());
            pxPassenger->UnlinkFromParent();
        }
    Talmor_ServerEntity_PhysicalObject::Deactivate();
}

void Talmor_ServerEntity_Vehicle::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                           bool bTellClients)
{
    Talmor_ServerEntity_PhysicalObject::Teleport(xPosition, xOrientation, bTellClients);
    // The blocked links are those at the old place. Clearing the flag as well makes the next
    // Update block the links at the new place if the vehicle stands still.
    SwitchLinkBlocksOff();
}

// ---------------------------------------------------------------------------
// Messages

void Talmor_ServerEntity_Vehicle::HandMessageTo(Kelto_Entity& rxEntity, u16 usID, const void* pvData, u32 uSize,
                                                u32 uFromGuid)
{
    // The message does not go through the network: the entity handles it during this call, and it
    // is then freed here because no queue has taken it. Handlers must not keep the pointer.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, pvData);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(uFromGuid);
    pxMessage->SetToGuid(rxEntity.GetGuid());
    rxEntity.HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void Talmor_ServerEntity_Vehicle::SendVehicleMessage(u16 usID, const void* pvData, u32 uSize, u32 uToGuid,
                                                     bool bGuaranteed)
{
    // Carries the vehicle's own classification, unlike HandMessageTo, which passes 0. The message
    // is not freed here because SendMessage takes it on.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, GetClassification(), pvData);
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    SendMessage(pxMessage, uToGuid);
}

bool Talmor_ServerEntity_Vehicle::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // Once a wreck stands in for the vehicle, whatever is sent to the vehicle's GUID is passed on
    // to it. The vehicle still goes on to handle the message itself.
    if (m_bIsDestroyed && m_uDestroyedContainerGuid != KELTO_GUID_UNREGISTERED)
        Kelto_Network::ForwardMessage(pxMessage, m_uDestroyedContainerGuid, GetGuid(), true, false);
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_DISMOUNT_PASSENGERS:
    {
        // Only the first valid order counts. A later one is accepted but does nothing, even if it
        // names other seats.
        if (m_bDismountPassengersOrdered)
            return true;
        // The order's mask is a whole word: a shorter one orders nobody out.
        if (!pxMessage->GetConstData() || pxMessage->GetDataSize() < 4)
        {
            KELTO_LIMITED_ASSERTF(S().xShortDismount, "Dismount order of %u bytes for vehicle %u ignored",
                                  pxMessage->GetConstData() ? pxMessage->GetDataSize() : 0u, GetGuid());
            return true;
        }
        const u32 uMask = MessageU32(*pxMessage, 0);
        bool abSeats[uNUM_SEATS];
        // Bit 0 orders everybody out and bit u + 1 orders out seat u. A mask of 6 (binary 110)
        // means seats 0 and 1, and a mask of 1 means all seats.
        for (u32 u = 0; u < uNUM_SEATS; ++u)
            abSeats[u] = (uMask & 1u) != 0 || (uMask & (1u << (u + 1))) != 0;
        m_bDismountPassengersOrdered = true;
        DismountPassengers(abSeats);
        return true;
    }
    case KELTO_MSG_MOVE_START:
    case KELTO_MSG_MOVE_ABORT:
        // The server vehicle plays no moves itself. They go on to its client entities with the
        // delivery guarantee they came with.
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(),
                                      pxMessage->IsUsingGuaranteedDelivery(), false);
        return true;
    case TALMOR_MSGID_SET_TARGETING_PRIORITY:
    case TALMOR_MSGID_START_VEHICLE:
    case TALMOR_MSGID_STOP_VEHICLE:
    case TALMOR_MSGID_SHOOTATTARGET:
    case TALMOR_MSGID_FIRE_TANK_GUN:
    case TALMOR_MSGID_STOP_AT_NODE:
    case TALMOR_MSGID_SET_VEHICLE_MAX_SPEED:
    case TALMOR_MSGID_VEHICLE_FORCE_LINK_TO_TAKE:
    case TALMOR_MSGID_VEHICLE_CAN_STOP:
    case TALMOR_MSGID_VEHICLE_CANT_STOP:
        // These orders are for the brain alone. Without one they are dropped, yet still reported
        // as handled, so the base class does not see them.
        if (m_pxVehicleBrain)
            m_pxVehicleBrain->PostMessage(pxMessage);
        return true;
    default:
        return Talmor_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Frame update

void Talmor_ServerEntity_Vehicle::SwitchLinkBlocksOff()
{
    m_bWaypointLinksBlocked = false;
    SetLinksBlocked(false);
}

void Talmor_ServerEntity_Vehicle::BlockLinksUnder()
{
    // The calculation is set up here only if nobody has done so, and shut down only in that case.
    // Code that set it up for a larger job therefore finds it still running.
    SetBlocksWaypointLinks(true);
    const bool bWereInitialised = AreLinkBlockCalculationsInitialised();
    if (!bWereInitialised)
        InitialiseLinkBlockCalculations();
    CalculateWaypointLinkBlocks();
    SetLinksBlocked(true);
    if (!bWereInitialised)
        ShutdownLinkBlockCalculations();
}

void Talmor_ServerEntity_Vehicle::Update()
{
    // The order below matters: passengers are linked again before dismounts are handled, and the
    // collision box is renewed before the run-over test reads it.
    Talmor_ServerEntity_PhysicalObject::Update();
    if (!m_bIsDestroyed)
    {
        // Either sign of movement is enough. A vehicle with speed 0 whose mode is not yet the
        // stopped one still leaves the links open.
        const bool bMoving = m_fSpeed != 0.0f || m_eMovementMode != MOVEMENT_MODE_STOPPED;
        if (bMoving)
        {
            if (m_bWaypointLinksBlocked)
                SwitchLinkBlocksOff();
        }
        else if (!m_bWaypointLinksBlocked)
        {
            // Set so that the costly calculation runs once for each stop and not on every frame.
            // Driving off or a teleport clears it.
            m_bWaypointLinksBlocked = true;
            BlockLinksUnder();
        }
    }
    // The flag stays set until the client vehicle exists, so the linking is tried again on later
    // frames and not lost.
    if (m_bRelinkPassengers && Talmor_ClientEntity_Vehicle::FindByGUID(GetGuid()))
    {
        for (u32 u = 0; u < uNUM_SEATS; ++u)
            if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_auPassengerGuids[u]))
                AttachPassengerToSeat(*pxActor, u);
        m_bRelinkPassengers = false;
    }
    if (!m_bIsDestroyed)
    {
        // Only these two kinds have a stepwise dismount here. The truck runs two at once: the cab
        // seats 0 and 1, and the troopers behind them.
        if (GetClassification() == TALMOR_ENTITYCLASS_TRUCK)
        {
            UpdateCabDismount();
            UpdateTrooperDismount();
        }
        else if (GetClassification() == TALMOR_ENTITYCLASS_PASSENGERCAR)
            UpdateCarDismount();
    }
    // Set by a loaded dismount order. DismountPassengers passes over seats it has already marked,
    // so repeating it on each frame only reaches those it could not serve before.
    if (m_bDismountAllPending)
        DismountAllPassengers();
    UpdateCollisionBox();
    ApplyRunOverDamage();
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        // The body follows the entity.
        pxBody->SetOrientation(GetOrientation(), false);
        pxBody->SetPosition(GetPosition());
    }
}

void Talmor_ServerEntity_Vehicle::UpdateCollisionBox()
{
    // The body's current shape gives the size. Without a body or a shape the default box is used.
    Kelto_Bounding_Box xBox = s_xDefaultBox;
    if (const Kelto_Physics_Object* pxBody = GetPhysicsObject())
        if (const Kelto_CollisionObject* pxProxy = pxBody->GetCollisionProxyData())
            xBox = pxProxy->GetBoundingBox();
    const Kelto_Vector_3 xSize = xBox.GetSize();
    // Width and height grow by 30 percent, but the length does not. The default box of 8.6 by 4.8
    // by 8.6 gives half extents of 5.59, 3.12 and 4.3.
    const f32 fHalfX = xSize.x * 1.3f * 0.5f;
    const f32 fHalfY = xSize.y * 1.3f * 0.5f;
    const f32 fLength = xSize.z;
    const Kelto_Matrix_3x3 xOrientation = GetOrientation();
    Kelto_Vector_3 xForward = xOrientation.GetColumn2();
    const f32 fForward = xForward.Magnitude();
    if (fForward > 0.0f)
        xForward = xForward * (1.0f / fForward);
    // In this mode the box grows at the front only. An extension E adds E / 2 to the half length
    // and moves the centre E / 2 forward, while the back end stays where it is.
    const f32 fExtension = m_eMovementMode == MOVEMENT_MODE_LONG_BOX ? fMODE_4_BOX_EXTENSION : 0.0f;
    const Kelto_Vector_3 xPosition = GetPosition();
    const Kelto_Vector_3 xBack = xPosition - xForward * (fLength * 0.5f);
    const Kelto_Vector_3 xFront = xPosition + xForward * (fLength * 0.5f + fExtension);
    const Kelto_Vector_3 xCentre = (xBack + xFront) * 0.5f;
    const f32 fHalfZ = (xFront - xBack).Magnitude() * 0.5f;
    m_xCollisionBox = Kelto_OBB(Kelto_AVector3(fHalfX, fHalfY, fHalfZ), Kelto_AVector3(xCentre),
                                Kelto_AMatrix3x3(xOrientation));
}

void Talmor_ServerEntity_Vehicle::ApplyRunOverDamage()
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    const Kelto_Physics_Object* pxBody = GetPhysicsObject();
    // A vehicle without a brain, or slower than the minimum speed, hurts nobody by touching them.
    // The speed test also keeps parked vehicles from harming actors that lean on them.
    if (!m_pxVehicleBrain || !pxBlueprint || m_bIsDestroyed || !pxBody || !pxBody->GetCollisionProxyData() ||
        m_fSpeed < fRUN_OVER_MIN_SPEED)
        return;
    std::vector<u32> auTouching;
    Talmor_Vehicle_World::Get().GetTouchingEntities(*this, auTouching);
    if (auTouching.empty())
        return;
    f32 fReference = pxBlueprint->GetBlueprintValueFloat(uRUN_OVER_REFERENCE_SPEED, fDEFAULT_RUN_OVER_REFERENCE_SPEED);
    // Written as a negated comparison so that a value that is not a number is caught as well as
    // zero and negative ones.
    if (!(fReference > 0.0f))
    {
        // The damage divides by it: a blueprint without a sensible one gets the usual one.
        KELTO_LIMITED_ASSERTF(S().xReferenceSpeed, "Vehicle %u has run-over reference speed %f; %f used", GetGuid(),
                              static_cast<double>(fReference), static_cast<double>(fDEFAULT_RUN_OVER_REFERENCE_SPEED));
        fReference = fDEFAULT_RUN_OVER_REFERENCE_SPEED;
    }
    const Kelto_Matrix_3x3 xOrientation = GetOrientation();
    Kelto_Vector_3 xForward = xOrientation.GetColumn2();
    if (xForward.Magnitude() > 0.0f)
        xForward = xForward * (1.0f / xForward.Magnitude());
    const f32 fHalfX = m_xCollisionBox.GetHalfExtentX();
    const f32 fHalfZ = m_xCollisionBox.GetHalfExtentZ();
    // Gives the cosine between the forward axis and the direction to a corner of the box. Cosines
    // of contact directions can then be compared with it without working out angles. For an
    // unrotated vehicle with the default box it is 4.3 / 7.05, about 0.61, at the front and -0.61
    // at the rear.
    auto Corner = [&](f32 fZ) {
        Kelto_Vector_3 xCorner(fHalfX, 0.0f, fZ);
        if (xCorner.Magnitude() > 0.0f)
            xCorner = xCorner * (1.0f / xCorner.Magnitude());
        return (xCorner * xOrientation).Dot(xForward);
    };
    const f32 fFront = Corner(fHalfZ);
    const f32 fRear = Corner(-fHalfZ);
    const Kelto_Vector_3 xPosition = GetPosition();
    for (u32 uGuid : auTouching)
    {
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
        // Objects that are not actors are passed over, and so are actors linked to this vehicle,
        // since passengers touch it all the time.
        if (!pxActor || pxActor->GetParentGuid() == GetGuid())
            continue;
        Kelto_Vector_3 d = pxActor->GetPosition() - xPosition;
        if (d.Magnitude() > 0.0f)
            d = d * (1.0f / d.Magnitude());
        const f32 a = d.Dot(xForward);
        // The actor is behind the line to the rear corners, so the vehicle is moving away from it.
        // With the limits of 0.61 and -0.61, a value of 0.8 is a frontal hit, 0 a side hit, and
        // -0.7 is left out.
        if (a < fRear)
            continue;
        Talmor_PhysicalObject_DamageRequest xRequest;
        xRequest.m_uAttackerGuid = GetGuid();
        xRequest.m_uVictimGuid = uGuid;
        pxActor->GetTargetPoint(xRequest.m_xHitPosition);
        xRequest.m_xDirection = d;
        xRequest.m_xSecondVector = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        xRequest.m_fImpulse = 5.0f;
        xRequest.m_fTime = Kelto_Timers::GetGameTime();
        const bool bFront = a >= fFront;
        // Never below 1. With a reference of 10, a speed of 25 gives 2.5, while a speed of 6
        // counts as 10 and gives 1.
        const f32 fSpeedFactor = (m_fSpeed > fReference ? m_fSpeed : fReference) / fReference;
        // A frontal hit uses a fixed amount and is also passed as a forced kill. A side hit takes
        // a share of the actor's maximum health, so strong and weak actors lose the same
        // proportion.
        xRequest.m_fAmount =
            bFront ? fRUN_OVER_FRONT_DAMAGE : fSpeedFactor * pxActor->GetMaxHealth() * fRUN_OVER_SIDE_FRACTION;
        pxActor->ApplyDamage(xRequest, bFront, false);
    }
}

// ---------------------------------------------------------------------------
// Seats

const Kelto_Blueprint* Talmor_ServerEntity_Vehicle::GetSeatSetBlueprint() const
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return nullptr;
    // Seats are found in two steps: the vehicle's blueprint names a seat set, and the set names
    // one blueprint for each seat. A hash of 0 at either step means there is none.
    const u32 uSeatSet = pxBlueprint->GetBlueprintValueHash(uSEAT_SET, 0);
    return uSeatSet ? Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uSeatSet) : nullptr;
}

const Kelto_Blueprint* Talmor_ServerEntity_Vehicle::GetSeatBlueprint(u32 uSeat) const
{
    const Kelto_Blueprint* pxSeatSet = GetSeatSetBlueprint();
    if (!pxSeatSet || uSeat >= uNUM_SEATS)
        return nullptr;
    // The keys of the seats follow each other, so seat 3 is read from uSEAT_BASE + 3.
    const u32 uSeatHash = pxSeatSet->GetBlueprintValueHash(uSEAT_BASE + uSeat, 0);
    return uSeatHash ? Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uSeatHash) : nullptr;
}

bool Talmor_ServerEntity_Vehicle::IsPassenger(u32 uGuid)
{
    // Empty seats hold this value, so without the test any vehicle with a free seat would claim it
    // as a passenger.
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return false;
    for (u32 u = 0; u < uNUM_SEATS; ++u)
        if (m_auPassengerGuids[u] == uGuid)
            return true;
    return false;
}

u32 Talmor_ServerEntity_Vehicle::GetPassengerCount()
{
    // Counts seats that have an entry. Passengers who are dead, or who were released but not yet
    // removed, are included.
    u32 uCount = 0;
    for (u32 u = 0; u < uNUM_SEATS; ++u)
        if (m_auPassengerGuids[u] != KELTO_GUID_UNREGISTERED)
            ++uCount;
    return uCount;
}

Kelto_CollisionObject* Talmor_ServerEntity_Vehicle::GetCollisionDescriptor()
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return nullptr;
    return Talmor_Vehicle_World::Get().GetCollisionProxyData(pxBlueprint->GetBlueprintValueHash(uCOLLISION_DESCRIPTOR, 0));
}

void Talmor_ServerEntity_Vehicle::SendIdleMove(Talmor_ServerEntity_Actor& rxActor, u32 uIdleAnim, bool bTrooper,
                                               u32 uFromGuid)
{
    // Zeroed first because bytes 4 to 7 are not written below. The rest is the move's hash at 0,
    // the animation at 8, the vehicle at 12 and the trooper flag at 16.
    u8 aucData[uPASSENGER_IDLE_MOVE_SIZE] = {};
    Kelto_Endian_StoreLE32(aucData, GetPassengerIdleMoveHash());
    Kelto_Endian_StoreLE32(aucData + 8, uIdleAnim);
    Kelto_Endian_StoreLE32(aucData + 12, GetGuid());
    Kelto_Endian_StoreLE32(aucData + 16, bTrooper ? 1u : 0u);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, sizeof(aucData), 0, aucData);
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(true);
    pxMessage->SetFromGuid(uFromGuid);
    pxMessage->SetToGuid(rxActor.GetGuid());
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Talmor_ServerEntity_Vehicle::SeatLivingPassenger(Talmor_ServerEntity_Actor& rxActor, const Kelto_Blueprint& xSeat,
                                                      u32 uSeat)
{
    const u32 uIdle = xSeat.GetBlueprintValueHash(uSEAT_IDLE_ANIM, 0);
    if (!uIdle)
        return;
    u8 aucPaused[uSET_PAUSED_SIZE] = {};
    // The flag is the byte at offset 4, and the first four bytes stay 0. The actor handles the
    // pause at once, before the idle move is even sent.
    aucPaused[4] = 1;
    HandMessageTo(rxActor, KELTO_MSG_VESK_SET_PAUSED, aucPaused, sizeof(aucPaused), GetGuid());
    // Seats 0 and 1 are the truck's cab, so only those after them count as troopers.
    SendIdleMove(rxActor, uIdle, GetClassification() == TALMOR_ENTITYCLASS_TRUCK && uSeat > 1, GetGuid());
}

void Talmor_ServerEntity_Vehicle::SeatDeadPassenger(Talmor_ServerEntity_Actor& rxActor, const Kelto_Blueprint& xSeat)
{
    // The server actor keeps no special-death flags: the plain death idle is the one.
    const u32 uDeathIdle = xSeat.GetBlueprintValueHash(uSEAT_DEATH_IDLE_ANIM, 0);
    if (!uDeathIdle)
        return;
    u8 aucData[uDEATH_IDLE_MOVE_SIZE] = {};
    Kelto_Endian_StoreLE32(aucData, GetDeathIdleMoveHash());
    // The animation is the last word of the record, and whatever lies between it and the move's
    // hash stays 0.
    Kelto_Endian_StoreLE32(aucData + uDEATH_IDLE_MOVE_SIZE - 4, uDeathIdle);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, sizeof(aucData), 0, aucData);
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(true);
    // Sent in the dead actor's name to its client entities, while the living passenger's idle move
    // goes to the actor itself.
    pxMessage->SetFromGuid(rxActor.GetGuid());
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    Kelto_Network::SendMessage(pxMessage, true, true);
    // A passenger that died one of the actor's two vehicle-stopping deaths would stop the vehicle here
    // (TALMOR_MSGID_STOP_VEHICLE, sent from code, to the vehicle's parent), and a special death would take the
    // idles 0x447D7A86 + 0..3; no actor record defines those deaths, so neither happens.
}

void Talmor_ServerEntity_Vehicle::CreateAndAddPassenger(u32 uActorGuid, u32 uSeatBlueprintHash, u32 uSeat)
{
    const Kelto_Blueprint* pxSeat = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uSeatBlueprintHash);
    if (!pxSeat || uSeat >= uNUM_SEATS)
        return;
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    KELTO_ASSERT(pxActor, "CreateAndAddPassenger() - Failed to find Passenger Actor.");
    if (!pxActor)
        return;
    const u32 uMarker = pxSeat->GetBlueprintValueHash(uSEAT_MARKER, 0);
    pxActor->LinkToParent(GetGuid(), uMarker, true);
    pxActor->SetPosition(GetPosition());
    pxActor->SetOrientation(GetOrientation());
    if (!Talmor_Vehicle_World::Get().FindMarker(*this, uMarker, nullptr))
        return;
    // Recorded before the idle move is sent, so the seat already has its owner when messages about
    // the actor go out.
    m_auPassengerGuids[uSeat] = uActorGuid;
    pxActor->SetVehicleGuid(GetGuid());
    if (pxActor->IsDead())
        SeatDeadPassenger(*pxActor, *pxSeat);
    else
        SeatLivingPassenger(*pxActor, *pxSeat, uSeat);
}

void Talmor_ServerEntity_Vehicle::AttachPassengerToSeat(Talmor_ServerEntity_Actor& rxActor, u32 uSeat)
{
    const Kelto_Blueprint* pxSeat = GetSeatBlueprint(uSeat);
    if (!pxSeat)
        return;
    // Repeats the linking for a passenger who already has a seat entry. The entry and the dismount
    // flags are left as they are.
    rxActor.LinkToParent(GetGuid(), pxSeat->GetBlueprintValueHash(uSEAT_MARKER, 0), true);
    rxActor.SetPosition(GetPosition());
    rxActor.SetOrientation(GetOrientation());
    if (const u32 uIdle = pxSeat->GetBlueprintValueHash(uSEAT_IDLE_ANIM, 0))
        SendIdleMove(rxActor, uIdle, GetClassification() == TALMOR_ENTITYCLASS_TRUCK && uSeat != 0, rxActor.GetGuid());
}

void Talmor_ServerEntity_Vehicle::RemovePassenger(u32 uGuid)
{
    // Without this test the unregistered GUID would match the first empty seat and report a
    // passenger as removed.
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return;
    for (u32 u = 0; u < uNUM_SEATS; ++u)
        if (m_auPassengerGuids[u] == uGuid)
        {
            m_auPassengerGuids[u] = KELTO_GUID_UNREGISTERED;
            // The flags belong to the passenger who left. If they stayed set, the next one in this
            // seat would count as already ordered out.
            m_abSeatDismounted[u] = false;
            m_abDismountMoveSent[u] = false;
            OnPassengerRemoved(uGuid);
            return;
        }
}

void Talmor_ServerEntity_Vehicle::ReleasePassenger(u32, Talmor_ServerEntity_Actor& rxActor)
{
    // The seat keeps its GUID here. The dismount steps still need it to address the message that
    // follows the release.
    OnPassengerRemoved(rxActor.GetGuid());
    rxActor.ClearControlModes();
    rxActor.UnlinkFromParent();
    if (Kelto_Physics_Object* pxBody = rxActor.GetPhysicsObject())
        pxBody->SetNoCollisionHandle(GetPhysicsObjectHandle());
}

void Talmor_ServerEntity_Vehicle::DismountAllPassengers()
{
    bool abSeats[uNUM_SEATS];
    for (u32 u = 0; u < uNUM_SEATS; ++u)
        abSeats[u] = true;
    DismountPassengers(abSeats);
}

void Talmor_ServerEntity_Vehicle::DismountPassengers(const bool abSeats[uNUM_SEATS])
{
    if (!GetSeatSetBlueprint())
        return;
    const bool bTruck = GetClassification() == TALMOR_ENTITYCLASS_TRUCK;
    for (u32 u = 0; u < uNUM_SEATS; ++u)
    {
        // Empty seats and seats marked earlier are passed over, which lets this run repeatedly
        // without releasing anyone twice.
        if (!abSeats[u] || m_auPassengerGuids[u] == KELTO_GUID_UNREGISTERED || m_abSeatDismounted[u])
            continue;
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_auPassengerGuids[u]);
        // The dead stay in their seats. The comparison also turns down a health that is not a
        // number.
        if (!pxActor || !(pxActor->GetHealth() > 0.0f))
            continue;
        const Kelto_Blueprint* pxSeat = GetSeatBlueprint(u);
        if (!pxSeat)
            continue;
        const u32 uMarker = pxSeat->GetBlueprintValueHash(uSEAT_DISMOUNT_MARKER, 0);
        if (!uMarker || !Talmor_Vehicle_World::Get().FindMarker(*this, uMarker, nullptr))
            continue;
        // The truck's troopers stay linked until their turn in the trooper sequence.
        if (!(bTruck && u >= 2))
            ReleasePassenger(u, *pxActor);
        // Only marks the seat. The message that makes the actor climb out is sent by the dismount
        // steps in Update.
        m_abSeatDismounted[u] = true;
    }
}

bool Talmor_ServerEntity_Vehicle::CanPassengerStartDismount(u32 uGuid)
{
    // Reads the client actor in this process, as that is the one playing the moves. While there is
    // none the answer is no, and the callers ask again on the next frame.
    Talmor_ClientEntity_Actor* pxClient = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    if (!pxClient || !pxClient->GetMovementSystem() || !(pxClient->GetHealth() > 0.0f))
        return false;
    const Kelto_Move* pxMove = pxClient->GetMovementSystem()->GetCurrentMove();
    // An actor with no move at all may start. One already playing the dismount may not, or it
    // would begin again.
    return !pxMove || pxMove->GetHash() != Talmor_ServerEntity_Actor::uMOVE_VEHICLE_PASSENGER_DISMOUNT;
}

bool Talmor_ServerEntity_Vehicle::HandTargetToPassenger(u32 uGuid)
{
    if (!m_pxVehicleBrain)
        return false;
    const u32 uTarget = m_pxVehicleBrain->GetTargetGuid();
    // With no target to pass on the answer is false, and the passenger leaves unalerted.
    if (uTarget == KELTO_GUID_UNREGISTERED)
        return false;
    return Talmor_Vehicle_World::Get().AddTargetToPassenger(uGuid, uTarget);
}

void Talmor_ServerEntity_Vehicle::UpdateCabDismount()
{
    for (u32 u = 0; u < 2; ++u)
    {
        const u32 uGuid = m_auPassengerGuids[u];
        // Three conditions have to hold: the seat was ordered out, it still has a passenger, and
        // no message has been sent for it. Skipped seats are looked at again on the next frame.
        if (!m_abSeatDismounted[u] || uGuid == KELTO_GUID_UNREGISTERED || m_abDismountMoveSent[u])
            continue;
        if (!CanPassengerStartDismount(uGuid))
            continue;
        const Kelto_Blueprint* pxSeat = GetSeatBlueprint(u);
        if (!pxSeat || !pxSeat->GetBlueprintValueHash(uSEAT_DISMOUNT_MARKER, 0))
            continue;
        const u32 uPlain = pxSeat->GetBlueprintValueHash(uSEAT_DISMOUNT_ANIM, 0);
        const u32 uAlerted = pxSeat->GetBlueprintValueHash(uSEAT_DISMOUNT_ALERTED_ANIM, 0);
        // Both animations must exist before the target is handed over, as the choice between them
        // follows from that.
        if (!uPlain || !uAlerted)
            continue;
        const bool bTarget = HandTargetToPassenger(uGuid);
        u8 aucData[4];
        Kelto_Endian_StoreLE32(aucData, bTarget ? uAlerted : uPlain);
        SendVehicleMessage(TALMOR_MSGID_PASSENGER_DISMOUNT, aucData, sizeof(aucData), uGuid);
        if (u == 0)
            OpenDriverDoor(bTarget);
        else
            OpenPassengerDoor(bTarget);
        // Set last, after the message and the door, so a seat that dropped out at an earlier check
        // is tried again.
        m_abDismountMoveSent[u] = true;
    }
}

void Talmor_ServerEntity_Vehicle::UpdateCarDismount()
{
    // One row for each seat, passed on to OpenDoor. The first flag is true for seats 0 and 2, the
    // second for seats 2 and 3, so each seat has its own combination.
    static const bool s_abSides[4][2] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (u32 u = 0; u < 4; ++u)
    {
        const u32 uGuid = m_auPassengerGuids[u];
        if (!m_abSeatDismounted[u] || uGuid == KELTO_GUID_UNREGISTERED || m_abDismountMoveSent[u])
            continue;
        if (!CanPassengerStartDismount(uGuid))
            continue;
        const Kelto_Blueprint* pxSeat = GetSeatBlueprint(u);
        if (!pxSeat || !pxSeat->GetBlueprintValueHash(uSEAT_DISMOUNT_MARKER, 0))
            continue;
        const u32 uPlain = pxSeat->GetBlueprintValueHash(uSEAT_DISMOUNT_ANIM, 0);
        if (!uPlain)
            continue;
        // The car has only the plain animation, so the target changes nothing but the way the door
        // opens.
        const bool bTarget = HandTargetToPassenger(uGuid);
        u8 aucData[4];
        Kelto_Endian_StoreLE32(aucData, uPlain);
        SendVehicleMessage(TALMOR_MSGID_PASSENGER_DISMOUNT, aucData, sizeof(aucData), uGuid);
        OpenDoor(bTarget, s_abSides[u][0], s_abSides[u][1]);
        m_abDismountMoveSent[u] = true;
    }
}

bool Talmor_ServerEntity_Vehicle::SendTrooperOut(u32 uSeat, u32 uKind)
{
    const Kelto_Blueprint* pxSeat = GetSeatBlueprint(uSeat);
    if (!pxSeat)
        return false;
    auto Hash = [pxSeat](u32 uKey) { return pxSeat->GetBlueprintValueHash(uKey, 0); };
    if (uKind == 0)
    {
        u8 aucData[24];
        // Six animation hashes, four bytes each, fill the 24 bytes. The third and fourth are drawn
        // at random so that troopers leaving one after another do not all move alike.
        const u32 auWords[6] = {Hash(uSEAT_REAR_ANIM_0),
                                Hash(uSEAT_REAR_ANIM_1),
                                Hash(uSEAT_REAR_ANIM_2_BASE + static_cast<u32>(Kelto_Random::GetIntInRange(0, 1))),
                                Hash(uSEAT_TROOPER_ANIM_BASE + static_cast<u32>(Kelto_Random::GetIntInRange(0, 6))),
                                Hash(uSEAT_REAR_ANIM_4),
                                Hash(uSEAT_REAR_ANIM_5)};
        for (u32 u = 0; u < 6; ++u)
            Kelto_Endian_StoreLE32(aucData + 4 * u, auWords[u]);
        SendVehicleMessage(TALMOR_MSGID_TROOPER_DISMOUNT_BACK, aucData, sizeof(aucData), m_auPassengerGuids[uSeat], false);
        return true;
    }
    // Kinds 1 and 3 share one set of side animations, and 2 and 4 the other. The third word has to
    // match the set: the seat's dismount marker for the first, the end entry of set B for the
    // second.
    const bool bFirstSet = uKind == 1 || uKind == 3;
    u8 aucData[12];
    const u32 uFirst = bFirstSet ? Hash(uSEAT_SIDE_A_BASE + static_cast<u32>(Kelto_Random::GetIntInRange(0, 2)))
                                 : Hash(uSEAT_SIDE_B_BASE + static_cast<u32>(Kelto_Random::GetIntInRange(0, 1)));
    const u32 uSecond = Hash(uSEAT_TROOPER_ANIM_BASE + static_cast<u32>(Kelto_Random::GetIntInRange(0, 6)));
    const u32 uThird = bFirstSet ? Hash(uSEAT_DISMOUNT_MARKER) : Hash(uSEAT_SIDE_B_END);
    Kelto_Endian_StoreLE32(aucData, uFirst);
    Kelto_Endian_StoreLE32(aucData + 4, uSecond);
    Kelto_Endian_StoreLE32(aucData + 8, uThird);
    SendVehicleMessage(TALMOR_MSGID_TROOPER_DISMOUNT_SIDE, aucData, sizeof(aucData), m_auPassengerGuids[uSeat], false);
    return true;
}

void Talmor_ServerEntity_Vehicle::UpdateTrooperDismount()
{
    if (!m_bTrooperDismountStarted)
    {
        bool bAny = false;
        // Troopers sit in seat 2 and above. The sequence starts once any of them has been ordered
        // out, and the table chosen then is kept until the end.
        for (u32 u = 2; u < uNUM_SEATS; ++u)
            bAny = bAny || m_abSeatDismounted[u];
        if (!bAny)
            return;
        u32 uTable = ORDER_REAR_ONLY;
        if (m_pxVehicleBrain && m_pxVehicleBrain->GetTargetGuid() != KELTO_GUID_UNREGISTERED && !m_bForceRearDismount)
        {
            const Kelto_Vector_3 xAxis = GetOrientation().GetColumn0();
            // Compares the two positions along the vehicle's sideways axis. With the axis (1, 0,
            // 0), the vehicle at x = 10 and the target at x = 4, 10 > 4 puts the target on the
            // negative side and picks one of the A orders.
            const bool bNegativeSide = xAxis.Dot(GetPosition()) > xAxis.Dot(m_pxVehicleBrain->GetTargetPosition());
            // An even chance between the two orders for that side, so trucks do not all empty in
            // the same way.
            const bool bFirst = Kelto_Random::GetFloatInRange(0.0f, 1.0f) > 0.5f;
            uTable = bNegativeSide ? (bFirst ? ORDER_A1 : ORDER_A2) : (bFirst ? ORDER_B1 : ORDER_B2);
        }
        m_pxTrooperDismountOrder = GetTrooperDismountOrder(uTable);
        m_bTrooperDismountStarted = true;
    }
    if (!m_pxTrooperDismountOrder)
        return;
    const u32 uLast = uNUM_DISMOUNT_ORDER_ENTRIES - 1;
    bool bAdvanced = false;
    // An empty seat is passed over without waiting for the timer, one entry each frame. bAdvanced
    // keeps the timer step below from moving on a second time in the same frame.
    if (m_auPassengerGuids[m_pxTrooperDismountOrder[m_uTrooperDismountIndex].m_uSeat] == KELTO_GUID_UNREGISTERED)
    {
        if (m_uTrooperDismountIndex < uLast)
            ++m_uTrooperDismountIndex;
        bAdvanced = true;
    }
    // The timer is 0 until the first trooper has gone, which lets that one leave at once.
    // Afterwards it counts down, and the index moves on when it has dropped below zero.
    if (m_fTrooperDismountTimer != 0.0f)
    {
        if (m_fTrooperDismountTimer < 0.0f && !bAdvanced)
        {
            if (m_uTrooperDismountIndex < uLast)
                ++m_uTrooperDismountIndex;
            else
                m_fTrooperDismountTimer = Kelto_Random::GetFloatInRange(0.2f, 0.5f) + 0.8f;
        }
        // Scaled with game time, so the troopers' spacing slows down together with everything
        // else.
        m_fTrooperDismountTimer -= Kelto_Timers::GetFrameTime() * Kelto_Timers::GetGameTimeScale();
    }
    const Talmor_TrooperDismountEntry& xEntry = m_pxTrooperDismountOrder[m_uTrooperDismountIndex];
    const u32 uSeat = xEntry.m_uSeat;
    const u32 uGuid = m_auPassengerGuids[uSeat];
    if (m_fTrooperDismountTimer > 0.0f || !m_abSeatDismounted[uSeat] || uGuid == KELTO_GUID_UNREGISTERED ||
        m_abDismountMoveSent[uSeat])
        return;
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    if (!pxActor || !(pxActor->GetHealth() > 0.0f))
        return;
    // Troopers in the truck were only marked by DismountPassengers. This is where they are
    // unlinked, when their turn has come.
    ReleasePassenger(uSeat, *pxActor);
    if (!CanPassengerStartDismount(uGuid))
        return;
    HandTargetToPassenger(uGuid);
    if (!SendTrooperOut(uSeat, xEntry.m_uKind))
        return;
    m_abDismountMoveSent[uSeat] = true;
    // The wait depends on how the next trooper leaves: 1.0 to 1.4 before kind 1 or 3, otherwise
    // 0.6 to 1.5. After the last entry the last one is looked at again, so the index stays inside
    // the table.
    const u32 uNext = m_uTrooperDismountIndex < uLast ? m_uTrooperDismountIndex + 1 : uLast;
    const u32 uNextKind = m_pxTrooperDismountOrder[uNext].m_uKind;
    m_fTrooperDismountTimer = (uNextKind == 1 || uNextKind == 3) ? Kelto_Random::GetFloatInRange(1.0f, 1.4f)
                                                                 : Kelto_Random::GetFloatInRange(0.6f, 1.5f);
}

bool Talmor_ServerEntity_Vehicle::GetGroundPosition(Kelto_Vector_3& rxPosition)
{
    Kelto_Vector_3 xFrom = GetPosition();
    // Moves the start up, as y points down. A vehicle whose origin lies on the ground would
    // otherwise begin the query at the surface itself: from y = 10 it starts at 9.5 and meets the
    // ground after 0.5.
    xFrom.y -= 0.5f;
    return Talmor_Vehicle_World::Get().QueryGround(xFrom, rxPosition);
}

// ---------------------------------------------------------------------------
// Damage and destruction

void Talmor_ServerEntity_Vehicle::KillPassengers(const Talmor_PhysicalObject_DamageRequest& xDamage)
{
    for (u32 u = 0; u < uNUM_SEATS; ++u)
    {
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_auPassengerGuids[u]);
        if (!pxActor)
            continue;
        // Makes sure that a passenger protected from damage so far can die with the vehicle.
        pxActor->SetDestructible(true);
        // Sent before the damage, so the message about the exploding vehicle goes out ahead of
        // anything the death sends.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_IS_INSIDE_EXPLODING_VEHICLE, 0, 0);
        if (pxMessage)
        {
            pxMessage->SetGuaranteedDelivery(true);
            pxMessage->SetFromGuid(pxActor->GetGuid());
            pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
            Kelto_Network::SendMessage(pxMessage, true, true);
        }
        Talmor_PhysicalObject_DamageRequest xKill;
        // The attacker and instigator of the vehicle's damage are carried over, so the passengers'
        // deaths are put down to the same source.
        xKill.m_uAttackerGuid = xDamage.m_uAttackerGuid;
        xKill.m_uInstigatorGuid = xDamage.m_uInstigatorGuid;
        xKill.m_uVictimGuid = pxActor->GetGuid();
        xKill.m_fAmount = fPASSENGER_KILL_DAMAGE;
        xKill.m_fTime = Kelto_Timers::GetGameTime();
        xKill.m_xHitPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        xKill.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        xKill.m_xSecondVector = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
        xKill.m_fImpulse = 0.0f;
        pxActor->ApplyDamage(xKill, true, false);
    }
}

void Talmor_ServerEntity_Vehicle::ApplyDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill,
                                              bool bUnused)
{
    // Blasts and shots may still arrive in the frame of the destruction. They must not destroy the
    // vehicle twice.
    if (m_bIsDestroyed)
        return;
    Talmor_ServerEntity_PhysicalObject* pxAttacker = FindGameObject(xRequest.m_uAttackerGuid);
    // Damage from the vehicle's own side is ignored, even when a kill is forced. An attacker that
    // cannot be found has no side, and its damage counts.
    if (pxAttacker && pxAttacker->GetAllegiance() == GetAllegiance())
        return;
    // The health must be greater than the damage for the vehicle to survive. With 100 health,
    // damage of 99 leaves 1, while damage of 100 destroys it.
    if (GetHealth() > xRequest.m_fAmount && !bForceKill)
    {
        Talmor_ServerEntity_PhysicalObject::ApplyDamage(xRequest, false, bUnused);
        if (pxAttacker && m_pxVehicleBrain)
        {
            const Kelto_Vector_3 xOffset = pxAttacker->GetPosition() - GetPosition();
            const f32 fDistance = xOffset.Magnitude();
            // An attacker at the vehicle's own position would give a division by zero, so the zero
            // offset is passed on as it is.
            const Kelto_Vector_3 xDirection = fDistance > 0.0f ? xOffset * (1.0f / fDistance) : xOffset;
            m_pxVehicleBrain->LearnOfAttacker(pxAttacker->GetGuid(), pxAttacker->GetClassification(),
                                              pxAttacker->GetPosition(), xDirection, fDistance);
        }
        return;
    }
    bool bViaFuelCap = false;
    u32 uFuelCap = 0;
    // A hit part of 0 or -1 names no part.
    const u32 uPart = static_cast<u32>(xRequest.m_iHitPart);
    if (xRequest.m_iHitPart != 0 && xRequest.m_iHitPart != -1)
        for (u32 u = 0; u < GetNumFuelCaps(); ++u)
            if (GetFuelCapPartKey(u) == uPart)
            {
                bViaFuelCap = true;
                uFuelCap = u;
            }
    Destroy(xRequest, bViaFuelCap, uFuelCap);
}

void Talmor_ServerEntity_Vehicle::Destroy(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bViaFuelCap,
                                          u32 uFuelCap)
{
    // Set before anything else. The steps below damage passengers and fire events, and any damage
    // that comes back to the vehicle from them stops at the check in ApplyDamage.
    m_bIsDestroyed = true;
    KillPassengers(xRequest);
    DetachInitialPassengers();
    if (bViaFuelCap)
    {
        // The cap's index, the attacker and the instigator, four bytes each. The other message
        // carries the hit position in place of the index.
        u8 aucData[uDESTROY_VIA_FUELCAP_SIZE];
        Kelto_Endian_StoreLE32(aucData, uFuelCap);
        Kelto_Endian_StoreLE32(aucData + 4, xRequest.m_uAttackerGuid);
        Kelto_Endian_StoreLE32(aucData + 8, xRequest.m_uInstigatorGuid);
        SendVehicleMessage(TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP, aucData, sizeof(aucData),
                           KELTO_GUID_MY_CLIENT_ENTITIES);
    }
    else
    {
        u8 aucData[uDESTROY_VIA_EXPLOSIVE_SIZE];
        Kelto_Endian_StoreLEF32(aucData, xRequest.m_xHitPosition.x);
        Kelto_Endian_StoreLEF32(aucData + 4, xRequest.m_xHitPosition.y);
        Kelto_Endian_StoreLEF32(aucData + 8, xRequest.m_xHitPosition.z);
        Kelto_Endian_StoreLE32(aucData + 12, xRequest.m_uAttackerGuid);
        Kelto_Endian_StoreLE32(aucData + 16, xRequest.m_uInstigatorGuid);
        SendVehicleMessage(TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE, aucData, sizeof(aucData),
                           KELTO_GUID_MY_CLIENT_ENTITIES);
    }
    if (m_pxVehicleBrain)
        m_pxVehicleBrain->PostDeactivation();
    SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    SetAngularVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    FireEvent(EVENT_DIED);
    FireEvent(EVENT_HEALTH_0_PERCENT);
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    const u32 uWreck = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uWRECK_BLUEPRINT, 0) : 0;
    // Without a wreck to replace it the vehicle itself remains, so it keeps its body.
    if (!uWreck)
        return;
    SwitchLinkBlocksOff();
    ClearWaypointLinkBlocks();
    // The body goes before the wreck is made, as both would stand in the same place. The pose is
    // still there for CreateWreck because DestroyPhysics writes it back to the entity.
    DestroyPhysics();
    const u32 uState = GetDestroyedContainerState(bViaFuelCap, uFuelCap);
    KELTO_ASSERT(uState != 0, "Destroyed Vehicle Issue - No Initial Container State set in the blueprints. Have you "
                              "ensured your blueprints are correct mr designer?");
    const u32 uWreckGuid =
        Talmor_Vehicle_World::Get().CreateWreck(uWreck, GetPosition(), GetOrientation(), uState, xRequest);
    if (uWreckGuid != KELTO_GUID_UNREGISTERED)
    {
        // From here on HandleMessage passes messages on to the wreck. The GUID is saved too, so
        // this still works after loading.
        m_uDestroyedContainerGuid = uWreckGuid;
        AttachInitialPassengers();
    }
    // The instigator gets the score, and the attacker only when no instigator is known.
    SendKillScore(xRequest, xRequest.m_uInstigatorGuid != KELTO_GUID_UNREGISTERED ? xRequest.m_uInstigatorGuid
                                                                                  : xRequest.m_uAttackerGuid);
    RemoveFromPeriodicClientUpdateList();
    // The wreck has taken over, so the vehicle needs neither updates of its own nor client
    // updates.
    SetUpdatesDisabled(true);
}

// ---------------------------------------------------------------------------
// Records

void Talmor_ServerEntity_Vehicle::SendClientUpdate()
{
    Talmor_Msg_Vehicle_ClientUpdate xRecord;
    xRecord.Fill(*this);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, Talmor_Msg_Vehicle_ClientUpdate::uSIZE, GetClassification());
    if (!pxMessage)
        return;
    // The message is allocated with the record's size and no data, and is then filled in place.
    // Serialise writes field by field, so the layout does not depend on how the compiler pads the
    // structure.
    xRecord.Serialise(static_cast<u8*>(pxMessage->GetData()));
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

void Talmor_ServerEntity_Vehicle::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Talmor_ServerEntity_PhysicalObject::WriteClientCreateData(xStream);
    // Added after the base class's data. A reader has to take the fields in the same order.
    xStream << m_bIsDestroyed << m_uWheelsDestroyedFlags;
}

void Talmor_ServerEntity_Vehicle::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version comes first, even before the base class's data, because the reader needs it to
    // know which of the fields at the end are there. A new field goes at the end with a higher
    // version.
    xStream << uCHUNK_VERSION;
    Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
    // The dismount order is saved, but not which seats have been served. ReadFromChunkStream loads
    // it as a pending order for everybody.
    xStream << m_bIsDestroyed << m_bDismountPassengersOrdered << m_uWheelsDestroyedFlags << m_uDestroyedContainerGuid;
}

void Talmor_ServerEntity_Vehicle::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);
    // Each version added one field. A stream of version 4 gives the destroyed flag and the
    // dismount order and leaves the wheel flags and the wreck's GUID as they were.
    if (uVersion >= 3)
        xStream >> m_bIsDestroyed;
    if (uVersion >= 4)
        xStream >> m_bDismountAllPending;
    if (uVersion >= 5)
        xStream >> m_uWheelsDestroyedFlags;
    if (uVersion >= 6)
        xStream >> m_uDestroyedContainerGuid;
    // Brings the body into line with the loaded flag. The constructor has already made one, so a
    // destroyed vehicle loses it here, and an intact one without a body gets a new one.
    if (!GetPhysicsObject() && !m_bIsDestroyed)
        SetupPhysics();
    else if (m_bIsDestroyed && GetPhysicsObject())
        DestroyPhysics();
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        Kelto_CollisionObject* pxProxy = GetCollisionDescriptor();
        KELTO_ASSERT(pxProxy, "Actor has no default collision object, physics won't be set up");
        // The physical object's record has just given the body the engine's actor-sized default; without a
        // descriptor the vehicle's own default box is the better shape for blasts and contacts.
        pxBody->SetCollisionProxyData(pxProxy ? pxProxy : &DefaultCollisionObject());
    }
}
