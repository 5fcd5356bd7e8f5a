/*
 * Moves the owner between guard points of a zone with a state machine that searches for a point,
 * walks to it through a movement child, stands there and searches again. Update decides when to
 * change state, while SwitchToState does the work of leaving one state and entering the next. That
 * work includes claiming a point by marking it occupied, releasing it, and starting or destroying
 * the movement child. Changes therefore have to go through SwitchToState, or a point could stay
 * occupied with nobody using it.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_useguardzone.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/locations/guardzone/kelto_servernode_guardzone.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_useguardzone.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_bta_movementchild.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_USE_GUARD_ZONE, Vesk_Behaviour_BTA_UseGuardZone, Vesk_BehaviourParams_BTA_UseGuardZone)

Vesk_Behaviour_BTA_UseGuardZone::Vesk_Behaviour_BTA_UseGuardZone(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain),
      m_uGuardZoneGUID(uNONE),
      m_uGuardPointGUID(uNONE),
      m_eState(WAITING_FOR_GUARD_ZONE),
      m_fTimer(0.0f)
{
}

bool Vesk_Behaviour_BTA_UseGuardZone::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_USE_GUARD_ZONE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

const char* Vesk_Behaviour_BTA_UseGuardZone::GetStateName(s32 iState)
{
    switch (iState)
    {
    case WAITING_FOR_GUARD_ZONE: return "WAITING_FOR_GUARD_ZONE";
    case WAITING_FOR_GUARD_POINT: return "WAITING_FOR_GUARD_POINT";
    case WAITING_AT_GUARD_POINT: return "WAITING_AT_GUARD_POINT";
    case MOVING_TO_GUARD_POINT: return "MOVING_TO_GUARD_POINT";
    default: return "UNKNOWN";
    }
}

bool Vesk_Behaviour_BTA_UseGuardZone::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_USE_GUARD_ZONE))
        return false;
    Kelto_Any_Object xZone;
    // A zone that does not resolve marks the node as both failed and finished, besides refusing
    // activation.
    if (!Vesk_BTA_Movement::ResolveObject(static_cast<const Vesk_BehaviourParams_BTA_UseGuardZone*>(pxBase)->m_xGuardZone,
                                          this, xZone))
    {
        SetFailed(true);
        SetFinished(true);
        return false;
    }
    m_uGuardZoneGUID = xZone.m_uGuid;
    // With its zone known the node starts looking for a point; a state read from a save
    // goes on as it was.
    if (m_eState == WAITING_FOR_GUARD_ZONE)
        SwitchToState(WAITING_FOR_GUARD_POINT, nullptr);
    return true;
}

Kelto_ServerNode_GuardZone* Vesk_Behaviour_BTA_UseGuardZone::FindZone() const
{
    // The cast gives null for a GUID that belongs to another kind of node, so callers handle that
    // case and a missing zone alike.
    return dynamic_cast<Kelto_ServerNode_GuardZone*>(Kelto_ServerEntity_Node::FindByGUID(m_uGuardZoneGUID));
}

void Vesk_Behaviour_BTA_UseGuardZone::ReleasePoint()
{
    // The point may have gone since it was claimed, so the lookup is tested; the GUID is cleared
    // either way.
    if (Kelto_ServerEntity_Node* pxPoint = Kelto_ServerEntity_Node::FindByGUID(m_uGuardPointGUID))
        pxPoint->SetOccupied(false);
    m_uGuardPointGUID = uNONE;
}

// Cleans up after the old state, then sets up the new one. pxPoint matters only for
// MOVING_TO_GUARD_POINT; the other states ignore it. The timer restarts on each switch, even one
// back into the same state.
void Vesk_Behaviour_BTA_UseGuardZone::SwitchToState(s32 iState, Kelto_ServerEntity_Node* pxPoint)
{
    if (m_eState == WAITING_AT_GUARD_POINT)
        ReleasePoint();
    else if (m_eState == MOVING_TO_GUARD_POINT)
    {
        // Arriving keeps the point.
        if (iState != WAITING_AT_GUARD_POINT)
            ReleasePoint();
        // The movement child goes whether or not the owner arrived, since only the walking state
        // uses one.
        StopMoving();
    }
    m_eState = iState;
    m_fTimer = 0.0f;
    switch (iState)
    {
    case MOVING_TO_GUARD_POINT:
        KELTO_ASSERT(pxPoint, "Vesk_Behaviour_BTA_UseGuardZone::SwitchToState - must supply a point when switching to "
                              "MOVING_TO_GUARD_POINT");
        if (!pxPoint)
        {
            // Nowhere to walk to: look for a point again.
            m_eState = WAITING_FOR_GUARD_POINT;
            break;
        }
        // The claim is recorded before the walk starts, so that if it cannot start, the nested
        // switch finds the walking state and this GUID, frees the point and removes the child.
        m_uGuardPointGUID = pxPoint->GetGuid();
        pxPoint->SetOccupied(true);
        if (!StartMovingToPoint(pxPoint))
            SwitchToState(WAITING_FOR_GUARD_POINT, nullptr);
        break;
    case WAITING_FOR_GUARD_POINT:
    case WAITING_AT_GUARD_POINT:
        break;
    default:
        // WAITING_FOR_GUARD_ZONE lands here and forgets the zone. Update does nothing in that
        // state; Activate leaves it after resolving the zone again.
        m_uGuardZoneGUID = uNONE;
        break;
    }
}

bool Vesk_Behaviour_BTA_UseGuardZone::StartMovingToPoint(Kelto_ServerEntity_Node* pxPoint)
{
    bool bOtherClass = false;
    Vesk_Behaviour_Movement* pxMovement = Vesk_BTA_Movement::Create(this, &bOtherClass);
    if (!pxMovement)
    {
        // A type-5 child that is no movement will never walk: the node cannot guard.
        if (bOtherClass)
        {
            SetFailed(true);
            SetFinished(true);
        }
        return false;
    }
    // A child without a route stays until the state change that follows removes it.
    return pxMovement->FindPathTo(pxPoint->GetPosition()) && pxMovement->StartTraversingRoute();
}

void Vesk_Behaviour_BTA_UseGuardZone::StopMoving() { Vesk_BTA_Movement::Destroy(this); }

void Vesk_Behaviour_BTA_UseGuardZone::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::Update(fSeconds);
    if (IsFinished())
        return;
    m_fTimer += fSeconds;
    switch (m_eState)
    {
    case WAITING_FOR_GUARD_ZONE:
        break;
    case WAITING_FOR_GUARD_POINT:
        if (m_fTimer > fPOINT_SEARCH_PERIOD)
        {
            // Taking off one period instead of zeroing the timer carries the excess into the next
            // wait when no point is free. A long frame still makes only one search per update.
            m_fTimer -= fPOINT_SEARCH_PERIOD;
            Kelto_ServerNode_GuardZone* pxZone = FindZone();
            if (!pxZone)
                SwitchToState(WAITING_FOR_GUARD_ZONE, nullptr);
            else if (Kelto_ServerEntity_Node* pxPoint = pxZone->GetRandomUnoccupiedGuardPoint())
                SwitchToState(MOVING_TO_GUARD_POINT, pxPoint);
        }
        break;
    case WAITING_AT_GUARD_POINT:
        if (m_fTimer > fSTAND_TIME)
        {
            Kelto_ServerNode_GuardZone* pxZone = FindZone();
            if (!pxZone)
                SwitchToState(WAITING_FOR_GUARD_ZONE, nullptr);
            else if (Kelto_ServerEntity_Node* pxPoint = pxZone->GetRandomUnoccupiedGuardPoint())
                SwitchToState(MOVING_TO_GUARD_POINT, pxPoint);
            else
                m_fTimer -= fPOINT_SEARCH_PERIOD;
        }
        break;
    case MOVING_TO_GUARD_POINT:
    {
        Vesk_Behaviour* pxChild = FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false);
        // Failure is tested before finishing because a behaviour can be both at once, and a failed
        // walk must not count as an arrival.
        if (!pxChild || pxChild->HasFailed())
            SwitchToState(WAITING_FOR_GUARD_POINT, nullptr);
        else if (pxChild->IsFinished())
            SwitchToState(WAITING_AT_GUARD_POINT, nullptr);
        break;
    }
    default:
        m_uGuardZoneGUID = uNONE;
        break;
    }
}

// Restarts a walk in progress by entering the walking state again, which destroys the old movement
// child and builds a new route to the same point.
void Vesk_Behaviour_BTA_UseGuardZone::OnRefresh()
{
    Vesk_Behaviour_BTA_Base::OnRefresh();
    if (m_eState != MOVING_TO_GUARD_POINT)
        return;
    // The point is looked up before the switch because leaving the walking state clears
    // m_uGuardPointGUID. The switch then releases the point and claims it again.
    if (Kelto_ServerEntity_Node* pxPoint = Kelto_ServerEntity_Node::FindByGUID(m_uGuardPointGUID))
        SwitchToState(MOVING_TO_GUARD_POINT, pxPoint);
    else
        SwitchToState(WAITING_FOR_GUARD_POINT, nullptr);
}

bool Vesk_Behaviour_BTA_UseGuardZone::OnStop()
{
    // Releases any claimed point, removes the movement child and drops the zone before the base
    // stops. The next Activate then starts with a fresh search.
    SwitchToState(WAITING_FOR_GUARD_ZONE, nullptr);
    return Vesk_Behaviour_BTA_Base::OnStop();
}

bool Vesk_Behaviour_BTA_UseGuardZone::GetDebugText(Kelto_String& rsText)
{
    char acLine[256];
    std::snprintf(acLine, sizeof(acLine), "A: %s: GZ %u, GP %u, %s", GetName(), m_uGuardZoneGUID, m_uGuardPointGUID,
                  GetStateName(m_eState));
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTA_UseGuardZone::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_UseGuardZone", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 1 has this extra value ahead of the state, so it must be read past for the fields
    // below to line up.
    if (uVersion == 1)
    {
        // The zone the first nodes kept a copy of.
        Vesk_MetaValue xDropped;
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
    }
    xStream >> m_eState;
    xStream >> m_uGuardZoneGUID;
    xStream >> m_uGuardPointGUID;
    // A block of another version leaves the timer at the value it already has.
    if (uVersion == 2)
        xStream >> m_fTimer;
    return true;
}

// The timer comes last, matching the reader, which takes it only from version 2 blocks.
void Vesk_Behaviour_BTA_UseGuardZone::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_eState;
    xStream << m_uGuardZoneGUID;
    xStream << m_uGuardPointGUID;
    xStream << m_fTimer;
}
