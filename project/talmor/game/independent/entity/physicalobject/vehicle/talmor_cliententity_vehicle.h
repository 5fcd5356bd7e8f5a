#ifndef TALMOR_CLIENTENTITY_VEHICLE_H
#define TALMOR_CLIENTENTITY_VEHICLE_H

// The client half of every vehicle, on every machine that runs client entities
// (the dedicated server included, where it builds no body). Made from the
// server vehicle's create data, it applies the replicated vehicle record,
// drives its body to the replicated placement, owns the vehicle's animation
// handler, shakes the camera while the vehicle moves in movement mode 4,
// counts bullet-camera registrations and reacts to the destruction messages.
// Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/core/talmor_interpolator.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicle_animationhandler.h"

class Kelto_Blueprint;
class Kelto_Message;
class Talmor_ClientActor_Vehicle;
class Talmor_Inventory_Owner;
class Talmor_Inventory_System;
struct Talmor_Msg_Vehicle_ClientUpdate;

// What the client vehicles show and hear: camera shakes and sounds, through the shake and sound
// event systems unless a test puts its own in their place. Handle -1 is none.
class Talmor_ClientVehicle_Presentation
{
public:
    virtual ~Talmor_ClientVehicle_Presentation() {}
    virtual s32 StartShake(u32 uShakeBlueprint, u32 uGuid) = 0;
    virtual void StopShake(s32 iHandle) = 0;
    // 0 when there is no such sound event.
    virtual u32 FindSoundEvent(u32 uHash) = 0;
    virtual s32 PlaySound(u32 uEvent, const Kelto_Vector_3& xPosition, u32 uGuid) = 0;
    virtual bool IsSoundPlaying(s32 iHandle) = 0;
    virtual void MoveSound(s32 iHandle, const Kelto_Vector_3& xPosition) = 0;
    virtual f32 GetSoundPitch(s32 iHandle) = 0;
    virtual void SetSoundPitch(s32 iHandle, f32 fPitch) = 0;
    virtual void StopSound(s32 iHandle) = 0;
};

// The master copy of the inventory a client vehicle with guns keeps on every machine. A destroyed
// vehicle has none, and destruction deletes it before the vehicle handles it.
class Talmor_ClientVehicle_Inventory
{
public:
    Talmor_ClientVehicle_Inventory() = default;
    ~Talmor_ClientVehicle_Inventory();
    Talmor_ClientVehicle_Inventory(const Talmor_ClientVehicle_Inventory&) = delete;
    Talmor_ClientVehicle_Inventory& operator=(const Talmor_ClientVehicle_Inventory&) = delete;

    Talmor_Inventory_System* Get() const { return m_pxSystem; }
    // Makes the inventory, empty and the copy that decides, unless there is one or the vehicle is destroyed.
    void Create(Talmor_Inventory_Owner* pxOwner, bool bVehicleDestroyed);
    void Delete();
    // The inventory's share of the vehicle's messages. An item message goes to the inventory (and is
    // ignored without one): true. A destruction message deletes the inventory and is left to the
    // vehicle, like every other message: false.
    bool TakeMessage(Kelto_Message* pxMessage);

private:
    Talmor_Inventory_System* m_pxSystem = nullptr;
};

class Talmor_Actor_PhysicsObjectHandler;

class Talmor_ClientEntity_Vehicle : public Talmor_ClientEntity_PhysicalObject
{
public:
    static constexpr u32 uBLUEPRINT_TYPE = 0x14638F2C;
    static constexpr u32 uMOVEMENT_SHAKE = 0x06854F06;
    static constexpr u32 uCOLLISION_DESCRIPTOR = 0xFCB85BA1;
    static constexpr u32 uDESTROYED_WHEEL_STATE = 0x766B9619;
    static constexpr f32 fPAUSED_TIME_SCALE = 0.1f;
    static constexpr f32 fNO_VISION = 1.0e30f;
    static constexpr u32 uSTAT_VEHICLES_DESTROYED = 2;
    static constexpr u32 uNUM_VISION_PLAYERS = 2;

