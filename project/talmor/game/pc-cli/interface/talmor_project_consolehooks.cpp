/*
 * Answers the presentation queries with constants, except the control-map lookup, which goes from
 * the local player to its input handler to that handler's current map and gives up at the first
 * null link.
 */
#include "project/talmor/game/pc-cli/interface/talmor_project_consolehooks.h"

#include "kelto/independent/input/kelto_controlmap.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_player.h"

bool Project_RestartMessageBoxHook1() { return false; }
bool Project_RestartMessageBoxHook2() { return false; }
bool Project_FrontendQuery() { return false; }

void Project_ControlMapChanged() {}

const void* Project_GetControlCharacterMap(u32 uIndex, u32* puCount)
{
    // The dedicated server has no local player, and so no control map.
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    const Talmor_Actor_InputHandler* pxInput = pxPlayer ? pxPlayer->GetInputHandler() : nullptr;
    const Kelto_ControlMap* pxMap = pxInput ? pxInput->GetCurrentControlMap() : nullptr;
    // The count is left unwritten on this path, so a caller has to test the returned pointer
    // before it reads *puCount.
    if (!pxMap)
        return nullptr;
    if (puCount)
        *puCount = pxMap->GetNumberOfMappings();
    return pxMap->GetFirstMapping(uIndex);
}

void Project_BulletCamXRayRegistered1() {}
void Project_BulletCamXRayRegistered2() {}
void Project_SkinEffectInitialise() {}
void Project_SkinEffectShutdown() {}
