#ifndef TALMOR_SERVERVEHICLE_ARMOUREDCAR_H
#define TALMOR_SERVERVEHICLE_ARMOUREDCAR_H

// The server half of the armoured car: an AI-driven wheeled vehicle with a turret carrying two
// weapons that never run out (one in the vehicle-gun group, one in the weapons group), which the
// car-turret behaviour aims and fires through the setters below. It always counts as a target,
// always reports two passengers, and burns by any of six fuel caps. Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"

class Talmor_ClientVehicle_ArmouredCar;
class Talmor_Inventory_Item;
class Talmor_Inventory_System;

class Talmor_ServerVehicle_ArmouredCar : public Talmor_ServerEntity_Vehicle, public Talmor_Inventory_Owner
{
public:
    static constexpr u32 uCHUNK_VERSION = 1;
    static constexpr u32 uNUM_FUEL_CAPS = 6;
    static constexpr u32 uREPORTED_PASSENGERS = 2;
    static constexpr u32 uVEHICLE_GUN = 0xE8B0EDFC;
    static constexpr u32 uWEAPON = 0x038C3B11;
    static constexpr u32 uVEHICLE_GUN_GROUP = 0xA4EE0986;
    static constexpr u32 uWEAPONS_GROUP = 0xD0CDC21C;
    static constexpr u32 uAIM_MARKER = 0x11147152;
    static constexpr f32 fAIM_POINT_HEIGHT = 1.5f;
    static constexpr u32 uWRECK_STATE = 0x8B12535E;
    static constexpr u32 uWRECK_STATE_FUEL_CAP_4 = 0x15FB245A;
    static constexpr u32 uWRECK_STATE_FUEL_CAP_5 = 0xA9BFC829;
    static constexpr u32 uWRECK_STATE_FUEL_CAPS_0_TO_3 = 0xA91AE436;

    Talmor_ServerVehicle_ArmouredCar(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerVehicle_ArmouredCar() override;

    // The registry's create function: the car and its vehicle brain.
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerVehicle_ArmouredCar* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerVehicle_ArmouredCar>& GetList();
    // The client armoured car of this machine with the GUID; null when none or marked for destruction.
    static Talmor_ClientVehicle_ArmouredCar* FindClientArmouredCar(u32 uGuid);
    // Where the car-turret behaviour aims at a vehicle: its marker 0x11147152, else 1.5 up its up axis.
    static void GetAimPoint(Talmor_ServerEntity_Vehicle& rxVehicle, Kelto_Vector_3& rxPosition);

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
    void ApplyDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill, bool bUnused) override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;
    Talmor_Inventory_System* GetInventorySystem() override { return m_pxInventorySystem; }
    virtual Kelto_Vector_3 GetAimDirection() const { return m_xAimDirection; }
    virtual bool IsValidTarget() const { return true; }

    void SetMovementAngle(f32 fAngle) override { m_fMovementAngle = fAngle; }
    f32 GetMovementAngle() override { return m_fMovementAngle; }
    void SetTargetTurnDirection(const Kelto_Vector_3& xDirection) override { m_xTargetTurnDirection = xDirection; }
    Kelto_Vector_3 GetTargetTurnDirection() override { return m_xTargetTurnDirection; }
    // Whatever the seats hold.
    u32 GetPassengerCount() override { return uREPORTED_PASSENGERS; }
    u32 GetNumFuelCaps() override { return uNUM_FUEL_CAPS; }
    u32 GetFuelCapPartKey(u32 uIndex) override;
    u32 GetDestroyedContainerState(bool bViaFuelCap, u32 uFuelCap) override;

    u32 GetInventoryOwnerGuid() const override { return GetGuid(); }
    Kelto_Entity_Server* GetInventoryServerEntity() override { return this; }

    // The turret state the car-turret behaviour writes.
    void SetTurretAimDirection(const Kelto_Vector_3& xDirection) { m_xTurretAimDir = xDirection; }
    void SetTimeToPlayTurretAnimUntil(f32 fTime) { m_fTimeToPlayTurretAnimUntil = fTime; }
    void SetTurretAnimDirectionIsLeft(bool bLeft) { m_uTurretAnimDirectionIsLeft = bLeft; }
    const Kelto_Vector_3& GetTurretAimDirection() const { return m_xTurretAimDir; }
    f32 GetTimeToPlayTurretAnimUntil() const { return m_fTimeToPlayTurretAnimUntil; }
    bool IsTurretAnimDirectionLeft() const { return m_uTurretAnimDirectionIsLeft; }
    // Where the behaviour last pointed the gun.
    void SetGunDirection(const Kelto_Vector_3& xDirection) { m_xGunDirection = xDirection; }
    const Kelto_Vector_3& GetGunDirection() const { return m_xGunDirection; }
    // The current items of the two groups; null when the inventory, the group or the item is missing.
    Talmor_Inventory_Item* GetVehicleGun() const;
    Talmor_Inventory_Item* GetWeapon() const;
    u32 GetVehicleGunBlueprintHash() const { return m_uVehicleGunBlueprintHash; }
    u32 GetWeaponBlueprintHash() const { return m_uWeaponBlueprintHash; }

private:
    void CreateWeapons();
    void CreateWeaponGroup(u32 uGroupHash, u32 uWeaponHash);
    void DeleteInventory();

    Talmor_Inventory_System* m_pxInventorySystem;
    u32 m_uVehicleGunBlueprintHash;
    u32 m_uWeaponBlueprintHash;
    f32 m_fMovementAngle;
    Kelto_Vector_3 m_xTargetTurnDirection;
    Kelto_Vector_3 m_xTurretAimDir;
    Kelto_Vector_3 m_xAimDirection;
    f32 m_fTimeToPlayTurretAnimUntil;
    bool m_uTurretAnimDirectionIsLeft;
    Kelto_Vector_3 m_xGunDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

#endif
