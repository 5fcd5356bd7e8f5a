/*
 * Runs the moves that seat an actor at a turret, turn its body there and take it off again. Start
 * reads the request's record, picks an animation and ends in the base Start. The mount and
 * dismount Updates then wait for the animation to pass its middle before they change the actor's
 * turret guids and the local player's prompt. The seat is claimed in the mount's Start and given
 * back in the mount's Abort or the dismount's Finish, so those steps have to stay paired.
 */
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_turret.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "project/talmor/game/independent/actor/talmor_turret_animationhandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"

namespace
{
// Hands out a reference to one static pointer, so Set assigns through it and the moves read the
// same one. While it is null the moves use Talmor_Actor_HUDPromptHandler. Nothing here deletes the
// object, so whoever calls Set keeps it alive while it is set.
Talmor_Move_TurretPrompts*& Prompts()
{
    static Talmor_Move_TurretPrompts* s_pxPrompts = nullptr;
    return s_pxPrompts;
}

Talmor_Vertebrate_AnimationHandler* HandlerOf(Talmor_ClientEntity_Actor* pxActor)
{
    return pxActor ? pxActor->GetAnimationHandler() : nullptr;
}

void ForceIKRefresh(Talmor_ClientEntity_Actor* pxActor)
{
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = HandlerOf(pxActor))
        pxHandler->ForceIKRefresh();
}

// The turret a move names; none for 999.
Talmor_ClientEntity_Turret* FindTurret(u32 uGuid)
{
    return uGuid == KELTO_GUID_UNREGISTERED ? nullptr : Talmor_ClientEntity_Turret::FindByGUID(uGuid);
}

// A move object plays again and again: an animation of an earlier start must not stand in for a missing one.
void ForgetAnimation(Talmor_MoveData_Animation* pxData)
{
    if (pxData)
        pxData->SetAnimHash(0);
}

bool HasAnimation(const Talmor_MoveData_Animation* pxData) { return pxData && pxData->HasAnimHash(); }
} // namespace

void Talmor_Move_TurretPrompts::Set(Talmor_Move_TurretPrompts* pxPrompts) { Prompts() = pxPrompts; }

Talmor_Move_TurretPrompts* Talmor_Move_TurretPrompts::Get() { return Prompts(); }

// ---------------------------------------------------------------------------
// Mount

Talmor_Move_Mount::Talmor_Move_Mount(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Mount")), m_uTurretGuid(KELTO_GUID_UNREGISTERED),
      m_uAnimationKey(uANIMATION_KEY)
{
    m_eMoveKind = 20;
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
}

// Needs a record: NONE fails here just as REFUSED does, because the seat's position, facing and
// turret guid come from nowhere else. The tests for the record, the seat and the animation come
// before the weapon is put away and the seat claimed, so a refusal by them leaves both as they
// were.
bool Talmor_Move_Mount::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) != Talmor_StartDataResult::READ)
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    ForgetAnimation(m_pxAnimationMoveData);
    Talmor_ClientEntity_Turret* pxTurret = FindTurret(xData.m_uTargetGuid);
    // A seat another actor holds is not taken from it: the mount does not start.
    if (pxTurret && pxActor && pxTurret->GetOccupierGuid() != KELTO_GUID_UNREGISTERED &&
        pxTurret->GetOccupierGuid() != pxActor->GetGuid())
        return false;
    // Kept for Update and Abort, which get no request to read it from. A guid that finds no turret
    // does not stop the mount: it plays the actor's own animation and claims no seat.
    m_uTurretGuid = xData.m_uTargetGuid;
    if (pxTurret && pxTurret->GetAnimationHash(uTURRET_MOUNT_ANIMATION) != 0)
        SetAnimHash(pxTurret->GetAnimationHash(uTURRET_MOUNT_ANIMATION));
    // The hash was cleared above, so one found here came from the turret. Otherwise the animation
    // set is asked for m_uAnimationKey, and the mount fails if that fails too.
    if (!HasAnimation(m_pxAnimationMoveData) && !SetAnimationFromAnimationSet(m_uAnimationKey))
        return false;
    SetTween(0.2f, 0.2f, true);
    PutWeaponAway();

    // The animation has to be chosen by now, since its length sets that of both tracks: a length
    // of 2 brings the actor into place in 2 * 0.3 = 0.6, well before it counts as on the turret.
    const f32 fDuration = GetAnimLength() * fTRACK_SHARE;
    if (!m_pxPositionInterpolation)
        m_pxPositionInterpolation = KELTO_NEW Kelto_MoveData_PositionInterpolation();
    m_pxPositionInterpolation->Reset();
    m_pxPositionInterpolation->SetDuration(fDuration);
    m_pxPositionInterpolation->SetFinal(Kelto_AVector3(xData.m_xStartPosition));
    m_pxPositionInterpolation->SetMovementOffsetOperation(2);
    if (!m_pxOrientationInterpolation)
        m_pxOrientationInterpolation = KELTO_NEW Kelto_MoveData_OrientationInterpolation();
    m_pxOrientationInterpolation->Reset();
    m_pxOrientationInterpolation->SetDuration(fDuration);
    m_pxOrientationInterpolation->SetMovementOffsetOperation(2);
    Kelto_Matrix_3x3 xFacing;
    Kelto_Matrix_3x3::FromDirection(xFacing, xData.m_xStartDirection);
    m_pxOrientationInterpolation->SetFinal(xFacing);

    if (Talmor_Vertebrate_AnimationHandler* pxHandler = HandlerOf(pxActor))
        pxHandler->StopAllFlinches(false);
    if (pxTurret && pxActor)
    {
        // From here on the occupier test above refuses other actors. The same actor still passes
        // it, so holding the seat does not stop its own new start.
        pxTurret->SetOccupierGuid(pxActor->GetGuid());
        if (Talmor_Turret_AnimationHandler* pxTurretAnimation = pxTurret->GetAnimationHandler())
            pxTurretAnimation->PlayMountAnimation();
    }
    return Talmor_Move::Start(pxRequest);
}

