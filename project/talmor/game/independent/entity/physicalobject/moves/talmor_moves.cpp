/*
 * Implements the moves an actor plays: stance changes, falls, climbs, transitions and moves to a
 * given place. A concrete Start reads its record, picks an animation and sets up the tracks, then
 * reaches Talmor_Move::Start, which hooks the tracks into the engine move, takes control of the
 * body and sends the aim request. While it runs, Update latches the animation's break window,
 * UpdateMoveData turns it into a break request and IsFinished reports that. Finish and Abort give
 * the aim and the body back. Move objects are reused, so a start must reset what an earlier run
 * left behind.
 */
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/animation/talmor_animationevent_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"

namespace
{
// Holds the one input object shared by all moves. It is null until set, and callers must allow for
// that, for instance where no local player exists.
Talmor_Move_LocalPlayerInput*& LocalPlayerInput()
{
    static Talmor_Move_LocalPlayerInput* s_pxInput = nullptr;
    return s_pxInput;
}

// The camera counterpart of the input holder; also null until set.
Talmor_Move_LocalPlayerCamera*& LocalPlayerCamera()
{
    static Talmor_Move_LocalPlayerCamera* s_pxCamera = nullptr;
    return s_pxCamera;
}

const f32 fDEFAULT_AIM_LIMIT = 1.04719755f; // 60 degrees
const f32 fEXIT_SPEED_1 = 1.25f;
const f32 fEXIT_SPEED_2 = 2.0f;
const f32 fEXIT_SPEED_3 = 6.0f;
} // namespace

// Stores the pointer without taking ownership: nothing here deletes the object, so it must be
// replaced or cleared before it goes away.
void Talmor_Move::SetLocalPlayerInput(Talmor_Move_LocalPlayerInput* pxInput)
{
    LocalPlayerInput() = pxInput;
}

Talmor_Move_LocalPlayerInput* Talmor_Move::GetLocalPlayerInput()
{
    return LocalPlayerInput();
}

// The same rule as for the input: the camera stays the caller's and must outlive its registration
// here.
void Talmor_Move::SetLocalPlayerCamera(Talmor_Move_LocalPlayerCamera* pxCamera)
{
    LocalPlayerCamera() = pxCamera;
}

Talmor_Move_LocalPlayerCamera* Talmor_Move::GetLocalPlayerCamera()
{
    return LocalPlayerCamera();
}

// A move starts with no tracks. They are made on first need, so a move without an animation or an
// interpolation carries none.
Talmor_Move::Talmor_Move(Kelto_Movement_System* pxMovementSystem, u32 uHash)
    : Kelto_Move(pxMovementSystem, uHash), m_pxAnimationMoveData(nullptr), m_uAimMode(AIMDIRMODE_FOLLOW_BODY),
      m_xAimDirection(0.0f, 0.0f, 0.0f), m_fAimLimit(fDEFAULT_AIM_LIMIT), m_pxPositionInterpolation(nullptr),
      m_pxOrientationInterpolation(nullptr), m_eMoveKind(0), m_eMovementState(TALMOR_MOVEMENTSTATE_NONE),
      m_uExitSpeed(0), m_uMoveFlags(TALMOR_MOVEFLAG_ALLOW_RELAXED_IDLE), m_bEnsureAnimationFinishesCalled(false)
{
}

Talmor_Move::~Talmor_Move()
{
    // The engine part may still point at the tracks; they go with the move.
    m_pxAnimationData = nullptr;
    // Cleared before the deletes below, so that the engine's destructor, which runs after this
    // one, finds no pointers to deleted tracks.
    m_pxPositionInterpolationData = nullptr;
    m_pxOrientationInterpolationData = nullptr;
    delete m_pxAnimationMoveData;
    delete m_pxPositionInterpolation;
    delete m_pxOrientationInterpolation;
}

// Null when the move runs in a movement system that is not the game's, or in none; callers must
// test the result.
Talmor_ClientEntity_Actor* Talmor_Move::GetActor() const
{
    const Talmor_Movement_System* pxSystem = dynamic_cast<const Talmor_Movement_System*>(m_pxMovementSystem);
    return pxSystem ? pxSystem->GetActor() : nullptr;
}

// Makes the animation track on first use and returns the same one afterwards. The hash counts only
// at that creation, which is why SetAnimHash also sets it on the result. The track keeps the actor
// found at creation.
Talmor_MoveData_Animation& Talmor_Move::AnimationMoveData(u32 uAnimHash)
{
    if (!m_pxAnimationMoveData)
        m_pxAnimationMoveData =
            KELTO_NEW Talmor_MoveData_Animation(GetActor(), uAnimHash, 0, uDEFAULT_ANIM_PRIORITY, 0);
    return *m_pxAnimationMoveData;
}

void Talmor_Move::SetAnimHash(u32 uAnimHash)
{
    AnimationMoveData(uAnimHash).SetAnimHash(uAnimHash);
}
void Talmor_Move::AddAnimFlags(u32 uFlags) { AnimationMoveData().AddControllerFlags(uFlags); }
void Talmor_Move::ClearAnimFlags(u32 uFlags) { AnimationMoveData().ClearControllerFlags(uFlags); }
void Talmor_Move::SetAnimPriority(u32 uPriority) { AnimationMoveData().SetPriority(static_cast<s32>(uPriority)); }
void Talmor_Move::SetAnimGroupHash(u32 uGroupHash) { AnimationMoveData().SetGroupHash(uGroupHash); }
void Talmor_Move::SetWaitForAnimation(bool bWait) { AnimationMoveData().SetWaitForAnimation(bWait); }
void Talmor_Move::SetHoldAtEnd(bool bHold) { AnimationMoveData().SetHoldAtEnd(bHold); }
void Talmor_Move::SetTween(f32 fTweenIn, f32 fTweenOut, bool bEarly)
{
    AnimationMoveData().SetTween(fTweenIn, fTweenOut, bEarly);
}
void Talmor_Move::SetAnimTimeRange(f32 fStart, f32 fEnd) { AnimationMoveData().SetTimeRange(fStart, fEnd); }
void Talmor_Move::SetPlayInStatesGroup(bool bSet) { AnimationMoveData().SetPlayInStatesGroup(bSet); }
void Talmor_Move::SetAnimOption3(bool bSet) { AnimationMoveData().SetOption3(bSet); }
void Talmor_Move::SetAnimOption4(bool bSet) { AnimationMoveData().SetOption4(bSet); }

// Length of the configured animation, 0 when there is no track or the owner lacks the animation.
// The concrete starts call it before Talmor_Move::Start to size their interpolations, so it has to
// work before anything plays.
f32 Talmor_Move::GetAnimLength()
{
    if (!m_pxAnimationMoveData)
        return 0.0f;
    // Before the track plays it knows no animation instance: ask the owner's.
    if (m_pxAnimationMoveData->GetAnimation())
        return m_pxAnimationMoveData->GetLength();
    Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem ? m_pxMovementSystem->GetOwner() : nullptr;
    Kelto_MoveAnimation* pxAnimation = pxOwner ? pxOwner->GetMoveAnimation() : nullptr;
    const u32 uHash = m_pxAnimationMoveData->GetAnimHash();
    return (pxAnimation && pxAnimation->HasHierarchyAnim(uHash)) ? pxAnimation->GetHierarchyAnimLength(uHash) : 0.0f;
}

bool Talmor_Move::PlaysInStatesGroup() const
{
    return m_pxAnimationMoveData && m_pxAnimationMoveData->PlaysInStatesGroup();
}

const Talmor_Actor_AnimStateData* Talmor_Move::GetAnimStateEntry() const
{
    return m_pxAnimationMoveData ? m_pxAnimationMoveData->GetAnimStateEntry() : nullptr;
}

bool Talmor_Move::HasStartableNextMove()
{
    return FindStartableNextMove() != nullptr;
}

// ---------------------------------------------------------------------------
// Life cycle

void Talmor_Move::ReleaseMoveData()
{
    // The interpolation tracks are dropped after a run, and the starts make new ones when they
    // need them. The animation track is not deleted here: several constructors configure it once,
    // and that setup would be lost.
    Kelto_Move::ReleaseMoveData();
    delete m_pxPositionInterpolation;
    m_pxPositionInterpolation = nullptr;
    delete m_pxOrientationInterpolation;
    m_pxOrientationInterpolation = nullptr;
    m_bEnsureAnimationFinishesCalled = false;
}

// The common end of the concrete starts. The engine move goes first, and if it refuses, no track
// is hooked up and neither the body nor the aim is touched.
bool Talmor_Move::Start(const Kelto_Message_MoveStart* pxRequest)
{
    if (!Kelto_Move::Start(pxRequest))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem->GetOwner();
    // A track whose hash was set to 0 is left out, so a move can keep its track and still start
    // without an animation.
    if (m_pxAnimationMoveData && m_pxAnimationMoveData->HasAnimHash())
        SetAnimationData(m_pxAnimationMoveData);
    // The interpolation runs from where the owner stands now, whatever initial value the concrete
    // start gave. Position control 2 marks the move as the one placing the body, and other methods
    // here test for it.
    if (m_pxPositionInterpolation)
    {
        if (pxOwner)
            m_pxPositionInterpolation->SetInitial(Kelto_AVector3(pxOwner->GetPosition()));
        SetPositionInterpolationData(m_pxPositionInterpolation);
        SetPositionControl(2);
    }
    if (m_pxOrientationInterpolation)
    {
        if (pxOwner)
            m_pxOrientationInterpolation->SetInitial(pxOwner->GetOrientation());
        m_pxOrientationInterpolation->SetSingularityHintAxis(Kelto_AVector3(0.0f, -1.0f, 0.0f));
        SetOrientationInterpolationData(m_pxOrientationInterpolation);
        SetOrientationControl(1);
    }
    // Tested through the control value rather than the track, so a move that was given control 2
    // in another way also takes the body.
    if (GetPositionControl() == 2)
        EnableExternalControl();
    // The aim request goes out for actors that are not AI. Mode, direction and limit are read
    // here, so a concrete start that changes m_uAimMode must do so before this call.
    if (pxActor && !pxActor->IsAI())
    {
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, static_cast<s32>(m_uAimMode));
        pxActor->SetAimRequestDirection(AIMDIRREQ_MOVE, Kelto_AVector3(m_xAimDirection));
        pxActor->SetAimLimit(AIMDIRREQ_MOVE, AIM_DIRECTION_ALL, m_fAimLimit);
    }
    // The move object is reused. A break request left from the last run would make IsFinished true
    // at once, and an old window would let the player break out too early.
    m_uMoveFlags &= ~(TALMOR_MOVEFLAG_BREAK_WINDOW | TALMOR_MOVEFLAG_BREAK_REQUESTED | TALMOR_MOVEFLAG_FORCE_BREAK);
    return true;
}

