#ifndef KELTO_PLATFORM_GUIMENURENDER_H
#define KELTO_PLATFORM_GUIMENURENDER_H

// The GUI menu's drawing on the console server: the bracket around a GUI pass, the text-input box,
// the title-safe border and the render target that pages can draw into. Nothing is drawn here
// and every render target is refused, so the menus never render into a texture.

#include "kelto/independent/core/kelto_types.h"

class Kelto_RGBA;

// A texture the GUI draws a pass into. The GUI owns a target it was given: it releases and
// deletes it on reset and shutdown.
class Kelto_GUIMenu_RenderTarget
{
public:
    explicit Kelto_GUIMenu_RenderTarget(s32 iTexture) : m_iTexture(iTexture) {}
    virtual ~Kelto_GUIMenu_RenderTarget() = default;
    virtual void Begin() = 0;
    virtual void Release() = 0;
    virtual void Clear(const Kelto_RGBA& rxColour) = 0;
    virtual void End() = 0;
    // The texture it renders into; -1 for none.
    s32 GetTextureIndex() const { return m_iTexture; }

private:
    s32 m_iTexture;
};

// A target of that size on the texture of that name; null when the platform has none (always
// here, unless a test installed a creator).
Kelto_GUIMenu_RenderTarget* Platform_CreateGUIRenderTarget(const char* szTextureName, u32 uWidth, u32 uHeight);
void Platform_BeginGUIRender();
void Platform_EndGUIRender();
void Platform_RenderSafetyBorder();
void Platform_DrawTextInput();
// Gives the GUI's render state back; the console server holds none.
void Platform_FlushGUIRenderState();
bool Platform_CanRenderMenus();

// Tests: a creator that answers the render-target requests, and an observer that hears each GUI
// drawing hook by its name ("begin", "end", "safety border", "text input", "flush"). Null removes them.
typedef Kelto_GUIMenu_RenderTarget* (*Platform_GUIRenderTargetCreator)(const char* szTextureName, u32 uWidth,
                                                                       u32 uHeight);
void Platform_SetGUIRenderTargetCreatorForTest(Platform_GUIRenderTargetCreator pfnCreator);
void Platform_SetGUIRenderObserverForTest(void (*pfnObserver)(const char* szHook));

#endif
