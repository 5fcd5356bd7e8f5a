#ifndef VESK_BEHAVIOUR_BTC_EXPRCONDITION_H
#define VESK_BEHAVIOUR_BTC_EXPRCONDITION_H

// A condition that holds when its parameters' expression yields the bool
// true; any other outcome fails the test and marks the node failed.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_ExprCondition : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;
    static const u32 uDEBUG_EXPRESSION_LENGTH = 64;

    Vesk_Behaviour_BTC_ExprCondition(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_ExprCondition() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool DoTest(s32 iReason) override;
};

#endif
