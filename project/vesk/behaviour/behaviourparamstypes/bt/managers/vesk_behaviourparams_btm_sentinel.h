#ifndef VESK_BEHAVIOURPARAMS_BTM_SENTINEL_H
#define VESK_BEHAVIOURPARAMS_BTM_SENTINEL_H

// The Sentinel manager's parameters: the node IDs of the descendants it runs
// as its main, success and final parts, 0 for none.

#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_base.h"

class Vesk_BehaviourParams_BTM_Sentinel : public Vesk_BehaviourParams_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    static const u32 uNUM_NODES = 3;

    Vesk_BehaviourParams_BTM_Sentinel(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTM_Base(uParamsType, uBehaviourType), m_uMainNodeID(0), m_uSuccessNodeID(0),
          m_uFinalNodeID(0)
    {
    }
    ~Vesk_BehaviourParams_BTM_Sentinel() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Sentinel"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    u32 m_uMainNodeID;
    u32 m_uSuccessNodeID;
    u32 m_uFinalNodeID;
};

#endif
