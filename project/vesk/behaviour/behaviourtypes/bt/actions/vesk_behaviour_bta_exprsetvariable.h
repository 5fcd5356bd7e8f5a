#ifndef VESK_BEHAVIOUR_BTA_EXPRSETVARIABLE_H
#define VESK_BEHAVIOUR_BTA_EXPRSETVARIABLE_H

// An action that evaluates an expression whose own operators write the
// variables, and finishes at once, failed when the evaluation fails.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_ExprSetVariable : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;
    static const u32 uDEBUG_EXPRESSION_LENGTH = 64;

    Vesk_Behaviour_BTA_ExprSetVariable(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTA_ExprSetVariable() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;
};

#endif
