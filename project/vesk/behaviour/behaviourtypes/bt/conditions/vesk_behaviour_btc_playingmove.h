#ifndef VESK_BEHAVIOUR_BTC_PLAYINGMOVE_H
#define VESK_BEHAVIOUR_BTC_PLAYINGMOVE_H

// Compares an entity's current move with a move: true when it plays it (test value
// true), or when it does not (test value false).

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_PlayingMove : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;

    Vesk_Behaviour_BTC_PlayingMove(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_PlayingMove() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;
    bool GetDebugText(Kelto_String& rsText) override;
};

#endif
