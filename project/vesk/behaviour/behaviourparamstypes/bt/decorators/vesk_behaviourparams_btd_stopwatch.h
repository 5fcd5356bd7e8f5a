#ifndef VESK_BEHAVIOURPARAMS_BTD_STOPWATCH_H
#define VESK_BEHAVIOURPARAMS_BTD_STOPWATCH_H

// The Stopwatch decorator's parameters: the float variable that counts its child's run, and
// whether it is set to 0 when the decorator starts and when it stops.

#include "kelto/independent/core/kelto_anytype.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"

class Vesk_BehaviourParams_BTD_Stopwatch : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;

    Vesk_BehaviourParams_BTD_Stopwatch(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType), m_bResetOnStart(true), m_bResetOnStop(false)
    {
    }
    ~Vesk_BehaviourParams_BTD_Stopwatch() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Stopwatch"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Any_BlackboardVar m_xVariable;
    bool m_bResetOnStart;
    bool m_bResetOnStop;
};

#endif
