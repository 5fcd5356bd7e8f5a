/*
 * Carries an owner along its route in two ways, reporting back through the state bits of the base
 * class. The standard traverser runs a fixed chain on each update: position on the path, stuck
 * check, follow point, direction, then requests to the brain. Each step reads members written by
 * the ones before it, so the order matters. The game-scene traverser finds its start node in
 * CanTraverse, which Start depends on, and then copies the state of its actor child until that has
 * finished and the route can move on.
 */
#include "project/vesk/behaviour/behaviourtypes/vesk_linktraverser.h"

#include "kelto/independent/ai/kelto_ai_gs2lookupdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/core/vesk_brain.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/camera/kelto_camera.h"
#include <utility>

using Kelto_Navigation::PathPointNode;

namespace
{
const Vesk_Brain_FacingRequest s_xTraverseRequest(0, 1);
// Whatever a waypoint's flags say but its run-time mark of a connection change this frame.
const u16 usWAYPOINT_FLAG_BYTE = 0xFFu & ~Kelto_AI_NavVertex::FLAG_CONNECTIONS_CHANGED;
// Any of the low eight bits closes a connection to the standard traverser; unlike the waypoint
// mask, this one leaves no bit out.
const u16 usLINK_FLAG_BYTE = 0xFFu;
} // namespace

// ---------------------------------------------------------------------------
// Base

Vesk_Behaviour_Movement* Vesk_LinkTraverser::GetMovement() const
{
    // Where execution goes on after the assert, null is still returned, which is why callers test
    // the result.
    KELTO_ASSERT(m_pxMovement, "GetMovement - this must/can never be NULL");
    return m_pxMovement;
}

Vesk_Brain* Vesk_LinkTraverser::GetBrain() const
{
    Vesk_Behaviour_Movement* pxMovement = GetMovement();
    return pxMovement ? pxMovement->GetBrain() : nullptr;
}

// ---------------------------------------------------------------------------
// Standard

