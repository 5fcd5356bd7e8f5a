/*
 * Opens the truck's doors when a message asks for it and leaves other messages to the wheeled base
 * class. The message carries the animation to play and a byte that picks the door. The controller
 * is created on that door attachment's own animation, and only its pointer is kept here until
 * Shutdown.
 */
#include "project/talmor/game/independent/vehicle/talmor_truck_animationhandler.h"

#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_clientvehicle_truck.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

Talmor_Truck_AnimationHandler::Talmor_Truck_AnimationHandler(Talmor_ClientVehicle_Truck* pxVehicle)
    : Talmor_WheeledVehicle_AnimationHandler(pxVehicle), m_pxTruck(pxVehicle), m_pxDriverDoorController(nullptr),
      m_pxPassengerDoorController(nullptr)
{
}

void Talmor_Truck_AnimationHandler::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != TALMOR_MSGID_OPENDOOR)
    {
        Talmor_WheeledVehicle_AnimationHandler::HandleMessage(pxMessage);
        return;
    }
    // Only the vehicle's server side and level logic send it; a short one is not read.
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    if (!puc || pxMessage->GetDataSize() < uDOOR_MESSAGE_SIZE || !m_pxTruck)
        return;
    // The hash arrives with its lowest byte first, whatever the machine's own byte order: 01 02 03
    // 04 becomes 0x04030201.
    const u32 uAnimHash = static_cast<u32>(puc[0]) | (static_cast<u32>(puc[1]) << 8) | (static_cast<u32>(puc[2]) << 16) |
                          (static_cast<u32>(puc[3]) << 24);
    const bool bDriver = puc[4] != 0;
    // Done before the door is looked up, so the engine goes off even if the door has no animation
    // to play.
    if (bDriver)
        m_pxTruck->SetEngineOff();
    Kelto_PhysicalObject_AnimationAttachment* pxDoor =
        bDriver ? m_pxTruck->GetThirdAttachmentObject() : m_pxTruck->GetFourthAttachmentObject();
    Kelto_PhysicalObject_Skin* pxSkin = pxDoor ? pxDoor->GetChildAnimation() : nullptr;
    Kelto_Animation* pxAnimation = pxSkin ? pxSkin->GetAnimationInstance() : nullptr;
    if (!pxAnimation)
        return;
    // A reference to the member, so the new controller replaces the pointer for that door. It
    // becomes null if no controller could be made.
    Kelto_AnimationController_Animation*& rpxController = bDriver ? m_pxDriverDoorController : m_pxPassengerDoorController;
    rpxController = AddController(pxAnimation, uAnimHash, uONE_SHOT_FLAGS, 0);
    if (rpxController)
        rpxController->Play();
}

void Talmor_Truck_AnimationHandler::Shutdown()
{
    // Clears the pointers without destroying the controllers, which were created on the doors'
    // animations.
    m_pxDriverDoorController = nullptr;
    m_pxPassengerDoorController = nullptr;
    Talmor_WheeledVehicle_AnimationHandler::Shutdown();
}
