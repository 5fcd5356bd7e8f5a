/*
 * Runs one move from Start to its end, a frame at a time. Start clears the ended flag and prepares
 * the movement system; each Update then starts the tracks whose wait is over, advances animation,
 * orientation and position in that order, and only then decides whether to stay, hand over or
 * stop. The order matters because the animation leaves offsets in the movement system for the
 * other two tracks, and the position step reads the orientation track's results. Update returns
 * the same move to carry on, another move it has already started, or null. Finish and Abort both
 * release the tracks, so later code must expect null track pointers.
 */
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"

#include <cstdarg>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_animation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
const Kelto_AVector3 xZERO(0.0f, 0.0f, 0.0f);

// Returns a reference, so SetDebugGuid writes and RenderDebugInfo reads the same two slots, shared
// by all moves. Only the lowest bit of the selection counts: 2 lands on slot 0 and 3 on slot 1.
u32& DebugGuid(u32 uSelection)
{
    static u32 s_auGuids[2] = {KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED};
    return s_auGuids[uSelection & 1u];
}

// Equals the inverse rotation only for a unit quaternion, which is how SetAnimationData and
// CalculateVelocity use it to take a rotation back out.
Kelto_Quat Conjugate(const Kelto_Quat& xQ)
{
    return Kelto_Quat(-xQ.x, -xQ.y, -xQ.z, xQ.w);
}

// Whether a track in state 0 may start now, given its start type.
bool MayStart(const Kelto_MoveData* pxTrack, const Kelto_MoveData* pxOrientation, const Kelto_MoveData* pxPosition,
              const Kelto_MoveData* pxAnimation)
{
    // A null track gives false, so callers can pass their optional tracks unchecked. A track that
    // has left the idle state also gives false, which keeps StartMoveData from restarting it every
    // frame.
    if (!pxTrack || pxTrack->GetState() != Kelto_MoveData::STATE_IDLE)
        return false;
    const Kelto_MoveData* pxAwaited = nullptr;
    switch (pxTrack->GetStartType())
    {
    case Kelto_MoveData::START_WITH_MOVE:
        return true;
    case Kelto_MoveData::START_AFTER_ORIENTATION:
        pxAwaited = pxOrientation;
        break;
    case Kelto_MoveData::START_AFTER_POSITION:
        pxAwaited = pxPosition;
        break;
    case Kelto_MoveData::START_AFTER_ANIMATION:
        pxAwaited = pxAnimation;
        break;
    default:
        KELTO_ASSERT(false, "Unexpected start-type for this move.");
        return false;
    }
    // Waiting for a track the move does not have is no wait at all, so the start is allowed. With
    // START_AFTER_POSITION and no position track, an animation starts on the first frame.
    return !pxAwaited || pxAwaited->GetState() == Kelto_MoveData::STATE_FINISHED;
}

// Two separate states count as running; code that tests only STATE_RUNNING would miss the second.
bool IsRunningState(u32 uState)
{
    return uState == Kelto_MoveData::STATE_RUNNING || uState == Kelto_MoveData::STATE_RUNNING_TOO;
}

// Carries the result out of the tree traversal, since the callback's return value only says
// whether to go on.
struct NextMoveSearch
{
    Kelto_Move* pxFound;
};

bool VisitNextMove(u32, Kelto_Move** ppxMove, void* pData)
{
    NextMoveSearch& rxSearch = *static_cast<NextMoveSearch*>(pData);
    // Null entries are skipped. CanStart is the overload without arguments, so the candidate is
    // judged without a request message.
    if (*ppxMove && (*ppxMove)->CanStart())
    {
        rxSearch.pxFound = *ppxMove;
        return false;
    }
    return true;
}
} // namespace

// A stuck timeout of zero turns the stuck test in Update off, so a move has to set one to use it.
// The flags start at zero, which also means orientation and position control 0.
Kelto_Move::Kelto_Move(Kelto_Movement_System* pxMovementSystem, u32 uHash)
    : m_fStuckTimeout(0.0f), m_fStuckTolerance(0.000001f), m_pxMovementSystem(pxMovementSystem), m_uHash(uHash),
      m_pxPreviousMove(nullptr), m_pxAnimationData(nullptr), m_pxPositionInterpolationData(nullptr),
      m_pxOrientationInterpolationData(nullptr), m_uStartFrame(0), m_uFlags(0)
{
    // Registration comes after the members are set, but a derived move is not constructed yet at
    // this point. A virtual call made on the pointer during RegisterMove would reach the base
    // versions.
    if (m_pxMovementSystem)
        m_pxMovementSystem->RegisterMove(this);
}

Kelto_Move::~Kelto_Move() {}

void Kelto_Move::SetDebugGuid(u32 uGuid, u32 uSelection)
{
    DebugGuid(uSelection) = uGuid;
}

// ---------------------------------------------------------------------------
// Decisions

bool Kelto_Move::IsFinished()
{
    // Once Finish has set this flag the answer no longer depends on the tracks, which have been
    // released by then.
    if (m_uFlags & KELTO_MOVEFLAG_ENDED)
        return true;
    const Kelto_MoveData* apxTracks[3] = {m_pxAnimationData, m_pxOrientationInterpolationData,
                                          m_pxPositionInterpolationData};
    // Missing tracks do not hold the move back, so a move with no tracks at all is finished at
    // once. An idle track that is still waiting for another does hold it back.
    for (const Kelto_MoveData* pxTrack : apxTracks)
        if (pxTrack && pxTrack->GetState() != Kelto_MoveData::STATE_FINISHED)
            return false;
    return true;
}

