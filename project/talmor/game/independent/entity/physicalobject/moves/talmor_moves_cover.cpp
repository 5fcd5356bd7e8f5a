/*
 * Moves an actor into, along and out of cover by pairing a keyed animation with interpolation
 * tracks whose durations are shares of that animation's length. In each class Start reads the
 * start record, prepares the move and only then calls Talmor_Move::Start, so a refused record or a
 * missing animation leaves the base move unstarted. The Update overrides for entering, leaving and
 * emerging compare animation progress with thresholds to advance m_eMovementState. The corner turn
 * differs: it picks no animation and places the body itself from speed and frame time, after the
 * base update. Entering also depends on emerging, because it reads the emerge state left on the
 * actor to choose its animation and the cover state it returns to.
 */
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_cover.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"

namespace
{
// The cover movement states these moves impose beyond those the actor names.
const u32 uSTATE_EMERGE_STARTING = 3;
// The change from 7 to 8 comes at fSECOND_HALF_PROGRESS, 0.325 of the animation, not at its
// middle.
const u32 uSTATE_LEAVING_FIRST_HALF = 7;
const u32 uSTATE_LEAVING_SECOND_HALF = 8;

const f32 fENTER_FACTOR = 0.5f;
const f32 fENTER_FACTOR_FACING_AWAY = 0.4f;
const f32 fTRACK_FACTOR = 0.2f;
const f32 fHALF_WAY = 0.5f;
// cos 120 degrees: facing at most this far from the wall's direction counts as turned toward it.
const f32 fCOS_120 = -0.5f;
// A cosine below this means the facing is within about 2.6 degrees of directly opposite the wall's
// direction.
const f32 fBEHIND = -0.999f;
// Distance to the record's position above which an actor gets a running entry even when its move
// speed is not 2.
const f32 fFAR_FROM_WALL = 1.0f;

const u32 uKEY_ENTER_TURNED = 0x07483209;
const u32 uKEY_ENTER_TURN_A = 0x28E422EE;
const u32 uKEY_ENTER_TURN_B = 0xADB263C0;
// Has the same value as uKEY_ENTER_LOW, so both names select the same animation; changing one
// alone separates the two cases.
const u32 uKEY_ENTER_AI_OVER = 0x1E45F257;
const u32 uKEY_ENTER_FROM_SIDE_1 = 0x35EB2523;
const u32 uKEY_ENTER_FROM_SIDE_2 = 0x5BB0369A;
const u32 uKEY_ENTER_RUNNING_STANDING = 0x3689E7A5;
const u32 uKEY_ENTER_RUNNING_LOW = 0xC4E69A7E;
const u32 uKEY_ENTER_STANDING = 0x35CE3A71;
const u32 uKEY_ENTER_LOW = 0x1E45F257;
const u32 uKEY_EXIT_EMERGING = 0xCC8ACC4F;
const u32 uKEY_EXIT_POSITIVE = 0x5656A6FB;
const u32 uKEY_EXIT_NEGATIVE = 0x4F83447F;
const u32 uKEY_EXIT_STRAIGHT = 0x960F1702;
const u32 uKEY_EXIT_IDLE = 0x31A89E51;
const u32 uKEY_STOP_SIDE_2 = 0x6466A220;
const u32 uKEY_STOP_OTHER = 0xA782A5FD;
const u32 uKEY_EMERGE_OVER = 0x83C359FF;
const u32 uKEY_EMERGE_SIDE_2 = 0x566E1C85;
const u32 uKEY_EMERGE_SIDE_1 = 0x92E9FC98;
const u32 uKEY_EMERGE_OVER_TURN_A = 0xB4347D04;
const u32 uKEY_EMERGE_OVER_TURN_B = 0xFC836EEA;

// Drops the height and scales the rest to unit length: (3, 5, 4) becomes (0.6, 0, 0.8). A vector
// with no horizontal part comes back as zero rather than being divided by its zero length, so its
// dot and cross products are zero too and callers fall into whichever branch takes zero.
Kelto_Vector_3 FlatNormalised(Kelto_Vector_3 x)
{
    x.y = 0.0f;
    if (x.MagnitudeSquared() > 0.0f)
        x.Normalise();
    return x;
}

// Column 2 of the orientation serves as the forward axis. Callers dot this with the record's
// direction as it arrives, so the result is a cosine only if that direction has unit length.
Kelto_Vector_3 FacingOf(Talmor_ClientEntity_Actor& rxActor)
{
    return FlatNormalised(rxActor.GetOrientation().GetColumn2());
}

Kelto_Vector_3 FlatViewOf(Talmor_ClientEntity_Actor& rxActor)
{
    // The zero start value keeps the result defined if the call below writes nothing.
    Kelto_Vector_3 xView(0.0f, 0.0f, 0.0f);
    rxActor.GetViewDirection(xView);
    return FlatNormalised(xView);
}

bool IsEmerging(u32 uState)
{
    return uState == TALMOR_MOVEMENTSTATE_EMERGE_1 || uState == TALMOR_MOVEMENTSTATE_EMERGE_2 ||
           uState == TALMOR_MOVEMENTSTATE_EMERGE_3;
}

// An exact comparison, because zero here stands for "no position given" and not for a small
// distance. A record naming precisely the world's origin is therefore treated as naming no place.
bool IsZero(const Kelto_Vector_3& x)
{
    return x.x == 0.0f && x.y == 0.0f && x.z == 0.0f;
}

// A refused record never starts a move. A move that places the body at the record's position
// needs the record: without one it would carry the actor to the world's origin.
bool ReadCoverStartData(const Kelto_Message_MoveStart* pxRequest, Talmor_MoveStartData& rxData, const char* szMove,
                        bool bRequired = true)
{
    const Talmor_StartDataResult eResult = Talmor_ReadMoveStartData(pxRequest, rxData);
    // Only an absent record is reported here; a refused one is turned down by the return below
    // without a message from this function.
    if (eResult == Talmor_StartDataResult::NONE && bRequired)
        TALMOR_MOVESTART_REFUSEDF(pxRequest, Talmor_MoveStartData_GetReportLimiter(), "%s started without its start data",
                                  szMove);
    return eResult == Talmor_StartDataResult::READ || (eResult == Talmor_StartDataResult::NONE && !bRequired);
}

// The track is created on first use and kept in the caller's pointer, so later starts reuse it.
// Reset runs on both paths, which keeps targets and durations of an earlier run out of the new
// one; callers must set everything they need afterwards.
Kelto_MoveData_PositionInterpolation& FreshPositionTrack(Kelto_MoveData_PositionInterpolation*& rpxTrack)
{
    if (!rpxTrack)
        rpxTrack = KELTO_NEW Kelto_MoveData_PositionInterpolation();
    rpxTrack->Reset();
    return *rpxTrack;
}

// Same reuse scheme as FreshPositionTrack: allocate once into the member, reset on every start.
Kelto_MoveData_OrientationInterpolation& FreshOrientationTrack(Kelto_MoveData_OrientationInterpolation*& rpxTrack)
{
    if (!rpxTrack)
        rpxTrack = KELTO_NEW Kelto_MoveData_OrientationInterpolation();
    rpxTrack->Reset();
    return *rpxTrack;
}
} // namespace

