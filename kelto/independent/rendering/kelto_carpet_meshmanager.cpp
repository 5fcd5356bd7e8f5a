/*
 * Keeps one fade value and passes the carpets' life-cycle and drawing calls on to platform hooks.
 * The setter and the console command write the value, and the render step reads it, drawing
 * nothing when it is zero or less. Only the command checks the range, so a caller of the setter
 * must itself pass a value from 0 to 1.
 */
#include "kelto/independent/rendering/kelto_carpet_meshmanager.h"

#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/pc-cli/rendering/kelto_platform_scenehooks.h"

namespace
{
f32 s_fFade = 1.0f;
}

void Kelto_Carpet_MeshManager::Initialise() { Platform_CarpetInitialiseHook(); }
void Kelto_Carpet_MeshManager::Shutdown() { Platform_CarpetShutdownHook(); }
void Kelto_Carpet_MeshManager::ResetForLevel() { Platform_CarpetResetHook(); }
void Kelto_Carpet_MeshManager::SetFade(f32 fFade) { s_fFade = fFade; }
f32 Kelto_Carpet_MeshManager::GetFade() { return s_fFade; }

bool Kelto_Carpet_MeshManager::Command_CarpetFade(f32 fValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Sets the fade value 0.0->1.0");
        Kelto_CommandConsole::Printf("Only 0.0 & 1.0 currently supported");
        return true;
    }
    if (bNoParameter)
    {
        Kelto_CommandConsole::Printf("Current fade is %f", static_cast<double>(s_fFade));
        return true;
    }
    // Both comparisons fail for a NaN, so it is refused like an out-of-range number and the old
    // fade stays.
    if (fValue >= 0.0f && fValue <= 1.0f)
    {
        s_fFade = fValue;
        Kelto_CommandConsole::Printf("Fade set %f", static_cast<double>(fValue));
        // Calls itself as if no parameter were typed, which prints the stored fade and returns
        // true; the 0.0 is not used.
        return Command_CarpetFade(0.0f, true, false);
    }
    Kelto_CommandConsole::Printf("failed to set fade to %f, allowed range is 0.0f -> 1.0f", static_cast<double>(fValue));
    return false;
}

void Kelto_Carpet_MeshManager::RegisterConsoleItems()
{
    if (!Kelto_CommandConsole::FindCmd(u"CarpetFade", false))
        Kelto_CommandConsole::AddCmd_Float(u"CarpetFade", &Command_CarpetFade);
}

void Kelto_Carpet_MeshManager::Render()
{
    // Render-feature switch 5 is off on the console server, so the carpets are never drawn here.
    if (!Kelto_Render::GetStaticFlag(5))
        return;
    Kelto_CPUProfile_Scope xProfile(62, "Carpet");
    if (GetFade() > 0.0f)
        Platform_CarpetRenderHook(GetFade());
}