bool Kelto_Move::CanBeInterruptedBy(const Kelto_Message_MoveStart*)
{
    return true;
}

// The overload without arguments passes null here, so an override must accept a null request.
bool Kelto_Move::CanStart(const Kelto_Message_MoveStart*)
{
    return true;
}

void Kelto_Move::SetOrientationControl(u32 uMode)
{
    // The mode sits in bits 9 to 12 of the flags, and clearing the field first keeps old mode bits
    // from mixing in. Mode 1 sets 0x200. The mode is cut to four bits, so 17 would be stored as 1.
    m_uFlags = (m_uFlags & ~(0xFu << uORIENTATION_CONTROL_SHIFT)) | ((uMode & 0xFu) << uORIENTATION_CONTROL_SHIFT);
}

void Kelto_Move::SetPositionControl(u32 uMode)
{
    // Same scheme in bits 13 to 16, directly above the orientation field: mode 2 sets 0x4000. A
    // new flag in Kelto_MoveFlag must stay clear of both fields.
    m_uFlags = (m_uFlags & ~(0xFu << uPOSITION_CONTROL_SHIFT)) | ((uMode & 0xFu) << uPOSITION_CONTROL_SHIFT);
}

// ---------------------------------------------------------------------------
// Tracks

void Kelto_Move::SetAnimationData(Kelto_MoveData_Animation* pxData, Kelto_AVector3* pxHintAxis)
{
    m_pxAnimationData = pxData;
    if (pxData)
        pxData->SetParentMove(this);
    // The track is already attached here, so a failure in the axis search below does not undo
    // that.
    if (!pxHintAxis)
        return;
    Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem ? m_pxMovementSystem->GetOwner() : nullptr;
    Kelto_MoveAnimation* pxAnimation = pxOwner ? pxOwner->GetMoveAnimation() : nullptr;
    Kelto_Quat xStart;
    if (!pxData || !pxAnimation || !pxAnimation->GetRootBoneOrientation(pxData->GetAnimHash(), 0.0f, xStart))
    {
        KELTO_ASSERT(false, "Cannot find animation to calculate hint-axis for.");
        return;
    }
    // Looks for a time at which the root has turned far enough from its start to have a clear
    // axis, but less than a half turn, where the axis could point either way. The first try is at
    // parametric time 1 and the step halves after each try: a half turn at 1.0 leads to 0.5, and
    // the next step is 0.25.
    f32 fTime = 1.0f;
    f32 fStep = 0.5f;
    for (u32 uTry = 0; uTry < 8; ++uTry)
    {
        Kelto_Quat xAt;
        if (!pxAnimation->GetRootBoneOrientation(pxData->GetAnimHash(), fTime, xAt))
            break;
        Kelto_AVector3 xAxis;
        // Multiplying by the conjugate of the start orientation leaves only the turn made since
        // time 0, so a root that starts out rotated does not distort the axis.
        const f32 fAngle = Kelto_Maths::Abs((xAt * Conjugate(xStart)).ToRotationAligned(xAxis));
        if (fAngle <= 0.001f)
            fTime += fStep;
        else if (fAngle >= 3.14f)
            fTime -= fStep;
        else
        {
            *pxHintAxis = xAxis;
            return;
        }
        fStep *= 0.5f;
    }
    // Reached after eight tries without a usable angle, or when the orientation cannot be read at
    // a tried time. The caller's axis is then zeroed, so zero means that no axis was found.
    KELTO_ASSERT(false, "Cannot calculate a singularity-axis for this animation - initialising to zero.");
    pxHintAxis->Zero();
}

void Kelto_Move::SetOrientationInterpolationData(Kelto_MoveData_OrientationInterpolation* pxData)
{
    m_pxOrientationInterpolationData = pxData;
    if (pxData)
        pxData->SetParentMove(this);
    // Attaching the track also switches the control mode, so a move that wants another mode must
    // set it after this call.
    SetOrientationControl(1);
}

void Kelto_Move::SetPositionInterpolationData(Kelto_MoveData_PositionInterpolation* pxData)
{
    m_pxPositionInterpolationData = pxData;
    if (pxData)
        pxData->SetParentMove(this);
    // Mode 2 makes UpdateMoveData follow the track's position through MoveTo. To be driven by
    // velocity instead, a move calls SetPositionControl(1) after attaching the track.
    SetPositionControl(2);
}

// Resets each attached track and then drops the pointer; nothing is deleted here. Both control
// modes go back to 0. A second call finds only nulls, so ending a move twice does not reset a
// track twice.
void Kelto_Move::ReleaseTracks()
{
    if (m_pxAnimationData)
    {
        m_pxAnimationData->Reset();
        m_pxAnimationData = nullptr;
    }
    SetOrientationControl(0);
    if (m_pxOrientationInterpolationData)
    {
        m_pxOrientationInterpolationData->Reset();
        m_pxOrientationInterpolationData = nullptr;
    }
    SetPositionControl(0);
    if (m_pxPositionInterpolationData)
    {
        m_pxPositionInterpolationData->Reset();
        m_pxPositionInterpolationData = nullptr;
    }
}

