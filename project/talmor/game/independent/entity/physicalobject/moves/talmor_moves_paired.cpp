/*
 * Runs the moves in which one actor handles another or works at its feet: stealth kill, grabbing,
 * carrying and dropping a body, revival, corpse search and crate use. In a paired move the active
 * side reads its start record, checks it, then builds a matching record and delivers it straight
 * to the partner, whose move starts within the same call. The two sides afterwards find each other
 * through GUIDs kept on the actors, which the ending moves clear again. Grab and revival go on
 * through chained moves, which take what they need from the actor or from a value left by the move
 * before rather than from a record. Animation tags and half-way points time the side effects, such
 * as drawing a weapon.
 */
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_paired.h"

#include <algorithm>
#include <cstring>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"

namespace
{
// These go into m_eMoveKind and do not identify a class by themselves: both sides of the stealth
// kill share one kind, the three revival moves share another, and the carried loop uses the same
// kind as the picked-up move.
const u32 uPAIRED_KIND_RESUSCITATION = 19;
const u32 uPAIRED_KIND_GRAB = 22;
const u32 uPAIRED_KIND_PICKUP = 23;
const u32 uPAIRED_KIND_GRABBED = 24;
const u32 uPAIRED_KIND_PICKEDUP = 25;
const u32 uPAIRED_KIND_DROP = 26;
const u32 uPAIRED_KIND_DROPPED = 27;
const u32 uPAIRED_KIND_STEALTH_KILL = 28;
const u32 uPAIRED_KIND_SEARCH_CORPSE = 32;
const u32 uPAIRED_KIND_USE_CRATE = 33;

// One limiter for all callers in this file, built on first use, so that repeated reports are
// counted together and not per move object.
Kelto_ReportLimiter& PairedPartnerReports()
{
    static Kelto_ReportLimiter s_xReports;
    return s_xReports;
}

Kelto_Matrix_3x3 PairedFacing(const Kelto_Vector_3& xDirection)
{
    Kelto_Matrix_3x3 x;
    Kelto_Matrix_3x3::FromDirection(x, xDirection);
    return x;
}

// A track the move owns, made on first use and reset for each start.
Kelto_MoveData_PositionInterpolation& PairedPositionTrack(Kelto_MoveData_PositionInterpolation*& rpxTrack, f32 fDuration,
                                                      const Kelto_Vector_3& xTarget, u32 uMode)
{
    // The pointer is taken by reference so that the new track lands in the move's own member;
    // later starts find it there and reuse it instead of allocating again.
    if (!rpxTrack)
        rpxTrack = KELTO_NEW Kelto_MoveData_PositionInterpolation();
    // The move object outlives a single start, so the values of the previous start are reset
    // before the new ones are set. The setters have to follow the reset for their values to stand.
    rpxTrack->Reset();
    rpxTrack->SetDuration(fDuration);
    rpxTrack->SetFinal(Kelto_AVector3(xTarget));
    rpxTrack->SetMovementOffsetOperation(uMode);
    return *rpxTrack;
}

Kelto_MoveData_OrientationInterpolation& PairedOrientationTrack(Kelto_MoveData_OrientationInterpolation*& rpxTrack,
                                                            f32 fDuration, const Kelto_Matrix_3x3& xTarget, u32 uMode)
{
    // Same life cycle as the position track: allocated once per move, then reset and refilled on
    // each start.
    if (!rpxTrack)
        rpxTrack = KELTO_NEW Kelto_MoveData_OrientationInterpolation();
    rpxTrack->Reset();
    rpxTrack->SetDuration(fDuration);
    rpxTrack->SetFinal(xTarget);
    rpxTrack->SetMovementOffsetOperation(uMode);
    return *rpxTrack;
}

Kelto_Matrix_3x3 PairedMatrix(const Kelto_Quat& xRotation)
{
    Kelto_Matrix_3x3 x;
    xRotation.ToMatrix(x);
    return x;
}

// False for a null actor and for one without a weapon, so a true result means there is a weapon
// that can be drawn.
bool PairedHasStowedWeapon(Talmor_ClientEntity_Actor* pxActor)
{
    return pxActor && pxActor->GetCurrentWeapon() && pxActor->IsWeaponStowed();
}

// Finds a sibling move in the same movement system, so that one move can leave a value for the
// next. Null when there is no system, when the set lacks that move, or when the move found is of
// another class; callers have to test it.
template <class MOVE> MOVE* PairedFindMove(Kelto_Movement_System* pxSystem, const char* szClassName)
{
    return pxSystem ? dynamic_cast<MOVE*>(pxSystem->FindMove(Talmor_GetMoveID(szClassName))) : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Partners

bool Talmor_PairedMove::IsPartnerAllowed(const Kelto_Message_MoveStart* pxRequest, u32 uPartnerGuid) const
{
    const Kelto_Movement_System* pxSystem = GetMovementSystem();
    // Only the actor's own GUID is turned down here; whether the partner exists is left to
    // StartPartner. Were the actor its own partner, StartPartner would deliver the second start to
    // this same actor while its first start is still running.
    if (!pxSystem || uPartnerGuid != pxSystem->GetOwnerGuid())
        return true;
    // The record's own fault, counted with the readers' other refusals of what a record holds.
    TALMOR_MOVESTART_REFUSEDF(pxRequest, Talmor_MoveStartData_GetReportLimiter(),
                              "%s::Start - the partner named is the actor itself (GUID %u); not started", GetName(),
                              uPartnerGuid);
    return false;
}

// Sends the partner its start record as an ordinary move-start message, but hands it over
// directly, so the partner's handler has run by the time this returns. Nothing is returned: the
// requesting move gets no word of whether the partner was found or accepted the start.
void Talmor_PairedMove::StartPartner(const Kelto_Message_MoveStart* pxRequest, u32 uPartnerGuid,
                                     const Talmor_MoveStartData& xRecord)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, Talmor_MoveStartData::uSIZE, 0);
    if (!pxMessage)
        return;
    // The record is serialised into the message's own buffer, which was allocated with exactly the
    // record's size, so xRecord may be a local of the caller.
    xRecord.Write(static_cast<u8*>(pxMessage->GetData()));
    pxMessage->SetFromGuid(m_pxMovementSystem->GetOwnerGuid());
    pxMessage->SetToGuid(uPartnerGuid);
    // What the record copies is the requester's word, so the partner judges it as that peer's: a
    // peer's request, or the relay of what the player playing this actor asked.
    if (Talmor_MoveStartData_IsFromPeer(pxRequest))
        pxMessage->SetReceivedFrom(pxRequest->m_iSourceMachine);
    else if (m_pxMovementSystem->IsOwnerDrivenByPeer())
        pxMessage->SetReceivedFrom(-1);
    // An unknown GUID is not an error: the message is then simply released undelivered.
    if (Talmor_ClientEntity_Actor* pxPartner = Talmor_ClientEntity_Actor::FindByGUID(uPartnerGuid))
        pxPartner->HandleMessage(pxMessage);
    // Reached on both paths after a successful allocation, so the message is freed here once,
    // whether or not a partner handled it.
    Kelto_Network::FreeMessage(pxMessage);
}

