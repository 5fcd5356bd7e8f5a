#ifndef TALMOR_RAGDOLL_PARTTARGET_H
#define TALMOR_RAGDOLL_PARTTARGET_H

// Where an animation asks a ragdoll part to be. The ragdolls of this game follow no part
// targets, so the request changes nothing; the vertebrate handler's ragdoll animation update
// makes it all the same. The animation attachment bound to an owner's ragdoll wrapper that would
// also ask it (its transform update finding the wrapper, remembering its first world position and
// asking for its part at that position) is a kind nothing in the game creates, so it is not built;
// the engine's ragdoll attachment pins a ragdoll by a constraint instead.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Physics_Ragdoll;

void Talmor_Ragdoll_SetPartTarget(Kelto_Physics_Ragdoll* pxRagdoll, s32 iPart, const Kelto_Vector_3& xPosition);

#endif
