/*
 * Runs the moves of vehicle crews: passengers who sit, lean and dismount, a tank commander who
 * goes through a four-stage cycle, and actors who die in a vehicle. A typical start checks the
 * record's size, requests an aim that follows the body, clears what an earlier run left in the
 * move, sets up the new animation and tracks, and calls Talmor_Move::Start last. The way out over
 * a truck's rear is split into stand, walk, jump and landing, which take their animations and
 * marker names from the actor's dismount values. Passenger moves detach the actor's animation
 * buffer while they run, and the plain dismount and the landings attach it again when they finish.
 * A vehicle death hands its idle animation directly to the idle move chained after it.
 */
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_crew.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_moveanimation.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"

namespace
{
u32 LoadU32(const u8* puc) { return Kelto_Endian_LoadLE32(puc); }

// Function-local statics are built on first use and then shared by all callers. Passenger and
// death records have a limiter each, so reports of one kind do not count against the other.
Kelto_ReportLimiter& PassengerRecordReports()
{
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

Kelto_ReportLimiter& DeathRecordReports()
{
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

// Hash 0 stands for "no controller", so callers can pass an overlay hash that was never set. The
// cast also gives null when the hash belongs to a controller of another type, which callers treat
// like a missing one.
Kelto_AnimationController_Animation* FindController(Kelto_Animation* pxAnimation, u32 uHash)
{
    if (!pxAnimation || uHash == 0)
        return nullptr;
    return dynamic_cast<Kelto_AnimationController_Animation*>(pxAnimation->GetControllerAnimation(uHash));
}

// Null at any link of the chain (actor, handler, animation) comes out as null, so callers need one
// test only.
Kelto_Animation* HandlerAnimation(Talmor_ClientEntity_Actor* pxActor)
{
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr;
    return pxHandler ? pxHandler->GetAnimation() : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// The passenger start record

bool Talmor_MoveStartData_Passenger::Read(const void* pData, u32 uSize)
{
    // The size is tested before the base class reads, and the members below are assigned only
    // after both checks pass. A refused record therefore leaves this class's own fields as they
    // were.
    if (!pData || uSize < uSIZE || !Kelto_Message_MoveStart::Read(pData, uSize))
        return false;
    const u8* puc = static_cast<const u8*>(pData);
    m_uSeatAnimationHash = LoadU32(puc + uOFFSET_SEAT_ANIMATION);
    m_uVehicleGuid = LoadU32(puc + uOFFSET_VEHICLE_GUID);
    // Write stores this flag as a little-endian word, so true becomes the bytes 01 00 00 00.
    // Testing the first byte is enough to get it back.
    m_bRearTruckSeat = puc[uOFFSET_REAR_TRUCK_SEAT] != 0;
    return true;
}

// There is no size argument: the caller must supply a buffer of at least uSIZE bytes. The offsets
// and the byte order have to stay in step with Read.
void Talmor_MoveStartData_Passenger::Write(u8* pucData) const
{
    Kelto_Message_MoveStart::Write(pucData);
    Kelto_Endian_StoreLE32(pucData + uOFFSET_SEAT_ANIMATION, m_uSeatAnimationHash);
    Kelto_Endian_StoreLE32(pucData + uOFFSET_VEHICLE_GUID, m_uVehicleGuid);
    Kelto_Endian_StoreLE32(pucData + uOFFSET_REAR_TRUCK_SEAT, m_bRearTruckSeat ? 1u : 0u);
}

// ---------------------------------------------------------------------------
// The passengers' shared steps

Talmor_Move_VehiclePassenger::Talmor_Move_VehiclePassenger(Kelto_Movement_System* pxMovementSystem, u32 uHash)
    : Talmor_Move(pxMovementSystem, uHash)
{
    // Off for all passenger moves from construction. The plain dismount and the landings set it
    // again once the weapon is drawn, which is why their starts clear it anew.
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_RELAXED_IDLE;
}

// Looks the vehicle up by GUID on each call instead of keeping a pointer, so a vehicle that can no
// longer be found shows up as null. Null also covers a missing actor, and some starts rely on
// that: a vehicle found here proves that GetActor() gave an actor.
Talmor_ClientEntity_Vehicle* Talmor_Move_VehiclePassenger::FindVehicle() const
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor || pxActor->GetVehicleGuid() == KELTO_GUID_UNREGISTERED)
        return nullptr;
    return Talmor_ClientEntity_Vehicle::FindByGUID(pxActor->GetVehicleGuid());
}

// The dismount moves call this from Update, so it runs repeatedly during one move and not just at
// its start. The idle calls it once, from Start. Stand, walk and both jumps have no matching RigOn
// here: the buffer stays detached until a landing finishes.
void Talmor_Move_VehiclePassenger::RigOff()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr)
    {
        pxHandler->StopAllFlinches(false);
        pxHandler->DetachAnimationBuffer();
    }
}

// Counterpart of RigOff, called from the Finish of the plain dismount and of the landings. A new
// move that ends a way out of the vehicle needs this call too, or the actor keeps its buffer
// detached.
void Talmor_Move_VehiclePassenger::RigOn()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr)
        pxHandler->AttachAnimationBuffer();
}

// Shared setup for the dismount animations, called only with a nonzero hash. SetAnimHash has to
// come first, because the last line uses m_pxAnimationMoveData without a null test. Tween, looping
// and position control differ per move and are left to the caller.
void Talmor_Move_VehiclePassenger::OwnAnimationSetup(u32 uAnimHash)
{
    SetAnimHash(uAnimHash);
    SetHoldAtEnd(true);
    SetPlayInStatesGroup(true);
    m_pxAnimationMoveData->SetAnimStateReference(0, TALMOR_AIMINGSTATE_NEUTRAL, 0, 0, 0);
}

