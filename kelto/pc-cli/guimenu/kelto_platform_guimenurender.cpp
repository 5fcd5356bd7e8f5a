/*
 * Routes the GUI drawing hooks to an optional observer and render-target requests to an optional
 * creator, both held as file-wide function pointers. With neither installed, the hooks do nothing
 * and each target request yields null.
 */
#include "kelto/pc-cli/guimenu/kelto_platform_guimenurender.h"

namespace
{

Platform_GUIRenderTargetCreator s_pfnGUIRenderTargetCreator = nullptr;
void (*s_pfnGUIRenderObserver)(const char*) = nullptr;

// Runs the observer synchronously inside the hook, so it hears names in call order, such as
// "begin" before "end".
void GUIRenderHookHeard(const char* szHook)
{
    if (s_pfnGUIRenderObserver)
        s_pfnGUIRenderObserver(szHook);
}

} // namespace

Kelto_GUIMenu_RenderTarget* Platform_CreateGUIRenderTarget(const char* szTextureName, u32 uWidth, u32 uHeight)
{
    // The console server draws nothing, so it has no texture to render menus into.
    return s_pfnGUIRenderTargetCreator ? s_pfnGUIRenderTargetCreator(szTextureName, uWidth, uHeight) : nullptr;
}

void Platform_BeginGUIRender()
{
    GUIRenderHookHeard("begin");
}

void Platform_EndGUIRender()
{
    GUIRenderHookHeard("end");
}

void Platform_RenderSafetyBorder()
{
    GUIRenderHookHeard("safety border");
}

void Platform_DrawTextInput()
{
    GUIRenderHookHeard("text input");
}

void Platform_FlushGUIRenderState()
{
    GUIRenderHookHeard("flush");
}

bool Platform_CanRenderMenus()
{
    return true;
}

void Platform_SetGUIRenderTargetCreatorForTest(Platform_GUIRenderTargetCreator pfnCreator)
{
    // Replaces the previous creator without returning it, and stays in force until the next call.
    s_pfnGUIRenderTargetCreator = pfnCreator;
}

void Platform_SetGUIRenderObserverForTest(void (*pfnObserver)(const char*))
{
    s_pfnGUIRenderObserver = pfnObserver;
}
