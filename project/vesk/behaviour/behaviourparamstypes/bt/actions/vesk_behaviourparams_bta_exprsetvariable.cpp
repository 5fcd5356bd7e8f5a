/*
 * Loads and saves a params block made of a version word, the action base block and the expression,
 * which handles its own part of the stream.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_exprsetvariable.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTA_ExprSetVariable::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_EXPR_SET_VARIABLE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_ExprSetVariable::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The chain reads in stream order and stops at the first failure, so the expression is never
    // read from a wrong position.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_ExprSetVariable", uVersion) &&
           Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream) && m_xExpression.ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTA_ExprSetVariable::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xExpression.WriteToChunkStream(xStream);
}
