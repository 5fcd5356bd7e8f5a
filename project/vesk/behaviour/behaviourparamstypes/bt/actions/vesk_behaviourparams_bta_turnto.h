#ifndef VESK_BEHAVIOURPARAMS_BTA_TURNTO_H
#define VESK_BEHAVIOURPARAMS_BTA_TURNTO_H

// Where the Turn To action turns the owner, within which angle it counts as turned,
// whether it waits for that and whether the owner keeps its up axis.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_TurnTo : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 6;

    Vesk_BehaviourParams_BTA_TurnTo(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_TurnTo() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Turn To"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xTarget;
    u32 m_uTargetMarkerHash;
    Vesk_MetaValue m_xAngleTolerance;
    bool m_bWaitUntilFacing;
    bool m_bKeepUpAxis;
};

#endif