// The virtual hook that Abort and Finish call. An override that releases extra data still needs
// ReleaseTracks, or the track pointers and control modes outlive the move's end.
void Kelto_Move::ReleaseMoveData()
{
    ReleaseTracks();
}

f32 Kelto_Move::GetAnimationParametricTime() const
{
    // Zero is also the time of an animation at its very start, so a caller that must tell the two
    // apart has to check for the track itself.
    return m_pxAnimationData ? m_pxAnimationData->GetParametricTime() : 0.0f;
}

u32 Kelto_Move::GetAnimationFlags() const
{
    return m_pxAnimationData ? m_pxAnimationData->GetControllerFlags() : 0;
}

bool Kelto_Move::IsAnimationRunning() const
{
    return m_pxAnimationData && IsRunningState(m_pxAnimationData->GetState());
}

void Kelto_Move::SetAnimationOrientationEnd(const Kelto_Quat& xOrientation)
{
    m_pxMovementSystem->SetAnimationOrientationEnd(xOrientation);
}

void Kelto_Move::SetAnimationPositionEnd(const Kelto_AVector3& xPosition)
{
    m_pxMovementSystem->SetAnimationPositionEnd(xPosition);
}

// ---------------------------------------------------------------------------
// Next moves

void Kelto_Move::AddNextMove(Kelto_Move* pxMove)
{
    if (!pxMove)
    {
        KELTO_ASSERT(false, "pxMove");
        return;
    }
    // The tree is keyed by the move's hash, the same key HasNextMove looks up.
    if (!m_xNextMoves.Add(pxMove->GetHash(), pxMove))
        KELTO_ASSERTF(false, "Failed to add next move with ID '%x' to move '%x'.", pxMove->GetHash(), m_uHash);
}

void Kelto_Move::AddNextMoveByHash(u32 uHash)
{
    // Resolves the hash now and stores the pointer, so the target must already be known to the
    // movement system when this is called.
    Kelto_Move* pxMove = m_pxMovementSystem->FindMove(uHash);
    if (!pxMove)
    {
        KELTO_ASSERTF(false, "Failed to find move with hash '%08X'.", uHash);
        return;
    }
    if (!m_xNextMoves.Add(uHash, pxMove))
        KELTO_ASSERTF(false, "Failed to add next move with ID '%08X' to move '%08X'.", uHash, m_uHash);
}

void Kelto_Move::SetNextMoves(u32 uCount, ...)
{
    // A list that already has entries is left exactly as it was; ClearNextMoves has to come first.
    if (m_xNextMoves.GetNumberOfNodes() > 0)
    {
        KELTO_ASSERT(false, "You should manually clear the next move list if you're intending to create a new one.");
        return;
    }
    va_list xArgs;
    va_start(xArgs, uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        // Variadic arguments are not converted by the compiler, so each one must already be a
        // Kelto_Move pointer and uCount must match the number passed. A null is skipped and the
        // rest are still added.
        Kelto_Move* pxMove = va_arg(xArgs, Kelto_Move*);
        if (!pxMove)
        {
            KELTO_ASSERT(false, "pxMove");
            continue;
        }
        KELTO_ASSERT(pxMove != this, "Re-entrant moves not currently supported.");
        AddNextMove(pxMove);
    }
    va_end(xArgs);
}

void Kelto_Move::SetNextMovesByHash(u32 uCount, ...)
{
    if (m_xNextMoves.GetNumberOfNodes() > 0)
    {
        KELTO_ASSERT(false, "You should manually clear the next move list if you're intending to create a new one.");
        return;
    }
    va_list xArgs;
    va_start(xArgs, uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        // Every hash must be passed as a 32-bit unsigned value. An unknown hash is skipped, but
        // its argument has been consumed, so the ones after it are still read correctly.
        const u32 uHash = va_arg(xArgs, u32);
        Kelto_Move* pxMove = m_pxMovementSystem->FindMove(uHash);
        if (!pxMove)
        {
            KELTO_ASSERTF(false, "Failed to find move with hash 0x%08X.", uHash);
            continue;
        }
        KELTO_ASSERT(pxMove != this, "Re-entrant moves not currently supported.");
        AddNextMove(pxMove);
    }
    va_end(xArgs);
}

// Returns null when the list is empty or none of its moves can start. When several could, the
// tree's order decides, not the order in which they were added.
Kelto_Move* Kelto_Move::FindStartableNextMove()
{
    NextMoveSearch xSearch{nullptr};
    m_xNextMoves.Traverse(&VisitNextMove, &xSearch);
    return xSearch.pxFound;
}

