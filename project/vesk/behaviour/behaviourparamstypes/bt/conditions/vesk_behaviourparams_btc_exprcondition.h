/*
 * Adds a single expression to what the condition base stores, together with the type test, display
 * name and chunk functions for it. Both constructor arguments go straight to the base.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTC_EXPRCONDITION_H
#define VESK_BEHAVIOURPARAMS_BTC_EXPRCONDITION_H

// The Expr. Condition node's parameters: an expression that must yield a bool.

#include "kelto/independent/core/kelto_any_expression.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

class Vesk_BehaviourParams_BTC_ExprCondition : public Vesk_BehaviourParams_BTC_Base
{
public:
    // The writer puts this number at the head of a block and the reader checks against it, so a
    // changed layout needs a higher one.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTC_ExprCondition(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTC_ExprCondition() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Expr. Condition"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Any_Expression m_xExpression;
};

#endif
