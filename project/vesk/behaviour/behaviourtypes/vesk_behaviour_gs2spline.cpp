/*
 * Moves an actor over one link with a small state machine. Activate finds the link through the
 * actor behaviour above and picks a moving state from the move mode; PerFrameUpdate then passes
 * each frame to that state's update. Distance, time and the next event index record the progress,
 * and m_xVelocity keeps the last speed so that it can be handed to the brain at the end. While
 * running, states change through SetState, whose exit step sends the events still unsent and stops
 * the animation. Links and nodes are looked up by GUID at each use, so one that has gone becomes a
 * failure and not a stale pointer.
 */
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2spline.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/behaviourparamstypes/vesk_behaviourparams_gs2.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_gs2_walk.h"
#include "project/vesk/core/vesk_brain.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
// Ties the behaviour type to its size and to a builder that constructs it in memory handed in, so
// the size must be that of the class built in the lambda.
const bool s_bGS2SplineRegistered = Vesk_BT_NodeTypes::Register(
    VESK_BEHAVIOUR_TYPE_GS2_SPLINE, static_cast<u32>(sizeof(Vesk_Behaviour_GS2Spline)),
    [](void* pMemory, Vesk_Brain* pxBrain) -> Vesk_Behaviour* {
        return Vesk_Behaviour::BuildHere<Vesk_Behaviour_GS2Spline>(pMemory, VESK_BEHAVIOUR_TYPE_GS2_SPLINE, pxBrain);
    },
    nullptr);

// An animation-change message must hold at least this many bytes: one u32 at offset 0.
const u32 uSPLINE_TEMPLATE_PAYLOAD = 4;
// Indexed directly by STATE, so the order must follow the enum: AM_MOVING is 2 and finds the third
// name. A new state needs a name here and a new upper bound in GetStateName.
const char* const s_aszSplineStateNames[] = {"UNSET", "FINISHED", "AM_MOVING", "SPAS_MOVING", "SPSS_MOVING", "FM_MOVING"};
const Vesk_Brain_FacingRequest s_xLinkRequest(0, 2);
// A tangent this short gives no direction to face.
const f32 fSHORTEST_TANGENT_SQUARED = 1.0e-6f;

// The curve moves pass this as the template's place, since the curve and not the template decides
// where the actor is.
Kelto_Vector_3 LinkNoAnchor()
{
    return Kelto_Vector_3(Vesk_Brain::fNO_ANCHOR, Vesk_Brain::fNO_ANCHOR, Vesk_Brain::fNO_ANCHOR);
}

Kelto_Matrix_3x3 LinkIdentity()
{
    Kelto_Matrix_3x3 x;
    x.SetIdentity();
    return x;
}

void ReadVector(Kelto_Chunk_Stream& xStream, Kelto_Vector_3& rx) { xStream >> rx.x >> rx.y >> rx.z; }
void WriteVector(Kelto_Chunk_Stream& xStream, const Kelto_Vector_3& x) { xStream << x.x << x.y << x.z; }
} // namespace

// The surface distance starts at fNO_SURFACE, which keeps the height correction off until a
// surface test has hit once.
Vesk_Behaviour_GS2Spline::Vesk_Behaviour_GS2Spline(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_GS2Child(uType, pxBrain), m_eState(UNSET), m_fTimeInState(0.0f), m_uAnimTemplateId(uNO_TEMPLATE),
      m_eMoveMode(MODE_ANIM_SPEED), m_bKeepMomentum(false), m_bAuxFlag(false), m_fOffsetRadius(0.0f), m_iRetriesLeft(1),
      m_fLeftoverTime(0.0f), m_uNextEvent(0), m_fAnimDuration(0.0f), m_xStartOffset(0.0f, 0.0f, 0.0f),
      m_fDistanceAlong(0.0f), m_fTimeAlong(0.0f), m_fSurfaceDistance(fNO_SURFACE), m_xTargetPosition(0.0f, 0.0f, 0.0f),
      m_xVelocity(0.0f, 0.0f, 0.0f)
{
    (void)s_bGS2SplineRegistered;
}

bool Vesk_Behaviour_GS2Spline::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BEHAVIOUR_TYPE_GS2_SPLINE || Vesk_Behaviour_GS2Child::IsBaseOrDerivativeOf(uType);
}

