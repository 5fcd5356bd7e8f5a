#ifndef VESK_BEHAVIOUR_BTC_HEALTHCHECK_H
#define VESK_BEHAVIOUR_BTC_HEALTHCHECK_H

// A condition on the owner's health in percent of its maximum. The thresholds
// are copied from the parameters when bound and saved with the node, so a
// restored node tests as before even without its parameters.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_HealthCheck : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    // Answered by no comparison: a node never bound tests false.
    static const s32 iNO_COMPARISON = 3;

    Vesk_Behaviour_BTC_HealthCheck(u32 uType, Vesk_Brain* pxBrain)
        : Vesk_Behaviour_BTC_Base(uType, pxBrain), m_iComparison(iNO_COMPARISON), m_fPercent(0.0f), m_fUpperPercent(0.0f)
    {
    }
    ~Vesk_Behaviour_BTC_HealthCheck() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool DoTest(s32 iReason) override;

    s32 GetComparison() const { return m_iComparison; }
    f32 GetPercent() const { return m_fPercent; }
    f32 GetUpperPercent() const { return m_fUpperPercent; }

private:
    s32 m_iComparison;
    f32 m_fPercent;
    f32 m_fUpperPercent;
};

#endif
