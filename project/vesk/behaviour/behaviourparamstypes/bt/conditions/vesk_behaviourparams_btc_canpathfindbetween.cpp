/*
 * Streams the Can Pathfind Between parameters: a version, the condition base block, then the start
 * and end positions. The version is checked here directly, before anything else is read, and a
 * mismatch is reported and fails the load.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canpathfindbetween.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"

namespace
{
const u32 uCAN_PATHFIND_BETWEEN_TYPE = 906;
}

Vesk_BehaviourParams_BTC_CanPathfindBetween::Vesk_BehaviourParams_BTC_CanPathfindBetween(u32 uParamsType,
                                                                                         u32 uBehaviourType)
    : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType)
{
    // The base constructor has already set -1, so this must run in the body, after it, to take
    // effect. A loaded base block then overwrites it.
    m_xTestInterval.SetConstant(0.0f);
}

bool Vesk_BehaviourParams_BTC_CanPathfindBetween::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uCAN_PATHFIND_BETWEEN_TYPE || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_CanPathfindBetween::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // The test is for equality, so a raised version number would also refuse blocks written as
    // version 0 unless a branch is added for them.
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false,
                      "Vesk_BehaviourParams_BTC_CanPathfindBetween::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    // Evaluation runs left to right, which keeps the stream order; if the end position fails, the
    // start position has already been replaced.
    return Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream) && m_xStartPosition.ReadFromChunkStream(xStream) &&
           m_xEndPosition.ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTC_CanPathfindBetween::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xStartPosition.WriteToChunkStream(xStream);
    m_xEndPosition.WriteToChunkStream(xStream);
}
