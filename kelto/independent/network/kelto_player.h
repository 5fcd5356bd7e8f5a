#ifndef KELTO_PLAYER_H
#define KELTO_PLAYER_H

// The engine's part of a network player: an entity with a player GUID that
// lives in the player registry, where the entity system finds it when a
// message is addressed to players, and that can announce itself to the server.
// The game's player class derives from it.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/kelto_entity.h"

class Kelto_Player : public virtual Kelto_Entity
{
public:
    // A GUID of 999 takes this machine's next player GUID. With bAnnounce the server is
    // told of the player (KELTO_MSG_PLAYERCONNECTED).
    Kelto_Player(u16 usClassification, u32 uPlayerGuid, bool bAnnounce);
    // Abstract: only the game's player is ever built.
    ~Kelto_Player() override = 0;

    static Kelto_HashedList<Kelto_Player>* GetRegistry();
};

#endif
