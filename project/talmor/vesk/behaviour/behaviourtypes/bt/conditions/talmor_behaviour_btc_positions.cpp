/*
 * Holds two position conditions that can also hand a value back to the tree. The first looks for
 * the emerge point of a cover point nearest to a position and gives the animation for returning
 * from it. The second borrows a path search from the brain, runs it to its end within the test and
 * stores the position found. The borrowed search must go back to the brain on every path, which is
 * why DoTest wraps Search.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/conditions/talmor_behaviour_btc_positions.h"

#include "kelto/independent/ai/kelto_navigation_functor.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "project/talmor/game/independent/ai/talmor_navigation_searches.h"
#include "project/talmor/game/independent/ai/talmor_navigation_types.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_positions.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_positions.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTC_IS_AT_EMERGE_POINT, Talmor_Behaviour_BTC_IsAtEmergePoint)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTC_CAN_CHOOSE_POSITION, Talmor_Behaviour_BTC_CanChoosePosition)

namespace
{
// Shared by both conditions, which expect version 0. The base's reader is called by its qualified
// name because a virtual call would land in the override that called this helper and recurse
// without end.
bool ReadConditionHead(Kelto_Chunk_Stream& xStream, const char* szClass, Vesk_Behaviour_BTC_Base& rxCondition)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, 0, szClass) && rxCondition.Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}
} // namespace

// ---------------------------------------------------------------- Is At Emerge Point

Talmor_Behaviour_BTC_IsAtEmergePoint::Talmor_Behaviour_BTC_IsAtEmergePoint(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTC_Base(TALMOR_BT_TYPE_BTC_IS_AT_EMERGE_POINT, pxBrain)
{
}

bool Talmor_Behaviour_BTC_IsAtEmergePoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTC_IS_AT_EMERGE_POINT || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTC_IsAtEmergePoint::DoTest(s32 iReason)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTC_IS_AT_EMERGE_POINT))
        return false;
    const Talmor_BehaviourParams_BTC_IsAtEmergePoint& xParams =
        *static_cast<const Talmor_BehaviourParams_BTC_IsAtEmergePoint*>(pxBase);
    Kelto_Any_Object xCover;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    f32 fDistance = 0.0f;
    // All three inputs are required; one that cannot be read makes the test false.
    if (!xParams.m_xCoverPoint.GetValueAs(this, xCover) || !xParams.m_xPosition.GetValueAs(this, xPosition) ||
        !xParams.m_xDistance.GetValueAs(this, fDistance))
        return false;
    Kelto_ServerNode_Coverpoint* pxCover = Kelto_ServerNode_Coverpoint::FindCoverpoint(xCover.m_uGuid);
    if (!pxCover)
        return false;
    // Distances are compared squared, and the limit doubles as the first best value. With a
    // distance of 2 it starts at 4: a point 1.5 away (2.25) is taken, then one 1 away (1) replaces
    // it. The comparison is strict, so a point exactly 2 away does not count, a distance of 0
    // finds nothing, and the earlier of two equal points is kept.
    f32 fNearest = fDistance * fDistance;
    bool bFound = false;
    Kelto_Vector_3 xEmerge(0.0f, 0.0f, 0.0f);
    for (u32 u = 0; u < pxCover->GetNumEmergePoints(); ++u)
    {
        const Kelto_Vector_3 xPoint = pxCover->GetEmergePointPosition(u);
        const f32 fSquared = (xPoint - xPosition).MagnitudeSquared();
        if (fSquared < fNearest)
        {
            fNearest = fSquared;
            xEmerge = xPoint;
            bFound = true;
        }
    }
    // Also the way out for a cover point with no emerge points, since the loop then never runs.
    if (!bFound)
        return false;
    u32 uEmerge = 0;
    u32 uReturn = 0;
    // A plain evaluation must leave the tree's values alone, so the animation is written only for
    // other reasons. If no animations are found for the point, the output keeps its old value and
    // the condition is still true.
    if (iReason != VESK_TEST_REASON_EVALUATE && Talmor_GetCoverAnimations(*pxCover, xEmerge, uEmerge, uReturn))
        xParams.m_xReturnAnimation.SetValue(this, Kelto_Any_Type(Kelto_Any_HashID(uReturn, uTALMOR_ANIMATION_HASH_TYPE)),
                                            Kelto_Any_Type());
    return true;
}

bool Talmor_Behaviour_BTC_IsAtEmergePoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadConditionHead(xStream, "Talmor_Behaviour_BTC_IsAtEmergePoint", *this);
}

void Talmor_Behaviour_BTC_IsAtEmergePoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------- Can Choose Position

Talmor_Behaviour_BTC_CanChoosePosition::Talmor_Behaviour_BTC_CanChoosePosition(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTC_Base(TALMOR_BT_TYPE_BTC_CAN_CHOOSE_POSITION, pxBrain), m_pxFunctor(nullptr)
{
}

Talmor_Behaviour_BTC_CanChoosePosition::~Talmor_Behaviour_BTC_CanChoosePosition() { ReleaseFunctor(); }

bool Talmor_Behaviour_BTC_CanChoosePosition::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTC_CAN_CHOOSE_POSITION || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

// Can be called repeatedly: the pointer is cleared after the first release, so a search is not
// handed back twice. Without a brain there is nobody to return it to, and the pointer is just
// dropped.
void Talmor_Behaviour_BTC_CanChoosePosition::ReleaseFunctor()
{
    if (m_pxFunctor && GetBrain())
        GetBrain()->ReleasePathSearch(m_pxFunctor);
    m_pxFunctor = nullptr;
}

bool Talmor_Behaviour_BTC_CanChoosePosition::DoTest(s32)
{
    // Search has many early exits, some after the functor was acquired. Releasing here covers them
    // all, and the result has already been written to the parameters by then.
    const bool bFound = Search();
    ReleaseFunctor();
    return bFound;
}

bool Talmor_Behaviour_BTC_CanChoosePosition::Search()
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTC_CAN_CHOOSE_POSITION) || !GetBrain())
        return false;
    const Talmor_BehaviourParams_BTC_CanChoosePosition& xParams =
        *static_cast<const Talmor_BehaviourParams_BTC_CanChoosePosition*>(pxBase);
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    if (!xParams.m_xSearchPosition.GetValueAs(this, xPosition))
        return false;
    // Gives back a search still held from before, which would be lost when the pointer is
    // overwritten.
    ReleaseFunctor();
    m_pxFunctor = GetBrain()->AcquirePathSearch(static_cast<u32>(xParams.m_iFunctorKind));
    // The kind comes from the parameters, so the brain may supply another type of search. This
    // check must precede the static cast below.
    if (!m_pxFunctor || !m_pxFunctor->IsOfType(Talmor_Navigation::FUNCTOR_TYPE_POSITION_SEARCH) ||
        !xParams.m_pxFunctorParams)
        return false;
    Talmor_Navigation::PositionSearchFunctor* pxSearch = static_cast<Talmor_Navigation::PositionSearchFunctor*>(m_pxFunctor);
    // The search is set up in full before Run: its parameters, the brain's test parameters, then
    // the start position.
    pxSearch->ReadParams(this, *xParams.m_pxFunctorParams);
    pxSearch->SetTestParams(GetBrain()->GetPathSearchParameters());
    // A position off the waypoint graph gives the search nowhere to start.
    if (!pxSearch->SetStartPosition(xPosition))
        return false;
    // Run has to finish in this one call; any status but complete counts as failure, and so does a
    // completed search without a result.
    if (pxSearch->Run() != Kelto_Navigation::STATUS_COMPLETE || !pxSearch->IsResultFound())
        return false;
    // The condition holds only if the position could also be stored, so a true answer means the
    // result is there to use.
    return xParams.m_xResult.SetValue(this, Kelto_Any_Type(pxSearch->GetResultPosition()), Kelto_Any_Type());
}

bool Talmor_Behaviour_BTC_CanChoosePosition::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadConditionHead(xStream, "Talmor_Behaviour_BTC_CanChoosePosition", *this);
}

void Talmor_Behaviour_BTC_CanChoosePosition::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Both readers expect 0 here, through ReadConditionHead, so the version constant and that
    // helper have to change together.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
