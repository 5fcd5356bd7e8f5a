/*
 * Runs an element's render and update console commands around the base element's own work. Before
 * a command executes, the element stores itself in a file-wide pointer and records the state mask
 * or frame time, so the command's handler can find out whom it serves and with what values.
 */
#include "kelto/independent/guimenu/kelto_guimenu_custom.h"

#include "kelto/independent/guimenu/kelto_guimenu_factory.h"

namespace
{
Kelto_GUIMenu_Element_Custom* s_pxCurrentCustomElement = nullptr;
} // namespace

Kelto_GUIMenu_Element_Custom::Kelto_GUIMenu_Element_Custom()
{
    SetType(KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM);
}

Kelto_GUIMenu_Element_Custom::~Kelto_GUIMenu_Element_Custom()
{
    // The pointer outlives the command, so a dying element must take itself out or later callers
    // would get a dangling pointer.
    if (s_pxCurrentCustomElement == this)
        s_pxCurrentCustomElement = nullptr;
}

Kelto_GUIMenu_Element_Custom* Kelto_GUIMenu_Element_Custom::GetCurrentCustomElement()
{
    return s_pxCurrentCustomElement;
}

void Kelto_GUIMenu_Element_Custom::Render(u32 uState)
{
    Kelto_GUIMenu_Element_Base::Render(uState);
    if (m_xRenderCommand.IsBlank())
        return;
    // The pointer and the state are set before Execute because the handler reads them while it
    // runs.
    s_pxCurrentCustomElement = this;
    m_uLastRenderState = uState;
    m_xRenderCommand.Execute();
}

void Kelto_GUIMenu_Element_Custom::Render(u32, const Kelto_Rect&)
{
}

void Kelto_GUIMenu_Element_Custom::Update(f32 fDeltaTime)
{
    Kelto_GUIMenu_Element_Base::Update(fDeltaTime);
    if (m_xUpdateCommand.IsBlank())
        return;
    s_pxCurrentCustomElement = this;
    m_fLastFrameTime = fDeltaTime;
    m_xUpdateCommand.Execute();
}

void Kelto_GUIMenu_Element_Custom::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Element_Base::Copy(pxSource);
}

bool Kelto_GUIMenu_Element_Custom::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                       u32 uVersion)
{
    // The stream order is fixed, and && stops at the first failed block.
    return Kelto_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxParent, uVersion) &&
           m_xRenderCommand.ReadFromChunkStream(rxStream) && m_xUpdateCommand.ReadFromChunkStream(rxStream) &&
           Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this);
}
