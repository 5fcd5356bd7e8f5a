#ifndef KELTO_PLATFORM_AUDIOHOOKS_H
#define KELTO_PLATFORM_AUDIOHOOKS_H

// Hooks of the audio systems on the console server: audio is available, so the systems run and
// relay their events, but no sound is played and no voice exists.

#include "kelto/independent/core/kelto_types.h"

bool Platform_AudioIsAvailableHook();
void Platform_AudioResetHook();
void Platform_AudioShutdownHook();
void Platform_AudioUpdateHook();
void Platform_AudioStopVoiceHook(s32 iVoiceHandle);
void Platform_AudioSetVolumeHook(s32 iHandle);
u32 Platform_AudioPlayHook(const void* pxSound, u32 uFlags, const void* pValues);
u32 Platform_AudioPlay3DHook(const void* pxSound, u32 uFlags, const void* pValues);
u32 Platform_AudioPlayStreamHook(const void* pxSound, u32 uFlags, const void* pValues);
void* Platform_AudioGetVoiceHook(s32 iHandle);
bool Platform_AudioLoadBankHook(void* pxBank, const void* pValues, const char* szName);
void* Platform_AudioGetStreamHook(const void* pxStream);
void Platform_AudioDebugPageHook(u32 uValueA, u32 uValueB, u32 uValueC, u32 uValueD, u32 uValueE, u32 uValueF);
bool Platform_AudioDebugVoiceHook(u32 uValueA, u32 uValueB, u32 uValueC);
void Platform_AudioCountOccludedVoicesHook(u32* puCount);
u32 Platform_AudioGetVoiceStateHook(s32 iHandle);

#endif
