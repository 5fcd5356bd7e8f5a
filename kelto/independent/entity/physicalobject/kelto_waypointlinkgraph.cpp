/*
 * Holds the one installed navigation graph and finds the waypoints near a box by walking their
 * four-way tree. Install and GetInstance share a plain pointer, while the queries are static and
 * work only on the nodes passed to them. The walk keeps its own stack instead of recursing and
 * checks indices before using them, so damaged data ends in a report and a shortened result.
 */
#include "kelto/independent/entity/physicalobject/kelto_waypointlinkgraph.h"

#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Null while no graph is installed, so callers of GetInstance have to test for it.
Kelto_WaypointLinkGraph* s_pxGraph = nullptr;

// Once per program run: a damaged tree would otherwise report on every recalculation.
void ReportOnce(bool& rbReported, const char* szMessage)
{
    if (rbReported)
        return;
    rbReported = true;
    KELTO_ASSERT(false, szMessage);
}
// One mark per kind of damage, so that one kind does not silence the others.
bool s_bBadChild = false;
bool s_bStackFull = false;
bool s_bLoop = false;
bool s_bBadItem = false;
} // namespace

// The AI navigation system installs itself here while it runs.
void Kelto_WaypointLinkGraph::Install(Kelto_WaypointLinkGraph* pxGraph)
{
    s_pxGraph = pxGraph;
}

Kelto_WaypointLinkGraph* Kelto_WaypointLinkGraph::GetInstance()
{
    return s_pxGraph;
}

void Kelto_WaypointLinkGraph::QueryBVH(const Kelto_StaticBVH& xBVH, const Kelto_Bounding_Box& xBox,
                                       void (*pfnEach)(void* pContext, u16 usWaypointID), void* pContext)
{
    QueryBVH(xBVH.GetNodes(), xBVH.GetNumberOfNodes(), xBox, pfnEach, pContext);
}

void Kelto_WaypointLinkGraph::QueryBVH(const Kelto_StaticBVH_Node* pxNodes, u32 uNumNodes,
                                       const Kelto_Bounding_Box& xBox,
                                       void (*pfnEach)(void* pContext, u16 usWaypointID), void* pContext)
{
    if (!pxNodes || uNumNodes == 0 || !pfnEach)
        return;
    Kelto_StaticBVH_SplatBox xSplat;
    // The query box is prepared once, and each node then tests its four children against it
    // together.
    Kelto_StaticBVH::SplatQueryBox(xSplat, xBox);
    u32 auStack[uBVH_STACK_SIZE];
    u32 uDepth = 0;
    auStack[uDepth++] = 0;
    u32 uVisits = 0;
    while (uDepth > 0)
    {
        const u32 uNode = auStack[--uDepth];
        // In a proper tree each node has one parent and is taken once. With 3 nodes a fourth visit
        // therefore proves a loop or a shared child, and the whole walk ends; IDs already passed
        // on stay passed on.
        if (++uVisits > uNumNodes)
        {
            ReportOnce(s_bLoop, "Kelto_WaypointLinkGraph::QueryBVH - the waypoint tree visits a node twice");
            return;
        }
        const Kelto_StaticBVH_Node& xNode = pxNodes[uNode];
        const u32 uMask = Kelto_StaticBVH::OverlapChildren(xNode, xSplat);
        for (int j = 0; j < 4; ++j)
        {
            if (!(uMask & (1u << j)))
                continue;
            const u32 uCount = xNode.GetChildItemCount(j);
            const u32 uIndex = xNode.GetChildIndex(j);
            if (uCount != 0)
            {
                // A leaf covers consecutive IDs: index 10 with count 3 gives 10, 11 and 12.
                for (u32 k = 0; k < uCount; ++k)
                {
                    const u32 uID = uIndex + k;
                    if (uID > 0xFFFFu)
                    {
                        ReportOnce(s_bBadItem, "Kelto_WaypointLinkGraph::QueryBVH - waypoint index beyond 16 bits");
                        // The IDs rise, so the rest of this leaf is out of range too. Index 65534
                        // with count 4 still yields 65534 and 65535.
                        break;
                    }
                    pfnEach(pContext, static_cast<u16>(uID));
                }
            }
            else if (uIndex != 0)
            {
                // Index 0 is the root, which cannot be a child, so count 0 with index 0 marks an
                // empty slot.
                if (uIndex >= uNumNodes)
                {
                    ReportOnce(s_bBadChild, "Kelto_WaypointLinkGraph::QueryBVH - child node index outside the tree");
                    continue;
                }
                // Each level adds at most three waiting entries, so 256 slots last for 85 levels.
                // On overflow only this child is skipped.
                if (uDepth >= uBVH_STACK_SIZE)
                {
                    ReportOnce(s_bStackFull, "Kelto_WaypointLinkGraph::QueryBVH - waypoint tree too deep");
                    continue;
                }
                auStack[uDepth++] = uIndex;
            }
        }
    }
}
