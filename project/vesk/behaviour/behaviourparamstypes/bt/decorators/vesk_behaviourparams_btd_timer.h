/*
 * Declares the parameter block that holds a Timer's duration as a meta value and overrides the
 * base's type test, name, reading and writing.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTD_TIMER_H
#define VESK_BEHAVIOURPARAMS_BTD_TIMER_H

// The Timer decorator's parameters: the longest its child may run, in seconds.

#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTD_Timer : public Vesk_BehaviourParams_BTD_Base
{
public:
    // Versions 0 and 1 stored the duration as a plain float; the reader still accepts both.
    static const u32 uCHUNK_VERSION = 2;
    static constexpr f32 fDEFAULT_DURATION = 5.0f;

    // The duration starts as a constant 5.0, which stands until a block is read or the field is
    // set.
    Vesk_BehaviourParams_BTD_Timer(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType),
          m_xDuration(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(fDEFAULT_DURATION))
    {
    }
    ~Vesk_BehaviourParams_BTD_Timer() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Timer"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xDuration;
};

#endif