// Must run before Activate, which reads the move mode. Params of another kind leave the earlier
// settings in place.
void Vesk_Behaviour_GS2Spline::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_GS2Child::HandleParams(pxParams);
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BP_TYPE_GS2_SPLINE))
    {
        KELTO_ASSERT(false, "Vesk_Behaviour_GS2Spline::HandleParams - unexpected params type");
        return;
    }
    const Vesk_BehaviourParams_GS2Spline* pxLinkParams = static_cast<const Vesk_BehaviourParams_GS2Spline*>(pxParams);
    m_uAnimTemplateId = pxLinkParams->m_uAnimTemplateId;
    m_eMoveMode = pxLinkParams->m_eMoveMode;
    m_fOffsetRadius = pxLinkParams->m_bUseOffsetRadius ? pxLinkParams->m_fOffsetRadius : 0.0f;
    m_iRetriesLeft = pxLinkParams->m_iRetries;
    m_bKeepMomentum = pxLinkParams->m_bKeepMomentum;
    m_bAuxFlag = pxLinkParams->m_bAuxFlag;
    SetNotifyBrainOnFinish(pxLinkParams->GetNotifyBrainOnFinish());
}

// ---------------------------------------------------------------------------
// Lookups and life

Kelto_ServerNode_GS2Spline* Vesk_Behaviour_GS2Spline::FindLink() const
{
    // The GUID belongs to the actor behaviour above; without that parent, or with a GUID that
    // names no link, the result is null.
    const Vesk_Behaviour_GS2Actor* pxActor = FindGS2Actor();
    return pxActor ? Kelto_ServerNode_GS2Spline::FindByGUID(pxActor->GetCurrentGuid()) : nullptr;
}

Kelto_ServerNode_GS2Node* Vesk_Behaviour_GS2Spline::FindEndNode() const
{
    const Kelto_ServerNode_GS2Spline* pxLink = FindLink();
    return pxLink ? Kelto_ServerNode_GS2Node::FindByGUID(pxLink->GetEndNodeGuid()) : nullptr;
}

// Entering a state can call Fail at once, for instance when the end node is gone, so the result is
// read from HasFailed after the switch.
bool Vesk_Behaviour_GS2Spline::Activate()
{
    if (!Vesk_Behaviour_GS2Child::Activate())
        return false;
    Kelto_ServerNode_GS2Spline* pxLink = FindLink();
    if (!pxLink)
    {
        SetFailed(true);
        return false;
    }
    GetBrain()->SetOwnerCollision((pxLink->GetGS2SplineFlags() & Kelto_ServerNode_GS2Spline::GS2_SPLINE_FLAG_COLLISION) != 0);
    // Settled once, before the move starts; Finish only reads the outcome.
    UpdateKeepMomentum();
    switch (m_eMoveMode)
    {
    case MODE_ANIM: SetState(AM_MOVING); break;
    case MODE_ANIM_SPEED: SetState(SPAS_MOVING); break;
    case MODE_LINK_TIMING: SetState(SPSS_MOVING); break;
    case MODE_WALK: SetState(FM_MOVING); break;
    default: Fail(); break;
    }
    return !HasFailed();
}

