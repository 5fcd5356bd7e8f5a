/*
 * Keeps a table of controllers by port and answers key and axis questions from it, with zero or
 * false for an empty port. Update advances the registered controllers between two platform hooks
 * and discards the stored any-key answer, so it has to run once per frame, before that frame's
 * questions. Modifier and typed-character queries use separate keyboard state and a platform hook.
 * The line editor works on the caller's buffer and cursor, one key at a time, and keeps no state
 * here. A debug overlay draws the same controller values.
 */
#include "kelto/independent/input/kelto_input.h"

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugoverlay.h"
#include "kelto/independent/input/kelto_controller.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/input/kelto_platform_inputhooks.h"

namespace
{
// Null marks an empty port. The table does not own its controllers: unregistering clears the slot
// and deletes nothing.
Kelto_Controller* s_apxControllers[KELTO_INPUT_PLATFORM_MAX_CONTROLLERS] = {};
bool s_bAnyKeyPressedTested = false;
bool s_bAnyKeyPressed = false;
u32 s_uKeyboardModifiers = 0;
bool s_bUseTextDebugOverlay = false;

// One past the largest nine-bit value, 511.
const u32 MODIFIER_LIMIT = 512;

// Console key codes the line editor knows.
const u16 KEY_BACKSPACE = 8;
const u16 KEY_CONSOLE_TOGGLE = 0x60;
const u16 KEY_END = 0xE003;
const u16 KEY_HOME = 0xE004;
const u16 KEY_LEFT = 0xE005;
const u16 KEY_RIGHT = 0xE007;
const u16 KEY_DELETE = 0xE00A;
const u16 KEY_KEYPAD_0 = 0xE00B;
const u16 KEY_KEYPAD_9 = 0xE014;
// This range also contains the navigation and keypad codes above, so those must be handled before
// it is used to reject keys.
const u16 KEY_SPECIAL_FIRST = 0xE000;
const u16 KEY_SPECIAL_LAST = 0xE02A;

const int INPUT_DEBUG_MODE = 5;

// Tells apart a disconnected controller, a key past its dead zone and a key within it, by the same
// strict comparison as IsKeyPressed.
u32 KeyColour(const Kelto_Controller& rxController, u32 uKey)
{
    if (!rxController.IsConnected())
        return 0xFF000000u;
    return rxController.GetKeyValue(uKey) > rxController.GetDeadZone(uKey) ? 0xFFFFFFFFu : 0xFF7F7F7Fu;
}

// Overlay mode "Input": every port's key values, as columns of text or as letters placed on
// a picture of the controller.
void DrawInputDebugOverlay(u32)
{
    if (s_bUseTextDebugOverlay)
    {
        // Controllers of the same type in a row share one column of names. The first puts its
        // names at 0.1 and its values at 0.3; a second of that type would put its values at 0.4.
        // bPrinted is needed because a first controller of type 0 would otherwise match uLastType
        // and get no names.
        float fX = 0.1f;
        bool bPrinted = false;
        u32 uLastType = 0;
        for (u32 uPort = 0; uPort < KELTO_INPUT_PLATFORM_MAX_CONTROLLERS; ++uPort)
        {
            const Kelto_Controller* pxController = s_apxControllers[uPort];
            if (!pxController)
                continue;
            if (!bPrinted || pxController->GetType() != uLastType)
            {
                for (u32 uKey = 0; uKey < pxController->GetNumKeys(); ++uKey)
                    Kelto_DebugOverlay::ScreenPrintf(INPUT_DEBUG_MODE, Kelto_Vector_2(fX, 0.2f + 0.03f * (float)uKey),
                                                     KeyColour(*pxController, uKey), "%s",
                                                     pxController->GetKeyDebugName(uKey));
                fX += 0.2f;
                bPrinted = true;
                uLastType = pxController->GetType();
            }
            Kelto_DebugOverlay::ScreenPrintf(INPUT_DEBUG_MODE, Kelto_Vector_2(fX, 0.15f), 0xFFFFFFFFu, "%u", uPort);
            for (u32 uKey = 0; uKey < pxController->GetNumKeys(); ++uKey)
                Kelto_DebugOverlay::ScreenPrintf(INPUT_DEBUG_MODE, Kelto_Vector_2(fX, 0.2f + 0.03f * (float)uKey),
                                                 KeyColour(*pxController, uKey), "%.3g",
                                                 (double)pxController->GetKeyValue(uKey));
            fX += 0.1f;
        }
        return;
    }
    for (u32 uPort = 0; uPort < KELTO_INPUT_PLATFORM_MAX_CONTROLLERS; ++uPort)
    {
        const Kelto_Controller* pxController = s_apxControllers[uPort];
        if (!pxController)
            continue;
        // Even ports go in the upper place and odd ports in the lower, one pair per unit of x:
        // port 0 is at (0.5, 0.4), port 1 would be at (0.5, 0.8).
        const Kelto_Vector_2 xBase((float)(uPort / 2) + 0.5f, (uPort & 1) ? 0.8f : 0.4f);
        for (u32 uKey = 0; uKey < pxController->GetNumKeys(); ++uKey)
        {
            Kelto_Vector_2 xOffset(0.0f, 0.0f);
            pxController->GetKeyDebugPosition(uKey, xOffset);
            // Maps 0..1 onto A..Z: 0 gives A, 0.5 gives 12 and so M, 1 gives Z. Negative values
            // end up as A.
            int iLetter = 'A' + (int)(pxController->GetKeyValue(uKey) * 25.0f);
            iLetter = iLetter < 'A' ? 'A' : (iLetter > 'Z' ? 'Z' : iLetter);
            Kelto_DebugOverlay::ScreenPrintf(INPUT_DEBUG_MODE, xBase + xOffset, KeyColour(*pxController, uKey), "%c",
                                             iLetter);
        }
    }
}

// Returns uCapacity when there is no terminator within it, which is how EditStringKey recognises
// an unterminated buffer.
u32 TextLength(const Kelto_UnicodeChar* wszText, u32 uCapacity)
{
    u32 u = 0;
    while (u < uCapacity && wszText[u])
        ++u;
    return u;
}

// Folds A to Z only; other letters, accented ones included, must match exactly.
Kelto_UnicodeChar FoldCase(Kelto_UnicodeChar c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<Kelto_UnicodeChar>(c + (u'a' - u'A')) : c;
}
} // namespace

