// The game's answers about cutscene actors and attachments: it has no kinds of its own.

#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
const s32 ACTOR_TYPE_HIERARCHY = 2;
} // namespace

Kelto_Cutscene_Actor* Project_CreateCutsceneActorHierarchy(s32 iType, bool bServer, Kelto_Cutscene*)
{
    if (iType == ACTOR_TYPE_HIERARCHY && bServer)
        KELTO_ASSERT(false, "Talmor server cutscenes not supported. Kelto_ServerCutscene_Actor_Hierarchy unfinished at time of "
                            "implementation.");
    return nullptr;
}

Kelto_Cutscene_Attachment* Project_CreateCutsceneAttachment(Kelto_Cutscene_Actor_Hierarchy*, s32) { return nullptr; }
