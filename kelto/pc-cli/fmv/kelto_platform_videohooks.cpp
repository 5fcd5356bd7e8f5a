#include "kelto/pc-cli/fmv/kelto_platform_videohooks.h"

bool Platform_VideoInitialiseHook(void*)
{
    return true;
}

bool Platform_VideoOpenHook(void*, const char*, u32, u32, u32, u32)
{
    return true;
}

bool Platform_VideoPlayHook(void*)
{
    return true;
}

bool Platform_VideoStopHook(void*)
{
    return true;
}

bool Platform_VideoSetTimeHook(void*, f32)
{
    return true;
}

bool Platform_VideoSeekHook(void*, f32)
{
    return true;
}

f32 Platform_VideoGetTimeHook(void*)
{
    return 0.0f;
}

f32 Platform_VideoGetDurationHook(void*)
{
    return 0.0f;
}

void Platform_VideoGetSizeHook(void*, u32* puWidth, u32* puHeight)
{
    if (puWidth)
        *puWidth = 0;
    if (puHeight)
        *puHeight = 0;
}

const char* Platform_GetVideoCodecNameHook()
{
    return "Not supported";
}

void Platform_VideoUpdateHook(void*)
{
}

void Platform_VideoRenderHook(void*)
{
}

void Platform_VideoDestroyHook(void*)
{
}

void Platform_VideoCloseHook(void*)
{
}

void Platform_VideoDeleteLaterHook(void*)
{
}

void Platform_VideoSetCurrentHook(void*)
{
}
