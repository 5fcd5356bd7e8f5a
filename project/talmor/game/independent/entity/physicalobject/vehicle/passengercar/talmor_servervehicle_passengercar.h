#ifndef TALMOR_SERVERVEHICLE_PASSENGERCAR_H
#define TALMOR_SERVERVEHICLE_PASSENGERCAR_H

// The server half of the passenger car: an AI-driven car with four seats (driver, front
// passenger, two behind them) that the level fills with soldiers. It seats them once they all
// have their client actors on this machine and opens the door of each seat its occupant leaves.
// It has no fuel caps, so it always burns by explosive. Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicle_initialpassengers.h"

class Talmor_ClientVehicle_PassengerCar;

class Talmor_ServerVehicle_PassengerCar : public Talmor_ServerEntity_Vehicle
{
public:
    static constexpr u32 uCHUNK_VERSION = 2;
    static constexpr u32 uNUM_CAR_SEATS = 4;
    static constexpr u32 uFRONT_DRIVER_DOOR = 0x3E15B30E;
    static constexpr u32 uFRONT_OTHER_DOOR = 0xF0606F3F;
    static constexpr u32 uREAR_DRIVER_DOOR = 0x4E7D3A10;
    static constexpr u32 uREAR_OTHER_DOOR = 0x9D25747F;
    static constexpr u32 uWRECK_STATE = 0x8B12535E;

    Talmor_ServerVehicle_PassengerCar(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerVehicle_PassengerCar() override;

    // The registry's create function: the car and its vehicle brain.
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerVehicle_PassengerCar* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerVehicle_PassengerCar>& GetList();
    // The client passenger car of this machine with the GUID; null when none or marked for destruction.
    static Talmor_ClientVehicle_PassengerCar* FindClientPassengerCar(u32 uGuid);

    void Update() override;
    void Activate() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void SendClientUpdate() override;

    void SetMovementAngle(f32 fAngle) override { m_fMovementAngle = fAngle; }
    f32 GetMovementAngle() override { return m_fMovementAngle; }
    void SetTargetTurnDirection(const Kelto_Vector_3& xDirection) override { m_xTargetTurnDirection = xDirection; }
    Kelto_Vector_3 GetTargetTurnDirection() override { return m_xTargetTurnDirection; }
    // Whether the occupant was alerted makes no difference to the door.
    void OpenDoor(bool bAlerted, bool bDriverSide, bool bRear) override;
    void OnPassengerRemoved(u32 uGuid) override;
    void DetachInitialPassengers() override;
    void AttachInitialPassengers() override;
    u32 GetDestroyedContainerState(bool bViaFuelCap, u32 uFuelCap) override;

    u32 GetInitialPassengerGuid(u32 uSeat) const { return m_xInitialPassengers.GetGuid(uSeat); }
    void SetInitialPassengerGuid(u32 uSeat, u32 uGuid) { m_xInitialPassengers.SetGuid(uSeat, uGuid); }
    bool AreInitialPassengersSeated() const { return m_bInitialPassengersSeated; }

private:
    Talmor_Vehicle_InitialPassengers m_xInitialPassengers;
    bool m_bInitialPassengersSeated;
    f32 m_fMovementAngle;
    Kelto_Vector_3 m_xTargetTurnDirection;
};

#endif
