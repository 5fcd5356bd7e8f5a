#ifndef KELTO_DIPCACHE_H
#define KELTO_DIPCACHE_H

// Joins indexed draws of one vertex buffer whose index ranges touch, so that a
// renderer issues one call per joined run. The caller owns every byte: the batch
// buffer and the walk stack (both of the same capacity) and the flush function
// that receives each run.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_DIPCache_Draw
{
    u32 m_uVertexBufferOffset;
    u32 m_uMinIndex;
    u32 m_uMaxIndex;
    u32 m_uFirstIndex;
    // One past the last index: the draw covers [first, end).
    u32 m_uEndIndex;
};

struct Kelto_DIPCache_Batch
{
    Kelto_DIPCache_Batch* m_pxLeft;
    Kelto_DIPCache_Batch* m_pxRight;
    Kelto_DIPCache_Draw m_xDraw;
};

class Kelto_DIPCache
{
public:
    typedef void (*FlushFunction)(const Kelto_DIPCache_Draw* pxDraw, void* pUserData);

    Kelto_DIPCache();
    Kelto_DIPCache(FlushFunction pfnFlush, void* pUserData);

    bool Initialise(Kelto_DIPCache_Batch* pxBatches, Kelto_DIPCache_Batch** ppxWalkStack, u32 uCapacity);
    bool SetFlushFunction(FlushFunction pfnFlush, void* pUserData);
    void Reset();

    // False for a draw overlapping a batch, or when every batch is in use.
    bool AddDraw(const Kelto_DIPCache_Draw& xDraw);
    // Sends the joined runs in index order; the tree is consumed (Reset before adding again).
    bool Flush();
    bool IsEmpty() const;

private:
    Kelto_DIPCache_Batch* AllocateBatch();

    u32 m_uCapacity;
    u32 m_uUsed;
    Kelto_DIPCache_Batch* m_pxRoot;
    Kelto_DIPCache_Batch* m_pxBatches;
    Kelto_DIPCache_Batch** m_ppxWalkStack;
    FlushFunction m_pfnCallback;
    void* m_pUserData;
};

#endif
