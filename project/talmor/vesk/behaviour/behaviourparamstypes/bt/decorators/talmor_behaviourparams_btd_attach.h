#ifndef TALMOR_BEHAVIOURPARAMS_BTD_ATTACH_H
#define TALMOR_BEHAVIOURPARAMS_BTD_ATTACH_H

// The Attach decorator's parameters: the entity to attach the soldier to, and the marker of
// it to attach at (0 for the entity itself).

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Talmor_BehaviourParams_BTD_Attach : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Talmor_BehaviourParams_BTD_Attach(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTD_Attach() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Attach"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xParent;
    Vesk_MetaValue m_xMarker;
};

#endif