// Starts the animation first, so that the controller whose tags are read can exist. The break
// window is latched: once its tag has been seen the flag stays until the next Start, even if the
// tag passes.
Kelto_Move* Talmor_Move::Update()
{
    StartAnimationData();
    if ((m_uMoveFlags & TALMOR_MOVEFLAG_BREAKABLE) && m_pxAnimationMoveData && m_pxAnimationMoveData->HasController() &&
        (m_pxAnimationMoveData->GetAnimation()->GetControllerActiveTags(m_pxAnimationMoveData->GetControllerHash()) &
         uTAG_BREAK_WINDOW))
        m_uMoveFlags |= TALMOR_MOVEFLAG_BREAK_WINDOW;
    return Kelto_Move::Update();
}

// Turns an open window into a break request when ShouldBreakOut agrees. FORCE_BREAK needs neither
// window nor consent. Subclasses that force a break set the flag before calling this, so it takes
// effect in the same update.
void Talmor_Move::UpdateMoveData(f32 fFrameTime)
{
    if ((m_uMoveFlags & TALMOR_MOVEFLAG_BREAKABLE) &&
        (m_uMoveFlags & (TALMOR_MOVEFLAG_BREAK_WINDOW | TALMOR_MOVEFLAG_FORCE_BREAK)))
    {
        if ((m_uMoveFlags & TALMOR_MOVEFLAG_FORCE_BREAK) || ShouldBreakOut(GetActor()))
            m_uMoveFlags |= TALMOR_MOVEFLAG_BREAK_REQUESTED;
    }
    Kelto_Move::UpdateMoveData(fFrameTime);
}

// A requested break ends the move ahead of its tracks. Without the BREAKABLE flag the request is
// ignored and the engine decides alone.
bool Talmor_Move::IsFinished()
{
    if ((m_uMoveFlags & TALMOR_MOVEFLAG_BREAKABLE) && (m_uMoveFlags & TALMOR_MOVEFLAG_BREAK_REQUESTED))
        return true;
    return Kelto_Move::IsFinished();
}

// By default the local player breaks out by pushing the movement input far enough. Other actors
// get false here. The squared length is compared with a squared limit, which saves a root.
bool Talmor_Move::ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor)
{
    Talmor_Move_LocalPlayerInput* pxInput = LocalPlayerInput();
    return pxActor && pxInput && pxInput->ControlsActor(pxActor->GetGuid()) &&
           pxInput->GetMovementInputSquared() >= fBREAK_INPUT_SQUARED;
}

// When the engine has started the animation, the root speed at its end time is sorted into four
// categories, later handed to the locomotion that follows. If the velocity cannot be read, the old
// category stays.
bool Talmor_Move::StartAnimationData()
{
    if (!Kelto_Move::StartAnimationData())
        return false;
    if (m_pxAnimationMoveData)
    {
        Kelto_AVector3 xVelocity(0.0f, 0.0f, 0.0f);
        if (m_pxAnimationMoveData->GetRootVelocity(m_pxAnimationMoveData->m_fEndTime, xVelocity))
        {
            // Horizontal speed alone counts, compared as squares. A speed of 1.5 gives 2.25,
            // between 1.5625 and 4, so category 1; a speed of 5 gives 25, below 36, so category 2.
            const f32 s = xVelocity.x * xVelocity.x + xVelocity.z * xVelocity.z;
            if (s < fEXIT_SPEED_1 * fEXIT_SPEED_1)
                m_uExitSpeed = 0;
            else if (s < fEXIT_SPEED_2 * fEXIT_SPEED_2)
                m_uExitSpeed = 1;
            else if (s < fEXIT_SPEED_3 * fEXIT_SPEED_3)
                m_uExitSpeed = 2;
            else
                m_uExitSpeed = 3;
        }
    }
    return true;
}

// Tells the direction and speed category in which the actor goes on after the move. The direction
// is the flat velocity at length 1; the category comes from the animation's end, not from this
// velocity.
bool Talmor_Move::GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory)
{
    const Kelto_AVector3& xVelocity = m_pxMovementSystem->GetVelocity();
    const Kelto_Vector_3 xFlat(xVelocity.x, 0.0f, xVelocity.z);
    const f32 fSquared = xFlat.x * xFlat.x + xFlat.z * xFlat.z;
    // Below a speed of 0.01 the direction would be noise and the division could fail, so the actor
    // counts as standing.
    if (fSquared < 0.0001f)
    {
        rxDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        ruSpeedCategory = 0;
        return true;
    }
    const f32 fLength = std::sqrt(fSquared);
    rxDirection = Kelto_Vector_3(xFlat.x / fLength, 0.0f, xFlat.z / fLength);
    ruSpeedCategory = m_uExitSpeed;
    return true;
}

void Talmor_Move::HandleAnimationTags(u32 /*uTags*/)
{
    // The actor passes the tags of its whole animation; only the move's own controller counts.
    if (!m_pxAnimationMoveData || !m_pxAnimationMoveData->HasController())
        return;
    const u32 uTags =
        m_pxAnimationMoveData->GetAnimation()->GetControllerActiveTags(m_pxAnimationMoveData->GetControllerHash());
    Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem->GetOwner();
    // The lowest four tag bits stand for the event flags 0 to 3. With tags 0x5, flags 0 and 2 are
    // triggered.
    for (u32 u = 0; u < 4; ++u)
        if (uTags & (1u << u))
            Talmor_AnimationEvent_System::TriggerFlag(pxOwner, u);
}

// Ends a move that ran its course. The actor's state is read first, then aim, pose, body and
// animation are released, and the engine's Finish comes last.
void Talmor_Move::Finish()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    const bool bDead = pxActor && pxActor->IsDead();
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_NONE);
    // A fresh random factor, so that actors leaving a move into the states group do not all settle
    // in the same relaxed pose.
    if (pxActor && PlaysInStatesGroup())
        if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
            pxHandler->SetRelaxedPoseFactor(Kelto_Random::GetFloat());
    if ((m_uMoveFlags & TALMOR_MOVEFLAG_PLACE_BODY_AT_END) && pxActor)
        if (Talmor_ClientActor_PhysicsHandler* pxHandler = pxActor->GetPhysicsObjectHandler())
        {
            // Puts the body where the move ended, with a time step of 0. It happens before
            // external control is released below, so the physics takes over from the final place.
            const Kelto_AVector3& xPosition = m_pxMovementSystem->GetPosition();
            pxHandler->CalculateMovementUsingOrientationAndPosition(
                0.0f, m_pxMovementSystem->GetOrientation(), Kelto_Vector_3(xPosition.x, xPosition.y, xPosition.z),
                !IsNotUpright());
        }
    // Asked once and used twice: a startable next move keeps the body under control and excuses a
    // held animation.
    const bool bNextReady = HasStartableNextMove();
    // Control is kept for a following move, unless this one placed the body itself; then it is
    // released in any case. A dead actor's body is left as it is.
    if ((!bNextReady || GetPositionControl() == 2) && !bDead)
        DisableExternalControl();
    // Reports a held animation that nobody will remove: no tween-out, no next move, no expected
    // follow-up, and TweenOutAnimationNow not called. A move that holds its animation must meet
    // one of these before it finishes.
    if (!bDead && m_pxAnimationMoveData && m_pxAnimationMoveData->IsHoldAtEnd() &&
        m_pxAnimationMoveData->m_fTweenOutDuration <= 0.0f && !bNextReady && !ExpectsFollowUpMove() &&
        !m_bEnsureAnimationFinishesCalled)
        KELTO_ASSERTF(false,
                      "m_bEnsureAnimationFinishesCalled: Finishing a move ( hash: 0x%08X, name: \"%s\" ) which leaves "
                      "its anim at end and does not tween it out, but there's no next move set\n, this could end up "
                      "leaving an anim hanging around with no handle to it's controller!!",
                      GetHash(), GetName());
    // A move broken off early still has animation left to play, so its end is brought forward.
    if ((m_uMoveFlags & TALMOR_MOVEFLAG_BREAKABLE) && (m_uMoveFlags & TALMOR_MOVEFLAG_BREAK_REQUESTED))
        ForceAnimationToEnd();
    Kelto_Move::Finish();
}

// Ends a move that is cut short. Unlike Finish it does not look for a next move, so body control
// goes back whenever this move placed the body and the actor lives.
void Talmor_Move::Abort()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    const bool bDead = pxActor && pxActor->IsDead();
    if (pxActor)
    {
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_NONE);
        if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
            pxHandler->SetRelaxedPoseFactor(Kelto_Random::GetFloat());
    }
    if (GetPositionControl() == 2 && !bDead)
        DisableExternalControl();
    // A dead actor, or one about to be destroyed, keeps its animation as it is; for the others a
    // breakable move fades out from here.
    if ((m_uMoveFlags & TALMOR_MOVEFLAG_BREAKABLE) && !bDead && !(pxActor && pxActor->IsMarkedForDestruction()))
        ForceAnimationToEnd();
    // A held animation without a tween-out would stay on the actor after the abort, so it is given
    // a short one and sent to its end.
    if (m_pxAnimationMoveData && m_pxAnimationMoveData->IsHoldAtEnd() && m_pxAnimationMoveData->m_fTweenOutDuration <= 0.0f)
        TweenOutAnimationNow(true);
    Kelto_Move::Abort();
}

