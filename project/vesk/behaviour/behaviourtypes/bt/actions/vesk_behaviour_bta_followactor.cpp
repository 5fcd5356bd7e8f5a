/*
 * Runs a state machine that turns the distance between owner and target into walks carried out by
 * a movement child. Activate resolves target and radii, creates the child and picks a first state.
 * PerFrameUpdate then reads the target's position, sorts the distance into a band from 0 (too
 * near) to 4 (too far) and changes state by that band, the timer and the child's progress.
 * SetState does the work of entering a state, including starting its route search. The child lasts
 * for one run: OnStop destroys it, and OnRefresh looks it up again.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_followactor.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_followactor.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_bta_movementchild.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_FOLLOW_ACTOR, Vesk_Behaviour_BTA_FollowActor, Vesk_BehaviourParams_BTA_FollowActor)

namespace
{
const u32 uENTITY_POSITION_PROPERTY = 0x02A6AF24u;
const f32 fDEFAULT_INNER_RADIUS = 5.0f;
const f32 fDEFAULT_OUTER_RADIUS = 10.0f;
// Equal to the lowest hint GetSpeedHint can give, so a drift is as slow as the last stretch of a
// walk.
const f32 fDRIFT_SPEED_HINT = 0.25f;
// A walk older than this whose target moved at least a unit is planned again.
const f32 fREPLAN_TIME = 1.0f;
// Compared with a squared distance: a target that moved 0.8 units gives 0.64 and does not count as
// moved.
const f32 fREPLAN_DISTANCE_SQ = 1.0f;

// Gives null both for absent parameters and for parameters of another type, so callers need just
// one test before using the result.
const Vesk_BehaviourParams_BTA_FollowActor* FollowParamsOf(const Vesk_Behaviour_BTA_FollowActor& rxNode)
{
    const Vesk_BehaviourParams* pxBase = rxNode.GetParams();
    return pxBase && pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_FOLLOW_ACTOR)
               ? static_cast<const Vesk_BehaviourParams_BTA_FollowActor*>(pxBase)
               : nullptr;
}
} // namespace

Vesk_Behaviour_BTA_FollowActor::Vesk_Behaviour_BTA_FollowActor(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain),
      m_uTargetGUID(uNO_TARGET),
      m_fInnerRadiusSq(0.0f),
      m_fOuterRadiusSq(0.0f),
      m_fPreferredRadius(0.0f),
      m_fBandHalfWidth(0.0f),
      m_eFollowState(WAITING),
      m_fStateTimer(0.0f),
      m_pxMovementChild(nullptr),
      m_eDistanceBand(2),
      m_xPathTargetPosition(0.0f, 0.0f, 0.0f)
{
}

bool Vesk_Behaviour_BTA_FollowActor::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_FOLLOW_ACTOR || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

const char* Vesk_Behaviour_BTA_FollowActor::GetStateName(s32 iState)
{
    switch (iState)
    {
    case WAITING: return "WAITING";
    case INTO_MOVING_TOWARDS: return "INTO_MOVING_TOWARDS";
    case MOVING_TOWARDS: return "MOVING_TOWARDS";
    case MOVING_AWAY: return "MOVING_AWAY";
    case MOVING_AROUND: return "MOVING_AROUND";
    default: return "UNKNOWN";
    }
}

void Vesk_Behaviour_BTA_FollowActor::Fail()
{
    SetFailed(true);
    SetFinished(true);
}

// Resolves the target parameter again on each call and stores the GUID, so the node follows along
// when the parameter comes to name another entity. An unresolved target or a missing entity zeroes
// rxPosition; an unreadable position property leaves it as the caller had it.
bool Vesk_Behaviour_BTA_FollowActor::GetTargetPosition(Kelto_Vector_3& rxPosition)
{
    const Vesk_BehaviourParams_BTA_FollowActor* pxParams = FollowParamsOf(*this);
    Kelto_Any_Object xTarget;
    if (!pxParams || !Vesk_BTA_Movement::ResolveObject(pxParams->m_xTarget, this, xTarget))
    {
        rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return false;
    }
    m_uTargetGUID = xTarget.m_uGuid;
    Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(m_uTargetGUID, true);
    if (!pxEntity)
    {
        rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return false;
    }
    Kelto_Any_Type xValue;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    if (!pxEntity->GetProperty(uENTITY_POSITION_PROPERTY, xValue, Kelto_Any_Type()) || !xValue.GetValue(xPosition))
        return false;
    rxPosition = xPosition;
    return true;
}

void Vesk_Behaviour_BTA_FollowActor::GetLookPosition(Kelto_Vector_3& rxPosition)
{
    GetTargetPosition(rxPosition);
    rxPosition.y -= fLOOK_DROP;
}

// Goes back to WAITING through SetState, which also stops a walk that was under way to the former
// target.
void Vesk_Behaviour_BTA_FollowActor::SetTarget(u32 uGuid)
{
    m_uTargetGUID = uGuid;
    Reset();
}

void Vesk_Behaviour_BTA_FollowActor::Reset() { SetState(WAITING); }

// Keeps the squared radii for comparisons and draws a new preferred radius on each call, from the
// middle part of the band. Radii of 5 and 10 are kept as 25 and 100, give a preferred radius
// between 6.5 and 8.5, and a half-width of 0.5.
void Vesk_Behaviour_BTA_FollowActor::SetRadii(f32 fInnerRadius, f32 fOuterRadius)
{
    // Reported, and used as given: the band then has a negative width.
    KELTO_ASSERTF(fInnerRadius <= fOuterRadius, "Vesk_Behaviour_BTA_FollowActor::SetRadii - bad radii values");
    m_fInnerRadiusSq = fInnerRadius * fInnerRadius;
    m_fOuterRadiusSq = fOuterRadius * fOuterRadius;
    m_fPreferredRadius = Kelto_Random::GetFloatInRange(0.3f, 0.7f) * (fOuterRadius - fInnerRadius) + fInnerRadius;
    m_fBandHalfWidth = (fOuterRadius - fInnerRadius) * 0.1f;
}

void Vesk_Behaviour_BTA_FollowActor::RefreshRadii()
{
    const Vesk_BehaviourParams_BTA_FollowActor* pxParams = FollowParamsOf(*this);
    f32 fInner = 0.0f;
    f32 fOuter = 0.0f;
    // Both radii must resolve before either is taken over; otherwise the previous pair stays in
    // force.
    if (pxParams && Vesk_BTA_Movement::ResolveFloat(pxParams->m_xInnerRadius, this, fInner) &&
        Vesk_BTA_Movement::ResolveFloat(pxParams->m_xOuterRadius, this, fOuter))
        SetRadii(fInner, fOuter);
}

// Stores and returns a band: 0 inside the inner radius, 2 around the preferred radius, 4 at or
// beyond the outer radius, with 1 and 3 in the gaps between. The result depends on the current
// state, because a walk towards the target is measured along its path and everything else in a
// straight line.
s32 Vesk_Behaviour_BTA_FollowActor::ClassifyDistance(const Kelto_Vector_3& xTarget)
{
    f32 fDistanceSq = 0.0f;
    if (m_eFollowState == MOVING_TOWARDS && m_pxMovementChild)
    {
        // Walking to it, what counts is the way still to go.
        const f32 fLeft = m_pxMovementChild->GetDistanceToPathEnd();
        fDistanceSq = fLeft * fLeft;
    }
    else
    {
        Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
        if (GetBrain())
            GetBrain()->GetPosition(xOwner, 0);
        fDistanceSq = (xTarget - xOwner).MagnitudeSquared();
    }
    // With radii 5 and 10 and a preferred radius of 7, the middle band runs from 6.5 to 7.5. A
    // distance of 6 (36 squared) is then band 1, 7 (49) is band 2, 8 (64) is band 3, and exactly
    // 10 (100) is already band 4.
    const f32 fNear = m_fPreferredRadius - m_fBandHalfWidth;
    const f32 fFar = m_fPreferredRadius + m_fBandHalfWidth;
    if (fDistanceSq < m_fInnerRadiusSq)
        m_eDistanceBand = 0;
    else if (fDistanceSq < fNear * fNear)
        m_eDistanceBand = 1;
    else if (fDistanceSq < fFar * fFar)
        m_eDistanceBand = 2;
    else if (fDistanceSq < m_fOuterRadiusSq)
        m_eDistanceBand = 3;
    else
        m_eDistanceBand = 4;
    return m_eDistanceBand;
}

bool Vesk_Behaviour_BTA_FollowActor::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    // Problems are gathered in bResult instead of returning at once, so the radii are set and the
    // child is requested in any case, and one Fail at the end covers them all.
    bool bResult = true;
    const Vesk_BehaviourParams_BTA_FollowActor* pxParams = FollowParamsOf(*this);
    // OnStop puts uNO_TARGET back, so a node that is started again resolves its target here
    // afresh.
    if (m_uTargetGUID == uNO_TARGET)
    {
        Kelto_Any_Object xTarget;
        if (pxParams && Vesk_BTA_Movement::ResolveObject(pxParams->m_xTarget, this, xTarget))
            SetTarget(xTarget.m_uGuid);
        else
            bResult = false;
    }
    f32 fInner = fDEFAULT_INNER_RADIUS;
    f32 fOuter = fDEFAULT_OUTER_RADIUS;
    if (pxParams)
    {
        if (!Vesk_BTA_Movement::ResolveFloat(pxParams->m_xInnerRadius, this, fInner))
            bResult = false;
        if (!Vesk_BTA_Movement::ResolveFloat(pxParams->m_xOuterRadius, this, fOuter))
            bResult = false;
    }
    SetRadii(fInner, fOuter);
    // The child has to exist before the first state is chosen, because SetState fails the node
    // when a walking state has no child to use.
    m_pxMovementChild = Vesk_BTA_Movement::Create(this);
    if (!m_pxMovementChild)
        bResult = false;
    if (bResult)
        bResult = ChooseInitialState();
    if (!bResult)
        Fail();
    return bResult;
}

// Returns false only when the target's position can't be read. A state that can't be entered
// reports that through the node's flags instead. Bands 1 to 3 begin with a drift around the
// target, not with a wait.
bool Vesk_Behaviour_BTA_FollowActor::ChooseInitialState()
{
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    if (!GetTargetPosition(xTarget))
        return false;
    const s32 iBand = ClassifyDistance(xTarget);
    if (iBand == 0)
        SetState(MOVING_AWAY);
    else if (iBand == 4)
        SetState(INTO_MOVING_TOWARDS);
    else
        SetState(MOVING_AROUND);
    return true;
}

f32 Vesk_Behaviour_BTA_FollowActor::GetSpeedHint() const
{
    const f32 fLeft = m_pxMovementChild ? m_pxMovementChild->GetDistanceToPathEnd() : 0.0f;
    // With 6 units left the hint is 0.6; with 1 left it is raised to 0.25, and with 15 left it is
    // held at 1. Without a child the distance counts as 0, which also gives 0.25.
    return Kelto_Maths::ClampToRange<f32>(fLeft * 0.1f, 0.25f, 1.0f);
}

// Entering a state can lead straight on into another one: a search that completes or fails at once
// calls SetState or Fail from inside this call. Code after a call to SetState must therefore not
// assume that the requested state is the current one.
void Vesk_Behaviour_BTA_FollowActor::SetState(s32 iState)
{
    // This tests the state being left, so it must come before m_eFollowState is overwritten.
    // INTO_MOVING_TOWARDS is not in the list because it only searches and has not started a route.
    if ((m_eFollowState == MOVING_TOWARDS || m_eFollowState == MOVING_AWAY || m_eFollowState == MOVING_AROUND) &&
        m_pxMovementChild)
        m_pxMovementChild->StopTraversingRoute();
    m_eFollowState = iState;
    // The timer counts up in the two direct walks, as their age, but WAITING replaces the zero
    // with a time to count down.
    m_fStateTimer = 0.0f;
    switch (iState)
    {
    case WAITING:
        m_fStateTimer = Kelto_Random::GetFloatInRange(5.0f, 15.0f);
        break;
    case INTO_MOVING_TOWARDS:
    {
        // Remembers where the target stood when the route was planned; PerFrameUpdate measures the
        // target's movement from this point.
        GetTargetPosition(m_xPathTargetPosition);
        if (!m_pxMovementChild)
        {
            Fail();
            break;
        }
        // Any status other than complete or failed leaves the node in this state, and
        // PerFrameUpdate polls the search until it settles.
        const u32 uStatus = m_pxMovementChild->AsynchFindPathTo(m_xPathTargetPosition);
        if (uStatus == Kelto_Navigation::STATUS_COMPLETE)
            SetState(MOVING_TOWARDS);
        else if (uStatus == Kelto_Navigation::STATUS_FAILED)
            Fail();
        break;
    }
    case MOVING_TOWARDS:
        if (!m_pxMovementChild)
        {
            Fail();
            break;
        }
        // The route was found on the way into this state: no new search here.
        m_pxMovementChild->SetSpeedHint(GetSpeedHint());
        m_pxMovementChild->StartTraversingRoute();
        break;
    case MOVING_AWAY:
        GetTargetPosition(m_xPathTargetPosition);
        // Unlike the way in, this search gives its answer within the call, so retreating needs no
        // separate searching state.
        if (!m_pxMovementChild || !m_pxMovementChild->FindPathAwayFrom(m_xPathTargetPosition, m_fPreferredRadius))
        {
            Fail();
            break;
        }
        m_pxMovementChild->SetSpeedHint(GetSpeedHint());
        m_pxMovementChild->StartTraversingRoute();
        break;
    case MOVING_AROUND:
        StartMovingAround();
        break;
    default:
        break;
    }
}

// Works in two searches: the first picks a waypoint around the target in a random direction, the
// second finds a path there. With a preferred radius of 7 the waypoint is sought between 7 and
// 10.5 units away. Drifting is optional, so when a step finds nothing the node goes back to
// WAITING rather than failing.
void Vesk_Behaviour_BTA_FollowActor::StartMovingAround()
{
    Kelto_Vector_3 xCentre(0.0f, 0.0f, 0.0f);
    GetTargetPosition(xCentre);
    const f32 fZ = Kelto_Random::GetFloatInRange(-1.0f, 1.0f);
    const f32 fX = Kelto_Random::GetFloatInRange(-1.0f, 1.0f);
    Kelto_Vector_3 xDirection(fX, 0.0f, fZ);
    xDirection.Normalise();

    Vesk_Brain* pxBrain = GetBrain();
    // Searches are borrowed from the brain, and each exit below has to hand them back.
    Kelto_Navigation::NavigationFunctor* pxSpot =
        pxBrain ? pxBrain->AcquirePathSearch(Kelto_Navigation::FUNCTOR_TYPE_RANGED_SEARCH) : nullptr;
    if (!pxSpot || !pxSpot->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_RANGED_SEARCH) || !m_pxMovementChild)
    {
        // Without a search (no navigation, an exhausted pool) there is nowhere to drift to.
        if (pxBrain)
            pxBrain->ReleasePathSearch(pxSpot);
        SetState(WAITING);
        return;
    }
    Kelto_Navigation::RangedSearchFunctor* pxRanged = static_cast<Kelto_Navigation::RangedSearchFunctor*>(pxSpot);
    pxRanged->SetTestParams(pxBrain->GetPathSearchParameters());
    pxRanged->SetArrivalParams(pxBrain->GetPathRefineParameters());
    // The search starts at the target, not at the owner, so its minimum and maximum distances are
    // measured around the target.
    pxRanged->SetStartPosition(xCentre);
    pxRanged->SetMaxDistance(1.5f * m_fPreferredRadius);
    pxRanged->SetDirection(xDirection);
    pxRanged->SetMinDistance(m_fPreferredRadius);
    pxRanged->Run();
    const u16 usWaypoint = pxRanged->GetResult();
    const Kelto_AI_NavVertex* pxWaypoint =
        usWaypoint == KELTO_INVALID_WAYPOINT_ID ? nullptr : Kelto_AI_Navigation_System::GetWaypoint(usWaypoint);
    if (!pxWaypoint)
        SetState(WAITING);
    else
    {
        // The first search is still held here, so one drift needs two searches from the brain at
        // the same time.
        Kelto_Navigation::NavigationFunctor* pxPath = pxBrain->AcquirePathSearch(Kelto_Navigation::FUNCTOR_TYPE_PROXIMITY_PATH_FIND);
        if (!pxPath || !pxPath->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_PROXIMITY_PATH_FIND))
            SetState(WAITING);
        else
        {
            Kelto_Navigation::ProximityPathFindFunctor* pxAround =
                static_cast<Kelto_Navigation::ProximityPathFindFunctor*>(pxPath);
            pxAround->SetTestParams(pxBrain->GetPathSearchParameters());
            pxAround->SetArrivalParams(pxBrain->GetPathRefineParameters());
            Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
            pxBrain->GetPosition(xOwner, 0);
            pxAround->SetStartAndGoal(xOwner, pxWaypoint->GetPosition());
            // The way round keeps off the target.
            pxAround->SetProximity(xCentre);
            pxAround->SetProximityRadius(m_fPreferredRadius);
            if (m_pxMovementChild->FindPath(pxAround, nullptr))
            {
                m_pxMovementChild->SetSpeedHint(fDRIFT_SPEED_HINT);
                m_pxMovementChild->StartTraversingRoute();
            }
            else
                SetState(WAITING);
        }
        // Reached whether or not a path was found; the release comes after FindPath has returned
        // and the walk has been started.
        pxBrain->ReleasePathSearch(pxPath);
    }
    pxBrain->ReleasePathSearch(pxSpot);
}

void Vesk_Behaviour_BTA_FollowActor::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    // The base update may have finished the node, and then no state may start a new walk.
    if (IsFinished())
        return;
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    if (!GetTargetPosition(xTarget) || !m_pxMovementChild)
    {
        Fail();
        return;
    }
    // The radii are refreshed before the distance is classified, so changed parameters take effect
    // in this same update.
    RefreshRadii();
    const s32 iBand = ClassifyDistance(xTarget);
    // The child's flags are read once, before the switch, so the choices below rest on one picture
    // even though SetState may stop or start routes.
    const bool bInterruptible = m_pxMovementChild->IsInterruptible();
    const bool bChildFinished = m_pxMovementChild->IsFinished();
    const bool bChildFailed = m_pxMovementChild->HasFailed();
    const bool bTargetMoved = !xTarget.IsWithinDistanceSquared(m_xPathTargetPosition, fREPLAN_DISTANCE_SQ);
    switch (m_eFollowState)
    {
    case WAITING:
        m_fStateTimer -= fSeconds;
        // Distance comes before the timer: a target that gets too near or too far ends the wait at
        // once, and the owner turns to look only while the wait goes on.
        if (iBand == 0)
            SetState(MOVING_AWAY);
        else if (iBand == 4)
            SetState(INTO_MOVING_TOWARDS);
        else if (m_fStateTimer <= 0.0f)
            SetState(MOVING_AROUND);
        else if (Vesk_Brain* pxBrain = GetBrain())
        {
            Kelto_Vector_3 xLook(0.0f, 0.0f, 0.0f);
            GetLookPosition(xLook);
            pxBrain->LookAt(xLook, Vesk_Brain_FacingRequest(0, uLOOK_PRIORITY));
        }
        break;
    case INTO_MOVING_TOWARDS:
    {
        const u32 uStatus = m_pxMovementChild->GetSearchStatus();
        if (uStatus == Kelto_Navigation::STATUS_COMPLETE)
            SetState(MOVING_TOWARDS);
        else if (uStatus == Kelto_Navigation::STATUS_FAILED)
            Fail();
        break;
    }
    case MOVING_TOWARDS:
        m_fStateTimer += fSeconds;
        // The order matters: failure first, then arrival, then a change of direction, and
        // replanning last. The band here comes from the path left to walk, so the walk ends around
        // the preferred radius instead of on top of the target.
        if (bChildFailed)
            Fail();
        else if (bInterruptible && (iBand == 2 || bChildFinished))
            SetState(WAITING);
        else if (bInterruptible && iBand == 0)
            SetState(MOVING_AWAY);
        else if (bInterruptible && m_fStateTimer > fREPLAN_TIME && bTargetMoved)
            SetState(INTO_MOVING_TOWARDS);
        else
            m_pxMovementChild->SetSpeedHint(GetSpeedHint());
        break;
    case MOVING_AWAY:
        m_fStateTimer += fSeconds;
        if (bChildFailed)
            Fail();
        else if (bInterruptible && (iBand == 2 || bChildFinished))
            SetState(WAITING);
        else if (bInterruptible && iBand == 4)
            SetState(INTO_MOVING_TOWARDS);
        else if (bInterruptible && m_fStateTimer > fREPLAN_TIME && bTargetMoved)
            SetState(MOVING_AWAY);
        else
            m_pxMovementChild->SetSpeedHint(GetSpeedHint());
        break;
    case MOVING_AROUND:
        // Here the distance is tested before failure, so a drift that failed while the target is
        // too near or too far turns into a walk if it can be interrupted. Otherwise the failure
        // ends the node.
        if (bInterruptible && iBand == 0)
            SetState(MOVING_AWAY);
        else if (bInterruptible && iBand == 4)
            SetState(INTO_MOVING_TOWARDS);
        else if (bChildFailed)
            Fail();
        else if (bChildFinished)
            SetState(WAITING);
        break;
    default:
        break;
    }
}

// The state is reset by plain assignment, because SetState could call StopTraversingRoute on the
// child that was just destroyed. Clearing the pointer and the GUID makes the next Activate start
// from nothing.
bool Vesk_Behaviour_BTA_FollowActor::OnStop()
{
    Vesk_BTA_Movement::Destroy(this);
    const bool bResult = Vesk_Behaviour_BTA_Base::OnStop();
    m_eFollowState = WAITING;
    m_pxMovementChild = nullptr;
    m_uTargetGUID = uNO_TARGET;
    return bResult;
}

void Vesk_Behaviour_BTA_FollowActor::OnRefresh()
{
    Vesk_Behaviour_BTA_Base::OnRefresh();
    // The child pointer is not part of the chunk block, so it has to be found again before
    // PerFrameUpdate runs, which fails the node without it.
    m_pxMovementChild = Vesk_BTA_Movement::Find(this);
}

bool Vesk_Behaviour_BTA_FollowActor::GetDebugText(Kelto_String& rsText)
{
    char acLine[256];
    // Longer text is cut to fit the 256 bytes, and the radii are shown as plain distances, not
    // squared.
    std::snprintf(acLine, sizeof(acLine), "A: %s: %u, %0.2f, %0.2f, %s", GetName(), m_uTargetGUID,
                  std::sqrt(m_fInnerRadiusSq), std::sqrt(m_fOuterRadiusSq), GetStateName(m_eFollowState));
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTA_FollowActor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_FollowActor", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The place of the GUID depends on the version: version 2 has it ahead of the radii, older
    // blocks after the timer. Version 1 also has three values before the radii, which must be read
    // to reach them.
    if (uVersion == 2)
        xStream >> m_uTargetGUID;
    else if (uVersion == 1)
    {
        // The parameters the first nodes kept a copy of.
        for (u32 u = 0; u < 3; ++u)
        {
            Vesk_MetaValue xDropped;
            if (!xDropped.ReadFromChunkStream(xStream))
                return false;
        }
    }
    xStream >> m_fInnerRadiusSq;
    xStream >> m_fOuterRadiusSq;
    xStream >> m_fPreferredRadius;
    xStream >> m_fStateTimer;
    if (uVersion < 2)
        xStream >> m_uTargetGUID;
    return true;
}

// Must keep the order of the version 2 branch of the reader. The follow state and the band
// half-width are not written; the half-width is worked out again when RefreshRadii next resolves
// both radii.
void Vesk_Behaviour_BTA_FollowActor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_uTargetGUID;
    xStream << m_fInnerRadiusSq;
    xStream << m_fOuterRadiusSq;
    xStream << m_fPreferredRadius;
    xStream << m_fStateTimer;
}
