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

// What a player needs beyond the hooks above: a rate always taken, empty buffers, nothing
// to do when a video starts or when the worker decodes.
bool Platform_VideoPlayer_SetRate(void* pxVideo, f32 fRate);
f32 Platform_VideoPlayer_GetInputBufferFill(void* pxVideo);
void Platform_VideoPlayer_GetBufferLevels(void* pxVideo, f32* pfFirst, f32* pfSecond);
void Platform_VideoPlayer_Started(void* pxVideo);
void Platform_VideoPlayer_DecodeStep(void* pxVideo);

// The video system as a whole.
void Platform_VideoToTexture_Initialise();
void Platform_VideoToTexture_Reset();
void Platform_VideoToTexture_Shutdown();
void Platform_VideoToTexture_Update();

// The full-screen movie loop: this server has no window to show a movie in, so its pump
// ends every movie at once and nobody can ask to skip one.
bool Platform_FMV_Pump();
bool Platform_FMV_IsSkipRequested();
void Platform_FMV_Start();
void Platform_FMV_End();

#endif
