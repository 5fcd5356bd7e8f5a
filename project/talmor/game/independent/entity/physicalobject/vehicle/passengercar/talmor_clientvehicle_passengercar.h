#ifndef TALMOR_CLIENTVEHICLE_PASSENGERCAR_H
#define TALMOR_CLIENTVEHICLE_PASSENGERCAR_H

// The client half of the passenger car: nine blueprint parts, the car's animation handler (which
// opens its four doors) and its idle, engine and wheel sounds. The engine goes off for good when
// the front driver-side door opens. Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicle_enginesounds.h"

class Kelto_PhysicalObject_AnimationAttachment;

class Talmor_ClientVehicle_PassengerCar : public Talmor_ClientEntity_Vehicle
{
public:
    static constexpr u32 uNUM_ATTACHMENTS = 9;

    Talmor_ClientVehicle_PassengerCar(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientVehicle_PassengerCar() override;

    // The client create function: null for anything but a create message.
    static Kelto_Entity_Client* Create(Kelto_Message* pxMessage);
    static Talmor_ClientVehicle_PassengerCar* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientVehicle_PassengerCar>& GetList();
    static u32 GetDefaultAttachmentKey(u32 uIndex);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void PostCreateInitialise() override;
    // The car has no vision timers.
    f32 GetVisionTimer(u32) override { return fNO_VISION; }
    f32 GetMovementAngle() override { return m_fMovementAngle; }
    Kelto_Vector_3 GetReplicatedVelocityVector() const override { return m_xVelocity; }
    f32 GetLeanValue() override { return m_fMovementAngle; }
    void StopVehicleSounds() override;

    // The object attached under a key; null without an attachment manager or such an attachment.
    Kelto_PhysicalObject_AnimationAttachment* GetAttachmentObject(u32 uKey);
    void SetEngineOff() { m_xSounds.SetEngineOff(); }

    u32 GetAttachmentKey(u32 uIndex) const { return uIndex < uNUM_ATTACHMENTS ? m_auAttachmentKeys[uIndex] : 0; }
    u32 GetAttachmentBlueprintHash(u32 uIndex) const
    {
        return uIndex < uNUM_ATTACHMENTS ? m_auAttachmentBlueprintHashes[uIndex] : 0;
    }
    const Kelto_Vector_3& GetTargetTurnDirection() const { return m_xTargetTurnDirection; }
    const Kelto_Vector_3& GetVelocityVector() const { return m_xVelocity; }
    const Talmor_Vehicle_EngineSounds& GetSounds() const { return m_xSounds; }

private:
    u32 m_auAttachmentBlueprintHashes[uNUM_ATTACHMENTS];
    u32 m_auAttachmentKeys[uNUM_ATTACHMENTS];
    Talmor_Vehicle_EngineSounds m_xSounds;
    Kelto_Vector_3 m_xTargetTurnDirection;
    Kelto_Vector_3 m_xVelocity;
    f32 m_fMovementAngle;
};

#endif
