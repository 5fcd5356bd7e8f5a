/*
 * Streams the Can See parameters: a version, the condition base block, then viewer, target and
 * time. The version is read and checked here, and a number above the current one is reported and
 * fails the load.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_cansee.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Vesk_BehaviourParams_BTC_CanSee::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_CAN_SEE || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_CanSee::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // With the current version at 0 and the number unsigned, only 0 passes.
    if (uVersion > uCHUNK_VERSION)
    {
        // The report of this class never named it.
        KELTO_ASSERTF(false, "ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    // Each read runs only if the one before it succeeded, in the order the writer uses.
    return Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream) && m_xViewer.ReadFromChunkStream(xStream) &&
           m_xTarget.ReadFromChunkStream(xStream) && m_xTime.ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTC_CanSee::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xViewer.WriteToChunkStream(xStream);
    m_xTarget.WriteToChunkStream(xStream);
    m_xTime.WriteToChunkStream(xStream);
}
