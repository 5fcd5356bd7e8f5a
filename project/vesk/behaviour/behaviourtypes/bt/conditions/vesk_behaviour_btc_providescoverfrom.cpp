/*
 * Asks a cover point whether it gives cover from a threat position. DoTest resolves the point and
 * the position from the parameters, finds the node by its GUID, and leaves the actual judgement to
 * that node.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_providescoverfrom.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_providescoverfrom.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_PROVIDES_COVER_FROM, Vesk_Behaviour_BTC_ProvidesCoverFrom,
                      Vesk_BehaviourParams_BTC_ProvidesCoverFrom)

bool Vesk_Behaviour_BTC_ProvidesCoverFrom::IsBaseOrDerivativeOf(u32 uType) const
{
    // Matches its own type first and then defers to the base class, so a check for a broader type
    // can also succeed before a downcast.
    return uType == VESK_BT_TYPE_BTC_PROVIDES_COVER_FROM || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_ProvidesCoverFrom::DoTest(s32)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_PROVIDES_COVER_FROM))
        return false;
    const Vesk_BehaviourParams_BTC_ProvidesCoverFrom& xParams =
        *static_cast<const Vesk_BehaviourParams_BTC_ProvidesCoverFrom*>(pxBase);
    Kelto_Any_Type xPointAny, xThreatAny;
    Kelto_Any_Object xPoint;
    Kelto_Vector_3 xThreat;
    // The chain stops at the first failure, so the position is evaluated only once the cover point
    // has resolved to an object. A false result can therefore mean an unresolved parameter as well
    // as a lack of cover.
    if (!xParams.m_xCoverpoint.GetValue(this, xPointAny, Kelto_Any_Type()) || !xPointAny.GetValue(xPoint) ||
        !xParams.m_xThreatPosition.GetValue(this, xThreatAny, Kelto_Any_Type()) || !xThreatAny.GetValue(xThreat))
        return false;
    Kelto_ServerNode_Coverpoint* pxNode = Kelto_ServerNode_Coverpoint::FindCoverpoint(xPoint.m_uGuid);
    // The state is checked on each test, so a point disabled since the last one now gives false.
    if (!pxNode || !pxNode->IsEnabled() || !pxNode->IsActive())
        return false;
    // The flag selects which question is put to the node: cover alone, or cover together with
    // sight of the position.
    return xParams.m_bAndCanSeePosition ? pxNode->ProvidesCoverFromAndCanSeePosition(xThreat)
                                        : pxNode->ProvidesCoverFrom(xThreat);
}

bool Vesk_Behaviour_BTC_ProvidesCoverFrom::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_ProvidesCoverFrom", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_ProvidesCoverFrom::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
