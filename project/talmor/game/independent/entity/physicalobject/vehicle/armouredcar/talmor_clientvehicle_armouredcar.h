#ifndef TALMOR_CLIENTVEHICLE_ARMOUREDCAR_H
#define TALMOR_CLIENTVEHICLE_ARMOUREDCAR_H

// The client half of the armoured car: up to thirteen blueprint parts in three part groups (six
// of them fuel caps), the master copy of the car's inventory, the vision timers of its AI towards
// the two players (a rise shows at once, a fall smoothly), and its idle, engine, wheel and turret
// sounds. Once destroyed it keeps no inventory and only the turret sounds may still play.
// Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicle_enginesounds.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"

class Kelto_PhysicalObject_AnimationAttachment;
class Talmor_Inventory_System;
struct Talmor_Msg_ArmouredCar_ClientUpdate;

class Talmor_ClientVehicle_ArmouredCar : public Talmor_ClientEntity_Vehicle, public Talmor_Inventory_Owner
{
public:
    static constexpr u32 uNUM_ATTACHMENTS = 13;
    static constexpr u32 uNUM_FUEL_CAPS = 6;
    static constexpr u32 uNUM_PART_GROUPS = 3;
    static constexpr u32 uGROUP_A = 0x5FCC1211;
    static constexpr u32 uGROUP_B = 0x54C07E4B;
    static constexpr u32 uGROUP_C = 0x1F93A184;
    static constexpr u32 uTURRET_MARKER = 0x11147152;
    // The turret turns while the handler's animation time is further than this from the replicated one.
    static constexpr f32 fTURRET_ANIM_TOLERANCE = 0.05f;
    // The motor runs while the aim moves by more than this (squared) a frame.
    static constexpr f32 fTURRET_AIM_STILL_SQUARED = 0.001f;
    static constexpr s32 iTAG_DESCRIPTION = 3;
    enum : u32
    {
        TURRET_TURNING_SOUND = 0,
        TURRET_MOTOR_SOUND = 1,
        NUM_TURRET_SOUNDS = 2,
    };

    Talmor_ClientVehicle_ArmouredCar(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientVehicle_ArmouredCar() override;

    // The client create function: null for anything but a create message.
    static Kelto_Entity_Client* Create(Kelto_Message* pxMessage);
    static Talmor_ClientVehicle_ArmouredCar* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientVehicle_ArmouredCar>& GetList();
    // The blueprint key of the hit part of fuel cap i; 0 above 5.
    static u32 GetFuelCapHitPartKey(u32 uFuelCap);
    // The blueprint key of the bullet-camera shot of fuel cap i; 0 above 5.
    static u32 GetFuelCapBulletCamKey(u32 uFuelCap);
    static u32 GetDefaultAttachmentKey(u32 uIndex);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void PostCreateInitialise() override;
    bool ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime) override;
    Talmor_Inventory_System* GetInventorySystem() override { return m_xInventory.Get(); }
    bool IsValidTarget(bool) override { return true; }
    f32 GetMovementAngle() override { return m_fMovementAngle; }
    Kelto_Vector_3 GetReplicatedVelocityVector() const override { return m_xVelocity; }
    u32 GetBulletCamBlueprintForPart(u32 uPartHash) override;
    void StopVehicleSounds() override;
    virtual bool HasVisionTimers() const { return true; }
    virtual s32 GetTagDescriptionIndex() const { return iTAG_DESCRIPTION; }
    // Whether a hit part is a fuel cap of an enabled part group.
    virtual bool IsFuelCapPart(u32 uPartHash);

    u32 GetInventoryOwnerGuid() const override { return GetGuid(); }
    Kelto_Entity_Client* GetInventoryClientEntity() override { return this; }

    // The object attached under a key; null without an attachment manager or such an attachment.
    Kelto_PhysicalObject_AnimationAttachment* GetAttachmentObject(u32 uKey);
    f32 GetTurretAnimTime() const { return m_fTimeToPlayTurretAnimUntil; }

    u32 GetAttachmentKey(u32 uIndex) const { return uIndex < uNUM_ATTACHMENTS ? m_auAttachmentKeys[uIndex] : 0; }
    u32 GetAttachmentBlueprintHash(u32 uIndex) const
    {
        return uIndex < uNUM_ATTACHMENTS ? m_auAttachmentBlueprintHashes[uIndex] : 0;
    }
    bool IsPartGroupEnabled(u32 uGroup) const { return uGroup < uNUM_PART_GROUPS && m_abPartGroupEnabled[uGroup]; }
    bool AreSoundsSilenced() const { return m_bSoundsSilenced; }
    bool IsTurretAnimDirectionLeft() const { return m_uTurretAnimDirectionIsLeft; }
    const Kelto_Vector_3& GetTurretAimDirection() const { return m_xTurretAimDir; }
    u32 GetKnowledgeState() const { return m_eKnowledgeState; }
    const Talmor_Vehicle_EngineSounds& GetSounds() const { return m_xSounds; }
    s32 GetTurretSoundHandle(u32 uSound) const { return uSound < NUM_TURRET_SOUNDS ? m_aiTurretSoundHandles[uSound] : -1; }

private:
    void ApplyArmouredUpdate(const Talmor_Msg_ArmouredCar_ClientUpdate& xRecord, f32 fTime);
    // Makes the inventory once (none for a destroyed car) with the current items of its gun groups current.
    void CreateInventory();
    bool IsFuelCapEnabled(u32 uFuelCap) const;
    void UpdateTurretSounds();

    // Sounds 0 to 3 (idle, engine, wheels); the two turret sounds (4 and 5) use the wheels' event.
    Talmor_Vehicle_EngineSounds m_xSounds;
    s32 m_aiTurretSoundHandles[NUM_TURRET_SOUNDS];
    u32 m_uTurretSoundEvent;
    u32 m_auAttachmentBlueprintHashes[uNUM_ATTACHMENTS];
    u32 m_auAttachmentKeys[uNUM_ATTACHMENTS];
    Kelto_Vector_3 m_xTargetTurnDirection;
    Kelto_Vector_3 m_xVelocity;
    f32 m_fMovementAngle;
    f32 m_fTimeToPlayTurretAnimUntil;
    bool m_uTurretAnimDirectionIsLeft;
    Kelto_Vector_3 m_xTurretAimDir;
    Talmor_ClientVehicle_Inventory m_xInventory;
    u32 m_eKnowledgeState;
    bool m_bSoundsSilenced;
    Kelto_Vector_3 m_xPreviousTurretAimDir;
    bool m_abPartGroupEnabled[uNUM_PART_GROUPS];
};

#endif