// ---------------------------------------------------------------------------
// Entering cover

Talmor_Move_EnterCover::Talmor_Move_EnterCover(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_EnterCover"))
{
    m_eMoveKind = uKIND_ENTER;
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
    SetTween(0.1f, 0.15f, true);
    SetPlayInStatesGroup(false);
    SetAnimTimeRange(0.0f, 1.0f);
    SetHoldAtEnd(true);
    AnimationMoveData().SetAnimStateReference(TALMOR_MOVESPEED_IDLE, TALMOR_AIMINGSTATE_AIMLOW, TALMOR_MOVESTATE_COVER,
                                              0, 0);
}

// Chooses the entry animation from the actor's emerge state, facing, speed and distance, then
// points both tracks at the place and facing in the record.
bool Talmor_Move_EnterCover::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (!ReadCoverStartData(pxRequest, xData, GetName()))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    // Finish raises these two flags after a requested break. Clearing them here keeps an earlier
    // interrupted run from deciding how this one ends.
    m_uMoveFlags &= ~(TALMOR_MOVEFLAG_KEEP_POSITION | TALMOR_MOVEFLAG_PLACE_BODY_AT_END);
    m_eMoveKind = uKIND_ENTER;
    const Kelto_Vector_3 f = FacingOf(*pxActor);
    const Kelto_Vector_3 xToStart = pxActor->GetPosition() - xData.m_xStartPosition;
    const f32 fDistance = xToStart.Magnitude();
    // The record's direction is the facing the actor will end with, so with unit vectors d is 1
    // when it already faces that way and -1 when it must turn right round.
    const f32 d = f.Dot(xData.m_xStartDirection);
    const u32 uState = pxActor->GetMovementState(false);
    const bool bEmerging = IsEmerging(uState);

    // The key first: the tracks' durations are fractions of its animation's length.
    u32 uKey = 0;
    u32 uPositionMode = 3;
    f32 fPositionFactor = fENTER_FACTOR;
    if (bEmerging)
    {
        m_eMoveKind = uKIND_FROM_EMERGE;
        fPositionFactor = fTRACK_FACTOR;
        uPositionMode = 2;
        if (uState == TALMOR_MOVEMENTSTATE_EMERGE_1 && pxActor->IsPlayer())
        {
            // For example d = -0.3, about 107 degrees, still plays the turned entry, while d =
            // -0.8 goes on to pick one of the two turning animations.
            if (d >= fCOS_120)
            {
                uPositionMode = 3;
                uKey = uKEY_ENTER_TURNED;
            }
            else
            {
                // The sign of the cross product's height tells which way to turn. When facing and
                // target are almost opposite that product is close to zero and its sign is decided
                // by tiny errors, so the view direction settles the side instead.
                const Kelto_Vector_3 xFrom = d < fBEHIND ? FlatViewOf(*pxActor) : f;
                const Kelto_Vector_3 c = xFrom ^ xData.m_xStartDirection;
                uKey = c.y < 0.0f ? uKEY_ENTER_TURN_A : uKEY_ENTER_TURN_B;
            }
        }
        else if (uState == TALMOR_MOVEMENTSTATE_EMERGE_1)
            uKey = uKEY_ENTER_AI_OVER;
        else
            uKey = uState == TALMOR_MOVEMENTSTATE_EMERGE_3 ? uKEY_ENTER_FROM_SIDE_1 : uKEY_ENTER_FROM_SIDE_2;
    }
    else if ((pxActor->GetMoveSpeed() == 2 || fDistance > fFAR_FROM_WALL) && d <= 0.0f)
        uKey = pxActor->IsStanding() ? uKEY_ENTER_RUNNING_STANDING : uKEY_ENTER_RUNNING_LOW;
    else if (d > 0.0f)
    {
        // The running test above demands d <= 0, so an actor already turned lands here at any
        // speed or distance. With d <= 0, speed 2 at a distance of 0.3 and speed 0 at a distance
        // of 1.5 both get a running entry; slow and near falls through to the plain one.
        fPositionFactor = fENTER_FACTOR_FACING_AWAY;
        uKey = uKEY_ENTER_TURNED;
    }
    else
        uKey = pxActor->IsStanding() ? uKEY_ENTER_STANDING : uKEY_ENTER_LOW;
    // Must succeed before GetAnimLength is read. On failure the tracks and the movement state are
    // still as they were.
    if (!SetAnimationFromAnimationSet(uKey))
        return false;
    const f32 fLength = GetAnimLength();

    Kelto_Matrix_3x3 xTarget;
    Kelto_Matrix_3x3::FromDirection(xTarget, xData.m_xStartDirection);
    Kelto_MoveData_OrientationInterpolation& rxOrientation = FreshOrientationTrack(m_pxOrientationInterpolation);
    rxOrientation.SetFinal(xTarget);
    // In a fresh entry the turn ends before the slide: for an animation length of 2.0 the turn
    // takes 0.4 and the slide 1.0, or 0.8 when d > 0. Coming back from an emerge, both take 0.4.
    rxOrientation.SetDuration(fTRACK_FACTOR * fLength);
    rxOrientation.SetMovementOffsetOperation(2);
    Kelto_MoveData_PositionInterpolation& rxPosition = FreshPositionTrack(m_pxPositionInterpolation);
    rxPosition.SetFinal(Kelto_AVector3(xData.m_xStartPosition));
    rxPosition.SetDuration(fPositionFactor * fLength);
    rxPosition.SetMovementOffsetOperation(uPositionMode);

    m_eMovementState = TALMOR_MOVEMENTSTATE_ENTERING_COVER;
    // An emerging actor keeps its emerge state, because Update reads it later to decide which
    // cover state to return to. Overwriting it here would send every return to the plain in-cover
    // state.
    if (pxActor->IsLocalPlayer() && !bEmerging)
    {
        pxActor->SetTransitionStance(TALMOR_ACTORSTANCE_NONE);
        pxActor->SetMovementState(TALMOR_MOVEMENTSTATE_ENTERING_COVER);
    }
    if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
        pxHandler->StopAllFlinches(false);
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_EnterCover::Update()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // The next state is worked out in a local and compared with the member before being stored, so
    // the local player is written to when the state changes and not on every frame.
    u32 s = m_eMovementState;
    if (pxActor)
    {
        const u32 uOwn = pxActor->GetMovementState(true);
        // The actor has lost its own cover state and the break window is open, so the move gives
        // up the entry instead of carrying on to an in-cover state.
        if (uOwn == TALMOR_MOVEMENTSTATE_NONE && (m_uMoveFlags & TALMOR_MOVEFLAG_BREAK_WINDOW))
            s = TALMOR_MOVEMENTSTATE_NONE;
        if (s == TALMOR_MOVEMENTSTATE_ENTERING_COVER)
        {
            const f32 fProgress = GetAnimationParametricTime();
            if (m_eMoveKind == uKIND_ENTER)
            {
                if (fProgress > fHALF_WAY)
                    s = TALMOR_MOVEMENTSTATE_IN_COVER;
            }
            else if (m_eMoveKind == uKIND_FROM_EMERGE &&
                     ((m_uMoveFlags & TALMOR_MOVEFLAG_BREAK_WINDOW) || fProgress > fHALF_WAY))
            {
                // Reverses the mapping in Talmor_Move_CoverEmerge::Update. The numbers cross over:
                // EMERGE_3 belongs with COVER_1 and EMERGE_2 with COVER_2.
                if (uOwn == TALMOR_MOVEMENTSTATE_EMERGE_3)
                    s = TALMOR_MOVEMENTSTATE_COVER_1;
                else if (uOwn == TALMOR_MOVEMENTSTATE_EMERGE_2)
                    s = TALMOR_MOVEMENTSTATE_COVER_2;
                else
                    s = TALMOR_MOVEMENTSTATE_IN_COVER;
            }
        }
        if (s != m_eMovementState && pxActor->IsLocalPlayer())
        {
            // An actor with no cover state of its own is not pushed back into cover. It is put
            // into a crouch instead, unless it is crouching already.
            if (uOwn != TALMOR_MOVEMENTSTATE_NONE)
                pxActor->SetMovementState(s);
            else if (!pxActor->IsCrouching())
                pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
        }
    }
    m_eMovementState = s;
    return Talmor_Move::Update();
}