// ---------------------------------------------------------------------------
// Stealth kill

Talmor_Move_StealthKill::Talmor_Move_StealthKill(Kelto_Movement_System* pxMovementSystem)
    : Talmor_PairedMove(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_StealthKill"))
{
    m_eMoveKind = uPAIRED_KIND_STEALTH_KILL;
}

// Checks first, effects after: the record, the partner, the animation and the blueprint tracks
// must all be accepted before the weapon is stowed or the victim is told anything. A new check
// belongs above PutWeaponAway.
bool Talmor_Move_StealthKill::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) != Talmor_StartDataResult::READ)
        return false;
    if (!IsPartnerAllowed(pxRequest, xData.m_uTargetGuid))
        return false;
    if (!SetAnimationFromAnimationSet(xData.m_uAnimationKey))
        return false;
    SetTween(0.2f, 0.2f, true);
    if (!BuildTracksFromMoveBlueprint(&xData))
        return false;
    PutWeaponAway();
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr)
        pxHandler->StopAllFlinches(false);

    // The victim gets the same position and direction as the killer, so both animations are laid
    // out around one point. The target GUID is swapped: each side's record names the other actor.
    Talmor_MoveStartData xVictim;
    xVictim.m_xStartPosition = xData.m_xStartPosition;
    xVictim.m_xStartDirection = xData.m_xStartDirection;
    xVictim.m_uTargetGuid = m_pxMovementSystem->GetOwnerGuid();
    xVictim.SetMoveHash(Talmor_GetMoveID("Talmor_Move_StealthKilled"));
    // The victim's animation must fit the killer's. The standing key maps to the standing victim
    // key, and any other killer key maps to the one remaining victim key.
    xVictim.m_uAnimationKey = xData.m_uAnimationKey == uKEY_STANDING ? uVICTIM_KEY_STANDING : uVICTIM_KEY_OTHER;
    StartPartner(pxRequest, xData.m_uTargetGuid, xVictim);
    return Talmor_Move::Start(pxRequest);
}

void Talmor_Move_StealthKill::Finish()
{
    Talmor_Move::Finish();
    TakeWeaponOut();
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return;
    // The victim's GUID belongs to this kill alone, so it is reset to the unregistered value once
    // the kill is over.
    pxActor->SetStealthKillVictimGuid(KELTO_GUID_UNREGISTERED);
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
        if (Kelto_Animation_IK_Solver* pxSolver = pxHandler->GetIKSolver())
            pxSolver->SetRootBoneShiftOverride(Kelto_Animation_IK_Solver::NO_OVERRIDE);
}

Talmor_Move_StealthKilled::Talmor_Move_StealthKilled(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_StealthKilled"))
{
    m_eMoveKind = uPAIRED_KIND_STEALTH_KILL;
    SetOrientationControl(1);
    SetPositionControl(2);
}

// An active ragdoll ends the move at once, however much of the animation is left, because physics
// then poses the body. Without a ragdoll the usual end applies.
bool Talmor_Move_StealthKilled::IsFinished()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Talmor_ClientActor_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimHandler() : nullptr;
    if (pxHandler && pxHandler->IsRagdollActive())
        return true;
    return Talmor_Move::IsFinished();
}

// Driven by the record that the killer's Start fills in, so the target GUID read here is the
// killer's.
bool Talmor_Move_StealthKilled::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) != Talmor_StartDataResult::READ)
        return false;
    if (!SetAnimationFromAnimationSet(xData.m_uAnimationKey))
        return false;
    SetAnimPriority(uPRIORITY);
    SetTween(0.2f, 0.2f, true);
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor)
    {
        // Stored on the actor before the base start, so it is in place for whatever the start
        // triggers; Finish resets it.
        pxActor->SetStealthKillerGuid(xData.m_uTargetGuid);
        // Y points down: a victim above the start position is lowered onto it.
        const f32 fAbove = pxActor->GetPosition().y - xData.m_xStartPosition.y;
        // A smaller y is higher, so a negative difference means the victim stands too high. With
        // the victim at y 9.7 and the start at y 10.0 the difference is -0.3 and the root is
        // shifted by +0.3, which is down. At or below the start position no override is set.
        if (fAbove < 0.0f)
            if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
                if (Kelto_Animation_IK_Solver* pxSolver = pxHandler->GetIKSolver())
                    pxSolver->SetRootBoneShiftOverride(-fAbove);
    }
    return Talmor_Move::Start(pxRequest);
}

void Talmor_Move_StealthKilled::Finish()
{
    Talmor_Move::Finish();
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return;
    pxActor->SetStealthKillerGuid(KELTO_GUID_UNREGISTERED);
    // The root group's tween is cleared only while the handler has an animation.
    if (Talmor_ClientActor_AnimationHandler* pxHandler = pxActor->GetAnimHandler())
        if (pxHandler->HasAnimation())
            pxHandler->ClearRootGroupTween();
}

