#ifndef TALMOR_BEHAVIOUR_BTC_LOSCHECK_H
#define TALMOR_BEHAVIOUR_BTC_LOSCHECK_H

// The soldier's LOS Check: the framework's sight line, run as an AI query when its
// parameters ask for one, and tested against bounding boxes only while the target
// actor's movement state makes its body shapes unfit for it.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_loscheck.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTC_LOSCheck : public Vesk_Behaviour_BTC_LOSCheck
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTC_LOSCheck(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTC_LOSCheck() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;
    bool GetQueryFlag(s32 iReason, const Vesk_BehaviourParams_BTC_LOSCheck& xParams) override;

    virtual bool UseBoundingBoxesOnly(const Vesk_BehaviourParams_BTC_LOSCheck& xParams);
};

#endif
