#ifndef KELTO_INPUT_H
#define KELTO_INPUT_H

// The static front end of the input layer. On the console server no platform
// creates a controller; what the console needs of it today is the line editor
// of its input line.

#include "kelto/independent/core/kelto_types.h"

// Key codes of the line editor beyond the plain characters.
static const u16 KELTO_INPUT_KEY_BACKSPACE = 8;
static const u16 KELTO_INPUT_KEY_TOGGLE = 0x60;
static const u16 KELTO_INPUT_KEY_END = 0xE003;
static const u16 KELTO_INPUT_KEY_HOME = 0xE004;
static const u16 KELTO_INPUT_KEY_LEFT = 0xE005;
static const u16 KELTO_INPUT_KEY_RIGHT = 0xE007;
static const u16 KELTO_INPUT_KEY_DELETE = 0xE00A;
static const u16 KELTO_INPUT_KEY_NUMPAD_0 = 0xE00B;
static const u16 KELTO_INPUT_KEY_NUMPAD_9 = 0xE014;
static const u16 KELTO_INPUT_KEY_LAST_SPECIAL = 0xE02A;

class Kelto_Input
{
public:
    // Answers true for a key it has handled itself; the editor then skips it.
    typedef bool (*EditFilter)(u16 uKey);

    // Applies the keys in order to the zero-terminated text of uCapacity
    // characters, moving *puCursor; a key the filter takes is not applied.
    static void EditString(Kelto_UnicodeChar* wszText, u32 uCapacity, u32* puCursor, EditFilter pfnFilter,
                           const u16* puKeys, u32 uNumKeys);
};

#endif
