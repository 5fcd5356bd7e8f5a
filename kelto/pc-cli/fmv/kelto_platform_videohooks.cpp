/*
 * Answers the video hooks with fixed results, without looking at the video pointer, so calls in
 * any order get the same answers. Requests report success, queries give zero, and the remaining
 * steps do nothing. Only the movie pump reaches outside, into the platform's general pump.
 */
#include "kelto/pc-cli/fmv/kelto_platform_videohooks.h"

#include "kelto/pc-cli/main/kelto_pc-cli_manager.h"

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
    // Equals the fixed current time, so a test for time >= duration holds from the start; dividing
    // one by the other would give 0/0.
    return 0.0f;
}

void Platform_VideoGetSizeHook(void*, u32* puWidth, u32* puHeight)
{
    // Each pointer is tested separately, so a caller can ask for one dimension and pass null for
    // the other.
    if (puWidth)
        *puWidth = 0;
    if (puHeight)
        *puHeight = 0;
}

const char* Platform_GetVideoCodecNameHook()
{
    // A string literal: it lives as long as the program and must not be freed.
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

bool Platform_VideoPlayer_SetRate(void*, f32)
{
    return true;
}

f32 Platform_VideoPlayer_GetInputBufferFill(void*)
{
    return 0.0f;
}

void Platform_VideoPlayer_GetBufferLevels(void*, f32* pfFirst, f32* pfSecond)
{
    if (pfFirst)
        *pfFirst = 0.0f;
    if (pfSecond)
        *pfSecond = 0.0f;
}

void Platform_VideoPlayer_Started(void*)
{
}

void Platform_VideoPlayer_DecodeStep(void*)
{
}

void Platform_VideoToTexture_Initialise()
{
}

void Platform_VideoToTexture_Reset()
{
}

void Platform_VideoToTexture_Shutdown()
{
}

void Platform_VideoToTexture_Update()
{
}

bool Platform_FMV_Pump()
{
    // Runs before the false that ends the movie, so even a movie that ends at once pumps the
    // platform once.
    Platform_PumpHook();
    return false;
}

bool Platform_FMV_IsSkipRequested()
{
    return false;
}

void Platform_FMV_Start()
{
}

void Platform_FMV_End()
{
}
