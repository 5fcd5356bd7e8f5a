#ifndef VESK_BEHAVIOURPARAMS_BTM_BASE_H
#define VESK_BEHAVIOURPARAMS_BTM_BASE_H

// The parameters of the tree's managers: the execution policy that decides
// which children run and when the manager finishes.

#include "project/vesk/behaviour/behaviourparamstypes/bt/vesk_behaviourparams_bt_base.h"

class Vesk_BehaviourParams_BTM_Base : public Vesk_BehaviourParams_BT_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTM_Base(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BT_Base(uParamsType, uBehaviourType), m_iExecutionMode(EXECUTE_UNTIL_FAILURE)
    {
    }
    ~Vesk_BehaviourParams_BTM_Base() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    s32 GetExecutionMode() const { return m_iExecutionMode; }
    void SetExecutionMode(s32 iMode) { m_iExecutionMode = iMode; }

protected:
    s32 m_iExecutionMode;
};

#endif