u32 Talmor_Move_EnterCover::GetMovementState() const
{
    return m_eMovementState == TALMOR_MOVEMENTSTATE_ENTERING_COVER ? m_eMovementState : TALMOR_MOVEMENTSTATE_NONE;
}

// Reports a standstill with category 0, although the position track may be sliding the body at the
// time.
bool Talmor_Move_EnterCover::GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory)
{
    rxDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    ruSpeedCategory = 0;
    return true;
}

// A break the base asks for is held back until the entering state is over. In a fresh entry that
// normally means refused at progress 0.3 and granted at 0.6. If the base asks for nothing, the
// move still breaks once the actor reports no movement state.
bool Talmor_Move_EnterCover::ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor)
{
    if (Talmor_Move::ShouldBreakOut(pxActor))
        return m_eMovementState != TALMOR_MOVEMENTSTATE_ENTERING_COVER;
    return pxActor && pxActor->GetMovementState(false) == TALMOR_MOVEMENTSTATE_NONE;
}

void Talmor_Move_EnterCover::Finish()
{
    // Raised before the base Finish call below, so that they are already in place when it runs.
    if (m_uMoveFlags & TALMOR_MOVEFLAG_BREAK_REQUESTED)
        m_uMoveFlags |= TALMOR_MOVEFLAG_KEEP_POSITION | TALMOR_MOVEFLAG_PLACE_BODY_AT_END;
    // Stays -1 unless IsBlockedAhead fills it in; the handle is passed to the actor only when
    // something does block the way.
    s32 iBody = -1;
    if (IsBlockedAhead(iBody))
        if (Talmor_ClientEntity_Actor* pxActor = GetActor())
            pxActor->SetNoCollisionHandle(iBody);
    Talmor_Move::Finish();
}

