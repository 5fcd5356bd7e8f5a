#ifndef TALMOR_BEHAVIOURPARAMS_BTM_COVER_H
#define TALMOR_BEHAVIOURPARAMS_BTM_COVER_H

// The Cover manager's parameters: the tree of each phase of using a cover point, and
// the cover point.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Talmor_BehaviourParams_BTM_Cover : public Vesk_BehaviourParams_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Talmor_BehaviourParams_BTM_Cover(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTM_Cover() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Cover"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // In the stored order.
    u32 m_uEnteringCoverTree;
    u32 m_uExitingCoverTree;
    u32 m_uInCoverTree;
    u32 m_uEmergingFromCoverTree;
    u32 m_uReturningToCoverTree;
    u32 m_uAtEmergePointTree;
    Vesk_MetaValue m_xCoverPoint;
};

#endif