Kelto_Move* Kelto_Move::FindInterruptingMove()
{
    // The base IsInterruptible returns false, so only moves that override it are ever cut short
    // here.
    if (!IsInterruptible())
        return nullptr;
    // Candidates come from the system's initial moves, not from this move's next moves, and the
    // first in list order that can start wins.
    for (Kelto_List_ConstIt<Kelto_Move*> it(&m_pxMovementSystem->GetInitialMoveList()); !it.Done(); it.Next())
        if (it.GetCurrent() && it.GetCurrent()->CanStart())
            return it.GetCurrent();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Start and the frame step

bool Kelto_Move::Start(const Kelto_Message_MoveStart*)
{
    Kelto_Movement_System& rxSystem = *m_pxMovementSystem;
    // Lets the same object run again: with the flag left over from an earlier run, IsFinished
    // would end the move on its first Update.
    m_uFlags &= ~KELTO_MOVEFLAG_ENDED;
    // Clears offsets left by an earlier animation, so a move without one does not inherit them.
    // StartAnimationData replaces these values once its animation runs.
    rxSystem.ResetAnimationOrientationOffsets(Kelto_Maths::IdentityQuat);
    rxSystem.SetAnimationOrientationEnd(Kelto_Maths::IdentityQuat);
    rxSystem.ResetAnimationPositionOffsets(xZERO);
    rxSystem.SetAnimationPositionEnd(xZERO);
    m_pxPreviousMove = rxSystem.GetCurrentMove();

    if (Kelto_ClientEntity_PhysicalObject* pxOwner = rxSystem.GetOwner())
    {
        // A previous move that still holds a position track leaves the system's own position and
        // velocity in place; otherwise both are read afresh from the owner. Orientation is decided
        // separately in the same way.
        const bool bTakePosition = !m_pxPreviousMove || !m_pxPreviousMove->GetPositionInterpolationData();
        const bool bTakeOrientation = !m_pxPreviousMove || !m_pxPreviousMove->GetOrientationInterpolationData();
        if (bTakeOrientation)
        {
            const Kelto_Matrix_3x3 xOrientation = pxOwner->GetOrientation();
            rxSystem.SetOrientationFromMatrix(xOrientation);
            rxSystem.SetStartOrientationFromMatrix(xOrientation);
        }
        if (bTakePosition)
        {
            const Kelto_AVector3 xPosition(pxOwner->GetPosition());
            Kelto_Vector_3 xVelocity;
            pxOwner->GetVelocity(xVelocity);
            rxSystem.SetPosition(xPosition);
            rxSystem.SetVelocity(Kelto_AVector3(xVelocity));
            rxSystem.SetStartPosition(xPosition);
            rxSystem.SetStartVelocity(Kelto_AVector3(xVelocity));
        }
    }
    m_uStartFrame = Kelto_Timers::GetFrameNumber();
    // The base never refuses. An override that returns false makes the Update that called it
    // return null.
    return true;
}

Kelto_Move* Kelto_Move::Update()
{
    const f32 fFrameTime = Kelto_Timers::GetGameFrameTime();
    // Starting comes before updating, so a track advances in the same frame in which it starts. A
    // track that finishes during the update frees those waiting for it on the next frame.
    StartMoveData();
    UpdateMoveData(fFrameTime);
    const bool bFinished = IsFinished();
    Kelto_Move* pxInterrupter = FindInterruptingMove();
    const bool bAlwaysCheck = (m_uFlags & KELTO_MOVEFLAG_ALWAYS_CHECK_NEXT) != 0;
    if (bAlwaysCheck || bFinished || pxInterrupter)
    {
        // An interrupting move takes precedence over the next moves. The choice is made before
        // Finish releases the tracks, so a candidate's CanStart can still look at this move's
        // track states.
        Kelto_Move* pxNext = pxInterrupter ? pxInterrupter : FindStartableNextMove();
        // The ended flag keeps the finished message from going out again if Finish has already
        // run.
        if (bFinished && !(m_uFlags & KELTO_MOVEFLAG_ENDED))
            Finish();
        if (pxNext)
        {
            // A looping move that is replaced ends through Abort, while any other that has not
            // finished yet ends through Finish, so the two send different messages.
            if (m_uFlags & KELTO_MOVEFLAG_LOOPING)
                Abort();
            else if (!bFinished)
                Finish();
            // Starts without a request, so overrides of Start must cope with null. This move has
            // already ended here, so a refusal leaves nothing to fall back on and null is
            // returned.
            if (!pxNext->Start(nullptr))
                return nullptr;
            // Sent only after a successful Start, and after this move's own end message.
            pxNext->SendStartMessage();
            return pxNext;
        }
        if (m_uFlags & KELTO_MOVEFLAG_LOOPING)
            return this;
        // Reached with no successor. A move that checks early but has not finished carries on; a
        // finished one ends. Each path through this block returns, so the stuck test below is
        // never reached by moves with the always-check flag.
        return (!bAlwaysCheck || bFinished) ? nullptr : this;
    }
    if (m_fStuckTimeout > 0.0f)
    {
        // Stuck means that the system has a velocity but its position hardly changes. The
        // tolerance is compared with a squared distance: with the default 0.000001, a step of
        // 0.002 (squared 0.000004) resets the timer, while 0.0005 lets it run on.
        const Kelto_AVector3 xMoved = m_pxMovementSystem->GetPosition() - m_pxMovementSystem->GetPreviousPosition();
        if (!(xMoved.MagnitudeSquared() < m_fStuckTolerance) ||
            m_pxMovementSystem->GetVelocity().MagnitudeSquared() < 0.000001f)
            m_pxMovementSystem->ResetStuckTimer();
        else if (!m_pxMovementSystem->AdvanceStuckTimer(fFrameTime, m_fStuckTimeout))
        {
            Abort();
            return nullptr;
        }
    }
    return this;
}

void Kelto_Move::StartMoveData()
{
    // If the animation fails to start, the base Abort has cleared the track pointers by the time
    // this returns; MayStart then turns the null tracks away below.
    StartAnimationData();
    // The start value is read from the system at this moment, so a track that had to wait begins
    // from wherever the earlier one left the object.
    if (MayStart(m_pxOrientationInterpolationData, m_pxOrientationInterpolationData, m_pxPositionInterpolationData,
                 m_pxAnimationData))
        m_pxOrientationInterpolationData->Start(m_pxMovementSystem->GetOrientation(), this);
    if (MayStart(m_pxPositionInterpolationData, m_pxOrientationInterpolationData, m_pxPositionInterpolationData,
                 m_pxAnimationData))
        m_pxPositionInterpolationData->Start(m_pxMovementSystem->GetPosition());
}

// False means that the animation did not start in this call, which includes one that is still
// waiting or already running. StartMoveData ignores the result.
bool Kelto_Move::StartAnimationData()
{
    if (!MayStart(m_pxAnimationData, m_pxOrientationInterpolationData, m_pxPositionInterpolationData,
                  m_pxAnimationData))
        return false;
    Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem->GetOwner();
    Kelto_MoveAnimation* pxAnimation = pxOwner ? pxOwner->GetMoveAnimation() : nullptr;
    if (!pxAnimation)
    {
        KELTO_ASSERT(false, "Cannot find the animation for the owner of this move.");
        return false;
    }
    if (!m_pxAnimationData->Start((m_uFlags & KELTO_MOVEFLAG_LOOPING) != 0, pxAnimation))
    {
        // The base Abort clears m_pxAnimationData, so the method must return before using it
        // again.
        Abort();
        return false;
    }
    Kelto_AVector3 xStartPosition(0.0f, 0.0f, 0.0f);
    Kelto_Quat xStartOrientation = Kelto_Maths::IdentityQuat;
    // Parametric time runs from 0 to 1, so these two reads give the root at the start and at the
    // end of the animation. A failed read falls back to zero and identity, replacing whatever the
    // call may have written.
    if (!m_pxAnimationData->GetRootTransform(0.0f, &xStartPosition, xStartOrientation))
    {
        xStartPosition.Zero();
        xStartOrientation = Kelto_Maths::IdentityQuat;
    }
    Kelto_AVector3 xEndPosition(0.0f, 0.0f, 0.0f);
    Kelto_Quat xEndOrientation = Kelto_Maths::IdentityQuat;
    if (!m_pxAnimationData->GetRootTransform(1.0f, &xEndPosition, xEndOrientation))
    {
        xEndPosition.Zero();
        xEndOrientation = Kelto_Maths::IdentityQuat;
    }
    // The current offset begins at the start transform and the end offset is fixed for the whole
    // run. Tracks with an offset operation are given both on each update.
    m_pxMovementSystem->ResetAnimationOrientationOffsets(xStartOrientation);
    m_pxMovementSystem->ResetAnimationPositionOffsets(xStartPosition);
    m_pxMovementSystem->SetAnimationOrientationEnd(xEndOrientation);
    m_pxMovementSystem->SetAnimationPositionEnd(xEndPosition);
    return true;
}

void Kelto_Move::UpdateMoveData(f32 fFrameTime)
{
    // False covers a missing, finished or just-ended animation, so the stop handler runs on every
    // frame after the end, not just once. Overrides must tolerate repeated calls.
    if (!UpdateAnimationData(fFrameTime))
        OnAnimationDataStopped();

    bool bTurning = false;
    if (m_pxOrientationInterpolationData)
    {
        // An idle track counts as turning, because otherwise the stop handler below would finish
        // it before it ever started.
        const u32 uState = m_pxOrientationInterpolationData->GetState();
        if (uState == Kelto_MoveData::STATE_IDLE)
            bTurning = true;
        else if (uState <= Kelto_MoveData::STATE_FINISHED)
        {
            // A finished track is still updated and its output still written to the system, so the
            // object keeps following that track until the move releases it.
            Kelto_Quat xOrientation;
            bTurning = UpdateOrientationInterpolation(fFrameTime, xOrientation);
            m_pxMovementSystem->SetOrientation(xOrientation);
        }
        else
            KELTO_ASSERT(false, "Unexpected state for the orientation-interpolation in this move.");
    }
    else if (m_pxAnimationData && m_pxAnimationData->GetState() != Kelto_MoveData::STATE_IDLE)
    {
        // The animation's own turn drives the object.
        Kelto_AVector3 xAxis;
        f32 fSpeed = 0.0f;
        if (m_pxAnimationData->GetRootAngularVelocity(m_pxAnimationData->GetParametricTime(), xAxis, fSpeed))
            m_pxMovementSystem->Rotate(fFrameTime, xAxis, fSpeed);
    }
    if (!bTurning)
        OnOrientationInterpolationStopped();

    bool bMoving = false;
    Kelto_AVector3 xVelocity;
    if (!m_pxPositionInterpolationData)
    {
        // With no track, the root motion of the animation alone drives the object.
        // CalculateVelocity then returns false, which is harmless because the stop handler ignores
        // a missing track.
        bMoving = CalculateVelocity(fFrameTime, xVelocity);
        m_pxMovementSystem->ApplyVelocity(fFrameTime, xVelocity, true);
    }
    else
    {
        const u32 uState = m_pxPositionInterpolationData->GetState();
        if (uState == Kelto_MoveData::STATE_IDLE)
            bMoving = true;
        else if (uState <= Kelto_MoveData::STATE_FINISHED)
        {
            // In mode 1 the track only supplies a velocity; in any other mode its output position
            // is the target for MoveTo.
            if (GetPositionControl() == 1)
            {
                bMoving = CalculateVelocity(fFrameTime, xVelocity);
                m_pxMovementSystem->ApplyVelocity(fFrameTime, xVelocity, true);
            }
            else
            {
                Kelto_AVector3 xPosition;
                bMoving = UpdatePositionInterpolation(fFrameTime, xPosition);
                m_pxMovementSystem->MoveTo(fFrameTime, xPosition, true);
            }
        }
        else
            KELTO_ASSERT(false, "Unexpected state for the position-interpolation in this move.");
    }
    if (!bMoving)
        OnPositionInterpolationStopped();
}

bool Kelto_Move::UpdateAnimationData(f32 fFrameTime)
{
    if (!m_pxAnimationData)
        return false;
    const u32 uState = m_pxAnimationData->GetState();
    if (uState > Kelto_MoveData::STATE_FINISHED)
    {
        KELTO_ASSERT(false, "Unexpected state for the animation in this move.");
        return false;
    }
    // Waiting is reported as alive, so OnAnimationDataStopped does not stop an animation that has
    // yet to start.
    if (uState == Kelto_MoveData::STATE_IDLE)
        return true;
    if (uState == Kelto_MoveData::STATE_FINISHED)
        return false;
    if (!m_pxAnimationData->Update(fFrameTime))
        return false;
    // The root transform is read only when a track has an offset operation to use it with. On the
    // frame the animation ends, this point is not reached and OnAnimationDataStopped sets the end
    // offsets instead.
    const bool bWantPosition =
        m_pxPositionInterpolationData && m_pxPositionInterpolationData->GetMovementOffsetOperation() != 0;
    const bool bWantOrientation =
        m_pxOrientationInterpolationData && m_pxOrientationInterpolationData->GetMovementOffsetOperation() != 0;
    if (bWantPosition || bWantOrientation)
    {
        Kelto_AVector3 xPosition(0.0f, 0.0f, 0.0f);
        Kelto_Quat xOrientation = Kelto_Maths::IdentityQuat;
        if (m_pxAnimationData->GetRootTransform(m_pxAnimationData->GetParametricTime(), &xPosition, xOrientation))
        {
            m_pxMovementSystem->SetAnimationOrientationOffset(xOrientation);
            m_pxMovementSystem->SetAnimationPositionOffset(xPosition);
        }
    }
    return true;
}

void Kelto_Move::OnAnimationDataStopped()
{
    if (!m_pxAnimationData)
        return;
    m_pxAnimationData->Stop();
    // Pins the offset to the end value, so a track that outlasts the animation keeps working with
    // its full displacement and not with the last sampled frame.
    if (m_pxOrientationInterpolationData && m_pxOrientationInterpolationData->GetMovementOffsetOperation() != 0)
        m_pxMovementSystem->SetAnimationOrientationOffset(m_pxMovementSystem->GetAnimationOrientationEnd());
    if (m_pxPositionInterpolationData && m_pxPositionInterpolationData->GetMovementOffsetOperation() != 0)
        m_pxMovementSystem->SetAnimationPositionOffset(m_pxMovementSystem->GetAnimationPositionEnd());
}

// Called on each frame without a turn in progress, including those after the track has finished;
// there is no state check before Finish, unlike in the position handler.
void Kelto_Move::OnOrientationInterpolationStopped()
{
    if (m_pxOrientationInterpolationData)
        m_pxOrientationInterpolationData->Finish();
}

void Kelto_Move::OnPositionInterpolationStopped()
{
    // The handler is called again on later frames, so the state check leaves a track alone once it
    // is no longer running.
    if (m_pxPositionInterpolationData && IsRunningState(m_pxPositionInterpolationData->GetState()))
        m_pxPositionInterpolationData->Finish();
}

bool Kelto_Move::UpdateOrientationInterpolation(f32 fFrameTime, Kelto_Quat& rxOrientation)
{
    Kelto_MoveData_OrientationInterpolation& rxTrack = *m_pxOrientationInterpolationData;
    bool bResult;
    // Offsets apply only when the move has an animation as well; without one, a track with an
    // offset operation falls back to the plain update.
    if (m_pxAnimationData && rxTrack.GetMovementOffsetOperation() != 0)
        bResult = rxTrack.UpdateWithOffset(fFrameTime, m_pxMovementSystem->GetAnimationOrientationOffset(),
                                           m_pxMovementSystem->GetAnimationOrientationEnd());
    else
        bResult = rxTrack.Update(fFrameTime);
    rxOrientation = rxTrack.m_xOutput;
    return bResult;
}

bool Kelto_Move::UpdatePositionInterpolation(f32 fFrameTime, Kelto_AVector3& rxPosition)
{
    Kelto_MoveData_PositionInterpolation& rxTrack = *m_pxPositionInterpolationData;
    bool bResult;
    if (m_pxAnimationData && rxTrack.GetMovementOffsetOperation() != 0)
    {
        // The position offset needs the orientation now and at the end of the turn. With no
        // orientation track the object is taken to keep its present orientation, so both are the
        // same.
        Kelto_Quat xCurrent = m_pxMovementSystem->GetOrientation();
        Kelto_Quat xFinal = xCurrent;
        if (const Kelto_MoveData_OrientationInterpolation* pxTurn = m_pxOrientationInterpolationData)
        {
            // These fields were refreshed by the orientation step earlier in the same frame;
            // updating position first would use last frame's turn. Operation 2 takes the offset
            // pair, any other the plain current and final orientations.
            const bool bPartial = pxTurn->GetMovementOffsetOperation() == 2;
            xCurrent = bPartial ? pxTurn->m_xOffsetPartial : pxTurn->m_xCurrent;
            xFinal = bPartial ? pxTurn->m_xOffsetTarget : pxTurn->m_xFinal;
        }
        bResult = rxTrack.UpdateWithOffset(fFrameTime, m_pxMovementSystem->GetAnimationPositionOffset(),
                                           m_pxMovementSystem->GetAnimationPositionEnd(), xCurrent, xFinal);
    }
    else
        bResult = rxTrack.Update(fFrameTime);
    rxPosition = rxTrack.m_xOutput;
    return bResult;
}

// The result says whether the position track is still moving, not whether there is a velocity. The
// velocity starts at zero, so paths that find no source hand back or pass on zero.
bool Kelto_Move::CalculateVelocity(f32 fFrameTime, Kelto_AVector3& rxVelocity)
{
    rxVelocity.Zero();
    // The animation's root velocity now, turned from the animation's space into the world.
    auto RootVelocity = [this](Kelto_AVector3& rxWorld) {
        if (!m_pxAnimationData || m_pxAnimationData->GetState() == Kelto_MoveData::STATE_IDLE)
            return false;
        const f32 fTime = m_pxAnimationData->GetParametricTime();
        Kelto_AVector3 xVelocity;
        if (!m_pxAnimationData->GetRootVelocity(fTime, xVelocity))
            return false;
        Kelto_Quat xRoot;
        // Takes out the root's own rotation at this time before the owner's orientation is
        // applied. If the root transform cannot be read, the velocity goes on unturned.
        if (m_pxAnimationData->GetRootTransform(fTime, nullptr, xRoot))
            xVelocity = Conjugate(xRoot).RotateVectorAligned(xVelocity);
        Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem->GetOwner();
        rxWorld = pxOwner ? xVelocity * pxOwner->GetOrientation() : xVelocity;
        return true;
    };

    Kelto_MoveData_PositionInterpolation* pxTrack = m_pxPositionInterpolationData;
    if (!pxTrack)
    {
        Kelto_AVector3 xWorld;
        if (RootVelocity(xWorld))
            rxVelocity = xWorld;
        return false;
    }
    if (!m_pxAnimationData)
        return pxTrack->ApplyVelocity(fFrameTime, rxVelocity);
    if (pxTrack->GetMovementOffsetOperation() != 0)
    {
        KELTO_ASSERT(false, "Unexpected movement-offset interpolation operation when calculating the velocity for a "
                            "move.");
        return false;
    }
    // A non-zero source asks for the animation's root velocity. If that is unavailable, for
    // instance while the animation is idle, the average speed below is used instead.
    if (pxTrack->GetVelocitySource() != 0)
    {
        Kelto_AVector3 xWorld;
        if (RootVelocity(xWorld))
        {
            rxVelocity = xWorld;
            return pxTrack->ApplyVelocity(fFrameTime, rxVelocity);
        }
    }
    KELTO_ASSERTF(m_pxPositionInterpolationData->GetDuration() > 0.0f, "Cannot work out a velocity without a duration");
    // Average velocity over the whole track: going from 0 to 6 in 2 seconds gives 3 per second.
    // The threshold avoids dividing by a tiny duration, and a finished track passes on zero.
    if (pxTrack->GetDuration() > 0.0001f)
    {
        if (pxTrack->GetState() != Kelto_MoveData::STATE_FINISHED)
            rxVelocity = (pxTrack->m_xFinal - pxTrack->m_xInitial) / pxTrack->GetDuration();
        return pxTrack->ApplyVelocity(fFrameTime, rxVelocity);
    }
    return pxTrack->ApplyVelocity(fFrameTime, rxVelocity);
}

// ---------------------------------------------------------------------------
// Ending and announcing

void Kelto_Move::SendEndMessage(u16 usMessageID, u32 uNoMessageFlag)
{
    // The caller names the flag that silences its own message, so abort and finished can be
    // switched off separately.
    if (m_uFlags & uNoMessageFlag)
        return;
    const u32 uOwnerGuid = m_pxMovementSystem->GetOwnerGuid();
    // Only the side that controls the owner announces the end; elsewhere the move ends silently.
    if (!m_pxMovementSystem->IsLocallyControlled(uOwnerGuid))
        return;
    Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem->GetOwner();
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usMessageID, Kelto_Message_MoveStart::uSIZE,
                                                              pxOwner ? pxOwner->GetClassification() : 0);
    // With no message to fill, the notification is dropped and the move still ends normally.
    if (!pxMessage)
        return;
    Kelto_Message_MoveStart xPayload;
    xPayload.Clear();
    xPayload.SetMoveHash(m_uHash);
    xPayload.SetFlag0(true);
    xPayload.Write(static_cast<u8*>(pxMessage->GetData()));
    pxMessage->SetToGuid(uOwnerGuid);
    pxMessage->SetFromGuid(uOwnerGuid);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// Does not set the ended flag, unlike Finish. The base IsFinished still reports true afterwards,
// because no tracks are left.
void Kelto_Move::Abort()
{
    SendEndMessage(KELTO_MSG_MOVE_ABORT, KELTO_MOVEFLAG_NO_ABORT_MESSAGE);
    if (m_pxAnimationData)
        m_pxAnimationData->End();
    ReleaseMoveData();
}

void Kelto_Move::Finish()
{
    // Set before anything else, so IsFinished is already true for code reached from the message or
    // from ReleaseMoveData.
    m_uFlags |= KELTO_MOVEFLAG_ENDED;
    SendEndMessage(KELTO_MSG_MOVE_FINISHED, KELTO_MOVEFLAG_NO_FINISHED_MESSAGE);
    // Must come before ReleaseMoveData, which drops the pointer.
    if (m_pxAnimationData)
        m_pxAnimationData->End();
    ReleaseMoveData();
}

// Allocates for exactly the payload that FillStartMessage writes. A derived move that sends more
// must override both together, or the write and the buffer size no longer match.
Kelto_Message* Kelto_Move::CreateStartMessage()
{
    Kelto_ClientEntity_PhysicalObject* pxOwner = m_pxMovementSystem->GetOwner();
    return Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, Kelto_Message_MoveStart::uSIZE,
                                          pxOwner ? pxOwner->GetClassification() : 0);
}