// Can clear the requested setting but does not turn it on. An end node with two links clears it,
// and so does a missing one; a node with no links and no tree keeps it.
void Vesk_Behaviour_GS2Spline::UpdateKeepMomentum()
{
    // Walking does not update m_xVelocity, so there would be no speed to hand over.
    if (m_eMoveMode == MODE_WALK)
    {
        m_bKeepMomentum = false;
        return;
    }
    // Momentum is kept only into a dead end whose own tree (if any) lets the actor stand.
    const Kelto_ServerNode_GS2Node* pxEnd = FindEndNode();
    bool bDeadEnd = pxEnd && pxEnd->GetNumberLinks() == 0;
    if (bDeadEnd)
    {
        const Vesk_BehaviourParams* pxRoot = pxEnd->GetOwnBehaviourTreeRoot();
        if (pxRoot)
            bDeadEnd = pxRoot->IsBaseOrDerivativeOf(VESK_BP_TYPE_GS2_NODE) &&
                       !static_cast<const Vesk_BehaviourParams_GS2Node*>(pxRoot)->m_bFinishAtOnce;
    }
    m_bKeepMomentum = m_bKeepMomentum && bDeadEnd;
}

// Going through SetState means that a move stopped early still sends the rest of its events and
// clears its animation or walk.
bool Vesk_Behaviour_GS2Spline::OnStop()
{
    SetState(FINISHED);
    return Vesk_Behaviour_GS2Child::OnStop();
}

const char* Vesk_Behaviour_GS2Spline::GetStateName() const
{
    return m_eState >= UNSET && m_eState <= FM_MOVING ? s_aszSplineStateNames[m_eState] : "";
}

// A failure also passes through FINISHED, so the exit step cleans up exactly as it does after a
// normal end.
void Vesk_Behaviour_GS2Spline::Fail()
{
    SetFailed(true);
    SetState(FINISHED);
}

void Vesk_Behaviour_GS2Spline::Finish()
{
    if (m_bKeepMomentum)
        GetBrain()->SetMovementVelocity(m_xVelocity, s_xLinkRequest);
    SetState(FINISHED);
}

// ---------------------------------------------------------------------------
// States

void Vesk_Behaviour_GS2Spline::SetState(STATE eState)
{
    const STATE eOld = m_eState;
    ExitState(eOld, eState);
    m_eState = eState;
    m_fTimeInState = 0.0f;
    // Comes last because it may call Fail, which nests another SetState. State and timer are
    // already set by then, so the nested call leaves the right state and its FINISHED stands.
    EnterState(eState);
}

// Moves the index past the last event, so a second call sends nothing twice. With 5 events of
// which 2 were sent, it sends indices 2, 3 and 4.
void Vesk_Behaviour_GS2Spline::SendRemainingEvents()
{
    const Kelto_ServerNode_GS2Spline* pxLink = FindLink();
    if (!pxLink)
        return;
    for (; m_uNextEvent < pxLink->GetNumberOfEvents(); ++m_uNextEvent)
        pxLink->SendEvent(m_uNextEvent);
}

// Sends at most one event per call, and so per frame. If one long step passes events at distances
// 3 and 4, the first goes now and the second on the next frame, or from ExitState if the move ends
// before that. Only the next event is tested, so the events must be ordered by distance.
void Vesk_Behaviour_GS2Spline::SendDueEvent(const Kelto_ServerNode_GS2Spline& xLink)
{
    if (m_uNextEvent < xLink.GetNumberOfEvents() && xLink.GetEventDistance(m_uNextEvent) <= m_fDistanceAlong)
    {
        xLink.SendEvent(m_uNextEvent);
        ++m_uNextEvent;
    }
}

void Vesk_Behaviour_GS2Spline::ExitState(STATE eOld, STATE eNew)
{
    switch (eOld)
    {
    case FINISHED: SetFinished(false); break;
    case AM_MOVING:
    case SPAS_MOVING:
    case SPSS_MOVING:
        SendRemainingEvents();
        GetBrain()->StopAnimSequence();
        break;
    case FM_MOVING:
        DestroyChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, true, false);
        // A retry goes from FM_MOVING to FM_MOVING. The old movement child is destroyed, but the
        // link has not been left, so its events are held back.
        if (eNew != FM_MOVING)
        {
            SendRemainingEvents();
            GetBrain()->StopAnimSequence();
        }
        break;
    case UNSET:
    default: break;
    }
}

