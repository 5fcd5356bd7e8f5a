/*
 * Reports audio as present, then answers requests to play, load or look up sounds with 0, false or
 * null. No state is held, so the hooks can be called in any order.
 */
#include "kelto/pc-cli/sound/kelto_platform_audiohooks.h"

bool Platform_AudioIsAvailableHook()
{
    return true;
}

void Platform_AudioResetHook()
{
}

void Platform_AudioShutdownHook()
{
}

void Platform_AudioUpdateHook()
{
}

void Platform_AudioStopVoiceHook(s32)
{
}

void Platform_AudioSetVolumeHook(s32)
{
}

u32 Platform_AudioPlayHook(const void*, u32, const void*)
{
    return 0;
}

u32 Platform_AudioPlay3DHook(const void*, u32, const void*)
{
    return 0;
}

u32 Platform_AudioPlayStreamHook(const void*, u32, const void*)
{
    return 0;
}

void* Platform_AudioGetVoiceHook(s32)
{
    return nullptr;
}

bool Platform_AudioLoadBankHook(void*, const void*, const char*)
{
    return false;
}

void* Platform_AudioGetStreamHook(const void*)
{
    return nullptr;
}

void Platform_AudioDebugPageHook(u32, u32, u32, u32, u32, u32)
{
}

bool Platform_AudioDebugVoiceHook(u32, u32, u32)
{
    return false;
}

void Platform_AudioCountOccludedVoicesHook(u32* puCount)
{
    // Null is accepted. Otherwise the count is overwritten, not added to: a caller's 5 becomes 0.
    if (puCount)
        *puCount = 0;
}

u32 Platform_AudioGetVoiceStateHook(s32)
{
    return 0;
}
