/*
 * Plans a path through tactical nodes into the route object held by the brain, then moves an index
 * along it. Both actions do all their work in Activate and mark themselves finished there. The
 * failed flag carries the outcome, while the return value only passes on whether the base class
 * started. The two share no members and meet only through the brain's route, so a successful
 * create has to come before the increments that step through it.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_tacticalroute.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_tacticalroute.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/core/talmor_tacticalnavigation.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE, Talmor_Behaviour_BTA_CreateTacticalRoute)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_INCREMENT_TACTICAL_ROUTE_INDEX,
                                   Talmor_Behaviour_BTA_IncrementTacticalRouteIndex)

namespace
{
// PlanRoute gives up when either end of the route holds this value, so a real node must not use it
// as its identifier.
const u32 uNO_NODE = 999;

Kelto_Vector_3 TacticalUnit(const Kelto_Vector_3& xVector)
{
    Kelto_Vector_3 xUnit = xVector;
    xUnit.Normalise();
    return xUnit;
}

// The order of the arguments sets the sign: swapping them turns the result round. For example, (0,
// 0, 10) with (0, -1, 0) gives (10, 0, 0).
Kelto_Vector_3 TacticalCross(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB)
{
    return Kelto_Vector_3(xA.y * xB.z - xA.z * xB.y, xA.z * xB.x - xA.x * xB.z, xA.x * xB.y - xA.y * xB.x);
}
} // namespace

// ---------------------------------------------------------------- Create Tactical Route

Talmor_Behaviour_BTA_CreateTacticalRoute::Talmor_Behaviour_BTA_CreateTacticalRoute(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE, pxBrain), m_pxProjectBrain(pxBrain),
      m_xDestination(0.0f, 0.0f, 0.0f), m_xStartPosition(0.0f, 0.0f, 0.0f), m_iRouteType(0)
{
}

bool Talmor_Behaviour_BTA_CreateTacticalRoute::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_CreateTacticalRoute::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    bool bOk = bStarted;
    const Vesk_BehaviourParams* pxBase = GetParams();
    // The type test has to come before the static_cast. Without matching params the members keep
    // their present values and planning goes ahead with those.
    if (bOk && pxBase && pxBase->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE))
    {
        const Talmor_BehaviourParams_BTA_CreateTacticalRoute& xParams =
            *static_cast<const Talmor_BehaviourParams_BTA_CreateTacticalRoute*>(pxBase);
        // The destination is only fetched once the start position has been resolved.
        bOk = xParams.m_xStartPosition.GetValueAs(this, m_xStartPosition) &&
              xParams.m_xDestination.GetValueAs(this, m_xDestination);
        m_iRouteType = xParams.m_iRouteType;
        // PlanRoute treats every type other than flanking as direct, so an unknown value has to be
        // turned down here.
        if (m_iRouteType != TALMOR_AI_ROUTE_DIRECT && m_iRouteType != TALMOR_AI_ROUTE_FLANKING)
            bOk = false;
    }
    // When an input has failed, planning is skipped and the brain's earlier route stays untouched.
    if (bOk)
        bOk = PlanRoute();
    SetFailed(!bOk);
    SetFinished(true);
    return bStarted;
}

bool Talmor_Behaviour_BTA_CreateTacticalRoute::PlanRoute()
{
    Talmor_TacticalRoute& rxRoute = m_pxProjectBrain->GetTacticalRoute();
    const Kelto_Vector_3& xA = m_xStartPosition;
    const Kelto_Vector_3& xB = m_xDestination;
    Kelto_Vector_3 xFromStart;
    Kelto_Vector_3 xFromEnd;
    if (m_iRouteType == TALMOR_AI_ROUTE_FLANKING)
    {
        // Square to the line between the two ends, on opposite sides; the flank is a coin toss.
        const Kelto_Vector_3 xDown(0.0f, -1.0f, 0.0f);
        // Crossing with a vertical vector gives a result with no height, so the flank directions
        // are level even when the ends differ in height. From (0, 0, 0) to (0, 0, 10) the start
        // searches along (1, 0, 0) and the end along (-1, 0, 0).
        xFromStart = TacticalUnit(TacticalCross(xB - xA, xDown));
        xFromEnd = TacticalUnit(TacticalCross(xA - xB, xDown));
        // Both directions are turned together, otherwise the two ends would search on the same
        // side.
        if (Kelto_Random::GetFloat() > 0.5f)
        {
            xFromStart = xFromStart * -1.0f;
            xFromEnd = xFromEnd * -1.0f;
        }
    }
    else
    {
        xFromStart = TacticalUnit(xB - xA);
        xFromEnd = TacticalUnit(xA - xB);
    }
    // The choices go straight into the brain's route, and the early returns below do not reset it.
    // After a false result the route's contents should not be relied on.
    Talmor_TacticalNavigation::ChooseStartNode(rxRoute, xA, xFromStart);
    Talmor_TacticalNavigation::ChooseEndNode(rxRoute.m_uEndNode, xB, xFromEnd);
    if (rxRoute.m_uStartNode == uNO_NODE || rxRoute.m_uEndNode == uNO_NODE)
        return false;
    // A first node past the destination would send the soldier away before it comes back.
    const Talmor_ServerEntity_TacticalNode* pxStart = Talmor_TacticalNavigation::FindNode(rxRoute.m_uStartNode);
    // Squared lengths give the same ordering without a square root. With the destination 10 units
    // away the limit is 100: a node 12 away (144) is rejected, one exactly 10 away is accepted.
    // Only distance counts, so a near node behind the start passes too.
    if (!pxStart || (pxStart->GetPosition() - xA).MagnitudeSquared() > (xB - xA).MagnitudeSquared())
        return false;
    if (Talmor_TacticalNavigation::CreateRoute(rxRoute, xA, xB, static_cast<u32>(m_iRouteType)))
    {
        // Increments may have moved the index along an earlier route, so a new one has to begin
        // again at its first node.
        rxRoute.m_uCurrentIndex = 0;
        return true;
    }
    rxRoute.Reset();
    return false;
}

bool Talmor_Behaviour_BTA_CreateTacticalRoute::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: Create Tactical Route";
    return true;
}

bool Talmor_Behaviour_BTA_CreateTacticalRoute::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_CreateTacticalRoute") ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // These reads must keep the order of the writes in WriteToChunkStream: version, base data,
    // destination, start position, route type.
    xStream >> m_xDestination.x >> m_xDestination.y >> m_xDestination.z;
    xStream >> m_xStartPosition.x >> m_xStartPosition.y >> m_xStartPosition.z;
    xStream >> m_iRouteType;
    return true;
}

void Talmor_Behaviour_BTA_CreateTacticalRoute::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    // Only the action's own inputs are saved here; the planned route belongs to the brain and is
    // not written.
    xStream << m_xDestination.x << m_xDestination.y << m_xDestination.z;
    xStream << m_xStartPosition.x << m_xStartPosition.y << m_xStartPosition.z;
    xStream << m_iRouteType;
}

// ---------------------------------------------------------------- Increment Tactical Route Index

Talmor_Behaviour_BTA_IncrementTacticalRouteIndex::Talmor_Behaviour_BTA_IncrementTacticalRouteIndex(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_INCREMENT_TACTICAL_ROUTE_INDEX, pxBrain), m_pxProjectBrain(pxBrain)
{
}

bool Talmor_Behaviour_BTA_IncrementTacticalRouteIndex::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_INCREMENT_TACTICAL_ROUTE_INDEX || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_IncrementTacticalRouteIndex::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    Talmor_TacticalRoute& rxRoute = m_pxProjectBrain->GetTacticalRoute();
    // Past the end the index keeps counting: the route stays used up until it is planned again.
    ++rxRoute.m_uCurrentIndex;
    // With three nodes, steps from 0 to 1 and 1 to 2 succeed and the step to 3 fails. An empty
    // route fails on the first step. The index moves even when the base class did not start.
    SetFailed(!bStarted || rxRoute.m_uCurrentIndex >= rxRoute.m_uNumNodes);
    SetFinished(true);
    return bStarted;
}

bool Talmor_Behaviour_BTA_IncrementTacticalRouteIndex::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: Increment Tactical Route Index";
    return true;
}

bool Talmor_Behaviour_BTA_IncrementTacticalRouteIndex::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_IncrementTacticalRouteIndex") &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTA_IncrementTacticalRouteIndex::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version goes ahead of the base data because the reader checks it first; this action adds
    // no fields of its own.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
