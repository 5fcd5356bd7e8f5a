#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"

namespace
{
Kelto_Cutscene_Hooks s_xEngine;
Kelto_Cutscene_Hooks* s_pxInstalled = &s_xEngine;
} // namespace

void Kelto_Cutscene_Hooks::Install(Kelto_Cutscene_Hooks* pxHooks) { s_pxInstalled = pxHooks ? pxHooks : &s_xEngine; }

Kelto_Cutscene_Hooks& Kelto_Cutscene_Hooks::Get() { return *s_pxInstalled; }
