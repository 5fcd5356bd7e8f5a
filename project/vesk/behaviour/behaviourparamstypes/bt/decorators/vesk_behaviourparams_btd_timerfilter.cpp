/*
 * Loads and saves the Timer Filter decorator's duration and its three restart flags, with fields
 * missing from older blocks left unchanged.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_timerfilter.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTD_TimerFilter::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_TIMER_FILTER || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_TimerFilter::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_TimerFilter", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 kept no fields: the defaults stay.
    if (uVersion >= 1)
    {
        xStream >> m_fFilterDuration;
        xStream >> m_bRestartOnSuccess;
        xStream >> m_bRestartOnFailure;
    }
    // Not an alternative to the test above: a version 2 block passes both and yields four fields,
    // while a version 1 block yields three and leaves this flag as it was, false after
    // construction.
    if (uVersion >= 2)
        xStream >> m_bRestartOnStop;
    return true;
}

void Vesk_BehaviourParams_BTD_TimerFilter::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    // The order follows the versions: the three fields of version 1, then the one added by version
    // 2.
    xStream << m_fFilterDuration;
    xStream << m_bRestartOnSuccess;
    xStream << m_bRestartOnFailure;
    xStream << m_bRestartOnStop;
}
