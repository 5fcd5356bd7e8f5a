/*
 * Plans a walk over the tactical nodes in two stages: the end nodes are chosen by distance and
 * direction, then a graph search links them and its path is copied into the route as GUIDs.
 * Talmor_TacticalSearch supplies the search with links, costs and the goal test. CreateRoute
 * stores the start position at file scope, where the link cost reads it, so one planning has to
 * end before another begins. The value 999 means no node throughout.
 */
#include "project/talmor/vesk/core/talmor_tacticalnavigation.h"

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"

namespace
{
typedef Talmor_ServerEntity_TacticalNode TacticalNode;

// Written by CreateRoute before its search and left standing afterwards, shared by all routes.
Kelto_Vector_3 s_xStartPosition(0.0f, 0.0f, 0.0f);

const f32 fNO_DISTANCE = 1e30f;
const f32 fALIGNED_RANGE = 50.0f;
const f32 fNEAREST_PREFERENCE = 30.0f;

Kelto_Vector_3 UnitOf(const Kelto_Vector_3& xVector)
{
    Kelto_Vector_3 xUnit = xVector;
    xUnit.Normalise();
    return xUnit;
}

// For two unit vectors this is the cosine of the angle between them: 1 straight on, 0 square to
// it, -1 straight back. The thresholds in GetFlankingCost rest on that.
f32 DotOf(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB) { return xA.x * xB.x + xA.y * xB.y + xA.z * xB.z; }

f32 AbsOf(f32 f) { return f < 0.0f ? -f : f; }
} // namespace

void Talmor_TacticalRoute::Reset()
{
    delete[] m_puNodes;
    // The destructor calls Reset too, so the pointer must be null after an earlier Reset or the
    // array would be freed twice.
    m_puNodes = nullptr;
    m_uStartNode = 999;
    m_uEndNode = 999;
    m_uNumNodes = 0;
    m_uCurrentIndex = 0;
}

// ---------------------------------------------------------------------------
// Search

Talmor_TacticalSearch::Talmor_TacticalSearch(u32 uFirstGuid, u32 uGoalGuid, u32 uRouteType)
    : m_pxLinkOwner(nullptr), m_uLinkIndex(0), m_pxLinkEntry(nullptr), m_uFirstGuid(uFirstGuid), m_uGoalGuid(uGoalGuid),
      m_uRouteType(uRouteType)
{
}

// CreateRoute calls Finish as well, so Finish has to bear a second call.
Talmor_TacticalSearch::~Talmor_TacticalSearch() { Finish(); }

u32 Talmor_TacticalSearch::GetNumLinks(Node* pxNode) { return pxNode->GetNumLinkedNodes(); }

// Reads the link list by index without walking it afresh each time. Asking for links 0, 1, 2 of
// one node takes the head and then one step each; jumping straight to link 5 walks five steps from
// the head. The remembered entry points into the node's list, so the list must not change during a
// search.
Talmor_TacticalSearch::Node* Talmor_TacticalSearch::GetLinkedNode(Node* pxNode, u32 uIndex)
{
    if (uIndex >= pxNode->GetNumLinkedNodes())
        return nullptr;
    const Kelto_List<u32>::Node* pxEntry = nullptr;
    if (pxNode == m_pxLinkOwner && m_pxLinkEntry && uIndex == m_uLinkIndex + 1)
        pxEntry = m_pxLinkEntry->m_pxNext;
    else
    {
        pxEntry = pxNode->GetLinkedNodeGuids().GetHead();
        for (u32 u = 0; pxEntry && u < uIndex; ++u)
            pxEntry = pxEntry->m_pxNext;
    }
    m_pxLinkOwner = pxNode;
    m_uLinkIndex = uIndex;
    m_pxLinkEntry = pxEntry;
    // A link whose node is gone also gives null, so null for an index in range does not mean the
    // links have ended.
    return pxEntry ? Talmor_TacticalNavigation::FindNode(pxEntry->m_xItem) : nullptr;
}

