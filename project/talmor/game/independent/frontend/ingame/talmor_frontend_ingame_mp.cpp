#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mp.h"

#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "project/talmor/game/independent/core/talmor_settings.h"

namespace
{

constexpr u32 s_auMPTeamPages[4] = {0x34DCC046u, 0x34DCC047u, 0x34DCC048u, 0x34DCC049u};

} // namespace

u32 Talmor_FrontEnd_MP::GetTeamPageID()
{
    const u32 uTeams = Talmor_Settings::GetNumOfTeams();
    return uTeams >= 1 && uTeams <= 4 ? s_auMPTeamPages[uTeams - 1] : 0;
}

bool Talmor_FrontEnd_MP::IsTeamPageOpen()
{
    const u32 uPage = GetTeamPageID();
    return uPage && Kelto_GUIMenu_System::IsMenuPageOpen(uPage);
}
