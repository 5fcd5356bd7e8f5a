#ifndef VESK_BEHAVIOURPARAMS_BTA_PLAYDIALOGUE_H
#define VESK_BEHAVIOURPARAMS_BTA_PLAYDIALOGUE_H

// The dialogue event the Play Dialogue action starts, and whether it waits for its end
// (bit 0 of a stored flag word).

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_PlayDialogue : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTA_PlayDialogue(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_PlayDialogue() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Play Dialogue"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xDialogue;
    u32 m_bWaitForFinish : 1;
};

#endif
