#ifndef KELTO_PHOTON_TREE_H
#define KELTO_PHOTON_TREE_H

// The bounding-volume tree over the usable photons: rebuilt when the photon set
// changed, when empty and every 100 frames, refitted once per frame otherwise.
// The usable sunlight photon is kept out of the tree and cached by the iterator.

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/light/kelto_photon.h"

// Walks the usable photons of the table: blocks newest first, in each block the
// handles in use from the last down to the first. Usable sunlight photons are
// passed over; with the sun requested the first one met becomes the system's
// sunlight photon and every later one is reported.
class Kelto_Photon_Iterator
{
public:
    explicit Kelto_Photon_Iterator(bool bCacheSun);
    ~Kelto_Photon_Iterator();
    Kelto_Photon_Iterator(const Kelto_Photon_Iterator&) = delete;
    Kelto_Photon_Iterator& operator=(const Kelto_Photon_Iterator&) = delete;

    void Begin();
    void Next();
    bool IsEnd() const { return m_pxCurrent == nullptr; }
    Kelto_Photon* GetCurrentPointer() const { return m_pxCurrent; }

    static bool IsUsable(const Kelto_Photon& xPhoton);

private:
    void Settle();

    Kelto_HandleMemPool_Iterator<Kelto_Photon> m_xTableIterator;
    Kelto_Photon* m_pxCurrent;
    bool m_bSunToCache;
    bool m_bCacheSunRequested;
    bool m_bBegan;
    bool m_bEnded;
};

class Kelto_Photon_Tree : public Kelto_DynamicBVHOf<Kelto_Photon>
{
public:
    Kelto_Photon_Tree() : Kelto_DynamicBVHOf<Kelto_Photon>(nullptr) {}

    // Once per frame, from "Update Photon BVH": the iterator is walked only when
    // the tree is built.
    void Update(Kelto_Photon_Iterator& rxIterator);

    // Every photon whose leaf box holds the point (bounds included).
    template <class TVisitor> void QueryPoint(const Kelto_Vector_3& xPoint, TVisitor& rxVisitor) const;
    // Every photon whose leaf box is not outside the current view frustum.
    template <class TFunction> void WalkVisible(TFunction& rxFunction) const;

    static void GetPhotonBounds(Kelto_Photon* pxPhoton, Kelto_Bounding_Box& rxBox);
};

template <class TVisitor> void Kelto_Photon_Tree::QueryPoint(const Kelto_Vector_3& xPoint, TVisitor& rxVisitor) const
{
    const Node* pxNodes = GetNodes();
    if (!pxNodes || !pxNodes[0].m_xBox.Contains(xPoint))
        return;
    u32 auStack[STACK_SIZE];
    u32 uDepth = 0;
    auStack[uDepth++] = 0;
    while (uDepth)
    {
        const Node& xNode = pxNodes[auStack[--uDepth]];
        if (xNode.m_pxObject)
        {
            rxVisitor(xNode.m_pxObject);
            continue;
        }
        if (!xNode.m_uFirstChild)
            continue;
        for (u32 u = 0; u < 2; ++u)
        {
            const u32 uChild = xNode.m_uFirstChild + u;
            if (!pxNodes[uChild].m_xBox.Contains(xPoint))
                continue;
            if (uDepth >= STACK_SIZE)
            {
                ReportStackFull();
                break;
            }
            auStack[uDepth++] = uChild;
        }
    }
}

template <class TFunction> void Kelto_Photon_Tree::WalkVisible(TFunction& rxFunction) const
{
    const Node* pxNodes = GetNodes();
    if (!pxNodes)
        return;
    const Kelto_FrustumPlanes& rxPlanes = Kelto_Camera::GetViewFrustum().GetPlanes();
    u32 auNode[STACK_SIZE];
    u32 auMask[STACK_SIZE];
    u32 uDepth = 0;
    auNode[0] = 0;
    auMask[0] = 0x1Fu;
    uDepth = 1;
    while (uDepth)
    {
        --uDepth;
        const Node& xNode = pxNodes[auNode[uDepth]];
        u32 uMask = auMask[uDepth];
        if (uMask && !Kelto_DynamicBVH_TestFrustumPlanes(xNode.m_xBox, rxPlanes, uMask))
            continue;
        if (xNode.m_pxObject)
        {
            rxFunction(xNode.m_pxObject);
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
            auNode[uDepth] = xNode.m_uFirstChild + u;
            auMask[uDepth] = uMask;
            ++uDepth;
        }
    }
}

#endif