void Vesk_LinkTraverser_Standard::Reset()
{
    m_fStuckTime = 0.0f;
    // The huge start value makes the first measured distance count as progress, and lets Start
    // accept whatever point ahead it finds.
    m_fBestDistanceToEnd = fNO_DISTANCE;
    m_xPathPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xFollowPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

void Vesk_LinkTraverser_Standard::Start()
{
    // The base clears the state bits before the checks below, so an early return leaves no stuck
    // or failed mark from the previous run. The stuck check is left out of this first pass, as no
    // time has gone by yet.
    Vesk_LinkTraverser::Start();
    Vesk_Behaviour_Movement* pxMovement = GetMovement();
    if (!pxMovement || !pxMovement->GetCurrentPathPoint() || !GetBrain())
        return;
    Reset();
    UpdatePathPosition();
    ChooseFollowPoint();
    ComputeDirection();
    ApplyMovement();
}

void Vesk_LinkTraverser_Standard::Update(f32 fSeconds)
{
    if (!GetMovement() || !GetBrain())
        return;
    UpdatePathPosition();
    UpdateStuckDetection(fSeconds);
    // A stuck owner gets no new movement requests from here. Later progress resets the stuck time
    // but not the bit, which Start clears.
    if (IsStuck())
        return;
    ChooseFollowPoint();
    ComputeDirection();
    ApplyMovement();
}

void Vesk_LinkTraverser_Standard::UpdatePathPosition()
{
    Vesk_Behaviour_Movement* pxMovement = GetMovement();
    PathPointNode* pxPoint = pxMovement->GetCurrentPathPoint();
    if (!pxPoint)
        return;
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    GetBrain()->GetPosition(xOwner, 0);
    bool bAtEnd = false;
    // pxPoint goes in as the current point and may come back as another one. It is written back
    // only when it changed, and the steps that follow measure from the new point.
    Kelto_Navigation::UpdateNearestPositionOnPath(pxPoint, xOwner, 0.0f, m_xPathPosition, bAtEnd);
    if (pxPoint != pxMovement->GetCurrentPathPoint())
        pxMovement->SetCurrentPathPoint(pxPoint);
}

void Vesk_LinkTraverser_Standard::UpdateStuckDetection(f32 fSeconds)
{
    const f32 fToEnd = Kelto_Navigation::GetRemainingPathLength(GetMovement()->GetCurrentPathPoint(), m_xPathPosition);
    Kelto_Vector_3 xMotion(0.0f, 0.0f, 0.0f);
    const f32 fSpeed = GetBrain()->GetRootMotion(xMotion) ? xMotion.Magnitude() : fUNKNOWN_SPEED;
    // Progress means getting closer than the best distance so far, so moving back and forth does
    // not count. An owner slower than fMOVING_SPEED is not trying to move; its distance is taken
    // over even if larger, so one pushed back from 10 to 12 while idle is then judged from 12. An
    // unknown speed of 5 counts as moving.
    if (m_fBestDistanceToEnd > fToEnd || fSpeed < fMOVING_SPEED)
    {
        m_fBestDistanceToEnd = fToEnd;
        m_fStuckTime = 0.0f;
        return;
    }
    m_fStuckTime += fSeconds;
    // Without progress, updates of 0.5 seconds reach 2.0 on the fourth, which is not yet above the
    // limit, and set the bit on the fifth.
    if (m_fStuckTime > fSTUCK_SECONDS)
        SetStuck(true);
}

void Vesk_LinkTraverser_Standard::ChooseFollowPoint()
{
    Vesk_Brain* pxBrain = GetBrain();
    PathPointNode* pxCurrent = GetMovement()->GetCurrentPathPoint();
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    pxBrain->GetPosition(xOwner, 0);
    if (!pxCurrent)
    {
        m_xFollowPoint = xOwner;
        return;
    }
    Kelto_Matrix_3x3 xOrientation;
    xOrientation.SetIdentity();
    pxBrain->GetOrientation(xOrientation);
    Kelto_Vector_3 xCandidate = xOwner;
    bool bAtEnd = false;
    PathPointNode* pxCandidatePoint = pxCurrent;
    Kelto_Navigation::GetNearestPositionOnPathFacing(pxCurrent, xOwner, xOrientation, pxBrain->GetLookAheadDistance(),
                                                     xCandidate, bAtEnd, &pxCandidatePoint);
    const PathPointNode* pxStretchEnd = pxCurrent;
    // A point ahead is taken only when it leaves no more path than the best distance so far, so
    // the owner is not led back. Otherwise pxStretchEnd stays at pxCurrent, the check below has no
    // segment to test and passes, and the previous follow point is kept.
    if (Kelto_Navigation::GetRemainingPathLength(pxCandidatePoint, xCandidate) <= m_fBestDistanceToEnd)
    {
        m_xFollowPoint = xCandidate;
        pxStretchEnd = pxCandidatePoint;
    }
    if (IsStretchUsable(pxCurrent, pxStretchEnd))
        return;
    // When the stretch ahead may not be walked, the owner heads for the very next path point
    // instead of cutting towards a farther one. At the end of the route its own position leaves it
    // nothing to cover.
    m_xFollowPoint = pxCurrent->GetNext() ? pxCurrent->GetNext()->GetValue().m_xPosition : xOwner;
}

bool Vesk_LinkTraverser_Standard::IsStretchUsable(PathPointNode* pxFrom, const PathPointNode* pxEnd)
{
    // Tests segments by pairs, so pxEnd itself is checked as the far end of the last one. When
    // pxFrom is pxEnd there is no segment and the result is true.
    for (PathPointNode* pxPoint = pxFrom; pxPoint && pxPoint != pxEnd; pxPoint = pxPoint->GetNext())
    {
        const PathPointNode* pxNext = pxPoint->GetNext();
        if (!pxNext)
            break;
        if (!IsPointUsable(pxPoint) || !IsPointUsable(pxNext))
            return false;
        const u16 usFrom = pxPoint->GetValue().m_usWaypointID;
        const u16 usTo = pxNext->GetValue().m_usWaypointID;
        // Neighbouring points with the same waypoint id need no connection. For ids 7, 7, 9 only
        // the step from 7 to 9 is looked up, and a missing connection closes the stretch.
        if (usFrom != usTo && !IsLinkUsable(Kelto_AI_Navigation_System::FindConnection(usFrom, usTo)))
            return false;
    }
    return true;
}

bool Vesk_LinkTraverser_Standard::IsPointUsable(const PathPointNode* pxPoint)
{
    if (!pxPoint)
        return false;
    const Kelto_Navigation::PathPoint& rxPoint = pxPoint->GetValue();
    if (!(rxPoint.m_ucFlags & Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT))
        return true;
    const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(rxPoint.m_usWaypointID);
    return pxWaypoint && (pxWaypoint->GetFlags() & usWAYPOINT_FLAG_BYTE) == 0;
}

bool Vesk_LinkTraverser_Standard::IsLinkUsable(const Kelto_AI_NavConnection* pxConnection)
{
    return pxConnection && (pxConnection->GetFlags() & usLINK_FLAG_BYTE) == 0;
}

void Vesk_LinkTraverser_Standard::ComputeDirection()
{
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    GetBrain()->GetPosition(xOwner, 0);
    m_xDirection = m_xFollowPoint - xOwner;
    m_xDirection.Normalise();
}

void Vesk_LinkTraverser_Standard::ApplyMovement()
{
    Vesk_Brain* pxBrain = GetBrain();
    pxBrain->SetMovementVelocity(m_xDirection, s_xTraverseRequest);
    Kelto_Vector_3 xFacing = m_xDirection;
    const f32 fLength = m_xDirection.Magnitude();
    // A direction of almost no length is passed on as it is, since it has no heading to flatten.
    if (fLength > 0.00001f)
    {
        Kelto_Matrix_3x3 xOrientation;
        xOrientation.SetIdentity();
        pxBrain->GetOrientation(xOrientation);
        Kelto_Vector_3 xUp = xOrientation.GetColumn1();
        xUp.Normalise();
        // Removes the part along the owner's up axis, so the body turns without tilting while
        // velocity and look keep the full slope. With up (0, 1, 0) and direction (0.6, 0.8, 0) the
        // dot product is 0.8, which leaves (0.6, 0, 0); normalising gives (1, 0, 0), scaled back
        // to the original length of 1.
        xFacing = m_xDirection - xUp * m_xDirection.Dot(xUp);
        xFacing.Normalise();
        xFacing *= fLength;
    }
    pxBrain->FaceDirection(xFacing, s_xTraverseRequest);
    pxBrain->SetLookDirection(m_xDirection, s_xTraverseRequest);
}

void Vesk_LinkTraverser_Standard::DebugText(Kelto_Vector_2& rxPosition)
{
    // The zero vector from Reset stands for a path position that has not been worked out yet.
    if (m_xPathPosition.x == 0.0f && m_xPathPosition.y == 0.0f && m_xPathPosition.z == 0.0f)
        return;
    Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 0.5f, 0xFFFFFFFF, 0x1000,
                              "Standard Link Traverser: to path end %f, stuck score %f", (double)m_fBestDistanceToEnd,
                              (double)m_fStuckTime);
    for (const auto& rxLabel : {std::make_pair(m_xPathPosition, "Path Position"),
                                std::make_pair(m_xFollowPoint, "Follow Point")})
    {
        // Works on a copy because the projection overwrites it with screen coordinates; the
        // members stay world positions.
        Kelto_Vector_3 xAt = rxLabel.first;
        if (Kelto_Camera::ProjectToScreen(xAt, true) && xAt.z > 0.0f)
            Kelto_Font_System::Printf(xAt.x, xAt.y, 0.5f, 0xFFFFFFFF, 0x1000, "%s", rxLabel.second);
    }
    rxPosition.y += 0.5f;
}

