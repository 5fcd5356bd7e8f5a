/*
 * Keeps draws in an unbalanced binary search tree, ordered by vertex buffer offset and then by
 * index range, with nodes taken in turn from the caller's array. AddDraw grows a batch that the
 * new draw touches or hangs a new leaf; Flush walks the tree in order, joins neighbours that touch
 * and passes each run to the callback. Initialise must supply the buffers before draws are added,
 * and as Flush cuts the links it follows, Reset must come before the next round.
 */
#include "kelto/independent/rendering/kelto_dipcache.h"

#include "kelto/independent/debugging/kelto_assert.h"

#include <algorithm>

Kelto_DIPCache::Kelto_DIPCache()
    : m_uCapacity(0), m_uUsed(0), m_pxRoot(nullptr), m_pxBatches(nullptr), m_ppxWalkStack(nullptr),
      m_pfnCallback(nullptr), m_pUserData(nullptr)
{
}

Kelto_DIPCache::Kelto_DIPCache(FlushFunction pfnFlush, void* pUserData) : Kelto_DIPCache()
{
    m_pfnCallback = pfnFlush;
    m_pUserData = pUserData;
}

// Allocates nothing and leaves the callback alone, so SetFlushFunction may come before or after
// it. The walk stack needs uCapacity entries too, because Flush checks its depth against that same
// number.
bool Kelto_DIPCache::Initialise(Kelto_DIPCache_Batch* pxBatches, Kelto_DIPCache_Batch** ppxWalkStack, u32 uCapacity)
{
    m_pxBatches = pxBatches;
    m_ppxWalkStack = ppxWalkStack;
    m_uCapacity = uCapacity;
    m_uUsed = 0;
    m_pxRoot = nullptr;
    return true;
}

bool Kelto_DIPCache::SetFlushFunction(FlushFunction pfnFlush, void* pUserData)
{
    m_pfnCallback = pfnFlush;
    m_pUserData = pUserData;
    return true;
}

void Kelto_DIPCache::Reset()
{
    m_uUsed = 0;
    m_pxRoot = nullptr;
}

Kelto_DIPCache_Batch* Kelto_DIPCache::AllocateBatch()
{
    if (m_uUsed >= m_uCapacity || !m_pxBatches)
    {
        KELTO_ASSERTF(false, "DIP Cache Buffer is not big enough. Present size of %d Batches", (int)m_uCapacity);
        return nullptr;
    }
    return &m_pxBatches[m_uUsed++];
}

bool Kelto_DIPCache::AddDraw(const Kelto_DIPCache_Draw& xDraw)
{
    if (xDraw.m_uFirstIndex == xDraw.m_uEndIndex)
        return true;
    // Points at the link to follow rather than at a node, so an empty tree and a missing child are
    // filled by the same store below.
    Kelto_DIPCache_Batch** ppxLink = &m_pxRoot;
    while (Kelto_DIPCache_Batch* pxBatch = *ppxLink)
    {
        Kelto_DIPCache_Draw& b = pxBatch->m_xDraw;
        // The strict comparisons let a touching draw fall through: against a batch [6, 12), a draw
        // ending at 5 goes left and one ending at 6 joins.
        if (xDraw.m_uVertexBufferOffset < b.m_uVertexBufferOffset ||
            (xDraw.m_uVertexBufferOffset == b.m_uVertexBufferOffset && xDraw.m_uEndIndex < b.m_uFirstIndex))
        {
            ppxLink = &pxBatch->m_pxLeft;
            continue;
        }
        if (b.m_uVertexBufferOffset < xDraw.m_uVertexBufferOffset || b.m_uEndIndex < xDraw.m_uFirstIndex)
        {
            ppxLink = &pxBatch->m_pxRight;
            continue;
        }
        // A grown batch may now touch another node, and the two stay apart until Flush: in one
        // buffer, [3, 6), [9, 12) and then [6, 9) leave [3, 9) and [9, 12), sent as [3, 12).
        if (b.m_uFirstIndex == xDraw.m_uEndIndex)
            b.m_uFirstIndex = xDraw.m_uFirstIndex;
        else if (xDraw.m_uFirstIndex == b.m_uEndIndex)
            b.m_uEndIndex = xDraw.m_uEndIndex;
        else
        {
            KELTO_ASSERT(false, "Kelto_DIPCache overlapping draws, this is not supported");
            return false;
        }
        b.m_uMinIndex = std::min(b.m_uMinIndex, xDraw.m_uMinIndex);
        b.m_uMaxIndex = std::max(b.m_uMaxIndex, xDraw.m_uMaxIndex);
        return true;
    }
    Kelto_DIPCache_Batch* pxNew = AllocateBatch();
    if (!pxNew)
        return false;
    // Reset does not clear the batches, so a reused one still holds its old links.
    pxNew->m_pxLeft = nullptr;
    pxNew->m_pxRight = nullptr;
    pxNew->m_xDraw = xDraw;
    *ppxLink = pxNew;
    return true;
}

