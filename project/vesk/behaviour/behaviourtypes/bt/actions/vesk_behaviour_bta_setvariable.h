#ifndef VESK_BEHAVIOUR_BTA_SETVARIABLE_H
#define VESK_BEHAVIOUR_BTA_SETVARIABLE_H

// An action that copies one parameter value into a variable (or an entity
// property reached through one) and finishes at once, failed when the value
// does not resolve or the write is refused. It never creates a variable.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_SetVariable : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 4;

    Vesk_Behaviour_BTA_SetVariable(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTA_SetVariable() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;
};

#endif
