/*
 * Adds two metavalues to the base action parameters, both default-built until a block is read, and
 * turns on the finish notification at construction.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTA_MOVEAWAYFROM_H
#define VESK_BEHAVIOURPARAMS_BTA_MOVEAWAYFROM_H

// The Move Away From action's parameters: the position to leave and how far to get from it.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_MoveAwayFrom : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTA_MoveAwayFrom(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
    {
        // A starting value only: for a version 1 block the base read comes later, and the reader
        // here does not set it again.
        SetNotifyBrainOnFinish(true);
    }
    ~Vesk_BehaviourParams_BTA_MoveAwayFrom() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Move Away From"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xPosition;
    Vesk_MetaValue m_xDistance;
};

#endif
