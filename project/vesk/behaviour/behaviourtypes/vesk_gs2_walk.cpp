/*
 * Picks a spot near a node, sends a movement child there and turns that child's state into the
 * owner's next step. StartWalk and TakeWalkResult share no variables: they meet through the
 * owner's movement child and its finished and failed flags, while the owner keeps the retry count
 * between calls.
 */
#include "project/vesk/behaviour/behaviourtypes/vesk_gs2_walk.h"

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"

namespace
{
const f32 fWALK_PI = 3.1415927f;
}

void Vesk_GS2_Walk::ChooseTarget(const Kelto_ServerNode_GS2Node& xNode, f32 fRadius, Kelto_Vector_3& rxTarget,
                                 Kelto_Matrix_3x3& rxOrientation)
{
    rxTarget = xNode.GetPosition();
    rxOrientation = xNode.GetOrientation();
    if (fRadius > 0.0f)
    {
        // Distance is drawn on its own, not by area, so spots crowd towards the node: with an even
        // draw and radius 4, half of them fall within 2, a quarter of the disc.
        const f32 fDistance = Kelto_Random::GetFloatInRange(0.0f, fRadius);
        const f32 fAngle = Kelto_Random::GetFloatInRange(-fWALK_PI, fWALK_PI);
        Kelto_Quat xAround;
        xAround.FromAxisAngle(fAngle, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        const Kelto_Vector_3 xLocal = xAround.RotateVector(Kelto_Vector_3(0.0f, 0.0f, fDistance));
        rxTarget += xNode.GetOrientationQuat().RotateVector(xLocal);
    }
    if (xNode.GetGS2NodeFlags() & Kelto_ServerNode_GS2Node::GS2_FLAG_SURFACE_TEST)
    {
        f32 fDistance = 0.0f;
        Kelto_Vector_3 xNormal(0.0f, 0.0f, 0.0f);
        // The test runs after the random offset, so it finds the surface at the moved spot. Its
        // distance is applied along the same up axis it was given; when it finds nothing, the
        // target stays put.
        const Kelto_Vector_3 xUp = Kelto_Vector_3(0.0f, 1.0f, 0.0f) * rxOrientation;
        if (Vesk_Behaviour_GS2Actor::FollowSurfaceTest(rxTarget, xUp, fDistance, xNormal))
            rxTarget += xUp * fDistance;
    }
}

void Vesk_GS2_Walk::StartWalk(Vesk_Behaviour& rxOwner, const Kelto_Vector_3& xTarget, const Kelto_Matrix_3x3& xOrientation)
{
    Vesk_Behaviour* pxChild = rxOwner.CreateChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, nullptr, true);
    if (!pxChild)
        return;
    Vesk_Behaviour_Movement* pxMovement = dynamic_cast<Vesk_Behaviour_Movement*>(pxChild);
    if (pxMovement && pxMovement->FindPathToFacing(xTarget, xOrientation))
    {
        pxMovement->StartTraversingRoute();
        return;
    }
    // Left running but marked as a failed walk: a stopped child would be started again (and
    // its result cleared) when the new child's parent is itself started, and the caller stops
    // and destroys it when it takes the result.
    pxChild->SetFailed(true);
    // Both flags are needed: failed alone would read as WALK_GOING in TakeWalkResult, finished
    // alone as WALK_ARRIVED.
    pxChild->SetFinished(true);
}

Vesk_GS2_Walk::WalkOutcome Vesk_GS2_Walk::TakeWalkResult(const Vesk_Behaviour& rxOwner, s32& riRetriesLeft)
{
    const Vesk_Behaviour* pxChild = rxOwner.FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false);
    if (!pxChild)
        return WALK_TELEPORT;
    if (!pxChild->IsFinished())
        return WALK_GOING;
    if (!pxChild->HasFailed())
        return WALK_ARRIVED;
    // A count of 3 gives WALK_RETRY at 2 and at 1, then WALK_TELEPORT at 0. The child is left in
    // place, so asking twice about one failed walk uses up two retries.
    --riRetriesLeft;
    return riRetriesLeft > 0 ? WALK_RETRY : WALK_TELEPORT;
}
