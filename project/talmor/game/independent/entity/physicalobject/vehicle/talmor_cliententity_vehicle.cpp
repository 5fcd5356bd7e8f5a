/*
 * Holds what client vehicles have in common: replicated state, the collision body, the animation
 * handler, the movement shake, bullet cameras and destruction, plus the inventory wrapper for
 * armed vehicles. Create data and client updates fill the state; Update then lets the handler, the
 * shake and the body follow it. A destroy message takes all of this apart in a fixed order and
 * leaves a hidden entity behind. File-wide statics hold the vehicle list, the presentation, the
 * handler factory and the server override, so these are shared by all vehicles. Actors reach a
 * vehicle through a small adapter that the vehicle owns.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// The polygon flags the client body of a vehicle ignores.
constexpr u16 usCLIENT_POLYGON_FLAGS_TO_IGNORE = 0x104;

// The shakes and sounds of the engine's systems.
class SystemsPresentation : public Talmor_ClientVehicle_Presentation
{
public:
    s32 StartShake(u32 uShakeBlueprint, u32 uGuid) override { return Kelto_Shake_System::StartShake(uShakeBlueprint, uGuid); }
    void StopShake(s32 iHandle) override { Kelto_Shake_System::StopShake(iHandle); }
    // Gives the hash back only when such an event exists, so a caller can treat 0 as having no
    // sound to play.
    u32 FindSoundEvent(u32 uHash) override { return uHash && Kelto_SoundEvent_System::FindEvent(uHash) ? uHash : 0; }
    s32 PlaySound(u32 uEvent, const Kelto_Vector_3& xPosition, u32 uGuid) override
    {
        // Stays -1 when the event is unknown, which tells the caller that nothing was started.
        s32 iHandle = -1;
        if (Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(uEvent))
            Kelto_SoundEvent_System::PlayEvent(pxEvent, &iHandle, &xPosition, 1.0f, static_cast<s32>(uGuid), 1.0f);
        return iHandle;
    }
    bool IsSoundPlaying(s32 iHandle) override { return Kelto_SoundEvent_System::IsEventPlaying(iHandle); }
    void MoveSound(s32 iHandle, const Kelto_Vector_3& xPosition) override
    {
        Kelto_SoundEvent_System::SetEventPosition(iHandle, &xPosition);
    }
    f32 GetSoundPitch(s32 iHandle) override { return Kelto_SoundEvent_System::GetEventPitch(iHandle); }
    void SetSoundPitch(s32 iHandle, f32 fPitch) override { Kelto_SoundEvent_System::SetEventPitch(iHandle, fPitch); }
    // StopEvent receives the address of the local copy, so the caller's own handle keeps its value
    // and must be reset by the caller.
    void StopSound(s32 iHandle) override { Kelto_SoundEvent_System::StopEvent(&iHandle); }
};
SystemsPresentation s_xSystemsPresentation;

struct ClientVehicleStatics
{
    Kelto_HashedList<Talmor_ClientEntity_Vehicle> xVehicles{2};
    Talmor_ClientVehicle_Presentation* pxPresentation = &s_xSystemsPresentation;
    // Negative means no override: the settings decide. Otherwise 0 stands for a pure client and
    // any other value for a server.
    s32 iServerMachineOverride = -1;
    Talmor_ClientEntity_Vehicle::HandlerFactory pfnHandlerFactory = nullptr;
    void* pvHandlerFactoryContext = nullptr;
};

// The statics are built on first use, which makes them available to whichever vehicle or setter
// comes first.
ClientVehicleStatics& S()
{
    static ClientVehicleStatics s_x;
    return s_x;
}

// The client vehicle as the client actors reach their vehicle.
class VehicleForActors : public Talmor_ClientActor_Vehicle
{
public:
    // Keeps a reference and owns nothing. It must not outlive its vehicle, whose destructor
    // deletes it.
    explicit VehicleForActors(Talmor_ClientEntity_Vehicle& rxVehicle) : m_rxVehicle(rxVehicle) {}
    u16 GetClassification() override { return m_rxVehicle.GetClassification(); }
    const Kelto_Blueprint* GetBlueprint() override { return m_rxVehicle.GetBlueprint(); }
    u32 GetPassengerReactionHash(u32 uActorGuid) override { return m_rxVehicle.GetPassengerReactionHash(uActorGuid); }
    bool HandleMessage(Kelto_Message* pxMessage) override { return m_rxVehicle.HandleMessage(pxMessage); }

private:
    Talmor_ClientEntity_Vehicle& m_rxVehicle;
};

// Installed as the actors' lookup. The returned view belongs to the vehicle, so it is valid only
// while that vehicle lives; an unknown GUID gives null.
Talmor_ClientActor_Vehicle* FindForActors(u32 uGuid)
{
    Talmor_ClientEntity_Vehicle* pxVehicle = Talmor_ClientEntity_Vehicle::FindByGUID(uGuid);
    return pxVehicle ? pxVehicle->GetActorView() : nullptr;
}

// Reads one 32-bit word of the message: index 3 starts at byte 12. A message with no data, or one
// that is too short, yields the unregistered GUID instead of an error.
u32 MessageWord(const Kelto_Message& xMessage, u32 uIndex)
{
    u32 u = KELTO_GUID_UNREGISTERED;
    if (!xMessage.GetConstData() || !xMessage.ReadU32(uIndex * 4, u))
        return KELTO_GUID_UNREGISTERED;
    return u;
}
} // namespace

Talmor_ClientEntity_Vehicle::Talmor_ClientEntity_Vehicle(u16 usClassification, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_PhysicalObject(usClassification, false), m_pxAnimationHandler(nullptr),
      m_pxPhysicsObjectHandler(nullptr),
      m_bIsDestroyed(false), m_axVisionTimerInterpolators{{0.0f, -1.0f}, {0.0f, -1.0f}}, m_afVisionTimers{0.0f, 0.0f},
      m_fVelocity(0.0f), m_fAngVelocity(0.0f), m_eMovementMode(0), m_uWheelsDestroyedFlags(0), m_uPassengerCount(0),
      m_iMovementShakeHandle(-1), m_uMovementShakeBlueprint(0), m_uBulletCamRegistrationCount(0),
      m_uLastKillAttacker(KELTO_GUID_UNREGISTERED), m_uLastKillInstigator(KELTO_GUID_UNREGISTERED),
      m_pxActorView(new VehicleForActors(*this))
{
    // Each vehicle installs the same function, so repeating this does no harm, and the lookup is
    // in place before an actor can refer to the first vehicle.
    Talmor_ClientEntity_Actor::SetVehicleLookup(&FindForActors);
    SetBlueprintTypeHash(uBLUEPRINT_TYPE);
    // Called for its effect, as the result is dropped. Later code asks through
    // FindAttachmentManager and copes with null.
    GetAttachmentManager();
    // A vehicle whose skin carries per-bone shapes (its body parts) is met by bullets part by part.
    GiveSkinBoneLOSBody();
    S().xVehicles.AddToList(this, true);
}

Talmor_ClientEntity_Vehicle::~Talmor_ClientEntity_Vehicle()
{
    // Both handlers may already be gone after a shutdown or a destroy message. The pointers are
    // nulled whenever they are deleted, so deleting again has no effect.
    DeletePhysicsObjectHandler();
    // The handler's ground-following updates leave the animation before it goes.
    delete m_pxAnimationHandler;
    m_pxAnimationHandler = nullptr;
    delete m_pxActorView;
    m_pxActorView = nullptr;
    // The list is searched without leaving out entities marked for destruction, and only an entry
    // that is this very vehicle is removed.
    if (S().xVehicles.FindEntity(GetGuid(), false) == this)
        S().xVehicles.RemoveFromList(this);
}

Talmor_ClientEntity_Vehicle* Talmor_ClientEntity_Vehicle::FindByGUID(u32 uGuid)
{
    return S().xVehicles.FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ClientEntity_Vehicle>& Talmor_ClientEntity_Vehicle::GetList() { return S().xVehicles; }

void Talmor_ClientEntity_Vehicle::SetPresentation(Talmor_ClientVehicle_Presentation* pxPresentation)
{
    // Null brings back the engine's own presentation. The object is not owned here, so the caller
    // must keep it alive until it has been replaced.
    S().pxPresentation = pxPresentation ? pxPresentation : &s_xSystemsPresentation;
}

Talmor_ClientVehicle_Presentation* Talmor_ClientEntity_Vehicle::GetPresentation() { return S().pxPresentation; }

bool Talmor_ClientEntity_Vehicle::IsServerMachine()
{
    return S().iServerMachineOverride >= 0 ? S().iServerMachineOverride != 0 : Talmor_Settings::IsServer();
}

void Talmor_ClientEntity_Vehicle::SetServerMachineOverride(s32 iOverride) { S().iServerMachineOverride = iOverride; }

void Talmor_ClientEntity_Vehicle::SetAnimationHandler(Talmor_Vehicle_AnimationHandler* pxHandler)
{
    // The vehicle owns its handler. Setting the same pointer again must not delete it, or the
    // member would be left pointing at freed memory.
    if (m_pxAnimationHandler != pxHandler)
        delete m_pxAnimationHandler;
    m_pxAnimationHandler = pxHandler;
}

void Talmor_ClientEntity_Vehicle::SetHandlerFactory(HandlerFactory pfnFactory, void* pvContext)
{
    // Affects only handlers made from now on; vehicles that already have one keep it.
    S().pfnHandlerFactory = pfnFactory;
    S().pvHandlerFactoryContext = pvContext;
}

void Talmor_ClientEntity_Vehicle::MakeAnimationHandler(Talmor_Vehicle_AnimationHandler* pxOwnHandler)
{
    // A registered factory wins over the vehicle's own choice: the handler passed in is deleted
    // unused, and the factory's result, which may be null, takes its place.
    if (S().pfnHandlerFactory)
    {
        delete pxOwnHandler;
        pxOwnHandler = S().pfnHandlerFactory(*this, S().pvHandlerFactoryContext);
    }
    // The handler is stored before Initialise runs, so code that Initialise calls can already find
    // it through the vehicle.
    SetAnimationHandler(pxOwnHandler);
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->Initialise();
}

void Talmor_ClientEntity_Vehicle::SetSkinAnimation(Kelto_Animation* pxAnimation)
{
    GetSkinInstance().SetAnimation(pxAnimation);
}

void Talmor_ClientEntity_Vehicle::PreDestructionShutdown()
{
    // The handler is only shut down here; the destructor deletes it later.
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->Shutdown();
    StopMovementShake();
    Talmor_ClientEntity_PhysicalObject::PreDestructionShutdown();
    // The body goes after the base class has shut down, because the base still holds a pointer to
    // it until this call clears it.
    DeletePhysicsObjectHandler();
}

void Talmor_ClientEntity_Vehicle::DeletePhysicsObjectHandler()
{
    // The handler owns the body.
    delete m_pxPhysicsObjectHandler;
    m_pxPhysicsObjectHandler = nullptr;
    // The body has just died with its handler, so the pointer that the base class keeps has to be
    // cleared as well.
    SetPhysicsObject(nullptr);
}

void Talmor_ClientEntity_Vehicle::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Talmor_ClientEntity_PhysicalObject::ApplyBlueprint(pxBlueprint);
    // Looked up once per blueprint, as the shake may be started from the per-frame update. The
    // value is 0 without a blueprint or when the entry falls back to its default.
    m_uMovementShakeBlueprint = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uMOVEMENT_SHAKE, 0) : 0;
}

void Talmor_ClientEntity_Vehicle::PostCreateInitialise()
{
    Talmor_ClientEntity_PhysicalObject::PostCreateInitialise();
    // The server's client vehicles need no body: the server vehicle's is the one.
    if (IsServerMachine())
        return;
    if (!GetPhysicsObject())
        SetupClientPhysics();
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        const Kelto_Blueprint* pxBlueprint = GetBlueprint();
        // If the descriptor is missing the assert reports it and the body keeps the default box
        // from SetupClientPhysics.
        Kelto_CollisionObject* pxProxy = Talmor_Vehicle_World::Get().GetCollisionProxyData(
            pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uCOLLISION_DESCRIPTOR, 0) : 0);
        KELTO_ASSERT(pxProxy, "Actor has no default collision object, physics won't be set up");
        if (pxProxy)
            pxBody->SetCollisionProxyData(pxProxy);
    }
}

void Talmor_ClientEntity_Vehicle::SetupClientPhysics()
{
    // The server vehicle's box, until the vehicle's collision descriptor replaces it.
    static Kelto_CollisionObject_Box s_xDefaultBox(Talmor_ServerEntity_Vehicle::GetDefaultCollisionBox());
    // The same kind is given to the handler below and to SetCollisionProxy, so the two must stay
    // in agreement.
    const s32 iKind = Talmor_Actor_PhysicsObjectHandler::GetCollisionProxyForClassification(GetClassification(), false);
    // Frees any earlier handler and body first, which lets this method be called again without
    // leaking them.
    DeletePhysicsObjectHandler();
    m_pxPhysicsObjectHandler = KELTO_NEW Talmor_Actor_PhysicsObjectHandler(
        GetGuid(), Talmor_Actor_PhysicsObjectHandler::MODE_EXTERNAL, &s_xDefaultBox, iKind, usCLIENT_POLYGON_FLAGS_TO_IGNORE);
    Kelto_Physics_Object* pxBody = m_pxPhysicsObjectHandler ? m_pxPhysicsObjectHandler->GetPhysicsObject() : nullptr;
    SetPhysicsObject(pxBody);
    if (!pxBody)
        return;
    // Unlike the server body it starts enabled.
    pxBody->SetDisabled(false);
    pxBody->SetRotationMode(KELTO_PHYSICS_ROTATION_FREE);
    pxBody->SetCollisionProxy(iKind);
    pxBody->SetOwnerGuid(GetGuid());
    pxBody->SetActorsSlideOff(true);
    pxBody->SetPolygonFlagsToIgnore(usCLIENT_POLYGON_FLAGS_TO_IGNORE);
    // The vehicle falls five times as strongly as normal gravity would have it.
    pxBody->SetGravityScale(5.0f);
    pxBody->SetActorMoveObstacle(true);
    pxBody->SetActorMoveTestsBodies(false);
    pxBody->SetCollisionCategory(2);
    // Clears bits 3 and 4 and leaves the rest: the mask is 0xFFFFFFE7.
    pxBody->SetCollideWithMask(~((1u << 3) | (1u << 4)));
    // An inverse mass of 0.00001 corresponds to a mass of 100000, so ordinary bodies can hardly
    // push the vehicle.
    pxBody->SetInverseMass(0.00001f);
    pxBody->SetUseVehicleMovement(true);
    pxBody->SetReportObjectCollisions(true);
}

bool Talmor_ClientEntity_Vehicle::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime)
{
    const bool bResult = Talmor_ClientEntity_PhysicalObject::ReadClientCreateData(xStream, fTime);
    Talmor_CreateDataReader xReader(xStream);
    // The destroyed flag precedes the wheel flags in the stream. Both must be known before the
    // parts are made: the passenger car skips its setup for a wreck, and AttachBlueprintPart reads
    // the wheel flags.
    xReader >> m_bIsDestroyed >> m_uWheelsDestroyedFlags;
    AddCreateBytesWanted(xReader.GetWanted());
    return bResult;
}

void Talmor_ClientEntity_Vehicle::ApplyClientUpdate(const Talmor_Msg_Vehicle_ClientUpdate& xRecord, f32 fTime,
                                                    bool bInterpolate)
{
    // While a bullet camera holds the vehicle, the update is applied without interpolation even if
    // the caller asked for it.
    ApplyCompactClientUpdate(&xRecord.m_xBase, fTime, bInterpolate && m_uBulletCamRegistrationCount == 0);
    // While the game is paused the replicated speeds are those of a frozen world.
    if (Kelto_Timers::GetGameTimeScale() > fPAUSED_TIME_SCALE)
    {
        // In a pause the last running speeds are kept, so a sound or animation that depends on
        // them does not see a sudden stop. The fields below are still taken over.
        m_fVelocity = xRecord.m_fVelocity;
        m_fAngVelocity = xRecord.m_fAngVelocity;
    }
    m_eMovementMode = xRecord.m_eMovementMode;
    m_bIsDestroyed = xRecord.m_uIsVehicleDestroyed != 0;
    m_uWheelsDestroyedFlags = xRecord.m_uWheelsDestroyedFlags;
    m_uPassengerCount = xRecord.m_uPassengerCount;
    // The movement system is made with the first update that finds none, not at creation.
    if (!GetMovementSystem())
        CreateMovementSystem();
}

bool Talmor_ClientEntity_Vehicle::CreateMovementSystem()
{
    const bool bCreated = Talmor_ClientEntity_PhysicalObject::CreateMovementSystem();
    // The move registers itself with the system, which owns it from then on; a system made before
    // keeps the one it has.
    Kelto_Movement_System* pxSystem = GetMovementSystem();
    // The lookup keeps a second vehicle move from being added to a system that already has one.
    if (bCreated && pxSystem && !pxSystem->FindMove(Talmor_GetMoveID("Talmor_Move_Vehicle")))
        KELTO_NEW Talmor_Move_Vehicle(pxSystem);
    return bCreated;
}

bool Talmor_ClientEntity_Vehicle::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTUPDATE:
    {
        Talmor_Msg_Vehicle_ClientUpdate xRecord;
        // A message without data is passed on with size 0, so Read fails on its length check
        // instead of following a null pointer.
        if (xRecord.Read(static_cast<const u8*>(pxMessage->GetConstData()),
                         pxMessage->GetConstData() ? pxMessage->GetDataSize() : 0))
            ApplyClientUpdate(xRecord, pxMessage->GetTime(), true);
        else
            KELTO_LIMITED_ASSERTF(GetReportLimiter(), "Vehicle client update of %u bytes for entity %u, expected %u",
                                  pxMessage->GetDataSize(), GetGuid(), Talmor_Msg_Vehicle_ClientUpdate::uSIZE);
        // Handled even when the record was refused: the base class must not try to read it in its
        // own format.
        return true;
    }
    case TALMOR_MSGID_PLAY_STOP_ANIM:
    case TALMOR_MSGID_PLAY_START_ANIM:
        // Without a handler, as after destruction, the animation message is consumed with no
        // effect.
        if (m_pxAnimationHandler)
            m_pxAnimationHandler->HandleMessage(pxMessage);
        return true;
    case TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP:
    case TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE:
        OnDestroyedMessage(pxMessage);
        return true;
    default:
        return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    }
}

void Talmor_ClientEntity_Vehicle::Update()
{
    // The base class runs first because it moves the entity and places the skin; the handler, the
    // shake and the body below all work from that result.
    Talmor_ClientEntity_PhysicalObject::Update();
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->Update();
    // The skin was placed by the physical object's animation step.
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->OnSkinPlaced();
    UpdateMovementShake();
    // The body follows the entity: its movement is worked out from the orientation and position
    // just reached and the game frame time. Vehicles on the server machine have no handler and
    // skip this.
    if (m_pxPhysicsObjectHandler)
        m_pxPhysicsObjectHandler->CalculateMovementUsingOrientationAndPosition(
            Kelto_Timers::GetGameFrameTime(), Kelto_Quat(GetOrientation()), GetPosition(), true);
}

void Talmor_ClientEntity_Vehicle::StopMovementShake()
{
    // A handle of -1 means that no shake is running, so repeated calls do nothing.
    if (m_iMovementShakeHandle == -1)
        return;
    if (S().pxPresentation)
        S().pxPresentation->StopShake(m_iMovementShakeHandle);
    m_iMovementShakeHandle = -1;
}

void Talmor_ClientEntity_Vehicle::UpdateMovementShake()
{
    // Vehicle kinds that do not use the shake neither start nor stop one here.
    if (!UsesMovementShake())
        return;
    if (m_eMovementMode == static_cast<u32>(Talmor_ServerEntity_Vehicle::MOVEMENT_MODE_LONG_BOX) && !m_bIsDestroyed)
    {
        // This runs each frame, and the handle test is what keeps one shake going instead of
        // starting a new one every time. A start that returns -1 is tried again on the next frame.
        if (m_iMovementShakeHandle == -1 && S().pxPresentation)
            m_iMovementShakeHandle = S().pxPresentation->StartShake(m_uMovementShakeBlueprint, GetGuid());
        return;
    }
    StopMovementShake();
}

void Talmor_ClientEntity_Vehicle::AttachBlueprintPart(const Kelto_Blueprint* pxPartBlueprint, u32 uAttachmentKey)
{
    Kelto_PhysicalObject_AttachmentManager* pxAttachments = FindAttachmentManager();
    if (!pxAttachments || !pxPartBlueprint)
        return;
    // The attachment has to exist before the loop below can set its state.
    pxAttachments->CreateAttachment(pxPartBlueprint, uAttachmentKey, 0, 0);
    // Bit u stands for wheel u. With flags 5, wheels 0 and 2 are destroyed, so a part attached
    // under the key of wheel 1 stays intact, while one under the key of wheel 2 changes state.
    for (u32 u = 0; u < 4; ++u)
        if ((m_uWheelsDestroyedFlags & (1u << u)) && Talmor_ServerEntity_Vehicle::GetWheelHash(u) == uAttachmentKey)
            pxAttachments->SetAttachmentState(uAttachmentKey, uDESTROYED_WHEEL_STATE, 0);
}

bool Talmor_ClientEntity_Vehicle::TryRegisterBulletCam(const Kelto_Vector_3& xPosition,
                                                       const Kelto_Matrix_3x3& xOrientation, bool bA, bool bB,
                                                       bool bForce)
{
    // Counted even when the call is then refused, so each call needs its own UnregisterBulletCam
    // whatever it returned. Two unforced calls give 1, which registers, and 2, which returns
    // false; unregistering twice goes back through 1 to 0.
    ++m_uBulletCamRegistrationCount;
    if (m_uBulletCamRegistrationCount >= 2 && !bForce)
        return false;
    Talmor_ClientEntity_PhysicalObject::RegisterBulletCam(xPosition, xOrientation, bA, bB, bForce);
    // Moves the vehicle to the camera's moment at once; a refused call leaves it where it is.
    SetTransform(xPosition, xOrientation);
    return true;
}

void Talmor_ClientEntity_Vehicle::RegisterBulletCam(const Kelto_Vector_3& xPosition,
                                                    const Kelto_Matrix_3x3& xOrientation, bool bA, bool bB, bool bForce)
{
    // The result is dropped here; a caller that needs to know whether it was accepted uses
    // TryRegisterBulletCam.
    TryRegisterBulletCam(xPosition, xOrientation, bA, bB, bForce);
}

void Talmor_ClientEntity_Vehicle::UnregisterBulletCam()
{
    KELTO_ASSERT(m_uBulletCamRegistrationCount > 0, "Bullet cam registration count mismatch.");
    // The count is unsigned, so going below 0 would wrap to a huge value and keep interpolation
    // off from then on.
    if (m_uBulletCamRegistrationCount == 0)
        return;
    --m_uBulletCamRegistrationCount;
    // Only the last holder releases the base class's camera; until then the vehicle stays under
    // bullet camera control.
    if (m_uBulletCamRegistrationCount == 0)
        Talmor_ClientEntity_PhysicalObject::UnregisterBulletCam();
}

void Talmor_ClientEntity_Vehicle::OnDestroyedMessage(Kelto_Message* pxMessage)
{
    // The IK updates are released while the parts are still attached; the parts go next, and the
    // handler itself last.
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->ReleaseIKUpdates();
    if (Kelto_PhysicalObject_AttachmentManager* pxAttachments = FindAttachmentManager())
        pxAttachments->RemoveAllAttachments();
    if (m_pxAnimationHandler)
    {
        m_pxAnimationHandler->Shutdown();
        delete m_pxAnimationHandler;
        // Messages and updates that arrive later test this pointer, so it must be null once the
        // handler is deleted.
        m_pxAnimationHandler = nullptr;
    }
    const bool bFuelCap = pxMessage->GetID() == TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP;
    Talmor_ClientPhysicalObject_Hit xHit;
    // The two messages lay out their words differently: the fuel cap form has attacker and
    // instigator in words 1 and 2, the explosive form in words 3 and 4, which start at bytes 12
    // and 16.
    xHit.m_uAttackerGuid = MessageWord(*pxMessage, bFuelCap ? 1 : 3);
    xHit.m_uInstigatorGuid = MessageWord(*pxMessage, bFuelCap ? 2 : 4);
    // Set at once instead of waiting for the next client update, so that code called from here on
    // already sees a destroyed vehicle.
    m_bIsDestroyed = true;
    StopMovementShake();
    OnKilled(xHit);
    StopVehicleSounds();
    // The entity itself remains, hidden and without updates, so it can still be found by its GUID.
    RemoveFromUpdatableList();
    SetHidden(true);
    DeletePhysicsObjectHandler();
}

void Talmor_ClientEntity_Vehicle::OnKilled(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    m_uLastKillAttacker = xHit.m_uAttackerGuid;
    m_uLastKillInstigator = xHit.m_uInstigatorGuid;
    // One test covers both roles, so a local player who is attacker and instigator at once still
    // gets a single point.
    if (Talmor_Game_Core::IsLocalPlayerGuid(xHit.m_uAttackerGuid) ||
        Talmor_Game_Core::IsLocalPlayerGuid(xHit.m_uInstigatorGuid))
        Talmor_PlayerStats::AddToStat(uSTAT_VEHICLES_DESTROYED, 1);
    // Only game type 1 keeps this count, and only vehicles that are valid targets lower it.
    if (IsValidTarget(true) && Talmor_Settings::GetGameType() == 1)
        Talmor_SetRemainingTargetCount(Talmor_GetRemainingTargetCount() - 1);
}

u32 Talmor_ClientEntity_Vehicle::GetPassengerReactionHash(u32 uActorGuid)
{
    // The seats are the server vehicle's; this server holds both halves.
    const Talmor_ServerEntity_Vehicle* pxServer = Talmor_ServerEntity_Vehicle::FindByGUID(GetGuid());
    // The unregistered GUID is turned away before the search so that it cannot match a seat
    // holding that same value.
    if (!pxServer || uActorGuid == KELTO_GUID_UNREGISTERED)
        return 0;
    for (u32 u = 0; u < Talmor_ServerEntity_Vehicle::uNUM_SEATS; ++u)
        if (pxServer->GetPassengerGuid(u) == uActorGuid)
        {
            const Kelto_Blueprint* pxSeat = pxServer->GetSeatBlueprint(u);
            // The reaction belongs to the seat, not to the actor. A seat without a blueprint gives
            // 0, as does an actor who is not aboard.
            return pxSeat ? pxSeat->GetBlueprintValueHash(uPASSENGER_REACTION_SET, 0) : 0;
        }
    return 0;
}

s32 Talmor_ClientEntity_Vehicle::PlayerSlotOf(u32 uPlayerGuid)
{
    // The dedicated server's players are 1001 and up: the slot, not the GUID, picks the timer.
    const Talmor_PlayerInfo_Stats* pxStats = Talmor_PlayerInfo_Stats::Find(uPlayerGuid);
    if (!pxStats)
        return -1;
    const s32 iSlot = pxStats->GetPlayerSlot();
    // There are two vision timers, so slots 0 and 1 are the only usable indices; another slot is
    // treated like an unknown player.
    return (iSlot == 0 || iSlot == 1) ? iSlot : -1;
}

f32 Talmor_ClientEntity_Vehicle::GetVisionTimer(u32 uPlayerGuid)
{
    const s32 iSlot = PlayerSlotOf(uPlayerGuid);
    // The slot has already been limited to 0 or 1, so it can index the array directly.
    return iSlot >= 0 ? m_afVisionTimers[iSlot] : fNO_VISION;
}

Talmor_ClientVehicle_Inventory::~Talmor_ClientVehicle_Inventory() { Delete(); }

void Talmor_ClientVehicle_Inventory::Create(Talmor_Inventory_Owner* pxOwner, bool bVehicleDestroyed)
{
    // A wreck gets no weapons, and a second call keeps the system that is already there.
    if (bVehicleDestroyed || m_pxSystem)
        return;
    m_pxSystem = KELTO_NEW Talmor_Inventory_System(pxOwner);
    if (!m_pxSystem)
        return;
    // Starts from an empty system, so the vehicle's own groups are the only ones it will hold.
    m_pxSystem->DeleteAllGroups();
    // On the clients the vehicle's inventory is the copy that decides.
    m_pxSystem->SetMaster();
}

void Talmor_ClientVehicle_Inventory::Delete()
{
    delete m_pxSystem;
    // Cleared so that item messages find no system and a later Create can make a new one.
    m_pxSystem = nullptr;
}

bool Talmor_ClientVehicle_Inventory::TakeMessage(Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_ITEM_BEGIN_USING:
    case TALMOR_MSGID_ITEM_BEGIN_IDLING:
    case TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE:
    case TALMOR_MSGID_ITEM_REQUEST_END_USAGE:
        // Item messages count as taken even when no inventory exists, so the vehicle's own handler
        // does not see them.
        if (m_pxSystem)
            m_pxSystem->HandleMessage(pxMessage);
        return true;
    case TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP:
    case TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE:
        // The weapons go before the vehicle is destroyed.
        Delete();
        // Returning false lets the destroy message travel on to the vehicle, which still has to
        // take itself apart. The caller must therefore offer messages here before passing them to
        // the base handler.
        return false;
    default: return false;
    }
}
