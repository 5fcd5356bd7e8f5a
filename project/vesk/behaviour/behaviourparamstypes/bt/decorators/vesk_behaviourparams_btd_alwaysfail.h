/*
 * Declares a decorator parameter type that adds no data fields to its base, only its own type
 * query, display name and stream pair.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTD_ALWAYSFAIL_H
#define VESK_BEHAVIOURPARAMS_BTD_ALWAYSFAIL_H

// The parameters of the "Always Fail" decorator: none of its own.

#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"

class Vesk_BehaviourParams_BTD_AlwaysFail : public Vesk_BehaviourParams_BTD_Base
{
public:
    // Layout number of this class's block; it has to change when a stored field is added here.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTD_AlwaysFail(u32 uParamsType, u32 uBehaviourType) : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType) {}
    ~Vesk_BehaviourParams_BTD_AlwaysFail() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Always Fail"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

#endif
