/*
 * Declares the AND condition's parameter class, which adds no fields to the condition base, just
 * its type test, name, version and streaming. The children it tests are not held here.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTC_AND_H
#define VESK_BEHAVIOURPARAMS_BTC_AND_H

// The parameters of the "AND" condition, which re-tests its children on every call unless told otherwise.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

class Vesk_BehaviourParams_BTC_AND : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTC_AND(u32 uParamsType, u32 uBehaviourType) : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType)
    {
        // This is -1, the same value the base constructor gives; SetTestInterval can still replace
        // it later.
        m_xTestInterval.SetConstant(fALWAYS_TEST);
    }
    ~Vesk_BehaviourParams_BTC_AND() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "AND"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

#endif
