/*
 * Takes a target position for a ragdoll part and ignores it.
 */
#include "project/talmor/game/independent/animation/talmor_ragdoll_parttarget.h"

void Talmor_Ragdoll_SetPartTarget(Kelto_Physics_Ragdoll*, s32, const Kelto_Vector_3&)
{
}

