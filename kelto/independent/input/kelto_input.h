#ifndef KELTO_INPUT_H
#define KELTO_INPUT_H

// The front end of the input layer: controllers by port, key and axis
// queries, keyboard modifiers, typed characters and the line editor. Every
// query on an empty port answers nothing (0.0, false, 0), which is all the
// console server ever sees: no platform creates a controller there.
// Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Controller;

static const u32 KELTO_INPUT_PLATFORM_MAX_CONTROLLERS = 1;

class Kelto_Input
{
public:
    // Keys that a line-editing filter may take for itself; true: the key is used up.
    typedef bool (*EditFilter)(u16 uKey);

    static void Initialise();
    static void Shutdown();
    static void Reset();
    static void Update();

    static void RegisterController(u32 uPort, Kelto_Controller* pxController);
    static void UnregisterController(u32 uPort);
    static Kelto_Controller* GetController(u32 uPort);

    static bool IsAnyKeyPressed(bool bIncludeExcluded);
    static bool IsAnyKeyJustPressed(bool bIncludeExcluded);
    static bool IsKeyPressed(u32 uPort, u32 uKey);
    static bool IsKeyJustPressed(u32 uPort, u32 uKey);
    static bool IsKeyJustReleased(u32 uPort, u32 uKey);
    static float GetKeyValue(u32 uPort, u32 uKey);
    static float GetAxisValue(u32 uPort, u32 uPositiveKey, u32 uNegativeKey);
    static float GetAxisValue(u32 uPort, u32 uKey);
    static float GetDeadZone(u32 uPort, u32 uKey);
    static u32 GetNumKeys(u32 uPort);

    static bool IsCharacterPressed(u16 uCharacter, u32 uModifiers, u32 uModifierMask);
    // A mask of 0 means the modifiers themselves.
    static bool AreModifiersPressed(u32 uModifiers, u32 uModifierMask);
    // Written by a platform layer that knows the keyboard (9 bits); nothing writes it on this server.
    static void SetKeyboardModifiers(u32 uModifiers);

    // Applies each key to a zero-terminated text of uCapacity characters.
    static void EditString(Kelto_UnicodeChar* wszText, u32 uCapacity, u32* puCursor, EditFilter pfnFilter,
                           const u16* puKeys, u32 uNumKeys);

private:
    static void EditStringKey(Kelto_UnicodeChar* wszText, u32 uCapacity, u32& ruCursor, u16 uKey);
    static bool CheckPort(u32 uPort);
};

#endif