// ---------------------------------------------------------------------------
// Leaving cover

Talmor_Move_ExitCover::Talmor_Move_ExitCover(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ExitCover"))
{
    m_eMoveKind = 5;
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
    SetTween(0.15f, 0.2f, false);
    SetPlayInStatesGroup(false);
    SetAnimTimeRange(0.0f, 1.0f);
    SetHoldAtEnd(true);
}

bool Talmor_Move_ExitCover::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // Without a record the exit chooses its own animation and stays where the actor is.
    Talmor_MoveStartData xData;
    if (!ReadCoverStartData(pxRequest, xData, GetName(), false))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    m_uMoveFlags &= ~(TALMOR_MOVEFLAG_KEEP_POSITION | TALMOR_MOVEFLAG_PLACE_BODY_AT_END);
    u32 uKey = xData.m_uAnimationKey;
    if (uKey == 0)
    {
        // Used only for its sign, to select an animation, and not as a facing. An emerging actor
        // ignores it. Otherwise 0.7 gives the positive exit, -0.7 the negative one, and 0 gives
        // the straight exit while moving or the idle one at speed 0.
        const f32 z = xData.m_xStartDirection.z;
        if (IsEmerging(pxActor->GetMovementState(false)))
            uKey = uKEY_EXIT_EMERGING;
        else if (pxActor->GetMoveSpeed() != 0 || z != 0.0f)
            uKey = z > 0.0f ? uKEY_EXIT_POSITIVE : (z < 0.0f ? uKEY_EXIT_NEGATIVE : uKEY_EXIT_STRAIGHT);
        else
            uKey = uKEY_EXIT_IDLE;
    }
    if (!SetAnimationFromAnimationSet(uKey))
        return false;
    const f32 fDuration = fTRACK_FACTOR * GetAnimLength();
    Kelto_MoveData_OrientationInterpolation& rxOrientation = FreshOrientationTrack(m_pxOrientationInterpolation);
    // The target is the facing the actor already has, so the track itself asks for no turn.
    rxOrientation.SetFinal(pxActor->GetOrientation());
    rxOrientation.SetDuration(fDuration);
    rxOrientation.SetMovementOffsetOperation(1);
    Kelto_MoveData_PositionInterpolation& rxPosition = FreshPositionTrack(m_pxPositionInterpolation);
    rxPosition.SetDuration(fDuration);
    // Without this test a record that names no place would pull the body toward the world's
    // origin.
    if (IsZero(xData.m_xStartPosition))
    {
        rxPosition.SetFinal(Kelto_AVector3(pxActor->GetPosition()));
        rxPosition.SetMovementOffsetOperation(1);
    }
    else
    {
        rxPosition.SetFinal(Kelto_AVector3(xData.m_xStartPosition));
        rxPosition.SetMovementOffsetOperation(2);
    }
    m_eMovementState = uSTATE_LEAVING_FIRST_HALF;
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_ExitCover::Update()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // The actor itself must report the first-half state, so progress alone does not advance the
    // move if the actor has meanwhile taken another state.
    if (pxActor && GetAnimationParametricTime() > fSECOND_HALF_PROGRESS &&
        pxActor->GetMovementState(false) == uSTATE_LEAVING_FIRST_HALF)
        m_eMovementState = uSTATE_LEAVING_SECOND_HALF;
    return Talmor_Move::Update();
}

