#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_pause.h"

#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_player.h"

void Talmor_FrontEnd_Pause::PauseLocalPlayer()
{
    if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
        pxPlayer->SendPauseRequest(true);
}
