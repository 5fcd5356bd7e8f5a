#ifndef TALMOR_BEHAVIOURPARAMS_BTA_SETKNOWLEDGESTATE_H
#define TALMOR_BEHAVIOURPARAMS_BTA_SETKNOWLEDGESTATE_H

// The Set Knowledge State action's parameters: which knowledge entry (by its unique ID)
// and the state it is given.

#include "kelto/independent/core/kelto_anytype.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Talmor_BehaviourParams_BTA_SetKnowledgeState : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    // The editor's "Talmor AI Knowledge State" enumeration.
    static const u32 uKNOWLEDGE_STATE_ENUMERATION = 0x022DF815;

    Talmor_BehaviourParams_BTA_SetKnowledgeState(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_SetKnowledgeState() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Set Knowledge State"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xKnowledgeID;
    Kelto_Any_Type m_xKnowledgeState;
};

#endif
