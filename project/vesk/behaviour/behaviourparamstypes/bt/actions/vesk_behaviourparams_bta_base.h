/*
 * Sits between the general tree params and each concrete action, adding the action category to
 * type queries and one versioned layer to the chunk.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTA_BASE_H
#define VESK_BEHAVIOURPARAMS_BTA_BASE_H

// The parameters of the tree's actions.

#include "project/vesk/behaviour/behaviourparamstypes/bt/vesk_behaviourparams_bt_base.h"

class Vesk_BehaviourParams_BTA_Base : public Vesk_BehaviourParams_BT_Base
{
public:
    // Versions this layer alone; derived classes hide it with their own constant.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTA_Base(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BT_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTA_Base() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

#endif
