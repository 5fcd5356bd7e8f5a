/*
 * Saves and loads the loop settings as a version, the base block and four plain numbers, and
 * matches type queries here before asking the base.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_loop.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTD_Loop::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_LOOP || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_Loop::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_Loop", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // The fields carry no tags, so they must be read in the order and with the types
    // WriteToChunkStream uses; swapping two would misread both without a report.
    xStream >> m_iLoopType;
    xStream >> m_iExitCondition;
    xStream >> m_iLoopCount;
    xStream >> m_fLoopTime;
    return true;
}

void Vesk_BehaviourParams_BTD_Loop::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_iLoopType;
    xStream << m_iExitCondition;
    xStream << m_iLoopCount;
    xStream << m_fLoopTime;
}