// Moves the controller's end to now, plus the early tween-out if there is one. Does nothing when
// no controller exists.
void Talmor_Move::ForceAnimationToEnd()
{
    if (!m_pxAnimationMoveData || !m_pxAnimationMoveData->HasController())
        return;
    Kelto_MoveAnimation* pxAnimation = m_pxAnimationMoveData->GetAnimation();
    const u32 uController = m_pxAnimationMoveData->GetControllerHash();
    // Progress t is a fraction and D is in seconds, so e is the time already played. With t =
    // 0.25, D = 2 and an early tween-out of 0.3, e is 0.5 and the new end is (0.5 + 0.3) / 2 =
    // 0.4.
    const f32 t = pxAnimation->GetControllerParametricTime(uController);
    const f32 D = pxAnimation->GetControllerDuration(uController);
    const f32 e = t * D;
    const f32 o = m_pxAnimationMoveData->IsEarlyTweenOut() ? m_pxAnimationMoveData->m_fTweenOutDuration : 0.0f;
    // If the tween-out has already begun the end is near enough and stays. A looping move has no
    // such end, so its target is set in any case. With no early tween or no duration the target is
    // the current progress, which avoids a division by zero.
    if (D - o > e || HasFlags(KELTO_MOVEFLAG_LOOPING))
        pxAnimation->SetControllerTargetTimer(uController, (o == 0.0f || !(D > 0.0f)) ? t : (e + o) / D);
}

// Gives a held animation a tween-out it was not configured with. The flag set at the end records
// the call even if nothing had to be changed, and Finish accepts it in place of a next move.
void Talmor_Move::TweenOutAnimationNow(bool bRightAway)
{
    if (m_pxAnimationMoveData && m_pxAnimationMoveData->m_fTweenOutDuration <= 0.0f &&
        m_pxAnimationMoveData->IsHoldAtEnd())
    {
        Talmor_MoveData_Animation& rxData = *m_pxAnimationMoveData;
        const f32 fOldTweenOut = rxData.m_fTweenOutDuration;
        const bool bOldEarly = rxData.IsEarlyTweenOut();
        // The short early tween is put in the track just for this call. ForceAnimationToEnd reads
        // the track's tween-out and early switch, so it has to run before the old values are
        // restored below.
        rxData.SetTween(rxData.m_fTweenInDuration, fTWEEN_OUT_NOW, true);
        rxData.RefreshTweenDurations();
        if (bRightAway)
            ForceAnimationToEnd();
        // The track is used again by later starts, which must find the configured tween and not
        // this temporary one.
        rxData.SetTween(rxData.m_fTweenInDuration, fOldTweenOut, bOldEarly);
    }
    m_bEnsureAnimationFinishesCalled = true;
}

// ---------------------------------------------------------------------------
// Shared steps of the concrete starts

bool Talmor_Move::SetAnimationFromAnimationSet(u32 uAnimationKey)
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    const Kelto_Blueprint* pxBlueprint =
        pxActor ? Kelto_Blueprint_System::GetBlueprint(uANIMATION_SET_BLUEPRINT_TYPE, pxActor->GetAnimSetHash()) : nullptr;
    // A dead actor whose own set cannot be found falls back on a set for the dead; a living one
    // does not.
    if (!pxBlueprint && pxActor && pxActor->IsDead())
        pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uANIMATION_SET_BLUEPRINT_TYPE, uDEAD_ANIMATION_SET_BLUEPRINT);
    if (!pxBlueprint)
    {
        KELTO_ASSERT(false, "Unable to get Moves blueprint, move will not start");
        return false;
    }
    const u32 uAnimHash = pxBlueprint->GetBlueprintValueHash(uAnimationKey, 0);
    if (uAnimHash != 0)
    {
        SetAnimHash(uAnimHash);
        return true;
    }
    // The state's name is fetched just for the report. It stays "Unknown" without a handler.
    char szState[64] = "Unknown";
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr)
        pxHandler->GetStateName(szState, sizeof szState);
    KELTO_ASSERTF(false, "Move Anim not set in blueprint!\n Blueprint: %08X, State: %s", pxBlueprint->GetHashID(),
                  szState);
    return false;
}

// Builds the position and orientation tracks of a context move from its blueprint and start
// record. The animation must be set before this call, because the duration is derived from its
// length.
bool Talmor_Move::BuildTracksFromMoveBlueprint(const Talmor_MoveStartData* pxStartData)
{
    const Kelto_Blueprint* pxBlueprint =
        pxStartData ? Kelto_Blueprint_System::GetBlueprint(uMOVE_BLUEPRINT_TYPE, pxStartData->m_uMoveBlueprintHash)
                    : nullptr;
    if (!pxBlueprint)
    {
        KELTO_ASSERT(false, "Unable to get Moves param blueprint, move will not start");
        return false;
    }
    SetAnimTimeRange(0.0f, 1.0f);
    const f32 a = pxBlueprint->GetBlueprintValueFloat(uKEY_BACK_DISTANCE_LESS, 0.0f);
    const f32 b = pxBlueprint->GetBlueprintValueFloat(uKEY_SIDEWAYS, 0.0f);
    const f32 c = pxBlueprint->GetBlueprintValueFloat(uKEY_BACK_DISTANCE, 0.0f);
    const f32 d = pxBlueprint->GetBlueprintValueFloat(uKEY_HEIGHT, 0.0f);
    const f32 e = pxBlueprint->GetBlueprintValueFloat(uKEY_DURATION_FACTOR, 1.0f);
    const Kelto_Vector_3& P = pxStartData->m_xStartPosition;
    const Kelto_Vector_3& D = pxStartData->m_xStartDirection;
    // Turning the start direction a quarter about the vertical axis gives the sideways direction
    // for the blueprint's offset.
    Kelto_Matrix_3x3 xQuarterTurn;
    Kelto_Euler_3(0.0f, Kelto_Maths::Pi * 0.5f, 0.0f).ToMatrix(xQuarterTurn);
    const Kelto_Vector_3 S = D * xQuarterTurn;
    // The target lies against the start direction by c - a, sideways by b and down by d. With P at
    // the origin, D = (0, 0, 1), a = 0.2, b = 0, c = 1 and d = 0.5 it is (0, -0.5, -0.8).
    Kelto_Vector_3 xTarget = P - D * (c - a) + S * b;
    xTarget.y -= d;
    // The factor scales the animation's length: 2 seconds with a factor of 0.5 puts the actor in
    // place after 1 second, while the animation plays on.
    const f32 fDuration = GetAnimLength() * e;

    // Made if missing, otherwise reused after a Reset, so no setting of an earlier start survives.
    // The initial values are filled in later by Talmor_Move::Start.
    if (!m_pxPositionInterpolation)
        m_pxPositionInterpolation = KELTO_NEW Kelto_MoveData_PositionInterpolation();
    m_pxPositionInterpolation->Reset();
    m_pxPositionInterpolation->SetDuration(fDuration);
    m_pxPositionInterpolation->SetFinal(Kelto_AVector3(xTarget));
    m_pxPositionInterpolation->SetMovementOffsetOperation(2);

    if (!m_pxOrientationInterpolation)
        m_pxOrientationInterpolation = KELTO_NEW Kelto_MoveData_OrientationInterpolation();
    m_pxOrientationInterpolation->Reset();
    m_pxOrientationInterpolation->SetDuration(fDuration);
    Kelto_Matrix_3x3 xFacing;
    // The actor ends up facing against the start direction, which is also the way the target
    // offset c - a leads.
    Kelto_Matrix_3x3::FromDirection(xFacing, Kelto_Vector_3(-D.x, -D.y, -D.z));
    m_pxOrientationInterpolation->SetFinal(xFacing);
    return true;
}

// Sweeps the oriented box 0.01 forward along the third column of the orientation and reports the
// first handle hit. The step is so short that the query tells what the box touches now, not what
// is further on.
bool Talmor_Move::IsBoxBlockedAhead(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                    const Kelto_Bounding_Box& xBox, s32 iOwnHandle, u16 usFlagsToIgnore,
                                    s32& riHandle)
{
    const Kelto_AMatrix3x3 xFrame(xOrientation);
    const Kelto_OBB xShape(xBox, xFrame);
    const Kelto_Vector_3 xStep = xOrientation.GetColumn2() * 0.01f;
    Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xPosition), Kelto_AVector3(xStep), xShape, 0, usFlagsToIgnore,
                                       true, false, true, false, false, true, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // Without this the sweep could report the actor's own body as the obstacle.
    xQuery.SetIgnoreHandle(iOwnHandle);
    const Kelto_Physics_MovementQueryResult xResult(xQuery);
    riHandle = xResult.m_iHitHandle;
    return riHandle != -1;
}

// Runs the box test with the actor's current collision shape. An actor without a body or shape
// counts as unblocked, and the handle is then -1.
bool Talmor_Move::IsBlockedAhead(s32& riHandle)
{
    riHandle = -1;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Kelto_Physics_Object* pxBody = pxActor ? pxActor->GetPhysicsObject() : nullptr;
    const Kelto_CollisionObject* pxProxy = pxBody ? pxBody->GetCollisionProxyData() : nullptr;
    if (!pxProxy)
        return false;
    return IsBoxBlockedAhead(pxActor->GetPosition(), pxActor->GetOrientation(), pxProxy->GetBoundingBox(),
                             pxBody->GetHandle(), pxActor->GetPolygonFlagsToIgnore(), riHandle);
}

void Talmor_Move::PutWeaponAway()
{
    if (Talmor_ClientEntity_Actor* pxActor = GetActor())
        pxActor->StowWeapon(false);
}

void Talmor_Move::TakeWeaponOut()
{
    if (Talmor_ClientEntity_Actor* pxActor = GetActor())
        pxActor->DrawWeapon(false);
}

// Ends the use of the item in hand, if the use is of type 1. Generic moves call it when the weapon
// stays in the hand, since putting it away is not asked for.
void Talmor_Move::StopUsingItem()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Talmor_Inventory_Item* pxItem = pxActor ? pxActor->GetCurrentWeapon() : nullptr;
    if (pxItem && pxItem->IsUsing(false) && pxItem->GetCurrentUsageType() == 1)
        pxItem->RequestEndUsage(true, 0);
}

// Chooses the body that external control acts on; taking and releasing both go through here so
// that they meet the same one. The order matters: the server's body of an actor with a brain comes
// first, then the client's, then the server's as a last resort. Null if none exists.
Talmor_ClientActor_PhysicsHandler* Talmor_Move::GetControlledHandler() const
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return nullptr;
    // On the server an AI soldier's move drives the server's body.
    Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(pxActor->GetGuid());
    if (pxServer && pxServer->GetBrain())
        return pxServer->GetPhysicsObjectHandler();
    if (Talmor_ClientActor_PhysicsHandler* pxHandler = pxActor->GetPhysicsObjectHandler())
        return pxHandler;
    // A soldier without a brain (a seated passenger) has no body on the server's client side:
    // the server actor places its own body where the move has it, so that body is the one to take.
    return pxServer ? pxServer->GetPhysicsObjectHandler() : nullptr;
}

