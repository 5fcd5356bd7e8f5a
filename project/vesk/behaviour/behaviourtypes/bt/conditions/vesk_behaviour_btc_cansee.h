#ifndef VESK_BEHAVIOUR_BTC_CANSEE_H
#define VESK_BEHAVIOUR_BTC_CANSEE_H

// A condition that asks the brain of a viewer entity whether it knows a
// target well enough to see it; an entity without a brain sees nothing.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_CanSee : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_Behaviour_BTC_CanSee(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_CanSee() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;
};

#endif
