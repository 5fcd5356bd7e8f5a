// The game's cutscene event kinds, asked before the engine's for every type.

#include "kelto/independent/core/kelto_memorymanager.h"
#include "project/talmor/game/independent/cutscene/talmor_cutscene_event_stopreplacing.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

Kelto_Cutscene_Event* Project_CreateCutsceneEvent(s32 iType, Kelto_Cutscene* pxCutscene)
{
    if (iType == Talmor_Cutscene_Event_StopReplacing::TYPE)
        return KELTO_NEW Talmor_Cutscene_Event_StopReplacing(pxCutscene);
    return nullptr;
}
