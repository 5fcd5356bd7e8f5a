#ifndef TALMOR_TACTICALNAVIGATION_H
#define TALMOR_TACTICALNAVIGATION_H

// Tactical routes: a soldier that advances on a place, directly or by
// flanking, walks a chain of tactical nodes from one near itself to one near
// the place. The planner picks the two end nodes and searches the link graph
// between them, by fewest links or by how the route turns and heads.

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_ServerEntity_TacticalNode;

enum TALMOR_AI_ROUTE_TYPE : u32
{
    TALMOR_AI_ROUTE_DIRECT = 0,
    TALMOR_AI_ROUTE_FLANKING = 1,
};

// Owns its node array.
struct Talmor_TacticalRoute
{
    Talmor_TacticalRoute() : m_uStartNode(999), m_uEndNode(999), m_uCurrentIndex(0), m_uNumNodes(0), m_puNodes(nullptr) {}
    ~Talmor_TacticalRoute() { Reset(); }
    Talmor_TacticalRoute(const Talmor_TacticalRoute&) = delete;
    Talmor_TacticalRoute& operator=(const Talmor_TacticalRoute&) = delete;

    // No nodes, no array, index 0.
    void Reset();

    u32 m_uStartNode;
    u32 m_uEndNode;
    u32 m_uCurrentIndex;
    u32 m_uNumNodes;
    u32* m_puNodes;
};

// The search over the tactical nodes' links for one planning call.
class Talmor_TacticalSearch : public Kelto_GraphSearch<Talmor_ServerEntity_TacticalNode>
{
public:
    typedef Talmor_ServerEntity_TacticalNode Node;

    Talmor_TacticalSearch(u32 uFirstGuid, u32 uGoalGuid, u32 uRouteType);
    ~Talmor_TacticalSearch() override;

    u32 GetNumLinks(Node* pxNode) override;
    Node* GetLinkedNode(Node* pxNode, u32 uIndex) override;
    f32 GetLinkCost(Node* pxNode, u32 uIndex, Node* pxLinked) override;
    bool IsGoal(Node* pxNode) override;
    u32 GetNodeKey(Node* pxNode) override;

    // The cost of heading from P to Q after coming from B, with the start S and goal G.
    static f32 GetFlankingCost(const Kelto_Vector_3& xB, const Kelto_Vector_3& xP, const Kelto_Vector_3& xQ,
                               const Kelto_Vector_3& xS, const Kelto_Vector_3& xG);

private:
    // The link the last GetLinkedNode read, so that a node's links in order cost one step each.
    const Node* m_pxLinkOwner;
    u32 m_uLinkIndex;
    const Kelto_List<u32>::Node* m_pxLinkEntry;
    u32 m_uFirstGuid;
    u32 m_uGoalGuid;
    u32 m_uRouteType;
};

namespace Talmor_TacticalNavigation
{
// The nearest tactical node not behind the position (as seen along the direction), or 999.
void ChooseStartNode(Talmor_TacticalRoute& rxRoute, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection);
// The best aligned node within 50 unless the nearest is more than 30 nearer; 999 without nodes.
void ChooseEndNode(u32& ruNode, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection);
// Plans from the route's start node to its end node; the route keeps its nodes when it fails.
bool CreateRoute(Talmor_TacticalRoute& rxRoute, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xEnd, u32 uRouteType);
// Null for 999, an unknown GUID and a node marked for destruction.
Talmor_ServerEntity_TacticalNode* FindNode(u32 uGuid);
// The first position of the last planning, which the flanking cost reads.
const Kelto_Vector_3& GetStartPosition();
} // namespace Talmor_TacticalNavigation

#endif
