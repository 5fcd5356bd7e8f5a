#ifndef VESK_BEHAVIOURPARAMS_BTM_PRIORITY_H
#define VESK_BEHAVIOURPARAMS_BTM_PRIORITY_H

// The Serial manager's parameters. Data may name any policy, but a Serial runs
// only until failure, until success or all children: "one" and "continuously"
// are changed when read, with a report, so that the data can be mended.

#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_base.h"

class Vesk_BehaviourParams_BTM_Serial : public Vesk_BehaviourParams_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTM_Serial(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTM_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTM_Serial() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Serial"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

#endif