    Talmor_ClientEntity_Vehicle(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientEntity_Vehicle() override;

    static Talmor_ClientEntity_Vehicle* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientEntity_Vehicle>& GetList();
    // Null puts the shake and sound event systems back in place.
    static void SetPresentation(Talmor_ClientVehicle_Presentation* pxPresentation);
    static Talmor_ClientVehicle_Presentation* GetPresentation();
    // Whether this machine is the server (its client vehicles build no body); the game's answer
    // unless a test sets one.
    static bool IsServerMachine();
    static void SetServerMachineOverride(s32 iOverride);

    // Kelto_Entity.
    void PreDestructionShutdown() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void PostCreateInitialise() override;
    // The game client additions.
    bool ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime) override;
    // The player's slot picks the timer; 1e30 for anyone who is not a player in slot 0 or 1.
    f32 GetVisionTimer(u32 uPlayerGuid) override;
    bool IsTaggable() override { return true; }
    virtual bool ShowsAwarenessMeter() { return true; }
    // The fifth flag forces the registration.
    void RegisterBulletCam(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bA, bool bB,
                           bool bForce) override;
    void UnregisterBulletCam() override;
    void OnKilled(const Talmor_ClientPhysicalObject_Hit& xHit) override;
    bool CreateMovementSystem() override;

    // The vehicle's own operations, in slot order.
    virtual f32 GetLeftSideSpeed() { return m_fVelocity; }
    virtual f32 GetRightSideSpeed() { return m_fVelocity; }
    virtual f32 GetMovementAngle() { return 0.0f; }
    // How far the vehicle throws its passengers to the side (the replicated steering of a truck or a car,
    // 0 for the others); the passengers lean against it.
    virtual f32 GetLeanValue() { return 0.0f; }
    virtual u32 GetPassengerAnimBlueprint(u32) { return 0; }
    virtual bool UsesMovementShake() { return false; }
    virtual u32 GetBulletCamBlueprintForPart(u32) { return 0; }
    virtual void StopVehicleSounds() {}
    // The hit-reaction set of a passenger: parameter 0x6E42665E of the seat the actor holds in the server
    // vehicle of the same GUID; 0 when it holds none.
    virtual u32 GetPassengerReactionHash(u32 uActorGuid);
    static constexpr u32 uPASSENGER_REACTION_SET = 0x6E42665E;
    // What the client actors see of this vehicle (their lookup finds it).
    Talmor_ClientActor_Vehicle* GetActorView() const { return m_pxActorView; }

    // The registration with its answer: a second open registration without force is refused
    // (and still counted).
    bool TryRegisterBulletCam(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bA, bool bB,
                              bool bForce);
    u32 GetBulletCamRegistrationCount() const { return m_uBulletCamRegistrationCount; }

