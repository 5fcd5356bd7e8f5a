#ifndef TALMOR_CLIENTVEHICLE_TANK_H
#define TALMOR_CLIENTVEHICLE_TANK_H

// The client tank: builds the tank's seven parts from its blueprint, drives
// the tank animation handler, keeps a client copy of the two guns, applies the
// tank record with both players' smoothed vision timers, relays the
// commander's emerge requests, plays the engine, track, turret and
// machine-gun sounds and answers the fuel-cap and bullet-camera questions.
// The server tank reads its fuel-cap part keys. Main thread only.

#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"

struct Talmor_Msg_Tank_ClientUpdate;
class Kelto_PhysicalObject_AnimationAttachment;

class Talmor_ClientVehicle_Tank : public Talmor_ClientEntity_Vehicle, public Talmor_Inventory_Owner
{
public:
    static constexpr u32 uNUM_PARTS = 7;
    static constexpr u32 uNUM_SOUNDS = 7;
    static constexpr u32 uFIRST_FUEL_CAP_PART = 4;
    static constexpr u32 uDRIVER_PART_INDEX = 6;
    static constexpr u32 uHAS_FUEL_CAPS = 0x267EBFD6;
    static constexpr u32 uFUEL_CAP_0 = 0xB9FB1D3F;
    static constexpr u32 uFUEL_CAP_1 = 0x85BEEBE4;
    static constexpr u32 uFUEL_CAP_0_BULLETCAM = 0xE7F12CEB;
    static constexpr u32 uFUEL_CAP_1_BULLETCAM = 0x168AD1B8;
    static constexpr u32 uENGINE_PITCH_MIN = 0xF2F66440;
    static constexpr u32 uENGINE_PITCH_MAX = 0x865834D2;
    static constexpr u32 uMOVE_MARKER_0 = 0x803D355E;
    static constexpr u32 uMOVE_MARKER_1 = 0x87BFD7A5;
    static constexpr u32 uGUN_MARKER = 0x11147152;
    static constexpr u32 uMG_MARKER = 0x2BFA215D;
    static constexpr u32 uMAIN_GUN_GROUP = 0xA4EE0986;
    static constexpr u32 uMACHINE_GUN_GROUP = 0xD0CDC21C;
    static constexpr u32 uTAG_DESCRIPTION_INDEX = 3;
    static const u32 s_auPartKeys[uNUM_PARTS];
    static const u32 s_auSoundKeys[uNUM_SOUNDS];
    enum : u32
    {
        SOUND_IDLE = 0,
        SOUND_ENGINE,
        SOUND_TRACK_0,
        SOUND_TRACK_1,
        SOUND_TURRET_ANIM,
        SOUND_TURRET_AIM,
        SOUND_MG_AIM,
    };

    Talmor_ClientVehicle_Tank(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientVehicle_Tank() override;

    // The client create function of TALMOR_ENTITYCLASS_TANK: null for anything but a create message.
    static Kelto_Entity_Client* Create(Kelto_Message* pxMessage);
    static Talmor_ClientVehicle_Tank* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientVehicle_Tank>& GetList();

    // Kelto_Entity.
    void PreDestructionShutdown() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void Activate() override;
    void Deactivate() override;
    void PostCreateInitialise() override;
    // The game client additions.
    bool ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime) override;
    virtual bool HasVisionTimers() { return true; }
    virtual u32 GetTagDescriptionIndex() { return uTAG_DESCRIPTION_INDEX; }
    Talmor_Inventory_System* GetInventorySystem() override { return m_xInventory.Get(); }
    virtual bool IsFuelCapPart(u32 uPartHash);
    bool IsValidTarget(bool) override { return true; }
    // The vehicle.
    f32 GetLeftSideSpeed() override;
    f32 GetRightSideSpeed() override;
    bool UsesMovementShake() override { return true; }
    u32 GetBulletCamBlueprintForPart(u32 uPartHash) override;
    void StopVehicleSounds() override;
    // The commander's set is the tank blueprint's.
    u32 GetPassengerReactionHash(u32 uActorGuid) override;

