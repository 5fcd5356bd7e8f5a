#include "project/vesk/behaviour/behaviourtypes/vesk_gs2_pathfindfunctor.h"

#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_ServerNode_Spline* Vesk_GS2_PathfindFunctor::FindLinkSpline(const Kelto_ServerEntity_Node* pxNode, u32 uIndex)
{
    Kelto_ServerEntity_Node* pxLink = Kelto_ServerEntity_Node::FindByGUID(pxNode->GetSplineGuid(uIndex));
    if (!pxLink || !pxLink->IsClassification(KeltoEntityClass_Spline))
        return nullptr;
    return static_cast<Kelto_ServerNode_Spline*>(pxLink);
}

u32 Vesk_GS2_PathfindFunctor::GetNumLinks(Kelto_ServerEntity_Node* pxNode) { return pxNode->GetNumberLinks(); }

bool Vesk_GS2_PathfindFunctor::IsLinkUsable(Kelto_ServerEntity_Node* pxNode, u32 uIndex)
{
    const Kelto_ServerNode_Spline* pxSpline = FindLinkSpline(pxNode, uIndex);
    return pxSpline && pxSpline->IsActive();
}

Kelto_ServerEntity_Node* Vesk_GS2_PathfindFunctor::GetLinkedNode(Kelto_ServerEntity_Node* pxNode, u32 uIndex)
{
    const Kelto_ServerNode_Spline* pxSpline = FindLinkSpline(pxNode, uIndex);
    return pxSpline ? Kelto_ServerEntity_Node::FindByGUID(pxSpline->GetEndNodeGuid()) : nullptr;
}

f32 Vesk_GS2_PathfindFunctor::GetEstimate(Kelto_ServerEntity_Node* pxNode)
{
    if (!m_pxTarget)
        return 0.0f;
    return (m_pxTarget->GetPosition() - pxNode->GetPosition()).Magnitude();
}

f32 Vesk_GS2_PathfindFunctor::GetLinkCost(Kelto_ServerEntity_Node* pxNode, u32 uIndex, Kelto_ServerEntity_Node*)
{
    const Kelto_ServerNode_Spline* pxSpline = FindLinkSpline(pxNode, uIndex);
    return pxSpline ? pxSpline->GetTotalLength() : 0.0f;
}

bool Vesk_GS2_PathfindFunctor::IsGoal(Kelto_ServerEntity_Node* pxNode)
{
    return !m_pxTarget || pxNode->GetGuid() == m_pxTarget->GetGuid();
}

u32 Vesk_GS2_PathfindFunctor::GetNodeKey(Kelto_ServerEntity_Node* pxNode) { return pxNode->GetGuid(); }
