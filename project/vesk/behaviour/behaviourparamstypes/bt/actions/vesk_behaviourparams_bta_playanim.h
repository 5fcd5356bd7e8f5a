#ifndef VESK_BEHAVIOURPARAMS_BTA_PLAYANIM_H
#define VESK_BEHAVIOURPARAMS_BTA_PLAYANIM_H

// The game-scene animation template the Play Anim action plays. Every stored block
// waits for the animation to end, whatever its flag says.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_PlayAnim : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;

    Vesk_BehaviourParams_BTA_PlayAnim(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_PlayAnim() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Play Anim"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    u32 m_uAnimID;
    bool m_bWaitForFinish;
};

#endif
