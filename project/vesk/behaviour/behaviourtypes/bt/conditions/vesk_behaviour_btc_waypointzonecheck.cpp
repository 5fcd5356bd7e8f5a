/*
 * Tests whether two positions, resolved from the params at each test, have nearest waypoints with
 * the same group ID. DoTest resolves both positions, then updates the stored waypoint of A and
 * then of B, and compares the two graph vertices last; a step that fails makes the answer false.
 * The stored IDs are the result of one test and the starting hint of the next, so they are saved
 * with the node.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_waypointzonecheck.h"

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_waypointzonecheck.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_WAYPOINT_ZONE_CHECK, Vesk_Behaviour_BTC_WaypointZoneCheck,
                      Vesk_BehaviourParams_BTC_WaypointZoneCheck)

namespace
{
// The stored waypoint, or a neighbour relatively nearer, else a fresh search.
bool WaypointZoneUpdate(Vesk_Brain* pxBrain, const Kelto_Vector_3& xPosition, u32& ruWaypoint)
{
    // A stored id too wide for a waypoint names none.
    u16 usWaypoint = ruWaypoint > 0xFFFFu ? static_cast<u16>(Vesk_Behaviour_BTC_WaypointZoneCheck::uNO_WAYPOINT)
                                          : static_cast<u16>(ruWaypoint);
    Kelto_AI_Navigation_System::UpdateNearestWaypointID(xPosition, usWaypoint, pxBrain->GetPathSearchParameters());
    // Stored even when nothing was found: uNO_WAYPOINT then makes the next test search afresh.
    ruWaypoint = usWaypoint;
    return ruWaypoint != Vesk_Behaviour_BTC_WaypointZoneCheck::uNO_WAYPOINT;
}
} // namespace

bool Vesk_Behaviour_BTC_WaypointZoneCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_WAYPOINT_ZONE_CHECK || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_WaypointZoneCheck::DoTest(s32)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_WAYPOINT_ZONE_CHECK))
        return false;
    const Vesk_BehaviourParams_BTC_WaypointZoneCheck& xParams =
        *static_cast<const Vesk_BehaviourParams_BTC_WaypointZoneCheck*>(pxBase);
    Vesk_Brain* pxBrain = GetBrain();
    Kelto_Any_Type xAAny, xBAny;
    Kelto_Vector_3 xA, xB;
    // Both positions must resolve before either stored waypoint is touched, so a failed read
    // leaves the hints as they were.
    if (!pxBrain || !xParams.m_xPositionA.GetValue(this, xAAny, Kelto_Any_Type()) || !xAAny.GetValue(xA) ||
        !xParams.m_xPositionB.GetValue(this, xBAny, Kelto_Any_Type()) || !xBAny.GetValue(xB))
        return false;
    // The || stops at A: when A has no waypoint, B's stored ID is not updated in this test.
    if (!WaypointZoneUpdate(pxBrain, xA, m_uWaypointA) || !WaypointZoneUpdate(pxBrain, xB, m_uWaypointB))
        return false;
    const Kelto_AI_NavVertex* pxA = Kelto_AI_Navigation_System::GetWaypoint(static_cast<u16>(m_uWaypointA));
    const Kelto_AI_NavVertex* pxB = Kelto_AI_Navigation_System::GetWaypoint(static_cast<u16>(m_uWaypointB));
    // Both pointers are tested before the group IDs are read, so an ID without a vertex gives
    // false.
    return pxA && pxB && pxA->GetGroupID() == pxB->GetGroupID();
}

bool Vesk_Behaviour_BTC_WaypointZoneCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_WaypointZoneCheck", uVersion) ||
        !Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 chunks hold no waypoints; a freshly built node then keeps uNO_WAYPOINT for both.
    if (uVersion >= 1)
        xStream >> m_uWaypointA >> m_uWaypointB;
    return true;
}

void Vesk_Behaviour_BTC_WaypointZoneCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
    xStream << m_uWaypointA << m_uWaypointB;
}