    // The replicated speed; the physical object's velocity vector keeps its own name.
    using Talmor_ClientEntity_PhysicalObject::GetVelocity;
    f32 GetVelocity() const { return m_fVelocity; }
    f32 GetAngVelocity() const { return m_fAngVelocity; }
    u32 GetMovementMode() const { return m_eMovementMode; }
    u32 GetWheelsDestroyedFlags() const { return m_uWheelsDestroyedFlags; }
    u32 GetPassengerCount() const { return m_uPassengerCount; }
    bool IsDestroyed() const { return m_bIsDestroyed; }
    s32 GetMovementShakeHandle() const { return m_iMovementShakeHandle; }
    u32 GetMovementShakeBlueprint() const { return m_uMovementShakeBlueprint; }
    Talmor_Vehicle_AnimationHandler* GetAnimationHandler() const { return m_pxAnimationHandler; }
    // Takes ownership.
    void SetAnimationHandler(Talmor_Vehicle_AnimationHandler* pxHandler);
    // Tests make the handlers of the vehicles made meanwhile with this; null: each kind makes its own.
    typedef Talmor_Vehicle_AnimationHandler* (*HandlerFactory)(Talmor_ClientEntity_Vehicle& rxVehicle, void* pvContext);
    static void SetHandlerFactory(HandlerFactory pfnFactory, void* pvContext);
    // The kind's own handler (made by the caller with this vehicle), or the factory's; made, kept and initialised.
    void MakeAnimationHandler(Talmor_Vehicle_AnimationHandler* pxOwnHandler);
    // The animation the vehicle's model shows: the skin instance takes it from the handler and owns it
    // from then on, deleting a different one it held.
    void SetSkinAnimation(Kelto_Animation* pxAnimation);
    Kelto_Animation* GetSkinAnimation() { return GetSkinInstance().GetAnimation(); }
    // The wheeled kinds' replicated velocity vector; zero for the others.
    virtual Kelto_Vector_3 GetReplicatedVelocityVector() const { return Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    // A player GUID's slot in the per-player fields (0 or 1); -1 for anyone else.
    static s32 PlayerSlotOf(u32 uPlayerGuid);
    // The kill credit of the last destruction message: attacker and instigator.
    u32 GetLastKillAttacker() const { return m_uLastKillAttacker; }
    u32 GetLastKillInstigator() const { return m_uLastKillInstigator; }

    // Makes the part's attachment under the key; a wheel marked destroyed is shown so.
    void AttachBlueprintPart(const Kelto_Blueprint* pxPartBlueprint, u32 uAttachmentKey);
    // The client body: none on the machine that is the server.
    void SetupClientPhysics();
    void DeletePhysicsObjectHandler();
    // Applies the vehicle record (message time fTime; bInterpolate: smooth the placement).
    void ApplyClientUpdate(const Talmor_Msg_Vehicle_ClientUpdate& xRecord, f32 fTime, bool bInterpolate);

protected:
    // Each kind keeps its own list: its vehicles join it when made and leave it when deleted.
    template <class T> static Kelto_HashedList<T>& KindList()
    {
        static Kelto_HashedList<T> s_xList(2);
        return s_xList;
    }
    template <class T> static void JoinKindList(T* pxVehicle) { KindList<T>().AddToList(pxVehicle, true); }
    template <class T> static void LeaveKindList(T* pxVehicle)
    {
        if (KindList<T>().FindEntity(pxVehicle->GetGuid(), false) == pxVehicle)
            KindList<T>().RemoveFromList(pxVehicle);
    }
    // A kind's create function: a vehicle of the kind that has taken the create message; null for
    // any other message.
    template <class T> static Kelto_Entity_Client* CreateFromMessage(Kelto_Message* pxMessage, u16 usClassification)
    {
        if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
            return nullptr;
        T* pxVehicle = KELTO_NEW T(usClassification, true);
        if (pxVehicle)
            pxVehicle->HandleMessage(pxMessage);
        return pxVehicle;
    }

    void OnDestroyedMessage(Kelto_Message* pxMessage);
    void UpdateMovementShake();
    void StopMovementShake();

    Talmor_Vehicle_AnimationHandler* m_pxAnimationHandler;
    // Owns the vehicle's body on a machine that is not the server.
    Talmor_Actor_PhysicsObjectHandler* m_pxPhysicsObjectHandler;
    bool m_bIsDestroyed;
    Talmor_Interpolator<f32, 2> m_axVisionTimerInterpolators[uNUM_VISION_PLAYERS];
    f32 m_afVisionTimers[uNUM_VISION_PLAYERS];
    f32 m_fVelocity;
    f32 m_fAngVelocity;
    u32 m_eMovementMode;
    u32 m_uWheelsDestroyedFlags;
    u32 m_uPassengerCount;
    s32 m_iMovementShakeHandle;
    u32 m_uMovementShakeBlueprint;
    u32 m_uBulletCamRegistrationCount;
    u32 m_uLastKillAttacker;
    u32 m_uLastKillInstigator;
    Talmor_ClientActor_Vehicle* m_pxActorView;
};

#endif
