// The waypoint links a physical object's body stands across: worked out from the
// navigation graph's waypoints near the body, kept in the object's link-block table and
// counted as blockers on the navigation graph while the object blocks.

#include <new>

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_waypointlinkgraph.h"
#include "kelto/independent/physics/kelto_physics_object.h"

namespace
{
// The two work lists shared by every calculation of a batch.
template <class T> struct WorkList
{
    // pxEntries holds uCapacity slots, of which the first uCount are in use. There is no
    // destructor, so the buffer lives until Free is called.
    T* pxEntries = nullptr;
    u32 uCount = 0;
    u32 uCapacity = 0;

    // A failed allocation leaves the capacity at 0, which Append treats as a full list and tries
    // to grow. The member needs this-> because the parameter has the same name.
    bool Allocate(u32 uCapacity)
    {
        pxEntries = new (std::nothrow) T[uCapacity];
        uCount = 0;
        this->uCapacity = pxEntries ? uCapacity : 0;
        return pxEntries != nullptr;
    }
    void Free()
    {
        delete[] pxEntries;
        pxEntries = nullptr;
        uCount = uCapacity = 0;
    }
    bool Append(const T& xEntry)
    {
        // A full list grows by a fixed step, for example from 512 to 768 slots. If that allocation
        // fails, the old buffer and its entries are left untouched.
        if (uCount == uCapacity)
        {
            const u32 uNewCapacity = uCapacity + Kelto_ServerEntity_PhysicalObject::uLINK_LIST_GROWTH;
            T* pxNew = new (std::nothrow) T[uNewCapacity];
            if (!pxNew)
                return false;
            for (u32 i = 0; i < uCount; ++i)
                pxNew[i] = pxEntries[i];
            delete[] pxEntries;
            pxEntries = pxNew;
            uCapacity = uNewCapacity;
        }
        pxEntries[uCount++] = xEntry;
        return true;
    }
    bool Contains(const T& xEntry) const
    {
        for (u32 i = 0; i < uCount; ++i)
            if (pxEntries[i] == xEntry)
                return true;
        return false;
    }
};

// One set serves all objects. Each calculation resets both counts, so two calculations must never
// overlap.
struct LinkBlockLists
{
    bool bInitialised = false;
    WorkList<u16> xWaypointsToTest;
    WorkList<Kelto_ServerEntity_PhysicalObject::LinkBlock> xLinksToBlock;
};

LinkBlockLists& L()
{
    static LinkBlockLists s_x;
    return s_x;
}

bool operator==(const Kelto_ServerEntity_PhysicalObject::LinkBlock& a,
                const Kelto_ServerEntity_PhysicalObject::LinkBlock& b)
{
    return a.m_usWaypointID == b.m_usWaypointID && a.m_usLinkIndex == b.m_usLinkIndex;
}

// Fits AddWaypointToTest to the callback signature of the tree query; the context pointer is
// unused because the target list is shared.
void AddFromTree(void*, u16 usWaypointID)
{
    Kelto_ServerEntity_PhysicalObject::AddWaypointToTest(usWaypointID);
}

// Shorter links are skipped, which keeps the division by the link length away from zero.
const f32 fMIN_LINK_LENGTH = 0.0001f;
} // namespace

void Kelto_ServerEntity_PhysicalObject::InitialiseLinkBlockCalculations()
{
    LinkBlockLists& x = L();
    if (x.bInitialised)
        return;
    x.xWaypointsToTest.Allocate(uLINK_LIST_INITIAL_CAPACITY);
    x.xLinksToBlock.Allocate(uLINK_LIST_INITIAL_CAPACITY);
    x.bInitialised = true;
}

void Kelto_ServerEntity_PhysicalObject::ShutdownLinkBlockCalculations()
{
    LinkBlockLists& x = L();
    if (!x.bInitialised)
        return;
    x.xWaypointsToTest.Free();
    x.xLinksToBlock.Free();
    x.bInitialised = false;
}

bool Kelto_ServerEntity_PhysicalObject::AreLinkBlockCalculationsInitialised()
{
    return L().bInitialised;
}

u32 Kelto_ServerEntity_PhysicalObject::GetWaypointsToTestCapacity()
{
    return L().xWaypointsToTest.uCapacity;
}

u32 Kelto_ServerEntity_PhysicalObject::GetLinksToBlockCapacity()
{
    return L().xLinksToBlock.uCapacity;
}

// The lists are freed at the end even if the caller had set them up beforehand, so single
// calculations after this need InitialiseLinkBlockCalculations again.
void Kelto_ServerEntity_PhysicalObject::CalculateAllWaypointLinkBlocks()
{
    InitialiseLinkBlockCalculations();
    for (Kelto_HashedList_It<Kelto_ServerEntity_PhysicalObject> xIt(GetRegistry(), false); !xIt.IsFinished();
         xIt.Next())
        xIt.GetCurrent()->CalculateWaypointLinkBlocks();
    ShutdownLinkBlockCalculations();
}

