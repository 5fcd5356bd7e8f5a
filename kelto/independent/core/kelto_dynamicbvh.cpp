#include "kelto/independent/core/kelto_dynamicbvh.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
struct WorkItem
{
    Kelto_Bounding_Box xBox;
    Kelto_Vector_3 xCentre;
    Kelto_Entity_Renderable* pxObject;
};

struct BuildEntry
{
    u32 uNode;
    u32 uStart;
    u32 uEnd;
};

float Axis(const Kelto_Vector_3& v, u32 uAxis) { return uAxis == 0 ? v.x : (uAxis == 1 ? v.y : v.z); }
} // namespace

bool Kelto_DynamicBVH_TestFrustumPlanes(const Kelto_Bounding_Box& xBox, const Kelto_FrustumPlanes& xPlanes, u32& ruMask)
{
    const Kelto_Vector_3 c = xBox.GetCentre();
    const Kelto_Vector_3 h = xBox.GetMax() - c;
    u32 uMask = ruMask;
    for (u32 i = 0; i < 5; ++i)
    {
        const u32 uBit = 1u << i;
        if (!(uMask & uBit))
            continue;
        const float s = xPlanes.m_afDistance[i] - xPlanes.m_axNormal[i].Dot(c);
        const float r = h.Dot(xPlanes.m_axAbsNormal[i]);
        if (s + r < 0.0f)
            return false;
        if (!(s - r < 0.0f))
            uMask &= ~uBit;
    }
    ruMask = uMask;
    return true;
}

Kelto_DynamicBVH::Kelto_DynamicBVH(ReleaseFn pfnRelease)
    : m_pxNodes(nullptr), m_uNumLeaves(0), m_uNumNodes(0), m_uDeepestStack(0), m_uLastUpdateFrame(0),
      m_uRefitsSinceRebuild(0), m_uRefitLimit(REFIT_LIMIT), m_pfnRelease(pfnRelease)
{
}

Kelto_DynamicBVH::~Kelto_DynamicBVH() { Clear(); }

void Kelto_DynamicBVH::Clear()
{
    if (m_pxNodes && m_pfnRelease)
        for (u32 u = 0; u < m_uNumNodes; ++u)
            if (m_pxNodes[u].m_pxObject)
                m_pfnRelease(m_pxNodes[u].m_pxObject);
    delete[] m_pxNodes;
    m_pxNodes = nullptr;
    m_uNumLeaves = 0;
    m_uNumNodes = 0;
}

void Kelto_DynamicBVH::AdoptNodes(Kelto_DynamicBVH_Node* pxNodes, u32 uNumNodes, u32 uNumLeaves)
{
    Clear();
    m_pxNodes = uNumNodes ? pxNodes : nullptr;
    m_uNumNodes = uNumNodes;
    m_uNumLeaves = uNumLeaves;
}

void Kelto_DynamicBVH::RemoveObject(const Kelto_Entity_Renderable* pxObject)
{
    if (!m_pxNodes)
        return;
    for (u32 u = m_uNumNodes; u-- > 0;)
    {
        if (m_pxNodes[u].m_pxObject == pxObject)
        {
            m_pxNodes[u].m_pxObject = nullptr;
            m_pxNodes[u].m_uFirstChild = 0;
            return;
        }
    }
}

void Kelto_DynamicBVH::Update(Kelto_Entity_Renderable* const* ppxObjects, u32 uNumObjects, BoundsFn pfnBounds,
                              u32 uFrame)
{
    if (!m_pxNodes || (uFrame != m_uLastUpdateFrame && m_uRefitsSinceRebuild >= m_uRefitLimit))
    {
        Build(ppxObjects, uNumObjects, pfnBounds);
        m_uRefitsSinceRebuild = 0;
    }
    else if (uFrame == m_uLastUpdateFrame)
    {
        return;
    }
    else
    {
        Refit(pfnBounds);
        ++m_uRefitsSinceRebuild;
    }
    m_uLastUpdateFrame = uFrame;
}

