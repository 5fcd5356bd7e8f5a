#ifndef KELTO_KDTREE_H
#define KELTO_KDTREE_H

// A static three-dimensional tree over (position, value) items that finds every
// item within a radius of a point. It is built once from a source and never
// rebalanced: afterwards items can only be disabled. The items form one implicit,
// left-balanced binary tree numbered from 1 (item i at index i - 1, children 2i and
// 2i + 1), split on x, y, z by depth in turn, so a query allocates nothing and
// follows no pointers.

#include <type_traits>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T> class Kelto_KDTree
{
public:
    static const u32 uMAX_STACK_DEPTH = 32;

    struct Item
    {
        Kelto_Vector_3 m_xPosition;
        T m_xValue;
    };

    Kelto_KDTree() : m_pxItems(nullptr), m_pucEnabled(nullptr), m_uNumItems(0) {}
    ~Kelto_KDTree() { Clear(); }
    Kelto_KDTree(const Kelto_KDTree&) = delete;
    Kelto_KDTree& operator=(const Kelto_KDTree&) = delete;

    // Builds from up to uCount items that fnFetch (Kelto_Vector_3&, T&) hands out one
    // after another, answering false when it has no more.
    template <class Fetch> void Create(u32 uCount, Fetch&& fnFetch);

    // Calls fnEach (const T&) once with the value of every enabled item whose squared
    // distance from xPosition is not above the squared radius, nearer side first.
    template <class Each> void FindAllInRange(const Kelto_Vector_3& xPosition, float fRadius, Each&& fnEach) const;

    // Disables the first item (in array order) holding the value.
    void DisableItem(const T& xValue)
    {
        if (!m_pxItems || !m_pucEnabled)
            return;
        for (u32 u = 0; u < m_uNumItems; ++u)
            if (m_pxItems[u].m_xValue == xValue)
            {
                m_pucEnabled[u] = 0;
                return;
            }
    }

    void Clear()
    {
        delete[] m_pxItems;
        delete[] m_pucEnabled;
        m_pxItems = nullptr;
        m_pucEnabled = nullptr;
        m_uNumItems = 0;
    }

    u32 GetNumItems() const { return m_uNumItems; }
    // Item number uNumber (1 to GetNumItems()), for checks of the tree's shape.
    const Item& GetItem(u32 uNumber) const { return m_pxItems[uNumber - 1]; }
    bool IsItemEnabled(u32 uNumber) const { return m_pucEnabled[uNumber - 1] != 0; }

private:
    static float Coordinate(const Kelto_Vector_3& x, u32 uAxis) { return uAxis == 0 ? x.x : (uAxis == 1 ? x.y : x.z); }
    void Build(u64 uItemNumber, Item** ppxPointers, u32 uLo, u32 uHi, u32 uDepth);
    static void Select(Item** ppxPointers, u32 uLo, u32 uHi, u32 uRank, u32 uAxis);

    Item* m_pxItems;
    u8* m_pucEnabled;
    u32 m_uNumItems;
};

// ---------------------------------------------------------------------------

template <class T> template <class Fetch> void Kelto_KDTree<T>::Create(u32 uCount, Fetch&& fnFetch)
{
    Clear();
    if (uCount == 0)
        return;
    // Numbered from 1: slot 0 of both scratch arrays is unused.
    Item* pxScratch = KELTO_NEW Item[(u64)uCount + 1];
    Item** ppxPointers = KELTO_NEW Item*[(u64)uCount + 1];
    if (!pxScratch || !ppxPointers)
    {
        delete[] pxScratch;
        delete[] ppxPointers;
        return;
    }
    u32 uFetched = 0;
    while (uFetched < uCount)
    {
        Item& rxItem = pxScratch[uFetched + 1];
        if (!fnFetch(rxItem.m_xPosition, rxItem.m_xValue))
            break;
        ++uFetched;
        ppxPointers[uFetched] = &rxItem;
    }
    // A source that yields fewer items than it counted (a node marked for destruction
    // is skipped by the registry's walk) is reported, and the tree holds what it
    // yielded: one destroyed node must not leave every query of the match empty.
    KELTO_ASSERT(uFetched == uCount, "Kelto_KDTree::Create - could not fetch all necessary items");
    if (uFetched > 0)
    {
        m_pxItems = KELTO_NEW Item[uFetched];
        m_pucEnabled = KELTO_NEW u8[uFetched];
        if (m_pxItems && m_pucEnabled)
        {
            m_uNumItems = uFetched;
            for (u32 u = 0; u < uFetched; ++u)
                m_pucEnabled[u] = 1;
            Build(1, ppxPointers, 1, uFetched, 0);
        }
        else
            Clear();
    }
    delete[] pxScratch;
    delete[] ppxPointers;
}

