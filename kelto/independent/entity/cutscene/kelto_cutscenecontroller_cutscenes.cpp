/*
 * Keeps the one installed cutscene lookup in a function-local static and forwards name-hash
 * searches to it, giving null while nothing is installed.
 */
#include "kelto/independent/entity/cutscene/kelto_cutscenecontroller_cutscenes.h"

namespace
{
Kelto_CutsceneController_Cutscenes*& Installed()
{
    static Kelto_CutsceneController_Cutscenes* s_px = nullptr;
    return s_px;
}
} // namespace

void Kelto_CutsceneController_Cutscenes::Install(Kelto_CutsceneController_Cutscenes* pxCutscenes)
{
    // Only the pointer is stored; the caller keeps ownership.
    Installed() = pxCutscenes;
}

Kelto_CutsceneController_Cutscenes* Kelto_CutsceneController_Cutscenes::Get() { return Installed(); }

Kelto_CutsceneController_Cutscene* Kelto_CutsceneController_Cutscenes::Find(u32 uNameHash)
{
    return Installed() ? Installed()->FindCutscene(uNameHash) : nullptr;
}
