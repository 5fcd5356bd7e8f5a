/*
 * Loads and saves the Continuous manager's period after the shared manager block, and holds the
 * execution mode to the one policy it runs.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_continuous.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_logfile.h"

bool Vesk_BehaviourParams_BTM_Continuous::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTM_CONTINUOUS || Vesk_BehaviourParams_BTM_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTM_Continuous::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTM_Continuous", uVersion) ||
        !Vesk_BehaviourParams_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    // The constructor sets this mode too, but the base read has just overwritten it with the
    // stored one. Only the member changes here; the stream stays at the period, which is read next
    // either way. A later save writes the corrected mode.
    if (m_iExecutionMode != EXECUTE_CONTINUOUSLY)
    {
        Kelto_DebugPrintf("Changed Continuous manager '%s' to use EXECUTE_CONTINUOUSLY execution scheme.\n", GetName());
        m_iExecutionMode = EXECUTE_CONTINUOUSLY;
    }
    xStream >> m_fPeriod;
    return true;
}

void Vesk_BehaviourParams_BTM_Continuous::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTM_Base::WriteToChunkStream(xStream);
    xStream << m_fPeriod;
}
