#include "project/talmor/game/independent/entity/triggers/talmor_trigger_localplayer.h"

#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

namespace
{
Talmor_Trigger_LocalPlayer s_xNobody;
Talmor_Trigger_LocalPlayer* s_pxInstalled = nullptr;
} // namespace

Talmor_Trigger_LocalPlayer& Talmor_Trigger_LocalPlayer::Get() { return s_pxInstalled ? *s_pxInstalled : s_xNobody; }

void Talmor_Trigger_LocalPlayer::Install(Talmor_Trigger_LocalPlayer* pxLocalPlayer) { s_pxInstalled = pxLocalPlayer; }

void Talmor_Trigger_LocalPlayer::AddToStat(u32 uStat, s32 iAmount) { Talmor_PlayerStats::AddToStat(uStat, iAmount); }

bool Talmor_Trigger_LocalPlayer::GetActorAimDirection(Kelto_Vector_3& rxDirection) const
{
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(GetActorGuid());
    if (!pxActor)
        return false;
    Kelto_AVector3 xAim;
    pxActor->GetAimDirection(xAim);
    rxDirection = Kelto_Vector_3(xAim.x, xAim.y, xAim.z);
    return true;
}
