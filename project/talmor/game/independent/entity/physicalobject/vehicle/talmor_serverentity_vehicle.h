#ifndef TALMOR_SERVERENTITY_VEHICLE_H
#define TALMOR_SERVERENTITY_VEHICLE_H

// The server half of every AI-driven vehicle (tank, truck, armoured car,
// passenger car). It adds to the game physical object eight seats occupied by
// actors and their dismounting (the truck's troopers leave one after another
// in a staggered order), a heavy body that follows the entity, blocking of the
// waypoint links under a vehicle that stands still, damage to actors the
// moving vehicle touches, and destruction: the passengers die and a wreck
// takes the vehicle's place. The vehicle brain drives it through the movement
// setters. Main thread only.

#include <vector>

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"

class Kelto_Blueprint;
class Kelto_CollisionObject;
class Kelto_Message;
class Talmor_ServerEntity_Actor;

static const u16 TALMOR_ENTITYCLASS_TRUCK = 0x8016;
static const u16 TALMOR_ENTITYCLASS_TANK = 0x8017;
static const u16 TALMOR_ENTITYCLASS_PASSENGERCAR = 0x801D;
static const u16 TALMOR_ENTITYCLASS_ARMOUREDCAR = 0x801E;

// What a vehicle reads of the knowledge its brain holds of one actor.
struct Talmor_VehicleKnowledge
{
    u32 m_uState = 0;
    f32 m_fVisionTimer = 0.0f;
};

// The vehicle brain of the game AI as the vehicle uses it: the movement it
// measures, its current target, the orders it takes and what it knows.
class Talmor_Brain_Vehicle;

class Talmor_VehicleBrainView
{
public:
    virtual ~Talmor_VehicleBrainView() {}
    virtual Kelto_Vector_3 GetVelocity() = 0;
    virtual f32 GetAngularVelocity() = 0;
    // The GUID of the current target's knowledge; 999 when there is none.
    virtual u32 GetTargetGuid() = 0;
    virtual Kelto_Vector_3 GetTargetPosition() = 0;
    // The brain takes the message as posted (it is freed by the caller afterwards).
    virtual void PostMessage(Kelto_Message* pxMessage) = 0;
    virtual void PostDeactivation() = 0;
    // False when the brain has no knowledge system or no record of the actor.
    virtual bool FindKnowledge(u32 uActorGuid, Talmor_VehicleKnowledge& rxOut) = 0;
    virtual void LearnOfAttacker(u32 uAttackerGuid, u16 usClassification, const Kelto_Vector_3& xPosition,
                                 const Kelto_Vector_3& xDirection, f32 fDistance) = 0;
};

// What the vehicles ask of the systems around them: the vehicle brains, the bodies
// touching a vehicle, the collision descriptors, the wreck containers, the passengers'
// brains and the ground under a vehicle. A test installs its own.
class Talmor_Vehicle_World
{
public:
    virtual ~Talmor_Vehicle_World() {}
    static Talmor_Vehicle_World& Get();
    // Null restores the server's answers.
    static void Set(Talmor_Vehicle_World* pxWorld);

    // The brain made for a vehicle; null when none is made (the vehicle then has no brain).
    virtual Talmor_VehicleBrainView* CreateBrain(Talmor_ServerEntity_PhysicalObject& rxVehicle);
    virtual void DeleteBrain(Talmor_VehicleBrainView* pxBrain);
    // The GUIDs of the entities whose bodies touch the vehicle's body.
    virtual void GetTouchingEntities(Talmor_ServerEntity_PhysicalObject& rxVehicle, std::vector<u32>& rauGuids);
    // The collision shape of a collision descriptor; null without one.
    virtual Kelto_CollisionObject* GetCollisionProxyData(u32 uDescriptorHash);
    // The wreck made from a container blueprint in the given initial state; 999 when none was made.
    virtual u32 CreateWreck(u32 uContainerBlueprint, const Kelto_Vector_3& xPosition,
                            const Kelto_Matrix_3x3& xOrientation, u32 uInitialState,
                            const Talmor_PhysicalObject_DamageRequest& xDamage);
    // Adds the target to the knowledge of a passenger's brain; false when the passenger has no
    // brain with a knowledge system.
    virtual bool AddTargetToPassenger(u32 uPassengerGuid, u32 uTargetGuid);
    // The world hit straight below (along +Y) the point; false without one.
    virtual bool QueryGround(const Kelto_Vector_3& xFrom, Kelto_Vector_3& rxHit);
    // A marker of the vehicle's model in the world; false when the model has none (or no model is there).
    virtual bool FindMarker(Talmor_ServerEntity_PhysicalObject& rxVehicle, u32 uMarker, Kelto_Vector_3* pxPosition);
};

