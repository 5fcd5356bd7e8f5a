// The game's answer to the net link: an invitation is acted on only from the places
// that can leave for a lobby, the development frontend and the frontend's pre-game menus.

#include "kelto/independent/network/online/kelto_netlinkmanager.h"

#include "project/talmor/game/independent/core/talmor_core.h"

bool Kelto_NetLinkManager::Project_IsProcessingInvitation()
{
    if (Talmor_Core::GetState() == TALMOR_CORESTATE_DEVFRONTEND)
        return true;
    // Waiting for the frontend: Talmor_FrontEnd::GetState() is TALMOR_FRONTENDSTATE_PREGAME (7)
    // while the core is in TALMOR_CORESTATE_FRONTEND.
    return false;
}
