/*
 * Packs a door's hash and its two flags into a fixed eight-byte message and sends it with
 * guaranteed delivery.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicledoormessage.h"

#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

void Talmor_VehicleDoorMessage::Send(u32 uVehicleGuid, u32 uDoorHash, bool bDriverSide, bool bRear)
{
    // Every byte is written: the last two are zero, never whatever the buffer held.
    u8 aucData[uSIZE] = {};
    // The hash goes out low byte first whatever the machine's own byte order: 0x11223344 becomes
    // 44 33 22 11.
    aucData[0] = static_cast<u8>(uDoorHash);
    aucData[1] = static_cast<u8>(uDoorHash >> 8);
    aucData[2] = static_cast<u8>(uDoorHash >> 16);
    aucData[3] = static_cast<u8>(uDoorHash >> 24);
    aucData[4] = bDriverSide ? 1 : 0;
    aucData[5] = bRear ? 1 : 0;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_OPENDOOR, uSIZE, 0, aucData);
    if (!pxMessage)
        return;
    // Without a data buffer the message could not carry the door. It has not been sent yet, so it
    // must be freed on this path.
    if (!pxMessage->GetConstData())
    {
        Kelto_Network::FreeMessage(pxMessage);
        return;
    }
    pxMessage->SetFromGuid(uVehicleGuid);
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}
