/*
 * Builds the truck on the client from its blueprint, mirrors the state the server sends and passes
 * both on to the sounds. Construction fills the fixed attachment keys and joins the list of client
 * trucks; PostCreateInitialise then needs the blueprint to choose and attach the parts and to load
 * the sounds. From there on messages overwrite the replicated fields, and each update reads the
 * dismount flag before it hands the sounds a fresh snapshot. The lookups by part, seat or key walk
 * from blueprint to blueprint and answer 0, false or null when a link is absent.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_clientvehicle_truck.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicle_initialpassengers.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/vehicle/talmor_truck_animationhandler.h"

namespace
{
// The position in this table is the attachment slot, so the order must agree with the slot enum of
// the class: slots 10 and 11 belong to fuel cap 0, 12 and 13 to fuel cap 1. Slots 5 to 8 carry the
// same keys as the wheel markers of the engine sounds, so a change there has to be made in both
// places.
const u32 ATTACHMENT_KEYS[Talmor_ClientVehicle_Truck::uNUM_ATTACHMENTS] = {
    0xD07A72F0, 0x9D638521, 0xEE18C1DE, 0xD555DB25, 0x3FC6B147, 0x8EEE4832, 0x4F311F51,
    0xE9D961A8, 0x51A9349B, 0xA5A54DBD, 0x2289E7A4, 0x15183612, 0x2F096E1F, 0x8E44ED71};

} // namespace

Talmor_ClientVehicle_Truck::Talmor_ClientVehicle_Truck(u16 usClassification, bool bMostDerived)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_Vehicle(usClassification, bMostDerived), m_fMovementAngle(0.0f),
      m_xTargetTurnDirection(0.0f, 0.0f, 0.0f), m_xVelocity(0.0f, 0.0f, 0.0f), m_abFuelCapEnabled{false, false},
      m_uDriverHasDismounted(false)
{
    for (u32 u = 0; u < uNUM_ATTACHMENTS; ++u)
    {
        // A hash of 0 marks a slot without a part. It is set here because PostCreateInitialise can
        // return early or skip a slot, and GetAttachmentBlueprintHash may still be asked about it.
        m_auAttachmentBlueprintHashes[u] = 0;
        m_auAttachmentKeys[u] = ATTACHMENT_KEYS[u];
    }
    // From here on FindByGUID can return this truck, which is how the server truck on the same
    // machine reaches it; the destructor undoes it.
    JoinKindList(this);
}

Talmor_ClientVehicle_Truck::~Talmor_ClientVehicle_Truck()
{
    m_xSounds.StopAll();
    LeaveKindList(this);
}

Kelto_Entity_Client* Talmor_ClientVehicle_Truck::Create(Kelto_Message* pxMessage)
{
    return CreateFromMessage<Talmor_ClientVehicle_Truck>(pxMessage, TALMOR_ENTITYCLASS_TRUCK);
}

Talmor_ClientVehicle_Truck* Talmor_ClientVehicle_Truck::FindByGUID(u32 uGuid) { return GetList().FindEntity(uGuid, true); }

Kelto_HashedList<Talmor_ClientVehicle_Truck>& Talmor_ClientVehicle_Truck::GetList()
{
    return KindList<Talmor_ClientVehicle_Truck>();
}

u32 Talmor_ClientVehicle_Truck::GetDefaultAttachmentKey(u32 uIndex)
{
    // Works without a truck, from the table itself. Index 13 gives the last key, 14 and above give
    // 0.
    return uIndex < uNUM_ATTACHMENTS ? ATTACHMENT_KEYS[uIndex] : 0;
}

bool Talmor_ClientVehicle_Truck::HandleMessage(Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTUPDATE:
    {
        Talmor_Msg_Truck_ClientUpdate xRecord;
        // A short record is not applied.
        if (xRecord.Read(static_cast<const u8*>(pxMessage->GetConstData()), pxMessage->GetDataSize()))
            ApplyTruckUpdate(xRecord, pxMessage->GetTime());
        // The update counts as handled even when the record was too short, so it does not go on to
        // the base class.
        return true;
    }
    case TALMOR_MSGID_OPENDOOR:
        // Without an animation handler the door message is consumed and has no effect.
        if (m_pxAnimationHandler)
            m_pxAnimationHandler->HandleMessage(pxMessage);
        return true;
    default: return Talmor_ClientEntity_Vehicle::HandleMessage(pxMessage);
    }
}

void Talmor_ClientVehicle_Truck::ApplyTruckUpdate(const Talmor_Msg_Truck_ClientUpdate& xRecord, f32 fTime)
{
    ApplyClientUpdate(xRecord.m_xCar.m_xVehicle, fTime, true);
    m_fMovementAngle = xRecord.m_xCar.m_fMovementAngle;
    m_xTargetTurnDirection = xRecord.m_xCar.m_xTargetTurnDirection;
    m_xVelocity = xRecord.m_xCar.m_xVelocity;
    // Any nonzero value means dismounted. Going back to false here does not restart the engine
    // sounds, since UpdateSounds acts on true and nothing in this class reverses it.
    m_uDriverHasDismounted = xRecord.m_uDriverHasDismounted != 0;
}

void Talmor_ClientVehicle_Truck::Update()
{
    // The base runs first, so that the sounds sample position, speed and movement mode after this
    // update's changes.
    Talmor_ClientEntity_Vehicle::Update();
    UpdateSounds();
}

void Talmor_ClientVehicle_Truck::UpdateSounds()
{
    // A client that joins late learns from the flag that the engine is off.
    if (m_uDriverHasDismounted)
        m_xSounds.SetEngineOff();
    m_xSounds.Update(Talmor_Vehicle_EngineSounds::MakeFrame(*this));
}

void Talmor_ClientVehicle_Truck::PostCreateInitialise()
{
    Talmor_ClientEntity_Vehicle::PostCreateInitialise();
    // Made ahead of the blueprint check, so a truck without a blueprint still gets its handler.
    MakeAnimationHandler(KELTO_NEW Talmor_Truck_AnimationHandler(this));
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return;
    // A truck that is already destroyed gets no parts and keeps both caps disabled, so
    // IsFuelCapPart answers false for it. Its sounds are still initialised below.
    if (!m_bIsDestroyed)
    {
        m_abFuelCapEnabled[0] = pxBlueprint->GetBlueprintValueBool(uFUEL_CAP_0_ENABLED, false);
        m_abFuelCapEnabled[1] = pxBlueprint->GetBlueprintValueBool(uFUEL_CAP_1_ENABLED, false);
        for (u32 u = 0; u < uNUM_ATTACHMENTS; ++u)
        {
            // A disabled cap takes both of its slots with it. With cap 0 off and cap 1 on, slots
            // 10 and 11 are skipped while 0 to 9, 12 and 13 are considered.
            if (u >= uFIRST_FUEL_CAP_0_ATTACHMENT && u <= uFUEL_CAP_0_PART && !m_abFuelCapEnabled[0])
                continue;
            if (u >= uFIRST_FUEL_CAP_1_ATTACHMENT && !m_abFuelCapEnabled[1])
                continue;
            Kelto_Value xValue;
            if (pxBlueprint->GetParameterValue(m_auAttachmentKeys[u], xValue))
                m_auAttachmentBlueprintHashes[u] = pxBlueprint->GetBlueprintValueHash(m_auAttachmentKeys[u], 0);
            if (m_auAttachmentBlueprintHashes[u] == 0)
                continue;
            // Parts are looked up under the truck's own blueprint type. If the lookup fails the
            // hash stays stored but nothing is attached, so a nonzero hash does not prove that the
            // object exists.
            if (const Kelto_Blueprint* pxPart =
                    Kelto_Blueprint_System::GetBlueprint(GetBlueprintTypeHash(), m_auAttachmentBlueprintHashes[u]))
                AttachBlueprintPart(pxPart, m_auAttachmentKeys[u]);
        }
        // Runs after the loop, when the parts that the animations may refer to are attached.
        if (m_pxAnimationHandler)
            m_pxAnimationHandler->SetupAnimations();
    }
    m_xSounds.Initialise(pxBlueprint);
}

bool Talmor_ClientVehicle_Truck::IsFuelCapPart(u32 uPartHash)
{
    // The enabled flags were cached at creation, while the hit part hashes are read from the
    // blueprint on each call.
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return false;
    return (m_abFuelCapEnabled[0] && uPartHash == pxBlueprint->GetBlueprintValueHash(uFUEL_CAP_0_HIT_PART, 0)) ||
           (m_abFuelCapEnabled[1] && uPartHash == pxBlueprint->GetBlueprintValueHash(uFUEL_CAP_1_HIT_PART, 0));
}

u32 Talmor_ClientVehicle_Truck::GetBulletCamBlueprintForPart(u32 uPartHash)
{
    // Only fuel cap 0 has its own shot, whether or not the cap is enabled.
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint || !pxBlueprint->GetBlueprintValueBool(uHAS_BULLET_CAM, false) ||
        uPartHash != pxBlueprint->GetBlueprintValueHash(uFUEL_CAP_0_HIT_PART, 0))
        return 0;
    return pxBlueprint->GetBlueprintValueHash(uBULLET_CAM, 0);
}

u32 Talmor_ClientVehicle_Truck::GetPassengerAnimBlueprint(u32 uActorGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uActorGuid);
    if (!pxActor)
        return 0;
    // The seat count doubles as "not found" and also keeps the loop running. An actor in seat 3
    // sets uSeat to 3, which ends the search, and the key below becomes uFIRST_SEAT + 3.
    u32 uSeat = Talmor_ServerEntity_Vehicle::uNUM_SEATS;
    for (u32 u = 0; u < Talmor_ServerEntity_Vehicle::uNUM_SEATS && uSeat == Talmor_ServerEntity_Vehicle::uNUM_SEATS; ++u)
        if (pxActor->IsInTruckSeat(u))
            uSeat = u;
    if (uSeat == Talmor_ServerEntity_Vehicle::uNUM_SEATS)
        return 0;
    const Kelto_Blueprint* pxSeatSet = Talmor_Vehicle_InitialPassengers::FindSeatSet(GetBlueprint());
    if (!pxSeatSet)
        return 0;
    // Relies on the seat keys being consecutive from uFIRST_SEAT.
    const Kelto_Blueprint* pxSeat = Kelto_Blueprint_System::GetBlueprint(
        Talmor_Vehicle_InitialPassengers::uSEAT_BLUEPRINT_TYPE,
        pxSeatSet->GetBlueprintValueHash(Talmor_Vehicle_InitialPassengers::uFIRST_SEAT + uSeat, 0));
    return pxSeat ? pxSeat->GetBlueprintValueHash(uSEAT_ANIM_BLUEPRINT, 0) : 0;
}

// Does not turn the engine off: while it is on, the next Update starts the fitting sounds again.
void Talmor_ClientVehicle_Truck::StopVehicleSounds() { m_xSounds.StopAll(); }

Kelto_PhysicalObject_AnimationAttachment* Talmor_ClientVehicle_Truck::GetAttachmentObject(u32 uKey)
{
    Kelto_PhysicalObject_AttachmentManager* pxManager = FindAttachmentManager();
    return pxManager ? pxManager->GetAttachmentObject(uKey) : nullptr;
}

Kelto_PhysicalObject_AnimationAttachment* Talmor_ClientVehicle_Truck::GetThirdAttachmentObject()
{
    return GetAttachmentObject(m_auAttachmentKeys[uTHIRD_ATTACHMENT]);
}

Kelto_PhysicalObject_AnimationAttachment* Talmor_ClientVehicle_Truck::GetFourthAttachmentObject()
{
    return GetAttachmentObject(m_auAttachmentKeys[uFOURTH_ATTACHMENT]);
}
