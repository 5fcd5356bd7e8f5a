/*
 * Answers the local player's questions about client actors and cameras, and passes its commands on
 * to them. Nothing is kept between calls: each one looks its target up afresh, actors by GUID and
 * the cameras and input handler through the game core's local player. A target that is gone
 * therefore gives false, 0 or null, and a command to it does nothing.
 */
#include "project/talmor/game/independent/network/talmor_player_actorlinks.h"

#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

namespace
{
// Null without a local player as well as for a player that has no bullet camera, so callers need
// only the one test.
Talmor_Bullet_Camera* LocalBulletCamera()
{
    Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    return pxPlayer ? pxPlayer->GetBulletCamera() : nullptr;
}
} // namespace

bool Talmor_Player_ActorLinks::ActorExists(u32 uActorGuid)
{
    return Talmor_ClientEntity_Actor::FindByGUID(uActorGuid) != nullptr;
}

// False also when no client actor has the GUID; only together with ActorExists does it mean a
// living actor.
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
    const Talmor_Bullet_Camera* pxCamera = LocalBulletCamera();
    return pxCamera && pxCamera->IsActive();
}

u32 Talmor_Player_ActorLinks::GetBulletCameraGroup()
{
    // The shot whose held messages the running sequence lets out.
    const Talmor_Bullet_Camera* pxCamera = LocalBulletCamera();
    // 0 matches no shot, as GetNextShotID never returns it. The camera's running state is not
    // tested here; IsBulletCameraRunning tells that.
    return pxCamera ? pxCamera->GetShotID() : 0;
}

void Talmor_Player_ActorLinks::StopBulletCamera()
{
    if (Talmor_Bullet_Camera* pxCamera = LocalBulletCamera())
        pxCamera->Stop(false);
}

Talmor_Actor_Camera* Talmor_Player_ActorLinks::GetActorCamera(u32 uActorGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uActorGuid);
    return pxActor ? pxActor->GetCamera() : nullptr;
}

bool Talmor_Player_ActorLinks::HasSpectatorView()
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    const Talmor_Actor_InputHandler* pxInput = pxPlayer ? pxPlayer->GetInputHandler() : nullptr;
    return pxInput && pxInput->IsSpectatorView();
}

void Talmor_Player_ActorLinks::UpdatePlayerControl(u32 uActorGuid)
{
    if (Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uActorGuid))
        pxActor->UpdatePlayerControl();
}

void Talmor_Player_ActorLinks::PlaceActorAnimation(u32 uActorGuid)
{
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uActorGuid);
    if (!pxActor)
        return;
    if (!pxActor->GetSkinInstance().GetAnimation())
    {
        // Static so that the count lasts from frame to frame; it is shared by all actors that come
        // through here.
        static Kelto_ReportLimiter s_xNoAnimation;
        KELTO_LIMITED_ASSERTF(s_xNoAnimation, "Talmor_Player::Update() - No animation, unable to update!");
        return;
    }
    pxActor->PlaceSkinInstance();
}