// ---------------------------------------------------------------------------
// Game scene

Kelto_ServerNode_GS2Node* Vesk_LinkTraverser_GS2::FindNodeOnWaypoint(u16 usWaypointID)
{
    const u32* puGuids = nullptr;
    u32 uCount = 0;
    if (!Kelto_AI_Navigation_System::GetGS2LookupData().GetNodesForWaypoint(usWaypointID, puGuids, uCount) || !puGuids)
        return nullptr;
    // GUIDs that resolve to no node are passed over: if the first of three is not found, the
    // second is tried.
    for (u32 u = 0; u < uCount; ++u)
        if (Kelto_ServerNode_GS2Node* pxNode = Kelto_ServerNode_GS2Node::FindByGUID(puGuids[u]))
            return pxNode;
    return nullptr;
}

bool Vesk_LinkTraverser_GS2::CanTraverse()
{
    // Cleared before any check, so a refusal leaves no node from an earlier query for Start to
    // use.
    m_pxStartGS2Node = nullptr;
    Vesk_Behaviour_Movement* pxMovement = GetMovement();
    if (!pxMovement || !GetBrain())
        return false;
    PathPointNode* pxCurrent = pxMovement->GetCurrentPathPoint();
    if (!pxCurrent)
        return false;
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    GetBrain()->GetPosition(xOwner, 0);
    Kelto_Vector_3 xNearest(0.0f, 0.0f, 0.0f);
    bool bAtEnd = false;
    PathPointNode* pxNearest = pxCurrent;
    Kelto_Navigation::GetNearestPositionOnPath(pxCurrent, xOwner, 0.0f, xNearest, bAtEnd, &pxNearest);
    // Looks at the points from the current one up to the one nearest the owner, so a scene link is
    // found even if the current point lags behind. With the nearest point third in line, the first
    // three are tested, and a link leaving the fourth has to wait until the owner is nearer to it.
    // The current point itself is not moved.
    for (PathPointNode* pxPoint = pxCurrent; pxPoint; pxPoint = pxPoint->GetNext())
    {
        const PathPointNode* pxNext = pxPoint->GetNext();
        if (pxNext && IsPointUsable(pxPoint))
        {
            const u16 usWaypoint = pxPoint->GetValue().m_usWaypointID;
            if (IsLinkUsable(Kelto_AI_Navigation_System::FindConnection(usWaypoint, pxNext->GetValue().m_usWaypointID)))
            {
                m_pxStartGS2Node = FindNodeOnWaypoint(usWaypoint);
                if (m_pxStartGS2Node)
                    return true;
            }
        }
        // Checked after the test above so that the nearest point is still considered.
        if (pxPoint == pxNearest)
            break;
    }
    return false;
}