void Talmor_Move::EnableExternalControl()
{
    if (Talmor_ClientActor_PhysicsHandler* pxHandler = GetControlledHandler())
        pxHandler->EnableExternalControlPhysics(Talmor_Actor_PhysicsObjectHandler::ECREQ_MOVE);
}

// KEEP_POSITION is passed on from the move's flags, so a move that must leave the body where it
// put it has to set the flag before it ends.
void Talmor_Move::DisableExternalControl()
{
    if (Talmor_ClientActor_PhysicsHandler* pxHandler = GetControlledHandler())
        pxHandler->DisableExternalControlPhysics(Talmor_Actor_PhysicsObjectHandler::ECREQ_MOVE,
                                                 (m_uMoveFlags & TALMOR_MOVEFLAG_KEEP_POSITION) != 0);
}

// ---------------------------------------------------------------------------
// Generic moves

Talmor_Generic_Move::Talmor_Generic_Move(Kelto_Movement_System* pxMovementSystem, u32 uHash)
    : Talmor_Move(pxMovementSystem, uHash), m_fGenericTweenIn(0.2f), m_fGenericTweenOut(0.2f),
      m_bGenericEarlyTweenOut(true), m_bWeaponTakenOut(false)
{
}

// The plain generic move leaves the actor's movement state alone; climbs, mantles and vaults call
// StartGeneric with false instead.
bool Talmor_Generic_Move::Start(const Kelto_Message_MoveStart* pxRequest)
{
    return StartGeneric(pxRequest, true);
}

// The shared start of the generic moves. It needs a record that was read completely; a missing one
// refuses the start just as a bad one does. The checks that can fail come before the weapon and
// the animation handler are touched.
bool Talmor_Generic_Move::StartGeneric(const Kelto_Message_MoveStart* pxRequest, bool bKeepMovementState)
{
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) != Talmor_StartDataResult::READ)
        return false;
    if (!SetAnimationFromAnimationSet(xData.m_uAnimationKey))
        return false;
    // A blueprint hash of 0 means the move plays in place without tracks. This follows the
    // animation lookup because the tracks take their duration from the animation.
    if (xData.m_uMoveBlueprintHash != 0 && !BuildTracksFromMoveBlueprint(&xData))
        return false;
    // Either the weapon goes away for the move or it stays in the hand and its use is ended.
    if (xData.m_bStowWeapon)
        PutWeaponAway();
    else
        StopUsingItem();
    SetTween(m_fGenericTweenIn, m_fGenericTweenOut, m_bGenericEarlyTweenOut);
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // An actor in a special movement state passes through two halves during the move; Update
    // switches to the second at the middle of the animation.
    if (pxActor && !bKeepMovementState && pxActor->GetMovementState(false) != TALMOR_MOVEMENTSTATE_NONE)
        m_eMovementState = uMOVEMENT_STATE_FIRST_HALF;
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr)
    {
        pxHandler->StopAllFlinches(false);
        // Undone by AttachAnimationBuffer in EndGeneric, which both Finish and Abort reach.
        pxHandler->DetachAnimationBuffer();
    }
    // Cleared for each run; otherwise a reused move would skip taking the weapon out.
    m_bWeaponTakenOut = false;
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Generic_Move::Update()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // The actor's state is tested, not this move's field, so the switch happens only if the actor
    // really went into the first half.
    if (pxActor && pxActor->GetMovementState(false) == uMOVEMENT_STATE_FIRST_HALF &&
        GetAnimationParametricTime() >= 0.5f)
        m_eMovementState = uMOVEMENT_STATE_SECOND_HALF;
    // The animation can mark the moment at which the weapon comes back. It is done once per run;
    // if the tag never comes, EndGeneric takes the weapon out at the end.
    if (!m_bWeaponTakenOut && m_pxAnimationMoveData && m_pxAnimationMoveData->HasController() &&
        (m_pxAnimationMoveData->GetAnimation()->GetControllerActiveTags(m_pxAnimationMoveData->GetControllerHash()) &
         uTAG_TAKE_WEAPON_OUT) &&
        pxActor && pxActor->GetCurrentWeapon() && pxActor->IsWeaponStowed())
    {
        TakeWeaponOut();
        m_bWeaponTakenOut = true;
    }
    return Talmor_Move::Update();
}

void Talmor_Generic_Move::Abort()
{
    Talmor_Move::Abort();
    EndGeneric();
}

void Talmor_Generic_Move::Finish()
{
    Talmor_Move::Finish();
    EndGeneric();
}

// Gives back what StartGeneric took, after the base class has ended the move. A dead actor is left
// alone: neither the animation buffer nor the weapon returns.
void Talmor_Generic_Move::EndGeneric()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor || pxActor->IsDead())
        return;
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
        pxHandler->AttachAnimationBuffer();
    m_eMovementState = TALMOR_MOVEMENTSTATE_NONE;
    // Catches runs that ended, or were aborted, before the animation's tag brought the weapon
    // back.
    if (!m_bWeaponTakenOut && pxActor->GetCurrentWeapon() && pxActor->IsWeaponStowed())
        TakeWeaponOut();
}

Talmor_GenericMove_With_Pos_And_Ori::Talmor_GenericMove_With_Pos_And_Ori(Kelto_Movement_System* pxMovementSystem)
    : Talmor_GenericMove_With_Pos_And_Ori(pxMovementSystem, Talmor_GetMoveID("Talmor_GenericMove_With_Pos_And_Ori"))
{
}

Talmor_GenericMove_With_Pos_And_Ori::Talmor_GenericMove_With_Pos_And_Ori(Kelto_Movement_System* pxMovementSystem,
                                                                         u32 uHash)
    : Talmor_Move(pxMovementSystem, uHash)
{
    // The move exists to put the actor at an exact place, so the body is set there at the end and
    // stays there when external control is released.
    m_uMoveFlags |= TALMOR_MOVEFLAG_KEEP_POSITION | TALMOR_MOVEFLAG_PLACE_BODY_AT_END;
}

// Starts a move to a given position and orientation, with or without an animation. A refused
// record stops it; a start with no record goes on to the base class without new settings.
bool Talmor_GenericMove_With_Pos_And_Ori::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    Talmor_TargetPosAndOriStartData xData;
    const Talmor_StartDataResult eResult = Talmor_ReadTargetPosAndOriStartData(pxRequest, xData);
    // A short record or a target the body cannot be placed at refuses the start (reported).
    if (eResult == Talmor_StartDataResult::REFUSED)
        return false;
    if (eResult == Talmor_StartDataResult::READ)
    {
        if (xData.m_uAnimHash != 0)
        {
            SetAnimHash(xData.m_uAnimHash);
            SetHoldAtEnd(xData.m_bLeaveAtEnd);
            SetTween(xData.m_fTweenIn, xData.m_fTweenOut, xData.m_bAnimatedTween);
            // Added whether or not the animation plays in the states group, so the flag stays on
            // the track for later starts too.
            AddAnimFlags(uSTATES_GROUP_CONTROLLER_FLAG);
            SetPlayInStatesGroup(xData.m_bPlayInMovementGroup);
            // The track exists here, since SetAnimHash made it if it was missing.
            m_pxAnimationMoveData->SetAnimStateReference(xData.m_uMovementSpeed, TALMOR_AIMINGSTATE_AIMLOW,
                                                         xData.m_uMovementState, 0, 0);
        }
        else if (m_pxAnimationMoveData)
            // The track of an earlier start plays no animation this time.
            m_pxAnimationMoveData->SetAnimHash(0);
        m_uMoveFlags |= TALMOR_MOVEFLAG_ALLOW_WEAPON;
        // Taken after the hash is set, because the length is looked up by the track's current
        // animation.
        f32 fDuration = xData.m_bDurationFromMove ? GetAnimLength() : xData.m_fDuration;
        Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem->GetOwner();

        if (!m_pxOrientationInterpolation)
            m_pxOrientationInterpolation = KELTO_NEW Kelto_MoveData_OrientationInterpolation();
        m_pxOrientationInterpolation->Reset();
        m_pxOrientationInterpolation->SetFinal(xData.m_xTargetOrientation);
        m_pxOrientationInterpolation->SetMovementOffsetOperation(xData.m_uOrientationMode);
        m_pxOrientationInterpolation->SetDuration(fDuration);
        if (pxOwner)
            m_pxOrientationInterpolation->SetInitial(pxOwner->GetOrientation());

        if (!m_pxPositionInterpolation)
            m_pxPositionInterpolation = KELTO_NEW Kelto_MoveData_PositionInterpolation();
        m_pxPositionInterpolation->Reset();
        const Kelto_AVector3 xInitial(pxOwner ? pxOwner->GetPosition() : Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        m_pxPositionInterpolation->SetInitial(xInitial);
        m_pxPositionInterpolation->SetDuration(fDuration);
        m_pxPositionInterpolation->SetFinal(Kelto_AVector3(xData.m_xTargetPosition));
        m_pxPositionInterpolation->SetMovementOffsetOperation(xData.m_uPositionMode);
        // A player moved without an animation walks there, so the time follows from the distance:
        // a path of 3 at a speed of 1.5 would take 2 seconds. The orientation track keeps the
        // record's duration.
        if (pxActor && pxActor->IsPlayer() && xData.m_uAnimHash == 0)
        {
            const Kelto_AVector3 xPath = Kelto_AVector3(xData.m_xTargetPosition) - xInitial;
            const f32 fSpeed = pxActor->IsStanding() ? fPLAYER_WALK_SPEED_STANDING : fPLAYER_WALK_SPEED_OTHER;
            m_pxPositionInterpolation->SetDuration(std::sqrt(xPath.MagnitudeSquared()) / fSpeed);
        }
        SetLooping(xData.m_bMoveFlag);
    }
    return Talmor_Move::Start(pxRequest);
}

void Talmor_GenericMove_With_Pos_And_Ori::Finish()
{
    if (Talmor_ClientEntity_Actor* pxActor = GetActor())
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_NONE);
    Talmor_Move::Finish();
}

