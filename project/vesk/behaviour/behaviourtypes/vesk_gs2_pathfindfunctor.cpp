/*
 * Feeds a graph search with nodes as vertices and splines as links that lead to their end node.
 * GetNumLinks looks up a node's first links in one batch; IsLinkUsable, GetLinkedNode and
 * GetLinkCost then answer from that array by link index, while ResolveLink serves other links from
 * a single remembered slot. Both caches match on node pointer and index. The target has to be set
 * before a run, because CanStart refuses without one.
 */
#include "project/vesk/behaviour/behaviourtypes/vesk_gs2_pathfindfunctor.h"

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_ServerNode_Spline* Vesk_GS2_PathfindFunctor::FindLinkSpline(const Kelto_ServerEntity_Node* pxNode, u32 uIndex)
{
    Kelto_ServerEntity_Node* pxLink = Kelto_ServerEntity_Node::FindByGUID(pxNode->GetSplineGuid(uIndex));
    if (!pxLink || !pxLink->IsClassification(KeltoEntityClass_Spline))
        return nullptr;
    return static_cast<Kelto_ServerNode_Spline*>(pxLink);
}

bool Vesk_GS2_PathfindFunctor::CanStart()
{
    m_pxResolvedNode = nullptr;
    m_uNumResolved = 0;
    // m_uOtherIndex can keep its old value: with this pointer null, ResolveLink misses for a real
    // node whatever the index.
    m_pxOtherNode = nullptr;
    m_pxOtherSpline = nullptr;
    return Kelto_GraphSearch<Kelto_ServerEntity_Node>::CanStart() && m_pxTarget;
}

Kelto_ServerNode_Spline* Vesk_GS2_PathfindFunctor::ResolveLink(Kelto_ServerEntity_Node* pxNode, u32 uIndex)
{
    // A null entry counts as an answer too, so a link without a spline is not looked up again.
    if (pxNode == m_pxResolvedNode && uIndex < m_uNumResolved)
        return m_axResolved[uIndex].m_pxSpline;
    if (pxNode != m_pxOtherNode || uIndex != m_uOtherIndex)
    {
        m_pxOtherNode = pxNode;
        m_uOtherIndex = uIndex;
        m_pxOtherSpline = FindLinkSpline(pxNode, uIndex);
    }
    return m_pxOtherSpline;
}

u32 Vesk_GS2_PathfindFunctor::GetNumLinks(Kelto_ServerEntity_Node* pxNode)
{
    const u32 uNumLinks = pxNode->GetNumberLinks();
    m_pxResolvedNode = pxNode;
    // The full count is still returned below. With 11 links, indices 0 to 7 come from the array
    // and 8 to 10 go through ResolveLink's slot, one at a time.
    m_uNumResolved = uNumLinks < uRESOLVED_LINKS ? uNumLinks : uRESOLVED_LINKS;
    u32 auGuids[uRESOLVED_LINKS];
    Kelto_ServerEntity_Node* apxFound[uRESOLVED_LINKS];
    for (u32 u = 0; u < m_uNumResolved; ++u)
        auGuids[u] = pxNode->GetSplineGuid(u);
    Kelto_ServerEntity_Node::GetList().FindEntities(auGuids, m_uNumResolved, apxFound, true);
    for (u32 u = 0; u < m_uNumResolved; ++u)
    {
        Kelto_ServerEntity_Node* pxLink = apxFound[u];
        const bool bSpline = pxLink && pxLink->IsClassification(KeltoEntityClass_Spline);
        m_axResolved[u].m_pxSpline = bSpline ? static_cast<Kelto_ServerNode_Spline*>(pxLink) : nullptr;
        m_axResolved[u].m_fLength = bSpline ? m_axResolved[u].m_pxSpline->GetTotalLength() : 0.0f;
    }
    // The slot may hold a link of this same node from an earlier visit, which would otherwise
    // outlive the fresh look-up.
    m_pxOtherNode = nullptr;
    return uNumLinks;
}

bool Vesk_GS2_PathfindFunctor::IsLinkUsable(Kelto_ServerEntity_Node* pxNode, u32 uIndex)
{
    const Kelto_ServerNode_Spline* pxSpline = ResolveLink(pxNode, uIndex);
    return pxSpline && pxSpline->IsActive();
}

Kelto_ServerEntity_Node* Vesk_GS2_PathfindFunctor::FindLinkEnd(const Kelto_ServerNode_Spline* pxSpline) const
{
    // Most nodes are the end of several links: once reached, the search's own
    // record table (keyed by GUID) is nearer than the registry.
    const u32 uEndGuid = pxSpline->GetEndNodeGuid();
    if (Kelto_ServerEntity_Node* pxReached = FindReachedNode(uEndGuid))
        return pxReached;
    return Kelto_ServerEntity_Node::FindByGUID(uEndGuid);
}

Kelto_ServerEntity_Node* Vesk_GS2_PathfindFunctor::GetLinkedNode(Kelto_ServerEntity_Node* pxNode, u32 uIndex)
{
    const Kelto_ServerNode_Spline* pxSpline = ResolveLink(pxNode, uIndex);
    return pxSpline ? FindLinkEnd(pxSpline) : nullptr;
}

f32 Vesk_GS2_PathfindFunctor::GetEstimate(Kelto_ServerEntity_Node* pxNode)
{
    if (!m_pxTarget)
        return 0.0f;
    // A straight line is no longer than any curve between the same points, so the estimate does
    // not exceed the spline lengths as long as splines start and end at their nodes.
    return (m_pxTarget->GetPosition() - pxNode->GetPosition()).Magnitude();
}

f32 Vesk_GS2_PathfindFunctor::GetLinkCost(Kelto_ServerEntity_Node* pxNode, u32 uIndex, Kelto_ServerEntity_Node*)
{
    if (pxNode == m_pxResolvedNode && uIndex < m_uNumResolved)
        return m_axResolved[uIndex].m_fLength;
    const Kelto_ServerNode_Spline* pxSpline = ResolveLink(pxNode, uIndex);
    // The 0 for a missing spline is no free link: IsLinkUsable reports false for that same link.
    return pxSpline ? pxSpline->GetTotalLength() : 0.0f;
}

bool Vesk_GS2_PathfindFunctor::IsGoal(Kelto_ServerEntity_Node* pxNode)
{
    return !m_pxTarget || pxNode->GetGuid() == m_pxTarget->GetGuid();
}

u32 Vesk_GS2_PathfindFunctor::GetNodeKey(Kelto_ServerEntity_Node* pxNode) { return pxNode->GetGuid(); }
