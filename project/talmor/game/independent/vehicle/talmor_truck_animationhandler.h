#ifndef TALMOR_TRUCK_ANIMATIONHANDLER_H
#define TALMOR_TRUCK_ANIMATIONHANDLER_H

// The truck's handler: the wheeled vehicles' wheels, steering and effects (one engine effect), and
// the driver's and the passenger's doors, which open on request; the driver's door switches the
// engine off. Main thread only.

#include "project/talmor/game/independent/vehicle/talmor_wheeledvehicle_animationhandler.h"

class Talmor_ClientVehicle_Truck;

class Talmor_Truck_AnimationHandler : public Talmor_WheeledVehicle_AnimationHandler
{
public:
    // The door animation's hash and the driver-side byte.
    static constexpr u32 uDOOR_MESSAGE_SIZE = 5;

    explicit Talmor_Truck_AnimationHandler(Talmor_ClientVehicle_Truck* pxVehicle);

    void HandleMessage(Kelto_Message* pxMessage) override;
    void Shutdown() override;

    Kelto_AnimationController_Animation* GetDoorController(bool bDriver) const
    {
        return bDriver ? m_pxDriverDoorController : m_pxPassengerDoorController;
    }

protected:
    const char* GetKindName() const override { return "Talmor_Truck_AnimationHandler"; }
    f32 GetDrivingDivisor() const override { return 8.0f; }
    bool HasBothEngineEffects() const override { return false; }

private:
    Talmor_ClientVehicle_Truck* m_pxTruck;
    Kelto_AnimationController_Animation* m_pxDriverDoorController;
    Kelto_AnimationController_Animation* m_pxPassengerDoorController;
};

#endif
