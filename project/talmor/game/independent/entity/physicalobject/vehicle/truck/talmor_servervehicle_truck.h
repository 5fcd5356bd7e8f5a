#ifndef TALMOR_SERVERVEHICLE_TRUCK_H
#define TALMOR_SERVERVEHICLE_TRUCK_H

// The server half of the truck: an AI-driven wheeled vehicle with a driver (seat 0), a front
// passenger (seat 1) and six troopers in the back (seats 2 to 7). The level names the soldiers of
// its seats; the truck seats them once every one of them has its client actor on this machine,
// opens its cab doors when the front occupants leave, unloads everybody once when its AI has a
// target (when the level asks for it) and burns by either of its two fuel caps. Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicle_initialpassengers.h"

class Talmor_ClientVehicle_Truck;

class Talmor_ServerVehicle_Truck : public Talmor_ServerEntity_Vehicle
{
public:
    static constexpr u32 uCHUNK_VERSION = 3;
    static constexpr u32 uNUM_SEATS = 8;
    static constexpr u32 uNUM_FUEL_CAPS = 2;
    static constexpr u32 uDRIVER_DOOR_ALERTED = 0xD51E173C;
    static constexpr u32 uDRIVER_DOOR = 0x3E15B30E;
    static constexpr u32 uPASSENGER_DOOR_ALERTED = 0x23C651AB;
    static constexpr u32 uPASSENGER_DOOR = 0xF0606F3F;
    static constexpr u32 uWRECK_STATE = 0x8B12535E;
    static constexpr u32 uWRECK_STATE_FUEL_CAP_0 = 0x15FB245A;
    static constexpr u32 uWRECK_STATE_FUEL_CAP_1 = 0xA9BFC829;
    // The unload on target waits until the truck stands this still (squared speed).
    static constexpr f32 fSTANDING_SPEED_SQUARED = 1.0e-6f;

    Talmor_ServerVehicle_Truck(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerVehicle_Truck() override;

    // The registry's create function: the truck and its vehicle brain.
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerVehicle_Truck* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerVehicle_Truck>& GetList();
    // The client truck of this machine with the GUID; null when none or marked for destruction.
    static Talmor_ClientVehicle_Truck* FindClientTruck(u32 uGuid);

    void Update() override;
    void Activate() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void SendClientUpdate() override;

    void SetMovementAngle(f32 fAngle) override { m_fMovementAngle = fAngle; }
    f32 GetMovementAngle() override { return m_fMovementAngle; }
    void SetTargetTurnDirection(const Kelto_Vector_3& xDirection) override { m_xTargetTurnDirection = xDirection; }
    Kelto_Vector_3 GetTargetTurnDirection() override { return m_xTargetTurnDirection; }
    void OpenDriverDoor(bool bAlerted) override;
    void OpenPassengerDoor(bool bAlerted) override;
    void OnPassengerRemoved(u32 uGuid) override;
    void DetachInitialPassengers() override;
    void AttachInitialPassengers() override;
    u32 GetNumFuelCaps() override { return uNUM_FUEL_CAPS; }
    u32 GetFuelCapPartKey(u32 uIndex) override;
    u32 GetDestroyedContainerState(bool bViaFuelCap, u32 uFuelCap) override;

    u32 GetInitialPassengerGuid(u32 uSeat) const { return m_xInitialPassengers.GetGuid(uSeat); }
    void SetInitialPassengerGuid(u32 uSeat, u32 uGuid) { m_xInitialPassengers.SetGuid(uSeat, uGuid); }
    bool AreInitialPassengersSeated() const { return m_bInitialPassengersSeated; }
    bool IsDismountOnTarget() const { return m_bDismountOnTarget; }
    void SetDismountOnTarget(bool bDismount) { m_bDismountOnTarget = bDismount; }
    bool IsDismountOnTargetDone() const { return m_bDismountOnTargetDone; }
    bool HasDriverDismounted() const { return m_uDriverHasDismounted; }

private:
    void UpdateDismountOnTarget();

    Talmor_Vehicle_InitialPassengers m_xInitialPassengers;
    f32 m_fMovementAngle;
    Kelto_Vector_3 m_xTargetTurnDirection;
    bool m_bInitialPassengersSeated;
    bool m_bDismountOnTarget;
    bool m_bDismountOnTargetDone;
    bool m_uDriverHasDismounted;
};

#endif
