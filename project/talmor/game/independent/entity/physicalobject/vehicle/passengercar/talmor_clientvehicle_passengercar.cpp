/*
 * Builds the client passenger car from its create message, keeps it in step with the server and
 * drives its parts, doors and sounds. The constructor can only set up keys and empty hashes;
 * PostCreateInitialise then reads the blueprint, attaches the parts and starts the animations and
 * sounds. After that, client updates overwrite the replicated speed, angle and vectors, and Update
 * turns the speed into engine sound. Destruction is left to the base vehicle, which calls back
 * into StopVehicleSounds.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_clientvehicle_passengercar.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/vehicle/talmor_passengercar_animationhandler.h"

namespace
{
// The first four are the wheels 2, 3, 0 and 1.
const u32 ATTACHMENT_KEYS[Talmor_ClientVehicle_PassengerCar::uNUM_ATTACHMENTS] = {
    0xE9D961A8, 0x51A9349B, 0x8EEE4832, 0x4F311F51, 0x6E5E9143, 0x5DC9F860, 0xDD873937, 0xD3B64EEC, 0xA5A54DBD};

} // namespace

Talmor_ClientVehicle_PassengerCar::Talmor_ClientVehicle_PassengerCar(u16 usClassification, bool bMostDerived)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_Vehicle(usClassification, bMostDerived), m_xTargetTurnDirection(0.0f, 0.0f, 0.0f),
      m_xVelocity(0.0f, 0.0f, 0.0f), m_fMovementAngle(0.0f)
{
    for (u32 u = 0; u < uNUM_ATTACHMENTS; ++u)
    {
        // Zero means that the blueprint names no part for this key; PostCreateInitialise attaches
        // nothing for it.
        m_auAttachmentBlueprintHashes[u] = 0;
        m_auAttachmentKeys[u] = ATTACHMENT_KEYS[u];
    }
    JoinKindList(this);
}

Talmor_ClientVehicle_PassengerCar::~Talmor_ClientVehicle_PassengerCar()
{
    m_xSounds.StopAll();
    LeaveKindList(this);
}

Kelto_Entity_Client* Talmor_ClientVehicle_PassengerCar::Create(Kelto_Message* pxMessage)
{
    return CreateFromMessage<Talmor_ClientVehicle_PassengerCar>(pxMessage, TALMOR_ENTITYCLASS_PASSENGERCAR);
}

Talmor_ClientVehicle_PassengerCar* Talmor_ClientVehicle_PassengerCar::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ClientVehicle_PassengerCar>& Talmor_ClientVehicle_PassengerCar::GetList()
{
    return KindList<Talmor_ClientVehicle_PassengerCar>();
}

u32 Talmor_ClientVehicle_PassengerCar::GetDefaultAttachmentKey(u32 uIndex)
{
    return uIndex < uNUM_ATTACHMENTS ? ATTACHMENT_KEYS[uIndex] : 0;
}

bool Talmor_ClientVehicle_PassengerCar::HandleMessage(Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTUPDATE:
    {
        // The car's record is the vehicle record plus three fields of its own, so this message
        // must not reach the base class, which reads a plain vehicle record.
        Talmor_Msg_PassengerCar_ClientUpdate xRecord;
        // A short record is not applied.
        if (xRecord.Read(static_cast<const u8*>(pxMessage->GetConstData()), pxMessage->GetDataSize()))
        {
            ApplyClientUpdate(xRecord.m_xVehicle, pxMessage->GetTime(), true);
            m_fMovementAngle = xRecord.m_fMovementAngle;
            m_xTargetTurnDirection = xRecord.m_xTargetTurnDirection;
            m_xVelocity = xRecord.m_xVelocity;
        }
        return true;
    }
    case TALMOR_MSGID_OPENDOOR:
        // The handler is gone once the vehicle is destroyed, so a late door message is simply
        // consumed.
        if (m_pxAnimationHandler)
            m_pxAnimationHandler->HandleMessage(pxMessage);
        return true;
    default: return Talmor_ClientEntity_Vehicle::HandleMessage(pxMessage);
    }
}

void Talmor_ClientVehicle_PassengerCar::Update()
{
    Talmor_ClientEntity_Vehicle::Update();
    Talmor_Vehicle_EngineSounds::Frame xFrame = Talmor_Vehicle_EngineSounds::MakeFrame(*this);
    // The car moves by its replicated speed, not by its movement mode.
    xFrame.m_bMoving = m_fVelocity != 0.0f;
    // The comparison is exact: a speed of 0.01 or -0.01 counts as moving, and only 0 counts as
    // standing.
    m_xSounds.Update(xFrame);
}

void Talmor_ClientVehicle_PassengerCar::PostCreateInitialise()
{
    Talmor_ClientEntity_Vehicle::PostCreateInitialise();
    // The base takes ownership, and a registered handler factory may replace this handler or leave
    // none, hence the null test further down.
    MakeAnimationHandler(KELTO_NEW Talmor_PassengerCar_AnimationHandler(this));
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    // A car that was already a wreck when this client learned of it gets no parts, animations or
    // sounds.
    if (m_bIsDestroyed || !pxBlueprint)
        return;
    for (u32 u = 0; u < uNUM_ATTACHMENTS; ++u)
    {
        Kelto_Value xValue;
        if (pxBlueprint->GetParameterValue(m_auAttachmentKeys[u], xValue))
            m_auAttachmentBlueprintHashes[u] = pxBlueprint->GetBlueprintValueHash(m_auAttachmentKeys[u], 0);
    }
    // AttachBlueprintPart also applies the wheel damage known from the create data: with flags 1,
    // the part under the third key, wheel 0, starts in its destroyed state.
    for (u32 u = 0; u < uNUM_ATTACHMENTS; ++u)
        if (m_auAttachmentBlueprintHashes[u] != 0)
            if (const Kelto_Blueprint* pxPart =
                    Kelto_Blueprint_System::GetBlueprint(GetBlueprintTypeHash(), m_auAttachmentBlueprintHashes[u]))
                AttachBlueprintPart(pxPart, m_auAttachmentKeys[u]);
    // The animations are set up only after the parts have been attached.
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->SetupAnimations();
    m_xSounds.Initialise(pxBlueprint);
}

void Talmor_ClientVehicle_PassengerCar::StopVehicleSounds() { m_xSounds.StopAll(); }

Kelto_PhysicalObject_AnimationAttachment* Talmor_ClientVehicle_PassengerCar::GetAttachmentObject(u32 uKey)
{
    Kelto_PhysicalObject_AttachmentManager* pxManager = FindAttachmentManager();
    return pxManager ? pxManager->GetAttachmentObject(uKey) : nullptr;
}
