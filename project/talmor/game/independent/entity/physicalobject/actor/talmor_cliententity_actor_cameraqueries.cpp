/*
 * Answers two yes/no questions from GetMovementState: whether the state is nonzero at all, and
 * whether it is one of three emerge states.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

bool Talmor_ClientEntity_Actor::HasMovementState(bool bOwnOnly) { return GetMovementState(bOwnOnly) != 0; }

bool Talmor_ClientEntity_Actor::IsEmergingFromCover()
{
    const u32 uState = GetMovementState(false);
    return uState == TALMOR_MOVEMENTSTATE_EMERGE_1 || uState == TALMOR_MOVEMENTSTATE_EMERGE_2 ||
           uState == TALMOR_MOVEMENTSTATE_EMERGE_3;
}