template <class T> void Kelto_KDTree<T>::Build(u64 uItemNumber, Item** ppxPointers, u32 uLo, u32 uHi, u32 uDepth)
{
    if (uHi < uLo || uItemNumber > m_uNumItems)
        return;
    const u32 uCount = uHi - uLo + 1;
    if (uCount == 1)
    {
        m_pxItems[uItemNumber - 1] = *ppxPointers[uLo];
        return;
    }
    // The median position that gives the left subtree the size a left-balanced
    // tree of uCount items has.
    u64 uFull = 1;
    while (4 * uFull <= uCount)
        uFull *= 2;
    const u32 uMedian = 3 * uFull <= uCount ? (u32)(uLo + 2 * uFull - 1) : (u32)(uHi - uFull + 1);
    Select(ppxPointers, uLo, uHi, uMedian, uDepth % 3);
    m_pxItems[uItemNumber - 1] = *ppxPointers[uMedian];
    if (uMedian > uLo)
        Build(2 * uItemNumber, ppxPointers, uLo, uMedian - 1, uDepth + 1);
    if (uMedian < uHi)
        Build(2 * uItemNumber + 1, ppxPointers, uMedian + 1, uHi, uDepth + 1);
}

template <class T> void Kelto_KDTree<T>::Select(Item** ppxPointers, u32 uLo, u32 uHi, u32 uRank, u32 uAxis)
{
    // Signed, so that the bounds may step one below the range.
    s64 iL = uLo;
    s64 iR = uHi;
    const s64 iRank = uRank;
    while (iR > iL)
    {
        const float fPivot = Coordinate(ppxPointers[iR]->m_xPosition, uAxis);
        s64 i = iL - 1;
        s64 j = iR;
        for (;;)
        {
            do
                ++i;
            while (Coordinate(ppxPointers[i]->m_xPosition, uAxis) < fPivot);
            do
                --j;
            while (j > iL && Coordinate(ppxPointers[j]->m_xPosition, uAxis) > fPivot);
            if (i >= j)
                break;
            Item* pxSwap = ppxPointers[i];
            ppxPointers[i] = ppxPointers[j];
            ppxPointers[j] = pxSwap;
        }
        Item* pxSwap = ppxPointers[i];
        ppxPointers[i] = ppxPointers[iR];
        ppxPointers[iR] = pxSwap;
        if (i >= iRank)
            iR = i - 1;
        if (i <= iRank)
            iL = i + 1;
    }
}

