#ifndef VESK_SENSETYPES_H
#define VESK_SENSETYPES_H

// The sense types shared by the framework's senses and the game's own.

#include "kelto/independent/core/kelto_types.h"

class Kelto_EnumerationValueReceiver;

enum VESK_SENSE_TYPE : s32
{
    VESK_SENSE_TYPE_INVALID = -1,
    VESK_SENSE_TYPE_VISION = 0,
    VESK_SENSE_TYPE_HEARING = 1,
    VESK_SENSE_TYPE_TOUCH = 2,
};

// The enumeration-type hash of sense-type values held by typed values.
static const u32 uVESK_SENSE_TYPE_ENUMERATION_ID = 0x3A133CB4;

// "Invalid", "Vision", "Hearing", "Touch"; "unhandled value" for any other.
const char* Vesk_SenseType_GetName(s32 iValue);
// Adds the four named values (-1 to 2).
void Vesk_SenseType_EnumerateValues(Kelto_EnumerationValueReceiver& rxReceiver);

#endif
