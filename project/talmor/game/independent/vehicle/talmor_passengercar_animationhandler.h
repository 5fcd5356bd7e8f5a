#ifndef TALMOR_PASSENGERCAR_ANIMATIONHANDLER_H
#define TALMOR_PASSENGERCAR_ANIMATIONHANDLER_H

// The passenger car's handler: the wheeled vehicles' wheels, steering and effects, and four doors
// that open on request; the driver's front door switches the engine off. Main thread only.

#include "project/talmor/game/independent/vehicle/talmor_wheeledvehicle_animationhandler.h"

class Talmor_ClientVehicle_PassengerCar;

class Talmor_PassengerCar_AnimationHandler : public Talmor_WheeledVehicle_AnimationHandler
{
public:
    static constexpr u32 uNUM_DOORS = 4;
    static constexpr u32 uDRIVER_FRONT_DOOR = 0x6E5E9143;
    static constexpr u32 uDRIVER_REAR_DOOR = 0xDD873937;
    static constexpr u32 uOTHER_FRONT_DOOR = 0x5DC9F860;
    static constexpr u32 uOTHER_REAR_DOOR = 0xD3B64EEC;
    // The door animation's hash, the driver-side byte and the rear byte.
    static constexpr u32 uDOOR_MESSAGE_SIZE = 6;

    explicit Talmor_PassengerCar_AnimationHandler(Talmor_ClientVehicle_PassengerCar* pxVehicle);

    void HandleMessage(Kelto_Message* pxMessage) override;
    void Shutdown() override;

    // The door attachment the two bytes choose.
    static u32 GetDoorKey(bool bDriverSide, bool bRear);
    Kelto_AnimationController_Animation* GetDoorController(u32 uDoor) const
    {
        return uDoor < uNUM_DOORS ? m_apxDoorControllers[uDoor] : nullptr;
    }

protected:
    const char* GetKindName() const override { return "Talmor_PassengerCar_AnimationHandler"; }

private:
    Talmor_ClientVehicle_PassengerCar* m_pxCar;
    // Driver front, driver rear, other front, other rear.
    Kelto_AnimationController_Animation* m_apxDoorControllers[uNUM_DOORS];
};

#endif