void Talmor_Move_ExitCover::Finish()
{
    if (m_uMoveFlags & TALMOR_MOVEFLAG_BREAK_REQUESTED)
        m_uMoveFlags |= TALMOR_MOVEFLAG_KEEP_POSITION | TALMOR_MOVEFLAG_PLACE_BODY_AT_END;
    Talmor_Move::Finish();
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // NONE means no stance is waiting. The change is made after the base Finish, and only for the
    // local player.
    if (pxActor && pxActor->IsLocalPlayer() && pxActor->GetTransitionStance() != TALMOR_ACTORSTANCE_NONE)
        pxActor->ChangeStance(pxActor->GetTransitionStance(), false);
}

// A waiting transition stance cuts the exit short; Finish then applies it for the local player.
bool Talmor_Move_ExitCover::ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor)
{
    return Talmor_Move::ShouldBreakOut(pxActor) ||
           (pxActor && pxActor->GetTransitionStance() != TALMOR_ACTORSTANCE_NONE);
}

// ---------------------------------------------------------------------------
// Turning a corner

Talmor_Move_Cover_CornerTurn::Talmor_Move_Cover_CornerTurn(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Cover_CornerTurn")),
      m_xTravelDirection(0.0f, 0.0f, 0.0f), m_xStartPosition(0.0f, 0.0f, 0.0f), m_xTargetPosition(0.0f, 0.0f, 0.0f),
      m_fSpeed(0.0f), m_uSpeedCategory(0), m_bPastCorner(false)
{
    m_eMoveKind = 12;
}

bool Talmor_Move_Cover_CornerTurn::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (!ReadCoverStartData(pxRequest, xData, GetName()))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    // Kept for the whole move: Step takes its heading from this point to the corner, so the
    // heading does not drift as the body advances.
    m_xStartPosition = pxActor->GetPosition();
    m_xTargetPosition = xData.m_xStartPosition;
    m_fSpeed = fSPEED;
    m_uSpeedCategory = 2;
    // True when the new facing is between about 84 and 96 degrees from the current one, to either
    // side thanks to fabs. Such a turn is made at 1.0 instead of 1.767.
    if (std::fabs(FacingOf(*pxActor).Dot(xData.m_xStartDirection)) < fPERPENDICULAR_DOT)
    {
        m_fSpeed = fSPEED_PERPENDICULAR;
        m_uSpeedCategory = 1;
    }
    const s32 iSpeedLevel = pxActor->GetMoveSpeed();
    // The actor's speed level can lower the category but not raise it: category 2 with level 1
    // gives 1, with level 3 it stays 2. Level 0 is ignored, and m_fSpeed is not affected.
    if (iSpeedLevel != 0)
        m_uSpeedCategory = std::min(m_uSpeedCategory, static_cast<u32>(iSpeedLevel));
    Kelto_Matrix_3x3 O;
    Kelto_Matrix_3x3::FromDirection(O, xData.m_xStartDirection);
    // The first column of the new orientation lies along the new wall; the side of cover the actor
    // is on decides which way along it to go.
    m_xTravelDirection = pxActor->IsInCoverSide1() ? O.GetColumn0() : -O.GetColumn0();
    Kelto_MoveData_OrientationInterpolation& rxOrientation = FreshOrientationTrack(m_pxOrientationInterpolation);
    rxOrientation.SetFinal(O);
    // Timed so that the turn ends as the body reaches the corner: 0.8835 to go at 1.767 gives 0.5.
    // The speed is one of two non-zero constants, so the division is defined.
    rxOrientation.SetDuration((m_xTargetPosition - m_xStartPosition).Magnitude() / m_fSpeed);
    m_bPastCorner = false;
    SetPositionControl(2);
    return Talmor_Move::Start(pxRequest);
}

