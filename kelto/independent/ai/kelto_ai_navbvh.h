#ifndef KELTO_AI_NAVBVH_H
#define KELTO_AI_NAVBVH_H

// The walks over the navigation BVH (a static quad BVH whose item k is waypoint k) and the
// straight-line coverage test built on the ray walk. A visitor is any object with
// VisitNode(u32 uItem), called once per item of every leaf the query meets.

#include "kelto/independent/ai/kelto_navigation_params.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"

namespace Kelto_Navigation
{
// The walks keep their stack on the machine stack and allocate nothing.
static const u32 NAV_BVH_STACK_SIZE = 128;

// A stored tree can be deep enough to need more stack than the walks keep: the push is
// refused, its subtree skipped and this reports it, once per run.
void ReportNavBVHStackFull();

namespace Detail
{
template <class Visitor> inline void VisitChildren(const Kelto_StaticBVH_Node& xNode, u32 uMask, Visitor& rxVisitor,
                                                   u32* puStack, u32& ruDepth)
{
    for (int j = 0; j < 4; ++j)
    {
        if (!(uMask & (1u << j)))
            continue;
        const u32 uCount = xNode.GetChildItemCount(j);
        const u32 uIndex = xNode.GetChildIndex(j);
        if (uCount != 0)
        {
            for (u32 k = 0; k < uCount; ++k)
                rxVisitor.VisitNode(uIndex + k);
        }
        else if (uIndex != 0)
        {
            if (ruDepth >= NAV_BVH_STACK_SIZE)
            {
                ReportNavBVHStackFull();
                continue;
            }
            puStack[ruDepth++] = uIndex;
        }
    }
}
} // namespace Detail

// Every item whose leaf box meets the query box (touching counts). Depth first, later
// children first.
template <class Visitor> void QueryBox(const Kelto_StaticBVH& xBVH, const Kelto_Bounding_Box& xBox, Visitor& rxVisitor)
{
    const Kelto_StaticBVH_Node* pxNodes = xBVH.GetNodes();
    if (!pxNodes || xBVH.GetNumberOfNodes() == 0)
        return;
    Kelto_StaticBVH_SplatBox xSplat;
    Kelto_StaticBVH::SplatQueryBox(xSplat, xBox);
    u32 auStack[NAV_BVH_STACK_SIZE];
    u32 uDepth = 0;
    auStack[uDepth++] = 0;
    while (uDepth > 0)
    {
        const Kelto_StaticBVH_Node& xNode = pxNodes[auStack[--uDepth]];
        Detail::VisitChildren(xNode, Kelto_StaticBVH::OverlapChildren(xNode, xSplat), rxVisitor, auStack, uDepth);
    }
}

// Every item whose leaf box the ray from xOrigin along the unit xDirection meets within
// fLength (touching counts, a box around the origin included).
template <class Visitor>
void QueryRay(const Kelto_StaticBVH& xBVH, const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, f32 fLength,
              Visitor& rxVisitor)
{
    const Kelto_StaticBVH_Node* pxNodes = xBVH.GetNodes();
    if (!pxNodes || xBVH.GetNumberOfNodes() == 0)
        return;
    Kelto_StaticBVH_SplatRay xRay;
    Kelto_StaticBVH::SplatRay(xRay, xOrigin, xDirection);
    u32 auStack[NAV_BVH_STACK_SIZE];
    u32 uDepth = 0;
    auStack[uDepth++] = 0;
    while (uDepth > 0)
    {
        const Kelto_StaticBVH_Node& xNode = pxNodes[auStack[--uDepth]];
        Detail::VisitChildren(xNode, Kelto_StaticBVH::RayOverlapChildren(xNode, xRay, fLength), rxVisitor, auStack,
                              uDepth);
    }
}

// Where the line xOrigin + t * xSegment runs inside the solid cylinder from xStart along the
// unit xAxis for fHeight with radius fRadius, from t = 0 on: false when it never does (entry
// and exit 0). t is measured in segment lengths, so the exit may lie beyond 1; entry and exit
// are equal where the line only touches the cylinder.
bool RayIntersectsCylinder(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xSegment, const Kelto_Vector_3& xStart,
                           const Kelto_Vector_3& xAxis, f32 fHeight, f32 fRadius, f32& rfEntry, f32& rfExit);

// Collects, for one segment, where it runs inside the cylinder of each waypoint the ray walk
// delivers and the params accept.
class LineSegmentHelper
{
public:
    static const u32 MAX_HITS = 128;

    LineSegmentHelper(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xSegment, const TestParams& rxParams)
        : m_xStart(xStart), m_xSegment(xSegment), m_rxParams(rxParams), m_uNumHits(0), m_bFull(false)
    {
    }

    void VisitNode(u32 uItem);
    // Whether the hits, joined, run unbroken from the segment's start to its end.
    bool IsCovered();

    u32 GetNumHits() const { return m_uNumHits; }
    f32 GetHitEntry(u32 u) const { return m_axHits[u].fEntry; }
    f32 GetHitExit(u32 u) const { return m_axHits[u].fExit; }

private:
    struct Hit
    {
        f32 fEntry;
        f32 fExit;
    };

    Kelto_Vector_3 m_xStart;
    Kelto_Vector_3 m_xSegment;
    const TestParams& m_rxParams;
    Hit m_axHits[MAX_HITS];
    u32 m_uNumHits;
    bool m_bFull;
};
} // namespace Kelto_Navigation

#endif
