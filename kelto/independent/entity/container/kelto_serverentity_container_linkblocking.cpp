// The navigation links a container's meshes and waypoint blockers stand across: worked out from
// the part's geometry the first time it blocks, kept sorted by part in the entity's list, and
// counted as blocks on the navigation graph while the part is on and the entity active.

#include <vector>

#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/physicalobject/kelto_waypointlinkgraph.h"
#include "kelto/independent/physics/kelto_physics_object.h"

namespace
{
// A mesh whose flags have this bit takes no part in finding blocked links.
const u32 uMESHFLAG_NO_LINK_SEARCH = 1u << 4;
// These are factors for the waypoint's offset vector, not lengths. The calls below pass the number
// of entries as a literal, so a change to either array needs the matching count changed too.
const f32 afMESH_RAY_HEIGHTS[] = {0.0f, 0.5f};
const f32 afBLOCKER_RAY_HEIGHTS[] = {0.0f, 0.5f, 1.0f, 1.5f};

// Two limiters, so that reports of one kind don't use up the allowance of the other.
Kelto_ReportLimiter s_xMissingWaypoint;
Kelto_ReportLimiter s_xMissingTarget;

struct Gather
{
    std::vector<u16> ausWaypoints;
};

// The context must be a Gather, as the cast from void has no check.
void AddWaypoint(void* pContext, u16 usWaypointID)
{
    static_cast<Gather*>(pContext)->ausWaypoints.push_back(usWaypointID);
}

Kelto_Bounding_Box Grown(const Kelto_Bounding_Box& xBox, f32 fAmount)
{
    Kelto_Bounding_Box x = xBox;
    x.MinX -= fAmount, x.MinY -= fAmount, x.MinZ -= fAmount;
    x.MaxX += fAmount, x.MaxY += fAmount, x.MaxZ += fAmount;
    return x;
}

// The waypoints of every leaf of the graph's tree that the box reaches.
std::vector<u16> QueryWaypoints(const Kelto_WaypointLinkGraph& xGraph, const Kelto_Bounding_Box& xBox)
{
    // If the graph has no tree, the list stays empty and no link is tested.
    Gather xGather;
    u32 uNumNodes = 0;
    if (const Kelto_StaticBVH_Node* pxNodes = xGraph.GetWaypointBVHNodes(uNumNodes))
        Kelto_WaypointLinkGraph::QueryBVH(pxNodes, uNumNodes, xBox, &AddWaypoint, &xGather);
    return xGather.ausWaypoints;
}

// Calls fnHits(origin, unit direction, length) for the rays of each link of the waypoint, one
// origin per height along the waypoint's offset vector; the first hit blocks the link.
template <class HitTest>
void TestLinks(const Kelto_WaypointLinkGraph& xGraph, u16 usWaypointID, const f32* pfHeights, u32 uNumHeights,
               u32 uUniqueID, std::vector<Kelto_Container_LinkBlock>& raxOut, HitTest fnHits)
{
    Kelto_Vector_3 xPosition, xOffset;
    u32 uNumLinks = 0;
    // Without the start waypoint none of its links can be tested, whereas a missing target further
    // down costs only that one link.
    if (!xGraph.GetWaypoint(usWaypointID, xPosition, xOffset, uNumLinks))
    {
        KELTO_LIMITED_ASSERTF(s_xMissingWaypoint, "Null waypoint pointer!");
        return;
    }
    // The index is stored in 16 bits. Without the cap, link 65536 would be recorded as link 0.
    for (u32 uLink = 0; uLink < uNumLinks && uLink <= 0xFFFFu; ++uLink)
    {
        Kelto_Vector_3 xTarget, xTargetOffset;
        u32 uTargetLinks = 0;
        if (!xGraph.GetWaypoint(xGraph.GetLinkTarget(usWaypointID, uLink), xTarget, xTargetOffset, uTargetLinks))
        {
            KELTO_LIMITED_ASSERTF(s_xMissingTarget, "Null target waypoint");
            continue;
        }
        const Kelto_Vector_3 xDelta = xTarget - xPosition;
        const f32 fLength = xDelta.Magnitude();
        // Two waypoints at the same place would cause a division by zero below. Written as a
        // negation, the test turns away a NaN length as well.
        if (!(fLength > 0.0f))
            continue;
        const Kelto_Vector_3 xDirection = xDelta * (1.0f / fLength);
        for (u32 u = 0; u < uNumHeights; ++u)
        {
            // Only the start is raised by the offset; the direction stays that of the link between
            // the two base positions, so the rays of one link run parallel.
            if (!fnHits(xPosition + xOffset * pfHeights[u], xDirection, fLength))
                continue;
            Kelto_Container_LinkBlock xBlock;
            xBlock.m_uUniqueID = uUniqueID;
            xBlock.m_usWaypointID = usWaypointID;
            xBlock.m_usLinkIndex = static_cast<u16>(uLink);
            raxOut.push_back(xBlock);
            // One hit is enough, so a part adds a link once, however many of its heights would
            // hit.
            break;
        }
    }
}

// Tests links against the mesh's collision box in the body's own space, so a turned mesh is
// measured by its real box and not by the larger one aligned to the world.
void GatherMesh(const Kelto_WaypointLinkGraph& xGraph, const Kelto_ServerEntity_Container_ClientSide::BlockingPart& xPart,
                std::vector<Kelto_Container_LinkBlock>& raxOut)
{
    const Kelto_Container_Mesh* pxMesh = static_cast<const Kelto_Container_Mesh*>(xPart.m_pxDefinition);
    if (!(pxMesh->BlocksWaypoints() || pxMesh->FindsBlockedWaypoints()) || (pxMesh->m_uMeshFlags & uMESHFLAG_NO_LINK_SEARCH))
        return;
    Kelto_Physics_Object* pxPhysics = xPart.m_pxPhysics;
    // The box comes from the collision proxy, so a part without physics or proxy has nothing to
    // test.
    if (!xPart.m_bHasAnimation || !pxPhysics || !pxPhysics->GetCollisionProxyData())
        return;
    const Kelto_Vector_3 xBodyPosition = pxPhysics->GetPosition();
    const Kelto_Matrix_3x3 xBodyOrientation = pxPhysics->GetOrientation();
    const Kelto_Bounding_Box xLocalBox = pxPhysics->GetCollisionProxyData()->GetBoundingBox();
    // Widens the search to waypoints standing just outside the mesh: a clearance of 0.4 adds 0.6
    // on each side. Only links that start at a waypoint found here are tested.
    const Kelto_Bounding_Box xQuery = Grown(pxPhysics->GetBoundingBox(), 1.5f * xGraph.GetClearance());
    for (u16 usWaypoint : QueryWaypoints(xGraph, xQuery))
        TestLinks(xGraph, usWaypoint, afMESH_RAY_HEIGHTS, 2, xPart.m_uUniqueID, raxOut,
                  [&](const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, f32 fLength) {
                      // The origin is a point, so the body's position is taken off before it is
                      // turned; the direction is only turned. A rotation keeps lengths, so the
                      // distance found can be compared with the link's length.
                      const Kelto_Vector_3 xLocalOrigin = xBodyOrientation * (xOrigin - xBodyPosition);
                      const Kelto_Vector_3 xLocalDirection = xBodyOrientation * xDirection;
                      f32 fDistance = 0.0f;
                      // The ray has no end of its own, hence the second test: on a link 3 long, a
                      // box first met at 5 lies behind the target and doesn't block.
                      return Kelto_Maths::RayIntersectsBoundingBox(xLocalOrigin, xLocalDirection, xLocalBox, &fDistance,
                                                                   nullptr, nullptr, nullptr) &&
                             fDistance <= fLength;
                  });
}

// Unlike GatherMesh it does no change of space: volumes, box and waypoint positions are compared
// directly.
void GatherBlocker(const Kelto_WaypointLinkGraph& xGraph, const Kelto_ServerEntity_Container_ClientSide::BlockingPart& xPart,
                   std::vector<Kelto_Container_LinkBlock>& raxOut)
{
    const Kelto_Container_WaypointBlocker* pxBlocker =
        static_cast<const Kelto_Container_WaypointBlocker*>(xPart.m_pxDefinition);
    if (!pxBlocker->BlocksWaypoints())
        return;
    // The part's own volumes take precedence; those of the definition serve when it has none.
    const Kelto_VolumeGroup& xVolumes = xPart.m_pxVolumes ? *xPart.m_pxVolumes : pxBlocker->m_xVolumes;
    Kelto_Bounding_Box xBox;
    xVolumes.GetBoundingBox(xBox);
    const Kelto_Bounding_Box xQuery = Grown(xBox, 1.5f * xGraph.GetClearance());
    for (u16 usWaypoint : QueryWaypoints(xGraph, xQuery))
        TestLinks(xGraph, usWaypoint, afBLOCKER_RAY_HEIGHTS, 4, xPart.m_uUniqueID, raxOut,
                  [&](const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, f32 fLength) {
                      f32 fBoxDistance = 0.0f;
                      // The box is a cheap first test that rules out most misses. The volumes have
                      // the last word, since a ray can cut a corner of the box and miss them all.
                      if (!Kelto_Maths::RayIntersectsBoundingBox(xOrigin, xDirection, xBox, &fBoxDistance, nullptr,
                                                                 nullptr, nullptr) ||
                          fBoxDistance > fLength)
                          return false;
                      f32 fVolumeDistance = 0.0f;
                      return xVolumes.IntersectsRay(xOrigin, xDirection, &fVolumeDistance, nullptr, nullptr,
                                                                 nullptr) &&
                             fVolumeDistance <= fLength;
                  });
}

// The meshes and waypoint blockers below a server instance.
class BlockingPartVisitor : public Kelto_ContainerInstanceVisitor
{
public:
    void GetFilter(Kelto_ContainerTraversalMask& rxFilter) const override
    {
        rxFilter = Kelto_ContainerTraversalMask();
        rxFilter.m_uKinds = Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Mesh) |
                            Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_WaypointBlocker);
        rxFilter.m_bKindsValid = true;
    }
    // Stores the instances and doesn't act on them, so that blocking is switched after the walk
    // has ended.
    void Visit(Kelto_ServerContainerInstance& rxInstance) override
    {
        const u32 uClassification = rxInstance.GetClassification();
        if (uClassification != KeltoContainerClass_Mesh && uClassification != KeltoContainerClass_WaypointBlocker)
            return;
        const Kelto_Container* pxDefinition = rxInstance.GetDefinition();
        if (pxDefinition && (pxDefinition->BlocksWaypoints() || pxDefinition->FindsBlockedWaypoints()))
            m_apxFound.push_back(&rxInstance);
    }
    std::vector<Kelto_ServerContainerInstance*> m_apxFound;
};
} // namespace

