/*
 * Declares an action node that adds no activation, update or stop step to the action base: it
 * overrides only the stream, type and debug-text methods, so its whole running life is what the
 * base class gives it.
 */
#ifndef VESK_BEHAVIOUR_BTA_IDLE_H
#define VESK_BEHAVIOUR_BTA_IDLE_H

// An action that does nothing and runs until its parent stops it.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_Idle : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_Behaviour_BTA_Idle(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTA_Idle() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;
};

#endif
