#ifndef TALMOR_BEHAVIOUR_BTC_CANHEAR_H
#define TALMOR_BEHAVIOUR_BTC_CANHEAR_H

// Whether a soldier has heard a source, or a kind of sound, recently enough: its own
// records age from its last hearing, records others passed on from their perception.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTC_CanHear : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTC_CanHear(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTC_CanHear() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;
};

#endif
