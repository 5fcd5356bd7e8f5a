/*
 * Declares the Condition node's operators and the class that holds one comparison. The operands
 * are meta values and the operator a plain number, all streamed after the condition base.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTC_CONDITION_H
#define VESK_BEHAVIOURPARAMS_BTC_CONDITION_H

// The Condition node's parameters: a left operand, an operator and a right
// operand that only the two-operand operators look at.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

// These numbers are stored in saved blocks, so existing ones must keep their values and new
// operators belong after the last.
enum VESK_CONDITION_OPERATOR : s32
{
    VESK_CONDITION_OP_NONE = 0,
    VESK_CONDITION_OP_OBJECT_SET = 1,
    VESK_CONDITION_OP_OBJECT_UNSET = 2,
    VESK_CONDITION_OP_IS_TRUE = 3,
    VESK_CONDITION_OP_IS_FALSE = 4,
    VESK_CONDITION_OP_LESS = 5,
    VESK_CONDITION_OP_LESS_EQUAL = 6,
    VESK_CONDITION_OP_EQUAL = 7,
    VESK_CONDITION_OP_GREATER_EQUAL = 8,
    VESK_CONDITION_OP_GREATER = 9,
    VESK_CONDITION_OP_NOT_EQUAL = 10,
    // One past the last operator, not an operator itself; it must grow when one is added.
    VESK_CONDITION_OP_COUNT = 11,
};

class Vesk_BehaviourParams_BTC_Condition : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 4;

    Vesk_BehaviourParams_BTC_Condition(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType), m_iOperator(VESK_CONDITION_OP_NONE)
    {
    }
    ~Vesk_BehaviourParams_BTC_Condition() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Condition"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xLeftValue;
    // Loading stores the number from the stream as it comes, without a range check.
    s32 m_iOperator;
    Vesk_MetaValue m_xRightValue;

private:
    // Expects the version and the base block to have been read already, and handles versions 1 to
    // 3.
    bool ReadOldOperands(Kelto_Chunk_Stream& xStream, u32 uVersion);
};

#endif
