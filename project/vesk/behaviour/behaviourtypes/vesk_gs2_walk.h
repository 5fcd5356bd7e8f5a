#ifndef VESK_GS2_WALK_H
#define VESK_GS2_WALK_H

// The walk that the link and attractor behaviours share: a target near a game-scene node
// (a random offset in the node's own horizontal plane, then onto the surface when the node
// asks for it) and a movement child sent there.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Matrix_3x3;
class Kelto_ServerNode_GS2Node;
class Kelto_Vector_3;
class Vesk_Behaviour;

namespace Vesk_GS2_Walk
{
// The node's position, moved by a random offset of at most fRadius (none when fRadius is not
// above 0) and, with the node's surface flag, onto the surface; rxOrientation takes the node's.
void ChooseTarget(const Kelto_ServerNode_GS2Node& xNode, f32 fRadius, Kelto_Vector_3& rxTarget,
                  Kelto_Matrix_3x3& rxOrientation);
// Creates and starts the behaviour's movement child and sends it to the target. A child that
// finds no route, or is of a class that cannot walk, is left finished and failed:
// the caller's next update takes it as a failed walk instead of waiting for it for good.
// Nothing is left when no child can be made.
void StartWalk(Vesk_Behaviour& rxOwner, const Kelto_Vector_3& xTarget, const Kelto_Matrix_3x3& xOrientation);

// What the owner does next about its walk. A failed walk uses up one of the retries; fewer than
// one left teleports (a count that starts at 0 would otherwise go below 0 and never reach it).
enum WalkOutcome
{
    WALK_GOING,
    WALK_ARRIVED,
    WALK_RETRY,
    WALK_TELEPORT,
};
WalkOutcome TakeWalkResult(const Vesk_Behaviour& rxOwner, s32& riRetriesLeft);
} // namespace Vesk_GS2_Walk

#endif
