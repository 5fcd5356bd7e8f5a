#ifndef VESK_BEHAVIOURPARAMS_BTC_CANSEE_H
#define VESK_BEHAVIOURPARAMS_BTC_CANSEE_H

// The Can See node's parameters: the viewer whose brain is asked, the target
// and the seconds handed to the brain's visibility question.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

class Vesk_BehaviourParams_BTC_CanSee : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTC_CanSee(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType)
    {
        m_xTime.SetConstant(1.0f);
    }
    ~Vesk_BehaviourParams_BTC_CanSee() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Can See"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xViewer;
    Vesk_MetaValue m_xTarget;
    Vesk_MetaValue m_xTime;
};

#endif
