/*
 * Answers type queries for the expression condition and stores its parameters. A block is the
 * version, then the base's block, then the expression; the reader takes them in that same order.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_exprcondition.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTC_ExprCondition::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_EXPR_CONDITION || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_ExprCondition::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The && chain stops at the first failure, so the expression isn't read after a rejected
    // version or base block.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_ExprCondition", uVersion) &&
           Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream) && m_xExpression.ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTC_ExprCondition::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xExpression.WriteToChunkStream(xStream);
}
