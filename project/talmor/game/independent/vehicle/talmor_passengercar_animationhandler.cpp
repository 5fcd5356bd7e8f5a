/*
 * Adds door opening to the wheeled vehicle handler, driven by a message that names an animation
 * and a door. The door is looked up as an attachment with its own animation, and its controller is
 * remembered in one of four slots until Shutdown clears them. Other messages go on to the base
 * handler.
 */
#include "project/talmor/game/independent/vehicle/talmor_passengercar_animationhandler.h"

#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_clientvehicle_passengercar.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

Talmor_PassengerCar_AnimationHandler::Talmor_PassengerCar_AnimationHandler(Talmor_ClientVehicle_PassengerCar* pxVehicle)
    : Talmor_WheeledVehicle_AnimationHandler(pxVehicle), m_pxCar(pxVehicle), m_apxDoorControllers{}
{
}

u32 Talmor_PassengerCar_AnimationHandler::GetDoorKey(bool bDriverSide, bool bRear)
{
    if (bDriverSide)
        return bRear ? uDRIVER_REAR_DOOR : uDRIVER_FRONT_DOOR;
    return bRear ? uOTHER_REAR_DOOR : uOTHER_FRONT_DOOR;
}

void Talmor_PassengerCar_AnimationHandler::HandleMessage(Kelto_Message* pxMessage)
{
    // A null message also takes this branch, so the base handler receives it.
    if (!pxMessage || pxMessage->GetID() != TALMOR_MSGID_OPENDOOR)
    {
        Talmor_WheeledVehicle_AnimationHandler::HandleMessage(pxMessage);
        return;
    }
    // Only the vehicle's server side and level logic send it; a short one is not read.
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    if (!puc || pxMessage->GetDataSize() < uDOOR_MESSAGE_SIZE)
        return;
    // The hash arrives lowest byte first: bytes 78 56 34 12 in hex give 0x12345678. Byte 4 selects
    // the side and byte 5 the rear door.
    const u32 uAnimHash = static_cast<u32>(puc[0]) | (static_cast<u32>(puc[1]) << 8) | (static_cast<u32>(puc[2]) << 16) |
                          (static_cast<u32>(puc[3]) << 24);
    const bool bDriverSide = puc[4] != 0;
    const bool bRear = puc[5] != 0;
    // Done before the door lookup, so the engine goes off even when the car has no such
    // attachment.
    if (bDriverSide && !bRear && m_pxCar)
        m_pxCar->SetEngineOff();
    Kelto_Animation* pxDoor = GetAttachmentAnimation(GetDoorKey(bDriverSide, bRear));
    if (!pxDoor)
        return;
    // Slots: driver front 0, driver rear 1, other front 2, other rear 3. Opening a door again
    // overwrites its slot.
    Kelto_AnimationController_Animation*& rpxController = m_apxDoorControllers[(bDriverSide ? 0u : 2u) + (bRear ? 1u : 0u)];
    rpxController = AddController(pxDoor, uAnimHash, uONE_SHOT_FLAGS, 0);
    if (rpxController)
        rpxController->Play();
}

void Talmor_PassengerCar_AnimationHandler::Shutdown()
{
    // The slots are only cleared, not freed, and are already null when the base shutdown runs.
    for (Kelto_AnimationController_Animation*& rpx : m_apxDoorControllers)
        rpx = nullptr;
    Talmor_WheeledVehicle_AnimationHandler::Shutdown();
}
