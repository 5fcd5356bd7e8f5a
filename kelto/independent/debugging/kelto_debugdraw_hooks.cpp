/*
 * Holds the table of function pointers that debug drawing goes through: it starts as the platform
 * table below, and Kelto_DebugDraw_SetHooks swaps the pointer that Kelto_DebugDraw_GetHooks
 * dereferences.
 */
#include "kelto/independent/debugging/kelto_debugdraw_hooks.h"

#include "kelto/independent/rendering/kelto_renderstates.h"
#include "kelto/pc-cli/debugging/kelto_platform_debugdrawhooks.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"

namespace
{

void PlatformLine(const Kelto_Vector_3& rxStart, const Kelto_Vector_3& rxEnd, u32 uARGB)
{
    const Kelto_DebugLineRecord xRecord = {rxStart, rxEnd, uARGB};
    Platform_DebugDrawHook(&xRecord);
}

// The render-state object caches the depth switches and calls the platform only on a change.
void PlatformDepthTest(bool bValue)
{
    Kelto_RenderStates::Get().SetDepthTest(bValue);
}

void PlatformDepthWrite(bool bValue)
{
    Kelto_RenderStates::Get().SetDepthWrite(bValue);
}

// Entries must follow the field order of Kelto_DebugDrawHooks; the last two have the same type, so
// swapping them would still compile.
const Kelto_DebugDrawHooks s_xPlatformHooks = {&PlatformLine,     &Platform_DebugDrawAlignedLineHook,
                                               &Platform_DebugDrawAxisHook, &Platform_DebugDraw2DLineHook,
                                               &PlatformDepthTest, &PlatformDepthWrite};
const Kelto_DebugDrawHooks* s_pxHooks = &s_xPlatformHooks;

} // namespace

void Kelto_DebugDraw_SetHooks(const Kelto_DebugDrawHooks* pxHooks)
{
    // The pointer is kept, not a copy of the table, so the caller's table must outlive its use.
    s_pxHooks = pxHooks ? pxHooks : &s_xPlatformHooks;
}

const Kelto_DebugDrawHooks& Kelto_DebugDraw_GetHooks()
{
    return *s_pxHooks;
}
