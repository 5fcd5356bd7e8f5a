#ifndef TALMOR_SERVERVEHICLE_TANK_H
#define TALMOR_SERVERVEHICLE_TANK_H

// The server tank: a vehicle with a main gun and a machine gun that never run
// out, turret and machine-gun aim state that the AI's tank behaviours write, a
// commander who sits in the hatch, a driver whose part, once hit, stops the
// tank, two fuel caps (whose part keys the client tank of the same GUID holds)
// and a crew size taken from the tank's allegiance. Main thread only.

#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"

class Talmor_Inventory_Item;
class Talmor_Inventory_System;

class Talmor_ServerVehicle_Tank : public Talmor_ServerEntity_Vehicle, public Talmor_Inventory_Owner
{
public:
    static constexpr u32 uCHUNK_VERSION = 5;
    static constexpr u32 uMAIN_GUN_GROUP = 0xA4EE0986;
    static constexpr u32 uMACHINE_GUN_GROUP = 0xD0CDC21C;
    // Blueprint keys of the tank.
    static constexpr u32 uMAIN_GUN = 0xE8B0EDFC;
    static constexpr u32 uMACHINE_GUN = 0x038C3B11;
    static constexpr u32 uALLEGIANCE_KEY = 0x843F8D15;
    static constexpr u32 uHATCH_MARKER = 0xEC083DE0;
    static constexpr u32 uCOMMANDER_ANIM_0 = 0xE829CC5B;
    static constexpr u32 uCOMMANDER_ANIM_1 = 0x7E90A1BA;
    static constexpr u32 uCOMMANDER_ANIM_2 = 0x17CADB88;
    static constexpr u32 uCOMMANDER_ANIM_3 = 0xCFA103D3;
    static constexpr u32 uCOMMANDER_DEATH_IDLE = 0x0F7B099E;
    static constexpr u32 uGUN_MARKER = 0x11147152;
    static constexpr u32 uDESTROYED_STATE = 0x8B12535E;
    static constexpr u32 uDESTROYED_STATE_FUELCAP_1 = 0xA9BFC829;
    static constexpr u32 uDESTROYED_STATE_FUELCAP_0 = 0x15FB245A;
    // The part whose hit kills the driver.
    static constexpr u32 uDRIVER_PART = 0x5841BB6B;
    static constexpr u32 uCOMMANDER_ANIMS_SIZE = 16;
    static constexpr u32 uCOMMANDER_IDLE_MOVE_SIZE = 60;
    // Bit 0 of the actor's vehicle flags.
    static constexpr u32 uTANK_COMMANDER_FLAG = 0x1;
    static constexpr u32 uGERMAN_CREW = 5;
    static constexpr u32 uRUSSIAN_CREW = 4;

    Talmor_ServerVehicle_Tank(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerVehicle_Tank() override;

    // The registry's create function of TALMOR_ENTITYCLASS_TANK.
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerVehicle_Tank* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerVehicle_Tank>& GetList();
    static u32 GetGermanHash();
    static u32 GetRussianHash();
    static u32 GetCommanderIdleMoveHash();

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
    void SendClientUpdate() override;
    // The game additions.
    void ApplyDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill, bool bUnused) override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;
    Talmor_Inventory_System* GetInventorySystem() override { return m_pxInventorySystem; }
    virtual Kelto_Vector_3 GetAimDirection() const { return m_xAimDirection; }
    virtual bool IsValidTarget() const { return true; }
    // The vehicle.
    bool IsPassenger(u32 uGuid) override;
    u32 GetPassengerCount() override;
    void KillPassengers(const Talmor_PhysicalObject_DamageRequest& xDamage) override;
    u32 GetNumWheels() override { return 0; }
    u32 GetNumFuelCaps() override { return 2; }
    u32 GetFuelCapPartKey(u32 uIndex) override;
    u32 GetDestroyedContainerState(bool bViaFuelCap, u32 uFuelCap) override;
    // The tank's own.
    virtual void CreateWeapons();
    virtual void ReadWeaponBlueprints(const Kelto_Blueprint& xBlueprint);

