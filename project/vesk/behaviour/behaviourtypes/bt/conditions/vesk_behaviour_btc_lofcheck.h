#ifndef VESK_BEHAVIOUR_BTC_LOFCHECK_H
#define VESK_BEHAVIOUR_BTC_LOFCHECK_H

// A condition answered from the level's precomputed line-of-fire data at the
// waypoints nearest two positions: either how far a line of fire stays clear
// out of the first waypoint towards the second position, or whether the data
// blocks the line between the two waypoints. No data, no line of fire.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_LOFCheck : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTC_LOFCheck(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_LOFCheck() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;
};

#endif