void Vesk_Behaviour_GS2Spline::EnterState(STATE eState)
{
    Vesk_Brain* pxBrain = GetBrain();
    switch (eState)
    {
    case UNSET:
    case FINISHED: SetFinished(true); break;
    case AM_MOVING:
    {
        const Kelto_ServerNode_GS2Node* pxEnd = FindEndNode();
        if (pxEnd)
            pxBrain->StartAnimSequence(m_uAnimTemplateId, true, pxEnd->GetPosition(), pxEnd->GetOrientation());
        // UpdateAnimMoving divides by this length, so a length of zero must not get past the test
        // below.
        m_fAnimDuration = pxBrain->GetAnimSequenceLength(m_uAnimTemplateId);
        // A template the brain does not know has length 0, and one without end never arrives.
        if (!pxEnd || !(m_fAnimDuration > 0.0f && m_fAnimDuration < Vesk_Brain::fENDLESS))
            Fail();
        break;
    }
    case SPAS_MOVING:
    case SPSS_MOVING:
    {
        const Kelto_ServerNode_GS2Spline* pxLink = FindLink();
        const Kelto_ServerNode_GS2Node* pxStart =
            pxLink ? Kelto_ServerNode_GS2Node::FindByGUID(pxLink->GetStartNodeGuid()) : nullptr;
        if (!pxStart)
        {
            Fail();
            break;
        }
        Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
        pxBrain->GetPosition(xOwner, 0);
        // AdjustCurvePosition fades this offset out, so an actor standing beside the start node
        // does not jump onto the curve.
        m_xStartOffset = xOwner - pxStart->GetPosition();
        pxBrain->StartAnimSequence(m_uAnimTemplateId, false, LinkNoAnchor(), LinkIdentity());
        break;
    }
    case FM_MOVING:
    {
        const Kelto_ServerNode_GS2Node* pxEnd = FindEndNode();
        if (!pxEnd)
        {
            Fail();
            break;
        }
        Kelto_Matrix_3x3 xOrientation;
        // The target is kept in a member because Teleport may need it long after this call. A
        // retry chooses it anew.
        Vesk_GS2_Walk::ChooseTarget(*pxEnd, m_fOffsetRadius, m_xTargetPosition, xOrientation);
        Vesk_GS2_Walk::StartWalk(*this, m_xTargetPosition, xOrientation);
        break;
    }
    default:
        KELTO_ASSERTF(false, "Vesk_Behaviour_GS2Spline::EnterState - switching to bad state (%d)", static_cast<s32>(eState));
        break;
    }
}

// ---------------------------------------------------------------------------
// Updates

void Vesk_Behaviour_GS2Spline::PerFrameUpdate(f32 fSeconds)
{
    // The whole frame counts as left over until a move uses it, so a finished behaviour passes all
    // of its time on.
    m_fLeftoverTime = fSeconds;
    if (HasFailed() || IsFinished())
        return;
    Vesk_Behaviour_GS2Child::PerFrameUpdate(fSeconds);
    m_fTimeInState += fSeconds;
    switch (m_eState)
    {
    case AM_MOVING: m_fLeftoverTime = UpdateAnimMoving(fSeconds); break;
    case SPAS_MOVING: m_fLeftoverTime = UpdateAnimSpeedMoving(fSeconds); break;
    case SPSS_MOVING: m_fLeftoverTime = UpdateLinkTimingMoving(fSeconds); break;
    case FM_MOVING:
        UpdateWalkMoving(fSeconds);
        // A walk reports no spare time; the frame in which it arrives counts as fully used.
        m_fLeftoverTime = 0.0f;
        break;
    case UNSET:
    case FINISHED: break;
    default:
        KELTO_ASSERTF(false, "Vesk_Behaviour_GS2Spline::PerFrameUpdate - bad state (%d)", static_cast<s32>(m_eState));
        Fail();
        break;
    }
}

