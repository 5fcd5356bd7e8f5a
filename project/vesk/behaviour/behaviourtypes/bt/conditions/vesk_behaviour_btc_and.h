#ifndef VESK_BEHAVIOUR_BTC_AND_H
#define VESK_BEHAVIOUR_BTC_AND_H

// A condition that holds when every condition child's test holds, testing them in order
// and stopping at the first that fails; children of other kinds are passed over.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_AND : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTC_AND(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_AND() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    // Tests itself first, then starts its children (their tests ran in its own).
    bool Activate() override;
    bool DoTest(s32 iReason) override;
};

#endif
