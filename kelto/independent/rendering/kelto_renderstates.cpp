/*
 * Passes a depth test or depth write change to the observer, if one is set, and then to the
 * platform hook, but only when the value differs from the last one or is not known.
 */
#include "kelto/independent/rendering/kelto_renderstates.h"

#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"

namespace
{
Kelto_RenderStates_Observer s_pfnObserver = nullptr;
}

Kelto_RenderStates::Kelto_RenderStates()
    : m_bDepthTest(true), m_bDepthWrite(true), m_bDepthTestKnown(false), m_bDepthWriteKnown(false)
{
}

Kelto_RenderStates& Kelto_RenderStates::Get()
{
    static Kelto_RenderStates s_xStates;
    return s_xStates;
}

void Kelto_RenderStates::SetDepthTest(bool bOn)
{
    // The stored value starts as true, so without the known mark a first call with true would be
    // dropped.
    if (m_bDepthTestKnown && m_bDepthTest == bOn)
        return;
    m_bDepthTest = bOn;
    m_bDepthTestKnown = true;
    if (s_pfnObserver)
        s_pfnObserver(false, bOn);
    Platform_SetDepthTestHook(this, bOn);
}

void Kelto_RenderStates::SetDepthWrite(bool bOn)
{
    if (m_bDepthWriteKnown && m_bDepthWrite == bOn)
        return;
    m_bDepthWrite = bOn;
    m_bDepthWriteKnown = true;
    if (s_pfnObserver)
        s_pfnObserver(true, bOn);
    Platform_SetDepthWriteHook(this, bOn);
}

void Kelto_RenderStates::Invalidate()
{
    // Only the marks are cleared; the getters still return the last values.
    m_bDepthTestKnown = false;
    m_bDepthWriteKnown = false;
}

void Kelto_RenderStates_SetObserver(Kelto_RenderStates_Observer pfnObserver)
{
    s_pfnObserver = pfnObserver;
}
