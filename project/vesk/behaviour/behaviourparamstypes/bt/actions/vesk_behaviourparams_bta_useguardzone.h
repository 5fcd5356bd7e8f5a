#ifndef VESK_BEHAVIOURPARAMS_BTA_USEGUARDZONE_H
#define VESK_BEHAVIOURPARAMS_BTA_USEGUARDZONE_H

// The Use Guard Zone action's parameters: the guard zone whose points the node stands at.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_UseGuardZone : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;
    // The guard-zone entity class, which the first blocks' GUIDs are taken to be.
    static const u32 uGUARD_ZONE_CLASSIFICATION = 57;

    Vesk_BehaviourParams_BTA_UseGuardZone(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTA_UseGuardZone() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Use Guard Zone"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xGuardZone;
};

#endif