// Puts the actor on the turret once the animation is past 0.5, not at 0.5 itself; the IsOnTurret
// test keeps the guids and prompt from being set again on later updates. The obstacle test runs on
// every update, also after that switch.
Kelto_Move* Talmor_Move_Mount::Update()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor && GetAnimationParametricTime() > fON_TURRET_PROGRESS && !pxActor->IsOnTurret())
    {
        pxActor->SetTurretGuids(KELTO_GUID_UNREGISTERED, m_uTurretGuid);
        if (pxActor->IsLocalPlayer())
        {
            // The prompt handler, unless a test put its own prompts in its place.
            if (Talmor_Move_TurretPrompts* pxPrompts = Prompts())
                pxPrompts->AddMovePrompt(Talmor_Move_TurretPrompts::uDISMOUNT_MOVE_KIND, m_uTurretGuid);
            else
                Talmor_Actor_HUDPromptHandler::AddMovePrompt(Talmor_Move_TurretPrompts::uDISMOUNT_MOVE_KIND, nullptr,
                                                             m_uTurretGuid);
        }
    }
    s32 iHandle = -1;
    if (IsBlockedAhead(iHandle))
    {
        // Something stands where the actor would sit: it does not get on.
        Abort();
        return nullptr;
    }
    return Talmor_Move::Update();
}

// Undoes the mount at whatever stage it stopped, which is why it deals with the actor's turret
// state as well as the weapon that Start put away and the seat it claimed. The turret is looked up
// again by guid, and the release is skipped when none is found.
void Talmor_Move_Mount::Abort()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor)
        pxActor->LeaveTurret();
    TakeWeaponOut();
    if (Talmor_ClientEntity_Turret* pxTurret = FindTurret(m_uTurretGuid))
        pxTurret->ReleaseSeatOf(pxActor ? pxActor->GetGuid() : KELTO_GUID_UNREGISTERED);
    Talmor_Move::Abort();
}

void Talmor_Move_Mount::Finish()
{
    Talmor_Move::Finish();
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Talmor_ClientEntity_Turret* pxTurret = pxActor ? FindTurret(pxActor->GetMountedTurretGuid()) : nullptr;
    if (!pxTurret)
        return;
    if (pxActor->IsAI())
    {
        // An AI gunner aims inside the turret's arcs; a player's aim is held by the turret weapon itself.
        const Kelto_Vector_3 xForward = pxTurret->GetCreationOrientation().GetColumn2();
        pxActor->SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_LIMITED);
        pxActor->SetAimRequestDirection(AIMDIRREQ_ACTOR, Kelto_AVector3(xForward));
        // The ranges are full sweeps while a limit covers one side, so each side gets half: a yaw
        // range of 2 allows 1 to the left and 1 to the right.
        pxActor->SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_LEFT, pxTurret->GetYawRange() * 0.5f);
        pxActor->SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_RIGHT, pxTurret->GetYawRange() * 0.5f);
        pxActor->SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_UP, pxTurret->GetPitchRange() * 0.5f);
        pxActor->SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_DOWN, pxTurret->GetPitchRange() * 0.5f);
    }
    ForceIKRefresh(pxActor);
}

// ---------------------------------------------------------------------------
// Turret turn