// One entry of a trooper dismount order: the seat and how its trooper leaves.
struct Talmor_TrooperDismountEntry
{
    u32 m_uSeat;
    // 0 over the rear; 1 and 3 over a side with the first animation set, 2 and 4 with the second.
    u32 m_uKind;
};

class Talmor_ServerEntity_Vehicle : public Talmor_ServerEntity_PhysicalObject
{
public:
    static constexpr u32 uNUM_SEATS = 8;
    static constexpr u32 uNUM_DISMOUNT_ORDER_ENTRIES = 6;
    static constexpr u32 uCHUNK_VERSION = 6;
    static constexpr u32 uBLUEPRINT_TYPE = 0x14638F2C;
    static constexpr u32 uCLIENT_UPDATE_SIZE = 76;

    // Blueprint keys of the vehicle.
    static constexpr u32 uDESTRUCTIBLE = 0xA0D3F1F3;
    static constexpr u32 uMAX_HEALTH = 0x4DB5A07C;
    static constexpr u32 uFORCE_REAR_DISMOUNT = 0x0A062C72;
    static constexpr u32 uRUN_OVER_REFERENCE_SPEED = 0xF47E3E41;
    static constexpr u32 uCOLLISION_DESCRIPTOR = 0xFCB85BA1;
    static constexpr u32 uWRECK_BLUEPRINT = 0x5CEA8288;
    static constexpr u32 uSEAT_SET = 0x8C67E927;
    // Of the seat set: the seat blueprint of seat n is under uSEAT_BASE + n.
    static constexpr u32 uSEAT_BASE = 0x992C9C1B;
    // Of a seat.
    static constexpr u32 uSEAT_MARKER = 0x25071620;
    static constexpr u32 uSEAT_IDLE_ANIM = 0x2C62D79B;
    static constexpr u32 uSEAT_DEATH_IDLE_ANIM = 0xE96F670B;
    static constexpr u32 uSEAT_SPECIAL_DEATH_IDLE_BASE = 0x447D7A86;
    static constexpr u32 uSEAT_DISMOUNT_ANIM = 0x782E5388;
    static constexpr u32 uSEAT_DISMOUNT_ALERTED_ANIM = 0x0198B302;
    static constexpr u32 uSEAT_DISMOUNT_MARKER = 0xD72F1582;
    static constexpr u32 uSEAT_REAR_ANIM_0 = 0x96B70388;
    static constexpr u32 uSEAT_REAR_ANIM_1 = 0xBA8B93D7;
    static constexpr u32 uSEAT_REAR_ANIM_2_BASE = 0x80B6ADEC;
    static constexpr u32 uSEAT_TROOPER_ANIM_BASE = 0x91CC09F0;
    static constexpr u32 uSEAT_REAR_ANIM_4 = 0x2D316652;
    static constexpr u32 uSEAT_REAR_ANIM_5 = 0xCA4B04AF;
    static constexpr u32 uSEAT_SIDE_A_BASE = 0x63D98D15;
    static constexpr u32 uSEAT_SIDE_B_BASE = 0x2E197FAC;
    static constexpr u32 uSEAT_SIDE_B_END = 0x7A5D25D3;

    // The wheels' attachment keys.
    static constexpr u32 uWHEEL_HASH_0 = 0x8EEE4832;
    static constexpr u32 uWHEEL_HASH_1 = 0x4F311F51;
    static constexpr u32 uWHEEL_HASH_2 = 0xE9D961A8;
    static constexpr u32 uWHEEL_HASH_3 = 0x51A9349B;

    static constexpr f32 fDEFAULT_MAX_HEALTH = 1000.0f;
    static constexpr f32 fDEFAULT_RUN_OVER_REFERENCE_SPEED = 15.0f;
    static constexpr f32 fRUN_OVER_MIN_SPEED = 0.5f;
    static constexpr f32 fRUN_OVER_FRONT_DAMAGE = 1000.0f;
    static constexpr f32 fRUN_OVER_SIDE_FRACTION = 0.03f;
    static constexpr f32 fMODE_4_BOX_EXTENSION = 20.0f;
    static constexpr f32 fPASSENGER_KILL_DAMAGE = 1000.0f;
    static constexpr u32 uDESTROY_VIA_FUELCAP_SIZE = 12;
    static constexpr u32 uDESTROY_VIA_EXPLOSIVE_SIZE = 20;
    static constexpr u32 uPASSENGER_IDLE_MOVE_SIZE = 20;
    static constexpr u32 uDEATH_IDLE_MOVE_SIZE = 64;

    enum : s32
    {
        MOVEMENT_MODE_STOPPED = 0,
        MOVEMENT_MODE_LONG_BOX = 4,
        NUM_MOVEMENT_MODES = 5,
    };

