#ifndef VESK_BEHAVIOUR_BTC_CONDITION_H
#define VESK_BEHAVIOUR_BTC_CONDITION_H

// A condition that compares two values, read at every real test, with the
// parameters' operator. Values of different kinds, or of a kind the operator
// does not compare, fail the test and mark the node failed.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Kelto_Any_Type;

class Vesk_Behaviour_BTC_Condition : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 4;

    Vesk_Behaviour_BTC_Condition(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_Condition() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;

    // Operators 5 to 10 take a right operand.
    static bool IsBinaryOperator(s32 iOperator);
    // The operator's answer; false with rbAccepted false when it does not take operands of these kinds.
    static bool Apply(s32 iOperator, const Kelto_Any_Type& xLeft, const Kelto_Any_Type& xRight, bool& rbAccepted);
};

#endif
