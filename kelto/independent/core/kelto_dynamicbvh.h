#ifndef KELTO_DYNAMICBVH_H
#define KELTO_DYNAMICBVH_H

// A bounding-volume hierarchy over the renderable entities, stored as one
// array of 2n - 1 nodes (node 0 the root, the second child always right after
// the first). It is rebuilt from scratch when its object set changes and
// refitted in one backward pass otherwise. The walks keep their pending nodes
// on fixed stacks of 32 entries and allocate nothing.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/debugging/kelto_assert.h"

class Kelto_Entity_Renderable;

struct Kelto_DynamicBVH_Node
{
    Kelto_Bounding_Box m_xBox;
    // 0: no children.
    u32 m_uFirstChild;
    // Null for inner nodes and for leaves whose object left the tree.
    Kelto_Entity_Renderable* m_pxObject;
    // Frame number of the next visibility test; 0 after a build.
    u32 m_uNextVisibilityTest;
};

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

class Kelto_DynamicBVH
{
public:
    static const u32 STACK_SIZE = 32;
    static const u32 REFIT_LIMIT = 100;
    static constexpr float MIN_DIRECTION = 1e-6f;

    typedef void (*BoundsFn)(Kelto_Entity_Renderable* pxObject, Kelto_Bounding_Box& rxBox);
    typedef void (*ReleaseFn)(Kelto_Entity_Renderable* pxObject);
    // Answers whether a box can be seen (the occlusion test of the walk).
    typedef bool (*VisibilityFn)(const Kelto_Bounding_Box& xBox, bool bFrustumTest, bool bIsLeaf);

    explicit Kelto_DynamicBVH(ReleaseFn pfnRelease = nullptr);
    ~Kelto_DynamicBVH();
    Kelto_DynamicBVH(const Kelto_DynamicBVH&) = delete;
    Kelto_DynamicBVH& operator=(const Kelto_DynamicBVH&) = delete;

    // Brings the tree up to date with the objects for frame uFrame: a full build
    // when empty or after REFIT_LIMIT refits, nothing when already updated this
    // frame, a refit otherwise.
    void Update(Kelto_Entity_Renderable* const* ppxObjects, u32 uNumObjects, BoundsFn pfnBounds, u32 uFrame);
    void Build(Kelto_Entity_Renderable* const* ppxObjects, u32 uNumObjects, BoundsFn pfnBounds);
    void Refit(BoundsFn pfnBounds);
    void Clear();
    // Takes a prepared node array (allocated with KELTO_NEW []) in place of the current tree.
    void AdoptNodes(Kelto_DynamicBVH_Node* pxNodes, u32 uNumNodes, u32 uNumLeaves);
    // The last leaf holding the object loses it; its box stays until the next build or refit.
    void RemoveObject(const Kelto_Entity_Renderable* pxObject);

    bool IsEmpty() const { return m_pxNodes == nullptr; }
    u32 GetNumNodes() const { return m_uNumNodes; }
    u32 GetNumLeaves() const { return m_uNumLeaves; }
    u32 GetDeepestStack() const { return m_uDeepestStack; }
    u32 GetRefitsSinceRebuild() const { return m_uRefitsSinceRebuild; }
    const Kelto_DynamicBVH_Node* GetNodes() const { return m_pxNodes; }
    Kelto_DynamicBVH_Node* GetNodes() { return m_pxNodes; }

    // The ray walk. TQuery supplies IsFinished, GetMaxDistance, GetCurrentDistance,
    // IsIgnored (guid, object) and TestLeaf (object, input).
    template <class TQuery> void RayQuery(const Kelto_LOS_InputData& xInput, TQuery& rxQuery);
    // Ray test of the line-of-sight input against the renderables' own tests.
    void QueryLOS(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult);

    // The visible-leaf walk: TVisitor::Visit (object) for every leaf that survives
    // the frustum planes (none given: no plane test) and the visibility test
    // (none given: every node counts as visible).
    template <class TVisitor>
    void VisitVisibleLeaves(TVisitor& rxVisitor, const Kelto_FrustumPlanes* pxPlanes, VisibilityFn pfnVisible);

    // A walk that would need more than STACK_SIZE pending nodes skips the subtree
    // and reports once.
    static void ReportStackFull();
    static u32 GetNextVisibilityDelay();
    static u32 GetCurrentFrame();

private:
    Kelto_DynamicBVH_Node* m_pxNodes;
    u32 m_uNumLeaves;
    u32 m_uNumNodes;
    u32 m_uDeepestStack;
    u32 m_uLastUpdateFrame;
    u32 m_uRefitsSinceRebuild;
    u32 m_uRefitLimit;
    ReleaseFn m_pfnRelease;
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

template <class TQuery> void Kelto_DynamicBVH::RayQuery(const Kelto_LOS_InputData& xInput, TQuery& rxQuery)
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
        const Kelto_DynamicBVH_Node& xNode = m_pxNodes[auStack[--uDepth]];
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

template <class TVisitor>
void Kelto_DynamicBVH::VisitVisibleLeaves(TVisitor& rxVisitor, const Kelto_FrustumPlanes* pxPlanes,
                                          VisibilityFn pfnVisible)
{
    if (!m_pxNodes)
        return;
    const u32 uFrame = GetCurrentFrame();
    u32 auNodeStack[STACK_SIZE];
    u32 auClipMask[STACK_SIZE];
    u32 uDepth = 0;
    auNodeStack[0] = 0;
    auClipMask[0] = pxPlanes ? 0x1Fu : 0u;
    uDepth = 1;
    while (uDepth)
    {
        --uDepth;
        Kelto_DynamicBVH_Node& xNode = m_pxNodes[auNodeStack[uDepth]];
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
            if (uDepth >= STACK_SIZE)
            {
                ReportStackFull();
                break;
            }
            auNodeStack[uDepth] = xNode.m_uFirstChild + u;
            auClipMask[uDepth] = uClipMask;
            ++uDepth;
        }
    }
}

#endif
