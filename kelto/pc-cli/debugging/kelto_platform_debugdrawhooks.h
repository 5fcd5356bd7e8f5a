/*
 * Declares the platform side of the debug facilities as free functions, so a caller needs no
 * object to reach them. Geometry arrives by const reference, while records, transforms, textures
 * and quads arrive as untyped pointers. The compiler therefore cannot tell a wrong object from a
 * right one in those calls.
 */
#ifndef KELTO_PLATFORM_DEBUGDRAWHOOKS_H
#define KELTO_PLATFORM_DEBUGDRAWHOOKS_H

// Drawing hooks of the debug facilities (debug lines, overlay, render analysis, screenshots,
// debug textures). The facilities keep their own state; on the console server nothing is drawn
// or captured.

#include "kelto/independent/core/kelto_types.h"

// Forward declarations are enough here because these types appear only as references or pointers;
// code that builds or reads one must include its full definition.
class Kelto_AVector3;
class Kelto_Matrix_3x3;
class Kelto_Stream;
class Kelto_Vector_2;
class Kelto_Vector_3;

// Debug drawing.
void Platform_DebugDrawHook(const void* pxRecord);
void Platform_DebugDraw2DLineHook(const Kelto_Vector_2& rxFrom, const Kelto_Vector_2& rxTo, u32 uColour);
void Platform_DebugDrawAlignedLineHook(const Kelto_AVector3& rxFrom, const Kelto_AVector3& rxTo, u32 uColour);
// Must stay ahead of the box hook, the first declaration that names this type.
class Kelto_Bounding_Box;
void Platform_DebugDrawBoxHook(const Kelto_Bounding_Box& rxBox, const Kelto_Vector_3& rxPosition,
                               const Kelto_Matrix_3x3& rxOrientation, u32 uColour);
void Platform_DebugDrawAxisHook(const Kelto_Vector_3& rxPosition, const Kelto_Matrix_3x3& rxMatrix, f32 fSize, f32 fAlpha);
void Platform_DebugDrawTransformHook(const void* pxTransform);
void Platform_DebugDisplayHook();

// Render analysis, screenshots and debug textures.
void Platform_RenderAnalysisHook(u32 uValue);
void Platform_DebugDraw2DRectHook(const Kelto_Vector_2& rxPosition, const Kelto_Vector_2& rxSize, u32 uColour);
// The four screenshot writers share one parameter list, so swapping one for another still
// compiles; only the name tells them apart.
void Platform_WriteScreenshotHook(Kelto_Stream* pxStream, s32 iX, s32 iY, s32 iWidth, s32 iHeight, s32 iPitch);
void Platform_WriteScreenshotBufferHook(Kelto_Stream* pxStream, s32 iX, s32 iY, s32 iWidth, s32 iHeight, s32 iPitch);
void Platform_WriteScreenshotTGAHook(Kelto_Stream* pxStream, s32 iX, s32 iY, s32 iWidth, s32 iHeight, s32 iPitch);
void Platform_WriteScreenshotBufferTGAHook(Kelto_Stream* pxStream, s32 iX, s32 iY, s32 iWidth, s32 iHeight, s32 iPitch);
void Platform_ScreenshotBeginHook();
void Platform_ScreenshotIdleHook();
void Platform_ScreenshotCaptureHook(u32 uValueA, u32 uValueB, u32 uValueC, u32 uValueD);
// The sizes come back through the two pointers and there is no result to report failure, so
// initialise both first.
void Platform_GetScreenshotSizeHook(u32* puWidth, u32* puHeight, const void* pxSize);
void Platform_ScreenshotHiResBeginHook();
void Platform_ScreenshotHiResEndHook();
// Can return null, which a caller has to handle before filling the buffer.
void* Platform_AllocScreenshotBufferHook(u32 uBytes);
void Platform_FreeScreenshotBufferHook(void* pBuffer);
bool Platform_CreateDebugTextureHook(void* pxTexture, u32 uWidth, u32 uHeight);
// The values are const, so an implementation may read them but not change them through this
// pointer.
void Platform_UpdateTexturedQuadHook(void* pxQuad, const void* pValues, u32 uValueKind, u32 uWidth, u32 uHeight, u32 uNumChannels, u32 uMask);
void Platform_DrawTexturedQuadHook(void* pxQuad);
void Platform_DestroyDebugTextureHook(void* pxQuad);

// Would register the bool console variables "Render.Analysis.Off" and
// "Render.Analysis.DeferredBuffers"; nothing calls it.
void Platform_RegisterRenderAnalysisVariablesHook();

#endif
