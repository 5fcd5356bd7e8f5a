#ifndef VESK_BEHAVIOURPARAMS_BT_BASE_H
#define VESK_BEHAVIOURPARAMS_BT_BASE_H

// The parameters every behaviour-tree node shares, and the common form of the
// blocks of their category bases: a version of the class's own in front of
// the base's block.

#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"

class Vesk_BehaviourParams_BT_Base : public Vesk_BehaviourParams
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BT_Base(u32 uParamsType, u32 uBehaviourType) : Vesk_BehaviourParams(uParamsType, uBehaviourType) {}
    ~Vesk_BehaviourParams_BT_Base() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

#endif