void Kelto_DynamicBVH::Build(Kelto_Entity_Renderable* const* ppxObjects, u32 uNumObjects, BoundsFn pfnBounds)
{
    Clear();
    if (uNumObjects == 0)
        return;
    m_uNumLeaves = uNumObjects;
    m_uNumNodes = 2 * uNumObjects - 1;
    Kelto_DynamicBVH_Node* pxNodes = KELTO_NEW Kelto_DynamicBVH_Node[m_uNumNodes];
    WorkItem* pxItems = KELTO_NEW WorkItem[uNumObjects];
    u32* puIndex = KELTO_NEW u32[uNumObjects];
    for (u32 u = 0; u < m_uNumNodes; ++u)
        pxNodes[u] = Kelto_DynamicBVH_Node{Kelto_Bounding_Box(), 0, nullptr, 0};

    u32 uOut = 0;
    for (u32 u = 0; u < uNumObjects; ++u)
    {
        WorkItem& rxItem = pxItems[uOut++];
        rxItem.xBox = Kelto_Bounding_Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        pfnBounds(ppxObjects[u], rxItem.xBox);
        rxItem.xCentre = rxItem.xBox.GetCentre();
        rxItem.pxObject = ppxObjects[u];
        pxNodes[0].m_xBox.Enclose(rxItem.xBox);
        puIndex[u] = u;
    }
    KELTO_ASSERT(uOut == m_uNumLeaves, "Leaf count mismatch");

    BuildEntry axStack[STACK_SIZE];
    u32 uDepth = 0;
    axStack[uDepth++] = BuildEntry{0, 0, uNumObjects};
    u32 uNextFree = 1;
    bool bFailed = false;
    while (uDepth)
    {
        const BuildEntry xEntry = axStack[--uDepth];
        if (uDepth > m_uDeepestStack)
            m_uDeepestStack = uDepth;
        // Two children are pushed per split, so this keeps room for both.
        if (uDepth >= STACK_SIZE - 1)
        {
            KELTO_ASSERT(false, "Code bug: stack overflow - tree must be very unbalanced");
            bFailed = true;
            break;
        }
        Kelto_DynamicBVH_Node& rxNode = pxNodes[xEntry.uNode];
        if (xEntry.uEnd - xEntry.uStart <= 1)
        {
            rxNode.m_uFirstChild = 0;
            rxNode.m_pxObject = pxItems[puIndex[xEntry.uStart]].pxObject;
            continue;
        }
        const Kelto_Vector_3 xExtent = rxNode.m_xBox.GetSize();
        u32 uAxis = 2;
        if (xExtent.x > xExtent.y)
        {
            if (xExtent.x > xExtent.z)
                uAxis = 0;
        }
        else if (xExtent.y > xExtent.z)
        {
            uAxis = 1;
        }
        const float fSplit = Axis(rxNode.m_xBox.GetCentre(), uAxis);
        Kelto_Bounding_Box xBoxA;
        Kelto_Bounding_Box xBoxB;
        u32 uMid = xEntry.uStart;
        for (u32 i = xEntry.uStart; i < xEntry.uEnd; ++i)
        {
            const WorkItem& rxItem = pxItems[puIndex[i]];
            if (Axis(rxItem.xCentre, uAxis) > fSplit)
            {
                const u32 uTemp = puIndex[i];
                puIndex[i] = puIndex[uMid];
                puIndex[uMid] = uTemp;
                ++uMid;
                xBoxB.Enclose(rxItem.xBox);
            }
            else
            {
                xBoxA.Enclose(rxItem.xBox);
            }
        }
        if (uMid == xEntry.uStart)
        {
            uMid = (xEntry.uStart + xEntry.uEnd + 1) / 2;
            xBoxA.SetEmpty();
            xBoxB.SetEmpty();
            for (u32 i = xEntry.uStart; i < uMid; ++i)
                xBoxB.Enclose(pxItems[puIndex[i]].xBox);
            for (u32 i = uMid; i < xEntry.uEnd; ++i)
                xBoxA.Enclose(pxItems[puIndex[i]].xBox);
        }
        const u32 uFirst = uNextFree;
        uNextFree += 2;
        rxNode.m_uFirstChild = uFirst;
        rxNode.m_pxObject = nullptr;
        pxNodes[uFirst].m_xBox = xBoxA;
        pxNodes[uFirst + 1].m_xBox = xBoxB;
        axStack[uDepth++] = BuildEntry{uFirst, uMid, xEntry.uEnd};
        axStack[uDepth++] = BuildEntry{uFirst + 1, xEntry.uStart, uMid};
    }
    delete[] puIndex;
    delete[] pxItems;
    if (bFailed)
    {
        delete[] pxNodes;
        m_uNumLeaves = 0;
        m_uNumNodes = 0;
        return;
    }
    m_pxNodes = pxNodes;
}

void Kelto_DynamicBVH::Refit(BoundsFn pfnBounds)
{
    if (!m_pxNodes)
        return;
    for (u32 u = m_uNumNodes; u-- > 0;)
    {
        Kelto_DynamicBVH_Node& rxNode = m_pxNodes[u];
        if (rxNode.m_pxObject)
        {
            pfnBounds(rxNode.m_pxObject, rxNode.m_xBox);
        }
        else if (rxNode.m_uFirstChild)
        {
            rxNode.m_xBox = m_pxNodes[rxNode.m_uFirstChild].m_xBox;
            rxNode.m_xBox.Enclose(m_pxNodes[rxNode.m_uFirstChild + 1].m_xBox);
        }
    }
}

void Kelto_DynamicBVH::ReportStackFull()
{
    static bool s_bReported = false;
    if (s_bReported)
        return;
    s_bReported = true;
    KELTO_ASSERT(false, "BVH walk needs more than 32 pending nodes: skipping the subtree");
}

u32 Kelto_DynamicBVH::GetNextVisibilityDelay() { return static_cast<u32>(Kelto_Random::GetIntInRange(10, 20)); }

u32 Kelto_DynamicBVH::GetCurrentFrame() { return Kelto_Timers::GetFrameNumber(); }