void Kelto_Input::Initialise()
{
    Kelto_DebugOverlay::RegisterMode("Input", INPUT_DEBUG_MODE, &DrawInputDebugOverlay, 0);
    // The check keeps a second Initialise from adding the variable again.
    if (!Kelto_CommandConsole::VarExists(u"Input.DebugOverlay.UseText"))
        Kelto_CommandConsole::AddVar_Bool(u"Input.DebugOverlay.UseText", &s_bUseTextDebugOverlay);
    Platform_InputInitialiseHook();
}

void Kelto_Input::Shutdown()
{
    Platform_InputShutdownHook();
}

void Kelto_Input::Reset()
{
    Platform_InputResetHook();
}

void Kelto_Input::Update()
{
    // Cleared before the controllers move on, so that the next IsAnyKeyPressed scans their new
    // values.
    s_bAnyKeyPressedTested = false;
    Platform_InputUpdateBeginHook();
    for (u32 u = 0; u < KELTO_INPUT_PLATFORM_MAX_CONTROLLERS; ++u)
        if (s_apxControllers[u])
            s_apxControllers[u]->Update();
    Platform_InputUpdateEndHook();
}

bool Kelto_Input::CheckPort(u32 uPort)
{
    if (uPort >= KELTO_INPUT_PLATFORM_MAX_CONTROLLERS)
    {
        KELTO_ASSERT(false, "Controller index out of range");
        return false;
    }
    return true;
}

void Kelto_Input::RegisterController(u32 uPort, Kelto_Controller* pxController)
{
    if (!CheckPort(uPort))
        return;
    KELTO_ASSERT(!s_apxControllers[uPort], "There is already a controller registered in this port");
    s_apxControllers[uPort] = pxController;
}

void Kelto_Input::UnregisterController(u32 uPort)
{
    if (!CheckPort(uPort))
        return;
    KELTO_ASSERT(s_apxControllers[uPort], "There is no controller registered in this port");
    s_apxControllers[uPort] = nullptr;
}

// The per-port queries go through here, so a port out of range and an empty port look the same to
// them: null.
Kelto_Controller* Kelto_Input::GetController(u32 uPort)
{
    return CheckPort(uPort) ? s_apxControllers[uPort] : nullptr;
}

bool Kelto_Input::IsAnyKeyPressed(bool bIncludeExcluded)
{
    // The first question of a frame fixes the answer for the whole frame.
    if (s_bAnyKeyPressedTested)
        return s_bAnyKeyPressed;
    // Until the next Update, later calls get this stored answer whatever they pass for
    // bIncludeExcluded.
    s_bAnyKeyPressedTested = true;
    s_bAnyKeyPressed = false;
    for (u32 u = 0; u < KELTO_INPUT_PLATFORM_MAX_CONTROLLERS; ++u)
    {
        if (s_apxControllers[u] && s_apxControllers[u]->IsAnyKeyPressed(bIncludeExcluded))
        {
            s_bAnyKeyPressed = true;
            break;
        }
    }
    return s_bAnyKeyPressed;
}

