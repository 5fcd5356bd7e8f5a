#ifndef TALMOR_PROJECT_CONSOLEHOOKS_H
#define TALMOR_PROJECT_CONSOLEHOOKS_H

// Presentation hooks of the console server: nothing is shown, so message boxes
// and frontend queries answer false and registrations add nothing.

#include "kelto/independent/core/kelto_types.h"

bool Project_RestartMessageBoxHook1();
bool Project_RestartMessageBoxHook2();
bool Project_FrontendQuery();

void Project_ControlMapChanged();
// The actor input handler's control map: its number of entries in the out count
// and the entry for the index; null while the handler has no control map.
const void* Project_GetControlCharacterMap(u32 uIndex, u32* puCount);

void Project_BulletCamXRayRegistered1();
void Project_BulletCamXRayRegistered2();
void Project_SkinEffectInitialise();
void Project_SkinEffectShutdown();

#endif
