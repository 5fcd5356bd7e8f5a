#include "project/talmor/game/independent/network/talmor_player_actorlinks.h"

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

bool Talmor_Player_ActorLinks::ActorExists(u32 uActorGuid)
{
    return Talmor_ClientEntity_Actor::FindByGUID(uActorGuid) != nullptr;
}

bool Talmor_Player_ActorLinks::IsActorDead(u32 uActorGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uActorGuid);
    return pxActor && pxActor->IsDead();
}

bool Talmor_Player_ActorLinks::IsActorActive(u32 uActorGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uActorGuid);
    return pxActor && pxActor->IsActive();
}

bool Talmor_Player_ActorLinks::IsBulletCameraRunning()
{
    // Waiting for the bullet camera: Talmor_Bullet_Camera::IsRunning().
    return false;
}

u32 Talmor_Player_ActorLinks::GetBulletCameraGroup()
{
    // Waiting for the bullet camera: Talmor_Bullet_Camera::GetGroup().
    return 0;
}

void Talmor_Player_ActorLinks::StopBulletCamera()
{
    // Waiting for the bullet camera: Talmor_Bullet_Camera::Stop().
}

Talmor_Actor_Camera* Talmor_Player_ActorLinks::GetActorCamera(u32 uActorGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uActorGuid);
    return pxActor ? pxActor->GetCamera() : nullptr;
}

bool Talmor_Player_ActorLinks::HasSpectatorView()
{
    // Waiting for the actor handlers: the input handler's spectator-view flag, Talmor_Actor_InputHandler.
    return false;
}
