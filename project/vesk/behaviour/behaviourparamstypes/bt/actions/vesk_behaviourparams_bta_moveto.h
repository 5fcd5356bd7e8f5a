#ifndef VESK_BEHAVIOURPARAMS_BTA_MOVETO_H
#define VESK_BEHAVIOURPARAMS_BTA_MOVETO_H

// The Move To action's parameters: where to walk, a ring around it to land anywhere on,
// and how close counts as arrived.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_MoveTo : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 4;

    Vesk_BehaviourParams_BTA_MoveTo(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_MoveTo() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Move To"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xPosition;
    Vesk_MetaValue m_xMinRandomRadius;
    Vesk_MetaValue m_xMaxRandomRadius;
    Vesk_MetaValue m_xArrivalRange;
};

#endif
