#ifndef TALMOR_RAGDOLL_PARTTARGET_H
#define TALMOR_RAGDOLL_PARTTARGET_H

// Where an animation asks a ragdoll part to be. The ragdolls of this game follow no part
// targets, so the request changes nothing; the vertebrate handler's ragdoll animation update
// and the ragdoll animation attachment make it all the same.
// Waiting for the ragdoll animation attachment: Kelto_AnimationAttachment_Ragdoll::UpdateTransform(),
// which finds its owner's ragdoll wrapper (detaching when there is none), remembers its first world
// position and asks the part-target operation below with its part and position ("No Ragdoll" when
// the wrapper has none).

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Physics_Ragdoll;

void Talmor_Ragdoll_SetPartTarget(Kelto_Physics_Ragdoll* pxRagdoll, s32 iPart, const Kelto_Vector_3& xPosition);

#endif