// ---------------------------------------------------------------------------
// Grab, carry and drop

const Kelto_Blueprint* Talmor_GrabPoint::Find(u32 uHash)
{
    // Grab points are stored under the same blueprint type as moves, so the hash in a record's
    // move blueprint field can name one. The moves that call this treat null as a reason not to
    // start.
    return Kelto_Blueprint_System::GetBlueprint(Talmor_Move::uMOVE_BLUEPRINT_TYPE, uHash);
}

Talmor_Move_GrabBody::Talmor_Move_GrabBody(Kelto_Movement_System* pxMovementSystem)
    : Talmor_PairedMove(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_GrabBody"))
{
    m_eMoveKind = uPAIRED_KIND_GRAB;
}

// Starts the carrier's half of a grab: it places the carrier beside the body, starts the body's
// half, and leaves the grab point for the pick-up that follows.
bool Talmor_Move_GrabBody::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // The last frame is held, and the second tween time is zero, so the grab pose stays up until
    // the pick-up blends in over its own 0.1 seconds.
    SetHoldAtEnd(true);
    SetTween(0.2f, 0.0f, true);
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) != Talmor_StartDataResult::READ)
        return false;
    const Kelto_Blueprint* pxGrabPoint = Talmor_GrabPoint::Find(xData.m_uMoveBlueprintHash);
    if (!pxGrabPoint || !IsPartnerAllowed(pxRequest, xData.m_uTargetGuid))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor)
        pxActor->ChangeStance(TALMOR_ACTORSTANCE_STANDING, true);
    SetAnimHash(pxGrabPoint->GetBlueprintValueHash(Talmor_GrabPoint::uKEY_GRAB_ANIMATION, 0));
    PutWeaponAway();

    // The offset is given in the frame of the record's direction, so this matrix turns it into
    // world space before it is added.
    Kelto_Matrix_3x3 M = PairedFacing(xData.m_xStartDirection);
    const Kelto_Vector_3 xOffset(pxGrabPoint->GetBlueprintValueFloat(Talmor_GrabPoint::uKEY_OFFSET_X, 0.0f),
                                 pxGrabPoint->GetBlueprintValueFloat(Talmor_GrabPoint::uKEY_OFFSET_Y, 0.0f),
                                 pxGrabPoint->GetBlueprintValueFloat(Talmor_GrabPoint::uKEY_OFFSET_Z, 0.0f));
    // Vectors multiply from the left here. With M as the identity, a start of (10, 0, 5) and an
    // offset of (0, 0, -1) give a target of (10, 0, 4). This must come before M is turned below,
    // since the offset follows the record's direction and not the carrier's final facing.
    const Kelto_Vector_3 xTarget = xData.m_xStartPosition + xOffset * M;
    Kelto_Matrix_3x3 xTurn;
    Kelto_Euler_3(0.0f, Kelto_Maths::DegToRad(pxGrabPoint->GetBlueprintValueFloat(Talmor_GrabPoint::uKEY_TURN, 0.0f)),
                  0.0f)
        .ToMatrix(xTurn);
    // With row vectors the left factor acts first: the grab point's turn about Y, given in
    // degrees, and then the record's facing. A turn of 0 leaves the facing as it was.
    M = xTurn * M;
    // The length belongs to the animation set above, so the hash must be set before this is read.
    // Both tracks share the duration, so the carrier arrives and faces the right way at the same
    // moment.
    const f32 fDuration = GetAnimLength() * fTRACK_PART;
    PairedOrientationTrack(m_pxOrientationInterpolation, fDuration, M, 1);
    PairedPositionTrack(m_pxPositionInterpolation, fDuration, xTarget, 1);
    if (pxActor)
        pxActor->SetCarriedBodyGuid(xData.m_uTargetGuid);

    // The body keeps the record's own position, not the carrier's offset target, so the two end up
    // apart by the grab point's offset. Both sides use the same grab point, from which each takes
    // its own animation.
    Talmor_MoveStartData xBody;
    xBody.m_xStartPosition = xData.m_xStartPosition;
    xBody.m_xStartDirection = xData.m_xStartDirection;
    xBody.m_uMoveBlueprintHash = xData.m_uMoveBlueprintHash;
    xBody.m_uTargetGuid = m_pxMovementSystem->GetOwnerGuid();
    xBody.SetMoveHash(Talmor_GetMoveID("Talmor_Move_Grabbed"));
    StartPartner(pxRequest, xData.m_uTargetGuid, xBody);

    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr)
        pxHandler->StopAllFlinches(false);
    // The pick-up is chained and reads its grab point from its own member, not from a record, so
    // the hash has to be there before the grab ends. Without that move in the set there is nothing
    // to prepare.
    if (Talmor_Move_PickupBody* pxPickup = PairedFindMove<Talmor_Move_PickupBody>(m_pxMovementSystem, "Talmor_Move_PickupBody"))
        pxPickup->SetGrabPoint(xData.m_uMoveBlueprintHash);
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_GrabBody::Update()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // The actor counts as carrying from the second half of the grab on. The test of the flag makes
    // this a single change, not one per frame.
    if (pxActor && !pxActor->IsCarryingBody() && GetAnimationParametricTime() > 0.5f)
        pxActor->SetCarryingBody(true);
    return Talmor_Move::Update();
}

