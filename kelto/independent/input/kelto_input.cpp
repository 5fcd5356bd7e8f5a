#include "kelto/independent/input/kelto_input.h"

#include "kelto/independent/core/kelto_stringutil.h"

namespace
{
void ApplyKey(Kelto_UnicodeChar* wszText, u32 uCapacity, u32& uCursor, u16 uKey)
{
    const u32 uLength = Kelto_StringUtil::Length_Wide(wszText);
    switch (uKey)
    {
    case KELTO_INPUT_KEY_BACKSPACE:
        if (uCursor >= uCapacity)
        {
            wszText[0] = 0;
            uCursor = 0;
        }
        else if (uCursor > 0 && uCursor <= uLength)
        {
            for (u32 u = uCursor - 1; u < uLength; ++u)
                wszText[u] = wszText[u + 1];
            --uCursor;
        }
        return;
    case KELTO_INPUT_KEY_TOGGLE:
        return;
    case KELTO_INPUT_KEY_END:
        uCursor = uLength;
        return;
    case KELTO_INPUT_KEY_HOME:
        uCursor = 0;
        return;
    case KELTO_INPUT_KEY_LEFT:
        if (uCursor >= uCapacity)
            uCursor = uLength ? uLength - 1 : 0;
        else if (uCursor > 0)
            --uCursor;
        return;
    case KELTO_INPUT_KEY_RIGHT:
        if (uCursor < uLength)
            ++uCursor;
        return;
    case KELTO_INPUT_KEY_DELETE:
        if (uCursor >= uCapacity)
        {
            wszText[0] = 0;
            uCursor = 0;
        }
        else if (uCursor < uLength)
        {
            for (u32 u = uCursor; u < uLength; ++u)
                wszText[u] = wszText[u + 1];
        }
        return;
    default:
        break;
    }
    Kelto_UnicodeChar wcInsert = static_cast<Kelto_UnicodeChar>(uKey);
    if (uKey >= KELTO_INPUT_KEY_NUMPAD_0 && uKey <= KELTO_INPUT_KEY_NUMPAD_9)
        wcInsert = static_cast<Kelto_UnicodeChar>(u'0' + (uKey - KELTO_INPUT_KEY_NUMPAD_0));
    else if (uKey < 0x20 || (uKey >= 0xE000 && uKey <= KELTO_INPUT_KEY_LAST_SPECIAL))
        return;

    if (uCursor >= uCapacity)
    {
        if (uCapacity < 2)
            return;
        wszText[0] = wcInsert;
        wszText[1] = 0;
        uCursor = 1;
        return;
    }
    if (uLength + 2 > uCapacity)
        return;
    if (uCursor > uLength)
        uCursor = uLength;
    for (u32 u = uLength + 1; u > uCursor; --u)
        wszText[u] = wszText[u - 1];
    wszText[uCursor++] = wcInsert;
}
} // namespace

void Kelto_Input::EditString(Kelto_UnicodeChar* wszText, u32 uCapacity, u32* puCursor, EditFilter pfnFilter,
                             const u16* puKeys, u32 uNumKeys)
{
    // Waiting for the console-server input hooks: Platform_EditStringHook(wszText, uCapacity,
    // puCursor, pfnFilter, puKeys, uNumKeys).
    if (!wszText || !puCursor || uCapacity == 0)
        return;
    for (u32 u = 0; u < uNumKeys; ++u)
    {
        if (pfnFilter && pfnFilter(puKeys[u]))
            continue;
        ApplyKey(wszText, uCapacity, *puCursor, puKeys[u]);
    }
}
