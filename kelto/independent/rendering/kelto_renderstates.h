#ifndef KELTO_RENDERSTATES_H
#define KELTO_RENDERSTATES_H

// The render states the front end switches between passes (depth test and depth
// write). The object remembers what it last handed the platform, so switching to
// the state already set costs no platform call; before the first call nothing is
// known and the first value always goes through.

#include "kelto/independent/core/kelto_types.h"

class Kelto_RenderStates
{
public:
    Kelto_RenderStates();

    // The one object the engine's passes share.
    static Kelto_RenderStates& Get();

    void SetDepthTest(bool bOn);
    void SetDepthWrite(bool bOn);
    bool GetDepthTest() const { return m_bDepthTest; }
    bool GetDepthWrite() const { return m_bDepthWrite; }
    // Forget what was set (a new device or context): the next set reaches the platform.
    void Invalidate();

private:
    bool m_bDepthTest;
    bool m_bDepthWrite;
    bool m_bDepthTestKnown;
    bool m_bDepthWriteKnown;
};

// Tests watch the depth states handed on to the platform; null for none.
typedef void (*Kelto_RenderStates_Observer)(bool bDepthWrite, bool bValue);
void Kelto_RenderStates_SetObserver(Kelto_RenderStates_Observer pfnObserver);

#endif