// For a player the direction is that of the planned path, not of the current velocity, with speed
// category 1. Unlike the base version it keeps the vertical part.
bool Talmor_GenericMove_With_Pos_And_Ori::GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory)
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor || !pxActor->IsPlayer())
        return Talmor_Move::GetMovementDirection(rxDirection, ruSpeedCategory);
    rxDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (m_pxPositionInterpolation)
    {
        const Kelto_AVector3 xPath = m_pxPositionInterpolation->m_xFinal - m_pxPositionInterpolation->m_xInitial;
        const f32 fLength = std::sqrt(xPath.MagnitudeSquared());
        // A path of no length has no direction; the zero vector set above stays.
        if (fLength > 0.0f)
            rxDirection = Kelto_Vector_3(xPath.x / fLength, xPath.y / fLength, xPath.z / fLength);
    }
    ruSpeedCategory = 1;
    return true;
}

// ---------------------------------------------------------------------------
// Prone edge turn

Talmor_Move_Prone_EdgeTurn::Talmor_Move_Prone_EdgeTurn(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Prone_EdgeTurn"))
{
    m_eMoveKind = 30;
    m_uAimMode = AIMDIRMODE_NONE;
    // The weapon stays usable and the stance may change during the turn; no aim mode is asked for.
    m_uMoveFlags |= TALMOR_MOVEFLAG_ALLOW_WEAPON | TALMOR_MOVEFLAG_ALLOW_STANCE_CHANGE;
}

// Turns a prone actor at an edge and shifts it to the start position. The animation comes from the
// body rig, not from the animation set, so the start needs an actor, a handler and a rig.
bool Talmor_Move_Prone_EdgeTurn::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (Talmor_ReadMoveStartData(pxRequest, xData) != Talmor_StartDataResult::READ)
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr;
    Talmor_Animation_BodyRig* pxRig = pxHandler ? pxHandler->GetBodyRig() : nullptr;
    if (!pxRig)
    {
        KELTO_ASSERT(false, "Prone Turn Edge Move: could not get body rig!");
        return false;
    }
    // The height component of this product selects one of the rig's two animations: above zero
    // takes index 0, zero or below takes index 1.
    const Kelto_Vector_3 xUpness = xData.m_xStartDirection ^ xData.m_xAuxiliaryVector;
    const u32 uAnimHash = pxRig->GetProneEdgeTurnAnimation(xUpness.y > 0.0f ? 0 : 1);
    // A rig without the turn has nothing to play.
    if (uAnimHash == 0)
        return false;
    SetAnimHash(uAnimHash);
    SetTween(0.1f, 0.1f, true);
    const f32 fLength = GetAnimLength();
    if (!m_pxPositionInterpolation)
        m_pxPositionInterpolation = KELTO_NEW Kelto_MoveData_PositionInterpolation();
    m_pxPositionInterpolation->Reset();
    m_pxPositionInterpolation->SetDuration(fLength);
    m_pxPositionInterpolation->SetFinal(Kelto_AVector3(xData.m_xStartPosition));
    if (!m_pxOrientationInterpolation)
        m_pxOrientationInterpolation = KELTO_NEW Kelto_MoveData_OrientationInterpolation();
    m_pxOrientationInterpolation->Reset();
    // The orientation settles in the first fifth of the turn: for an animation of 1.5 seconds that
    // is 0.3 seconds, while the position takes the whole length.
    m_pxOrientationInterpolation->SetDuration(fLength * 0.2f);
    // The actor is not null here, since the rig was found through it.
    m_pxOrientationInterpolation->SetFinal(pxActor->GetOrientation());
    m_pxOrientationInterpolation->SetMovementOffsetOperation(1);
    return Talmor_Move::Start(pxRequest);
}

// ---------------------------------------------------------------------------
// Stance changes

namespace
{
const u32 uSTANCE_AIM_MODE = 4;
const f32 fNEAR_ZERO = 1e-6f;

// The record of a stance start, or none; false when the payload is refused.
bool ReadStanceStartData(const Kelto_Message_MoveStart* pxRequest, Talmor_MoveStartData& rxData, bool& rbHasData)
{
    // Three results become two answers. Without a record the start goes on with the defaults in
    // rxData, where an animation key of 0 makes the move choose by stance; a refused payload stops
    // it.
    const Talmor_StartDataResult eResult = Talmor_ReadMoveStartData(pxRequest, rxData);
    rbHasData = eResult == Talmor_StartDataResult::READ;
    return eResult != Talmor_StartDataResult::REFUSED;
}

// An exact comparison: a position or direction left at zero stands for "not given", so any other
// value, however small, counts as given.
bool IsZero(const Kelto_Vector_3& x)
{
    return x.x == 0.0f && x.y == 0.0f && x.z == 0.0f;
}
} // namespace

Talmor_Move_StanceChange::Talmor_Move_StanceChange(Kelto_Movement_System* pxMovementSystem, u32 uHash)
    : Talmor_Move(pxMovementSystem, uHash), m_iVariant(0), m_xVariantDirection(0.0f, 0.0f, 0.0f)
{
    // Common to the stance changes: the player can break out, the weapon stays usable, and the
    // animation is held at its end until something replaces it.
    m_uAimMode = uSTANCE_AIM_MODE;
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE | TALMOR_MOVEFLAG_ALLOW_WEAPON;
    SetHoldAtEnd(true);
}

// Tells the actor that the change is complete. Update, Finish and Abort may all call it in one
// run, so it acts only while the change is still open.
void Talmor_Move_StanceChange::MarkStanceReached()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor && !pxActor->IsStanceTransitionDone())
        pxActor->SetStanceTransitionDone(true);
}

// An AI actor changes its stance here, when the move starts; other actors are left untouched. The
// transition is marked open again after the change, for MarkStanceReached to close.
void Talmor_Move_StanceChange::SetAIStance(u32 uStance)
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor || !pxActor->IsAI())
        return;
    pxActor->ChangeStance(uStance, true);
    pxActor->SetStanceTransitionDone(false);
}

// The variant and its direction belong to one run; the starts clear them before choosing, since
// the still version of an animation sets neither.
void Talmor_Move_StanceChange::ResetVariant()
{
    m_iVariant = 0;
    m_xVariantDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

Kelto_Move* Talmor_Move_StanceChange::Update()
{
    Kelto_Move* pxResult = Talmor_Move::Update();
    // The stance counts as reached before the animation is over: when the break window opens or
    // when progress passes the limit, whichever comes first.
    if ((m_uMoveFlags & TALMOR_MOVEFLAG_BREAK_WINDOW) || GetAnimationParametricTime() > fCOMPLETE_PROGRESS)
        MarkStanceReached();
    // The actor's own physics places it while the animation plays, unless a start position
    // asked for a track.
    Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem->GetOwner();
    // Copies the owner's place and velocity into the movement system after the base update, so
    // that the physics has the last word. With position control 2 the track leads and this is
    // skipped.
    if (pxOwner && GetPositionControl() != 2)
    {
        Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
        pxOwner->GetVelocity(xVelocity);
        m_pxMovementSystem->SetOrientationFromMatrix(pxOwner->GetOrientation());
        m_pxMovementSystem->SetPosition(Kelto_AVector3(pxOwner->GetPosition()));
        m_pxMovementSystem->SetVelocity(Kelto_AVector3(xVelocity));
    }
    return pxResult;
}

void Talmor_Move_StanceChange::Abort()
{
    // An aborted change must also be closed, or the actor would stay in an unfinished transition.
    MarkStanceReached();
    Talmor_Move::Abort();
}

void Talmor_Move_StanceChange::Finish()
{
    MarkStanceReached();
    Talmor_Move::Finish();
}

// Takes the direction from the base class but the category from the actor's own speed. Returns
// false once the break window is open.
bool Talmor_Move_StanceChange::GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory)
{
    Talmor_Move::GetMovementDirection(rxDirection, ruSpeedCategory);
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (pxActor && !IsZero(rxDirection))
        ruSpeedCategory = static_cast<u32>(pxActor->GetMoveSpeed());
    return (m_uMoveFlags & TALMOR_MOVEFLAG_BREAK_WINDOW) == 0;
}

// Finds the stance the change starts from. If the actor already holds the target stance, the
// change has been made ahead of the move, and the actor's record of its earlier stance is used.
// Going prone while crouching gives CROUCHING either way.
u32 Talmor_Move_StanceChange::GetFromStance(u32 uTargetStance) const
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return TALMOR_ACTORSTANCE_NONE;
    const u32 uCurrent = pxActor->GetStance(false);
    if (uCurrent != uTargetStance)
        return uCurrent;
    // The order decides if more than one of these holds: crouching, then prone, then standing. If
    // none does, the actor is taken to have been incapacitated.
    if (pxActor->WasCrouching())
        return TALMOR_ACTORSTANCE_CROUCHING;
    if (pxActor->WasProne())
        return TALMOR_ACTORSTANCE_PRONE;
    if (pxActor->WasStanding())
        return TALMOR_ACTORSTANCE_STANDING;
    return TALMOR_ACTORSTANCE_INCAPACITATED;
}

// The owner's velocity at length 1, or the zero vector when it hardly moves or there is no owner.
// The zero keeps Normalise from dividing by nothing.
Kelto_Vector_3 Talmor_Move_StanceChange::GetVelocityDirection() const
{
    Kelto_Vector_3 v(0.0f, 0.0f, 0.0f);
    if (Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem->GetOwner())
        pxOwner->GetVelocity(v);
    // The limit is squared as well because the squared length is tested; the root is not needed.
    if (v.MagnitudeSquared() <= fNEAR_ZERO * fNEAR_ZERO)
        return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    v.Normalise();
    return v;
}

// Compares directions, not speeds. An owner at rest, or a reference that was not given, yields a
// dot product of 0.
bool Talmor_Move_StanceChange::IsMovingAlong(const Kelto_Vector_3& xReference) const
{
    return GetVelocityDirection().Dot(xReference) >= fMOVING_ALONG;
}

