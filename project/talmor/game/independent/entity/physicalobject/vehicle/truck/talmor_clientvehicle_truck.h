#ifndef TALMOR_CLIENTVEHICLE_TRUCK_H
#define TALMOR_CLIENTVEHICLE_TRUCK_H

// The client half of the truck: up to fourteen blueprint parts (wheels, fuel caps and other
// pieces), the truck's animation handler (which opens its doors), and its idle, engine and wheel
// sounds, whose engine pitch follows the speed. The engine goes off for good once the driver's
// door opens. Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicle_enginesounds.h"

class Kelto_PhysicalObject_AnimationAttachment;
struct Talmor_Msg_Truck_ClientUpdate;

class Talmor_ClientVehicle_Truck : public Talmor_ClientEntity_Vehicle
{
public:
    static constexpr u32 uNUM_ATTACHMENTS = 14;
    // Attachment indices with a role of their own.
    enum : u32
    {
        uTHIRD_ATTACHMENT = 2,
        uFOURTH_ATTACHMENT = 3,
        uFIRST_FUEL_CAP_0_ATTACHMENT = 10,
        uFUEL_CAP_0_PART = 11,
        uFIRST_FUEL_CAP_1_ATTACHMENT = 12,
        uFUEL_CAP_1_PART = 13,
    };
    static constexpr u32 uFUEL_CAP_0_ENABLED = 0x54C07E4B;
    static constexpr u32 uFUEL_CAP_1_ENABLED = 0x1F93A184;
    static constexpr u32 uFUEL_CAP_0_HIT_PART = 0xB9FB1D3F;
    static constexpr u32 uFUEL_CAP_1_HIT_PART = 0x85BEEBE4;
    static constexpr u32 uHAS_BULLET_CAM = 0x267EBFD6;
    static constexpr u32 uBULLET_CAM = 0xE7F12CEB;
    static constexpr u32 uSEAT_ANIM_BLUEPRINT = 0x611596E7;

    Talmor_ClientVehicle_Truck(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientVehicle_Truck() override;

    // The client create function: null for anything but a create message.
    static Kelto_Entity_Client* Create(Kelto_Message* pxMessage);
    static Talmor_ClientVehicle_Truck* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientVehicle_Truck>& GetList();
    static u32 GetDefaultAttachmentKey(u32 uIndex);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void PostCreateInitialise() override;
    // The truck has no vision timers.
    f32 GetVisionTimer(u32) override { return fNO_VISION; }
    f32 GetMovementAngle() override { return m_fMovementAngle; }
    Kelto_Vector_3 GetReplicatedVelocityVector() const override { return m_xVelocity; }
    f32 GetLeanValue() override { return m_fMovementAngle; }
    // The seat animation blueprint of the lowest truck seat the client actor sits in; 0 when any
    // step is missing.
    u32 GetPassengerAnimBlueprint(u32 uActorGuid) override;
    bool UsesMovementShake() override { return true; }
    u32 GetBulletCamBlueprintForPart(u32 uPartHash) override;
    void StopVehicleSounds() override;

    // Whether a hit part is an enabled fuel cap.
    bool IsFuelCapPart(u32 uPartHash);
    // The object attached under a key; null without an attachment manager or such an attachment.
    Kelto_PhysicalObject_AnimationAttachment* GetAttachmentObject(u32 uKey);
    Kelto_PhysicalObject_AnimationAttachment* GetThirdAttachmentObject();
    Kelto_PhysicalObject_AnimationAttachment* GetFourthAttachmentObject();
    void SetEngineOff() { m_xSounds.SetEngineOff(); }

    u32 GetAttachmentKey(u32 uIndex) const { return uIndex < uNUM_ATTACHMENTS ? m_auAttachmentKeys[uIndex] : 0; }
    u32 GetAttachmentBlueprintHash(u32 uIndex) const
    {
        return uIndex < uNUM_ATTACHMENTS ? m_auAttachmentBlueprintHashes[uIndex] : 0;
    }
    bool IsFuelCapEnabled(u32 uCap) const { return uCap < 2 && m_abFuelCapEnabled[uCap]; }
    bool HasDriverDismounted() const { return m_uDriverHasDismounted; }
    const Kelto_Vector_3& GetTargetTurnDirection() const { return m_xTargetTurnDirection; }
    const Kelto_Vector_3& GetVelocityVector() const { return m_xVelocity; }
    const Talmor_Vehicle_EngineSounds& GetSounds() const { return m_xSounds; }

private:
    void ApplyTruckUpdate(const Talmor_Msg_Truck_ClientUpdate& xRecord, f32 fTime);
    void UpdateSounds();

    u32 m_auAttachmentBlueprintHashes[uNUM_ATTACHMENTS];
    u32 m_auAttachmentKeys[uNUM_ATTACHMENTS];
    Talmor_Vehicle_EngineSounds m_xSounds;
    f32 m_fMovementAngle;
    Kelto_Vector_3 m_xTargetTurnDirection;
    Kelto_Vector_3 m_xVelocity;
    bool m_abFuelCapEnabled[2];
    bool m_uDriverHasDismounted;
};

#endif