Kelto_Move* Talmor_Move_Cover_CornerTurn::Update()
{
    Kelto_Move* pxResult = Talmor_Move::Update();
    // This calls the override below, so stepping goes on after the base move is done for as long
    // as the corner has not been passed.
    if (!IsFinished())
        Step(Kelto_Timers::GetGameFrameTime());
    return pxResult;
}

void Talmor_Move_Cover_CornerTurn::Step(f32 fFrameTime)
{
    if (!m_pxOrientationInterpolation)
        return;
    const u32 uState = m_pxOrientationInterpolation->GetState();
    if (uState == Kelto_MoveData::STATE_IDLE)
        return;
    // A finished turn is let through on purpose. Frame steps and the track's timing need not end
    // together, and if stepping stopped with the turn, m_bPastCorner could stay false and the move
    // would not finish.
    if (uState > Kelto_MoveData::STATE_FINISHED)
    {
        KELTO_ASSERT(false, "Unexpected state for the position-interpolation in this move.");
        return;
    }
    const f32 fStep = m_fSpeed * fFrameTime;
    const Kelto_AVector3& xAt = m_pxMovementSystem->GetPosition();
    Kelto_Vector_3 p(xAt.x, xAt.y, xAt.z);
    Kelto_Vector_3 xVelocity;
    if (m_bPastCorner)
    {
        p += m_xTravelDirection * fStep;
        xVelocity = m_xTravelDirection * m_fSpeed;
    }
    else
    {
        Kelto_Vector_3 u = m_xTargetPosition - m_xStartPosition;
        // If the move starts exactly on the corner, u stays zero and no division by zero length
        // takes place.
        if (u.MagnitudeSquared() > 0.0f)
            u.Normalise();
        // The remaining distance is measured from the current position. At 1.767 and a frame of
        // 1/30 the step is 0.0589; with 0.02 left, 0.02 goes to the corner and 0.0389 along the
        // new wall, so the body does not overshoot the corner.
        const f32 r = (m_xTargetPosition - p).Magnitude();
        if (r > fStep)
        {
            p += u * fStep;
            xVelocity = u * m_fSpeed;
        }
        else
        {
            // The corner is reached within this frame: the rest of the step goes along the new wall.
            p += u * r + m_xTravelDirection * (fStep - r);
            // The velocity takes the new direction at full speed even though part of this frame's
            // step was still on the old line.
            xVelocity = m_xTravelDirection * m_fSpeed;
            m_bPastCorner = true;
        }
    }
    m_pxMovementSystem->SetPosition(Kelto_AVector3(p));
    m_pxMovementSystem->SetVelocity(Kelto_AVector3(xVelocity));
}