Talmor_Move_Turret_Turn::Talmor_Move_Turret_Turn(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Turret_Turn"))
{
    m_eMoveKind = 31;
    m_uAimMode = AIMDIRMODE_NONE;
    m_uMoveFlags |= TALMOR_MOVEFLAG_ALLOW_WEAPON;
}

// Holds the actor in place while the turn animation plays: both tracks end at the position and
// orientation it has now. The animation comes only from the record, so a start without one fails.
bool Talmor_Move_Turret_Turn::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) != Talmor_StartDataResult::READ)
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Talmor_Vertebrate_AnimationHandler* pxHandler = HandlerOf(pxActor);
    // A null actor gives a null handler, so this test also covers the uses of pxActor below.
    if (!pxHandler || !pxHandler->GetBodyRig())
    {
        KELTO_ASSERT(false, "Turret Turn Move: could not get body rig!");
        return false;
    }
    // The body rig hands over its turn animation in the record's animation key.
    SetAnimHash(xData.m_uAnimationKey);
    SetAnimPriority(uANIMATION_PRIORITY);
    SetTween(0.1f, 0.1f, true);
    const f32 fDuration = GetAnimLength() * fTRACK_SHARE;
    if (!m_pxPositionInterpolation)
        m_pxPositionInterpolation = KELTO_NEW Kelto_MoveData_PositionInterpolation();
    m_pxPositionInterpolation->Reset();
    m_pxPositionInterpolation->SetDuration(fDuration);
    m_pxPositionInterpolation->SetFinal(Kelto_AVector3(pxActor->GetPosition()));
    m_pxPositionInterpolation->SetMovementOffsetOperation(1);
    if (!m_pxOrientationInterpolation)
        m_pxOrientationInterpolation = KELTO_NEW Kelto_MoveData_OrientationInterpolation();
    m_pxOrientationInterpolation->Reset();
    m_pxOrientationInterpolation->SetDuration(fDuration);
    m_pxOrientationInterpolation->SetFinal(pxActor->GetOrientation());
    m_pxOrientationInterpolation->SetMovementOffsetOperation(1);
    return Talmor_Move::Start(pxRequest);
}

// ---------------------------------------------------------------------------
// Dismount

Talmor_Move_Dismount::Talmor_Move_Dismount(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Dismount")), m_uAnimationKey(uANIMATION_KEY),
      m_uTurretGuid(KELTO_GUID_UNREGISTERED)
{
    m_eMoveKind = 21;
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
}

// Unlike the mount, this accepts a start without a record, since the turret comes from the actor
// and the animation from the turret or the animation set.
bool Talmor_Move_Dismount::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // The dismount reads nothing of its record, but a short one is still refused.
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) == Talmor_StartDataResult::REFUSED)
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    ForgetAnimation(m_pxAnimationMoveData);
    // Stored now because Update changes the actor's turret guids partway through, and Finish still
    // has to know whose seat to free.
    m_uTurretGuid = pxActor ? pxActor->GetMountedTurretGuid() : KELTO_GUID_UNREGISTERED;
    Talmor_ClientEntity_Turret* pxTurret = FindTurret(m_uTurretGuid);
    if (pxTurret && pxTurret->GetAnimationHash(Talmor_Move_Mount::uTURRET_DISMOUNT_ANIMATION) != 0)
        SetAnimHash(pxTurret->GetAnimationHash(Talmor_Move_Mount::uTURRET_DISMOUNT_ANIMATION));
    if (!HasAnimation(m_pxAnimationMoveData) && !SetAnimationFromAnimationSet(m_uAnimationKey))
        return false;
    SetTween(0.2f, 0.2f, true);
    if (pxTurret)
        if (Talmor_Turret_AnimationHandler* pxTurretAnimation = pxTurret->GetAnimationHandler())
            pxTurretAnimation->PlayDismountAnimation();
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_Dismount::Update()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor && GetAnimationParametricTime() > Talmor_Move_Mount::fON_TURRET_PROGRESS && pxActor->IsOnTurret())
    {
        // The prompt is found by the mounted turret's guid, so it has to be removed before
        // SetTurretGuids below changes the guids.
        if (pxActor->IsLocalPlayer())
        {
            if (Talmor_Move_TurretPrompts* pxPrompts = Prompts())
                pxPrompts->RemovePromptForGuid(Talmor_Move_TurretPrompts::uDISMOUNT_PROMPT, pxActor->GetMountedTurretGuid());
            else
                Talmor_Actor_HUDPromptHandler::RemovePrompt(Talmor_Move_TurretPrompts::uDISMOUNT_PROMPT,
                                                            pxActor->GetMountedTurretGuid());
        }
        pxActor->SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_NONE);
        // Passes the guid as the first argument, where the mount passed it as the second. Finish
        // later sets the first back to unregistered.
        pxActor->SetTurretGuids(pxActor->GetMountedTurretGuid(), KELTO_GUID_UNREGISTERED);
        ForceIKRefresh(pxActor);
    }
    // The tags belong to the animation's controller, so the data and the controller are tested
    // before either is used. The stowed test avoids asking again while the tag stays active and
    // the weapon is already out.
    if (pxActor && m_pxAnimationMoveData && m_pxAnimationMoveData->HasController() &&
        (m_pxAnimationMoveData->GetAnimation()->GetControllerActiveTags(m_pxAnimationMoveData->GetControllerHash()) &
         uTAG_TAKE_WEAPON_OUT) &&
        pxActor->IsWeaponStowed())
        TakeWeaponOut();
    return Talmor_Move::Update();
}

// Frees the seat through the guid stored in Start, not through the actor's guids, which Update has
// changed by now.
void Talmor_Move_Dismount::Finish()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (Talmor_ClientEntity_Turret* pxTurret = FindTurret(m_uTurretGuid))
        pxTurret->ReleaseSeatOf(pxActor ? pxActor->GetGuid() : KELTO_GUID_UNREGISTERED);
    if (pxActor)
        pxActor->SetTurretGuids(KELTO_GUID_UNREGISTERED, pxActor->GetMountedTurretGuid());
    Talmor_Move::Finish();
}