    Talmor_ServerEntity_Vehicle(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerEntity_Vehicle() override;

    static Talmor_ServerEntity_Vehicle* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_Vehicle>& GetList();
    static void InitialiseTrooperDismountOrders();
    enum : u32
    {
        ORDER_REAR_ONLY = 0,
        ORDER_A1,
        ORDER_A2,
        ORDER_B1,
        ORDER_B2,
        NUM_DISMOUNT_ORDERS,
    };
    static const Talmor_TrooperDismountEntry* GetTrooperDismountOrder(u32 uTable);
    // The attachment key of a wheel; an index other than 0 to 3 is reported and gives 0.
    static u32 GetWheelHash(u32 uWheelIndex);
    // The move hashes the seats start.
    static u32 GetPassengerIdleMoveHash();
    static u32 GetDeathIdleMoveHash();
    // The box a new vehicle's body gets before its collision descriptor is known (Y points down).
    static const Kelto_Bounding_Box& GetDefaultCollisionBox();

    // Kelto_Entity and Kelto_Entity_Server.
    void PreDestructionShutdown() override;
    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void Activate() override;
    void Deactivate() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    void SendClientUpdate() override;
    // The physical object.
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bTellClients) override;
    Kelto_PhysicalObject_Brain* CreateBrain() override;
    void DestroyBrain() override;
    // The game additions.
    void ApplyDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill, bool bUnused) override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;

    // The vehicle's own operations, in slot order.
    virtual void CreateAndAddPassenger(u32 uActorGuid, u32 uSeatBlueprintHash, u32 uSeat);
    virtual void AttachPassengerToSeat(Talmor_ServerEntity_Actor& rxActor, u32 uSeat);
    // Where the gun of an inventory group leaves from and where it points when the vehicle's model
    // gives it no muzzle; false leaves the shot to the vehicle's own origin and facing.
    virtual bool GetGunFallbackMuzzle(u32, Kelto_Vector_3&, Kelto_Vector_3&) { return false; }
    virtual void SetMovementAngle(f32) {}
    virtual f32 GetMovementAngle() { return 0.0f; }
    virtual void SetTargetTurnDirection(const Kelto_Vector_3&) {}
    virtual Kelto_Vector_3 GetTargetTurnDirection() { return Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    virtual void OpenDriverDoor(bool) {}
    virtual void OpenPassengerDoor(bool) {}
    virtual void OpenDoor(bool, bool, bool) {}
    virtual bool IsPassenger(u32 uGuid);
    virtual u32 GetPassengerCount();
    virtual void OnPassengerRemoved(u32) {}
    // The collision shape of the blueprint's collision descriptor; null without one.
    virtual Kelto_CollisionObject* GetCollisionDescriptor();
    virtual void KillPassengers(const Talmor_PhysicalObject_DamageRequest& xDamage);
    virtual u32 GetNumWheels() { return 4; }
    virtual void DetachInitialPassengers() {}
    virtual void AttachInitialPassengers() {}
    virtual u32 GetNumFuelCaps() { return 0; }
    virtual u32 GetFuelCapPartKey(u32) { return 0; }
    virtual void UpdateCollisionBox();
    virtual void ApplyRunOverDamage();
    // The wreck container's initial state; 0: none (reported on destruction).
    virtual u32 GetDestroyedContainerState(bool, u32) { return 0; }

    // Body.
    void SetupPhysics();
    void DestroyPhysics();

    // Movement, written by the brain's movement behaviour.
    void SetMovementMode(s32 eMode) { m_eMovementMode = eMode; }
    s32 GetMovementMode() const { return m_eMovementMode; }
    void SetSpeed(f32 fSpeed) { m_fSpeed = fSpeed; }
    f32 GetSpeed() const { return m_fSpeed; }
    bool IsDestroyed() const { return m_bIsDestroyed; }
    void SetDismountOrdered(bool bOrdered) { m_bDismountPassengersOrdered = bOrdered; }
    bool IsDismountOrdered() const { return m_bDismountPassengersOrdered; }
    bool IsDismountAllPending() const { return m_bDismountAllPending; }
    u32 GetWreckGuid() const { return m_uDestroyedContainerGuid; }
    u32 GetWheelsDestroyedFlags() const { return m_uWheelsDestroyedFlags; }
    const Kelto_OBB& GetCollisionBox() const { return m_xCollisionBox; }
    bool AreWaypointLinksBlocked() const { return m_bWaypointLinksBlocked; }
    bool IsRelinkPending() const { return m_bRelinkPassengers; }

    // The brain (null when the vehicle has none).
    Talmor_VehicleBrainView* GetVehicleBrain() const { return m_pxVehicleBrain; }
    // The AI brain the vehicle's brain adapter owns; null without one.
    Talmor_Brain_Vehicle* GetAIBrain() const { return m_pxAIBrain; }
    // Hands the vehicle a brain it does not own (tests, and brains made elsewhere).
    void SetVehicleBrain(Talmor_VehicleBrainView* pxBrain);

    // Seats.
    u32 GetPassengerGuid(u32 uSeat) const { return uSeat < uNUM_SEATS ? m_auPassengerGuids[uSeat] : KELTO_GUID_UNREGISTERED; }
    bool IsSeatDismounted(u32 uSeat) const { return uSeat < uNUM_SEATS && m_abSeatDismounted[uSeat]; }
    bool IsDismountMoveSent(u32 uSeat) const { return uSeat < uNUM_SEATS && m_abDismountMoveSent[uSeat]; }
    // Called by a server actor that leaves the vehicle: the first seat holding it is emptied.
    void RemovePassenger(u32 uGuid);
    void DismountPassengers(const bool abSeats[uNUM_SEATS]);
    void DismountAllPassengers();
    // The ground below the vehicle; false when the world gives no hit.
    bool GetGroundPosition(Kelto_Vector_3& rxPosition);

    // The truck's trooper sequence.
    bool IsTrooperDismountStarted() const { return m_bTrooperDismountStarted; }
    const Talmor_TrooperDismountEntry* GetTrooperDismountOrderInUse() const { return m_pxTrooperDismountOrder; }
    u32 GetTrooperDismountIndex() const { return m_uTrooperDismountIndex; }
    f32 GetTrooperDismountTimer() const { return m_fTrooperDismountTimer; }
    bool IsForceRearDismount() const { return m_bForceRearDismount; }

    // The seat set and the seat blueprints of this vehicle's blueprint; null when missing.
    const Kelto_Blueprint* GetSeatSetBlueprint() const;
    const Kelto_Blueprint* GetSeatBlueprint(u32 uSeat) const;

protected:
    // The per-frame dismount steps the kinds run from their updates.
    void UpdateCabDismount();
    void UpdateCarDismount();
    void UpdateTrooperDismount();
    // Releases a passenger from its seat at once (the seat keeps its GUID until the actor leaves).
    void ReleasePassenger(u32 uSeat, Talmor_ServerEntity_Actor& rxActor);
    // Whether the passenger's client actor can start a dismount animation now.
    bool CanPassengerStartDismount(u32 uGuid);
    // Gives the passenger the vehicle's target; whether the vehicle counts as having one for it.
    bool HandTargetToPassenger(u32 uGuid);
    // Sends a message from the vehicle with guaranteed delivery.
    void SendVehicleMessage(u16 usID, const void* pvData, u32 uSize, u32 uToGuid, bool bGuaranteed = true);
    // Hands a message straight to an entity's handler and frees it.
    static void HandMessageTo(Kelto_Entity& rxEntity, u16 usID, const void* pvData, u32 uSize, u32 uFromGuid);
    void SetDestroyedForLoad(bool bDestroyed) { m_bIsDestroyed = bDestroyed; }

    s32 m_eMovementMode;
    bool m_bIsDestroyed;
    u32 m_auPassengerGuids[uNUM_SEATS];
    bool m_abSeatDismounted[uNUM_SEATS];
    bool m_abDismountMoveSent[uNUM_SEATS];
    bool m_bWaypointLinksBlocked;
    bool m_bRelinkPassengers;
    bool m_bTrooperDismountStarted;
    const Talmor_TrooperDismountEntry* m_pxTrooperDismountOrder;
    u32 m_uTrooperDismountIndex;
    f32 m_fTrooperDismountTimer;
    bool m_bForceRearDismount;
    bool m_bDismountPassengersOrdered;
    bool m_bDismountAllPending;
    u32 m_uWheelsDestroyedFlags;
    Kelto_OBB m_xCollisionBox;
    f32 m_fSpeed;
    u32 m_uDestroyedContainerGuid;

private:
    void SeatLivingPassenger(Talmor_ServerEntity_Actor& rxActor, const Kelto_Blueprint& xSeat, u32 uSeat);
    void SeatDeadPassenger(Talmor_ServerEntity_Actor& rxActor, const Kelto_Blueprint& xSeat);
    void SendIdleMove(Talmor_ServerEntity_Actor& rxActor, u32 uIdleAnim, bool bTrooper, u32 uFromGuid);
    void SwitchLinkBlocksOff();
    void BlockLinksUnder();
    void Destroy(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bViaFuelCap, u32 uFuelCap);
    bool SendTrooperOut(u32 uSeat, u32 uKind);

    Talmor_VehicleBrainView* m_pxVehicleBrain;
    Talmor_Brain_Vehicle* m_pxAIBrain = nullptr;
    bool m_bOwnsVehicleBrain;
};

#endif
