#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_ai.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"

Talmor_Move_AICover_Enter::Talmor_Move_AICover_Enter(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_AICover(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_Enter"))
{
}

Talmor_Move_AICover_Return::Talmor_Move_AICover_Return(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_AICover(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_Return"))
{
}

Talmor_Move_AICover_EnterHigh::Talmor_Move_AICover_EnterHigh(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_AICover(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_EnterHigh"))
{
}

Talmor_Move_AICover_ReturnHigh::Talmor_Move_AICover_ReturnHigh(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_AICover(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_ReturnHigh"))
{
}

Talmor_Move_AICover_In::Talmor_Move_AICover_In(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_In"))
{
}

Talmor_Move_AICover_InHigh::Talmor_Move_AICover_InHigh(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_InHigh"))
{
}

bool Talmor_StartAICoverHold(Talmor_Move& rxMove, u32 uBlueprintHash, u32 uAnimationKey, u32 uMoveState)
{
    Talmor_ClientEntity_Actor* pxActor = rxMove.GetActor();
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    const Kelto_Blueprint* pxBlueprint =
        Kelto_Blueprint_System::GetBlueprint(Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, uBlueprintHash);
    const u32 uAnimHash = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uAnimationKey, 0) : 0;
    if (uAnimHash != 0)
    {
        rxMove.SetAnimHash(uAnimHash);
        rxMove.SetHoldAtEnd(true);
        rxMove.SetTween(0.0f, 0.0f, false);
        rxMove.AddAnimFlags(Talmor_GenericMove_With_Pos_And_Ori::uSTATES_GROUP_CONTROLLER_FLAG);
        rxMove.SetPlayInStatesGroup(true);
        rxMove.GetAnimationMoveData()->SetAnimStateReference(TALMOR_MOVESPEED_IDLE, TALMOR_AIMINGSTATE_AIMLOW,
                                                             uMoveState, 0, 0);
        rxMove.SetMoveFlags(TALMOR_MOVEFLAG_ALLOW_WEAPON, true);
        rxMove.SetLooping(true);
    }
    else
    {
        // Without its animation the move plays nothing and ends at its first update.
        if (rxMove.GetAnimationMoveData())
            rxMove.GetAnimationMoveData()->SetAnimHash(0);
        rxMove.SetLooping(false);
    }
    return true;
}

bool Talmor_Move_AICover_In::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_StartAICoverHold(*this, uBLUEPRINT, uANIMATION_KEY, TALMOR_MOVESTATE_COVER);
    return Talmor_Move::Start(pxRequest);
}

bool Talmor_Move_AICover_InHigh::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_StartAICoverHold(*this, uBLUEPRINT, uANIMATION_KEY, TALMOR_MOVESTATE_STAND);
    return Talmor_Move::Start(pxRequest);
}