u32 Talmor_TacticalSearch::GetNodeKey(Node* pxNode) { return pxNode->GetGuid(); }

bool Talmor_TacticalSearch::IsGoal(Node* pxNode) { return pxNode->GetGuid() == m_uGoalGuid; }

f32 Talmor_TacticalSearch::GetLinkCost(Node* pxNode, u32, Node* pxLinked)
{
    // At 1 a link, the cost of a direct route is its number of links.
    if (m_uRouteType != TALMOR_AI_ROUTE_FLANKING)
        return 1.0f;
    const Kelto_Vector_3& xStart = Talmor_TacticalNavigation::GetStartPosition();
    // The first node has no parent, so the walk into it is taken to come from the start position.
    Kelto_Vector_3 xBefore = xStart;
    const Kelto_GraphSearchRecord* pxRecord = FindRecord(pxNode);
    if (pxRecord && pxRecord->m_pxParent)
        xBefore = static_cast<const Node*>(pxRecord->m_pxParent->m_pNode)->GetPosition();
    Kelto_Vector_3 xGoal = xStart;
    if (const Node* pxGoal = Talmor_TacticalNavigation::FindNode(m_uGoalGuid))
        xGoal = pxGoal->GetPosition();
    return GetFlankingCost(xBefore, pxNode->GetPosition(), pxLinked->GetPosition(), xStart, xGoal);
}

// Adds up three penalties, none negative. With B and S at (0,0,0), P at (10,0,0) and G at
// (10,0,40), going on to (20,0,0) costs 0, while turning to (10,0,10) costs 100: it heads straight
// at the goal, and P is 10 from the start, less than half of the 40 to the goal.
f32 Talmor_TacticalSearch::GetFlankingCost(const Kelto_Vector_3& xB, const Kelto_Vector_3& xP, const Kelto_Vector_3& xQ,
                                           const Kelto_Vector_3& xS, const Kelto_Vector_3& xG)
{
    const Kelto_Vector_3 xAhead = UnitOf(xQ - xP);
    f32 fCost = 0.0f;

    // Going nearly straight on, from 0.85 up, is free. A cosine of 0.5 costs 2.5, 0.1 costs 2 and
    // -0.5 costs 25; exactly 0 costs nothing.
    const f32 fTurn = DotOf(UnitOf(xP - xB), xAhead);
    if (fTurn >= 0.15f && fTurn < 0.85f)
        fCost += AbsOf(fTurn) * 5.0f;
    else if (fTurn > 0.0f && fTurn < 0.15f)
        fCost += AbsOf(fTurn) * 20.0f;
    else if (fTurn < 0.0f)
        fCost += AbsOf(fTurn) * 50.0f;

    // Heading clearly away from the goal is dear, slightly away almost free: -0.5 costs 50, -0.2
    // only 0.2.
    const f32 fToGoal = DotOf(UnitOf(xG - xP), xAhead);
    if (fToGoal < -0.35f)
        fCost += AbsOf(fToGoal) * 100.0f;
    else if (fToGoal < 0.0f)
        fCost += AbsOf(fToGoal);
    else if (fToGoal > 0.85f && (xS - xP).Magnitude() < 0.5f * (xG - xP).Magnitude())
        fCost += AbsOf(fToGoal) * 100.0f;

    // Turning back towards the start: a cosine of 0.5 adds 20.
    const f32 fBack = DotOf(xAhead, UnitOf(xS - xP));
    if (fBack > 0.35f)
        fCost += AbsOf(fBack) * 40.0f;
    return fCost;
}

// ---------------------------------------------------------------------------
// Planning

Talmor_ServerEntity_TacticalNode* Talmor_TacticalNavigation::FindNode(u32 uGuid)
{
    // The registry passes over nodes marked for destruction.
    return uGuid == 999 ? nullptr : TacticalNode::FindByGUID(uGuid);
}

const Kelto_Vector_3& Talmor_TacticalNavigation::GetStartPosition() { return s_xStartPosition; }