// The grab point hash stays 0 until a grab fills it in, which is how this move depends on
// Talmor_Move_GrabBody having started first.
Talmor_Move_PickupBody::Talmor_Move_PickupBody(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_PickupBody")), m_uGrabPointHash(0)
{
    m_eMoveKind = uPAIRED_KIND_PICKUP;
    SetFlags(KELTO_MOVEFLAG_NO_START_MESSAGE, true);
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
}

bool Talmor_Move_PickupBody::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // Chained from the grab: the record, when one comes, is only checked.
    Talmor_MoveStartData xData;
    // Unlike in the grab, having no record is fine here, since a chained start may bring none.
    // Only a record that came and was refused stops the move.
    if (Talmor_ReadMoveStartData(pxRequest, xData) == Talmor_StartDataResult::REFUSED)
        return false;
    const Kelto_Blueprint* pxGrabPoint = Talmor_GrabPoint::Find(m_uGrabPointHash);
    if (!pxGrabPoint)
        return false;
    SetAnimHash(pxGrabPoint->GetBlueprintValueHash(Talmor_GrabPoint::uKEY_PICKUP_ANIMATION, 0));
    SetHoldAtEnd(false);
    SetTween(0.1f, 0.2f, true);
    const Kelto_AVector3& xPosition = m_pxMovementSystem->GetPosition();
    // Both tracks aim at the place and facing the carrier already has, with zero duration, so the
    // carrier is kept where the grab left him.
    PairedPositionTrack(m_pxPositionInterpolation, 0.0f, Kelto_Vector_3(xPosition.x, xPosition.y, xPosition.z), 1);
    PairedOrientationTrack(m_pxOrientationInterpolation, 0.0f, PairedMatrix(m_pxMovementSystem->GetOrientation()), 1);
    return Talmor_Move::Start(pxRequest);
}

void Talmor_Move_PickupBody::UpdateMoveData(f32 fFrameTime)
{
    // The flag is sampled before and after the base update, so the code below runs in the one
    // update in which the break request appears, not in each update that follows while it stays
    // set.
    const bool bRequestedBefore = (m_uMoveFlags & TALMOR_MOVEFLAG_BREAK_REQUESTED) != 0;
    Talmor_Move::UpdateMoveData(fFrameTime);
    if (bRequestedBefore || !(m_uMoveFlags & TALMOR_MOVEFLAG_BREAK_REQUESTED))
        return;
    // The body leaves its pick-up together with the carrier.
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Talmor_ClientEntity_Actor* pxBody = pxActor ? Talmor_ClientEntity_Actor::FindByGUID(pxActor->GetCarriedBodyGuid()) : nullptr;
    Talmor_Movement_System* pxBodySystem = pxBody ? pxBody->GetTalmorMovementSystem() : nullptr;
    // The body is reached through the GUID stored at the grab. It may be gone or may have no move
    // running, in which case there is nothing to pass the break on to.
    if (pxBodySystem && pxBodySystem->GetCurrentMove())
        pxBodySystem->SetCurrentMoveFlagBit3();
}

void Talmor_Move_PickupBody::Finish()
{
    DisableExternalControl();
    Talmor_Move::Finish();
}

Talmor_Move_Grabbed::Talmor_Move_Grabbed(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Grabbed"))
{
    m_eMoveKind = uPAIRED_KIND_GRABBED;
}

// The body's half of a grab. It frees the body from any other carrier, takes it out of ragdoll,
// and fixes it at the record's position for the pick-up to come.
bool Talmor_Move_Grabbed::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    const Talmor_StartDataResult eResult = Talmor_ReadMoveStartData(pxRequest, xData);
    // A missing record is reported here because the reader has nothing to refuse in that case; a
    // refused record is turned away below without a second report.
    if (eResult == Talmor_StartDataResult::NONE)
        TALMOR_MOVESTART_REFUSEDF(pxRequest, PairedPartnerReports(), "Talmor_Move_Grabbed::Start - Could not get start message pointers");
    if (eResult != Talmor_StartDataResult::READ)
        return false;
    const Kelto_Blueprint* pxGrabPoint = Talmor_GrabPoint::Find(xData.m_uMoveBlueprintHash);
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxGrabPoint || !pxActor)
        return false;
    const u32 uAnimation = pxGrabPoint->GetBlueprintValueHash(Talmor_GrabPoint::uKEY_GRABBED_ANIMATION, 0);
    SetAnimHash(uAnimation);

    const u32 uCarrier = xData.m_uTargetGuid;
    const u32 uOldCarrier = pxActor->GetCarrierGuid();
    // The body can be taken from someone else. If its carrier was GUID 7 and the record names 9,
    // actor 7 has his move stopped, his stowed weapon drawn and both his carrying marks cleared. A
    // first grab, or one by the same carrier, skips all of this.
    if (uOldCarrier != KELTO_GUID_UNREGISTERED && uOldCarrier != uCarrier)
        if (Talmor_ClientEntity_Actor* pxOld = Talmor_ClientEntity_Actor::FindByGUID(uOldCarrier))
        {
            if (pxOld->IsPlayingMove())
                pxOld->GetMovementSystem()->StopCurrentMove(false, false);
            if (PairedHasStowedWeapon(pxOld))
                pxOld->DrawWeapon(false);
            pxOld->SetCarryingBody(false);
            pxOld->SetCarriedBodyGuid(KELTO_GUID_UNREGISTERED);
        }

    // First step of the body's carried state, which runs from grabbed to picked up, carried,
    // dropped and none. Talmor_Move_Pickedup sets the next two steps and Talmor_Move_Dropped the
    // last two.
    pxActor->SetCarriedState(TALMOR_ACTORCARRIED_GRABBED);
    pxActor->SetCarrierGuid(uCarrier);
    pxActor->AddToUpdatableList();
    // Where this machine also holds the server's actor for the same GUID, that one is marked as
    // carried as well, with its updates enabled and its periodic client updates turned on.
    if (Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(pxActor->GetGuid()))
    {
        pxServer->SetBeingCarried(true);
        pxServer->SetUpdatesDisabled(false);
        pxServer->AddToPeriodicClientUpdateList(true);
    }

    const Kelto_Quat Q(PairedFacing(xData.m_xStartDirection));
    if (pxActor->IsRagdoll())
    {
        // The source goes with the pose it places.
        pxActor->LeaveRagdoll(KELTO_NEW Talmor_FixedTransformSource(xData.m_xStartPosition, Q));
        // An animation the body does not have gives no length.
        const f32 fLength = GetAnimLength();
        // The blend out of the ragdoll may take at most three quarters of the animation, so that
        // part of it is seen at full weight: an animation of 0.4 seconds limits the tween to 0.3.
        // With a length of 0 that limit would be 0 too, so the full tween time is used instead.
        SetTween(fLength > 0.0f ? std::min(fRAGDOLL_TWEEN_IN, 0.75f * fLength) : fRAGDOLL_TWEEN_IN, 0.0f, true);
    }
    else
    {
        SetTween(0.2f, 0.0f, true);
        pxActor->LeaveRagdoll(nullptr);
    }
    // The position is given no travel time while the facing gets a tenth of a second. Both go to
    // the record's values, the same ones the ragdoll pose is placed with above.
    PairedPositionTrack(m_pxPositionInterpolation, 0.0f, xData.m_xStartPosition, 1);
    PairedOrientationTrack(m_pxOrientationInterpolation, 0.1f, PairedFacing(xData.m_xStartDirection), 1);
    // The body's pick-up is chained like the carrier's, so it too is handed its grab point in
    // advance.
    if (Talmor_Move_Pickedup* pxPickedup = PairedFindMove<Talmor_Move_Pickedup>(m_pxMovementSystem, "Talmor_Move_Pickedup"))
        pxPickedup->SetGrabPoint(xData.m_uMoveBlueprintHash);
    return Talmor_Move::Start(pxRequest);
}