// Unlike IsAnyKeyPressed this stores nothing and asks the controllers on each call.
bool Kelto_Input::IsAnyKeyJustPressed(bool bIncludeExcluded)
{
    for (u32 u = 0; u < KELTO_INPUT_PLATFORM_MAX_CONTROLLERS; ++u)
        if (s_apxControllers[u] && s_apxControllers[u]->IsAnyKeyJustPressed(bIncludeExcluded))
            return true;
    return false;
}

bool Kelto_Input::IsKeyPressed(u32 uPort, u32 uKey)
{
    Kelto_Controller* pxController = GetController(uPort);
    // Strictly greater: a value equal to the dead zone is not a press, so an idle key at 0 with a
    // dead zone of 0 reads as released.
    return pxController && pxController->GetKeyValue(uKey) > pxController->GetDeadZone(uKey);
}

bool Kelto_Input::IsKeyJustPressed(u32 uPort, u32 uKey)
{
    Kelto_Controller* pxController = GetController(uPort);
    if (!pxController)
        return false;
    const float fDeadZone = pxController->GetDeadZone(uKey);
    // Both values are held against the current dead zone. With 0.2, going from 0.1 to 0.5 is a
    // press; going from 0.3 to 0.5 is not, as the key was already down.
    return pxController->GetKeyValue(uKey) > fDeadZone && !(pxController->GetPreviousKeyValue(uKey) > fDeadZone);
}

bool Kelto_Input::IsKeyJustReleased(u32 uPort, u32 uKey)
{
    Kelto_Controller* pxController = GetController(uPort);
    if (!pxController)
        return false;
    const float fDeadZone = pxController->GetDeadZone(uKey);
    // The mirror of IsKeyJustPressed, so a key cannot be just pressed and just released in the
    // same frame.
    return !(pxController->GetKeyValue(uKey) > fDeadZone) && pxController->GetPreviousKeyValue(uKey) > fDeadZone;
}

float Kelto_Input::GetKeyValue(u32 uPort, u32 uKey)
{
    Kelto_Controller* pxController = GetController(uPort);
    return pxController ? pxController->GetKeyValue(uKey) : 0.0f;
}

float Kelto_Input::GetAxisValue(u32 uPort, u32 uPositiveKey, u32 uNegativeKey)
{
    Kelto_Controller* pxController = GetController(uPort);
    return pxController ? pxController->GetAxisValue(uPositiveKey, uNegativeKey) : 0.0f;
}

float Kelto_Input::GetAxisValue(u32 uPort, u32 uKey)
{
    Kelto_Controller* pxController = GetController(uPort);
    return pxController ? pxController->GetAxisValue(uKey) : 0.0f;
}

float Kelto_Input::GetDeadZone(u32 uPort, u32 uKey)
{
    Kelto_Controller* pxController = GetController(uPort);
    return pxController ? pxController->GetDeadZone(uKey) : 0.0f;
}

u32 Kelto_Input::GetNumKeys(u32 uPort)
{
    Kelto_Controller* pxController = GetController(uPort);
    return pxController ? pxController->GetNumKeys() : 0;
}

// Case is ignored on both sides, so a caller that needs to tell "a" from "A" has to ask for it
// through the modifiers.
bool Kelto_Input::IsCharacterPressed(u16 uCharacter, u32 uModifiers, u32 uModifierMask)
{
    if (!AreModifiersPressed(uModifiers, uModifierMask))
        return false;
    u32 uCount = 0;
    // The count starts at 0, so a hook that leaves it alone counts as nothing typed.
    const Kelto_UnicodeChar* pwcTyped = Platform_GetTypedCharactersHook(&uCount);
    if (!pwcTyped || uCount == 0)
        return false;
    const Kelto_UnicodeChar cWanted = FoldCase(static_cast<Kelto_UnicodeChar>(uCharacter));
    for (u32 u = 0; u < uCount; ++u)
        if (FoldCase(pwcTyped[u]) == cWanted)
            return true;
    return false;
}

bool Kelto_Input::AreModifiersPressed(u32 uModifiers, u32 uModifierMask)
{
    // With modifiers and mask both 0 the test below compares 0 with 0 and passes: no modifier is
    // asked for.
    if (uModifierMask == 0)
        uModifierMask = uModifiers;
    if (uModifiers >= MODIFIER_LIMIT || uModifierMask >= MODIFIER_LIMIT)
    {
        KELTO_ASSERT(false, "invalid keyboard modifier bitfields - possibly trying to use another enumeration?");
        return false;
    }
    // Mask bits absent from uModifiers must be up: modifiers 1 with mask 3 needs the first bit
    // held and the second released. A wanted bit outside the mask can never match.
    return (s_uKeyboardModifiers & uModifierMask) == uModifiers;
}

void Kelto_Input::SetKeyboardModifiers(u32 uModifiers)
{
    s_uKeyboardModifiers = uModifiers;
}

