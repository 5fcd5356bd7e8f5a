/*
 * Keeps one bare pointer that Install overwrites without deleting the old system, so an owner must
 * install null before destroying it.
 */
#include "kelto/independent/entity/sound/kelto_dialogueentity_dialoguesystem.h"

namespace
{
Kelto_DialogueEntity_DialogueSystem* s_pxDialogueSystem = nullptr;
} // namespace

void Kelto_DialogueEntity_DialogueSystem::Install(Kelto_DialogueEntity_DialogueSystem* pxSystem)
{
    s_pxDialogueSystem = pxSystem;
}

Kelto_DialogueEntity_DialogueSystem* Kelto_DialogueEntity_DialogueSystem::GetInstance() { return s_pxDialogueSystem; }
