// The game's answer to the net link: an invitation is acted on only from the places
// that can leave for a lobby, the development frontend and the frontend's pre-game menus.

#include "kelto/independent/network/online/kelto_netlinkmanager.h"

#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"

bool Kelto_NetLinkManager::Project_IsProcessingInvitation()
{
    if (Talmor_Core::GetState() == TALMOR_CORESTATE_DEVFRONTEND)
        return true;
    return Talmor_Core::GetState() == TALMOR_CORESTATE_FRONTEND &&
           Talmor_FrontEnd::GetState() == TALMOR_FRONTENDSTATE_PREGAME;
}