// A move object is started again and again, so the hash of the last run is still there. Without
// clearing it, a start that finds no animation for its actor would play the old one. The data may
// not exist yet before the first start, hence the test.
void Talmor_Move_VehiclePassenger::ForgetAnimation()
{
    if (m_pxAnimationMoveData)
        m_pxAnimationMoveData->SetAnimHash(0);
}

// The move owns both tracks. Null afterwards means "no track", which the walk's IsFinished and the
// jump's Start read as such, so the pointers must not be left dangling. Any reference returned by
// OrientationTrack or PositionTrack ends here.
void Talmor_Move_VehiclePassenger::ResetTracks()
{
    // Tracks of an earlier start are gone with its end; one that was aborted early may still hold them.
    delete m_pxPositionInterpolation;
    m_pxPositionInterpolation = nullptr;
    delete m_pxOrientationInterpolation;
    m_pxOrientationInterpolation = nullptr;
}

Kelto_MoveData_OrientationInterpolation& Talmor_Move_VehiclePassenger::OrientationTrack(const Kelto_Matrix_3x3& xFinal,
                                                                                        u32 uMode, f32 fDuration)
{
    if (!m_pxOrientationInterpolation)
        m_pxOrientationInterpolation = KELTO_NEW Kelto_MoveData_OrientationInterpolation();
    // Reset comes before the setters so that it cannot wipe the values just given. It also lets an
    // existing track be reused for a second call within one start.
    m_pxOrientationInterpolation->Reset();
    m_pxOrientationInterpolation->SetFinal(xFinal);
    m_pxOrientationInterpolation->SetMovementOffsetOperation(uMode);
    m_pxOrientationInterpolation->SetDuration(fDuration);
    return *m_pxOrientationInterpolation;
}

// Works as OrientationTrack does, for the position. Only the final value is set here; a caller
// that needs a certain starting point has to set it after Talmor_Move::Start, as the jump does.
Kelto_MoveData_PositionInterpolation& Talmor_Move_VehiclePassenger::PositionTrack(const Kelto_Vector_3& xFinal,
                                                                                  u32 uMode, f32 fDuration)
{
    if (!m_pxPositionInterpolation)
        m_pxPositionInterpolation = KELTO_NEW Kelto_MoveData_PositionInterpolation();
    m_pxPositionInterpolation->Reset();
    m_pxPositionInterpolation->SetFinal(Kelto_AVector3(xFinal));
    m_pxPositionInterpolation->SetMovementOffsetOperation(uMode);
    m_pxPositionInterpolation->SetDuration(fDuration);
    return *m_pxPositionInterpolation;
}

// True while a playing animation carries the take-weapon-out tag in its combined controller flags.
// The tag can be missed, for instance when no animation was set, so the moves that draw at the tag
// also check for a stowed weapon in Finish.
bool Talmor_Move_VehiclePassenger::AnimationReportsTakeWeaponOut()
{
    Kelto_Animation* pxAnimation = HandlerAnimation(GetActor());
    return pxAnimation && (pxAnimation->GetCombinedControllerFlags() & uTAG_TAKE_WEAPON_OUT) != 0;
}

// Checks the size only; the content is left to the base start. No request or a request without
// payload passes, while a payload shorter than the header is refused before the move changes any
// state.
bool Talmor_Move_VehiclePassenger::RecordIsUsable(const Kelto_Message_MoveStart* pxRequest)
{
    // The chained moves start without a record; any record they get must at least hold the header.
    if (!pxRequest || !pxRequest->m_pucPayload)
        return true;
    return pxRequest->m_uPayloadSize >= Kelto_Message_MoveStart::uSIZE;
}

// ---------------------------------------------------------------------------
// Idle

Talmor_Move_VehiclePassengerIdle::Talmor_Move_VehiclePassengerIdle(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehiclePassenger(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_VehiclePassengerIdle")),
      m_uOverlayHash(0), m_bIdlePhaseChosen(true)
{
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_FIDGETS;
}

// Sets up the seat pose and the lean overlay. A payload must hold a full passenger record, or the
// start is refused before anything is changed. Without a payload, xData keeps the values it was
// constructed with.
bool Talmor_Move_VehiclePassengerIdle::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData_Passenger xData;
    const bool bHasPayload = pxRequest && pxRequest->m_pucPayload;
    if (bHasPayload && !xData.Read(pxRequest->m_pucPayload, pxRequest->m_uPayloadSize))
    {
        TALMOR_MOVESTART_REFUSEDF(pxRequest, PassengerRecordReports(), "Passenger idle start of %u bytes refused: the record has %u",
                                  pxRequest->m_uPayloadSize, Talmor_MoveStartData_Passenger::uSIZE);
        return false;
    }
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // Both belong to a single run: no overlay exists yet, and StartAnimationData may pick a new
    // phase.
    m_uOverlayHash = 0;
    m_bIdlePhaseChosen = false;
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    ForgetAnimation();
    // Set back to the defaults first, since the branch below turns both on. Otherwise a start
    // without a seat animation would inherit them from an earlier start with one.
    SetLooping(false);
    SetAlwaysCheckNextMoves(false);
    if (xData.m_uSeatAnimationHash != 0)
    {
        SetAnimHash(xData.m_uSeatAnimationHash);
        SetHoldAtEnd(true);
        // The seat's pose holds until a dismount replaces it, which every update looks for.
        SetLooping(true);
        SetTween(0.0f, 0.0f, true);
        SetPlayInStatesGroup(true);
        SetAlwaysCheckNextMoves(true);
        PutWeaponAway();
    }
    // The overlay created here comes from the actor's own blueprint and needs the passenger lean
    // bit. If none results, the hash stays 0 and UpdateLean tries the vehicle's blueprint instead.
    const Kelto_Blueprint* pxBlueprint = pxActor ? pxActor->GetBlueprint() : nullptr;
    const u32 uOverlay = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uOVERLAY_PARAMETER, 0) : 0;
    Kelto_Animation* pxAnimation = HandlerAnimation(pxActor);
    if (pxActor && (pxActor->GetVehiclePassengerFlags() & uLEAN_PASSENGER_BIT) && uOverlay != 0 && pxAnimation)
        m_uOverlayHash = CreateOverlay(*pxAnimation, uOverlay, uOWN_OVERLAY_FLAGS);
    RigOff();
    return Talmor_Move::Start(pxRequest);
}

