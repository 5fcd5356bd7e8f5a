#include "project/talmor/game/independent/entity/triggers/talmor_trigger_localplayer.h"

namespace
{
Talmor_Trigger_LocalPlayer s_xNobody;
Talmor_Trigger_LocalPlayer* s_pxInstalled = nullptr;
} // namespace

Talmor_Trigger_LocalPlayer& Talmor_Trigger_LocalPlayer::Get() { return s_pxInstalled ? *s_pxInstalled : s_xNobody; }

void Talmor_Trigger_LocalPlayer::Install(Talmor_Trigger_LocalPlayer* pxLocalPlayer) { s_pxInstalled = pxLocalPlayer; }