void Kelto_Input::EditString(Kelto_UnicodeChar* wszText, u32 uCapacity, u32* puCursor, EditFilter pfnFilter,
                             const u16* puKeys, u32 uNumKeys)
{
    // Runs before the arguments are checked, so the hook can receive null pointers or a capacity
    // of 0.
    Platform_EditStringHook(wszText, uCapacity, puCursor, reinterpret_cast<const void*>(pfnFilter), puKeys,
                            uNumKeys);
    // Capacity 0 must stop here, because EditStringKey computes uCapacity - 1 on an unsigned
    // value. A null key list is accepted only with a count of 0.
    if (!wszText || !puCursor || uCapacity == 0 || (!puKeys && uNumKeys))
        return;
    for (u32 u = 0; u < uNumKeys; ++u)
    {
        if (pfnFilter && pfnFilter(puKeys[u]))
            continue;
        EditStringKey(wszText, uCapacity, *puCursor, puKeys[u]);
    }
}

// A cursor from 0 to the text length is an insertion point. A cursor at or past the capacity means
// the whole text is selected: Backspace and Delete empty it, and a typed character replaces it.
void Kelto_Input::EditStringKey(Kelto_UnicodeChar* wszText, u32 uCapacity, u32& ruCursor, u16 uKey)
{
    u32 uLength = TextLength(wszText, uCapacity);
    if (uLength >= uCapacity)
    {
        // An unterminated buffer is cut so that it ends inside its capacity.
        uLength = uCapacity - 1;
        wszText[uLength] = 0;
    }
    // A cursor past the text (but not in the whole-text state at or past the
    // capacity) stands at its end.
    if (ruCursor < uCapacity && ruCursor > uLength)
        ruCursor = uLength;

    switch (uKey)
    {
    case KEY_BACKSPACE:
        if (ruCursor >= uCapacity)
        {
            wszText[0] = 0;
            ruCursor = 0;
        }
        else if (ruCursor > 0)
        {
            // Moves the tail one place left, terminator included: "abc" with the cursor at 2
            // becomes "ac" with the cursor at 1.
            for (u32 u = ruCursor - 1; u < uLength; ++u)
                wszText[u] = wszText[u + 1];
            --ruCursor;
        }
        return;
    // Swallowed, since 0x60 is also the printable backquote and would otherwise be inserted.
    case KEY_CONSOLE_TOGGLE:
        return;
    case KEY_END:
        ruCursor = uLength;
        return;
    case KEY_HOME:
        ruCursor = 0;
        return;
    case KEY_LEFT:
        // Leaves the whole-text state just before the last character: 2 for "abc".
        if (ruCursor >= uCapacity)
            ruCursor = uLength ? uLength - 1 : 0;
        else if (ruCursor > 0)
            --ruCursor;
        return;
    case KEY_RIGHT:
        // In the whole-text state the cursor is already beyond the length, so this key changes
        // nothing there.
        if (ruCursor < uLength)
            ++ruCursor;
        return;
    case KEY_DELETE:
        if (ruCursor >= uCapacity)
        {
            wszText[0] = 0;
            ruCursor = 0;
        }
        else if (ruCursor < uLength)
        {
            for (u32 u = ruCursor; u < uLength; ++u)
                wszText[u] = wszText[u + 1];
        }
        return;
    default:
        break;
    }

    Kelto_UnicodeChar cInsert = static_cast<Kelto_UnicodeChar>(uKey);
    // The ten keypad codes are consecutive, so 0xE010 - 0xE00B = 5 types "5". Tested first because
    // they lie inside the special range, which is dropped together with control codes.
    if (uKey >= KEY_KEYPAD_0 && uKey <= KEY_KEYPAD_9)
        cInsert = static_cast<Kelto_UnicodeChar>(u'0' + (uKey - KEY_KEYPAD_0));
    else if (uKey < 0x20 || (uKey >= KEY_SPECIAL_FIRST && uKey <= KEY_SPECIAL_LAST))
        return;

    if (ruCursor >= uCapacity)
    {
        // The replacing character and its terminator need two places.
        if (uCapacity < 2)
            return;
        wszText[0] = cInsert;
        wszText[1] = 0;
        ruCursor = 1;
        return;
    }
    // Room is needed for the text, the new character and the terminator. With a capacity of 4,
    // "ab" still takes one more and "abc" drops the key.
    if (uLength + 2 > uCapacity)
        return;
    // Copies from the end, terminator first, so nothing is overwritten before it has moved.
    // Inserting "b" at 1 in "ac" moves the terminator to 3 and "c" to 2, then writes "b" at 1.
    for (u32 u = uLength + 1; u > ruCursor; --u)
        wszText[u] = wszText[u - 1];
    wszText[ruCursor] = cInsert;
    ++ruCursor;
}
