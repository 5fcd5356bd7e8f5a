#ifndef VESK_BEHAVIOURPARAMS_BTM_CONTINUOUS_H
#define VESK_BEHAVIOURPARAMS_BTM_CONTINUOUS_H

// The Continuous manager's parameters: how often it looks again for a child
// of higher priority. A Continuous only ever runs continuously: any other
// policy in the data is changed when read, with a note in the debug output.

#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_base.h"

class Vesk_BehaviourParams_BTM_Continuous : public Vesk_BehaviourParams_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    static constexpr f32 fDEFAULT_PERIOD = 0.25f;

    Vesk_BehaviourParams_BTM_Continuous(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTM_Base(uParamsType, uBehaviourType), m_fPeriod(fDEFAULT_PERIOD)
    {
        m_iExecutionMode = EXECUTE_CONTINUOUSLY;
    }
    ~Vesk_BehaviourParams_BTM_Continuous() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Continuous"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    f32 GetPeriod() const { return m_fPeriod; }
    void SetPeriod(f32 fPeriod) { m_fPeriod = fPeriod; }

private:
    f32 m_fPeriod;
};

#endif
