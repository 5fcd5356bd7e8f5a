#ifndef VESK_GS2_PATHFINDFUNCTOR_H
#define VESK_GS2_PATHFINDFUNCTOR_H

// Routes over the graph of location nodes and the splines between them, as an
// actor asked to walk a game scene to a node needs them: spline lengths as
// costs, straight lines as estimates. Built on the stack for one search.

#include "kelto/independent/core/kelto_sortandsearch.h"

class Kelto_ServerEntity_Node;
class Kelto_ServerNode_Spline;

class Vesk_GS2_PathfindFunctor : public Kelto_GraphSearch<Kelto_ServerEntity_Node>
{
public:
    Vesk_GS2_PathfindFunctor()
        : m_pxTarget(nullptr), m_pxResolvedNode(nullptr), m_uNumResolved(0), m_axResolved(), m_pxOtherNode(nullptr),
          m_uOtherIndex(0), m_pxOtherSpline(nullptr)
    {
    }
    ~Vesk_GS2_PathfindFunctor() override {}

    void SetTarget(Kelto_ServerEntity_Node* pxTarget) { m_pxTarget = pxTarget; }
    Kelto_ServerEntity_Node* GetTarget() const { return m_pxTarget; }

    bool CanStart() override;
    u32 GetNumLinks(Kelto_ServerEntity_Node* pxNode) override;
    bool IsLinkUsable(Kelto_ServerEntity_Node* pxNode, u32 uIndex) override;
    Kelto_ServerEntity_Node* GetLinkedNode(Kelto_ServerEntity_Node* pxNode, u32 uIndex) override;
    f32 GetEstimate(Kelto_ServerEntity_Node* pxNode) override;
    f32 GetLinkCost(Kelto_ServerEntity_Node* pxNode, u32 uIndex, Kelto_ServerEntity_Node* pxLinked) override;
    bool IsGoal(Kelto_ServerEntity_Node* pxNode) override;
    u32 GetNodeKey(Kelto_ServerEntity_Node* pxNode) override;

    // The spline of the node's link at the index, when the registry holds one.
    static Kelto_ServerNode_Spline* FindLinkSpline(const Kelto_ServerEntity_Node* pxNode, u32 uIndex);

private:
    static const u32 uRESOLVED_LINKS = 8;

    // The search asks about every link of the node it expands (usable, where to,
    // at what cost) right after asking for their count: the registry is asked
    // once per link, and for the first links of a node all at once, so that their
    // look-ups overlap; their lengths are read with them. Forgotten when a search
    // starts, so no run sees a spline looked up before it.
    struct ResolvedLink
    {
        Kelto_ServerNode_Spline* m_pxSpline;
        f32 m_fLength;
    };
    Kelto_ServerNode_Spline* ResolveLink(Kelto_ServerEntity_Node* pxNode, u32 uIndex);
    Kelto_ServerEntity_Node* FindLinkEnd(const Kelto_ServerNode_Spline* pxSpline) const;

    Kelto_ServerEntity_Node* m_pxTarget;
    Kelto_ServerEntity_Node* m_pxResolvedNode;
    u32 m_uNumResolved;
    ResolvedLink m_axResolved[uRESOLVED_LINKS];
    // A link beyond those, or of another node.
    Kelto_ServerEntity_Node* m_pxOtherNode;
    u32 m_uOtherIndex;
    Kelto_ServerNode_Spline* m_pxOtherSpline;
};

#endif