bool Vesk_LinkTraverser_GS2::IsPointUsable(const PathPointNode* pxPoint)
{
    // Free positions, which the standard traverser accepts, are refused here: a node is found
    // through its waypoint's id.
    if (!pxPoint || !(pxPoint->GetValue().m_ucFlags & Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT))
        return false;
    const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(pxPoint->GetValue().m_usWaypointID);
    return pxWaypoint && (pxWaypoint->GetFlags() & Kelto_AI_NavVertex::FLAG_GAMESCENE) != 0;
}

bool Vesk_LinkTraverser_GS2::IsLinkUsable(const Kelto_AI_NavConnection* pxConnection)
{
    return pxConnection && (pxConnection->GetFlags() & Kelto_AI_NavConnection::FLAG_GS2) != 0;
}

void Vesk_LinkTraverser_GS2::Start()
{
    Vesk_LinkTraverser::Start();
    KELTO_ASSERT(m_pxStartGS2Node, "Start() - We do not have a start GS2 Node. We should not have got this far.");
    Vesk_Behaviour_Movement* pxMovement = GetMovement();
    if (!m_pxStartGS2Node || !pxMovement)
        return;
    // An actor that is already there is kept and gets no second message. Stop removes it, so that
    // a later Start can make one for its own node.
    if (pxMovement->FindChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, false))
        return;
    Vesk_Behaviour* pxActor = pxMovement->CreateChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, nullptr, true);
    // Without a child, Update marks the link as done and moves the route on.
    if (!pxActor)
        return;
    const u32 uNodeGuid = m_pxStartGS2Node->GetGuid();
    // Low byte first whatever the machine's byte order: 0x11223344 is written as 44 33 22 11.
    const u8 aucData[uUSE_NODE_BYTES] = {static_cast<u8>(uNodeGuid), static_cast<u8>(uNodeGuid >> 8),
                                         static_cast<u8>(uNodeGuid >> 16), static_cast<u8>(uNodeGuid >> 24), 0, 0, 0, 0};
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_USE_NODE, uUSE_NODE_BYTES, 0, aucData);
    if (!pxMessage)
        return;
    const u32 uOwner = pxMovement->GetBrain() ? pxMovement->GetBrain()->GetOwnerGUID() : 0;
    pxMessage->SetFromGuid(uOwner);
    pxMessage->SetToGuid(uOwner);
    // Handed straight to the new child instead of being sent through the network, so the message
    // is freed here afterwards.
    pxActor->DoHandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void Vesk_LinkTraverser_GS2::Update(f32)
{
    Vesk_Behaviour_Movement* pxMovement = GetMovement();
    if (!pxMovement)
        return;
    if (const Vesk_Behaviour* pxActor = pxMovement->FindChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, false))
    {
        // Both bits are copied on each update, and failure alone does not end the link: the actor
        // has to be finished as well. One that finished and failed still moves the route on by a
        // point below.
        SetLinkDone(pxActor->IsFinished());
        SetFailed(pxActor->HasFailed());
        if (!IsLinkDone())
            return;
    }
    else
        SetLinkDone(true);
    pxMovement->AdvanceCurrentPathPoint();
}

void Vesk_LinkTraverser_GS2::Stop()
{
    Vesk_Behaviour_Movement* pxMovement = GetMovement();
    if (pxMovement && pxMovement->FindChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, false))
        pxMovement->DestroyChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, true, false);
}

void Vesk_LinkTraverser_GS2::DebugText(Kelto_Vector_2& rxPosition)
{
    Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 0.5f, 0xFFFFFFFF, 0x1000, "GS2 Link Traverser");
    rxPosition.y += 0.5f;
}