    // The inventory owner.
    u32 GetInventoryOwnerGuid() const override { return GetGuid(); }
    Kelto_Entity_Server* GetInventoryServerEntity() override { return this; }

    // The current items of the two weapon groups; null without an inventory or group.
    Talmor_Inventory_Item* GetMainGun() const;
    Talmor_Inventory_Item* GetMachineGun() const;
    // The gun marker's position, else a point 1.5 above the tank's origin (the model's -y is up).
    void GetGunFirePoint(Kelto_Vector_3& rxPosition);
    // The main gun from the gun fire point along the turret's aim, the machine gun along its own.
    bool GetGunFallbackMuzzle(u32 uGroupHash, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection) override;
    // Puts the commander into the hatch (when the tank's blueprint, the commander and the marker are there).
    void AttachCommander();

    bool IsDriverKilled() const { return m_bDriverKilled; }
    void SetMGAimDir(const Kelto_Vector_3& xDirection) { m_xMGAimDir = xDirection; }
    void SetTurretAimDir(const Kelto_Vector_3& xDirection) { m_xTurretAimDir = xDirection; }
    void SetTimeToPlayTurretAnimUntil(f32 fTime) { m_fTimeToPlayTurretAnimUntil = fTime; }
    void SetTurretAnimDirectionIsLeft(bool bLeft) { m_bTurretAnimDirectionIsLeft = bLeft; }
    const Kelto_Vector_3& GetMGAimDir() const { return m_xMGAimDir; }
    const Kelto_Vector_3& GetTurretAimDir() const { return m_xTurretAimDir; }
    f32 GetTimeToPlayTurretAnimUntil() const { return m_fTimeToPlayTurretAnimUntil; }
    bool IsTurretAnimDirectionLeft() const { return m_bTurretAnimDirectionIsLeft; }
    // Where the tank-turret behaviour last pointed the gun.
    void SetGunDirection(const Kelto_Vector_3& xDirection) { m_xGunDirection = xDirection; }
    const Kelto_Vector_3& GetGunDirection() const { return m_xGunDirection; }
    u32 GetCommanderGuid() const { return m_uCommanderGuid; }
    void SetCommanderGuid(u32 uGuid) { m_uCommanderGuid = uGuid; }
    bool IsCommanderAttached() const { return m_bCommanderAttached; }
    u32 GetMainGunBlueprint() const { return m_uMainGunBlueprint; }
    u32 GetMachineGunBlueprint() const { return m_uMachineGunBlueprint; }
    bool GetSavedFlag1() const { return m_bSavedFlag1; }
    // The commander stands out of the hatch: the first saved flag, which lets direction-checked damage
    // reach the crew. The commander's emerge and unemerge moves set and clear it.
    bool IsCommanderEmerged() const { return m_bSavedFlag1; }
    void SetCommanderEmerged(bool bEmerged) { m_bSavedFlag1 = bEmerged; }
    bool GetSavedFlag2() const { return m_bSavedFlag2; }

private:
    void DeleteInventory();
    void CreateInventory();
    // The tail of a version-5 record as it is written: flag 1, the commander, the dropped bool, the driver flag, flag 2.
    static constexpr u32 uV5_LONG_TAIL = 8;

    f32 m_fTimeToPlayTurretAnimUntil;
    bool m_bTurretAnimDirectionIsLeft;
    Talmor_Inventory_System* m_pxInventorySystem;
    u32 m_uMainGunBlueprint;
    u32 m_uMachineGunBlueprint;
    Kelto_Vector_3 m_xAimDirection;
    bool m_bSavedFlag1;
    u32 m_uCommanderGuid;
    bool m_bCommanderAttached;
    Kelto_Vector_3 m_xMGAimDir;
    Kelto_Vector_3 m_xTurretAimDir;
    bool m_bDriverKilled;
    bool m_bSavedFlag2;
    Kelto_Vector_3 m_xGunDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

#endif
