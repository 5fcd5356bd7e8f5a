/*
 * Declares a decorator parameter type whose stream pair stores a version and the base block, since
 * the class has no data fields to add.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTD_ALWAYSSUCCEED_H
#define VESK_BEHAVIOURPARAMS_BTD_ALWAYSSUCCEED_H

// The parameters of the "Always Succeed" decorator: none of its own.

#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"

class Vesk_BehaviourParams_BTD_AlwaysSucceed : public Vesk_BehaviourParams_BTD_Base
{
public:
    // Kept apart from the base block, so fields added here later can be recognised by a new
    // number.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTD_AlwaysSucceed(u32 uParamsType, u32 uBehaviourType) : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType) {}
    ~Vesk_BehaviourParams_BTD_AlwaysSucceed() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Always Succeed"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

#endif
