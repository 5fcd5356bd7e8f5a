/*
 * Resolves a destination, moves it to a random spot when the maximum radius is positive, and hands
 * it to a movement child that searches for a route and walks it. The destination must be final
 * before StartPathFind runs, since the search is given m_xDestination as it stands. A completed
 * search, at once or in a later frame, moves the state to TRAVERSING_ROUTE, and from then on the
 * frame update copies the child's result into the node. The child is not kept in a field but
 * looked up where it is needed, so there is no pointer to restore after loading.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_moveto.h"

#include <cstdio>

#include "kelto/independent/ai/kelto_navigation_functor.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_moveto.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_bta_movementchild.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_MOVE_TO, Vesk_Behaviour_BTA_MoveTo, Vesk_BehaviourParams_BTA_MoveTo)

Vesk_Behaviour_BTA_MoveTo::Vesk_Behaviour_BTA_MoveTo(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain),
      m_eMoveState(INITIAL),
      m_xDestination(0.0f, 0.0f, 0.0f),
      m_fMinRandomRadius(0.0f),
      m_fMaxRandomRadius(0.0f)
{
    SetNotifyBrainOnFinish(true);
}

bool Vesk_Behaviour_BTA_MoveTo::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_MOVE_TO || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

const char* Vesk_Behaviour_BTA_MoveTo::GetStateName(s32 iState)
{
    switch (iState)
    {
    case INITIAL: return "INITIAL";
    case FINDING_ROUTE: return "FINDING_ROUTE";
    case TRAVERSING_ROUTE: return "TRAVERSING_ROUTE";
    default: return "UNKNOWN";
    }
}

void Vesk_Behaviour_BTA_MoveTo::Fail()
{
    SetFailed(true);
    SetFinished(true);
}

bool Vesk_Behaviour_BTA_MoveTo::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    f32 fArrival = fDEFAULT_ARRIVAL_RANGE;
    bool bResult = false;
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (pxBase && pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_MOVE_TO))
    {
        const Vesk_BehaviourParams_BTA_MoveTo& xParams = *static_cast<const Vesk_BehaviourParams_BTA_MoveTo*>(pxBase);
        // Each one is tried, so that every value that resolves is taken.
        bResult = Vesk_BTA_Movement::ResolveVector(xParams.m_xPosition, this, m_xDestination);
        // The call stands left of the && on purpose: with bResult first, one failure would skip
        // the remaining lookups.
        bResult = Vesk_BTA_Movement::ResolveFloat(xParams.m_xMinRandomRadius, this, m_fMinRandomRadius) && bResult;
        bResult = Vesk_BTA_Movement::ResolveFloat(xParams.m_xMaxRandomRadius, this, m_fMaxRandomRadius) && bResult;
        bResult = Vesk_BTA_Movement::ResolveFloat(xParams.m_xArrivalRange, this, fArrival) && bResult;
    }
    if (bResult)
    {
        // Done once per activation, so the chosen spot stays put during the walk. m_xDestination
        // has just been resolved anew, so offsets from earlier activations do not add up.
        RandomiseDestination();
        bool bOtherClass = false;
        Vesk_Behaviour_Movement* pxMovement = Vesk_BTA_Movement::Create(this, &bOtherClass);
        if (!pxMovement)
        {
            // A type-5 child that is no movement cannot walk: the node can never succeed.
            if (bOtherClass)
                Fail();
            // In the other case of a missing child the node is left neither failed nor finished,
            // and only the answer tells the caller.
            return false;
        }
        // Set before the search starts, so that the child has the tolerance from the beginning of
        // its route.
        pxMovement->SetArrivalTolerance(fArrival);
        // The outcome is reported through the node's flags and not as a result: a search refused
        // at once marks the node failed and finished, while this method still answers true.
        StartPathFind();
    }
    return bResult;
}

void Vesk_Behaviour_BTA_MoveTo::RandomiseDestination()
{
    // A maximum of zero or less turns the random offset off, whatever the minimum is, and draws no
    // random numbers.
    if (m_fMaxRandomRadius <= 0.0f)
        return;
    // The radius is drawn before the angle.
    const f32 fRadius = Kelto_Random::GetFloatInRange(m_fMinRandomRadius, m_fMaxRandomRadius);
    // The range covers the full circle. Swapping the two draws would give other spots for the same
    // random sequence.
    const f32 fAngle = Kelto_Random::GetFloatInRange(-Kelto_Maths::Pi, Kelto_Maths::Pi);
    Kelto_Quat xRotation;
    xRotation.FromAxisAngle(fAngle, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    // The offset is turned about the vertical axis, so the height stays the same. With radius 3
    // and angle 0, a destination of (10, 0, 5) becomes (10, 0, 8).
    m_xDestination += xRotation.RotateVector(Kelto_Vector_3(0.0f, 0.0f, fRadius));
}

void Vesk_Behaviour_BTA_MoveTo::StartPathFind()
{
    Vesk_Behaviour_Movement* pxMovement = Vesk_BTA_Movement::Find(this);
    if (!pxMovement)
    {
        Fail();
        return;
    }
    // A complete search starts the walk in this call, a working one leaves the polling to
    // PerFrameUpdate, and any other status fails the node.
    switch (pxMovement->AsynchFindPathTo(m_xDestination))
    {
    case Kelto_Navigation::STATUS_COMPLETE:
        pxMovement->StartTraversingRoute();
        m_eMoveState = TRAVERSING_ROUTE;
        break;
    case Kelto_Navigation::STATUS_WORKING:
        m_eMoveState = FINDING_ROUTE;
        break;
    default:
        Fail();
        break;
    }
}

void Vesk_Behaviour_BTA_MoveTo::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    Vesk_Behaviour_Movement* pxMovement = Vesk_BTA_Movement::Find(this);
    if (!pxMovement)
    {
        Fail();
        return;
    }
    // Keeps a node that has ended from polling the child or changing its result while it waits to
    // be stopped.
    if (IsFinished())
        return;
    switch (m_eMoveState)
    {
    case FINDING_ROUTE:
    {
        // A search still at work matches neither test below, so the state stays and the next frame
        // asks again.
        const u32 uStatus = pxMovement->GetSearchStatus();
        if (uStatus == Kelto_Navigation::STATUS_COMPLETE)
        {
            pxMovement->StartTraversingRoute();
            m_eMoveState = TRAVERSING_ROUTE;
        }
        else if (uStatus == Kelto_Navigation::STATUS_FAILED)
            Fail();
        break;
    }
    case TRAVERSING_ROUTE:
        // The node ends with the walk's result.
        SetFailed(pxMovement->HasFailed());
        // Failure counts as an end as well, so the parent sees the node finish whichever way the
        // walk went.
        SetFinished(pxMovement->HasFailed() || pxMovement->IsFinished());
        break;
    default:
        // StartPathFind either leaves INITIAL or fails the node, and a failed node has returned
        // above, so a started node does not get here through it.
        KELTO_ASSERT(false, "PerFrameUpdate() - invalid state INITIAL.");
        break;
    }
}

bool Vesk_Behaviour_BTA_MoveTo::OnStop()
{
    Vesk_BTA_Movement::Destroy(this);
    // The next activation begins from INITIAL again. Destination and radii keep their old values
    // until that activation resolves new ones.
    m_eMoveState = INITIAL;
    return Vesk_Behaviour_BTA_Base::OnStop();
}

bool Vesk_Behaviour_BTA_MoveTo::GetDebugText(Kelto_String& rsText)
{
    char acLine[256];
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    f32 fArrival = 0.0f;
    const Vesk_BehaviourParams* pxBase = GetParams();
    // The position is resolved again from the parameters, so the text shows the centre of the ring
    // and not the random spot in m_xDestination that the owner walks to.
    const bool bResolved = pxBase && pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_MOVE_TO) &&
                           Vesk_BTA_Movement::ResolveVector(
                               static_cast<const Vesk_BehaviourParams_BTA_MoveTo*>(pxBase)->m_xPosition, this, xPosition) &&
                           Vesk_BTA_Movement::ResolveFloat(
                               static_cast<const Vesk_BehaviourParams_BTA_MoveTo*>(pxBase)->m_xArrivalRange, this, fArrival);
    if (bResolved)
        std::snprintf(acLine, sizeof(acLine), "A: %s: %s ( %0.2f, %0.2f, %0.2f ), %0.2f", GetName(),
                      GetStateName(m_eMoveState), xPosition.x, xPosition.y, xPosition.z, fArrival);
    else
        std::snprintf(acLine, sizeof(acLine), "A: %s: %s error resolving position and/or arrival range", GetName(),
                      GetStateName(m_eMoveState));
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTA_MoveTo::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_MoveTo", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Older streams get the flag that the constructor sets; it is applied after the base's data so
    // that this value is the one that stays.
    if (uVersion < 6)
        SetNotifyBrainOnFinish(true);
    if (uVersion < 4)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_BTA_MoveTo::ReadFromChunkStream - this version is only handled in tools (%u)",
                      uVersion);
        // Only the version and the base's data have been read at this point; the fields of this
        // class keep the values they had.
        return true;
    }
    // Version 4 holds no state, so m_eMoveState keeps its present value and the stream goes
    // straight on to the destination.
    if (uVersion >= 5)
        xStream >> m_eMoveState;
    xStream >> m_xDestination;
    xStream >> m_fMinRandomRadius;
    xStream >> m_fMaxRandomRadius;
    return true;
}

void Vesk_Behaviour_BTA_MoveTo::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    // The state comes first because the reader takes it before the destination. A change of order
    // or fields needs a higher version and a matching branch in ReadFromChunkStream.
    xStream << m_eMoveState;
    xStream << m_xDestination;
    xStream << m_fMinRandomRadius;
    xStream << m_fMaxRandomRadius;
}
