// The client actor's cover states, which the cover moves read to choose their animations and
// mirror their corner turns.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

bool Talmor_ClientEntity_Actor::IsInCover()
{
    const u32 uState = GetMovementState(true);
    return uState == 1 || uState == 2;
}

bool Talmor_ClientEntity_Actor::IsInCoverSide1()
{
    const u32 uState = GetMovementState(true);
    return uState == 1 || uState == 13;
}

bool Talmor_ClientEntity_Actor::IsInCoverSide2()
{
    const u32 uState = GetMovementState(true);
    return uState == 2 || uState == 12;
}
