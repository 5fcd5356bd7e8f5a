#include "project/talmor/game/pc-cli/interface/talmor_project_consolehooks.h"

bool Project_RestartMessageBoxHook1() { return false; }
bool Project_RestartMessageBoxHook2() { return false; }
bool Project_FrontendQuery() { return false; }

void Project_ControlMapChanged() {}

const void* Project_GetControlCharacterMap(u32, u32*)
{
    // Waiting for the actor input handler: when the local player's Talmor_Actor_InputHandler has
    // a control map, write its number of entries to the out count and return the entry for the
    // index.
    return nullptr;
}

void Project_BulletCamXRayRegistered1() {}
void Project_BulletCamXRayRegistered2() {}
void Project_SkinEffectInitialise() {}
void Project_SkinEffectShutdown() {}
