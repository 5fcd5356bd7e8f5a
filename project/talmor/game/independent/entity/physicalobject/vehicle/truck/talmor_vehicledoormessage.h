#ifndef TALMOR_VEHICLEDOORMESSAGE_H
#define TALMOR_VEHICLEDOORMESSAGE_H

#include "kelto/independent/core/kelto_types.h"

// The door message of the truck and the passenger car: the door's animation hash, the driver-side
// and rear flags, and two zero bytes.
struct Talmor_VehicleDoorMessage
{
    static constexpr u32 uSIZE = 8;
    // Sends TALMOR_MSGID_OPENDOOR from the vehicle to its client entities.
    static void Send(u32 uVehicleGuid, u32 uDoorHash, bool bDriverSide, bool bRear);
};

#endif
