#ifndef KELTO_HIERARCHY_SYSTEM_H
#define KELTO_HIERARCHY_SYSTEM_H

// The layer between an animation instance and the renderer: the instancing settings, the
// project's and the platform's hierarchy hooks, and the one entry through which an animation
// asks to be drawn. On the console server the hooks are empty and the render feature that
// enables drawing is off, so Render returns at once.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Animation;

class Kelto_Hierarchy_System
{
public:
    // The hooks, then the body-part registry; registers "Entity.Instancing.Enabled" and
    // "Entity.Instancing.MultipleStripInstancingThreshold" (2 to 10).
    static void Initialise();
    static void Shutdown();
    static void Reset();
    // 0 on this platform; a null animation is reported.
    static int Render(Kelto_Animation* pxAnimation, s32 iParameter, u32 uRenderFlags);

    static bool IsInstancingEnabled();
    static int GetMultipleStripInstancingThreshold();
};

// The project's and the platform's hierarchy hooks: nothing to do on a platform that does not
// draw.
namespace Kelto_Hierarchy_Hooks
{
inline void ProjectInitialise() {}
inline void PlatformInitialise() {}
inline void ProjectShutdown() {}
inline void PlatformShutdown() {}
inline void ProjectReset() {}
inline void PlatformReset() {}
} // namespace Kelto_Hierarchy_Hooks

#endif
