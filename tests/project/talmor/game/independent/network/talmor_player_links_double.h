/*
 * Answers a player's questions about its actor, cameras and view from plain fields that a test
 * sets, and records the calls the player makes back. Tests switch the flags between frames, then
 * read the counter and the two lists.
 */
#ifndef TALMOR_PLAYER_LINKS_DOUBLE_H
#define TALMOR_PLAYER_LINKS_DOUBLE_H

// Stands for the client actors, the bullet camera and the input handler behind a player.

#include <vector>

#include "project/talmor/game/independent/network/talmor_player.h"

class PlayerLinksDouble : public Talmor_Player_Links
{
public:
    // NO_ACTOR never exists, even with bActor set, so a player without an actor is still told it
    // has none.
    bool ActorExists(u32 uActorGuid) override { return bActor && uActorGuid != Talmor_Player::NO_ACTOR; }
    bool IsActorDead(u32) override { return bActorDead; }
    bool IsActorActive(u32) override { return bActorActive; }
    bool IsBulletCameraRunning() override { return bBulletCamera; }
    u32 GetBulletCameraGroup() override { return uGroup; }
    void StopBulletCamera() override
    {
        // Stopping also clears the flag, so the player sees the camera gone from then on.
        bBulletCamera = false;
        ++uStops;
    }
    bool HasSpectatorView() override { return bSpectatorView; }
    Talmor_Actor_Camera* GetActorCamera(u32) override { return pxCamera; }
    void UpdatePlayerControl(u32 uActorGuid) override { auControlled.push_back(uActorGuid); }
    void PlaceActorAnimation(u32 uActorGuid) override { auPlaced.push_back(uActorGuid); }

    bool bActor = false;
    bool bActorDead = false;
    bool bActorActive = true;
    bool bBulletCamera = false;
    u32 uGroup = 0;
    u32 uStops = 0;
    bool bSpectatorView = false;
    Talmor_Actor_Camera* pxCamera = nullptr;
    std::vector<u32> auControlled;
    std::vector<u32> auPlaced;
};

#endif