// Turns the root motion by the owner's orientation and keeps it as the velocity. Without root
// motion it returns false and the earlier velocity stays.
bool Vesk_Behaviour_GS2Spline::TakeAnimMotion()
{
    Vesk_Brain* pxBrain = GetBrain();
    Kelto_Vector_3 xMotion(0.0f, 0.0f, 0.0f);
    if (!pxBrain->GetRootMotion(xMotion))
        return false;
    Kelto_Matrix_3x3 xOrientation;
    xOrientation.SetIdentity();
    pxBrain->GetOrientation(xOrientation);
    m_xVelocity = xMotion * xOrientation;
    return true;
}

f32 Vesk_Behaviour_GS2Spline::UpdateAnimMoving(f32 fSeconds)
{
    if (fSeconds == 0.0f)
        return 0.0f;
    const Kelto_ServerNode_GS2Spline* pxLink = FindLink();
    if (!pxLink)
    {
        Fail();
        return 0.0f;
    }
    m_fTimeAlong += fSeconds;
    m_fDistanceAlong = pxLink->GetTotalLength() * m_fTimeAlong / m_fAnimDuration;
    TakeAnimMotion();
    SendDueEvent(*pxLink);
    const f32 fOver = std::max(m_fTimeAlong - m_fAnimDuration, 0.0f);
    if (fOver > 0.0f)
        Finish();
    return fOver;
}

