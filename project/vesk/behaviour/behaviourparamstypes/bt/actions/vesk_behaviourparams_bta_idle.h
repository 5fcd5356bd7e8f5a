/*
 * Adds only a type, a name and a versioned layer to the action base, so the version matters solely
 * for reading older blocks.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTA_IDLE_H
#define VESK_BEHAVIOURPARAMS_BTA_IDLE_H

// The Idle action has no parameters of its own.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_Idle : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Version 1 is the layout without the duration; going back to 0 would make the reader expect
    // it again.
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTA_Idle(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_Idle() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Idle"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;


};

#endif
