#ifndef VESK_BEHAVIOUR_BTC_ORIENTATIONCHECK_H
#define VESK_BEHAVIOUR_BTC_ORIENTATIONCHECK_H

// True when the owner's forward axis is within an angle of the direction from its root
// to a position, or of an orientation's forward axis; optionally leaving out the part
// along the owner's up axis.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_OrientationCheck : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTC_OrientationCheck(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_OrientationCheck() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;
};

#endif
