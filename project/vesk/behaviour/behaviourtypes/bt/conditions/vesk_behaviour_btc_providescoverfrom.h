#ifndef VESK_BEHAVIOUR_BTC_PROVIDESCOVERFROM_H
#define VESK_BEHAVIOUR_BTC_PROVIDESCOVERFROM_H

// A condition that asks an enabled, active cover point whether it covers its
// user from a position (and, when asked, still lets the user see it).

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_ProvidesCoverFrom : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTC_ProvidesCoverFrom(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_ProvidesCoverFrom() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;
};

#endif