void Talmor_TacticalNavigation::ChooseStartNode(Talmor_TacticalRoute& rxRoute, const Kelto_Vector_3& xPosition,
                                                const Kelto_Vector_3& xDirection)
{
    u32 uBest = 999;
    f32 fBest = fNO_DISTANCE;
    for (Kelto_HashedList_It<TacticalNode> xIt(&TacticalNode::GetList(), true); !xIt.IsFinished(); xIt.Next())
    {
        const TacticalNode* pxNode = xIt.GetCurrent();
        const Kelto_Vector_3 xTo = pxNode->GetPosition() - xPosition;
        // Only the sign counts, so a node exactly to the side still qualifies, while one 3 behind
        // loses to one 12 ahead.
        if (DotOf(UnitOf(xTo), xDirection) < 0.0f)
            continue;
        const f32 fDistance = xTo.Magnitude();
        if (fDistance < fBest)
        {
            fBest = fDistance;
            uBest = pxNode->GetGuid();
        }
    }
    rxRoute.m_uStartNode = uBest;
}

void Talmor_TacticalNavigation::ChooseEndNode(u32& ruNode, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection)
{
    u32 uNearest = 999;
    f32 fNearest = fNO_DISTANCE;
    u32 uAligned = 999;
    f32 fAlignedDistance = fNO_DISTANCE;
    f32 fAlignment = -1.0f;
    for (Kelto_HashedList_It<TacticalNode> xIt(&TacticalNode::GetList(), true); !xIt.IsFinished(); xIt.Next())
    {
        const TacticalNode* pxNode = xIt.GetCurrent();
        const Kelto_Vector_3 xTo = pxNode->GetPosition() - xPosition;
        const f32 fDistance = xTo.Magnitude();
        const f32 fDot = DotOf(UnitOf(xTo), xDirection);
        if (fDistance < fNearest)
        {
            fNearest = fDistance;
            uNearest = pxNode->GetGuid();
        }
        if (fDistance < fALIGNED_RANGE && fDot > fAlignment)
        {
            fAlignment = fDot;
            uAligned = pxNode->GetGuid();
            fAlignedDistance = fDistance;
        }
    }
    // With the nearest at 5, an aligned node at 40 loses (35 apart) and one at 30 wins (25 apart).
    // If none is aligned within range its distance is still 1e30, so the nearest wins; with no
    // nodes at all the difference is 0 and 999 comes out.
    ruNode = AbsOf(fNearest - fAlignedDistance) > fNEAREST_PREFERENCE ? uNearest : uAligned;
}

bool Talmor_TacticalNavigation::CreateRoute(Talmor_TacticalRoute& rxRoute, const Kelto_Vector_3& xStart,
                                            const Kelto_Vector_3&, u32 uRouteType)
{
    // Must precede the search, since GetLinkCost reads it for flanking routes.
    s_xStartPosition = xStart;
    TacticalNode* pxFirst = FindNode(rxRoute.m_uStartNode);
    if (!pxFirst)
        return false;
    Talmor_TacticalSearch xSearch(rxRoute.m_uStartNode, rxRoute.m_uEndNode,
                                  uRouteType == TALMOR_AI_ROUTE_FLANKING ? TALMOR_AI_ROUTE_FLANKING : TALMOR_AI_ROUTE_DIRECT);
    Kelto_Collection_Vector<TacticalNode*> xPath;
    const bool bFound = xSearch.Run(pxFirst, xPath) && xPath.GetSize() > 0;
    if (bFound)
    {
        // The new array is filled before the old one is freed, and a failed search never gets
        // here. GUIDs are stored rather than pointers, so a node destroyed later is simply not
        // found by FindNode.
        u32* puNodes = KELTO_NEW u32[xPath.GetSize()];
        for (u32 u = 0; u < xPath.GetSize(); ++u)
            puNodes[u] = xPath[u]->GetGuid();
        delete[] rxRoute.m_puNodes;
        rxRoute.m_puNodes = puNodes;
        rxRoute.m_uNumNodes = xPath.GetSize();
    }
    xSearch.Finish();
    return bFound;
}
