#ifndef VESK_BEHAVIOURPARAMS_BTA_FOLLOWACTOR_H
#define VESK_BEHAVIOURPARAMS_BTA_FOLLOWACTOR_H

// The Follow Object action's parameters: the entity to keep near and the band of distances
// to keep it in.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_FollowActor : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;
    // What the first blocks' target GUIDs are taken to be.
    static const u32 uOLD_TARGET_CLASSIFICATION = 2;

    Vesk_BehaviourParams_BTA_FollowActor(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTA_FollowActor() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Follow Object"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xTarget;
    Vesk_MetaValue m_xInnerRadius;
    Vesk_MetaValue m_xOuterRadius;
};

#endif