bool Talmor_Move_Cover_CornerTurn::IsFinished()
{
    // Both conditions are needed: the base may be done before the body has reached the corner, and
    // passing the corner does not by itself end the base move.
    return Talmor_Move::IsFinished() && m_bPastCorner;
}

bool Talmor_Move_Cover_CornerTurn::GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory)
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    rxDirection = pxActor ? pxActor->GetOrientation().GetColumn0() : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // The sideways axis may point against the path, so it is flipped to agree with it: axis (1, 0,
    // 0) with a corner at (-2, 0, 0) from the start reports (-1, 0, 0). Without an actor the
    // direction is zero.
    if (rxDirection.Dot(m_xTargetPosition - m_xStartPosition) < 0.0f)
        rxDirection = -rxDirection;
    ruSpeedCategory = m_uSpeedCategory;
    return true;
}

// ---------------------------------------------------------------------------
// Stopping at the end of cover

Talmor_Move_Cover_StopAtEnd::Talmor_Move_Cover_StopAtEnd(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_Cover_StopAtEnd"))
{
    m_eMoveKind = 29;
}

bool Talmor_Move_Cover_StopAtEnd::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (!ReadCoverStartData(pxRequest, xData, GetName()))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    if (!SetAnimationFromAnimationSet(pxActor->IsInCoverSide2() ? uKEY_STOP_SIDE_2 : uKEY_STOP_OTHER))
        return false;
    // The share of the reference distance left to cover. With 0.4 to go and an animation length of
    // 1.5, the range is 0 to 0.4 and the slide lasts 0.6. An actor already at the end gets a zero
    // share, and so a zero duration and tween.
    const f32 fShare = (xData.m_xStartPosition - pxActor->GetPosition()).Magnitude() / fREFERENCE_DISTANCE;
    // A stretch longer than the reference plays the whole animation, not past its last frame; the
    // body is still carried the whole stretch at the animation's pace.
    SetAnimTimeRange(0.0f, std::min(fShare, 1.0f));
    const f32 fDuration = fShare * GetAnimLength();
    // Limits each tween to 0.4 of the slide, so the two together take at most 0.8 of it. A
    // duration of 0.3 gives 0.12, while 0.6 would give 0.24 and is capped at 0.2.
    const f32 fTween = std::min(0.2f, 0.4f * fDuration);
    SetTween(fTween, fTween, true);
    Kelto_MoveData_PositionInterpolation& rxPosition = FreshPositionTrack(m_pxPositionInterpolation);
    rxPosition.SetDuration(fDuration);
    rxPosition.SetFinal(Kelto_AVector3(xData.m_xStartPosition));
    return Talmor_Move::Start(pxRequest);
}

// ---------------------------------------------------------------------------
// Emerging from cover

Talmor_Move_CoverEmerge::Talmor_Move_CoverEmerge(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_CoverEmerge")), m_bFromSide1(false),
      m_bFromSide2(false)
{
    m_eMoveKind = 13;
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;
    SetTween(0.15f, 0.1f, true);
    SetPlayInStatesGroup(false);
    SetAnimTimeRange(0.0f, 1.0f);
    SetHoldAtEnd(true);
}

bool Talmor_Move_CoverEmerge::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    if (!ReadCoverStartData(pxRequest, xData, GetName()))
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    // Taken away at the start and given back by Update when the animation's break window tag is
    // active.
    m_uMoveFlags &= ~TALMOR_MOVEFLAG_ALLOW_CONTEXT_MOVES;
    m_uAimMode = AIMDIRMODE_FOLLOW_BODY;
    u32 uKey = uKEY_EMERGE_OVER;
    // The auxiliary vector's z works as a flag here: exactly 1, for an actor in cover, chooses
    // going over and clears both sides, even if the actor is at one of them.
    if (pxActor->IsInCover() && xData.m_xAuxiliaryVector.z == 1.0f)
    {
        m_bFromSide1 = false;
        m_bFromSide2 = false;
    }
    else
    {
        m_bFromSide1 = pxActor->IsInCoverSide1();
        m_bFromSide2 = pxActor->IsInCoverSide2();
        uKey = m_bFromSide2 ? uKEY_EMERGE_SIDE_2 : (m_bFromSide1 ? uKEY_EMERGE_SIDE_1 : uKEY_EMERGE_OVER);
    }
    // An actor that is not a player keeps the plain over animation. A player gets one of two
    // turning versions by the side on which the record's direction lies from the view; a height of
    // exactly 0 selects the second.
    if (uKey == uKEY_EMERGE_OVER && pxActor->IsPlayer())
    {
        const Kelto_Vector_3 c = FlatViewOf(*pxActor) ^ xData.m_xStartDirection;
        uKey = c.y > 0.0f ? uKEY_EMERGE_OVER_TURN_A : uKEY_EMERGE_OVER_TURN_B;
    }
    if (!SetAnimationFromAnimationSet(uKey))
        return false;
    m_eMovementState = uSTATE_EMERGE_STARTING;
    const f32 fDuration = fTRACK_FACTOR * GetAnimLength();
    Kelto_MoveData_OrientationInterpolation& rxOrientation = FreshOrientationTrack(m_pxOrientationInterpolation);
    // Both tracks target the actor's present place and facing. From the record, this move uses
    // only the direction, for the turn and the aim, and the auxiliary vector.
    rxOrientation.SetFinal(pxActor->GetOrientation());
    rxOrientation.SetDuration(fDuration);
    rxOrientation.SetMovementOffsetOperation(1);
    Kelto_MoveData_PositionInterpolation& rxPosition = FreshPositionTrack(m_pxPositionInterpolation);
    rxPosition.SetFinal(Kelto_AVector3(pxActor->GetPosition()));
    rxPosition.SetDuration(fDuration);
    rxPosition.SetMovementOffsetOperation(1);
    if (!Talmor_Move::Start(pxRequest))
        return false;
    // Assigned after the base Start has succeeded, so this value stands whatever that call left in
    // the member.
    m_xAimDirection = xData.m_xStartDirection;
    return true;
}