Talmor_Move_ToProne::Talmor_Move_ToProne(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_StanceChange(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ToProne"))
{
    m_eMoveKind = 8;
    // The animation plays in the states group, and the reference names the idle prone entry as the
    // pose to lay under it.
    SetPlayInStatesGroup(true);
    AnimationMoveData().SetAnimStateReference(TALMOR_MOVESPEED_IDLE, TALMOR_AIMINGSTATE_AIMLOW, TALMOR_MOVESTATE_PRONE, 0, 0);
}

// Picks the animation for going down from the earlier stance, the speed and the direction of
// movement, unless the record names a key itself.
bool Talmor_Move_ToProne::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    bool bHasData = false;
    if (!ReadStanceStartData(pxRequest, xData, bHasData))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    SetTween(0.3f, 0.3f, true);
    SetNotUpright(false);
    ResetVariant();
    u32 uKey = xData.m_uAnimationKey;
    if (uKey == 0)
    {
        const s32 iSpeed = pxActor->GetMoveSpeed();
        // A start position asks for an exact placement, so it rules out the moving versions, whose
        // travel would work against it.
        const bool bStartPosition = !IsZero(xData.m_xStartPosition);
        const bool bAlong = IsMovingAlong(xData.m_xAuxiliaryVector);
        switch (GetFromStance(TALMOR_ACTORSTANCE_PRONE))
        {
        case TALMOR_ACTORSTANCE_INCAPACITATED:
            uKey = 0x083A40F3;
            break;
        case TALMOR_ACTORSTANCE_CROUCHING:
            // From a crouch there is a moving version at speed 2 alone, and only when the actor
            // moves along the auxiliary vector.
            if (iSpeed == 2 && !bStartPosition && bAlong)
            {
                uKey = 0x62CE588F;
                m_iVariant = 2;
                m_xVariantDirection = GetVelocityDirection();
            }
            else
                uKey = 0x772AE7C1;
            break;
        case TALMOR_ACTORSTANCE_STANDING:
            if (iSpeed == 0 || bStartPosition || !bAlong)
                uKey = 0x209AEBDD;
            else
            {
                // From standing, speed 1 takes variant 1 and the other non-zero speeds take
                // variant 2, each with its own animation.
                uKey = iSpeed == 1 ? 0x4ADB6550 : 0x23F47B12;
                m_iVariant = iSpeed == 1 ? 1 : 2;
                m_xVariantDirection = GetVelocityDirection();
            }
            break;
        default:
            // A player's machine can ask for the stance the server's copy already holds (its own copy
            // went there first): a note, not this program's fault.
            if (pxRequest && pxRequest->m_bFromPeer)
                KELTO_LIMITED_NOTEF(Talmor_MoveStartData_GetNoteLimiter(),
                                    "Talmor_Move_ToProne called whilst already prone (a peer's start refused)");
            else
                KELTO_ASSERT(false, "Talmor_Move_ToProne called whilst already prone");
            break;
        }
    }
    // A key still 0 means no stance to come from was found, as when the actor is already prone;
    // the start is then refused.
    if (uKey == 0 || !SetAnimationFromAnimationSet(uKey))
        return false;
    // An AI actor changes stance here. For the others a start position builds a track that places
    // them within the first fifth of the animation: 0.4 seconds of 2.
    if (pxActor->IsAI())
        SetAIStance(TALMOR_ACTORSTANCE_PRONE);
    else if (!IsZero(xData.m_xStartPosition))
    {
        if (!m_pxPositionInterpolation)
            m_pxPositionInterpolation = KELTO_NEW Kelto_MoveData_PositionInterpolation();
        m_pxPositionInterpolation->Reset();
        m_pxPositionInterpolation->SetDuration(GetAnimLength() * 0.2f);
        m_pxPositionInterpolation->SetFinal(Kelto_AVector3(xData.m_xStartPosition));
        m_pxPositionInterpolation->SetMovementOffsetOperation(1);
    }
    // The stance asked for has now been acted on. Clearing it for the local player prevents the
    // same request from being taken as still open.
    if (pxActor->GetTransitionStance() == TALMOR_ACTORSTANCE_PRONE && pxActor->IsLocalPlayer())
        pxActor->SetTransitionStance(TALMOR_ACTORSTANCE_NONE);
    return Talmor_Move::Start(pxRequest);
}

// Adds a camera shake for the local player on one tag bit, then lets the base class trigger the
// events.
void Talmor_Move_ToProne::HandleAnimationTags(u32 uTags)
{
    // The dedicated server has no local player, whose camera alone this shakes.
    if ((uTags & 0x800u) != 0)
        if (Talmor_ClientEntity_Actor* pxActor = GetActor())
            if (pxActor->IsLocalPlayer())
                Kelto_Shake_System::StartShake(0x58DEF55Cu, pxActor->GetGuid());
    Talmor_Move::HandleAnimationTags(uTags);
}

Talmor_Move_ToIncapacitated::Talmor_Move_ToIncapacitated(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_StanceChange(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ToIncapacitated"))
{
    m_eMoveKind = 18;
    SetPlayInStatesGroup(false);
}

// Takes the actor down from any stance. The weapon is put away, and the animation does not play in
// the states group.
bool Talmor_Move_ToIncapacitated::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    bool bHasData = false;
    if (!ReadStanceStartData(pxRequest, xData, bHasData))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    // Set before Talmor_Move::Start, which is where the mode is sent to the actor.
    m_uAimMode = 3;
    SetNotUpright(false);
    SetAnimPriority(256);
    ResetVariant();
    // The stance it goes down from: a player's has already changed, an AI actor's changes below.
    const u32 uFrom = GetFromStance(TALMOR_ACTORSTANCE_INCAPACITATED);
    u32 uKey = xData.m_uAnimationKey;
    if (uKey == 0)
    {
        // Crouching and prone have their own animations; every other earlier stance uses the
        // third.
        uKey = uFrom == TALMOR_ACTORSTANCE_CROUCHING ? 0x54A31EF9
                                                      : (uFrom == TALMOR_ACTORSTANCE_PRONE ? 0x6E069963 : 0xD74B4715);
    }
    if (!SetAnimationFromAnimationSet(uKey))
        return false;
    if (bHasData)
    {
        // Without a valid placement the body gets another collision shape, chosen by the stance it
        // comes from and by whether the actor is AI. From prone, or from any other stance, no
        // descriptor is chosen and the shape stays.
        if (xData.m_bNoValidPlacement)
        {
            u32 uDescriptor = 0;
            if (uFrom == TALMOR_ACTORSTANCE_CROUCHING)
                uDescriptor = pxActor->IsAI() ? 0x6908B903 : 0x49FB7D25;
            else if (uFrom == TALMOR_ACTORSTANCE_STANDING)
                uDescriptor = pxActor->IsAI() ? 0x33E5E679 : 0xD1FC336F;
            Talmor_CollisionDescriptor* pxDescriptor = uDescriptor ? Talmor_CollisionDescriptor::Get(uDescriptor) : nullptr;
            Talmor_ClientActor_PhysicsHandler* pxPhysics = pxActor->GetPhysicsObjectHandler();
            // The shape is changed only when the descriptor, its proxy data and the physics
            // handler are all there.
            if (pxDescriptor && pxDescriptor->GetProxyData() && pxPhysics)
            {
                pxPhysics->SetCollisionProxy(pxDescriptor->GetProxyData(),
                                             Talmor_Actor_PhysicsObjectHandler::COLLISION_PROXY_CAPSULE);
                // Lying on the slope, the body's own slope correction takes over again.
                if (Kelto_Physics_Object* pxBody = pxPhysics->GetPhysicsObject())
                    pxBody->SetUseVehicleMovement(false);
            }
        }
        if (!IsZero(xData.m_xStartPosition))
        {
            if (!m_pxPositionInterpolation)
                m_pxPositionInterpolation = KELTO_NEW Kelto_MoveData_PositionInterpolation();
            m_pxPositionInterpolation->Reset();
            // The position track takes the whole length of the animation, unlike the prone change,
            // which uses a fifth of it.
            m_pxPositionInterpolation->SetDuration(GetAnimLength());
            m_pxPositionInterpolation->SetFinal(Kelto_AVector3(xData.m_xStartPosition));
            m_pxPositionInterpolation->SetMovementOffsetOperation(3);
        }
    }
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
        pxHandler->StopAllFlinches(false);
    // An AI actor's stance changes here, after uFrom was read; changing it earlier would hide the
    // stance it came from. Other actors get a shorter tween-out.
    if (pxActor->IsAI())
    {
        SetTween(0.3f, 0.3f, true);
        SetAIStance(TALMOR_ACTORSTANCE_INCAPACITATED);
    }
    else
        SetTween(0.3f, 0.1f, true);
    PutWeaponAway();
    return Talmor_Move::Start(pxRequest);
}

Talmor_Move_ToPlayerIncapacitated::Talmor_Move_ToPlayerIncapacitated(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_StanceChange(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ToPlayerIncapacitated"))
{
    m_eMoveKind = 18;
    SetPlayInStatesGroup(false);
}

// Refuses AI actors. With no actor at all the engine's own test decides.
bool Talmor_Move_ToPlayerIncapacitated::CanStart()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    return !(pxActor && pxActor->IsAI()) && Talmor_Move::CanStart();
}

// Reads no record: the animation key is fixed, so the request matters only to the base class.
bool Talmor_Move_ToPlayerIncapacitated::Start(const Kelto_Message_MoveStart* pxRequest)
{
    SetTween(0.1f, 0.3f, true);
    SetNotUpright(false);
    ResetVariant();
    if (!SetAnimationFromAnimationSet(0xE76456A0))
        return false;
    return Talmor_Move::Start(pxRequest);
}

// Readies a weapon when the animation's tag comes. A weapon in hand of type 2 is drawn directly;
// otherwise the second item of the weapons group is requested.
void Talmor_Move_ToPlayerIncapacitated::HandleAnimationTags(u32 uTags)
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Talmor_Inventory_Item* pxWeapon = pxActor ? pxActor->GetCurrentWeapon() : nullptr;
    if ((uTags & uTAG_DRAW_WEAPON) && pxWeapon)
    {
        if (pxWeapon->GetItemType() == 2)
            pxActor->DrawWeapon(true);
        else if (Talmor_Inventory_Group* pxGroup =
                     pxActor->GetInventorySystem() ? pxActor->GetInventorySystem()->GetGroup(uWEAPONS_GROUP) : nullptr)
        {
            u32 uIndex = 0;
            u32 uSecond = 0;
            // Stops at the second item by returning false. With a single item, or none, uSecond
            // stays 0 and nothing is requested.
            pxGroup->ForEachItem([&](Talmor_Inventory_Item* pxItem) {
                if (uIndex++ == 1)
                {
                    uSecond = pxItem->GetBlueprint();
                    return false;
                }
                return true;
            });
            if (uSecond != 0)
                pxGroup->RequestItem(uSecond, true);
        }
    }
    Talmor_Move::HandleAnimationTags(uTags);
}

Talmor_Move_ToStand::Talmor_Move_ToStand(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_StanceChange(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ToStand"))
{
    m_eMoveKind = 9;
    SetPlayInStatesGroup(true);
}

// Picks the animation for getting up. Unlike the prone change it needs an earlier stance of prone
// or crouching when no key is given, and refuses the start otherwise.
bool Talmor_Move_ToStand::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    bool bHasData = false;
    if (!ReadStanceStartData(pxRequest, xData, bHasData))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    SetTween(0.2f, 0.2f, true);
    SetNotUpright(false);
    ResetVariant();
    u32 uKey = xData.m_uAnimationKey;
    if (uKey == 0)
    {
        const s32 iSpeed = pxActor->GetMoveSpeed();
        switch (GetFromStance(TALMOR_ACTORSTANCE_STANDING))
        {
        case TALMOR_ACTORSTANCE_PRONE:
            // Getting up from the ground blends more slowly, 0.3 instead of the 0.2 set above.
            SetTween(0.3f, 0.3f, true);
            if (iSpeed == 2 && IsMovingAlong(xData.m_xStartDirection))
            {
                uKey = 0x87B1AEE4;
                m_iVariant = 2;
                m_xVariantDirection = GetVelocityDirection();
            }
            else
                uKey = 0x995C50B9;
            break;
        case TALMOR_ACTORSTANCE_CROUCHING:
        {
            // From a crouch the actor's facing is compared with the wanted direction, not its
            // velocity. The height is removed first so that looking up or down a slope does not
            // weaken the match.
            Kelto_Vector_3 xForward = pxActor->GetOrientation().GetColumn2();
            xForward.y = 0.0f;
            // A facing straight up or down leaves nothing after flattening and is not normalised;
            // its dot product is then 0.
            if (xForward.MagnitudeSquared() > 0.0f)
                xForward.Normalise();
            if (iSpeed == 2 && xForward.Dot(xData.m_xStartDirection) >= fMOVING_ALONG)
            {
                uKey = 0xD25617FA;
                m_xVariantDirection = GetVelocityDirection();
                // Standing still there is no direction to carry on in.
                m_iVariant = IsZero(m_xVariantDirection) ? 0 : 2;
            }
            else
                uKey = 0xCC8ACC4F;
            break;
        }
        default:
            // As for the prone start: a peer's request is noted.
            if (pxRequest && pxRequest->m_bFromPeer)
                KELTO_LIMITED_NOTEF(Talmor_MoveStartData_GetNoteLimiter(),
                                    "Talmor_Move_ToStand called whilst already standing up! (a peer's start refused)");
            else
                KELTO_ASSERT(false, "Talmor_Move_ToStand called whilst already standing up!");
            return false;
        }
    }
    if (!SetAnimationFromAnimationSet(uKey))
        return false;
    // Done after the animation was found, so a refused start leaves an AI actor's stance alone.
    // SetAIStance itself ignores other actors.
    SetAIStance(TALMOR_ACTORSTANCE_STANDING);
    if (pxActor->GetTransitionStance() == TALMOR_ACTORSTANCE_STANDING && pxActor->IsLocalPlayer())
        pxActor->SetTransitionStance(TALMOR_ACTORSTANCE_NONE);
    return Talmor_Move::Start(pxRequest);
}

Talmor_Move_ToCrouch::Talmor_Move_ToCrouch(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_StanceChange(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ToCrouch"))
{
    m_eMoveKind = 10;
}

// Picks the animation for crouching, from above or from below. The earlier stance is read even
// when the record brings a key, because it also decides about the states group.
bool Talmor_Move_ToCrouch::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    bool bHasData = false;
    if (!ReadStanceStartData(pxRequest, xData, bHasData))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    SetTween(0.2f, 0.2f, true);
    SetNotUpright(false);
    ResetVariant();
    const u32 uFrom = GetFromStance(TALMOR_ACTORSTANCE_CROUCHING);
    u32 uKey = xData.m_uAnimationKey;
    if (uKey == 0)
    {
        const s32 iSpeed = pxActor->GetMoveSpeed();
        const bool bAlong = IsMovingAlong(xData.m_xAuxiliaryVector);
        switch (uFrom)
        {
        case TALMOR_ACTORSTANCE_PRONE:
            SetTween(0.3f, 0.3f, true);
            if (iSpeed == 2 && bAlong)
            {
                uKey = 0x2247575E;
                m_iVariant = 1;
                m_xVariantDirection = GetVelocityDirection();
            }
            else
                uKey = 0x28896177;
            break;
        case TALMOR_ACTORSTANCE_INCAPACITATED:
            SetTween(0.3f, 0.3f, true);
            // An AI actor coming back from incapacitated gets its weapon back, which
            // ToIncapacitated put away.
            if (pxActor->IsAI())
                TakeWeaponOut();
            uKey = 0xEC0625AF;
            break;
        case TALMOR_ACTORSTANCE_STANDING:
            // From standing, any speed other than 0 takes the moving version; from prone it must
            // be 2.
            if (iSpeed != 0 && bAlong)
            {
                uKey = 0xFD898CF2;
                m_iVariant = 1;
                m_xVariantDirection = GetVelocityDirection();
            }
            else
                uKey = 0xDFBAD805;
            break;
        default:
            // As for the prone start: a peer's request is noted.
            if (pxRequest && pxRequest->m_bFromPeer)
                KELTO_LIMITED_NOTEF(Talmor_MoveStartData_GetNoteLimiter(),
                                    "Talmor_Move_ToCrouch called whilst already crouched! (a peer's start refused)");
            else
                KELTO_ASSERT(false, "Talmor_Move_ToCrouch called whilst already crouched!");
            return false;
        }
    }
    // Set at each start, since the move is reused: getting up from incapacitated plays outside the
    // states group, the other changes inside it.
    SetPlayInStatesGroup(uFrom != TALMOR_ACTORSTANCE_INCAPACITATED);
    if (!SetAnimationFromAnimationSet(uKey))
    {
        // The crouch will not happen, so a crouch asked for by an interaction must not stay marked
        // on the actor.
        pxActor->SetCrouchedForInteraction(false);
        return false;
    }
    SetAIStance(TALMOR_ACTORSTANCE_CROUCHING);
    return Talmor_Move::Start(pxRequest);
}

void Talmor_Move_ToCrouch::Finish()
{
    Talmor_Move_StanceChange::Finish();
    if (Talmor_ClientEntity_Actor* pxActor = GetActor())
        pxActor->SetCrouchedForInteraction(false);
}

// Besides the player's input, a wish to go on to prone or a crouch made for an interaction breaks
// the move off once its window is open.
bool Talmor_Move_ToCrouch::ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor)
{
    return Talmor_Move::ShouldBreakOut(pxActor) ||
           (pxActor && (pxActor->GetTransitionStance() == TALMOR_ACTORSTANCE_PRONE || pxActor->IsCrouchedForInteraction()));
}

// ---------------------------------------------------------------------------
// Movement-state transitions

Talmor_Move_MovementStateTransition::Talmor_Move_MovementStateTransition(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_MovementStateTransition")),
      m_xTargetFacing(0.0f, 0.0f, 1.0f), m_iSpeedValue(0), m_iStartAimingState(0), m_iStartMoveState(0),
      m_bRemembered(false)
{
    // These calls create the animation track, so Start can use it without a test.
    SetHoldAtEnd(true);
    SetPlayInStatesGroup(true);
    SetOrientationControl(1);
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE | TALMOR_MOVEFLAG_ALLOW_WEAPON | TALMOR_MOVEFLAG_ALLOW_STANCE_CHANGE |
                    TALMOR_MOVEFLAG_ALLOW_CONTEXT_MOVES;
    m_uAimMode = uSTANCE_AIM_MODE;
}

// Plays the transition named by the animation handler's record. What the handler is doing now is
// remembered, so that ShouldBreakOut can notice a change of mind.
bool Talmor_Move_MovementStateTransition::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData_MovementStateTransition xData;
    // The handler always hands its record; a start without one has no animation to blend into.
    if (Talmor_ReadMovementStateTransitionStartData(pxRequest, xData) != Talmor_StartDataResult::READ)
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    SetAnimHash(xData.m_uAnimationHash);
    // The early tween-out is used only for a transition that ends in movement; one ending at speed
    // 0 blends out late.
    SetTween(0.15f, 0.15f, xData.m_iMoveSpeed != 0);
    m_pxAnimationMoveData->SetAnimStateReference(
        static_cast<u32>(xData.m_iMoveSpeed), static_cast<u32>(xData.m_iAimingState), static_cast<u32>(xData.m_iMoveState),
        static_cast<u32>(xData.m_iBlendRegion), static_cast<u32>(xData.m_iAnimationIndex));
    m_iSpeedValue = xData.m_iMoveSpeed;
    const Kelto_Vector_3 xForward = pxActor->GetOrientation().GetColumn2();
    // The heading is the current one plus the turn. Facing (0, 0, 1) gives 0; with a turn of a
    // quarter circle the target is (sin, 0, cos) = (1, 0, 0).
    const f32 fHeading = std::atan2(xForward.x, xForward.z) + xData.m_fTurnAngle;
    m_xTargetFacing = Kelto_Vector_3(std::sin(fHeading), 0.0f, std::cos(fHeading));
    if (!m_pxOrientationInterpolation)
        m_pxOrientationInterpolation = KELTO_NEW Kelto_MoveData_OrientationInterpolation();
    m_pxOrientationInterpolation->Reset();
    // The track's final value is the present orientation, not the turned one; the target facing is
    // reported through GetMovementDirection.
    m_pxOrientationInterpolation->SetFinal(pxActor->GetOrientation());
    m_pxOrientationInterpolation->SetMovementOffsetOperation(1);
    m_pxOrientationInterpolation->SetDuration(0.2f);
    // Cleared first: without a handler there is nothing to compare with, and values from an
    // earlier run must not count.
    m_bRemembered = false;
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
    {
        m_iStartAimingState = pxHandler->GetAimingStateValue();
        m_iStartMoveState = pxHandler->GetMoveStateValue();
        m_bRemembered = true;
    }
    return Talmor_Move::Start(pxRequest);
}

// While the animation carries the no-weapon tag, weapon use and context moves are both forbidden.
// The flags are set anew at each update, so they return as soon as the tag ends.
void Talmor_Move_MovementStateTransition::UpdateMoveData(f32 fFrameTime)
{
    const bool bNoWeapon = m_pxAnimationMoveData && m_pxAnimationMoveData->HasController() &&
                           (m_pxAnimationMoveData->GetAnimation()->GetControllerActiveTags(
                                m_pxAnimationMoveData->GetControllerHash()) &
                            uTAG_NO_WEAPON);
    SetMoveFlags(TALMOR_MOVEFLAG_ALLOW_WEAPON | TALMOR_MOVEFLAG_ALLOW_CONTEXT_MOVES, !bNoWeapon);
    Talmor_Move::UpdateMoveData(fFrameTime);
}

// Reports the facing and speed the transition leads to, whatever the actor's velocity is at the
// moment.
bool Talmor_Move_MovementStateTransition::GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory)
{
    rxDirection = m_xTargetFacing;
    ruSpeedCategory = static_cast<u32>(m_iSpeedValue);
    return true;
}

// The transition is out of date when the aiming or move state differs from the one at its start,
// so it may then break in its window without any input.
bool Talmor_Move_MovementStateTransition::ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor)
{
    if (Talmor_Move::ShouldBreakOut(pxActor))
        return true;
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr;
    if (!pxHandler || !m_bRemembered)
        return false;
    return pxHandler->GetAimingStateValue() != m_iStartAimingState || pxHandler->GetMoveStateValue() != m_iStartMoveState;
}

// ---------------------------------------------------------------------------
// Falling and landing

Talmor_Move_Fall::Talmor_Move_Fall(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Fall"))
{
    // Shared with the impact, which uses the same kind.
    m_eMoveKind = uKIND;
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
    m_uAimMode = AIMDIRMODE_LIMITED;
}

// Starts the fall for the local player, for other players and for AI, each with different side
// effects. The animation must be settled first, since it is the one step that can still refuse.
bool Talmor_Move_Fall::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    if (pxActor->IsLocalPlayer() && pxActor->GetMovementState(false) != TALMOR_MOVEMENTSTATE_NONE)
    {
        // Falling out of cover leaves it at once.
        pxActor->SetMovementState(TALMOR_MOVEMENTSTATE_NONE);
        SetAnimHash(uFALL_FROM_COVER_ANIMATION);
    }
    else if (!SetAnimationFromAnimationSet(uKEY_FALL))
        return false;
    SetNotUpright(false);
    AddAnimFlags(0x10000);
    SetTween(0.2f, 0.1f, true);
    SetHoldAtEnd(true);
    // Must be set at each start, because the track uses a duration once and then clears it.
    m_pxAnimationMoveData->m_fDuration = fDURATION;
    // Replaces the constructor's limited mode before the base start sends it to the actor.
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    if (pxActor->IsPlayer())
    {
        if (pxActor->IsLocalPlayer())
        {
            // A prone player stands up for the fall; the impact later chooses its animation by
            // whether the actor crouches.
            if (pxActor->IsProne())
                pxActor->ChangeStance(TALMOR_ACTORSTANCE_STANDING, true);
            if (Talmor_Move_LocalPlayerCamera* pxCamera = GetLocalPlayerCamera())
                pxCamera->SetVerticalOffset(fCAMERA_OFFSET);
        }
        else if (!pxActor->IsFalling())
        {
            // UpdateMoveData breaks the move as soon as the actor is not falling. A remote
            // player's copy may not know of the fall yet, so it is marked here; otherwise the move
            // would end at its first update.
            pxActor->SetFalling(true);
            pxActor->StartFallMove();
        }
    }
    return Talmor_Move::Start(pxRequest);
}

void Talmor_Move_Fall::UpdateMoveData(f32 fFrameTime)
{
    // The landing ends the fall at this update, so that the impact chained to it can start.
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // Set before the base call, which turns the flag into a break request in the same update.
    if (pxActor && !pxActor->IsFalling())
        m_uMoveFlags |= TALMOR_MOVEFLAG_FORCE_BREAK;
    Talmor_Move::UpdateMoveData(fFrameTime);
}

Kelto_Move* Talmor_Move_Fall::Update()
{
    Kelto_Move* pxResult = Talmor_Move::Update();
    // The physics moves the body; the move only follows it.
    if (Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem->GetOwner())
    {
        Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
        pxOwner->GetVelocity(xVelocity);
        m_pxMovementSystem->SetPosition(Kelto_AVector3(pxOwner->GetPosition()));
        m_pxMovementSystem->SetOrientationFromMatrix(pxOwner->GetOrientation());
        m_pxMovementSystem->SetVelocity(Kelto_AVector3(xVelocity));
    }
    return pxResult;
}

Talmor_Move_Impact::Talmor_Move_Impact(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Impact")), m_fCameraDip(0.0f)
{
    m_eMoveKind = Talmor_Move_Fall::uKIND;
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
    m_uAimMode = AIMDIRMODE_LIMITED;
}

// Refused while fall damage is pending on the actor, and without an actor.
bool Talmor_Move_Impact::CanStart()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    return pxActor && (pxActor->GetActorFlags() & uACTOR_FLAG_FALL_DAMAGE_PENDING) == 0;
}

// Chooses the landing animation and the depth of the camera's dip from the height category of the
// fall.
bool Talmor_Move_Impact::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    const u32 uFallType = pxActor->GetFallHeightCategory();
    // The category is added to one of two base keys, so the keys of the landing animations must be
    // consecutive: category 2 uses the base plus 2.
    const u32 uKey = uFallType + (pxActor->IsCrouching() ? uKEY_BASE_CROUCHING : uKEY_BASE_OTHER);
    if (!SetAnimationFromAnimationSet(uKey))
        return false;
    m_fCameraDip = Talmor_ClientEntity_Actor::GetFallThirdValue(uFallType);
    SetTween(0.1f, 0.1f, true);
    SetHoldAtEnd(true);
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_Impact::Update()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    Talmor_Move_LocalPlayerCamera* pxCamera = GetLocalPlayerCamera();
    // A dip of 0 leaves the camera alone, as do actors other than the local player.
    if (pxActor && pxActor->IsLocalPlayer() && m_fCameraDip != 0.0f && pxCamera)
    {
        // The view dips to the fall's depth half way through the landing and comes back.
        const f32 p = std::min(std::max(GetAnimationParametricTime(), 0.0f), 1.0f);
        // At progress 0.25 the offset is half way from the fall's offset to the dip, at 0.5 it is
        // the dip, and at 1 it is back at the fall's offset. Progress is clamped so that the view
        // cannot overshoot.
        const f32 fOffset = p <= 0.5f ? Kelto_Maths::Lerp(Talmor_Move_Fall::fCAMERA_OFFSET, m_fCameraDip, p / 0.5f)
                                      : Kelto_Maths::Lerp(m_fCameraDip, Talmor_Move_Fall::fCAMERA_OFFSET, (p - 0.5f) / 0.5f);
        pxCamera->SetVerticalOffset(fOffset);
    }
    return Talmor_Move::Update();
}