// True means there was nothing to do or that the part has entries in the list; false means it
// blocks by its definition but no entries were found for it.
bool Kelto_ServerEntity_Container::SetPartLinkBlocks(u32 uUniqueID, const Kelto_Container* pxDefinition, bool bBlock)
{
    if (!pxDefinition || !(pxDefinition->BlocksWaypoints() || pxDefinition->FindsBlockedWaypoints()))
        return true;
    // Only blocking needs the geometry. Unblocking works from the entries already in the list.
    if (bBlock && pxDefinition->FindsBlockedWaypoints())
        ComputeLinkBlocks(uUniqueID, pxDefinition);
    if (m_xLinkBlocks.IsEmpty())
        return false;
    u32 uIndex = FindFirstLinkBlock(uUniqueID);
    // The search may give the end of the list or the place of another part, so both are checked
    // before the entry is used.
    if (uIndex >= m_xLinkBlocks.GetSize() || m_xLinkBlocks[uIndex].m_uUniqueID != uUniqueID)
        return false;
    Kelto_WaypointLinkGraph* pxGraph = Kelto_WaypointLinkGraph::GetInstance();
    // Relies on the list being sorted by part: the run of entries ends at the first one with
    // another ID.
    for (; uIndex < m_xLinkBlocks.GetSize() && m_xLinkBlocks[uIndex].m_uUniqueID == uUniqueID; ++uIndex)
    {
        Kelto_Container_LinkBlock& rxBlock = m_xLinkBlocks[uIndex];
        Kelto_Vector_3 xPosition, xOffset;
        u32 uNumLinks = 0;
        // An entry whose waypoint or link the graph doesn't know is passed over before its applied
        // bit or the count is touched.
        if (!pxGraph || !pxGraph->GetWaypoint(rxBlock.m_usWaypointID, xPosition, xOffset, uNumLinks) ||
            rxBlock.m_usLinkIndex >= uNumLinks)
            continue;
        // Each entity adds and removes only its own block: the link's own blocked bit may be another's.
        if (rxBlock.m_bApplied == bBlock)
            continue;
        // The bit and the count must move together, since SetAllLinkBlocks trusts the count.
        // Blocking a part with three entries twice adds 3 and then 0.
        rxBlock.m_bApplied = bBlock;
        m_iNumAppliedLinkBlocks += bBlock ? 1 : -1;
        if (pxDefinition->BlocksWaypointsDirectly())
            pxGraph->ChangeConnectionBlockCount(rxBlock.m_usWaypointID, rxBlock.m_usLinkIndex, bBlock);
        else
            ApplyWaypointLinkBlock(rxBlock, uUniqueID, pxDefinition, bBlock);
    }
    return true;
}

