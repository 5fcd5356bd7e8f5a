/*
 * Picks the guard point a sentry should go to: the nearest, a random one, the next in a loop or
 * the next back and forth. Points are held as GUIDs and looked up afresh on each query, so a node
 * that is gone is skipped. The two patrol queries turn the current point's GUID into its patrol
 * index, work out the index that follows, then search for the point that carries it. The
 * back-and-forth direction belongs to the zone, not to a sentry, and is not saved in the record.
 */
#include "project/talmor/game/independent/entity/locations/guardzone/talmor_servernode_guardzone.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/entity/locations/talmor_servernode_orientednode.h"

namespace
{
const u32 uDIRECTION_UP = 0;
const u32 uDIRECTION_DOWN = 1;
} // namespace

Talmor_ServerNode_GuardZone::Talmor_ServerNode_GuardZone(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_GuardZone(uGuid, usClassification), m_uExtraSetting(0), m_uPingPongDirection(uDIRECTION_UP)
{
    GetList().AddToList(this, true);
}

Talmor_ServerNode_GuardZone::~Talmor_ServerNode_GuardZone()
{
    // A node refused as a duplicate GUID was never listed.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerNode_GuardZone::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerNode_GuardZone(uGuid, TALMOR_ENTITYCLASS_GUARDZONE);
}

Kelto_HashedList<Talmor_ServerNode_GuardZone>& Talmor_ServerNode_GuardZone::GetList()
{
    static Kelto_HashedList<Talmor_ServerNode_GuardZone> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerNode_GuardZone* Talmor_ServerNode_GuardZone::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Talmor_ServerNode_OrientedNode* Talmor_ServerNode_GuardZone::GetUsablePoint(s32 i) const
{
    // Neither i nor the array is checked here: callers keep i below m_iNumGuardPoints and make
    // sure the array exists first.
    Talmor_ServerNode_OrientedNode* pxPoint = Talmor_ServerNode_OrientedNode::FindByGUID(m_puGuardPointGuids[i]);
    return (pxPoint && !pxPoint->IsOccupied()) ? pxPoint : nullptr;
}

Talmor_ServerNode_OrientedNode* Talmor_ServerNode_GuardZone::GetNearestGuardPoint(const Kelto_Vector_3& xPosition)
{
    if (m_iNumGuardPoints <= 0 || !m_puGuardPointGuids)
    {
        KELTO_ASSERT(false, "Talmor_ServerNode_GuardZone::GetNearestGuardPoint - GuardZone has no guardpoints");
        return nullptr;
    }
    Talmor_ServerNode_OrientedNode* pxBest = nullptr;
    float fBest = 1e30f;
    for (s32 i = 0; i < m_iNumGuardPoints; ++i)
    {
        Talmor_ServerNode_OrientedNode* pxPoint = GetUsablePoint(i);
        if (!pxPoint)
            continue;
        const float fDistance = (pxPoint->GetPosition() - xPosition).MagnitudeSquared();
        // Squared distances rank points just as real ones do and save a square root. The strict
        // comparison keeps the earlier point of the list on a tie.
        if (fDistance < fBest)
        {
            fBest = fDistance;
            pxBest = pxPoint;
        }
    }
    return pxBest;
}

Talmor_ServerNode_OrientedNode* Talmor_ServerNode_GuardZone::GetRandomGuardPoint()
{
    if (m_iNumGuardPoints <= 0 || !m_puGuardPointGuids)
    {
        KELTO_ASSERT(false, "GuardZone::GetRandomGuardPoint - GuardZone has no Patrol Points");
        return nullptr;
    }
    // Draws may repeat, so the number of tries has to be bounded: 3 points get 6 draws. Null
    // therefore means that no draw met a usable point, not that the zone has none.
    const s32 iTries = m_iNumGuardPoints * 2;
    for (s32 iTry = 0; iTry < iTries; ++iTry)
    {
        const s32 i = Kelto_Random::GetIntInRange(0, m_iNumGuardPoints - 1);
        if (Talmor_ServerNode_OrientedNode* pxPoint = GetUsablePoint(i))
            return pxPoint;
    }
    return nullptr;
}

// One pass over the usable points gathers the lowest order, the highest, and the smallest above
// uIndex. With orders 2, 5 and 9, an index of 5 gives 9, while 9 has nothing above it and wraps to
// 2.
u32 Talmor_ServerNode_GuardZone::GetNextLoopingIndex(u32 uIndex)
{
    bool bAny = false;
    u32 uMax = 0;
    u32 uLowest = NO_PATROL_INDEX;
    u32 uNextAbove = NO_PATROL_INDEX;
    bool bAbove = false;
    for (s32 i = 0; i < m_iNumGuardPoints && m_puGuardPointGuids; ++i)
    {
        const Talmor_ServerNode_OrientedNode* pxPoint = GetUsablePoint(i);
        if (!pxPoint)
            continue;
        const u32 uOrder = pxPoint->GetPatrolIndex();
        if (!bAny || uOrder < uLowest)
            uLowest = uOrder;
        if (uOrder > uMax)
            uMax = uOrder;
        if (uOrder > uIndex && (!bAbove || uOrder < uNextAbove))
        {
            uNextAbove = uOrder;
            bAbove = true;
        }
        bAny = true;
    }
    if (!bAny)
        return NO_PATROL_INDEX;
    // Below uMax there is at least the point with uMax itself above uIndex, so uNextAbove has been
    // set. A sentry on an occupied last point, whose order is then missing from uMax, still wraps
    // to the lowest.
    return (uIndex < uMax) ? uNextAbove : uLowest;
}

// With orders 0, 1 and 2 and the direction up, 1 gives 2; at 2 the direction turns down and gives
// 1, then 0, where it turns up again. The answer for 1 thus depends on earlier calls.
u32 Talmor_ServerNode_GuardZone::GetNextPingPongIndex(u32 uIndex)
{
    bool bAny = false;
    u32 uMax = 0;
    u32 uFirst = 0;
    for (s32 i = 0; i < m_iNumGuardPoints && m_puGuardPointGuids; ++i)
    {
        const Talmor_ServerNode_OrientedNode* pxPoint = GetUsablePoint(i);
        if (!pxPoint)
            continue;
        if (!bAny)
            uFirst = pxPoint->GetPatrolIndex();
        if (pxPoint->GetPatrolIndex() > uMax)
            uMax = pxPoint->GetPatrolIndex();
        bAny = true;
    }
    // Between the ends neither branch runs and the direction carries over. The top is tested
    // first, so an index of 0 that is also the maximum sets the direction to down.
    if (uIndex >= uMax)
        m_uPingPongDirection = uDIRECTION_DOWN;
    else if (uIndex == 0)
        m_uPingPongDirection = uDIRECTION_UP;
    if (!bAny)
        return uIndex;
    bool bFound = false;
    u32 uNext = 0;
    // The array needs no null test here: bAny can be true only if the first loop has already read
    // from it.
    for (s32 i = 0; i < m_iNumGuardPoints; ++i)
    {
        const Talmor_ServerNode_OrientedNode* pxPoint = GetUsablePoint(i);
        if (!pxPoint)
            continue;
        const u32 uOrder = pxPoint->GetPatrolIndex();
        if (m_uPingPongDirection == uDIRECTION_DOWN)
        {
            if (uOrder < uIndex && (!bFound || uOrder > uNext))
            {
                uNext = uOrder;
                bFound = true;
            }
        }
        else if (uOrder > uIndex && (!bFound || uOrder < uNext))
        {
            uNext = uOrder;
            bFound = true;
        }
    }
    // When nothing usable lies further on in the current direction, the answer is the order of the
    // first usable point in the list, which need not be the lowest.
    return bFound ? uNext : uFirst;
}

Talmor_ServerNode_OrientedNode* Talmor_ServerNode_GuardZone::GetNextLoopingGuardPoint(u32 uCurrentGuid)
{
    if (m_iNumGuardPoints <= 0 || !m_puGuardPointGuids)
    {
        KELTO_ASSERT(false, "GuardZone::GetNextLoopingGuardPoint - GuardZone has no guardpoints");
        return nullptr;
    }
    // Looked up without the usable test, since the sentry may itself be occupying the point it
    // asks from.
    const Talmor_ServerNode_OrientedNode* pxCurrent = Talmor_ServerNode_OrientedNode::FindByGUID(uCurrentGuid);
    if (!pxCurrent)
    {
        KELTO_ASSERT(false, "GuardZone::GetNextLoopingGuardPoint - Couldn't Find Our Current Patrol Point");
        return nullptr;
    }
    const u32 uNext = GetNextLoopingIndex(pxCurrent->GetPatrolIndex());
    for (s32 i = 0; i < m_iNumGuardPoints; ++i)
    {
        Talmor_ServerNode_OrientedNode* pxPoint = Talmor_ServerNode_OrientedNode::FindByGUID(m_puGuardPointGuids[i]);
        if (pxPoint && pxPoint->GetPatrolIndex() == uNext)
            return pxPoint;
    }
    return nullptr;
}

Talmor_ServerNode_OrientedNode* Talmor_ServerNode_GuardZone::GetNextPingPongGuardPoint(u32 uCurrentGuid)
{
    if (m_iNumGuardPoints <= 0 || !m_puGuardPointGuids)
    {
        KELTO_ASSERT(false, "GuardZone::GetRandomUnoccupiedGuardPoint - GuardZone has no guardpoints");
        return nullptr;
    }
    const Talmor_ServerNode_OrientedNode* pxCurrent = Talmor_ServerNode_OrientedNode::FindByGUID(uCurrentGuid);
    if (!pxCurrent)
    {
        KELTO_ASSERT(false, "GuardZone::GetNextLoopingGuardPoint - Couldn't Find Our Current Patrol Point");
        return nullptr;
    }
    // This may turn the direction that the zone's sentries share, so the query changes state even
    // if its result is dropped.
    const u32 uNext = GetNextPingPongIndex(pxCurrent->GetPatrolIndex());
    for (s32 i = 0; i < m_iNumGuardPoints; ++i)
    {
        // With no usable point the index comes back unchanged, but this loop passes over unusable
        // points as well, so the result is null.
        Talmor_ServerNode_OrientedNode* pxPoint = GetUsablePoint(i);
        if (pxPoint && pxPoint->GetPatrolIndex() == uNext)
            return pxPoint;
    }
    return nullptr;
}

u32 Talmor_ServerNode_GuardZone::GetGuardPointGuidByPatrolIndex(u32 uPatrolIndex)
{
    // Occupied points count here, and the first in the list wins when two share an order.
    for (s32 i = 0; i < m_iNumGuardPoints && m_puGuardPointGuids; ++i)
    {
        const Talmor_ServerNode_OrientedNode* pxPoint =
            Talmor_ServerNode_OrientedNode::FindByGUID(m_puGuardPointGuids[i]);
        if (pxPoint && pxPoint->GetPatrolIndex() == uPatrolIndex)
            return m_puGuardPointGuids[i];
    }
    return KELTO_GUID_UNREGISTERED;
}

void Talmor_ServerNode_GuardZone::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Every record carries the game version; no value is refused.
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ServerNode_GuardZone::ReadFromChunkStream(xStream);
    // Follows the engine's data, as in the writer; the ping-pong direction is not stored and
    // starts as up in a new zone.
    xStream >> m_uExtraSetting;
}

void Talmor_ServerNode_GuardZone::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = CURRENT_GAME_VERSION;
    xStream << iVersion;
    Kelto_ServerNode_GuardZone::WriteToChunkStream(xStream);
    xStream << m_uExtraSetting;
}