void Kelto_ServerEntity_PhysicalObject::AddWaypointToTest(u16 usWaypointID)
{
    if (!L().xWaypointsToTest.Append(usWaypointID))
        KELTO_ASSERT(false, "Kelto_ServerEntity_PhysicalObject::AddWaypointToTest - cannot allocate any more memory");
}

bool Kelto_ServerEntity_PhysicalObject::AddLinkToBlock(u16 usWaypointID, u16 usLinkIndex)
{
    LinkBlock xEntry;
    xEntry.m_usWaypointID = usWaypointID;
    xEntry.m_usLinkIndex = usLinkIndex;
    if (L().xLinksToBlock.Append(xEntry))
        return true;
    KELTO_ASSERT(false, "Kelto_ServerEntity_PhysicalObject::AddLinkToBlock - cannot allocate any more memory");
    return false;
}

// The state bit records whether this object's table is currently counted on the graph. Repeated
// calls with the same value do nothing, so each entry is counted and released once. The table must
// not be swapped while the bit is set, or the release would go to different links.
void Kelto_ServerEntity_PhysicalObject::SetLinksBlocked(bool bBlocked)
{
    if (bBlocked == ((m_uStateBits & STATE_LINKS_BLOCKED) != 0))
        return;
    if (Kelto_WaypointLinkGraph* pxGraph = Kelto_WaypointLinkGraph::GetInstance())
        for (u32 i = 0; i < m_uNumLinkBlocks; ++i)
            pxGraph->ChangeConnectionBlockCount(m_pxLinkBlocks[i].m_usWaypointID, m_pxLinkBlocks[i].m_usLinkIndex,
                                                bBlocked);
    if (bBlocked)
        m_uStateBits |= STATE_LINKS_BLOCKED;
    else
        m_uStateBits &= ~STATE_LINKS_BLOCKED;
}

bool Kelto_ServerEntity_PhysicalObject::ClearWaypointLinkBlocks()
{
    const bool bHad = m_uNumLinkBlocks != 0;
    delete[] m_pxLinkBlocks;
    m_pxLinkBlocks = nullptr;
    m_uNumLinkBlocks = 0;
    // With the bit cleared, a later SetLinksBlocked(false) does nothing, so counts already raised
    // on the graph stay raised.
    m_uStateBits &= ~STATE_LINKS_BLOCKED;
    return bHad;
}

