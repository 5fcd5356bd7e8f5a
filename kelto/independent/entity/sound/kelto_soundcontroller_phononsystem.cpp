/*
 * Holds the single installed phonon system, which is null before the first Install and after a
 * null one.
 */
#include "kelto/independent/entity/sound/kelto_soundcontroller_phononsystem.h"

namespace
{
Kelto_SoundController_PhononSystem* s_pxPhononSystem = nullptr;
} // namespace

void Kelto_SoundController_PhononSystem::Install(Kelto_SoundController_PhononSystem* pxSystem)
{
    s_pxPhononSystem = pxSystem;
}

Kelto_SoundController_PhononSystem* Kelto_SoundController_PhononSystem::GetInstance() { return s_pxPhononSystem; }