Talmor_Move_Pickedup::Talmor_Move_Pickedup(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Pickedup")), m_uGrabPointHash(0)
{
    m_eMoveKind = uPAIRED_KIND_PICKEDUP;
    SetFlags(KELTO_MOVEFLAG_NO_START_MESSAGE, true);
    SetPositionControl(2);
    SetOrientationControl(1);
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
}

// Counterpart of Talmor_Move_PickupBody, run on the body with the same grab point but that point's
// picked-up animation. It cannot start before a grab has supplied the hash.
bool Talmor_Move_Pickedup::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) == Talmor_StartDataResult::REFUSED)
        return false;
    const Kelto_Blueprint* pxGrabPoint = Talmor_GrabPoint::Find(m_uGrabPointHash);
    if (!pxGrabPoint)
        return false;
    SetAnimHash(pxGrabPoint->GetBlueprintValueHash(Talmor_GrabPoint::uKEY_PICKEDUP_ANIMATION, 0));
    // The body's last frame is held with no second tween, as the carried loop takes over from it;
    // the carrier's pick-up instead ends with a 0.2 second tween.
    SetHoldAtEnd(true);
    SetTween(0.1f, 0.0f, true);
    const Kelto_AVector3& xPosition = m_pxMovementSystem->GetPosition();
    PairedPositionTrack(m_pxPositionInterpolation, 0.0f, Kelto_Vector_3(xPosition.x, xPosition.y, xPosition.z), 1);
    PairedOrientationTrack(m_pxOrientationInterpolation, 0.0f, PairedMatrix(m_pxMovementSystem->GetOrientation()), 1);
    if (Talmor_ClientEntity_Actor* pxActor = GetActor())
        pxActor->SetCarriedState(TALMOR_ACTORCARRIED_PICKEDUP);
    return Talmor_Move::Start(pxRequest);
}

void Talmor_Move_Pickedup::Finish()
{
    Talmor_Move::Finish();
    // Finishing the pick-up is what turns the state into carried; the carried loop itself does not
    // set it.
    if (Talmor_ClientEntity_Actor* pxActor = GetActor())
        pxActor->SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
}

Talmor_Move_Carried::Talmor_Move_Carried(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Carried"))
{
    m_eMoveKind = uPAIRED_KIND_PICKEDUP;
    SetFlags(KELTO_MOVEFLAG_NO_START_MESSAGE, true);
}

bool Talmor_Move_Carried::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    const Talmor_StartDataResult eResult = Talmor_ReadMoveStartData(pxRequest, xData);
    if (eResult == Talmor_StartDataResult::REFUSED)
        return false;
    if (!SetAnimationFromAnimationSet(Talmor_GrabPoint::uKEY_CARRIED_LOOP))
        return false;
    AddAnimFlags(Talmor_Move_ResuscitationLoop::uLOOPED);
    // Without a record the loop was chained from the pick-up and blends in over 0.1 seconds. With
    // a record it was started on its own, and the pose is taken at once.
    SetTween(eResult == Talmor_StartDataResult::NONE ? 0.1f : 0.0f, 0.0f, true);
    SetHoldAtEnd(true);
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_Carried::Update()
{
    Kelto_Move* pxResult = Talmor_Move::Update();
    // The body hangs on its carrier: the next move starts where it is now.
    if (Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem->GetOwner())
    {
        // Copied after the base update, so the owner's real transform replaces what the movement
        // system held. A drop that starts next then begins from where the body hangs and not from
        // where it was picked up.
        m_pxMovementSystem->SetPosition(Kelto_AVector3(pxOwner->GetPosition()));
        m_pxMovementSystem->SetOrientationFromMatrix(pxOwner->GetOrientation());
    }
    return pxResult;
}

Talmor_Move_DropBody::Talmor_Move_DropBody(Kelto_Movement_System* pxMovementSystem)
    : Talmor_PairedMove(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_DropBody"))
{
    m_eMoveKind = uPAIRED_KIND_DROP;
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
}

// The carrier's half of a drop. Like the other paired starts it finishes its checks before it
// starts the body's half.
bool Talmor_Move_DropBody::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) != Talmor_StartDataResult::READ)
        return false;
    if (!IsPartnerAllowed(pxRequest, xData.m_uTargetGuid))
        return false;
    if (!SetAnimationFromAnimationSet(xData.m_uAnimationKey))
        return false;
    SetTween(0.1f, 0.2f, true);

    Talmor_MoveStartData xBody;
    xBody.m_xStartPosition = xData.m_xStartPosition;
    // The body's direction travels in the auxiliary vector, because the start direction of this
    // record is the carrier's.
    xBody.m_xStartDirection = xData.m_xAuxiliaryVector;
    xBody.m_uTargetGuid = m_pxMovementSystem->GetOwnerGuid();
    xBody.SetMoveHash(Talmor_GetMoveID("Talmor_Move_Dropped"));
    // Picks the body's animation to match: the standard carrier drop gives the matched key, any
    // other drop key gives the other one.
    xBody.m_uAnimationKey = xData.m_uAnimationKey == Talmor_GrabPoint::uKEY_CARRIER_DROP
                                ? Talmor_GrabPoint::uDROPPED_KEY_MATCHED
                                : Talmor_GrabPoint::uDROPPED_KEY_OTHER;
    StartPartner(pxRequest, xData.m_uTargetGuid, xBody);
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_DropBody::Update()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // Mirror of the grab: in the second half of the animation the actor stops counting as
    // carrying. The flag test again limits this to one change.
    if (pxActor && pxActor->IsCarryingBody() && GetAnimationParametricTime() > 0.5f)
        pxActor->SetCarryingBody(false);
    return Talmor_Move::Update();
}

