/*
 * Loads and saves the Stopwatch decorator's variable reference and its two reset flags. Each later
 * version appended one flag, so the reader takes as many fields as the block's version has, while
 * the writer stores them all.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_stopwatch.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTD_Stopwatch::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_STOPWATCH || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_Stopwatch::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_Stopwatch", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_xVariable.m_uBlackboardHashID;
    xStream >> m_xVariable.m_uVariableHashID;
    // The tests add up: version 0 holds only the variable, version 1 adds this flag and version 2
    // also the next. A flag missing from the block keeps its earlier value, which is true for
    // start and false for stop after construction.
    if (uVersion >= 1)
        xStream >> m_bResetOnStart;
    if (uVersion >= 2)
        xStream >> m_bResetOnStop;
    return true;
}

void Vesk_BehaviourParams_BTD_Stopwatch::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_xVariable.m_uBlackboardHashID;
    xStream << m_xVariable.m_uVariableHashID;
    xStream << m_bResetOnStart;
    xStream << m_bResetOnStop;
}
