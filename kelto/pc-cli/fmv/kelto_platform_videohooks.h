#ifndef KELTO_PLATFORM_VIDEOHOOKS_H
#define KELTO_PLATFORM_VIDEOHOOKS_H

// The video-to-texture object's platform operations on the console server: every request
// succeeds, and a video has no length, no size and nothing to show.

#include "kelto/independent/core/kelto_types.h"

bool Platform_VideoInitialiseHook(void* pxVideo);
bool Platform_VideoOpenHook(void* pxVideo, const char* szName, u32 uValueA, u32 uValueB, u32 uValueC, u32 uValueD);
bool Platform_VideoPlayHook(void* pxVideo);
bool Platform_VideoStopHook(void* pxVideo);
bool Platform_VideoSetTimeHook(void* pxVideo, f32 fSeconds);
bool Platform_VideoSeekHook(void* pxVideo, f32 fSeconds);
f32 Platform_VideoGetTimeHook(void* pxVideo);
f32 Platform_VideoGetDurationHook(void* pxVideo);
void Platform_VideoGetSizeHook(void* pxVideo, u32* puWidth, u32* puHeight);
const char* Platform_GetVideoCodecNameHook();
void Platform_VideoUpdateHook(void* pxVideo);
void Platform_VideoRenderHook(void* pxVideo);
void Platform_VideoDestroyHook(void* pxVideo);
void Platform_VideoCloseHook(void* pxVideo);
void Platform_VideoDeleteLaterHook(void* pxVideo);
void Platform_VideoSetCurrentHook(void* pxVideo);

#endif
