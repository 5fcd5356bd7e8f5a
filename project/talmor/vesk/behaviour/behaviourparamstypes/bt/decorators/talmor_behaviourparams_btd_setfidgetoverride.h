#ifndef TALMOR_BEHAVIOURPARAMS_BTD_SETFIDGETOVERRIDE_H
#define TALMOR_BEHAVIOURPARAMS_BTD_SETFIDGETOVERRIDE_H

// The Set Fidget Override decorator's parameters: for each moment of its child's run
// whether it sets the brain's fidget override, and to what.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"

class Talmor_BehaviourParams_BTD_SetFidgetOverride : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    enum Moment : u32
    {
        MOMENT_START = 0,
        MOMENT_STOP = 1,
        MOMENT_CHILD_SUCCEEDED = 2,
        MOMENT_CHILD_FAILED = 3,
        NUM_MOMENTS = 4,
    };

    Talmor_BehaviourParams_BTD_SetFidgetOverride(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTD_SetFidgetOverride() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Set Fidget Override"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    bool m_abApply[NUM_MOMENTS];
    s32 m_aiOverride[NUM_MOMENTS];
};

#endif
