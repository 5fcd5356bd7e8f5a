#ifndef VESK_BEHAVIOURPARAMS_BTC_LOFCHECK_H
#define VESK_BEHAVIOURPARAMS_BTC_LOFCHECK_H

// The Line-Of-Fire Check node's parameters: the two positions, and whether
// only the clear distance at the first one's waypoint is consulted.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

class Vesk_BehaviourParams_BTC_LOFCheck : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTC_LOFCheck(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType)
    {
        m_xTestInterval.SetConstant(0.0f);
    }
    ~Vesk_BehaviourParams_BTC_LOFCheck() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Line-Of-Fire Check"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xFrom;
    Vesk_MetaValue m_xTo;
    Vesk_MetaValue m_xSingleWaypointTest;
};

#endif
