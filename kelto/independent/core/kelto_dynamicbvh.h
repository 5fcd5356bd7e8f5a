#ifndef KELTO_DYNAMICBVH_H
#define KELTO_DYNAMICBVH_H

// A bounding-volume hierarchy over a changing set of objects (the renderable
// entities, the server and the client pickups, the photons, the coronas and the
// light shafts), stored as one array of 2n - 1
// nodes (node 0 the root, the second child always right after the first). It
// is rebuilt from scratch when its object set changes or after REFIT_LIMIT
// refits, and refitted in one backward pass otherwise. The builds and walks
// keep their pending nodes on fixed stacks of 32 entries (the visible-item
// query of 34); a refit allocates nothing.

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/debugging/kelto_assert.h"

class Kelto_Entity_Renderable;

template <class TObject> struct Kelto_DynamicBVH_NodeOf
{
    Kelto_Bounding_Box m_xBox;
    // 0: no children.
    u32 m_uFirstChild;
    // Null for inner nodes and for leaves whose object left the tree.
    TObject* m_pxObject;
    // Frame number of the next visibility test of a renderable; 0 after a build
    // and always 0 in the pickup trees.
    u32 m_uNextVisibilityTest;
};

typedef Kelto_DynamicBVH_NodeOf<Kelto_Entity_Renderable> Kelto_DynamicBVH_Node;

// The five planes of a view frustum: unit normals, their component-wise
// absolute values and distances.
struct Kelto_FrustumPlanes
{
    Kelto_Vector_3 m_axNormal[5];
    Kelto_Vector_3 m_axAbsNormal[5];
    float m_afDistance[5];
};

// Tests a box against the planes whose bits are set in ruMask: false when the
// box lies wholly outside one of them; otherwise the mask keeps only the planes
// the box straddles.
bool Kelto_DynamicBVH_TestFrustumPlanes(const Kelto_Bounding_Box& xBox, const Kelto_FrustumPlanes& xPlanes, u32& ruMask);

// What every tree shares whatever it holds.
class Kelto_DynamicBVH_Shared
{
public:
    static const u32 STACK_SIZE = 32;
    // The visible-item query of the special-effects trees keeps two more.
    static const u32 QUERY_STACK_SIZE = 34;
    static const u32 REFIT_LIMIT = 100;
    static constexpr float MIN_DIRECTION = 1e-6f;

    // A walk that would need more than its stack's pending nodes skips the subtree
    // and reports once.
    static void ReportStackFull(u32 uStackSize = STACK_SIZE);
    // A build whose pending entries reach STACK_SIZE - 1 after a pop gives up.
    static void ReportBuildOverflow();
    static u32 GetNextVisibilityDelay();
    static u32 GetCurrentFrame();
    // The split axis of a box: X when its X extent is the greatest, else Y when
    // the Y extent beats Z, else Z (ties go to the later axis).
    static u32 GetSplitAxis(const Kelto_Bounding_Box& xBox);
    static float GetAxis(const Kelto_Vector_3& v, u32 uAxis) { return uAxis == 0 ? v.x : (uAxis == 1 ? v.y : v.z); }
};

// The line-of-sight query object of the ray walk: the renderables test
// themselves and lower the result's distance.
class Kelto_DynamicBVH_LOSQuery
{
public:
    Kelto_DynamicBVH_LOSQuery(const Kelto_LOS_InputData* pxInput, Kelto_LOS_Result* pxResult)
        : m_pxInput(pxInput), m_pxResult(pxResult)
    {
    }
    bool IsFinished() const { return false; }
    float GetMaxDistance() const { return m_pxInput->m_fInitialMaximumRange; }
    float GetCurrentDistance() const { return m_pxResult->m_fDistanceToIntersection; }
    bool IsIgnored(u32 uGuid, Kelto_Entity_Renderable* pxObject) const;
    bool TestLeaf(Kelto_Entity_Renderable* pxObject, const Kelto_LOS_InputData& xInput);

private:
    const Kelto_LOS_InputData* m_pxInput;
    Kelto_LOS_Result* m_pxResult;
};

