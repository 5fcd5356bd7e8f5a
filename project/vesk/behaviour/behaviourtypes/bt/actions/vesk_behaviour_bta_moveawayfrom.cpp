/*
 * Drives a movement child through a route search and then a walk, until the owner is far enough
 * from a position or the child ends. Activation creates the child, resolves distance and position
 * and starts the search; the per-frame update polls search and walk, while Update plans again when
 * the position has drifted. m_eMoveState records which of the two steps is under way. The distance
 * is kept squared, so the repeated range test needs no root. The child pointer is only a cached
 * one: stopping clears it and a refresh looks it up again.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_moveawayfrom.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/ai/kelto_navigation_functor.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_moveawayfrom.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_bta_movementchild.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_MOVE_AWAY_FROM, Vesk_Behaviour_BTA_MoveAwayFrom, Vesk_BehaviourParams_BTA_MoveAwayFrom)

Vesk_Behaviour_BTA_MoveAwayFrom::Vesk_Behaviour_BTA_MoveAwayFrom(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain),
      m_fDistanceSq(100.0f),
      m_pxMovementChild(nullptr),
      m_xAwayFromPosition(0.0f, 0.0f, 0.0f),
      m_eMoveState(INITIAL)
{
    SetNotifyBrainOnFinish(true);
}

bool Vesk_Behaviour_BTA_MoveAwayFrom::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_MOVE_AWAY_FROM || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

const char* Vesk_Behaviour_BTA_MoveAwayFrom::GetStateName(s32 iState)
{
    switch (iState)
    {
    case INITIAL: return "INITIAL";
    case FINDING_ROUTE: return "FINDING_ROUTE";
    case TRAVERSING_ROUTE: return "TRAVERSING_ROUTE";
    default: return "UNKNOWN";
    }
}

void Vesk_Behaviour_BTA_MoveAwayFrom::Fail()
{
    SetFailed(true);
    SetFinished(true);
}

bool Vesk_Behaviour_BTA_MoveAwayFrom::HasChild()
{
    // Callers use the child straight after a true answer, so a missing one must end the node here
    // rather than be dereferenced there.
    KELTO_ASSERT(m_pxMovementChild, "Child behaviour disappeared, this is bad!\n");
    if (m_pxMovementChild)
        return true;
    Fail();
    return false;
}

bool Vesk_Behaviour_BTA_MoveAwayFrom::Activate()
{
    bool bResult = Vesk_Behaviour_BTA_Base::Activate();
    m_eMoveState = INITIAL;
    // No child is made when the base refuses to start; the null pointer then leads to the common
    // failure exit below.
    m_pxMovementChild = bResult ? Vesk_BTA_Movement::Create(this) : nullptr;
    if (!m_pxMovementChild)
        bResult = false;
    if (bResult)
    {
        const Vesk_BehaviourParams* pxBase = GetParams();
        f32 fDistance = 0.0f;
        if (pxBase && pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_MOVE_AWAY_FROM) &&
            Vesk_BTA_Movement::ResolveFloat(static_cast<const Vesk_BehaviourParams_BTA_MoveAwayFrom*>(pxBase)->m_xDistance,
                                            this, fDistance))
        {
            // Stored squared for IsFarEnough; StartMovingAway takes the root again for the search.
            m_fDistanceSq = fDistance * fDistance;
            bResult = Vesk_BTA_Movement::ResolveVector(
                static_cast<const Vesk_BehaviourParams_BTA_MoveAwayFrom*>(pxBase)->m_xPosition, this, m_xAwayFromPosition);
        }
        else
            bResult = false;
    }
    if (bResult)
        bResult = StartMovingAway(m_xAwayFromPosition);
    // The position was stored a moment ago, so the drift is normally zero and nothing is planned
    // again, but a position that no longer resolves still fails the activation.
    if (bResult)
        bResult = RefreshAwayFromPosition(false);
    if (!bResult)
        Fail();
    // By now a false result has also marked the node failed and finished.
    return bResult;
}

bool Vesk_Behaviour_BTA_MoveAwayFrom::StartMovingAway(const Kelto_Vector_3& xPosition)
{
    if (!HasChild())
        return false;
    m_xAwayFromPosition = xPosition;
    // The search may answer at once or later. A complete one starts the walk in this call, a
    // working one is polled by PerFrameUpdate, and any other status fails the node.
    switch (m_pxMovementChild->AsynchFindPathAwayFrom(m_xAwayFromPosition, std::sqrt(m_fDistanceSq)))
    {
    case Kelto_Navigation::STATUS_COMPLETE:
        if (IsFarEnough())
        {
            // The owner already stands far enough away, so the node finishes without starting the
            // walk.
            m_eMoveState = INITIAL;
            SetFinished(true);
        }
        else
        {
            m_pxMovementChild->StartTraversingRoute();
            m_eMoveState = TRAVERSING_ROUTE;
        }
        return true;
    case Kelto_Navigation::STATUS_WORKING:
        m_eMoveState = FINDING_ROUTE;
        return true;
    default:
        Fail();
        return false;
    }
}

bool Vesk_Behaviour_BTA_MoveAwayFrom::IsFarEnough()
{
    if (!HasChild())
        return false;
    // Without a brain the owner counts as standing at the origin.
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    if (GetBrain())
        GetBrain()->GetPosition(xOwner, 0);
    // The square less one, so that an owner just short of the distance counts as there.
    if ((m_xAwayFromPosition - xOwner).MagnitudeSquared() > m_fDistanceSq - 1.0f)
        return true;
    // The child is still busy and the owner still too near, so there is nothing to decide yet. For
    // a distance of 10 the test above needs a squared distance over 99, which is reached at about
    // 9.95 units.
    if (!m_pxMovementChild->IsFinished() && !m_pxMovementChild->HasFailed())
        return false;
    // The walk stopped short: plan again from where the position is now.
    RefreshAwayFromPosition(true);
    // True here means that the new plan ended the node, by failure or by finishing, and not
    // necessarily that the distance was reached.
    return HasFailed() || IsFinished();
}

// Drift is measured from the position last planned with, not from the last frame, so slow movement
// adds up. From (0, 0, 0), a move to (6, 0, 8) is exactly 10 units and keeps the route; (8, 0, 8)
// is about 11.3 and plans again. bForce skips this test. Parameters of another type change nothing
// and answer true.
bool Vesk_Behaviour_BTA_MoveAwayFrom::RefreshAwayFromPosition(bool bForce)
{
    bool bResult = true;
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (pxBase && pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_MOVE_AWAY_FROM))
    {
        Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
        if (!Vesk_BTA_Movement::ResolveVector(static_cast<const Vesk_BehaviourParams_BTA_MoveAwayFrom*>(pxBase)->m_xPosition,
                                              this, xPosition))
            bResult = false;
        else if (bForce || (xPosition - m_xAwayFromPosition).Magnitude() > fREPLAN_DISTANCE)
            bResult = StartMovingAway(xPosition);
    }
    if (!bResult)
        Fail();
    return bResult;
}

void Vesk_Behaviour_BTA_MoveAwayFrom::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    // A node that ended waits for its parent to stop it.
    if (IsFinished() || !HasChild())
        return;
    if (IsFarEnough())
    {
        // A forced restart inside the test may have failed the node already.
        m_pxMovementChild->StopTraversingRoute();
        // The failed flag is left alone, so a node that failed during the test stays failed.
        SetFinished(true);
        return;
    }
    switch (m_eMoveState)
    {
    case FINDING_ROUTE:
    {
        // While the search is still working neither branch is taken, and the next frame asks
        // again.
        const u32 uStatus = m_pxMovementChild->GetSearchStatus();
        if (uStatus == Kelto_Navigation::STATUS_COMPLETE)
        {
            m_pxMovementChild->StartTraversingRoute();
            m_eMoveState = TRAVERSING_ROUTE;
        }
        else if (uStatus == Kelto_Navigation::STATUS_FAILED)
            Fail();
        break;
    }
    case TRAVERSING_ROUTE:
        SetFailed(m_pxMovementChild->HasFailed());
        // A failed walk finishes the node too; otherwise its parent would go on waiting for it.
        SetFinished(m_pxMovementChild->HasFailed() || m_pxMovementChild->IsFinished());
        break;
    default:
        // Reached in state INITIAL, as after OnRefresh. The plan is forced because the stored
        // position may well lie within the replan distance, and then no route would be asked for.
        RefreshAwayFromPosition(true);
        break;
    }
}

void Vesk_Behaviour_BTA_MoveAwayFrom::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::Update(fSeconds);
    // A finished node must not plan again, or its child could start walking before the parent
    // stops the node.
    if (!IsFinished())
        RefreshAwayFromPosition(false);
}

bool Vesk_Behaviour_BTA_MoveAwayFrom::OnStop()
{
    // The child is destroyed before the pointer to it is cleared. m_fDistanceSq keeps its value
    // until an activation resolves a new one.
    Vesk_BTA_Movement::Destroy(this);
    m_pxMovementChild = nullptr;
    m_xAwayFromPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_eMoveState = INITIAL;
    return Vesk_Behaviour_BTA_Base::OnStop();
}

void Vesk_Behaviour_BTA_MoveAwayFrom::OnRefresh()
{
    Vesk_Behaviour_BTA_Base::OnRefresh();
    // The state is not saved: the next update plans a new route.
    m_eMoveState = INITIAL;
    // The pointer is not part of the stream, so it has to be found again; if there is no child,
    // HasChild fails the node at the next frame update.
    m_pxMovementChild = Vesk_BTA_Movement::Find(this);
}

bool Vesk_Behaviour_BTA_MoveAwayFrom::GetDebugText(Kelto_String& rsText)
{
    char acLine[256];
    std::snprintf(acLine, sizeof(acLine), "A: %s: %s %0.2f %0.2f %0.2f", GetName(), GetStateName(m_eMoveState),
                  m_xAwayFromPosition.x, m_xAwayFromPosition.y, m_xAwayFromPosition.z);
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTA_MoveAwayFrom::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_MoveAwayFrom", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 streams get the flag that the constructor sets, after the base has read its data
    // so that this value is the one that stays.
    if (uVersion == 0)
        SetNotifyBrainOnFinish(true);
    // This is the squared distance, as the writer stores it: a distance of 10 is read as 100.
    xStream >> m_fDistanceSq;
    xStream >> m_xAwayFromPosition;
    return true;
}

void Vesk_Behaviour_BTA_MoveAwayFrom::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_fDistanceSq;
    xStream << m_xAwayFromPosition;
}
