/*
 * Adds an event metavalue and a plain bool to the base action parameters, with the overrides that
 * identify, load and save them.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTA_PLAYSOUNDEVENT_H
#define VESK_BEHAVIOURPARAMS_BTA_PLAYSOUNDEVENT_H

// The sound event the Play Sound Event action starts, and whether it waits for its end.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_PlaySoundEvent : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Stored first in each block; a changed layout needs a higher number and a reader branch that
    // still takes version 0.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTA_PlaySoundEvent(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_PlaySoundEvent() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Play Sound Event"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xSoundEvent;
    bool m_bWaitForFinish;
};

#endif
