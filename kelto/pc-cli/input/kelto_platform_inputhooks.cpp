/*
 * Provides the input, console and debug-variable hooks with bodies that do nothing or report
 * nothing found.
 */
#include "kelto/pc-cli/input/kelto_platform_inputhooks.h"

void Platform_InputInitialiseHook()
{
}

void Platform_InputShutdownHook()
{
}

void Platform_InputResetHook()
{
}

void Platform_InputUpdateBeginHook()
{
}

void Platform_InputUpdateEndHook()
{
}

void Platform_EditStringHook(Kelto_UnicodeChar*, u32, u32*, const void*, const u16*, u32)
{
}

const Kelto_UnicodeChar* Platform_GetTypedCharactersHook(u32* puCount)
{
    // Zeroed because the result is null: a loop bounded by the count then never reads through it.
    if (puCount)
        *puCount = 0;
    return nullptr;
}

const void* Platform_ControlMapFindHook(const Kelto_ControlMap*, const void*)
{
    return nullptr;
}

void Platform_ConsoleInitialiseHook()
{
}

void Platform_ConsoleRenderBeginHook()
{
}

void Platform_ConsoleRenderEndHook()
{
}

void Platform_DVSInitialiseHook()
{
}
