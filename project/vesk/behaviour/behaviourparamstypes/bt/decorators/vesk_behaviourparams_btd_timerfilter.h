#ifndef VESK_BEHAVIOURPARAMS_BTD_TIMERFILTER_H
#define VESK_BEHAVIOURPARAMS_BTD_TIMERFILTER_H

// The Timer Filter decorator's parameters: how long the gate stays closed after its child ran,
// and which ends of the child's run close it.

#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"

class Vesk_BehaviourParams_BTD_TimerFilter : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;

    Vesk_BehaviourParams_BTD_TimerFilter(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType), m_fFilterDuration(1.0f),
          m_bRestartOnSuccess(true), m_bRestartOnFailure(false), m_bRestartOnStop(false)
    {
    }
    ~Vesk_BehaviourParams_BTD_TimerFilter() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Timer Filter"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    f32 m_fFilterDuration;
    bool m_bRestartOnSuccess;
    bool m_bRestartOnFailure;
    bool m_bRestartOnStop;
};

#endif