    // The inventory owner.
    u32 GetInventoryOwnerGuid() const override { return GetGuid(); }
    Kelto_Entity_Client* GetInventoryClientEntity() override { return this; }
    Kelto_PhysicalObject_AttachmentManager* GetInventoryAttachmentManager() override { return FindAttachmentManager(); }

    void ApplyTankUpdate(const Talmor_Msg_Tank_ClientUpdate& xRecord, f32 fTime, bool bInterpolate);
    Kelto_PhysicalObject_AnimationAttachment* GetFirstPartAttachment() const;
    Kelto_PhysicalObject_AnimationAttachment* GetSecondPartAttachment() const;
    f32 GetAngularVelocity() const { return m_fAngVelocity; }
    f32 GetTimeToPlayTurretAnimUntil() const { return m_fTimeToPlayTurretAnimUntil; }
    bool IsTurretAnimDirectionLeft() const { return m_bTurretAnimDirectionIsLeft; }
    // The part key of a part (0 before the parts are built).
    u32 GetPartKey(u32 uPart) const { return uPart < uNUM_PARTS ? m_auPartKeys[uPart] : 0; }
    u32 GetPartBlueprint(u32 uPart) const { return uPart < uNUM_PARTS ? m_auPartBlueprints[uPart] : 0; }
    bool HasFuelCaps() const { return m_bHasFuelCaps; }
    bool IsDriverKilled() const { return m_bDriverKilled; }
    bool IsCommanderEmergeRequested() const { return m_bCommanderEmergeRequested; }
    bool IsCommanderUnemergeRequested() const { return m_bCommanderUnemergeRequested; }
    bool IsCommanderEmerged() const { return m_bCommanderEmerged; }
    // Set by the commander's moves once it is out of the hatch or back in.
    void SetCommanderEmerged(bool bEmerged);
    u32 GetKnowledgeState() const { return m_eKnowledgeState; }
    const Kelto_Vector_3& GetMGAimDir() const { return m_xMGAimDir; }
    const Kelto_Vector_3& GetTurretAimDir() const { return m_xTurretAimDir; }
    f32 GetEnginePitchMin() const { return m_fEnginePitchMin; }
    f32 GetEnginePitchMax() const { return m_fEnginePitchMax; }
    s32 GetSoundHandle(u32 uChannel) const { return uChannel < uNUM_SOUNDS ? m_aiSoundHandles[uChannel] : -1; }
    // The smoothed timer of a player slot (before it is sampled into the vehicle's timers).
    f32 GetInterpolatedVisionTimer(u32 uSlot);

private:
    void UpdateSounds();
    void PlayChannel(u32 uChannel, const Kelto_Vector_3& xPosition);
    void StopChannel(u32 uChannel);
    Kelto_Vector_3 MarkerPosition(u32 uMarker);
    // The blueprint's fuel-cap option, read each time it is asked.
    bool BlueprintHasFuelCaps() const;

    u32 m_auPartBlueprints[uNUM_PARTS];
    u32 m_auPartKeys[uNUM_PARTS];
    f32 m_fTimeToPlayTurretAnimUntil;
    bool m_bTurretAnimDirectionIsLeft;
    f32 m_fEnginePitch;
    s32 m_aiSoundHandles[uNUM_SOUNDS];
    u32 m_auSoundEvents[uNUM_SOUNDS];
    Talmor_ClientVehicle_Inventory m_xInventory;
    u32 m_eKnowledgeState;
    f32 m_fEnginePitchMin;
    f32 m_fEnginePitchMax;
    bool m_bCommanderEmergeRequested;
    bool m_bCommanderEmerged;
    bool m_bCommanderUnemergeRequested;
    Kelto_Vector_3 m_xMGAimDir;
    Kelto_Vector_3 m_xTurretAimDir;
    Kelto_Vector_3 m_xLastMGAimDir;
    Kelto_Vector_3 m_xLastTurretAimDir;
    bool m_bHasFuelCaps;
    bool m_bDriverKilled;
};

#endif