// Shared by Abort and Finish, so that either way out draws the weapon and forgets the carried
// body. Both run it before the base class ends the move.
void Talmor_Move_DropBody::EndDrop()
{
    TakeWeaponOut();
    if (Talmor_ClientEntity_Actor* pxActor = GetActor())
        pxActor->SetCarriedBodyGuid(KELTO_GUID_UNREGISTERED);
}

void Talmor_Move_DropBody::Abort()
{
    EndDrop();
    Talmor_Move::Abort();
}

void Talmor_Move_DropBody::Finish()
{
    EndDrop();
    Talmor_Move::Finish();
}

Talmor_Move_Dropped::Talmor_Move_Dropped(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Dropped")), m_uCarrierDropAnimation(0)
{
    m_eMoveKind = uPAIRED_KIND_DROPPED;
    SetPositionControl(2);
    SetOrientationControl(1);
}

namespace
{
// Where the carrier's drop puts the body at its first frame, placed at the carrier as it is now.
bool PairedDropPlacement(Talmor_ClientEntity_Actor& rxCarrier, u32 uDropAnimation, Kelto_Vector_3& rxPosition,
                   Kelto_Matrix_3x3& rxOrientation)
{
    Talmor_Vertebrate_AnimationHandler* pxHandler = rxCarrier.GetAnimationHandler();
    // A false result, for a missing handler, a hash of 0 or a failed pose, means that the two
    // outputs must not be used. Time 0 selects the first frame.
    return pxHandler && uDropAnimation != 0 &&
           pxHandler->PoseAtTime(uDropAnimation, 0.0f, Talmor_GrabPoint::uCARRY_NODE, false, true, rxPosition,
                                 rxOrientation);
}
} // namespace

// Blends the body from the carrier's hold onto the place where the drop animation expects it. Two
// transforms are worked out: P and O are where it has to go, H and R are where it is held now.
bool Talmor_Move_Dropped::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) != Talmor_StartDataResult::READ)
        return false;
    if (!SetAnimationFromAnimationSet(xData.m_uAnimationKey))
        return false;
    SetTween(0.1f, 0.2f, true);
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    pxActor->SetCarriedState(TALMOR_ACTORCARRIED_DROPPED);

    // The body's own transform is the fallback for both, so a drop without a carrier, an animation
    // or the carry node still has usable values and leaves the body where it is.
    Kelto_Vector_3 P = pxActor->GetPosition();
    Kelto_Matrix_3x3 O = pxActor->GetOrientation();
    Kelto_Vector_3 H = P;
    Kelto_Matrix_3x3 R = O;
    bool bFound = false;
    // Cleared so that a drop animation from an earlier start cannot steer the track in
    // UpdateMoveData when none is found this time.
    m_uCarrierDropAnimation = 0;
    if (Talmor_ClientEntity_Actor* pxCarrier = Talmor_ClientEntity_Actor::FindByGUID(pxActor->GetCarrierGuid()))
    {
        Talmor_Vertebrate_AnimationHandler* pxHandler = pxCarrier->GetAnimationHandler();
        const Kelto_Blueprint* pxSet =
            Kelto_Blueprint_System::GetBlueprint(uANIMATION_SET_BLUEPRINT_TYPE, pxCarrier->GetAnimSetHash());
        if (pxSet && pxHandler)
        {
            // The animation is looked up in the carrier's set, not the body's, since it is the
            // carrier's pose that decides where the body goes. It is kept in a member for the
            // updates to come.
            m_uCarrierDropAnimation = pxSet->GetBlueprintValueHash(Talmor_GrabPoint::uKEY_CARRIER_DROP, 0);
            if (m_uCarrierDropAnimation != 0)
            {
                Kelto_Vector_3 xPose;
                Kelto_Matrix_3x3 xPoseOrientation;
                if (PairedDropPlacement(*pxCarrier, m_uCarrierDropAnimation, xPose, xPoseOrientation))
                {
                    P = xPose;
                    O = xPoseOrientation;
                }
            }
        }
        // This reads the carry node from the carrier's animation as it is posed now, which gives
        // the body's present place in his hold.
        if (Kelto_Animation* pxAnimation = pxHandler ? pxHandler->GetAnimation() : nullptr)
            bFound = pxAnimation->GetBoneTransformByHash(Talmor_GrabPoint::uCARRY_NODE, &H, &R, true);
    }
    if (pxActor->IsRagdoll())
    {
        // The source with the held transform is made only when the node was found; otherwise the
        // ragdoll is left without a pose to be placed at.
        pxActor->LeaveRagdoll(bFound ? KELTO_NEW Talmor_FixedTransformSource(H, Kelto_Quat(R)) : nullptr);
        SetTween(0.2f, 0.2f, true);
    }
    PairedPositionTrack(m_pxPositionInterpolation, 0.1f, P, 1);
    PairedOrientationTrack(m_pxOrientationInterpolation, 0.1f, O, 1);
    const bool bResult = Talmor_Move::Start(pxRequest);
    // Set after the base start, so the movement system is left at the held transform while the
    // tracks lead to P and O over 0.1 seconds.
    m_pxMovementSystem->SetPosition(Kelto_AVector3(H));
    m_pxMovementSystem->SetOrientationFromMatrix(R);
    return bResult;
}

