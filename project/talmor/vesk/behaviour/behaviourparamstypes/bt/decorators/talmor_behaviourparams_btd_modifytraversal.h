#ifndef TALMOR_BEHAVIOURPARAMS_BTD_MODIFYTRAVERSAL_H
#define TALMOR_BEHAVIOURPARAMS_BTD_MODIFYTRAVERSAL_H

// The Modify Traversal decorator's three switches, read by the soldier's movement below it:
// turning on the spot, the speed control near the end of a route, and facing the route's
// final orientation.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Talmor_BehaviourParams_BTD_ModifyTraversal : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;
    enum Switch : u32
    {
        SWITCH_TURN_ON_THE_SPOT = 0,
        SWITCH_SPEED_CONTROL = 1,
        SWITCH_FACE_FINAL_ORIENTATION = 2,
        NUM_SWITCHES = 3,
    };

    Talmor_BehaviourParams_BTD_ModifyTraversal(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTD_ModifyTraversal() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Modify Traversal"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_axSwitches[NUM_SWITCHES];
};

#endif
