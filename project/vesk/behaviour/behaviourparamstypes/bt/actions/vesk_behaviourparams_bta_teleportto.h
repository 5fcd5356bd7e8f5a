#ifndef VESK_BEHAVIOURPARAMS_BTA_TELEPORTTO_H
#define VESK_BEHAVIOURPARAMS_BTA_TELEPORTTO_H

// Where the Teleport To action puts the owner, and whether it also takes the given
// orientation (else the owner keeps its own).

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_TeleportTo : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 6;

    Vesk_BehaviourParams_BTA_TeleportTo(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_TeleportTo() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Teleport To"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xPosition;
    Vesk_MetaValue m_xOrientation;
    bool m_bUseOrientation;
};

#endif
