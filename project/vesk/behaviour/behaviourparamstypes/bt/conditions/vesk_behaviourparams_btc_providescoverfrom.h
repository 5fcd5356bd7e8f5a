#ifndef VESK_BEHAVIOURPARAMS_BTC_PROVIDESCOVERFROM_H
#define VESK_BEHAVIOURPARAMS_BTC_PROVIDESCOVERFROM_H

// The Provides Cover From node's parameters: the cover point, the threat's
// position, and whether the point must also let its user see that position.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

class Vesk_BehaviourParams_BTC_ProvidesCoverFrom : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTC_ProvidesCoverFrom(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType), m_bAndCanSeePosition(false)
    {
        m_xTestInterval.SetConstant(0.0f);
    }
    ~Vesk_BehaviourParams_BTC_ProvidesCoverFrom() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Provides Cover From"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xCoverpoint;
    Vesk_MetaValue m_xThreatPosition;
    bool m_bAndCanSeePosition;
};

#endif