// Creates a paused overlay at full blend and returns its hash, or 0 if no animation controller
// came back. Being paused, it does not advance by itself: UpdateLean sets its time, which makes
// the animation a range of poses from 0 to 1. It starts at 0.5, the upright middle that StepLean
// returns to.
u32 Talmor_Move_VehiclePassengerIdle::CreateOverlay(Kelto_Animation& rxAnimation, u32 uAnimHash, u32 uFlags)
{
    Kelto_AnimationController_Animation* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(
        rxAnimation.GetControllerData().CreateControllerAnimationAutoID(
            uFlags, uOVERLAY_PRIORITY, uAnimHash, KELTO_NEW Kelto_AnimationBlend(1.0f), nullptr, rxAnimation));
    if (!pxController)
        return 0;
    pxController->Pause();
    pxController->SetParametricTime(0.5f, false);
    return pxController->GetHashID();
}

// The base call has to come first, as the phase can only be set on a controller that exists. If
// there is none yet, the flag stays false and a later call tries again. Once set, the phase is not
// picked again until the next Start.
bool Talmor_Move_VehiclePassengerIdle::StartAnimationData()
{
    const bool bStarted = Talmor_Move::StartAnimationData();
    if (!m_bIdlePhaseChosen && m_pxAnimationMoveData && m_pxAnimationMoveData->HasController())
    {
        // Passengers seated together do not sway in step.
        m_bIdlePhaseChosen = true;
        m_pxAnimationMoveData->GetAnimation()->SetControllerParametricTime(m_pxAnimationMoveData->GetControllerHash(),
                                                                           Kelto_Random::GetFloatInRange(0.0f, 1.0f));
    }
    return bStarted;
}

// Moves the overlay time one step against the sign of the lean and returns it within 0 to 1. With
// a step of 0.1, a positive lean takes 0.05 to -0.05, which is clamped to 0. With the lean inside
// the threshold, 0.55 would go to 0.45, but the max stops it at 0.5, so the pose settles in the
// middle and does not swing around it.
f32 Talmor_Move_VehiclePassengerIdle::StepLean(f32 fTime, f32 fLean, f32 fTimeScale)
{
    const f32 s = fLEAN_STEP * fTimeScale;
    if (fLean > fLEAN_THRESHOLD)
        fTime -= s;
    else if (fLean < -fLEAN_THRESHOLD)
        fTime += s;
    else if (fTime > 0.5f)
        fTime = std::max(0.5f, fTime - s);
    else if (fTime < 0.5f)
        fTime = std::min(0.5f, fTime + s);
    return std::clamp(fTime, 0.0f, 1.0f);
}

// The lean is set before the base update. Either bit is enough here, whereas Start creates the
// actor's own overlay for the passenger bit alone.
void Talmor_Move_VehiclePassengerIdle::UpdateMoveData(f32 fFrameTime)
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor && (pxActor->GetVehiclePassengerFlags() & (uLEAN_PASSENGER_BIT | uLEAN_CAR_BIT)))
        UpdateLean();
    Talmor_Move::UpdateMoveData(fFrameTime);
}

// Steps the existing overlay, or creates one from the vehicle's blueprint if none is found. The
// lookup is by hash on each update, so an overlay that has disappeared is replaced. The step is
// scaled by the game time scale: at scale 0 the pose stands still.
void Talmor_Move_VehiclePassengerIdle::UpdateLean()
{
    Kelto_Animation* pxAnimation = HandlerAnimation(GetActor());
    Talmor_ClientEntity_Vehicle* pxVehicle = FindVehicle();
    if (!pxAnimation || !pxVehicle)
        return;
    if (Kelto_AnimationController_Animation* pxOverlay = FindController(pxAnimation, m_uOverlayHash))
    {
        pxOverlay->SetParametricTime(
            StepLean(pxOverlay->GetParametricTimer(), pxVehicle->GetLeanValue(), Kelto_Timers::GetGameTimeScale()), false);
        return;
    }
    const Kelto_Blueprint* pxBlueprint = pxVehicle->GetBlueprint();
    const u32 uOverlay = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uOVERLAY_PARAMETER, 0) : 0;
    if (uOverlay == 0)
        return;
    // A new overlay stays at 0.5 for this update; its first step towards the lean comes with the
    // next one.
    m_uOverlayHash = CreateOverlay(*pxAnimation, uOverlay, uVEHICLE_OVERLAY_FLAGS);
    PutWeaponAway();
}