Kelto_Move* Talmor_Move_CoverEmerge::Update()
{
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    // The tag lookup at the end of this block goes through the controller, so nothing here runs
    // until there is one.
    if (pxActor && m_pxAnimationMoveData && m_pxAnimationMoveData->HasController())
    {
        // Dropping to NONE also makes the test below fail, so an emerge whose actor has lost its
        // state is not promoted to an emerged one later in the run.
        if (pxActor->GetMovementState(true) == TALMOR_MOVEMENTSTATE_NONE)
            m_eMovementState = TALMOR_MOVEMENTSTATE_NONE;
        // Passes once per start, since the assignment inside replaces the starting state. The
        // state and aim calls below are therefore not repeated each frame.
        if (GetAnimationParametricTime() > fEMERGED_PROGRESS && !IsEmerging(pxActor->GetMovementState(false)) &&
            m_eMovementState == uSTATE_EMERGE_STARTING)
        {
            m_eMovementState = m_bFromSide1   ? TALMOR_MOVEMENTSTATE_EMERGE_3
                               : m_bFromSide2 ? TALMOR_MOVEMENTSTATE_EMERGE_2
                                              : TALMOR_MOVEMENTSTATE_EMERGE_1;
            if (pxActor->IsLocalPlayer())
                pxActor->SetMovementState(m_eMovementState);
            m_uAimMode = AIMDIRMODE_LIMITED;
            // An AI gets the limited mode recorded in the move but no aim request. Other actors
            // have their aim limited around the record's direction.
            if (!pxActor->IsAI())
            {
                pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_LIMITED);
                pxActor->SetAimRequestDirection(AIMDIRREQ_MOVE, Kelto_AVector3(m_xAimDirection));
                pxActor->SetAimLimit(AIMDIRREQ_MOVE, AIM_DIRECTION_ALL, m_fAimLimit);
            }
        }
        // Tests the tags active at the current point of the animation. Once raised, the flag is
        // not lowered here when the tag ends; the next Start clears it.
        if (m_pxAnimationMoveData->GetAnimation()->GetControllerActiveTags(m_pxAnimationMoveData->GetControllerHash()) &
            uTAG_BREAK_WINDOW)
            m_uMoveFlags |= TALMOR_MOVEFLAG_ALLOW_CONTEXT_MOVES;
    }
    return Talmor_Move::Update();
}

// Does not consult the base class, unlike the entering and leaving moves. It breaks out when there
// is no actor, when the actor has no movement state, or when the aim has gone past the body rig's
// turn threshold; a missing handler or rig counts as no reason to break.
bool Talmor_Move_CoverEmerge::ShouldBreakOut(Talmor_ClientEntity_Actor* pxActor)
{
    if (!pxActor || pxActor->GetMovementState(false) == TALMOR_MOVEMENTSTATE_NONE)
        return true;
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
    Talmor_Animation_BodyRig* pxRig = pxHandler ? pxHandler->GetBodyRig() : nullptr;
    return pxRig && pxRig->IsAimBeyondTurnThreshold();
}