void Vesk_Behaviour_GS2Spline::AdjustCurvePosition(const Kelto_ServerNode_GS2Spline& xLink, const Kelto_Quat& xOrientation,
                                                   Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxNormal)
{
    // After 0.25 s three quarters of the offset remain. The weight reaches zero at fBLEND_TIME
    // because that is one second; with another value there, the offset would jump or turn negative
    // at the end.
    if (m_fTimeInState <= fBLEND_TIME)
        rxPosition += m_xStartOffset * (1.0f - m_fTimeInState);
    // Points down by default, as FaceAlongCurve negates the normal to get the up axis.
    rxNormal = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    if (!(xLink.GetGS2SplineFlags() & Kelto_ServerNode_GS2Spline::GS2_SPLINE_FLAG_SURFACE_TEST))
        return;
    const Kelto_Vector_3 xUp = xOrientation.RotateVector(Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    f32 fSurface = fNO_SURFACE;
    f32 fFound = 0.0f;
    Kelto_Vector_3 xFoundNormal(0.0f, 0.0f, 0.0f);
    if (Vesk_Behaviour_GS2Actor::FollowSurfaceTest(rxPosition, xUp, fFound, xFoundNormal))
    {
        fSurface = fFound;
        rxNormal = xFoundNormal;
        m_fSurfaceDistance = fFound;
    }
    else
    {
        // Over a gap in the surface the actor keeps the height it last had above it.
        fSurface = m_fSurfaceDistance;
    }
    // Before the first hit the stored distance is still fNO_SURFACE, and adding that would throw
    // the actor far off the curve.
    if (fSurface != fNO_SURFACE)
        rxPosition += xUp * fSurface;
}

void Vesk_Behaviour_GS2Spline::FaceAlongCurve(const Kelto_ServerNode_GS2Spline& xLink, const Kelto_Quat& xOrientation,
                                              const Kelto_Vector_3& xTangent, const Kelto_Vector_3& xNormal)
{
    Vesk_Brain* pxBrain = GetBrain();
    const u32 uFlags = xLink.GetGS2SplineFlags();
    // The link's own orientation wins over the tangent, which is why the callers do not sample a
    // tangent when this flag is set.
    if (uFlags & Kelto_ServerNode_GS2Spline::GS2_SPLINE_FLAG_ORIENTATION)
    {
        Kelto_Matrix_3x3 xFrame;
        xOrientation.ToMatrix(xFrame);
        pxBrain->SetOrientation(xFrame, s_xLinkRequest);
        pxBrain->SetLookDirection(xFrame.GetColumn2(), s_xLinkRequest);
        return;
    }
    // The limit applies to the squared length, so tangents up to 0.001 long are ignored and the
    // actor keeps its facing.
    if (xTangent.MagnitudeSquared() <= fSHORTEST_TANGENT_SQUARED)
        return;
    Kelto_Vector_3 xT = xTangent;
    xT.Normalise();
    Kelto_Vector_3 xX, xY, xZ;
    if (uFlags & Kelto_ServerNode_GS2Spline::GS2_SPLINE_FLAG_SURFACE_TEST)
    {
        // Forward is rebuilt from up and side, so it lies in the surface even when the tangent
        // does not. With up (0,1,0) and tangent (0,0,1), side is (1,0,0) and forward is (0,0,1).
        xY = -xNormal;
        xX = xY ^ xT;
        xX.Normalise();
        xZ = xY ^ (-xX);
    }
    else
    {
        Kelto_Matrix_3x3 xOwn;
        xOwn.SetIdentity();
        pxBrain->GetOrientation(xOwn);
        // Here the tangent itself stays forward and up is rebuilt around it, so the actor pitches
        // with the curve.
        xX = xOwn.GetColumn1() ^ xT;
        xX.Normalise();
        xY = (-xX) ^ xT;
        xZ = xT;
    }
    Kelto_Matrix_3x3 xFrame;
    xFrame.SetColumns(xX, xY, xZ);
    pxBrain->SetOrientation(xFrame, s_xLinkRequest);
    pxBrain->SetLookDirection(xZ, s_xLinkRequest);
}

f32 Vesk_Behaviour_GS2Spline::UpdateAnimSpeedMoving(f32 fSeconds)
{
    if (fSeconds == 0.0f)
        return 0.0f;
    Kelto_ServerNode_GS2Spline* pxLink = FindLink();
    if (!pxLink)
    {
        Fail();
        return 0.0f;
    }
    // The grace runs from entering the state and not from the last motion. Within it a missing
    // motion reuses the old velocity; after it a single frame without motion fails the move.
    if (!TakeAnimMotion() && m_fTimeInState > fMOTION_GRACE)
    {
        Fail();
        return 0.0f;
    }
    const f32 fSpeed = m_xVelocity.Magnitude();
    const f32 fWanted = m_fDistanceAlong + fSpeed * fSeconds;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Quat xOrientation(0.0f, 0.0f, 0.0f, 1.0f);
    const f32 fReached = pxLink->SampleAtDistance(fWanted, xPosition, &xOrientation);
    Kelto_Vector_3 xNormal(0.0f, -1.0f, 0.0f);
    AdjustCurvePosition(*pxLink, xOrientation, xPosition, xNormal);
    // If the brain refuses the position, distance and events stay unchanged and the next frame
    // starts from the same place.
    if (!GetBrain()->SetPosition(xPosition, (pxLink->GetGS2SplineFlags() & Kelto_ServerNode_GS2Spline::GS2_SPLINE_FLAG_BRAIN) != 0))
        return 0.0f;
    Kelto_Vector_3 xTangent(0.0f, 0.0f, 0.0f);
    if (!(pxLink->GetGS2SplineFlags() & Kelto_ServerNode_GS2Spline::GS2_SPLINE_FLAG_ORIENTATION))
        pxLink->SampleTangentAtDistance(fWanted, xTangent);
    FaceAlongCurve(*pxLink, xOrientation, xTangent, xNormal);
    m_fDistanceAlong = fReached;
    SendDueEvent(*pxLink);
    // With 9.5 travelled, speed 2 and a frame of 0.5 s, 10.5 is wanted. If the curve ends at 10,
    // the missing 0.5 is worth 0.25 s. At zero speed nothing can overrun, and the division is
    // avoided.
    const f32 fOver = fSpeed != 0.0f ? (fWanted - fReached) / fSpeed : 0.0f;
    if (fOver > 0.0f)
        Finish();
    return fOver;
}

f32 Vesk_Behaviour_GS2Spline::UpdateLinkTimingMoving(f32 fSeconds)
{
    if (fSeconds == 0.0f)
        return 0.0f;
    Kelto_ServerNode_GS2Spline* pxLink = FindLink();
    if (!pxLink)
    {
        Fail();
        return 0.0f;
    }
    const f32 fTime = m_fTimeAlong + fSeconds;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Quat xOrientation(0.0f, 0.0f, 0.0f, 1.0f);
    const f32 fOverrun = pxLink->SampleAtTime(fTime, xPosition, xOrientation);
    Kelto_Vector_3 xNormal(0.0f, -1.0f, 0.0f);
    AdjustCurvePosition(*pxLink, xOrientation, xPosition, xNormal);
    Vesk_Brain* pxBrain = GetBrain();
    Kelto_Vector_3 xBefore(0.0f, 0.0f, 0.0f);
    // Must be read before SetPosition, since the velocity is worked out from the step made in this
    // frame.
    pxBrain->GetPosition(xBefore, 0);
    if (!pxBrain->SetPosition(xPosition, (pxLink->GetGS2SplineFlags() & Kelto_ServerNode_GS2Spline::GS2_SPLINE_FLAG_BRAIN) != 0))
        return 0.0f;
    Kelto_Vector_3 xTangent(0.0f, 0.0f, 0.0f);
    if (!(pxLink->GetGS2SplineFlags() & Kelto_ServerNode_GS2Spline::GS2_SPLINE_FLAG_ORIENTATION))
        pxLink->GetTangentAtParameter(pxLink->GetFractionAtTime(fTime), xTangent);
    FaceAlongCurve(*pxLink, xOrientation, xTangent, xNormal);
    // Only the time spent on the link counts. If a 0.05 s frame overruns by 0.02 s, the step is
    // divided by 0.03, so the short last step does not look like slowing down.
    const f32 fUsed = fSeconds - fOverrun;
    if (fUsed != 0.0f)
        m_xVelocity = (xPosition - xBefore) * (1.0f / fUsed);
    m_fTimeAlong += fUsed;
    m_fDistanceAlong = pxLink->GetFractionAtTime(m_fTimeAlong) * pxLink->GetTotalLength();
    SendDueEvent(*pxLink);
    if (fOverrun > 0.0f)
        Finish();
    return fOverrun;
}

// Puts the actor on the target chosen when the walk began. A lost end node marks a failure, but
// the state finishes either way.
void Vesk_Behaviour_GS2Spline::Teleport()
{
    if (const Kelto_ServerNode_GS2Node* pxEnd = FindEndNode())
        GetBrain()->Teleport(m_xTargetPosition, pxEnd->GetOrientation(), true);
    else
        SetFailed(true);
    SetState(FINISHED);
}

void Vesk_Behaviour_GS2Spline::UpdateWalkMoving(f32 fSeconds)
{
    if (fSeconds == 0.0f)
        return;
    if (!FindLink())
    {
        Fail();
        return;
    }
    switch (Vesk_GS2_Walk::TakeWalkResult(*this, m_iRetriesLeft))
    {
    case Vesk_GS2_Walk::WALK_GOING: return;
    case Vesk_GS2_Walk::WALK_RETRY: SetState(FM_MOVING); return;
    case Vesk_GS2_Walk::WALK_TELEPORT: Teleport(); return;
    case Vesk_GS2_Walk::WALK_ARRIVED: break;
    }
    SetState(FINISHED);
}

// ---------------------------------------------------------------------------
// Messages

bool Vesk_Behaviour_GS2Spline::HandleMessage(const Kelto_Message* pxMessage)
{
    const u32 uSize = pxMessage->GetDataSize();
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_VESK_GS2_EXIT_GAMESCENE:
    {
        // A repeated exit request is reported as handled and changes nothing.
        if (m_eState == FINISHED)
            return true;
        const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
        // An empty message counts as a request to stop. Unlike Finish, this path does not look at
        // m_bKeepMomentum.
        const bool bKeepMoving = uSize >= 1 && pucData && pucData[0] != 0;
        if (bKeepMoving && m_eState != FM_MOVING)
            GetBrain()->SetMovementVelocity(m_xVelocity, s_xLinkRequest);
        SetState(FINISHED);
        return true;
    }
    case KELTO_MSG_VESK_GS2_ANIM_CHANGE:
    {
        u32 uTemplate = 0;
        // Swaps only what is playing; m_uAnimTemplateId keeps its value. States off the curve
        // ignore the message but still report it as handled.
        if (uSize >= uSPLINE_TEMPLATE_PAYLOAD && pxMessage->ReadU32(0, uTemplate) &&
            (m_eState == SPAS_MOVING || m_eState == SPSS_MOVING))
            GetBrain()->StartAnimSequence(uTemplate, false, LinkNoAnchor(), LinkIdentity());
        return true;
    }
    default: return Vesk_Behaviour_GS2Child::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Saved state and debug display

bool Vesk_Behaviour_GS2Spline::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d), max version recognised is %d", static_cast<s32>(uVersion),
                      static_cast<s32>(uCHUNK_VERSION));
        KELTO_ASSERTF(false, "Vesk_Behaviour_GS2Spline::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    // The first two versions kept nothing that is still used.
    if (uVersion < 2)
        return true;
    if (!Vesk_Behaviour_GS2Child::ReadFromChunkStream(xStream))
        return false;
    s32 iState = 0;
    xStream >> iState >> m_fTimeInState >> m_uAnimTemplateId >> m_eMoveMode;
    // Set directly and not through SetState, so that loading neither restarts an animation nor
    // sends events.
    m_eState = static_cast<STATE>(iState);
    // Each version test below reads a field that version has or passes over bytes no longer used.
    // A version 5 stream has no momentum flag or retry count, carries 56 bytes to skip, and holds
    // the start offset and target but no velocity. Fields a version lacks keep their present
    // values.
    if (uVersion >= 7)
        xStream >> m_bKeepMomentum;
    xStream >> m_fOffsetRadius;
    if (uVersion >= 8)
        xStream >> m_iRetriesLeft;
    xStream >> m_uNextEvent;
    if (uVersion <= 4)
        xStream.SkipBytes(4);
    xStream >> m_fAnimDuration;
    if (uVersion <= 5)
        xStream.SkipBytes(12 + 16 + 12 + 16);
    if (uVersion >= 4)
        ReadVector(xStream, m_xStartOffset);
    xStream >> m_fDistanceAlong >> m_fTimeAlong >> m_fSurfaceDistance;
    if (uVersion == 2)
        xStream.SkipBytes(1);
    if (uVersion >= 3)
        ReadVector(xStream, m_xTargetPosition);
    if (uVersion >= 9)
        xStream >> m_bAuxFlag;
    if (uVersion >= 10)
        ReadVector(xStream, m_xVelocity);
    return true;
}

