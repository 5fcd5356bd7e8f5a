#ifndef TALMOR_MOVES_FACTORY_H
#define TALMOR_MOVES_FACTORY_H

// Makes the moves of an actor's move set that exist so far; the client actor uses it unless
// another factory is set.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

class Talmor_Moves_Factory : public Talmor_ClientActor_MoveFactory
{
public:
    Kelto_Move* CreateMove(u32 uMoveID, Talmor_Movement_System* pxSystem) override;

    static Talmor_Moves_Factory& Get();
};

#endif