template <class TObject> class Kelto_DynamicBVHOf : public Kelto_DynamicBVH_Shared
{
public:
    typedef Kelto_DynamicBVH_NodeOf<TObject> Node;
    typedef void (*BoundsFn)(TObject* pxObject, Kelto_Bounding_Box& rxBox);
    typedef void (*ReleaseFn)(TObject* pxObject);
    // Answers whether a box can be seen (the occlusion test of the walk).
    typedef bool (*VisibilityFn)(const Kelto_Bounding_Box& xBox, bool bFrustumTest, bool bIsLeaf);

    explicit Kelto_DynamicBVHOf(ReleaseFn pfnRelease = nullptr)
        : m_pxNodes(nullptr), m_uNumLeaves(0), m_uNumNodes(0), m_uDeepestStack(0), m_uLastUpdateFrame(0),
          m_uRefitsSinceRebuild(0), m_uRefitLimit(REFIT_LIMIT), m_pfnRelease(pfnRelease)
    {
    }
    ~Kelto_DynamicBVHOf() { Clear(); }
    Kelto_DynamicBVHOf(const Kelto_DynamicBVHOf&) = delete;
    Kelto_DynamicBVHOf& operator=(const Kelto_DynamicBVHOf&) = delete;

    // Brings the tree up to date with the objects for frame uFrame: a full build
    // when empty or after REFIT_LIMIT refits, nothing when already updated this
    // frame, a refit otherwise.
    void Update(TObject* const* ppxObjects, u32 uNumObjects, BoundsFn pfnBounds, u32 uFrame);
    // Whether Update for frame uFrame builds: the only case in which it reads the objects handed
    // to it, so a caller can skip gathering them for a refit.
    bool WillBuild(u32 uFrame) const
    {
        return !m_pxNodes || (uFrame != m_uLastUpdateFrame && m_uRefitsSinceRebuild >= m_uRefitLimit);
    }
    void Build(TObject* const* ppxObjects, u32 uNumObjects, BoundsFn pfnBounds);
    void Refit(BoundsFn pfnBounds);
    void Clear();
    // Takes a prepared node array (allocated with KELTO_NEW []) in place of the current tree.
    void AdoptNodes(Node* pxNodes, u32 uNumNodes, u32 uNumLeaves);
    // The last leaf holding the object loses it; its box stays until the next build or refit.
    void RemoveObject(const TObject* pxObject);

    bool IsEmpty() const { return m_pxNodes == nullptr; }
    u32 GetNumNodes() const { return m_uNumNodes; }
    u32 GetNumLeaves() const { return m_uNumLeaves; }
    u32 GetDeepestStack() const { return m_uDeepestStack; }
    u32 GetRefitsSinceRebuild() const { return m_uRefitsSinceRebuild; }
    u32 GetLastUpdateFrame() const { return m_uLastUpdateFrame; }
    const Node* GetNodes() const { return m_pxNodes; }
    Node* GetNodes() { return m_pxNodes; }

    // The ray walk. TQuery supplies IsFinished, GetMaxDistance, GetCurrentDistance,
    // IsIgnored (guid, object) and TestLeaf (object, input).
    template <class TQuery> void RayQuery(const Kelto_LOS_InputData& xInput, TQuery& rxQuery);
    // Ray test of the line-of-sight input against the renderables' own tests.
    void QueryLOS(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
    {
        Kelto_DynamicBVH_LOSQuery xQuery(&xInput, &rxResult);
        RayQuery(xInput, xQuery);
    }
    // Hands every leaf object whose box overlaps xBox to rxVisitor.Visit (object).
    template <class TVisitor> void VisitOverlapping(const Kelto_Bounding_Box& xBox, TVisitor& rxVisitor) const;

    // The visible-leaf walk: TVisitor::Visit (object) for every leaf that survives
    // the frustum planes (none given: no plane test) and the visibility test
    // (none given: every node counts as visible).
    template <class TVisitor>
    void VisitVisibleLeaves(TVisitor& rxVisitor, const Kelto_FrustumPlanes* pxPlanes, VisibilityFn pfnVisible)
    {
        WalkVisible<STACK_SIZE>(rxVisitor, pxPlanes, pfnVisible);
    }
    // The same walk on the query stack of QUERY_STACK_SIZE entries.
    template <class TVisitor>
    void Query(TVisitor& rxVisitor, const Kelto_FrustumPlanes* pxPlanes, VisibilityFn pfnVisible)
    {
        WalkVisible<QUERY_STACK_SIZE>(rxVisitor, pxPlanes, pfnVisible);
    }

private:
    template <u32 uStackSize, class TVisitor>
    void WalkVisible(TVisitor& rxVisitor, const Kelto_FrustumPlanes* pxPlanes, VisibilityFn pfnVisible);

    struct BuildItem
    {
        Kelto_Bounding_Box xBox;
        Kelto_Vector_3 xCentre;
        TObject* pxObject;
    };
    struct BuildEntry
    {
        u32 uNode;
        u32 uStart;
        u32 uEnd;
    };

    Node* m_pxNodes;
    u32 m_uNumLeaves;
    u32 m_uNumNodes;
    u32 m_uDeepestStack;
    u32 m_uLastUpdateFrame;
    u32 m_uRefitsSinceRebuild;
    u32 m_uRefitLimit;
    ReleaseFn m_pfnRelease;
};

typedef Kelto_DynamicBVHOf<Kelto_Entity_Renderable> Kelto_DynamicBVH;

template <class TObject> void Kelto_DynamicBVHOf<TObject>::Clear()
{
    if (m_pxNodes && m_pfnRelease)
    {
        for (u32 u = 0; u < m_uNumNodes; ++u)
        {
            if (m_pxNodes[u].m_pxObject)
            {
                m_pfnRelease(m_pxNodes[u].m_pxObject);
                m_pxNodes[u].m_pxObject = nullptr;
            }
        }
    }
    delete[] m_pxNodes;
    m_pxNodes = nullptr;
    m_uNumLeaves = 0;
    m_uNumNodes = 0;
    m_uDeepestStack = 0;
    m_uLastUpdateFrame = 0;
    m_uRefitsSinceRebuild = 0;
    m_uRefitLimit = REFIT_LIMIT;
}

template <class TObject> void Kelto_DynamicBVHOf<TObject>::AdoptNodes(Node* pxNodes, u32 uNumNodes, u32 uNumLeaves)
{
    Clear();
    m_pxNodes = uNumNodes ? pxNodes : nullptr;
    m_uNumNodes = uNumNodes;
    m_uNumLeaves = uNumLeaves;
}

template <class TObject> void Kelto_DynamicBVHOf<TObject>::RemoveObject(const TObject* pxObject)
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

template <class TObject>
void Kelto_DynamicBVHOf<TObject>::Update(TObject* const* ppxObjects, u32 uNumObjects, BoundsFn pfnBounds, u32 uFrame)
{
    if (WillBuild(uFrame))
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

template <class TObject>
void Kelto_DynamicBVHOf<TObject>::Build(TObject* const* ppxObjects, u32 uNumObjects, BoundsFn pfnBounds)
{
    Clear();
    if (uNumObjects == 0)
        return;
    // 2n - 1 must fit in a u32.
    if (uNumObjects > 0x7FFFFFFFu)
        return;
    m_uNumLeaves = uNumObjects;
    m_uNumNodes = 2 * uNumObjects - 1;
    Node* pxNodes = KELTO_NEW Node[m_uNumNodes];
    BuildItem* pxItems = KELTO_NEW BuildItem[uNumObjects];
    u32* puIndex = KELTO_NEW u32[uNumObjects];
    for (u32 u = 0; u < m_uNumNodes; ++u)
        pxNodes[u] = Node{Kelto_Bounding_Box(), 0, nullptr, 0};

    for (u32 u = 0; u < uNumObjects; ++u)
    {
        BuildItem& rxItem = pxItems[u];
        rxItem.xBox = Kelto_Bounding_Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        pfnBounds(ppxObjects[u], rxItem.xBox);
        rxItem.xCentre = rxItem.xBox.GetCentre();
        rxItem.pxObject = ppxObjects[u];
        pxNodes[0].m_xBox.Enclose(rxItem.xBox);
        puIndex[u] = u;
    }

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
            ReportBuildOverflow();
            bFailed = true;
            break;
        }
        Node& rxNode = pxNodes[xEntry.uNode];
        if (xEntry.uEnd - xEntry.uStart <= 1)
        {
            rxNode.m_uFirstChild = 0;
            rxNode.m_pxObject = pxItems[puIndex[xEntry.uStart]].pxObject;
            continue;
        }
        const u32 uAxis = GetSplitAxis(rxNode.m_xBox);
        const float fSplit = GetAxis(rxNode.m_xBox.GetCentre(), uAxis);
        Kelto_Bounding_Box xBoxA;
        Kelto_Bounding_Box xBoxB;
        u32 uMid = xEntry.uStart;
        for (u32 i = xEntry.uStart; i < xEntry.uEnd; ++i)
        {
            const BuildItem& rxItem = pxItems[puIndex[i]];
            if (GetAxis(rxItem.xCentre, uAxis) > fSplit)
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

template <class TObject> void Kelto_DynamicBVHOf<TObject>::Refit(BoundsFn pfnBounds)
{
    if (!m_pxNodes)
        return;
    for (u32 u = m_uNumNodes; u-- > 0;)
    {
        Node& rxNode = m_pxNodes[u];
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

template <class TObject>
template <class TVisitor>
void Kelto_DynamicBVHOf<TObject>::VisitOverlapping(const Kelto_Bounding_Box& xBox, TVisitor& rxVisitor) const
{
    if (!m_pxNodes)
        return;
    u32 auStack[STACK_SIZE];
    u32 uDepth = 0;
    auStack[uDepth++] = 0;
    while (uDepth)
    {
        const Node& xNode = m_pxNodes[auStack[--uDepth]];
        if (!xNode.m_xBox.Intersects(xBox))
            continue;
        if (xNode.m_pxObject)
        {
            rxVisitor.Visit(xNode.m_pxObject);
            continue;
        }
        if (!xNode.m_uFirstChild)
            continue;
        for (u32 u = 0; u < 2; ++u)
        {
            if (uDepth >= STACK_SIZE)
            {
                ReportStackFull();
                break;
            }
            auStack[uDepth++] = xNode.m_uFirstChild + u;
        }
    }
}

template <class TObject>
template <class TQuery>
void Kelto_DynamicBVHOf<TObject>::RayQuery(const Kelto_LOS_InputData& xInput, TQuery& rxQuery)
{
    if (rxQuery.IsFinished() || !m_pxNodes)
        return;
    Kelto_Vector_3 xInvDir;
    const float afDir[3] = {xInput.m_xDirection.x, xInput.m_xDirection.y, xInput.m_xDirection.z};
    float afInv[3];
    for (u32 i = 0; i < 3; ++i)
        afInv[i] = Kelto_Maths::Abs(afDir[i]) < MIN_DIRECTION ? 0.0f : 1.0f / afDir[i];
    xInvDir = Kelto_Vector_3(afInv[0], afInv[1], afInv[2]);

    float fBest = rxQuery.GetMaxDistance();
    float fRootDistance = fBest;
    if (!m_pxNodes[0].m_xBox.IntersectsRay(xInput.m_xStart, xInvDir, fRootDistance))
        return;
    const u32 uIgnore = xInput.m_uEntityToIgnore;

    u32 auStack[STACK_SIZE];
    u32 uDepth = 0;
    auStack[uDepth++] = 0;
    while (uDepth)
    {
        const Node& xNode = m_pxNodes[auStack[--uDepth]];
        if (xNode.m_pxObject)
        {
            if (uIgnore != 0 && rxQuery.IsIgnored(uIgnore, xNode.m_pxObject))
                continue;
            if (rxQuery.TestLeaf(xNode.m_pxObject, xInput))
                fBest = rxQuery.GetCurrentDistance();
            if (rxQuery.IsFinished())
                return;
            continue;
        }
        if (!xNode.m_uFirstChild)
            continue;
        const u32 uA = xNode.m_uFirstChild;
        const u32 uB = uA + 1;
        float fA = fBest;
        float fB = fBest;
        const bool bHitA = m_pxNodes[uA].m_xBox.IntersectsRay(xInput.m_xStart, xInvDir, fA);
        const bool bHitB = m_pxNodes[uB].m_xBox.IntersectsRay(xInput.m_xStart, xInvDir, fB);
        u32 auPush[2];
        u32 uNumPush = 0;
        if (bHitA && bHitB && fB > fA)
        {
            auPush[uNumPush++] = uB;
            auPush[uNumPush++] = uA;
        }
        else
        {
            if (bHitA)
                auPush[uNumPush++] = uA;
            if (bHitB)
                auPush[uNumPush++] = uB;
        }
        for (u32 u = 0; u < uNumPush; ++u)
        {
            if (uDepth >= STACK_SIZE)
            {
                ReportStackFull();
                break;
            }
            auStack[uDepth++] = auPush[u];
        }
    }
}

template <class TObject>
template <u32 uStackSize, class TVisitor>
void Kelto_DynamicBVHOf<TObject>::WalkVisible(TVisitor& rxVisitor, const Kelto_FrustumPlanes* pxPlanes,
                                              VisibilityFn pfnVisible)
{
    if (!m_pxNodes)
        return;
    const u32 uFrame = GetCurrentFrame();
    u32 auNodeStack[uStackSize];
    u32 auClipMask[uStackSize];
    u32 uDepth = 0;
    auNodeStack[0] = 0;
    auClipMask[0] = pxPlanes ? 0x1Fu : 0u;
    uDepth = 1;
    while (uDepth)
    {
        --uDepth;
        Node& xNode = m_pxNodes[auNodeStack[uDepth]];
        u32 uClipMask = auClipMask[uDepth];
        if (uClipMask && !Kelto_DynamicBVH_TestFrustumPlanes(xNode.m_xBox, *pxPlanes, uClipMask))
            continue;
        const bool bLeaf = xNode.m_pxObject != nullptr;
        if (pfnVisible && xNode.m_uNextVisibilityTest < uFrame)
        {
            if (!pfnVisible(xNode.m_xBox, false, bLeaf))
                continue;
            xNode.m_uNextVisibilityTest = uFrame + GetNextVisibilityDelay();
        }
        if (bLeaf)
        {
            rxVisitor.Visit(xNode.m_pxObject);
            continue;
        }
        if (!xNode.m_uFirstChild)
            continue;
        for (u32 u = 0; u < 2; ++u)
        {
            if (uDepth >= uStackSize)
            {
                ReportStackFull(uStackSize);
                break;
            }
            auNodeStack[uDepth] = xNode.m_uFirstChild + u;
            auClipMask[uDepth] = uClipMask;
            ++uDepth;
        }
    }
}

#endif
