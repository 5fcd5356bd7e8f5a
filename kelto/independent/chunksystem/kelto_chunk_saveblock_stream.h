#ifndef KELTO_CHUNK_SAVEBLOCK_STREAM_H
#define KELTO_CHUNK_SAVEBLOCK_STREAM_H

// Chunk streams over save blocks of any kind: one that writes into a block and one that
// reads it back from its first byte (the block's magic). Neither owns its block.

#include "kelto/independent/chunksystem/kelto_chunk_peekedbytes.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

class Kelto_SaveBlockBase;

class Kelto_Chunk_SaveBlock_Stream : public Kelto_Chunk_Stream
{
public:
    explicit Kelto_Chunk_SaveBlock_Stream(Kelto_SaveBlockBase* pxSaveBlock) : m_pxSaveBlock(pxSaveBlock) {}
    ~Kelto_Chunk_SaveBlock_Stream() override {}

    u32 Read(u32 uBytes, void* pDestination) override;
    u32 Skip(u32 uBytes) override;
    // Patches a chunk size: 4 bytes, or 0 when the block refused.
    u32 Write(u32 uBytes, const void* pSource, u32 uPosition) override;
    // Appends; the bytes appended, 0 when the block refused them.
    u32 Write(u32 uBytes, const void* pSource) override;
    u32 PeekInt() override;
    u32 GetPosition() const override;

    // Sticky: some write through this stream failed, so what it produced is incomplete.
    bool HasWriteFailed() const { return m_bWriteFailed; }

private:
    Kelto_SaveBlockBase* m_pxSaveBlock;
    bool m_bWriteFailed = false;
};

class Kelto_Chunk_SaveBlockReader_Stream : public Kelto_Chunk_Stream
{
public:
    // Reading starts at the block's first byte.
    explicit Kelto_Chunk_SaveBlockReader_Stream(Kelto_SaveBlockBase* pxSaveBlock);
    ~Kelto_Chunk_SaveBlockReader_Stream() override {}

    u32 Read(u32 uBytes, void* pDestination) override;
    u32 Skip(u32 uBytes) override;
    u32 Write(u32 uBytes, const void* pSource, u32 uPosition) override;
    u32 Write(u32 uBytes, const void* pSource) override;
    u32 PeekInt() override;
    u32 GetPosition() const override;
    // The end of the block's content.
    s64 GetDataEndPosition() const override;

private:
    Kelto_SaveBlockBase* m_pxSaveBlock;
    Kelto_Chunk_PeekedBytes m_xPeeked;
};

#endif
