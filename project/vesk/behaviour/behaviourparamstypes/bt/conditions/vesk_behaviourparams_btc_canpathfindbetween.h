/*
 * Declares the holder for a condition with two positions, each a meta value and so able to come
 * from a constant or a variable.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTC_CANPATHFINDBETWEEN_H
#define VESK_BEHAVIOURPARAMS_BTC_CANPATHFINDBETWEEN_H

// The Can Pathfind Between condition's parameters: the two positions a path must join.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTC_CanPathfindBetween : public Vesk_BehaviourParams_BTC_Base
{
public:
    // Reading accepts exactly this number, so changing it affects blocks already saved.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTC_CanPathfindBetween(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTC_CanPathfindBetween() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Can Pathfind Between"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // The start goes ahead of the end in the stream; swapping them would exchange the positions of
    // saved nodes.
    Vesk_MetaValue m_xStartPosition;
    Vesk_MetaValue m_xEndPosition;
};

#endif
