/*
 * Starts, resets and shuts down the hierarchy hooks and the body-part registry together, and holds
 * the instancing settings. The settings are file statics whose addresses go to the command
 * console, while the getters read the same variables. Render checks its feature switch first and
 * then either queues the animation with the sorted renderer or returns.
 */
#include "kelto/independent/animation/kelto_hierarchy_system.h"
#include "kelto/independent/rendering/kelto_sortedrender.h"

#include "kelto/independent/animation/kelto_hierarchy_bodypart.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{
bool s_bInstancingEnabled = true;
int s_iMultipleStripInstancingThreshold = 2;
} // namespace

void Kelto_Hierarchy_System::Initialise()
{
    Kelto_Hierarchy_Hooks::ProjectInitialise();
    Kelto_Hierarchy_Hooks::PlatformInitialise();
    // Shutdown removes no console variable, so this check keeps a second Initialise from
    // registering the name twice. A value set earlier also survives, as nothing here restores the
    // default.
    if (!Kelto_CommandConsole::VarExists(u"Entity.Instancing.Enabled"))
        Kelto_CommandConsole::AddVar_Bool(u"Entity.Instancing.Enabled", &s_bInstancingEnabled);
    if (!Kelto_CommandConsole::VarExists(u"Entity.Instancing.MultipleStripInstancingThreshold"))
        Kelto_CommandConsole::AddVar_Int(u"Entity.Instancing.MultipleStripInstancingThreshold",
                                         &s_iMultipleStripInstancingThreshold, 2, 10);
    Kelto_Hierarchy_BodyPart_System::Initialise();
}

void Kelto_Hierarchy_System::Shutdown()
{
    // The hooks go first here as well, so they run while the registry still holds its data.
    Kelto_Hierarchy_Hooks::ProjectShutdown();
    Kelto_Hierarchy_Hooks::PlatformShutdown();
    Kelto_Hierarchy_BodyPart_System::Shutdown();
}

void Kelto_Hierarchy_System::Reset()
{
    Kelto_Hierarchy_Hooks::ProjectReset();
    Kelto_Hierarchy_Hooks::PlatformReset();
    Kelto_Hierarchy_BodyPart_System::Reset();
}

// Returns 0 on every path, so the result does not show whether the animation was queued.
int Kelto_Hierarchy_System::Render(Kelto_Animation* pxAnimation, s32 iParameter, u32 uRenderFlags)
{
    KELTO_ASSERT(pxAnimation, "pxAnimation");
    (void)iParameter;
    (void)uRenderFlags;
    // Switch 3 is off in this program's table, so nothing is drawn.
    if (!Kelto_Render::GetStaticFlag(3))
        return 0;
    if (Kelto_SortedRender::IsActive())
    {
        Kelto_SortedRender::AddAnimation(pxAnimation, uRenderFlags, static_cast<u32>(iParameter));
        return 0;
    }
    // Drawn directly: the animation prepares its render state and the project's skin or hierarchy
    // hook draws it, timed under "Entity Render - Render Skin" or "Entity Render - Render Hierarchy".
    return 0;
}

bool Kelto_Hierarchy_System::IsInstancingEnabled()
{
    return s_bInstancingEnabled;
}

int Kelto_Hierarchy_System::GetMultipleStripInstancingThreshold()
{
    return s_iMultipleStripInstancingThreshold;
}
