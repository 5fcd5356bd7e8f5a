/*
 * Derives a condition that adds a type id, a display name and its own versioned block to the base,
 * but no data.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTC_HASTHREAT_H
#define VESK_BEHAVIOURPARAMS_BTC_HASTHREAT_H

// The Has Threat node's parameters: nothing beyond the condition's own.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

class Vesk_BehaviourParams_BTC_HasThreat : public Vesk_BehaviourParams_BTC_Base
{
public:
    // Part of every block despite the lack of fields: leaving it out would shift the base's data
    // for the reader.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTC_HasThreat(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTC_HasThreat() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Has Threat"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

#endif