// ---------------------------------------------------------------------------
// Climbing, mantling and vaulting

Talmor_Move_ClimbUp::Talmor_Move_ClimbUp(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Generic_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ClimbUp"))
{
    m_eMoveKind = 3;
}

bool Talmor_Move_ClimbUp::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // False lets an actor in a special movement state pass through the two halves of the climb.
    return StartGeneric(pxRequest, false);
}

Talmor_Move_MantleOn::Talmor_Move_MantleOn(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Generic_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_MantleOn"))
{
    m_eMoveKind = 2;
}

bool Talmor_Move_MantleOn::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // Handled as the climb is; the two differ in kind, identifier and the animation their records
    // name.
    return StartGeneric(pxRequest, false);
}

Talmor_Move_Vault::Talmor_Move_Vault(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Generic_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Vault")), m_fPhysicsThreshold(0.0f)
{
    // A vault begins not upright, and can be broken off, which the climb and the mantle do not
    // allow.
    m_eMoveKind = 1;
    SetNotUpright(true);
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
}

bool Talmor_Move_Vault::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // Set again at each start because Update clears it during a run.
    SetNotUpright(true);
    SetHoldAtEnd(true);
    if (!StartGeneric(pxRequest, false))
        return false;
    Talmor_MoveStartData xData;
    // The record is read a second time for its blueprint, as StartGeneric keeps its copy to
    // itself. The threshold is the progress at which Update makes the body upright again.
    if (Talmor_ReadMoveStartData(pxRequest, xData) == Talmor_StartDataResult::READ)
        if (const Kelto_Blueprint* pxBlueprint =
                Kelto_Blueprint_System::GetBlueprint(uMOVE_BLUEPRINT_TYPE, xData.m_uMoveBlueprintHash))
            m_fPhysicsThreshold = pxBlueprint->GetBlueprintValueFloat(uKEY_PHYSICS_THRESHOLD, 0.0f);
    return true;
}

