#ifndef VESK_BEHAVIOURPARAMS_BTC_HEALTHCHECK_H
#define VESK_BEHAVIOURPARAMS_BTC_HEALTHCHECK_H

// The Health Check node's parameters: a comparison of the owner's health, in
// percent of its maximum, with one or two thresholds.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_rangecheck.h"

class Vesk_BehaviourParams_BTC_HealthCheck : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTC_HealthCheck(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType), m_iComparison(VESK_RANGE_LOWER_THAN),
          m_fPercent(50.0f), m_fUpperPercent(100.0f)
    {
    }
    ~Vesk_BehaviourParams_BTC_HealthCheck() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Health Check"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    s32 m_iComparison;
    f32 m_fPercent;
    // The upper bound of "Between".
    f32 m_fUpperPercent;
};

#endif