// Brings each blocking part in line with its own on or off state, or lifts them all when bBlock is
// false.
void Kelto_ServerEntity_Container::SetAllLinkBlocks(bool bBlock)
{
    // With no entries, or none applied when lifting, the walk through the tree is saved.
    if (m_xLinkBlocks.IsEmpty() || (!bBlock && m_iNumAppliedLinkBlocks <= 0) || !m_pxServerInstance)
        return;
    BlockingPartVisitor xVisitor;
    Kelto_ServerContainerInstance::VisitTree(m_pxServerInstance, xVisitor);
    for (Kelto_ServerContainerInstance* pxInstance : xVisitor.m_apxFound)
    {
        // A part that is off stays unblocked even when the entity as a whole is to block.
        const bool bWanted = bBlock && !pxInstance->IsOff();
        // Parts already in the wanted state are left alone, so repeated calls cost little more
        // than the walk.
        if (pxInstance->IsBlocking() != bWanted)
            pxInstance->SetWaypointBlocking(bWanted);
    }
}

// Collects the links crossed by the part's present geometry and merges them into the entity's
// list. It marks nothing as applied; SetPartLinkBlocks does that afterwards.
bool Kelto_ServerEntity_Container::ComputeLinkBlocks(u32 uUniqueID, const Kelto_Container*)
{
    Kelto_ServerEntity_Container_ClientSide* pxClientSide = Kelto_ServerEntity_Container_ClientSide::Get();
    std::vector<Kelto_ServerEntity_Container_ClientSide::BlockingPart> axParts;
    // The geometry belongs to the client side, so without it the list stays as it was.
    if (!pxClientSide || !pxClientSide->GetBlockingParts(GetGuid(), uUniqueID, axParts))
        return false;
    Kelto_WaypointLinkGraph* pxGraph = Kelto_WaypointLinkGraph::GetInstance();
    if (!pxGraph)
        return false;
    // Gathered apart first, so the entity's list changes only after all parts have been tested.
    std::vector<Kelto_Container_LinkBlock> axFound;
    for (const Kelto_ServerEntity_Container_ClientSide::BlockingPart& xPart : axParts)
    {
        if (!xPart.m_pxDefinition)
            continue;
        // Chooses the gatherer by classification, which the unchecked casts inside both of them
        // depend on.
        const u32 uClassification = xPart.m_pxDefinition->GetClassification();
        if (uClassification == KeltoContainerClass_Mesh)
            GatherMesh(*pxGraph, xPart, axFound);
        else if (uClassification == KeltoContainerClass_WaypointBlocker)
            GatherBlocker(*pxGraph, xPart, axFound);
    }
    // This only says that nothing was found now. The list may still hold earlier entries, and
    // SetPartLinkBlocks therefore looks at the list and not at this answer.
    if (axFound.empty())
        return false;
    // Inserted each at its sorted place, an entry the list holds already staying as it is (with
    // its applied bit), so that the list stays grouped by part whatever the order of computing.
    for (const Kelto_Container_LinkBlock& xBlock : axFound)
        InsertLinkBlock(xBlock);
    return !m_xLinkBlocks.IsEmpty();
}

void Kelto_ServerEntity_Container::ApplyWaypointLinkBlock(const Kelto_Container_LinkBlock&, u32, const Kelto_Container*, bool)
{
}
