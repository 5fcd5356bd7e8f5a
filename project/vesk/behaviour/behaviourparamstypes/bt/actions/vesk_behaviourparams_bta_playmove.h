#ifndef VESK_BEHAVIOURPARAMS_BTA_PLAYMOVE_H
#define VESK_BEHAVIOURPARAMS_BTA_PLAYMOVE_H

// The named move the Play Move action starts, with the start request read for it,
// and whether the node may be interrupted while the move runs. The start request's
// reading and writing are shared with the behaviour's saved block.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"

class Vesk_MoveDescNode;

class Vesk_BehaviourParams_BTA_PlayMove : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 3;

    Vesk_BehaviourParams_BTA_PlayMove(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_PlayMove() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Play Move"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // The registered move of a hash; null (without a report) for hash 0 or without a registry.
    static Vesk_MoveDescNode* FindMove(u32 uMoveHash);
    // Reads a start request for the move: with a byte count (bHasCount) the stored size, then
    // the block. A move that is not registered is reported and its block skipped where the count
    // allows; false when the stream cannot be kept in step (no count to skip by, a count the
    // data cannot hold or one that is not the request's saved size). rpucBlock is made for a
    // registered move, and stays null otherwise.
    static bool ReadMoveData(Kelto_Chunk_Stream& xStream, u32 uMoveHash, bool bHasCount, u8*& rpucBlock);
    // bool has-data, then the stored size and the block when there is one to write.
    static void WriteMoveData(Kelto_Chunk_Stream& xStream, u32 uMoveHash, const u8* pucBlock);

    u32 m_uMoveHash;
    // Owned.
    u8* m_pxMoveData;
    bool m_bInterruptible;
};

#endif