Kelto_Move* Talmor_Move_Vault::Update()
{
    // With a threshold of 0.6 the body becomes upright at 60 percent of the animation; with 0 this
    // happens at the first update.
    if (IsNotUpright() && GetAnimationParametricTime() >= m_fPhysicsThreshold)
        SetNotUpright(false);
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // If the far side has no ground the fall must take over at once, without waiting for a break
    // window.
    if (pxActor && pxActor->IsFalling())
        m_uMoveFlags |= TALMOR_MOVEFLAG_FORCE_BREAK;
    return Talmor_Generic_Move::Update();
}

void Talmor_Move_Vault::Abort()
{
    // The generic abort may already have taken the weapon out; the check below covers a weapon
    // still attached elsewhere than at its hand marker.
    Talmor_Generic_Move::Abort();
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // The weapon in hand, as the other moves read it: the item group's current item is never a weapon.
    Talmor_InventoryItem_Weapon* pxWeapon =
        pxActor ? dynamic_cast<Talmor_InventoryItem_Weapon*>(pxActor->GetCurrentWeapon()) : nullptr;
    // An abort can leave the weapon where the vault put it rather than in the hand.
    if (pxWeapon && pxWeapon->GetAttachmentPoint() != pxWeapon->GetHandMarker())
        TakeWeaponOut();
}

void Talmor_Move_Vault::Finish()
{
    Talmor_Generic_Move::Finish();
    // The base class keeps control when a next move is ready or the actor is dead; a vault gives
    // the body back in those cases too.
    DisableExternalControl();
}

// ---------------------------------------------------------------------------
// Vehicles

Talmor_Move_Vehicle::Talmor_Move_Vehicle(Kelto_Movement_System* pxMovementSystem)
    : Kelto_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Vehicle"))
{
}