// Shared end for Finish and Abort. The overlay was created beside the move's own animation, so it
// is destroyed here by hash. The lookup before it covers an overlay that is already gone, and the
// hash is cleared so that a second call does nothing to it.
void Talmor_Move_VehiclePassengerIdle::EndIdle()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_NONE);
    Talmor_Move::Finish();
    Kelto_Animation* pxAnimation = HandlerAnimation(pxActor);
    if (pxAnimation && m_uOverlayHash != 0 && pxAnimation->GetControllerAnimation(m_uOverlayHash))
        pxAnimation->DestroyController(m_uOverlayHash);
    m_uOverlayHash = 0;
}

// A dismount replacing the seat aborts the idle: it ends as a finish does, so that the lean goes with it.
void Talmor_Move_VehiclePassengerIdle::Abort() { EndIdle(); }

void Talmor_Move_VehiclePassengerIdle::Finish() { EndIdle(); }

// ---------------------------------------------------------------------------
// Dismount

Talmor_Move_VehiclePassengerDismount::Talmor_Move_VehiclePassengerDismount(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehiclePassenger(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_VehiclePassengerDismount")),
      m_bDrawWeaponAtTag(true)
{
}

// Start does not clear the request; the stand and the side jump test the same one and step back
// while it is set.
bool Talmor_Move_VehiclePassengerDismount::CanStart()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    return pxActor && pxActor->IsDismountRequested();
}

bool Talmor_Move_VehiclePassengerDismount::Start(const Kelto_Message_MoveStart* pxRequest)
{
    if (!RecordIsUsable(pxRequest))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // Update sets this flag again when the weapon is drawn, so a second run of the same object has
    // to clear it once more.
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_RELAXED_IDLE;
    m_bDrawWeaponAtTag = true;
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    ForgetAnimation();
    ResetTracks();
    const u32 uAnim = pxActor ? pxActor->GetDismountAnimationHash() : 0;
    if (uAnim != 0)
    {
        OwnAnimationSetup(uAnim);
        SetTween(0.1f, 0.1f, false);
        SetPositionControl(2);
    }
    // The target is the orientation the actor has at this moment, so the track does not turn it
    // towards a marker as the walk and the jump do.
    if (pxActor)
        OrientationTrack(pxActor->GetOrientation(), 1, 0.2f);
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_WEAPON;
    const Kelto_Blueprint* pxBlueprint = pxActor ? pxActor->GetBlueprint() : nullptr;
    // The actor's blueprint can turn the drawing off, and without a blueprint or a value it is on.
    // When off, neither the tag nor Finish draws the weapon, and the relaxed idle stays disallowed
    // as well.
    m_bDrawWeaponAtTag = pxBlueprint ? pxBlueprint->GetBlueprintValueBool(uDRAW_WEAPON_PARAMETER, true) : true;
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_VehiclePassengerDismount::Update()
{
    RigOff();
    if (m_bDrawWeaponAtTag && AnimationReportsTakeWeaponOut())
    {
        m_uMoveFlags |= TALMOR_MOVEFLAG_ALLOW_RELAXED_IDLE;
        TakeWeaponOut();
    }
    return Talmor_Move::Update();
}

// The buffer is attached again before anything else. The weapon is drawn here only if it is still
// stowed, which covers an animation that ended without its tag being seen.
void Talmor_Move_VehiclePassengerDismount::Finish()
{
    RigOn();
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (m_bDrawWeaponAtTag && pxActor && pxActor->IsWeaponStowed())
        TakeWeaponOut();
    Talmor_Move::Finish();
}

// ---------------------------------------------------------------------------
// Stand, walk and jump: the way out over the rear of a truck

Talmor_Move_VehiclePassengerDismountStand::Talmor_Move_VehiclePassengerDismountStand(
    Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehiclePassenger(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_VehiclePassengerDismountStand"))
{
}

// The idle's next moves are kept by identifier, not in the order they were added: each dismount yields to
// the ones before it (plain, back, side) so that the first asked for wins however they are searched.
bool Talmor_Move_VehiclePassengerDismountStand::CanStart()
{
    // With the plain and the rear dismount both requested, this returns false and the plain one
    // starts. With the rear and the side requested, this returns true and the side jump is the one
    // that refuses.
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    return pxActor && pxActor->IsTrooperDismountBack() && !pxActor->IsDismountRequested();
}

// First part of the way out over the rear. It turns to no marker and sets no position track: the
// orientation track's target is the actor's present orientation.
bool Talmor_Move_VehiclePassengerDismountStand::Start(const Kelto_Message_MoveStart* pxRequest)
{
    if (!RecordIsUsable(pxRequest))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    ForgetAnimation();
    ResetTracks();
    const u32 uAnim = pxActor ? pxActor->GetTrooperDismountValue(DISMOUNT_STAND) : 0;
    if (uAnim != 0)
    {
        OwnAnimationSetup(uAnim);
        SetTween(0.1f, 0.1f, true);
        SetPositionControl(2);
    }
    if (pxActor)
        OrientationTrack(pxActor->GetOrientation(), 1, 0.2f);
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_WEAPON;
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_VehiclePassengerDismountStand::Update()
{
    RigOff();
    return Talmor_Move::Update();
}

Talmor_Move_VehiclePassengerDismountWalk::Talmor_Move_VehiclePassengerDismountWalk(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehiclePassenger(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_VehiclePassengerDismountWalk")),
      m_xTargetPosition(0.0f, 0.0f, 0.0f)
{
}

// Second part of the way out: walks to a marker on the vehicle. Without an actor, a vehicle or the
// marker no tracks are created, and IsFinished then ends the walk at once instead of looping
// forever.
bool Talmor_Move_VehiclePassengerDismountWalk::Start(const Kelto_Message_MoveStart* pxRequest)
{
    if (!RecordIsUsable(pxRequest))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    ForgetAnimation();
    ResetTracks();
    SetLooping(false);
    const u32 uAnim = pxActor ? pxActor->GetTrooperDismountValue(DISMOUNT_WALK) : 0;
    if (uAnim != 0)
    {
        OwnAnimationSetup(uAnim);
        SetTween(0.1f, 0.1f, false);
        SetPositionControl(2);
        SetWaitForAnimation(false);
        // The walk cycle loops; the tracks decide when the walk is over.
        SetLooping(true);
    }
    Talmor_ClientEntity_Vehicle* pxVehicle = FindVehicle();
    Kelto_Vector_3 xMarker(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xMarkerOrientation;
    const u32 uMarker = pxActor ? pxActor->GetTrooperDismountValue(DISMOUNT_WALK_MARKER) : 0;
    if (pxActor && pxVehicle && pxVehicle->GetMarkerTransform(uMarker, &xMarker, &xMarkerOrientation))
    {
        OrientationTrack(xMarkerOrientation, 0, 0.25f);
        // The duration follows from the distance, so the walking speed stays the same: a marker
        // twice as far takes twice as long, and an actor already on it gets a duration of 0. The
        // turn always takes a quarter of a second.
        const f32 d = (xMarker - pxActor->GetPosition()).Magnitude();
        PositionTrack(xMarker, 0, d / fWALK_SPEED);
        m_xTargetPosition = xMarker;
    }
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_WEAPON;
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_VehiclePassengerDismountWalk::Update()
{
    RigOff();
    return Talmor_Move::Update();
}

// The animation loops and so gives no end of its own. The walk is over when both tracks are
// finished, that is, when the slower of turn and walk is done: a walk of 2 seconds outlasts the
// 0.25 second turn. A track that does not exist does not hold it back, and a move already flagged
// as ended is finished whatever its tracks say.
bool Talmor_Move_VehiclePassengerDismountWalk::IsFinished()
{
    if (HasFlags(KELTO_MOVEFLAG_ENDED))
        return true;
    const Kelto_MoveData* apxTracks[2] = {GetOrientationInterpolationData(), GetPositionInterpolationData()};
    for (const Kelto_MoveData* pxTrack : apxTracks)
        if (pxTrack && pxTrack->GetState() != Kelto_MoveData::STATE_FINISHED)
            return false;
    return true;
}

Talmor_Move_VehiclePassengerDismountJump::Talmor_Move_VehiclePassengerDismountJump(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehiclePassenger(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_VehiclePassengerDismountJump"))
{
}

// Third part of the way out. The body turns to the landing marker's orientation while its position
// is held at the place where the walk ended. The marker's own position is not used here; the
// landing moves to it.
bool Talmor_Move_VehiclePassengerDismountJump::Start(const Kelto_Message_MoveStart* pxRequest)
{
    if (!RecordIsUsable(pxRequest))
        return false;
    // Where the walk's last step put the trooper. Still linked to the vehicle, the actor reports its
    // place in the vehicle animation's last drawn frame, a step behind (the longer the frame, the
    // further), and a move's start takes that place.
    const Kelto_AVector3 xWalked = m_pxMovementSystem->GetPosition();
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    ForgetAnimation();
    ResetTracks();
    const u32 uAnim = pxActor ? pxActor->GetTrooperDismountValue(DISMOUNT_JUMP) : 0;
    if (uAnim != 0)
    {
        OwnAnimationSetup(uAnim);
        SetTween(0.2f, 0.1f, false);
        SetPositionControl(2);
    }
    // This test also covers a missing actor, since FindVehicle returns null without one. The code
    // below may therefore use pxActor unchecked, which holds only as long as the test stays above
    // it.
    Talmor_ClientEntity_Vehicle* pxVehicle = FindVehicle();
    if (!pxVehicle)
        return false;
    Kelto_Vector_3 xMarker(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xMarkerOrientation;
    if (pxVehicle->GetMarkerTransform(pxActor->GetTrooperDismountValue(DISMOUNT_LAND_MARKER), &xMarker,
                                      &xMarkerOrientation))
    {
        OrientationTrack(xMarkerOrientation, 0, 0.2f);
        PositionTrack(Kelto_Vector_3(xWalked.x, xWalked.y, xWalked.z), 1, 0.2f);
    }
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_WEAPON;
    // The base start has to run before the position is put back, because it overwrites the
    // position with the actor's reported one. Initial and final value of the track then both equal
    // xWalked, so the interpolation yields the same place throughout.
    if (!Talmor_Move::Start(pxRequest))
        return false;
    // Held from and to where the walk ended.
    if (m_pxPositionInterpolation)
    {
        m_pxMovementSystem->SetPosition(xWalked);
        m_pxPositionInterpolation->SetInitial(xWalked);
    }
    return true;
}

Kelto_Move* Talmor_Move_VehiclePassengerDismountJump::Update()
{
    RigOff();
    return Talmor_Move::Update();
}

// ---------------------------------------------------------------------------
// Landings

Talmor_Move_VehiclePassengerDismountLand::Talmor_Move_VehiclePassengerDismountLand(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehiclePassengerDismountLand(pxMovementSystem,
                                               Talmor_GetMoveID("Talmor_Move_VehiclePassengerDismountLand"))
{
}

// Both landings are built through this constructor, so the side landing gets the same position
// flags and differs only in its identifier and its Start.
Talmor_Move_VehiclePassengerDismountLand::Talmor_Move_VehiclePassengerDismountLand(Kelto_Movement_System* pxMovementSystem,
                                                                                   u32 uHash)
    : Talmor_Move_VehiclePassenger(pxMovementSystem, uHash)
{
    m_uMoveFlags |= TALMOR_MOVEFLAG_KEEP_POSITION | TALMOR_MOVEFLAG_PLACE_BODY_AT_END;
}

bool Talmor_Move_VehiclePassengerDismountLand::Start(const Kelto_Message_MoveStart* pxRequest)
{
    return StartLanding(pxRequest, true);
}

// Common start of both landings. With bFromVehicle the vehicle must still be found, and the body
// is moved to the landing marker in 0.2 seconds if the marker exists. The side landing passes
// false: it needs no vehicle and sets no position track.
bool Talmor_Move_VehiclePassengerDismountLand::StartLanding(const Kelto_Message_MoveStart* pxRequest, bool bFromVehicle)
{
    if (!RecordIsUsable(pxRequest))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_RELAXED_IDLE;
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    ForgetAnimation();
    ResetTracks();
    const u32 uAnim = pxActor ? pxActor->GetTrooperDismountValue(DISMOUNT_LAND) : 0;
    if (uAnim != 0)
    {
        OwnAnimationSetup(uAnim);
        SetTween(0.1f, 0.2f, true);
    }
    if (bFromVehicle)
    {
        // Finding the vehicle also proves that the actor exists, which the marker lookup below
        // depends on.
        Talmor_ClientEntity_Vehicle* pxVehicle = FindVehicle();
        if (!pxVehicle)
            return false;
        Kelto_Vector_3 xMarker(0.0f, 0.0f, 0.0f);
        if (pxVehicle->GetMarkerTransform(pxActor->GetTrooperDismountValue(DISMOUNT_LAND_MARKER), &xMarker, nullptr))
            PositionTrack(xMarker, 2, 0.2f);
    }
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_WEAPON;
    return Talmor_Move::Start(pxRequest);
}

// As in the plain dismount, the tag draws the weapon and allows the relaxed idle again. There is
// no blueprint switch here: a landing draws in any case, at the tag or at the latest in Finish.
Kelto_Move* Talmor_Move_VehiclePassengerDismountLand::Update()
{
    RigOff();
    if (AnimationReportsTakeWeaponOut())
    {
        m_uMoveFlags |= TALMOR_MOVEFLAG_ALLOW_RELAXED_IDLE;
        TakeWeaponOut();
    }
    return Talmor_Move::Update();
}

// Last step of the way out. The buffer that the earlier moves left detached is attached again
// here, for the side landing too, which inherits this method.
void Talmor_Move_VehiclePassengerDismountLand::Finish()
{
    RigOn();
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor && pxActor->IsWeaponStowed())
        TakeWeaponOut();
    Talmor_Move::Finish();
}

Talmor_Move_VehiclePassengerDismountLandSide::Talmor_Move_VehiclePassengerDismountLandSide(
    Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehiclePassengerDismountLand(pxMovementSystem,
                                               Talmor_GetMoveID("Talmor_Move_VehiclePassengerDismountLandSide"))
{
}

bool Talmor_Move_VehiclePassengerDismountLandSide::Start(const Kelto_Message_MoveStart* pxRequest)
{
    return StartLanding(pxRequest, false);
}

// ---------------------------------------------------------------------------
// Jump off the side

Talmor_Move_VehiclePassengerDismountJumpSide::Talmor_Move_VehiclePassengerDismountJumpSide(
    Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehiclePassenger(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_VehiclePassengerDismountJumpSide"))
{
}

// Last in the order of the dismounts: it starts only if neither the plain nor the rear one is
// requested.
bool Talmor_Move_VehiclePassengerDismountJumpSide::CanStart()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    return pxActor && pxActor->IsTrooperDismountSide() && !pxActor->IsDismountRequested() &&
           !pxActor->IsTrooperDismountBack();
}

bool Talmor_Move_VehiclePassengerDismountJumpSide::Start(const Kelto_Message_MoveStart* pxRequest)
{
    if (!RecordIsUsable(pxRequest))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    ForgetAnimation();
    ResetTracks();
    const u32 uAnim = pxActor ? pxActor->GetTrooperDismountValue(DISMOUNT_JUMP_SIDE) : 0;
    if (uAnim != 0)
    {
        OwnAnimationSetup(uAnim);
        SetTween(0.2f, 0.1f, false);
        SetPositionControl(2);
    }
    // The vehicle itself is not used further, but the test guards the two tracks below, which use
    // pxActor without a null test.
    if (!FindVehicle())
        return false;
    // Both targets are the actor's own values at the start, not those of a marker, as the side
    // jump has no marker to aim for.
    OrientationTrack(pxActor->GetOrientation(), 1, 0.2f);
    PositionTrack(pxActor->GetPosition(), 1, 0.2f);
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_WEAPON;
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_VehiclePassengerDismountJumpSide::Update()
{
    RigOff();
    return Talmor_Move::Update();
}

// ---------------------------------------------------------------------------
// Tank commander

Talmor_Move_TankCommander::Talmor_Move_TankCommander(Kelto_Movement_System* pxMovementSystem, u32 uHash, Stage eStage)
    : Talmor_Move(pxMovementSystem, uHash), m_eStage(eStage)
{
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_RELAXED_IDLE;
    if (eStage == STAGE_EMERGED_IDLE)
        m_uMoveFlags |= TALMOR_MOVEFLAG_ALLOW_FIDGETS;
}

// Only the two transitions wait for a request. The idles return true unconditionally, so they can
// follow as soon as a transition is over.
bool Talmor_Move_TankCommander::CanStart()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (m_eStage == STAGE_EMERGE)
        return pxActor && pxActor->IsCommanderEmergeRequested();
    if (m_eStage == STAGE_UNEMERGE)
        return pxActor && pxActor->IsCommanderUnemergeRequested();
    return true;
}

bool Talmor_Move_TankCommander::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // The same size rule as RecordIsUsable, written out because this class derives from
    // Talmor_Move directly and not from the passenger base.
    if (pxRequest && pxRequest->m_pucPayload && pxRequest->m_uPayloadSize < Kelto_Message_MoveStart::uSIZE)
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    if (pxActor)
    {
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
        // The request is used up by the start. Left set, it would let the same transition start
        // again the next time the cycle comes round.
        if (m_eStage == STAGE_EMERGE)
            pxActor->SetCommanderEmergeRequested(false);
        else if (m_eStage == STAGE_UNEMERGE)
            pxActor->SetCommanderUnemergeRequested(false);
    }
    if (m_pxAnimationMoveData)
        m_pxAnimationMoveData->SetAnimHash(0);
    const bool bHolds = m_eStage == STAGE_IDLE || m_eStage == STAGE_EMERGED_IDLE;
    SetLooping(false);
    SetAlwaysCheckNextMoves(false);
    // The stage itself selects the animation. Without one the move still starts, but an idle then
    // neither loops nor looks for its next move on every update.
    const u32 uAnim = pxActor ? pxActor->GetTankCommanderAnim(m_eStage) : 0;
    if (uAnim != 0)
    {
        SetAnimHash(uAnim);
        SetHoldAtEnd(true);
        SetTween(0.0f, 0.0f, false);
        SetPlayInStatesGroup(true);
        if (bHolds)
        {
            // Held until the next stage of the cycle may start, which every update looks for.
            SetLooping(true);
            SetAlwaysCheckNextMoves(true);
        }
        if (m_eStage == STAGE_IDLE)
            PutWeaponAway();
    }
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr)
    {
        pxHandler->StopAllFlinches(false);
        pxHandler->DetachAnimationBuffer();
    }
    return Talmor_Move::Start(pxRequest);
}

// The tank is told only when a transition finishes, so during the movement it keeps its earlier
// state: emerging counts from its end, and so does going back down. The tank is found through the
// actor's parent GUID, and nothing is sent if there is no parent or the parent is not found as a
// tank.
void Talmor_Move_TankCommander::Finish()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_NONE);
    if (pxActor && (m_eStage == STAGE_EMERGE || m_eStage == STAGE_UNEMERGE) &&
        pxActor->GetParentGuid() != KELTO_GUID_UNREGISTERED)
    {
        // The tank lets direction-checked damage reach its crew only while the commander stands out.
        if (Talmor_ServerVehicle_Tank* pxTank = Talmor_ServerVehicle_Tank::FindByGUID(pxActor->GetParentGuid()))
            pxTank->SetCommanderEmerged(m_eStage == STAGE_EMERGE);
    }
    Talmor_Move::Finish();
}

Talmor_Move_TankCommanderIdle::Talmor_Move_TankCommanderIdle(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_TankCommander(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_TankCommanderIdle"), STAGE_IDLE)
{
}

Talmor_Move_TankCommanderEmerge::Talmor_Move_TankCommanderEmerge(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_TankCommander(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_TankCommanderEmerge"), STAGE_EMERGE)
{
}

Talmor_Move_TankCommanderEmergedIdle::Talmor_Move_TankCommanderEmergedIdle(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_TankCommander(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_TankCommanderEmergedIdle"),
                                STAGE_EMERGED_IDLE)
{
}

Talmor_Move_TankCommanderUnemerge::Talmor_Move_TankCommanderUnemerge(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_TankCommander(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_TankCommanderUnemerge"),
                                STAGE_UNEMERGE)
{
}

// ---------------------------------------------------------------------------
// Vehicle deaths

Talmor_Move_VehicleDeathBase::Talmor_Move_VehicleDeathBase(Kelto_Movement_System* pxMovementSystem, u32 uHash,
                                                           u32 uRecordSize, f32 fTweenIn)
    : Talmor_Move(pxMovementSystem, uHash), m_uRecordSize(uRecordSize), m_fTweenIn(fTweenIn)
{
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_RELAXED_IDLE;
}

// Has three outcomes. No payload gives true with rbHasRecord false, a payload that is too short
// gives false with a report, and a full one gives true with the words filled in. The outputs are
// zeroed first, so they are defined in all three cases. Callers must test both the result and the
// flag before using the words.
bool Talmor_Move_VehicleDeathBase::ReadWords(const Kelto_Message_MoveStart* pxRequest, bool& rbHasRecord,
                                             u32& ruAnimation, u32& ruIdle)
{
    rbHasRecord = false;
    ruAnimation = 0;
    ruIdle = 0;
    if (!pxRequest || !pxRequest->m_pucPayload)
        return true;
    if (pxRequest->m_uPayloadSize < m_uRecordSize)
    {
        // Read as a start without a record: the words are not there to be read.
        TALMOR_MOVESTART_REFUSEDF(pxRequest, DeathRecordReports(), "%s start of %u bytes has no room for its animations (%u needed)",
                                  GetName(), pxRequest->m_uPayloadSize, m_uRecordSize);
        return false;
    }
    rbHasRecord = true;
    ruAnimation = LoadU32(pxRequest->m_pucPayload + uOFFSET_ANIMATION);
    // The idle word is read only if this move's record size reaches past its four bytes. The test
    // uses m_uRecordSize and not the payload's size, so a longer payload does not make a short
    // record type yield an idle.
    if (m_uRecordSize >= uOFFSET_IDLE_ANIMATION + 4)
        ruIdle = LoadU32(pxRequest->m_pucPayload + uOFFSET_IDLE_ANIMATION);
    return true;
}

// Common start for the deaths and their idles. Hash 0 leaves the move without an animation,
// because the old hash is cleared first. The animation is held at its end and not looped, so the
// last pose stays. The buffer is detached here, and nothing in these classes attaches it again.
bool Talmor_Move_VehicleDeathBase::StartDeath(const Kelto_Message_MoveStart* pxRequest, u32 uAnimHash)
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    if (m_pxAnimationMoveData)
        m_pxAnimationMoveData->SetAnimHash(0);
    if (uAnimHash != 0)
    {
        SetAnimHash(uAnimHash);
        SetHoldAtEnd(true);
        SetLooping(false);
        SetTween(m_fTweenIn, 0.0f, false);
        SetPlayInStatesGroup(true);
    }
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr)
    {
        pxHandler->StopAllFlinches(false);
        pxHandler->DetachAnimationBuffer();
    }
    return Talmor_Move::Start(pxRequest);
}

Talmor_Move_VehicleDeathIdle::Talmor_Move_VehicleDeathIdle(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehicleDeathBase(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_VehicleDeathIdle"), 64, 0.0f),
      m_uIdleAnimationHash(0)
{
}

bool Talmor_Move_VehicleDeathIdle::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // Chained after the death, with the idle the death handed over.
    return StartDeath(pxRequest, m_uIdleAnimationHash);
}

Talmor_Move_VehicleDeath::Talmor_Move_VehicleDeath(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehicleDeathBase(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_VehicleDeath"), 68, 0.2f)
{
}

// Without a usable record the death still starts, only without an animation: it goes to
// Talmor_Move::Start directly and skips the aim and buffer setup of StartDeath. This is why the
// hash is cleared here as well as there.
bool Talmor_Move_VehicleDeath::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // A start without its words plays no animation of an earlier one.
    if (m_pxAnimationMoveData)
        m_pxAnimationMoveData->SetAnimHash(0);
    bool bHasRecord = false;
    u32 uAnimation = 0;
    u32 uIdle = 0;
    if (!ReadWords(pxRequest, bHasRecord, uAnimation, uIdle) || !bHasRecord)
        return Talmor_Move::Start(pxRequest);
    const u32 uIdleMove = Talmor_GetMoveID("Talmor_Move_VehicleDeathIdle");
    // The idle hash has to be handed over now, since the idle move reads no record when it
    // follows. This is done only if the idle is among this move's next moves. A hash of 0 is
    // passed on too, so that the idle does not keep the animation of an earlier death.
    if (HasNextMove(uIdleMove))
        if (Talmor_Move_VehicleDeathIdle* pxIdle =
                dynamic_cast<Talmor_Move_VehicleDeathIdle*>(m_pxMovementSystem->FindMove(uIdleMove)))
            pxIdle->SetIdleAnimationHash(uIdle);
    return StartDeath(pxRequest, uAnimation);
}

Talmor_Move_VehicleDeathIdleFromCheckPoint::Talmor_Move_VehicleDeathIdleFromCheckPoint(
    Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehicleDeathBase(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_VehicleDeathIdleFromCheckPoint"), 64,
                                   0.0f)
{
}

// Reads its animation from its own record, unlike the idle that follows a death, so it can be
// started without a death before it. It hands nothing on, and uIdle only fills the parameter of
// ReadWords.
bool Talmor_Move_VehicleDeathIdleFromCheckPoint::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // A start without its words plays no animation of an earlier one.
    if (m_pxAnimationMoveData)
        m_pxAnimationMoveData->SetAnimHash(0);
    bool bHasRecord = false;
    u32 uAnimation = 0;
    u32 uIdle = 0;
    if (!ReadWords(pxRequest, bHasRecord, uAnimation, uIdle) || !bHasRecord)
        return Talmor_Move::Start(pxRequest);
    return StartDeath(pxRequest, uAnimation);
}

Talmor_Move_VehicleDeathSpecial::Talmor_Move_VehicleDeathSpecial(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_VehicleDeathBase(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_VehicleDeathSpecial"), 64, 0.2f)
{
}

// Starts like the ordinary death but passes no idle on, because this one ends in a ragdoll.
bool Talmor_Move_VehicleDeathSpecial::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // A start without its words plays no animation of an earlier one.
    if (m_pxAnimationMoveData)
        m_pxAnimationMoveData->SetAnimHash(0);
    bool bHasRecord = false;
    u32 uAnimation = 0;
    u32 uIdle = 0;
    if (!ReadWords(pxRequest, bHasRecord, uAnimation, uIdle) || !bHasRecord)
        return Talmor_Move::Start(pxRequest);
    return StartDeath(pxRequest, uAnimation);
}

// The move is finished first and the ragdoll started after it, from the actor's position and
// orientation at that point. An actor without an animation handler just finishes.
void Talmor_Move_VehicleDeathSpecial::Finish()
{
    Talmor_Move::Finish();
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr)
        pxHandler->StartRagdoll(pxActor->GetPosition(), pxActor->GetOrientation());
}