bool Kelto_DIPCache::Flush()
{
    KELTO_ASSERT(nullptr != this->m_pfnCallback, "The callback function pointer is not setup");
    // Starts as an empty run, which Send drops.
    Kelto_DIPCache_Draw r = {0, 0, 0, 0, 0};
    auto Send = [this](const Kelto_DIPCache_Draw& rxRun) {
        if (rxRun.m_uFirstIndex != rxRun.m_uEndIndex && m_pfnCallback)
            m_pfnCallback(&rxRun, m_pUserData);
    };
    u32 uBufferSize = 0;
    // A push past the walk stack would write outside the caller's array: the walk
    // stops there and what it has joined so far is still sent.
    auto Push = [this, &uBufferSize](Kelto_DIPCache_Batch* pxBatch) {
        const bool bRoom = uBufferSize < this->m_uCapacity;
        KELTO_ASSERT(uBufferSize < this->m_uCapacity, "DIPCache has over flown");
        if (!bRoom)
            return false;
        m_ppxWalkStack[uBufferSize++] = pxBatch;
        return true;
    };
    bool bWalking = m_pxRoot == nullptr || Push(m_pxRoot);
    while (bWalking && uBufferSize > 0)
    {
        Kelto_DIPCache_Batch* pxBatch = m_ppxWalkStack[uBufferSize - 1];
        if (pxBatch->m_pxLeft)
        {
            Kelto_DIPCache_Batch* pxLeft = pxBatch->m_pxLeft;
            // With the link cut, this batch is popped, not descended again, once its left side is
            // done.
            pxBatch->m_pxLeft = nullptr;
            bWalking = Push(pxLeft);
            continue;
        }
        --uBufferSize;
        const Kelto_DIPCache_Draw& b = pxBatch->m_xDraw;
        const bool bSameBuffer = b.m_uVertexBufferOffset == r.m_uVertexBufferOffset;
        if (bSameBuffer && b.m_uFirstIndex == r.m_uEndIndex)
        {
            r.m_uEndIndex = b.m_uEndIndex;
            r.m_uMinIndex = std::min(r.m_uMinIndex, b.m_uMinIndex);
            r.m_uMaxIndex = std::max(r.m_uMaxIndex, b.m_uMaxIndex);
        }
        else if (bSameBuffer && b.m_uEndIndex == r.m_uFirstIndex)
        {
            r.m_uFirstIndex = b.m_uFirstIndex;
            r.m_uMinIndex = std::min(r.m_uMinIndex, b.m_uMinIndex);
            r.m_uMaxIndex = std::max(r.m_uMaxIndex, b.m_uMaxIndex);
        }
        else
        {
            Send(r);
            r = b;
        }
        if (pxBatch->m_pxRight)
        {
            Kelto_DIPCache_Batch* pxRight = pxBatch->m_pxRight;
            pxBatch->m_pxRight = nullptr;
            bWalking = Push(pxRight);
        }
    }
    Send(r);
    return true;
}

// Flush keeps the root, so a flushed cache still counts as filled until Reset or Initialise.
bool Kelto_DIPCache::IsEmpty() const
{
    return !m_pxRoot || m_pxRoot->m_xDraw.m_uFirstIndex == m_pxRoot->m_xDraw.m_uEndIndex;
}