void Talmor_Move_Dropped::UpdateMoveData(f32 fFrameTime)
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Talmor_ClientEntity_Actor* pxCarrier =
        pxActor ? Talmor_ClientEntity_Actor::FindByGUID(pxActor->GetCarrierGuid()) : nullptr;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    // The carrier may still be turning as it puts the body down.
    if (pxCarrier && PairedDropPlacement(*pxCarrier, m_uCarrierDropAnimation, xPosition, xOrientation))
    {
        // Only the goals are moved, before the base update uses the tracks; their progress is not
        // restarted. If the placement fails, the goals from the last success, or from Start,
        // remain.
        if (m_pxPositionInterpolation)
            m_pxPositionInterpolation->SetFinal(Kelto_AVector3(xPosition));
        if (m_pxOrientationInterpolation)
            m_pxOrientationInterpolation->SetFinal(xOrientation);
    }
    Talmor_Move::UpdateMoveData(fFrameTime);
}

bool Talmor_Move_Dropped::IsFinished()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Talmor_ClientActor_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimHandler() : nullptr;
    // As with the stealth kill's victim, a ragdoll taking over ends the move without waiting for
    // the animation.
    if (pxHandler && pxHandler->IsRagdollActive())
        return true;
    return Talmor_Move::IsFinished();
}

void Talmor_Move_Dropped::EndDropped()
{
    if (Talmor_ClientEntity_Actor* pxActor = GetActor())
    {
        // The carrier's GUID is held until this point because UpdateMoveData finds the carrier
        // through it. Clearing it together with the state completes the cycle that
        // Talmor_Move_Grabbed began.
        pxActor->SetCarrierGuid(KELTO_GUID_UNREGISTERED);
        pxActor->SetCarriedState(TALMOR_ACTORCARRIED_NONE);
    }
}

void Talmor_Move_Dropped::Abort()
{
    Talmor_Move::Abort();
    EndDropped();
}

void Talmor_Move_Dropped::Finish()
{
    Talmor_Move::Finish();
    EndDropped();
}

// ---------------------------------------------------------------------------
// Resuscitation

namespace
{
// The common test for ending a revival: no actor, no revival in progress, or a block on it.
// Talmor_Move_ResuscitationLoop::CanStart is the exact opposite and has to change along with it.
bool PairedRevivalOver(Talmor_ClientEntity_Actor* pxActor)
{
    return !pxActor || !pxActor->IsResuscitating() || pxActor->IsResuscitationBlocked();
}
} // namespace

Talmor_Move_RevivalStage::Talmor_Move_RevivalStage(Kelto_Movement_System* pxMovementSystem, u32 uMoveID)
    : Talmor_Move(pxMovementSystem, uMoveID), m_bDone(false)
{
}

