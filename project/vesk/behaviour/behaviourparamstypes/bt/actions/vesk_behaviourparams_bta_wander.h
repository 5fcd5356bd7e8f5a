#ifndef VESK_BEHAVIOURPARAMS_BTA_WANDER_H
#define VESK_BEHAVIOURPARAMS_BTA_WANDER_H

// The Wander action's parameters: the home to roam around, how far from it, and how long to
// wait between walks.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_Wander : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 3;

    Vesk_BehaviourParams_BTA_Wander(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType), m_fRadius(10.0f), m_fMinWait(1.0f), m_fMaxWait(2.0f)
    {
    }
    ~Vesk_BehaviourParams_BTA_Wander() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Wander"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xHome;
    f32 m_fRadius;
    f32 m_fMinWait;
    f32 m_fMaxWait;
};

#endif
