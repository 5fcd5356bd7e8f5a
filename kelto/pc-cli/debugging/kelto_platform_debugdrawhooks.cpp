/*
 * Supplies do-nothing bodies for the debug drawing, render analysis, screenshot and debug-texture
 * hooks, so callers need no test for the console server. Nearly all ignore their arguments and
 * keep no state between calls. The exceptions are the buffer and texture hooks, which return fixed
 * answers, and the registration function, which passes the two flags below to the command console.
 */
#include "kelto/pc-cli/debugging/kelto_platform_debugdrawhooks.h"

#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{

// Both flags need static storage: their addresses go to the console, and a local would be gone
// once the registering function returned.
bool s_bRenderAnalysisOff = false;
bool s_bRenderAnalysisDeferredBuffers = false;

} // namespace

void Platform_DebugDrawHook(const void*)
{
}

void Platform_DebugDraw2DLineHook(const Kelto_Vector_2&, const Kelto_Vector_2&, u32)
{
}

void Platform_DebugDrawAlignedLineHook(const Kelto_AVector3&, const Kelto_AVector3&, u32)
{
}

void Platform_DebugDrawBoxHook(const Kelto_Bounding_Box&, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32)
{
}

void Platform_DebugDrawAxisHook(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, f32, f32)
{
}

void Platform_DebugDrawTransformHook(const void*)
{
}

void Platform_DebugDisplayHook()
{
}

void Platform_RenderAnalysisHook(u32)
{
}

void Platform_DebugDraw2DRectHook(const Kelto_Vector_2&, const Kelto_Vector_2&, u32)
{
}

void Platform_WriteScreenshotHook(Kelto_Stream*, s32, s32, s32, s32, s32)
{
}

void Platform_WriteScreenshotBufferHook(Kelto_Stream*, s32, s32, s32, s32, s32)
{
}

void Platform_WriteScreenshotTGAHook(Kelto_Stream*, s32, s32, s32, s32, s32)
{
}

void Platform_WriteScreenshotBufferTGAHook(Kelto_Stream*, s32, s32, s32, s32, s32)
{
}

void Platform_ScreenshotBeginHook()
{
}

void Platform_ScreenshotIdleHook()
{
}

void Platform_ScreenshotCaptureHook(u32, u32, u32, u32)
{
}

// Neither pointer is written or tested, so a caller must set both sizes beforehand.
void Platform_GetScreenshotSizeHook(u32*, u32*, const void*)
{
    // The caller's size values stay as they were.
}

void Platform_ScreenshotHiResBeginHook()
{
}

void Platform_ScreenshotHiResEndHook()
{
}

void* Platform_AllocScreenshotBufferHook(u32)
{
    // Null for every size, zero included, so the result must be tested before it is written to.
    return nullptr;
}

void Platform_FreeScreenshotBufferHook(void*)
{
}

bool Platform_CreateDebugTextureHook(void*, u32, u32)
{
    // True does not mean a texture exists: nothing was stored through the pointer.
    return true;
}

void Platform_UpdateTexturedQuadHook(void*, const void*, u32, u32, u32, u32, u32)
{
}

void Platform_DrawTexturedQuadHook(void*)
{
}

void Platform_DestroyDebugTextureHook(void*)
{
}

void Platform_RegisterRenderAnalysisVariablesHook()
{
    Kelto_CommandConsole::AddVar_Bool(u"Render.Analysis.Off", &s_bRenderAnalysisOff);
    Kelto_CommandConsole::AddVar_Bool(u"Render.Analysis.DeferredBuffers", &s_bRenderAnalysisDeferredBuffers);
}