Talmor_Move_ResuscitationStart::Talmor_Move_ResuscitationStart(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_RevivalStage(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ResuscitationStart"))
{
    m_eMoveKind = uPAIRED_KIND_RESUSCITATION;
    // The two followers exclude each other: the loop needs a revival that is not blocked, the end
    // needs the block. When the revival has stopped without a block neither can start, and Finish
    // then has to tidy up itself.
    AddNextMoveByHash(Talmor_GetMoveID("Talmor_Move_ResuscitationLoop"));
    AddNextMoveByHash(Talmor_GetMoveID("Talmor_Move_ResuscitationEnd"));
}

// The revival's moves take everything from the actor's revival state, nothing from a start record:
// each starts from a bare header, which is what another machine's chain announces when its Start
// hands over to the loop or the loop to the end.
bool Talmor_Move_ResuscitationStart::Start(const Kelto_Message_MoveStart* pxRequest)
{
    if (!SetAnimationFromAnimationSet(uKEY))
        return false;
    // The move object is reused, so the mark left by an earlier revival has to go, or this one
    // would be finished at its first check.
    m_bDone = false;
    SetTween(0.2f, 0.0f, true);
    SetHoldAtEnd(true);
    PutWeaponAway();
    return Talmor_Move::Start(pxRequest);
}

void Talmor_Move_RevivalStage::UpdateMoveData(f32 fFrameTime)
{
    // Once the revival is over the mark stays until the next start, even if the actor's state
    // changes back, so IsFinished cannot miss a short interruption.
    if (PairedRevivalOver(GetActor()))
        m_bDone = true;
    Talmor_Move::UpdateMoveData(fFrameTime);
}

bool Talmor_Move_RevivalStage::IsFinished() { return m_bDone || Talmor_Move::IsFinished(); }

void Talmor_Move_RevivalStage::Abort()
{
    TakeWeaponOut();
    Talmor_Move::Abort();
}

void Talmor_Move_RevivalStage::Finish()
{
    // With a follower ready, the weapon stays stowed and the held pose is left for the next move
    // to blend from. Without one, this is the end of the chain: the weapon comes out, and the held
    // animation must be tweened out here or it would stay up.
    if (!HasStartableNextMove())
    {
        TakeWeaponOut();
        TweenOutAnimationNow(true);
    }
    Talmor_Move::Finish();
}

Talmor_Move_ResuscitationLoop::Talmor_Move_ResuscitationLoop(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_RevivalStage(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ResuscitationLoop"))
{
    m_eMoveKind = uPAIRED_KIND_RESUSCITATION;
    AddNextMoveByHash(Talmor_GetMoveID("Talmor_Move_ResuscitationEnd"));
}

bool Talmor_Move_ResuscitationLoop::CanStart()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    return pxActor && pxActor->IsResuscitating() && !pxActor->IsResuscitationBlocked();
}

bool Talmor_Move_ResuscitationLoop::Start(const Kelto_Message_MoveStart* pxRequest)
{
    if (!SetAnimationFromAnimationSet(uKEY))
        return false;
    m_bDone = false;
    // A looped animation does not run out, so the loop relies on the mark set in the shared
    // UpdateMoveData to end it.
    AddAnimFlags(uLOOPED);
    SetTween(0.1f, 0.0f, true);
    SetHoldAtEnd(true);
    return Talmor_Move::Start(pxRequest);
}

// Derived from Talmor_Move and not from the shared stage, so the revival state that ends the other
// two does not cut this one short.
Talmor_Move_ResuscitationEnd::Talmor_Move_ResuscitationEnd(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ResuscitationEnd")), m_bWeaponDrawn(false)
{
    m_eMoveKind = uPAIRED_KIND_RESUSCITATION;
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
}

bool Talmor_Move_ResuscitationEnd::CanStart()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    return pxActor && pxActor->IsResuscitationBlocked();
}

bool Talmor_Move_ResuscitationEnd::Start(const Kelto_Message_MoveStart* pxRequest)
{
    if (!SetAnimationFromAnimationSet(uKEY))
        return false;
    SetTween(0.2f, 0.2f, true);
    SetHoldAtEnd(true);
    PutWeaponAway();
    m_bWeaponDrawn = false;
    // The block is the signal that lets this move start. Clearing it uses the signal up, so
    // CanStart refuses until it is set again.
    if (Talmor_ClientEntity_Actor* pxActor = GetActor())
        pxActor->SetResuscitationBlocked(false);
    return Talmor_Move::Start(pxRequest);
}

void Talmor_Move_ResuscitationEnd::DrawWeaponOnce()
{
    // Called from the animation tag, Abort and Finish; whichever comes first draws the weapon. The
    // mark is set only on a real draw, so a call that finds nothing stowed leaves the later ones
    // free to try.
    if (!m_bWeaponDrawn && PairedHasStowedWeapon(GetActor()))
    {
        TakeWeaponOut();
        m_bWeaponDrawn = true;
    }
}

void Talmor_Move_ResuscitationEnd::UpdateMoveData(f32 fFrameTime)
{
    // The controller is tested before the animation is asked for its tags, since both its hash and
    // its tags depend on it. If the tag is missed, Finish still draws the weapon.
    if (!m_bWeaponDrawn && m_pxAnimationMoveData && m_pxAnimationMoveData->HasController() &&
        (m_pxAnimationMoveData->GetAnimation()->GetControllerActiveTags(m_pxAnimationMoveData->GetControllerHash()) &
         uTAG_TAKE_WEAPON_OUT))
        DrawWeaponOnce();
    Talmor_Move::UpdateMoveData(fFrameTime);
}

void Talmor_Move_ResuscitationEnd::Abort()
{
    DrawWeaponOnce();
    Talmor_Move::Abort();
}

void Talmor_Move_ResuscitationEnd::Finish()
{
    DrawWeaponOnce();
    Talmor_Move::Finish();
}

// ---------------------------------------------------------------------------
// Corpse search and crate use

Talmor_Move_WorkAtFeet::Talmor_Move_WorkAtFeet(Kelto_Movement_System* pxMovementSystem, u32 uHash,
                                               u32 uAnimationKey)
    : Talmor_Move(pxMovementSystem, uHash), m_uAnimationKey(uAnimationKey)
{
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
}

// The animation key comes from the derived class's constructor; of the record only the direction
// is used in this method. A record is required all the same.
bool Talmor_Move_WorkAtFeet::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) != Talmor_StartDataResult::READ)
        return false;
    if (!SetAnimationFromAnimationSet(m_uAnimationKey))
        return false;
    SetTween(0.3f, 0.2f, true);
    // Only the facing is interpolated and no position track is set, so the actor turns towards the
    // work where he stands.
    PairedOrientationTrack(m_pxOrientationInterpolation, fTURN_TIME, PairedFacing(xData.m_xStartDirection), 0);
    return Talmor_Move::Start(pxRequest);
}

Talmor_Move_SearchCorpse::Talmor_Move_SearchCorpse(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_WorkAtFeet(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_SearchCorpse"), uKEY), m_bSearched(false)
{
    m_eMoveKind = uPAIRED_KIND_SEARCH_CORPSE;
}

bool Talmor_Move_SearchCorpse::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // Cleared before the start, as the object serves many searches; otherwise a second search
    // would be taken as already done.
    m_bSearched = false;
    return Talmor_Move_WorkAtFeet::Start(pxRequest);
}

void Talmor_Move_SearchCorpse::SearchNow()
{
    // The mark is set before the actor is called, so the search is not asked for again during this
    // move, even when there was no actor to carry it out.
    m_bSearched = true;
    if (Talmor_ClientEntity_Actor* pxActor = GetActor())
        pxActor->SearchCorpse();
}

Kelto_Move* Talmor_Move_SearchCorpse::Update()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Talmor_ClientActor_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimHandler() : nullptr;
    // The search happens at the tagged moment of the animation. The mark is tested first because a
    // tag can stay active over several frames.
    if (!m_bSearched && pxHandler && (pxHandler->GetControllerFlags() & uTAG_SEARCH))
        SearchNow();
    return Talmor_Move::Update();
}

void Talmor_Move_SearchCorpse::Finish()
{
    // If the tag was not seen, for instance because the animation lacks it or a long frame skipped
    // it, the search is still made up for here.
    if (!m_bSearched)
        SearchNow();
    Talmor_Move::Finish();
}

// Takes its start from Talmor_Move_WorkAtFeet and supplies its own animation key and kind.
Talmor_Move_UseCrate::Talmor_Move_UseCrate(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_WorkAtFeet(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_UseCrate"), uKEY)
{
    m_eMoveKind = uPAIRED_KIND_USE_CRATE;
}