// Writes only the newest layout. A field added or moved here needs a higher uCHUNK_VERSION and a
// matching test in ReadFromChunkStream. The leftover time is not saved, as PerFrameUpdate sets it
// afresh.
void Vesk_Behaviour_GS2Spline::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_GS2Child::WriteToChunkStream(xStream);
    xStream << static_cast<s32>(m_eState) << m_fTimeInState << m_uAnimTemplateId << m_eMoveMode << m_bKeepMomentum
            << m_fOffsetRadius << m_iRetriesLeft << m_uNextEvent << m_fAnimDuration;
    WriteVector(xStream, m_xStartOffset);
    xStream << m_fDistanceAlong << m_fTimeAlong << m_fSurfaceDistance;
    WriteVector(xStream, m_xTargetPosition);
    xStream << m_bAuxFlag;
    WriteVector(xStream, m_xVelocity);
}

void Vesk_Behaviour_GS2Spline::GetDebugText(char* szOut, u32 uSize) const
{
    if (szOut && uSize)
        std::snprintf(szOut, uSize, "GS2 Spline: %s", GetStateName());
}

void Vesk_Behaviour_GS2Spline::DebugRender(Kelto_Vector_2& rxPosition)
{
    Vesk_Behaviour_GS2Child::DebugRender(rxPosition);
    char szLine[128];
    GetDebugText(szLine, sizeof(szLine));
    Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 0.5f, GetDebugColour(), 0x1000, "%s", szLine);
    rxPosition.y += 0.5f;
}