void Kelto_Move::FillStartMessage(Kelto_Message* pxMessage)
{
    Kelto_Message_MoveStart xPayload;
    xPayload.Clear();
    xPayload.SetMoveHash(m_uHash);
    xPayload.SetFlag0(true);
    xPayload.Write(static_cast<u8*>(pxMessage->GetData()));
}

void Kelto_Move::SendStartMessage()
{
    if (m_uFlags & KELTO_MOVEFLAG_NO_START_MESSAGE)
        return;
    Kelto_Message* pxMessage = CreateStartMessage();
    // Overrides of CreateStartMessage may return null to send nothing; FillStartMessage is then
    // not called and never sees a null message.
    if (!pxMessage)
        return;
    FillStartMessage(pxMessage);
    const u32 uOwnerGuid = m_pxMovementSystem->GetOwnerGuid();
    pxMessage->SetToGuid(uOwnerGuid);
    pxMessage->SetFromGuid(uOwnerGuid);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// ---------------------------------------------------------------------------
// Debug display

void Kelto_Move::RenderDebugInfo()
{
    const u32 uOwnerGuid = m_pxMovementSystem->GetOwnerGuid();
    // Only moves whose owner matches one of the two chosen GUIDs are drawn; the rest cost no more
    // than this comparison.
    if (uOwnerGuid != DebugGuid(0) && uOwnerGuid != DebugGuid(1))
        return;
    // The row advances only when a line is printed, so a missing track leaves no gap in the
    // display.
    int iRow = 2;
    Kelto_DebugText_Printf(2, iRow++, 0xFFFFFFFFu, 0, "GUID: %d, move: \"%s\"", uOwnerGuid, GetName());
    if (Kelto_MoveData_Animation* pxAnimation = m_pxAnimationData)
    {
        const f32 fLength = pxAnimation->GetLength();
        const f32 fTime = pxAnimation->GetParametricTime();
        // Parametric time times length gives seconds: 0.25 of a 2 second animation shows as
        // 0.500/2.000s (0.250).
        Kelto_DebugText_Printf(2, iRow++, 0xFFFFFFFFu, 0, "-> Anm: State = %d, Timer = %.3f/%.3fs (%.3f)",
                               pxAnimation->GetState(), static_cast<double>(fTime * fLength),
                               static_cast<double>(fLength), static_cast<double>(fTime));
    }
    if (Kelto_MoveData_PositionInterpolation* pxPosition = m_pxPositionInterpolationData)
    {
        // A track with a duration shows its progress, any other its speed. The division is guarded
        // because a duration of zero would otherwise print a meaningless ratio.
        if (pxPosition->GetFlags() & Kelto_MoveData_PositionInterpolation::FLAG_DURATION)
            Kelto_DebugText_Printf(2, iRow++, 0xFFFFFFFFu, 0, "-> Pos: State = %d, Timer = %.3f/%.3fs (%.3f)",
                                   pxPosition->GetState(), static_cast<double>(pxPosition->GetTimer()),
                                   static_cast<double>(pxPosition->GetDuration()),
                                   static_cast<double>(pxPosition->GetDuration() > 0.0f
                                                           ? pxPosition->GetTimer() / pxPosition->GetDuration()
                                                           : 0.0f));
        else
            Kelto_DebugText_Printf(2, iRow++, 0xFFFFFFFFu, 0, "-> Pos: State = %d, Speed = %.3f",
                                   pxPosition->GetState(), static_cast<double>(pxPosition->GetSpeed()));
    }
    if (Kelto_MoveData_OrientationInterpolation* pxOrientation = m_pxOrientationInterpolationData)
    {
        // An orientation track without a duration prints no line at all, so its absence from the
        // display does not mean that the move has none.
        if (pxOrientation->GetFlags() & Kelto_MoveData_OrientationInterpolation::FLAG_DURATION)
            Kelto_DebugText_Printf(2, iRow++, 0xFFFFFFFFu, 0, "-> Ori: State = %d, Timer = %.3f/%.3fs (%.3f)",
                                   pxOrientation->GetState(), static_cast<double>(pxOrientation->GetTimer()),
                                   static_cast<double>(pxOrientation->GetDuration()),
                                   static_cast<double>(pxOrientation->GetDuration() > 0.0f
                                                           ? pxOrientation->GetTimer() / pxOrientation->GetDuration()
                                                           : 0.0f));
    }
}
