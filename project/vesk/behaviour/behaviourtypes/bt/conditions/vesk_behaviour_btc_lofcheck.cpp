/*
 * Maps two positions to their nearest waypoints and looks the answer up in precomputed data,
 * without casting a ray. DoTest first needs valid data, then the parameters, the positions and the
 * waypoints, and anything missing on the way gives a plain false without marking the node failed.
 * A flag in the parameters then selects between a clear distance in one direction and a lookup for
 * the pair of waypoints.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_lofcheck.h"

#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_params.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_lofcheck.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_LOF_CHECK, Vesk_Behaviour_BTC_LOFCheck, Vesk_BehaviourParams_BTC_LOFCheck)

bool Vesk_Behaviour_BTC_LOFCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_LOF_CHECK || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_LOFCheck::DoTest(s32)
{
    // Without a level's data loaded there is no line of fire to answer from.
    const Kelto_AI_LOFData* pxData = Kelto_AI_LOFData::GetInstance();
    if (!pxData || !pxData->IsValid())
        return false;
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_LOF_CHECK))
        return false;
    const Vesk_BehaviourParams_BTC_LOFCheck& xParams = *static_cast<const Vesk_BehaviourParams_BTC_LOFCheck*>(pxBase);
    Kelto_Any_Type xFromAny, xToAny, xSingleAny;
    Kelto_Vector_3 xFrom, xTo;
    // Each position passes two steps, resolving the parameter and then reading it as a vector. The
    // chain stops at the first step that fails.
    if (!xParams.m_xFrom.GetValue(this, xFromAny, Kelto_Any_Type()) || !xFromAny.GetValue(xFrom) ||
        !xParams.m_xTo.GetValue(this, xToAny, Kelto_Any_Type()) || !xToAny.GetValue(xTo))
        return false;
    // The data was made for the whole graph, so the navigation's own defaults find its
    // waypoints, not the brain's.
    const Kelto_AI_NavVertex* pxFrom =
        Kelto_AI_Navigation_System::GetNearestWaypoint(xFrom, Kelto_Navigation::s_xDefaultTestParams);
    const Kelto_AI_NavVertex* pxTo =
        Kelto_AI_Navigation_System::GetNearestWaypoint(xTo, Kelto_Navigation::s_xDefaultTestParams);
    // Both waypoints are required in either mode, although the single waypoint test goes on to use
    // just the first.
    if (!pxFrom || !pxTo)
        return false;
    bool bSingle = false;
    // The flag has no fallback: if it does not resolve to a bool the test is false, and neither
    // mode is assumed.
    if (!xParams.m_xSingleWaypointTest.GetValue(this, xSingleAny, Kelto_Any_Type()) || !xSingleAny.GetValue(bSingle))
        return false;
    const u16 usFrom = Kelto_AI_Navigation_System::GetWaypointID(pxFrom);
    if (bSingle)
    {
        // Direction and distance come from the positions themselves, while the clear distance is
        // looked up at the first position's waypoint.
        const Kelto_Vector_3 xOffset = xTo - xFrom;
        const f32 fClear =
            pxData->GetSecondSetValueBySector(usFrom, Kelto_AI_LOFData::GetSectorOfDirection(xOffset));
        // Strictly less: with a clear distance of 12 a target 10 away passes, and one exactly 12
        // away does not.
        return xOffset.Magnitude() < fClear;
    }
    // The data answers whether the line is blocked, hence the negation. The start waypoint goes
    // first and the target second.
    return !pxData->IsLineOfFireBlocked(usFrom, Kelto_AI_Navigation_System::GetWaypointID(pxTo));
}

bool Vesk_Behaviour_BTC_LOFCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_LOFCheck", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_LOFCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The test keeps no state between calls, so nothing beyond the version and the base block
    // needs saving.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
