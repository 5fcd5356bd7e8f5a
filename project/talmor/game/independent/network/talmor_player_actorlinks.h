#ifndef TALMOR_PLAYER_ACTORLINKS_H
#define TALMOR_PLAYER_ACTORLINKS_H

// The local player's links: its actor is the client actor of that GUID on this machine, its bullet
// camera the one the local player owns, and its spectator view its input handler's. The game core
// makes a local player only on a machine that has one, so on the dedicated server none of them runs.

#include "project/talmor/game/independent/network/talmor_player.h"

class Talmor_Player_ActorLinks : public Talmor_Player_Links
{
public:
    bool ActorExists(u32 uActorGuid) override;
    // Dead by its replicated health, as the level's "IS THE PLAYER DEAD" reads it.
    bool IsActorDead(u32 uActorGuid) override;
    bool IsActorActive(u32 uActorGuid) override;
    bool IsBulletCameraRunning() override;
    u32 GetBulletCameraGroup() override;
    void StopBulletCamera() override;
    bool HasSpectatorView() override;
    Talmor_Actor_Camera* GetActorCamera(u32 uActorGuid) override;
    void UpdatePlayerControl(u32 uActorGuid) override;
    // A client actor whose skin has no animation is reported (once in a while: it is asked every frame).
    void PlaceActorAnimation(u32 uActorGuid) override;
};

#endif
