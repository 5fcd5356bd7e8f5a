/*
 * Runs a three-state machine around one movement child. Activate resolves the home, copies the
 * ranges from the params and starts a walk. From then on PerFrameUpdate watches the state clock
 * and the child and changes state through SwitchToState, which clears the old walk, restarts the
 * clock and starts what the new state needs. A walk that cannot start falls back to waiting, so a
 * missing path costs a wait and is then tried again. After a load OnRefresh must run before the
 * updates, because the home and the walk are rebuilt there and not read from the chunk.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_wander.h"

#include <cstdio>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/ai/kelto_navigation_refine.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_wander.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_bta_movementchild.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_WANDER, Vesk_Behaviour_BTA_Wander, Vesk_BehaviourParams_BTA_Wander)

Vesk_Behaviour_BTA_Wander::Vesk_Behaviour_BTA_Wander(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain),
      m_xHome(0.0f, 0.0f, 0.0f),
      m_fRadius(0.0f),
      m_fMinWait(0.0f),
      m_fMaxWait(0.0f),
      m_eState(WAITING_AT_POSITION),
      m_fStateTime(0.0f),
      m_fWaitTime(0.0f),
      m_bAtHome(false),
      m_fLastWalkDistance(0.0f)
{
}

bool Vesk_Behaviour_BTA_Wander::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_WANDER || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

const char* Vesk_Behaviour_BTA_Wander::GetStateName(u32 uState)
{
    switch (uState)
    {
    case WAITING_AT_POSITION: return "WAITING_AT_POSITION";
    case MOVING_TO_POSITION: return "MOVING_TO_POSITION";
    case MOVING_INTO_RANGE: return "MOVING_INTO_RANGE";
    default: return "UNKNOWN";
    }
}

// PerFrameUpdate stops on IsFinished, not on the failed flag, so a node that can never walk sets
// both to end its own retries.
void Vesk_Behaviour_BTA_Wander::Fail()
{
    SetFailed(true);
    SetFinished(true);
}

// The test is strict: with a radius of 10 an owner exactly 10 away is outside, and with a radius
// of 0 no position counts as home.
void Vesk_Behaviour_BTA_Wander::UpdateAtHome()
{
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    if (GetBrain())
        GetBrain()->GetPosition(xOwner, 0);
    m_bAtHome = (xOwner - m_xHome).MagnitudeSquared() < m_fRadius * m_fRadius;
}

void Vesk_Behaviour_BTA_Wander::PickWaitTime() { m_fWaitTime = Kelto_Random::GetFloatInRange(m_fMinWait, m_fMaxWait); }

void Vesk_Behaviour_BTA_Wander::BeginWaiting() { PickWaitTime(); }

// The fallback depends on where the owner stands at the time of the call, so a node whose home
// does not resolve takes a new centre when OnRefresh calls this after a load.
void Vesk_Behaviour_BTA_Wander::ResolveHome()
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (pxBase && pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_WANDER) &&
        Vesk_BTA_Movement::ResolveVector(static_cast<const Vesk_BehaviourParams_BTA_Wander*>(pxBase)->m_xHome, this, m_xHome))
        return;
    m_xHome = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (GetBrain())
        GetBrain()->GetPosition(m_xHome, 0);
}

bool Vesk_Behaviour_BTA_Wander::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    // Set before SwitchToState runs, which would otherwise act on the state left by an earlier
    // run.
    m_eState = WAITING_AT_POSITION;
    m_fStateTime = 0.0f;
    m_fWaitTime = 0.0f;
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_WANDER))
        return false;
    const Vesk_BehaviourParams_BTA_Wander& xParams = *static_cast<const Vesk_BehaviourParams_BTA_Wander*>(pxBase);
    // The home and the radius must both be in place before UpdateAtHome, whose answer picks the
    // first walk.
    ResolveHome();
    m_fRadius = xParams.m_fRadius;
    m_fMinWait = xParams.m_fMinWait;
    m_fMaxWait = xParams.m_fMaxWait;
    UpdateAtHome();
    // A started wanderer walks at once.
    SwitchToState(m_bAtHome ? MOVING_TO_POSITION : MOVING_INTO_RANGE);
    // True even when no walk could start: the node is then waiting, or Fail has marked it failed
    // and finished.
    return true;
}

void Vesk_Behaviour_BTA_Wander::SwitchToState(u32 uState)
{
    // Leaving a walk destroys its movement child. This also serves the fallback below: m_eState
    // already names the moving state when a start fails, so the nested switch to waiting removes
    // the child that the failed start left attached.
    if (m_eState == MOVING_TO_POSITION || m_eState == MOVING_INTO_RANGE)
        DestroyAllChildren();
    m_eState = uState;
    m_fStateTime = 0.0f;
    switch (uState)
    {
    case WAITING_AT_POSITION:
        BeginWaiting();
        break;
    case MOVING_TO_POSITION:
        if (!StartWanderMove())
            SwitchToState(WAITING_AT_POSITION);
        break;
    case MOVING_INTO_RANGE:
        if (!StartMoveHome())
            SwitchToState(WAITING_AT_POSITION);
        break;
    default:
        break;
    }
}

// Sets up a bounded flee search from the owner's position and hands it, with an optional refine
// step, to a new movement child. On false the child may still be attached; SwitchToState removes
// it.
bool Vesk_Behaviour_BTA_Wander::StartWanderMove()
{
    KELTO_ASSERT(Kelto_AI_Navigation_System::GetInstance(), "Navigation System instance missing!\n");
    bool bOtherClass = false;
    Vesk_Behaviour_Movement* pxMovement = Vesk_BTA_Movement::Create(this, &bOtherClass);
    Vesk_Brain* pxBrain = GetBrain();
    if (!pxMovement || !pxBrain)
    {
        // A type-5 child that is no movement will never walk: the node cannot wander.
        if (bOtherClass)
            Fail();
        return false;
    }
    // The search is borrowed from the brain and has to go back on every way out from here.
    Kelto_Navigation::NavigationFunctor* pxSearch = pxBrain->AcquirePathSearch(Kelto_Navigation::FUNCTOR_TYPE_BOUNDED_FLEE);
    if (!pxSearch || !pxSearch->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_BOUNDED_FLEE))
    {
        pxBrain->ReleasePathSearch(pxSearch);
        return false;
    }
    Kelto_Navigation::BoundedFleeFunctor* pxBounded = static_cast<Kelto_Navigation::BoundedFleeFunctor*>(pxSearch);
    pxBounded->SetTestParams(pxBrain->GetPathSearchParameters());
    pxBounded->SetArrivalParams(pxBrain->GetPathRefineParameters());
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    pxBrain->GetPosition(xOwner, 0);
    pxBounded->SetStartPosition(xOwner);
    // The nearest waypoint by path cost beyond the drawn distance from here, never one
    // farther than the radius from home.
    m_fLastWalkDistance = Kelto_Random::GetFloatInRange(0.25f * m_fRadius, 0.75f * m_fRadius);
    // With a radius of 20 the drawn distance lies between 5 and 15. It is measured from the owner
    // and the bound from home, so the two circles need not share a centre.
    Kelto_Navigation::BoundedFleeParams xBounds;
    xBounds.m_xFleeOrigin = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(xOwner));
    xBounds.m_fFleeDistance = m_fLastWalkDistance;
    xBounds.m_fBoundRadius = m_fRadius;
    xBounds.m_xCentralPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(m_xHome));
    pxBounded->ReadParams(this, xBounds);

    Kelto_Navigation::NavigationFunctor* pxRefineFunctor = pxBrain->AcquirePathSearch(Kelto_Navigation::FUNCTOR_TYPE_ANNOTATE_REFINE);
    Kelto_Navigation::PathRefineFunctor* pxRefine = nullptr;
    // The cast needs a path refine, so that is the type checked, not the annotating type asked
    // for. Refining is optional: without it FindPath is called with null.
    if (pxRefineFunctor && pxRefineFunctor->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_PATH_REFINE))
    {
        pxRefine = static_cast<Kelto_Navigation::PathRefineFunctor*>(pxRefineFunctor);
        pxRefine->SetTestParams(pxBrain->GetPathSearchParameters());
        pxRefine->SetArrivalParams(pxBrain->GetPathRefineParameters());
    }
    else
    {
        pxBrain->ReleasePathSearch(pxRefineFunctor);
        pxRefineFunctor = nullptr;
    }
    const bool bFound = pxMovement->FindPath(pxBounded, pxRefine);
    if (bFound)
        pxMovement->StartTraversingRoute();
    pxBrain->ReleasePathSearch(pxSearch);
    pxBrain->ReleasePathSearch(pxRefineFunctor);
    return bFound;
}

// Plans a path to the home itself, though PerFrameUpdate cuts the walk short once the owner is
// inside the radius.
bool Vesk_Behaviour_BTA_Wander::StartMoveHome()
{
    bool bOtherClass = false;
    Vesk_Behaviour_Movement* pxMovement = Vesk_BTA_Movement::Create(this, &bOtherClass);
    if (!pxMovement)
    {
        if (bOtherClass)
            Fail();
        return false;
    }
    if (!pxMovement->FindPathTo(m_xHome))
        return false;
    pxMovement->StartTraversingRoute();
    return true;
}

void Vesk_Behaviour_BTA_Wander::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    if (IsFinished())
        return;
    m_fStateTime += fSeconds;
    // Refreshed before the switch so that the choices below use this frame's position.
    UpdateAtHome();
    switch (m_eState)
    {
    case WAITING_AT_POSITION:
        if (m_fStateTime > m_fWaitTime)
            SwitchToState(m_bAtHome ? MOVING_TO_POSITION : MOVING_INTO_RANGE);
        break;
    case MOVING_TO_POSITION:
    {
        const Vesk_Behaviour* pxChild = FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false);
        if (pxChild && !pxChild->IsFinished() && !pxChild->HasFailed())
            break;
        // Destroys the movement child, so pxChild must not be used after this.
        SwitchToState(WAITING_AT_POSITION);
        // Only a wait of no time walks again in the same update.
        if (!IsFinished() && m_fStateTime >= m_fWaitTime)
            SwitchToState(MOVING_TO_POSITION);
        break;
    }
    case MOVING_INTO_RANGE:
    {
        const Vesk_Behaviour* pxChild = FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false);
        // The child is checked before the flag. A walk that has ended leads to a wait, even inside
        // the radius, while an owner who comes inside during the walk goes straight on to a wander
        // walk.
        if (!pxChild || pxChild->IsFinished() || pxChild->HasFailed())
            SwitchToState(WAITING_AT_POSITION);
        else if (m_bAtHome)
            SwitchToState(MOVING_TO_POSITION);
        break;
    }
    default:
        break;
    }
}

void Vesk_Behaviour_BTA_Wander::OnRefresh()
{
    Vesk_Behaviour_BTA_Base::OnRefresh();
    // The saved block holds no home: it is found again as the start found it.
    ResolveHome();
    // A waiting node goes on waiting. Its clock and wait time are not in the chunk, so in a newly
    // built node both are 0 and the first update with time on it ends the wait.
    if (!IsActive() || m_eState == WAITING_AT_POSITION)
        return;
    UpdateAtHome();
    SwitchToState(m_bAtHome ? MOVING_TO_POSITION : MOVING_INTO_RANGE);
}

bool Vesk_Behaviour_BTA_Wander::OnStop()
{
    // A stop can come in the middle of a walk, so the movement child is given back before the base
    // stops.
    Vesk_BTA_Movement::Destroy(this);
    return Vesk_Behaviour_BTA_Base::OnStop();
}

bool Vesk_Behaviour_BTA_Wander::GetDebugText(Kelto_String& rsText)
{
    char acLine[256];
    std::snprintf(acLine, sizeof(acLine), "A: %s: %s", GetName(), GetStateName(m_eState));
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTA_Wander::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_Wander", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // After the base block, version 0 has 12 bytes to skip, the radius, two dropped floats and the
    // state. Version 1 has the radius, the two floats, the state and the wait range. Version 2
    // leaves the two floats out.
    if (uVersion == 0)
        xStream.SkipBytes(12);
    xStream >> m_fRadius;
    if (uVersion <= 1)
    {
        f32 fDropped = 0.0f;
        xStream >> fDropped;
        xStream >> fDropped;
    }
    s32 iState = 0;
    xStream >> iState;
    m_eState = static_cast<u32>(iState);
    // Version 0 holds no wait range, so the members keep the values they had.
    if (uVersion >= 1)
    {
        xStream >> m_fMinWait;
        xStream >> m_fMaxWait;
    }
    return true;
}

// Must match the newest layout in ReadFromChunkStream: a change here needs a higher uCHUNK_VERSION
// and a branch there.
void Vesk_Behaviour_BTA_Wander::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_fRadius;
    xStream << static_cast<s32>(m_eState);
    xStream << m_fMinWait;
    xStream << m_fMaxWait;
}
