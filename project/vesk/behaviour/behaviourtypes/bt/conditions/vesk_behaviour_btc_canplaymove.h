#ifndef VESK_BEHAVIOUR_BTC_CANPLAYMOVE_H
#define VESK_BEHAVIOUR_BTC_CANPLAYMOVE_H

// Whether an entity's movement system would start a move now. One answer is kept for
// each value of the synchronised time, so tests within one time ask once.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_CanPlayMove : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTC_CanPlayMove(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTC_CanPlayMove() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;
    bool GetDebugText(Kelto_String& rsText) override;

private:
    u32 m_bCachedResult : 1;
    f32 m_fCacheTime;
};

#endif
