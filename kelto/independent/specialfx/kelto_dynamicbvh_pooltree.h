#ifndef KELTO_DYNAMICBVH_POOLTREE_H
#define KELTO_DYNAMICBVH_POOLTREE_H

// The bounding-volume tree of the items of one handle pool (the coronas, the light shafts):
// built from the pool's items in its own order (blocks newest first, in each block the
// handles in use from the last to the first), refitted in between, and walked against the
// current camera's frustum and the occlusion test. The owner clears it whenever its set of
// items changed, so that the next update builds it again.

#include <vector>

#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/specialfx/kelto_specialfx_hooks.h"

template <class T> class Kelto_DynamicBVH_PoolTree : public Kelto_DynamicBVHOf<T>
{
public:
    typedef Kelto_DynamicBVHOf<T> Tree;
    typedef typename Tree::BoundsFn BoundsFn;

    explicit Kelto_DynamicBVH_PoolTree(BoundsFn pfnBounds) : Tree(nullptr), m_pfnBounds(pfnBounds) {}

    // Once per frame: a build (the pool's items are walked only then), a refit, or nothing
    // when this frame already had its update. A null pool has no items.
    void Update(Kelto_HandleMemPool<T>* pxPool)
    {
        const u32 uFrame = Tree::GetCurrentFrame();
        const bool bBuild =
            this->IsEmpty() || (uFrame != this->GetLastUpdateFrame() && this->GetRefitsSinceRebuild() >= Tree::REFIT_LIMIT);
        if (!bBuild)
        {
            Tree::Update(nullptr, 0, m_pfnBounds, uFrame);
            return;
        }
        m_apxItems.clear();
        if (pxPool)
        {
            Kelto_HandleMemPool_Iterator<T> xIterator;
            pxPool->GetIterator(xIterator);
            for (xIterator.First(); !xIterator.IsFinished(); xIterator.Next())
                m_apxItems.push_back(xIterator.GetCurrent());
        }
        Tree::Update(m_apxItems.data(), static_cast<u32>(m_apxItems.size()), m_pfnBounds, uFrame);
        m_apxItems.clear();
    }

    // rxVisitor.Visit (item) for every item whose box the current camera may see; nothing
    // without a current camera. The camera's index is set before the first visit.
    template <class TVisitor> void QueryVisible(TVisitor& rxVisitor, u32& ruCameraIndex)
    {
        if (this->IsEmpty())
            return;
        Kelto_FrustumPlanes xPlanes;
        if (!Kelto_SpecialFX_Hooks::Get().GetViewFrustum(xPlanes, ruCameraIndex))
            return;
        Tree::Query(rxVisitor, &xPlanes, &IsBoxVisible);
    }

private:
    static bool IsBoxVisible(const Kelto_Bounding_Box& xBox, bool, bool bLeaf)
    {
        return Kelto_SpecialFX_Hooks::Get().IsBoxVisible(xBox, bLeaf);
    }

    BoundsFn m_pfnBounds;
    // The items of a build, kept between builds so that a rebuild allocates nothing new.
    std::vector<T*> m_apxItems;
};

#endif
