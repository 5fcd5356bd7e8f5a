#ifndef VESK_BEHAVIOURPARAMS_BTA_USEGS2_H
#define VESK_BEHAVIOURPARAMS_BTA_USEGS2_H

// The game-scene node the Use GS2 action sends the owner to, whether it runs the
// game-scene actor as its own child and whether the owner is placed on the node first.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_UseGS2 : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 5;

    Vesk_BehaviourParams_BTA_UseGS2(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_UseGS2() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Use GS2"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xNode;
    bool m_bRunAsChild;
    bool m_bTeleportToNode;
};

#endif