// Rebuilds the table and returns whether it differs from the old one. Once past the two early
// checks, the object ends up not blocking, even if the result is false; applying the new table
// takes a SetLinksBlocked(true) from elsewhere. The early checks leave the table and the counts as
// they were.
bool Kelto_ServerEntity_PhysicalObject::CalculateWaypointLinkBlocks()
{
    LinkBlockLists& xLists = L();
    if (!xLists.bInitialised)
    {
        KELTO_ASSERTF(false,
                      "Kelto_ServerEntity_PhysicalObject::CalculateWaypointLinkBlocks - calculations not initialised "
                      "yet. Guid %u, ParentGuid %u",
                      GetGuid(), m_uParentGuid);
        return false;
    }
    if (!m_pxDynamicObject)
    {
        KELTO_ASSERTF(false,
                      "Kelto_ServerEntity_PhysicalObject::CalculateWaypointLinkBlocks - no physics object. This may "
                      "leave links unblocked. Guid %u, ParentGuid %u",
                      GetGuid(), m_uParentGuid);
        return false;
    }

    // The counts are released while the member still points to the old table, since
    // SetLinksBlocked walks it. The old array is kept for the comparison at the end.
    LinkBlock* pxOld = m_pxLinkBlocks;
    const u32 uOldCount = m_uNumLinkBlocks;
    SetLinksBlocked(false);
    m_pxLinkBlocks = nullptr;
    m_uNumLinkBlocks = 0;

    if (!(m_uFlags & FLAG_BLOCKS_WAYPOINT_LINKS))
    {
        delete[] pxOld;
        return uOldCount != 0;
    }

    // Only the counts are reset; the buffers are reused across the batch.
    xLists.xWaypointsToTest.uCount = 0;
    xLists.xLinksToBlock.uCount = 0;
    Kelto_WaypointLinkGraph* pxGraph = Kelto_WaypointLinkGraph::GetInstance();
    const Kelto_CollisionObject* pxProxy = m_pxDynamicObject->GetCollisionProxyData();
    if (pxGraph && pxProxy)
    {
        u32 uNumNodes = 0;
        if (const Kelto_StaticBVH_Node* pxNodes = pxGraph->GetWaypointBVHNodes(uNumNodes))
        {
            Kelto_Bounding_Box xBox = m_pxDynamicObject->GetBoundingBox();
            // The world box grows on every side by one and a half clearances, so a clearance of 2
            // adds 3 units each way.
            const f32 fGrow = 1.5f * pxGraph->GetClearance();
            xBox.MinX -= fGrow, xBox.MinY -= fGrow, xBox.MinZ -= fGrow;
            xBox.MaxX += fGrow, xBox.MaxY += fGrow, xBox.MaxZ += fGrow;
            Kelto_WaypointLinkGraph::QueryBVH(pxNodes, uNumNodes, xBox, &AddFromTree, nullptr);
        }

        const Kelto_Vector_3 P = m_pxDynamicObject->GetPosition();
        const Kelto_Matrix_3x3 R = m_pxDynamicObject->GetOrientation();
        const Kelto_Bounding_Box& B = pxProxy->GetBoundingBox();
        bool bStop = false;
        for (u32 w = 0; w < xLists.xWaypointsToTest.uCount && !bStop; ++w)
        {
            const u16 W = xLists.xWaypointsToTest.pxEntries[w];
            Kelto_Vector_3 xPos, xNormal;
            u32 uNumLinks = 0;
            if (!pxGraph->GetWaypoint(W, xPos, xNormal, uNumLinks))
                continue;
            // Link indices are stored in 16 bits, hence the bound of 0xFFFF.
            for (u32 j = 0; j < uNumLinks && j <= 0xFFFFu && !bStop; ++j)
            {
                const u16 W2 = pxGraph->GetLinkTarget(W, j);
                Kelto_Vector_3 xPos2, xNormal2;
                u32 uNumLinks2 = 0;
                if (!pxGraph->GetWaypoint(W2, xPos2, xNormal2, uNumLinks2))
                    continue;
                const Kelto_Vector_3 d = xPos2 - xPos;
                const f32 L = d.Magnitude();
                if (L <= fMIN_LINK_LENGTH)
                    continue;
                // The link is taken into the body's frame, to be tested against the proxy's own
                // box. Its direction has unit length, so the hit distance compares directly with
                // L.
                const Kelto_Vector_3 u = R * (d * (1.0f / L));
                // Two rays are tried: from the waypoint itself, and from half a unit along its
                // normal. The limit of 0.51 admits t = 0.5 and ends the loop at 1.0.
                for (f32 t = 0.0f; t < 0.51f; t += 0.5f)
                {
                    const Kelto_Vector_3 o = R * (xPos + xNormal * t - P);
                    f32 h = 0.0f;
                    // A hit beyond the far waypoint does not block: with L = 4, h = 3 counts and h
                    // = 5 does not. The negated comparison also rejects a NaN distance.
                    if (!Kelto_Maths::RayIntersectsBoundingBox(o, u, B, &h, nullptr, nullptr, nullptr) || !(L >= h))
                        continue;
                    if (!AddLinkToBlock(W, static_cast<u16>(j)))
                    {
                        bStop = true;
                        break;
                    }
                    // A listed W2 gets its own pass, which tests its links from its end. Otherwise
                    // nothing else would examine the way back, so W2's first link to W is added
                    // here without a ray test.
                    if (!xLists.xWaypointsToTest.Contains(W2))
                    {
                        for (u32 k = 0; k < uNumLinks2 && k <= 0xFFFFu; ++k)
                        {
                            if (pxGraph->GetLinkTarget(W2, k) != W)
                                continue;
                            if (!AddLinkToBlock(W2, static_cast<u16>(k)))
                                bStop = true;
                            break;
                        }
                    }
                    // One hit is enough; going on to the second ray could add the same link twice.
                    break;
                }
            }
        }
    }

    // This also runs after an early stop, so the links gathered until then form the table. With
    // none found, the table stays null.
    if (xLists.xLinksToBlock.uCount != 0)
    {
        m_pxLinkBlocks = new LinkBlock[xLists.xLinksToBlock.uCount];
        for (u32 i = 0; i < xLists.xLinksToBlock.uCount; ++i)
            m_pxLinkBlocks[i] = xLists.xLinksToBlock.pxEntries[i];
        m_uNumLinkBlocks = xLists.xLinksToBlock.uCount;
    }

    // Different counts settle the result at once, so pxOld is only indexed within its size. The
    // comparison is by position: the same links in another order count as a change.
    bool bChanged = m_uNumLinkBlocks != uOldCount;
    for (u32 i = 0; i < m_uNumLinkBlocks && !bChanged; ++i)
        bChanged = !(m_pxLinkBlocks[i] == pxOld[i]);
    delete[] pxOld;
    return bChanged;
}
