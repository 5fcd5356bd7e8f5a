/*
 * Adds one expression to the action base and nothing else; whatever the action needs beyond the
 * base block has to come from that expression.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTA_EXPRSETVARIABLE_H
#define VESK_BEHAVIOURPARAMS_BTA_EXPRSETVARIABLE_H

// The Expr. Set Variable action's parameters: the expression it evaluates.

#include "kelto/independent/core/kelto_any_expression.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"

class Vesk_BehaviourParams_BTA_ExprSetVariable : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Covers where the expression sits in the block, not how the expression stores itself.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTA_ExprSetVariable(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTA_ExprSetVariable() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Expr. Set Variable"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Held by value, so it lives and dies with the params object.
    Kelto_Any_Expression m_xExpression;
};

#endif
