/*
 * Answers the portable engine's hook calls for a server without a window. Most bodies are empty,
 * and the hooks that must give an answer about a dialog, a console window or frame throttling
 * return a fixed false or null. Real work remains in three places: binding the HUD switch to a
 * console variable, the debug-text step at the end of rendering, and the screen rectangle. The
 * hooks keep no state of their own; what they use belongs to the render, debug-text and menu
 * systems.
 */
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"

#include "kelto/independent/core/maths/kelto_bounding_box.h"

#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_render.h"

void Platform_RegisterRenderVariablesHook()
{
    // The variable's storage is the HUD's render switch.
    Kelto_CommandConsole::AddVar_Bool(u"Render.Enable.HUD", Kelto_Render::GetStaticFlagStorage(KELTO_RENDER_FLAG_HUD));
}

void Platform_RenderSequenceBuiltHook()
{
}

void Platform_GraphicsShutdownHook()
{
}

void Platform_ShutdownBeginHook()
{
}

void Platform_LevelResetHook()
{
}

void Platform_UpdateSequenceHook()
{
}

void Platform_RenderSequenceHook()
{
}

void Platform_AssertDialogBeginHook()
{
}

void Platform_AssertDialogEndHook(int)
{
}

bool Platform_AssertDialogToForegroundHook()
{
    return false;
}

void* Platform_GetConsoleWindowHook()
{
    return nullptr;
}

bool Platform_ShouldThrottleFrames()
{
    return false;
}

void Platform_BeginRender()
{
}

void Platform_EndRender()
{
    Kelto_DebugText_Render();
}

void Platform_ClearScreenHook(u32)
{
}

void Platform_Begin2DHook()
{
}

void Platform_End2DHook()
{
}

// The caller owns the rectangle; null is allowed and comes straight back. The size is read from
// the menu system on each call.
Kelto_Rect* Platform_GetScreenRectHook(Kelto_Rect* pxRect)
{
    // The GUI menu system's screen size, which the program entry fixes at 800 by 600.
    if (pxRect)
        *pxRect = Kelto_Rect(0.0f, 0.0f, (f32)Kelto_GUIMenu_System::GetScreenWidth(),
                             (f32)Kelto_GUIMenu_System::GetScreenHeight());
    return pxRect;
}

void Platform_RenderFlushHook()
{
}

void Platform_GUIElementRenderHook()
{
}

void Platform_EntityRenderBeginHook()
{
}

void Platform_EntityRenderEndHook()
{
}

void Platform_InitialiseEndHook()
{
}

void Platform_LevelResetEndHook()
{
}

void Platform_ShutdownStepHook()
{
}
