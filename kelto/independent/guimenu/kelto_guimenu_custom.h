#ifndef KELTO_GUIMENU_CUSTOM_H
#define KELTO_GUIMENU_CUSTOM_H

// An element whose drawing and per-frame work are done by two console commands: the render
// command runs at every draw (also while the element is hidden) and the update command every
// frame, each with its own argument text. While one runs the element is the current custom
// element, whose last frame time and render state a command's handler may read.
//
// Threads: main thread (read on the data file's thread under the GUI lock).

#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_element.h"

class Kelto_GUIMenu_Element_Custom : public Kelto_GUIMenu_Element_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 0;

    Kelto_GUIMenu_Element_Custom();
    ~Kelto_GUIMenu_Element_Custom() override;

    using Kelto_GUIMenu_Element_Base::Render;
    // The element's draw entry, then the render command.
    void Render(u32 uState) override;
    // Nothing: the render command draws.
    void Render(u32 uState, const Kelto_Rect& xRect) override;
    // The element's update, then the update command.
    void Update(f32 fDeltaTime) override;
    // The element's copy only: the commands are not copied.
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    // The element block, the render and update commands' blocks, the child list.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;

    Kelto_GUIMenu_ConsoleCmd& GetRenderCommand() { return m_xRenderCommand; }
    Kelto_GUIMenu_ConsoleCmd& GetCustomUpdateCommand() { return m_xUpdateCommand; }
    f32 GetLastFrameTime() const { return m_fLastFrameTime; }
    u32 GetLastRenderState() const { return m_uLastRenderState; }

    // The element whose command runs now (or ran last), null when it is gone.
    static Kelto_GUIMenu_Element_Custom* GetCurrentCustomElement();

private:
    Kelto_GUIMenu_ConsoleCmd m_xRenderCommand;
    Kelto_GUIMenu_ConsoleCmd m_xUpdateCommand;
    f32 m_fLastFrameTime = 0.0f;
    u32 m_uLastRenderState = 0;
};

#endif