template <class T>
template <class Each>
void Kelto_KDTree<T>::FindAllInRange(const Kelto_Vector_3& xPosition, float fRadius, Each&& fnEach) const
{
    if (!m_pxItems || m_uNumItems == 0)
        return;
    const float fRadiusSquared = fRadius * fRadius;
    const u64 uNumItems = m_uNumItems;

    // The walk is the preorder of the tree, nearer child first. Where it goes from a node is
    // decided at the node: the nearer child next, the farther one onto a stack of pending
    // subtrees, which the nearer subtree's own pending ones lie above, so it is taken up
    // right after that subtree, as a recursive walk would.
    //
    // A pending subtree carries, per axis, how far the query lies outside its cell (0
    // inside). The farther child is kept only when its whole cell can reach the sphere, not
    // merely its splitting plane: in three dimensions the plane alone lets in many cells
    // that hold nothing in range. Each gap is the rounded difference of a splitting
    // coordinate on the far side of the query, so it never exceeds the rounded difference of
    // an item inside, and the sum, taken in the order MagnitudeSquared takes it, never
    // exceeds an item's squared distance: no item in range is left out.
    struct Pending
    {
        float afGap[3];
        u32 uItem;
        u32 uDepth;
    } axStack[uMAX_STACK_DEPTH + 1];
    u32 uTop = 0;
    axStack[uTop++] = Pending{{0.0f, 0.0f, 0.0f}, 1, 0};

    // Items in range are gathered without a branch and handed out in batches, in the
    // walk's order: a branch per item on a test that holds for about one item in four was
    // most of the walk's cost. An item a callback disabled meanwhile is not handed out, as
    // if the walk had reached it afterwards.
    static const u32 uBATCH = 64;
    // A step may add up to three before the batch is handed out.
    u32 auFound[uBATCH + 2];
    u32 uFound = 0;
    auto HandOut = [&]() {
        // Values that point at objects: the callback will look at each, so all of them are
        // asked in at once rather than one miss after another.
        if constexpr (std::is_pointer_v<T>)
            for (u32 u = 0; u < uFound; ++u)
                __builtin_prefetch(m_pxItems[auFound[u]].m_xValue);
        for (u32 u = 0; u < uFound; ++u)
            if (m_pucEnabled[auFound[u]])
                fnEach(m_pxItems[auFound[u]].m_xValue);
        uFound = 0;
    };

    // One step of the walk at a node whose depth splits on axis A; false when the walk
    // ends below it. The axis is fixed per step, so the gaps stay in registers.
    float fGap0 = 0.0f;
    float fGap1 = 0.0f;
    float fGap2 = 0.0f;
    u64 uItem = 1;
    // Item numbers stay below 2^32, so a node's depth (the number's highest bit) stays below
    // 32 and the stack, one pending subtree per depth above the node, cannot overflow.
    static_assert(uMAX_STACK_DEPTH >= 32, "one stack level per bit of an item number");
    u32 uDepth = 0;
    auto Step = [&](auto xAxis) __attribute__((always_inline)) -> bool {
        constexpr u32 A = decltype(xAxis)::value;
        const u32 uIndex = (u32)(uItem - 1);
        const Item& rxItem = m_pxItems[uIndex];
        const Kelto_Vector_3 xOffset = rxItem.m_xPosition - xPosition;
        auFound[uFound] = uIndex;
        uFound += (u32)(m_pucEnabled[uIndex] != 0) & (u32)(xOffset.MagnitudeSquared() <= fRadiusSquared);

        const float fOffset = A == 0 ? xOffset.x : (A == 1 ? xOffset.y : xOffset.z);
        const u64 uNear = 2 * uItem + (fOffset > 0.0f ? 0 : 1);
        const u64 uFar = uNear ^ 1;
        if (4 * uItem > uNumItems)
        {
            // The children, where there are any, are leaves (about half the tree): each is
            // looked at here, the nearer first, rather than stepped into or put on the stack.
            for (const u64 uLeaf : {uNear, uFar})
                if (uLeaf <= uNumItems)
                {
                    const Kelto_Vector_3 xLeafOffset = m_pxItems[uLeaf - 1].m_xPosition - xPosition;
                    auFound[uFound] = (u32)(uLeaf - 1);
                    uFound += (u32)(m_pucEnabled[uLeaf - 1] != 0) &
                              (u32)(xLeafOffset.MagnitudeSquared() <= fRadiusSquared);
                }
            if (uFound >= uBATCH)
                HandOut();
            return false;
        }
        if (uFound >= uBATCH)
            HandOut();
        const float fFar0 = A == 0 ? fOffset : fGap0;
        const float fFar1 = A == 1 ? fOffset : fGap1;
        const float fFar2 = A == 2 ? fOffset : fGap2;
        Pending& rxFar = axStack[uTop];
        rxFar.afGap[0] = fFar0;
        rxFar.afGap[1] = fFar1;
        rxFar.afGap[2] = fFar2;
        rxFar.uItem = (u32)uFar;
        rxFar.uDepth = uDepth + 1;
        const float fFarGap = fFar0 * fFar0 + fFar1 * fFar1 + fFar2 * fFar2;
        uTop += (u32)(uFar <= uNumItems) & (u32)(fFarGap <= fRadiusSquared);
        if (uNear > uNumItems)
            return false;
        uItem = uNear;
        ++uDepth;
        return true;
    };
    typedef std::integral_constant<u32, 0> Axis0;
    typedef std::integral_constant<u32, 1> Axis1;
    typedef std::integral_constant<u32, 2> Axis2;
    while (uTop > 0)
    {
        // Field by field, as the step stored them.
        --uTop;
        fGap0 = axStack[uTop].afGap[0];
        fGap1 = axStack[uTop].afGap[1];
        fGap2 = axStack[uTop].afGap[2];
        uItem = axStack[uTop].uItem;
        uDepth = axStack[uTop].uDepth;
        bool bGo = true;
        const u32 uFirstAxis = uDepth % 3;
        if (uFirstAxis == 1)
            bGo = Step(Axis1()) && Step(Axis2());
        else if (uFirstAxis == 2)
            bGo = Step(Axis2());
        while (bGo)
            bGo = Step(Axis0()) && Step(Axis1()) && Step(Axis2());
    }
    HandOut();
}

#endif
